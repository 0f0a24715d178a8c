#pragma once
#include "pf_baseimage.h"  // the levels are held by value

#include <cstdint>
#include <memory>

// A chain of successively halved, softened 32-bit copies of one image. Brushes
// stamp from the level that suits the stamp size and textures are sampled from it.
class PF_MipMap {
public:
    PF_MipMap() = default;
    PF_MipMap(const PF_MipMap&) = delete;
    PF_MipMap& operator=(const PF_MipMap&) = delete;
    ~PF_MipMap() = default;

    // Rebuilds all levels from image: level 0 has its size, each further level half
    // the size of the one before (integer division), down to about 5 pixels. When
    // memory runs out, or the image has no pixels, the chain ends up empty and
    // callers use the full-size image instead. The image should be 32-bit; other
    // depths give an empty chain.
    void Initialize(const PF_image* image);
    void Free();

    // Level 0 is the largest.
    PF_BaseImage* Level(int i) const { return i >= 0 && i < fLevelCount ? &fLevels[i] : nullptr; }

    int32_t fLevelCount = 0;
    std::unique_ptr<PF_BaseImage[]> fLevels;  // fLevelCount levels; owned
};
