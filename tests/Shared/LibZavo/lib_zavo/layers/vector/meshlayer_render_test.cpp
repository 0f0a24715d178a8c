#include "meshlayer.h"

#include "m_brush.h"
#include "m_shapestyle.h"
#include "m_style.h"
#include "meshlayer_render_p.h"
#include "meshrendersupport.h"
#include "pf_arraylist.h"
#include "pf_imageio.h"
#include "pf_imageops.h"
#include "ss_crayon.h"
#include "zavoglobals.h"
#include "zavorendermgr.h"
#include "zavorenderoptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// The scenes were laid out for a view 4.3 units high; the default camera shows 2.
constexpr float kView = 1.0f / 2.15f;

constexpr rgb_color kRed{220, 30, 40, 255};
constexpr rgb_color kBlue{30, 60, 200, 255};
constexpr rgb_color kGreen{40, 170, 60, 255};
constexpr rgb_color kBlack{0, 0, 0, 255};

std::vector<PF_Vector2> Star(PF_Vector2 centre, float outer, float inner, int spikes)
{
    std::vector<PF_Vector2> points;
    for (int i = 0; i < 2 * spikes; ++i) {
        const float angle = 3.14159265f * i / spikes + 0.3f;
        const float r = i % 2 ? inner : outer;
        points.emplace_back(centre.x + r * std::cos(angle), centre.y + r * std::sin(angle));
    }
    return points;
}

std::vector<PF_Vector2> Square(PF_Vector2 centre, float half)
{
    return {{centre.x - half, centre.y - half},
            {centre.x + half, centre.y - half},
            {centre.x + half, centre.y + half},
            {centre.x - half, centre.y + half}};
}

// Concave stars, a star with a square hole, and a smooth blob.
void FillScene(MeshScene& scene)
{
    const int star = scene.AddCurve(Star({-1.3f, 0.6f}, 0.95f, 0.38f, 5), true, 0.0f);
    SetFill(scene.AddShape({star}, true, false), kRed);
    const int outer = scene.AddCurve(Star({1.1f, 0.6f}, 1.05f, 0.52f, 7), true, 0.0f);
    const int hole = scene.AddCurve(Square({1.1f, 0.6f}, 0.2f), true, 0.0f);
    SetFill(scene.AddShape({outer, hole}, true, false), kBlue);
    const int blob = scene.AddCurve({{-0.8f, -1.4f}, {0.2f, -1.0f}, {0.6f, -1.6f}, {-0.4f, -1.9f}}, true, 0.8f);
    SetFill(scene.AddShape({blob}, true, false), kGreen);
}

TEST(MeshLayerRender, OpaqueFillsAgreeWithCairoFillingTheSameControlPoints)
{
    MeshScene scene(kView);
    FillScene(scene);
    for (bool direct : {false, true}) {
        SCOPED_TRACE(direct ? "direct" : "offscreen");
        RenderRun run;
        run.background = rgb_color{0, 0, 0, 0};
        run.useDirect = direct;
        run.Render(scene);
        const std::unique_ptr<PF_BaseImage> reference = CairoFill(scene);
        DumpImage(run.target, direct ? "fills-direct" : "fills");
        DumpImage(*reference, "fills-cairo");
        EXPECT_GE(AlphaOverlap(run.target, *reference), 0.99);
    }
}

TEST(MeshLayerRender, OpaquePlainShapesGiveTheSamePixelsDirectlyAndThroughTheOffscreen)
{
    MeshScene scene(kView);
    FillScene(scene);
    const int ring = scene.AddCurve(Star({0.0f, 0.0f}, 0.6f, 0.56f, 9), true, 0.6f);
    SetLine(scene.AddShape({ring}, false, true), kBlack, 0.01f);
    RenderRun offscreen;
    offscreen.Render(scene);
    RenderRun direct;
    direct.useDirect = true;
    direct.Render(scene);
    // The two blends round apart by at most one step of a byte.
    EXPECT_LE(MaxByteDifference(offscreen.target, direct.target), 1);
}

// Noise, sketch lines, per-point widths and textures all in one layer.
void SketchScene(MeshScene& scene)
{
    FillScene(scene);
    const int wave = scene.AddCurve({{-1.8f, -0.2f}, {-0.8f, 0.2f}, {0.2f, -0.4f}, {1.6f, 0.0f}}, false, 0.7f);
    M_Shape* line = scene.AddShape({wave}, false, true);
    SetLine(line, kBlack, 0.012f);
    SetWidth(scene.Mesh().Point(scene.Mesh().Curve(wave)->PointIndexAt(1)), 2.5f);
    for (int i = 0; i < 3; ++i)
        SetLine(scene.Mesh().Shape(i), rgb_color{20, 20, 20, 160}, 0.006f), scene.Mesh().Shape(i)->fHasOutline = true;
    scene.layer->fNoisyLines = true;
    scene.layer->fNoisyShapes = true;
    scene.layer->fExtraSketchy = true;
    scene.layer->fExtraLines = 3;
    scene.layer->fAnimatedNoise = true;
}

TEST(MeshLayerRender, RenderingTheSameFrameTwiceIsByteIdentical)
{
    MeshScene scene(kView);
    SketchScene(scene);
    scene.layer->fFillTexturePath = PF_Path(FixturePath("paper.png").c_str());
    RenderRun first, second;
    first.Render(scene);
    // Another context history in between must not matter either.
    second.g.fRandom.Seed(999);
    second.Render(scene);
    DumpImage(first.target, "sketch");
    EXPECT_TRUE(SameBytes(first.target, second.target));
}

// A line takes its width profile only from an open curve: a closed curve has
// no progress from its first point to its last to lay along the line.
TEST(MeshLayerRender, OnlyAnOpenCurveServesAsAWidthProfile)
{
    const auto render = [](int profile, RenderRun& run) {
        MeshScene scene(kView);
        const int wave = scene.AddCurve({{-1.8f, -0.2f}, {-0.8f, 0.6f}, {0.2f, -0.6f}, {1.6f, 0.0f}}, false, 0.7f);
        SetLine(scene.AddShape({wave}, false, true), kBlack, 0.03f);
        const int zigzag = scene.AddCurve({{0.0f, 0.0f}, {0.25f, 0.1f}, {0.5f, 0.0f}}, false, 0.0f);
        const int ring = scene.AddCurve(Square({0.0f, 1.5f}, 0.1f), true, 0.0f);
        const int ids[] = {-1, zigzag, ring};
        scene.Mesh().Curve(wave)->SetProfileCurveID(ids[profile]);
        run.Render(scene);
    };
    RenderRun plain, zigzag, ring;
    render(0, plain);
    render(1, zigzag);
    render(2, ring);
    EXPECT_FALSE(SameBytes(zigzag.target, plain.target));
    EXPECT_TRUE(SameBytes(ring.target, plain.target));
}

TEST(MeshLayerRender, NoiseIntervalBelowOneCountsAsOne)
{
    MeshScene a(kView), b(kView);
    SketchScene(a);
    SketchScene(b);
    a.doc.SetCurFrame(5, false, kMuteHonoured);
    b.doc.SetCurFrame(5, false, kMuteHonoured);
    a.layer->fNoiseInterval = 0;  // as a damaged document may hold it
    b.layer->fNoiseInterval = 1;
    RenderRun ra, rb;
    ra.Render(a);
    rb.Render(b);
    EXPECT_TRUE(SameBytes(ra.target, rb.target));
}

TEST(MeshLayerRender, ShapesWithNonFinitePointsDrawNothing)
{
    const float kBad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity()};
    for (float bad : kBad) {
        SCOPED_TRACE(bad);
        MeshScene clean(kView), damaged(kView);
        FillScene(clean);
        FillScene(damaged);
        const int broken = damaged.AddCurve({{0.0f, 0.0f}, {bad, 0.2f}, {0.3f, 0.3f}}, true, 0.5f);
        M_Shape* shape = damaged.AddShape({broken}, true, true);
        SetLine(shape, kBlack, 0.01f);
        RenderRun ra, rb;
        ra.Render(clean);
        rb.Render(damaged);
        EXPECT_TRUE(SameBytes(ra.target, rb.target));
    }
}

TEST(MeshLayerRender, ATextureOnAShapeOutsideTheImageIsSkipped)
{
    MeshScene scene(kView);
    const int far = scene.AddCurve(Square({40.0f, 40.0f}, 0.4f), true, 0.0f);
    SetFill(scene.AddShape({far}, true, false), rgb_color{10, 20, 30, 128});
    scene.layer->fFillTexturePath = PF_Path(FixturePath("paper.png").c_str());
    RenderRun run;
    run.Render(scene);
    PF_BaseImage blank;
    ASSERT_EQ(blank.Initialize(kSceneWidth, kSceneHeight, 32), 0);
    PF_ImageOps::Clear(&blank, run.background);
    EXPECT_TRUE(SameBytes(run.target, blank));
}

}  // namespace

namespace {

// An unfilled square outline, four edges, red, 1 % of the frame height wide.
M_Shape* OutlineSquare(MeshScene& scene, PF_Vector2 centre, float half)
{
    const int square = scene.AddCurve(Square(centre, half), true, 0.0f);
    M_Shape* shape = scene.AddShape({square}, false, true);
    SetLine(shape, kRed, 0.01f);
    return shape;
}

// The brush "Brush502.png" in the application's brush list while it lives.
class ShippedBrush {
public:
    ShippedBrush()
        : fBrush(std::make_unique<M_Brush>(
              (std::string(ZAVO_SOURCE_DIR) + "/resources/Support/Brushes/Brush502.png").c_str(), 0))
    {
        ZavoGlobals::BrushList.Add(fBrush.get());
    }
    ~ShippedBrush() { ZavoGlobals::BrushList.RemoveAt(ZavoGlobals::BrushList.Count() - 1); }
    ShippedBrush(const ShippedBrush&) = delete;
    ShippedBrush& operator=(const ShippedBrush&) = delete;

private:
    std::unique_ptr<M_Brush> fBrush;
};

int MaxChannel(const PF_image& image, int channel)
{
    int best = 0;
    for (int y = 0; y < image.fHeight; ++y)
        for (int x = 0; x < image.fWidth; ++x)
            best = std::max(best, static_cast<int>(image.PixelAddress(x, y)[channel]));
    return best;
}

int MinChannel(const PF_image& image, int channel)
{
    int least = 255;
    for (int y = 0; y < image.fHeight; ++y)
        for (int x = 0; x < image.fWidth; ++x)
            least = std::min(least, static_cast<int>(image.PixelAddress(x, y)[channel]));
    return least;
}

}  // namespace

TEST(MeshLayerRenderStyle, SketchyLinesStrokeEveryEdgeSixTimesLessTheBreaks)
{
    MeshScene scene(kView);
    OutlineSquare(scene, {0.0f, 0.0f}, 1.0f);
    RenderRun plain;
    // The same noise and repetitions without the sketch look: nothing is left out.
    scene.layer->fNoisyLines = true;
    scene.layer->fExtraLines = 5;
    plain.Render(scene);
    EXPECT_EQ(plain.g.strokes.size(), 24u);

    scene.layer->fNoisyLines = false;
    scene.layer->fExtraLines = 0;
    RenderRun sketchy;
    sketchy.useStyle = true;
    sketchy.style.fLineStyle = ZavoRenderStyle::RS_LINE_SKETCHY;
    sketchy.Render(scene);
    EXPECT_LT(sketchy.g.strokes.size(), 24u);
    EXPECT_GE(sketchy.g.strokes.size(), 12u);
    // Black, whatever the shape's own colour: every pixel is a grey between the
    // white background and the black of the strokes' cores.
    EXPECT_EQ(MaxChannel(sketchy.target, 1), 255);
    EXPECT_EQ(MinChannel(sketchy.target, 1), 0);
    for (int y = 0; y < kSceneHeight; ++y)
        for (int x = 0; x < kSceneWidth; ++x) {
            const uint8_t* p = sketchy.target.PixelAddress(x, y);
            ASSERT_TRUE(p[1] == p[2] && p[2] == p[3]) << x << "," << y;
        }
}

// Noisy lines stroke each edge once more per extra line, up to the 16 lines the
// layer settings offer, whatever count a script or a file asks for.
TEST(MeshLayerRender, NoisyLinesStrokeAnEdgeAtMostSixteenTimes)
{
    const struct {
        int extraLines;
        size_t strokes;
    } cases[] = {{-3, 4}, {0, 4}, {15, 64}, {16, 64}, {200000000, 64}, {std::numeric_limits<int>::max(), 64}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extraLines);
        MeshScene scene(kView);
        OutlineSquare(scene, {0.0f, 0.0f}, 1.0f);
        scene.layer->fNoisyLines = true;
        scene.layer->fExtraLines = c.extraLines;
        RenderRun run;
        run.Render(scene);
        EXPECT_EQ(run.g.strokes.size(), c.strokes);
    }
}

// Render passes run on every render thread at once: with a render style, plain
// or with crayon fills, they take no seed from the source new crayon effects
// share, so they never wait on it. An effect made after such renders has the
// seed it would have had without them.
TEST(MeshLayerRenderStyle, PassesTakeNoSeedFromTheSharedSourceOfNewEffects)
{
    const int kFills[] = {ZavoRenderStyle::RS_FILL_NORMAL, ZavoRenderStyle::RS_FILL_CRAYON,
                          ZavoRenderStyle::RS_FILL_HATCHED, ZavoRenderStyle::RS_FILL_PEN,
                          ZavoRenderStyle::RS_FILL_CHALK};
    for (int fill : kFills) {
        SCOPED_TRACE(fill);
        SS_Crayon::SeedNewEffects(2024);
        const int expected = SS_Crayon().fRandSeed;
        SS_Crayon::SeedNewEffects(2024);
        MeshScene scene(kView);
        const int square = scene.AddCurve(Square({0.0f, 0.0f}, 0.8f), true, 0.0f);
        SetFill(scene.AddShape({square}, true, true), kBlue);
        RenderRun run;
        run.useStyle = true;
        run.style.fFillStyle = fill;
        run.Render(scene);
        EXPECT_EQ(SS_Crayon().fRandSeed, expected);
    }
}

TEST(MeshLayerRenderStyle, WithoutTheFixedBrushCrayonPenAndChalkLinesArePlainStrokes)
{
    const int kStyles[] = {ZavoRenderStyle::RS_LINE_CRAYON, ZavoRenderStyle::RS_LINE_PEN,
                           ZavoRenderStyle::RS_LINE_CHALK};
    for (int lineStyle : kStyles) {
        SCOPED_TRACE(lineStyle);
        MeshScene scene(kView);
        OutlineSquare(scene, {0.0f, 0.0f}, 1.0f);
        RenderRun run;
        run.useStyle = true;
        run.style.fLineStyle = lineStyle;
        run.Render(scene);
        ASSERT_EQ(run.g.strokes.size(), 4u);
        // 0.010288066 of the frame height, whatever the shape's own width.
        for (const auto& stroke : run.g.strokes) {
            EXPECT_NEAR(stroke.startWidth, 0.010288066f * kSceneHeight, 1e-3f);
            EXPECT_NEAR(stroke.endWidth, 0.010288066f * kSceneHeight, 1e-3f);
        }
    }
}

TEST(MeshLayerRenderStyle, ChalkLinesAreTranslucentWhite)
{
    for (bool brush : {false, true}) {
        SCOPED_TRACE(brush ? "with the fixed brush" : "plain");
        std::unique_ptr<ShippedBrush> shipped = brush ? std::make_unique<ShippedBrush>() : nullptr;
        MeshScene scene(kView);
        OutlineSquare(scene, {0.0f, 0.0f}, 1.0f);
        RenderRun run;
        run.background = rgb_color{0, 0, 0, 255};
        run.useDirect = true;  // translucent lines never go straight into the image
        run.useStyle = true;
        run.style.fLineStyle = ZavoRenderStyle::RS_LINE_CHALK;
        run.Render(scene);
        EXPECT_EQ(run.direct.strokes.size(), 0u);
        EXPECT_EQ(run.g.strokes.size(), brush ? 0u : 4u);  // the brush stamps dabs instead
        // A plain stroke paints each pixel once at alpha 220; brush dabs build up where they overlap.
        if (!brush)
            for (int c = 1; c < 4; ++c) {
                EXPECT_LE(MaxChannel(run.target, c), 221);
                EXPECT_GE(MaxChannel(run.target, c), 219);
            }
        int grey = 0;
        for (int y = 0; y < kSceneHeight; ++y)
            for (int x = 0; x < kSceneWidth; ++x) {
                const uint8_t* p = run.target.PixelAddress(x, y);
                EXPECT_TRUE(p[1] == p[2] && p[2] == p[3]);
                grey += p[1] > 0;
            }
        EXPECT_GT(grey, 1000);
    }
}

TEST(MeshLayerRenderStyle, BackgroundFillsTakeTheDocumentBackground)
{
    for (int fillStyle : {ZavoRenderStyle::RS_FILL_BACKGROUND, ZavoRenderStyle::RS_FILL_BACKGROUND_SHOWTHROUGH}) {
        SCOPED_TRACE(fillStyle);
        MeshScene scene(kView);
        scene.doc.fBackCol = rgb_color{100, 150, 200, 255};
        const int square = scene.AddCurve(Square({0.0f, 0.0f}, 1.0f), true, 0.0f);
        SetFill(scene.AddShape({square}, true, false), kRed);
        RenderRun run;
        run.background = rgb_color{0, 0, 0, 255};
        run.useStyle = true;
        run.style.fFillStyle = fillStyle;
        run.Render(scene);
        const uint8_t* centre = run.target.PixelAddress(kSceneWidth / 2, kSceneHeight / 2);
        const double alpha = fillStyle == ZavoRenderStyle::RS_FILL_BACKGROUND ? 1.0 : 220.0 / 255.0;
        EXPECT_NEAR(centre[1], 100 * alpha, 1.0);
        EXPECT_NEAR(centre[2], 150 * alpha, 1.0);
        EXPECT_NEAR(centre[3], 200 * alpha, 1.0);
    }
}

TEST(MeshLayerRenderStyle, NoFillAndNoLineStylesLeaveThoseOut)
{
    MeshScene scene(kView);
    const int square = scene.AddCurve(Square({0.0f, 0.0f}, 1.0f), true, 0.0f);
    M_Shape* shape = scene.AddShape({square}, true, true);
    SetFill(shape, kBlue);
    SetLine(shape, kRed, 0.01f);
    RenderRun run;
    run.useStyle = true;
    run.style.fFillStyle = ZavoRenderStyle::RS_FILL_NONE;
    run.style.fLineStyle = ZavoRenderStyle::RS_LINE_NONE;
    run.Render(scene);
    EXPECT_EQ(MaxChannel(run.target, 1), 255);
    EXPECT_EQ(run.target.PixelAddress(kSceneWidth / 2, kSceneHeight / 2)[3], 255);  // white: no blue fill
    EXPECT_TRUE(shape->fHasFill);  // the shape keeps its own settings
}

// A shape coloured by its points takes its base colour from the line when the
// render style leaves fills out, exactly as the same shape without a fill.
TEST(MeshLayerRenderStyle, NoFillStyleColoursByPointsAsAShapeWithoutFill)
{
    const auto render = [](bool styleWithoutFills, bool filled, RenderRun& run) {
        MeshScene scene(kView);
        const int square = scene.AddCurve(Square({0.0f, 0.0f}, 1.0f), true, 0.0f);
        M_Shape* shape = scene.AddShape({square}, filled, true);
        SetFill(shape, kBlue);
        SetLine(shape, kRed, 0.05f);
        M_Curve* curve = scene.Mesh().Curve(square);
        const rgb_color corner{0, 200, 0, 255};
        M_Point* point = scene.Mesh().Point(curve->PointIndexAt(0));
        point->fColored = true;
        point->fColor.SetValue(0, corner);
        point->fColor.value = corner;
        run.useStyle = styleWithoutFills;
        run.style.fFillStyle = ZavoRenderStyle::RS_FILL_NONE;
        run.Render(scene);
        EXPECT_EQ(shape->fHasFill, filled);  // the shape keeps its own settings
    };
    RenderRun styled, unfilled, plain;
    render(true, true, styled);
    render(false, false, unfilled);
    render(false, true, plain);
    EXPECT_TRUE(SameBytes(styled.target, unfilled.target));
    EXPECT_FALSE(SameBytes(styled.target, plain.target));
}

TEST(MeshLayerRender, TheUpperOfTwoAdjacentShapesStrokesTheSharedSeam)
{
    // Two squares on one shared vertical segment: no background between them.
    MeshScene scene(kView);
    const int left = scene.AddCurve({{-1.0f, -0.8f}, {0.05f, -0.8f}, {0.05f, 0.8f}, {-1.0f, 0.8f}}, true, 0.0f);
    const int shared = 1;  // the segment from (0.05, -0.8) to (0.05, 0.8)
    SetFill(scene.AddShape({left}, true, false), kBlack);
    const int right = scene.AddCurve({{0.05f, 0.8f}, {1.0f, 0.8f}, {1.0f, -0.8f}}, false, 0.0f);
    SetFill(scene.AddShapeOnEdges({{left, shared}, {right, 0}, {right, 1}}, true, false), kBlack);
    scene.AddShapeOnEdges({{right, 1}}, false, false);  // keeps the open curve's end in a shape
    scene.Mesh().fShapes[1]->fEdgeFlags.assign(scene.Mesh().fShapes[1]->fEdgeFlags.size(), 0);
    RenderRun run;
    run.Render(scene);
    DumpImage(run.target, "seam");
    // Along the join the two fills meet without a light line.
    int lightest = 0;
    for (int y = 200; y < 280; ++y)
        for (int x = 0; x < kSceneWidth; ++x)
            if (run.target.PixelAddress(x, y)[1] < 250 && x > 300 && x < 360)
                lightest = std::max(lightest, static_cast<int>(run.target.PixelAddress(x, y)[1]));
    EXPECT_LE(lightest, 8);
}

TEST(MeshLayerRender, PatchPassesAndExcludedFillsChooseWhatIsDrawn)
{
    struct Case {
        int patchPass;
        bool excludeFills;
        bool fillShown, lineShown;
    };
    const Case kCases[] = {{2, false, true, true}, {1, false, false, true}, {0, false, true, false},
                           {2, true, false, true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.patchPass * 10 + c.excludeFills);
        MeshScene scene(kView);
        const int square = scene.AddCurve(Square({0.0f, 0.0f}, 1.0f), true, 0.0f);
        M_Shape* shape = scene.AddShape({square}, true, true);
        SetFill(shape, kBlue);
        SetLine(shape, kRed, 0.02f);
        scene.layer->fPatchPass = c.patchPass;
        RenderRun run;
        run.options.excludeFills = c.excludeFills;
        run.Render(scene);
        const uint8_t* centre = run.target.PixelAddress(kSceneWidth / 2, kSceneHeight / 2);
        EXPECT_EQ(centre[3] == kBlue.b && centre[1] == kBlue.r, c.fillShown);
        EXPECT_EQ(!run.g.strokes.empty(), c.lineShown);
        // A filled shape's outline is composited once even with fills left out.
        EXPECT_LE(run.g.strokes.size(), 4u);
    }
}

TEST(MeshLayerRender, ExcludedLinesEraseWhatLiesBelowThem)
{
    MeshScene scene(kView);
    OutlineSquare(scene, {0.0f, 0.0f}, 1.0f);
    RenderRun run;
    run.background = rgb_color{0, 200, 0, 255};
    run.options.excludeLines = true;
    run.Render(scene);
    int erased = 0, untouchedColour = 0;
    for (int y = 0; y < kSceneHeight; ++y)
        for (int x = 0; x < kSceneWidth; ++x) {
            const uint8_t* p = run.target.PixelAddress(x, y);
            erased += p[0] == 0;
            untouchedColour += p[2] == 200 && p[1] == 0;
        }
    EXPECT_GT(erased, 500);  // the square's outline, about 2 pixels wide at full cover
    EXPECT_EQ(untouchedColour, kSceneWidth * kSceneHeight);  // colour bytes stay
}

namespace {

void SetPercents(M_Curve* curve, float start, float end)
{
    curve->fStartPercent.SetValue(0, start);
    curve->fStartPercent.value = start;
    curve->fEndPercent.SetValue(0, end);
    curve->fEndPercent.value = end;
}

// Open and partly shown curves with round caps, and corners without them.
void CapsScene(MeshScene& scene)
{
    const int wave = scene.AddCurve({{-1.9f, 1.2f}, {-0.9f, 1.6f}, {0.1f, 1.0f}, {1.1f, 1.5f}, {1.9f, 1.1f}}, false,
                                    0.6f);
    SetPercents(scene.Mesh().Curve(wave), 0.25f, 0.9f);
    SetLine(scene.AddShape({wave}, false, true), kBlue, 0.04f);
    const int zigzag = scene.AddCurve({{-1.9f, 0.0f}, {-1.2f, 0.6f}, {-0.5f, 0.0f}, {0.2f, 0.6f}}, false, 0.0f);
    M_Shape* corners = scene.AddShape({zigzag}, false, true);
    SetLine(corners, kBlack, 0.03f);
    corners->fMyStyle.fLineCaps = 0;
    const int ring = scene.AddCurve(Star({1.2f, 0.1f}, 0.6f, 0.5f, 4), true, 0.5f);
    SetPercents(scene.Mesh().Curve(ring), 0.1f, 0.7f);
    SetLine(scene.AddShape({ring}, false, true), kGreen, 0.025f);
    const int thin = scene.AddCurve({{-1.8f, -1.2f}, {0.0f, -0.6f}, {1.8f, -1.4f}}, false, 0.8f);
    M_Curve* curve = scene.Mesh().Curve(thin);
    SetWidth(scene.Mesh().Point(curve->PointIndexAt(1)), 3.0f);
    SetWidth(scene.Mesh().Point(curve->PointIndexAt(2)), 0.0f);
    SetLine(scene.AddShape({thin}, false, true), kRed, 0.02f);
}

void OutlinedFillScene(MeshScene& scene)
{
    FillScene(scene);
    for (int i = 0; i < scene.Mesh().CountShapes(); ++i) {
        scene.Mesh().Shape(i)->fHasOutline = true;
        SetLine(scene.Mesh().Shape(i), rgb_color{250, 200, 0, 255}, 0.012f);
    }
    OutlineSquare(scene, {0.0f, -0.2f}, 0.5f);
}

void BrushScene(MeshScene& scene)
{
    CapsScene(scene);
    for (int i = 0; i < scene.Mesh().CountShapes(); ++i) {
        M_Style& style = scene.Mesh().Shape(i)->fMyStyle;
        style.fBrushName = "Brush502.png";
        style.fBrushSpacing = 0.3f;
        style.fBrushJitter = 3.0f;
        style.fBrushRandomize = i % 2 == 0;
    }
}

void SeamsScene(MeshScene& scene)
{
    const int left = scene.AddCurve({{-1.5f, -1.0f}, {0.1f, -1.2f}, {0.1f, 1.2f}, {-1.5f, 1.0f}}, true, 0.3f);
    SetFill(scene.AddShape({left}, true, false), rgb_color{200, 60, 60, 255});
    const int right = scene.AddCurve({{0.1f, 1.2f}, {1.6f, 0.9f}, {1.4f, -1.0f}, {0.1f, -1.2f}}, false, 0.3f);
    SetFill(scene.AddShapeOnEdges({{left, 1}, {right, 0}, {right, 1}, {right, 2}}, true, false),
            rgb_color{60, 60, 200, 255});
    scene.Mesh().fShapes[1]->fEdgeFlags.assign(scene.Mesh().fShapes[1]->fEdgeFlags.size(), 0);
    const int over = scene.AddCurve(Star({0.1f, 0.0f}, 0.7f, 0.4f, 6), true, 0.0f);
    SetFill(scene.AddShape({over}, true, false), rgb_color{250, 250, 250, 128});
}

struct GoldenCase {
    const char* name;
    void (*build)(MeshScene&);
    int lineStyle;  // -1: no render style
    int fillStyle;
    void (*options)(RenderRun&);
};

void NoOptions(RenderRun&) {}

bool LoadGolden(const std::string& path, PF_BaseImage* image)
{
    return PF_ImageIo::LoadImage(path.c_str(), image, 0, false, nullptr, false) == 0 && image->fDepth == 32;
}

}  // namespace

// Reviewed renders kept as goldens; ZAVO_UPDATE_GOLDENS=1 writes them afresh.
TEST(MeshLayerRender, FixtureScenesMatchTheirGoldens)
{
    const ShippedBrush brush;
    const GoldenCase kCases[] = {
        {"fills", FillScene, -1, 0, NoOptions},
        {"seams", SeamsScene, -1, 0, NoOptions},
        {"sketch", SketchScene, -1, 0, [](RenderRun& r) { r.useDirect = true; }},
        {"caps", CapsScene, -1, 0, NoOptions},
        {"brush", BrushScene, -1, 0, NoOptions},
        {"exclude-fills", OutlinedFillScene, -1, 0, [](RenderRun& r) { r.options.excludeFills = true; }},
        {"exclude-lines", OutlinedFillScene, -1, 0, [](RenderRun& r) { r.options.excludeLines = true; }},
        {"patch-outline", OutlinedFillScene, -1, 0, NoOptions},
        {"style-line-black", OutlinedFillScene, ZavoRenderStyle::RS_LINE_BLACK, 0, NoOptions},
        {"style-line-sketchy", OutlinedFillScene, ZavoRenderStyle::RS_LINE_SKETCHY, 0, NoOptions},
        {"style-line-crayon", OutlinedFillScene, ZavoRenderStyle::RS_LINE_CRAYON, 0, NoOptions},
        {"style-line-pen", OutlinedFillScene, ZavoRenderStyle::RS_LINE_PEN, 0, NoOptions},
        {"style-line-chalk", OutlinedFillScene, ZavoRenderStyle::RS_LINE_CHALK, 0, NoOptions},
        {"style-line-none", OutlinedFillScene, ZavoRenderStyle::RS_LINE_NONE, 0, NoOptions},
        {"style-fill-none", OutlinedFillScene, 0, ZavoRenderStyle::RS_FILL_NONE, NoOptions},
        {"style-fill-background", OutlinedFillScene, 0, ZavoRenderStyle::RS_FILL_BACKGROUND, NoOptions},
        {"style-fill-showthrough", OutlinedFillScene, 0, ZavoRenderStyle::RS_FILL_BACKGROUND_SHOWTHROUGH, NoOptions},
    };
    const bool update = std::getenv("ZAVO_UPDATE_GOLDENS") != nullptr;
    for (const GoldenCase& c : kCases) {
        SCOPED_TRACE(c.name);
        MeshScene scene(kView);
        scene.doc.fBackCol = rgb_color{180, 210, 240, 255};
        c.build(scene);
        if (std::string(c.name) == "patch-outline")
            scene.layer->fPatchPass = 1;
        RenderRun run;
        run.background = rgb_color{235, 235, 225, 255};
        run.useStyle = c.lineStyle >= 0;
        run.style.fLineStyle = std::max(0, c.lineStyle);
        run.style.fFillStyle = c.fillStyle;
        c.options(run);
        run.Render(scene);
        const std::string path = FixturePath(std::string("golden-") + c.name + ".png");
        if (update) {
            ASSERT_EQ(PF_ImageIo::SaveImage(path.c_str(), &run.target), 0);
            continue;
        }
        PF_BaseImage golden;
        ASSERT_TRUE(LoadGolden(path, &golden)) << path;
        ASSERT_EQ(golden.fWidth, kSceneWidth);
        ASSERT_EQ(golden.fHeight, kSceneHeight);
        EXPECT_LE(MaxByteDifference(golden, run.target), 1);
    }
}

namespace {

// A stand-in effect: notes each call and paints its whole area opaque, so the
// composite shows what it was handed.
class StandInEffect final : public M_ShapeStyle {
public:
    struct Call {
        char name;
        PF_Rect area;
        float scale;
        bool finalPass;
    };
    StandInEffect(char name, float padding, std::vector<Call>* calls) : fName(name), fPadding(padding), fCalls(calls)
    {
    }
    M_ShapeStyle* Clone() const override { return new StandInEffect(fName, fPadding, fCalls); }
    int StyleID() const override { return kShapeStyleShaded; }
    float Padding() override { return fPadding; }
    void Process2(XGraphics*, const PF_image* image, PF_Rect area, PF_BBox, const PF_image*, ZavoDoc*, MeshLayer*,
                  float scale, M_Shape*, bool finalPass, PF_BaseImage*) override
    {
        fCalls->push_back({fName, area, scale, finalPass});
        for (int y = 0; y < image->fHeight; ++y)
            for (int x = 0; x < image->fWidth; ++x)
                image->PixelAddress(x, y)[0] = 255;
    }

private:
    char fName;
    float fPadding;
    std::vector<Call>* fCalls;
};

}  // namespace

TEST(MeshLayerRenderEffects, EffectsRunInStyleOrderOverTheirPaddedArea)
{
    struct Case {
        const char* name;
        int fillStyle, lineStyle;  // -1: no render style
        bool shapeEffects;
        const char* expected;
    };
    const Case kCases[] = {
        {"plain", -1, -1, true, "DABC"},
        {"effects off", -1, -1, false, ""},
        {"sketchy lines keep the fill effects", 0, ZavoRenderStyle::RS_LINE_SKETCHY, true, "DAB"},
        {"background fills keep the line effects", ZavoRenderStyle::RS_FILL_BACKGROUND, 0, true, "C"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<StandInEffect::Call> calls;
        M_Style inherited(0);
        inherited.fDefineFillCol = inherited.fDefineLineCol = inherited.fDefineLineWidth = false;
        inherited.fFillStyle = new StandInEffect('D', 0.0f, &calls);
        MeshScene scene(kView);
        const int square = scene.AddCurve(Square({0.0f, 0.0f}, 0.5f), true, 0.0f);
        M_Shape* shape = scene.AddShape({square}, true, true);
        SetFill(shape, kBlue);
        SetLine(shape, kRed, 0.01f);
        shape->fMyStyle.fFillStyle = new StandInEffect('A', 0.05f, &calls);
        shape->fMyStyle.fFillStyle2 = new StandInEffect('B', 0.0f, &calls);
        shape->fMyStyle.fLineStyle = new StandInEffect('C', 0.0f, &calls);
        shape->fInheritedStyle = &inherited;
        RenderRun run;
        run.options.shapeEffects = c.shapeEffects;
        run.useStyle = c.fillStyle >= 0;
        run.style.fFillStyle = std::max(0, c.fillStyle);
        run.style.fLineStyle = std::max(0, c.lineStyle);
        run.Render(scene);
        std::string order;
        for (const auto& call : calls) {
            order += call.name;
            EXPECT_TRUE(call.finalPass);
        }
        EXPECT_EQ(order, c.expected);
        if (order.empty() || order[0] != 'D')
            continue;
        // The fill's area reaches 0.05 of the frame height, at the line scale,
        // beyond the square, which spans about 111 pixels.
        const PF_Rect area = calls[0].area;
        EXPECT_NEAR(area.right - area.left, 111 + 2 * std::lround(kSceneHeight * calls[0].scale * 0.05f), 4);
        EXPECT_LE(std::abs(area.left + area.right - (kSceneWidth - 1)), 3);  // centred on the square
        // What the effects painted reaches the image: their whole area is blue.
        EXPECT_EQ(run.target.PixelAddress(area.left + 1, area.top + 1)[3], kBlue.b);
        shape->fInheritedStyle = nullptr;
    }
}

namespace {

// Moves the corners of a square curve to a square of another size.
void ResizeSquare(MeshScene& scene, int curveIndex, PF_Vector2 centre, float half)
{
    M_Curve* curve = scene.Mesh().Curve(curveIndex);
    const std::vector<PF_Vector2> corners = Square(centre, half);
    for (int i = 0; i < 4; ++i) {
        M_Point* point = scene.Mesh().Point(curve->PointIndexAt(i));
        const PF_Vector2 at(corners[static_cast<size_t>(i)].x * kView, corners[static_cast<size_t>(i)].y * kView);
        point->SetPos(at, 0);
        point->fPos = at;
    }
    curve->InvalidateLength();
}

// The frames `start` to `end` of a document as the renderer hands them over,
// rendered by one new renderer in turn from the document's frame 0.
std::vector<std::unique_ptr<PF_BaseImage>> RenderFrames(ZavoDoc& doc, int start, int end)
{
    std::vector<std::unique_ptr<PF_BaseImage>> frames;
    doc.SetCurFrame(0, false, kMuteHonoured);
    PF_BaseImage target;
    EXPECT_EQ(target.Initialize(doc.Width(), doc.Height(), 32), 0);
    ZavoRenderOptions options;
    ZavoRenderMgr::InitRenderOptions(&options);
    options.document = &doc;
    options.targetImage = &target;
    options.startFrame = start;
    options.endFrame = end;
    options.renderingForParentMovie = true;
    options.outputFormat = ZavoExportFormat::FromString("Image|PNG");
    ZavoRenderMgr manager;
    manager.SetFrameHandOver([&frames](int, const PF_image& pixels) {
        frames.push_back(std::make_unique<PF_BaseImage>());
        *frames.back() = pixels;
        return true;
    });
    manager.SetOptions(&options);
    while (manager.Tick()) {
    }
    return frames;
}

}  // namespace

// Frames of layers whose areas differ from layer to layer and from frame to
// frame, rendered in turn through the renderer's padded coverage image, are
// the frames a new renderer makes of each alone: nothing an earlier layer or
// frame drew stays behind.
TEST(MeshLayerRender, FramesRenderedInTurnMatchFreshRenders)
{
    struct Placed {
        PF_Vector2 centre;
        float half;
        rgb_color fill;
        bool outline;
        float scaleAtEnd;
    };
    // Light colours, whose coverage left behind would show.
    const Placed layers[] = {
        {{0.0f, 0.0f}, 1.2f, rgb_color{220, 130, 40, 160}, true, 0.3f},   // a big square shrinking
        {{0.2f, 0.1f}, 0.2f, rgb_color{230, 200, 200, 128}, true, 3.0f},  // a small one inside it growing
        {{-1.5f, -0.5f}, 0.3f, rgb_color{240, 170, 60, 255}, false, 1.0f}, // an opaque one apart
    };
    MeshScene scene(kView);
    scene.doc.SetStartFrame(1);
    scene.doc.SetEndFrame(3);
    for (const Placed& placed : layers) {
        if (&placed != &layers[0])
            scene.AddLayer();
        const int curve = scene.AddCurve(Square(placed.centre, placed.half), true, 0.0f);
        M_Shape* shape = scene.AddShape({curve}, true, placed.outline);
        SetFill(shape, placed.fill);
        SetLine(shape, rgb_color{250, 230, 40, 200}, 0.01f);
        scene.layer->fScale.SetValue(1, PF_Vector3(1.0f, 1.0f, 1.0f));
        scene.layer->fScale.SetValue(3, PF_Vector3(placed.scaleAtEnd, placed.scaleAtEnd, 1.0f));
    }
    const auto inTurn = RenderFrames(scene.doc, 1, 3);
    ASSERT_EQ(inTurn.size(), 3u);
    EXPECT_FALSE(SameBytes(*inTurn[0], *inTurn[2]));  // the layers move
    for (int frame = 1; frame <= 3; ++frame) {
        SCOPED_TRACE(frame);
        const auto alone = RenderFrames(scene.doc, frame, frame);
        ASSERT_EQ(alone.size(), 1u);
        EXPECT_TRUE(SameBytes(*alone[0], *inTurn[static_cast<size_t>(frame - 1)]));
    }
}

// The coverage image is shared by every pass of every layer of a render: a
// pass clears what it drew once composited, so each pass finds it clear, and
// pixels no shape covers are never touched. Rendered again through the image
// of a first render, with a shape resized meanwhile, the picture is the fresh
// render's, the image is clear again afterwards, and marks left far from every
// shape are still there.
TEST(MeshLayerRender, PassesClearOnlyTheCoverageTheyDrew)
{
    struct Placed {
        PF_Vector2 centre;
        float half;
        rgb_color fill;
        bool outline;
    };
    struct Case {
        const char* name;
        std::vector<Placed> squares;
        int resized;  // the square resized between the renders
        float half;   // its new size
    };
    const rgb_color kTranslucentBlue{30, 60, 200, 128};
    const rgb_color kTranslucentRed{220, 30, 40, 160};
    const Case cases[] = {
        {"a small square over a big one", {{{0.0f, 0.0f}, 0.9f, kTranslucentRed, false},
                                           {{0.1f, 0.1f}, 0.2f, kTranslucentBlue, false}}, 1, 0.5f},
        {"a big square over a small one", {{{0.2f, 0.0f}, 0.15f, kTranslucentBlue, false},
                                           {{0.0f, 0.0f}, 0.8f, rgb_color{40, 170, 60, 100}, false}}, 0, 0.6f},
        {"outlined squares apart, one growing", {{{-0.8f, 0.0f}, 0.5f, kTranslucentBlue, true},
                                                 {{0.8f, 0.0f}, 0.3f, kTranslucentRed, true}}, 1, 0.9f},
        {"an opaque square shrinking under a translucent one", {{{0.0f, 0.2f}, 1.2f, kRed, true},
                                                                {{0.0f, -0.2f}, 0.4f, kTranslucentBlue, false}}, 0, 0.3f},
    };
    const rgb_color kMark{9, 8, 7, 6};
    const int corners[][2] = {{0, 0}, {kSceneWidth - 1, 0}, {0, kSceneHeight - 1}, {kSceneWidth - 1, kSceneHeight - 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeshScene scene(kView);
        std::vector<int> curves;
        for (const Placed& square : c.squares) {
            curves.push_back(scene.AddCurve(Square(square.centre, square.half), true, 0.0f));
            M_Shape* shape = scene.AddShape({curves.back()}, true, square.outline);
            SetFill(shape, square.fill);
            if (square.outline)
                SetLine(shape, rgb_color{0, 0, 0, 180}, 0.02f);
        }
        RenderRun run;
        run.Render(scene);
        for (const auto& corner : corners) {
            uint8_t* p = run.offscreen.PixelAddress(corner[0], corner[1]);
            p[0] = kMark.a, p[1] = kMark.r, p[2] = kMark.g, p[3] = kMark.b;
        }
        const Placed& resized = c.squares[static_cast<size_t>(c.resized)];
        ResizeSquare(scene, curves[static_cast<size_t>(c.resized)], resized.centre, c.half);
        PF_ImageOps::Clear(&run.target, run.background);
        for (int pass = 0; pass < scene.layer->CountRenderPasses(); ++pass)
            scene.layer->RenderMe(&scene.doc, &run.g, &run.target, &run.scratch, pass, &run.options);

        RenderRun fresh;
        fresh.Render(scene);
        EXPECT_TRUE(SameBytes(fresh.target, run.target));
        int marks = 0, leftOver = 0;
        for (int y = 0; y < kSceneHeight; ++y)
            for (int x = 0; x < kSceneWidth; ++x) {
                const uint8_t* p = run.offscreen.PixelAddress(x, y);
                if (p[0] == kMark.a && p[1] == kMark.r && p[2] == kMark.g && p[3] == kMark.b)
                    ++marks;
                else if (p[0] || p[1] || p[2] || p[3])
                    ++leftOver;
            }
        EXPECT_EQ(marks, 4);
        EXPECT_EQ(leftOver, 0);
    }
}

// Each pass draws one shape, so a layer of many small shapes must neither look
// up the width profile of every curve nor search every lower shape for shared
// seams in every pass.
TEST(MeshLayerRenderWork, LookUpsGrowWithTheShapesNotTheirSquare)
{
    constexpr int kShapes = 40;
    MeshScene scene(kView);
    for (int i = 0; i < kShapes; ++i) {
        const int curve = scene.AddCurve(Square({-1.8f + 0.09f * i, 0.0f}, 0.04f), true, 0.0f);
        SetFill(scene.AddShape({curve}, true, true), kRed);
    }
    RenderRun run;
    const long profilesBefore = meshlayer_render::ProfileLookUps();
    const long edgesBefore = M_Shape::EdgeSearches();
    run.Render(scene);
    EXPECT_LE(meshlayer_render::ProfileLookUps() - profilesBefore, 4L * kShapes);
    EXPECT_LE(M_Shape::EdgeSearches() - edgesBefore, 4L * kShapes);
}
