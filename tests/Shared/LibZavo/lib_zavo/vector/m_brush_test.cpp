#include "m_brush.h"

#include "m_brushloader.h"

#include "pf_colorops.h"
#include "pf_documentwrapper.h"
#include "pf_error.h"
#include "pf_imageio.h"
#include "pf_imageops.h"
#include "zavodocwriter.h"
#include "zavoglobals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A fresh folder for one test's brushes, removed afterwards.
class BrushFolder {
public:
    BrushFolder()
    {
        char pattern[] = "/tmp/zavo-brush-test-XXXXXX";
        fPath = mkdtemp(pattern);
    }
    ~BrushFolder() { fs::remove_all(fPath); }
    BrushFolder(const BrushFolder&) = delete;
    BrushFolder& operator=(const BrushFolder&) = delete;

    std::string Path(const std::string& name) const { return fPath + "/" + name; }

    // A picture of w x h filled with `colour`, its left half black when `blackLeft`.
    std::string WritePNG(const std::string& name, int w, int h, rgb_color colour, bool blackLeft = false) const
    {
        fs::create_directories(fs::path(Path(name)).parent_path());
        PF_BaseImage image;
        EXPECT_EQ(image.Initialize(w, h, 32), PF_BaseImage::kOK);
        PF_ImageOps::Clear(&image, colour);
        for (int y = 0; blackLeft && y < h; ++y) {
            uint8_t* p = image.PixelAddress(0, y);
            for (int x = 0; x < w / 2; ++x, p += 4)
                p[0] = 255, p[1] = p[2] = p[3] = 0;
        }
        EXPECT_EQ(PF_ImageIo::SaveImage(Path(name).c_str(), &image), PF_ImageIo::kOK);
        return Path(name);
    }

private:
    std::string fPath;
};

constexpr rgb_color kGrey = {128, 128, 128, 255};

// The program fills the shared compositing tables at start-up; so do these tests.
class MBrush : public ::testing::Test {
protected:
    static void SetUpTestSuite() { PF_ImageOps::InitAlphaTables(); }
};

TEST_F(MBrush, FolderImagesStackIntoAStrip)
{
    const struct {
        int images;
        int width, height;
    } cases[] = {{1, 100, 100}, {3, 100, 300}, {30, 68, 2040}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.images);
        BrushFolder folder;
        for (int i = 0; i < c.images; ++i)
            folder.WritePNG("Stamps/" + std::to_string(100 + i) + ".png", 100, 100, kGrey);
        folder.WritePNG("Stamps/.hidden.png", 100, 100, kGrey);
        std::ofstream(folder.Path("Stamps/notes.txt")) << "not a picture";
        M_Brush brush(folder.Path("Stamps").c_str(), 3);
        EXPECT_TRUE(brush.fIsFolder);
        EXPECT_STREQ(brush.fName.Buffer(), "Stamps");
        EXPECT_EQ(brush.fLoadFlag, 3);
        brush.UpdateImages();
        EXPECT_EQ(brush.fImage.fWidth, c.width);
        EXPECT_EQ(brush.fImage.fHeight, c.height);
        EXPECT_FALSE(brush.fMaskImage.HasPixels());  // made when first asked for
        EXPECT_EQ(brush.MaskImage()->fWidth, c.width);
        EXPECT_EQ(brush.MaskImage()->fHeight, c.height);
    }
}

TEST_F(MBrush, CellsOfAnotherSizeAreScaledIn)
{
    BrushFolder folder;
    folder.WritePNG("Mixed/a.png", 40, 20, PF_ColorOps::Black);
    folder.WritePNG("Mixed/b.png", 10, 10, PF_ColorOps::White);
    M_Brush brush(folder.Path("Mixed").c_str(), 0);
    PF_BaseImage strip;
    ASSERT_EQ(brush.LoadImage(&strip), 0);
    ASSERT_EQ(strip.fWidth, 40);  // square cells of the first picture's longer side
    ASSERT_EQ(strip.fHeight, 80);
    // Each picture is stretched over its whole cell, the aspect not kept.
    for (int y : {0, 20, 39}) {
        EXPECT_EQ(strip.PixelAddress(20, y)[0], 255);
        EXPECT_EQ(strip.PixelAddress(20, y)[1], 0);
    }
    for (int y : {40, 60, 79})
        EXPECT_EQ(strip.PixelAddress(39, y)[1], 255);
}

TEST_F(MBrush, SettingsFromTheName)
{
    M_Brush brush("/brushes/Chalk_1_90_50_0_1_0_45_0.png", 0);
    EXPECT_STREQ(brush.fName.Buffer(), "Chalk_1_90_50_0_1_0_45_0.png");
    EXPECT_TRUE(brush.fAlign);
    EXPECT_FLOAT_EQ(brush.fJitter, 3.1415927f / 2);
    EXPECT_FLOAT_EQ(brush.fSpacing, 0.5f);
    EXPECT_TRUE(brush.fRandomize);
    EXPECT_TRUE(brush.fRandomOrder);
    EXPECT_FALSE(brush.fMergedAlpha);
    EXPECT_FLOAT_EQ(brush.fAngleDrift, 3.1415927f / 4);

    M_Brush partial("/brushes/Ink_0_30.png", 0);  // only the values present apply
    EXPECT_FALSE(partial.fAlign);
    EXPECT_FLOAT_EQ(partial.fJitter, 3.1415927f / 6);
    EXPECT_FLOAT_EQ(partial.fSpacing, 0.25f);
    EXPECT_FALSE(partial.fRandomize);

    M_Brush plain("/brushes/Round.png", 0);
    EXPECT_FLOAT_EQ(plain.fJitter, 6.2831855f);
    EXPECT_FALSE(plain.fRandomize);

    // Values that are no finite number end the settings where they stand.
    for (const char* name : {"/brushes/Odd_1_nan_50.png", "/brushes/Odd_1_inf_50.png", "/brushes/Odd_1_-infinity.png"}) {
        SCOPED_TRACE(name);
        M_Brush odd(name, 0);
        EXPECT_TRUE(odd.fAlign);
        EXPECT_FLOAT_EQ(odd.fJitter, 6.2831855f);
        EXPECT_FLOAT_EQ(odd.fSpacing, 0.25f);
    }
    M_Brush late("/brushes/Odd_1_30_nan.png", 0);
    EXPECT_FLOAT_EQ(late.fJitter, 3.1415927f / 6);
    EXPECT_FLOAT_EQ(late.fSpacing, 0.25f);
}

TEST_F(MBrush, MaskFromDarknessAndColourFromTransparency)
{
    BrushFolder folder;
    M_Brush opaque(folder.WritePNG("opaque.png", 8, 4, PF_ColorOps::White, true).c_str(), 0);
    opaque.UpdateImages();
    EXPECT_FALSE(opaque.fIsColor);
    const uint8_t* black = opaque.MaskImage()->PixelAddress(1, 1);
    const uint8_t* white = opaque.MaskImage()->PixelAddress(6, 1);
    EXPECT_EQ(black[0], 255);
    EXPECT_EQ(white[0], 0);
    EXPECT_EQ(black[1] & black[2] & black[3] & white[1], 255);

    M_Brush grey(folder.WritePNG("grey.png", 4, 4, kGrey).c_str(), 0);
    EXPECT_EQ(grey.MaskImage()->PixelAddress(2, 2)[0], 255 - 128);  // loads the picture too

    M_Brush tinted(folder.WritePNG("clear.png", 4, 4, rgb_color {0, 0, 0, 0}).c_str(), 0);
    tinted.UpdateImages();
    EXPECT_TRUE(tinted.fIsColor);
    EXPECT_EQ(tinted.MaskImage()->PixelAddress(1, 1)[0], 0);  // transparent over white: no ink
    ASSERT_NE(tinted.MipMap(), nullptr);
    ASSERT_NE(tinted.OriginalMipMap(), nullptr);
    EXPECT_EQ(tinted.MipMap()->Level(0)->fWidth, 4);
}

// Every mask pixel, not a sample: 255 less the grey (40 red + 40 green + 20
// blue) / 100 of the picture's pixel, composited over white when the picture
// has transparency.
TEST_F(MBrush, EveryMaskPixelFollowsItsPicturePixel)
{
    BrushFolder folder;
    for (const bool withAlpha : {false, true}) {
        SCOPED_TRACE(withAlpha ? "colour brush" : "opaque brush");
        PF_BaseImage picture;
        ASSERT_EQ(picture.Initialize(48, 40, 32), PF_BaseImage::kOK);
        for (int y = 0; y < picture.fHeight; ++y) {
            uint8_t* p = picture.PixelAddress(0, y);
            for (int x = 0; x < picture.fWidth; ++x, p += 4) {
                // Only fully clear or fully opaque pixels: over white they have one answer.
                p[0] = withAlpha && (x + y) % 3 == 0 ? 0 : 255;
                p[1] = static_cast<uint8_t>(x * 5 + y);
                p[2] = static_cast<uint8_t>(y * 6);
                p[3] = static_cast<uint8_t>((x * y) & 255);
            }
        }
        const std::string path = folder.Path(withAlpha ? "clear.png" : "opaque.png");
        ASSERT_EQ(PF_ImageIo::SaveImage(path.c_str(), &picture), PF_ImageIo::kOK);
        M_Brush brush(path.c_str(), 0);
        brush.UpdateImages();
        EXPECT_EQ(brush.fIsColor, withAlpha);
        const PF_BaseImage& maskImage = *brush.MaskImage();
        ASSERT_EQ(maskImage.fWidth, 48);
        ASSERT_EQ(maskImage.fHeight, 40);
        int wrong = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 48; ++x) {
                const uint8_t* in = brush.fImage.PixelAddress(x, y);
                const uint8_t* mask = maskImage.PixelAddress(x, y);
                const int grey = in[0] == 0 ? 255 : std::min(255, (40 * in[1] + 40 * in[2] + 20 * in[3]) / 100);
                wrong += mask[0] != 255 - grey || mask[1] != 255 || mask[2] != 255 || mask[3] != 255;
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(MBrush, ThumbnailsFitTheFirstCell)
{
    BrushFolder folder;
    const struct {
        const char* name;
        int w, h;
        int thumbWidth, thumbHeight;
    } cases[] = {
        {"wide.png", 300, 100, 64, 21},
        {"strip.png", 64, 192, 64, 64},
        {"small.png", 20, 25, 20, 25},
        {"tall.png", 100, 200, 64, 64},  // two cells: the first is 100 x 100
        {"cut.png", 20, 30, 20, 15},     // 30 / 20 rounds to two cells
        {"narrow.png", 90, 120, 48, 64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        M_Brush brush(folder.WritePNG(c.name, c.w, c.h, kGrey).c_str(), 0);
        const PF_BaseImage* thumbnail = brush.Thumbnail();
        EXPECT_EQ(thumbnail->fWidth, c.thumbWidth);
        EXPECT_EQ(thumbnail->fHeight, c.thumbHeight);
        EXPECT_EQ(brush.Thumbnail(), thumbnail);
    }
}

TEST_F(MBrush, UnreadablePicturesGiveASolidDab)
{
    BrushFolder folder;
    std::ofstream(folder.Path("broken.png")) << "not a picture";
    M_Brush brush(folder.Path("broken.png").c_str(), 0);
    PF_BaseImage image;
    EXPECT_NE(brush.LoadImage(&image), 0);
    brush.UpdateImages();
    EXPECT_EQ(brush.fImage.fWidth, 64);
    EXPECT_EQ(brush.MaskImage()->PixelAddress(10, 10)[0], 255);
    EXPECT_FALSE(brush.fIsColor);
    EXPECT_EQ(brush.Thumbnail()->fWidth, 64);
    EXPECT_EQ(brush.Thumbnail()->PixelAddress(3, 3)[1], 255);

    fs::create_directories(folder.Path("Empty"));
    M_Brush empty(folder.Path("Empty").c_str(), 0);
    EXPECT_EQ(empty.LoadImage(&image), -5);
}

TEST_F(MBrush, BrushFilesListTheirImages)
{
    BrushFolder folder;
    folder.WritePNG("Parts/a.png", 50, 50, kGrey);
    folder.WritePNG("Parts/b.png", 50, 50, kGrey);
    folder.WritePNG("single.png", 50, 50, kGrey);
    M_Brush made(folder.Path("Made.png").c_str(), 0);
    made.fAlign = true;
    made.fSpacing = 0.75f;
    made.fRandomOrder = false;
    for (const char* name : {"Parts", "single.png", "gone.png"})
        made.fImagePaths.push_back(PF_Path(folder.Path(name).c_str()));
    const std::string file = folder.Path("Set.zavobrush");
    ASSERT_TRUE(made.Save(file.c_str()));

    M_Brush brush(file.c_str(), 0);
    EXPECT_TRUE(brush.fHasImageList);
    EXPECT_TRUE(brush.fAlign);
    EXPECT_FLOAT_EQ(brush.fSpacing, 0.75f);
    EXPECT_FALSE(brush.fRandomOrder);
    ASSERT_EQ(brush.fImagePaths.size(), 2u);  // the missing picture is left out
    EXPECT_STREQ(brush.fImagePaths[1].Buffer(), folder.Path("single.png").c_str());
    brush.UpdateImages();
    EXPECT_EQ(brush.fImage.fWidth, 50);
    EXPECT_EQ(brush.fImage.fHeight, 150);

    fs::remove_all(folder.Path("Parts"));
    fs::remove(folder.Path("single.png"));
    M_Brush orphan(file.c_str(), 0);
    PF_BaseImage image;
    EXPECT_EQ(orphan.LoadImage(&image), -5);
}

// A brush file's pictures are where it says: beside it, or at a path of their own
// elsewhere, whatever folder the program was started in.
TEST_F(MBrush, BrushFilesFindTheirPicturesFromAnyWorkingFolder)
{
    BrushFolder folder, elsewhere;
    const std::string beside = folder.WritePNG("Set/a.png", 50, 50, kGrey);
    const std::string outside = elsewhere.WritePNG("Shared/b.png", 50, 50, kGrey);
    M_Brush made(folder.Path("Made.png").c_str(), 0);
    made.fImagePaths = {PF_Path(beside.c_str()), PF_Path(outside.c_str())};
    const std::string file = folder.Path("Set/Set.zavobrush");
    ASSERT_TRUE(made.Save(file.c_str()));
    // The working folder holds a link named like the picture beside the brush.
    fs::create_directories(elsewhere.Path("Start"));
    fs::create_symlink(outside, elsewhere.Path("Start/a.png"));
    const fs::path started = fs::current_path();
    fs::current_path(elsewhere.Path("Start"));
    M_Brush brush(file.c_str(), 0);
    fs::current_path(started);
    ASSERT_EQ(brush.fImagePaths.size(), 2u);
    EXPECT_STREQ(brush.fImagePaths[0].Buffer(), beside.c_str());
    EXPECT_STREQ(brush.fImagePaths[1].Buffer(), outside.c_str());
}

// A brush file moved with its pictures from where it was written finds them
// beside it by name, and the library does not load them again as brushes of
// their own; a picture found nowhere stays out.
TEST_F(MBrush, AMovedBrushFileFindsItsPicturesBesideIt)
{
    BrushFolder folder;
    const std::string a = folder.WritePNG("user/a.png", 8, 8, kGrey);
    const std::string b = folder.WritePNG("user/b.png", 8, 8, kGrey);
    std::ofstream(folder.Path("user/Moved.zavobrush"))
        << R"({"version": 1, "brushFiles": [)"
        << R"({"brushFileRef": {"relativeTo": "Absolute", "path": "/nowhere/old/a.png"}},)"
        << R"({"brushFileRef": {"relativeTo": "Project", "path": "Pictures/b.png"}},)"
        << R"({"brushFileRef": {"relativeTo": "Absolute", "path": "/nowhere/old/c.png"}}]})";
    M_BrushLoader::LoadBrushes(PF_Path(), PF_Path(folder.Path("user").c_str()));
    ASSERT_EQ(ZavoGlobals::BrushList.Count(), 1);
    const auto* brush = static_cast<const M_Brush*>(ZavoGlobals::BrushList.ItemAt(0));
    ASSERT_EQ(brush->fImagePaths.size(), 2u);
    EXPECT_STREQ(brush->fImagePaths[0].Buffer(), a.c_str());
    EXPECT_STREQ(brush->fImagePaths[1].Buffer(), b.c_str());
    M_BrushLoader::UnloadBrushes();
}

// A brush file listing one picture more often than its strip has rows still
// draws: every row holds the picture, read once, as a square cell of one pixel.
TEST_F(MBrush, APictureListedThousandsOfTimesFillsTheStrip)
{
    BrushFolder folder;
    const std::string picture = folder.WritePNG("Dot.png", 4, 4, kGrey);
    M_Brush made(picture.c_str(), 0);
    made.fImagePaths.assign(5000, PF_Path(picture.c_str()));
    const std::string file = folder.Path("Many.zavobrush");
    ASSERT_TRUE(made.Save(file.c_str()));
    M_Brush brush(file.c_str(), 0);
    ASSERT_EQ(brush.fImagePaths.size(), 5000u);
    PF_BaseImage image;
    ASSERT_EQ(brush.LoadImage(&image), 0);
    ASSERT_TRUE(image.HasPixels());
    EXPECT_EQ(image.fHeight, 2048);
    EXPECT_EQ(image.fWidth, 1);
}

// A full disk, as a file size limit gives it: the save says so, and the brush
// file written before stays whole.
TEST_F(MBrush, AFailedSaveIsReportedAndKeepsTheOldFile)
{
    BrushFolder folder;
    M_Brush made(folder.Path("Made.png").c_str(), 0);
    for (int i = 0; i < 200; ++i)
        made.fImagePaths.push_back(PF_Path(folder.Path("picture-with-a-long-name-" + std::to_string(i) + ".png").c_str()));
    const std::string file = folder.Path("Set.zavobrush");
    made.fSpacing = 0.5f;
    ASSERT_TRUE(made.Save(file.c_str()));
    std::ifstream before(file, std::ios::binary);
    const std::string old((std::istreambuf_iterator<char>(before)), std::istreambuf_iterator<char>());

    made.fSpacing = 0.75f;
    PF_Error* error = nullptr;
    bool saved = true;
    {
        rlimit previous {};
        getrlimit(RLIMIT_FSIZE, &previous);
        const auto handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = previous;
        limit.rlim_cur = 512;
        setrlimit(RLIMIT_FSIZE, &limit);
        saved = made.Save(file.c_str(), &error);
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, handler);
    }
    std::unique_ptr<PF_Error> owned(error);
    EXPECT_FALSE(saved);
    EXPECT_TRUE(owned);
    std::ifstream after(file, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after)), std::istreambuf_iterator<char>()), old);
    M_Brush brush(file.c_str(), 0);
    EXPECT_FLOAT_EQ(brush.fSpacing, 0.5f);
}

TEST_F(MBrush, BrushFileWithoutVersionKeepsTheDefaults)
{
    BrushFolder folder;
    const std::string file = folder.Path("Odd.zavobrush");
    PF_DocumentWrapper wrapper;
    wrapper.addProjectFilename("brush.json");
    ZavoDocWriter writer(file.c_str(), nullptr, false);
    ASSERT_TRUE(wrapper.save(file.c_str(), true, nullptr, writer, nullptr, [](ZavoDocWriter& w) {
        w.startObject();
        w.writeValue("align", true);
        w.endObject();
        return 0;
    }));
    M_Brush brush(file.c_str(), 0);
    EXPECT_FALSE(brush.fHasImageList);
    EXPECT_FALSE(brush.fAlign);
    // Its picture is read from the brush file itself, which fails: a solid dab.
    brush.UpdateImages();
    EXPECT_EQ(brush.fImage.fWidth, 64);
    EXPECT_EQ(brush.fImage.fHeight, 64);
    EXPECT_EQ(brush.MaskImage()->PixelAddress(10, 10)[0], 255);
}

TEST_F(MBrush, ImagesAreMadeOnceWhateverThreadAsks)
{
    BrushFolder folder;
    for (int i = 0; i < 4; ++i)
        folder.WritePNG("Set/" + std::to_string(i) + ".png", 60, 60, kGrey);
    M_Brush brush(folder.Path("Set").c_str(), 0);
    std::vector<std::thread> threads;
    std::vector<const PF_BaseImage*> thumbnails(4), masks(4);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&brush, &thumbnails, &masks, t] {
            if (t % 2 == 0)
                brush.UpdateImages();
            masks[t] = brush.MaskImage();
            thumbnails[t] = brush.Thumbnail();
            brush.MipMap();
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(brush.fImage.fHeight, 240);
    for (const PF_BaseImage* thumbnail : thumbnails)
        EXPECT_EQ(thumbnail, &brush.fThumbnail);
    for (const PF_BaseImage* mask : masks)
        EXPECT_EQ(mask, &brush.fMaskImage);
    EXPECT_EQ(brush.fMaskImage.fHeight, 240);
    EXPECT_EQ(brush.fThumbnail.fWidth, 60);
    ASSERT_NE(brush.MipMap(), nullptr);
}

}  // namespace

// The library: brush files first, then pictures and folders, factory brushes
// ("Common" before the program's own) before the user's; hidden entries and
// other files are passed over, and a picture that a brush file lists is not a
// brush of its own. The same picture at another path is another brush.
TEST_F(MBrush, TheLibraryLoadsEachBrushOnceInItsOrder)
{
    BrushFolder folder;
    const std::string factory = "resources/Support/Brushes/";
    folder.WritePNG(factory + "Dots_0_0_50.png", 8, 8, kGrey);
    folder.WritePNG(factory + "Zebra.png", 8, 8, kGrey);
    folder.WritePNG(factory + ".hidden.png", 8, 8, kGrey);
    folder.WritePNG(factory + "Folder/x.png", 8, 8, kGrey);
    std::ofstream(folder.Path(factory + "notes.txt")) << "not a brush";
    folder.WritePNG("resources/Support/Common/Brushes/Common.png", 8, 8, kGrey);
    M_Brush set(folder.Path(factory + "Set.png").c_str(), 0);
    set.fImagePaths.push_back(PF_Path(folder.Path(factory + "Dots_0_0_50.png").c_str()));
    ASSERT_TRUE(set.Save(folder.Path(factory + "Set.zavobrush").c_str()));
    folder.WritePNG("user/Zebra.png", 8, 8, kGrey);
    folder.WritePNG("user/Mine_1.png", 8, 8, kGrey);
    // A brush file without "version", and one with a mistyped value after a good
    // one: both stay in the list with every default setting.
    const std::string broken[] = {"{\"align\": true}", "{\"version\": 1, \"align\": true, \"spacing\": \"wide\"}"};
    std::ofstream(folder.Path("user/Broken.zavobrush")) << broken[0];
    std::ofstream(folder.Path("user/Mistyped.zavobrush")) << broken[1];

    const struct {
        const char* resources;
        const char* user;
        std::vector<std::pair<std::string, int>> brushes;  // name and flag, in order
    } cases[] = {
        {"resources", "user",
         {{"Set.zavobrush", 0},
          {"Common.png", 0},
          {"Folder", 0},
          {"Zebra.png", 0},
          {"Broken.zavobrush", 0},
          {"Mistyped.zavobrush", 0},
          {"Mine_1.png", 1},
          {"Zebra.png", 1}}},
        {"nowhere", "user", {{"Broken.zavobrush", 0}, {"Mistyped.zavobrush", 0}, {"Mine_1.png", 1}, {"Zebra.png", 1}}},
        {"resources", "", {{"Set.zavobrush", 0}, {"Common.png", 0}, {"Folder", 0}, {"Zebra.png", 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.resources) + " " + c.user);
        M_BrushLoader::LoadBrushes(PF_Path(folder.Path(c.resources).c_str()),
                                   *c.user ? PF_Path(folder.Path(c.user).c_str()) : PF_Path());
        std::vector<std::pair<std::string, int>> loaded;
        for (int i = 0; i < ZavoGlobals::BrushList.Count(); ++i) {
            const auto* brush = static_cast<const M_Brush*>(ZavoGlobals::BrushList.ItemAt(i));
            loaded.emplace_back(brush->fName.Buffer(), brush->fLoadFlag);
            if (std::string(brush->fName.Buffer()).find(".zavobrush") != std::string::npos &&
                brush->fName != "Set.zavobrush") {
                EXPECT_FALSE(brush->fAlign) << brush->fName.Buffer();
                EXPECT_FALSE(brush->fHasImageList) << brush->fName.Buffer();
            }
        }
        EXPECT_EQ(loaded, c.brushes);
        if (!loaded.empty() && loaded.front().first == "Set.zavobrush") {
            const auto* first = static_cast<const M_Brush*>(ZavoGlobals::BrushList.ItemAt(0));
            EXPECT_TRUE(first->fHasImageList);
        }
        M_BrushLoader::UnloadBrushes();
        EXPECT_EQ(ZavoGlobals::BrushList.Count(), 0);
    }
}

// A FIFO named like a brush picture or a brush file is no brush of the
// library; a link to a brush picture is one.
TEST_F(MBrush, TheLibraryPassesOverFIFOs)
{
    BrushFolder folder;
    folder.WritePNG("user/Chalk.png", 8, 8, kGrey);
    fs::create_symlink(folder.Path("user/Chalk.png"), folder.Path("user/Linked.png"));
    for (const char* name : {"user/Pipe.png", "user/Pipe.zavobrush"})
        ASSERT_EQ(mkfifo(folder.Path(name).c_str(), 0600), 0);
    M_BrushLoader::LoadBrushes(PF_Path(), PF_Path(folder.Path("user").c_str()));
    std::vector<std::string> names;
    for (int i = 0; i < ZavoGlobals::BrushList.Count(); ++i)
        names.emplace_back(static_cast<const M_Brush*>(ZavoGlobals::BrushList.ItemAt(i))->fName.Buffer());
    EXPECT_EQ(names, (std::vector<std::string>{"Chalk.png", "Linked.png"}));
    M_BrushLoader::UnloadBrushes();
}

// Reloading the library (tools and brushes) keeps the brushes it holds, which
// styles point at, and adds only the brushes that are new on disk.
TEST_F(MBrush, LoadingAgainAddsOnlyNewBrushes)
{
    BrushFolder folder;
    const std::string factory = "resources/Support/Brushes/";
    folder.WritePNG(factory + "Chalk.png", 8, 8, kGrey);
    M_Brush set(folder.Path(factory + "Set.png").c_str(), 0);
    set.fImagePaths.push_back(PF_Path(folder.Path(factory + "Chalk.png").c_str()));
    ASSERT_TRUE(set.Save(folder.Path(factory + "Set.zavobrush").c_str()));
    const PF_Path resources(folder.Path("resources").c_str());
    M_BrushLoader::LoadBrushes(resources, PF_Path());
    ASSERT_EQ(ZavoGlobals::BrushList.Count(), 1);
    const void* first = ZavoGlobals::BrushList.ItemAt(0);
    folder.WritePNG(factory + "Dots.png", 8, 8, kGrey);
    M_BrushLoader::LoadBrushes(resources, PF_Path());
    std::vector<std::string> names;
    for (int i = 0; i < ZavoGlobals::BrushList.Count(); ++i)
        names.emplace_back(static_cast<const M_Brush*>(ZavoGlobals::BrushList.ItemAt(i))->fName.Buffer());
    EXPECT_EQ(names, (std::vector<std::string>{"Set.zavobrush", "Dots.png"}));
    EXPECT_EQ(ZavoGlobals::BrushList.ItemAt(0), first);
    M_BrushLoader::UnloadBrushes();
}

namespace {

// Python's reading of a brush file: the text of "brush.json", a line feed,
// and that text parsed and written again by Python's json in compact form.
std::string BrushJsonAndPythonCompactForm(const std::string& archive)
{
    const std::string script =
        "import json, sys, zipfile\n"
        "text = zipfile.ZipFile(sys.argv[1]).read('brush.json').decode('utf-8')\n"
        "compact = json.dumps(json.loads(text), separators=(',', ':'), ensure_ascii=False)\n"
        "sys.stdout.write(text + '\\n' + compact)\n";
    setenv("ZAVO_BRUSH_SCRIPT", script.c_str(), 1);
    const std::string command = "python3 -c \"$ZAVO_BRUSH_SCRIPT\" '" + archive + "' 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    char buffer[256];
    while (pipe && std::fgets(buffer, sizeof(buffer), pipe))
        output += buffer;
    if (pipe)
        pclose(pipe);
    return output;
}

void WriteBrushSettings(ZavoDocWriter& w, const PF_Path& image)
{
    w.startObject();
    w.writeValue("version", 1);
    w.writeValue("align", true);
    w.writeValue("jitter", 1.5f);
    w.writeValue("spacing", 0.5f);
    w.writeValue("angleDrift", 0.25f);
    w.writeValue("randomize", true);
    w.writeValue("randomOrder", false);
    w.writeValue("mergedAlpha", true);
    w.writeKey("brushFiles");
    w.startArray();
    w.startObject();
    w.writeKey("brushFileRef");
    w.writePath(image);
    w.endObject();
    w.endArray();
    w.endObject();
}

}  // namespace

// "brush.json" is written compact: exactly what Python's json writes back
// with its compact separators, without a blank or a line break.
TEST_F(MBrush, BrushFilesAreWrittenAsCompactJson)
{
    BrushFolder folder;
    folder.WritePNG("Ink.png", 8, 8, kGrey);
    M_Brush made(folder.Path("Ink.png").c_str(), 0);
    made.fAlign = true;
    made.fJitter = 1.5707964f;
    made.fSpacing = 0.25f;
    made.fImagePaths.push_back(PF_Path(folder.Path("Ink.png").c_str()));
    const std::string file = folder.Path("Ink.zavobrush");
    ASSERT_TRUE(made.Save(file.c_str()));

    const std::string output = BrushJsonAndPythonCompactForm(file);
    const size_t split = output.find('\n');
    ASSERT_NE(split, std::string::npos) << output;
    const std::string text = output.substr(0, split);
    EXPECT_EQ(text, output.substr(split + 1));
    EXPECT_EQ(text.find(' '), std::string::npos) << text;
    EXPECT_EQ(text.rfind("{\"version\":1,\"align\":true,", 0), 0u) << text;
}

// Brush files written indented before keep loading whole.
TEST_F(MBrush, IndentedBrushFilesStillLoad)
{
    BrushFolder folder;
    folder.WritePNG("Ink.png", 8, 8, kGrey);
    const std::string file = folder.Path("Indented.zavobrush");
    PF_DocumentWrapper wrapper;
    wrapper.addProjectFilename("brush.json");
    wrapper.fExtraFilename = "preview.jpg";
    ZavoDocWriter writer(file.c_str(), nullptr, true);
    ASSERT_TRUE(wrapper.save(file.c_str(), true, nullptr, writer, nullptr, [&](ZavoDocWriter& w) {
        WriteBrushSettings(w, PF_Path(folder.Path("Ink.png").c_str()));
        return 0;
    }));

    M_Brush brush(file.c_str(), 0);
    EXPECT_TRUE(brush.fHasImageList);
    EXPECT_TRUE(brush.fAlign);
    EXPECT_FLOAT_EQ(brush.fJitter, 1.5f);
    EXPECT_FLOAT_EQ(brush.fSpacing, 0.5f);
    EXPECT_FLOAT_EQ(brush.fAngleDrift, 0.25f);
    EXPECT_TRUE(brush.fRandomize);
    EXPECT_FALSE(brush.fRandomOrder);
    EXPECT_TRUE(brush.fMergedAlpha);
    ASSERT_EQ(brush.fImagePaths.size(), 1u);
    EXPECT_STREQ(brush.fImagePaths[0].Buffer(), folder.Path("Ink.png").c_str());
}

namespace {

// Python's reading of the two angles of a brush file, each narrowed to a float
// and given as its bits in hex: "jitter drift".
std::string PythonAngleBits(const std::string& archive)
{
    const std::string script =
        "import json, struct, sys, zipfile\n"
        "v = json.loads(zipfile.ZipFile(sys.argv[1]).read('brush.json'))\n"
        "bits = lambda x: '%08x' % struct.unpack('<I', struct.pack('<f', x))[0]\n"
        "sys.stdout.write(bits(v['jitter']) + ' ' + bits(v['angleDrift']))\n";
    setenv("ZAVO_BRUSH_SCRIPT", script.c_str(), 1);
    const std::string command = "python3 -c \"$ZAVO_BRUSH_SCRIPT\" '" + archive + "' 2>&1";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string output;
    char buffer[256];
    while (pipe && std::fgets(buffer, sizeof(buffer), pipe.get()))
        output += buffer;
    return output;
}

std::string Bits(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    char text[16];
    std::snprintf(text, sizeof text, "%08x", bits);
    return text;
}

}  // namespace

// Angles are stored in radians, as the brush dialog turns degrees into them:
// every one reads back as the very float saved, in Python's reading of the file
// as in ours, so 90 degrees reopens as 90.
TEST_F(MBrush, AnglesReadBackAsTheVeryFloatSaved)
{
    BrushFolder folder;
    folder.WritePNG("Ink.png", 8, 8, kGrey);
    for (const float degrees : {90.0f, 45.0f, 30.0f, 1.0f, 0.0f, 359.5f, 12.345f, 360.0f, 10000.0f}) {
        SCOPED_TRACE(degrees);
        M_Brush made(folder.Path("Ink.png").c_str(), 0);
        made.fJitter = degrees * 3.1415927f / 180.0f;
        made.fAngleDrift = (0.0f - degrees) * 3.1415927f / 180.0f;  // no negative zero
        made.fImagePaths.push_back(PF_Path(folder.Path("Ink.png").c_str()));
        const std::string file = folder.Path("Angles.zavobrush");
        ASSERT_TRUE(made.Save(file.c_str()));
        EXPECT_EQ(PythonAngleBits(file), Bits(made.fJitter) + " " + Bits(made.fAngleDrift));
        M_Brush read(file.c_str(), 0);
        EXPECT_EQ(Bits(read.fJitter), Bits(made.fJitter));
        EXPECT_EQ(Bits(read.fAngleDrift), Bits(made.fAngleDrift));
    }
}

// Damaged brush files from outside: each keeps the brush's defaults, reads no
// picture outside the brush's folder and neither crashes nor hangs.
TEST_F(MBrush, DamagedBrushFilesKeepTheDefaults)
{
    BrushFolder folder;
    const std::string deep = std::string(200000, '[') + std::string(200000, ']');
    const struct {
        const char* name;
        std::string json;
    } kCases[] = {
        {"cut short", "{\"version\": 1, \"align\": true, \"jitter\": 0.5, \"spac"},
        {"wrong types", "{\"version\": \"1\", \"align\": \"yes\", \"jitter\": [], \"brushFiles\": 7}"},
        {"not a number", "{\"version\": 1, \"align\": true, \"jitter\": NaN, \"spacing\": 0.1}"},
        // Numbers beyond a float's range would turn every dab by an infinite angle.
        {"jitter beyond a float", "{\"version\": 1, \"align\": true, \"jitter\": 1e300}"},
        {"drift beyond a float", "{\"version\": 1, \"align\": true, \"angleDrift\": -1e39}"},
        {"spacing beyond a float", "{\"version\": 1, \"align\": true, \"spacing\": 1e39}"},
        {"not UTF-8", "{\"version\": 1, \"align\": true, \"\xC0\xAF\": 1, \"jitter\": \"\xFF\"}"},
        {"deep nesting", "{\"version\": 1, \"align\": true, \"brushFiles\": " + deep + "}"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string file = folder.Path("Odd.zavobrush");
        const std::string json = folder.Path("brush.json");
        fs::remove(file);
        std::ofstream(json, std::ios::binary) << c.json;
        // Zipped by Python, as another program would make the file.
        const std::string zip = "python3 -c \"import sys, zipfile; zipfile.ZipFile(sys.argv[1], 'w', "
                                "zipfile.ZIP_DEFLATED).write(sys.argv[2], 'brush.json')\" '" + file + "' '" + json + "'";
        ASSERT_EQ(std::system(zip.c_str()), 0);
        M_Brush brush(file.c_str(), 0);
        EXPECT_FALSE(brush.fAlign);
        EXPECT_FALSE(brush.fHasImageList);
    }
    // A picture that is a pipe is none: the brush stamps a solid dab.
    ASSERT_EQ(mkfifo(folder.Path("pipe.png").c_str(), 0600), 0);
    const std::string file = folder.Path("Pipe.zavobrush");
    M_Brush listing(file.c_str(), 0);
    listing.fImagePaths = {PF_Path(folder.Path("pipe.png").c_str())};
    ASSERT_TRUE(listing.Save(file.c_str()));
    M_Brush piped(file.c_str(), 0);
    piped.UpdateImages();
    EXPECT_EQ(piped.fImage.fWidth, 64);
}
