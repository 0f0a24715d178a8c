/*
 * Builds pictures, document containers and damaged or special files in a scratch folder and checks
 * which picture the thumbnail loader makes for a path. Picture and Container create the inputs
 * with external programs, and Load calls the loader and unloader procedures directly. Load returns
 * plain copied values, so no loaded image outlives the call. The second test hands the same two
 * procedures to a PF_Cache and checks the bytes it accounts for.
 */
#include "librarytestsupport.h"
#include "librarythumbnailloader.h"
#include "pf_baseimage.h"
#include "pf_cache.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <sys/stat.h>

namespace {

// Pictures made by ImageMagick, each of its own size so that a thumbnail tells its source.
void Picture(const std::string& path, int width, int height)
{
    WriteFile(path, "");  // makes the folders
    // ImageMagick picks the format from the ending of the path, so the same call makes a PNG or a
    // JPEG. It replaces the empty file written above.
    RunAndRead({"convert", "-size", std::to_string(width) + "x" + std::to_string(height), "xc:#336699", path});
}

// A document container made by Python holding `entry` with the bytes of `source`,
// or `size` zero bytes without a source; no entry when `entry` is empty.
void Container(const std::string& path, const std::string& entry, const std::string& source, long size = 0)
{
    // With -c the script's own arguments start at sys.argv[1]: path, entry, source, size. No shell
    // is involved, so an empty entry or source still arrives as an argument and tests as false.
    // The last line prints "ok", so a script that stops early fails the expectation below.
    const std::string script =
        "import sys, zipfile\n"
        "z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_STORED)\n"
        "z.writestr('project.json', '{}')\n"
        "data = open(sys.argv[3], 'rb').read() if sys.argv[3] else bytes(int(sys.argv[4]))\n"
        "if sys.argv[2]: z.writestr(sys.argv[2], data)\n"
        "z.close()\n"
        "print('ok')\n";
    EXPECT_EQ(RunAndRead({"python3", "-c", script, path, entry, source, std::to_string(size)}), "ok\n");
}

// The defaults are also the result of a failed load, which is why the failing cases expect 0 by 0.
struct Loaded {
    bool ok = false;
    int width = 0, height = 0;
    unsigned long size = 0;
    uint8_t centre[4] = {};  // a, r, g, b
};

// Runs one full load and unload. The size and the centre pixel are copied while the image is still
// held, and the image goes back with the key, pointer and size it came with.
Loaded Load(const std::string& key)
{
    void* data = nullptr;
    unsigned long size = 0;
    Loaded loaded;
    loaded.ok = LibraryThumbnailLoader::ThumbnailLoaderProc(key.c_str(), &data, size);
    if (loaded.ok) {
        auto* image = static_cast<PF_BaseImage*>(data);
        loaded.width = image->fWidth;
        loaded.height = image->fHeight;
        loaded.size = size;
        std::memcpy(loaded.centre, image->PixelAddress(image->fWidth / 2, image->fHeight / 2), 4);
        LibraryThumbnailLoader::ThumbnailUnloaderProc(key.c_str(), data, size);
    }
    return loaded;
}

}  // namespace

TEST(LibraryThumbnailLoader, TriesEachSourceInTurn)
{
    ScratchFolder scratch;
    const std::string folder = scratch.Path();
    Picture(folder + "/source/preview.jpg", 300, 150);
    // Walk.zavo: every source present. Run.zavo: a corrupt custom thumbnail and a
    // folder in the generated one's place. Jump.zavo: only its stored preview.
    Container(folder + "/Walk.zavo", "preview.jpg", folder + "/source/preview.jpg");
    // Walk has pictures 40, 50 and 60 wide in its three thumbnail places and a 300 by 150 preview
    // inside. The expected 40 by 40 shows that the custom one wins.
    Picture(folder + "/_LibraryData/Custom_Thumbnails/Walk.png", 40, 40);
    Picture(folder + "/_LibraryData/Walk.png", 50, 40);
    Picture(folder + "/Walk.png", 60, 40);
    Container(folder + "/Run.zavo", "preview.jpg", folder + "/source/preview.jpg");
    WriteFile(folder + "/_LibraryData/Custom_Thumbnails/Run.png", "not a picture");
    MakeFolder(folder + "/_LibraryData/Run.png");
    Picture(folder + "/Run.png", 70, 40);
    Container(folder + "/Jump.zavo", "preview.jpg", folder + "/source/preview.jpg");
    Container(folder + "/Bare.zavo", "", "");
    // Twelve bytes are four of header, seven of text and the literal's closing zero. The entry is
    // found but cannot be decoded.
    WriteFile(folder + "/source/junk.jpg", std::string("\xff\xd8\xff\xe0 broken", 12));
    Container(folder + "/Junk.zavo", "preview.jpg", folder + "/source/junk.jpg");
    // 16777217 bytes, one more than 16 MiB.
    Container(folder + "/Huge.zavo", "preview.jpg", "", (16 << 20) + 1);
    Picture(folder + "/Sky.png", 2000, 1000);
    Picture(folder + "/Sea.jpg", 500, 500);
    // The generated 80 by 40 thumbnail is preferred to scaling down the 500 by 500 picture itself.
    Picture(folder + "/_LibraryData/Sea.png", 80, 40);
    WriteFile(folder + "/notes.txt", "text");
    Picture(folder + "/Dot.jpeg", 100, 40);
    Picture(folder + "/Dot.png", 30, 30);  // a listed picture of its own, no thumbnail of Dot.jpeg
    // Damaged and special files: a FIFO in a picture's place would wait for a
    // writer for ever, so each of them only means the next source is tried.
    ASSERT_EQ(mkfifo((folder + "/Pipe.png").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((folder + "/Pipe.zavo").c_str(), 0600), 0);
    Picture(folder + "/Cloud.png", 90, 40);
    ASSERT_EQ(mkfifo((folder + "/_LibraryData/Custom_Thumbnails/Cloud.png").c_str(), 0600), 0);
    const std::string walk = RunAndRead({"cat", folder + "/Walk.zavo"});
    // A zip archive keeps its directory at the end, so the first half has lost it.
    WriteFile(folder + "/Cut.zavo", walk.substr(0, walk.size() / 2));
    std::string flipped = RunAndRead({"cat", folder + "/Run.png"});
    // The signature and header chunk of a PNG take 33 bytes. Starting at 40 leaves them whole, so
    // the damage shows up only after the file has been recognised as a picture.
    for (size_t at = 40; at < flipped.size(); at += 7)
        flipped[at] = static_cast<char>(~flipped[at]);
    WriteFile(folder + "/Flipped.png", flipped);

    struct Case {
        const char* name;
        bool ok;
        int width, height;
    };
    const Case cases[] = {
        {"Walk.zavo", true, 40, 40},  {"Run.zavo", true, 70, 40},  {"Jump.zavo", true, 128, 64},
        {"Bare.zavo", false, 0, 0},   {"Huge.zavo", false, 0, 0},  {"Junk.zavo", false, 0, 0},  {"Sky.png", true, 128, 64},
        {"Sea.jpg", true, 80, 40},    {"notes.txt", false, 0, 0},  {"missing.png", false, 0, 0},
        {"Pipe.png", false, 0, 0},    {"Pipe.zavo", false, 0, 0},  {"Cloud.png", true, 90, 40},
        {"Cut.zavo", false, 0, 0},    {"Flipped.png", false, 0, 0}, {"Dot.jpeg", true, 100, 40},
        {"Dot.png", true, 30, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Loaded loaded = Load(folder + "/" + c.name);
        EXPECT_EQ(loaded.ok, c.ok);
        EXPECT_EQ(loaded.width, c.width);
        EXPECT_EQ(loaded.height, c.height);
    }
    const Loaded sky = Load(folder + "/Sky.png");
    EXPECT_EQ(sky.size, 32832u) << "64 rows of 512 bytes plus 64";
    EXPECT_EQ(sky.centre[0], 0xff);
    EXPECT_NEAR(sky.centre[1], 0x33, 1) << "the colour ImageMagick filled the picture with";
    EXPECT_NEAR(sky.centre[2], 0x66, 1);
    EXPECT_NEAR(sky.centre[3], 0x99, 1);
    const Loaded jump = Load(folder + "/Jump.zavo");
    // The tolerance is wider than for Sky.png because the preview went through lossy JPEG
    // compression.
    EXPECT_NEAR(jump.centre[1], 0x33, 4) << "the stored preview, decoded from memory";
    EXPECT_NEAR(jump.centre[2], 0x66, 4);
    EXPECT_NEAR(jump.centre[3], 0x99, 4);
}

TEST(LibraryThumbnailLoader, FillsTheCacheWithinItsBudget)
{
    ScratchFolder scratch;
    Picture(scratch / "a.png", 300, 300);
    PF_Cache cache;
    cache.fLoaderProc = LibraryThumbnailLoader::ThumbnailLoaderProc;
    cache.fUnloaderProc = LibraryThumbnailLoader::ThumbnailUnloaderProc;
    const std::string key = scratch / "a.png";
    // The key is entered without data, so the image that Get returns has to come from the loader
    // procedure.
    cache.Set(key.c_str(), nullptr, 0);
    void* data = nullptr;
    unsigned long size = 0;
    ASSERT_TRUE(cache.Get(key.c_str(), &data, &size));
    EXPECT_EQ(static_cast<PF_BaseImage*>(data)->fWidth, 128);
    // 128 rows of 512 bytes plus 64 make 65600.
    EXPECT_EQ(size, 128u * 512u + 64u);
    EXPECT_EQ(cache.UsedBytes(), size);
    cache.Unpin(key.c_str());
}
