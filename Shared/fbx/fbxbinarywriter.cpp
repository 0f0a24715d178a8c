/*
 * Builds a binary FBX file in memory by appending to fOut and going back only to fill in sizes.
 * BeginNode writes a header of zeros and pushes the node on fOpen, the Add methods append
 * properties to the top node, and EndNode pops it and patches its end offset. Calls must nest, a
 * node's properties come before its first child, and Finish comes last, with no node open.
 */
#include "fbxbinarywriter.h"

#include <cassert>
#include <cstring>
#include <zlib.h>

namespace zfbx {

namespace {

constexpr char kMagic[] = "Kaydara FBX Binary  ";  // followed by 0x00 0x1a 0x00
// The size of a node header with an empty name: three 32-bit fields and the name length byte.
constexpr size_t kNullRecordSize = 13;
// Arrays below this size are stored raw: deflate's own header would outweigh the gain.
constexpr size_t kCompressFrom = 128;
// The footer that readers of the format expect after the top-level records.
constexpr uint8_t kFooterId[16] = {0xfa, 0xbc, 0xab, 0x09, 0xd0, 0xc8, 0xd4, 0x66,
                                   0xb1, 0x76, 0xfb, 0x83, 0x1c, 0xf7, 0x26, 0x7e};
constexpr uint8_t kFooterMagic[16] = {0xf8, 0x5a, 0x8c, 0x6a, 0xde, 0xf5, 0xd9, 0x7e,
                                      0xec, 0xe9, 0x0c, 0xe3, 0x75, 0x8f, 0x29, 0x0b};

}  // namespace

FbxBinaryWriter::FbxBinaryWriter()
{
    // The literal's terminating zero is left out. 20 bytes here, 3 of tail and 4 of version put
    // the first node at offset 27.
    PutBytes(kMagic, sizeof(kMagic) - 1);
    const uint8_t tail[3] = {0x00, 0x1a, 0x00};
    PutBytes(tail, 3);
    Put<uint32_t>(kVersion);
}

template <typename T> void FbxBinaryWriter::Put(T v)
{
    // Little-endian hosts only, which is every platform this system runs on.
    PutBytes(&v, sizeof v);
}

void FbxBinaryWriter::PutBytes(const void* p, size_t n)
{
    const auto* b = static_cast<const uint8_t*>(p);
    fOut.insert(fOut.end(), b, b + n);
}

void FbxBinaryWriter::PutAt(size_t at, uint32_t v)
{
    std::memcpy(fOut.data() + at, &v, sizeof v);
}

void FbxBinaryWriter::PutNullRecord()
{
    fOut.insert(fOut.end(), kNullRecordSize, 0);
}

void FbxBinaryWriter::BeginNode(std::string_view name)
{
    if (!fOpen.empty()) {
        // Has to run before the child's header is appended, because it takes the current end of
        // fOut as the end of the parent's properties.
        CloseProperties(fOpen.back());
        fOpen.back().hasChildren = true;
    }
    Open node;
    // An offset rather than a pointer, since later appends may reallocate fOut.
    node.headerAt = fOut.size();
    Put<uint32_t>(0);  // end offset
    Put<uint32_t>(0);  // property count
    Put<uint32_t>(0);  // property bytes
    // The length field is a single byte, so a longer name is cut to 255 bytes.
    const size_t nameSize = name.size() < 256 ? name.size() : 255;
    Put<uint8_t>(uint8_t(nameSize));
    PutBytes(name.data(), nameSize);
    node.propertiesAt = fOut.size();
    fOpen.push_back(node);
}

void FbxBinaryWriter::CloseProperties(Open& node)
{
    if (node.propertiesClosed)
        return;
    // The first child, OpenScope or EndNode closes the properties, whichever comes first. The flag
    // keeps a later call from counting the children's bytes as property bytes.
    node.propertiesClosed = true;
    PutAt(node.headerAt + 4, node.propertyCount);
    PutAt(node.headerAt + 8, uint32_t(fOut.size() - node.propertiesAt));
}

void FbxBinaryWriter::OpenScope()
{
    assert(!fOpen.empty());
    CloseProperties(fOpen.back());
    // Marking the node as a parent makes EndNode write the null record that ends a child list,
    // even if no child follows.
    fOpen.back().hasChildren = true;
}

void FbxBinaryWriter::EndNode()
{
    assert(!fOpen.empty());
    Open node = fOpen.back();
    fOpen.pop_back();
    // Closed before the null record is added, so that its 13 bytes do not count as properties. A
    // node "KeyVer" with one int32 that starts at offset h has 13 header bytes, 6 of name and 5 of
    // property, so its end offset is h + 24, with no null record.
    CloseProperties(node);
    if (node.hasChildren || node.propertyCount == 0)
        PutNullRecord();
    PutAt(node.headerAt, uint32_t(fOut.size()));
}

void FbxBinaryWriter::BeginProperty(char code)
{
    // A property added after a child would land among the child records, outside the byte count
    // already patched into the header.
    assert(!fOpen.empty() && !fOpen.back().propertiesClosed);
    ++fOpen.back().propertyCount;
    Put<char>(code);
}

void FbxBinaryWriter::AddBool(bool v) { BeginProperty('C'); Put<uint8_t>(v ? 1 : 0); }
void FbxBinaryWriter::AddChar(char c) { BeginProperty('C'); Put<char>(c); }
void FbxBinaryWriter::AddInt16(int16_t v) { BeginProperty('Y'); Put(v); }
void FbxBinaryWriter::AddInt32(int32_t v) { BeginProperty('I'); Put(v); }
void FbxBinaryWriter::AddInt64(int64_t v) { BeginProperty('L'); Put(v); }
void FbxBinaryWriter::AddFloat(float v) { BeginProperty('F'); Put(v); }
void FbxBinaryWriter::AddDouble(double v) { BeginProperty('D'); Put(v); }

void FbxBinaryWriter::AddString(std::string_view s)
{
    BeginProperty('S');
    Put<uint32_t>(uint32_t(s.size()));
    PutBytes(s.data(), s.size());
}

void FbxBinaryWriter::AddRaw(std::span<const uint8_t> bytes)
{
    BeginProperty('R');
    Put<uint32_t>(uint32_t(bytes.size()));
    PutBytes(bytes.data(), bytes.size());
}

void FbxBinaryWriter::AddArray(char code, const void* data, uint32_t count, size_t elementSize)
{
    BeginProperty(code);
    const size_t rawSize = size_t(count) * elementSize;
    Put<uint32_t>(count);
    // 32 int32 values make 128 bytes and are deflated; 31 make 124 and stay raw. If compress2
    // fails, control falls through to the raw form, which works because only the code and count
    // have been written so far.
    if (rawSize >= kCompressFrom) {
        // The fastest level: geometry and key arrays shrink nearly as much as at the default
        // level, at a fraction of the time.
        uLongf packedSize = compressBound(uLong(rawSize));
        std::vector<uint8_t> packed(packedSize);
        // packedSize goes in as the buffer's capacity and comes back as the compressed length,
        // which is what gets written.
        if (compress2(packed.data(), &packedSize, static_cast<const Bytef*>(data), uLong(rawSize),
                      Z_BEST_SPEED) == Z_OK) {
            Put<uint32_t>(1);
            Put<uint32_t>(uint32_t(packedSize));
            PutBytes(packed.data(), packedSize);
            return;
        }
    }
    Put<uint32_t>(0);
    Put<uint32_t>(uint32_t(rawSize));
    PutBytes(data, rawSize);
}

void FbxBinaryWriter::AddInt32Array(std::span<const int32_t> a) { AddArray('i', a.data(), uint32_t(a.size()), 4); }
void FbxBinaryWriter::AddInt64Array(std::span<const int64_t> a) { AddArray('l', a.data(), uint32_t(a.size()), 8); }
void FbxBinaryWriter::AddFloatArray(std::span<const float> a) { AddArray('f', a.data(), uint32_t(a.size()), 4); }
void FbxBinaryWriter::AddDoubleArray(std::span<const double> a) { AddArray('d', a.data(), uint32_t(a.size()), 8); }

std::vector<uint8_t> FbxBinaryWriter::Finish()
{
    assert(fOpen.empty());
    PutNullRecord();
    PutBytes(kFooterId, sizeof kFooterId);
    // Gives 1 to 16, never 0: a size of 100 is padded by 12, while a size of 112, already a
    // multiple of 16, gets a full 16.
    size_t pad = 16 - fOut.size() % 16;
    fOut.insert(fOut.end(), pad, 0);
    Put<uint32_t>(0);
    Put<uint32_t>(kVersion);
    fOut.insert(fOut.end(), 120, 0);
    PutBytes(kFooterMagic, sizeof kFooterMagic);
    return std::move(fOut);
}

}  // namespace zfbx
