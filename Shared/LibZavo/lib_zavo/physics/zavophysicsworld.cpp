#include "zavophysicsworld.h"

#include "zavophysicsbody.h"
#include "zavophysicsjoint.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kVelocityIterations = 10;
constexpr int kPositionIterations = 10;

bool Finite(PF_Vector2 v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}

b2Vec2 ToEngine(PF_Vector2 v)
{
    return b2Vec2(v.x, v.y);
}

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

}  // namespace

struct ZavoPhysicsWorld::Engine {
    explicit Engine(PF_Vector2 gravity) : world(ToEngine(gravity))
    {
        b2BodyDef def;
        ground = world.CreateBody(&def);
    }
    b2World world;
    b2Body* ground;  // the static body joints hold on to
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

ZavoPhysicsBody* ZavoPhysicsWorld::CreateBody(PF_Vector2 position, float angle, bool isStatic)
{
    if (IsLocked() || !Finite(position) || !std::isfinite(angle))
        return nullptr;
    b2BodyDef def;
    // Bodies start static and become dynamic when a fixture gives them mass.
    def.type = b2_staticBody;
    def.position = ToEngine(position);
    def.angle = angle;
    def.userData.pointer = isStatic ? 1 : 0;
    b2Body* body = fEngine->world.CreateBody(&def);
    fBodies.push_back(std::make_unique<ZavoPhysicsBody>(body, this));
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
    def.maxMotorTorque = torque;
    fJoints.push_back(
        std::make_unique<ZavoPhysicsJoint>(static_cast<b2RevoluteJoint*>(fEngine->world.CreateJoint(&def))));
    return fJoints.back().get();
}

void ZavoPhysicsWorld::Step(float seconds)
{
    if (!std::isfinite(seconds) || seconds <= 0.0f)
        return;
    fEngine->world.Step(seconds, kVelocityIterations, kPositionIterations);
    for (b2Body* body = fEngine->world.GetBodyList(); body; body = body->GetNext())
        CapSpeeds(body);
}
