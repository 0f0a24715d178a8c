// The developer modes: their marker files in the preferences folder, each
// looked for once per run.
#include "pf_appmode.h"

#include "zavoapptest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

class PF_AppModeTest : public ZavoAppTest {
protected:
    void SetUp() override
    {
        ZavoAppTest::SetUp();
        MakeApp();
        PF_AppMode::ForgetAnswers();
    }
    void TearDown() override
    {
        PF_AppMode::ForgetAnswers();
        ZavoAppTest::TearDown();
    }
    std::string Marker(const char* name) const { return std::string(fApp->AppPrefsDir().Buffer()) + "/" + name; }
};

}  // namespace

TEST_F(PF_AppModeTest, EachModeFollowsEitherOfItsMarkerFiles)
{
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
        PF_AppMode::ForgetAnswers();
        EXPECT_EQ(PF_AppMode::IsDebugMode(), c.debug);
        EXPECT_EQ(PF_AppMode::IsTestMode(), c.test);
        EXPECT_EQ(PF_AppMode::IsFileFormatSelectionMode(), c.formats);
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

TEST_F(PF_AppModeTest, AnAnswerHoldsForTheRunAndTheFolderIsSearchedOnce)
{
    const int before = PF_AppMode::sLookups;
    EXPECT_FALSE(PF_AppMode::IsTestMode());
    EXPECT_EQ(PF_AppMode::sLookups - before, 2) << "both test markers looked for";
    std::ofstream(Marker("EnableTestMenu.txt")) << "";
    EXPECT_FALSE(PF_AppMode::IsTestMode());
    EXPECT_EQ(PF_AppMode::sLookups - before, 2) << "not looked for again";
    std::ofstream(Marker("EnableDebugMenu.txt")) << "";
    EXPECT_TRUE(PF_AppMode::IsDebugMode());
    EXPECT_EQ(PF_AppMode::sLookups - before, 3) << "the second debug marker is not needed";
}

TEST_F(PF_AppModeTest, TheFirstQueryMakesThePreferencesFolder)
{
    const std::filesystem::path folder = fApp->AppPrefsDir().Buffer();
    std::filesystem::remove_all(folder);
    EXPECT_FALSE(PF_AppMode::IsFileFormatSelectionMode());
    EXPECT_TRUE(std::filesystem::is_directory(folder));
}
