/*
 * Shows a borrowed toolbar view in a pop-up shaped to its size, and takes it out again before the
 * dialog is destroyed, so the panel keeps it.
 */
#include "timelinetoolbardlog.h"

#include "timelinetoolbarview.h"

TimeLineToolbarDlog::TimeLineToolbarDlog(TimeLineToolbarView* toolbar)
    : PF_Dialog("TimelineOptions", nullptr), fToolbarView(toolbar)
{
    SetShape(toolbar->Width(), toolbar->Height());
    AddChild(toolbar);
}

TimeLineToolbarDlog::~TimeLineToolbarDlog() { ReleaseToolbarView(); }

void TimeLineToolbarDlog::ReleaseToolbarView()
{
    if (!fToolbarView)
        return;
    if (fToolbarView->Parent() == nullptr && fToolbarView->Layer() == this)
        RemoveChild(fToolbarView);
    fToolbarView = nullptr;
}
