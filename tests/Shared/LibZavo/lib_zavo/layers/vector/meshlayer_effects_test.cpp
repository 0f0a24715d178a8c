// Shape effects drawn by the vector layer's final render, as every render
// draws them: each effect on fixture shapes at its default and its animated
// settings, against reviewed goldens, and the crayon's repeatable strokes.
#include "effecttestsupport.h"
#include "m_brush.h"
#include "m_shape.h"
#include "m_style.h"
#include "meshrendersupport.h"
#include "pf_imageio.h"
#include "pf_imageops.h"
#include "pf_mipmap.h"
#include "ss_crayon.h"
#include "ss_shadow.h"
#include "ss_texture2.h"
#include "xgraphics.h"
#include "zavodoc.h"
#include "zavoglobals.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

// The crayon brush that the application ships, installed for one test.
class CrayonBrush {
public:
    CrayonBrush()
        : fBrush(std::make_unique<M_Brush>(
              (std::string(ZAVO_SOURCE_DIR) + "/resources/Support/Brushes/Brush502.png").c_str(), 0))
    {
        ZavoGlobals::BrushList.Add(fBrush.get());
    }
    ~CrayonBrush() { ZavoGlobals::BrushList.RemoveAt(ZavoGlobals::BrushList.Count() - 1); }
    CrayonBrush(const CrayonBrush&) = delete;
    CrayonBrush& operator=(const CrayonBrush&) = delete;

private:
    std::unique_ptr<M_Brush> fBrush;
};

// A rounded blob and a square beside it, both filled, the blob with the effect.
void EffectScene(MeshScene& scene, std::unique_ptr<M_ShapeStyle> effect)
{
    const int blob = scene.AddCurve({{-1.1f, -0.6f}, {-0.2f, -0.8f}, {0.1f, 0.4f}, {-0.7f, 0.7f}}, true, 0.6f);
    M_Shape* shape = scene.AddShape({blob}, true, false);
    SetFill(shape, rgb_color{230, 180, 60, 255});
    shape->fMyStyle.fFillStyle = effect.release();
    const int square = scene.AddCurve({{0.4f, -0.5f}, {1.1f, -0.5f}, {1.1f, 0.3f}, {0.4f, 0.3f}}, true, 0.0f);
    SetFill(scene.AddShape({square}, true, false), rgb_color{70, 120, 200, 255});
}

std::unique_ptr<M_ShapeStyle> Fixed(int id)
{
    auto effect = EffectTest::Make(id);
    if (id == kShapeStyleCrayon) {
        auto* crayon = static_cast<SS_Crayon*>(effect.get());
        crayon->fReduceRandomization = true;
        crayon->fRandSeed = 2024;
    }
    if (id == kShapeStyleTexture2)
        effect->SetPath(FixturePath("paper.png").c_str());
    return effect;
}

struct Rendered {
    explicit Rendered(std::unique_ptr<M_ShapeStyle> effect, int frame = 0) : scene(1.0f)
    {
        EffectScene(scene, std::move(effect));
        scene.doc.SetCurFrame(frame, false, kMuteHonoured);
        run.background = rgb_color{235, 235, 225, 255};
        run.Render(scene);
    }
    MeshScene scene;
    RenderRun run;
};

}  // namespace

// Reviewed renders kept as goldens; ZAVO_UPDATE_GOLDENS=1 writes them afresh.
TEST(MeshLayerEffects, EachEffectMatchesItsGolden)
{
    const CrayonBrush brush;
    const struct {
        const char* name;
        int id;
        bool animated;  // the animated settings at frame 12
    } cases[] = {
        {"shaded", kShapeStyleShaded, false},  {"shaded-animated", kShapeStyleShaded, true},
        {"shadow", kShapeStyleShadow, false},  {"shadow-animated", kShapeStyleShadow, true},
        {"halo", kShapeStyleHalo, false},      {"halo-animated", kShapeStyleHalo, true},
        {"spots", kShapeStyleSpots, false},    {"spots-animated", kShapeStyleSpots, true},
        {"crayon", kShapeStyleCrayon, false},  {"crayon-animated", kShapeStyleCrayon, true},
        {"texture2", kShapeStyleTexture2, false},
    };
    const bool update = std::getenv("ZAVO_UPDATE_GOLDENS") != nullptr;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rendered r(c.animated ? EffectTest::MakeAnimated(c.id) : Fixed(c.id), c.animated ? 12 : 0);
        const std::string path = FixturePath(std::string("golden-effect-") + c.name + ".png");
        if (update) {
            ASSERT_EQ(PF_ImageIo::SaveImage(path.c_str(), &r.run.target), 0);
            continue;
        }
        PF_BaseImage golden;
        ASSERT_EQ(PF_ImageIo::LoadImage(path.c_str(), &golden, 0, false, nullptr, false), 0) << path;
        ASSERT_EQ(golden.fWidth, kSceneWidth);
        ASSERT_EQ(golden.fHeight, kSceneHeight);
        EXPECT_LE(MaxByteDifference(golden, r.run.target), 1);
    }
}

TEST(MeshLayerEffects, TheShadowReachesBeyondTheShapeWithinItsPadding)
{
    // Light from the left (angle pi), 0.1 of the height (48 pixels) away, no
    // blur: the shadow shows right of the blob, which the render's padding makes
    // room for.
    auto shadow = std::make_unique<SS_Shadow>(3.1415927f, 0.1f, 0.0f, rgb_color{0, 0, 0, 255});
    Rendered shadowed(std::move(shadow));
    // The blob's right edge is near x = 0.1 (frame units): pixel 320 + 0.1 x 240 = 344.
    int dark = 0;
    for (int x = 350; x < 392; ++x) {
        rgb_color p{};
        ASSERT_TRUE(shadowed.run.target.ReadColor(x, 170, &p));
        dark += p.r == 0 && p.g == 0 && p.b == 0;
    }
    EXPECT_GT(dark, 10);
}

TEST(MeshLayerEffects, CrayonStrokesRepeatExactlyWhenRandomnessIsMinimised)
{
    const CrayonBrush brush;
    auto make = [](bool minimise) {
        auto crayon = std::make_unique<SS_Crayon>();
        crayon->fReduceRandomization = minimise;
        crayon->fRandSeed = 99;
        return crayon;
    };
    Rendered first(make(true), 0);
    Rendered again(make(true), 0);
    Rendered later(make(true), 7);
    EXPECT_TRUE(SameBytes(first.run.target, again.run.target));
    EXPECT_TRUE(SameBytes(first.run.target, later.run.target));
    // Drawn twice by one effect: the same strokes again.
    first.run.Render(first.scene);
    EXPECT_TRUE(SameBytes(first.run.target, again.run.target));

    Rendered loose(make(false), 0);
    PF_BaseImage before;
    ASSERT_EQ(before.Initialize(kSceneWidth, kSceneHeight, 32), 0);
    PF_ImageOps::Blit(&loose.run.target, &before, 0, 0);
    loose.run.Render(loose.scene);
    EXPECT_FALSE(SameBytes(before, loose.run.target));  // the generator ran on
}

// A stored width of 0 at the highest density once asked for endless strokes.
// The render finishes (within the test's time-out): strokes of no width leave
// the blob blank, and the square beside it is drawn as ever.
TEST(MeshLayerEffects, ACrayonOfLineWidthZeroFinishesWithItsShapeBlankAndTheLayerDrawn)
{
    const CrayonBrush brush;
    auto crayon = std::make_unique<SS_Crayon>();
    crayon->fLineWidth.SetValue(0, 0.0f);
    crayon->fDensity.SetValue(0, 1000.0f);
    Rendered r(std::move(crayon));
    rgb_color blob{}, square{};
    ASSERT_TRUE(r.run.target.ReadColor(200, 240, &blob));    // (-0.5, 0): inside the blob
    ASSERT_TRUE(r.run.target.ReadColor(500, 264, &square));  // (0.75, -0.1): inside the square
    EXPECT_EQ(blob, r.run.background);
    EXPECT_EQ(square, (rgb_color{70, 120, 200, 255}));
}

// A brush stroke drawn earlier in the pass leaves its mip-map and the
// colour-brush switch on the drawing context. The crayon still stamps its own
// brush in the context's colour, and gives the mip-map back afterwards.
TEST(MeshLayerEffects, CrayonStrokesIgnoreTheBrushStateLeftByEarlierStrokes)
{
    const CrayonBrush brush;
    PF_BaseImage solid;
    ASSERT_EQ(solid.Initialize(32, 32, 32), 0);
    PF_ImageOps::Clear(&solid, rgb_color{0, 0, 0, 255});
    PF_MipMap earlier;
    earlier.Initialize(&solid);
    ASSERT_GT(earlier.fLevelCount, 0);

    constexpr int kW = 160, kH = 120;
    auto draw = [&](bool leftOver, PF_BaseImage& target) {
        ASSERT_EQ(target.Initialize(kW, kH, 32), 0);
        PF_ImageOps::Clear(&target, rgb_color{0, 0, 0, 0});
        for (int y = 20; y < 100; ++y)
            for (int x = 30; x < 130; ++x)
                ASSERT_TRUE(target.WriteColor(x, y, rgb_color{200, 80, 40, 255}));
        PF_BaseImage scratch;
        ASSERT_EQ(scratch.Initialize(kW, kH, 32), 0);
        XGraphics g;
        g.SetViewMode(2);
        ASSERT_EQ(g.AttachToImage(&target), 0);
        g.ResetTransformMatrix();
        if (leftOver) {
            g.fTextureMipMap = &earlier;
            g.fTextureOwnColor = true;
        }
        SS_Crayon crayon;
        crayon.fReduceRandomization = true;
        crayon.fRandSeed = 7;
        crayon.fLineWidth.value = 0.15f;  // dabs wide enough to show the brush
        crayon.fDensity.value = 0.05f;
        ZavoDoc doc;
        doc.fWidth = kW;
        doc.fHeight = kH;
        const PF_Rect all(0, 0, kW - 1, kH - 1);
        PF_image region;
        ASSERT_EQ(PF_ImageOps::FillImage(&target, all, &region, true), 0);
        PF_BBox bounds;
        bounds.fMin = PF_Vector3(-0.8f, -0.6f, 0.0f);
        bounds.fMax = PF_Vector3(0.8f, 0.6f, 0.0f);
        crayon.Process2(&g, &region, all, bounds, &scratch, &doc, nullptr, 1.0f, nullptr, true, nullptr);
        if (leftOver) {
            EXPECT_EQ(g.fTextureMipMap, &earlier);
            EXPECT_FALSE(g.fTextureOwnColor);
        }
    };
    PF_BaseImage clean, after;
    draw(false, clean);
    draw(true, after);
    int stroked = 0;
    for (int y = 20; y < 100; ++y)
        for (int x = 30; x < 130; ++x) {
            rgb_color p{};
            ASSERT_TRUE(clean.ReadColor(x, y, &p));
            stroked += p.a > 0;
        }
    EXPECT_GT(stroked, 500);      // strokes were drawn,
    EXPECT_LT(stroked, 100 * 80);  // not a plain fill
    EXPECT_TRUE(SameBytes(clean, after));
}
