#pragma once
// The main layer of the document window on the offscreen harness, with the
// application object, real scripts written into the scratch home and panels
// that dock into the layer.
#include "layerwnd.h"
#include "shippedresources.h"
#include "timelinewnd.h"
#include "zavowndtest.h"

#include "pf_dockingview.h"
#include "scriptmanager.h"
#include "zavo.h"
#include "zavoview.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

// What reaches the window once recording starts; nothing goes further then.
class DispatchWnd : public TestWnd {
public:
    using TestWnd::TestWnd;
    void HandleMessage(PF_Message* message) override
    {
        if (!fRecording) {
            TestWnd::HandleMessage(message);
            return;
        }
        std::string line = "wnd " + std::to_string(message->fWhat);
        if (message->HasKey("path"))
            line += " " + std::string(message->GetString("path").Buffer());
        if (message->GetBool("template"))
            line += " template";
        gLog.push_back(line);
    }
    bool fRecording = false;
};

// A panel of the window whose view docks into the main layer.
class DockPanel : public ZavoLayersPanel {
public:
    DockPanel(const char* className, const char* group, int width, int height)
        : fView(new NamedPanel(className, group))
    {
        fView->SetShape(width, height);
    }
    ~DockPanel() override
    {
        if (fView->DockedLayer())
            fView->DockedLayer()->RemoveChild(fView);
        delete fView;
    }
    void SetDoc(ZavoDoc*, bool) override {}
    void Refresh(int) override {}
    void Close() override {}
    PF_View* View() override { return fView; }
    PF_Point ContentSize() const override { return fContent; }
    bool IsLayerCompsOpen() const override { return false; }
    PF_String FilterText() const override { return ""; }
    void SetFilterText(const char*) override {}
    bool FilterToggle() const override { return false; }
    void SetFilterToggle(bool) override {}
    PF_String ActiveColumn() override { return "Name"; }
    void SetActiveColumn(const char*) override {}
    NamedPanel* fView;
    PF_Point fContent{0, 0};
};

// A timeline whose view docks, with an optional keyframe panel.
class DockTimeline : public RecordingPanel {
public:
    DockTimeline(int width, int height) : fPanel("TimelineWnd", "", width, height) {}
    PF_View* View() override { return fPanel.View(); }
    bool IsDocked() const override { return fPanel.fView->DockedLayer() != nullptr; }
    int Height() const override { return fPanel.fView->Height(); }
    ZavoPanel* KeyframePanel() override { return fKeyframe; }
    DockPanel fPanel;
    ZavoPanel* fKeyframe = nullptr;
};

class MainLayerTest : public ZavoWndTest {
protected:
    void SetUp() override
    {
        ZavoWndTest::SetUp();
        fApp.reset();
        fZavo = std::make_unique<Zavo>();
    }
    void TearDown() override
    {
        if (fWindow) {
            for (int i = 0; i < fWindow->DocumentCount(); ++i)
                fWindow->DocumentAt(i)->fDirty = false;
            ClearPanels();
            delete fWindow;
            fWindow = nullptr;
        }
        fZavo.reset();
        // The tool last used in a view was one of the scripts just freed.
        ZavoView::sLastUsedTool = nullptr;
        ZavoWndTest::TearDown();
    }
    void ClearPanels()
    {
        fWindow->fTimelineWnd = nullptr;
        fWindow->fDocumentTabWnd = nullptr;
        fWindow->fExporterWnd = nullptr;
        fWindow->fBatchExportWnd = nullptr;
        fWindow->fToolWnd = nullptr;
        fWindow->fLayerWnd = nullptr;
        fWindow->fStyleWnd = nullptr;
        fWindow->fActionWnd = nullptr;
    }
    // These tests lay out and dispatch without the timeline the window makes
    // for itself: fakes stand in where a test needs one.
    void OpenWindow()
    {
        ZavoWndTest::OpenWindow();
        DropTimeline();
    }
    // The window as the program makes it, its palette's tools counting among
    // the main layer's relevant tools.
    void OpenPaletteWindow();
    // A tool script of the user's, loaded with the rest into a new document's
    // window and made the current tool; null when it did not load.
    ToolScript* ActivateUserTool(const char* file, const std::string& name, const std::string& extra);
    // A window on a new document, its Layers panel shown.
    LayerWnd* LayersPanelOfANewDocument()
    {
        OpenWindow();
        Send(MainCommand::kFileNew);
        if (!Window()->fLayerWnd)
            Send(MainCommand::kWindowLayers);
        return dynamic_cast<LayerWnd*>(Window()->fLayerWnd);
    }
    DispatchWnd* OpenDispatchWindow()
    {
        auto* window = new DispatchWnd(PF_Rect(0, 0, 1023, 767));
        fWindow = window;
        window->Show();
        DropTimeline();
        return window;
    }
    void DropTimeline()
    {
        if (auto* timeline = dynamic_cast<TimelineWnd*>(fWindow->fTimelineWnd)) {
            fWindow->fTimelineWnd = nullptr;
            if (PF_Layer* layer = timeline->DockedLayer())
                layer->RemoveChild(timeline);
            delete timeline;  // without storing its shape, which the fakes would take
        }
    }
    void Write(const std::string& path, const std::string& text)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path) << text;
    }
    // Loads the scripts written under "scripts/factory".
    ScriptManager& LoadScripts()
    {
        fZavo->fScriptManager = std::make_unique<ScriptManager>();
        fZavo->fScriptManager->SetScriptFolders(At("scripts/factory").c_str(), At("scripts/user").c_str());
        fZavo->fScriptManager->ReloadScripts();
        return *fZavo->fScriptManager;
    }
    // A new document's current view pressed in its middle with the button held,
    // `toolScript` loaded as the only tool and, when `activate`, made the
    // current tool first: the point pressed, for the release.
    QPoint PressTheCanvasWithATool(const std::string& toolScript, bool activate)
    {
        Write(At("scripts/factory/Tool/a.lua"), toolScript);
        OpenWindow();
        LoadScripts();
        Send(MainCommand::kFileNew);
        Layer()->UpdateRelevantTools();
        if (activate)
            Layer()->ActivateTool(Layer()->RelevantTools()[0]);
        const QPoint inside = MiddleOfTheCurrentView();
        Press(CanvasWidget(), inside);
        return inside;
    }
    QWidget* CanvasWidget() { return static_cast<QWidget*>(Window()->fSystemWindow); }
    QPoint MiddleOfTheCurrentView()
    {
        const PF_Rect frame = Layer()->fCurView->LayerFrame();
        return QPoint((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2);
    }
    // Loads the shipped tool scripts, copied under "scripts/factory".
    ScriptManager& LoadFactoryScripts()
    {
        std::filesystem::create_directories(At("scripts"));
        std::filesystem::copy(std::string(ZAVO_SOURCE_DIR) + "/resources/Support/Scripts", At("scripts/factory"),
                              std::filesystem::copy_options::recursive);
        return LoadScripts();
    }
    std::string Global(const char* name)
    {
        PF_String text;
        fZavo->fScriptManager->GetGlobal(name, &text);
        return text.Buffer();
    }
    void SendToLayer(int what)
    {
        PF_Message message(what);
        Layer()->HandleMessage(&message);
    }

    std::unique_ptr<Zavo> fZavo;
};
