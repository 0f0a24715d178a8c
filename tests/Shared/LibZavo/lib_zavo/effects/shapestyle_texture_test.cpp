// The image texture effect: its picture or movie frame, its frame of handles,
// and its part in the document's media (gathering, descriptors, folders).
#include "pf_baseimage.h"
#include "pf_imageio.h"
#include "pf_imageops.h"
#include "pf_message.h"
#include "pf_stringlist.h"
#include "meshlayer.h"
#include "ss_texture.h"
#include "ss_texture2.h"
#include "ss_texturefile_p.h"
#include "xgraphics.h"
#include "zavodoc.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Owns one temporary directory for the length of a test and removes it with all its contents. A
// copy of the object would remove the same directory, so pass it by reference.
class Folder {
public:
    Folder()
    {
        // mkdtemp writes the generated name over the X characters, so the pattern has to be a
        // writable array and not a pointer to a literal.
        char pattern[] = "/tmp/zavo-texture-XXXXXX";
        fPath = mkdtemp(pattern);
    }
    ~Folder() { fs::remove_all(fPath); }
    std::string operator/(const std::string& name) const { return fPath + "/" + name; }
    std::string fPath;
};

// A 16 x 16 picture in two colours: red on the left half, blue on the right.
void WritePicture(const std::string& path)
{
    // The colour changes between columns 7 and 8, exactly in the middle, and neither colour has
    // any green. The tests use the first to find the picture's position and the second to
    // recognise untouched white.
    PF_BaseImage image;
    ASSERT_EQ(image.Initialize(16, 16, 32), 0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_TRUE(image.WriteColor(x, y, x < 8 ? rgb_color{255, 0, 0, 255} : rgb_color{0, 0, 255, 255}));
    ASSERT_EQ(PF_ImageIo::SaveImage(path.c_str(), &image), 0);
}

// Frame i of the movie is grey 20 + 25 i, so a pixel tells the frame.
bool WriteMovie(const std::string& path, int frames, int fps)
{
    // The frames are written as raw RGB and then encoded by the ffmpeg program, which the tests
    // need to have installed. The raw file stays beside the movie and goes when the folder is
    // removed.
    const std::string raw = path + ".rgb";
    {
        // The inner block closes the stream, so all frames are on disk before ffmpeg opens the
        // file.
        std::ofstream out(raw, std::ios::binary);
        // A frame is 16 x 16 x 3 = 768 equal bytes. The grey must fit a byte, which limits a movie
        // to ten frames: frame 9 is 245, frame 10 would be 270.
        for (int i = 0; i < frames; ++i)
            out << std::string(16 * 16 * 3, static_cast<char>(20 + 25 * i));
    }
    // PNG frames are lossless, so the greys survive the encoding and can be compared closely. For
    // a GIF the codec is left to ffmpeg, which chooses it by the file name.
    const std::string command = "ffmpeg -nostdin -v error -y -f rawvideo -pix_fmt rgb24 -s 16x16 -r " +
                                std::to_string(fps) + " -i '" + raw + "' " + (path.ends_with(".gif") ? "" : "-c:v png ") + "'" + path + "'";
    return std::system(command.c_str()) == 0;
}

// A drawing context whose transform maps layer units to pixels one to one (y
// down), over a white square shape, with its scratch image.
struct Canvas {
    Canvas()
    {
        EXPECT_EQ(image.Initialize(32, 32, 32), 0);
        EXPECT_EQ(scratch.Initialize(32, 32, 32), 0);
        PF_ImageOps::Clear(&image, rgb_color{0, 0, 0, 0});
        for (int y = 4; y < 28; ++y)
            for (int x = 4; x < 28; ++x)
                EXPECT_TRUE(image.WriteColor(x, y, rgb_color{255, 255, 255, 255}));
        g.AttachToImage(&image);
        // With this matrix in place a box of (4, 4, 27, 27) in layer units covers exactly the
        // white square's pixels.
        g.fMatrices[g.fMatrixIndex] = PF_Matrix();
        doc.fHeight = 240;
    }
    // The area is the whole image, while `bounds` is what places the picture. A non-null `render`
    // selects the supersampled way of drawing.
    void Run(SS_Texture2& effect, PF_BBox bounds, bool finalPass = true, PF_BaseImage* render = nullptr)
    {
        effect.Process2(&g, &image, PF_Rect(0, 0, 31, 31), bounds, &scratch, &doc, nullptr, 1.0f, nullptr,
                        finalPass, render);
    }
    rgb_color At(int x, int y)
    {
        rgb_color c{};
        EXPECT_TRUE(image.ReadColor(x, y, &c));
        return c;
    }
    PF_BaseImage image, scratch;
    XGraphics g;
    ZavoDoc doc;
};

PF_BBox Box(float x0, float y0, float x1, float y1)
{
    PF_BBox b;
    b.fMin = PF_Vector3(x0, y0, 0.0f);
    b.fMax = PF_Vector3(x1, y1, 0.0f);
    return b;
}

}  // namespace

TEST(ImageTexture, MovieFramesFollowTheDocumentAtTheRatioOfFrameRates)
{
    // The frame is frame x movieRate / docRate, rounded and then held between 0 and count - 1. So
    // 10 x 12 / 24 = 5, -10 gives -5 and is raised to 0, and 500 gives 250 and is lowered to 99.
    const struct {
        float frame;
        float movieRate, docRate;
        int count, expected;
    } cases[] = {
        {10, 12, 24, 100, 5}, {11, 12, 24, 100, 6},  // 5.5 rounds up
        {0, 12, 24, 100, 0},  {-10, 12, 24, 100, 0}, {500, 12, 24, 100, 99},
        {7, 0, 30, 10, 7},    // no rate from the source: 30
        {3, 24, 24, 0, 0},    // no count: one frame
    };
    for (const auto& c : cases)
        EXPECT_EQ(SS_Texture2::MovieFrameAt(c.frame, c.movieRate, c.docRate, c.count), c.expected)
            << c.frame << " " << c.movieRate << "/" << c.docRate;
}

TEST(ImageTexture, AMovieShowsTheFrameOfTheDocumentsTime)
{
    Folder folder;
    const std::string movie = folder / "steps.mov";
    ASSERT_TRUE(WriteMovie(movie, 8, 12));
    // The movie has 8 frames, so document frame 40, which maps to 20, shows the last one, 7. The
    // final case goes back to frame 5, so the effect must also be able to step backwards.
    const struct {
        int docFrame, movieFrame;
    } cases[] = {{10, 5}, {11, 6}, {0, 0}, {40, 7}, {10, 5}};
    // One effect serves all cases, so its loaded media is kept and has to follow the document's
    // frame instead of staying on the first one drawn.
    SS_Texture2 effect;
    effect.SetPath(movie.c_str());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.docFrame);
        Canvas canvas;
        canvas.doc.fFps = 24.0f;
        canvas.doc.fFrame = c.docFrame;
        canvas.Run(effect, Box(4, 4, 27, 27));
        // Fails when the media has neither an image path nor the movie mark, which would mean that
        // nothing was recognised from the file.
        EXPECT_FALSE(effect.fMedia->image.fPath.IsEmpty() && !effect.fMedia->isMovie);
        const rgb_color p = canvas.At(16, 16);
        EXPECT_EQ(p.a, 255);
        // Neighbouring frames are 25 grey levels apart, so a tolerance of 3 allows for colour
        // conversion but cannot confuse two frames.
        EXPECT_NEAR(p.r, 20 + 25 * c.movieFrame, 3);
        EXPECT_EQ(effect.fMedia->movieFrame, c.movieFrame);
    }
}

TEST(ImageTexture, AGifIsAStillPictureAndUnloadableFilesDrawNothing)
{
    Folder folder;
    const std::string gif = folder / "two.gif";
    ASSERT_TRUE(WriteMovie(gif, 2, 12));
    // The temporary streams are closed at the end of their statements, so the files are complete
    // before an effect opens them.
    std::ofstream(folder / "broken.png") << "not a picture";
    std::ofstream(folder / "broken.mov") << "not a movie";
    {
        Canvas canvas;
        SS_Texture2 effect;
        effect.SetPath(gif.c_str());
        canvas.Run(effect, Box(4, 4, 27, 27));
        EXPECT_FALSE(effect.fMedia->isMovie);
        EXPECT_TRUE(effect.fMedia->image.HasPixels());
        EXPECT_NEAR(canvas.At(16, 16).r, 20, 10);  // the first frame (the second is 45), palette-quantised
    }
    // The names pair a picture and a movie ending with both kinds of failure: a file whose content
    // cannot be decoded and a file that does not exist.
    for (const std::string name : {"broken.png", "broken.mov", "missing.png", "missing.mp4"}) {
        SCOPED_TRACE(name);
        Canvas canvas;
        SS_Texture2 effect;
        effect.SetPath((folder / name).c_str());
        canvas.Run(effect, Box(4, 4, 27, 27));
        canvas.Run(effect, Box(4, 4, 27, 27));  // every draw tries again
        // The media object itself must exist even after a failed load, since it is read here; it
        // just holds no pixels. The shape then keeps its white.
        EXPECT_FALSE(effect.fMedia->image.HasPixels());
        EXPECT_EQ(canvas.At(16, 16).g, 255);
    }
}

TEST(ImageTexture, ThePictureFillsTheShapeWithinItsOwnCoverage)
{
    Folder folder;
    const std::string picture = folder / "halves.png";
    WritePicture(picture);
    for (const bool supersampled : {false, true}) {
        SCOPED_TRACE(supersampled);
        Canvas canvas;
        SS_Texture2 effect;
        effect.SetPath(picture.c_str());
        // The image is handed over without being initialised, so the caller does not have to know
        // which size the supersampled drawing needs.
        PF_BaseImage render;
        canvas.Run(effect, Box(4, 4, 27, 27), true, supersampled ? &render : nullptr);
        // Without a shape the picture is centred on the bounds, 0.75 of their
        // height tall along y, so it repeats across; only the shape shows it.
        int red = 0, blue = 0;
        // The bounds are 23 high, so the picture is 23 x 0.75 = 17.25 pixels tall and, being
        // square, as wide. Each colour band is then about 8.6 columns, and both appear in the 24
        // columns of the shape. Mixed pixels between the bands are counted as neither.
        for (int y = 4; y < 28; ++y)
            for (int x = 4; x < 28; ++x) {
                const rgb_color p = canvas.At(x, y);
                red += p.r > 200 && p.b < 50;
                blue += p.b > 200 && p.r < 50;
                EXPECT_EQ(p.a, 255);
            }
        EXPECT_GT(red, 100);
        EXPECT_GT(blue, 100);
        EXPECT_EQ(canvas.At(1, 1).a, 0);
        EXPECT_EQ(canvas.At(30, 30).a, 0);
    }
}

TEST(ImageTexture, CoincidingHandlesGiveNoTexture)
{
    Folder folder;
    const std::string picture = folder / "halves.png";
    WritePicture(picture);
    Canvas canvas;
    SS_Texture2 effect;
    effect.SetPath(picture.c_str());
    // Bounds without height put both handles on the centre: L = 0.
    canvas.Run(effect, Box(4, 16, 27, 16));
    // The picture has no green in either half, so a green of 255 proves that a pixel is still the
    // shape's white.
    for (int y = 4; y < 28; ++y)
        for (int x = 4; x < 28; ++x)
            ASSERT_EQ(canvas.At(x, y).g, 255);
}

// A folder counts with or without its final slash, and the folder itself counts as inside. "/a/bc"
// starts with the text "/a/b" but is another folder. Without a folder any path is outside, while
// an empty path names no media and is not outside.
TEST(TextureMedia, MediaOutsideAFolderIsJudgedByWholeComponents)
{
    const struct {
        const char* path;
        const char* folder;  // null: no folder
        bool outside;
    } cases[] = {
        {"/a/b/x.png", "/a/b", false}, {"/a/b/x.png", "/a/b/", false}, {"/a/bc/x.png", "/a/b", true},
        {"/a/b", "/a/b", false},       {"/other/x.png", "/a/b", true}, {"/a/b/x.png", nullptr, true},
        {"", "/a/b", false},           {"", nullptr, false},
    };
    for (const auto& c : cases) {
        SS_Texture2 image;
        SS_Texture old;
        image.SetPath(c.path);
        old.SetPath(c.path);
        // Both texture classes go through the same table, so their answers must stay alike.
        EXPECT_EQ(image.ReferencesMediaOutsideDir(c.folder), c.outside) << c.path << " in " << (c.folder ? c.folder : "-");
        EXPECT_EQ(old.ReferencesMediaOutsideDir(c.folder), c.outside);
    }
}

TEST(TextureMedia, GatheringCopiesIntoImagesOrMoviesAndRewritesOnlyAfterACopy)
{
    Folder source, gathered, skipped;
    const std::string picture = source / "tex.png";
    WritePicture(picture);
    const std::string movie = source / "clip.mov";
    // The content is no real movie, yet the file is expected under Movies: the destination cannot
    // depend on decoding the file.
    std::ofstream(movie) << "movie bytes";
    const std::string keptPicture = skipped / "keep.png";
    WritePicture(keptPicture);
    ZavoDoc doc;
    // Files below a folder in this list are left where they are. Their effect keeps its full path,
    // and gathering still reports success.
    const std::vector<PF_Path> keep{PF_Path((skipped.fPath + "/").c_str())};

    SS_Texture2 image, clip, kept;
    image.SetPath(picture.c_str());
    clip.SetPath(movie.c_str());
    kept.SetPath(keptPicture.c_str());
    EXPECT_TRUE(image.GatherMediaFiles(&doc, gathered.fPath.c_str(), keep, true));
    EXPECT_TRUE(clip.GatherMediaFiles(&doc, gathered.fPath.c_str(), keep, true));
    EXPECT_TRUE(kept.GatherMediaFiles(&doc, gathered.fPath.c_str(), keep, true));
    // After the copy the stored path is relative to the gathered folder, so that folder can be
    // moved together with its media.
    EXPECT_STREQ(image.Path(nullptr), "Images/tex.png");
    EXPECT_STREQ(clip.Path(nullptr), "Movies/clip.mov");
    EXPECT_STREQ(kept.Path(nullptr), keptPicture.c_str());
    EXPECT_TRUE(fs::exists(gathered / "Images/tex.png"));
    EXPECT_TRUE(fs::exists(gathered / "Movies/clip.mov"));
    EXPECT_FALSE(fs::exists(gathered / "Images/keep.png"));

    // "Images" taken by a plain file: the copy cannot be made (also as root),
    // so the path keeps naming the original and the failure is reported.
    Folder blocked;
    std::ofstream(blocked / "Images") << "in the way";
    SS_Texture2 failing;
    failing.SetPath(picture.c_str());
    EXPECT_FALSE(failing.GatherMediaFiles(&doc, blocked.fPath.c_str(), {}, true));
    // Rewriting the path before the copy had succeeded would leave the effect pointing at a file
    // that was never made.
    EXPECT_STREQ(failing.Path(nullptr), picture.c_str());
}

TEST(TextureMedia, DescriptorsListsAndMissingFiles)
{
    Folder folder;
    const std::string picture = folder / "tex.png";
    WritePicture(picture);
    SS_Texture2 effect;
    std::vector<PF_Message> list;
    // An effect without a path uses no media: it adds no descriptor and does not count as missing.
    effect.GatherMediaFileDescriptors(nullptr, &list);
    EXPECT_TRUE(list.empty());
    EXPECT_FALSE(effect.IsMissingMedia());
    effect.SetPath(picture.c_str());
    effect.GatherMediaFileDescriptors(nullptr, &list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_STREQ(list[0].FindText("NodeType"), "Leaf");
    EXPECT_STREQ(list[0].FindText("FilePath"), picture.c_str());
    EXPECT_FALSE(effect.IsMissingMedia());
    // The path exists on disk, so a check for mere existence would not be enough here.
    effect.SetPath(folder.fPath.c_str());  // a folder is no picture
    EXPECT_TRUE(effect.IsMissingMedia());

    PF_StringList used;
    SS_Texture2 b, a;
    b.SetPath("/z/b.png");
    a.SetPath("/z/a.png");
    // The names are added as b, a, a and come out as a, b: the list ends up sorted and holds each
    // path once. The files need not exist for this.
    b.GetAllMediaUsed(&used);
    a.GetAllMediaUsed(&used);
    a.GetAllMediaUsed(&used);
    ASSERT_EQ(used.Count(), 2);
    EXPECT_STREQ(used[0], "/z/a.png");
    EXPECT_STREQ(used[1], "/z/b.png");
}

TEST(OldTexture, ThePreviewTilesFromTheCornerOrStretchesOverTheArea)
{
    Folder folder;
    const std::string picture = folder / "halves.png";
    WritePicture(picture);
    // There is no drawing context in this call, so the effect works directly on the pixels of
    // `shape`.
    for (const int mode : {SS_Texture::kTile, SS_Texture::kStretch}) {
        SCOPED_TRACE(mode);
        PF_BaseImage shape, scratch;
        ASSERT_EQ(shape.Initialize(40, 40, 32), 0);
        ASSERT_EQ(scratch.Initialize(40, 40, 32), 0);
        PF_ImageOps::Clear(&shape, rgb_color{255, 255, 255, 255});
        SS_Texture effect;
        effect.SetPath(picture.c_str());
        effect.fFillMode = mode;
        ZavoDoc doc;
        effect.Process2(nullptr, &shape, PF_Rect(0, 0, 39, 39), PF_BBox(), &scratch, &doc, nullptr, 1.0f, nullptr,
                        true, nullptr);
        rgb_color p{};
        // Tiles repeat every 16 pixels from column 0, with red in the first 8 columns of each: 2,
        // 18 and 34 are red, 10 and 26 blue. Stretched, 16 columns become 40, so red ends at
        // column 20.
        const int redColumns[] = {2, 18, 34};
        const int blueColumns[] = {10, 26};
        for (int x : mode == SS_Texture::kTile ? std::vector<int>(redColumns, redColumns + 3) : std::vector<int>{5, 15})
            EXPECT_TRUE(shape.ReadColor(x, 20, &p) && p.r == 255 && p.b == 0) << x;
        for (int x : mode == SS_Texture::kTile ? std::vector<int>(blueColumns, blueColumns + 2) : std::vector<int>{25, 35})
            EXPECT_TRUE(shape.ReadColor(x, 20, &p) && p.b == 255 && p.r == 0) << x;
    }
}

TEST(OldTexture, TilesAreAnchoredAtTheLayersOriginInTheFinalRender)
{
    Folder folder;
    const std::string picture = folder / "halves.png";
    WritePicture(picture);
    // A context 384 pixels high: k = (384 - 128) / 2 = 128, so a 16-pixel
    // picture repeats every 2 x 16 / 256 = 0.125 units, 24 pixels at 192 per unit.
    PF_BaseImage image, scratch;
    ASSERT_EQ(image.Initialize(384, 384, 32), 0);
    ASSERT_EQ(scratch.Initialize(384, 384, 32), 0);
    PF_ImageOps::Clear(&image, rgb_color{255, 255, 255, 255});
    XGraphics g;
    g.AttachToImage(&image);
    // Points are scaled first and then moved: x = 0 lands on pixel 192, one unit is 192 pixels,
    // and the negative factor turns y upwards.
    PF_Matrix m;
    m.Translate(192.0f, 192.0f, 0.0f);
    m.Scale(192.0f, -192.0f, 1.0f);
    g.fMatrices[g.fMatrixIndex] = m;
    SS_Texture effect;
    effect.SetPath(picture.c_str());
    MeshLayer layer;
    ZavoDoc doc;
    // The bounds are deliberately uneven around 0: their centre is -0.05, or pixel 182. Tiles
    // anchored there would put the colour change about 10 pixels to the left of where it is
    // expected.
    effect.Process2(&g, &image, PF_Rect(0, 0, 383, 383), Box(-0.7f, -0.7f, 0.6f, 0.6f), &scratch, &doc, &layer, 1.0f,
                    nullptr, true, nullptr);
    auto colour = [&](int x) {
        rgb_color p{};
        EXPECT_TRUE(image.ReadColor(x, 150, &p));
        return p;
    };
    // The picture's middle (red to blue) sits on x = 0, pixel 192.
    EXPECT_GT(colour(186).r, 200);
    EXPECT_GT(colour(198).b, 200);
    // A repeat is 24 pixels, so columns that far apart must match. The last pair, 255 and 279, is
    // still within the bounds, which end at pixel 307. The tolerance allows for interpolation at
    // the colour changes.
    for (int x = 100; x < 260; x += 5) {
        const rgb_color a = colour(x), b = colour(x + 24);
        EXPECT_NEAR(a.r, b.r, 40) << x;
    }
}
