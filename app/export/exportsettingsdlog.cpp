// ExportSettingsDlog: the controls, the data exchange and the validation.
#include "exportsettingsdlog.h"
#include "exportapp.h"

#include "animgifpopup.h"
#include "exportdestinationmenu.h"
#include "exportformatmenu.h"
#include "exportpresetmenu.h"
#include "pf_alert.h"
#include "pf_app.h"
#include "pf_box.h"
#include "pf_button.h"
#include "pf_checkbox.h"
#include "pf_dynamictext.h"
#include "pf_layoutview.h"
#include "pf_menu.h"
#include "pf_message.h"
#include "pf_numbertext.h"
#include "pf_popupdialog.h"
#include "pf_popupmenu.h"
#include "pf_shortbutton.h"
#include "pf_space.h"
#include "pf_statictext.h"
#include "pf_tempfile.h"
#include "pf_textcontrol.h"
#include "renderoptionsconfig.h"  // the saved configurations are destroyed here
#include "zavodoc.h"
#include "zavoexportformat.h"
#include "zavoexportsettingsdatabase.h"
#include "zavoglobals.h"
#include "zavorenderdocument.h"
#include "zavothreadedrendermgr.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr unsigned int kFollow = FOLLOW_LEFT | FOLLOW_TOP;
// FrameFromText holds typed frames within this bound on both sides of zero, so 5000000 reads as
// 1000000 and later arithmetic on frames stays far from the limits of an int.
constexpr int kFrameLimit = 1000000;

// A null or empty path is answered before stat sees it. stat follows symbolic links, so a link to
// a folder counts as a folder.
bool IsFolder(const char* path)
{
    struct stat info;
    return path && *path && stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

// Whatever exists and is no folder counts, so a device or a pipe passes as well as a plain file.
bool IsFile(const char* path)
{
    struct stat info;
    return path && *path && stat(path, &info) == 0 && !S_ISDIR(info.st_mode);
}

// A file made and removed again: the only answer that holds for every user.
bool ProbeFolder(const char* folder)
{
    if (!IsFolder(folder))
        return false;
    PF_String pattern = PF_String(folder) + "/.zavo-write-test-XXXXXX";
    // mkstemp writes the name it chose over the six X's, so it needs a writable copy; the extra 1
    // brings the terminating zero along.
    std::vector<char> name(pattern.Buffer(), pattern.Buffer() + pattern.Length() + 1);
    const int fd = mkstemp(name.data());
    if (fd < 0)
        return false;
    close(fd);
    // The buffer now holds the real name that mkstemp made, not the pattern, so this removes
    // exactly the file created above.
    unlink(name.data());
    return true;
}

ZavoRenderDocument& Documents()
{
    return ZavoRenderDocument::Get();
}

}  // namespace

// A check box and the switch of the options it shows.
struct ExportSettingsDlog::SwitchBox {
    PF_CheckBox* fBox;
    // A pointer to the member lets ReadControls and OptionsToControls copy the switches in one
    // loop each. A new switch needs an AddBox call to take part, and a line in
    // SaveSwitchesToPreferences if the preferences are to keep it.
    bool ZavoRenderOptions::*fMember;
};

// Asked again at each use rather than stored. A count of 1 makes OptionsToControls and
// UpdateOptions clear the multi-threading box, and UpdateOptions disable it.
std::function<int()> ExportSettingsDlog::sProcessorCount = [] { return ZavoThreadedRenderMgr::ProcessorCount(); };
// The default answer touches the disk: each call creates a file in the folder and removes it
// again.
std::function<bool(const char*)> ExportSettingsDlog::sFolderIsWritable = ProbeFolder;

// Empty when the system's desktop path names no existing folder; OutputFolder takes that as the
// sign to use the temporary folder.
PF_String ExportSettingsDlog::DesktopFolder()
{
    const PF_Path desktop = PF_App::DesktopFolder();
    return IsFolder(desktop.Buffer()) ? PF_String(desktop.Buffer()) : PF_String();
}

// Text that gives no number counts as 0. Negative values are kept, down to -1000000, so that
// ValidateData can notice them and put 0 in the field.
int ExportSettingsDlog::FrameFromText(const char* text)
{
    return std::clamp(PF_NumberText::ReadTypedInt(text).value_or(0), -kFrameLimit, kFrameLimit);
}

// The list needs at least one document: at(0) throws on an empty one. The first document stands
// for the others wherever a size, a frame range or layer comps are needed. The dialog edits its
// own fOptions, which OnEndDialog copies back to the caller.
ExportSettingsDlog::ExportSettingsDlog(PF_Wnd* owner, const std::vector<ZavoDoc*>& docs, ZavoRenderOptions* options,
                                       ZavoExportSettingsDatabase* database, bool flag, const char* title)
    : PF_Dialog(title ? title : ExportText("/Dialogs/ExportSettings/Title=Export Settings"), owner),
      fDocs(docs),
      fSingle(docs.size() == 1),
      fSeveral(docs.size() > 1),
      fFirstDoc(docs.at(0)),
      fCallerOptions(options),
      fDatabase(database),
      fFlag(flag)
{
    fWindowName = "ExportSettingsDlog";
    // Without a caller's record the dialog works on default options, and OnEndDialog has nothing
    // to write back.
    if (options)
        fOptions = *options;
    // This has to come first: the two calls after it write into the frame fields and the
    // destination menu that it creates.
    BuildControls();
    UpdateStartEndFrame();
    ChooseInitialDestination();
}

ExportSettingsDlog::~ExportSettingsDlog() = default;

PF_Menu* ExportSettingsDlog::FormatMenu() const { return fFormatPopup->Menu(); }
PF_Menu* ExportSettingsDlog::PresetMenu() const { return fPresetPopup->Menu(); }
PF_Menu* ExportSettingsDlog::CompsMenu() const { return fCompsPopup->Menu(); }
PF_Menu* ExportSettingsDlog::ConfigurationMenu() const { return fConfigPopup->Menu(); }

// --- Construction ---

void ExportSettingsDlog::BuildControls()
{
    auto* column = new PF_LayoutView(1, 4, PF_Point(8, 8), kFollow);
    BuildProjectGroup(column);
    BuildOutputGroup(column);
    BuildRenderOptionsGroup(column);
    BuildDestinationGroup(column);
    // Inset like the groups' controls above it.
    column->Push(1, ALIGN_LEFT, 8, PF_Point(8, 8));
    column->PushH(ALIGN_LEFT, 8);
    fConfigPopup = new PF_PopupMenu(230, true, kFollow, nullptr);
    fConfigPopup->SetMenu(
        new PF_Menu(ExportText("/Dialogs/ExportSettings/RenderOptionsConfig=Render Options Configuration")));
    column->AddChild(fConfigPopup);
    column->Pop();
    column->Pop();
    // Both calls run after fConfigPopup has received its menu, since ConfigurationMenu() reads the
    // menu from the pop-up.
    LoadRenderOptionsConfigPrefs();
    BuildRenderOptionsConfigurationMenu();
    BuildButtons(column);
    AddChild(column);
}

// Returns the layout inside the box, not the box itself. It is already attached to the column when
// the caller starts filling it, so the groups appear in the order of the OpenGroup calls.
PF_LayoutView* ExportSettingsDlog::OpenGroup(PF_LayoutView* column, const char* title)
{
    auto* box = new PF_Box(title, kFollow);
    auto* inner = new PF_LayoutView(1, 8, PF_Point(8, 8), kFollow);
    box->AddChild(inner);
    column->AddChildWithOptions(box, ALIGN_FILL, 0);
    return inner;
}

void ExportSettingsDlog::BuildProjectGroup(PF_LayoutView* column)
{
    PF_LayoutView* group = OpenGroup(column, ExportText("/Windows/ExportSettings/Project=Project"));
    group->PushH(ALIGN_LEFT, 8);
    group->AddChild(new PF_StaticText(ExportText("/Windows/ExportSettings/Path=Path:"), TEXT_LEFT, kFollow));
    fProjectLabel = new PF_DynamicText("", 330, TEXT_LEFT, kFollow);
    group->AddChild(fProjectLabel);
    group->Pop();
    group->PushH(ALIGN_LEFT, 8);
    // The check box exists for several documents only; for one document a button with the same
    // command takes its place below. Other methods test fEntireBox for null to tell the two cases
    // apart.
    if (fSeveral) {
        fEntireBox = new PF_CheckBox(ExportText("/Windows/ExportSettings/ExportEntireAnimation=Export Entire Animation"),
                                     kEntireAnimation, kFollow);
        // Starting checked makes UpdateStartEndFrame disable both frame fields until the user
        // unchecks the box.
        fEntireBox->SetValue(true, false, false);
        group->AddChild(fEntireBox);
    }
    group->AddChild(new PF_StaticText(ExportText("/Windows/BatchExport/StartFrame=Start frame:"), TEXT_LEFT, kFollow));
    fStartField = new PF_TextControl(44, "", 0, PF_TextControl::FIELD_TEXT, kFollow);
    group->AddChild(fStartField);
    group->AddChild(new PF_StaticText(ExportText("/Windows/BatchExport/EndFrame=End frame:"), TEXT_LEFT, kFollow));
    fEndField = new PF_TextControl(44, "", 0, PF_TextControl::FIELD_TEXT, kFollow);
    group->AddChild(fEndField);
    if (fSingle)
        group->AddChild(new PF_ShortButton(ExportText("/Dialogs/Animation/EntireAnimation=Entire Animation"),
                                           kEntireAnimation, 0, kFollow));
    group->Pop();
}

void ExportSettingsDlog::BuildOutputGroup(PF_LayoutView* column)
{
    PF_LayoutView* group = OpenGroup(column, ExportText("/Dialogs/ExportSettings/Output=Output"));
    group->PushH(ALIGN_LEFT, 8);
    group->PushV(ALIGN_LEFT, 8);
    group->AddChild(new PF_StaticText(ExportText("/Dialogs/ExportSettings/Format=Format:"), TEXT_LEFT, kFollow));
    group->AddChild(new PF_StaticText(ExportText("/Dialogs/ExportSettings/Preset=Preset:"), TEXT_LEFT, kFollow));
    group->Pop();
    group->PushV(ALIGN_LEFT, 8);
    fFormatPopup = new PF_PopupMenu(250, true, kFollow, nullptr);
    auto* formats = new ExportFormatMenu("Format", kFirstFormatGroup);
    fFormatPopup->SetMenu(formats);
    group->AddChild(fFormatPopup);
    fPresetPopup = new PF_PopupMenu(250, true, kFollow, nullptr);
    auto* presets = new ExportPresetMenu("Presets");
    // The three kinds share out the preset ids without a gap: images from kFirstPreset to +49,
    // media from +50 to +99, the others from +100 to kLastPreset. HandleMessage relies on this to
    // treat the whole span as one range.
    presets->fImageSequenceFirstID = kFirstPreset;
    presets->fImageSequenceLastID = kFirstPreset + 49;
    presets->fMediaFirstID = kFirstPreset + 50;
    presets->fMediaLastID = kFirstPreset + 99;
    presets->fOtherFirstID = kFirstPreset + 100;
    presets->fOtherLastID = kLastPreset;
    fPresetPopup->SetMenu(presets);
    // A kind is checked before UpdatePresetMenu is called, so that the presets have a kind to
    // follow; ShowFormat keeps the same order.
    formats->SetChecked(formats->ImageSequenceID(), true);
    formats->UpdatePresetMenu(presets);
    group->AddChild(fPresetPopup);
    group->Pop();
    group->Pop();
}

// Enters the box in two lists: fSwitches, by which its value is exchanged with the options, and
// fAllBoxes, which UpdateOptions enables as a whole.
PF_CheckBox* ExportSettingsDlog::AddBox(PF_LayoutView* column, const char* text, bool ZavoRenderOptions::*member)
{
    auto* box = new PF_CheckBox(text, 0, kFollow);
    column->AddChild(box);
    fSwitches.push_back({box, member});
    fAllBoxes.push_back(box);
    return box;
}

void ExportSettingsDlog::BuildRenderOptionsGroup(PF_LayoutView* column)
{
    using O = ZavoRenderOptions;
    PF_LayoutView* group = OpenGroup(column, ExportText("/Dialogs/ExportSettings/RenderOptions=Render Options"));
    group->PushH(ALIGN_LEFT, 8);
    group->PushV(ALIGN_LEFT, 8);
    fMultithreadedBox = new PF_CheckBox(
        ExportText("/Dialogs/ExportSettings/EnableMultithreadedRendering=Enable multi-threaded rendering"), 0, kFollow);
    group->AddChild(fMultithreadedBox);
    // This box joins fAllBoxes but not fSwitches, because its value also depends on the number of
    // processors and is exchanged separately.
    fAllBoxes.push_back(fMultithreadedBox);
    const int w = Documents().FrameWidth(fFirstDoc), h = Documents().FrameHeight(fFirstDoc);
    // Whole-number division drops the odd pixel: a frame of 1921x1081 is announced as 960x540.
    const PF_String half = PF_String::StringWithFormat(
        ExportText("/Dialogs/ExportSettings/RenderHalfDimensions=Render at half dimensions (%dx%d)"), w / 2, h / 2);
    fHalfSizeBox = AddBox(group, half.Buffer(), &O::halfSize);
    AddBox(group, ExportText("/Dialogs/ExportSettings/RenderHalfFrameRate=Render at half frame rate"), &O::halfFps);
    AddBox(group, ExportText("/Dialogs/ExportSettings/ApplyShapeEffects=Apply shape effects"), &O::shapeEffects);
    AddBox(group, ExportText("/Dialogs/ExportSettings/ApplyLayerEffects=Apply layer effects"), &O::layerEffects);
    AddBox(group, ExportText("/Dialogs/ExportSettings/ReducedParticles=Reduced particles"), &O::reducedParticles);
    group->PushH(ALIGN_LEFT, 8);
    // Made without AddBox and kept out of both lists. Otherwise UpdateOptions would enable it
    // again after it is disabled below for a document without comps.
    fLayerCompBox = new PF_CheckBox(ExportText("/Dialogs/ExportSettings/RenderLayerComp=Render layer comp:"), 0, kFollow);
    group->AddChild(fLayerCompBox);
    fCompsPopup = new PF_PopupMenu(150, true, kFollow, nullptr);
    auto* comps = new PF_Menu("Layer Comps");
    // The comps are those of the first document. Entry i gets the id kFirstLayerComp + i, from
    // which ReadControls recovers the index by subtraction.
    const int count = Documents().CountLayerComps(fFirstDoc);
    for (int i = 0; i < count; ++i)
        comps->AddItem(PF_MenuTextForName(Documents().LayerCompName(fFirstDoc, i).Buffer()).Buffer(), 0, kFirstLayerComp + i, 0, nullptr);
    fCompsPopup->SetMenu(comps);
    if (count == 0) {
        fLayerCompBox->Enable(false);
        fCompsPopup->Enable(false);
    } else {
        // With an entry checked from the start, ticking the box is enough to name a comp.
        comps->SetChecked(kFirstLayerComp, true);
    }
    group->AddChild(fCompsPopup);
    group->Pop();
    group->Pop();
    group->PushV(ALIGN_LEFT, 8);
    AddBox(group, ExportText("/Dialogs/ExportSettings/AntialiasedEdges=Antialiased edges"), &O::antialiasing);
    AddBox(group, ExportText("/Dialogs/ExportSettings/ExtraSmoothImages=Extra-smooth images"), &O::extraImageQuality);
    AddBox(group, ExportText("/Dialogs/ExportSettings/NonPremultipliedAlpha=Do not premultiply alpha channel"),
           &O::dontPremultiply);
    AddBox(group, ExportText("/Dialogs/ExportSettings/NTSCSafe=Use NTSC-safe colors"), &O::useNTSCColors);
    AddBox(group, ExportText("/Dialogs/ExportSettings/RenderMutedChannels=Render muted channels"), &O::renderMutedChannels);
    fGIFButton = new PF_PopupDialog(ExportText("/Dialogs/ExportSettings/AnimatedGIFOptions=Animated GIF Options"),
                                    false, 0, 0, kFollow);
    // The pop-up keeps the GIF choices in its own fields; ReadControls and OptionsToControls copy
    // them to and from the options.
    fGIFPopup = new AnimGIFPopup(this);
    fGIFButton->SetDialog(fGIFPopup);
    group->AddChild(fGIFButton);
    AddBox(group, ExportText("/Windows/ExportSettings/OverwriteExistingFiles=Overwrite existing files"),
           &O::overwriteExistingFiles);
    group->Pop();
    group->Pop();
}

void ExportSettingsDlog::BuildDestinationGroup(PF_LayoutView* column)
{
    PF_LayoutView* group = OpenGroup(column, ExportText("/Windows/BatchExport/Destination=Destination"));
    group->PushH(ALIGN_LEFT, 8);
    group->PushV(ALIGN_LEFT, 8);
    group->AddChild(new PF_StaticText(ExportText("/Dialogs/ExportSettings/ExportTo=Export to:"), TEXT_LEFT, kFollow));
    if (fSingle)
        group->AddChild(new PF_StaticText(ExportText("/Dialogs/ExportSettings/ExportToName=Name:"), TEXT_LEFT, kFollow));
    group->Pop();
    group->PushV(ALIGN_LEFT, 8);
    fDestinationPopup = new PF_PopupMenu(400, true, kFollow, nullptr);
    // Several documents count as known without a look at the disk. A single one must have a file
    // there, so a document never saved, or one whose file has gone, gives false.
    const bool projectKnown = fSeveral || IsFile(fFirstDoc->Path().Buffer());
    fDestinationMenu = new ExportDestinationMenu(ExportText("/Dialogs/ExportSettings/Destination=Destination"), fDatabase,
                                                 projectKnown);
    fDestinationPopup->SetMenu(fDestinationMenu);
    group->AddChild(fDestinationPopup);
    // Only a single document has a name to type. With several the field is not made, which is why
    // the users of fNameField test either it or fSingle first.
    if (fSingle) {
        fNameField = new PF_TextControl(250, "", 0, PF_TextControl::FIELD_TEXT, kFollow);
        group->AddChild(fNameField);
    }
    group->Pop();
    group->Pop();
}

void ExportSettingsDlog::BuildButtons(PF_LayoutView* column)
{
    column->PushH(ALIGN_LEFT, 8);
    column->AddChild(new PF_Button(ExportText("/Dialogs/ExportSettings/SaveAsDefaults=Save As Defaults"), kSaveAsDefaults,
                                   64, false, kFollow));
    // The gap grows with the font: a height of 11 gives 20, a height of 14 gives 25 (25.45
    // rounded).
    const int side = static_cast<int>(std::lround(PF_BaseWidget::RegularFontHeight() * 20.0 / 11.0));
    column->AddChild(new PF_Space(side, side));
    fCancelButton = new PF_Button(ExportText("/Strings/Cancel=Cancel"), kCancel, 64, false, kFollow);
    column->AddChild(fCancelButton);
    // The enabled state of this button is the dialog's only record of whether OK is refused:
    // DisableOK sets it and ValidateData reads it through OKEnabled.
    fDefaultButton = new PF_Button(ExportText("/Strings/OK=OK"), kOK, 64, true, kFollow);
    column->AddChild(fDefaultButton);
    column->Pop();
}

// The destination starts as the folder of the options' output when some
// document lies elsewhere and that folder is still there (one that has gone
// would join the recent folders and take the output); else the project's own
// folder.
void ExportSettingsDlog::ChooseInitialDestination()
{
    const PF_Path folder = fOptions.savePath.Parent();
    if (IsFolder(folder.Buffer())) {
        for (ZavoDoc* doc : fDocs) {
            // One document in another folder is enough. With output in /a and documents in /a and
            // /b the destination becomes /a; with all of them in /a the loop ends and the
            // project's folder is chosen, which is the same place.
            if (doc->Path().Parent() != folder) {
                fDestinationMenu->SetDestinationPath(folder.Buffer());
                return;
            }
        }
    }
    fDestinationMenu->SetSameFolderAsProject();
}

// --- Data exchange ---

ExportFormatMenu* ExportSettingsDlog::Formats() const
{
    // The cast holds because BuildOutputGroup gave the format pop-up an ExportFormatMenu, and the
    // preset pop-up an ExportPresetMenu for Presets() below. Setting a menu of another type there
    // would make it undefined behaviour.
    return static_cast<ExportFormatMenu*>(FormatMenu());
}

ExportPresetMenu* ExportSettingsDlog::Presets() const
{
    return static_cast<ExportPresetMenu*>(PresetMenu());
}

// The check mark in the preset menu is where the choice is kept. The result is null when the
// checked id belongs to no format, and callers have to handle that.
const ZavoExportFormat* ExportSettingsDlog::ChosenPreset() const
{
    return Presets()->FormatWithID(PresetMenu()->FirstCheckedMsg());
}

// The kind of a format name with its presets, the preset of that name checked
// (else the kind's first).
void ExportSettingsDlog::ShowFormat(const char* name)
{
    ExportFormatMenu* formats = Formats();
    // The old mark goes first so that a single kind stays checked.
    formats->UncheckAll();
    formats->SetChecked(formats->GetFormatMessageIDForPresetName(name), true);
    // The presets are refreshed before the search below, which must look through those of the new
    // kind. A negative id there leaves the mark as this call set it.
    formats->UpdatePresetMenu(Presets());
    const int id = Presets()->IDOfFormatNamed(name);
    if (id >= 0) {
        PresetMenu()->UncheckAll();
        PresetMenu()->SetChecked(id, true);
    }
    fFormatPopup->RedrawWidget();
    fPresetPopup->RedrawWidget();
}

// True reads the controls into fOptions and saves the switches; false shows fOptions in the
// controls.
void ExportSettingsDlog::UpdateData(bool save)
{
    if (save)
        ControlsToOptions();
    else
        OptionsToControls();
}

void ExportSettingsDlog::ControlsToOptions()
{
    // The reading comes first because the preferences are written from fOptions, not from the
    // controls.
    ReadControls();
    SaveSwitchesToPreferences();
}

void ExportSettingsDlog::ReadControls()
{
    ZavoRenderOptions& o = fOptions;
    o.startFrame = FrameFromText(fStartField->Value());
    o.endFrame = FrameFromText(fEndField->Value());
    // For a single document there is no box, and the option becomes false.
    o.exportEntireAnimation = fEntireBox && fEntireBox->Value();
    const ZavoExportFormat* preset = ChosenPreset();
    // With no valid preset the output falls back to PNG images, so the options hold a usable
    // format in either case.
    o.outputFormat = preset ? *preset : ZavoExportFormat(EXPORT_FORMAT_IMAGE, "PNG", 0);
    if (preset)
        o.outputFormat.fPresetID = PresetMenu()->FirstCheckedMsg();
    ZavoGlobals::PreferredExportFormat = ZavoExportFormat::ToString(o.outputFormat);
    // Codec and depth are looked up from the format's name, so outputFormat must be settled by
    // now.
    o.videoCodec = ZavoExportFormat::VideoCodecForFormatName(o.outputFormat.fName.Buffer());
    o.depth = ZavoExportFormat::VideoDepthForFormatName(o.outputFormat.fName.Buffer());
    o.mediaPluginOptions = PF_String();
    for (const SwitchBox& s : fSwitches)
        o.*s.fMember = s.fBox->Value();
    o.enableMultithreading = fMultithreadedBox->Value();
    o.animGIF_numColors = fGIFPopup->fNumColors;
    o.animGIF_dithering = fGIFPopup->fDithering;
    o.animGIF_transparency = fGIFPopup->fTransparency;
    o.animGIF_frameDifferencing = fGIFPopup->fFrameDifferencing;
    // -1 stands for no layer comp. With the box ticked and the entry kFirstLayerComp + 2 checked
    // the index is 2; an id below kFirstLayerComp leaves it at -1.
    o.exportLayerCompIndex = -1;
    if (fLayerCompBox->Value()) {
        const int id = CompsMenu()->FirstCheckedMsg();
        o.exportLayerCompIndex = id >= kFirstLayerComp ? id - kFirstLayerComp : -1;
    }
    o.exportLayersIndividually = false;
    // For several documents savePath stays this folder; for a single one the file name is
    // appended, and an empty name field gives way to the document's name.
    PF_Path output = OutputFolder();
    if (fSingle) {
        PF_String name = fNameField->Value();
        if (name.IsEmpty())
            name = fFirstDoc->Name();
        output.Append(OutputFileName(name.Buffer(), o.outputFormat).Buffer());
    }
    o.savePath = output;
}

// The name field names one file in the chosen folder: a "/" typed there would
// lead the output elsewhere ("../"), so it stands as "_".
PF_String ExportSettingsDlog::OutputFileName(const char* typed, const ZavoExportFormat& format)
{
    PF_String name(typed);
    // Done before the format's correction, so that it sees a single file name: "../clip" has
    // become ".._clip".
    name.ReplaceChar('/', '_');
    name = ZavoExportFormat::CorrectFileNameForFormat(name.Buffer(), format);
    // Checked last, on the name as the correction left it, because "." and ".." name folders and
    // can't be written as files.
    if (name == "." || name == "..")
        name = "_";
    return name;
}

// A recent folder when one is chosen; else the project's folder, the desktop
// or the temporary folder, the first that exists.
PF_Path ExportSettingsDlog::OutputFolder() const
{
    const int id = fDestinationMenu->FirstCheckedMsg();
    // The id of the checked entry turns into a slot: kFirstRecentItem + 2 gives 2. An id outside
    // the slots, or a slot with an empty folder, falls through to the project's folder.
    const int recent = id - ExportDestinationMenu::kFirstRecentItem;
    if (recent >= 0 && recent < ExportDestinationMenu::kMaxRecentFolders) {
        const PF_String folder = fDestinationMenu->RecentFolder(recent);
        if (!folder.IsEmpty())
            return PF_Path(folder.Buffer());
    }
    if (!fFirstDoc->Path().IsEmpty())
        return fFirstDoc->Path().Parent();
    const PF_String desktop = DesktopFolder();
    return desktop.IsEmpty() ? PF_TempFolder() : PF_Path(desktop.Buffer());
}

void ExportSettingsDlog::SaveSwitchesToPreferences() const
{
    // Without an application object there are no preferences to write to, and the options read
    // from the controls still stand.
    PF_App* app = PF_App::gApp;
    if (!app)
        return;
    const ZavoRenderOptions& o = fOptions;
    auto* switches = new PF_Message();
    switches->Set("extraImageQuality", o.extraImageQuality);
    switches->Set("layerEffects", o.layerEffects);
    switches->Set("halfSize", o.halfSize);
    switches->Set("halfFps", o.halfFps);
    switches->Set("antialiasing", o.antialiasing);
    switches->Set("shapeEffects", o.shapeEffects);
    switches->Set("reducedParticles", o.reducedParticles);
    switches->Set("useNTSCColors", o.useNTSCColors);
    switches->Set("dontPremultiply", o.dontPremultiply);
    // No check box here shows this switch, so ReadControls leaves it alone and it is saved as
    // fOptions holds it.
    switches->Set("variableWidths", o.variableWidths);
    // The key is spelled with a capital T, unlike the option's member; code that reads the
    // preferences must use this spelling.
    switches->Set("enableMultiThreading", o.enableMultithreading);
    switches->Set("overwriteExistingFiles", o.overwriteExistingFiles);
    switches->Set("renderMutedChannels", o.renderMutedChannels);
    // The switches go under one key as a single record. The frames, the format, the GIF choices
    // and the layer comp are not part of it.
    app->fPrefs.Set("ExportAnimationRenderOptions", switches);
    (void)app->SaveUserPrefs();
}

void ExportSettingsDlog::OptionsToControls()
{
    const ZavoRenderOptions& o = fOptions;
    const PF_String project =
        fSeveral ? PF_String(ExportText("/Dialogs/ExportSettings/MultipleProjects=(Multiple Projects)")) : fFirstDoc->Name();
    fProjectLabel->SetValue(project.Buffer(), true, false);
    // A long name is cut short in the label; the tip shows it whole.
    fProjectLabel->SetToolTip(project.Buffer());
    fStartField->SetValue(o.startFrame, true, false);
    fEndField->SetValue(o.endFrame, true, false);
    // Must precede UpdateOptions at the end, which decides what to enable from the preset checked
    // here.
    ShowFormat(o.outputFormat.fName.Buffer());
    for (const SwitchBox& s : fSwitches)
        s.fBox->SetValue(o.*s.fMember, true, false);
    fGIFPopup->fNumColors = o.animGIF_numColors;
    fGIFPopup->fDithering = o.animGIF_dithering;
    fGIFPopup->fTransparency = o.animGIF_transparency;
    fGIFPopup->fFrameDifferencing = o.animGIF_frameDifferencing;
    fLayerCompBox->SetValue(o.exportLayerCompIndex >= 0, true, false);
    PF_Menu* comps = CompsMenu();
    comps->UncheckAll();
    // An index past the comps (as 20000, all of them) names no entry; the id
    // is not even formed for one that a damaged file made huge.
    if (o.exportLayerCompIndex >= 0 && o.exportLayerCompIndex < comps->CountItems())
        comps->SetChecked(kFirstLayerComp + o.exportLayerCompIndex, true);
    // When the options name no existing comp the first is checked, so the pop-up has a choice
    // ready even while the box is off.
    if (comps->FirstChecked() < 0 && comps->CountItems() > 0)
        comps->SetChecked(kFirstLayerComp, true);
    fCompsPopup->RedrawWidget();
    const bool severalProcessors = sProcessorCount() > 1;
    // On a single processor the box shows off even if the options ask for threads, and the next
    // reading of the controls then stores false.
    fMultithreadedBox->SetValue(severalProcessors && o.enableMultithreading, true, false);
    if (fNameField) {
        // Without an output path the name comes from the document; otherwise it is the last part
        // of the path, after its correction for the format.
        const PF_String name =
            o.savePath.IsEmpty()
                ? ZavoExportFormat::CorrectFileNameForFormat(fFirstDoc->Name().Buffer(), o.outputFormat)
                : PF_String(ZavoExportFormat::CorrectPathForFormat(o.savePath, o.outputFormat).Name());
        fNameField->SetValue(name.Buffer(), true, false);
    }
    UpdateOptions();
    if (fSingle)
        FocusFromKeyboard(fStartField);
}

void ExportSettingsDlog::UpdateOptions()
{
    const ZavoExportFormat* preset = ChosenPreset();
    if (!preset)
        return;
    // Everything is enabled first, so the restrictions below start from the same state whatever
    // preset was chosen before.
    for (PF_CheckBox* box : fAllBoxes)
        box->Enable(true);
    const bool severalProcessors = sProcessorCount() > 1;
    fMultithreadedBox->Enable(severalProcessors);
    if (!severalProcessors)
        fMultithreadedBox->SetValue(false, true, false);
    fGIFButton->Enable(preset->IsEqual("Movie|Animated GIF"));
}

// Adapts the name now in the field to the chosen preset, so what the user typed remains the
// starting point. Does nothing for several documents or without a preset.
void ExportSettingsDlog::UpdateExportFileName()
{
    const ZavoExportFormat* preset = ChosenPreset();
    if (!fNameField || !preset)
        return;
    const PF_String name = ZavoExportFormat::CorrectFileNameForFormat(fNameField->Value(), *preset);
    fNameField->SetValue(name.Buffer(), true, false);
}

// An end frame below 1 counts as not set, and the duration takes its place: an end of 0 with a
// duration of 48 gives 48.
int ExportSettingsDlog::DocumentEnd() const
{
    const int end = Documents().EndFrame(fFirstDoc);
    return end < 1 ? Documents().AnimDuration(fFirstDoc) : end;
}

// The end shown is never below the start: 30 and 10 appear as 30 and 30. Only the fields change,
// not fOptions.
void ExportSettingsDlog::ShowFrames(int start, int end)
{
    fStartField->SetValue(start, true, false);
    fEndField->SetValue(std::max(start, end), true, false);
}

void ExportSettingsDlog::UpdateStartEndFrame()
{
    // With several documents only the enabling of the fields follows the box; no frames are
    // written, as one range can't describe all the documents.
    if (fEntireBox) {
        const bool editable = !fEntireBox->Value();
        fStartField->Enable(editable);
        fEndField->Enable(editable);
        if (editable)
            FocusFromKeyboard(fStartField);
        return;
    }
    int start = fOptions.startFrame, end = fOptions.endFrame;
    // A range of 0 to 0 is taken as none chosen, and the first document's own range is shown
    // instead.
    if (start == 0 && end == 0) {
        start = Documents().StartFrame(fFirstDoc);
        end = DocumentEnd();
    }
    ShowFrames(start, end);
    FocusFromKeyboard(fStartField);
}

void ExportSettingsDlog::UseEntireAnimation()
{
    // The range goes into fOptions first because UpdateStartEndFrame takes it from there. For
    // several documents that call returns early, and just the enabling of the fields changes.
    fOptions.startFrame = Documents().StartFrame(fFirstDoc);
    fOptions.endFrame = DocumentEnd();
    UpdateStartEndFrame();
}

// --- Validation ---

bool ExportSettingsDlog::ConfirmAnimatedGIFSize()
{
    // Measures the first document, halved when the half-size box is ticked: 3840x2160 then counts
    // as 1920x1080 and passes without a question, since both limits are inclusive.
    int w = Documents().FrameWidth(fFirstDoc), h = Documents().FrameHeight(fFirstDoc);
    if (fHalfSizeBox->Value()) {
        w /= 2;
        h /= 2;
    }
    if (w <= 1920 && h <= 1080)
        return true;
    const int answer = PF_DoAlert(
        DialogWindow(), 2,
        ExportText("/Dialogs/ExportSettings/ProjectDimensionsTooLargeGIF=Project dimensions are too large for Animated GIF "
             "(Max: 1920x1080)"),
        ExportText("/Dialogs/ExportSettings/AutomaticallyReduceRenderedSize=Would you like to automatically reduce the "
             "rendered size?"),
        nullptr, ExportText("/Strings/OK=OK"), ExportText("/Strings/Cancel=Cancel"), nullptr);
    // Answer 0 is taken as OK and lets the validation go on; any other answer refuses it. No size
    // or option is changed here.
    return answer == 0;
}

// The reason becomes the button's tool tip, so the user can find out why OK is refused.
void ExportSettingsDlog::DisableOK(const char* reason)
{
    fDefaultButton->Enable(false);
    fDefaultButton->SetToolTip(reason);
}

bool ExportSettingsDlog::OKEnabled() const
{
    return fDefaultButton->IsEnabled();
}

bool ExportSettingsDlog::ValidateData()
{
    // Return presses a disabled OK too.
    if (!OKEnabled())
        return false;
    // A field that had to be corrected still refuses this OK, so the user sees the new value
    // before accepting it. A start of -5 becomes 0, and the next OK can pass.
    bool valid = true;
    if (FrameFromText(fStartField->Value()) < 0) {
        fStartField->SetValue("0", true, false);
        valid = false;
    }
    // Read again because the field may just have been set to 0. With a start of 20 and an end of
    // 10, the end becomes 20.
    const int start = FrameFromText(fStartField->Value());
    if (FrameFromText(fEndField->Value()) < start) {
        fEndField->SetValue(start, true, false);
        valid = false;
    }
    const ZavoExportFormat* preset = ChosenPreset();
    if (!preset)
        return false;
    if (IsFormatNameEqual(preset->fName.Buffer(), "Animated GIF") || IsFormatNameEqual(preset->fName.Buffer(), "gif"))
        if (!ConfirmAnimatedGIFSize())
            return false;
    return valid;
}

// The caller's record changes only once OK has been accepted, so a refused
// OK followed by Cancel leaves it as it was.
void ExportSettingsDlog::OnEndDialog(int endCode)
{
    if (endCode == kOK && fCallerOptions)
        *fCallerOptions = fOptions;
    // An optional result for the caller, written after an accepted OK only: whether the project's
    // own folder was the checked destination.
    if (endCode == kOK && fProjectsFolderChosen)
        *fProjectsFolderChosen = fDestinationMenu->FirstCheckedMsg() == ExportDestinationMenu::kSameFolderItem;
    PF_Dialog::OnEndDialog(endCode);
}

// --- Messages ---

void ExportSettingsDlog::HandleMessage(PF_Message* message)
{
    // Ranges of ids are tested first, single ids in the switch after them. Each handled message
    // returns, so the base class sees only the rest.
    const int what = message->fWhat;
    if (what >= kFirstFormatGroup && what < kFirstPreset) {
        // A new kind brings other presets, so their menu is refreshed before the two updates
        // below, which read the chosen preset from it.
        Formats()->UpdatePresetMenu(Presets());
        fPresetPopup->RedrawWidget();
        UpdateOptions();
        UpdateExportFileName();
        return;
    }
    if (what >= kFirstPreset && what <= kLastPreset) {
        UpdateOptions();
        UpdateExportFileName();
        return;
    }
    // The pop-up marks the comp; its command, however far past the first, goes no further.
    if (what >= kFirstLayerComp && what < kFirstLayerComp + CompsMenu()->CountItems())
        return;
    // The range stops short of kChooseFolderItem, which the next test takes.
    if (what >= ExportDestinationMenu::kSameFolderItem && what < ExportDestinationMenu::kChooseFolderItem) {
        PickDestination(what);
        return;
    }
    // A folder message without a path opens the chooser again; one with a path passes this test
    // and reaches its case in the switch.
    if (what == ExportDestinationMenu::kChooseFolderItem || (what == kFolderChosen && !message->HasKey("path"))) {
        ChooseFolder();
        return;
    }
    if (what >= ExportDestinationMenu::kFirstDeleteOption &&
        what < ExportDestinationMenu::kFirstDeleteOption + ExportDestinationMenu::kMaxRecentFolders) {
        RemoveRecentFolder(what - ExportDestinationMenu::kFirstDeleteOption);
        return;
    }
    // These eight ids need no action: the choices stay in fGIFPopup until ReadControls fetches
    // them.
    if (what >= AnimGIFPopup::kTwoColorsItem && what <= AnimGIFPopup::kTwoColorsItem + 7)
        return;
    switch (what) {
    case kApplyConfiguration:
        ApplyConfiguration(ConfigurationMenu()->ChosenIndex());
        return;
    case kEditConfigurations:
        EditConfigurations();
        return;
    case kFolderChosen:
        FolderChosen(message->GetString("path"));
        return;
    case kSaveAsDefaults:
        SaveAsDefaults();
        return;
    // Sent by the button of a single document and by the check box of several; UseEntireAnimation
    // serves both.
    case kEntireAnimation:
        UseEntireAnimation();
        return;
    default:
        break;
    }
    // kOK and kCancel have no case above, so the base class receives them.
    PF_Dialog::HandleMessage(message);
}
