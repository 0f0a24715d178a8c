// LayerDlog: the 3D Options tab, the 3D drawing options of a 3D layer or of a
// vector layer and a vector layer's 3D conversion.
#include "layerdlog.h"

#include "apptext.h"
#include "m_mesh3d.h"
#include "mesh3dlayer.h"
#include "mesh3doptions.h"
#include "meshlayer.h"
#include "pf_box.h"
#include "pf_checkbox.h"
#include "pf_colorswatch.h"
#include "pf_layoutview.h"
#include "pf_menu.h"
#include "pf_popupmenu.h"
#include "pf_radiobutton.h"
#include "pf_textcontrol.h"

#include <cmath>
#include <numbers>

namespace {

constexpr unsigned int kFollow = FOLLOW_LEFT | FOLLOW_TOP;
constexpr float kPi = std::numbers::pi_v<float>;
// The bone number a 3D layer carries as its parent bone when its mesh is warped by bones. The
// "Warp using bones" box is read from this number and written back as it, with no flag of its own.
constexpr int kBoneWarping = -3;
constexpr int kNoParentBone = -1;
// Menu item ids, counted up from 6165. Their order is the menu's and not that of the stored
// shading modes: Smooth is item 6166 but mode 3. ShadingItemFor and ShadingModeFor translate
// between the two, so a new item needs a case in both.
enum ShadingItem : int { kShadingNone = 6165, kShadingSmooth, kShadingToon, kShadingHatched, kShadingExtruded };
// These ids must stay consecutive and in the order of f3DMode, because the mode is found by
// subtraction: kConvertLathe is 6163, less 6161 gives mode 2.
enum ConversionItem : int { kConvertNone = 6161, kConvertExtrude, kConvertLathe, kConvertInflate };

// Returns the address of the options inside the layer itself, so writing through it changes the
// layer. The layer type decides the cast; a null layer or a layer of another type gives null,
// which callers have to test or rule out beforehand.
Mesh3DOptions* OptionsOf(ZavoLayer* layer)
{
    if (layer && layer->LayerType() == LT_VECTOR)
        return &static_cast<MeshLayer*>(layer)->f3DOptions;
    if (layer && layer->LayerType() == LT_3D)
        return &static_cast<Mesh3DLayer*>(layer)->f3DOptions;
    return nullptr;
}

// A mode without an item (a script's or a damaged file's) checks none.
int ShadingItemFor(int mode, bool extruded)
{
    switch (mode) {
    case 0:
        return kShadingNone;
    case 1:
        return kShadingToon;
    case 2:
        return kShadingHatched;
    case 3:
        return kShadingSmooth;
    case 4:
        // Mode 4 colours the sides of an extrusion. Without an extrusion it shows as Toon, the
        // same item as mode 1.
        return extruded ? kShadingExtruded : kShadingToon;
    default:
        return -1;
    }
}

// The way back from menu to layer. It is not an exact inverse: a stored 4 shown as Toon on a layer
// that is not extruded reads back as 1. An id it does not know becomes 0, so a caller must first
// rule out the -1 of an unchecked menu, as Write3D does.
int ShadingModeFor(int item, bool extruded)
{
    switch (item) {
    case kShadingSmooth:
        return 3;
    case kShadingToon:
        return 1;
    case kShadingHatched:
        return 2;
    case kShadingExtruded:
        return extruded ? 4 : 1;
    default:
        return 0;
    }
}

}  // namespace

// Builds the page for one kind of layer. The conversion popup exists for a vector layer;
// orientation, backfaces and bone warping exist for a 3D layer. Code that touches those controls
// must check the layer type, or the popup's pointer, first.
void LayerDlog::Build3DTab(ZavoLayer* layer)
{
    PF_LayoutView* page = NewPage(k3DTab);
    auto& c = f3D;
    c.page = page;
    const bool vector = layer->LayerType() == LT_VECTOR;
    if (vector) {
        auto* modes = new PF_Menu("Vector3DMode");
        modes->AddItem(AppText("/Menus/Vector3DMode/None=None"), 0, kConvertNone, 0, nullptr);
        modes->AddItem(AppText("/Menus/Vector3DMode/Extrude=Extrude"), 0, kConvertExtrude, 0, nullptr);
        modes->AddItem(AppText("/Menus/Vector3DMode/Lathe=Lathe"), 0, kConvertLathe, 0, nullptr);
        modes->AddItem(AppText("/Menus/Vector3DMode/Inflate=Inflate"), 0, kConvertInflate, 0, nullptr);
        c.conversion = AddPopup(page, "/Dialogs/LayerSettings/3DTab/3DConversion=3D Conversion", 96, modes);
    }
    page->PushH(ALIGN_TOP, 8);
    auto* edges = new PF_LayoutView(1, 4, PF_Point(8, 8), kFollow);
    // The three edge boxes share one message, since any of them can change whether the threshold
    // and the extension below make sense; Enable3DEdges works that out from their values.
    c.silhouettes = AddCheckBox(edges, "/Dialogs/LayerSettings/3DTab/Silhouettes=Silhouettes", k3DEdges);
    c.materials = AddCheckBox(edges, "/Dialogs/LayerSettings/3DTab/Materials=Materials", k3DEdges);
    edges->PushH(ALIGN_LEFT, 8);
    c.creases = AddCheckBox(edges, "/Dialogs/LayerSettings/3DTab/Creases=Creases", k3DEdges);
    // These fields are checked as the apply reads them, as real numbers: read
    // whole, "1e5" or "inf" would pass as 1 or as nothing and be stored huge.
    c.threshold = AddNumberField(edges, "/Dialogs/LayerSettings/3DTab/Threshold=Threshold",
                                 PF_TextControl::FIELD_UFLOAT, {nullptr, false, 0, 90}, 0, 60);
    edges->Pop();
    // A whole number from 0 to 100 that stands for a stored extension of 0 to 0.25: the field is
    // the stored value times 400, so 0.1 shows as 40.
    c.extension = AddNumberField(edges, "/Dialogs/LayerSettings/3DTab/EdgeExtension=Edge extension",
                                 PF_TextControl::FIELD_UINT, {nullptr, false, 0, 100});
    auto* edgesBox = new PF_Box(AppText("/Dialogs/LayerSettings/3DTab/Edges=Edges"), kFollow);
    edgesBox->AddChild(edges);
    page->AddChild(edgesBox);
    auto* shading = new PF_LayoutView(1, 4, PF_Point(8, 8), kFollow);
    auto* shadings = new PF_Menu("Shading");
    shadings->AddItem(AppText("/Menus/3DShadingMode/None=None"), 0, kShadingNone, 0, nullptr);
    shadings->AddItem(AppText("/Menus/3DShadingMode/Smooth=Smooth"), 0, kShadingSmooth, 0, nullptr);
    shadings->AddItem(AppText("/Menus/3DShadingMode/Toon=Toon"), 0, kShadingToon, 0, nullptr);
    shadings->AddItem(AppText("/Menus/3DShadingMode/Hatched=Hatched"), 0, kShadingHatched, 0, nullptr);
    // The item depends on the layer being a vector layer here, and on its conversion being Extrude
    // later, when Enable3DConversion switches it on or off.
    if (vector)
        shadings->AddItem(AppText("/Menus/3DShadingMode/ExtrudedSideColor=Extruded Side Color"), 0,
                          kShadingExtruded, 0, nullptr);
    c.shading = AddPopup(shading, "/Dialogs/LayerSettings/3DTab/Shading=Shading", 96, shadings);
    c.color = AddSwatch(shading, "/Dialogs/LayerSettings/3DTab/ShadingColor=Shading color");
    c.density = AddNumberField(shading, "/Dialogs/LayerSettings/3DTab/ShadingDensity=Shading density",
                               PF_TextControl::FIELD_UINT, {nullptr, false, 0, 100});
    auto* shadingBox = new PF_Box(AppText("/Dialogs/LayerSettings/3DTab/Shading=Shading"), kFollow);
    shadingBox->AddChild(shading);
    page->AddChild(shadingBox);
    page->Pop();

    page->PushH(ALIGN_TOP, 8);
    if (!vector) {
        auto* orientation = new PF_LayoutView(1, 4, PF_Point(8, 8), kFollow);
        c.clockwise = new PF_RadioButton(AppText("/Dialogs/LayerSettings/3DTab/Clockwise=Clockwise"), 0, kFollow);
        c.counterClockwise =
            new PF_RadioButton(AppText("/Dialogs/LayerSettings/3DTab/CounterClockwise=Counter-clockwise"), 0, kFollow);
        orientation->AddChild(c.clockwise);
        orientation->AddChild(c.counterClockwise);
        // One button of the pair is enough to remember: saving reads the clockwise button alone
        // and takes its being off as counter-clockwise.
        Remember("/Dialogs/LayerSettings/3DTab/Clockwise=Clockwise", c.clockwise);
        c.backfaces = AddCheckBox(orientation, "/Dialogs/LayerSettings/3DTab/RemoveBackfaces=Remove backfaces");
        auto* box = new PF_Box(AppText("/Dialogs/LayerSettings/3DTab/PolygonOrientation=Polygon Orientation"), kFollow);
        box->AddChild(orientation);
        page->AddChild(box);
    }
    auto* other = new PF_LayoutView(1, 4, PF_Point(8, 8), kFollow);
    if (!vector)
        c.boneWarping = AddCheckBox(other, "/Dialogs/LayerSettings/3DTab/WarpUsingBones=Warp using bones");
    c.resetZ = AddCheckBox(other, "/Dialogs/LayerSettings/3DTab/ResetZBuffer=Reset Z buffer");
    auto* otherBox = new PF_Box(AppText("/Dialogs/LayerSettings/3DTab/Other=Other"), kFollow);
    otherBox->AddChild(other);
    page->AddChild(otherBox);
    page->Pop();
    AddCopyAllBox(page);
}

// -1 when no item is checked: the layer's mode has none.
int LayerDlog::ConversionMode() const
{
    // A 3D layer's tab has no conversion popup and so ends up at -1 too. Callers must tell -1
    // (leave the mode alone) from 0 (no conversion chosen).
    const int item = f3D.conversion ? f3D.conversion->Menu()->FirstCheckedMsg() : -1;
    return item >= kConvertNone && item <= kConvertInflate ? item - kConvertNone : -1;
}

// Moves the tab's values in one of two directions. Without save it fills the controls from the
// layer and then sets which are enabled; with save it passes the layer on to Write3D, where other
// is the layer whose values decide what counts as a change. A layer without 3D options, or a tab
// that was not built, is left alone.
void LayerDlog::Update_Model3DTab(bool save, ZavoLayer* layer, ZavoLayer* other)
{
    auto& c = f3D;
    Mesh3DOptions* options = OptionsOf(layer);
    if (!c.page || !options)
        return;
    const bool vector = layer->LayerType() == LT_VECTOR;
    if (!save) {
        // The 1 for a 3D layer has no effect: the mode is used where there is a conversion popup
        // or where vector also holds.
        const int mode = vector ? static_cast<MeshLayer*>(layer)->f3DMode : 1;
        if (c.conversion) {
            // Everything is unchecked first, so that a mode outside 0 to 3 leaves the menu with
            // nothing checked. ConversionMode then answers -1 and a save keeps the odd mode.
            c.conversion->Menu()->UncheckAll();
            if (mode >= 0 && mode <= 3)
                c.conversion->Menu()->SetChecked(kConvertNone + mode, true);
        }
        c.shading->Menu()->UncheckAll();
        // Only an extruded vector layer has sides to colour: elsewhere that mode shows as Toon.
        if (const int item = ShadingItemFor(options->fShadingMode, vector && mode == 1); item >= 0)
            c.shading->Menu()->SetChecked(item, true);
        c.color->SetValue(options->fShadingColor, false, false);
        c.density->SetValue(options->fShadingDensity, false, false);
        c.silhouettes->SetValue(options->fSilhouetteEdges, false, false);
        c.materials->SetValue(options->fMaterialEdges, false, false);
        c.creases->SetValue(options->fCreaseEdges, false, false);
        // The layer stores radians and the field shows degrees: a stored pi/3 shows as 60. Write3D
        // converts back.
        c.threshold->SetValue(options->fCreaseAngle * 180.0f / kPi, false, false);
        // Rounded to the whole number the field can hold: a stored 0.0333 gives 13.32 and shows as
        // 13. Write3D rounds in the same way when it compares.
        c.extension->SetValue(Nearest(options->fEdgeExtension * 400.0f), false, false);
        c.resetZ->SetValue(options->fResetZ, false, false);
        if (!vector) {
            const bool clockwise = static_cast<Mesh3DLayer*>(layer)->Mesh()->Clockwise();
            c.clockwise->SetValue(clockwise, false, false);
            c.counterClockwise->SetValue(!clockwise, false, false);
            c.backfaces->SetValue(options->fBackfaceRemoval, false, false);
            c.boneWarping->SetValue(layer->LayerParentBone() == kBoneWarping, false, false);
        }
        // Must come after the values are set, because what is enabled depends on the checked items
        // and boxes.
        Enable3DConversion();
        return;
    }
    // Write3D casts both layers to the same class and reads controls that exist for one type of
    // layer, so all three types have to agree before it runs.
    if (!other || other->LayerType() != layer->LayerType() || layer->LayerType() != ReferenceLayer()->LayerType())
        return;
    Write3D(layer, other, CopyAll(fCopyAll[k3DTab]));
}

// Builds a full set of options from the layer's own copy with the fields laid over it, compares
// that with the other layer, and stores the set whole or not at all. One changed field therefore
// writes all the shown ones to this layer. The conversion mode is decided separately, before the
// options.
void LayerDlog::Write3D(ZavoLayer* layer, ZavoLayer* other, bool copyAll)
{
    auto& c = f3D;
    const bool vector = layer->LayerType() == LT_VECTOR;
    const int mode = ConversionMode();
    // A mode without an item stays each layer's own until the user picks one.
    if (vector && mode >= 0) {
        auto* mesh = static_cast<MeshLayer*>(layer);
        // The purge comes before the new mode is set, while the layer still has its old one.
        // Without copy-all, a mode equal to the other layer's skips both steps.
        if (copyAll || mode != static_cast<MeshLayer*>(other)->f3DMode) {
            mesh->Purge3DLayer();
            mesh->f3DMode = mode;
        }
    }
    // A vector layer's tab has no backface box: each layer keeps its own.
    Mesh3DOptions shown = *OptionsOf(layer);
    // With nothing checked this is -1, and the copy keeps the layer's own shading mode.
    const int shadingItem = c.shading->Menu()->FirstCheckedMsg();
    if (shadingItem >= 0)
        shown.fShadingMode = ShadingModeFor(shadingItem, vector && mode == 1);
    shown.fShadingColor = c.color->Value();
    shown.fShadingDensity = static_cast<int>(RealOf(c.density));
    shown.fSilhouetteEdges = c.silhouettes->Value();
    shown.fMaterialEdges = c.materials->Value();
    shown.fCreaseEdges = c.creases->Value();
    // Degrees back to radians: 60 becomes about 1.047.
    shown.fCreaseAngle = RealOf(c.threshold) * kPi / 180.0f;
    shown.fEdgeExtension = RealOf(c.extension) / 400.0f;
    shown.fResetZ = c.resetZ->Value();
    // Both stay false for a vector layer, where the comparison below stops at vector before it
    // looks at them.
    bool clockwise = false, warping = false;
    if (!vector) {
        shown.fBackfaceRemoval = c.backfaces->Value();
        clockwise = c.clockwise->Value();
        warping = c.boneWarping->Value();
    }
    // The extension is compared as its field showed it, whole: a finer stored
    // one, untouched, is no change to copy to the other layers. Nor is a
    // shading the menu has no item for, which each layer keeps.
    const Mesh3DOptions& r = *OptionsOf(other);
    // Angles went through degrees and the field's text, so they are compared with a tolerance,
    // 0.001 radians or about 0.06 degrees. The extension is compared in field units: a stored
    // 0.0333 counts as 13 and equals an untouched 13.
    const bool same = (shadingItem < 0 || shown.fShadingMode == r.fShadingMode) &&
                      SameBytes(shown.fShadingColor, r.fShadingColor) &&
                      std::fabs(static_cast<float>(shown.fShadingDensity - r.fShadingDensity)) < 0.001f &&
                      shown.fSilhouetteEdges == r.fSilhouetteEdges && shown.fMaterialEdges == r.fMaterialEdges &&
                      shown.fCreaseEdges == r.fCreaseEdges &&
                      std::fabs(shown.fCreaseAngle - r.fCreaseAngle) < 0.001f &&
                      std::fabs(static_cast<float>(Nearest(r.fEdgeExtension * 400.0f)) - RealOf(c.extension)) <
                          0.001f &&
                      shown.fResetZ == r.fResetZ &&
                      (vector || (clockwise == static_cast<Mesh3DLayer*>(other)->Mesh()->Clockwise() &&
                                  shown.fBackfaceRemoval == r.fBackfaceRemoval &&
                                  warping == (other->LayerParentBone() == kBoneWarping)));
    if (same && !copyAll)
        return;
    *OptionsOf(layer) = shown;
    // What follows lives on the mesh and in the parent bone, not in the options, and a vector
    // layer's tab has no controls for it.
    if (vector)
        return;
    static_cast<Mesh3DLayer*>(layer)->Mesh()->SetClockwise(clockwise);
    // Warping and a real parent bone share one setting. Ticking the box replaces the parent bone;
    // leaving it off resets the bone only when it was the warping number, so a layer attached to a
    // real bone keeps it.
    if (warping)
        layer->SetLayerParentBone(kBoneWarping);
    else if (layer->LayerParentBone() == kBoneWarping)
        layer->SetLayerParentBone(kNoParentBone);
}

void LayerDlog::Enable3DEdges()
{
    auto& c = f3D;
    if (!c.page)
        return;
    // Enable3DConversion switches all the edge controls together, so the silhouettes box, which
    // nothing here disables, tells whether the whole group is on.
    const bool edgesOn = c.silhouettes->IsEnabled();
    c.threshold->Enable(edgesOn && c.creases->Value());
    c.extension->Enable(edgesOn && (c.silhouettes->Value() || c.materials->Value() || c.creases->Value()));
    const int item = c.shading->Menu()->FirstCheckedMsg();
    const bool shadingOn = c.shading->IsEnabled();
    // The colour applies to the hatched and extruded shadings, the density to hatched alone. With
    // no item checked both are off.
    c.color->Enable(shadingOn && (item == kShadingHatched || item == kShadingExtruded));
    c.density->Enable(shadingOn && item == kShadingHatched);
}

// Without a conversion a vector layer has no 3D look to set.
void LayerDlog::Enable3DConversion()
{
    auto& c = f3D;
    if (!c.page)
        return;
    if (c.conversion) {
        const int mode = ConversionMode();
        // Mode -1, a conversion the menu has no item for, counts as a conversion and keeps the
        // controls usable; just 0 disables them.
        for (PF_View* view : std::initializer_list<PF_View*>{c.shading, c.color, c.density, c.silhouettes,
                                                            c.materials, c.creases, c.threshold, c.extension,
                                                            c.resetZ})
            view->Enable(mode != 0);
        c.shading->Menu()->SetEnabled(kShadingExtruded, mode == 1);
    }
    // Has to run last: the loop above may have enabled the threshold, extension, colour and
    // density, and this narrows them to what the boxes and the shading call for.
    Enable3DEdges();
}
