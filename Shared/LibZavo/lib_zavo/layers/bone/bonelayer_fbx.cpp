// The bone layer's FBX node: a limb node per bone with its rest placement and its
// position and angle curves for the main timeline and every exported action, the
// bone hierarchy under the layer's node, then the children, which the bones move.
#include "bonelayer.h"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "fbxanimcurve.h"
#include "fbxanimlayer.h"
#include "fbxnode.h"
#include "fbxscene.h"
#include "fbxskeleton.h"
#include "m_bone.h"
#include "pf_message.h"
#include "zavodoc.h"
#include "zavofbxexport.h"

namespace {

using zfbx::FbxAnimCurve;
using zfbx::FbxAnimLayer;
using zfbx::FbxNode;

struct Pass {
    std::string action;  // empty: the main timeline
    FbxAnimLayer* layer;
};

float Degrees(float radians)
{
    return radians * 180.0f / 3.1415927f;
}

void SetLimbColour(zfbx::FbxSkeleton* limb, int tag)
{
    static constexpr int kColours[6][3] = {{220, 64, 64}, {240, 160, 0},  {240, 240, 0},
                                           {64, 220, 64}, {64, 64, 220}, {192, 96, 240}};
    if (tag < 1 || tag > 6)
        return;
    const int* c = kColours[tag - 1];
    limb->SetLimbNodeColor(zfbx::FbxColor(c[0] / 255.0, c[1] / 255.0, c[2] / 255.0, 1.0));
}

// Keys of one channel on its curves: every frame from 0 to the channel's duration as
// constant keys when sampled, else one key per channel key by its interpolation; then a
// constant key 10 frames after the last frame keyed, or at the last frame there is.
// Sampling stops at kFarthestBakedFrame, the farthest frame renders reach.
template <typename Channel, typename Values>
void KeyCurves(Channel& channel, bool sampled, const std::vector<FbxAnimCurve*>& curves, int offset, float fps,
               Values values)
{
    if (channel.CountKeys() < 1)
        return;
    const auto seconds = [&](int frame) { return (double(frame) - double(offset)) / double(fps); };
    const auto key = [&](int frame, int mode) {
        const auto v = values(channel.GetValue(frame));
        for (size_t i = 0; i < curves.size(); ++i)
            FbxAddChannelKey(curves[i], seconds(frame), v[i], mode);
    };
    for (FbxAnimCurve* c : curves)
        c->KeyModifyBegin();
    int last = 0;
    if (sampled) {
        last = std::min(channel.Duration(), ZavoDoc::kFarthestBakedFrame);
        for (int f = 0; f <= last; ++f)
            key(f, INTERP_STEP);
    } else {
        for (int k = 0; k < channel.CountKeys(); ++k)
            key(channel.GetKeyWhen(k), channel.GetKeyInterpModeByID(k));
        last = channel.GetKeyWhen(channel.CountKeys() - 1);
    }
    key(int(std::min(last + 10LL, (long long)std::numeric_limits<int>::max())), INTERP_STEP);
    for (FbxAnimCurve* c : curves)
        c->KeyModifyEnd();
}

}  // namespace

void BoneLayer::ExportFBX(PF_IoStream* stream, PF_Message& message)
{
    auto* scene = static_cast<zfbx::FbxScene*>(FbxOptionPointer(message, "FBX_Scene"));
    if (!scene)
        return;
    const float s = FbxOptionScale(message);
    std::vector<Pass> passes = {{"", static_cast<FbxAnimLayer*>(FbxOptionPointer(message, "FBX_AnimBaseLayer"))}};
    if (auto* actions = static_cast<PF_Message*>(FbxOptionPointer(message, "FBX_AnimLayerList")))
        for (int i = 0; i < actions->CountKeys(); ++i)
            passes.push_back({actions->GetKeyName(i),
                              static_cast<FbxAnimLayer*>(FbxOptionPointer(*actions, actions->GetKeyName(i)))});

    FbxNode* node = FbxNode::Create(scene, Name());
    TagFbxObjectAsOrviaStudio(node);
    ExportFBXGenerics(message, node);

    const float fps = Doc() ? Doc()->Fps() : 24.0f;
    const int offset = TotalTimingOffset();
    std::vector<FbxNode*> boneNodes;
    for (int i = 0; i < fSkeleton.CountBones(); ++i) {
        M_Bone& b = *fSkeleton.Bone(i);
        // Bones that targets or IK locks move are keyed at every frame.
        const bool sampled = fSkeleton.IsBoneATarget(i, 0) || fSkeleton.HasTargetedChildren(i, 0) ||
                             b.fIKLock.GetValue(0) || b.fIKLock.CountKeys() > 1;
        zfbx::FbxSkeleton* limb = zfbx::FbxSkeleton::Create(scene, b.fName.Buffer());
        limb->SetSkeletonType(zfbx::FbxSkeleton::eLimbNode);
        SetLimbColour(limb, b.Tags());
        FbxNode* boneNode = FbxNode::Create(scene, b.fName.Buffer());
        TagFbxObjectAsOrviaStudio(boneNode);
        boneNode->SetNodeAttribute(limb);
        const PF_Vector2 rest = b.fAnimPos.GetValue(0);
        boneNode->LclTranslation.Set(zfbx::FbxDouble3(rest.x * s, rest.y * s, 0));
        boneNode->LclRotation.Set(zfbx::FbxDouble3(0, 0, Degrees(b.fAnimAngle.GetValue(0))));
        boneNodes.push_back(boneNode);
        b.fFbxNode = boneNode;

        AnimChannel* channels[] = {&b.fAnimPos, &b.fAnimAngle, &b.fAnimScale};
        for (const Pass& pass : passes) {
            if (!pass.layer)
                continue;
            for (AnimChannel* c : channels)
                c->SetActivePose(pass.action.c_str());
            KeyCurves(b.fAnimPos, sampled,
                      {boneNode->LclTranslation.GetCurve(pass.layer, "X", true),
                       boneNode->LclTranslation.GetCurve(pass.layer, "Y", true)},
                      offset, fps, [s](PF_Vector2 p) { return std::vector<double>{p.x * s, p.y * s}; });
            KeyCurves(b.fAnimAngle, sampled, {boneNode->LclRotation.GetCurve(pass.layer, "Z", true)}, offset, fps,
                      [](float a) { return std::vector<double>{Degrees(a)}; });
            for (AnimChannel* c : channels)
                c->SetActivePose(nullptr);  // back to the main timeline, evaluated at the current frame
        }
    }
    for (int i = 0; i < fSkeleton.CountBones(); ++i) {
        M_Bone* parent = fSkeleton.Bone(fSkeleton.Bone(i)->fParent);
        (parent ? boneNodes[size_t(fSkeleton.Bone(i)->fParent)] : node)->AddChild(boneNodes[size_t(i)]);
    }
    ExportFBXChildren(stream, message, node);
}
