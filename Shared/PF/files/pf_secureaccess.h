#pragma once
#include "pf_path.h"

// The right to use a file or folder the user chose, for a sandboxed process: a
// bookmark of the item and a count of its current users; the first user starts
// access, the last one ends it. Without a sandbox no bookmark is made and the object
// is inert: AddUser returns false and access to the file is direct.
//
// Readers make a copy of the stored object, call AddUser before reading and
// destroy the copy afterwards, which gives its uses back.
class PF_SecureAccess {
public:
    PF_SecureAccess(PF_Path& path, PF_Path* basePath, bool readOnly);  // copies the base path
    PF_SecureAccess(const PF_SecureAccess& other);  // the bookmark, not the uses
    PF_SecureAccess& operator=(const PF_SecureAccess&) = delete;
    ~PF_SecureAccess();  // gives back every remaining use

    // True when this call started access; a further use while access is started is
    // counted but reported as false.
    bool AddUser();
    void RemoveUser();

    const PF_Path& Path() const { return mPath; }
    int UseCount() const { return mUseCount; }
    bool HasBookmark() const { return mBookmarkData && mBookmarkLength > 0; }

protected:
    void RequestBookmark();

    bool mReadOnly;
    PF_Path mPath;
    PF_Path* mBasePath;    // owned, may be null
    char* mBookmarkData;   // owned malloc block, may be null
    int mBookmarkLength;
    int mUseCount;
};
