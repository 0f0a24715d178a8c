// The Window menu: every panel shown, closed, docked and floated, the
// secondary windows hidden and brought back, the library panel's window and
// the small windows, with recording stand-ins for the panels other parts build.
#include "audiolayer.h"
#include "audiorecordingwnd.h"
#include "grouplayerselectionwindow.h"
#include "hidechannelsdlog.h"
#include "layerwnd.h"
#include "librarypanelstate.h"
#include "pf_contentview_qt.h"
#include "pf_deletionwatch.h"
#include "pf_dialog.h"
#include "pf_menubar.h"
#include "pf_screen.h"
#include "pf_slider.h"
#include "pf_menu.h"
#include "poseblenddlog.h"
#include "prefsdlog.h"
#include "timelinechannelshow.h"
#include "timelinewnd.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavolayer.h"
#include "zavoview.h"
#include "zavowndparts.h"
#include "zavomessageids.h"
#include "pf_notificationcenter.h"
#include "zavowndpanelstandins.h"
#include "welcomewnd.h"

#include <QCoreApplication>

#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <string>

#include <unistd.h>

class ZavoWndWindowMenuTest : public ZavoWndLifeTest {
protected:
    // The order matters. The window must exist before its builders can be replaced, and the
    // preferences and log are emptied last, so that whatever opening the window stored or logged
    // does not count in a test.
    void SetUp() override
    {
        ZavoWndLifeTest::SetUp();
        Open();
        Window()->fParts = StandInParts();
        // Many expectations start from an absent key, which differs from a stored false: with no
        // key a command falls back on its own default. A key left from opening would change which
        // way a panel opens.
        PF_App::gApp->fPrefs.ClearKeys();
        gLog.clear();
    }
    // The panels are closed while the window they belong to still exists, and only then does the
    // base class take the window down. A test that puts a new kind of panel into the window should
    // have it closed here too.
    void TearDown() override
    {
        // There may be no window left by now, and the reference below must not be bound through a
        // null pointer.
        if (Window()) {
            ZavoWnd& w = *Window();
            ZavoWnd::ClosePanel(w.fLayerWnd);
            ZavoWnd::ClosePanel(w.fStyleWnd);
            ZavoWnd::ClosePanel(w.fActionWnd);
            ZavoWnd::ClosePanel(w.fLibraryView);
            ZavoWnd::ClosePanel(w.fAudioRecordingWnd);
            ZavoWnd::ClosePanel(w.fPoseBlendDlog);
            ZavoWnd::ClosePanel(w.fSwitchWnd);
            ZavoWnd::ClosePanel(w.fDocumentTabWnd);
            ZavoWnd::ClosePanel(w.fToolWnd);
            ZavoWnd::ClosePanel(w.fTimelineWnd);
        }
        ZavoWndLifeTest::TearDown();
    }
    static PF_Message& Prefs() { return PF_App::gApp->fPrefs; }
    static StandInView* AsStandIn(ZavoPanel* panel) { return panel ? dynamic_cast<StandInView*>(panel->View()) : nullptr; }
    // Gives the docking side of a panel, or null both for no panel and for one whose view is not a
    // docking view. StateOf reads either null as closed.
    static const PF_DockingView* Docking(ZavoPanel* panel)
    {
        return panel ? dynamic_cast<const PF_DockingView*>(panel->View()) : nullptr;
    }
    // "docked", "floating" or "closed".
    static std::string StateOf(ZavoPanel* panel)
    {
        const PF_DockingView* view = Docking(panel);
        if (!view)
            return "closed";
        // There is a fourth answer: a panel that still exists but is neither docked nor in a
        // window of its own is "unplaced". It then matches none of the three usual names, so a
        // test expecting "closed" fails instead of passing by accident.
        return view->DockedLayer() ? "docked" : view->FloatingWindow() ? "floating" : "unplaced";
    }
    // Sends a command with the extra field that asks a reopened panel to stay behind the other
    // tabs of its group. The message lives on the stack, so it is handed straight to the window
    // and is finished with on return.
    void SendNoTabRestore(int what)
    {
        PF_Message message(what);
        message.Set("no_tab_restore", true);
        Window()->HandleMessage(&message);
    }
    // Gives the class name of the view in front in a docking group. An empty string stands for a
    // group with no active view, so a comparison fails cleanly and no null pointer is followed.
    std::string Front(const char* group) const
    {
        const PF_View* view = Layer()->ActiveViewForDockingGroup(group);
        return view ? view->ClassName() : "";
    }
    // Every panel's state, in the table's order.
    std::string Panels() const
    {
        // The pose blend, keyframe and comps panels are not part of this text, so tests that
        // involve them check them separately. Some tests compare the whole string with a literal,
        // so a changed name or order here has to be changed there as well.
        const ZavoWnd& w = *Window();
        return "layers " + StateOf(w.fLayerWnd) + ", tools " + StateOf(w.fToolWnd) + ", timeline " +
               StateOf(w.fTimelineWnd) + ", style " + StateOf(w.fStyleWnd) + ", actions " + StateOf(w.fActionWnd) +
               ", library " + StateOf(w.fLibraryView) + ", audio " + StateOf(w.fAudioRecordingWnd) + ", switch " +
               StateOf(w.fSwitchWnd) + ", tabs " + StateOf(w.fDocumentTabWnd);
    }
    // Null when the layers panel is closed, and also when a test has installed the real LayerWnd,
    // which is not a LayersStandIn. Tests with the real panel therefore go through fLayerWnd.
    LayersStandIn* Layers() const { return dynamic_cast<LayersStandIn*>(Window()->fLayerWnd); }
};

// --- Show, close, dock and float ---

TEST_F(ZavoWndWindowMenuTest, AClosedPanelOpensByItsStoredDockingOrItsCommandsDefault)
{
    // A missing key is a state of its own, since the defaults differ: with nothing stored the
    // actions panel opens floating while tools, layers and style open docked.
    enum Stored { kAbsent, kDocked, kFloating };
    // Each row gives the key before the command, where the panel must open, and the key
    // afterwards. For kWindowDockingTools with kFloating the key is first set to false, the
    // command opens the panel docked, and the key must then be true.
    const struct {
        int command;
        const char* key;
        Stored stored;
        const char* opens;
        Stored storedAfter;
    } cases[] = {
        // The show commands keep the preference as it was.
        {MainCommand::kWindowTools, "ToolWnd_Docked", kAbsent, "docked", kAbsent},
        {MainCommand::kWindowLayers, "LayerWnd_Docked", kAbsent, "docked", kAbsent},
        {MainCommand::kWindowLayers, "LayerWnd_Docked", kFloating, "floating", kFloating},
        {MainCommand::kWindowStyle, "StyleWnd_Docked", kAbsent, "docked", kAbsent},
        {MainCommand::kWindowActions, "ActionWnd_Docked", kAbsent, "floating", kAbsent},
        {MainCommand::kWindowActions, "ActionWnd_Docked", kDocked, "docked", kDocked},
        // A docking toggle opens the panel in the opposite of its stored
        // state, taken as docked when absent, and stores the new state.
        {MainCommand::kWindowDockingTools, "ToolWnd_Docked", kAbsent, "floating", kFloating},
        {MainCommand::kWindowDockingTools, "ToolWnd_Docked", kFloating, "docked", kDocked},
        {MainCommand::kWindowDockingLayers, "LayerWnd_Docked", kDocked, "floating", kFloating},
        {MainCommand::kWindowDockingTimeline, "TimelineWnd_Docked", kAbsent, "floating", kFloating},
        {MainCommand::kWindowDockingStyle, "StyleWnd_Docked", kFloating, "docked", kDocked},
        {MainCommand::kWindowDockingActions, "ActionWnd_Docked", kAbsent, "floating", kFloating},
    };
    // The rows share one window. Each ends by closing its panel, which also writes the key, so the
    // keys are cleared at the start of the next row and the panel pointer is null again before the
    // next command.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.command) + " " + c.key + " " + std::to_string(c.stored));
        Prefs().ClearKeys();
        if (c.stored != kAbsent)
            Prefs().Set(c.key, c.stored == kDocked);
        Send(c.command);
        ZavoPanel* panel = nullptr;
        // The pointer is looked up after the command, since the panel did not exist before it.
        // Both actions commands fall to the default branch, so a row for another panel needs its
        // own case here or the actions panel would be examined.
        switch (c.command) {
        case MainCommand::kWindowTools:
        case MainCommand::kWindowDockingTools:
            panel = Window()->fToolWnd;
            break;
        case MainCommand::kWindowLayers:
        case MainCommand::kWindowDockingLayers:
            panel = Window()->fLayerWnd;
            break;
        case MainCommand::kWindowTimeline:
        case MainCommand::kWindowDockingTimeline:
            panel = Window()->fTimelineWnd;
            break;
        case MainCommand::kWindowStyle:
        case MainCommand::kWindowDockingStyle:
            panel = Window()->fStyleWnd;
            break;
        default:
            panel = Window()->fActionWnd;
            break;
        }
        EXPECT_EQ(StateOf(panel), c.opens);
        // Presence is checked apart from the value, because an absent key and a stored false are
        // different outcomes here. The value is then compared only for rows that expect a key.
        EXPECT_EQ(Prefs().HasKey(c.key), c.storedAfter != kAbsent);
        if (c.storedAfter != kAbsent) {
            EXPECT_EQ(Prefs().GetBool(c.key), c.storedAfter == kDocked);
        }
        // The show command closes it again, storing how it was.
        const int show =
            c.command >= MainCommand::kWindowTools
                ? c.command
                : std::map<int, int>{{MainCommand::kWindowDockingTools, MainCommand::kWindowTools},
                                     {MainCommand::kWindowDockingLayers, MainCommand::kWindowLayers},
                                     {MainCommand::kWindowDockingTimeline, MainCommand::kWindowTimeline},
                                     {MainCommand::kWindowDockingStyle, MainCommand::kWindowStyle},
                                     {MainCommand::kWindowDockingActions, MainCommand::kWindowActions}}[c.command];
        // Commands numbered from kWindowTools up are already show commands; the docking toggles
        // lie below and go through the map. Indexing a map with an unknown key yields 0, so a new
        // docking row also needs an entry there.
        Send(show);
        // Closing writes the key even in rows where opening left it absent. The first row opens
        // tools docked with no key stored, and this second command then stores true.
        EXPECT_EQ(Prefs().GetBool(c.key), std::string(c.opens) == "docked");
        // The search covers the whole text and not just this row's panel, so another panel that
        // had come along with the command would be caught as well.
        EXPECT_EQ(Panels().find("docked"), std::string::npos) << Panels();
        EXPECT_EQ(Panels().find("floating"), std::string::npos) << Panels();
    }
}

TEST_F(ZavoWndWindowMenuTest, ADockingToggleSwitchesAnOpenPanelAndStoresTheNewState)
{
    Send(MainCommand::kWindowStyle);
    ASSERT_EQ(StateOf(Window()->fStyleWnd), "docked");
    // With no key the show command opened the panel docked. The three toggles then give floating
    // with false stored, docked with true, and floating with false again, so both directions are
    // covered and the first one twice.
    for (const char* expected : {"floating", "docked", "floating"}) {
        Send(MainCommand::kWindowDockingStyle);
        EXPECT_EQ(StateOf(Window()->fStyleWnd), expected);
        EXPECT_EQ(Prefs().GetBool("StyleWnd_Docked"), std::string(expected) == "docked");
    }
}

// The user closing the style panel's floating window closes the panel: the
// window forgets it, and the Window menu opens a new one.
TEST_F(ZavoWndWindowMenuTest, ClosingTheFloatingStylePanelsWindowLetsTheWindowMenuOpenANewOne)
{
    // The real style panel is needed, as the test is about how that panel reacts when its own
    // window closes.
    Window()->fParts.style = DefaultWndParts().style;
    Prefs().Set("StyleWnd_Docked", false);
    Send(MainCommand::kWindowStyle);
    const PF_DockingView* panel = Docking(Window()->fStyleWnd);
    ASSERT_NE(panel, nullptr);
    ASSERT_STREQ(panel->ClassName(), "StyleWnd");
    ASSERT_EQ(StateOf(Window()->fStyleWnd), "floating");
    // The watch has to be set up while the panel is alive. After the window closes the panel
    // pointer dangles, and only the watch may be asked about it.
    const PF_DeletionWatch watch(static_cast<const PF_View*>(panel));
    panel->FloatingWindow()->OnClose();
    QCoreApplication::processEvents();
    // Outside a running event loop processEvents does not deliver deferred deletions, so they are
    // sent explicitly. Without this line the panel could still be alive when the watch is asked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watch.Gone());
    EXPECT_EQ(Window()->fStyleWnd, nullptr);
    // Had the window kept the old pointer, this command would count as closing an open panel.
    // Ending up floating shows that a new one was built.
    Send(MainCommand::kWindowStyle);
    EXPECT_EQ(StateOf(Window()->fStyleWnd), "floating");
}

TEST_F(ZavoWndWindowMenuTest, TheStyleAndActionsPanelsComeToTheFrontUnlessTheMessageSaysNot)
{
    // By default the actions panel would float. Stored as docked it joins the style panel's tab
    // group, which is what gives the two a front and a back.
    Prefs().Set("ActionWnd_Docked", true);
    Send(MainCommand::kWindowStyle);
    Send(MainCommand::kWindowActions);
    EXPECT_EQ(Front("kDockingTabGroupName_StyleWnd"), "ActionWnd");
    // The show commands alternate between closing and opening. This one closes the style panel and
    // the next reopens it with no_tab_restore, so actions stays in front; the later plain pair
    // closes and reopens it in front.
    Send(MainCommand::kWindowStyle);
    SendNoTabRestore(MainCommand::kWindowStyle);
    EXPECT_EQ(Front("kDockingTabGroupName_StyleWnd"), "ActionWnd") << "the style panel came back behind";
    Send(MainCommand::kWindowStyle);
    Send(MainCommand::kWindowStyle);
    EXPECT_EQ(Front("kDockingTabGroupName_StyleWnd"), "StyleWnd");
}

TEST_F(ZavoWndWindowMenuTest, ClosingTheLayersPanelClosesItsCompsPanelFirstAndRecordsBoth)
{
    Send(MainCommand::kWindowLayers);
    Send(MainCommand::kWindowLayerComps);
    ASSERT_NE(Layers()->fComps, nullptr);
    Send(MainCommand::kWindowLayerSettings);
    ASSERT_TRUE(Layers()->fSettingsOpen);
    // The log now starts empty, so the comparison below covers the close alone: a message to the
    // layers panel, then the comps panel going, then the layers panel itself. The comps panel is
    // reached through the layers panel, so it has to go while its owner still exists.
    gLog.clear();
    Send(MainCommand::kWindowLayers);
    EXPECT_EQ(Joined(gLog), "LayerWnd 5005, LayerCompsView closed, LayerWnd closed");
    EXPECT_EQ(Window()->fLayerWnd, nullptr);
    EXPECT_TRUE(Window()->fReopenLayerWnd);
    EXPECT_TRUE(Window()->fReopenLayerComps);
    EXPECT_TRUE(Window()->fReopenLayerDlog);

    // The toggle brings back the panel, its settings dialog and its comps.
    Send(MainCommand::kWindowToggleSecondaryWindows);
    ASSERT_NE(Layers(), nullptr);
    EXPECT_NE(Layers()->fComps, nullptr);
    EXPECT_TRUE(Layers()->fSettingsOpen);
    // The mark is used up once the comps panel is back. Left set, it would claim that an open
    // panel is still waiting to be brought back.
    EXPECT_FALSE(Window()->fReopenLayerComps);
}

TEST_F(ZavoWndWindowMenuTest, ClosingTheTimelineClosesItsKeyframePanelFirstAndRecordsBoth)
{
    Send(MainCommand::kWindowTimeline);
    Send(MainCommand::kWindowKeyframe);
    ASSERT_TRUE(Window()->fTimelineWnd->IsKeyframePanelOpen());
    // The timeline owns the access to its keyframe panel, so after this command the panel can no
    // longer be asked whether it was open. The window has to have recorded that before it let the
    // timeline go.
    Send(MainCommand::kWindowTimeline);
    EXPECT_EQ(Window()->fTimelineWnd, nullptr);
    EXPECT_TRUE(Window()->fReopenTimelineWnd);
    EXPECT_TRUE(Window()->fReopenKeyframeDlog);

    // The toggle brings back the timeline and its keyframe panel.
    Send(MainCommand::kWindowToggleSecondaryWindows);
    ASSERT_NE(Window()->fTimelineWnd, nullptr);
    EXPECT_TRUE(Window()->fTimelineWnd->IsKeyframePanelOpen());
    EXPECT_FALSE(Window()->fReopenKeyframeDlog);
}

// The Keyframe command records its panel for the toggle as the other panels'
// commands do: closing it sets the mark, opening it clears it.
TEST_F(ZavoWndWindowMenuTest, TheKeyframeCommandMarksItsPanelForTheToggle)
{
    Send(MainCommand::kWindowTimeline);
    Send(MainCommand::kWindowKeyframe);
    Send(MainCommand::kWindowTimeline);
    ASSERT_TRUE(Window()->fReopenKeyframeDlog);
    Send(MainCommand::kWindowKeyframe);  // brings back the timeline with its panel
    ASSERT_TRUE(Window()->fTimelineWnd->IsKeyframePanelOpen());
    EXPECT_FALSE(Window()->fReopenKeyframeDlog);

    // With the panel open the command closes just the keyframe panel and leaves the timeline
    // standing.
    Send(MainCommand::kWindowKeyframe);
    ASSERT_FALSE(Window()->fTimelineWnd->IsKeyframePanelOpen());
    EXPECT_TRUE(Window()->fReopenKeyframeDlog);
    // The keyframe panel is already closed when the timeline goes. Its mark must survive that: a
    // close that simply copied the present state into the mark would clear it, and the toggle
    // would bring back the timeline alone.
    Send(MainCommand::kWindowTimeline);
    ASSERT_EQ(Window()->fTimelineWnd, nullptr);
    Send(MainCommand::kWindowToggleSecondaryWindows);
    ASSERT_NE(Window()->fTimelineWnd, nullptr);
    EXPECT_TRUE(Window()->fTimelineWnd->IsKeyframePanelOpen());
}

TEST_F(ZavoWndWindowMenuTest, TheCompsCommandsGoThroughTheLayersPanel)
{
    // Without a layers panel: the panel opens in the opposite of its stored
    // state (docked when absent, so floating), then its comps.
    Send(MainCommand::kWindowLayerComps);
    ASSERT_NE(Layers(), nullptr);
    EXPECT_EQ(StateOf(Window()->fLayerWnd), "floating");
    // Position 0 means that the log begins with this message. What follows it is left open, so
    // further entries do not break the test.
    EXPECT_EQ(Joined(gLog).find("LayerWnd 5003"), 0u) << Joined(gLog);
    EXPECT_EQ(StateOf(Layers()->fComps), "floating");
    // With a floating layers panel and comps: 3690 only brings the comps forward.
    gLog.clear();
    Send(MainCommand::kWindowDockingLayerComps);
    EXPECT_EQ(StateOf(Layers()->fComps), "floating");
    EXPECT_TRUE(gLog.empty()) << Joined(gLog);
    // Docking the layers panel floats docked comps first and shows them again after.
    Send(MainCommand::kWindowDockingLayers);
    EXPECT_EQ(StateOf(Window()->fLayerWnd), "docked");
    ASSERT_NE(Layers()->fComps, nullptr);
    gLog.clear();
    // The same command that changed nothing while the layers panel floated now docks the comps
    // panel and stores that, since the layers panel is docked.
    Send(MainCommand::kWindowDockingLayerComps);
    EXPECT_EQ(Joined(gLog), "LayerWnd 5006");
    EXPECT_EQ(StateOf(Layers()->fComps), "docked");
    EXPECT_TRUE(Prefs().GetBool("LayerCompsView_Docked"));
}

// Docking or floating the timeline or the layers panel keeps its keyframe or
// comps panel open; a docked one is floated first.
TEST_F(ZavoWndWindowMenuTest, ADockingToggleKeepsTheKeyframeAndCompsPanelsOpen)
{
    // The real layers panel is put in because the test depends on its own handling of the comps
    // panel when it changes place.
    Window()->fParts.layers = [](ZavoWnd* window, ZavoDoc* doc) -> ZavoLayersPanel* {
        return new LayerWnd(window, doc);
    };
    const struct {
        const char* name;
        int toggle, showOwn, dockOwn;
        // The inner panel is fetched anew for each check through a function, because moving the
        // outer panel may close and rebuild the inner one. A pointer saved before the move could
        // dangle.
        ZavoPanel* (*own)(const ZavoWnd&);
    } cases[] = {
        {"timeline", MainCommand::kWindowDockingTimeline, MainCommand::kWindowKeyframe,
         MainCommand::kWindowDockingKeyframe, [](const ZavoWnd& w) { return w.fTimelineWnd->KeyframePanel(); }},
        {"layers", MainCommand::kWindowDockingLayers, MainCommand::kWindowLayerComps,
         MainCommand::kWindowDockingLayerComps, [](const ZavoWnd& w) { return w.fLayerWnd->LayerCompsPanel(); }},
    };
    // Written as outer and inner panel, a case goes from floating and floating to docked and
    // floating, then docked and docked, and ends floating and floating. The last step starts from
    // the one arrangement in which the inner panel has to be floated before its owner can leave
    // the main window.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Send(c.toggle);  // opens it floating
        Send(c.showOwn);
        ASSERT_EQ(StateOf(c.own(*Window())), "floating");
        Send(c.toggle);
        EXPECT_EQ(StateOf(c.own(*Window())), "floating") << "docking the panel kept it";
        Send(c.dockOwn);
        ASSERT_EQ(StateOf(c.own(*Window())), "docked");
        Send(c.toggle);
        EXPECT_EQ(StateOf(c.own(*Window())), "floating") << "floating the panel floated it";
    }
}

TEST_F(ZavoWndWindowMenuTest, TheKeyframeCommandsWithoutATimelineOpenItAndShowTheKeyframePanel)
{
    // The timeline hands its keyframe panel requests on to the window, which
    // builds, closes and docks the panel for it.
    Send(MainCommand::kWindowKeyframe);
    ASSERT_NE(Window()->fTimelineWnd, nullptr);
    EXPECT_EQ(StateOf(Window()->fTimelineWnd), "floating");
    EXPECT_EQ(StateOf(Window()->fTimelineWnd->KeyframePanel()), "floating");
    EXPECT_TRUE(Window()->fTimelineWnd->IsKeyframePanelOpen());
    EXPECT_TRUE(gLog.empty()) << Joined(gLog);
    Send(MainCommand::kWindowKeyframe);
    EXPECT_EQ(Window()->fTimelineWnd->KeyframePanel(), nullptr);
    EXPECT_FALSE(Prefs().GetBool("KeyframeDlog_Docked"));
    // The timeline was floating, so this docks it while its keyframe panel is closed. The next
    // command then opens that panel in the opposite of its stored floating state, which is docked.
    Send(MainCommand::kWindowDockingTimeline);
    Send(MainCommand::kWindowDockingKeyframe);
    EXPECT_EQ(StateOf(Window()->fTimelineWnd->KeyframePanel()), "docked")
        << "a docked timeline docks or floats its keyframe panel itself";
    EXPECT_TRUE(Prefs().GetBool("KeyframeDlog_Docked"));
    Send(MainCommand::kWindowDockingKeyframe);
    EXPECT_EQ(StateOf(Window()->fTimelineWnd->KeyframePanel()), "floating");
    EXPECT_FALSE(Prefs().GetBool("KeyframeDlog_Docked"));
}

// Docking or floating the timeline closes the key menu it left open in its
// old window.
TEST_F(ZavoWndWindowMenuTest, MovingTheTimelineClosesItsOpenMenu)
{
    Send(MainCommand::kWindowTimeline);
    auto* timeline = dynamic_cast<TimelineWnd*>(Window()->fTimelineWnd);
    ASSERT_NE(timeline, nullptr);
    // Two moves cover both directions: the timeline starts docked and is floated, then starts
    // floating and is docked.
    for (int move = 0; move < 2; ++move) {
        // Read before the move, since it picks the window in which the menu is opened and also
        // tells which state must follow.
        const bool floating = timeline->FloatingWindow() != nullptr;
        SCOPED_TRACE(floating ? "docking" : "floating");
        PF_Wnd* window = floating ? static_cast<PF_Wnd*>(timeline->FloatingWindow()) : Window();
        timeline->fKeyMenu->Go(window, PF_Point(20, 20), 0, 0);
        // The menu must really be open before the move, or the last check would pass without
        // anything having been closed.
        ASSERT_TRUE(timeline->fKeyMenu->IsShown());
        Send(MainCommand::kWindowDockingTimeline);
        EXPECT_EQ(StateOf(Window()->fTimelineWnd), floating ? "docked" : "floating");
        EXPECT_FALSE(timeline->fKeyMenu->IsShown());
    }
}

// The timeline's Restart Audio (like its Track Layer To Video and Audio Level)
// is the main layer's: it keys the sound's restart whether the timeline is
// docked in the main window or floats in its own.
TEST_F(ZavoWndWindowMenuTest, TheTimelinesRestartAudioWorksDockedOrFloating)
{
    Send(MainCommand::kFileNew);
    ZavoDoc* doc = Window()->CurrentDocument();
    auto* sound = static_cast<AudioLayer*>(ZavoLayer::CreateLayer(LT_AUDIO));
    // The layer gets its document before it is added, and is then selected, so that the restart
    // command has a current audio layer to act on.
    sound->SetDoc(doc);
    doc->AddLayer(sound);
    doc->SetSelLayer(sound, false, true);
    Send(MainCommand::kWindowTimeline);
    auto* timeline = dynamic_cast<TimelineWnd*>(Window()->fTimelineWnd);
    ASSERT_NE(timeline, nullptr);
    const struct {
        const char* state;
        int frame;
    } kCases[] = {{"docked", 6}, {"floating", 9}};
    // The rows depend on their order: the timeline opens docked, and the toggle at the end of each
    // round prepares the state the next one asserts. The frames differ, so the key set at 6 cannot
    // satisfy the check at 9.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.state);
        ASSERT_EQ(StateOf(timeline), c.state);
        doc->SetCurFrame(c.frame, true, kMuteHonoured);
        // The command is given to the timeline itself and not to the window, because what is
        // tested is that it gets from there to the main layer.
        timeline->HandleCommand(MainCommand::kAnimationRestartAudioTrack);
        EXPECT_TRUE(sound->fJumpToFrame.HasKey(c.frame));
        Send(MainCommand::kWindowDockingTimeline);
    }
}

// While the pointer is pressed in the timeline (a scrub, a key drag) the
// canvas draws as while the user works in it, and idle again afterwards.
TEST_F(ZavoWndWindowMenuTest, TheCanvasDrawsAsInteractiveWhileTheTimelineIsPressed)
{
    Send(MainCommand::kFileNew);
    Send(MainCommand::kWindowTimeline);
    auto* timeline = dynamic_cast<TimelineWnd*>(Window()->fTimelineWnd);
    ASSERT_NE(timeline, nullptr);
    ZavoView* view = Layer()->fCurView;
    ASSERT_NE(view, nullptr);
    // The point lies in the ruler: across, past the labels and six frame widths in; down, past the
    // toolbar and half the ruler's height. With labels 100 wide and frames 8 wide, x is 100 + 1 +
    // 48 = 149.
    const PF_Point ruler(timeline->LabelWidth() + 1 + timeline->fFrameWidth * 6,
                         timeline->fToolbarHeight + timeline->fRulerHeight / 2);
    timeline->OnMouseDown(ruler, 1, 0, nullptr);
    // The view is drawn directly, so that the value read next belongs to a draw made during the
    // press and not to an earlier one.
    view->DrawViewContents();
    EXPECT_EQ(view->fInteraction, 1);
    timeline->OnMouseUp(ruler, 1, 0, nullptr);
    view->DrawViewContents();
    EXPECT_EQ(view->fInteraction, 0);
}

// --- Toggle Secondary Windows ---

TEST_F(ZavoWndWindowMenuTest, ToggleSecondaryWindowsTwiceBringsBackTheSamePanelsAndFrontTabs)
{
    // The two keys give a mixed start: actions docked in the style panel's group, and tools
    // floating against their default. Restoring every panel by its default would not pass.
    Prefs().Set("ActionWnd_Docked", true);
    Prefs().Set("ToolWnd_Docked", false);
    Send(MainCommand::kWindowLayers);
    Send(MainCommand::kWindowTools);
    Send(MainCommand::kWindowTimeline);
    Send(MainCommand::kWindowStyle);
    Send(MainCommand::kWindowActions);
    Send(MainCommand::kWindowLibrary);
    Send(MainCommand::kWindowAudioRecording);
    Send(MainCommand::kWindowSwitchSelection);
    Send(MainCommand::kToggleDocumentTabs);
    // The pose blend panel is built and floated by hand, as there is no document or layer here for
    // its command to work on. It is missing from the Panels text, so it is checked by its own
    // pointer below.
    Window()->fPoseBlendDlog = new PoseBlendStandIn(Window());
    static_cast<PoseBlendStandIn*>(Window()->fPoseBlendDlog)->Float();
    // The style panel in front of the actions panel.
    Layer()->ActivateDockingGroupTab("kDockingTabGroupName_StyleWnd", PF_String("StyleWnd"));
    // The state is compared with a literal first, so that the later comparison with this copy
    // cannot pass on a wrong start.
    const std::string before = Panels();
    ASSERT_EQ(before, "layers docked, tools floating, timeline docked, style docked, actions docked, library floating, "
                      "audio floating, switch floating, tabs docked");

    Send(MainCommand::kWindowToggleSecondaryWindows);
    EXPECT_EQ(Panels(), "layers closed, tools closed, timeline closed, style closed, actions closed, library closed, "
                        "audio closed, switch closed, tabs closed");
    EXPECT_EQ(Window()->fPoseBlendDlog, nullptr);
    // The front tab of a group can be known only while its panels exist, so the window keeps it by
    // class name when hiding them. Reopening alone would leave whichever panel came last in front.
    EXPECT_EQ(Window()->fFrontStyleGroupTab, PF_String("StyleWnd"));
    EXPECT_EQ(Window()->fFrontLayerGroupTab, PF_String("LayerWnd"));
    EXPECT_TRUE(Prefs().GetBool("ToolWnd_Docked") == false) << "hiding leaves the docking as it was";

    gLog.clear();
    Send(MainCommand::kWindowToggleSecondaryWindows);
    EXPECT_EQ(Panels(), before);
    EXPECT_EQ(Front("kDockingTabGroupName_StyleWnd"), "StyleWnd") << "the actions panel came back behind";
    EXPECT_FALSE(Window()->fReopenLibraryView || Window()->fReopenToolWnd || Window()->fReopenDocumentTabWnd ||
                 Window()->fReopenPoseBlendDlog);
}

// Recoloured pictures reach the tools palette by building it again, only
// where it is shown: a closed palette stays closed, and Toggle Secondary
// Windows does not bring it back later.
TEST_F(ZavoWndWindowMenuTest, RecolouredToolsRebuildAnOpenPaletteAndLeaveAClosedOneClosed)
{
    PrefsDlog::RebuildToolsPalette(Window());
    EXPECT_EQ(Window()->fToolWnd, nullptr);
    EXPECT_FALSE(Window()->fReopenToolWnd);
    Send(MainCommand::kWindowTools);
    ASSERT_NE(Window()->fToolWnd, nullptr);
    PrefsDlog::RebuildToolsPalette(Window());
    // A rebuilt palette may land at the old one's address, so the pointers are not compared; the
    // check is that a palette is open.
    EXPECT_NE(Window()->fToolWnd, nullptr);
}

TEST_F(ZavoWndWindowMenuTest, WithOnlyTheDocumentTabsOpenTheToggleRestores)
{
    Send(MainCommand::kWindowTools);
    Send(MainCommand::kWindowToggleSecondaryWindows);
    ASSERT_EQ(Window()->fToolWnd, nullptr);
    // The tabs are now the one open panel while the tools are hidden and marked. If the tabs
    // counted as a secondary window, the next toggle would hide them and leave the tools closed.
    Send(MainCommand::kToggleDocumentTabs);
    ASSERT_NE(Window()->fDocumentTabWnd, nullptr);
    Send(MainCommand::kWindowToggleSecondaryWindows);
    EXPECT_NE(Window()->fToolWnd, nullptr);
    EXPECT_NE(Window()->fDocumentTabWnd, nullptr) << "the tabs do not count as a secondary window";
}

TEST_F(ZavoWndWindowMenuTest, DuringAModalDialogTheToggleDoesNothing)
{
    Send(MainCommand::kWindowTools);
    Send(MainCommand::kFileNew);
    bool toolsStayed = false;
    // The answer is queued before the command that raises the alert, because that command does not
    // return until the alert ends. The callback runs inside the alert, notes whether the tools are
    // still there, and has to press a button to let the command finish.
    Answer(PF_ModalAnswer::Callback("alert", [&](PF_ModalRun& run) {
        Send(MainCommand::kWindowToggleSecondaryWindows);
        toolsStayed = Window()->fToolWnd != nullptr;
        run.fPressButton(1);
    }));
    Send(MainCommand::kFileRemoveCommentsAndTags);
    EXPECT_TRUE(toolsStayed);
    Send(MainCommand::kWindowToggleSecondaryWindows);
    EXPECT_EQ(Window()->fToolWnd, nullptr) << "without the dialog the toggle hides";
}

TEST_F(ZavoWndWindowMenuTest, HidingThePoseBlendPanelCancelsItsPreview)
{
    Send(MainCommand::kFileNew);
    ZavoDoc* doc = Window()->CurrentDocument();
    auto* poseBlend = new PoseBlendStandIn(Window());
    poseBlend->Float();
    Window()->fPoseBlendDlog = poseBlend;
    // Previewing begins before the name changes, so the document has the original to go back to:
    // "Layer 1" becomes "Morphed" and must be "Layer 1" again after the hide.
    doc->BeginPreviewingChanges(doc->Layer(0));
    doc->Layer(0)->SetName("Morphed");
    poseBlend->fPreviewed = doc;
    Send(MainCommand::kWindowToggleSecondaryWindows);
    EXPECT_EQ(std::string(doc->Layer(0)->Name()), "Layer 1");
    EXPECT_NE(Joined(gLog).find("pose blend forgot its preview"), std::string::npos);
    EXPECT_TRUE(Window()->fReopenPoseBlendDlog);
}

// Looking at a blend and hiding the panel changes nothing: the document
// that had no unsaved changes has none afterwards, as when the panel itself
// discards the blend.
TEST_F(ZavoWndWindowMenuTest, HidingAPoseBlendPanelThatPreviewsLeavesAnUnmodifiedDocumentUnmodified)
{
    Send(MainCommand::kFileNew);
    ZavoDoc* doc = Window()->CurrentDocument();
    ZavoLayer* layer = doc->Layer(0);
    // Each morph gets its own blur value at frame 1 and is then left again by activating no pose.
    // Two of them are needed because the test moves the slider at index 1.
    for (const auto& [morph, blur] : {std::pair{"smile", 4.0f}, std::pair{"frown", 8.0f}}) {
        layer->ActivatePose(morph, true);
        layer->fBlur.SetValue(1, blur);
        layer->ActivatePose(nullptr, true);
    }
    doc->SetSelLayer(layer, false, true);
    doc->SetCurFrame(5, false, kMuteHonoured);
    // The blending mode is static and so outlives this test; it is kept here and put back once the
    // panel has been hidden.
    const int savedMode = PoseBlendDlog::gPoseBlendingMode;
    PoseBlendDlog::gPoseBlendingMode = 2;
    SendToLayer(MainCommand::kWindowBlendMorphs);
    auto* panel = dynamic_cast<PoseBlendDlog*>(Window()->fPoseBlendDlog);
    ASSERT_NE(panel, nullptr);
    ASSERT_GE(panel->EntryCount(), 2);
    // Building the morphs has changed the document, so it is declared unmodified now, with a known
    // time. Hiding the panel must bring back exactly these values, along with the blur read at
    // frame 5.
    doc->fDirty = false;
    doc->fModTime = 1000.0;
    const float blur = layer->fBlur.GetValue(5);
    panel->Slider(1)->SetValue(100, false, false);
    // The slider is set by code, and the panel then gets the message about it by hand. The two
    // assertions after it show that a preview has begun and has marked the document changed,
    // without which the later checks would prove nothing.
    PF_Message moved(9104);
    panel->HandleMessage(&moved);
    ASSERT_TRUE(panel->IsPreviewing());
    ASSERT_TRUE(doc->fDirty);
    Send(MainCommand::kWindowToggleSecondaryWindows);
    PoseBlendDlog::gPoseBlendingMode = savedMode;
    EXPECT_EQ(Window()->fPoseBlendDlog, nullptr);
    EXPECT_EQ(layer->fBlur.GetValue(5), blur);
    EXPECT_FALSE(doc->fDirty);
    EXPECT_EQ(doc->fModTime, 1000.0);
    EXPECT_FALSE(doc->IsUndoable());
}

TEST_F(ZavoWndWindowMenuTest, AfterQuitTheSettingsHoldTheRunsDockingAndOpenPanels)
{
    Send(MainCommand::kWindowTimeline);
    Send(MainCommand::kWindowDockingTimeline);  // the timeline floats
    Send(MainCommand::kWindowStyle);
    Send(MainCommand::kWindowStyle);  // the style panel closed docked
    Send(MainCommand::kWindowActions);  // the actions panel open, floating
    Send(MainCommand::kWindowLibrary);  // the library open
    gLog.clear();
    // The library's state is looked for in the log before OnClose runs, so it must have been
    // stored while the window was still agreeing to close.
    ASSERT_TRUE(Window()->CloseOK());
    // The program ends with the library still in its window.
    EXPECT_NE(Joined(gLog).find("library state stored"), std::string::npos) << Joined(gLog);
    Window()->OnClose();
    // Each value follows from the commands above: the timeline was opened docked and then floated,
    // the style panel was closed while docked, and actions and library were still open. The switch
    // window was not opened at all.
    EXPECT_FALSE(Prefs().GetBool("TimelineWnd_Docked"));
    EXPECT_TRUE(Prefs().GetBool("StyleWnd_Docked"));
    EXPECT_FALSE(Prefs().GetBool("StyleWnd_Open"));
    EXPECT_TRUE(Prefs().GetBool("ActionWnd_Open"));
    EXPECT_TRUE(Prefs().GetBool("LibraryDockingView_Open"));
    EXPECT_FALSE(Prefs().GetBool("SwitchWnd_Open"));
}

// --- The library panel ---

TEST_F(ZavoWndWindowMenuTest, TheLibraryStateFileGivesTheExpandedFoldersSortedAndOnce)
{
    // The first list shows the rule: "/b", "/a", "/b", "/a/c" becomes "/a", "/a/c", "/b", with the
    // repeat gone. A value that is no list, an empty file and text that breaks off all give an
    // empty list.
    const struct {
        const char* text;  // null: no file
        std::vector<std::string> folders;
    } cases[] = {
        {nullptr, {}},
        {R"({"DisclosedPaths": ["/b", "/a", "/b", "/a/c"], "Other": 1})", {"/a", "/a/c", "/b"}},
        {R"({"DisclosedPaths": []})", {}},
        {R"({"DisclosedPaths": "/a"})", {}},
        {"not json", {}},
        {"", {}},
        {R"({"DisclosedPaths": ["/a", 1, null, ["/x"], {"p": "/y"}]})", {}},  // a damaged list is not half read
        {R"({"DisclosedPaths": ["/a", "/b")", {}},
    };
    // Nested far deeper than any stack would take by recursion.
    const std::string deep = R"({"Other": )" + std::string(200000, '[') + std::string(200000, ']') +
                             R"(, "DisclosedPaths": ["/a"]})";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(none)");
        const std::string path = At("LibraryState.json");
        // The file of the case before is removed first, so that the case without text really finds
        // no file.
        std::filesystem::remove(path);
        if (c.text)
            Write(path, c.text);
        // No preferences are passed, so there is nowhere for a stored split to come from, and
        // hasStoredSplit must stay false whatever the file holds.
        const LibraryPanelSetup setup = LibraryPanelState::Read(PF_Path(path.c_str()), nullptr);
        std::vector<std::string> folders;
        for (const PF_String& folder : setup.disclosedPaths)
            folders.emplace_back(folder.Buffer());
        EXPECT_EQ(folders, c.folders);
        EXPECT_FALSE(setup.hasStoredSplit);
    }
    // The wanted key stands after 200000 nested lists, so finding "/a" proves that the reader got
    // past the whole nested value and did not just give up on it.
    Write(At("LibraryState.json"), deep);
    const LibraryPanelSetup nested = LibraryPanelState::Read(PF_Path(At("LibraryState.json").c_str()), nullptr);
    ASSERT_EQ(nested.disclosedPaths.size(), 1u);
    EXPECT_STREQ(nested.disclosedPaths[0].Buffer(), "/a");

    // A file too large for its purpose is not read; its size is a hole on the
    // disk, read as zeros after the text.
    const std::string huge = At("LibraryState.json");
    // The limit itself is still accepted: a file of exactly kMaxStateFileBytes gives its one
    // folder, and one byte more gives none. The accepted case also shows that zeros after the
    // closing brace do no harm.
    for (const long long size : {LibraryPanelState::kMaxStateFileBytes, LibraryPanelState::kMaxStateFileBytes + 1}) {
        SCOPED_TRACE(size);
        Write(huge, R"({"DisclosedPaths": ["/a"]})");
        std::filesystem::resize_file(huge, static_cast<std::uintmax_t>(size));
        EXPECT_EQ(LibraryPanelState::Read(PF_Path(huge.c_str()), nullptr).disclosedPaths.size(),
                  size > LibraryPanelState::kMaxStateFileBytes ? 0u : 1u);
    }
    std::filesystem::remove(huge);
}

TEST_F(ZavoWndWindowMenuTest, TheLibrarySplitIsTheStoredShareElseWhatThePreviewLeaves)
{
    // The split is a percentage of the total, and both totals leave the same 115 for the rest: 385
    // of 500 is 77 percent and 885 of 1000 is 88.5 percent.
    EXPECT_DOUBLE_EQ(LibraryPanelState::DefaultSplit(500, 100, 5), 77.0);
    EXPECT_DOUBLE_EQ(LibraryPanelState::DefaultSplit(1000, 100, 5), 88.5);
    // The text counts by the number it starts with, after blanks and one sign: "40,5" gives 40,
    // and "0x10" gives 0 because reading stops at the x. The result is held between 0 and 100, so
    // "1e400", too large for a double, becomes 100, and "1e-400" counts as a stored 0.
    const struct {
        const char* stored;
        bool read;
        double share;
    } cases[] = {{"62.5", true, 62.5}, {" 40", true, 40.0}, {"62.5%", true, 62.5}, {"half", false, 0.0},
                 {" 40 ", true, 40.0},  {"+40", true, 40.0},  {"40,5", true, 40.0},  {"0x10", true, 0.0},
                 {"+", false, 0.0},     {"-", false, 0.0},    {"+-40", false, 0.0},  {"nan", false, 0.0},
                 // a share of the whole, so no more than all of it and no less than none
                 {"150", true, 100.0},  {"-5", true, 0.0},    {"inf", true, 100.0},  {"1e400", true, 100.0},
                 {"-1e400", true, 0.0}, {"1e-400", true, 0.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        PF_Message prefs;
        prefs.Set(LibraryPanelState::kSplitKey, c.stored);
        const LibraryPanelSetup setup = LibraryPanelState::Read(PF_Path(At("none.json").c_str()), &prefs);
        EXPECT_EQ(setup.hasStoredSplit, c.read);
        if (c.read) {
            EXPECT_DOUBLE_EQ(setup.storedSplit, c.share);
        }
    }
}

TEST_F(ZavoWndWindowMenuTest, TheLibraryButtonKeepsTheLibraryOpenItsMenuItemClosesIt)
{
    Send(MainCommand::kLibraryButton);
    ASSERT_EQ(StateOf(Window()->fLibraryView), "floating");
    // A second press leaves the floating library alone, where the menu item below closes it and
    // sets the mark for the toggle.
    Send(MainCommand::kLibraryButton);
    EXPECT_EQ(StateOf(Window()->fLibraryView), "floating");
    Send(MainCommand::kWindowLibrary);
    EXPECT_EQ(StateOf(Window()->fLibraryView), "closed");
    EXPECT_TRUE(Window()->fReopenLibraryView);
    Send(MainCommand::kWindowLibrary);
    EXPECT_EQ(StateOf(Window()->fLibraryView), "floating");
    EXPECT_FALSE(Window()->fReopenLibraryView);
    gLog.clear();
    Send(MainCommand::kWindowLibrary);
    EXPECT_EQ(Joined(gLog), "library scanner stopped, LibraryDockingView closed") << "the scanner stops first";
}

// The floating library took the keyboard when it was shown; a window that ran
// over the document window hands the keyboard back to it, not to the library.
TEST_F(ZavoWndWindowMenuTest, TheDocumentWindowHasTheKeyboardAfterTheWelcomeWindowAndACancelledQuit)
{
    Send(MainCommand::kWindowLibrary);
    PF_Wnd* library = Docking(Window()->fLibraryView)->FloatingWindow();
    ASSERT_NE(library, nullptr);
    const struct {
        const char* name;
        std::function<void()> run;
    } cases[] = {
        {"welcome window closed by a key",
         [this] {
             Answer(PF_ModalAnswer::Callback("dialog", [](PF_ModalRun& run) {
                 Key(static_cast<QWidget*>(run.fPanel), Qt::Key_Escape, Qt::NoModifier, "\x1b");
             }));
             WelcomeScreen(Window());
         }},
        {"quit cancelled",
         [this] {
             // With real alerts installed, button 2 answers the question that the unsaved document
             // raises, and CloseOK must then refuse. The change mark is removed afterwards so that
             // closing later does not ask again.
             PFi_InstallQtAlerts();  // the quit question as a real window
             Send(MainCommand::kFileNew);
             Window()->CurrentDocument()->SetDirty();
             Answer(PF_ModalAnswer::Button("alert", 2));
             EXPECT_FALSE(Window()->CloseOK());
             Window()->CurrentDocument()->fDirty = false;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The library has to hold the keyboard before each case, or finding it at the document
        // window afterwards would say nothing.
        library->BringToFront();
        ProcessEvents();
        if (PF_Wnd::KeyWindow() != library)
            GTEST_SKIP() << "the platform gives no window the keyboard";
        c.run();
        ProcessEvents();
        // The queued answer must have been used. One left over would mean that the dialog did not
        // run at all, and it could answer a later dialog by mistake.
        EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
        EXPECT_EQ(PF_Wnd::KeyWindow(), Window());
        EXPECT_TRUE(static_cast<QWidget*>(library->fSystemWindow)->isVisible());
    }
}

TEST_F(ZavoWndWindowMenuTest, ADockedLibraryRecordsItsDockingButOpensFloating)
{
    Send(MainCommand::kWindowLibrary);
    auto* library = static_cast<LibraryStandIn*>(Window()->fLibraryView);
    // The window's commands open the library floating, so the docked state is made by hand.
    library->Dock(Layer(), 6);
    Send(MainCommand::kLibraryButton);  // the button closes a docked library
    EXPECT_EQ(Window()->fLibraryView, nullptr);
    EXPECT_TRUE(Prefs().GetBool("LibraryDockingView_Docked"));
    // The stored docking is true at this point, and the library still opens floating.
    Send(MainCommand::kWindowLibrary);
    EXPECT_EQ(StateOf(Window()->fLibraryView), "floating");
}

TEST_F(ZavoWndWindowMenuTest, TheLibraryGetsTheStateFileFromThePreferencesFolder)
{
    // This process's own preferences folder.
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    // The value is copied before the variable changes, because the pointer from getenv may no
    // longer hold the old text after setenv. Whether it was set at all is kept through the null
    // check on saved.
    const std::string kept = saved ? saved : "";
    setenv("XDG_CONFIG_HOME", At("config").c_str(), 1);
    PF_Path state = PF_App::gApp->PrefsDir();
    state.Append("LibraryState.json");
    Write(state.Buffer(), R"({"DisclosedPaths": ["/z", "/y"]})");
    Prefs().Set("LibraryContentPreviewSplitPos", "55");
    Send(MainCommand::kWindowLibrary);
    // The environment is put back before the checks, so a failed assertion that leaves the test
    // early does not leave it changed.
    if (saved)
        setenv("XDG_CONFIG_HOME", kept.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    const auto* library = static_cast<LibraryStandIn*>(Window()->fLibraryView);
    ASSERT_EQ(library->fSetup.disclosedPaths.size(), 2u);
    EXPECT_EQ(library->fSetup.disclosedPaths[0], PF_String("/y"));
    EXPECT_TRUE(library->fSetup.hasStoredSplit);
    EXPECT_DOUBLE_EQ(library->fSetup.storedSplit, 55.0);
}

// --- The small windows ---

TEST_F(ZavoWndWindowMenuTest, TheCharacterWizardAlwaysHasADocumentToBuildInto)
{
    std::vector<ZavoDoc*> given;
    // Takes the place of the wizard and records the document it is handed. Nothing is inserted, so
    // the count of documents changes only through the window's own preparation.
    Window()->fParts.characterWizard = [&](ZavoWnd*, ZavoDoc* doc) {
        given.push_back(doc);
        return -1007;
    };
    ASSERT_EQ(Window()->DocumentCount(), 0);
    Send(MainCommand::kWindowCharacterWizard);
    ASSERT_EQ(Window()->DocumentCount(), 1);
    Send(MainCommand::kWindowCharacterWizard);
    EXPECT_EQ(Window()->DocumentCount(), 1) << "the open document is used";
    // Both runs must have received the same document: the one made for the first run, when none
    // was open, and reused by the second.
    EXPECT_EQ(given, (std::vector<ZavoDoc*>{Window()->CurrentDocument(), Window()->CurrentDocument()}));
}

// The wizard inserts into the document it was opened on: a file handed over,
// another document's tab chosen and a close from its own tab wait until it
// has ended.
TEST_F(ZavoWndWindowMenuTest, TheCharacterWizardKeepsItsDocumentWhileItRuns)
{
    // The process number in the name keeps test runs going on side by side from writing to one
    // another's file.
    const std::string other = ::testing::TempDir() + "wizard_other_" + std::to_string(getpid()) + ".zavo";
    Send(MainCommand::kFileNew);
    ASSERT_EQ(Window()->CurrentDocument()->Save(other.c_str(), 1, {}), 0);
    // Cleared so that closing the saved document asks no question; no answer is queued here.
    Window()->CurrentDocument()->fDirty = false;
    Window()->OnFileClose();
    Send(MainCommand::kFileNew);
    ZavoDoc* behind = Window()->CurrentDocument();
    Send(MainCommand::kFileNew);  // the one the wizard builds into
    bool keptWhileRunning = false;
    Window()->fParts.characterWizard = [&](ZavoWnd* window, ZavoDoc* doc) {
        window->OnFileOpen(other.c_str(), false);
        for (auto [what, asked] : {std::pair{AppNotice::kDocumentActivated, behind}, {AppNotice::kDocumentClosed, doc}}) {
            PF_Message notice(what);
            notice.SetPtr("ZavoDoc", asked);
            PF_NotificationCenter::DefaultCenter()->PostNotification(notice);
        }
        // Events are processed while the wizard is still running, which gives work that was merely
        // posted to the event loop a chance to run too early. Both documents must still be there,
        // with the wizard's own in front.
        ProcessEvents();
        keptWhileRunning = window->DocumentCount() == 2 && window->CurrentDocument() == doc;
        return -1007;
    };
    Send(MainCommand::kWindowCharacterWizard);
    // Now that the wizard has ended the waiting requests may run. Its document closes, leaving
    // one, and the file opens as the second, so the count is 2 again although the documents are
    // not the same.
    ProcessEvents();
    EXPECT_TRUE(keptWhileRunning);
    ASSERT_EQ(Window()->DocumentCount(), 2) << "the close followed, then the handed-over file opened";
    EXPECT_EQ(Window()->DocumentAt(0), behind);
    EXPECT_STREQ(Window()->DocumentAt(1)->Path().Buffer(), other.c_str());
    EXPECT_EQ(Window()->CurrentDocument(), Window()->DocumentAt(1)) << "the file just opened is in front";
    std::filesystem::remove(other);
}

TEST_F(ZavoWndWindowMenuTest, LayerSettingsOpensTheLayersPanelThenItsDialog)
{
    Send(MainCommand::kWindowLayerSettings);
    ASSERT_NE(Layers(), nullptr);
    EXPECT_TRUE(Layers()->fSettingsOpen);
    EXPECT_EQ(Joined(gLog), "LayerWnd 5000");
    Send(MainCommand::kWindowLayerSettings);
    EXPECT_FALSE(Layers()->fSettingsOpen);
    Send(MainCommand::kWindowLayerSettings);
    // The three commands alternate, and the log shows the message for each: 5000 opens the
    // settings, 5001 closes them, and 5000 opens them again.
    EXPECT_EQ(Joined(gLog), "LayerWnd 5000, LayerWnd 5001, LayerWnd 5000");
}

TEST_F(ZavoWndWindowMenuTest, ClosingADocumentDismissesTheLayerSettings)
{
    Send(MainCommand::kFileNew);
    Send(MainCommand::kFileNew);
    Send(MainCommand::kWindowLayerSettings);
    ASSERT_TRUE(Layers()->fSettingsOpen);
    Send(MainCommand::kFileClose);
    // A second document remains, so the dialog went because a document closed and not because none
    // was left.
    ASSERT_EQ(Window()->DocumentCount(), 1);
    EXPECT_FALSE(Layers()->fSettingsOpen);
}

TEST_F(ZavoWndWindowMenuTest, TheDocumentTabsComeBackWithTheSameDocumentsAndTheCurrentInFront)
{
    Send(MainCommand::kFileNew);
    Send(MainCommand::kFileNew);
    Send(MainCommand::kFileNew);
    // The middle document is made current, so a tab bar that simply puts its first or last tab in
    // front would not pass.
    Window()->OnFileActivate(1, false);
    // The second round opens a panel that has been closed once already, so the list of documents
    // must have been handed over again and not remembered by the old panel.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Send(MainCommand::kToggleDocumentTabs);
        auto* tabs = dynamic_cast<TabsStandIn*>(Window()->fDocumentTabWnd);
        ASSERT_NE(tabs, nullptr);
        EXPECT_EQ(StateOf(tabs), "docked");
        EXPECT_TRUE(ZavoGlobals::ShowDocumentTabs);
        EXPECT_EQ(tabs->fDocs, (std::vector<ZavoDoc*>{Window()->DocumentAt(0), Window()->DocumentAt(1),
                                                      Window()->DocumentAt(2)}));
        EXPECT_EQ(tabs->fActive, 1);
        Send(MainCommand::kToggleDocumentTabs);
        EXPECT_EQ(Window()->fDocumentTabWnd, nullptr);
        EXPECT_FALSE(ZavoGlobals::ShowDocumentTabs);
        EXPECT_TRUE(Window()->fReopenDocumentTabWnd);
    }
}

TEST_F(ZavoWndWindowMenuTest, TheSwitchWindowOpensFloatingOnTheCurrentLayer)
{
    Send(MainCommand::kFileNew);
    // Stored as docked, yet the window must open floating. Closing it then overwrites the key with
    // false, because it was floating when it went.
    Prefs().Set("SwitchWindow_Docked", true);
    gLog.clear();
    Send(MainCommand::kWindowSwitchSelection);
    EXPECT_EQ(StateOf(Window()->fSwitchWnd), "floating") << "whatever its docking was";
    EXPECT_EQ(Joined(gLog).find("switch shows Layer 1, switch follows the timeline"), 0u) << Joined(gLog);
    Send(MainCommand::kWindowSwitchSelection);
    EXPECT_EQ(Window()->fSwitchWnd, nullptr);
    EXPECT_FALSE(Prefs().GetBool("SwitchWindow_Docked"));
    EXPECT_TRUE(Window()->fReopenSwitchWnd);
}

TEST_F(ZavoWndWindowMenuTest, TheSwitchSelectionWindowOpensFloatingAndSaysWhenTheLayerIsNoSwitch)
{
    Window()->fParts.switchSelection = DefaultWndParts().switchSelection;
    Send(MainCommand::kFileNew);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Send(MainCommand::kWindowSwitchSelection);
        auto* window = dynamic_cast<GroupLayerSelectionWindow*>(Window()->fSwitchWnd);
        ASSERT_NE(window, nullptr);
        EXPECT_NE(window->FloatingWindow(), nullptr) << "whatever its docking was";
        EXPECT_EQ(window->DockedLayer(), nullptr);
        EXPECT_FALSE(window->ShowsSelection());
        EXPECT_STREQ(window->MessageText().Buffer(), "The current selection is not a switch layer.");
        // Docking happens in the first round only, so that close stores true. The second round
        // then starts from a stored docked state, must still open floating, and stores false.
        if (round == 0)
            window->Dock(Window()->fMainLayer, FOLLOW_TOP | FOLLOW_RIGHT);
        Send(MainCommand::kWindowSwitchSelection);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(Window()->fSwitchWnd, nullptr);
        EXPECT_EQ(Prefs().GetBool("SwitchWindow_Docked"), round == 0);
    }
}

TEST_F(ZavoWndWindowMenuTest, TheAudioRecordingWindowOpensAQuarterOfTheScreenIn)
{
    PFScreenInfo screen;
    ASSERT_TRUE(PF_Screen::ScreenInfoAtIndex(0, &screen));
    const PF_Rect& usable = screen.visibleFrame;
    // The place is a quarter in from the corner of the usable screen area: with left and top 0,
    // right 1920 and bottom 1080, the window is expected at 480 270.
    const std::string expected = "audio recording at " + std::to_string(usable.left + usable.right / 4) + " " +
                                 std::to_string(usable.top + usable.bottom / 4);
    Send(MainCommand::kWindowAudioRecording);
    Send(MainCommand::kWindowAudioRecording);
    Send(MainCommand::kWindowAudioRecording);
    // The three commands open, close and open again, and the same place is expected both times.
    EXPECT_EQ(Joined(gLog), expected + ", AudioRecordingWnd closed, " + expected);
}

// The place the user moved the window to is stored when it closes, yet it
// opens again a quarter of the screen in.
TEST_F(ZavoWndWindowMenuTest, TheAudioRecordingWindowComesBackAQuarterInWhereverItWasMoved)
{
    const auto savedList = AudioRecordingWnd::sListDevices;
    // The device list is replaced by an empty one with -1 as the default, so the result does not
    // depend on the audio hardware of the machine. The hook is static and is put back at the end.
    AudioRecordingWnd::sListDevices = [](int* defaultDevice) {
        *defaultDevice = -1;
        return std::vector<std::pair<int, PF_String>>{};
    };
    Window()->fParts.audioRecording = DefaultWndParts().audioRecording;
    PFScreenInfo screen;
    ASSERT_TRUE(PF_Screen::ScreenInfoAtIndex(0, &screen));
    const PF_Rect& usable = screen.visibleFrame;
    const PF_Point quarter(usable.left + usable.right / 4, usable.top + usable.bottom / 4);
    const PF_Point moved(quarter.x + 40, quarter.y + 30);
    // The second round is the real test: the first has closed the window 40 to the right and 30
    // below its starting place, and that place must not be used.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Send(MainCommand::kWindowAudioRecording);
        auto* recording = dynamic_cast<AudioRecordingWnd*>(Window()->fAudioRecordingWnd);
        ASSERT_NE(recording, nullptr);
        EXPECT_EQ(recording->GetLocation().x, quarter.x);
        EXPECT_EQ(recording->GetLocation().y, quarter.y);
        recording->MoveTo(moved);
        Send(MainCommand::kWindowAudioRecording);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(Window()->fAudioRecordingWnd, nullptr);
    }
    AudioRecordingWnd::sListDevices = savedList;
}

// The recording window is a floating panel of the main window: it stays in
// front of the canvas and answers while a dialog runs.
TEST_F(ZavoWndWindowMenuTest, TheAudioRecordingWindowFloatsOverTheMainWindow)
{
    const auto savedList = AudioRecordingWnd::sListDevices;
    AudioRecordingWnd::sListDevices = [](int* defaultDevice) {
        *defaultDevice = -1;
        return std::vector<std::pair<int, PF_String>>{};
    };
    Window()->fParts.audioRecording = DefaultWndParts().audioRecording;
    Send(MainCommand::kWindowAudioRecording);
    auto* recording = dynamic_cast<AudioRecordingWnd*>(Window()->fAudioRecordingWnd);
    ASSERT_NE(recording, nullptr);
    EXPECT_EQ(recording->Kind(), 6u);
    EXPECT_EQ(recording->ParentWnd(), Window());
    Send(MainCommand::kWindowAudioRecording);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Window()->fAudioRecordingWnd, nullptr);
    AudioRecordingWnd::sListDevices = savedList;
}

TEST_F(ZavoWndWindowMenuTest, APanelWhoseWindowTheUserClosedOpensAgainWithOneCommand)
{
    const struct {
        int open, show;
        // A pointer to member lets each check read the window's pointer afresh, since closing a
        // panel's window may have set it to null.
        ZavoPanel* ZavoWnd::*member;
    } cases[] = {{MainCommand::kWindowDockingTools, MainCommand::kWindowTools, &ZavoWnd::fToolWnd},
                 {MainCommand::kWindowDockingActions, MainCommand::kWindowActions, &ZavoWnd::fActionWnd},
                 {MainCommand::kWindowSwitchSelection, MainCommand::kWindowSwitchSelection, &ZavoWnd::fSwitchWnd}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.show);
        Prefs().ClearKeys();
        Send(c.open);
        ZavoPanel* panel = Window()->*c.member;
        auto* view = dynamic_cast<PF_DockingView*>(panel->View());
        ASSERT_NE(view->FloatingWindow(), nullptr);
        // The close is only requested here and happens once events are processed, after which the
        // deferred deletions are sent.
        view->FloatingWindow()->CloseWhenIdle();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // A panel whose close hook tells the window is gone with its window;
        // one that does not stays, unplaced.
        if (Window()->*c.member) {
            ASSERT_EQ(view->FloatingWindow(), nullptr);
        }
        Send(c.show);
        EXPECT_EQ(StateOf(Window()->*c.member), "floating");
    }
}

// Closing a panel's floating window closes the panel: the window forgets it
// at once, and the Window menu no longer checks it.
TEST_F(ZavoWndWindowMenuTest, ClosingAPanelsWindowClosesThePanel)
{
    Window()->fParts.layers = [](ZavoWnd* window, ZavoDoc* doc) -> ZavoLayersPanel* {
        return new LayerWnd(window, doc);
    };
    Window()->fParts.switchSelection = DefaultWndParts().switchSelection;
    const struct {
        int toggle, show;
        ZavoPanel* (*panel)(const ZavoWnd&);
    } cases[] = {
        {MainCommand::kWindowDockingTools, MainCommand::kWindowTools, [](const ZavoWnd& w) { return w.fToolWnd; }},
        {MainCommand::kWindowDockingTimeline, MainCommand::kWindowTimeline,
         [](const ZavoWnd& w) -> ZavoPanel* { return w.fTimelineWnd; }},
        {MainCommand::kWindowDockingLayers, MainCommand::kWindowLayers,
         [](const ZavoWnd& w) -> ZavoPanel* { return w.fLayerWnd; }},
        {MainCommand::kWindowSwitchSelection, MainCommand::kWindowSwitchSelection,
         [](const ZavoWnd& w) { return w.fSwitchWnd; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.show);
        Send(c.toggle);  // opens it floating
        auto* view = dynamic_cast<PF_DockingView*>(c.panel(*Window())->View());
        ASSERT_NE(view->FloatingWindow(), nullptr);
        view->FloatingWindow()->CloseWhenIdle();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(c.panel(*Window()), nullptr);
        // The check marks are brought up to date here. Without this the item could still show the
        // state from before the close.
        Layer()->UpdateMenus();
        const PF_MenuItem* item = Layer()->fMenuBar->FindItem(c.show);
        ASSERT_NE(item, nullptr);
        EXPECT_FALSE(item->fChecked);
    }
}

// A panel whose floating window the user closed goes with it: kept, it
// would still answer the notices it listens to, for a document it no longer
// follows.
TEST_F(ZavoWndWindowMenuTest, APanelWhoseWindowTheUserClosedStopsListening)
{
    const ZavoWndParts real = DefaultWndParts();
    Window()->fParts.style = real.style;
    Window()->fParts.library = real.library;
    const struct {
        int command;
        int notice;
        PF_View* (*view)(const ZavoWnd&);
    } cases[] = {
        {MainCommand::kWindowDockingStyle, ZavoMessageId::kStyleReselected,
         [](const ZavoWnd& w) { return w.fStyleWnd->View(); }},
        {MainCommand::kWindowLibrary, AppNotice::kDocumentChanged,
         [](const ZavoWnd& w) { return w.fLibraryView->View(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        Send(c.command);  // opens it floating
        auto* view = dynamic_cast<PF_DockingView*>(c.view(*Window()));
        ASSERT_NE(view->FloatingWindow(), nullptr);
        // The panel must be listening at first, or its silence after the close would prove
        // nothing.
        ASSERT_TRUE(PF_NotificationCenter::DefaultCenter()->IsObserving(view, c.notice));
        view->FloatingWindow()->CloseWhenIdle();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(PF_NotificationCenter::DefaultCenter()->IsObserving(view, c.notice));
    }
}

TEST_F(ZavoWndWindowMenuTest, APanelTheUserClosedIsNoSecondaryWindowToHide)
{
    Send(MainCommand::kWindowDockingTools);
    auto* tools = dynamic_cast<PF_DockingView*>(Window()->fToolWnd->View());
    tools->FloatingWindow()->CloseWhenIdle();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // With nothing open the toggle takes its restoring side, so a reopen mark set by the user's
    // close would bring the tools back here.
    Send(MainCommand::kWindowToggleSecondaryWindows);
    EXPECT_EQ(Window()->fToolWnd, nullptr);
    EXPECT_FALSE(Window()->fReopenToolWnd) << "the toggle does not bring back what the user closed";
}

TEST_F(ZavoWndWindowMenuTest, ClosingADockedPanelGivesItsRoomBackToTheViewports)
{
    const auto bounds = [this] {
        const PF_Rect r = Layer()->ViewportBounds();
        return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
               std::to_string(r.bottom);
    };
    Send(MainCommand::kFileNew);
    Layer()->DockView(nullptr);  // the layout with nothing docked
    // The bounds are kept as text from a layout with no panel docked, and each close must lead
    // back to exactly these four numbers.
    const std::string bare = bounds();
    for (const int show : {MainCommand::kWindowTimeline, MainCommand::kWindowTools, MainCommand::kWindowLayers,
                           MainCommand::kToggleDocumentTabs}) {
        SCOPED_TRACE(show);
        Send(show);
        // The panel must take room when it opens; with one that floated, the comparison after the
        // close would hold without testing anything.
        ASSERT_NE(bounds(), bare);
        Send(show);
        EXPECT_EQ(bounds(), bare);
    }
}

TEST_F(ZavoWndWindowMenuTest, BlendMorphsBuildsTheFloatingPoseBlendPanelOnce)
{
    Send(MainCommand::kFileNew);
    SendToLayer(MainCommand::kWindowBlendMorphs);
    ASSERT_NE(Window()->fPoseBlendDlog, nullptr);
    EXPECT_EQ(StateOf(Window()->fPoseBlendDlog), "floating");
    ZavoPanel* first = Window()->fPoseBlendDlog;
    SendToLayer(MainCommand::kWindowBlendMorphs);
    // The first panel is still alive, so an equal address does mean the same panel and not a new
    // one in its place.
    EXPECT_EQ(Window()->fPoseBlendDlog, first);
    ZavoWnd::ClosePanel(Window()->fPoseBlendDlog);
    EXPECT_EQ(Window()->fPoseBlendDlog, nullptr);
}

// Another current layer reaches the open pose blend panel, which shows it.
TEST_F(ZavoWndWindowMenuTest, ThePoseBlendPanelFollowsTheCurrentLayer)
{
    Send(MainCommand::kFileNew);
    ZavoDoc* doc = Window()->CurrentDocument();
    ZavoLayer* second = ZavoLayer::CreateLayer(LT_VECTOR);
    second->SetDoc(doc);
    doc->AddLayer(second);
    ZavoLayer* first = doc->Layer(0);
    doc->SetSelLayer(first, false, true);
    SendToLayer(MainCommand::kWindowBlendMorphs);
    auto* panel = dynamic_cast<PoseBlendDlog*>(Window()->fPoseBlendDlog);
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->ShownLayer(), first);
    doc->SetSelLayer(second, false, true);
    // The selection is changed on the document directly, so the window is told of it by this
    // message, as the panel learns of the new layer through the window.
    Send(AppMessage::kCurrentLayerChanged);
    QCoreApplication::processEvents();
    EXPECT_EQ(panel->ShownLayer(), second);
    ZavoWnd::ClosePanel(Window()->fPoseBlendDlog);
}

TEST_F(ZavoWndWindowMenuTest, TheTimelinesChannelsCommandRunsTheChannelsDialog)
{
    Send(MainCommand::kFileNew);
    Send(MainCommand::kWindowTimeline);
    ASSERT_NE(Window()->fTimelineWnd, nullptr);
    // Queued first, because the channels command does not return until the dialog ends. Nothing
    // left pending afterwards is the proof that a dialog really ran.
    Answer(PF_ModalAnswer::EndCode("dialog", PF_Dialog::kCancel));
    Window()->fTimelineWnd->HandleCommand(TimelineCommand::kTimelineChannelsDialog);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
}

// The floating timeline stays usable while its channels dialog runs, and its
// close box deletes it: the dialog, which its window owns, is cancelled after
// it and puts the table back without reaching the deleted timeline.
TEST_F(ZavoWndWindowMenuTest, TheChannelsDialogGoesWithAFloatingTimelineClosedWhileItRuns)
{
    Send(MainCommand::kFileNew);
    Send(MainCommand::kWindowDockingTimeline);
    auto* timeline = dynamic_cast<TimelineWnd*>(Window()->fTimelineWnd);
    ASSERT_NE(timeline, nullptr);
    ASSERT_NE(timeline->FloatingWindow(), nullptr);
    bool dialogWent = false;
    // The row is copied out of the dialog, which will be gone by the time its channel is looked up
    // at the end.
    HideChannelsDlog::Row row{};
    int applied = -1;
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
        PF_Wnd* dialogWindow = static_cast<PFi_ContentView*>(run.fPanel)->Window();
        auto* dialog = dynamic_cast<HideChannelsDlog*>(dialogWindow->LayerAt(0));
        // If some other dialog came up it has to be ended here, since the command would otherwise
        // wait for it and the test would hang.
        if (!dialog || dialog->Rows().empty()) {
            ADD_FAILURE() << "not the channels dialog";
            run.fEnd(PF_Dialog::kCancel);
            return;
        }
        row = dialog->Rows().front();
        for (int what : {6901, 6904}) {  // All, Apply
            PF_Message message(what);
            dialog->HandleMessage(&message);
        }
        // Read while the dialog still runs, to show that applying did change the setting to
        // kAlways. Otherwise finding the old value at the end could mean that nothing had been
        // changed.
        applied = TimelineChannelShow::ForChannel(row.channelID);
        const PF_DeletionWatch dialogWatch(dialog);
        timeline->FloatingWindow()->CloseWhenIdle();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        dialogWent = dialogWatch.Gone();
        // A dialog that outlived the timeline's window is ended by hand so that the test can go on
        // and report the failure.
        if (!dialogWent)
            run.fEnd(PF_Dialog::kOK);
    }));
    timeline->HandleCommand(TimelineCommand::kTimelineChannelsDialog);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    EXPECT_TRUE(dialogWent);
    EXPECT_EQ(Window()->fTimelineWnd, nullptr);
    EXPECT_EQ(applied, TimelineChannelShow::kAlways);
    // The row remembers the setting from when the dialog opened, and cancelling must have returned
    // to that value although the change had already been applied.
    EXPECT_EQ(TimelineChannelShow::ForChannel(row.channelID), row.opened);
}

TEST_F(ZavoWndWindowMenuTest, AWindowClosingWithItsKeyframePanelOpenRecordsIt)
{
    for (bool docked : {false, true}) {
        SCOPED_TRACE(docked);
        // The Keyframe command opens the panel as stored, not in the opposite state as a docking
        // toggle does: false gives floating and true gives docked.
        Prefs().Set("KeyframeDlog_Docked", docked);
        Send(MainCommand::kWindowKeyframe);
        ASSERT_NE(Window()->fTimelineWnd, nullptr);
        EXPECT_EQ(StateOf(Window()->fTimelineWnd->KeyframePanel()), docked ? "docked" : "floating");
        ASSERT_TRUE(Window()->CloseOK());
        EXPECT_TRUE(Prefs().GetBool("KeyframeDlog_Open"));
        // CloseOK by itself leaves the panels open, so the timeline is closed here to let the next
        // round build it again with the other stored state.
        ZavoWnd::ClosePanel(Window()->fTimelineWnd);  // the keyframe panel goes with it
    }
}

// A panel opened floating for the first time stands over the viewports, clear
// of the window's menu bar and bars, not on them.
TEST_F(ZavoWndWindowMenuTest, AFloatingPanelOpensOverTheViewportsClearOfTheMenuBar)
{
    Prefs().Set("ActionWnd_Docked", false);
    Send(MainCommand::kWindowActions);
    ASSERT_NE(Window()->fActionWnd, nullptr);
    auto* view = dynamic_cast<PF_DockingView*>(Window()->fActionWnd->View());
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->FloatingWindow(), nullptr);
    const PF_Point panel = view->FloatingWindow()->GetLocation();
    const PF_Point window = Window()->GetLocation();
    const PF_Rect room = Layer()->ViewportBounds();
    // The viewport bounds are relative to the main window, so its own position is added before
    // comparing. With the window at y 80 and the viewports starting 60 down, the panel must be at
    // 140 or lower.
    EXPECT_GE(panel.y, window.y + room.top);
    EXPECT_GE(panel.x, window.x + room.left);
    // This secures the two checks above: being below the top of the viewports means being clear of
    // the menu bar only if that top lies under the bar.
    EXPECT_GT(room.top, Layer()->fMenuBar->Frame().bottom);
}
