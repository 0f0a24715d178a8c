/*
 * Holds the finger list, clock and state that a concrete recogniser builds on. The subclass finds
 * or adds fingers by id, stamps them with Now, then sets the state and messages the handler. Reset
 * drops the list, so finger pointers obtained earlier must not be used after it.
 */
#include "pf_gesturerecognizer.h"

#include "pf_handler.h"
#include "pf_message.h"
#include "pf_stopwatch.h"

PF_GestureRecognizer::PF_GestureRecognizer() : fClock(std::make_unique<PF_Stopwatch>())
{
    fFingers.reserve(4);
    fClock->Start();
    // During construction this runs SetEnabled and Reset as defined here, not a subclass's
    // override.
    SetEnabled(true);
}

PF_GestureRecognizer::~PF_GestureRecognizer()
{
    if (fDestroyed)
        *fDestroyed = true;
    fClock->Stop();
}

void PF_GestureRecognizer::Reset()
{
    SetState(kReset);
    fFingers.clear();
}

void PF_GestureRecognizer::CancelTouches()
{
    Reset();
}

bool PF_GestureRecognizer::IsEnabled() const
{
    return fEnabled;
}

void PF_GestureRecognizer::SetEnabled(bool enabled)
{
    fEnabled = enabled;
    Reset();
}

PFGestureRecognizerState PF_GestureRecognizer::State() const
{
    return fState;
}

PF_Handler* PF_GestureRecognizer::Handler() const
{
    return fHandler;
}

void PF_GestureRecognizer::SetHandler(PF_Handler* handler)
{
    fHandler = handler;
}

int PF_GestureRecognizer::GestureStateMessageID() const
{
    return fStateMessageID;
}

void PF_GestureRecognizer::SetGestureStateMessageID(int what)
{
    fStateMessageID = what;
}

void PF_GestureRecognizer::SetState(PFGestureRecognizerState state)
{
    fState = state;
}

void PF_GestureRecognizer::SendStateMessage()
{
    if (!fHandler || fStateMessageID <= 0)
        return;
    PF_Message message(fStateMessageID);
    message.SetPtr("GestureRecognizer", this);
    fHandler->SendMessage(&message);
}

bool PF_GestureRecognizer::SendStateMessageSurvives()
{
    bool destroyed = false;
    bool* outer = fDestroyed;
    fDestroyed = &destroyed;
    SendStateMessage();
    if (destroyed) {
        // The destructor set only the innermost flag, so a nested send passes the news to the one
        // around it, using locals alone.
        if (outer)
            *outer = true;
        return false;
    }
    fDestroyed = outer;
    return true;
}

float PF_GestureRecognizer::Now()
{
    return fClock->ElapsedTime();
}

PF_GestureRecognizer::FingerState* PF_GestureRecognizer::FindFinger(int id)
{
    // Searched from the back, so of two entries with one id the later wins.
    for (auto it = fFingers.rbegin(); it != fFingers.rend(); ++it) {
        if ((*it)->fID == id)
            return it->get();
    }
    return nullptr;
}

PF_GestureRecognizer::FingerState* PF_GestureRecognizer::AddFinger(int id)
{
    // Each finger has its own allocation, so its pointer stays good when the list grows past the
    // reserved four.
    fFingers.push_back(std::make_unique<FingerState>());
    fFingers.back()->fID = id;
    return fFingers.back().get();
}
