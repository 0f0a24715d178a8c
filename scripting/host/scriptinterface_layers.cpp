// The script interface's layer calls: selection, alignment, duplicates,
// moves between groups, and typed views of layers and channels.
#include "scriptinterface.h"
#include "scriptinterface_p.h"
#include "scriptshell.h"

#include "animbool.h"
#include "animcolor.h"
#include "animstring.h"
#include "animval.h"
#include "animvec2.h"
#include "animvec3.h"
#include "audiolayer.h"
#include "bonebindingnames.h"
#include "bonelayer.h"
#include "grouplayer.h"
#include "imagelayer.h"
#include "mesh3dlayer.h"
#include "meshlayer.h"
#include "notelayer.h"
#include "particlelayer.h"
#include "pf_audioextractor.h"
#include "pf_bbox.h"
#include "pf_handler.h"
#include "pf_lua.h"
#include "pf_matrix.h"
#include "saturatedframe.h"
#include "switchlayer.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavolayer.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

using namespace ScriptInterfacePrivate;

namespace {

// The copy's name: the number after the last space plus one ("Arm 9" gives
// "Arm 10"), or " 2" appended when the last word is not a number. The word
// reads as a number the way a decimal scan reads one: other white space
// before it, a sign and leading digits will do. A number past what 64 bits
// hold counts as a word, so that the copy's never wraps.
PF_String DuplicateName(const char* name)
{
    const char* space = std::strrchr(name, ' ');
    const char* word = space ? space + 1 : "";
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(word, &end, 10);
    const bool numbered = end != word && errno != ERANGE && value < LLONG_MAX;
    if (!numbered)
        return PF_String::StringWithFormat("%s 2", name);
    return PF_String::StringWithFormat("%.*s%lld", static_cast<int>(word - name), name, value + 1);
}

// Evaluates a particle layer again after its children changed.
void RefreshParticles(GroupLayer* group, int frame)
{
    if (!group || group->LayerType() != LT_PARTICLE)
        return;
    group->SetCurFrame(0, false, kMuteHonoured);
    if (frame != 0)
        group->SetCurFrame(frame, false, kMuteHonoured);
}

// Takes the layer out of its group or the document's top level.
void Detach(ZavoDoc* doc, ZavoLayer* layer, bool refreshParticles)
{
    if (GroupLayer* parent = layer->Parent()) {
        parent->RemoveLayer(layer, true);
        if (refreshParticles)
            RefreshParticles(parent, doc->CurrentFrame());
        return;
    }
    doc->Root()->RemoveLayer(layer, true);
    doc->FullDepthSort();
}

// Puts the layer at the top level before or after `reference`.
void InsertAtTop(ZavoDoc* doc, ZavoLayer* layer, ZavoLayer* reference, bool after)
{
    layer->SetDoc(doc);
    doc->Root()->InsertLayer(layer, reference, after, true);
    layer->SetParent(nullptr);
    doc->FullDepthSort();
}

bool IsFinite(const PF_BBox& box)
{
    return std::isfinite(box.fMin.x) && std::isfinite(box.fMin.y) && std::isfinite(box.fMax.x) &&
           std::isfinite(box.fMax.y);
}

// The layer's box at `frame` in its parent's space; empty bounds give false,
// and so do bounds a point at infinity or not a number reaches: aligning to
// them would move every layer there.
bool TransformedBounds(ZavoLayer* layer, int frame, ZavoDoc* doc, PF_BBox* box)
{
    *box = layer->Bounds(frame, false);
    if (box->IsEmpty())
        return false;
    PF_Matrix m;
    layer->GetLayerTransform(frame, &m, doc);
    m.Transform(*box);
    return IsFinite(*box);
}

PF_Vector3 AlignmentShift(int mode, const PF_BBox& common, const PF_BBox& box)
{
    PF_Vector3 shift(0, 0, 0);
    switch (mode) {
    case 0: shift.x = common.fMin.x - box.fMin.x; break;
    case 1: shift.x = common.fMax.x - box.fMax.x; break;
    case 2: shift.x = (common.fMin.x + common.fMax.x) / 2 - (box.fMin.x + box.fMax.x) / 2; break;
    case 3: shift.y = common.fMax.y - box.fMax.y; break;
    case 4: shift.y = common.fMin.y - box.fMin.y; break;
    default: shift.y = (common.fMin.y + common.fMax.y) / 2 - (box.fMin.y + box.fMax.y) / 2; break;
    }
    return shift;
}

template <typename Narrow>
Narrow* LayerIf(ZavoLayer* layer, bool test)
{
    return layer && test ? static_cast<Narrow*>(layer) : nullptr;
}

template <typename Narrow>
Narrow* ChannelIf(AnimChannel* channel, int type)
{
    return channel && channel->ChannelType() == type ? static_cast<Narrow*>(channel) : nullptr;
}

}  // namespace

void ScriptInterface::SetSelLayer(ZavoLayer* layer, bool multiSelect, bool update)
{
    // A layer of another document (one the script loaded, or another tab's)
    // would be left selected here after its document went.
    if (layer && !IsLayerOf(fDoc, layer))
        return;
    fLayer = fDrawingLayer = layer;
    if (IsFrameByFrameSwitch(layer)) {
        fDrawingFrame = fFrame;
        DrawIntoActiveChild(layer);
        // The child drawn into must, when deleted, reach the interface too.
        HandObjectsToScripts();
    }
    if (fDoc)
        fDoc->SetSelLayer(fLayer, multiSelect, update);
}

void ScriptInterface::AlignLayers(int mode)
{
    ScriptShell* shell = ScriptShell::Current();
    ZavoDoc* doc = shell ? shell->Document() : nullptr;
    if (!doc || !MainWindow() || mode < 0 || mode > 5 || doc->CountSelectedLayers(nullptr) < 2)
        return;
    doc->PrepUndo(nullptr, nullptr, false);
    const int frame = doc->CurrentFrame();
    const int count = doc->CountSelectedLayers(nullptr);
    PF_BBox common;
    for (int i = 0; i < count; ++i) {
        PF_BBox box;
        if (TransformedBounds(doc->SelectedLayer(i), frame, doc, &box))
            common.AccumulateBBox(box);
    }
    for (int i = 0; i < count; ++i) {
        ZavoLayer* layer = doc->SelectedLayer(i);
        if (CheckIfLocked(layer, false))
            continue;
        // Bounds and transform take the document's frame and add the layer's
        // offset themselves; only its channel is keyed at the layer's frame.
        PF_BBox box;
        if (!TransformedBounds(layer, frame, doc, &box))
            continue;
        const int layerFrame = Saturated(static_cast<long long>(frame) + layer->TotalTimingOffset());
        const PF_Vector3 shift = AlignmentShift(mode, common, box);
        const PF_Vector3 at = layer->fTranslation.GetValue(layerFrame);
        layer->fTranslation.SetValue(layerFrame, PF_Vector3(at.x + shift.x, at.y + shift.y, at.z + shift.z));
    }
    doc->SetCurFrame(0, true, kMuteHonoured);
    doc->SetCurFrame(frame, true, kMuteHonoured);
    doc->FullDepthSortAllGroups(nullptr);
    doc->SetDirty();
    SendToMainWindow(AppMessage::kRedrawViews);
    SendToMainLayer(AppMessage::kRefreshMainLayer);
}

ZavoLayer* ScriptInterface::DuplicateLayer(ZavoLayer* layer, bool byReference)
{
    // The copy goes beside the layer, which must be one of this document's.
    if (!layer || !fDoc || !fDoc->IsLayerValid(layer) || !MayChangeLayers("DuplicateLayer"))
        return nullptr;
    const ZavoDoc::LayerTreeShape copied = ZavoDoc::MeasureLayerTree(*layer);
    if (!fDoc->MayTakeLayers(copied.count, copied.height, ZavoDoc::LevelOf(*layer), "ScriptInterface:DuplicateLayer"))
        return nullptr;
    GroupLayer* parent = layer->Parent();
    ZavoLayer* copy = byReference ? layer->DuplicateLayerByReference() : layer->DuplicateLayer();
    copy->SetName(DuplicateName(copy->Name()).Buffer());
    const int frame = fDoc->CurrentFrame();
    if (parent) {
        parent->InsertLayer(copy, layer, true, true);
        RefreshParticles(parent, frame);
        if (parent->LayerType() == LT_SWITCH)
            static_cast<SwitchLayer*>(parent)->SetValue(frame, copy->Name());
    } else {
        InsertAtTop(fDoc, copy, layer, true);
    }
    fDoc->SetSelLayer(copy, false, true);
    fDoc->RelinkStyles(nullptr, false, true);
    copy->SetCurFrame(0, false, kMuteHonoured);
    copy->SetCurFrame(frame, false, kMuteHonoured);
    fDoc->SetDirty();
    fLayer = fDoc->SelLayer();
    SendToMainWindow(AppMessage::kRedrawViews);
    UpdateWarpMeshOf(fDrawingLayer);
    SendToMainWindow(AppMessage::kRefreshPanels);
    return copy;
}

void ScriptInterface::PlaceLayerInGroup(ZavoLayer* layer, ZavoLayer* group, bool atEnd, bool undoable)
{
    if (!fDoc || !layer || !group || !group->IsGroupType() || group == layer || layer->IsMyChild(group) ||
        !IsLayerOf(fDoc, layer) || !IsLayerOf(fDoc, group) || !MayChangeLayers("PlaceLayerInGroup") ||
        !fDoc->MayTakeLayers(0, ZavoDoc::MeasureLayerTree(*layer).height, ZavoDoc::LevelOf(*group) + 1,
                             "ScriptInterface:PlaceLayerInGroup"))
        return;
    if (undoable)
        fDoc->PrepUndo(nullptr, nullptr, false);
    const BoneBindingNames bindings(*layer);
    Detach(fDoc, layer, false);
    auto* target = static_cast<GroupLayer*>(group);
    if (!atEnd && target->CountLayers() > 0)
        target->InsertLayer(layer, target->Layer(0), false, true);
    else
        target->AddLayer(layer, true);
    bindings.Rebind(*layer);
}

void ScriptInterface::PlaceLayerBehindAnother(ZavoLayer* layer, ZavoLayer* other)
{
    // Layers move only within this document.
    if (!fDoc || (layer && !IsLayerOf(fDoc, layer)) || (other && !IsLayerOf(fDoc, other)) ||
        !MayChangeLayers("PlaceLayerBehindAnother"))
        return;
    if (other) {
        if (!layer || other == layer || layer->IsMyChild(other) ||
            !fDoc->MayTakeLayers(0, ZavoDoc::MeasureLayerTree(*layer).height, ZavoDoc::LevelOf(*other),
                                 "ScriptInterface:PlaceLayerBehindAnother"))
            return;
        const BoneBindingNames bindings(*layer);
        Detach(fDoc, layer, true);
        if (GroupLayer* parent = other->Parent()) {
            parent->InsertLayer(layer, other, false, true);
            RefreshParticles(parent, fDoc->CurrentFrame());
        } else {
            InsertAtTop(fDoc, layer, other, false);
        }
        bindings.Rebind(*layer);
        fDoc->SetDirty();
        return;
    }
    GroupLayer* root = fDoc->Root();
    if (root->CountLayers() == 0) {
        PF_Lua::PrintError("ZavoDoc:Layer - out of range");
        return;
    }
    if (!layer || root->Layer(0) == layer)
        return;
    Detach(fDoc, layer, true);
    InsertAtTop(fDoc, layer, root->CountLayers() > 0 ? root->Layer(0) : nullptr, false);
}

MeshLayer* ScriptInterface::LayerAsVector(ZavoLayer* layer)
{
    return LayerIf<MeshLayer>(layer, layer && layer->LayerType() == LT_VECTOR);
}

ImageLayer* ScriptInterface::LayerAsImage(ZavoLayer* layer)
{
    return LayerIf<ImageLayer>(layer, layer && layer->LayerType() == LT_IMAGE);
}

GroupLayer* ScriptInterface::LayerAsGroup(ZavoLayer* layer)
{
    return LayerIf<GroupLayer>(layer, layer && layer->IsGroupType());
}

BoneLayer* ScriptInterface::LayerAsBone(ZavoLayer* layer)
{
    return LayerIf<BoneLayer>(layer, layer && layer->IsBoneType());
}

SwitchLayer* ScriptInterface::LayerAsSwitch(ZavoLayer* layer)
{
    return LayerIf<SwitchLayer>(layer, layer && layer->LayerType() == LT_SWITCH);
}

ParticleLayer* ScriptInterface::LayerAsParticle(ZavoLayer* layer)
{
    return LayerIf<ParticleLayer>(layer, layer && layer->LayerType() == LT_PARTICLE);
}

Mesh3DLayer* ScriptInterface::LayerAs3D(ZavoLayer* layer)
{
    return LayerIf<Mesh3DLayer>(layer, layer && layer->LayerType() == LT_3D);
}

// An image layer is an audio layer too; it counts as one when its movie has sound.
AudioLayer* ScriptInterface::LayerAsAudio(ZavoLayer* layer)
{
    if (!layer)
        return nullptr;
    if (layer->LayerType() == LT_AUDIO)
        return static_cast<AudioLayer*>(layer);
    if (layer->LayerType() != LT_IMAGE)
        return nullptr;
    auto* image = static_cast<ImageLayer*>(layer);
    const PF_AudioExtractor* sound = image->Extractor();
    return sound && sound->fSampleCount > 0 ? image : nullptr;
}

NoteLayer* ScriptInterface::LayerAsNote(ZavoLayer* layer)
{
    return LayerIf<NoteLayer>(layer, layer && layer->LayerType() == LT_NOTE);
}

AnimBool* ScriptInterface::ChannelAsAnimBool(AnimChannel* channel)
{
    return ChannelIf<AnimBool>(channel, CHANNEL_BOOL);
}

AnimColor* ScriptInterface::ChannelAsAnimColor(AnimChannel* channel)
{
    return ChannelIf<AnimColor>(channel, CHANNEL_COLOR);
}

AnimString* ScriptInterface::ChannelAsAnimString(AnimChannel* channel)
{
    return ChannelIf<AnimString>(channel, CHANNEL_STRING);
}

AnimVal* ScriptInterface::ChannelAsAnimVal(AnimChannel* channel)
{
    return ChannelIf<AnimVal>(channel, CHANNEL_VAL);
}

AnimVec2* ScriptInterface::ChannelAsAnimVec2(AnimChannel* channel)
{
    return ChannelIf<AnimVec2>(channel, CHANNEL_VEC2);
}

AnimVec3* ScriptInterface::ChannelAsAnimVec3(AnimChannel* channel)
{
    return ChannelIf<AnimVec3>(channel, CHANNEL_VEC3);
}
