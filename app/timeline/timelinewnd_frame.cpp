// TimelineWnd: the current frame, keys added by the editor, and the small
// input events (wheel, keys, the pointer leaving, scrubbing the ruler).
#include "timelinewnd.h"

#include "mainlayer.h"
#include "pf_keys.h"
#include "pf_layer.h"
#include "pf_message.h"
#include "pf_scrollbar.h"
#include "pf_textcontrol.h"
#include "timelinetoolbarview.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavolayer.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Channels that have a twin for the selected points or bones.
constexpr int kTwins[][2] = {
    {10030, 10031}, {10032, 10033}, {10034, 10035}, {10036, 10037}, {10038, 10039},
    {10040, 10041}, {10042, 10043}, {10044, 10045}, {10048, 10049}, {10050, 10051},
    {10053, 10054}, {10066, 10067}, {10079, 10080}, {10092, 10093}, {10094, 10095},
    {10096, 10097}, {10102, 10103}, {10104, 10105}, {10106, 10108}, {10121, 10122},
};

int TwinOf(int channelID)
{
    for (const auto& pair : kTwins) {
        if (pair[0] == channelID)
            return pair[1];
    }
    return 0;
}

// One notch of the wheel arrives as 1.0; the panel counts it as 1.5, a step
// above 1.0, so that a notch with Command zooms. With Option held the desktop
// moves the notch onto the horizontal axis, where it is read instead.
constexpr float kNotch = 1.5f;

float WheelNotches(float delta, unsigned int modifiers, const PF_Message* details)
{
    if (delta == 0.0f && (modifiers & PF_Modifier::Option) && details &&
        details->HasKey("wheelHorizontalDistance"))
        return details->GetFloat("wheelHorizontalDistance");
    return delta;
}

bool IsTouchpad(const PF_Message* details)
{
    return details && details->HasKey("trackpadEvent") && details->GetBool("trackpadEvent");
}

}  // namespace

void TimelineWnd::SetFrame(int frame, bool playing)
{
    fPrevFrame = fCurFrame;
    if (frame == fCurFrame || !fDoc)
        return;
    const bool rowsRebuilt = DropRowsOfRemovedLayers();
    if (frame > fWaveformLen && GrowWaveform(int64_t{frame} + kWaveformMargin))
        FixupScrollbars();
    fCurFrame = frame;
    if (fDoc->CurrentFrame() != frame) {
        fDoc->SetCurFrame(frame, true, kMuteHonoured);
        frame = fDoc->CurrentFrame();
    }
    const int v0 = fHScroll ? fHScroll->Value() : 0;
    int first = 0, last = 0;
    VisibleFrameRange(&first, &last);
    // Worked out in 64 bits: a script may go to a frame at the ends of the
    // int range; the scroll bar then stops at its own end.
    int64_t wanted = v0;
    if (frame < first)
        wanted = int64_t{v0} + frame - first;
    else if (frame >= last - 2)
        wanted = playing ? int64_t{frame} - 2 : int64_t{v0} + frame - last + 2;
    const PF_Point range = fHScroll ? fHScroll->GetRange() : PF_Point(0, 0);
    const int value = static_cast<int>(std::clamp<int64_t>(wanted, range.x, range.y));
    if (fHScroll && value != v0) {
        fHScroll->SetValue(value, true, false);
        VisibleFrameRange(&first, &last);
    }
    const int w = PF_View::Width() - 1, h = PF_View::Height() - 1;
    // A view that moved, also back to a playhead the user scrolled past,
    // shows other frames in every row; rows made anew show other rows.
    if (!playing || value != v0 || rowsRebuilt) {
        DrawMe(false);
        ShowOnScreen(PF_Rect(0, 0, w, h));
        return;
    }
    DrawMe(true);
    if (fCurFrame <= fPrevFrame) {
        ShowOnScreen(PF_Rect(0, 0, w, h));
        return;
    }
    // Frames played past the end of the scroll range lie far to the right of
    // the view: their columns are placed in 64 bits and held just past the
    // panel's edges.
    const int64_t widen = fFrameWidth <= 2 ? 3 : 0;
    const int64_t lw = LabelWidth();
    const auto columnX = [&](int64_t frame, int64_t extra) {
        return static_cast<int>(std::clamp<int64_t>(lw + (frame - first) * fFrameWidth + extra, -1, w + 1));
    };
    const int rulerBottom = (fToolbarHeight > 0 ? fToolbarHeight - 1 : 0) + fRulerHeight;
    const PF_Rect strip(columnX(fPrevFrame, -widen), rulerBottom - 4, columnX(int64_t{fCurFrame} + 2, widen),
                        KeyframeRect().bottom);
    ShowOnScreen(strip.right < strip.left ? PF_Rect(0, 0, w, h) : strip);
}

void TimelineWnd::AddKey(int channelID)
{
    if (!fDoc)
        return;
    DropRowsOfRemovedLayers();
    ZavoLayer* layer = fDoc->SelLayer();
    const int frame = fDoc->CurrentFrame();
    for (auto& row : fRows) {
        const int id = row->ChannelID();
        if (row->fOwner != layer || (id != channelID && id != ZavoLayerChannel::kAllChannelsID))
            continue;
        AnimVal& track = row->fKeys;
        // A key the rows already show was edited, not added: it keeps the
        // setting they read from its channel.
        if (track.HasKey(frame))
            continue;
        track.AddKey(frame);
        const int index = track.FindKey(frame);
        int mode = ZavoGlobals::DefaultInterp;
        if (mode < 0)
            mode = index > 0 ? track.GetKeyInterpModeByID(index - 1) : INTERP_SMOOTH;
        track.SetKeyInterp(frame, mode, 0.0f, 0.0f);
    }
    if (const int twin = TwinOf(channelID))
        AddKey(twin);
    DrawMe(false);
    ShowOnScreen(PF_Rect(0, 0, PF_View::Width() - 1, PF_View::Height() - 1));
}

void TimelineWnd::OnMouseWheel(float notches, PF_Point, unsigned int modifiers, PF_Message* details)
{
    if (!fDoc || (details && details->HasKey("HandledMouseWheel") && details->GetBool("HandledMouseWheel")))
        return;
    float delta = WheelNotches(notches, modifiers, details) * kNotch;
    // A wheel reading that is no number moves nothing, rather than sending the
    // graph's scale or the rows to an end.
    if (!std::isfinite(delta))
        return;
    // A touchpad sends many small steps: they count once they add up to a notch.
    if (IsTouchpad(details)) {
        fWheelRest += delta;
        if (std::fabs(fWheelRest) < kNotch)
            return;
        delta = fWheelRest;
        fWheelRest = 0.0f;
    }
    const float zoomDelta = ZavoGlobals::InvertZoom ? -delta : delta;
    if (fMode == 2) {
        // The toolbar's scale field takes the new scale, keeps it within its
        // limits and shows it.
        fToolbarView->ScaleField()->SetValue((zoomDelta * 0.2f + 1.0f) * fGraphScale, false, false);
        PF_Message apply(TimelineCommand::kScaleField);
        fToolbarView->HandleMessage(&apply);
        return;
    }
    if (modifiers & PF_Modifier::Option) {
        const int step = delta > 0 ? -1 : (delta < 0 ? 1 : 0);
        if (step == 0)
            return;
        SendToWindow(MainCommand::kPlayStop);
        if (PF_Layer* layer = PF_View::Layer())
            layer->SetFocus(nullptr);
        // A script may have left the frame at an end of the int range: the
        // step stops there rather than wrapping round to the other end.
        const int old = fDoc->CurrentFrame();
        const int64_t stepped = int64_t{old} + step;
        const int next = static_cast<int>(std::clamp<int64_t>(stepped, 0, INT_MAX));
        if (next == old)
            return;
        fDoc->SetCurFrame(next, true, kMuteHonoured);
        SendToWindow(AppMessage::kCurrentFrameChanged);
        if (old == 0 || stepped <= 0)
            SendToWindow(AppMessage::kRefreshMainLayer);
        return;
    }
    if (modifiers & PF_Modifier::Command) {
        if (zoomDelta > 1.0f)
            HandleCommand(TimelineCommand::kZoomIn);
        else if (zoomDelta < -1.0f)
            HandleCommand(TimelineCommand::kZoomOut);
        return;
    }
    if (!fVScroll || !fVScroll->IsEnabled() || delta == 0.0f)
        return;
    const PF_Point range = fVScroll->GetRange();
    const int moved = fVScrollPos + (delta > 0 ? -fSeqRowHeight / 2 : fSeqRowHeight / 2);
    fVScrollPos = std::clamp(moved, range.x, range.y);
    fVScroll->SetValue(fVScrollPos, true, true);
    HandleCommand(TimelineCommand::kVerticalScrolled);
}

void TimelineWnd::OnMouseExitedWnd()
{
    if (fHoverFrame <= -11 && fDragHoverFrame < -10)
        return;
    fHoverFrame = fDragHoverFrame = -1000;
    auto* mainLayer = MainWindowLayer();
    if (mainLayer && mainLayer->fPlaying)
        return;
    DrawMe(false);
    PF_View::Refresh();
}

void TimelineWnd::OnKeyDown(int key, unsigned int modifiers, int)
{
    const bool shift = (modifiers & PF_Modifier::Shift) != 0;
    PF_Layer* layer = PF_View::Layer();
    if (key == PF_Key::Return && layer && layer->FocusView()) {
        SendToWindow(AppMessage::kFocusViewport);
        return;
    }
    if (!fDoc)
        return;
    if (key == PF_Key::PageDown)
        HandleCommand(shift ? TimelineCommand::kGraphPanDown : TimelineCommand::kGraphZoomOut);
    else if (key == PF_Key::PageUp)
        HandleCommand(shift ? TimelineCommand::kGraphPanUp : TimelineCommand::kGraphZoomIn);
    else if (key == PF_Key::End)
        HandleCommand(TimelineCommand::kGraphAutoZoom);
}
