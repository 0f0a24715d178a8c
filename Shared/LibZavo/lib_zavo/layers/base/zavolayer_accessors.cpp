// The layer operations scripts call one by one: selection of ancestors,
// switch ancestors, the flexible-binding subset, timing, parent transforms,
// the layer-key count, action lookups, the lock and the user comments.
#include "zavolayer.h"

#include "audiolayer.h"
#include "bonelayer.h"
#include "grouplayer.h"
#include "m_bone.h"
#include "m_curve.h"
#include "m_mesh.h"
#include "m_skeleton.h"
#include "pf_secureaccess.h"
#include "meshlayer.h"
#include "pf_audioextractor.h"
#include "pf_notificationcenter.h"
#include "switchlayer.h"
#include "zavoglobals.h"
#include "zavomessageids.h"
#include "zavoscripthost.h"
#include "zavodoc.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_set>
#include <utility>

namespace {

bool IsAsciiSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// A null text counts as an empty one. The end is trimmed first, so for a text of nothing but
// blanks `end` walks down to `begin` and the second loop finds nothing left to do.
std::string TrimmedAscii(const char* text)
{
    const char* begin = text ? text : "";
    const char* end = begin + std::strlen(begin);
    while (end > begin && IsAsciiSpace(end[-1]))
        --end;
    while (begin < end && IsAsciiSpace(*begin))
        ++begin;
    return std::string(begin, end);
}

// Whether `target` is among the layers that `start` follows, one after the
// other; a loop already in the chain (from a file) ends the walk.
bool FollowChainReaches(ZavoLayer* start, const ZavoLayer* target)
{
    std::unordered_set<const ZavoLayer*> seen;
    // GetFollowingLayer refreshes each layer's link through UpdateFollowingCurve before returning
    // it, so the walk may update the layers it passes and cannot take const ones. A null start
    // reaches nothing.
    for (ZavoLayer* layer = start; layer && seen.insert(layer).second; layer = layer->GetFollowingLayer())
        if (layer == target)
            return true;
    return false;
}

// Every ", " becomes " ", then every remaining "," becomes " ".
std::string CommasAsSpaces(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != ',') {
            out += text[i];
            continue;
        }
        out += ' ';
        // Only one space after the comma is swallowed: "a, b,c" gives "a b c", while a comma
        // followed by two spaces leaves two.
        if (i + 1 < text.size() && text[i + 1] == ' ')
            ++i;
    }
    return out;
}

// A group's physics switch at a document frame; a negative frame asks
// whether any of its keys switches it on.
bool PhysicsOn(GroupLayer* group, int frame)
{
    if (frame >= 0)
        return group->fEnablePhysics.GetValue(group->DocToLayerFrame(frame));
    // Key times are already in the group's own time, so they go to GetValue without
    // DocToLayerFrame. A channel without keys gives false.
    const AnimChannel* keys = group->fEnablePhysics.EditedChannel();
    for (int id = 0; id < keys->CountKeys(); ++id)
        if (group->fEnablePhysics.GetValue(keys->fWhen[id]))
            return true;
    return false;
}

// Following anew starts the following channel over at `position`.
void RestartFollowing(AnimVal& following, float position, int offset, int frame)
{
    if (!following.CurrentAction()) {
        following.Clear(offset);
        following.SetValue(0, position);
        following.SetValue(frame, position);
        following.SetCurFrame(frame, kMuteHonoured);
        // With frame 24 the two SetValue calls leave keys at 0 and 24, and the first one goes.
        // With frame 0 both address the same frame, and deleting there would discard the position
        // just written.
        if (frame != 0)
            following.DeleteKey(0);
        return;
    }
    // The followed curve is the layer's, not an action's: the main timeline starts
    // over along it from frame 0, and the edited action keeps its keys.
    const PF_String action(following.CurrentAction());
    // The action's name had to be copied before this call, which takes the channel back to the
    // main timeline; the copy is what reopens the action at the end.
    following.SetActivePose(nullptr);
    following.Clear(0);
    following.SetValue(0, position);
    following.SetActivePose(action.Buffer());
}

}  // namespace

bool ZavoLayer::IsAudioType() const
{
    if (LayerType() == LT_AUDIO)
        return true;
    // An image layer counts as audio only when its extractor holds at least one sample. The cast
    // relies on image layers being AudioLayer objects too.
    if (LayerType() != LT_IMAGE)
        return false;
    const PF_AudioExtractor* sound = static_cast<const AudioLayer*>(this)->Extractor();
    return sound && sound->fSampleCount > 0;
}

bool ZavoLayer::IsAncestorSelected() const
{
    const ZavoLayer* current = fDoc ? fDoc->SelLayer() : nullptr;
    // The walk starts at the parent, so the layer's own selection does not count. Without a
    // document `current` is null and only a secondary selection can match.
    for (const ZavoLayer* a = fParent; a; a = a->Parent())
        if (a == current || a->fSecondarySelection)
            return true;
    return false;
}

bool ZavoLayer::ConstructionCurvesOn() const
{
    // The wireframe bit of the global quality is needed in every case. After that the layer's own
    // bit is enough, and only without it does the selection decide.
    if (!(ZavoGlobals::DrawingQuality() & LDQ_WIREFRAME))
        return false;
    if (fQualityFlags & LDQ_WIREFRAME)
        return true;
    if (!fDoc)
        return false;
    ZavoLayer* current = fDoc->SelLayer();
    if (current && current->LayerType() == LT_SWITCH) {
        auto* switchLayer = static_cast<SwitchLayer*>(current);
        // When a frame-by-frame switch is selected, its active child at the current frame stands
        // in for it in the test against this layer.
        if (switchLayer->IsFBFLayer())
            if (ZavoLayer* active = switchLayer->ActiveChild(fDoc->CurrentFrame()))
                current = active;
    }
    if (current == this)
        return true;
    // With neither fills nor outlines drawn globally, the direct children of the selected layer
    // show their curves too. This asks SelLayer again, since `current` may by now be the switch's
    // child.
    return !(ZavoGlobals::DrawingQuality() & (LDQ_FILLS | LDQ_OUTLINES)) && fParent && fParent == fDoc->SelLayer();
}

void ZavoLayer::UpdateCurFrame(bool previousFirst)
{
    // The frame is read once, before the step back, so both evaluations refer to the same one: at
    // 10 they run for 9 and then 10. At frame 0 the earlier frame is skipped.
    const int frame = EvaluatedDocFrame();
    if (previousFirst && frame > 0)
        SetCurFrame(frame - 1, false, kMuteHonoured);
    SetCurFrame(frame, false, kMuteHonoured);
}

SwitchLayer* ZavoLayer::AncestorSwitchLayer() const
{
    for (GroupLayer* a = fParent; a; a = a->Parent())
        if (a->LayerType() == LT_SWITCH)
            return static_cast<SwitchLayer*>(a);
    return nullptr;
}

ZavoLayer* ZavoLayer::AncestorSwitchChild()
{
    // Gives the layer on the path that sits directly inside the nearest switch. For a switch
    // holding a group holding this layer, that is the group; for a direct child it is the layer
    // itself.
    for (ZavoLayer* layer = this; layer && layer->Parent(); layer = layer->Parent())
        if (layer->Parent()->LayerType() == LT_SWITCH)
            return layer;
    return nullptr;
}

void ZavoLayer::RemoveFromFlexiBoneSubset(int id)
{
    // The search covers the first FlexiBoneCount() entries only, so that count must not exceed the
    // size of the container. An id not found there leaves the subset and the elbow flag as they
    // were.
    const int count = FlexiBoneCount();
    const auto end = fFlexiBoneSubset.begin() + count;
    const auto found = std::find(fFlexiBoneSubset.begin(), end, id);
    if (found == end)
        return;
    fFlexiBoneSubset.erase(found);
    fFlexiBoneElbow = false;
}

bool ZavoLayer::IsIncludedInFlexiBoneSubset(int id) const
{
    const auto end = fFlexiBoneSubset.begin() + FlexiBoneCount();
    return std::find(fFlexiBoneSubset.begin(), end, id) != end;
}

void ZavoLayer::SetTimingOffset(int offset)
{
    // The offset belongs to the main timeline, so the call does nothing while an action is open.
    if (!fCurrentAction.IsEmpty())
        return;
    // The document frame is taken before the offset changes and then evaluated again, so the layer
    // stays at the same document time and shows what the new offset puts there.
    const int frame = EvaluatedDocFrame();
    fTimingOffset = offset;
    SetCurFrame(frame, false, kMuteHonoured);
}

void ZavoLayer::GetParentTransform(int frame, PF_Matrix* m, ZavoDoc* doc)
{
    m->Identity();
    // The walk goes from the nearest parent to the outermost, and each ancestor's matrix takes the
    // result so far as its right-hand factor. The layer's own transform is not included, and a
    // layer without parents gets the identity.
    for (GroupLayer* a = fParent; a; a = a->Parent()) {
        PF_Matrix own;
        a->GetLayerTransform(frame, &own, doc);
        own.Multiply(*m);
        *m = own;
    }
}

int ZavoLayer::CountLayerKeys()
{
    const AnimChannel* keys = fLayerKeys.EditedChannel();
    // The key times are gathered only while at most one is stored. They are the times of the
    // channels' edited curves, each taken once, and the value 0 stored with them carries nothing.
    // With two or more present the stored count is returned without a scan.
    if (keys->CountKeys() <= 1) {
        // The layer's own channels only: the table also lists the document's
        // markers and camera, whose keys are no layer's.
        ForEachChannel(nullptr, false, [this](AnimChannel* channel, const ZavoLayerChannel&, int) {
            const AnimChannel* edited = channel->EditedChannel();
            for (int id = 0; id < edited->CountKeys(); ++id)
                if (!fLayerKeys.HasKey(edited->GetKeyWhen(id)))
                    fLayerKeys.SetValue(edited->GetKeyWhen(id), 0.0f);
        });
    }
    return fLayerKeys.EditedChannel()->CountKeys();
}

int ZavoLayer::GetLayerKeyWhen(int index)
{
    // Reads what CountLayerKeys gathered and gathers nothing itself, so that method has to run
    // first.
    const AnimChannel* keys = fLayerKeys.EditedChannel();
    if (index < 0 || index >= keys->CountKeys())
        return -1;
    return keys->fWhen[index];
}

int ZavoLayer::ActionID(const char* name) const
{
    if (!name)
        return -1;
    for (int i = 0; i < CountActions(); ++i)
        if (std::strcmp(fActions[static_cast<size_t>(i)].Buffer(), name) == 0)
            return i;
    return -1;
}

void ZavoLayer::SetLocked(bool on)
{
    // The state is set before the notice is posted, because delivery comes later and the message
    // carries only the layer, not the new state. It is posted even when `on` changes nothing.
    fLocked = on;
    PF_Message message(ZavoMessageId::kLayerLockChanged);
    message.SetPtr("ZavoLayer", this);
    PF_NotificationCenter::DefaultCenter()->PostNotificationLater(message);
}

void ZavoLayer::SetUserComments(const char* text)
{
    // Trimming comes before the commas are replaced, so a comma at either end survives as a space:
    // "a, b," becomes "a b " with its last space kept.
    fLayerUserComments = PF_String(CommasAsSpaces(TrimmedAscii(text)).c_str());
}

void ZavoLayer::GetParentBoneTransform(int frame, PF_Matrix* m, ZavoDoc* doc)
{
    const int layerFrame = DocToLayerFrame(frame);
    m->Identity();
    const PF_Vector3 t = layerFrame == fCurFrame ? fTranslation.value : fTranslation.GetValue(layerFrame);
    // At frame 0 and before it the bone binding has no effect, unless a document is given and one
    // of the bone tools is active in it. Each early return leaves the identity in `m`.
    if (frame <= 0 && !(doc && IsBoneTool(doc->fCurrentTool)))
        return;
    BoneLayer* bones = ControllingBoneLayer();
    if (!bones)
        return;
    M_Skeleton& skeleton = bones->fSkeleton;
    // The subset is switched on in the shared skeleton for this one calculation and off again at
    // the end. A return added in between would leave this layer's subset in force for the next
    // user of the skeleton.
    if (FlexiBoneCount() > 0)
        skeleton.EnableFlexiBoneSet(FlexiBoneIds(), fFlexiBoneElbow);
    // The id -2 selects flexible binding, computed at the layer's origin plus its translation.
    // Other ids name a single bone, and one for which Bone gives null leaves the identity.
    if (fParentBone == -2) {
        PF_Matrix flexi;
        flexi.Identity();
        skeleton.FlexiMatrix(PF_Vector2(fOrigin.x + t.x, fOrigin.y + t.y), &flexi);
        m->Multiply(flexi);
    } else if (const M_Bone* bone = skeleton.Bone(fParentBone)) {
        m->Multiply(bone->fPtMatrix);
    }
    skeleton.EnableFlexiBoneSet(nullptr, false);
}

M_Skeleton* ZavoLayer::ControllingSkeleton() const
{
    BoneLayer* bones = ControllingBoneLayer();
    return bones ? &bones->fSkeleton : nullptr;
}

void ZavoLayer::SetOriginWithTransformCorrection(const PF_Vector2& origin)
{
    // Measured in the layer's own space, where the translation applies: the
    // parents' scale and rotation, and those of the bone that binds the
    // layer, would change the size and direction of the shift.
    const int frame = EvaluatedDocFrame();
    // The bone binding is taken off for both measurements and put back afterwards, so no return
    // may come between the two. The same default point goes through the transform with the old
    // origin and then the new one.
    const int parentBone = std::exchange(fParentBone, -1);
    PF_Matrix m;
    GetLayerTransform(frame, &m, nullptr);
    PF_Vector3 before;
    m.Transform(before);
    fOrigin = origin;
    GetLayerTransform(frame, &m, nullptr);
    PF_Vector3 after;
    m.Transform(after);
    fParentBone = parentBone;
    const PF_Vector3 change(before.x - after.x, before.y - after.y, before.z - after.z);
    // If the point lands at x 1.0 before and 1.5 after, the translation's x drops by 0.5 and the
    // layer stays in place. The threshold avoids writing a translation key when nothing moved.
    if (change.Mag() > 1e-6f) {
        const PF_Vector3 t = fTranslation.value;
        fTranslation.SetValue(fCurFrame, PF_Vector3(t.x + change.x, t.y + change.y, t.z + change.z));
    }
    if (fDoc)
        fDoc->DepthSort();
}

const char* ZavoLayer::HsvImage(PF_SecureAccess** access) const
{
    // `access` may be null when the caller wants the path alone. The bookmark handed out stays
    // owned by the layer, and SetHsvImage destroys it when given a different path or null.
    if (access)
        *access = fHsvImageBookmark.get();
    return fHsvImagePath.Buffer();
}

void ZavoLayer::SetHsvImage(const char* path)
{
    if (!path || std::strcmp(path, fHsvImagePath.Buffer()) != 0) {
        // The script host is told while the bookmark still exists, because it identifies the
        // object by its address. After the reset there would be nothing to name.
        if (WasHandedToScripts() && fHsvImageBookmark)
            if (ZavoScriptHost* host = ZavoScriptHost::Installed())
                host->ReleaseObject(fHsvImageBookmark.get(), sizeof(PF_SecureAccess));
        fHsvImageBookmark.reset();
    }
    fHsvImagePath = PF_Path(path ? path : "");
    // The image is freed for an unchanged path as well; only the bookmark survives in that case.
    fHsvImage.Free();
}

void ZavoLayer::SetFollowingCurve(ZavoLayer* layer, M_Curve* curve, float position, bool bending)
{
    // Only the document can tell whether a followed layer still lives.
    if (layer == this || (layer && !IsInDocument(layer)))
        return;
    // A loop of following layers would have each transform ask for the next.
    if (layer && FollowChainReaches(layer, this))
        return;
    // A group carries its children along, so following one of them would make its position depend
    // on itself. Like the refusals above, this keeps the previous following untouched.
    if (layer && IsGroupType() && IsMyChild(layer))
        return;
    // A curve of some other layer would outlive its check in the getters.
    if (!layer || layer->LayerType() != LT_VECTOR || static_cast<MeshLayer*>(layer)->Mesh()->CurveID(curve) < 0)
        curve = nullptr;
    // An open curve ends at 0 and 1, so 1.25 becomes 1. On a closed curve the position is kept as
    // given.
    if (curve && !curve->fClosed)
        position = std::clamp(position, 0.0f, 1.0f);
    // The old target is compared here, so this must stay ahead of the assignments below. The same
    // layer and curve keep their keys, and `position` is then not applied; a null layer starts the
    // channel over.
    if (!layer || layer != fFollowingLayer || curve != fFollowingCurve)
        RestartFollowing(fFollowing, position, TotalTimingOffset(), fCurFrame);
    fFollowingLayer = layer;
    fFollowingCurve = curve;
    fFollowLayerID = -1;
    fFollowCurve = -1;
    if (layer && layer->LayerType() == LT_VECTOR)
        fFollowCurve = static_cast<MeshLayer*>(layer)->Mesh()->CurveID(curve);
    fFollowBending = bending;
}

ZavoLayer* ZavoLayer::GetFollowingLayer()
{
    // The link is resolved before it is read, so other code should use the getters and not the two
    // fields directly.
    UpdateFollowingCurve();
    return fFollowingLayer;
}

M_Curve* ZavoLayer::GetFollowingCurve()
{
    UpdateFollowingCurve();
    return fFollowingCurve;
}

void ZavoLayer::SetDistortionMeshLayer(ZavoLayer* layer)
{
    // Null passes the test and removes the link. The last condition refuses two layers that would
    // distort each other, and a refused layer leaves the earlier link in place.
    if (layer && (layer == this || layer->LayerType() != LT_VECTOR || !IsInDocument(layer)
                  || layer->GetDistortionMeshLayer() == this))
        return;
    fDistortionMeshLayer = layer;
    fDistortionLayerUUID = PF_String();
}

bool ZavoLayer::IsPhysicsInEffect(int frame)
{
    if (LayerType() == LT_GROUP && PhysicsOn(static_cast<GroupLayer*>(this), frame))
        return true;
    // Only layers that are not plain groups need their own physics option. A group whose switch is
    // off can still get true from an ancestor whose switch is on.
    if (LayerType() != LT_GROUP && !fPhysicsOptions.fPhysicsEnabled)
        return false;
    for (GroupLayer* a = fParent; a; a = a->Parent())
        if (PhysicsOn(a, frame))
            return true;
    return false;
}

GroupLayer* ZavoLayer::PhysicsParent(int frame)
{
    if (LayerType() == LT_GROUP) {
        auto* self = static_cast<GroupLayer*>(this);
        // A group that plays baked physics is its own answer, and its ancestors are not asked.
        if (PhysicsOn(self, frame) && self->UsingBakedPhysics())
            return self;
    }
    for (GroupLayer* a = fParent; a; a = a->Parent()) {
        // An ancestor of another type, such as a bone or switch layer, ends the search even if a
        // group with physics lies further out. Baked groups are passed over, and the walk goes on
        // above them.
        if (a->LayerType() != LT_GROUP)
            return nullptr;
        if (PhysicsOn(a, frame) && !a->UsingBakedPhysics())
            return a;
    }
    return nullptr;
}
