// AnimWnd: how a finished export is shown on the desktop.
#include "animwnd.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>

#include <string>

namespace {

void OpenLocalFile(const char* path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromUtf8(path)));
}

// The desktop has no common way to select a file in a file viewer: its
// folder opens instead.
void RevealLocalFile(const char* path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(QString::fromUtf8(path)).absolutePath()));
}

// The window is being deleted: the notice waits for the main loop's next turn.
void AnnounceWhenIdle(const char* path, bool playable)
{
    QTimer::singleShot(0, QCoreApplication::instance(),
                       [file = std::string(path), playable] { AnimWnd::AnnounceResult(file.c_str(), playable); });
}

}  // namespace

std::function<void(const char*, bool)> AnimWnd::sAnnounceResult = AnnounceWhenIdle;
std::function<void(const char*)> AnimWnd::sOpenResult = OpenLocalFile;
std::function<void(const char*)> AnimWnd::sRevealResult = RevealLocalFile;
