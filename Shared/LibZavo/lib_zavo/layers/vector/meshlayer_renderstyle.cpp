// The project render style in a vector layer's render: black, sketchy, crayon,
// pen and chalk lines, background-coloured fills, and crayon, hatched, pen and
// chalk fills through a temporary crayon effect. It changes only the pass's
// working values; the layer and its shapes keep their own.
#include "meshlayer.h"

#include "m_brush.h"
#include "m_shape.h"
#include "meshlayer_render_p.h"
#include "pf_colorops.h"
#include "ss_crayon.h"
#include "xgraphics.h"
#include "zavodoc.h"
#include "zavorenderoptions.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kTiny = 1e-6f;
constexpr const char* kFixedBrushName = "Brush502.png";
// Fixed line widths are fractions of the frame height: on a frame 1080 pixels high this one is
// about 2.2 pixels and the crayon width about 11.1.
constexpr float kSketchyLineWidth = 0.002057613f;
constexpr float kCrayonLineWidth = 0.010288066f;
constexpr float kSketchNoiseAmp = 0.012345679f;
constexpr float kSketchNoiseScale = 0.09876543f;
constexpr int kSketchNoiseInterval = 4;
constexpr int kSketchyExtraLines = 5;
constexpr uint8_t kPenLineAlpha = 200;
constexpr rgb_color kChalkLine{255, 255, 255, 220};
constexpr uint8_t kShowThroughAlpha = 220;

// Rounds and caps at 255, so 200 at 0.75 gives 150 and 200 at 1.5 gives 255. The factor must not
// be negative, as there is no lower bound before the cast.
uint8_t Scaled(uint8_t v, float factor)
{
    return static_cast<uint8_t>(std::min(255L, std::lround(v * factor)));
}

// Scales saturation and value, then shifts the value. The shift is done in int and clamped, so a
// value of 5 with offset -10 ends at 0 instead of wrapping to 251. Alpha is taken from the input
// colour, whatever the conversion does with it.
rgb_color WithHsv(rgb_color c, float saturation, float value, int valueOffset)
{
    hsv_color hsv = PF_ColorOps::Rgb2Hsv(c);
    hsv.s = Scaled(hsv.s, saturation);
    const int v = static_cast<int>(Scaled(hsv.v, value)) + valueOffset;
    hsv.v = static_cast<uint8_t>(std::clamp(v, 0, 255));
    rgb_color out = PF_ColorOps::Hsv2Rgb(hsv);
    out.a = c.a;
    return out;
}

// The fixed brush of crayon and chalk lines, when the application has it.
void UseFixedBrush(MeshLayer::RenderPass& rp, bool minimizeRandomness)
{
    M_Brush* brush = meshlayer_render::FindBrush(kFixedBrushName);
    // A missing brush still replaces the style's own, so the line is then stroked plainly; the
    // brush settings stay as they were, which matters little without a brush.
    rp.brush = brush;
    rp.brushMip = nullptr;
    if (!brush)
        return;
    MeshLayerBrushSettings& b = rp.brushSettings;
    // Starts from the defaults so that no setting of the shape's own brush survives.
    b = MeshLayerBrushSettings();
    b.jitter = 6.2831855f;
    b.spacing = 0.45f;
    b.drift = 0.0f;
    b.randomOrder = true;
    b.mergedAlpha = false;
    b.tint = true;
    b.randomize = !minimizeRandomness;
    b.align = false;
    b.isColor = false;
    brush->UpdateImages();
    rp.brushMip = brush->MipMap();
}

// Noise of sketchy, crayon and chalk lines, in the units of this context.
void UseSketchNoise(MeshLayer::RenderPass& rp, bool minimizeRandomness)
{
    // DrawOutline multiplies the amplitude by the line scale again, so dividing here keeps it
    // fixed in pixels: at frame height 1080 it is about 13 for any scale.
    const float L = rp.lineScale;
    rp.noiseAmp = kSketchNoiseAmp / L;
    rp.noiseScale = kSketchNoiseScale / L;
    rp.noiseInterval = kSketchNoiseInterval;
    // With minimized randomness NoiseFrame stays 0 and the noise stands still; otherwise layer
    // frames 0 to 3 share one noise frame and 4 to 7 the next.
    rp.animatedNoise = !minimizeRandomness;
    rp.noisyLines = true;
}

}  // namespace

// Expects the style to be resolved already, since it reads and overwrites the pass's colours, line
// width and brush. Lines are handled before fills because the crayon line derives its colour from
// the fill colour, which the fill part then changes.
void MeshLayer::ApplyRenderStyle(RenderPass& rp)
{
    const ZavoRenderStyle* style = rp.options->renderStyle;
    if (!style)
        return;
    const bool minimize = style->fMinimizeRandomness;
    const float L = rp.lineScale;
    float w = rp.lineWidth;
    rp.lineRenderStyle = false;
    // A forced width also turns on lineRenderStyle, which makes StrokeEdge ignore the widths of
    // the single points.
    auto forcedLine = [&](float width) {
        w = width;
        rp.lineCaps = 0;
        rp.lineRenderStyle = true;
    };
    switch (style->fLineStyle) {
    case ZavoRenderStyle::RS_LINE_NONE:
        w = 0.0f;
        break;
    // Black lines keep their width and their point widths, as no width is forced.
    case ZavoRenderStyle::RS_LINE_BLACK:
        rp.lineCol = rgb_color{0, 0, 0, 255};
        rp.brush = nullptr;
        break;
    case ZavoRenderStyle::RS_LINE_SKETCHY:
        // A shape without an outline must stay without one; the forced width below would otherwise
        // give it a line. The crayon, pen and chalk cases keep the same rule.
        if (w <= kTiny)
            break;
        rp.lineCol = rgb_color{0, 0, 0, 255};
        UseSketchNoise(rp, minimize);
        rp.extraSketchy = true;
        rp.extraLines = kSketchyExtraLines;
        rp.brush = nullptr;
        forcedLine(kSketchyLineWidth / L);
        break;
    case ZavoRenderStyle::RS_LINE_CRAYON: {
        if (w <= kTiny)
            break;
        // A filled shape gets a line slightly darker than its fill. Without a fill the line keeps
        // its own colour, except that pure black is replaced by the last colour a crayon line
        // used.
        rgb_color colour = rp.lineCol;
        if (rp.hasFill)
            colour = WithHsv(rp.fillCol, 1.0f, 1.0f, -10);
        else if (colour.r == 0 && colour.g == 0 && colour.b == 0)
            colour = fLastRenderColor;
        // Kept in the layer beyond this pass, so the order in which shapes are rendered can decide
        // the colour of a later black line.
        fLastRenderColor = colour;
        colour.a = 255;
        rp.lineCol = WithHsv(colour, 0.75f, 1.0f, 0);
        UseFixedBrush(rp, minimize);
        UseSketchNoise(rp, minimize);
        rp.extraSketchy = false;
        rp.extraLines = 0;
        forcedLine(kCrayonLineWidth / L);
        break;
    }
    case ZavoRenderStyle::RS_LINE_PEN:
        if (w <= kTiny)
            break;
        rp.lineCol.a = kPenLineAlpha;
        rp.brush = nullptr;
        rp.noisyLines = false;
        rp.extraLines = 0;
        forcedLine(kCrayonLineWidth / L);
        break;
    case ZavoRenderStyle::RS_LINE_CHALK:
        if (w <= kTiny)
            break;
        rp.lineCol = kChalkLine;
        UseFixedBrush(rp, minimize);
        UseSketchNoise(rp, minimize);
        rp.extraSketchy = false;
        rp.extraLines = 0;
        forcedLine(kCrayonLineWidth / L);
        break;
    default:
        break;
    }
    rp.lineWidth = w;
    // The mip map belongs to the brush that was just dropped.
    if (!rp.brush)
        rp.brushMip = nullptr;

    const float crayonScale = rp.r * rp.crayonZoom;
    const int fill = style->fFillStyle;
    // Without a fill no crayon is made, yet the fill cases below still run, which is why they test
    // the pointer.
    const bool wantsCrayon = rp.hasFill && (fill == ZavoRenderStyle::RS_FILL_CRAYON ||
                                            fill == ZavoRenderStyle::RS_FILL_HATCHED ||
                                            fill == ZavoRenderStyle::RS_FILL_PEN || fill == ZavoRenderStyle::RS_FILL_CHALK);
    // Made only for a crayon fill. The strokes follow the pass's seeded
    // generator, or with minimized randomness the layer's own random number, so
    // a frame renders alike every time.
    std::unique_ptr<SS_Crayon> crayon;
    if (wantsCrayon) {
        // Drawing a number advances the context's generator, so an extra draw here would change
        // whatever is drawn from it afterwards.
        crayon = std::make_unique<SS_Crayon>(minimize ? static_cast<uint32_t>(fRandomNum) : rp.g->fRandom.genrand_int32());
        crayon->fReduceRandomization = minimize;
    }
    // Sets both the value stored for frame 0 and the current one, so the setting holds without the
    // channel being evaluated first.
    auto set = [](AnimVal& channel, float v) {
        channel.SetValue(0, v);
        channel.value = v;
    };
    switch (fill) {
    case ZavoRenderStyle::RS_FILL_BACKGROUND:
    case ZavoRenderStyle::RS_FILL_BACKGROUND_SHOWTHROUGH: {
        const rgb_color back = rp.doc->fBackCol;
        // Only the colour comes from the background; the fill keeps its own opacity.
        rp.fillCol = rgb_color{back.r, back.g, back.b, rp.fillCol.a};
        if (fill == ZavoRenderStyle::RS_FILL_BACKGROUND_SHOWTHROUGH)
            rp.fillCol.a = std::min(rp.fillCol.a, kShowThroughAlpha);
        break;
    }
    case ZavoRenderStyle::RS_FILL_CRAYON:
        if (crayon)
            set(crayon->fDensity, 0.9f * crayonScale);
        rp.fillCol = WithHsv(rp.fillCol, 0.75f, 1.0f, 0);
        break;
    case ZavoRenderStyle::RS_FILL_HATCHED: {
        // The density depends on the original colour, so it is copied before the fill turns grey.
        // Darker fills are hatched more densely: black gives 0.5 times the scale, white 0.
        const rgb_color c = rp.fillCol;
        if (crayon) {
            set(crayon->fLineWidth, kSketchyLineWidth);
            set(crayon->fDensity, (0.5f - (c.r + c.g + c.b) / 3.0f / 255.0f * 0.5f) * crayonScale);
            crayon->fClearBackground = true;
            crayon->fHatched = true;
            crayon->fBrushStrokes = false;
        }
        rp.fillCol = rgb_color{128, 128, 128, c.a};
        break;
    }
    case ZavoRenderStyle::RS_FILL_PEN:
        if (crayon) {
            set(crayon->fLineWidth, 0.020576132f);
            set(crayon->fDensity, 1.8f * crayonScale);
            crayon->fBrushStrokes = false;
            crayon->fStrokeOpacity = 64;
            crayon->fPenStrokes = true;
        }
        break;
    case ZavoRenderStyle::RS_FILL_CHALK:
        if (crayon)
            set(crayon->fDensity, 0.9f * crayonScale);
        rp.fillCol = WithHsv(rp.fillCol, 0.5f, 0.5f, 0);
        rp.fillCol.a = std::min(rp.fillCol.a, kShowThroughAlpha);
        break;
    default:
        break;
    }
    if (!crayon)
        return;
    // The pass owns the effect from here on, and the layer's own effects are not touched.
    rp.crayon = std::move(crayon);
    rp.crayonStyle = true;
}
