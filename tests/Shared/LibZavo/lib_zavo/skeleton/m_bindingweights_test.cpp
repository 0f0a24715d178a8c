#include "m_bindingweights.h"

#include "skeletontestsupport.h"

#include <cmath>
#include <random>
#include <thread>
#include <vector>

namespace {

// Chains of bones at random rest places, lengths and strengths, evaluated at
// rest, then posed with random bends, shifts and scales.
struct RandomRig {
    RandomRig(unsigned seed, int mode, int bones)
    {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f), share(0.0f, 1.0f);
        s.fBindingMode = mode;
        for (int i = 0; i < bones; ++i) {
            const bool chained = i > 0 && share(random) < 0.7f;
            const PF_Vector2 pos = chained ? PF_Vector2(0.3f, 0.0f) : PF_Vector2(unit(random), unit(random));
            M_Bone* b = AddRigBone(s, chained ? i - 1 : -1, 1.5f * unit(random), pos, 0.1f + 0.4f * share(random));
            b->fStrength = 0.2f + 1.5f * share(random);
        }
        EvaluateAt(s, 0);
        s.UpdateBoneMatrix(-1);
        Pose(random);
    }
    void Pose(std::mt19937& random)
    {
        std::uniform_real_distribution<float> bend(-0.6f, 0.6f);
        for (int i = 0; i < s.CountBones(); ++i) {
            M_Bone* b = s.Bone(i);
            b->fAngle += bend(random);
            b->fPos = b->fPos + PF_Vector2(0.2f * bend(random), 0.2f * bend(random));
            b->fScale = 1.0f + bend(random);
        }
        s.UpdateBoneMatrix(-1);
    }
    M_Skeleton s;
};

std::vector<PF_Vector2> RandomPoints(unsigned seed, int count)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> coordinate(-2.0f, 2.0f);
    std::vector<PF_Vector2> points(static_cast<size_t>(count));
    for (PF_Vector2& p : points)
        p = PF_Vector2(coordinate(random), coordinate(random));
    return points;
}

// The per-point computation the kept weights stand in for.
std::vector<PF_Matrix> Reference(M_Skeleton& s, const std::vector<PF_Vector2>& points)
{
    std::vector<PF_Matrix> matrices(points.size());
    for (size_t i = 0; i < points.size(); ++i)
        s.FlexiMatrix(points[i], &matrices[i]);
    return matrices;
}

std::vector<PF_Matrix> Kept(M_BindingWeights& weights, const M_Skeleton& s, const std::vector<PF_Vector2>& points)
{
    std::vector<PF_Matrix> matrices(points.size());
    std::vector<size_t> order;
    weights.Matrices(s, points, [&](size_t i, const PF_Matrix& m) {
        matrices[i] = m;
        order.push_back(i);
    });
    for (size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(order[i], i);
    EXPECT_EQ(order.size(), points.size());
    return matrices;
}

// Every matrix entry, and every point moved, within 1e-6 (relative above 1).
void ExpectSameMatrices(const std::vector<PF_Matrix>& actual, const std::vector<PF_Matrix>& expected,
                        const std::vector<PF_Vector2>& points)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        for (int e = 0; e < 16; ++e)
            ASSERT_NEAR(actual[i].m[e], expected[i].m[e], 1e-6f * std::max(1.0f, std::fabs(expected[i].m[e])))
                << "point " << i << " entry " << e;
        PF_Vector2 a = points[i], b = points[i];
        actual[i].Transform(a);
        expected[i].Transform(b);
        ASSERT_NEAR(a.x, b.x, 1e-6f * std::max(1.0f, std::fabs(b.x))) << "point " << i;
        ASSERT_NEAR(a.y, b.y, 1e-6f * std::max(1.0f, std::fabs(b.y))) << "point " << i;
    }
}

enum class Variant { kAllBones, kSubset, kFlipped, kProjective };

struct Case {
    int mode;
    Variant variant;
};

void Prepare(RandomRig& rig, Variant variant)
{
    static const int kSubset[] = {0, 2, 3, 5, 7, -1};
    if (variant == Variant::kSubset)
        rig.s.EnableFlexiBoneSet(kSubset, false);
    else
        rig.s.EnableFlexiBoneSet(nullptr, false);
    if (variant == Variant::kFlipped) {
        rig.s.Bone(1)->fFlipV.value = true;
        rig.s.Bone(1)->fPtMatrix.Scale(1.0f, -1.0f, 1.0f);
    }
    if (variant == Variant::kProjective)
        rig.s.Bone(2)->fPtMatrix.m[3] = 0.05f;
}

}  // namespace

// Random rigs in both bindings, with a bone subset, a mirroring bone and a
// projective point matrix: the kept weights give what the per-point
// computation gives, frame after frame, and are built once while nothing they
// depend on changes.
TEST(M_BindingWeights, MatchThePerPointComputationOverRandomRigs)
{
    const Case cases[] = {
        {M_Skeleton::kFlexibleBinding, Variant::kAllBones}, {M_Skeleton::kRegionBinding, Variant::kAllBones},
        {M_Skeleton::kFlexibleBinding, Variant::kSubset},   {M_Skeleton::kRegionBinding, Variant::kSubset},
        {M_Skeleton::kFlexibleBinding, Variant::kFlipped},  {M_Skeleton::kRegionBinding, Variant::kFlipped},
        {M_Skeleton::kFlexibleBinding, Variant::kProjective}, {M_Skeleton::kRegionBinding, Variant::kProjective},
    };
    for (unsigned seed = 1; seed <= 6; ++seed) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << " mode " << c.mode << " variant "
                                            << static_cast<int>(c.variant));
            RandomRig rig(seed, c.mode, 12);
            const std::vector<PF_Vector2> points = RandomPoints(seed + 100, 300);
            M_BindingWeights weights;
            std::mt19937 random(seed);
            for (int frame = 0; frame < 3; ++frame) {
                if (frame > 0)
                    rig.Pose(random);
                Prepare(rig, c.variant);
                ASSERT_TRUE(rig.s.BlendsWeights());
                ExpectSameMatrices(Kept(weights, rig.s, points), Reference(rig.s, points), points);
            }
            EXPECT_EQ(weights.Builds(), 1);
        }
    }
}

// Each thing the weights depend on, changed behind their back with no stamp
// renewed: the next call builds them again and follows the change.
TEST(M_BindingWeights, EveryInputChangeRebuilds)
{
    struct Change {
        const char* what;
        void (*apply)(M_Skeleton&, std::vector<PF_Vector2>&);
    };
    const Change changes[] = {
        {"strength", [](M_Skeleton& s, std::vector<PF_Vector2>&) { s.Bone(4)->fStrength *= 2.0f; }},
        {"length", [](M_Skeleton& s, std::vector<PF_Vector2>&) { s.Bone(5)->fLength += 0.3f; }},
        {"rest segment",
         [](M_Skeleton& s, std::vector<PF_Vector2>&) { s.Bone(0)->fRestTip = s.Bone(0)->fRestTip + PF_Vector2(0.5f, 0.0f); }},
        {"binding mode", [](M_Skeleton& s, std::vector<PF_Vector2>&) { s.fBindingMode = M_Skeleton::kRegionBinding; }},
        {"bone set",
         [](M_Skeleton& s, std::vector<PF_Vector2>&) {
             const int ids[] = {1, 2, 6, -1};
             s.EnableFlexiBoneSet(ids, false);
         }},
        {"added bone", [](M_Skeleton& s, std::vector<PF_Vector2>&) {
             AddRigBone(s, -1, 0.0f, PF_Vector2(0.1f, 0.1f), 0.5f);
             EvaluateAt(s, 0);
             s.UpdateBoneMatrix(-1);
             s.EnableFlexiBoneSet(nullptr, false);
         }},
        {"point moved", [](M_Skeleton&, std::vector<PF_Vector2>& points) { points[17].x += 0.25f; }},
        {"point added", [](M_Skeleton&, std::vector<PF_Vector2>& points) { points.emplace_back(0.3f, -0.4f); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        RandomRig rig(9, M_Skeleton::kFlexibleBinding, 10);
        std::vector<PF_Vector2> points = RandomPoints(19, 100);
        rig.s.EnableFlexiBoneSet(nullptr, false);
        M_BindingWeights weights;
        (void)Kept(weights, rig.s, points);
        change.apply(rig.s, points);
        const std::vector<PF_Matrix> kept = Kept(weights, rig.s, points);
        EXPECT_EQ(weights.Builds(), 2);
        ExpectSameMatrices(kept, Reference(rig.s, points), points);
    }
}

// Evaluations on several threads share one object, each with its own skeleton
// and its own points, so every call finds the other thread's weights and
// builds anew: each still gets its own result (and ThreadSanitizer sees the
// lock).
TEST(M_BindingWeights, SharedBetweenConcurrentEvaluations)
{
    constexpr int kThreads = 4;
    M_BindingWeights shared;
    std::vector<std::vector<PF_Matrix>> results(kThreads);
    std::vector<std::vector<PF_Matrix>> expected(kThreads);
    std::vector<std::vector<PF_Vector2>> points(kThreads);
    std::vector<std::unique_ptr<RandomRig>> rigs;
    for (int t = 0; t < kThreads; ++t) {
        rigs.push_back(std::make_unique<RandomRig>(30 + t, t % 2 ? M_Skeleton::kRegionBinding : M_Skeleton::kFlexibleBinding, 8));
        rigs[t]->s.EnableFlexiBoneSet(nullptr, false);
        points[t] = RandomPoints(40 + t, 200);
        expected[t] = Reference(rigs[t]->s, points[t]);
    }
    std::vector<std::thread> threads;
    std::vector<int> mismatches(kThreads, 0);
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round) {
                results[t].assign(points[t].size(), PF_Matrix());
                shared.Matrices(rigs[t]->s, points[t], [&](size_t i, const PF_Matrix& m) { results[t][i] = m; });
                for (size_t i = 0; i < points[t].size(); ++i)
                    for (int e = 0; e < 16; ++e)
                        if (std::fabs(results[t][i].m[e] - expected[t][i].m[e]) >
                            1e-6f * std::max(1.0f, std::fabs(expected[t][i].m[e])))
                            ++mismatches[t];
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

// Neighbouring points that weight the same bones are blended side by side:
// each must come out bit for bit as when it is bound alone, in both bindings,
// with and without a mirroring bone.
TEST(M_BindingWeights, PointsBlendedTogetherMatchEachBoundAlone)
{
    const Case cases[] = {
        {M_Skeleton::kFlexibleBinding, Variant::kAllBones},
        {M_Skeleton::kRegionBinding, Variant::kAllBones},
        {M_Skeleton::kFlexibleBinding, Variant::kFlipped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " variant " << static_cast<int>(c.variant));
        RandomRig rig(21, c.mode, 10);
        Prepare(rig, c.variant);
        const std::vector<PF_Vector2> points = RandomPoints(23, 64);
        M_BindingWeights together;
        const std::vector<PF_Matrix> all = Kept(together, rig.s, points);
        for (size_t i = 0; i < points.size(); ++i) {
            M_BindingWeights alone;
            const std::vector<PF_Matrix> one = Kept(alone, rig.s, {points[i]});
            for (int e = 0; e < 16; ++e)
                ASSERT_EQ(all[i].m[e], one[0].m[e]) << "point " << i << " entry " << e;
        }
    }
}

// Region binding keeps only the bones that weigh a point. Points a few floats
// either side of each region's edge, and of the edge less one sampling step
// (where the step's sample crosses it), in the overlap of two regions and
// where one falls back to the nearest: each comes out bit for bit as worked
// out per point, and some of them do take a weight next to nothing.
TEST(M_BindingWeights, RegionEdgesKeepEveryWeight)
{
    M_Skeleton s;
    s.fBindingMode = M_Skeleton::kRegionBinding;
    const float xs[] = {0.0f, 0.3f, 0.9f};
    for (float x : xs)
        AddRigBone(s, -1, kHalfPi, PF_Vector2(x, 0.0f), 1.0f)->fStrength = 0.5f;
    EvaluateAt(s, 0);
    s.UpdateBoneMatrix(-1);
    s.Bone(0)->fAngle += 0.3f;
    s.Bone(1)->fAngle -= 0.2f;
    s.Bone(2)->fPos = s.Bone(2)->fPos + PF_Vector2(0.1f, 0.05f);
    s.UpdateBoneMatrix(-1);
    s.EnableFlexiBoneSet(nullptr, false);

    std::vector<PF_Vector2> points;
    for (int b = 0; b < s.CountBones(); ++b) {
        const M_Bone& bone = *s.Bone(b);
        const float r = bone.fStrength * bone.fLength * 0.5f;
        const float edges[2][2] = {{bone.fRestBase.x - r, 1.0f}, {bone.fRestBase.x + r, -1.0f}};
        for (const auto& [edge, inward] : edges)
            for (float shift : {0.0f, -M_Skeleton::kFlexiStep})
                for (float depth : {0.0f, 1e-6f, 3e-6f, 1e-5f}) {
                    float x = edge + shift + inward * depth;
                    for (int k = 0; k < 6; ++k)
                        x = std::nextafter(x, -10.0f);
                    for (int k = 0; k < 12; ++k, x = std::nextafter(x, 10.0f))
                        for (float y : {0.5f, 0.999f, -0.01f})
                            points.emplace_back(x, y);
                }
    }
    int faint = 0;
    for (const PF_Vector2 p : points)
        for (int b = 0; b < s.CountBones(); ++b) {
            float beyond = 0.0f;
            const float w = s.BindingWeight(*s.Bone(b), p, &beyond);
            faint += w != 0.0f && std::fabs(w) < 1e-4f;
        }
    EXPECT_GT(faint, 0);

    M_BindingWeights weights;
    const std::vector<PF_Matrix> kept = Kept(weights, s, points);
    const std::vector<PF_Matrix> expected = Reference(s, points);
    for (size_t i = 0; i < points.size(); ++i)
        for (int e = 0; e < 16; ++e)
            ASSERT_EQ(kept[i].m[e], expected[i].m[e])
                << "point (" << points[i].x << ", " << points[i].y << ") entry " << e;
}
