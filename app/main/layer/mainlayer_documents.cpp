// MainLayer: the current document and the entries of the open documents in
// the View menu.
#include "mainlayer.h"

#include "apptext.h"
#include "ctrlview.h"
#include "statusbar.h"
#include "pf_app.h"
#include "pf_audiomixer.h"
#include "pf_imagecache.h"
#include "pf_menu.h"
#include "pf_message.h"
#include "pf_notificationcenter.h"
#include "pf_popupdialog.h"
#include "pf_toolbar.h"
#include "pf_wnd.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavopanel.h"
#include "zavoview.h"
#include "zavownd.h"

#include <algorithm>
#include <climits>
#include <numeric>
#include <vector>

namespace {

void PostDocumentChanged(ZavoDoc* doc)
{
    PF_Message notice(AppNotice::kDocumentChanged);
    notice.SetPtr("ZavoDoc", doc);
    PF_NotificationCenter::DefaultCenter()->PostNotification(notice);
}

// A document's entry shows its name; one without a name reads "(Untitled)".
const char* EntryText(const ZavoDoc& doc)
{
    return doc.Name().IsEmpty() ? AppItemText("/Menus/Window/Untitled=(Untitled)") : doc.Name().Buffer();
}

}  // namespace

void MainLayer::OnFileOpen(ZavoDoc* doc)
{
    PF_ImageCache::Instance()->Purge();
    SelectLayoutButton(1);
    // A play that still runs stops with the document it plays, timer and all.
    if (fPlaying)
        StopPlayback();
    fDoc = doc;
    fUsesPhysics = false;
    fPlayRate = doc->Fps();
    fPlayEndFrame = doc->EndFrame();
    fStoppingPlayback = false;
    CreateViewports(1, false, false);
    EnableViewControls(true);
    InitBackground();
    Refresh(PF_Rect(0, 0, Width() - 1, Height() - 1));
    OnLayerChange();
    fLastFrameSeen = 0;
    SendMessage(AppMessage::kRefreshPanels);
    SendMessage(AppMessage::kCurrentFrameChanged);
    PostDocumentChanged(fDoc);
    // The document may have come from a floating window: the work goes on here.
    if (Window())
        Window()->BringToFront();
    SetMouseMovedView(nullptr);
}

void MainLayer::OnFileClose()
{
    // The tracks read the closing document's sounds, which go with it.
    if (fAudioMixer) {
        fAudioMixer->Stop();
        SilenceSoundtrackTracks();
    }
    SendMessage(MainCommand::kPlayStop);
    fStatusBar->SetTextLeft("");
    fStatusBar->SetTextRight("");
    RemoveViewports();
    EnableViewControls(false);
    PostDocumentChanged(nullptr);
    if (fDoc) {
        fDoc = nullptr;
        fUsesPhysics = false;
        fPlayEndFrame = 1;
        InitBackground();
        Refresh(PF_Rect(0, 0, Width() - 1, Height() - 1));
    }
    SendMessage(AppMessage::kRefreshMainLayer);
}

// Where the entry of the document at `index` stands among the entries: its
// tab's position when the window has a tabs panel, else the index.
int MainLayer::EntryPlace(int index) const
{
    ZavoWnd* window = DocumentWindow();
    ZavoDocumentTabsPanel* tabs = window ? window->fDocumentTabWnd : nullptr;
    if (!tabs)
        return index;
    ZavoDoc* doc = window->DocumentAt(index);
    const int position = doc ? tabs->DocumentPosition(doc) : -1;
    return position < 0 ? -1 : tabs->TabShowing(position);
}

void MainLayer::HandleDocumentAdded(ZavoDoc* doc, int number)
{
    if (number > kMaxDocumentEntries)
        return;
    if (number == 1)
        fViewMenu->AddItem("", 0, 0, 0, "");
    const char* text = EntryText(*doc);
    const int first = fViewMenu->CountItems() - (number - 1);
    const int place = EntryPlace(number - 1);
    fViewMenu->InsertItem(first + place, text, 0, kFirstDocumentEntry + number - 1, 0, "");
    RebuildMainMenu();
}

// Only real entries count: documents beyond the first 48 have none, so the
// entry is found by its command among the items after the separator that
// follows "Show Document Tabs", wherever the tabs put it. The document that
// moves up into the last place with an entry gets one, so that every document
// of the first 48 stays in the menu.
void MainLayer::HandleDocumentRemoved(int index, int remaining)
{
    if (index >= kMaxDocumentEntries)
        return;
    int first = -1;
    for (int i = 0; i < fViewMenu->CountItems(); ++i) {
        if (fViewMenu->ItemAt(i)->fCommand == MainCommand::kViewShowDocumentTabs)
            first = i + 2;
    }
    int position = -1;
    for (int i = std::max(first, 0); first >= 0 && i < fViewMenu->CountItems(); ++i) {
        if (fViewMenu->ItemAt(i)->fCommand == kFirstDocumentEntry + index)
            position = i;
    }
    if (position < 0)
        return;
    fViewMenu->RemoveItem(position);
    if (fViewMenu->CountItems() == first) {
        fViewMenu->RemoveItem(first - 1);  // the separator before the entries
    } else {
        for (int i = first; i < fViewMenu->CountItems(); ++i) {
            PF_MenuItem* item = fViewMenu->ItemAt(i);
            if (item->fCommand > kFirstDocumentEntry + index)
                --item->fCommand;
        }
        if (remaining >= kMaxDocumentEntries)
            AddEntryOfLastListedDocument(first);
    }
    RebuildMainMenu();
}

// The entry goes before the first entry whose tab stands after the document's
// tab, or last.
void MainLayer::AddEntryOfLastListedDocument(int first)
{
    constexpr int kIndex = kMaxDocumentEntries - 1;
    ZavoWnd* window = DocumentWindow();
    ZavoDoc* doc = window ? window->DocumentAt(kIndex) : nullptr;
    if (!doc)
        return;
    const int place = EntryPlace(kIndex);
    int at = fViewMenu->CountItems();
    for (int i = first; place >= 0 && i < fViewMenu->CountItems(); ++i) {
        if (EntryPlace(fViewMenu->ItemAt(i)->fCommand - kFirstDocumentEntry) > place) {
            at = i;
            break;
        }
    }
    const char* text = EntryText(*doc);
    fViewMenu->InsertItem(at, text, 0, kFirstDocumentEntry + kIndex, 0, "");
}

// The entries anew, in the order of the tabs (a tab that is not there, or no
// tabs panel, keeps the index order): the tabs panel comes back in index
// order, and a tab dragged elsewhere reorders the entries.
void MainLayer::ListDocumentEntries()
{
    ZavoWnd* window = DocumentWindow();
    const int entries = window ? std::min(window->DocumentCount(), kMaxDocumentEntries) : 0;
    if (entries == 0 || fViewMenu->CountItems() < entries)
        return;
    std::vector<int> indexes(static_cast<size_t>(entries));
    std::iota(indexes.begin(), indexes.end(), 0);
    const auto place = [this](int index) {
        const int tab = EntryPlace(index);
        return tab < 0 ? INT_MAX : tab;
    };
    std::stable_sort(indexes.begin(), indexes.end(), [&place](int a, int b) { return place(a) < place(b); });
    for (int i = 0; i < entries; ++i)
        fViewMenu->RemoveItem(fViewMenu->CountItems() - 1);
    for (const int index : indexes)
        fViewMenu->AddItem(EntryText(*window->DocumentAt(index)), 0, kFirstDocumentEntry + index, 0, "");
    RebuildMainMenu();
}

// A document's entry follows its name (after Save As, for one).
void MainLayer::RenameDocumentEntry(ZavoDoc* doc)
{
    ZavoWnd* window = DocumentWindow();
    if (!window || !doc)
        return;
    for (int i = 0; i < window->DocumentCount() && i < kMaxDocumentEntries; ++i) {
        if (window->DocumentAt(i) != doc)
            continue;
        PF_MenuItem* entry = fViewMenu->FindItem(kFirstDocumentEntry + i);
        if (!entry)
            return;
        entry->fText = EntryText(*doc);
        RebuildMainMenu();
        return;
    }
}
