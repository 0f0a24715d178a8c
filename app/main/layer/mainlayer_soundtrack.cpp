// MainLayer: the soundtrack mixer. Its tracks are built here on the main
// thread and handed to the mixer as a whole new program; the audio callback
// never sees a track being filled.
#include "mainlayer.h"

#include "audiolayer.h"
#include "pf_audioextractor.h"
#include "pf_app.h"
#include "pf_appdelegate.h"
#include "pf_audiomixer.h"
#include "pf_view.h"
#include "zavocommands.h"
#include "zavoglobals.h"
#include "zavodoc.h"
#include "zavopanel.h"
#include "zavownd.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <cmath>
#include <vector>

namespace {

constexpr double kStartTolerance = 0.0001;  // seconds

bool HasSound(const AudioLayer* layer)
{
    const PF_AudioExtractor* sound = layer->Extractor();
    return sound && sound->fSamples && sound->fSampleCount > 0;
}

// The volume of a track for `frame`: nothing while the layer is hidden in the
// document or muted for good.
float VolumeAt(ZavoDoc* doc, AudioLayer* layer, int frame)
{
    if (!layer->IsFullyVisible(doc, false, false, -1, false) || layer->IsSilent())
        return 0.0f;
    return layer->GetAudioLevel(frame, false);
}

// The library's sound preview plays through this mixer: it stops
// (MainCommand::kPlayStop) before the mixer's tracks change under it.
void StopLibrarySoundPreview(ZavoWnd* window)
{
    PF_View* panel = window && window->fLibraryView ? window->fLibraryView->View() : nullptr;
    if (panel)
        panel->SendMessage(MainCommand::kPlayStop);
}

}  // namespace

// The sounds may go as soon as this returns: the mixer set aside lets go of
// them too, as it comes back after the stop's refresh.
void MainLayer::SilenceSoundtrackTracks()
{
    for (PF_AudioMixer* mixer : {fAudioMixer.get(), fSetAsideMixer.get()}) {
        if (mixer)
            mixer->ReleaseTracks();
    }
}

void MainLayer::StopSoundtrackOutput()
{
    if (fAudioMixer) {
        fAudioMixer->Stop();
        return;
    }
    if (!fStoppingPlayback)
        fAudioMixer = std::make_unique<PF_AudioMixer>();
}

void MainLayer::UpdateSoundMixer()
{
    if (!fDoc || fStoppingPlayback || SyncedRecording() || PlayingTake())
        return;  // a take recording in sync, or playing, keeps the mixer
    StopLibrarySoundPreview(DocumentWindow());
    std::vector<ZavoLayer*> layers;
    fDoc->GatherAudioLayers(layers, nullptr);
    if (layers.empty()) {
        SilenceSoundtrackTracks();
        return;
    }
    if (!fAudioMixer)
        fAudioMixer = std::make_unique<PF_AudioMixer>();
    fAudioMixer->ClearTracks();
    const double fps = fDoc->Fps();
    for (ZavoLayer* layer : layers) {
        auto* sound = static_cast<AudioLayer*>(layer);
        if (!HasSound(sound) || sound->IsRenderOnly() || sound->IsSilent())
            continue;
        if (fAudioMixer->TrackCount() >= PF_AudioMixer::kMaxTracks)
            break;  // the mixer plays at most its track limit; the rest stay silent
        const double start = -static_cast<double>(sound->TotalTimingOffset()) / fps;
        fAudioMixer->AddTrack(sound->Extractor(), start, VolumeAt(fDoc, sound, fDoc->CurrentFrame()), 0.0f,
                              sound->PlaybackRate(), sound);
    }
    if (fAudioMixer->TrackCount() > 0)
        fAudioMixer->SetPlaybackRate(1.0);
    fAudioMixer->CommitTracks();
}

bool MainLayer::UpdateAudioLevels(int frame)
{
    if (!fAudioMixer || !fDoc)
        return false;
    StopLibrarySoundPreview(DocumentWindow());
    if (fAudioMixer->TrackCount() == 0)
        return false;
    const double fps = fDoc->Fps();
    const double t = std::max(0.0, (static_cast<double>(frame) - 1.0) / fps);
    bool startMoved = false;
    for (int i = 0; i < fAudioMixer->TrackCount(); ++i) {
        PF_AudioMixer::Track& track = fAudioMixer->StagedTrack(i);
        auto* sound = static_cast<AudioLayer*>(track.owner);
        if (!sound)
            continue;
        track.volume = VolumeAt(fDoc, sound, frame);
        track.pan = sound->GetStereoPosition(frame);
        const double wanted = t - sound->FrameToAudioTime(frame, static_cast<float>(1.0 / fps));
        if (std::fabs(wanted - track.startOffset) > kStartTolerance) {
            track.startOffset = wanted;
            startMoved = true;
        }
    }
    fAudioMixer->CommitTracks();
    return startMoved;
}

namespace {

// The click sample, read once per process; main thread only.
const PF_AudioExtractor& ClickSample()
{
    static const PF_AudioExtractor sample = [] {
        PF_Path path = PF_App::ResourcesDir();
        path.Append("Audio");
        path.Append("click.wav");
        return PF_AudioExtractor(path.Buffer(), false);
    }();
    return sample;
}

}  // namespace

void MainLayer::PlayClick()
{
    // During playback the mixer plays the soundtrack or a take, which a click would cut.
    if (ZavoGlobals::DisableAudioFeedback || fPlaying || PlayingTake())
        return;
    const PF_AudioExtractor& click = ClickSample();
    if (!click.fSamples || click.fSampleCount == 0 || (!fAudioMixer && !gAudioAvailable))
        return;
    if (!fAudioMixer)
        fAudioMixer = std::make_unique<PF_AudioMixer>();
    const float seconds = float(click.fFrames) / float(click.fSampleRate);
    fAudioMixer->ClearTracks();
    fAudioMixer->AddTrack(&click, 0.0, 1.0f, 0.0f, 1.0f, nullptr);
    fAudioMixer->PlaySegment(0.0f, seconds, 1.0f);
    if (const int milliseconds = static_cast<int>(seconds * 1000.0f); milliseconds > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    fAudioMixer->Stop();
    UpdateSoundMixer();
}
