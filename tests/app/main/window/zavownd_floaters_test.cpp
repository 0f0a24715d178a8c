// The refresh that reaches every panel, the window forgetting the panels and
// windows that close themselves (and who comes to the front then), and what
// the window's end closes.
#include "zavowndtest.h"

#include "m_brush.h"
#include "pf_layer.h"
#include "pf_view.h"
#include "zavocommands.h"

#include <QApplication>

#include <functional>
#include <map>

namespace {

// A main layer that logs its controls' refresh and its background rebuild.
class LoggingLayer : public MainLayer {
public:
    using MainLayer::MainLayer;
    void HandleMessage(PF_Message* message) override
    {
        if (message->fWhat == AppMessage::kRefreshMainLayer)
            gLog.push_back("main 1000");
        MainLayer::HandleMessage(message);
    }
    void InitBackground() override
    {
        gLog.push_back("main background");
        MainLayer::InitBackground();
    }
};

class LoggingWnd : public TestWnd {
public:
    using TestWnd::TestWnd;

protected:
    MainLayer* MakeMainLayer(PF_Rect rect) override { return new LoggingLayer(rect); }
};

// A panel that logs its refreshes and closing under a name; with a window of
// its own when asked, as the render previews have.
class LoggingPanel : public ZavoPanel {
public:
    explicit LoggingPanel(std::string name, bool withWindow = false) : fName(std::move(name))
    {
        if (!withWindow)
            return;
        fWindow = new PF_Wnd(fName.c_str(), PF_Rect(100, 100, 299, 199), true, 0, nullptr);
        auto* layer = new PF_Layer();
        layer->SetShape(200, 100);
        fView = new PF_View();
        fView->SetShape(200, 100);
        layer->AddChild(fView);
        fWindow->AddLayer(layer);
        fWindow->Show();
    }
    ~LoggingPanel() override { delete fWindow; }
    void SetDoc(ZavoDoc*, bool) override {}
    void Refresh(int command) override { gLog.push_back(fName + " " + std::to_string(command)); }
    void Close() override { gLog.push_back(fName + " closed"); }
    PF_View* View() override { return fView; }
    std::string fName;
    PF_Wnd* fWindow = nullptr;
    PF_View* fView = nullptr;
};

class LoggingLayers : public ZavoLayersPanel {
public:
    void SetDoc(ZavoDoc*, bool) override {}
    void Refresh(int command) override { gLog.push_back("layers " + std::to_string(command)); }
    void Close() override { gLog.push_back("layers closed"); }
    bool IsLayerCompsOpen() const override { return false; }
    PF_String FilterText() const override { return PF_String(); }
    void SetFilterText(const char*) override {}
    bool FilterToggle() const override { return false; }
    void SetFilterToggle(bool) override {}
    PF_String ActiveColumn() override { return PF_String("Name"); }
    void SetActiveColumn(const char*) override {}
};

class LoggingLibrary : public ZavoLibraryPanel {
public:
    void SetDoc(ZavoDoc*, bool) override {}
    void Refresh(int command) override { gLog.push_back("library " + std::to_string(command)); }
    void Close() override { gLog.push_back("library closed"); }
    void DocumentAdded(ZavoDoc*, double) override {}
    void DocumentRemoved(ZavoDoc*) override {}
};

class LoggingTabs : public RecordingTabs {
public:
    void Refresh(int command) override
    {
        gLog.push_back("tabs " + std::to_string(command));
        if (fClosing)
            fClosing();
    }
    // What the refresh closes meanwhile, as a panel that closes another would.
    std::function<void()> fClosing;
};

// A timeline whose tab title may change with a refresh, as a timeline that
// starts showing another layer's name would.
class LoggingTimeline : public ZavoTimelinePanel {
public:
    void SetDoc(ZavoDoc*, bool) override {}
    void Refresh(int command) override
    {
        gLog.push_back("timeline " + std::to_string(command));
        if (fRetitles)
            fShown = fShown == &fFirst ? &fSecond : &fFirst;
    }
    void Close() override { gLog.push_back("timeline closed"); }
    void AddKey(int) override {}
    bool IsKeyframePanelOpen() const override { return false; }
    bool IsDocked() const override { return fDocked; }
    int Height() const override { return 100; }
    PF_View* View() override { return fShown; }
    NamedPanel fFirst{"Timeline", "timeline"};
    NamedPanel fSecond{"Timeline: Layer 2", "timeline"};
    PF_DockingView* fShown = &fFirst;
    bool fDocked = false;
    bool fRetitles = false;
};

}  // namespace

class ZavoWndFloatersTest : public ZavoWndTest {
protected:
    void SetUp() override
    {
        ZavoWndTest::SetUp();
        fWindow = new LoggingWnd(PF_Rect(0, 0, 1023, 767));
        fWindow->Show();
        ProcessEvents();
    }
    void TearDown() override
    {
        if (!Window()) {
            ZavoWndTest::TearDown();
            return;
        }
        Window()->fLayerWnd = nullptr;
        Window()->fToolWnd = nullptr;
        Window()->fStyleWnd = nullptr;
        Window()->fActionWnd = nullptr;
        Window()->fLibraryView = nullptr;
        Window()->fAudioRecordingWnd = nullptr;
        Window()->fSwitchWnd = nullptr;
        Window()->fPreviewWnds.clear();
        Window()->fExportWnds.clear();
        ZavoWndTest::TearDown();
    }
    // Every panel the refresh reaches, each under its name.
    void OpenEveryPanel()
    {
        Window()->fLayerWnd = &fLayers;
        Window()->fToolWnd = &fTools;
        Window()->fTimelineWnd = &fTimeline;
        Window()->fDocumentTabWnd = &fTabs;
        Window()->fStyleWnd = &fStyle;
        Window()->fActionWnd = &fActions;
        Window()->fLibraryView = &fLibrary;
        Window()->fAudioRecordingWnd = &fAudio;
        Window()->fSwitchWnd = &fSwitch;
    }
    LoggingLayers fLayers;
    LoggingPanel fTools{"tools"}, fStyle{"style"}, fActions{"actions"}, fAudio{"audio"}, fSwitch{"switch"};
    LoggingTimeline fTimeline;
    LoggingTabs fTabs;
    LoggingLibrary fLibrary;
};

TEST_F(ZavoWndFloatersTest, TheRefreshReachesEveryOpenPanelThenTheControls)
{
    gLog.clear();
    Window()->PaletteRedraw(true);
    EXPECT_EQ(Joined(gLog), "main 1000");

    OpenEveryPanel();
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full);
        gLog.clear();
        Window()->PaletteRedraw(full);
        // What the controls' refresh asks of the panels in turn follows.
        const std::string expected = std::string("layers 1006, tools 1006, timeline ") + (full ? "1007" : "1006") +
                                     ", tabs 1006, style 1006, actions 1006, library 1006, audio 1006, "
                                     "switch 1006, main 1000";
        EXPECT_EQ(Joined(gLog).substr(0, expected.size()), expected);
    }
    // The window's own 1006 is the plain refresh.
    gLog.clear();
    Send(AppMessage::kRefreshPanels);
    EXPECT_NE(Joined(gLog).find("timeline 1006"), std::string::npos);
}

// A panel closed by the refresh of one before it is forgotten at once and not
// refreshed: it may be gone.
TEST_F(ZavoWndFloatersTest, APanelClosedDuringTheRefreshIsNotRefreshed)
{
    OpenEveryPanel();
    fTabs.fClosing = [this] {
        for (ZavoPanel* panel : {static_cast<ZavoPanel*>(&fStyle), static_cast<ZavoPanel*>(&fLibrary)})
            Window()->FloaterClosed(panel);
    };
    gLog.clear();
    Window()->PaletteRedraw(false);
    const std::string expected = "layers 1006, tools 1006, timeline 1006, tabs 1006, actions 1006, audio 1006, "
                                 "switch 1006, main 1000";
    EXPECT_EQ(Joined(gLog).substr(0, expected.size()), expected);
    fTabs.fClosing = nullptr;
}

// The main layer draws the tab of a docked timeline in its background, which
// is made again only when the title changed.
TEST_F(ZavoWndFloatersTest, OnlyADockedTimelineWhoseTitleChangedRebuildsTheBackground)
{
    Window()->fTimelineWnd = &fTimeline;
    const struct {
        bool docked, retitles, rebuilds;
    } kCases[] = {{false, true, false}, {true, false, false}, {true, true, true}};
    for (const auto& entry : kCases) {
        SCOPED_TRACE(std::to_string(entry.docked) + " " + std::to_string(entry.retitles));
        fTimeline.fDocked = entry.docked;
        fTimeline.fRetitles = entry.retitles;
        gLog.clear();
        Window()->PaletteRedraw(false);
        EXPECT_EQ(Joined(gLog),
                  std::string("timeline 1006, ") + (entry.rebuilds ? "main background, " : "") + "main 1000");
    }
}

TEST_F(ZavoWndFloatersTest, AClosingFloaterIsForgottenAndNothingElse)
{
    LoggingPanel exporter("exporter"), batch("batch"), stranger("stranger");
    OpenEveryPanel();
    Window()->fExporterWnd = &exporter;
    Window()->fBatchExportWnd = &batch;
    const std::map<std::string, ZavoPanel*> open = {
        {"layers", &fLayers},   {"tools", &fTools},     {"timeline", &fTimeline}, {"tabs", &fTabs},
        {"style", &fStyle},     {"actions", &fActions}, {"library", &fLibrary},   {"audio", &fAudio},
        {"switch", &fSwitch},   {"exporter", &exporter}, {"batch", &batch},
    };
    const auto Members = [this] {
        return std::map<std::string, ZavoPanel*>{
            {"layers", Window()->fLayerWnd},        {"tools", Window()->fToolWnd},
            {"timeline", Window()->fTimelineWnd},   {"tabs", Window()->fDocumentTabWnd},
            {"style", Window()->fStyleWnd},         {"actions", Window()->fActionWnd},
            {"library", Window()->fLibraryView},    {"audio", Window()->fAudioRecordingWnd},
            {"switch", Window()->fSwitchWnd},       {"exporter", Window()->fExporterWnd},
            {"batch", Window()->fBatchExportWnd},
        };
    };
    gLog.clear();
    Window()->FloaterClosed(&stranger);
    Window()->FloaterClosed(nullptr);
    EXPECT_EQ(Members(), open);
    std::map<std::string, ZavoPanel*> expected = open;
    for (const auto& [name, panel] : open) {
        SCOPED_TRACE(name);
        Window()->FloaterClosed(panel);
        expected[name] = nullptr;
        EXPECT_EQ(Members(), expected);
    }
    EXPECT_TRUE(gLog.empty()) << Joined(gLog);  // the floater closes itself
}

TEST_F(ZavoWndFloatersTest, AClosingPreviewHandsTheFrontToThePreviousOneThenToTheWindow)
{
    LoggingPanel first("first", true), second("second", true), progress("progress", true);
    Window()->fPreviewWnds = {&first, &second};
    Window()->fExportWnds = {&progress};
    const auto Front = [] {
        ProcessEvents();
        return QApplication::activeWindow();
    };
    const auto WidgetOf = [](PF_Wnd* window) { return static_cast<QWidget*>(window->fSystemWindow); };
    progress.fWindow->BringToFront();
    ASSERT_EQ(Front(), WidgetOf(progress.fWindow));

    Window()->FloaterClosed(&second);
    EXPECT_EQ(Window()->fPreviewWnds, std::vector<ZavoPanel*>{&first});
    EXPECT_EQ(Front(), WidgetOf(first.fWindow));

    // An export progress window leaves the front where it is.
    progress.fWindow->BringToFront();
    ASSERT_EQ(Front(), WidgetOf(progress.fWindow));
    Window()->FloaterClosed(&progress);
    EXPECT_TRUE(Window()->fExportWnds.empty());
    EXPECT_EQ(Front(), WidgetOf(progress.fWindow));

    Window()->FloaterClosed(&first);
    EXPECT_TRUE(Window()->fPreviewWnds.empty());
    EXPECT_EQ(Front(), WidgetOf(Window()));
}

// An export window may close by itself while the quit asks it to stop (its
// render ends under the question): the quit asks the next one before closing it.
TEST_F(ZavoWndFloatersTest, AQuitAsksEachExportWindowThatIsStillOpen)
{
    class ClosingUnderItsQuestion : public LoggingPanel {
    public:
        ClosingUnderItsQuestion(std::string name, ZavoWnd* owner) : LoggingPanel(std::move(name)), fOwner(owner) {}
        bool CloseOK() override
        {
            gLog.push_back(fName + " asked");
            fOwner->FloaterClosed(this);
            return true;
        }
        ZavoWnd* fOwner;
    };
    ClosingUnderItsQuestion first("first", Window()), second("second", Window());
    Window()->fExportWnds = {&first, &second};
    gLog.clear();
    ASSERT_TRUE(Window()->CloseOK());
    EXPECT_EQ(Joined(gLog), "second asked, first asked");
    EXPECT_TRUE(Window()->fExportWnds.empty());
}

// The window's end closes the switch selection window, the one panel it still
// holds then; the panels that closed with the window are not touched again.
TEST_F(ZavoWndFloatersTest, TheWindowsEndClosesTheSwitchSelectionWindow)
{
    Window()->fSwitchWnd = &fSwitch;
    PF_Path recent(At("recent.zavo").c_str());
    Window()->fRecentAccess[3] = std::make_unique<PF_SecureAccess>(recent, nullptr, true);
    PF_App::gInputDeviceWnd = Window();
    gLog.clear();
    delete fWindow;
    fWindow = nullptr;
    EXPECT_EQ(Joined(gLog), "switch closed");
    EXPECT_EQ(PF_App::gInputDeviceWnd.load(), nullptr);
}

// The brushes' thumbnails are made on a worker while the window is created.
TEST_F(ZavoWndFloatersTest, TheBrushThumbnailsAreMadeBeforeTheWindowIsUsed)
{
    Window()->ShowStartupSplash();  // none: nothing to do
    auto brush = std::make_unique<M_Brush>((std::string(ZAVO_SOURCE_DIR) + "/resources/samples/tree.png").c_str(), 0);
    ZavoGlobals::BrushList.Add(brush.get());
    Window()->ShowStartupSplash();
    ZavoGlobals::BrushList.RemoveAt(ZavoGlobals::BrushList.Count() - 1);
    ASSERT_TRUE(brush->fThumbnail.HasPixels());
    EXPECT_LE(std::max(brush->fThumbnail.fWidth, brush->fThumbnail.fHeight), 64);
}
