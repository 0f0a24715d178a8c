#pragma once
#include "pf_dialog.h"

class PF_Button;
class PF_CheckBox;
class TimelineWnd;

// The onion-skin options of the document, in a pop-up of the timeline's
// toolbar: the boxes write through at once.
class OnionPopup : public PF_Dialog {
public:
    explicit OnionPopup(TimelineWnd* timeline);  // not owned
    ~OnionPopup() override;

    void HandleMessage(PF_Message* message) override;
    void UpdateData(bool toData) override;

    PF_CheckBox* OutlinesOnlyCheck() const { return fOutlinesOnlyCheck; }
    PF_CheckBox* ColoredFillsCheck() const { return fColoredFillsCheck; }
    PF_CheckBox* RelativeFramesCheck() const { return fRelativeFramesCheck; }
    PF_CheckBox* SelectedLayerOnlyCheck() const { return fSelectedLayerOnlyCheck; }
    PF_CheckBox* DrawBehindCheck() const { return fDrawBehindCheck; }
    PF_Button* ClearMarkersButton() const { return fClearMarkersButton; }

private:
    TimelineWnd* fTimeline;
    PF_CheckBox* fRelativeFramesCheck = nullptr;  // in the view tree
    PF_CheckBox* fSelectedLayerOnlyCheck = nullptr;
    PF_CheckBox* fOutlinesOnlyCheck = nullptr;
    PF_CheckBox* fColoredFillsCheck = nullptr;
    PF_CheckBox* fDrawBehindCheck = nullptr;
    PF_Button* fClearMarkersButton = nullptr;
};
