// The docking rule of the style panel on a real X screen: run once on a
// 1280 x 700 screen (the advanced layout gives way when docked) and once on a
// 1280 x 1024 screen (it stays); ZAVO_EXPECT_ADVANCED names which.
#include "stylepaneltest.h"

#include <cstdlib>
#include <cstring>

TEST_F(StylePanelTest, DockingFollowsTheUsableHeightOfTheRealScreen)
{
    const char* expected = std::getenv("ZAVO_EXPECT_ADVANCED");
    ASSERT_NE(expected, nullptr) << "the test names the screen it runs on";
    const bool staysAdvanced = std::strcmp(expected, "1") == 0;
    StyleWnd::sScreenHeight = fSavedScreen;  // the toolkit's own screen, not the fixture's
    int height = 0;
    ASSERT_TRUE(StyleWnd::sScreenHeight(nullptr, &height));
    EXPECT_EQ(height > 767, staysAdvanced) << "usable height " << height;

    ZavoGlobals::AdvancedStyleWnd = true;
    StyleWnd* panel = MakePanel();
    fHolder->RemoveChild(panel);
    panel->Dock(fHolder, 6);
    EXPECT_EQ(panel->fShapesPopup != nullptr, staysAdvanced);
    EXPECT_EQ(fApp->fPrefs.GetBool("ShouldUndockStyleAdvanced"), !staysAdvanced);
}
