// MainLayer: the first handler of every command of the main window. The
// ranges of generated items come first, then the fixed commands; whatever the
// layer does not take goes on to its window.
#include "mainlayer.h"

#include "audiolayer.h"
#include "pf_message.h"
#include "pf_messageids.h"
#include "pf_simpledialog.h"
#include "pf_wnd.h"
#include "toolwnd.h"
#include "zavocommands.h"
#include "zavomessageids.h"
#include "zavownd.h"

namespace {

// Ids above this are commands; up to it, playback messages, notices and Preferences.
constexpr int kLastMessageId = 3000;
// The notices the layer observes lie between these two.
constexpr int kFirstNotice = PF_MessageId::kWindowShown;
constexpr int kLastNotice = ZavoMessageId::kActiveBoneChanged;
// The ids kept for the View menu's document entries.
constexpr int kDocumentEntryIds = 50;

bool Within(int what, int low, int high)
{
    return what >= low && what <= high;
}

// Whether `what` is one of the `count` ids from `first`.
bool InRange(int what, int first, int count)
{
    return what >= first && what < first + count;
}

enum class CommandGroup { kWindow, kTime, kPreview, kControlBar, kEdit, kDraw, kBone, kAnimation, kView };

struct CommandRange {
    int low;
    int high;
    CommandGroup group;
};

// The commands above kLastMessageId the layer handles; every other id goes to the window.
constexpr CommandRange kCommandRanges[] = {
    {MainCommand::kGoToFrameField, MainCommand::kEndFrameField, CommandGroup::kTime},
    {MainCommand::kSingleView, MainCommand::kSwitchBeginnerMode, CommandGroup::kControlBar},
    {MainCommand::kReloadToolsAndBrushes, MainCommand::kActivatePreviousTool, CommandGroup::kControlBar},
    {MainCommand::kStepBackInterval, MainCommand::kStepForwardInterval, CommandGroup::kTime},
    {MainCommand::kPasteImage, MainCommand::kPasteImage, CommandGroup::kControlBar},
    {MainCommand::kFilePreviewAnimation, MainCommand::kFilePreviewAnimation, CommandGroup::kPreview},
    {MainCommand::kEditUndo, MainCommand::kEditKeyBindings, CommandGroup::kEdit},
    {MainCommand::kDrawInsertText, MainCommand::kDrawResetAllPoints, CommandGroup::kDraw},
    {MainCommand::kBoneReleasePoints, MainCommand::kBoneReleasePoints, CommandGroup::kBone},
    {MainCommand::kBoneFlexiBindPoints, MainCommand::kBoneDisableAllKestrianBones, CommandGroup::kBone},
    {MainCommand::kAnimationAllowFrameSkipping, MainCommand::kAnimationNudgePhysicsObject, CommandGroup::kAnimation},
    {MainCommand::kAnimationMuteAudio, MainCommand::kAnimationMuteAudio, CommandGroup::kAnimation},
    {MainCommand::kAnimationRestartAudioTrack, MainCommand::kAnimationRestartMovie, CommandGroup::kAnimation},
    {MainCommand::kViewShowDocumentTabs, MainCommand::kViewReturnToMainline, CommandGroup::kView},
    {MainCommand::kWindowBlendMorphs, MainCommand::kWindowBlendMorphs, CommandGroup::kView},
};

CommandGroup GroupOf(int what)
{
    for (const CommandRange& range : kCommandRanges) {
        if (Within(what, range.low, range.high))
            return range.group;
    }
    return CommandGroup::kWindow;
}

}  // namespace

void MainLayer::HandleMessage(PF_Message* message)
{
    const int what = message->fWhat;
    if (what == ZavoMessageId::kAudioFileSet) {
        SilenceSoundtrackTracks();
        return;
    }
    if (what == kLibraryListed) {
        TakeLibraryListing();
        return;
    }
    const CommandContext context = CommandContext::FromDocument(fDoc);
    if (InRange(what, kFirstTemplate, kTemplateCount))
        OpenTemplate(what - kFirstTemplate);  // the template id itself goes on to the window
    if (InRange(what, kFirstLibraryFile, kLibraryFileCount)) {
        ImportLibraryFile(what - kFirstLibraryFile);
        return;
    }
    if (InRange(what, kFirstMenuScript, kMaxMenuScripts) && fDoc)
        RunMenuScript(what - kFirstMenuScript);  // and on to the window
    if (Within(what, ToolWnd::kFirstToolCommand, ToolWnd::kLastToolCommand)) {
        RunToolButton(what - ToolWnd::kFirstToolCommand);
        return;
    }
    if (Within(what, PF_SimpleDialog::kScriptMessageFirst, PF_SimpleDialog::kScriptMessageLast)) {
        SendToolMessage(what);
        return;
    }
    if (Within(what, kFirstWindowEntry, kFirstWindowEntry + kMaxListedWindows)) {
        BringListedWindowToFront(what - kFirstWindowEntry);
        return;
    }
    if (InRange(what, kFirstDocumentEntry, kDocumentEntryIds)) {
        if (ZavoWnd* window = DocumentWindow())
            window->ChooseDocument(what - kFirstDocumentEntry);
        return;
    }
    const bool handled =
        what > kLastMessageId ? RunCommand(what, message, context) : RunTimeOrNotice(what, message, context);
    if (!handled)
        PassToWindow(message);
}

bool MainLayer::RunCommand(int what, PF_Message* message, const CommandContext& context)
{
    switch (GroupOf(what)) {
    case CommandGroup::kTime:
        return RunTimeCommand(what, message, context);
    case CommandGroup::kPreview:
        StartPreviewRecording();
        return true;
    case CommandGroup::kControlBar:
        return RunControlBarCommand(what, message, context);
    case CommandGroup::kEdit:
        return RunEditCommand(what, message, context);
    case CommandGroup::kDraw:
        return RunDrawCommand(what, message, context);
    case CommandGroup::kBone:
        return RunBoneCommand(what, message, context);
    case CommandGroup::kAnimation:
        return RunAnimationCommand(what, message, context);
    case CommandGroup::kView:
        return RunViewCommand(what, message, context);
    case CommandGroup::kWindow:
        break;
    }
    return false;
}

// Ids up to kLastMessageId: playback, the observed notices and Preferences.
bool MainLayer::RunTimeOrNotice(int what, PF_Message* message, const CommandContext& context)
{
    if (Within(what, AppMessage::kRefreshMainLayer, AppMessage::kNextMarker))
        return RunTimeCommand(what, message, context);
    if (Within(what, kFirstNotice, kLastNotice))
        return RunNotice(what, message);
    if (what == PF_MessageId::kPreferences) {
        OpenPreferences(message);
        return true;
    }
    return false;
}

void MainLayer::PassToWindow(PF_Message* message)
{
    if (PF_Wnd* window = Window())
        window->HandleMessage(message);
}
