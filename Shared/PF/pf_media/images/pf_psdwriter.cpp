/*
 * Writes a layered 8-bit RGB Photoshop file into a temporary file, which takes the target's place
 * only when Finish finds everything in order. The calls go Create, WriteLayerInfo for each layer,
 * WriteCompressedChannel for the channels -1 to 2 of each layer in the same order, then Finish.
 * Lengths and counts not known in advance go out as placeholders that are patched later. Errors do
 * not stop the calls: they gather in fFailed and fTooLong, from which Finish makes its result.
 */
#include "pf_psdwriter.h"

#include "pf_baseimage.h"
#include "pf_convertutf.h"
#include "pf_siblingtemporaryfile_p.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// Whether the Pascal name, at most 255 bytes that readers take in a legacy
// single-byte encoding, holds the name as it is.
bool FitsThePascalName(const char* name)
{
    const size_t length = std::strlen(name);
    return length <= 255 &&
           std::all_of(name, name + length, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The name as UTF-16 code units; none when it is not well-formed UTF-8.
std::vector<uint16_t> UTF16Units(const char* name)
{
    const size_t length = std::strlen(name);
    // A code point takes at least one byte of UTF-8, so one slot per byte is enough.
    std::vector<UTF32> points(length);
    const UTF8* source = reinterpret_cast<const UTF8*>(name);
    UTF32* target = points.data();
    if (ConvertUTF8toUTF32(&source, source + length, &target, points.data() + length) != conversionOK)
        return {};
    std::vector<uint16_t> units;
    for (const UTF32* point = points.data(); point < target; ++point) {
        if (*point < 0x10000) {
            units.push_back(static_cast<uint16_t>(*point));
        } else {
            // Beyond 16 bits a code point becomes a surrogate pair: U+1F600 leaves 0xF600, which
            // gives 0xD83D and 0xDE00.
            const UTF32 above = *point - 0x10000;
            units.push_back(static_cast<uint16_t>(0xD800 + (above >> 10)));
            units.push_back(static_cast<uint16_t>(0xDC00 + (above & 0x3FF)));
        }
    }
    return units;
}

// A straight colour at an alpha, laid over white and rounded.
uint8_t OverWhite(int colour, int alpha)
{
    // Adding 127 before the division rounds to the nearest value: colour 100 at alpha 128 gives
    // 45312 / 255 = 177, and alpha 0 gives 255 whatever the colour.
    return static_cast<uint8_t>((colour * alpha + 255 * (255 - alpha) + 127) / 255);
}

}  // namespace

PF_PsdWriter::PF_PsdWriter() = default;

// The temporary file's object closes the stream and removes an unfinished file.
PF_PsdWriter::~PF_PsdWriter() = default;

void PF_PsdWriter::MarkFailed(int cause)
{
    // Only the first failure sets the cause, since later ones may merely follow from it.
    if (!fFailed)
        fFailure = cause;
    fFailed = true;
}

void PF_PsdWriter::Write(const void* bytes, size_t count)
{
    if (!fFile || std::fwrite(bytes, 1, count, fFile) != count)
        MarkFailed();
}

void PF_PsdWriter::Write16(uint16_t value)
{
    const uint8_t bytes[2] = {uint8_t(value >> 8), uint8_t(value)};
    Write(bytes, 2);
}

void PF_PsdWriter::Write32(uint32_t value)
{
    const uint8_t bytes[4] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
    Write(bytes, 4);
}

long PF_PsdWriter::Position()
{
    const long position = fFile ? std::ftell(fFile) : -1;
    if (position < 0)
        MarkFailed();
    return position;
}

// Overwrites four bytes already written and returns to where writing stood, so that callers can go
// on appending.
void PF_PsdWriter::Patch32(long position, uint32_t value)
{
    const long end = Position();
    if (!fFile || std::fseek(fFile, position, SEEK_SET) != 0)
        MarkFailed();
    Write32(value);
    if (!fFile || std::fseek(fFile, end, SEEK_SET) != 0)
        MarkFailed();
}

void PF_PsdWriter::PatchLength(long position, long length)
{
    // A length over the limit leaves the placeholder in the file, but fTooLong makes Finish
    // discard that file and return kErrTooLarge.
    if (length < 0 || static_cast<uint64_t>(length) > fLongestSection) {
        fTooLong = true;
        return;
    }
    Patch32(position, static_cast<uint32_t>(length));
}

void PF_PsdWriter::Patch16(long position, uint16_t value)
{
    const long end = Position();
    if (!fFile || std::fseek(fFile, position, SEEK_SET) != 0)
        MarkFailed();
    Write16(value);
    if (!fFile || std::fseek(fFile, end, SEEK_SET) != 0)
        MarkFailed();
}

int PF_PsdWriter::Create(const char* path, int width, int height)
{
    if (!path || width < 1 || height < 1)
        return kErrUnwritable;
    if (width > kLargestSide || height > kLargestSide)
        return kErrTooLarge;
    fTarget = PFi_SiblingTemporaryFile::ResolvedTarget(path);
    fTemporary = std::make_unique<PFi_SiblingTemporaryFile>(fTarget);
    // Cleared so that fFailure does not pick up an error left by an earlier call.
    errno = 0;
    fFile = fTemporary->IsOpen() ? fTemporary->OpenStream("w+b") : nullptr;
    if (!fFile) {
        fFailure = errno;
        fTemporary.reset();
        return kErrUnwritable;
    }
    fWidth = width;
    fHeight = height;
    fLayerCount = fChannelLayer = 0;
    fFailed = fTooLong = false;
    fFailure = 0;
    Write("8BPS", 4);
    Write16(1);
    const uint8_t reserved[6] = {0};
    Write(reserved, 6);
    Write16(3);
    Write32(static_cast<uint32_t>(height));
    Write32(static_cast<uint32_t>(width));
    Write16(8);
    Write16(3);  // RGB
    Write32(0);  // colour-mode data
    Write32(0);  // image resources
    // The layer information lies inside the layer and mask section, so its length field follows
    // the outer one directly and both are patched in Finish.
    fLayerMaskInfoLengthPos = Position();
    Write32(0);
    fLayerInfoLengthPos = Position();
    Write32(0);
    Write16(0);  // layer count, patched by Finish
    return fFailed ? kErrUnwritable : kOK;
}

// Appends one layer record whose bounds are the whole canvas. All records come before any channel
// data, so every layer needs this call before the first WriteCompressedChannel.
void PF_PsdWriter::WriteLayerInfo(const char* name, const char blendKey[4], uint8_t opacity, int layerID)
{
    Write32(0);
    Write32(0);
    Write32(static_cast<uint32_t>(fHeight));
    Write32(static_cast<uint32_t>(fWidth));
    Write16(4);
    const int16_t ids[4] = {-1, 0, 1, 2};
    for (int i = 0; i < 4; ++i) {
        Write16(static_cast<uint16_t>(ids[i]));
        fChannelLengthPos[i].resize(static_cast<size_t>(fLayerCount) + 1);
        fChannelLengthPos[i][static_cast<size_t>(fLayerCount)] = Position();
        // The size of the uncompressed channel with its two-byte compression mark;
        // WriteCompressedChannel replaces it with the packed size through the position kept above.
        Write32(static_cast<uint32_t>(fWidth) * static_cast<uint32_t>(fHeight) + 2);
    }
    Write("8BIM", 4);
    Write(blendKey, 4);
    Write(&opacity, 1);
    const uint8_t zeros[3] = {0, 0, 0};
    Write(zeros, 3);  // clipping, flags, filler
    const long extraLengthPos = Position();
    Write32(0);
    Write32(0);  // layer mask data
    Write32(0);  // blending ranges
    const size_t length = std::min<size_t>(name ? std::strlen(name) : 0, 255);
    const uint8_t lengthByte = static_cast<uint8_t>(length);
    Write(&lengthByte, 1);
    Write(name, length);
    // The length byte and the name together fill a multiple of four: "Layer 10" takes 1 + 8 = 9
    // bytes and gets three zeros.
    for (size_t written = 1 + length; written % 4 != 0; ++written)
        Write(zeros, 1);
    // An id below -1, such as the -2 that Finish passes, leaves the id block out.
    if (layerID >= -1) {
        Write("8BIMlyid", 8);
        Write32(4);
        Write32(static_cast<uint32_t>(layerID));
    }
    if (name && !FitsThePascalName(name)) {
        // The whole name as its Unicode layer name, which readers prefer.
        if (const std::vector<uint16_t> units = UTF16Units(name); !units.empty()) {
            Write("8BIMluni", 8);
            // The block holds a four-byte unit count and two bytes per unit, so three units make a
            // length of 10.
            Write32(static_cast<uint32_t>(4 + 2 * units.size()));
            Write32(static_cast<uint32_t>(units.size()));
            for (const uint16_t unit : units)
                Write16(unit);
        }
    }
    // The length counts from just after its own field, hence the 4 taken off.
    Patch32(extraLengthPos, static_cast<uint32_t>(Position() - extraLengthPos - 4));
    ++fLayerCount;
}

// Packs a row as PackBits: a count byte n of 0 to 127 precedes n + 1 literal bytes, and a negative
// one precedes a single byte to be repeated 1 - n times. For example 1 2 5 5 5 5 becomes 01 01 02
// FD 05.
std::string PF_PsdWriter::EncodeRLE(int count, const uint8_t* bytes)
{
    std::string out;
    int i = 0;
    while (i < count) {
        const int remaining = count - i;
        // Three or fewer bytes left go out as one literal, even when they are equal.
        if (remaining <= 3) {
            out += static_cast<char>(remaining - 1);
            out.append(reinterpret_cast<const char*>(bytes + i), static_cast<size_t>(remaining));
            break;
        }
        if (bytes[i] == bytes[i + 1] && bytes[i] == bytes[i + 2]) {
            int run = 3;
            while (i + run < count && run < 128 && bytes[i + run] == bytes[i])
                ++run;
            // Runs of 3 to 128 give -2 to -127, so -128, which PackBits reserves as a no-op, never
            // appears.
            out += static_cast<char>(1 - run);
            out += static_cast<char>(bytes[i]);
            i += run;
            continue;
        }
        // A literal ends before three equal bytes, which start the next packet.
        int end = i + 1;
        while (end < count && end - i < 128) {
            // Starting at i + 3 leaves at least one byte in the literal after stepping back two,
            // so the loop always advances.
            if (end >= i + 3 && bytes[end] == bytes[end - 1] && bytes[end] == bytes[end - 2]) {
                end -= 2;
                break;
            }
            ++end;
        }
        out += static_cast<char>(end - i - 1);
        out.append(reinterpret_cast<const char*>(bytes + i), static_cast<size_t>(end - i));
        i = end;
    }
    return out;
}

int PF_PsdWriter::WriteRLESequence(int count, const uint8_t* bytes)
{
    const std::string packed = EncodeRLE(count, bytes);
    Write(packed.data(), packed.size());
    return static_cast<int>(packed.size());
}

// Writes one channel of layer fChannelLayer: the compression mark, a table of packed row sizes,
// then the rows. The image must match the canvas size at four bytes per pixel.
void PF_PsdWriter::WriteCompressedChannel(const PF_image* image, int channel)
{
    if (!image || image->fWidth != fWidth || image->fHeight != fHeight || image->fBytesPerPixel != 4 ||
        channel < -1 || channel > 2 || fChannelLayer >= fLayerCount) {
        MarkFailed(0);  // no system call failed: whatever errno holds is another's
        return;
    }
    const long start = Position();
    Write16(1);
    const long table = Position();
    for (int y = 0; y < fHeight; ++y)
        Write16(0);
    std::vector<uint8_t> row(static_cast<size_t>(fWidth));
    // Pixels hold alpha in byte 0 and the colours in bytes 1 to 3, so channel -1 maps to byte 0.
    const int byte = channel + 1;
    for (int y = 0; y < fHeight; ++y) {
        const uint8_t* pixel = image->PixelAddress(0, y);
        for (int x = 0; x < fWidth; ++x)
            row[static_cast<size_t>(x)] = pixel[x * 4 + byte];
        // The row is appended while the argument is evaluated, before Patch16 seeks back to its
        // table entry.
        Patch16(table + 2 * y, static_cast<uint16_t>(WriteRLESequence(fWidth, row.data())));
    }
    PatchLength(fChannelLengthPos[channel + 1][static_cast<size_t>(fChannelLayer)], Position() - start);
}

// The merged image has no alpha: each colour is laid over white, as an
// image editor shows a transparent canvas.
void PF_PsdWriter::WriteMergedImage(const PF_image* merged)
{
    // Without a matching picture the rows keep their initial 255, and the merged image comes out
    // white.
    const bool picture = merged && merged->fPixels && merged->fWidth == fWidth && merged->fHeight == fHeight &&
                         merged->fBytesPerPixel == 4;
    Write16(1);
    const long table = Position();
    for (int i = 0; i < 3 * fHeight; ++i)
        Write16(0);
    std::vector<uint8_t> row(static_cast<size_t>(fWidth), 255);
    for (int channel = 0; channel < 3; ++channel) {
        for (int y = 0; y < fHeight; ++y) {
            if (picture) {
                const uint8_t* pixel = merged->PixelAddress(0, y);
                for (int x = 0; x < fWidth; ++x, pixel += 4)
                    row[static_cast<size_t>(x)] = OverWhite(pixel[1 + channel], pixel[0]);
            }
            // One table serves all three channels in turn: at height 100, row 5 of channel 1 has
            // its entry 2 * 105 = 210 bytes in.
            Patch16(table + 2 * (channel * fHeight + y), static_cast<uint16_t>(WriteRLESequence(fWidth, row.data())));
        }
    }
}

int PF_PsdWriter::Finish(const PF_image* merged)
{
    if (!fFile)
        return kErrUnwritable;
    // A file without layers gets a single placeholder layer, so the layer count written is never
    // zero.
    if (fLayerCount == 0) {
        PF_BaseImage empty;
        if (empty.Initialize(fWidth, fHeight, 32) != PF_BaseImage::kOK) {
            MarkFailed(ENOMEM);
        } else {
            WriteLayerInfo("Empty Layer", "norm", 255, -2);
            for (int channel = -1; channel <= 2; ++channel)
                WriteCompressedChannel(&empty, channel);
            // WriteCompressedChannel does not advance fChannelLayer, so it moves on here after the
            // four channels; the check below wants it equal to fLayerCount.
            ++fChannelLayer;
        }
    }
    // The layer information is padded to an even length, as the format asks.
    long layerInfoEnd = Position();
    if ((layerInfoEnd - fLayerInfoLengthPos - 4) % 2 != 0) {
        const uint8_t pad = 0;
        Write(&pad, 1);
        ++layerInfoEnd;
    }
    Write32(0);  // global layer mask
    // The inner length ends before the global layer mask, while the outer one includes it.
    PatchLength(fLayerInfoLengthPos, layerInfoEnd - fLayerInfoLengthPos - 4);
    PatchLength(fLayerMaskInfoLengthPos, Position() - fLayerMaskInfoLengthPos - 4);
    if (fLayerCount > kMostLayers)
        fTooLong = true;
    // The layer count sits right after the four-byte length of the layer information.
    Patch16(fLayerInfoLengthPos + 4, static_cast<uint16_t>(fLayerCount));
    WriteMergedImage(merged);
    errno = 0;
    const bool written = !fFailed && !fTooLong && fChannelLayer == fLayerCount && std::fflush(fFile) == 0;
    fFile = nullptr;  // the temporary file's object closes the stream
    // The steps stop at the first failure, so the target is replaced only after the data has been
    // flushed and the stream closed.
    const bool placed = written && fTemporary->TakeModeOf(fTarget) && fTemporary->FlushAndClose() &&
                        fTemporary->MoveOver(fTarget, true);
    // A failure recorded during writing keeps its own cause; otherwise errno from the closing
    // steps is taken, or 0 if none set it.
    if (!placed && !fFailed)
        fFailure = errno;
    fTemporary.reset();
    // Emptied so that the positions of this file cannot serve the next Create.
    for (std::vector<long>& table : fChannelLengthPos)
        table.clear();
    return placed ? kOK : fTooLong ? kErrTooLarge : kErrUnwritable;
}
