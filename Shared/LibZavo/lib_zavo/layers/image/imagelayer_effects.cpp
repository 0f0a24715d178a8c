// The colour effects that a still picture's metadata asks for: automatic levels,
// shadow correction, black and white, and sepia. They run last when the picture
// is loaded, on the layer's own copy of the pixels.
#include "imagelayer.h"

#include "pf_baseimage.h"
#include "pf_imageops.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

constexpr const char* kLevels = "ImgEffect_EQ";
constexpr const char* kShadowCorrection = "ImgEffect_ShadowCorrection";
constexpr const char* kBlackAndWhite = "ImgEffect_BW";
constexpr const char* kSepia = "ImgEffect_Sepia";

uint32_t* Row(const PF_image& image, int y)
{
    return reinterpret_cast<uint32_t*>(image.fPixels + static_cast<size_t>(y) * image.fRowBytes);
}

// Blue weighs half as much as red and green.
uint32_t GrayOf(uint32_t pixel)
{
    const uint32_t r = (pixel >> 8) & 255, g = (pixel >> 16) & 255, b = pixel >> 24;
    return (40 * r + 40 * g + 20 * b) / 100;
}

uint32_t WithColour(uint32_t pixel, uint32_t r, uint32_t g, uint32_t b)
{
    return (pixel & 255) | (r << 8) | (g << 16) | (b << 24);
}

template <typename Visit>
void ForEachPixel(const PF_image& image, Visit visit)
{
    for (int y = 0; y < image.fHeight; ++y) {
        uint32_t* row = Row(image, y);
        for (int x = 0; x < image.fWidth; ++x)
            row[x] = visit(row[x]);
    }
}

// Stretches the gray levels between the 1st and the 99th percentile over the
// whole range. `low` and `high` are the last bins whose running count (the bin
// itself included) stays below 1 % and 99 % of the pixels.
void AutoLevels(const PF_image& image)
{
    const double count = static_cast<double>(image.fWidth) * static_cast<double>(image.fHeight);
    if (count <= 0.0)
        return;
    std::array<long long, 256> histogram{};
    ForEachPixel(image, [&](uint32_t p) {
        ++histogram[GrayOf(p)];
        return p;
    });
    long long running = 0;
    int low = 0, high = 0;
    for (int i = 0; i < 256; ++i) {
        running += histogram[static_cast<size_t>(i)];
        if (static_cast<double>(running) < 0.01 * count)
            low = i;
        if (static_cast<double>(running) < 0.99 * count)
            high = i;
    }
    const int top = low < high ? high : 255;
    const int range = top - low;  // at least 1: low never reaches 255
    std::array<uint32_t, 256> table{};
    for (int v = 0; v < 256; ++v) {
        const int above = std::clamp(v - low, 0, range);
        table[static_cast<size_t>(v)] = static_cast<uint32_t>((2 * above * 255 + range) / (2 * range));
    }
    ForEachPixel(image, [&](uint32_t p) {
        return WithColour(p, table[(p >> 8) & 255], table[(p >> 16) & 255], table[p >> 24]);
    });
}

// Lays a brightened copy over the picture, the more opaque the darker the
// pixel beneath, so that shadows lift and highlights stay.
void CorrectShadows(const PF_image& image, float amount)
{
    PF_BaseImage bright;
    if (bright.Initialize(image.fWidth, image.fHeight, 32) != 0)
        return;
    PF_ImageOps::Blit(&image, &bright, 0, 0);
    PF_ImageOps::Brighten(&bright, amount);
    for (int y = 0; y < image.fHeight; ++y) {
        const uint32_t* source = Row(image, y);
        uint32_t* row = Row(bright, y);
        for (int x = 0; x < image.fWidth; ++x)
            row[x] = (row[x] & 0xFFFFFF00u) | (255 - GrayOf(source[x]));
    }
    PF_ImageOps::BlitAlpha(&bright, &image, 0, 0, false);
}

void MakeGray(const PF_image& image)
{
    ForEachPixel(image, [](uint32_t p) {
        const uint32_t g = GrayOf(p);
        return WithColour(p, g, g, g);
    });
}

bool IsOn(const PF_Message& metadata, const char* key)
{
    bool on = false;
    return metadata.Get(key, &on) && on;
}

// The shadow correction's strength; 0 when absent or not a number. Read in the
// C locale whatever the user's, as every number the document stores.
float ShadowCorrection(const PF_Message& metadata)
{
    float amount = 0.0f;
    return metadata.Get(kShadowCorrection, &amount) ? amount : 0.0f;
}

}  // namespace

bool ImageLayer::HasColourEffects() const
{
    return IsOn(fMetadata, kLevels) || ShadowCorrection(fMetadata) > 1.0f || IsOn(fMetadata, kBlackAndWhite) ||
           IsOn(fMetadata, kSepia);
}

void ImageLayer::ApplyColourEffects(PF_BaseImage* image) const
{
    if (!image->fPixels || image->fDepth != 32)
        return;
    if (IsOn(fMetadata, kLevels))
        AutoLevels(*image);
    if (const float amount = ShadowCorrection(fMetadata); amount > 1.0f)
        CorrectShadows(*image, amount);
    const bool sepia = IsOn(fMetadata, kSepia);
    if (IsOn(fMetadata, kBlackAndWhite) || sepia)
        MakeGray(*image);
    if (sepia)
        PF_ImageOps::ColorMultiply(image, rgb_color{198, 156, 109, 255});
}
