// LibraryDockingView: the sound preview. The sound is decoded on a worker and
// plays through the main layer's mixer, which the document's playback uses
// too, so the preview gives way whenever the main layer plays or rebuilds its
// mixer (MainCommand::kPlayStop), also while the sound is still decoded.
#include "librarydockingview.h"

#include "librarysounddecoder.h"
#include "mainlayer.h"
#include "pf_app.h"
#include "pf_audioextractor.h"
#include "pf_audiomixer.h"
#include "pf_crossthreadmessages.h"
#include "pf_wnd.h"
#include "zavownd.h"

std::function<MainLayer*()> LibraryDockingView::sMainLayer = LibraryDockingView::MainWindowLayer;

MainLayer* LibraryDockingView::MainWindowLayer()
{
    auto* window = PF_App::gApp ? dynamic_cast<ZavoWnd*>(PF_App::gApp->MainWnd()) : nullptr;
    return window ? window->fMainLayer : nullptr;
}

bool LibraryDockingView::MayPreviewSound() const
{
    MainLayer* layer = sMainLayer ? sMainLayer() : nullptr;
    // While the animation plays, or its stop is under way, the mixer is the main layer's alone.
    return !fReloading && layer && !layer->fPlaying && !layer->fStoppingPlayback;
}

void LibraryDockingView::PlayAudioFile(const PF_Path& path)
{
    if (!MayPreviewSound())
        return;
    MainLayer* layer = sMainLayer();
    if (!layer->fAudioMixer)
        layer->fAudioMixer = std::make_unique<PF_AudioMixer>();  // the layer keeps it
    fAudioPlayer = layer->fAudioMixer.get();
    Silence(fAudioPlayer);
    // Only now, with the player stopped, does the sound system no longer read the old sound.
    fAudio.reset();
    if (!fSoundDecoder)
        fSoundDecoder = std::make_unique<LibrarySoundDecoder>();
    // No worker: nothing plays.
    (void)fSoundDecoder->Start(path.Buffer(), [this, window = ViewWindow()](int request) {
        auto* decoded = new PF_Message(kSoundDecoded);
        decoded->SetPtr("handler", this);
        decoded->Set("request", request);
        PF_CrossThreadMessages::Post(window, decoded, false);
    });
}

bool LibraryDockingView::DecodesSound() const
{
    return fSoundDecoder && fSoundDecoder->Busy();
}

void LibraryDockingView::PlayDecodedSound(int request)
{
    std::unique_ptr<PF_AudioExtractor> sound = fSoundDecoder ? fSoundDecoder->Take(request) : nullptr;
    PF_AudioMixer* player = PreviewPlayer();
    if (!sound || !player || !MayPreviewSound())
        return;
    if (!sound->fSamples || sound->fFrames <= 0 || sound->fSampleRate <= 0)
        return;  // unreadable: nothing plays and nothing is reported
    fAudio = std::move(sound);
    (void)player->AddTrack(fAudio.get(), 0.0, 1.0f, 0.0f, 1.0f, nullptr);
    const double seconds = static_cast<double>(fAudio->fFrames) / fAudio->fSampleRate;
    player->PlaySegment(0.0f, static_cast<float>(seconds), 1.0f);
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

// The sound being decoded goes too: it would start once the main layer plays.
void LibraryDockingView::GiveWayToPlayback()
{
    if (fSoundDecoder)
        fSoundDecoder->Stop();
    ReleasePreviewSound();
}

void LibraryDockingView::StopSoundPreview()
{
    GiveWayToPlayback();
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
