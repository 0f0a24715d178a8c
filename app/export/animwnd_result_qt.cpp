// AnimWnd: how a finished export is shown on the desktop.
#include "animwnd.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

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

}  // namespace

std::function<void(const char*)> AnimWnd::sOpenResult = OpenLocalFile;
std::function<void(const char*)> AnimWnd::sRevealResult = RevealLocalFile;
