/*
 * Exercises the physics shim through small worlds, one built per test or per case. Bodies start
 * without a shape and gain their mass from the shapes added to them, so most tests create a body,
 * add a polygon or circle, step the world and read the body back. Bad input is expected to come
 * back as false or a null pointer, while some values are corrected and the object is still made.
 * Apart from that, results count only after Step, which moves the bodies, limits their speeds and
 * calls the contact handler.
 */
#include "zavophysicsbody.h"
#include "zavophysicsjoint.h"
#include "zavophysicsworld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// The engine stops the program on polygons it cannot use; the shim refuses them.
TEST(ZavoPhysics, DegeneratePolygonsAreRefused)
{
    ZavoPhysicsWorld world(PF_Vector2(0.0f, -10.0f));
    ZavoPhysicsBody* body = world.CreateBody(PF_Vector2(0.0f, 0.0f), 0.0f, false);
    ASSERT_NE(body, nullptr);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const PF_Vector2 line[] = {{0, 0}, {1, 0}, {2, 0}};
    // Two pairs of corners lie only 0.001 apart. Once near-equal points are merged, two of the
    // four remain, and they enclose no area.
    const PF_Vector2 welded[] = {{0, 0}, {1, 0}, {1, 0.001f}, {0, 0.001f}};
    const PF_Vector2 twoPoints[] = {{0, 0}, {1, 1}};
    const PF_Vector2 notANumber[] = {{0, 0}, {1, 0}, {nan, 1}};
    EXPECT_FALSE(body->AddPolygon(line, 3, 1.0f, 0.3f, 0.5f));
    EXPECT_FALSE(body->AddPolygon(welded, 4, 1.0f, 0.3f, 0.5f));
    EXPECT_FALSE(body->AddPolygon(twoPoints, 2, 1.0f, 0.3f, 0.5f));
    EXPECT_FALSE(body->AddPolygon(notANumber, 3, 1.0f, 0.3f, 0.5f));
    EXPECT_EQ(world.CreateBody(PF_Vector2(nan, 0.0f), 0.0f, false), nullptr);
    EXPECT_FALSE(body->SetTransform(PF_Vector2(0.0f, 0.0f), std::numeric_limits<float>::infinity()));
    // Every polygon was refused, so the body has no shape and no mass, and it counts as static
    // although it was not created as such.
    EXPECT_TRUE(body->IsStatic());
}

TEST(ZavoPhysics, BodiesWithoutMassStayStatic)
{
    ZavoPhysicsWorld world(PF_Vector2(0.0f, -10.0f));
    ZavoPhysicsBody* massless = world.CreateBody(PF_Vector2(0.0f, 5.0f), 0.0f, false);
    const PF_Vector2 square[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    ASSERT_TRUE(massless->AddPolygon(square, 4, 0.0f, 0.3f, 0.5f));
    // At x = 3 its square spans 3 to 4 and clears the massless one at 0 to 1, so the two fall or
    // stay without touching.
    ZavoPhysicsBody* falling = world.CreateBody(PF_Vector2(3.0f, 5.0f), 0.0f, false);
    ASSERT_TRUE(falling->AddPolygon(square, 4, 1.0f, 0.3f, 0.5f));
    for (int i = 0; i < 10; ++i)
        world.Step(1.0f / 24.0f);
    EXPECT_TRUE(massless->IsStatic());
    EXPECT_FLOAT_EQ(massless->Position().y, 5.0f);
    EXPECT_LT(falling->Position().y, 5.0f);
}

TEST(ZavoPhysics, SpeedsAreCappedAfterEachStep)
{
    ZavoPhysicsWorld world(PF_Vector2(0.0f, 0.0f));
    ZavoPhysicsBody* body = world.CreateBody(PF_Vector2(0.0f, 0.0f), 0.0f, false);
    ASSERT_TRUE(body->AddCircle(PF_Vector2(0.0f, 0.0f), 0.5f, 1.0f, 0.3f, 0.5f));
    // The circle's mass is about 0.785 (pi * 0.5 * 0.5 at density 1), so this impulse asks for a
    // speed near 12,700. The test relies on kMaxLinearSpeed being lower than that.
    body->ApplyLinearImpulse(PF_Vector2(0.0f, 1.0e4f));
    body->SetAngularVelocity(1000.0f);
    world.Step(1.0f / 1000.0f);
    EXPECT_NEAR(body->LinearVelocity().y, ZavoPhysicsWorld::kMaxLinearSpeed, 1e-3);
}

// The engine keeps no persisting contacts for sensors: the shim reports a
// touching sensor contact from its second step on, with its points.
class CountingHandler : public ZavoContactHandler {
public:
    void Persist(ZavoPhysicsBody* sensor, ZavoPhysicsBody* other, PF_Vector2 point) override
    {
        // A later call overwrites the bodies and the point of an earlier one; only the count adds
        // up.
        ++fCalls;
        fSensor = sensor;
        fOther = other;
        fPoint = point;
    }
    int fCalls = 0;
    ZavoPhysicsBody* fSensor = nullptr;
    ZavoPhysicsBody* fOther = nullptr;
    PF_Vector2 fPoint;
};

TEST(ZavoPhysics, SensorContactsPersistFromTheirSecondStep)
{
    ZavoPhysicsWorld world(PF_Vector2(0.0f, 0.0f));
    CountingHandler handler;
    world.SetContactHandler(&handler);
    ZavoPhysicsBody* field = world.CreateBody(PF_Vector2(0.0f, 0.0f), 0.0f, true);
    ZavoPhysicsBody::Filter sensor;
    sensor.sensor = true;
    const PF_Vector2 square[] = {{-2, -2}, {2, -2}, {2, 2}, {-2, 2}};
    ASSERT_TRUE(field->AddPolygon(square, 4, 0.0f, 0.2f, 0.0f, sensor));
    // The ball spans x from 0 to 1, well inside the field's -2 to 2, and without gravity it stays
    // there, so the contact lasts through all three steps.
    ZavoPhysicsBody* ball = world.CreateBody(PF_Vector2(0.5f, 0.0f), 0.0f, false);
    ASSERT_TRUE(ball->AddCircle(PF_Vector2(0.0f, 0.0f), 0.5f, 1.0f, 0.3f, 0.0f));
    world.Step(1.0f / 240.0f);  // the contact begins
    world.Step(1.0f / 240.0f);  // first touching step: not yet persisting
    EXPECT_EQ(handler.fCalls, 0);
    world.Step(1.0f / 240.0f);
    // Only a lower bound, since one step may report several points of the same contact.
    EXPECT_GT(handler.fCalls, 0);
    EXPECT_EQ(handler.fSensor, field);
    EXPECT_EQ(handler.fOther, ball);
    EXPECT_TRUE(std::isfinite(handler.fPoint.x) && std::isfinite(handler.fPoint.y));
}

TEST(ZavoPhysics, RevoluteJointsRefuseBadValuesAndOrderTheirLimits)
{
    ZavoPhysicsWorld world(PF_Vector2(0.0f, -10.0f));
    ZavoPhysicsBody* a = world.CreateBody(PF_Vector2(0.0f, 0.0f), 0.0f, false);
    ZavoPhysicsBody* b = world.CreateBody(PF_Vector2(1.0f, 0.0f), 0.5f, false);
    ZavoPhysicsWorld::Revolute revolute;
    revolute.limit = true;
    // The limits are given the wrong way round; the joint must swap them to -0.5 and 0.5 rather
    // than refuse them.
    revolute.lower = 0.5f;
    revolute.upper = -0.5f;
    ZavoPhysicsJoint* joint = world.CreateRevoluteJoint(a, b, PF_Vector2(0.5f, 0.0f), revolute);
    ASSERT_NE(joint, nullptr);
    EXPECT_FLOAT_EQ(joint->LowerLimit(), -0.5f);
    EXPECT_FLOAT_EQ(joint->UpperLimit(), 0.5f);
    // The angle of b less that of a at creation: 0.5 - 0.
    EXPECT_FLOAT_EQ(joint->ReferenceAngle(), 0.5f);
    // The second body may be null, but the first may not, as the last check shows.
    EXPECT_NE(world.CreateRevoluteJoint(a, nullptr, PF_Vector2(0.0f, 0.0f), ZavoPhysicsWorld::Revolute()), nullptr);
    // The same settings made a joint above, so the speed alone causes the refusal.
    revolute.speed = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(world.CreateRevoluteJoint(a, b, PF_Vector2(0.5f, 0.0f), revolute), nullptr);
    EXPECT_EQ(world.CreateRevoluteJoint(a, a, PF_Vector2(0.5f, 0.0f), ZavoPhysicsWorld::Revolute()), nullptr);
    EXPECT_EQ(world.CreateRevoluteJoint(nullptr, b, PF_Vector2(0.5f, 0.0f), ZavoPhysicsWorld::Revolute()), nullptr);
}

// A motor may brake the pivot up to its torque; one given below none (from a
// script or a damaged file) brakes nothing instead of spinning the body ever faster.
TEST(ZavoPhysics, PivotMotorsTakeNoTorqueBelowNone)
{
    ZavoPhysicsWorld world(PF_Vector2(0.0f, 0.0f));
    ZavoPhysicsBody* body = world.CreateBody(PF_Vector2(0.0f, 0.0f), 0.0f, false);
    ASSERT_TRUE(body->AddCircle(PF_Vector2(0.0f, 0.0f), 0.5f, 1.0f, 0.3f, 0.5f));
    ZavoPhysicsJoint* joint = world.CreatePivotJoint(body, PF_Vector2(0.0f, 0.0f), true, 0.0f, -1000.0f);
    ASSERT_NE(joint, nullptr);
    EXPECT_EQ(joint->MaxMotorTorque(), 0.0f);
    for (int i = 0; i < 30; ++i)
        world.Step(1.0f / 30.0f);
    // Compared exactly: with no gravity and no starting spin, any turning could only come from the
    // motor.
    EXPECT_EQ(body->AngularVelocity(), 0.0f);
}

// A density far past any material (from a script or a damaged file), or a shape
// too large for its density, gave the engine an infinite mass, which stopped
// the program inside it; such a body now falls as a finite one or is refused.
TEST(ZavoPhysics, BodiesPastAnyMaterialStayFinite)
{
    struct Case {
        float size, density, friction, restitution;
    };
    // The shape's area is 2 * size * size. The first case gives a mass of 6e38 and the second an
    // area of 2e40, both beyond a float's 3.4e38; the third has an ordinary mass but extreme
    // friction and restitution.
    for (const Case c : {Case{1.0f, 3e38f, 0.3f, 0.5f}, Case{1e20f, 1.0f, 0.3f, 0.5f}, Case{1.0f, 1.0f, -1.0f, 3e38f}}) {
        SCOPED_TRACE(c.size * c.density);
        ZavoPhysicsWorld world(PF_Vector2(0.0f, -10.0f));
        ZavoPhysicsBody* floor = world.CreateBody(PF_Vector2(0.0f, -2.0f), 0.0f, true);
        const PF_Vector2 wide[] = {{-50, -1}, {50, -1}, {50, 0}, {-50, 0}};
        ASSERT_TRUE(floor->AddPolygon(wide, 4, 0.0f, 0.3f, 0.5f));
        ZavoPhysicsBody* body = world.CreateBody(PF_Vector2(0.0f, 0.0f), 0.3f, false);
        const float s = c.size;
        // The shape lies off the body's origin, so its centre of mass does too. The result of
        // adding it is ignored because refusal and a limited mass are both acceptable.
        const PF_Vector2 square[] = {{s, s}, {3 * s, s}, {3 * s, 2 * s}, {s, 2 * s}};
        (void)body->AddPolygon(square, 4, c.density, c.friction, c.restitution);
        // Two seconds in all, time enough for the size 1 body to drop about three units to the
        // floor's top at y = -2, where friction and restitution come into play.
        for (int i = 0; i < 60; ++i)
            world.Step(1.0f / 30.0f);
        EXPECT_TRUE(std::isfinite(body->Position().x) && std::isfinite(body->Position().y));
        EXPECT_TRUE(std::isfinite(body->Angle()));
    }
}
