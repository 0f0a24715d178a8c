// The switch layer in JSON documents and in the legacy text format.
#include "switchlayer.h"

#include "channeltextio.h"
#include "legacylayerblock.h"
#include "pf_iostream.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"

#include <cstring>

namespace {

using Block = LegacyLayerBlock;

// Writes and reads the switch layer's own state in two forms: keyed JSON values, and an indented
// text block read keyword by keyword. The JSON pair leaves the shared layer state to LoadCommon
// and SaveChildren, while the text pair goes through LegacyLayerBlock, which hands each keyword to
// LoadLegacyKeyword. The stream's version decides how the text form stores layer ordering and
// physics. Both loaders drop the old source path, skeleton and active child index first or along
// the way, and finish with LoadNewPSDLayers once the new values are in place.
constexpr const char* kSourceFile = "lib_zavo/layers/switchlayer_io.cpp";
constexpr int kLastVersionWithPlainPhysics = 22;
constexpr int kLastVersionWithLegacyOrder = 46;

}  // namespace

// --- JSON ---

void SwitchLayer::SaveSelf(ZavoDocWriter& writer)
{
    writer.writeValue("type", "SwitchLayer");
    writer.writeValue("expanded", fExpanded);
    writer.writeValue("frame_by_frame", fFrameByFrame);
    writer.writeValue("previewAlignment", fPreviewAlignment);
    // writeKey only names the value, and the call right after it supplies that value, so each such
    // pair must stay together and in order.
    writer.writeKey("switch_data");
    writer.writePath(fSourceFile);
    writer.writeValue("switch_interpolation", fInterpMode);
    writer.writeKey("switch_keys");
    fSwitchValues.Save(writer, true, false);
    writer.writeKey("skeleton");
    fSkeleton.Save(writer);
    SaveChildren(writer);
}

bool SwitchLayer::LoadSelf(const ZavoDocReader& reader)
{
    fSourceFile = PF_Path();
    LoadCommon(reader);
    fSkeleton.Empty();
    (void)reader.readObject("skeleton", false, [&] { fSkeleton.Load(reader); });
    (void)reader.readValue("frame_by_frame", fFrameByFrame, false);
    (void)reader.readPath("switch_data", fSourceFile, false, false);
    (void)reader.readValue("switch_interpolation", fInterpMode, false);
    (void)reader.readObject("switch_keys", false, [&] { (void)fSwitchValues.Load(reader, true, false); });
    PF_String bookmark;  // carried by some documents; file access needs no grant here
    (void)reader.readValue("switch_data_bookmark", bookmark, false);
    ClearPhysics();
    // Reset before the optional read, so a document without this key gets 0 and not the alignment
    // the layer had before.
    fPreviewAlignment = 0;
    (void)reader.readValue("previewAlignment", fPreviewAlignment, false);
    fActiveChildIndex = -1;
    LoadNewPSDLayers(true, false);
    return true;
}

// --- Legacy text ---

void SwitchLayer::Save(PF_IoStream* stream)
{
    // Streams up to version 46 hold the ordering as IDs, while in memory it uses UUIDs. The layer
    // itself is converted for the write and converted back at the end, so an early return between
    // the two would leave it holding IDs.
    const bool legacyOrder = stream->fVersion <= kLastVersionWithLegacyOrder;
    if (legacyOrder)
        ConvertLayerOrderingToIDs();
    Block::Line(stream, "{");
    ChannelTextIo::LevelUp(stream);
    SaveGenerics(stream);
    ChannelTextIo::WriteText(stream, "\n");
    Block::Line(stream, "### switch layer values");
    Block::Bool(stream, "expanded", fExpanded);
    // A version 46 stream gets no frame_by_frame line; a version 47 stream does.
    if (!legacyOrder)
        Block::Bool(stream, "frame_by_frame", fFrameByFrame);
    ChannelTextIo::WriteIndent(stream);
    ChannelTextIo::WriteText(stream, "switch_data ");
    stream->WritePath(fSourceFile.Buffer());
    ChannelTextIo::WriteText(stream, "\n");
    Block::Bool(stream, "switch_interpolation", fInterpMode);
    Block::Line(stream, "switch_keys");
    fSwitchValues.Save(stream, true, false);
    Block::Line(stream, "skeleton");
    fSkeleton.Save(stream);
    if (!fShallowSnapshot) {
        ChannelTextIo::WriteText(stream, "\n");
        Block::Line(stream, "### sub-layers");
        Block::WriteChildren(stream, *this);
    }
    ChannelTextIo::LevelDown(stream);
    Block::Line(stream, "}");
    if (legacyOrder)
        ConvertLayerOrderingToUUIDs();
}

bool SwitchLayer::Load(PF_IoStream* stream)
{
    // Stays set while the block is read and sorted. Both exits must clear it, and the successful
    // one does so before LoadNewPSDLayers runs.
    fLoading = true;
    PrepGenerics();
    ClearActions();
    fSourceFile = PF_Path();
    // A shallow snapshot is saved without sub-layers, so loading one keeps the present children.
    // Otherwise they are removed from the last to the first, and each one RemoveLayer hands back
    // is deleted here.
    if (!fShallowSnapshot)
        while (CountLayers() > 0)
            delete RemoveLayer(CountLayers() - 1);
    fSkeleton.Empty();
    fActiveChildIndex = -1;
    const bool read = Block::Read(stream, kSourceFile, [this, stream](const char* k) { return LoadLegacyKeyword(stream, k); });
    if (!read) {
        fLoading = false;
        return false;
    }
    // Runs only after the whole block is read, when both the ordering channel and the children it
    // refers to are present.
    if (stream->fVersion <= kLastVersionWithLegacyOrder)
        ConvertLayerOrderingToUUIDs();
    FullDepthSort(Doc());
    ClearPhysics();
    fLoading = false;
    LoadNewPSDLayers(true, false);
    return true;
}

// Consumes the value that follows keyword k. In each branch a successful read short-circuits to
// true, and a failed one returns whatever CHANNEL_READ_ERROR yields.
bool SwitchLayer::LoadLegacyKeyword(PF_IoStream* stream, const char* k)
{
    const auto is = [k](const char* word) { return std::strcmp(k, word) == 0; };
    const std::pair<const char*, bool*> flags[] = {
        {"expanded", &fExpanded},
        {"frame_by_frame", &fFrameByFrame},
        {"depth_sort", &fDepthSort},
        {"distance_sort", &fDistanceSort},
        {"animated_layer_order", &fLayerOrderingEnabled},
        {"use_baked_physics", &fUseBakedPhysics},
        {"switch_interpolation", &fInterpMode},
    };
    for (const auto& [word, target] : flags)
        if (is(word))
            return stream->ReadBool(target) || CHANNEL_READ_ERROR(stream);
    if (is("group_mask"))
        return stream->ReadInt(&fGroupMask) || CHANNEL_READ_ERROR(stream);
    if (is("layer_ordering"))
        return fLayerOrdering.Load(stream, true, false) || CHANNEL_READ_ERROR(stream);
    if (is("switch_keys"))
        return fSwitchValues.Load(stream, true, false) || CHANNEL_READ_ERROR(stream);
    // Version 23 and later store an animated channel here. Version 22 and earlier store one plain
    // bool, which is read to move the stream past it and is not kept.
    if (is("enable_physics")) {
        if (stream->fVersion > kLastVersionWithPlainPhysics)
            return fEnablePhysics.Load(stream, true, false) || CHANNEL_READ_ERROR(stream);
        bool on = false;
        return stream->ReadBool(&on) || CHANNEL_READ_ERROR(stream);
    }
    if (is("gravity"))
        return (stream->ReadFloat(&fGravity.x) && stream->ReadFloat(&fGravity.y)) || CHANNEL_READ_ERROR(stream);
    if (is("switch_data")) {
        // Read into a local first, so a failed read leaves fSourceFile as the empty path set by
        // Load.
        PF_String path;
        if (!stream->ReadPath(&path, false))
            return CHANNEL_READ_ERROR(stream);
        fSourceFile = PF_Path(path.Buffer());
        return true;
    }
    if (is("skeleton"))
        return fSkeleton.Load(stream) || CHANNEL_READ_ERROR(stream);
    if (is("layer_type"))
        return Block::ReadChild(stream, this, kSourceFile);
    // Keywords not matched above go to the generic layer loader, and only those it also declines
    // are reported as unknown.
    return LoadGeneric(stream, k) || ChannelTextIo::UnknownKeyword(stream, k);
}
