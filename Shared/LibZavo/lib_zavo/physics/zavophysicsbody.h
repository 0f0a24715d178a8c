#pragma once

#include "pf_vector2.h"

#include <cstdint>

class b2Body;
class b2Shape;
class ZavoPhysicsWorld;

// A rigid body of a physics world, with the calls layers make on it.
class ZavoPhysicsBody {
public:
    // A body that `wantsStatic` stays static whatever mass its fixtures have.
    ZavoPhysicsBody(b2Body* body, const ZavoPhysicsWorld* world, bool wantsStatic);
    ZavoPhysicsBody(const ZavoPhysicsBody&) = delete;
    ZavoPhysicsBody& operator=(const ZavoPhysicsBody&) = delete;

    // A convex polygon of 3 to 8 points with an area; false (nothing added) for
    // fewer points, no area or non-finite values. A body whose fixtures give it
    // no mass stays static.
    bool AddPolygon(const PF_Vector2* points, int count, float density, float friction, float restitution);
    // Which fixtures collide: a fixture of one category meets those whose mask
    // holds it; fixtures of one negative group never meet. A sensor only detects.
    struct Filter {
        uint16_t category = 1;
        uint16_t mask = 0xFFFF;
        int16_t group = 0;
        bool sensor = false;
    };
    bool AddPolygon(const PF_Vector2* points, int count, float density, float friction, float restitution,
                    const Filter& filter);
    bool AddCircle(PF_Vector2 centre, float radius, float density, float friction, float restitution);
    bool AddCircle(PF_Vector2 centre, float radius, float density, float friction, float restitution,
                   const Filter& filter);
    // Between these two, fixtures are added without working out the mass each
    // time (the engine would go over every fixture on every addition); the end
    // works it out once, as adding them one by one would.
    void BeginFixtures() { fDeferMass = true; }
    void EndFixtures();

    // At the centre of mass; wakes the body. Non-finite impulses are refused.
    void ApplyLinearImpulse(PF_Vector2 impulse);
    // At a world point; wakes the body. Non-finite values are refused.
    void ApplyForce(PF_Vector2 force, PF_Vector2 point);
    // Moves the body; refused (false) while the world steps or for bad values.
    bool SetTransform(PF_Vector2 position, float angle);
    void SetLinearVelocity(PF_Vector2 velocity);
    void SetAngularVelocity(float speed);
    // Asleep with every velocity and force zero, or awake.
    void SetAwake(bool awake);

    PF_Vector2 Position() const;
    float Angle() const;
    PF_Vector2 LinearVelocity() const;
    float Mass() const;
    float AngularVelocity() const;
    PF_Vector2 WorldCenter() const;
    int CountFixtures() const;
    // The filter of fixture i (in the order they were added); a default filter
    // out of range.
    Filter FixtureFilter(int i) const;
    // The radius of circle fixture i; 0 for other shapes and out of range.
    float FixtureRadius(int i) const;
    bool IsStatic() const;
    bool IsAwake() const;

    b2Body* Engine() const { return fBody; }
    // The layer the body belongs to (not owned); null when none was set.
    void SetOwner(void* owner) { fOwner = owner; }
    void* Owner() const { return fOwner; }

private:
    bool AddFixture(const b2Shape& shape, float density, float friction, float restitution, const Filter& filter);
    bool MakeDynamicIfMassive();
    bool fDeferMass = false;
    bool fWantsStatic;
    void* fOwner = nullptr;

    b2Body* fBody;                  // owned by the engine's world
    const ZavoPhysicsWorld* fWorld; // not owned
};
