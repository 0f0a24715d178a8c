// MainLayer: playing the current document and moving it through time. The
// clock is a stopwatch read on each timer tick; with frame skipping the shown
// frame follows the clock or the soundtrack, without it every frame is shown.
#include "mainlayer.h"

#include "apptext.h"
#include "audiorecordingwnd.h"
#include "imagelayer.h"
#include "ctrlview.h"
#include "m_style.h"
#include "statusbar.h"
#include "stylewnd.h"
#include "pf_audiomixer.h"
#include "pf_button.h"
#include "pf_message.h"
#include "pf_numbertext.h"
#include "pf_textcontrol.h"
#include "pf_wnd.h"
#include "scriptinterface.h"
#include "toolscript.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavopanel.h"
#include "zavoview.h"
#include "zavownd.h"
#include "saturatedframe.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

constexpr int kMaxFrame = 1000000;

bool Within(int what, int low, int high)
{
    return what >= low && what <= high;
}

// Nearest integer, halves away from zero, in 64 bits: a clock or a take far
// past the last int frame lies beyond it rather than wrapping.
long long RoundWide(double x)
{
    constexpr double kLimit = 9007199254740992.0;  // 2^53: every whole number up to it is exact
    if (std::isnan(x))
        return 0;
    return std::llround(std::clamp(x, -kLimit, kLimit));
}

int Round(double x)
{
    return Saturated(RoundWide(x));
}

bool EditsAction(const CommandContext& context)
{
    return context.CurrentLayer() && *context.CurrentLayer()->CurrentAction() != '\0';
}

// The seconds of sound the mixer has played; 0 when it plays nothing.
double MixerSeconds(const PF_AudioMixer* mixer)
{
    if (!mixer || mixer->TrackCount() == 0 || !mixer->IsPlaying())
        return 0.0;
    return static_cast<double>(mixer->Position()) / (PF_AudioMixer::kSampleRate * PF_AudioMixer::kChannels);
}

ImageLayer* TrackedMovie(ZavoLayer* layer)
{
    if (!layer || layer->LayerType() != LT_IMAGE)
        return nullptr;
    auto* image = static_cast<ImageLayer*>(layer);
    return image->IsMovieLayer() && image->CountTrackingPoints() > 0 ? image : nullptr;
}

}  // namespace

float MainLayer::PlayTimerInterval(float fps, bool frameSkipping, bool recording)
{
    if (recording)
        return 0.01f;
    if (frameSkipping)
        return (fps > 11.0f ? 0.25f : 0.5f) / fps;
    return 1.0f / fps;
}

// A typed frame: a time code, or a whole number; what does not read is 0.
int MainLayer::ReadFrameText(const char* text, bool smpte, const ZavoDoc* doc)
{
    int frame = 0;
    if (smpte && doc) {
        doc->SMPTEToFrame(text, frame);
    } else {
        frame = PF_NumberText::ReadTypedInt(text).value_or(0);
    }
    return std::clamp(frame, 0, kMaxFrame);
}

int MainLayer::PlayStartFrame() const
{
    return ZavoGlobals::PlayStart >= 0 ? ZavoGlobals::PlayStart : fDoc->StartFrame();
}

int MainLayer::PlayEndFrame(const CommandContext& context) const
{
    if (ZavoGlobals::PlayEnd >= 0)
        return ZavoGlobals::PlayEnd;
    return EditsAction(context) ? fActionPlayEnd : fPlayEndFrame;
}

int MainLayer::DocumentEndFrame() const
{
    const int end = fDoc->EndFrame();
    return end > 0 ? end : fDoc->AnimDuration();
}

bool MainLayer::RunTimeCommand(int what, PF_Message*, const CommandContext& context)
{
    if (Within(what, AppMessage::kPreviousSelectedKeyframe, AppMessage::kNextMarker) ||
        what == AppMessage::kPreviousKeyframe || what == AppMessage::kNextKeyframe) {
        ForwardToTimeline(what);
        return true;
    }
    switch (what) {
    case AppMessage::kRefreshMainLayer:
        RefreshControls();
        return true;
    case MainCommand::kRedrawOtherViews:
        for (ZavoView* view : fViews) {
            if (view && view != fCurView)
                view->DrawMe();
        }
        return true;
    case AppMessage::kCurrentFrameChanged:
        if (fDoc)
            FrameChanged();
        return true;
    case MainCommand::kPlayRewind:
        if (fDoc) {
            StopIfPlaying();
            JumpTo(0);
        }
        return true;
    case MainCommand::kPlayStepBack:
    case MainCommand::kStepBackInterval:
        if (fDoc)
            StepBack(what == MainCommand::kPlayStepBack ? 1 : ZavoGlobals::DefaultInterval);
        return true;
    case MainCommand::kPlayStop:
        StopPlayback();
        return true;
    case MainCommand::kPlayOrStop:
        if (fDoc) {
            if (fPlaying)
                SendMessage(MainCommand::kPlayStop);
            else
                StartPlayback(context);
        }
        return true;
    case MainCommand::kPlayStepForward:
    case MainCommand::kStepForwardInterval:
        if (fDoc)
            StepForward(what == MainCommand::kPlayStepForward ? 1 : ZavoGlobals::DefaultInterval);
        return true;
    case MainCommand::kPlayJumpToEnd:
        if (fDoc)
            JumpToEnd();
        return true;
    case MainCommand::kPlaybackTick:
        if (fDoc && fPlaying)
            PlaybackTick(context);
        return true;
    case MainCommand::kGoToFrameField:
        if (fDoc)
            GoToTypedFrame();
        return true;
    case MainCommand::kEndFrameField:
        if (fDoc)
            SetTypedEndFrame();
        return true;
    default:
        return false;  // the rest of the messages up to AppMessage::kNextMarker belong to the window
    }
}

void MainLayer::ForwardToTimeline(int what)
{
    ZavoWnd* window = DocumentWindow();
    if (!window || !window->fTimelineWnd)
        return;
    if (PF_View* view = window->fTimelineWnd->View())
        view->SendMessage(what);
}

void MainLayer::StopIfPlaying()
{
    if (fPlaying)
        SendMessage(MainCommand::kPlayStop);
}

void MainLayer::JumpTo(int frame)
{
    fDoc->SetCurFrame(frame, true, kMuteHonoured);
    SendMessage(AppMessage::kCurrentFrameChanged);
    if (ZavoWnd* window = DocumentWindow())
        window->PaletteRedraw(true);
}

// The range ends where the document or the edited action ends now, which
// may have changed since the last play.
void MainLayer::TakePlayRange(const CommandContext& context)
{
    fPlayEndFrame = DocumentEndFrame();
    if (EditsAction(context))
        fActionPlayEnd = std::max(1, context.CurrentLayer()->AnimDuration());
}

void MainLayer::StartPlayback(const CommandContext& context)
{
    // A take playing on its own gives the mixer up to the soundtrack; it
    // stops before this play begins, so its stop does not end this one. A
    // preview recording plays its sound from a file: the take plays on, and
    // its stop would end the recording.
    if (AudioRecordingWnd* take = PlayingTake(); take && !take->DrivesTimeline() && !fRecordingPreview)
        take->SendMessage(MainCommand::kPlayOrStop);
    const float fps = fDoc->Fps();
    fUsesPhysics = fDoc->UsesPhysics(fDoc->CurrentFrame(), nullptr);
    // A simulation records its motion into keys as it plays: the whole play
    // is one step to undo.
    (void)fDoc->PrepPhysicsRecordingUndo();
    fPlaying = true;
    fDoc->fPlaying = true;
    fDoc->fPlaybackFps = -1.0f;
    fPlayFramesShown = 0;
    fPlayRate = fps;
    TakePlayRange(context);
    if (PF_Wnd* window = Window())
        fPlayTimerID = window->SetTimer(PlayTimerInterval(fps, ZavoGlobals::FrameSkipping, fRecordingPreview), this,
                                        MainCommand::kPlaybackTick, nullptr);
    ShowPlayingControls(true);
    fPlayClockOrigin = -static_cast<float>(fDoc->CurrentFrame()) / fps;
    fPlayClock.Start();
    if (fRecordingPreview || SyncedRecording())
        return;  // the recording's frames, or the take's sound, set the pace
    UpdateSoundMixer();
    if (fAudioMixer) {
        fAudioMixer->fMute = ZavoGlobals::MuteSoundtrack;
        fAudioMixer->Play();
        fAudioMixer->SetCurTime(static_cast<float>(fDoc->CurrentFrame()) / fps);
    }
}

void MainLayer::RestartPlayClock(float origin)
{
    fPlayFramesShown = 0;
    fPlayRate = fDoc->Fps();
    fPlayClockOrigin = origin;
    fPlayClock.Start();
}

// The frame the clock or the soundtrack has reached, held to the play range,
// with the soundtrack kept in step; false when the tick shows nothing.
bool MainLayer::NextClockFrame(const CommandContext& context, int cur, int* nextFrame)
{
    const float f = fDoc->Fps();
    const int half = std::max(1, Round(f / 2.0f));
    fUsesPhysics = fDoc->UsesPhysics(cur, nullptr);
    const bool tracking = fCurTool && fCurTool->fTableName == "PF_VideoTracking" && TrackedMovie(context.CurrentLayer());
    // Wide, so that the frame after the last int frame lies past the play end.
    long long next = cur + 1LL;
    bool audioDriven = false;
    if (!tracking && ZavoGlobals::FrameSkipping && !fUsesPhysics) {
        if (fAudioMixer && fAudioMixer->IsPlaying()) {
            next = RoundWide(0.5 / fPlayRate + MixerSeconds(fAudioMixer.get()) * f);
            audioDriven = true;
        } else {
            next = RoundWide((static_cast<double>(fPlayClock.ElapsedTime()) - fPlayClockOrigin) * f);
        }
        if (next < cur) {
            RestartPlayClock((-static_cast<float>(cur) - 1.0f) / f);
            next = cur + 1LL;
            audioDriven = false;
        } else if (next == cur) {
            return false;  // the clock has not reached the next frame: nothing to draw
        }
    }

    const int start = PlayStartFrame();
    if (next < start) {
        next = start;
        audioDriven = false;
    } else if (next > PlayEndFrame(context)) {
        if (fRecordingPreview) {
            SendMessage(MainCommand::kPlayStop);
            return false;
        }
        RestartPlayClock(-static_cast<float>(start) / f);
        audioDriven = false;
        next = start;
    }

    if (fAudioMixer) {
        const bool changed = UpdateAudioLevels(next);
        const bool resync = changed || next == 1 || fPlayFramesShown < half || fPlayFramesShown % half == 0;
        if ((!audioDriven || changed) && resync && fAudioMixer->TrackCount() > 0) {
            const float speed = ZavoGlobals::FrameSkipping && !fUsesPhysics ? 1.0f : fPlayRate / f;
            fAudioMixer->SetPlaybackRate(std::min(1.0f, speed));
            fAudioMixer->SetCurTime(std::max(0.0f, static_cast<float>(next) / f));
        }
    }
    *nextFrame = static_cast<int>(next);  // within the play range now
    return true;
}

// The recording window whose take sets the timeline's pace; none while no
// take records or plays in sync.
const AudioRecordingWnd* MainLayer::SyncedRecording() const
{
    ZavoWnd* window = DocumentWindow();
    const auto* recording = window ? dynamic_cast<const AudioRecordingWnd*>(window->fAudioRecordingWnd) : nullptr;
    return recording && recording->DrivesTimeline() ? recording : nullptr;
}

// The recording window while it plays its take through the mixer.
AudioRecordingWnd* MainLayer::PlayingTake() const
{
    ZavoWnd* window = DocumentWindow();
    auto* recording = window ? dynamic_cast<AudioRecordingWnd*>(window->fAudioRecordingWnd) : nullptr;
    return recording && recording->IsPlaying() ? recording : nullptr;
}

void MainLayer::PlaybackTick(const CommandContext& context)
{
    const int cur = fDoc->CurrentFrame();
    const bool atZero = cur == 0;
    int next = cur;
    // The take's frame is neither held to the play range nor used to move the
    // soundtrack: the take is what sounds.
    if (const AudioRecordingWnd* take = SyncedRecording())
        next = Saturated(take->StartFrame() + RoundWide(0.5 / fPlayRate + take->TakeSeconds() * fDoc->Fps()));
    else if (!NextClockFrame(context, cur, &next))
        return;

    // The capture reads the frame this tick has just drawn, so every frame of
    // the range goes into a preview movie.
    fDoc->SetCurFrame(next, true, kMuteHonoured);
    SendMessage(AppMessage::kCurrentFrameChanged);
    if (fRecordingPreview)
        CapturePreviewFrame();
    ++fPlayFramesShown;
    const float elapsed = fPlayClock.ElapsedTime();
    if (elapsed > 0.0f)
        fPlayRate = static_cast<float>(fPlayFramesShown) / elapsed;
    if (fPlaying) {
        fDoc->fPlaying = true;
        fDoc->fPlaybackFps = fPlayRate;
    }
    if (atZero) {
        if (ZavoWnd* window = DocumentWindow())
            window->PaletteRedraw(true);
    }
}

void MainLayer::StopPlayback()
{
    fStoppingPlayback = true;
    if (fRecordingPreview)
        EndPreviewRecording();
    if (fAudioMixer)
        fAudioMixer->Stop();
    if (fPlaying) {
        if (fPlayTimerID != 0 && Window())
            Window()->KillTimer(fPlayTimerID);
        fPlayTimerID = 0;
        ShowPlayingControls(false);
        fPlaying = false;
        fPlayClock.Stop();
        if (fDoc) {
            fDoc->fPlaying = false;
            fDoc->fPlaybackFps = -1.0f;
            fPlayRate = fDoc->Fps();
        }
        // The refresh after stopping must not sound the frame it lands on.
        fSetAsideMixer = std::move(fAudioMixer);
        if (ZavoWnd* window = DocumentWindow())
            window->PaletteRedraw(true);
        SendMessage(AppMessage::kCurrentFrameChanged);
        fAudioMixer = std::move(fSetAsideMixer);
    }
    fStoppingPlayback = false;
}

void MainLayer::JumpToEnd()
{
    StopIfPlaying();
    // The stop redraws the frame and the tool hears of it: the layer it
    // leaves current is the one to read, the one before may be gone.
    const CommandContext context = CommandContext::FromDocument(fDoc);
    int target;
    if (EditsAction(context)) {
        target = std::max(1, context.CurrentLayer()->AnimDuration());
    } else {
        fPlayEndFrame = DocumentEndFrame();
        target = fPlayEndFrame;
    }
    JumpTo(target);
}

// Forward has no upper bound.
void MainLayer::StepForward(int step)
{
    StopIfPlaying();
    fDoc->SetCurFrame(Saturated(static_cast<long long>(fDoc->CurrentFrame()) + step), true, kMuteHonoured);
    SendMessage(AppMessage::kCurrentFrameChanged);
    if (fDoc->CurrentFrame() == 1) {
        if (ZavoWnd* window = DocumentWindow())
            window->PaletteRedraw(true);
    }
}

void MainLayer::StepBack(int step)
{
    StopIfPlaying();
    const int cur = fDoc->CurrentFrame();
    const long long back = static_cast<long long>(cur) - step;
    const int target = Saturated(std::max(0LL, back));
    if (target == cur)
        return;
    fDoc->SetCurFrame(target, true, kMuteHonoured);
    SendMessage(AppMessage::kCurrentFrameChanged);
    if (back <= 0) {
        if (ZavoWnd* window = DocumentWindow())
            window->PaletteRedraw(true);
    }
}

void MainLayer::GoToTypedFrame()
{
    const int frame = ReadFrameText(fFrameField->Value(), ZavoGlobals::UseSMPTE, fDoc);
    fDoc->SetCurFrame(frame, true, kMuteHonoured);
    SendMessage(AppMessage::kCurrentFrameChanged);
    SendMessage(AppMessage::kRefreshMainLayer);
}

void MainLayer::SetTypedEndFrame()
{
    const int frame = ReadFrameText(fEndFrameField->Value(), ZavoGlobals::UseSMPTE, fDoc);
    const int end = frame < fDoc->StartFrame() ? fDoc->StartFrame() : std::min(frame, kMaxFrame);
    const int before = fDoc->EndFrame();
    fDoc->SetEndFrame(end);
    if (end != before)
        MarkDocumentChanged();
    SendMessage(AppMessage::kCurrentFrameChanged);
    SendMessage(AppMessage::kRefreshMainLayer);
    SendMessage(AppMessage::kRefreshPanels);
}

void MainLayer::FrameChanged()
{
    const int cur = fDoc->CurrentFrame();
    if ((cur == 0) != (fLastFrameSeen == 0)) {
        const ZavoDoc* shown = fDoc;
        UpdateRelevantTools();
        SendMessage(AppMessage::kRefreshMainLayer);
        // The tool heard of the refresh and may have put another document in
        // front, whose own frame has been shown since.
        if (fDoc != shown)
            return;
    }
    fLastFrameSeen = cur;
    PF_Stopwatch drawing;
    drawing.Start();
    for (ZavoView* view : fViews) {
        if (view)
            view->DrawMe();
    }
    ZavoWnd* window = DocumentWindow();
    if (window && window->fTimelineWnd) {
        window->fTimelineWnd->SetFrame(cur, fPlaying);
        KeyTrackingPointsAt(cur);
    }
    if (window && window->fLayerWnd && !fPlaying)
        window->fLayerWnd->Refresh(AppMessage::kRefreshPanels);
    ShowAnimatedStyleColours(window);
    ScrubSound(cur);
    ShowFrame(cur);
    if (fCurTool) {
        ScriptInterface context(fDoc, fCurView);
        fCurTool->UpdateWidgets(&context);
    }
    const float seconds = drawing.ElapsedTime();
    if (seconds > 0.0f)
        fPlayRate = 1.0f / seconds;
}

// Tracking points set at this frame show as keys of the movie layer.
void MainLayer::KeyTrackingPointsAt(int frame)
{
    ImageLayer* movie = TrackedMovie(fDoc->SelLayer());
    ZavoWnd* window = DocumentWindow();
    if (!movie || !window || !window->fTimelineWnd)
        return;
    const int layerFrame = movie->CurrentAction()[0] == '\0' ? Saturated(static_cast<long long>(frame) + movie->TotalTimingOffset()) : frame;
    bool keyed = false, selectedKeyed = false;
    for (int i = 0; i < movie->CountTrackingPoints(); ++i) {
        const TrackingPoint* point = movie->TrackingPointAt(i);
        if (!point->fAnimPos.HasKey(layerFrame))
            continue;
        keyed = true;
        selectedKeyed = selectedKeyed || point->fSelected;
    }
    if (keyed)
        window->fTimelineWnd->AddKey(ImageLayer::kTrackingPointsID);
    if (selectedKeyed)
        window->fTimelineWnd->AddKey(ImageLayer::kTrackingPositionsID);
}

// The style panel's swatches follow the frame when the style it shows has
// keyed colours; a style with one key looks the same on every frame.
void MainLayer::ShowAnimatedStyleColours(ZavoWnd* window)
{
    auto* panel = window ? dynamic_cast<StyleWnd*>(window->fStyleWnd) : nullptr;
    const M_Style* style = panel ? panel->EditedStyle() : nullptr;
    if (style && (style->fFillCol.CountKeys() > 1 || style->fLineCol.CountKeys() > 1))
        panel->UpdateControls();
}

void MainLayer::ScrubSound(int frame)
{
    if (!fAudioMixer || ZavoGlobals::MuteSoundtrack || fPlaying)
        return;
    const float d = 1.0f / fDoc->Fps();
    const float speed = ZavoGlobals::RescaleSoundtrack ? std::min(1.0f, fPlayRate * d) : 1.0f;
    UpdateAudioLevels(frame);
    fAudioMixer->PlaySegment(std::max(0.0f, (static_cast<float>(frame) - 1.0f) * d), d, speed);
}

void MainLayer::ShowFrame(int frame)
{
    PF_String text;
    if (ZavoGlobals::UseSMPTE)
        fDoc->FrameToSMPTE(frame, text);
    else
        text = std::to_string(frame).c_str();
    fFrameField->SetValue(text.Buffer(), true, false);
    std::string status;
    if (fPlaying)
        status = std::to_string(Round(fPlayRate)) + AppText("/Windows/MainLayer/FramesPerSecond= fps");
    else
        status = AppText("/Windows/MainLayer/Frame=Frame: ") + std::to_string(frame);
    fStatusBar->SetTextRight(status.c_str());
}

void MainLayer::ShowPlayingControls(bool playing)
{
    fPlayButtons[kRewindButton]->Enable(playing || fDoc);
    fPlayButtons[kJumpToEndButton]->Enable(playing || fDoc);
    fPlayButtons[kStepBackButton]->Enable(!playing && fDoc);
    fPlayButtons[kStepForwardButton]->Enable(!playing && fDoc);
    fPlayButtons[kPlayButton]->SetImage(ResourcePicture(playing ? "stop" : "play"), 0, 0, true);
}

// Panels follow the document, and the canvas takes the keyboard unless a
// text field of the layers panel has it.
void MainLayer::RefreshControls()
{
    ZavoWnd* window = DocumentWindow();
    if (window) {
        if (window->fStyleWnd)
            window->fStyleWnd->Refresh(AppMessage::kRefreshPanels);
        if (fDoc && window->fActionWnd && fDoc->SelLayer() && fDoc->SelLayer()->IsBoneType())
            window->fActionWnd->Refresh(AppMessage::kRefreshPanels);
    }
    Disenable();
    UpdateMenus();
    if (fCurView && fCurView->AcceptsFocus() && !LayersPanelHasTextFocus()) {
        SetFocus(fCurView);
    }
}
