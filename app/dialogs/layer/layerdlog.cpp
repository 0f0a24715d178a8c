// LayerDlog: the frame of tabs, opening and closing, validation, and the one
// undo step in which every selected layer is written.
#include "layerdlog.h"

#include "apptext.h"
#include "heldlayer.h"
#include "imagelayer.h"
#include "layerwnd.h"
#include "noisepreview.h"
#include "pf_audioextractor.h"
#include "pf_anglewidget.h"
#include "pf_beep.h"
#include "pf_button.h"
#include "pf_checkbox.h"
#include "pf_colorswatch.h"
#include "pf_deletionwatch.h"
#include "pf_dynamictext.h"
#include "pf_layoutview.h"
#include "pf_message.h"
#include "pf_smartalert.h"
#include "pf_notificationcenter.h"
#include "pf_numbertext.h"
#include "pf_menu.h"
#include "pf_popupmenu.h"
#include "pf_progressdialog.h"
#include "pf_radiobutton.h"
#include "pf_statictext.h"
#include "pf_tabview.h"
#include "pf_textcontrol.h"
#include "pf_textcontrolconfig.h"
#include "pf_wnd.h"
#include "grouplayer.h"
#include "textfont.h"
#include "textlayer.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavolayer.h"
#include "zavomessageids.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>

namespace {

constexpr unsigned int kFollow = FOLLOW_LEFT | FOLLOW_TOP;
constexpr float kTextLimit = 1000000.0f;

struct TabEntry {
    const char* title;
    const char* copyAll;
};

// In LayerDlog::Tab order.
constexpr TabEntry kTabs[LayerDlog::kTabKinds] = {
    {"/Dialogs/LayerSettings/General=General",
     "/Dialogs/LayerSettings/GeneralTab/CopyAllSettingsToOtherLayers=Copy all General settings to other selected "
     "layers (except Name)"},
    {"/Dialogs/LayerSettings/Shadows=Shadows",
     "/Dialogs/LayerSettings/ShadowTab/CopyAllSettingsToOtherLayers=Copy all Shadow settings to other selected layers"},
    {"/Dialogs/LayerSettings/MotionBlur=Motion Blur",
     "/Dialogs/LayerSettings/MotionBlurTab/CopyAllSettingsToOtherLayers=Copy all Motion Blur settings to other "
     "selected layers"},
    {"/Dialogs/LayerSettings/Masking=Masking",
     "/Dialogs/LayerSettings/MaskingTab/CopyAllSettingsToOtherLayers=Copy all Masking settings to other selected "
     "layers"},
    {"/Dialogs/LayerSettings/Physics=Physics",
     "/Dialogs/LayerSettings/PhysicsTab/CopyAllSettingsToOtherLayers=Copy all Physics settings to other selected "
     "layers"},
    {"/Dialogs/LayerSettings/Vectors=Vectors",
     "/Dialogs/LayerSettings/VectorTab/CopyAllSettingsToOtherLayers=Copy all Vector settings to other selected layers"},
    {"/Dialogs/LayerSettings/DepthSort=Depth Sort",
     "/Dialogs/LayerSettings/GroupTab/CopyAllSettingsToOtherLayers=Copy all Group settings to other selected layers"},
    {"/Dialogs/LayerSettings/Bones=Bones",
     "/Dialogs/LayerSettings/BoneTab/CopyAllSettingsToOtherLayers=Copy all Bone settings to other selected layers"},
    {"/Dialogs/LayerSettings/Image=Image",
     "/Dialogs/LayerSettings/ImageTab/CopyAllSettingsToOtherLayers=Copy all Image settings to other selected layers "
     "(except Source Image)"},
    {"/Dialogs/LayerSettings/Switch=Switch",
     "/Dialogs/LayerSettings/SwitchTab/CopyAllSettingsToOtherLayers=Copy all Switch settings to other selected layers"},
    {"/Dialogs/LayerSettings/Particles=Particles",
     "/Dialogs/LayerSettings/ParticleTab/CopyAllSettingsToOtherLayers=Copy all Particle settings to other selected "
     "layers"},
    {"/Dialogs/LayerSettings/Note=Note",
     "/Dialogs/LayerSettings/NoteTab/CopyAllSettingsToOtherLayers=Copy all Note settings to other selected layers"},
    {"/Dialogs/LayerSettings/3D=3D Options",
     "/Dialogs/LayerSettings/3DTab/CopyAllSettingsToOtherLayers=Copy all 3D settings to other selected layers"},
    {"/Dialogs/LayerSettings/Audio=Audio",
     "/Dialogs/LayerSettings/AudioTab/CopyAllSettingsToOtherLayers=Copy all Audio settings to other selected layers "
     "(except Source Audio"},
    {"/Dialogs/LayerSettings/Patch=Patch",
     "/Dialogs/LayerSettings/PatchTab/CopyAllSettingsToOtherLayers=Copy all Patch settings to other selected layers"},
    {"/Dialogs/LayerSettings/Text=Text",
     "/Dialogs/LayerSettings/TextTab/CopyAllSettingsToOtherLayers=Copy all Text settings to other selected layers "
     "(except Text)"},
};

constexpr int kObserved[] = {ZavoMessageId::kLayerChanged,     ZavoMessageId::kLayerLockChanged,
                             AppNotice::kDocumentChanged,  AppNotice::kCommandsRefreshed,
                             ZavoMessageId::kLayerNameChanged, AppNotice::kSelectionCountChanged,
                             AppNotice::kLayerDuplicated,  ZavoMessageId::kUndoAboutToApply};

// The tick that follows the notices held while the mouth-shape tool worked;
// below the controls, as the sibling menus may run on past the last one.
constexpr int kFollowHeldNotices = 5999;

const char* const kMultipleLayers = "/Dialogs/LayerSettings/MultipleLayersAreSelected=Multiple layers are selected - "
                                    "Changes will be applied to all, as applicable";

// The text of a "key=English" literal as the string table gives it.
PF_String LiteralText(const char* literal)
{
    return AppText(literal);
}

// A field `width` pixels wide, with its label before it when there is one.
PF_TextControl* NewField(const char* label, unsigned int fieldType, int message, int width)
{
    PF_TextControlConfig config;
    config.fWidth = width;
    config.fMessage = message;
    config.fFieldType = fieldType;
    if (label)
        config.fLabel = label;
    return new PF_TextControl(config, kFollow);
}

}  // namespace

std::function<std::unique_ptr<LayerDlogTextPage>(ZavoDoc*, ZavoLayer*)> LayerDlog::sMakeTextPage;

// --- Opening ---

void LayerDlog::OpenFromPanel(LayerWnd* panel, ZavoDoc* doc)
{
    ZavoLayer* layer = doc ? doc->SelLayer() : nullptr;
    if (!panel || !layer)
        return;
    PF_Wnd* owner = panel->Layer() ? panel->Layer()->Window() : nullptr;
    const HeldLayer held(doc, layer);
    const PF_DeletionWatch panelWatch(static_cast<PF_View*>(panel));
    const bool edit = CheckFontOf(layer, owner, true);
    if (panelWatch.Gone())
        return;
    // The window goes on under the question: the panel may have closed, the
    // document may have closed or the layer gone by a script or an undo, and
    // the dialog would edit either.
    const bool asked = panel->Doc() == doc && held.Get() == layer && doc->SelLayer() == layer;
    // The open dialog is asked for only after the alert, which it may not have outlived.
    auto* open = dynamic_cast<LayerDlog*>(panel->LayerSettingsDialog());
    if (!edit) {
        if (open)
            open->DismissDialog();
        return;
    }
    if (!asked)
        return;
    panel->SendMessage(MainCommand::kPlayStop);
    if (open) {
        if (open->DialogWindow())
            open->DialogWindow()->BringToFront();
        return;
    }
    panel->EmptySoundMixer();
    auto* dialog = new LayerDlog(owner, doc);
    dialog->DecodeSoundsWith(panel->SoundDecoder());
    dialog->DecodePicturesWith(panel->PictureDecoder());
    dialog->FollowHeldQuitWith(panel->HeldQuitFollower());
    dialog->EmptySoundMixerWith(panel->SoundMixerEmptier());
    dialog->ReadBehind(panel->OwnerWindow());
    panel->RememberLayerSettings(dialog);
    dialog->DoModeless(false);
}

LayerDlog::LayerDlog(PF_Wnd* owner, ZavoDoc* doc)
    : PF_Dialog(AppText("/Dialogs/LayerSettings/Title=Layer Settings"), owner)
{
    fWindowName = "LayerDlog";
    fDoc = doc;
    if (ZavoLayer* layer = doc ? doc->SelLayer() : nullptr)
        fReferenceUUID = layer->UUID();
    fTabIndex.fill(-1);
    InitDisplay();
    PF_NotificationCenter* center = PF_NotificationCenter::DefaultCenter();
    for (int code : kObserved)
        center->AddObserver(this, code);
}

LayerDlog::~LayerDlog()
{
    PF_NotificationCenter::DefaultCenter()->RemoveObserver(this, nullptr);
    if (PF_Wnd* window = Window(); window && fHeldNoticesTimer)
        window->KillTimer(fHeldNoticesTimer);
    EndToonPreview();
}

// The reference layer is the current layer unless the current layer changed
// since: layers of a damaged file may share a UUID, and the current one is
// the one the dialog shows.
ZavoLayer* LayerDlog::ReferenceLayer() const
{
    if (!fDoc)
        return nullptr;
    // The document's current layer may be one deleted behind the dialog's
    // back: it is read only while the document still holds it.
    if (ZavoLayer* current = fDoc->SelLayer(); StillHeld(current) && fReferenceUUID == current->UUID())
        return current;
    if (fReferenceUUID.IsEmpty())
        return nullptr;
    return fDoc->LayerByUUID(fReferenceUUID.Buffer());
}

ZavoLayer* LayerDlog::Resolve(const ListedLayer& listed) const
{
    if (!fDoc)
        return nullptr;
    if (fDoc->IsLayerValid(listed.layer) && listed.uuid == listed.layer->UUID())
        return listed.layer;
    return fDoc->LayerByUUID(listed.uuid.Buffer());
}

// --- Building ---

void LayerDlog::RemoveContent()
{
    fRebuilding = true;
    if (fNoisePreview)
        fNoisePreview->Stop();
    fTextPage.reset();
    RemoveChild(fContent);
    delete fContent;
    fContent = nullptr;
    fTabView = nullptr;
    fApplyButton = nullptr;
    fMultipleLine = nullptr;
    fNoisePreview = nullptr;
    fTextView = nullptr;
    fDefaultButton = fCancelButton = nullptr;
    PF_Dialog::fApplyButton = nullptr;
    fFocusView = nullptr;
    fRules.clear();
    fNamed.clear();
    fTabIndex.fill(-1);
    fCopyAll.fill(nullptr);
    ClearTabControls();
    fFilledBeforeOpening = false;
    fRebuilding = false;
}

void LayerDlog::InitDisplay()
{
    if (fContent) {
        SetFocus(nullptr);
        RemoveContent();
        RelayoutWindow();
        if (fContent)
            return;  // laying out built it again
    }
    ZavoLayer* layer = ReferenceLayer();
    if (!layer) {
        FitWindow();
        if (DialogWindow())
            UpdateData(false);
        return;
    }
    fSeveralSelected = fDoc->CountSelectedLayers(nullptr) > 1;
    fContent = new PF_LayoutView(1, 8, PF_Point(8, 8), kFollow);
    fTabView = new PF_TabView(kFollow, 0, 0);
    AddTabs(layer);
    fContent->AddChildWithOptions(fTabView, ALIGN_FILL, 0);
    BuildButtons(fContent);
    AddChild(fContent);
    FitWindow();
    FollowLock();
    if (DialogWindow())
        UpdateData(false);
    if (fTabIndex[kTextTab] >= 0)
        fTabView->ActivateTab(fTabIndex[kTextTab]);
}

void LayerDlog::FitWindow()
{
    DoLayout();
    if (PF_Wnd* window = DialogWindow()) {
        const PF_Rect frame = Frame();
        window->SetContentSize(frame.right - frame.left + 1, frame.bottom - frame.top + 1);
        RelayoutWindow();
    }
}

void LayerDlog::AddTabs(ZavoLayer* layer)
{
    const int type = layer->LayerType();
    GeneralTab();
    if (DrawsEffects(layer)) {
        ShadowTab();
        BuildMotionBlurTab();
    }
    if (WantsMaskingTab(layer))
        BuildMaskingTab(layer);
    if (WantsPhysicsTab(layer))
        BuildPhysicsTab(layer);
    if (type == LT_VECTOR)
        BuildVectorTab();
    if (type == LT_GROUP || type == LT_BONE)
        BuildDepthSortTab();
    if (type == LT_BONE || type == LT_SWITCH)
        BuildBonesTab();
    if (type == LT_IMAGE)
        BuildImageTab(layer);
    if (type == LT_SWITCH)
        BuildSwitchTab();
    if (type == LT_PARTICLE)
        BuildParticleTab();
    if (type == LT_NOTE)
        BuildNoteTab();
    if (type == LT_3D || type == LT_VECTOR)
        Build3DTab(layer);
    if (WantsAudioTab(layer))
        BuildAudioTab(layer);
    if (type == LT_PATCH)
        BuildPatchTab();
    if (type == LT_TEXT)
        BuildTextTab(layer);
}

PF_LayoutView* LayerDlog::NewPage(Tab tab)
{
    fBuildingTab = tab;
    fTabIndex[tab] = fTabView->TabCount();
    auto* page = new PF_LayoutView(1, 8, PF_Point(8, 8), kFollow);
    fTabView->_AddTab(AppText(kTabs[tab].title), page, nullptr, nullptr);
    return page;
}

void LayerDlog::AddCopyAllBox(PF_LayoutView* page)
{
    if (!fSeveralSelected)
        return;
    auto* box = new PF_CheckBox(AppText(kTabs[fBuildingTab].copyAll), 0, kFollow);
    page->AddChild(box);
    fCopyAll[fBuildingTab] = box;
}

PF_TextControl* LayerDlog::AddNumberField(PF_LayoutView* column, const char* label, unsigned int fieldType,
                                          FieldRule rule, int message, int width)
{
    rule.field = AddPlainField(column, label, fieldType, message, width);
    fRules.push_back(rule);
    return rule.field;
}

PF_TextControl* LayerDlog::AddPlainField(PF_LayoutView* column, const char* label, unsigned int fieldType,
                                         int message, int width)
{
    auto* field = NewField(LiteralText(label).Buffer(), fieldType, message, width);
    column->AddChild(field);
    Remember(label, field);
    return field;
}

PF_TextControl* LayerDlog::AddFieldBelowLabel(PF_LayoutView* row, const char* label, unsigned int fieldType,
                                              FieldRule rule, int message, int width)
{
    row->PushV(ALIGN_LEFT, 2);
    row->AddChild(new PF_StaticText(AppText(label), TEXT_LEFT, kFollow));
    rule.field = NewField(nullptr, fieldType, message, width);
    row->AddChild(rule.field);
    row->Pop();
    fRules.push_back(rule);
    Remember(label, rule.field);
    return rule.field;
}

void LayerDlog::LineUpFields(std::initializer_list<PF_TextControl*> fields)
{
    int widest = 0;
    for (const PF_TextControl* field : fields)
        widest = std::max(widest, field->LabelWidth());
    for (PF_TextControl* field : fields)
        field->SetLabelWidth(widest);
}

PF_CheckBox* LayerDlog::AddCheckBox(PF_LayoutView* column, const char* label, int message)
{
    auto* box = new PF_CheckBox(AppText(label), message, kFollow);
    column->AddChild(box);
    Remember(label, box);
    return box;
}

PF_ColorSwatch* LayerDlog::AddSwatch(PF_LayoutView* column, const char* label, bool labelAbove)
{
    if (!labelAbove)
        column->PushH(ALIGN_LEFT, 8);
    column->AddChild(new PF_StaticText(AppText(label), TEXT_LEFT, kFollow));
    auto* swatch = new PF_ColorSwatch(rgb_color{0, 0, 0, 255}, 0, true, kFollow);
    swatch->SetShapeForced(64, 32);
    column->AddChild(swatch);
    if (!labelAbove)
        column->Pop();
    Remember(label, swatch);
    return swatch;
}

PF_PopupMenu* LayerDlog::AddPopup(PF_LayoutView* column, const char* label, int width, PF_Menu* menu)
{
    column->PushH(ALIGN_LEFT, 8);
    column->AddChild(new PF_StaticText(AppText(label), TEXT_LEFT, kFollow));
    auto* popup = new PF_PopupMenu(width, true, kFollow, nullptr);
    popup->SetMenu(menu);
    column->AddChild(popup);
    column->Pop();
    Remember(label, popup);
    return popup;
}

PF_AngleWidget* LayerDlog::AddDial(PF_LayoutView* column, const char* label)
{
    column->AddChild(new PF_StaticText(AppText(label), TEXT_LEFT, kFollow));
    auto* dial = new PF_AngleWidget(0, true, kFollow);
    column->AddChild(dial);
    Remember(label, dial);
    return dial;
}

void LayerDlog::Remember(const char* label, PF_View* view)
{
    fNamed.push_back({fBuildingTab, LiteralText(label), view});
}

PF_View* LayerDlog::Find(Tab tab, const char* label) const
{
    for (const Named& named : fNamed)
        if (named.tab == tab && named.label == label)
            return named.view;
    return nullptr;
}

int LayerDlog::TabIndex(Tab tab) const
{
    return fTabIndex[tab];
}

PF_TextControl* LayerDlog::Field(Tab tab, const char* label) const
{
    return dynamic_cast<PF_TextControl*>(Find(tab, label));
}

PF_CheckBox* LayerDlog::CheckBox(Tab tab, const char* label) const
{
    return dynamic_cast<PF_CheckBox*>(Find(tab, label));
}

PF_PopupMenu* LayerDlog::Popup(Tab tab, const char* label) const
{
    return dynamic_cast<PF_PopupMenu*>(Find(tab, label));
}

PF_ColorSwatch* LayerDlog::Swatch(Tab tab, const char* label) const
{
    return dynamic_cast<PF_ColorSwatch*>(Find(tab, label));
}

PF_RadioButton* LayerDlog::Radio(Tab tab, const char* label) const
{
    return dynamic_cast<PF_RadioButton*>(Find(tab, label));
}

PF_AngleWidget* LayerDlog::Dial(Tab tab, const char* label) const
{
    return dynamic_cast<PF_AngleWidget*>(Find(tab, label));
}

void LayerDlog::BuildButtons(PF_LayoutView* content)
{
    fMultipleLine = new PF_DynamicText(fSeveralSelected ? AppText(kMultipleLayers) : "", 0, TEXT_LEFT, kFollow);
    content->AddChildWithOptions(fMultipleLine, ALIGN_FILL, 0);
    content->Push(0, ALIGN_RIGHT, 8, PF_Point(0, 0));
    fCancelButton = new PF_Button(AppText("/Strings/Cancel=Cancel"), kCancel, 64, false, kFollow);
    content->AddChildWithOptions(fCancelButton, ALIGN_RIGHT, 0);
    fApplyButton = new PF_Button(AppText("/Dialogs/LayerSettings/Apply=Apply"), kApply, 64, false, kFollow);
    content->AddChildWithOptions(fApplyButton, ALIGN_RIGHT, 0);
    PF_Dialog::fApplyButton = fApplyButton;
    fDefaultButton = new PF_Button(AppText("/Strings/OK=OK"), kOK, 64, true, kFollow);
    content->AddChildWithOptions(fDefaultButton, ALIGN_RIGHT, 0);
    content->Pop();
}

// Every control pointer goes with the content it points into.
void LayerDlog::ClearTabControls()
{
    fGeneral = {};
    fShadow = fShading = fPerspective = {};
    fMotionBlur = {};
    fMasking = {};
    fDepthSort = {};
    fBones = {};
    fPhysics = {};
    fImage = {};
    fSwitch = {};
    fParticles = {};
    fNoteText = nullptr;
    fAudio = {};
    f3D = {};
    fPatchTarget = nullptr;
    fToonCaptured = false;
    fVector = {};
}

// The panel and the dialog ask in their own words.
bool LayerDlog::CheckFontOf(ZavoLayer* layer, PF_Wnd* window, bool fromPanel)
{
    if (layer->LayerType() != LT_TEXT)
        return true;
    const PF_String& font = static_cast<TextLayer*>(layer)->TextParams().FontName;
    // Missing means drawn in the fallback font, as the text layer decides it.
    if (font.IsEmpty() || TextFont::IsInstalled(font.Buffer()))
        return true;
    std::string message =
        fromPanel ? AppText("/Windows/Layers/TextLayer/FontMissing=The font %s, specified for this text layer, could "
                            "not be found.")
                  : AppText("/Dialogs/LayerSettings/TextLayer/FontMissing=The font %s, specified for the text layer "
                            "you selected, could not be found.");
    if (const size_t at = message.find("%s"); at != std::string::npos)
        message.replace(at, 2, font.Buffer());
    std::string explanation =
        fromPanel ? AppText("/Windows/Layers/TextLayer/FontWillBeLost=If you edit this layer the original font "
                            "selection will be lost.")
                  : AppText("/Dialogs/LayerSettings/TextLayer/FontWillBeLost=If you edit this layer the original "
                            "font selection will be lost.");
    explanation += "\n\n";
    explanation += fromPanel ? AppText("/Windows/Layers/TextLayer/ContinueAnyway=Continue anyway?")
                             : AppText("/Dialogs/LayerSettings/TextLayer/ContinueAnyway=Continue anyway?");
    const int answer = PF_SmartAlert::QuickAlert(window, message.c_str(), 2, explanation.c_str(),
                                                 AppText("/Strings/No=No"), AppText("/Strings/Yes=Yes"));
    return answer == 1;
}

// --- Moving values ---

void LayerDlog::UpdateData(bool save)
{
    UpdateDataWithTabInit(save, !save);
}

void LayerDlog::UpdateDataWithTabInit(bool save, bool tabInitialisation)
{
    if (ZavoLayer* reference = ReferenceLayer(); reference && fContent) {
        if (save)
            Apply();
        else
            Load(reference, tabInitialisation);
    }
    FollowHeldNoticesSoon();  // what it held, or a fill made before the window held
}

// Filled before its window is made, the dialog is drawn once, with the
// layer's values, as the window takes it; the fill that opening asks for
// next has nothing left to do.
void LayerDlog::OnPreModal()
{
    ZavoLayer* reference = ReferenceLayer();
    if (!reference || !fContent || IsAttached())
        return;
    FillTabs(reference);
    fFilledBeforeOpening = true;
}

void LayerDlog::Load(ZavoLayer* reference, bool tabInitialisation)
{
    if (!std::exchange(fFilledBeforeOpening, false)) {
        FillTabs(reference);
        // The controls were filled without drawing one by one: draw them all
        // afresh, as a change of tab does.
        InitBackground();
        OnDraw(PF_Rect(0, 0, Width() - 1, Height() - 1));
    }
    if (!tabInitialisation)
        return;
    if (fTabIndex[kNoteTab] >= 0) {
        fTabView->ActivateTab(fTabIndex[kNoteTab]);
        SetFocus(fNoteText);  // first focus stays pending: every fill of a note focuses it again
        return;
    }
    if (!fFirstFocusPending)
        return;
    fFirstFocusPending = false;
    PF_TextControl* focus = fTextPage ? fTextPage->FocusField() : nullptr;
    if (!focus)
        focus = fGeneral.name;
    if (focus && focus->IsEnabled())
        SetFocus(focus);
}

const LayerDlog::TabUpdate LayerDlog::kTabUpdates[] = {
    &LayerDlog::Update_GeneralTab,  &LayerDlog::Update_ShadowTab,  &LayerDlog::Update_MotionBlurTab,
    &LayerDlog::Update_MaskingTab,  &LayerDlog::Update_VectorTab,  &LayerDlog::Update_GroupTab,
    &LayerDlog::Update_BonesTab,    &LayerDlog::Update_ImageTab,   &LayerDlog::Update_SwitchTab,
    &LayerDlog::Update_ParticleTab, &LayerDlog::Update_NoteTab,    &LayerDlog::Update_Model3DTab,
    &LayerDlog::Update_AudioTab,    &LayerDlog::Update_PhysicsTab, &LayerDlog::Update_PatchTab,
    &LayerDlog::Update_TextTab};

// A toon's picture decodes behind a progress as the Image tab fills, while a
// panel may delete the layer: filling ends there. Notices that would rebuild
// the dialog wait until the fill is over.
void LayerDlog::FillTabs(ZavoLayer* reference)
{
    // A refill shows the layer's own toon settings, not an unapplied preview,
    // and keeps them as the ones Cancel gives back.
    if (!fAppliedSinceFill)
        GiveBackToon();
    fAppliedSinceFill = false;
    const bool outer = std::exchange(fMovingValues, true);
    for (TabUpdate fill : kTabUpdates) {
        if (!StillHeld(reference))
            break;
        (this->*fill)(false, reference, nullptr);
    }
    fMovingValues = outer;
    FollowHeldNoticesSoon();
}

// The Image, Switch and Audio tabs may decode or run the mouth-shape tool
// behind a progress, while a panel may delete either layer: writing ends there.
void LayerDlog::WriteTabs(ZavoLayer* layer, ZavoLayer* other)
{
    for (TabUpdate write : kTabUpdates) {
        if (!StillHeld(layer) || !StillHeld(other))
            return;
        (this->*write)(true, layer, other);
    }
}

// Every other selected layer first, compared with the reference layer's old
// values; the reference layer last. A locked reference layer is not written.
// The window goes on while a picture or a sound decodes: a dismissal then
// lets go of the document, the apply ends, and the dialog closes after it.
void LayerDlog::Apply()
{
    fMovingValues = true;
    ZavoLayer* written = ApplyToSelection();
    fMovingValues = false;
    // The writes are over: what the panels answer to them reaches the dialog at once.
    if (written)
        AfterApply(written);
    FollowHeldNoticesSoon();
}

ZavoLayer* LayerDlog::ApplyToSelection()
{
    ZavoLayer* reference = ReferenceLayer();
    if (!reference || reference->IsLocked())
        return nullptr;
    if (fTextPage && fTextPage->IsPreviewShown())
        fTextPage->UndoPreview();
    GiveBackToon();
    const int count = fDoc->CountSelectedLayers(nullptr);
    // A warp mesh may be any layer, and a switch is keyed by its children's
    // names: the step then holds every layer.
    if (MarksAWarpMesh() || RenamesASwitchChild(count))
        fDoc->PrepUndo(nullptr, nullptr, false);
    else if (count > 1)
        fDoc->PrepMultiUndo(true);
    else
        fDoc->PrepUndo(nullptr, reference, false);
    // Every tab of every layer asks whether its layers are still there: in
    // constant time with the tree numbered, however many layers are selected.
    fDoc->NumberLayers();
    std::vector<ZavoLayer*> others;
    for (int i = 0; i < count; ++i) {
        ZavoLayer* layer = count > 1 ? fDoc->GetSelectedLayer(i) : fDoc->SelLayer();
        if (layer && layer != reference)
            others.push_back(layer);
    }
    // A dismissal while the mouth-shape tool worked or a picture decoded lets
    // go of the document (it may be gone): the apply ends there.
    for (ZavoLayer* layer : others) {
        if (!StillHeld(reference))
            return nullptr;
        if (StillHeld(layer))
            WriteTabs(layer, reference);
    }
    if (!StillHeld(reference))
        return nullptr;
    WriteTabs(reference, reference);
    if (!StillHeld(reference))
        return nullptr;
    fAppliedSinceFill = true;
    return reference;
}

void LayerDlog::AfterApply(ZavoLayer* reference)
{
    fDoc->FullDepthSort();
    fDoc->SetDirty();
    fDoc->SetCurFrame(fDoc->CurrentFrame(), true, kMuteHonoured);
    reference->SetCurFrame(reference->EvaluatedDocFrame(), false, kMuteHonoured);
    PF_Message redraw(AppMessage::kRedrawViews);
    PF_Dialog::HandleMessage(&redraw);
    PF_Message refresh(AppMessage::kRefreshPanels);
    PF_Dialog::HandleMessage(&refresh);
    if (fTextPage) {
        if (DialogWindow())
            DialogWindow()->BringToFront();
        fTextPage->UpdatePreview();
    }
    PF_NotificationCenter::DefaultCenter()->PostNotification(ZavoMessageId::kDocumentEdited);
}

// A smart-warp mesh chosen in the Vectors or Image tab is marked not to
// render as the apply writes the choice.
bool LayerDlog::MarksAWarpMesh() const
{
    const auto chosen = [this](PF_PopupMenu* popup, Tab tab) {
        return popup && (fSmartWarpTouched || CopyAll(fCopyAll[tab])) &&
               popup->Menu()->FirstCheckedMsg() >= kFirstSmartWarpItem;
    };
    return chosen(fVector.smartWarp, kVectorTab) || chosen(fImage.smartWarp, kImageTab);
}

bool LayerDlog::RenamesASwitchChild(int selected) const
{
    if (!Edited(fGeneral.name, fGeneralShown.name, false))
        return false;
    for (int i = 0; i < selected; ++i) {
        const ZavoLayer* layer = selected > 1 ? fDoc->GetSelectedLayer(i) : fDoc->SelLayer();
        if (layer && layer->Parent() && layer->Parent()->LayerType() == LT_SWITCH)
            return true;
    }
    return false;
}

bool LayerDlog::StillHeld(const ZavoLayer* layer) const
{
    return fDoc && layer && fDoc->LayerAbsoluteID(layer) >= 0;
}

bool LayerDlog::DrawsEffects(const ZavoLayer* layer)
{
    return layer->LayerType() != LT_NOTE && layer->LayerType() != LT_AUDIO;
}

bool LayerDlog::CopyAll(PF_CheckBox* box) const
{
    return fSeveralSelected && box && box->Value();
}

float LayerDlog::FrameHeight() const
{
    return static_cast<float>(std::max(fDoc ? fDoc->Height() : 1, 1));
}

// Without animated layer effects the dialog edits the frame-0 value, which
// the layer uses at every frame.
int LayerDlog::KeyFrame(ZavoLayer* layer) const
{
    return layer->HasAnimatedLayerEffects() ? layer->CurFrame() : 0;
}

// --- Validation ---

bool LayerDlog::ReadInt(const char* text, int* value)
{
    const std::optional<int> read = PF_NumberText::ReadTypedInt(text);
    if (!read)
        return false;
    *value = std::clamp(*read, -static_cast<int>(kTextLimit), static_cast<int>(kTextLimit));
    return true;
}

bool LayerDlog::ReadReal(const char* text, float* value)
{
    const std::optional<double> read = PF_NumberText::ReadTypedDouble(text);
    if (!read)
        return false;
    *value = static_cast<float>(std::clamp<double>(*read, -kTextLimit, kTextLimit));
    return true;
}

// A stored value beyond what an int holds (a damaged file's, say) gives the
// int's own bound, and NaN gives 0, so that a field never shows a wrapped number.
int LayerDlog::Nearest(float value)
{
    return value > 0 ? PF_NumberText::SaturatedInt(value + 0.5f) : -PF_NumberText::SaturatedInt(0.5f - value);
}

int LayerDlog::IntOf(PF_TextControl* field)
{
    int value = 0;
    ReadInt(field->Value(), &value);
    return value;
}

float LayerDlog::RealOf(PF_TextControl* field)
{
    float value = 0;
    ReadReal(field->Value(), &value);
    return value;
}

rgb_color LayerDlog::ColorBytes(const PF_ColorVector& colour)
{
    auto byte = [](float v) { return static_cast<uint8_t>(std::clamp(Nearest(v * 255.0f), 0, 255)); };
    return rgb_color{byte(colour.r), byte(colour.g), byte(colour.b), byte(colour.a)};
}

float LayerDlog::InTurn(float radians)
{
    constexpr float kTurn = 2.0f * std::numbers::pi_v<float>;
    while (radians < 0)
        radians += kTurn;
    while (radians > kTurn)
        radians -= kTurn;
    return radians;
}

bool LayerDlog::SameBytes(rgb_color a, rgb_color b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// An out-of-range value becomes the bound it crossed; empty text is valid
// unless the rule replaces it.
bool LayerDlog::ValidateField(const FieldRule& rule)
{
    PF_TextControl* field = rule.field;
    const char* text = field->Value();
    float number = 0;
    bool readable;
    if (rule.integer) {
        int whole = 0;
        readable = ReadInt(text, &whole);
        number = static_cast<float>(whole);
    } else {
        readable = ReadReal(text, &number);
    }
    if (!readable) {
        if (!rule.whenEmpty)
            return true;
        field->SetValue(rule.whenEmpty, true, false);
        return false;
    }
    float bound;
    if (rule.noOne && number == 1.0f)
        bound = 0;
    else if (number < rule.low)
        bound = rule.low;
    else if (number > rule.high)
        bound = rule.high;
    else
        return true;
    if (rule.integer)
        field->SetValue(static_cast<int>(bound), true, false);
    else
        field->SetValue(bound, true, false);
    return false;
}

bool LayerDlog::ValidateData()
{
    ZavoLayer* reference = ReferenceLayer();
    if (!fDoc || !reference || !fContent)
        return !fDoc && !reference;
    const bool animating = fNoisePreview && fNoisePreview->IsRunning();
    if (animating)
        fNoisePreview->Stop();
    bool valid = true;
    for (const FieldRule& rule : fRules)
        valid = ValidateField(rule) && valid;
    if (animating)
        fNoisePreview->Start();
    if (fTextPage)
        fTextPage->ValidateData();
    // The toon preview shows the corrected levels, as it shows typed ones.
    if (!valid)
        PreviewToon();
    return valid;
}

// --- Buttons, closing and activation ---

void LayerDlog::ApplyButtonPressed()
{
    ZavoLayer* reference = ReferenceLayer();
    if (!reference || reference->IsLocked())
        return;
    const bool animating = fNoisePreview && fNoisePreview->IsRunning();
    if (!ValidateData())
        PF_Beep();
    UpdateData(true);
    UpdateDataWithTabInit(false, false);
    if (animating && fNoisePreview)
        fNoisePreview->Start();
}

// Cancel and the close box give an image layer its toon effect back; OK has
// applied it already.
void LayerDlog::OnEndDialog(int endCode)
{
    if ((endCode == kCancel || !fAppliedSinceFill) && GiveBackToonAndPicture()) {
        // The canvas showed the preview: it shows the layer as it is again.
        PF_Message redraw(AppMessage::kRedrawViews);
        PF_Dialog::HandleMessage(&redraw);
    }
    PF_Dialog::OnEndDialog(endCode);
    FollowQuitHeldByDecodes();  // OK applied the changes, decoding what they chose
}

// A quit the program's window held while one of this dialog's decodes ran
// goes ahead once the step that decoded, alerts included, is over.
void LayerDlog::FollowQuitHeldByDecodes()
{
    if (fFollowHeldQuit)
        fFollowHeldQuit();
}

// The toon preview goes back before the dialog forgets its layer: nothing
// the dialog showed stays in the layer. While a fill or an apply decodes
// behind a progress, or the mouth-shape tool works, that step is still
// inside this dialog, whichever window's event it came in: the tool stops,
// and the dialog goes once the step is over.
void LayerDlog::DismissDialog()
{
    if (fToolProgress) {
        PF_Message stop(PF_ProgressDialog::kCancelRequested);
        fToolProgress->HandleMessage(&stop);
    }
    fHeldNotices.clear();
    GiveBackToon();
    fDoc = nullptr;
    fReferenceUUID = "";
    fDismissHeld = fMovingValues;
    if (!fDismissHeld)
        PF_Dialog::DismissDialog();
}

// Playback stops while the dialog is in front, and its tracks go as they do
// when the dialog opens: the dialog may change or free the sounds they play.
// An idle main window is left alone (stopping it would also silence a library
// sound preview).
void LayerDlog::OnActivateWindow()
{
    if (fDoc && fDoc->fPlaying) {
        PF_Message stop(MainCommand::kPlayStop);
        PF_Dialog::HandleMessage(&stop);
        if (fEmptySoundMixer)
            fEmptySoundMixer();
    }
    if (IsBuilt())
        PreviewToon();
    PF_Message redraw(AppMessage::kRedrawViews);
    PF_Dialog::HandleMessage(&redraw);
    FollowQuitHeldByDecodes();
}

void LayerDlog::OnDeactivateWindow()
{
    if (fDeactivating)
        return;
    fDeactivating = true;
    PF_Message redraw(AppMessage::kRedrawViews);
    PF_Dialog::HandleMessage(&redraw);
    fDeactivating = false;
}

// The Apply button follows the reference layer's lock: a locked layer
// takes no changes.
void LayerDlog::FollowLock()
{
    ZavoLayer* reference = ReferenceLayer();
    if (fApplyButton)
        fApplyButton->Enable(reference && !reference->IsLocked());
}

// --- Messages and notifications ---

void LayerDlog::HandleMessage(PF_Message* message)
{
    if (!message)
        return;
    const int what = message->fWhat;
    if (what == kFollowHeldNotices) {
        FollowHeldNotices();
        return;
    }
    if (what < 0) {
        if (HoldsWhileValuesMove(*message))
            return;
        // Taken first: the dialog may close in the step, which may have
        // decoded behind a progress while the program held a quit.
        const std::function<void()> followHeldQuit = fFollowHeldQuit;
        if (HandleNotification(message)) {
            if (followHeldQuit)
                followHeldQuit();
            return;
        }
    }
    // The sibling menus number their entries on past the last control as far
    // as there are siblings: those stay here, as choices.
    const size_t listed = std::max(fPatchTargets.size(), fSmartWarpCandidates.size() + 1);
    const bool siblingChoice = what > kLastControl && what < kSmartWarpNone + static_cast<int>(listed);
    if ((what < kApply || what > kLastControl) && !siblingChoice) {
        PF_Dialog::HandleMessage(message);
        return;
    }
    if (!IsBuilt())
        return;
    switch (what) {
    case kApply:
        ApplyButtonPressed();
        FollowQuitHeldByDecodes();
        return;
    case kHsvImage:
    case kScript:
        ChooseFileForBox(what, message);
        return;
    case kOutlineOn:
    case kColorizeOn:
        EnableGeneral();
        return;
    case kShadowOn:
    case kShadingOn:
    case kPerspectiveOn:
        EnableShadows();
        return;
    case kMotionBlurOn:
        EnableMotionBlur();
        return;
    case kMaskingMode:
        EnableMasking();
        return;
    case kDepthSortOn:
        EnableDepthSort();
        return;
    case kPhysics:
        EnablePhysics();
        return;
    case kSetSourceImage: {
        // Taken first: the dialog may be closed under the Photoshop layer question.
        const std::function<void()> followHeldQuit = fFollowHeldQuit;
        ChooseSourceImage(message);
        if (followHeldQuit)
            followHeldQuit();
        return;
    }
    case kToonEffect:
    case kToonLevel:
        PreviewToon();
        FollowQuitHeldByDecodes();
        return;
    case kRevealSourceImage:
        RevealSourceImage();
        return;
    case kOnAtStart:
        EnableParticles();
        return;
    case k3DEdges:
        Enable3DEdges();
        return;
    case kSetSourceAudio: {
        // Taken first: the dialog may be closed while the chosen sound decodes.
        const std::function<void()> followHeldQuit = fFollowHeldQuit;
        ChooseSourceAudio(message);
        if (followHeldQuit)
            followHeldQuit();
        return;
    }
    case kRevealSourceAudio:
        RevealFile(fPendingAudioPath);
        return;
    case kSwitchDataFile:
    case kNoSwitchData:
        ChooseSwitchData(message);
        return;
    case kNoisyOutlines:
    case kNoisyFills:
    case kAnimatedNoise:
    case kExtraSketchy:
        EnableVectors();
        return;
    default:
        if (what >= kFirst3DConversion && what <= kLast3DConversion)
            Enable3DConversion();
        else if (what >= kFirst3DShading && what <= kLast3DShading)
            Enable3DEdges();
        else if (what >= kSmartWarpNone)
            fSmartWarpTouched = true;
        return;
    }
}

// A fill or an apply goes on with this layer and these controls while its
// pictures and sounds decode, or the mouth-shape tool works, behind a
// progress (the window serves events meanwhile): what would refill or
// rebuild the dialog waits until it is over.
bool LayerDlog::HoldsWhileValuesMove(const PF_Message& message)
{
    const int what = message.fWhat;
    if (!fMovingValues || (what != AppNotice::kDocumentChanged && what != ZavoMessageId::kLayerChanged &&
                       what != AppNotice::kCommandsRefreshed && what != AppNotice::kSelectionCountChanged))
        return false;
    fHeldNotices.push_back(message);
    return true;
}

// The fill or apply that held them is still under way: the held notices, or
// the held dismissal, are followed on the next turn of the main loop.
void LayerDlog::FollowHeldNoticesSoon()
{
    // Not while a fill or an apply is under way: the tool may run again for
    // its next switch layer, whose tab and controls must stay; its end asks again.
    if (fMovingValues || (fHeldNotices.empty() && !fDismissHeld) || fHeldNoticesTimer != 0)
        return;
    if (PF_Wnd* window = Window())
        fHeldNoticesTimer = window->SetTimer(0.0f, this, kFollowHeldNotices, nullptr);
}

void LayerDlog::FollowHeldNotices()
{
    if (PF_Wnd* window = Window(); window && fHeldNoticesTimer)
        window->KillTimer(fHeldNoticesTimer);
    fHeldNoticesTimer = 0;
    if (fMovingValues)
        return;  // a tick armed before this fill or apply: its end follows them
    if (std::exchange(fDismissHeld, false)) {
        PF_Dialog::DismissDialog();  // the tick's event holds the window until it is over
        return;
    }
    std::vector<PF_Message> held = std::move(fHeldNotices);
    fHeldNotices.clear();
    for (PF_Message& notice : held)
        HandleNotification(&notice);
}

bool LayerDlog::HandleNotification(PF_Message* message)
{
    switch (message->fWhat) {
    case AppNotice::kDocumentChanged:
        GiveBackToon();
        fDoc = static_cast<ZavoDoc*>(message->GetPtr("ZavoDoc"));
        fReferenceUUID = fDoc && fDoc->SelLayer() ? fDoc->SelLayer()->UUID() : "";
        RebuildKeepingTab();
        return true;
    case ZavoMessageId::kLayerChanged:
        if (fDoc && message->GetPtr("ZavoDoc") == fDoc)
            ReferenceChanged();
        return true;
    case ZavoMessageId::kLayerLockChanged:
        if (message->GetPtr("ZavoLayer") && message->GetPtr("ZavoLayer") == ReferenceLayer())
            FollowLock();
        return true;
    case AppNotice::kCommandsRefreshed:
        CommandsRefreshed(message);
        return true;
    case ZavoMessageId::kLayerNameChanged: {
        ZavoLayer* reference = ReferenceLayer();
        if (reference && fGeneral.name && message->GetPtr("ZavoDoc") == fDoc &&
            message->GetPtr("ZavoLayer") == reference) {
            fGeneralShown.name = ImageLayer::NameOf(*reference);
            fGeneral.name->SetValue(fGeneralShown.name.Buffer(), true, false);
        }
        return true;
    }
    case AppNotice::kSelectionCountChanged:
        if (fDoc && message->GetPtr("ZavoDoc") == fDoc) {
            const int count = message->GetInt("count");
            fSeveralSelected = count > 1;
            if (fMultipleLine)
                fMultipleLine->SetValue(count >= 2 ? AppText(kMultipleLayers) : "", true, false);
        }
        return true;
    case AppNotice::kLayerDuplicated:
        if (fTextPage && fTextPage->IsPreviewShown())
            fTextPage->UndoPreview();
        return true;
    // The step would take the previewed text as the layer's own, and the
    // preview's end would then put back what the step undid.
    case ZavoMessageId::kUndoAboutToApply:
        if (fTextPage && fTextPage->IsPreviewShown() && message->GetPtr("ZavoDoc") == fDoc)
            fTextPage->UndoPreview();
        return true;
    default:
        return false;
    }
}

// A toon effect previewed on the old layer and never applied goes back to
// what that layer had: turning to another layer applies nothing.
void LayerDlog::ReferenceChanged()
{
    // The layer left shows its own picture again; a layer kept refills its preview.
    if (fDoc->SelLayer() != ReferenceLayer())
        GiveBackToonAndPicture();
    else
        GiveBackToon();
    if (!fDoc) {
        FollowHeldNoticesSoon();  // dismissed while the picture decoded
        return;
    }
    EndToonPreview();
    ZavoLayer* current = fDoc->SelLayer();
    fReferenceUUID = current ? current->UUID() : "";
    if (current) {
        // The window goes on under the question: the dialog may be closed and
        // deleted meanwhile, or another document or layer shown, which has
        // rebuilt it already.
        const PF_DeletionWatch self(static_cast<PF_Layer*>(this));
        const ZavoDoc* asked = fDoc;
        const PF_String askedUUID = fReferenceUUID;
        const bool edit = CheckFontOf(current, DialogWindow(), false);
        if (self.Gone() || fDoc != asked || fReferenceUUID != askedUUID)
            return;
        if (!edit) {
            DismissDialog();
            return;
        }
    }
    RebuildKeepingTab();
}

void LayerDlog::CommandsRefreshed(PF_Message* message)
{
    if (fRebuilding || !fDoc)
        return;
    ZavoLayer* reference = ReferenceLayer();
    if (reference && WantsMaskingTab(reference) != (fTabIndex[kMaskingTab] >= 0)) {
        ReferenceChanged();
        return;
    }
    if (!message->HasKey("IsPlaying") || message->GetBool("IsPlaying"))
        return;
    if (reference && reference == fDoc->SelLayer())
        UpdateDataWithTabInit(false, false);
    else
        ReferenceChanged();
}

void LayerDlog::RebuildKeepingTab()
{
    PF_String title;
    if (fTabView && fTabView->TabCount() > 0)
        title = fTabView->TabLabel(fTabView->ActiveTab());
    InitDisplay();
    if (!fDoc || !fTabView)
        return;
    int index = 0;
    for (int i = 0; !title.IsEmpty() && i < fTabView->TabCount(); ++i)
        if (fTabView->TabLabel(i) == title) {
            index = i;
            break;
        }
    fTabView->ActivateTab(index);
    fTabView->DoLayout();
    RelayoutWindow();
}
