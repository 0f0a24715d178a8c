// ZavoWnd: the welcome window over the main window.
#include "zavownd.h"

#include "welcomewnd.h"

void ZavoWnd::ShowWelcomeWindow()
{
    WelcomeScreen(this);
}
