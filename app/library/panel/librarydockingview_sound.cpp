// LibraryDockingView: the sound preview. It plays through the main layer's
// mixer, which the document's playback uses too, so the preview gives way
// whenever the main layer plays or rebuilds its mixer (MainCommand::kPlayStop).
#include "librarydockingview.h"

#include "mainlayer.h"
#include "pf_app.h"
#include "pf_audioextractor.h"
#include "pf_audiomixer.h"
#include "pf_wnd.h"
#include "zavownd.h"

std::function<MainLayer*()> LibraryDockingView::sMainLayer = LibraryDockingView::MainWindowLayer;

MainLayer* LibraryDockingView::MainWindowLayer()
{
    auto* window = PF_App::gApp ? dynamic_cast<ZavoWnd*>(PF_App::gApp->MainWnd()) : nullptr;
    return window ? window->fMainLayer : nullptr;
}

void LibraryDockingView::PlayAudioFile(const PF_Path& path)
{
    MainLayer* layer = sMainLayer ? sMainLayer() : nullptr;
    // While the animation plays, or its stop is under way, the mixer is the main layer's alone.
    if (fReloading || !layer || layer->fPlaying || layer->fStoppingPlayback)
        return;
    if (!layer->fAudioMixer)
        layer->fAudioMixer = std::make_unique<PF_AudioMixer>();  // the layer keeps it
    fAudioPlayer = layer->fAudioMixer.get();
    Silence(fAudioPlayer);
    // Only now, with the player stopped, does the sound system no longer read the old sound.
    fAudio.reset();
    fAudio = std::make_unique<PF_AudioExtractor>(path.Buffer(), false);
    if (!fAudio->fSamples || fAudio->fFrames <= 0 || fAudio->fSampleRate <= 0) {
        fAudio.reset();  // unreadable: nothing plays and nothing is reported
        return;
    }
    (void)fAudioPlayer->AddTrack(fAudio.get(), 0.0, 1.0f, 0.0f, 1.0f, nullptr);
    const double seconds = static_cast<double>(fAudio->fFrames) / fAudio->fSampleRate;
    fAudioPlayer->PlaySegment(0.0f, static_cast<float>(seconds), 1.0f);
    if (PF_Wnd* window = ViewWindow(); window && fAudioTimerID == 0)
        fAudioTimerID = window->SetTimer(0.1f, this, kAudioTick, nullptr);
}

void LibraryDockingView::AudioTick()
{
    PF_AudioMixer* player = PreviewPlayer();
    if (fAudio && (!player || player->IsPlaying()))
        return;
    ReleasePreviewSound();
    KillAudioTimer();
}

void LibraryDockingView::ReleasePreviewSound()
{
    if (!fAudio)
        return;
    // Without the preview's own sound the mixer holds the document's tracks: they stay.
    if (PF_AudioMixer* player = PreviewPlayer())
        Silence(player);
    fAudio.reset();
}

void LibraryDockingView::StopSoundPreview()
{
    ReleasePreviewSound();
    KillAudioTimer();
}

void LibraryDockingView::KillAudioTimer()
{
    if (PF_Wnd* window = ViewWindow(); window && fAudioTimerID != 0)
        window->KillTimer(fAudioTimerID);
    fAudioTimerID = 0;
}

// The borrowed mixer, as long as the main layer still keeps it.
PF_AudioMixer* LibraryDockingView::PreviewPlayer()
{
    MainLayer* layer = sMainLayer ? sMainLayer() : nullptr;
    if (!layer || layer->fAudioMixer.get() != fAudioPlayer)
        fAudioPlayer = nullptr;
    return fAudioPlayer;
}

// Stopping waits for the sound system's current buffer, so afterwards no
// sound the mixer held is read any more.
void LibraryDockingView::Silence(PF_AudioMixer* player)
{
    player->ClearTracks();
    player->Stop();
}
