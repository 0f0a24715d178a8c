#pragma once

#include "pf_vector2.h"

#include <memory>
#include <vector>

class ZavoPhysicsBody;
class ZavoPhysicsJoint;

// The one door to the rigid-body engine: every world, body, fixture and joint
// of groups, bone layers and vector layers is made here. The engine aborts the
// program on values it cannot take (NaN, infinities, degenerate polygons,
// bodies made inside a step), so the shim checks first and refuses them.
//
// Units are the engine's (the callers scale layer units by 5). Not
// synchronised: a world belongs to the thread that evaluates its group.
class ZavoPhysicsWorld {
public:
    // Linear and angular speeds are capped after each step at these limits.
    static constexpr float kMaxLinearSpeed = 200.0f;
    static constexpr float kMaxAngularSpeed = 250.0f;

    explicit ZavoPhysicsWorld(PF_Vector2 gravity);
    ~ZavoPhysicsWorld();
    ZavoPhysicsWorld(const ZavoPhysicsWorld&) = delete;
    ZavoPhysicsWorld& operator=(const ZavoPhysicsWorld&) = delete;

    // A body without fixtures at a position and angle; null for non-finite
    // values or while the world steps. Owned by the world.
    ZavoPhysicsBody* CreateBody(PF_Vector2 position, float angle, bool isStatic);
    // A pivot joint between the ground and the body at `anchor`, with a motor
    // when asked; null for bad values. Owned by the world.
    ZavoPhysicsJoint* CreatePivotJoint(ZavoPhysicsBody* body, PF_Vector2 anchor, bool motor, float speed,
                                       float torque);
    void Step(float seconds);
    bool IsLocked() const;

private:
    struct Engine;
    std::unique_ptr<Engine> fEngine;
    std::vector<std::unique_ptr<ZavoPhysicsBody>> fBodies;
    std::vector<std::unique_ptr<ZavoPhysicsJoint>> fJoints;
};
