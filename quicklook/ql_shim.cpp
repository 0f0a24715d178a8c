/*
 * Parses and compares 16-byte identifiers and counts live instances per factory. The counts sit in
 * one static map, ordered by identifier bytes, and each access holds the registry's mutex. An
 * entry is erased when its count falls to zero, so a missing entry reads as zero.
 */
#include "ql_shim.h"

#include <cstring>
#include <map>
#include <mutex>

namespace {

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

struct FactoryKey {
    QLS_UUIDBytes id;
    bool operator<(const FactoryKey& other) const { return std::memcmp(id.byte, other.id.byte, 16) < 0; }
};

struct InstanceRegistry {
    std::mutex lock;
    std::map<FactoryKey, int> counts;
};

InstanceRegistry& Registry()
{
    static InstanceRegistry registry;
    return registry;
}

} // namespace

int QLS_UUIDBytesFromString(const char* text, QLS_UUIDBytes* bytes)
{
    if (!text || !bytes || std::strlen(text) != 36)
        return 0;
    // Built in a local so that a malformed text leaves the caller's bytes unchanged.
    QLS_UUIDBytes parsed {};
    int nibble = 0;
    for (int i = 0; i < 36; ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash) {
            if (text[i] != '-')
                return 0;
            continue;
        }
        const int value = HexValue(text[i]);
        if (value < 0)
            return 0;
        // Even-numbered digits fill the high half of a byte, odd-numbered ones the low half: for
        // "5E" the byte becomes 0x50, then 0x5E.
        parsed.byte[nibble / 2] = uint8_t(parsed.byte[nibble / 2] | (nibble % 2 == 0 ? value << 4 : value));
        ++nibble;
    }
    *bytes = parsed;
    return 1;
}

int QLS_UUIDBytesEqual(const QLS_UUIDBytes* a, const QLS_UUIDBytes* b)
{
    return std::memcmp(a->byte, b->byte, sizeof a->byte) == 0;
}

void QLS_PlugInAddInstanceForFactory(const QLS_UUIDBytes* factoryID)
{
    InstanceRegistry& registry = Registry();
    std::lock_guard<std::mutex> hold(registry.lock);
    // A factory seen for the first time starts from the zero that operator[] inserts.
    ++registry.counts[FactoryKey {*factoryID}];
}

void QLS_PlugInRemoveInstanceForFactory(const QLS_UUIDBytes* factoryID)
{
    InstanceRegistry& registry = Registry();
    std::lock_guard<std::mutex> hold(registry.lock);
    auto entry = registry.counts.find(FactoryKey {*factoryID});
    // An identifier without an entry is ignored, so a count cannot go below zero.
    if (entry != registry.counts.end() && --entry->second == 0)
        registry.counts.erase(entry);
}

int QLS_PlugInInstanceCountForFactory(const QLS_UUIDBytes* factoryID)
{
    InstanceRegistry& registry = Registry();
    std::lock_guard<std::mutex> hold(registry.lock);
    auto entry = registry.counts.find(FactoryKey {*factoryID});
    return entry == registry.counts.end() ? 0 : entry->second;
}
