#pragma once

#include "pf_path.h"
#include "pf_stringlist.h"

#include <atomic>

// Lists a folder, optionally with its subfolders, into full paths chosen by
// name and suffix rules. The owner fills the rule lists, then calls List. An
// entry is skipped when its path ends with a suffix exclude or its name
// contains a name exclude; otherwise it is listed when its path ends with a
// suffix include or its name contains a name include. Symbolic links are
// listed as entries and never followed.
class PF_PathLister : public PF_Path {
public:
    PF_PathLister(const char* path, bool recursive);

    // Fills fResults, in the order the file system gives the entries, each
    // folder's entries followed at once by those below it.
    void List();

    PF_StringList fResults;
    PF_StringList fNameIncludes;
    PF_StringList fNameExcludes;
    PF_StringList fSuffixIncludes;
    PF_StringList fSuffixExcludes;
    bool fRecursive;
    bool fSkipHidden = true;   // hidden entries, and everything below hidden folders
    bool fSkipFolders = true;  // folders are walked but not listed
    // Set from another thread, it ends a long walk early with what it found.
    const std::atomic<bool>* fCancel = nullptr;

private:
    void ListFolder(const std::string& folder);
    bool Chosen(const std::string& path, const char* name) const;
    bool Cancelled() const { return fCancel && fCancel->load(); }
};
