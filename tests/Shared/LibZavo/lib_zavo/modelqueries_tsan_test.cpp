// Queries that the canvas and render workers make of one document at the same
// time. The hints and caches these queries keep are shared between the
// callers; the suite runs under ThreadSanitizer, which fails on a race.
#include "m_bone.h"
#include "m_bonegroup.h"
#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "m_skeleton.h"
#include "meshlayer.h"
#include "particlelayer.h"
#include "pf_baseimage.h"
#include "pf_imageops.h"
#include "pf_matrix.h"
#include "switchlayer.h"
#include "xgraphics.h"
#include "zavodoc.h"
#include "zavorenderoptions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <latch>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kCallers = 4;
constexpr int kRounds = 200;

// Runs ask(caller) on kCallers threads released together; each returns how
// many of its answers were wrong.
int WrongAnswers(const std::function<int(int)>& ask)
{
    std::latch start(kCallers);
    std::vector<int> wrong(kCallers, 0);
    std::vector<std::thread> callers;
    for (int c = 0; c < kCallers; ++c)
        callers.emplace_back([&, c] {
            start.arrive_and_wait();
            wrong[c] = ask(c);
        });
    int total = 0;
    for (int c = 0; c < kCallers; ++c) {
        callers[c].join();
        total += wrong[c];
    }
    return total;
}

// An open, smoothed curve of four points: its segments have different lengths,
// so every fraction along it needs the length tables.
M_Curve* AddWavyCurve(M_Mesh& mesh)
{
    auto* curve = new M_Curve();
    mesh.TakeCurve(curve);
    for (const PF_Vector2 p : {PF_Vector2(-0.8f, 0.0f), PF_Vector2(-0.2f, 0.5f), PF_Vector2(0.1f, -0.4f),
                               PF_Vector2(0.9f, 0.2f)}) {
        auto* point = new M_Point(0);
        point->SetPos(p, 0);
        point->fPos = p;
        mesh.TakePoint(point);
        curve->AddPoint(point, curve->CountPoints(), 0);
    }
    mesh.RelinkCurvesAndPoints();
    curve->SetCurFrame(0, false, kMuteHonoured);
    return curve;
}

bool Same(PF_Vector2 a, PF_Vector2 b)
{
    return a.x == b.x && a.y == b.y;
}

bool SameMatrix(const PF_Matrix& a, const PF_Matrix& b)
{
    for (int i = 0; i < 16; ++i)
        if (a.m[i] != b.m[i])
            return false;
    return true;
}

}  // namespace

// Callers ask for the child shown at different frames; each gets its own answer.
TEST(ModelQueriesTogether, SwitchLayerActiveChild)
{
    std::unique_ptr<SwitchLayer> layer(static_cast<SwitchLayer*>(SwitchLayer::newSwitchLayer()));
    for (const char* name : {"A", "B", "C"}) {
        ZavoLayer* child = MeshLayer::newMeshLayer();
        child->SetName(name);
        layer->AddLayer(child);
    }
    layer->fSwitchValues.SetValue(0, "A");
    layer->fSwitchValues.SetValue(10, "B");
    layer->fSwitchValues.SetValue(20, "C");
    layer->SetCurFrame(0, false, kMuteHonoured);
    const int wrong = WrongAnswers([&](int caller) {
        int mistakes = 0;
        for (int round = 0; round < kRounds; ++round) {
            const int frame = (caller * 7 + round * 3) % 30;
            const char* expected = frame < 10 ? "A" : frame < 20 ? "B" : "C";
            const ZavoLayer* child = layer->ActiveChild(frame);
            mistakes += !child || std::string(child->Name()) != expected;
        }
        return mistakes;
    });
    EXPECT_EQ(wrong, 0);
}

// Bone 1 is the group's active bone, bone 2 another member and bone 3 a child
// of bone 2; callers ask about them while one of them marks the cache unknown.
TEST(ModelQueriesTogether, BoneGroupVisibility)
{
    M_Skeleton skeleton;
    for (int i = 0; i < 4; ++i)
        skeleton.AddBone(0);
    skeleton.Bone(3)->fParent = 2;
    M_BoneGroup* group = skeleton.AddGroup();
    group->AddBone(1);
    group->AddBone(2);
    group->fActiveBone.SetValue(0, 0.0f);
    group->fActiveBone.value = 0.0f;
    const bool expected[] = {true, true, false, false};
    const int wrong = WrongAnswers([&](int caller) {
        int mistakes = 0;
        for (int round = 0; round < kRounds; ++round) {
            if (caller == 0 && round % 10 == 0)
                skeleton.MarkGroupVisibilityUnknown();
            const int bone = (caller + round) % 4;
            mistakes += skeleton.Bone(bone)->IsGroupVisible(true) != expected[bone];
            mistakes += group->GetActiveBone(true) != skeleton.Bone(1);
        }
        return mistakes;
    });
    EXPECT_EQ(wrong, 0);
}

// Places and directions along one curve while one caller marks its lengths
// stale, as an edit of its points does: the tables are rebuilt under the
// readers' feet.
TEST(ModelQueriesTogether, CurveLengthsAndPlaces)
{
    M_Mesh mesh;
    M_Curve* curve = AddWavyCurve(mesh);
    constexpr int kFractions = 9;
    PF_Vector2 places[kFractions], directions[kFractions];
    for (int i = 0; i < kFractions; ++i) {
        places[i] = curve->GetPercentLocation(i / 8.0f, true);
        directions[i] = curve->GetPercentTangent(i / 8.0f, true);
    }
    const float length = curve->CurveLength();
    const int wrong = WrongAnswers([&](int caller) {
        int mistakes = 0;
        for (int round = 0; round < kRounds; ++round) {
            if (caller == 0 && round % 5 == 0)
                curve->InvalidateLength();
            const int i = (caller + round) % kFractions;
            mistakes += !Same(curve->GetPercentLocation(i / 8.0f, true), places[i]);
            mistakes += !Same(curve->GetPercentTangent(i / 8.0f, true), directions[i]);
            mistakes += curve->CurveLength() != length;
        }
        return mistakes;
    });
    EXPECT_EQ(wrong, 0);
}

// A layer that follows a curve of another layer is placed at different frames
// by several renders at once; each gets the placement a lone caller gets.
TEST(ModelQueriesTogether, LayerFollowingACurve)
{
    ZavoDoc doc;
    auto* path = static_cast<MeshLayer*>(MeshLayer::newMeshLayer());
    doc.AddLayer(path);
    M_Curve* curve = AddWavyCurve(path->fMesh);
    auto* rider = MeshLayer::newMeshLayer();
    doc.AddLayer(rider);
    rider->SetFollowingCurve(path, curve, 0.0f, false);
    rider->fFollowing.SetValue(24, 1.0f);
    rider->SetRotateToFollow(true);
    // A render asks for the transform at the frame the document stands on; a
    // transform at another frame evaluates the channels there, which only the
    // editing thread does.
    PF_Matrix start;
    rider->GetLayerTransform(0, &start, nullptr);
    for (const int frame : {6, 12, 18}) {
        doc.SetCurFrame(frame, false, kMuteHonoured);
        PF_Matrix placed;
        rider->GetLayerTransform(frame, &placed, nullptr);
        ASSERT_FALSE(SameMatrix(start, placed)) << "the rider moves along the curve";
        const int wrong = WrongAnswers([&](int) {
            int mistakes = 0;
            for (int round = 0; round < kRounds; ++round) {
                PF_Matrix m;
                rider->GetLayerTransform(frame, &m, nullptr);
                mistakes += !SameMatrix(m, placed);
            }
            return mistakes;
        });
        EXPECT_EQ(wrong, 0) << "at frame " << frame;
    }
    EXPECT_EQ(rider->GetFollowingCurve(), curve);
}

// A render whose style leaves fills out draws a filled shape while other
// callers ask whether the shape is filled, as the canvas and the document's
// queries do: the render takes the style as a setting of its own and leaves
// the shape as it is, and every picture it draws meanwhile is the lone one.
TEST(ModelQueriesTogether, RenderWithoutFillsLeavesTheShapeAlone)
{
    constexpr int kWidth = 160, kHeight = 120;
    ZavoDoc doc;
    doc.fWidth = kWidth;
    doc.fHeight = kHeight;
    auto* layer = static_cast<MeshLayer*>(MeshLayer::newMeshLayer());
    doc.AddLayer(layer);
    M_Curve* curve = AddWavyCurve(layer->fMesh);
    curve->fClosed = true;
    auto* shape = new M_Shape(0);
    shape->fMesh = &layer->fMesh;
    for (int segment = 0; segment < curve->CountSegments(); ++segment)
        shape->AddEdge(0, segment);
    shape->fHasFill = true;
    shape->fHasOutline = true;
    shape->fMyStyle.fFillCol.SetValue(0, rgb_color{0, 0, 255, 255});
    shape->fMyStyle.fFillCol.value = rgb_color{0, 0, 255, 255};
    shape->fMyStyle.fLineWidth = 0.03f;
    layer->fMesh.TakeShape(shape);

    ZavoRenderStyle style;
    style.fFillStyle = ZavoRenderStyle::RS_FILL_NONE;
    const auto render = [&](PF_BaseImage& target) {
        PF_BaseImage scratch;
        EXPECT_EQ(target.Initialize(kWidth, kHeight, 32), 0);
        EXPECT_EQ(scratch.Initialize(kWidth, kHeight, 32), 0);
        PF_ImageOps::Clear(&target, rgb_color{255, 255, 255, 255});
        ZavoRenderOptions options;
        options.renderStyle = &style;
        XGraphics g;
        g.SetViewMode(2);
        EXPECT_EQ(g.AttachToImage(&target), 0);
        g.ResetTransformMatrix();
        g.BeginDraw();
        for (int pass = 0; pass < layer->CountRenderPasses(); ++pass)
            layer->RenderMe(&doc, &g, &target, &scratch, pass, &options);
        g.EndDraw();
    };
    const auto same = [](const PF_BaseImage& a, const PF_BaseImage& b) {
        for (int y = 0; y < kHeight; ++y)
            if (std::memcmp(a.PixelAddress(0, y), b.PixelAddress(0, y), static_cast<size_t>(kWidth) * 4) != 0)
                return false;
        return true;
    };
    PF_BaseImage alone;
    render(alone);
    int drawn = 0, blue = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const uint8_t* p = alone.PixelAddress(x, y);
            drawn += p[1] < 128;
            blue += p[1] < 64 && p[2] < 64 && p[3] > 192;
        }
    ASSERT_GT(drawn, 0) << "the outline shows";
    EXPECT_EQ(blue, 0) << "no fill";

    std::atomic<bool> done{false};
    int differing = 0;
    std::thread renderer([&] {
        PF_BaseImage picture;
        for (int round = 0; round < 20; ++round) {
            render(picture);
            differing += !same(picture, alone);
        }
        done = true;
    });
    int unfilled = 0, asked = 0;
    while (!done.load() || asked < kRounds) {
        unfilled += !shape->fHasFill;
        ++asked;
    }
    renderer.join();
    EXPECT_EQ(unfilled, 0);
    EXPECT_EQ(differing, 0);
}

// A particle layer holds its own lock while it sets its children to a frame,
// and a child's layer script runs under the script lock; a script that sets
// the document to a frame holds the script lock first. Both callers take the
// two locks in that one order (the checker fails on an inversion even when
// the two never meet), so neither waits on the other holding what it wants.
TEST(ModelQueriesTogether, ParticleEvaluationTakesTheScriptLockFirst)
{
    std::unique_ptr<ParticleLayer> particles(static_cast<ParticleLayer*>(ParticleLayer::newParticleLayer()));
    ZavoLayer* child = MeshLayer::newMeshLayer();
    child->SetLayerScript("/nonexistent/layer-script.lua");
    particles->AddLayer(child);
    particles->SetCurFrame(1, false, kMuteHonoured);
    {
        const std::lock_guard<std::recursive_mutex> script(ZavoLayer::gScriptLock);
        particles->SetCurFrame(2, false, kMuteHonoured);
    }
    std::thread render([&] { particles->SetCurFrame(3, false, kMuteHonoured); });
    render.join();
    EXPECT_EQ(particles->CurFrame(), 3);
    EXPECT_EQ(child->CurFrame(), 3);
}
