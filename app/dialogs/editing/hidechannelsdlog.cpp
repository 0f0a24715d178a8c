/*
 * Lets the user set channels to On, Off or Auto in the timeline. Run merges the channels of the
 * selected layers into one list, and LayOut turns that into rows, group by group. Apply and OK
 * write the rows into the shared TimelineChannelShow table, while Cancel writes back the settings
 * each row held at opening. The timeline can be deleted while the dialog runs, so it is checked
 * before each refresh command.
 */
#include "hidechannelsdlog.h"

#include "apptext.h"
#include "pf_app.h"
#include "pf_button.h"
#include "pf_deletionwatch.h"
#include "pf_layoutview.h"
#include "pf_message.h"
#include "pf_number.h"
#include "pf_placard.h"
#include "pf_scrollingview.h"
#include "pf_segmentedbutton.h"
#include "pf_space.h"
#include "pf_staticpicture.h"
#include "pf_statictext.h"
#include "timelinechannelshow.h"
#include "timelinewnd.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavolayer.h"

#include <map>
#include <memory>
#include <string>

namespace {

constexpr unsigned int kFollow = FOLLOW_LEFT | FOLLOW_TOP;
// The first three must stay consecutive and in segment order, because SetAll gets the message
// minus kAll: 6903 - 6901 = 2, the Auto segment.
constexpr int kAll = 6901;
constexpr int kNone = 6902;
constexpr int kAllAuto = 6903;
constexpr int kApply = 6904;

// Segment 0 is On (1), segment 1 Off (0), segment 2 Auto (2).
int SegmentOfValue(int value) { return value == 1 ? 0 : value == 0 ? 1 : 2; }
// The inverse of SegmentOfValue. In both directions whatever is not On or Off becomes Auto.
int ValueOfSegment(int segment) { return segment == 0 ? 1 : segment == 1 ? 0 : 2; }

bool HasRow(int channelID) { return channelID != ZavoLayerChannel::kAllChannelsID; }

// The three segments' images, loaded once for the process.
const PF_image* SegmentImage(const char* name)
{
    // A name gets its slot on the first request. If that load fails, the slot stays null and later
    // requests do not try again. The images live in the map, so the pointers handed out stay valid
    // while controls use them. Channel icons come through here too.
    static std::map<std::string, std::unique_ptr<PF_BaseImage>> images;
    auto [slot, added] = images.try_emplace(name);
    if (added && PF_App::gApp) {
        auto image = std::make_unique<PF_BaseImage>();
        if (PF_App::gApp->LoadResourceImage(name, false, image.get(), nullptr))
            slot->second = std::move(image);
    }
    return slot->second.get();
}

}  // namespace

// Appends to the list, so repeated calls with one list merge several layers. For an id met twice
// the first description stays.
void HideChannelsDlog::BuildChannelList(ZavoLayer* layer, std::vector<ZavoLayerChannel>& list)
{
    if (!layer)
        return;
    for (int i = 0; i < layer->NumChannels(); ++i) {
        ZavoLayerChannel info;
        ZavoLayer::InitChannelInfo(&info);
        layer->GetChannelInfo(i, &info, false);
        bool seen = false;
        for (const ZavoLayerChannel& known : list)
            seen = seen || known.channelID == info.channelID;
        if (!seen)
            list.push_back(info);
    }
}

int HideChannelsDlog::Run(TimelineWnd* timeline, ZavoDoc* doc)
{
    std::vector<ZavoLayerChannel> channels;
    if (doc) {
        BuildChannelList(doc->SelLayer(), channels);
        // The current layer goes first, so its channels lead the list. A single selected layer
        // needs no second pass, hence the test for more than one.
        const int selected = doc->CountSelectedLayers(nullptr);
        for (int i = 0; selected > 1 && i < selected; ++i)
            BuildChannelList(doc->GetSelectedLayer(i), channels);
    }
    PF_Wnd* owner = timeline && timeline->Layer() ? timeline->Layer()->Window() : nullptr;
    // A floating timeline stays usable while the dialog runs, and its close
    // box deletes it before it closes the dialog its window owns.
    const PF_DeletionWatch timelineWatch(static_cast<PF_View*>(timeline));
    auto* dialog = new HideChannelsDlog(owner, timeline, channels);
    // The watch lives on this function's stack, which is enough because DoModal returns before Run
    // does.
    dialog->fTimelineWatch = &timelineWatch;
    const int result = dialog->DoModal();
    // A cancel needs no refresh here, as PutBackOpened has already sent one.
    if (result == kOK && timeline && !timelineWatch.Gone())
        timeline->HandleCommand(TimelineCommand::kRefreshPalette);
    return result;
}

HideChannelsDlog::HideChannelsDlog(PF_Wnd* owner, TimelineWnd* timeline, const std::vector<ZavoLayerChannel>& channels)
    : PF_Dialog(AppText("/Dialogs/TimelineSettings/Title=Timeline Channels"), owner), fTimeline(timeline)
{
    fWindowName = "HideChannelsDlog";  // the window comes back where the user left it
    LayOut(channels);
}

void HideChannelsDlog::LayOut(const std::vector<ZavoLayerChannel>& channels)
{
    auto* column = new PF_LayoutView(1, 8, PF_Point(8, 8), kFollow);
    column->AddChild(new PF_StaticText(
        AppText("/Dialogs/TimelineSettings/ShowChannels=Show the following channels in the timeline:"), TEXT_LEFT,
        kFollow));
    column->PushH(ALIGN_LEFT, 8);
    column->AddChild(new PF_Button(AppText("/Dialogs/TimelineSettings/All=All"), kAll, 0, false, kFollow));
    column->AddChild(new PF_Button(AppText("/Dialogs/TimelineSettings/None=None"), kNone, 0, false, kFollow));
    column->AddChild(new PF_Button(AppText("/Dialogs/TimelineSettings/AllAuto=All Auto"), kAllAuto, 0, false, kFollow));
    column->Pop();

    auto* rows = new PF_LayoutView(1, 8, PF_Point(4, 4), kFollow);
    size_t start = 0;
    while (start < channels.size() && fRows.size() < kMaxRows) {
        // A run ends with the description that closes its group.
        size_t end = start;
        // With a start of 0 and the closing flag on channel 2, end stops at 2 and the step after
        // the loop makes it 3, so the run is 0 up to but not including 3. The last channel ends
        // its run even without the flag.
        while (end + 1 < channels.size() && !channels[end].lastInGroup)
            ++end;
        ++end;
        const int count = static_cast<int>(end - start);
        // A lone channel without a group name gets neither a heading nor the spaces around it.
        const bool heading = count > 1 || !channels[start].groupName.IsEmpty();
        if (heading) {
            rows->AddChild(new PF_Placard(channels[start].groupName.Buffer(), TEXT_LEFT, kFollow));
            rows->AddChild(new PF_Space(8, 8));
        }
        AddRun(rows, channels, start, end);
        if (heading)
            rows->AddChild(new PF_Space(8, 8));
        start = end;
    }
    rows->DoLayout();
    // The width is taken from the rows, so they must be laid out first. There is only a vertical
    // bar, so the scroller has to be wide enough for the rows and the bar together.
    auto* scroller = new PF_ScrollingView(rows->Width() + PF_ScrollingView::BarThickness() + 9, 480, kFollow,
                                          PF_ScrollingView::kVerticalBar);
    scroller->fScrolledView = rows;
    scroller->fClipView->AddChild(rows);
    scroller->UpdateScrollbars();
    column->AddChild(scroller);

    column->PushH(ALIGN_RIGHT, 8);
    fCancelButton = new PF_Button(AppText("/Strings/Cancel=Cancel"), kCancel, 64, false, kFollow);
    column->AddChild(fCancelButton);  // Escape and Command-period press it
    column->AddChild(new PF_Button(AppText("/Dialogs/TimelineSettingsApply=Apply"), kApply, 64, false, kFollow));
    auto* ok = new PF_Button(AppText("/Strings/OK=OK"), kOK, 64, true, kFollow);
    fDefaultButton = ok;
    column->AddChild(ok);
    column->Pop();
    column->DoLayout();
    AddChild(column);
}

// The run's rows fill columns side by side.
void HideChannelsDlog::AddRun(PF_LayoutView* rows, const std::vector<ZavoLayerChannel>& channels, size_t start,
                              size_t end)
{
    const int perColumn = RowsPerColumn(static_cast<int>(end - start));
    rows->PushH(ALIGN_TOP, 16);
    int inColumn = 0;
    bool columnOpen = false;
    for (size_t i = start; i < end && fRows.size() < kMaxRows; ++i) {
        // The entry that stands for all channels gets no row, and it takes no place in the column
        // either.
        if (!HasRow(channels[i].channelID))
            continue;
        // A column opens only when a row needs it, so a run without rows leaves no empty one. With
        // four rows per column, ten rows fill columns of 4, 4 and 2.
        if (!columnOpen || inColumn == perColumn) {
            if (columnOpen)
                rows->Pop();
            rows->PushV(ALIGN_LEFT, 4);
            columnOpen = true;
            inColumn = 0;
        }
        rows->PushH(ALIGN_CENTER, 4);
        if (const PF_image* icon = channels[i].icon ? SegmentImage(channels[i].icon) : nullptr)
            rows->AddChild(new PF_StaticPicture(icon, nullptr, kFollow, nullptr));
        rows->AddChild(new PF_StaticText(channels[i].name.Buffer(), TEXT_LEFT, kFollow));
        auto* control = new PF_SegmentedButton(0, 0, kFollow);
        control->AddImage(SegmentImage("channel_on"), AppText("/Dialogs/TimelineSettings/On=On"));
        control->AddImage(SegmentImage("channel_off"), AppText("/Dialogs/TimelineSettings/Off=Off"));
        control->AddImage(SegmentImage("channel_auto"), AppText("/Dialogs/TimelineSettings/Auto=Auto"));
        rows->AddChild(control);
        rows->Pop();
        // The setting is read from the table while the dialog is being built, before the user can
        // change it. This is the value that Cancel restores.
        fRows.push_back({channels[i].channelID, TimelineChannelShow::ForChannel(channels[i].channelID), control});
        ++inColumn;
    }
    if (columnOpen)
        rows->Pop();
    rows->Pop();
}

void HideChannelsDlog::UpdateData(bool save)
{
    for (const Row& row : fRows) {
        if (!row.control || !HasRow(row.channelID))
            continue;
        if (save) {
            TimelineChannelShow::Set(row.channelID, ValueOfSegment(row.control->Value()));
        } else {
            // The control counts in segments and the table in settings: a stored 0 selects segment
            // 1, Off.
            PF_Number value(SegmentOfValue(TimelineChannelShow::ForChannel(row.channelID)));
            row.control->TakeObjectValueFrom(&value, true, false);
        }
    }
}

// Moves only the controls. The table keeps its old settings until Apply or OK saves them.
void HideChannelsDlog::SetAll(int segment)
{
    for (const Row& row : fRows) {
        PF_Number value(segment);
        row.control->TakeObjectValueFrom(&value, true, false);
    }
}

void HideChannelsDlog::TellTimeline()
{
    // A dialog built without Run has no watch, and its timeline then counts as still there.
    if (fTimeline && !(fTimelineWatch && fTimelineWatch->Gone()))
        fTimeline->HandleCommand(TimelineCommand::kRefreshPalette);
}

// Cancel puts back what the table held at opening, once, whichever way it
// came: the Cancel button and its keys, the close box or a quit.
void HideChannelsDlog::PutBackOpened()
{
    if (fPutBack)
        return;
    // Set before the work, so the call from OnEndDialog does nothing when the Cancel message has
    // already been handled.
    fPutBack = true;
    // Each row is written back whether or not it changed, which also undoes what Apply stored
    // earlier.
    for (const Row& row : fRows)
        TimelineChannelShow::Set(row.channelID, row.opened);
    TellTimeline();
}

void HideChannelsDlog::OnEndDialog(int endCode)
{
    // Catches the ways of cancelling that do not pass through HandleMessage.
    if (endCode == kCancel)
        PutBackOpened();
    PF_Dialog::OnEndDialog(endCode);
}

void HideChannelsDlog::HandleMessage(PF_Message* message)
{
    switch (message->fWhat) {
    case kAll:
    case kNone:
    case kAllAuto:
        SetAll(message->fWhat - kAll);
        return;
    case kApply:
        // The dialog stays open and the rows keep their opening settings, so a later Cancel still
        // returns to those and not to the applied ones.
        UpdateData(true);
        TellTimeline();
        return;
    case kCancel:
        // The settings go back before the base class handles the message, while the rows are still
        // there to read.
        PutBackOpened();
        PF_Dialog::HandleMessage(message);
        return;
    default:
        PF_Dialog::HandleMessage(message);
    }
}
