/*
 * Supplies the balloon model with two folder lookups, one for the user's balloons and one for the
 * shipped ones.
 */
#include "commandlineballoonfolders.h"

#include "commandlinebase.h"
#include "pf_path.h"
#include "pf_pathlist.h"
#include "pf_resourcesfolder.h"
#include "pf_wordballoon.h"
#include "zavoglobals.h"

namespace {

PF_Path UserFolder(const char* kind)
{
    if (ZavoGlobals::EditableFilesDir.IsEmpty())
        return PF_Path();
    // Append changes the path it is called on, so a copy is extended and the global setting keeps
    // its value.
    PF_Path folder = ZavoGlobals::EditableFilesDir;
    return folder.Append(kind);
}

// The editor's order: "Common" first, then the edition's own, each when it is there.
PF_PathList* FactoryFolders(const char* kind, const char* edition)
{
    PF_Path support = PF_ResourcesFolder();
    support.Append("Support");
    PF_Path common = support, own = support;
    common.Append("Common").Append(kind);
    own.Append(edition).Append(kind);
    // Without the common folder the result is null, even if the edition's own exists.
    if (!CommandLineBase::IsFolder(common.Buffer()))
        return nullptr;
    auto* folders = new PF_PathList;
    folders->Add(common);
    if (CommandLineBase::IsFolder(own.Buffer()))
        folders->Add(own);
    return folders;
}

}  // namespace

void CommandLineBalloonFolders::Install()
{
    PF_WordBalloon::SetFolderSources(UserFolder, FactoryFolders);
}
