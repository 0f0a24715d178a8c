#pragma once
#include "pf_dialog.h"

class PF_CheckBox;
class PF_PopupMenu;

// The options of animated GIF output: the number of colours, dithering,
// transparency and frame differencing. The export windows attach it to a
// pop-up dialog button and read and write the four fields directly.
class AnimGIFPopup : public PF_Dialog {
public:
    static constexpr int kTwoColorsItem = -1000;  // 2 << (i) colours: -1000 + i, up to -993 for 256

    // `owner` may be null; when set it receives every message of the pop-up
    // at once. Not owned.
    explicit AnimGIFPopup(PF_Layer* owner);
    ~AnimGIFPopup() override;

    void UpdateData(bool fromControls) override;
    void HandleMessage(PF_Message* message) override;

    PF_PopupMenu* ColorsPopup() const { return fColorsPopup; }
    PF_CheckBox* DitheringBox() const { return fDitheringBox; }
    PF_CheckBox* TransparencyBox() const { return fTransparencyBox; }
    PF_CheckBox* DifferencingBox() const { return fDifferencingBox; }

    PF_Layer* fOwnerLayer;  // not owned
    int fNumColors = 256;   // 2, 4, 8 ... 256
    bool fDithering = true;
    bool fTransparency = false;
    bool fFrameDifferencing = true;

private:
    PF_PopupMenu* fColorsPopup = nullptr;  // in the layer's tree
    PF_CheckBox* fDitheringBox = nullptr;
    PF_CheckBox* fTransparencyBox = nullptr;
    PF_CheckBox* fDifferencingBox = nullptr;
};
