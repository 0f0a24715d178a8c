#pragma once

#include "pf_matrix.h"
#include "pf_vector2.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

class M_Skeleton;

// The rigid transforms that flexible and region binding give a fixed set of
// points (what M_Skeleton::FlexiMatrix gives each), with every point's bone
// weights kept from one frame to the next: per frame only the bones' current
// point matrices are blended. Where four neighbouring points' samples weight
// the same bones (flexible binding weights every bone everywhere), their
// weights are also kept side by side and the four are blended at once, each
// sum in the same order as alone.
//
// The weights depend on the points' rest positions, the binding mode, the bone
// set and the bones' rest segments, strengths and lengths, and on nothing that
// moves with the frame. A copy of all of these is kept beside the weights and
// compared on every call (linear in points and bones, far below the blend), so
// no edit anywhere can leave stale weights and no change stamp has to be kept
// in step with the model.
//
// Threads: Matrices() holds the object's own lock for the whole call, check,
// build and blend, so evaluations that share one object never see weights that
// are half built or belong to other points. The skeleton they read must not
// change meanwhile (a skeleton serves one thread at a time).
class M_BindingWeights {
public:
    M_BindingWeights() = default;
    // A copy starts without weights and builds them on its first use.
    M_BindingWeights(const M_BindingWeights&) {}
    M_BindingWeights& operator=(const M_BindingWeights& other);

    // Hands `take` each point's index and skeleton.FlexiMatrix(points[i]), in
    // order, for a skeleton that blends weights (M_Skeleton::BlendsWeights) with
    // its binding set enabled. `take` runs under the lock and must not call back.
    void Matrices(const M_Skeleton& skeleton, const std::vector<PF_Vector2>& points,
                  const std::function<void(size_t, const PF_Matrix&)>& take);

    // How many times the weights were built.
    int Builds();

private:
    struct Weighted {
        int bone;
        float weight;
    };
    // The weights of one sampled position: fWeights[first, first + count) in
    // bone order, their sum, and the region fallback's bone (-1 for none).
    struct Sample {
        uint32_t first;
        uint32_t count;
        float total;
        int fallback;
        bool blocked;  // also blended with three others through a Block
    };
    static constexpr int kSamplesPerPoint = 3;  // p, then one step along x and along y
    static constexpr size_t kLanes = 4;
    // The samples `kind` of points [point, point + kLanes), which weight the
    // bones fBlockBones[first, first + count) in that order; the weights of
    // bone j are fBlockWeights[(first + j) * kLanes + lane].
    struct Block {
        uint32_t point;
        uint32_t kind;
        uint32_t first;
        uint32_t count;
    };

    void GatherInputs(const M_Skeleton& skeleton);
    void Build(const M_Skeleton& skeleton);
    void BuildBlocks();
    bool SameBones(size_t point, uint32_t kind) const;
    void GatherMatrices(const M_Skeleton& skeleton);
    void BlendBlock(const Block& block);
    PF_Vector2 Moved(const M_Skeleton& skeleton, const Sample& sample, PF_Vector2 p) const;

    std::mutex fLock;
    // What the weights were built from: the mode, eight numbers per bone slot, the points.
    std::vector<float> fBoneInputs, fNewBoneInputs;
    std::vector<PF_Vector2> fPoints;
    std::vector<Sample> fSamples;
    std::vector<Weighted> fWeights;
    std::vector<Block> fBlocks;
    std::vector<int> fBlockBones;
    std::vector<float> fBlockWeights;
    // Per call: every sample's moved position.
    std::vector<PF_Vector2> fMoved;
    // Per call: the affine part of every bone's point matrix, in rows of eight.
    std::vector<float> fBlendRows;
    std::vector<unsigned char> fAffine;
    bool fAllAffine = true;
    int fBuilds = 0;
};
