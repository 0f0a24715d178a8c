// LibraryContentView: the message handler — navigation, the history pop-up,
// the location menu, thumbnail size, scanned folders, watched folders, search,
// custom locations and the open documents' media.
#include "librarycontentview.h"

#include "apptext.h"
#include "assetmodifiedcontrol.h"
#include "bpath.h"
#include "kqsqlitedatabaseupdatethread.h"
#include "librarydockingview.h"
#include "librarylocations.h"
#include "librarypreview.h"
#include "pf_app.h"
#include "pf_clock.h"
#include "pf_colorops.h"
#include "pf_deletionwatch.h"
#include "pf_dynamictext.h"
#include "pf_imageops.h"
#include "pf_layer.h"
#include "pf_menu.h"
#include "pf_scrollbar.h"
#include "pf_segmentedbutton.h"
#include "pf_shortbutton.h"
#include "pf_slider.h"
#include "pf_smartalert.h"
#include "pf_spinner.h"
#include "pf_staticpicture.h"
#include "pf_table.h"
#include "pf_tableitem.h"
#include "pf_tabview.h"
#include "pf_textcontrol.h"
#include "pf_wnd.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavodoccontroller.h"
#include "zavolibraryindexerthreadfactory.h"
#include "zavomessageids.h"
#include "zavosqlitedatabaseagent.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <optional>

namespace {


bool IsFolder(const std::string& path)
{
    struct stat status;
    return !path.empty() && stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

void IndexFolder(const std::string& folder)
{
    auto factory = std::make_unique<ZavoLibraryIndexerThreadFactory>();
    if (auto* thread = KQSQLiteDatabaseUpdateThread::CreateNewThread(factory.get(), BPath(folder.c_str()))) {
        factory.release();  // the request's threads own it now
        KQSQLiteDatabaseUpdateThread::Start(thread);
    }
}

void ForgetIndexedFolder(const std::string& folder)
{
    (void)ZavoDatabaseAgent().DeleteDirectoryAtOnce(folder.c_str());
}

// The quiet period of a changed folder is measured on the framework's steady
// clock: the computer's clock set back would hold its listing back as long.
int64_t ClockSeconds()
{
    return static_cast<int64_t>(PF_ClockNow());
}

void ResetScrollBars(PF_Table* table)
{
    for (PF_ScrollBar* bar : {table->VerticalScrollBar(), table->HorizontalScrollBar()}) {
        if (bar)
            bar->SetValue(0, false, false);
    }
}

// The row whose place on the screen stays as the rows change height: the
// selected one while any of it shows, else the middle one of those shown.
// Folder rows keep one line's height, so rows are found by their places,
// not counted in steps of one height.
PF_Object* RowKeptInPlace(const PF_Table* table)
{
    const PF_Rect area = table->RowsArea();
    const auto shown = [&](int row) {
        const PF_Rect place = table->RectForRow(row);
        return row >= 0 && place.bottom > area.top && place.top <= area.bottom;
    };
    PF_TableItem* selected = table->AnchorItem();
    if (!selected || !table->IsSelected(selected))
        selected = table->Selection().empty() ? nullptr : table->Selection().front();
    if (selected && shown(table->RowForItem(selected->fObject)))
        return selected->fObject;
    PF_Rect hit;
    const int first = table->RowAtPoint(PF_Point(area.left, area.top), hit);
    if (first < 0)
        return nullptr;
    int last = table->RowAtPoint(PF_Point(area.left, area.bottom), hit);
    if (last < 0)
        last = table->CountVisibleRows() - 1;
    const PF_TableItem* middle = table->VisibleRowAt(first + (last - first) / 2);
    return middle ? middle->fObject : nullptr;
}

// No segment stays selected after a press.
void ClearSegment(PF_SegmentedButton* button)
{
    PF_Message none;
    none.Set(PF_BaseWidget::WidgetValueKey.Buffer(), -1);
    button->TakeObjectValueFrom(&none, true, false);
}

bool IsContainerKind(int kind)
{
    return kind == LibraryItem::LIBITEM_ROOT || kind == LibraryItem::LIBITEM_FOLDER ||
           kind == LibraryItem::LIBITEM_OPEN_DOCUMENT;
}

// Documents name the folder their files lie in by the location's name: one
// name for two folders would send a document's files to the wrong one. A
// location no longer listed (its link deleted, or kept in a former content
// folder) still holds its name.
bool NamesAnotherFolder(const ZavoDocPathResolver& resolver, const std::string& linkName, const char* folder)
{
    return std::any_of(resolver.fSources.begin(), resolver.fSources.end(), [&](const auto& source) {
        return source.fKind == ZavoDocPathResolver::kCustom && linkName == source.fName.Buffer() &&
               std::strcmp(source.fFolder.Buffer(), folder) != 0;
    });
}

}  // namespace

void LibraryContentView::HandleMessage(PF_Message* message)
{
    switch (message->fWhat) {
    case kBackForward:
        if (fBackForwardButton->Value() >= 0)
            PressBackForward(fBackForwardButton->Value(), fBackForwardButton->PressSeconds());
        return;
    case kHistoryBack:
    case kHistoryForward:
        ChooseHistoryItem(message->fWhat, fHistoryMenu->ChosenIndex());
        return;
    case kLocation:
        ChooseLocation(fLocationMenu->ChosenIndex());
        // The mark goes back to the place shown, also when the choice led
        // nowhere or was the place shown already.
        UpdateLocationMenu();
        return;
    case kSearchResultsItem:
        return;
    case kAddLocation: {
        // A floating panel stays usable while its questions are up, and may be closed meanwhile.
        const PF_DeletionWatch self(static_cast<PF_View*>(this));
        if (!HasUserLibrary()) {
            TellLocationsNeedContentFolder();
        } else if (message->HasKey("path")) {
            AddChosenLocation(message->GetString("path").Buffer());
        } else {
            PF_App::ChooseFolderDialog(
                AlertWindow(),
                AppText("/Windows/Library/SelectANewLibraryLocation=Select A Library Content Folder To Add"), this,
                kAddLocation);
        }
        // The menu marks the place shown again, not the command chosen.
        if (!self.Gone())
            UpdateLocationMenu();
        return;
    }
    case kRemoveLocation: {
        const PF_DeletionWatch self(static_cast<PF_View*>(this));
        RemoveSelectedCustomLocation();
        if (!self.Gone())
            UpdateLocationMenu();
        return;
    }
    case kScannedFolders:
        ProcessScannedFolders();
        return;
    case kThumbnailsRead:
        fTable->Redraw();
        fOpenDocsTable->Redraw();
        if (LibraryPreview* preview = fDockingView->Preview())
            preview->PictureRead(fDockingView->SelectedItem());
        return;
    case kStylesRead:
        if (LibraryPreview* preview = fDockingView->Preview())
            preview->StylesRead();
        return;
    case kThumbnailSize:
        SetThumbnailSize(fThumbnailSizeSlider->Value());
        return;
    case kRefreshFolder:
        RefreshDir(fDockingView->SelectedItem());
        return;
    case kSelectionChanged: {
        if (!IsLibraryPageShowing())
            return;
        auto* entry = static_cast<LibraryItem*>(message->GetPtr("LibraryItem"));
        if (!entry) {
            fLocationMenu->SetEnabled(kRemoveLocation, false);
            return;
        }
        if (IsContainerKind(entry->fType) && message->HasKey("doubleclick") && !entry->fRefreshing) {
            EnterFolder(entry);
            return;
        }
        const auto& roots = fModel->Roots();
        const bool custom = entry->fType == LibraryItem::LIBITEM_ROOT && roots.size() > 2 &&
                            entry != roots[0].get() && entry != roots[1].get();
        fLocationMenu->SetEnabled(kRemoveLocation, custom);
        return;
    }
    case kSearchField:
        SearchFieldChanged(message->HasKey("return") || message->GetBool("Return"));
        return;
    case kSearch:
        PressSearch();
        return;
    case kSearchResults:
        ShowSearchResults();
        return;
    case kFilterName:
    case kFilterFramerate:
    case kFilterAsset:
        fSearchFilterMenu->UncheckAll();
        fSearchFilterMenu->SetChecked(message->fWhat, true);
        return;
    case kTabChanged:
        fDockingView->SelectionChanged(ShownTable(), false);
        return;
    case kOpenDocsFilter:
        fOpenDocsTable->SetFilterString(fOpenDocsFilterField->Value());
        fOpenDocsTable->Redraw();
        return;
    case kPathModified:
        OnPathModified(message);
        return;
    case kRefreshTick:
        OnRefreshTick();
        return;
    case kRenameTick:
        if (PF_Wnd* window = ViewWindow(); window && fRenameTimerID)
            window->KillTimer(fRenameTimerID);
        fRenameTimerID = 0;
        ShownTable()->Sort();
        ShownTable()->Redraw();
        return;
    case kAcknowledgeAll:
    case kAcknowledge:
        AcknowledgeAssets(static_cast<LibraryItem*>(message->GetPtr(AssetModifiedControl::kAssetKey)),
                          message->fWhat == kAcknowledgeAll);
        return;
    case ZavoMessageId::kDocumentEdited:
        RefreshDocumentMedia(fDockingView->Document());
        return;
    case AppNotice::kTitleChanged:
        DocumentRetitled(static_cast<ZavoDoc*>(message->GetPtr("ZavoDoc")));
        return;
    case ZavoMessageId::kMediaPathChanged:
        DocumentMediaMoved(static_cast<ZavoDoc*>(message->GetPtr("ZavoDoc")), message->GetString("OriginalPath").Buffer(),
                           message->GetString("NewPath").Buffer());
        return;
    case AppNotice::kUserContentFolderChanged:
        ReloadUserContentRoot();
        return;
    case AppNotice::kDocumentChanged:
        break;
    default:
        if (message->fWhat >= kFirstPropertyFilter && message->fWhat < kFirstPropertyFilter + 50) {
            fSearchFilterMenu->UncheckAll();
            fSearchFilterMenu->SetChecked(message->fWhat, true);
            return;
        }
        break;
    }
    PF_View::HandleMessage(message);
}

// Showing places.

void LibraryContentView::LeaveSearchMode()
{
    if (!fShowingSearchResults)
        return;
    fModel->StopSearch();
    fSearchResults.clear();
    fShowingSearchResults = false;
    fSearchStatusText->SetValue("", true, false);
    fSearchButton->SetLabel(AppText("/Windows/Library/Search=Search"));
    fSearchSpinner->Stop();
}

void LibraryContentView::RestoreExpandedFolders()
{
    for (LibraryItem* entry : DisplayedItems()) {
        if (fDockingView->DisclosedPaths().count(entry->fPath.Buffer())) {
            fTable->ExpandItem(entry, true, false);
            fDockingView->RestoreDisclosedFolders(entry);
        }
    }
}

// Shows a folder's entries (null: the roots) without touching the history.
void LibraryContentView::ShowLocation(LibraryItem* folder)
{
    if (folder && !folder->ChildList())
        folder->SetChildList(std::make_unique<LibraryItem::Children>());
    fTable->SetDrawingSuspended(true);
    fTable->ReloadData();
    ResetScrollBars(fTable);
    RestoreExpandedFolders();
    fTable->SetDrawingSuspended(false);
    fTable->Redraw();
    UpdateLocationMenu();
    UpdateBackForward();
    fDockingView->SelectionChanged(fTable, false);
}

void LibraryContentView::ShowHistoryEntry(int index)
{
    LeaveSearchMode();
    fModel->SetHistoryIndex(index);
    // The roots made anew since the place was left hold it only once the
    // folders on the way to it are listed.
    ListTowardsCurrentLocation();
    ShowLocation(fModel->CurrentLocationItem());
}

void LibraryContentView::PressBackForward(int segment, double heldSeconds)
{
    if (IsLibraryPageShowing()) {
        const int index = fModel->HistoryIndex();
        const int count = static_cast<int>(fModel->History().size());
        if (fShowingSearchResults) {
            if (segment == 0)
                ShowHistoryEntry(index);
        } else if (heldSeconds <= kLongPress) {
            if (segment == 1 && index < count - 1)
                ShowHistoryEntry(index + 1);
            else if (segment == 0 && index > 0)
                ShowHistoryEntry(index - 1);
        } else {
            fHistoryMenu->RemoveAllItems();
            fHistoryInMenu = HistoryPaths();
            fHistoryIndexInMenu = index;
            const bool forward = segment == 1;
            const auto& roots = fModel->Roots();
            for (int i = forward ? index + 1 : index - 1; forward ? i < count : i >= 0; i += forward ? 1 : -1) {
                const std::string& path = fModel->History()[static_cast<size_t>(i)].fPath;
                PF_String text = AppText("/Windows/Library/Library=Library");
                PF_image* icon = fLibraryIcon;
                if (!path.empty()) {
                    const bool factory = !roots.empty() && path == roots[0]->fPath.Buffer();
                    const bool user = roots.size() > 1 && path == roots[1]->fPath.Buffer();
                    text = factory || user ? RootLabel(roots[factory ? 0 : 1].get()) : PF_Path(path.c_str()).DisplayName();
                    icon = factory ? fFactoryFolderIcon : user ? fContentFolderIcon : fFolderIcon;
                }
                fHistoryMenu->AddItem(text.Buffer(), 0, forward ? kHistoryForward : kHistoryBack, 0, "")->fIcon = icon;
            }
            if (fHistoryMenu->CountItems() > 0 && ViewWindow()) {
                PF_Rect corner(0, fBackForwardButton->Height() + 1, 0, fBackForwardButton->Height() + 1);
                fBackForwardButton->ViewToWnd(corner);
                fHistoryMenu->Go(ViewWindow(), PF_Point(corner.left, corner.top), 0);
            }
        }
    }
    ClearSegment(fBackForwardButton);
}

std::vector<std::string> LibraryContentView::HistoryPaths() const
{
    std::vector<std::string> paths;
    for (const auto& location : fModel->History())
        paths.push_back(location.fPath);
    return paths;
}

void LibraryContentView::ChooseHistoryItem(int what, int index)
{
    if (!IsLibraryPageShowing() || index < 0)
        return;
    // A folder listed again, moved or trashed while the pop-up was up takes
    // its places out of the history: the item chosen would count its
    // distance among other places than those it named.
    if (HistoryPaths() != fHistoryInMenu || fModel->HistoryIndex() != fHistoryIndexInMenu)
        return;
    const int step = index + 1;
    ShowHistoryEntry(fModel->HistoryIndex() + (what == kHistoryForward ? step : -step));
}

void LibraryContentView::ChooseLocation(int index)
{
    const int count = fLocationMenu->CountItems();
    if (!IsLibraryPageShowing() || index < 0 || count <= 0 || (index == count - 1 && !fShowingSearchResults))
        return;
    int library = 0;
    while (library < count && fLocationMenu->ItemAt(library)->fCommand != kLocation)
        ++library;
    if (library == count || index < library)
        return;
    const int level = index - library;
    LibraryItem* target = nullptr;
    if (level > 0) {
        LibraryItem* current = fModel->CurrentLocationItem();
        if (!current)
            return;
        if (level == 1) {
            target = const_cast<LibraryItem*>(RootHolding(current->fPath.Buffer()));
        } else {
            target = current;
            for (int up = count - 1 - index; up > 0 && target; --up)
                target = target->fParent;
        }
        if (!target)
            return;
    }
    LeaveSearchMode();
    // Choosing the place shown (only in search mode) also ends the way forward.
    fModel->DropForwardLocations();
    if (index != count - 1)
        fModel->PushLocation(target);
    if (target && !target->ChildList())
        fModel->ListFolder(target);
    ShowLocation(target);
}

void LibraryContentView::EnterFolder(LibraryItem* entry)
{
    if (!entry || !IsContainerKind(entry->fType) || entry->fRefreshing)
        return;
    if (!entry->ChildList())
        fModel->ListFolder(entry);
    LeaveSearchMode();
    fModel->PushLocation(entry);
    ShowLocation(entry);
}

void LibraryContentView::SetThumbnailSize(int value)
{
    const int size = std::clamp(value & ~1, 16, 128);
    if (size == fThumbnailHeight)
        return;
    const int extra = size > 16 ? size - 16 : 0;
    fThumbnailHeight = size;
    (void)fThumbnailImage.Initialize(size, size, 32);
    PF_ImageOps::Clear(&fThumbnailImage, PF_ColorOps::Clear);
    for (const auto& picture : fThumbnailTemplates) {
        PF_Message shown;
        shown.SetPtr(PF_StaticPicture::ImageKey.Buffer(), &fThumbnailImage);
        shown.Set(PF_StaticPicture::LabelKey.Buffer(), "");
        picture->SetValue(&shown, false, false);
        picture->_UpdateShape();
    }
    for (PF_Table* table : {fTable, fOpenDocsTable}) {
        // The selected row (or the middle one) stays where it is on the screen.
        PF_Object* anchor = RowKeptInPlace(table);
        const PF_Rect area = table->RowsArea();
        const int before = std::max(table->RectForRow(table->RowForItem(anchor)).top, area.top);
        table->SetDrawingSuspended(true);
        table->SetRowHeight(fBaseRowHeight + extra);
        if (PF_ScrollBar* bar = table->VerticalScrollBar(); anchor && bar) {
            // A row taller than the table would be shown by its bottom part.
            const PF_Rect grown = table->RectForRow(table->RowForItem(anchor));
            if (grown.bottom - grown.top <= area.bottom - area.top)
                table->_ScrollRowIntoView(table->RowForItem(anchor), false);
            const int after = std::max(table->RectForRow(table->RowForItem(anchor)).top, area.top);
            bar->SetValue(std::max(0, bar->Value() + after - before), false, true);
        }
    }
    for (PF_Table* table : {fTable, fOpenDocsTable}) {
        table->SetDrawingSuspended(false);
        table->Redraw();
    }
    if (PF_App::gApp)
        PF_App::gApp->fPrefs.Set("LibraryRowThumbnailSize", fThumbnailHeight);
}

void LibraryContentView::RefreshDir(LibraryItem* entry)
{
    if (!entry || entry->fRefreshing)
        return;
    // The folder's row closes while it is listed again; it stays among the
    // open folders, so the listing opens it again.
    const std::vector<std::string> before = SelectedPaths();
    fDockingView->SetIgnoreDisclosureChanges(true);
    fTable->ExpandItem(entry, false, false);
    fDockingView->SetIgnoreDisclosureChanges(false);
    if (std::vector<std::string> after = SelectedPaths(); after != before) {
        fSelectionBeforeRefresh = before;
        fSelectionAfterRefresh = std::move(after);
    }
    const std::string shownPlace = fModel->History()[static_cast<size_t>(fModel->HistoryIndex())].fPath;
    fModel->RefreshDir(entry);
    UpdateBackForward();  // places gone from inside the folder left the history
    // The place shown went from the disk: the pop-up names the one the
    // listing shows instead.
    if (fModel->History()[static_cast<size_t>(fModel->HistoryIndex())].fPath != shownPlace)
        UpdateLocationMenu();
    fTable->Redraw();
}

void LibraryContentView::RemoveItemSubPathsFromUserStack(LibraryItem* entry, bool includeEntry)
{
    fModel->RemoveItemSubPathsFromUserStack(entry, includeEntry);
    UpdateBackForward();
}

// Scanned folders: the tree changes under the table, which is reloaded at once.

void LibraryContentView::ProcessScannedFolders()
{
    // The merge replaces the entries the selection points at: keep their paths first.
    std::vector<std::string> selected = SelectedPaths();
    if (!fSelectionBeforeRefresh.empty() && selected == fSelectionAfterRefresh)
        selected = fSelectionBeforeRefresh;
    fSelectionBeforeRefresh.clear();
    fSelectionAfterRefresh.clear();
    const bool placeInTree = fModel->CurrentLocationItem() != nullptr;
    fDockingView->SetReloading(true);
    (void)fModel->ProcessScannedFolders();
    ListTowardsCurrentLocation();
    ReloadLibraryTable(selected);
    if (!placeInTree && fModel->CurrentLocationItem())
        UpdateLocationMenu();
    fDockingView->SetReloading(false);
}

void LibraryContentView::ListTowardsCurrentLocation()
{
    PF_Path place(fModel->History()[static_cast<size_t>(fModel->HistoryIndex())].fPath.c_str());
    while (!place.IsEmpty()) {
        if (LibraryItem* entry = LibraryContentModel::LibraryItemWithPath(place, &fModel->Roots())) {
            if (!entry->ChildList())
                fModel->ListFolder(entry);
            return;
        }
        PF_Path parent = place.Parent();
        if (parent.Length() >= place.Length())
            return;
        place = parent;
    }
}

std::vector<std::string> LibraryContentView::SelectedPaths() const
{
    std::vector<std::string> selected;
    for (LibraryItem* entry : fDockingView->SelectedItems())
        selected.emplace_back(entry->fPath.Buffer());
    return selected;
}

void LibraryContentView::ReloadLibraryTable(const std::vector<std::string>& selected)
{
    const bool libraryShown = IsLibraryPageShowing();
    const int scroll = fTable->VerticalScrollBar() ? fTable->VerticalScrollBar()->Value() : 0;
    fTable->SetDrawingSuspended(true);
    fDockingView->SetIgnoreDisclosureChanges(true);
    fTable->ReloadData();
    RestoreExpandedFolders();
    fDockingView->SetIgnoreDisclosureChanges(false);
    for (const std::string& path : selected) {
        if (LibraryItem* entry = LibraryContentModel::LibraryItemWithPath(PF_Path(path.c_str()), &fModel->Roots()))
            fTable->SelectItem(entry, true, false);
        else if (fShowingSearchResults)
            for (const auto& result : fSearchResults)
                if (path == result->fPath.Buffer())
                    fTable->SelectItem(result.get(), true, false);
    }
    if (fTable->VerticalScrollBar())
        fTable->VerticalScrollBar()->SetValue(scroll, false, true);
    fTable->SetDrawingSuspended(false);
    fTable->Redraw();
    if (libraryShown)
        fDockingView->SelectionChanged(fTable, false);
}

// Watched folders.

void LibraryContentView::OnPathModified(PF_Message* message)
{
    const PF_String path = message->GetString("path");
    fModel->PathModified(path.Buffer(), ClockSeconds());
}

void LibraryContentView::DidModifyPath(const char* path)
{
    fModel->DidModifyPath(path, ClockSeconds());
}

void LibraryContentView::OnRefreshTick()
{
    fModel->RefreshTick(ClockSeconds());
}

// Search.

std::string LibraryContentView::SearchColumn(int checked) const
{
    if (checked == kFilterFramerate)
        return "framerate";
    if (checked == kFilterAsset)
        return "assets";
    if (checked >= kFirstPropertyFilter) {
        const PF_Message* descriptor =
            fDockingView->LibraryProperties().GetMessage(std::to_string(checked - kFirstPropertyFilter + 1).c_str());
        return descriptor ? descriptor->GetString("PropertyName").Buffer() : "";
    }
    return "label";
}

// The field keeps line breaks, so Return arrives as a line end at the close of
// its text: the line end goes, the field lets the keyboard go, and the words
// are searched for. Typing alone searches nothing.
void LibraryContentView::SearchFieldChanged(bool returnPressed)
{
    std::string text = fSearchField->Value();
    bool lineEnd = false;
    for (const char* ending : {"\r\n", "\n", "\r"}) {
        const size_t length = std::strlen(ending);
        if (text.size() >= length && text.compare(text.size() - length, length, ending) == 0) {
            text.erase(text.size() - length);
            lineEnd = true;
            break;
        }
    }
    if (lineEnd) {
        fSearchField->SetValue(text.c_str(), true, false);
        if (gFocusedTextControl == fSearchField)
            PF_View::LoseFocus(fSearchField);
    }
    if ((lineEnd || returnPressed) && !text.empty())
        PressSearch();
}

void LibraryContentView::PressSearch()
{
    const std::string text = fSearchField->Value();
    if (fModel->IsSearching()) {
        // Cancel: the results so far are dropped and the place shown before comes back.
        ShowHistoryEntry(fModel->HistoryIndex());
        return;
    }
    const bool more = fShowingSearchResults && fModel->SearchHitLimit() && text == fSearchText &&
                      fSearchFilterID == fSearchFilterMenu->FirstCheckedMsg();
    if (!more) {
        if (gFocusedTextControl == fSearchField)
            PF_View::LoseFocus(fSearchField);
        // An empty field forgets the last search, so that its words typed
        // again start afresh instead of continuing it.
        if (text.empty()) {
            fSearchText.clear();
            return;
        }
    }
    BeginSearch(text, fSearchFilterMenu->FirstCheckedMsg(), more);
}

void LibraryContentView::BeginSearch(const std::string& text, int filterID, bool more)
{
    if (!fModel->StartSearch(text, SearchColumn(filterID), more)) {
        // What is shown stays, with the search it came from.
        fSearchStatusText->SetValue(AppText("/Windows/Library/SearchCouldNotStart=The search could not be started."),
                                    true, false);
        return;
    }
    fSearchText = text;
    fSearchFilterID = filterID;
    if (!more)
        fSearchResults.clear();
    fShowingSearchResults = true;
    fSearchButton->SetLabel(AppText("/Strings/Cancel=Cancel"));
    fSearchButton->InitBackground();
    fSearchButton->Refresh();
    fSearchSpinner->Start();
    fSearchStatusText->SetValue(AppText("/Windows/Library/SearchingForMatches=Searching for matches..."), true, false);
    fTable->SetDrawingSuspended(true);
    fTable->ReloadData();
    if (!more)
        ResetScrollBars(fTable);
    fTable->SetDrawingSuspended(false);
    fTable->Redraw();
    UpdateLocationMenu();
    UpdateBackForward();
}

void LibraryContentView::ShowSearchResults()
{
    std::optional<std::vector<std::unique_ptr<LibraryItem>>> taken = fModel->TakeSearchResults();
    if (!taken)
        return;  // the notice of a search that another one followed, or of results already shown
    std::vector<std::unique_ptr<LibraryItem>> found = std::move(*taken);
    fSearchSpinner->Stop();
    if (!fShowingSearchResults)
        return;  // the user went elsewhere meanwhile: late results are dropped
    // A search continued past its last match finds nothing more: the matches
    // shown are still counted, never called none.
    if (found.empty() && (fSearchResults.empty() || fModel->SearchFailed())) {
        fSearchStatusText->SetValue(fModel->SearchFailed()
                                        ? AppText("/Windows/Library/SearchFailed=The index could not be searched.")
                                        : AppText("/Windows/Library/NoMatchesFound=No indexed matches found"),
                                    true, false);
        fSearchButton->SetLabel(AppText("/Windows/Library/Search=Search"));
        fSearchButton->InitBackground();
        fSearchButton->Refresh();
        return;
    }
    fDockingView->SetReloading(true);
    for (auto& entry : found)
        fSearchResults.push_back(std::move(entry));
    const bool more = fModel->SearchHitLimit();
    fSearchButton->SetLabel(more ? AppText("/Strings/Continue=Continue") : AppText("/Windows/Library/Search=Search"));
    fSearchButton->InitBackground();
    fSearchButton->Refresh();
    std::string status;
    if (more) {
        status = AppText("/Windows/Library/ClickToFindMoreMatches=Click to find more matches");
    } else {
        status = AppText("/Windows/Library/IndexedMatchesFound=Indexed matches found: %d");
        if (const size_t at = status.find("%d"); at != std::string::npos)
            status.replace(at, 2, std::to_string(fSearchResults.size()));
    }
    fSearchStatusText->SetValue(status.c_str(), true, false);
    ReloadLibraryTable(SelectedPaths());
    ResetScrollBars(fTable);
    fTable->Redraw();
    fDockingView->SetReloading(false);
}

// Custom locations.

PF_Wnd* LibraryContentView::AlertWindow()
{
    return ViewWindow();
}

bool LibraryContentView::HasUserLibrary() const
{
    const LibraryItem::Children& roots = fModel->Roots();
    return roots.size() >= 2 && IsFolder(roots[1]->fPath.Buffer());
}

// A location is kept as a link in the user's content folder: without one the
// user learns why nothing can be added, before choosing a folder and a name
// for nothing.
void LibraryContentView::TellLocationsNeedContentFolder()
{
    PF_SmartAlert::QuickAlert(
        AlertWindow(),
        AppText("/Windows/Library/NoContentFolderForLocations=Custom locations are kept in your custom content folder, "
                "and there is none yet."),
        0,
        AppText("/Windows/Library/ChooseAContentFolderFirst=Choose one with Custom Content Folder in the preferences, "
                "then add the location again."),
        nullptr, nullptr);
}

std::vector<std::string> LibraryContentView::RootPaths() const
{
    std::vector<std::string> paths;
    for (const auto& root : fModel->Roots()) {
        if (!root->fPath.IsEmpty())
            paths.emplace_back(LibraryLocations::Resolved(root->fPath.Buffer()));
    }
    return paths;
}

void LibraryContentView::TellLocationAlreadyInLibrary()
{
    PF_SmartAlert::QuickAlert(AlertWindow(),
                              AppText("/Windows/Library/LocationAlreadyExists=The folder you selected has already "
                                      "been added or is contained within an existing Library location."),
                              0, nullptr, nullptr, nullptr);
}

// The folder went while its name was asked for, or its link cannot be made
// (a name too long for the file system, say): the user learns that nothing
// was added rather than seeing the question close without a trace.
void LibraryContentView::TellLocationNotAdded(const char* folder)
{
    std::string explanation = AppText("/Windows/Library/LocationNotAddedWhy=Either the folder %s is gone, or its link "
                                      "could not be made in your custom content folder.");
    if (const size_t at = explanation.find("%s"); at != std::string::npos)
        explanation.replace(at, 2, folder);
    PF_SmartAlert::QuickAlert(AlertWindow(),
                              AppText("/Windows/Library/LocationNotAdded=The folder could not be added as a library "
                                      "location."),
                              0, explanation.c_str(), nullptr, nullptr);
}

// A folder inside the library is refused before any name is asked for; an
// empty name, or one taken, asks again until a free one or Cancel.
void LibraryContentView::AddChosenLocation(const char* chosen)
{
    // A folder reached through a link is the folder it leads to, or the same
    // folder could come in twice under two paths.
    const std::string resolved = LibraryLocations::Resolved(chosen ? chosen : "");
    const char* folder = resolved.c_str();
    for (const std::string& root : RootPaths()) {
        if (LibraryLocations::IsWithin(folder, root)) {
            TellLocationAlreadyInLibrary();
            return;
        }
    }
    const PF_DeletionWatch self(static_cast<PF_View*>(this));
    for (;;) {
        PF_String typed;
        if (!PF_SmartAlert::DoTextEntryAlert(
                AlertWindow(),
                AppText("/Windows/Library/EnterUniqueNameForRelativePathResolution=Enter a unique name to identify "
                        "this location for relative path resolution:"),
                typed, false, nullptr) ||
            self.Gone())
            return;
        if (LibraryLocations::CleanName(typed.Buffer()).empty())
            continue;
        if (AddCustomLocation(folder, typed.Buffer()) || self.Gone())
            return;
    }
}

bool LibraryContentView::AddCustomLocation(const char* chosen, const char* typedName)
{
    LibraryItem::Children& roots = fModel->Roots();
    if (roots.size() < 2 || !chosen)
        return true;
    const std::string resolved = LibraryLocations::Resolved(chosen);
    const char* folder = resolved.c_str();
    const std::string user = roots[1]->fPath.Buffer();
    const std::string name = LibraryLocations::CleanName(typedName ? typedName : "");
    const std::string linkName = std::string(LibraryLocations::kLinkPrefix) + name;
    ZavoDocPathResolver& resolver = ZavoDocController::sharedController()->fPathResolver;
    const LibraryLocations::AddResult added = NamesAnotherFolder(resolver, linkName, folder)
                                                  ? LibraryLocations::AddResult::kNameInUse
                                                  : LibraryLocations::Add(user, RootPaths(), folder, name);
    switch (added) {
    case LibraryLocations::AddResult::kAdded:
        break;
    case LibraryLocations::AddResult::kAlreadyInLibrary:
        TellLocationAlreadyInLibrary();
        return true;
    case LibraryLocations::AddResult::kNameInUse: {
        std::string text = AppText("/Windows/Library/TheNameIsAlreadyInUse=The name %s is already in use.");
        if (const size_t at = text.find("%s"); at != std::string::npos)
            text.replace(at, 2, "\"" + name + "\"");
        PF_SmartAlert::QuickAlert(AlertWindow(), text.c_str(), 0,
                                  AppText("/Windows/Library/PleaseEnterAUniqueName=Please enter a unique name"),
                                  nullptr, nullptr);
        return false;
    }
    case LibraryLocations::AddResult::kNoUserRoot:
        return true;
    case LibraryLocations::AddResult::kFailed:
        TellLocationNotAdded(folder);
        return true;
    }
    if (!resolver.sourceExists(folder, 1, linkName.c_str())) {
        resolver.addSource(folder, 1, linkName.c_str());
        (void)ZavoDocController::sharedController()->saveSourceRoots();
    }
    auto root = std::make_unique<LibraryItem>();
    root->fPath = folder;
    root->fType = LibraryItem::LIBITEM_ROOT;
    root->fKind = AppText("/Windows/Library/LibraryFolder=Library Folder");
    root->fDisplayName = name.c_str();
    struct stat status;
    root->fModTime = stat(folder, &status) == 0 ? LibraryItem::ModTimeOf(status.st_mtime) : 0;
    roots.push_back(std::move(root));
    std::vector<std::string> custom;
    for (size_t i = 2; i < roots.size(); ++i)
        custom.emplace_back(roots[i]->fPath.Buffer());
    if (PF_App::gApp) {
        LibraryLocations::WritePrefs(PF_App::gApp->fPrefs, custom);
        (void)PF_App::gApp->SaveUserPrefs();
    }
    if (!fModel->CurrentLocationItem() && !fShowingSearchResults) {
        fTable->ReloadData();
        fTable->Redraw();
    }
    IndexFolder(folder);
    return true;
}

void LibraryContentView::RemoveSelectedCustomLocation()
{
    LibraryItem* entry = fDockingView->SelectedItem();
    LibraryItem::Children& roots = fModel->Roots();
    const auto chosen = std::find_if(roots.begin(), roots.end(),
                                     [entry](const auto& root) { return root.get() == entry; });
    if (!entry || chosen == roots.end() || chosen - roots.begin() < 2)
        return;
    PF_SmartAlert alert;
    alert.fMessageText = AppText("/Windows/Library/ConfirmRemoveCustomLibraryLocation=Are you sure you want to remove "
                                 "the selected custom library location?");
    std::string explanation = AppText("/Windows/Library/ThisLocationWillBeRemoved=This item will be removed from the "
                                      "library, but will remain untouched on disk: %s");
    if (const size_t at = explanation.find("%s"); at != std::string::npos)
        explanation.replace(at, 2, entry->fPath.Buffer());
    alert.fExplanation = explanation.c_str();
    alert.fButton1 = AppText("/Windows/Library/Remove=Remove");
    alert.fButton2 = AppText("/Strings/Cancel=Cancel");
    // While the question is up the roots may be made anew (the content
    // folders copied, the factory content switched): the location is found
    // again by its folder, and is left alone when it went meanwhile.
    const std::string folder = entry->fPath.Buffer();
    const PF_DeletionWatch self(static_cast<PF_View*>(this));
    if (alert.DoAlert(AlertWindow()) != 0 || self.Gone())
        return;
    const auto position = std::find_if(roots.begin() + std::min<size_t>(2, roots.size()), roots.end(),
                                       [&folder](const auto& root) { return folder == root->fPath.Buffer(); });
    if (position == roots.end())
        return;
    entry = position->get();
    const std::string linkName = LibraryLocations::Remove(roots[1]->fPath.Buffer(), folder);
    // Also when its link was deleted by hand: a source left behind would keep
    // the removed folder's old name, and the folder added again under a new
    // name would still be known by the old one.
    ZavoDocPathResolver& resolver = ZavoDocController::sharedController()->fPathResolver;
    if (resolver.sourceExists(folder.c_str(), 1, linkName.c_str())) {
        resolver.removeSource(folder.c_str(), 1, linkName.c_str());
        (void)ZavoDocController::sharedController()->saveSourceRoots();
    }
    fModel->RemoveItemSubPathsFromUserStack(entry, true);
    fTable->SetDrawingSuspended(true);
    roots.erase(position);
    fModel->UnwatchRemovedRoot(folder);
    ShowLocation(fModel->CurrentLocationItem());
    ForgetIndexedFolder(folder);
    std::vector<std::string> custom;
    for (size_t i = 2; i < roots.size(); ++i)
        custom.emplace_back(roots[i]->fPath.Buffer());
    if (PF_App::gApp) {
        LibraryLocations::WritePrefs(PF_App::gApp->fPrefs, custom);
        (void)PF_App::gApp->SaveUserPrefs();
    }
}

void LibraryContentView::RebuildRoots()
{
    // The roots come back in place of the results, and the words that found
    // them go; in place of a folder too, which Back returns to.
    if (fShowingSearchResults) {
        fSearchField->SetValue("", true, false);
        fSearchText.clear();
    }
    LeaveSearchMode();
    if (fModel->CurrentLocationItem())
        fModel->PushLocation(nullptr);
    const auto& roots = fModel->Roots();
    const std::string formerFactory = roots.empty() ? "" : roots[0]->fPath.Buffer();
    InitRootNodes();
    const std::string factory = roots.empty() ? "" : roots[0]->fPath.Buffer();
    // A factory folder no longer shown leaves the disclosed places and the index.
    if (!formerFactory.empty() && formerFactory != factory) {
        fDockingView->RemoveFromDisclosedPaths(formerFactory.c_str());
        ForgetIndexedFolder(formerFactory);
    }
    if (factory != formerFactory && IsFolder(factory))
        IndexFolder(factory);
    ShowLocation(nullptr);
}

void LibraryContentView::ReloadUserContentRoot()
{
    LibraryItem::Children& roots = fModel->Roots();
    if (roots.size() < 2 || !PF_App::gApp)
        return;
    LibraryItem* user = roots[1].get();
    const std::string chosen = PF_App::gApp->UserSupportFilesFolder("Library").Buffer();
    const std::string former = user->fPath.Buffer();
    // The copied content is shown from the roots, out of a folder or a search;
    // Back returns to the folder.
    LeaveSearchMode();
    if (fModel->CurrentLocationItem())
        fModel->PushLocation(nullptr);
    if (chosen == former && IsFolder(chosen)) {
        ShowLocation(nullptr);
        return;
    }
    if (!former.empty()) {
        fDockingView->RemoveFromDisclosedPaths(former.c_str());
        fModel->RemoveItemSubPathsFromUserStack(user, true);
        ForgetIndexedFolder(former);
    }
    user->SetChildList(nullptr);
    user->fRefreshing = false;
    user->fCreationTime = 0;
    user->fFileSize = 0;
    if (IsFolder(chosen)) {
        user->fPath = chosen.c_str();
        user->fType = LibraryItem::LIBITEM_ROOT;
        user->fKind = AppText("/Windows/Library/LibraryFolder=Library Folder");
        struct stat status;
        user->fModTime = stat(chosen.c_str(), &status) == 0 ? LibraryItem::ModTimeOf(status.st_mtime) : 0;
        IndexFolder(chosen);
    } else {
        user->fPath = "";
    }
    ShowLocation(nullptr);
}

// The open documents' media.

void LibraryContentView::AcknowledgeAssets(LibraryItem* asset, bool all)
{
    // The row's entry may have gone with a rebuild of the list since it was drawn.
    LibraryItem* document = nullptr;
    for (const auto& candidate : fOpenDocItems) {
        const auto* children = candidate->ChildList();
        if (children && std::any_of(children->begin(), children->end(),
                                    [asset](const auto& child) { return child.get() == asset; }))
            document = candidate.get();
    }
    if (!asset || !document)
        return;
    // A file dated ahead of the clock (written where the clock runs ahead)
    // is acknowledged as of its own date, or its mark would stay.
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    const auto acknowledge = [now](LibraryItem& media) { media.fCheckedTime = std::max<int64_t>(now, media.fModTime); };
    if (all) {
        for (const auto& sibling : *document->ChildList())
            acknowledge(*sibling);
    } else if (AssetModifiedControl::ShowsChange(asset)) {
        acknowledge(*asset);
    } else {
        return;
    }
    fOpenDocsTable->Redraw();
}

PF_Wnd* LibraryContentView::ViewWindow() const
{
    PF_Layer* layer = Layer();
    return layer ? layer->Window() : nullptr;
}
