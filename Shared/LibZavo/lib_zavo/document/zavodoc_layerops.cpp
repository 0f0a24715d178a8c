// Layer lookups, duplication, camera keys and layer comps as scripts ask for
// them one call at a time, and the bounds that keep the layer tree within
// what the document's readers open again.
#include "zavodoc.h"

#include "grouplayer.h"
#include "layercomp.h"
#include "pf_notificationcenter.h"
#include "switchlayer.h"
#include "zavoconsole.h"
#include "zavodoclimits.h"
#include "zavolayer.h"
#include "zavomessageids.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// The decimal digits of a magnitude one up or one down (`digits` without
// leading zeros, and at least 1 when stepping down).
std::string StepDigits(std::string digits, bool up)
{
    size_t k = digits.size();
    while (k > 0 && digits[k - 1] == (up ? '9' : '0'))
        digits[--k] = up ? '0' : '9';
    if (k == 0)
        return "1" + digits;
    digits[k - 1] = static_cast<char>(digits[k - 1] + (up ? 1 : -1));
    const size_t first = digits.find_first_not_of('0');
    return first == std::string::npos ? "0" : digits.substr(first);
}

// The integer at the start of `text` raised by one, read as "%d" reads it
// (white space, a sign, the digits; what follows ignored) but with no bound
// on its digits, so that a number past an int goes on to the next one rather
// than wrapping round; empty when the text starts with no number.
std::string NextNumber(const char* text)
{
    while (*text != '\0' && std::strchr(" \t\n\v\f\r", *text))
        ++text;
    const bool negative = *text == '-';
    if (*text == '-' || *text == '+')
        ++text;
    std::string digits;
    while (*text >= '0' && *text <= '9')
        digits += *text++;
    if (digits.empty())
        return {};
    const size_t first = digits.find_first_not_of('0');
    digits = first == std::string::npos ? "0" : digits.substr(first);
    if (!negative || digits == "0")
        return StepDigits(digits, true);
    const std::string magnitude = StepDigits(digits, false);
    return magnitude == "0" ? magnitude : "-" + magnitude;
}

// The name of a copy: the number after the last space raised by one (so "2b"
// counts as 2), else the name with " 2".
std::string NextCopyName(const char* name)
{
    const std::string text = name ? name : "";
    const size_t space = text.rfind(' ');
    if (space != std::string::npos) {
        const std::string number = NextNumber(text.c_str() + space + 1);
        if (!number.empty())
            return text.substr(0, space + 1) + number;
    }
    return text + " 2";
}

bool SiblingHasName(const GroupLayer& parent, const std::string& name)
{
    for (int i = 0; i < parent.CountLayers(); ++i)
        if (name == parent.Layer(i)->Name())
            return true;
    return false;
}

void PostCompsChanged(ZavoDoc* doc, LayerComp* comp)
{
    PF_Message message(ZavoMessageId::kLayerCompsChanged);
    message.SetPtr("ZavoDoc", doc);
    message.SetPtr("LayerComp", comp);
    PF_NotificationCenter::DefaultCenter()->PostNotificationLater(message);
}

}  // namespace

int ZavoDoc::LayerID(const ZavoLayer* layer) const
{
    for (int i = 0; i < CountLayers(); ++i)
        if (fRoot->Layer(i) == layer)
            return i;
    return -1;
}

bool ZavoDoc::IsLayerValid(const ZavoLayer* layer) const
{
    for (int i = 0; i < CountLayers(); ++i) {
        const ZavoLayer* top = fRoot->Layer(i);
        if (top == layer || (top->IsGroupType() && static_cast<const GroupLayer*>(top)->IsLayerValid(layer)))
            return true;
    }
    return false;
}

bool ZavoDoc::IsLayerValid(const char* uuid) const
{
    const char* wanted = uuid ? uuid : "";
    for (int i = 0; i < CountLayers(); ++i) {
        const ZavoLayer* top = fRoot->Layer(i);
        if (std::strcmp(top->UUID(), wanted) == 0
            || (top->IsGroupType() && static_cast<const GroupLayer*>(top)->IsLayerValid(wanted)))
            return true;
    }
    return false;
}

ZavoLayer* ZavoDoc::DuplicateLayer(ZavoLayer* layer)
{
    // A layer script runs while the document walks the layers: a copy put
    // beside one would move the layers under the walk.
    if (ZavoLayer::LayerScriptRunsHere()) {
        ZavoConsole::PrintError("ZavoDoc:DuplicateLayer - not from a layer script");
        return nullptr;
    }
    // The copy goes beside the layer: the root group has no place beside it,
    // and a layer of another document would put the copy into that one.
    if (!layer || !IsLayerValid(layer))
        return nullptr;
    const LayerTreeShape copied = MeasureLayerTree(*layer);
    if (!MayTakeLayers(copied.count, copied.height, LevelOf(*layer), "DuplicateLayer"))
        return nullptr;
    ZavoLayer* copy = layer->DuplicateLayer();
    std::string name = NextCopyName(copy->Name());
    copy->SetName(name.c_str());
    if (GroupLayer* parent = layer->Parent()) {
        if (parent->LayerType() == LT_SWITCH) {
            while (SiblingHasName(*parent, name))
                name += " 2";
            copy->SetName(name.c_str());
        }
        parent->InsertLayer(copy, layer, true, true);
        if (parent->LayerType() == LT_PARTICLE) {
            parent->SetCurFrame(0, false, kMuteHonoured);
            if (fFrame != 0)
                parent->SetCurFrame(fFrame, false, kMuteHonoured);
        } else if (parent->LayerType() == LT_SWITCH) {
            static_cast<SwitchLayer*>(parent)->SetValue(fFrame, name.c_str());
        }
    } else {
        copy->SetDoc(this);
        fRoot->InsertLayer(copy, layer, true, true);
        copy->SetParent(nullptr);
        FullDepthSort();
    }
    copy->UpdateFollowingCurve();
    SetSelLayer(copy, false, true);
    RelinkStyles(nullptr, false, true);
    copy->SetCurFrame(0, false, kMuteHonoured);
    copy->SetCurFrame(fFrame, false, kMuteHonoured);
    SetDirty();
    return copy;
}

ZavoLayer* ZavoDoc::GetSelectedLayer(int index) const
{
    if (fSelectedLayers.size() <= 1)
        return fSelLayer;
    if (index < 0 || index >= static_cast<int>(fSelectedLayers.size()))
        return nullptr;
    // The list is as old as the last count: a layer deleted since is not handed
    // out. While no child list changed, every layer counted is still in the tree.
    ZavoLayer* layer = fSelectedLayers[static_cast<size_t>(index)];
    if (!SelectedLayersNeedLookUp())
        return layer;
    return IsLayerValid(layer) ? layer : nullptr;
}

bool ZavoDoc::SelectedLayersNeedLookUp() const
{
    return fSelectedLayers.size() > 1 &&
           (fSelectedLayersGeneration == 0 || fSelectedLayersGeneration != fRoot->TreeGeneration());
}

void ZavoDoc::ClearAnimation(int frame, bool before)
{
    for (int i = 0; i < CountLayers(); ++i)
        fRoot->Layer(i)->ClearAnimation(true, frame, before, false);
    for (AnimChannel* camera : {static_cast<AnimChannel*>(&fCameraTrack), static_cast<AnimChannel*>(&fCameraZoom),
                                static_cast<AnimChannel*>(&fCameraRoll), static_cast<AnimChannel*>(&fCameraPanTilt)}) {
        if (before)
            camera->ClearBefore(frame);
        else
            camera->ClearAfter(frame);
    }
}

void ZavoDoc::DeleteKeysAtFrame(int frame)
{
    for (int i = 0; i < CountLayers(); ++i)
        fRoot->Layer(i)->DeleteKeysAtFrame(true, frame);
    for (AnimChannel* camera : {static_cast<AnimChannel*>(&fCameraTrack), static_cast<AnimChannel*>(&fCameraZoom),
                                static_cast<AnimChannel*>(&fCameraRoll), static_cast<AnimChannel*>(&fCameraPanTilt)})
        if (camera->CountKeys() > 1)
            camera->DeleteKey(frame);
}

PF_Vector3 ZavoDoc::GetCameraDirection() const
{
    const float x = fCameraPanTilt.value.x;
    const float y = fCameraPanTilt.value.y;
    const PF_Vector3 direction(-std::cos(x) * std::sin(y), std::sin(x), -std::cos(x) * std::cos(y));
    const float length = direction.Mag();
    if (length < 1e-6f)
        return PF_Vector3(0.0f, 0.0f, 1.0f);
    return PF_Vector3(direction.x / length, direction.y / length, direction.z / length);
}

LayerComp* ZavoDoc::AddLayerCompWithName(const char* name)
{
    if (!name || !*name)
        return nullptr;
    auto comp = std::make_unique<LayerComp>();
    comp->SetName(name);
    LayerComp* added = comp.get();
    fLayerComps.push_back(std::move(comp));
    SortLayerComps();
    SetDirty();
    PostCompsChanged(this, added);
    return added;
}

void ZavoDoc::DeleteLayerComp(int i)
{
    if (i < 0 || i >= CountLayerComps())
        return;
    fLayerComps.erase(fLayerComps.begin() + i);
    SetDirty();
    // Panels that show the comps drop the deleted one; no pointer to it goes out.
    PostCompsChanged(this, nullptr);
}

void ZavoDoc::SortLayerComps()
{
    std::stable_sort(fLayerComps.begin(), fLayerComps.end(), [](const auto& a, const auto& b) {
        const LayerComp* left = a.get();
        const LayerComp* right = b.get();
        return CompareLayerCompNames(&left, &right) < 0;
    });
}

namespace {

// How deep messages nest in `root` (1 for one without messages in it), walked
// with a list of its own, as the reader measures them.
size_t MessageDepth(const PF_Message& root)
{
    size_t deepest = 0;
    std::vector<std::pair<const PF_Message*, size_t>> pending{{&root, 1}};
    while (!pending.empty()) {
        const auto [message, depth] = pending.back();
        pending.pop_back();
        deepest = std::max(deepest, depth);
        for (int i = 0; i < message->CountKeys(); ++i)
            if (const PF_Message* nested = message->GetMessage(message->GetKeyName(i)))
                pending.emplace_back(nested, depth + 1);
    }
    return deepest;
}

// The document's metadata and that of each layer.
size_t DeepestMetadata(const PF_Message& documentMetadata, const GroupLayer& root)
{
    size_t deepest = MessageDepth(documentMetadata);
    std::vector<const ZavoLayer*> pending{&root};
    while (!pending.empty()) {
        const ZavoLayer* layer = pending.back();
        pending.pop_back();
        deepest = std::max(deepest, MessageDepth(layer->fMetadata));
        if (!layer->IsGroupType())
            continue;
        const auto* group = static_cast<const GroupLayer*>(layer);
        for (int i = 0; i < group->CountLayers(); ++i)
            pending.push_back(group->Layer(i));
    }
    return deepest;
}

}  // namespace

ZavoDoc::LayerTreeShape ZavoDoc::MeasureLayerTree(const ZavoLayer& layer)
{
    LayerTreeShape shape;
    std::vector<std::pair<const ZavoLayer*, size_t>> pending{{&layer, 1}};
    while (!pending.empty()) {
        const auto [next, level] = pending.back();
        pending.pop_back();
        ++shape.count;
        shape.height = std::max(shape.height, level);
        if (!next->IsGroupType())
            continue;
        const auto* group = static_cast<const GroupLayer*>(next);
        for (int i = 0; i < group->CountLayers(); ++i)
            pending.emplace_back(group->Layer(i), level + 1);
    }
    return shape;
}

size_t ZavoDoc::LevelOf(const ZavoLayer& layer)
{
    size_t level = 1;
    for (const GroupLayer* group = layer.Parent(); group; group = group->Parent())
        ++level;
    return level;
}

bool ZavoDoc::HasRoomForLayers(size_t added, size_t height, size_t level) const
{
    return MeasureLayerTree(*fRoot).count - 1 + added <= ZavoDocLimits::kMaxLayers &&
           level + height - 1 <= ZavoDocLimits::kMaxLayerDepth;
}

bool ZavoDoc::MayTakeLayers(size_t added, size_t height, size_t level, const char* function) const
{
    if (HasRoomForLayers(added, height, level))
        return true;
    if (MeasureLayerTree(*fRoot).count - 1 + added > ZavoDocLimits::kMaxLayers) {
        ZavoConsole::PrintError((std::string(function) + " - a document holds at most " +
                                 std::to_string(ZavoDocLimits::kMaxLayers) + " layers")
                                    .c_str());
        return false;
    }
    ZavoConsole::PrintError((std::string(function) + " - a document nests its layers at most " +
                             std::to_string(ZavoDocLimits::kMaxLayerDepth) + " levels deep")
                                .c_str());
    return false;
}

PF_String ZavoDoc::ReasonAFileWouldNotReopen(bool legacyText) const
{
    const LayerTreeShape tree = MeasureLayerTree(*fRoot);
    const size_t layers = tree.count - 1;
    const size_t depth = tree.height - 1;
    if (layers > ZavoDocLimits::kMaxLayers)
        return PF_String::StringWithFormat("The document has %zu layers, more than the %zu a document may hold.",
                                           layers, ZavoDocLimits::kMaxLayers);
    if (depth > ZavoDocLimits::kMaxLayerDepth)
        return PF_String::StringWithFormat(
            "The document nests its layers %zu levels deep, more than the %zu a document may nest.", depth,
            ZavoDocLimits::kMaxLayerDepth);
    const size_t metadataBound =
        legacyText ? ZavoDocLimits::kMaxLegacyMetadataDepth : ZavoDocLimits::kMaxMetadataDepth;
    if (const size_t nesting = DeepestMetadata(fMetadata, *fRoot); nesting > metadataBound)
        return PF_String::StringWithFormat(
            "The document's metadata nests %zu levels deep, more than the %zu a document may nest.", nesting,
            metadataBound);
    if (!HasValidFrame())
        return PF_String::StringWithFormat(
            "The document's frame of %d x %d or its rate is outside what a document may hold: sides from 1 to %d "
            "pixels, rates above 0 up to %d frames per second.",
            fWidth, fHeight, ZavoDocLimits::kLargestFrameSide, static_cast<int>(ZavoDocLimits::kHighestFps));
    return PF_String();
}
