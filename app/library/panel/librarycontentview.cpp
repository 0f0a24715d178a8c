// LibraryContentView: construction, roots, layout, attachment and the open
// documents. The message handler lives in librarycontentview_commands.cpp.
#include "librarycontentview.h"

#include "apptext.h"
#include "assetmodifiedcontrol.h"
#include "librarydockingview.h"
#include "librarylocations.h"
#include "librarypreview.h"
#include "namecolumnviewcontrol.h"
#include "pf_app.h"
#include "pf_colorops.h"
#include "pf_crossthreadmessages.h"
#include "pf_deletionwatch.h"
#include "pf_dynamictext.h"
#include "pf_font.h"
#include "pf_imageops.h"
#include "pf_menu.h"
#include "pf_notificationcenter.h"
#include "pf_pathlist.h"
#include "pf_pathmodifiednotifier.h"
#include "pf_popupmenu.h"
#include "pf_segmentedbutton.h"
#include "pf_shortbutton.h"
#include "pf_slider.h"
#include "pf_spinner.h"
#include "pf_staticpicture.h"
#include "pf_statictext.h"
#include "pf_stringlist.h"
#include "pf_table.h"
#include "pf_tablecolumn.h"
#include "pf_tableitem.h"
#include "pf_tabview.h"
#include "pf_textcontrol.h"
#include "pf_wnd.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavodoccontroller.h"
#include "opendocumentstate.h"
#include "zavomessageids.h"
#include "zavownd.h"

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <unordered_map>
#include <utility>
#include <cstring>

// One height for all views of this class. The constructor replaces it with the stored preference.
int LibraryContentView::fThumbnailHeight = 16;

namespace {

// AttachedToWindow and DetachedFromWindow both run through this list, so a code added here is
// observed and released alike.
constexpr int kObservedCodes[] = {AppNotice::kDocumentChanged, ZavoMessageId::kMediaPathChanged,
                                  ZavoMessageId::kDocumentEdited, AppNotice::kUserContentFolderChanged,
                                  AppNotice::kTitleChanged};

// Null without an application, so callers need a fallback, such as the pencil's size of 16 or the
// "<" and ">" texts.
PF_image* Resource(const char* name, bool recolor)
{
    return PF_App::gApp ? PF_App::gApp->ResourceImage(name, recolor, nullptr) : nullptr;
}

// Without an application an empty message answers, so the callers' default values stand.
PF_Message& Prefs()
{
    static PF_Message none;
    return PF_App::gApp ? PF_App::gApp->fPrefs : none;
}

bool IsFolder(const std::string& path)
{
    struct stat status;
    return !path.empty() && stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// A menu item without text is a separator nobody can choose, so a folder
// whose name is all extension (".assets") is named in full.
PF_String LocationMenuLabel(const PF_Path& folder)
{
    PF_String name = folder.BaseName();
    return name.IsEmpty() ? folder.DisplayName() : name;
}

// 0 stands for a file that cannot be found.
uint32_t ModTime(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 ? LibraryItem::ModTimeOf(status.st_mtime) : 0;
}

// A hand-made link in the locations folder may lead to a location read
// already, or into the factory or the user's content: that folder would show
// twice, and removing one of its rows would take the other's index rows too.
bool IsShownAlready(const LibraryItem::Children& roots, const std::string& folder)
{
    // Roots 0 and 1 are the factory and the user's content, where a folder anywhere inside counts
    // as shown. A later root rules out only the very same folder, so a location nested in another
    // one is still listed. Only the roots are resolved here; `folder` has to come in resolved.
    for (size_t i = 0; i < roots.size(); ++i) {
        const std::string root = LibraryLocations::Resolved(roots[i]->fPath.Buffer());
        if (i < 2 ? LibraryLocations::IsWithin(folder, root) : folder == root)
            return true;
    }
    return false;
}

// A missing folder still gives an entry, with an empty path and no root type. That keeps the
// factory at index 0 and the user's content at index 1; DisplayedItems leaves such an entry out.
std::unique_ptr<LibraryItem> RootEntry(const std::string& path, bool readOnly)
{
    auto root = std::make_unique<LibraryItem>();
    root->fReadOnly = readOnly;
    if (IsFolder(path)) {
        root->fPath = path.c_str();
        root->fType = LibraryItem::LIBITEM_ROOT;
        root->fKind = AppText("/Windows/Library/LibraryFolder=Library Folder");
        root->fModTime = ModTime(path);
    }
    return root;
}

int LineHeight(PF_Font* font)
{
    return font ? font->LineToLineHeight() : 15;
}

// Without a font each byte counts as 7 wide: "Name" gives 28.
int TextWidth(PF_Font* font, const char* text)
{
    return font ? font->StringWidth(text, false) : static_cast<int>(std::strlen(text)) * 7;
}

}  // namespace

// The images and the thumbnail height have to be ready before BuildControls runs: the cell
// templates are built on the addresses of the blank images, and the slider and the row height
// start from fThumbnailHeight.
LibraryContentView::LibraryContentView(LibraryDockingView* panel)
    : PF_View(FOLLOW_LEFT | FOLLOW_RIGHT), fDockingView(panel), fModel(std::make_unique<LibraryContentModel>(*this))
{
    fHistoryMenu = std::make_unique<PF_Menu>("UserStackLocation");
    fHistoryMenu->SetTarget(this);
    fLibraryIcon = Resource("librarySmall", true);
    fFactoryFolderIcon = Resource("librarySmallFactoryFolderImage", true);
    fContentFolderIcon = Resource("librarySmallContentFolderImage", true);
    fFolderIcon = Resource("librarySmallFolderImage", true);
    fPencilIcon = Resource("pf_widgets/pencil", false);
    // The blank picture gets the pencil's own size, so a cell keeps its measure when the two are
    // exchanged.
    const int pencilWidth = fPencilIcon ? fPencilIcon->fWidth : 16;
    const int pencilHeight = fPencilIcon ? fPencilIcon->fHeight : 16;
    (void)fBlankPencilImage.Initialize(pencilWidth, pencilHeight, 32);
    PF_ImageOps::Clear(&fBlankPencilImage, PF_ColorOps::Clear);
    int stored = 0;
    // A stored 200 becomes 128 and a stored 5 becomes 16, the same range as the slider's.
    if (Prefs().Get("LibraryRowThumbnailSize", &stored))
        fThumbnailHeight = std::clamp(stored, 16, 128);
    (void)fBlankIconImage.Initialize(16, 16, 32);
    PF_ImageOps::Clear(&fBlankIconImage, PF_ColorOps::Clear);
    (void)fThumbnailImage.Initialize(fThumbnailHeight, fThumbnailHeight, 32);
    PF_ImageOps::Clear(&fThumbnailImage, PF_ColorOps::Clear);
    BuildControls();
}

// The shared notifier and notification centre would otherwise keep a pointer to a view that is
// gone. The model calls back into this view as its host, so it is detached here, while the view's
// members still exist.
LibraryContentView::~LibraryContentView()
{
    if (PF_Wnd* window = ViewWindow()) {
        for (unsigned int* timer : {&fRenameTimerID, &fPathModifiedTimerID}) {
            if (*timer)
                window->KillTimer(*timer);
            *timer = 0;
        }
    }
    PF_PathModifiedNotifier::sharedNotifier()->RemoveWatcher(this);
    PF_NotificationCenter::DefaultCenter()->RemoveObserver(this, nullptr);
    fModel->Detach();
}

// The sizes given here are provisional, since UpdateContentLayout sets them again. The slider is
// made first because its height is taken off the area of the pages.
void LibraryContentView::BuildControls()
{
    PF_Rect area(0, 0, Width() - 1, Height() - 1);
    fThumbnailSizeLabel = new PF_StaticText(AppText("/Windows/Library/ThumbnailSize=Thumbnail size:"), TEXT_LEFT,
                                            FOLLOW_LEFT | FOLLOW_TOP);
    fThumbnailSizeSlider = new PF_Slider(std::max(40, Width() - fThumbnailSizeLabel->Width() - 40), false, false,
                                         kThumbnailSize, FOLLOW_LEFT | FOLLOW_TOP);
    fThumbnailSizeSlider->SetRange(16, 128);
    fThumbnailSizeSlider->SetValue(fThumbnailHeight, false, false);
    area.bottom -= fThumbnailSizeSlider->Height() + 15;
    area.right -= 16;
    fTabView = new PF_TabView(15, 0, kTabChanged);
    // A page taken out of the window would drop its table's rows, and with
    // them the selection and the disclosed folders, at every switch of tabs.
    fTabView->fKeepViews = true;
    AddChild(fTabView);
    // The order fixes the tab numbers: IsLibraryPageShowing takes tab 0 for the library page.
    BuildLibraryPage(area);
    BuildOpenDocsPage(area);
    AddChild(fThumbnailSizeLabel);
    AddChild(fThumbnailSizeSlider);
    fTabView->ActivateTab(0);
}

void LibraryContentView::BuildLibraryPage(PF_Rect area)
{
    fLibraryPage = new PF_View(15);
    fLibraryPage->SetShape(std::max(1, (area.right - area.left + 1)), std::max(1, (area.bottom - area.top + 1)));
    fTabView->_AddTab(AppText("/Windows/Library/LibraryAsses=Library Assets"), fLibraryPage, nullptr, nullptr);

    fBackForwardButton = new PF_SegmentedButton(kBackForward, 0, FOLLOW_LEFT | FOLLOW_TOP);
    // A picture segment's text is its tool tip; without pictures the text is drawn.
    fBackForwardButton->AddImage(Resource("arrow_left", true),
                                 fLibraryIcon ? AppText("/Windows/Library/GoBack=Go Back") : "<");
    fBackForwardButton->AddImage(Resource("arrow_right", true),
                                 fLibraryIcon ? AppText("/Windows/Library/GoForward=Go Forward") : ">");
    PF_Message none;
    // Segments count from 0, so -1 names neither Back nor Forward.
    none.Set(PF_BaseWidget::WidgetValueKey.Buffer(), -1);
    fBackForwardButton->TakeObjectValueFrom(&none, false, false);
    fLibraryPage->AddChild(fBackForwardButton);
    fLocationLabel = new PF_StaticText(AppText("/Windows/Library/Location=Location:"), TEXT_LEFT,
                                       FOLLOW_LEFT | FOLLOW_TOP);
    fLibraryPage->AddChild(fLocationLabel);

    fLocationPopup = new PF_PopupMenu(200, true, FOLLOW_LEFT | FOLLOW_TOP, nullptr);
    auto locationMenu = std::make_unique<PF_Menu>("Location");
    locationMenu->AddItem(AppText("/Windows/Library/AddCustomLocation=Add Custom Location..."), 0, kAddLocation, 0, "");
    locationMenu->AddItem(
        AppText("/Windows/Library/RemoveSelectedCustomLocation=Remove Selected Custom Location"), 0, kRemoveLocation,
        0, "");
    locationMenu->SetEnabled(kRemoveLocation, false);
    locationMenu->AddItem("", 0, 0, 0, "");
    // UpdateLocationMenu finds this entry as the first with the command kLocation and rebuilds
    // whatever follows it. An entry placed above it therefore needs another command.
    locationMenu->AddItem(AppText("/Windows/Library/Library=Library"), 0, kLocation, 0, "")->fIcon = fLibraryIcon;
    locationMenu->SetTarget(this);
    // The popup gets the menu on the next line; this plain pointer is kept for later changes to
    // its entries.
    fLocationMenu = locationMenu.get();
    fLocationPopup->SetMenu(locationMenu.release());
    fLocationMenu->SetOwningPopup(fLocationPopup);
    fLibraryPage->AddChild(fLocationPopup);

    fSearchFilterPopup = new PF_PopupMenu(150, true, FOLLOW_LEFT | FOLLOW_TOP, nullptr);
    auto filterMenu = std::make_unique<PF_Menu>("Search Filter");
    filterMenu->AddItem(AppText("/Windows/Library/Name=Name"), 0, kFilterName, 0, "");
    const char* framerate = AppText("/Windows/Library/Framerate=Framerate");
    filterMenu->AddItem(framerate, 0, kFilterFramerate, 0, "");
    // The width wanted for the filter popup starts here, grows with the property names measured in
    // the loop and gets 20 added at the end. UpdateContentLayout may still make it narrower.
    fSearchFilterWidth = TextWidth(PF_App::gMenuFont, framerate);
    const PF_Message& properties = fDockingView->LibraryProperties();
    for (int i = 0; i < properties.CountKeys(); ++i) {
        // The descriptors' keys count from "1" and the commands from 0: key "3" belongs to
        // kFirstPropertyFilter + 2. A missing descriptor is skipped without moving the others, so
        // a command still leads back to its key.
        const PF_Message* descriptor = properties.GetMessage(std::to_string(i + 1).c_str());
        if (!descriptor)
            continue;
        const PF_String name = descriptor->GetString("LocalizedName");
        filterMenu->AddItem(name.Buffer(), 0, kFirstPropertyFilter + i, 0, "");
        fSearchFilterWidth = std::max(fSearchFilterWidth, TextWidth(PF_App::gMenuFont, name.Buffer()));
    }
    filterMenu->AddItem(AppText("/Windows/Library/UsesAsset=Uses Asset"), 0, kFilterAsset, 0, "");
    fSearchFilterWidth += 20;
    filterMenu->SetChecked(kFilterName, true);
    filterMenu->SetTarget(this);
    fSearchFilterMenu = filterMenu.get();
    fSearchFilterPopup->SetMenu(filterMenu.release());
    fSearchFilterMenu->SetOwningPopup(fSearchFilterPopup);
    fLibraryPage->AddChild(fSearchFilterPopup);

    const char* search = AppText("/Windows/Library/Search=Search");
    fSearchButton = new PF_ShortButton(search, kSearch, 0, FOLLOW_LEFT | FOLLOW_TOP);
    int widest = 0;
    for (const char* label : {search, AppText("/Strings/Cancel=Cancel"), AppText("/Strings/Continue=Continue")})
        widest = std::max(widest, TextWidth(PF_App::gBoldFont, label));
    // The button is made wide enough for the widest of its labels, so a change of label needs no
    // new layout. The difference in text width is added to the present width: 60 wide with a
    // "Search" of 40 and a widest label of 52 gives 72.
    fSearchButton->SetShape(fSearchButton->Width() + widest - TextWidth(PF_App::gBoldFont, search),
                            fSearchButton->Height());
    fSearchSpinner = new PF_Spinner(1, false);  // one control height square, as tall as the button
    fSearchStatusText = new PF_DynamicText("", std::max(0, 248 - fSearchButton->Width() - fSearchSpinner->Width()),
                                           TEXT_LEFT, FOLLOW_LEFT | FOLLOW_TOP);
    fLibraryPage->AddChild(fSearchButton);
    fLibraryPage->AddChild(fSearchSpinner);
    fLibraryPage->AddChild(fSearchStatusText);
    fSearchField = new PF_TextControl(200, "", kSearchField, PF_TextControl::FIELD_MULTILINE, FOLLOW_LEFT | FOLLOW_TOP);
    // Every change is told while typing, so that Return, which the field keeps
    // as a line end, is seen at once and starts the search.
    fSearchField->SetConstantMessages(true);
    fSearchField->SetToolTip(
        AppText("/Windows/Library/SearchTextTip=Enter a , to separate terms to match. Place ~ or - before terms to "
                "exclude. Use the | (or) symbol to separate groups of terms where either group may be matched."));
    fSearchField->SetToolTipDelay(6.0f);  // the rules wait for a long pause: typing is not interrupted
    fLibraryPage->AddChild(fSearchField);

    fTable = new PF_Table(PF_Point(std::max(1, (area.right - area.left + 1)), 300), true, false, 15);
    // The columns stand in this order. One that the preferences hide comes back as null and is
    // left out.
    for (const char* id : {"Name", "Kind", "DateModified"}) {
        if (PF_TableColumn* column = MakeColumnWithID(id, false))
            fTable->AddColumn(column);
    }
    BuildTable(fTable);
    fLibraryPage->AddChild(fTable);
}

void LibraryContentView::BuildOpenDocsPage(PF_Rect area)
{
    fOpenDocsPage = new PF_View(15);
    fOpenDocsPage->SetShape(std::max(1, (area.right - area.left + 1)), std::max(1, (area.bottom - area.top + 1)));
    fTabView->_AddTab(AppText("/Windows/Library/OpenDocuments=Open Document Assets"), fOpenDocsPage, nullptr, nullptr);
    fOpenDocsFilterLabel = new PF_StaticText(AppText("/Windows/Library/Filter=Filter"), TEXT_LEFT,
                                             FOLLOW_LEFT | FOLLOW_TOP);
    fOpenDocsPage->AddChild(fOpenDocsFilterLabel);
    fOpenDocsFilterField = new PF_TextControl(200, "", kOpenDocsFilter, 0, FOLLOW_LEFT | FOLLOW_TOP);
    fOpenDocsFilterField->SetConstantMessages(true);  // the rows follow the text as it is typed
    fOpenDocsPage->AddChild(fOpenDocsFilterField);
    // Assigned before the columns are made, because the AssetChanges template is handed this
    // pointer.
    fOpenDocsTable = new PF_Table(PF_Point(std::max(1, (area.right - area.left + 1)), 300), true, false, 15);
    for (const char* id : {"Name", "Kind", "DateModified", "AssetChanges"}) {
        if (PF_TableColumn* column = MakeColumnWithID(id, true))
            fOpenDocsTable->AddColumn(column);
    }
    fOpenDocsTable->SetEagerLoading(true);
    fOpenDocsTable->SetShowsAncestorsOfMatches(true);
    BuildTable(fOpenDocsTable);
    fOpenDocsPage->AddChild(fOpenDocsTable);
}

// Both tables are set up here, after their columns were added: the active column is looked up by
// its identifier.
void LibraryContentView::BuildTable(PF_Table* table)
{
    table->SetDisplaysColumnHeaders(true);
    table->SetAllowsMultipleSelection(true);
    table->SetWantsScrollBars(true, true);
    table->SetAutoSizeBehavior(0, nullptr);
    table->SetHeaderOptions(true, kTableMessage, true);
    const int line = LineHeight(PF_App::gBoldFont);
    // A line of 14 gives a base height of 14 + 7 = 21, which holds a picture of 16. Larger
    // thumbnails add the excess: 48 gives 21 + 32 = 53.
    fBaseRowHeight = line + line / 2;
    table->SetRowHeight(fBaseRowHeight + (fThumbnailHeight > 16 ? fThumbnailHeight - 16 : 0));
    // Rows grow with their thumbnails; a scroll step stays one line of text.
    table->SetVerticalLineStep(fBaseRowHeight);
    table->SetDataSource(fDockingView);
    table->SetDelegate(fDockingView);
    table->SetActiveColumn(table->ColumnWithID("Name"));
    table->SetSortEnabled(true);
}

// Gives a new column for the caller to add, or null for an unknown identifier or a column the
// preferences hide. Name has no hide key, so it cannot be hidden. `plainNameCell` chooses a plain
// picture cell over a NameColumnViewControl and matters for the Name column alone.
PF_TableColumn* LibraryContentView::MakeColumnWithID(const char* id, bool plainNameCell)
{
    struct TextColumn {
        const char* id;
        const char* hideKey;
        const char* widthKey;
        const char* header;
    };
    static constexpr TextColumn kTextColumns[] = {
        {"Name", nullptr, "Library_NameColumnWidth", "/Windows/Library/Name=Name"},
        {"Kind", "NoShowLibraryItemKindColumn", "Library_KindColumnWidth", "/Windows/Library/Kind=Kind"},
        {"DateModified", "NoShowLibraryItemDateModifiedColumn", "Library_DateModifiedColumnWidth",
         "/Windows/Library/DateModified=Date Modified"},
    };
    // Handled apart from the text columns, as its header and cells are pictures and it has no sort
    // descriptor or stored width.
    if (std::strcmp(id, "AssetChanges") == 0) {
        if (Prefs().GetBool("NoShowLibraryItemAssetChangesColumn"))
            return nullptr;
        auto* column = new PF_TableColumn;
        column->fIdentifier = id;
        column->fHeaderView = new PF_StaticPicture(fPencilIcon, nullptr, FOLLOW_LEFT | FOLLOW_TOP, nullptr);
        column->fHeaderAlignment = 15;
        column->fHeaderInsetX = column->fHeaderInsetY = 0;
        // Clones of this template share the two image pointers, so the icon and fBlankPencilImage
        // have to outlive the table's rows.
        column->fItemViewTemplate = new AssetModifiedControl(fPencilIcon, &fBlankPencilImage, fOpenDocsTable);
        column->fCellAlignment = 15;
        // The width is fixed: it equals the minimum, and no resize flags are set. A pencil of 16
        // gives 26.
        column->fWidth = column->fMinWidth = fBlankPencilImage.fWidth + 10;
        column->fResizeFlags = 0;
        return column;
    }
    const auto text = std::find_if(std::begin(kTextColumns), std::end(kTextColumns),
                                   [id](const TextColumn& c) { return std::strcmp(c.id, id) == 0; });
    if (text == std::end(kTextColumns) || (text->hideKey && Prefs().GetBool(text->hideKey)))
        return nullptr;
    auto* column = new PF_TableColumn;
    column->fIdentifier = id;
    column->fHeaderView = new PF_TextControl(100, AppText(text->header), 0, 0, FOLLOW_LEFT | FOLLOW_TOP,
                                             PF_App::gRegularSmallFont);
    column->fSortDescriptor = PFSortDescriptor(id, true);
    PF_TextControlConfig config;
    config.fFont = PF_App::gRegularFont;
    // The first entry of kTextColumns is taken for the Name column, here and for the default width
    // below, so it has to stay first.
    if (text == std::begin(kTextColumns)) {
        if (plainNameCell)
            column->fItemViewTemplate = new PF_StaticPicture(&fBlankIconImage, nullptr, 15, &config);
        else
            column->fItemViewTemplate = new NameColumnViewControl(&fBlankIconImage, 15, &config);
        static_cast<PF_StaticPicture*>(column->fItemViewTemplate)->SetCopiesImages(true);
        // Each Name column adds a thumbnail template that this view owns, and fThumbnailTemplate
        // points to the newest one.
        fThumbnailTemplates.push_back(std::make_unique<PF_StaticPicture>(&fThumbnailImage, nullptr, 15, &config));
        fThumbnailTemplate = fThumbnailTemplates.back().get();
        fThumbnailTemplate->SetCopiesImages(true);
    } else {
        config.fEditable = false;
        column->fItemViewTemplate = new PF_TextControl(config, 15);
    }
    // These defaults stand when no width is stored. A stored width is brought within the column's
    // own limits.
    int width = text == std::begin(kTextColumns) ? 200 : 100;
    (void)Prefs().Get(text->widthKey, &width);
    column->fWidth = std::clamp(width, column->fMinWidth, column->fMaxWidth);
    column->fResizeFlags = PF_TableColumn::kUserResizes;
    return column;
}

// Builds the list in a fixed order: the factory, the user's content, then the custom locations.
// RootLabel, RootHolding and IsShownAlready go by these positions, so the first two are added even
// when their folder is missing. The old entries are destroyed, so a table that shows them has to
// be reloaded, as AttachedToWindow does.
void LibraryContentView::InitRootNodes()
{
    LibraryItem::Children& roots = fModel->Roots();
    roots.clear();
    std::string factory;
    bool showFactory = true;
    (void)Prefs().Get("LibraryShowsFactoryContent", &showFactory);
    if (showFactory && PF_App::gApp) {
        std::unique_ptr<PF_PathList> folders(PF_App::gApp->FactorySupportDirs("Library", "Common"));
        // Of several factory folders the first is shown.
        if (folders && folders->Count() > 0)
            factory = (*folders)[0];
    }
    roots.push_back(RootEntry(factory, true));
    const std::string user = PF_App::gApp ? PF_App::gApp->UserSupportFilesFolder("Library").Buffer() : "";
    roots.push_back(RootEntry(user, false));
    // The custom locations are read from the user's folder, so without it there are none.
    if (!IsFolder(user))
        return;
    for (const LibraryLocations::Location& location : LibraryLocations::Read(user)) {
        if (IsShownAlready(roots, location.fFolder))
            continue;
        std::unique_ptr<LibraryItem> root = RootEntry(location.fFolder, false);
        // A link the library made carries the prefix, whatever name follows it, even none.
        if (location.fLinkName.rfind(LibraryLocations::kLinkPrefix, 0) == 0) {
            // A location the library made is also made known to the resolver of document paths.
            // The roots are saved only when the source is new, so attaching the panel again writes
            // nothing.
            ZavoDocPathResolver& resolver = ZavoDocController::sharedController()->fPathResolver;
            if (!resolver.sourceExists(location.fFolder.c_str(), 1, location.fLinkName.c_str())) {
                resolver.addSource(location.fFolder.c_str(), 1, location.fLinkName.c_str());
                (void)ZavoDocController::sharedController()->saveSourceRoots();
            }
            root->fDisplayName = location.fDisplayName.c_str();
        }
        roots.push_back(std::move(root));
    }
}

PF_Point LibraryContentView::MinSize()
{
    return PF_Point(280, fMinHeight);
}

PF_Point LibraryContentView::MaxSize()
{
    return PF_Point(8192, 8192);
}

void LibraryContentView::OnResize(PF_Point oldSize, PF_Point newSize)
{
    PF_View::OnResize(oldSize, newSize);
    UpdateContentLayout();
}

// Works from the outside in: the tab view takes the pane's size, the pages take theirs from the
// tab view, and the slider row follows the library page's lower edge. Changing that order would
// place controls by old sizes.
void LibraryContentView::UpdateContentLayout()
{
    // A resize may come before BuildControls has made the tabs.
    if (!fTabView || fTabView->TabCount() == 0 || !fTabView->ContentView(0))
        return;
    const int width = Width();
    const int height = Height();
    fTabView->MoveTo(0, 0);
    fTabView->SetShape(width, std::max(1, height - fThumbnailSizeSlider->Height() - 7));
    // The pages fill the tab view's content area, whatever size they were made at.
    const int pageWidth = std::max(1, fTabView->Width() - 16);
    const int pageHeight = std::max(1, fTabView->Height() - fTabView->StripHeight() - 16);
    fLibraryPage->SetShape(pageWidth, pageHeight);
    fOpenDocsPage->SetShape(pageWidth, pageHeight);
    fTabView->UpdateActiveTabPosition();

    int y = 8;
    // The popup wants 300 plus a margin of 16. With a room of 416 the row moves right by (416 -
    // 316) / 2 = 50 and the popup gets its 300; with 250 the row stays at the left and the popup
    // shrinks to 234.
    const int room = pageWidth - fBackForwardButton->Width() - fLocationLabel->Width() - 32;
    const int shift = room > 316 ? (room - 316) / 2 : 0;
    fBackForwardButton->MoveTo(16 + shift, y);
    fLocationLabel->MoveTo(fBackForwardButton->Frame().right + 9, y);
    fLocationPopup->MoveTo(fLocationLabel->Frame().right + 9, y);
    fLocationPopup->SetShape(room > 316 ? 300 : std::max(1, room - 16), fLocationPopup->Height());

    y = fBackForwardButton->Frame().bottom + 9;
    fSearchFilterPopup->MoveTo(16, y);
    // The filter gives way first, so that the search field keeps 124: at a page width of 300 a
    // wanted 150 is cut to 300 - 164 = 136, and the field gets 300 - 136 - 40 = 124. At 234 the
    // same sum gives 70. Below that the filter stays at 70 and the field shrinks.
    const int filterWidth = pageWidth < 234 ? 70 : std::max(1, std::min(fSearchFilterWidth, pageWidth - 164));
    fSearchFilterPopup->SetShape(filterWidth, fSearchFilterPopup->Height());
    fSearchField->MoveTo(fSearchFilterPopup->Frame().right + 9, y);
    fSearchField->SetShape(std::max(1, pageWidth - filterWidth - 40), fSearchField->Height());

    y += fSearchField->Height() + 8;
    fSearchButton->MoveTo(16, y);
    fSearchStatusText->MoveTo(fSearchButton->PF_View::Frame().right + 9, y);
    fSearchSpinner->MoveTo(pageWidth - 18 - fSearchSpinner->Width() + 1, y);  // its right edge at pageWidth - 18
    // The status text takes what is left between the button and the spinner, so both have to be
    // placed before it.
    fSearchStatusText->SetShape(std::max(1, fSearchSpinner->PF_View::Frame().left - fSearchStatusText->PF_View::Frame().left - 8),
                                fSearchStatusText->Height());

    const int tableTop = y + fSearchButton->Height() + 8;
    fTable->MoveTo(1, tableTop);
    fTable->SetShape(std::max(1, pageWidth - 1), std::max(1, pageHeight - tableTop - 1));

    // The row keeps its distance from the page itself, which sits inside the tab view's margin.
    const int sliderRow = fTabView->Frame().top + fLibraryPage->Frame().bottom + 8;
    fThumbnailSizeLabel->MoveTo(16, sliderRow);
    fThumbnailSizeSlider->MoveTo(fThumbnailSizeLabel->Frame().right + 8, sliderRow);
    fThumbnailSizeSlider->SetShape(std::max(1, width - fThumbnailSizeSlider->Frame().left - 17),
                                   fThumbnailSizeSlider->Height());

    fOpenDocsFilterLabel->MoveTo(16, 8);
    fOpenDocsFilterField->MoveTo(fOpenDocsFilterLabel->Frame().right + 9, 8);
    fOpenDocsFilterField->SetShape(std::max(1, pageWidth - 1 - fOpenDocsFilterField->PF_View::Frame().left - 8),
                                   fOpenDocsFilterField->Height());
    const int docsTop = fOpenDocsFilterField->Height() + 16;
    fOpenDocsTable->MoveTo(1, docsTop);
    fOpenDocsTable->SetShape(std::max(1, pageWidth - 1), std::max(1, pageHeight - docsTop));
}

// The order matters. The window for posts is set before the model attaches, so that its workers
// find it, and the roots exist before the location menu, which looks up the current folder's root
// among them. The tables are reloaded once their entries are in place.
void LibraryContentView::AttachedToWindow()
{
    PF_View::AttachedToWindow();
    for (int code : kObservedCodes)
        PF_NotificationCenter::DefaultCenter()->AddObserver(this, code);
    UpdateContentLayout();
    fPostWindow.store(ViewWindow());
    ReloadOpenDocuments();
    InitRootNodes();
    UpdateLocationMenu();
    UpdateBackForward();
    fModel->Attach();
    ListTowardsCurrentLocation();
    fTable->ReloadData();
    fOpenDocsTable->ReloadData();
    // A search that a move cut short starts again from its first matches: the
    // rows it had already fetched were counted as seen. Should it not start,
    // the button offers a search again.
    if (std::exchange(fRerunSearch, false) && fShowingSearchResults) {
        fSearchSpinner->Stop();
        fSearchButton->SetLabel(AppText("/Windows/Library/Search=Search"));
        BeginSearch(fSearchText, fSearchFilterID, false);
    }
}

// The workers are stopped before fPostLock is taken. A worker about to post needs that lock, so
// joining it while holding the lock would leave both waiting.
void LibraryContentView::DetachedFromWindow()
{
    if (PF_Wnd* window = ViewWindow()) {
        for (unsigned int* timer : {&fRenameTimerID, &fPathModifiedTimerID}) {
            if (*timer)
                window->KillTimer(*timer);
            *timer = 0;
        }
    }
    PF_PathModifiedNotifier::sharedNotifier()->RemoveWatcher(this);
    // Index updating stops; the workers are joined before the window goes, so
    // none posts to it afterwards.
    StopScanner();
    {
        // The thumbnail reader runs on: once the window is cleared here, no
        // post of its is half-way to the old window.
        const std::lock_guard<std::recursive_mutex> hold(fPostLock);
        // From here on PostToSelf finds no window and drops its notices.
        fPostWindow.store(nullptr);
    }
    for (int code : kObservedCodes)
        PF_NotificationCenter::DefaultCenter()->RemoveObserver(this, &code);
    // A menu still open is stopped while the view is in its window; the filter and location menus
    // are owned by their popups.
    for (PF_Menu* menu : {fHistoryMenu.get(), fSearchFilterMenu, fLocationMenu}) {
        if (menu && menu->IsShown())
            menu->Stop();
    }
    PF_View::DetachedFromWindow();
}

// A search cut short here would answer with what it had found so far, often
// nothing, as if that were all that matches, and the notice of one just ended
// went to the window left: the answer is dropped and the search runs again.
void LibraryContentView::StopScanner()
{
    // Asked before Detach ends the search.
    const bool searching = fModel->IsSearching();
    fModel->Detach();
    // TakeSearchResults comes first in the condition so that it runs even when a search was under
    // way; the other way round, `searching` would skip it and leave old results waiting. The flag
    // is only set here; AttachedToWindow clears it.
    if (fModel->TakeSearchResults() || searching)
        fRerunSearch = true;
}

namespace {

// A media file of an open document as its entry lists it; null for a file
// of no kind the library knows.
std::unique_ptr<LibraryItem> NewMediaEntry(const PF_Path& path)
{
    const int kind = LibraryContentModel::LibraryFileTypeForPath(path);
    if (kind == LibraryItem::LIBITEM_NONE)
        return nullptr;
    auto entry = std::make_unique<LibraryItem>();
    entry->fPath = path;
    entry->fType = kind;
    entry->fModTime = ModTime(path.Buffer());
    return entry;
}

// The media entries of what the document uses now (its layers' files, then
// the action files it takes actions from), in its order; a file that
// `previous` lists keeps its acknowledged change, that of its first entry
// when a relink has listed it twice. Every edit rebuilds the list, so a
// document of many thousand files looks each one up once, not along the list.
LibraryItem::Children MediaEntries(ZavoDoc* doc, const LibraryItem::Children* previous)
{
    std::unordered_map<std::string, int64_t> acknowledged;
    if (previous) {
        // emplace keeps the value stored first: a path listed with 150 and then with 0 stays at
        // 150.
        for (const auto& listed : *previous)
            acknowledged.emplace(listed->fPath.Buffer(), listed->fCheckedTime);
    }
    LibraryItem::Children entries;
    PF_StringList media;
    doc->GetAllMediaUsed(&media);
    for (int i = 0; i < media.Count(); ++i) {
        std::unique_ptr<LibraryItem> entry = NewMediaEntry(PF_Path(media[i]));
        if (!entry)
            continue;
        // A file that was not listed before keeps the new entry's own value and so does not count
        // as acknowledged.
        if (const auto earlier = acknowledged.find(entry->fPath.Buffer()); earlier != acknowledged.end())
            entry->fCheckedTime = earlier->second;
        entries.push_back(std::move(entry));
    }
    return entries;
}

}  // namespace

// fOpenDocItems and fOpenDocs run in parallel, with a document and its entry at the same index, so
// both grow together here. The table is not told; the caller reloads it.
void LibraryContentView::AddOpenDocument(ZavoDoc* doc, int64_t openTime)
{
    if (!doc)
        return;
    auto entry = std::make_unique<LibraryItem>();
    entry->fPath = doc->Path();
    entry->fType = LibraryItem::LIBITEM_OPEN_DOCUMENT;
    entry->fReadOnly = true;
    // The list is there even for a document without media, because ReloadOpenDocuments goes
    // through it without a null test.
    entry->SetChildList(std::make_unique<LibraryItem::Children>());
    entry->fDisplayName = doc->Name();
    entry->fDocUUID = doc->fDocUUID;
    // AssetModifiedControl::ShowsChange compares the media files' times with this one. With 0, a
    // media file that has a modification time counts as changed until it is acknowledged.
    entry->fCheckedTime = openTime;
    for (auto& media : MediaEntries(doc, nullptr))
        entry->AddChild(std::move(media));
    fOpenDocItems.push_back(std::move(entry));
    fOpenDocs.push_back(doc);
}

// Documents are told apart by identity: copies of one file share their
// identifier, path and name.
LibraryItem* LibraryContentView::EntryOfDocument(const ZavoDoc* doc) const
{
    // A null document has no entry, and the search stays within the shorter of the two lists.
    for (size_t i = 0; doc && i < fOpenDocs.size() && i < fOpenDocItems.size(); ++i)
        if (fOpenDocs[i] == doc)
            return fOpenDocItems[i].get();
    return nullptr;
}

void LibraryContentView::RemoveOpenDocument(ZavoDoc* doc)
{
    // Just the address is compared; nothing is read from the document.
    const auto found = std::find(fOpenDocs.begin(), fOpenDocs.end(), doc);
    if (!doc || found == fOpenDocs.end())
        return;
    // The same index serves both lists, and both lose it before drawing resumes.
    const auto index = found - fOpenDocs.begin();
    // The row goes before its entry; the other documents' rows stay as they were.
    fOpenDocsTable->SetDrawingSuspended(true);
    fOpenDocsTable->RemoveItem(fOpenDocItems[static_cast<size_t>(index)].get());
    fOpenDocItems.erase(fOpenDocItems.begin() + index);
    fOpenDocs.erase(found);
    fOpenDocsTable->SetDrawingSuspended(false);
    fOpenDocsTable->Redraw();
}

void LibraryContentView::ReloadOpenDocuments()
{
    // Docking or floating the panel lists the documents again: a change
    // acknowledged before stays acknowledged, in its own document only.
    std::map<std::pair<const ZavoDoc*, std::string>, int64_t> acknowledged;
    // Gathered before the lists are cleared, since the times live in the entries.
    for (size_t i = 0; i < fOpenDocItems.size() && i < fOpenDocs.size(); ++i) {
        for (const auto& asset : *fOpenDocItems[i]->ChildList())
            acknowledged.emplace(std::pair(fOpenDocs[i], asset->fPath.Buffer()), asset->fCheckedTime);
    }
    fOpenDocItems.clear();
    fOpenDocs.clear();
    // Without an owner window, or with one of another class, the list stays empty.
    auto* window = dynamic_cast<ZavoWnd*>(fDockingView->OwnerWindow());
    for (int i = 0; window && i < window->DocumentCount(); ++i) {
        const OpenDocumentState* state = window->DocumentState(i);
        // A document without a state gets the open time 0.
        AddOpenDocument(window->DocumentAt(i), state ? static_cast<int64_t>(state->fOpenTime) : 0);
    }
    for (size_t i = 0; i < fOpenDocItems.size() && i < fOpenDocs.size(); ++i) {
        for (const auto& asset : *fOpenDocItems[i]->ChildList()) {
            const auto found = acknowledged.find(std::pair(fOpenDocs[i], asset->fPath.Buffer()));
            // A file the document did not list before is not found here and keeps its own value.
            if (found != acknowledged.end())
                asset->fCheckedTime = found->second;
        }
    }
    fOpenDocsTable->ReloadData();
    fOpenDocsTable->Redraw();
}

// Exchanges the media entries under a document's row while the row itself stays. The steps depend
// on their order: the new entries take the acknowledged times from the old ones, the selection is
// noted as paths because the old entries go, and the files are selected again once the table has
// the new rows.
void LibraryContentView::RefreshDocumentMedia(ZavoDoc* doc)
{
    LibraryItem* entry = EntryOfDocument(doc);
    if (!entry)
        return;
    LibraryItem::Children media = MediaEntries(doc, entry->ChildList());
    // Every edit makes the entries anew: the files selected stay selected, or
    // each edit would empty the preview.
    const std::vector<std::string> selected = SelectedMediaPaths(entry);
    fOpenDocsTable->SetDrawingSuspended(true);
    // The old entries live until the table has let go of their rows.
    const LibraryItem::Children previous = std::move(*entry->ChildList());
    entry->ChildList()->clear();
    for (auto& asset : media)
        entry->AddChild(std::move(asset));
    // Selecting a row can run code that deletes this view, so the watch is asked at each turn of
    // the loop and again before a member is used.
    const PF_DeletionWatch self(static_cast<PF_View*>(this));
    // The earlier state is put back at the end, so a reload already under way is not declared over
    // here.
    const bool reloading = fDockingView->IsReloading();
    fDockingView->SetReloading(true);  // no audio preview plays for the selection kept
    fOpenDocsTable->ReloadItemChildren(entry);
    // The paths come with the anchor's last, so the file the preview showed is again the last one
    // selected. A file the document no longer uses is not found and drops out of the selection.
    for (size_t i = 0; i < selected.size() && !self.Gone(); ++i) {
        const auto& assets = *entry->ChildList();
        const auto kept = std::find_if(assets.begin(), assets.end(),
                                       [&](const auto& asset) { return selected[i] == asset->fPath.Buffer(); });
        // A row not shown would have the table choose another one.
        if (kept != assets.end() && fOpenDocsTable->RowForItem(kept->get()) >= 0)
            fOpenDocsTable->SelectItem(kept->get(), true, false);
    }
    if (self.Gone())
        return;
    fDockingView->SetReloading(reloading);
    fOpenDocsTable->SetDrawingSuspended(false);
    fOpenDocsTable->Redraw();
}

// The selected media entries of the document, the one the preview shows last.
std::vector<std::string> LibraryContentView::SelectedMediaPaths(const LibraryItem* document) const
{
    const PF_TableItem* anchor = fOpenDocsTable->AnchorItem();
    // Gives the entry only when it is a media file of this document. Document rows and the files
    // of other documents give null.
    const auto media = [document](const PF_TableItem* row) {
        const auto* asset = row ? static_cast<const LibraryItem*>(row->fObject) : nullptr;
        return asset && asset->fParent == document ? asset : nullptr;
    };
    std::vector<std::string> paths;
    for (const PF_TableItem* row : fOpenDocsTable->Selection()) {
        // The anchor is left for the end: with A, B and C selected and B the anchor, the result is
        // A, C, B.
        if (row != anchor && media(row))
            paths.emplace_back(media(row)->fPath.Buffer());
    }
    // The anchor may be a row that is no longer selected; then it is not reported.
    if (anchor && fOpenDocsTable->IsSelected(anchor) && media(anchor))
        paths.emplace_back(media(anchor)->fPath.Buffer());
    return paths;
}

// The entry is changed in place, so its row, its media and the selection stay.
void LibraryContentView::DocumentRetitled(ZavoDoc* doc)
{
    LibraryItem* entry = EntryOfDocument(doc);
    if (!entry)
        return;
    fOpenDocsTable->SetDrawingSuspended(true);
    entry->fPath = doc->Path();
    entry->fDisplayName = doc->Name();
    entry->ReadFileFacts();
    // The preview takes 0 for a size not known yet and reads it from the file at the new path.
    entry->fFileSize = 0;
    fOpenDocsTable->SetDrawingSuspended(false);
    if (ShownTable() == fOpenDocsTable && fDockingView->SelectedItem() == entry)
        fDockingView->Preview()->UpdateDisplay(entry, true);
    fOpenDocsTable->Redraw();
}

// The two paths choose the case: both given, the entry is relinked in place; the original alone,
// it is removed; the replacement alone, a new entry goes to the end of the list. An original that
// is not listed changes nothing.
void LibraryContentView::DocumentMediaMoved(ZavoDoc* doc, const char* original, const char* replacement)
{
    LibraryItem* entry = EntryOfDocument(doc);
    if (!entry || !entry->ChildList())
        return;
    LibraryItem::Children& media = *entry->ChildList();
    const PF_Path newPath(replacement ? replacement : "");
    if (original && *original) {
        const auto found = std::find_if(media.begin(), media.end(),
                                        [&](const auto& asset) { return asset->fPath == PF_Path(original); });
        if (found == media.end())
            return;
        LibraryItem* asset = found->get();
        fOpenDocsTable->SetDrawingSuspended(true);
        if (!newPath.IsEmpty()) {
            asset->fPath = newPath;
            asset->fType = LibraryContentModel::LibraryFileTypeForPath(newPath);
            asset->fModTime = ModTime(newPath.Buffer());
            // What was learned of the old file is emptied, so that the new file's facts are found
            // anew. fCheckedTime is left as it was.
            asset->fKind = PF_String();
            asset->fDisplayName = PF_String();
            asset->fCreationTime = 0;
            asset->fFileSize = 0;
            // Asked for after the stored name was emptied above, so the old name cannot be taken
            // for the new file's.
            asset->fDisplayName = fDockingView->GetDisplayNameForItem(asset);
            fOpenDocsTable->ReloadItem(asset);
            // The preview of the selected file would go on naming the file it replaced.
            if (ShownTable() == fOpenDocsTable && fDockingView->SelectedItem() == asset)
                fDockingView->Preview()->UpdateDisplay(asset, true);
        } else {
            // The row points to the entry, so it goes before the entry is destroyed.
            fOpenDocsTable->RemoveItem(asset);
            media.erase(found);
        }
        fOpenDocsTable->SetDrawingSuspended(false);
        fOpenDocsTable->Redraw();
        return;
    }
    // A file of no kind the library knows gives no entry, and the list stays as it is.
    if (std::unique_ptr<LibraryItem> added = newPath.IsEmpty() ? nullptr : NewMediaEntry(newPath)) {
        fOpenDocsTable->SetDrawingSuspended(true);
        entry->AddChild(std::move(added));
        fOpenDocsTable->NoteNumberOfRowsChanged(entry);
        fOpenDocsTable->SetDrawingSuspended(false);
        fOpenDocsTable->Redraw();
    }
}

// The first that applies is listed: search results, then the content of the current folder, then
// the roots. A current folder without a child list gives an empty answer, not the roots. The
// pointers belong to the lists they come from and hold until those are rebuilt.
std::vector<LibraryItem*> LibraryContentView::DisplayedItems() const
{
    std::vector<LibraryItem*> shown;
    if (fShowingSearchResults) {
        for (const auto& entry : fSearchResults)
            shown.push_back(entry.get());
        return shown;
    }
    if (LibraryItem* folder = fModel->CurrentLocationItem()) {
        if (folder->ChildList()) {
            for (const auto& entry : *folder->ChildList())
                shown.push_back(entry.get());
        }
        return shown;
    }
    // A location whose folder has gone (deleted, or on a disk no longer there) is no row.
    for (const auto& root : fModel->Roots()) {
        if (IsFolder(root->fPath.Buffer()))
            shown.push_back(root.get());
    }
    return shown;
}

bool LibraryContentView::IsLibraryPageShowing() const
{
    return fTabView && fTabView->ActiveTab() == 0;
}

// Before the tabs exist this answers with the open documents' table.
PF_Table* LibraryContentView::ShownTable() const
{
    return IsLibraryPageShowing() ? fTable : fOpenDocsTable;
}

// The first two roots are named by their position, whatever display name they carry. A custom
// location falls back to its folder's name.
PF_String LibraryContentView::RootLabel(const LibraryItem* root) const
{
    const auto& roots = fModel->Roots();
    if (roots.size() > 0 && root == roots[0].get())
        return AppText("/Windows/Library/FactoryContentLibrary=Factory Content Library");
    if (roots.size() > 1 && root == roots[1].get())
        return AppText("/Windows/Library/ContentFolderLibrary=Content Folder Library");
    return root->fDisplayName.IsEmpty() ? root->fPath.Name() : root->fDisplayName;
}

// The factory and the user's content are asked first. Among custom locations the longest path
// wins, because one may lie inside another: with "/A" and "/A/B", the path "/A/B/c" belongs to
// "/A/B". Null when no root holds the path.
const LibraryItem* LibraryContentView::RootHolding(const std::string& path) const
{
    const auto& roots = fModel->Roots();
    for (size_t i = 0; i < std::min<size_t>(roots.size(), 2); ++i) {
        if (LibraryLocations::IsWithin(path, roots[i]->fPath.Buffer()))
            return roots[i].get();
    }
    const LibraryItem* best = nullptr;
    for (size_t i = 2; i < roots.size(); ++i) {
        const std::string rootPath = roots[i]->fPath.Buffer();
        if (LibraryLocations::IsWithin(path, rootPath) && (!best || rootPath.size() > size_t(best->fPath.Length())))
            best = roots[i].get();
    }
    return best;
}

// Rebuilds the part of the menu that depends on the current location: a search entry above
// "Library", and below it the root and the folders down to the current one. Old entries are taken
// out first, so the method can be called repeatedly without piling them up.
void LibraryContentView::UpdateLocationMenu()
{
    // The entry is found by its command but removed by its position, hence the second search.
    if (const PF_MenuItem* results = fLocationMenu->FindItem(kSearchResultsItem)) {
        for (int i = 0; i < fLocationMenu->CountItems(); ++i) {
            if (fLocationMenu->ItemAt(i) == results) {
                fLocationMenu->RemoveItem(i);
                break;
            }
        }
    }
    int library = 0;
    while (library < fLocationMenu->CountItems() && fLocationMenu->ItemAt(library)->fCommand != kLocation)
        ++library;
    // Removed from the end, so the position of the "Library" entry does not change.
    while (fLocationMenu->CountItems() > library + 1)
        fLocationMenu->RemoveItem(fLocationMenu->CountItems() - 1);
    const LibraryItem* current = fModel->CurrentLocationItem();
    const std::string path = current ? current->fPath.Buffer() : "";
    if (const LibraryItem* root = path.empty() ? nullptr : RootHolding(path)) {
        const auto& roots = fModel->Roots();
        PF_image* icon = root == roots[0].get() ? fFactoryFolderIcon
                         : (roots.size() > 1 && root == roots[1].get()) ? fContentFolderIcon
                                                                         : fFolderIcon;
        const PF_String label = root == roots[0].get() || (roots.size() > 1 && root == roots[1].get())
                                    ? RootLabel(root)
                                    : LocationMenuLabel(root->fPath);
        fLocationMenu->AddItem(label.Buffer(), 0, kLocation, 0, "")->fIcon = icon;
        // With the root "/A/Lib" and the path "/A/Lib/Wood/Oak" the rest is "/Wood/Oak", which
        // adds "Wood" and "Oak". The piece before the leading slash is empty and is passed over,
        // as is one between double slashes.
        const std::string rest = path.substr(root->fPath.Length());
        size_t start = 0;
        while (start < rest.size()) {
            size_t slash = rest.find('/', start);
            if (slash == std::string::npos)
                slash = rest.size();
            if (slash > start)
                fLocationMenu->AddItem(rest.substr(start, slash - start).c_str(), 0, kLocation, 0, "")->fIcon =
                    fFolderIcon;
            start = slash + 1;
        }
    }
    fLocationMenu->UncheckAll();
    if (fShowingSearchResults) {
        fLocationMenu->SetEnabled(kAddLocation, false);
        fLocationMenu->SetEnabled(kRemoveLocation, false);
        // Goes in at the "Library" entry's place and pushes that entry and the folders down by
        // one.
        PF_MenuItem* item = fLocationMenu->InsertItem(library, AppText("/Windows/Library/SearchResults=Search Results"),
                                                      0, kSearchResultsItem, 0, "");
        item->fEnabled = true;
        item->fChecked = true;
    } else {
        // Only adding is turned on again here; kRemoveLocation stays as it is.
        fLocationMenu->SetEnabled(kAddLocation, true);
        // The last entry is the deepest folder, or "Library" itself when no folder is open.
        fLocationMenu->ItemAt(fLocationMenu->CountItems() - 1)->fChecked = true;
    }
    fLocationPopup->InitBackground();
    fLocationPopup->Refresh();
}

// While search results show, Back is offered even without a history and Forward is not; otherwise
// both follow the model.
void LibraryContentView::UpdateBackForward()
{
    fBackForwardButton->fSegmentEnabled[0] = fShowingSearchResults || fModel->BackEnabled();
    fBackForwardButton->fSegmentEnabled[1] = !fShowingSearchResults && fModel->ForwardEnabled();
    fBackForwardButton->InitBackground();
    fBackForwardButton->Refresh();
}

// LibraryContentModel::Host: the watcher, the change timer and the workers' posts.

void LibraryContentView::WatchFolder(const char* path)
{
    PF_PathModifiedNotifier::sharedNotifier()->AddWatcher(this, kPathModified, nullptr, path);
}

// The same code and path as in WatchFolder, so that this one watch ends and the view's others
// stay.
void LibraryContentView::UnwatchFolder(const char* path)
{
    PF_PathModifiedNotifier::sharedNotifier()->RemoveWatcher(this, kPathModified, nullptr, path, false);
}

void LibraryContentView::StartRefreshTimer()
{
    // A number other than 0 means the timer runs already. It is not started anew, so a stream of
    // changes cannot keep putting the tick off.
    if (PF_Wnd* window = ViewWindow(); window && fPathModifiedTimerID == 0)
        fPathModifiedTimerID = window->SetTimer(5.0f, this, kRefreshTick, nullptr);
}

void LibraryContentView::StopRefreshTimer()
{
    if (PF_Wnd* window = ViewWindow(); window && fPathModifiedTimerID != 0)
        window->KillTimer(fPathModifiedTimerID);
    // Cleared even without a window, or the next StartRefreshTimer would take the timer for
    // running.
    fPathModifiedTimerID = 0;
}

// This and the next three may run on a worker thread, so they touch no control and just post a
// code.
void LibraryContentView::ScannedFoldersWaiting()
{
    PostToSelf(kScannedFolders);
}

void LibraryContentView::SearchResultsWaiting()
{
    PostToSelf(kSearchResults);
}

void LibraryContentView::ThumbnailsWaiting()
{
    PostToSelf(kThumbnailsRead);
}

void LibraryContentView::StylesWaiting()
{
    PostToSelf(kStylesRead);
}

// Never waits for the delivery: the main thread may be joining the poster.
void LibraryContentView::PostToSelf(int what)
{
    // Held from reading the window to the end of the post, so that DetachedFromWindow cannot clear
    // the window in between.
    const std::lock_guard<std::recursive_mutex> hold(fPostLock);
    PF_Wnd* window = fPostWindow.load();
    if (!window)
        return;
    auto* message = new PF_Message(what);
    // The pointer is stored without its type, so it is converted to PF_Handler first: the address
    // of a base can differ from that of the view.
    message->SetPtr("handler", static_cast<PF_Handler*>(this));
    PF_CrossThreadMessages::Post(window, message, false);
}
