// TimelineWnd: the sequencer mode, one row per layer with its time span as
// blocks, and the picking of those rows.
#include "timelinewnd.h"

#include "animbool.h"
#include "animstring.h"
#include "audiolayer.h"
#include "grouplayer.h"
#include "imagelayer.h"
#include "pf_app.h"
#include "pf_audioextractor.h"
#include "pf_basewidget.h"
#include "pf_colorops.h"
#include "pf_colorvector.h"
#include "pf_font.h"
#include "pf_graphics.h"
#include "pf_imageops.h"
#include "saturatedframe.h"
#include "switchlayer.h"
#include "timelinecanvas.h"
#include "zavodoc.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace {

// Halves go away from zero on both sides: 2.5 gives 3, and -2.5 gives -floor(3.0), which is -3.
int RoundHalfAway(double v) { return static_cast<int>(v < 0 ? -std::floor(0.5 - v) : std::floor(v + 0.5)); }

// Averages red, green and blue only; the result's alpha is the caller's, not a mix of the two.
rgb_color Midpoint(rgb_color a, rgb_color b, uint8_t alpha)
{
    PF_ColorVector x, y, m;
    x.Set(a);
    y.Set(b);
    m.Set((x.r + y.r) / 2.0f, (x.g + y.g) / 2.0f, (x.b + y.b) / 2.0f, alpha / 255.0f);
    return m.AsColorStruct();
}

// The sample rate is tested too because DrawSeqBlocks divides by it to get the sound's length.
bool HasSamples(const PF_AudioExtractor* extractor)
{
    return extractor && extractor->fSamples && extractor->fSampleCount > 0 && extractor->fSampleRate > 0;
}

// An audio layer, or an image layer with sound, that holds sample data.
AudioLayer* SoundOf(ZavoLayer* layer)
{
    // The type has to be tested before the cast, since static_cast checks nothing at run time.
    const int type = layer->LayerType();
    if (type != LT_AUDIO && type != LT_IMAGE)
        return nullptr;
    auto* sound = static_cast<AudioLayer*>(layer);
    return HasSamples(sound->Extractor()) ? sound : nullptr;
}

// The right edge of a layer's span from its left edge: a sound or a movie may
// be any number of frames long, so the sum is kept in reach of the drawing.
int SpanRight(int left, int frameWidth, int duration)
{
    // The sum is made in 64 bits and clamped before it is narrowed. A duration of zero or less
    // counts as 999999 frames. The edge is that of the last frame, not past it: left 20, width 10
    // and duration 5 give 20 + 10 * 4 = 60.
    constexpr int64_t kFar = int64_t{1} << 26;
    const int64_t frames = duration > 0 ? duration : 999999;
    return static_cast<int>(std::clamp(int64_t{left} + int64_t{frameWidth} * (frames - 1), -kFar, kFar));
}

// Drawing and picking both take their children from here, so a row and the layer found under it
// stay the same.
ZavoLayer* ChildForRow(GroupLayer* group, int i)
{
    return group->IsLayerOrdered() ? group->LayerByDepth(i) : group->Layer(i);
}

bool IsExpandedGroup(ZavoLayer* layer)
{
    return layer->IsGroupType() && static_cast<GroupLayer*>(layer)->IsExpanded();
}

// The layer's type icon, an index into the panel's type images; -1 for none.
int TypeImageIndex(ZavoLayer* layer)
{
    // By layer type, from LT_VECTOR; a switch layer picks its own below.
    static constexpr int kByType[11] = {0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11};
    // The table leaves out index 5, which is kept for a switch layer in frame-by-frame form.
    constexpr int kFrameByFrame = 5;
    const int type = layer->LayerType();
    // This range also guards the table lookup, so a layer type added outside it gives no icon
    // until both the range and the table cover it.
    if (type < LT_VECTOR || type > LT_TEXT)
        return -1;
    if (type == LT_SWITCH && static_cast<SwitchLayer*>(layer)->IsFBFLayer())
        return kFrameByFrame;
    return kByType[type - LT_VECTOR];
}

}  // namespace

// Draws one row at cursor.y, moves the cursor down by a row, then calls itself for the visible
// children of an expanded group. The one cursor is shared through the whole recursion, so each
// call continues below the last row drawn. Within a row, later parts cover earlier ones: blocks,
// switch spans, waveform, icon and name.
void TimelineWnd::DrawSeqLayer(TimelineCanvas& canvas, ZavoLayer* layer, PF_Point& cursor)
{
    const PF_Font* font = PF_App::gRegularFont;
    // The corner radius grows with the font: at height 11, or with no font, the factor is 1; at
    // height 22 and roundness 1 it is 2 * 3 = 6.
    const int radius = RoundHalfAway((font ? font->FontHeight() : 11) / 11.0 *
                                     (2.0 * PF_BaseWidget::gWidgetRoundness + 1.0));
    const int top = cursor.y, bottom = top + fSeqRowHeight - 1;
    ++fSeqRowCount;
    canvas.SetSmoothing(true);
    DrawSeqBlocks(canvas, layer, top, bottom, radius);
    DrawSwitchSpans(canvas, layer, top, bottom, radius);
    canvas.SetSmoothing(false);
    // An image layer with sound gets its blocks from the sound as well, but no waveform.
    AudioLayer* sound = layer->LayerType() == LT_AUDIO ? SoundOf(layer) : nullptr;
    if (sound)
        DrawSeqWaveform(canvas, sound, top, bottom);
    const int o = layer->TotalTimingOffset();
    const int d = layer->LayerDuration();
    // A layer frame shows at that frame minus the offset, so with an offset of -10 the layer's
    // frame 1 lies at timeline frame 11.
    const int left = FrameX(int64_t{1} - o, fFirstVisible);
    const int right = SpanRight(left, fFrameWidth, d);
    if (o != 0 && d == -1) {
        canvas.SetColor(rgb_color{0, 128, 0, 255});
        canvas.SetPenWidth(5);
        canvas.Line(left - fFrameWidth, top + radius, left - fFrameWidth, bottom - radius);
        // The canvas keeps its pen width, so it is set back before other lines are drawn.
        canvas.SetPenWidth(1);
    }
    const int typeImage = TypeImageIndex(layer);
    const char* imageName = typeImage >= 0 ? kLayerTypeImageNames[typeImage] : nullptr;
    const PF_image* icon = typeImage >= 0 ? fLayerTypeImages[typeImage] : nullptr;
    // When the span starts left of the view, the icon and the name after it stay at one frame
    // width: left -200 with width 10 gives 10, while left 40 gives 48.
    const int iconX = std::max(left + 8, fFrameWidth);
    const int iconWidth = icon ? icon->fWidth : 0;
    if (icon)
        canvas.Image(icon, iconX, top + fSeqRowHeight / 2 - icon->fHeight / 2, imageName);
    PF_Font* nameFont = PF_App::gRegularFont;
    rgb_color nameColor = PF_ColorOps::Text;
    // The order sets the priority: a selected layer looks selected even if it is also render-only
    // or edit-only.
    if (layer == fDoc->SelLayer()) {
        nameColor = PF_ColorOps::SelectedText;
        nameFont = PF_App::gBoldFont;
    } else if (layer->IsRenderOnly()) {
        nameColor = PF_ColorOps::DisabledText;
        nameFont = PF_App::gItalicFont;
    } else if (layer->IsEditOnly()) {
        nameColor = PF_ColorOps::DisabledText;
    }
    canvas.SetColor(nameColor);
    canvas.Text(ImageLayer::NameOf(*layer).Buffer(), nameFont, PF_Rect(iconX + 8 + iconWidth, top, right, bottom), TEXT_LEFT,
                TEXT_CENTER);
    cursor.y += fSeqRowHeight;
    // PickSubLayer descends by the same test. If only one of the two changes, the rows picked no
    // longer match those drawn.
    if (layer->LayerType() < LT_GROUP || layer->LayerType() > LT_PARTICLE || !IsExpandedGroup(layer))
        return;
    auto* group = static_cast<GroupLayer*>(layer);
    // The highest index gets the top row; PickSubLayer walks in the same direction.
    for (int i = group->CountLayers() - 1; i >= 0; --i) {
        ZavoLayer* child = ChildForRow(group, i);
        if (child && child->IsVisible())
            DrawSeqLayer(canvas, child, cursor);
    }
}

// The spans in which the layer shows (or its sound plays), as blocks.
void TimelineWnd::DrawSeqBlocks(TimelineCanvas& canvas, ZavoLayer* layer, int top, int bottom, int radius)
{
    const int first = fFirstVisible, last = fLastVisible;
    const int o = layer->TotalTimingOffset();
    const int d = layer->LayerDuration();
    const auto x = [&](int64_t frame) { return FrameX(frame, first); };
    const int layerRight = SpanRight(x(int64_t{1} - o), fFrameWidth, d);
    AnimBool& visibility = layer->fVisibility;
    // With sound, the blocks depend on both the audio time and the visibility, so the view is
    // scanned frame by frame. Other layers need only their visibility keys.
    if (AudioLayer* sound = SoundOf(layer)) {
        const PF_AudioExtractor* extractor = sound->Extractor();
        const float length = static_cast<float>(extractor->fFrames) / static_cast<float>(extractor->fSampleRate);
        const float frameLength = 1.0f / fDoc->Fps();
        const auto t = [&](int f) { return sound->FrameToAudioTime(f, frameLength); };
        // The state just before the view tells whether a block is already running. The small
        // negative tolerance lets a time rounded slightly below zero count as the start of the
        // sound.
        bool playing = t(first - 1) < length && t(first - 1) >= -0.000001f;
        // A block already running starts four frames before the view, which puts its left end
        // outside the first visible frame.
        int s = first - 4;
        for (int f = first; f <= last; ++f) {
            // Visibility keys are in layer time, so the offset is added back to the timeline
            // frame, saturated in case the sum leaves the int range.
            if (playing && (t(f) > length || !visibility.GetValue(Saturated(int64_t{f} + o)))) {
                DrawSeqBlock(canvas, layer, PF_Rect(x(s), top, x(f), bottom), radius, 0);
                playing = false;
            } else if (!playing && t(f) >= -0.000001f && t(f) < length) {
                playing = visibility.GetValue(Saturated(int64_t{f} + o));
                if (playing)
                    s = f;
            }
        }
        if (playing)
            DrawSeqBlock(canvas, layer, PF_Rect(x(s), top, x(last + 4), bottom), radius, 0);
        return;
    }
    const int keys = visibility.CountKeys();
    // Pass -1 stands for the span before the first key; the others each run from one key to the
    // next. A layer without keys gets no block here.
    for (int k = -1; k < keys; ++k) {
        int start = 0;
        if (k == -1) {
            // The test for no keys must precede GetKeyWhen(0).
            if (d != -1 || keys < 1 || o == visibility.GetKeyWhen(0))
                continue;
            start = o;
        } else {
            start = visibility.GetKeyWhen(k);
        }
        if (!visibility.GetValue(start))
            continue;
        // Keys at 1 and 25 with an offset of -10 give a block from frame 11 to frame 35. The last
        // key's block runs to the end of the layer.
        const int right = k + 1 < keys ? x(int64_t{visibility.GetKeyWhen(k + 1)} - o) : layerRight;
        // The span before the first key runs from frame 0 to that key; with a
        // positive offset it would come out inverted, so it is normalised.
        PF_Rect block(x(int64_t{start} - o), top, right, bottom);
        if (block.right < block.left)
            std::swap(block.left, block.right);
        // Only the span before the first key passes a phase of its own; 0 makes DrawSeqBlock align
        // the pattern to the block's left edge.
        DrawSeqBlock(canvas, layer, block, radius, k == -1 ? -int64_t{fFrameWidth} * o : 0);
    }
}

void TimelineWnd::DrawSeqBlock(TimelineCanvas& canvas, ZavoLayer* layer, PF_Rect r, int radius, int64_t phase)
{
    if (layer != fDoc->SelLayer()) {
        const rgb_color fill = PF_ColorOps::WidgetFill;
        canvas.GradientFill(r, radius, fill, Midpoint(fill, PF_ColorOps::WidgetShadow, fill.a));
        canvas.SetColor(PF_ColorOps::WidgetOutline);
        canvas.FrameRoundedRect(r, radius);
        return;
    }
    canvas.SetColor(PF_ColorOps::Selection);
    canvas.FillRoundedRect(r, radius);
    // The pattern appears only on the layer being dragged, and only once fSeqUndoPending is off.
    if (fDraggingSeqLayer && fDragLayer == layer && !fSeqUndoPending && fSequenceMoverImage) {
        // Insetting by the radius keeps the pattern off the rounded corners. In a block narrower
        // than two radii the edges cross, hence the swaps.
        PF_Rect inset(r.left + radius, r.top + radius, r.right - radius, r.bottom - radius);
        if (inset.right < inset.left)
            std::swap(inset.left, inset.right);
        if (inset.bottom < inset.top)
            std::swap(inset.top, inset.bottom);
        PF_Graphics* g = canvas.Graphics();
        const int scale = std::max(1, g->fViewPixelScaling);
        // The image is measured in pixels and the block in view units, with inclusive edges: 800
        // pixels at scale 2 give 0 to 399.
        const PF_Rect bounds(0, 0, g->fImage.fWidth / scale - 1, g->fImage.fHeight / scale - 1);
        // A block may reach millions of units beyond the view, so it is cut to the image before an
        // area is taken from it; an empty result is skipped.
        const PF_Rect clipped(std::max(inset.left, bounds.left), std::max(inset.top, bounds.top),
                              std::min(inset.right, bounds.right), std::min(inset.bottom, bounds.bottom));
        if (clipped.left <= clipped.right && clipped.top <= clipped.bottom) {
            PF_image area;
            g->FillImageWithPixelScaling(&area, clipped);
            // Only the phase within one tile counts; a far offset makes it large.
            const int64_t shift = (phase ? phase : r.left) - int64_t{clipped.left};
            // The lower bound of 1 keeps the modulo from dividing by zero. With a 32-wide tile, a
            // block at -500 clipped to 0 gives a shift of -500 % 32 = -20.
            const int tile = std::max(1, fSequenceMoverImage->fWidth);
            if (area.HasPixels())
                PF_ImageOps::TileImageAlpha(fSequenceMoverImage, &area, static_cast<int>(shift % tile), 0);
        }
    }
    // The outline comes last so that it lies over the fill and the pattern.
    canvas.SetColor(PF_ColorOps::WidgetOutline);
    canvas.FrameRoundedRect(r, radius);
}

// Children of a switch layer: where the switch selects them.
void TimelineWnd::DrawSwitchSpans(TimelineCanvas& canvas, ZavoLayer* layer, int top, int bottom, int radius)
{
    GroupLayer* parent = layer->Parent();
    if (!parent || parent->LayerType() != LT_SWITCH)
        return;
    AnimString& values = *static_cast<SwitchLayer*>(parent)->SwitchValues();
    // Switch keys are in the parent's time, so they use the parent's offset, while the end of the
    // last span comes from the layer's own offset and duration.
    const int p = parent->TotalTimingOffset();
    const int d = layer->LayerDuration();
    const auto x = [&](int64_t frame) { return FrameX(frame, fFirstVisible); };
    const int layerRight = SpanRight(x(int64_t{1} - layer->TotalTimingOffset()), fFrameWidth, d);
    rgb_color color = PF_ColorOps::Selection;
    // Swapping green and blue sets these spans apart from a selected block: (50, 100, 200) becomes
    // (50, 200, 100).
    std::swap(color.g, color.b);
    canvas.SetColor(color);
    const int count = values.CountKeys();
    for (int k = 0; k < count; ++k) {
        int w = values.GetKeyWhen(k);
        if (w < 1) {
            const bool lastKey = k == count - 1;
            // Of the keys before frame 1, only the one still in force after frame 1 counts. Keys
            // at 0 and 12 give a span from 1 to 12; with keys at 0 and 1, the first is skipped.
            if (!lastKey && values.GetKeyWhen(k + 1) <= 1)
                continue;
            w = 1;
        }
        const char* selected = values.GetValue(w);
        // The null test must come first, as a std::string cannot be built from null. The match is
        // by name, so siblings that share a name all show the span.
        if (!selected || std::string(selected) != layer->Name())
            continue;
        const int right = k + 1 < count ? x(int64_t{values.GetKeyWhen(k + 1)} - p) : layerRight;
        // The span is two units shorter at top and bottom, which leaves the layer's own block
        // visible around it.
        canvas.FillRoundedRect(PF_Rect(x(int64_t{w} - p), top + 2, right, bottom - 2), radius);
    }
}

void TimelineWnd::DrawSeqWaveform(TimelineCanvas& canvas, AudioLayer* layer, int top, int bottom)
{
    const PF_AudioExtractor* extractor = layer->Extractor();
    const float peak = layer->MaxAmplitude();
    const float fps = fDoc->Fps();
    canvas.SetColor(Midpoint(PF_ColorOps::WindowBackground, PF_ColorOps::DisabledText, PF_ColorOps::DisabledText.a));
    // Dividing by 2.1 rather than 2 leaves a little room at full amplitude. A row 21 high gives
    // 10, so a frame at half the peak reaches 5 up and 5 down from the middle.
    const float half = static_cast<float>(bottom - top + 1) / 2.1f;
    const int middle = (top + bottom) / 2;
    for (int f = fFirstVisible; f <= fLastVisible; ++f) {
        const int x = fFrameWidth * (f - fFirstVisible + 1);
        const float t = layer->FrameToAudioTime(f + 1, 1.0f / fps) * layer->PlaybackRate();
        const int a = RoundHalfAway(extractor->GetRMSAmplitude(t, 1.0f / fps) * half / peak);
        // A frame whose bar rounds to zero draws nothing, so quiet stretches have no centre line.
        if (a > 0)
            canvas.FillRect(PF_Rect(x, middle - a, x + fFrameWidth - 1, middle + a));
    }
}

// Repeats the row walk of DrawSeqLayer without drawing. The cursor must enter at the top of the
// group's first child row; on a miss it leaves just below the group's last row. The group itself
// is not tested, and it must be a group layer because the cast is unchecked.
ZavoLayer* TimelineWnd::PickSubLayer(PF_Point point, ZavoLayer* group, PF_Point* cursor)
{
    auto* layers = static_cast<GroupLayer*>(group);
    for (int i = layers->CountLayers() - 1; i >= 0; --i) {
        ZavoLayer* child = ChildForRow(layers, i);
        if (!child || !child->IsVisible())
            continue;
        // The range is half open, so neighbouring rows never both match: a row 20 high at 40 takes
        // 40 to 59.
        if (cursor->y <= point.y && point.y < cursor->y + fSeqRowHeight)
            return child;
        cursor->y += fSeqRowHeight;
        if (child->LayerType() >= LT_GROUP && child->LayerType() <= LT_PARTICLE && IsExpandedGroup(child)) {
            // The nested call moves the same cursor past all the child's rows, so the next sibling
            // is tested at its right place.
            if (ZavoLayer* found = PickSubLayer(point, child, cursor))
                return found;
        }
    }
    return nullptr;
}
