#include "pf_audiosession.h"

#include <portaudio.h>

#include <mutex>

// The media library's own start of the sound system. The application's audio
// library (in the interface library) keeps its own flag: a program that links
// both starts PortAudio twice, which PortAudio counts.
bool PF_AudioSession::Start()
{
    static std::once_flag started;
    static bool available = false;
    std::call_once(started, [] { available = Pa_Initialize() == paNoError; });
    return available;
}
