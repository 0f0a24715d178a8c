// ZavoWnd: files handed to the desktop's default application as their paths' bytes:
// nothing of the path reaches a shell.
#include "zavownd.h"

#include "desktophandoff.h"

// A report or a converted file lies where the user would not look for it:
// where nothing can open it, an alert names it.
void ZavoWnd::OpenWithDefaultApplication(const PF_Path& path)
{
    DesktopHandOff::Open(path.Buffer());
}
