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
