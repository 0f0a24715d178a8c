#include "pf_fivefingerholdgesturerecognizer.h"

#include "pf_message.h"

#include <string>

namespace {

constexpr int kTouchBegins = 1;
constexpr int kTouchContinues = 2;
constexpr int kTouchEnds = 3;
constexpr int kFingers = 5;

}  // namespace

PF_FiveFingerHoldGestureRecognizer::PF_FiveFingerHoldGestureRecognizer() = default;

const char* PF_FiveFingerHoldGestureRecognizer::Type() const
{
    return "FiveFingerHold";
}

void PF_FiveFingerHoldGestureRecognizer::ReadTouches(const PF_Message& message)
{
    int count = 0;
    message.Get("FingerCount", &count);
    for (int i = 0; i < count; ++i) {
        int id = 0, touch = 0;
        if (!message.Get(("FingerID_" + std::to_string(i)).c_str(), &id) ||
            !message.Get(("TouchState_" + std::to_string(i)).c_str(), &touch))
            continue;
        const float now = Now();
        FingerState* finger = FindFinger(id);
        switch (touch) {
        case kTouchBegins:
            if (!finger)
                finger = AddFinger(id);
            finger->fEndTime = 0;
            finger->fStartTime = now;
            break;
        case kTouchContinues:
            if (!finger)
                AddFinger(id)->fStartTime = now;  // first seen in the middle of its touch
            break;
        case kTouchEnds:
            if (finger)
                finger->fEndTime = now;
            break;
        default:
            break;
        }
    }
}

bool PF_FiveFingerHoldGestureRecognizer::HandleTouches(PF_Message* message)
{
    if (!IsEnabled())
        return false;
    if (message)
        ReadTouches(*message);
    int active = 0, ended = 0, qualified = 0;
    for (const auto& finger : Fingers()) {
        if (finger->fStartTime == 0)
            continue;
        if (finger->fEndTime == 0) {
            ++active;
            continue;
        }
        ++ended;
        const float hold = finger->fEndTime - finger->fStartTime;
        if (hold > fMaximumHold)
            return false;  // held too long: nothing counts until that finger starts anew
        if (hold >= fMinimumHold)
            ++qualified;
    }
    bool recognized = false;
    if (qualified == kFingers) {
        SetState(kRecognized);
        SendStateMessage();
        Reset();
        recognized = true;
    }
    if (ended > kFingers || active > kFingers || active == 0)
        Reset();
    return recognized;
}
