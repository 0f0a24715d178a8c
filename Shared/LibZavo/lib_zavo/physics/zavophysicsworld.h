#pragma once

#include "pf_vector2.h"

#include <memory>
#include <utility>
#include <vector>

class ZavoPhysicsBody;
class ZavoPhysicsJoint;

// Told of contacts between a sensor fixture (a force field) and another
// fixture that have touched for at least two steps in a row.
class ZavoContactHandler {
public:
    virtual ~ZavoContactHandler() = default;
    // `point` is a contact point in world units.
    virtual void Persist(ZavoPhysicsBody* sensor, ZavoPhysicsBody* other, PF_Vector2 point) = 0;
};

// The one door to the rigid-body engine: every world, body, fixture and joint
// of groups, bone layers and vector layers is made here. The engine aborts the
// program on values it cannot take (NaN, infinities, degenerate polygons,
// bodies made inside a step), so the shim checks first and refuses them.
//
// Units are the engine's (the callers scale layer units by 5). Each world has a
// static ground body that joints may hold on to. Not synchronised: a world
// belongs to the thread that evaluates its group.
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

    // A revolute joint between two bodies (a null `second` is the ground),
    // anchored at a world point; its reference angle is the second body's
    // angle less the first's. Null for bad values or while the world steps.
    struct Revolute {
        bool motor = false;
        float speed = 0.0f;
        float torque = 0.0f;
        bool limit = false;
        float lower = 0.0f;
        float upper = 0.0f;
    };
    ZavoPhysicsJoint* CreateRevoluteJoint(ZavoPhysicsBody* first, ZavoPhysicsBody* second, PF_Vector2 anchor,
                                          const Revolute& hinge);

    // Not owned; null for none.
    void SetContactHandler(ZavoContactHandler* handler) { fContactHandler = handler; }
    // One step of the engine with 10 velocity and 10 position iterations;
    // persisting sensor contacts are reported before it.
    void Step(float seconds);
    bool IsLocked() const;
    int CountBodies() const { return static_cast<int>(fBodies.size()); }
    int CountJoints() const { return static_cast<int>(fJoints.size()); }
    PF_Vector2 Gravity() const;

private:
    void ReportPersistingSensorContacts();

    struct Engine;
    std::unique_ptr<Engine> fEngine;
    std::vector<std::unique_ptr<ZavoPhysicsBody>> fBodies;
    std::vector<std::unique_ptr<ZavoPhysicsJoint>> fJoints;
    ZavoContactHandler* fContactHandler = nullptr;
    // Fixture pairs of the sensor contacts that touched before the last step.
    std::vector<std::pair<const void*, const void*>> fTouchingSensors;
};
