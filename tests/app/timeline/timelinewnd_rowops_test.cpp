// Whole-row operations of the timeline: the label column's clicks, the
// channel menu and its commands, the key menu's state, Select Keys To Right,
// and refreshes deferred while a press goes on.
#include "grouplayer.h"
#include "pf_keys.h"
#include "pf_menu.h"
#include "timelinetest.h"
#include "zavocommands.h"
#include "zavolayerchannel.h"

#include <functional>
#include <memory>
#include <string>

namespace {

constexpr int kTranslation = 10000;
constexpr int kBlur = 10013;
constexpr int kVisibility = 10012;

bool MenuOffers(PF_Menu& menu, int command)
{
    for (int i = 0; i < menu.CountItems(); ++i) {
        if (menu.ItemAt(i)->fCommand == command)
            return true;
    }
    return false;
}

}  // namespace

using TimelineRowOpsTest = TimelineTest;

TEST_F(TimelineRowOpsTest, ALabelClickSelectsOrClearsTheRowAndItsMuteButtonMutesIt)
{
    const int row = KeyBlur({10, 20}, {});
    const int y = RowY(row);
    Press(PF_Point(2, y));
    Release(PF_Point(2, y));
    EXPECT_EQ(SelectedFrames(fLayer->fBlur), (std::vector<int>{0, 10, 20}));
    Press(PF_Point(2, y));  // one selected key is enough to clear the row
    Release(PF_Point(2, y));
    EXPECT_TRUE(SelectedFrames(fLayer->fBlur).empty());
    const PF_Point mute(fPanel->LabelWidth() - 4, y);
    Press(mute);
    Release(mute);
    EXPECT_TRUE(fLayer->fBlur.IsMuted());
    Press(mute);
    Release(mute);
    EXPECT_FALSE(fLayer->fBlur.IsMuted());
}

// Muting a row changes what the document plays: one undo step, which
// Undo takes back whole, from the mute button or from the channel menu.
TEST_F(TimelineRowOpsTest, MutingARowIsOneStepThatUndoTakesBack)
{
    const int row = KeyBlur({10, 20}, {});
    const std::function<void()> gestures[] = {
        [&] {
            const PF_Point mute(fPanel->LabelWidth() - 4, RowY(row));
            Press(mute);
            Release(mute);
        },
        [&] {
            fPanel->ChannelRightClick(PF_Point(2, RowY(row)), row);
            fPanel->HandleCommand(TimelineCommand::kMuteChannel);
        },
    };
    for (const auto& mute : gestures) {
        const std::string before = SavedJSON();
        const int steps = fDoc->fUndoCount;
        mute();
        ASSERT_TRUE(fLayer->fBlur.IsMuted());
        EXPECT_EQ(fDoc->fUndoCount, steps + 1);
        fDoc->Undo();
        EXPECT_EQ(SavedJSON(), before);
        fPanel->UpdatePalette(false);
    }
}

TEST_F(TimelineRowOpsTest, TheChannelMenuOffersWhatTheRowAllows)
{
    fLayer->fTranslation.SetValue(10, PF_Vector3(1, 2, 3));
    const int blur = KeyBlur({10}, {});
    const int translation = RowIndex(kTranslation);
    const struct {
        int row;
        bool dimensions;
    } cases[] = {{blur, false}, {translation, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        fPanel->ChannelRightClick(PF_Point(2, RowY(c.row)), c.row);
        PF_Menu& menu = *fPanel->fChannelMenu;
        EXPECT_TRUE(MenuOffers(menu, TimelineCommand::kMuteChannel));
        EXPECT_TRUE(MenuOffers(menu, TimelineCommand::kConsolidateChannels));
        EXPECT_FALSE(MenuOffers(menu, TimelineCommand::kSyncChannelToOriginal));  // no original to sync to
        EXPECT_EQ(MenuOffers(menu, TimelineCommand::kSeparateDimensions), c.dimensions);
    }
    fPanel->MuteChannel(blur, true);
    fPanel->ChannelRightClick(PF_Point(2, RowY(blur)), blur);
    EXPECT_EQ(fPanel->fChannelMenu->ItemLabel(TimelineCommand::kMuteChannel), PF_String("Un-Mute Channel"));
}

TEST_F(TimelineRowOpsTest, ChannelMenuCommandsActOnTheRowTheyWereOpenedOn)
{
    fLayer->fTranslation.SetValue(10, PF_Vector3(1, 2, 3));
    const int blur = KeyBlur({10}, {});
    const int translation = RowIndex(kTranslation);
    // Separate Dimensions on a row that is no vector records nothing.
    fPanel->ChannelRightClick(PF_Point(2, RowY(blur)), blur);
    int steps = fDoc->fUndoCount;
    fPanel->HandleCommand(TimelineCommand::kSeparateDimensions);
    EXPECT_EQ(fDoc->fUndoCount, steps);
    fPanel->ChannelRightClick(PF_Point(2, RowY(translation)), translation);
    fPanel->HandleCommand(TimelineCommand::kSeparateDimensions);
    EXPECT_EQ(fDoc->fUndoCount, steps + 1);
    EXPECT_TRUE(fLayer->fTranslation.AreDimensionsSplit());
    fPanel->UpdatePalette(false);
    EXPECT_EQ(RowsWithID(kTranslation).size(), 3u);
    // Mute, then consolidate (no undo step): the rows rebuilt in between
    // still lead the command to the row it was opened on.
    fPanel->ChannelRightClick(PF_Point(2, RowY(RowIndex(kBlur))), RowIndex(kBlur));
    fLayer->fVisibility.SetValue(4, false);
    fPanel->UpdatePalette(false);
    fPanel->HandleCommand(TimelineCommand::kMuteChannel);
    EXPECT_TRUE(fLayer->fBlur.IsMuted());
    EXPECT_FALSE(fLayer->fVisibility.IsMuted());
    steps = fDoc->fUndoCount;
    fDoc->fDirty = false;
    fPanel->HandleCommand(TimelineCommand::kConsolidateChannels);
    EXPECT_TRUE(fLayer->AreChannelsConsolidated());
    EXPECT_EQ(fDoc->fUndoCount, steps);
    EXPECT_TRUE(fDoc->fDirty) << "the choice is saved, so the document has changes to save";
}

// A layer made by reference to another of the document, whose blur was
// edited away from the original's: the channel menu offers the sync, which
// brings the original's keys back in one step that undo takes back.
TEST_F(TimelineRowOpsTest, SyncChannelToOriginalBringsBackTheOriginalsKeys)
{
    fLayer->fBlur.SetValue(10, 10.0f);
    auto* copy = static_cast<MeshLayer*>(fLayer->DuplicateLayerByReference());
    fDoc->AddLayer(copy);
    fDoc->SetSelLayer(copy, false, true);
    copy->fBlur.SetValue(20, 99.0f);
    copy->fBlur.SetRefClean(false);
    MakePanel();
    const int row = RowIndex(kBlur);
    ASSERT_GE(row, 0);
    ASSERT_EQ(fPanel->Row(row)->fOwner, copy);
    fPanel->ChannelRightClick(PF_Point(2, RowY(row)), row);
    ASSERT_TRUE(MenuOffers(*fPanel->fChannelMenu, TimelineCommand::kSyncChannelToOriginal));
    const std::string edited = SavedJSON();
    const int steps = fDoc->fUndoCount;
    fDoc->fDirty = false;
    fPanel->HandleCommand(TimelineCommand::kSyncChannelToOriginal);
    EXPECT_TRUE(copy->fBlur.fRefClean);
    EXPECT_FALSE(copy->fBlur.HasKey(20));
    EXPECT_TRUE(copy->fBlur.HasKey(10));
    EXPECT_FLOAT_EQ(copy->fBlur.GetValue(10), 10.0f);
    EXPECT_TRUE(fDoc->fDirty);
    EXPECT_EQ(fDoc->fUndoCount, steps + 1);
    fPanel->UpdatePalette(false);
    fPanel->ChannelRightClick(PF_Point(2, RowY(row)), row);
    EXPECT_FALSE(MenuOffers(*fPanel->fChannelMenu, TimelineCommand::kSyncChannelToOriginal));  // in sync now
    fDoc->Undo();
    EXPECT_EQ(SavedJSON(), edited);
}

// A row of a consolidated layer with only some of its channels muted offers
// Un-Mute, which un-mutes every channel of the row.
TEST_F(TimelineRowOpsTest, UnMuteOnAPartlyMutedRowUnmutesAllItsChannels)
{
    fLayer->fBlur.SetValue(10, 1.0f);
    fLayer->fTranslation.SetValue(10, PF_Vector3(1, 2, 3));
    fLayer->SetConsolidatedChannels(true);
    fLayer->fTranslation.Mute(true);
    MakePanel();
    const int row = RowIndex(ZavoLayerChannel::kAllChannelsID);
    ASSERT_GE(row, 0);
    ASSERT_EQ(fPanel->Row(row)->fMuteState, -1);
    fPanel->ChannelRightClick(PF_Point(2, RowY(row)), row);
    EXPECT_EQ(fPanel->fChannelMenu->ItemLabel(TimelineCommand::kMuteChannel), PF_String("Un-Mute Channel"));
    fPanel->HandleCommand(TimelineCommand::kMuteChannel);
    EXPECT_FALSE(fLayer->fTranslation.IsMuted());
    EXPECT_FALSE(fLayer->fBlur.IsMuted());
    fPanel->UpdatePalette(false);
    EXPECT_EQ(fPanel->Row(RowIndex(ZavoLayerChannel::kAllChannelsID))->fMuteState, 0);
}

TEST_F(TimelineRowOpsTest, TheKeyMenuChecksTheSelectionsSettings)
{
    const int row = KeyBlur({10, 20}, {});
    InterpSetting s;
    fLayer->fBlur.GetKeyInterp(10, s);
    s.interpMode = INTERP_STEP;
    s.interval = 3;
    s.tags = 4;
    fLayer->fBlur.SetKeyInterp(10, s);
    fPanel->UpdatePalette(false);
    Press(KeyPoint(row, 10), 2);
    Release(KeyPoint(row, 10), 2);
    EXPECT_TRUE(fPanel->fKeyMenu->IsChecked(TimelineCommand::kStep));
    EXPECT_FALSE(fPanel->fKeyMenu->IsChecked(TimelineCommand::kSmooth));
    EXPECT_TRUE(fPanel->fIntervalMenu->IsChecked(7082));
    EXPECT_TRUE(fPanel->fLabelMenu->IsChecked(7049));
    EXPECT_TRUE(fPanel->fKeyMenu->IsEnabled(TimelineCommand::kBezier));
    EXPECT_FALSE(fPanel->fKeyMenu->IsEnabled(MainCommand::kEditPaste));  // nothing copied yet
    // A bool row offers only Step and Cycle among the interpolations.
    fLayer->fVisibility.SetValue(10, false);
    fPanel->UpdatePalette(false);
    const int visibility = RowIndex(kVisibility);
    Press(KeyPoint(visibility, 10), 2);
    Release(KeyPoint(visibility, 10), 2);
    EXPECT_TRUE(fPanel->fKeyMenu->IsEnabled(TimelineCommand::kStep));
    EXPECT_TRUE(fPanel->fKeyMenu->IsEnabled(TimelineCommand::kCycle));
    EXPECT_FALSE(fPanel->fKeyMenu->IsEnabled(TimelineCommand::kEaseInOut));
    EXPECT_FALSE(fPanel->fKeyMenu->IsEnabled(TimelineCommand::kSmooth));
    EXPECT_FALSE(fPanel->fIntervalMenu->IsEnabled(7081));
}

TEST_F(TimelineRowOpsTest, SelectKeysToRightAddsTheLaterKeysOfTheMenusRow)
{
    const int row = KeyBlur({10, 20, 30, 40}, {10});
    Press(KeyPoint(row, 20), 2);  // the click selects the key alone
    Release(KeyPoint(row, 20), 2);
    fPanel->SelectKey(row, 10, true, true);
    fPanel->HandleCommand(TimelineCommand::kSelectKeysToRight);
    EXPECT_EQ(SelectedFrames(fLayer->fBlur), (std::vector<int>{10, 20, 30, 40}));
}

// A layer shifted far back in time shows its markers' placeholder key late in
// the row: Select Keys To Right leaves it out, as Select All does, so that a
// drag of the selected keys after it leaves the placeholder where it is.
TEST_F(TimelineRowOpsTest, SelectKeysToRightLeavesTheMarkersPlaceholderOut)
{
    fLayer->SetTimingOffset(-2000000);
    fLayer->fTimelineMarkers.SetValue(-2000000 + 10, "a");
    KeyBlur({}, {});
    const int row = RowIndex(10025);
    ASSERT_GE(row, 0);
    Press(KeyPoint(row, 5), 2);
    Release(KeyPoint(row, 5), 2);
    fPanel->HandleCommand(TimelineCommand::kSelectKeysToRight);
    EXPECT_EQ(SelectedFrames(fLayer->fTimelineMarkers), (std::vector<int>{-2000000 + 10}));
    fPanel->SelectKey(row, 10, true, true);
    Press(KeyPoint(row, 10));
    Move(KeyPoint(row, 15));
    Release(KeyPoint(row, 15));
    EXPECT_EQ(Frames(fLayer->fTimelineMarkers), (std::vector<int>{-2000000 + 15, ZavoLayer::kMarkerDefaultFrame}));
}

TEST_F(TimelineRowOpsTest, ABoneGroupRefreshDuringAPressWaitsForTheRelease)
{
    KeyBlur({10}, {});
    // A secondary click that does not travel is pressed again at its release
    // (to open the key menu): the refresh still comes.
    for (int button : {1, 2}) {
        SCOPED_TRACE(button);
        const int row = RowIndex(kBlur), frame = 40 + button;
        Press(KeyPoint(row, 25), button);
        fLayer->fBlur.SetValue(frame, 4.0f);
        PF_Message refresh(AppMessage::kRefreshPanels);
        refresh.Set("kBoneGroupChangedNotification", true);
        fPanel->HandleMessage(&refresh);
        EXPECT_TRUE(fPanel->fRefreshPending);
        EXPECT_FALSE(fPanel->Row(row)->fKeys.HasKey(frame));
        Release(KeyPoint(row, 25), button);
        EXPECT_FALSE(fPanel->fRefreshPending);
        EXPECT_TRUE(fPanel->Row(RowIndex(kBlur))->fKeys.HasKey(frame));
    }
}

// A script or an undo may free a listed layer while the channel menu is up
// and before the panel hears of it: the menu's command, Clear, Copy,
// Deselect All and a press then act on the layers that are left, and no row
// keeps the freed one.
TEST_F(TimelineRowOpsTest, ALayerFreedWhileItsRowsMenuIsUpIsLeftAlone)
{
    const struct {
        const char* name;
        std::function<void(TimelineWnd&)> act;
    } cases[] = {{"mute", [](TimelineWnd& p) { p.HandleCommand(TimelineCommand::kMuteChannel); }},
                 {"separate", [](TimelineWnd& p) { p.HandleCommand(TimelineCommand::kSeparateDimensions); }},
                 {"clear", [](TimelineWnd& p) { p.DeleteSel(); }},
                 {"copy", [](TimelineWnd& p) { p.CopyKeys(); }},
                 {"deselect all", [](TimelineWnd& p) { p.DeselectAllKeys(); }},
                 {"press", [this](TimelineWnd&) {
                      const int ruler = fPanel->fToolbarHeight + fPanel->fRulerHeight / 2;
                      Press(PF_Point(FrameX(30), ruler));
                      Release(PF_Point(FrameX(30), ruler));
                  }}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto gone = std::unique_ptr<MeshLayer>(AddVectorLayer("Gone"));
        gone->SetShownOnTimeline(true);
        gone->fTranslation.SetValue(10, PF_Vector3(1, 2, 3));
        gone->fTranslation.SetKeySelected(10, true);
        fLayer->fBlur.SetValue(10, 1.0f);
        MakePanel();
        int row = -1;
        for (int r = 0; r < fPanel->RowCount() && row < 0; ++r) {
            if (fPanel->Row(r)->fOwner == gone.get() && fPanel->Row(r)->ChannelID() == kTranslation)
                row = r;
        }
        ASSERT_GE(row, 0);
        fPanel->ChannelRightClick(PF_Point(2, RowY(row)), row);
        fDoc->Root()->RemoveLayer(gone.get(), true);
        const void* freed = gone.get();
        gone.reset();
        const int steps = fDoc->fUndoCount;
        c.act(*fPanel);
        EXPECT_EQ(fDoc->fUndoCount, steps);
        EXPECT_FALSE(fLayer->fBlur.IsMuted());
        for (int r = 0; r < fPanel->RowCount(); ++r)
            EXPECT_NE(static_cast<const void*>(fPanel->Row(r)->fOwner), freed);
    }
}

// A copy of the document holds layers of the same UUIDs: a channel menu opened
// on one document and chosen after the panel went over to its copy mutes
// nothing in either.
TEST_F(TimelineRowOpsTest, AChannelMenuChosenAfterTheDocumentChangedActsOnNeither)
{
    const int blur = KeyBlur({10}, {});
    fPanel->ChannelRightClick(PF_Point(2, RowY(blur)), blur);
    auto copy = std::make_unique<ZavoDoc>();
    auto* twin = static_cast<MeshLayer*>(fLayer->Clone());
    copy->AddLayer(twin);
    ASSERT_STREQ(twin->UUID(), fLayer->UUID());
    copy->SetSelLayer(twin, false, true);
    fPanel->SetDoc(copy.get(), true);
    fPanel->HandleCommand(TimelineCommand::kMuteChannel);
    EXPECT_FALSE(twin->fBlur.IsMuted());
    EXPECT_FALSE(fLayer->fBlur.IsMuted());
    fPanel->SetDoc(fDoc.get(), true);
}
