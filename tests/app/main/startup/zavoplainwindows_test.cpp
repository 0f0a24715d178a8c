// The usable screen area the document window opens over, on a screen layout
// whose main screen is not the desktop's top-left one.
#include "zavoplainwindows.h"

#include "pf_offscreenscreens.h"
#include "pf_qtapplication_fixture.h"
#include "pf_screen.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The platform makes the screen whose name sorts first the main one.
class ZavoPlainWindowsTest : public PF_QtApplicationTest {
protected:
    void SetUp() override
    {
        fScreens = std::make_unique<PF_OffscreenScreens>(R"({"screens": [
            {"name": "main", "x": 800, "y": 0, "width": 800, "height": 600, "dpr": 1},
            {"name": "side", "x": 0, "y": 0, "width": 800, "height": 600, "dpr": 1}]})");
        PF_QtApplicationTest::SetUp();
    }
    void TearDown() override
    {
        PF_QtApplicationTest::TearDown();
        fScreens.reset();
    }
    std::unique_ptr<PF_OffscreenScreens> fScreens;
};

TEST_F(ZavoPlainWindowsTest, TheUsableAreaIsTheMainScreensInOurCoordinates)
{
    PFScreenInfo main;
    ASSERT_TRUE(PF_Screen::ScreenInfoAtIndex(0, &main));
    ASSERT_TRUE(main.isMain);
    const PF_Rect& v = main.visibleFrame;  // right and bottom one past
    const PF_Rect area = ZavoPlainWindows().UsableScreenArea();
    EXPECT_EQ(area.left, v.left);
    EXPECT_EQ(area.top, v.top);
    EXPECT_EQ(area.right, v.right - 1);
    EXPECT_EQ(area.bottom, v.bottom - 1);
}

}  // namespace
