/*
 * Checks the thumbnails a document makes in three forms: the picture file WriteThumbnail writes,
 * the base64 text EncodeThumbnailAsBase64 returns, and the picture Save puts into a project file.
 * Sizes and encoding are judged by programs outside the library, ImageMagick's identify and the
 * coreutils base64, so both must be installed where the suite runs. The stored picture is decoded,
 * loaded again and compared pixel by pixel with a frame from the render manager. Pixels hold alpha
 * first, then red, green and blue, which the channel indices throughout rely on.
 */
#include "zavodoc.h"

#include "layertestsupport.h"
#include "otherlayerstestsupport.h"
#include "pf_baseimage.h"
#include "pf_imageio.h"
#include "zavoglobals.h"
#include "zavorendermgr.h"
#include "zavorenderoptions.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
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
    // The pipe closes itself through pclose on every way out. When popen fails the pointer is
    // null, no deleter runs and the result is an empty string.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    char buffer[256];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe.get()))
        output += buffer;
    return output;
}

// What ImageMagick says of a picture file: "width height format".
std::string Identify(const std::string& path)
{
    // Error output is folded in, so a missing or broken file gives a text that fails the
    // comparison and shows the reason in the test log.
    return Run("identify -format '%w %h %m' '" + path + "' 2>&1");
}

// The coreutils decoder, which refuses anything but the standard alphabet,
// writes the bytes of `encoded` to `path`.
bool DecodeBase64(const std::string& encoded, const std::string& textPath, const std::string& path)
{
    // The temporary stream is closed at the end of this statement, so the whole text is on disk
    // before the decoder opens it.
    std::ofstream(textPath) << encoded;
    const std::string command = "base64 -d '" + textPath + "' > '" + path + "'";
    return std::system(command.c_str()) == 0;
}

// An opaque gradient: red grows from left to right, green from top to bottom, blue stays at 128.
// With a width of 300 the last column has 299 * 255 / 300 = 254.
std::unique_ptr<PF_BaseImage> Picture(int width, int height)
{
    auto image = std::make_unique<PF_BaseImage>();
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot be used
    // in a function that returns one.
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

// The frame a render run draws for a JPEG file (no alpha: on the background colour).
std::unique_ptr<PF_BaseImage> RenderFrame(ZavoDoc& doc, int width, int height)
{
    auto image = std::make_unique<PF_BaseImage>();
    EXPECT_EQ(image->Initialize(width, height, 32), 0);
    ZavoRenderOptions options;
    ZavoRenderMgr::InitRenderOptions(&options);
    options.document = &doc;
    options.targetImage = image.get();
    options.outputFormat = ZavoExportFormat::FromString("Image|JPEG");
    // Start and end are the same frame, so the run draws a single picture into the target image.
    options.startFrame = options.endFrame = doc.CurrentFrame();
    ZavoRenderMgr manager;
    manager.SetOptions(&options);
    // Tick does the work step by step; the image is complete only once it returns false.
    while (manager.Tick()) {
    }
    return image;
}

// The picture stored under "thumbnail" in a saved project file.
std::unique_ptr<PF_BaseImage> StoredThumbnail(const std::string& project)
{
    std::ifstream in(project);
    std::stringstream text;
    text << in.rdbuf();
    const std::string json = text.str();
    std::smatch found;
    // The pattern asks for at least one character, so an empty "thumbnail" entry counts as no
    // thumbnail and gives null.
    if (!std::regex_search(json, found, std::regex("\"thumbnail\": *\"([A-Za-z0-9+/=]+)\"")))
        return nullptr;
    const std::string jpeg = project + ".jpg";
    if (!DecodeBase64(found[1].str(), project + ".b64", jpeg))
        return nullptr;
    auto image = std::make_unique<PF_BaseImage>();
    const int loaded = PF_ImageIo::LoadImage(jpeg.c_str(), image.get(), 0, false);
    std::remove((project + ".b64").c_str());
    std::remove(jpeg.c_str());
    return loaded == 0 ? std::move(image) : nullptr;
}

// Colour channels only: the JPEG has no alpha.
int ColourDifference(const PF_BaseImage& a, const PF_BaseImage& b, int x, int y)
{
    // The largest difference of a single channel, not the sum: (10, 3, 7) counts as 10.
    int most = 0;
    for (int c = 1; c < 4; ++c)
        most = std::max(most, std::abs(a.PixelAddress(x, y)[c] - b.PixelAddress(x, y)[c]));
    return most;
}

}  // namespace

// The pictures have other proportions than the documents on purpose. The longer side of the
// document becomes 512 and the other follows: 1920 x 1080 gives 1080 * 512 / 1920 = 288, although
// the picture is square.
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
    // The extension of the path selects the format, and one that no writer knows comes back as -8.
    EXPECT_EQ(doc.WriteThumbnail(TempName("thumbnail.xyz").c_str(), image.get(), 64, 400, 0, 0), -8);
    std::remove(path.c_str());
}

TEST(ZavoDocThumbnail, Base64IsAStandardPaddedJpeg)
{
    ZavoDoc doc;
    doc.fWidth = 1920;
    doc.fHeight = 1080;
    auto image = Picture(200, 100);
    // The picture itself is valid here, so the empty result comes from the document alone. The
    // same call succeeds below once a layer is added.
    EXPECT_TRUE(doc.EncodeThumbnailAsBase64(image.get()).IsEmpty()) << "a document without layers has none";

    doc.AddLayer(new TestLayer);
    const std::string encoded = doc.EncodeThumbnailAsBase64(image.get()).Buffer();
    ASSERT_FALSE(encoded.empty());
    // Padding fills the text up to whole groups of four characters.
    EXPECT_EQ(encoded.size() % 4, 0u);
    EXPECT_EQ(encoded.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
              std::string::npos);
    const std::string text = TempName("thumbnail.b64");
    const std::string jpeg = TempName("decoded.jpg");
    ASSERT_TRUE(DecodeBase64(encoded, text, jpeg));
    EXPECT_EQ(Identify(jpeg), "512 288 JPEG");
    std::remove(text.c_str());
    std::remove(jpeg.c_str());

    // The document has its layer by now, so this empty result comes from the image, which was
    // never initialized.
    PF_BaseImage empty;
    EXPECT_TRUE(doc.EncodeThumbnailAsBase64(&empty).IsEmpty());
}

TEST(ZavoDocThumbnail, SettingOfZeroMeans512)
{
    // The setting is shared by the whole process. It is put back before the first assertion that
    // could end the test early, or later tests would run with zero.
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

// An image the JPEG writer cannot take (8 bits a pixel) gives way to a render of
// the current frame, on the saving thread, whichever thread that is.
TEST(ZavoDocThumbnail, AnImageTheWriterCannotTakeGivesARenderOfTheFrame)
{
    ZavoDoc doc;
    doc.fWidth = 640;
    doc.fHeight = 360;
    doc.fBackCol = rgb_color{40, 90, 160, 255};
    doc.AddLayer(FilledSquareLayer("Square", rgb_color{220, 30, 30, 255}, 0.25f));
    PF_BaseImage grey;
    ASSERT_EQ(grey.Initialize(64, 64, 8), 0);
    // The size the thumbnail must have: 640 x 360 brought to 512 gives 360 * 512 / 640 = 288. One
    // reference serves both rounds.
    const auto reference = RenderFrame(doc, 512, 288);

    for (bool worker : {false, true}) {
        SCOPED_TRACE(worker ? "saved on a worker thread" : "saved on the test's thread");
        const std::string path = TempName(worker ? "worker.zavoproj" : "main.zavoproj");
        // Starts as a failure code, so a save that never ran is not taken for a success.
        int saved = -1;
        const auto save = [&] { saved = doc.Save(path.c_str(), 3, nullptr, true, &grey, 0, true, false); };
        if (worker)
            std::thread(save).join();
        else
            save();
        ASSERT_EQ(saved, 0);
        const auto thumbnail = StoredThumbnail(path);
        std::remove(path.c_str());
        ASSERT_TRUE(thumbnail);
        ASSERT_EQ(thumbnail->fWidth, 512);
        ASSERT_EQ(thumbnail->fHeight, 288);

        // The square sits in the middle on the document's background.
        const uint8_t* middle = thumbnail->PixelAddress(256, 144);
        // The square is (220, 30, 30); the bounds leave 30 to 40 levels for what JPEG coding
        // changes.
        EXPECT_GT(middle[1], 190);
        EXPECT_LT(middle[2], 70);
        EXPECT_LT(middle[3], 70);
        EXPECT_LE(ColourDifference(*thumbnail, *reference, 0, 0), 6);
        EXPECT_NEAR(thumbnail->PixelAddress(5, 5)[3], 160, 6);
        // And it is the software render of that frame, give or take the JPEG coding.
        long total = 0;
        int most = 0;
        for (int y = 0; y < 288; ++y)
            for (int x = 0; x < 512; ++x) {
                const int difference = ColourDifference(*thumbnail, *reference, x, y);
                total += difference;
                most = std::max(most, difference);
            }
        // The mean catches a shift of the whole picture, the largest single difference a misplaced
        // square. The latter bound is wide because JPEG errors gather at hard edges.
        EXPECT_LT(static_cast<double>(total) / (512.0 * 288.0), 2.0);
        EXPECT_LT(most, 64);
    }
}
