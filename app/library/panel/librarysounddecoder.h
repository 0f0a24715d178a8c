#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

class PF_AudioExtractor;

// Decodes the library's preview sound on a thread of its own, so that a long
// sound, or one on a slow share, never holds up the window. One sound at a
// time: a new request stops the one under way.
class LibrarySoundDecoder {
public:
    LibrarySoundDecoder() = default;
    ~LibrarySoundDecoder();  // stops the decoding under way and waits for it
    LibrarySoundDecoder(const LibrarySoundDecoder&) = delete;
    LibrarySoundDecoder& operator=(const LibrarySoundDecoder&) = delete;

    // Starts decoding `path`; `decoded` is called on the worker with the
    // request's number once its sound can be taken. The request's number, or
    // 0 when no worker could start.
    int Start(const std::string& path, std::function<void(int request)> decoded);
    // Stops the decoding under way, if any: its sound is never handed over.
    void Stop();
    // The sound of `request`, once: null for an earlier request's or a stopped one.
    std::unique_ptr<PF_AudioExtractor> Take(int request);
    // A request was started and its sound not yet taken or stopped.
    bool Busy() const { return fWorker.joinable(); }

private:
    std::atomic<bool> fStop {false};
    std::unique_ptr<PF_AudioExtractor> fSound;  // written by the worker, read after joining it
    int fRequest = 0;
    std::thread fWorker;
};
