// The bones of a bone layer in a group's physics world: one body per bone,
// joints between parent and child bones, pivots, motors, limits and the
// vector layers bound to bones.
#include "bonelayer.h"

#include "meshlayer.h"
#include "zavophysicsbody.h"
#include "zavophysicsjoint.h"
#include "zavophysicsworld.h"

#include <cmath>

namespace {

constexpr float kPhysicsScale = 5.0f;  // physics units per layer unit
constexpr int kLastCollisionBit = 15;  // the category field has 16 bits

// A negative frame asks whether the switch is on at any of its keys, not at a certain time. Other
// frames are document frames and are converted to the group's own time.
bool SwitchOn(const GroupLayer* group, int frame)
{
    if (frame < 0) {
        for (int id = 0; id < group->fEnablePhysics.fNumKeys; ++id)
            if (group->fEnablePhysics.fVals[id])
                return true;
        return false;
    }
    return const_cast<GroupLayer*>(group)->fEnablePhysics.GetValue(group->DocToLayerFrame(frame));
}

bool HiddenWithAncestors(const ZavoLayer* layer)
{
    for (const ZavoLayer* a = layer; a; a = a->Parent())
        if (!a->fVisible)
            return true;
    return false;
}

PF_Vector2 Scaled(PF_Vector2 p)
{
    return PF_Vector2(p.x * kPhysicsScale, p.y * kPhysicsScale);
}

}  // namespace

// Finds the nearest enclosing group whose physics is switched on and not baked. The search ends at
// the first ancestor that is not a plain group, so a bone layer below another kind of layer gets
// no world from further up.
GroupLayer* BoneLayer::PhysicsWorldGroup(int frame) const
{
    for (GroupLayer* a = Parent(); a && a->LayerType() == LT_GROUP; a = a->Parent())
        if (SwitchOn(a, frame) && !a->UsingBakedPhysics())
            return a;
    return nullptr;
}

// Tells whether the bones have bodies in a running world, and on the way drops their body and
// joint pointers when no world is in effect. The pointers are just forgotten, nothing is destroyed
// here. Callers use it for this effect as well, before touching a body.
bool BoneLayer::ValidateBonePhysics(int frame)
{
    const bool inEffect = PhysicsWorldGroup(frame) && fPhysicsOptions.fPhysicsEnabled;
    if (fSkeleton.CountBones() == 0)
        return false;
    bool any = false;
    for (int i = 0; i < fSkeleton.CountBones(); ++i) {
        M_Bone* b = fSkeleton.Bone(i);
        if (!b)
            continue;
        if (!inEffect) {
            b->fPhysicsBody = nullptr;
            b->fPhysicsJoint = nullptr;
        }
        any = any || b->fPhysicsBody;
    }
    return inEffect && any;
}

void BoneLayer::ClearPhysicsBodies()
{
    GroupLayer::ClearPhysicsBodies();
    for (int i = 0; i < fSkeleton.CountBones(); ++i)
        if (M_Bone* b = fSkeleton.Bone(i)) {
            b->fPhysicsBody = nullptr;
            b->fPhysicsJoint = nullptr;
        }
}

// The radius in layer units, before the layer's transform and the physics scale are applied.
float BoneLayer::BodyRadius(const M_Bone& bone) const
{
    const bool zeroLength = std::fabs(bone.fLength) < M_Bone::kZeroLength;
    // A negative radius means that none was set, and the bone's strength stands in for it.
    const float r0 = bone.fPhysicsRadius < -1e-6f ? bone.fStrength : bone.fPhysicsRadius;
    switch (fSkeleton.fBindingMode) {
    case M_Skeleton::kFlexibleBinding:
        // The fourth root makes the radius grow slowly with length: at length 250 the factor is 1
        // and the radius is r0, at length 4000 it is 2.
        return r0 * std::pow(zeroLength ? 0.0002f : 0.004f * bone.fLength, 0.25f);
    case M_Skeleton::kRegionBinding:
        // Here the strength counts as a share of the length: 0.2 on a bone of length 50 gives 5.
        return zeroLength ? r0 * 0.05f * 0.5f : r0 * bone.fLength * 0.5f;
    default:
        return zeroLength ? 0.01f : bone.fLength / 5.0f;
    }
}

// The layer's transform at the build frame, and those of the ancestors below
// the world's group.
void BoneLayer::SetPhysicsBases(int frame, int buildFrame)
{
    // Each ancestor is multiplied in from the left, so for a layer in A in B the base becomes B
    // times A times the layer, and the parent base B times A. The group with the switch on is left
    // out, since its space is that of the world.
    GetLayerTransform(buildFrame, &fPhysicsBase, nullptr);
    fPhysicsParentBase.Identity();
    for (GroupLayer* a = Parent(); a && !SwitchOn(a, frame); a = a->Parent()) {
        PF_Matrix m;
        a->GetLayerTransform(buildFrame, &m, nullptr);
        PF_Matrix base = m;
        base.Multiply(fPhysicsBase);
        fPhysicsBase = base;
        PF_Matrix parent = m;
        parent.Multiply(fPhysicsParentBase);
        fPhysicsParentBase = parent;
    }
}

// The order matters: the skeleton is posed at the build frame, the bases are computed, then come
// the bodies, and last the joints and welds, which need both of their bodies to exist.
void BoneLayer::BuildPhysicsBodies(int frame, ZavoPhysicsWorld* world, int& collisionIndex, int& groupCounter)
{
    fCollisionIndex = collisionIndex;
    fPhysicsBody = nullptr;
    fPhysicsJoint = nullptr;
    fLastRespawnFrame = 0;  // a new world's bodies count their respawns afresh
    // The old pointers belong to an earlier world and must go even when no bodies are built below.
    for (int i = 0; i < fSkeleton.CountBones(); ++i)
        if (M_Bone* b = fSkeleton.Bone(i)) {
            b->fPhysicsBody = nullptr;
            b->fPhysicsJoint = nullptr;
        }
    if (!world || HiddenWithAncestors(this) || !fPhysicsOptions.fPhysicsEnabled)
        return;
    // Bodies start from the pose one frame before the simulation: frame 10 builds at 9, frame 1 or
    // less at 0.
    const int buildFrame = frame < 1 ? 0 : frame - 1;
    if (buildFrame != 0) {
        KeyRestPose(DocToLayerFrame(buildFrame));
        UpdateSkeletonFrame(DocToLayerFrame(buildFrame));
    }
    SetPhysicsBases(frame, buildFrame);
    for (int i = 0; i < fSkeleton.CountBones(); ++i)
        if (M_Bone* b = fSkeleton.Bone(i))
            AddBoneBody(world, *b, groupCounter);
    // Static bodies do not move, so there is nothing for joints to hold together.
    if (!fPhysicsOptions.fStaticBody)
        JoinBoneBodies(world, frame);
    WeldBoundChildren(world, collisionIndex, groupCounter, frame);
    // Raised after the whole layer is built, so its bones share one group number and the next
    // layer gets another.
    ++groupCounter;
    // Brings the skeleton back from the build frame to the layer's current one.
    if (buildFrame != 0)
        UpdateSkeletonFrame(CurFrame());
}

// The pose the bodies start from, keyed where it stands: the motion recorded
// after it would otherwise pull the frame before the simulation towards
// itself, and every run would start where the last one went.
void BoneLayer::KeyRestPose(int layerFrame)
{
    for (int i = 0; i < fSkeleton.CountBones(); ++i) {
        M_Bone* b = fSkeleton.Bone(i);
        if (!b)
            continue;
        // A key already there is kept. Otherwise the value found at the frame is keyed, so the
        // pose at this frame does not change.
        if (!b->fAnimPos.HasKey(layerFrame))
            b->fAnimPos.SetValue(layerFrame, b->fAnimPos.GetValue(layerFrame));
        if (!b->fAnimAngle.HasKey(layerFrame))
            b->fAnimAngle.SetValue(layerFrame, b->fAnimAngle.GetValue(layerFrame));
    }
    MarkModified();
}

void BoneLayer::AddBoneBody(ZavoPhysicsWorld* world, M_Bone& bone, int groupIndex)
{
    const float r = BodyRadius(bone);
    // Written this way round so that a radius that is not a number is refused too, as pow gives
    // for a bone of negative length. The bone then has no body, and the joints and welds skip it.
    if (!(r >= 0.001f))
        return;
    PF_Matrix m = fPhysicsBase;
    m.Multiply(bone.fMovedMatrix);
    // The radius is measured between two transformed points, so the layer's scale carries over:
    // radius 10 in a layer scaled by 2 becomes 10 * 2 * 5 = 100 physics units.
    PF_Vector2 base(0.0f, 0.0f), tip(bone.fLength, 0.0f), edge(bone.fLength + r, 0.0f);
    m.Transform(base);
    m.Transform(tip);
    m.Transform(edge);
    base = Scaled(base);
    tip = Scaled(tip);
    edge = Scaled(edge);
    const float radius = std::hypot(edge.x - tip.x, edge.y - tip.y);

    const ZavoPhysicsOptions& options = fPhysicsOptions;
    ZavoPhysicsBody* body = world->CreateBody(base, 0.0f, options.fStaticBody);
    if (!body)
        return;
    body->SetOwner(this);
    bone.fPhysicsBody = body;
    // Already in physics units; JoinBoneBodies places the hinge here without scaling it again.
    bone.fPhysicsAnchor = base;

    ZavoPhysicsBody::Filter filter;
    filter.group = static_cast<int16_t>(-groupIndex);
    float density = 0.0f, friction = 0.2f, restitution = 0.0f;
    if (!options.fStaticBody) {
        // Each collision index gets its own bit: index 3 gives category 8 and mask 8 | 1 = 9. An
        // index outside 0 to 15 has no bit, which leaves category 0 and mask 1.
        filter.category = fCollisionIndex >= 0 && fCollisionIndex <= kLastCollisionBit
                              ? static_cast<uint16_t>(1u << fCollisionIndex)
                              : 0;
        filter.mask = static_cast<uint16_t>(filter.category | 1u);
        density = options.fDensity;
        friction = options.fFriction;
        restitution = options.fRestitution;
    }
    body->BeginFixtures();
    (void)body->AddCircle(PF_Vector2(0.0f, 0.0f), radius, density, friction, restitution, filter);
    // A bone with length becomes a capsule: a circle at either end and a box between them. One of
    // nearly zero length keeps the single circle.
    if (std::fabs(bone.fLength) >= M_Bone::kZeroLength) {
        const PF_Vector2 d(tip.x - base.x, tip.y - base.y);
        (void)body->AddCircle(d, radius, density, friction, restitution, filter);
        const float half = std::hypot(d.x, d.y) / 2.0f;
        const float c = std::cos(std::atan2(d.y, d.x)), s = std::sin(std::atan2(d.y, d.x));
        PF_Vector2 box[4];
        // Corners of a box lying along x, then turned to the bone's direction and moved to its
        // middle. They are relative to the body, whose origin is the bone's base.
        const float corners[4][2] = {{-half, -radius}, {half, -radius}, {half, radius}, {-half, radius}};
        for (int k = 0; k < 4; ++k)
            box[k] = PF_Vector2(d.x / 2.0f + c * corners[k][0] - s * corners[k][1],
                                d.y / 2.0f + s * corners[k][0] + c * corners[k][1]);
        (void)body->AddPolygon(box, 4, density, friction, restitution, filter);
    }
    body->EndFixtures();
    body->SetAwake(!options.fSleeping);

    // Child bones get no velocity or pivot of their own; their joints draw them along.
    if (bone.fParent == -1) {
        body->SetLinearVelocity(Scaled(options.fInitialVelocity));
        if (options.fPivotOnOrigin)
            fPhysicsJoint = world->CreatePivotJoint(body, base, options.fEnableMotor, options.fMotorSpeed.value,
                                                    options.fMotorTorque);
    }
}

void BoneLayer::JoinBoneBodies(ZavoPhysicsWorld* world, int frame)
{
    for (int i = 0; i < fSkeleton.CountBones(); ++i) {
        M_Bone* b = fSkeleton.Bone(i);
        M_Bone* parent = b ? fSkeleton.Bone(b->fParent) : nullptr;
        if (!b || !b->fPhysicsBody || !parent || !parent->fPhysicsBody)
            continue;
        const float speed = b->fPhysicsMotorSpeed.GetValue(frame);
        ZavoPhysicsWorld::Revolute hinge;
        // The motor starts at rest, as DriveBonesFromWorld sets its speed from the joint's angle
        // on each frame. The minimum torque of 50 gives it strength to pull back even when none
        // was set.
        if (b->fPhysicsReturnToZero) {
            hinge.motor = true;
            hinge.speed = 0.0f;
            hinge.torque = std::max(b->fPhysicsTorque, 50.0f);
        } else if (b->fPhysicsTorque > 1e-6f || std::fabs(speed) > 1e-6f) {
            // With neither torque nor speed set there is no motor, and the hinge swings freely
            // within its limits.
            hinge.motor = true;
            hinge.speed = speed;
            hinge.torque = b->fPhysicsTorque;
        }
        hinge.limit = b->fConstraints;
        // Negated and swapped, because the joint runs from the bone to its parent: limits of -0.5
        // and 1.0 become -1.0 and 0.5, so the lower one stays the smaller.
        hinge.lower = -b->fMaxConstraint;
        hinge.upper = -b->fMinConstraint;
        b->fPhysicsJoint = world->CreateRevoluteJoint(b->fPhysicsBody, parent->fPhysicsBody, b->fPhysicsAnchor, hinge);
        if (b->fPhysicsLockTip) {
            PF_Matrix m = fPhysicsBase;
            m.Multiply(b->fMovedMatrix);
            PF_Vector2 tip(b->fLength, 0.0f);
            m.Transform(tip);
            // A second joint holds the tip where it stands, with no second body to join. Its
            // strength is limited to the bone's torque.
            ZavoPhysicsWorld::Revolute lock;
            lock.motor = true;
            lock.torque = b->fPhysicsTorque;
            (void)world->CreateRevoluteJoint(b->fPhysicsBody, nullptr, Scaled(tip), lock);
        }
    }
}

// Gives each vector layer bound to a bone a body of its own and fixes it to that bone's body.
// Other kinds of layers, and those whose bone has no body, are passed over.
void BoneLayer::WeldBoundChildren(ZavoPhysicsWorld* world, int collisionIndex, int groupCounter, int frame)
{
    for (int i = 0; i < CountLayers(); ++i) {
        ZavoLayer* child = Layer(i);
        M_Bone* bone = fSkeleton.Bone(child->fParentBone);
        if (child->LayerType() != LT_VECTOR || !bone || !bone->fPhysicsBody)
            continue;
        // Copies, so that building a child does not advance the caller's numbers and the children
        // share the collision index and group of the bones.
        int set = collisionIndex, counter = groupCounter;
        GroupLayer::BuildLayerBodies(child, frame, world, set, counter);
        if (!child->fPhysicsBody)
            continue;
        ZavoPhysicsWorld::Revolute weld;
        weld.limit = true;
        (void)world->CreateRevoluteJoint(bone->fPhysicsBody, child->fPhysicsBody, bone->fPhysicsBody->WorldCenter(),
                                         weld);
    }
}
