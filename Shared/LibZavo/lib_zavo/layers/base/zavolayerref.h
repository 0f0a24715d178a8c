#pragma once

#include "pf_path.h"
#include "pf_string.h"

#include <cstdint>

class ZavoLayer;

// The reference of a layer to a source layer, in another document file or in
// its own document. A layer is a referenced layer while fLayerUUID is not empty.
struct ZavoLayerRef {
    static constexpr uint64_t kStampCurrentAtLoad = UINT64_MAX;

    bool fSameDoc = false;
    PF_Path fDocPath;                  // the source document; empty for same-document references
    PF_String fLayerUUID;              // the source layer's UUID
    ZavoLayer* fSourceLayer = nullptr; // the resolved source in the same document; not owned, never stored
    // External references: the source file's modification time in whole
    // seconds, cut to 32 bits. Same-document references: non-zero while the
    // stamp below is meaningful. 0 marks the reference outdated.
    uint32_t fModDate = 0;
    // Same-document references: the process-wide change counter at the last
    // update (ZavoLayer::CurrentChangeStamp). Never stored.
    uint64_t fModStamp = 0;
};

// What an update of a referenced group, vector or bone layer may change beyond
// the channels.
struct ZavoLayerRefSyncOptions {
    bool fAddNewLayers = false;
    bool fRemoveMissingLayers = false;
    bool fReplaceMismatchedVectors = false;
    bool fReplaceMismatchedBones = false;
};
