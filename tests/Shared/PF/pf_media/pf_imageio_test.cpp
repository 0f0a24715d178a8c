/*
 * Writes pictures to a scratch folder with SaveImage, reads them back with LoadImage, and checks
 * pixels, sizes and result codes. The images are built in memory at 32 bits, with each pixel's
 * four bytes in the order alpha, red, green, blue, which the small pixel helpers rely on. The
 * fixture supplies the paths and a shortcut that saves a gradient, so a test can start from an
 * existing file. Zero means success, and the negative codes tell the kinds of failure apart.
 */
#include "pf_imageio.h"

#include "pf_baseimage.h"
#include "pf_scratchfolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

struct Argb {
    uint8_t a, r, g, b;
};

Argb PixelAt(const PF_image& image, int x, int y)
{
    const uint8_t* p = image.PixelAddress(x, y);
    return {p[0], p[1], p[2], p[3]};
}

void SetPixel(PF_image& image, int x, int y, Argb c)
{
    uint8_t* p = image.PixelAddress(x, y);
    p[0] = c.a;
    p[1] = c.r;
    p[2] = c.g;
    p[3] = c.b;
}

// A picture whose every pixel differs: colours from the position, alpha in steps.
void MakeGradient(PF_BaseImage& image, int width, int height, bool opaque)
{
    // A failed ASSERT returns from this helper only; the calling test carries on with the image as
    // it is.
    ASSERT_EQ(image.Initialize(width, height, 32), 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The translucent alpha stays within 56 to 255, so it is never zero and can be divided
            // by. Pixel (3, 2) gets 255 - (111 + 22) % 200 = 122.
            const uint8_t alpha = opaque ? 255 : static_cast<uint8_t>(255 - (x * 37 + y * 11) % 200);
            // The casts wrap on wide or tall pictures: column 13 gives 260, stored as 4.
            SetPixel(image, x, y, {alpha, static_cast<uint8_t>(x * 20), static_cast<uint8_t>(y * 30), 77});
        }
    }
}

bool SamePixels(const PF_image& a, const PF_image& b)
{
    if (a.fWidth != b.fWidth || a.fHeight != b.fHeight)
        return false;
    for (int y = 0; y < a.fHeight; ++y) {
        // Rows are compared one at a time through their own addresses, so the result does not
        // depend on how rows are spaced in memory.
        if (std::memcmp(a.PixelAddress(0, y), b.PixelAddress(0, y), static_cast<size_t>(a.fWidth) * 4) != 0)
            return false;
    }
    return true;
}

class PF_ImageIoTest : public PF_ScratchFolderTest {
protected:
    std::string Saved(const std::string& name, int width, int height, bool opaque = false)
    {
        PF_BaseImage image;
        MakeGradient(image, width, height, opaque);
        const std::string path = At(name);
        // A failed save is reported but does not stop the test, and the path is returned either
        // way. Saving under a name already used replaces that file.
        EXPECT_EQ(PF_ImageIo::SaveImage(path.c_str(), &image), 0) << name;
        return path;
    }
};

TEST_F(PF_ImageIoTest, LosslessFormatsRoundTripPixelsAndLeaveTheSavedImageAlone)
{
    PF_BaseImage original;
    MakeGradient(original, 7, 5, false);
    PF_BaseImage before;
    before = original;
    for (const char* name : {"a.png", "a.tga", "a.TIFF"}) {
        SCOPED_TRACE(name);
        const std::string path = At(name);
        ASSERT_EQ(PF_ImageIo::SaveImage(path.c_str(), &original), 0);
        // Checked after each save, so a writer that reorders or scales colours in the caller's own
        // buffer is caught.
        EXPECT_TRUE(SamePixels(original, before));
        PF_BaseImage loaded;
        ASSERT_EQ(PF_ImageIo::LoadImage(path.c_str(), &loaded, 0, false), 0);
        EXPECT_EQ(loaded.fDepth, 32);
        if (std::string(name) != "a.TIFF") {
            EXPECT_TRUE(SamePixels(loaded, original));
            continue;
        }
        // TIFF colours are read as premultiplied by alpha.
        const Argb saved = PixelAt(original, 3, 2);
        const Argb read = PixelAt(loaded, 3, 2);
        EXPECT_EQ(read.a, saved.a);
        // At (3, 2) red is 60 and alpha 122, so the expected value is (15300 + 61) / 122 = 125.
        // Adding half the alpha rounds to nearest, and the cap matters where a colour exceeds its
        // alpha.
        EXPECT_EQ(read.r, std::min(255, (saved.r * 255 + saved.a / 2) / saved.a));
    }
}

TEST_F(PF_ImageIoTest, TiffColoursAreStraightenedExceptAtFullAndNoAlpha)
{
    PF_BaseImage image;
    ASSERT_EQ(image.Initialize(3, 1, 32), 0);
    // Half alpha doubles the red: (64 * 255 + 64) / 128 = 128. With alpha 0 there is nothing to
    // divide by, so the red stays 64, as it does at 255.
    SetPixel(image, 0, 0, {128, 64, 10, 0});
    SetPixel(image, 1, 0, {0, 64, 10, 0});
    SetPixel(image, 2, 0, {255, 64, 10, 0});
    const std::string path = At("p.tif");
    ASSERT_EQ(PF_ImageIo::SaveImage(path.c_str(), &image), 0);
    PF_BaseImage loaded;
    ASSERT_EQ(PF_ImageIo::LoadImage(path.c_str(), &loaded, 0, false), 0);
    EXPECT_EQ(PixelAt(loaded, 0, 0).r, 128);
    EXPECT_EQ(PixelAt(loaded, 1, 0).r, 64);
    EXPECT_EQ(PixelAt(loaded, 2, 0).r, 64);
}

TEST_F(PF_ImageIoTest, JpegDropsAlphaAndAlphaSupportFollowsTheExtension)
{
    // The gradient is saved translucent here, so the 255 found in every loaded pixel comes from
    // the format and not from the source.
    const std::string path = Saved("photo.jpg", 16, 16);
    PF_BaseImage loaded;
    ASSERT_EQ(PF_ImageIo::LoadImage(path.c_str(), &loaded, 0, false), 0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(PixelAt(loaded, x, y).a, 255);
    // Only names are passed and none of these files exist, so the answer has to come from the
    // extension, in either case.
    for (const char* name : {"x.png", "x.TGA", "x.tif", "x.tiff", "x.webp"})
        EXPECT_TRUE(PF_ImageIo::DoesSaveFormatSupportAlpha(name)) << name;
    for (const char* name : {"x.jpg", "x.jpeg", "x.bmp", "x.exr", "x.psd", "x.gif", "x"})
        EXPECT_FALSE(PF_ImageIo::DoesSaveFormatSupportAlpha(name)) << name;
}

TEST_F(PF_ImageIoTest, FormatCodesComeFromTheLowerCasedExtension)
{
    const struct {
        const char* path;
        int code;
    } cases[] = {{"a.png", 13}, {"a.JPG", 2}, {"a.jpeg", 2}, {"a.bmp", 0}, {"a.tga", 17}, {"a.tif", 18},
                 {"a.webp", 35}, {"a.exr", 29}, {"a.psd", 20}, {"a.gif", -1}, {"noextension", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(PF_ImageIo::FreeImageFormatCode(c.path), c.code) << c.path;
}

TEST_F(PF_ImageIoTest, FailuresGiveTheirCodes)
{
    PF_BaseImage image;
    EXPECT_EQ(PF_ImageIo::LoadImage(At("missing.png").c_str(), &image, 0, false), -6);
    std::filesystem::create_directory(At("folder.png"));
    EXPECT_EQ(PF_ImageIo::LoadImage(At("folder.png").c_str(), &image, 0, false), -6);
    // The temporary stream closes at the end of the statement, so the bytes are on disk before the
    // load. The file exists, which is why the code is -8 and not the -6 of a missing one.
    std::ofstream(At("anim.gif")) << "GIF89a";
    EXPECT_EQ(PF_ImageIo::LoadImage(At("anim.gif").c_str(), &image, 0, false), -8);
    // A damaged file: the first half of a real PNG, then garbage in place of the header.
    const std::string good = Saved("good.png", 40, 40);
    // The temporary ifstream lives until the whole statement ends, long enough for the string to
    // be filled from its buffer.
    std::string bytes((std::istreambuf_iterator<char>(std::ifstream(good, std::ios::binary).rdbuf())), {});
    std::ofstream(At("cut.png"), std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    std::ofstream(At("noise.png"), std::ios::binary) << "this is not a picture at all";
    EXPECT_EQ(PF_ImageIo::LoadImage(At("noise.png").c_str(), &image, 0, false), -5);
    PF_BaseImage cut;
    const int cutResult = PF_ImageIo::LoadImage(At("cut.png").c_str(), &cut, 0, false);
    EXPECT_TRUE(cutResult == 0 || cutResult == -5);  // the decoder may keep the rows it got
    // No x.psd was created, yet a path with this layer suffix is expected to give -5, unlike the
    // plain missing file above.
    EXPECT_EQ(PF_ImageIo::LoadImage(At("x.psd*0|1|name*").c_str(), &image, 0, false), -5);
}

TEST_F(PF_ImageIoTest, SavingRefusesUnknownFormatsAndKeepsTheOldFileWhenItCannotWrite)
{
    PF_BaseImage image;
    MakeGradient(image, 4, 4, true);
    EXPECT_EQ(PF_ImageIo::SaveImage(At("picture.xyz").c_str(), &image), -8);
    EXPECT_FALSE(std::filesystem::exists(At("picture.xyz")));
    // Only failure is required here, not a particular code, since the parent folders do not exist.
    EXPECT_NE(PF_ImageIo::SaveImage(At("no/such/folder.png").c_str(), &image), 0);
    PF_BaseImage empty;
    EXPECT_EQ(PF_ImageIo::SaveImage(At("empty.png").c_str(), &empty), -5);
    EXPECT_FALSE(std::filesystem::exists(At("empty.png")));
    // Replacing leaves only the new picture, no temporary files beside it.
    const std::string path = Saved("keep.png", 4, 4);
    // The first file was translucent and this image is opaque: pixel (1, 0) goes from alpha 218 to
    // 255. The comparison below therefore fails if the old file survives.
    ASSERT_EQ(PF_ImageIo::SaveImage(path.c_str(), &image), 0);
    PF_BaseImage loaded;
    ASSERT_EQ(PF_ImageIo::LoadImage(path.c_str(), &loaded, 0, false), 0);
    EXPECT_TRUE(SamePixels(loaded, image));
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(fFolder))
        ++entries;
    // The refused saves above count too: a leftover from any of them would raise the number.
    EXPECT_EQ(entries, 1);
}

TEST_F(PF_ImageIoTest, SizeLimitKeepsTheProportion)
{
    const struct {
        int width, height, expectedWidth, expectedHeight;
    } cases[] = {{400, 300, 100, 75}, {300, 400, 75, 100}, {120, 1, 100, 1}, {100, 80, 100, 80}, {1, 500, 1, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        const std::string path = Saved("big.png", c.width, c.height, true);
        PF_BaseImage loaded;
        ASSERT_EQ(PF_ImageIo::LoadImage(path.c_str(), &loaded, 100, false), 0);
        EXPECT_EQ(loaded.fWidth, c.expectedWidth);
        EXPECT_EQ(loaded.fHeight, c.expectedHeight);
    }
}

TEST_F(PF_ImageIoTest, DoubleResolutionCompanionIsAttachedWithinTwiceTheLimit)
{
    const std::string path = Saved("icon.PNG", 300, 300, true);
    // The companion carries "@2x" before the extension, which keeps its upper case. Its limit is 2
    // * 100, so 600 shrinks to 200 while the main picture shrinks to 100.
    Saved("icon@2x.PNG", 600, 600, true);
    PF_BaseImage loaded;
    ASSERT_EQ(PF_ImageIo::LoadImage(path.c_str(), &loaded, 100, false), 0);
    EXPECT_EQ(loaded.fWidth, 100);
    ASSERT_NE(loaded.fHiRes, nullptr);
    EXPECT_EQ(loaded.fHiRes->fWidth, 200);
    // Freeing the picture must also clear its link to the companion.
    loaded.Free();
    EXPECT_EQ(loaded.fHiRes, nullptr);

    PF_BaseImage alone;
    const std::string other = Saved("other.png", 8, 8, true);
    ASSERT_EQ(PF_ImageIo::LoadImage(other.c_str(), &alone, 0, false), 0);
    EXPECT_EQ(alone.fHiRes, nullptr);
}

TEST_F(PF_ImageIoTest, DefringeColoursTransparentPixelsFromTheirVisibleNeighbours)
{
    PF_BaseImage image;
    ASSERT_EQ(image.Initialize(3, 1, 32), 0);
    SetPixel(image, 0, 0, {255, 200, 100, 50});
    SetPixel(image, 1, 0, {0, 0, 0, 0});
    SetPixel(image, 2, 0, {255, 100, 50, 0});
    const std::string path = At("fringe.png");
    ASSERT_EQ(PF_ImageIo::SaveImage(path.c_str(), &image), 0);
    PF_BaseImage plain, defringed;
    ASSERT_EQ(PF_ImageIo::LoadImage(path.c_str(), &plain, 0, false), 0);
    ASSERT_EQ(PF_ImageIo::LoadImage(path.c_str(), &defringed, 0, true), 0);
    // The plain load shows that the file itself still holds black there, so the colour below comes
    // from the defringe flag.
    EXPECT_EQ(PixelAt(plain, 1, 0).r, 0);
    const Argb middle = PixelAt(defringed, 1, 0);
    EXPECT_EQ(middle.a, 0);
    // The mean of both neighbours: (200 + 100) / 2 = 150 for red and (100 + 50) / 2 = 75 for
    // green, while alpha stays 0.
    EXPECT_EQ(middle.r, 150);
    EXPECT_EQ(middle.g, 75);
}

}  // namespace
