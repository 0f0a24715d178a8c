// A group written in the legacy text format: its keyword block with the
// blocks of its children, which the group's legacy reader reads back.
#include "grouplayer.h"

#include "channeltextio.h"
#include "legacylayerblock.h"
#include "pf_iostream.h"

namespace {

// Writes the group's fields, channels and children between braces, each under its keyword. For
// versions up to 46 the live order keys are turned into child indexes before writing and back into
// UUIDs afterwards, so Save changes the group for the length of the call.
constexpr int kLastVersionWithLegacyOrder = 46;

using Block = LegacyLayerBlock;

// The keyword goes ahead of the channel's text, as the reader picks the channel by that word and
// then calls its Load.
void ChannelBlock(PF_IoStream* stream, const char* keyword, AnimChannel& channel)
{
    Block::Line(stream, keyword);
    channel.Save(stream, true, false);
}

}  // namespace

void GroupLayer::Save(PF_IoStream* stream)
{
    const bool legacyOrder = stream->fVersion <= kLastVersionWithLegacyOrder;
    if (legacyOrder)
        ConvertLayerOrderingToIDs();
    Block::Line(stream, "{");
    ChannelTextIo::LevelUp(stream);
    SaveGenerics(stream);
    ChannelTextIo::WriteText(stream, "\n");
    Block::Line(stream, "### group layer values");
    Block::Bool(stream, "expanded", fExpanded);
    Block::Int(stream, "group_mask", fGroupMask);
    Block::Bool(stream, "depth_sort", fDepthSort);
    Block::Bool(stream, "distance_sort", fDistanceSort);
    // Without this line the reader still switches the order on when the channel has more than one
    // key.
    if (fLayerOrderingEnabled)
        Block::Line(stream, "animated_layer_order", "true");
    ChannelBlock(stream, "layer_ordering", fLayerOrdering);
    ChannelBlock(stream, "enable_physics ", fEnablePhysics);
    Block::Floats(stream, "gravity", {fGravity.x, fGravity.y});
    Block::Bool(stream, "use_baked_physics", fUseBakedPhysics);
    if (CameraChannelsAnimated()) {
        ChannelTextIo::WriteText(stream, "\n");
        Block::Line(stream, "### Dorv camera movement");
        ChannelBlock(stream, "camera_track", fCameraTrack);
        ChannelBlock(stream, "camera_zoom", fCameraZoom);
        ChannelBlock(stream, "camera_roll", fCameraRoll);
    }
    if (!fShallowSnapshot) {
        ChannelTextIo::WriteText(stream, "\n");
        Block::Line(stream, "### sub-layers");
        Block::WriteChildren(stream, *this);
    }
    ChannelTextIo::LevelDown(stream);
    Block::Line(stream, "}");
    // Undoes the conversion above; ApplyAnimatedOrder looks layers up by UUID and has no use for
    // indexes.
    if (legacyOrder)
        ConvertLayerOrderingToUUIDs();
}
