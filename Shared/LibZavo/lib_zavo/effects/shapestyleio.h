#pragma once

#include "animchannel.h"  // handleMuted

#include <array>
#include <cstdint>
#include <initializer_list>

class AnimVal;
class PF_IoStream;
class PF_Path;
class ZavoDocReader;
class ZavoDocWriter;

// The pieces every shape effect's stored forms are made of. In the legacy text a
// plain value is followed by one space and a channel by two tabs, so that the
// token reader finds each value whatever comes next.
class ShapeStyleIo {
public:
    ShapeStyleIo() = delete;

    // Documents up to this version hold blur sizes in the older units.
    static constexpr int kVersionOldBlurUnits = 37;
    // From this version the texture effects carry an (always empty) bookmark text.
    static constexpr int kVersionBookmark = 38;

    static void WriteFloat(PF_IoStream* stream, float value);
    static void WriteInt(PF_IoStream* stream, int value);
    static void WriteBool(PF_IoStream* stream, bool value);
    static void WriteChannel(PF_IoStream* stream, AnimChannel& channel);
    // A blur channel, in the older units for a version-37 stream (the channel
    // itself keeps its keys).
    static void WriteBlurChannel(PF_IoStream* stream, const AnimVal& channel);
    [[nodiscard]] static bool ReadChannel(PF_IoStream* stream, AnimChannel& channel);
    // A texture's file, quoted, and the empty bookmark text that follows it.
    static void WriteMediaPath(PF_IoStream* stream, const PF_Path& path);
    static void WriteEmptyBookmark(PF_IoStream* stream);
    [[nodiscard]] static bool SkipBookmark(PF_IoStream* stream);

    // A channel object under `key`; reading a missing key keeps the channel.
    static void WriteChannel(ZavoDocWriter& writer, const char* key, AnimChannel& channel);
    static void ReadChannel(const ZavoDocReader& reader, const char* key, AnimChannel& channel);
    // A texture's file as a file reference under `key` and as plain text under
    // "path"; the reference wins when both are read. A "bookmark" is read and dropped.
    static void WriteMediaPath(ZavoDocWriter& writer, const char* key, const PF_Path& path);
    static void ReadMediaPath(const ZavoDocReader& reader, const char* key, PF_Path& path);

    // Later edits of each channel go to the action (none for null).
    static void MakeActive(const char* action, std::initializer_list<AnimChannel*> channels);
    static void Evaluate(int frame, handleMuted muted, std::initializer_list<AnimChannel*> channels);
    // The alpha level table of the edge-sharpening effects: i becomes
    // (i - low) * 255 / span rounded half away from zero, limited to 0 to 255.
    static constexpr std::array<uint8_t, 256> LevelTable(int low, int span)
    {
        std::array<uint8_t, 256> table{};
        for (int i = 0; i < 256; ++i) {
            const int n = i - low;
            const int level = n <= 0 ? 0 : (2 * n * 255 + span) / (2 * span);
            table[static_cast<size_t>(i)] = static_cast<uint8_t>(level > 255 ? 255 : level);
        }
        return table;
    }

    // The channel at `index` of the list; null outside it.
    static AnimChannel* ChannelAt(int index, std::initializer_list<AnimChannel*> channels);
    // The latest last key over the channels; 0 at least.
    static int Duration(std::initializer_list<AnimChannel*> channels);
};
