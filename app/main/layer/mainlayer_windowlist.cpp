// MainLayer: the secondary windows listed in the Window menu, the notices the
// layer observes and the Preferences command.
#include "mainlayer.h"

#include "apptext.h"
#include "grouplayer.h"
#include "m_bonegroup.h"
#include "ctrlview.h"
#include "pf_audiomixer.h"
#include "pf_dialog.h"
#include "pf_menu.h"
#include "pf_message.h"
#include "pf_messageids.h"
#include "pf_wnd.h"
#include "prefsdlog.h"
#include "scriptinterface.h"
#include "scriptmanager.h"
#include "toolscript.h"
#include "zavo.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavomessageids.h"
#include "zavopanel.h"
#include "zavoview.h"
#include "zavownd.h"

#include <algorithm>

namespace {

PF_String MenuTitle(const PF_Wnd* window)
{
    const PF_String title = window->Title();
    return title.IsEmpty() ? PF_String(AppItemText("/Menus/Window/Untitled=(Untitled)")) : title;
}

}  // namespace

int MainLayer::RunPreferencesDialog(int tab)
{
    return PrefsDlog::Run(Window(), tab);
}

void MainLayer::BringListedWindowToFront(int index)
{
    if (index >= 0 && static_cast<size_t>(index) < fWindowMenuWindows.size())
        fWindowMenuWindows[static_cast<size_t>(index)]->BringToFront();
}

bool MainLayer::RunNotice(int what, PF_Message* message)
{
    switch (what) {
    case PF_MessageId::kWindowShown:
        ListWindow(static_cast<PF_Wnd*>(message->GetPtr("Window")));
        return true;
    case PF_MessageId::kWindowHidden:
        UnlistWindow(static_cast<PF_Wnd*>(message->GetPtr("Window")));
        return true;
    case PF_MessageId::kWindowRetitled:
        RetitleListedWindow(static_cast<PF_Wnd*>(message->GetPtr("Window")));
        return true;
    case AppNotice::kKeyBindingsChanged:
        NameShortcutActions();
        UpdateMenuKeyBindings();
        return true;
    case AppNotice::kTitleChanged:
        RenameDocumentEntry(static_cast<ZavoDoc*>(message->GetPtr("ZavoDoc")));
        StopSoundtrackOutput();
        return true;
    case ZavoMessageId::kUndoAboutToApply:
        StopSoundtrackOutput();
        return true;
    case ZavoMessageId::kActiveBoneChanged:
        RelayBoneGroupChange();
        return true;
    default:
        return false;
    }
}

void MainLayer::ListWindow(PF_Wnd* window)
{
    if (!window || window == Window() || fWindowMenuWindows.size() >= static_cast<size_t>(kMaxListedWindows) ||
        std::find(fWindowMenuWindows.begin(), fWindowMenuWindows.end(), window) != fWindowMenuWindows.end())
        return;
    if (fWindowMenuWindows.empty())
        fWindowMenu->AddItem("", 0, 0, 0, "");
    fWindowMenuWindows.push_back(window);
    fWindowMenu->AddItem(MenuTitle(window).Buffer(), 0, kFirstWindowEntry + static_cast<int>(fWindowMenuWindows.size()) - 1,
                         0, "");
    RebuildMainMenu();
}

// The entries after the hidden one move up, and so do their commands: both
// the menu and its native mirror keep command 21800 + i for entry i.
void MainLayer::UnlistWindow(PF_Wnd* window)
{
    const auto found = std::find(fWindowMenuWindows.begin(), fWindowMenuWindows.end(), window);
    if (!window || found == fWindowMenuWindows.end())
        return;
    const int index = static_cast<int>(found - fWindowMenuWindows.begin());
    const int count = static_cast<int>(fWindowMenuWindows.size());
    const int first = fWindowMenu->CountItems() - count;
    fWindowMenu->RemoveItem(first + index);
    if (count == 1)
        fWindowMenu->RemoveItem(first - 1);  // the separator before the list
    fWindowMenuWindows.erase(found);
    for (int i = index; i < count - 1; ++i)
        fWindowMenu->ItemAt(first + i)->fCommand = kFirstWindowEntry + i;
    RebuildMainMenu();
}

void MainLayer::RetitleListedWindow(PF_Wnd* window)
{
    const auto found = std::find(fWindowMenuWindows.begin(), fWindowMenuWindows.end(), window);
    if (!window || found == fWindowMenuWindows.end())
        return;
    if (PF_MenuItem* item = fWindowMenu->FindItem(kFirstWindowEntry + static_cast<int>(found - fWindowMenuWindows.begin()))) {
        item->fText = MenuTitle(window);
        RebuildMainMenu();
    }
}

// The timeline's refresh evaluates the bone groups again, which posts this
// notice once more: the flag keeps that from coming round again.
void MainLayer::RelayBoneGroupChange()
{
    static bool handlingThisNotification = false;
    ZavoWnd* window = DocumentWindow();
    if (!fDoc || !fDoc->SelLayer() || handlingThisNotification || fPlaying || !window || !window->fTimelineWnd)
        return;
    handlingThisNotification = true;
    PF_Message refresh(AppMessage::kRefreshPanels);
    refresh.Set("kBoneGroupChangedNotification", true);
    if (PF_View* view = window->fTimelineWnd->View())
        view->HandleMessage(&refresh);
    else
        window->fTimelineWnd->Refresh(AppMessage::kRefreshPanels);
    handlingThisNotification = false;
}

void MainLayer::OpenPreferences(PF_Message* message)
{
    const bool openGLWasOff = ZavoGlobals::DisableAllOpenGL;
    int tab = -1;
    message->Get("ActivateTab", &tab);
    PrefsDlog::sColoursChangedLive = [this] { RedrawInInterfaceColours(); };
    (void)RunPreferencesDialog(tab);
    PrefsDlog::sColoursChangedLive = nullptr;
    // OK keeps the colours shown live, Cancel has put back the earlier ones.
    RedrawListedWindows();
    if (ZavoGlobals::DisableAllOpenGL != openGLWasOff)
        FollowOpenGLSetting();
    // The frame field shows the timecode the preferences now ask for, as the
    // end field does, not the one it was last written in.
    if (fDoc)
        ShowFrame(fDoc->CurrentFrame());
    ShowToolDescription();
    PlaceStatusBar();
    DockView(nullptr);
    InitBackground();
    SendMessage(AppMessage::kRedrawViews);
    SendMessage(AppMessage::kRefreshPanels);
    Refresh(PF_Rect(0, 0, Width() - 1, Height() - 1));
    OnLayerChange();
}

// The windows of the Window menu drawn in the interface colours now set.
void MainLayer::RedrawListedWindows()
{
    for (PF_Wnd* window : fWindowMenuWindows) {
        for (int i = 0; i < window->LayerCount(); ++i)
            window->LayerAt(i)->InitBackground();
        window->Redraw(window->ContentBounds());
    }
}

// Those windows and this one with its viewports.
void MainLayer::RedrawInInterfaceColours()
{
    RedrawListedWindows();
    InitBackground();
    SendMessage(AppMessage::kRedrawViews);
    Refresh(PF_Rect(0, 0, Width() - 1, Height() - 1));
}

// The viewports follow the setting at once: their OpenGL views go or come.
void MainLayer::FollowOpenGLSetting()
{
    if (fDoc)
        fDoc->ReleaseGPUTextures();
    const bool useOpenGL = !ZavoGlobals::DisableAllOpenGL;
    for (ZavoView* view : fViews) {
        if (!view)
            continue;
        view->SetUseOpenGL(useOpenGL);
        if (!Window())
            continue;
        if (!useOpenGL)
            view->DestroyNativeView();
        else if (!view->NativeView())
            view->StartOpenGL();
    }
}
