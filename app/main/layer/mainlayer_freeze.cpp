/*
 * Writes keys at a layer's current frame: freezing stores the value each channel has there, and
 * resetting stores the value from frame 0. Points are taken from the drawing layer, bones from the
 * selected layer by way of PosedBoneLayer, and at frame 0 nothing is done. After the loop the
 * layer is evaluated at rest and back, then the panels are refreshed. No undo step is prepared
 * here: it has to exist before these methods run, as FreezePoints arranges for KeyframePoint.
 */
#include "mainlayer.h"

#include "animbool.h"
#include "animval.h"
#include "animvec2.h"
#include "bonelayer.h"
#include "m_bone.h"
#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_skeleton.h"
#include "meshlayer.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavolayer.h"

#include <cmath>

namespace {

// A key at `frame` holding the value the channel has there.
void KeyInPlace(AnimVal& channel, int frame)
{
    channel.SetValue(frame, channel.GetValue(frame));
}

void KeyInPlace(AnimVec2& channel, int frame)
{
    channel.SetValue(frame, channel.GetValue(frame));
}

void KeyCurveSlot(M_Curve* curve, int slot, int frame)
{
    const size_t k = static_cast<size_t>(slot);
    // A slot has one curvature channel but two weights and two offsets, stored side by side: slot
    // 3 uses curvature 3 and entries 6 and 7 of the others. Channels that do not exist are passed
    // over.
    for (AnimVal* channel : {curve->fCurvature[k].get(), curve->fWeights[2 * k].get(), curve->fWeights[2 * k + 1].get(),
                             curve->fOffsets[2 * k].get(), curve->fOffsets[2 * k + 1].get()}) {
        if (channel)
            KeyInPlace(*channel, frame);
    }
}

void KeyPoint(M_Point* point, int frame)
{
    KeyInPlace(point->fAnimPos, frame);
    // A width that is not animated and stays at 1 gets no key, so freezing does not turn a plain
    // line into an animated one.
    if (point->fWidth.CountKeys() > 1 || std::fabs(point->fWidth.value - 1.0f) >= 1e-6f)
        KeyInPlace(point->fWidth, frame);
    for (int i = 0; i < point->CountCurves(); ++i) {
        int slot = -1;
        if (M_Curve* curve = point->Curve(i, &slot); curve && slot >= 0)
            KeyCurveSlot(curve, slot, frame);
    }
}

// Evaluates the layer at rest and back, so that what depends on frame 0
// follows. The layer takes the document's frame and shifts it itself.
void Reevaluate(ZavoLayer* layer, const ZavoDoc* doc)
{
    layer->SetCurFrame(0, false, kMuteHonoured);
    layer->SetCurFrame(doc->CurrentFrame(), false, kMuteHonoured);
}

// The current layer as a bone-carrying layer away from its rest frame.
BoneLayer* PosedBoneLayer(ZavoDoc* doc)
{
    ZavoLayer* layer = doc ? doc->SelLayer() : nullptr;
    // The type test is what makes the cast below valid. Frame 0 is refused because it holds the
    // rest pose the other frames are compared with.
    if (!layer || !layer->IsBoneType() || layer->CurFrame() == 0)
        return nullptr;
    return static_cast<BoneLayer*>(layer);
}

}  // namespace

void MainLayer::KeyframePoint(bool selectedOnly, bool visibleOnly)
{
    ZavoLayer* layer = DrawingLayerOf(fDoc);
    if (!layer || layer->LayerType() != LT_VECTOR || layer->CurFrame() == 0)
        return;
    const int frame = layer->CurFrame();
    M_Mesh* mesh = static_cast<MeshLayer*>(layer)->Mesh();
    for (int i = 0; i < mesh->CountPoints(); ++i) {
        M_Point* point = mesh->Point(i);
        // The two filters add up: with both set, a point has to be visible and selected to be
        // keyed.
        if ((visibleOnly && point->fHidden) || (selectedOnly && !point->fSelected))
            continue;
        KeyPoint(point, frame);
    }
    Reevaluate(layer, fDoc);
    SendMessage(AppMessage::kRefreshPanels);
}

void MainLayer::KeyframeBone(bool selectedOnly, bool visibleOnly)
{
    BoneLayer* layer = PosedBoneLayer(fDoc);
    if (!layer)
        return;
    const int frame = layer->CurFrame();
    M_Skeleton* skeleton = layer->Skeleton();
    for (int i = 0; i < skeleton->CountBones(); ++i) {
        M_Bone* bone = skeleton->Bone(i);
        // Bones that only their groups hide count as visible here.
        if ((visibleOnly && bone->fHidden) || (selectedOnly && !bone->fSelected))
            continue;
        // The angle is keyed only on a bone without dynamics and without another bone controlling
        // its angle. Position and scale are keyed either way.
        if (!bone->fBoneDynamics.value && bone->fAngleControlParent < 0)
            KeyInPlace(bone->fAnimAngle, frame);
        KeyInPlace(bone->fAnimPos, frame);
        KeyInPlace(bone->fAnimScale, frame);
    }
    Reevaluate(layer, fDoc);
    SendMessage(AppMessage::kRefreshPanels);
}

void MainLayer::ResetBone(bool selectedOnly)
{
    BoneLayer* layer = PosedBoneLayer(fDoc);
    if (!layer)
        return;
    const int frame = layer->CurFrame();
    M_Skeleton* skeleton = layer->Skeleton();
    for (int i = 0; i < skeleton->CountBones(); ++i) {
        M_Bone* bone = skeleton->Bone(i);
        if (selectedOnly && !bone->fSelected)
            continue;
        // A channel with a single key has the same value at every frame, so it is already at rest
        // and needs no key. The angle is written without this test.
        if (bone->fAnimPos.CountKeys() > 1)
            bone->fAnimPos.SetValue(frame, bone->fAnimPos.GetValue(0));
        bone->fAnimAngle.SetValue(frame, bone->fAnimAngle.GetValue(0));
        if (bone->fAnimScale.CountKeys() > 1)
            bone->fAnimScale.SetValue(frame, bone->fAnimScale.GetValue(0));
    }
    Reevaluate(layer, fDoc);
    SendMessage(AppMessage::kRefreshPanels);
}
