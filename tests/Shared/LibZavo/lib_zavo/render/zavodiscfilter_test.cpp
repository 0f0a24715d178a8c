/*
 * Checks ZavoDiscFilter's alpha maximum and minimum in two ways. Small random images go through it
 * and through PF_ImageOps, and the results must agree byte for byte. One large erosion then runs
 * under a memory limit and is compared with the disc worked out by arithmetic.
 */
#include "zavodiscfilter.h"

#include "../../../PF/pf_media/media_test_support.h"
#include "pf_baseimage.h"
#include "pf_imageops.h"
#include "pf_randomnumbergenerator.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Fills alpha and red from one draw per pixel. About one pixel in `sparsity` gets a random alpha;
// the others are clear above 2 and opaque otherwise. With r = 2304 the alpha is 9 for a sparsity
// of 9 or 2; with 2305 it is 0 or 255. The sparsity must not be 0.
void Randomise(PF_BaseImage& image, PF_RandomNumberGenerator& random, int sparsity)
{
    for (int y = 0; y < image.fHeight; ++y)
        for (int x = 0; x < image.fWidth; ++x) {
            uint8_t* p = image.fPixels + static_cast<size_t>(y) * image.fRowBytes + 4 * x;
            const uint32_t r = random.genrand_int32();
            p[0] = r % sparsity == 0 ? static_cast<uint8_t>(r >> 8) : (sparsity > 2 ? 0 : 255);
            p[1] = static_cast<uint8_t>(r >> 16);
        }
}

}  // namespace

// The span filter gives exactly what the plain disc filter of the imaging
// library gives, for maxima and minima, at every small radius and image shape.
TEST(ZavoDiscFilter, MatchesThePlainDiscFilter)
{
    PF_RandomNumberGenerator random;
    // One generator feeds all the cases in turn, so a case's image depends on those before it;
    // repeating a failure takes the whole sequence.
    const unsigned int seed = 20261216;
    random.Seed(seed);
    // The radii up to 9 outgrow 7x3 and the width of 5x60, while 40x31 still has room for a whole
    // disc of 19 pixels across.
    const struct {
        int width, height;
    } kShapes[] = {{1, 1}, {7, 3}, {40, 31}, {5, 60}};
    for (const auto& shape : kShapes)
        for (int radius = 0; radius <= 9; ++radius)
            for (bool maximum : {true, false}) {
                SCOPED_TRACE(testing::Message() << "seed " << seed << " " << shape.width << "x" << shape.height
                                                << " r " << radius << (maximum ? " max" : " min"));
                PF_BaseImage src, ours, plain;
                ASSERT_EQ(src.Initialize(shape.width, shape.height, 32), 0);
                ASSERT_EQ(ours.Initialize(shape.width, shape.height, 32), 0);
                ASSERT_EQ(plain.Initialize(shape.width, shape.height, 32), 0);
                Randomise(src, random, maximum ? 9 : 2);
                // Both results start as copies of the source, so bytes that neither filter writes,
                // row padding included, compare equal below.
                std::memcpy(ours.fPixels, src.fPixels, static_cast<size_t>(src.fRowBytes) * src.fHeight);
                std::memcpy(plain.fPixels, src.fPixels, static_cast<size_t>(src.fRowBytes) * src.fHeight);
                if (maximum) {
                    ZavoDiscFilter::AlphaMax(&src, &ours, radius);
                    PF_ImageOps::AlphaMaxFilter(&src, &plain, radius);
                } else {
                    ZavoDiscFilter::AlphaMin(&src, &ours, radius);
                    PF_ImageOps::AlphaMinFilter(&src, &plain, radius);
                }
                ASSERT_EQ(std::memcmp(ours.fPixels, plain.fPixels, static_cast<size_t>(src.fRowBytes) * src.fHeight),
                          0);
            }
}

// An erosion as wide as the picture needs scratch in proportion to the picture,
// not to the radius cubed: within 64 MB beyond what the process holds, one
// clear pixel clears exactly the disc around it.
TEST(ZavoDiscFilter, WideErosionFitsInMemoryLinearInThePicture)
{
    // The hole lies off centre so that the disc's edge crosses the picture: (570, 0) is at a
    // squared distance of 352800, within 360000, but the corner (599, 0) is at 378001 and stays
    // opaque.
    constexpr int kSize = 600, kRadius = 600, kHoleX = 150, kHoleY = 420;
    // The two images take under 3 MB, whereas 600 cubed is 216 million, over three times the limit
    // even at one byte each.
    const int status = media_test::RunWithinMemory(64u << 20, [] {
        PF_BaseImage src, dst;
        if (src.Initialize(kSize, kSize, 32) != 0 || dst.Initialize(kSize, kSize, 32) != 0)
            return false;
        std::memset(src.fPixels, 255, static_cast<size_t>(src.fRowBytes) * kSize);
        src.fPixels[static_cast<size_t>(kHoleY) * src.fRowBytes + 4 * kHoleX] = 0;
        ZavoDiscFilter::AlphaMin(&src, &dst, kRadius);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                const int dx = x - kHoleX, dy = y - kHoleY;
                const uint8_t expected = dx * dx + dy * dy <= kRadius * kRadius ? 0 : 255;
                if (dst.fPixels[static_cast<size_t>(y) * dst.fRowBytes + 4 * x] != expected)
                    return false;
            }
        return true;
    });
    EXPECT_EQ(status, 0) << "1: wrong pixels, 2: an allocation was refused, 3: no limit could be set";
}
