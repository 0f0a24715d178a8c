/*
 * Fills the user's folder by walking the same list of factory folders twice, with one count and
 * one total handed through every CopyDirectory call. The first walk has a total of 0, which makes
 * CopyDirectory count without copying; its count becomes the total of the second walk, which
 * copies and moves the bar. Folders are made in both walks, while the tool list waits for the
 * second. Cancelling is looked at between the walks and within the copies.
 */
#include "contentfoldercopy.h"

#include "pf_filelister.h"
#include "pf_stringlist.h"

#include <sys/stat.h>
#include <utility>

namespace {

// Inside a missing factory folder (an empty path) there is nothing: never
// a name taken relative to the working folder.
PF_Path Child(const PF_Path& folder, const char* name)
{
    if (folder.IsEmpty())
        return PF_Path();
    PF_Path child = folder;
    child.Append(name);
    return child;
}

}  // namespace

ContentFolderCopy::ContentFolderCopy(Folders folders, PF_String readme, PF_String pastedImages)
    : fFolders(std::move(folders)), fReadme(std::move(readme)), fPastedImages(std::move(pastedImages))
{
}

void ContentFolderCopy::Run(CopyProgress& progress)
{
    int total = 0;
    // With 45 files the first run leaves total at 45, and the second stores 20/45 and then 40/45
    // in the bar, so the bar need not end at exactly 1.
    for (int run = 0; run < 2 && !progress.fCancelled.load(); ++run) {
        int count = 0;
        OneRun(progress, count, total, run == 1);
        total = count;
    }
}

// One run over the factory folders: counting only (total 0), then copying.
void ContentFolderCopy::OneRun(CopyProgress& progress, int& count, int& total, bool copying)
{
    const PF_Path& common = fFolders.fCommon;
    const PF_Path& own = fFolders.fOwn;
    const PF_Path& user = fFolders.fUser;
    Child(user, "Brushes").CreateDir(false, false);
    PF_StringList heads;
    const PF_Path headImages = Child(Child(Child(own, "Character Wizard"), "Heads"), "Images");
    // CopyDirectory compares excluded folders as text, so these paths are built with the same
    // Append steps from the same root as the ones it meets on its way down.
    for (const char* animal : {"Giraffe", "Lion", "Meerkat"})
        heads.Add(Child(headImages, animal).Buffer());
    // With foldersOnly true the tree of folders is made and its files are counted, but none of
    // them is copied.
    CopyDirectory(Child(own, "Character Wizard"), Child(user, "Character Wizard"), &progress, count, total, true,
                  &heads);
    CopyDirectory(Child(common, "Extra Files"), Child(user, "Extra Files"), &progress, count, total, false, nullptr);
    // Follows the shared folder of the same name, so a file present in both ends up as the
    // application's own.
    CopyDirectory(Child(own, "Extra Files"), Child(user, "Extra Files"), &progress, count, total, false, nullptr);
    CopyDirectory(Child(common, "Readme"), Child(user, fReadme.Buffer()), &progress, count, total, false, nullptr);
    CopyDirectory(Child(own, "Samples"), Child(user, "Samples"), &progress, count, total, false, nullptr);
    for (const char* name : {"Scatter Brushes", "Startup", "Swatches", "Templates"})
        CopyDirectory(Child(own, name), Child(user, name), &progress, count, total, true, nullptr);
    CopyDirectory(Child(own, "Tutorials"), Child(user, "Tutorials"), &progress, count, total, false, nullptr);
    const PF_Path library = Child(user, "Library");
    library.CreateDir(false, false);
    Child(library, fPastedImages.Buffer()).CreateDir(false, false);
    CopyDirectory(fFolders.fFactoryScripts, Child(user, "Scripts"), &progress, count, total, true, nullptr);
    // The tool list is not part of the count, so it is seen to even when the total is 0.
    if (copying && !progress.fCancelled.load()) {
        CopyToolList();
        Child(user, "Shared Resources").CreateDir(false, false);
    }
    for (const char* name : {"Word Balloons", "Workspace Templates"})
        CopyDirectory(Child(own, name), Child(user, name), &progress, count, total, true, nullptr);
}

// The user's tool list is the user's own once it exists. The factory folder is
// spelt "tool" and the user's "Tool"; the factory folder is found whatever the
// case of its name.
void ContentFolderCopy::CopyToolList()
{
    PF_Path mine = Child(Child(Child(fFolders.fUser, "Scripts"), "Tool"), "_tool_list.txt");
    struct stat info;
    if (stat(mine.Buffer(), &info) == 0 && !S_ISDIR(info.st_mode))
        return;
    PF_FileLister lister(fFolders.fFactoryScripts.Buffer(), false);
    while (const char* name = lister.GetNextFile()) {
        PF_String lowered(name);
        lowered.ToLower();
        if (lowered != "tool")
            continue;
        // Uses the name as listed, not the lowered one, for file systems that tell case apart. A
        // match without a regular file inside lets the search go on.
        PF_Path factory = Child(Child(fFolders.fFactoryScripts, name), "_tool_list.txt");
        if (stat(factory.Buffer(), &info) == 0 && S_ISREG(info.st_mode)) {
            mine.Parent().CreateDir(false, true);
            factory.CopyFile(mine.Buffer());
            return;
        }
    }
}
