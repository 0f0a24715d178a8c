// The timeline's rows: which rows a document gives, their labels, channels,
// key tracks and mute states, and which of them show.
#include "animstring.h"
#include "bonelayer.h"
#include "switchlayer.h"
#include "pf_scrollbar.h"
#include "timelinetest.h"
#include "zavodocreader.h"

#include <algorithm>
#include <functional>
#include <limits>

namespace {

// These ids start at 10000, and the channel-show table counts from there: 10012 is stored in the
// preferences as channel_show_12.
constexpr int kTranslation = 10000;
constexpr int kAllChannels = 10026;
constexpr int kBlur = 10013;
constexpr int kLayerMarkers = 10025;
constexpr int kDocumentMarkers = 10130;
constexpr int kCameraPanTilt = 10134;
constexpr int kSelectedBoneAngle = 10054;

}  // namespace

using TimelineRowsTest = TimelineTest;

TEST_F(TimelineRowsTest, ADocumentWithoutLayersHasNoRowsAndNoVerticalScrolling)
{
    // The empty document replaces the fixture's one before MakePanel, so that the panel is built
    // on it and not refreshed into it.
    fDoc = std::make_unique<ZavoDoc>();
    MakePanel();
    EXPECT_EQ(fPanel->RowCount(), 0);
    EXPECT_FALSE(fPanel->fVScroll->IsEnabled());
    // Row 0 does not exist here. Asking about it must answer false instead of reading past the
    // empty list.
    EXPECT_FALSE(fPanel->IsChannelVisible(0));
    Redraw();
    EXPECT_EQ(fPanel->fContentHeight, 0);
}

TEST_F(TimelineRowsTest, ASplitVectorChannelGivesOneRowPerDimensionWithItsOwnChannel)
{
    const struct {
        bool split;
        std::vector<std::string> names;
    } cases[] = {
        {false, {"Camera Pan/Tilt"}},
        {true, {"Camera Pan/Tilt X", "Camera Pan/Tilt Y"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.split);
        // The same channel is split and joined on one document, so each pass needs a panel made
        // after the change. Both dimension rows carry the same channel id, which is why RowsWithID
        // finds two of them when split.
        fDoc->fCameraPanTilt.SplitDimensions(c.split);
        MakePanel();
        const std::vector<TimelineChannelData*> rows = RowsWithID(kCameraPanTilt);
        ASSERT_EQ(rows.size(), c.names.size());
        for (size_t d = 0; d < rows.size(); ++d) {
            EXPECT_STREQ(rows[d]->fInfo.name.Buffer(), c.names[d].c_str());
            AnimChannel* expected = c.split ? static_cast<AnimChannel*>(fDoc->fCameraPanTilt.DimensionChannel(int(d)))
                                            : static_cast<AnimChannel*>(&fDoc->fCameraPanTilt);
            // This compares addresses, not values: a split row must edit its own dimension's
            // channel, while an unsplit row must lead to the whole vector.
            EXPECT_EQ(rows[d]->Channel(0, fDoc.get(), true), expected);
        }
    }
}

TEST_F(TimelineRowsTest, TwoLayersOnTheTimelineListTheLastListedFirstEvenWithALimitOfOne)
{
    MeshLayer* second = AddVectorLayer("Layer 2");
    second->SetShownOnTimeline(true);
    // The limit is set below the two layers to be listed. Making the panel must raise it to 2, or
    // one of the layers would have no rows.
    ZavoGlobals::MaxTimelineLayers = 1;
    MakePanel();
    EXPECT_EQ(ZavoGlobals::MaxTimelineLayers, 2);
    EXPECT_TRUE(fPanel->fMultiLayer);
    ASSERT_GT(fPanel->RowCount(), 0);
    // The layer added last comes first, so the rows begin with the second layer and end with
    // fLayer.
    EXPECT_EQ(fPanel->Row(0)->fOwner, second);
    EXPECT_EQ(fPanel->Row(fPanel->RowCount() - 1)->fOwner, fLayer);
}

// A script may take a layer the rows hold out of the document and ask for the
// selection's channels before any refresh: the rows are made anew, not asked.
TEST_F(TimelineRowsTest, TheSelectionsChannelsRebuildRowsWhoseLayerLeftTheDocument)
{
    MeshLayer* second = AddVectorLayer("Layer 2");
    second->SetShownOnTimeline(true);
    MakePanel();
    ASSERT_EQ(fPanel->Row(0)->fOwner, second);
    ASSERT_TRUE(fDoc->Root()->RemoveLayer(second, true));
    // Once removed, the layer no longer belongs to the document, so the test takes it over. It
    // stays alive to the end of the test, and the rows' old pointers to it do not dangle while the
    // panel finds out that it has left.
    const std::unique_ptr<ZavoLayer> removed(second);
    // No UpdatePalette comes before this call, so the rows still name the removed layer when it
    // starts. It has to notice that by itself and rebuild them.
    fPanel->UpdateSelChannels();
    ASSERT_GT(fPanel->RowCount(), 0);
    for (int i = 0; i < fPanel->RowCount(); ++i)
        EXPECT_EQ(fPanel->Row(i)->fOwner, fLayer) << i;
}

TEST_F(TimelineRowsTest, ACombinedRowIsPartlyMutedWhenSomeOfItsChannelsAre)
{
    fLayer->SetConsolidatedChannels(true);
    const struct {
        bool muteTranslation;
        int state;
    } cases[] = {{false, 0}, {true, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.muteTranslation);
        fLayer->fTranslation.Mute(c.muteTranslation);
        MakePanel();
        const std::vector<TimelineChannelData*> rows = RowsWithID(kAllChannels);
        ASSERT_EQ(rows.size(), 1u);
        // The row must gather more than one channel for the -1 below to mean anything: with a
        // single channel, muting it would mute the whole row.
        EXPECT_GT(rows[0]->fInfo.subChannelCount, 1);
        EXPECT_EQ(rows[0]->fMuteState, c.state);
    }
}

// The selection's rows show the mute state of the channels the selection
// holds now, whatever it held before.
TEST_F(TimelineRowsTest, ASelectionsRowFollowsTheMuteStateOfTheBonesSelectedNow)
{
    auto* rig = new BoneLayer;
    fDoc->AddLayer(rig);
    M_Bone* muted = rig->fSkeleton.AddBone(0);
    M_Bone* playing = rig->fSkeleton.AddBone(0);
    muted->fAnimAngle.SetValue(10, 1.0f);
    muted->fAnimAngle.Mute(true);
    playing->fAnimAngle.SetValue(20, 1.0f);
    fDoc->SetSelLayer(rig, false, true);
    MakePanel();
    const struct {
        bool mutedSelected, playingSelected;
        // A state of 1 means that all the selected channels are muted, 0 that none is, and -1 that
        // they differ. The order matters, since one panel goes through all the cases: the last
        // one, with no bone selected, follows a muted state and must fall back to 0 instead of
        // keeping the 1.
        int state;
    } cases[] = {{true, false, 1}, {true, true, -1}, {false, true, 0}, {true, false, 1}, {false, false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mutedSelected << c.playingSelected);
        muted->fSelected = c.mutedSelected;
        playing->fSelected = c.playingSelected;
        // The panel is not made again between cases, so this call alone has to work out the mute
        // state from the bones selected now.
        fPanel->UpdateSelChannels();
        const std::vector<TimelineChannelData*> rows = RowsWithID(kSelectedBoneAngle);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0]->fMuteState, c.state);
    }
}

TEST_F(TimelineRowsTest, AChannelShowsWhenAnimatedOrNoisyUnlessItsKindIsAlwaysOrNeverShown)
{
    const struct {
        const char* name;
        int keys;
        int mode;
        int show;
        bool visible;
    } cases[] = {
        {"one key", 1, INTERP_SMOOTH, TimelineChannelShow::kWhenAnimated, false},
        {"one noisy key", 1, INTERP_NOISY, TimelineChannelShow::kWhenAnimated, true},
        {"two keys", 2, INTERP_SMOOTH, TimelineChannelShow::kWhenAnimated, true},
        {"one key, always", 1, INTERP_SMOOTH, TimelineChannelShow::kAlways, true},
        {"two keys, never", 2, INTERP_SMOOTH, TimelineChannelShow::kNever, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts again from the key at frame 0. A second key at 12 is added only where
        // the case asks for two, so "one key" really is a channel that does not change over time.
        fLayer->fTranslation.Clear(0);
        if (c.keys > 1)
            fLayer->fTranslation.SetValue(12, PF_Vector3(1, 2, 0));
        fLayer->fTranslation.SetKeyInterp(0, c.mode, 0.0f, 0.0f);
        // The show table is static and outlives the panel, so each case sets its own entry, even
        // the ones that want kWhenAnimated. It is set before MakePanel so that the rows are built
        // with it.
        TimelineChannelShow::Set(kTranslation, c.show);
        MakePanel();
        EXPECT_EQ(fPanel->IsChannelVisible(RowIndex(kTranslation)), c.visible);
    }
}

TEST_F(TimelineRowsTest, MarkerRowsShowOnlyWithARealMarker)
{
    MakePanel();
    EXPECT_FALSE(fPanel->IsChannelVisible(RowIndex(kDocumentMarkers)));
    EXPECT_FALSE(fPanel->IsChannelVisible(RowIndex(kLayerMarkers)));
    fDoc->fTimelineMarkers.SetValue(10, "Jump");
    fLayer->fTimelineMarkers.SetValue(4, "Blink");
    // The panel made before the markers existed is refreshed here, not replaced. The row indexes
    // are looked up again afterwards, because a rebuild may move rows.
    fPanel->UpdatePalette(false);
    EXPECT_TRUE(fPanel->IsChannelVisible(RowIndex(kDocumentMarkers)));
    EXPECT_TRUE(fPanel->IsChannelVisible(RowIndex(kLayerMarkers)));
}

TEST_F(TimelineRowsTest, ACombinedTrackHoldsOneKeyPerFrameInTimelineFrames)
{
    fLayer->SetTimingOffset(3);
    fLayer->fTranslation.SetValue(10, PF_Vector3(1, 0, 0));
    fLayer->fScale.SetValue(10, PF_Vector3(2, 2, 2));
    fLayer->fScale.SetValue(20, PF_Vector3(1, 1, 1));
    fLayer->SetConsolidatedChannels(true);
    MakePanel();
    const AnimVal& keys = RowsWithID(kAllChannels)[0]->fKeys;
    std::vector<int> frames;
    for (int i = 0; i < keys.CountKeys(); ++i) {
        if (keys.GetKeyWhen(i) > -100000)  // the markers' hidden placeholders
            frames.push_back(keys.GetKeyWhen(i));
    }
    // A row's frame is the channel's frame less the layer's offset: 0, 10 and 20 become -3, 7 and
    // 17. Translation and scale both have a key at 10, yet 7 appears once.
    EXPECT_EQ(frames, (std::vector<int>{-3, 7, 17}));
}

// A hold runs up to the channel's own next key on its own row; on a row that
// gathers several channels it ends one frame before the next key of any.
TEST_F(TimelineRowsTest, AHoldOnACombinedRowEndsBeforeTheNextKeyOfAnyChannel)
{
    fLayer->fBlur.SetValue(10, 1.0f);
    fLayer->fBlur.SetValue(40, 2.0f);
    InterpSetting s;
    fLayer->fBlur.GetKeyInterp(10, s);
    // The hold runs from 10 to 30, short of blur's next key at 40, so blur's own row shows the
    // full 20. On the combined row the translation key at 15 comes first: the hold must end at 14,
    // which leaves 4.
    s.hold = 20;
    fLayer->fBlur.SetKeyInterp(10, s);
    fLayer->fTranslation.SetValue(15, PF_Vector3(1, 0, 0));
    const struct {
        bool consolidated;
        int id;
        int hold;
    } cases[] = {{false, kBlur, 20}, {true, kAllChannels, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        fLayer->SetConsolidatedChannels(c.consolidated);
        MakePanel();
        AnimVal& keys = RowsWithID(c.id)[0]->fKeys;
        ASSERT_TRUE(keys.HasKey(10));
        InterpSetting shown;
        keys.GetKeyInterp(10, shown);
        EXPECT_EQ(shown.hold, c.hold);
        // The row's key carries the shortened hold in val1 as well as in hold, and the two must
        // agree.
        EXPECT_FLOAT_EQ(shown.val1, static_cast<float>(c.hold));
    }
}

// An offset that pushes keys beyond the int range leaves each its own row key,
// in order, with its own selection.
// A pose key's row key ends on the last frame of the pose it plays: one
// before its own frame plus the pose's length; a key naming no pose ends on itself.
TEST_F(TimelineRowsTest, APoseKeyShowsTheSpanOfThePoseItPlays)
{
    // While a pose is active, SetValue writes into that pose's action. The key at 6 therefore
    // belongs to "Wave", and going back to nullptr makes the later key at 10 land in the main
    // channel.
    fLayer->fBlur.SetActivePose("Wave");
    fLayer->fBlur.SetValue(6, 2.0f);
    fLayer->fBlur.SetActivePose(nullptr);
    ASSERT_EQ(fLayer->fBlur.CountActions(), 1);
    const int length = fLayer->fBlur.ActionAt(0)->Duration();
    ASSERT_GT(length, 0);
    // The pose value picks an action by number, and only action 0 exists: 0.4 still leads to it,
    // while 1 and -1 name none. With a length of 6, for example, the key at 10 would end at 10 - 1
    // + 6 = 15.
    const struct {
        float pose;
        float end;
    } cases[] = {{0.0f, 10.0f - 1 + length}, {0.4f, 10.0f - 1 + length}, {1.0f, 10.0f}, {-1.0f, 10.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pose);
        fLayer->fBlur.SetValue(10, 1.0f);
        fLayer->fBlur.SetKeyInterp(10, INTERP_POSE, c.pose, 0.0f);
        MakePanel();
        const std::vector<TimelineChannelData*> rows = RowsWithID(10013);
        ASSERT_EQ(rows.size(), 1u);
        InterpSetting s;
        rows[0]->fKeys.GetKeyInterp(10, s);
        EXPECT_EQ(s.interpMode, INTERP_POSE);
        // In the row's copy of the key, val2 holds the timeline frame where the pose ends. The
        // channel's own key was given 0 there.
        EXPECT_FLOAT_EQ(s.val2, c.end);
    }
}

// Row frames are channel frames less the offset, which here can leave the int range. With the
// lowest offset, the key at 0 would fall on 2147483648, one past the maximum, and those at 10 and
// 20 further still; with the highest, the key at -30 would fall below the minimum. Cutting them
// all to the limit would merge keys, so the row must spread them out.
TEST_F(TimelineRowsTest, KeysPushedBeyondTheIntRangeKeepTheirOrderAndSelection)
{
    const int low = std::numeric_limits<int>::min(), high = std::numeric_limits<int>::max();
    for (const int offset : {low, high}) {
        SCOPED_TRACE(offset);
        fLayer->SetTimingOffset(offset);
        fLayer->fTranslation.SetValue(-30, PF_Vector3(3, 0, 0));
        fLayer->fTranslation.SetValue(10, PF_Vector3(1, 0, 0));
        fLayer->fTranslation.SetValue(20, PF_Vector3(2, 0, 0));
        fLayer->fTranslation.SetKeySelected(10, true);
        MakePanel();
        AnimVal& row = RowsWithID(kTranslation)[0]->fKeys;
        AnimVec3& channel = fLayer->fTranslation;
        std::vector<int> frames;
        std::vector<bool> selected, wanted;
        for (int i = 0; i < row.CountKeys(); ++i) {
            if (row.GetKeyWhen(i) == -999000)  // the hidden placeholder of a two-key channel
                continue;
            frames.push_back(row.GetKeyWhen(i));
            InterpSetting s;
            // The keys are read by index, since their row frames no longer match the channel's
            // frames.
            row.GetKeyInterpByID(i, s);
            selected.push_back((s.flags & KEY_SELECTED) != 0);
        }
        for (int i = 0; i < channel.CountKeys(); ++i)
            wanted.push_back(channel.IsKeySelectedByID(i));
        ASSERT_EQ(frames.size(), static_cast<size_t>(channel.CountKeys()));
        EXPECT_TRUE(std::is_sorted(frames.begin(), frames.end()));
        // In a sorted list equal frames stand side by side, so finding no equal neighbours proves
        // that no two keys share a frame.
        EXPECT_EQ(std::adjacent_find(frames.begin(), frames.end()), frames.end());
        // Selection is compared position by position, so the mark on the channel's key at 10 must
        // sit on the matching row key and on no other.
        EXPECT_EQ(selected, wanted);
    }
}

// The channel-show table is indexed by channel id; ids outside it count as
// shown only when animated and are never written.
TEST(TimelineChannelShowTest, IdsOutsideTheTableAreShownWhenAnimated)
{
    TimelineChannelShow::ResetForTesting();
    // The table covers 10000 to 10249. The ids include the nearest ones on both sides, 9999 and
    // 10250, as well as some far away, which would reach well outside the table if used as an
    // index unchecked.
    for (int id : {-5, 0, 9999, 10250, 20000, 1 << 30}) {
        SCOPED_TRACE(id);
        TimelineChannelShow::Set(id, TimelineChannelShow::kNever);
        EXPECT_EQ(TimelineChannelShow::ForChannel(id), TimelineChannelShow::kWhenAnimated);
    }
    TimelineChannelShow::Set(10249, TimelineChannelShow::kAlways);
    EXPECT_EQ(TimelineChannelShow::ForChannel(10249), TimelineChannelShow::kAlways);
    PF_Message prefs;
    TimelineChannelShow::Save(&prefs);
    EXPECT_EQ(prefs.GetInt("channel_show_249"), 1);
    EXPECT_FALSE(prefs.HasKey("channel_show_250"));
    // The table is shared by the whole process, so it is put back for the tests that run after
    // this one.
    TimelineChannelShow::ResetForTesting();
}

TEST(TimelineChannelShowTest, ThePreferencesAreReadOncePerProcess)
{
    TimelineChannelShow::ResetForTesting();
    PF_Message prefs;
    prefs.Set("channel_show_12", 0);
    // Entries 13 to 16 must all be refused and leave the default: text, a number too high, a
    // number too low, and text that merely starts with a digit and must not be read as 0.
    prefs.Set("channel_show_13", "x");
    prefs.Set("channel_show_14", 7);
    prefs.Set("channel_show_15", -1);
    prefs.Set("channel_show_16", "0x");
    prefs.Set("channel_show_17", 1);
    TimelineChannelShow::LoadOnce(prefs);
    EXPECT_EQ(TimelineChannelShow::ForChannel(10012), 0);
    EXPECT_EQ(TimelineChannelShow::ForChannel(10017), 1);
    for (int id : {10013, 10014, 10015, 10016})
        EXPECT_EQ(TimelineChannelShow::ForChannel(id), TimelineChannelShow::kWhenAnimated) << id;
    // The preference changes after the first load, but the second LoadOnce must ignore it, so
    // 10012 keeps its 0.
    prefs.Set("channel_show_12", 1);
    TimelineChannelShow::LoadOnce(prefs);
    EXPECT_EQ(TimelineChannelShow::ForChannel(10012), 0);
    TimelineChannelShow::ResetForTesting();
}

// The visibility track is built from change points; it must read as the layer
// evaluated frame by frame.
TEST_F(TimelineRowsTest, TheVisibilityTrackMatchesTheLayerAtEveryFrame)
{
    const struct {
        const char* name;
        std::function<void(MeshLayer*)> setUp;
    } cases[] = {
        {"always", [](MeshLayer*) {}},
        {"off and on", [](MeshLayer* l) {
             l->fVisibility.SetValue(20, false);
             l->fVisibility.SetValue(40, true);
         }},
        {"shown later", [](MeshLayer* l) {
             // With an offset of -7, the key at layer frame 5 takes effect at timeline frame 12,
             // so the track has to be in timeline frames.
             l->SetTimingOffset(-7);
             l->fVisibility.SetValue(5, false);
         }},
        {"fading out", [](MeshLayer* l) {
             l->fAlpha.SetValue(10, 1.0f);
             l->fAlpha.SetValue(90, 0.0f);
         }},
        {"blinking", [](MeshLayer* l) {
             l->fVisibility.SetValue(3, false);
             l->fVisibility.SetValue(6, true);
             l->fVisibility.SetValue(9, true);
             // The cycle keeps the layer blinking after its last key, so the changes there stand
             // on no key of their own.
             l->fVisibility.SetKeyInterp(9, INTERP_CYCLE, 0.0f, 3.0f);
         }},
        {"a Bezier bump between two clear keys", [](MeshLayer* l) {
             // Both keys are fully clear, and only the curve between them rises above zero.
             // Looking at key values alone would miss the change.
             l->fAlpha.SetValue(0, 0.0f);
             l->fAlpha.SetValue(10, 0.0f);
             InterpSetting s;
             l->fAlpha.GetKeyInterpByID(0, s);
             s.interpMode = INTERP_BEZIER;
             s.SetBezierOutAngle(-1, 1.0f);
             s.SetBezierInAngle(-1, -1.0f);
             l->fAlpha.SetKeyInterpByID(0, s);
         }},
        {"a pose that fades in", [](MeshLayer* l) {
             // The alpha keys at 3 and 6 go into the pose, not the main channel. The main channel
             // only refers to the pose from frame 10, so the changes have to be found through that
             // reference.
             l->ActivatePose("appear", true);
             l->fAlpha.SetValue(3, 0.0f);
             l->fAlpha.SetValue(6, 1.0f);
             l->ActivatePose(nullptr, true);
             l->fAlpha.InsertPoseByReference("appear", 10);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new document for each case keeps the keys of one case out of the next. fLayer must be
        // set again at once, as it pointed to the old document's layer.
        fDoc = std::make_unique<ZavoDoc>();
        fLayer = AddVectorLayer("Layer 1");
        fDoc->SetSelLayer(fLayer, false, true);
        c.setUp(fLayer);
        MakePanel();
        AnimBool& track = fPanel->Row(0)->fVisibility;
        // The range runs well past the last key of every case, so that the cycle and the state
        // after the final change are checked too.
        for (int f = 0; f < 300; ++f)
            ASSERT_EQ(track.GetValue(f), fLayer->IsFullyVisible(fDoc.get(), false, false, f, true)) << f;
    }
}

// A switch row's keys last until the next key unless the switch blends, and
// take the label colour of the child they select.
TEST_F(TimelineRowsTest, SwitchKeysLastToTheNextKeyInTheSelectedChildsColour)
{
    auto* mouth = static_cast<SwitchLayer*>(SwitchLayer::newSwitchLayer());
    mouth->SetName("Mouth");
    fDoc->AddLayer(mouth);
    for (const char* name : {"Open", "Closed"}) {
        auto* child = new MeshLayer;
        child->SetName(name);
        child->SetLabelColor(std::string(name) == "Open" ? 4 : 0);
        mouth->AddLayer(child);
    }
    mouth->SwitchValues()->SetValue(10, "Open");
    mouth->SwitchValues()->SetValue(20, "Closed");
    fDoc->SetSelLayer(mouth, false, true);
    const struct {
        bool blends;
        // Without blending, the key at 10 lasts until the frame before the next one at 20: 20 - 10
        // - 1 = 9. A blending switch shows no such span, hence 0.
        int duration;
    } cases[] = {{false, 9}, {true, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.blends);
        mouth->SetInterpMode(c.blends);
        MakePanel();
        const std::vector<TimelineChannelData*> rows = RowsWithID(10113);
        ASSERT_EQ(rows.size(), 1u);
        InterpSetting s;
        rows[0]->fKeys.GetKeyInterp(10, s);
        EXPECT_EQ(InterpSetting::Nearest(s.val1), c.duration);
        // The low four bits of the tags hold the label colour. The key at 10 selects "Open" and
        // takes its 4; the key at 20 selects "Closed" and takes its 0.
        EXPECT_EQ(s.tags & 15, 4);
        rows[0]->fKeys.GetKeyInterp(20, s);
        EXPECT_EQ(s.tags & 15, 0);
    }
}

TEST_F(TimelineRowsTest, AReopenedDocumentShowsTheRowsOfTheLayerItChoseAsCurrent)
{
    fLayer->fBlur.SetValue(10, 1.0f);
    ZavoDocWriter writer(false);
    fDoc->SaveToWriter(writer, nullptr, false, nullptr, 0);
    ZavoDocReader reader;
    ASSERT_TRUE(reader.loadFromWriter(writer, nullptr));
    auto reopened = std::make_unique<ZavoDoc>();
    reopened->Load(reader, false);
    ASSERT_NE(reopened->SelLayer(), nullptr);
    // From here on fLayer is no use: the reopened document has its own layers, so the test finds
    // the blur row by channel id.
    fDoc = std::move(reopened);
    MakePanel();
    EXPECT_GT(fPanel->RowCount(), 0);
    EXPECT_GE(RowIndex(10013), 0);
}

// The title names the action the current layer edits, unless the rebuild is
// told to keep it.
TEST_F(TimelineRowsTest, TheTitleNamesTheActionBeingEdited)
{
    MakePanel();
    EXPECT_STREQ(fPanel->Title().Buffer(), "Timeline");
    fLayer->ActivatePose("Walk", true);
    // Passing true rebuilds the rows but keeps the title, so "Walk" appears only with the next
    // call, which passes false.
    fPanel->UpdatePalette(true);
    EXPECT_STREQ(fPanel->Title().Buffer(), "Timeline") << "kept";
    fPanel->UpdatePalette(false);
    EXPECT_STREQ(fPanel->Title().Buffer(), "Timeline : Walk");
    fLayer->ActivatePose(nullptr, true);
    fPanel->UpdatePalette(false);
    EXPECT_STREQ(fPanel->Title().Buffer(), "Timeline");
}
