// The colour effects a still picture's metadata asks for, and the toon effect,
// checked against a Python reference written from their description.
#include "imagelayertestsupport.h"

#include "pf_imageops.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

struct Rgba {
    int r, g, b, a;
};

std::vector<Rgba> Pixels(const PF_image& image)
{
    std::vector<Rgba> out;
    for (int y = 0; y < image.fHeight; ++y)
        for (int x = 0; x < image.fWidth; ++x) {
            const uint32_t p = PixelAt(image, x, y);
            out.push_back({static_cast<int>((p >> 8) & 255), static_cast<int>((p >> 16) & 255),
                           static_cast<int>(p >> 24), static_cast<int>(p & 255)});
        }
    return out;
}

// A picture of w x h with colours spread over the whole range and, when asked,
// alpha falling from 255 towards the bottom right.
std::string WriteSpread(const ScratchFolder& folder, const std::string& name, int w, int h, bool translucent)
{
    PF_BaseImage image;
    EXPECT_EQ(image.Initialize(w, h, 32), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const auto c = [](int v) { return static_cast<uint8_t>(v % 256); };
            const uint8_t alpha = translucent ? c(255 - 3 * (x + y)) : 255;
            reinterpret_cast<uint32_t*>(image.fPixels + static_cast<size_t>(y) * image.fRowBytes)[x] =
                PF_image::PixelValue32(rgb_color{c(20 + 13 * x), c(40 + 17 * y), c(7 * x * y), alpha});
        }
    const std::string path = folder.File(name);
    EXPECT_EQ(PF_ImageIo::SaveImage(path.c_str(), &image), 0);
    return path;
}

std::string WriteUniform(const ScratchFolder& folder, const std::string& name, rgb_color colour)
{
    PF_BaseImage image;
    EXPECT_EQ(image.Initialize(9, 7, 32), 0);
    PF_ImageOps::Clear(&image, colour);
    const std::string path = folder.File(name);
    EXPECT_EQ(PF_ImageIo::SaveImage(path.c_str(), &image), 0);
    return path;
}

// A gray picture of blocks lighter and darker than the toon thresholds and a
// ramp through all of them, and, when asked, alpha falling to the right.
std::string WriteGrayBlocks(const ScratchFolder& folder, const std::string& name, bool translucent)
{
    PF_BaseImage image;
    EXPECT_EQ(image.Initialize(30, 24, 32), 0);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 30; ++x) {
            int v = 200;
            if (x >= 4 && x < 12 && y >= 4 && y < 12)
                v = 60;
            else if (x >= 16 && x < 24 && y >= 6 && y < 14)
                v = 20;
            else if (y >= 17)
                v = 8 * x;
            const uint8_t g = static_cast<uint8_t>(v);
            const uint8_t alpha = translucent ? static_cast<uint8_t>(255 - 7 * x) : 255;
            reinterpret_cast<uint32_t*>(image.fPixels + static_cast<size_t>(y) * image.fRowBytes)[x] =
                PF_image::PixelValue32(rgb_color{g, g, g, alpha});
        }
    const std::string path = folder.File(name);
    EXPECT_EQ(PF_ImageIo::SaveImage(path.c_str(), &image), 0);
    return path;
}

std::vector<Rgba> Load(const std::string& path, const char* key, const char* value, ZavoDoc* doc)
{
    ImageLayer layer;
    if (key)
        layer.fMetadata.Set(key, value);
    layer.fImagePath = PF_Path(path.c_str());
    EXPECT_EQ(layer.LoadImage(32, doc), 0);
    return Pixels(*layer.Image());
}

// The reference's answer for `pixels` of width w.
std::vector<Rgba> Reference(const ScratchFolder& folder, const std::vector<Rgba>& pixels, int w,
                            const std::string& effect)
{
    const std::string in = folder.File("ref-in.raw"), out = folder.File("ref-out.raw");
    {
        std::ofstream file(in, std::ios::binary);
        file << w << " " << pixels.size() / static_cast<size_t>(w) << "\n";
        for (const Rgba& p : pixels)
            for (int c : {p.r, p.g, p.b, p.a})
                file.put(static_cast<char>(c));
    }
    const std::string python = access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
    const std::string command = python + " '" + ZAVO_SOURCE_DIR +
                                "/tests/Shared/LibZavo/lib_zavo/layers/image/imagelayer_effects_ref.py' '" + in + "' '" +
                                out + "' " + effect;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream file(out, std::ios::binary);
    std::string header;
    std::getline(file, header);
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::vector<Rgba> result;
    for (size_t i = 0; i + 3 < bytes.size(); i += 4)
        result.push_back({bytes[i], bytes[i + 1], bytes[i + 2], bytes[i + 3]});
    return result;
}

void ExpectClose(const std::vector<Rgba>& got, const std::vector<Rgba>& want, int tolerance)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(got[i].r, want[i].r, tolerance);
        EXPECT_NEAR(got[i].g, want[i].g, tolerance);
        EXPECT_NEAR(got[i].b, want[i].b, tolerance);
        ASSERT_EQ(got[i].a, want[i].a);  // alpha is never touched
    }
}

}  // namespace

TEST(ImageLayerEffects, AutomaticLevelsMatchTheReference)
{
    ScratchFolder folder;
    ZavoDoc doc;
    doc.fHeight = 100;
    struct Case {
        const char* name;
        std::string path;
        int width;
    };
    const Case cases[] = {
        {"spread", WriteSpread(folder, "spread.png", 17, 13, false), 17},
        {"translucent", WriteSpread(folder, "translucent.png", 17, 13, true), 17},
        // One gray level: nothing lies between the percentiles, so the top is 255.
        {"uniform", WriteUniform(folder, "uniform.png", rgb_color{120, 90, 150, 255}), 9},
        {"black", WriteUniform(folder, "black.png", rgb_color{0, 0, 0, 255}), 9},
        {"white", WriteUniform(folder, "white.png", rgb_color{255, 255, 255, 255}), 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Rgba> plain = Load(c.path, nullptr, nullptr, &doc);
        const std::vector<Rgba> levelled = Load(c.path, "ImgEffect_EQ", "true", &doc);
        ExpectClose(levelled, Reference(folder, plain, c.width, "levels"), 0);
    }
    // Off when the value is false.
    const std::vector<Rgba> plain = Load(cases[0].path, nullptr, nullptr, &doc);
    ExpectClose(Load(cases[0].path, "ImgEffect_EQ", "false", &doc), plain, 0);
}

TEST(ImageLayerEffects, ShadowCorrectionMatchesTheReference)
{
    ScratchFolder folder;
    ZavoDoc doc;
    doc.fHeight = 100;
    const std::string path = WriteSpread(folder, "spread.png", 17, 13, true);
    const std::vector<Rgba> plain = Load(path, nullptr, nullptr, &doc);
    // The number is read as "%f" reads it in the C locale, under any user locale.
    struct Case {
        const char* value;
        const char* amount;  // what the reference is given; null: the picture stays as it is
    };
    for (const Case& c : {Case{"1.5", "1.5"}, Case{" 3.25", "3.25"}, Case{"2.0e0x", "2"}, Case{"1.0", nullptr},
                          Case{"1,5", nullptr}, Case{"0.5", nullptr}, Case{"bright", nullptr}}) {
        SCOPED_TRACE(c.value);
        const std::vector<Rgba> corrected = Load(path, "ImgEffect_ShadowCorrection", c.value, &doc);
        if (!c.amount)
            ExpectClose(corrected, plain, 0);
        else  // the composite rounds two products, the reference their sum
            ExpectClose(corrected, Reference(folder, plain, 17, std::string("shadows ") + c.amount), 1);
    }
}

// Levels, shadows and gray run in that order; a layer showing the same file
// without effects keeps the file's colours, although the image cache shares it.
TEST(ImageLayerEffects, EffectsRunInOrderOnAPrivateCopy)
{
    ScratchFolder folder;
    ZavoDoc doc;
    doc.fHeight = 100;
    const std::string path = WriteSpread(folder, "spread.png", 17, 13, false);
    ImageLayer shared;
    shared.fImagePath = PF_Path(path.c_str());
    ASSERT_EQ(shared.LoadImage(32, &doc), 0);
    const std::vector<Rgba> plain = Pixels(*shared.Image());

    ImageLayer all;
    all.fImagePath = PF_Path(path.c_str());
    all.fMetadata.Set("ImgEffect_EQ", "true");
    all.fMetadata.Set("ImgEffect_ShadowCorrection", "2");
    all.fMetadata.Set("ImgEffect_BW", "true");
    ASSERT_EQ(all.LoadImage(32, &doc), 0);

    std::vector<Rgba> want = Reference(folder, Reference(folder, plain, 17, "levels"), 17, "shadows 2");
    for (Rgba& p : want) {
        const int g = (40 * p.r + 40 * p.g + 20 * p.b) / 100;
        p = {g, g, g, p.a};
    }
    ExpectClose(Pixels(*all.Image()), want, 1);
    ExpectClose(Pixels(*shared.Image()), plain, 0);
    ImageLayer later;
    later.fImagePath = PF_Path(path.c_str());
    ASSERT_EQ(later.LoadImage(32, &doc), 0);
    ExpectClose(Pixels(*later.Image()), plain, 0);
}

// The toon effect of a gray picture, whose colour keeps no saturation to add:
// smoothing, edges through the threshold table, dark and black colours, and
// the lightness, multiplied together.
TEST(ImageLayerEffects, ToonOfAGrayPictureMatchesTheReference)
{
    ScratchFolder folder;
    const std::string opaque = WriteGrayBlocks(folder, "blocks.png", false);
    const std::string translucent = WriteGrayBlocks(folder, "faded.png", true);
    struct Case {
        const char* name;
        const std::string& path;
        int minEdge, maxEdge, gray, black, lightness;
    };
    const Case cases[] = {
        {"defaults", opaque, 216, 220, 96, 32, 0},
        {"ramp of edges, lighter", opaque, 100, 180, 96, 32, 25},
        {"one edge level, darker", opaque, 150, 150, 70, 50, -40},
        {"no edge table", opaque, 0, 0, 96, 32, 10},
        {"translucent", translucent, 100, 180, 96, 32, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Rgba> plain = Load(c.path, nullptr, nullptr, nullptr);
        ImageLayer layer;
        layer.fImagePath = PF_Path(c.path.c_str());
        layer.SetToonEffect(true, c.minEdge, c.maxEdge, c.gray, c.black, 0, c.lightness, 0);
        ASSERT_EQ(layer.LoadImage(32, nullptr), 0);
        const std::string arguments = "toon " + std::to_string(c.minEdge) + " " + std::to_string(c.maxEdge) + " " +
                                      std::to_string(c.gray) + " " + std::to_string(c.black) + " " +
                                      std::to_string(c.lightness);
        ExpectClose(Pixels(*layer.Image()), Reference(folder, plain, 30, arguments), 0);
    }
}

// A preview of the toon effect, running when the layer's source changes, shows
// the new picture as a toon, not the picture it began on.
TEST(ImageLayerEffects, AToonPreviewFollowsANewSource)
{
    ScratchFolder folder;
    const std::string first = WritePicture(folder, "first.png", 16, 12);
    const std::string second = WriteSpread(folder, "second.png", 17, 13, false);
    ImageLayer expected;
    expected.SetToonEffect(true, 216, 220, 96, 32, 60, 0, 6);
    expected.SetSourceImage(second.c_str());
    ASSERT_EQ(expected.LoadImage(32, nullptr), 0);

    ImageLayer previewed;
    previewed.SetToonEffect(true, 216, 220, 96, 32, 60, 0, 6);
    previewed.fToonPreview = true;  // as the layer settings dialog begins one
    previewed.SetSourceImage(first.c_str());
    ASSERT_EQ(previewed.LoadImage(32, nullptr), 0);
    previewed.SetSourceImage(second.c_str());
    ASSERT_EQ(previewed.LoadImage(32, nullptr), 0);
    ExpectClose(Pixels(*previewed.Image()), Pixels(*expected.Image()), 0);
    previewed.EndToonPreview();
}

// A picture gone while its toon is previewed shows the placeholder, and new
// toon settings leave it so: the preview's smoothing of the gone picture is
// not laid over it.
TEST(ImageLayerEffects, AToonPreviewOfAPictureGoneKeepsThePlaceholder)
{
    ScratchFolder folder;
    const std::string path = WriteSpread(folder, "gone.png", 17, 13, false);
    ImageLayer expected;
    expected.SetToonEffect(true, 216, 220, 96, 32, 60, 0, 6);
    expected.fImagePath = PF_Path(folder.File("never.png").c_str());
    ASSERT_NE(expected.LoadImage(32, nullptr), 0);

    ImageLayer previewed;
    previewed.SetToonEffect(true, 216, 220, 96, 32, 60, 0, 6);
    previewed.fToonPreview = true;  // as the layer settings dialog begins one
    previewed.SetSourceImage(path.c_str());
    ASSERT_EQ(previewed.LoadImage(32, nullptr), 0);
    ASSERT_EQ(std::remove(path.c_str()), 0);
    previewed.UnloadImage();
    ASSERT_NE(previewed.LoadImage(32, nullptr), 0);
    ExpectClose(Pixels(*previewed.Image()), Pixels(*expected.Image()), 0);
    previewed.SetToonEffect(true, 100, 220, 96, 32, 60, 0, 6);
    ASSERT_TRUE(previewed.Image()->fPixels);
    ExpectClose(Pixels(*previewed.Image()), Pixels(*expected.Image()), 0);
    previewed.EndToonPreview();
}
