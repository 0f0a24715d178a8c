// PF_Layer's toolkit side: the application's main menu.
#include "pf_layer.h"

#include "pf_contentview_qt.h"
#include "pf_nativemenu_qt.h"
#include "pf_wnd.h"

void PF_Layer::PlatformBuildMainMenu()
{
    if (fWindow && fWindow->fSystemWindow)
        PFi_BuildMainMenu(this, static_cast<PFi_ContentView*>(fWindow->fSystemWindow));
}
