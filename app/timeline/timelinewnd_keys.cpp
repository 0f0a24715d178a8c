// TimelineWnd: one key of a row, its glyph and its decorations (cycle arrow,
// stagger, pose box, marker text and duration, duration bar).
#include "timelinewnd.h"

#include "animchannel.h"
#include "animstring.h"
#include "pf_app.h"
#include "pf_colorops.h"
#include "pf_colorvector.h"
#include "pf_graphics.h"
#include "timelinecanvas.h"
#include "zavodoc.h"
#include "zavolayer.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>

namespace {

constexpr int kLayerMarkersID = 10025;
constexpr int kDocumentMarkersID = 10130;

// Rows with these ids get the marker glyph and text, and a duration box in place of the bar and
// end glyph other keys have.
bool IsMarkerRow(int id) { return id == kLayerMarkersID || id == kDocumentMarkersID; }

int Nearest(float v) { return InterpSetting::Nearest(v); }

rgb_color FadedHighlight()
{
    PF_ColorVector bg, hi, m;
    bg.Set(PF_ColorOps::WindowBackground);
    hi.Set(PF_ColorOps::HighlightColor);
    m.Set((3.0f * bg.r + hi.r) / 4.0f, (3.0f * bg.g + hi.g) / 4.0f, (3.0f * bg.b + hi.b) / 4.0f, hi.a);
    return m.AsColorStruct();
}

// A row's channels count frames from the layer's timing offset, which a
// script may set at an end of the int range.
int ChannelFrame(int frame, int timeOffset)
{
    return static_cast<int>(std::clamp<int64_t>(int64_t{frame} + timeOffset, INT_MIN, INT_MAX));
}

// A null text counts as empty. "Take 2\nnotes" gives "Take 2", and a text that begins with a line
// break gives an empty string, for which nothing is drawn.
std::string FirstLine(const char* text)
{
    std::string line(text ? text : "");
    const size_t end = line.find('\n');
    return end == std::string::npos ? line : line.substr(0, end);
}

}  // namespace

// Far enough off every view that a key's glyph and the marks beside it
// stay off it, near enough that adding their widths stays in an int.
int TimelineWnd::FrameX(int64_t frame, int first) const
{
    // The first visible frame starts one frame width in: with fFrameWidth 8 and first 10, frame 10
    // is at 8 and frame 12 at 24. The product is formed in 64 bits before it is clamped.
    constexpr int64_t kFar = int64_t{1} << 24;
    return static_cast<int>(std::clamp(int64_t{fFrameWidth} * (frame - first + 1), -kFar, kFar));
}

// Decorations come first and the glyph last, so the key stays visible on top of its arrow, box and
// text. `frame` and `first` are timeline frames; timeOffset is needed just for the cycle arrow.
void TimelineWnd::DrawKey(TimelineCanvas& canvas, int first, int y, int row, int frame, int timeOffset)
{
    const int x = FrameX(frame, first);
    TimelineChannelData& data = *Row(row);
    // One lookup for the key's setting and whether the track has a key there.
    const int index = data.fKeys.FindKey(frame);
    // FindKey can answer with a key at another frame. The setting read below then belongs to that
    // key, so this flag decides whether its duration applies here.
    const bool keyHere = data.fKeys.CountKeys() > 0 && data.fKeys.GetKeyWhen(index) == frame;
    InterpSetting s;
    data.fKeys.GetKeyInterpByID(index, s);
    const int h = fGlyphs.GlyphSize() / 2;
    const int id = data.ChannelID();
    // Drawn before the visibility test, because the arrow of a key to the right of the view can
    // run back to frames that show.
    if (s.interpMode == INTERP_CYCLE)
        DrawCycleArrow(canvas, first, y, frame, timeOffset, s);
    if (frame > fLastVisible)
        return;
    if (s.stagger) {
        canvas.SetColor(PF_ColorOps::HighlightColor);
        canvas.Line(x - 1, y, x - 1, y - 2);
        int px = x - 1, py = y - 2;
        // Continues the zigzag from (x - 1, y - 2): the points are (x + 1, y + 2), (x + 3, y - 2)
        // and so on up to (x + 17, y + 2).
        for (int i = 0; i < 9; ++i) {
            const int nx = x + 1 + 2 * i, ny = i % 2 == 0 ? y + 2 : y - 2;
            canvas.Line(px, py, nx, ny);
            px = nx;
            py = ny;
        }
    }
    if (s.interpMode == INTERP_POSE)
        DrawPoseBox(canvas, first, y, row, frame, s);
    if (IsMarkerRow(id)) {
        DrawMarkerKeyText(canvas, first, y, row, frame);
        // The low four bits of tags hold the label, so this box appears for markers with a
        // duration and label 0. With frame and first at 10, a hold of 5 and frames 8 wide, it
        // spans x from 7 to 47.
        if (s.hold > 0 && (s.tags & 15) == 0) {
            const PF_Rect box(x - 1, y - 8, FrameX(int64_t{frame} + s.hold, first) - 1, y + 9);
            const bool selected = (s.flags & KEY_SELECTED) != 0;
            canvas.SetColor(selected ? rgb_color{255, 0, 0, 64} : rgb_color{154, 175, 194, 128});
            canvas.FillRect(PF_Rect(box.left + 1, box.top + 1, box.right - 1, box.bottom - 1));
            canvas.SetColor(rgb_color{23, 47, 90, 255});
            canvas.FrameRect(box);
        }
    }
    const bool selected = (s.flags & KEY_SELECTED) != 0;
    // A selected key is drawn twice, first as its plain glyph and then with the selected one over
    // it.
    for (int pass = 0; pass < (selected ? 2 : 1); ++pass) {
        InterpSetting shown = s;
        if (selected && pass == 0)
            shown.flags &= ~KEY_SELECTED;
        const bool withSelection = (shown.flags & KEY_SELECTED) != 0;
        // Only the copy changes its mode; the tests further down still need the key's real one in
        // `s`.
        if (IsMarkerRow(id))
            shown.interpMode = TimelineKeyGlyphs::kMarkerMode;
        const int cell = TimelineKeyGlyphs::Cell(shown.interpMode, withSelection);
        const bool marker = IsMarkerRow(id);
        const int top = marker ? y - h : y - h + 1;
        canvas.Image(fGlyphs.KeyframeImage(shown), x - h, top, "key", cell);
        // Pose keys must not get here: their val1 chooses an action and is not a number of frames.
        if (marker || s.interpMode == INTERP_CYCLE || s.interpMode == INTERP_POSE)
            continue;
        const int n = keyHere ? Nearest(s.val1) : 0;
        if (n <= 0)
            continue;
        const int end = FrameX(int64_t{frame} + n, first);
        // A second glyph marks the end of the duration: a key at 10 with val1 5 has it at frame
        // 15. The bar between the two is drawn once, in the final pass, because it takes its
        // colours from the selection itself.
        canvas.Image(fGlyphs.KeyframeImage(shown), end - h, y - h + 1, "key", cell);
        if (!selected || pass == 1)
            DrawDurationBar(canvas, x, end - 1, y, s, selected);
    }
}

void TimelineWnd::DrawCycleArrow(TimelineCanvas& canvas, int first, int y, int frame, int timeOffset,
                                 const InterpSetting& s)
{
    const int target = Nearest(s.val2);
    // val2 names the frame to return to in one of two ways. Above -10000 it is the timeline frame
    // itself: key 30 with val2 12 gives n = 18. Otherwise it is a channel frame stored as -10000
    // minus that frame: val2 -10012 with offset 5 gives n = 23, timeline frame 7, which is channel
    // frame 12.
    const int64_t n = s.val2 > -10000.0f ? int64_t{frame} - target : int64_t{frame} + timeOffset + target + 10000;
    const int x = FrameX(frame, first);
    const int xs = FrameX(frame - n, first) - 1;
    // An arrow that does not lead back to an earlier frame is drawn faded.
    canvas.SetColor(n > 0 ? PF_ColorOps::HighlightColor : FadedHighlight());
    canvas.Line(xs, y - 5, x, y - 5);
    canvas.Line(xs, y - 6, x, y - 6);
    canvas.Line(x - 1, y - 4, x - 1, y);
    canvas.Line(x, y - 4, x, y);
    canvas.Line(xs, y - 4, xs, y + 1);
    canvas.Line(xs + 1, y - 4, xs + 1, y + 1);
    // These three lines widen upwards, 3, 5 and 7 pixels apart from end to end, and form a head
    // that points down at the target frame.
    canvas.Line(xs - 1, y, xs + 2, y);
    canvas.Line(xs - 2, y - 1, xs + 3, y - 1);
    canvas.Line(xs - 3, y - 2, xs + 4, y - 2);
}

void TimelineWnd::DrawPoseBox(TimelineCanvas& canvas, int first, int y, int row, int frame, const InterpSetting& s)
{
    TimelineChannelData& data = *Row(row);
    // For a pose key val2 is the timeline frame where the box ends, not a length.
    const int end = Nearest(s.val2);
    const int x = FrameX(frame, first);
    const int xe = FrameX(end, first) - 1;
    const PF_Rect box(x - 1, y - 6, xe, y + 7);
    rgb_color fill = PF_ColorOps::HighlightColor;
    fill.a = 64;
    canvas.SetColor(fill);
    canvas.FillRect(PF_Rect(box.left + 1, box.top + 1, box.right - 1, box.bottom - 1));
    canvas.SetColor(PF_ColorOps::HighlightColor);
    canvas.FrameRect(box);
    data.GetChannelInfo(fDoc, true);
    std::string name;
    const int channelFrame = ChannelFrame(frame, data.fTimeOffset);
    for (int i = 0; i < data.fInfo.subChannelCount; ++i) {
        AnimChannel* channel = data.Channel(i, fDoc, true);
        // The name comes from the first subchannel with a pose key of its own at this very frame;
        // the others are passed over.
        if (!channel || channel->GetKeyInterpMode(channelFrame) != INTERP_POSE || !channel->HasKey(channelFrame))
            continue;
        InterpSetting key;
        channel->GetKeyInterp(channelFrame, key);
        const char* pose = channel->ActionName(Nearest(key.val1));
        name = pose ? pose : "";
        break;
    }
    if (!name.empty()) {
        canvas.SetClip(box);
        canvas.Text(name.c_str(), PF_App::gItalicFont,
                    PF_Rect(box.left + fFrameWidth, box.top, box.right + fFrameWidth, box.bottom), TEXT_LEFT,
                    TEXT_CENTER);
        // The clip would stay in force for whatever is drawn next, so it is widened again to a
        // rectangle larger than the panel.
        canvas.SetClip(PF_Rect(0, 0, 100000, 100000));
    }
    // Five vertical lines, each longer than the one to its right, form a triangle pointing at the
    // right edge. A box that does not end after its key gets none.
    if (end > frame) {
        for (int i = 1; i <= 5; ++i)
            canvas.Line(xe - i, y + 1 - i, xe - i, y + i);
    }
}

void TimelineWnd::DrawMarkerKeyText(TimelineCanvas& canvas, int first, int y, int row, int frame)
{
    TimelineChannelData& data = *Row(row);
    const bool document = data.ChannelID() == kDocumentMarkersID;
    AnimString& markers = document ? fDoc->fTimelineMarkers : data.fOwner->fTimelineMarkers;
    // Document markers are stored by timeline frame, layer markers by channel frame, so the offset
    // is added for the latter only.
    const std::string text = FirstLine(markers.GetValue(document ? frame : ChannelFrame(frame, data.fTimeOffset)));
    if (text.empty())
        return;
    const int x = FrameX(frame, first);
    const AnimVal& keys = data.fKeys;
    const int index = keys.FindKey(frame);
    // The text may run up to the next key so that it does not cover that key's own text. After the
    // last key it gets 999 pixels.
    const int xEnd = index + 1 < keys.CountKeys() ? FrameX(keys.GetKeyWhen(index + 1), first) - 1 : x + 999;
    const PF_Rect clip(x - 1, y - 7, xEnd, y + 7);
    canvas.SetColor(PF_ColorOps::Text);
    canvas.SetClip(clip);
    canvas.Text(text.c_str(), PF_App::gItalicFont,
                PF_Rect(clip.left + fFrameWidth, clip.top, clip.right + fFrameWidth, clip.bottom), TEXT_LEFT,
                TEXT_CENTER);
    canvas.SetClip(PF_Rect(0, 0, 100000, 100000));
}

void TimelineWnd::DrawDurationBar(TimelineCanvas& canvas, int x, int right, int y, const InterpSetting& s,
                                  bool selected)
{
    const int size = fGlyphs.GlyphSize();
    const int h = size / 2;
    const PF_Rect bar(x, y - h + 1, right, y + h);
    canvas.SetColor(TimelineKeyGlyphs::LabelColor(s.tags & 15));
    canvas.FillRect(bar);
    canvas.SetColor(selected ? fGlyphs.KeySelColor() : PF_ColorOps::Black);
    // An eighth of the glyph size, plus one when selected: size 24 gives 3, or 4 for a selected
    // key.
    const int thickness = (size == 16 ? 2 : (size == 32 ? 4 : size / 8)) + (selected ? 1 : 0);
    const int scale = BackingScale();
    const float half = scale > 1 ? 0.5f : 0.0f;
    if (scale > 1)
        canvas.SetPenWidth(scale);
    // The border grows inwards, from the top edge down and from the bottom edge up, so a thicker
    // one does not make the bar taller.
    for (int i = 0; i < thickness; ++i) {
        canvas.Line(bar.left, bar.top + half + i, bar.right, bar.top + half + i);
        canvas.Line(bar.left, bar.bottom + half - i, bar.right, bar.bottom + half - i);
    }
    if (scale > 1)
        canvas.SetPenWidth(1);
}
