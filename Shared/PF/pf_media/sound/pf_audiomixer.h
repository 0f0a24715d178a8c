#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

class PF_AudioExtractor;

// Plays extracted sounds together through the default output, each with its own
// volume, pan, speed and time offset, from a time on or for a segment. The sample
// work runs in the sound system's callback thread without a lock: the main thread
// prepares a complete new program (tracks and transport) and hands it over
// atomically; the callback adopts it at the start of its next buffer and never
// allocates or frees.
class PF_AudioMixer {
public:
    static constexpr int kMaxTracks = 512;
    static constexpr int kSampleRate = 44100;
    static constexpr int kChannels = 2;

    struct Track {
        const PF_AudioExtractor* source = nullptr;  // not owned; outlives the track
        double startOffset = 0;  // seconds subtracted from the mixer time
        int64_t sampleIndex = -1;  // next interleaved source sample; negative: not started
        double rateRatio = 1;     // source rate / mixer rate
        double fractionalPosition = 0;
        float volume = 1;  // below 0.001 silent
        float pan = 0;     // -2..2; positive attenuates the left channel
        float speed = 1;
        void* owner = nullptr;  // the layer the track plays; not owned
    };

    PF_AudioMixer();
    ~PF_AudioMixer();
    PF_AudioMixer(const PF_AudioMixer&) = delete;
    PF_AudioMixer& operator=(const PF_AudioMixer&) = delete;

    // Track list edits, applied at the current time when published by Commit
    // (Play, PlaySegment and SetCurTime commit too).
    void ClearTracks();
    bool AddTrack(const PF_AudioExtractor* source, double startOffset, float volume, float pan, float speed,
                  void* owner);
    void CommitTracks();
    // Clears the tracks and returns once the callback reads none of the sources
    // they played, which their owner may then free.
    void ReleaseTracks();
    int TrackCount() const { return static_cast<int>(fStaged.tracks.size()); }
    // A track of the next program, for a change of its volume, pan or start
    // before CommitTracks; the playing program is never touched.
    Track& StagedTrack(int index) { return fStaged.tracks[static_cast<size_t>(index)]; }
    double PlaybackRate() const { return fStaged.playbackRate; }

    // Plays all tracks from the start until stopped.
    void Play();
    // Moves the mixer and every track to `seconds`.
    void SetCurTime(float seconds);
    // Plays `duration` seconds from `start` at `rate`, then stops by itself.
    void PlaySegment(float start, float duration, float rate);
    void Stop();
    // Takes effect with the next Play, SetCurTime or CommitTracks.
    void SetPlaybackRate(double rate) { fStaged.playbackRate = rate; }

    bool IsPlaying() const { return fPlayingShown.load(std::memory_order_acquire); }
    // Whether the last Play or PlaySegment was not stopped since, as the main
    // thread asked; the callback may not have taken it yet.
    bool PlayIsAsked() const { return fStaged.playing; }
    // The output position in interleaved samples, as the callback last left it.
    int64_t Position() const { return fPositionShown.load(std::memory_order_acquire); }

    std::atomic<bool> fMute{false};

    // The stream callback (user data: the mixer); 0 = go on.
    static int AudioCallback(const void* input, void* output, unsigned long frames, const void* timeInfo,
                             unsigned long statusFlags, void* userData);

private:
    // What a new program takes over from the one that is playing. The playback
    // rate is always the owner's latest (SetPlaybackRate, PlaySegment): an owner
    // that slows the sound to the pace of its frames changes it while playing.
    enum class Adoption {
        kReplace,        // nothing: Play and PlaySegment
        kKeepPlayState,  // playing and segment: SetCurTime
        kKeepTransport,  // the transport, with the tracks placed at the running time: track edits, Stop
    };

    struct Program {
        std::vector<Track> tracks;
        bool playing = false;
        bool stopAtEnd = false;
        int64_t position = 0;
        int64_t segmentStart = 0;
        int64_t segmentEnd = -1;
        double playbackRate = 1;
        double fractionalPosition = 0;
        Adoption adoption = Adoption::kReplace;
        bool stop = false;  // with kKeepTransport: playing ends
    };

    static int64_t MixerIndexOf(double seconds);
    static void PlaceTrack(Track& track, double seconds);
    void Publish(Adoption adoption, bool stop = false);
    void CollectRetired();
    void StartStream();
    void Render(float* output, unsigned long frames);
    void AdoptPending();

    Program fStaged;  // the main thread's picture of the next program
    Program* fActive = nullptr;  // owned by the callback while the stream runs
    std::atomic<Program*> fPending{nullptr};
    std::atomic<Program*> fRetired{nullptr};
    std::atomic<bool> fPlayingShown{false};
    std::atomic<int64_t> fPositionShown{0};
    std::atomic<bool> fRendering{false};  // the callback is inside a buffer
    void* fStream = nullptr;  // PaStream; opened once, kept open
    bool fStreamStarted = false;
};
