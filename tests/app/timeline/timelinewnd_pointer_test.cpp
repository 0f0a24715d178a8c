// Presses, drags and releases over the timeline: what they pick, select and
// change, driven the way the pointer drives the panel.
#include "animstring.h"
#include "bonelayer.h"
#include "grouplayer.h"
#include "markerdlog.h"
#include "particlelayer.h"
#include "pf_keys.h"
#include "pf_menu.h"
#include "pf_textcontrol.h"
#include "timelinechannelshow.h"
#include "timelinetest.h"
#include "zavocommands.h"

#include <climits>
#include <cmath>
#include <functional>
#include <limits>

namespace {

constexpr int kBlur = 10013;
constexpr int kVisibility = 10012;
constexpr int kLayerMarkers = 10025;
constexpr int kDocumentMarkers = 10130;
constexpr int kCameraZoom = 10132;
constexpr int kAllChannels = 10026;

}  // namespace

class TimelinePointerTest : public TimelineTest {
protected:
    int RulerY() const { return fPanel->fToolbarHeight + fPanel->fRulerHeight / 2; }
    int Count(int code) const { return static_cast<int>(std::count(fHolder->fCodes.begin(), fHolder->fCodes.end(), code)); }

    // Shows `row` in the motion graph at `scale` around `centre` and gives back
    // the y a value is drawn at, as the panel lays the graph out.
    std::function<int(float)> ShowGraph(int row, float scale, float centre)
    {
        fPanel->fMode = 2;
        fPanel->fGraphRow = row;
        fPanel->fGraphScale = scale;
        fPanel->fGraphCenter = centre;
        const PF_Rect k = fPanel->KeyframeRect();
        const float top = static_cast<float>(k.top + fPanel->fRowHeight);
        const float h = static_cast<float>(k.bottom) - top + 1.0f;
        const float perUnit = -0.5f * h / (0.5f * scale * 1.1f);
        return [=](float v) { return static_cast<int>(std::lround(top + 0.5f * h + (v + centre) * perUnit)); };
    }
};

TEST_F(TimelinePointerTest, PickFrameStaysWithinZeroAndAMillion)
{
    MakePanel();
    const struct {
        int x;
        int frame;
    } cases[] = {{-500, 0}, {0, 0}, {FrameX(12), 12}, {FrameX(12) + fPanel->fFrameWidth / 2 - 1, 12},
                 {10000000, 1000000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(fPanel->PickFrame(PF_Point(c.x, 100)), c.frame);
    }
}

TEST_F(TimelinePointerTest, TheSpacerAfterAGroupPicksNoRowAndHiddenRowsTakeNoSpace)
{
    fLayer->fTimelineMarkers.SetValue(5, "a");  // the layer markers row ends its group
    const int blur = KeyBlur({10}, {});
    const int markers = RowIndex(kLayerMarkers);
    ASSERT_GE(markers, 0);
    const int top = fPanel->KeyframeRect().top + fPanel->fRowHeight;
    // The document markers row has no keys and hides: the layer markers come first.
    EXPECT_EQ(fPanel->PickChannel(PF_Point(FrameX(1), top + 3)), markers);
    EXPECT_EQ(fPanel->PickChannel(PF_Point(FrameX(1), top + TimelineWnd::kRowSpacing + 3)), -1);
    EXPECT_EQ(fPanel->PickChannel(PF_Point(FrameX(1), top - 3)), -1);
    EXPECT_GT(RowY(blur), top + 2 * TimelineWnd::kRowSpacing);
}

TEST_F(TimelinePointerTest, CommandClicksInTheRulerSetAndClearThePlayRange)
{
    const struct {
        int start, end;
        int frame;
        int button;
        int expectedStart, expectedEnd;
    } cases[] = {
        {5, -1, 5, 1, -1, -1},   // on the start: cleared
        {5, 9, 9, 1, 5, -1},     // on the end: cleared
        {5, -1, 0, 1, 5, -1},    // frame 0: nothing
        {5, -1, 7, 1, 7, -1},
        {5, -1, 7, 2, 5, 7},     // the secondary button sets the end
        {5, 9, 3, 2, -1, 3},     // an end before the start drops the start
    };
    MakePanel();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frame << " " << c.button);
        ZavoGlobals::PlayStart = c.start;
        ZavoGlobals::PlayEnd = c.end;
        Press(PF_Point(FrameX(c.frame), RulerY()), c.button, PF_Modifier::Command);
        Release(PF_Point(FrameX(c.frame), RulerY()), c.button, PF_Modifier::Command);
        EXPECT_EQ(ZavoGlobals::PlayStart, c.expectedStart);
        EXPECT_EQ(ZavoGlobals::PlayEnd, c.expectedEnd);
    }
}

TEST_F(TimelinePointerTest, OptionClicksInTheRulerSetTheDocumentRangeWithOneUndoStep)
{
    const struct {
        int frame;
        int button;
        int start, end;
    } cases[] = {
        {300, 1, 1, 300},  // right of the end: the end grows instead of inverting the range
        {20, 1, 20, 240},
        {50, 2, 1, 50},
        {0, 2, 0, 240},    // an end before the start: the range runs from there to the old end
    };
    MakePanel();
    fPanel->fFrameWidth = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        fDoc->SetStartFrame(1);
        fDoc->SetEndFrame(240);
        const int steps = fDoc->fUndoCount;
        Press(PF_Point(FrameX(c.frame), RulerY()), c.button, PF_Modifier::Option);
        Release(PF_Point(FrameX(c.frame), RulerY()), c.button, PF_Modifier::Option);
        EXPECT_EQ(fDoc->StartFrame(), c.start);
        EXPECT_EQ(fDoc->fEndFrame, c.end);
        EXPECT_EQ(fDoc->fUndoCount, steps + 1);
    }
}

TEST_F(TimelinePointerTest, ScrubbingOverOneFrameTwiceSetsItOnce)
{
    MakePanel();
    fHolder->fCodes.clear();
    Press(PF_Point(FrameX(10), RulerY()));
    Move(PF_Point(FrameX(11), RulerY()));
    Move(PF_Point(FrameX(11) + 1, RulerY()));
    Release(PF_Point(FrameX(11), RulerY()));
    EXPECT_EQ(fDoc->CurrentFrame(), 11);
    EXPECT_EQ(Count(AppMessage::kCurrentFrameChanged), 2);  // the press at 10, the first move to 11
}

// The dragged layer shows the document's frame again, with the offsets of
// its groups counted once, and a particle layer's own offset too.
TEST_F(TimelinePointerTest, DraggingALayersTimingRightLowersItsOwnOffsetOnly)
{
    auto* group = new GroupLayer;
    fDoc->AddLayer(group);
    auto* child = new MeshLayer;
    group->AddLayer(child);
    group->SetTimingOffset(2);
    auto* particles = new ParticleLayer;
    fDoc->AddLayer(particles);
    particles->SetTimingOffset(4);
    const struct {
        ZavoLayer* layer;
        int offsetAfter;
    } cases[] = {{child, -3}, {particles, 1}};
    fDoc->SetCurFrame(20, false, kMuteHonoured);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layer->LayerType());
        fDoc->SetSelLayer(c.layer, false, true);
        MakePanel();
        const int steps = fDoc->fUndoCount;
        Press(PF_Point(FrameX(10), RulerY()), 2);
        Move(PF_Point(FrameX(12), RulerY()));
        Move(PF_Point(FrameX(13), RulerY()));
        Release(PF_Point(FrameX(13), RulerY()), 2);
        EXPECT_EQ(c.layer->TimingOffset(), c.offsetAfter);
        EXPECT_EQ(c.layer->CurFrame(), fDoc->CurrentFrame() + c.layer->TotalTimingOffset());
        EXPECT_EQ(group->TimingOffset(), 2);
        EXPECT_EQ(fDoc->fUndoCount, steps + 1);
    }
}

TEST_F(TimelinePointerTest, OnionMarkersComeAndGoByClicksAndEndSortedWithTheEmptySlotsFirst)
{
    fDoc->fOnionsEnabled = true;
    fDoc->fOnionFrames.fill(ZavoDoc::kOnionUnset);
    fDoc->fOnionFrames[0] = 30;
    MakePanel();
    const int y = RulerY() + fPanel->fRulerHeight / 2 + fPanel->fMarkerRowHeight / 2;
    Press(PF_Point(FrameX(12), y));
    Release(PF_Point(FrameX(12), y));
    Press(PF_Point(FrameX(20), y));  // dragged onto the marker at 12: one marker stays there
    Move(PF_Point(FrameX(16), y));
    Move(PF_Point(FrameX(12), y));
    Release(PF_Point(FrameX(12), y));
    std::array<int, 8> expected;
    expected.fill(ZavoDoc::kOnionUnset);
    expected[6] = 12;
    expected[7] = 30;
    EXPECT_EQ(fDoc->fOnionFrames, expected);
    Press(PF_Point(FrameX(30), y));  // a click without motion removes it
    Release(PF_Point(FrameX(30), y));
    expected[7] = 12;
    expected[6] = ZavoDoc::kOnionUnset;
    EXPECT_EQ(fDoc->fOnionFrames, expected);
}

TEST_F(TimelinePointerTest, AnOnionMarkerDraggedToTheRightEdgeScrollsToStayTwoFramesFromIt)
{
    fDoc->fOnionsEnabled = true;
    fDoc->fOnionFrames.fill(ZavoDoc::kOnionUnset);
    fDoc->fOnionFrames[7] = 12;
    MakePanel();
    int first = 0, last = 0;
    fPanel->VisibleFrameRange(&first, &last);
    const int y = RulerY() + fPanel->fRulerHeight / 2 + fPanel->fMarkerRowHeight / 2;
    Press(PF_Point(FrameX(12), y));
    Move(PF_Point(FrameX(last), y));
    int shownFirst = 0, shownLast = 0;
    fPanel->VisibleFrameRange(&shownFirst, &shownLast);
    EXPECT_EQ(shownFirst, first + 2);
    EXPECT_EQ(shownLast, last + 2);
    Release(PF_Point(FrameX(last + 2), y));
    EXPECT_EQ(fDoc->fOnionFrames[7], last);
}

// A click on a row's name selects its keys, or deselects them when some are
// selected; the markers' placeholder key counts for neither, also where a
// layer's shift puts it among the frames the rows lay out.
TEST_F(TimelinePointerTest, ALabelClickTogglesTheShownKeysOfItsRow)
{
    constexpr int kShift = -2000000;
    fLayer->SetTimingOffset(kShift);
    auto& markers = fLayer->fTimelineMarkers;
    markers.Clear(0);
    markers.SetValue(ZavoLayer::kMarkerDefaultFrame, "");
    markers.DeleteKey(0);
    markers.SetValue(kShift + 5, "a");
    markers.SetKeySelected(ZavoLayer::kMarkerDefaultFrame, true);  // as a file may leave it
    KeyBlur({}, {});
    const int row = RowIndex(kLayerMarkers);
    ASSERT_GE(row, 0);
    for (const bool selected : {true, false}) {
        SCOPED_TRACE(selected);
        Press(PF_Point(2, RowY(row)));
        Release(PF_Point(2, RowY(row)));
        EXPECT_EQ(markers.IsKeySelected(kShift + 5), selected);
        EXPECT_TRUE(markers.IsKeySelected(ZavoLayer::kMarkerDefaultFrame));
    }
}

TEST_F(TimelinePointerTest, ClicksSelectKeysByTheirModifiers)
{
    const int row = KeyBlur({10, 20, 30}, {});
    const struct {
        int frame;
        unsigned int modifiers;
        std::vector<int> selected;
    } steps[] = {
        {10, 0, {10}},
        {20, PF_Modifier::Shift, {10, 20}},
        {10, PF_Modifier::Command, {20}},  // Command toggles
        {30, 0, {30}},                     // a plain click on an unselected key selects it alone
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.frame);
        Press(KeyPoint(row, s.frame), 1, s.modifiers);
        Release(KeyPoint(row, s.frame), 1, s.modifiers);
        EXPECT_EQ(SelectedFrames(fLayer->fBlur), s.selected);
    }
}

// A key is hit on its own frame column and, through its hold, on the frames
// the hold reaches; a Command-press on a cycle key never deselects it.
TEST_F(TimelinePointerTest, APressHitsAKeyThroughItsHoldAndACycleKeyStaysSelected)
{
    const int row = KeyBlur({10, 20, 30}, {});
    InterpSetting s;
    fLayer->fBlur.GetKeyInterp(10, s);
    s.hold = 2;
    fLayer->fBlur.SetKeyInterp(10, s);
    fLayer->fBlur.SetKeyInterp(30, INTERP_CYCLE, 5.0f, -1.0f);
    fLayer->fBlur.SetValue(40, 4.0f);
    fLayer->fBlur.GetKeyInterp(40, s);
    s.hold = std::numeric_limits<int>::max();
    fLayer->fBlur.SetKeyInterp(40, s);
    fPanel->UpdatePalette(false);
    const struct {
        int frame;
        unsigned int modifiers;
        std::vector<int> selected;
    } steps[] = {
        {12, 0, {10}},  // within the hold
        {13, 0, {}},    // past it: an empty press
        {21, 0, {}},    // a key without a hold reaches no further than its frame
        {30, PF_Modifier::Command, {30}},
        {30, PF_Modifier::Command, {30}},
        {60, 0, {40}},  // a hold as long as a document may ask for reaches on and on
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message() << step.frame << " " << step.modifiers);
        Press(KeyPoint(row, step.frame), 1, step.modifiers);
        EXPECT_EQ(fPanel->fDraggingCycle, step.modifiers == PF_Modifier::Command);
        Release(KeyPoint(row, step.frame), 1, step.modifiers);
        EXPECT_EQ(SelectedFrames(fLayer->fBlur), step.selected);
    }
}

// Keys of a step row change at once, so a press never drags their holds:
// how a key is grabbed tells the drag how far the keys after it go along.
TEST_F(TimelinePointerTest, AStepRowKeyIsMovedNeverHeldAndItsGripSetsTheMoveMode)
{
    AnimString& order = fLayer->Mesh()->fShapeOrder;
    for (int f : {10, 30, 50, 51})
        order.SetValue(f, std::to_string(f).c_str());
    MakePanel();
    const int row = RowIndex(10052);
    ASSERT_GE(RowY(row), 0);
    const struct {
        int frame;
        unsigned int modifiers;
        int moveMode;
    } cases[] = {
        {10, 0, 1},                    // a key that holds on to the next
        {20, 0, 3},                    // within its hold
        {29, 0, 2},                    // the hold's last frame, before the next key
        {50, 0, 3},                    // a key the next one follows at once
        {30, PF_Modifier::Option, 0},  // a lone key: a plain move, not a hold drag
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frame << " " << c.modifiers);
        Press(KeyPoint(row, c.frame), 1, c.modifiers);
        EXPECT_TRUE(fPanel->fMovingKeys);
        EXPECT_FALSE(fPanel->fDraggingHold);
        EXPECT_EQ(fPanel->fMoveMode, c.moveMode);
        Release(KeyPoint(row, c.frame), 1, c.modifiers);
    }
    EXPECT_EQ(Frames(order), (std::vector<int>{0, 10, 30, 50, 51}));
}

// A layer's timing offset may put its keys far before frame 0, where the rows
// draw no key: a press in view does not reach such a key through its hold.
TEST_F(TimelinePointerTest, AKeyTooFarBeforeFrameZeroToBeDrawnIsNotHit)
{
    fLayer->SetTimingOffset(300000);
    InterpSetting s;
    fLayer->fBlur.GetKeyInterp(0, s);
    s.hold = std::numeric_limits<int>::max();
    fLayer->fBlur.SetKeyInterp(0, s);
    const int row = KeyBlur({400000}, {});  // shown at frame 100,000
    ASSERT_LE(fPanel->Row(row)->fKeys.GetKeyWhen(0), -100000);
    Press(KeyPoint(row, 5));
    Release(KeyPoint(row, 5));
    EXPECT_EQ(SelectedFrames(fLayer->fBlur), std::vector<int>{});
    EXPECT_FALSE(fPanel->fMovingKeys);
}

// Where the curves of a vector pass within reach of the press at a key, the
// later dimension is taken: Y over X, Z over Y.
TEST_F(TimelinePointerTest, AGraphPressOnCurvesThatMeetTakesTheLaterDimension)
{
    const struct {
        PF_Vector3 value;
        float at;
        bool x, z;
    } cases[] = {
        {PF_Vector3(1.0f, 1.0f, 9.0f), 1.0f, false, false},
        {PF_Vector3(1.0f, 1.0f, 1.0f), 1.0f, false, true},
        {PF_Vector3(1.0f, 9.0f, 5.0f), 1.0f, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value.x << "," << c.value.y << "," << c.value.z);
        fLayer->fTranslation.Clear(0);
        fLayer->fTranslation.SetValue(10, c.value);
        MakePanel();
        const int row = RowIndex(10000);
        ASSERT_GE(row, 0);
        const auto yOf = ShowGraph(row, 40.0f, -5.0f);
        fPanel->fCurveIsX = !c.x;
        fPanel->fCurveIsZ = !c.z;
        Press(PF_Point(FrameX(10), yOf(c.at)));
        EXPECT_TRUE(fPanel->fMovingKeys);
        EXPECT_EQ(fPanel->fCurveIsX, c.x);
        EXPECT_EQ(fPanel->fCurveIsZ, c.z);
        Release(PF_Point(FrameX(10), yOf(c.at)));
    }
}

// In the motion graph a click on a row's label shows or hides its curve, a
// double-click makes it the edited curve; the layer keeps the choice for the
// next time its rows are listed.
TEST_F(TimelinePointerTest, LabelClicksInTheMotionGraphShowAndHideCurvesTheLayerKeepingThem)
{
    int row = KeyBlur({12}, {});
    ASSERT_GE(row, 0);
    fPanel->fMode = 2;
    const auto click = [&](bool doubleClick) {
        const PF_Point label(2, RowY(row));
        Press(label, 1, 0, doubleClick);
        Release(label);
    };
    const bool shown = fPanel->Row(row)->fShowCurve;
    click(false);
    EXPECT_EQ(fPanel->Row(row)->fShowCurve, !shown);
    EXPECT_EQ(fLayer->Metadata()->GetBool("g_10013"), !shown);
    click(true);
    EXPECT_TRUE(fPanel->Row(row)->fShowCurve);
    EXPECT_EQ(fPanel->fGraphRow, row);
    click(false);
    EXPECT_FALSE(fPanel->Row(row)->fShowCurve);
    EXPECT_EQ(fPanel->fGraphRow, -1);
    for (bool expected : {false, true}) {
        MakePanel();
        row = RowIndex(10013);
        fPanel->fMode = 2;
        EXPECT_EQ(fPanel->Row(row)->fShowCurve, expected);
        click(false);
    }
}

// With rows of several layers a press on a layer's name makes that layer the
// current one, over the whole box of the name as it shows; a name scrolled
// away under the seconds strip takes no press there.
TEST_F(TimelinePointerTest, ALayersNameIsPickedWhereItShowsOnly)
{
    MeshLayer* second = AddVectorLayer("Layer 2");
    second->SetShownOnTimeline(true);
    for (MeshLayer* layer : {fLayer, second})
        layer->fTranslation.SetValue(12, PF_Vector3(1, 0, 0));
    MakePanel();
    Redraw();
    int penY = -1000;
    for (const auto& words : Entries("text")) {
        if (words[1] == "Layer 2")
            penY = std::stoi(words[3]);
    }
    ASSERT_NE(penY, -1000);
    const PF_Rect k = fPanel->KeyframeRect();
    const int rowsTop = k.top + fPanel->fRowHeight;
    const int x = k.left + 26;
    const struct {
        const char* name;
        int scroll;
        int y;
        bool picked;
    } cases[] = {
        {"the bottom of the name's box", 0, rowsTop + penY + 6, true},
        {"just below it", 0, rowsTop + penY + 7, false},
        {"the seconds strip over a name scrolled under it", penY + 8, k.top + 4, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fDoc->SetSelLayer(fLayer, false, true);
        fPanel->fVScrollPos = c.scroll;
        Redraw();
        Press(PF_Point(x, c.y));
        Release(PF_Point(x, c.y));
        EXPECT_EQ(fDoc->SelLayer() == second, c.picked);
    }
}

// A layer whose rows all went out of view when the selection changed shows
// no name: the place where its name was belongs to the layer drawn there now.
TEST_F(TimelinePointerTest, ANameNoLongerShownTakesNoPress)
{
    auto* rig = new BoneLayer;
    rig->SetName("Rig");
    fDoc->AddLayer(rig);
    M_Bone* bone = rig->fSkeleton.AddBone(0);
    bone->fAnimAngle.SetValue(10, 1.0f);
    bone->fSelected = true;
    TimelineChannelShow::Set(10053, TimelineChannelShow::kNever);  // only the selected bone's angle shows
    rig->SetShownOnTimeline(true);
    fLayer->fTranslation.SetValue(12, PF_Vector3(1, 0, 0));
    MakePanel();
    ASSERT_EQ(fPanel->Row(0)->fOwner, rig);
    const auto penY = [&](const char* name) {
        for (const auto& words : Entries("text")) {
            if (words[1] == name)
                return std::stoi(words[3]);
        }
        return -1000;
    };
    Redraw();
    const int rigY = penY("Rig");
    ASSERT_NE(rigY, -1000);
    bone->fSelected = false;
    fLog.clear();
    fPanel->UpdateSelChannels();
    ASSERT_EQ(penY("Rig"), -1000);
    ASSERT_EQ(penY("Layer 1"), rigY);
    fDoc->SetSelLayer(rig, false, true);
    const PF_Point name(fPanel->KeyframeRect().left + 26, fPanel->KeyframeRect().top + fPanel->fRowHeight + rigY - 2);
    Press(name);
    Release(name);
    EXPECT_EQ(fDoc->SelLayer(), fLayer);
}

// Handles are picked per Bezier segment: a segment's out-handle end and its
// in-handle end at the next key start a handle drag; a linear segment has none.
TEST_F(TimelinePointerTest, AGraphPressPicksTheHandleEndsOfBezierSegmentsOnly)
{
    const int row = KeyBlur({10, 20, 30}, {});
    InterpSetting s;
    fLayer->fBlur.GetKeyInterp(10, s);
    s.interpMode = INTERP_BEZIER;
    s.SetBezierOutAngle(-1, 0.0f);
    s.SetBezierInAngle(-1, 0.0f);
    s.SetBezierOutPercentage(-1, 0.3f);
    s.SetBezierInPercentage(-1, 0.3f);
    fLayer->fBlur.SetKeyInterp(10, s);
    fLayer->fBlur.SetKeyInterp(20, INTERP_LINEAR, 0.0f, 0.0f);
    fPanel->UpdatePalette(false);
    ShowGraph(row, 40.0f, -20.0f);
    const ZavoLayerChannel& info = fPanel->Row(row)->fInfo;
    PF_Vector2 bezier[4], linear[4];
    fPanel->GetHandleLocations(&fLayer->fBlur, 10, 0, 0, &info, bezier);
    fPanel->GetHandleLocations(&fLayer->fBlur, 20, 0, 0, &info, linear);
    const auto at = [](const PF_Vector2& p) {
        return PF_Point(static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y)));
    };
    const struct {
        PF_Point where;
        bool handle, out;
    } cases[] = {
        {at(bezier[1]), true, true},
        {at(bezier[2]), true, false},
        {at(linear[1]), false, false},
        {at(linear[2]), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.where.x << "," << c.where.y);
        Press(c.where);
        EXPECT_EQ(fPanel->fDraggingHandle, c.handle);
        if (c.handle) {
            EXPECT_EQ(fPanel->fHandleIsOut, c.out);
            EXPECT_EQ(fPanel->fHandleKeyFrame, 10);
        }
        Release(c.where);
    }
}

TEST_F(TimelinePointerTest, ARubberBandTogglesTheKeysInsideIt)
{
    const int row = KeyBlur({10, 20, 30}, {10});
    Press(KeyPoint(row, 5), 1, PF_Modifier::Shift);
    Move(KeyPoint(row, 25), PF_Modifier::Shift);
    Release(KeyPoint(row, 25), 1, PF_Modifier::Shift);
    EXPECT_EQ(SelectedFrames(fLayer->fBlur), (std::vector<int>{20}));
}

// A band's top edge in the spacer after a group starts at the row below it;
// a band wholly below the last row takes in no row.
TEST_F(TimelinePointerTest, ARubberBandStartsAtTheRowBelowItsTopEdgeAndBelowTheRowsTakesNone)
{
    fLayer->fTimelineMarkers.SetValue(5, "a");  // the layer markers row ends its group
    const int blur = KeyBlur({10, 20}, {});
    ASSERT_GE(RowIndex(kLayerMarkers), 0);
    const int top = fPanel->KeyframeRect().top + fPanel->fRowHeight;
    const int spacer = top + TimelineWnd::kRowSpacing + 3;
    ASSERT_EQ(fPanel->PickChannel(PF_Point(FrameX(1), spacer)), -1);
    const int bottom = fPanel->KeyframeRect().bottom;
    ASSERT_LT(fPanel->PickChannel(PF_Point(FrameX(1), bottom - 3)), 0);
    const struct {
        PF_Point from, to;
        std::vector<int> blurSelected;
    } cases[] = {
        {PF_Point(FrameX(3), spacer), KeyPoint(blur, 25), {10, 20}},
        {PF_Point(FrameX(3), bottom - 3), PF_Point(FrameX(25), bottom), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from.y);
        fPanel->DeselectAllKeys();
        Press(c.from, 1);
        ASSERT_TRUE(fPanel->fRubberBanding);
        Move(c.to);
        Release(c.to, 1);
        EXPECT_EQ(SelectedFrames(fLayer->fBlur), c.blurSelected);
        EXPECT_EQ(SelectedFrames(fLayer->fTimelineMarkers), (std::vector<int>{}));
    }
}

// Below the last row the rows area starts a band down to its last pixel row,
// just above the horizontal scroll bar.
TEST_F(TimelinePointerTest, APressBelowTheRowsStartsARubberBandDownToTheScrollBar)
{
    KeyBlur({10}, {});
    const int bottom = fPanel->KeyframeRect().bottom;
    ASSERT_EQ(bottom + 1, fPanel->fHScroll->Frame().top);
    for (const int y : {bottom - 3, bottom}) {
        SCOPED_TRACE(y);
        const PF_Point below(FrameX(15), y);
        ASSERT_LT(fPanel->PickChannel(below), 0);
        Press(below, 1);
        EXPECT_TRUE(fPanel->fRubberBanding);
        Release(below, 1);
    }
}

TEST_F(TimelinePointerTest, AHoldDraggedRightStopsOneFrameBeforeTheNextKey)
{
    const int row = KeyBlur({10, 20}, {10});
    const int steps = fDoc->fUndoCount;
    Press(KeyPoint(row, 10), 1, PF_Modifier::Option);
    EXPECT_TRUE(fPanel->fDraggingHold);
    Move(KeyPoint(row, 14), PF_Modifier::Option);
    InterpSetting s;
    fLayer->fBlur.GetKeyInterp(10, s);
    EXPECT_EQ(s.hold, 4);
    Move(KeyPoint(row, 40), PF_Modifier::Option);
    Release(KeyPoint(row, 40), 1, PF_Modifier::Option);
    fLayer->fBlur.GetKeyInterp(10, s);
    EXPECT_EQ(s.hold, 9);
    EXPECT_EQ(fDoc->fUndoCount, steps + 1);
}

// An Option-drag over several selected keys scales them about the far end of
// the selection, the grabbed frame following the pointer: a click that does
// not travel leaves every key where it was, wherever the key was grabbed.
TEST_F(TimelinePointerTest, AnOptionDragScalesWithTheGrabbedFrameFollowingThePointer)
{
    const struct {
        const char* name;
        int from, to;
        std::vector<int> frames;
    } cases[] = {
        {"a click on the middle key", 20, 20, {0, 10, 20, 30}},
        {"a click within the last key's hold", 32, 32, {0, 10, 20, 30}},
        {"the middle key dragged", 20, 25, {0, 10, 25, 40}},
        {"the last key dragged", 30, 40, {0, 10, 25, 40}},
        // The far end stays, not the key grabbed by its hold.
        {"the first key dragged by its hold", 12, 14, {0, 12, 21, 30}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        while (fLayer->fBlur.CountKeys() > 1)
            fLayer->fBlur.DeleteKeyByID(1);
        const int row = KeyBlur({10, 20, 30}, {10, 20, 30});
        for (int held : {10, 30}) {
            InterpSetting s;
            fLayer->fBlur.GetKeyInterp(held, s);
            s.hold = 4;
            fLayer->fBlur.SetKeyInterp(held, s);
        }
        fPanel->UpdatePalette(false);
        Press(KeyPoint(row, c.from), 1, PF_Modifier::Option);
        ASSERT_TRUE(fPanel->fScalingKeys);
        Move(KeyPoint(row, c.to), PF_Modifier::Option);
        Release(KeyPoint(row, c.to), 1, PF_Modifier::Option);
        EXPECT_EQ(Frames(fLayer->fBlur), c.frames);
    }
}

// While an action is edited its keys are the ones shown: a drag finds the key it
// moves, the key that stops a hold and the key a graph drag measures from among
// them, not among the main timeline's (more keys, elsewhere).
TEST_F(TimelinePointerTest, DragsWhileAnActionIsEditedFollowTheActionsKeys)
{
    const auto editWalk = [&](const std::vector<int>& selected) {
        fLayer = AddVectorLayer("Walker");
        fDoc->SetSelLayer(fLayer, false, true);
        for (int f : {2, 4, 6, 8})
            fLayer->fBlur.SetValue(f, 50.0f);
        fLayer->ActivatePose("Walk", true);
        MakePanel();
        return KeyBlur({10, 20}, selected);
    };
    {
        SCOPED_TRACE("a key drag");
        const int row = editWalk({});
        Drag(KeyPoint(row, 10), KeyPoint(row, 14));
        EXPECT_EQ(Frames(fLayer->fBlur), (std::vector<int>{0, 14, 20}));
    }
    {
        SCOPED_TRACE("a hold drag");
        const int row = editWalk({10});
        Drag(KeyPoint(row, 10), KeyPoint(row, 40), 1, PF_Modifier::Option);
        InterpSetting s;
        fLayer->fBlur.GetKeyInterp(10, s);
        EXPECT_EQ(s.hold, 9);
    }
    {
        SCOPED_TRACE("a graph drag wandering off the key at frame 0, which keeps its frame");
        const int row = editWalk({});
        const auto yOf = ShowGraph(row, 40.0f, -20.0f);
        const auto at = [&](int frame, float v) { return PF_Point(FrameX(frame), yOf(v)); };
        Press(at(0, 0.0f));
        ASSERT_TRUE(fPanel->fMovingKeys);
        Move(at(5, 3.0f));
        Move(at(6, 5.0f));
        Release(at(6, 5.0f));
        EXPECT_NEAR(fLayer->fBlur.GetValue(0), 5.0f, 0.3f);
    }
    fLayer->ActivatePose(nullptr, true);
    EXPECT_EQ(Frames(fLayer->fBlur), (std::vector<int>{0, 2, 4, 6, 8}));
}

TEST_F(TimelinePointerTest, MetaStandsForOptionWhenThePreferenceSaysSo)
{
    const int row = KeyBlur({10, 20}, {10});
    for (bool preference : {false, true}) {
        SCOPED_TRACE(preference);
        fApp->fPrefs.Set("TimelineMetaIsOption", preference);
        Press(KeyPoint(row, 10), 1, PF_Modifier::Meta);
        EXPECT_EQ(fPanel->fDraggingHold, preference);
        Release(KeyPoint(row, 10), 1, PF_Modifier::Meta);
    }
}

TEST_F(TimelinePointerTest, ASecondaryClickOpensTheKeyMenuAndASecondaryDragPans)
{
    const int row = KeyBlur({10, 20}, {});
    const struct {
        int travel;
        bool menu;
    } cases[] = {{0, true}, {15, true}, {16, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.travel);
        fPanel->fKeyMenuRow = -7;
        const PF_Point from = KeyPoint(row, 20);
        Press(from, 2);
        EXPECT_TRUE(fPanel->fPanning);
        Release(PF_Point(from.x, from.y + c.travel), 2);
        EXPECT_EQ(fPanel->fKeyMenuRow == row, c.menu);
        EXPECT_FALSE(fPanel->fPanning);
        if (c.menu) {
            EXPECT_EQ(fPanel->fKeyMenuFrame, 20);
        }
    }
}

TEST_F(TimelinePointerTest, TheKeyMenuBelowTheRowsOffersNeitherAddNorPaste)
{
    const int row = KeyBlur({10, 20}, {10});
    fPanel->CopyKeys();
    const PF_Point below(FrameX(15), fPanel->KeyframeRect().bottom - 3);
    ASSERT_LT(fPanel->PickChannel(below), 0);
    Press(below, 2);
    Release(below, 2);
    EXPECT_EQ(fPanel->fKeyMenuRow, -1);
    EXPECT_FALSE(fPanel->fKeyMenu->IsEnabled(TimelineCommand::kAddKeyframe));
    EXPECT_FALSE(fPanel->fKeyMenu->IsEnabled(MainCommand::kEditPaste));
    const int frames = fLayer->fBlur.CountKeys();
    fPanel->HandleCommand(TimelineCommand::kAddKeyframe);
    EXPECT_EQ(fLayer->fBlur.CountKeys(), frames);
    // On a row, the menu's row is found again after the rows were rebuilt.
    Press(KeyPoint(row, 15), 2);
    Release(KeyPoint(row, 15), 2);
    EXPECT_TRUE(fPanel->fKeyMenu->IsEnabled(TimelineCommand::kAddKeyframe));
    EXPECT_TRUE(fPanel->fKeyMenu->IsEnabled(MainCommand::kEditPaste));
    fLayer->fTimelineMarkers.SetValue(5, "new row above");
    fPanel->UpdatePalette(false);
    fPanel->HandleCommand(TimelineCommand::kAddKeyframe);
    EXPECT_EQ(Frames(fLayer->fBlur), (std::vector<int>{0, 10, 15, 20}));
    EXPECT_FALSE(fLayer->fTimelineMarkers.HasKey(15));
}

TEST_F(TimelinePointerTest, DoubleClicksInvertABoolKeyAndOpenAMarkersDialog)
{
    fLayer->fVisibility.SetValue(10, true);
    fLayer->fTimelineMarkers.SetValue(5, "intro");
    MakePanel();
    const int visibility = RowIndex(kVisibility);
    ASSERT_GE(RowY(visibility), 0);
    Press(KeyPoint(visibility, 10), 1, 0, true);
    Release(KeyPoint(visibility, 10));
    EXPECT_FALSE(fLayer->fVisibility.GetValue(10));
    const int markers = RowIndex(kLayerMarkers);
    bool opened = false;
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
        ASSERT_NE(MarkerDlog::Current(), nullptr);
        opened = true;
        EXPECT_STREQ(MarkerDlog::Current()->TextField()->Value(), "intro");
        EXPECT_EQ(MarkerDlog::Current()->DocumentWideBox(), nullptr);
        run.fEnd(PF_Dialog::kCancel);
    }));
    Press(KeyPoint(markers, 5), 1, 0, true);
    Release(KeyPoint(markers, 5));
    EXPECT_TRUE(opened);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    EXPECT_STREQ(fLayer->fTimelineMarkers.GetValue(5), "intro");
}

// Where one row stands for all of a layer's channels, a double click there
// keys nothing and leaves the selection as it was.
TEST_F(TimelinePointerTest, ADoubleClickOnTheRowOfAllChannelsChangesNothing)
{
    const struct {
        const char* name;
        bool consolidated, master;
    } cases[] = {{"consolidated channels", true, false}, {"the master channel", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fLayer->fBlur.SetValue(10, 10.0f);
        fLayer->fBlur.SetKeySelected(10, true);
        fLayer->SetConsolidatedChannels(c.consolidated);
        ZavoGlobals::UseMasterAnimChannel = c.master;
        MakePanel();
        const int row = RowIndex(kAllChannels);
        ASSERT_GE(RowY(row), 0);
        const int steps = fDoc->fUndoCount;
        Press(KeyPoint(row, 14), 1, 0, true);
        Release(KeyPoint(row, 14));
        EXPECT_EQ(fDoc->fUndoCount, steps);
        EXPECT_FALSE(fLayer->fBlur.HasKey(14));
        EXPECT_FALSE(fLayer->fTranslation.HasKey(14));
        EXPECT_FALSE(fPanel->Row(row)->fKeys.HasKey(14));
        EXPECT_TRUE(fLayer->fBlur.IsKeySelected(10));
        fLayer->SetConsolidatedChannels(false);
        ZavoGlobals::UseMasterAnimChannel = false;
    }
}

// A double click on a marker only opens its dialog: Cancel leaves the
// document unmodified and without an undo step, on either markers row.
TEST_F(TimelinePointerTest, ADoubleClickedMarkerLeftWithCancelChangesNothing)
{
    fLayer->fTimelineMarkers.SetValue(5, "intro");
    fDoc->fTimelineMarkers.SetValue(5, "chapter");
    MakePanel();
    for (const int id : {kLayerMarkers, kDocumentMarkers}) {
        SCOPED_TRACE(id);
        const int markers = RowIndex(id);
        ASSERT_GE(RowY(markers), 0);
        fDoc->fDirty = false;
        const int steps = fDoc->fUndoCount;
        bool opened = false;
        Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
            opened = MarkerDlog::Current() != nullptr;
            run.fEnd(PF_Dialog::kCancel);
        }));
        Press(KeyPoint(markers, 5), 1, 0, true);
        Release(KeyPoint(markers, 5));
        EXPECT_TRUE(opened);
        EXPECT_FALSE(fDoc->fDirty);
        EXPECT_EQ(fDoc->fUndoCount, steps);
    }
}

// With several layers on the timeline, a double click edits the marker of
// the layer whose row was clicked, not one of the current layer.
TEST_F(TimelinePointerTest, ADoubleClickedMarkerOfAnotherListedLayerIsTheOneEdited)
{
    MeshLayer* second = AddVectorLayer("Layer 2");
    second->SetShownOnTimeline(true);
    second->fTimelineMarkers.SetValue(5, "theirs");
    fDoc->SetSelLayer(fLayer, false, true);
    MakePanel();
    int markers = -1;
    for (int i = 0; i < fPanel->RowCount(); ++i) {
        if (fPanel->Row(i)->ChannelID() == kLayerMarkers && fPanel->Row(i)->fOwner == second)
            markers = i;
    }
    ASSERT_GE(markers, 0);
    bool opened = false;
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun&) {
        MarkerDlog* dialog = MarkerDlog::Current();
        ASSERT_NE(dialog, nullptr);
        opened = true;
        EXPECT_STREQ(dialog->TextField()->Value(), "theirs");
        dialog->TextField()->SetValue("edited", false, false);
        PF_Message ok(PF_Dialog::kOK);
        dialog->Window()->HandleMessage(&ok);
    }));
    Press(KeyPoint(markers, 5), 1, 0, true);
    Release(KeyPoint(markers, 5));
    EXPECT_TRUE(opened);
    EXPECT_STREQ(second->fTimelineMarkers.GetValue(5), "edited");
    EXPECT_FALSE(fLayer->fTimelineMarkers.HasKey(5));
}

TEST_F(TimelinePointerTest, ABezierHandleNeverGetsSteeperThanEightyNineDegrees)
{
    const int row = KeyBlur({10, 20}, {});
    InterpSetting s;
    fLayer->fBlur.GetKeyInterp(10, s);
    s.interpMode = INTERP_BEZIER;
    fLayer->fBlur.SetKeyInterp(10, s);
    fPanel->fMode = 2;
    fPanel->fGraphRow = row;
    for (int dy : {-100000, 100000}) {
        SCOPED_TRACE(dy);
        fPanel->fDraggingHandle = true;
        fPanel->fHandleIsOut = true;
        fPanel->fHandleKeyFrame = 10;
        fPanel->fHandleDim = 0;
        fPanel->fMouseDown = true;
        Move(PF_Point(FrameX(11), 100 + dy), PF_Modifier::Option);
        Release(PF_Point(FrameX(11), 100 + dy));
        fLayer->fBlur.GetKeyInterp(10, s);
        EXPECT_NEAR(std::fabs(s.bezierOutAngle[0]), 1.553343f, 1e-5f);
    }
}

// The handle arriving at a key and the one leaving it turn together while
// they lie within a tenth of a degree of each other, unless Option holds
// the other one where it is.
TEST_F(TimelinePointerTest, ADraggedHandleTurnsItsLinkedNeighbourOnlyWhenTheyWereInLine)
{
    const int row = KeyBlur({10, 20, 30}, {});
    fPanel->fMode = 2;
    fPanel->fGraphRow = row;
    const struct {
        unsigned int modifiers;
        float inAngleBefore;
        bool follows;
    } cases[] = {
        {0, 0.3f, true},
        {0, 0.3f + 0.0017f, true},
        {0, 0.3f + 0.0018f, false},
        {PF_Modifier::Option, 0.3f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.modifiers << " " << c.inAngleBefore);
        for (int frame : {10, 20}) {
            InterpSetting s;
            fLayer->fBlur.GetKeyInterp(frame, s);
            s.interpMode = INTERP_BEZIER;
            s.bezierOutAngle[0] = frame == 20 ? 0.3f : 0.0f;
            s.bezierInAngle[0] = frame == 10 ? c.inAngleBefore : 0.0f;
            fLayer->fBlur.SetKeyInterp(frame, s);
        }
        fPanel->fDraggingHandle = true;
        fPanel->fHandleIsOut = true;
        fPanel->fHandleKeyFrame = 20;
        fPanel->fHandleDim = 0;
        fPanel->fMouseDown = true;
        Move(PF_Point(FrameX(25), 40), c.modifiers);
        Release(PF_Point(FrameX(25), 40), 1, c.modifiers);
        InterpSetting own, before;
        fLayer->fBlur.GetKeyInterp(20, own);
        fLayer->fBlur.GetKeyInterp(10, before);
        ASSERT_GT(std::fabs(own.bezierOutAngle[0] - 0.3f), 0.01f);
        EXPECT_FLOAT_EQ(before.bezierInAngle[0], c.follows ? own.bezierOutAngle[0] : c.inAngleBefore);
    }
}

TEST_F(TimelinePointerTest, TipsNameTheRowTheMuteButtonAndAMarkersText)
{
    fLayer->fTimelineMarkers.SetValue(5, "the start");
    const int blur = KeyBlur({10}, {});
    const int markers = RowIndex(kLayerMarkers);
    const int y = RowY(blur);
    const struct {
        PF_Point where;
        const char* text;
        int wrap;
    } cases[] = {
        {PF_Point(2, y), "Layer Blur", -1},
        {PF_Point(fPanel->LabelWidth() - 4, y), "Mute Channel", -1},
        {KeyPoint(markers, 5), "the start", 256},
        {KeyPoint(markers, 6), "", -1},
        {KeyPoint(blur, 10), "", -1},  // value keys have no text
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        int wrap = 0;
        EXPECT_EQ(fPanel->HoverText(c.where, &wrap), c.text);
        EXPECT_EQ(wrap, c.wrap);
    }
    int wrap = 0;
    fPanel->fMode = 3;  // the sequencer's rows are layers: no marker lies under its blocks
    EXPECT_EQ(fPanel->HoverText(KeyPoint(markers, 5), &wrap), "");
    fPanel->fMode = 1;
    fPanel->MuteChannel(blur, true);
    EXPECT_EQ(fPanel->HoverText(PF_Point(fPanel->LabelWidth() - 4, y), &wrap), "Un-Mute Channel");
    MeshLayer* second = AddVectorLayer("Layer 2");
    second->SetShownOnTimeline(true);
    fPanel->UpdatePalette(false);
    int listed = -1;
    for (int i = 0; i < fPanel->RowCount(); ++i) {
        if (fPanel->Row(i)->ChannelID() == kBlur && fPanel->Row(i)->fOwner == fLayer)
            listed = i;
    }
    ASSERT_GE(listed, 0);
    EXPECT_EQ(fPanel->HoverText(PF_Point(2, RowY(listed)), &wrap),
              std::string("Layer Blur    (") + fPanel->Row(listed)->fOwner->Name() + ")");
}

// A marker's text or a layer's name of any length (a damaged file's, a
// script's) shows in a tip cut to its first lines and characters, an
// ellipsis marking the cut: a tip of the whole would outgrow the screen and
// be laid out again at every pointer move.
TEST_F(TimelinePointerTest, TipsShowTheStartOfALongTextOnly)
{
    const std::string ellipsis = "\xE2\x80\xA6";
    std::string lines;
    for (int i = 0; i < 100; ++i)
        lines += "line " + std::to_string(i) + "\n";
    std::string accented;
    for (int i = 0; i < 2000; ++i)
        accented += "\xC3\xA9";  // two bytes each
    const struct {
        std::string text;
        std::string shown;
    } cases[] = {
        {std::string(1000, 'x'), std::string(1000, 'x')},
        {std::string(200000, 'x'), std::string(999, 'x') + ellipsis},
        {accented, accented.substr(0, 2 * 999) + ellipsis},
        {lines, lines.substr(0, lines.find("line 29\n") + 7) + ellipsis},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.size());
        fLayer->fTimelineMarkers.SetValue(5, c.text.c_str());
        MakePanel();
        int wrap = 0;
        EXPECT_EQ(fPanel->HoverText(KeyPoint(RowIndex(kLayerMarkers), 5), &wrap), c.shown);
    }
    fLayer->SetName(std::string(5000, 'n').c_str());
    fLayer->fBlur.SetValue(10, 1.0f);  // the row shows
    AddVectorLayer("Layer 2")->SetShownOnTimeline(true);
    fPanel->UpdatePalette(false);
    int listed = -1;
    for (int i = 0; i < fPanel->RowCount(); ++i) {
        if (fPanel->Row(i)->ChannelID() == kBlur && fPanel->Row(i)->fOwner == fLayer)
            listed = i;
    }
    ASSERT_GE(listed, 0);
    int wrap = 0;
    EXPECT_EQ(fPanel->HoverText(PF_Point(2, RowY(listed)), &wrap),
              "Layer Blur    (" + std::string(999, 'n') + ellipsis + ")");
}

TEST_F(TimelinePointerTest, AShiftedSecondaryDragZoomsTheMotionGraphThroughItsScaleField)
{
    const int row = KeyBlur({10, 20}, {});
    fPanel->fMode = 2;
    fPanel->fGraphRow = row;
    fPanel->fGraphScale = 6.0f;
    const PF_Rect k = fPanel->KeyframeRect();
    const PF_Point from(FrameX(15), (k.top + k.bottom) / 2);
    Press(from, 2, PF_Modifier::Shift);
    EXPECT_TRUE(fPanel->fGraphZoomDrag);
    Move(PF_Point(from.x, from.y - (k.bottom - k.top + 1) / 3), PF_Modifier::Shift);  // up: zooms in
    EXPECT_LT(fPanel->fGraphScale, 6.0f);
    EXPECT_GT(fPanel->fGraphScale, 0.001f);
    Move(PF_Point(from.x, from.y + 1000000), PF_Modifier::Shift);
    EXPECT_FLOAT_EQ(fPanel->fGraphScale, 10000.0f);
    Release(PF_Point(from.x, from.y + 1000000), 2, PF_Modifier::Shift);
    EXPECT_FALSE(fPanel->fGraphZoomDrag);
}

TEST_F(TimelinePointerTest, TheSequencerPicksLayersByRowAndDragsTheirTiming)
{
    auto* group = new GroupLayer;
    group->SetName("Group");
    fDoc->AddLayer(group);
    auto* child = new MeshLayer;
    group->AddLayer(child);
    group->Expand(true);
    MakePanel();
    fPanel->fMode = 3;
    const int top = fPanel->KeyframeRect().top + fPanel->fRowHeight;
    const int h = fPanel->fSeqRowHeight;
    const struct {
        int row;
        ZavoLayer* layer;
    } cases[] = {{0, group}, {1, child}, {2, fLayer}};  // the last layer first, a group's children below it
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        const PF_Point from(FrameX(10), top + c.row * h + h / 2);
        const int offset = c.layer->TimingOffset();
        Press(from);
        EXPECT_EQ(fDoc->SelLayer(), c.layer);
        Move(PF_Point(FrameX(12), from.y));
        Release(PF_Point(FrameX(12), from.y));
        EXPECT_EQ(c.layer->TimingOffset(), offset - 2);
    }
    Press(PF_Point(FrameX(10), top + 3 * h + h / 2));  // below the last row
    EXPECT_FALSE(fPanel->fDraggingSeqLayer);
    Release(PF_Point(FrameX(10), top + 3 * h + h / 2));
}

TEST_F(TimelinePointerTest, InTheMotionGraphAKeyDragsInValueAndAShiftDragInOneDirectionOnly)
{
    const int row = KeyBlur({10, 20}, {});
    const auto yOf = ShowGraph(row, 40.0f, -20.0f);
    const struct {
        unsigned int modifiers;
        int toFrame;
        float toValue;
        int frame;
        float value;
    } cases[] = {
        {0, 12, 15.0f, 12, 15.0f},
        {PF_Modifier::Shift, 30, 11.0f, 30, 10.0f},  // mostly across: the time only
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.modifiers);
        fLayer->fBlur.Clear(0);
        fLayer->fBlur.SetValue(10, 10.0f);
        fLayer->fBlur.SetValue(20, 20.0f);
        fPanel->UpdatePalette(false);
        fPanel->DeselectAllKeys();
        Press(PF_Point(FrameX(10), yOf(10.0f)), 1, c.modifiers);
        ASSERT_TRUE(fPanel->fMovingKeys);
        Move(PF_Point(FrameX(c.toFrame), yOf(c.toValue)), c.modifiers);
        Release(PF_Point(FrameX(c.toFrame), yOf(c.toValue)), 1, c.modifiers);
        ASSERT_TRUE(fLayer->fBlur.HasKey(c.frame));
        EXPECT_NEAR(fLayer->fBlur.GetValue(c.frame), c.value, 0.3f);
    }
}

// A key dragged in the graph onto the frame of an unselected key sits beside
// it until the release, and still follows the pointer's value, not that key's.
TEST_F(TimelinePointerTest, AGraphKeyDraggedOverAnotherKeysFrameKeepsFollowingThePointer)
{
    const int row = KeyBlur({10, 20}, {});
    const auto yOf = ShowGraph(row, 40.0f, -20.0f);
    fLayer->fBlur.SetValue(10, 10.0f);
    fLayer->fBlur.SetValue(20, 30.0f);
    fPanel->UpdatePalette(false);
    fPanel->DeselectAllKeys();
    Press(PF_Point(FrameX(10), yOf(10.0f)));
    ASSERT_TRUE(fPanel->fMovingKeys);
    Move(PF_Point(FrameX(20), yOf(15.0f)));
    Move(PF_Point(FrameX(20), yOf(12.0f)));
    Move(PF_Point(FrameX(25), yOf(12.0f)));
    Release(PF_Point(FrameX(25), yOf(12.0f)));
    ASSERT_TRUE(fLayer->fBlur.HasKey(25));
    EXPECT_NEAR(fLayer->fBlur.GetValue(25), 12.0f, 0.3f);
    ASSERT_TRUE(fLayer->fBlur.HasKey(20));
    EXPECT_FLOAT_EQ(fLayer->fBlur.GetValue(20), 30.0f);
}

// A motion-graph scale of another listed layer's curve starts every step from
// the keys as they were at the press, and leaves the keys of rows the graph
// does not show alone; so does an Option-drag of the curve's one selected key.
TEST_F(TimelinePointerTest, AGraphScaleOfAnotherListedLayersCurveScalesItOnce)
{
    MeshLayer* second = AddVectorLayer("Layer 2");
    second->SetShownOnTimeline(true);
    fDoc->SetSelLayer(fLayer, false, true);
    const struct {
        const char* name;
        std::vector<int> selected;  // of the curve shown, at 10 and 20 (values 10 and 20)
    } cases[] = {
        {"several keys scale", {10, 20}},
        {"one key moves", {20}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (MeshLayer* layer : {fLayer, second}) {
            layer->fBlur.Clear(0);
            layer->fBlur.SetValue(10, 10.0f);
            layer->fBlur.SetValue(20, 20.0f);
            InterpSetting s;
            layer->fBlur.GetKeyInterp(10, s);
            s.hold = 5;
            layer->fBlur.SetKeyInterp(10, s);
        }
        fLayer->fBlur.SetKeySelected(10, true);
        for (int f : c.selected)
            second->fBlur.SetKeySelected(f, true);
        MakePanel();
        int row = -1;
        for (int i = 0; i < fPanel->RowCount(); ++i) {
            if (fPanel->Row(i)->ChannelID() == kBlur && fPanel->Row(i)->fOwner == second)
                row = i;
        }
        ASSERT_GE(row, 0);
        const auto yOf = ShowGraph(row, 40.0f, -15.0f);
        const PF_Rect k = fPanel->KeyframeRect();
        const int up = (k.bottom - k.top + 1) / 10;  // a tenth of the rows area: half as far apart again
        const PF_Point press(FrameX(20), yOf(20.0f));
        Press(press, 1, PF_Modifier::Option);
        EXPECT_FALSE(fPanel->fDraggingHold);
        const PF_Point to(press.x + 1, press.y - up);
        for (int step = 0; step < 3; ++step)
            Move(to, PF_Modifier::Option);
        Release(to, 1, PF_Modifier::Option);
        const float factor = static_cast<float>(up) * 5.0f / static_cast<float>(k.bottom - k.top + 1) + 1.0f;
        if (c.selected.size() > 1) {
            EXPECT_NEAR(second->fBlur.GetValue(10), 15.0f - 5.0f * factor, 1e-3f);
            EXPECT_NEAR(second->fBlur.GetValue(20), 15.0f + 5.0f * factor, 1e-3f);
        } else {
            EXPECT_FLOAT_EQ(second->fBlur.GetValue(10), 10.0f);
            EXPECT_GT(second->fBlur.GetValue(20), 20.0f);  // moved up with the pointer
        }
        EXPECT_EQ(Frames(fLayer->fBlur), (std::vector<int>{0, 10, 20}));
        EXPECT_FLOAT_EQ(fLayer->fBlur.GetValue(10), 10.0f);
        EXPECT_FLOAT_EQ(fLayer->fBlur.GetValue(20), 20.0f);
        InterpSetting kept;
        fLayer->fBlur.GetKeyInterp(10, kept);
        EXPECT_EQ(kept.hold, 5);
    }
}

TEST_F(TimelinePointerTest, AVerticalGraphPanMovesTheCentreByTheScaleOverTheRowsAreasHeight)
{
    const int row = KeyBlur({10, 20}, {});
    fPanel->fMode = 2;
    fPanel->fGraphRow = row;
    const PF_Rect rows = fPanel->KeyframeRect();
    const int height = rows.bottom - rows.top + 1;
    // A drag over the whole rows area's height moves the centre by one scale.
    const struct {
        int dy;
        float scale, center;
    } cases[] = {{height, 2.0f, -2.0f}, {-height, 0.5f, 0.5f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dy);
        fPanel->fGraphScale = c.scale;
        fPanel->fGraphCenter = 0.0f;
        const PF_Point from(FrameX(15), rows.top + 40);
        fPanel->fPanning = fPanel->fMouseDown = true;
        fPanel->fPressPoint = fPanel->fLastPoint = from;
        Move(PF_Point(from.x, from.y + c.dy));
        EXPECT_NEAR(fPanel->fGraphCenter, c.center, 0.006f);
        fPanel->fPanning = fPanel->fMouseDown = false;
    }
}

// The camera rows keep the document's frames, however the current layer is
// shifted in time: a cycle drag and a graph rubber band find their keys there.
TEST_F(TimelinePointerTest, GesturesOnACameraRowReadItsKeysAtTheDocumentsFrames)
{
    fLayer->SetTimingOffset(5);
    fDoc->fCameraZoom.SetValue(10, 1.0f);
    fDoc->fCameraZoom.SetValue(20, 5.0f);
    fDoc->fCameraZoom.SetKeyInterp(20, INTERP_CYCLE, 3.0f, -1.0f);
    MakePanel();
    const int row = RowIndex(kCameraZoom);
    ASSERT_GE(row, 0);
    ASSERT_NE(fPanel->Row(row)->fTimeOffset, 0);
    Press(KeyPoint(row, 20), 1, PF_Modifier::Command);
    ASSERT_TRUE(fPanel->fDraggingCycle);
    Move(KeyPoint(row, 18), PF_Modifier::Command);
    Release(KeyPoint(row, 18), 1, PF_Modifier::Command);
    InterpSetting s;
    fDoc->fCameraZoom.GetKeyInterp(20, s);
    EXPECT_FLOAT_EQ(s.val1, 5.0f);  // two frames further back

    fPanel->DeselectAllKeys();
    const auto yOf = ShowGraph(row, 10.0f, -1.0f);
    fPanel->fRubberBanding = fPanel->fMouseDown = true;
    fPanel->fPressPoint = fPanel->fLastPoint = PF_Point(FrameX(5), yOf(1.5f));
    Release(PF_Point(FrameX(15), yOf(0.5f)));
    EXPECT_EQ(SelectedFrames(fDoc->fCameraZoom), (std::vector<int>{10}));
}

// A cycle key keeps a distance back of at least one frame and an absolute
// target of at least frame 0, however far its drag goes.
TEST_F(TimelinePointerTest, ACycleDragStopsAtADistanceOfOneAndATargetOfZero)
{
    struct Case {
        const char* name;
        float back, target;  // the key's values before the drag
        int to;              // where the pointer leaves the key at frame 20
        float backAfter, targetAfter;
    };
    const Case cases[] = {
        {"a distance back, dragged far right", 3.0f, -1.0f, 30, 1.0f, -1.0f},
        {"a distance back, dragged left", 3.0f, -1.0f, 18, 5.0f, -1.0f},
        {"an absolute target, dragged far left", -1.0f, 2.0f, 12, -1.0f, 0.0f},
        {"an absolute target, dragged right", -1.0f, 2.0f, 23, -1.0f, 5.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fLayer->fBlur.SetValue(10, 1.0f);
        fLayer->fBlur.SetValue(20, 2.0f);
        fLayer->fBlur.SetKeyInterp(20, INTERP_CYCLE, c.back, c.target);
        MakePanel();
        const int row = RowIndex(kBlur);
        ASSERT_GE(row, 0);
        Press(KeyPoint(row, 20), 1, PF_Modifier::Command);
        ASSERT_TRUE(fPanel->fDraggingCycle);
        Move(KeyPoint(row, c.to), PF_Modifier::Command);
        Release(KeyPoint(row, c.to), 1, PF_Modifier::Command);
        InterpSetting s;
        fLayer->fBlur.GetKeyInterp(20, s);
        EXPECT_FLOAT_EQ(s.val1, c.backAfter);
        EXPECT_FLOAT_EQ(s.val2, c.targetAfter);
    }
}

// A key dragged onto another and held while another document comes forward
// leaves its own document as a release would: one key on that frame, the moved one.
TEST_F(TimelinePointerTest, AKeyDragHeldWhileAnotherDocumentComesForwardLeavesOneKeyPerFrame)
{
    const int row = KeyBlur({10, 20}, {});
    const int steps = fDoc->fUndoCount;
    Press(KeyPoint(row, 10));
    Move(KeyPoint(row, 20));
    ZavoDoc other;
    auto* layer = new MeshLayer;
    other.AddLayer(layer);
    other.SetSelLayer(layer, false, true);
    fPanel->SetDoc(&other, true);
    Release(KeyPoint(row, 20));
    EXPECT_EQ(Frames(fLayer->fBlur), (std::vector<int>{0, 20}));
    EXPECT_FLOAT_EQ(fLayer->fBlur.GetValue(20), 10.0f);
    EXPECT_EQ(Frames(layer->fBlur), (std::vector<int>{0}));
    ASSERT_EQ(fDoc->fUndoCount, steps + 1);
    fDoc->Undo();
    EXPECT_EQ(Frames(fLayer->fBlur), (std::vector<int>{0, 10, 20}));
    fPanel->SetDoc(fDoc.get(), true);
}

// A key drag held while the panel changes windows or closes never sees its
// release: the document is left as one would leave it, one key per frame,
// and a panel that stays refreshes at once rather than at some later press.
TEST_F(TimelinePointerTest, AKeyDragHeldWhileThePanelIsRedockedOrClosedLeavesOneKeyPerFrame)
{
    for (const bool closing : {false, true}) {
        SCOPED_TRACE(closing ? "closed" : "re-docked");
        MakePanel();
        fLayer->fBlur.Clear(0);
        const int row = KeyBlur({10, 20}, {});
        Press(KeyPoint(row, 10));
        Move(KeyPoint(row, 20));
        fHolder->RemoveChild(fPanel);
        if (closing) {
            fPanel->Close();
            fPanel = nullptr;
        } else {
            fPanel->Dock(fHolder.get(), FOLLOW_LEFT | FOLLOW_RIGHT | FOLLOW_BOTTOM);
        }
        EXPECT_EQ(Frames(fLayer->fBlur), (std::vector<int>{0, 20}));
        EXPECT_FLOAT_EQ(fLayer->fBlur.GetValue(20), 10.0f);
        if (closing)
            continue;
        fLayer->fBlur.AddKey(30);
        fPanel->Refresh(AppMessage::kRefreshPanels);
        EXPECT_TRUE(fPanel->Row(row)->fKeys.HasKey(30)) << "the refresh waits for no release";
        DropPanel();
    }
}

// A press held while the panel's document goes (closed, another one shown)
// ends with it: the moves and the release that follow change nothing of the
// document shown next, nor reach a layer of the one that went.
TEST_F(TimelinePointerTest, AGestureHeldWhileTheDocumentGoesEndsWithIt)
{
    const struct {
        const char* name;
        int mode;
        int button;
        bool onRuler;
    } cases[] = {{"scrub", 1, 1, true}, {"layer timing", 1, 2, true}, {"sequencer", 3, 1, false}};
    MakePanel();
    const int steps = fDoc->fUndoCount;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto gone = std::make_unique<ZavoDoc>();
        auto* layer = new MeshLayer;
        gone->AddLayer(layer);
        gone->SetSelLayer(layer, false, true);
        fPanel->SetDoc(gone.get(), false);
        fPanel->fMode = c.mode;
        const int y = c.onRuler ? RulerY() : fPanel->KeyframeRect().top + fPanel->fRowHeight + fPanel->fSeqRowHeight / 2;
        Press(PF_Point(FrameX(10), y), c.button);
        fPanel->SetDoc(nullptr, false);
        gone.reset();
        fPanel->SetDoc(fDoc.get(), false);
        Move(PF_Point(FrameX(15), y));
        Release(PF_Point(FrameX(15), y), c.button);
        EXPECT_EQ(fDoc->CurrentFrame(), 0);
        EXPECT_EQ(fLayer->TimingOffset(), 0);
        EXPECT_EQ(fDoc->fUndoCount, steps);
    }
    fPanel->fMode = 1;
    Press(PF_Point(FrameX(7), RulerY()));
    Release(PF_Point(FrameX(7), RulerY()));
    EXPECT_EQ(fDoc->CurrentFrame(), 7) << "a later scrub";
}

// A layer timing or sequencer drag keeps to the layer it recorded the undo
// step for: another layer made current meanwhile (as a script may) is not
// moved, and a layer taken out of the document (a script deleted it, an
// undo took it back) ends the drag, the rows rebuilt at the refresh that
// follows, as no later move may reach it.
TEST_F(TimelinePointerTest, LayerDragsKeepToTheirLayerAndEndWhenItLeavesTheDocument)
{
    const struct {
        const char* name;
        int mode;
        int button;
        bool removed;
        int offsetAfter;  // of the dragged layer: 10 to 12 before, then to 15
    } cases[] = {{"layer timing", 1, 2, false, -5},
                 {"layer timing, the layer removed", 1, 2, true, -2},
                 {"sequencer, the layer removed", 3, 1, true, -2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MeshLayer* dragged = AddVectorLayer("Dragged");  // the last layer: the sequencer's first row
        fDoc->SetSelLayer(dragged, false, true);
        MakePanel();
        fPanel->fMode = c.mode;
        const int y = c.mode == 3 ? fPanel->KeyframeRect().top + fPanel->fRowHeight + fPanel->fSeqRowHeight / 2
                                  : RulerY();
        Press(PF_Point(FrameX(10), y), c.button);
        Move(PF_Point(FrameX(12), y));
        std::unique_ptr<ZavoLayer> removed;
        if (c.removed) {
            fDoc->Root()->RemoveLayer(dragged, true);
            removed.reset(dragged);
        }
        fDoc->SetSelLayer(fLayer, false, true);
        fPanel->Refresh(AppMessage::kRefreshPanels);  // as the window does after the script
        Move(PF_Point(FrameX(15), y));
        Release(PF_Point(FrameX(15), y), c.button);
        EXPECT_EQ(dragged->TimingOffset(), c.offsetAfter);
        EXPECT_EQ(fLayer->TimingOffset(), 0);
        for (int r = 0; r < fPanel->RowCount(); ++r)
            EXPECT_NE(fPanel->Row(r)->fOwner, removed.get());
        if (!removed) {
            fDoc->Root()->RemoveLayer(dragged, true);
            delete dragged;
        }
    }
    // A scrub holds no layer: it goes on over the rebuilt rows.
    std::unique_ptr<ZavoLayer> removed(AddVectorLayer("Scrubbed"));
    fDoc->SetSelLayer(removed.get(), false, true);
    MakePanel();
    Press(PF_Point(FrameX(10), RulerY()));
    fDoc->Root()->RemoveLayer(removed.get(), true);
    fDoc->SetSelLayer(fLayer, false, true);
    fPanel->Refresh(AppMessage::kRefreshPanels);
    Move(PF_Point(FrameX(15), RulerY()));
    EXPECT_EQ(fDoc->CurrentFrame(), 15);
    for (int r = 0; r < fPanel->RowCount(); ++r)
        EXPECT_NE(fPanel->Row(r)->fOwner, removed.get());
    fHolder->fCodes.clear();
    Release(PF_Point(FrameX(15), RulerY()));
    EXPECT_EQ(Count(MainCommand::kPlayStop), 1) << "the scrub's release";
}

// Offsets and key settings read from a file may lie at the ends of the int
// range: drags stop there instead of wrapping round to the other end.
TEST_F(TimelinePointerTest, DragsStopAtTheEndsOfTheIntRange)
{
    fLayer->SetTimingOffset(INT_MIN + 1);
    MakePanel();
    Press(PF_Point(FrameX(10), RulerY()), 2);
    Move(PF_Point(FrameX(13), RulerY()));
    Release(PF_Point(FrameX(13), RulerY()), 2);
    EXPECT_EQ(fLayer->TimingOffset(), INT_MIN);
    fLayer->SetTimingOffset(0);

    const int row = KeyBlur({10, 20}, {10});
    InterpSetting s;
    fLayer->fBlur.GetKeyInterp(10, s);
    s.hold = INT_MAX - 2;
    fLayer->fBlur.SetKeyInterp(10, s);
    fPanel->UpdatePalette(false);
    Press(KeyPoint(row, 10), 1, PF_Modifier::Option);
    ASSERT_TRUE(fPanel->fDraggingHold);
    Move(KeyPoint(row, 15), PF_Modifier::Option);
    Release(KeyPoint(row, 15), 1, PF_Modifier::Option);
    fLayer->fBlur.GetKeyInterp(10, s);
    EXPECT_EQ(s.hold, 9) << "one frame before the next key";

    // A cycle target far past the int range: the row shows the key as its
    // rows are built, an absolute target.
    fLayer->fBlur.SetKeyInterp(20, INTERP_CYCLE, -1.0f, 3.0e9f);
    fPanel->UpdatePalette(false);
    Press(KeyPoint(row, 20), 1, PF_Modifier::Command);
    ASSERT_TRUE(fPanel->fDraggingCycle);
    Move(KeyPoint(row, 18), PF_Modifier::Command);
    Release(KeyPoint(row, 18), 1, PF_Modifier::Command);
    InterpSetting dragged;
    fPanel->Row(row)->fKeys.GetKeyInterp(20, dragged);
    fPanel->UpdatePalette(false);
    InterpSetting built;
    fPanel->Row(row)->fKeys.GetKeyInterp(20, built);
    EXPECT_FLOAT_EQ(dragged.val2, built.val2);
    EXPECT_LT(dragged.val2, -10000.0f);
}

// A layer offset near the end of the int range puts a clicked frame past the
// last frame a key can take: Add Keyframe keys that last frame, as dragged
// keys stop there, instead of a frame two billion before frame 0.
TEST_F(TimelinePointerTest, AddKeyframeOnALayerOffsetPastTheIntRangeKeysTheLastFrame)
{
    fLayer->SetTimingOffset(INT_MAX - 5);
    const int row = KeyBlur({INT_MAX - 3}, {});  // shown at frame 2
    Press(KeyPoint(row, 10), 2);
    Release(KeyPoint(row, 10), 2);
    ASSERT_EQ(fPanel->fKeyMenuFrame, 10);
    fPanel->HandleCommand(TimelineCommand::kAddKeyframe);
    EXPECT_EQ(Frames(fLayer->fBlur), (std::vector<int>{0, INT_MAX - 3, INT_MAX}));
}

// The panel squeezed while a key is held in the motion graph (the window
// resized meanwhile) until the graph below its first row has no height: the
// drag still moves the key in time and to a value, never to an infinite one.
TEST_F(TimelinePointerTest, AGraphKeyDragOnAPanelSqueezedToOneRowKeepsFiniteValues)
{
    const int row = KeyBlur({10, 20}, {});
    const auto yOf = ShowGraph(row, 40.0f, -20.0f);
    fPanel->DeselectAllKeys();
    Press(PF_Point(FrameX(10), yOf(10.0f)));
    ASSERT_TRUE(fPanel->fMovingKeys);
    const PF_Rect k = fPanel->KeyframeRect();
    fPanel->SetShape(fPanel->PF_View::Width(), fPanel->PF_View::Height() - (k.bottom - k.top - fPanel->fRowHeight + 1));
    Move(PF_Point(FrameX(12), yOf(15.0f)));
    Release(PF_Point(FrameX(12), yOf(15.0f)));
    ASSERT_TRUE(fLayer->fBlur.HasKey(12));
    for (int i = 0; i < fLayer->fBlur.CountKeys(); ++i)
        EXPECT_TRUE(std::isfinite(fLayer->fBlur.GetValueByID(i))) << "key " << fLayer->fBlur.GetKeyWhen(i);
}

// A layer that a script or an undo takes away before the rows are rebuilt
// names no tip: the hover over its row reads nothing of it.
TEST_F(TimelinePointerTest, AHoverOverTheRowOfALayerThatWentNamesNothingOfIt)
{
    auto gone = std::unique_ptr<MeshLayer>(AddVectorLayer("Gone"));
    gone->SetShownOnTimeline(true);
    gone->fBlur.SetValue(10, 1.0f);
    fLayer->fBlur.SetValue(10, 1.0f);
    MakePanel();
    int row = -1;
    for (int r = 0; r < fPanel->RowCount() && row < 0; ++r) {
        if (fPanel->Row(r)->fOwner == gone.get() && fPanel->Row(r)->ChannelID() == 10013)
            row = r;
    }
    ASSERT_GE(row, 0);
    const PF_Point label(2, RowY(row));
    int wrap = 0;
    ASSERT_NE(fPanel->HoverText(label, &wrap).find("Gone"), std::string::npos);
    fDoc->Root()->RemoveLayer(gone.get(), true);
    const void* freed = gone.get();
    gone.reset();
    Move(label);
    EXPECT_EQ(fPanel->HoverText(label, &wrap).find("Gone"), std::string::npos);
    for (int r = 0; r < fPanel->RowCount(); ++r)
        EXPECT_NE(static_cast<const void*>(fPanel->Row(r)->fOwner), freed);
}
