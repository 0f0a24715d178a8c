/*
 * Edits the brush settings of one style, shows them in a preview and can save the brush with them
 * as a new brush file. The controls hold the working values: UpdateData moves them from and to the
 * style, and Changed passes each edit on to the preview, the style, the selected shapes and the
 * owner window. The constructor keeps a copy of the first settings, which OnEndDialog puts back on
 * Cancel. Saving runs from a name prompt through a message carrying the folder to WriteBrushCopy,
 * which copies the pictures and then has SaveArchiveBrush write the file that names them.
 */
#include "brushdlog.h"

#include "apptext.h"
#include "brushpicker.h"
#include "brushpreview.h"
#include "commandcontext.h"
#include "fieldnumber.h"
#include "m_brush.h"
#include "m_mesh.h"
#include "m_shape.h"
#include "m_style.h"
#include "mainlayer.h"
#include "pf_alert.h"
#include "pf_app.h"
#include "pf_button.h"
#include "pf_checkbox.h"
#include "pf_dockingview.h"
#include "pf_dockingwnd.h"
#include "pf_documentformat.h"
#include "pf_dynamictext.h"
#include "pf_filelister.h"
#include "pf_layoutview.h"
#include "pf_message.h"
#include "pf_regularfile.h"
#include "pf_scrollingview.h"
#include "pf_smartalert.h"
#include "pf_statictext.h"
#include "pf_textcontrol.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavownd.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

constexpr int kChange = 8701;
// Sent by the Save button without a "path", and again with one once the folder is known;
// OnMessage_SaveBrush tells the two apart by that key.
constexpr int kSave = 8702;
constexpr int kBrushDocumentType = 7;
constexpr float kPi = 3.1415927f;
constexpr float kValueLimit = 1000000.0f;

// A missing field or text that is no number reads as 0. The limit bounds what is typed before
// callers convert it to radians or fractions.
float FieldValue(PF_TextControl* field)
{
    float value = 0.0f;
    if (!field || !ReadFieldNumber(field->Value(), value))
        return 0.0f;
    return std::clamp(value, -kValueLimit, kValueLimit);
}

// At the field's display precision: an angle stored in radians shows as the
// whole degrees it was entered as, not as 89.99998.
void ShowNumber(PF_TextControl* field, float value)
{
    field->SetValue(value, true, false);
}

bool IsFolder(const char* path)
{
    struct stat info {};
    return path && *path && stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

// lstat looks at a link itself, so a link that leads nowhere still counts as taken. Any failure of
// lstat reads as free, which also ends the loops that look for an unused name.
bool PathIsFree(const PF_Path& path)
{
    struct stat info {};
    return lstat(path.Buffer(), &info) != 0;
}

PF_Path Joined(const char* folder, const std::string& name)
{
    PF_Path path(folder);
    path.Append(name.c_str());
    return path;
}

// Splits a list such as "abc;*.def" into "abc" and "def". The result has at least one entry, an
// empty one for an empty list, so callers may use front() unchecked.
std::vector<std::string> BrushExtensions()
{
    std::vector<std::string> extensions;
    const std::string list = PF_DocumentFormat::FileExtensionForType(kBrushDocumentType, false).Buffer();
    size_t start = 0;
    while (start <= list.size()) {
        const size_t stop = list.find(";*.", start);
        extensions.push_back(list.substr(start, stop == std::string::npos ? std::string::npos : stop - start));
        if (stop == std::string::npos)
            break;
        start = stop + 3;
    }
    return extensions;
}

int FileSystemAlert(PF_Wnd* parent)
{
    return PF_DoAlert(parent, 1,
                      AppText("/Dialogs/BrushPicker/FileSystemErrorPreventedSavingBrush=A file system error "
                              "prevented saving the brush."),
                      nullptr, nullptr, AppText("/Strings/OK=OK"), nullptr, nullptr);
}

// The document window behind the dialog: its owner, or the owner of the
// floating panel the dialog was opened from.
ZavoWnd* DocumentWindow(PF_Wnd* owner)
{
    if (auto* window = dynamic_cast<ZavoWnd*>(owner))
        return window;
    if (auto* floating = dynamic_cast<PF_DockingWnd*>(owner))
        if (PF_DockingView* view = floating->DockingView())
            return dynamic_cast<ZavoWnd*>(view->OwnerWindow());
    return nullptr;
}

// The files of a brush of several pictures: those of its folder, or each
// picture a brush file lists, a listed folder giving all of its files (its
// pipes and sub-folders are none).
std::vector<PF_Path> BrushPictures(const M_Brush& brush)
{
    std::vector<PF_Path> sources;
    // The list goes before the brush's own path, which for a brush file is the file and not a
    // picture.
    if (brush.fHasImageList && !brush.fImagePaths.empty())
        sources = brush.fImagePaths;
    else
        sources.push_back(brush.fPath);
    std::vector<PF_Path> pictures;
    for (const PF_Path& source : sources) {
        if (!IsFolder(source.Buffer())) {
            pictures.push_back(source);
            continue;
        }
        PF_FileLister lister(source.Buffer(), false);
        while (const char* entry = lister.GetNextFile())
            if (PF_Path file = Joined(source.Buffer(), entry); PF_RegularFile::Exists(file.Buffer()))
                pictures.push_back(file);
    }
    return pictures;
}

// Copies the brush part of a style and leaves the rest alone. It serves the backup, the restore on
// Cancel and the spreading to selected shapes, so a brush setting missing here would be lost in
// all three.
void CopyBrushSettings(const M_Style& from, M_Style& to)
{
    to.fBrushName = from.fBrushName;
    to.fBrushIsColor = from.fBrushIsColor;
    to.fBrushAlign = from.fBrushAlign;
    to.fBrushJitter = from.fBrushJitter;
    to.fBrushAngleDrift = from.fBrushAngleDrift;
    to.fBrushSpacing = from.fBrushSpacing;
    to.fBrushRandomize = from.fBrushRandomize;
    to.fBrushMergedAlpha = from.fBrushMergedAlpha;
    to.fBrushTint = from.fBrushTint;
    to.fBrushRandomOrder = from.fBrushRandomOrder;
    to.fBrush = from.fBrush;
    to.fBrushMaskImage = from.fBrushMaskImage;
}

// A picture reached through a link is copied as the file the link names: the
// link itself, copied into another folder, would name nothing there when it
// is relative.
bool CopyPicture(const PF_Path& picture, const PF_Path& copy)
{
    std::error_code error;
    // canonical follows every link in the path and fails when the file does not exist, so a
    // missing picture makes the whole copy fail.
    const std::filesystem::path named = std::filesystem::canonical(picture.Buffer(), error);
    if (error)
        return false;
    PF_Path source(named.c_str());
    return source.CopyFile(copy.Buffer());
}

// Pictures listed from several folders may share a name: a later one takes
// the first free "name.k.ext" in `folder`, so that none replaces another.
PF_Path FreePlaceFor(const PF_Path& folder, const PF_Path& picture)
{
    const std::string name = picture.Name().Buffer();
    const size_t dot = name.rfind('.');
    // Without a dot, rfind gives npos and the stem is the whole name. If "leaf.png" is taken,
    // "leaf.0.png" is tried next, then "leaf.1.png".
    const std::string stem = name.substr(0, dot);
    const std::string extension = dot == std::string::npos ? "" : name.substr(dot);
    PF_Path place = Joined(folder.Buffer(), name);
    for (int k = 0; !PathIsFree(place); ++k)
        place = Joined(folder.Buffer(), stem + "." + std::to_string(k) + extension);
    return place;
}

// Clears up after a failed save; the results are dropped because the caller already reports
// failure.
void RemoveCopy(const PF_Path& copy)
{
    if (IsFolder(copy.Buffer()))
        (void)copy.RemoveDir(false);
    else
        (void)copy.DeleteFile();
}

}  // namespace

// `style` must not be null, as it is used at once. The document may be null: the places that use
// it here check first.
BrushDlog::BrushDlog(ZavoDoc* doc, M_Style* style, PF_Wnd* owner)
    : PF_Dialog(AppText("/Dialogs/BrushPicker/Title=Brush Settings"), owner), fDoc(doc), fStyle(style)
{
    fWindowName = "BrushDlog";
    fStyle->ReleaseBrush();
    // The first brush in the list with the style's name is taken. An empty or unknown name finds
    // none, and the dialog then opens with its settings disabled.
    for (int i = 0; !fStyle->fBrushName.IsEmpty() && i < ZavoGlobals::BrushList.Count() && !fBrush; ++i) {
        auto* brush = static_cast<M_Brush*>(ZavoGlobals::BrushList.ItemAt(i));
        if (brush && brush->fName == fStyle->fBrushName)
            fBrush = brush;
    }
    if (fBrush)
        fBrush->UpdateImages();
    // The backup has to be taken before the controls can write to the style, or Cancel would
    // restore edited values.
    CopyBrushSettings(*fStyle, fOriginalBrush);
    BuildLayout();
}

BrushDlog::~BrushDlog() = default;

void BrushDlog::BuildLayout()
{
    auto* column = new PF_LayoutView(1, 8, PF_Point(8, 8), 0);
    auto* scroller = new PF_ScrollingView(512, 200, 0, PF_ScrollingView::kVerticalBar);
    fPicker = new BrushPicker(this);
    const PF_Point size = BrushPicker::SizeFor(ZavoGlobals::BrushList.Count());
    fPicker->SetShapeForced(size.x, size.y);
    scroller->fScrolledView = fPicker;
    scroller->fClipView->AddChild(fPicker);
    scroller->UpdateScrollbars();
    column->AddChild(scroller);

    column->PushH(ALIGN_LEFT, 8);
    column->PushV(ALIGN_LEFT, 8);
    fBrushNameText = new PF_DynamicText("", 250, TEXT_LEFT, 0);
    column->AddChildWithOptions(fBrushNameText, ALIGN_FILL, 0);
    fAlignCheck = new PF_CheckBox(AppText("/Dialogs/BrushPicker/AlignBrush=Align brush with curve"), kChange, 0);
    column->AddChild(fAlignCheck);
    column->PushH(ALIGN_LEFT, 8);
    column->PushV(ALIGN_LEFT, 8);
    for (const char* label : {"/Dialogs/BrushPicker/JitterAngle=Brush jitter angle",
                              "/Dialogs/BrushPicker/AngleDrift=Brush angle drift",
                              "/Dialogs/BrushPicker/Spacing=Brush spacing"})
        column->AddChild(new PF_StaticText(AppText(label), TEXT_LEFT, 0));
    column->Pop();
    column->PushV(ALIGN_LEFT, 8);
    // The three number fields share one set-up: each reports edits as kChange and steps by 5 with
    // the wheel.
    auto field = [](unsigned int type) {
        auto* text = new PF_TextControl(48, "", kChange, type, 0);
        text->SetWheelInc(5.0f);
        text->SetConstantMessages(true);
        return text;
    };
    fJitterText = field(PF_TextControl::FIELD_UFLOAT);
    fAngleDriftText = field(PF_TextControl::FIELD_FLOAT);
    fSpacingText = field(PF_TextControl::FIELD_UFLOAT);
    column->AddChild(fJitterText);
    column->AddChild(fAngleDriftText);
    column->PushH(ALIGN_LEFT, 2);
    column->AddChild(fSpacingText);
    column->AddChild(new PF_StaticText("%", TEXT_LEFT, 0));
    column->Pop();
    column->Pop();
    column->Pop();
    column->Pop();
    column->AddPadding(32);
    column->PushV(ALIGN_LEFT, 8);
    column->AddChild(new PF_StaticText(" ", TEXT_LEFT, 0));
    // This box and the next two carry message 0, so ticking them does not run Changed. Their state
    // is taken at the next UpdateData(true), or straight from the boxes when a brush file is
    // written. Random order does send kChange.
    fMinimizeRandomnessCheck = new PF_CheckBox(
        AppText("/Dialogs/BrushPicker/MinimizeRandomness=Minimize frame-to-frame randomness"), 0, 0);
    fMergeAlphaCheck = new PF_CheckBox(AppText("/Dialogs/BrushPicker/MergeAlpha=Merge alpha"), 0, 0);
    fTintCheck = new PF_CheckBox(
        AppText("/Dialogs/BrushPicker/TintBrushUsingStrokeColor=Tint brush using stroke color"), 0, 0);
    fRandomOrderCheck = new PF_CheckBox(AppText("/Dialogs/BrushPicker/RandomOrder=Random order"), kChange, 0);
    for (PF_CheckBox* box : {fMinimizeRandomnessCheck, fMergeAlphaCheck, fTintCheck, fRandomOrderCheck})
        column->AddChild(box);
    column->Pop();
    column->Pop();

    fPreview = new BrushPreview(this);
    fPreview->SetShapeForced(160, 120);
    column->AddChildWithOptions(fPreview, ALIGN_FILL, 0);

    column->PushH(ALIGN_RIGHT, 8);
    fSaveButton = new PF_Button(AppText("/Dialogs/BrushPicker/SaveBrush=Save Brush..."), kSave, 0, false, 0);
    fCancelButton = new PF_Button(AppText("/Strings/Cancel=Cancel"), kCancel, 64, false, 0);
    fDefaultButton = new PF_Button(AppText("/Strings/OK=OK"), kOK, 64, true, 0);
    column->AddChild(fSaveButton);
    column->AddChild(fCancelButton);
    column->AddChild(fDefaultButton);
    column->Pop();
    column->DoLayout();
    AddChild(column);
}

// --- Brush and controls ---

// A brush file this dialog wrote for a folder brush names the copied folder
// as its one picture: that brush has as many pictures as the folder.
bool BrushDlog::IsMultiImage(const M_Brush* brush)
{
    // Settles two cases at once: no brush gives false, a folder brush gives true.
    if (!brush || brush->fIsFolder)
        return brush != nullptr;
    const std::vector<PF_Path>& pictures = brush->fImagePaths;
    return brush->fHasImageList && (pictures.size() >= 2 || (pictures.size() == 1 && IsFolder(pictures[0].Buffer())));
}

// Only records the brush and updates its images. The controls and the style still show the former
// brush until ShowBrushSettings runs. Null is allowed and means no brush.
void BrushDlog::ChooseBrush(M_Brush* brush)
{
    fBrush = brush;
    if (fBrush)
        fBrush->UpdateImages();
}

// The random order box is left out on purpose: it depends on IsMultiImage, so callers set it
// themselves after this call.
void BrushDlog::EnableSettings(bool enable)
{
    for (PF_View* view : std::initializer_list<PF_View*>{fAlignCheck, fJitterText, fAngleDriftText, fSpacingText,
                                                         fMinimizeRandomnessCheck, fMergeAlphaCheck, fTintCheck})
        view->Enable(enable);
}

// A brush's own settings replace what the controls show; no brush leaves
// nothing to set or save.
void BrushDlog::ShowBrushSettings()
{
    if (!fBrush) {
        fBrushNameText->SetValue("", true, false);
        EnableSettings(false);
        fRandomOrderCheck->Enable(false);
        Changed();
        return;
    }
    EnableSettings(true);
    fBrushNameText->SetValue(fBrush->fName.Buffer(), true, false);
    fAlignCheck->SetValue(fBrush->fAlign, true, false);
    // Angles are stored in radians and shown in degrees, spacing is a fraction shown in percent:
    // 1.5708 shows as 90 and a spacing of 0.25 as 25.
    ShowNumber(fJitterText, fBrush->fJitter * 180.0f / kPi);
    ShowNumber(fAngleDriftText, fBrush->fAngleDrift * 180.0f / kPi);
    ShowNumber(fSpacingText, fBrush->fSpacing * 100.0f);
    fMinimizeRandomnessCheck->SetValue(!fBrush->fRandomize, true, false);
    fMergeAlphaCheck->SetValue(fBrush->fMergedAlpha, true, false);
    fRandomOrderCheck->SetValue(fBrush->fRandomOrder, true, false);
    // A brush that is not in colour shows tint ticked and locked; a coloured one starts unticked
    // and can be changed.
    fTintCheck->SetValue(!fBrush->fIsColor, true, false);
    fTintCheck->Enable(fBrush->fIsColor);
    fRandomOrderCheck->Enable(IsMultiImage(fBrush));
    // Has to come last, because it can read the controls back into the style.
    Changed();
}

// Undoes the display conversion, so 45 degrees becomes about 0.785 and 150 percent becomes 1.5.
// Both the style and the saved brush file get their values here, which keeps the two in the same
// units. Controls not yet made read as false or 0.
void BrushDlog::ReadStampSettings(bool* align, float* jitter, float* angleDrift, float* spacing) const
{
    *align = fAlignCheck && fAlignCheck->Value();
    *jitter = FieldValue(fJitterText) * kPi / 180.0f;
    *angleDrift = FieldValue(fAngleDriftText) * kPi / 180.0f;
    *spacing = FieldValue(fSpacingText) / 100.0f;
}

bool BrushDlog::RandomOrder() const
{
    return fRandomOrderCheck && fRandomOrderCheck->Value();
}

// With `save` false the style fills the controls; with `save` true the controls are written to the
// style and on to the selected shapes. Nothing happens once the style is gone.
void BrushDlog::UpdateData(bool save)
{
    if (!LiveStyle())
        return;
    if (!save) {
        // Enables everything first; the branch without a brush below disables it again.
        EnableSettings(true);
        fAlignCheck->SetValue(fStyle->fBrushAlign, true, false);
        ShowNumber(fJitterText, fStyle->fBrushJitter * 180.0f / kPi);
        ShowNumber(fAngleDriftText, fStyle->fBrushAngleDrift * 180.0f / kPi);
        ShowNumber(fSpacingText, fStyle->fBrushSpacing * 100.0f);
        fMinimizeRandomnessCheck->SetValue(!fStyle->fBrushRandomize, true, false);
        fMergeAlphaCheck->SetValue(fStyle->fBrushMergedAlpha, true, false);
        if (fBrush) {
            fBrushNameText->SetValue(fBrush->fName.Buffer(), true, false);
            fTintCheck->SetValue(fBrush->fIsColor ? fStyle->fBrushTint : true, true, false);
            fTintCheck->Enable(fBrush->fIsColor);
            // A brush of one picture shows the box unticked, even if the style has random order
            // on, and the next save stores it that way.
            fRandomOrderCheck->SetValue(IsMultiImage(fBrush) && fStyle->fBrushRandomOrder, true, false);
            fRandomOrderCheck->Enable(IsMultiImage(fBrush));
        } else {
            fBrushNameText->SetValue("", true, false);
            EnableSettings(false);
            fRandomOrderCheck->Enable(false);
        }
        fSaveButton->Enable(fBrush != nullptr);
        fPreview->InitBackground();
        fPreview->Refresh();
        return;
    }
    // An empty name in the style stands for no brush.
    fStyle->fBrushName = fBrush ? fBrush->fName : PF_String();
    fStyle->fBrushIsColor = fBrush && fBrush->fIsColor;
    ReadStampSettings(&fStyle->fBrushAlign, &fStyle->fBrushJitter, &fStyle->fBrushAngleDrift,
                      &fStyle->fBrushSpacing);
    fStyle->fBrushRandomize = !fMinimizeRandomnessCheck->Value();
    fStyle->fBrushMergedAlpha = fMergeAlphaCheck->Value();
    fStyle->fBrushTint = fTintCheck->Value();
    fStyle->fBrushRandomOrder = fRandomOrderCheck->Value();
    // The name may have changed above, so the brush held for the old one is let go before
    // UpdateBrush runs.
    fStyle->ReleaseBrush();
    fStyle->UpdateBrush(false);
    // Comes after UpdateBrush, because the copy includes the style's brush and mask image and not
    // just its numbers.
    CopyBrushSettingsToSelection();
}

// Returns the style while it is still the one fHeldStyle gives, and null otherwise. Once lost,
// fStyle stays null, so later calls return null too. Without a holder the style must outlive the
// dialog. Code that runs after the document may have changed should ask here before using fStyle.
M_Style* BrushDlog::LiveStyle()
{
    if (fStyle && fHeldStyle && fHeldStyle->Get() != fStyle)
        fStyle = nullptr;
    return fStyle;
}

// Gives the edited settings to the other selected shapes of the current mesh. It uses fStyle
// unchecked, so LiveStyle must have confirmed it first, as UpdateData does.
void BrushDlog::CopyBrushSettingsToSelection()
{
    M_Mesh* mesh = CommandContext::FromDocument(fDoc).Mesh();
    for (int i = 0; mesh && i < mesh->CountShapes(); ++i) {
        M_Shape* shape = mesh->Shape(i);
        if (shape->fSelected && &shape->fMyStyle != fStyle)
            CopyBrushSettings(*fStyle, shape->fMyStyle);
    }
}

// Each field is checked when it holds a number; a value out of range is put
// back at its bound and keeps the dialog open. The preview and the canvas
// take the corrected values as they take typed ones.
bool BrushDlog::ValidateData()
{
    // The bounds are in the units shown, degrees and percent. A jitter of 400 is put back to 360
    // and a spacing of -5 to 0, and either makes the result false.
    const struct {
        PF_TextControl* field;
        float low, high;
    } ranges[] = {
        {fJitterText, 0.0f, 360.0f},
        {fAngleDriftText, -10000.0f, 10000.0f},
        {fSpacingText, 0.0f, 1000.0f},
    };
    bool valid = true;
    for (const auto& range : ranges) {
        float value = 0.0f;
        // Text that is no number passes here and is later read as 0 by FieldValue.
        if (!ReadFieldNumber(range.field->Value(), value))
            continue;
        if (value < range.low || value > range.high) {
            ShowNumber(range.field, std::clamp(value, range.low, range.high));
            valid = false;
        }
    }
    // ShowNumber alone does not reach the style, so the corrected values are passed on here.
    if (!valid)
        Changed();
    return valid;
}

// The save button and the preview are brought up to date in any case. With no change message set,
// it stops there and the style is left alone.
void BrushDlog::Changed()
{
    fSaveButton->Enable(fBrush != nullptr);
    fPreview->InitBackground();
    fPreview->Refresh();
    if (fChangeMessage == 0)
        return;
    // The style must hold the new values before the window hears of the change.
    UpdateData(true);
    PF_Wnd* window = DocumentWindow(OwnerOfDialog());
    // An owner that leads to no document window gets the message itself.
    if (!window)
        window = OwnerOfDialog();
    if (window) {
        PF_Message change(fChangeMessage);
        window->HandleMessage(&change);
    }
}

void BrushDlog::HandleMessage(PF_Message* message)
{
    switch (message->fWhat) {
    case kChange: Changed(); break;
    case kSave: OnMessage_SaveBrush(message); break;
    default: PF_Dialog::HandleMessage(message); break;
    }
}

// Cancel puts the first settings back and drops the document's preview; OK marks the document
// changed and turns the preview into an undo step. Other codes do neither, so a path that closes
// the dialog in another way must settle the document first, as OnMessage_SaveBrush does.
void BrushDlog::OnEndDialog(int code)
{
    if (code == kCancel) {
        // The document's preview restores its own styles; the defaults for new
        // shapes live outside it.
        if (LiveStyle())
            CopyBrushSettings(fOriginalBrush, *fStyle);
        if (fDoc)
            fDoc->CancelPreview(false);
    } else if (fDoc && code == kOK) {
        fDoc->SetDirty();
        fDoc->ConvertPreviewToUndo();
    }
    PF_Dialog::OnEndDialog(code);
}

// --- Saving a brush ---

PF_String BrushDlog::ProposedName(const char* brushName)
{
    // Drops everything from the first underscore, then a brush file extension if there is one:
    // "Oak_12" is proposed as "Oak". Other endings stay, and a name that begins with an underscore
    // falls back to the standard word.
    std::string name = brushName ? brushName : "";
    if (const size_t underscore = name.find('_'); underscore != std::string::npos)
        name.erase(underscore);
    if (name.empty())
        return PF_String(AppText("/Dialogs/BrushPicker/Brush=Brush"));
    const PF_Path path(name.c_str());
    for (const std::string& extension : BrushExtensions())
        if (!extension.empty() && path.Extension() == extension.c_str())
            return path.BaseName();
    return PF_String(name.c_str());
}

// Typed underscores become hyphens, as ProposedName would cut a name at them: " my_ink " gives
// "my-ink". Leading dots are replaced one for one, so "..ink" becomes "--ink". The result can be
// empty, which the caller has to check.
PF_String BrushDlog::CleanedName(const char* entered)
{
    PF_String name(entered ? entered : "");
    name.ReplaceChar('_', '-');
    name.TrimLeft();
    name.TrimRight();
    name.SanitizeFileName();
    // Brushes whose file names begin with "." are never loaded.
    for (int i = 0; i < name.Length() && name.GetAt(i) == '.'; ++i)
        name.SetAt(i, '-');
    return name;
}

void BrushDlog::OnMessage_SaveBrush(PF_Message* message)
{
    PF_String folder;
    // First pass, from the button: no folder yet, so ask. The answer comes back through this
    // method with "path" set.
    if (!message->Get("path", &folder)) {
        AskForNameAndPlace();
        return;
    }
    // fSaveName was set in the first pass; without it there is no name to write under.
    if (fSaveName.IsEmpty() || !IsFolder(folder.Buffer()) || !WriteBrushCopy(PF_Path(folder))) {
        FileSystemAlert(DialogWindow());
        return;
    }
    bool reload = false;
    // Only SaveIntoContentFolder sets "reload"; a brush saved to a chosen folder ends here without
    // a question.
    if (!message->Get("reload", &reload) || !reload)
        return;
    PF_SmartAlert ask;
    ask.fAlertType = PF_ALERT_QUESTION;
    ask.fMessageText = AppText("/Dialogs/BrushPicker/BrushSavedToCustomContentFolder=The brush is saved to your custom "
                               "content folder. Do you want to reload brushes now?");
    ask.fExplanation = AppText("/Dialogs/BrushPicker/SelectNotNowToReloadLater=If you select Not Now the saved brush "
                               "will appear the next time brushes are reloaded from disk");
    ask.fButton1 = AppText("/Dialogs/BrushPicker/NotNow=Not Now");
    ask.fButton2 = AppText("/Dialogs/BrushPicker/ReloadBrushes=Reload Brushes");
    // Buttons count from 0, so 1 is fButton2, the reload.
    if (ask.DoAlert(DialogWindow()) != 1)
        return;
    // The dialog ends accepted: the boxes that send no message are read now.
    UpdateData(true);
    if (fDoc) {
        fDoc->SetDirty();
        fDoc->ConvertPreviewToUndo();
    }
    // fBrush points into the brush list, so it is not used here once the reload has begun.
    if (ZavoWnd* window = DocumentWindow(OwnerOfDialog()); window && window->fMainLayer)
        window->fMainLayer->ReloadToolsAndBrushes();
    DismissDialog();
}

void BrushDlog::AskForNameAndPlace()
{
    // A prompt that is cancelled must not leave an earlier name behind for a later save.
    fSaveName = "";
    PF_SmartAlert prompt;
    prompt.fAlertType = PF_ALERT_QUESTION;
    prompt.fMessageText = AppText("/Dialogs/BrushPicker/ChooseWhereToSaveThisBrush=Choose where to save a copy of "
                                  "the selected brush with the current settings applied.");
    prompt.fExplanation = AppText("/Dialogs/BrushPicker/BrushesMayBeSavedToContentFolderOrChosenFolder=Brushes may be "
                                  "saved to your custom content folder or a folder of your choosing.");
    prompt.fExplanation += "\n\n";
    prompt.fExplanation += AppText("/Dialogs/BrushPicker/EnterANameForYourBrush=Enter a name for your brush:");
    prompt.fHasTextField = true;
    prompt.fEnteredText = ProposedName(fBrushNameText->Value().Buffer());
    prompt.fButton1 = AppText("/Dialogs/BrushPicker/SaveInCustomContentFolder=Save To Custom Content Folder");
    prompt.fButton2 = AppText("/Strings/Cancel=Cancel");
    prompt.fButton3 = AppText("/Dialogs/BrushPicker/ChooseFolder=Choose Folder...");
    prompt.fCancelIndex = 1;
    // The same prompt is shown again after an empty name, until a usable name is given or the user
    // cancels.
    for (;;) {
        const int button = prompt.DoAlert(DialogWindow());
        // 0 is the content folder and 2 is the folder chooser; anything else counts as cancelling.
        if (button != 0 && button != 2)
            return;
        const PF_String name = CleanedName(prompt.fEnteredText.Buffer());
        if (name.IsEmpty()) {
            PF_DoAlert(DialogWindow(), 1,
                       AppText("/Dialogs/BrushPicker/PleaseEnterAValidName=Please enter a valid name for your brush"),
                       AppText("/Dialogs/BrushPicker/NameMustBeValidFilenameForYourSystem=The name must be a valid "
                               "file name for your system"),
                       nullptr, AppText("/Strings/OK=OK"), nullptr, nullptr);
            continue;
        }
        // Stored before either branch, because the save that follows takes the name from the
        // member and not from the message.
        fSaveName = name;
        if (button == 2)
            PF_App::ChooseFolderDialog(DialogWindow(), AppText("/Dialogs/BrushPicker/ChooseWhereToSave=Choose where "
                                                               "to save:"),
                                       this, kSave);
        else
            SaveIntoContentFolder();
        return;
    }
}

void BrushDlog::SaveIntoContentFolder()
{
    if (!PF_App::gApp)
        return;
    PF_Path folder = PF_App::gApp->UserSupportFilesFolder(nullptr);
    // The user is asked for a content folder once. If there is still none afterwards, the save
    // ends without an alert.
    if (!IsFolder(folder.Buffer())) {
        PF_Message ask(AppMessage::kAskForContentFolder);
        ask.Set("ask", "");
        PF_App::gApp->HandleMessage(&ask);
        folder = PF_App::gApp->UserSupportFilesFolder(nullptr);
        if (!IsFolder(folder.Buffer()))
            return;
    }
    // Where the user's brushes are loaded from: names differ by case here.
    folder.Append("Brushes");
    if (!IsFolder(folder.Buffer()) && !folder.CreateDir(false, false)) {
        // Read straight after the failure, before other calls can overwrite errno.
        const PF_String reason = std::strerror(errno);
        PF_DoAlert(DialogWindow(), 1,
                   AppText("/Dialogs/BrushPicker/SaverFailedCreatingBrushesFolder=Save failed! The brushes folder "
                           "could not be created!"),
                   folder.Buffer(), reason.Buffer(), AppText("/Strings/OK=OK"), nullptr, nullptr);
        return;
    }
    // Uses the same message as the folder chooser's answer, so both ways of saving share one
    // writing path.
    PF_Message save(kSave);
    save.Set("path", folder.Buffer());
    save.Set("reload", true);
    OnMessage_SaveBrush(&save);
}

// The picture (or picture folder) is copied first and the archive refers to
// the copy. A folder not copied whole, or a copy whose archive could not be
// written, is removed again, so that no half-saved brush is left behind.
bool BrushDlog::WriteBrushCopy(const PF_Path& folder)
{
    if (!fBrush)
        return false;
    const std::string name = fSaveName.Buffer();
    PF_Path copy;
    if (IsMultiImage(fBrush)) {
        // A brush of several pictures gets a folder of its own: "Oak", or "Oak.1" if that is
        // taken.
        copy = Joined(folder.Buffer(), name);
        for (int k = 1; !PathIsFree(copy); ++k)
            copy = Joined(folder.Buffer(), name + "." + std::to_string(k));
        if (!copy.CreateDir(false, false))
            return false;
        // One failed picture gives up the whole folder. The new folder starts empty, so
        // FreePlaceFor only has to keep the copied pictures apart from each other.
        for (const PF_Path& picture : BrushPictures(*fBrush))
            if (!CopyPicture(picture, FreePlaceFor(copy, picture))) {
                RemoveCopy(copy);
                return false;
            }
    } else {
        // A brush file whose pictures are all gone is no picture itself.
        if (fBrush->fHasImageList && fBrush->fImagePaths.empty())
            return false;
        // The first listed picture if there is a list, otherwise the brush's own file.
        PF_Path source = !fBrush->fImagePaths.empty() ? fBrush->fImagePaths[0] : fBrush->fPath;
        // Pictures are decoded by the type their names give: a JPEG named
        // ".png" would load as no picture at all.
        const PF_String type = source.Extension();
        // A file without an extension is saved as "png". The number goes before the extension, so
        // a taken "Oak.png" leads to "Oak.0.png".
        const std::string extension = "." + std::string(type.IsEmpty() ? "png" : type.Buffer());
        copy = Joined(folder.Buffer(), name + extension);
        for (int k = 0; !PathIsFree(copy); ++k)
            copy = Joined(folder.Buffer(), name + "." + std::to_string(k) + extension);
        if (!CopyPicture(source, copy))
            return false;
    }
    // Written last, so that the file never names a copy that was not finished.
    if (SaveArchiveBrush(folder.Buffer(), copy))
        return true;
    RemoveCopy(copy);
    return false;
}

bool BrushDlog::SaveArchiveBrush(const char* folder, const PF_Path& brushPath)
{
    if (!fBrush)
        return false;
    // Builds a temporary brush on the copied picture. Its kind and name come from the chosen brush
    // and its settings from the controls, so the loaded brush itself stays unchanged.
    M_Brush brush(brushPath.Buffer(), fBrush->fLoadFlag);
    brush.fName = fBrush->fName;
    brush.fIsColor = fBrush->fIsColor;
    brush.fIsFolder = fBrush->fIsFolder;
    brush.fHasImageList = fBrush->fHasImageList;
    ReadStampSettings(&brush.fAlign, &brush.fJitter, &brush.fAngleDrift, &brush.fSpacing);
    brush.fRandomize = !fMinimizeRandomnessCheck->Value();
    brush.fMergedAlpha = fMergeAlphaCheck->Value();
    brush.fRandomOrder = fRandomOrderCheck->Value();
    brush.fPath = brushPath;
    // One path even for a brush of several pictures, where it is the copied folder; IsMultiImage
    // recognises that case when the brush is loaded again.
    brush.fImagePaths = {brushPath};
    const std::string extension = BrushExtensions().front();
    const std::string name = fSaveName.Buffer();
    // The archive is numbered on its own, with a space: a taken "Oak" gives "Oak 1". Its number
    // can therefore differ from that of the picture it names.
    PF_Path archive = Joined(folder, name + "." + extension);
    for (int k = 1; !PathIsFree(archive); ++k)
        archive = Joined(folder, name + " " + std::to_string(k) + "." + extension);
    return brush.Save(archive.Buffer(), nullptr);
}
