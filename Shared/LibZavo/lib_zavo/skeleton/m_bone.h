#pragma once

#include "animbool.h"
#include "animval.h"
#include "pf_matrix.h"
#include "pf_string.h"
#include "pf_vector2.h"

// One bone of a skeleton. So far only what the layer base reads: its name,
// parent, angle channel (which holds the smart-bone actions), evaluated angle,
// scale, position and constraints, and the smart-bone lookup cache.
class M_Bone {
public:
    M_Bone() = default;
    M_Bone(const M_Bone&) = delete;
    M_Bone& operator=(const M_Bone&) = delete;

    // Visible through its bone groups; so far a bone is hidden by one flag.
    bool IsGroupVisible(bool) const { return !fGroupHidden; }
    bool fGroupHidden = false;

    PF_String fName;
    int fParent = -1;
    AnimVal fAnimAngle;
    float fAngle = 0.0f;   // evaluated angle
    float fScale = 1.0f;
    PF_Vector2 fPos;
    AnimVal fTargetBone;
    bool fConstraints = false;
    float fMinConstraint = 0.0f;
    float fMaxConstraint = 0.0f;
    AnimBool fBoneDynamics;
    float fStrength = 1.0f;
    PF_Matrix fPtMatrix;   // maps a bound point from rest to current position
    bool fFlexiEnabled = true;

    // Smart-bone lookups, for the main and the second action: angle at the last
    // lookup and the action frame found then.
    float fSmartLastAngle[2] = {1e30f, 1e30f};
    int fSmartFrame[2] = {0, 0};
    int fEvalStamp = -1;  // -1: evaluate again
};
