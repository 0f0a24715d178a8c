#pragma once
#include "pf_jsonwriter.h"  // the sink it is

#include <cstddef>
#include <memory>
#include <vector>

// A writer's calls kept in a compact binary form instead of JSON text: what an
// in-memory snapshot needs, without formatting numbers and escaping names only to
// parse them again. Undo keeps its states in records; a reader builds its tree
// from one (ZavoDocReader::loadRecord) and sees what the text would have given.
class ZavoDocRecord final : public PF_JSONSink {
public:
    static constexpr size_t kDefaultChunkSize = 1024 * 1024;

    // Memory is taken `chunkSize` bytes at a time (more for a larger call): small
    // for records that hold one layer, large for whole snapshots.
    explicit ZavoDocRecord(size_t chunkSize = kDefaultChunkSize) : fChunkSize(chunkSize) {}

    void startObject() override;
    void endObject() override;
    void startArray() override;
    void endArray() override;
    void key(const char* name, size_t length) override;
    void string(const char* text, size_t length) override;
    void integer(long long value) override;
    void boolean(bool value) override;
    void null() override;
    void number(double value) override;

    // Appends the calls `other` holds, as if they were made again.
    void append(const ZavoDocRecord& other);
    // The same, holding `other` itself instead of a copy of its calls: many
    // snapshots share one layer's record, which no one changes while shared.
    void link(std::shared_ptr<const ZavoDocRecord> other);
    // Hands the recorded calls to `sink` in their order.
    void replay(PF_JSONSink& sink) const;
    // Forgets the calls; with `keepMemory` the storage stays for the next record.
    void clear(bool keepMemory);
    bool isEmpty() const { return fSize == 0; }
    size_t size() const { return fSize; }  // bytes

private:
    // A run of calls; a call never spans two chunks. Chunks only fill, so a
    // growing record never copies or touches again what it holds.
    struct Chunk {
        std::unique_ptr<char[]> fBytes;
        size_t fCapacity = 0;
        size_t fUsed = 0;
    };

    // Room for `length` more bytes in the current chunk or the next one.
    char* Append(size_t length);
    void Put(char tag, const void* payload, size_t length);
    void PutText(char tag, const char* text, size_t length);

    // Per call: a tag, then its fixed-size payload or its counted text.
    size_t fChunkSize;
    std::vector<Chunk> fChunks;
    size_t fCurrent = 0;  // the chunk being filled
    size_t fSize = 0;
    std::vector<std::shared_ptr<const ZavoDocRecord>> fLinks;  // the linked records, by index
};
