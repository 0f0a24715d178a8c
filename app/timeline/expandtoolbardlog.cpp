#include "expandtoolbardlog.h"

#include "pf_app.h"
#include "pf_checkbox.h"
#include "pf_layoutview.h"
#include "pf_message.h"
#include "pf_wnd.h"
#include "timelinetext.h"
#include "zavocommands.h"

#include <cstring>
#include <string>

ExpandToolbarDlog::ExpandToolbarDlog(PF_Handler* timeline) : PF_Dialog("Expand Toolbar", nullptr), fTimeline(timeline)
{
    auto* column = new PF_LayoutView(1, 8, PF_Point(8, 8), FOLLOW_LEFT | FOLLOW_TOP);
    fHideBox = new PF_CheckBox(
        TimelineText("/Dialogs/ExpandToolbarDlog/HideTimelineOptionsToolbar=Hide Timeline options toolbar").c_str(),
        TimelineCommand::kHideOptionsToolbar, FOLLOW_LEFT | FOLLOW_TOP);
    column->AddChild(fHideBox);
    AddChild(column);
}

ExpandToolbarDlog::~ExpandToolbarDlog() = default;

void ExpandToolbarDlog::HandleMessage(PF_Message* message)
{
    if (message->fWhat == TimelineCommand::kHideOptionsToolbar) {
        if (fTimeline)
            fTimeline->HandleMessage(message);
        return;
    }
    if (message->fWhat == kCancel && IsPopup() && Window()) {
        DismissDialog();
        return;
    }
    if (PF_Wnd* window = Window())
        window->HandleMessage(message);
}
