#include "zavophysicsjoint.h"

#include <box2d/box2d.h>

#include <cmath>

void ZavoPhysicsJoint::SetMotorSpeed(float speed)
{
    if (std::isfinite(speed))
        fJoint->SetMotorSpeed(speed);
}

float ZavoPhysicsJoint::MotorSpeed() const
{
    return fJoint->GetMotorSpeed();
}

float ZavoPhysicsJoint::MaxMotorTorque() const
{
    return fJoint->GetMaxMotorTorque();
}

bool ZavoPhysicsJoint::IsMotorEnabled() const
{
    return fJoint->IsMotorEnabled();
}

bool ZavoPhysicsJoint::IsLimitEnabled() const
{
    return fJoint->IsLimitEnabled();
}

float ZavoPhysicsJoint::LowerLimit() const
{
    return fJoint->GetLowerLimit();
}

float ZavoPhysicsJoint::UpperLimit() const
{
    return fJoint->GetUpperLimit();
}

float ZavoPhysicsJoint::ReferenceAngle() const
{
    return fJoint->GetReferenceAngle();
}

float ZavoPhysicsJoint::JointAngle() const
{
    return fJoint->GetJointAngle();
}
