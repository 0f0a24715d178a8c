// TimelineWnd: carrying a press's gesture through the pointer moves, and
// committing it at the release.
#include "timelinewnd.h"

#include "animbool.h"
#include "animchannel.h"
#include "animstring.h"
#include "animval.h"
#include "animvec2.h"
#include "animvec3.h"
#include "grouplayer.h"
#include "imagelayer.h"
#include "mainlayer.h"
#include "pf_app.h"
#include "pf_graphics.h"
#include "pf_keys.h"
#include "pf_layer.h"
#include "pf_message.h"
#include "pf_notificationcenter.h"
#include "pf_scrollbar.h"
#include "pf_textcontrol.h"
#include "pf_tooltip.h"
#include "pf_vector2.h"
#include "saturatedframe.h"
#include "timelinetext.h"
#include "timelinetoolbarview.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavolayer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kHandleLimit = 1.553343f;  // 89 degrees
constexpr int kNoLimit = 10000000;
constexpr int kTipCharacters = 1000;
constexpr size_t kTipLines = 30;
constexpr const char* kEllipsis = "\xE2\x80\xA6";  // U+2026

// A tip is a glance at a text: a marker's text or a name of any length (a
// damaged file's, a script's) is cut after its first lines and characters,
// an ellipsis marking the cut, so that no tip outgrows the screen or takes
// the window's time to lay out at every pointer move.
std::string TipText(const std::string& text)
{
    PF_String tip(text.c_str());
    if (tip.VisibleCharLength() > kTipCharacters)
        tip.TruncateVisibleCharsToLength(kTipCharacters, true, PFTextTruncationEnd);
    std::string cut = tip.Buffer();
    size_t lineBreaks = 0;
    for (size_t i = 0; i < cut.size(); ++i) {
        if (cut[i] == '\n' && ++lineBreaks == kTipLines) {
            cut.resize(i);
            cut += kEllipsis;
            break;
        }
    }
    return cut;
}

// Setting the offset evaluates the layer again at the document frame it
// showed: a second evaluation here would count the offsets twice. An offset
// read from a file may lie at an end of the int range: it stops there
// instead of wrapping to the other end.
void ShiftLayerTime(ZavoLayer* layer, int by)
{
    if (!layer || layer->CurrentAction()[0] != '\0')
        return;
    layer->SetTimingOffset(Saturated(static_cast<long long>(layer->TimingOffset()) + by));
}

// A row track's record of a cycle key, as the rows are built: the absolute
// target as -10000 - target, else the frame the key cycles back to (no
// earlier than -9999, which would read as absolute); worked out in doubles,
// as a file's parameters may lie at the ends of the int range.
float CycleArrowValue(int key, const InterpSetting& s)
{
    const double relativeStart = std::max(-9999.0, static_cast<double>(key) - InterpSetting::Nearest(s.val1));
    return static_cast<float>(s.val2 >= 0 ? -10000.0 - InterpSetting::Nearest(s.val2) : relativeStart);
}

// A graph row's channel as the graph shows it, one number, read by `read`
// from the channel of its own type (a frame's value or a key's).
template <typename Read>
bool GraphReading(AnimChannel* channel, bool curveIsX, bool curveIsZ, const Read& read, float* value)
{
    switch (channel->ChannelType()) {
    case CHANNEL_VAL:
        *value = read(static_cast<AnimVal*>(channel));
        return true;
    case CHANNEL_BOOL:
        *value = read(static_cast<AnimBool*>(channel)) ? 1.0f : 0.0f;
        return true;
    case CHANNEL_VEC2: {
        const PF_Vector2 v = read(static_cast<AnimVec2*>(channel));
        *value = curveIsX ? v.x : v.y;
        return true;
    }
    case CHANNEL_VEC3: {
        const PF_Vector3 v = read(static_cast<AnimVec3*>(channel));
        *value = curveIsX ? v.x : (curveIsZ ? v.z : v.y);
        return true;
    }
    default:
        return false;
    }
}

// The value of a graph row's channel at a frame, in the units the graph shows.
bool GraphValue(AnimChannel* channel, int frame, bool curveIsX, bool curveIsZ, float* value)
{
    return GraphReading(channel, curveIsX, curveIsZ, [frame](auto* typed) { return typed->GetValue(frame); }, value);
}

// The value of one key, as GraphValue gives the curve's. A dragged key may
// share its frame with a key it passes, whose value the curve may show there.
bool GraphKeyValue(AnimChannel* channel, int key, bool curveIsX, bool curveIsZ, float* value)
{
    return GraphReading(channel, curveIsX, curveIsZ, [key](auto* typed) { return typed->GetValueByID(key); },
                        value);
}

}  // namespace

void TimelineWnd::UpdateHoverFrames(PF_Point where)
{
    auto* mainLayer = MainWindowLayer();
    const PF_Rect k = KeyframeRect();
    if (mainLayer && mainLayer->fPlaying) {
        fHoverFrame = fDragHoverFrame = -1000;
    } else if (fMouseDown && fHoverFrame >= -10) {
        fDragHoverFrame = PickFrame(where);
    } else if (where.x >= k.left && where.x <= k.right && where.y >= k.top && where.y <= k.bottom) {
        fHoverFrame = PickFrame(where);
        fDragHoverFrame = -1000;
    } else {
        fHoverFrame = fDragHoverFrame = -1000;
    }
}

void TimelineWnd::OnMouseMove(PF_Point where, unsigned int modifiers, PF_Message*)
{
    // A drag that began on a child (a scroll bar, the toolbar) stays its own.
    PF_View* capture = MouseCaptureChild();
    if (!fDoc || (capture && capture != this && IsMouseButtonHeld()))
        return;
    modifiers = PointerModifiers(modifiers);
    // A script or an undo may have taken away a layer the rows show since
    // they were built: the hover's tip and redraw read nothing of it. A
    // press is looked after by the refresh that such a change sends.
    if (!fMouseDown)
        DropRowsOfRemovedLayers();
    const int hover = fHoverFrame, dragHover = fDragHoverFrame;
    UpdateHoverFrames(where);
    if (!fMouseDown)
        ShowHoverTip(where);
    bool worked = false;
    if (fScrubbing) {
        const int f = PickFrame(where);
        fHoverFrame = fDragHoverFrame = -1000;
        if (f != fDoc->CurrentFrame()) {
            fDoc->SetCurFrame(f, true, kMuteHonoured);
            SendToWindow(AppMessage::kCurrentFrameChanged);
            SetFrame(fDoc->CurrentFrame(), false);
            worked = true;
        }
    }
    if (fDraggingLayerTime) {
        const int f = PickFrame(where);
        if (f != fPressFrame) {
            // The layer the press recorded the undo step for, even when a
            // script made another layer current meanwhile.
            DragLayerTime(where, fDragLayer);
            worked = true;
        }
    }
    if (fDraggingOnion) {
        DragOnion(where);
        worked = true;
    }
    if (fMode == 2) {
        if (fRubberBanding)
            DragRubberBand(where);
        if (fMovingKeys) {
            DragGraphKeys(where, modifiers);
            worked = true;
        }
        if (fDraggingHandle) {
            DragHandle(where, modifiers);
            worked = true;
        }
        if (fPanning) {
            Pan(where);
            worked = true;
        }
        if (fGraphZoomDrag) {
            fHoverFrame = fDragHoverFrame = -1000;
            const int dy = where.y - fPressPoint.y;
            const float scale =
                (dy * (dy > 0 ? 3.0f : 1.5f) / static_cast<float>(RowsAreaHeight()) + 1.0f) * fGraphScaleAtPress;
            // The toolbar's Scale field applies it, within its limits.
            fToolbarView->ScaleField()->SetValue(scale, true, false);
            PF_Message apply(TimelineCommand::kScaleField);
            fToolbarView->HandleMessage(&apply);
            worked = true;
        }
    } else {
        if (fRubberBanding)
            DragRubberBand(where);
        if (fMovingKeys) {
            MoveKeys(fDragFrame, PickFrame(where), 0.0f, fMoveMode);
            worked = true;
        }
        if (fPanning) {
            Pan(where);
            worked = true;
        }
    }
    if (fScalingKeys) {
        fLastPoint = where;
        if (fMode == 2 && !fUndoPending) {
            fDoc->CancelPreview(true);
            fDoc->BeginPreviewingChanges(GraphScaleLayer());
        }
        ScaleKeys(fScaleStart, PickFrame(where), fScalePivot, fMode == 2);
        worked = true;
    }
    if (fDraggingHold) {
        DragHolds(where);
        worked = true;
    }
    if (fDraggingCycle) {
        DragCycles(where);
        worked = true;
    }
    if (fDraggingSeqLayer && fMode == 3) {
        const int f = PickFrame(where);
        if (f != fPressFrame) {
            if (fSeqUndoPending) {
                fSeqUndoPending = false;
                fDoc->SetDirty();
                fDoc->PrepUndo(nullptr, fDragLayer, true);
            }
            DragLayerTime(where, fDragLayer);
            return;
        }
    }
    auto* mainLayer = MainWindowLayer();
    if (!worked && !(mainLayer && mainLayer->fPlaying) && (hover != fHoverFrame || dragHover != fDragHoverFrame)) {
        DrawMe(false);
        RefreshPanel();
    }
}

std::string TimelineWnd::HoverText(PF_Point where, int* wrapWidth)
{
    *wrapWidth = -1;
    const PF_Rect k = KeyframeRect();
    const int lw = LabelWidth();
    const int row = PickChannel(where);
    if (row < 0 || !IsChannelVisible(row))
        return "";
    TimelineChannelData& data = *Row(row);
    const int id = data.ChannelID();
    if (fMode != 3 && where.x >= 0 && where.x <= lw - 3 && where.y >= k.top + fRowHeight && where.y <= k.bottom) {
        const PF_image* icon = RowIcon(data.fInfo);
        if (where.x > (icon ? icon->fWidth : 0) + 4 && id != 10107 && id != 10109)
            return data.fMuteState != 0 ? TimelineText("/Windows/Timeline/UnmuteChannel=Un-Mute Channel")
                                        : TimelineText("/Windows/Timeline/MuteChannel=Mute Channel");
        std::string text = data.fInfo.name.Buffer();
        if (fDoc->CountTimelineLayers(nullptr) >= 2)
            text += std::string("    (") + TipText(ImageLayer::NameOf(*data.fOwner).Buffer()) + ")";
        if (data.fOwner->IsReferencedLayer() && !data.IsDocumentRow()) {
            AnimChannel* channel = data.fOwner->Channel(data.fChannelIndex, 0, fDoc, false);
            text += " " + (channel && channel->fRefClean
                               ? TimelineText("/Windows/Timeline/ReferencedChannel=(referenced)")
                               : TimelineText("/Windows/Timeline/UnreferencedChannel=(not referenced)"));
        }
        return text;
    }
    // The sequencer's rows are layers, not the channel rows picked here.
    if (fMode == 3 || where.x < k.left || where.x > k.right || where.y < k.top || where.y > k.bottom ||
        !data.fInfo.isMarkers)
        return "";
    const int frame = PickFrame(where);
    AnimChannel* channel = data.Channel(0, fDoc, true);
    if (!data.fKeys.HasKey(frame) || !channel || channel->ChannelType() != CHANNEL_STRING)
        return "";
    *wrapWidth = 256;
    const int at = Saturated(static_cast<long long>(frame) + RowOffset(row));
    return TipText(static_cast<AnimString*>(channel)->GetValue(at));
}

void TimelineWnd::ShowHoverTip(PF_Point where)
{
    int wrap = -1;
    const std::string text = HoverText(where, &wrap);
    PF_Layer* layer = PF_View::Layer();
    if (text.empty() || !layer || !layer->Window())
        return;
    if (!fHoverTip)
        fHoverTip = std::make_unique<PF_ToolTip>();
    fHoverTip->Go(layer->Window(), WindowPoint(where), text.c_str(), wrap);
}

// A layer's timing drag: moving right by n frames lowers its own offset by n.
void TimelineWnd::DragLayerTime(PF_Point where, ZavoLayer* layer)
{
    const int f = PickFrame(where);
    ShiftLayerTime(layer, fPressFrame - f);
    fPressFrame = f;
    UpdatePalette(false);
    DrawMe(false);
    RefreshPanel();
    SendToWindow(AppMessage::kRedrawViews);
}

void TimelineWnd::DragOnion(PF_Point where)
{
    const int f = PickFrame(where);
    int& slot = fDoc->fOnionFrames[static_cast<size_t>(fOnionSlot)];
    if (slot != ZavoDoc::kOnionUnset || f != fPressFrame)
        slot = f;
    ScrollFrameIntoView(slot < 0 ? fDoc->CurrentFrame() : slot);
    DrawMe(false);
    RefreshPanel();
    SendToWindow(AppMessage::kRedrawViews);
}

void TimelineWnd::DragRubberBand(PF_Point where)
{
    PF_Graphics* g = fSurface ? nullptr : ViewGraphics();
    if (g) {
        g->SelectionRect(PF_Rect(std::min(fPressPoint.x, fLastPoint.x), std::min(fPressPoint.y, fLastPoint.y),
                                 std::max(fPressPoint.x, fLastPoint.x), std::max(fPressPoint.y, fLastPoint.y)),
                         true);
        g->SelectionRect(PF_Rect(std::min(fPressPoint.x, where.x), std::min(fPressPoint.y, where.y),
                                 std::max(fPressPoint.x, where.x), std::max(fPressPoint.y, where.y)),
                         true);
    }
    fLastPoint = where;
    if (PF_Layer* layer = PF_View::Layer())
        layer->Refresh(LayerFrame());
}

void TimelineWnd::DragGraphKeys(PF_Point where, unsigned int modifiers)
{
    float offset = 0.0f;
    if (fGraphRow >= 0 && fGraphRow < RowCount()) {
        TimelineChannelData& row = *Row(fGraphRow);
        AnimChannel* channel = row.Channel(0, fDoc, true);
        if (channel && channel->CountKeys() > 0) {
            const int frame = Saturated(static_cast<long long>(fDragFrame) + RowOffset(fGraphRow));
            int reference = -1;
            for (int i = channel->CountKeys() - 1; i >= 0 && reference < 0; --i) {
                if (channel->GetKeyWhen(i) == frame && channel->IsKeySelectedByID(i))
                    reference = i;
            }
            if (reference < 0)
                reference = channel->GetClosestKeyID(frame);
            float value = 0.0f;
            if (GraphKeyValue(channel, reference, fCurveIsX, fCurveIsZ, &value)) {
                const bool degrees = row.fInfo.isAngle && ZavoGlobals::UseDegreesInTimeline;
                if (degrees)
                    value = value * 180.0f / kPi;
                float top = 0, h = 0, k = 0;
                GraphGeometry(&top, &h, &k);
                offset = (where.y - top - 0.5f * h) / k - (value + fGraphCenter);
                if (degrees)
                    offset = offset * kPi / 180.0f;
            }
        }
    }
    if (modifiers & PF_Modifier::Shift) {
        if (std::abs(where.x - fPressPoint.x) > std::abs(where.y - fPressPoint.y))
            MoveKeys(fDragFrame, PickFrame(where), 0.0f, 0);
        else
            MoveKeys(fDragFrame, fDragFrame, offset, 0);
    } else {
        MoveKeys(fDragFrame, PickFrame(where), offset, 0);
    }
    fLastPoint = where;
}

void TimelineWnd::DragHandle(PF_Point where, unsigned int modifiers)
{
    if (fGraphRow < 0 || fGraphRow >= RowCount())
        return;
    TimelineChannelData& row = *Row(fGraphRow);
    AnimChannel* channel = row.fInfo.subChannelCount == 1 ? row.Channel(0, fDoc, true) : nullptr;
    if (channel && channel->HasKey(fHandleKeyFrame)) {
        const int d = RowOffset(fGraphRow);
        const int index = channel->GetClosestKeyID(fHandleKeyFrame);
        InterpSetting s;
        channel->GetKeyInterp(fHandleKeyFrame, s);
        PF_Vector2 p[4];
        GetHandleLocations(channel, fHandleKeyFrame - d, d, fHandleDim, &row.fInfo, p);
        float top = 0, h = 0, k = 0;
        GraphGeometry(&top, &h, &k);
        const PF_Vector2& from = fHandleIsOut ? p[0] : p[3];
        const float dx = where.x - from.x;
        float dv = (where.y - from.y) * fFrameWidth / k;
        if (row.fInfo.isAngle && ZavoGlobals::UseDegreesInTimeline)
            dv *= kPi / 180.0f;
        float angle = fHandleIsOut ? std::atan2(dv, dx) : std::atan2(-dv, -dx);
        angle = std::clamp(angle, -kHandleLimit, kHandleLimit);
        const bool bezier = s.interpMode == INTERP_BEZIER;
        if (bezier && p[3].x != p[0].x) {
            const float length = std::clamp(std::sqrt(dx * dx + dv * dv) / (p[3].x - p[0].x), 0.0f, 1.0f);
            (fHandleIsOut ? s.bezierOutPercentage : s.bezierInPercentage)[fHandleDim] = length;
        }
        const int neighbour = fHandleIsOut ? index - 1 : index + 1;
        if (!(modifiers & PF_Modifier::Option) && neighbour >= 0 && neighbour < channel->CountKeys() &&
            channel->GetKeyInterpModeByID(neighbour) == INTERP_BEZIER) {
            InterpSetting n;
            channel->GetKeyInterpByID(neighbour, n);
            float& shared = fHandleIsOut ? n.bezierInAngle[fHandleDim] : n.bezierOutAngle[fHandleDim];
            const float own = !bezier ? 0.0f : (fHandleIsOut ? s.bezierOutAngle : s.bezierInAngle)[fHandleDim];
            if (std::fabs(shared - own) < 0.0017453294f) {
                shared = InterpSetting::LimitAngle(angle);
                channel->SetKeyInterpByID(neighbour, n);
            }
        }
        if (bezier)
            (fHandleIsOut ? s.bezierOutAngle : s.bezierInAngle)[fHandleDim] = angle;
        channel->SetKeyInterp(fHandleKeyFrame, s);
    }
    row.fOwner->SetCurFrame(0, false, kMuteHonoured);
    row.fOwner->SetCurFrame(fDoc->CurrentFrame(), false, kMuteHonoured);
    DrawMe(false);
    RefreshPanel();
    SendToWindow(AppMessage::kRedrawViews);
}

void TimelineWnd::Pan(PF_Point where)
{
    fHoverFrame = fDragHoverFrame = -1000;
    const int n = (where.x - fLastPoint.x) / fFrameWidth;
    if (n != 0 && fHScroll) {
        const PF_Point range = fHScroll->GetRange();
        fHScroll->SetValue(std::clamp(fHScroll->Value() - n, range.x, range.y), true, true);
        PF_Message scrolled(TimelineCommand::kFrameScrolled);
        HandleMessage(&scrolled);
        fLastPoint.x = where.x;
    }
    if (fMode == 2) {
        // The whole rows area's height, as the zoom drag uses, not the graph's.
        const float center =
            fGraphCenter - (where.y - fLastPoint.y) * fGraphScale / static_cast<float>(RowsAreaHeight());
        fToolbarView->CenterField()->SetValue(-center, true, false);
        PF_Message apply(TimelineCommand::kCenterField);
        fToolbarView->HandleMessage(&apply);
        fLastPoint.y = where.y;
    } else if (where.y != fLastPoint.y && fVScroll) {
        const PF_Point range = fVScroll->GetRange();
        fVScroll->SetValue(std::clamp(fVScroll->Value() + fLastPoint.y - where.y, range.x, range.y), true, true);
        PF_Message scrolled(TimelineCommand::kVerticalScrolled);
        HandleMessage(&scrolled);
        fLastPoint.y = where.y;
    }
}

void TimelineWnd::DragHolds(PF_Point where)
{
    const int f = PickFrame(where);
    const int delta = f - fDragFrame;
    if (fUndoPending)
        PrepTimelineUndo(true);
    fDoc->SetDirty();
    int limit = kNoLimit;
    for (int r = 0; r < RowCount(); ++r) {
        TimelineChannelData& row = *Row(r);
        AnimVal& track = row.fKeys;
        for (int i = 0; i < track.CountKeys(); ++i) {
            if (!track.IsKeySelectedByID(i))
                continue;
            const int K = Saturated(static_cast<long long>(track.GetKeyWhen(i)) + RowOffset(r));
            for (int sub = 0; sub < row.fInfo.subChannelCount; ++sub) {
                AnimChannel* ch = row.Channel(sub, fDoc, true);
                if (!ch || ch->CountKeys() < 1)
                    continue;
                // The key after K, also when the channel has none at or before it.
                const int index = ch->GetClosestKeyID(K);
                const int following = ch->GetKeyWhen(index) <= K ? index + 1 : index;
                if (following < ch->CountKeys()) {
                    const long long next = ch->GetKeyWhen(following);
                    limit = std::min(limit, Saturated(next - RowOffset(r)));
                }
            }
        }
    }
    std::set<AnimChannel*> done;
    for (int r = 0; r < RowCount(); ++r) {
        TimelineChannelData& row = *Row(r);
        AnimVal& track = row.fKeys;
        for (int sub = 0; sub < row.fInfo.subChannelCount; ++sub) {
            AnimChannel* ch = row.Channel(sub, fDoc, true);
            if (!ch || done.count(ch))
                continue;
            bool any = false;
            for (int i = 0; i < track.CountKeys(); ++i) {
                if (!track.IsKeySelectedByID(i))
                    continue;
                any = true;
                const int K = track.GetKeyWhen(i);
                const int at = Saturated(static_cast<long long>(K) + RowOffset(r));
                InterpSetting s;
                ch->GetKeyInterp(at, s);
                // A hold read from a file may lie near the end of the int range.
                int64_t hold = std::max<int64_t>(0, int64_t{s.hold} + delta);
                if (K + hold >= limit)
                    hold = std::max<int64_t>(0, int64_t{limit} - K - 1);
                s.hold = Saturated(hold);
                ch->SetKeyInterp(at, s);
                InterpSetting t;
                track.GetKeyInterpByID(i, t);
                t.hold = s.hold;
                track.SetKeyInterpByID(i, t);
            }
            if (any)
                done.insert(ch);
        }
    }
    FinishKeyEdit(true);
    fDragFrame = f;
    fUndoPending = false;
}

void TimelineWnd::DragCycles(PF_Point where)
{
    const int f = PickFrame(where);
    const int delta = fCycleFrame - f;
    for (int r = 0; r < RowCount(); ++r) {
        TimelineChannelData& row = *Row(r);
        AnimVal& track = row.fKeys;
        for (int i = 0; i < track.CountKeys(); ++i) {
            InterpSetting t;
            track.GetKeyInterpByID(i, t);
            if (!(t.flags & KEY_SELECTED) || t.interpMode != INTERP_CYCLE)
                continue;
            const int K = track.GetKeyWhen(i);
            InterpSetting s;
            for (int sub = 0; sub < row.fInfo.subChannelCount; ++sub) {
                AnimChannel* ch = row.Channel(sub, fDoc, true);
                const int at = Saturated(static_cast<long long>(K) + RowOffset(r));
                if (!ch || !ch->HasKey(at) || ch->GetKeyInterpMode(at) != INTERP_CYCLE)
                    continue;
                ch->GetKeyInterp(at, s);
                if (s.val1 >= 0)
                    s.val1 = std::max(1.0f, s.val1 + static_cast<float>(delta));
                if (s.val2 >= 0)
                    s.val2 = std::max(0.0f, s.val2 - static_cast<float>(delta));
                ch->SetKeyInterp(at, s);
            }
            t.val2 = CycleArrowValue(K, s);
            track.SetKeyInterpByID(i, t);
        }
    }
    fCycleFrame = f;
    DrawMe(false);
    RefreshPanel();
    SendToWindow(AppMessage::kRedrawViews);
}

void TimelineWnd::ToggleKeysInRange(int r, int f1, int f2, float vLow, float vHigh, bool byValue)
{
    AnimVal& track = Row(r)->fKeys;
    if (track.CountKeys() < 1)
        return;
    int start = f1;
    if (!track.HasKey(f1)) {
        const int l = track.GetKeyWhen(track.FindKey(f1));
        InterpSetting s;
        track.GetKeyInterp(l, s);
        if (l < f1 && l > kLowestShownFrame && int64_t{l} + InterpSetting::Nearest(s.val1) >= f1)
            start = l;
    }
    AnimChannel* channel = byValue ? Row(r)->Channel(0, fDoc, true) : nullptr;
    const bool degrees = Row(r)->fInfo.isAngle && ZavoGlobals::UseDegreesInTimeline;
    std::vector<int> frames;
    for (int i = 0; i < track.CountKeys(); ++i) {
        const int n = track.GetKeyWhen(i);
        if (n >= start && n <= f2)
            frames.push_back(n);
    }
    for (int n : frames) {
        if (byValue) {
            const int at = Saturated(static_cast<long long>(n) + RowOffset(r));
            bool inside = false;
            for (int d = 0; d < 3 && !inside; ++d) {
                float v = 0;
                if (!GraphValue(channel, at, d == 0, d == 2, &v))
                    break;
                if (degrees)
                    v = v * 180.0f / kPi;
                inside = v >= vLow && v <= vHigh;
                if (channel->ChannelType() == CHANNEL_VAL || channel->ChannelType() == CHANNEL_BOOL ||
                    (channel->ChannelType() == CHANNEL_VEC2 && d == 1))
                    break;
            }
            if (!inside)
                continue;
        }
        InterpSetting s;
        track.GetKeyInterp(n, s);
        SelectKey(r, n, !(s.flags & KEY_SELECTED), true);
    }
}

void TimelineWnd::ReleaseGraphRubberBand(PF_Point where)
{
    const int x1 = std::min(fPressPoint.x, where.x), x2 = std::max(fPressPoint.x, where.x);
    const int y1 = std::min(fPressPoint.y, where.y), y2 = std::max(fPressPoint.y, where.y);
    if (fGraphRow >= 0 && fGraphRow < RowCount() && Row(fGraphRow)->Channel(0, fDoc, true)) {
        float top = 0, h = 0, k = 0;
        GraphGeometry(&top, &h, &k);
        const float vHigh = (y1 - top - 0.5f * h) / k - fGraphCenter;
        const float vLow = (y2 - top - 0.5f * h) / k - fGraphCenter;
        const int f1 = std::clamp(PickFrame(PF_Point(x1, y1)), 0, fWaveformLen);
        const int f2 = std::clamp(PickFrame(PF_Point(x2, y2)), 0, fWaveformLen);
        ToggleKeysInRange(fGraphRow, f1, f2, vLow, vHigh, true);
        PF_NotificationCenter::DefaultCenter()->PostNotification(AppNotice::kKeySelectionChanged);
    }
    InitBackground();
    RefreshPanel();
    SendToWindow(AppMessage::kRefreshMainLayer);
}

void TimelineWnd::ReleaseRubberBand(PF_Point where)
{
    const int x1 = std::min(fPressPoint.x, where.x), x2 = std::max(fPressPoint.x, where.x);
    const int y1 = std::min(fPressPoint.y, where.y), y2 = std::max(fPressPoint.y, where.y);
    const int height = PF_View::Height();
    int first = -1, last = -1;
    for (int y = y1; y < height && first < 0; ++y)
        first = PickChannel(PF_Point(x1, y));
    for (int y = y2; y >= 0 && last < 0; --y)
        last = PickChannel(PF_Point(x2, y));
    if (first >= 0 && last >= 0 && first <= last && first < RowCount()) {
        last = std::min(last, RowCount() - 1);
        const int f1 = std::clamp(PickFrame(PF_Point(x1, y1)), 0, fWaveformLen);
        const int f2 = std::clamp(PickFrame(PF_Point(x2, y2)), 0, fWaveformLen);
        for (int r = first; r <= last; ++r) {
            if (IsChannelVisible(r))
                ToggleKeysInRange(r, f1, f2, 0, 0, false);
        }
        PF_NotificationCenter::DefaultCenter()->PostNotification(AppNotice::kKeySelectionChanged);
    }
    InitBackground();
    RefreshPanel();
    SendToWindow(AppMessage::kRefreshMainLayer);
}

// Every set slot empties the later slots on its frame; then ascending order,
// so the empty slots come first.
void TimelineWnd::TidyOnionSlots()
{
    auto& slots = fDoc->fOnionFrames;
    for (size_t i = 0; i < slots.size(); ++i) {
        if (slots[i] == ZavoDoc::kOnionUnset)
            continue;
        for (size_t j = 0; j < slots.size(); ++j) {
            if (j != i && slots[j] == slots[i])
                slots[j] = ZavoDoc::kOnionUnset;
        }
    }
    std::qsort(slots.data(), slots.size(), sizeof(int), Int32Comparator);
}

// A press held while the panel's document goes (closed, or another one
// shown) or while a layer it holds leaves the document ends there: its
// release and the moves before it would otherwise go on with the new
// document, or with a layer that went.
void TimelineWnd::AbandonGesture()
{
    // The document left behind is settled as a release would: moved keys no
    // longer share a frame with the keys they met, and a motion-graph scale's
    // preview becomes its undo step.
    if (fDoc && fMovingKeys)
        MakeKeyframesConsistent();
    if (fDoc && fScalingKeys && fMode == 2 && !fUndoPending)
        fDoc->ConvertPreviewToUndo();
    fMouseDown = fRefreshPending = false;
    fScrubbing = fRubberBanding = fDraggingLayerTime = fDraggingOnion = false;
    fMovingKeys = fScalingKeys = fDraggingHold = fDraggingCycle = false;
    fDraggingSeqLayer = fPanning = fGraphZoomDrag = fDraggingHandle = false;
    fDragLayer = nullptr;
    fPendingMarker.reset();
}

// A panel that changes windows while a button is held never sees
// the release, which reaches the window it leaves: the gesture ends here as
// a release would leave the document, and the refresh it held back comes now
// rather than at some later press.
void TimelineWnd::EndHeldGesture()
{
    if (!fMouseDown)
        return;
    const bool scrubbing = fScrubbing, refreshPending = fRefreshPending;
    AbandonGesture();
    if (scrubbing)
        SendToWindow(MainCommand::kPlayStop);
    if (refreshPending && fDoc)
        UpdatePalette(false);
}

bool TimelineWnd::HoldsRemovedLayer() const
{
    return RowsHoldRemovedLayer() || (fDoc && fDragLayer && !fDoc->IsLayerValid(fDragLayer));
}

bool TimelineWnd::RowsHoldRemovedLayer() const
{
    if (!fDoc)
        return false;
    const ZavoLayer* checked = nullptr;  // rows of one layer come together
    for (const auto& row : fRows) {
        if (row->fOwner == checked)
            continue;
        checked = row->fOwner;
        if (checked && !fDoc->IsLayerValid(checked))
            return true;
    }
    return false;
}

void TimelineWnd::OnMouseUp(PF_Point where, int button, unsigned int modifiers, PF_Message* message)
{
    fMouseDown = false;
    PF_View* capture = MouseCaptureChild();
    if (!fDoc || (capture && capture != this))
        return;
    modifiers = PointerModifiers(modifiers);
    fHoverFrame = PickFrame(where);
    fDragHoverFrame = -1000;
    if (fPanning && std::abs(where.x - fPressPoint.x) <= 15 && std::abs(where.y - fPressPoint.y) <= 15) {
        // The press again, for the key menu: a refresh held back during the
        // click still comes below.
        const bool refreshPending = fRefreshPending;
        OnMouseDown(fPressPoint, button, modifiers, message);
        fMouseDown = false;
        fRefreshPending = fRefreshPending || refreshPending;
    }
    if (fScrubbing) {
        SendToWindow(MainCommand::kPlayStop);
        fScrubbing = false;
        SendToWindow(AppMessage::kRefreshMainLayer);
    }
    if (fDraggingLayerTime) {
        fDraggingLayerTime = false;
        DrawMe(false);
        RefreshPanel();
    }
    if (fDraggingOnion) {
        TidyOnionSlots();
        InitBackground();
        RefreshPanel();
    }
    fDraggingOnion = fDraggingCycle = false;
    const bool movedKeys = fMovingKeys;
    if (fRubberBanding) {
        fRubberBanding = false;
        if (fMode == 2)
            ReleaseGraphRubberBand(where);
        else
            ReleaseRubberBand(where);
    }
    if (movedKeys) {
        fMovingKeys = false;
        MakeKeyframesConsistent();
        UpdatePalette(true);
        InitBackground();
        RefreshPanel();
        SendToWindow(AppMessage::kRefreshMainLayer);
    }
    fPanning = false;
    if (fMode == 2)
        fGraphZoomDrag = false;
    fDraggingHandle = false;
    if (fScalingKeys) {
        if (fMode == 2 && !fUndoPending) {
            // The cancelled preview asks for a refresh, which would rebuild
            // the rows, and the snapshot of the keys with them, before the
            // scale is made for good: it waits for the end of the release.
            fMouseDown = true;
            fDoc->CancelPreview(true);
            fMouseDown = false;
            PrepTimelineUndo(true);
        } else if (fMode == 2) {
            // No step of the drag began a preview: the release scales once,
            // as in the other views, and no preview is left open.
            fUndoPending = false;
            fDoc->SetDirty();
            PrepTimelineUndo(true);
        }
        ScaleKeys(fScaleStart, PickFrame(where), fScalePivot, true);
        fScalingKeys = false;
        MakeKeyframesConsistent();
        UpdatePalette(false);
        InitBackground();
        RefreshPanel();
        SendToWindow(AppMessage::kRefreshMainLayer);
    }
    if (fDraggingHold || fDraggingSeqLayer) {
        fDraggingHold = fDraggingSeqLayer = false;
        UpdatePalette(true);
        InitBackground();
        RefreshPanel();
        SendToWindow(AppMessage::kRefreshMainLayer);
    }
    SendToWindow(AppMessage::kRedrawViews);
    if (fRefreshPending) {
        fRefreshPending = false;
        PF_Message refresh(AppMessage::kRefreshPanels);
        HandleMessage(&refresh);
    }
    if (fPendingMarker) {
        std::unique_ptr<PF_Message> marker = std::move(fPendingMarker);
        HandleMessage(marker.get());
    }
}
