/*
 * Writes and reads the small pieces of the effects' stored forms in two families: a legacy token
 * stream, whose reads report failure, and a keyed document, whose channel and path readers return
 * nothing. Other helpers apply one operation to a braced list of channel pointers that the effect
 * passes in. No state is kept here, so on the stream the caller must read the pieces in the order
 * they were written.
 */
#include "shapestyleio.h"

#include "animval.h"
#include "channeltextio.h"
#include "pf_iostream.h"
#include "pf_path.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"

#include <algorithm>

void ShapeStyleIo::WriteFloat(PF_IoStream* stream, float value)
{
    stream->WriteFloat(value);
    ChannelTextIo::WriteText(stream, " ");
}

void ShapeStyleIo::WriteInt(PF_IoStream* stream, int value)
{
    ChannelTextIo::WriteInt(stream, value);
    ChannelTextIo::WriteText(stream, " ");
}

void ShapeStyleIo::WriteBool(PF_IoStream* stream, bool value)
{
    ChannelTextIo::WriteText(stream, value ? "true " : "false ");
}

void ShapeStyleIo::WriteChannel(PF_IoStream* stream, AnimChannel& channel)
{
    channel.Save(stream, true, false);
    ChannelTextIo::WriteText(stream, "\t\t");
}

void ShapeStyleIo::WriteBlurChannel(PF_IoStream* stream, const AnimVal& channel)
{
    // The conversion rewrites the keys and WriteChannel takes a non-const channel, so both work on
    // a copy.
    AnimVal copy(channel);
    if (stream->fVersion == kVersionOldBlurUnits)
        copy.ConvertNewBlurToOld();
    WriteChannel(stream, copy);
}

bool ShapeStyleIo::ReadChannel(PF_IoStream* stream, AnimChannel& channel)
{
    return channel.Load(stream, true, false);
}

void ShapeStyleIo::WriteChannel(ZavoDocWriter& writer, const char* key, AnimChannel& channel)
{
    writer.writeKey(key);
    channel.Save(writer, true, false);
}

void ShapeStyleIo::ReadChannel(const ZavoDocReader& reader, const char* key, AnimChannel& channel)
{
    reader.readObject(key, false, [&] { channel.Load(reader, true, false); });
}

void ShapeStyleIo::MakeActive(const char* action, std::initializer_list<AnimChannel*> channels)
{
    for (AnimChannel* channel : channels)
        channel->SetActivePose(action);
}

void ShapeStyleIo::Evaluate(int frame, handleMuted muted, std::initializer_list<AnimChannel*> channels)
{
    for (AnimChannel* channel : channels)
        channel->SetCurFrame(frame, muted);
}

int ShapeStyleIo::Duration(std::initializer_list<AnimChannel*> channels)
{
    // Starting from 0 covers an empty list; durations of 12, 40 and 7 give 40.
    int last = 0;
    for (AnimChannel* channel : channels)
        last = std::max(last, channel->Duration());
    return last;
}

AnimChannel* ShapeStyleIo::ChannelAt(int index, std::initializer_list<AnimChannel*> channels)
{
    // With two channels, 0 and 1 find one, while -1 and 2 give null. The result points at the
    // caller's own channel, so it stays valid after the list is gone.
    if (index < 0 || static_cast<size_t>(index) >= channels.size())
        return nullptr;
    return channels.begin()[index];
}

void ShapeStyleIo::WriteMediaPath(PF_IoStream* stream, const PF_Path& path)
{
    stream->WritePath(path.Buffer());
    ChannelTextIo::WriteText(stream, " ");
}

void ShapeStyleIo::WriteEmptyBookmark(PF_IoStream* stream)
{
    stream->WriteQuoteString("");
    ChannelTextIo::WriteText(stream, " ");
}

bool ShapeStyleIo::SkipBookmark(PF_IoStream* stream)
{
    PF_String dropped;
    return stream->ReadQuoteString(&dropped);
}

void ShapeStyleIo::WriteMediaPath(ZavoDocWriter& writer, const char* key, const PF_Path& path)
{
    writer.writeKey(key);
    writer.writePath(path);
    writer.writeValue("path", path);
}

void ShapeStyleIo::ReadMediaPath(const ZavoDocReader& reader, const char* key, PF_Path& path)
{
    // The plain text is a fallback, looked up only when the reference under the key could not be
    // read.
    if (!reader.readPath(key, path, false, false))
        reader.readValue("path", path, false, false);
    PF_String dropped;
    reader.readValue("bookmark", dropped, false);
}
