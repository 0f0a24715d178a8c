/*
 * Stores a stream of JSON sink calls as tagged bytes and plays it back into another sink. The sink
 * methods write through Put, PutText or directly into the room Append hands out, and replay reads
 * the same layout, so a change to a tag's payload must be made on both sides. Chunks up to
 * fCurrent hold the record; later ones may be left from before a clear and count for nothing.
 * Nothing here checks that calls nest properly.
 */
#include "zavodocrecord.h"

#include <climits>
#include <cstdint>
#include <cstring>

namespace {

enum Tag : char {
    kStartObject = '{',
    kEndObject = '}',
    kStartArray = '[',
    kEndArray = ']',
    kKey = 'k',        // with a one-byte length
    kLongKey = 'K',    // with a four-byte length
    kString = 's',
    kLongString = 'S',
    kInt32 = 'i',
    kInt64 = 'l',
    kTrue = 't',
    kFalse = 'f',
    kNull = 'n',
    kNumber = 'd',
    kLink = 'r',  // with a four-byte index into the linked records
};

// Copies bytewise because a payload follows a one-byte tag and is rarely aligned; moves the
// caller's cursor past it.
template <typename T>
T Take(const char*& at)
{
    T value;
    std::memcpy(&value, at, sizeof value);
    at += sizeof value;
    return value;
}

}  // namespace

// The caller must fill all the returned bytes, since fUsed already counts them. With 100-byte
// chunks and 95 bytes used, a 9-byte number goes to the next chunk and the last 5 bytes stay
// unused.
char* ZavoDocRecord::Append(size_t length)
{
    // A kept chunk still has its old fUsed after clear(true), so it is reset on being entered.
    while (fCurrent < fChunks.size() && fChunks[fCurrent].fUsed + length > fChunks[fCurrent].fCapacity)
        if (++fCurrent < fChunks.size())
            fChunks[fCurrent].fUsed = 0;
    if (fCurrent == fChunks.size()) {
        Chunk chunk;
        chunk.fCapacity = length > fChunkSize ? length : fChunkSize;
        chunk.fBytes.reset(new char[chunk.fCapacity]);
        fChunks.push_back(std::move(chunk));
    }
    Chunk& chunk = fChunks[fCurrent];
    char* at = chunk.fBytes.get() + chunk.fUsed;
    chunk.fUsed += length;
    fSize += length;
    return at;
}

void ZavoDocRecord::Put(char tag, const void* payload, size_t length)
{
    char* at = Append(1 + length);
    *at = tag;
    std::memcpy(at + 1, payload, length);
}

// Names and most texts are short: their length takes one byte. The writer counts
// texts in 32 bits, so four bytes hold any.
void ZavoDocRecord::PutText(char tag, const char* text, size_t length)
{
    // 255 bytes of text take 257 in the record, 256 take 261.
    if (length < 256) {
        char* at = Append(2 + length);
        at[0] = tag;
        at[1] = static_cast<char>(static_cast<unsigned char>(length));
        std::memcpy(at + 2, text, length);
        return;
    }
    const auto counted = static_cast<uint32_t>(length);
    char* at = Append(1 + sizeof counted + length);
    at[0] = tag == kKey ? kLongKey : kLongString;
    std::memcpy(at + 1, &counted, sizeof counted);
    std::memcpy(at + 1 + sizeof counted, text, length);
}

void ZavoDocRecord::startObject()
{
    *Append(1) = kStartObject;
}

void ZavoDocRecord::endObject()
{
    *Append(1) = kEndObject;
}

void ZavoDocRecord::startArray()
{
    *Append(1) = kStartArray;
}

void ZavoDocRecord::endArray()
{
    *Append(1) = kEndArray;
}

void ZavoDocRecord::key(const char* name, size_t length)
{
    PutText(kKey, name, length);
}

void ZavoDocRecord::string(const char* text, size_t length)
{
    PutText(kString, text, length);
}

void ZavoDocRecord::integer(long long value)
{
    // 2147483647 takes 5 bytes with its tag, 2147483648 takes 9; replay widens both, so the sink
    // sees no difference.
    if (value >= INT32_MIN && value <= INT32_MAX) {
        const auto small = static_cast<int32_t>(value);
        Put(kInt32, &small, sizeof small);
    } else {
        const auto large = static_cast<int64_t>(value);
        Put(kInt64, &large, sizeof large);
    }
}

void ZavoDocRecord::boolean(bool value)
{
    *Append(1) = value ? kTrue : kFalse;
}

void ZavoDocRecord::null()
{
    *Append(1) = kNull;
}

void ZavoDocRecord::number(double value)
{
    Put(kNumber, &value, sizeof value);
}

// Each chunk holds whole calls, so a chunk's bytes go over in one piece; links
// name the other record's list, so a record holding some is replayed instead.
void ZavoDocRecord::append(const ZavoDocRecord& other)
{
    // Replaying writes the linked calls out in full here, so this record needs no share in them.
    if (!other.fLinks.empty()) {
        other.replay(*this);
        return;
    }
    // Going past fCurrent would copy stale calls.
    for (size_t c = 0; c < other.fChunks.size() && c <= other.fCurrent; ++c) {
        const Chunk& chunk = other.fChunks[c];
        if (chunk.fUsed > 0)
            std::memcpy(Append(chunk.fUsed), chunk.fBytes.get(), chunk.fUsed);
    }
}

// Only the tag and index add to size(), not the linked bytes. The pointer must not be null, as
// replay follows it.
void ZavoDocRecord::link(std::shared_ptr<const ZavoDocRecord> other)
{
    const auto index = static_cast<uint32_t>(fLinks.size());
    fLinks.push_back(std::move(other));
    Put(kLink, &index, sizeof index);
}

void ZavoDocRecord::replay(PF_JSONSink& sink) const
{
    for (size_t c = 0; c < fChunks.size() && c <= fCurrent; ++c) {
        const char* at = fChunks[c].fBytes.get();
        const char* const end = at + fChunks[c].fUsed;
        while (at < end) {
            const char tag = *at++;
            switch (tag) {
            case kStartObject: sink.startObject(); break;
            case kEndObject: sink.endObject(); break;
            case kStartArray: sink.startArray(); break;
            case kEndArray: sink.endArray(); break;
            case kKey:
            case kString:
            case kLongKey:
            case kLongString: {
                // Through unsigned char, or a length of 200 would read as negative where char is
                // signed.
                const size_t length =
                    tag == kKey || tag == kString ? static_cast<unsigned char>(*at++) : Take<uint32_t>(at);
                // The text lies inside the chunk with no terminating null, so the sink must go by
                // the length.
                tag == kKey || tag == kLongKey ? sink.key(at, length) : sink.string(at, length);
                at += length;
                break;
            }
            case kInt32: sink.integer(Take<int32_t>(at)); break;
            case kInt64: sink.integer(Take<int64_t>(at)); break;
            case kTrue: sink.boolean(true); break;
            case kFalse: sink.boolean(false); break;
            case kNull: sink.null(); break;
            case kNumber: sink.number(Take<double>(at)); break;
            // Recurses once per level of linking.
            case kLink: fLinks[Take<uint32_t>(at)]->replay(sink); break;
            }
        }
    }
}

void ZavoDocRecord::clear(bool keepMemory)
{
    fSize = 0;
    fCurrent = 0;
    fLinks.clear();
    // Resetting the first chunk is enough: Append resets the others as it reaches them.
    if (!fChunks.empty())
        fChunks[0].fUsed = 0;
    if (!keepMemory)
        fChunks.clear();
}
