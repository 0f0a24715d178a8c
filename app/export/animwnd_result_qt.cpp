// AnimWnd: how a finished export is shown on the desktop.
#include "animwnd.h"

#include "desktophandoff.h"

#include <QCoreApplication>
#include <QTimer>

#include <string>

namespace {

// The window is being deleted: the notice waits for the main loop's next turn.
void AnnounceWhenIdle(const char* path, bool playable)
{
    QTimer::singleShot(0, QCoreApplication::instance(),
                       [file = std::string(path), playable] { AnimWnd::AnnounceResult(file.c_str(), playable); });
}

}  // namespace

std::function<void(const char*, bool)> AnimWnd::sAnnounceResult = AnnounceWhenIdle;
// The program's one way to the desktop, which the Help and Project commands
// use too; an alert names the file where nothing on the desktop can take it.
std::function<void(const char*)> AnimWnd::sOpenResult = DesktopHandOff::Open;
std::function<void(const char*)> AnimWnd::sRevealResult = DesktopHandOff::Reveal;
