#pragma once

#include "animval.h"
#include "animvec2.h"
#include "pf_vector2.h"

// The rigid-body settings of a layer, used when a group simulates its children.
struct ZavoPhysicsOptions {
    ZavoPhysicsOptions();
    ZavoPhysicsOptions(const ZavoPhysicsOptions&) = delete;
    ZavoPhysicsOptions& operator=(const ZavoPhysicsOptions& other);  // plain members and both channels

    bool fPhysicsEnabled = true;
    bool fStaticBody = false;
    bool fSleeping = false;
    int fRespawnInterval = 0;      // frames; 0 never respawns
    PF_Vector2 fInitialVelocity;   // layer units per frame
    float fDensity = 1.0f;
    float fFriction = 0.3f;
    float fRestitution = 0.5f;
    bool fPivotOnOrigin = false;
    bool fEnableMotor = false;
    AnimVal fMotorSpeed;           // radians per second, default pi
    float fMotorTorque = 10000.0f;
    bool fForceObject = false;
    AnimVec2 fForceVector;         // default (0, 1)
};
