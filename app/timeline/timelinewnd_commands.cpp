// TimelineWnd: the one entry for commands, control messages, refreshes and
// notifications, and the commands that need no file of their own.
#include "timelinewnd.h"

#include "animbool.h"
#include "animchannel.h"
#include "animcolor.h"
#include "animstring.h"
#include "animval.h"
#include "animvec2.h"
#include "animvec3.h"
#include "channelvalue.h"
#include "expandtoolbardlog.h"
#include "mainlayer.h"
#include "pf_app.h"
#include "pf_button.h"
#include "pf_checkbox.h"
#include "pf_layer.h"
#include "pf_message.h"
#include "pf_notificationcenter.h"
#include "pf_scrollbar.h"
#include "pf_textcontrol.h"
#include "saturatedframe.h"
#include "timelinetoolbardlog.h"
#include "timelinetoolbarview.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavolayer.h"
#include "zavolayerref.h"
#include "zavomessageids.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// GoToKey takes these two channel IDs as the rows of markers; its marker commands skip rows with
// other IDs.
constexpr int kLayerMarkersID = 10025;
constexpr int kDocumentMarkersID = 10130;
constexpr float kPi = 3.1415927f;

// Defaults for new keys chosen in the toolbar's interpolation pop-up.
constexpr int kDefaultModes[] = {INTERP_SMOOTH, INTERP_LINEAR, INTERP_EASE,  INTERP_EASE_IN,  INTERP_EASE_OUT,
                                 INTERP_BEZIER, INTERP_STEP,   INTERP_NOISY, INTERP_BOUNCE,   INTERP_ELASTIC};

// A key that is not a number or infinite has no place on the graph to fit.
void Widen(float v, float* low, float* high)
{
    if (!std::isfinite(v))
        return;
    *low = std::min(*low, v);
    *high = std::max(*high, v);
}


}  // namespace

// The bare number becomes a message without keys and takes the same path as a sent one. A
// kPreviewCancelled that comes this way names no document and so refreshes whichever one is shown.
void TimelineWnd::HandleCommand(int what)
{
    PF_Message message(what);
    HandleMessage(&message);
}

// Single commands are matched first, then the numbered ranges after the switch. What neither takes
// goes on to the base class; a command handled here does not reach it.
void TimelineWnd::HandleMessage(PF_Message* message)
{
    const int what = message->fWhat;
    switch (what) {
    case AppNotice::kKeyBindingsChanged:
        NameKeyBindings();
        return;
    case ZavoMessageId::kPreviewCancelled:
        // A cancelled preview that names another document is none of this panel's business. One
        // that names no document counts as this panel's own.
        if (message->HasKey("ZavoDoc") && message->GetPtr("ZavoDoc") != fDoc)
            return;
        [[fallthrough]];
    case AppMessage::kRefreshPanels:
    case AppMessage::kRefreshKeys:
        // A bone group's change can wait while a press is held or the main layer plays, since a
        // refresh rebuilds the rows that a drag works on. kRefreshKeys is not held back. Nor is a
        // refresh held when the rows or the drag hold a layer that has left the document, as their
        // pointers to it must go at once.
        if (what != AppMessage::kRefreshKeys && message->HasKey("kBoneGroupChangedNotification") &&
            message->GetBool("kBoneGroupChangedNotification")) {
            auto* mainLayer = MainWindowLayer();
            if ((fMouseDown || (mainLayer && mainLayer->fPlaying)) && !HoldsRemovedLayer()) {
                // OnMouseUp clears this flag and sends kRefreshPanels in its place; EndHeldGesture
                // does the same work when the panel misses the release.
                fRefreshPending = true;
                return;
            }
        }
        // A cancelled preview falls through to here and is refreshed as kRefreshPanels.
        Refresh(what == AppMessage::kRefreshKeys ? AppMessage::kRefreshKeys : AppMessage::kRefreshPanels);
        return;
    case TimelineCommand::kRefreshSelectedChannels:
        UpdateSelChannels();
        return;
    case AppMessage::kPreviousKeyframe:
    case AppMessage::kNextKeyframe:
    case AppMessage::kPreviousSelectedKeyframe:
    case AppMessage::kNextSelectedKeyframe:
    case AppMessage::kPreviousMarker:
    case AppMessage::kNextMarker:
        GoToKey(what);
        return;
    case MainCommand::kEditCut:
        // The copy comes first, because DeleteSel takes away the selected keys that it reads.
        CopyKeys();
        DeleteSel();
        return;
    case MainCommand::kEditCopy:
        CopyKeys();
        return;
    case MainCommand::kEditPaste:
        PasteKeys(false);
        return;
    case MainCommand::kEditPasteRelative:
        PasteKeys(true);
        return;
    case MainCommand::kEditClear:
        DeleteSel();
        return;
    case MainCommand::kAnimationSelectAllKeyframes:
        SelectAllKeys();
        return;
    case MainCommand::kAnimationTrackLayerToVideo:
    case MainCommand::kAnimationRestartAudioTrack:
    case MainCommand::kAnimationAudioLevel:
        // The main layer carries these out, also for a floating panel.
        if (MainLayer* layer = MainWindowLayer()) {
            // The main layer gets a new message with the number alone; keys of the incoming
            // message are not passed on.
            PF_Message command(what);
            layer->HandleMessage(&command);
        }
        return;
    case MainCommand::kViewShowTimelineOptionsToolbar:
        CondenseToolbar(!fCondensedToolbar);
        return;
    case TimelineCommand::kEnableOnionSkins:
    case TimelineCommand::kAutoFreezeKeys:
    case TimelineCommand::kHold:
    case TimelineCommand::kNoisy:
    case TimelineCommand::kCycle:
    case TimelineCommand::kBounce:
    case TimelineCommand::kElastic:
    case TimelineCommand::kCustomInterval:
        fToolbarView->HandleMessage(message);
        return;
    case TimelineCommand::kAutoZoom:
    case TimelineCommand::kGraphAutoZoom:
    case TimelineCommand::kGraphPanUp:
    case TimelineCommand::kGraphPanDown:
    case TimelineCommand::kGraphZoomIn:
    case TimelineCommand::kGraphZoomOut:
        GraphCommand(what);
        return;
    case TimelineCommand::kFrameScrolled:
        DrawMe(false);
        RefreshPanel();
        return;
    case TimelineCommand::kVerticalScrolled:
        // Without a vertical scroll bar the last position stays in force, and the rows are still
        // redrawn.
        if (fVScroll)
            fVScrollPos = fVScroll->Value();
        DrawMe(false);
        RefreshPanel();
        return;
    case TimelineCommand::kAddMarker:
        EditMarker(message);
        return;
    case TimelineCommand::kShowOptionsToolbar:
    case TimelineCommand::kHideOptionsToolbar:
        CondenseToolbar(what == TimelineCommand::kHideOptionsToolbar);
        return;
    case TimelineCommand::kToolbarPopup:
        OpenToolbarPopup();
        return;
    case TimelineCommand::kSyncChannelToOriginal:
    case TimelineCommand::kMuteChannel:
    case TimelineCommand::kConsolidateChannels:
    case TimelineCommand::kSeparateDimensions:
        ChannelMenuCommand(what);
        return;
    case TimelineCommand::kZoomOut:
    case TimelineCommand::kZoomIn:
        ZoomFrames(what == TimelineCommand::kZoomIn);
        return;
    case TimelineCommand::kAddKeyframe:
        AddKeyframeFromMenu();
        return;
    case TimelineCommand::kStagger:
        // A toggle over the whole selection: if SelectedKeysStaggerValues gives false, stagger is
        // set, otherwise it is taken off. With no key selected nothing happens.
        if (fDoc && CountSelectedKeys() > 0)
            SetStagger(!SelectedKeysStaggerValues());
        return;
    case TimelineCommand::kSelectKeysToRight:
        SelectKeysToRight();
        return;
    case TimelineCommand::kSmooth:
        SetInterp(INTERP_SMOOTH, -1, -1);
        return;
    case TimelineCommand::kEaseInOut:
        SetInterp(INTERP_EASE, -1, -1);
        return;
    case TimelineCommand::kLinear:
        SetInterp(INTERP_LINEAR, -1, -1);
        return;
    case TimelineCommand::kStep:
        SetInterp(INTERP_STEP, -1, -1);
        return;
    case TimelineCommand::kEaseIn:
        SetInterp(INTERP_EASE_IN, -1, -1);
        return;
    case TimelineCommand::kEaseOut:
        SetInterp(INTERP_EASE_OUT, -1, -1);
        return;
    case TimelineCommand::kBezier:
        SetInterp(INTERP_BEZIER, -1, -1);
        return;
    case TimelineCommand::kCopyPreviousKey:
        // -1 is none of the modes in kDefaultModes; it records the choice of copying the previous
        // key.
        ZavoGlobals::DefaultInterp = -1;
        fToolbarView->UpdateState();
        return;
    case TimelineCommand::kRefreshPalette:
        UpdatePalette(false);
        DrawMe(false);
        RefreshPanel();
        return;
    default:
        break;
    }
    // The label and default-interpolation ranges include their first number and stop before first
    // plus count.
    if (what >= TimelineCommand::kFirstLabel && what < TimelineCommand::kFirstLabel + TimelineCommand::kLabelCount) {
        SetLabel(what, false);
    } else if (what >= TimelineCommand::kFirstDefaultInterp && what < TimelineCommand::kFirstDefaultInterp + TimelineCommand::kDefaultInterpCount) {
        // The offset is the index into the table: kFirstDefaultInterp + 2 gives INTERP_EASE. The
        // order of the table must follow that of the commands, and kDefaultInterpCount must not
        // exceed the table's length.
        ZavoGlobals::DefaultInterp = kDefaultModes[what - TimelineCommand::kFirstDefaultInterp];
        fToolbarView->UpdateState();
    } else if (what > TimelineCommand::kDefaultIntervalBase && what <= TimelineCommand::kDefaultIntervalBase + TimelineCommand::kIntervalChoices) {
        // Here the number above the base is the interval itself: base + 5 means 5. The base alone
        // is not matched, so 0 can't be chosen. This range sets the global default, while the next
        // one changes the interval through SetInterval.
        ZavoGlobals::DefaultInterval = what - TimelineCommand::kDefaultIntervalBase;
        fToolbarView->UpdateState();
    } else if (what > TimelineCommand::kIntervalBase && what <= TimelineCommand::kIntervalBase + TimelineCommand::kIntervalChoices) {
        SetInterval(what - TimelineCommand::kIntervalBase);
    } else {
        PF_DockingView::HandleMessage(message);
    }
}

// Looks through the keys of the rows for the nearest one strictly before or after the current
// frame and moves the document there. With keys at 10, 20 and 35 and the current frame at 20,
// previous gives 10 and next gives 35.
void TimelineWnd::GoToKey(int what)
{
    if (!fDoc || fRows.empty())
        return;
    const bool previous = what == AppMessage::kPreviousKeyframe || what == AppMessage::kPreviousSelectedKeyframe || what == AppMessage::kPreviousMarker;
    const bool selectedOnly = what == AppMessage::kPreviousSelectedKeyframe || what == AppMessage::kNextSelectedKeyframe;
    const bool markersOnly = what == AppMessage::kPreviousMarker || what == AppMessage::kNextMarker;
    const int current = fDoc->CurrentFrame();
    // The starting values mean that nothing was found. Previous looks for the largest frame from 0
    // up, next for the smallest below 1000000; if neither bound is improved on, the document stays
    // where it is.
    int result = previous ? -1 : 1000000;
    for (int r = 0; r < RowCount(); ++r) {
        const int id = Row(r)->ChannelID();
        if (markersOnly && id != kDocumentMarkersID && id != kLayerMarkersID)
            continue;
        AnimVal& track = Row(r)->fKeys;
        for (int i = 0; i < track.CountKeys(); ++i) {
            // A row's track holds frames as the document counts them, so they compare with the
            // current frame without RowOffset.
            const int frame = track.GetKeyWhen(i);
            if ((previous ? frame >= current || frame < 0 : frame <= current) ||
                (selectedOnly && !track.IsKeySelectedByID(i)) || IsHiddenKey(r, frame))
                continue;
            result = previous ? std::max(result, frame) : std::min(result, frame);
        }
    }
    if (previous ? result < 0 : result >= 1000000)
        return;
    // The document moves before the messages go out, so that their receivers read the new frame.
    fDoc->SetCurFrame(result, true, kMuteHonoured);
    SendToWindow(AppMessage::kCurrentFrameChanged);
    SendToWindow(AppMessage::kRefreshMainLayer);
}

void TimelineWnd::SelectAllKeys()
{
    // Rows of removed layers go before the loop, as dropping them changes the row count and the
    // indexes.
    DropRowsOfRemovedLayers();
    for (int r = 0; r < RowCount(); ++r) {
        const int id = Row(r)->ChannelID();
        // Channels 10131 to 10134 are left out in every mode. In mode 2, the graph, the selection
        // is limited to the row whose curve is shown.
        if ((id >= 10131 && id <= 10134) || (fMode == 2 && r != fGraphRow))
            continue;
        AnimVal& track = Row(r)->fKeys;
        for (int i = 0; i < track.CountKeys(); ++i) {
            if (!IsHiddenKey(r, track.GetKeyWhen(i)))
                SelectKey(r, track.GetKeyWhen(i), true, true);
        }
        ZavoGlobals::ActiveSelectionIsKeyframes = true;
    }
    // One notification covers the whole selection, rather than one for each key.
    PF_NotificationCenter::DefaultCenter()->PostNotification(AppNotice::kKeySelectionChanged);
    DrawMe(false);
    RefreshPanel();
}

// The frame is the row's own; adding RowOffset gives the frame in the channel, which is compared
// with the hidden one. The sum is made in 64 bits, so it cannot wrap round and match by accident.
bool TimelineWnd::IsHiddenKey(int row, int frame) const
{
    // One comparison serves both the document's and the layers' markers, which holds only while
    // the two constants are equal.
    static_assert(ZavoDoc::kMarkerHiddenFrame == ZavoLayer::kMarkerDefaultFrame);
    // Rows may hold frames at the ends of the int range.
    return static_cast<long long>(frame) + RowOffset(row) == ZavoDoc::kMarkerHiddenFrame;
}

void TimelineWnd::SelectKeysToRight()
{
    DropRowsOfRemovedLayers();
    // The row is asked for after the drop above, since an index taken earlier could point to
    // another row by now.
    const int r = KeyMenuRow();
    if (r >= 0) {
        AnimVal& track = Row(r)->fKeys;
        for (int i = 0; i < track.CountKeys(); ++i) {
            // Strictly later: a key on the menu's own frame is not added to the selection.
            if (track.GetKeyWhen(i) > fKeyMenuFrame && !IsHiddenKey(r, track.GetKeyWhen(i)))
                SelectKey(r, track.GetKeyWhen(i), true, true);
        }
    }
    PF_NotificationCenter::DefaultCenter()->PostNotification(AppNotice::kKeySelectionChanged);
    DrawMe(false);
    RefreshPanel();
}

void TimelineWnd::RevealFrame(int frame) { ScrollFrameIntoView(frame); }

// Changes the width of a frame in whole pixels, from 1 to 16. Starting at 1, zooming in gives 2,
// 4, 8 and 16; a width of 9 to 15 goes straight to 16. Zooming out halves and rounds down, so 5
// becomes 2 and then 1.
void TimelineWnd::ZoomFrames(bool in)
{
    int first = 0, last = 0;
    VisibleFrameRange(&first, &last);
    const int current = fDoc ? fDoc->CurrentFrame() : 0;
    // This is asked before the width changes. The current frame is kept in view if it was there,
    // but a user who had scrolled away from it is not pulled back.
    const bool wasVisible = current >= first && current <= last;
    if (in)
        fFrameWidth = fFrameWidth <= 8 ? fFrameWidth * 2 : 16;
    else
        fFrameWidth = fFrameWidth < 2 ? 1 : fFrameWidth / 2;
    // The glyphs are built for one frame width, so they must be renewed before anything is drawn
    // at the new one.
    fGlyphs.Build(fFrameWidth, BackingScale());
    FixupScrollbars();
    if (wasVisible && fDoc)
        ScrollFrameIntoView(current);
    DrawMe(false);
    RefreshPanel();
}

void TimelineWnd::AddKeyframeFromMenu()
{
    DropRowsOfRemovedLayers();
    const int r = KeyMenuRow();
    // The row's owner is used without a further check below, so a row that has none stops here.
    if (!fDoc || r < 0 || !Row(r)->fOwner)
        return;
    TimelineChannelData& row = *Row(r);
    ZavoLayer* layer = row.fOwner;
    // The undo step is recorded before the first key is written, so that it holds the layer
    // without them.
    fDoc->PrepUndo(nullptr, layer, true);
    fDoc->SetDirty();
    // A layer offset near the end of the int range puts the frame past the
    // last one a key can take: the key goes there, as dragged keys stop.
    const int frame = Saturated(static_cast<long long>(fKeyMenuFrame) + RowOffset(r));
    // Every subchannel of the row gets a key on the frame. Each key takes the value its channel
    // already has there, read just before the key is set.
    for (int sub = 0; sub < row.fInfo.subChannelCount; ++sub) {
        if (AnimChannel* channel = row.Channel(sub, fDoc, true))
            ChannelValue::At(channel, frame).KeyAt(channel, frame);
    }
    // Going to frame 0 and back to the current frame has the layer evaluated again with the new
    // keys; DragHandle does the same after its changes.
    layer->SetCurFrame(0, false, kMuteHonoured);
    layer->SetCurFrame(fDoc->CurrentFrame(), false, kMuteHonoured);
    layer->MarkModified();
    UpdatePalette(false);
    InitBackground();
    RefreshPanel();
    SendToWindow(AppMessage::kRedrawViews);
    SendToWindow(AppMessage::kRefreshMainLayer);
}

// Works on two numbers: fGraphScale, the span of values shown, and fGraphCenter, the negative of
// the value in the middle. It applies to mode 2 only.
void TimelineWnd::GraphCommand(int what)
{
    if (!fDoc || fMode != 2)
        return;
    if (what == TimelineCommand::kAutoZoom || what == TimelineCommand::kGraphAutoZoom) {
        // With no row to fit, the graph shows -3 to 3, which gives a centre of 0 and a scale of 6.
        float low = -3, high = 3;
        if (fGraphRow >= 0 && fGraphRow < RowCount()) {
            // The bounds start crossed over, so that the first value widened in sets both of them.
            low = 1000000;
            high = -1000000;
            TimelineChannelData& row = *Row(fGraphRow);
            const bool degrees = row.fInfo.isAngle && ZavoGlobals::UseDegreesInTimeline;
            for (int sub = 0; sub < row.fInfo.subChannelCount; ++sub) {
                AnimChannel* c = row.Channel(sub, fDoc, true);
                if (!c)
                    continue;
                // One key or none gives no range of its own, so the fit starts from -3 to 3 and a
                // lone key widens it. A single key at 10 gives -3 to 10: a scale of 13 with 3.5 in
                // the middle.
                if (c->CountKeys() < 2) {
                    low = -3;
                    high = 3;
                }
                for (int i = 0; i < c->CountKeys(); ++i) {
                    switch (c->ChannelType()) {
                    case CHANNEL_VAL: {
                        const float v = static_cast<AnimVal*>(c)->GetValueByID(i);
                        // The bounds must be in the unit that the graph shows: a key at pi radians
                        // counts as 180 when degrees are on.
                        Widen(degrees ? v * 180.0f / kPi : v, &low, &high);
                        break;
                    }
                    case CHANNEL_VEC2: {
                        // All components count, whichever one the curve shows, so changing the
                        // component needs no new fit.
                        const PF_Vector2 v = static_cast<AnimVec2*>(c)->GetValueByID(i);
                        Widen(v.x, &low, &high);
                        Widen(v.y, &low, &high);
                        break;
                    }
                    case CHANNEL_VEC3: {
                        const PF_Vector3 v = static_cast<AnimVec3*>(c)->GetValueByID(i);
                        Widen(v.x, &low, &high);
                        Widen(v.y, &low, &high);
                        Widen(v.z, &low, &high);
                        break;
                    }
                    case CHANNEL_BOOL:
                        // A switch is fitted as the numbers its curve is drawn with, 1 for on and
                        // 0 for off.
                        Widen(static_cast<AnimBool*>(c)->GetValueByID(i) ? 1.0f : 0.0f, &low, &high);
                        break;
                    default:
                        break;
                    }
                }
            }
        }
        // Keys from 2 to 10 give a centre of -6 and a scale of 8. Each bound is halved before
        // adding, so that two very large values do not overflow in the sum.
        fGraphCenter = -(low * 0.5f + high * 0.5f);
        // Keys that all have the same value differ by 0; the lower limit keeps the scale above
        // zero.
        fGraphScale = std::clamp(high - low, 0.001f, 10000.0f);
    } else if (what == TimelineCommand::kGraphPanUp || what == TimelineCommand::kGraphPanDown) {
        // One step is an eighth of the shown span. At a scale of 8, panning up raises the centre
        // from -6 to -5, so the middle value goes from 6 to 5.
        fGraphCenter += (what == TimelineCommand::kGraphPanUp ? 0.125f : -0.125f) * fGraphScale;
    } else if (what == TimelineCommand::kGraphZoomIn) {
        // Zooming in and out undo each other, as 6 becomes 4 and then 6 again, until one of the
        // limits cuts a step short.
        fGraphScale = std::max(0.001f, fGraphScale * 2.0f / 3.0f);
    } else {
        fGraphScale = std::min(10000.0f, fGraphScale * 1.5f);
    }
    // The toolbar's fields show the view the graph now has: a field left
    // showing an older value would take no typing of that value.
    fToolbarView->ScaleField()->SetValue(fGraphScale, true, false);
    // The field shows the value in the middle of the graph, hence the opposite sign.
    fToolbarView->CenterField()->SetValue(-fGraphCenter, true, false);
    DrawMe(false);
    RefreshPanel();
}

// Muting, consolidating and syncing each return from their own block; what is left after them is
// separating the dimensions.
void TimelineWnd::ChannelMenuCommand(int what)
{
    if (!fDoc)
        return;
    DropRowsOfRemovedLayers();
    const int r = MenuRow();
    if (r < 0)
        return;
    TimelineChannelData& row = *Row(r);
    ZavoLayer* layer = row.fOwner;
    if (what == TimelineCommand::kMuteChannel) {
        MuteChannel(r, row.fMuteState == 0);
        // Setting the frame it already has makes the document take its values again, now with the
        // channel muted or not.
        fDoc->SetCurFrame(fDoc->CurrentFrame(), true, kMuteHonoured);
        SendToWindow(AppMessage::kRefreshPanels);
        SendToWindow(AppMessage::kRedrawViews);
        return;
    }
    if (what == TimelineCommand::kConsolidateChannels) {
        layer->SetConsolidatedChannels(!layer->AreChannelsConsolidated());
        fDoc->SetDirty();  // the choice is saved with the layer
        SendToWindow(AppMessage::kRefreshPanels);
        SendToWindow(AppMessage::kRedrawViews);
        return;
    }
    if (what == TimelineCommand::kSyncChannelToOriginal) {
        ZavoLayerRef ref;
        // A layer that refers to no other has nothing to sync with, so it leaves before an undo
        // step is recorded or the document is marked as changed.
        if (!layer->IsReferencedLayer())
            return;
        layer->GetLayerRefInfo(ref);
        fDoc->PrepUndo(nullptr, layer, false);
        fDoc->SetDirty();
        for (int sub = 0; sub < row.fInfo.subChannelCount; ++sub) {
            if (AnimChannel* channel = row.Channel(sub, fDoc, false))
                channel->SetRefClean(true);
        }
        // With its channels marked clean, the layer is noted as outdated. If the original is in
        // the same document it is brought up to date at once.
        layer->MarkReferenceOutdated();
        if (ref.fSameDoc)
            layer->UpdateReferencedLayer(nullptr);
        SendToWindow(AppMessage::kRefreshPanels);
        SendToWindow(AppMessage::kRedrawViews);
        SendToWindow(AppMessage::kRefreshMainLayer);
        return;
    }
    // The undo step waits for the first channel that can be split, so a row without one leaves no
    // empty step and no changed document. Further channels share that step.
    bool recorded = false;
    for (int sub = 0; sub < row.fInfo.subChannelCount; ++sub) {
        AnimChannel* channel = layer->Channel(row.fChannelIndex, sub, fDoc, false);
        if (!channel || !row.fInfo.separableDimensions ||
            (channel->ChannelType() != CHANNEL_VEC2 && channel->ChannelType() != CHANNEL_VEC3))
            continue;
        if (!recorded) {
            fDoc->SetDirty();
            fDoc->PrepUndo(nullptr, layer, true);
            recorded = true;
        }
        // Each channel turns its own state round, so channels that differ beforehand still differ
        // afterwards.
        const bool split = !channel->AreDimensionsSplit();
        if (channel->ChannelType() == CHANNEL_VEC3)
            static_cast<AnimVec3*>(channel)->SplitDimensions(split);
        else
            static_cast<AnimVec2*>(channel)->SplitDimensions(split);
    }
    SendToWindow(AppMessage::kRefreshPanels);
    SendToWindow(AppMessage::kRedrawViews);
}

// Moves the one toolbar view between the panel, as its child, and the pop-up dialog. The steps are
// ordered so that it leaves its old place before it is arranged for the new one.
void TimelineWnd::CondenseToolbar(bool condense)
{
    // This comes before the test for a change, so the expander's dialog also closes when the
    // toolbar is condensed already.
    if (condense && fExpandDlog) {
        if (fExpandDlog->Window())
            fExpandDlog->DismissDialog();
        fExpandDlog.reset();
    }
    if (condense == fCondensedToolbar)
        return;
    if (condense) {
        RemoveChild(fToolbarView);
        fToolbarView->ArrangeViewAsDialog();
        // A dialog that exists is made anew round the view; otherwise OpenToolbarPopup makes one
        // when it is first needed.
        if (fToolbarDlog)
            fToolbarDlog = std::make_unique<TimeLineToolbarDlog>(fToolbarView);
    } else {
        if (fToolbarDlog) {
            if (fToolbarDlog->Window())
                fToolbarDlog->DismissDialog();
            // The dialog must let go of the view before it is destroyed, since the panel takes the
            // same view back below.
            fToolbarDlog->ReleaseToolbarView();
            fToolbarDlog.reset();
        }
    }
    fCondensedToolbar = condense;
    if (PF_App::gApp)
        PF_App::gApp->fPrefs.Set("CondenseTimelineToolbar", condense);
    // The geometry is worked out after fCondensedToolbar has its new value, and the children are
    // placed after the toolbar has joined them.
    ComputeGeometry();
    if (!condense) {
        AddChild(fToolbarView);
        fToolbarView->ArrangeViewAsToolbar();
    }
    PlaceChildren();
    FixupScrollbars();
    InitBackground();
    RefreshPanel();
}

// The expander opens the pop-up that condenses the shown toolbar, or the
// one that shows the condensed toolbar.
void TimelineWnd::OpenToolbarPopup()
{
    PF_Layer* layer = PF_View::Layer();
    PF_Wnd* window = layer ? layer->Window() : nullptr;
    // The button's frame is relative to the panel's layer; adding the layer's origin gives the
    // point in the window. A button at 12 in a layer at 300 opens its pop-up at 312.
    const PF_Rect frame = fExpanderButton->LayerFrame();
    const PF_Rect origin = layer ? layer->Frame() : PF_Rect(0, 0, 0, 0);
    const PF_Point point(frame.left + origin.left, frame.top + origin.top);
    if (!fCondensedToolbar) {
        if (!fExpandDlog)
            fExpandDlog = std::make_unique<ExpandToolbarDlog>(this);
        // The dialog is kept between openings, so its box is cleared each time and does not show
        // an earlier choice.
        fExpandDlog->HideBox()->SetValue(false, false, false);
        fExpandDlog->DoPopup(window, point, false);
        return;
    }
    if (!fToolbarDlog)
        fToolbarDlog = std::make_unique<TimeLineToolbarDlog>(fToolbarView);
    fToolbarDlog->DoPopup(window, point, false);
}
