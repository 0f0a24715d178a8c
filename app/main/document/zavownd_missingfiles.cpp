// ZavoWnd: the loader's request to locate a missing media file by hand, and
// the alerts of a failed 3D figure import. The loader's worker waits while
// the main thread asks the user.
#include "zavownd.h"

#include "apptext.h"
#include "openfilehandler.h"
#include "pf_alert.h"
#include "pf_app.h"
#include "pf_handler.h"
#include "pf_message.h"
#include "zavocommands.h"
#include "zavoglobals.h"
#include "zavomessageids.h"

#include <cstring>

#include <sys/stat.h>

namespace {

constexpr int kYesAnswer = 0;

// The name the alert shows: the last component, or for a path written on
// another system the part after its last backslash.
PF_String MissingName(const PF_Path& path)
{
    PF_String name = path.Name();
    const char* backslash = std::strrchr(path.Buffer(), '\\');
    if (name.IsEmpty() && backslash)
        name = backslash + 1;
    else if (backslash && std::strchr(path.Buffer(), '/') == nullptr)
        name = backslash + 1;
    return name;
}

// Media is read from files: a pipe or a device in its place would hold the
// loader waiting for data that never comes.
bool IsUsableMediaFile(const PF_Path& path)
{
    struct stat info;
    return !path.IsEmpty() && stat(path.Buffer(), &info) == 0 && S_ISREG(info.st_mode);
}

// The panel's filter: "*." and the extension, unless the extension holds a
// character the filter reads as a separator or a wildcard (as "Mr. Smith"
// or "take.[1]" do): such a filter would hide the very file asked for.
PF_String FilterFor(const PF_String& extension)
{
    if (extension.IsEmpty() || std::strpbrk(extension.Buffer(), " ;*?[]") != nullptr)
        return PF_String();
    return PF_String("*.") + extension;
}

// The 33rd folder takes the first slot again.
void AddSearchFolder(const PF_Path& folder)
{
    if (ZavoGlobals::AdditionalSearchPaths >= ZavoGlobals::kMaxSearchPaths)
        ZavoGlobals::AdditionalSearchPaths = 0;
    ZavoGlobals::SearchPaths[ZavoGlobals::AdditionalSearchPaths] = folder;
    ++ZavoGlobals::AdditionalSearchPaths;
}

}  // namespace

void ZavoWnd::LocateMissingFile(PF_Message* message)
{
    if (!message->HasKey("path") || !message->HasKey("locatePath"))
        return;
    auto* missing = static_cast<PF_Path*>(message->GetPtr("path"));
    auto* located = static_cast<PF_String*>(message->GetPtr("locatePath"));
    if (!missing || !located)
        return;
    const PF_String suffix = message->GetString("suffix");
    const PF_String name = MissingName(*missing);
    PF_AlertInfo info;
    info.fKind = 1;
    info.fMessage = AppText(
        "/Zavo/Globals/WouldYouLikeToLocateItManually=There is a file missing. Would you like to locate it manually?");
    info.fExplanation =
        AppText("/Zavo/Globals/TheFollowingFileCouldNotBeLocated=The following file could not be located:");
    info.fDetail = name;
    info.fButton1 = AppText("/Strings/Yes=Yes");
    info.fButton2 = AppText("/Strings/No=No");
    info.fButtonCount = 2;
    info.fCheckBoxTitle =
        AppText("/Zavo/Globals/DontAskAgainForThisDocument=Don't ask again for this document.");
    PF_String prompt(AppText("/Zavo/Globals/Find=Find"));
    prompt += " ";
    prompt += missing->Name();
    // A name without an extension gets no filter: "*." would hide every file it
    // could be. The extension is the name's, not that of a folder written with
    // backslashes on another system.
    const PF_String pattern = FilterFor(PF_Path(name.Buffer()).Extension());
    while (PF_DoAlert(nullptr, info) == kYesAnswer) {
        OpenFileHandler chosen;
        PF_App::OpenFileDialog(nullptr, prompt.Buffer(), &chosen, OpenFileHandler::kChosenPath,
                               pattern.IsEmpty() ? nullptr : pattern.Buffer(), nullptr, nullptr, false);
        if (IsUsableMediaFile(chosen.fPath)) {
            *located = chosen.fPath;
            AddSearchFolder(chosen.fPath.Parent());
            *located += suffix;
            break;
        }
    }
    if (info.fCheckBoxValue)
        ZavoGlobals::AllowMissingMediaAlerts = false;
}

bool ZavoWnd::HandleMissingFileMessage(PF_Message* message)
{
    switch (message->fWhat) {
    case ZavoMessageId::kLocateMissingMediaRequest:
        LocateMissingFile(message);
        return true;
    case MainCommand::kKarvexImportFailed:
        PF_DoAlert(nullptr, 1, AppText("/Layers/Mesh3DLayer/KarvexNotFound1=Error importing Karvex object."),
                   AppText("/Layers/Mesh3DLayer/KarvexNotFound2=Karvex application either not found or serialized."),
                   AppText("/Layers/Mesh3DLayer/KarvexNotFound3=Please use application preferences to locate the "
                           "Karvex application folder."),
                   AppText("/Strings/OK=OK"), nullptr, nullptr);
        return true;
    case MainCommand::kKarvexVersionNotSupported:
        PF_DoAlert(nullptr, 1,
                   AppText("/Layers/Mesh3DLayer/VersionNotSupported=This version of Karvex is not supported by Zavo."),
                   nullptr, nullptr, AppText("/Strings/OK=OK"), nullptr, nullptr);
        return true;
    default:
        return false;
    }
}
