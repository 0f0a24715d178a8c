#pragma once
#include "pf_baseimage.h"  // the base
#include "pf_string.h"     // held by value

// An image whose pixels may be shared through the image cache. An entry (owned by
// the cache) holds the decoded pixels; a holder's record is a copy of its entry's
// record and owns no buffer, so its pixels are only read. Initialize makes the
// image private again: fresh pixels of its own.
class PF_CachedImage : public PF_BaseImage {
public:
    PF_CachedImage() = default;
    ~PF_CachedImage() override;
    using PF_BaseImage::operator=;

    [[nodiscard]] int Initialize(int width, int height, int depth) override;
    // Releases whatever the image holds: its own pixels or its hold on an entry.
    void Free() override;
    // Makes the image a holder of `entry`.
    void Clone(PF_CachedImage* entry);

    PF_String fPath;                    // the key the picture was loaded under
    PF_CachedImage* fSource = nullptr;  // the entry a holder shows; not owned
    int fRefCount = 0;                  // on an entry: its holders
    int fLoadedWidth = -1;
    int fLoadedHeight = -1;
};
