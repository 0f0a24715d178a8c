// The layer transform: translation, origin, scale, rotations, shear, flips,
// path following, bone binding, physics, facing the camera, the perspective
// shadow and the document camera, in one matrix and chained up the tree.
#include "zavolayer.h"

#include "bonelayer.h"
#include "grouplayer.h"
#include "m_curve.h"
#include "m_mesh.h"
#include "meshlayer.h"
#include "saturatedframe.h"
#include "xgraphics.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavophysicsbody.h"

#include <algorithm>
#include <cmath>

namespace {

// Body positions are divided by this before fBodyStartMatrix is undone, so a body at 50 stands at
// 10 in layer units.
constexpr float kPhysicsScale = 5.0f;
constexpr float kNearProjection10 = 1.0000200f;  // near plane 0.1, far plane 10000
constexpr float kNearProjection14 = 0.2000020f;
constexpr float kMaxFieldOfView = 2.792527f;     // 160 degrees
constexpr float kMinFieldOfView = 0.004363323f;  // a quarter degree
// Half of kMinFieldOfView; the two must change together, since AppendCamera swaps one for the
// other.
constexpr float kMinHalfAngle = 0.0021816616f;

// Relies on a default PF_Matrix being the identity. In the layout Apply uses, index 4 adds value *
// y to x, index 1 adds value * x to y and index 6 adds value * y to z.
PF_Matrix Element(int index, float value)
{
    PF_Matrix m;
    m.m[index] = value;
    return m;
}

// The divisor becomes -z, so what lies in front of the camera has negative z. Depth runs from +1
// at the near plane to -1 at the far one: z = -0.1 gives 0.1 / 0.1, z = -10000 gives -10000 /
// 10000.
PF_Matrix Projection(float f)
{
    PF_Matrix m;
    for (float& v : m.m)
        v = 0.0f;
    m.m[0] = f;
    m.m[5] = f;
    m.m[10] = kNearProjection10;
    m.m[11] = -1.0f;
    m.m[14] = kNearProjection14;
    return m;
}

// m x (x, y, z, 1) without perspective division.
PF_Vector3 Apply(const PF_Matrix& m, float x, float y, float z)
{
    return PF_Vector3(m.m[0] * x + m.m[4] * y + m.m[8] * z + m.m[12], m.m[1] * x + m.m[5] * y + m.m[9] * z + m.m[13],
                      m.m[2] * x + m.m[6] * y + m.m[10] * z + m.m[14]);
}

// With perspective division; a divisor below 1e-6 becomes 1000000 and the
// coordinates are limited to +-1e30.
PF_Vector3 ApplyDivided(const PF_Matrix& m, float x, float y, float z)
{
    PF_Vector3 p = Apply(m, x, y, z);
    float w = m.m[3] * x + m.m[7] * y + m.m[11] * z + m.m[15];
    // Negative divisors take this branch too: with w = -2 an x of 100 becomes 0.0001 instead of
    // -50, so a point behind the camera shrinks towards zero rather than being mirrored.
    if (w < 1e-6f)
        w = 1000000.0f;
    auto limit = [](float v) { return std::clamp(v, -1e30f, 1e30f); };
    return PF_Vector3(limit(p.x / w), limit(p.y / w), limit(p.z / w));
}

// A vector too short to have a direction yields +z, which keeps the callers free of a division by
// zero.
PF_Vector3 UnitOr001(PF_Vector3 v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (length < 1e-6f)
        return PF_Vector3(0.0f, 0.0f, 1.0f);
    return PF_Vector3(v.x / length, v.y / length, v.z / length);
}

float Dot(PF_Vector3 a, PF_Vector3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

PF_Vector3 Minus(PF_Vector3 a, PF_Vector3 b)
{
    return PF_Vector3(a.x - b.x, a.y - b.y, a.z - b.z);
}

PF_Vector3 Scaled(PF_Vector3 a, float s)
{
    return PF_Vector3(a.x * s, a.y * s, a.z * s);
}

// The signed angle by which the layer turns about `axis` to face the camera.
float AngleAbout(PF_Vector3 e, PF_Vector3 axis, PF_Vector3 zAxis, PF_Vector3 signAxis, bool negateWhenPositive)
{
    // Removing the part of e along the axis leaves what a turn about that axis can reach. With
    // axis x, zAxis (0, 0, 1), signAxis y and e = (0, 0.6, 0.8), the angle is acos(0.8) = 0.64,
    // negated when negateWhenPositive is set because p leans towards +y.
    const PF_Vector3 p = UnitOr001(Minus(e, Scaled(axis, Dot(e, axis))));
    // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN.
    float angle = std::acos(std::clamp(Dot(p, zAxis), -1.0f, 1.0f));
    const float s = Dot(p, signAxis);
    if (negateWhenPositive ? s > 0.0f : s <= 0.0f)
        angle = -angle;
    return angle;
}

// The closed-curve wrap of the following position.
float WrapFollowing(float f)
{
    // 1.25 becomes 0.25, while exactly 1 is kept and still means the end of the curve.
    if (f > 1.0f)
        return f - std::trunc(f);
    // The extra 1 brings negative positions round from the end: -0.25 becomes -0.25 - (0 - 1) =
    // 0.75.
    if (f < 0.0f)
        return f - (std::trunc(f) - 1.0f);
    return f;
}

}  // namespace

ZavoLayer::CameraValues ZavoLayer::CameraAt(int frame, ZavoDoc* doc)
{
    CameraValues c;
    if (!doc)
        return c;
    // Another frame is read from the keys without touching the channels' current values, which may
    // differ from the keys.
    if (frame != doc->CurrentFrame()) {
        c.track = doc->fCameraTrack.GetValue(frame);
        c.zoom = doc->fCameraZoom.GetValue(frame);
        c.roll = doc->fCameraRoll.GetValue(frame);
        c.panTilt = doc->fCameraPanTilt.GetValue(frame);
        return c;
    }
    // At frame 0 the keys win: the current values are overwritten before they are returned.
    if (frame == 0) {
        doc->fCameraTrack.value = doc->fCameraTrack.GetValue(0);
        doc->fCameraZoom.value = doc->fCameraZoom.GetValue(0);
        doc->fCameraRoll.value = doc->fCameraRoll.GetValue(0);
        doc->fCameraPanTilt.value = doc->fCameraPanTilt.GetValue(0);
    }
    c.track = doc->fCameraTrack.value;
    c.zoom = doc->fCameraZoom.value;
    c.roll = doc->fCameraRoll.value;
    c.panTilt = doc->fCameraPanTilt.value;
    return c;
}

ZavoLayer::TransformValues ZavoLayer::TransformValuesAt(int frame, int layerFrame, ZavoDoc* doc)
{
    TransformValues v;
    // The layer's current frame answers with the live channel values, so a change not yet keyed
    // shows in the transform. Both frames are needed: layerFrame selects the key, while frame 0 of
    // the document triggers the reload below.
    if (layerFrame == fCurFrame) {
        if (frame == 0 && doc) {
            fTranslation.value = fTranslation.GetValue(layerFrame);
            fScale.value = fScale.GetValue(layerFrame);
            fRotationX.value = fRotationX.GetValue(layerFrame);
            fRotationY.value = fRotationY.GetValue(layerFrame);
            fRotationZ.value = fRotationZ.GetValue(layerFrame);
            fFlipH.value = fFlipH.GetValue(layerFrame);
            fFlipV.value = fFlipV.GetValue(layerFrame);
            fShear.value = fShear.GetValue(layerFrame);
            fAlpha.value = fAlpha.GetValue(layerFrame);
            fBlur.value = fBlur.GetValue(layerFrame);
            fNoise.value = fNoise.GetValue(layerFrame);
            fPixelation.value = fPixelation.GetValue(layerFrame);
            const bool bones = ControllingBoneLayer(false) || LayerType() == LT_BONE || LayerType() == LT_SWITCH;
            // The && chain matters: the blend, which changes channel values, runs just for a bone
            // tool on a layer with bones, and the sorting follows a result of 1.
            if (bones && IsBoneTool(doc->fCurrentTool) && BlendSmartBoneActions(0, 6) == 1 && IsGroupType())
                DepthSortAfterBlend();
        }
        v.t = fTranslation.value;
        v.s = fScale.value;
        v.rx = fRotationX.value;
        v.ry = fRotationY.value;
        v.rz = fRotationZ.value;
        v.h = fShear.value;
        v.f = fFollowing.value;
        v.flipH = fFlipH.value;
        v.flipV = fFlipV.value;
        return v;
    }
    // Another frame: evaluate there, read, and put every channel back.
    const handleMuted muted = fDoc && fDoc->fRenderMutedChannels ? kMuteIgnored : kMuteHonoured;
    // The channels moved to the other frame. Each needs its value saved below and restored at the
    // end; a channel added here without both would leave the current frame showing another frame's
    // value.
    AnimChannel* saved[] = {&fTranslation, &fScale, &fRotationX, &fRotationY, &fRotationZ, &fShear,
                            &fFlipH,       &fFlipV, &fFollowing, &fAlpha,     &fBlur,      &fNoise,
                            &fPixelation,  &fVisibility};
    const PF_Vector3 t = fTranslation.value, s = fScale.value, h = fShear.value;
    const float rx = fRotationX.value, ry = fRotationY.value, rz = fRotationZ.value, fo = fFollowing.value;
    const float alpha = fAlpha.value, blur = fBlur.value, noise = fNoise.value, pix = fPixelation.value;
    const bool fh = fFlipH.value, fv = fFlipV.value, vis = fVisibility.value;
    // The smart-bone blend below may also set a group's layer order and a
    // switch layer's choice, which the current frame's drawing goes on using.
    AnimString* order = IsGroupType() ? static_cast<GroupLayer*>(this)->GetLayerOrdering() : nullptr;
    AnimString* choice = IsGroupType() ? static_cast<GroupLayer*>(this)->SwitchKeys() : nullptr;
    const PF_String orderValue = order ? order->value : PF_String();
    const PF_String choiceValue = choice ? choice->value : PF_String();
    for (AnimChannel* c : saved)
        c->SetCurFrame(layerFrame, muted);
    const bool playing = fDoc && fDoc->fPlaying;
    // During playback a stored 0 means that blending is skipped from then on. A result of 2 or
    // more leaves the state as it was, and outside playback it is reset to -1 so that the next
    // call blends again.
    if (!(playing && fSmartBoneBlendState[0] == 0)) {
        const int result = BlendSmartBoneActions(frame, 6);
        if (result < 2 || !playing)
            fSmartBoneBlendState[0] = playing ? result : -1;
    }
    // Read after the blend, so that smart-bone changes are included, and before the channels are
    // put back.
    v.t = fTranslation.value;
    v.s = fScale.value;
    v.rx = fRotationX.value;
    v.ry = fRotationY.value;
    v.rz = fRotationZ.value;
    v.h = fShear.value;
    v.f = fFollowing.value;
    v.flipH = fFlipH.value;
    v.flipV = fFlipV.value;
    // The frame number is written directly and the values are copied back below, not evaluated
    // again, so an unkeyed or blended value of the current frame survives.
    for (AnimChannel* c : saved)
        c->fCurFrame = fCurFrame;
    fTranslation.value = t;
    fScale.value = s;
    fShear.value = h;
    fRotationX.value = rx;
    fRotationY.value = ry;
    fRotationZ.value = rz;
    fFollowing.value = fo;
    fAlpha.value = alpha;
    fBlur.value = blur;
    fNoise.value = noise;
    fPixelation.value = pix;
    fFlipH.value = fh;
    fFlipV.value = fv;
    fVisibility.value = vis;
    if (order)
        order->value = orderValue;
    if (choice)
        choice->value = choiceValue;
    return v;
}

void ZavoLayer::AppendCamera(PF_Matrix* m, ZavoDoc* doc, const CameraValues& c)
{
    // The outside view replaces the whole camera, projection and stereo shift included.
    if (doc->IsOutsideViewEnabled()) {
        PF_Matrix outside;
        doc->GetOutsideViewMatrix(&outside);
        m->Multiply(outside);
        return;
    }
    // Zoom 1 gives 60 degrees and zoom 2 gives 30, for which the projection factor is 1 / tan(15
    // degrees), about 3.73. The upper limit keeps a tiny zoom below a half angle of 90 degrees,
    // and the lower one keeps the tangent from reaching zero.
    const float fov = std::min(1.0471976f / c.zoom, kMaxFieldOfView);
    const float half = fov < kMinFieldOfView ? kMinHalfAngle : fov / 2.0f;
    m->Multiply(Projection(1.0f / std::tan(half)));
    // The two eyes get mirrored turns and shifts of half the separation; another value of
    // fStereoEye gives the single centred view.
    if (doc->fStereoEye == 1 || doc->fStereoEye == 2) {
        const float sep = doc->fStereoSeparation;
        const float a = std::atan2(sep / 2.0f, ZavoDoc::kDefaultCameraDistance);
        const float sign = doc->fStereoEye == 1 ? 1.0f : -1.0f;
        m->Rotate(1, sign * a);
        m->Translate(sign * sep / 2.0f, 0.0f, 0.0f);
    }
    // Multiplications append on the right, so a point meets them from the bottom up: shifted by
    // the negated track, turned by pan and tilt, then rolled, and projected last.
    m->Rotate(2, c.roll);
    m->Rotate(0, -c.panTilt.x);
    m->Rotate(1, -c.panTilt.y);
    m->Translate(-c.track.x, -c.track.y, -c.track.z);
}

void ZavoLayer::FollowCurve(int frame, TransformValues& v)
{
    // A read: renders on several threads transform this layer at once.
    const Following following = ResolveFollowing();
    ZavoLayer* followed = following.layer;
    M_Curve* curve = following.curve;
    // Following a layer inside this one would recurse without end, since that layer's chained
    // transform asks for this layer's transform, which comes back here.
    if (!curve || fFollowBending || ZavoGlobals::FBXPreviewActive() || IsMyChild(followed))
        return;
    const float f = curve->fClosed ? WrapFollowing(v.f) : v.f;
    PF_Matrix c;
    // Siblings share a parent space, so the followed layer's own transform is enough; otherwise it
    // is chained up to the common ancestor. The null document keeps the camera out of both.
    if (fParent && followed->fParent == fParent)
        followed->GetLayerTransform(frame, &c, nullptr);
    else
        followed->GetFullTransformUpToCommonParent(frame, &c, nullptr, this);
    const PF_Vector2 location = curve->GetPercentLocation(f, true);
    const PF_Vector3 p = Apply(c, location.x, location.y, 0.0f);
    if (fRotateToFollow) {
        // The turn is measured from +y: a curve running straight up adds nothing, and one running
        // towards +x adds atan2(-1, 0), a quarter turn the negative way.
        const PF_Vector2 tangent = curve->GetPercentTangent(f, true);
        const PF_Vector3 q = ApplyDivided(c, location.x + tangent.x, location.y + tangent.y, 0.0f);
        v.rz += std::atan2(-(q.x - p.x), q.y - p.y);
    }
    // The translation carries fOrigin to fOrigin + t, so the origin is subtracted to land it on
    // the curve: p.x = 5 with an origin of 2 adds 3, and 3 + 2 = 5. Keyed translation stays in
    // effect as an offset from the curve.
    v.t.x += p.x - fOrigin.x;
    v.t.y += p.y - fOrigin.y;
    v.t.z += p.z;
}

void ZavoLayer::BindToBone(int frame, ZavoDoc* doc, PF_Matrix* m, const TransformValues& v, bool hasBody)
{
    // At frame 0 the layer stays unbound, unless a bone tool is in use.
    const bool gate = frame > 0 || (fDoc && IsBoneTool(fDoc->fCurrentTool));
    if (!gate)
        return;
    auto* bones = static_cast<BoneLayer*>(ControllingBoneLayer(true));
    if (!bones)
        return;
    M_Skeleton& skeleton = bones->fSkeleton;
    // The skeleton is shared state: the subset chosen here holds until the reset at the end of the
    // method. A return added in between would leave it in force for other layers using the
    // skeleton.
    if (FlexiBoneCount() > 0)
        skeleton.EnableFlexiBoneSet(FlexiBoneIds(), fFlexiBoneElbow);
    // -1 means no binding here, -2 the flexible bones and 0 or more a single bone.
    if (fParentBone != -1) {
        PF_Matrix g;
        std::vector<GroupLayer*> between;
        for (GroupLayer* a = fParent; a && a != bones; a = a->Parent())
            between.push_back(a);
        // Collected from the inside out, hence multiplied in reverse: g takes points from the
        // parent's space into the bone layer's space.
        for (auto it = between.rbegin(); it != between.rend(); ++it) {
            PF_Matrix layer;
            (*it)->GetLayerTransform(frame, &layer, doc);
            g.Multiply(layer);
        }
        // Bone matrices work in the bone layer's space. The product gi * bone * g lifts a point
        // there, moves it with the bone and brings it back to the parent's space.
        PF_Matrix gi = g;
        gi.Invert();
        if (fParentBone == -2 && !ZavoGlobals::FBXPreviewActive()) {
            // The flexible bones are evaluated at one point, the layer's translated origin, so the
            // layer moves as a whole instead of bending.
            const PF_Vector3 pivot = ApplyDivided(g, fOrigin.x + v.t.x, fOrigin.y + v.t.y, 0.0f);
            PF_Matrix flexi;
            skeleton.FlexiMatrix(PF_Vector2(pivot.x, pivot.y), &flexi);
            m->Multiply(gi);
            m->Multiply(flexi);
            m->Multiply(g);
        } else if (const M_Bone* bone = skeleton.Bone(fParentBone); bone && !hasBody) {
            // Skipped when a physics body places the layer, so that bone and body do not both move
            // it.
            m->Multiply(gi);
            m->Multiply(bone->fPtMatrix);
            m->Multiply(g);
        }
    }
    skeleton.EnableFlexiBoneSet(nullptr, false);
}

GroupLayer* ZavoLayer::PhysicsGroup(int frame)
{
    // The channel is read at the group's own frame, as a group can be shifted in time against the
    // document.
    auto on = [frame](GroupLayer* g) { return g->fEnablePhysics.GetValue(g->DocToLayerFrame(frame)); };
    if (LayerType() == LT_GROUP) {
        auto* self = static_cast<GroupLayer*>(this);
        // A group with baked physics answers for itself, while the walk below passes over baked
        // ancestors and takes the nearest enabled one that is not baked.
        if (on(self) && self->UsingBakedPhysics())
            return self;
    }
    for (GroupLayer* a = fParent; a; a = a->Parent()) {
        // An ancestor of another type, such as a bone or switch layer, ends the search, even if a
        // simulating group lies above it.
        if (a->LayerType() != LT_GROUP)
            return nullptr;
        if (on(a) && !a->UsingBakedPhysics())
            return a;
    }
    return nullptr;
}

// The layer frame just before the group's simulation began.
int ZavoLayer::SimulationStartFrame(GroupLayer* group, int frame)
{
    const AnimBool& channel = group->fEnablePhysics;
    // Added as long long and saturated, so extreme frames or offsets do not overflow an int.
    const int groupFrame = Saturated(static_cast<long long>(frame) + group->TotalTimingOffset());
    int id = 0;
    // Finds the last key at or before the group's frame; if there is none, index 0 stands.
    for (int i = 0; i < channel.fNumKeys; ++i)
        if (channel.fWhen[i] <= groupFrame)
            id = i;
    const int startKey = channel.fNumKeys > 0 ? channel.fWhen[id] : 0;
    // Converts from group time to layer time and steps back one frame. With keys at 0 and 24,
    // frame 30, a group offset of 2 and a layer offset of 5, group frame 32 selects key 24 and the
    // result is 24 - 2 + 5 - 1 = 26.
    return Saturated(static_cast<long long>(startKey) - group->TotalTimingOffset() + TotalTimingOffset() - 1);
}

// Factors are appended on the right, so a point meets the last one first: flips, shear, scale and
// rotations about the origin, then translation, body, bone, shadow and camera. Reordering the
// steps changes the result.
void ZavoLayer::GetLayerTransform(int frame, PF_Matrix* m, ZavoDoc* doc)
{
    const int layerFrame = DocToLayerFrame(frame);
    const CameraValues camera = CameraAt(frame, doc);
    // A read of another frame must not drop the body: the frame being
    // evaluated still needs it. Where no simulation is in effect it is ignored,
    // and while the document holds its simulation the body stands at another
    // frame than the one shown: the keys place the layer then.
    const bool simulated = fPhysicsBody && fPhysicsOptions.fPhysicsEnabled && !(fDoc && fDoc->SimulationHeld());
    GroupLayer* physicsGroup = simulated ? PhysicsGroup(frame) : nullptr;
    ZavoPhysicsBody* body = physicsGroup ? fPhysicsBody : nullptr;
    TransformValues v = TransformValuesAt(frame, layerFrame, doc);

    if (fRotateToFollow && !ZavoGlobals::FBXPreviewActive()) {
        // Aims along the path to the next frame's key value; if that equals the present position,
        // atan2 gives zero and no turn is added. This has to precede FollowCurve, which moves v.t
        // away from the keyed path.
        const PF_Vector3 next = fTranslation.GetValue(layerFrame + 1);
        v.rz += std::atan2(-(next.x - v.t.x), next.y - v.t.y);
    }
    FollowCurve(frame, v);

    m->Identity();
    // The camera enters at the root alone; nested layers receive it through the parent chain in
    // GetFullTransform, and adding it here as well would apply it twice.
    if (doc && !fCameraImmune && !fParent)
        AppendCamera(m, doc, camera);

    if (fPerspectiveShadowPass) {
        // The shadow's pivot keeps the x and y of frame 0 while its depth follows the present
        // frame.
        const PF_Vector3 t0 = fTranslation.GetValue(0);
        const PF_Vector3 c(fOrigin.x + t0.x, fOrigin.y + t0.y, v.t.z);
        // Lays the layer down: y turns into -z and, with z scaled to 0 first, nothing is left in
        // y. A point 2 above the pivot, with scale 1.5 and shear 0.5, ends at x + 1.5, y about 0
        // and z - 3 relative to the pivot.
        PF_Matrix flat;
        flat.m[5] = -4.371139e-8f;
        flat.m[10] = -4.371139e-8f;
        flat.m[6] = -1.0f;
        flat.m[9] = 1.0f;
        m->Translate(c.x, c.y, c.z);
        m->Multiply(flat);
        m->Multiply(Element(4, fPerspectiveShear.GetValue(layerFrame)));
        m->Scale(1.0f, fPerspectiveScale.GetValue(layerFrame), 0.0f);
        m->Translate(-c.x, -c.y, -c.z);
    }

    // Passed the values before the simulation replaces v.t below, so a flexible binding looks up
    // its pivot at the keyed or followed position.
    BindToBone(frame, doc, m, v, body != nullptr);

    if (frame > 0 && body) {
        const int s0 = SimulationStartFrame(physicsGroup, frame);
        if (!fPhysicsOptions.fStaticBody && !body->IsStatic()) {
            PF_Matrix bi = fBodyStartMatrix;
            bi.Invert();
            // The inverse start matrix brings the body's present and start positions into this
            // layer's parent space. With an identity matrix, a start at x = 30 and the body now at
            // 50, the layer moves by 10 - 6 = 4 and turns about the start point.
            const PF_Vector2 at = body->Position();
            const PF_Vector3 p = Apply(bi, at.x / kPhysicsScale, at.y / kPhysicsScale, 0.0f);
            const PF_Vector3 q =
                Apply(bi, fBodyStartPosition.x / kPhysicsScale, fBodyStartPosition.y / kPhysicsScale, 0.0f);
            m->Translate(p.x - q.x, p.y - q.y, 0.0f);
            m->Translate(q.x, q.y, 0.0f);
            m->Rotate(2, body->Angle());
            m->Translate(-q.x, -q.y, 0.0f);
        }
        // The body's motion is relative to the pose just before the simulation, so the base pose
        // is read there. Values at the present frame, including keys written by RecordPhysicsKeys,
        // would count the motion twice. This also discards the follow offsets and turns added
        // above.
        v.t = fTranslation.GetValue(s0);
        v.rz = fRotationZ.GetValue(s0);
    }

    m->Translate(v.t.x, v.t.y, v.t.z);
    // Placed between translation and rotation on purpose: it needs the translated matrix to know
    // where the layer stands, and it changes the angles appended next.
    if (doc && fFaceCamera)
        FaceCamera(frame, doc, *m, camera, v);

    m->Translate(fOrigin.x, fOrigin.y, 0.0f);
    m->Rotate(1, v.ry);
    m->Rotate(0, v.rx);
    m->Rotate(2, v.rz);
    m->Scale(v.s.x, v.s.y, v.s.z);
    // A shear x of 0.5 moves a point sideways by half its height above the origin.
    if (!ZavoGlobals::FBXPreviewActive()) {
        m->Multiply(Element(6, v.h.z));
        m->Multiply(Element(4, v.h.x));
        m->Multiply(Element(1, v.h.y));
    }
    // Mirrors about the origin: with fOrigin.x = 5, a point at 7 lands on 3 before scale and
    // rotation.
    if (v.flipH)
        m->Scale(-1.0f, 1.0f, 1.0f);
    if (v.flipV)
        m->Scale(1.0f, -1.0f, 1.0f);
    m->Translate(-fOrigin.x, -fOrigin.y, 0.0f);
}

void ZavoLayer::RecordPhysicsKeys(int frame)
{
    if (!fPhysicsBody || frame <= 0 || !fPhysicsOptions.fPhysicsEnabled || fPhysicsOptions.fStaticBody ||
        fPhysicsBody->IsStatic() || fPerspectiveShadowPass)
        return;
    GroupLayer* group = PhysicsGroup(frame);
    if (!group)
        return;
    // The null document leaves the camera out, so the keys describe the layer in its parent's
    // space.
    PF_Matrix m;
    GetLayerTransform(frame, &m, nullptr);
    const int layerFrame = DocToLayerFrame(frame);
    const int s0 = SimulationStartFrame(group, frame);
    const PF_Vector3 p = Apply(m, fOrigin.x, fOrigin.y, 0.0f);
    // A second point just above the origin shows the turn: if it ends at (-0.1, 0) from p,
    // atan2(0.1, 0) records a quarter turn. The translation is p minus the origin, as keyed
    // playback adds the origin back; depth comes from the start pose.
    const PF_Vector3 u = Apply(m, fOrigin.x, fOrigin.y + 0.1f, 0.0f);
    fTranslation.SetValue(layerFrame, PF_Vector3(p.x - fOrigin.x, p.y - fOrigin.y, fTranslation.GetValue(s0).z));
    fRotationZ.SetValue(layerFrame, std::atan2(-(u.x - p.x), u.y - p.y));
    // The play's undo step names the physics group only: the next snapshot
    // must not take this layer's record from before the play over.
    MarkModified();
}

void ZavoLayer::FaceCamera(int frame, ZavoDoc*, const PF_Matrix& m, const CameraValues& camera, TransformValues& v)
{
    const int mode = fFaceCameraMode;
    if (!fParent) {
        // Without a parent the layer's axes are the world's, so angles follow directly from the
        // vector to the camera: d = (5, 0, 5) turns the layer 45 degrees about y. The plane modes
        // copy pan and tilt instead and ignore where the camera stands.
        const PF_Vector3 d(camera.track.x - fOrigin.x - v.t.x, camera.track.y - fOrigin.y - v.t.y,
                           camera.track.z - v.t.z);
        if (mode == FC_CAMERA_X || mode == FC_CAMERA_FREE)
            v.rx -= std::atan2(d.y, d.z);
        if (mode == FC_CAMERA_Y || mode == FC_CAMERA_FREE)
            v.ry += std::atan2(d.x, d.z);
        if (mode == FC_PLANE_X || mode == FC_PLANE_FREE)
            v.rx += camera.panTilt.x;
        if (mode == FC_PLANE_Y || mode == FC_PLANE_FREE)
            v.ry += camera.panTilt.y;
        return;
    }
    // Builds the layer's axes in world space, before its own rotation. The camera is absent from w
    // because the parent gets a null document and m holds no camera for a layer with a parent.
    PF_Matrix w;
    fParent->GetFullTransform(frame, &w, nullptr);
    w.Multiply(m);
    w.Multiply(fPlacementMatrix);
    const PF_Vector3 o = Apply(w, 0.0f, 0.0f, 0.0f);
    // Differences from the transformed zero point drop the translation, and normalising drops the
    // scale inherited from the ancestors.
    PF_Vector3 ax = UnitOr001(Minus(Apply(w, 1.0f, 0.0f, 0.0f), o));
    PF_Vector3 ay = UnitOr001(Minus(Apply(w, 0.0f, 1.0f, 0.0f), o));
    PF_Vector3 az = UnitOr001(Minus(Apply(w, 0.0f, 0.0f, 1.0f), o));
    const PF_Vector3 e = UnitOr001(Minus(camera.track, o));
    switch (mode) {
    case FC_CAMERA_X:
        v.rx += AngleAbout(e, ax, az, ay, true);
        break;
    case FC_CAMERA_Y:
        v.ry += AngleAbout(e, ay, az, ax, false);
        break;
    case FC_CAMERA_FREE: {
        const float a = AngleAbout(e, ax, az, ay, true);
        v.rx += a;
        // The first turn tilts the y and z axes, so the second is measured against the tilted
        // pair; ax is unchanged by a turn about itself.
        ay = UnitOr001(Minus(Apply(w, 0.0f, std::cos(a), std::sin(a)), o));
        az = UnitOr001(Minus(Apply(w, 0.0f, -std::sin(a), std::cos(a)), o));
        v.ry += AngleAbout(e, ay, az, ax, false);
        break;
    }
    case FC_PLANE_X:
        // The atan2 term accounts for the lean inherited from the ancestors; with an upright
        // parent az is (0, 0, 1), the term is zero and the camera's tilt remains.
        v.rx += std::atan2(az.y, az.z) + camera.panTilt.x;
        break;
    case FC_PLANE_Y:
        v.ry += std::atan2(-az.x, az.z) + camera.panTilt.y;
        break;
    case FC_PLANE_FREE:
        v.rx += std::atan2(az.y, az.z) + camera.panTilt.x;
        v.ry += std::atan2(-az.x, az.z) + camera.panTilt.y;
        break;
    default:
        break;
    }
}

void ZavoLayer::GetFullTransform(int frame, PF_Matrix* m, ZavoDoc* doc)
{
    PF_Matrix parent;
    // Immunity reaches up the chain: a null document stops the root ancestor from adding the
    // camera for this layer, though siblings still get it.
    if (fParent)
        fParent->GetFullTransform(frame, &parent, fCameraImmune ? nullptr : doc);
    PF_Matrix own;
    GetLayerTransform(frame, &own, doc);
    *m = parent;
    m->Multiply(fPlacementMatrix);
    m->Multiply(own);
}

void ZavoLayer::GetFullTransformUpToCommonParent(int frame, PF_Matrix* m, ZavoDoc*, ZavoLayer* other)
{
    PF_Matrix parent;
    bool shared = false;
    // Tests whether this layer's parent is also an ancestor of other. For A > B > this and A > C >
    // other, the recursion includes B and stops below A, leaving the result in A's space; a null
    // other goes up to the root.
    for (GroupLayer* a = other ? other->fParent : nullptr; a; a = a->Parent())
        shared |= a == fParent;
    if (fParent && !shared)
        fParent->GetFullTransformUpToCommonParent(frame, &parent, nullptr, other);
    PF_Matrix own;
    GetLayerTransform(frame, &own, nullptr);
    *m = parent;
    m->Multiply(fPlacementMatrix);
    m->Multiply(own);
}

void ZavoLayer::ApplyCameraImmuneParentTransform(int frame, XGraphics* g)
{
    if (!fCameraImmune)
        return;
    // Drops whatever the graphics context held, then rebuilds the ancestors' transforms without
    // the camera. The layer's own transform is not part of the product.
    g->ResetTransformMatrix();
    std::vector<GroupLayer*> ancestors;
    for (GroupLayer* a = fParent; a; a = a->Parent())
        ancestors.push_back(a);
    PF_Matrix product;
    // Outermost first, since each factor is appended on the right.
    for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it) {
        PF_Matrix layer;
        (*it)->GetLayerTransform(frame, &layer, nullptr);
        product.Multiply(layer);
    }
    g->ApplyMatrix(product);
}
