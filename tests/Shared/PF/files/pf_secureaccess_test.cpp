/*
 * Checks how PF_SecureAccess counts the users of a bookmark, how copies behave and what happens
 * with no sandbox. Since no bookmark is made outside a sandbox, BookmarkedAccess plants one by
 * hand to reach the counting code.
 */
#include "pf_secureaccess.h"

#include "pf_secureaccesshelper.h"

#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

namespace {

// Stands for an object that a sandboxed process gave a bookmark.
class BookmarkedAccess : public PF_SecureAccess {
public:
    explicit BookmarkedAccess(PF_Path& path) : PF_SecureAccess(path, nullptr, false)
    {
        // Four bytes without a terminating zero, so they must be compared by length and not as a
        // string.
        mBookmarkData = static_cast<char*>(std::malloc(4));
        std::memcpy(mBookmarkData, "bmk1", 4);
        mBookmarkLength = 4;
    }
    const char* Data() const { return mBookmarkData; }
};

} // namespace

TEST(PF_SecureAccess, WithoutASandboxEveryObjectIsInert)
{
    PF_Path empty;
    PF_Path existing("/");
    PF_Path base("/tmp");
    for (PF_Path* path : {&empty, &existing}) {
        SCOPED_TRACE(path->Buffer());
        PF_SecureAccess access(*path, &base, true);
        EXPECT_FALSE(access.HasBookmark());
        EXPECT_FALSE(access.AddUser());
        EXPECT_EQ(access.UseCount(), 0);
        // Removing a user that was never added leaves the count at zero.
        access.RemoveUser();
        EXPECT_EQ(access.UseCount(), 0);
        EXPECT_EQ(access.Path(), *path);
    }
}

TEST(PF_SecureAccess, UsesOfABookmarkAreCounted)
{
    PF_Path path("/media/clip.mov");
    BookmarkedAccess access(path);
    EXPECT_TRUE(access.AddUser());
    EXPECT_EQ(access.UseCount(), 1);
    // AddUser returns true only when it starts access. False does not mean the use was refused
    // here: the count still rises to 2, and each such call needs its own RemoveUser.
    EXPECT_FALSE(access.AddUser()) << "access was already started";
    EXPECT_EQ(access.UseCount(), 2);
    access.RemoveUser();
    access.RemoveUser();
    EXPECT_EQ(access.UseCount(), 0);
    access.RemoveUser();
    EXPECT_EQ(access.UseCount(), 0);
}

TEST(PF_SecureAccess, ACopyHasItsOwnBookmarkAndNoUses)
{
    PF_Path path("/media/clip.mov");
    BookmarkedAccess source(path);
    ASSERT_TRUE(source.AddUser());
    {
        // The copy starts at zero uses although its source has one. It is destroyed with two uses
        // still open, and the checks after the block show that the source's count and bytes are
        // untouched.
        PF_SecureAccess copy(source);
        EXPECT_TRUE(copy.HasBookmark());
        EXPECT_EQ(copy.UseCount(), 0);
        EXPECT_EQ(copy.Path(), path);
        EXPECT_TRUE(copy.AddUser());
        EXPECT_FALSE(copy.AddUser());
    }
    EXPECT_EQ(source.UseCount(), 1);
    EXPECT_EQ(std::memcmp(source.Data(), "bmk1", 4), 0);
}

TEST(PF_SecureAccess, TheSandboxObjectMakesNoBookmarks)
{
    PFSecureAccess* sandbox = PF_SecureAccessHelper::Instance();
    ASSERT_NE(sandbox, nullptr);
    EXPECT_EQ(PF_SecureAccessHelper::Instance(), sandbox);
    EXPECT_FALSE(sandbox->mSandboxed);
    PF_Path path("/");
    // Any recognisable non-null address would do. It is never read through, and only shows, like
    // the 77, that a refused call leaves its outputs alone.
    char* data = reinterpret_cast<char*>(&path);
    int length = 77;
    EXPECT_FALSE(sandbox->SecurityInfoForPath(path, nullptr, &data, &length, false));
    EXPECT_EQ(data, reinterpret_cast<char*>(&path));
    EXPECT_EQ(length, 77);
    EXPECT_FALSE(sandbox->SecurityInfoForPath(path, nullptr, nullptr, &length, false));
}

TEST(PF_SecureAccessDeathTest, AfterCleanupNothingStartsAccess)
{
    // The statement runs in a child process, so Cleanup does not remove the shared instance for
    // other tests. _Exit skips the usual shutdown work and passes the verdict back as the exit
    // code.
    EXPECT_EXIT(
        {
            PF_SecureAccessHelper::Cleanup();
            PF_Path path("/media/clip.mov");
            BookmarkedAccess access(path);
            const bool inert = PF_SecureAccessHelper::Instance() == nullptr && !access.AddUser() && access.UseCount() == 0;
            std::_Exit(inert ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
