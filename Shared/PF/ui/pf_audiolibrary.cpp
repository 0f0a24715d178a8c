/*
 * Starts PortAudio on demand and ends it again, with one lock held around both so that threads
 * asking together cause a single start. The outcome lives in the global gAudioAvailable, while
 * gTried remembers a failed attempt until Stop clears it.
 */
#include "pf_audiolibrary.h"

#include "pf_appdelegate.h"

#include <alsa/error.h>
#include <jack/jack.h>
#include <portaudio.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

std::mutex gLock;
bool gTried = false;

// Unset, empty and "0" mean quiet; other values, "00" included, mean verbose.
bool IsVerbose()
{
    const char* verbose = std::getenv("ZAVO_VERBOSE");
    return verbose && *verbose && std::strcmp(verbose, "0") != 0;
}

void IgnoreAlsaReport(const char*, int, const char*, int, const char*, ...) {}

void IgnoreJackReport(const char*) {}

// The sound libraries print to standard error through handlers of their own,
// which these replace for the life of the process.
void QuietSoundLibraries()
{
    snd_lib_error_set_handler(IgnoreAlsaReport);
    jack_set_error_function(IgnoreJackReport);
    jack_set_info_function(IgnoreJackReport);
}

} // namespace

bool PF_AudioLibrary::Start()
{
    std::lock_guard<std::mutex> lock(gLock);
    if (!gTried) {
        gTried = true;
        // The handlers must be in place before Pa_Initialize, whose device probing sets off the
        // reports.
        if (!IsVerbose())
            QuietSoundLibraries();
        gAudioAvailable = Pa_Initialize() == paNoError;
    }
    return gAudioAvailable;
}

bool PF_AudioLibrary::IsStarted()
{
    std::lock_guard<std::mutex> lock(gLock);
    return gAudioAvailable;
}

void PF_AudioLibrary::Stop()
{
    std::lock_guard<std::mutex> lock(gLock);
    if (gAudioAvailable)
        Pa_Terminate();
    gAudioAvailable = false;
    gTried = false;
}
