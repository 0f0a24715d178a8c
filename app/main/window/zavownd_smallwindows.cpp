// ZavoWnd: the small windows of the Window menu: audio recording, the
// character wizard, the layers panel's settings dialog, the document tabs and
// the switch selection window. Their classes are other parts' own; the
// window opens, places and closes them.
#include "zavownd.h"

#include "mainlayer.h"
#include "pf_app.h"
#include "pf_dockingview.h"
#include "pf_luaconsole.h"
#include "pf_message.h"
#include "pf_screen.h"
#include "zavocommands.h"
#include "zavoglobals.h"

namespace {

PF_DockingView* DockingViewOf(ZavoPanel* panel)
{
    return panel ? dynamic_cast<PF_DockingView*>(panel->View()) : nullptr;
}

void Tell(ZavoPanel* panel, int what)
{
    if (PF_View* view = panel ? panel->View() : nullptr) {
        PF_Message message(what);
        view->HandleMessage(&message);
    }
}

// A quarter of the main screen's usable room in from its top-left corner,
// wherever the window was before.
PF_Point AudioRecordingPlace()
{
    PFScreenInfo screen;
    if (!PF_Screen::ScreenInfoAtIndex(0, &screen))
        return PF_Point(32, 32);
    const PF_Rect& usable = screen.visibleFrame;
    return PF_Point(usable.left + usable.right / 4, usable.top + usable.bottom / 4);
}

}  // namespace

bool ZavoWnd::HandleSmallWindowCommand(PF_Message* message)
{
    switch (message->fWhat) {
    case MainCommand::kWindowAudioRecording:
        ShowOrCloseAudioRecording();
        return true;
    case MainCommand::kWindowCharacterWizard:
        RunCharacterWizard();
        return true;
    case MainCommand::kWindowLayerSettings:
        LayerSettingsCommand();
        return true;
    case MainCommand::kToggleDocumentTabs:
        ShowOrCloseDocumentTabs();
        return true;
    case MainCommand::kWindowSwitchSelection:
        ShowOrCloseSwitchWindow();
        return true;
    case MainCommand::kLuaConsole:
        (void)PF_LuaConsole::Open();
        return true;
    default:
        return false;
    }
}

void ZavoWnd::ShowOrCloseAudioRecording()
{
    if (fAudioRecordingWnd) {
        fReopenAudioRecordingWnd = true;
        ClosePanel(fAudioRecordingWnd);
        return;
    }
    if (!fParts.audioRecording)
        return;
    fAudioRecordingWnd = fParts.audioRecording(this, AudioRecordingPlace());
    fReopenAudioRecordingWnd = false;
}

// The wizard builds into a document: without one it gets a new one. A file
// handed over, a tab chosen or a close asked for while it runs waits for it,
// so that the document it builds into stays open and in front.
void ZavoWnd::RunCharacterWizard()
{
    if (!fDoc)
        OnFileNew();
    if (!fDoc || !fParts.characterWizard)
        return;
    ZavoDoc* doc = fDoc;
    (void)RunHoldingDocuments([this, doc] { return fParts.characterWizard(this, doc); });
}

void ZavoWnd::LayerSettingsCommand()
{
    if (fLayerWnd) {
        Tell(fLayerWnd, fLayerWnd->IsLayerSettingsOpen() ? 5001 : 5000);
        return;
    }
    SendMessage(MainCommand::kWindowLayers);
    Tell(fLayerWnd, 5000);
}

void ZavoWnd::ShowOrCloseDocumentTabs()
{
    if (fDocumentTabWnd) {
        ZavoGlobals::ShowDocumentTabs = false;
        fReopenDocumentTabWnd = true;
        const PF_DockingView* view = DockingViewOf(fDocumentTabWnd);
        const bool docked = view && view->DockedLayer();
        ClosePanel(fDocumentTabWnd);
        if (docked)
            GiveRoomBack();
        if (fMainLayer)
            fMainLayer->ListDocumentEntries();
        return;
    }
    ZavoGlobals::ShowDocumentTabs = true;
    fReopenDocumentTabWnd = false;
    BuildDocumentTabs();
}

// The tabs dock along the top of the main layer, one for each open document
// in the window's order, the current one in front.
void ZavoWnd::BuildDocumentTabs()
{
    if (!fParts.documentTabs || !fMainLayer)
        return;
    fDocumentTabWnd = fParts.documentTabs(this);
    if (!fDocumentTabWnd)
        return;
    if (PF_DockingView* view = DockingViewOf(fDocumentTabWnd))
        view->Dock(fMainLayer, FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT);
    for (int i = 0; i < DocumentCount(); ++i)
        fDocumentTabWnd->AddDocument(DocumentAt(i));
    const int position = fDoc ? fDocumentTabWnd->DocumentPosition(fDoc) : -1;
    if (position >= 0)
        fDocumentTabWnd->ActivateTab(fDocumentTabWnd->TabShowing(position));
    fMainLayer->ListDocumentEntries();
}

// A switch selection window whose window the user closed is left unplaced:
// it goes, so that the next command opens a new one.
void ZavoWnd::DropClosedSwitchWindow()
{
    const PF_DockingView* view = DockingViewOf(fSwitchWnd);
    if (view && !view->DockedLayer() && !view->FloatingWindow())
        ClosePanel(fSwitchWnd);
}

// The switch selection window always opens floating.
void ZavoWnd::ShowOrCloseSwitchWindow()
{
    DropClosedSwitchWindow();
    if (fSwitchWnd) {
        const PF_DockingView* view = DockingViewOf(fSwitchWnd);
        if (PF_App::gApp)
            PF_App::gApp->fPrefs.Set("SwitchWindow_Docked", view && view->DockedLayer() != nullptr);
        fReopenSwitchWnd = true;
        ClosePanel(fSwitchWnd);
        return;
    }
    ZavoSwitchPanel* window = fParts.switchSelection ? fParts.switchSelection(this, fDoc) : nullptr;
    if (!window)
        return;
    window->UpdateLayer(fDoc);
    window->UpdatePreviewFromTimeline(fDoc);
    fSwitchWnd = window;
    fReopenSwitchWnd = false;
    if (PF_DockingView* view = DockingViewOf(window); view && !view->FloatingWindow())
        view->Float();
}
