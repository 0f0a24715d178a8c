#pragma once
#include "pf_gesturerecognizer.h"

// Five fingers that each touch and lift again after a hold of one to four
// seconds. A hold longer than that blocks recognition until that finger
// touches anew, every finger has lifted or the recogniser is reset.
class PF_FiveFingerHoldGestureRecognizer : public PF_GestureRecognizer {
public:
    PF_FiveFingerHoldGestureRecognizer();

    const char* Type() const override;
    // Touch frames carry "FingerCount" and, per finger i, "FingerID_i" and
    // "TouchState_i" (1 begins, 2 continues, 3 ends).
    bool HandleTouches(PF_Message* message) override;

private:
    static std::vector<int> ListedFingers(const PF_Message& message);
    void ReadTouches(const PF_Message& message);
    bool EndBlockedGesture();

    float fMinimumHold = 1.0f;  // seconds
    float fMaximumHold = 4.0f;
};
