#pragma once
// The export windows on the offscreen harness: an application object, alerts
// answered from the queue, and the result, quit and clock seams recorded.
#include "animwnd.h"
#include "media_test_support.h"
#include "pf_alert.h"
#include "pf_alert_qt.h"
#include "pf_app.h"
#include "pf_contentview_qt.h"
#include "pf_layer.h"
#include "pf_modalanswers.h"
#include "pf_progressdialog.h"
#include "pf_qtapplication_fixture.h"
#include "pf_dynamictext.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavorendermgr.h"
#include "zavorenderoptions.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class ExportTestApp : public PF_App {
public:
    ExportTestApp() : PF_App("Zavo", nullptr, false) {}
};

// An application whose "Render Options" support folder is a test folder.
class ConfigsApp : public ExportTestApp {
public:
    explicit ConfigsApp(std::string folder) : fFolder(std::move(folder)) {}
    PF_Path UserSupportFilesFolder(const char* kind) override
    {
        return std::string(kind) == "Render Options" ? PF_Path(fFolder.c_str()) : PF_Path();
    }
    std::string fFolder;
};

class ExportWindowTest : public PF_QtApplicationTest {
protected:
    void SetUp() override
    {
        PF_QtApplicationTest::SetUp();
        fPreviousAlerts = PF_SetAlertHook(nullptr);
        PFi_InstallQtAlerts();
        ZavoGlobals::AssignFreshValues();
        fApp = std::make_unique<ExportTestApp>();
        AnimWnd::sQuitApplication = [this] { ++fQuits; };
        fOpener = AnimWnd::sOpenResult;
        fRevealer = AnimWnd::sRevealResult;
        AnimWnd::sOpenResult = [this](const char* path) { fOpened.push_back(path); };
        AnimWnd::sRevealResult = [this](const char* path) { fRevealed.push_back(path); };
        fAnnouncer = AnimWnd::sAnnounceResult;
        AnimWnd::sAnnounceResult = [this](const char* path, bool playable) {
            fAnnounced.push_back(std::string(path) + (playable ? " playable" : ""));
        };
    }
    void TearDown() override
    {
        AnimWnd::sQuitApplication = nullptr;
        AnimWnd::sOpenResult = fOpener;
        AnimWnd::sRevealResult = fRevealer;
        AnimWnd::sAnnounceResult = fAnnouncer;
        // Windows that closed are deleted by the toolkit's next turn.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ProcessEvents();
        fApp.reset();
        ZavoGlobals::AssignFreshValues();
        PF_SetAlertHook(fPreviousAlerts);
        PF_QtApplicationTest::TearDown();
    }

    // The texts an alert shows, each followed by "|".
    static std::string ShownTexts(const PF_View& view)
    {
        std::string texts;
        for (const PF_View* child : view.Children()) {
            if (const auto* text = dynamic_cast<const PF_DynamicText*>(child))
                texts += std::string(text->Value().Buffer()) + "|";
            texts += ShownTexts(*child);
        }
        return texts;
    }
    // Answers the next alert with its first button, keeping its texts.
    static PF_ModalAnswer RecordAlertTexts(std::string* texts)
    {
        return PF_ModalAnswer::Callback("alert", [texts](PF_ModalRun& run) {
            PF_Wnd* alert = static_cast<PFi_ContentView*>(run.fPanel)->Window();
            texts->clear();
            for (const PF_View* view : alert->LayerAt(0)->Views()) {
                if (const auto* text = dynamic_cast<const PF_DynamicText*>(view))
                    *texts += std::string(text->Value().Buffer()) + "|";
                *texts += ShownTexts(*view);
            }
            run.fPressButton(0);
        });
    }

    // A document of that size whose frames 1 to `frames` render.
    static std::unique_ptr<ZavoDoc> MakeDocument(int width, int height, int frames)
    {
        auto doc = std::make_unique<ZavoDoc>();
        doc->fWidth = width;
        doc->fHeight = height;
        doc->SetStartFrame(1);
        doc->SetEndFrame(frames);
        doc->SetName("clip.zavo");
        return doc;
    }

    static ZavoRenderOptions* MakeOptions(const char* format, const std::string& output, int frames)
    {
        auto* options = new ZavoRenderOptions;
        ZavoRenderMgr::InitRenderOptions(options);
        options->outputFormat = ZavoExportFormat::FromString(format);
        options->savePath = PF_Path(output.c_str());
        options->startFrame = 1;
        options->endFrame = frames;
        return options;
    }

    // Turns the main loop until the window's render thread has ended and been
    // joined, at most `seconds` of real time.
    void WaitForRender(AnimWnd* window, int seconds = 60)
    {
        QElapsedTimer timer;
        timer.start();
        while ((!window->RenderDone() || window->RenderRunning()) && timer.elapsed() < seconds * 1000)
            ProcessEvents();
        ProcessEvents();
    }

    // Closes a window the framework's way and lets the toolkit delete it.
    void CloseWindow(AnimWnd* window)
    {
        window->CloseWhenIdle();
        ProcessEvents();
    }

    // Width, height and frame count of the first video stream, as ffprobe reads them.
    static std::string Probe(const std::string& path)
    {
        bool ok = false;
        const std::string out = media_test::RunProgram({"ffprobe", "-v", "error", "-count_frames", "-select_streams",
                                                        "v:0", "-show_entries", "stream=width,height,nb_read_frames",
                                                        "-of", "csv=p=0", path},
                                                       &ok);
        return ok ? out : "ffprobe failed: " + out;
    }

    std::unique_ptr<ExportTestApp> fApp;
    PF_AlertHook fPreviousAlerts = nullptr;
    int fQuits = 0;
    std::vector<std::string> fOpened;
    std::vector<std::string> fRevealed;
    std::vector<std::string> fAnnounced;  // each notice's file, and whether it plays
    std::function<void(const char*, bool)> fAnnouncer;  // the program's own
    std::function<void(const char*)> fOpener;            // the program's own
    std::function<void(const char*)> fRevealer;          // the program's own
};
