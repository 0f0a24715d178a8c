#pragma once
#include "pf_dialog.h"

class TimeLineToolbarView;

// The pop-up that shows the timeline's options toolbar while it is condensed.
// The panel owns the toolbar view: the dialog only shows it.
class TimeLineToolbarDlog : public PF_Dialog {
public:
    explicit TimeLineToolbarDlog(TimeLineToolbarView* toolbar);  // not owned
    ~TimeLineToolbarDlog() override;

    TimeLineToolbarView* ToolbarView() const { return fToolbarView; }
    // Takes the view out, so that the dialog can go without it.
    void ReleaseToolbarView();

private:
    TimeLineToolbarView* fToolbarView;
};
