// The pen, gradient, vertex-gradient, sketchy, soft-edge and splotchy effects
// drawn by the vector layer's final render on fixture shapes, at their default
// settings and at animated ones, against reviewed goldens.
#include "effecttestsupport.h"
#include "m_shapestyle.h"
#include "m_style.h"
#include "meshrendersupport.h"
#include "pf_imageio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

// This is the view scale for the goldens' scenes, and changing it moves and resizes everything
// drawn, so the goldens would have to be written again.
constexpr float kView = 1.0f / 2.15f;
// Frame 20 lies 8/18 of the way through that span, so the animated goldens show interpolated
// settings and not the key values themselves.
constexpr int kAnimatedFrame = 20;  // between the animated keys at 12 and 30

// Walks once round the centre in 2 x spikes steps, even points at the outer radius and odd ones at
// the inner. With 5 spikes that is 10 points, 36 degrees apart, the first turned by 0.3 radians.
std::vector<PF_Vector2> Star(PF_Vector2 centre, float outer, float inner, int spikes)
{
    std::vector<PF_Vector2> points;
    for (int i = 0; i < 2 * spikes; ++i) {
        const float angle = 3.14159265f * static_cast<float>(i) / static_cast<float>(spikes) + 0.3f;
        const float r = i % 2 ? inner : outer;
        points.emplace_back(centre.x + r * std::cos(angle), centre.y + r * std::sin(angle));
    }
    return points;
}

// A filled, outlined star, a smooth blob and a thin bar; the effect goes on each
// shape's fill or, for the line effects, on its line.
void EffectScene(MeshScene& scene, int id, bool animated)
{
    // The choice made here drives both the line width and the slot that takes the effect further
    // down.
    const bool lineEffect = id == kShapeStyleAngledPen || id == kShapeStyleSketchy;
    const int star = scene.AddCurve(Star({-1.2f, 0.5f}, 1.0f, 0.45f, 5), true, 0.0f);
    const int blob = scene.AddCurve({{0.4f, 1.2f}, {1.9f, 0.9f}, {1.6f, -0.9f}, {0.6f, -0.4f}}, true, 0.8f);
    const int bar = scene.AddCurve({{-1.8f, -1.5f}, {1.8f, -1.3f}, {1.8f, -1.2f}, {-1.8f, -1.4f}}, true, 0.0f);
    const rgb_color fills[] = {{220, 60, 40, 255}, {40, 120, 220, 255}, {60, 170, 80, 255}};
    int k = 0;
    for (const int curve : {star, blob, bar}) {
        M_Shape* shape = scene.AddShape({curve}, true, true);
        SetFill(shape, fills[k++]);
        // Line effects get a line about three times as wide, which gives the pen and the sketchy
        // blur some coverage to work on.
        SetLine(shape, rgb_color{20, 20, 30, 255}, lineEffect ? 0.025f : 0.008f);
        // Made anew for each shape, because release() below gives the raw pointer away and two
        // shapes must not hold the same effect.
        std::unique_ptr<M_ShapeStyle> effect = animated ? EffectTest::MakeAnimated(id) : EffectTest::Make(id);
        M_ShapeStyle*& place = lineEffect ? shape->fMyStyle.fLineStyle : shape->fMyStyle.fFillStyle;
        place = effect.release();
    }
    if (id != kShapeStyleVertexGradient)
        return;
    // Only the vertex gradient gets here. Points 0, 3, 6 and 9 are the coloured ones and take
    // corners 0, 3, 2 and 1; the points between carry a colour with the flag off.
    const rgb_color corners[] = {{255, 0, 0, 255}, {255, 230, 0, 255}, {0, 200, 255, 255}, {120, 0, 255, 255}};
    for (int i = 0; i < scene.Mesh().CountPoints(); ++i) {
        M_Point* point = scene.Mesh().Point(i);
        point->fColored = i % 3 == 0;
        // Both the key and the current value are set, since no frame change follows for this
        // effect that would bring the key's value in.
        point->fColor.SetValue(0, corners[i % 4]);
        point->fColor.value = corners[i % 4];
    }
}

}  // namespace

// ZAVO_UPDATE_GOLDENS=1 writes them afresh.
TEST(ShapeEffectRender, FixtureShapesMatchTheirGoldens)
{
    const struct {
        const char* name;
        int id;
    } kEffects[] = {
        {"angledpen", kShapeStyleAngledPen}, {"gradient", kShapeStyleGradient},
        {"gradient2", kShapeStyleGradient2}, {"vertexgradient", kShapeStyleVertexGradient},
        {"sketchy", kShapeStyleSketchy},     {"soft", kShapeStyleSoft},
        {"splotchy", kShapeStyleSplotchy},
    };
    // Only the variable's presence counts, so setting it to 0 also rewrites the goldens.
    const bool update = std::getenv("ZAVO_UPDATE_GOLDENS") != nullptr;
    for (const auto& e : kEffects) {
        for (const bool animated : {false, true}) {
            // The vertex gradient has no settings: its one golden is the default.
            if (animated && e.id == kShapeStyleVertexGradient)
                continue;
            // The name makes up the file names too: "sketchy-animated" is read from
            // golden-sketchy-animated.png.
            const std::string name = std::string(e.name) + (animated ? "-animated" : "");
            SCOPED_TRACE(name);
            MeshScene scene(kView);
            EffectScene(scene, e.id, animated);
            // The frame is set after EffectScene, when the effects with their keys are already in
            // the scene.
            if (animated)
                scene.doc.SetCurFrame(kAnimatedFrame, false, kMuteHonoured);
            RenderRun run;
            run.background = rgb_color{235, 235, 225, 255};
            run.Render(scene);
            // Dumped before any comparison, so the picture is there to look at when a check below
            // fails.
            DumpImage(run.target, "effect-" + name);
            const std::string path = EffectTest::FixturePath(("golden-" + name + ".png").c_str());
            if (update) {
                ASSERT_EQ(PF_ImageIo::SaveImage(path.c_str(), &run.target), 0);
                continue;
            }
            PF_BaseImage golden;
            ASSERT_EQ(PF_ImageIo::LoadImage(path.c_str(), &golden, 0, false, nullptr, false), 0) << path;
            // Size and depth must agree before the bytes are compared. A failed ASSERT ends the
            // whole test, while a difference in the pixels lets the remaining effects run.
            ASSERT_EQ(golden.fWidth, kSceneWidth);
            ASSERT_EQ(golden.fHeight, kSceneHeight);
            ASSERT_EQ(golden.fDepth, 32);
            EXPECT_LE(MaxByteDifference(golden, run.target), 1);
        }
    }
}
