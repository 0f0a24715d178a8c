#pragma once
#include "bstring.h"  // the stored forms

// A file-system path in three forms: as given, in full (a relative path joined
// to its base folder) and resolved. Links are never followed, so the resolved
// form is the given one. Every change recomputes all forms.
class BPath {
public:
    BPath() = default;
    explicit BPath(const char* path) { SetPath(path); }
    BPath(const BPath& other) { *this = other; }
    BPath& operator=(const BPath& other);
    virtual ~BPath();

    void SetPath(const char* path);
    // Sets the folder a relative path is taken from (none by default).
    void SetBase(const char* base);
    // Appends a component with exactly one "/" at the seam.
    void AppendPath(const char* component);
    // Replaces the path by its parent folder.
    void MoveUpOneFolder();
    // Deletes the file, link (never its target) or empty folder at the full path.
    void DeleteThisFile() const;
    // Creates the folder at the full path with every missing parent. The folders
    // get the process's usual permissions (its file-creation mask applies).
    void CreateDir() const;
    void ClearPaths();

    bool IsRelative() const { return fRelative; }
    const BString& GivenPath() const { return fGiven; }
    const BString& FullPath() const { return fFull; }
    const BString& ResolvedPath() const { return fResolved; }

private:
    void HandleNewPath();

    bool fHasBase = false;
    BString fBase;
    bool fRelative = true;
    BString fGiven;
    BString fFull;
    BString fResolved;
};
