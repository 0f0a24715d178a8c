/*
 * Gathers the folders that file references are stored relative to and gives a document the
 * resolver of the shared document controller.
 */
#include "commandlinedochost.h"

#include "commandlinebase.h"
#include "commandlinepreferences.h"
#include "pf_resourcesfolder.h"
#include "zavodoc.h"
#include "zavodoccontroller.h"
#include "zavoglobals.h"

namespace {

// The folder is taken by value because Append changes its path in place; the caller's stays
// untouched.
PF_Path Inside(PF_Path folder, const char* name)
{
    return folder.Append(name);
}

}  // namespace

// The same folders as the editor's: the shipped library in "Common", its
// variant in "Rez", the user's library inside the content folder.
ZavoDocControllerHost::Folders CommandLineDocHost::SupportFolders()
{
    Folders folders;
    folders.fApplication = PF_ExecutableFolder();
    folders.fFactorySupport = Inside(PF_ResourcesFolder(), "Support");
    folders.fUserContent = ZavoGlobals::EditableFilesDir;
    const PF_Path library = Inside(Inside(folders.fFactorySupport, "Common"), "Library");
    const PF_Path variant = Inside(Inside(folders.fFactorySupport, "Rez"), "Library");
    // The variant counts only beside the common library, and comes after it in the list.
    if (CommandLineBase::IsFolder(library.Buffer())) {
        folders.fLibraries.push_back(library);
        if (CommandLineBase::IsFolder(variant.Buffer()))
            folders.fLibraries.push_back(variant);
    }
    // With no content folder set the user library stays unset, rather than becoming a bare
    // relative "Library".
    if (!folders.fUserContent.IsEmpty())
        folders.fUserLibrary = Inside(folders.fUserContent, "Library");
    const PF_Path settings = CommandLinePreferences::UserFile();
    if (!settings.IsEmpty())
        folders.fPreferences = settings.Parent();
    return folders;
}

void CommandLineDocHost::TakePathSources(ZavoDoc& doc)
{
    doc.fPathSources = ZavoDocController::sharedController()->fPathResolver;
}
