// MainLayer: the Animation menu.
#include "mainlayer.h"

#include "animval.h"
#include "animvec2.h"
#include "animvec3.h"
#include "apptext.h"
#include "audiolayer.h"
#include "audioleveldlog.h"
#include "commandcontext.h"
#include "copyframedlog.h"
#include "grouplayer.h"
#include "imagelayer.h"
#include "motiontrackingdlog.h"
#include "nudgedlog.h"
#include "pf_audiomixer.h"
#include "pf_message.h"
#include "pf_smartalert.h"
#include "saturatedframe.h"
#include "scalekeysdlog.h"
#include "scriptinterface.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavolayer.h"
#include "zavownd.h"

#include <algorithm>
#include <climits>
#include <utility>
#include <vector>

namespace {

// The answer of AskAboutSubLayers. The type is local to this source file, so the member function
// hands it out as an int and ChangeLayerKeys compares it through casts.
enum class SubLayers { kCancel, kInclude, kLeaveOut };

bool IsAnimationCommand(int what)
{
    // A plain range test: it holds only while the animation commands stay contiguous in
    // MainCommand, with kAnimationAllowFrameSkipping first and kAnimationRestartMovie last. A
    // command added outside those two is not recognised here.
    return what >= MainCommand::kAnimationAllowFrameSkipping && what <= MainCommand::kAnimationRestartMovie;
}

// Keys the camera channel at `frame` with its value there, when it is animated.
template <class Channel>
void KeyAnimatedCamera(Channel& channel, int frame)
{
    // A channel with zero or one key does not change over time and counts as not animated, so
    // adding a keyframe leaves it alone.
    if (channel.CountKeys() < 2)
        return;
    // When the channel already stands at the frame, its current value is keyed as it is; otherwise
    // the value is worked out for that frame. Either way the key is put on what the channel has
    // there.
    channel.SetValue(frame, channel.fCurFrame == frame ? channel.value : channel.GetValue(frame));
}

// Brings the whole document to a frame by way of frame 0, with muting honoured. Callers use it
// after keys or mutes changed, when values computed earlier no longer match the channels.
void Evaluate(ZavoDoc* doc, int frame)
{
    doc->SetCurFrame(0, true, kMuteHonoured);
    doc->SetCurFrame(frame, true, kMuteHonoured);
}

// The offset the parent groups add to the layer's time.
int ParentTimingOffset(const ZavoLayer* layer)
{
    const GroupLayer* parent = layer->Parent();
    // CurrentAction is a C string, and a non-empty one means the parent is inside an action. The
    // parent then adds nothing, just as for a layer without a parent.
    if (!parent || *parent->CurrentAction())
        return 0;
    return parent->TotalTimingOffset();
}

}  // namespace

// Asks whether a group's sub-layers take part, and prepares the undo step.
int MainLayer::AskAboutSubLayers(int what, ZavoLayer* layer)
{
    // A layer that is not a group gets no question: include stays false and the answer is
    // kLeaveOut, with the undo step prepared for that layer alone.
    bool include = false;
    if (layer->IsGroupType()) {
        PF_SmartAlert alert;
        alert.fAlertType = PF_ALERT_WARNING;
        alert.fButton1 = AppText("/Strings/Yes=Yes");
        alert.fButton2 = AppText("/Strings/No=No");
        if (what == MainCommand::kAnimationResetAllChannels) {
            alert.fMessageText = AppText("/Windows/MainLayer/ResetAllChannels1=The selected layer may contain sub-layers.");
            alert.fExplanation = AppText("/Windows/MainLayer/ResetAllChannels2=Do you want to reset the sub-layers too?");
        } else if (what == MainCommand::kAnimationAddKeyframe) {
            alert.fMessageText = AppText("/Windows/MainLayer/AddKeyChannels1=The selected layer may contain sub-layers.");
            alert.fExplanation = AppText("/Windows/MainLayer/AddKeyChannels2=Do you want to add keys to the sub-layers too?");
        } else {
            alert.fMessageText = AppText("/Windows/MainLayer/ClearSubLayers1=The selected layer may contain sub-layers.");
            alert.fExplanation = PF_String(AppText("/Windows/MainLayer/ClearSubLayers2=Do you want to clear the sub-layers too?")) +
                                 "\n" + AppText("/Windows/MainLayer/CancelClearAnimation=Select Cancel to abort this operation.");
            alert.fButton3 = AppText("/Strings/Cancel=Cancel");
            alert.fCancelIndex = 2;  // Escape aborts, never clears
        }
        // A floating layers panel stays usable while the question is up: the
        // layer may be gone, or its document closed, or the layer locked, by
        // the time it is answered.
        const ZavoDoc* asked = fDoc;
        // The identifier is copied before the alert runs, because the layer itself may no longer
        // exist when the answer arrives.
        const PF_String uuid(layer->UUID());
        const int answer = alert.DoAlert(Window());
        // The order matters. The pointer is first checked against the document's own lookup by
        // UUID, and only a layer that is still there is passed to CheckIfLocked. A missing or
        // different document ends the test before any lookup.
        if (answer == 2 || answer < 0 || !fDoc || fDoc != asked || fDoc->LayerByUUID(uuid.Buffer()) != layer ||
            ScriptInterface::CheckIfLocked(layer, true))
            return static_cast<int>(SubLayers::kCancel);
        // Answers count the buttons from 0: 0 is Yes, 1 is No and 2 is Cancel. Here only 0 or 1
        // should be left, so anything but Yes leaves the sub-layers out.
        include = answer == 0;
    }
    // Prepared after the question, so a cancelled command leaves no undo step behind. The last
    // argument is true when just this one layer will change and false when its sub-layers change
    // with it. ChangeLayerKeys relies on this call and prepares no undo of its own.
    fDoc->PrepUndo(nullptr, layer, !include);
    return static_cast<int>(include ? SubLayers::kInclude : SubLayers::kLeaveOut);
}

// Works in two stages: the first switch holds the commands that need no document, the second those
// that do. The result tells whether the command belongs here, not whether it changed something: a
// locked or missing layer still gives true.
bool MainLayer::RunAnimationCommand(int32_t what, PF_Message*, const CommandContext& context)
{
    ZavoLayer* layer = context.CurrentLayer();
    ZavoWnd* window = DocumentWindow();
    // Both the window and its timeline may be null, so each use of the timeline below is guarded.
    ZavoTimelinePanel* timeline = window ? window->fTimelineWnd : nullptr;
    switch (what) {
    case MainCommand::kAnimationAllowFrameSkipping:
        ToggleFrameSkipping();
        return true;
    case MainCommand::kAnimationEnableBoneDynamics:
        ZavoGlobals::EnableBoneDynamics = !ZavoGlobals::EnableBoneDynamics;
        return true;
    case MainCommand::kAnimationConsolidateLayerChannels:
        ZavoGlobals::UseMasterAnimChannel = !ZavoGlobals::UseMasterAnimChannel;
        SendMessage(AppMessage::kRefreshPanels);
        return true;
    case MainCommand::kAnimationMuteAudio:
        ToggleMuteSoundtrack();
        return true;
    case MainCommand::kAnimationAutoFreezeKeyframes:
        if (timeline)
            timeline->HandleCommand(TimelineCommand::kAutoFreezeKeys);
        return true;
    default:
        break;
    }
    // Without a document the remaining animation commands count as handled and do nothing. The
    // spare ones are left out so that they give false here as they do in the second switch.
    if (!fDoc)
        return IsAnimationCommand(what) && what != MainCommand::kAnimationSpareA &&
            what != MainCommand::kAnimationSpareB && what != MainCommand::kAnimationSpareC;
    switch (what) {
    case MainCommand::kAnimationResetAllChannels:
    case MainCommand::kAnimationAddKeyframe:
    case MainCommand::kClearAnimationFromLayer:
    case MainCommand::kClearAnimationFromLayerAfterCurrentFrame:
    case MainCommand::kClearAnimationFromLayerBeforeCurrentFrame:
    case MainCommand::kClearAnimationFromLayerAtCurrentFrame:
        ChangeLayerKeys(what, layer);
        return true;
    case MainCommand::kAnimationSetLayerStartTime:
        SetLayerStartTime(layer);
        return true;
    case MainCommand::kAnimationAlignLayerWithCamera:
        if (!layer || ScriptInterface::CheckIfLocked(layer, true))
            return true;
        fDoc->PrepUndo(nullptr, layer, true);
        MarkDocumentChanged();
        layer->AlignWithCamera(fDoc->CurrentFrame(), fDoc, true);
        RedrawViewports();
        SendMessage(AppMessage::kRefreshPanels);
        return true;
    case MainCommand::kAnimationSelectAllKeyframes:
        if (layer && !ScriptInterface::CheckIfLocked(layer, true) && timeline)
            timeline->HandleCommand(MainCommand::kAnimationSelectAllKeyframes);
        return true;
    case MainCommand::kAnimationRescaleKeyframes:
        // The lock is tested before the dialog is created, and the document is evaluated again
        // only after OK; a cancelled dialog changes no view.
        if (layer && !ScriptInterface::CheckIfLocked(layer, true) &&
            RunEditingDialog(new ScaleKeysDlog(Window(), fDoc, layer)))
            AfterKeysDialog(context.Document());
        return true;
    case MainCommand::kAnimationAudioLevel:
        if (LayerHasSound(layer) && !ScriptInterface::CheckIfLocked(layer, true)) {
            RunEditingDialog(new AudioLevelDlog(Window(), fDoc));
            // The refresh does not depend on how the dialog ended, and neither message needs the
            // document, which may have gone meanwhile.
            SendMessage(AppMessage::kRedrawViews);
            SendMessage(AppMessage::kRefreshPanels);
        }
        return true;
    case MainCommand::kAnimationCopyCurrentFrame:
        // AfterKeysDialog gets the document the command started with, so that it can tell whether
        // fDoc is still the same one.
        if (fDoc && layer && !ScriptInterface::CheckIfLocked(layer, true) &&
            RunHoldingDocuments([this] { return CopyFrameDlog::Run(fDoc, Window()); }) == PF_Dialog::kOK)
            AfterKeysDialog(context.Document());
        return true;
    case MainCommand::kAnimationTrackLayerToVideo:
        if (fDoc && layer && !ScriptInterface::CheckIfLocked(layer, true))
            TrackMotion(0);
        return true;
    case MainCommand::kAnimationNudgePhysicsObject:
        // The result is dropped on purpose: the views and panels are refreshed whether the dialog
        // ended with OK or not.
        if (fDoc && layer && !ScriptInterface::CheckIfLocked(layer, true)) {
            (void)RunHoldingDocuments([this] { return NudgeDlog::Run(fDoc, Window()); });
            AfterEditDialog();
        }
        return true;
    case MainCommand::kClearAnimationFromDocument:
    case MainCommand::kClearAnimationFromDocumentAfterCurrentFrame:
    case MainCommand::kClearAnimationFromDocumentBeforeCurrentFrame:
    case MainCommand::kClearAnimationFromDocumentAtCurrentFrame:
        ClearDocumentAnimation(what, layer);
        return true;
    case MainCommand::kAnimationUnMuteAllChannels:
        UnMuteAllChannels();
        return true;
    case MainCommand::kAnimationMarkCurrentFrame:
    case MainCommand::kAnimationMarkFrameRange:
        MarkDeepFrames(what, layer, timeline);
        return true;
    case MainCommand::kAnimationDuplicateMarkedFrames:
        PasteDeepFrames(layer);
        return true;
    case MainCommand::kAnimationRestartAudioTrack:
    case MainCommand::kAnimationRestartMovie:
        RestartMedia(what, layer);
        return true;
    case MainCommand::kAnimationSpareA:
    case MainCommand::kAnimationSpareB:
    case MainCommand::kAnimationSpareC:
        return false;
    default:
        return IsAnimationCommand(what);
    }
}

// After an editing dialog changed the document: the views and panels again.
void MainLayer::AfterEditDialog()
{
    RedrawViewports();
    SendMessage(AppMessage::kRefreshPanels);
    SendMessage(AppMessage::kRefreshMainLayer);
}

// Runs an editing dialog modally over the document; true when it ended with OK.
bool MainLayer::RunEditingDialog(PF_Dialog* dialog)
{
    // RunHoldingDocuments passes on what the callable returns, here the result of DoModal, so
    // every ending other than kOK gives false.
    return RunHoldingDocuments([dialog] { return dialog->DoModal(); }) == PF_Dialog::kOK;
}

// Keys moved or copied by a dialog: the document is evaluated from frame 0 to
// its frame again, so that every layer shows the new keys. A close asked for
// while the dialog ran follows it at once: the edited document may be gone.
void MainLayer::AfterKeysDialog(const ZavoDoc* edited)
{
    // The edited pointer is only compared, never followed, so it may point to a document that has
    // since been closed.
    if (!fDoc || fDoc != edited)
        return;
    Evaluate(fDoc, fDoc->CurrentFrame());
    RedrawViewports();
    SendMessage(AppMessage::kRefreshPanels);
}

// The tracked keys are evaluated from frame 0 to the frame that was current.
void MainLayer::TrackMotion(int kind)
{
    // Taken before the dialog runs, since the current frame may be another one afterwards; the
    // evaluation below returns to this frame.
    const int frame = fDoc->CurrentFrame();
    // A document the library opened while the dialog ran keeps its own frame.
    const ZavoDoc* tracked = fDoc;
    const int answer = RunHoldingDocuments([this, kind] { return ApplyMotionTrackingPoints(fDoc, Window(), kind); });
    if (answer != PF_Dialog::kOK || !fDoc || fDoc != tracked)
        return;
    Evaluate(fDoc, frame);
    AfterEditDialog();
}

void MainLayer::ToggleFrameSkipping()
{
    // The state is remembered before playback is stopped, because the same question asked
    // afterwards could get another answer. The setting is thus flipped while stopped, and playback
    // resumes only if it was running.
    const bool playing = fPlaying;
    if (playing)
        SendMessage(MainCommand::kPlayStop);
    ZavoGlobals::FrameSkipping = !ZavoGlobals::FrameSkipping;
    if (playing)
        SendMessage(MainCommand::kPlayOrStop);
}

void MainLayer::ToggleMuteSoundtrack()
{
    ZavoGlobals::MuteSoundtrack = !ZavoGlobals::MuteSoundtrack;
    // There may be no mixer yet; the global setting is flipped regardless. The mixer keeps its own
    // copy of the flag, which has to be brought in line with the global here.
    if (fAudioMixer)
        fAudioMixer->fMute.store(ZavoGlobals::MuteSoundtrack);
    SendMessage(AppMessage::kRefreshMainLayer);
}

void MainLayer::ChangeLayerKeys(int what, ZavoLayer* layer)
{
    if (!layer || ScriptInterface::CheckIfLocked(layer, true))
        return;
    const int answer = AskAboutSubLayers(what, layer);
    if (answer == static_cast<int>(SubLayers::kCancel))
        return;
    const bool subLayers = answer == static_cast<int>(SubLayers::kInclude);
    // Reached only after the question was answered, so a cancelled command does not mark the
    // document as changed.
    MarkDocumentChanged();
    const int frame = fDoc->CurrentFrame();
    switch (what) {
    case MainCommand::kAnimationResetAllChannels:
        layer->ResetAnimation(subLayers, false);
        break;
    case MainCommand::kAnimationAddKeyframe:
        layer->AddKey(frame, subLayers, true);
        // The four camera channels belong to the document and not to a layer, so AddKey on the
        // layer does not reach them. Those without animation are skipped by the helper.
        KeyAnimatedCamera(fDoc->fCameraTrack, frame);
        KeyAnimatedCamera(fDoc->fCameraZoom, frame);
        KeyAnimatedCamera(fDoc->fCameraRoll, frame);
        KeyAnimatedCamera(fDoc->fCameraPanTilt, frame);
        break;
    case MainCommand::kClearAnimationFromLayer:
        // Clearing everything is the same call as clearing after the current frame, with frame 0
        // as the starting point. The third argument turns the direction round, as the "before"
        // case shows.
        layer->ClearAnimation(subLayers, 0, false, false);
        break;
    case MainCommand::kClearAnimationFromLayerAfterCurrentFrame:
        layer->ClearAnimation(subLayers, frame, false, false);
        break;
    case MainCommand::kClearAnimationFromLayerBeforeCurrentFrame:
        layer->ClearAnimation(subLayers, frame, true, false);
        break;
    // Of the six commands sent here, only kClearAnimationFromLayerAtCurrentFrame is left for this
    // branch.
    default:
        layer->DeleteKeysAtFrame(subLayers, frame);
        break;
    }
    // The layer takes the document's frame and shifts it itself.
    layer->SetCurFrame(0, false, kMuteHonoured);
    layer->SetCurFrame(frame, false, kMuteHonoured);
    RedrawViewports();
    SendMessage(AppMessage::kRefreshPanels);
}

// The layer starts at the current frame: the same offset whether the
// document stands at frame 0 or 1.
void MainLayer::SetLayerStartTime(ZavoLayer* layer)
{
    if (!layer || ScriptInterface::CheckIfLocked(layer, true))
        return;
    fDoc->PrepUndo(nullptr, layer, true);
    MarkDocumentChanged();
    // The offset is changed only while the layer is outside an action, that is, while its action
    // name is empty.
    if (!*layer->CurrentAction()) {
        const long long parentOffset = ParentTimingOffset(layer);
        const long long frame = fDoc->CurrentFrame();
        // At frame 25 with a parent offset of 10 the result is 1 - 10 - 25 = -34; at frame 0 and
        // at frame 1 it is -10. The sum is done in long long because offsets and frames near the
        // ends of int would overflow, and is brought back into range at the end.
        layer->SetTimingOffset(Saturated(frame != 0 ? 1 - parentOffset - frame : -parentOffset));
    }
    RedrawViewports();
    SendMessage(AppMessage::kRefreshPanels);
}

void MainLayer::ClearDocumentAnimation(int what, ZavoLayer* layer)
{
    // Without a current layer the command goes ahead, as it works on the document and not on the
    // layer.
    if (layer && ScriptInterface::CheckIfLocked(layer, true))
        return;
    // No layer is named, because the change reaches the whole document.
    fDoc->PrepUndo(nullptr, nullptr, false);
    MarkDocumentChanged();
    const int frame = fDoc->CurrentFrame();
    if (what == MainCommand::kClearAnimationFromDocument)
        fDoc->ClearAnimation(0, false);
    else if (what == MainCommand::kClearAnimationFromDocumentAfterCurrentFrame)
        fDoc->ClearAnimation(frame, false);
    else if (what == MainCommand::kClearAnimationFromDocumentBeforeCurrentFrame)
        fDoc->ClearAnimation(frame, true);
    else
        fDoc->DeleteKeysAtFrame(frame);
    Evaluate(fDoc, frame);
    RedrawViewports();
    SendMessage(AppMessage::kRefreshPanels);
}

void MainLayer::UnMuteAllChannels()
{
    fDoc->PrepUndo(nullptr, nullptr, false);
    MarkDocumentChanged();
    for (int i = 0; i < fDoc->CountLayers(); ++i)
        fDoc->Layer(i)->UnMuteAllChannels(true, false);
    // Camera channels are not part of any layer, so the loop above leaves them muted.
    fDoc->fCameraTrack.Mute(false);
    fDoc->fCameraZoom.Mute(false);
    fDoc->fCameraRoll.Mute(false);
    fDoc->fCameraPanTilt.Mute(false);
    // Evaluation honours muting, so the values computed while channels were muted must be computed
    // anew.
    Evaluate(fDoc, fDoc->CurrentFrame());
    RedrawViewports();
    SendMessage(AppMessage::kRefreshPanels);
}

// A range marked from no selected key would copy frame -1: such a mark is refused.
void MainLayer::MarkDeepFrames(int what, ZavoLayer* layer, ZavoTimelinePanel* timeline)
{
    if (!layer)
        return;
    // Marking a single frame is a range whose start and end are both the current frame, so pasting
    // needs no separate case.
    int start = fDoc->CurrentFrame();
    int end = start;
    if (what == MainCommand::kAnimationMarkFrameRange) {
        // Returning here leaves an earlier mark as it was, since the three fields are written only
        // once the range is known to be good.
        if (!timeline || !timeline->SelectedKeyRange(&start, &end) || start < 0 || end < start)
            return;
    }
    fDeepFrameStart = start;
    fDeepFrameEnd = end;
    // The layer is remembered by UUID and not by pointer, so a layer deleted between marking and
    // pasting is looked up in vain instead of being followed.
    fDeepFrameLayerUUID = layer->UUID();
}

// Each pasted frame keys every animated channel of the layer and its
// sub-layers: a range marked between keys far apart (a file may hold any
// frame) would make keys without end, so a longer one is refused (the
// refusal's text names the bound).
constexpr long long kMostDeepFramesPasted = 10000;

void MainLayer::PasteDeepFrames(ZavoLayer* layer)
{
    ZavoLayer* source = fDeepFrameLayerUUID.IsEmpty() ? nullptr : fDoc->LayerByUUID(fDeepFrameLayerUUID.Buffer());
    if (!layer || !source || fDeepFrameStart < 0 || ScriptInterface::CheckIfLocked(layer, true))
        return;
    // Marks and the current frame may lie at the ends of the int range: frames
    // that would land beyond it are not pasted.
    const int frame = fDoc->CurrentFrame();
    // The last source frame whose target still fits in an int. With frames 10 to 14 marked and the
    // current frame 100, the limit is INT_MAX - 90, so last stays 14. With the current frame at
    // INT_MAX only the first marked frame is left.
    const long long last = std::min<long long>(fDeepFrameEnd, INT_MAX - (static_cast<long long>(frame) - fDeepFrameStart));
    // The length is measured after the cut at INT_MAX, and both ends count: 0 to 9999 is 10,000
    // frames and passes, 0 to 10000 is refused. This comes before PrepUndo, so a refusal leaves no
    // undo step.
    if (last - fDeepFrameStart + 1 > kMostDeepFramesPasted) {
        RefuseLongDeepFrameRange();
        return;
    }
    fDoc->PrepUndo(nullptr, layer, false);
    MarkDocumentChanged();
    std::vector<std::pair<int, int>> frames;
    // Each pair is source frame, then target frame: marking 10 to 14 and pasting at 100 gives (10,
    // 100) up to (14, 104). The counter is a long long so that it can step past INT_MAX and end
    // the loop.
    for (long long f = fDeepFrameStart; f <= last; ++f)
        frames.emplace_back(static_cast<int>(f), static_cast<int>(frame + f - fDeepFrameStart));
    layer->CopyFramesFromLayer(frames, source);
    Evaluate(fDoc, frame);
    RedrawViewports();
    SendMessage(AppMessage::kRefreshPanels);
}

void MainLayer::RefuseLongDeepFrameRange()
{
    PF_SmartAlert alert;
    alert.fAlertType = PF_ALERT_WARNING;
    alert.fMessageText = AppText("/Windows/MainLayer/DeepFrameRangeTooLong=The marked frame range is too long to paste.");
    alert.fExplanation = AppText("/Windows/MainLayer/DeepFrameRangeMost=At most 10,000 frames are pasted at once.");
    alert.fButton1 = AppText("/Strings/OK=OK");
    alert.DoAlert(Window());
}

void MainLayer::RestartMedia(int what, ZavoLayer* layer)
{
    // The layer type is tested before the cast, so IsMovieLayer is asked only of an image layer;
    // no layer at all counts as no movie.
    const bool movie = layer && layer->LayerType() == LT_IMAGE && static_cast<ImageLayer*>(layer)->IsMovieLayer();
    if ((what == MainCommand::kAnimationRestartMovie && !movie) ||
        (what == MainCommand::kAnimationRestartAudioTrack && !LayerHasSound(layer)))
        return;
    if (ScriptInterface::CheckIfLocked(layer, true))
        return;
    fDoc->PrepUndo(nullptr, layer, true);
    MarkDocumentChanged();
    auto* media = static_cast<AudioLayer*>(layer);
    // The key is set at the layer's own frame, not the document's, because the layer's time can be
    // shifted by timing offsets.
    media->fJumpToFrame.SetValue(layer->CurFrame(), 0.0f);
    // Only a movie has a picture to redraw; for sound, refreshing the panels is enough.
    if (what == MainCommand::kAnimationRestartMovie)
        SendMessage(AppMessage::kRedrawViews);
    SendMessage(AppMessage::kRefreshPanels);
}
