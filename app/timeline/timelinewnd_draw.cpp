// TimelineWnd: painting the panel (ruler, marker row, rows area, label column)
// and the quick form used during playback.
#include "timelinewnd.h"

#include "animstring.h"
#include "pf_app.h"
#include "pf_colorops.h"
#include "pf_colorvector.h"
#include "pf_font.h"
#include "pf_graphics.h"
#include "pf_imageops.h"
#include "pf_labellayercolor.h"
#include "timelinecanvas.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavolayer.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

namespace {

// Values that a row's ChannelID() is compared with. The first two decide whether rows 0 and 1
// carry markers to draw over the frames; the last two mark rows that get no mute icon in the label
// column.
constexpr int kDocumentMarkersID = 10130;
constexpr int kLayerMarkersID = 10025;
constexpr int kBonePartsID = 10107;
constexpr int kSelectedBonePartsID = 10109;

// Rounds halves away from zero on both sides: 2.5 gives 3 and -2.5 gives -3. There is no range
// check, so the caller must pass a value that fits an int after rounding.
int RoundHalfAway(double v) { return static_cast<int>(v < 0 ? -std::floor(0.5 - v) : std::floor(v + 0.5)); }

// Brings a 64-bit frame sum back into int range by pinning it to the nearest limit, so that a
// frame plus an offset cannot wrap to the other end of the timeline.
int Saturated(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

PF_ColorVector Vec(rgb_color c)
{
    PF_ColorVector v;
    v.Set(c);
    return v;
}

// wa × a + wb × b on red, green and blue, with the given alpha.
rgb_color Mix(rgb_color a, float wa, rgb_color b, float wb, uint8_t alpha)
{
    const PF_ColorVector x = Vec(a), y = Vec(b);
    PF_ColorVector m;
    // The weights are applied as given and are not normalised; a caller that wants a plain blend
    // passes weights adding up to 1. Alpha comes in as a byte and is scaled to the 0 to 1 range
    // the vector uses.
    m.Set(wa * x.r + wb * y.r, wa * x.g + wb * y.g, wa * x.b + wb * y.b, alpha / 255.0f);
    return m.AsColorStruct();
}

rgb_color WithAlpha(rgb_color c, uint8_t a)
{
    c.a = a;
    return c;
}

rgb_color HiddenFrameTint()
{
    const PF_ColorVector bg = Vec(PF_ColorOps::WindowBackground);
    PF_ColorVector t;
    // Four parts window background and one part pure red, fully opaque. A grey background of 0.5
    // becomes 0.6 red with 0.4 green and blue.
    t.Set((4.0f * bg.r + 1.0f) / 5.0f, 4.0f * bg.g / 5.0f, 4.0f * bg.b / 5.0f, 1.0f);
    return t.AsColorStruct();
}

rgb_color LayerLabelColor(int label)
{
    // A marker's label is taken from four bits and can reach 15, but labels from 12 up fall back
    // to color 0: 11 stays 11, 13 becomes 0. Negative labels are passed on unchanged.
    return PF_LabelLayerColor::Shared()->ColorAt(label >= 12 ? 0 : label);
}

std::string IntText(int value)
{
    // The longest int, -2147483648, takes 11 characters, so the buffer cannot run out. to_chars
    // writes no terminating zero, which is why the string is built from the returned end pointer.
    char text[16];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// Pads to at least two characters and never cuts: 7 gives "07", 45 stays "45" and 123 stays "123".
std::string TwoDigits(int value)
{
    std::string text = IntText(value);
    return text.size() < 2 ? "0" + text : text;
}

// An action is being edited when the layer has a non-empty current action name. A null layer
// counts as not editing, so callers can pass the selected layer without testing it first.
bool IsEditingAction(const ZavoLayer* layer) { return layer && layer->CurrentAction()[0] != '\0'; }

}  // namespace

// Paints from back to front: row bands, ruler, marker row, rows area, rows, current-frame line,
// label column. The order matters because later steps draw translucent fills and lines over
// earlier ones. With quick set and playback moving forward, the rows are kept and just the saved
// frame column is put back.
void TimelineWnd::DrawMe(bool quick)
{
    if (!fDoc)
        return;
    FollowTheme();
    // Once rows have been dropped, the rows and labels on screen no longer match fRows, so a quick
    // draw is turned into a full one.
    if (DropRowsOfRemovedLayers())
        quick = false;
    const int cur = fDoc->CurrentFrame();
    int first = 0, last = 0;
    VisibleFrameRange(&first, &last);
    PF_Graphics* g = BeginPanelDrawing();
    if (!g)
        return;
    fGlyphs.Build(fFrameWidth, BackingScale());
    TimelineCanvas canvas(g, fDrawLog);
    // Rectangles here include their right and bottom pixels, hence the 1 taken off the width;
    // heights are computed as bottom - top + 1 for the same reason.
    const int w = PF_View::Width() - 1;
    const int top = fToolbarHeight > 0 ? fToolbarHeight : 1;
    // The ruler is fRulerHeight pixels tall with or without a toolbar. For a ruler of 20, no
    // toolbar gives rows 1 to 20 and a toolbar of 30 gives rows 30 to 49.
    const int rb = (fToolbarHeight > 0 ? fToolbarHeight - 1 : 0) + fRulerHeight;
    const PF_Rect ruler(LabelWidth(), top, w - fScrollbarSize, rb);
    const PF_Rect k = KeyframeRect();
    ZavoLayer* current = fDoc->SelLayer();
    // During playback the rows stay; only the column under the line moves.
    // A step back (playback wrapped) paints the rows area afresh, so that
    // nothing translucent is painted twice.
    const bool keepRows = quick && fPrevFrame < fCurFrame;
    // In mode 1 without an action this also lays down the background, which DrawRowsArea then
    // leaves alone. It must not run when rows are kept, as it would paint over them.
    if (fMode == 1 && !IsEditingAction(current) && !fRubberBanding && !keepRows)
        DrawRowBands(g, k);
    DrawRuler(canvas, ruler, first, last);
    DrawMarkerRow(canvas, ruler, first, last);
    // While rubber banding just the ruler and marker row are refreshed. The rows, the saved column
    // and the labels stay as the last draw left them.
    if (fRubberBanding)
        return;
    if (keepRows) {
        RestoreFrameColumn(g, k);
    } else {
        DrawRowsArea(canvas, k, first, last);
        DrawRows(g, k, quick);
    }
    SaveFrameColumn(g, k);
    if (IsVisibleFrame(cur)) {
        // The last column may end on the scroll bar's edge: the line stays left of it.
        canvas.SetClip(PF_Rect(ruler.left, ruler.top, ruler.right, k.bottom));
        canvas.SetColor(PF_ColorOps::HighlightColor);
        canvas.Line(TickX(cur), k.top - fMarkerRowHeight, TickX(cur), k.bottom);
    }
    // A quick draw leaves the label column alone, and with it fContentHeight, which is computed
    // there.
    if (!quick)
        DrawLabelColumn(g, k);
}

// Picks the drawing routine by mode: 2 draws curves, 3 draws a sequence of layers, and other
// values draw the standard rows. Each works on an image of the area below the top strip of
// fRowHeight, so y = 0 there is k.top + fRowHeight in the panel.
void TimelineWnd::DrawRows(PF_Graphics* g, const PF_Rect& k, bool quick)
{
    PF_image image;
    g->FillImageWithPixelScaling(&image, PF_Rect(k.left, k.top + fRowHeight, k.right, k.bottom));
    if (!image.HasPixels())
        return;
    if (fMode == 2) {
        DrawCurveMode(&image, quick);
        return;
    }
    if (fMode != 3) {
        DrawStandardMode(&image, quick);
        return;
    }
    PF_Graphics rows(&image);
    // The image is in backing pixels, so this second graphics object needs the panel's scale for
    // coordinates to stay in view units.
    rows.SetViewPixelScaling(BackingScale());
    rows.BeginDraw();
    TimelineCanvas canvas(&rows, fDrawLog);
    fSeqRowCount = 0;
    // Scrolling moves the starting point above the image: a scroll of 40 starts the first layer at
    // y = -40.
    PF_Point cursor(0, -fVScrollPos);
    // Layers are walked from the highest index down, so the last one in the document comes first.
    // Null and invisible layers are passed over.
    for (int i = fDoc->CountLayers() - 1; i >= 0; --i) {
        ZavoLayer* layer = fDoc->Layer(i);
        if (layer && layer->IsVisible())
            DrawSeqLayer(canvas, layer, cursor);
    }
    rows.EndDraw();
}

// Channels mode: the layers' bands behind their rows in multi-layer view.
void TimelineWnd::DrawRowBands(PF_Graphics* g, const PF_Rect& k)
{
    TimelineCanvas canvas(g, fDrawLog);
    // The clip begins at x = 0 instead of k.left, so the bands also run behind the labels.
    // DrawLabelColumn relies on this and does not clear its background in this mode.
    const PF_Rect clip(0, k.top, k.right, k.bottom);
    canvas.SetClip(clip);
    const rgb_color bg = PF_ColorOps::WindowBackground;
    // Testing for no rows here also guards Row(0) in the other branch.
    if (!fMultiLayer || fRows.empty()) {
        canvas.SetColor(bg);
        canvas.FillRect(clip);
    } else {
        // t and b follow the top and bottom of the current band in panel coordinates. Both run one
        // kRowSpacing lower than what is painted, so each use of them for the band's rectangle
        // subtracts it again.
        int t = k.top + fRowHeight + kRowSpacing - fVScrollPos, b = t;
        ZavoLayer* bandLayer = Row(0)->fOwner;
        bool bandShown = false;
        int spacers = 0;
        const auto closeBand = [&]() {
            // Bands that lie wholly above or below the clip are not painted, though b has already
            // advanced past them and the later bands keep their places.
            if (b == t || b - kRowSpacing < clip.top || t - kRowSpacing > clip.bottom)
                return;
            const int label = bandLayer->LabelColor();
            // Label 0 means no color and keeps the plain background. Other labels are blended in
            // at 30 percent: a background of 0.2 and a label component of 1.0 give 0.44.
            const rgb_color band = label == 0 ? bg : Mix(bg, 0.7f, LayerLabelColor(label), 0.3f,
                                                         LayerLabelColor(label).a);
            canvas.SetColor(band);
            canvas.FillRect(PF_Rect(clip.left, std::max(clip.top, t - kRowSpacing), clip.right,
                                    std::min(clip.bottom, b - kRowSpacing)));
            TimelineChannelData* firstRow = nullptr;
            // bandLayer is taken from a row's fOwner, so the search is bound to find a row and
            // firstRow can be used without a null test.
            for (const auto& row : fRows) {
                if (row->fOwner == bandLayer) {
                    firstRow = row.get();
                    break;
                }
            }
            AnimBool& visibility = firstRow->fVisibility;
            // With fewer than two keys the value cannot change over time, so a layer visible at
            // frame 0 needs no tint and the loop over frames is skipped. A single key that hides
            // the layer still goes through the loop.
            if (!(visibility.CountKeys() < 2 && visibility.GetValue(0))) {
                canvas.SetColor(HiddenFrameTint());
                for (int f = fFirstVisible; f <= fLastVisible; ++f) {
                    if (visibility.GetValue(f))
                        continue;
                    // Columns touch without overlapping. With a frame width of 10, the fourth
                    // visible frame covers k.left + 36 to k.left + 45 and the next one starts at
                    // k.left + 46.
                    const int x0 = k.left + 1 + fFrameWidth / 2 + fFrameWidth * (f - fFirstVisible);
                    canvas.FillRect(PF_Rect(x0, t - kRowSpacing, std::min(x0 + fFrameWidth - 1, clip.right),
                                            b - kRowSpacing));
                }
            }
            // A three-pixel separator closes the band at its lower edge. These offsets are literal
            // and continue in the b - 16 used for the fill under the last band, so a change to
            // kRowSpacing has to be carried through to them by hand.
            canvas.SetColor(PF_ColorOps::WidgetHighlight);
            canvas.Line(k.left, b - 19, k.right, b - 19);
            canvas.SetColor(PF_ColorOps::WidgetMark);
            canvas.Line(k.left, b - 18, k.right, b - 18);
            canvas.SetColor(PF_ColorOps::WidgetShadow);
            canvas.Line(k.left, b - 17, k.right, b - 17);
        };
        // A band ends where the owner changes, so the rows of one layer must be adjacent in fRows;
        // a layer split into two runs would get two bands.
        for (int i = 0; i < RowCount(); ++i) {
            const TimelineChannelData& row = *Row(i);
            if (row.fOwner != bandLayer) {
                closeBand();
                // Bottom edges are inclusive, so the next band starts one pixel further down.
                t = b + 1;
                bandShown = false;
                bandLayer = row.fOwner;
            }
            const bool shown = IsChannelVisible(i);
            // b advances by the same steps as y in DrawLabelColumn, and the two must be changed
            // together or the bands drift away from their labels.
            if (shown) {
                b += kRowSpacing;
                bandShown = true;
            }
            if (!row.fInfo.lastInGroup) {
                if (shown)
                    spacers = 0;
            } else if (shown) {
                b += kRowSpacing;
                spacers = 1;
            } else {
                // A hidden last row still closes its group with a gap if rows were shown since the
                // previous gap. In a group of three with just the middle one shown, b moves one
                // step for that row and one for the gap. A wholly hidden group right after a gap
                // adds nothing.
                if (spacers == 0 && bandShown)
                    b += kRowSpacing;
                ++spacers;
            }
        }
        closeBand();
        if (b - kRowSpacing <= clip.bottom) {
            canvas.SetColor(bg);
            canvas.FillRect(PF_Rect(clip.left, b - 16, clip.right, clip.bottom));
        }
    }
    canvas.SetClip(PF_Rect(0, 0, PF_View::Width() - 1, PF_View::Height() - 1));
    // The divider takes the columns lw - 2 and lw - 1. The label image ends at lw - 3, so
    // redrawing the labels does not touch it.
    const int lw = LabelWidth();
    canvas.SetColor(PF_ColorOps::WidgetOutline);
    canvas.Line(lw - 1, k.top, lw - 1, k.bottom);
    canvas.SetColor(PF_ColorOps::WidgetShadow);
    canvas.Line(lw - 2, k.top, lw - 2, k.bottom);
}

// The shading goes down first, then the layer's time marks, play range, current frame and hover
// bars; ticks and numbers come last so that they stay readable. The clip set along the way remains
// in force for DrawMarkerRow.
void TimelineWnd::DrawRuler(TimelineCanvas& canvas, const PF_Rect& r, int first, int last)
{
    const int t = r.top, rb = r.bottom;
    const int fw = fFrameWidth;
    canvas.CachedGradient(r, PF_ColorOps::ButtonGradient1, PF_ColorOps::ButtonGradient2, &fRulerStrip);
    canvas.SetColor(PF_ColorOps::WidgetShadow);
    canvas.Line(r.left, r.top, r.right, r.top);
    canvas.Line(r.left, rb, r.right, rb);
    // The document's range.
    const int start = fDoc->StartFrame(), end = fEndFrame;
    // The shaded range starts out as the whole ruler and is pulled in just where an end is in
    // view. With frames 20 to 60 showing and a document range of 1 to 100, neither edge moves.
    PF_Rect q(r.left, t + 1, r.right, rb - 1);
    if (end <= last)
        q.right = TickX(end);
    if (start >= first)
        q.left = TickX(start);
    // A start past the end (the animation's length standing in for an end
    // of 0, or a file's) is an empty range: it shades no frames.
    if (start <= last && end >= first && start <= end) {
        canvas.SetColor(WithAlpha(PF_ColorOps::Selection, 128));
        canvas.FillRect(q);
    }
    canvas.SetClip(r);
    ZavoLayer* layer = fDoc->SelLayer();
    if (layer && !IsEditingAction(layer)) {
        // Layer time is document time plus this offset, so a layer frame n is found at document
        // frame n - o. With an offset of 10 and a duration of 48, the green start triangle sits at
        // -9 and the red end triangle at 38. The 64-bit subtraction keeps extreme offsets from
        // overflowing.
        const int o = layer->TotalTimingOffset();
        // The tip sits on a whole pixel row, the middle rounded down.
        const float mid = static_cast<float>((t + rb) / 2);
        canvas.SetSmoothing(true);
        canvas.SetColor(rgb_color{0, 128, 0, 255});
        int x = TickX(int64_t{1} - o);
        canvas.FillTriangle(x, t + 1, x, rb - 1, x + fRulerHeight, mid);
        const int d = layer->LayerDuration();
        // A duration of 0 or less gives no end to mark, so just the start triangle is shown.
        if (d > 0) {
            canvas.SetColor(rgb_color{128, 0, 0, 255});
            x = TickX(int64_t{d} - o);
            canvas.FillTriangle(x, t + 1, x, rb - 1, x - fRulerHeight, mid);
        }
        canvas.SetSmoothing(false);
    }
    if (fDraggingLayerTime && fDragLayer) {
        const int n = RoundHalfAway(8.0 / fw * 12.0);
        const int h = rb - t;
        canvas.SetSmoothing(true);
        canvas.SetColor(rgb_color{0, 128, 0, 255});
        // The dots are counted in the dragged layer's own time, so they travel along with the
        // drag. With a frame width of 8 the spacing n is 12, and an offset of 5 puts dots at
        // document frames 7, 19 and 31.
        for (int f = first; f <= last; ++f) {
            if ((int64_t{fDragLayer->TotalTimingOffset()} + f) % n != 0)
                continue;
            const int x = TickX(f);
            canvas.FillOval(PF_Rect(x + 5 - (h + 2) / 2, t + 5, x + h + 1 - 5 - (h + 2) / 2, rb - 5));
        }
        canvas.SetSmoothing(false);
    }
    canvas.SetClip(PF_Rect(0, 0, PF_View::Width() - 1, PF_View::Height() - 1));
    canvas.SetClip(PF_Rect(r.left, t, r.right, KeyframeRect().bottom));
    const int play[2] = {ZavoGlobals::PlayStart, ZavoGlobals::PlayEnd};
    const rgb_color playColors[2] = {{0, 255, 0, 192}, {255, 0, 0, 192}};
    for (int i = 0; i < 2; ++i) {
        // A play limit of 0 or below counts as not set and gets no mark.
        if (play[i] > 0 && IsVisibleFrame(play[i])) {
            canvas.SetColor(playColors[i]);
            canvas.FillRect(PF_Rect(TickX(play[i]) - fw / 2, t + 1, TickX(play[i]) + fw / 2, rb - 1));
        }
    }
    const int cur = fDoc->CurrentFrame();
    if (IsVisibleFrame(cur)) {
        canvas.SetColor(PF_ColorOps::HighlightColor);
        // Four stacked lines form a small arrow pointing down at the current frame: 3 pixels wide
        // just above the ruler's bottom line and 9 pixels wide at its top.
        for (int i = 1; i <= 4; ++i)
            canvas.Line(TickX(cur) - i, rb - i, TickX(cur) + i, rb - i);
    }
    const rgb_color hover = Mix(PF_ColorOps::Selection, 0.75f, PF_ColorOps::HighlightColor, 0.25f,
                                PF_ColorOps::HighlightColor.a);
    for (int f : {fHoverFrame, fDragHoverFrame}) {
        if (!IsVisibleFrame(f))
            continue;
        canvas.SetColor(hover);
        for (int dx = -1; dx <= 1; ++dx)
            canvas.Line(TickX(f) + dx, t, TickX(f) + dx, rb);
    }
    const float fps = fDoc->Fps();
    bool fifths = false;
    for (float rate : {25.0f, 50.0f, 12.5f, 10.0f})
        fifths = fifths || std::fabs(fps - rate) <= 0.1f;
    // Labels are spaced by pixels, in multiples that suit the frame rate: at a frame width of 8
    // the step is 5 for rates near 10, 12.5, 25 or 50 and 6 for others. A width of 16 halves this
    // to 3 in both cases after rounding.
    const int step = RoundHalfAway(8.0 / fw * (fifths ? 5.0 : 6.0));
    for (int f = first; f <= last; ++f) {
        const int x = TickX(f);
        canvas.SetColor(PF_ColorOps::WidgetOutline);
        // Very wide frames can round the step down to 0, for example 48 / 97, and testing it first
        // keeps the remainder from dividing by zero.
        if (step > 0 && f % step == 0) {
            canvas.Line(x, rb, x, rb - 3);
            canvas.SetColor(f == 0 ? PF_ColorOps::HighlightColor : PF_ColorOps::Text);
            canvas.Text(IntText(f).c_str(), PF_App::gRegularFont, PF_Rect(x - 16, t + 1, x + 16, rb), TEXT_CENTER,
                        TEXT_TOP);
        } else {
            canvas.Line(x, rb, x, rb - 1);
        }
    }
}

// Must run after DrawRuler, because it sets no clip of its own. The gradient uses the ruler's two
// colors in reverse order and therefore keeps its own cached strip.
void TimelineWnd::DrawMarkerRow(TimelineCanvas& canvas, const PF_Rect& ruler, int first, int last)
{
    // Drawn in the ruler's clip: the ticks and onion marks of the last column
    // stay off the scroll bar.
    const PF_Rect m(ruler.left, ruler.bottom + 1, ruler.right, ruler.bottom + fMarkerRowHeight);
    canvas.CachedGradient(m, PF_ColorOps::ButtonGradient2, PF_ColorOps::ButtonGradient1, &fMarkerStrip);
    canvas.SetColor(PF_ColorOps::WidgetShadow);
    canvas.Line(m.left, m.bottom, m.right, m.bottom);
    for (int f = first; f <= last; ++f)
        canvas.Line(TickX(f), m.top + 6, TickX(f), m.bottom - 6);
    if (!fDoc->fOnionsEnabled)
        return;
    canvas.SetColor(WithAlpha(PF_ColorOps::HighlightColor, 128));
    for (int f : fDoc->fOnionFrames) {
        // The mark is slightly narrower than a frame so that neighbours stay apart: a frame width
        // of 10 gives 4 pixels either side of the tick, 9 in all.
        if (IsVisibleFrame(f))
            canvas.FillRect(PF_Rect(TickX(f) - (fFrameWidth / 2 - 1), m.top + 2, TickX(f) + (fFrameWidth / 2 - 1),
                                    m.bottom - 2));
    }
}

// Builds up the area behind the rows: fill, hidden-frame tint and waveform, interval lines,
// seconds grid, then markers. The chosen fill color c is passed on, since the line colors are
// derived from it.
void TimelineWnd::DrawRowsArea(TimelineCanvas& canvas, const PF_Rect& k, int first, int last)
{
    canvas.SetClip(PF_Rect(k.left, k.top - fMarkerRowHeight - fRulerHeight, k.right, k.bottom));
    const rgb_color bg = PF_ColorOps::WindowBackground;
    ZavoLayer* layer = fDoc->SelLayer();
    rgb_color c = bg;
    if (IsEditingAction(layer)) {
        const char* action = layer->CurrentAction();
        // A smart bone pose takes precedence over the duration test, so a one-frame smart bone
        // action still gets the smart bone color.
        c = layer->IsSmartBonePose(action)     ? ZavoGlobals::SmartBoneActionCol
            : layer->PoseDuration(action) == 1 ? ZavoGlobals::MorphActionCol
                                               : ZavoGlobals::ActionCol;
    }
    // This replaces an action color picked above instead of blending with it, because the mix
    // starts from the window background.
    if (ZavoGlobals::EditMultipleKeys)
        c = Mix(bg, 0.75f, ZavoGlobals::SelCol, 0.25f, ZavoGlobals::SelCol.a);
    // In mode 1 with neither an action nor multiple-key editing, DrawRowBands has already painted
    // this area and a fill here would wipe out its bands.
    if (IsEditingAction(layer) || ZavoGlobals::EditMultipleKeys || fMode != 1) {
        canvas.SetColor(c);
        canvas.FillRect(k);
    }
    if (fMode != 3) {
        AnimBool* visibility = nullptr;
        int visibilityOffset = 0;
        // The visibility channel held by a row is read with document frames directly. If the
        // selected layer has no row, its own channel is used instead, and that one needs the
        // layer's timing offset added to the frame.
        for (const auto& row : fRows) {
            if (row->fOwner == layer) {
                visibility = &row->fVisibility;
                break;
            }
        }
        if (!visibility && layer) {
            visibility = &layer->fVisibility;
            visibilityOffset = layer->TotalTimingOffset();
        }
        // As in DrawRowBands, a channel that cannot change and is visible needs no tint. In
        // multi-layer view the tint is left to the bands, which use each layer's own visibility.
        const bool tint = visibility && (visibility->CountKeys() >= 2 || !visibility->GetValue(visibilityOffset));
        const rgb_color hidden = HiddenFrameTint();
        const rgb_color wave = Mix(bg, 0.5f, PF_ColorOps::DisabledText, 0.5f, PF_ColorOps::DisabledText.a);
        const int height = k.bottom - k.top + 1;
        const int mid = k.top + height / 2;
        for (int f = first; f <= last; ++f) {
            const int x0 = k.left + 1 + fFrameWidth / 2 + fFrameWidth * (f - first);
            const int x1 = std::min(x0 + fFrameWidth - 1, k.right);
            if (tint && !fMultiLayer && !visibility->GetValue(Saturated(int64_t{f} + visibilityOffset))) {
                canvas.SetColor(hidden);
                canvas.FillRect(PF_Rect(x0, k.top, x1, k.bottom));
            }
            // The frame number indexes fWaveform directly, so negative frames and frames past its
            // length have to be ruled out before the read. Silent frames draw no bar.
            if (fHasWaveform && f >= 0 && f < fWaveformLen && fWaveform[static_cast<size_t>(f)] > 0.000001f) {
                // The bar extends this far above and below the middle: a level of 0.5 in an area
                // 200 pixels high gives 50 pixels each way.
                const int h = RoundHalfAway(fWaveform[static_cast<size_t>(f)] * height * 0.5);
                canvas.SetColor(wave);
                canvas.FillRect(PF_Rect(x0, mid - h, x1, mid + h));
            }
        }
    }
    const PF_ColorVector cv = Vec(c);
    PF_ColorVector a, interval;
    a.Set(0.75f * (1.0f - cv.r) + 0.25f * cv.r, 0.75f * (1.0f - cv.g) + 0.25f * cv.g,
          0.75f * (1.0f - cv.b) + 0.25f * cv.b, cv.a);
    // One fifth of the inverse color gives faint lines on dark and light fills alike: 0.2 becomes
    // 0.32 and 0.9 becomes 0.74.
    interval.Set(0.8f * cv.r + 0.2f * (1.0f - cv.r), 0.8f * cv.g + 0.2f * (1.0f - cv.g),
                 0.8f * cv.b + 0.2f * (1.0f - cv.b), cv.a);
    const int every = ZavoGlobals::TimelineFrameInterval;
    if (every > 0) {
        const int start = fDoc->StartFrame();
        canvas.SetColor(interval.AsColorStruct());
        // Intervals are counted from the document's start frame and none are drawn before it. A
        // start of 1 with an interval of 12 gives lines at 1, 13 and 25.
        for (int u = std::max(first, start); u <= last; ++u) {
            if ((int64_t{u} - start) % every == 0)
                canvas.Line(TickX(u), k.top + fRowHeight, TickX(u), k.bottom);
        }
    }
    DrawSecondsGrid(canvas, k, first, last, c);
    DrawDocumentMarkers(canvas, k, last);
    DrawLayerMarkers(canvas, k, last);
}

// One line per whole second with its label. Rates below one frame a second
// have no seconds grid: the steps would not advance past a frame.
void TimelineWnd::DrawSecondsGrid(TimelineCanvas& canvas, const PF_Rect& k, int first, int last, rgb_color c)
{
    const float fps = fDoc->Fps();
    // Written as a negated comparison so that a rate that is not a number is turned away too.
    if (!(fps >= 1.0f))
        return;
    const PF_ColorVector cv = Vec(c);
    PF_ColorVector a;
    a.Set(0.75f * (1.0f - cv.r) + 0.25f * cv.r, 0.75f * (1.0f - cv.g) + 0.25f * cv.g,
          0.75f * (1.0f - cv.b) + 0.25f * cv.b, cv.a);
    const rgb_color lineA = a.AsColorStruct();
    const rgb_color shadowB = Mix(PF_ColorOps::Shadow1, 0.75f, c, 0.25f, PF_ColorOps::Shadow1.a);
    // Finds the first whole second in view. Rounding can land at most half a second early, so one
    // step forward is enough: at 24 frames a second, a first frame of 30 gives 24 and then 48,
    // while 40 gives 48 at once.
    double t = RoundHalfAway(first / static_cast<double>(fps)) * static_cast<double>(fps);
    if (RoundHalfAway(t) < first)
        t += fps;
    while (t <= last) {
        // t itself stays fractional and just the drawn frame is rounded, so rounding errors do not
        // add up. At 12.5 frames a second the lines fall on 13, 25 and 38.
        const int fr = RoundHalfAway(t);
        canvas.SetColor(lineA);
        canvas.Line(TickX(fr), k.top + fRowHeight, TickX(fr), k.bottom);
        canvas.SetColor(shadowB);
        canvas.Line(TickX(fr) + 1, k.top + fRowHeight, TickX(fr) + 1, k.bottom);
        std::string label;
        if (!ZavoGlobals::UseSMPTE) {
            label = IntText(RoundHalfAway(fr / static_cast<double>(fps)));
        } else {
            const int s = RoundHalfAway(t / fps);
            // Second 3725 reads 01:02:05:00. The frame part is constant because lines are drawn at
            // whole seconds only.
            label = TwoDigits(s / 3600) + ":" + TwoDigits((s / 60) % 60) + ":" + TwoDigits(s % 60) + ":00";
        }
        canvas.SetColor(lineA);
        canvas.Text(label.c_str(), PF_App::gRegularFont,
                    PF_Rect(TickX(fr) - 8, k.top, TickX(fr) + 8, k.top + fRowHeight), TEXT_CENTER, TEXT_CENTER);
        t += fps;
    }
}

// Two lines at the marker, and at its end when it holds, over the rows area;
// a marker on a whole second leaves the seconds label free.
void TimelineWnd::DrawMarkerLines(TimelineCanvas& canvas, const PF_Rect& k, int m, int hold, int label)
{
    // The end of a hold is the marker's frame plus the hold: frame 10 held for 5 ends at 15.
    // Markers that begin before the view are kept as long as this span reaches into it.
    const int x0 = TickX(m), x1 = TickX(int64_t{m} + hold);
    if (x1 < k.left || x0 > k.right)
        return;
    const rgb_color color = LayerLabelColor(label);
    // Below one frame a second there are no whole seconds to keep free.
    const bool seconds = fDoc->Fps() >= 1.0f;
    // Fractional rates are matched by their rounded value, so 29.97 counts as 30 and frame 60
    // leaves room for a label. The cap keeps the conversion to int in range, and a rate of at
    // least 1 keeps the divisor above zero.
    const int nf = seconds ? RoundHalfAway(std::min<double>(fDoc->Fps(), INT_MAX)) : 1;
    const auto lineTop = [&](int64_t frame) { return seconds && frame % nf == 0 ? k.top + fRowHeight : k.top; };
    if (hold > 0) {
        canvas.SetColor(WithAlpha(color, 50));
        canvas.FillRect(PF_Rect(x0, k.top, x1, k.bottom));
    }
    canvas.SetColor(WithAlpha(color, 255));
    canvas.Line(x0, lineTop(m), x0, k.bottom);
    canvas.Line(x0 + 1, lineTop(m), x0 + 1, k.bottom);
    if (hold > 0) {
        canvas.Line(x1, lineTop(int64_t{m} + hold), x1, k.bottom);
        // The second end line is on the left, so the pair stays inside the held span.
        canvas.Line(x1 - 1, lineTop(int64_t{m} + hold), x1 - 1, k.bottom);
    }
}

void TimelineWnd::DrawDocumentMarkers(TimelineCanvas& canvas, const PF_Rect& k, int last)
{
    // The lines belong to the first row and disappear with it, when it is another channel or is
    // not shown.
    if (fRows.empty() || Row(0)->ChannelID() != kDocumentMarkersID || !IsChannelVisible(0))
        return;
    AnimString& markers = fDoc->fTimelineMarkers;
    for (int i = 0; i < markers.CountKeys(); ++i) {
        const int m = markers.GetKeyWhen(i);
        // A key left of the view is still examined, since its hold or its cycle may reach into it.
        // The lower limit bounds the loop over repeats, which walks frame by frame from the key.
        if (m < -100000 || m > last)
            continue;
        InterpSetting s;
        markers.GetKeyInterpByID(i, s);
        // The low four bits of the tags hold the label color, and a marker with label 0 draws
        // nothing.
        if ((s.tags & 15) != 0)
            DrawMarkerLines(canvas, k, m, s.hold, s.tags & 15);
        if (s.interpMode != INTERP_CYCLE)
            continue;
        // A cycle names its target in one of two ways. A val2 of zero or more is the frame itself;
        // otherwise val1 is a distance back from the key, so a key at 40 with a val1 of 10 returns
        // to 30.
        const int target = s.val2 > -0.000001f ? InterpSetting::Nearest(s.val2)
                                               : Saturated(int64_t{m} - InterpSetting::Nearest(s.val1));
        // A marker repeats where the cycle comes back to it, not at every
        // frame that goes on showing it (its hold, or a cycle onto itself).
        int showing = m;
        // The next key ends this key's cycle.
        for (int g = m + 1; g <= last; ++g) {
            if (markers.HasKey(g))
                break;
            const int v = markers.VirtualTime(g, m, target);
            // showing holds the source frame of the previous step and is updated on each pass,
            // even when nothing is drawn. If the source frames run 20, 20, 21, the first and third
            // count as changes and the second does not.
            const bool repeats = v != std::exchange(showing, v);
            if (!repeats || !markers.HasKey(v))
                continue;
            InterpSetting repeated;
            markers.GetKeyInterp(v, repeated);
            if ((repeated.tags & 15) != 0)
                DrawMarkerLines(canvas, k, g, repeated.hold, repeated.tags & 15);
        }
    }
}

void TimelineWnd::DrawLayerMarkers(TimelineCanvas& canvas, const PF_Rect& k, int last)
{
    // Layer markers are looked for in row 1 alone, after the document's row. The channel itself is
    // then read from that row's owner.
    if (RowCount() < 2 || Row(1)->ChannelID() != kLayerMarkersID || Row(1)->fKeys.CountKeys() < 1)
        return;
    AnimString& markers = Row(1)->fOwner->fTimelineMarkers;
    // Keys are stored in the layer's time, and subtracting this offset gives the document frame: a
    // key at 25 with an offset of 10 is drawn at 15.
    const int o = Row(1)->fTimeOffset;
    // The vertical middle of the layer marker row in panel coordinates. It moves down one step for
    // multi-layer view and one more when the document marker row is shown above it.
    int yc = k.top + fRowHeight + 8 - fVScrollPos + (fMultiLayer ? kRowSpacing : 0);
    if (Row(0)->ChannelID() == kDocumentMarkersID && IsChannelVisible(0))
        yc += kRowSpacing;
    // Clamping keeps the box out of the strip of second labels while scrolling. A row scrolled
    // fully out of view has both edges clamped to the same value and is skipped.
    const int top = std::clamp(yc - 8, k.top + fRowHeight, k.bottom);
    const int bottom = std::clamp(yc + 9, k.top + fRowHeight, k.bottom);
    if (top >= bottom)
        return;
    // Takes a document frame, not a channel frame. Unlike the document's markers, a marker without
    // a hold draws nothing here.
    const auto drawBox = [&](int m, const InterpSetting& s) {
        const int label = s.tags & 15;
        if (label == 0 || s.hold <= 0)
            return;
        const int x0 = TickX(m), x1 = TickX(int64_t{m} + s.hold);
        if (x1 < k.left || x0 > k.right)
            return;
        const rgb_color color = LayerLabelColor(label);
        canvas.SetColor(WithAlpha(color, 50));
        canvas.FillRect(PF_Rect(x0, top, x1, bottom));
        canvas.SetColor(WithAlpha(color, 255));
        canvas.FrameRect(PF_Rect(x0, top, x1, bottom));
    };
    for (int i = 0; i < markers.CountKeys(); ++i) {
        const int channelFrame = markers.GetKeyWhen(i);
        const int64_t shown = int64_t{channelFrame} - o;
        if (shown < -100000 || shown > last)
            continue;
        const int m = static_cast<int>(shown);
        InterpSetting s;
        markers.GetKeyInterpByID(i, s);
        drawBox(m, s);
        if (s.interpMode != INTERP_CYCLE)
            continue;
        const int target = s.val2 > -0.000001f ? InterpSetting::Nearest(s.val2)
                                               : Saturated(int64_t{channelFrame} - InterpSetting::Nearest(s.val1));
        // The repeats stop where the channel's frames end, whatever the offset.
        const int lastRepeat = static_cast<int>(std::min<int64_t>(last, int64_t{INT_MAX} - o));
        // showing, target and the arguments to HasKey and VirtualTime are channel frames, while g
        // is a document frame for drawing; g + o converts between them.
        int showing = channelFrame;
        for (int g = m + 1; g <= lastRepeat; ++g) {
            if (markers.HasKey(g + o))
                break;
            const int v = markers.VirtualTime(g + o, channelFrame, target);
            const bool repeats = v != std::exchange(showing, v);
            if (!repeats || !markers.HasKey(v))
                continue;
            InterpSetting repeated;
            markers.GetKeyInterp(v, repeated);
            drawBox(g, repeated);
        }
    }
}

// Playback: the pixels under the current-frame line are kept before it is
// drawn, so that the next playback step puts them back instead of drawing
// the rows again. Every redraw keeps them: a playback step right after a full
// redraw must not put back a column from an older picture.
void TimelineWnd::SaveFrameColumn(PF_Graphics* g, const PF_Rect& k)
{
    const int s = BackingScale();
    // The saved column is measured in backing pixels: 300 view pixels at scale 2 need 600 rows.
    // RestoreFrameColumn repeats this calculation for its size test.
    const int hc = (k.bottom - k.top + 1) * s;
    PF_BaseImage& column = fFrameColumnImage;
    if (!column.HasPixels() || column.fWidth != 1 || column.fHeight != hc || column.fDepth != 32) {
        column.Free();
        // If the image cannot be set up, it is left for RestoreFrameColumn to find without pixels,
        // and no column is put back.
        if (hc < 1 || column.Initialize(1, hc, 32) != PF_BaseImage::kOK)
            return;
        PF_ImageOps::Clear(&column, rgb_color{0, 0, 0, 0});
    }
    // The frame is recorded even when it is out of view, so that a later restore can tell which
    // frame the column belongs to.
    fColumnFrame = fDoc->CurrentFrame();
    // The negative offsets shift the panel so that the frame's column lands at the origin of the
    // one-pixel-wide image.
    if (IsVisibleFrame(fColumnFrame))
        PF_ImageOps::Blit(&g->fImage, &column, -TickX(fColumnFrame) * s, -k.top * s);
}

void TimelineWnd::RestoreFrameColumn(PF_Graphics* g, const PF_Rect& k)
{
    const int s = BackingScale();
    // The column is put back only if the area has kept its height and the column was saved for the
    // very frame being left; otherwise its pixels would belong somewhere else.
    if (fFrameColumnImage.HasPixels() && fFrameColumnImage.fHeight == (k.bottom - k.top + 1) * s &&
        fColumnFrame == fPrevFrame && IsVisibleFrame(fPrevFrame))
        PF_ImageOps::Blit(&fFrameColumnImage, &g->fImage, TickX(fPrevFrame) * s, k.top * s);
}

// Draws the icons and switches for the rows and measures the content height on the way. Its
// coordinates are relative to an image that starts below the top strip, so y matches b in
// DrawRowBands less k.top + fRowHeight.
void TimelineWnd::DrawLabelColumn(PF_Graphics* g, const PF_Rect& k)
{
    fContentHeight = 0;
    const int lw = LabelWidth();
    PF_image image;
    g->FillImageWithPixelScaling(&image, PF_Rect(0, k.top + fRowHeight, lw - 3, PF_View::Height() - 1 - fScrollbarSize));
    if (!image.HasPixels())
        return;
    PF_Graphics column(&image);
    column.SetViewPixelScaling(BackingScale());
    column.BeginDraw();
    TimelineCanvas canvas(&column, fDrawLog);
    // In mode 1 without an action the bands are already painted behind the labels, and clearing
    // would erase them.
    if (fMode != 1 || IsEditingAction(fDoc->SelLayer()))
        column.Clear(PF_ColorOps::WindowBackground);
    if (fMode == 3)
        return;
    int y = (fMultiLayer ? kRowSpacing : 0) - fVScrollPos;
    int spacers = 0, drawn = 0, spacersAdded = 0;
    bool anyDrawn = false;
    for (int i = 0; i < RowCount(); ++i) {
        TimelineChannelData& row = *Row(i);
        // Curve mode lists just the rows that can be graphed.
        const bool shown = IsChannelVisible(i) && (fMode != 2 || row.fInfo.graphable);
        if (shown) {
            rgb_color swatch;
            if (fMode == 2 && GetChannelColor(i, &swatch)) {
                canvas.SetColor(swatch);
                canvas.FillRect(PF_Rect(0, y, 23, y + 16));
                AnimChannel* channel = row.fInfo.subChannelCount == 1 ? row.Channel(0, fDoc, true) : nullptr;
                const int type = channel ? channel->ChannelType() : 0;
                // The graphed vector row shows its components as stripes, each fill covering the
                // lower part of the one before. Three components split the 17 pixels into 5 red, 6
                // green and 6 blue; two split them into 8 red and 9 green.
                if (i == fGraphRow && (type == CHANNEL_VEC2 || type == CHANNEL_VEC3)) {
                    canvas.SetColor(rgb_color{255, 0, 0, 255});
                    canvas.FillRect(PF_Rect(0, y, 23, y + 16));
                    canvas.SetColor(rgb_color{0, 208, 0, 255});
                    canvas.FillRect(PF_Rect(0, y + (type == CHANNEL_VEC3 ? 5 : 8), 23, y + 16));
                    if (type == CHANNEL_VEC3) {
                        canvas.SetColor(rgb_color{0, 0, 255, 255});
                        canvas.FillRect(PF_Rect(0, y + 11, 23, y + 16));
                    }
                }
                // Both frames go over the finished fills, which would otherwise cover them.
                canvas.SetColor(PF_ColorOps::Black);
                canvas.FrameRect(PF_Rect(0, y, 23, y + 16));
                canvas.SetColor(PF_ColorOps::White);
                canvas.FrameRect(PF_Rect(1, y + 1, 22, y + 15));
            }
            // The sub-channel count is tested before channel 0 is asked for. The tint is
            // translucent, so a swatch underneath still shows, and the icon is drawn on top of it.
            if (row.fOwner->IsReferencedLayer() && !row.IsDocumentRow() && row.fInfo.subChannelCount > 0) {
                AnimChannel* channel = row.Channel(0, fDoc, false);
                if (channel && !channel->fRefClean) {
                    canvas.SetColor(WithAlpha(PF_ColorOps::Selection, 128));
                    canvas.FillRect(PF_Rect(0, y, 23, y + 16));
                }
            }
            const PF_image* icon = RowIcon(row.fInfo);
            // A row without an icon is laid out as if it had one of 16 by 16, so its mute switch
            // keeps its place.
            const int iconWidth = icon ? icon->fWidth : 16, iconHeight = icon ? icon->fHeight : 16;
            if (icon)
                canvas.Image(icon, 0, y, row.fInfo.icon);
            // fDimension is checked against 0 to 2 before it indexes the images and names. The
            // mark sits in the icon's lower right corner: one of 8 by 8 on a 24 by 24 icon is
            // drawn at 16, y + 16.
            if (row.fInfo.separableDimensions && row.fSplit && row.fDimension >= 0 && row.fDimension < 3 &&
                fDimensionImages[row.fDimension]) {
                const PF_image* mark = fDimensionImages[row.fDimension];
                static const char* const kNames[3] = {"dimension_x", "dimension_y", "dimension_z"};
                canvas.Image(mark, iconWidth - mark->fWidth, y + iconHeight - mark->fHeight, kNames[row.fDimension]);
            }
            if (row.ChannelID() != kBonePartsID && row.ChannelID() != kSelectedBonePartsID) {
                // -1 selects the partial picture, 1 the off picture, and other values the on
                // picture. The name below follows the same cases and has to be kept in step.
                const PF_image* mute = row.fMuteState == -1 ? fMutePartialImage
                                 : row.fMuteState == 1 ? fMuteOffImage
                                                       : fMuteOnImage;
                const char* name = row.fMuteState == -1 ? "mute_channel_partial"
                                   : row.fMuteState == 1 ? "mute_channel_off"
                                                         : "mute_channel_on";
                if (mute)
                    canvas.Image(mute, 4 + iconWidth, y + 8 - mute->fHeight / 2, name);
            }
            y += kRowSpacing;
            anyDrawn = true;
            ++drawn;
            // Updated at each shown row, so a gap after the last one is not counted. Two groups of
            // two shown rows give 4 rows, 1 gap and 1 spare step, or 6 times kRowSpacing.
            fContentHeight = kRowSpacing * (drawn + spacersAdded + 1);
        }
        // The gaps follow the rule used in DrawRowBands, except that anyDrawn runs across all
        // layers while bandShown starts over with each band.
        if (!row.fInfo.lastInGroup) {
            if (shown)
                spacers = 0;
        } else if (shown) {
            y += kRowSpacing;
            spacers = 1;
            ++spacersAdded;
        } else {
            if (spacers == 0 && anyDrawn) {
                y += kRowSpacing;
                ++spacersAdded;
            }
            ++spacers;
        }
    }
    column.EndDraw();
}
