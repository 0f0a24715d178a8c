// MainLayer: the first handler of every command of the main window. The
// ranges of generated items come first, then the fixed commands; whatever the
// layer does not take goes on to its window.
#include "mainlayer.h"

#include "pf_message.h"
#include "pf_wnd.h"
#include "zavownd.h"

namespace {

constexpr int kSoundFileChanged = -100985;

bool Within(int what, int low, int high)
{
    return what >= low && what <= high;
}

enum class CommandGroup { kWindow, kTime, kPreview, kControlBar, kEdit, kDraw, kBone, kAnimation, kView };

struct CommandRange {
    int low;
    int high;
    CommandGroup group;
};

// The commands above 3000 the layer handles; every other id goes to the window.
constexpr CommandRange kCommandRanges[] = {
    {3001, 3002, CommandGroup::kTime},      {3003, 3013, CommandGroup::kControlBar},
    {3016, 3019, CommandGroup::kControlBar}, {3020, 3021, CommandGroup::kTime},
    {3022, 3022, CommandGroup::kControlBar}, {3128, 3128, CommandGroup::kPreview},
    {3250, 3267, CommandGroup::kEdit},       {3280, 3301, CommandGroup::kDraw},
    {3320, 3320, CommandGroup::kBone},       {3322, 3342, CommandGroup::kBone},
    {3360, 3384, CommandGroup::kAnimation},  {3387, 3387, CommandGroup::kAnimation},
    {3389, 3391, CommandGroup::kAnimation},  {3620, 3654, CommandGroup::kView},
    {3680, 3680, CommandGroup::kView},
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
    if (what == kSoundFileChanged) {
        SilenceSoundtrackTracks();
        return;
    }
    const CommandContext context = CommandContext::FromDocument(fDoc);
    if (Within(what, 21000, 21199))
        OpenTemplate(what - 21000);  // the template id itself goes on to the window
    if (Within(what, 11000, 19999)) {
        ImportLibraryFile(what - 11000);
        return;
    }
    if (Within(what, 3400, 3596) && fDoc)
        RunMenuScript(what - 3400);  // and on to the window
    if (Within(what, 21400, 21599)) {
        RunToolButton(what - 21400);
        return;
    }
    if (Within(what, -40000, -30000)) {
        SendToolMessage(what);
        return;
    }
    if (Within(what, 21800, 21980)) {
        BringListedWindowToFront(what - 21800);
        return;
    }
    if (Within(what, 21300, 21349)) {
        if (ZavoWnd* window = DocumentWindow())
            window->OnFileActivate(what - 21300, true);
        return;
    }
    const bool handled = what > 3000 ? RunCommand(what, message, context) : RunTimeOrNotice(what, message, context);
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

// Ids up to 3000: playback, the observed notices and Preferences.
bool MainLayer::RunTimeOrNotice(int what, PF_Message* message, const CommandContext& context)
{
    if (Within(what, 1000, 1112))
        return RunTimeCommand(what, message, context);
    if (Within(what, -100990, -100955))
        return RunNotice(what, message);
    if (what == kPreferencesCommand) {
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
