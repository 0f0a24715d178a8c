// A group in the legacy text format: its keyword block with the child blocks.
#include "grouplayer.h"

#include "channeltextio.h"
#include "pf_iostream.h"
#include "zavodoc.h"
#include "zavodoclimits.h"

#include <cstring>
#include <memory>

namespace {

// Reads a group back from a text stream. Load empties the group, then LoadLegacyBlock takes one
// token after another until the closing brace and hands each keyword to LoadLegacyKeyword, which
// fills a field or channel. A child block goes through LoadLegacyChild into the child's own Load,
// so nested groups recurse. Steps that need the whole block, such as order conversion and sorting,
// wait until it has been read.
constexpr const char* kSourceFile = "lib_zavo/grouplayer";
constexpr int kLastVersionWithPlainPhysics = 22;
constexpr int kLastVersionWithOldGroupMask = 31;
constexpr int kLastVersionWithLegacyOrder = 46;
// As deep as JSON documents may nest their layers: each level recurses.
constexpr size_t kMaxLegacyLayerDepth = ZavoDocLimits::kMaxLayerDepth;

bool Fail(PF_IoStream* stream, int code)
{
    return ChannelTextIo::ReadError(stream, kSourceFile, code);
}

}  // namespace

bool GroupLayer::Load(PF_IoStream* stream)
{
    // While this is set, InsertNewLayerIntoOrdering returns at once, so adding children cannot
    // rewrite the order keys being read.
    fLoading = true;
    PrepGenerics();
    ClearActions();
    // A shallow snapshot keeps its present children, as Save writes none for it.
    if (!fShallowSnapshot) {
        while (!fLayers.empty())
            fLayers.pop_back();
        ChildListChanged();
    }
    fDepthList.clear();
    const bool ok = LoadLegacyBlock(stream);
    if (!ok) {
        fLoading = false;
        return false;
    }
    // The old order names children by index, so they must all be in place first; with children A
    // and B, "1|0|" becomes the UUIDs of B and A.
    if (stream->fVersion <= kLastVersionWithLegacyOrder)
        ConvertLayerOrderingToUUIDs();
    FullDepthSort(nullptr);
    // More than one key switches the order on even if the block had no animated_layer_order line.
    if (fLayerOrdering.CountKeys() > 1)
        fLayerOrderingEnabled = true;
    fLoading = false;
    if (stream->fVersion <= kLastVersionWithOldGroupMask && fGroupMask != GROUP_MASK_NONE) {
        // Older files kept the bottom layer's masking mode implicit.
        const int mode = fGroupMask;
        fGroupMask = GROUP_MASK_NONE;
        SetGroupMask(mode);
    }
    // Forced, so the file's date is not compared, and without marking the document as changed.
    LoadNewPSDLayers(true, false);
    return true;
}

bool GroupLayer::LoadLegacyBlock(PF_IoStream* stream)
{
    char token[256];
    for (;;) {
        if (!stream->ReadString(sizeof token, token))
            return Fail(stream, 210);
        if (std::strcmp(token, "{") == 0)
            continue;
        // An empty token ends the block as successfully as a closing brace does.
        if (token[0] == '\0' || std::strcmp(token, "}") == 0)
            return true;
        if (token[0] == '#') {
            stream->SkipLine();
            continue;
        }
        if (!LoadLegacyKeyword(stream, token))
            return false;
    }
}

bool GroupLayer::LoadLegacyKeyword(PF_IoStream* stream, const char* k)
{
    const auto is = [k](const char* word) { return std::strcmp(k, word) == 0; };
    const std::pair<const char*, std::pair<bool*, int>> flags[] = {
        {"expanded", {&fExpanded, 222}},        {"depth_sort", {&fDepthSort, 224}},
        {"distance_sort", {&fDistanceSort, 225}}, {"animated_layer_order", {&fLayerOrderingEnabled, 226}},
        {"use_baked_physics", {&fUseBakedPhysics, 245}},
    };
    for (const auto& [word, target] : flags)
        if (is(word))
            return stream->ReadBool(target.first) || Fail(stream, target.second);
    if (is("group_mask"))
        return stream->ReadInt(&fGroupMask) || Fail(stream, 223);
    const std::pair<const char*, std::pair<AnimChannel*, int>> channels[] = {
        {"layer_ordering", {&fLayerOrdering, 227}}, {"camera_track", {&fCameraTrack, 247}},
        {"camera_zoom", {&fCameraZoom, 248}},       {"camera_roll", {&fCameraRoll, 249}},
    };
    for (const auto& [word, target] : channels)
        if (is(word))
            return target.first->Load(stream, true, false) || Fail(stream, target.second);
    if (is("enable_physics")) {
        if (stream->fVersion > kLastVersionWithPlainPhysics)
            return fEnablePhysics.Load(stream, true, false) || Fail(stream, 241);
        bool on = false;
        fEnablePhysics.Clear(TotalTimingOffset());
        fEnablePhysics.SetValue(0, false);
        if (!stream->ReadBool(&on))
            return Fail(stream, 235);
        fEnablePhysics.SetValue(0, on);
        return true;
    }
    if (is("gravity"))
        return (stream->ReadFloat(&fGravity.x) && stream->ReadFloat(&fGravity.y)) || Fail(stream, 244);
    if (is("layer_type"))
        return LoadLegacyChild(stream);
    return LoadGeneric(stream, k) || ChannelTextIo::UnknownKeyword(stream, k);
}

bool GroupLayer::HasRoomForLegacyChild() const
{
    // Counts the level the child would take: for a group inside one top-level group that is 1 + 2
    // = 3 with no levels above, refused if the limit is 2.
    size_t depth = 1 + (Doc() ? Doc()->fLevelsAbove : 0);
    for (const GroupLayer* group = this; group && !group->fDocumentRoot; group = group->Parent())
        if (++depth > kMaxLegacyLayerDepth)
            return false;
    return true;
}

bool GroupLayer::LoadLegacyChild(PF_IoStream* stream)
{
    if (!HasRoomForLegacyChild())
        return Fail(stream, 254);
    int type = 0;
    if (!stream->ReadInt(&type))
        return Fail(stream, 253);
    std::unique_ptr<ZavoLayer> child(ZavoLayer::CreateLayer(type));
    // Both links come before Load, because a nested group follows them in HasRoomForLegacyChild
    // while its own block is read.
    child->SetDoc(Doc());
    child->SetParent(fDocumentRoot ? nullptr : this);
    // On failure the unique_ptr destroys the half-read child; the group takes it over only after a
    // full read.
    if (!child->Load(stream))
        return false;
    AddLayer(child.release(), false);
    return true;
}
