/*
 * Builds a pop-up of controls for the current layer and moves values both ways through UpdateData:
 * false fills the controls, true compares them with the layer and writes to it only when something
 * differs. SetDoc has to come first, and a fill before a save, because a save is dropped unless
 * the layer is still the one the controls were filled from. The Apply button runs the same save
 * with fApplyToSelection raised, which passes the differences on to the other selected layers. A
 * notification keeps the name field in step when the layer is renamed elsewhere.
 */
#include "layerpopup.h"

#include "apptext.h"
#include "imagelayer.h"
#include "pf_box.h"
#include "pf_button.h"
#include "pf_checkbox.h"
#include "pf_labellayercolor.h"
#include "pf_layoutview.h"
#include "pf_menu.h"
#include "pf_notificationcenter.h"
#include "pf_popupmenu.h"
#include "pf_statictext.h"
#include "pf_textcontrol.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavolayer.h"
#include "zavomessageids.h"

#include <cstring>

namespace {

constexpr unsigned int kFollow = FOLLOW_LEFT | FOLLOW_TOP;
// Menu messages run from kLabelBase for label 0 to kLabelBase + 11 for label 11, so 4104 stands
// for label 3.
constexpr int kLabelBase = 4101;
// Entry i is the text of the box for kDetailFlags[i]. Both lists must keep the same order, or a
// box would switch a bit its text does not name.
constexpr const char* kDetailTexts[LayerPopup::kDetailCount] = {
    "/Popups/Layer/Paths=Paths",          "/Popups/Layer/Fills=Fills",
    "/Popups/Layer/Strokes=Strokes",      "/Popups/Layer/ShapeEffects=Shape effects",
    "/Popups/Layer/Images=Images",        "/Popups/Layer/SmoothImages=Smooth images",
    "/Popups/Layer/Masking=Masking",      "/Popups/Layer/Transparency=Transparency",
    "/Popups/Layer/Brushes=Brushes",      "/Popups/Layer/Labels=Labels",
    "/Popups/Layer/Antialiasing=Antialiasing",
};

PF_CheckBox* Box(const char* text)
{
    return new PF_CheckBox(AppText(text), 0, kFollow);
}

// The visibility a layer shows now: its channel's value.
bool VisibleValue(const ZavoLayer& layer)
{
    return layer.fVisibility.value;
}

void SetVisibleValue(ZavoLayer* layer, bool visible)
{
    // The stored value is set along with the channel's value at its current frame, so that
    // VisibleValue reads the new state at once.
    layer->fVisibility.value = visible;
    layer->fVisibility.SetValue(layer->fVisibility.fCurFrame, visible);
}

}  // namespace

const std::array<int, LayerPopup::kDetailCount> LayerPopup::kDetailFlags = {
    LDQ_WIREFRAME, LDQ_FILLS, LDQ_OUTLINES, LDQ_SHAPE_EFFECTS, LDQ_IMAGES, LDQ_IMAGES_HQ,
    LDQ_MASKING, LDQ_TRANSPARENCY, LDQ_BRUSHES, LDQ_LABELS, LDQ_ANTIALIASING,
};

// A bit added to kDetailFlags has to be added here too. Otherwise UpdateData would compare the
// box's bit with flags that have it masked away, and see a change on every save with that box
// checked.
const int LayerPopup::kDetailMask = LDQ_WIREFRAME | LDQ_FILLS | LDQ_OUTLINES | LDQ_SHAPE_EFFECTS | LDQ_IMAGES |
                                    LDQ_IMAGES_HQ | LDQ_MASKING | LDQ_TRANSPARENCY | LDQ_BRUSHES | LDQ_LABELS |
                                    LDQ_ANTIALIASING;

LayerPopup::LayerPopup() : PF_Dialog(AppText("/Popups/Layer/Title=Layer Settings"), nullptr)
{
    auto* column = new PF_LayoutView(1, 2, PF_Point(8, 8), kFollow);
    column->AddChild(new PF_StaticText(AppText("/Popups/Layer/Name=Name:"), TEXT_LEFT, kFollow));
    fNameField = new PF_TextControl(200, "", 0, PF_TextControl::FIELD_TEXT, kFollow);
    column->AddChild(fNameField);
    fVisibleBox = Box("/Popups/Layer/Visible=Visible");
    fHiddenInEditingBox = Box("/Popups/Layer/HideInEditing=Hidden in editing view");
    fDontRenderBox = Box("/Popups/Layer/DontRender=Don't render this layer");
    fIgnoredBox = Box("/Popups/Layer/IgnoredByLayerSelector=Ignored by layer selector");
    column->Indent(32);
    column->AddPadding(4);
    for (PF_CheckBox* box : {fVisibleBox, fHiddenInEditingBox, fDontRenderBox, fIgnoredBox})
        column->AddChild(box);
    column->PushH(ALIGN_LEFT, 8);
    column->AddChild(new PF_StaticText(AppText("/Popups/Layer/LayerColor=Layer color"), TEXT_LEFT, kFollow));
    fLabelPopup = new PF_PopupMenu(96, true, kFollow, nullptr);
    auto* labels = new PF_Menu("Layer Color");
    PF_LabelLayerColor::AddLabelColorsToMenu(labels, kLabelBase);
    fLabelPopup->SetMenu(labels);
    column->AddChild(fLabelPopup);
    column->Pop();
    column->Unindent(32);
    column->AddPadding(8);
    // The drawing-quality boxes in two columns inside the Details box.
    auto* details = new PF_Box(AppText("/Popups/Layer/Details=Details:"), kFollow);
    auto* detailRow = new PF_LayoutView(0, 8, PF_Point(8, 8), kFollow);
    for (int half = 0; half < 2; ++half) {
        detailRow->PushV(ALIGN_LEFT, 2);
        // Entries 0 to 5 fill the first column, 6 to 10 the second.
        for (int i = half ? 6 : 0; i < (half ? kDetailCount : 6); ++i) {
            fDetailBoxes[static_cast<size_t>(i)] = Box(kDetailTexts[i]);
            detailRow->AddChild(fDetailBoxes[static_cast<size_t>(i)]);
        }
        detailRow->Pop();
    }
    details->AddChild(detailRow);
    column->AddChild(details);
    column->AddPadding(8);
    column->PushH(ALIGN_LEFT, 8);
    column->AddChild(new PF_StaticText(
        AppText("/Popups/Layers/ApplyChangesToAllLayers=Apply changes to all selected layers:"), TEXT_LEFT, kFollow));
    fApplyButton = new PF_Button(AppText("/Popups/Layers/Apply=Apply"), kApplyMessage, 0, false, kFollow);
    column->AddChild(fApplyButton);
    column->Pop();
    AddChild(column);
    fFocusView = fNameField;
    PF_NotificationCenter::DefaultCenter()->AddObserver(this, ZavoMessageId::kLayerNameChanged);
}

LayerPopup::~LayerPopup()
{
    // The constructor registered this object with the centre, so the registration must end before
    // the object does.
    PF_NotificationCenter::DefaultCenter()->RemoveObserver(this, nullptr);
}

void LayerPopup::HandleMessage(PF_Message* message)
{
    switch (message->fWhat) {
    case kApplyMessage:
        // Raised for this one save only, so that a later plain save stays with the current layer.
        // The pop-up is not closed here, and further edits can follow.
        fApplyToSelection = true;
        UpdateData(true);
        fApplyToSelection = false;
        return;
    case kCancel:
        if (IsPopup()) {
            ClosePopup();
            return;
        }
        break;
    case ZavoMessageId::kLayerNameChanged:
        // Only the name is refreshed. Filling everything again through UpdateData(false) would
        // throw away edits in the other controls that are not saved yet.
        if (fDoc && message->GetPtr("ZavoDoc") == fDoc && fDoc->SelLayer() &&
            message->GetPtr("ZavoLayer") == fDoc->SelLayer())
            fNameField->SetValue(ImageLayer::NameOf(*fDoc->SelLayer()).Buffer(), true, false);
        return;
    default:
        break;
    }
    PF_Dialog::HandleMessage(message);
}

// A patch layer is named after its target and a note by its text: their
// names take no typing (a typed one would become a name nothing shows), and
// the pop-up then has no field to hold the keyboard. Otherwise the name is
// ready to be typed over, whole.
void LayerPopup::FocusNameUnlessNamedByOthers(const ZavoLayer* layer)
{
    const bool fixed = layer && (layer->LayerType() == LT_PATCH || layer->LayerType() == LT_NOTE);
    fNameField->Enable(!fixed);
    fFocusView = fixed ? nullptr : fNameField;
    if (fixed) {
        if (fNameField->HasFocus())
            PF_View::LoseFocus(fNameField);
        return;
    }
    if (Window() && !fNameField->HasFocus())
        SetFocus(fNameField);
    // The editor came up with the text of the last showing: the name just
    // put in is selected anew.
    fNameField->SelectAllText();
}

int LayerPopup::QualityFromBoxes() const
{
    // Built from the boxes alone, so a bit without a box is never in the result.
    int flags = 0;
    for (int i = 0; i < kDetailCount; ++i)
        if (fDetailBoxes[static_cast<size_t>(i)]->Value())
            flags |= kDetailFlags[static_cast<size_t>(i)];
    return flags;
}

// A label that names no colour of the menu (one read from a file) shows no
// item checked, and stays until a colour is chosen.
int LayerPopup::ChosenLabel(const ZavoLayer& layer) const
{
    // With no colour checked the message lies outside the range and the layer's own label is
    // returned, which UpdateData then sees as no change.
    const int checked = fLabelPopup->Menu()->FirstCheckedMsg();
    if (checked < kLabelBase || checked > kLabelBase + 11)
        return layer.LabelColor();
    return checked - kLabelBase;
}

void LayerPopup::UpdateData(bool save)
{
    ZavoLayer* layer = fDoc ? fDoc->SelLayer() : nullptr;
    if (!save) {
        fShownUUID = layer ? layer->UUID() : "";
        fNameField->SetValue(layer ? ImageLayer::NameOf(*layer).Buffer() : "", true, false);
        FocusNameUnlessNamedByOthers(layer);
        fVisibleBox->SetValue(layer && VisibleValue(*layer), true, false);
        fHiddenInEditingBox->SetValue(layer && layer->IsRenderOnly(), true, false);
        fDontRenderBox->SetValue(layer && layer->IsEditOnly(), true, false);
        fIgnoredBox->SetValue(layer && layer->IsIgnoredByLayerPicker(), true, false);
        fLabelPopup->Menu()->UncheckAll();
        // A label outside 0 to 11 has no menu item to check; ChosenLabel handles that case when
        // saving.
        if (layer && layer->LabelColor() >= 0 && layer->LabelColor() < 12)
            fLabelPopup->Menu()->SetChecked(kLabelBase + layer->LabelColor(), true);
        for (int i = 0; i < kDetailCount; ++i)
            fDetailBoxes[static_cast<size_t>(i)]->SetValue(
                layer && (layer->QualityFlags() & kDetailFlags[static_cast<size_t>(i)]) != 0, true, false);
        return;
    }
    // With no layer, or with another one current by now, the controls describe something else: the
    // edits are dropped and no redraw is asked for.
    if (!layer || !(fShownUUID == layer->UUID()))
        return;
    const PF_String name(fNameField->Value());
    const bool visible = fVisibleBox->Value();
    const int quality = QualityFromBoxes();
    const int label = ChosenLabel(*layer);
    // Decides whether the document is touched at all. The layer's flags are masked because
    // `quality` holds box bits only; a bit without a box would otherwise look like an edit on
    // every save.
    const bool changed = !(name == ImageLayer::NameOf(*layer)) || visible != VisibleValue(*layer) ||
                         fHiddenInEditingBox->Value() != layer->IsRenderOnly() ||
                         fDontRenderBox->Value() != layer->IsEditOnly() ||
                         fIgnoredBox->Value() != layer->IsIgnoredByLayerPicker() || label != layer->LabelColor() ||
                         quality != (layer->QualityFlags() & kDetailMask);
    if (changed) {
        fDoc->SetDirty();
        const int count = fDoc->CountSelectedLayers(nullptr);
        // The undo state is taken before the first write in both branches. With fewer than two
        // layers selected, Apply has nothing to copy to and works like a plain save.
        if (!fApplyToSelection || count < 2) {
            fDoc->PrepUndo(nullptr, layer, true);
        } else {
            fDoc->PrepMultiUndo(true);
            // The other layers come before the current one: CopyChanges finds the edits by
            // comparing the controls with `layer`, which must still hold its old values. Were it
            // written first, nothing would differ and nothing would be copied.
            for (int i = 0; i < count; ++i)
                if (ZavoLayer* other = fDoc->GetSelectedLayer(i); other && other != layer)
                    CopyChanges(other, *layer, name.Buffer(), visible, quality, label);
        }
        // The field shows what the layer goes by (a note's text, a patch's
        // target), so only a name typed there becomes the layer's own.
        if (!(name == ImageLayer::NameOf(*layer)))
            layer->SetName(name.Buffer());
        // SetVisibleValue writes into the channel at its current frame, so it runs only for a real
        // change.
        if (visible != VisibleValue(*layer))
            SetVisibleValue(layer, visible);
        layer->SetRenderOnly(fHiddenInEditingBox->Value());
        layer->SetEditOnly(fDontRenderBox->Value());
        layer->SetIgnoredByLayerPicker(fIgnoredBox->Value());
        // Replaces the whole set of flags with the bits of the checked boxes.
        layer->SetQualityFlags(quality);
        layer->SetLabelColor(label);
    }
    // Sent after each accepted save, even one that found nothing changed.
    SendMessage(AppMessage::kRedrawViews);
    SendMessage(AppMessage::kRefreshPanels);
}

// Only what the user changed relative to the current layer reaches the others.
void LayerPopup::CopyChanges(ZavoLayer* target, const ZavoLayer& before, const char* name, bool visible,
                             int quality, int label)
{
    // `before` is the current layer, not yet written. A name that differs from its name was typed
    // by the user, and each target then gets that same name.
    if (std::strcmp(name, ImageLayer::NameOf(before).Buffer()) != 0)
        target->SetName(name);
    // A target that already has the chosen visibility is skipped, so nothing is written into its
    // channel.
    if (visible != VisibleValue(before) && visible != VisibleValue(*target))
        SetVisibleValue(target, visible);
    if (fHiddenInEditingBox->Value() != before.IsRenderOnly())
        target->SetRenderOnly(fHiddenInEditingBox->Value());
    if (fDontRenderBox->Value() != before.IsEditOnly())
        target->SetEditOnly(fDontRenderBox->Value());
    if (fIgnoredBox->Value() != before.IsIgnoredByLayerPicker())
        target->SetIgnoredByLayerPicker(fIgnoredBox->Value());
    int flags = target->QualityFlags() & ~LDQ_GRAY_UNSELECTED;
    // If the user cleared Fills and left Strokes alone, only the Fills bit is taken from
    // `quality`; a target whose Strokes bit differs from the current layer's keeps its own.
    for (int bit : kDetailFlags)
        if ((quality & bit) != (before.QualityFlags() & bit))
            flags = (flags & ~bit) | (quality & bit);
    target->SetQualityFlags(flags & kDetailMask);
    if (label != before.LabelColor())
        target->SetLabelColor(label);
}
