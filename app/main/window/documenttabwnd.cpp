#include "documenttabwnd.h"

#include "apptext.h"
#include "desktoprequests.h"
#include "mainlayer.h"
#include "pf_app.h"
#include "pf_colorops.h"
#include "pf_font.h"
#include "pf_graphics.h"
#include "pf_layoutview.h"
#include "pf_menu.h"
#include "pf_message.h"
#include "pf_notificationcenter.h"
#include "pf_smartalert.h"
#include "pf_tabbar.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavownd.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr unsigned int kFollow = FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT;

PF_Rect PanelFrame()
{
    const double fontHeight = PF_App::gRegularFont ? PF_App::gRegularFont->FontHeight() : 11;
    return PF_Rect(32, 32, 632, 38 + static_cast<int>(std::lround(fontHeight / 11.0 * 20.0)));
}

void Post(int notice, ZavoDoc* doc)
{
    PF_Message message(notice);
    message.SetPtr("ZavoDoc", doc);
    PF_NotificationCenter::DefaultCenter()->PostNotification(message);
}

bool HasPreviousExportSettings(const ZavoDoc* doc)
{
    return doc->fExportSettings.fLoaded;
}

}  // namespace

DocumentTabWnd::DocumentTabWnd(ZavoWnd* owner)
    : PF_DockingView(AppText("/Windows/DocumentTab/Title=Open Documents"), PanelFrame(), false, 6, owner,
                     "DocumentTabWnd"),
      fOwner(owner)
{
    fLayout = new PF_LayoutView(0, 0, PF_Point(0, 0), kFollow);
    fTabBar = MakeTabBar();
    fLayout->AddChild(fTabBar);
    AddChild(fLayout);
    if (owner)
        fTimer = owner->SetTimer(1.0f, this, kRefreshMarks, nullptr);
}

DocumentTabWnd::~DocumentTabWnd()
{
    StopTimer();
}

PF_TabBar* DocumentTabWnd::MakeTabBar()
{
    auto* bar = new PF_TabBar(kActiveTabChanged, kFollow, kCloseBox, kContextClick, true);
    bar->fDragReorder = true;
    bar->fReorderMessage = kTabOrderChanged;
    return bar;
}

void DocumentTabWnd::StopTimer()
{
    if (fTimer != 0 && fOwner)
        fOwner->KillTimer(fTimer);
    fTimer = 0;
}

// The user closed the floating window: the window forgets the panel, which
// goes with it instead of staying behind, unplaced, in no one's hands.
void DocumentTabWnd::OnClose()
{
    StopTimer();
    if (fOwner)
        fOwner->FloaterClosed(this);
    Discard();
}

// The strip is as high as its tabs whatever shape is asked for: a stored
// docked shape comes back no lower than a panel's smallest stored size,
// far higher than the tabs.
void DocumentTabWnd::SetShape(int width, int)
{
    const PF_Rect frame = PanelFrame();
    PF_DockingView::SetShape(width, frame.bottom - frame.top + 1);
    if (!fLayout)
        return;
    LayOutBar(width);
}

// The bar is as wide as its tabs, but never wider than the strip: tabs that
// do not fit go into the bar's menu of the others.
void DocumentTabWnd::LayOutBar(int width)
{
    fLayout->SetShape(width, fLayout->PF_View::Height());
    fLayout->DoLayout();
    if (fTabBar->PF_View::Width() > width)
        fTabBar->SetShape(width, fTabBar->PF_View::Height());
}

// The bar is only as wide as its tabs: the rest of the strip, and the place of
// a tab just closed, is the panel's own to clear.
void DocumentTabWnd::InitBackground()
{
    if (PF_Graphics* g = ViewGraphics())
        g->Clear(PF_ColorOps::WindowBackground);
    PF_DockingView::InitBackground();
}

void DocumentTabWnd::ShowLayout()
{
    LayOutBar(PF_View::Width());
    InitBackground();
    PF_View::Refresh();
}

// --- The documents ---

ZavoDoc* DocumentTabWnd::DocumentAt(int index) const
{
    return index >= 0 && index < static_cast<int>(fDocs.size()) ? fDocs[static_cast<size_t>(index)] : nullptr;
}

int DocumentTabWnd::DocumentPosition(ZavoDoc* doc) const
{
    const auto found = std::find(fDocs.begin(), fDocs.end(), doc);
    return found == fDocs.end() ? -1 : static_cast<int>(found - fDocs.begin());
}

int DocumentTabWnd::KeyAtPosition(int tab) const
{
    return tab >= 0 && tab < fTabBar->TabCount() ? fTabBar->TabId(tab) : -1;
}

int DocumentTabWnd::TabShowing(int position) const
{
    for (int tab = 0; tab < fTabBar->TabCount(); ++tab) {
        if (fTabBar->TabId(tab) == position)
            return tab;
    }
    return -1;
}

void DocumentTabWnd::AddDocument(ZavoDoc* doc)
{
    if (!doc || fDocs.size() >= static_cast<size_t>(kMaxDocuments) || DocumentPosition(doc) >= 0)
        return;
    fDocs.push_back(doc);
    const int key = static_cast<int>(fDocs.size()) - 1;
    fTabBar->AddTab(doc->Name().Buffer(), key);
    fTabBar->SetTabIsDirty(key, doc->fDirty);
    ShowLayout();
}

// The tab bar cannot lose a tab, so the panel builds a new bar with the
// others, in their order, with their marks. The old bar may be the one whose
// close box asked for this: it leaves the panel now and goes once its event
// is over.
void DocumentTabWnd::RemoveDocument(ZavoDoc* doc)
{
    const int removed = DocumentPosition(doc);
    if (removed < 0)
        return;
    const int removedTab = TabShowing(removed);
    const int active = fTabBar->ActiveTab();
    PF_TabBar* bar = MakeTabBar();
    for (int tab = 0; tab < fTabBar->TabCount(); ++tab) {
        const int key = fTabBar->TabId(tab);
        if (key == removed)
            continue;
        const int newKey = key > removed ? key - 1 : key;
        bar->AddTab(fTabBar->TabLabel(tab).Buffer(), newKey);
        bar->SetTabIsDirty(newKey, fTabBar->IsTabDirty(tab));
    }
    fLayout->RemoveChild(fTabBar);
    fRetiredBars.emplace_back(fTabBar);
    fTabBar = bar;
    fLayout->AddChild(fTabBar);
    fDocs.erase(fDocs.begin() + removed);
    // A context menu still up keeps to its document, or acts on none once it went.
    if (fContextTab == removed)
        fContextTab = -1;
    else if (fContextTab > removed)
        --fContextTab;
    fTabBar->ActivateTab(removedTab == active ? std::max(0, active - 1) : active);
    ShowLayout();
}

void DocumentTabWnd::SendNotificationToTabIndex(int notification, int index)
{
    if (ZavoDoc* doc = DocumentAt(index))
        Post(notification, doc);
}

// --- The tabs, as the window asks ---

void DocumentTabWnd::ActivateTab(int tab)
{
    fTabBar->ActivateTab(tab);
}

void DocumentTabWnd::MoveTab(int from, int to)
{
    fTabBar->MoveTab(from, to);
}

// A new name changes the tab's width: the bar is laid out again to fit it.
void DocumentTabWnd::SetTabLabel(int tab, const char* label)
{
    fTabBar->SetTabLabel(tab, label);
    ShowLayout();
}

bool DocumentTabWnd::ShowsExcessTabsMenu() const
{
    return fTabBar->ShowsExcessTabsMenu();
}

int DocumentTabWnd::VisibleTabs() const
{
    return fTabBar->VisibleCount();
}

// --- Messages ---

void DocumentTabWnd::HandleMessage(PF_Message* message)
{
    const int what = message->fWhat;
    switch (what) {
    case kActiveTabChanged:
        SendNotificationToTabIndex(AppNotice::kDocumentActivated, KeyAtPosition(fTabBar->ActiveTab()));
        return;
    case kCloseBox:
        // A position that shows no tab names no document.
        if (message->HasKey("tab"))
            SendNotificationToTabIndex(AppNotice::kDocumentClosed, KeyAtPosition(message->GetInt("tab")));
        return;
    case kTabOrderChanged:
        if (!message->HasKey("tabbar") || message->GetPtr("tabbar") == fTabBar)
            ListDocumentsInTabOrder();
        return;
    case kContextClick:
        OpenContextMenu(message->HasKey("tab") ? message->GetInt("tab") : -1, message->GetPoint("mouse"));
        return;
    case kSaveThis:
        SendNotificationToTabIndex(MainCommand::kRequestSave, fContextTab);
        return;
    case kRevertThis:
        SendNotificationToTabIndex(MainCommand::kRequestRevert, fContextTab);
        return;
    case kRevealThis:
        RevealContextDocument();
        return;
    case kCloseThis:
        SendNotificationToTabIndex(AppNotice::kDocumentClosed, fContextTab);
        return;
    case kCloseAll:
    case kCloseOthers:
        CloseEvery(what == kCloseOthers);
        return;
    case kRefreshMarks:
        RefreshDirtyMarks();
        return;
    case kExportAnimation:
        SendNotificationToTabIndex(MainCommand::kRequestExportAnimation, fContextTab);
        return;
    case kExportWithPrevious:
        if (ZavoDoc* doc = DocumentAt(fContextTab); doc && HasPreviousExportSettings(doc))
            Post(MainCommand::kRequestExportAnimationAgain, doc);
        return;
    case kAddToExporter:
        SendNotificationToTabIndex(MainCommand::kRequestQueueExport, fContextTab);
        return;
    case AppMessage::kRefreshPanels:
        return;
    default:
        PF_DockingView::HandleMessage(message);
    }
}

void DocumentTabWnd::OpenContextMenu(int position, PF_Point mouse)
{
    fContextTab = KeyAtPosition(position);
    ZavoDoc* doc = DocumentAt(fContextTab);
    if (!doc)
        return;
    if (fContextMenu && fContextMenu->IsShown())
        fContextMenu->RemoveMe();
    fContextMenu = std::make_unique<PF_Menu>("DocumentTabs");
    PF_Menu& menu = *fContextMenu;
    menu.SetTarget(this);
    const bool saved = !doc->Path().IsEmpty();
    if (doc->fDirty) {
        menu.AddItem(AppText("/Windows/DocumentTab/SaveThisDocument=Save"), 0, kSaveThis, 0, nullptr);
        menu.AddItem(AppText("/Windows/DocumentTab/RevertThisDocument=Revert"), 0, kRevertThis, 0, nullptr);
    }
    if (saved)
        menu.AddItem(AppText("/Windows/DocumentTab/ShowDocumentInFinder=Show in File Manager"), 0, kRevealThis, 0, nullptr);
    menu.AddItem(AppText("/Windows/DocumentTab/CloseThisDocument=Close"), 0, kCloseThis, 0, nullptr);
    menu.AddItem("", 0, 0, 0, nullptr);
    menu.AddItem(AppText("/Windows/DocumentTab/ExportAnimation=Export Animation..."), 0, kExportAnimation, 0, nullptr);
    if (HasPreviousExportSettings(doc))
        menu.AddItem(AppText("/Windows/DocumentTab/ExportAnimationWithPreviousSettings=Export Animation With Previous "
                             "Settings"),
                     0, kExportWithPrevious, 0, nullptr);
    if (saved)
        menu.AddItem(AppText("/Windows/DocumentTab/AddToZavoExporter=Add To Exporter"), 0, kAddToExporter, 0, nullptr);
    if (fDocs.size() > 1) {
        menu.AddItem("", 0, 0, 0, nullptr);
        menu.AddItem(AppText("/Windows/DocumentTab/CloseAllDocuments=Close All Documents"), 0, kCloseAll, 0, nullptr);
        menu.AddItem(AppText("/Windows/DocumentTab/CloseOtherDocuments=Close Other Documents"), 0, kCloseOthers, 0,
                     nullptr);
    }
    PF_Rect at(mouse.x, mouse.y, mouse.x, mouse.y);
    fTabBar->ViewToWnd(at);
    if (PF_Layer* layer = PF_View::Layer(); layer && layer->Window())
        menu.Go(layer->Window(), PF_Point(at.left, at.top), 0);
}

// From the last document back; a close may take documents out of the list
// meanwhile, so the list is read again for each.
void DocumentTabWnd::CloseEvery(bool keepContextDocument)
{
    ZavoDoc* kept = keepContextDocument ? DocumentAt(fContextTab) : nullptr;
    if (keepContextDocument && !kept)
        return;
    for (int index = static_cast<int>(fDocs.size()) - 1; index >= 0; --index) {
        ZavoDoc* doc = DocumentAt(index);
        if (doc && doc != kept)
            Post(AppNotice::kDocumentClosed, doc);
    }
}

void DocumentTabWnd::RefreshDirtyMarks()
{
    fRetiredBars.clear();
    for (size_t i = 0; i < fDocs.size(); ++i)
        fTabBar->SetTabIsDirty(static_cast<int>(i), fDocs[i]->fDirty);
}

// Without a file manager on the bus the desktop's opener tells only later
// that it found nothing to show the folder with; that is said then.
void DocumentTabWnd::RevealContextDocument()
{
    ZavoDoc* doc = DocumentAt(fContextTab);
    if (!doc)
        return;
    auto returned = std::make_shared<bool>(false);
    const bool shown = !doc->Path().IsEmpty() && DesktopRequests::RevealFile(doc->Path().Buffer(), [returned] {
                           if (*returned)
                               TellDocumentNotRevealed();
                       });
    *returned = true;
    if (!shown)
        TellDocumentNotRevealed();
}

void DocumentTabWnd::TellDocumentNotRevealed()
{
    PF_SmartAlert::QuickAlert(
        nullptr,
        AppText("/Windows/DocumentTab/DocumentNotRevealedBecauseFileNotFound=The document could not be revealed "
                "because the file was not found."),
        PF_ALERT_WARNING, nullptr, nullptr, nullptr);
}

// The window's list of open documents, at the end of the main layer's
// View menu, follows the order of the tabs.
void DocumentTabWnd::ListDocumentsInTabOrder()
{
    if (MainLayer* layer = fOwner ? fOwner->fMainLayer : nullptr)
        layer->ListDocumentEntries();
}
