// Open layers panels follow the preferences dialog's column and search keys.
#include "layerpaneltest.h"

#include "zavocommands.h"

#include <algorithm>

// Both tests write keys straight into the application's preferences, call the static
// LayerWnd::FollowPrefsInOpenPanels and read back what the panel already on show lists. The
// argument tells whether column keys changed: columns follow them only on true, while the search
// switch takes effect even on false.
TEST_F(LayerPanelTest, OpenPanelsFollowTheColumnKeysWhenTheyChanged)
{
    MakePanel();
    const std::vector<std::string> before = ColumnIDs();
    // Kind must be on show at the start, or its absence at the end would prove nothing.
    ASSERT_NE(std::find(before.begin(), before.end(), "Kind"), before.end());
    PF_Message& prefs = PF_App::gApp->fPrefs;
    // The keys are negated: false shows a column, true hides it.
    for (const char* key : {"NoShowLayerLabelColumn", "NoShowLayerVisibilityColumn", "NoShowLayerQuickSettingsColumn",
                            "NoShowTimelineVisibilityColumn"})
        prefs.Set(key, false);
    prefs.Set("NoShowLayerKindColumn", true);
    prefs.Set("NoShowLayerTagsColumn", false);
    prefs.Set("NoShowLayerCommentsColumn", true);

    LayerWnd::FollowPrefsInOpenPanels(false);
    const std::vector<std::string> unchanged = ColumnIDs();
    EXPECT_NE(std::find(unchanged.begin(), unchanged.end(), "Kind"), unchanged.end()) << "columns not marked changed";

    LayerWnd::FollowPrefsInOpenPanels(true);
    const std::vector<std::string> ids = ColumnIDs();
    EXPECT_EQ(std::find(ids.begin(), ids.end(), "Kind"), ids.end());
    EXPECT_NE(std::find(ids.begin(), ids.end(), "Tags"), ids.end());
    EXPECT_EQ(std::find(ids.begin(), ids.end(), "Comments"), ids.end());
}

// A search on show lists the parent layers of its matches as soon as the
// preferences switch them on or off.
TEST_F(LayerPanelTest, AnOpenSearchFollowsTheParentLayersSwitchAtOnce)
{
    // The innermost call runs first, so the tree is Arm > Finger > tip.
    AddVectorLayer("tip", AddGroup("Finger", AddGroup("Arm")));
    MakePanel();
    fPanel->HandleMessage(std::make_unique<PF_Message>(LayerCommand::kNameContains).get());
    fPanel->SetSearchContextValue("tip", false);
    using Names = std::vector<std::string>;
    ASSERT_EQ(ShownNames(), Names{"tip"});
    PF_Message& prefs = PF_App::gApp->fPrefs;
    // False lets in the parents of a match, although neither "Arm" nor "Finger" contains "tip".
    prefs.Set("LayerWndSearchFilterShowMatchingOnly", false);
    LayerWnd::FollowPrefsInOpenPanels(false);
    EXPECT_EQ(ShownNames(), (Names{"Arm", "Finger", "tip"}));
    prefs.Set("LayerWndSearchFilterShowMatchingOnly", true);
    LayerWnd::FollowPrefsInOpenPanels(false);
    EXPECT_EQ(ShownNames(), Names{"tip"});
}
