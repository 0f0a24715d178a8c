#pragma once
// The render preview window, its cache and the File menu's export and import
// commands on the offscreen harness: an application object whose custom
// content folder lies in the scratch folder, alerts answered from the queue.
#include "pf_alert.h"
#include "pf_alert_qt.h"
#include "pf_app.h"
#include "pf_beep.h"
#include "pf_qtapplication_fixture.h"
#include "zavodoc.h"
#include "zavoglobals.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>

#include <filesystem>
#include <memory>
#include <string>

// The Qt alerts bring the system beep with them; the tests count it instead.
inline int gRenderBeeps = 0;

class ContentFolderApp : public PF_App {
public:
    ContentFolderApp() : PF_App("Zavo", nullptr, false) {}
    PF_Path UserSupportFilesFolder(const char* name) override
    {
        PF_Path folder(fContentFolder.c_str());
        if (name && *name && !folder.IsEmpty())
            folder.Append(name);
        return folder;
    }
    std::string fContentFolder;  // empty: no custom content folder
};

class RenderPreviewTest : public PF_QtApplicationTest {
protected:
    void SetUp() override
    {
        PF_QtApplicationTest::SetUp();
        fPreviousAlerts = PF_SetAlertHook(nullptr);
        PFi_InstallQtAlerts();
        gRenderBeeps = 0;
        PF_SetBeepHook([] { ++gRenderBeeps; });
        ZavoGlobals::AssignFreshValues();
        ZavoGlobals::DisableAllOpenGL = true;
        fApp = std::make_unique<ContentFolderApp>();
        std::filesystem::create_directories(At("content"));
        // The pattern behind the picture, as the program ships it.
        std::filesystem::create_directories(At("resources/Images"));
        std::filesystem::copy_file(std::string(ZAVO_SOURCE_DIR) + "/resources/Images/checkerboard.png",
                                   At("resources/Images/checkerboard.png"));
        fApp->fContentFolder = At("content");
    }
    void TearDown() override
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ProcessEvents();
        fApp.reset();
        ZavoGlobals::AssignFreshValues();
        PF_SetAlertHook(fPreviousAlerts);
        PF_QtApplicationTest::TearDown();
    }

    static std::unique_ptr<ZavoDoc> MakeDocument(int width, int height)
    {
        auto doc = std::make_unique<ZavoDoc>();
        doc->fWidth = width;
        doc->fHeight = height;
        doc->SetName("Untitled-1");
        return doc;
    }

    // Turns the main loop until `done` holds, at most `seconds` of real time.
    template <class Predicate>
    static bool WaitUntil(Predicate done, int seconds = 60)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < seconds * 1000)
            ProcessEvents();
        ProcessEvents();
        return done();
    }

    std::string CacheFolder() const { return At("content/Render Cache"); }

    std::unique_ptr<ContentFolderApp> fApp;
    PF_AlertHook fPreviousAlerts = nullptr;
};
