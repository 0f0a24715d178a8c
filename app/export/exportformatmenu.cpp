/*
 * Offers the kinds of output as a menu and lets the checked kind decide what a second menu of
 * presets contains. The checked item is the only state that passes between them: it is read afresh
 * at each update, so a caller checks a kind first and updates the presets afterwards. The name
 * lookup goes the other way, from a stored format name to the id of a kind, and changes no menu.
 */
#include "exportformatmenu.h"
#include "dialogtext.h"

#include "exportpresetmenu.h"
#include "pf_videopreset.h"
#include "pf_videopresetmanager.h"

#include <cstring>

namespace {

constexpr const char* kImageFormatNames[] = {"PNG", "JPEG", "BMP", "Targa", "TIFF", "WebP"};

bool IsImageFormatName(const char* name)
{
    for (const char* image : kImageFormatNames)
        if (strcmp(name, image) == 0)
            return true;
    return false;
}

bool IsVideoPresetName(const char* name)
{
    for (int i = 0; i < PF_VideoPresetManager::kPresetCount; ++i) {
        PF_VideoPreset preset;
        PF_VideoPresetManager::GetPreset(i, &preset);
        if (preset.fName == name)
            return true;
    }
    return false;
}

}  // namespace

bool IsPresetNameEqual(const char* a, const char* b)
{
    return strcmp(a ? a : "", b ? b : "") == 0;
}

// The ids are not contiguous. With a first id of 100, image sequence is 100, video 101, the
// reserved ids 201 to 203, animated GIF 204 and SVG 205, so a caller's other ids should stay clear
// of that whole span.
ExportFormatMenu::ExportFormatMenu(const char* title, int firstID)
    : PF_Menu(title),
      fImageSequenceID(firstID),
      fVideoID(firstID + 1),
      fReservedID1(firstID + 101),
      fReservedID2(firstID + 102),
      fReservedID3(firstID + 103),
      fAnimatedGIFID(firstID + 104),
      fSVGID(firstID + 105)
{
    AddItem(DialogText("/Export/ExportFormatMenu/ImageSequence=Image Sequence"), 0, fImageSequenceID, 0, nullptr);
    AddItem("", 0, 0, 0, nullptr);
    AddItem(DialogText("/Export/ExportFormatMenu/Video=Video"), 0, fVideoID, 0, nullptr);
    AddItem("", 0, 0, 0, nullptr);
    AddItem(DialogText("/Media/Format/AnimatedGIF=Animated GIF"), 0, fAnimatedGIFID, 0, nullptr);
    AddItem(DialogText("/Media/Format/SVG=SVG"), 0, fSVGID, 0, nullptr);
}

// Kept settings may name a kind no item carries ("AVI Movie"): the menu then
// shows Video, the kind whose presets it offers, rather than no kind at all.
void ExportFormatMenu::BuildVideoPresets(ExportPresetMenu* presets, int checked)
{
    presets->BuildPresets(kExportPresetsMedia);
    if (checked < 0)
        SetChecked(fVideoID, true);
}

void ExportFormatMenu::UpdatePresetMenu(ExportPresetMenu* presets)
{
    if (!presets)
        return;
    presets->RemoveAllItems();
    // Read once, before the fill: when no kind was checked, this stays negative even after
    // BuildVideoPresets has checked Video, and the choice of the first preset below still suits
    // it.
    const int checked = FirstCheckedMsg();
    if (checked == fImageSequenceID)
        presets->BuildPresets(kExportPresetsImageSequence);
    else if (checked == fReservedID1)
        presets->BuildPresets(kExportPresetsReserved4);
    else if (checked == fReservedID2)
        presets->BuildPresets(kExportPresetsReserved3);
    else if (checked == fReservedID3)
        presets->BuildPresets(kExportPresetsReserved5);
    else if (checked == fAnimatedGIFID)
        presets->BuildPresets(kExportPresetsAnimatedGIF);
    else if (checked == fSVGID)
        presets->BuildPresets(kExportPresetsSVG);
    else
        BuildVideoPresets(presets, checked);
    // Clears whatever check the fill may have set, so that the one made next stands alone.
    presets->UncheckAll();
    // PNG is found by name and need not come first; the other kinds take their first item,
    // provided the list has one.
    if (checked == fImageSequenceID)
        presets->SetChecked("PNG", true);
    else if (presets->CountItems() > 0)
        presets->ItemAt(0)->fChecked = true;
}

// Movie container names of older settings ("QuickTime Movie ...") map to the
// video presets: no preset bears their names, and falling through to image
// sequences would silently turn a movie export into numbered pictures.
int ExportFormatMenu::GetFormatMessageIDForPresetName(const char* name) const
{
    // The fixed names are tested before the presets, so they win over a preset of the same name.
    const char* text = name ? name : "";
    if (IsImageFormatName(text))
        return fImageSequenceID;
    if (IsPresetNameEqual(text, "AVI Movie"))
        return fReservedID1;
    // Compares just the 15 characters of the prefix, so any text may follow it.
    if (strncmp(text, "QuickTime Movie", 15) == 0)
        return fVideoID;
    if (IsPresetNameEqual(text, "Animated GIF"))
        return fAnimatedGIFID;
    if (IsPresetNameEqual(text, "SVG"))
        return fSVGID;
    if (IsVideoPresetName(text))
        return fVideoID;
    // Unknown names end here. Case counts in the tests above, so "png" misses the image list and
    // arrives here too, unless a preset bears that name.
    return fImageSequenceID;
}
