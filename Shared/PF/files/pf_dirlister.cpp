/*
 * Drains one folder's lister before opening the next, so at most one is held at a time.
 */
#include "pf_dirlister.h"

void PF_DirLister::Add(const char* folder)
{
    if (!folder)
        return;
    fFolders.emplace_back(folder);
    // After a finished walk, fCurrentFolder already equals this new folder's index, so the walk
    // resumes here.
    if (!fLister)
        fLister = std::make_unique<PF_FileLister>(folder, true);
}

const char* PF_DirLister::GetNextFilePath()
{
    while (fLister) {
        if (const char* name = fLister->GetNextFile()) {
            fCurrentPath = *fLister;
            fCurrentPath.Append(name);
            return fCurrentPath.Buffer();
        }
        // This folder is done, or was empty: on to the next one.
        fLister.reset();
        if (++fCurrentFolder < fFolders.size())
            fLister = std::make_unique<PF_FileLister>(fFolders[fCurrentFolder].Buffer(), true);
    }
    return nullptr;
}
