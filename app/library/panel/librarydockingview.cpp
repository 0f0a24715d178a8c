// LibraryDockingView: construction, layout, the remembered state, the
// documents it follows and the presentation of entries. The tables' data
// source is in librarydockingview_table.cpp, the commands in
// librarydockingview_actions.cpp.
#include "librarydockingview.h"

#include "apptext.h"
#include "librarycontentview.h"
#include "librarypanelstate.h"
#include "librarypreview.h"
#include "librarysounddecoder.h"
#include "librarythumbnailloader.h"
#include "librarythumbnailreader.h"
#include "pf_app.h"
#include "pf_audioextractor.h"  // the previewed sound goes with the panel
#include "pf_button.h"
#include "pf_cache.h"
#include "pf_colorops.h"
#include "pf_dragiteminfo.h"
#include "pf_graphics.h"
#include "pf_imageops.h"
#include "pf_jsonwriter.h"
#include "pf_layer.h"
#include "pf_menu.h"
#include "pf_notificationcenter.h"
#include "pf_popupmenu.h"
#include "pf_splitview.h"
#include "prefsdlog.h"
#include "pf_statictext.h"
#include "pf_table.h"
#include "pf_tabview.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavownd.h"
#include "zavowndparts.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

// These static function objects are the steps a caller can swap by assigning another function. The
// ones declared without a value start out empty, and calling an empty std::function throws, so
// test such a hook before calling it. The ones with a default can be called as they stand.
std::function<bool(const char*)> LibraryDockingView::sOpenWithDefaultApp = LibraryDockingView::OpenWithDesktop;
std::function<void(size_t)> LibraryDockingView::sBeforeWorkerStep;
// The default runs the body on a new thread and hands the std::thread back. Its owner has to join
// or detach it, since destroying a thread that is still joinable ends the program.
std::function<std::thread(std::function<void()>)> LibraryDockingView::sStartWorker =
    [](std::function<void()> body) { return std::thread(std::move(body)); };
std::function<bool(PF_Wnd*)> LibraryDockingView::sHasActionsToExport;
std::function<bool(PF_Wnd*, PF_Path*)> LibraryDockingView::sExportActions;
std::function<bool(const char*)> LibraryDockingView::sRevealInFileManager = LibraryDockingView::RevealWithDesktop;
std::function<void(const char*, bool)> LibraryDockingView::sOpenDocument = LibraryDockingView::OpenInMainWindow;

namespace {

constexpr int kDividerThickness = 5;
// Set by the constructor and cleared by the destructor only when it still names that same object.
// If a second panel is built before the first is destroyed, the second stays current.
LibraryDockingView* gCurrentPanel = nullptr;

// Gives null while there is no application object.
PF_image* Resource(const char* name, bool recolor)
{
    return PF_App::gApp ? PF_App::gApp->ResourceImage(name, recolor, nullptr) : nullptr;
}

bool IsContainerKind(int kind)
{
    return kind == LibraryItem::LIBITEM_ROOT || kind == LibraryItem::LIBITEM_FOLDER ||
           kind == LibraryItem::LIBITEM_OPEN_DOCUMENT;
}

// True for the folder itself and for what lies below it, judged on the text alone. The character
// after the prefix must be a slash: "/a/b" contains "/a/b/c" but not "/a/bc". An empty folder
// would match each path that starts with a slash, so callers reject an empty one first.
bool IsWithin(const std::string& path, const std::string& folder)
{
    return path.compare(0, folder.size(), folder) == 0 &&
           (path.size() == folder.size() || (!folder.empty() && folder.back() == '/') || path[folder.size()] == '/');
}

// A thumbnail fills the square along its longer side, small pictures too.
PF_Point FilledSize(const PF_image& picture, int size)
{
    const auto width = static_cast<float>(picture.fWidth);
    const auto height = static_cast<float>(picture.fHeight);
    // A picture without pixels or with a zero side gets the full square, which also keeps the
    // ratios below from dividing by zero.
    if (!picture.fPixels || picture.fWidth <= 0 || picture.fHeight <= 0)
        return PF_Point(size, size);
    // A 400 x 200 picture at size 64 has a ratio of 2 and becomes 64 x 32. At 1000 x 1 the
    // division truncates to 0, and the lower limit keeps one visible row.
    if (width > height)
        return PF_Point(size, std::max(1, static_cast<int>(static_cast<float>(size) / (width / height))));
    return PF_Point(std::max(1, static_cast<int>(static_cast<float>(size) / (height / width))), size);
}

// A kind's icon ships in one small size: it is only ever made smaller.
PF_Point IconSize(const PF_image& icon, int size)
{
    const int width = std::max(1, icon.fWidth);
    const int height = std::max(1, icon.fHeight);
    // Capping the scale at 1 is what prevents enlargement: a 16 x 16 icon at size 64 stays 16 x
    // 16, while a 32 x 16 icon at size 16 gets the scale 0.5 and becomes 16 x 8.
    const float scale = std::min(1.0f, static_cast<float>(size) / static_cast<float>(std::max(width, height)));
    return PF_Point(std::max(1, static_cast<int>(static_cast<float>(width) * scale)),
                    std::max(1, static_cast<int>(static_cast<float>(height) * scale)));
}

}  // namespace

LibraryDockingView* LibraryDockingView::Current()
{
    return gCurrentPanel;
}

// The order of construction matters. The thumbnail cache comes before the reader that refers to
// it, both halves of the split view before RestoreSplit(), and the buttons before UpdateLayout(),
// which moves them. The observer and the preferences callback are set last, when the views they
// lead to exist.
LibraryDockingView::LibraryDockingView(PF_Wnd* window, ZavoDoc* doc, const LibraryPanelSetup& setup)
    : PF_DockingView(AppText("/Windows/Library/Title=Library"), PF_Rect(32, 32, 432, 512), true, 0, window,
                     "NewLibraryWnd"),
      fDoc(doc),
      fHasStoredSplit(setup.hasStoredSplit),
      fStoredSplit(setup.storedSplit)
{
    gCurrentPanel = this;
    for (const PF_String& path : setup.disclosedPaths)
        fDisclosedPaths.insert(path.Buffer());
    fThumbnailCache = std::make_unique<PF_Cache>(PF_Cache::kDefaultMaxBytes);
    fThumbnailCache->fLoaderProc = LibraryThumbnailLoader::ThumbnailLoaderProc;
    fThumbnailCache->fUnloaderProc = LibraryThumbnailLoader::ThumbnailUnloaderProc;
    // The reader keeps a reference to the cache, so the cache has to outlive it. Its callback
    // tests the content view because the reader is created before that view.
    fThumbnailReader = std::make_unique<LibraryThumbnailReader>(*fThumbnailCache, [this] {
        if (fContentView)
            fContentView->ThumbnailsWaiting();
    });

    fImportButton = new PF_Button(Resource("libSaveButtonImage", true),
                                  AppText("/Windows/Library/ImportSelectedLayersToLibrary=Import selected layers from "
                                          "the current document"),
                                  false, kImportLayers, false, FOLLOW_LEFT | FOLLOW_TOP);
    fSplitView = new PF_SplitView(15);
    fSplitView->SetThickness(kDividerThickness);
    fSplitView->SetBevelled(1);
    fSplitView->MoveTo(0, 0);
    // Matches the button row placed by UpdateLayout(). With a panel height of 480 and a button
    // height of 24, the split view ends at 440 and the row starts at 448, leaving eight pixels
    // between them.
    fSplitView->SetShape(Width(), std::max(1, Height() - fImportButton->Height() - 16));
    fContentView = new LibraryContentView(this);
    fContentView->SetShape(Width(), 256);
    fContentView->SetMinHeight(240 - fImportButton->Height() - kDividerThickness);
    fSplitView->AddChild(fContentView);
    fPreview = new LibraryPreview(this);
    fPreview->SetShape(Width(), std::max(1, fSplitView->Height() - fContentView->Height() - 10));
    fPreview->SetIsSplitView(true);
    fSplitView->AddChild(fPreview);
    AddChild(fSplitView);
    RestoreSplit();
    AddChild(fImportButton);
    BuildButtons();
    UpdateLayout();
    PF_NotificationCenter::DefaultCenter()->AddObserver(this, AppNotice::kDocumentChanged);
    // The callback captures no panel and asks Current() when it runs, so it reaches whichever
    // panel is current then and does nothing when there is none.
    PrefsDlog::sLibraryFactoryContentChanged = [](bool) {
        if (LibraryDockingView* panel = Current())
            panel->ContentView()->RebuildRoots();
    };
}

// Background work ends before the objects it uses go away: the import is joined first, then the
// reader is destroyed while its cache and the content view are still there, and then the preview
// stops reading.
LibraryDockingView::~LibraryDockingView()
{
    JoinImport();
    fThumbnailReader.reset();
    fPreview->StopReading();
    // The tables go with the view tree after this object: they ask it nothing more.
    for (PF_Table* table : {fContentView->Table(), fContentView->OpenDocsTable()}) {
        table->SetDataSource(nullptr);
        table->SetDelegate(nullptr);
    }
    PF_NotificationCenter::DefaultCenter()->RemoveObserver(this, nullptr);
    StopSoundPreview();
    // A newer panel may already have taken over. Its pointer and the preferences callback it
    // installed must then survive the end of this one.
    if (gCurrentPanel == this) {
        gCurrentPanel = nullptr;
        PrefsDlog::sLibraryFactoryContentChanged = nullptr;
    }
}

void LibraryDockingView::BuildButtons()
{
    fAddButton = new PF_Button(
        Resource("libAddButtonImage", true),
        AppText("/Windows/Library/AddLibraryItemToDocument=Add the selected library item to the current document"),
        false, kAddToDocument, false, FOLLOW_LEFT | FOLLOW_TOP);
    AddChild(fAddButton);
    fNewFolderButton = new PF_Button(Resource("libraryAddFolderButtonImage", true),
                                     AppText("/Windows/Library/AddNewFolder=Add New Folder"), false, kNewFolder, false,
                                     FOLLOW_LEFT | FOLLOW_TOP);
    AddChild(fNewFolderButton);
    std::string trashTip = AppText("/Windows/Library/MoveTo=Move to %s");
    // The placeholder is replaced as plain text, not through a format call, so a translation that
    // lacks it is shown unchanged.
    if (const size_t at = trashTip.find("%s"); at != std::string::npos)
        trashTip.replace(at, 2, AppText("/Strings/Trash=Trash"));
    fTrashButton = new PF_Button(Resource("action_del", true), trashTip.c_str(), false, kMoveToTrash, false,
                                 FOLLOW_LEFT | FOLLOW_TOP);
    fTrashButton->SetShape(fAddButton->Width(), fAddButton->Height());
    AddChild(fTrashButton);
    fMoreLabel = new PF_StaticText(AppText("/Windows/Library/More=More:"), TEXT_LEFT, FOLLOW_LEFT | FOLLOW_TOP);
    AddChild(fMoreLabel);
    fActionsPopup = new PF_PopupMenu(200, false, FOLLOW_LEFT | FOLLOW_TOP, nullptr);
    auto menu = std::make_unique<PF_Menu>(AppText("/Windows/Library/Actions=Actions"));
    menu->SetTarget(this);
    // The raw pointer is taken before release() gives up ownership to the popup. From then on
    // fActionsMenu only refers to the menu and must not delete it.
    fActionsMenu = menu.get();
    fActionsPopup->SetMenu(menu.release());
    fActionsMenu->SetOwningPopup(fActionsPopup);
    fActionsPopup->SetTitleFallback(true);
    AddChild(fActionsPopup);
    // Sends the commands of these four buttons to the panel; the popup's menu has its own target,
    // set above. The cast is unchecked, so a control added to this list must derive from
    // PF_BaseWidget.
    for (PF_View* control : std::initializer_list<PF_View*> {fImportButton, fAddButton, fNewFolderButton, fTrashButton})
        static_cast<PF_BaseWidget*>(control)->fMessageTarget = this;
    UpdateControls();
}

const char* LibraryDockingView::ClassName() const
{
    return "LibraryDockingView";
}

bool LibraryDockingView::IsSubClassOf(const char* name) const
{
    return (name && std::strcmp(name, "LibraryDockingView") == 0) || PF_DockingView::IsSubClassOf(name);
}

void LibraryDockingView::UpdateLayout()
{
    // Eight pixels stay free below the row.
    const int y = Height() - 1 - fImportButton->Height() - 7;
    fImportButton->MoveTo(8, y);
    PF_View* previous = fImportButton;
    for (PF_View* control :
         std::initializer_list<PF_View*> {fAddButton, fNewFolderButton, fTrashButton, fMoreLabel, fActionsPopup}) {
        // Each control is placed from the right edge of the one before it, so the order of the
        // list is the order on screen, and a width must be final before the next control is
        // placed.
        control->MoveTo(previous->Frame().right + 9, y);
        previous = control;
    }
    const int left = fActionsPopup->Frame().left;
    // The popup takes the rest of the row within limits. With a panel width of 432 and a left edge
    // of 200, the room is 432 - 1 - 200 - 8 = 223 and the popup becomes 215 wide. A wide panel
    // stops it at 308 - 8 = 300, and a very narrow one leaves it 1.
    fActionsPopup->SetShape(std::max(1, std::min(Width() - 1 - left - 8, 308) - 8), fActionsPopup->Height());
}

// The split keeps the preview at its minimum height unless a position is stored.
void LibraryDockingView::RestoreSplit()
{
    float position = static_cast<float>(fStoredSplit);
    if (!fHasStoredSplit)
        position = static_cast<float>(
            LibraryPanelState::DefaultSplit(fSplitView->Height(), fPreview->MinSize().y, kDividerThickness));
    fSplitView->SetSplitPositions(&position, 1);
    fSplitView->AdjustSubviews();
}

void LibraryDockingView::StoreSplit()
{
    // The count is tested because a split view without a divider has no first position to read.
    if (PF_App::gApp && fSplitView->SplitCount() > 0)
        PF_App::gApp->fPrefs.Set(kSplitKey, fSplitView->SplitPositions()[0]);
}

void LibraryDockingView::OnResize(PF_Point from, PF_Point to)
{
    PF_DockingView::OnResize(from, to);
    // The constructor placed the divider for the panel's initial size, so the position is applied
    // once more at the first resize. The flag keeps later resizes from undoing a divider the user
    // has moved.
    if (!fSplitRestored) {
        fSplitRestored = true;
        RestoreSplit();
    }
    UpdateLayout();
}

void LibraryDockingView::InitBackground()
{
    if (PF_Graphics* graphics = ViewGraphics()) {
        // The fill comes before the children paint their own backgrounds, since it covers the
        // whole panel and would wipe them out afterwards.
        graphics->SetColor(DockedLayer() ? PF_ColorOps::WidgetOutline : PF_ColorOps::WindowBackground);
        graphics->FillRect(PF_Rect(0, 0, Width() - 1, Height() - 1));
    }
    for (PF_View* child : Children())
        child->InitBackground();
}

void LibraryDockingView::AttachedToWindow()
{
    PF_DockingView::AttachedToWindow();
    // Dragged files are shown to the library table, which refuses those that come from elsewhere.
    if (PF_Wnd* window = ViewWindow())
        window->RegisterDropTarget(fContentView->Table(), {PFDragItem {PFDragItem::kFiles, PF_String()}});
    UpdateControls();
}

// Undoes AttachedToWindow() and calls the base class last, so the steps before it still run with
// the window at hand. The import, the scanner and the sound preview are stopped before the state
// is stored.
void LibraryDockingView::DetachedFromWindow()
{
    if (PF_Wnd* window = ViewWindow())
        window->UnregisterDropTarget(fContentView->Table());
    ForgetRunningDrag();
    JoinImport();
    StopScanner();
    StopSoundPreview();  // its timer ticks in the window the panel leaves
    StoreState();
    PF_DockingView::DetachedFromWindow();
}

// The remembered state lives in two places: the divider position in the application's preferences,
// the expanded folders in a file of their own.
void LibraryDockingView::StoreState()
{
    StoreSplit();
    (void)WriteState();
}

// The user closed the floating window: the document window forgets the
// panel, which goes with its scanner.
void LibraryDockingView::OnClose()
{
    // The window is told before Discard(), while the pointer passed to it still names a live
    // panel. An owner of another type, or none, makes the cast null and is skipped.
    if (auto* window = dynamic_cast<ZavoWnd*>(OwnerWindow()))
        window->FloaterClosed(this);
    Discard();
}

void LibraryDockingView::GetMinMaxSize(PF_Point& minSize, PF_Point& maxSize)
{
    minSize = PF_Point(280, 256);
    maxSize = PF_Point(8192, 8192);
}

// ZavoLibraryPanel

void LibraryDockingView::SetDoc(ZavoDoc* doc, bool)
{
    fDoc = doc;
    UpdateControls();
}

void LibraryDockingView::Refresh(int)
{
    UpdateControls();
}

void LibraryDockingView::Close()
{
    Discard();
}

void LibraryDockingView::DocumentAdded(ZavoDoc* doc, double openTime)
{
    // Each document is listed once, also when the panel listed it on opening.
    if (!doc || fContentView->EntryOfDocument(doc))
        return;
    // The cast drops the fraction of the opening time.
    fContentView->AddOpenDocument(doc, static_cast<int64_t>(openTime));
    // Only the new row is added: the other documents stay open as they were.
    PF_Table* table = fContentView->OpenDocsTable();
    // Drawing is held back while the row count changes, so the table is painted once, by the
    // Redraw() that follows.
    table->SetDrawingSuspended(true);
    table->NoteNumberOfRowsChanged(nullptr, false);
    table->SetDrawingSuspended(false);
    table->Redraw();
    UpdateControls();
}

void LibraryDockingView::DocumentRemoved(ZavoDoc* doc)
{
    fContentView->RemoveOpenDocument(doc);
    // A closed document must not stay behind as the current one: UpdateControls() runs next and
    // would otherwise work with a stale pointer.
    if (doc == fDoc)
        fDoc = nullptr;
    UpdateControls();
}

void LibraryDockingView::DidModifyPath(const char* path)
{
    fContentView->DidModifyPath(path);
}

void LibraryDockingView::MediaFileChanged(ZavoDoc* doc, const char* path)
{
    if (!doc || !path)
        return;
    // The document's own entry: unsaved documents share their empty path, and
    // copies of one file its path and identifier.
    LibraryItem* document = fContentView->EntryOfDocument(doc);
    if (!document || !document->ChildList())
        return;
    struct stat status;
    // A file that cannot be examined gets the time 0, which GetModDateForItem() treats as unknown.
    const uint32_t modified = stat(path, &status) == 0 ? LibraryItem::ModTimeOf(status.st_mtime) : 0;
    // The loop goes on after a match, because a document can list the same file more than once.
    for (const auto& asset : *document->ChildList()) {
        if (std::strcmp(asset->fPath.Buffer(), path) == 0)
            asset->fModTime = modified;
    }
    // A changed time can move a row when the table is ordered by date, so sorting comes before the
    // redraw.
    fContentView->OpenDocsTable()->Sort();
    fContentView->OpenDocsTable()->Redraw();
}

void LibraryDockingView::StopScanner()
{
    fContentView->StopScanner();
}

// The expanded folders.

void LibraryDockingView::RemoveFromDisclosedPaths(const char* path)
{
    // An empty path is refused because IsWithin() would match it with each absolute path and the
    // set would lose them.
    if (!path || !*path)
        return;
    for (auto member = fDisclosedPaths.begin(); member != fDisclosedPaths.end();) {
        if (IsWithin(*member, path))
            member = fDisclosedPaths.erase(member);
        else
            ++member;
    }
}

// Keeps folders expanded after a rename or move by swapping the front of their paths. Moving
// "/lib/old" to "/lib/new" turns "/lib/old/sub" into "/lib/new" plus "/sub". Both arguments must
// agree on a closing slash, because the remainder is appended as it is.
void LibraryDockingView::MoveDisclosedPaths(const std::string& from, const std::string& to)
{
    if (from.empty() || from == to)
        return;
    std::vector<std::string> moved;
    for (auto member = fDisclosedPaths.begin(); member != fDisclosedPaths.end();) {
        if (IsWithin(*member, from)) {
            moved.push_back(to + member->substr(from.size()));
            member = fDisclosedPaths.erase(member);
        } else {
            ++member;
        }
    }
    // The new paths are inserted after the loop. Added during it, they could be visited again:
    // moving "/a" to "/a/b" gives paths that again lie within "/a".
    fDisclosedPaths.insert(moved.begin(), moved.end());
}

// Expands the remembered folders below the item, not the item itself, parents before children. A
// remembered folder under a collapsed parent is not reached, but its path stays in the set.
void LibraryDockingView::RestoreDisclosedFolders(LibraryItem* item)
{
    if (!item || !item->ChildList())
        return;
    for (const auto& child : *item->ChildList()) {
        if (!IsContainerKind(child->fType) || !fDisclosedPaths.count(child->fPath.Buffer()))
            continue;
        fContentView->Table()->ExpandItem(child.get(), true, false);
        RestoreDisclosedFolders(child.get());
    }
}

PF_Path LibraryDockingView::StateFile()
{
    PF_Path file = PF_App::gApp ? PF_App::gApp->PrefsDir() : PF_Path();
    file.Append(kStateFileName);
    return file;
}

// Produces an object such as {"DisclosedPaths":["/a","/a/b"]}. The writer is checked first, so
// text that failed to build never reaches the file.
bool LibraryDockingView::WriteState() const
{
    if (!PF_App::gApp)
        return false;
    PF_JSONWriter writer(false);
    writer.startObject();
    writer.writeKey("DisclosedPaths");
    writer.startArray();
    for (const std::string& path : fDisclosedPaths)
        writer.writeFileName(path.c_str());
    writer.endArray();
    writer.endObject();
    // A state the disk cannot take keeps the file before and asks nothing:
    // the panel is leaving its window.
    return writer.check(nullptr) && PF_String(writer.text()).WriteToFile(StateFile().Buffer(), true);
}

// Presentation.

PF_String LibraryDockingView::GetDisplayNameForItem(const LibraryItem* item) const
{
    if (!item)
        return PF_String();
    if (item->fType == LibraryItem::LIBITEM_ROOT) {
        const auto& roots = fContentView->Model().Roots();
        // The two libraries are recognised by their position in the model: the factory content
        // first, the content folder second. KindIcon() relies on the same order. Another root
        // falls through to its own name.
        if (!roots.empty() && item == roots[0].get())
            return AppText("/Windows/Library/FactoryContentLibrary=Factory Content Library");
        if (roots.size() > 1 && item == roots[1].get())
            return AppText("/Windows/Library/ContentFolderLibrary=Content Folder Library");
    }
    if (!item->fDisplayName.IsEmpty())
        return item->fDisplayName;
    return item->fPath.Name();
}

// The desktop reads a file to tell its kind: each entry asks once and keeps
// the text, so that cells and sorting read no files.
PF_String LibraryDockingView::GetKindForItem(LibraryItem* item) const
{
    if (!item)
        return PF_String();
    // An empty text counts as not yet asked, so an entry whose lookup gave nothing is looked up
    // again the next time.
    if (!item->fKind.IsEmpty())
        return item->fKind;
    switch (item->fType) {
    case LibraryItem::LIBITEM_FOLDER:
        item->fKind = AppText("/Windows/Library/Folder=Folder");
        break;
    case LibraryItem::LIBITEM_OPEN_DOCUMENT:
        item->fKind = AppText("/Windows/Library/ZavoProject=Zavo Project");
        break;
    default:
        item->fKind = KindTextForPath(item->fPath.Buffer());
        break;
    }
    return item->fKind;
}

PF_String LibraryDockingView::GetModDateForItem(LibraryItem* item) const
{
    if (!item || item->fPath.IsEmpty())
        return PF_String();
    // An entry made without its file's date (an open document) learns it when shown.
    if (item->fModTime == 0) {
        struct stat status;
        if (stat(item->fPath.Buffer(), &status) == 0)
            item->fModTime = LibraryItem::ModTimeOf(status.st_mtime);
    }
    if (item->fModTime == 0)
        return PF_String();
    return PF_App::DateTimeString(5, item->fModTime);
}

// The picture of an entry without a thumbnail of its own: its kind's icon, or
// none (the caller shows the blank picture).
const PF_image* LibraryDockingView::KindIcon(const LibraryItem* item) const
{
    const auto& roots = fContentView->Model().Roots();
    switch (item->fType) {
    case LibraryItem::LIBITEM_ROOT:
        if (!roots.empty() && item == roots[0].get())
            return Resource("librarySmallFactoryFolderImage", true);
        if (roots.size() > 1 && item == roots[1].get())
            return Resource("librarySmallContentFolderImage", true);
        return Resource("librarySmallFolderImage", true);
    case LibraryItem::LIBITEM_FOLDER:
        return Resource("librarySmallFolderImage", true);
    case LibraryItem::LIBITEM_DOCUMENT:
    case LibraryItem::LIBITEM_OPEN_DOCUMENT:
        return Resource("DocumentIcon", false);
    case LibraryItem::LIBITEM_LEGACY_DOCUMENT:
    case LibraryItem::LIBITEM_COMPRESSED_DOCUMENT:
        return Resource("DocumentIconLegacy", false);
    default:
        return nullptr;
    }
}

// Draws the entry centred in a square of the given size and returns whether the image was made.
// With read set, the cache loads the file during the call. Without it, a missing thumbnail is
// requested from the reader and the kind's icon stands in for now, so painting does not wait for
// the file.
bool LibraryDockingView::GetThumbnailForItem(const LibraryItem* item, int size, PF_BaseImage& image, bool read)
{
    if (!item)
        return false;
    const char* key = item->fPath.Buffer();
    // An open document's saved file may hold its picture; folders have none.
    const bool cached = !item->fPath.IsEmpty() && item->fType != LibraryItem::LIBITEM_ROOT &&
                        item->fType != LibraryItem::LIBITEM_FOLDER;
    void* data = nullptr;
    unsigned long bytes = 0;
    bool found = false;
    if (cached && read) {
        fThumbnailCache->Set(key, nullptr, 0);  // the cache loads only paths it holds a record for
        found = fThumbnailCache->Get(key, &data, &bytes);
    } else if (cached) {
        found = fThumbnailCache->Peek(key, &data, &bytes);
        // The stamp combines date and size, so a file changed in either normally presents a
        // different one. The shift is applied before the exclusive or: time 2 and size 5 give 2 *
        // 2^32 + 5. The cast widens the time first, so that the shift has room.
        if (!found)
            fThumbnailReader->Request(key, static_cast<int64_t>(item->fModTime) << 32 ^ item->fFileSize);
    }
    // The cache hands out an untyped pointer, so the loader and this cast must agree on
    // PF_BaseImage.
    const PF_image* source = found ? static_cast<const PF_BaseImage*>(data) : nullptr;
    // An unsaved open document has no path but still gets its icon. Other entries without a path
    // get no picture, and the call returns false.
    if (!source && (!item->fPath.IsEmpty() || item->fType == LibraryItem::LIBITEM_OPEN_DOCUMENT))
        source = KindIcon(item);
    bool made = false;
    if (source) {
        const PF_Point shown = found ? FilledSize(*source, size) : IconSize(*source, size);
        const int shownWidth = shown.x;
        const int shownHeight = shown.y;
        made = image.Initialize(size, size, 32) == 0;
        if (made) {
            PF_ImageOps::Clear(&image, PF_ColorOps::Clear);
            // The offsets centre the picture: a 64 x 32 thumbnail in a square of 64 is drawn at
            // (0, 16), and the margins keep the clear colour.
            PF_ImageOps::StretchBlit(source, &image, (size - shownWidth) / 2, (size - shownHeight) / 2, shownWidth,
                                     shownHeight, true);
        }
    }
    // Released only after the blit, because source points into the cache's record. A Peek() that
    // found nothing is not followed by Unpin().
    if (cached && (read || found))
        fThumbnailCache->Unpin(key);
    return made;
}

bool LibraryDockingView::ReadsThumbnails() const
{
    return fThumbnailReader && fThumbnailReader->Busy();
}

// Only what is still on disk, file or folder, can be shown.
bool LibraryDockingView::CanShowInFileSystem(const LibraryItem* item)
{
    struct stat status;
    // The tests that need no disk access come first. Read-only entries are refused even when their
    // file exists.
    return item && !item->fPath.IsEmpty() && !item->fReadOnly && stat(item->fPath.Buffer(), &status) == 0;
}

PF_Wnd* LibraryDockingView::AlertWindow()
{
    // Prefers the window that shows the panel and falls back to the owner while the panel is in no
    // layer.
    return ViewWindow() ? ViewWindow() : OwnerWindow();
}

// Null while the panel has no layer, so callers test the result.
PF_Wnd* LibraryDockingView::ViewWindow() const
{
    PF_Layer* layer = Layer();
    return layer ? layer->Window() : nullptr;
}
