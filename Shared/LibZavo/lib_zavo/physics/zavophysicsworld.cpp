#include "zavophysicsworld.h"

#include "zavophysicsbody.h"
#include "zavophysicsjoint.h"
#include "zavophysicsvectors.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kVelocityIterations = 10;
constexpr int kPositionIterations = 10;

// The step limits of the engine the physics was first tuned with.
void CapSpeeds(b2Body* body)
{
    const b2Vec2 v = body->GetLinearVelocity();
    const float speed = v.Length();
    if (speed > ZavoPhysicsWorld::kMaxLinearSpeed)
        body->SetLinearVelocity((ZavoPhysicsWorld::kMaxLinearSpeed / speed) * v);
    const float spin = body->GetAngularVelocity();
    if (std::fabs(spin) > ZavoPhysicsWorld::kMaxAngularSpeed)
        body->SetAngularVelocity(std::copysign(ZavoPhysicsWorld::kMaxAngularSpeed, spin));
}

ZavoPhysicsBody* BodyOf(b2Fixture* fixture)
{
    return reinterpret_cast<ZavoPhysicsBody*>(fixture->GetBody()->GetUserData().pointer);
}

}  // namespace

struct ZavoPhysicsWorld::Engine {
    explicit Engine(PF_Vector2 gravity) : world(ToEngine(gravity))
    {
        b2BodyDef def;
        ground = world.CreateBody(&def);
    }
    b2World world;
    b2Body* ground;  // the static body joints hold on to
    std::vector<std::pair<const void*, const void*>> touching;  // scratch of the sensor walk
};

ZavoPhysicsWorld::ZavoPhysicsWorld(PF_Vector2 gravity)
    : fEngine(std::make_unique<Engine>(Finite(gravity) ? gravity : PF_Vector2(0.0f, 0.0f)))
{
}

ZavoPhysicsWorld::~ZavoPhysicsWorld() = default;

bool ZavoPhysicsWorld::IsLocked() const
{
    return fEngine->world.IsLocked();
}

PF_Vector2 ZavoPhysicsWorld::Gravity() const
{
    const b2Vec2 g = fEngine->world.GetGravity();
    return PF_Vector2(g.x, g.y);
}

ZavoPhysicsBody* ZavoPhysicsWorld::CreateBody(PF_Vector2 position, float angle, bool isStatic)
{
    if (IsLocked() || !Finite(position) || !std::isfinite(angle))
        return nullptr;
    b2BodyDef def;
    // Bodies start static and become dynamic when a fixture gives them mass.
    def.type = b2_staticBody;
    def.position = ToEngine(position);
    def.angle = angle;
    b2Body* body = fEngine->world.CreateBody(&def);
    fBodies.push_back(std::make_unique<ZavoPhysicsBody>(body, this, isStatic));
    body->GetUserData().pointer = reinterpret_cast<uintptr_t>(fBodies.back().get());
    return fBodies.back().get();
}

ZavoPhysicsJoint* ZavoPhysicsWorld::CreatePivotJoint(ZavoPhysicsBody* body, PF_Vector2 anchor, bool motor,
                                                     float speed, float torque)
{
    if (!body || IsLocked() || !Finite(anchor) || !std::isfinite(speed) || !std::isfinite(torque))
        return nullptr;
    b2RevoluteJointDef def;
    def.Initialize(fEngine->ground, body->Engine(), ToEngine(anchor));
    def.enableMotor = motor;
    def.motorSpeed = speed;
    // The engine clamps its impulse between minus and plus this: below zero the
    // motor would push one way for ever, whatever its speed.
    def.maxMotorTorque = std::max(0.0f, torque);
    fJoints.push_back(
        std::make_unique<ZavoPhysicsJoint>(static_cast<b2RevoluteJoint*>(fEngine->world.CreateJoint(&def))));
    return fJoints.back().get();
}

ZavoPhysicsJoint* ZavoPhysicsWorld::CreateRevoluteJoint(ZavoPhysicsBody* first, ZavoPhysicsBody* second,
                                                        PF_Vector2 anchor, const Revolute& hinge)
{
    const bool finite = Finite(anchor) && std::isfinite(hinge.speed) && std::isfinite(hinge.torque) &&
                        std::isfinite(hinge.lower) && std::isfinite(hinge.upper);
    if (!first || first == second || IsLocked() || !finite)
        return nullptr;
    b2RevoluteJointDef def;
    def.Initialize(first->Engine(), second ? second->Engine() : fEngine->ground, ToEngine(anchor));
    def.collideConnected = false;
    def.enableMotor = hinge.motor;
    def.motorSpeed = hinge.speed;
    def.maxMotorTorque = std::max(0.0f, hinge.torque);
    def.enableLimit = hinge.limit;
    // The engine stops on a lower limit above the upper one.
    def.lowerAngle = std::min(hinge.lower, hinge.upper);
    def.upperAngle = std::max(hinge.lower, hinge.upper);
    fJoints.push_back(
        std::make_unique<ZavoPhysicsJoint>(static_cast<b2RevoluteJoint*>(fEngine->world.CreateJoint(&def))));
    return fJoints.back().get();
}

// The engine keeps no contact points for sensors and reports no persisting
// contacts: the points are worked out here, for touching sensor contacts that
// already touched before the previous step.
void ZavoPhysicsWorld::ReportPersistingSensorContacts()
{
    auto& now = fEngine->touching;
    now.clear();
    for (b2Contact* c = fEngine->world.GetContactList(); c; c = c->GetNext()) {
        b2Fixture* a = c->GetFixtureA();
        b2Fixture* b = c->GetFixtureB();
        if (!c->IsTouching() || a->IsSensor() == b->IsSensor())
            continue;
        const std::pair<const void*, const void*> key(a, b);
        now.push_back(key);
        if (!fContactHandler || !std::binary_search(fTouchingSensors.begin(), fTouchingSensors.end(), key))
            continue;
        const b2Transform& xa = a->GetBody()->GetTransform();
        const b2Transform& xb = b->GetBody()->GetTransform();
        b2Manifold manifold;
        c->Evaluate(&manifold, xa, xb);
        b2WorldManifold points;
        points.Initialize(&manifold, xa, a->GetShape()->m_radius, xb, b->GetShape()->m_radius);
        b2Fixture* sensor = a->IsSensor() ? a : b;
        b2Fixture* other = a->IsSensor() ? b : a;
        for (int i = 0; i < manifold.pointCount; ++i)
            fContactHandler->Persist(BodyOf(sensor), BodyOf(other), PF_Vector2(points.points[i].x, points.points[i].y));
    }
    std::sort(now.begin(), now.end());
    fTouchingSensors.swap(now);
}

void ZavoPhysicsWorld::Step(float seconds)
{
    if (!std::isfinite(seconds) || seconds <= 0.0f)
        return;
    ReportPersistingSensorContacts();
    fEngine->world.Step(seconds, kVelocityIterations, kPositionIterations);
    for (b2Body* body = fEngine->world.GetBodyList(); body; body = body->GetNext())
        CapSpeeds(body);
}
