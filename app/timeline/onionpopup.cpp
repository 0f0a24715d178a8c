#include "onionpopup.h"

#include "pf_app.h"
#include "pf_button.h"
#include "pf_checkbox.h"
#include "pf_layoutview.h"
#include "pf_message.h"
#include "timelinetext.h"
#include "timelinewnd.h"
#include "zavocommands.h"
#include "zavodoc.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr unsigned int kFollow = FOLLOW_LEFT | FOLLOW_TOP;

}  // namespace

OnionPopup::OnionPopup(TimelineWnd* timeline) : PF_Dialog("Onionskin Frames", nullptr), fTimeline(timeline)
{
    auto* column = new PF_LayoutView(1, 8, PF_Point(8, 8), kFollow);
    fOutlinesOnlyCheck = new PF_CheckBox(TimelineText("/Popups/Onionskins/OutlinesOnly=Outlines only").c_str(), TimelineCommand::kOnionOutlinesOnly, kFollow);
    fColoredFillsCheck = new PF_CheckBox(TimelineText("/Popups/Onionskins/ColoredFills=Colored fills").c_str(), TimelineCommand::kOnionOutlinesOnly, kFollow);
    fRelativeFramesCheck =
        new PF_CheckBox(TimelineText("/Popups/Onionskins/RelativeFrames=Relative frames").c_str(), TimelineCommand::kOnionRelativeFrames, kFollow);
    fSelectedLayerOnlyCheck =
        new PF_CheckBox(TimelineText("/Popups/Onionskins/SelectedLayerOnly=Selected layer only").c_str(), TimelineCommand::kOnionSelectedLayerOnly, kFollow);
    fDrawBehindCheck = new PF_CheckBox(TimelineText("/Popups/Onionskins/DrawBehind=Draw behind").c_str(), TimelineCommand::kOnionDrawBehind, kFollow);
    fClearMarkersButton = new PF_Button(TimelineText("/Popups/Onionskins/ClearAllMarkers=Clear All Markers").c_str(),
                                        TimelineCommand::kClearAllMarkers, 0, false, kFollow);
    for (PF_View* view : {static_cast<PF_View*>(fOutlinesOnlyCheck), static_cast<PF_View*>(fColoredFillsCheck),
                          static_cast<PF_View*>(fRelativeFramesCheck), static_cast<PF_View*>(fSelectedLayerOnlyCheck),
                          static_cast<PF_View*>(fDrawBehindCheck)})
        column->AddChild(view);
    column->AddChildWithOptions(fClearMarkersButton, 1, 0);
    AddChild(column);
}

OnionPopup::~OnionPopup() = default;

void OnionPopup::HandleMessage(PF_Message* message)
{
    const int what = message->fWhat;
    if (what < TimelineCommand::kOnionOutlinesOnly || what > TimelineCommand::kClearAllMarkers) {
        fTimeline->HandleMessage(message);
        return;
    }
    ZavoDoc* doc = fTimeline->fDoc;
    if (!doc)
        return;
    switch (what) {
    case TimelineCommand::kOnionOutlinesOnly:
        doc->fOnionsFilled = !fOutlinesOnlyCheck->Value();
        doc->fOnionsColored = fColoredFillsCheck->Value();
        fColoredFillsCheck->Enable(doc->fOnionsFilled);
        break;
    case TimelineCommand::kOnionRelativeFrames:
        doc->fOnionsRelative = fRelativeFramesCheck->Value();
        break;
    case TimelineCommand::kOnionSelectedLayerOnly:
        doc->fOnionsSelLayer = fSelectedLayerOnlyCheck->Value();
        break;
    case TimelineCommand::kOnionDrawBehind:
        doc->fOnionsBehind = fDrawBehindCheck->Value();
        break;
    default:
        doc->fOnionFrames.fill(ZavoDoc::kOnionUnset);
        fClearMarkersButton->Enable(false);
        fTimeline->DrawMe(false);
        fTimeline->PF_View::Refresh();
        break;
    }
    fTimeline->HandleCommand(AppMessage::kRedrawViews);
}

void OnionPopup::UpdateData(bool toData)
{
    if (toData)
        return;
    ZavoDoc* doc = fTimeline->fDoc;
    const bool on = doc && doc->fOnionsEnabled;
    if (doc) {
        fOutlinesOnlyCheck->SetValue(!doc->fOnionsFilled, true, false);
        fColoredFillsCheck->SetValue(doc->fOnionsColored, true, false);
        fRelativeFramesCheck->SetValue(doc->fOnionsRelative, true, false);
        fSelectedLayerOnlyCheck->SetValue(doc->fOnionsSelLayer, true, false);
        fDrawBehindCheck->SetValue(doc->fOnionsBehind, true, false);
    }
    for (PF_View* box : {static_cast<PF_View*>(fOutlinesOnlyCheck), static_cast<PF_View*>(fRelativeFramesCheck),
                         static_cast<PF_View*>(fSelectedLayerOnlyCheck), static_cast<PF_View*>(fDrawBehindCheck)})
        box->Enable(on);
    fColoredFillsCheck->Enable(on && doc->fOnionsFilled);
    const bool anySet = doc && std::any_of(doc->fOnionFrames.begin(), doc->fOnionFrames.end(),
                                           [](int f) { return f >= -99999; });
    fClearMarkersButton->Enable(on && anySet);
}
