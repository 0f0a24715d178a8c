#pragma once
#include <cstdint>
#include <vector>

struct PF_image;

// PNG files of 32-bit images (bytes a, r, g, b): eight bits each of red, green,
// blue and alpha, every row under the filter that predicts it best, compressed
// at a fast deflate level. Image sequences write a file per frame on every
// render thread, so speed counts as much as size. No shared state: threads may
// encode at the same time.
class PF_PngWriter {
public:
    PF_PngWriter() = delete;

    // The whole file for `image` in `file`. False when the image is not a 32-bit
    // image of at least one pixel, or when memory runs out.
    static bool Encode(const PF_image& image, std::vector<uint8_t>* file);
};
