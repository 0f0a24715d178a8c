#pragma once

// The audio library (PortAudio) for playback and recording. It starts on first
// use, not with the program: starting probes every sound device, which takes
// time and makes the sound libraries underneath (ALSA, JACK) report each
// device they cannot open. Their reports stay off the terminal unless the
// environment asks for them with ZAVO_VERBOSE (set and not "0").
class PF_AudioLibrary {
public:
    PF_AudioLibrary() = delete;

    // Starts the library on the first call, from any thread; true when it runs.
    // A library that cannot start is not tried again.
    [[nodiscard]] static bool Start();
    // True once a Start succeeded and until Stop.
    static bool IsStarted();
    // Ends the library at exit when it was started.
    static void Stop();
};
