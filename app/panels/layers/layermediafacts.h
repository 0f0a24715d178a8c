#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

class PF_Path;

// What the layers panel shows of its layers' files (whether each is there,
// whether a picture layer's file plays as a movie, and when a referenced
// document last changed), looked up on a thread of its
// own: media on a share that has gone slow or quiet never holds up a layout. A
// path not looked up yet counts as present and as no movie; an answer that
// differs from the one shown calls `changed`, on the looking thread, so that the
// rows are drawn again.
class LayerMediaFacts {
public:
    explicit LayerMediaFacts(std::function<void()> changed);
    ~LayerMediaFacts();  // never waits for a file system that does not answer
    LayerMediaFacts(const LayerMediaFacts&) = delete;
    LayerMediaFacts& operator=(const LayerMediaFacts&) = delete;

    bool IsMissing(const PF_Path& path);
    bool IsMovie(const PF_Path& path);
    // Seconds since the epoch; 0 for a folder or a path not looked up yet.
    uint32_t ModificationTime(const PF_Path& path);
    // The files may have changed: each path is looked up again when next asked
    // about, and its old answer is shown until then.
    void Renew();
    // Whether a path waits or is being looked up.
    bool Busy();

    // Tests: called with each path on the thread that looks it up. Returns the previous one.
    using Observer = void (*)(const char* path);
    static Observer SetObserver(Observer observer);

private:
    struct Facts {
        bool missing = false;
        bool movie = false;
        uint32_t modified = 0;
        bool current = false;  // looked up since the last Renew
        bool asked = false;    // waiting or being looked up
        bool renewed = false;  // Renew came while it was being looked up
    };
    // Shared with the looking thread, which may outlive the panel.
    struct State {
        std::mutex lock;
        std::condition_variable wake;
        std::unordered_map<std::string, Facts> facts;
        std::deque<std::string> queue;
        std::function<void()> changed;
        bool stopping = false;
    };

    Facts Known(const PF_Path& path);
    static void Run(std::shared_ptr<State> state);
    static void LookUp(State& state, const std::string& path);

    std::shared_ptr<State> fState;
    bool fStarted = false;
};
