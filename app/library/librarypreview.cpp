/*
 * Fills a fixed set of child controls with one library entry's facts and places them for the
 * pane's width. The constructor and the messages lead to UpdatePreview, which decides whether the
 * entry has to be read again, writes the picture and the texts, and ends in UpdatePreviewLayout on
 * each of its paths. The layout reads its decisions back from the controls: an empty size or path
 * text hides that row, and fShowsSaveButton places the button. Values therefore have to be set
 * before the layout runs. A resize runs the layout alone, without touching the entry.
 */
#include "librarypreview.h"

#include "apptext.h"
#include "librarydockingview.h"
#include "libraryitem.h"
#include "pf_button.h"
#include "pf_colorops.h"
#include "pf_imageops.h"
#include "pf_message.h"
#include "pf_staticpicture.h"
#include "pf_statictext.h"
#include "pf_textcontrol.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace {

constexpr int kHidden = 10000;  // a control not needed now waits out of sight
constexpr int kSaveChanges = 14029;
constexpr int kEnableSave = 14030;

// std::to_chars ignores the locale, so the decimal sign is a point everywhere. The buffer is ample
// for the sizes formatted here: the largest int64_t divided by 1e9 has ten digits before the
// point.
std::string Fixed(double value, int decimals)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return std::string(buffer, result.ptr);
}

// For these kinds UpdatePreview leaves the size empty and hides the save button, even when the
// entry has a path and is editable.
bool IsContainerKind(int kind)
{
    return kind == LibraryItem::LIBITEM_ROOT || kind == LibraryItem::LIBITEM_FOLDER ||
           kind == LibraryItem::LIBITEM_OPEN_DOCUMENT;
}

}  // namespace

LibraryPreview::LibraryPreview(LibraryDockingView* panel) : PF_View(FOLLOW_LEFT | FOLLOW_RIGHT), fPanel(panel)
{
    (void)fBlankImage.Initialize(kPictureSize, kPictureSize, 32);
    // Cleared before the picture control is built on its address. The same image comes back
    // whenever an entry has no thumbnail.
    PF_ImageOps::Clear(&fBlankImage, PF_ColorOps::Clear);
    fPicture = new PF_StaticPicture(&fBlankImage, nullptr, FOLLOW_LEFT | FOLLOW_TOP, nullptr);
    AddChild(fPicture);
    PF_TextControlConfig config;
    config.fFont = PF_App::gBoldFont;
    config.fEditable = false;
    fNameText = new PF_TextControl(config, FOLLOW_LEFT | FOLLOW_TOP);
    AddChild(fNameText);
    auto label = [this](const char* request) {
        auto* text = new PF_StaticText(AppText(request), TEXT_LEFT, 0);
        AddChild(text);
        return text;
    };
    fKindLabel = label("/Windows/Library/Kind=Kind:");
    fKindText = AddValue();
    fCreatedLabel = label("/Windows/Library/Created=Created:");
    fCreatedText = AddValue();
    fModifiedLabel = label("/Windows/Library/Modified=Modified:");
    fModifiedText = AddValue();
    fSizeLabel = label("/Windows/Library/Size=Size:");
    fSizeText = AddValue();
    fPathLabel = label("/Windows/Library/Path=Path:");
    fPathText = AddValue();
    fSaveButton = new PF_Button(AppText("/Windows/Library/SaveChanges=Save Changes"), kSaveChanges, 0, false,
                                FOLLOW_LEFT | FOLLOW_TOP);
    fSaveButton->fMessageTarget = this;
    AddChild(fSaveButton);
    // Forced, because the initial fields already mean "no entry, empty path": an unforced call
    // would take that as shown and leave the texts unset.
    UpdatePreview(nullptr, true);
}

LibraryPreview::~LibraryPreview() = default;

PF_TextControl* LibraryPreview::AddValue()
{
    PF_TextControlConfig config;
    config.fFont = PF_App::gRegularFont;
    config.fEditable = false;
    auto* value = new PF_TextControl(config, FOLLOW_LEFT | FOLLOW_TOP);
    AddChild(value);
    return value;
}

void LibraryPreview::HandleMessage(PF_Message* message)
{
    // A null entry shows the empty state. The presence of "refresh" is what forces; its value is
    // not read.
    if (message->fWhat == 14022) {
        UpdatePreview(static_cast<LibraryItem*>(message->GetPtr("LibraryItem")), message->HasKey("refresh"));
        return;
    }
    // Where changed values are saved is not decided yet: the button's own message only ends here.
    if (message->fWhat == kSaveChanges)
        return;
    if (message->fWhat == kEnableSave) {
        fSaveButton->Enable(true);
        return;
    }
    PF_View::HandleMessage(message);
}

PF_Point LibraryPreview::MinSize()
{
    return PF_Point(280, 136);
}

void LibraryPreview::OnResize(PF_Point oldSize, PF_Point newSize)
{
    PF_View::OnResize(oldSize, newSize);
    UpdatePreviewLayout();
}

// The unit is chosen from the whole byte count: 999 stays in bytes, 1000 gives 1000 / 1000.0 =
// "1.0 KB" and 1540000 gives "1.54 MB". Megabytes carry two decimals, the other units one. A
// negative count is shown as 0 bytes.
std::string LibraryPreview::FormatFileSize(int64_t bytes)
{
    const double size = static_cast<double>(bytes);
    if (bytes < 1000)
        return std::to_string(std::max<int64_t>(bytes, 0)) + " " + AppText("/Strings/Bytes=bytes");
    if (bytes < 1000000)
        return Fixed(size / 1000.0, 1) + " " + AppText("/Strings/KB=KB");
    if (bytes < 1000000000)
        return Fixed(size / 1000000.0, 2) + " " + AppText("/Strings/MB=MB");
    return Fixed(size / 1000000000.0, 1) + " " + AppText("/Strings/GB=GB");
}

// "b,a,,b" splits into "b", "a", "" and "b" and comes back as "", "a", "b". An empty text gives no
// tags at all, not one empty tag.
std::vector<std::string> LibraryPreview::TagsMenuItems(const std::string& generalTags)
{
    std::vector<std::string> tags;
    if (generalTags.empty())
        return tags;
    size_t start = 0;
    for (size_t comma = generalTags.find(','); ; comma = generalTags.find(',', start)) {
        tags.push_back(generalTags.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        // The piece after the last comma has just been taken to the end of the text.
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    std::sort(tags.begin(), tags.end());
    // std::unique drops equal neighbours only, so the sort has to come first.
    tags.erase(std::unique(tags.begin(), tags.end()), tags.end());
    return tags;
}

// The path stands for the entry when deciding whether it is shown already, and fShowsItem tells
// "no entry" from an entry with an empty path. Facts that change under an unchanged path need
// forceRefresh.
void LibraryPreview::UpdatePreview(LibraryItem* item, bool forceRefresh)
{
    const std::string path = item ? item->fPath.Buffer() : "";
    if (!forceRefresh && fShowsItem == (item != nullptr) && path == fShownPath) {
        UpdatePreviewLayout();
        return;
    }
    fShowsItem = item != nullptr;
    fShownPath = path;
    // A newly shown entry has no changed values yet; kEnableSave turns the button on.
    fSaveButton->Enable(false);
    fShowsSaveButton = item && !item->fReadOnly && !IsContainerKind(item->fType);
    PF_Message picture;
    const PF_image* image = &fBlankImage;
    // Without a thumbnail the blank image is set, so the previous entry's picture does not stay.
    if (item && fPanel && fPanel->GetThumbnailForItem(item, kPictureSize, fPictureImage))
        image = &fPictureImage;
    picture.SetPtr(PF_StaticPicture::ImageKey.Buffer(), const_cast<PF_image*>(image));
    fPicture->SetValue(&picture, false, false);
    if (!item) {
        fNameText->SetValue(AppText("/Windows/Library/NoItemSelected=No Item Selected"), false, false);
        for (PF_TextControl* text : {fKindText, fCreatedText, fModifiedText, fSizeText, fPathText})
            text->SetValue("", false, false);
        UpdatePreviewLayout();
        return;
    }
    fNameText->SetValue(fPanel ? fPanel->GetDisplayNameForItem(item).Buffer() : "", false, false);
    fKindText->SetValue(fPanel ? fPanel->GetKindForItem(item).Buffer() : "", false, false);
    // Zero means the creation time has not been read. It is stored in the entry, so showing the
    // entry again need not read it again.
    if (item->fCreationTime == 0 && !item->fPath.IsEmpty())
        item->ReadFileFacts();
    fCreatedText->SetValue(item->fCreationTime ? PF_App::DateTimeString(5, item->fCreationTime).Buffer() : "",
                           false, false);
    fModifiedText->SetValue(fPanel ? fPanel->GetModDateForItem(item).Buffer() : "", false, false);
    std::string size;
    if (!item->fPath.IsEmpty() && !IsContainerKind(item->fType)) {
        struct stat status;
        // The size is kept in the entry too, with 0 for unknown. A failing stat leaves 0, which is
        // shown as a size of 0 bytes.
        if (item->fFileSize == 0 && stat(item->fPath.Buffer(), &status) == 0 && !S_ISDIR(status.st_mode))
            item->fFileSize = status.st_size;
        size = FormatFileSize(item->fFileSize);
    }
    fSizeText->SetValue(size.c_str(), false, false);
    // AddOpenDocument marks its entries read-only, so without the exception an open document would
    // show no path.
    const bool showsPath = !item->fPath.IsEmpty() &&
                           (!item->fReadOnly || item->fType == LibraryItem::LIBITEM_OPEN_DOCUMENT);
    fPathText->SetValue(showsPath ? item->fPath.Buffer() : "", false, false);
    UpdatePreviewLayout();
}

void LibraryPreview::UpdatePreviewLayout()
{
    const int width = Width();
    fPicture->MoveTo(8, 8);
    const int x1 = fPicture->Width() + 16;
    int labelWidth = 0;
    // The path label is left out: it has its own row below the picture and must not push the value
    // column to the right. With a picture control 128 wide and a widest label of 60, x1 is 144 and
    // xv is 208.
    for (PF_StaticText* label : {fKindLabel, fCreatedLabel, fModifiedLabel, fSizeLabel})
        labelWidth = std::max(labelWidth, label->Width());
    const int xv = x1 + labelWidth + 4;
    fNameText->MoveTo(x1, 8);
    fNameText->SetShape(std::max(1, width - x1 - 8), fNameText->Height());
    int y = fNameText->PF_View::Frame().bottom + 8;
    // y moves down only for a row that is shown, so a hidden row leaves no gap.
    auto row = [&](PF_StaticText* label, PF_TextControl* value, bool shown) {
        if (!shown) {
            label->MoveTo(kHidden, kHidden);
            value->MoveTo(kHidden, kHidden);
            return;
        }
        label->MoveTo(x1, y);
        value->MoveTo(xv, y);
        value->SetShape(std::max(1, width - xv - 8), value->Height());
        y = label->Frame().bottom + 2;
    };
    row(fKindLabel, fKindText, true);
    row(fCreatedLabel, fCreatedText, true);
    row(fModifiedLabel, fModifiedText, true);
    row(fSizeLabel, fSizeText, *fSizeText->Value() != 0);
    // The path row starts under the picture, wherever the text rows ended.
    y = fPicture->Frame().bottom + 4;
    if (*fPathText->Value() != 0) {
        fPathLabel->MoveTo(16, y);
        const int left = 16 + fPathLabel->Width() + 8;
        fPathText->MoveTo(left, y);
        fPathText->SetShape(std::max(1, width - left - 8), fPathText->Height());
        y = fPathText->PF_View::Frame().bottom + 8;
    } else {
        fPathLabel->MoveTo(kHidden, kHidden);
        fPathText->MoveTo(kHidden, kHidden);
    }
    // y is below the path row, or right under the picture when there is no path.
    if (fShowsSaveButton)
        fSaveButton->MoveTo(16, y);
    else
        fSaveButton->MoveTo(kHidden, kHidden);
}

// This and the getters below read the controls back: they tell what the pane shows, not what the
// entry holds now.
PF_String LibraryPreview::NameText() const
{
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
    return fPathText->Value();
}

PF_String LibraryPreview::ModifiedText() const
{
    return fModifiedText->Value();
}

PF_String LibraryPreview::CreatedText() const
{
    return fCreatedText->Value();
}
