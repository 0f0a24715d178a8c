#include "zavownd.h"

#include "apptext.h"
#include "autosavebackups.h"
#include "autosaveowner.h"
#include "mainlayer.h"
#include "modalwindows.h"
#include "ctrlview.h"
#include "statusbar.h"
#include "pf_checkbox.h"
#include "pf_floatingpanelplacement.h"
#include "pf_app.h"
#include "pf_appdelegate.h"
#include "pf_font.h"
#include "pf_layer.h"
#include "pf_layoutview.h"
#include "pf_message.h"
#include "pf_messageids.h"
#include "pf_notificationcenter.h"
#include "pf_pathmodifiednotifier.h"
#include "pf_popupdialog.h"
#include "pf_screen.h"
#include "pf_staticpicture.h"
#include "pf_tabview.h"
#include "pf_toolbar.h"
#include "scriptmanager.h"
#include "zavo.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavodoccontroller.h"
#include "zavoglobals.h"
#include "zavolayer.h"
#include "zavomessageids.h"
#include "zavopanel.h"
#include "zavoview.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include <sys/stat.h>

namespace {

constexpr int kMaxSize = 8192;

bool IsFolder(const PF_Path& path)
{
    struct stat info;
    return !path.IsEmpty() && stat(path.Buffer(), &info) == 0 && S_ISDIR(info.st_mode);
}

int ViewWidth(const PF_View* view)
{
    return view ? view->Width() : 0;
}

// Floating panels open over the canvas, clear of the menu bar, the bars and
// the docked panels around it.
// A strings file may give an empty base, which every name begins with, or one
// with a slash, which no file name may hold: the English base stands in.
// A file name holds at most 255 bytes: the base leaves room for a blank,
// a count and the extension.
constexpr size_t kLongestUntitledBase = 200;

// New documents are saved under their name: a base that would make it hidden,
// reach into a folder or outgrow a file name is not taken.
PF_String UntitledBase()
{
    const char* base = AppText("/Windows/Main/Untitled=Untitled");
    const bool bearable = *base && *base != '.' && !std::strchr(base, '/') && std::strlen(base) <= kLongestUntitledBase;
    return bearable ? PF_String(base) : PF_String("Untitled");
}

PF_Rect CanvasAreaOnScreen(const PF_Wnd& owner)
{
    const auto* window = dynamic_cast<const ZavoWnd*>(&owner);
    const MainLayer* layer = window ? window->fMainLayer : nullptr;
    if (!layer)
        return PF_Rect();
    const PF_Point origin = owner.GetLocation();
    const PF_Rect area = layer->ViewportBounds();
    const int dx = origin.x + layer->Frame().left, dy = origin.y + layer->Frame().top;
    return PF_Rect(area.left + dx, area.top + dy, area.right + dx, area.bottom + dy);
}

}  // namespace

ZavoWnd::ZavoWnd(Zavo* app, PF_Rect frame)
    : PF_Wnd(gZavoAppName.IsEmpty() ? "Zavo" : gZavoAppName.Buffer(), frame, true, 0, nullptr), fApp(app)
{
    fLocationKey = "ZavoWnd";
    fShapeKey = "ZavoWnd";
    PF_FloatingPanelPlacement::sFreeArea = CanvasAreaOnScreen;
    fUntitledName = UntitledBase();
    if (PF_App::gApp) {
        fAutosaveDir = PF_App::gApp->StateDir();
        fAutosaveDir.Append("Autosave");
        AutosaveBackups::CreatePrivateFolder(fAutosaveDir);
        // Earlier versions kept their autosaves with the preferences.
        fFormerAutosaveDir = PF_App::gApp->PrefsDir();
        fFormerAutosaveDir.Append("Autosave");
    }
    LoadRecentFilesFromPrefs();
    fActivityWatch.Start();
    PrepareForOpenGLViews();
    for (const int notice : {AppNotice::kDocumentActivated, MainCommand::kRequestSave, MainCommand::kRequestRevert,
                             AppNotice::kDocumentClosed, ZavoMessageId::kMediaPathChanged, PF_MessageId::kDialogClosed,
                             MainCommand::kRequestExportAnimation, MainCommand::kRequestExportAnimationAgain,
                             MainCommand::kRequestQueueExport, MainCommand::kRequestBatchExport,
                             ZavoMessageId::kCurrentFrameChanged, ZavoMessageId::kLayerChanged})
        PF_NotificationCenter::DefaultCenter()->AddObserver(this, notice);
    ZavoGlobals::SetMissingMediaHandler(this);
}

std::function<void()> ZavoWnd::sPostQuitRequest = [] { PF_PostQuitRequest(); };

const char* ZavoWnd::ClassName() const { return "ZavoWnd"; }

bool ZavoWnd::IsSubClassOf(const char* name) const
{
    return (name && strcmp(name, "ZavoWnd") == 0) || PF_Wnd::IsSubClassOf(name);
}

MainLayer* ZavoWnd::MakeMainLayer(PF_Rect rect)
{
    auto* layer = new MainLayer(rect);
    PF_Lua::gMainLayer = layer;  // scripts' refreshes and playback stops go to it
    return layer;
}

// The first Show builds the content: the scripts, then the main layer over
// the whole content area.
void ZavoWnd::Show()
{
    PF_Wnd::Show();
    if (ZavoGlobals::LaunchInFullScreenMode && FullScreenBehaviour() == kFullScreenPrimary && !IsFullScreen())
        ToggleFullScreen();
}

void ZavoWnd::OnCreate()
{
    PF_Wnd::OnCreate();
    ShowStartupSplash();
    FitToFirstScreen();
    EnableFullScreen(true);
    // Scripts reach the interface through this window, from their loading on.
    PF_Lua::gMainWnd = this;
    if (fApp && fApp->fScriptManager) {
        fApp->SetScriptFolders();
        fApp->fScriptManager->ReloadScripts();
    }
    const PF_Rect content = ContentBounds();
    fMainLayer = MakeMainLayer(PF_Rect(0, 0, content.right - content.left, content.bottom - content.top));
    AddLayer(fMainLayer, false, false, false);
    // The menus take the keys of the set loaded before the window existed.
    fMainLayer->UpdateMenuKeyBindings();
}

// A stored shape larger than the first screen's usable area is clipped to it
// and moved to the area's edge in the clipped directions.
void ZavoWnd::FitToFirstScreen()
{
    PFScreenInfo screen;
    if (!PF_Screen::ScreenInfoAtIndex(0, &screen))
        return;
    const PF_Rect content = ContentBounds();
    const int width = content.right - content.left + 1, height = content.bottom - content.top + 1;
    const int usableWidth = screen.visibleFrame.right - screen.visibleFrame.left;
    const int usableHeight = screen.visibleFrame.bottom - screen.visibleFrame.top;
    if (width <= usableWidth && height <= usableHeight)
        return;
    SetContentSize(std::min(width, usableWidth), std::min(height, usableHeight));
    PF_Point location = GetLocation();
    if (width > usableWidth)
        location.x = screen.visibleFrame.left;
    if (height > usableHeight)
        location.y = screen.visibleFrame.top;
    MoveTo(location);
}

void ZavoWnd::AddLayer(PF_Layer* layer, bool popup, bool noActivate, bool titledPopup)
{
    PF_Wnd::AddLayer(layer, popup, noActivate, titledPopup);
    if (!fMainLayer)
        return;
    for (ZavoView* view : fMainLayer->fViews) {
        if (view)
            view->UILayerChange();
    }
}

// --- Closing ---

void ZavoWnd::StorePanelsOpen()
{
    if (!PF_App::gApp)
        return;
    PF_Message& prefs = PF_App::gApp->fPrefs;
    prefs.Set("KeyframeDlog_Open", fTimelineWnd && fTimelineWnd->IsKeyframePanelOpen());
    prefs.Set("StyleWnd_Open", fStyleWnd != nullptr);
    prefs.Set("LibraryDockingView_Open", fLibraryView != nullptr);
    if (fLibraryView)
        fLibraryView->StoreState();
    prefs.Set("PoseBlendDlog_Open", fPoseBlendDlog != nullptr);
    prefs.Set("ActionWnd_Open", fActionWnd != nullptr);
    prefs.Set("LayerCompsView_Open", fLayerWnd && fLayerWnd->IsLayerCompsOpen());
    prefs.Set("SwitchWnd_Open", fSwitchWnd != nullptr);
}

// A quit that does not happen leaves every document open as changed as it
// was, also one whose changes a script's Quit took off unasked; a quit only
// put off keeps them off until it comes.
bool ZavoWnd::CloseOK()
{
    if (CloseEverything())
        return true;
    if (!fQuitDeferred)
        GiveBackChangesDroppedByQuit();
    return false;
}

void ZavoWnd::GiveBackChangesDroppedByQuit()
{
    for (const std::unique_ptr<ZavoDoc>& doc : fDocs) {
        if (std::exchange(doc->fChangesDroppedByQuit, false))
            doc->fDirty = true;
    }
}

// Every document is asked in turn, then the export windows. Both the
// exporter and the batch export window are asked: a batch that runs must not
// die with the program unasked.
bool ZavoWnd::CloseEverything()
{
    for (int i = 1; i < LayerCount(); ++i) {
        if (LayerAt(i)->IsModal())
            return false;
    }
    // An open, a save or an FBX export in progress ends first; the quit
    // follows it, also when the desktop asked for it and asks no more.
    if (fBusy > 0 || fFbxProgressWnd) {
        fQuitDeferred = true;
        return false;
    }
    if (IsModal())
        return false;
    StorePanelsOpen();
    while (fDoc) {
        if (!OnFileClose() && fDoc)
            return false;
    }
    while (!fExportWnds.empty()) {
        // The stop question turns the main loop, where a window may close by
        // itself and leave the list: only the one asked is closed here.
        ZavoPanel* window = fExportWnds.back();
        if (!window->CloseOK())
            return false;
        if (std::erase(fExportWnds, window))
            window->Close();
    }
    for (ZavoPanel** window : {&fExporterWnd, &fBatchExportWnd}) {
        if (*window && !(*window)->CloseOK())
            return false;
    }
    ClosePanel(fExporterWnd);
    ClosePanel(fBatchExportWnd);
    return true;
}

void ZavoWnd::OnClose()
{
    ZavoGlobals::LaunchInFullScreenMode = IsFullScreen();
    ClosePanel(fPoseBlendDlog);
    ClosePanel(fLayerWnd);
    ClosePanel(fToolWnd);
    ClosePanel(fTimelineWnd);
    ClosePanel(fStyleWnd);
    ClosePanel(fActionWnd);
    ClosePanel(fLibraryView);
    ClosePanel(fAudioRecordingWnd);
    for (std::vector<ZavoPanel*>* windows : {&fPreviewWnds, &fExportWnds}) {
        while (!windows->empty()) {
            ZavoPanel* window = windows->back();
            windows->pop_back();
            window->Close();
        }
    }
    ClosePanel(fDocumentTabWnd);
    ClosePanel(fSwitchWnd);
    PF_Wnd::OnClose();
}

// --- Size limits ---

void ZavoWnd::GetMinMaxSize(PF_Point* min, PF_Point* max)
{
    *max = PF_Point(kMaxSize, kMaxSize);
    if (!fMainLayer) {
        *min = PF_Point(300, 200);
        return;
    }
    const MainLayer& layer = *fMainLayer;
    int width = ViewWidth(layer.fPlaybackBar);
    if (layer.fLayerGroupTabs->TabCount() > 0)
        width += 5 + layer.fLayerGroupTabs->Width();
    width += ViewWidth(layer.fQualityButton) + ViewWidth(layer.fCurvesPicture) +
             ViewWidth(layer.fShowCurvesCheck) + ViewWidth(layer.fViewportBar) + 40;
    const PF_Font* small = PF_App::gBoldSmallFont;
    const int smallLine = small ? small->LineToLineHeight() : 14;
    int middle = 64;
    if (layer.fStyleGroupTabs->TabCount() > 0)
        middle = std::max(middle, layer.fStyleGroupTabs->Frame().bottom - layer.fStyleGroupTabs->Frame().top -
                                      smallLine - 2);
    for (int i = 0; i < layer.fToolGroupTabs->TabCount(); ++i)
        middle = std::max(middle, layer.fToolGroupTabs->ContentView(i)->Height());
    int height = (fDocumentTabWnd ? fDocumentTabWnd->Height() : 0) + layer.fTopBar->Height() +
                 (layer.fStatusBar ? layer.fStatusBar->Height() : 0) + middle + smallLine + 3 +
                 layer.fBottomBar->Height();
    if (fTimelineWnd && fTimelineWnd->IsDocked())
        height += 5 + fTimelineWnd->Height();
    *min = PF_Point(width, height);
}

// --- Activation and hand-over ---

void ZavoWnd::OnActivateWindow()
{
    PF_Wnd::OnActivateWindow();
    // A save's or an export's worker may be reading the layers, a dialog may
    // hold them: the changed media are taken once it has ended.
    if (fBusy > 0 || ModalRunIsUp()) {
        WhenNoModalRunIsUp(this, [this] { TakeChangesAsTheWindowComesForward(); });
        return;
    }
    TakeChangesAsTheWindowComesForward();
}

void ZavoWnd::TakeChangesAsTheWindowComesForward()
{
    if (!fDoc)
        return;
    if (TakeExternalChanges(fDoc))
        SendMessage(AppMessage::kRefreshPanels);
    else if (fLayerWnd)
        fLayerWnd->Refresh(AppMessage::kRefreshLayersPanel);
    SendMessage(AppMessage::kRedrawViews);
    OpenDeferredFiles();  // handed over, closed or a quit asked for while changed media decoded
}

// Keys held as the window goes to the back are released in another window.
void ZavoWnd::OnDeactivateWindow()
{
    PF_Wnd::OnDeactivateWindow();
    if (fMainLayer)
        fMainLayer->ForgetHeldSpaceBar();
}

// Data that does not begin with the marker is not meant for this window. An
// empty component is passed on: the open reports it as a file it cannot open.
void ZavoWnd::OnCopyData(const char* data, int length)
{
    if (!data || length < 0)
        return;
    const std::string text(data, static_cast<size_t>(length));
    if (text.compare(0, strlen(kOpenFilesMarker), kOpenFilesMarker) != 0)
        return;
    size_t end = text.find('\t');
    while (end != std::string::npos) {
        const size_t start = end + 1;
        end = text.find('\t', start);
        const std::string path = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        OpenFile(path.c_str(), false);
    }
}

// --- Start-up services ---

void ZavoWnd::RenameCurrentDocument(const char* name, bool recovered)
{
    if (!fDoc)
        return;
    // A recovered document goes back to its own file where the autosave names
    // it and its folder is still there; Save then writes it there.
    const PF_Path own = fDoc->fAutosavedFrom;
    fDoc->fAutosavedFrom = PF_Path();
    if (recovered && !own.IsEmpty() && IsFolder(own.Parent())) {
        fDoc->SetPath(own.Buffer());
        fDoc->SetName(own.Name().Buffer());
    } else {
        fDoc->SetPath("");
        fDoc->SetName(name);
    }
    if (recovered)
        fDoc->SetDirty();
    UpdateDocumentTitle(fDoc);
    SetApplicationTitle(fDoc->Name().Buffer());
    UpdateAutosavePath();
}

void ZavoWnd::ShowCurrentDocumentFromStart()
{
    if (!fDoc)
        return;
    fDoc->SetCurFrame(0, false, kMuteHonoured);
    SendMessage(AppMessage::kRedrawViews);
}

void ZavoWnd::StartAutosaveTimer()
{
    if (fAutosaveTimer == 0)
        fAutosaveTimer = SetTimer(1.0f, this, MainCommand::kAutosaveTick, nullptr);
}

void ZavoWnd::SendPanelCommand(int command, bool toMainLayer, bool noTabRestore)
{
    PF_Message message(command);
    if (noTabRestore)
        message.Set("no_tab_restore", true);
    if (toMainLayer && fMainLayer)
        fMainLayer->HandleMessage(&message);
    else
        HandleMessage(&message);
}
