// The timeline panel: its geometry, document binding, channel colours, the
// current frame, keys the editor adds and the small input events.
#include "pf_alert.h"
#include "pf_button.h"
#include "pf_keybinding.h"
#include "pf_keybindingmanager.h"
#include "pf_keys.h"
#include "pf_menu.h"
#include "pf_notificationcenter.h"
#include "pf_scrollbar.h"
#include "pf_shippedkeybindings_fixture.h"
#include "pf_textcontrol.h"
#include "timelinetest.h"
#include "timelinetoolbarview.h"
#include "zavocommands.h"
#include "zavomessageids.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <limits>

#include <unistd.h>

namespace {

// Channel ids, as RowIndex and AddKey take them. RowIndex turns an id into a row number, so the
// tests don't depend on the order of the rows.
constexpr int kTranslation = 10000;
constexpr int kAllChannels = 10026;

}  // namespace

using TimelinePanelTest = TimelineTest;

TEST_F(TimelinePanelTest, ACondensedToolbarPutsTheRulerAtTheTopAndTheScrollBarFromZero)
{
    // Stored before MakePanel, so that the panel is built with the preference already in force.
    fApp->fPrefs.Set("CondenseTimelineToolbar", true);
    MakePanel();
    EXPECT_EQ(fPanel->fToolbarHeight, 0);
    EXPECT_EQ(fPanel->fExpanderButton->Frame().top, 4);
    EXPECT_EQ(fPanel->fExpanderButton->Frame().left, 5);
    EXPECT_EQ(fPanel->fVScroll->Frame().top, 0);
    Redraw();
    // A logged entry is a list of words: the kind of drawing first, then for a gradient its left,
    // top, right and bottom. The ASSERT guards the indexing below.
    const auto gradients = Entries("gradient");
    ASSERT_FALSE(gradients.empty());
    EXPECT_EQ(gradients[0][1], std::to_string(fPanel->LabelWidth()));
    EXPECT_EQ(gradients[0][2], "1");  // the ruler strip's top
}

TEST_F(TimelinePanelTest, BindingNoDocumentDisablesThePanelAndResetsThePlayRange)
{
    MakePanel();
    // A play start of 12 survives only where a document is bound without a reset. Having no
    // document, or asking for a reset, puts it back to -1, while the panel is enabled by the
    // document alone.
    const struct {
        bool document;
        bool reset;
        int playStart;
        bool enabled;
    } cases[] = {{false, false, -1, false}, {true, false, 12, true}, {true, true, -1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.document << c.reset);
        // Set again on each pass, because the case before may have left -1.
        ZavoGlobals::PlayStart = 12;
        fPanel->SetDoc(c.document ? fDoc.get() : nullptr, c.reset);
        EXPECT_EQ(ZavoGlobals::PlayStart, c.playStart);
        EXPECT_EQ(fPanel->IsEnabled(), c.enabled);
    }
}

// Unbound, the panel shows the empty ruler and marker row: their gradients
// and edges, no frame numbers, marks or rows.
TEST_F(TimelinePanelTest, AnUnboundPanelDrawsTheEmptyRulerAndMarkerRow)
{
    MakePanel();
    // Cleared after the panel is made, so that the entries counted below come from SetDoc alone.
    // There is no Redraw here: unbinding has to draw by itself.
    fLog.clear();
    fPanel->SetDoc(nullptr, false);
    // The edges are inclusive, hence the -1: the strips end at the last column before the vertical
    // scroll bar.
    const int lw = fPanel->LabelWidth(), right = fPanel->PF_View::Width() - 1 - fPanel->fScrollbarSize;
    // rb is the ruler's last row, also inclusive. With a toolbar of 30 and a ruler of 20 it would
    // be 49, and the marker row would start at 50, the rb + 1 used below.
    const int top = fPanel->fToolbarHeight, rb = fPanel->fToolbarHeight - 1 + fPanel->fRulerHeight;
    const auto gradients = Entries("gradient");
    ASSERT_EQ(gradients.size(), 2u);
    // Words 1 to 4 are the rectangle. Word 0, the kind, and whatever follows the rectangle are
    // left out of the comparison.
    const auto rect = [](const std::vector<std::string>& w) {
        return std::vector<std::string>(w.begin() + 1, w.begin() + 5);
    };
    const auto text = [](int l, int t, int r, int b) {
        return std::vector<std::string>{std::to_string(l), std::to_string(t), std::to_string(r), std::to_string(b)};
    };
    EXPECT_EQ(rect(gradients[0]), text(lw, top, right, rb));
    EXPECT_EQ(rect(gradients[1]), text(lw, rb + 1, right, rb + fPanel->fMarkerRowHeight));
    EXPECT_TRUE(Entries("text").empty());
    EXPECT_TRUE(Entries("image").empty());
    EXPECT_EQ(Entries("line").size(), 5u);  // the label column's edge, the strips' edges
}

TEST_F(TimelinePanelTest, ASplitRowTakesItsAxisColourAndAnUnknownChannelTheHalfInvertedBackground)
{
    // Split before the panel is made, so that the translation has a row per dimension for RowIndex
    // to find.
    fLayer->fTranslation.SplitDimensions(true);
    MakePanel();
    // The inverted background is 255 - 207 = 48. An unlisted channel takes half of that, 24. For
    // 10013 the means are (48 + 0) / 2 = 24, (48 + 128) / 2 = 88 and (48 + 220) / 2 = 134.
    const struct {
        int id;
        int dimension;
        rgb_color color;
        bool shown;
    } cases[] = {
        {kTranslation, 0, {255, 0, 0, 255}, true},
        {kTranslation, 1, {0, 255, 0, 255}, true},
        {kTranslation, 2, {0, 0, 255, 255}, true},
        // 207 grey background: (1 - 207/255) / 2 of 255 is 24.
        {10009, 0, {24, 24, 24, 255}, false},
        // A listed channel takes the mean of the inverted background (48)
        // and its own colour (0, 128, 220); the blur's curve starts hidden.
        {10013, 0, {24, 88, 134, 255}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id * 10 + c.dimension);
        rgb_color color{};
        // The result tells whether the channel's curve is shown, not whether a colour was found:
        // the two hidden channels return false and still have their colour filled in and checked.
        EXPECT_EQ(fPanel->GetChannelColor(RowIndex(c.id, c.dimension), &color), c.shown);
        EXPECT_EQ(color, c.color);
    }
    rgb_color outside{};
    // RowCount() is one past the last row, the first index that has to be refused.
    EXPECT_FALSE(fPanel->GetChannelColor(fPanel->RowCount(), &outside));
}

TEST_F(TimelinePanelTest, TheFrameArrayGrowsWithTheCurrentFrameAndTheVisibleRange)
{
    MakePanel();
    EXPECT_EQ(fPanel->fWaveformLen, 1024);
    fPanel->SetFrame(2000, false);
    // 2048 is the frame plus a margin of 48, not merely twice 1024; the check of last + 48 further
    // down tells the two apart.
    EXPECT_EQ(fPanel->fWaveformLen, 2048);
    EXPECT_EQ(fDoc->CurrentFrame(), 2000);
    int first = 0, last = 0;
    fPanel->fHScroll->SetValue(2040, false, false);
    fPanel->VisibleFrameRange(&first, &last);
    EXPECT_EQ(fPanel->fWaveformLen, last + 48);
    // The scroll bar's maximum is the array's length less the visible span, so scrolling to the
    // end shows the array's last frames and nothing past them.
    EXPECT_EQ(fPanel->fHScroll->GetRange().y, fPanel->fWaveformLen - (last - first));
}

// A script may go to any frame: the per-frame array stops growing a margin
// past the last frame a press can pick, and the view stays inside its range.
TEST_F(TimelinePanelTest, AFrameAtTheEndsOfTheIntRangeKeepsTheFrameArrayAndTheViewInBounds)
{
    MakePanel();
    // The longest the per-frame array may get: the last frame a press can pick, plus the margin
    // kept beyond the frame shown.
    const int limit = TimelineWnd::kLastPickedFrame + TimelineWnd::kWaveformMargin;
    // At the two ends of the range, adding a margin or taking one more step would overflow an int.
    // 3000 comes last to show that the array, once grown to the limit, does not shrink for a
    // smaller frame.
    for (int frame : {5000000, INT_MAX, INT_MAX - 1, INT_MIN, 3000}) {
        SCOPED_TRACE(frame);
        for (bool playing : {false, true}) {
            fPanel->SetFrame(frame, playing);
            // The document keeps the frame exactly as asked; only the panel's array and its scroll
            // position are limited.
            EXPECT_EQ(fDoc->CurrentFrame(), frame);
            EXPECT_EQ(fPanel->fWaveformLen, limit);
            EXPECT_EQ(fPanel->fWaveform.size(), static_cast<size_t>(limit));
            const PF_Point range = fPanel->fHScroll->GetRange();
            EXPECT_GE(fPanel->fHScroll->Value(), range.x);
            EXPECT_LE(fPanel->fHScroll->Value(), range.y);
            // Back to 0 so that the next call is a real change of frame. Without it the pass with
            // playing set would ask for the frame already shown, which does nothing.
            fPanel->SetFrame(0, false);
        }
    }
    int first = 0, last = 0;
    fPanel->fHScroll->SetValue(fPanel->fHScroll->GetRange().y, false, false);
    fPanel->VisibleFrameRange(&first, &last);
    EXPECT_EQ(fPanel->fWaveformLen, limit);
    // With the bar at its end, the last frame a press can pick has to be in view, or the limit
    // would put it out of reach.
    EXPECT_GE(last, TimelineWnd::kLastPickedFrame);
    // Playing on with the view at its end copies a strip far right of it.
    fPanel->SetFrame(INT_MAX - 1, false);
    fPanel->SetFrame(INT_MAX, true);
    EXPECT_EQ(fDoc->CurrentFrame(), INT_MAX);
    EXPECT_EQ(fPanel->fHScroll->Value(), fPanel->fHScroll->GetRange().y);
}

TEST_F(TimelinePanelTest, TheSameFrameTwiceRedrawsNothing)
{
    MakePanel();
    // This first call makes 5 the current frame. The log is cleared after it, so that only the
    // repeated call could leave an entry.
    fPanel->SetFrame(5, false);
    fLog.clear();
    fPanel->SetFrame(5, false);
    EXPECT_TRUE(fLog.empty());
}

TEST_F(TimelinePanelTest, PlayingIntoTheLastColumnsJumpsAPageWhileScrubbingMovesByTheOvershoot)
{
    MakePanel();
    int first = 0, last = 0;
    fPanel->VisibleFrameRange(&first, &last);
    // Both ways of moving react around last - 2. Playing stays put at last - 3, but at last - 2 it
    // jumps so that the view starts two before the frame, at last - 4. Scrubbing to last - 2 has
    // no overshoot; scrubbing to last + 5 overshoots by (last + 5) - (last - 2) = 7.
    const struct {
        bool playing;
        int frame;
        int value;
    } cases[] = {
        {true, last - 3, 0},
        {true, last - 2, last - 4},
        {false, last - 2, 0},
        {false, last + 5, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.playing << " " << c.frame);
        // The scroll position and the frame both go back to 0, since the expected values were
        // worked out from the range visible there.
        fPanel->fHScroll->SetValue(0, false, false);
        fPanel->SetFrame(0, false);
        fPanel->SetFrame(c.frame, c.playing);
        EXPECT_EQ(fPanel->fHScroll->Value(), c.value);
    }
}

TEST_F(TimelinePanelTest, AddKeyAlsoKeysTheAllChannelsRowWithTheDefaultOrPreviousMode)
{
    // A stepped key before frame 12, there for the second case to take its mode from.
    fLayer->fTranslation.SetValue(5, PF_Vector3(1, 0, 0));
    fLayer->fTranslation.SetKeyInterp(5, INTERP_STEP, 0.0f, 0.0f);
    fLayer->SetConsolidatedChannels(true);  // so that the All Channels row gathers keys
    MakePanel();
    // A default of -1 means that there is no fixed mode: the new key at 12 then takes the mode of
    // the key before it, the step at 5.
    const struct {
        int defaultInterp;
        int mode;
    } cases[] = {{INTERP_LINEAR, INTERP_LINEAR}, {-1, INTERP_STEP}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.defaultInterp);
        ZavoGlobals::DefaultInterp = c.defaultInterp;
        // Reads the rows' keys from the channels again. Otherwise the key the first case added at
        // 12 would still be shown, and as AddKey leaves a shown key's setting alone, the second
        // case would find it linear.
        fPanel->UpdatePalette(false);
        fPanel->SetFrame(12, false);
        fPanel->AddKey(kTranslation);
        for (int id : {kTranslation, kAllChannels}) {
            AnimVal& keys = fPanel->Row(RowIndex(id))->fKeys;
            ASSERT_TRUE(keys.HasKey(12)) << id;
            EXPECT_EQ(keys.GetKeyInterpMode(12), c.mode) << id;
        }
    }
}

// A tool that edits a key already there, or the movie's tracking points
// keyed at each frame played, report it like a new one: the key shown keeps
// the interpolation the rows read from the channel.
TEST_F(TimelinePanelTest, AddKeyOnAKeyAlreadyShownKeepsItsSetting)
{
    fLayer->fTranslation.SetValue(12, PF_Vector3(1, 0, 0));
    fLayer->fTranslation.SetKeyInterp(12, INTERP_STEP, 0.0f, 0.0f);
    fLayer->fTranslation.SetValue(20, PF_Vector3(2, 0, 0));
    MakePanel();
    // Differs from the key's own step mode, so that a key written over by AddKey would show up as
    // linear.
    ZavoGlobals::DefaultInterp = INTERP_LINEAR;
    fPanel->SetFrame(12, false);
    fPanel->AddKey(kTranslation);
    AnimVal& keys = fPanel->Row(RowIndex(kTranslation))->fKeys;
    ASSERT_TRUE(keys.HasKey(12));
    EXPECT_EQ(keys.GetKeyInterpMode(12), INTERP_STEP);
}

// A script or an undo may free a listed layer before the refresh that follows
// reaches the panel: a frame shown, a key added or the pointer leaving in
// between draws rows made anew, never the freed layer's.
TEST_F(TimelinePanelTest, ALayerFreedBeforeTheRefreshIsNotDrawn)
{
    const struct {
        const char* name;
        std::function<void(TimelineWnd&)> act;
    } cases[] = {{"frame", [](TimelineWnd& p) { p.SetFrame(7, false); }},
                 {"playing", [](TimelineWnd& p) { p.SetFrame(7, true); }},
                 {"key", [](TimelineWnd& p) { p.AddKey(kTranslation); }},
                 {"pointer left", [](TimelineWnd& p) {
                      // Leaving the panel draws only if a frame was highlighted, so one is planted
                      // here; without it this case would never reach the rows.
                      p.fHoverFrame = 3;
                      p.OnMouseExitedWnd();
                  }}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The unique_ptr frees the layer while the document merely lists it, so RemoveLayer has to
        // come before reset, or the document would be left with a dangling pointer.
        auto gone = std::unique_ptr<MeshLayer>(AddVectorLayer("Gone"));
        gone->SetShownOnTimeline(true);
        gone->fTranslation.SetValue(10, PF_Vector3(1, 2, 3));
        MakePanel();
        fPanel->SetFrame(6, false);
        // Kept only as an address to compare with. It must not be dereferenced once the layer is
        // reset.
        const void* freed = gone.get();
        // Makes sure that a row really belongs to the layer before it is freed; otherwise the
        // final loop would pass without having tested anything.
        ASSERT_TRUE(std::ranges::any_of(fPanel->fRows, [&](const auto& row) { return row->fOwner == freed; }));
        fDoc->Root()->RemoveLayer(gone.get(), true);
        gone.reset();
        // No refresh is sent between the reset and this call, so the panel has to notice by itself
        // that its rows are out of date.
        c.act(*fPanel);
        for (int r = 0; r < fPanel->RowCount(); ++r)
            EXPECT_NE(static_cast<const void*>(fPanel->Row(r)->fOwner), freed);
    }
}

TEST_F(TimelinePanelTest, TheOptionWheelStepsFramesAndTellsTheWindow)
{
    MakePanel();
    // A positive delta steps back and a negative one forward, held between 0 and INT_MAX. Playback
    // is stopped even when the frame can't move, but not for a delta of 0. The main layer is
    // refreshed only when the step leaves or reaches frame 0, as in 0 to 1 or INT_MIN to 0. The
    // codes are compared in order.
    const struct {
        int from;
        float delta;
        int to;
        std::vector<int> codes;
    } cases[] = {
        {0, 1.0f, 0, {MainCommand::kPlayStop}},
        {0, -1.0f, 1, {MainCommand::kPlayStop, AppMessage::kCurrentFrameChanged, AppMessage::kRefreshMainLayer}},
        {5, -1.0f, 6, {MainCommand::kPlayStop, AppMessage::kCurrentFrameChanged}},
        {5, 1.0f, 4, {MainCommand::kPlayStop, AppMessage::kCurrentFrameChanged}},
        {5, 0.0f, 5, {}},
        {INT_MAX, -1.0f, INT_MAX, {MainCommand::kPlayStop}},
        {INT_MIN, 1.0f, 0, {MainCommand::kPlayStop, AppMessage::kCurrentFrameChanged, AppMessage::kRefreshMainLayer}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " " << c.delta);
        // Set on the document directly, and the codes cleared afterwards, so that the list holds
        // what the wheel alone sent.
        fDoc->SetCurFrame(c.from, false, kMuteHonoured);
        fHolder->fCodes.clear();
        fPanel->OnMouseWheel(c.delta, PF_Point(300, 100), PF_Modifier::Option, nullptr);
        EXPECT_EQ(fDoc->CurrentFrame(), c.to);
        EXPECT_EQ(fHolder->fCodes, c.codes);
    }
}

// A notch of the wheel (1.0) counts 1.5, so that one notch zooms.
TEST_F(TimelinePanelTest, TheCommandWheelZoomsOnlyBeyondOneStep)
{
    MakePanel();
    // 0.5 counts 0.75, short of a step, and leaves the width at 8. 1.0 counts 1.5 and doubles it
    // to 16, while -1.0 halves it to 4. Inverting the zoom swaps the two directions.
    const struct {
        float delta;
        bool invert;
        int frameWidth;
    } cases[] = {{0.5f, false, 8}, {1.0f, false, 16}, {-1.0f, false, 4}, {1.0f, true, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.delta << c.invert);
        ZavoGlobals::InvertZoom = c.invert;
        fPanel->fFrameWidth = 8;
        fPanel->OnMouseWheel(c.delta, PF_Point(300, 100), PF_Modifier::Command, nullptr);
        EXPECT_EQ(fPanel->fFrameWidth, c.frameWidth);
    }
}

// In the motion graph the wheel scales the graph through the toolbar's Scale
// field, which keeps the scale within its limits and shows it.
TEST_F(TimelinePanelTest, TheWheelScalesTheMotionGraphThroughTheScaleField)
{
    MakePanel();
    fPanel->fMode = 2;
    ZavoGlobals::InvertZoom = false;
    // A notch changes the scale by 30 per cent: 2.0 becomes 2.6 or 1.4. 9000 would become 11700
    // and is held at the limit of 10000. A delta that is not a finite number has to leave the
    // scale as it was.
    const struct {
        float from, delta, to;
    } cases[] = {{2.0f, 1.0f, 2.6f},
                 {2.0f, -1.0f, 1.4f},
                 {9000.0f, 1.0f, 10000.0f},
                 {2.0f, std::numeric_limits<float>::quiet_NaN(), 2.0f},
                 {2.0f, std::numeric_limits<float>::infinity(), 2.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        fPanel->fGraphScale = c.from;
        // The wheel works through the field, so the field has to start from the same value as
        // fGraphScale and not from what the last case left in it.
        fPanel->fToolbarView->ScaleField()->SetValue(c.from, false, false);
        fPanel->OnMouseWheel(c.delta, PF_Point(300, 100), 0, nullptr);
        EXPECT_NEAR(fPanel->fGraphScale, c.to, 1e-3f);
        EXPECT_NEAR(fPanel->fToolbarView->ScaleField()->FloatValue(), c.to, 1e-2f);
    }
}

TEST_F(TimelinePanelTest, TheOptionWheelReadsTheHorizontalNotchTheDesktopMovedItTo)
{
    MakePanel();
    fDoc->SetCurFrame(5, false, kMuteHonoured);
    PF_Message details;
    details.Set("wheelDistance", 0.0f);
    details.Set("wheelHorizontalDistance", -1.0f);
    // The delta passed is 0, so the step from 5 to 6 can come only from the horizontal distance in
    // the message.
    fPanel->OnMouseWheel(0.0f, PF_Point(300, 100), PF_Modifier::Option, &details);
    EXPECT_EQ(fDoc->CurrentFrame(), 6);
    // The same event marked as already handled is ignored; without the mark the frame would go on
    // to 7.
    details.Set("HandledMouseWheel", true);
    fPanel->OnMouseWheel(0.0f, PF_Point(300, 100), PF_Modifier::Option, &details);
    EXPECT_EQ(fDoc->CurrentFrame(), 6);
}

TEST_F(TimelinePanelTest, PageAndEndKeysPanZoomAndFitTheMotionGraph)
{
    MakePanel();
    fPanel->fMode = 2;
    // Page Down multiplies the scale by 1.5 (3 to 4.5) and Page Up divides by it (3 to 2). With
    // Shift they keep the scale and move the centre by an eighth of it, 3 / 8 = 0.375, down or up.
    // End fits the span from -3 to 3, a scale of 6 around 0.
    const struct {
        int key;
        unsigned int modifiers;
        float scale, center;
    } cases[] = {{PF_Key::PageDown, 0, 4.5f, 0.0f},   {PF_Key::PageDown, PF_Modifier::Shift, 3.0f, -0.375f},
                 {PF_Key::PageUp, 0, 2.0f, 0.0f},     {PF_Key::PageUp, PF_Modifier::Shift, 3.0f, 0.375f},
                 {PF_Key::End, 0, 6.0f, 0.0f}};  // no graph row: -3 .. 3
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        fPanel->fGraphScale = 3.0f;
        fPanel->fGraphCenter = 0.0f;
        fPanel->fGraphRow = -1;
        fPanel->OnKeyDown(c.key, c.modifiers, c.key);
        EXPECT_FLOAT_EQ(fPanel->fGraphScale, c.scale);
        EXPECT_FLOAT_EQ(fPanel->fGraphCenter, c.center);
    }
}

TEST_F(TimelinePanelTest, ThePointerLeavingRedrawsOnlyWhenAFrameWasHighlighted)
{
    MakePanel();
    fLog.clear();
    fPanel->OnMouseExitedWnd();
    EXPECT_TRUE(fLog.empty());
    fPanel->fHoverFrame = 7;
    fPanel->OnMouseExitedWnd();
    EXPECT_FALSE(fLog.empty());
    // -1000 stands for no highlighted frame, so leaving a second time would draw nothing.
    EXPECT_EQ(fPanel->fHoverFrame, -1000);
}

TEST_F(TimelinePanelTest, APressInTheRulerGoesToTheFrameUnderThePointer)
{
    MakePanel();
    const int rulerY = fPanel->fToolbarHeight + fPanel->fRulerHeight / 2;
    // Frame n lies n + 1 frame widths right of the label column's edge. With frames 8 wide, 24 is
    // at the label width + 1 + 200.
    const int x24 = fPanel->LabelWidth() + 1 + fPanel->fFrameWidth * (24 + 1);
    fHolder->fCodes.clear();
    fPanel->OnMouseDown(PF_Point(x24, rulerY), 1, 0, nullptr);
    EXPECT_EQ(fDoc->CurrentFrame(), 24);
    EXPECT_EQ(fPanel->fCurFrame, 24);
    fPanel->OnMouseMove(PF_Point(x24 + 3 * fPanel->fFrameWidth, rulerY), 0, nullptr);
    EXPECT_EQ(fDoc->CurrentFrame(), 27);
    // Released back over 24, yet the document stays on 27, as the last check shows: letting go of
    // the button does not pick a frame.
    fPanel->OnMouseUp(PF_Point(x24, rulerY), 1, 0, nullptr);
    // The two frame changes are the press on 24 and the drag to 27. The main layer and the views
    // are refreshed once, after the drag, rather than at each frame passed.
    EXPECT_EQ(fHolder->fCodes, (std::vector<int>{MainCommand::kPlayStop, AppMessage::kCurrentFrameChanged,
                                                 AppMessage::kCurrentFrameChanged, MainCommand::kPlayStop,
                                                 AppMessage::kRefreshMainLayer, AppMessage::kRedrawViews}));
    // The same x, but down among the rows: only the ruler picks a frame, so 27 stays instead of
    // 24.
    fPanel->OnMouseDown(PF_Point(x24, fPanel->KeyframeRect().top + 40), 1, 0, nullptr);
    EXPECT_EQ(fDoc->CurrentFrame(), 27);
}

TEST_F(TimelinePanelTest, ACancelledPreviewOfItsDocumentRefreshesThePanel)
{
    MakePanel();
    ZavoDoc other;
    const struct {
        ZavoDoc* doc;
        bool redrawn;
    } cases[] = {{&other, false}, {fDoc.get(), true}};
    for (const auto& c : cases) {
        // Written straight into the channel, without telling the panel. The row lacks the key
        // until something refreshes it, which is how the test sees whether the notification did.
        fLayer->fTranslation.SetValue(30, PF_Vector3(1, 0, 0));
        fLog.clear();
        PF_Message message(ZavoMessageId::kPreviewCancelled);
        // The notification goes to whoever listens, so the panel has to compare this pointer with
        // its own document and ignore the preview of another.
        message.SetPtr("ZavoDoc", c.doc);
        PF_NotificationCenter::DefaultCenter()->PostNotification(message);
        EXPECT_EQ(!fLog.empty(), c.redrawn);
        EXPECT_EQ(fPanel->Row(RowIndex(kTranslation))->fKeys.HasKey(30), c.redrawn);
        // Takes the key away and rereads the rows, so that the next case starts without a key at
        // 30.
        fLayer->fTranslation.DeleteKey(30);
        fPanel->UpdatePalette(false);
    }
}

TEST_F(TimelinePanelTest, TheKeyMenuListsItsCommandsAndItsTwoSubmenus)
{
    MakePanel();
    std::vector<int> commands;
    for (int i = 0; i < fPanel->fKeyMenu->CountItems(); ++i)
        commands.push_back(fPanel->fKeyMenu->ItemAt(i)->fCommand);
    // The order counts as well as the content. Separators and the items that open submenus are
    // counted too, with a command of 0.
    EXPECT_EQ(commands, (std::vector<int>{TimelineCommand::kAddKeyframe,
                                          0,
                                          MainCommand::kEditCut,
                                          MainCommand::kEditCopy,
                                          MainCommand::kEditPaste,
                                          0,
                                          TimelineCommand::kSmooth,
                                          TimelineCommand::kLinear,
                                          TimelineCommand::kEaseInOut,
                                          TimelineCommand::kEaseIn,
                                          TimelineCommand::kEaseOut,
                                          TimelineCommand::kBezier,
                                          TimelineCommand::kStep,
                                          TimelineCommand::kNoisy,
                                          TimelineCommand::kCycle,
                                          TimelineCommand::kBounce,
                                          TimelineCommand::kElastic,
                                          0,
                                          TimelineCommand::kStagger,
                                          TimelineCommand::kHold,
                                          0,
                                          0,
                                          0,
                                          TimelineCommand::kSelectKeysToRight}));
    std::vector<int> intervals;
    for (int i = 0; i < fPanel->fIntervalMenu->CountItems(); ++i)
        intervals.push_back(fPanel->fIntervalMenu->ItemAt(i)->fCommand);
    EXPECT_EQ(intervals, (std::vector<int>{7080, 7081, 7082, 7083, 7084, 7085, TimelineCommand::kCustomInterval}));
    EXPECT_TRUE(fPanel->fLabelMenu->ContainsItem(TimelineCommand::kFirstLabel));
    EXPECT_TRUE(fPanel->fLabelMenu->ContainsItem(7056));
}

// The shipped shortcuts list the timeline's own commands under the timeline,
// by their names and without keys; a key the user gives one reaches the panel.
TEST_F(TimelinePanelTest, TheTimelinesCommandsMayBeGivenShortcuts)
{
    ShippedKeyBindings shipped;
    ASSERT_TRUE(shipped.Loaded());
    MakePanel();
    const ShippedKeyBindings::ListedAction kActions[] = {
        {"/Windows/Timeline/Menus/Interpolation/SetEaseInOut", "Set Interpolation: Ease In/Out",
         TimelineCommand::kEaseInOut},
        {"/Windows/Timeline/NextSelectedKey", "Next Selected Key", AppMessage::kNextSelectedKeyframe},
        {"/Windows/Timeline/ZoomIn", "Zoom In", TimelineCommand::kGraphZoomIn},
    };
    shipped.ExpectListed("/Windows/Timeline", "Timeline", kActions, fPanel);
    // The key and modifiers given here have to match those passed to HandleKeyDown below, or the
    // binding won't be found.
    shipped.GiveKey(shipped.Action("/Windows/Timeline/ZoomIn"), 'j', 3u);
    fPanel->fMode = 2;
    fPanel->fGraphScale = 6.0f;
    EXPECT_TRUE(shipped.Manager().HandleKeyDown('j', 3u));
    // Zooming in divides the scale by 1.5, as Page Up does: 6 / 1.5 = 4.
    EXPECT_FLOAT_EQ(fPanel->fGraphScale, 4.0f);
    // A set read afresh, as the shortcut editor switches sets, is named again.
    ASSERT_TRUE(shipped.Reload());
    // Has to follow the reload: it is this notice that makes the names be filled in on the newly
    // read actions.
    PF_NotificationCenter::DefaultCenter()->PostNotification(AppNotice::kKeyBindingsChanged);
    EXPECT_STREQ(shipped.Action("/Windows/Timeline/AutoZoom")->fActionName.Buffer(), "Auto Zoom");
}

TEST_F(TimelinePanelTest, TouchpadStepsCountOnceTheyAddUpToANotch)
{
    MakePanel();
    fDoc->SetCurFrame(5, false, kMuteHonoured);
    PF_Message details;
    details.Set("trackpadEvent", true);
    // The deltas are summed until they reach a whole notch: -0.4, -0.8, then -1.2 steps to 6. The
    // rest is dropped, not carried over: with -0.2 kept, the following -0.9 would already step,
    // but it takes another -0.2, making -1.1, to reach 7.
    const struct {
        float delta;
        int frame;
    } steps[] = {{-0.4f, 5}, {-0.4f, 5}, {-0.4f, 6}, {-0.9f, 6}, {-0.2f, 7}, {0.5f, 7}};
    for (const auto& step : steps) {
        fPanel->OnMouseWheel(step.delta, PF_Point(300, 100), PF_Modifier::Option, &details);
        EXPECT_EQ(fDoc->CurrentFrame(), step.frame) << step.delta;
    }
}

TEST_F(TimelinePanelTest, ClosingADockedPanelTakesItOutOfItsLayer)
{
    MakePanel();
    // Taken out of the holder first, so that the one view counted after Dock is there because of
    // the docking.
    fHolder->RemoveChild(fPanel);
    fPanel->Dock(fHolder.get(), FOLLOW_LEFT | FOLLOW_RIGHT | FOLLOW_BOTTOM);
    ASSERT_EQ(fHolder->Views().size(), 1u);
    fPanel->Close();
    fPanel = nullptr;
    EXPECT_TRUE(fHolder->Views().empty());
}

// The rows of another document, or of a full reset, may take less height
// than the panel was scrolled down by: the panel comes back within them
// instead of showing an empty rows area under a stale scroll bar.
TEST_F(TimelinePanelTest, RowsShorterThanTheScrollOffsetBringTheViewBackWithinThem)
{
    // Keys on five channels give the layer enough rows to overflow a panel 150 high.
    for (int f : {6, 12})
        fLayer->fTranslation.SetValue(f, PF_Vector3(f, 0, 0));
    fLayer->fBlur.SetValue(6, 2.0f);
    fLayer->fRotationZ.SetValue(6, 1.0f);
    fLayer->fScale.SetValue(6, PF_Vector3(2, 2, 1));
    fLayer->fAlpha.SetValue(6, 0.5f);
    ZavoDoc other;
    // A layer without keys, so that the other document's rows need less height than the scrolled
    // ones.
    auto* plain = new MeshLayer;
    other.AddLayer(plain);
    other.SetSelLayer(plain, false, true);
    // The full reset has to come last, because it clears the keys that both cases need in order to
    // have something to scroll.
    const struct {
        const char* name;
        bool otherDocument;
    } cases[] = {{"another document", true}, {"a full reset", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MakePanel(640, 150);
        Redraw();
        fPanel->FixupScrollbars();
        const int deepest = fPanel->fVScroll->GetRange().y;
        ASSERT_GT(deepest, 0);
        fPanel->fVScroll->SetValue(deepest, true, true);
        // The offset the rows are drawn at is a field of its own beside the scroll bar's value;
        // both have to start at the deepest position and both have to be corrected.
        fPanel->fVScrollPos = deepest;
        if (c.otherDocument) {
            fPanel->SetDoc(&other, false);
        } else {
            fLayer->fTranslation.Clear(0);
            fLayer->fBlur.Clear(0);
            fLayer->fRotationZ.Clear(0);
            fLayer->fScale.Clear(0);
            fLayer->fAlpha.Clear(0);
            fPanel->Refresh(AppMessage::kRefreshKeys);
        }
        EXPECT_EQ(fPanel->fVScrollPos, 0);
        EXPECT_FALSE(fPanel->fVScroll->IsEnabled());
        // Dropped while the other document still exists. Locals are destroyed before the fixture
        // is torn down, so a panel left bound to it would outlive its document.
        DropPanel();
    }
}

// In the sequencer the rows scroll by what the layers' rows (and the row
// above them) take beyond the rows area; fewer rows bring the view back.
TEST_F(TimelinePanelTest, TheSequencerScrollsByItsRowsBeyondTheRowsArea)
{
    std::vector<std::unique_ptr<MeshLayer>> more;
    for (int i = 0; i < 9; ++i)
        more.emplace_back(AddVectorLayer("More"));
    MakePanel(640, 200);
    fPanel->fMode = 3;
    Redraw();
    fPanel->FixupScrollbars();
    // The nine layers added here and the fixture's own.
    ASSERT_EQ(fPanel->fSeqRowCount, 10);
    const PF_Rect k = fPanel->KeyframeRect();
    // Eleven rows: the ten layers and the row above them. The rectangle's bottom is inclusive,
    // hence the + 1. With rows 20 high and an area from 100 to 199, the deepest offset would be
    // 220 - 100 = 120.
    const int deepest = 11 * fPanel->fSeqRowHeight - (k.bottom - k.top + 1);
    EXPECT_EQ(fPanel->fVScroll->GetRange().y, deepest);
    EXPECT_TRUE(fPanel->fVScroll->IsEnabled());
    fPanel->fVScroll->SetValue(deepest, true, true);
    fPanel->fVScrollPos = deepest;
    for (auto& layer : more) {
        // Taken out of the document before being freed, as the document would otherwise still list
        // a deleted layer.
        fDoc->Root()->RemoveLayer(layer.get(), true);
        layer.reset();
    }
    fPanel->Refresh(AppMessage::kRefreshPanels);
    EXPECT_EQ(fPanel->fSeqRowCount, 1);
    EXPECT_EQ(fPanel->fVScrollPos, 0);
    EXPECT_FALSE(fPanel->fVScroll->IsEnabled());
}

namespace {

std::vector<std::string> gPanelAlerts;

int RecordPanelAlert(PF_AlertInfo& info)
{
    // Keeps the explanation and the detail joined by a bar, the form in which the test below looks
    // them up.
    gPanelAlerts.push_back(std::string(info.fExplanation.Buffer()) + "|" + info.fDetail.Buffer());
    return 0;
}

}  // namespace

// A damaged installation lacks the panel's images: each one missing is
// announced once, and the placeholder stands in its place, so that the label
// column keeps room for the mute buttons and shows where they are.
TEST_F(TimelinePanelTest, MissingPanelImagesAreAnnouncedAndDrawnAsPlaceholders)
{
    fLayer->fTranslation.SetValue(12, PF_Vector3(1, 0, 0));
    // mkdtemp writes the directory's name over the X's, so this has to be a writable array and not
    // a pointer to a literal.
    char empty[] = "/tmp/zavo-panel-images-XXXXXX";
    ASSERT_NE(mkdtemp(empty), nullptr);
    // Set before the panel is made, so that its images are looked for in the empty directory.
    setenv("ZAVO_RESOURCES", empty, 1);
    gPanelAlerts.clear();
    const PF_AlertHook previous = PF_SetAlertHook(RecordPanelAlert);
    MakePanel();
    Redraw();
    fPanel->fMode = 3;
    Redraw();
    // Taken before the mode changes, so that the sequencer's images are not mixed up with those of
    // the next drawing.
    const auto sequencerImages = Entries("image");
    fPanel->fMode = 1;
    Redraw();
    // The former hook is put back before the ASSERT below, which could leave the test early.
    PF_SetAlertHook(previous);
    rmdir(empty);
    for (const char* name : {"mute_channel_on", "mute_channel_off", "mute_channel_partial", "sequence_mover",
                             "TimelineExpanderUp", "lib_zavo/dimension_x", "mesh_type", "fbf_type", "text_type"}) {
        SCOPED_TRACE(name);
        // Exactly one alert per image although the panel has been redrawn three times: a missing
        // image must not be announced at each drawing.
        EXPECT_EQ(std::count(gPanelAlerts.begin(), gPanelAlerts.end(),
                             std::string("Missing resource image!|") + name),
                  1);
    }
    ASSERT_NE(fPanel->fMuteOnImage, nullptr);
    // The column is the mute image's width plus 36, so a placeholder without a width would leave
    // no room for the buttons.
    EXPECT_EQ(fPanel->LabelWidth(), fPanel->fMuteOnImage->fWidth + 36);
    EXPECT_GT(fPanel->fMuteOnImage->fWidth, 0);
    EXPECT_FALSE(Entries("image").empty());
    int mutes = 0;
    for (const auto& words : Entries("image"))
        mutes += words[1] == "mute_channel_on";
    EXPECT_GE(mutes, 1);
    // The sequencer's row shows the placeholder where the layer's type icon goes.
    EXPECT_TRUE(std::ranges::any_of(sequencerImages, [](const auto& words) { return words[1] == "mesh_type"; }));
}

// A change of theme recolours the interface's icons: the panel's own (its
// mute buttons, its toolbar's buttons) follow at its next redraw instead of
// keeping the colours of the theme they were loaded in.
TEST_F(TimelinePanelTest, ThePanelsImagesFollowAChangeOfTheme)
{
    const float saved = ZavoGlobals::UILightness;
    // Copies four bytes per pixel through PixelAddress, so that any padding at the end of a row
    // stays out of the comparison.
    const auto pixels = [](const PF_image& image) {
        std::vector<uint8_t> bytes;
        for (int y = 0; y < image.fHeight; ++y)
            for (int x = 0; x < image.fWidth; ++x)
                bytes.insert(bytes.end(), image.PixelAddress(x, y), image.PixelAddress(x, y) + 4);
        return bytes;
    };
    for (float lightness : {0.088f, 0.75f}) {
        SCOPED_TRACE(lightness);
        // Starts in the opposite theme, so that the panel loads its images in the wrong colours
        // first. Images that were never renewed would then differ from the fresh ones.
        PF_ColorOps::SetUILightness(lightness == 0.75f ? 0.088f : 0.75f);
        fApp->RecolorResourceImages();
        MakePanel();
        PF_ColorOps::SetUILightness(lightness);
        fApp->RecolorResourceImages();  // as a change of theme does
        fPanel->Refresh(AppMessage::kRefreshPanels);
        for (const char* name : {"mute_channel_on", "zoom_in"}) {
            SCOPED_TRACE(name);
            PF_BaseImage fresh;
            // Loaded after the change, as the reference for what the new theme's icon looks like.
            ASSERT_TRUE(fApp->LoadResourceImage(name, true, &fresh, nullptr));
            const PF_image* shown = fPanel->Picture(name, true);
            ASSERT_NE(shown, nullptr);
            EXPECT_EQ(pixels(*shown), pixels(fresh));
        }
    }
    // The lightness is shared by the whole program, so it is put back, and the images are
    // recoloured once more to match it for the tests that follow.
    PF_ColorOps::SetUILightness(saved);
    fApp->RecolorResourceImages();
}
