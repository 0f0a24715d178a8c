#include "pf_modalruns_qt.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

struct Run {
    int fID;
    std::function<void()> fDismiss;
};

struct Waiting {
    QPointer<QObject> fContext;
    std::function<void()> fThen;
};

struct State {
    std::vector<Run> fRuns;  // innermost last
    std::vector<Waiting> fWaiting;  // for the end of the runs
    int fNextID = 1;
    bool fEnding = false;
    std::function<void()> fThen;
};

State& Runs()
{
    static State state;
    return state;
}

// Dismissed from the loop: a run that is only starting has no loop to end yet,
// and one that ended meanwhile is no longer found.
void PostDismiss(int id)
{
    QTimer::singleShot(0, QCoreApplication::instance(), [id] {
        const std::vector<Run>& runs = Runs().fRuns;
        const auto found = std::find_if(runs.begin(), runs.end(), [id](const Run& run) { return run.fID == id; });
        if (found != runs.end() && found->fDismiss)
            std::function<void()>(found->fDismiss)();
    });
}

// `then` runs from the loop when no run is open by then; a run that started in
// the meantime is ended first.
void PostThen(std::function<void()> then)
{
    QTimer::singleShot(0, QCoreApplication::instance(), [then = std::move(then)] {
        if (PFi_ModalRuns::Running())
            PFi_ModalRuns::EndAll(then);
        else
            then();
    });
}

// A run that starts before the loop gets to them keeps them waiting for its end.
void PostWaiting()
{
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        if (PFi_ModalRuns::Running())
            return;
        for (Waiting& waiting : std::exchange(Runs().fWaiting, {})) {
            if (waiting.fContext)
                waiting.fThen();
        }
    });
}

}  // namespace

PFi_ModalRuns::Scope::Scope(std::function<void()> dismiss) : fID(Runs().fNextID++)
{
    Runs().fRuns.push_back({fID, std::move(dismiss)});
    if (Runs().fEnding)
        PostDismiss(fID);
}

PFi_ModalRuns::Scope::~Scope()
{
    State& state = Runs();
    std::erase_if(state.fRuns, [this](const Run& run) { return run.fID == fID; });
    if (state.fRuns.empty() && !state.fWaiting.empty())
        PostWaiting();
    if (!state.fRuns.empty() || !state.fEnding)
        return;
    state.fEnding = false;
    if (auto then = std::exchange(state.fThen, nullptr))
        PostThen(std::move(then));
}

bool PFi_ModalRuns::Running()
{
    return !Runs().fRuns.empty();
}

void PFi_ModalRuns::WhenNoneRuns(QObject* context, std::function<void()> then)
{
    State& state = Runs();
    state.fWaiting.push_back({context, std::move(then)});
    if (state.fRuns.empty())
        PostWaiting();
}

void PFi_ModalRuns::EndAll(std::function<void()> then)
{
    State& state = Runs();
    if (state.fRuns.empty()) {
        PostThen(std::move(then));
        return;
    }
    state.fThen = std::move(then);
    state.fEnding = true;
    for (auto run = state.fRuns.rbegin(); run != state.fRuns.rend(); ++run)
        PostDismiss(run->fID);
}
