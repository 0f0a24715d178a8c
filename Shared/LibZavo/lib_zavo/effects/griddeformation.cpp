/*
 * Works out once, on construction, what moves a layer's points at the current frame, and then
 * applies that to single points. The constructor picks the skeleton, the shape's binding and the
 * bend; Apply reads these choices and changes nothing but the point. The transforms are those of
 * the frame at construction, so a new frame needs a new object. The bone subset is state of the
 * shared skeleton, which must outlive the object because the destructor resets it.
 */
#include "griddeformation.h"

#include "bonelayer.h"
#include "m_bone.h"
#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "m_skeleton.h"
#include "meshlayer.h"
#include "zavodoc.h"
#include "zavoglobals.h"

#include <cstring>

namespace {

constexpr int kUnbound = -1;
constexpr int kMixed = -3;

bool ToolIs(const ZavoDoc& doc, const char* name)
{
    return std::strcmp(doc.fCurrentTool.Buffer(), name) == 0;
}

bool BoneToolActive(const ZavoDoc& doc)
{
    return ToolIs(doc, "PF_ManipulateBones") || ToolIs(doc, "PF_OffsetBone") || ToolIs(doc, "PF_BoneStrength");
}

// The binding that every point of the shape's outline shares (a bone index,
// kUnbound, or flexible), kMixed when they differ.
int SharedBinding(const M_Shape& shape)
{
    // Starts as mixed, so a shape without a mesh or a readable point ends up with the flexible
    // binding.
    int shared = kMixed;
    bool first = true;
    for (int i = 0; i < shape.CountEdges() && shape.fMesh; ++i) {
        int curveIndex = 0, segment = 0;
        shape.GetEdge(i, curveIndex, segment);
        const M_Curve* curve = shape.fMesh->Curve(curveIndex);
        if (!curve || segment < 0 || segment >= curve->CountPoints())
            continue;
        // An edge runs from its point to the next, wrapping at the end of the curve: segment 3 of
        // a four-point curve checks points 3 and 0.
        for (const M_Point* p : {curve->Point(segment), curve->Point((segment + 1) % curve->CountPoints())}) {
            if (!p)
                continue;
            if (first)
                shared = p->fParent;
            else if (p->fParent != shared)
                return kMixed;
            first = false;
        }
    }
    return shared;
}

}  // namespace

GridDeformation::GridDeformation(MeshLayer* layer, ZavoDoc* doc, const M_Shape* shape, bool withBending)
{
    // Without a layer or a document all members keep their defaults and Apply leaves points as
    // they are.
    if (!layer || !doc)
        return;
    const bool atRest = doc->CurrentFrame() == 0;
    BoneLayer* bones = layer->ControllingBoneLayer();
    // A layer bound to one bone as a whole moves through its layer transform.
    if (bones && layer->fParentBone == -1 && (!atRest || BoneToolActive(*doc))) {
        // A set fSkeleton is what tells Apply to move points by bones.
        fSkeleton = &bones->fSkeleton;
        layer->GetControllingBoneAncestorTransform(doc->CurrentFrame(), &fToSkeleton, nullptr);
        fFromSkeleton = fToSkeleton;
        fFromSkeleton.Invert();
        if (shape)
            TakeBinding(*shape);
        if (layer->FlexiBoneCount() > 0) {
            fSkeleton->EnableFlexiBoneSet(layer->FlexiBoneIds(), layer->fFlexiBoneElbow);
            fSubsetEnabled = true;
        }
    }
    // Independent of the bones: a layer can bend without a skeleton, or do both.
    if (withBending && layer->fBendingWithCurve && !ZavoGlobals::FBXPreviewActive() &&
        (!atRest || ToolIs(*doc, "PF_FollowCurve")))
        fBender = layer;
}

GridDeformation::~GridDeformation()
{
    // Skipped when no subset was set, since fSkeleton may then be null.
    if (fSubsetEnabled)
        fSkeleton->EnableFlexiBoneSet(nullptr, false);
}

// As the points' own binding pass: in the FBX preview every point of a layer
// with any bound point follows the bones flexibly.
void GridDeformation::TakeBinding(const M_Shape& shape)
{
    // A mixed or flexible binding sets neither member, and fRigidBone staying at -1 leads Apply to
    // the flexible transform.
    const int binding = SharedBinding(shape);
    if (binding == kUnbound)
        fStill = true;
    else if (binding >= 0 && !ZavoGlobals::FBXPreviewActive())
        fRigidBone = binding;
}

void GridDeformation::Apply(PF_Vector2& p) const
{
    if (fSkeleton && !fStill) {
        PF_Vector2 q = p;
        fToSkeleton.Transform(q);
        // Starts as the unmoved point, so a bone index that finds no bone leaves the point where
        // it was, apart from rounding.
        PF_Vector2 moved = q;
        if (fRigidBone < 0) {
            fSkeleton->FlexiTransform(q, moved);
        } else if (const M_Bone* bone = fSkeleton->Bone(fRigidBone)) {
            bone->fPtMatrix.Transform(moved);
        }
        fFromSkeleton.Transform(moved);
        p = moved;
    }
    // Bends last, on the point the bones have already moved and brought back to layer space.
    if (fBender)
        p = fBender->BendPointWithCurve(p);
}
