#pragma once
#include "pf_point.h"

#include <memory>
#include <vector>

class PF_Handler;
class PF_Message;
class PF_Stopwatch;

using PFGestureRecognizerState = int;

// A gesture recogniser reads touch frames (one message per frame, listing the
// fingers and their touch states) and tells its handler when its gesture has
// happened. Finger times are seconds on the recogniser's own stopwatch,
// started when the recogniser is made. Main thread.
class PF_GestureRecognizer {
public:
    static constexpr PFGestureRecognizerState kReset = 0;
    static constexpr PFGestureRecognizerState kRecognized = 3;

    // One finger that touches or has lifted.
    struct FingerState {
        int fID = 0;
        float fStartTime = 0;  // 0: not known, the finger is not counted
        float fEndTime = 0;    // 0 while the finger touches
        PF_Point fStartPoint, fCurrentPoint, fEndPoint;  // kept at zero
    };

    PF_GestureRecognizer();
    virtual ~PF_GestureRecognizer();
    PF_GestureRecognizer(const PF_GestureRecognizer&) = delete;
    PF_GestureRecognizer& operator=(const PF_GestureRecognizer&) = delete;

    virtual const char* Type() const = 0;
    virtual void Reset();  // state 0, no fingers
    // Reads one touch frame; answers whether it completed the gesture.
    virtual bool HandleTouches(PF_Message* message) = 0;
    virtual void CancelTouches();
    virtual bool IsEnabled() const;
    virtual void SetEnabled(bool enabled);  // and resets
    virtual PFGestureRecognizerState State() const;
    virtual PF_Handler* Handler() const;
    virtual void SetHandler(PF_Handler* handler);  // not owned
    virtual int GestureStateMessageID() const;
    virtual void SetGestureStateMessageID(int what);  // 0 or less: no message
    virtual void SetState(PFGestureRecognizerState state);
    // Sends the handler a message with the state message id and this
    // recogniser under "GestureRecognizer".
    virtual void SendStateMessage();

protected:
    // SendStateMessage, answering false when the handler destroyed this
    // recogniser meanwhile (closing the view that owns it): nothing of it may
    // be touched then.
    bool SendStateMessageSurvives();
    // Seconds since the recogniser was made.
    float Now();
    // The last entry with that id, or null.
    FingerState* FindFinger(int id);
    FingerState* AddFinger(int id);
    const std::vector<std::unique_ptr<FingerState>>& Fingers() const { return fFingers; }

private:
    bool fEnabled = false;
    PF_Handler* fHandler = nullptr;
    int fStateMessageID = 0;
    PFGestureRecognizerState fState = kReset;
    std::vector<std::unique_ptr<FingerState>> fFingers;  // in order of first appearance
    std::unique_ptr<PF_Stopwatch> fClock;
    bool* fDestroyed = nullptr;  // set by the destructor while a state message is out
};
