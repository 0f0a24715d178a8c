/*
 * Writes and reads the brace-delimited blocks of the legacy text format. Children are written as a
 * type number followed by their own block; on the way back, Read hands "layer_type" to the
 * caller's callback, and ReadChild takes the number and lets the new child read its block.
 * Failures travel up as false through every enclosing block.
 */
#include "legacylayerblock.h"

#include "channeltextio.h"
#include "grouplayer.h"
#include "pf_iostream.h"

#include <cstdio>
#include <cstring>
#include <memory>

void LegacyLayerBlock::Line(PF_IoStream* stream, const char* keyword, const char* value)
{
    ChannelTextIo::WriteIndent(stream);
    ChannelTextIo::WriteText(stream, keyword);
    if (value) {
        ChannelTextIo::WriteText(stream, " ");
        ChannelTextIo::WriteText(stream, value);
    }
    ChannelTextIo::WriteText(stream, "\n");
}

void LegacyLayerBlock::Bool(PF_IoStream* stream, const char* keyword, bool value)
{
    Line(stream, keyword, value ? "true" : "false");
}

void LegacyLayerBlock::Int(PF_IoStream* stream, const char* keyword, int value)
{
    // The longest int, -2147483648, takes 11 characters and the terminator, so 16 are enough.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    Line(stream, keyword, text);
}

void LegacyLayerBlock::Floats(PF_IoStream* stream, const char* keyword, std::initializer_list<float> values)
{
    ChannelTextIo::WriteIndent(stream);
    ChannelTextIo::WriteText(stream, keyword);
    for (const float v : values) {
        ChannelTextIo::WriteText(stream, " ");
        stream->WriteFloat(v);
    }
    ChannelTextIo::WriteText(stream, "\n");
}

void LegacyLayerBlock::WriteChildren(PF_IoStream* stream, GroupLayer& group)
{
    for (int i = 0; i < group.CountLayers(); ++i) {
        Int(stream, "layer_type", group.Layer(i)->LayerType());
        group.Layer(i)->Save(stream);
    }
}

bool LegacyLayerBlock::Read(PF_IoStream* stream, const char* sourceFile,
                            const std::function<bool(const char*)>& keyword)
{
    char token[256];
    for (;;) {
        if (!stream->ReadString(sizeof token, token))
            return ChannelTextIo::ReadError(stream, sourceFile, __LINE__);
        if (std::strcmp(token, "{") == 0)
            continue;
        // The end of the data closes a block as "}" does, without an error.
        if (token[0] == '\0' || std::strcmp(token, "}") == 0)
            return true;
        if (token[0] == '#') {
            stream->SkipLine();
            continue;
        }
        // The callback must consume its keyword's value, or the value would be read as the next
        // keyword.
        if (!keyword(token))
            return false;
    }
}

bool LegacyLayerBlock::ReadChild(PF_IoStream* stream, GroupLayer* group, const char* sourceFile)
{
    int type = 0;
    // Room is tested first, so a block nested too deep fails before a layer is made for it.
    if (!group->HasRoomForLegacyChild() || !stream->ReadInt(&type))
        return ChannelTextIo::ReadError(stream, sourceFile, __LINE__);
    // The pointer owns the child until the group has accepted it, so either failure below deletes
    // it.
    std::unique_ptr<ZavoLayer> child(ZavoLayer::CreateLayer(type));
    // Document and parent are set before the load, so the child can already reach both while it
    // reads its block.
    child->SetDoc(group->Doc());
    child->SetParent(group);
    if (!child->Load(stream) || !group->AddLayer(child.get(), true))
        return ChannelTextIo::ReadError(stream, sourceFile, __LINE__);
    (void)child.release();  // the group owns it now
    return true;
}
