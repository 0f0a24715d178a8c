// LayerWnd: how a layer's file is shown on the desktop, the program's one way
// there: the desktop's file manager selects the file, or its folder opens;
// opening hands the file to its default application. Where the desktop has
// nothing that can do it, an alert names the file.
#include "layerwnd.h"

#include "desktophandoff.h"

std::function<void(const char*)> LayerWnd::sRevealFile = DesktopHandOff::Reveal;
std::function<void(const char*)> LayerWnd::sOpenFile = DesktopHandOff::Open;
