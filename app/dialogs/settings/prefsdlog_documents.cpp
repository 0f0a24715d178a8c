// PrefsDlog: the Documents tab (saving and opening, pasted images, general
// tags, thumbnail size).
#include "prefsdlog.h"

#include "apptext.h"
#include "pf_app.h"
#include "pf_appmode.h"
#include "pf_checkbox.h"
#include "pf_layoutview.h"
#include "pf_menu.h"
#include "pf_message.h"
#include "pf_popupmenu.h"
#include "pf_space.h"
#include "pf_statictext.h"
#include "pf_textcontrol.h"
#include "zavoglobals.h"

#include <charconv>
#include <cstring>

namespace {

// Builds the Documents tab, loads it from the globals and the user preferences, and writes it
// back. The menus rest on tables that pair a command id with the value stored for it: filling
// looks up the id for a value, storing the value for the checked id. Building comes first, since
// filling and storing use the widgets it creates. The folder for pasted images takes a detour:
// HandleDocumentsMessage asks for it in a dialog and keeps it in a member until StoreDocuments
// saves it.
constexpr unsigned int kFollow = FOLLOW_LEFT | FOLLOW_TOP;

// fType is the number held in ZavoGlobals::ZavoDocumentFileFormat, fId the menu command. Neither
// follows from the other, so both directions search the table.
struct FormatItem {
    int fId;
    const char* fLabel;
    int fType;
};
constexpr FormatItem kFormats[] = {
    {PrefsDlog::kFormatCompressed, "/Dialogs/Preferences/DocumentFileFormatMenu/ZavoCompressed=Zavo Compressed (.zavo)", 1},
    {PrefsDlog::kFormatProject, "/Dialogs/Preferences/DocumentFileFormatMenu/Zavo=Zavo Project (.zavoproj)", 3},
    {PrefsDlog::kFormatLegacy, "/Dialogs/Preferences/DocumentFileFormatMenu/ZavoLegacy=Zavo (Legacy) (.orva)", 21},
};

// fValue is the text saved under ImagePasteSaveLocation. Preferences already on disk hold these
// texts, so renaming one makes a saved choice fall back to kPasteAsk at the next fill.
struct PasteItem {
    int fId;
    const char* fLabel;
    const char* fValue;
};
constexpr PasteItem kPasteItems[] = {
    {PrefsDlog::kPasteAsk, "/Dialogs/Preferences/SaveLocations/Ask=Ask", ""},
    {PrefsDlog::kPasteSharedResources, "/Dialogs/Preferences/SaveLocations/SharedResources=Shared Resources",
     "SharedResources"},
    {PrefsDlog::kPasteProjectFolder, "/Dialogs/Preferences/SaveLocations/ProjectFolder=Project Folder", "ProjectFolder"},
    {PrefsDlog::kPasteLibrary, "/Dialogs/Preferences/SaveLocations/LibraryPastedImages=Library Pasted Images Folder",
     "LibraryPastedImages"},
    {PrefsDlog::kPasteSelectedFolder, "/Dialogs/Preferences/SaveLocations/SelectedFolder=Selected Folder",
     "CustomFolder"},
};

// Entry i belongs to kThumbnailSizes[i] and is sent as kFirstThumbnailSize + i, so both arrays
// have to keep the same length and order.
constexpr const char* kThumbnailLabels[] = {
    "/Dialogs/Preferences/ThumbnailSizeMenu/NoThumbnails=No Thumbnails",
    "/Dialogs/Preferences/ThumbnailSizeMenu/128x128=128x128 max",
    "/Dialogs/Preferences/ThumbnailSizeMenu/256x256=256x256 max",
    "/Dialogs/Preferences/ThumbnailSizeMenu/512x512=512x512 max",
    "/Dialogs/Preferences/ThumbnailSizeMenu/1024x1024=1024x1024 max",
};
// FillDocuments names index 3, the size 512, as its fallback; a size inserted before it shifts
// that index.
constexpr int kThumbnailSizes[] = {0, 128, 256, 512, 1024};

// The ASCII white space, whatever the locale says of bytes above 127: those
// are pieces of UTF-8 characters here.
bool IsAsciiSpace(char c)
{
    // The range from '\t' to '\r' is 9 to 13: tab, line feed, vertical tab, form feed and carriage
    // return. A byte above 127 fails whether char is signed (negative, so below 9) or unsigned
    // (above 13).
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Only an integer 1 counts as on: the key has always been written as a number,
// and is read as one, signed and after any white space.
bool StoredIntIsOne(const PF_Message& prefs, const char* key)
{
    // Held in a named local because start points into its buffer.
    const PF_String text = prefs.GetString(key);
    const char* start = text.Buffer();
    // Ends at the closing null at the latest, which is not white space.
    while (IsAsciiSpace(*start))
        ++start;
    // std::from_chars accepts a minus sign but no plus, so a plus with a digit right behind it is
    // stepped over: " +1" reads as 1.
    if (*start == '+' && start[1] >= '0' && start[1] <= '9')
        ++start;
    int value = 0;
    // What follows the digits is ignored, so "1.0" counts as on. "10" reads as 10, and "true" or a
    // number too large for int reports a problem; these count as off.
    const auto [end, problem] = std::from_chars(start, start + strlen(start), value);
    (void)end;
    return problem == std::errc() && value == 1;
}

// Blank ends removed and ", " joined as ",".
PF_String CleanTags(const char* typed)
{
    // Typing " hair, eyes " gives "hair,eyes". Line breaks between tags stay, since the trimming
    // works on the ends alone.
    PF_String tags(typed);
    int first = 0;
    int last = tags.Length();
    // For text that is all blanks, first stops at last and the second loop does not run, so the
    // length passed to Set is 0 and not negative.
    while (first < last && IsAsciiSpace(tags.GetAt(first)))
        ++first;
    while (last > first && IsAsciiSpace(tags.GetAt(last - 1)))
        --last;
    PF_String trimmed;
    trimmed.Set(tags.Buffer() + first, last - first);
    trimmed.ReplaceString(", ", ",");
    return trimmed;
}

}  // namespace

PF_Menu* PrefsDlog::ThumbnailMenu() const { return fThumbnailSize->Menu(); }
PF_Menu* PrefsDlog::PasteLocationMenu() const { return fPasteLocation->Menu(); }

void PrefsDlog::BuildDocumentsTab()
{
    PF_LayoutView* tab = NewTabColumn();
    // Without this mode no format menu is made; FillDocuments and StoreDocuments test fFileFormat
    // and then leave the stored format alone.
    if (PF_AppMode::IsFileFormatSelectionMode()) {
        tab->PushH(ALIGN_LEFT, 8);
        tab->AddChild(new PF_StaticText(AppText("/Dialogs/Preferences/DocumentFileFormat=Document file format:"),
                                        TEXT_RIGHT, kFollow));
        fFileFormat = new PF_PopupMenu(275, true, kFollow, nullptr);
        auto* menu = new PF_Menu("Document File Format");
        for (const FormatItem& item : kFormats)
            menu->AddItem(AppText(item.fLabel), 0, item.fId, 0, nullptr);
        fFileFormat->SetMenu(menu);
        tab->AddChild(fFileFormat);
        tab->Pop();
    }
    fAutoSave = new PF_CheckBox(AppText("/Dialogs/Preferences/AutoSaveForCrashRecovery=Auto save for crash recovery"), 0,
                                kFollow);
    fOpenNewGathers = new PF_CheckBox(
        AppText("/Dialogs/Preferences/OpenNewGathers=Open and switch to new file after Gather"), 0, kFollow);
    fConfirmRevert = new PF_CheckBox(
        AppText("/Dialogs/Preferences/ConfirmBeforeReverting=Confirm before reverting a document"), 0, kFollow);
    fWarnReferences = new PF_CheckBox(AppText("/Dialogs/Preferences/WarnWhenFileReferencesChange=Warn when file "
                                              "references change on document open"),
                                      0, kFollow);
    fWarnConversion = new PF_CheckBox(AppText("/Dialogs/Preferences/WarnWhenFileConversionNewFormat=Warn when a "
                                              "document is converted to the new file format"),
                                      0, kFollow);
    fSaveOnionSkins = new PF_CheckBox(
        AppText("/Dialogs/Preferences/SaveOnionSkinSettingsInDocument=Save onion skin settings in document"), 0, kFollow);
    fSaveViewport = new PF_CheckBox(AppText("/Dialogs/Preferences/SaveViewportStateInDocument=Save and restore viewport "
                                            "settings in document"),
                                    0, kFollow);
    // The order of this list is the order of the boxes on the tab.
    for (PF_CheckBox* box :
         {fAutoSave, fOpenNewGathers, fConfirmRevert, fWarnReferences, fWarnConversion, fSaveOnionSkins, fSaveViewport})
        tab->AddChild(box);

    tab->PushH(ALIGN_LEFT, 8);
    tab->AddChild(new PF_StaticText(AppText("/Dialogs/Preferences/SavePastedImages=Save pasted images to:"), TEXT_LEFT,
                                    kFollow));
    fPasteLocation = new PF_PopupMenu(160, true, kFollow, nullptr);
    auto* locations = new PF_Menu("Save Locations");
    for (const PasteItem& item : kPasteItems)
        locations->AddItem(AppText(item.fLabel), 0, item.fId, 0, nullptr);
    fPasteLocation->SetMenu(locations);
    tab->AddChild(fPasteLocation);
    tab->Pop();
    fNamePastedImages = new PF_CheckBox(
        AppText("/Dialogs/Preferences/AutomaticallyNamePastedImages=Automatically name pasted images"), 0, kFollow);
    tab->AddChild(fNamePastedImages);
    tab->AddChild(new PF_Space(8, 8));

    tab->PushH(ALIGN_LEFT, 8);
    tab->AddChild(new PF_StaticText(AppText("/Dialogs/Preferences/GeneralTags=General Tags:"), TEXT_LEFT, kFollow));
    fGeneralTags = new PF_TextControl(200, "", 0, PF_TextControl::FIELD_MULTILINE, kFollow);
    // Room for four lines of text plus 8: a font height of 15 gives 68.
    fGeneralTags->SetShapeForced(200, 4 * PF_BaseWidget::RegularFontHeight() + 8);
    fGeneralTags->SetToolTip(AppText("/Dialogs/Preferences/GeneralTagsTooltip=General tags are made available for quick "
                                     "selection when adding tags to layers and project settings"));
    tab->AddChild(fGeneralTags);
    tab->Pop();

    tab->PushH(ALIGN_LEFT, 8);
    tab->AddChild(new PF_StaticText(
        AppText("/Dialogs/Preferences/DocumentPreviewThumbnailSize=Document preview thumbnail size:"), TEXT_RIGHT,
        kFollow));
    fThumbnailSize = new PF_PopupMenu(200, true, kFollow, nullptr);
    auto* sizes = new PF_Menu("Thumbnail");
    // StoreDocuments subtracts kFirstThumbnailSize again to get the index into kThumbnailSizes.
    for (size_t i = 0; i < std::size(kThumbnailLabels); ++i)
        sizes->AddItem(AppText(kThumbnailLabels[i]), 0, kFirstThumbnailSize + static_cast<int>(i), 0, nullptr);
    fThumbnailSize->SetMenu(sizes);
    tab->AddChild(fThumbnailSize);
    tab->Pop();
}

void PrefsDlog::FillDocuments()
{
    PF_Message& prefs = UserPrefs();
    fAutoSave->SetValue(ZavoGlobals::AutoSave, true, false);
    // Read as a number because StoreDocuments writes this key as 1 or 0, unlike the two keys read
    // with GetBool below.
    fOpenNewGathers->SetValue(StoredIntIsOne(prefs, "OpenNewGathers"), true, false);
    fConfirmRevert->SetValue(ZavoGlobals::ConfirmRevertDocument, true, false);
    fWarnReferences->SetValue(ZavoGlobals::ShowFileReferencesChangeAlert, true, false);
    fWarnConversion->SetValue(ZavoGlobals::ShowDocumentConversionAlert, true, false);
    fSaveOnionSkins->SetValue(ZavoGlobals::SaveOnionSkins, true, false);
    fSaveViewport->SetValue(prefs.GetBool("SaveViewportState"), true, false);
    fNamePastedImages->SetValue(prefs.GetBool("PasteImageWithDefaultName"), true, false);

    if (fFileFormat) {
        // A stored type that no table entry has leaves the menu without a check mark.
        fFileFormat->Menu()->UncheckAll();
        for (const FormatItem& item : kFormats)
            if (item.fType == ZavoGlobals::ZavoDocumentFileFormat)
                fFileFormat->Menu()->SetChecked(item.fId, true);
    }

    ThumbnailMenu()->UncheckAll();
    int thumbnail = -1;
    for (size_t i = 0; i < std::size(kThumbnailSizes); ++i)
        if (kThumbnailSizes[i] == ZavoGlobals::DocumentThumbnailSize)
            thumbnail = static_cast<int>(i);
    // A size that is not on offer, say 300, becomes 512 in the global right away, while the tab is
    // being filled and not when it is stored.
    if (thumbnail < 0) {
        ZavoGlobals::DocumentThumbnailSize = 512;
        thumbnail = 3;
    }
    ThumbnailMenu()->SetChecked(kFirstThumbnailSize + thumbnail, true);

    fPastedImagesFolder = prefs.GetString("PastedImagesFolderPath");
    const PF_String location = prefs.GetString("ImagePasteSaveLocation");
    // Stands if the saved text matches no entry of the table.
    fPastedImagesLocation = kPasteAsk;
    for (const PasteItem& item : kPasteItems)
        if (*item.fValue && location == item.fValue)
            fPastedImagesLocation = item.fId;
    PasteLocationMenu()->UncheckAll();
    PasteLocationMenu()->SetChecked(fPastedImagesLocation, true);
    // The tooltip gives the path of a selected folder; for the other places it is cleared, so that
    // an old path does not linger.
    fPasteLocation->SetToolTip(fPastedImagesLocation == kPasteSelectedFolder ? fPastedImagesFolder.Buffer() : "");

    fGeneralTags->SetValue(prefs.GetString("AppGeneralTags").Buffer(), true, false);
}

void PrefsDlog::StoreDocuments()
{
    PF_Message& prefs = UserPrefs();
    ZavoGlobals::AutoSave = fAutoSave->Value();
    prefs.Set("OpenNewGathers", fOpenNewGathers->Value() ? 1 : 0);
    ZavoGlobals::ConfirmRevertDocument = fConfirmRevert->Value();
    ZavoGlobals::ShowFileReferencesChangeAlert = fWarnReferences->Value();
    ZavoGlobals::ShowDocumentConversionAlert = fWarnConversion->Value();
    ZavoGlobals::SaveOnionSkins = fSaveOnionSkins->Value();
    prefs.Set("SaveViewportState", fSaveViewport->Value());

    if (fFileFormat) {
        // If the checked id matches no entry, nothing is assigned and the format stays as it was.
        const int checked = fFileFormat->Menu()->FirstCheckedMsg();
        for (const FormatItem& item : kFormats)
            if (item.fId == checked)
                ZavoGlobals::ZavoDocumentFileFormat = item.fType;
    }
    // Turns the command back into an index: kFirstThumbnailSize + 2 gives 2 and so the size 256. A
    // result outside the table gives 512 and is not used as an index.
    const int thumbnail = ThumbnailMenu()->FirstCheckedMsg() - kFirstThumbnailSize;
    ZavoGlobals::DocumentThumbnailSize =
        thumbnail >= 0 && thumbnail < static_cast<int>(std::size(kThumbnailSizes)) ? kThumbnailSizes[thumbnail] : 512;

    prefs.Set("AppGeneralTags", CleanTags(fGeneralTags->Value()).Buffer());
    prefs.Set("PasteImageWithDefaultName", fNamePastedImages->Value());
    // Taken from the check mark and not from fPastedImagesLocation. The two agree because
    // HandleDocumentsMessage puts the mark back when a folder choice is cancelled.
    const int location = PasteLocationMenu()->FirstCheckedMsg();
    const char* value = "";
    for (const PasteItem& item : kPasteItems)
        if (item.fId == location)
            value = item.fValue;
    prefs.Set("ImagePasteSaveLocation", value);
    // The folder is saved for the selected-folder choice alone. With another place checked the
    // stored path is cleared, even if a folder was picked earlier.
    prefs.Set("PastedImagesFolderPath", location == kPasteSelectedFolder ? fPastedImagesFolder.Buffer() : "");
}

// The selected-folder command comes in two forms: from the menu without a path, which opens the
// dialog, and with the path that was chosen there. Returns false for commands that belong
// elsewhere.
bool PrefsDlog::HandleDocumentsMessage(PF_Message* message)
{
    const int what = message->fWhat;
    // Relies on the paste ids being consecutive with kPasteSelectedFolder as the last. The places
    // before it need no further input.
    if (what >= kPasteAsk && what < kPasteSelectedFolder) {
        fPastedImagesLocation = what;
        fPasteLocation->SetToolTip("");
        return true;
    }
    if (what != kPasteSelectedFolder)
        return false;
    PF_String path;
    // Records the answer of the dialog. The location set here is what the test after
    // ChooseFolderDialog looks at.
    if (message->Get("path", &path)) {
        fPastedImagesFolder = path;
        fPastedImagesLocation = kPasteSelectedFolder;
        fPasteLocation->SetToolTip(path.Buffer());
        return true;
    }
    const bool chosen =
        PF_App::ChooseFolderDialog(DialogWindow(), AppText("/Dialogs/Preferences/ChooseAFolder=Choose a folder:"), this,
                                   kPasteSelectedFolder);
    // The second test also covers a dialog that returned true with no folder recorded. If a
    // selected folder was in use before, a cancelled dialog keeps it, since neither the location
    // nor the path has been touched.
    if (!chosen || fPastedImagesLocation != kPasteSelectedFolder) {
        // Cancelled: back to the location chosen before.
        PasteLocationMenu()->UncheckAll();
        PasteLocationMenu()->SetChecked(fPastedImagesLocation, true);
        fPasteLocation->RedrawWidget();
    }
    return true;
}
