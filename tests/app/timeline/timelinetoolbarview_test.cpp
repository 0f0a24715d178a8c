// The timeline's options toolbar, its condensed pop-up and the onion-skin
// pop-up, driven by the messages their controls send.
#include "expandtoolbardlog.h"
#include "interpsetting.h"
#include "keyframedlog.h"
#include "onionpopup.h"
#include "pf_button.h"
#include "pf_checkbox.h"
#include "pf_layoutview.h"
#include "pf_menu.h"
#include "pf_popupdialog.h"
#include "pf_popupmenu.h"
#include "pf_statictext.h"
#include "pf_tabbar.h"
#include "pf_textcontrol.h"
#include "pf_wnd.h"
#include "timelinetest.h"
#include "timelinetoolbarview.h"
#include "timelinetoolbardlog.h"
#include "pf_colorops.h"
#include "zavocommands.h"
#include "zavoglobals.h"

#include <algorithm>
#include <climits>
#include <utility>
#include <vector>

class TimelineToolbarTest : public TimelineTest {
protected:
    TimeLineToolbarView* Toolbar() const { return fPanel->fToolbarView; }
    void Send(int what)
    {
        PF_Message message(what);
        Toolbar()->HandleMessage(&message);
    }
    // A click in the middle of a control of a pop-up, in the pop-up's own window.
    static void ClickInPopup(PF_Dialog* popup, PF_View* control)
    {
        ASSERT_NE(popup->Window(), nullptr);
        const PF_Rect frame = control->LayerFrame();
        const PF_Rect layer = popup->Frame();
        Click(static_cast<QWidget*>(popup->Window()->fSystemWindow),
              QPoint(layer.left + (frame.left + frame.right) / 2, layer.top + (frame.top + frame.bottom) / 2));
        ProcessEvents();
    }
};

TEST_F(TimelineToolbarTest, TheModeTabsAndTheModeMenuSwitchTheViewTogether)
{
    MakePanel();
    Toolbar()->ModeTabs()->ActivateTab(1);
    Send(7001);
    EXPECT_EQ(fPanel->fMode, 3);
    EXPECT_EQ(Toolbar()->ModePopup()->Menu()->FirstCheckedMsg(), TimelineCommand::kSequencerMode);
    EXPECT_EQ(Toolbar()->AudioRow()->Parent(), Toolbar());
    EXPECT_EQ(Toolbar()->GraphControls()->Parent(), nullptr);
    fPanel->fGraphScale = 4.0f;
    fPanel->fGraphCenter = 1.5f;
    Send(TimelineCommand::kMotionGraphMode);
    EXPECT_EQ(fPanel->fMode, 2);
    EXPECT_EQ(Toolbar()->ModeTabs()->ActiveTab(), 2);
    EXPECT_EQ(Toolbar()->GraphControls()->Parent(), Toolbar());
    EXPECT_EQ(Toolbar()->AudioRow()->Parent(), nullptr);
    EXPECT_FLOAT_EQ(Toolbar()->ScaleField()->FloatValue(), 4.0f);
    EXPECT_FLOAT_EQ(Toolbar()->CenterField()->FloatValue(), -1.5f);
    Send(TimelineCommand::kChannelsMode);
    EXPECT_EQ(fPanel->fMode, 1);
}

// The strip shows the three mode tabs whole, at x 16 on its bottom edge.
TEST_F(TimelineToolbarTest, TheStripShowsEveryModeTab)
{
    fApp->fPrefs.Set("CondenseTimelineToolbar", false);
    MakePanel();
    PF_TabBar* tabs = Toolbar()->ModeTabs();
    ASSERT_EQ(tabs->Parent(), Toolbar());
    EXPECT_EQ(tabs->VisibleCount(), 3);
    EXPECT_EQ(tabs->Width(), tabs->PreferredSize().x);
    EXPECT_EQ(tabs->Frame().left, 16);
    EXPECT_EQ(tabs->Frame().bottom, Toolbar()->Height() - 1);
}

// The audio buttons and the graph's scale controls stand side by side,
// 4 pixels apart, inside their row.
TEST_F(TimelineToolbarTest, EachModesRowShowsItsControlsSideBySide)
{
    MakePanel();
    for (const PF_LayoutView* row : {Toolbar()->AudioRow(), Toolbar()->GraphControls()}) {
        const std::vector<PF_View*>& controls = row->Children();
        ASSERT_FALSE(controls.empty());
        EXPECT_EQ(controls.front()->Frame().left, 0);
        for (size_t i = 1; i < controls.size(); ++i)
            EXPECT_EQ(controls[i]->Frame().left, controls[i - 1]->Frame().right + 1 + 4) << i;
        EXPECT_EQ(controls.back()->Frame().right, row->Width() - 1);
    }
}

// The motion graph's pan and zoom commands show the view they make in the
// Scale and Center fields, as the auto zoom and the drags do.
TEST_F(TimelineToolbarTest, PanAndZoomShowTheGraphsViewInTheFields)
{
    MakePanel();
    fPanel->fGraphScale = 4.0f;
    fPanel->fGraphCenter = 1.5f;
    Send(TimelineCommand::kMotionGraphMode);
    const struct {
        int what;
        float scale, center;
    } kCases[] = {
        {TimelineCommand::kGraphZoomIn, 4.0f * 2.0f / 3.0f, 1.5f},
        {TimelineCommand::kGraphZoomOut, 4.0f, 1.5f},
        {TimelineCommand::kGraphPanUp, 4.0f, 2.0f},
        {TimelineCommand::kGraphPanDown, 4.0f, 1.5f},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        fPanel->HandleCommand(c.what);
        ASSERT_FLOAT_EQ(fPanel->fGraphScale, c.scale);
        ASSERT_FLOAT_EQ(fPanel->fGraphCenter, c.center);
        EXPECT_STREQ(Toolbar()->ScaleField()->Value(),
                     PF_TextControl::FormatNumber(c.scale, Toolbar()->ScaleField()->FieldKind()).Buffer());
        EXPECT_FLOAT_EQ(Toolbar()->CenterField()->FloatValue(), -c.center);
    }
}

TEST_F(TimelineToolbarTest, AScaleEntryIsKeptWithinItsLimits)
{
    MakePanel();
    const struct {
        const char* text;
        float scale;
    } cases[] = {{"0", 0.001f},   {"20000", 10000.0f}, {"abc", 0.001f},
                 {"", 0.001f},    {"2.5", 2.5f},       {"1e400", 10000.0f},
                 {"1e-400", 0.001f},  {" 7 ", 7.0f},       {"\t7", 7.0f},
                 {"+", 0.001f},       {"-", 0.001f},       {"+-5", 0.001f},
                 {"-1e400", 0.001f},  {"inf", 10000.0f},   {"nan", 0.001f},
                 {"0x10", 0.001f},    {"1,5", 1.0f},       {"12abc", 12.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Toolbar()->ScaleField()->SetValue(c.text, false, false);
        Send(TimelineCommand::kScaleField);
        EXPECT_FLOAT_EQ(fPanel->fGraphScale, c.scale);
        EXPECT_FLOAT_EQ(TimeLineToolbarView::GraphScaleFromText(c.text), c.scale);
    }
    for (const auto& [text, center] :
         {std::pair{"3", -3.0f}, std::pair{"-1e400", 1000000.0f}, std::pair{"+-5", 0.0f}, std::pair{"-inf", 1000000.0f},
          std::pair{"nan", 0.0f}, std::pair{" 7 ", -7.0f}}) {
        SCOPED_TRACE(text);
        Toolbar()->CenterField()->SetValue(text, false, false);
        Send(TimelineCommand::kCenterField);
        EXPECT_FLOAT_EQ(fPanel->fGraphCenter, center);
    }
}

TEST_F(TimelineToolbarTest, TurningOnionSkinsOnMarksThePreviousFrameOnlyWhenNoneIsMarked)
{
    fDoc->fOnionFrames.fill(ZavoDoc::kOnionUnset);
    fDoc->fOnionsRelative = false;  // the marks stay where they are when the frame moves
    fDoc->SetCurFrame(12, false, kMuteHonoured);
    MakePanel();
    fPanel->HandleCommand(TimelineCommand::kEnableOnionSkins);
    EXPECT_TRUE(fDoc->fOnionsEnabled);
    EXPECT_EQ(fDoc->fOnionFrames[0], 11);
    EXPECT_TRUE(Toolbar()->OnionButton()->Value());
    EXPECT_TRUE(Toolbar()->OnionPopupButton()->IsEnabled());
    fPanel->HandleCommand(TimelineCommand::kEnableOnionSkins);
    EXPECT_FALSE(fDoc->fOnionsEnabled);
    fDoc->SetCurFrame(30, false, kMuteHonoured);
    fPanel->HandleCommand(TimelineCommand::kEnableOnionSkins);
    EXPECT_EQ(fDoc->fOnionFrames[0], 11);
    // The pop-up's Clear All Markers empties every slot.
    PF_Message clear(TimelineCommand::kClearAllMarkers);
    Toolbar()->Onions()->HandleMessage(&clear);
    for (int frame : fDoc->fOnionFrames)
        EXPECT_EQ(frame, ZavoDoc::kOnionUnset);
    Toolbar()->Onions()->UpdateData(false);
    EXPECT_FALSE(Toolbar()->Onions()->ClearMarkersButton()->IsEnabled());
    // A script may stand on the first frame of the int range: the mark stays there.
    fDoc->SetCurFrame(INT_MIN, false, kMuteHonoured);
    fPanel->HandleCommand(TimelineCommand::kEnableOnionSkins);
    fPanel->HandleCommand(TimelineCommand::kEnableOnionSkins);
    EXPECT_TRUE(fDoc->fOnionsEnabled);
    EXPECT_EQ(fDoc->fOnionFrames[0], INT_MIN);
}

// A relative mark that the frame carried back past every frame leaves its
// slot free: turning onion skins on marks the previous frame again.
TEST_F(TimelineToolbarTest, TurningOnionSkinsOnMarksAgainOnceTheOnlyMarkWasCarriedOff)
{
    fDoc->fOnionFrames.fill(ZavoDoc::kOnionUnset);
    fDoc->fOnionsRelative = true;
    fDoc->SetCurFrame(200000, false, kMuteHonoured);
    fDoc->fOnionFrames[0] = 5;
    fDoc->SetCurFrame(10, false, kMuteHonoured);
    MakePanel();
    fPanel->HandleCommand(TimelineCommand::kEnableOnionSkins);
    EXPECT_TRUE(fDoc->fOnionsEnabled);
    EXPECT_EQ(fDoc->fOnionFrames[0], 9);
}

TEST_F(TimelineToolbarTest, TheIntervalMenuIsOffWhileNewKeysCopyThePreviousOne)
{
    MakePanel();
    const struct {
        int what;
        int defaultInterp;
        int checked;
        bool intervals;
    } cases[] = {{TimelineCommand::kCopyPreviousKey, -1, TimelineCommand::kCopyPreviousKey, false},
                 {7063, INTERP_EASE_IN, 7063, true},
                 {TimelineCommand::kFirstDefaultInterp, INTERP_SMOOTH, TimelineCommand::kFirstDefaultInterp, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fPanel->HandleCommand(c.what);
        EXPECT_EQ(ZavoGlobals::DefaultInterp, c.defaultInterp);
        EXPECT_EQ(Toolbar()->InterpPopup()->Menu()->FirstCheckedMsg(), c.checked);
        EXPECT_EQ(Toolbar()->IntervalPopup()->IsEnabled(), c.intervals);
    }
    fPanel->HandleCommand(7073);
    EXPECT_EQ(ZavoGlobals::DefaultInterval, 3);
    EXPECT_EQ(Toolbar()->IntervalPopup()->Menu()->FirstCheckedMsg(), 7073);
}

TEST_F(TimelineToolbarTest, InterpolationsWithSettingsNeedASelectedKey)
{
    fLayer->fBlur.SetValue(10, 1.0f);
    MakePanel();
    for (int what : {TimelineCommand::kHold, TimelineCommand::kNoisy, TimelineCommand::kCycle, TimelineCommand::kBounce,
                     TimelineCommand::kElastic}) {
        SCOPED_TRACE(what);
        const int steps = fDoc->fUndoCount;
        fPanel->HandleCommand(what);
        EXPECT_EQ(fDoc->fUndoCount, steps);
    }
    fLayer->fBlur.SetKeySelected(10, true);
    fPanel->UpdatePalette(false);
    fPanel->HandleCommand(TimelineCommand::kBounce);
    EXPECT_EQ(fLayer->fBlur.GetKeyInterpMode(10), INTERP_BOUNCE);
    InterpSetting s;
    fLayer->fBlur.GetKeyInterp(10, s);
    EXPECT_FLOAT_EQ(s.val1, 3.0f);
    EXPECT_FLOAT_EQ(s.val2, 0.5f);
}

// The key menu's Hold..., Noisy... and the like, and the interval menu's
// Custom..., ask the window for the keyframe panel and put the keyboard in
// the field they are about.
TEST_F(TimelineToolbarTest, KeyframePanelCommandsOpenThePanelAtTheirField)
{
    // The window, which opens the keyframe panel when asked for it.
    struct Window : PF_Wnd {
        void HandleMessage(PF_Message* message) override { requests += message->fWhat == 7019 ? 1 : 0; }
        int requests = 0;
    } window;
    fLayer->fBlur.SetValue(10, 1.0f);
    MakePanel(640, 320, 1, &window);
    fPanel->HandleCommand(TimelineCommand::kHold);
    EXPECT_EQ(window.requests, 0) << "no key selected";
    fPanel->HandleCommand(TimelineCommand::kCustomInterval);
    EXPECT_EQ(window.requests, 1) << "Custom... needs no selected key";

    fLayer->fBlur.SetKeySelected(10, true);
    fPanel->UpdatePalette(false);
    KeyframeDlog keyframes(fPanel, fDoc.get());  // the panel the window opened
    fHolder->AddChild(&keyframes);
    keyframes.SetShape(228, 266);  // its smallest size: every field in sight
    fPanel->fKeyframePanel = &keyframes;
    keyframes.UpdateDisplay();
    const KeyframeDlog::Controls& fields = keyframes.Parts();
    const struct {
        int command;
        PF_TextControl* focused;
    } cases[] = {{TimelineCommand::kHold, fields.hold},
                 {TimelineCommand::kCustomInterval, fields.interval},
                 {TimelineCommand::kNoisy, fields.noisyAmplitude},
                 {TimelineCommand::kBounce, fields.bounceCount},
                 {TimelineCommand::kCycle, fields.cycleAbsoluteField}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        fHolder->SetFocus(nullptr);
        fPanel->HandleCommand(c.command);
        EXPECT_EQ(fHolder->FocusView(), c.focused);
    }
    EXPECT_EQ(fLayer->fBlur.GetKeyInterpMode(10), INTERP_CYCLE);
    EXPECT_EQ(window.requests, 6);
    // Showing a chosen key leaves the keyboard where it was.
    fHolder->SetFocus(nullptr);
    keyframes.UpdateDisplay();
    EXPECT_EQ(fHolder->FocusView(), nullptr);
    fHolder->SetFocus(nullptr);
    fPanel->fKeyframePanel = nullptr;
    fHolder->RemoveChild(&keyframes);
    keyframes.DetachTimeline();
    DropPanel();  // before the window goes
}

TEST_F(TimelineToolbarTest, TheToolbarCondensesIntoItsPopupAndComesBack)
{
    fApp->fPrefs.Set("CondenseTimelineToolbar", false);
    MakePanel();
    ASSERT_EQ(Toolbar()->Parent(), fPanel);
    const int shownHeight = fPanel->fToolbarHeight;
    EXPECT_GT(shownHeight, 0);
    fPanel->HandleCommand(TimelineCommand::kToolbarPopup);  // the expander offers the pop-up that condenses
    ASSERT_NE(fPanel->fExpandDlog, nullptr);
    EXPECT_FALSE(fPanel->fExpandDlog->HideBox()->Value());
    PF_Message hide(TimelineCommand::kHideOptionsToolbar);
    fPanel->fExpandDlog->HandleMessage(&hide);
    EXPECT_FALSE(fPanel->IsOptionsToolbarShown());
    EXPECT_EQ(fPanel->fToolbarHeight, 0);
    EXPECT_EQ(Toolbar()->Parent(), nullptr);
    EXPECT_EQ(Toolbar()->ShowToolbarCheck()->Value(), false);
    EXPECT_EQ(fPanel->fExpandDlog, nullptr);
    fPanel->HandleCommand(TimelineCommand::kToolbarPopup);  // now the pop-up shows the toolbar itself
    ASSERT_NE(fPanel->fToolbarDlog, nullptr);
    fPanel->HandleCommand(TimelineCommand::kShowOptionsToolbar);
    EXPECT_TRUE(fPanel->IsOptionsToolbarShown());
    EXPECT_EQ(fPanel->fToolbarHeight, shownHeight);
    EXPECT_EQ(Toolbar()->Parent(), fPanel);
    EXPECT_EQ(fPanel->fToolbarDlog, nullptr);
    fPanel->HandleCommand(TimelineCommand::kToolbarPopup);
    EXPECT_FALSE(fPanel->fExpandDlog->HideBox()->Value());
}

TEST_F(TimelineToolbarTest, APanelMadeCondensedStartsWithItsToolbarInThePopup)
{
    fApp->fPrefs.Set("CondenseTimelineToolbar", true);
    MakePanel();
    EXPECT_EQ(fPanel->fToolbarHeight, 0);
    EXPECT_EQ(Toolbar()->Parent(), nullptr);
    EXPECT_EQ(Toolbar()->ShowToolbarCheck()->Parent(), Toolbar());
    DropPanel();  // the panel deletes the toolbar it holds
}

// In the condensed column each pop-up starts 8 pixels after its label, the
// onion-skin pop-up 4 pixels after the onion button's right edge, the zoom-out
// button 8 pixels after the zoom-in button's width.
TEST_F(TimelineToolbarTest, TheCondensedColumnPlacesEachPopupBesideItsLabel)
{
    fApp->fPrefs.Set("CondenseTimelineToolbar", true);
    MakePanel();
    const struct {
        const PF_View* label;
        const PF_View* control;
        int expectedLeft;
    } rows[] = {
        {Toolbar()->ViewLabel(), Toolbar()->ModePopup(), Toolbar()->ViewLabel()->Frame().left + Toolbar()->ViewLabel()->Width() + 8},
        {Toolbar()->InterpLabel(), Toolbar()->InterpPopup(), Toolbar()->InterpLabel()->Frame().left + Toolbar()->InterpLabel()->Width() + 8},
        {Toolbar()->IntervalLabel(), Toolbar()->IntervalPopup(), Toolbar()->IntervalLabel()->Frame().left + Toolbar()->IntervalLabel()->Width() + 8},
        {Toolbar()->OnionButton(), Toolbar()->OnionPopupButton(), Toolbar()->OnionButton()->Frame().right + 4},
        {Toolbar()->ZoomInButton(), Toolbar()->ZoomOutButton(), 16 + Toolbar()->ZoomOutButton()->Width() + 8},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.label->Frame().left, 16);
        EXPECT_EQ(row.control->Frame().left, row.expectedLeft);
        EXPECT_EQ(row.control->Frame().top, row.label->Frame().top);
    }
    DropPanel();
}

// Relative keyframing marks its box in the selection colour, a tenth of the
// way towards the control fill.
TEST_F(TimelineToolbarTest, RelativeKeyframingMarksInAShadeOfTheSelectionColour)
{
    const rgb_color savedSelection = ZavoGlobals::SelCol, savedFill = PF_ColorOps::WidgetFill;
    ZavoGlobals::SelCol = rgb_color{200, 100, 0, 160};
    PF_ColorOps::WidgetFill = rgb_color{100, 100, 100, 255};
    MakePanel();
    const PF_CheckBox* box = Toolbar()->RelativeCheck();
    ZavoGlobals::SelCol = savedSelection;
    PF_ColorOps::WidgetFill = savedFill;
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->fUsesCustomMarkColor);
    const rgb_color mark = box->fCustomMarkColor;
    EXPECT_EQ((std::vector<int>{mark.r, mark.g, mark.b, mark.a}), (std::vector<int>{190, 100, 10, 160}));
}

// Condensed from the strip with the expander pop-up's box, the toolbar's
// pop-up shows the whole column, zoom buttons at its foot included, and its
// own box brings the strip back.
TEST_F(TimelineToolbarTest, TheToolbarCondensedFromTheStripShowsItsWholeColumnInThePopup)
{
    fApp->fPrefs.Set("CondenseTimelineToolbar", false);
    PF_Wnd window("main", PF_Rect(100, 100, 799, 499), false, 1, nullptr);
    MakePanel(640, 320, 1, &window);
    window.AddLayer(fHolder.get());
    window.Show();
    fPanel->HandleCommand(TimelineCommand::kToolbarPopup);
    ASSERT_NE(fPanel->fExpandDlog, nullptr);
    ClickInPopup(fPanel->fExpandDlog.get(), fPanel->fExpandDlog->HideBox());
    ASSERT_FALSE(fPanel->IsOptionsToolbarShown());
    const std::pair column(Toolbar()->Width(), Toolbar()->Height());
    fPanel->HandleCommand(TimelineCommand::kToolbarPopup);
    ASSERT_NE(fPanel->fToolbarDlog, nullptr);
    EXPECT_EQ(std::pair(fPanel->fToolbarDlog->Width(), fPanel->fToolbarDlog->Height()), column);
    EXPECT_EQ(std::pair(Toolbar()->Width(), Toolbar()->Height()), column);
    const PF_Rect zoomIn = Toolbar()->ZoomInButton()->Frame(), zoomOut = Toolbar()->ZoomOutButton()->Frame();
    EXPECT_EQ(zoomIn.left, 16);
    EXPECT_EQ(zoomOut.left, 16 + zoomOut.right - zoomOut.left + 1 + 8);
    EXPECT_LT(zoomOut.right, column.first);
    EXPECT_LT(zoomIn.bottom, column.second);
    ClickInPopup(fPanel->fToolbarDlog.get(), Toolbar()->ShowToolbarCheck());
    EXPECT_TRUE(fPanel->IsOptionsToolbarShown());
    EXPECT_EQ(Toolbar()->Parent(), fPanel);
    window.RemoveLayer(fHolder.get());
    DropPanel();
}

// The onion-skin pop-up opened from the toolbar shows the document's
// settings; each box clicked writes its setting through and has the canvas
// redrawn, and "Colored fills" is offered only while fills are drawn.
TEST_F(TimelineToolbarTest, TheOnionPopupsBoxesWriteTheDocumentsSettingsThrough)
{
    fApp->fPrefs.Set("CondenseTimelineToolbar", false);
    // The document window the panel passes what it does not handle to.
    struct LoggingWnd : PF_Wnd {
        using PF_Wnd::PF_Wnd;
        void HandleMessage(PF_Message* message) override { fCodes.push_back(message->fWhat); }
        std::vector<int> fCodes;
    } window("main", PF_Rect(100, 100, 799, 499), false, 1, nullptr);
    MakePanel(640, 320, 1, &window);
    window.AddLayer(fHolder.get());
    window.Show();
    fDoc->fOnionsEnabled = true;
    fDoc->fOnionsFilled = true;
    fDoc->fOnionsColored = false;
    fDoc->fOnionsRelative = fDoc->fOnionsSelLayer = fDoc->fOnionsBehind = false;
    fDoc->fOnionFrames.fill(ZavoDoc::kOnionUnset);
    fDoc->fOnionFrames[2] = 4;
    fPanel->UpdatePalette(false);
    const PF_Rect button = Toolbar()->OnionPopupButton()->LayerFrame();
    const PF_Rect holder = fHolder->Frame();
    Click(static_cast<QWidget*>(window.fSystemWindow),
          QPoint(holder.left + (button.left + button.right) / 2, holder.top + (button.top + button.bottom) / 2));
    ProcessEvents();
    OnionPopup* popup = Toolbar()->Onions();
    ASSERT_NE(popup->Window(), nullptr) << "the pop-up did not open";
    EXPECT_FALSE(popup->OutlinesOnlyCheck()->Value());
    EXPECT_TRUE(popup->ColoredFillsCheck()->IsEnabled());
    EXPECT_TRUE(popup->ClearMarkersButton()->IsEnabled());
    const struct {
        const char* name;
        PF_CheckBox* box;
        bool ZavoDoc::*setting;
        bool after;
    } cases[] = {
        {"relative frames", popup->RelativeFramesCheck(), &ZavoDoc::fOnionsRelative, true},
        {"selected layer only", popup->SelectedLayerOnlyCheck(), &ZavoDoc::fOnionsSelLayer, true},
        {"draw behind", popup->DrawBehindCheck(), &ZavoDoc::fOnionsBehind, true},
        {"colored fills", popup->ColoredFillsCheck(), &ZavoDoc::fOnionsColored, true},
        {"outlines only", popup->OutlinesOnlyCheck(), &ZavoDoc::fOnionsFilled, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window.fCodes.clear();
        ClickInPopup(popup, c.box);
        EXPECT_EQ((*fDoc).*c.setting, c.after);
        EXPECT_EQ(std::count(window.fCodes.begin(), window.fCodes.end(), AppMessage::kRedrawViews), 1);
    }
    EXPECT_FALSE(popup->ColoredFillsCheck()->IsEnabled());  // outlines only: no fills to colour
    ClickInPopup(popup, popup->ClearMarkersButton());
    for (int frame : fDoc->fOnionFrames)
        EXPECT_EQ(frame, ZavoDoc::kOnionUnset);
    EXPECT_FALSE(popup->ClearMarkersButton()->IsEnabled());
    window.RemoveLayer(fHolder.get());
    DropPanel();
}
