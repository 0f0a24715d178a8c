#include "zavodoc.h"

#include "layertestsupport.h"
#include "pf_baseimage.h"
#include "zavoglobals.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// The suite also runs under another locale at the same time: names of our own.
std::string TempName(const std::string& name)
{
    return testing::TempDir() + std::to_string(getpid()) + "_" + name;
}

std::string Run(const std::string& command)
{
    std::string output;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    char buffer[256];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe.get()))
        output += buffer;
    return output;
}

// What ImageMagick says of a picture file: "width height format".
std::string Identify(const std::string& path)
{
    return Run("identify -format '%w %h %m' '" + path + "' 2>&1");
}

// The coreutils decoder, which refuses anything but the standard alphabet,
// writes the bytes of `encoded` to `path`.
bool DecodeBase64(const std::string& encoded, const std::string& textPath, const std::string& path)
{
    std::ofstream(textPath) << encoded;
    const std::string command = "base64 -d '" + textPath + "' > '" + path + "'";
    return std::system(command.c_str()) == 0;
}

std::unique_ptr<PF_BaseImage> Picture(int width, int height)
{
    auto image = std::make_unique<PF_BaseImage>();
    EXPECT_EQ(image->Initialize(width, height, 32), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = image->PixelAddress(x, y);
            p[0] = 255;
            p[1] = static_cast<uint8_t>(x * 255 / width);
            p[2] = static_cast<uint8_t>(y * 255 / height);
            p[3] = 128;
        }
    return image;
}

}  // namespace

TEST(ZavoDocThumbnail, TheFrameDecidesTheProportions)
{
    const struct {
        int docWidth, docHeight, imageWidth, imageHeight;
        const char* expected;
    } kCases[] = {
        {1920, 1080, 300, 300, "512 288 JPEG"},
        {1080, 1920, 640, 200, "288 512 JPEG"},
        {800, 800, 37, 91, "512 512 JPEG"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.expected);
        ZavoDoc doc;
        doc.fWidth = c.docWidth;
        doc.fHeight = c.docHeight;
        auto image = Picture(c.imageWidth, c.imageHeight);
        const std::string path = TempName("thumbnail.jpg");
        ASSERT_EQ(doc.WriteThumbnail(path.c_str(), image.get(), 512, 512, 0, 0), 0);
        EXPECT_EQ(Identify(path), c.expected);
        std::remove(path.c_str());
    }
}

TEST(ZavoDocThumbnail, SmallestAndLargestSize)
{
    ZavoDoc doc;
    doc.fWidth = 1000;
    doc.fHeight = 100;
    auto image = Picture(50, 50);
    const std::string path = TempName("bounded.jpg");
    // The square of 400 gives 400 x 40; the shorter side is raised to 64, which
    // makes the longer 640, more than the largest: 400 wins.
    ASSERT_EQ(doc.WriteThumbnail(path.c_str(), image.get(), 64, 400, 0, 0), 0);
    EXPECT_EQ(Identify(path), "400 40 JPEG");
    EXPECT_EQ(doc.WriteThumbnail(TempName("thumbnail.xyz").c_str(), image.get(), 64, 400, 0, 0), -8);
    std::remove(path.c_str());
}

TEST(ZavoDocThumbnail, Base64IsAStandardPaddedJpeg)
{
    ZavoDoc doc;
    doc.fWidth = 1920;
    doc.fHeight = 1080;
    auto image = Picture(200, 100);
    EXPECT_TRUE(doc.EncodeThumbnailAsBase64(image.get()).IsEmpty()) << "a document without layers has none";

    doc.AddLayer(new TestLayer);
    const std::string encoded = doc.EncodeThumbnailAsBase64(image.get()).Buffer();
    ASSERT_FALSE(encoded.empty());
    EXPECT_EQ(encoded.size() % 4, 0u);
    EXPECT_EQ(encoded.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
              std::string::npos);
    const std::string text = TempName("thumbnail.b64");
    const std::string jpeg = TempName("decoded.jpg");
    ASSERT_TRUE(DecodeBase64(encoded, text, jpeg));
    EXPECT_EQ(Identify(jpeg), "512 288 JPEG");
    std::remove(text.c_str());
    std::remove(jpeg.c_str());

    PF_BaseImage empty;
    EXPECT_TRUE(doc.EncodeThumbnailAsBase64(&empty).IsEmpty());
}

TEST(ZavoDocThumbnail, SettingOfZeroMeans512)
{
    const int kept = ZavoGlobals::DocumentThumbnailSize;
    ZavoGlobals::DocumentThumbnailSize = 0;
    ZavoDoc doc;
    doc.fWidth = 100;
    doc.fHeight = 100;
    doc.AddLayer(new TestLayer);
    auto image = Picture(10, 10);
    const std::string encoded = doc.EncodeThumbnailAsBase64(image.get()).Buffer();
    ZavoGlobals::DocumentThumbnailSize = kept;
    const std::string text = TempName("zero.b64");
    const std::string jpeg = TempName("zero.jpg");
    ASSERT_TRUE(DecodeBase64(encoded, text, jpeg));
    EXPECT_EQ(Identify(jpeg), "512 512 JPEG");
    std::remove(text.c_str());
    std::remove(jpeg.c_str());
}
