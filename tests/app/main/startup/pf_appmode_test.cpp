// The developer modes: their marker files in the preferences folder, each
// looked for once per run.
#include "pf_appmode.h"

#include "zavoapptest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <sys/stat.h>

namespace {

// Runs each test with an app, whose preferences folder holds the markers, and with no remembered
// mode answers.
class PF_AppModeTest : public ZavoAppTest {
protected:
    void SetUp() override
    {
        ZavoAppTest::SetUp();
        MakeApp();
        // Answers belong to the process, not to the app, so one given before this point would hide
        // the markers a test writes.
        PF_AppMode::ForgetAnswers();
    }
    void TearDown() override
    {
        PF_AppMode::ForgetAnswers();
        ZavoAppTest::TearDown();
    }
    // Only builds the path, creating nothing; it needs the app that SetUp makes.
    std::string Marker(const char* name) const { return std::string(fApp->AppPrefsDir().Buffer()) + "/" + name; }
};

}  // namespace

TEST_F(PF_AppModeTest, EachModeFollowsEitherOfItsMarkerFiles)
{
    // Each row has at most one marker present, so a mode that reacts to another mode's file fails.
    // The last row shows that case counts in the names.
    const struct {
        const char* marker;
        bool debug, test, formats;
    } cases[] = {
        {nullptr, false, false, false},
        {"EnableDebugMenu.txt", true, false, false},
        {"EnableDebugMode.txt", true, false, false},
        {"EnableTestMenu.txt", false, true, false},
        {"EnableTestMode.txt", false, true, false},
        {"EnableFileFormatSelectionMode.txt", false, false, true},
        {"enabledebugmode.txt", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.marker ? c.marker : "none");
        if (c.marker)
            std::ofstream(Marker(c.marker)) << "";
        // Without this the first row's three false answers would stand for every later row.
        PF_AppMode::ForgetAnswers();
        EXPECT_EQ(PF_AppMode::IsDebugMode(), c.debug);
        EXPECT_EQ(PF_AppMode::IsTestMode(), c.test);
        EXPECT_EQ(PF_AppMode::IsFileFormatSelectionMode(), c.formats);
        // The next row must find its own marker alone.
        if (c.marker)
            std::filesystem::remove(Marker(c.marker));
    }
}

TEST_F(PF_AppModeTest, AFolderIsNoMarker)
{
    std::filesystem::create_directories(Marker("EnableDebugMode.txt"));
    EXPECT_FALSE(IsModeFilePresent("EnableDebugMode.txt"));
    EXPECT_FALSE(PF_AppMode::IsDebugMode());
}

// A marker is only looked at, never opened: a pipe counts without waiting for
// a writer, and a link counts as what it names.
TEST_F(PF_AppModeTest, ASpecialFileOrLinkCountsAsWhatItIs)
{
    const std::string name = "EnableTestMode.txt";
    const std::filesystem::path folder = Marker("folder");
    // The folder has to exist, or the second case would be just another link to nothing.
    std::filesystem::create_directories(folder);
    const struct {
        const char* what;
        std::function<void()> make;
        bool present;
    } cases[] = {
        {"pipe", [&] { ASSERT_EQ(mkfifo(Marker(name.c_str()).c_str(), 0600), 0); }, true},
        {"link to a folder", [&] { std::filesystem::create_directory_symlink(folder, Marker(name.c_str())); }, false},
        {"link to nothing", [&] { std::filesystem::create_symlink(Marker("gone"), Marker(name.c_str())); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A failed ASSERT inside the lambda leaves only the lambda; the checks below still run.
        c.make();
        PF_AppMode::ForgetAnswers();
        EXPECT_EQ(IsModeFilePresent(name.c_str()), c.present);
        EXPECT_EQ(PF_AppMode::IsTestMode(), c.present);
        // Removes a link itself, not its target, and frees the name for the next case.
        std::filesystem::remove(Marker(name.c_str()));
    }
}

TEST_F(PF_AppModeTest, AnAnswerHoldsForTheRunAndTheFolderIsSearchedOnce)
{
    // The count runs on across tests, so only differences from here mean anything.
    const int before = PF_AppMode::sLookups;
    EXPECT_FALSE(PF_AppMode::IsTestMode());
    EXPECT_EQ(PF_AppMode::sLookups - before, 2) << "both test markers looked for";
    std::ofstream(Marker("EnableTestMenu.txt")) << "";
    // A "no" is remembered as well: the marker now exists, yet the answer stays false.
    EXPECT_FALSE(PF_AppMode::IsTestMode());
    EXPECT_EQ(PF_AppMode::sLookups - before, 2) << "not looked for again";
    std::ofstream(Marker("EnableDebugMenu.txt")) << "";
    // The first name looked for is found, so the count goes from 2 to 3, not 4.
    EXPECT_TRUE(PF_AppMode::IsDebugMode());
    EXPECT_EQ(PF_AppMode::sLookups - before, 3) << "the second debug marker is not needed";
}

TEST_F(PF_AppModeTest, TheFirstQueryMakesThePreferencesFolder)
{
    const std::filesystem::path folder = fApp->AppPrefsDir().Buffer();
    // With the folder gone and no answer remembered since SetUp, only the query below can bring it
    // back.
    std::filesystem::remove_all(folder);
    EXPECT_FALSE(PF_AppMode::IsFileFormatSelectionMode());
    EXPECT_TRUE(std::filesystem::is_directory(folder));
}
