/*
 * Checks where temporary names and folders come from, with TMPDIR usable and not. Each test
 * changes TMPDIR through a scoped object, so the old value returns even when a fatal assertion
 * leaves the test early.
 */
#include "pf_tempfile.h"

#include "pf_scratchfolder.h"

#include <cstdlib>
#include <optional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// Sets or clears TMPDIR for one test and restores it afterwards.
class TemporaryFolderSetting {
public:
    // A null value clears the variable, whereas an empty string sets it to empty. Both cases are
    // needed below.
    explicit TemporaryFolderSetting(const char* value)
    {
        if (const char* old = std::getenv("TMPDIR"))
            fOld = old;
        if (value)
            setenv("TMPDIR", value, 1);
        else
            unsetenv("TMPDIR");
    }
    ~TemporaryFolderSetting()
    {
        if (fOld)
            setenv("TMPDIR", fOld->c_str(), 1);
        else
            unsetenv("TMPDIR");
    }

private:
    // Holds no value when TMPDIR was unset, which the destructor must tell apart from a variable
    // set to empty text.
    std::optional<std::string> fOld;
};

void ExpectUuidName(const PF_Path& path)
{
    const PF_String name = path.Name();
    // A fatal failure here leaves only this helper, and the calling test goes on.
    ASSERT_EQ(name.Length(), 36);
    for (int i = 0; i < 36; ++i) {
        const char c = name.GetAt(i);
        if (i == 8 || i == 13 || i == 18 || i == 23)
            EXPECT_EQ(c, '-');
        else
            EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) << c;
    }
}

} // namespace

class PF_TempFile : public PF_ScratchFolderTest {};

TEST_F(PF_TempFile, NamesAreNewUuidsInTheUsersTemporaryFolder)
{
    // The added slash must not show up in the results: both the folder and the parent of each name
    // are expected without it.
    TemporaryFolderSetting setting((fFolder + "/").c_str());
    const PF_Path first = PF_TempFilename();
    const PF_Path second = PF_TempFilename();
    EXPECT_NE(first, second);
    for (const PF_Path* path : {&first, &second}) {
        SCOPED_TRACE(path->Buffer());
        EXPECT_EQ(std::string(path->Parent().Buffer()), fFolder);
        ExpectUuidName(*path);
        EXPECT_NE(access(path->Buffer(), F_OK), 0) << "nothing is created";
    }
    const PF_Path folder = PF_TempFolder();
    EXPECT_EQ(std::string(folder.Buffer()), fFolder);
    EXPECT_FALSE(folder.EndsWith("/"));
}

TEST_F(PF_TempFile, WithoutAUsableTmpdirAPrivateFolderIsMade)
{
    // The cast gives every list element the type const char*, without which the loop's list type
    // could not be deduced. The four values are unset, empty, not absolute and not existing.
    for (const char* value : {static_cast<const char*>(nullptr), "", "relative", "/no/such/folder"}) {
        SCOPED_TRACE(value ? value : "(unset)");
        TemporaryFolderSetting setting(value);
        const PF_Path folder = PF_TempFolder();
        ASSERT_TRUE(folder.BeginsWith("/"));
        struct stat status;
        ASSERT_EQ(stat(folder.Buffer(), &status), 0);
        EXPECT_TRUE(S_ISDIR(status.st_mode));
        // The mask keeps the set-user, set-group and sticky bits in the comparison, so the mode
        // must be exactly 0700, with no access for group or others.
        EXPECT_EQ(status.st_mode & 07777, 0700u);
        EXPECT_EQ(status.st_uid, geteuid());
        // File names must be built on the same fallback folder, not on a new one for each call.
        EXPECT_EQ(PF_TempFilename().Parent(), folder);
        EXPECT_EQ(PF_TempFolder(), folder) << "one folder per process";
    }
}
