/*
 * Initialises PortAudio once per process; later calls return the first result, even a failure.
 */
#include "pf_audiosession.h"

#include <portaudio.h>

#include <mutex>

bool gAudioAvailable = false;

bool PF_AudioSession::Start()
{
    static std::once_flag started;
    std::call_once(started, [] { gAudioAvailable = Pa_Initialize() == paNoError; });
    return gAudioAvailable;
}
