// The vector layer's 3D side: which shapes follow bones point by point.
#include "meshlayer.h"

#include "bonelayer.h"
#include "grouplayer.h"
#include "m_curve.h"
#include "m_point.h"
#include "m_shape.h"

// Climbs the ancestors until the nearest one with bones decides; running out of ancestors gives
// false.
bool MeshLayer::PointsBoundOneByOne() const
{
    const ZavoLayer* child = this;
    for (GroupLayer* a = Parent(); a; child = a, a = a->Parent()) {
        const int type = a->LayerType();
        // A particle layer is passed only when the climb came through its first child, used as its
        // source; its own fParentBone is not tested.
        if (type == LT_PARTICLE) {
            if (!a->UsesBaseAsSource() || a->CountLayers() == 0 || a->Layer(0) != child)
                return false;
            continue;
        }
        if (type == LT_BONE || type == LT_SWITCH) {
            const auto* bones = dynamic_cast<const BoneLayer*>(a);
            if (bones && bones->fSkeleton.CountBones() > 0)
                return (a == Parent() || bones->fGrandpaBone) && fParentBone == -1;
        }
        // Bone and switch layers without bones get here too; an ancestor itself bound to a bone
        // ends the climb.
        if (a->fParentBone != -1)
            return false;
    }
    return false;
}

bool MeshLayer::IsShapeStaticBound(M_Shape* shape) const
{
    if (!shape || !PointsBoundOneByOne())
        return false;
    for (int e = 0; e < shape->CountEdges(); ++e) {
        int c = 0, s = 0;
        shape->GetEdge(e, c, s);
        const M_Curve* curve = c >= 0 && c < fMesh.CountCurves() ? fMesh.fCurves[static_cast<size_t>(c)] : nullptr;
        if (!curve || curve->CountPoints() == 0)
            continue;
        // Edge segment s is tested at points s and s + 1: parents -1 and 0 give true.
        for (const M_Point* p : {curve->Point(s), curve->Point(s + 1)})
            if (p && p->fParent >= 0)
                return true;
    }
    return false;
}
