#pragma once
#include "pf_dialog.h"

class PF_PopupMenu;
class PF_TextControl;

// Edits the canvas grid's style and spacing in the application-wide settings;
// accepting it also switches the grid on.
class GridSettingsDlog : public PF_Dialog {
public:
    static constexpr int kSquare = 5701;  // Polar and Isometric follow
    static constexpr int kMinSpacing = 1;
    static constexpr int kMaxSpacing = 1024;

    explicit GridSettingsDlog(PF_Wnd* owner);
    ~GridSettingsDlog() override;

    // Runs the dialog modally over `owner`; answers its end code.
    static int Run(PF_Wnd* owner);

    void UpdateData(bool fromControls) override;
    // A spacing outside 1 to 1024 is corrected in the field and refused.
    bool ValidateData() override;

    PF_PopupMenu* StylePopup() const { return fStyle; }
    PF_TextControl* SpacingField() const { return fSpacing; }

private:
    float Spacing();

    PF_PopupMenu* fStyle = nullptr;      // in the layer's tree
    PF_TextControl* fSpacing = nullptr;  // in the layer's tree
};
