/*
 * Answers questions about files from a table of remembered facts and leaves the file system to one
 * detached thread. The questions go through Known, which returns what the table holds now and
 * queues the path if that is out of date; Run takes paths off the queue and LookUp writes the
 * answers back. The lock in State guards the table, the queue and the callback, and is not held
 * while a file is examined.
 */
#include "layermediafacts.h"

#include "imagelayer.h"
#include "pf_path.h"

#include <sys/stat.h>

#include <atomic>
#include <system_error>

namespace {

std::atomic<LayerMediaFacts::Observer> gObserver{nullptr};

}  // namespace

LayerMediaFacts::LayerMediaFacts(std::function<void()> changed) : fState(std::make_shared<State>())
{
    fState->changed = std::move(changed);
}

// The thread keeps the state alive while it waits for its file system.
LayerMediaFacts::~LayerMediaFacts()
{
    {
        // Set under the lock, the flag cannot slip in between Run's test and its sleep. Clearing
        // the callback under it too means that no call to it can start or still be running once
        // the destructor has returned.
        const std::lock_guard<std::mutex> hold(fState->lock);
        fState->stopping = true;
        fState->changed = nullptr;
    }
    fState->wake.notify_all();
}

bool LayerMediaFacts::IsMissing(const PF_Path& path)
{
    return !path.IsEmpty() && Known(path).missing;
}

bool LayerMediaFacts::IsMovie(const PF_Path& path)
{
    return !path.IsEmpty() && Known(path).movie;
}

uint32_t LayerMediaFacts::ModificationTime(const PF_Path& path)
{
    return path.IsEmpty() ? 0 : Known(path).modified;
}

void LayerMediaFacts::Renew()
{
    const std::lock_guard<std::mutex> hold(fState->lock);
    for (auto& [path, facts] : fState->facts) {
        facts.current = false;
        // A path already asked for may be answered with facts from before this call, so that
        // answer is stored as not current and the next question queues the path again.
        facts.renewed = facts.asked;
    }
}

bool LayerMediaFacts::Busy()
{
    const std::lock_guard<std::mutex> hold(fState->lock);
    for (const auto& [path, facts] : fState->facts)
        if (facts.asked)
            return true;
    return false;
}

LayerMediaFacts::Observer LayerMediaFacts::SetObserver(Observer observer)
{
    return gObserver.exchange(observer);
}

// The thread starts with the first question: a panel with no media looks up nothing.
LayerMediaFacts::Facts LayerMediaFacts::Known(const PF_Path& path)
{
    bool queued = false;
    Facts known;
    {
        const std::lock_guard<std::mutex> hold(fState->lock);
        Facts& facts = fState->facts[path.Buffer()];
        known = facts;
        if (!facts.current && !facts.asked) {
            if (!fStarted) {
                // If no thread can be started the path stays unasked, so the next question tries
                // again.
                try {
                    std::thread(Run, fState).detach();
                    fStarted = true;
                } catch (const std::system_error&) {
                    return known;  // the rows show the files as present
                }
            }
            // Keeps further questions from queueing the same path again until LookUp clears the
            // flag.
            facts.asked = true;
            fState->queue.emplace_back(path.Buffer());
            queued = true;
        }
    }
    if (queued)
        fState->wake.notify_one();
    return known;
}

void LayerMediaFacts::Run(std::shared_ptr<State> state)
{
    for (;;) {
        std::string path;
        {
            std::unique_lock<std::mutex> hold(state->lock);
            state->wake.wait(hold, [&] { return state->stopping || !state->queue.empty(); });
            if (state->stopping)
                return;
            path = std::move(state->queue.front());
            state->queue.pop_front();
        }
        LookUp(*state, path);
    }
}

void LayerMediaFacts::LookUp(State& state, const std::string& path)
{
    if (Observer observer = gObserver.load())
        observer(path.c_str());
    const PF_Path file(path.c_str());
    const bool missing = !file.FileExists();
    const bool movie = ImageLayer::IsMoviePath(file);
    struct stat info;
    const bool plain = stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
    const uint32_t modified = plain ? static_cast<uint32_t>(info.st_mtime) : 0;
    const std::lock_guard<std::mutex> hold(state.lock);
    Facts& facts = state.facts[path];
    const bool differs = facts.missing != missing || facts.movie != movie || facts.modified != modified;
    facts = Facts{missing, movie, modified, !facts.renewed, false, false};
    // Runs with the lock held, so the callback must not ask this object anything: the mutex is not
    // recursive.
    if (differs && state.changed)
        state.changed();
}
