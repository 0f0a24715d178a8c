// The wizard's presets: the built-in figures, the user's preset files and
// the randomizer.
#include "characterwizarddialog.h"

#include "apptext.h"
#include "pf_alert.h"
#include "pf_colorops.h"
#include "pf_filelister.h"
#include "pf_filestream.h"
#include "pf_menu.h"
#include "pf_message.h"
#include "pf_popupmenu.h"
#include "pf_smartalert.h"
#include "zavodoc.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>

namespace {

using W = CharacterWizard;

// A fixed row of the presets menu: the command its item sends and the text key, with the English
// wording after the equals sign.
struct BuiltIn {
    int command;
    const char* label;
};
const BuiltIn kBuiltIns[] = {{CharacterWizardDialog::kBoySpiky, "/Dialogs/CharacterWizardDialog/BoySpiky=Boy Spiky"},
                             {CharacterWizardDialog::kCreature, "/Dialogs/CharacterWizardDialog/Creature=Creature"},
                             {CharacterWizardDialog::kMannequin, "/Dialogs/CharacterWizardDialog/Mannequin=Mannequin"}};

// The factory part documents of the built-in figures, by file name.
struct PresetParts {
    // A null name means the figure has no document for that part. It must not reach DocByName,
    // which answers an unknown name with the first document of the list.
    const char *hand, *feet, *head, *mouth, *eyes, *nose;
};
const PresetParts kBoyParts{"Cartoon Simple.orva", "Sneakers.orva", "Boy Spiky.orva", "Boy Simple Mouth.orva",
                            "Boy Cartoon Blue.orva", "Orvia Basic Boy.orva"};
const PresetParts kCreatureParts{"Cartoon Simple.orva", nullptr, nullptr, "Cartoon Red.orva", "Animated Toon.orva",
                                 nullptr};

// A preset file holds a few thousand bytes.
constexpr off_t kLargestPresetFile = 256 * 1024;

// An entry past the last one would send a command no preset answers to.
constexpr int kMostUserPresets = CharacterWizardDialog::kLastUserPreset - CharacterWizardDialog::kFirstUserPreset + 1;

// Scales a draw by 2^-31, so 2^30 gives 0.5. A draw just below 2^31 rounds up in the float and
// gives exactly 1.0, so callers must accept both ends.
float Random01()
{
    return static_cast<float>(W::gRandom()) * (1.0f / 2147483648.0f);
}

// Replaces the hue and keeps saturation, brightness and alpha. A grey has no saturation and
// therefore stays grey whatever hue is drawn.
rgb_color RandomHue(rgb_color colour)
{
    hsv_color hsv = PF_ColorOps::Rgb2Hsv(colour);
    hsv.h = static_cast<uint8_t>(W::gRandom() % 256);
    rgb_color result = PF_ColorOps::Hsv2Rgb(hsv);
    result.a = colour.a;
    return result;
}

}  // namespace

// Can be called repeatedly: the first call creates the menu, later ones empty and refill it. The
// check mark goes with the old items, so callers that need one set it again afterwards.
void CharacterWizardDialog::BuildPresetMenu()
{
    PF_Menu* menu = fPresetMenu->Menu();
    if (menu) {
        menu->RemoveAllItems();
    } else {
        menu = new PF_Menu("Presets");
        fPresetMenu->SetMenu(menu);
    }
    // Menu commands of user presets are positions in this list plus kFirstUserPreset, so the list
    // and the menu items must be rebuilt together.
    fPresets.clear();
    for (const BuiltIn& preset : kBuiltIns)
        menu->AddItem(AppText(preset.label), 0, preset.command, 0, nullptr);
    if (fPresetFolder.IsEmpty())
        return;
    PF_FileLister lister(fPresetFolder.Buffer(), true);
    // The count is tested before the lister is asked, so reading stops at 100 accepted presets
    // (9900 to 9999). Skipped files do not use up a number.
    while (const char* name = CountUserPresets() < kMostUserPresets ? lister.GetNextFile() : nullptr) {
        PF_Path path = fPresetFolder;
        path.Append(name);
        // A file cut short would give a figure half of the last one's values,
        // and one far larger than a preset would hold the dialog while it is read.
        struct stat item {};
        if (stat(path.Buffer(), &item) != 0 || item.st_size > kLargestPresetFile)
            continue;
        auto preset = std::make_unique<PF_Message>();
        PF_FileStream file;
        // A file that does not open, does not parse or has no PresetName is passed over silently,
        // and the remaining files are still listed.
        if (file.Open(path.Buffer(), "rb") != 0 || !preset->Load(&file) || !preset->FindText("PresetName"))
            continue;
        // The empty item goes in once, ahead of the first accepted file, so a folder without
        // usable presets leaves just the built-in figures.
        if (fPresets.empty())
            menu->AddItem("", 0, 0, 0, nullptr);
        // The path is kept in the loaded message because DeleteUserPreset needs it, and the shown
        // name need not equal the file name.
        preset->Set("PresetPath", path.Buffer());
        // The count is taken before the preset is appended, so it equals the index the preset is
        // about to get: the third one sends 9902 and sits at index 2.
        menu->AddItem(PF_MenuTextForName(preset->GetString("PresetName").Buffer()).Buffer(), 0, kFirstUserPreset + CountUserPresets(), 0, nullptr);
        fPresets.push_back(std::move(preset));
    }
}

// Maps a part kind to its list and leaves the file name to DocByName. A name that is not listed
// gives the first document of that kind; null comes back for an unknown kind, an empty list or a
// document that cannot be read.
ZavoDoc* CharacterWizardDialog::PartDocument(const char* kind, const char* fileName)
{
    const std::pair<const char*, DocumentList*> lists[] = {
        {"Hand", &fHandDocs}, {"Feet", &fFeetDocs}, {"Head", &fHeadDocs}, {"Mouth", &fMouthDocs},
        {"Eyes", &fEyesDocs}, {"Nose", &fNoseDocs}, {"HeadProp", &fHeadPropDocs}};
    for (const auto& [name, list] : lists)
        if (std::strcmp(name, kind) == 0)
            return DocByName(fileName, *list);
    return nullptr;
}

// Any command other than the mannequin's and the creature's gives the boy. The mannequin's setup
// is left wholly to InitializeMannequin; for the other two the part documents are filled in here
// after the record is initialized.
void CharacterWizardDialog::ApplyBuiltInPreset(int command)
{
    if (command == kMannequin) {
        fWizard.InitializeMannequin();
    } else {
        fWizard.InitializePreset(command == kCreature ? CharacterWizard::kCreaturePreset : CharacterWizard::kBoySpiky);
        const PresetParts& parts = command == kCreature ? kCreatureParts : kBoyParts;
        // Keeps a null name null instead of letting the lookup fall back to the first listed
        // document, so the creature gets no feet, head or nose document.
        const auto find = [this](const char* kind, const char* file) {
            return file ? PartDocument(kind, file) : nullptr;
        };
        fWizard.fHandDoc = find("Hand", parts.hand);
        fWizard.fFeetDoc = find("Feet", parts.feet);
        fWizard.fHeadDoc = find("Head", parts.head);
        fWizard.fMouthDoc = find("Mouth", parts.mouth);
        fWizard.fEyesDoc = find("Eyes", parts.eyes);
        fWizard.fNoseDoc = find("Nose", parts.nose);
        // PresetParts names no head prop, so one chosen earlier has to be cleared here.
        fWizard.fHeadPropDoc = nullptr;
    }
    UpdateData(false);
    UpdateCharacter();
    EnableAfterPreset(command == kBoySpiky);
}

void CharacterWizardDialog::ApplyUserPreset(int index)
{
    if (index < 0 || index >= CountUserPresets())
        return;
    // The preset refers to its parts by file name; the callback resolves them against this
    // dialog's lists, with the same fallback to the first document as the built-in figures.
    fWizard.ReadPreset(*fPresets[static_cast<size_t>(index)],
                       [this](const char* kind, const char* file) { return PartDocument(kind, file); });
    UpdateData(false);
    UpdateCharacter();
    const int type = fWizard.CharacterType;
    EnableAfterPreset(type != CharacterWizard::kCreature && type != CharacterWizard::kMannequin);
}

void CharacterWizardDialog::AddUserPreset()
{
    // Holds the suggested name on entry and the user's text afterwards. Cancelling or leaving it
    // empty changes nothing.
    PF_String typed = AppText("/Dialogs/CharacterWizardDialog/Untitled=Untitled");
    if (!PF_DoTextEntryAlert(DialogWindow(), AppText("/Dialogs/CharacterWizardDialog/NewPreset=New preset:"), typed,
                             false) ||
        typed.Length() == 0)
        return;
    // The cleaned name serves as both file name and PresetName, which lets the loop below find the
    // new entry by comparing names. Cleaning may leave nothing, and then no file is written.
    const PF_String name = CharacterWizard::CleanPresetName(typed.Buffer());
    if (name.Length() == 0 || fPresetFolder.IsEmpty())
        return;
    PF_Message preset;
    fWizard.WritePreset(name.Buffer(), &preset);
    PF_Path path = fPresetFolder;
    path.Append(name.Buffer());
    if (!preset.Save(path.Buffer()))
        PF_DoAlert(DialogWindow(), 1,
                   AppText("/Dialogs/CharacterWizardDialog/PresetNotSaved=The preset could not be saved."),
                   path.Buffer(), nullptr, AppText("/Strings/OK=OK"), nullptr, nullptr);
    // Runs after a failed save too, so the menu shows what the folder holds. If the new name is
    // not among the entries, no item ends up checked.
    BuildPresetMenu();
    fPresetMenu->Menu()->UncheckAll();
    for (int i = 0; i < CountUserPresets(); ++i)
        if (fPresets[static_cast<size_t>(i)]->GetString("PresetName") == name) {
            fPresetMenu->Menu()->SetChecked(kFirstUserPreset + i, true);
            break;
        }
    fPresetMenu->RedrawWidget();
}

void CharacterWizardDialog::DeleteUserPreset()
{
    // A built-in figure gives a negative index, for example 9813 - 9900 = -87, and is thereby
    // refused.
    const int index = fPresetMenu->Menu()->FirstCheckedMsg() - kFirstUserPreset;
    if (index < 0 || index >= CountUserPresets())
        return;
    PF_AlertInfo question;
    question.fKind = 2;
    question.fMessage =
        AppText("/Dialogs/CharacterWizardDialog/DeleteThisCharacterPreset=Delete this character preset?");
    question.fButton1 = AppText("/Strings/Yes=Yes");
    question.fButton2 = AppText("/Strings/No=No");
    question.fButtonCount = 2;
    question.fDefaultButton = -1;  // the preset's file is deleted for good: Return does not take it
    if (PF_DoAlert(DialogWindow(), question) != 0)
        return;
    (void)PF_Path(fPresets[static_cast<size_t>(index)]->GetString("PresetPath").Buffer()).DeleteFile();
    // The path had to be read before this call, which discards the loaded presets. If the file
    // could not be deleted, its preset is listed again.
    BuildPresetMenu();
    fPresetMenu->Menu()->UncheckAll();
    fPresetMenu->Menu()->SetChecked(kBoySpiky, true);
    fPresetMenu->RedrawWidget();
    Send(kBoySpiky);
}

// Draws new proportions, then colours, then part documents, within what the current character type
// allows. The type itself is not changed.
void CharacterWizardDialog::Randomize()
{
    CharacterWizard& w = fWizard;
    const bool creature = w.CharacterType == CharacterWizard::kCreature;
    const bool mannequin = w.CharacterType == CharacterWizard::kMannequin;
    // Stays near the centre of the range: the bounds are cut to 15% and 85%, and the draw uses the
    // middle half of that. For a range of 0 to 100 the result lies between 32.5 and 67.5.
    const auto middle = [](CharacterParameter& p) {
        const float lo = p.minimum + 0.15f * (p.maximum - p.minimum), hi = p.minimum + 0.85f * (p.maximum - p.minimum);
        p.value = lo + (hi - lo) * (Random01() * 0.5f + 0.25f);
    };
    for (auto member : {&W::HeadHeight, &W::TorsoHeight, &W::LegLength, &W::ArmLength, &W::ShoulderWidth,
                        &W::BellyWidth, &W::HipWidth, &W::FootLength, &W::HandLength, &W::ArmWidth, &W::LegWidth,
                        &W::ArmMuscles, &W::LegMuscles})
        middle(w.*member);
    if (creature)
        middle(w.FacialVerticalCorrection);
    middle(w.TopHeadScale);
    middle(w.BottomHeadScale);
    // The mean of its neighbours instead of a draw of its own, so the middle never sticks out
    // beyond or falls inside both.
    w.MiddleHeadScale.value = (w.TopHeadScale.value + w.BottomHeadScale.value) / 2;
    middle(w.MouthSize);
    if (creature)
        middle(w.MouthHeight);
    middle(w.EyeSize);
    if (creature)
        middle(w.EyeHeight);
    for (auto member : {&W::EyeSpacing, &W::NoseSize, &W::StepDistance, &W::StepHeight, &W::ArmSwing, &W::TorsoBend})
        middle(w.*member);
    // Must follow the draws above, since the arm limit is taken from the torso and leg fractions
    // of the new figure.
    w.ComputeMeasures(fDoc);
    const float longest = 0.75f * (w.fTorsoFraction + w.fLegFraction);
    // Arms reach at most three quarters of torso plus legs: fractions 0.3 and 0.5 allow 0.6. The
    // clamp comes last, so the slider's minimum wins over a smaller limit.
    w.ArmLength.value = std::clamp(std::min(w.ArmLength.value, longest), w.ArmLength.minimum, w.ArmLength.maximum);
    static const rgb_color kSkins[13] = {{243, 200, 168, 255}, {229, 220, 177, 255}, {226, 185, 143, 255},
                                         {76, 48, 4, 255},     {223, 185, 151, 255}, {199, 122, 88, 255},
                                         {255, 224, 196, 255}, {187, 109, 74, 255},  {227, 194, 124, 255},
                                         {187, 109, 74, 255},  {102, 76, 50, 255},   {137, 103, 69, 255},
                                         {170, 140, 102, 255}};
    static const rgb_color kHair[12] = {{140, 134, 80, 255}, {214, 215, 129, 255}, {157, 151, 103, 255},
                                        {191, 183, 119, 255}, {128, 216, 238, 255}, {238, 237, 128, 255},
                                        {201, 201, 197, 255}, {43, 41, 35, 255},    {89, 79, 47, 255},
                                        {244, 142, 221, 255}, {100, 181, 87, 255},  {174, 94, 16, 255}};
    // A creature keeps the strength and brightness of its skin and changes hue only, a mannequin
    // keeps its skin colour, and the others draw from the table.
    if (creature)
        w.SkinColor = RandomHue(w.SkinColor);
    else if (!mannequin)
        w.SkinColor = kSkins[W::gRandom() % 13];
    w.HairColor = kHair[W::gRandom() % 12];
    w.PantsType = static_cast<int>(W::gRandom() & 1) + 1;
    w.ShirtType = static_cast<int>(W::gRandom() & 1) + 1;
    // These types restart from fixed clothing colours, so saturation and brightness do not depend
    // on earlier draws. Other types turn the hue of the colours they already have.
    const int type = w.CharacterType;
    if (type == 0 || type == 2 || type == 6) {
        w.PantsColor = {73, 103, 153, 255};
        w.ShirtColor = {178, 46, 46, 255};
    } else if (type == 1 || type == 3) {
        w.PantsColor = {198, 230, 174, 255};
        w.ShirtColor = {195, 180, 228, 255};
    }
    w.ShirtColor = RandomHue(w.ShirtColor);
    w.PantsColor = RandomHue(w.PantsColor);
    // A mannequin skips the correction and keeps its part documents as they are.
    if (!mannequin) {
        w.CorrectParameters();
        const auto pick = [](DocumentList& list) -> ZavoDoc* {
            if (list.empty())
                return nullptr;
            // A single document is taken without a draw. The chosen document is loaded here on
            // first use, and an unreadable one leaves the part without a document.
            const size_t i = list.size() == 1 ? 0 : static_cast<size_t>(W::gRandom()) % list.size();
            return LoadedDocument(list[i]);
        };
        w.fHandDoc = pick(fHandDocs);
        w.fFeetDoc = pick(fFeetDocs);
        w.fHeadDoc = pick(fHeadDocs);
        w.fMouthDoc = pick(fMouthDocs);
        w.fEyesDoc = pick(fEyesDocs);
        // A creature loses its nose document but keeps its head prop; the others get a drawn nose
        // and lose the prop.
        if (creature) {
            w.fNoseDoc = nullptr;
        } else {
            w.fNoseDoc = pick(fNoseDocs);
            w.fHeadPropDoc = nullptr;
        }
    }
    UpdateData(false);
    UpdateCharacter();
}
