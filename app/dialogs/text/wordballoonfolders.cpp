/*
 * Gives the word-balloon model two lookup functions, one for the user's content folder and one for
 * the factory folders.
 */
#include "wordballoonfolders.h"

#include "pf_app.h"
#include "pf_path.h"
#include "pf_wordballoon.h"
#include "zavoglobals.h"

namespace {

PF_Path UserFolder(const char* sub)
{
    // With no content folder set, the answer is an empty path, not `sub` alone.
    if (ZavoGlobals::EditableFilesDir.IsEmpty())
        return PF_Path();
    PF_Path folder = ZavoGlobals::EditableFilesDir;
    folder.Append(sub);
    return folder;
}

PF_PathList* FactoryFolders(const char* kind, const char* edition)
{
    return PF_App::gApp ? PF_App::gApp->FactorySupportDirs(kind, edition) : nullptr;
}

}  // namespace

void WordBalloonFolders::Install()
{
    PF_WordBalloon::SetFolderSources(UserFolder, FactoryFolders);
}
