// A bone layer in JSON project documents and in the legacy text format, and
// its branch of the media descriptors.
#include "bonelayer.h"

#include "channeltextio.h"
#include "layermediadescriptors.h"
#include "pf_iostream.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"

#include <cstring>
#include <memory>

namespace {

// Passed to ReadError with each error code, naming where a legacy read failed.
constexpr const char* kSourceFile = "lib_zavo/bonelayer";
// Save puts fGrandpaBone into the metadata under this key just for the write; FinishLegacyLoad
// takes it out again after reading it.
constexpr const char* kGrandpaKey = "PF_GrandpaBones";
// Up to version 22 "enable_physics" is a single bool in the text; from 23 on it is a whole
// channel.
constexpr int kLastVersionWithPlainPhysics = 22;
constexpr int kLastVersionWithOldGroupMask = 31;
constexpr int kLastVersionWithLegacyOrder = 46;

// Returns ReadError's result, so a caller can write `read || Fail(...)` and the error is raised
// just when the read failed.
bool Fail(PF_IoStream* stream, int code)
{
    return ChannelTextIo::ReadError(stream, kSourceFile, code);
}

void WriteChannel(ZavoDocWriter& writer, const char* key, AnimChannel& channel)
{
    writer.writeKey(key);
    channel.Save(writer, true, false);
}

void ReadChannel(const ZavoDocReader& reader, const char* key, AnimChannel& channel)
{
    (void)reader.readObject(key, false, [&] { (void)channel.Load(reader, true, false); });
}

// A null value writes the keyword alone, whereas an empty string would still add the separating
// space.
void Line(PF_IoStream* stream, const char* keyword, const char* value)
{
    ChannelTextIo::WriteIndent(stream);
    ChannelTextIo::WriteText(stream, keyword);
    if (value) {
        ChannelTextIo::WriteText(stream, " ");
        ChannelTextIo::WriteText(stream, value);
    }
    ChannelTextIo::WriteText(stream, "\n");
}

void ChannelBlock(PF_IoStream* stream, const char* keyword, AnimChannel& channel)
{
    Line(stream, keyword, nullptr);
    channel.Save(stream, true, false);
}

// The temporary string lives until the call to Line has returned, so its c_str() stays valid for
// the whole write.
void IntLine(PF_IoStream* stream, const char* keyword, int value)
{
    Line(stream, keyword, std::to_string(value).c_str());
}

}  // namespace

// ---- JSON ----

void BoneLayer::SaveSelf(ZavoDocWriter& writer)
{
    writer.writeValue("type", "BoneLayer");
    writer.writeValue("expanded", fExpanded);
    writer.writeValue("group_mask", fGroupMask);
    writer.writeValue("depth_sort", fDepthSort);
    writer.writeValue("distance_sort", fDistanceSort);
    // Written just when set; a document without the key means that the ordering is off.
    if (fLayerOrderingEnabled)
        writer.writeValue("animated_layer_order", true);
    WriteChannel(writer, "layer_ordering", fLayerOrdering);
    writer.writeKey("skeleton");
    fSkeleton.Save(writer);
    writer.writeValue("grandpa_bone", fGrandpaBone);
    writer.writeKey("wind");
    writer.startObject();
    WriteChannel(writer, "direction", fWindDirection);
    WriteChannel(writer, "strength", fWindStrength);
    WriteChannel(writer, "turbulence_amplitude", fWindTurbulentAmplitude);
    WriteChannel(writer, "turbulence_frequency", fWindTurbulentFrequency);
    writer.endObject();
    SaveChildren(writer);
}

bool BoneLayer::LoadSelf(const ZavoDocReader& reader)
{
    // Emptied before anything is read, so the bones of an earlier state are gone whatever the
    // document holds.
    fSkeleton.Empty();
    LoadCommon(reader);
    (void)reader.readObject("skeleton", false, [&] { fSkeleton.Load(reader); });
    (void)reader.readValue("grandpa_bone", fGrandpaBone, false);
    (void)reader.readObject("wind", false, [&] {
        ReadChannel(reader, "direction", fWindDirection);
        ReadChannel(reader, "strength", fWindStrength);
        ReadChannel(reader, "turbulence_amplitude", fWindTurbulentAmplitude);
        ReadChannel(reader, "turbulence_frequency", fWindTurbulentFrequency);
    });
    ClearGroupPhysics();
    // Cleared before the steps below, because AddLayer, RemoveLayer and AutoAddToLayerComps treat
    // a loading group differently.
    fLoading = false;
    LoadNewPSDLayers(true, false);
    // A group nested in one that is still loading is not evaluated here; the outermost group does
    // that when it takes the child in.
    if (!IsLoadedInsideAnotherLoad())
        SetCurFrame(0, false, kMuteHonoured);
    return true;
}

// ---- Legacy text ----

void BoneLayer::Save(PF_IoStream* stream)
{
    // Tested before the layer is touched: everything below changes it for the time of the write
    // and undoes that at the end, so a return in between would leave IDs in the ordering and the
    // key in the metadata.
    if (stream->fReadOnly)
        return;
    // A stream of version 46 gets the ordering as IDs, one of version 47 gets the UUIDs as they
    // are held in memory.
    const bool legacyOrder = stream->fVersion <= kLastVersionWithLegacyOrder;
    if (legacyOrder)
        ConvertLayerOrderingToIDs();
    // Has to be set before SaveGenerics, since no line of its own carries this setting in the text
    // format.
    fMetadata.Set(kGrandpaKey, fGrandpaBone);
    Line(stream, "{", nullptr);
    ChannelTextIo::LevelUp(stream);
    SaveGenerics(stream);
    ChannelTextIo::WriteText(stream, "\n");
    Line(stream, "### bone layer values", nullptr);
    Line(stream, "expanded", fExpanded ? "true" : "false");
    IntLine(stream, "group_mask", fGroupMask);
    Line(stream, "depth_sort", fDepthSort ? "true" : "false");
    Line(stream, "distance_sort", fDistanceSort ? "true" : "false");
    if (fLayerOrderingEnabled)
        Line(stream, "animated_layer_order", "true");
    ChannelBlock(stream, "layer_ordering", fLayerOrdering);
    Line(stream, "skeleton", nullptr);
    fSkeleton.Save(stream);
    ChannelBlock(stream, "wind_direction", fWindDirection);
    ChannelBlock(stream, "wind_strength", fWindStrength);
    ChannelBlock(stream, "wind_turbulence_amplitude", fWindTurbulentAmplitude);
    ChannelBlock(stream, "wind_turbulence_frequency", fWindTurbulentFrequency);
    // A shallow snapshot leaves the children out, and Load correspondingly keeps the children the
    // layer already has.
    if (!fShallowSnapshot) {
        ChannelTextIo::WriteText(stream, "\n");
        Line(stream, "### sub-layers", nullptr);
        for (int i = 0; i < CountLayers(); ++i) {
            // The type comes ahead of the child's block because the loader must create the right
            // class before it can hand the block over.
            IntLine(stream, "layer_type", Layer(i)->LayerType());
            Layer(i)->Save(stream);
        }
    }
    ChannelTextIo::LevelDown(stream);
    Line(stream, "}", nullptr);
    RemoveMetadataKey(kGrandpaKey);
    if (legacyOrder)
        ConvertLayerOrderingToUUIDs();
}

bool BoneLayer::Load(PF_IoStream* stream)
{
    // Set before the children go, so that RemoveLayer skips the ordering upkeep for each of them;
    // every way out of this method clears it again.
    fLoading = true;
    PrepGenerics();
    ClearActions();
    // RemoveLayer passes ownership back, hence the delete. Going from the last child keeps the
    // remaining indexes valid.
    if (!fShallowSnapshot)
        while (CountLayers() > 0)
            delete RemoveLayer(CountLayers() - 1);
    fSkeleton.Empty();
    char token[256];
    for (;;) {
        if (!stream->ReadString(sizeof token, token)) {
            fLoading = false;
            return Fail(stream, 206);
        }
        if (std::strcmp(token, "{") == 0)
            continue;
        // A child's Load consumes its own closing brace, so a brace seen here ends this layer. An
        // empty token ends it too.
        if (token[0] == '\0' || std::strcmp(token, "}") == 0)
            break;
        // For "### sub-layers" the token starts with '#', and the remaining words must be skipped
        // or they would be taken for keywords.
        if (token[0] == '#') {
            stream->SkipLine();
            continue;
        }
        bool handled = false;
        const bool ok = LoadLegacyBoneKeyword(stream, token, &handled);
        // Bone keywords go first, then the generic ones; a word neither knows is left to
        // UnknownKeyword, whose result decides whether loading goes on.
        if (!ok || (!handled && !LoadGeneric(stream, token) && !ChannelTextIo::UnknownKeyword(stream, token))) {
            fLoading = false;
            return false;
        }
    }
    // The mask is passed by value, because FinishLegacyLoad may reset fGroupMask before applying
    // it again.
    FinishLegacyLoad(stream, fGroupMask);
    return true;
}

// Two results are kept apart: false means that a read failed, while true with `*handled` false
// means that the keyword belongs to someone else.
bool BoneLayer::LoadLegacyBoneKeyword(PF_IoStream* stream, const char* k, bool* handled)
{
    *handled = true;
    const auto is = [k](const char* word) { return std::strcmp(k, word) == 0; };
    // Each keyword is paired with the member it fills and the code reported when its value cannot
    // be read.
    const std::pair<const char*, std::pair<bool*, int>> flags[] = {
        {"expanded", {&fExpanded, 218}},
        {"depth_sort", {&fDepthSort, 220}},
        {"distance_sort", {&fDistanceSort, 221}},
        {"animated_layer_order", {&fLayerOrderingEnabled, 222}},
        {"use_baked_physics", {&fUseBakedPhysics, 241}},
    };
    for (const auto& [word, target] : flags)
        if (is(word))
            return stream->ReadBool(target.first) || Fail(stream, target.second);
    if (is("group_mask"))
        return stream->ReadInt(&fGroupMask) || Fail(stream, 219);
    const std::pair<const char*, std::pair<AnimChannel*, int>> channels[] = {
        {"layer_ordering", {&fLayerOrdering, 223}},
        {"wind_direction", {&fWindDirection, 268}},
        {"wind_strength", {&fWindStrength, 269}},
        {"wind_turbulence_amplitude", {&fWindTurbulentAmplitude, 270}},
        {"wind_turbulence_frequency", {&fWindTurbulentFrequency, 271}},
    };
    for (const auto& [word, target] : channels)
        if (is(word))
            return target.first->Load(stream, true, false) || Fail(stream, target.second);
    if (is("skeleton"))
        return fSkeleton.Load(stream) || Fail(stream, 264);
    if (is("enable_physics")) {
        if (stream->fVersion > kLastVersionWithPlainPhysics)
            return fEnablePhysics.Load(stream, true, false) || Fail(stream, 237);
        bool on = false;
        // The old single bool becomes one key at frame 0, after whatever the channel held has been
        // cleared.
        fEnablePhysics.Clear(0);
        if (!stream->ReadBool(&on))
            return Fail(stream, 231);
        fEnablePhysics.SetValue(0, on);
        return true;
    }
    if (is("gravity"))
        return (stream->ReadFloat(&fGravity.x) && stream->ReadFloat(&fGravity.y)) || Fail(stream, 240);
    if (is("layer_type")) {
        int type = 0;
        if (!stream->ReadInt(&type))
            return Fail(stream, 245);
        std::unique_ptr<ZavoLayer> child(ZavoLayer::CreateLayer(type));
        // Document and parent are set before the child loads: its IsLoadedInsideAnotherLoad looks
        // at the parent's fLoading. Until release() hands it to AddLayer, the unique_ptr frees it
        // if the load fails.
        child->SetDoc(Doc());
        child->SetParent(this);
        if (!child->Load(stream))
            return false;
        return AddLayer(child.release(), true);
    }
    *handled = false;
    return true;
}

// The bones' reach into nested layers is kept in the layer's own metadata,
// where the writer puts it (never in the document's).
void BoneLayer::FinishLegacyLoad(PF_IoStream* stream, int groupMask)
{
    if (stream->fVersion <= kLastVersionWithLegacyOrder)
        ConvertLayerOrderingToUUIDs();
    // A missing or unreadable key counts as true, unlike the false a newly made layer starts with.
    bool grandpa = true;
    if (fMetadata.HasKey(kGrandpaKey) && !fMetadata.Get(kGrandpaKey, &grandpa))
        grandpa = true;
    fGrandpaBone = grandpa;
    RemoveMetadataKey(kGrandpaKey);
    if (fShallowSnapshot)
        FullDepthSort(nullptr);
    // More than one ordering key switches the animated order on, even if the text had no
    // "animated_layer_order" line.
    if (fLayerOrdering.EditedChannel()->fNumKeys > 1)
        fLayerOrderingEnabled = true;
    ClearGroupPhysics();
    fLoading = false;
    // For versions up to 31 the member goes back to none first, so SetGroupMask applies the mask
    // that was read as a change from an unmasked group.
    if (stream->fVersion <= kLastVersionWithOldGroupMask && groupMask != GROUP_MASK_NONE) {
        fGroupMask = GROUP_MASK_NONE;
        SetGroupMask(groupMask);
    }
    LoadNewPSDLayers(true, false);
    if (!IsLoadedInsideAnotherLoad())
        SetCurFrame(0, false, kMuteHonoured);
}

// ---- Media descriptors ----

void BoneLayer::GatherMediaFileDescriptors(std::vector<PF_Message>* list)
{
    LayerMediaDescriptors::Gather(
        list, LT_BONE, [this] { return PF_String(Name()); }, [&] { GroupLayer::GatherMediaFileDescriptors(list); });
}
