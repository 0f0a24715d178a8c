/*
 * Parses a layered Photoshop file into layer records, finds layers in it by identifier, and
 * decodes one layer or the merged picture into a 32-bit image. Open fills fPSD from the structure
 * cache or through Parse, and the other methods work on those records and on the file kept open
 * beside them. Decoding seeks first to the data position that Parse noted, because the reading
 * methods share one file position. Names, ids and indexes meet in a lookup built from the records,
 * through which IdentifierToIndex goes. A trimmed ReadLayer calls MeasureLayer first, and both
 * must treat transparency, mask and opacity alike for the measured box to match the decoded
 * pixels.
 */
#include "pf_psdreader.h"

#include "pf_baseimage.h"
#include "pf_imageio.h"
#include "pf_imageops.h"
#include "pf_psdlayeridentifier.h"
#include "pf_psdstructurecache.h"
#include "pf_regularfile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>

namespace {

// ParseHeader accepts these two modes and no other. Indexed samples are looked up in fPalette; RGB
// samples are stored directly.
constexpr uint16_t kColorModeIndexed = 2;
constexpr uint16_t kColorModeRGB = 3;

// The four bytes are consumed even when they differ, so a caller that wants to go on after a
// mismatch has to seek back. A short read also gives false.
bool ReadSignature(ytPSD& psd, const char* signature)
{
    char bytes[4];
    if (!psd.Read(bytes, 4))
        return false;
    return std::memcmp(bytes, signature, 4) == 0;
}

// The pixel rows and columns a channel fills decode from at least one byte per
// 64 samples (a two-byte PackBits packet gives at most 128), so a layer larger
// than that could never be filled from this file: refuse it before allocating.
bool FitsTheFile(int64_t rows, int64_t columns, int64_t fileSize)
{
    // Dividing instead of multiplying rows by columns keeps huge sizes from overflowing. With a
    // file of 1000 bytes, 100 rows may have at most 64000 / 100 = 640 columns. An empty area
    // passes, since nothing is allocated for it.
    return rows <= 0 || columns <= 0 || (rows <= fileSize && columns <= (fileSize * 64) / rows);
}

// Photoshop's own blocks, and those older tools of its family kept beside them
// (slices, for one): a file holding any of them is read as psd-tools reads it.
bool IsImageResourceSignature(const char* bytes)
{
    // The bytes read from the file have no terminating zero, hence a comparison of exactly four
    // bytes.
    for (const char* signature : {"8BIM", "MeSa", "AgHg", "PHUT", "DCSR"})
        if (std::memcmp(bytes, signature, 4) == 0)
            return true;
    return false;
}

}  // namespace

PF_PsdReader::PF_PsdReader() : fPSD(std::make_unique<ytPSD>()) {}

PF_PsdReader::~PF_PsdReader() = default;

// Meant for use after Parse has failed. ParseHeader stores the mode before refusing it, so a CMYK
// file gets its own code, while a damaged RGB or indexed file falls through to the general one.
int PF_PsdReader::ColorModeFailure() const
{
    switch (fPSD->fColorMode) {
    case 4: return kErrCMYK;
    case 0: return kErrBitmap;
    case 1: return kErrGrayscale;
    case 7: return kErrMultichannel;
    case 8: return kErrDuotone;
    case 9: return kErrLab;
    default: return kErrUnreadable;
    }
}

int PF_PsdReader::Open(const char* path)
{
    // -1 means not worked out yet. The answer belongs to the file that was open before, as one
    // reader may open several files in turn.
    fIDsUnique = -1;
    fPSD->Close();
    // Without this reset, a file that fails before its mode is read would be reported with the
    // previous file's colour mode.
    fPSD->fColorMode = ytPSD::kNoColorMode;
    fPath = path;
    // A path longer than the buffer is cut short here, but the file itself is opened by the full
    // path below.
    std::snprintf(fPSD->fFilePath, sizeof fPSD->fFilePath, "%s", path ? path : "");
    // Only a regular file: a FIFO would hold the reader for ever.
    fPSD->fFile = path ? PF_RegularFile::OpenForReading(path) : nullptr;
    if (!fPSD->fFile)
        return kErrUnreadable;
    // The size is found by seeking to the end. The position must return to 0, because Parse reads
    // on from wherever the file stands. FitsTheFile later measures layers against this size.
    if (fseeko(fPSD->fFile, 0, SEEK_END) != 0 || (fPSD->fFileSize = ftello(fPSD->fFile)) < 0 ||
        fseeko(fPSD->fFile, 0, SEEK_SET) != 0)
        return kErrUnreadable;
    PF_PsdStructureCache& cache = PF_PsdStructureCache::Instance();
    // The cache is asked by open file rather than by path. On a hit the parse is skipped, and
    // pixel data is still read from the file when a layer is wanted.
    if (cache.CopyTo(fileno(fPSD->fFile), fPSD.get()))
        return kOK;
    if (!Parse())
        return ColorModeFailure();
    // Reached after a complete parse alone, so a half-filled structure is not handed to later
    // readers.
    cache.Keep(fileno(fPSD->fFile), *fPSD);
    return kOK;
}

// Walks the sections in file order: header, palette, image resources, layers, merged picture. Each
// step starts where the one before it stopped, so the calls cannot be reordered. False leaves fPSD
// partly filled.
bool PF_PsdReader::Parse()
{
    ytPSD& psd = *fPSD;
    if (!ParseHeader() || !SkipImageResources())
        return false;
    if (!psd.Read32(&psd.fSectionLength))
        return false;
    // A length of 0 means the file has no layers; the merged picture then follows at once.
    if (psd.fSectionLength != 0) {
        // Measured right after the length field, from which the section's length counts.
        const int64_t sectionEnd = psd.Position() + psd.fSectionLength;
        uint16_t count = 0;
        if (!psd.Read32(&psd.fLayerInfoLength) || !psd.Read16(&count))
            return false;
        // The count is signed, and its sign does not change the number of records: 0xFFFD is -3
        // and gives 3. Widening to int before taking the absolute value lets 0x8000 give 32768.
        const int records = std::abs(static_cast<int>(static_cast<int16_t>(count)));
        // A record takes at least 34 bytes of the file.
        if (records > psd.BytesLeft() / 34)
            return false;
        std::vector<ytPSDLayer>& layers = psd.fLayers.Fresh(static_cast<size_t>(records));
        for (ytPSDLayer& layer : layers) {
            if (!ParseLayerRecord(layer))
                return false;
        }
        // The file stores the records of all layers first and then their pixel data in the same
        // order, so this takes a second loop. It needs the channel lists and bounds that the first
        // loop read.
        for (ytPSDLayer& layer : layers) {
            if (!SkipChannelData(layer))
                return false;
        }
        // Whatever follows the channel data within the section is passed over, which puts the
        // position at the start of the merged picture.
        if (psd.Position() != sectionEnd && !psd.Seek(sectionEnd))
            return false;
        // Checked before the file is accepted, because FullLayerNames later builds these names
        // without a limit of its own.
        if (!FullNamesFitTheirBound())
            return false;
        psd.fLayerCount = records;
    }
    // The merged picture is described as one more layer that covers the canvas. The header's sizes
    // are unsigned, so they are capped to fit the signed bounds.
    psd.fMerged = ytPSDLayer();
    psd.fMerged.fRight = static_cast<int32_t>(std::min<uint32_t>(psd.fWidth, INT32_MAX));
    psd.fMerged.fBottom = static_cast<int32_t>(std::min<uint32_t>(psd.fHeight, INT32_MAX));
    psd.fMerged.fChannelCount = psd.fChannels;
    for (int i = 0; i < psd.fChannels; ++i)
        psd.fMerged.fChannelIDs.push_back(static_cast<short>(i));
    // The position now stands at the merged picture's compression word. ReadMerged and
    // HoldsWholeFloatingPointMerged both seek back to it.
    psd.fMerged.fChannelDataPos = psd.Position();
    return true;
}

// Reads the fixed 26 bytes of the header and the colour mode data behind them. Other versions than
// 1 are refused, as their later fields have other sizes.
bool PF_PsdReader::ParseHeader()
{
    ytPSD& psd = *fPSD;
    uint8_t reserved[6];
    uint16_t depth = 0;
    uint16_t mode = 0;
    if (!ReadSignature(psd, "8BPS") || !psd.Read16(&psd.fVersion) || psd.fVersion != 1 || !psd.Read(reserved, 6) ||
        !psd.Read16(&psd.fChannels) || !psd.Read32(&psd.fHeight) || !psd.Read32(&psd.fWidth) ||
        !psd.Read16(&depth) || !psd.Read16(&mode))
        return false;
    psd.fDepth = depth;
    // Stored before the check below, since ColorModeFailure takes its reason from this field.
    psd.fColorMode = mode;
    if (mode != kColorModeIndexed && mode != kColorModeRGB)
        return false;
    if (!psd.Read32(&psd.fColorModeDataLength))
        return false;
    // The table holds 256 reds, then 256 greens, then 256 blues. An entry packs them as 0xRRGGBB:
    // red 10, green 20 and blue 30 become 0x0A141E, which ReadMerged takes apart again.
    if (psd.fColorModeDataLength == 768) {
        uint8_t table[768];
        if (!psd.Read(table, sizeof table))
            return false;
        for (int i = 0; i < 256; ++i)
            psd.fPalette[i] = (uint32_t(table[i]) << 16) | (uint32_t(table[256 + i]) << 8) | table[512 + i];
    }
    return psd.fColorModeDataLength == 0 || psd.fColorModeDataLength == 768;
}

// Steps from block to block instead of jumping by the section length, so a section whose blocks do
// not add up is refused.
bool PF_PsdReader::SkipImageResources()
{
    ytPSD& psd = *fPSD;
    if (!psd.Read32(&psd.fSectionLength))
        return false;
    const int64_t end = psd.Position() + psd.fSectionLength;
    while (psd.Position() < end) {
        char signature[4];
        uint16_t id = 0;
        // The name takes nameLength | 1 bytes after its length byte: a name of 4 skips 5, a name
        // of 5 also skips 5, and both fill 6 with the length byte.
        uint8_t nameLength = 0;
        // Block data of odd size is followed by a padding byte, so a size of 7 skips 8. The sum is
        // made in 64 bits, as the size may be near the 32-bit limit.
        uint32_t size = 0;
        if (!psd.Read(signature, 4))
            return false;
        // Stepping back leaves the position short of the end, so an unknown signature makes the
        // final comparison fail and the file is refused.
        if (!IsImageResourceSignature(signature)) {
            psd.Seek(psd.Position() - 4);
            break;
        }
        // The name's length byte and bytes together fill an even count.
        if (!psd.Read16(&id) || !psd.Read8(&nameLength) || !psd.Skip(nameLength | 1) ||
            !psd.Read32(&size) || !psd.Skip(int64_t(size) + (size & 1)))
            return false;
    }
    // A last block that runs past the section fails here as well as one that stops short.
    return psd.Position() == end;
}

// Reads the bounds, the channel list, the blend settings and the extra data of one layer. On
// success the position is at the end of the extra data, whatever was understood of it, so the next
// record can follow.
bool PF_PsdReader::ParseLayerRecord(ytPSDLayer& layer)
{
    ytPSD& psd = *fPSD;
    uint16_t channels = 0;
    if (!psd.ReadSigned32(&layer.fTop) || !psd.ReadSigned32(&layer.fLeft) || !psd.ReadSigned32(&layer.fBottom) ||
        !psd.ReadSigned32(&layer.fRight) || !psd.Read16(&channels))
        return false;
    // A channel entry takes 6 bytes, two for the id and four for the length. A count that the rest
    // of the file cannot hold is refused before the vectors grow.
    if (channels > psd.BytesLeft() / 6)
        return false;
    layer.fChannelCount = channels;
    layer.fChannelIDs.resize(channels);
    layer.fChannelLengths.resize(channels);
    for (int i = 0; i < channels; ++i) {
        uint16_t id = 0;
        uint32_t length = 0;
        if (!psd.Read16(&id) || !psd.Read32(&length))
            return false;
        const short signedID = static_cast<short>(id);
        // Ids are signed, so 0xFFFF reads as -1. That one is stored under kTransparencyID; the
        // others keep their value.
        layer.fChannelIDs[i] = signedID == -1 ? ytPSDLayer::kTransparencyID : signedID;
        // Needed for data in a compression that is not decoded here; raw and run-length data are
        // measured from their own contents.
        layer.fChannelLengths[i] = length;
    }
    uint8_t filler = 0;
    if (!ReadSignature(psd, "8BIM") || !psd.Read(layer.fBlendKey, 4) || !psd.Read8(&layer.fOpacity) ||
        !psd.Read8(&layer.fClipping) || !psd.Read8(&layer.fFlags) || !psd.Read8(&filler) ||
        !psd.Read32(&layer.fExtraLength))
        return false;
    // The key is four characters in the file, and the fifth byte ends it as a C string.
    layer.fBlendKey[4] = 0;
    const int64_t extraEnd = psd.Position() + layer.fExtraLength;
    // The user mask's 18 bytes come first; 36 bytes and more add the real
    // mask's, and any length may end in the mask's parameters, which are skipped.
    constexpr uint32_t kUserMaskLength = 20, kRealMaskLength = 36;
    // A length of 0 means the layer has no mask. Lengths from 1 to 19 cannot hold the fields read
    // below and fail the parse.
    if (!psd.Read32(&layer.fMaskLength) || (layer.fMaskLength != 0 && layer.fMaskLength < kUserMaskLength))
        return false;
    if (layer.fMaskLength != 0) {
        const int64_t maskEnd = psd.Position() + layer.fMaskLength;
        if (!psd.ReadSigned32(&layer.fMaskTop) || !psd.ReadSigned32(&layer.fMaskLeft) ||
            !psd.ReadSigned32(&layer.fMaskBottom) || !psd.ReadSigned32(&layer.fMaskRight) ||
            !psd.Read8(&layer.fMaskDefaultColor) || !psd.Read8(&layer.fMaskFlags))
            return false;
        // Read to step over them: the real mask's flags and default colour are not kept, its
        // rectangle is.
        uint8_t realFlags = 0, realDefaultColor = 0;
        // The user mask takes 16 bytes of bounds, a colour and a flags byte, 18 in all. The real
        // mask takes 18 more, which makes 36. A mask of 20 bytes has 2 left over, and the seek
        // below skips them.
        layer.fHasRealMask = layer.fMaskLength >= kRealMaskLength;
        if (layer.fHasRealMask &&
            (!psd.Read8(&realFlags) || !psd.Read8(&realDefaultColor) || !psd.ReadSigned32(&layer.fRealMaskTop) ||
             !psd.ReadSigned32(&layer.fRealMaskLeft) || !psd.ReadSigned32(&layer.fRealMaskBottom) ||
             !psd.ReadSigned32(&layer.fRealMaskRight)))
            return false;
        if (!psd.Seek(maskEnd))
            return false;
    }
    uint8_t nameLength = 0;
    if (!psd.Read32(&layer.fBlendingRangesLength) || !psd.Skip(layer.fBlendingRangesLength) ||
        !psd.Read8(&nameLength))
        return false;
    // Length byte and name fill a multiple of four; padding bytes that are not
    // zero become part of the name.
    const int padded = nameLength | 3;
    // A name of 5 bytes is read as 5 | 3 = 7, which with its length byte fills 8; an empty name
    // reads 3 and fills 4. Byte 0 keeps the padded count. The longest name, 255, takes 257 bytes
    // of fName with its count and terminator.
    layer.fName[0] = static_cast<uint8_t>(padded);
    if (!psd.Read(layer.fName + 1, static_cast<size_t>(padded)))
        return false;
    // Readers of fName + 1 stop at the first zero, so zero padding drops out of the name by
    // itself.
    layer.fName[1 + padded] = 0;
    if (!ParseAdditionalInfo(layer, extraEnd))
        return false;
    // The walk above may stop early at padding or at a foreign block; the recorded length decides
    // where the next record begins.
    return psd.Position() == extraEnd || psd.Seek(extraEnd);
}

// Looks through the tagged blocks at the end of a record for the layer id and the folder marker,
// and passes over the rest.
bool PF_PsdReader::ParseAdditionalInfo(ytPSDLayer& layer, int64_t extraEnd)
{
    ytPSD& psd = *fPSD;
    // A block needs 12 bytes for its signature, key and length. Fewer bytes than that before the
    // end are left to the caller to skip.
    while (psd.Position() + 12 <= extraEnd) {
        const int64_t blockStart = psd.Position();
        char key[4];
        uint32_t length = 0;
        // Unlike an unknown image resource, a foreign signature here does not fail the file. It
        // ends the walk, and the layer keeps what was found so far.
        if (!ReadSignature(psd, "8BIM")) {
            psd.Seek(blockStart);
            break;
        }
        if (!psd.Read(key, 4) || !psd.Read32(&length))
            return false;
        const int64_t blockEnd = psd.Position() + length;
        uint32_t value = 0;
        // The first four bytes of either block are its value. A block may be longer, and one
        // shorter than four is ignored; the seek to blockEnd covers both.
        if (std::memcmp(key, "lyid", 4) == 0 && length >= 4 && psd.Read32(&value))
            layer.fLayerID = static_cast<int32_t>(value);
        else if (std::memcmp(key, "lsct", 4) == 0 && length >= 4 && psd.Read32(&value))
            layer.fSectionType = value;
        if (!psd.Seek(blockEnd))
            return false;
    }
    return true;
}

// Notes where the layer's pixel data starts and steps over it without decoding, which is how the
// start of the next layer is found. ReadChannels and ScanVisibleBox later seek to the noted
// position.
bool PF_PsdReader::SkipChannelData(ytPSDLayer& layer)
{
    ytPSD& psd = *fPSD;
    layer.fChannelDataPos = psd.Position();
    std::vector<uint16_t> rowCounts;
    for (int i = 0; i < layer.fChannelCount; ++i) {
        // Taken before the compression word, because the recorded channel length counts that word
        // too.
        const int64_t start = psd.Position();
        if (!psd.Read16(&layer.fCompression))
            return false;
        // Asked for each channel, since a mask channel has its own rectangle and may differ in
        // size from the layer.
        const int64_t rows = layer.ChannelRows(i);
        const int64_t columns = layer.ChannelColumns(i);
        if (layer.fCompression == 0) {
            // The division proves that rows * columns fits in the rest of the file, so the product
            // below cannot overflow.
            if (rows > 0 && columns > psd.BytesLeft() / rows)
                return false;
            if (!psd.Skip(rows * columns))
                return false;
        } else if (layer.fCompression == 1) {
            // Run-length data starts with a byte count for every row, and the sum of the counts is
            // the length of what follows. Counts of 10, 12 and 8 skip 30 bytes.
            if (!psd.ReadRowByteCounts(rows, &rowCounts))
                return false;
            int64_t total = 0;
            for (const uint16_t count : rowCounts)
                total += count;
            if (!psd.Skip(total))
                return false;
        } else {
            // Zip-compressed data is not decoded, but stepping over it by its
            // recorded length keeps the later layers' data where it belongs.
            if (!psd.Seek(start + int64_t(layer.fChannelLengths[i])))
                return false;
        }
    }
    return true;
}

// The name in the form identifiers use. Separators inside a name would split the text form or pass
// for a group, so "Sky/Sea|2" becomes "Sky-Sea-2". Bytes are replaced one for one;
// FullNamesFitTheirBound relies on the length staying the same.
PF_String PF_PsdReader::LayerName(int index) const
{
    // As an unsigned number a negative index is larger than any vector size, so one comparison
    // refuses both ends of the range.
    if (static_cast<unsigned>(index) >= fPSD->fLayers.size())
        return PF_String();
    std::string name(reinterpret_cast<const char*>(fPSD->fLayers[static_cast<size_t>(index)].fName + 1));
    for (char& c : name) {
        if (static_cast<unsigned char>(c) >= 128)
            c = '?';
        else if (c == '|' || c == '/' || c == '~')
            c = '-';
    }
    return PF_String(name.c_str());
}

PF_String PF_PsdReader::FullLayerName(int index) const
{
    // A negative index, or one past the records, names no layer (and the walk
    // above the last int would wrap round).
    if (static_cast<unsigned>(index) >= fPSD->fLayers.size())
        return PF_String();
    std::string full;
    // Counts folders that begin above the layer and so do not contain it.
    int depth = 0;
    const int count = static_cast<int>(fPSD->fLayers.size());
    for (int i = index + 1; i < count; ++i) {
        const uint32_t type = fPSD->fLayers[static_cast<size_t>(i)].fSectionType;
        // Records run from the bottom of the picture up, so a divider met on the way up starts a
        // folder whose own record comes later. That record only closes the count.
        if (type == 3) {
            ++depth;
        } else if (type != 0) {
            // A folder record at depth 0 encloses the layer. Outer folders are met later and go in
            // front. With 0 a divider, 1 "Sky" and 2 the folder "Background", layer 1 gets
            // "Background/Sky".
            if (depth > 0)
                --depth;
            else
                full = std::string(LayerName(i).Buffer()) + (full.empty() ? "" : "/") + full;
        }
    }
    const PF_String own = LayerName(index);
    if (!full.empty())
        full += "/";
    full += own.Buffer();
    return PF_String(full.c_str());
}

// Read from the top of the file down, a folder's record opens it and its
// divider closes it: the folders open at a record are its enclosing groups.
std::vector<PF_String> PF_PsdReader::FullLayerNames() const
{
    // Gives the names FullLayerName would, but in one pass over the records instead of a walk
    // upwards for every layer.
    const int count = static_cast<int>(fPSD->fLayers.size());
    std::vector<PF_String> names(static_cast<size_t>(count));
    std::vector<std::string> open;  // outermost first
    std::string path;               // the open folders' names, each followed by "/"
    for (int i = count - 1; i >= 0; --i) {
        const std::string own = LayerName(i).Buffer();
        // Named before its own type is looked at, so a folder does not count as lying inside
        // itself, while a divider still lies inside the folder it closes.
        names[static_cast<size_t>(i)] = PF_String((path + own).c_str());
        const uint32_t type = fPSD->fLayers[static_cast<size_t>(i)].fSectionType;
        // Cuts the innermost folder's name and its slash off the path: "A/Background/" has 13
        // characters and goes back to 13 - 10 - 1 = 2, "A/". A divider with no folder open is
        // ignored.
        if (type == 3 && !open.empty()) {
            path.resize(path.size() - open.back().size() - 1);
            open.pop_back();
        } else if (type != 0 && type != 3) {
            open.push_back(own);
            path += own + "/";
        }
    }
    return names;
}

// The lengths FullLayerNames would give, without making the names.
bool PF_PsdReader::FullNamesFitTheirBound() const
{
    std::vector<size_t> open;  // the open folders' name lengths, outermost first
    size_t path = 0;           // their names, each followed by "/"
    size_t total = 0;
    // The index is unsigned, so it is compared before it is lowered; the body then sees the last
    // record down to record 0.
    for (size_t i = fPSD->fLayers.size(); i-- > 0;) {
        const ytPSDLayer& layer = fPSD->fLayers[i];
        // The raw length equals that of LayerName's result, which changes characters but not their
        // number.
        const size_t own = std::strlen(reinterpret_cast<const char*>(layer.fName + 1));
        total += path + own;
        // The total needs its own bound because nesting repeats the path in every name. A thousand
        // folders inside one another, with names of 10 bytes, come to 5,504,500 bytes although the
        // longest name has about 11,000.
        if (path + own > kLongestFullName || total > kMostFullNameBytes)
            return false;
        if (layer.fSectionType == 3 && !open.empty()) {
            path -= open.back() + 1;
            open.pop_back();
        } else if (layer.fSectionType != 0 && layer.fSectionType != 3) {
            open.push_back(own);
            path += own + 1;
        }
    }
    return true;
}

// Made once for every reading of the file: finding each of a file's layers
// again would otherwise name them all for each one.
const ytLayerRecords::Lookup& PF_PsdReader::LayerLookup() const
{
    return fPSD->fLayers.Looked([this] {
        ytLayerRecords::Lookup lookup;
        for (const PF_String& name : FullLayerNames()) {
            // The number of names stored so far is the index of this one. Layers are visited in
            // rising order, so the index lists are sorted, which Choose needs.
            const int index = static_cast<int>(lookup.fullNameOf.size());
            const int32_t id = fPSD->fLayers[static_cast<size_t>(index)].fLayerID;
            lookup.withFullName[name.Buffer()].push_back(index);
            lookup.withName[LayerName(index).Buffer()].push_back(index);
            lookup.fullNameOf.emplace_back(name.Buffer());
            // The conditions are tried from left to right: once an id is missing or repeated,
            // nothing more is added. Ids 5, 7, 5 fail at the third layer.
            lookup.idsUnique = lookup.idsUnique && id >= 0 && lookup.withID.emplace(id, index).second;
        }
        // A map filled halfway would find some layers by id and not others.
        if (!lookup.idsUnique)
            lookup.withID.clear();
        return lookup;
    });
}

// Keeps the answer in fIDsUnique until Open resets it.
bool PF_PsdReader::LayerIDsAreUnique()
{
    if (fIDsUnique < 0)
        fIDsUnique = LayerLookup().idsUnique ? 1 : 0;
    return fIDsUnique == 1;
}

namespace {

// The one match, the one nearest to `near` (ties to the lower index), or the first.
int Choose(const std::vector<int>& matches, int near)
{
    if (matches.empty())
        return -1;
    // Without an index to go by, the lowest match wins.
    if (near < 0)
        return matches.front();
    int best = matches.front();
    for (int index : matches) {
        // Strictly nearer, so the earlier match keeps a tie. With matches 2 and 6, an index of 4
        // gives 2 and an index of 5 gives 6.
        if (std::abs(index - near) < std::abs(best - near))
            best = index;
    }
    return best;
}

}  // namespace

// Tries the full name, then the layer's own name, then the id, then the bare index. On success the
// identifier is rewritten to describe the layer found; on -1 it is left as it was.
int PF_PsdReader::IdentifierToIndex(PF_PsdLayerIdentifier& identifier)
{
    const int count = static_cast<int>(fPSD->fLayers.size());
    const ytLayerRecords::Lookup& lookup = LayerLookup();
    // Static, so that the references and the pointer below have an empty list to refer to when a
    // name is not found.
    static const std::vector<int> none;
    const auto layersOf = [](const auto& map, const auto& key) -> const std::vector<int>& {
        const auto found = map.find(key);
        return found == map.end() ? none : found->second;
    };
    // An identifier without a name (an index alone, as a layered import names
    // each layer) names no unnamed layer: that would give every layer the
    // picture of the nearest unnamed folder marker.
    const std::vector<int>* matches = &none;
    if (!identifier.fFullName.IsEmpty())
        matches = &layersOf(lookup.withFullName, identifier.fFullName.Buffer());
    // Finds a layer that was moved into another group but kept its own name.
    if (matches->empty() && !identifier.fName.IsEmpty())
        matches = &layersOf(lookup.withName, identifier.fName.Buffer());
    int found = Choose(*matches, identifier.fIndex);
    // Finds a renamed layer. Ids count only when every layer has one of its own, as a repeated id
    // would not tell which layer is meant.
    if (found < 0 && LayerIDsAreUnique()) {
        if (const auto withID = lookup.withID.find(identifier.fLayerID); withID != lookup.withID.end())
            found = withID->second;
    }
    // The index alone decides only if the identifier has neither an id nor a full name. "3" gives
    // layer 3 if the file has one, but "3|-2|Sky" in a file without a layer "Sky" gives -1, not
    // whichever layer now stands at 3.
    if (found < 0 && identifier.fLayerID < -1 && identifier.fFullName.IsEmpty() && identifier.fIndex >= 0 &&
        identifier.fIndex < count)
        found = identifier.fIndex;
    if (found < 0)
        return -1;
    const int32_t id = fPSD->fLayers[static_cast<size_t>(found)].fLayerID;
    // A record without an id holds a negative number, which is written as the one value that
    // stands for no id.
    identifier.fLayerID = id < 0 ? PF_PsdLayerIdentifier::kNoLayerID : id;
    identifier.fFullName = lookup.fullNameOf[static_cast<size_t>(found)].c_str();
    identifier.fName = LayerName(found);
    identifier.fIndex = found;
    return found;
}

namespace {

// Channels that are neither colour nor mask all read as transparency.
int CountTransparencyChannels(const ytPSDLayer& layer)
{
    int count = 0;
    for (int i = 0; i < layer.fChannelCount; ++i) {
        const short id = layer.fChannelIDs[static_cast<size_t>(i)];
        if (id != 0 && id != 1 && id != 2 && !layer.IsMaskChannel(i))
            ++count;
    }
    return count;
}

bool HasTransparencyChannel(const ytPSDLayer& layer)
{
    return CountTransparencyChannels(layer) > 0;
}

bool HasMaskChannel(const ytPSDLayer& layer)
{
    for (int i = 0; i < layer.fChannelCount; ++i) {
        if (layer.IsMaskChannel(i))
            return true;
    }
    return false;
}

// A user mask the file's author switched off leaves the layer as it is, as
// image editors show it.
bool MaskApplies(const ytPSDLayer& layer)
{
    constexpr uint8_t kMaskDisabled = 2;
    // Searches are limited to the channels the record counts.
    const auto first = layer.fChannelIDs.begin(), last = layer.fChannelIDs.begin() + layer.fChannelCount;
    // A real mask without a user mask beside it does not apply. The switch is a bit of the mask's
    // flags, tested apart from its other bits.
    return std::find(first, last, ytPSDLayer::kUserMaskID) != last && (layer.fMaskFlags & kMaskDisabled) == 0;
}

// Transparency, red, green, blue and a mask at most. The real mask's channel,
// beside a user mask, is stepped over and does not count.
bool ChannelsAreReadable(const ytPSDLayer& layer)
{
    const auto first = layer.fChannelIDs.begin(), last = layer.fChannelIDs.begin() + layer.fChannelCount;
    const bool realBesideUser = layer.fHasRealMask && std::find(first, last, ytPSDLayer::kUserMaskID) != last;
    const auto counted = layer.fChannelCount - (realBesideUser ? std::count(first, last, ytPSDLayer::kRealUserMaskID) : 0);
    // Transparency, three colours, a user mask and a real mask are six channels, of which five
    // count, so that layer is accepted. Five channels without a mask are refused.
    return counted <= 4 || (counted == 5 && HasMaskChannel(layer));
}

// The transparency of the part of a layer's picture held in memory: byte 0 of
// each `step`-byte pixel, addressed in the layer's own pixel coordinates.
struct AlphaPlane {
    // Points at the sample of the held window's top left corner, and is not owned: it lies in an
    // image, a vector or a single byte.
    uint8_t* pixels;
    int step;
    int64_t rowStride;
    ytWindow held;  // ends exclusive; may reach one column and row beyond the layer
    // With the window starting at column 10, row 20, a step of 4 and a stride of 400, At(12, 21)
    // is byte 1 * 400 + 2 * 4 = 408. Coordinates outside the window are not checked.
    uint8_t& At(int64_t x, int64_t y) const { return pixels[(y - held.top) * rowStride + (x - held.left) * step]; }
};

// Right and bottom are exclusive. The subtraction is made in 64 bits because the file may give
// bounds at both ends of the int range, and the result may be zero or negative.
int64_t LayerWidth(const ytPSDLayer& layer)
{
    return int64_t(layer.fRight) - layer.fLeft;
}

int64_t LayerHeight(const ytPSDLayer& layer)
{
    return int64_t(layer.fBottom) - layer.fTop;
}

// Calls `visit(x, y)` for every held pixel within the layer's bounds.
template <typename Visit>
void ForEachPixelWithin(const ytPSDLayer& layer, const AlphaPlane& alpha, Visit visit)
{
    // The window may be a trimmed box or reach past the layer, so the loop runs over the overlap
    // of the two.
    const int64_t bottom = std::min(alpha.held.bottom, LayerHeight(layer));
    const int64_t right = std::min(alpha.held.right, LayerWidth(layer));
    for (int64_t y = std::max<int64_t>(alpha.held.top, 0); y < bottom; ++y)
        for (int64_t x = std::max<int64_t>(alpha.held.left, 0); x < right; ++x)
            visit(x, y);
}

// Has to run before the channels are read; a later fill would wipe out what they stored.
void FillOpaque(const ytPSDLayer& layer, const AlphaPlane& alpha)
{
    ForEachPixelWithin(layer, alpha, [&](int64_t x, int64_t y) { alpha.At(x, y) = 255; });
}

void ApplyMask(const ytPSDLayer& layer, const std::vector<uint8_t>& mask, const AlphaPlane& alpha)
{
    // The lookup in gAlphaMask below needs its table filled first.
    PF_ImageOps::InitAlphaTables();
    const int64_t maskWidth = int64_t(layer.fMaskRight) - layer.fMaskLeft;
    ForEachPixelWithin(layer, alpha, [&](int64_t x, int64_t y) {
        uint8_t& a = alpha.At(x, y);
        if (a == 0)
            return;
        // The mask's rectangle is given on the canvas, not relative to the layer. With the layer's
        // left edge at 10 and the mask's at 12, layer column 5 is canvas column 15 and mask column
        // 3.
        const int64_t canvasX = int64_t(layer.fLeft) + x;
        const int64_t canvasY = int64_t(layer.fTop) + y;
        // Where the mask's rectangle does not reach, its default colour stands for the mask value.
        uint8_t value = layer.fMaskDefaultColor;
        if (canvasX >= layer.fMaskLeft && canvasX < layer.fMaskRight && canvasY >= layer.fMaskTop &&
            canvasY < layer.fMaskBottom)
            value = mask[static_cast<size_t>((canvasY - layer.fMaskTop) * maskWidth + (canvasX - layer.fMaskLeft))];
        a = PF_ImageOps::gAlphaMask[a][value];
    });
}

// Over everything held, the column and row beyond the layer included.
void ApplyOpacity(uint8_t opacity, const AlphaPlane& alpha)
{
    if (opacity == 255)
        return;
    for (int64_t y = alpha.held.top; y < alpha.held.bottom; ++y) {
        for (int64_t x = alpha.held.left; x < alpha.held.right; ++x) {
            uint8_t& a = alpha.At(x, y);
            // Scales with rounding: transparency 200 under opacity 128 is 100.39 and becomes 100.
            // The result is capped at the opacity itself, which 255 maps to.
            const int scaled = static_cast<int>(static_cast<float>(a) / 255.0f * opacity + 0.5f);
            a = static_cast<uint8_t>(std::min<int>(opacity, scaled));
        }
    }
}

// The visible samples of a plane that holds a whole layer.
ytVisibleBox VisibleBoxOf(const AlphaPlane& alpha)
{
    ytVisibleBox box;
    // Taking the end of the window as its width is right only for a window that starts at column 0
    // and row 0.
    const int64_t width = alpha.held.right;
    for (int64_t y = 0; y < alpha.held.bottom; ++y) {
        int64_t first = 0, last = width - 1;
        while (first < width && alpha.At(first, y) == 0)
            ++first;
        if (first == width)
            continue;
        // Needs no lower limit, because the row is known to hold a visible sample at `first`.
        while (alpha.At(last, y) == 0)
            --last;
        box.AddRow(y, first, last);
    }
    return box;
}

// FindNonTransparentBounds of an image of `width` x `height` whose visible
// pixels fill `box`.
PF_Rect WidenedBox(const ytVisibleBox& box, int width, int height)
{
    constexpr int kMargin = 8;
    // No row was added, so nothing is visible and the whole image is kept.
    if (box.right < 0)
        return PF_Rect(0, 0, width - 1, height - 1);
    // Ends are inclusive. In an image 55 wide, a box from 20 to 50 becomes 12 to 54: the right
    // side would be 58 but stops at the last column.
    return PF_Rect(static_cast<int>(std::max<int64_t>(0, box.left - kMargin)),
                   static_cast<int>(std::max<int64_t>(0, box.top - kMargin)),
                   static_cast<int>(std::min<int64_t>(width - 1, box.right + kMargin)),
                   static_cast<int>(std::min<int64_t>(height - 1, box.bottom + kMargin)));
}

// Which transparency values the layer's opacity leaves above 0.
std::array<bool, 256> VisibleAlphas(uint8_t opacity)
{
    std::array<bool, 256> visible{};
    for (int a = 0; a < 256; ++a) {
        uint8_t sample = static_cast<uint8_t>(a);
        // Sends each value through ApplyOpacity as a one-pixel plane, so that scanning and
        // decoding agree on what is visible. At opacity 1, for example, 127 rounds to 0 and 128 to
        // 1.
        ApplyOpacity(opacity, AlphaPlane{&sample, 1, 1, ytWindow{0, 0, 1, 1}});
        visible[static_cast<size_t>(a)] = sample != 0;
    }
    return visible;
}

// The size trimming leaves an image of `width` x `height` with this box: the
// box's, unless the box is the whole image or a single pixel.
void TrimmedSize(const PF_Rect& box, int width, int height, int* trimmedWidth, int* trimmedHeight)
{
    // Both ends belong to the box: 12 to 54 is 43 columns.
    const int boxWidth = box.right - box.left + 1;
    const int boxHeight = box.bottom - box.top + 1;
    const bool kept = (boxWidth == width && boxHeight == height) || (boxWidth == 1 && boxHeight == 1);
    *trimmedWidth = kept ? width : boxWidth;
    *trimmedHeight = kept ? height : boxHeight;
}

// Steps over a channel's data, failing where reading it would.
bool SkipChannel(ytPSD& psd, uint16_t compression, int64_t rows, int64_t columns, std::vector<uint16_t>* rowCounts)
{
    int64_t length = 0;
    if (compression == 0) {
        if (rows > 0 && columns > psd.BytesLeft() / rows)
            return false;
        length = rows * columns;
    } else if (compression == 1) {
        if (!psd.ReadRowByteCounts(rows, rowCounts))
            return false;
        for (const uint16_t count : *rowCounts)
            length += count;
    } else {
        // SkipChannelData passes such data by its length, but here the layer is about to be shown,
        // so it has to fail as decoding would.
        return false;
    }
    return length <= psd.BytesLeft() && psd.Skip(length);
}

// Colour channel `id` goes to byte id + 1 and transparency to byte 0 of each
// pixel `pixels` holds; without `colour` the colour channels are only checked
// and stepped over.
int ReadChannels(ytPSD& psd, const ytPSDLayer& layer, const AlphaPlane& pixels, bool colour,
                 std::vector<uint8_t>* mask)
{
    // The mask is decoded whether or not it will be applied, so its buffer is needed even for a
    // mask that is switched off.
    if (HasMaskChannel(layer)) {
        // A mask rectangle turned inside out counts as empty.
        const int64_t maskWidth = std::max<int64_t>(int64_t(layer.fMaskRight) - layer.fMaskLeft, 0);
        const int64_t maskHeight = std::max<int64_t>(int64_t(layer.fMaskBottom) - layer.fMaskTop, 0);
        if (!FitsTheFile(maskHeight, maskWidth, psd.fFileSize))
            return PF_PsdReader::kErrUnreadable;
        mask->assign(static_cast<size_t>(maskWidth * maskHeight), 0);
    }
    if (!psd.Seek(layer.fChannelDataPos))
        return PF_PsdReader::kErrUnreadable;
    std::vector<uint16_t> rowCounts;
    unsigned largest = 0;
    for (int i = 0; i < layer.fChannelCount; ++i) {
        const short id = layer.fChannelIDs[static_cast<size_t>(i)];
        const bool isColour = id >= 0 && id <= 2;
        const int64_t rows = layer.ChannelRows(i);
        const int64_t columns = layer.ChannelColumns(i);
        uint16_t compression = 0;
        if (!psd.Read16(&compression))
            return PF_PsdReader::kErrUnreadable;
        // The real mask is stepped over even when there is no user mask; there is no buffer for
        // it.
        if ((isColour && !colour) || id == ytPSDLayer::kRealUserMaskID) {
            if (!SkipChannel(psd, compression, rows, columns, &rowCounts))
                return PF_PsdReader::kErrUnreadable;
            continue;
        }
        // Mask samples are kept whole; the others as far as the picture holds them.
        uint8_t* destination = mask->data();
        // These defaults suit the mask: one byte per sample, with rows as wide as the mask. Other
        // channels replace them with the layout of the picture.
        int step = 1;
        int64_t stride = columns;
        ytWindow window;
        if (!layer.IsMaskChannel(i)) {
            destination = pixels.pixels + (isColour ? id + 1 : 0);
            step = pixels.step;
            stride = pixels.rowStride;
            // For a trimmed layer this is the visible box, so samples outside it are not stored.
            window = pixels.held;
        }
        int result = ytPSD::kChannelOK;
        if (compression == 0) {
            result = psd.ReadRawChannel(destination, columns, rows, step, stride, window);
        } else if (compression == 1) {
            if (!psd.ReadRowByteCounts(rows, &rowCounts))
                return PF_PsdReader::kErrUnreadable;
            for (const uint16_t count : rowCounts)
                largest = std::max<unsigned>(largest, count);
            result = psd.ReadRLEChannel(destination, rowCounts.data(), largest, rows, columns, step, stride, window);
        } else {
            return PF_PsdReader::kErrUnreadable;
        }
        if (result != ytPSD::kChannelOK)
            return PF_PsdReader::kErrUnreadable;
    }
    return PF_PsdReader::kOK;
}

// The transparency decoded whole, with the mask and the opacity applied.
int VisibleBoxOfPlane(ytPSD& psd, const ytPSDLayer& layer, ytVisibleBox* box)
{
    const int64_t width = LayerWidth(layer);
    const int64_t height = LayerHeight(layer);
    // Starts opaque when no channel will supply transparency, as ReadLayer does with FillOpaque.
    // The caller has already checked the size against the file.
    std::vector<uint8_t> samples(static_cast<size_t>(width * height), HasTransparencyChannel(layer) ? 0 : 255);
    const AlphaPlane alpha{samples.data(), 1, width, ytWindow{0, 0, width, height}};
    std::vector<uint8_t> mask;
    if (const int result = ReadChannels(psd, layer, alpha, false, &mask); result != PF_PsdReader::kOK)
        return result;
    // Mask first, then opacity, as in ReadLayer. Another order could round differently and give a
    // box that does not fit the picture.
    if (MaskApplies(layer))
        ApplyMask(layer, mask, alpha);
    ApplyOpacity(layer.fOpacity, alpha);
    *box = VisibleBoxOf(alpha);
    return PF_PsdReader::kOK;
}

// One transparency channel or none, no mask: the colour channels are stepped
// over and the transparency is scanned without being stored.
int ScanVisibleBox(ytPSD& psd, const ytPSDLayer& layer, ytVisibleBox* box)
{
    const std::array<bool, 256> visible = VisibleAlphas(layer.fOpacity);
    // The first and last rows are enough to span the bounds. At opacity 0 even 255 is invisible,
    // and the box stays empty.
    if (!HasTransparencyChannel(layer) && visible[255]) {  // opaque over its bounds
        box->AddRow(0, 0, LayerWidth(layer) - 1);
        box->AddRow(LayerHeight(layer) - 1, 0, LayerWidth(layer) - 1);
    }
    // The channels are walked even when the box is already known, so damaged data is reported here
    // as well.
    if (!psd.Seek(layer.fChannelDataPos))
        return PF_PsdReader::kErrUnreadable;
    std::vector<uint16_t> rowCounts;
    for (int i = 0; i < layer.fChannelCount; ++i) {
        const short id = layer.fChannelIDs[static_cast<size_t>(i)];
        const int64_t rows = layer.ChannelRows(i);
        const int64_t columns = layer.ChannelColumns(i);
        uint16_t compression = 0;
        if (!psd.Read16(&compression))
            return PF_PsdReader::kErrUnreadable;
        if (id >= 0 && id <= 2) {
            if (!SkipChannel(psd, compression, rows, columns, &rowCounts))
                return PF_PsdReader::kErrUnreadable;
            continue;
        }
        int result = ytPSD::kChannelOK;
        if (compression == 0) {
            // The table says which raw values remain visible, which stands in for applying the
            // opacity to stored samples.
            result = psd.ScanRawChannel(columns, rows, visible.data(), box);
        } else if (compression == 1) {
            if (!psd.ReadRowByteCounts(rows, &rowCounts))
                return PF_PsdReader::kErrUnreadable;
            const unsigned largest = rowCounts.empty() ? 0 : *std::max_element(rowCounts.begin(), rowCounts.end());
            result = psd.ScanRLEChannel(rowCounts.data(), largest, rows, columns, visible.data(), box);
        } else {
            return PF_PsdReader::kErrUnreadable;
        }
        if (result != ytPSD::kChannelOK)
            return PF_PsdReader::kErrUnreadable;
    }
    return PF_PsdReader::kOK;
}

}  // namespace

// Layer samples are read as bytes: those of 16 and 32 bits would read as
// pictures of another width, so such layers are refused.
bool PF_PsdReader::HoldsEightBitLayers() const
{
    return fPSD->fDepth == 8;
}

int PF_PsdReader::ReadLayer(int index, PF_BaseImage* image, bool trim)
{
    if (index < 0 || index >= static_cast<int>(fPSD->fLayers.size()))
        return kErrNoSuchLayer;
    const ytPSDLayer& layer = fPSD->fLayers[static_cast<size_t>(index)];
    const int64_t width = LayerWidth(layer);
    const int64_t height = LayerHeight(layer);
    // A layer without area, as folder records usually are, succeeds with a small clear picture
    // instead of an error.
    if (width < 1 || height < 1) {
        if (image->Initialize(32, 32, 32) != PF_BaseImage::kOK)
            return PF_BaseImage::kErrNoMemory;
        PF_ImageOps::Clear(image, rgb_color{0, 0, 0, 0});
        return kOK;
    }
    // Tested with the extra row and column included. Sides below INT32_MAX leave room for the + 1
    // in an int.
    if (!HoldsEightBitLayers() || !FitsTheFile(height + 1, width + 1, fPSD->fFileSize) || width >= INT32_MAX ||
        height >= INT32_MAX)
        return kErrUnreadable;
    // The picture is one column and one row larger than the layer. Trimmed, it
    // is the box of its visible pixels, found first: only that box is decoded.
    ytWindow held{0, 0, width + 1, height + 1};
    if (trim) {
        LayerExtent extent;
        if (const int result = MeasureLayer(index, &extent); result != kOK)
            return result;
        // MeasureLayer reports the full size when trimming would change nothing or leave a single
        // pixel; the window then stays whole. The visible box has inclusive ends and the window
        // exclusive ones, hence the + 1.
        if (extent.trimmedWidth != extent.width || extent.trimmedHeight != extent.height)
            held = ytWindow{extent.visible.left, extent.visible.top, int64_t(extent.visible.right) + 1,
                            int64_t(extent.visible.bottom) + 1};
    }
    if (image->Initialize(static_cast<int>(held.right - held.left), static_cast<int>(held.bottom - held.top), 32) !=
        PF_BaseImage::kOK)
        return PF_BaseImage::kErrNoMemory;
    // From here on a failure leaves an image that already has its new size but not the layer's
    // picture.
    if (!ChannelsAreReadable(layer))
        return kErrUnreadable;
    // Every fourth byte from the first is a pixel's transparency. ReadChannels places the colours
    // relative to the same pointer.
    const AlphaPlane alpha{image->fPixels, 4, image->fRowBytes, held};
    // A layer without a transparency channel covers its bounds: red, green, blue
    // and a user mask alone would otherwise read invisible.
    if (!HasTransparencyChannel(layer))
        FillOpaque(layer, alpha);
    std::vector<uint8_t> mask;
    if (const int result = ReadChannels(*fPSD, layer, alpha, true, &mask); result != kOK)
        return result;
    if (MaskApplies(layer))
        ApplyMask(layer, mask, alpha);
    // Comes last, since the mask table expects the layer's own transparency.
    ApplyOpacity(layer.fOpacity, alpha);
    return kOK;
}

// Makes the same refusals as ReadLayer, so a size is not reported for a layer that would then fail
// to load for its depth, size or channels.
int PF_PsdReader::MeasureLayer(int index, LayerExtent* extent)
{
    if (index < 0 || index >= static_cast<int>(fPSD->fLayers.size()))
        return kErrNoSuchLayer;
    const ytPSDLayer& layer = fPSD->fLayers[static_cast<size_t>(index)];
    const int64_t width = LayerWidth(layer);
    const int64_t height = LayerHeight(layer);
    if (width < 1 || height < 1) {
        // Must stay equal to the size of the clear picture that ReadLayer makes for an empty
        // layer.
        constexpr int kEmptySide = 32;
        extent->width = extent->height = extent->trimmedWidth = extent->trimmedHeight = kEmptySide;
        extent->visible = PF_Rect(0, 0, kEmptySide - 1, kEmptySide - 1);
        return kOK;
    }
    if (!HoldsEightBitLayers() || !FitsTheFile(height + 1, width + 1, fPSD->fFileSize) || width >= INT32_MAX ||
        height >= INT32_MAX)
        return kErrUnreadable;
    if (!ChannelsAreReadable(layer))
        return kErrUnreadable;
    ytVisibleBox box;
    // A mask, or a second transparency channel over the first, needs the whole
    // transparency; a single one is scanned as it is read.
    const bool whole = HasMaskChannel(layer) || CountTransparencyChannels(layer) > 1;
    if (const int result = whole ? VisibleBoxOfPlane(*fPSD, layer, &box) : ScanVisibleBox(*fPSD, layer, &box); result != kOK)
        return result;
    // One more than the layer, like the untrimmed picture.
    extent->width = static_cast<int>(width + 1);
    extent->height = static_cast<int>(height + 1);
    extent->visible = WidenedBox(box, extent->width, extent->height);
    // The visible box is kept as found even if the trimmed size falls back to the full one, so
    // callers compare the sizes to learn whether trimming applies.
    TrimmedSize(extent->visible, extent->width, extent->height, &extent->trimmedWidth, &extent->trimmedHeight);
    return kOK;
}

int PF_PsdReader::ResolveLayerPath(const char* path, PF_String* identifier, PF_Path* file, int* index)
{
    *file = path;
    *index = -1;
    PF_PsdLayerIdentifier wanted;
    const std::string text(path);
    const size_t opening = PF_PsdLayerIdentifier::OpeningStar(text);
    // For "a.psd*3|-2|Sky*" the opening star is at 5 and the closing one at 14. The text between
    // them is "3|-2|Sky", and the file is "a.psd".
    if (opening != std::string::npos) {
        const size_t first = opening;
        const size_t second = text.size() - 1;
        const std::string inner = text.substr(first + 1, second - first - 1);
        // With nothing between the stars, the path is taken whole as the file's name.
        if (!inner.empty()) {
            wanted.FromString(inner.c_str());
            *file = text.substr(0, first).c_str();
        }
    }
    // An identifier passed in replaces one from the path completely, as FromString resets before
    // it reads. The path is still shortened to the file.
    if (identifier)
        wanted.FromString(identifier->Buffer());
    // Other kinds of file have no layers to look for: the result is success with an index of -1,
    // and the file is not opened.
    if (std::strcmp(file->Type().Buffer(), "image/x-photoshop") != 0)
        return kOK;
    PF_PsdReader reader;
    if (const int result = reader.Open(file->Buffer()); result != kOK)
        return result;
    // If no layer matches, `wanted` stays as it was read, and the index handed back is the one its
    // text gave, or -1 if it gave none.
    reader.IdentifierToIndex(wanted);
    if (identifier)
        *identifier = wanted.ToString();
    *index = wanted.fIndex;
    return kOK;
}

// Opens the file anew for a single layer; the structure cache can spare repeated calls the parse.
int PF_PsdReader::ReadLayerOfFile(const char* file, int index, PF_BaseImage* image, bool trim)
{
    PF_PsdReader reader;
    if (const int result = reader.Open(file); result != kOK)
        return result;
    return reader.ReadLayer(index, image, trim);
}

namespace {

// 16-bit samples rounded to 8 bits, in place: sample x ends at byte x.
void EightBitSamples(uint8_t* row, int64_t samples)
{
    // Going upwards is what makes this work in place: sample x is written at byte x after bytes 2x
    // and 2x + 1 were read, and later samples lie further on.
    for (int64_t x = 0; x < samples; ++x) {
        const uint32_t value = (uint32_t(row[2 * x]) << 8) | row[2 * x + 1];
        // Adding half the divisor rounds to the nearest: 32768 gives 8388607 / 65535 = 128, and
        // 65535 gives 255. The largest product stays within 32 bits.
        row[x] = static_cast<uint8_t>((value * 255 + 32767) / 65535);
    }
}

}  // namespace

// Indexed colour needs one channel and RGB three. Deeper samples than 16 bits are not converted
// here.
bool PF_PsdReader::CanReadMerged() const
{
    return fPSD->fFile && (fPSD->fDepth == 8 || fPSD->fDepth == 16) && fPSD->fChannels >= 1 &&
           (fPSD->fColorMode == kColorModeIndexed || fPSD->fChannels >= 3);
}

// Tells whether the data of a 32-bit RGB merged picture is all in the file, by measuring it
// without decoding. It moves the file position.
bool PF_PsdReader::HoldsWholeFloatingPointMerged()
{
    ytPSD& psd = *fPSD;
    if (!psd.fFile || psd.fDepth != 32 || psd.fColorMode != kColorModeRGB || psd.fChannels < 3)
        return false;
    // The channels follow one another, so their rows are counted together. Ten rows of three
    // channels are 30.
    const int64_t rows = int64_t(psd.fHeight) * psd.fChannels;
    const int64_t rowBytes = int64_t(psd.fWidth) * 4;
    uint16_t compression = 0;
    std::vector<uint16_t> rowCounts;
    if (!psd.Seek(psd.fMerged.fChannelDataPos) || !psd.Read16(&compression))
        return false;
    // Division again avoids an overflowing product, and the test for rows above 0 protects the
    // division.
    if (compression == 0)
        return rows > 0 && rowBytes > 0 && rowBytes <= psd.BytesLeft() / rows;
    int64_t total = 0;
    if (compression != 1 || !psd.ReadRowByteCounts(rows, &rowCounts))
        return false;
    for (const uint16_t count : rowCounts)
        total += count;
    return total <= psd.BytesLeft();
}

int PF_PsdReader::ReadMerged(PF_BaseImage* image)
{
    ytPSD& psd = *fPSD;
    if (!CanReadMerged())
        return kErrUnreadable;
    const int64_t width = psd.fWidth, height = psd.fHeight;
    // The depth is 8 or 16 here, as CanReadMerged has checked, so a sample takes one or two bytes.
    const int bytesPerSample = psd.fDepth / 8;
    const int64_t rowBytes = width * bytesPerSample;
    // Colour and alpha: red, green, blue and a fourth channel, or indexed colour and a second.
    const bool indexed = psd.fColorMode == kColorModeIndexed;
    const int colourChannels = indexed ? 1 : 3;
    // Channels after the first alpha are not decoded: an RGB file with six channels reads four.
    const int channels = std::min<int>(psd.fChannels, colourChannels + 1);
    if (width < 1 || height < 1 || !FitsTheFile(height, rowBytes, psd.fFileSize))
        return kErrUnreadable;
    if (width * height > PF_ImageIo::kMaxPixels)
        return PF_BaseImage::kErrNoMemory;
    uint16_t compression = 0;
    std::vector<uint16_t> rowCounts;
    // The row counts of all channels come before the data of the first one, so they are read
    // together, including those of channels that are not decoded.
    if (!psd.Seek(psd.fMerged.fChannelDataPos) || !psd.Read16(&compression) || compression > 1 ||
        (compression == 1 && !psd.ReadRowByteCounts(height * psd.fChannels, &rowCounts)))
        return kErrUnreadable;
    const unsigned largest = rowCounts.empty() ? 0 : *std::max_element(rowCounts.begin(), rowCounts.end());
    if (image->Initialize(static_cast<int>(width), static_cast<int>(height), 32) != PF_BaseImage::kOK)
        return PF_BaseImage::kErrNoMemory;
    // Holds one channel at a time and is used again for the next.
    std::vector<uint8_t> plane(static_cast<size_t>(rowBytes * height));
    for (int channel = 0; channel < channels; ++channel) {
        // Each call reads on from where the last one stopped, so the channels must be taken in
        // file order. Rows are given in bytes, so 16-bit samples decode as rows twice as wide; the
        // counts of channel c start at c * height.
        const int result = compression == 0 ? psd.ReadRawChannel(plane.data(), rowBytes, height, 1, rowBytes, ytWindow())
                                            : psd.ReadRLEChannel(plane.data(), rowCounts.data() + channel * height,
                                                                 largest, height, rowBytes, 1, rowBytes, ytWindow());
        if (result != ytPSD::kChannelOK)
            return kErrUnreadable;
        for (int64_t y = 0; y < height; ++y) {
            uint8_t* samples = plane.data() + y * rowBytes;
            if (bytesPerSample == 2)
                EightBitSamples(samples, width);
            uint8_t* pixel = image->PixelAddress(0, static_cast<int>(y));
            for (int64_t x = 0; x < width; ++x, pixel += 4) {
                // The channel after the last colour is the transparency and goes to byte 0.
                if (channel == colourChannels) {
                    pixel[0] = samples[x];
                } else if (indexed) {
                    const uint32_t colour = psd.fPalette[samples[x]];
                    pixel[1] = static_cast<uint8_t>(colour >> 16);
                    pixel[2] = static_cast<uint8_t>(colour >> 8);
                    pixel[3] = static_cast<uint8_t>(colour);
                } else {
                    pixel[1 + channel] = samples[x];
                }
                // No transparency channel will follow, so the pixels are made opaque while the
                // first channel is stored.
                if (channel == 0 && channels == colourChannels)
                    pixel[0] = 255;
            }
        }
    }
    return kOK;
}
