/*
 * Keeps one process-wide queue of scripted answers and plays them against modal runs. The factory
 * functions build an answer through Make, Push appends it, and Answer matches the front one with
 * the run's kind, takes it off and lets Apply call the run's hook. Activate empties the queue, so
 * it has to come before the pushes it is meant to serve. Nothing here locks.
 */
#include "pf_modalanswers.h"

#include <utility>

namespace {

struct Queue {
    bool fActive = false;
    bool fSplashShows = false;  // while active
    PF_ModalAnswers::Complaint fComplaint;
    std::deque<PF_ModalAnswer> fAnswers;
};

Queue& TheQueue()
{
    static Queue queue;
    return queue;
}

PF_ModalAnswer Make(const char* kind, PF_ModalAnswer::Action action)
{
    PF_ModalAnswer answer;
    answer.fKind = kind ? kind : "";
    answer.fAction = action;
    return answer;
}

// A hook that is set is called and the function returns at once; an action whose hook is unset
// breaks out of the switch and ends in fCancel, so a Button answer on a run without fPressButton
// cancels it.
void Apply(const PF_ModalAnswer& answer, PF_ModalRun& run)
{
    switch (answer.fAction) {
    case PF_ModalAnswer::Action::Button:
        if (run.fPressButton)
            return run.fPressButton(answer.fNumber);
        break;
    case PF_ModalAnswer::Action::Path:
        if (run.fChoosePath)
            return run.fChoosePath(answer.fPath.c_str());
        break;
    case PF_ModalAnswer::Action::EndCode:
        if (run.fEnd)
            return run.fEnd(answer.fNumber);
        break;
    case PF_ModalAnswer::Action::Callback:
        if (answer.fCallback)
            return answer.fCallback(run);
        break;
    case PF_ModalAnswer::Action::Cancel:
        break;
    }
    if (run.fCancel)
        run.fCancel();
}

}  // namespace

PF_ModalAnswer PF_ModalAnswer::Button(const char* kind, int index)
{
    PF_ModalAnswer answer = Make(kind, Action::Button);
    answer.fNumber = index;
    return answer;
}

PF_ModalAnswer PF_ModalAnswer::Path(const char* kind, const char* path)
{
    PF_ModalAnswer answer = Make(kind, Action::Path);
    answer.fPath = path ? path : "";
    return answer;
}

PF_ModalAnswer PF_ModalAnswer::Cancel(const char* kind)
{
    return Make(kind, Action::Cancel);
}

PF_ModalAnswer PF_ModalAnswer::EndCode(const char* kind, int code)
{
    PF_ModalAnswer answer = Make(kind, Action::EndCode);
    answer.fNumber = code;
    return answer;
}

PF_ModalAnswer PF_ModalAnswer::Callback(const char* kind, std::function<void(PF_ModalRun&)> callback)
{
    PF_ModalAnswer answer = Make(kind, Action::Callback);
    answer.fCallback = std::move(callback);
    return answer;
}

void PF_ModalAnswers::Activate(Complaint complaint)
{
    Queue& queue = TheQueue();
    // Read before the move below, which leaves the parameter's content unspecified. An active
    // queue thus has a callable fComplaint, which Answer relies on when it calls it unchecked.
    queue.fActive = static_cast<bool>(complaint);
    queue.fComplaint = std::move(complaint);
    queue.fAnswers.clear();
    queue.fSplashShows = false;
}

bool PF_ModalAnswers::IsActive()
{
    return TheQueue().fActive;
}

void PF_ModalAnswers::LetSplashShow(bool show)
{
    TheQueue().fSplashShows = show;
}

bool PF_ModalAnswers::SplashShows()
{
    return !TheQueue().fActive || TheQueue().fSplashShows;
}

void PF_ModalAnswers::Push(PF_ModalAnswer answer)
{
    TheQueue().fAnswers.push_back(std::move(answer));
}

size_t PF_ModalAnswers::Pending()
{
    return TheQueue().fAnswers.size();
}

void PF_ModalAnswers::Answer(PF_ModalRun& run)
{
    Queue& queue = TheQueue();
    if (!queue.fActive)
        return;
    // A mismatched answer stays at the front: an alert that meets a queued save answer is
    // cancelled, and the save answer still waits for the next run.
    if (queue.fAnswers.empty() || queue.fAnswers.front().fKind != run.fKind) {
        const std::string expected = queue.fAnswers.empty() ? "no answer" : "an answer for " + queue.fAnswers.front().fKind;
        queue.fComplaint("a modal " + run.fKind + " ran with " + expected + " queued");
        if (run.fCancel)
            run.fCancel();
        return;
    }
    // Taken off before it runs: a callback may start a nested run of its own.
    const PF_ModalAnswer answer = std::move(queue.fAnswers.front());
    // The local owns the callback, so it outlives this pop and even an Activate that clears the
    // queue while it runs.
    queue.fAnswers.pop_front();
    Apply(answer, run);
}
