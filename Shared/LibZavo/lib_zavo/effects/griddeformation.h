#pragma once

#include "pf_matrix.h"   // held by value
#include "pf_vector2.h"  // by value

class M_Shape;
class M_Skeleton;
class MeshLayer;
class ZavoDoc;

// Moves the corners of an effect's grid as the vector layer moves its points:
// by the bones of its controlling skeleton and, where the effect asks for it,
// by bending along a followed curve. At frame 0 the bones and the bend show only
// while their tools are active. A shape whose points are all rigidly bound to
// one bone takes that bone's move, and one whose points are all unbound stays
// still, so the grid stays on the points; every other shape bends with the
// skeleton's flexible binding.
//
// While the object lives the skeleton's flexible binding is limited to the
// layer's own bone subset (when it has one); the destructor gives the skeleton
// its full set back. One thread uses a layer's skeleton at a time.
class GridDeformation {
public:
    GridDeformation(MeshLayer* layer, ZavoDoc* doc, const M_Shape* shape, bool withBending);
    ~GridDeformation();
    GridDeformation(const GridDeformation&) = delete;
    GridDeformation& operator=(const GridDeformation&) = delete;

    // A layer-space point moved in place.
    void Apply(PF_Vector2& p) const;

private:
    void TakeBinding(const M_Shape& shape);

    M_Skeleton* fSkeleton = nullptr;
    bool fSubsetEnabled = false;
    bool fStill = false;   // every point of the shape is unbound
    int fRigidBone = -1;   // every point of the shape is bound to this bone
    MeshLayer* fBender = nullptr;
    PF_Matrix fToSkeleton;    // layer to skeleton space
    PF_Matrix fFromSkeleton;  // its inverse
};
