/*
 * Counts the users of a bookmarked path and owns the bookmark's memory. Construction from a path
 * asks the helper's sandbox object for a bookmark, and AddUser asks again while there is none. The
 * count is a plain integer without a lock, so threads should not share one object.
 */
#include "pf_secureaccess.h"

#include "pf_secureaccesshelper.h"

#include <cstdlib>
#include <cstring>

PF_SecureAccess::PF_SecureAccess(PF_Path& path, PF_Path* basePath, bool readOnly)
    : mReadOnly(readOnly),
      mPath(path),
      mBasePath(basePath ? new PF_Path(*basePath) : nullptr),
      mBookmarkData(nullptr),
      mBookmarkLength(0),
      mUseCount(0)
{
    RequestBookmark();
}

PF_SecureAccess::PF_SecureAccess(const PF_SecureAccess& other)
    : mReadOnly(other.mReadOnly),
      mPath(other.mPath),
      mBasePath(other.mBasePath ? new PF_Path(*other.mBasePath) : nullptr),
      mBookmarkData(nullptr),
      mBookmarkLength(0),
      mUseCount(0)
{
    if (!other.mBookmarkData || other.mBookmarkLength <= 0)
        return;
    // The copy needs a block of its own, as each destructor frees its block. If malloc fails, the
    // copy starts without a bookmark and AddUser requests one.
    mBookmarkData = static_cast<char*>(std::malloc(static_cast<size_t>(other.mBookmarkLength)));
    if (!mBookmarkData)
        return;
    std::memcpy(mBookmarkData, other.mBookmarkData, static_cast<size_t>(other.mBookmarkLength));
    mBookmarkLength = other.mBookmarkLength;
}

PF_SecureAccess::~PF_SecureAccess()
{
    while (mUseCount > 0)
        RemoveUser();
    delete mBasePath;
    std::free(mBookmarkData);
}

void PF_SecureAccess::RequestBookmark()
{
    if (mPath.IsEmpty())
        return;
    if (PFSecureAccess* sandbox = PF_SecureAccessHelper::Instance())
        sandbox->SecurityInfoForPath(mPath, mBasePath, &mBookmarkData, &mBookmarkLength, mReadOnly);
}

bool PF_SecureAccess::AddUser()
{
    if (!mBookmarkData)
        RequestBookmark();
    if (!mBookmarkData || mBookmarkLength == 0)
        return false;
    // False is no failure here: a second call raises the count from 1 to 2 and needs its own
    // RemoveUser.
    if (mUseCount > 0) {
        ++mUseCount;
        return false;
    }
    // The helper returns null once its cleanup at exit has run; no use is counted then.
    if (!PF_SecureAccessHelper::Instance())
        return false;
    // Outside a sandbox there is no access to start: the use is only counted.
    ++mUseCount;
    return true;
}

void PF_SecureAccess::RemoveUser()
{
    if (mUseCount > 0)
        --mUseCount;
}
