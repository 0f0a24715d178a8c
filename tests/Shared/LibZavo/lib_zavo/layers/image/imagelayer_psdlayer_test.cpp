// Photoshop layers set up from the file's structure, their pixels decoded when
// first needed: placed, sized, saved and rendered as layers loaded at once,
// decoded once however many threads ask, held to ImageMagick's reading of the
// same layer, and a bad file still reported.
#include "imagelayertestsupport.h"
#include "imagelayeralerts.h"
#include "pf_alert.h"
#include "pf_imagecache.h"
#include "pf_imageops.h"
#include "pf_psdlayeridentifier.h"
#include "pf_psdreader.h"
#include "pf_psdwriter.h"
#include "xgraphics.h"
#include "zavodoc.h"
#include "zavorenderoptions.h"

#include <sys/time.h>

#include <array>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <latch>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int kCanvasWidth = 80;
constexpr int kCanvasHeight = 60;

struct LayerPaint {
    const char* name;
    uint8_t opacity;
    std::function<rgb_color(int x, int y)> colour;  // canvas pixel; alpha 0 leaves it clear
};

// Colours that differ from pixel to pixel, so that any shift shows.
rgb_color Pattern(int x, int y, uint8_t alpha)
{
    return rgb_color{static_cast<uint8_t>(x * 3), static_cast<uint8_t>(y * 4), static_cast<uint8_t>(x + y), alpha};
}

const std::vector<LayerPaint>& Paints()
{
    static const std::vector<LayerPaint> paints = {
        {"Square", 255, [](int x, int y) { return Pattern(x, y, x >= 30 && x < 50 && y >= 15 && y < 25 ? 255 : 0); }},
        {"Soft", 255,
         [](int x, int y) { return Pattern(x, y, x >= 5 && x < 40 && y >= 5 && y < 30 ? (x * 7 + y) % 256 : 0); }},
        {"Faded", 128, [](int x, int y) { return Pattern(x, y, x >= 60 && y >= 40 ? 255 : 0); }},
        {"Full", 255, [](int x, int y) { return Pattern(x, y, 255); }},
        {"Empty", 255, [](int, int) { return rgb_color{0, 0, 0, 0}; }},
    };
    return paints;
}

// A Photoshop file of the painted layers, written as the program writes them,
// the paint moved `shift` pixels to the right; its time a minute ago, so that
// nobody waits for it to be finished.
void WritePsd(const std::string& path, int shift = 0, const std::vector<LayerPaint>& paints = Paints())
{
    PF_PsdWriter writer;
    ASSERT_EQ(writer.Create(path.c_str(), kCanvasWidth, kCanvasHeight), 0);
    for (size_t i = 0; i < paints.size(); ++i)
        writer.WriteLayerInfo(paints[i].name, "norm", paints[i].opacity, static_cast<int>(i) + 1);
    for (const LayerPaint& paint : paints) {
        PF_BaseImage image;
        ASSERT_EQ(image.Initialize(kCanvasWidth, kCanvasHeight, 32), 0);
        for (int y = 0; y < kCanvasHeight; ++y)
            for (int x = 0; x < kCanvasWidth; ++x)
                reinterpret_cast<uint32_t*>(image.fPixels + static_cast<size_t>(y) * image.fRowBytes)[x] =
                    PF_image::PixelValue32(paint.colour(x - shift, y));
        for (int channel = -1; channel <= 2; ++channel)
            writer.WriteCompressedChannel(&image, channel);
        ++writer.fChannelLayer;
    }
    ASSERT_EQ(writer.Finish(), 0);
    const timeval before[2] = {{time(nullptr) - 60, 0}, {time(nullptr) - 60, 0}};
    ASSERT_EQ(utimes(path.c_str(), before), 0);
}

// The source text the insert-object dialog gives layer `index` of the file.
std::string LayerSource(const std::string& path, int index)
{
    PF_PsdReader reader;
    EXPECT_EQ(reader.Open(path.c_str()), 0);
    PF_PsdLayerIdentifier identifier;
    identifier.fLayerID = reader.fPSD->fLayers[static_cast<size_t>(index)].fLayerID;
    identifier.fFullName = reader.FullLayerName(index);
    identifier.fName = reader.LayerName(index);
    identifier.fIndex = index;
    return path + "*" + identifier.ToString().Buffer() + "*";
}

// A document of the canvas's size, with a key the placement moves.
struct Scene {
    Scene()
    {
        doc.fWidth = kCanvasWidth;
        doc.fHeight = kCanvasHeight;
        path = folder.File("art.psd");
        WritePsd(path);
    }
    // A layer of the document showing `source`, set up through SetSourceImage.
    ImageLayer* Prepared(const std::string& source)
    {
        auto* layer = Added();
        layer->SetSourceImage(source.c_str());
        return layer;
    }
    // The same, loaded at once: the source installed and every pixel read.
    ImageLayer* Loaded(const std::string& source, int* code = nullptr)
    {
        auto* layer = Added();
        const size_t star = source.rfind('*', source.size() - 2);
        layer->fImagePath = PF_Path(source.substr(0, star).c_str());
        layer->fPSDLayerIdentifier = source.substr(star + 1, source.size() - star - 2).c_str();
        const int result = layer->LoadImage(32, &doc);
        if (code)
            *code = result;
        return layer;
    }
    ImageLayer* Added()
    {
        auto* layer = new ImageLayer;
        doc.AddLayer(layer);
        layer->fSamplingMode = 0;
        layer->fTranslation.SetValue(12, PF_Vector3(0.25f, -0.5f, 0.0f));
        return layer;
    }

    ScratchFolder folder;
    std::string path;
    ZavoDoc doc;
};

// The picture's pixels, copied out of the image cache.
void CopyPixels(const ImageLayer& layer, PF_BaseImage& copy)
{
    const PF_BaseImage& image = *layer.Image();
    ASSERT_NE(image.fPixels, nullptr);
    ASSERT_EQ(copy.Initialize(image.fWidth, image.fHeight, 32), 0);
    PF_ImageOps::Blit(&image, &copy, 0, 0);
}

bool SamePixels(const PF_image& a, const PF_image& b)
{
    if (a.fWidth != b.fWidth || a.fHeight != b.fHeight)
        return false;
    for (int y = 0; y < a.fHeight; ++y)
        for (int x = 0; x < a.fWidth; ++x)
            if (PixelAt(a, x, y) != PixelAt(b, x, y))
                return false;
    return true;
}

// Where two texts first differ, with a little of what follows.
std::string FirstDifference(const std::string& a, const std::string& b)
{
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    if (at == a.size() && at == b.size())
        return "";
    return a.substr(at, 60) + " <> " + b.substr(at, 60);
}

// The saved form, apart from what makes each layer its own.
std::string SavedSetUp(ImageLayer& layer)
{
    const PF_String uuid = layer.fUUID;
    const auto random = layer.fRandomNum;
    layer.fUUID = "uuid";
    layer.fRandomNum = 1;
    const std::string json = LayerJSON(layer);
    layer.fUUID = uuid;
    layer.fRandomNum = random;
    return json;
}

void ExpectSameSetUp(ImageLayer& prepared, ImageLayer& loaded)
{
    EXPECT_STREQ(prepared.fPSDLayerIdentifier.Buffer(), loaded.fPSDLayerIdentifier.Buffer());
    EXPECT_EQ(prepared.fWidth, loaded.fWidth);
    EXPECT_EQ(prepared.fHeight, loaded.fHeight);
    EXPECT_EQ(prepared.fModificationDate, loaded.fModificationDate);
    EXPECT_EQ(FirstDifference(SavedSetUp(prepared), SavedSetUp(loaded)), "");
    for (int frame : {0, 12, 30}) {
        const PF_Vector3 a = prepared.fTranslation.GetValue(frame), b = loaded.fTranslation.GetValue(frame);
        EXPECT_EQ(a.x, b.x) << frame;
        EXPECT_EQ(a.y, b.y) << frame;
    }
}

// Renders `layer` at the document's frame onto an opaque white frame of the document's size.
void RenderLayer(ZavoDoc& doc, ImageLayer* layer, PF_BaseImage& frame)
{
    ASSERT_EQ(frame.Initialize(doc.fWidth, doc.fHeight, 32), 0);
    PF_ImageOps::Clear(&frame, rgb_color{255, 255, 255, 255});
    PF_BaseImage work, quality;
    ASSERT_EQ(work.Initialize(doc.fWidth, doc.fHeight, 32), 0);
    ZavoRenderOptions options;
    options.antialiasing = true;
    options.qualityImage = &quality;
    XGraphics g;
    g.SetViewMode(2);
    ASSERT_EQ(g.AttachToImage(&frame), 0);
    g.ResetTransformMatrix();
    g.BeginDraw();
    layer->RenderMe(&doc, &g, &frame, &work, 0, &options);
    g.EndDraw();
}

}  // namespace

TEST(ImageLayerPhotoshop, LayersAreSetUpFromTheFileAndDecodedWhenFirstNeeded)
{
    Scene scene;
    for (int index = 0; index < static_cast<int>(Paints().size()); ++index) {
        SCOPED_TRACE(Paints()[static_cast<size_t>(index)].name);
        const std::string source = LayerSource(scene.path, index);
        ImageLayer* prepared = scene.Prepared(source);
        EXPECT_EQ(prepared->Image()->fPixels, nullptr);  // nothing decoded yet
        const int width = prepared->PixelWidth(), height = prepared->PixelHeight();
        EXPECT_GT(prepared->fHeight, 0.0f);
        EXPECT_STREQ(prepared->DisplayName().Buffer(), Paints()[static_cast<size_t>(index)].name);

        ASSERT_EQ(prepared->LoadImage(32, &scene.doc), 0);
        PF_BaseImage decoded;
        CopyPixels(*prepared, decoded);
        EXPECT_EQ(decoded.fWidth, width);
        EXPECT_EQ(decoded.fHeight, height);
        const std::string saved = SavedSetUp(*prepared);
        prepared->UnloadImage();  // the next load decodes the file again, not the cache's copy

        ImageLayer* loaded = scene.Loaded(source);
        EXPECT_TRUE(SamePixels(decoded, *loaded->Image()));
        ExpectSameSetUp(*prepared, *loaded);
        EXPECT_EQ(FirstDifference(saved, SavedSetUp(*prepared)), "");  // decoding changed nothing saved
    }
}

// ImageMagick reads each layer at its bounds; the layer's picture starts where
// its (trimmed) bounds start. Layers at full opacity: what ImageMagick makes of
// a layer's opacity is its own affair.
TEST(ImageLayerPhotoshop, DecodedPixelsAreImageMagicksReadingOfTheLayer)
{
    Scene scene;
    for (int index = 0; index < static_cast<int>(Paints().size()); ++index) {
        const LayerPaint& paint = Paints()[static_cast<size_t>(index)];
        if (paint.opacity != 255)
            continue;
        SCOPED_TRACE(paint.name);
        ImageLayer* layer = scene.Prepared(LayerSource(scene.path, index));
        ASSERT_EQ(layer->LoadImage(32, &scene.doc), 0);
        const std::string raw = scene.folder.File("layer.rgba");
        const std::string command = "convert '" + scene.path + "[" + std::to_string(index + 1) +
                                    "]' -depth 8 rgba:'" + raw + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        std::ifstream in(raw, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_EQ(bytes.size(), static_cast<size_t>(kCanvasWidth * kCanvasHeight * 4));
        const PF_BaseImage& picture = *layer->Image();
        int compared = 0;
        for (int y = 0; y < picture.fHeight; ++y) {
            for (int x = 0; x < picture.fWidth; ++x) {
                const int cx = layer->fPSDLayerBounds.left + x, cy = layer->fPSDLayerBounds.top + y;
                const uint32_t ours = PixelAt(picture, x, y);
                if (cx >= kCanvasWidth || cy >= kCanvasHeight) {
                    EXPECT_EQ(ours & 255, 0u) << x << ", " << y;  // the column and row beyond the bounds
                    continue;
                }
                const auto* theirs = reinterpret_cast<const uint8_t*>(bytes.data()) +
                                     (static_cast<size_t>(cy) * kCanvasWidth + static_cast<size_t>(cx)) * 4;
                const uint32_t alpha = theirs[3];
                ASSERT_EQ(ours & 255, alpha) << x << ", " << y;
                if (alpha != 0) {
                    ASSERT_EQ(ours, PF_image::PixelValue32(rgb_color{theirs[0], theirs[1], theirs[2], theirs[3]}))
                        << x << ", " << y;
                }
                ++compared;
            }
        }
        EXPECT_GT(compared, 0);
    }
}

TEST(ImageLayerPhotoshop, PreparedLayersRenderAsLayersLoadedAtOnce)
{
    Scene scene;
    for (int index : {0, 1, 2}) {
        SCOPED_TRACE(Paints()[static_cast<size_t>(index)].name);
        const std::string source = LayerSource(scene.path, index);
        ImageLayer* prepared = scene.Prepared(source);
        scene.doc.SetCurFrame(12, false, kMuteHonoured);
        PF_BaseImage lazily, atOnce;
        RenderLayer(scene.doc, prepared, lazily);
        prepared->UnloadImage();
        ImageLayer* loaded = scene.Loaded(source);
        RenderLayer(scene.doc, loaded, atOnce);
        EXPECT_TRUE(SamePixels(lazily, atOnce));
        scene.doc.SetCurFrame(0, false, kMuteHonoured);
    }
}

// Render threads each take the layer's lock and ask for its picture before they
// draw from it; here they ask at once, and one of them decodes for all.
TEST(ImageLayerPhotoshop, ThreadsAskingAtOnceShareOneDecodeOfTheLayer)
{
    Scene scene;
    const std::string source = LayerSource(scene.path, 1);
    PF_BaseImage expected;
    {
        ImageLayer* loaded = scene.Loaded(source);
        CopyPixels(*loaded, expected);
        loaded->UnloadImage();
    }
    ImageLayer* prepared = scene.Prepared(source);
    ASSERT_EQ(prepared->Image()->fPixels, nullptr);
    const size_t entries = PF_ImageCache::Instance()->EntryCount();
    constexpr int kThreads = 6;
    std::vector<PF_BaseImage> seen(kThreads);
    std::vector<int> codes(kThreads, -1);
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            codes[static_cast<size_t>(i)] = prepared->LoadImage(32, &scene.doc);
            CopyPixels(*prepared, seen[static_cast<size_t>(i)]);
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int i = 0; i < kThreads; ++i) {
        EXPECT_EQ(codes[static_cast<size_t>(i)], 0);
        EXPECT_TRUE(SamePixels(seen[static_cast<size_t>(i)], expected));
    }
    EXPECT_EQ(PF_ImageCache::Instance()->EntryCount(), entries + 1);
}

namespace {

std::atomic<int> gAlerts{0};

int CountAlert(PF_AlertInfo&)
{
    ++gAlerts;
    return 0;
}

// The alert hook and the setting that allows Photoshop alerts, for one test.
struct AlertCounter {
    AlertCounter() : old(PF_SetAlertHook(CountAlert))
    {
        gAlerts = 0;
        ImageLayerAlerts::gAllowPSDAlerts = true;
    }
    ~AlertCounter()
    {
        PF_SetAlertHook(old);
        ImageLayerAlerts::gAllowPSDAlerts = false;
    }
    PF_AlertHook old;
};

// The file with the first channel of layer `index` marked zip-compressed: the
// file still opens, but that layer cannot be read.
std::string Damaged(const std::string& good, int index)
{
    PF_PsdReader reader;
    EXPECT_EQ(reader.Open(good.c_str()), 0);
    const int64_t at = reader.fPSD->fLayers[static_cast<size_t>(index)].fChannelDataPos;
    std::ifstream in(good, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    bytes[static_cast<size_t>(at) + 1] = 2;
    return bytes;
}

void Overwrite(const std::string& path, const std::string& bytes, int secondsLater)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    const timeval now[2] = {{time(nullptr) + secondsLater, 0}, {time(nullptr) + secondsLater, 0}};
    ASSERT_EQ(utimes(path.c_str(), now), 0);
}

}  // namespace

TEST(ImageLayerPhotoshop, BadFilesAreReportedWhenSetUpOrWhenFirstDecoded)
{
    Scene scene;
    AlertCounter alerts;
    const std::string source = LayerSource(scene.path, 0);
    const std::string good = [&] {
        std::ifstream in(scene.path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }();

    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {{"no layers section", "8BPS but nothing more"}, {"zip-compressed layer", Damaged(scene.path, 0)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Overwrite(scene.path, c.bytes, 0);
        gAlerts = 0;
        ImageLayer* layer = scene.Prepared(source);
        EXPECT_EQ(gAlerts, 1);  // at once, as before
        ASSERT_NE(layer->Image()->fPixels, nullptr);  // the placeholder
        EXPECT_EQ(layer->PixelWidth(), 64);
    }

    // Damaged after it was set up: the first decode reports it and shows the placeholder.
    Overwrite(scene.path, good, 0);
    gAlerts = 0;
    ImageLayer* layer = scene.Prepared(source);
    EXPECT_EQ(gAlerts, 0);
    EXPECT_EQ(layer->Image()->fPixels, nullptr);
    Overwrite(scene.path, Damaged(scene.path, 0), 10);
    EXPECT_EQ(layer->LoadImage(32, &scene.doc), -5);
    EXPECT_EQ(gAlerts, 1);
    EXPECT_EQ(layer->PixelWidth(), 64);
}

TEST(ImageLayerPhotoshop, ChangedFilesAreSetUpAgainWhenDecoded)
{
    Scene scene;
    const std::string source = LayerSource(scene.path, 0);
    ImageLayer* layer = scene.Prepared(source);
    EXPECT_TRUE(layer->UpdateExternalDependencies(true));  // a prepared picture counts as loaded
    EXPECT_EQ(layer->PixelWidth(), -1);
    ASSERT_EQ(layer->LoadImage(32, &scene.doc), 0);
    ExpectSameSetUp(*layer, *scene.Loaded(source));

    // Moved in the file before its pixels were first needed: placed anew, the keys following.
    ImageLayer* moved = scene.Prepared(source);
    const PF_Rect first = moved->fPSDLayerBounds;
    const PF_Vector3 atTwelve = moved->fTranslation.GetValue(12);
    WritePsd(scene.path, 5);
    const timeval later[2] = {{time(nullptr) + 10, 0}, {time(nullptr) + 10, 0}};
    ASSERT_EQ(utimes(scene.path.c_str(), later), 0);
    ASSERT_EQ(moved->LoadImage(32, &scene.doc), 0);
    EXPECT_EQ(moved->fPSDLayerBounds.left, first.left + 5);
    EXPECT_NEAR(moved->fTranslation.GetValue(12).x, atTwelve.x + 2.0f * 5 / kCanvasHeight, 1e-5);
}

// The file with layer 0's record rectangle replaced, as top, left, bottom, right.
std::string WithFirstRectangle(const std::string& good, const std::array<int32_t, 4>& sides)
{
    std::ifstream in(good, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t record = bytes.find("8BIMnorm");  // after the rectangle, 4 channels and their lengths
    EXPECT_NE(record, std::string::npos);
    size_t at = record - 16 - 2 - 4 * 6;
    for (const int32_t side : sides)
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes[at++] = static_cast<char>((static_cast<uint32_t>(side) >> shift) & 255);
    return bytes;
}

// A record's rectangle is read as the file holds it: inside out, or from one
// end of the int range to the other, it places the layer without wrapping.
TEST(ImageLayerPhotoshop, RectanglesAtTheEndsOfTheIntRangePlaceTheLayerWithoutWrapping)
{
    const struct {
        const char* name;
        std::array<int32_t, 4> sides;
        bool trim;
        bool placed;
    } cases[] = {
        {"inside out, trimmed", {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN}, true, true},
        {"inside out, as recorded", {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN}, false, true},
        {"end to end", {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene;
        const std::string source = LayerSource(scene.path, 0);
        Overwrite(scene.path, WithFirstRectangle(scene.path, c.sides), -60);
        ImageLayer* layer = scene.Added();
        layer->fPSDTrimAlpha = c.trim;
        layer->SetSourceImage(source.c_str());
        layer->LoadImage(32, &scene.doc);
        ASSERT_NE(layer->Image()->fPixels, nullptr);
        EXPECT_TRUE(std::isfinite(layer->fWidth) && std::isfinite(layer->fHeight));
        if (c.placed) {  // an empty layer has no size
            EXPECT_EQ(layer->fWidth, 0.0f);
            EXPECT_EQ(layer->fHeight, 0.0f);
        } else {
            EXPECT_EQ(layer->PixelWidth(), 64);  // the placeholder
        }
        const PF_Vector3 at = layer->fTranslation.GetValue(0);
        EXPECT_TRUE(std::isfinite(at.x) && std::isfinite(at.y));
    }
}

// The layer settings and the insert-object dialog name a Photoshop layer as
// "file*identifier*"; a star of the folder or of the layer's name is no separator.
TEST(ImageLayerPhotoshop, StarsInFoldersAndLayerNamesDoNotSplitTheSource)
{
    const struct {
        const char* folder;
        const char* layer;
    } cases[] = {{"plain", "Sky*"}, {"plain", "Logo *new*"}, {"a*b", "Square"}, {"c*d", "Hat*"}};
    ScratchFolder scratch;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + " / " + c.layer);
        const std::string folder = scratch.File(c.folder);
        std::filesystem::create_directories(folder);
        const std::string path = folder + "/art.psd";
        WritePsd(path, 0, {{c.layer, 255, [](int x, int y) { return Pattern(x, y, 255); }}});
        ZavoDoc doc;
        doc.fWidth = kCanvasWidth;
        doc.fHeight = kCanvasHeight;
        auto* layer = new ImageLayer;
        doc.AddLayer(layer);
        layer->SetSourceImage(LayerSource(path, 0).c_str());
        EXPECT_STREQ(layer->fImagePath.Buffer(), path.c_str());
        EXPECT_STREQ(layer->DisplayName().Buffer(), c.layer);
        ASSERT_EQ(layer->LoadImage(32, &doc), 0);
        PF_PsdReader reader;
        ASSERT_EQ(reader.Open(path.c_str()), 0);
        PF_PsdReader::LayerExtent extent;
        ASSERT_EQ(reader.MeasureLayer(0, &extent), 0);
        EXPECT_EQ(layer->PixelWidth(), extent.trimmedWidth);  // the layer, not a placeholder
        EXPECT_EQ(layer->PixelHeight(), extent.trimmedHeight);
    }
}

TEST(ImageLayerPhotoshop, DisplayNameIsReadWithoutChangingTheLayer)
{
    ImageLayer layer;
    layer.fPSDLayerIdentifier = "3|17|Sky/Cloud";
    const ImageLayer& shown = layer;
    EXPECT_STREQ(shown.DisplayName().Buffer(), "Cloud");
    layer.SetName("Cloud");  // the Photoshop layer's own name: the layer keeps following it
    EXPECT_TRUE(layer.fName.IsEmpty());
    layer.fPSDLayerIdentifier = "3|17|Sky/Rain";
    EXPECT_STREQ(shown.DisplayName().Buffer(), "Rain");
    layer.SetName("Mine");
    EXPECT_STREQ(shown.DisplayName().Buffer(), "Mine");
    layer.SetName("");
    layer.fPSDLayerIdentifier = "";
    EXPECT_STREQ(shown.DisplayName().Buffer(), "");

    // Panels and threads read the name at once.
    layer.fPSDLayerIdentifier = "0|-2|Ground";
    std::vector<std::thread> readers;
    std::atomic<int> right{0};
    for (int i = 0; i < 4; ++i)
        readers.emplace_back([&] {
            for (int k = 0; k < 200; ++k)
                right += std::strcmp(shown.DisplayName().Buffer(), "Ground") == 0;
        });
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(right, 800);
}
