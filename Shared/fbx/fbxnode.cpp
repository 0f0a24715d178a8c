/*
 * Keeps a node's place in the scene tree, computes its transform and writes its record. The
 * transform values live in properties of the base object, and the constructor keeps handles to
 * them, so setters, evaluation and writer work on the same values. Parent, children, attribute and
 * materials are plain pointers that this code does not delete; ForgetObject drops them when their
 * target goes away. AddChild changes both ends of a parent link together, and SetNodeAttribute
 * does the same for the attribute.
 */
#include "fbxnode.h"

#include <algorithm>

#include "fbxmanager.h"
#include "fbxnodeattribute.h"
#include "fbxscene.h"
#include "fbxsurfacematerial.h"
#include "fbxwritecontext.h"

namespace zfbx {

FbxNode* FbxNode::Create(FbxScene* scene, const char* name)
{
    return scene ? scene->GetFbxManager()->Make<FbxNode>(scene, name) : nullptr;
}

FbxNode::FbxNode(FbxManager* manager, FbxScene* scene, const char* name) : FbxObject(manager, scene, name)
{
    AddProperty("InheritType", eFbxInt, "enum", "", false).Set(1);
    AddProperty("DefaultAttributeIndex", eFbxInt, "int", "Integer", false).Set(0);
    fRotationActive = AddProperty("RotationActive", eFbxBool, "bool", "", false);
    fRotationOffset = AddProperty("RotationOffset", eFbxDouble3, "Vector3D", "Vector", false);
    fRotationPivot = AddProperty("RotationPivot", eFbxDouble3, "Vector3D", "Vector", false);
    fScalingOffset = AddProperty("ScalingOffset", eFbxDouble3, "Vector3D", "Vector", false);
    fScalingPivot = AddProperty("ScalingPivot", eFbxDouble3, "Vector3D", "Vector", false);
    fPreRotation = AddProperty("PreRotation", eFbxDouble3, "Vector3D", "Vector", false);
    fPostRotation = AddProperty("PostRotation", eFbxDouble3, "Vector3D", "Vector", false);
    LclTranslation = AddProperty("Lcl Translation", eFbxDouble3, "Lcl Translation", "", true);
    LclRotation = AddProperty("Lcl Rotation", eFbxDouble3, "Lcl Rotation", "", true);
    LclScaling = AddProperty("Lcl Scaling", eFbxDouble3, "Lcl Scaling", "", true);
    // A factor of 1 keeps the size; 0 would flatten the node along that axis.
    LclScaling.Set(FbxDouble3(1, 1, 1));
    Visibility = AddProperty("Visibility", eFbxDouble, "Visibility", "", true);
    Visibility.Set(1.0);
}

// Moves the child under this node and returns false, with nothing changed, for null, itself or an
// ancestor. If B is a child of A, B.AddChild(A) walks from B up to A, finds the child there and
// refuses; a cycle would make the walks up fParent endless.
bool FbxNode::AddChild(FbxNode* child)
{
    if (!child || child == this)
        return false;
    for (const FbxNode* n = this; n; n = n->fParent)
        if (n == child)
            return false;  // would make a cycle
    // The old parent must let go first, or two nodes would list the child. Adding a child again to
    // its present parent moves it to the end of the list.
    if (child->fParent)
        std::erase(child->fParent->fChildren, child);
    child->fParent = this;
    fChildren.push_back(child);
    return true;
}

FbxNodeAttribute* FbxNode::SetNodeAttribute(FbxNodeAttribute* attribute)
{
    FbxNodeAttribute* previous = fAttribute;
    // The old attribute is released before the new one is set, so passing the current attribute
    // again still ends with its back pointer on this node.
    if (previous)
        previous->SetNode(nullptr);
    fAttribute = attribute;
    if (attribute)
        attribute->SetNode(this);
    return previous;
}

// Materials are not checked for repeats: one added twice takes two indices.
int FbxNode::AddMaterial(FbxSurfaceMaterial* material)
{
    if (!material)
        return -1;
    fMaterials.push_back(material);
    return int(fMaterials.size()) - 1;
}

void FbxNode::SetVector(FbxProperty& p, EPivotSet set, const FbxVector4& v)
{
    // Values for the destination set are dropped, so the getters and the evaluation see source
    // pivots only.
    if (set == eSourcePivot)
        p.Set(FbxDouble3(v.x, v.y, v.z));
}

void FbxNode::SetRotationPivot(EPivotSet set, const FbxVector4& v) { SetVector(fRotationPivot, set, v); }
void FbxNode::SetScalingPivot(EPivotSet set, const FbxVector4& v) { SetVector(fScalingPivot, set, v); }
void FbxNode::SetRotationOffset(EPivotSet set, const FbxVector4& v) { SetVector(fRotationOffset, set, v); }
void FbxNode::SetScalingOffset(EPivotSet set, const FbxVector4& v) { SetVector(fScalingOffset, set, v); }

void FbxNode::SetPreRotation(EPivotSet set, const FbxVector4& v)
{
    SetVector(fPreRotation, set, v);
    fRotationActive.Set(true);
}

void FbxNode::SetPostRotation(EPivotSet set, const FbxVector4& v)
{
    SetVector(fPostRotation, set, v);
    fRotationActive.Set(true);
}

FbxVector4 FbxNode::Vector(const FbxProperty& p)
{
    const FbxDouble3 d = p.GetDouble3();
    return {d.x, d.y, d.z, 1};
}

// The rightmost factor acts on a point first, and each pivot is moved to the origin, used, then
// moved back. With scaling pivot x = 1, scale 2 and everything else neutral, a point at x = 3 goes
// to 2, then 4, then 5, while a point at x = 1 stays put. The post-rotation enters inverted.
FbxAMatrix FbxNode::EvaluateLocalTransform(FbxTime) const
{
    auto move = [](const FbxVector4& v) { return FbxAMatrix::Translation(v.x, v.y, v.z); };
    auto back = [](const FbxVector4& v) { return FbxAMatrix::Translation(-v.x, -v.y, -v.z); };
    auto rotate = [](const FbxVector4& v) { return FbxAMatrix::RotationXYZ(v.x, v.y, v.z); };
    const FbxVector4 t = Vector(LclTranslation), r = Vector(LclRotation), s = Vector(LclScaling);
    const FbxVector4 rp = Vector(fRotationPivot), sp = Vector(fScalingPivot);
    return move(t) * move(Vector(fRotationOffset)) * move(rp) * rotate(Vector(fPreRotation)) * rotate(r) *
           rotate(Vector(fPostRotation)).Inverse() * back(rp) * move(Vector(fScalingOffset)) * move(sp) *
           FbxAMatrix::Scaling(s.x, s.y, s.z) * back(sp);
}

// Each ancestor is multiplied on the left, since its transform applies after those below it. For C
// under B under A the product grows from C to B * C to A * B * C. A node without a parent gets its
// local transform.
FbxAMatrix FbxNode::EvaluateGlobalTransform(FbxTime time) const
{
    FbxAMatrix m = EvaluateLocalTransform(time);
    for (const FbxNode* n = fParent; n; n = n->fParent)
        m = n->EvaluateLocalTransform(time) * m;
    return m;
}

const char* FbxNode::FbxObjectSubType() const
{
    // The attribute names the kind of node, so a mesh node and a camera node differ only here.
    return fAttribute ? fAttribute->ModelSubType() : "Null";
}

void FbxNode::WriteBody(FbxWriteContext& out) const
{
    out.Leaf("Version", int32_t(232));
    out.WriteProperties(*this);
    out.Leaf("MultiLayer", int32_t(0));
    out.Leaf("MultiTake", int32_t(0));
    // Texture shading alone gives 'T'; the other five modes, the default included, give 'Y'.
    out.LeafChar("Shading", fShading == eTextureShading ? 'T' : 'Y');
    out.Leaf("Culling", std::string("CullingOff"));
}

// Links run from source to destination: this node to its parent, attribute and materials to this
// node. Materials go out in index order.
void FbxNode::WriteConnections(FbxWriteContext& out) const
{
    if (fParent)
        out.ConnectObject(this, fParent);
    if (fAttribute)
        out.ConnectObject(fAttribute, this);
    for (const FbxSurfaceMaterial* m : fMaterials)
        out.ConnectObject(m, this);
}

void FbxNode::CountDefinitions(FbxWriteContext& out) const
{
    // The root node is implied by every file; it is not an object of its own.
    if (GetScene() && GetScene()->GetRootNode() == this)
        return;
    FbxObject::CountDefinitions(out);
}

// Compares addresses only and never reads through the pointer. Children of a vanished parent are
// not destroyed here; they are left without a parent.
void FbxNode::ForgetObject(FbxObject* gone)
{
    FbxObject::ForgetObject(gone);
    if (gone == static_cast<FbxObject*>(fParent))
        fParent = nullptr;
    std::erase_if(fChildren, [gone](FbxNode* n) { return static_cast<FbxObject*>(n) == gone; });
    if (gone == static_cast<FbxObject*>(fAttribute))
        fAttribute = nullptr;
    std::erase_if(fMaterials, [gone](FbxSurfaceMaterial* m) { return static_cast<FbxObject*>(m) == gone; });
}

}  // namespace zfbx
