// ZavoWnd: the library panel's window. The window reads what the panel
// remembers (its expanded folders and its split) and has the panel built;
// the panel always opens floating, whatever its docking was.
#include "zavownd.h"

#include "librarypanelstate.h"
#include "pf_app.h"
#include "pf_dockingview.h"
#include "pf_dockingwnd.h"
#include "pf_layer.h"
#include "pf_message.h"
#include "zavocommands.h"

namespace {

PF_DockingView* LibraryView(ZavoLibraryPanel* panel)
{
    return panel ? dynamic_cast<PF_DockingView*>(panel->View()) : nullptr;
}

}  // namespace

bool ZavoWnd::HandleLibraryCommand(PF_Message* message)
{
    switch (message->fWhat) {
    case MainCommand::kWindowLibrary:
        if (fLibraryView)
            CloseLibraryPanel(true);
        else
            BuildLibraryPanel();
        return true;
    case MainCommand::kLibraryButton: {
        // The tool bar's button brings a floating panel forward.
        PF_DockingView* view = LibraryView(fLibraryView);
        if (!fLibraryView)
            BuildLibraryPanel();
        else if (view && view->DockedLayer())
            CloseLibraryPanel(true);
        else if (view && view->FloatingWindow())
            view->FloatingWindow()->BringToFront();
        return true;
    }
    default:
        return false;
    }
}

void ZavoWnd::BuildLibraryPanel()
{
    if (!fParts.library || !PF_App::gApp)
        return;
    PF_Path stateFile = PF_App::gApp->PrefsDir();
    stateFile.Append(LibraryPanelState::kStateFileName);
    const LibraryPanelSetup setup = LibraryPanelState::Read(stateFile, &PF_App::gApp->fPrefs);
    fLibraryView = fParts.library(this, fDoc, setup);
    fReopenLibraryView = false;
    if (PF_DockingView* view = LibraryView(fLibraryView); view && !view->FloatingWindow())
        view->Float();
}

// The scanner stops before the panel's window goes, so that no scan reports
// into a panel that is gone.
void ZavoWnd::CloseLibraryPanel(bool storeDocking)
{
    if (!fLibraryView)
        return;
    if (storeDocking) {
        const PF_DockingView* view = LibraryView(fLibraryView);
        if (PF_App::gApp)
            PF_App::gApp->fPrefs.Set("LibraryDockingView_Docked", view && view->DockedLayer() != nullptr);
        fReopenLibraryView = true;
    }
    fLibraryView->StopScanner();
    ClosePanel(fLibraryView);
}
