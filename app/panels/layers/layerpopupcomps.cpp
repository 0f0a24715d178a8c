/*
 * Edits the layers of one layer comp together, with three-state boxes for settings on which the
 * layers may disagree. SetComp has to name the comp before the controls are filled.
 * UpdateData(false) then sums up the member layers into the controls, and UpdateData(true), run
 * when Done is pressed, brings each of those layers into line. A box or label left mixed leaves
 * that setting as it is in each layer. The comp and its layers are looked up afresh on each call,
 * so no pointer to them is kept between filling and saving.
 */
#include "layerpopupcomps.h"

#include "apptext.h"
#include "grouplayer.h"
#include "layercomp.h"
#include "layerpopup.h"
#include "pf_beep.h"
#include "pf_box.h"
#include "pf_button.h"
#include "pf_labellayercolor.h"
#include "pf_layoutview.h"
#include "pf_menu.h"
#include "pf_popupmenu.h"
#include "pf_statictext.h"
#include "pf_textcontrol.h"
#include "pf_tristatecheckbox.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavolayer.h"

#include <functional>

namespace {

constexpr unsigned int kFollow = FOLLOW_LEFT | FOLLOW_TOP;
constexpr int kLabelBase = 4701;
// The three box values; kMixed means that the layers disagree.
constexpr int kOff = 0, kMixed = 1, kOn = 2;

// Entry i goes with LayerPopup::kDetailFlags[i], so the order here must follow that array.
constexpr const char* kDetailTexts[LayerPopupComps::kDetailCount] = {
    "/Popups/Layer/Paths=Paths",          "/Popups/Layer/Fills=Fills",
    "/Popups/Layer/Strokes=Strokes",      "/Popups/Layer/ShapeEffects=Shape effects",
    "/Popups/Layer/Images=Images",        "/Popups/Layer/SmoothImages=Smooth images",
    "/Popups/Layer/Masking=Masking",      "/Popups/Layer/Transparency=Transparency",
    "/Popups/Layer/Brushes=Brushes",      "/Popups/Layer/Labels=Labels",
    "/Popups/Layer/Antialiasing=Antialiasing",
};

PF_TriStateCheckbox* Box(const char* text)
{
    return new PF_TriStateCheckbox(AppText(text), 0, kFollow);
}

// On when every layer has it, off when none has, mixed otherwise.
int Combined(const std::vector<ZavoLayer*>& layers, const std::function<bool(const ZavoLayer&)>& has)
{
    // When two of three layers have it, `on` is 2 and the result is kMixed. An empty list has to
    // be caught by the test for 0, since its count also equals its size and would otherwise read
    // as on.
    int on = 0;
    for (const ZavoLayer* layer : layers)
        on += has(*layer) ? 1 : 0;
    if (on == 0)
        return kOff;
    return on == static_cast<int>(layers.size()) ? kOn : kMixed;
}

void CollectLayers(ZavoLayer* layer, std::vector<ZavoLayer*>& out)
{
    // A group goes in ahead of its children, and nested groups are followed all the way down, so a
    // group and the layers inside it are each tested for membership on their own.
    out.push_back(layer);
    if (!layer->IsGroupType())
        return;
    auto* group = static_cast<GroupLayer*>(layer);
    for (int i = 0; i < group->CountLayers(); ++i)
        CollectLayers(group->Layer(i), out);
}

}  // namespace

LayerPopupComps::LayerPopupComps() : PF_Dialog(AppText("/Popups/LayerPopupComps/Title=Layer Settings"), nullptr)
{
    auto* column = new PF_LayoutView(1, 4, PF_Point(8, 8), kFollow);
    column->PushH(ALIGN_LEFT, 8);
    column->AddChild(new PF_StaticText(AppText("/Popups/LayerPopupComps/Name=Layer comp name:"), TEXT_LEFT, kFollow));
    fNameField = new PF_TextControl(120, "", 0, PF_TextControl::FIELD_TEXT, kFollow);
    // The name is shown only: the comps table renames, so no typed name is lost here.
    fNameField->Enable(false);
    column->AddChild(fNameField);
    column->Pop();
    fVisibleBox = Box("/Popups/Layer/Visible=Visible");
    fHiddenInEditingBox = Box("/Popups/Layer/HideInEditing=Hidden in editing view");
    fDontRenderBox = Box("/Popups/Layer/DontRender=Don't render this layer");
    for (PF_TriStateCheckbox* box : {fVisibleBox, fHiddenInEditingBox, fDontRenderBox})
        column->AddChild(box);
    column->PushH(ALIGN_LEFT, 8);
    column->AddChild(new PF_StaticText(AppText("/Popups/Layer/LayerColor=Layer color"), TEXT_LEFT, kFollow));
    fLabelPopup = new PF_PopupMenu(96, true, kFollow, nullptr);
    auto* labels = new PF_Menu("Layer Color");
    PF_LabelLayerColor::AddLabelColorsToMenu(labels, kLabelBase);
    // Disabled so that the user cannot pick it: only UpdateData(false) checks it, when the layers
    // have no single colour to show.
    labels->InsertItem(0, AppText("/Popups/LayerPopupComps/MultipleColorsSelected=Multiple colors selected"), 0,
                       kMixedLabel, 0, nullptr);
    labels->SetEnabled(kMixedLabel, false);
    fLabelPopup->SetMenu(labels);
    column->AddChild(fLabelPopup);
    column->Pop();
    column->AddPadding(8);
    // The drawing-quality boxes in two columns inside the Details box.
    auto* details = new PF_Box(AppText("/Popups/Layer/Details=Details:"), kFollow);
    auto* detailRow = new PF_LayoutView(0, 8, PF_Point(8, 8), kFollow);
    for (int half = 0; half < 2; ++half) {
        detailRow->PushV(ALIGN_LEFT, 2);
        for (int i = half ? 6 : 0; i < (half ? kDetailCount : 6); ++i) {
            fDetailBoxes[static_cast<size_t>(i)] = Box(kDetailTexts[i]);
            detailRow->AddChild(fDetailBoxes[static_cast<size_t>(i)]);
        }
        detailRow->Pop();
    }
    details->AddChild(detailRow);
    column->AddChild(details);
    column->AddPadding(8);
    // Done sends kOK, which HandleMessage turns into the save.
    auto* done = new PF_Button(AppText("/Popups/LayerPopupComps/Done=Done"), kOK, 0, true, kFollow);
    column->AddChild(done);
    AddChild(column);
    fDefaultButton = done;
}

void LayerPopupComps::SetComp(ZavoDoc* doc, LayerComp* comp)
{
    fDoc = doc;
    // The UUID is kept rather than the pointer, so a comp deleted in the meantime is simply not
    // found by Comp. A null comp leaves the UUID empty, which Comp answers with null.
    fCompUUID = comp ? comp->fUUID : PF_String();
}

LayerComp* LayerPopupComps::Comp() const
{
    for (int i = 0; fDoc && !fCompUUID.IsEmpty() && i < fDoc->CountLayerComps(); ++i)
        if (LayerComp* comp = fDoc->Comp(i); comp && comp->fUUID == fCompUUID)
            return comp;
    return nullptr;
}

std::vector<ZavoLayer*> LayerPopupComps::CompLayers(const LayerComp* comp) const
{
    std::vector<ZavoLayer*> all, members;
    // Without a comp this loop does not run and `all` stays empty, so the loop below never uses
    // the null pointer.
    for (int i = 0; comp && i < fDoc->CountLayers(); ++i)
        CollectLayers(fDoc->Layer(i), all);
    for (ZavoLayer* layer : all)
        if (comp->ContainsLayer(*layer))
            members.push_back(layer);
    return members;
}

int LayerPopupComps::QualityFlagsFor(const ZavoLayer& layer) const
{
    int flags = 0;
    for (int i = 0; i < kDetailCount; ++i) {
        const int bit = LayerPopup::kDetailFlags[static_cast<size_t>(i)];
        const int value = fDetailBoxes[static_cast<size_t>(i)]->Value();
        // A mixed box gives back the bit the layer already has. With Fills on and Strokes mixed,
        // each layer gets Fills, but Strokes only where it was set before.
        if (value == kOn || (value == kMixed && (layer.QualityFlags() & bit)))
            flags |= bit;
    }
    return flags;
}

void LayerPopupComps::UpdateData(bool save)
{
    LayerComp* comp = Comp();
    const std::vector<ZavoLayer*> layers = CompLayers(comp);
    if (!save) {
        fNameField->SetValue(comp ? comp->Name().Buffer() : "", true, false);
        fVisibleBox->SetValue(Combined(layers, [](const ZavoLayer& l) { return l.fVisibility.value; }), true, false);
        fHiddenInEditingBox->SetValue(Combined(layers, [](const ZavoLayer& l) { return l.IsRenderOnly(); }), true,
                                      false);
        fDontRenderBox->SetValue(Combined(layers, [](const ZavoLayer& l) { return l.IsEditOnly(); }), true, false);
        for (int i = 0; i < kDetailCount; ++i) {
            const int bit = LayerPopup::kDetailFlags[static_cast<size_t>(i)];
            fDetailBoxes[static_cast<size_t>(i)]->SetValue(
                Combined(layers, [bit](const ZavoLayer& l) { return (l.QualityFlags() & bit) != 0; }), true, false);
        }
        PF_Menu* menu = fLabelPopup->Menu();
        menu->UncheckAll();
        // Starts false for an empty list, which keeps the test below from calling front() on it.
        bool same = !layers.empty();
        for (const ZavoLayer* layer : layers)
            same &= layer->LabelColor() == layers.front()->LabelColor();
        // A shared label outside 0 to 11 has no colour item, so it is shown as mixed too, and a
        // save then leaves it alone unless a colour is chosen.
        if (same && layers.front()->LabelColor() >= 0 && layers.front()->LabelColor() < 12)
            menu->SetChecked(kLabelBase + layers.front()->LabelColor(), true);
        else if (!layers.empty())
            menu->SetChecked(kMixedLabel, true);
        return;
    }
    if (!comp)
        return;
    const int checked = fLabelPopup->Menu()->FirstCheckedMsg();
    // Here -1 means that the labels stay as they are; message 4704 gives label 3.
    const int label = checked == kMixedLabel ? -1 : (checked >= kLabelBase ? checked - kLabelBase : 0);
    struct Flag {
        PF_TriStateCheckbox* box;
        bool (*get)(const ZavoLayer&);
        void (*set)(ZavoLayer&, bool);
    };
    // One table serves both the comparison and the writing, so a flag added here takes part in
    // both.
    const Flag flags[] = {
        {fVisibleBox, [](const ZavoLayer& l) { return l.fVisibility.value; },
         [](ZavoLayer& l, bool on) {
             l.fVisibility.value = on;
             l.fVisibility.SetValue(l.fVisibility.fCurFrame, on);
         }},
        {fHiddenInEditingBox, [](const ZavoLayer& l) { return l.IsRenderOnly(); },
         [](ZavoLayer& l, bool on) { l.SetRenderOnly(on); }},
        {fDontRenderBox, [](const ZavoLayer& l) { return l.IsEditOnly(); },
         [](ZavoLayer& l, bool on) { l.SetEditOnly(on); }},
    };
    // A mixed box never counts as a difference: the loop skips it, and QualityFlagsFor returns the
    // layer's own bit for it. The layer's flags are masked because that result holds box bits
    // only.
    auto differs = [&](const ZavoLayer& layer) {
        for (const Flag& flag : flags)
            if (flag.box->Value() != kMixed && (flag.box->Value() == kOn) != flag.get(layer))
                return true;
        return (layer.QualityFlags() & LayerPopup::kDetailMask) != QualityFlagsFor(layer) ||
               (label != -1 && label != layer.LabelColor());
    };
    bool prepared = false;
    for (ZavoLayer* layer : layers) {
        if (!differs(*layer))
            continue;
        // Put off until the first layer that differs, so that Done without an edit adds no undo
        // step and does not mark the document as changed. The undo state covers all member layers
        // and is taken once, before any of them is written.
        if (!prepared) {
            fDoc->SetDirty();
            fDoc->PrepMultiUndo(layers, true);
            prepared = true;
        }
        // Flags that already agree are skipped, so no visibility is written into the channel of a
        // layer that has it already.
        for (const Flag& flag : flags)
            if (flag.box->Value() != kMixed && (flag.box->Value() == kOn) != flag.get(*layer))
                flag.set(*layer, flag.box->Value() == kOn);
        // Worked out per layer, since a mixed box can mean a different bit for each.
        layer->SetQualityFlags(QualityFlagsFor(*layer));
        if (label != -1)
            layer->SetLabelColor(label);
    }
    // Sent even when no layer differed, but not when the comp is gone.
    SendMessage(AppMessage::kRedrawViews);
    SendMessage(AppMessage::kRefreshPanels);
}

void LayerPopupComps::HandleMessage(PF_Message* message)
{
    if (message->fWhat == kOK) {
        // Nothing reaches the layers unless the settings pass.
        if (!ValidateData()) {
            PF_Beep();
            return;
        }
        // The save comes before the dialog is ended and closed, while the controls still hold what
        // the user chose.
        UpdateData(true);
        OnEndDialog(kOK);
        ClosePopup();
        return;
    }
    // Closes without calling UpdateData(true), so this branch itself writes no edits to the
    // layers.
    if (message->fWhat == kCancel && IsPopup()) {
        ClosePopup();
        return;
    }
    PF_Dialog::HandleMessage(message);
}
