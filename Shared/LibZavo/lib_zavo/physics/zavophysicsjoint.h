#pragma once

class b2RevoluteJoint;

// A pivot joint that may drive its body with a motor and hold it within limits.
class ZavoPhysicsJoint {
public:
    explicit ZavoPhysicsJoint(b2RevoluteJoint* joint) : fJoint(joint) {}
    void SetMotorSpeed(float speed);
    float MotorSpeed() const;
    float MaxMotorTorque() const;
    bool IsMotorEnabled() const;
    bool IsLimitEnabled() const;
    float LowerLimit() const;
    float UpperLimit() const;
    float ReferenceAngle() const;
    // The second body's angle less the first's, less the reference angle.
    float JointAngle() const;

private:
    b2RevoluteJoint* fJoint;  // owned by the engine's world
};
