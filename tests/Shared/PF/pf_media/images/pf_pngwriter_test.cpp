// PNG files of our encoder, decoded by a reference reader built on Python's zlib
// and by ImageMagick, against the image's own pixels.
#include "pf_pngwriter.h"

#include "filesizelimit.h"
#include "media_test_support.h"
#include "pf_baseimage.h"
#include "pf_imageio.h"
#include "pf_scratchfolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

using media_test::RunProgram;

class PF_PngWriterTest : public PF_ScratchFolderTest {
protected:
    void SetUp() override
    {
        PF_ScratchFolderTest::SetUp();
        if (!media_test::HaveProgram("/usr/bin/python3") && !media_test::HaveProgram("/usr/local/bin/python3"))
            GTEST_SKIP() << "Python missing";
    }

    std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        const std::string path = At(name);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                     static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    static std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // The reference reader's pixels (r, g, b, a) of `path`; `filters` gets the
    // filter types it met. Empty when it refused the file.
    std::string Decoded(const std::string& path, std::string* filters = nullptr)
    {
        const std::string script = std::string(ZAVO_SOURCE_DIR) + "/tests/Shared/PF/pf_media/png_reference.py";
        bool ok = false;
        const std::string used = RunProgram({"python3", script, path, path + ".rgba"}, &ok);
        if (!ok)
            return {};
        if (filters)
            *filters = used.substr(0, used.find('\n'));
        return ReadFile(path + ".rgba");
    }
};

// The image's pixels as r, g, b, a bytes, transparent ones with their colour.
std::string Expected(const PF_image& image)
{
    std::string rgba;
    for (int y = 0; y < image.fHeight; ++y)
        for (int x = 0; x < image.fWidth; ++x) {
            const uint8_t* p = image.PixelAddress(x, y);
            rgba += {static_cast<char>(p[1]), static_cast<char>(p[2]), static_cast<char>(p[3]),
                     static_cast<char>(p[0])};
        }
    return rgba;
}

// Bands of rows that different filters suit: noise, flat colour, rows
// repeating the one above, ramps along and across the rows, hard edges, and
// transparent pixels that keep a colour. The width leaves pixels outside
// groups of four.
void Paint(PF_BaseImage& image, int width, int height)
{
    ASSERT_EQ(image.Initialize(width, height, 32), 0);
    std::mt19937 random(7);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = image.PixelAddress(x, y);
            const int band = (y / 6) % 7;
            for (int c = 0; c < 4; ++c) {
                int v = 0;
                switch (band) {
                case 0: v = static_cast<int>(random() >> 24); break;
                case 1: v = c == 0 ? 255 : 40 * c; break;
                case 2: v = (x * 5 + c * 30) ^ (y / 6 * 17); break;
                case 3: v = x * 3 + y * 11 + c; break;
                case 4: v = x * 4 - y * 4 + c * 9; break;
                case 5: v = ((x / 5 + y / 3) % 2) * 200 + (x * y) % 7 + c; break;
                default: v = c == 0 ? 0 : static_cast<int>(random() >> 24) % 3 + x; break;
                }
                p[c] = static_cast<uint8_t>(v);
            }
        }
}

TEST_F(PF_PngWriterTest, TheReferenceReaderGetsEveryPixelBackAlphaIncluded)
{
    const struct {
        int width, height;
    } sizes[] = {{1, 1}, {3, 2}, {4, 4}, {67, 45}, {130, 42}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        PF_BaseImage image;
        Paint(image, size.width, size.height);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(PF_PngWriter::Encode(image, &bytes));
        std::string filters;
        EXPECT_EQ(Decoded(WriteFile("frame.png", bytes), &filters), Expected(image));
        // The largest picture must exercise every filter for the check to mean something.
        if (size.width == 130) {
            EXPECT_EQ(filters, "0,1,2,3,4");
        }
    }
}

TEST_F(PF_PngWriterTest, ImagesOfEitherByteOrderAndRowPaddingGiveTheSameFile)
{
    PF_BaseImage image;
    Paint(image, 21, 19);
    std::vector<uint8_t> plain;
    ASSERT_TRUE(PF_PngWriter::Encode(image, &plain));

    // A view into a wider buffer: rows farther apart than the width.
    PF_BaseImage wide;
    Paint(wide, 30, 19);
    for (int y = 0; y < 19; ++y)
        std::memcpy(wide.PixelAddress(0, y), image.PixelAddress(0, y), 21 * 4);
    PF_image view = wide;
    view.fWidth = 21;
    std::vector<uint8_t> fromView;
    ASSERT_TRUE(PF_PngWriter::Encode(view, &fromView));
    EXPECT_EQ(fromView, plain);

    // A byte-reversed record: b, g, r, a in rows of exactly the width.
    std::vector<uint8_t> reversedPixels;
    for (int y = 0; y < 19; ++y)
        for (int x = 0; x < 21; ++x) {
            const uint8_t* p = image.PixelAddress(x, y);
            reversedPixels.insert(reversedPixels.end(), {p[3], p[2], p[1], p[0]});
        }
    PF_image reversed;
    reversed.fPixels = reversedPixels.data();
    reversed.fWidth = 21;
    reversed.fHeight = 19;
    reversed.fDepth = 32;
    reversed.fBytesPerPixel = 4;
    reversed.fRowBytes = 0;
    std::vector<uint8_t> fromReversed;
    ASSERT_TRUE(PF_PngWriter::Encode(reversed, &fromReversed));
    EXPECT_EQ(fromReversed, plain);
}

TEST_F(PF_PngWriterTest, ImagesWithoutThirtyTwoBitPixelsAreRefused)
{
    PF_BaseImage sixteen;
    ASSERT_EQ(sixteen.Initialize(4, 4, 16), 0);
    PF_image empty;
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(PF_PngWriter::Encode(sixteen, &bytes));
    EXPECT_FALSE(PF_PngWriter::Encode(empty, &bytes));
}

TEST_F(PF_PngWriterTest, SavedFramesReadBackInImageMagickAndAFullDiskKeepsTheOldFile)
{
    if (!media_test::HaveProgram("/usr/bin/convert"))
        GTEST_SKIP() << "ImageMagick missing";
    PF_BaseImage image;
    Paint(image, 67, 45);
    const std::string path = At("frame_00001.png");
    ASSERT_EQ(PF_ImageIo::SaveImage(path.c_str(), &image), 0);
    EXPECT_EQ(RunProgram({"convert", path, "-depth", "8", "rgba:-"}), Expected(image));

    const std::string before = ReadFile(path);
    PF_BaseImage noise;
    Paint(noise, 400, 300);
    {
        FileSizeLimit limit(before.size() / 2);
        EXPECT_NE(PF_ImageIo::SaveImage(path.c_str(), &noise), 0);
    }
    EXPECT_EQ(ReadFile(path), before);
}

}  // namespace
