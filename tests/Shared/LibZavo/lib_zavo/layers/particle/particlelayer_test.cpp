#include "particlelayer.h"

#include "otherlayerstestsupport.h"
#include "zavodoclimits.h"
#include "zavolayerchannel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace {

std::unique_ptr<ParticleLayer> MakeParticles(int count, int seed, int children = 0)
{
    std::unique_ptr<ParticleLayer> layer(static_cast<ParticleLayer*>(ParticleLayer::newParticleLayer()));
    for (int i = 0; i < children; ++i) {
        ZavoLayer* child = GroupLayer::newGroupLayer();
        child->SetName(("t" + std::to_string(i)).c_str());
        layer->AddLayer(child);
    }
    layer->fRandomSeed = seed;
    layer->SetNumParticles(count, count);
    layer->FinalizeSettings();
    return layer;
}

void ExpectSameParticles(const ParticleLayer& a, const ParticleLayer& b, float tolerance, const std::string& what)
{
    ASSERT_EQ(a.NumParticles(), b.NumParticles()) << what;
    for (int i = 0; i < a.NumParticles(); ++i) {
        const auto& p = a.ParticleAt(i);
        const auto& q = b.ParticleAt(i);
        EXPECT_EQ(p.fActive, q.fActive) << what << " record " << i;
        EXPECT_EQ(p.fAge, q.fAge) << what << " record " << i;
        EXPECT_NEAR(p.fPos.x, q.fPos.x, tolerance) << what << " record " << i;
        EXPECT_NEAR(p.fPos.y, q.fPos.y, tolerance) << what << " record " << i;
        EXPECT_NEAR(p.fVel.x, q.fVel.x, tolerance) << what << " record " << i;
        EXPECT_NEAR(p.fVel.y, q.fVel.y, tolerance) << what << " record " << i;
    }
}

int TemplateIndex(const ParticleLayer& layer, const ParticleLayer::Particle& p)
{
    for (int i = 0; i < layer.CountLayers(); ++i)
        if (layer.Layer(i) == p.fTemplate)
            return i;
    return -1;
}

void StepTo(ParticleLayer& layer, int frame)
{
    for (int f = 0; f <= frame; ++f)
        layer.SetCurFrame(f, false, kMuteHonoured);
}

}  // namespace

TEST(ParticleLayer, ClassCountsAndRecords)
{
    std::unique_ptr<ParticleLayer> layer(static_cast<ParticleLayer*>(ParticleLayer::newParticleLayer()));
    EXPECT_EQ(layer->LayerType(), 6);
    EXPECT_STREQ(layer->ClassName(), "ParticleLayer");
    EXPECT_TRUE(layer->IsSubClassOf("GroupLayer"));
    EXPECT_FALSE(layer->IsSubClassOf("BoneLayer"));
    EXPECT_FALSE(layer->IsSubClassOf(nullptr));
    EXPECT_EQ(layer->NumParticles(), 100);
    EXPECT_EQ(layer->NumPreviewParticles(), 20);
    EXPECT_GT(layer->ParticleAt(99).fStartInterval, 0);  // evaluated at construction
    EXPECT_EQ(layer->ParticleAt(0).fTemplate, nullptr);

    layer->SetNumParticles(50, 80);
    EXPECT_EQ(layer->NumPreviewParticles(), 50);
    layer->SetNumParticles(500, 20);
    EXPECT_EQ(layer->ParticleCapacity(), 500);
    const uint32_t seed499 = layer->ParticleAt(499).fSeed;
    layer->SetNumParticles(50, 20);
    EXPECT_EQ(layer->ParticleCapacity(), 500);
    layer->fRandomSeed += 1;
    layer->SetNumParticles(300, 20);
    EXPECT_EQ(layer->ParticleCapacity(), 500);
    EXPECT_NE(layer->ParticleAt(499).fSeed, seed499);  // every seed drawn again

    // Counts from files and scripts stay within range.
    layer->SetNumParticles(2000000000, 5);
    EXPECT_EQ(layer->NumParticles(), ParticleLayer::kMaxParticles);
    layer->SetNumParticles(-5, 5);
    EXPECT_EQ(layer->NumParticles(), 0);
}

// One particle born at frame 1 straight up at 2 units per second, pulled
// down at 4 units per second squared: the closed form of the steps.
TEST(ParticleLayer, OneParticleFollowsTheKinematics)
{
    auto layer = MakeParticles(1, 5);
    layer->fStartSpread = 0.0f;
    layer->fVelocitySpread = 0.0f;
    layer->fSourceDimensions = PF_Vector3(0.0f, 0.0f, 0.0f);
    layer->fLifetime = 1000;
    layer->fFullSpeedStart = false;
    layer->fEvenlySpaced = true;  // start interval 1: born at frame 1
    layer->FinalizeSettings();
    const double fps = 24.0, v = 2.0, g = -4.0 / fps;  // velocity change per frame
    for (int frame = 1; frame <= 48; ++frame) {
        layer->SetCurFrame(frame, false, kMuteHonoured);
        const auto& p = layer->ParticleAt(0);
        ASSERT_TRUE(p.fActive);
        const double k = frame;  // motion steps since birth
        EXPECT_NEAR(p.fPos.x, 0.0, 1e-5) << frame;
        EXPECT_NEAR(p.fPos.y, (k * v + g * k * (k - 1) / 2) / fps, 1e-4) << frame;
        EXPECT_NEAR(p.fVel.y, v + g * k, 1e-4) << frame;
        EXPECT_EQ(p.fAge, frame);
    }
    // With damping the velocity loses fDamping / fps of itself each frame.
    layer->fDamping = 1.2f;
    layer->fAccelRate = 0.0f;
    layer->FinalizeSettings();
    StepTo(*layer, 10);
    EXPECT_NEAR(layer->ParticleAt(0).fVel.y, v * std::pow(1.0 - 1.2 / fps, 10), 1e-4);
}

TEST(ParticleLayer, EllipticSourceSpreadsUniformly)
{
    auto layer = MakeParticles(20000, 77);
    layer->fSourceDimensions = PF_Vector3(2.0f, 1.0f, 0.5f);
    layer->fStartDirection = 1.0f;
    layer->fStartSpread = 0.25f;
    layer->fFullSpeedStart = false;
    layer->FinalizeSettings();
    double meanR2 = 0.0, meanX = 0.0, meanY = 0.0, meanZ = 0.0;
    int inner = 0;
    for (int i = 0; i < layer->NumParticles(); ++i) {
        const auto& p = layer->ParticleAt(i);
        const double u = p.fStartPos.x / 1.0, w = p.fStartPos.y / 0.5;
        const double r2 = u * u + w * w;
        ASSERT_LE(r2, 1.0 + 1e-5) << i;
        ASSERT_LE(std::fabs(p.fStartPos.z), 0.25f + 1e-6f) << i;
        const double angle = std::atan2(p.fStartVel.y, p.fStartVel.x);
        ASSERT_NEAR(angle, 1.0, 0.25 + 1e-5) << i;
        const double speed = std::hypot(p.fStartVel.x, p.fStartVel.y);
        ASSERT_NEAR(speed, 2.0, 0.5 + 1e-5) << i;
        meanR2 += r2;
        meanX += u;
        meanY += w;
        meanZ += p.fStartPos.z;
        inner += r2 <= 0.25;
    }
    const double n = layer->NumParticles();
    EXPECT_NEAR(meanR2 / n, 0.5, 0.01);  // uniform over the area of the ellipse
    EXPECT_NEAR(inner / n, 0.25, 0.01);
    EXPECT_NEAR(meanX / n, 0.0, 0.01);
    EXPECT_NEAR(meanY / n, 0.0, 0.01);
    EXPECT_NEAR(meanZ / n, 0.0, 0.005);
}

// Births from the base child fill its shape, wherever the shape lies in the
// base child and wherever the base child sits in the layer.
TEST(ParticleLayer, BirthsFromTheBaseShapeFillIt)
{
    auto layer = MakeParticles(0, 31);
    MeshLayer* base = FilledSquareLayer("base", rgb_color{0, 0, 255, 255}, 1.0f);
    // A trapezoid whose right side slants: (0.4, 0.2) (0.6, 0.2) (0.45, 0.3) (0.4, 0.3).
    const PF_Vector2 corners[] = {{0.4f, 0.2f}, {0.6f, 0.2f}, {0.45f, 0.3f}, {0.4f, 0.3f}};
    for (int i = 0; i < 4; ++i) {
        base->fMesh.Point(i)->SetPos(corners[i], 0);
        base->fMesh.Point(i)->fPos = corners[i];
    }
    const PF_Vector3 moved(1.0f, -2.0f, 0.0f);
    base->fTranslation.SetValue(0, moved);
    layer->AddLayer(base);
    layer->AddLayer(GroupLayer::newGroupLayer());
    layer->fUseBaseAsSource = true;
    layer->fSourceDimensions.z = 0.0f;
    layer->SetNumParticles(2000, 2000);
    layer->FinalizeSettings();
    constexpr float kPixel = 0.002f;  // a few mask pixels in layer units
    float loX = 1e9f, hiX = -1e9f, loY = 1e9f, hiY = -1e9f;
    for (int i = 0; i < layer->NumParticles(); ++i) {
        const auto& p = layer->ParticleAt(i);
        const float x = p.fStartPos.x - moved.x, y = p.fStartPos.y - moved.y;
        ASSERT_GE(y, 0.2f - kPixel) << i;
        ASSERT_LE(y, 0.3f + kPixel) << i;
        ASSERT_GE(x, 0.4f - kPixel) << i;
        ASSERT_LE(x, 0.6f - 1.5f * (y - 0.2f) + kPixel) << i;
        ASSERT_EQ(p.fTemplate, layer->Layer(1)) << i;  // the base child is never a template
        loX = std::min(loX, x);
        hiX = std::max(hiX, x);
        loY = std::min(loY, y);
        hiY = std::max(hiY, y);
    }
    EXPECT_LT(loX, 0.41f);
    EXPECT_GT(hiX, 0.58f);
    EXPECT_LT(loY, 0.21f);
    EXPECT_GT(hiY, 0.29f);
}

// A base child whose first shape may not be filled is no source: births come
// from the source ellipse around the origin, far from the base's shape, and
// the base child is a template like the others.
TEST(ParticleLayer, ABaseWithoutAFillableFirstShapeLeavesTheEllipseAsSource)
{
    auto layer = MakeParticles(0, 12);
    MeshLayer* base = FilledSquareLayer("base", rgb_color{0, 0, 255, 255}, 0.1f);
    base->fTranslation.SetValue(0, PF_Vector3(5.0f, 5.0f, 0.0f));
    base->fMesh.Shape(0)->fFillAllowed = false;
    layer->AddLayer(base);
    layer->AddLayer(GroupLayer::newGroupLayer());
    layer->fUseBaseAsSource = true;
    layer->fSourceDimensions = PF_Vector3(0.2f, 0.1f, 0.0f);
    layer->SetNumParticles(400, 400);
    layer->FinalizeSettings();
    int fromBase = 0;
    for (int i = 0; i < layer->NumParticles(); ++i) {
        const auto& p = layer->ParticleAt(i);
        const double u = p.fStartPos.x / 0.1, w = p.fStartPos.y / 0.05;
        ASSERT_LE(u * u + w * w, 1.0 + 1e-5) << i;
        fromBase += p.fTemplate == base ? 1 : 0;
    }
    EXPECT_GT(fromBase, 100);
    EXPECT_LT(fromBase, 300);
}

// A base whose shape leaves no pixel of the mask filled (every edge left out
// of the fill) still is the source: its births lie far outside, where the
// source's mapping takes the point (100000, 100000), and none shows it.
TEST(ParticleLayer, ABaseFillingNoPixelEmitsFarOutside)
{
    auto layer = MakeParticles(0, 29);
    MeshLayer* base = FilledSquareLayer("base", rgb_color{0, 0, 255, 255}, 0.3f);
    M_Shape* shape = base->fMesh.Shape(0);
    shape->fEdgeFlags.assign(static_cast<size_t>(shape->CountEdges()), 1);
    layer->AddLayer(base);
    layer->AddLayer(GroupLayer::newGroupLayer());
    layer->fUseBaseAsSource = true;
    layer->fSourceDimensions.z = 0.0f;
    layer->SetNumParticles(50, 50);
    layer->FinalizeSettings();
    for (int i = 0; i < layer->NumParticles(); ++i) {
        const auto& p = layer->ParticleAt(i);
        ASSERT_NEAR(p.fStartPos.x, 0.3f * 100000.0f, 1.0f) << i;  // the square's half size maps 1 to its edge
        ASSERT_NEAR(p.fStartPos.y, 0.3f * 100000.0f, 1.0f) << i;
        ASSERT_EQ(p.fTemplate, layer->Layer(1)) << i;
    }
}

TEST(ParticleLayer, CatchUpAndReplayEqualSteppingFromZero)
{
    for (const bool randomStart : {false, true}) {
        auto stepped = MakeParticles(200, 1234, 2);
        auto jumped = MakeParticles(200, 1234, 2);
        for (auto* layer : {stepped.get(), jumped.get()}) {
            layer->fRandomStartTime = randomStart;
            layer->fLifetime = 7;
            layer->fDamping = 0.3f;
            layer->FinalizeSettings();
        }
        StepTo(*stepped, 40);
        jumped->SetCurFrame(0, false, kMuteHonoured);
        jumped->SetCurFrame(40, false, kMuteHonoured);  // catches up frame by frame
        ExpectSameParticles(*stepped, *jumped, 0.0f, "catch-up");
        for (int i = 0; i < 200; ++i)
            ASSERT_EQ(stepped->ParticleAt(i).fTime, jumped->ParticleAt(i).fTime);
    }

    // A particle layer inside another replays from frame 0 when going back.
    auto outer = MakeParticles(1, 3);
    auto* inner = static_cast<ParticleLayer*>(ParticleLayer::newParticleLayer());
    inner->fRandomSeed = 99;
    inner->FinalizeSettings();
    outer->AddLayer(inner);
    StepTo(*inner, 30);
    inner->SetCurFrame(12, false, kMuteHonoured);
    auto fresh = MakeParticles(100, 99);
    fresh->SetNumParticles(inner->NumParticles(), inner->NumPreviewParticles());
    fresh->FinalizeSettings();
    StepTo(*fresh, 12);
    ExpectSameParticles(*inner, *fresh, 0.0f, "replay");
}

// A walk forward over many frames takes each record from its last birth
// where nothing on the way remembers the frames between: the particles equal
// stepping every frame, and a frame far ahead costs a lifetime of steps per
// record, not one per frame. Where the frames between matter, it still walks.
TEST(ParticleLayer, AFrameFarAheadEqualsSteppingAndCostsAtMostALifetime)
{
    constexpr int kCount = 40, kFrame = 150;
    const struct {
        const char* name;
        void (*set)(ParticleLayer&);
        bool leaps;
    } kCases[] = {
        {"random start intervals", [](ParticleLayer&) {}, true},
        {"random start times", [](ParticleLayer& l) { l.fRandomStartTime = true; }, true},
        {"evenly spaced without a run ahead",
         [](ParticleLayer& l) {
             l.fEvenlySpaced = true;
             l.fFullSpeedStart = false;
         },
         true},
        {"a moving emitter passing its motion on",
         [](ParticleLayer& l) {
             l.fDamping = 0.4f;
             l.fTranslation.SetValue(0, PF_Vector3(0, 0, 0));
             l.fTranslation.SetValue(90, PF_Vector3(2, 1, 0));
         },
         true},
        {"a lifetime shorter than the start intervals", [](ParticleLayer& l) { l.fLifetime = 5; }, true},
        {"a timing offset", [](ParticleLayer& l) { l.fTimingOffset = 7; }, true},
        {"emission off for a while",
         [](ParticleLayer& l) {
             l.RunningTrack()->SetValue(40, false);
             l.RunningTrack()->SetValue(70, true);
         },
         false},
        {"a depth ordering the records", [](ParticleLayer& l) { l.fSourceDimensions.z = 0.3f; }, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        auto stepped = MakeParticles(kCount, 515, 3);
        auto jumped = MakeParticles(kCount, 515, 3);
        for (auto* layer : {stepped.get(), jumped.get()})
            c.set(*layer);
        StepTo(*stepped, kFrame);
        // From frame 1: at frame 0 a layer with a timing offset jumps instead.
        for (const int frame : {0, 1, kFrame})
            jumped->SetCurFrame(frame, false, kMuteHonoured);
        ASSERT_EQ(jumped->CurFrame(), stepped->CurFrame());
        for (int i = 0; i < kCount; ++i) {
            SCOPED_TRACE(i);
            const auto& p = stepped->ParticleAt(i);
            const auto& q = jumped->ParticleAt(i);
            ASSERT_EQ(p.fActive, q.fActive);
            ASSERT_EQ(p.fAge, q.fAge);
            ASSERT_EQ(p.fTime, q.fTime);
            ASSERT_EQ(TemplateIndex(*stepped, p), TemplateIndex(*jumped, q));
            ASSERT_EQ(p.fPos.x, q.fPos.x);
            ASSERT_EQ(p.fPos.y, q.fPos.y);
            ASSERT_EQ(p.fVel.x, q.fVel.x);
            ASSERT_EQ(p.fVel.y, q.fVel.y);
            ASSERT_EQ(p.fBirthTransform.m[12], q.fBirthTransform.m[12]);
        }
        if (!c.leaps)
            continue;
        const long long before = jumped->RecordSteps();
        jumped->SetCurFrame(999999, false, kMuteHonoured);  // a walk every frame there before
        EXPECT_LE(jumped->RecordSteps() - before, kCount * (std::max(jumped->Lifetime(), 24) + 2LL));
        EXPECT_TRUE(jumped->ParticleAt(0).fActive);
    }
}

// Far ahead of the last frame only the last lifetime shows: the records
// start over shortly before the frame instead of walking every frame, and
// their particles there come from the seeds of their birth frames alone. A
// jump the window can make still equals stepping.
TEST(ParticleLayer, AFarFrameCostsOneLifetimeAndNearOnesStillStep)
{
    auto stepped = MakeParticles(60, 77, 2);
    auto jumped = MakeParticles(60, 77, 2);
    for (auto* layer : {stepped.get(), jumped.get()}) {
        layer->fLifetime = 30;
        layer->FinalizeSettings();
    }
    StepTo(*stepped, 500);
    jumped->SetCurFrame(500, false, kMuteHonoured);
    ExpectSameParticles(*stepped, *jumped, 0.0f, "frame 500");

    const struct {
        const char* name;
        int frame;
    } kCases[] = {
        {"the last frame of the int range", 2147483647},
        {"just past the longest walk", static_cast<int>(ParticleLayer::kMaxCatchUpFrames) + 501},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        stepped->SetCurFrame(0, false, kMuteHonoured);
        stepped->SetCurFrame(c.frame, false, kMuteHonoured);
        jumped->SetCurFrame(c.frame, false, kMuteHonoured);  // from frame 500
        ExpectSameParticles(*stepped, *jumped, 0.0f, c.name);
        EXPECT_EQ(jumped->CurFrame(), c.frame);
        for (int i = 0; i < jumped->NumParticles(); ++i) {
            const auto& p = jumped->ParticleAt(i);
            ASSERT_TRUE(p.fActive) << "the stream is full at record " << i;
            ASSERT_LE(p.fAge, 30) << i;
        }
        jumped->SetCurFrame(500, false, kMuteHonoured);
    }
    // The preview of the particles alone holds at the last frame.
    jumped->SetCurFrame(2147483647, false, kMuteHonoured);
    jumped->StepPreview();
    EXPECT_EQ(jumped->PreviewFrame(), 2147483647);
    jumped->EndPreview();
}

// A crowd whose frames between cannot be leapt (a depth ordering moves its
// records between seeds) walks only as many frames as its size allows: far
// ahead it starts over a lifetime before the frame, as past the longest walk,
// instead of stepping every record at every frame for minutes.
TEST(ParticleLayer, ALargeCrowdFarAheadWalksABoundedNumberOfSteps)
{
    constexpr int kCount = 5000, kFrame = 20000;
    auto layer = MakeParticles(kCount, 31, 2);
    layer->fSourceDimensions.z = 0.3f;
    layer->FinalizeSettings();
    const long long before = layer->RecordSteps();
    layer->SetCurFrame(kFrame, false, kMuteHonoured);
    EXPECT_LE(layer->RecordSteps() - before, ParticleLayer::kMaxCatchUpSteps);
    EXPECT_EQ(layer->CurFrame(), kFrame);
    for (int i = 0; i < kCount; ++i) {
        const auto& p = layer->ParticleAt(i);
        ASSERT_TRUE(p.fActive) << "the stream is full at record " << i;
        ASSERT_LE(p.fAge, layer->Lifetime()) << i;
    }
}

// Offsets and frames from scripts and documents anywhere in the int range:
// the layer frame, their sum, stops at the ends of the range.
TEST(ParticleLayer, OffsetsAndFramesAtTheEndsOfTheIntRange)
{
    constexpr int kMax = 2147483647, kMin = -kMax - 1;
    const struct {
        const char* name;
        int groupOffset;
        int offset;
        int frame;
        int layerFrame;
    } kCases[] = {
        {"offset at the end", 0, kMax, 5, kMax},
        {"offset at the start", 0, kMin, -5, kMin},
        {"frame at the end", 0, 10, kMax, kMax},
        {"offsets adding past the end", kMax, kMax, 1, kMax},
        {"offsets adding past the start", kMin, kMin, 1, kMin + 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<ZavoLayer> group(GroupLayer::newGroupLayer());
        group->fTimingOffset = c.groupOffset;
        ParticleLayer* layer = MakeParticles(20, 6).release();
        static_cast<GroupLayer*>(group.get())->AddLayer(layer);
        layer->SetTimingOffset(c.offset);
        layer->SetNumParticles(300, 20);  // records never simulated
        layer->SetCurFrame(c.frame, false, kMuteHonoured);
        EXPECT_EQ(layer->CurFrame(), c.layerFrame);
        for (int i = 0; i < 300; ++i)
            ASSERT_GT(layer->ParticleAt(i).fStartInterval, 0) << i;
        layer->SetCurFrame(1, false, kMuteHonoured);
        layer->SetCurFrame(c.frame, false, kMuteHonoured);
        EXPECT_EQ(layer->CurFrame(), c.layerFrame);
        // The settings go back to the document frame from the far end.
        layer->SetTimingOffset(c.offset < 0 ? kMax : kMin);
        layer->SetRandomSeed(8);
        layer->FinalizeSettings();
        EXPECT_GT(layer->ParticleAt(299).fStartInterval, 0);
    }
}

// A script's lifetime is held to the bound before any evaluation: going back
// re-creates a particle by running it over one lifetime.
TEST(ParticleLayer, AScriptsLifetimeIsBoundedAtOnce)
{
    auto layer = MakeParticles(1, 9);
    layer->fEvenlySpaced = true;  // born at frame 1
    layer->fFullSpeedStart = false;
    layer->FinalizeSettings();
    layer->SetLifetime(2147483647);
    EXPECT_EQ(layer->Lifetime(), ParticleLayer::kMaxLifetime);
    StepTo(*layer, 3);
    layer->SetCurFrame(2, false, kMuteHonoured);
    EXPECT_TRUE(layer->ParticleAt(0).fActive);
    EXPECT_EQ(layer->ParticleAt(0).fAge, 2);
}

TEST(ParticleLayer, BackwardJumpUndoesTheStep)
{
    auto stepped = MakeParticles(1, 8);
    auto back = MakeParticles(1, 8);
    for (auto* layer : {stepped.get(), back.get()}) {
        layer->fLifetime = 100;
        layer->fDamping = 0.0f;
        layer->FinalizeSettings();
    }
    StepTo(*stepped, 20);
    StepTo(*back, 21);
    back->SetCurFrame(20, false, kMuteHonoured);
    ExpectSameParticles(*stepped, *back, 1e-5f, "one frame back");
    // Going back to frame 1 resets and steps once.
    back->SetCurFrame(1, false, kMuteHonoured);
    auto once = MakeParticles(1, 8);
    once->fLifetime = 100;
    once->FinalizeSettings();
    StepTo(*once, 1);
    ExpectSameParticles(*once, *back, 0.0f, "back to frame 1");
}

// Going back past a birth re-creates the particle as born a lifetime before,
// from the seeds of that frame and moved on a lifetime: as stepping left it.
TEST(ParticleLayer, GoingBackPastABirthRecreatesTheParticleALifetimeEarlier)
{
    constexpr int kCount = 60;
    auto stepped = MakeParticles(kCount, 41, 3);
    auto back = MakeParticles(kCount, 41, 3);
    for (auto* layer : {stepped.get(), back.get()}) {
        layer->fLifetime = 10;
        layer->FinalizeSettings();
    }
    StepTo(*stepped, 30);
    StepTo(*back, 31);
    int bornAt31 = 0;
    for (int i = 0; i < kCount; ++i)
        bornAt31 += back->ParticleAt(i).fAge == 1 ? 1 : 0;
    ASSERT_GT(bornAt31, 0);
    back->SetCurFrame(30, false, kMuteHonoured);
    ExpectSameParticles(*stepped, *back, 1e-4f, "a frame back");
    for (int i = 0; i < kCount; ++i) {
        const auto& p = stepped->ParticleAt(i);
        const auto& q = back->ParticleAt(i);
        EXPECT_EQ(p.fTime, q.fTime) << i;
        EXPECT_EQ(p.fStartPos.x, q.fStartPos.x) << i;
        EXPECT_EQ(p.fStartPos.y, q.fStartPos.y) << i;
        EXPECT_EQ(TemplateIndex(*stepped, p), TemplateIndex(*back, q)) << i;
    }
}

// Without a lifetime every particle is born once, at frame 1, with the values
// the reset gave it, and moves on for good, also after emission stops.
TEST(ParticleLayer, WithoutALifetimeEachParticleIsBornOnceAndMovesOn)
{
    constexpr int kCount = 30, kFrame = 48;
    auto layer = MakeParticles(kCount, 19);
    layer->fLifetime = 0;
    layer->fFullSpeedStart = false;
    layer->RunningTrack()->SetValue(20, false);
    layer->FinalizeSettings();
    std::vector<ParticleLayer::Particle> reset(kCount);
    for (int i = 0; i < kCount; ++i) {
        ASSERT_FALSE(layer->ParticleAt(i).fActive) << i;
        reset[static_cast<size_t>(i)].CopyStateFrom(layer->ParticleAt(i));
    }
    StepTo(*layer, kFrame);
    const double fps = 24.0, g = -4.0 / fps;  // velocity change per frame
    const double k = kFrame;                  // motion steps since frame 1
    for (int i = 0; i < kCount; ++i) {
        const auto& p = layer->ParticleAt(i);
        const auto& r = reset[static_cast<size_t>(i)];
        ASSERT_TRUE(p.fActive) << i;
        EXPECT_EQ(p.fStartPos.x, r.fStartPos.x) << i;
        EXPECT_EQ(p.fStartVel.y, r.fStartVel.y) << i;
        EXPECT_NEAR(p.fPos.x, r.fStartPos.x + k * r.fStartVel.x / fps, 1e-4) << i;
        EXPECT_NEAR(p.fPos.y, r.fStartPos.y + (k * r.fStartVel.y + g * k * (k - 1) / 2) / fps, 1e-4) << i;
    }
}

// A layer shifted in time that stands at its frame 0 goes to a later frame
// in two steps, the first frame and the frame itself, not frame by frame.
TEST(ParticleLayer, AShiftedLayerLeavesItsFrameZeroInTwoSteps)
{
    constexpr int kCount = 40;
    auto layer = MakeParticles(kCount, 23);
    layer->fTimingOffset = 5;
    layer->FinalizeSettings();
    ASSERT_EQ(layer->CurFrame(), 0);
    const long long before = layer->RecordSteps();
    layer->SetCurFrame(100, false, kMuteHonoured);
    EXPECT_EQ(layer->CurFrame(), 105);
    EXPECT_LE(layer->RecordSteps() - before, 2LL * kCount);
}

// Records never initialised are reset before anything divides by their
// start interval, also when a timing offset keeps frame 0 from resetting.
TEST(ParticleLayer, UninitialisedRecordsAreResetFirst)
{
    auto layer = MakeParticles(50, 4);
    layer->fTimingOffset = 5;
    layer->SetNumParticles(300, 20);  // records 50 .. 299 were never simulated
    layer->SetCurFrame(3, false, kMuteHonoured);
    for (int i = 0; i < 300; ++i)
        ASSERT_GT(layer->ParticleAt(i).fStartInterval, 0) << i;
    layer->SetNumParticles(800, 20);  // a fresh record array
    layer->SetCurFrame(4, false, kMuteHonoured);
    EXPECT_GT(layer->ParticleAt(799).fStartInterval, 0);
}

TEST(ParticleLayer, EvenSpacingAndRunningTrack)
{
    auto layer = MakeParticles(100, 2);
    layer->fEvenlySpaced = true;
    layer->FinalizeSettings();
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(layer->ParticleAt(i).fStartInterval, i % 24 + 1);
    layer->fLifetime = 200;
    layer->FinalizeSettings();
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(layer->ParticleAt(i).fStartInterval, 2 * i + 1);

    auto off = MakeParticles(30, 2);
    off->RunningTrack()->SetValue(0, false);
    off->FinalizeSettings();
    StepTo(*off, 30);
    for (int i = 0; i < 30; ++i)
        EXPECT_FALSE(off->ParticleAt(i).fActive) << i;
}

TEST(ParticleLayer, CopiesShowTheSameParticlesWithTheirOwnChildren)
{
    auto layer = MakeParticles(60, 31, 3);
    StepTo(*layer, 15);
    std::unique_ptr<ParticleLayer> copy(static_cast<ParticleLayer*>(layer->Clone()));
    ExpectSameParticles(*layer, *copy, 0.0f, "copy");
    for (int i = 0; i < 60; ++i) {
        const ZavoLayer* t = copy->ParticleAt(i).fTemplate;
        ASSERT_NE(t, nullptr);
        EXPECT_TRUE(copy->IsMyChild(const_cast<ZavoLayer*>(t)));
    }
    layer->SetCurFrame(16, false, kMuteHonoured);
    copy->SetCurFrame(16, false, kMuteHonoured);
    ExpectSameParticles(*layer, *copy, 0.0f, "copy stepped");
}

// With depth, the records stand farther from the camera first on every
// frame, and each index keeps its seed whatever record moves there.
TEST(ParticleLayer, DepthOrdersTheRecordsFarthestFirst)
{
    auto layer = MakeParticles(2000, 17, 2);
    layer->fSourceDimensions = PF_Vector3(0.5f, 0.2f, 0.4f);
    layer->FinalizeSettings();
    std::vector<uint32_t> seeds;
    for (int i = 0; i < 2000; ++i)
        seeds.push_back(layer->ParticleAt(i).fSeed);
    const PF_Vector3 camera(0.0f, 0.0f, 3.732051f);
    const auto squared = [&](const ParticleLayer::Particle& p) {
        const float dx = p.fPos.x - camera.x, dy = p.fPos.y - camera.y, dz = p.fPos.z - camera.z;
        return dx * dx + dy * dy + dz * dz;
    };
    for (const int frame : {0, 1, 2, 3, 30, 12, 11}) {
        layer->SetCurFrame(frame, false, kMuteHonoured);
        for (int i = 1; i < 2000; ++i) {
            ASSERT_GE(squared(layer->ParticleAt(i - 1)), squared(layer->ParticleAt(i))) << frame << " " << i;
            ASSERT_EQ(layer->ParticleAt(i).fSeed, seeds[static_cast<size_t>(i)]) << frame << " " << i;
        }
    }
}

// A child deleted (by a script, the layers panel or an undo) while particles
// show it leaves no record pointing at it, in a preview's kept records too; a
// child moved (taken out and put back) goes on showing in its particles.
TEST(ParticleLayer, ARemovedTemplateIsForgottenAndAMovedOneKept)
{
    for (const bool inPreview : {false, true}) {
        SCOPED_TRACE(inPreview ? "in a preview" : "outside a preview");
        auto layer = MakeParticles(60, 31, 3);
        StepTo(*layer, 15);
        if (inPreview)
            layer->StepPreview();
        const auto showing = [&](const ZavoLayer* t) {
            std::vector<int> records;
            for (int i = 0; i < layer->ParticleCapacity(); ++i)
                if (layer->ParticleAt(i).fTemplate == t)
                    records.push_back(i);
            return records;
        };
        ZavoLayer* moved = layer->Layer(2);
        ZavoLayer* deleted = layer->Layer(1);
        const std::vector<int> showedMoved = showing(moved);
        ASSERT_FALSE(showedMoved.empty());
        ASSERT_TRUE(layer->RemoveLayer(moved, true));
        EXPECT_TRUE(showing(moved).empty());
        layer->InsertLayer(moved, layer->Layer(0), true, true);
        EXPECT_EQ(showing(moved), showedMoved);

        ASSERT_TRUE(layer->RemoveLayer(deleted, false));
        std::unique_ptr<ZavoLayer> removed(deleted);
        EXPECT_TRUE(showing(removed.get()).empty());
        if (inPreview)
            layer->EndPreview();
        EXPECT_TRUE(showing(removed.get()).empty());
        EXPECT_EQ(showing(moved).empty(), showedMoved.empty());
        removed.reset();
        for (int f = 16; f <= 40; ++f)
            layer->SetCurFrame(f, false, kMuteHonoured);
        for (int i = 0; i < 60; ++i) {
            if (const ZavoLayer* t = layer->ParticleAt(i).fTemplate) {
                EXPECT_TRUE(layer->IsMyChild(const_cast<ZavoLayer*>(t)));
            }
        }
    }
}

// A child deleted by a script, an undo or the layers panel leaves no particle
// showing it: the particles that showed it show nothing until they are born again.
TEST(ParticleLayer, AChildRemovedLeavesNoParticleShowingIt)
{
    auto layer = MakeParticles(60, 31, 3);
    StepTo(*layer, 15);
    ZavoLayer* gone = layer->Layer(1);
    int showing = 0;
    for (int i = 0; i < 60; ++i)
        showing += layer->ParticleAt(i).fTemplate == gone ? 1 : 0;
    ASSERT_GT(showing, 0);
    delete layer->RemoveLayer(1);
    for (int i = 0; i < layer->ParticleCapacity(); ++i)
        EXPECT_TRUE(!layer->ParticleAt(i).fTemplate || TemplateIndex(*layer, layer->ParticleAt(i)) >= 0) << i;
    layer->SetCurFrame(16, false, kMuteHonoured);
    std::unique_ptr<ParticleLayer> copy(static_cast<ParticleLayer*>(layer->Clone()));
    for (int i = 0; i < 60; ++i)
        EXPECT_TRUE(!copy->ParticleAt(i).fTemplate || copy->IsMyChild(copy->ParticleAt(i).fTemplate)) << i;

    // A read into the layer replaces its children even when it fails after them.
    EXPECT_FALSE(ReadLayerJSON(*copy, R"({"type":"ParticleLayer","layers":[{"type":"GroupLayer","name":"n"}],)"
                                      R"("velocity":"fast"})"));
    for (int i = 0; i < copy->ParticleCapacity(); ++i)
        EXPECT_EQ(copy->ParticleAt(i).fTemplate, nullptr) << i;
}

TEST(ParticleLayer, ChannelsDurationAndMedia)
{
    auto layer = MakeParticles(10, 1, 1);
    std::unique_ptr<GroupLayer> group(static_cast<GroupLayer*>(GroupLayer::newGroupLayer()));
    ASSERT_EQ(layer->NumChannels(), group->NumChannels() + 1);
    ZavoLayerChannel info;
    layer->GetChannelInfo(2, &info, false);
    EXPECT_EQ(info.channelID, 10116);
    EXPECT_STREQ(info.icon, "lib_zavo/channel_particle");
    EXPECT_STREQ(info.name.Buffer(), "Particles On/Off");
    EXPECT_TRUE(info.showsOnOff);
    EXPECT_EQ(layer->Channel(2, 0, nullptr, false), layer->RunningTrack());
    EXPECT_EQ(layer->Channel(3, 0, nullptr, false), layer->GetLayerOrdering());
    EXPECT_EQ(layer->Channel(4, 0, nullptr, false), &layer->fEnablePhysics);

    layer->Layer(0)->fTranslation.SetValue(300, PF_Vector3(1, 0, 0));
    layer->RunningTrack()->SetValue(40, false);
    EXPECT_EQ(layer->AnimDuration(), 40);

    std::vector<PF_Message> nodes;
    layer->GatherMediaFileDescriptors(&nodes);
    ASSERT_GE(nodes.size(), 2u);
    EXPECT_EQ(nodes.front().GetInt("LayerType"), 6);
    EXPECT_EQ(nodes.back().GetInt("LayerType"), 6);
}

// --- Persistence ---

TEST(ParticleLayerPersistence, JSONRoundTripsAndReproducesTheParticles)
{
    auto layer = MakeParticles(40, 555, 2);
    layer->fLifetime = 13;
    layer->fSourceDimensions = PF_Vector3(0.5f, 0.25f, 0.125f);
    layer->fDamping = 0.5f;
    layer->RunningTrack()->SetValue(20, false);
    layer->FinalizeSettings();
    const std::string first = SaveLayerJSON(*layer);
    for (const char* key : {"\"num_particles\":40", "\"seed\":555", "\"particle_lifetime\":13", "\"source_shape\"",
                            "\"particle_activation\"", "\"layers\""})
        EXPECT_NE(first.find(key), std::string::npos) << key;
    std::unique_ptr<ParticleLayer> back(static_cast<ParticleLayer*>(ParticleLayer::newParticleLayer()));
    ASSERT_TRUE(ReadLayerJSON(*back, first));
    EXPECT_TRUE(SaveLayerJSON(*back) == first);
    EXPECT_EQ(back->CountLayers(), 2);
    StepTo(*layer, 25);
    StepTo(*back, 25);
    // Angles are stored to six decimals.
    ExpectSameParticles(*layer, *back, 1e-5f, "loaded");
}

TEST(ParticleLayerPersistence, JSONCountsAreBounded)
{
    std::unique_ptr<ParticleLayer> layer(static_cast<ParticleLayer*>(ParticleLayer::newParticleLayer()));
    ASSERT_TRUE(ReadLayerJSON(*layer, R"({"type":"ParticleLayer","num_particles":2000000000,"preview_particles":7})"));
    EXPECT_EQ(layer->NumParticles(), ParticleLayer::kMaxParticles);
    ASSERT_TRUE(ReadLayerJSON(*layer, R"({"type":"ParticleLayer","num_particles":10,"preview_particles":70})"));
    EXPECT_EQ(layer->NumPreviewParticles(), 10);
    EXPECT_EQ(layer->ParticleCapacity(), ParticleLayer::kMaxParticles);
    // A huge lifetime would make the run ahead of frame 0 endless.
    ASSERT_TRUE(ReadLayerJSON(*layer, R"({"type":"ParticleLayer","num_particles":3,"particle_lifetime":2000000000})"));
    EXPECT_EQ(layer->fLifetime, ParticleLayer::kMaxLifetime);
}

// Frame 0 runs the crowd ahead for one lifetime: in full while that stays
// within the step budget, for fewer frames when the crowd is too large.
TEST(ParticleLayer, TheRunAheadOfFrameZeroIsBounded)
{
    auto small = MakeParticles(40, 3);
    small->fLifetime = 13;
    const long long before = small->RunAheadSteps();
    small->SetCurFrame(0, false, kMuteHonoured);
    EXPECT_EQ(small->RunAheadSteps() - before, 40 * 13);

    auto crowd = MakeParticles(ParticleLayer::kMaxParticles, 3);
    crowd->fLifetime = ParticleLayer::kMaxLifetime;
    const long long start = crowd->RunAheadSteps();
    crowd->SetCurFrame(0, false, kMuteHonoured);
    EXPECT_LE(crowd->RunAheadSteps() - start, ParticleLayer::kMaxRunAheadSteps);
    int active = 0;
    for (int i = 0; i < crowd->NumParticles(); ++i)
        active += crowd->ParticleAt(i).fActive ? 1 : 0;
    EXPECT_GT(active, 0) << "the crowd is still under way at frame 0";
}

// A document whose particle layer asks for 2,000,000,000 particles living
// 2,000,000,000 frames opens with a bounded amount of simulation.
TEST(ParticleLayerPersistence, OpeningAHostileDocumentCostsABoundedRunAhead)
{
    ZavoDoc saved;
    auto* hostile = static_cast<ParticleLayer*>(ParticleLayer::newParticleLayer());
    saved.AddLayer(hostile);
    hostile->fNumParticles = 2000000000;
    hostile->fNumPreviewParticles = 2000000000;
    hostile->fLifetime = 2000000000;
    ZavoDocWriter writer(false);
    saved.SaveToWriter(writer, nullptr, false, nullptr, 0);
    ASSERT_NE(std::string(writer.text()).find("\"particle_lifetime\":2000000000"), std::string::npos);

    ZavoDocReader reader;
    ASSERT_TRUE(reader.loadFromWriter(writer, nullptr));
    ZavoDoc opened;
    opened.Load(reader, false);
    opened.SetCurFrame(0, false, kMuteHonoured);
    ASSERT_EQ(opened.Root()->Layer(0)->LayerType(), LT_PARTICLE);
    const auto* layer = static_cast<ParticleLayer*>(opened.Root()->Layer(0));
    EXPECT_EQ(layer->ParticleCapacity(), ParticleLayer::kMaxParticles);
    EXPECT_GE(layer->RunAheadSteps(), ParticleLayer::kMaxRunAheadSteps / 2) << "the crowd was run ahead";
    // Reading the settings, loading the document and showing its frame each
    // evaluate frame 0: a handful of bounded runs ahead in all.
    EXPECT_LE(layer->RunAheadSteps(), 5 * ParticleLayer::kMaxRunAheadSteps);
}

TEST(ParticleLayerPersistence, LegacyRoundTripsAtEachVersion)
{
    for (const int version : {36, 37, 38, 56}) {
        auto layer = MakeParticles(25, 77, 2);
        layer->fUseBaseAsSource = true;
        const std::string first = SaveLayerLegacy(*layer, version);
        EXPECT_EQ(first.find("use_base_as_source") != std::string::npos, version >= 38) << version;
        EXPECT_TRUE(layer->Layer(0)->fVisible) << "the open document keeps its base child visible";
        std::unique_ptr<ParticleLayer> back(static_cast<ParticleLayer*>(ParticleLayer::newParticleLayer()));
        std::string error;
        ASSERT_TRUE(ReadLayerLegacy(*back, first, version, &error)) << error;
        ASSERT_EQ(back->CountLayers(), 2);
        EXPECT_EQ(back->Layer(0)->fVisible, version != 37) << version;
        // Older versions keep the children's blur on another scale, which the
        // layer base converts on the way: byte identity from version 38 on.
        if (version >= 38) {
            EXPECT_TRUE(SaveLayerLegacy(*back, version) == first) << version;
        }
    }
}

TEST(ParticleLayerPersistence, LegacyErrorsAndSnapshots)
{
    std::unique_ptr<ParticleLayer> layer(static_cast<ParticleLayer*>(ParticleLayer::newParticleLayer()));
    std::string error;
    EXPECT_FALSE(ReadLayerLegacy(*layer, "{\n\t# note\n\tnum_particles 5\n\tsparkle 1\n}\n", 56, &error));
    EXPECT_EQ(error, "Unknown keyword: sparkle at line 4");
    EXPECT_FALSE(ReadLayerLegacy(*layer, "{\n\tvelocity fast\n}\n", 56, &error));
    EXPECT_NE(error.find("Shared/LibZavo/lib_zavo/particlelayer"), std::string::npos) << error;
    EXPECT_FALSE(ReadLayerLegacy(*layer, "{\n\tnum_particles", 56, &error));
    ASSERT_TRUE(ReadLayerLegacy(*layer, "{\n\tnum_particles 900000000\n}\n", 56, &error)) << error;
    EXPECT_EQ(layer->NumParticles(), ParticleLayer::kMaxParticles);

    auto full = MakeParticles(5, 1, 2);
    full->fShallowSnapshot = true;
    const std::string json = SaveLayerJSON(*full), legacy = SaveLayerLegacy(*full, 56);
    EXPECT_EQ(json.find("\"layers\""), std::string::npos);
    EXPECT_EQ(legacy.find("### sub-layers"), std::string::npos);
    ASSERT_TRUE(ReadLayerJSON(*full, json));
    ASSERT_TRUE(ReadLayerLegacy(*full, legacy, 56));
    EXPECT_EQ(full->CountLayers(), 2);
}

// Particle and switch layers read their children's legacy blocks as groups do,
// each level a recursion: no deeper than a document may nest its layers,
// whichever kinds the levels are.
TEST(ParticleLayerPersistence, LegacyChildrenNestNoDeeperThanDocuments)
{
    const std::vector<int> chains[] = {{LT_PARTICLE, LT_PARTICLE, LT_PARTICLE, LT_PARTICLE},
                                       {LT_SWITCH, LT_SWITCH, LT_SWITCH, LT_SWITCH},
                                       {LT_PARTICLE, LT_GROUP, LT_SWITCH, LT_PARTICLE}};
    for (const std::vector<int>& chain : chains) {
        for (const size_t levels : {size_t{3}, size_t{4}}) {
            SCOPED_TRACE(testing::Message() << "chain from " << chain[0] << ", " << levels << " levels");
            ZavoDoc doc;
            // Room for three levels below the document.
            doc.fLevelsAbove = ZavoDocLimits::kMaxLayerDepth - 3;
            ZavoLayer* outer = ZavoLayer::CreateLayer(chain[0]);
            doc.AddLayer(outer);
            std::string text = "{\n";
            for (size_t k = 1; k < levels; ++k)
                text += "layer_type " + std::to_string(chain[k]) + "\n{\n";
            for (size_t k = 0; k < levels; ++k)
                text += "}\n";
            std::string error;
            const bool read = ReadLayerLegacy(*outer, text, 56, &error);
            EXPECT_EQ(read, levels == 3) << error;
            if (!read) {
                EXPECT_NE(error.find("Read error at line"), std::string::npos) << error;
            }
        }
    }
}

// A value of the wrong kind refuses the whole layer, as the reader throws.
TEST(ParticleLayerPersistence, JSONValuesOfTheWrongKindRefuseTheLayer)
{
    for (const char* json : {R"({"type":"ParticleLayer","num_particles":"many"})",
                             R"({"type":"ParticleLayer","velocity":"fast"})",
                             R"({"type":"ParticleLayer","velocity":null})",
                             R"({"type":"ParticleLayer","velocity":1e999})",
                             R"({"type":"ParticleLayer","source_shape":5})",
                             R"({"type":"ParticleLayer","particle_activation":7})",
                             R"({"type":"ParticleLayer","seed":99999999999})",
                             R"({"type":"ParticleLayer","layers":7})",
                             R"({"type":"ParticleLayer","expanded":3})"}) {
        std::unique_ptr<ParticleLayer> layer(static_cast<ParticleLayer*>(ParticleLayer::newParticleLayer()));
        EXPECT_FALSE(ReadLayerJSON(*layer, json)) << json;
    }
}

namespace {

// Particle layers nested `depth` deep, each its own crowd; the innermost and
// one level on the way hold a second template, the innermost is offset in
// time, level 2 hidden and level 3 inside a group.
std::unique_ptr<ZavoDoc> NestedParticles(int depth, int frame)
{
    auto doc = std::make_unique<ZavoDoc>();
    GroupLayer* holder = doc->Root();
    for (int level = 0; level < depth; ++level) {
        auto* layer = static_cast<ParticleLayer*>(ParticleLayer::newParticleLayer());
        layer->SetName(("level" + std::to_string(level)).c_str());
        layer->fRandomSeed = 300 + level;
        layer->fLifetime = 9 + level;
        layer->SetNumParticles(5 + level % 3, 3);
        if (level > 0 && level == depth - 1)
            layer->SetTimingOffset(4);
        if (level == 2)
            layer->fVisible = false;
        if (level == 3) {
            auto* group = static_cast<GroupLayer*>(GroupLayer::newGroupLayer());
            holder->AddLayer(group);
            holder = group;
        }
        holder->AddLayer(layer);
        if (level == depth / 2 || level == depth - 1)
            layer->AddLayer(GroupLayer::newGroupLayer());
        holder = layer;
    }
    doc->SetCurFrame(frame, false, kMuteHonoured);
    return doc;
}

// Every record in use of every particle layer, bit for bit, with the frame it
// shows (the records past the count keep whatever they last held).
void DescribeParticles(const GroupLayer& group, std::string* out)
{
    for (int i = 0; i < group.CountLayers(); ++i) {
        const ZavoLayer* child = group.Layer(i);
        if (!child->IsGroupType())
            continue;
        const auto* inner = static_cast<const GroupLayer*>(child);
        if (child->LayerType() == LT_PARTICLE) {
            const auto* layer = static_cast<const ParticleLayer*>(child);
            *out += std::string(child->Name()) + " at " + std::to_string(child->CurFrame()) + ":";
            for (int k = 0; k < layer->NumParticles(); ++k) {
                const ParticleLayer::Particle& p = layer->ParticleAt(k);
                const float values[] = {p.fStartPos.x, p.fStartPos.y, p.fStartPos.z, p.fPos.x, p.fPos.y, p.fPos.z,
                                        p.fVel.x, p.fVel.y};
                char bits[sizeof(values) * 2 + 1];
                const auto* bytes = reinterpret_cast<const unsigned char*>(values);
                for (size_t b = 0; b < sizeof(values); ++b)
                    std::snprintf(bits + 2 * b, 3, "%02x", bytes[b]);
                *out += " [" + std::to_string(p.fActive) + std::to_string(p.fShown) + " " + std::to_string(p.fAge) +
                        " " + std::to_string(p.fTime) + " " + std::to_string(p.fStartInterval) + " " +
                        std::to_string(p.fSeed) + " " + std::to_string(TemplateIndex(*layer, p)) + " " + bits + "]";
            }
            *out += "\n";
        }
        DescribeParticles(*inner, out);
    }
}

std::string DescribeParticles(const ZavoDoc& doc)
{
    std::string out = "document at " + std::to_string(doc.CurrentFrame()) + "\n";
    DescribeParticles(*doc.Root(), &out);
    return out;
}

// What reading once did at every level: each particle layer simulated as its
// read ended, the innermost first.
void SimulateEveryLevelAsRead(GroupLayer& group)
{
    for (int i = 0; i < group.CountLayers(); ++i) {
        ZavoLayer* child = group.Layer(i);
        if (!child->IsGroupType())
            continue;
        SimulateEveryLevelAsRead(*static_cast<GroupLayer*>(child));
        if (child->LayerType() == LT_PARTICLE)
            static_cast<ParticleLayer*>(child)->FinalizeSettings();
    }
}

}  // namespace

// A particle layer read inside another is simulated once, with the outer
// one: the opened document stands as if every level had been simulated as
// it was read, hidden levels and levels inside groups too, and goes on to
// the next frames the same way.
TEST(ParticleLayerPersistence, NestedLayersOpenAsIfEveryLevelWereSimulatedAsRead)
{
    TestFolder folder;
    for (const int depth : {1, 2, 3, 6})
        for (const int frame : {0, 7})
            for (const auto& [format, name] : {std::pair{3, "nested.zavoproj"}, std::pair{21, "nested.orva"}}) {
                SCOPED_TRACE(testing::Message() << name << ", " << depth << " levels, frame " << frame);
                const std::string path = folder.Path() + "/" + name;
                ASSERT_EQ(NestedParticles(depth, frame)->Save(path.c_str(), format, nullptr, false, nullptr, 0, false,
                                                              false),
                          0);
                ZavoDoc opened, reference;
                ASSERT_TRUE(opened.Load(path.c_str(), false, false, nullptr));
                ASSERT_TRUE(reference.Load(path.c_str(), false, false, nullptr));
                std::remove(path.c_str());
                SimulateEveryLevelAsRead(*reference.Root());
                EXPECT_EQ(DescribeParticles(opened), DescribeParticles(reference));
                for (ZavoDoc* doc : {&opened, &reference})
                    doc->SetCurFrame(frame + 3, false, kMuteHonoured);
                EXPECT_EQ(DescribeParticles(opened), DescribeParticles(reference));
            }
}

// Settings applied while the canvas previews the particles (the layer
// settings dialog, a script) end the preview and bring the particles to the
// document's frame as they are there with the new settings, not to the
// preview's frame.
TEST(ParticleLayer, SettingsAppliedInAPreviewShowTheDocumentsFrame)
{
    struct Row {
        const char* what;
        void (*apply)(ParticleLayer&);
    };
    const Row rows[] = {
        {"finalized", [](ParticleLayer& l) { l.FinalizeSettings(); }},
        {"new seed", [](ParticleLayer& l) { l.SetRandomSeed(99); }},
        {"new count", [](ParticleLayer& l) {
             l.SetNumParticles(80, 20);
             l.FinalizeSettings();
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        auto previewed = MakeParticles(60, 31, 2);
        auto unpreviewed = MakeParticles(60, 31, 2);
        StepTo(*previewed, 15);
        for (int i = 0; i < 5; ++i)
            previewed->StepPreview();
        for (ParticleLayer* l : {previewed.get(), unpreviewed.get()}) {
            l->SetVelocity(3.0f, 0.5f);
            row.apply(*l);
        }
        StepTo(*unpreviewed, 15);
        EXPECT_FALSE(previewed->InPreview());
        EXPECT_EQ(previewed->CurFrame(), 15);
        ExpectSameParticles(*previewed, *unpreviewed, 0.0f, row.what);
    }
}

// A child deleted and a new one added in its place (the allocator hands the
// new layer the deleted one's memory) is a new layer: the particles that
// showed the deleted one show nothing until their next birth.
TEST(ParticleLayer, ANewChildWhereADeletedOneWasIsNoReturningTemplate)
{
    auto layer = MakeParticles(60, 31, 3);
    StepTo(*layer, 15);
    ZavoLayer* deleted = layer->Layer(1);
    const auto showing = [&](const ZavoLayer* t) {
        int n = 0;
        for (int i = 0; i < layer->NumParticles(); ++i)
            n += layer->ParticleAt(i).fTemplate == t ? 1 : 0;
        return n;
    };
    ASSERT_GT(showing(deleted), 0);
    ASSERT_TRUE(layer->RemoveLayer(deleted, false));
    // The new layer at the deleted one's place in memory, as the allocator
    // gives it: the same object made anew, with a UUID of its own.
    deleted->~ZavoLayer();
    ZavoLayer* added = new (deleted) GroupLayer();
    layer->AddLayer(added);
    EXPECT_EQ(showing(added), 0);
}
