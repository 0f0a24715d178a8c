/*
 * Checks that the install step copies the two thumbnailer files into a user's data folder without
 * overwriting one already there, and that the data folder is worked out from the environment. The
 * first test passes both paths itself and stays inside the scratch folder. The second changes
 * process-wide variables and puts them back before it ends.
 */
#include "thumbnailerinstall.h"

#include "pf_scratchfolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class ThumbnailerInstallTest : public PF_ScratchFolderTest {
protected:
    void SetUp() override
    {
        PF_ScratchFolderTest::SetUp();
        // copy_file does not make missing parent folders, so this comes first.
        std::filesystem::create_directories(At("program/QuickLook"));
        for (const char* name : {"zavo.thumbnailer", "zavo-mime.xml"})
            std::filesystem::copy_file(std::string(ZAVO_SOURCE_DIR) + "/quicklook/" + name,
                                       At("program/QuickLook/") + name);
    }
    static std::string Read(const std::string& path)
    {
        // A file that cannot be opened reads as an empty string, not as an error.
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

}  // namespace

TEST_F(ThumbnailerInstallTest, MissingFilesAreInstalledAndTheUsersAreKept)
{
    const std::string data = At("home/.local/share");
    ThumbnailerInstall::Install(PF_Path(At("program/QuickLook").c_str()), PF_Path(data.c_str()));
    EXPECT_EQ(Read(data + "/thumbnailers/zavo.thumbnailer"), Read(At("program/QuickLook/zavo.thumbnailer")));
    EXPECT_EQ(Read(data + "/mime/packages/zavo-mime.xml"), Read(At("program/QuickLook/zavo-mime.xml")));
    struct stat info;
    ASSERT_EQ(stat((data + "/thumbnailers").c_str(), &info), 0);
    // The mask drops the file-type bits, leaving the permissions: owner only.
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // The temporary stream closes at the end of the statement, so the edit is on disk before the
    // second install.
    std::ofstream(data + "/thumbnailers/zavo.thumbnailer") << "edited";
    std::filesystem::remove(data + "/mime/packages/zavo-mime.xml");
    ThumbnailerInstall::Install(PF_Path(At("program/QuickLook").c_str()), PF_Path(data.c_str()));
    EXPECT_EQ(Read(data + "/thumbnailers/zavo.thumbnailer"), "edited");
    EXPECT_TRUE(std::filesystem::exists(data + "/mime/packages/zavo-mime.xml"));
}

TEST_F(ThumbnailerInstallTest, TheDataHomeFollowsXdgElseHome)
{
    const char* savedData = getenv("XDG_DATA_HOME");
    const char* savedHome = getenv("HOME");
    // Copied now because setenv may invalidate what getenv returned; later the pointers serve only
    // as null checks.
    const std::string data = savedData ? savedData : "", home = savedHome ? savedHome : "";
    // Without HOME, the user's entry in the password database names the home.
    const passwd* user = getpwuid(getuid());
    ASSERT_NE(user, nullptr);
    const std::string passwordHome = std::string(user->pw_dir) + "/.local/share";
    // An empty or relative XDG_DATA_HOME counts as unset: "relative" with HOME "/h" gives
    // "/h/.local/share".
    const struct {
        const char* data;
        const char* home;
        const char* expected;
    } kCases[] = {{"/x/data", "/h", "/x/data"}, {"", "/h", "/h/.local/share"}, {"relative", "/h", "/h/.local/share"},
                  {"", "", passwordHome.c_str()}};
    for (const auto& c : kCases) {
        setenv("XDG_DATA_HOME", c.data, 1);
        setenv("HOME", c.home, 1);
        EXPECT_STREQ(ThumbnailerInstall::DataHome().Buffer(), c.expected) << c.data << " " << c.home;
    }
    savedData ? setenv("XDG_DATA_HOME", data.c_str(), 1) : unsetenv("XDG_DATA_HOME");
    savedHome ? setenv("HOME", home.c_str(), 1) : unsetenv("HOME");
}
