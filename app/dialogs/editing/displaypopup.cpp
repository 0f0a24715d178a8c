/*
 * Shows the current quality flags as tick boxes beside five preset buttons and applies each click
 * at once. A click on either ends in Store, which writes the flags to the current view, the
 * application-wide setting or both, and then in RefreshOwner, which has the owner window redraw.
 * UpdateData(false) goes the other way and sets the boxes from what is stored.
 */
#include "displaypopup.h"

#include "apptext.h"
#include "pf_box.h"
#include "pf_button.h"
#include "pf_checkbox.h"
#include "pf_divider.h"
#include "pf_layoutview.h"
#include "pf_message.h"
#include "pf_wnd.h"
#include "zavocommands.h"
#include "zavoglobals.h"

namespace {

constexpr unsigned int kFollow = FOLLOW_LEFT | FOLLOW_TOP;
// The quality boxes and the GPU box share this message, so BoxChanged cannot tell which one was
// clicked and reads them all again.
constexpr int kBoxChanged = 4006;

// The order must match kBits, since box i takes label i and bit i. Transparency must also stay at
// index 7, which kTransparencyBox names.
constexpr const char* kBoxLabels[DisplayPopup::kQualityBoxes] = {
    "/Popups/DisplayQuality/Paths=Paths",
    "/Popups/DisplayQuality/Fills=Fills",
    "/Popups/DisplayQuality/Strokes=Strokes",
    "/Popups/DisplayQuality/ShapeEffects=Shape effects",
    "/Popups/DisplayQuality/Images=Images",
    "/Popups/DisplayQuality/SmoothImages=Smooth images",
    "/Popups/DisplayQuality/Masking=Masking",
    "/Popups/DisplayQuality/Transparency=Transparency",
    "/Popups/DisplayQuality/Brushes=Brushes",
    "/Popups/DisplayQuality/Labels=Labels",
    "/Popups/DisplayQuality/FadeUnselectedLayers=Fade unselected layers",
    "/Popups/DisplayQuality/Antialiasing=Antialiasing",
};

struct Preset {
    const char* label;
    int message;
    int flags;
};

// The preset messages must stay consecutive, as HandleMessage tests for the range from the first
// to the last.
constexpr int kWireframePreset = 4001;
constexpr int kLowPreset = 4002;
constexpr int kMediumPreset = 4003;
constexpr int kHighPreset = 4004;
constexpr int kPreviewPreset = 4005;

// The flags are sums of kBits values. Low is 22 = 0x2 + 0x4 + 0x10, which ticks Paths, Fills and
// Images; Preview is High without the 0x2 of Paths.
constexpr Preset kPresets[] = {
    {"/Popups/DisplayQuality/Wireframe=Wireframe", kWireframePreset, 2},
    {"/Popups/DisplayQuality/Low=Low", kLowPreset, 22},
    {"/Popups/DisplayQuality/Medium=Medium", kMediumPreset, 110},
    {"/Popups/DisplayQuality/High=High", kHighPreset, 1774},
    {"/Popups/DisplayQuality/Preview=Preview", kPreviewPreset, 1772},
};

}  // namespace

DisplayPopup::DisplayPopup(std::unique_ptr<Views> views)
    : PF_Dialog(AppText("/Popups/DisplayQuality/Title=Display Quality"), nullptr), fViews(std::move(views))
{
    // The presets in a column beside the boxes they set.
    auto* row = new PF_LayoutView(0, 8, PF_Point(8, 8), kFollow);
    row->Push(1, ALIGN_CENTER, 8, PF_Point(0, 0));
    for (const Preset& preset : kPresets)
        row->AddChild(new PF_Button(AppText(preset.label), preset.message, 0, false, kFollow));
    row->Pop();
    auto* box = new PF_Box(AppText("/Popups/DisplayQuality/Details=Details:"), kFollow);
    auto* details = new PF_LayoutView(1, 0, PF_Point(8, 8), kFollow);
    for (int i = 0; i < kQualityBoxes; ++i) {
        fBoxes[i] = new PF_CheckBox(AppText(kBoxLabels[i]), kBoxChanged, kFollow);
        details->AddChild(fBoxes[i]);
    }
    details->AddChildWithOptions(new PF_Divider(false, kFollow), ALIGN_FILL, 0);
    fGPU = new PF_CheckBox(AppText("/Popups/DisplayQuality/GPUAcceleration=GPU acceleration"), kBoxChanged, kFollow);
    details->AddChild(fGPU);
    box->AddChild(details);
    row->AddChild(box);
    row->DoLayout();
    AddChild(row);
}

void DisplayPopup::HandleMessage(PF_Message* message)
{
    const int what = message->fWhat;
    if (what >= kWireframePreset && what <= kPreviewPreset) {
        ApplyPreset(what);
        return;
    }
    if (what == kBoxChanged) {
        BoxChanged();
        return;
    }
    if (what == kCancel) {
        ClosePopup();  // every change is stored already: nothing to put back
        return;
    }
    // Other messages go to the owner window and not to PF_Dialog; without an owner they are
    // dropped.
    if (PF_Wnd* owner = fViews ? fViews->OwnerWindow() : nullptr)
        owner->HandleMessage(message);
}

// A view of its own keeps the flags; the application-wide setting follows
// while that view is the only one.
void DisplayPopup::Store(int flags)
{
    if (fViews && fViews->HasCurrentView()) {
        fViews->SetCurrentViewFlags(static_cast<unsigned int>(flags));
        // With a second view open the two may differ, so the application-wide flags stay as they
        // were.
        if (!fViews->HasSecondView())
            ZavoGlobals::QualityFlags = flags;
        return;
    }
    ZavoGlobals::QualityFlags = flags;
}

void DisplayPopup::ApplyPreset(int what)
{
    for (const Preset& preset : kPresets) {
        if (preset.message == what)
            Store(preset.flags);
    }
    // The preset changed the stored flags behind the boxes, so the boxes are loaded again.
    UpdateData(false);
    RefreshOwner();
}

void DisplayPopup::BoxChanged()
{
    // No box carries bit 0x1. It is cleared here because Store leaves the application-wide flags
    // alone while a second view is open.
    ZavoGlobals::QualityFlags &= ~0x1;
    int flags = 0;
    for (int i = 0; i < kQualityBoxes; ++i) {
        if (fBoxes[i]->Value())
            flags |= kBits[i];
    }
    fFlags = flags;
    Store(flags);
    const bool gpu = fGPU->Value();
    // The comparison must come before the assignment below. Only a real switch changes the state
    // of the Transparency box, and so needs the reload.
    const bool switched = gpu != ZavoGlobals::OpenGLEnabled;
    ZavoGlobals::OpenGLEnabled = gpu;
    if (switched)
        UpdateData(false);
    RefreshOwner();
}

void DisplayPopup::UpdateData(bool save)
{
    if (save)
        return;
    fFlags = fViews && fViews->HasCurrentView() ? static_cast<int>(fViews->CurrentViewFlags()) : ZavoGlobals::QualityFlags;
    for (int i = 0; i < kQualityBoxes; ++i)
        fBoxes[i]->SetValue((fFlags & kBits[i]) != 0, true, false);
    const bool gpu = ZavoGlobals::OpenGLEnabled;
    fBoxes[kTransparencyBox]->Enable(!gpu);
    // With GPU acceleration on, this box shows ticked and locked whatever the stored bit says.
    // fFlags keeps the stored value until the next box change, which reads the tick and adds 0x80.
    if (gpu)
        fBoxes[kTransparencyBox]->SetValue(true, true, false);
    fGPU->SetValue(gpu, true, false);
    fGPU->Enable(!ZavoGlobals::DisableAllOpenGL);
}

void DisplayPopup::RefreshOwner()
{
    if (PF_Wnd* owner = fViews ? fViews->OwnerWindow() : nullptr) {
        PF_Message refresh(MainCommand::kRedrawBackground);
        owner->HandleMessage(&refresh);
    }
}
