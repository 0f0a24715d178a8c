#include "zavoplainwindows.h"

#include "batchexportwnd.h"
#include "exporterlauncher.h"
#include "exporterwnd.h"
#include "pf_app.h"
#include "pf_screenorigin_qt.h"
#include "pf_stringlist.h"
#include "pf_wnd.h"
#include "zavo.h"
#include "zavoeditorwindow.h"
#include "zavownd.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

// In our screen coordinates, which start at the main screen's top left; a
// fixed size without a screen.
PF_Rect ZavoPlainWindows::UsableScreenArea()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return PF_Rect(0, 0, 1279, 799);
    const QRect area = screen->availableGeometry().translated(-PFi_MainScreenOrigin());
    return PF_Rect(area.left(), area.top(), area.right(), area.bottom());
}

ZavoEditorWindow* ZavoPlainWindows::OpenMainWindow(Zavo& app, const char* startupPath)
{
    // The whole usable area of the first screen. The desktop fits the window
    // with its frame into that area when it is maximised; a content of the
    // area's size alone would push the title bar off the screen.
    auto* window = new ZavoWnd(&app, UsableScreenArea());
    window->fLaunchDocPath = PF_Path(startupPath ? startupPath : "");
    window->Show();
    if (auto* view = static_cast<QWidget*>(window->fSystemWindow))
        view->setWindowState(view->windowState() | Qt::WindowMaximized);
    return window;
}

PF_Wnd* ZavoPlainWindows::OpenExportWindow(Zavo& app, PF_Rect frame, bool batch)
{
    if (!batch) {
        auto* exporter = new ExporterWnd(frame, &app, true);
        exporter->fOnClosed = [&app](ExporterWnd* closed) { app.WindowGone(closed); };
        exporter->Show();
        return exporter;
    }
    auto* batchWindow = new BatchExportWnd(frame, &app, true);
    batchWindow->fOnClosed = [&app](BatchExportWnd* closed) { app.WindowGone(closed); };
    batchWindow->Show();
    return batchWindow;
}

void ZavoPlainWindows::DropFiles(PF_Wnd* window, PF_StringList& paths)
{
    window->OnFileDrop(paths, PF_Point(8, 8), 0);
}

bool ZavoPlainWindows::HandToRunningExporter(const PF_StringList& paths)
{
    return ExporterLauncher::HandToRunningExporter(paths);
}

void ZavoPlainWindows::LaunchExporter(const PF_StringList& profiles)
{
    ExporterLauncher launcher;
    launcher.fPaths = &profiles;
    launcher.Launch();
}
