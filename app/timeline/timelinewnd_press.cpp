// TimelineWnd: a pointer press, what it picks (frame, row, key, curve value,
// handle) and the gesture it starts; selecting single keys.
#include "timelinewnd.h"

#include "animbool.h"
#include "animchannel.h"
#include "animstring.h"
#include "animval.h"
#include "animvec2.h"
#include "animvec3.h"
#include "audiolayer.h"
#include "channelvalue.h"
#include "grouplayer.h"
#include "imagelayer.h"
#include "mainlayer.h"
#include "pf_app.h"
#include "pf_graphics.h"
#include "pf_keys.h"
#include "pf_layer.h"
#include "pf_menu.h"
#include "pf_message.h"
#include "pf_notificationcenter.h"
#include "pf_tooltip.h"
#include "pf_vector2.h"
#include "pf_wnd.h"
#include "saturatedframe.h"
#include "switchlayer.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavolayer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// These ids are compared with a row's ChannelID(). The two marker ids take the same path on a
// double click, except that the document's markers are flagged as global and the layer's carry the
// layer's UUID.
constexpr int kLayerMarkersID = 10025;
constexpr int kDocumentMarkersID = 10130;
constexpr int kVisibilityID = 10012;
constexpr float kPi = 3.1415927f;

// Whether a drawn coordinate, rounded half away from zero to a pixel, lies
// within `reach` pixels of `pixel`; never for a value too large to draw (a
// huge or infinite key value) nor for one that is not a number.
bool WithinPixels(double v, int pixel, int reach)
{
    // The rounded value stays a double, since an infinite or huge coordinate cannot be cast to
    // int. 2.5 becomes 3 and -2.5 becomes -3. With a NaN the comparison below is false, so it is
    // no hit.
    const double rounded = v < 0 ? -std::floor(0.5 - v) : std::floor(v + 0.5);
    return std::fabs(rounded - pixel) <= reach;
}

// Rows whose keys are dragged as blocks: HitKey picks a move mode other than 0 only for these, and
// an Option-press on nothing but such rows drags no holds. A 10113 row counts only on a switch
// layer with InterpMode off; the layer type is tested before the cast.
bool IsStepRow(const TimelineChannelData& row)
{
    const int id = row.ChannelID();
    if (id == 10052 || id == 10114)
        return true;
    return id == 10113 && row.fOwner && row.fOwner->LayerType() == LT_SWITCH &&
           !static_cast<SwitchLayer*>(row.fOwner)->InterpMode();
}

// The key's val1 as a whole number; HitKey reads it as the count of frames after the key through
// which a press still reaches it.
int Val1(AnimVal& track, int index)
{
    InterpSetting s;
    track.GetKeyInterpByID(index, s);
    return InterpSetting::Nearest(s.val1);
}

// A row frame in its channel's time; frames and offsets from documents may
// lie anywhere in the int range.
int ChannelFrame(int rowFrame, long long offset) { return Saturated(rowFrame + offset); }

// Looks the key up by frame, not by index, so callers pass the frame of a key that exists on the
// track.
bool KeySelected(AnimVal& track, int frame)
{
    InterpSetting s;
    track.GetKeyInterp(frame, s);
    return (s.flags & KEY_SELECTED) != 0;
}


}  // namespace

// Asks for the key before its value, so a preference that was never stored, like an app that is
// not there yet, counts as false.
bool TimelineWnd::MetaIsOption()
{
    return PF_App::gApp && PF_App::gApp->fPrefs.HasKey("TimelineMetaIsOption") &&
           PF_App::gApp->fPrefs.GetBool("TimelineMetaIsOption");
}

// Where the preference is on, the Meta bit is taken out and Option put in its place, the other
// bits unchanged. The press handlers then need to test for Option alone.
unsigned int TimelineWnd::PointerModifiers(unsigned int modifiers)
{
    if ((modifiers & PF_Modifier::Meta) && MetaIsOption())
        modifiers = (modifiers & ~static_cast<unsigned int>(PF_Modifier::Meta)) | PF_Modifier::Option;
    return modifiers;
}

// The rectangle's right and bottom edges are inclusive, hence the one taken off width and height.
void TimelineWnd::RefreshPanel() { ShowOnScreen(PF_Rect(0, 0, PF_View::Width() - 1, PF_View::Height() - 1)); }

// Turns a point into a row index by starting from the drawn slot and walking the rows: each row
// not shown pushes the index up by one, each gap after a group pulls it down by one. With rows 0-1
// and 2-3 as two shown groups, slot 1 is row 1, slot 2 is the gap (-1) and slot 3 is row 2.
int TimelineWnd::PickChannel(PF_Point where)
{
    // With several layers listed the rows lie one row spacing lower, so that much comes off before
    // the slot is worked out.
    const int y = fVScrollPos + where.y - (fMultiLayer ? kRowSpacing : 0);
    const int top = KeyframeRect().top + fRowHeight;
    // A point above the rows is sorted out before the division, which rounds towards zero and
    // would put a point just above the first row into it.
    int r = y < top ? -1 : (y - top) / kRowSpacing;
    // Zero while the current group has a shown row that no gap has closed yet; it keeps groups
    // that are wholly hidden from adding gaps of their own.
    int pending = 0;
    bool anyShown = false;
    for (int i = 0; i < RowCount() && r >= 0; ++i) {
        const TimelineChannelData& row = *Row(i);
        const bool shown = IsChannelVisible(i) && (fMode != 2 || row.fInfo.graphable);
        if (shown)
            anyShown = true;
        else if (i <= r)
            ++r;
        if (!row.fInfo.lastInGroup) {
            if (shown)
                pending = 0;
            continue;
        }
        // A group gets its gap also when its last row is hidden but an earlier one is shown. With
        // row 0 shown and row 1, the last of its group, hidden, slot 1 is first pushed to 2 and
        // then matches i + 1: the gap.
        if (shown || (pending == 0 && anyShown)) {
            if (i + 1 == r)
                return -1;
            if (i < r)
                --r;
            pending = 1;
        } else {
            ++pending;
        }
    }
    // What is left may lie past the shown rows or on a row that is hidden; both count as no row.
    return r >= 0 && IsChannelVisible(r) ? r : -1;
}

// Sets the selection on the row's own track and on the keys of its channels alike. The two must
// agree: MoveKeys collects keys from the track but moves only a channel key that is itself
// selected. `quiet` lets a caller change many keys and post one notice afterwards.
void TimelineWnd::SelectKey(int row, int frame, bool select, bool quiet)
{
    if (row < 0 || row >= RowCount())
        return;
    TimelineChannelData& data = *Row(row);
    AnimVal& track = data.fKeys;
    // FindKey may answer with a key on another frame, so the frame is compared; without a key
    // exactly there nothing changes, neither on the track nor on the channels.
    if (track.CountKeys() < 1 || track.GetKeyWhen(track.FindKey(frame)) != frame)
        return;
    // Only selecting makes keyframes the active selection; deselecting leaves that flag as it is.
    if (select)
        ZavoGlobals::ActiveSelectionIsKeyframes = true;
    track.SetKeySelected(frame, select);
    for (int sub = 0; sub < data.fInfo.subChannelCount; ++sub) {
        // The channels count frames in the layer's time: row frame 10 in a row with offset 5 is
        // channel frame 15.
        if (AnimChannel* channel = data.Channel(sub, fDoc, true))
            channel->SetKeySelected(ChannelFrame(frame, RowOffset(row)), select);
    }
    if (!quiet)
        PF_NotificationCenter::DefaultCenter()->PostNotification(AppNotice::kKeySelectionChanged);
}

// Settles button and modifiers, resets the state of the last gesture, then hands the press to one
// handler by region: labels, ruler, onion row or rows area. The handlers mostly set flags and
// starting points that the later drag reads.
void TimelineWnd::OnMouseDown(PF_Point where, int button, unsigned int modifiers, PF_Message* details)
{
    if (PF_ToolTip* tip = ToolTipLayer())
        tip->RemoveMe();
    // While a child view holds the mouse, the press is the child's and no state here may change.
    PF_View* capture = MouseCaptureChild();
    if (!fDoc || (capture && capture != this))
        return;
    // The desktop makes a secondary click of a Meta-press of the first
    // button; where Meta stands for Option it is the Option-press it means.
    if (button == 2 && (modifiers & PF_Modifier::Meta) && MetaIsOption() && details &&
        details->HasKey("metaclick") && details->GetBool("metaclick"))
        button = 1;
    // Comes after the test of the button above, which needs the Meta bit that this call may take
    // away.
    modifiers = PointerModifiers(modifiers);
    const bool doubleClick = details && details->HasKey("doubleclick") && details->GetBool("doubleclick");
    // The press picks among the rows and holds them: none may be of a layer
    // that went before the refresh came.
    DropRowsOfRemovedLayers();
    // While this is set, JiggleLayerTime keeps bone dynamics switched off, so a drag does not
    // compute them at each step.
    fMouseDown = true;
    fRefreshPending = false;
    fPressFrame = PickFrame(where);
    // Each press starts from the plain move; HitKey and PressKey raise the mode only for step rows
    // and modifiers.
    fMoveMode = 0;
    for (auto& row : fRows)
        row->GetChannelInfo(fDoc, true);
    const PF_Rect k = KeyframeRect();
    // The last pixel line of the toolbar, so the ruler begins one below it: a toolbar 30 high
    // gives 29 and a ruler from y 30. Without a toolbar the ruler begins at y 1.
    const int t = fToolbarHeight > 0 ? fToolbarHeight - 1 : 0;
    const int lw = LabelWidth();
    const int right = k.right;
    if (where.x >= 0 && where.x <= lw - 3 && where.y >= k.top + fRowHeight && where.y <= k.bottom)
        PressLabelColumn(where, button, doubleClick);
    else if (where.x >= lw && where.x <= right && where.y >= t + 1 && where.y <= t + fRulerHeight)
        PressRuler(where, button, modifiers);
    else if (where.x >= lw && where.x <= right && where.y > t + fRulerHeight &&
             where.y <= t + fRulerHeight + fMarkerRowHeight)
        PressOnionRow(where);
    else if (where.x >= k.left && where.x <= k.right && where.y >= k.top && where.y <= k.bottom)
        PressRows(where, button, modifiers, doubleClick);
    // PressRuler only raises the flag; the jump to the pressed frame happens here, once the press
    // has been dispatched.
    if (fScrubbing)
        FinishScrubPress(where);
}

// A press right of the icon toggles the row's mute. On the icon it selects or deselects the row's
// keys in mode 1, and shows or hides the row's curve in mode 2. Mode 3 has no channel labels to
// press.
bool TimelineWnd::PressLabelColumn(PF_Point where, int button, bool doubleClick)
{
    const int r = PickChannel(where);
    if (r < 0 || fMode == 3)
        return false;
    TimelineChannelData& row = *Row(r);
    if (fMode == 2 && !row.fInfo.graphable)
        return false;
    if (button == 2) {
        ChannelRightClick(where, r);
        return true;
    }
    const PF_image* icon = RowIcon(row.fInfo);
    // A row without an icon still keeps its first four pixels for the icon's action; muting begins
    // beyond them.
    const int iconWidth = icon ? icon->fWidth : 0;
    if (where.x > iconWidth + 4) {
        MuteChannel(r, row.fMuteState == 0);
        fDoc->SetCurFrame(fDoc->CurrentFrame(), true, kMuteHonoured);
        SendToWindow(AppMessage::kRefreshPanels);
        SendToWindow(AppMessage::kRedrawViews);
        return true;
    }
    if (fMode == 1) {
        // The markers' placeholder key, never shown, is left as it is, as
        // Select All Keyframes leaves it.
        AnimVal& track = row.fKeys;
        // The frames are gathered before any key changes, so the choice between selecting and
        // deselecting rests on the state at the press.
        std::vector<int> shown;
        for (int i = track.CountKeys() - 1; i >= 0; --i) {
            if (!IsHiddenKey(r, track.GetKeyWhen(i)))
                shown.push_back(track.GetKeyWhen(i));
        }
        // One selected key is enough for the press to clear them all; only a row with none
        // selected has all its keys selected.
        const bool anySelected =
            std::any_of(shown.begin(), shown.end(), [&](int frame) { return KeySelected(track, frame); });
        for (int frame : shown)
            SelectKey(r, frame, !anySelected, true);
        ZavoGlobals::ActiveSelectionIsKeyframes = true;
        // One notice for the whole row, as the calls above were quiet.
        PF_NotificationCenter::DefaultCenter()->PostNotification(AppNotice::kKeySelectionChanged);
    } else {
        if (doubleClick) {
            // A double click always shows the curve and makes its row the graph row, then zooms
            // the graph to it; a single click only toggles the curve.
            row.fShowCurve = true;
            fGraphRow = r;
            DeselectAllKeys();
            PF_Message zoom(TimelineCommand::kAutoZoom);
            HandleMessage(&zoom);
        } else {
            const bool was = row.fShowCurve;
            row.fShowCurve = !was;
            // A hidden curve must not stay the graph row, or presses in the graph would still pick
            // its keys.
            if (was && fGraphRow == r)
                fGraphRow = -1;
        }
        // The choice is kept with the layer under the channel's id, such as "g_10012" for channel
        // 10012.
        const std::string key = "g_" + std::to_string(row.ChannelID());
        row.fOwner->Metadata()->Set(key.c_str(), row.fShowCurve);
    }
    DrawMe(false);
    RefreshPanel();
    return true;
}

// Command sets the playback range, Option the document's range, the second button alone drags the
// layer's time, and a plain press scrubs. Command is tested first and so wins over Option.
void TimelineWnd::PressRuler(PF_Point where, int button, unsigned int modifiers)
{
    const int f = PickFrame(where);
    if (modifiers & PF_Modifier::Command) {
        if (f < 1)
            return;
        int& start = ZavoGlobals::PlayStart;
        int& end = ZavoGlobals::PlayEnd;
        // A press on an existing bound clears it, whichever button is used; where both bounds
        // share the frame, the start goes first.
        if (f == start) {
            start = -1;
        } else if (f == end) {
            end = -1;
        } else {
            (button == 2 ? end : start) = f;
            // A new bound that crosses the other one drops the other: with 20 to 50 set, a
            // first-button press at 60 leaves a start of 60 and no end.
            if (start > 0 && end > 0 && end < start)
                (button == 2 ? start : end) = -1;
        }
        DrawMe(false);
        RefreshPanel();
        return;
    }
    if (modifiers & PF_Modifier::Option) {
        const int oldStart = fDoc->StartFrame();
        const int stored = fDoc->fEndFrame;
        // Without a stored end the animation's duration stands in, so the comparison below has a
        // real end to work with.
        const int oldEnd = stored > 0 ? stored : fDoc->AnimDuration();
        int s = oldStart, e = oldEnd;
        (button == 2 ? e : s) = f;
        // A press beyond the other bound extends the range instead of turning it round. From 10 to
        // 50, the first button at 80 gives 10 to 80, and the second button at 5 gives 5 to 50.
        if (e < s) {
            if (button != 2) {
                s = oldStart;
                e = f;
            } else {
                s = f;
                e = oldEnd;
            }
        }
        // The undo step is taken before both setters, so that one undo brings back start and end
        // together.
        fDoc->PrepUndo(nullptr, fDoc->SelLayer(), true);
        fDoc->SetStartFrame(s);
        fDoc->SetEndFrame(e);
        fDoc->SetDirty();
        fEndFrame = e >= 1 ? e : fDoc->AnimDuration();
        DrawMe(false);
        RefreshPanel();
        SendToWindow(AppMessage::kRefreshMainLayer);
        return;
    }
    if (button == 2) {
        ZavoLayer* layer = fDoc->SelLayer();
        // A layer's time is dragged only while it has no current action. The undo step is taken
        // here at the press, not at the first movement.
        if (layer && layer->CurrentAction()[0] == '\0') {
            fDraggingLayerTime = true;
            fDragLayer = layer;
            fDoc->PrepUndo(nullptr, layer, true);
            fDoc->SetDirty();
        }
        return;
    }
    if (auto* mainLayer = MainWindowLayer())
        mainLayer->UpdateSoundMixer();
    fScrubbing = true;
}

// Pressing a frame that is marked frees its slot, and pressing another frame fills the first free
// slot. Either way the slot is remembered, so that a drag can go on with it.
void TimelineWnd::PressOnionRow(PF_Point where)
{
    if (!fDoc->fOnionsEnabled)
        return;
    const int f = PickFrame(where);
    auto& slots = fDoc->fOnionFrames;
    int chosen = -1;
    for (int i = 0; i < ZavoDoc::kOnionFrames && chosen < 0; ++i) {
        if (slots[static_cast<size_t>(i)] == f) {
            slots[static_cast<size_t>(i)] = ZavoDoc::kOnionUnset;
            chosen = i;
        }
    }
    // Runs only when the first loop freed nothing, as `chosen` carries over. With all slots taken
    // it finds none, and no drag begins.
    for (int i = 0; i < ZavoDoc::kOnionFrames && chosen < 0; ++i) {
        if (slots[static_cast<size_t>(i)] == ZavoDoc::kOnionUnset) {
            slots[static_cast<size_t>(i)] = f;
            chosen = i;
        }
    }
    if (chosen >= 0) {
        fDraggingOnion = true;
        fOnionSlot = chosen;
    }
    DrawMe(false);
    RefreshPanel();
    SendToWindow(AppMessage::kRedrawViews);
}

// The key of the row hit at `frame`: the key there, or an earlier key whose
// span reaches it; -1000000 for none. Sets the move mode of a channels drag.
int TimelineWnd::HitKey(int r, int f)
{
    TimelineChannelData& row = *Row(r);
    AnimVal& track = row.fKeys;
    if (track.CountKeys() < 1)
        return -1000000;
    const bool step = IsStepRow(row);
    if (track.HasKey(f)) {
        // On the key itself a step row either stops the key between its neighbours (mode 1, val1
        // above 1) or exchanges its block with others (mode 3). Other rows keep the mode they came
        // with.
        if (step)
            fMoveMode = Val1(track, track.FindKey(f)) > 1 ? 1 : 3;
        return f;
    }
    fMoveMode = 3;
    // Between keys the press may still reach the key before it through its span: a key at 10 with
    // val1 4 is hit from frame 11 to 14 and missed at 15. The sum is taken in long long, since the
    // key may lie near the end of the int range.
    const int index = track.FindKey(f);
    const int g = track.GetKeyWhen(index);
    // A key the rows do not draw (a placeholder far before frame 0) is not
    // reached through its hold either.
    if (g > f || g <= kLowestShownFrame || f > static_cast<long long>(g) + Val1(track, index))
        return -1000000;
    // Only a step row keeps mode 3. A press on the last frame before the next key takes hold of
    // that boundary: mode 2, in which MoveKeys shifts all the keys after this one. With keys at 10
    // and 15 and a val1 of 4 or more, that is frame 14.
    if (!step)
        fMoveMode = 0;
    else if (track.HasKey(f + 1) && Val1(track, index) > 1)
        fMoveMode = 2;
    return g;
}

// Gives the mapping from value to pixel row. The scale is negative because y grows downwards, and
// the factor 1.1 leaves a margin: a height of 220 and an fGraphScale of 2 give -100 pixels per
// unit, so the 2 units fill 200 of the 220 pixels.
void TimelineWnd::GraphGeometry(float* top, float* height, float* scale) const
{
    const PF_Rect k = KeyframeRect();
    *top = static_cast<float>(k.top + fRowHeight);
    // A panel squeezed to one row or less (resized while a key is held) still
    // maps values: a graph of no height would turn every pointer move into an
    // infinite value written into the keys.
    *height = static_cast<float>(std::max(1, k.bottom - (k.top + fRowHeight) + 1));
    *scale = -0.5f * *height / (0.5f * fGraphScale * 1.1f);
}

int TimelineWnd::RowsAreaHeight() const
{
    const PF_Rect k = KeyframeRect();
    // Never below 1, as ScaleKeys divides by it.
    return std::max(1, k.bottom - k.top + 1);
}

// Whether the press is within 4 pixels of the curve's height at the frame. For vectors it also
// records which component was hit; OffsetValue later changes that one when the key is dragged.
bool TimelineWnd::HitGraphValue(PF_Point where, int frame)
{
    TimelineChannelData& row = *Row(fGraphRow);
    AnimChannel* channel = row.Channel(0, fDoc, true);
    if (!channel)
        return false;
    float top = 0, h = 0, k = 0;
    GraphGeometry(&top, &h, &k);
    const int at = ChannelFrame(frame, RowOffset(fGraphRow));
    // A value of -fGraphCenter lies in the middle of the graph. With top 100, height 200, centre 0
    // and -100 pixels per unit, the value 0.5 is drawn at 150, and presses from 146 to 154 hit it.
    // Angles are compared in degrees when they are shown so.
    const auto near = [&](float value) {
        if (row.fInfo.isAngle && ZavoGlobals::UseDegreesInTimeline)
            value = value * 180.0f / kPi;
        return WithinPixels(top + 0.5f * h + (value + fGraphCenter) * k, where.y, 4);
    };
    bool hit = false;
    switch (channel->ChannelType()) {
    case CHANNEL_VAL:
        hit = near(static_cast<AnimVal*>(channel)->GetValue(at));
        break;
    case CHANNEL_BOOL:
        hit = near(static_cast<AnimBool*>(channel)->GetValue(at) ? 1.0f : 0.0f);
        break;
    case CHANNEL_VEC2: {
        const PF_Vector2 v = static_cast<AnimVec2*>(channel)->GetValue(at);
        if (near(v.x))
            hit = fCurveIsX = true;
        // Tested after x, so where the two curves run together y is the one picked.
        if (near(v.y)) {
            hit = true;
            fCurveIsX = false;
        }
        break;
    }
    case CHANNEL_VEC3: {
        const PF_Vector3 v = static_cast<AnimVec3*>(channel)->GetValue(at);
        const float values[3] = {v.x, v.y, v.z};
        // As above, the last component near the pointer wins. Both flags are set at each hit; y is
        // the case where both are false.
        for (int d = 0; d < 3; ++d) {
            if (near(values[d])) {
                hit = true;
                fCurveIsX = d == 0;
                fCurveIsZ = d == 2;
            }
        }
        break;
    }
    default:
        break;
    }
    return hit;
}

bool TimelineWnd::HitGraphHandle(PF_Point where)
{
    TimelineChannelData& row = *Row(fGraphRow);
    AnimChannel* channel = row.Channel(0, fDoc, true);
    if (!channel)
        return false;
    const int type = channel->ChannelType();
    const int dims = type == CHANNEL_VEC3 ? 3 : (type == CHANNEL_VEC2 ? 2 : 1);
    const int offset = RowOffset(fGraphRow);
    // Stops before the last key, which has no segment after it and so no handles to take hold of.
    for (int key = 0; key + 1 < channel->CountKeys(); ++key) {
        if (channel->GetKeyInterpModeByID(key) != INTERP_BEZIER)
            continue;
        const int frame = channel->GetKeyWhen(key);
        for (int d = 0; d < dims; ++d) {
            // Takes the key's frame back to row time by subtracting the offset, which is passed
            // alongside.
            PF_Vector2 points[4];
            GetHandleLocations(channel, ChannelFrame(frame, -static_cast<long long>(offset)), offset, d, &row.fInfo,
                               points);
            // Of the four points only the two inner ones are handles: 1 is the outgoing one, 2 the
            // incoming one.
            for (int end = 1; end <= 2; ++end) {
                if (WithinPixels(points[end].x, where.x, 4) && WithinPixels(points[end].y, where.y, 4)) {
                    fHandleIsOut = end == 1;
                    fHandleDim = d;
                    // Kept in channel time, unlike the row frames that the key drags work with.
                    fHandleKeyFrame = frame;
                    fPressPoint = fLastPoint = where;
                    fUndoPending = true;
                    return true;
                }
            }
        }
    }
    return false;
}

// The order of the tests decides what a press means: a pan first, then headers, a double click, a
// key, the menu, a curve handle, and at last the rubber band.
void TimelineWnd::PressRows(PF_Point where, int button, unsigned int modifiers, bool doubleClick)
{
    // The second button first starts a pan, or a zoom with Shift in the graph. Only when one of
    // them is already set does such a press go on to the menus below.
    if (button == 2 && !fPanning && !fGraphZoomDrag) {
        fPressPoint = fLastPoint = where;
        fGraphScaleAtPress = fGraphScale;
        if (fMode == 2 && (modifiers & PF_Modifier::Shift))
            fGraphZoomDrag = true;
        else
            fPanning = true;
        return;
    }
    if (fMode == 1 && fMultiLayer && PressLayerHeader(where))
        return;
    if (fMode == 3) {
        PressSequencer(where);
        return;
    }
    int r = -1, key = -1000000;
    const int f = PickFrame(where);
    bool handleHit = false;
    if (fMode == 1) {
        r = PickChannel(where);
        if (r >= 0)
            key = HitKey(r, f);
    } else if (fGraphRow >= 0 && fGraphRow < RowCount() && Row(fGraphRow)->fInfo.subChannelCount == 1) {
        // The graph picks keys only from its own row, and only when that row has a single channel.
        r = fGraphRow;
        // HitKey sets the move mode for block drags in the rows; the graph restores it, so that
        // its keys keep the plain move.
        const int saved = fMoveMode;
        key = HitKey(r, f);
        fMoveMode = saved;
        // In the graph the right frame is not enough: the press must also be near the curve, or it
        // counts as a press on empty space.
        if (key != -1000000 && !HitGraphValue(where, key))
            key = -1000000;
        // Handles are tried only when no key was hit, so a key lying under a handle wins.
        if (key == -1000000)
            handleHit = HitGraphHandle(where);
    }
    if (doubleClick && button == 1 && r >= 0) {
        // On the hold of a key the double click goes to the key itself, not to the frame under the
        // pointer.
        AddKeysByDoubleClick(r, key != -1000000 ? key : f);
        return;
    }
    // Comes before the test of the second button, as PressKey selects the key before it opens the
    // menu.
    if (key != -1000000) {
        PressKey(where, r, key, button, modifiers);
        return;
    }
    if (button == 2) {
        OpenKeyMenu(where, r, f, false);
        return;
    }
    if (handleHit) {
        fDraggingHandle = true;
        fDoc->SetDirty();
        // The step is recorded now, before the handle's drag changes the segment.
        fDoc->PrepUndo(nullptr, Row(fGraphRow)->fOwner, true);
        return;
    }
    // The rows area ends just above the horizontal scroll bar.
    const bool belowRows = r < 0 && fMode == 1;
    if (r >= 0 || belowRows) {
        // Without Shift the rubber band starts a new selection. A press below the rows leaves the
        // selection as it stands.
        if (r >= 0 && !(modifiers & PF_Modifier::Shift))
            DeselectAllKeys();
        fPressPoint = fLastPoint = where;
        DrawMe(false);
        RefreshPanel();
        fRubberBanding = true;
        if (PF_Graphics* g = fSurface ? nullptr : ViewGraphics())
            g->SelectionRect(PF_Rect(where.x, where.y, where.x, where.y), true);
    }
}

bool TimelineWnd::PressLayerHeader(PF_Point where)
{
    for (auto& row : fRows) {
        const PF_Rect& r = row->fRect;
        // A rectangle whose right edge lies left of its left edge is empty: that row carries no
        // header.
        if (r.right < r.left || where.x < r.left || where.x > r.right || where.y < r.top || where.y > r.bottom)
            continue;
        ZavoLayer* layer = row->fOwner;
        if (layer != fDoc->SelLayer()) {
            if (layer->SecondarySelection())
                fDoc->SetSelLayer(layer, true, false);
            else
                fDoc->SetSelLayer(layer, false, true);
        }
        // Sent also when the pressed layer was already the current one.
        for (int what : {AppMessage::kCurrentLayerChanged, AppMessage::kRefreshPanels, AppMessage::kRedrawViews,
                         AppMessage::kRefreshMainLayer})
            SendToWindow(what);
        return true;
    }
    return false;
}

// Sequencer rows run down from the rows area's top plus one row, the last
// top-level layer first, an expanded group's children below it.
bool TimelineWnd::PressSequencer(PF_Point where)
{
    // The scroll position is added to the point once, so the cursor can run down the unscrolled
    // rows.
    const PF_Point point(where.x, where.y + fVScrollPos);
    PF_Point cursor(0, KeyframeRect().top + fRowHeight);
    ZavoLayer* hit = nullptr;
    for (int i = fDoc->CountLayers() - 1; i >= 0 && !hit; --i) {
        ZavoLayer* layer = fDoc->Layer(i);
        // A layer that is not visible takes no row, so the cursor stays where it is.
        if (!layer || !layer->IsVisible())
            continue;
        if (point.y >= cursor.y && point.y < cursor.y + fSeqRowHeight)
            hit = layer;
        // Moves past the layer's own row before its children are searched, as they begin right
        // below it. The cursor goes by address, so one position runs through the whole tree.
        cursor.y += fSeqRowHeight;
        if (!hit && layer->IsGroupType() && static_cast<GroupLayer*>(layer)->IsExpanded())
            hit = PickSubLayer(point, layer, &cursor);
    }
    if (!hit)
        return false;
    fDragLayer = hit;
    fPressFrame = PickFrame(where);
    // The undo step waits for the drag, so a press that only selects the layer records none here.
    fDraggingSeqLayer = fSeqUndoPending = true;
    fDoc->SetSelLayer(hit, false, true);
    SendToWindow(AppMessage::kRefreshPanels);
    return true;
}

// Keys each channel of the row at the frame, then mirrors the key on the row's track. Booleans
// flip their value, a marker already there is left to its dialog, and other channels keep the
// value they have there.
void TimelineWnd::AddKeysByDoubleClick(int r, int frame)
{
    TimelineChannelData& row = *Row(r);
    ZavoLayer* owner = row.fOwner;
    if (!owner || ZavoGlobals::UseMasterAnimChannel || owner->AreChannelsConsolidated() || !row.fInfo.clickEditable)
        return;
    const int id = row.ChannelID();
    AnimVal& track = row.fKeys;
    // Read before anything is written: the SetValue on the track below puts a key on the frame,
    // after which old and new could not be told apart.
    const bool hadKey = track.HasKey(frame);
    // A marker that is there opens its dialog, which takes the undo step
    // itself when the text is confirmed: a Cancel leaves the document as it was.
    if (!(hadKey && (id == kDocumentMarkersID || id == kLayerMarkersID))) {
        fDoc->PrepUndo(nullptr, owner, true);
        fDoc->SetDirty();
    }
    bool isBool = false;
    for (int sub = 0; sub < row.fInfo.subChannelCount; ++sub) {
        AnimChannel* c = row.Channel(sub, fDoc, true);
        if (!c)
            continue;
        const int at = ChannelFrame(frame, RowOffset(r));
        if (c->ChannelType() == CHANNEL_BOOL) {
            isBool = true;
            // GetValue answers between keys too, so a new key switches to the opposite of what
            // held at that frame.
            static_cast<AnimBool*>(c)->SetValue(at, !static_cast<AnimBool*>(c)->GetValue(at));
        } else if (c->ChannelType() == CHANNEL_STRING && (id == kDocumentMarkersID || id == kLayerMarkersID)) {
            if (hadKey) {
                // Nothing is written to the channel here; the message only holds the marker's
                // frame, in channel time, and its scope.
                fPendingMarker = std::make_unique<PF_Message>(TimelineCommand::kAddMarker);
                fPendingMarker->Set("frame", at);
                fPendingMarker->Set("global_marker", id == kDocumentMarkersID);
                if (id == kLayerMarkersID)
                    fPendingMarker->Set("layer", owner->UUID());
                continue;
            }
            static_cast<AnimString*>(c)->SetValue(at, "");
            if (id == kDocumentMarkersID) {
                InterpSetting s;
                c->GetKeyInterp(at, s);
                // Replaces the lowest four bits and keeps the others: 0x25 becomes 0x23.
                s.tags = (s.tags & ~15) | 3;
                c->SetKeyInterp(at, s);
            }
        } else {
            // Keys the value the channel already has at this frame, so the new key does not itself
            // change the value there.
            ChannelValue::At(c, at).KeyAt(c, at);
        }
    }
    track.SetValue(frame, track.GetValue(frame));
    // A key that was there keeps its interpolation, and boolean rows get none of the default one.
    if (!isBool && !hadKey) {
        // A negative default means the mode is taken over from the key before. The search starts
        // at frame - 1 so as not to find the key just made, and smooth is used when no earlier key
        // exists.
        int mode = ZavoGlobals::DefaultInterp;
        if (mode < 0) {
            const int index = track.FindKey(frame - 1);
            mode = index >= 0 && track.GetKeyWhen(index) < frame ? track.GetKeyInterpModeByID(index) : INTERP_SMOOTH;
        }
        InterpSetting s;
        track.GetKeyInterp(frame, s);
        s.interpMode = mode;
        track.SetKeyInterp(frame, s);
    }
    const bool sounds = owner->LayerType() == LT_AUDIO ||
                        (owner->LayerType() == LT_IMAGE && static_cast<AudioLayer*>(owner)->Extractor());
    if (id == kVisibilityID && sounds)
        UpdateAudioWaveform();
    DrawMe(false);
    RefreshPanel();
    SendToWindow(AppMessage::kRedrawViews);
    SendToWindow(AppMessage::kRefreshMainLayer);
}

// Selects first, then opens the menu or sets up the drag: menu, undo and scale all work on the
// selected keys, so the selection must be settled before them.
void TimelineWnd::PressKey(PF_Point where, int r, int key, int button, unsigned int modifiers)
{
    AnimVal& track = Row(r)->fKeys;
    const bool command = (modifiers & PF_Modifier::Command) != 0;
    const bool shift = (modifiers & PF_Modifier::Shift) != 0;
    const bool isCycle = track.GetKeyInterpMode(key) == INTERP_CYCLE;
    if (!command && !shift) {
        // A plain press on a key already selected keeps the others selected, so that the whole
        // group can be dragged; on an unselected key it starts afresh.
        if (!KeySelected(track, key))
            DeselectAllKeys();
        SelectKey(r, key, true, false);
    } else if (command) {
        // Command toggles a key, but a cycle key always ends up selected, since Command also drags
        // its cycle and the undo step below covers only layers with selected keys.
        SelectKey(r, key, isCycle || !KeySelected(track, key), false);
    } else {
        SelectKey(r, key, true, false);
    }
    ZavoGlobals::ActiveSelectionIsKeyframes = true;
    DrawMe(false);
    RefreshPanel();
    if (button == 2) {
        OpenKeyMenu(where, r, key, true);
        return;
    }
    if (command && isCycle) {
        PrepTimelineUndo(true);
        fDoc->SetDirty();
        fDraggingCycle = true;
        fCycleFrame = key;
        return;
    }
    fPressPoint = fLastPoint = where;
    // The undo step is only marked as due. MoveKeys or ScaleKeys records it when the drag first
    // changes something, so a mere click leaves none.
    fMovingKeys = fUndoPending = true;
    fDragFrame = PickFrame(where);
    if (!(modifiers & PF_Modifier::Option)) {
        // Both act on step rows only, since elsewhere the mode is 0. Command shifts all the later
        // keys and wins over Shift, which stops the key at its neighbours.
        if (command && fMoveMode != 0)
            fMoveMode = 2;
        else if (shift && fMoveMode != 0)
            fMoveMode = 1;
        return;
    }
    GatherScaleSnapshot(key);
}

// An Option-press on a key: several keys over several frames scale, one key
// (or keys on one frame) drag their holds, except on step rows. `grabbed`
// is the frame of the key hit, which the pointer may have reached through
// its hold.
void TimelineWnd::GatherScaleSnapshot(int grabbed)
{
    // The starting values lie the wrong way round, so that the first key found replaces both.
    int smallest = 1000000, largest = -1000000, count = 0;  // of the keys a scale takes
    int first = 1000000, last = -1000000;                  // of every selected key shown
    bool allStep = true;
    for (int r = 0; r < RowCount(); ++r) {
        TimelineChannelData& row = *Row(r);
        // Emptied for hidden rows too, so that no frames of an earlier scale are left behind.
        row.fScratchFrames.clear();
        if (!IsChannelVisible(r))
            continue;
        // The motion graph scales the keys of the curve it shows, as it moves
        // them: the preview each step starts from holds that row's layer only.
        const bool scaled = fMode != 2 || r == fGraphRow;
        AnimVal& track = row.fKeys;
        for (int i = 0; i < track.CountKeys(); ++i) {
            const int frame = track.GetKeyWhen(i);
            // The markers' placeholder key keeps its place, as in a move.
            if (!KeySelected(track, frame) || IsHiddenKey(r, frame))
                continue;
            // Counted before the graph's filter: a hold drag also changes selected keys in rows
            // that a scale would leave out.
            first = std::min(first, frame);
            last = std::max(last, frame);
            allStep = allStep && IsStepRow(row);
            if (!scaled)
                continue;
            row.fScratchFrames.push_back(frame);
            smallest = std::min(smallest, frame);
            largest = std::max(largest, frame);
            ++count;
        }
    }
    // Keys of several rows on one frame have no spread to scale and fall through to the hold drag.
    if (smallest != largest && count > 1) {
        fMovingKeys = false;
        fScalingKeys = true;
        // The grabbed frame follows the pointer, so that a press that does not
        // travel scales nothing; the far end of the selection stays, also
        // when the first key is grabbed by its hold.
        fScaleStart = fDragFrame;
        // With keys at 10, 20 and 30, grabbing 10 scales about 30 and grabbing another about 10.
        // If the first key is grabbed through a hold reaching frame 30, the pivot is 10: start and
        // pivot would otherwise coincide and ScaleKeys would take a factor of 1.
        fScalePivot = grabbed == smallest && fDragFrame != largest ? largest : smallest;
        return;
    }
    // A hold drag takes every selected key, up to one limit: the keys must
    // share a frame, also those of rows the motion graph does not show.
    if (allStep || first != last) {
        // fMovingKeys is still set from PressKey, so the press goes on as a plain move.
        fMoveMode = 0;
        return;
    }
    fMovingKeys = false;
    fDraggingHold = fUndoPending = true;
}

PF_Point TimelineWnd::WindowPoint(PF_Point where)
{
    const PF_Rect frame = LayerFrame();
    PF_Layer* layer = PF_View::Layer();
    const PF_Rect origin = layer ? layer->Frame() : PF_Rect(0, 0, 0, 0);
    return PF_Point(where.x + frame.left + origin.left, where.y + frame.top + origin.top);
}

// The key context menu, only for the second press of a secondary click (the
// release re-issues a click that did not travel).
void TimelineWnd::OpenKeyMenu(PF_Point where, int r, int frame, bool onKey)
{
    if (!fPanning && !fGraphZoomDrag)
        return;
    if (fMode != 1 && fMode != 2)
        return;
    fKeyMenuRow = r;
    fKeyMenuFrame = frame;
    fKeyMenuTarget = KeyOfRow(r);
    // Every item starts unchecked, and enabled only on a key; the branches below then adjust
    // single items. Items without a command are passed over.
    for (PF_Menu* menu : {fKeyMenu.get(), fIntervalMenu, fLabelMenu}) {
        for (int i = 0; i < menu->CountItems(); ++i) {
            const int command = menu->ItemAt(i)->fCommand;
            if (command == 0)
                continue;
            menu->SetChecked(command, false);
            menu->SetEnabled(command, onKey);
        }
    }
    const bool pasteable = HasKeysOnClipboard() && r >= 0;
    // On an empty place the loop left everything disabled; adding and pasting come back when a row
    // was hit.
    if (!onKey) {
        fKeyMenu->SetEnabled(TimelineCommand::kAddKeyframe, r >= 0);
        fKeyMenu->SetEnabled(MainCommand::kEditPaste, pasteable);
    } else {
        TimelineChannelData& row = *Row(r);
        AnimChannel* first = row.Channel(0, fDoc, true);
        const int type = first ? first->ChannelType() : CHANNEL_UNKNOWN;
        const int interval = std::clamp(SelectedKeysIntervalValues(), 1, 7);
        // Boolean and string rows offer fewer modes. The easing items are off for both, smooth and
        // linear stay for channel 10113, and stagger, hold and the intervals are for strings only.
        if (row.fInfo.subChannelCount == 1 && (type == CHANNEL_BOOL || type == CHANNEL_STRING)) {
            const bool isSwitch = row.ChannelID() == 10113;
            const bool isString = type == CHANNEL_STRING;
            fKeyMenu->SetEnabled(TimelineCommand::kSmooth, isSwitch);
            fKeyMenu->SetEnabled(TimelineCommand::kLinear, isSwitch);
            for (int id : {TimelineCommand::kEaseInOut, TimelineCommand::kEaseIn, TimelineCommand::kEaseOut,
                           TimelineCommand::kBezier, TimelineCommand::kNoisy, TimelineCommand::kBounce,
                           TimelineCommand::kElastic})
                fKeyMenu->SetEnabled(id, false);
            fKeyMenu->SetEnabled(TimelineCommand::kStagger, isString);
            fKeyMenu->SetEnabled(TimelineCommand::kHold, isString);
            for (int id = TimelineCommand::kIntervalBase + 1; id <= TimelineCommand::kCustomInterval; ++id)
                fIntervalMenu->SetEnabled(id, isString);
            if (isString)
                fIntervalMenu->SetChecked(TimelineCommand::kIntervalBase + interval, true);
        } else {
            fKeyMenu->SetChecked(TimelineCommand::kStagger, SelectedKeysStaggerValues());
            // Indexed by interpolation mode, so its order must follow the mode numbers; a 0 marks
            // a mode without a menu item. The test below keeps a result outside the table from
            // checking anything.
            static constexpr int kItemOfMode[] = {TimelineCommand::kLinear,
                                                  TimelineCommand::kSmooth,
                                                  TimelineCommand::kEaseInOut,
                                                  TimelineCommand::kStep,
                                                  TimelineCommand::kNoisy,
                                                  TimelineCommand::kCycle,
                                                  0,
                                                  TimelineCommand::kEaseIn,
                                                  TimelineCommand::kEaseOut,
                                                  TimelineCommand::kBezier,
                                                  TimelineCommand::kBounce,
                                                  TimelineCommand::kElastic};
            const int mode = SelectedKeysInterpType();
            if (mode >= 0 && mode < 12 && kItemOfMode[mode] != 0)
                fKeyMenu->SetChecked(kItemOfMode[mode], true);
            fIntervalMenu->SetChecked(TimelineCommand::kIntervalBase + interval, true);
        }
        fLabelMenu->SetChecked(SelectedKeysLabel(), true);
        // The loop enabled paste along with the rest, so it is set again here by what the
        // clipboard holds.
        fKeyMenu->SetEnabled(MainCommand::kEditPaste, pasteable);
    }
    fKeyMenu->Go(PF_View::Layer() ? PF_View::Layer()->Window() : nullptr, WindowPoint(where), 0);
}

void TimelineWnd::FinishScrubPress(PF_Point where)
{
    // Playback stops before the frame is set, so that it does not run on from the pressed frame.
    SendToWindow(MainCommand::kPlayStop);
    const int f = PickFrame(where);
    if (PF_Layer* layer = PF_View::Layer())
        layer->SetFocus(nullptr);
    fDoc->SetCurFrame(f, true, kMuteHonoured);
    SendToWindow(AppMessage::kCurrentFrameChanged);
    // Shows the frame read back from the document, which need not be the one asked for.
    SetFrame(fDoc->CurrentFrame(), false);
}
