/*
 * Start gives a path to a worker thread, the worker fills fSound and reports its request number,
 * and Take joins the worker before it moves the sound out, so fSound needs no lock.
 */
#include "librarysounddecoder.h"

#include "pf_audioextractor.h"

#include <system_error>

LibrarySoundDecoder::~LibrarySoundDecoder()
{
    Stop();
}

int LibrarySoundDecoder::Start(const std::string& path, std::function<void(int request)> decoded)
{
    Stop();
    // Cleared only after Stop has joined the old worker, which shares this flag and could
    // otherwise miss its stop.
    fStop = false;
    const int request = ++fRequest;
    try {
        fWorker = std::thread([this, path, request, decoded = std::move(decoded)] {
            fSound = std::make_unique<PF_AudioExtractor>(path.c_str(), false, &fStop);
            if (!fStop)
                decoded(request);
        });
    } catch (const std::system_error&) {
        return 0;
    }
    return request;
}

void LibrarySoundDecoder::Stop()
{
    fStop = true;
    if (fWorker.joinable())
        fWorker.join();
    fSound.reset();
}

std::unique_ptr<PF_AudioExtractor> LibrarySoundDecoder::Take(int request)
{
    // Joining leaves the worker unjoinable, so a second Take of the same number gives null.
    // `decoded` must not call this itself, as it runs on the thread being joined.
    if (request != fRequest || !fWorker.joinable())
        return nullptr;
    fWorker.join();  // it has nothing left to do but return
    return std::move(fSound);
}
