// Skeleton evaluation: binding 100,000 points to 10, 50 and 200 bones in flexible
// and region binding beside a plain four-weight linear blend over the same points
// and matrices (ns per point and the ratio), per point and through weights kept
// between frames; a whole-skeleton matrix update of 200
// bones beside a plain forward-kinematics pass; 1,000 descent solves of a
// 32-bone chain (mean, 99th percentile and success rate); and twenty aiming
// bones of 200 solved with branch updates beside a whole pass per aim.
#include "benchratio.h"
#include "m_bindingweights.h"
#include "m_skeleton.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kPoints = 100000;
constexpr int kChainLength = 10;  // the test skeletons are fans of chains of this length
const int kBoneCounts[] = {10, 50, 200};

M_Bone* AddBone(M_Skeleton& s, int parent, float angle, PF_Vector2 pos, float length)
{
    M_Bone* b = s.AddBone(0);
    b->fParent = parent;
    b->fAnimParent.SetValue(0, static_cast<float>(parent));
    b->fAnimAngle.SetValue(0, angle);
    b->fAnimPos.SetValue(0, pos);
    b->fAngle = angle;
    b->fPos = pos;
    b->fLength = length;
    return b;
}

// Chains of bones fanning out from the origin, evaluated at rest, then posed
// with a small random bend at every joint.
std::unique_ptr<M_Skeleton> MakeSkeleton(int bones, int mode)
{
    auto s = std::make_unique<M_Skeleton>();
    s->fBindingMode = mode;
    const int chains = (bones + kChainLength - 1) / kChainLength;
    for (int i = 0; i < bones; ++i) {
        const int link = i % kChainLength;
        const float fan = 6.2831855f * static_cast<float>(i / kChainLength) / static_cast<float>(chains);
        if (link == 0)
            AddBone(*s, -1, fan, PF_Vector2(0.0f, 0.0f), 0.1f);
        else
            AddBone(*s, i - 1, 0.0f, PF_Vector2(0.1f, 0.0f), 0.1f)->fStrength = 0.5f;
    }
    for (int i = 0; i < s->CountBones(); ++i)
        for (AnimChannel* c : {static_cast<AnimChannel*>(&s->Bone(i)->fAnimAngle),
                               static_cast<AnimChannel*>(&s->Bone(i)->fAnimPos)})
            c->SetCurFrame(0, kMuteHonoured);
    s->UpdateBoneMatrix(-1);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> bend(-0.3f, 0.3f);
    for (int i = 0; i < s->CountBones(); ++i)
        s->Bone(i)->fAngle += bend(random);
    s->UpdateBoneMatrix(-1);
    s->EnableFlexiBoneSet(nullptr, false);
    return s;
}

std::vector<PF_Vector2> MakePoints()
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> coordinate(-1.0f, 1.0f);
    std::vector<PF_Vector2> points(kPoints);
    for (PF_Vector2& p : points)
        p = PF_Vector2(coordinate(random), coordinate(random));
    return points;
}

const std::vector<PF_Vector2>& Points()
{
    static const std::vector<PF_Vector2> points = MakePoints();
    return points;
}

void BM_FlexiTransform(benchmark::State& state)
{
    auto s = MakeSkeleton(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const std::vector<PF_Vector2>& points = Points();
    std::vector<PF_Vector2> moved(points.size());
    for (auto _ : state) {
        for (size_t i = 0; i < points.size(); ++i) {
            moved[i] = points[i];
            s->FlexiTransform(points[i], moved[i]);
        }
        benchmark::DoNotOptimize(moved.data());
    }
    state.counters["ns_per_point"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * static_cast<double>(points.size()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The binding of a vector layer's frame: the rigid transform at every point
// (two samples of the deformation each) through the weights kept from the
// first iteration, which is what every later frame of an unchanged rig costs.
void BM_KeptWeights(benchmark::State& state)
{
    auto s = MakeSkeleton(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const std::vector<PF_Vector2>& points = Points();
    M_BindingWeights weights;
    std::vector<PF_Matrix> matrices(points.size());
    const auto take = [&matrices](size_t i, const PF_Matrix& m) { matrices[i] = m; };
    weights.Matrices(*s, points, take);
    for (auto _ : state) {
        weights.Matrices(*s, points, take);
        benchmark::DoNotOptimize(matrices.data());
    }
    state.counters["ns_per_point"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * static_cast<double>(points.size()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The same transforms, every weight worked out again per point and frame.
void BM_FlexiMatrix(benchmark::State& state)
{
    auto s = MakeSkeleton(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const std::vector<PF_Vector2>& points = Points();
    std::vector<PF_Matrix> matrices(points.size());
    for (auto _ : state) {
        for (size_t i = 0; i < points.size(); ++i)
            s->FlexiMatrix(points[i], &matrices[i]);
        benchmark::DoNotOptimize(matrices.data());
    }
}

// The reference: every point moved by four bones' affine point matrices with
// precomputed weights, the inner loop of linear blend skinning.
void BM_LinearBlend4(benchmark::State& state)
{
    auto s = MakeSkeleton(static_cast<int>(state.range(0)), M_Skeleton::kFlexibleBinding);
    const std::vector<PF_Vector2>& points = Points();
    std::vector<float> affine;
    for (int b = 0; b < s->CountBones(); ++b) {
        const float* m = s->Bone(b)->fPtMatrix.m;
        affine.insert(affine.end(), {m[0], m[4], m[12], m[1], m[5], m[13]});
    }
    std::mt19937 random(3);
    std::uniform_int_distribution<int> bone(0, s->CountBones() - 1);
    std::uniform_real_distribution<float> share(0.0f, 1.0f);
    std::vector<int> ids(points.size() * 4);
    std::vector<float> weights(points.size() * 4);
    for (size_t i = 0; i < points.size(); ++i) {
        float total = 0.0f;
        for (int k = 0; k < 4; ++k) {
            ids[i * 4 + k] = bone(random);
            weights[i * 4 + k] = share(random);
            total += weights[i * 4 + k];
        }
        for (int k = 0; k < 4; ++k)
            weights[i * 4 + k] /= total;
    }
    std::vector<PF_Vector2> moved(points.size());
    for (auto _ : state) {
        for (size_t i = 0; i < points.size(); ++i) {
            float x = 0.0f, y = 0.0f;
            for (int k = 0; k < 4; ++k) {
                const float* m = &affine[static_cast<size_t>(ids[i * 4 + k]) * 6];
                const float w = weights[i * 4 + k];
                x += w * (m[0] * points[i].x + m[1] * points[i].y + m[2]);
                y += w * (m[3] * points[i].x + m[4] * points[i].y + m[5]);
            }
            moved[i] = PF_Vector2(x, y);
        }
        benchmark::DoNotOptimize(moved.data());
    }
    state.counters["ns_per_point"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * static_cast<double>(points.size()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_UpdateBoneMatrix200(benchmark::State& state)
{
    auto s = MakeSkeleton(200, M_Skeleton::kFlexibleBinding);
    for (auto _ : state) {
        s->UpdateBoneMatrix(-1);
        benchmark::DoNotOptimize(s->Bone(199)->fPtMatrix.m[12]);
    }
}

// With one control parent the control pass runs before every bone, as the
// evaluation specifies; shows what skipping it saves.
void BM_UpdateBoneMatrix200WithControl(benchmark::State& state)
{
    auto s = MakeSkeleton(200, M_Skeleton::kFlexibleBinding);
    s->Bone(199)->fScaleControlParent = 0;
    for (auto _ : state) {
        s->UpdateBoneMatrix(-1);
        benchmark::DoNotOptimize(s->Bone(199)->fPtMatrix.m[12]);
    }
}

// The reference: each bone's moved matrix as its parent's times a translation
// and a rotation, nothing else.
void BM_PlainForwardKinematics200(benchmark::State& state)
{
    auto s = MakeSkeleton(200, M_Skeleton::kFlexibleBinding);
    std::vector<PF_Matrix> moved(200);
    for (auto _ : state) {
        for (int i = 0; i < 200; ++i) {
            const M_Bone& b = *s->Bone(i);
            moved[i] = b.fParent >= 0 ? moved[static_cast<size_t>(b.fParent)] : PF_Matrix();
            moved[i].Translate(b.fPos.x, b.fPos.y, 0.0f);
            moved[i].Rotate(2, b.fAngle);
        }
        benchmark::DoNotOptimize(moved[199].m[12]);
    }
}

// 1,000 solves of a 32-bone chain from its rest pose to random reachable
// targets with the frame evaluation's budget of 16 iterations.
void BM_CCD32(benchmark::State& state)
{
    M_Skeleton s;
    for (int i = 0; i < 32; ++i)
        AddBone(s, i - 1, 0.0f, PF_Vector2(i == 0 ? 0.0f : 0.1f, 0.0f), 0.1f);
    for (int i = 0; i < 32; ++i) {
        s.Bone(i)->fAnimAngle.SetCurFrame(0, kMuteHonoured);
        s.Bone(i)->fAnimScale.SetCurFrame(0, kMuteHonoured);
    }
    s.UpdateBoneMatrix(-1);
    std::mt19937 random(5);
    std::uniform_real_distribution<float> radius(0.3f, 3.0f), angle(-3.1415927f, 3.1415927f);
    std::vector<double> times;
    int reached = 0;
    for (auto _ : state) {
        times.clear();
        reached = 0;
        for (int n = 0; n < 1000; ++n) {
            for (int i = 0; i < 32; ++i)
                s.Bone(i)->fAngle = 0.0f;
            s.UpdateBoneMatrix(-1);
            const float r = radius(random), a = angle(random);
            const PF_Vector2 target(r * std::cos(a), r * std::sin(a));
            const auto start = std::chrono::steady_clock::now();
            s.IKAngleSolver(31, target, 16, true, false);
            times.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
            PF_Vector2 tip(0.1f, 0.0f);
            s.Bone(31)->fMovedMatrix.Transform(tip);
            reached += std::hypot(tip.x - target.x, tip.y - target.y) < 0.0018f ? 1 : 0;
        }
    }
    std::sort(times.begin(), times.end());
    double sum = 0.0;
    for (double t : times)
        sum += t;
    state.counters["mean_us"] = sum / static_cast<double>(times.size());
    state.counters["p99_us"] = times[times.size() * 99 / 100];
    state.counters["success_pct"] = 100.0 * reached / 1000.0;
}

// Twenty aiming bones of a 200-bone skeleton, one per chain of the fan, each
// solved as a bone layer's frame evaluation solves its targets: `everyBone`
// follows each solve with a whole-skeleton pass, as the evaluation once did,
// instead of leaving current only the branch the solve moved.
void AimTwentyBones(benchmark::State& state, bool everyBone)
{
    auto s = MakeSkeleton(200, M_Skeleton::kFlexibleBinding);
    const int chains = 200 / kChainLength;
    for (auto _ : state) {
        for (int c = 0; c < chains; ++c) {
            const int aimed = c * kChainLength + 1;
            PF_Vector2 target(0.15f, 0.05f);
            s->Bone(c * kChainLength)->fMovedMatrix.Transform(target);
            s->IKAngleSolver(aimed, target, 16, true, false);
            if (everyBone)
                s->UpdateBoneMatrix(-1);
            else
                s->UpdateControlledBones();
        }
        benchmark::DoNotOptimize(s->Bone(199)->fPtMatrix.m[12]);
    }
}

void BM_AimTwentyBones(benchmark::State& state)
{
    AimTwentyBones(state, false);
}

void BM_AimTwentyBonesWholePasses(benchmark::State& state)
{
    AimTwentyBones(state, true);
}

// Bones added one after another, each named by the skeleton as the bone tool
// and scripts have them named.
void BM_AddBones(benchmark::State& state)
{
    const int bones = static_cast<int>(state.range(0));
    for (auto _ : state) {
        M_Skeleton skeleton;
        for (int i = 0; i < bones; ++i)
            benchmark::DoNotOptimize(skeleton.AddBone(0));
        state.PauseTiming();  // freeing the bones is not adding them
        skeleton.Empty();
        state.ResumeTiming();
    }
}

void RegisterAll()
{
    for (int bones : kBoneCounts) {
        for (int mode : {M_Skeleton::kFlexibleBinding, M_Skeleton::kRegionBinding})
            benchmark::RegisterBenchmark("BM_FlexiTransform", BM_FlexiTransform)
                ->Args({bones, mode})
                ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_LinearBlend4", BM_LinearBlend4)->Arg(bones)->Unit(benchmark::kMillisecond);
        for (int mode : {M_Skeleton::kFlexibleBinding, M_Skeleton::kRegionBinding}) {
            benchmark::RegisterBenchmark("BM_KeptWeights", BM_KeptWeights)
                ->Args({bones, mode})
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("BM_FlexiMatrix", BM_FlexiMatrix)
                ->Args({bones, mode})
                ->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::RegisterBenchmark("BM_UpdateBoneMatrix200", BM_UpdateBoneMatrix200)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_UpdateBoneMatrix200WithControl", BM_UpdateBoneMatrix200WithControl)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_PlainForwardKinematics200", BM_PlainForwardKinematics200)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_AimTwentyBones", BM_AimTwentyBones)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_AimTwentyBonesWholePasses", BM_AimTwentyBonesWholePasses)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_CCD32", BM_CCD32)->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_AddBones", BM_AddBones)
        ->Arg(2000)->Arg(20000)->Iterations(1)->Unit(benchmark::kMillisecond);
}

void PrintRatios(const RatioReporter& reporter)
{
    std::printf("\n");
    for (int bones : kBoneCounts) {
        const std::string blend = "BM_LinearBlend4/" + std::to_string(bones);
        for (int mode : {M_Skeleton::kFlexibleBinding, M_Skeleton::kRegionBinding}) {
            const std::string label = std::to_string(bones) + " bones, " +
                                      (mode == M_Skeleton::kFlexibleBinding ? "flexible" : "region") +
                                      " binding / four-weight blend";
            const std::string ours = "BM_FlexiTransform/" + std::to_string(bones) + "/" + std::to_string(mode);
            reporter.PrintRatio(label, ours, blend, bones == 50 ? 3.0 : 0.0);
            const std::string args = std::to_string(bones) + "/" + std::to_string(mode);
            const std::string mode_name = mode == M_Skeleton::kFlexibleBinding ? "flexible" : "region";
            reporter.PrintRatio(std::to_string(bones) + " bones, " + mode_name +
                                    " transforms (2 samples a point) through kept weights / four-weight blend",
                                "BM_KeptWeights/" + args, blend, bones == 50 ? 3.0 : 0.0);
            reporter.PrintRatio(std::to_string(bones) + " bones, " + mode_name +
                                    " transforms, kept weights / weights worked out per frame",
                                "BM_KeptWeights/" + args, "BM_FlexiMatrix/" + args, 1.0);
        }
    }
    reporter.PrintRatio("UpdateBoneMatrix(-1), 200 bones / plain forward kinematics", "BM_UpdateBoneMatrix200",
                        "BM_PlainForwardKinematics200");
    reporter.PrintRatio("UpdateBoneMatrix(-1), 200 bones, with / without a control parent",
                        "BM_UpdateBoneMatrix200WithControl", "BM_UpdateBoneMatrix200");
    reporter.PrintRatio("20 aiming bones of 200, branch updates / a whole pass per aim", "BM_AimTwentyBones",
                        "BM_AimTwentyBonesWholePasses", 0.25);
    // Ten times the bones: 10 when naming is linear, 100 when quadratic.
    reporter.PrintRatio("adding 20,000 bones / 2,000", "BM_AddBones/20000", "BM_AddBones/2000");
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RegisterAll();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintRatios(reporter);
    return 0;
}
