// The physics world of a group: building it with the bodies of the children,
// the collision sets, stepping it, and the physics switch.
#include "grouplayer.h"

#include "bonelayer.h"
#include "groupcontactlistener.h"
#include "meshlayer.h"
#include "saturatedframe.h"
#include "zavophysicsbody.h"
#include "zavophysicsworld.h"

#include <climits>

namespace {

// Runs the physics world of a group. InitializePhysics throws away the old world and, with the
// switch on and no baked physics, makes a new one and walks the children to put bodies in it;
// StepPhysicsWorld then advances it. A nested group whose own switch is on is left out of the
// building and clearing walks. EnablePhysics and UseBakedPhysics take the world down again when it
// is no longer wanted.
constexpr float kPhysicsScale = 5.0f;  // physics units per layer unit

bool OwnSwitchOn(const ZavoLayer* layer)
{
    return layer->LayerType() == LT_GROUP && static_cast<const GroupLayer*>(layer)->fEnablePhysics.value;
}

bool VisibleWithAncestors(const ZavoLayer* layer)
{
    for (const ZavoLayer* a = layer; a; a = a->Parent())
        if (!a->fVisible)
            return false;
    return true;
}

}  // namespace

void GroupLayer::DropPhysicsWorld()
{
    // The world goes first, as it was given a plain pointer to the listener.
    fPhysicsWorld.reset();
    fContactListener.reset();
    fHasPhysicsWorld = false;
}

void GroupLayer::InitializePhysics(int frame)
{
    // Done before the test below, so a group with physics off or baked ends up with no world and
    // no bodies left over.
    DropPhysicsWorld();
    ClearPhysicsBodies();
    if (!fEnablePhysics.value || fUseBakedPhysics)
        return;
    fPhysicsWorld = std::make_unique<ZavoPhysicsWorld>(
        PF_Vector2(fGravity.x * kPhysicsScale, fGravity.y * kPhysicsScale));
    fContactListener = std::make_unique<GroupContactListener>(this);
    fPhysicsWorld->SetContactHandler(fContactListener.get());
    fHasPhysicsWorld = true;
    // The counters are passed by reference: with two visible nested groups that hold no groups and
    // have their switches off, nestedGroups goes 1, 2, 3 and they get sets 2 and 3.
    int directChildren = 1, nestedGroups = 1, groupCounter = 1;
    for (auto& child : fLayers) {
        // Has to precede the switch test, which reads the child's value at its current frame.
        child->SetCurFrame(frame, false, kMuteHonoured);
        if (child->LayerType() == LT_GROUP) {
            if (!OwnSwitchOn(child.get()))
                static_cast<GroupLayer*>(child.get())
                    ->BuildPhysicsBodies(frame, fPhysicsWorld.get(), nestedGroups, groupCounter);
            continue;
        }
        BuildLayerBodies(child.get(), frame, fPhysicsWorld.get(), directChildren, groupCounter);
    }
}

void GroupLayer::BuildPhysicsBodies(int frame, ZavoPhysicsWorld* world, int& collisionIndex, int& groupCounter)
{
    if (!VisibleWithAncestors(this))
        return;
    // A group with its own switch off takes a new number; otherwise it shares the caller's. A
    // hidden group has already returned and uses none.
    if (!fEnablePhysics.value)
        ++collisionIndex;
    fCollisionIndex = collisionIndex;
    for (auto& child : fLayers) {
        if (child->LayerType() == LT_GROUP) {
            if (!OwnSwitchOn(child.get()))
                static_cast<GroupLayer*>(child.get())->BuildPhysicsBodies(frame, world, collisionIndex, groupCounter);
            continue;
        }
        // A fresh copy for each child, as the callee takes it by reference and a change would
        // otherwise reach this group's later children.
        int set = fCollisionIndex;
        BuildLayerBodies(child.get(), frame, world, set, groupCounter);
    }
}

void GroupLayer::BuildLayerBodies(ZavoLayer* layer, int frame, ZavoPhysicsWorld* world, int& collisionIndex,
                                  int& groupCounter)
{
    switch (layer->LayerType()) {
    case LT_GROUP:
        static_cast<GroupLayer*>(layer)->BuildPhysicsBodies(frame, world, collisionIndex, groupCounter);
        break;
    case LT_BONE:
    case LT_SWITCH:
        static_cast<BoneLayer*>(layer)->BuildPhysicsBodies(frame, world, collisionIndex, groupCounter);
        break;
    case LT_VECTOR:
        static_cast<MeshLayer*>(layer)->BuildPhysicsBodies(frame, world, collisionIndex, groupCounter);
        if (layer->fPhysicsBody)
            layer->fPhysicsBody->SetOwner(layer);  // the force-field rule finds the layer by its body
        break;
    default:
        break;
    }
}

void GroupLayer::ClearPhysicsBodies()
{
    ZavoLayer::ClearPhysicsBodies();
    // Nested groups with their own switch on keep their bodies, in step with the building walk,
    // which skips them too.
    for (auto& child : fLayers)
        if (!OwnSwitchOn(child.get()))
            child->ClearPhysicsBodies();
}

void GroupLayer::StepPhysicsWorld(int steps, float dt)
{
    if (!fPhysicsWorld)
        return;
    for (int i = 0; i < steps; ++i)
        fPhysicsWorld->Step(dt);
}

void GroupLayer::UseBakedPhysics(bool use)
{
    fUseBakedPhysics = use;
    // With the flag already set, this call stops after dropping the world and the bodies.
    if (use)
        InitializePhysics(0);
}

bool GroupLayer::IsPhysicsEnabled(int frame)
{
    if (frame >= 0)
        return fEnablePhysics.GetValue(DocToLayerFrame(frame));
    AnimBool& keys = static_cast<AnimBool&>(*fEnablePhysics.EditedChannel());
    for (int k = 0; k < keys.CountKeys(); ++k)
        if (keys.GetValueByID(k))
            return true;
    return false;
}

int GroupLayer::MostRecentPhysicsKeyframe(int frame)
{
    const AnimChannel* keys = fEnablePhysics.EditedChannel();
    const long long offset = TotalTimingOffset();
    if (keys->fNumKeys == 0)
        return 0;
    // Keys are stored in layer frames: with an offset of 10, a key found at 24 is returned as 14.
    return Saturated(keys->fWhen[keys->FindKey(Saturated(frame + offset))] - offset);
}

void GroupLayer::EnablePhysics(int frame, bool on)
{
    const int x = DocToLayerFrame(frame);
    fEnablePhysics.SetValue(x, on);
    const AnimChannel* keys = fEnablePhysics.EditedChannel();
    // The lowest int, which a script may give, has no frame before it.
    if (keys->fNumKeys > 1 && x > INT_MIN) {
        // Looks for a key that repeats the one before it: with off at 0 and on at 12, setting off
        // at 12 leaves just the key at 0.
        const int here = keys->FindKey(x);
        const int before = keys->FindKey(x - 1);
        if (here != before && keys->fWhen[here] == x &&
            fEnablePhysics.GetValue(keys->fWhen[before]) == fEnablePhysics.GetValue(x))
            fEnablePhysics.DeleteKey(x);
    }
    // Refreshes value for the test below, since the key just changed may lie at another frame than
    // the current one.
    fEnablePhysics.SetCurFrame(CurFrame(), kMuteIgnored);
    if (!fEnablePhysics.value && fPhysicsWorld) {
        DropPhysicsWorld();
        ClearPhysicsBodies();
    }
}
