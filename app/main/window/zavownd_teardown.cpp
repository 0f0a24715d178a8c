// ZavoWnd: the refresh that reaches every panel, the bookkeeping of panels and
// windows that close themselves, the start-up splash with the brush thumbnails
// made while it shows, and the window's end.
#include "zavownd.h"

#include "aboutlayer.h"
#include "autosaveowner.h"
#include "m_brush.h"
#include "mainlayer.h"
#include "opendocuments.h"
#include "pf_app.h"
#include "pf_dockingview.h"
#include "pf_keybindingmanager.h"
#include "pf_layer.h"
#include "pf_modalanswers.h"
#include "pf_notificationcenter.h"
#include "pf_pathmodifiednotifier.h"
#include "pf_thread.h"
#include "scriptmanager.h"
#include "zavo.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavodoccontroller.h"
#include "zavoglobals.h"

#include <algorithm>

namespace {

constexpr int kStartupSplashSeconds = 3;

PF_String TitleOf(ZavoPanel* panel)
{
    const auto* view = dynamic_cast<const PF_DockingView*>(panel ? panel->View() : nullptr);
    return view ? view->Title() : PF_String();
}

// The window that shows the panel: its floating window, or the window it is docked in.
PF_Wnd* WindowOf(ZavoPanel* panel)
{
    PF_View* view = panel ? panel->View() : nullptr;
    PF_Layer* layer = view ? view->Layer() : nullptr;
    return layer ? layer->Window() : nullptr;
}

template <class Panel>
void Forget(ZavoPanel* floater, Panel*& member)
{
    if (member && static_cast<ZavoPanel*>(member) == floater)
        member = nullptr;
}

// Removes the first occurrence; true when there was one.
bool RemoveFrom(std::vector<ZavoPanel*>& list, ZavoPanel* floater)
{
    const auto found = std::find(list.begin(), list.end(), floater);
    if (found == list.end())
        return false;
    list.erase(found);
    return true;
}

}  // namespace

// The timeline's title shows in the tab of a docked timeline, which the main
// layer draws in its background.
void ZavoWnd::PaletteRedraw(bool timeline)
{
    if (fMainLayer)
        fMainLayer->UpdateSoundMixer();
    // Each pointer is read as its turn comes: a panel's refresh may close
    // another panel, which the window then forgets.
    const auto refresh = [](ZavoPanel* panel) {
        if (panel)
            panel->Refresh(AppMessage::kRefreshPanels);
    };
    refresh(fLayerWnd);
    refresh(fToolWnd);
    const PF_String title = TitleOf(fTimelineWnd);
    if (fTimelineWnd)
        fTimelineWnd->Refresh(timeline ? AppMessage::kRefreshKeys : AppMessage::kRefreshPanels);
    refresh(fDocumentTabWnd);
    refresh(fStyleWnd);
    refresh(fActionWnd);
    refresh(fLibraryView);
    refresh(fAudioRecordingWnd);
    refresh(fSwitchWnd);
    refresh(fPoseBlendDlog);
    if (fTimelineWnd && fMainLayer && fTimelineWnd->IsDocked() && !(TitleOf(fTimelineWnd) == title)) {
        fMainLayer->InitBackground();
        fMainLayer->Refresh(PF_Rect(0, 0, fMainLayer->Width(), fMainLayer->Height()));
    }
    if (fMainLayer)
        fMainLayer->SendMessage(AppMessage::kRefreshMainLayer);
}

void ZavoWnd::FloaterClosed(ZavoPanel* floater)
{
    if (!floater)
        return;
    Forget(floater, fExporterWnd);
    Forget(floater, fBatchExportWnd);
    Forget(floater, fLayerWnd);
    Forget(floater, fToolWnd);
    Forget(floater, fTimelineWnd);
    Forget(floater, fStyleWnd);
    Forget(floater, fActionWnd);
    Forget(floater, fLibraryView);
    Forget(floater, fAudioRecordingWnd);
    if (RemoveFrom(fPreviewWnds, floater)) {
        PF_Wnd* next = fPreviewWnds.empty() ? this : WindowOf(fPreviewWnds.back());
        if (next)
            next->BringToFront();
    }
    RemoveFrom(fExportWnds, floater);
    // Every command closes the tabs after forgetting them: still held, the
    // user closed their window, which hides them as the View menu item does.
    const bool tabsClosed = fDocumentTabWnd && static_cast<ZavoPanel*>(fDocumentTabWnd) == floater;
    if (tabsClosed)
        ZavoGlobals::ShowDocumentTabs = false;
    Forget(floater, fDocumentTabWnd);
    // Without the tabs the View menu lists the documents in their own order.
    if (tabsClosed && fMainLayer)
        fMainLayer->ListDocumentEntries();
    Forget(floater, fSwitchWnd);
}

long StartupPrep(void*)
{
    for (int i = 0; i < ZavoGlobals::BrushList.Count(); ++i)
        static_cast<M_Brush*>(ZavoGlobals::BrushList.ItemAt(i))->Thumbnail();
    return 0;
}

// Every brush guards its own images, so drawing may ask for a thumbnail
// while the worker makes it. The splash runs the loop meanwhile, so the
// program answers while the thumbnails are made; it shows even when the
// worker cannot start.
void ZavoWnd::ShowStartupSplash()
{
    const pthread_t thread = PF_StartThread(StartupPrep, this);
    if (PF_ModalAnswers::SplashShows())
        AboutBox(this, kStartupSplashSeconds);
    if (thread != 0)
        pthread_join(thread, nullptr);
}

// Closing the window has closed the documents' panels and asked the
// documents; what is left here is what the window alone owns.
ZavoWnd::~ZavoWnd()
{
    ZavoGlobals::SetMissingMediaHandler(nullptr);
    PF_NotificationCenter::DefaultCenter()->RemoveObserver(this, nullptr);
    PF_PathModifiedNotifier::sharedNotifier()->RemoveWatcher(this);
    PF_KeyBindingManager::ForgetHandler(this);
    ClosePanel(fSwitchWnd);
    if (PF_App::gInputDeviceWnd == this)
        PF_App::gInputDeviceWnd = nullptr;
    if (PF_Lua::gMainWnd == this) {
        PF_Lua::gMainWnd = nullptr;
        PF_Lua::gMainLayer = nullptr;
    }
    // The layer's views point at the documents: they go first.
    while (LayerCount() > 0)
        RemoveLayer(LayerAt(LayerCount() - 1));
    delete fMainLayer;
    fMainLayer = nullptr;
    // The controller forgets the documents before they go.
    for (const auto& doc : fDocs) {
        ZavoDocController::sharedController()->closeDocument(doc.get());
        OpenDocuments::Closed(doc.get());
    }
    fDocs.clear();
    DeleteOwnAutosaves();
    while (!fDocStates.empty())
        fDocStates.erase(fDocStates.begin());
    for (std::unique_ptr<PF_SecureAccess>& access : fRecentAccess)
        access.reset();
    if (fApp)
        fApp->WindowGone(this);
}
