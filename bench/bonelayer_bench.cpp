// Physics and bone layers: 200 bone bodies dropped on a floor, built and
// stepped for 240 frames through a group's physics world beside the same scene
// built and stepped with bare Box2D calls (the ratio); and the catch-up of a
// bone layer with 50 dynamic bones from frame 0 to frame 1,000 (ms); and the
// glyphs of 200 bones drawn on the software backend (us).
#include "benchratio.h"
#include "bonelayer.h"
#include "pf_baseimage.h"
#include "pf_imageops.h"
#include "xgraphics.h"
#include "zavodoc.h"
#include "zavoglobals.h"

#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// The floor comes on top of these, so both scenes hold 201 bones, numbered 0 to kBodies.
constexpr int kBodies = 200;
constexpr int kFrames = 240;
constexpr int kColumns = 10;
// Box2D units per layer unit in the bare scene; positions, lengths, radii and gravity must all be
// multiplied by it.
constexpr float kScale = 5.0f;
constexpr float kFloorLength = 30.0f;

struct Bone {
    PF_Vector2 pos;
    float length;
};

// Bone layer k of the scene: the floor first, then the falling bones.
Bone SceneBone(int k)
{
    if (k == 0)
        return {PF_Vector2(-15.0f, -1.0f), kFloorLength};
    const int i = k - 1;
    // The remainder picks the column and the integer division the row: k = 12 gives i = 11, column
    // 1 and row 1, so the bone starts at (-8, 2.2). The columns run from x = -10 to 8, above a
    // floor that spans -15 to 15.
    return {PF_Vector2(-10.0f + 2.0f * static_cast<float>(i % kColumns), 1.0f + 1.2f * static_cast<float>(i / kColumns)),
            1.0f};
}

// The bone body radius of flexible binding with strength 1 (layer units).
float Radius(float length)
{
    // A falling bone of length 1 gets about 0.251, the floor of length 30 about 0.589.
    return std::pow(0.004f * length, 0.25f);
}

std::unique_ptr<GroupLayer> MakeGroup()
{
    auto group = std::make_unique<GroupLayer>();
    group->fEnablePhysics.SetValue(0, true);
    group->fEnablePhysics.SetCurFrame(1, kMuteHonoured);
    for (int k = 0; k <= kBodies; ++k) {
        auto* layer = new BoneLayer;
        M_Bone* bone = layer->fSkeleton.AddBone(0);
        const Bone b = SceneBone(k);
        bone->fLength = b.length;
        bone->fAnimAngle.SetValue(0, 0.0f);
        bone->fAnimPos.SetValue(0, b.pos);
        layer->fPhysicsOptions.fStaticBody = k == 0;
        group->AddLayer(layer);
    }
    return group;
}

// Times InitializePhysics and the 240 frames of stepping; building the layers stays off the clock.
// The step count and dt come from the same PhysicsSubSteps call as in BM_BareBox2D, so both worlds
// advance by equal steps.
void BM_GroupPhysics(benchmark::State& state)
{
    float dt = 0.0f;
    const int steps = GroupLayer::PhysicsSubSteps(24.0f, &dt);
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<GroupLayer> group = MakeGroup();
        state.ResumeTiming();
        group->InitializePhysics(1);
        for (int f = 0; f < kFrames; ++f)
            group->StepPhysicsWorld(steps, dt);
        state.PauseTiming();
        // Destroyed here while the clock is paused; left to the end of the loop body, the
        // destructor would run after ResumeTiming and be timed.
        group.reset();
        state.ResumeTiming();
    }
}

// The fixtures the bone layer gives a bone at angle 0, worked out the same way.
void AddBoneFixtures(b2Body* body, const Bone& b, bool still, int group)
{
    // Each body gets a circle at its base, one at its tip and a box between them. Points are
    // scaled first and the radius is taken as the distance from tip to edge: for length 1 about
    // 0.251 * 5 = 1.257.
    const b2Vec2 base(b.pos.x * kScale, b.pos.y * kScale);
    const b2Vec2 tip((b.pos.x + b.length) * kScale, b.pos.y * kScale);
    const b2Vec2 edge((b.pos.x + b.length + Radius(b.length)) * kScale, b.pos.y * kScale);
    const float r = std::hypot(edge.x - tip.x, edge.y - tip.y);
    const b2Vec2 d(tip.x - base.x, tip.y - base.y);
    b2FixtureDef def;
    def.density = still ? 0.0f : 1.0f;
    def.friction = still ? 0.2f : 0.3f;
    def.restitution = still ? 0.0f : 0.5f;
    // The floor is category 1 and a falling bone category 2; mask 3 lets falling bones hit the
    // floor and one another.
    def.filter.categoryBits = still ? 1 : 2;
    def.filter.maskBits = still ? 0xFFFF : 3;
    // Box2D never lets fixtures of the same negative group collide, while different groups fall
    // back on the category and mask bits. The caller passes k + 1, since index 0 would mean no
    // group.
    def.filter.groupIndex = static_cast<int16>(-group);
    b2CircleShape baseCircle, tipCircle;
    baseCircle.m_radius = tipCircle.m_radius = r;
    // Shapes are in body coordinates and the body sits at the base, so the tip lies at d.
    tipCircle.m_p = d;
    const float half = std::hypot(d.x, d.y) / 2.0f;
    // The box is axis-aligned around the middle of d, which fits only a bone at angle 0. For
    // length 1, d is (5, 0) and half is 2.5, so x runs from 0 to 5 and y from -1.257 to 1.257.
    const b2Vec2 corners[4] = {{d.x / 2.0f - half, d.y / 2.0f - r},
                               {d.x / 2.0f + half, d.y / 2.0f - r},
                               {d.x / 2.0f + half, d.y / 2.0f + r},
                               {d.x / 2.0f - half, d.y / 2.0f + r}};
    b2PolygonShape box;
    box.Set(corners, 4);
    for (const b2Shape* shape : {static_cast<const b2Shape*>(&baseCircle), static_cast<const b2Shape*>(&tipCircle),
                                 static_cast<const b2Shape*>(&box)}) {
        def.shape = shape;
        // CreateFixture clones the shape, so the local shapes may go out of scope afterwards.
        body->CreateFixture(&def);
    }
}

void BM_BareBox2D(benchmark::State& state)
{
    float dt = 0.0f;
    const int steps = GroupLayer::PhysicsSubSteps(24.0f, &dt);
    for (auto _ : state) {
        // Gravity is scaled like the lengths, giving -50.
        b2World world(b2Vec2(0.0f, -10.0f * kScale));
        b2BodyDef groundDef;
        world.CreateBody(&groundDef);
        for (int k = 0; k <= kBodies; ++k) {
            const Bone b = SceneBone(k);
            b2BodyDef def;
            def.type = k == 0 ? b2_staticBody : b2_dynamicBody;
            def.position.Set(b.pos.x * kScale, b.pos.y * kScale);
            AddBoneFixtures(world.CreateBody(&def), b, k == 0, k + 1);
        }
        for (int f = 0; f < kFrames; ++f)
            for (int s = 0; s < steps; ++s)
                world.Step(dt, 10, 10);
        benchmark::DoNotOptimize(world.GetBodyList()->GetPosition());
    }
}

// A bone layer of five chains of ten dynamic bones each, whose roots swing.
void BM_DynamicsCatchUp(benchmark::State& state)
{
    // A process-wide switch, turned off again at the end so that it does not reach benchmarks run
    // later.
    ZavoGlobals::EnableBoneDynamics = true;
    ZavoDoc doc;
    auto* layer = new BoneLayer;
    for (int i = 0; i < 50; ++i) {
        M_Bone* bone = layer->fSkeleton.AddBone(0);
        const bool root = i % 10 == 0;
        // Bones 0, 10, 20, 30 and 40 are roots; each other bone hangs on the one before it.
        bone->fParent = root ? -1 : i - 1;
        bone->fAnimParent.SetValue(0, static_cast<float>(bone->fParent));
        bone->fLength = 0.2f;
        bone->fAnimPos.SetValue(0, root ? PF_Vector2(0.3f * static_cast<float>(i / 10), 0.0f) : PF_Vector2(0.2f, 0.0f));
        bone->fAnimAngle.SetValue(0, root ? -1.5f : 0.0f);
        if (root)
            bone->fAnimAngle.SetValue(48, -0.5f);
        bone->fBoneDynamics.SetValue(0, true);
        bone->fWindDynamics = true;
    }
    doc.AddLayer(layer);
    for (auto _ : state) {
        // Going back to frame 0 in each iteration gives the jump to 1000 the whole stretch to
        // catch up on again.
        doc.SetCurFrame(0, false, kMuteHonoured);
        doc.SetCurFrame(1000, false, kMuteHonoured);
        benchmark::DoNotOptimize(layer->fSkeleton.Bone(49)->fAngle);
    }
    // The layer's counter runs over all iterations, so dividing gives the steps of one.
    state.counters["steps"] = static_cast<double>(layer->fDynamicsStepCount) / static_cast<double>(state.iterations());
    ZavoGlobals::EnableBoneDynamics = false;
}

// Twenty fans of ten bones, some tagged, one selected, on a 1,024-pixel canvas.
void BM_DrawBones200(benchmark::State& state)
{
    BoneLayer layer;
    for (int i = 0; i < 200; ++i) {
        M_Bone* bone = layer.fSkeleton.AddBone(0);
        const bool root = i % 10 == 0;
        bone->fParent = root ? -1 : i - 1;
        bone->fAnimParent.SetValue(0, static_cast<float>(bone->fParent));
        bone->fLength = 0.08f;
        bone->fAnimPos.SetValue(0, root ? PF_Vector2(0.0f, 0.0f) : PF_Vector2(0.08f, 0.0f));
        // The 20 roots share the origin and split a full turn: i = 50 gives 5/20 of it, about 1.57
        // radians. The other bones bend by 0.05 each.
        bone->fAnimAngle.SetValue(0, root ? 6.2831855f * static_cast<float>(i / 10) / 20.0f : 0.05f);
        bone->SetTags(i % 12);
    }
    layer.fSkeleton.Bone(57)->fSelected = true;
    layer.SetCurFrame(0, false, kMuteHonoured);
    PF_BaseImage image;
    if (image.Initialize(1024, 1024, 32) != 0)
        return;
    XGraphics g;
    g.SetViewMode(2);
    g.AttachToImage(&image);
    g.ResetTransformMatrix();
    g.BeginDraw();
    for (auto _ : state) {
        state.PauseTiming();
        // Each pass draws on a fresh white canvas, and the clearing is not timed.
        PF_ImageOps::Clear(&image, rgb_color{255, 255, 255, 255});
        state.ResumeTiming();
        layer.DrawBones(nullptr, &g, 2, nullptr, true);
    }
}

}  // namespace

BENCHMARK(BM_DrawBones200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GroupPhysics)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareBox2D)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DynamicsCatchUp)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Initialize removes the flags it knows, so whatever is left is a mistyped or foreign argument
    // and ends the program before any run.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The names must match the registered functions, or the goal is reported as not measured. 1.1
    // allows group physics a tenth more CPU time than bare Box2D.
    reporter.PrintRatio("200 bodies, 240 frames: group physics / bare Box2D", "BM_GroupPhysics", "BM_BareBox2D",
                        1.1);
    return 0;
}
