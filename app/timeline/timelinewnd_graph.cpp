// TimelineWnd: the motion graph, its value grid and the Bezier handles of the
// row the user works on.
#include "timelinewnd.h"

#include "animbool.h"
#include "animval.h"
#include "animvec2.h"
#include "animvec3.h"
#include "pf_app.h"
#include "pf_colorops.h"
#include "pf_colorvector.h"
#include "pf_graphics.h"
#include "pf_vector2.h"
#include "saturatedframe.h"
#include "timelinecanvas.h"
#include "zavoglobals.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr float kPi = 3.1415927f;
constexpr rgb_color kAxisColors[3] = {{255, 0, 0, 255}, {0, 208, 0, 255}, {0, 0, 255, 255}};

// Halves go away from zero on both sides: 2.5 becomes 3 and -2.5 becomes -3, so marks above and
// below the zero line round alike.
int RoundHalfAway(double v) { return static_cast<int>(v < 0 ? -std::floor(0.5 - v) : std::floor(v + 0.5)); }

// "%0.2f" in the C locale whatever the user's locale.
std::string TwoDecimals(float value)
{
    // The longest finite float takes 43 characters here: a sign, 39 digits, the point and two
    // decimals. to_chars writes no terminating zero, so the string is built from the end pointer
    // it returns.
    char text[48];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
    return std::string(text, result.ptr);
}

float Degrees(float radians) { return radians * 180.0f / kPi; }

// Far enough off every view that nothing drawn there shows, near enough that
// a key's glyph and the marks beside it stay in an int. A value that is not a
// number stays one: it has no place, and what would be drawn at it is not.
constexpr float kFarOff = float{1 << 24};
float WithinReach(float v) { return std::isnan(v) ? v : std::clamp(v, -kFarOff, kFarOff); }

// Frames left of the view from which the curve is still drawn.
constexpr int kCurveLeadFrames = 4;

// The frames of the track's keys from `from` to `to`: the keys may be any
// number of frames apart.
std::vector<int> KeyFramesBetween(const AnimVal& keys, int from, int to)
{
    std::vector<int> frames;
    // FindKey may land on a key before `from`, which the check inside the loop drops. The walk
    // stops at the first key past `to`, so it relies on the keys being in ascending order.
    for (int id = keys.FindKey(from); id < keys.CountKeys() && keys.GetKeyWhen(id) <= to; ++id) {
        if (keys.GetKeyWhen(id) >= from)
            frames.push_back(keys.GetKeyWhen(id));
    }
    return frames;
}

// The value of dimension `dim` of a value or vector channel at a frame.
bool ComponentValue(AnimChannel* channel, int frame, int dim, float* value)
{
    switch (channel->ChannelType()) {
    case CHANNEL_VAL:
        *value = static_cast<AnimVal*>(channel)->GetValue(frame);
        return true;
    case CHANNEL_VEC2: {
        const PF_Vector2 v = static_cast<AnimVec2*>(channel)->GetValue(frame);
        *value = dim == 1 ? v.y : v.x;
        return true;
    }
    case CHANNEL_VEC3: {
        const PF_Vector3 v = static_cast<AnimVec3*>(channel)->GetValue(frame);
        *value = dim == 1 ? v.y : (dim == 2 ? v.z : v.x);
        return true;
    }
    default:
        // *value is left untouched for other channel types, so callers start from 0 or look at the
        // result.
        return false;
    }
}

// Frames from one key to another, which may lie at opposite ends of the int range.
float Span(int from, int to) { return static_cast<float>(int64_t{to} - from); }

int Dimensions(int type) { return type == CHANNEL_VEC3 ? 3 : (type == CHANNEL_VEC2 ? 2 : 1); }

}  // namespace

// `scale` is negative, so larger values lie higher. fGraphCenter is added, which means the value
// shown in the middle of the graph is -fGraphCenter.
float TimelineWnd::GraphValueY(float value, float middle, float scale) const
{
    return WithinReach(middle + (value + fGraphCenter) * scale);
}

float TimelineWnd::RowValueForGraph(int row, float value) const
{
    return Row(row)->fInfo.isAngle && ZavoGlobals::UseDegreesInTimeline ? Degrees(value) : value;
}

// The grid goes down first and the rows follow in index order, so curves cover the grid and later
// rows cover earlier ones. Both get the same `middle` and `scale`; a value mapped with another
// pair would not line up with the grid.
void TimelineWnd::DrawCurveMode(PF_image* image, bool)
{
    PF_Graphics g(image);
    const int pixelScale = BackingScale();
    g.SetViewPixelScaling(pixelScale);
    g.BeginDraw();
    TimelineCanvas canvas(&g, fDrawLog);
    const float h = static_cast<float>(image->fHeight);
    const float middle = h * 0.5f / pixelScale;
    // The image height counts device pixels while drawing uses view units, hence the division by
    // pixelScale. The factor 1.1 leaves a margin: with a height of 220, a pixel scale of 1 and
    // fGraphScale 2, scale is -100 and middle 110, so with fGraphCenter 0 the values 1 and -1 land
    // at 10 and 210.
    const float scale = (h * -0.5f) / ((fGraphScale * 0.5f) * 1.1f) / pixelScale;
    DrawGraphGrid(canvas, image->fWidth, middle, scale);
    for (int i = 0; i < RowCount(); ++i)
        DrawGraphRow(canvas, i, middle, scale);
    g.EndDraw();
}

void TimelineWnd::DrawGraphGrid(TimelineCanvas& canvas, int width, float middle, float scale)
{
    PF_ColorVector text, bg, grid;
    text.Set(PF_ColorOps::Text);
    bg.Set(PF_ColorOps::WindowBackground);
    grid.Set((text.r + bg.r) / 2.0f, (text.g + bg.g) / 2.0f, (text.b + bg.b) / 2.0f, bg.a);
    canvas.SetColor(grid.AsColorStruct());
    // The lines lie at the middle, at half and at a quarter of fGraphScale to either side. With
    // fGraphCenter 0 and fGraphScale 2 they are labelled 0.00, 1.00, -1.00, 0.50 and -0.50.
    for (float k : {0.0f, 0.5f, -0.5f, 0.25f, -0.25f}) {
        const float value = -fGraphCenter + k * fGraphScale;
        const int y = RoundHalfAway(GraphValueY(value, middle, scale));
        canvas.TextAt(TwoDecimals(value).c_str(), PF_App::gRegularFont, 2, y + 6, TEXT_RIGHT, TEXT_TOP);
        canvas.Line(32, y, width - 1, y);
    }
}

// Works in two stages: the curve for any graphable row with a colour and a single subchannel, then
// handles and key glyphs for fGraphRow alone. Positions run in timeline frames, and the offset `o`
// is added just where the channel is asked for a value.
void TimelineWnd::DrawGraphRow(TimelineCanvas& canvas, int i, float middle, float scale)
{
    TimelineChannelData& row = *Row(i);
    rgb_color color;
    if (!IsChannelVisible(i) || !row.fInfo.graphable || !GetChannelColor(i, &color) ||
        row.fInfo.subChannelCount != 1)
        return;
    AnimChannel* channel = row.Channel(0, fDoc, true);
    if (!channel)
        return;
    // Channel frame = timeline frame + o: with an offset of 10, timeline frame 5 reads channel
    // frame 15. row.fKeys already counts timeline frames, while the channel's own keys count
    // channel frames.
    const int o = row.IsDocumentRow() ? 0 : row.fTimeOffset;
    const int first = fFirstVisible, last = fLastVisible;
    const AnimVal& keys = row.fKeys;
    // The key before the view may start the drawing; it can lie any number
    // of frames back, so it is found by its index, not by stepping back.
    int s = first;
    // The first key must be at or before the view, otherwise FindKey has no earlier key to give
    // and drawing starts at `first`.
    if (keys.CountKeys() > 0 && keys.GetKeyWhen(0) <= first) {
        const int f = keys.GetKeyWhen(keys.FindKey(first));
        InterpSetting setting;
        const_cast<AnimVal&>(keys).GetKeyInterp(f, setting);
        // For this test val1 is a length in frames. A key at 10 with val1 5 reaches 15, so with a
        // view starting at 12 drawing begins at the key; with val1 1 it begins at 12. The sum is
        // 64-bit because the key may lie near the end of the int range.
        const bool reachesView = int64_t{f} + InterpSetting::Nearest(setting.val1) >= first;
        s = reachesView || setting.interpMode == INTERP_POSE ? f : first;
    }
    const int type = channel->ChannelType();
    const bool graphRow = i == fGraphRow;
    const auto yOf = [&](float v) { return GraphValueY(v, middle, scale); };
    canvas.SetColor(color);
    canvas.SetSmoothing(true);
    if (type == CHANNEL_VAL || type == CHANNEL_BOOL || type == CHANNEL_VEC2 || type == CHANNEL_VEC3) {
        const int dims = type == CHANNEL_BOOL ? 1 : Dimensions(type);
        // Booleans are graphed as 1 and 0. The conversion to degrees applies to single values;
        // vector components are drawn as they are stored.
        const auto valueAt = [&](int frame, int d) {
            if (type == CHANNEL_BOOL)
                return static_cast<AnimBool*>(channel)->GetValue(frame) ? 1.0f : 0.0f;
            float v = 0.0f;
            ComponentValue(channel, frame, d, &v);
            return type == CHANNEL_VAL ? RowValueForGraph(i, v) : v;
        };
        // Segments more than a few frames left of the view cannot reach it,
        // whatever their pen.
        const int curveStart = std::max(s, first - kCurveLeadFrames);
        // s is never past `first`, so curveStart stays within four frames of it and x needs no
        // clamping. With first 100 and s 60, curveStart is 96 and x is -3 frame widths.
        float x = static_cast<float>(fFrameWidth * (curveStart - first + 1));
        // Holds the y of each dimension at the frame before. It is seeded at curveStart so that
        // the first segment has a left end.
        std::vector<float> previous(static_cast<size_t>(dims));
        for (int d = 0; d < dims; ++d)
            previous[static_cast<size_t>(d)] = yOf(valueAt(Saturated(int64_t{curveStart} + o), d));
        for (int f = curveStart + 1; f <= last; ++f) {
            for (int d = 0; d < dims; ++d) {
                const float y = yOf(valueAt(Saturated(int64_t{f} + o), d));
                if (dims > 1) {
                    // On the row being worked on, the dimensions differ by axis colour. On other
                    // rows they share the row's colour and differ by pen width, 1 to 3.
                    canvas.SetColor(graphRow ? kAxisColors[d] : color);
                    canvas.SetPenWidth(graphRow ? 1 : d + 1);
                }
                // A value that is not a number leaves a gap: if frame 7 has none, the segments 6-7
                // and 7-8 are skipped and the curve resumes with 8-9.
                if (!std::isnan(y) && !std::isnan(previous[static_cast<size_t>(d)]))
                    canvas.Line(x, previous[static_cast<size_t>(d)], x + fFrameWidth, y);
                previous[static_cast<size_t>(d)] = y;
            }
            if (dims > 1)
                canvas.SetPenWidth(1);
            x += fFrameWidth;
        }
    }
    canvas.SetSmoothing(false);
    // The count check also protects the lookup of the last key below, which would otherwise ask
    // for index -1.
    if (!graphRow || channel->CountKeys() < 1)
        return;
    // The channel's last key is turned back into timeline frames and capped at the view: channel
    // key 50 with offset 10 gives 40, or 30 if the view ends there.
    const int lastKey = Saturated(std::min(int64_t{channel->GetKeyWhen(channel->CountKeys() - 1)} - o, int64_t{last}));
    const int dims = Dimensions(type);
    if (type == CHANNEL_VAL || type == CHANNEL_VEC2 || type == CHANNEL_VEC3) {
        // All handles are drawn before any glyph, in a loop of their own, so that no handle line
        // covers a neighbouring key.
        for (const int f : KeyFramesBetween(keys, s, lastKey)) {
            const int x = FrameX(f, first);
            for (int d = 0; d < dims; ++d) {
                float v = 0.0f;
                ComponentValue(channel, Saturated(int64_t{f} + o), d, &v);
                const float y = yOf(type == CHANNEL_VAL ? RowValueForGraph(i, v) : v);
                if (!std::isnan(y))
                    DrawKeyHandles(canvas, x, RoundHalfAway(y), i, f, o, channel, d, type == CHANNEL_VAL ? 1 : dims);
            }
        }
    }
    if (type != CHANNEL_VAL && type != CHANNEL_VEC2 && type != CHANNEL_VEC3 && type != CHANNEL_BOOL)
        return;
    for (const int f : KeyFramesBetween(keys, s, lastKey)) {
        for (int d = 0; d < (type == CHANNEL_BOOL ? 1 : dims); ++d) {
            float v = 0.0f;
            if (type == CHANNEL_BOOL)
                v = static_cast<AnimBool*>(channel)->GetValue(Saturated(int64_t{f} + o)) ? 1.0f : 0.0f;
            else
                ComponentValue(channel, Saturated(int64_t{f} + o), d, &v);
            const float y = yOf(type == CHANNEL_VAL ? RowValueForGraph(i, v) : v);
            if (!std::isnan(y))
                DrawKey(canvas, first, RoundHalfAway(y), i, f, o);
        }
    }
}

// A key's setting describes the segment that starts at it, including the handle at the segment's
// far end. The outgoing handle therefore comes from this key's setting and the incoming one from
// the previous key's.
void TimelineWnd::DrawKeyHandles(TimelineCanvas& canvas, int x, int y, int row, int frame, int timeOffset,
                                 AnimChannel* channel, int dim, int dimCount)
{
    const int k = Saturated(int64_t{frame} + timeOffset);
    const rgb_color marker = dimCount < 2 ? PF_ColorOps::Text : (dim >= 0 && dim < 3 ? kAxisColors[dim] : PF_ColorOps::Text);
    const PF_Rect area = KeyframeRect();
    const float h = static_cast<float>(area.bottom - (area.top + fRowHeight) + 1);
    // Handle lengths are in pixels along the frame axis. Dividing by fFrameWidth turns them back
    // into frames, so the angle means value units per frame and the handle follows the graph's
    // vertical zoom.
    const float f = (h * -0.5f) / ((fGraphScale * 0.5f) * 1.1f) / static_cast<float>(fFrameWidth);
    const bool degrees = Row(row)->fInfo.isAngle && ZavoGlobals::UseDegreesInTimeline;
    const int count = channel->CountKeys();
    // Among the keys shown: an action's while one is edited.
    const int idx = channel->GetClosestKeyID(k);
    canvas.SetSmoothing(true);
    const auto drawHandle = [&](float length, float angle) {
        float hy = length * std::sin(angle);
        if (degrees)
            hy = Degrees(hy);
        const float ex = WithinReach(x + length * std::cos(angle)), ey = WithinReach(y + hy * f);
        if (std::isnan(ex) || std::isnan(ey))
            return;
        canvas.SetColor(PF_ColorOps::Text);
        canvas.Line(x, y, ex, ey);
        canvas.SetColor(marker);
        if (dimCount == 1)
            canvas.Marker(ex, ey);
        else
            canvas.FatMarker(ex, ey, 2.0f);
    };
    InterpSetting s;
    channel->GetKeyInterpByID(idx, s);
    if (idx < count - 1 && s.interpMode == INTERP_BEZIER) {
        const int n = channel->GetKeyWhen(idx + 1);
        drawHandle(Span(k, n) * fFrameWidth * s.bezierOutPercentage[dim], s.bezierOutAngle[dim]);
    }
    if (idx > 0) {
        InterpSetting previous;
        channel->GetKeyInterpByID(idx - 1, previous);
        if (previous.interpMode == INTERP_BEZIER) {
            const int p = channel->GetKeyWhen(idx - 1);
            // Span is negative here, which points the handle left: from key 20 to key 10 with a
            // frame width of 8 and a percentage of 0.5, the length is -40, and at angle 0 the
            // handle ends 40 pixels before the key.
            drawHandle(Span(k, p) * fFrameWidth * previous.bezierInPercentage[dim], previous.bezierInAngle[dim]);
        }
    }
    canvas.SetSmoothing(false);
}

// `out` must have room for four points: the key, its outgoing handle, the incoming handle of the
// next key, and that key. Entries that do not apply are not written, so the caller has to
// initialise them. Unlike the drawing methods, this one adds the label column and the top of the
// key area to its coordinates.
void TimelineWnd::GetHandleLocations(AnimChannel* channel, int frame, int timeOffset, int dim,
                                     const ZavoLayerChannel* info, PF_Vector2* out)
{
    const PF_Rect area = KeyframeRect();
    const float top = static_cast<float>(area.top + fRowHeight);
    const float h = static_cast<float>(area.bottom) - top + 1.0f;
    const float middle = top + h * 0.5f;
    const float scale = (h * -0.5f) / ((fGraphScale * 0.5f) * 1.1f);
    const float f = scale / static_cast<float>(fFrameWidth);
    const bool degrees = info && info->isAngle && ZavoGlobals::UseDegreesInTimeline;
    const auto xOf = [&](int64_t timelineFrame) {
        return static_cast<float>(LabelWidth() + 1 + FrameX(timelineFrame, fFirstVisible));
    };
    const auto yOf = [&](int channelFrame, float* y) {
        float v = 0.0f;
        if (!ComponentValue(channel, channelFrame, dim, &v))
            return false;
        if (degrees && channel->ChannelType() == CHANNEL_VAL)
            v = Degrees(v);
        *y = GraphValueY(v, middle, scale);
        return true;
    };
    const int k = Saturated(int64_t{frame} + timeOffset);
    out[0].x = xOf(frame);
    yOf(k, &out[0].y);
    const int idx = channel->GetClosestKeyID(k);
    // The last key has no segment after it, so only out[0] has been handled at this point.
    if (idx >= channel->CountKeys() - 1)
        return;
    const int n = channel->GetKeyWhen(idx + 1);
    out[3].x = xOf(int64_t{n} - timeOffset);
    yOf(n, &out[3].y);
    InterpSetting s;
    channel->GetKeyInterp(k, s);
    // For other interpolations the two key points are in place and the two handle points stay as
    // the caller left them.
    if (s.interpMode != INTERP_BEZIER)
        return;
    const auto vertical = [&](float length, float angle) {
        const float v = length * std::sin(angle);
        return (degrees ? Degrees(v) : v) * f;
    };
    const float lengthOut = Span(k, n) * fFrameWidth * s.bezierOutPercentage[dim];
    out[1] = PF_Vector2(WithinReach(out[0].x + lengthOut * std::cos(s.bezierOutAngle[dim])),
                        WithinReach(out[0].y + vertical(lengthOut, s.bezierOutAngle[dim])));
    // Measured from the next key back to this one, so the length is negative and the handle
    // extends left from out[3].
    const float lengthIn = Span(n, k) * fFrameWidth * s.bezierInPercentage[dim];
    out[2] = PF_Vector2(WithinReach(out[3].x + lengthIn * std::cos(s.bezierInAngle[dim])),
                        WithinReach(out[3].y + vertical(lengthIn, s.bezierInAngle[dim])));
}
