#pragma once

class b2RevoluteJoint;

// A pivot joint that may drive its body with a motor.
class ZavoPhysicsJoint {
public:
    explicit ZavoPhysicsJoint(b2RevoluteJoint* joint) : fJoint(joint) {}
    void SetMotorSpeed(float speed);
    float MotorSpeed() const;

private:
    b2RevoluteJoint* fJoint;  // owned by the engine's world
};
