/*
 * Turns a plain description of layers into the bytes of a Photoshop file, all numbers big-endian.
 * A test fills in the builder's public fields and calls Bytes(), which writes the header, the
 * image resources, the layer records, their channel data and a blank merged image. Lengths precede
 * what they measure, so nested parts are built in strings of their own and appended after their
 * size. Values are written as given, without checks, so a test can also describe odd files.
 */
#pragma once
// Builds small layered Photoshop files byte by byte for the reader's tests.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

// For PackBits, the data must cover the whole rectangle the channel belongs to, because Encode
// indexes it by row and column. Other compressions copy it unchanged, whatever its length.
struct PsdChannel {
    int16_t id;                 // -1 transparency, 0..2 colour, -2 user mask
    std::vector<uint8_t> data;  // rows x columns samples
    int compression = 0;        // 0 raw, 1 PackBits, 2 zip (bytes stored as given)
};

// Bottom and right are exclusive: top 2 and bottom 5 make three rows.
struct PsdLayerSpec {
    int32_t top = 0, left = 0, bottom = 0, right = 0;
    std::vector<PsdChannel> channels;
    std::string name;
    uint8_t opacity = 255;
    // Must be exactly four characters; it is appended without a length, so any other size shifts
    // all the fields after it.
    const char* blend = "norm";
    int32_t layerID = -1;     // -1: no "lyid" block
    int32_t sectionType = -1;  // -1: no "lsct" block
    bool mask = false;
    int32_t maskTop = 0, maskLeft = 0, maskBottom = 0, maskRight = 0;
    uint8_t maskDefault = 0;
    uint8_t maskFlags = 0;  // bit 1 (2): switched off
    // The record carries this rectangle only if mask is set as well.
    bool realMask = false;  // 36 bytes of mask data: the real mask's rectangle follows
    int32_t realTop = 0, realLeft = 0, realBottom = 0, realRight = 0;
    uint8_t flags = 0;  // bit 1 (2): hidden
};

class PsdBuilder {
public:
    uint16_t colorMode = 3;
    uint32_t width = 16, height = 16;
    bool negativeCount = false;
    std::string imageResources;  // the section's blocks, as stored
    std::vector<PsdLayerSpec> layers;

    std::string Bytes() const
    {
        std::string out = "8BPS";
        Put16(out, 1);
        out.append(6, '\0');
        // Three channels whatever the colour mode, matching the three planes of the merged image
        // at the end.
        Put16(out, 3);
        Put32(out, height);
        Put32(out, width);
        Put16(out, 8);
        Put16(out, colorMode);
        Put32(out, 0);  // colour-mode data
        Put32(out, static_cast<uint32_t>(imageResources.size()));
        out += imageResources;
        // Without layers the output ends at an empty layer section, and no merged image follows.
        if (layers.empty()) {
            Put32(out, 0);
            return out;
        }
        std::string info;
        const int16_t count = static_cast<int16_t>(layers.size());
        // The cast keeps the two's complement bits: two layers with a negative count are stored as
        // FF FE.
        Put16(info, static_cast<uint16_t>(negativeCount ? -count : count));
        std::vector<std::vector<std::string>> encoded;
        for (const PsdLayerSpec& layer : layers) {
            std::vector<std::string> channels;
            // Encoded before the record is written, because the record states each channel's size,
            // including its two compression bytes: a raw 4x4 channel counts 18.
            for (const PsdChannel& channel : layer.channels)
                channels.push_back(Encode(layer, channel));
            Put32(info, static_cast<uint32_t>(layer.top));
            Put32(info, static_cast<uint32_t>(layer.left));
            Put32(info, static_cast<uint32_t>(layer.bottom));
            Put32(info, static_cast<uint32_t>(layer.right));
            Put16(info, static_cast<uint16_t>(layer.channels.size()));
            for (size_t i = 0; i < layer.channels.size(); ++i) {
                Put16(info, static_cast<uint16_t>(layer.channels[i].id));
                Put32(info, static_cast<uint32_t>(channels[i].size()));
            }
            info += "8BIM";
            info += layer.blend;
            info += static_cast<char>(layer.opacity);
            // Appended as a character, since adding the literal "\0" would add nothing.
            info += '\0';
            info += static_cast<char>(layer.flags);
            info += '\0';
            std::string extra;
            if (layer.mask) {
                // Four coordinates take 16 bytes and the default, flags and two more bytes make
                // 20; a second rectangle brings it to 36.
                Put32(extra, layer.realMask ? 36 : 20);
                Put32(extra, static_cast<uint32_t>(layer.maskTop));
                Put32(extra, static_cast<uint32_t>(layer.maskLeft));
                Put32(extra, static_cast<uint32_t>(layer.maskBottom));
                Put32(extra, static_cast<uint32_t>(layer.maskRight));
                extra += static_cast<char>(layer.maskDefault);
                extra += static_cast<char>(layer.maskFlags);
                extra += std::string("\0\0", 2);  // padding, or the real mask's flags and default colour
                if (layer.realMask) {
                    Put32(extra, static_cast<uint32_t>(layer.realTop));
                    Put32(extra, static_cast<uint32_t>(layer.realLeft));
                    Put32(extra, static_cast<uint32_t>(layer.realBottom));
                    Put32(extra, static_cast<uint32_t>(layer.realRight));
                }
            } else {
                Put32(extra, 0);
            }
            Put32(extra, 0);  // blending ranges
            // The length byte counts towards the padding: a five-letter name takes 6 bytes and is
            // filled up to 8. Names must stay within 255 bytes to fit that one byte.
            std::string name(1, static_cast<char>(layer.name.size()));
            name += layer.name;
            while (name.size() % 4)
                name += '\0';
            extra += name;
            if (layer.layerID != -1)
                Block(extra, "lyid", static_cast<uint32_t>(layer.layerID));
            if (layer.sectionType != -1)
                Block(extra, "lsct", static_cast<uint32_t>(layer.sectionType));
            Put32(info, static_cast<uint32_t>(extra.size()));
            info += extra;
            encoded.push_back(channels);
        }
        // Channel data follows all the records, in the same order, so a reader can locate each
        // piece by adding up the stated sizes.
        for (const auto& channels : encoded)
            for (const std::string& channel : channels)
                info += channel;
        std::string section;
        Put32(section, static_cast<uint32_t>(info.size()));
        section += info;
        Put32(section, 0);  // global layer mask
        Put32(out, static_cast<uint32_t>(section.size()));
        out += section;
        Put16(out, 0);  // merged image: raw, all zero
        // One byte per sample in three planes, 768 bytes at the default 16x16. Widening first
        // keeps the product from wrapping at 32 bits.
        out.append(static_cast<size_t>(width) * height * 3, '\0');
        return out;
    }

    static void Put16(std::string& out, uint16_t v)
    {
        out += static_cast<char>(v >> 8);
        out += static_cast<char>(v & 0xFF);
    }
    static void Put32(std::string& out, uint32_t v)
    {
        // High half first, so 1 becomes 00 00 00 01. Negative coordinates arrive cast to unsigned,
        // and -1 becomes FF FF FF FF.
        Put16(out, static_cast<uint16_t>(v >> 16));
        Put16(out, static_cast<uint16_t>(v & 0xFFFF));
    }

private:
    static void Block(std::string& out, const char* key, uint32_t value)
    {
        out += "8BIM";
        out += key;
        // The payload is one 32-bit value, hence the fixed length of 4; the key must have four
        // characters.
        Put32(out, 4);
        Put32(out, value);
    }

    // Literal packets only: enough to exercise the row table and the decoder.
    static std::string Encode(const PsdLayerSpec& layer, const PsdChannel& channel)
    {
        std::string out;
        Put16(out, static_cast<uint16_t>(channel.compression));
        if (channel.compression != 1) {
            out.append(channel.data.begin(), channel.data.end());
            return out;
        }
        // A mask has its own rectangle, so its rows and columns are not the layer's; channel -3
        // uses the real mask's.
        const bool isMask = channel.id == -2;
        int rows = isMask ? layer.maskBottom - layer.maskTop : layer.bottom - layer.top;
        int columns = isMask ? layer.maskRight - layer.maskLeft : layer.right - layer.left;
        if (channel.id == -3 && layer.realMask)
            rows = layer.realBottom - layer.realTop, columns = layer.realRight - layer.realLeft;
        // The rectangle must not be upside down: a negative row count would turn into a huge size
        // here.
        std::vector<std::string> packed(static_cast<size_t>(rows));
        for (int y = 0; y < rows; ++y) {
            for (int x = 0; x < columns; x += 128) {
                const int n = std::min(128, columns - x);
                // The lead byte is the literal count less one. A row of 300 samples becomes
                // packets of 128, 128 and 44, led by 127, 127 and 43, 303 bytes in all.
                packed[static_cast<size_t>(y)] += static_cast<char>(n - 1);
                for (int k = 0; k < n; ++k)
                    packed[static_cast<size_t>(y)] += static_cast<char>(channel.data[static_cast<size_t>(y * columns + x + k)]);
            }
            // The table of packed row lengths comes before any row data, so the rows are held back
            // until the loop is done.
            Put16(out, static_cast<uint16_t>(packed[static_cast<size_t>(y)].size()));
        }
        for (const std::string& row : packed)
            out += row;
        return out;
    }
};
