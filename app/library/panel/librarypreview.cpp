/*
 * Fills a scrolling pane with what is known of one library entry and lays it out again whenever
 * the entry or the pane's size changes. UpdateDisplay copies the entry's identifying facts into
 * members, then sets the picture, texts, style list and table, and leaves the positions to
 * UpdatePreviewLayout. That layout decides from the controls' own texts and a few members which
 * rows show, and moves the others out of sight. Pictures and style lists may come later through
 * PictureRead and StylesRead, which compare the answer with the remembered facts before they show
 * it. The pane is also data source and delegate of its property table, whose rows are message
 * objects held by the panel.
 */
#include "librarypreview.h"

#include "apptext.h"
#include "librarycontentview.h"
#include "librarydockingview.h"
#include "libraryitem.h"
#include "librarystylesreader.h"
#include "pf_beep.h"
#include "pf_button.h"
#include "pf_colorops.h"
#include "pf_combobox.h"
#include "pf_dynamictext.h"
#include "pf_font.h"
#include "pf_hypertextcontrol.h"
#include "pf_imageops.h"
#include "pf_menu.h"
#include "pf_message.h"
#include "pf_popupmenu.h"
#include "pf_scrollbar.h"
#include "pf_scrollingview.h"
#include "pf_staticpicture.h"
#include "pf_statictext.h"
#include "pf_table.h"
#include "pf_tablecolumn.h"
#include "pf_textcontrol.h"
#include "zavodoccontroller.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdio>

namespace {

constexpr int kHidden = 10000;  // a control not needed now waits out of sight
constexpr unsigned int kFollowAll = FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM;
constexpr const char* kStylesCount = "/Library/DocumentContainsXNumStyles=Document styles count: %d";
constexpr const char* kStyleLine = "/Library/StyleXName=Style %d: %s";
constexpr const char* kStylesNotListed = "/Library/XMoreStylesNotListed=%d more styles not listed";
constexpr const char* kAssetsCount = "/Library/DocumentAssetsCount=Document assets count: %d";
constexpr const char* kNoTags = "/Dialogs/LayerSettings/NoTagsDefined=<No Tags Defined>";
constexpr const char* kBytesFormat = "/Application/bytesformatmac=%zu bytes";
constexpr const char* kKBUnit = "/Application/kbstring=KB";
constexpr const char* kMBUnit = "/Application/mbstring=MB";
constexpr const char* kGBUnit = "/Application/gbstring=GB";

// std::to_chars takes no notice of the locale, so the decimal point is a dot everywhere. It writes
// no closing zero, hence the string built up to result.ptr. The longest caller value, the largest
// int64_t in thousands of millions, needs 12 characters of the 64.
std::string Fixed(double value, int decimals)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return std::string(buffer, result.ptr);
}

// Fills "%d" and then "%s" of a localised format; the inserted text is never
// read as a format, so a name holding "%" shows as it is.
std::string Formatted(const char* format, int number, const char* text = nullptr)
{
    // The order matters: the number goes in first and the text last, so a "%d" inside a name is
    // not replaced. "Style %d: %s" with 2 and "50%d" gives "Style 2: 50%d". A format without a
    // placeholder simply drops that value, and a null text leaves "%s" standing.
    std::string line = format;
    if (const size_t at = line.find("%d"); at != std::string::npos)
        line.replace(at, 2, std::to_string(number));
    if (const size_t at = line.find("%s"); text && at != std::string::npos)
        line.replace(at, 2, text);
    return line;
}

// Decides two things for an entry: these kinds get no size in ShowFacts and no "Save Changes"
// button or property table in UpdateDisplay.
bool IsContainerKind(int kind)
{
    return kind == LibraryItem::LIBITEM_ROOT || kind == LibraryItem::LIBITEM_FOLDER ||
           kind == LibraryItem::LIBITEM_OPEN_DOCUMENT;
}

bool IsColumn(const PF_TableColumn* column, const char* id)
{
    return column && column->fIdentifier == id;
}

// The two text colours are set just for read-only fields; editable ones keep the defaults of the
// config. Callers get a copy and may still add a width or a message to it.
PF_TextControlConfig ValueConfig(PF_Font* font, bool editable)
{
    PF_TextControlConfig config;
    config.fFont = font;
    config.fEditable = editable;
    if (!editable) {
        config.fTextColor = PF_ColorOps::Text;
        config.fDisabledTextColor = PF_ColorOps::DisabledText;
    }
    return config;
}

// IsParked recognises exactly this position, so a control hidden in another way would not count as
// parked.
void Park(PF_View* view)
{
    view->MoveTo(kHidden, kHidden);
    view->OnFrameChange();
}

// Through the view: some controls hide Frame with one of their own.
int Bottom(const PF_View* view)
{
    return view->Frame().bottom;
}

void Place(PF_View* view, int x, int y)
{
    view->MoveTo(x, y);
    view->OnFrameChange();
}

// Layout subtracts labels and margins from the pane's width, which can go below zero in a narrow
// pane; the width is therefore held at 1 or more.
void SetWidth(PF_View* view, int width)
{
    view->SetShape(std::max(1, width), view->Height());
    view->OnFrameChange();
}

// Seconds since 1970; 0 when the file system keeps no creation time, or one
// that the entry cannot hold.
int32_t CreationTime(const char* path)
{
    struct statx facts;
    // statx succeeds even where the file system has no creation time, so the returned mask has to
    // be checked before stx_btime is read.
    if (statx(AT_FDCWD, path, 0, STATX_BTIME, &facts) != 0 || !(facts.stx_mask & STATX_BTIME))
        return 0;
    return LibraryItem::CreationTimeOf(facts.stx_btime.tv_sec);
}

PF_String UserPreference(const char* key)
{
    return PF_App::gApp ? PF_App::gApp->fPrefs.GetString(key) : PF_String();
}

}  // namespace

// The order of construction matters: AddLabel and AddValue need fDocumentView, the media label
// width needs its three labels, and the closing UpdateDisplay touches all the controls and the
// styles reader.
LibraryPreview::LibraryPreview(LibraryDockingView* panel) : PF_View(FOLLOW_LEFT | FOLLOW_RIGHT), fDockingView(panel)
{
    (void)fBlankImage.Initialize(kPictureSize, kPictureSize, 32);
    PF_ImageOps::Clear(&fBlankImage, PF_ColorOps::Clear);
    fScrollView = new PF_ScrollingView(Width() + 1, Height() + 1, kFollowAll, PF_ScrollingView::kVerticalBar);
    fDocumentView = new PF_View(FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT);
    fDocumentView->SetShape(Width() - 1, Height() - 1);
    fScrollView->fScrolledView = fDocumentView;
    fScrollView->fClipView->AddChild(fDocumentView);

    fPicture = new PF_StaticPicture(&fBlankImage, nullptr, 0, nullptr);
    fDocumentView->AddChild(fPicture);
    PF_TextControlConfig nameConfig = ValueConfig(PF_App::gBoldFont, false);
    fNameText = new PF_TextControl(nameConfig, 0);
    fDocumentView->AddChild(fNameText);
    fKindLabel = AddLabel("/Windows/Library/Kind=Kind", true);
    fCreatedLabel = AddLabel("/Windows/Library/Created=Created", true);
    fModifiedLabel = AddLabel("/Windows/Library/Modified=Modified", true);
    fSizeLabel = AddLabel("/Windows/Library/Size=Size", true);
    fSaveButton = new PF_Button(AppText("/Windows/Library/SaveChanges=Save Changes"), kSaveChanges, 0, false, 0);
    fSaveButton->fMessageTarget = this;
    fDocumentView->AddChild(fSaveButton);
    fPathLabel = AddLabel("/Windows/Library/Path=Path", false);
    // Sized for a three-digit count.
    fStylesText = new PF_DynamicText(
        Formatted(AppText("/Windows/Library/DocumentContainsXNumStyles=Document styles count: %d"), 999).c_str(), 0,
        TEXT_LEFT, 0, true);
    fDocumentView->AddChild(fStylesText);
    fAssetsText = new PF_DynamicText(Formatted(AppText(kAssetsCount), 999).c_str(), 0, TEXT_LEFT, 0, true);
    fDocumentView->AddChild(fAssetsText);
    fFramerateLabel = AddLabel("/Windows/Library/Framerate=Framerate", false);
    fDimensionsLabel = AddLabel("/Windows/Library/Dimensions=Dimensions", false);
    fFrameRangeLabel = AddLabel("/Windows/Library/FrameStartEnd=Frame Start-End", false);
    // Taken once from the finished labels, so the values of the three media rows start at the same
    // x whichever of the rows are shown.
    fMediaLabelWidth = std::max({fFramerateLabel->Width(), fDimensionsLabel->Width(), fFrameRangeLabel->Width()});

    fKindText = AddValue(0);
    fCreatedText = AddValue(0);
    fModifiedText = AddValue(0);
    fSizeText = AddValue(0);
    PF_TextControlConfig linkConfig = ValueConfig(PF_App::gRegularFont, false);
    linkConfig.fMessage = kRevealInFileManager;
    fPathLink = new PF_HyperTextControl(linkConfig, 0);
    fPathLink->fMessageTarget = this;
    fDocumentView->AddChild(fPathLink);
    fFramerateText = AddValue(100);
    fDimensionsText = AddValue(120);
    fFrameRangeText = AddValue(120);
    BuildPropertyTable();

    // The callback holds the panel and not this pane, and looks up the content view at the time of
    // the call. The styles themselves are fetched later by StylesRead.
    fStylesReader = std::make_unique<LibraryStylesReader>([panel] {
        if (panel && panel->ContentView())
            panel->ContentView()->StylesWaiting();
    });

    AddChild(fScrollView);
    // Forced, because the members already say "no entry": an unforced call would take the early
    // return and leave the name without its "No Item Selected" text.
    UpdateDisplay(nullptr, true);
}

// The table goes with the view tree, after this object's own parts: it must
// not call back into them.
LibraryPreview::~LibraryPreview()
{
    // The reader goes first, while the rest of the object is still whole. After StopReading the
    // pointer is null already and this does nothing.
    fStylesReader.reset();
    fPropertyTable->SetDataSource(nullptr);
    fPropertyTable->SetDelegate(nullptr);
}

// The colon is added before the control is made, so the width that the layout later measures
// includes it.
PF_StaticText* LibraryPreview::AddLabel(const char* request, bool withColon)
{
    std::string text = AppText(request);
    if (withColon)
        text += ":";
    auto* label = new PF_StaticText(text.c_str(), TEXT_LEFT, 0);
    fDocumentView->AddChild(label);
    return label;
}

// Width 0 means that the layout sets the width on each pass. The media values get a fixed width
// here, because PlaceMediaRows passes 0 to PlaceRow and so leaves it alone.
PF_TextControl* LibraryPreview::AddValue(int width)
{
    PF_TextControlConfig config = ValueConfig(PF_App::gRegularFont, false);
    config.fWidth = width;
    auto* value = new PF_TextControl(config, 0);
    if (width > 0)
        value->SetShape(width, value->Height());
    fDocumentView->AddChild(value);
    return value;
}

void LibraryPreview::BuildPropertyTable()
{
    // The label column is made as wide as its widest name, measured in the bold font its cells
    // use. ChildOfItem ignores its table argument, so it can be asked before the table exists.
    int labelWidth = 0;
    for (int i = 0; i < CountDescriptors(); ++i) {
        const auto* descriptor = static_cast<const PF_Message*>(ChildOfItem(nullptr, i, nullptr));
        const char* name = descriptor ? descriptor->FindText("LocalizedName") : nullptr;
        if (name && PF_App::gBoldFont)
            labelWidth = std::max(labelWidth, PF_App::gBoldFont->StringWidth(name, false));
    }
    const int width = fDocumentView->Width();
    fPropertyTable = new PF_Table(PF_Point(width, 300), false, false, FOLLOW_LEFT | FOLLOW_RIGHT);
    fPropertyTable->SetDisplaysColumnHeaders(false);
    fPropertyTable->SetWantsScrollBars(false, false);
    fPropertyTable->SetAllowsMultipleSelection(false);
    fPropertyTable->SetDataSource(this);
    fPropertyTable->SetDelegate(this);
    fPropertyTable->SetSortEnabled(false);
    // Pitch minus height is the present gap between rows; this widens it by 4. A pitch of 20 and a
    // height of 18 would give a spacing of 6.
    fPropertyTable->SetRowSpacing(fPropertyTable->RowPitch() - fPropertyTable->RowHeight() + 4);

    auto* label = new PF_TableColumn;
    label->fIdentifier = "Label";
    label->fWidth = label->fMinWidth = labelWidth + 16;
    PF_TextControlConfig labelConfig = ValueConfig(PF_App::gBoldFont, false);
    label->fItemViewTemplate = new PF_TextControl(labelConfig, kFollowAll);
    fPropertyTable->AddColumn(label);

    auto* value = new PF_TableColumn;
    value->fIdentifier = "Value";
    // Together the columns stay 4 short of the pane: with a width of 400 and labels of 80 they
    // take 96 and 300.
    value->fWidth = std::max(1, width - labelWidth - 20);
    // The column's default minimum may exceed the width just worked out, so it is lowered to
    // match.
    value->fMinWidth = std::min(value->fMinWidth, value->fWidth);
    PF_TextControlConfig valueConfig = ValueConfig(PF_App::gRegularFont, true);
    value->fItemViewTemplate = new PF_TextControl(valueConfig, kFollowAll);
    fPropertyTable->AddColumn(value);
    fPropertyTable->SizeToFit();
    BuildTagsEditor(valueConfig);
    fDocumentView->AddChild(fPropertyTable);
}

// The value cell of the "tags" property: each chosen tag is added once, after a comma.
void LibraryPreview::BuildTagsEditor(PF_TextControlConfig& config)
{
    // The list starts empty because _TagsMenuGoProc fills the menu from the preference, which may
    // have changed since the pane was built.
    PF_StringList noItems;
    fTagsCombo = std::make_unique<PF_ComboBox>(config, noItems, 0, kFollowAll,
                                               AppText("/Windows/Library/NoTagsDefined=<No Tags Defined>"));
    fTagsCombo->SetAppending(true);
    fTagsCombo->SetSeparator(",");
    fTagsCombo->SetAllowsDuplicates(false);
    fTagsCombo->PopupButton()->Menu()->SetGoProc(&LibraryPreview::_TagsMenuGoProc);
}

// --- Messages ---

void LibraryPreview::HandleMessage(PF_Message* message)
{
    switch (message->fWhat) {
    case kShowEntry:
        // A message without the key is ignored, while one that carries a null pointer clears the
        // pane.
        if (message->HasKey("LibraryItem"))
            UpdateDisplay(static_cast<LibraryItem*>(message->GetPtr("LibraryItem")), message->GetBool("forceRefresh"));
        return;
    case kRevealInFileManager: {
        const auto& reveal = LibraryDockingView::sRevealInFileManager;
        // Asked again at the click: the file may have gone since it was shown.
        struct stat status;
        // The conditions are checked from left to right, so the reveal function is called last and
        // only for a path that still exists. Any condition that fails, or a false result from the
        // function itself, ends in a beep.
        const bool stillThere = stat(fShownPath.c_str(), &status) == 0;
        if (!(fShowsItem && fCanReveal && stillThere && reveal && reveal(fShownPath.c_str())))
            PF_Beep();
        return;
    }
    case kSaveChanges:
        // Where changed values are saved is not decided yet: the button's own message only ends here.
        return;
    case kEnableSave:
        fSaveButton->Enable(true);
        return;
    default:
        PF_View::HandleMessage(message);
    }
}

PF_Point LibraryPreview::MinSize()
{
    return PF_Point(280, 136);
}

PF_Point LibraryPreview::MaxSize()
{
    return PF_Point(8192, 8192);
}

void LibraryPreview::OnResize(PF_Point oldSize, PF_Point newSize)
{
    // The layout works from the control texts and remembered facts, so a change of size needs
    // neither the entry nor the file system.
    PF_View::OnResize(oldSize, newSize);
    UpdatePreviewLayout();
}

// --- Texts ---

// The application's own unit texts: a strings file that translates them
// translates every size shown.
std::string LibraryPreview::FormatFileSize(int64_t bytes)
{
    // The unit is chosen from the exact byte count, before rounding: 123456 is below a million and
    // gives "123.5 KB". Megabytes get two decimals, the other units one. A negative count falls in
    // the first branch and shows as 0.
    const double size = static_cast<double>(bytes);
    if (bytes < 1000) {
        std::string text = AppText(kBytesFormat);
        // The placeholder is replaced by hand, so a translated text is not run as a printf format.
        if (const size_t at = text.find("%zu"); at != std::string::npos)
            text.replace(at, 3, std::to_string(std::max<int64_t>(bytes, 0)));
        return text;
    }
    if (bytes < 1000000)
        return Fixed(size / 1000.0, 1) + " " + AppText(kKBUnit);
    if (bytes < 1000000000)
        return Fixed(size / 1000000.0, 2) + " " + AppText(kMBUnit);
    return Fixed(size / 1000000000.0, 1) + " " + AppText(kGBUnit);
}

std::vector<std::string> LibraryPreview::TagsMenuItems(const std::string& generalTags)
{
    std::vector<std::string> tags;
    // Without this check the loop would return one empty tag for an empty text.
    if (generalTags.empty())
        return tags;
    size_t start = 0;
    // The piece is stored before the test for the end, so the text after the last comma is kept
    // too. "red, blue,red" splits into "red", " blue" and "red"; sorting and removing repeats
    // leaves " blue" and "red", with the space still there.
    for (size_t comma = generalTags.find(','); ; comma = generalTags.find(',', start)) {
        tags.push_back(generalTags.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    std::sort(tags.begin(), tags.end());
    // std::unique drops only neighbours that are equal, so the sort has to come first.
    tags.erase(std::unique(tags.begin(), tags.end()), tags.end());
    return tags;
}

void LibraryPreview::_TagsMenuGoProc(PF_Menu* menu)
{
    menu->RemoveAllItems();
    // The tags are copies, so they outlive the temporary preference string they were split from.
    const std::vector<std::string> tags = TagsMenuItems(UserPreference("AppGeneralTags").Buffer());
    for (const std::string& tag : tags)
        menu->AddItem(tag.c_str(), 0, PF_ComboBox::kChoiceCommand, 0, nullptr);
    // With no tags the menu still gets one line, disabled so that it cannot be chosen as a tag.
    if (tags.empty()) {
        if (PF_MenuItem* none = menu->AddItem(AppText(kNoTags), 0, 0, 0, nullptr))
            none->fEnabled = false;
    }
}

// --- Showing an entry ---

void LibraryPreview::UpdateDisplay(LibraryItem* item, bool forceRefresh)
{
    // The facts are copied into strings because the entry may be gone by the next event; no
    // pointer to it is kept.
    const std::string path = item ? item->fPath.Buffer() : "";
    const int32_t type = item ? item->fType : 0;
    const std::string uuid = item ? item->fDocUUID.Buffer() : "";
    // Entries are compared by their facts and not by address. A file whose size or date changed
    // under the same path counts as shown already, so the caller has to pass forceRefresh to see
    // the new values.
    if (!forceRefresh && fShowsItem == (item != nullptr) && path == fShownPath && type == fShownType &&
        uuid == fShownDocUUID) {
        UpdatePreviewLayout();
        return;
    }
    fShowsItem = item != nullptr;
    fShownPath = path;
    fShownType = type;
    fShownDocUUID = uuid;
    fShowsSaveButton = item && !item->fReadOnly && !IsContainerKind(item->fType);
    fCanReveal = LibraryDockingView::CanShowInFileSystem(item);
    // An edit made while the previous entry was shown must not leave the button enabled for this
    // one.
    fSaveButton->Enable(false);
    // Never read here: a picture of many megapixels would stop the window.
    const PF_image* image = &fBlankImage;
    if (item && fDockingView && fDockingView->GetThumbnailForItem(item, kPictureSize, fPictureImage, false))
        image = &fPictureImage;
    // Texts, styles and table rows are set before the layout, which reads them to decide what is
    // shown and how high it is. The redraw comes after the last move.
    ShowPicture(image);
    ShowFacts(item);
    ShowStyles(item);
    fPropertyTable->ReloadData();
    UpdatePreviewLayout();
    Redraw();
}

// The values draw without a background of their own: the pane is drawn
// afresh, or a shorter text would leave the longer one showing around it.
void LibraryPreview::Redraw()
{
    fScrollView->InitBackground();
    fScrollView->OnDraw();
    fScrollView->Refresh();
}

void LibraryPreview::PictureRead(const LibraryItem* item)
{
    // The selection may have moved on while the picture was read, so a picture for another path or
    // kind is dropped.
    if (!item || !fShowsItem || !fDockingView || fShownPath != item->fPath.Buffer() || fShownType != item->fType)
        return;
    if (fDockingView->GetThumbnailForItem(item, kPictureSize, fPictureImage, false))
        ShowPicture(&fPictureImage);
}

void LibraryPreview::ShowPicture(const PF_image* image)
{
    // The pointer refers to one of the two image members. fPictureImage is refilled in place, so
    // two different pictures can have the same address: an equal pointer does not mean an
    // unchanged picture.
    fShownPicture = image;
    PF_Message picture;
    picture.SetPtr(PF_StaticPicture::ImageKey.Buffer(), const_cast<PF_image*>(image));
    fPicture->SetValue(&picture, true, false);
}

void LibraryPreview::ShowFacts(LibraryItem* item)
{
    // The empty size and path are also what makes the layout park those two rows; the kind and
    // date labels stay in place beside empty values.
    if (!item) {
        fNameText->SetValue(AppText("/Windows/Library/NoItemSelected=No Item Selected"), false, false);
        for (PF_TextControl* text : {fKindText, fCreatedText, fModifiedText, fSizeText})
            text->SetValue("", false, false);
        fPathLink->SetValue("", false, false);
        return;
    }
    fNameText->SetValue(fDockingView ? fDockingView->GetDisplayNameForItem(item).Buffer() : "", false, false);
    fKindText->SetValue(fDockingView ? fDockingView->GetKindForItem(item).Buffer() : "", false, false);
    const bool hasPath = !item->fPath.IsEmpty();
    // The file system is asked once; 0 means not asked yet.
    if (hasPath && item->fCreationTime == 0)
        item->fCreationTime = CreationTime(item->fPath.Buffer());
    // A time of 0 means unknown and shows as an empty text, not as a date in 1970.
    fCreatedText->SetValue(hasPath && item->fCreationTime ? PF_App::DateTimeString(5, item->fCreationTime).Buffer() : "",
                           false, false);
    fModifiedText->SetValue(fDockingView ? fDockingView->GetModDateForItem(item).Buffer() : "", false, false);
    std::string size;
    // Folders, roots and open documents keep an empty size, which hides the row. For other kinds
    // the file is asked when the entry holds 0, and the answer is stored in the entry. If stat
    // fails or finds a folder, the size stays 0 and is shown as 0 bytes.
    if (hasPath && !IsContainerKind(item->fType)) {
        struct stat status;
        if (item->fFileSize == 0 && stat(item->fPath.Buffer(), &status) == 0 && !S_ISDIR(status.st_mode))
            item->fFileSize = status.st_size;
        size = FormatFileSize(item->fFileSize);
    }
    fSizeText->SetValue(size.c_str(), false, false);
    // Read-only entries show no path, except open documents. PathText can therefore be empty while
    // ShownPath is not.
    const bool showsPath = hasPath && (!item->fReadOnly || item->fType == LibraryItem::LIBITEM_OPEN_DOCUMENT);
    fPathLink->SetValue(showsPath ? item->fPath.Buffer() : "", false, false);
}

// Never read here: a style document may hold a text of hundreds of
// megabytes. The list is hidden until the reader's answer comes.
void LibraryPreview::ShowStyles(const LibraryItem* item)
{
    // A null list is what hides the block in the layout, so each early return below leaves the old
    // entry's styles out of sight.
    fStyleNames.reset();
    fStyleCount = 0;
    // The reader is null once StopReading has run; entries can still be shown, just without
    // styles.
    if (!fStylesReader)
        return;
    if (!item || item->fType != LibraryItem::LIBITEM_STYLE) {
        fStylesReader->Forget();
        return;
    }
    fStylesReader->Request(item->fPath.Buffer(), ZavoDocController::sharedController()->fPathResolver);
}

void LibraryPreview::StylesRead()
{
    if (!fStylesReader)
        return;
    const std::optional<LibraryStylesReader::Styles> styles = fStylesReader->Take();
    // The request is the latest, so it is the shown entry's; the path is
    // checked all the same.
    if (!styles || !styles->fReadable || !fShowsItem || styles->fPath != fShownPath ||
        fShownType != LibraryItem::LIBITEM_STYLE)
        return;
    // The list is made even when it has no names: a readable document with no styles then shows a
    // count of 0 instead of no block.
    fStyleNames = std::make_unique<PF_StringList>();
    fStyleCount = styles->fCount;
    for (const std::string& name : styles->fNames)
        fStyleNames->Add(name.c_str());
    // The block now takes up room, so the button and table below it move and the whole pane has to
    // be drawn again.
    UpdatePreviewLayout();
    Redraw();
}

bool LibraryPreview::ReadsStyles() const
{
    return fStylesReader && fStylesReader->Busy();
}

void LibraryPreview::StopReading()
{
    // From here on ShowStyles and StylesRead return early and ReadsStyles is false. A second call
    // does nothing.
    fStylesReader.reset();
}

// --- Layout ---

void LibraryPreview::PlaceRow(PF_View* label, PF_View* value, int x, int valueX, int y, int valueWidth)
{
    Place(label, x, y);
    Place(value, valueX, y);
    if (valueWidth > 0)
        SetWidth(value, valueWidth);
}

void LibraryPreview::UpdatePreviewLayout()
{
    // Everything follows from this width. With a width of 400, a picture 128 wide and a widest
    // label of 60, the facts start at x 144 and their values at 208; the values are 184 wide and
    // the name 248.
    const int w = fDocumentView->Width();
    Place(fPicture, 8, 8);
    const int x1 = fPicture->Width() + 16;
    const int labelWidth =
        std::max({fKindLabel->Width(), fCreatedLabel->Width(), fModifiedLabel->Width(), fSizeLabel->Width()});
    const int xv = x1 + labelWidth + 4;
    Place(fNameText, x1, 8);
    SetWidth(fNameText, w - x1 - 8);
    int y = Bottom(fNameText) + 8;
    PlaceRow(fKindLabel, fKindText, x1, xv, y, w - xv - 8);
    y = Bottom(fKindLabel) + 2;
    PlaceRow(fCreatedLabel, fCreatedText, x1, xv, y, w - xv - 8);
    y = Bottom(fCreatedLabel) + 2;
    PlaceRow(fModifiedLabel, fModifiedText, x1, xv, y, w - xv - 8);
    // The text of the control decides, not the entry, so ShowFacts has to set it before the layout
    // runs.
    if (*fSizeText->Value() != 0) {
        PlaceRow(fSizeLabel, fSizeText, x1, xv, Bottom(fModifiedLabel) + 2, w - xv - 8);
    } else {
        Park(fSizeLabel);
        Park(fSizeText);
    }

    // The full-width rows start below the picture, whatever the height of the facts beside it.
    y = Bottom(fPicture) + 4;
    if (*fPathLink->Value() != 0) {
        const int left = 16 + fPathLabel->Width() + 8;
        PlaceRow(fPathLabel, fPathLink, 16, left, y, w - left - 8);
        y = Bottom(fPathLink) + 8;
    } else {
        Park(fPathLabel);
        Park(fPathLink);
    }
    // PlaceMediaRows moves y past the rows it shows; the gap is added only if there were any.
    const int mediaGap = PlaceMediaRows(y) ? 8 : 0;
    // Room is kept for the vertical bar if there is one: a width of 400 and a bar of 15 leave 354.
    // The property table below is made 16 wider than this.
    const int textWidth = w - (fScrollView->fVScrollBar ? fScrollView->fVScrollBar->Width() : 0) - 31;
    if (fStyleNames) {
        PlaceTextBlock(fStylesText, StyleListText(), 16, y + mediaGap, textWidth);
        y = Bottom(fStylesText) + 8;
    } else {
        // Emptied as well as parked, so that StylesText returns nothing while the list is hidden.
        fStylesText->SetValue("", false, false);
        Park(fStylesText);
    }
    if (fShowsSaveButton) {
        Place(fSaveButton, 16, y + mediaGap);
        Place(fPropertyTable, 16, Bottom(fSaveButton) + 8);
        const int rows = fPropertyTable->CountRows();
        // The table is made as high as all its rows because its own scroll bars are off; the
        // document view around it does the scrolling.
        fPropertyTable->SetShape(textWidth + 16, rows * fPropertyTable->RowPitch());
        fPropertyTable->OnFrameChange();
        fPropertyTable->SizeToFit();
        y = Bottom(fPropertyTable);
    } else {
        Park(fSaveButton);
        Park(fPropertyTable);
    }
    y += 8;
    if (fAssetNames.Count() > 0) {
        PlaceTextBlock(fAssetsText, AssetListText(), 16, y, textWidth);
        y = Bottom(fAssetsText) + 8;
    } else {
        Park(fAssetsText);
    }
    // The height comes from the last y, so this must follow all the placing, and the scroll bars
    // are updated after it because they depend on that height.
    fDocumentView->SetShape(w, std::max(1, y));
    fScrollView->UpdateScrollbars();
}

// Whether a media row is shown.
bool LibraryPreview::PlaceMediaRows(int& y)
{
    // On entry y is the top of the first row, on return the place for whatever follows. Rows
    // without a value take no room, and if all are empty y is unchanged.
    bool shown = false;
    const struct {
        PF_StaticText* label;
        PF_TextControl* value;
    } rows[] = {{fDimensionsLabel, fDimensionsText}, {fFramerateLabel, fFramerateText}, {fFrameRangeLabel, fFrameRangeText}};
    for (const auto& row : rows) {
        if (*row.value->Value() == 0) {
            Park(row.label);
            Park(row.value);
            continue;
        }
        PlaceRow(row.label, row.value, 16, 16 + fMediaLabelWidth + 8, y, 0);
        y = Bottom(row.value) + 2;
        shown = true;
    }
    return shown;
}

// A block of lines parted by carriage returns, as high as the lines it draws:
// a name wider than the block wraps onto lines of its own, and the last
// lines would be cut off by a block only one line high for each.
void LibraryPreview::PlaceTextBlock(PF_DynamicText* block, const std::string& text, int x, int y, int width)
{
    block->SetValue(text.c_str(), false, false);
    // Clamped before the wrapping, so the lines are counted for the same width that the block is
    // given.
    width = std::max(1, width);
    const PF_Font* font = block->Font() ? block->Font() : PF_App::gRegularFont;
    const size_t lines = font ? PF_DynamicText::WrapText(font, text.c_str(), width, block->PixelScale() > 1).size()
                              : static_cast<size_t>(std::count(text.begin(), text.end(), '\r')) + 1;
    const int lineHeight = font ? font->LineToLineHeight() : block->Height();
    // The line count is capped so that the product fits an int: at a line height of 16 the cap is
    // 134217727 lines, or 2147483632. Place then reports the new shape along with the position.
    block->SetShape(width, static_cast<int>(std::min<size_t>(lines, INT_MAX / std::max(1, lineHeight))) * lineHeight);
    Place(block, x, y);
}

std::string LibraryPreview::StyleListText() const
{
    const int listed = fStyleNames ? fStyleNames->Count() : 0;
    // The reader may count more styles than it lists. With a count of 500 and 200 names the text
    // says 500, numbers 200 lines and ends with 300 more not listed. Taking the larger figure
    // keeps that remainder from going negative.
    const int count = std::max(listed, fStyleCount);
    std::string text = Formatted(AppText(kStylesCount), count);
    for (int i = 0; i < listed; ++i)
        text += "\r" + Formatted(AppText(kStyleLine), i + 1, (*fStyleNames)[i]);
    if (count > listed)
        text += "\r" + Formatted(AppText(kStylesNotListed), count - listed);
    return text;
}

std::string LibraryPreview::AssetListText() const
{
    std::string text = Formatted(AppText(kAssetsCount), fAssetNames.Count());
    for (int i = 0; i < fAssetNames.Count(); ++i)
        text += "\r" + Formatted("%d. %s", i + 1, PF_Path(fAssetNames[i]).Name().Buffer());
    return text;
}

std::vector<PF_View*> LibraryPreview::MediaRowViews() const
{
    return {fDimensionsLabel, fDimensionsText, fFramerateLabel, fFramerateText, fFrameRangeLabel, fFrameRangeText};
}

bool LibraryPreview::IsParked(const PF_View* view)
{
    return view->Frame().left == kHidden && view->Frame().top == kHidden;
}

// --- The property table ---

int LibraryPreview::CountDescriptors() const
{
    // Without a panel the table simply has no rows.
    return fDockingView ? fDockingView->LibraryProperties().CountKeys() : 0;
}

PF_Message* LibraryPreview::Descriptor(PF_Object* row) const
{
    if (!row || !fDockingView)
        return nullptr;
    // The row is looked up by address among the panel's present descriptors and cast only when
    // found, so a pointer the table kept from earlier descriptors is not followed.
    const PF_Message& descriptors = fDockingView->LibraryProperties();
    for (int i = 0; i < descriptors.CountKeys(); ++i) {
        if (descriptors.GetMessage(descriptors.GetKeyName(i)) == row)
            return static_cast<PF_Message*>(row);
    }
    return nullptr;
}

int LibraryPreview::NumChildrenOfItem(PF_Table*, PF_Object* item)
{
    // The table is a flat list: a null item stands for the root, and the rows have no children.
    return item ? 0 : CountDescriptors();
}

PF_Object* LibraryPreview::ChildOfItem(PF_Table*, int index, PF_Object* item)
{
    if (item || !fDockingView)
        return nullptr;
    // Table rows count from 0 and the panel's keys from 1, so row 0 is key "1". The buffer holds
    // any int.
    char key[16];
    std::snprintf(key, sizeof key, "%i", index + 1);
    return fDockingView->LibraryProperties().GetMessage(key);
}

PF_Object* LibraryPreview::ObjectValueForColumnItem(PF_Table*, PF_TableColumn* column, PF_Object* item)
{
    const PF_Message* descriptor = Descriptor(item);
    if (!descriptor)
        return nullptr;
    if (IsColumn(column, "Label")) {
        // The caller gets a pointer to a member that the next call for the same column overwrites.
        // Label and value have a member each, so one of both can be held at a time.
        fLabelCellText = descriptor->GetString("LocalizedName");
        return &fLabelCellText;
    }
    if (IsColumn(column, "Value")) {
        fValueCellText = descriptor->GetString("Value");
        return &fValueCellText;
    }
    return nullptr;
}

void LibraryPreview::SetObjectValueForColumnItem(PF_Table*, PF_TableColumn* column, PF_Object* item, PF_Object* value)
{
    PF_Message* descriptor = Descriptor(item);
    // The cast also turns a null value or an object of another type into null, and the edit is
    // then ignored.
    const auto* edited = dynamic_cast<const PF_Message*>(value);
    if (!descriptor || !edited || !fShowsItem || !IsColumn(column, "Value"))
        return;
    const char* text = edited->FindText(PF_BaseWidget::WidgetValueKey.Buffer());
    if (!text)
        return;
    // The text goes into the panel's descriptor, where ObjectValueForColumnItem reads it back when
    // the table asks for the cell again.
    descriptor->Set("Value", text);
    fSaveButton->Enable(true);
}

bool LibraryPreview::ItemDrawsSelectionHighlight(PF_Table*, PF_Object*)
{
    return false;
}

PF_BaseWidget* LibraryPreview::ViewTemplateForColumnItem(PF_Table*, PF_TableColumn* column, PF_Object* item)
{
    const PF_Message* descriptor = Descriptor(item);
    // The editor stays owned by fTagsCombo; the table only borrows the pointer.
    if (descriptor && IsColumn(column, "Value") && descriptor->GetString("PropertyName") == "tags")
        return fTagsCombo.get();
    return nullptr;
}

// --- Texts shown ---

PF_String LibraryPreview::NameText() const
{
    // This and the getters below read the controls, so they return what is on screen: with no
    // entry shown, the name is the "No Item Selected" text.
    return fNameText->Value();
}

PF_String LibraryPreview::KindText() const
{
    return fKindText->Value();
}

PF_String LibraryPreview::SizeText() const
{
    return fSizeText->Value();
}

PF_String LibraryPreview::PathText() const
{
    return fPathLink->Value();
}

PF_String LibraryPreview::ModifiedText() const
{
    return fModifiedText->Value();
}

PF_String LibraryPreview::CreatedText() const
{
    return fCreatedText->Value();
}

PF_String LibraryPreview::StylesText() const
{
    // The control is emptied by the layout and not by ShowStyles, so the old text remains until
    // UpdatePreviewLayout has run.
    return fStylesText->Value();
}
