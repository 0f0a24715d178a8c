/*
 * Blends a layer's one-frame actions into its current frame as a preview that can be kept or
 * thrown away. HandleLayerChange drops the old views and BuildContent makes new ones for the
 * selected layer, filling fNames, fWeights, fSliders and fFields side by side, one index per
 * entry. Control messages reach HandleMessage, whose handlers bring sliders and fields into
 * agreement and then call UpdateData(true), which takes its weights from the sliders. That opens a
 * preview when there is none; ApplyBlend turns it into an undo step, CancelOpenPreview takes it
 * back. The preview belongs to fDoc, so it must end before fDoc changes.
 */
#include "poseblenddlog.h"

#include "apptext.h"
#include "fieldnumbers.h"
#include "pf_app.h"
#include "pf_button.h"
#include "pf_colorops.h"
#include "pf_divider.h"
#include "pf_dockingwnd.h"
#include "pf_font.h"
#include "pf_graphics.h"
#include "pf_keys.h"
#include "pf_layoutview.h"
#include "pf_message.h"
#include "pf_messageids.h"
#include "pf_notificationcenter.h"
#include "pf_radiobutton.h"
#include "pf_scrollingview.h"
#include "pf_slider.h"
#include "pf_statictext.h"
#include "pf_textcontrol.h"
#include "pf_wnd.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavolayer.h"
#include "zavomessageids.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

constexpr unsigned int kFollow = FOLLOW_LEFT | FOLLOW_TOP;
// The codes from here to kFieldChanged must stay consecutive: HandleMessage tests them as one
// range to decide whether the layer has to be checked first.
constexpr int kModeOther = 9101;
constexpr int kModeRelative = 9102;
constexpr int kModeAbsolute = 9103;
constexpr int kSliderMoved = 9104;
constexpr int kReset = 9105;
constexpr int kApply = 9106;
constexpr int kFieldChanged = 9107;
// A code added here needs a case in HandleMessage, or the notification falls through to the
// default branch and is passed on to the parent window.
constexpr int kNotifications[] = {ZavoMessageId::kLayerChanged, ZavoMessageId::kCurrentFrameChanged,
                                  AppNotice::kDocumentChanged, ZavoMessageId::kLayerLockChanged,
                                  PF_MessageId::kWindowActivation};

// Halves go away from zero on both sides: 2.5 gives floor(3.0) = 3, and -2.5 gives -floor(3.0) =
// -3.
int RoundHalfAway(double v) { return static_cast<int>(v < 0 ? -std::floor(0.5 - v) : std::floor(v + 0.5)); }

// The one-frame actions the panel blends: not the current action, not a
// smart-bone action. The lengths are measured in one pass over the channels:
// asking each action's length by name would look every name up in every
// channel, and a layer with thousands of actions held the window for seconds
// at each rebuild.
std::vector<PF_String> BlendableMorphs(ZavoLayer* layer)
{
    std::vector<PF_String> names;
    if (!layer)
        return names;
    // Has to run before the loop, which reads the measured lengths by index.
    layer->MeasurePoseDurations();
    // Held as a std::string so that the comparison below is of the text, not of two char pointers.
    const std::string current = layer->CurrentAction();
    for (int i = 0; i < layer->CountActions(); ++i) {
        const char* name = layer->ActionName(i);
        if (layer->PoseDurationAt(i) == 1 && name != current && !layer->IsSmartBoneActionName(name))
            names.emplace_back(name);
    }
    return names;
}

}  // namespace

// Shared by every panel and kept after one closes, so the next panel opens in the mode last
// chosen.
int PoseBlendDlog::gPoseBlendingMode = 2;

PoseBlendDlog::PoseBlendDlog(PF_Wnd* parentWindow, ZavoDoc* doc, ZavoPanel** slot)
    : PF_DockingView(AppText("/Dialogs/PoseBlendDlog/Title=Blend Morphs"), PF_Rect(32, 232, 32, 232), false, 0,
                     parentWindow, "PoseBlendDlog"),
      fParentWindow(parentWindow),
      fSlot(slot),
      fDoc(doc)
{
    // The content is built before the panel starts observing, so the first notification finds the
    // views in place.
    HandleLayerChange();
    PF_NotificationCenter* center = PF_NotificationCenter::DefaultCenter();
    for (int code : kNotifications)
        center->AddObserver(this, code);
}

PoseBlendDlog::~PoseBlendDlog()
{
    // The slot is cleared only while it still points here; after Close fSlot is null and the
    // window's pointer is left alone.
    if (fSlot && *fSlot == this)
        *fSlot = nullptr;
    PF_NotificationCenter::DefaultCenter()->RemoveObserver(this, nullptr);
    // Also ends a preview that is still open, so an unapplied blend does not stay in the document.
    DeletePoseInfo();
}

void PoseBlendDlog::SetDoc(ZavoDoc* doc, bool)
{
    // Being given the same document again must not disturb a running preview or the slider
    // positions.
    if (doc == fDoc)
        return;
    // Must come before the assignment: CancelOpenPreview works on fDoc and would otherwise address
    // the new document.
    CancelOpenPreview();
    fDoc = doc;
    HandleLayerChange();
}

// Whatever the command, a refresh is a full rebuild: an open preview is discarded and the sliders
// start again at 0.
void PoseBlendDlog::Refresh(int) { HandleLayerChange(); }

// The user closed the floating window: the blend is discarded and the panel goes.
void PoseBlendDlog::OnClose() { Close(); }

void PoseBlendDlog::Close()
{
    CancelOpenPreview();
    if (fSlot && *fSlot == this)
        *fSlot = nullptr;
    // Forgotten before Discard, so the destructor does not touch the window's pointer a second
    // time.
    fSlot = nullptr;
    Discard();
}

void PoseBlendDlog::CancelOpenPreview()
{
    // Without a preview this does nothing, so callers need not check first.
    if (!fPreviewing)
        return;
    // Cleared before the document is called, so a call that comes back here during the cancel
    // finds nothing left to undo.
    fPreviewing = false;
    if (!fDoc)
        return;
    fDoc->CancelPreview(true);
    RestoreUnmodifiedDocument();
}

// The window has cancelled the preview on the document itself.
void PoseBlendDlog::ForgetPreview()
{
    if (!fPreviewing)
        return;
    // Unlike CancelOpenPreview this does not call CancelPreview, which would cancel a second time;
    // only the flag and the modified state are left to settle.
    fPreviewing = false;
    if (fDoc)
        RestoreUnmodifiedDocument();
}

// A blend looked at and discarded is no change to the document.
void PoseBlendDlog::RestoreUnmodifiedDocument()
{
    // UpdateData marks the document dirty for each blend, and this takes the mark back. With an
    // undo count of 5 before the preview and 5 now, a clean document becomes clean again; with 6,
    // something else was recorded meanwhile and it stays dirty. Callers must have checked fDoc.
    if (fCleanBeforePreview && fDoc->fUndoCount == fUndoCountBeforePreview) {
        fDoc->fDirty = false;
        fDoc->fModTime = fModTimeBeforePreview;
    }
}

void PoseBlendDlog::DeletePoseInfo()
{
    // The lists hold plain pointers into the content view, so clearing them deletes no view;
    // HandleLayerChange deletes the content afterwards.
    fNames.clear();
    fWeights.clear();
    fSliders.clear();
    fFields.clear();
    CancelOpenPreview();
}

void PoseBlendDlog::HandleLayerChange()
{
    CancelOpenPreview();
    DeletePoseInfo();
    // By now the lists no longer point into the content. The buttons and radio buttons live in it
    // too, so their pointers are reset along with it.
    if (fContent) {
        RemoveChild(fContent);
        delete fContent;
        fContent = nullptr;
        fReset = fApply = nullptr;
        fAbsolute = fRelative = nullptr;
    }
    BuildContent();
    if (PF_DockingWnd* window = FloatingWindow()) {
        // The corner is read before the resize and put back after it, so a rebuild with more or
        // fewer rows leaves the window where the user placed it.
        const PF_Point topLeft = window->GetLocation();
        window->SetContentSize(fContent->Width(), fContent->Height());
        window->MoveTo(topLeft);
    }
    SetShape(fContent->Width(), fContent->Height());
    if (fDoc) {
        // Mode 1 has no radio button of its own and shows as Absolute.
        fRelative->SetValue(gPoseBlendingMode == 2, true, false);
        fAbsolute->SetValue(gPoseBlendingMode != 2, true, false);
        EnableDefaultEntry();
    }
    InitBackground();
    PF_View::Refresh();
}

void PoseBlendDlog::BuildContent()
{
    auto* column = new PF_LayoutView(1, 8, PF_Point(8, 8), kFollow);
    column->PushH(ALIGN_CENTER, 8);
    column->AddChild(new PF_StaticText(AppText("/Dialogs/PoseBlendDlog/Blend:=Blend:"), TEXT_LEFT, kFollow));
    fAbsolute = new PF_RadioButton(AppText("/Dialogs/PoseBlendDlog/AbsoluteBlend=Absolute"), kModeAbsolute, kFollow);
    fRelative = new PF_RadioButton(AppText("/Dialogs/PoseBlendDlog/RelativeToCurrent=Relative to current"),
                                   kModeRelative, kFollow);
    column->AddChild(fAbsolute);
    column->AddChild(fRelative);
    column->Pop();
    column->AddChildWithOptions(new PF_Divider(false, kFollow), ALIGN_FILL, 0);

    // Layer and lock state are taken once per rebuild; later lock changes come in through
    // kLayerLockChanged. Without a document or a selected layer fLayer is null and the morph list
    // is empty.
    fLayer = fDoc ? fDoc->SelLayer() : nullptr;
    fLocked = fLayer && fLayer->IsLocked();
    const std::vector<PF_String> morphs = BlendableMorphs(fLayer);
    if (fDoc && morphs.empty())
        column->AddChild(new PF_StaticText(
            AppText("/Dialogs/PoseBlendDlog/NoBlendableMorphs=There are no blendable morphs for this layer."),
            TEXT_LEFT, kFollow));
    if (fDoc && !morphs.empty()) {
        // Entry 0 shifts the morphs by one: three morphs make four entries, and morph i of the
        // list has slider and field i + 1.
        fNames.emplace_back("");
        fNames.insert(fNames.end(), morphs.begin(), morphs.end());
        fWeights.assign(fNames.size(), 0.0f);
        // Scales a 20 pixel row, meant for a font height of 11, to the font in use: a height of 13
        // gives 23.6, rounded to 24. Without a font 11 is assumed.
        const int rowHeight = RoundHalfAway((PF_App::gRegularFont ? PF_App::gRegularFont->FontHeight() : 11) / 11.0 * 20.0);
        const int k = static_cast<int>(morphs.size());
        // There are k + 1 rows. Three morphs get room for 5, one to spare; ten fill the 11 shown
        // exactly, and from eleven on the list scrolls.
        const int shownRows = k < 10 ? k + 2 : 11;
        auto* rows = new PF_LayoutView(0, 8, PF_Point(4, 4), kFollow);
        rows->PushV(ALIGN_LEFT, 8);
        for (size_t i = 0; i < fNames.size(); ++i) {
            const char* label = i == 0 ? AppText("/Dialogs/PoseBlendDlog/Default=Default") : fNames[i].Buffer();
            auto* name = new PF_StaticText(label, TEXT_LEFT, kFollow);
            name->SetShapeForced(name->Width(), rowHeight);
            rows->AddChild(name);
        }
        rows->Pop();
        rows->PushV(ALIGN_LEFT, 8);
        for (size_t i = 0; i < fNames.size(); ++i) {
            rows->PushH(ALIGN_CENTER, 4);
            auto* slider = new PF_Slider(400, false, true, kSliderMoved, kFollow);
            // The range depends on the mode at build time, so SetMode has to set it again when the
            // mode changes.
            slider->SetRange(SliderMinimum(), SliderMaximum());
            slider->SetNumTicks(4);
            slider->SetValue(0, false, false);
            auto* field = new PF_TextControl(0, "0000", kFieldChanged, PF_TextControl::FIELD_INT, kFollow);
            field->SetValue("0", false, false);
            rows->AddChild(slider);
            rows->AddChild(field);
            rows->AddChild(new PF_StaticText("%", TEXT_LEFT, kFollow));
            rows->Pop();
            fSliders.push_back(slider);
            fFields.push_back(field);
        }
        rows->Pop();
        // The rows need their final size before the scroller works out its bars from them.
        rows->DoLayout();
        auto* scroller =
            new PF_ScrollingView(644, shownRows * (rowHeight + 8) + 8, kFollow, PF_ScrollingView::kVerticalBar);
        scroller->fScrolledView = rows;
        scroller->fClipView->AddChild(rows);
        scroller->UpdateScrollbars();
        column->AddChild(scroller);
    }
    column->PushH(ALIGN_RIGHT, 8);
    fReset = new PF_Button(AppText("/Dialogs/PoseBlendDlog/Reset=Reset"), kReset, 64, false, kFollow);
    fApply = new PF_Button(AppText("/Dialogs/PoseBlendDlog/Apply=Apply"), kApply, 64, true, kFollow);
    column->AddChild(fReset);
    column->AddChild(fApply);
    column->Pop();
    column->DoLayout();
    fContent = column;
    AddChild(column);
    // Two or more names also mean that fDoc is set, as the names are filled only with a document,
    // so it can be used unchecked here.
    if (fNames.size() >= 2) {
        EnableControls(fDoc->CurrentFrame() != 0);
    } else {
        for (PF_View* view : std::initializer_list<PF_View*>{fReset, fApply, fAbsolute, fRelative})
            view->Enable(false);
    }
}

// Slider 1 stands for the whole set. Slider 0 cannot, as it is also off whenever the mode is not
// 0.
bool PoseBlendDlog::FirstMorphEnabled() const { return fSliders.size() >= 2 && fSliders[1]->IsEnabled(); }

void PoseBlendDlog::EnableDefaultEntry()
{
    // While the morphs are off, because of a lock or frame 0, the default entry has to stay off as
    // well.
    if (!FirstMorphEnabled())
        return;
    fSliders[0]->Enable(gPoseBlendingMode == 0);
    fFields[0]->Enable(gPoseBlendingMode == 0);
}

void PoseBlendDlog::EnableControls(bool enable)
{
    // A locked layer overrides the caller's wish, so callers need to judge only the frame.
    enable = enable && !fLocked;
    if (fNames.size() <= 1)
        return;
    for (size_t i = 0; i < fSliders.size(); ++i) {
        fSliders[i]->Enable(enable);
        fFields[i]->Enable(enable);
    }
    // The loop has just switched entry 0 on with the others. This switches it off again unless the
    // mode is 0, and must follow the loop because it looks at slider 1.
    if (enable)
        EnableDefaultEntry();
    for (PF_View* view : std::initializer_list<PF_View*>{fApply, fReset, fAbsolute, fRelative})
        view->Enable(enable);
}

void PoseBlendDlog::UpdateData(bool fromControls)
{
    if (!fromControls) {
        if (fRelative && fAbsolute) {
            fRelative->SetValue(gPoseBlendingMode == 2, true, false);
            fAbsolute->SetValue(gPoseBlendingMode != 2, true, false);
        }
        EnableDefaultEntry();
        return;
    }
    // Disabled morphs mean a locked layer or frame 0, and then no preview may begin.
    if (!fDoc || !fLayer || fNames.size() < 2 || !FirstMorphEnabled())
        return;
    for (size_t i = 0; i < fSliders.size(); ++i) {
        // Percent to factor: 150 becomes 1.5 and -200 becomes -2.0. Mode 0 also keeps the factor
        // within 0 and 1.
        float weight = fSliders[i]->Value() / 100.0f;
        if (gPoseBlendingMode == 0)
            weight = std::clamp(weight, 0.0f, 1.0f);
        fWeights[i] = weight;
    }
    if (!fPreviewing) {
        // Recorded before SetDirty below and only when no preview runs; a second slider move would
        // otherwise record the document as already modified.
        fCleanBeforePreview = !fDoc->fDirty;
        fModTimeBeforePreview = fDoc->fModTime;
        fUndoCountBeforePreview = fDoc->fUndoCount;
    }
    // Every blend starts from the layer as it was when the preview began. The
    // previous blend is taken back in memory while the document can do so; a
    // new preview, which writes the whole layer out, only when it cannot.
    if (!fPreviewing || !fDoc->RevertPreviewChannels()) {
        // Does nothing on the first blend. When the old preview could not be reverted, it removes
        // that one before the next begins, so blends do not pile up.
        CancelOpenPreview();
        fDoc->BeginPreviewingChanges(fLayer);
        fPreviewing = true;
    }
    fDoc->SetDirty();
    // Kept in a local, as the document is sent to frame 0 and then back to this frame once the
    // channels have changed.
    const int frame = fDoc->CurrentFrame();
    fLayer->BlendPosesWithMode(frame, gPoseBlendingMode, static_cast<int>(fNames.size()), fNames.data(),
                               fWeights.data(), nullptr, fDoc->PreviewChannels());
    fDoc->SetCurFrame(0, false, kMuteHonoured);
    fDoc->SetCurFrame(frame, false, kMuteHonoured);
}

void PoseBlendDlog::SetMode(int what)
{
    if (fNames.size() > 1)
        fSliders[0]->Enable(what == kModeAbsolute);
    // The mode has to change before the loop, since SliderMinimum and SliderMaximum read it. The
    // values go back to 0, as -150 from the relative range has no place between 0 and 100.
    gPoseBlendingMode = what == kModeOther ? 1 : what == kModeRelative ? 2 : 0;
    for (size_t i = 0; i < fSliders.size(); ++i) {
        fSliders[i]->SetRange(SliderMinimum(), SliderMaximum());
        fSliders[i]->SetValue(0, true, false);
        fFields[i]->SetValue("0", true, false);
    }
    // The first call brings the radio buttons and entry 0 in line with the mode, the second blends
    // with the zero weights.
    UpdateData(false);
    UpdateData(true);
    PF_View::Refresh();
    TellParent(AppMessage::kRedrawViews);  // the neutral blend shows at once
}

void PoseBlendDlog::SliderMoved()
{
    // A drag moves one slider: only its field is written and redrawn; one
    // being edited is always written, as its text may not be taken in yet.
    for (size_t i = 0; i < fSliders.size(); ++i) {
        const std::string value = std::to_string(fSliders[i]->Value());
        if (fFields[i]->NativeField() || std::strcmp(fFields[i]->Value(), value.c_str()) != 0)
            fFields[i]->SetValue(value.c_str(), true, false);
    }
    // All the weights are read again even if one slider moved, because each blend starts from the
    // unblended layer.
    UpdateData(true);
    TellParent(AppMessage::kRedrawViews);
}

void PoseBlendDlog::ResetSliders()
{
    for (size_t i = 0; i < fSliders.size(); ++i) {
        fSliders[i]->SetValue(0, true, false);
        fFields[i]->SetValue("0", true, false);
    }
    UpdateData(true);
    TellParent(AppMessage::kRedrawViews);
    // Has to be last: UpdateData(true) above opens a preview if there is none, and this removes it
    // so that nothing stays pending.
    CancelOpenPreview();
}

void PoseBlendDlog::ApplyBlend()
{
    // Text still being typed must reach the sliders through FieldChanged first; SliderMoved writes
    // slider values into the fields and would overwrite it.
    for (PF_TextControl* field : fFields)
        field->SendMessageIfTextChanged();
    SliderMoved();
    // Still false if UpdateData refused to blend, on a locked layer or at frame 0; then there is
    // nothing to keep.
    if (fPreviewing && fDoc) {
        fDoc->SetDirty();
        fDoc->ConvertPreviewToUndo();
        // From here on the blend belongs to the document. The flag must be down before the refresh
        // and the reset below, both of which can lead to CancelOpenPreview.
        fPreviewing = false;
    }
    TellParent(AppMessage::kRefreshPanels);
    ResetSliders();
}

void PoseBlendDlog::FieldChanged()
{
    for (size_t i = 0; i < fFields.size(); ++i) {
        const int value = FieldNumbers::IntOf(fFields[i]);
        // Typing 250 in relative mode leaves 200, and -5 in absolute mode leaves 0. The slider
        // gets the kept value, as the blend is computed from the sliders.
        const int kept = std::clamp(value, SliderMinimum(), SliderMaximum());
        if (kept != value)
            fFields[i]->SetValue(kept, true, false);
        fSliders[i]->SetValue(kept, true, false);
    }
    UpdateData(true);
    PF_View::Refresh();
    TellParent(AppMessage::kRedrawViews);  // the typed blend shows at once, as a dragged one does
}

void PoseBlendDlog::TellParent(int what)
{
    if (fParentWindow) {
        PF_Message message(what);
        fParentWindow->HandleMessage(&message);
    }
}

// A script or an undo may take the layer out of the document before the
// panel hears of it: the panel is rebuilt on the current layer first, as
// blending the one that went would reach what is no longer there.
bool PoseBlendDlog::LayerLeftDocument() const { return fLayer && fDoc && !fDoc->IsLayerValid(fLayer); }

void PoseBlendDlog::HandleMessage(PF_Message* message)
{
    const int what = message->fWhat;
    // Null when the message names no document, which then equals fDoc for a panel that has none.
    const void* doc = message->HasKey("ZavoDoc") ? message->GetPtr("ZavoDoc") : nullptr;
    // These messages can blend or cancel on fLayer, so a layer that has gone must be replaced
    // before they are handled.
    const bool acts = (what >= kModeOther && what <= kFieldChanged) || what == PF_MessageId::kWindowActivation;
    if (acts && LayerLeftDocument())
        HandleLayerChange();
    switch (what) {
    case kModeOther:
    case kModeRelative:
    case kModeAbsolute:
        SetMode(what);
        return;
    case kSliderMoved:
        SliderMoved();
        return;
    case kReset:
        ResetSliders();
        return;
    case kApply:
        ApplyBlend();
        return;
    case kFieldChanged:
        FieldChanged();
        return;
    case AppNotice::kDocumentChanged:
        // Cancelled on the old document before the pointer changes. Unlike SetDoc this rebuilds
        // even for the same document, and a null one leaves an empty panel.
        CancelOpenPreview();
        fDoc = static_cast<ZavoDoc*>(const_cast<void*>(doc));
        HandleLayerChange();
        return;
    case ZavoMessageId::kLayerChanged:
        if (doc == fDoc)
            HandleLayerChange();
        return;
    case ZavoMessageId::kLayerLockChanged:
        // The last test keeps a null layer in the message from matching a panel that shows none.
        if (message->HasKey("ZavoLayer") && message->GetPtr("ZavoLayer") == fLayer && fLayer) {
            // Unlocking at frame 0 enables nothing: a blend there would rewrite the default pose.
            fLocked = fLayer->IsLocked();
            EnableControls(fDoc && fDoc->CurrentFrame() != 0);
        }
        return;
    case ZavoMessageId::kCurrentFrameChanged:
        if (doc == fDoc && fDoc)
            EnableControls(fDoc->CurrentFrame() != 0);
        return;
    case PF_MessageId::kWindowActivation: {
        PF_Wnd* window = FloatingWindow();
        if (!window || !message->HasKey("Window") || message->GetPtr("Window") != window)
            return;
        const bool active = message->HasKey("Activate") && message->GetBool("Activate");
        // Leaving the window discards the preview but not the slider positions, so coming back
        // blends them again.
        if (active && fNames.size() >= 2) {
            SliderMoved();
        } else if (!active) {
            CancelOpenPreview();
            TellParent(AppMessage::kRedrawViews);
        }
        return;
    }
    default:
        if (fParentWindow)
            fParentWindow->HandleMessage(message);
    }
}

void PoseBlendDlog::OnKeyDown(int key, unsigned int modifiers, int plainKey)
{
    if (key == PF_Key::Return) {
        PF_Layer* layer = Layer();
        PF_View* focus = layer ? layer->FocusView() : nullptr;
        // The panel answers true to AcceptsReturnKey itself, so without the test against this it
        // would hand the key to itself without end.
        if (focus && focus != this && focus->AcceptsReturnKey()) {
            focus->OnKeyDown(key, modifiers, plainKey);  // a field that takes Return keeps it
            return;
        }
        if (fApply)
            fApply->SimulateMouseDownInButton(false);
    } else if (key == PF_Key::Escape || ((modifiers & PF_Modifier::Command) && key == '.')) {
        if (fReset)
            fReset->SimulateMouseDownInButton(false);
    }
}

void PoseBlendDlog::InitBackground()
{
    if (PF_Graphics* g = ViewGraphics()) {
        // Filled before the base class draws, so that its drawing is not covered.
        g->SetColor(PF_ColorOps::WindowBackground);
        g->FillRect(PF_Rect(0, 0, Width() - 1, Height() - 1));
    }
    PF_DockingView::InitBackground();
}
