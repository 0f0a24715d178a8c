#pragma once
#include "pf_dialog.h"

#include <memory>

class PF_CheckBox;

// The display quality pop-up under the main window's quality button: the
// quality flags of the current canvas view (and of the application-wide
// setting while only one view shows) and the GPU acceleration switch. Every
// change applies at once.
class DisplayPopup : public PF_Dialog {
public:
    // Where the flags live: the owner's current view, when it has one.
    class Views {
    public:
        virtual ~Views() = default;
        virtual bool HasCurrentView() const = 0;
        virtual unsigned int CurrentViewFlags() const = 0;
        virtual void SetCurrentViewFlags(unsigned int flags) = 0;
        virtual bool HasSecondView() const = 0;
        // The window that gets the pop-up's refreshes and other messages.
        virtual PF_Wnd* OwnerWindow() const = 0;
    };

    static constexpr int kQualityBoxes = 12;
    static constexpr int kBits[kQualityBoxes] = {0x2,  0x4,  0x8,   0x400, 0x10,   0x20,
                                                 0x40, 0x80, 0x200, 0x800, 0x1000, 0x100};
    static constexpr int kTransparencyBox = 7;

    explicit DisplayPopup(std::unique_ptr<Views> views);

    void HandleMessage(PF_Message* message) override;
    void UpdateData(bool save) override;

    PF_CheckBox* QualityBox(int i) const { return fBoxes[i]; }
    PF_CheckBox* GPUBox() const { return fGPU; }
    int WorkingFlags() const { return fFlags; }

private:
    void Store(int flags);
    void ApplyPreset(int what);
    void BoxChanged();
    void RefreshOwner();

    std::unique_ptr<Views> fViews;
    int fFlags = 0;
    PF_CheckBox* fBoxes[kQualityBoxes] = {};  // in the dialog's tree
    PF_CheckBox* fGPU = nullptr;
};
