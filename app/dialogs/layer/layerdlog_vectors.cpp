// LayerDlog: the Vectors tab (sketchy noise with its preview, gap filling,
// antialiasing, curve interpretation, shape order and the smart-warp layer).
#include "layerdlog.h"

#include "apptext.h"
#include "grouplayer.h"
#include "m_mesh.h"
#include "m_shape.h"
#include "meshlayer.h"
#include "noisepreview.h"
#include "pf_box.h"
#include "pf_checkbox.h"
#include "pf_layoutview.h"
#include "pf_menu.h"
#include "pf_popupmenu.h"
#include "pf_textcontrol.h"
#include "zavodoc.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr unsigned int kFollow = FOLLOW_LEFT | FOLLOW_TOP;

// The type tag is tested before the cast, so null and non-vector layers both come back as nullptr;
// callers test the result instead of checking the type themselves.
MeshLayer* AsMesh(ZavoLayer* layer)
{
    return layer && layer->LayerType() == LT_VECTOR ? static_cast<MeshLayer*>(layer) : nullptr;
}

// A mesh of filled triangles and quads, at least one of them.
bool IsWarpMesh(ZavoLayer* layer)
{
    MeshLayer* mesh = AsMesh(layer);
    if (!mesh)
        return false;
    int filled = 0;
    for (int i = 0; i < mesh->Mesh()->CountShapes(); ++i) {
        M_Shape* shape = mesh->Mesh()->Shape(i);
        // Unfilled shapes are passed over before their points are counted, so an outline with
        // seven points does not disqualify a mesh.
        if (!shape || !shape->fHasFill)
            continue;
        const int points = shape->GetNumPoints();
        // One filled shape of any other size rejects the whole mesh: nine quads and a filled
        // pentagon give false.
        if (points != 3 && points != 4)
            return false;
        ++filled;
    }
    return filled > 0;
}

// A length of the document as the tab shows it: pixels to two decimals.
float InPixels(float length, float height)
{
    // Lengths are stored as fractions of the frame height. At a height of 720, a stored 0.0123456
    // is 8.8889 pixels and is shown as 8.89.
    return static_cast<float>(LayerDlog::Nearest(length * height * 100.0f)) / 100.0f;
}

// The Line count field shows the extra lines and the first one; a stored count
// at the int's limit stays there rather than wrapping.
int LineCount(const MeshLayer* mesh)
{
    return mesh->fExtraLines < std::numeric_limits<int>::max() ? mesh->fExtraLines + 1 : mesh->fExtraLines;
}

}  // namespace

// Creates the controls and keeps them in fVector, without giving them the layer's values;
// Update_VectorTab does that when called with save false. The page pointer kept here is also what
// the other methods test to know that the tab exists.
void LayerDlog::BuildVectorTab()
{
    PF_LayoutView* page = NewPage(kVectorTab);
    auto& c = fVector;
    c.page = page;
    auto* noise = new PF_LayoutView(0, 16, PF_Point(8, 8), kFollow);
    noise->PushV(ALIGN_LEFT, 4);
    c.noise.outlines = AddCheckBox(noise, "/Dialogs/LayerSettings/VectorTab/NoisyOutlines=Noisy outlines",
                                   kNoisyOutlines);
    c.noise.fills = AddCheckBox(noise, "/Dialogs/LayerSettings/VectorTab/NoisyFills=Noisy fills", kNoisyFills);
    c.noise.animated =
        AddCheckBox(noise, "/Dialogs/LayerSettings/VectorTab/AnimatedNoise=Animated noise", kAnimatedNoise);
    c.noise.sketchy = AddCheckBox(noise, "/Dialogs/LayerSettings/VectorTab/ExtraSketchy=Extra sketchy", kExtraSketchy);
    noise->Pop();
    noise->PushV(ALIGN_LEFT, 4);
    c.noise.offset = AddNumberField(noise, "/Dialogs/LayerSettings/VectorTab/Offset=Offset (pixels)",
                                    PF_TextControl::FIELD_UFLOAT, {nullptr, false, 0.01f, 1024, "0.01"});
    c.noise.scale = AddNumberField(noise, "/Dialogs/LayerSettings/VectorTab/Scale=Scale (pixels)",
                                   PF_TextControl::FIELD_UFLOAT, {nullptr, false, 0.01f, 1024, "0.01"});
    c.noise.interval = AddNumberField(noise, "/Dialogs/LayerSettings/VectorTab/Interval=Interval (frames)",
                                      PF_TextControl::FIELD_UINT, {nullptr, true, 1, 300, "1"});
    c.noise.lineCount = AddNumberField(noise, "/Dialogs/LayerSettings/VectorTab/LineCount=Line count",
                                       PF_TextControl::FIELD_UINT, {nullptr, true, 1, 16, "1"});
    LineUpFields({c.noise.offset, c.noise.scale, c.noise.interval, c.noise.lineCount});
    noise->Pop();
    // The preview needs a usable frame rate: a document below 1 fps counts as 1, and without a
    // document the rate is 24.
    const float rate = fDoc ? std::max(fDoc->Fps(), 1.0f) : 24.0f;
    fNoisePreview = new NoisePreview(this, rate);
    noise->AddChild(fNoisePreview);
    auto* box = new PF_Box(AppText("/Dialogs/LayerSettings/VectorTab/NoiseSettings=Noise Settings"), kFollow);
    box->AddChild(noise);
    page->AddChild(box);

    page->Indent(16);
    c.shapeOrder = AddCheckBox(page, "/Dialogs/LayerSettings/VectorTab/AnimatedShapeOrder=Animated shape order");
    c.gapFilling = AddCheckBox(page, "/Dialogs/LayerSettings/VectorTab/GapFilling=Gap filling");
    c.legacyCurves = AddCheckBox(page, "/Dialogs/LayerSettings/VectorTab/LegacyCurves=Legacy curves");
    c.antialiasing = AddCheckBox(page, "/Dialogs/LayerSettings/VectorTab/Antialiasing=Antialiasing");
    // This menu holds no items yet. FillSmartWarpMenu replaces it each time a layer is loaded into
    // the tab.
    c.smartWarp = AddPopup(page, "/Dialogs/LayerSettings/SmartWarpLayer=Smart warp layer:", 256,
                           new PF_Menu(AppText("/Dialogs/LayerSettings/SmartWarp/Targets=Targets")));
    page->Unindent(16);
    AddCopyAllBox(page);
}

// With save false, the layer's values go into the controls. With save true, a control is written
// to the layer only if it differs from `other`, the reference, or if copying all. If the reference
// has gap filling on and the user clears the box, each layer saved gets it off; if the box is left
// alone, each keeps its own setting. When the reference is itself among the layers saved, it must
// come last: once written it matches the controls, and later layers would take nothing.
void LayerDlog::Update_VectorTab(bool save, ZavoLayer* layer, ZavoLayer* other)
{
    auto& c = fVector;
    MeshLayer* mesh = AsMesh(layer);
    if (!c.page || !mesh)
        return;
    const float height = FrameHeight();
    if (!save) {
        c.noise.outlines->SetValue(mesh->fNoisyLines, false, false);
        c.noise.fills->SetValue(mesh->fNoisyShapes, false, false);
        c.noise.animated->SetValue(mesh->fAnimatedNoise, false, false);
        c.noise.sketchy->SetValue(mesh->fExtraSketchy, false, false);
        c.noise.offset->SetValue(InPixels(mesh->fNoiseAmp, height), false, false);
        c.noise.scale->SetValue(InPixels(mesh->fNoiseScale, height), false, false);
        c.noise.interval->SetValue(mesh->fNoiseInterval, false, false);
        c.noise.lineCount->SetValue(LineCount(mesh), false, false);
        // Has to follow the outlines, fills and animated boxes being set, since it reads their
        // values to decide what is enabled.
        EnableVectors();
        c.gapFilling->SetValue(mesh->fGapFilling, false, false);
        // Only interpretation 0 ticks the box. A value of 2 shows as unticked, just like 1.
        c.legacyCurves->SetValue(mesh->Mesh()->CurveInterpretation() == 0, false, false);
        c.antialiasing->SetValue(mesh->fAntialiasing, false, false);
        c.shapeOrder->SetValue(mesh->Mesh()->AnimatedShapeOrder(), false, false);
        FillSmartWarpMenu(mesh, c.smartWarp);
        return;
    }
    MeshLayer* reference = AsMesh(other);
    if (!reference)
        return;
    const bool copyAll = CopyAll(fCopyAll[kVectorTab]);
    if (copyAll || c.noise.outlines->Value() != reference->fNoisyLines)
        mesh->fNoisyLines = c.noise.outlines->Value();
    if (copyAll || c.noise.fills->Value() != reference->fNoisyShapes)
        mesh->fNoisyShapes = c.noise.fills->Value();
    if (copyAll || c.noise.animated->Value() != reference->fAnimatedNoise)
        mesh->fAnimatedNoise = c.noise.animated->Value();
    if (copyAll || c.noise.sketchy->Value() != reference->fExtraSketchy)
        mesh->fExtraSketchy = c.noise.sketchy->Value();
    // Compared with the value as shown, to two decimals: an untouched field writes nothing.
    const float offset = RealOf(c.noise.offset);
    // The smallest step in two decimals is 0.01, ten times this tolerance. With a reference shown
    // as 8.89, a field still reading 8.89 is skipped, while 8.90 is stored as 8.90 / 720, about
    // 0.01236, at a height of 720.
    if (copyAll || std::fabs(InPixels(reference->fNoiseAmp, height) - offset) >= 0.001f)
        mesh->fNoiseAmp = offset / height;
    const float scale = RealOf(c.noise.scale);
    if (copyAll || std::fabs(InPixels(reference->fNoiseScale, height) - scale) >= 0.001f)
        mesh->fNoiseScale = scale / height;
    if (copyAll || IntOf(c.noise.interval) != reference->fNoiseInterval)
        mesh->fNoiseInterval = IntOf(c.noise.interval);
    // Both sides count the first line, and the 1 is taken off again when storing: a field of 4
    // gives three extra lines.
    if (copyAll || IntOf(c.noise.lineCount) != LineCount(reference))
        mesh->fExtraLines = IntOf(c.noise.lineCount) - 1;
    if (copyAll || c.gapFilling->Value() != reference->fGapFilling)
        mesh->fGapFilling = c.gapFilling->Value();
    if (copyAll || c.antialiasing->Value() != reference->fAntialiasing)
        mesh->fAntialiasing = c.antialiasing->Value();
    // No reference is passed: whether the user made a choice is tracked by fSmartWarpTouched
    // instead of by comparing values.
    WriteSmartWarp(mesh, c.smartWarp, copyAll);
    // Compared with the box as it was filled: an interpretation other than the
    // two the box stands for (a damaged or newer file's) stays until the box is changed.
    const bool legacy = c.legacyCurves->Value();
    // When copying all, an unticked box writes 1 over whatever interpretation the layer had,
    // including values other than 0 and 1.
    if (copyAll || legacy != (reference->Mesh()->CurveInterpretation() == 0))
        mesh->Mesh()->SetCurveInterpretation(legacy ? 0 : 1);
    const bool ordered = c.shapeOrder->Value();
    if (copyAll || ordered != reference->Mesh()->AnimatedShapeOrder())
        mesh->Mesh()->SetAnimatedShapeOrder(ordered);
    if (mesh == reference && fNoisePreview)
        fNoisePreview->Stop();
}

// Siblings and the siblings of each enclosing group (or the top-level
// layers), then the layers already used as warp meshes.
void LayerDlog::FillSmartWarpMenu(ZavoLayer* layer, PF_PopupMenu* popup)
{
    // Menu messages are indices into this list, offset by kFirstSmartWarpItem, so the list and the
    // menu must be rebuilt together.
    fSmartWarpCandidates.clear();
    // Filling the menu is not a user's choice, so the flag starts again from false with each load.
    fSmartWarpTouched = false;
    auto* menu = new PF_Menu(AppText("/Dialogs/LayerSettings/SmartWarp/Targets=Targets"));
    menu->AddItem(AppText("/Dialogs/LayerSettings/SmartWarp/None=None"), 0, kSmartWarpNone, 0, nullptr);
    std::vector<ZavoLayer*> listed;
    auto offer = [&](ZavoLayer* candidate) {
        if (candidate == layer || std::find(listed.begin(), listed.end(), candidate) != listed.end())
            return;
        // The message is taken from the size of `listed` before the candidate is added: the third
        // one offered gets kFirstSmartWarpItem + 2 and sits at index 2 in both lists.
        menu->AddItem(PF_MenuTextForName(candidate->Name()).Buffer(), 0, kFirstSmartWarpItem + static_cast<int>(listed.size()), 0, nullptr);
        listed.push_back(candidate);
        fSmartWarpCandidates.push_back({candidate, candidate->UUID()});
    };
    if (layer->Parent()) {
        // Walks outwards from the layer's own group, so the nearest candidates head the menu.
        for (GroupLayer* group = layer->Parent(); group; group = group->Parent())
            for (int i = 0; i < group->CountLayers(); ++i)
                if (IsWarpMesh(group->Layer(i)))
                    offer(group->Layer(i));
    } else {
        for (int i = 0; i < fDoc->CountLayers(); ++i)
            if (IsWarpMesh(fDoc->Layer(i)))
                offer(fDoc->Layer(i));
    }
    std::vector<ZavoLayer*> used;
    // These are not put through IsWarpMesh, so a layer already in use as a warp is offered even if
    // its shapes would not qualify.
    fDoc->GatherSmartWarpLayers(used, nullptr);
    bool separated = false;
    for (ZavoLayer* candidate : used) {
        // Tested here as well as in `offer`, so that the separator is added only when an item will
        // follow it. The separator takes no place in `listed` and leaves the numbering intact.
        if (candidate == layer || std::find(listed.begin(), listed.end(), candidate) != listed.end())
            continue;
        if (!separated)
            menu->AddItem("", 0, 0, 0, nullptr);
        separated = true;
        offer(candidate);
    }
    // A present warp that is not in the list shows as None, yet survives saving: WriteSmartWarp
    // leaves it alone unless the user chooses an item or copies all.
    ZavoLayer* current = layer->GetDistortionMeshLayer();
    const auto at = std::find(listed.begin(), listed.end(), current);
    menu->SetChecked(current && at != listed.end() ? kFirstSmartWarpItem + static_cast<int>(at - listed.begin())
                                                   : kSmartWarpNone,
                     true);
    popup->SetMenu(menu);
    popup->Refresh();
}

// The menu's choice reaches the layers only when the user made it or copies
// all: other layers keep their own warps when another value is applied.
void LayerDlog::WriteSmartWarp(ZavoLayer* layer, PF_PopupMenu* popup, bool copyAll)
{
    if (!copyAll && !fSmartWarpTouched)
        return;
    const int checked = popup->Menu()->FirstCheckedMsg();
    if (checked == kSmartWarpNone) {
        layer->SetDistortionMeshLayer(nullptr);
        return;
    }
    // Turns the message back into the index given by FillSmartWarpMenu. A message outside the
    // list's range changes nothing.
    const int index = checked - kFirstSmartWarpItem;
    if (index < 0 || index >= static_cast<int>(fSmartWarpCandidates.size()))
        return;
    // The stored entry goes through Resolve instead of its pointer being used directly; if no
    // layer comes back, the present warp stays.
    ZavoLayer* candidate = Resolve(fSmartWarpCandidates[static_cast<size_t>(index)]);
    if (!candidate)
        return;
    if (!copyAll && layer->GetDistortionMeshLayer() == candidate)
        return;  // the present warp chosen again: its mesh keeps the render flag the user gave it
    layer->SetDistortionMeshLayer(candidate);  // refuses itself, non-vectors and mutual warps
    candidate->SetEditOnly(true);
}

// Offset, scale and animation apply to either kind of noise, while line count and extra sketchy go
// with outlines alone. With only noisy fills ticked, the first three are enabled and the last two
// are not. Disabling leaves the values as they are, and Update_VectorTab still saves them.
void LayerDlog::EnableVectors()
{
    const NoiseControls& n = fVector.noise;
    if (!fVector.page)
        return;
    const bool noisy = n.outlines->Value() || n.fills->Value();
    n.animated->Enable(noisy);
    n.offset->Enable(noisy);
    n.scale->Enable(noisy);
    n.interval->Enable(n.animated->Value());
    n.lineCount->Enable(n.outlines->Value());
    n.sketchy->Enable(n.outlines->Value());
}
