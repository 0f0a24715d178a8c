/*
 * Searches the parent of a proposed folder for folders of the same name, lists them in an alert,
 * then runs a folder chooser until the user cancels or picks a folder that passes a write test.
 * SplitProposed serves both the search and the chooser's starting point. The choice arrives
 * through HandleMessage, which puts it in fChosen, so the message has to be delivered before the
 * dialog call returns.
 */
#include "editablecontentfolderfinder.h"

#include "apptext.h"
#include "bdirlisting_p.h"
#include "pf_app.h"
#include "pf_message.h"
#include "pf_smartalert.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <utility>

namespace {

// stat follows links, so a link that leads to a folder counts as one.
bool IsFolder(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// realpath allocates the result, which is freed here. A path that cannot be resolved gives an
// empty string, and FindNamedFolders drops those.
std::string RealPath(const std::string& path)
{
    char* real = realpath(path.c_str(), nullptr);
    std::string result = real ? real : "";
    std::free(real);
    return result;
}

// Walks real folders only (links are not entered), so the walk always ends.
void Walk(const std::string& folder, const std::string& name, int depth, std::vector<std::string>& found)
{
    std::vector<BDirListedEntry> entries;
    // With a depth of 3 the parent, its folders and their folders are listed, so a match lies at
    // most three names below the parent. A folder that cannot be listed is passed over.
    if (depth <= 0 || !BDirListFolder(folder, entries))
        return;
    // back() needs a folder name that is not empty; FindNamedFolders turns an empty parent away.
    const std::string prefix = folder.back() == '/' ? folder : folder + "/";
    for (const BDirListedEntry& entry : entries) {
        const std::string path = prefix + entry.fName;
        // A link with the right name is reported by the folder it leads to, though it is not
        // entered. A match that is a real folder is walked as well, so a folder of the same name
        // inside it is found too.
        if (entry.fName == name && IsFolder(path))
            found.push_back(RealPath(path));
        if (entry.fFolder && entry.fName[0] != '.')
            Walk(path, name, depth - 1, found);
    }
}

// The folder that holds the proposed one, and its name; the folder is empty
// for a bare name. Slashes after the name belong to no name: "a/Zavo/" is "Zavo" in "a".
std::pair<std::string, std::string> SplitProposed(std::string proposed)
{
    // The last character stays, so "/" remains "/" and splits into the parent "/" and an empty
    // name.
    while (proposed.size() > 1 && proposed.back() == '/')
        proposed.pop_back();
    const size_t slash = proposed.find_last_of('/');
    if (slash == std::string::npos)
        return {"", proposed};
    // "/Zavo" has its slash at 0, and its parent is "/", not an empty text.
    return {slash == 0 ? "/" : proposed.substr(0, slash), proposed.substr(slash + 1)};
}

}  // namespace

std::vector<std::string> EditableContentFolderFinder::FindNamedFolders(const std::string& proposed)
{
    std::vector<std::string> found;
    const auto [parent, name] = SplitProposed(proposed);
    if (parent.empty() || name.empty())
        return found;
    Walk(parent, name, kSearchDepth, found);
    found.erase(std::remove(found.begin(), found.end(), std::string()), found.end());
    std::sort(found.begin(), found.end());
    // Two links to one folder have become equal paths by now, and the sort has put them side by
    // side.
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

std::string EditableContentFolderFinder::WriteTestPath(const std::string& folder)
{
    std::string path = folder + "/.writetest";
    struct stat status;
    // lstat also sees a link that leads nowhere, so such a name counts as taken. The loop ends at
    // the first name lstat fails on.
    for (int n = 1; lstat(path.c_str(), &status) == 0; ++n)
        path = folder + "/.writetest" + std::to_string(n);
    return path;
}

bool EditableContentFolderFinder::CanWriteInFolder(const std::string& folder)
{
    const std::string path = WriteTestPath(folder);
    // Made new, never through a link or over an existing file.
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (file < 0)
        return false;
    // Writing some bytes also finds a full disk, which creating an empty file might not. A failure
    // can be reported as late as the close, so both results count, and the file is removed in
    // either case.
    const bool written = write(file, path.data(), path.size()) == static_cast<ssize_t>(path.size());
    const bool closed = close(file) == 0;
    unlink(path.c_str());
    return written && closed;
}

void EditableContentFolderFinder::HandleMessage(PF_Message* message)
{
    if (message->fWhat == kChosen)
        fChosen = message->GetString("path").Buffer();
}

std::string EditableContentFolderFinder::FindEditableContentFolder(const std::string& proposed, PF_Wnd* parent)
{
    fDoNotAskAgain = false;
    const std::vector<std::string> found = FindNamedFolders(proposed);
    const std::string note = AppText("/Dialogs/FindEditableContent/RecommendedInstallLocation=Note: The recommended "
                                     "location to install is in the Shared folder of the Users folder on the startup "
                                     "disk.");
    std::string text = note;
    if (!found.empty()) {
        text = AppText("/Dialogs/FindEditableContent/TheseContentFoldersWereFound=These shared content folders were "
                       "identified on your computer.  Select from the list below to go to that location:");
        for (const std::string& folder : found)
            text += "\n" + folder;
        text += "\n\n" + note;
    }
    PF_SmartAlert alert;
    alert.fTitle = AppText("/Dialogs/FindEditableContent/ContentInstallation=Content Installation");
    alert.fMessageText = AppText("/Dialogs/FindEditableContent/ChooseWhereToInstallZavoContent=Choose a Folder For "
                                 "Your Zavo Content");
    alert.fExplanation = text.c_str();
    alert.fButton1 = AppText("/Dialogs/FindEditableContent/Choose=Choose");
    alert.fButton2 = AppText("/Strings/Cancel=Cancel");
    alert.fCheckBoxTitle = AppText("/Dialogs/FindEditableContent/DoNotInstallAgain=Do not ask to install again");
    alert.fCheckBoxValue = false;
    const int answer = alert.DoAlert(parent);
    // Read before the answer is looked at, so the check box counts even when the user cancels.
    fDoNotAskAgain = alert.fCheckBoxValue;
    if (answer != 0)
        return "";
    // The chooser opens beside the proposed folder, on it, with the folders
    // found among its places, so that picking one goes there.
    const auto [parentFolder, name] = SplitProposed(proposed);
    for (;;) {
        // Without this, cancelling after a refused folder would return the refused one.
        fChosen.clear();
        PF_App::ChooseFolderDialog(parent, alert.fMessageText.Buffer(), this, kChosen, parentFolder.c_str(),
                                   name.c_str(), found);
        // Empty means the chooser was cancelled; that ends the loop as well.
        if (fChosen.empty() || CanWriteInFolder(fChosen))
            return fChosen;
        PF_SmartAlert::QuickAlert(parent,
                                  AppText("/Dialogs/FindEditableContent/WriteError=The folder you selected cannot be "
                                          "used because you do not have permission to write files within it."),
                                  0, AppText("/Dialogs/FindEditableContent/WriteErrorReovery=Select a different folder."),
                                  nullptr, nullptr);
    }
}
