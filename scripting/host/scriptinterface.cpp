#include "scriptinterface.h"
#include "scriptinterface_p.h"

#include "bonelayer.h"
#include "deletedlayers.h"
#include "grouplayer.h"
#include "meshlayer.h"
#include "patchlayer.h"
#include "pf_alert.h"
#include "pf_beep.h"
#include "pf_filelister.h"
#include "pf_handler.h"
#include "pf_lua.h"
#include "pf_mainthreadhandoff.h"
#include "pf_message.h"
#include "pf_notificationcenter.h"
#include "pf_vector2.h"
#include "pf_wnd.h"
#include "saturatedframe.h"
#include "scriptshell.h"
#include "scripttimelimit.h"
#include "switchlayer.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavolayer.h"
#include "zavomessageids.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <numbers>
#include <utility>
#include <vector>

using namespace ScriptInterfacePrivate;

namespace {

// Messages of the main window and its content layer.

// Timeline channel ids: all of them, those of the drawing itself, and those
// that move bones.
constexpr int kFirstChannel = 10000;
constexpr int kLastChannel = 10134;
constexpr int kFirstDrawingChannel = 10030;
constexpr int kLastDrawingChannel = 10052;
constexpr int kFirstBoneChannel = 10053;
constexpr int kLastBoneChannel = 10112;
constexpr int kBoneTagChannels[] = {10053, 10066, 10079};

// The layer refused last by CheckIfLocked with an alert; compared only, with
// its key, since a layer made later may take the address of a deleted one.
const ZavoLayer* gLastAlertedLayer = nullptr;
PF_String gLastAlertedLayerKey;

// The patches under `group` let go of a target that left the document and
// take the name that says so, before anything shows their names again.
void UnlinkPatchesOfRemovedTargets(GroupLayer* group)
{
    for (int i = 0; i < group->CountLayers(); ++i) {
        ZavoLayer* layer = group->Layer(i);
        if (layer->LayerType() == LT_PATCH)
            static_cast<PatchLayer*>(layer)->RefreshName();
        else if (layer->IsGroupType())
            UnlinkPatchesOfRemovedTargets(static_cast<GroupLayer*>(layer));
    }
}

// A menu command run for the script, outside the undo history.
void SendCommandToMainLayer(int what)
{
    PF_Message message(what);
    message.Set("undo", false);
    SendToMainLayer(&message);
}

bool IsInside(const ZavoLayer* layer, const ZavoLayer* ancestor)
{
    for (const ZavoLayer* at = layer; at; at = at->Parent())
        if (at == ancestor)
            return true;
    return false;
}

int IndexIn(const GroupLayer* group, const ZavoLayer* layer)
{
    for (int i = 0; i < group->CountLayers(); ++i)
        if (group->Layer(i) == layer)
            return i;
    return -1;
}

// Halves round away from zero.
double RoundHalfAway(double v)
{
    return v > 0 ? std::trunc(v + 0.5) : -std::trunc(0.5 - v);
}

// The grid rounds as single precision does, which decides the halves; where
// single precision would overflow, the double value goes on.
bool FitsSingle(double v)
{
    return std::fabs(v) <= std::numeric_limits<float>::max();
}

double AsSingle(double v)
{
    return FitsSingle(v) ? static_cast<float>(v) : v;
}

// A particle layer lays out its children again once one is gone.
void RefreshParticles(GroupLayer* group, int frame)
{
    if (group->LayerType() != LT_PARTICLE)
        return;
    group->SetCurFrame(0, false, kMuteHonoured);
    if (frame != 0)
        group->SetCurFrame(frame, false, kMuteHonoured);
}

// An audio layer, or an image layer whose movie may have a soundtrack, at or
// inside the layer.
bool MayHoldSound(const ZavoLayer* layer)
{
    if (layer->LayerType() == LT_AUDIO || layer->LayerType() == LT_IMAGE)
        return true;
    if (!layer->IsGroupType())
        return false;
    const auto* group = static_cast<const GroupLayer*>(layer);
    for (int i = 0; i < group->CountLayers(); ++i)
        if (MayHoldSound(group->Layer(i)))
            return true;
    return false;
}

// The main windows' mixers keep tracks of the sounds they last played, and
// read them again on the next scrub: they let go before the layer, already out
// of the document, is destroyed, and the sounds left are gathered again.
void ReleaseSoundOf(const ZavoLayer* layer)
{
    if (!MayHoldSound(layer))
        return;
    if (gPFNotificationCenter)
        gPFNotificationCenter->PostNotification(ZavoMessageId::kAudioFileSet);
    if (ScriptShell* shell = ScriptShell::Current())
        shell->UpdateSoundMixer();
}

}  // namespace

ScriptInterface::ScriptInterface(ZavoDoc* doc, ZavoView* view)
    : fFrame(doc ? doc->CurrentFrame() : 0),
      fDrawingFrame(fFrame),
      fLayerFrame(fFrame),
      fDrawingLayerFrame(fFrame),
      fDoc(doc),
      fLayer(doc ? doc->SelLayer() : nullptr),
      fDrawingLayer(nullptr),
      fView(view),
      fGridOn(ZavoGlobals::GridSnapping && ZavoGlobals::GridOn),
      fGridSize(0)
{
    std::fill(std::begin(fCounts), std::end(fCounts), -1);
    fAudioLayers.reserve(4);
    if (fLayer) {
        fLayerFrame = fLayer->DocToLayerFrame(fFrame);
        fDrawingLayer = fLayer;
        fDrawingLayerFrame = fLayerFrame;
        DrawIntoActiveChild(fLayer);
        if (fDrawingLayer != fLayer)
            fDrawingLayerFrame = 0;
    }
    const int halfHeight = doc ? doc->Height() / 2 : 0;
    if (halfHeight != 0)
        fGridSize = static_cast<float>(ZavoGlobals::GridSize) / static_cast<float>(halfHeight);
}

void ScriptInterface::DrawIntoActiveChild(ZavoLayer* layer)
{
    if (layer->LayerType() != LT_SWITCH || !static_cast<SwitchLayer*>(layer)->IsFBFLayer())
        return;
    if (ZavoLayer* child = static_cast<SwitchLayer*>(layer)->ActiveChild(fFrame)) {
        fDrawingLayer = child;
        fDrawingFrame = 0;
    }
}

void ScriptInterface::SetLayer(ZavoLayer* layer)
{
    fLayer = layer;
    fDrawingLayer = layer;
    fLayerFrame = layer ? layer->DocToLayerFrame(fFrame) : 0;
    fDrawingLayerFrame = fLayerFrame;
}

const char* ScriptInterface::LayerName() const
{
    return fLayer ? fLayer->Name() : "";
}

void ScriptInterface::HandObjectsToScripts()
{
    if (fDoc)
        fDoc->MarkHandedToScripts();
    for (ZavoLayer* layer : {fLayer, fDrawingLayer})
        if (layer)
            layer->MarkHandedToScripts();
}

void ScriptInterface::ForgetObjectsIn(const void* object, std::size_t size)
{
    const auto* begin = static_cast<const char*>(object);
    const auto inside = [&](const void* held) {
        const auto* at = static_cast<const char*>(held);
        return std::greater_equal<const char*>()(at, begin) && std::less<const char*>()(at, begin + size);
    };
    // A document the script put into the interface, and destroyed since, is
    // gone too, and so is a view whose window closed.
    if (inside(fDoc))
        fDoc = nullptr;
    if (inside(fView))
        fView = nullptr;
    if (inside(fLayer))
        fLayer = nullptr;
    if (inside(fDrawingLayer))
        fDrawingLayer = nullptr;
}

bool ScriptInterface::CheckIfLocked(ZavoLayer* layer, bool alert)
{
    const bool locked = layer && layer->fLocked;
    // A layer script on a render thread has no user to tell, and the
    // remembered layer belongs to the main thread's alerts.
    if (!PF_MainThreadHandoff::IsMainThread())
        return locked;
    if (!locked) {
        gLastAlertedLayer = nullptr;
        return false;
    }
    if (!alert)
        return true;
    // The alert lets floating panels and scripts run: the layer may be gone
    // once it is answered, so nothing of it is read afterwards.
    const PF_String key = layer->UUID();
    if (layer == gLastAlertedLayer && gLastAlertedLayerKey == key) {
        PF_Beep();
    } else {
        // While a tool draws the alert would run the loop inside the paint:
        // refused, as a script's own alerts are, and not taken as seen.
        if (ScriptTimeLimit::RefusesDialog("CheckIfLocked"))
            return true;
        const PF_String message = PF_AlertString("/Scripting/ObjectIsLocked=The object is locked and cannot be modified.");
        const PF_String ok = PF_AlertString("/Strings/OK=OK");
        PF_DoAlert(dynamic_cast<PF_Wnd*>(MainWindow()), 1, message.Buffer(), nullptr, nullptr, ok.Buffer(), nullptr,
                   nullptr);
    }
    gLastAlertedLayer = layer;
    gLastAlertedLayerKey = key;
    return true;
}

void ScriptInterface::NewKeyframe(int channelID)
{
    if (channelID < kFirstChannel || channelID > kLastChannel)
        return;
    const bool drawingChannel = channelID >= kFirstDrawingChannel && channelID <= kLastDrawingChannel;
    if (drawingChannel && fLayer != fDrawingLayer)
        return;
    if (!fLayer || !fDoc || fDoc->CurrentFrame() == 0 || !MainWindow())
        return;
    if (fLayer->Doc() && std::strcmp(fLayer->Doc()->CurrentDocAction().Buffer(), fLayer->fCurrentAction.Buffer()) != 0)
        return;
    if (Saturated(static_cast<long long>(fDoc->CurrentFrame()) + fLayer->TotalTimingOffset()) == 0)
        return;
    SendToMainWindow(channelID);
    const int type = fLayer->LayerType();
    if (std::ranges::find(kBoneTagChannels, channelID) != std::end(kBoneTagChannels) &&
        (type == LT_BONE || type == LT_SWITCH)) {
        auto* bones = static_cast<BoneLayer*>(fLayer);
        bones->UpdateTagBoneCounts();
        if (std::ranges::any_of(bones->fTagBoneCounts, [](int count) { return count > 0; })) {
            UpdateWarpMeshOf(fDrawingLayer);
            SendToMainWindow(AppMessage::kRefreshPanels);
        }
    }
    if (!ZavoGlobals::AutoFreezeKeys)
        return;
    if (drawingChannel)
        SendCommandToMainLayer(MainCommand::kDrawFreezePoints);
    else if (channelID >= kFirstBoneChannel && channelID <= kLastBoneChannel &&
             !fLayer->IsSmartBonePose(fLayer->fCurrentAction.Buffer()))
        SendCommandToMainLayer(MainCommand::kBoneFreezePose);
}

void ScriptInterface::ShowLayerInLayersPalette(ZavoLayer* layer)
{
    if (!layer)
        return;
    for (GroupLayer* group = layer->Parent(); group; group = group->Parent())
        group->Expand(true);
    ScriptShell* shell = ScriptShell::Current();
    if (MainWindow() && shell)
        shell->ShowInLayersPanel(layer);
}

ZavoLayer* ScriptInterface::CreateNewLayer(int type, bool undoable)
{
    if (!fDoc || !MayChangeLayers("CreateNewLayer"))
        return nullptr;
    ZavoLayer* selected = fDoc->SelLayer();
    GroupLayer* parent = selected ? selected->Parent() : nullptr;
    if (!fDoc->MayTakeLayers(1, 1, selected ? ZavoDoc::LevelOf(*selected) : 1, "ScriptInterface:CreateNewLayer"))
        return nullptr;
    GroupLayer* container = parent ? parent : fDoc->Root();
    const int count = container->CountLayers();
    ZavoLayer* layer = ZavoLayer::CreateLayer(type);
    const float height = static_cast<float>(fDoc->Height());
    if (layer->LayerType() == LT_VECTOR) {
        auto* mesh = static_cast<MeshLayer*>(layer);
        mesh->fScaleCompensation = ZavoGlobals::ScaleCompensation;
        // A script may have given the document no height: the noise keeps
        // the layer's own measures then, which stay finite.
        if (height > 0) {
            mesh->fNoiseAmp = 6.0f / height;
            mesh->fNoiseScale = 48.0f / height;
        }
    }
    if (layer->IsGroupType())
        static_cast<GroupLayer*>(layer)->Expand(true);
    layer->SetName(PF_String::StringWithFormat("Layer %d", count + 1).Buffer());
    if (undoable)
        fDoc->PrepUndo(nullptr, parent, false);
    if (parent) {
        parent->InsertLayer(layer, selected, true, true);
    } else {
        layer->SetDoc(fDoc);
        fDoc->Root()->InsertLayer(layer, selected, true, true);
        layer->SetParent(nullptr);
        fDoc->FullDepthSort();
    }
    layer->fShadowOffset.SetValue(0, 1.0f / 30.0f);
    layer->fShadowBlur.SetValue(0, 1.0f / 60.0f);
    layer->fShadingOffset.SetValue(0, 1.0f / 30.0f);
    layer->fShadingBlur.SetValue(0, 1.0f / 15.0f);
    layer->SetCurFrame(0, false, kMuteHonoured);
    layer->SetCurFrame(fDoc->CurrentFrame(), false, kMuteHonoured);
    fLayer = fDrawingLayer = layer;
    fDrawingFrame = fFrame;
    DrawIntoActiveChild(layer);
    fDoc->SetSelLayer(layer, false, true);
    return layer;
}

void ScriptInterface::StopSound() const
{
    SendToMainLayer(MainCommand::kPlayStop);
}

void ScriptInterface::ForgetDeletedLayer(const ZavoLayer* layer)
{
    if (IsInside(fLayer, layer))
        fLayer = nullptr;
    if (IsInside(fDrawingLayer, layer))
        fDrawingLayer = nullptr;
}

void ScriptInterface::RefreshAfterDeletion() const
{
    SendToMainWindow(AppMessage::kRedrawViews);
    UpdateWarpMeshOf(fDrawingLayer);
    SendToMainWindow(AppMessage::kRefreshPanels);
    if (gPFNotificationCenter)
        gPFNotificationCenter->PostNotification(ZavoMessageId::kDocumentEdited);
}

void ScriptInterface::DeleteLayer(ZavoLayer* layer)
{
    // A layer outside the document, also one inside another document's group,
    // is not the document's to destroy.
    if (!layer || !fDoc || !IsLayerOf(fDoc, layer) || !MayChangeLayers("DeleteLayer"))
        return;
    GroupLayer* parent = layer->Parent();
    GroupLayer* container = parent ? parent : fDoc->Root();
    const int index = IndexIn(container, layer);
    // The document keeps at least one top-level layer.
    if (index < 0 || (!parent && container->CountLayers() == 1))
        return;
    StopSound();
    fDoc->PrepUndo(nullptr, parent, false);
    container->RemoveLayer(layer, true);
    UnlinkPatchesOfRemovedTargets(fDoc->Root());
    ZavoLayer* selection = nullptr;
    if (parent) {
        RefreshParticles(parent, fDoc->CurrentFrame());
        selection = parent->CountLayers() > 0 ? parent->Layer(std::max(index - 1, 0)) : parent;
    } else {
        fDoc->FullDepthSort();
        selection = container->Layer(std::max(index - 1, 0));
    }
    fDoc->SetSelLayer(selection, false, true);
    SendToMainWindow(AppMessage::kCurrentLayerChanged);
    ForgetDeletedLayer(layer);
    ReleaseSoundOf(layer);
    delete layer;
    fDoc->SetDirty();
    RefreshAfterDeletion();
}

void ScriptInterface::DeleteMultipleLayers()
{
    if (!fDoc || !MayChangeLayers("DeleteMultipleLayers"))
        return;
    const int count = fDoc->CountSelectedLayers(nullptr);
    if (count == 0)
        return;
    if (count == 1) {
        DeleteLayer(fDoc->SelLayer());
        return;
    }
    std::vector<ZavoLayer*> selected;
    selected.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        selected.push_back(fDoc->SelectedLayer(i));
    StopSound();
    fDoc->PrepUndo(nullptr, nullptr, false);
    fDoc->SetDirty();
    GroupLayer* root = fDoc->Root();
    DeletedLayers deleted(root);
    bool topLevelSortDue = false;
    for (ZavoLayer* layer : selected) {
        // Layers destroyed with a group deleted before them are skipped.
        if (!deleted.StillInTree(layer))
            continue;
        if (GroupLayer* parent = layer->Parent()) {
            if (std::exchange(topLevelSortDue, false))
                SortTopLevel();
            parent->RemoveLayer(layer, true);
            RefreshParticles(parent, fDoc->CurrentFrame());
        } else {
            if (root->CountLayers() == 1)
                break;
            // Each sort starts again from the top-level order, so only the one
            // after the last of a run of top-level deletions counts.
            root->RemoveLayer(layer, false);
            topLevelSortDue = true;
        }
        ReleaseSoundOf(layer);
        deleted.Keep(layer);
        deleted.RefreshPatches();
        ForgetDeletedLayer(layer);
    }
    if (topLevelSortDue)
        SortTopLevel();
    deleted.Destroy();
    fDoc->SetSelLayer(root->Layer(0), false, true);
    SendToMainWindow(AppMessage::kCurrentLayerChanged);
    RefreshAfterDeletion();
}

void ScriptInterface::SortTopLevel() const
{
    fDoc->Root()->FullDepthSort(nullptr);
    fDoc->FullDepthSort();
}

void ScriptInterface::SnapToGrid(PF_Vector2* point) const
{
    // Scripts may write any grid size: without a finite spacing there is no
    // grid to snap to, and the point would turn into not-a-number.
    const double s = fGridSize;
    if (!point || s == 0 || !std::isfinite(s))
        return;
    // A far point over a fine grid would overflow single precision and come
    // back infinite.
    const double x = point->x;
    const double y = point->y;
    double snappedX = x;
    double snappedY = y;
    switch (ZavoGlobals::GridStyle) {
    case 0:
        snappedX = RoundHalfAway(AsSingle(x / s)) * s;
        snappedY = RoundHalfAway(AsSingle(y / s)) * s;
        break;
    case 1: {
        const double radius = RoundHalfAway(AsSingle(AsSingle(std::hypot(x, y)) / s)) * s;
        const double degrees = AsSingle(std::atan2(y, x) * 180.0 / std::numbers::pi);
        const double angle = RoundHalfAway(AsSingle(degrees / 15.0)) * 15.0 * std::numbers::pi / 180.0;
        snappedX = radius * std::cos(angle);
        snappedY = radius * std::sin(angle);
        break;
    }
    case 2: {
        const double column = RoundHalfAway(AsSingle(x / s));
        const double t = AsSingle(s / 0.8660254);
        snappedX = column * s;
        if (std::fmod(column, 2.0) == 0)
            snappedY = RoundHalfAway(AsSingle(y / t)) * t;
        else
            snappedY = RoundHalfAway(AsSingle(AsSingle(y - t / 2) / t)) * t + t / 2;
        break;
    }
    default:
        break;
    }
    // Over a coarse grid the nearest line may lie beyond single precision,
    // where the point would turn infinite: it stays where it is.
    if (FitsSingle(snappedX) && FitsSingle(snappedY)) {
        point->x = static_cast<float>(snappedX);
        point->y = static_cast<float>(snappedY);
    }
}
