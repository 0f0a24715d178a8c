#pragma once

// The sound system (PortAudio), started on first use: nothing opens or probes an
// audio device until something plays or records.
class PF_AudioSession {
public:
    PF_AudioSession() = delete;

    // Starts the sound system once; true while it is available.
    static bool Start();
    // Recording needs no permission on this platform; kept for the recording window.
    static void RequestAudioInputAccess() {}
};
