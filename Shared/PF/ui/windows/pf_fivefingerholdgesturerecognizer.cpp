#include "pf_fivefingerholdgesturerecognizer.h"

#include "pf_message.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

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

// The finger numbers below the count that the frame lists an id for, in
// order. A frame names each finger by key, so a count far above its keys
// (two billion in a damaged frame) costs no more than the keys it has.
std::vector<int> PF_FiveFingerHoldGestureRecognizer::ListedFingers(const PF_Message& message)
{
    int count = 0;
    message.Get("FingerCount", &count);
    const std::string prefix = "FingerID_";
    std::vector<int> listed;
    for (int k = 0; k < message.CountKeys(); ++k) {
        const std::string key = message.GetKeyName(k);
        if (key.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string number = key.substr(prefix.size());
        const long long i = std::strtoll(number.c_str(), nullptr, 10);
        if (i >= 0 && i < count && number == std::to_string(i))
            listed.push_back(static_cast<int>(i));
    }
    std::sort(listed.begin(), listed.end());
    listed.erase(std::unique(listed.begin(), listed.end()), listed.end());
    return listed;
}

void PF_FiveFingerHoldGestureRecognizer::ReadTouches(const PF_Message& message)
{
    for (const int i : ListedFingers(message)) {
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

// A finger held too long spoils the gesture it took part in: nothing counts
// while any finger still touches. Once all have lifted the gesture is over,
// and the next touches start afresh; touch ids are seldom reused, so waiting
// for that finger to touch again would block recognition for good and keep
// every later touch listed.
bool PF_FiveFingerHoldGestureRecognizer::EndBlockedGesture()
{
    const auto& fingers = Fingers();
    const bool touching = std::any_of(fingers.begin(), fingers.end(), [](const auto& finger) {
        return finger->fStartTime != 0 && finger->fEndTime == 0;
    });
    if (!touching)
        Reset();
    return false;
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
            return EndBlockedGesture();
        if (hold >= fMinimumHold)
            ++qualified;
    }
    bool recognized = false;
    if (qualified == kFingers) {
        SetState(kRecognized);
        if (!SendStateMessageSurvives())
            return true;  // the handler closed what held this recogniser
        Reset();
        recognized = true;
    }
    if (ended > kFingers || active > kFingers || active == 0)
        Reset();
    return recognized;
}
