#pragma once
#include "pf_dialog.h"

class PF_CheckBox;
class PF_Handler;

// The pop-up offered by the timeline's expander button while the options
// toolbar is shown: its one check box condenses the toolbar.
class ExpandToolbarDlog : public PF_Dialog {
public:
    explicit ExpandToolbarDlog(PF_Handler* timeline);  // not owned
    ~ExpandToolbarDlog() override;

    void HandleMessage(PF_Message* message) override;
    PF_CheckBox* HideBox() const { return fHideBox; }

private:
    PF_Handler* fTimeline;
    PF_CheckBox* fHideBox = nullptr;  // in the view tree
};
