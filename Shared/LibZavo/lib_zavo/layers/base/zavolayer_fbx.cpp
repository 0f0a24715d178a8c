/*
 * Turns a layer's placement, transform channels and visibility into FBX nodes and animation
 * curves. The generic export hangs the node in the scene, directly or under an offset node below a
 * bone, sets its frame 0 values, then runs a curve pass for the main timeline and for each action.
 * The passes share the layer's channels, whose active pose is switched before each pass and reset
 * at the end. Scale curves are written before visibility curves, and both put keys on the node's
 * scaling. Storing a bind pose needs the mesh's skin clusters to exist already.
 */
#include "zavolayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "bonelayer.h"
#include "fbxanimcurve.h"
#include "fbxanimlayer.h"
#include "fbxmesh.h"
#include "fbxnode.h"
#include "fbxpose.h"
#include "fbxscene.h"
#include "fbxskin.h"
#include "fbxcluster.h"
#include "grouplayer.h"
#include "interpsetting.h"
#include "m_bone.h"
#include "saturatedframe.h"
#include "zavodoc.h"
#include "zavofbxexport.h"

using zfbx::FbxAnimCurve;
using zfbx::FbxAnimCurveDef;
using zfbx::FbxAnimLayer;
using zfbx::FbxDouble3;
using zfbx::FbxNode;
using zfbx::FbxScene;
using zfbx::FbxTime;
using zfbx::FbxVector4;

namespace {

constexpr float kPi = 3.14159265358979323846f;  // single precision, as the layer's angles
// Scale given to a hidden layer on all three axes. It is tiny but not zero, so the node's matrix
// can still be inverted.
constexpr double kHiddenScale = 0.000001;

double Degrees(float radians)
{
    return double(radians * 180.0f / kPi);
}

// The curve-key writer of one export pass: frame to time, and the key rules.
class CurveWriter {
public:
    CurveWriter(int offset, float fps) : fOffset(offset), fFps(fps) {}

    // Times count from the layer's timing offset: with offset 6 and 24 frames a second, frame 30
    // lands at (30 - 6) / 24 = 1 second.
    FbxTime TimeOf(int frame) const { return TimeOfSeconds((double(frame) - fOffset) / double(fFps)); }
    static FbxTime TimeOfSeconds(double seconds)
    {
        FbxTime t;
        t.SetSecondDouble(seconds);
        return t;
    }

    // A key by the channel key's interpolation mode.
    static void Key(FbxAnimCurve* curve, FbxTime time, double value, int mode)
    {
        FbxAddChannelKey(curve, time.GetSecondDouble(), value, mode);
    }

    static void ConstantKey(FbxAnimCurve* curve, FbxTime time, double value)
    {
        FbxAddConstantKey(curve, time.GetSecondDouble(), value);
    }

private:
    int fOffset;
    float fFps;
};

struct Curves3 {
    FbxAnimCurve* c[3];
    void Begin() { for (auto* x : c) x->KeyModifyBegin(); }
    void End() { for (auto* x : c) x->KeyModifyEnd(); }
};

Curves3 CurvesOf(zfbx::FbxProperty& property, FbxAnimLayer* layer)
{
    return {{property.GetCurve(layer, "X", true), property.GetCurve(layer, "Y", true),
             property.GetCurve(layer, "Z", true)}};
}

}  // namespace

// Carries the layer's unit axes through its full transform at frame 0; a negative cross product
// means they changed handedness. A horizontal flip alone gives (-1, 0) and (0, 1), so -1 and true,
// while flips on both axes give +1 and false.
bool ZavoLayer::LayerHasFlip()
{
    PF_Matrix m;
    GetFullTransform(0, &m, nullptr);
    PF_Vector2 o{0, 0}, x{1, 0}, y{0, 1};
    m.Transform(o);
    m.Transform(x);
    m.Transform(y);
    const float e1x = x.x - o.x, e1y = x.y - o.y, e2x = y.x - o.x, e2y = y.y - o.y;
    return e1x * e2y - e1y * e2x < 0;
}

// A flip is expressed as a negative scale factor: scale (2, 3, 1) with a horizontal flip gives
// (-2, 3, 1). Scale and flips are read at the same frame.
PF_Vector3 ZavoLayer::FbxFlippedScale(int frame)
{
    PF_Vector3 s = fScale.GetValue(frame);
    if (fFlipH.GetValue(frame))
        s.x = -s.x;
    if (fFlipV.GetValue(frame))
        s.y = -s.y;
    return s;
}

void ZavoLayer::ExportFBXPlacement(void* sceneHandle, void* parentHandle, void* nodeHandle, float scale,
                                   const std::vector<void*>& animLayers)
{
    auto* scene = static_cast<FbxScene*>(sceneHandle);
    auto* node = static_cast<FbxNode*>(nodeHandle);
    auto* parent = parentHandle ? static_cast<FbxNode*>(parentHandle) : scene->GetRootNode();

    BoneLayer* bones = ControllingBoneLayer();
    M_Bone* bone = bones ? bones->fSkeleton.Bone(fParentBone) : nullptr;
    FbxNode* boneNode = bone ? static_cast<FbxNode*>(bone->fFbxNode) : nullptr;
    // Without a controlling bone layer, without a bone at fParentBone, or with a bone that has no
    // node yet, the layer goes straight under the parent. Bone nodes must therefore exist before
    // the layers that hang on them are exported.
    if (!boneNode) {
        parent->AddChild(node);
        return;
    }
    // The bone's node carries the bone's rest placement; an offset node between it and the
    // layer undoes it, so the layer keeps its own coordinates under the moving bone.
    FbxNode* offset = FbxNode::Create(scene, "");
    TagFbxObjectAsOrviaStudio(offset);
    boneNode->AddChild(offset);
    offset->AddChild(node);
    PF_Vector2 p0{0, 0}, p1{1, 0};
    bone->fRestMatrix.Transform(p0);
    bone->fRestMatrix.Transform(p1);
    const double angle = Degrees(std::atan2(p1.y - p0.y, p1.x - p0.x));
    // Moving by -p0 cancels the pivot at p0, so the node amounts to a move by -p0 followed by a
    // turn by -angle, the inverse of a rest placement that turns and moves. With p0 (2, 1) and
    // scale 100 the translation is (-200, -100) and the pivot (200, 100).
    const double tx = -p0.x * scale, ty = -p0.y * scale;
    offset->LclTranslation.Set(FbxDouble3(tx, ty, 0));
    offset->SetRotationPivot(FbxNode::eSourcePivot, FbxVector4(p0.x * scale, p0.y * scale, 0));
    offset->SetScalingPivot(FbxNode::eSourcePivot, FbxVector4(p0.x * scale, p0.y * scale, 0));
    offset->LclRotation.Set(FbxDouble3(0, 0, -angle));
    // Each animation layer gets the offset as two equal constant keys, at 0 and 10 seconds, so the
    // correction is also present in the actions and not only in the node's static values.
    for (void* handle : animLayers) {
        auto* layer = static_cast<FbxAnimLayer*>(handle);
        if (!layer)
            continue;
        const std::pair<FbxAnimCurve*, double> keys[] = {
            {offset->LclRotation.GetCurve(layer, "Z", true), -angle},
            {offset->LclTranslation.GetCurve(layer, "X", true), tx},
            {offset->LclTranslation.GetCurve(layer, "Y", true), ty}};
        for (auto [curve, value] : keys) {
            curve->KeyModifyBegin();
            CurveWriter::ConstantKey(curve, CurveWriter::TimeOfSeconds(0), value);
            CurveWriter::ConstantKey(curve, CurveWriter::TimeOfSeconds(10), value);
            curve->KeyModifyEnd();
        }
    }
}

void ZavoLayer::ExportFBXGenerics(PF_Message& options, void* nodeHandle)
{
    auto* scene = static_cast<FbxScene*>(FbxOptionPointer(options, "FBX_Scene"));
    auto* node = static_cast<FbxNode*>(nodeHandle);
    if (!scene || !node)
        return;
    const float s = FbxOptionScale(options);

    // Pass 0 is the main timeline; then one pass per exported action, in the map's order.
    std::vector<std::pair<PF_String, void*>> passes = {{PF_String(), FbxOptionPointer(options, "FBX_AnimBaseLayer")}};
    if (auto* actions = static_cast<PF_Message*>(FbxOptionPointer(options, "FBX_AnimLayerList")))
        for (int i = 0; i < actions->CountKeys(); ++i)
            passes.emplace_back(PF_String(actions->GetKeyName(i)), FbxOptionPointer(*actions, actions->GetKeyName(i)));
    std::vector<void*> animLayers;
    for (const auto& pass : passes)
        animLayers.push_back(pass.second);

    ExportFBXPlacement(scene, FbxOptionPointer(options, "FBX_ParentNode"), node, s, animLayers);

    node->SetRotationPivot(FbxNode::eSourcePivot, FbxVector4(fOrigin.x * s, fOrigin.y * s, 0));
    node->SetScalingPivot(FbxNode::eSourcePivot, FbxVector4(fOrigin.x * s, fOrigin.y * s, 0));
    const PF_Vector3 t = fTranslation.GetValue(0);
    node->LclTranslation.Set(FbxDouble3(t.x * s, t.y * s, t.z * s));
    node->LclRotation.Set(FbxDouble3(Degrees(fRotationX.GetValue(0)), Degrees(fRotationY.GetValue(0)),
                                     Degrees(fRotationZ.GetValue(0))));
    const PF_Vector3 scale0 = FbxFlippedScale(0);
    node->LclScaling.Set(FbxDouble3(scale0.x, scale0.y, scale0.z));

    AnimChannel* channels[] = {&fTranslation, &fRotationX, &fRotationY, &fRotationZ,
                               &fScale, &fFlipH, &fFlipV, &fVisibility};
    for (const auto& [name, handle] : passes) {
        if (!handle)
            continue;
        // The pass finds its action only through the channels' active pose, as the name is not
        // handed to it. A channel left out here would mix another pose's values into the action's
        // curves.
        for (AnimChannel* c : channels)
            c->SetActivePose(name.Buffer());
        ExportFBXPass(node, static_cast<FbxAnimLayer*>(handle), s);
    }
    for (AnimChannel* c : channels) {
        // Takes every channel out of the last pose and evaluates it again at the frame it already
        // had, so later readers do not get a cached value from the last exported action.
        c->SetActivePose(nullptr);
        c->SetCurFrame(c->fCurFrame, kMuteHonoured);
    }
}

void ZavoLayer::ExportFBXPass(void* nodeHandle, void* layerHandle, float s)
{
    auto* node = static_cast<FbxNode*>(nodeHandle);
    auto* layer = static_cast<FbxAnimLayer*>(layerHandle);
    const int offset = TotalTimingOffset();
    const CurveWriter w(offset, fDoc ? fDoc->Fps() : 24.0f);

    if (fTranslation.CountKeys() > 0) {
        Curves3 curves = CurvesOf(node->LclTranslation, layer);
        curves.Begin();
        for (int k = 0; k < fTranslation.CountKeys(); ++k) {
            const int f = fTranslation.GetKeyWhen(k);
            const PF_Vector3 v = fTranslation.GetValue(f);
            const float xyz[3] = {v.x, v.y, v.z};
            for (int i = 0; i < 3; ++i)
                CurveWriter::Key(curves.c[i], w.TimeOf(f), xyz[i] * s, fTranslation.GetKeyInterpModeByID(k));
        }
        // A constant key 10 frames after the last one closes the curve: a last key at 48 gives 58.
        // The sum is made in 64 bits, so a key near the int limit does not overflow before
        // Saturated narrows it.
        const int last = Saturated(fTranslation.GetKeyWhen(fTranslation.CountKeys() - 1) + 10LL);
        const PF_Vector3 v = fTranslation.GetValue(last);
        const float xyz[3] = {v.x, v.y, v.z};
        for (int i = 0; i < 3; ++i)
            CurveWriter::ConstantKey(curves.c[i], w.TimeOf(last), xyz[i] * s);
        curves.End();
    }

    const std::pair<AnimVal*, const char*> rotations[] = {{&fRotationZ, "Z"}, {&fRotationX, "X"}, {&fRotationY, "Y"}};
    for (auto [channel, component] : rotations) {
        if (channel->CountKeys() == 0)
            continue;
        FbxAnimCurve* curve = node->LclRotation.GetCurve(layer, component, true);
        curve->KeyModifyBegin();
        for (int k = 0; k < channel->CountKeys(); ++k) {
            const int f = channel->GetKeyWhen(k);
            CurveWriter::Key(curve, w.TimeOf(f), Degrees(channel->GetValue(f)), channel->GetKeyInterpModeByID(k));
        }
        const int last = Saturated(channel->GetKeyWhen(channel->CountKeys() - 1) + 10LL);
        CurveWriter::ConstantKey(curve, w.TimeOf(last), Degrees(channel->GetValue(last)));
        curve->KeyModifyEnd();
    }

    ExportFBXScaleCurves(node, layer, offset);
    ExportFBXVisibilityCurves(node, layer, offset);
}

void ZavoLayer::ExportFBXScaleCurves(void* nodeHandle, void* layerHandle, int offset)
{
    const bool flipsH = fFlipH.CountKeys() > 1, flipsV = fFlipV.CountKeys() > 1;
    // One key alone does not count as animation, neither for scale nor for a flip. Once one
    // channel qualifies, though, the visible scale keys are written even if there is just one.
    if (!(fScale.CountKeys() > 1 || flipsH || flipsV))
        return;
    auto* node = static_cast<FbxNode*>(nodeHandle);
    const CurveWriter w(offset, fDoc ? fDoc->Fps() : 24.0f);
    Curves3 curves = CurvesOf(node->LclScaling, static_cast<FbxAnimLayer*>(layerHandle));
    auto keys = [&](int f, int mode) {
        const PF_Vector3 v = FbxFlippedScale(f);
        const float xyz[3] = {v.x, v.y, v.z};
        for (int i = 0; i < 3; ++i)
            CurveWriter::Key(curves.c[i], w.TimeOf(f), xyz[i], mode);
    };
    curves.Begin();
    for (int k = 0; k < fScale.CountKeys(); ++k) {
        const int f = fScale.GetKeyWhen(k);
        // A full-size key at a hidden frame would work against the tiny scale that the visibility
        // curves put on the same scaling, so it is left out.
        if (fVisibility.GetValue(f))
            keys(f, fScale.GetKeyInterpModeByID(k));
    }
    // The closing key follows the latest key of the channels written: scale keys ending at 12 and
    // flip keys ending at 20 put it at 30. Without scale keys the search starts from 0.
    int last = fScale.CountKeys() > 0 ? std::max(0, fScale.GetKeyWhen(fScale.CountKeys() - 1)) : 0;
    for (auto [flip, on] : {std::pair{&fFlipH, flipsH}, std::pair{&fFlipV, flipsV}}) {
        if (!on)
            continue;
        // A flip is on or off, so its keys step: blending from 1 to -1 would squeeze the layer
        // through zero width.
        for (int k = 0; k < flip->CountKeys(); ++k)
            keys(flip->GetKeyWhen(k), INTERP_STEP);
        last = std::max(last, flip->GetKeyWhen(flip->CountKeys() - 1));
    }
    keys(Saturated(last + 10LL), INTERP_STEP);
    curves.End();
}

// A layer can be hidden by its own visibility keys or by its parent's switch keys, which hold the
// name of the layer to show. Either way a key goes to the visibility curve and, as the layer's
// scale or kHiddenScale, to the three scaling curves.
void ZavoLayer::ExportFBXVisibilityCurves(void* nodeHandle, void* layerHandle, int offset)
{
    AnimString* switchKeys = fParent ? fParent->SwitchKeys() : nullptr;
    if (!(fVisibility.CountKeys() > 1 || switchKeys))
        return;
    auto* node = static_cast<FbxNode*>(nodeHandle);
    auto* layer = static_cast<FbxAnimLayer*>(layerHandle);
    const float fps = fDoc ? fDoc->Fps() : 24.0f;
    const CurveWriter w(offset, fps);
    FbxAnimCurve* visibility = node->Visibility.GetCurve(layer, nullptr, true);
    Curves3 scaling = CurvesOf(node->LclScaling, layer);
    visibility->KeyModifyBegin();
    scaling.Begin();
    bool lastShown = true;
    int lastFrame = 0;
    auto keys = [&](FbxTime time, int frame, bool shown) {
        CurveWriter::ConstantKey(visibility, time, shown ? 1.0 : 0.0);
        const PF_Vector3 v = FbxFlippedScale(frame);
        const double xyz[3] = {v.x, v.y, v.z};
        for (int i = 0; i < 3; ++i)
            CurveWriter::ConstantKey(scaling.c[i], time, shown ? xyz[i] : kHiddenScale);
        lastShown = shown;
        lastFrame = std::max(lastFrame, frame);
    };
    // A lone key that says visible is skipped, as it hides nothing and would only add a shown key
    // beside the switch keys. A lone key that says hidden is still written.
    if (!(fVisibility.CountKeys() == 1 && fVisibility.GetValue(fVisibility.GetKeyWhen(0))))
        for (int k = 0; k < fVisibility.CountKeys(); ++k) {
            const int f = fVisibility.GetKeyWhen(k);
            keys(w.TimeOf(f), f, fVisibility.GetValue(f));
        }
    if (switchKeys) {
        // Switch keys belong to the parent, so their times take the parent's offset and not this
        // layer's: key 30 with a parent offset of 6 at 24 frames a second is 1 second.
        const int switchOffset = fParent->TotalTimingOffset();
        for (int k = 0; k < switchKeys->CountKeys(); ++k) {
            const int f = switchKeys->GetKeyWhen(k);
            const char* shown = switchKeys->GetValue(f);
            keys(CurveWriter::TimeOfSeconds((double(f) - switchOffset) / double(fps)), f,
                 shown && fName == shown);
        }
    }
    const int closing = Saturated(lastFrame + 10LL);
    keys(w.TimeOf(closing), closing, lastShown);
    scaling.End();
    visibility->KeyModifyEnd();
}

// Needs a finished, skinned mesh on the node: the bones are found through the links of the skin's
// clusters. A node without a mesh or without clusters leaves the scene unchanged.
void ZavoLayer::StoreFBXBindPose(void* sceneHandle, void* nodeHandle)
{
    auto* scene = static_cast<FbxScene*>(sceneHandle);
    auto* node = static_cast<FbxNode*>(nodeHandle);
    if (!scene || !node)
        return;
    auto* mesh = dynamic_cast<zfbx::FbxMesh*>(node->GetNodeAttribute());
    if (!mesh)
        return;
    std::vector<FbxNode*> nodes;
    for (int d = 0; d < mesh->GetDeformerCount(zfbx::FbxDeformer::eSkin); ++d) {
        auto* skin = static_cast<zfbx::FbxSkin*>(mesh->GetDeformer(d, zfbx::FbxDeformer::eSkin));
        for (int c = 0; c < skin->GetClusterCount(); ++c)
            zfbx::AddNodeRecursively(nodes, skin->GetCluster(c)->GetLink());
    }
    if (nodes.empty())
        return;  // no clusters: nothing is bound
    nodes.push_back(node);
    zfbx::FbxPose* pose = zfbx::FbxPose::Create(scene, node->GetName().c_str());
    pose->SetIsBindPose(true);
    for (FbxNode* n : nodes)
        pose->Add(n, n->EvaluateGlobalTransform(), false, true);
    scene->AddPose(pose);
}
