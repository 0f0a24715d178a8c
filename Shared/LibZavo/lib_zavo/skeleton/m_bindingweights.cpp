/*
 * Gives each point of a set the matrix that follows its weighted bones, while redoing only the
 * work that changed since the last call. Matrices drives everything under the lock: it compares
 * the skeleton's inputs and the points with the kept copies, and Build reweights all samples when
 * they differ. GatherMatrices then reads the current bone matrices. BlendBlock moves samples in
 * groups of four and Moved takes the remaining ones; both fill fMoved, from which each point's
 * matrix is made. The order matters, since blending relies on weights and bone rows that belong to
 * the same skeleton state.
 */
#include "m_bindingweights.h"

#include "m_skeleton.h"

#include <cmath>
#include <cstring>

namespace {

constexpr float kNotBeyond = 1000000.0f;  // as FlexiTransform starts its nearest-region search
// Must equal the count of numbers GatherInputs writes for a bone that exists, so that an empty
// slot takes the same room.
constexpr int kInputsPerBone = 8;
// The six affine entries of a point matrix in a row of eight, two vector registers.
constexpr size_t kRow = 8;

// With these entries 0, 0 and 1 a 2D point needs no division by w, so weighted matrices may be
// summed before they are applied.
bool IsAffine(const PF_Matrix& m)
{
    return m.m[3] == 0.0f && m.m[7] == 0.0f && m.m[15] == 1.0f;
}

PF_Vector2 Apply(const PF_Matrix& m, PF_Vector2 p)
{
    m.Transform(p);
    return p;
}

// Sample `kind` of a point: p itself, one step along x or one along y.
PF_Vector2 SamplePosition(PF_Vector2 p, uint32_t kind)
{
    if (kind == 1)
        return PF_Vector2(p.x + M_Skeleton::kFlexiStep, p.y);
    if (kind == 2)
        return PF_Vector2(p.x, p.y + M_Skeleton::kFlexiStep);
    return p;
}

// p moved by the blended affine rows of weights summing to `total`.
PF_Vector2 BlendedAffine(const float* blend, float total, PF_Vector2 p)
{
    // The weights need not sum to 1. Weights 1 and 3 on bones that shift x by 0 and 4 give
    // blend[0] = 4, blend[2] = 12 and total = 4, so x = 2 moves to 0.25 * (8 + 12) = 5. The total
    // must not be zero.
    const float k = 1.0f / total;
    return PF_Vector2(k * (blend[0] * p.x + blend[1] * p.y + blend[2]), k * (blend[3] * p.x + blend[4] * p.y + blend[5]));
}

template <class T>
bool SameBits(const std::vector<T>& a, const std::vector<T>& b)
{
    // Comparing bytes means 0.0 and -0.0 count as a change, while a NaN with unchanged bits does
    // not force a rebuild on every call.
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

}  // namespace

M_BindingWeights& M_BindingWeights::operator=(const M_BindingWeights& other)
{
    // Nothing is read from the other object, so its lock is not needed. Emptying fSamples is what
    // makes the next Matrices call build; the build count carries on.
    if (this != &other) {
        const std::lock_guard<std::mutex> hold(fLock);
        fBoneInputs.clear();
        fPoints.clear();
        fSamples.clear();
        fWeights.clear();
        fBlocks.clear();
        fBlockBones.clear();
        fBlockWeights.clear();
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
        // The swap keeps both buffers' storage for later calls. The points must be stored before
        // Build, which reads fPoints.
        fBoneInputs.swap(fNewBoneInputs);
        fPoints = points;
        Build(skeleton);
    }
    GatherMatrices(skeleton);
    const bool mirrorable = skeleton.AnyFlippedBoneInSet();
    // The step along y matters only when a bone in the set is flipped. Build still weights all
    // three samples, so a flip that comes or goes needs no rebuild.
    const uint32_t kinds = mirrorable ? 3 : 2;
    fMoved.resize(points.size() * kSamplesPerPoint);
    if (fAllAffine) {
        for (const Block& block : fBlocks) {
            if (block.kind < kinds)
                BlendBlock(block);
        }
    }
    for (size_t i = 0; i < points.size(); ++i) {
        const PF_Vector2 p = points[i];
        PF_Vector2* moved = &fMoved[i * kSamplesPerPoint];
        for (uint32_t kind = 0; kind < kinds; ++kind) {
            const Sample& sample = fSamples[i * kSamplesPerPoint + kind];
            // Covers what the blocks left out, or every sample as soon as one bone's matrix is not
            // affine.
            if (!fAllAffine || !sample.blocked)
                moved[kind] = Moved(skeleton, sample, SamplePosition(p, kind));
        }
        take(i, M_Skeleton::FollowingMatrix(p, moved[0], moved[1], mirrorable ? &moved[2] : nullptr));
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
        // The leading 1 tells a real bone from an empty slot's zeros. Any further property that
        // comes to affect a weight has to be added here, or stale weights would stay in use.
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
        for (uint32_t kind = 0; kind < kSamplesPerPoint; ++kind) {
            const PF_Vector2 q = SamplePosition(p, kind);
            // The sample stores an index, not a pointer, because fWeights may reallocate as it
            // grows.
            Sample sample{static_cast<uint32_t>(fWeights.size()), 0, 0.0f, -1, false};
            float best = kNotBeyond;
            for (int b = 0; b < skeleton.CountBones(); ++b) {
                const M_Bone* bone = skeleton.Bone(b);
                if (!bone)
                    continue;
                float beyond = kNotBeyond;
                const float w = skeleton.BindingWeight(*bone, q, &beyond);
                // The strict comparison lets the lowest bone index win a tie, and leaves the
                // fallback at -1 if no bone comes below the starting value.
                if (beyond < best) {
                    best = beyond;
                    sample.fallback = b;
                }
                sample.total += w;
                // Weights 0.5, 0 and 0.25 store two entries with total 0.75; dropping the zero
                // changes no sum and shortens the blend.
                if (w != 0.0f)
                    fWeights.push_back({b, w});
            }
            sample.count = static_cast<uint32_t>(fWeights.size()) - sample.first;
            fSamples.push_back(sample);
        }
    }
    BuildBlocks();
}

void M_BindingWeights::BuildBlocks()
{
    fBlocks.clear();
    fBlockBones.clear();
    fBlockWeights.clear();
    // With 10 points, blocks start at 0 and 4, and points 8 and 9 go through Moved. Adding kLanes
    // on the left avoids unsigned wraparound when there are fewer than four points.
    for (size_t point = 0; point + kLanes <= fPoints.size(); point += kLanes) {
        for (uint32_t kind = 0; kind < kSamplesPerPoint; ++kind) {
            if (!SameBones(point, kind))
                continue;
            const Sample& lead = fSamples[point * kSamplesPerPoint + kind];
            // Each bone adds one entry to fBlockBones and four to fBlockWeights, so one start
            // index serves both: with first = 5, bone j = 1 in lane 2 has its weight at (5 + 1) *
            // 4 + 2 = 26.
            fBlocks.push_back({static_cast<uint32_t>(point), kind, static_cast<uint32_t>(fBlockBones.size()), lead.count});
            for (uint32_t j = 0; j < lead.count; ++j) {
                fBlockBones.push_back(fWeights[lead.first + j].bone);
                for (size_t lane = 0; lane < kLanes; ++lane) {
                    const Sample& sample = fSamples[(point + lane) * kSamplesPerPoint + kind];
                    fBlockWeights.push_back(fWeights[sample.first + j].weight);
                }
            }
            for (size_t lane = 0; lane < kLanes; ++lane)
                fSamples[(point + lane) * kSamplesPerPoint + kind].blocked = true;
        }
    }
}

// Whether the four samples weight the same bones, each with a positive total
// (the others take Moved's special cases).
bool M_BindingWeights::SameBones(size_t point, uint32_t kind) const
{
    const Sample& lead = fSamples[point * kSamplesPerPoint + kind];
    for (size_t lane = 0; lane < kLanes; ++lane) {
        const Sample& sample = fSamples[(point + lane) * kSamplesPerPoint + kind];
        // Written as a negation so that a NaN total is refused too. A total that passes also means
        // at least one stored weight, so a block is never empty.
        if (!(sample.total >= 1e-24f) || sample.count != lead.count)
            return false;
        for (uint32_t j = 0; j < sample.count; ++j) {
            if (fWeights[sample.first + j].bone != fWeights[lead.first + j].bone)
                return false;
        }
    }
    return true;
}

void M_BindingWeights::GatherMatrices(const M_Skeleton& skeleton)
{
    const size_t bones = static_cast<size_t>(skeleton.CountBones());
    // Empty slots keep a zero row and count as affine; no stored weight refers to them, so they
    // must not switch the blocks off.
    fBlendRows.assign(bones * kRow, 0.0f);
    fAffine.assign(bones, 1);
    fAllAffine = true;
    for (size_t b = 0; b < bones; ++b) {
        const M_Bone* bone = skeleton.Bone(static_cast<int>(b));
        if (!bone)
            continue;
        const float* m = bone->fPtMatrix.m;
        float* row = &fBlendRows[b * kRow];
        // The matrix is stored by columns: x comes from entries 0, 4 and 12, y from 1, 5 and 13.
        // The row's last two entries stay zero.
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

// Moved's affine blend for the four samples of a block at once.
void M_BindingWeights::BlendBlock(const Block& block)
{
    // One sum per affine entry and lane, written out so that all six stay in
    // registers across the bones.
    float s0[kLanes] = {}, s1[kLanes] = {}, s2[kLanes] = {}, s3[kLanes] = {}, s4[kLanes] = {}, s5[kLanes] = {};
    const int* bones = &fBlockBones[block.first];
    const float* weights = &fBlockWeights[block.first * kLanes];
    for (uint32_t j = 0; j < block.count; ++j) {
        const float* row = &fBlendRows[static_cast<size_t>(bones[j]) * kRow];
        const float r0 = row[0], r1 = row[1], r2 = row[2], r3 = row[3], r4 = row[4], r5 = row[5];
        const float* w = &weights[j * kLanes];
        // Lanes never mix, and each adds its bones in the same order as Moved, which keeps the
        // rounding order of a single blend.
        for (size_t lane = 0; lane < kLanes; ++lane) {
            s0[lane] += w[lane] * r0;
            s1[lane] += w[lane] * r1;
            s2[lane] += w[lane] * r2;
            s3[lane] += w[lane] * r3;
            s4[lane] += w[lane] * r4;
            s5[lane] += w[lane] * r5;
        }
    }
    for (size_t lane = 0; lane < kLanes; ++lane) {
        const size_t point = block.point + lane;
        const float blend[6] = {s0[lane], s1[lane], s2[lane], s3[lane], s4[lane], s5[lane]};
        // The four samples share bones but not weights, so each lane divides by its own total.
        const float total = fSamples[point * kSamplesPerPoint + block.kind].total;
        fMoved[point * kSamplesPerPoint + block.kind] = BlendedAffine(blend, total, SamplePosition(fPoints[point], block.kind));
    }
}

// The arithmetic of M_Skeleton::FlexiTransform, over the kept weights.
PF_Vector2 M_BindingWeights::Moved(const M_Skeleton& skeleton, const Sample& sample, PF_Vector2 p) const
{
    // Out of every region's reach, the point follows the nearest bone alone, or stays put without
    // one. The fallback index still names a real bone, since a removed bone changes the inputs and
    // forces a rebuild.
    if (skeleton.fBindingMode == M_Skeleton::kRegionBinding && sample.total < 1e-24f)
        return sample.fallback >= 0 ? Apply(skeleton.Bone(sample.fallback)->fPtMatrix, p) : p;
    if (std::fabs(sample.total) < 1e-24f)
        return p;
    const Weighted* weights = &fWeights[sample.first];
    bool affine = true;
    // One bone that is not affine slows only the samples it weights; the others still take the
    // summed rows.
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
        return BlendedAffine(blend, sample.total, p);
    }
    // Here each bone's matrix has its own division, so the moved positions are averaged instead of
    // the matrices: shares 0.25 and 0.75 of x = 2 and x = 6 give 5.
    PF_Vector2 sum;
    for (uint32_t k = 0; k < sample.count; ++k) {
        const float share = weights[k].weight / sample.total;
        const PF_Vector2 moved = Apply(skeleton.Bone(weights[k].bone)->fPtMatrix, p);
        sum.x += share * moved.x;
        sum.y += share * moved.y;
    }
    return sum;
}
