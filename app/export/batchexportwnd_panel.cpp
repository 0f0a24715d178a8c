// BatchExportWnd: the render options panel, which edits the selected item's
// options, or the window's own while no item is selected.
#include "batchexportwnd.h"
#include "exportapp.h"

#include "animgifpopup.h"
#include "batchexporttextlist.h"
#include "batchitemrecord.h"
#include "exportformatmenu.h"
#include "exportpresetmenu.h"
#include "pf_button.h"
#include "pf_checkbox.h"
#include "pf_dynamictext.h"
#include "pf_font.h"
#include "pf_menu.h"
#include "pf_message.h"
#include "pf_numbertext.h"
#include "pf_popupdialog.h"
#include "pf_popupmenu.h"
#include "pf_radiobutton.h"
#include "pf_stringlist.h"
#include "pf_table.h"
#include "pf_textcontrol.h"
#include "renderoptionsprefs.h"
#include "zavoexportformat.h"
#include "zavoglobals.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {

// Gives the first checked item in menu order, or null when the menu is null or nothing in it is
// checked. Callers must test the result before they read its fCommand.
const PF_MenuItem* MarkedItem(const PF_Menu* menu)
{
    for (int i = 0; menu && i < menu->CountItems(); ++i)
        if (menu->ItemAt(i)->fChecked)
            return menu->ItemAt(i);
    return nullptr;
}

// Clears the check flags without a redraw, so the callers redraw the popup that shows the menu. A
// null menu is left alone.
void ClearMarks(PF_Menu* menu)
{
    for (int i = 0; menu && i < menu->CountItems(); ++i)
        menu->ItemAt(i)->fChecked = false;
}

// A typed frame: no number gives 0, numbers are held to +-1000000.
int FrameFromText(const char* text)
{
    // Negative frames pass through here, since the limit is the same on both sides of zero.
    // ReadFrameRange raises them to 0 afterwards, so a typed -5 comes back as -5 from here and is
    // stored as 0.
    const int frame = PF_NumberText::ReadTypedInt(text).value_or(0);
    return std::clamp(frame, -BatchExportWnd::kFrameLimit, BatchExportWnd::kFrameLimit);
}

void ShowFrame(PF_TextControl* field, int frame)
{
    field->SetValue(PF_String::StringWithFormat("%d", frame).Buffer(), true, true);
}

// Every `from` in the text replaced by `to`.
PF_String Replaced(const PF_String& text, const char* from, const char* to)
{
    std::string result(text.Buffer());
    const size_t length = strlen(from);
    // The search goes on behind the inserted text, not at its start. A folder named "a%sb" put in
    // for "%s" would otherwise be found again inside itself and the loop would not end.
    for (size_t at = result.find(from); at != std::string::npos; at = result.find(from, at + strlen(to)))
        result.replace(at, length, to);
    return PF_String(result.c_str());
}

// Null, an empty path and a path that stat cannot read all count as no folder. stat follows
// symbolic links, so a link to a folder counts as one.
bool IsFolder(const char* path)
{
    struct stat info;
    return path && *path && stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

// Gives -1 while the list does not exist. The row is not checked against fItemCount, so callers do
// that before they index fItemData with it.
int BatchExportWnd::SelectedRow() const
{
    return fDocList ? fDocList->SelItem() : -1;
}

// False when the selected row has no item (the list and the items disagree).
bool BatchExportWnd::ResolveSelection(int& row, ZavoRenderOptions*& options)
{
    // Three outcomes: a row with an item gives that row and the item's options; no selection gives
    // row -1 and the window's own options; a row past the items gives false. On false, options is
    // not set, so the caller must stop there.
    row = SelectedRow();
    const bool valid = fDocList && fItemCount > 0 && row >= 0;
    if (valid && row >= fItemCount)
        return false;
    if (!valid)
        row = -1;
    options = valid ? &fItemData[static_cast<size_t>(row)]->fOptions : &fRenderOptions;
    return true;
}

// Builds the format from the checked preset, with the menu command as its id. When nothing is
// checked, or the checked item stands for no preset, the result is the image format PNG with id 0,
// so callers need no empty case.
ZavoExportFormat BatchExportWnd::MarkedPresetFormat() const
{
    const PF_MenuItem* marked = MarkedItem(fPresetMenu);
    const ZavoExportFormat* preset = marked ? fPresetMenu->FormatWithID(marked->fCommand) : nullptr;
    if (!preset)
        return ZavoExportFormat(EXPORT_FORMAT_IMAGE, "PNG", 0);
    return ZavoExportFormat(preset->fType, preset->fName.Buffer(), marked->fCommand);
}

// With toOptions true the controls are read into the options; with false the options are shown in
// the controls. Both ways start by finding whose options are meant and by setting the buttons that
// depend on a selected row.
void BatchExportWnd::UpdateRenderOptions(bool toOptions)
{
    // Calls that come before these controls exist do nothing. The controls used further down are
    // not tested, so they must exist once these four do.
    if (!fStartFrameField || !fEndFrameField || !fFormatMenu || !fPresetMenu)
        return;
    int row = -1;
    ZavoRenderOptions* o = nullptr;
    if (!ResolveSelection(row, o))
        return;
    int comps = 0;
    // When options are being shown, this is still the state the box had for the previous
    // selection. The box is set further down and read again for EnableControls.
    const bool entire = fEntireAnimationCheck->Value();
    if (row >= 0) {
        fStartFrameField->Enable(!entire);
        fEndFrameField->Enable(!entire);
        fDuplicateButton->Enable(true);
        fRemoveButton->Enable(true);
        // An item may have no list of names at all, which counts as no layer comps and leaves
        // nothing to split.
        const PF_StringList* names = fItemCompNames[static_cast<size_t>(row)].get();
        comps = names ? names->Count() : 0;
        fSplitButton->Enable(comps > 0);
    } else {
        for (PF_BaseWidget* widget : std::initializer_list<PF_BaseWidget*>{fStartFrameField, fEndFrameField,
                                                                          fDuplicateButton, fSplitButton, fRemoveButton})
            widget->Enable(false);
    }
    if (toOptions) {
        o->exportEntireAnimation = entire;
        fStartFrameField->Enable(!entire);
        fEndFrameField->Enable(!entire);
        // exportEntireAnimation must be stored before this call, because ReadFrameRange tests it
        // to choose between the document's range and the typed one.
        ReadFrameRange(*o, row);
        // The window's own format follows the choice even while an item is selected. With no
        // selection o already points at fRenderOptions, so the copy below is skipped.
        fRenderOptions.outputFormat = MarkedPresetFormat();
        if (o != &fRenderOptions)
            o->outputFormat = fRenderOptions.outputFormat;
        ZavoGlobals::PreferredExportFormat = ZavoExportFormat::ToString(o->outputFormat);
        // Codec and depth are derived from the format's name, so they must be set after
        // outputFormat.
        o->videoCodec = ZavoExportFormat::VideoCodecForFormatName(o->outputFormat.fName.Buffer());
        o->depth = ZavoExportFormat::VideoDepthForFormatName(o->outputFormat.fName.Buffer());
        o->mediaPluginOptions = PF_String();
        // Switches() pairs a check box with the option member it edits. The same table serves the
        // opposite direction below, so a switch added there is both read and shown.
        for (const SwitchBox& s : Switches())
            (*o).*s.fMember = s.fBox->Value();
        o->animGIF_numColors = fGIFPopup->fNumColors;
        o->animGIF_dithering = fGIFPopup->fDithering;
        o->animGIF_transparency = fGIFPopup->fTransparency;
        o->animGIF_frameDifferencing = fGIFPopup->fFrameDifferencing;
        if (fItemCount > 0 && fLayerCompCheck->Value()) {
            // Menu commands are turned back into indexes: the third layer comp has the command
            // kFirstLayerComp + 2 and gives 2. A checked box with no marked item gives -1, the
            // same as an unchecked box.
            const PF_MenuItem* marked = MarkedItem(fLayerCompPopup->Menu());
            o->exportLayerCompIndex = !marked                                 ? -1
                                      : marked->fCommand == kAllLayerCompsItem ? RenderOptionsConfig::kAllLayerComps
                                                                               : marked->fCommand - kFirstLayerComp;
            fLayerCompPopup->Enable(true);
        } else {
            o->exportLayerCompIndex = -1;
            fLayerCompPopup->Enable(fLayerCompCheck->Value());
        }
        // The row's label carries the layer comp's name, so it is rebuilt after
        // exportLayerCompIndex has changed.
        if (row >= 0)
            RefreshRowText(row);
        return;
    }

    if (row >= 0) {
        // Shown as it is: a backslash is part of a file's name here, and as a
        // slash it would name a folder the document is not in.
        const PF_String path = FitText(PF_String(fItemData[static_cast<size_t>(row)]->fDocPath.Buffer()), 391);
        fPathLabel->SetValue(path.Buffer(), true, true);
    } else {
        fPathLabel->SetValue(ExportText("/Windows/BatchExport/NoProjectSelected=(No project selected)"), true, true);
    }
    fEntireAnimationCheck->SetValue(o->exportEntireAnimation, true, false);
    // Showing an item also writes to it: with the entire animation chosen, its stored range is
    // replaced by the document's first and last frame. Without a selection there is no document to
    // take a range from, so the stored numbers are shown.
    if (row >= 0 && o->exportEntireAnimation) {
        o->startFrame = fItemData[static_cast<size_t>(row)]->fDocFirstFrame;
        o->endFrame = fItemData[static_cast<size_t>(row)]->fDocLastFrame;
    }
    fStartFrameField->SetValue(PF_String::StringWithFormat("%d", o->startFrame).Buffer(), true, false);
    fEndFrameField->SetValue(PF_String::StringWithFormat("%d", o->endFrame).Buffer(), true, false);
    bool presetFound = false;
    // This refreshes both format menus and says whether a usable preset ended up marked, which
    // decides below whether the update goes on.
    ShowFormat(o->outputFormat, &presetFound);
    for (const SwitchBox& s : Switches())
        s.fBox->SetValue((*o).*s.fMember, true, false);
    fGIFPopup->fNumColors = o->animGIF_numColors;
    fGIFPopup->fDithering = o->animGIF_dithering;
    fGIFPopup->fTransparency = o->animGIF_transparency;
    fGIFPopup->fFrameDifferencing = o->animGIF_frameDifferencing;
    fGIFPopup->UpdateData(false);
    const int comp = o->exportLayerCompIndex;
    fLayerCompCheck->SetValue(comp >= 0, true, false);
    fLayerCompPopup->Enable(comp >= 0);
    PF_Menu* compMenu = fLayerCompPopup->Menu();
    ClearMarks(compMenu);
    // An index that names no layer comp marks the first one: with 3 comps, both -1 and 5 fall back
    // to it. The stored index is not changed by this.
    compMenu->SetChecked(comp == RenderOptionsConfig::kAllLayerComps ? kAllLayerCompsItem
                         : comp >= 0 && comp < comps                  ? kFirstLayerComp + comp
                                                                      : kFirstLayerComp,
                         true);
    fLayerCompPopup->RedrawWidget();
    // During a render the update goes on even without a usable preset, because the controls for
    // row 0 must still be locked.
    if (fRenderState == kIdle && !presetFound)
        return;
    EnableControls(row, fEntireAnimationCheck->Value(), comps, *o);
    fFormatPopup->RedrawWidget();
    fPresetPopup->RedrawWidget();
    if (row >= 0)
        RefreshRowText(row);
}

// Steps 2 to 5 of reading the controls: the range shown is the one stored.
void BatchExportWnd::ReadFrameRange(ZavoRenderOptions& o, int row)
{
    // The document's range needs both a selected row and the entire animation option. Without a
    // row the typed numbers are used whatever the option says.
    if (row >= 0 && o.exportEntireAnimation) {
        o.startFrame = fItemData[static_cast<size_t>(row)]->fDocFirstFrame;
        o.endFrame = fItemData[static_cast<size_t>(row)]->fDocLastFrame;
    } else {
        o.startFrame = FrameFromText(fStartFrameField->Value());
        o.endFrame = FrameFromText(fEndFrameField->Value());
    }
    // The start is settled first because the end is measured against it. A typed range of 50 to 20
    // becomes 50 to 50, and -5 to -3 becomes 0 to 0.
    o.startFrame = std::clamp(o.startFrame, 0, kFrameLimit);
    // The end needs no lower limit of its own: the start is at least 0 by now, and the next test
    // raises the end to it.
    if (o.endFrame > kFrameLimit)
        o.endFrame = kFrameLimit;
    if (o.endFrame < o.startFrame)
        o.endFrame = o.startFrame;
    // The corrected numbers are written back to the fields, also when they came from the document.
    ShowFrame(fStartFrameField, o.startFrame);
    ShowFrame(fEndFrameField, o.endFrame);
}

// The format's kind checked in the format menu and its preset in the preset
// menu; `presetFound` tells whether a preset carries the format's name.
void BatchExportWnd::ShowFormat(const ZavoExportFormat& shown, bool* presetFound)
{
    // The format is turned into text and read back first, so the name looked up below is the one
    // its text form yields.
    const ZavoExportFormat format = ZavoExportFormat::FromString(ZavoExportFormat::ToString(shown).Buffer());
    ClearMarks(fFormatMenu);
    fFormatMenu->SetChecked(fFormatMenu->GetFormatMessageIDForPresetName(format.fName.Buffer()), true);
    // The preset menu is updated for the marked kind before its marks are cleared and the preset
    // is looked up, so that both steps work on the items it will show.
    fFormatMenu->UpdatePresetMenu(fPresetMenu);
    fFormatPopup->RedrawWidget();
    ClearMarks(fPresetMenu);
    // An empty name is not looked up; it takes the same way as an unknown name, by -1.
    const int id = format.fName.IsEmpty() ? -1 : fPresetMenu->IDOfFormatNamed(format.fName.Buffer());
    if (id >= 0) {
        fPresetMenu->SetChecked(id, true);
    } else {
        // The fallback skips items with command 0, the value this panel gives to blank lines and
        // headings in the menus it fills itself.
        for (int i = 0; i < fPresetMenu->CountItems(); ++i) {
            if (fPresetMenu->ItemAt(i)->fCommand != 0) {
                fPresetMenu->ItemAt(i)->fChecked = true;
                break;
            }
        }
    }
    // A name no preset carries still marks the first preset, which counts.
    const PF_MenuItem* marked = MarkedItem(fPresetMenu);
    *presetFound = marked && fPresetMenu->FormatWithID(marked->fCommand);
    fPresetPopup->RedrawWidget();
}

// While a render runs, row 0 belongs to it: its options cannot change.
void BatchExportWnd::EnableControls(int row, bool entire, int comps, const ZavoRenderOptions& o)
{
    const bool rendering = fRenderState != kIdle;
    // Row -1 stays editable during a render, since the window's own options are then shown and not
    // those of row 0. Row 1 and beyond stay editable too.
    const bool editable = !rendering || row != 0;
    // This one is locked on any row while a render runs, unlike the controls that follow, which
    // depend on the row.
    fToFolderRadio->Enable(!rendering);
    for (PF_BaseWidget* widget : std::initializer_list<PF_BaseWidget*>{
             fToProjectFolderRadio, fSelectFolderButton, fConfigPopup, fFormatPopup, fPresetPopup, fEntireAnimationCheck})
        widget->Enable(editable);
    for (const SwitchBox& s : Switches())
        s.fBox->Enable(editable);
    // While idle, the GIF options can be opened just for the animated GIF format.
    fGIFOptionsButton->Enable(rendering ? editable : o.outputFormat.IsEqual("Movie|Animated GIF"));
    fStartFrameField->Enable(editable && !entire);
    fEndFrameField->Enable(editable && !entire);
    fLayerCompCheck->Enable(rendering ? editable : comps > 0);
    fLayerCompPopup->Enable(rendering ? editable : fLayerCompCheck->Value());
    // While idle, these two keep the state UpdateRenderOptions gave them from the selection and
    // the number of layer comps.
    if (rendering) {
        fDuplicateButton->Enable(editable);
        fSplitButton->Enable(editable);
    }
}

// The row must be a valid index into the items, as fItemData is read before the list's own count
// is tested. During a render, row 0 shows fTopRowText when there is one, so a refresh does not put
// the plain document name over it.
void BatchExportWnd::RefreshRowText(int row)
{
    const PF_String text = row == 0 && fRenderState != kIdle && !fTopRowText.IsEmpty()
                               ? fTopRowText
                               : DocNameWithLayerComp(fItemData[static_cast<size_t>(row)]->fDocPath.Name().Buffer(), row);
    if (row < fDocList->CountItems()) {
        fDocList->SetItemLabel(row, text.Buffer());
        fDocList->RedrawWidget();
    }
}

// Shortens the text in its middle until it is narrower than room. The comparison is strict: a text
// exactly as wide as room is cut. Without a font nothing can be measured and the text comes back
// whole.
PF_String BatchExportWnd::FitText(const PF_String& text, int room) const
{
    const PF_Font* font = PF_App::gRegularFont;
    if (!font)
        return text;
    const bool hiRes = PixelScale() > 1;
    if (font->StringWidth(text.Buffer(), hiRes) < room)
        return text;
    const int characters = text.VisibleCharLength();
    const auto cutBy = [&](int cut) {
        PF_String shown = text;
        shown.TruncateVisibleCharsToLength(characters - cut, true, PFTextTruncationMiddle);
        return shown;
    };
    // The shallowest cut of two, four, ... characters that fits, else the
    // deepest one short of the whole text. A deeper cut keeps part of what a
    // shallower one keeps, so it is never wider: halving the pairs finds the
    // cut that trying each in turn finds, which a path of many thousand
    // characters would make endless.
    int fewestPairs = 1, mostPairs = (characters - 1) / 2;
    if (mostPairs < 1)
        return text;
    // A cut that fits stays in the range as the upper end, and one that does not is left out. With
    // 21 characters the range is 1 to 10; if 4 pairs are the fewest that fit, it tries 5, 3 and 4,
    // then cuts 8 characters. When nothing fits, the range closes on the deepest cut, which is
    // returned although it may be too wide.
    while (fewestPairs < mostPairs) {
        const int pairs = fewestPairs + (mostPairs - fewestPairs) / 2;
        if (font->StringWidth(cutBy(2 * pairs).Buffer(), hiRes) < room)
            mostPairs = pairs;
        else
            fewestPairs = pairs + 1;
    }
    return cutBy(2 * fewestPairs);
}

// Takes over just the checked format, without reading the other controls as
// UpdateRenderOptions(true) does. The selected item, if the row has one, also gets the codec and
// depth that belong to the format.
void BatchExportWnd::SetExportFormat()
{
    fRenderOptions.outputFormat = MarkedPresetFormat();
    ZavoGlobals::PreferredExportFormat = ZavoExportFormat::ToString(fRenderOptions.outputFormat);
    const int row = SelectedRow();
    if (fItemCount > 0 && row >= 0 && row < fItemCount) {
        ZavoRenderOptions& o = fItemData[static_cast<size_t>(row)]->fOptions;
        o.outputFormat = fRenderOptions.outputFormat;
        o.videoCodec = ZavoExportFormat::VideoCodecForFormatName(o.outputFormat.fName.Buffer());
        o.depth = ZavoExportFormat::VideoDepthForFormatName(o.outputFormat.fName.Buffer());
    }
}

void BatchExportWnd::SetSelectedFolderLabel()
{
    if (!fFolderLabel)
        return;
    const char* format = ExportText("/Windows/BatchExport/SelectedFolder=Selected folder: %s");
    PF_String shown;
    if (fOutputFolder.IsEmpty()) {
        shown = ExportText("/Windows/BatchExport/NoSelection=(No Selection)");
    } else {
        const PF_Font* font = PF_App::gRegularFont;
        // The format is measured with its %s still in it. If it is 100 wide, FitText gets 392 -
        // 100 + 1 = 293 and, being strict, lets a path of up to 292 through.
        const int used = font ? font->StringWidth(format, PixelScale() > 1) : 0;
        // The folder may fill the room exactly, one pixel more than the path.
        shown = FitText(PF_String(fOutputFolder.Buffer()), 392 - used + 1);
    }
    // The format is a translation's text: only its one %s is filled.
    const PF_String text = Replaced(PF_String(format), "%s", shown.Buffer());
    fFolderLabel->SetValue(text.Buffer(), true, true);
}

// Rebuilds the menu for the selected item. It stays empty when no item is selected or the item has
// no list of names.
void BatchExportWnd::UpdateLayerCompsMenu()
{
    if (!fLayerCompPopup)
        return;
    PF_Menu* menu = fLayerCompPopup->Menu();
    menu->RemoveAllItems();
    const int row = SelectedRow();
    if (fItemCount > 0 && row >= 0 && row < fItemCount) {
        if (const PF_StringList* names = fItemCompNames[static_cast<size_t>(row)].get()) {
            // The command holds the index, as kFirstLayerComp + i, and UpdateRenderOptions
            // subtracts kFirstLayerComp to get it back. Both places must keep to the same
            // numbering.
            for (int i = 0; i < names->Count(); ++i)
                menu->AddItem(PF_MenuTextForName((*names)[i]).Buffer(), 0, kFirstLayerComp + i, 0, nullptr);
            menu->AddItem("", 0, 0, 0, nullptr);
            menu->AddItem(ExportText("/Windows/BatchExport/AllIndepenently=All (Independently)"), 0, kAllLayerCompsItem,
                          0, nullptr);
            const int comp = fItemData[static_cast<size_t>(row)]->fOptions.exportLayerCompIndex;
            // The rebuilt items carry no mark from before, so it is set again from the stored
            // index, with the same fallback to the first layer comp as in UpdateRenderOptions.
            menu->SetChecked(comp == RenderOptionsConfig::kAllLayerComps ? kAllLayerCompsItem
                             : comp >= 0 && comp < names->Count()        ? kFirstLayerComp + comp
                                                                         : kFirstLayerComp,
                             true);
        }
    }
    fLayerCompPopup->RedrawWidget();
}

// Adds the chosen layer comp to the name: "poster" with index 1 and the comps Day and Night gives
// "poster (Night)". An index of -1, one past the names or a row without an item leaves the name as
// it is, and a null name counts as empty.
PF_String BatchExportWnd::DocNameWithLayerComp(const char* name, int row) const
{
    PF_String text(name ? name : "");
    if (row < 0 || row >= fItemCount || !fItemData[static_cast<size_t>(row)])
        return text;
    const int comp = fItemData[static_cast<size_t>(row)]->fOptions.exportLayerCompIndex;
    const PF_StringList* names = fItemCompNames[static_cast<size_t>(row)].get();
    if (comp == RenderOptionsConfig::kAllLayerComps)
        text += PF_String(" (") + ExportText("/Windows/BatchExport/All=All") + ")";
    else if (comp >= 0 && names && comp < names->Count())
        text += PF_String(" (") + (*names)[comp] + ")";
    return text;
}

// Refills the menu from fConfigs, so it has to run again after the configurations are reloaded.
void BatchExportWnd::BuildRenderOptionsConfigsMenus()
{
    if (!fConfigPopup)
        return;
    PF_Menu* menu = fConfigPopup->Menu();
    menu->RemoveAllItems();
    menu->AddItem(ExportText("/Windows/BatchExport/ChooseAConfigurationToApply=Choose a configuration to apply"), 0, 0,
                  0, nullptr);
    // The first item is a prompt: it cannot be chosen, and it is the one marked at the end, so no
    // configuration appears as chosen.
    menu->ItemAt(0)->fEnabled = false;
    menu->AddItem(ExportText("/Windows/BatchExport/ApplicationDefaults=Application Defaults"), 0, kApplyConfiguration,
                  0, nullptr);
    if (!fConfigs.empty()) {
        menu->AddItem("", 0, 0, 0, nullptr);
        for (const auto& config : fConfigs)
            menu->AddItem(PF_MenuTextForName(config->Name().Buffer()).Buffer(), 0, kApplyConfiguration, 0, nullptr);
    }
    menu->AddItem("", 0, 0, 0, nullptr);
    menu->AddItem(ExportText("/Windows/BatchExport/EditConfigurations=Edit Configurations..."), 0, kEditConfigurations,
                  0, nullptr);
    ClearMarks(menu);
    menu->ItemAt(0)->fChecked = true;
}

// Compares by bytes, so case matters: "Zoom" comes before "alpha".
int BatchExportWnd::CompareOptionConfigsByName(const RenderOptionsConfig& a, const RenderOptionsConfig& b)
{
    return strcmp(a.Name().Buffer(), b.Name().Buffer());
}

void BatchExportWnd::LoadRenderOptionsConfigPrefs()
{
    // The old state is dropped before the folder is tested, so a missing folder leaves no
    // configurations and no default.
    fConfigs.clear();
    fDefaultConfigIndex = -1;
    const PF_Path folder = PF_App::gApp ? PF_App::gApp->UserSupportFilesFolder("Render Options") : PF_Path();
    if (!IsFolder(folder.Buffer()))
        return;
    PF_ArrayList read;
    RenderOptionsConfig::ReadConfigsInDirectory(folder, read);
    for (int i = 0; i < read.Count(); ++i)
        fConfigs.emplace_back(static_cast<RenderOptionsConfig*>(read.ItemAt(i)));
    // The sort comes before the search for the default, because fDefaultConfigIndex is a position
    // in the sorted list. Configurations with equal names keep the order in which they were read.
    std::stable_sort(fConfigs.begin(), fConfigs.end(),
                     [](const auto& a, const auto& b) { return CompareOptionConfigsByName(*a, *b) < 0; });
    PF_Message settings;
    RenderOptionsPrefs(fPrefsFolder.IsEmpty() ? nullptr : fPrefsFolder.Buffer()).Read(settings);
    const PF_String name = settings.GetString(RenderOptionsPrefs::kDefaultConfigKey);
    // An empty stored name matches nothing, and a name that no configuration has leaves the index
    // at -1. Of several with the same name, the first becomes the default.
    for (size_t i = 0; !name.IsEmpty() && i < fConfigs.size(); ++i) {
        if (fConfigs[i]->Name() == name) {
            fDefaultConfigIndex = static_cast<int>(i);
            break;
        }
    }
}
