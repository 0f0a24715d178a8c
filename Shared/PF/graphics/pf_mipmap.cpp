/*
 * Builds a chain of 32-bit copies of an image, each half the size of the one before. Initialize
 * copies the image into level 0 and derives each further level from its predecessor, so the levels
 * have to be built in order. If any level fails, the whole chain is dropped and no partial one
 * remains.
 */
#include "pf_mipmap.h"

#include "pf_imageops.h"

namespace {

constexpr int kSmallestHalved = 5;
constexpr float kSoftening = 0.75f;  // Gaussian sigma in pixels before each halving

// The shorter side decides: 40 x 20 gives 4 levels, 40 x 20, 20 x 10, 10 x 5 and 5 x 2. Halving
// stops before a side could reach 0.
int LevelCountFor(int w, int h)
{
    if (w < kSmallestHalved || h < kSmallestHalved)
        return 1;
    int count = 2;
    while (w >= 2 * kSmallestHalved && h >= 2 * kSmallestHalved) {
        w /= 2;
        h /= 2;
        ++count;
    }
    return count;
}

// Colour composited onto transparent black is multiplied by its coverage;
// dividing by the alpha brings it back to straight colour.
void UnmultiplyAlpha(const PF_image& image)
{
    for (int y = 0; y < image.fHeight; ++y) {
        uint8_t* p = image.PixelAddress(0, y);
        for (int x = 0; x < image.fWidth; ++x, p += 4) {
            const uint8_t* divide = PF_ImageOps::gAlphaBlack[p[0]];
            p[1] = divide[p[1]];
            p[2] = divide[p[2]];
            p[3] = divide[p[3]];
        }
    }
}

// The level below `previous`: softened, then scaled to half its size.
bool BuildHalvedLevel(const PF_BaseImage& previous, PF_BaseImage* level)
{
    PF_BaseImage softened;
    if (softened.Initialize(previous.fWidth, previous.fHeight, 32) != PF_BaseImage::kOK)
        return false;
    // On transparent black the blit weights colour by alpha, so the blur does not spread the
    // colour of transparent pixels into visible edges. The division by alpha has to come after the
    // blur.
    PF_ImageOps::Clear(&softened, {0, 0, 0, 0});
    PF_ImageOps::BlitAlpha(&previous, &softened, 0, 0, true);
    PF_ImageOps::BlurFloat(&softened, kSoftening);
    UnmultiplyAlpha(softened);
    const int w = previous.fWidth / 2;
    const int h = previous.fHeight / 2;
    if (level->Initialize(w, h, 32) != PF_BaseImage::kOK)
        return false;
    PF_ImageOps::StretchBlit(&softened, level, 0, 0, w, h, true);
    return true;
}

}  // namespace

void PF_MipMap::Free()
{
    fLevels.reset();
    fLevelCount = 0;
}

void PF_MipMap::Initialize(const PF_image* image)
{
    Free();
    if (!image || !image->fPixels || image->fWidth < 1 || image->fHeight < 1 || image->fDepth != 32)
        return;
    const int count = LevelCountFor(image->fWidth, image->fHeight);
    fLevels = std::make_unique<PF_BaseImage[]>(static_cast<size_t>(count));
    fLevelCount = count;
    if (fLevels[0].Initialize(image->fWidth, image->fHeight, 32) != PF_BaseImage::kOK)
        return Free();
    PF_ImageOps::Blit(image, &fLevels[0], 0, 0);
    for (int i = 1; i < count; ++i)
        if (!BuildHalvedLevel(fLevels[i - 1], &fLevels[i]))
            return Free();
}
