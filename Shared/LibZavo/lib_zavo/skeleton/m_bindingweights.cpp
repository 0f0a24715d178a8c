#include "m_bindingweights.h"

#include "m_skeleton.h"

#include <cmath>
#include <cstring>

namespace {

constexpr float kNotBeyond = 1000000.0f;  // as FlexiTransform starts its nearest-region search
constexpr int kInputsPerBone = 8;
// The six affine entries of a point matrix in a row of eight, two vector registers.
constexpr size_t kRow = 8;

bool IsAffine(const PF_Matrix& m)
{
    return m.m[3] == 0.0f && m.m[7] == 0.0f && m.m[15] == 1.0f;
}

PF_Vector2 Apply(const PF_Matrix& m, PF_Vector2 p)
{
    m.Transform(p);
    return p;
}

template <class T>
bool SameBits(const std::vector<T>& a, const std::vector<T>& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

}  // namespace

M_BindingWeights& M_BindingWeights::operator=(const M_BindingWeights& other)
{
    if (this != &other) {
        const std::lock_guard<std::mutex> hold(fLock);
        fBoneInputs.clear();
        fPoints.clear();
        fSamples.clear();
        fWeights.clear();
    }
    return *this;
}

int M_BindingWeights::Builds()
{
    const std::lock_guard<std::mutex> hold(fLock);
    return fBuilds;
}

void M_BindingWeights::Matrices(const M_Skeleton& skeleton, const std::vector<PF_Vector2>& points,
                                const std::function<void(size_t, const PF_Matrix&)>& take)
{
    const std::lock_guard<std::mutex> hold(fLock);
    GatherInputs(skeleton);
    if (fSamples.empty() || !SameBits(fNewBoneInputs, fBoneInputs) || !SameBits(points, fPoints)) {
        fBoneInputs.swap(fNewBoneInputs);
        fPoints = points;
        Build(skeleton);
    }
    GatherMatrices(skeleton);
    const bool mirrorable = skeleton.AnyFlippedBoneInSet();
    for (size_t i = 0; i < points.size(); ++i) {
        const PF_Vector2 p = points[i];
        const Sample* samples = &fSamples[i * kSamplesPerPoint];
        const PF_Vector2 o = Moved(skeleton, samples[0], p);
        const PF_Vector2 ox = Moved(skeleton, samples[1], PF_Vector2(p.x + M_Skeleton::kFlexiStep, p.y));
        PF_Vector2 oy;
        if (mirrorable)
            oy = Moved(skeleton, samples[2], PF_Vector2(p.x, p.y + M_Skeleton::kFlexiStep));
        take(i, M_Skeleton::FollowingMatrix(p, o, ox, mirrorable ? &oy : nullptr));
    }
}

// Everything a weight reads of the skeleton, bit for bit.
void M_BindingWeights::GatherInputs(const M_Skeleton& skeleton)
{
    fNewBoneInputs.clear();
    fNewBoneInputs.push_back(static_cast<float>(skeleton.fBindingMode));
    for (int b = 0; b < skeleton.CountBones(); ++b) {
        const M_Bone* bone = skeleton.Bone(b);
        if (!bone) {
            fNewBoneInputs.insert(fNewBoneInputs.end(), kInputsPerBone, 0.0f);
            continue;
        }
        fNewBoneInputs.insert(fNewBoneInputs.end(),
                              {1.0f, bone->fInFlexiSet ? 1.0f : 0.0f, bone->fStrength, bone->fLength, bone->fRestBase.x,
                               bone->fRestBase.y, bone->fRestTip.x, bone->fRestTip.y});
    }
}

void M_BindingWeights::Build(const M_Skeleton& skeleton)
{
    ++fBuilds;
    fSamples.clear();
    fWeights.clear();
    fSamples.reserve(fPoints.size() * kSamplesPerPoint);
    for (const PF_Vector2 p : fPoints) {
        const PF_Vector2 positions[kSamplesPerPoint] = {p, PF_Vector2(p.x + M_Skeleton::kFlexiStep, p.y),
                                                        PF_Vector2(p.x, p.y + M_Skeleton::kFlexiStep)};
        for (const PF_Vector2 q : positions) {
            Sample sample{static_cast<uint32_t>(fWeights.size()), 0, 0.0f, -1};
            float best = kNotBeyond;
            for (int b = 0; b < skeleton.CountBones(); ++b) {
                const M_Bone* bone = skeleton.Bone(b);
                if (!bone)
                    continue;
                float beyond = kNotBeyond;
                const float w = skeleton.BindingWeight(*bone, q, &beyond);
                if (beyond < best) {
                    best = beyond;
                    sample.fallback = b;
                }
                sample.total += w;
                if (w != 0.0f)
                    fWeights.push_back({b, w});
            }
            sample.count = static_cast<uint32_t>(fWeights.size()) - sample.first;
            fSamples.push_back(sample);
        }
    }
}

void M_BindingWeights::GatherMatrices(const M_Skeleton& skeleton)
{
    const size_t bones = static_cast<size_t>(skeleton.CountBones());
    fBlendRows.assign(bones * kRow, 0.0f);
    fAffine.assign(bones, 1);
    fAllAffine = true;
    for (size_t b = 0; b < bones; ++b) {
        const M_Bone* bone = skeleton.Bone(static_cast<int>(b));
        if (!bone)
            continue;
        const float* m = bone->fPtMatrix.m;
        float* row = &fBlendRows[b * kRow];
        row[0] = m[0];
        row[1] = m[4];
        row[2] = m[12];
        row[3] = m[1];
        row[4] = m[5];
        row[5] = m[13];
        fAffine[b] = IsAffine(bone->fPtMatrix) ? 1 : 0;
        fAllAffine = fAllAffine && fAffine[b];
    }
}

// The arithmetic of M_Skeleton::FlexiTransform, over the kept weights.
PF_Vector2 M_BindingWeights::Moved(const M_Skeleton& skeleton, const Sample& sample, PF_Vector2 p) const
{
    if (skeleton.fBindingMode == M_Skeleton::kRegionBinding && sample.total < 1e-24f)
        return sample.fallback >= 0 ? Apply(skeleton.Bone(sample.fallback)->fPtMatrix, p) : p;
    if (std::fabs(sample.total) < 1e-24f)
        return p;
    const Weighted* weights = &fWeights[sample.first];
    bool affine = true;
    if (!fAllAffine)
        for (uint32_t k = 0; k < sample.count && affine; ++k)
            affine = fAffine[static_cast<size_t>(weights[k].bone)] != 0;
    if (affine) {
        // Each entry sums in bone order as FlexiTransform's do; the two unused
        // entries of the row only round out the vector width.
        float blend[kRow] = {};
        for (uint32_t k = 0; k < sample.count; ++k) {
            const float w = weights[k].weight;
            const float* row = &fBlendRows[static_cast<size_t>(weights[k].bone) * kRow];
            for (size_t e = 0; e < kRow; ++e)
                blend[e] += w * row[e];
        }
        const float k = 1.0f / sample.total;
        return PF_Vector2(k * (blend[0] * p.x + blend[1] * p.y + blend[2]),
                          k * (blend[3] * p.x + blend[4] * p.y + blend[5]));
    }
    PF_Vector2 sum;
    for (uint32_t k = 0; k < sample.count; ++k) {
        const float share = weights[k].weight / sample.total;
        const PF_Vector2 moved = Apply(skeleton.Bone(weights[k].bone)->fPtMatrix, p);
        sum.x += share * moved.x;
        sum.y += share * moved.y;
    }
    return sum;
}
