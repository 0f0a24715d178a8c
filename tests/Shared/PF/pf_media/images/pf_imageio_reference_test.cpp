// Image files made and read by ImageMagick, compared with ours.
#include "pf_imageio.h"

#include "media_test_support.h"
#include "pf_baseimage.h"
#include "pf_scratchfolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using media_test::RunProgram;

class PF_ImageIoReferenceTest : public PF_ScratchFolderTest {
protected:
    void SetUp() override
    {
        PF_ScratchFolderTest::SetUp();
        if (!media_test::HaveProgram("/usr/bin/convert"))
            GTEST_SKIP() << "ImageMagick missing";
    }

    // ImageMagick's decoding as r, g, b, a bytes. For TGA files FFmpeg's: this
    // ImageMagick writes and reads Targa rows in the opposite order from the
    // file's origin flag, where FFmpeg and Python's imaging library follow it.
    static std::string Decoded(const std::string& path)
    {
        if (path.size() > 4 && path.substr(path.size() - 4) == ".tga")
            return RunProgram({"ffmpeg", "-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt", "rgba", "-"});
        return RunProgram({"convert", path, "-depth", "8", "rgba:-"});
    }

    // Largest difference between our pixels and ImageMagick's, over visible pixels
    // (a transparent pixel's colour is not part of the picture).
    static int LargestDifference(const PF_image& image, const std::string& rgba)
    {
        int largest = rgba.size() == size_t(image.fWidth) * image.fHeight * 4 ? 0 : 1000;
        for (int y = 0; y < image.fHeight && largest < 1000; ++y)
            for (int x = 0; x < image.fWidth; ++x) {
                const uint8_t* ours = image.PixelAddress(x, y);
                const uint8_t* theirs = reinterpret_cast<const uint8_t*>(rgba.data()) + (size_t(y) * image.fWidth + x) * 4;
                largest = std::max(largest, std::abs(ours[0] - theirs[3]));
                if (theirs[3] == 0)
                    continue;
                for (int c = 0; c < 3; ++c)
                    largest = std::max(largest, std::abs(ours[c + 1] - theirs[c]));
            }
        return largest;
    }
};

TEST_F(PF_ImageIoReferenceTest, PicturesWithAlphaLoadAsImageMagickDecodesThem)
{
    const std::string source = At("source.png");
    RunProgram({"convert", "-size", "7x5", "gradient:rgba(255,0,0,1)-rgba(0,0,255,0.2)", "-depth", "8", source});
    const struct {
        const char* name;
        std::vector<std::string> options;
        int tolerance;
    } cases[] = {
        {"a.png", {}, 0},
        {"a.tga", {}, 0},
        {"a.bmp", {"-define", "bmp3:alpha=true"}, 0},
        {"a.webp", {"-define", "webp:lossless=true"}, 0},
        // Our TIFF colours are read as multiplied by alpha: ImageMagick's own
        // associated-alpha files match up to the rounding of that division.
        {"a.tif", {"-define", "tiff:alpha=associated"}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = At(c.name);
        std::vector<std::string> arguments = {"convert", source};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        arguments.push_back(std::string(c.name) == "a.bmp" ? "BMP3:" + path : path);
        bool made = false;
        RunProgram(arguments, &made);
        ASSERT_TRUE(made);
        PF_BaseImage image;
        ASSERT_EQ(PF_ImageIo::LoadImage(path.c_str(), &image, 0, false), 0);
        EXPECT_LE(LargestDifference(image, Decoded(path)), c.tolerance);
    }
}

// Pictures of 16 bits per sample: ImageMagick's 16-bit samples, each rounded to
// the nearest of 256 levels, are what we must read; alpha stays. A TIFF's colours
// are divided by alpha only when the file says they were multiplied by it.
TEST_F(PF_ImageIoReferenceTest, SixteenBitPicturesAndStraightTiffAlpha)
{
    const std::string translucent = At("translucent.png");
    const std::string grey = At("grey.png");
    RunProgram({"convert", "-size", "7x5", "gradient:rgba(255,0,0,1)-rgba(0,80,255,0.2)", "-depth", "16",
                translucent});
    RunProgram({"convert", "-size", "7x5", "gradient:black-white", "-colorspace", "Gray", "-depth", "16", grey});
    const struct {
        const char* name;
        std::vector<std::string> arguments;  // after "convert"
    } cases[] = {
        {"grey16.png", {grey}},
        {"grey16.tif", {grey}},
        {"rgb16.png", {translucent, "-alpha", "off"}},
        {"rgba16.png", {translucent}},
        {"greyalpha16.png", {translucent, "-colorspace", "Gray"}},
        {"rgba16.tif", {translucent, "-define", "tiff:alpha=unassociated"}},
        {"unspecified16.tif", {translucent, "-define", "tiff:alpha=unspecified"}},
        {"rgba8.tif", {translucent, "-depth", "8", "-define", "tiff:alpha=unassociated"}},
        {"rgba8.bigtiff", {translucent, "-depth", "8", "-define", "tiff:alpha=unassociated"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = At(c.name);
        std::vector<std::string> arguments = {"convert"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const bool bigTiff = path.size() > 8 && path.substr(path.size() - 8) == ".bigtiff";
        arguments.push_back(bigTiff ? "TIFF64:" + path : path);
        bool made = false;
        RunProgram(arguments, &made);
        ASSERT_TRUE(made);
        if (bigTiff) {
            const std::string renamed = At("big.tif");
            ASSERT_EQ(std::rename(path.c_str(), renamed.c_str()), 0);
            path = renamed;
        }
        const std::string samples =
            RunProgram({"convert", path, "-depth", "16", "-endian", "MSB", "rgba:-"});
        std::string rounded;
        for (size_t i = 0; i + 1 < samples.size(); i += 2) {
            const unsigned value = unsigned(uint8_t(samples[i])) << 8 | uint8_t(samples[i + 1]);
            rounded.push_back(char((value * 255 + 32767) / 65535));
        }
        PF_BaseImage image;
        ASSERT_EQ(PF_ImageIo::LoadImage(path.c_str(), &image, 0, false), 0);
        EXPECT_EQ(LargestDifference(image, rounded), 0);
    }
}

// Uncompressed pictures made by ImageMagick, cut to their first eighth: both
// readers refuse what the file does not hold instead of showing it blank.
TEST_F(PF_ImageIoReferenceTest, PicturesCutShortAreRefusedAsImageMagickRefusesThem)
{
    for (const std::string name : {"cut.bmp", "cut.tga"}) {
        SCOPED_TRACE(name);
        const std::string whole = At("whole-" + name);
        RunProgram({"convert", "-size", "300x300", "gradient:red-blue", "-compress", "none", whole});
        const std::string bytes = ReadFile(whole);
        ASSERT_GT(bytes.size(), 300u * 300 * 3);
        const std::string path = WriteFile(name, bytes.substr(0, bytes.size() / 8));
        bool decoded = true;
        RunProgram({"convert", path, "null:"}, &decoded);
        EXPECT_FALSE(decoded);
        PF_BaseImage image;
        EXPECT_EQ(PF_ImageIo::LoadImage(path.c_str(), &image, 0, false), PF_ImageIo::kErrUnreadable);
    }
}

TEST_F(PF_ImageIoReferenceTest, SavedFilesReadBackInImageMagick)
{
    PF_BaseImage image;
    ASSERT_EQ(image.Initialize(9, 6, 32), 0);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 9; ++x) {
            uint8_t* p = image.PixelAddress(x, y);
            p[0] = static_cast<uint8_t>(255 - x * 20);
            p[1] = static_cast<uint8_t>(x * 28);
            p[2] = static_cast<uint8_t>(y * 40);
            p[3] = 90;
        }
    for (const char* name : {"s.png", "s.tga", "s.tif"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(PF_ImageIo::SaveImage(At(name).c_str(), &image), 0);
        EXPECT_EQ(LargestDifference(image, Decoded(At(name))), 0);
        // and our own reading gives back what was saved
        PF_BaseImage back;
        ASSERT_EQ(PF_ImageIo::LoadImage(At(name).c_str(), &back, 0, false), 0);
        EXPECT_EQ(LargestDifference(back, Decoded(At(name))), 0);
    }
    // JPEG keeps no alpha: three channels of 8 bits.
    ASSERT_EQ(PF_ImageIo::SaveImage(At("s.jpg").c_str(), &image), 0);
    EXPECT_EQ(RunProgram({"identify", "-format", "%[channels] %z", At("s.jpg")}), "srgb 8");
    // EXR keeps red, green, blue and alpha.
    ASSERT_EQ(PF_ImageIo::SaveImage(At("s.exr").c_str(), &image), 0);
    EXPECT_EQ(RunProgram({"identify", "-format", "%[channels]", At("s.exr")}), "rgba");
    const std::string exr = Decoded(At("s.exr"));
    ASSERT_EQ(exr.size(), 9u * 6 * 4);
    EXPECT_NEAR(static_cast<uint8_t>(exr[3]), 255, 1);  // alpha of (0, 0)
    EXPECT_NEAR(static_cast<uint8_t>(exr[(5 * 9 + 8) * 4 + 3]), 255 - 8 * 20, 1);
}

}  // namespace

namespace {

// Colours of floating-point pictures are tone-mapped; their alpha is kept as it is.
TEST_F(PF_ImageIoReferenceTest, FloatingPointPicturesKeepTheirAlpha)
{
    PF_BaseImage image;
    ASSERT_EQ(image.Initialize(9, 6, 32), 0);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 9; ++x) {
            uint8_t* p = image.PixelAddress(x, y);
            p[0] = static_cast<uint8_t>(255 - x * 30 - y);
            p[1] = static_cast<uint8_t>(x * 28);
            p[2] = static_cast<uint8_t>(y * 40);
            p[3] = 90;
        }
    ASSERT_EQ(PF_ImageIo::SaveImage(At("a.png").c_str(), &image), 0);
    RunProgram({"convert", At("a.png"), At("a.exr")});
    ASSERT_EQ(RunProgram({"identify", "-format", "%[channels]", At("a.exr")}), "rgba");
    const std::string theirs = Decoded(At("a.exr"));
    ASSERT_EQ(theirs.size(), 9u * 6 * 4);
    PF_BaseImage loaded;
    ASSERT_EQ(PF_ImageIo::LoadImage(At("a.exr").c_str(), &loaded, 0, false), 0);
    ASSERT_EQ(loaded.fWidth, 9);
    ASSERT_EQ(loaded.fHeight, 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 9; ++x)
            EXPECT_NEAR(loaded.PixelAddress(x, y)[0], static_cast<uint8_t>(theirs[(y * 9 + x) * 4 + 3]), 1)
                << x << ", " << y;
}

}  // namespace
