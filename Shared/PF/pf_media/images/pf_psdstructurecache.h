#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

struct ytPSD;

// The parsed structure of the Photoshop files read last: a file's header and
// layer records come from reading every channel's row byte counts, and a file
// of many layers is opened once for each of them (listing, measuring, decoding),
// so reading the records each time would make its import quadratic in its
// layers. An entry is known by the file's device, inode, size and change times,
// and only a file whose last change lies a clear tick in the past is kept: any
// later write gives it a later change time, so a kept structure is never stale.
class PF_PsdStructureCache {
public:
    static PF_PsdStructureCache& Instance();

    // Gives `psd` the structure kept for the open file, its layer records
    // shared rather than copied (its file and position untouched); false when
    // none is kept.
    bool CopyTo(int descriptor, ytPSD* psd);
    // Keeps the structure `psd` parsed from the open file.
    void Keep(int descriptor, const ytPSD& psd);

private:
    struct Key {
        uint64_t device = 0, inode = 0;
        int64_t size = 0, modifiedNs = 0, changedNs = 0;
        bool operator==(const Key&) const = default;
    };
    struct Entry {
        Key key;
        std::shared_ptr<const ytPSD> structure;
    };
    static constexpr size_t kFilesKept = 4;

    static bool KeyOf(int descriptor, Key* key, bool* settled);

    std::mutex fLock;
    std::vector<Entry> fEntries;  // the most recently kept last
};
