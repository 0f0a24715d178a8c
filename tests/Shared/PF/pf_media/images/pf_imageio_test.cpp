#include "pf_imageio.h"

#include "filesizelimit.h"
#include "pf_baseimage.h"
#include "pf_error.h"
#include "pf_imageops.h"
#include "pf_psdwriter.h"
#include "pf_renameoverwhenfound.h"
#include "pf_scratchfolder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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
    ASSERT_EQ(image.Initialize(width, height, 32), 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint8_t alpha = opaque ? 255 : static_cast<uint8_t>(255 - (x * 37 + y * 11) % 200);
            SetPixel(image, x, y, {alpha, static_cast<uint8_t>(x * 20), static_cast<uint8_t>(y * 30), 77});
        }
    }
}

bool SamePixels(const PF_image& a, const PF_image& b)
{
    if (a.fWidth != b.fWidth || a.fHeight != b.fHeight)
        return false;
    for (int y = 0; y < a.fHeight; ++y) {
        if (std::memcmp(a.PixelAddress(0, y), b.PixelAddress(0, y), static_cast<size_t>(a.fWidth) * 4) != 0)
            return false;
    }
    return true;
}

void AppendBigEndian(std::string& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>(value >> shift);
}

void AppendChunk(std::string& png, const char* type, const std::string& data)
{
    AppendBigEndian(png, static_cast<uint32_t>(data.size()));
    const std::string body = std::string(type, 4) + data;
    png += body;
    AppendBigEndian(png, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
}

// A valid black-and-white PNG of any size, one bit a pixel, compressed by zlib:
// 20000 x 20000 pixels take about 50 KB.
std::string BlackPNG(uint32_t width, uint32_t height)
{
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    AppendBigEndian(header, width);
    AppendBigEndian(header, height);
    header += std::string("\x01\x00\x00\x00\x00", 5);  // 1 bit, grey, deflate, no filter set, no interlace
    AppendChunk(png, "IHDR", header);
    z_stream stream {};
    deflateInit(&stream, Z_BEST_COMPRESSION);
    const std::vector<Bytef> row(1 + (width + 7) / 8, 0);  // filter byte and the pixels
    std::string compressed;
    std::vector<Bytef> out(1 << 16);
    for (uint32_t y = 0; y <= height; ++y) {
        const bool last = y == height;
        stream.next_in = const_cast<Bytef*>(row.data());
        stream.avail_in = last ? 0 : static_cast<uInt>(row.size());
        do {
            stream.next_out = out.data();
            stream.avail_out = static_cast<uInt>(out.size());
            deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            compressed.append(reinterpret_cast<const char*>(out.data()), out.size() - stream.avail_out);
        } while (stream.avail_out == 0 || stream.avail_in > 0);
    }
    deflateEnd(&stream);
    AppendChunk(png, "IDAT", compressed);
    AppendChunk(png, "IEND", "");
    return png;
}

// The growth of the largest resident size while `load` runs, in a child process
// so that nothing else the tests did counts.
long PeakGrowthKiB(const std::function<void()>& load)
{
    const pid_t child = fork();
    if (child == 0) {
        rusage before {};
        getrusage(RUSAGE_SELF, &before);
        load();
        rusage after {};
        getrusage(RUSAGE_SELF, &after);
        const long growthMiB = (after.ru_maxrss - before.ru_maxrss) / 1024;
        _exit(static_cast<int>(std::min(growthMiB, 255L)));
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return long(WEXITSTATUS(status)) * 1024;
}

class PF_ImageIoTest : public PF_ScratchFolderTest {
protected:
    std::string Saved(const std::string& name, int width, int height, bool opaque = false)
    {
        PF_BaseImage image;
        MakeGradient(image, width, height, opaque);
        const std::string path = At(name);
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
        EXPECT_TRUE(SamePixels(original, before));
        PF_BaseImage loaded;
        ASSERT_EQ(PF_ImageIo::LoadImage(path.c_str(), &loaded, 0, false), 0);
        EXPECT_EQ(loaded.fDepth, 32);
        // Our TIFF files say their alpha is straight: the colours come back as saved.
        EXPECT_TRUE(SamePixels(loaded, original));
    }
}

// The header is checked and the pixels decoded from one opened file: a picture
// renamed over the path between the two reads was decoded unchecked.
TEST_F(PF_ImageIoTest, APictureRenamedOverThePathWhileItLoadsIsNotRead)
{
    for (const char* name : {"a.png", "a.TIFF", "a.jpg"}) {
        SCOPED_TRACE(name);
        const std::string path = Saved(name, 7, 5, true);
        const std::string other = Saved(std::string("other-") + name, 3, 1, true);
        const PF_RenameOverWhenFound swap(other, path);
        PF_BaseImage loaded;
        ASSERT_EQ(PF_ImageIo::LoadImage(path.c_str(), &loaded, 0, false), 0);
        EXPECT_EQ(loaded.fWidth, 7);
        EXPECT_EQ(loaded.fHeight, 5);
    }
}

// Sets the ExtraSamples value of a little-endian TIFF's first picture.
void SetExtraSamples(const std::string& path, uint16_t value)
{
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    const auto number = [&](std::streamoff at, int size) {
        unsigned char bytes[4] = {};
        file.seekg(at);
        file.read(reinterpret_cast<char*>(bytes), size);
        return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
    };
    ASSERT_EQ(number(0, 2), 0x4949u) << "a little-endian TIFF";
    const uint32_t directory = number(4, 4);
    const uint32_t entries = number(directory, 2);
    for (uint32_t i = 0; i < entries; ++i) {
        const std::streamoff entry = directory + 2 + i * 12;
        if (number(entry, 2) != 338)
            continue;
        file.seekp(entry + 8);
        const char bytes[2] = {char(value & 0xFF), char(value >> 8)};
        file.write(bytes, 2);
        return;
    }
    FAIL() << "no ExtraSamples tag";
}

// Colours are divided by alpha only when the file says they were multiplied by
// it (associated alpha), and never at full or no alpha.
TEST_F(PF_ImageIoTest, TiffColoursAreStraightenedOnlyForAssociatedAlpha)
{
    PF_BaseImage image;
    ASSERT_EQ(image.Initialize(3, 1, 32), 0);
    SetPixel(image, 0, 0, {128, 64, 10, 0});
    SetPixel(image, 1, 0, {0, 64, 10, 0});
    SetPixel(image, 2, 0, {255, 64, 10, 0});
    const std::string path = At("p.tif");
    ASSERT_EQ(PF_ImageIo::SaveImage(path.c_str(), &image), 0);
    const struct {
        uint16_t extraSamples;
        int red;  // of the translucent pixel
    } cases[] = {{2, 64}, {0, 64}, {1, 128}};  // straight, unspecified, associated
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extraSamples);
        SetExtraSamples(path, c.extraSamples);
        PF_BaseImage loaded;
        ASSERT_EQ(PF_ImageIo::LoadImage(path.c_str(), &loaded, 0, false), 0);
        EXPECT_EQ(PixelAt(loaded, 0, 0).r, c.red);
        EXPECT_EQ(PixelAt(loaded, 1, 0).r, 64);
        EXPECT_EQ(PixelAt(loaded, 2, 0).r, 64);
    }
}

TEST_F(PF_ImageIoTest, JpegDropsAlphaAndAlphaSupportFollowsTheExtension)
{
    const std::string path = Saved("photo.jpg", 16, 16);
    PF_BaseImage loaded;
    ASSERT_EQ(PF_ImageIo::LoadImage(path.c_str(), &loaded, 0, false), 0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(PixelAt(loaded, x, y).a, 255);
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
    // Folders, FIFOs and devices are no picture files, Photoshop names included.
    std::filesystem::create_directory(At("folder.png"));
    ASSERT_EQ(mkfifo(At("fifo.psd").c_str(), 0600), 0);
    ASSERT_EQ(symlink("/dev/zero", At("zero.psd").c_str()), 0);
    for (const char* name : {"folder.png", "fifo.psd", "zero.psd"})
        EXPECT_EQ(PF_ImageIo::LoadImage(At(name).c_str(), &image, 0, false), -6) << name;
    std::ofstream(At("anim.gif")) << "GIF89a";
    EXPECT_EQ(PF_ImageIo::LoadImage(At("anim.gif").c_str(), &image, 0, false), -8);
    // A damaged file: the first half of a real PNG, then garbage in place of the header.
    const std::string good = Saved("good.png", 40, 40);
    std::string bytes((std::istreambuf_iterator<char>(std::ifstream(good, std::ios::binary).rdbuf())), {});
    std::ofstream(At("cut.png"), std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    std::ofstream(At("noise.png"), std::ios::binary) << "this is not a picture at all";
    EXPECT_EQ(PF_ImageIo::LoadImage(At("noise.png").c_str(), &image, 0, false), -5);
    PF_BaseImage cut;
    const int cutResult = PF_ImageIo::LoadImage(At("cut.png").c_str(), &cut, 0, false);
    EXPECT_TRUE(cutResult == 0 || cutResult == -5);  // the decoder may keep the rows it got
    EXPECT_EQ(PF_ImageIo::LoadImage(At("x.psd*0|1|name*").c_str(), &image, 0, false), -5);
}

// A damaged or empty picture is told by its result alone: no decoder under the
// loader writes its complaint to the terminal of `zavo -r`.
TEST_F(PF_ImageIoTest, DamagedPicturesWriteNothingToTheTerminal)
{
    for (const char* extension : {"tif", "png", "jpg", "bmp", "tga", "webp", "exr"}) {
        SCOPED_TRACE(extension);
        const std::string noise = At(std::string("noise.") + extension);
        const std::string empty = At(std::string("empty.") + extension);
        std::ofstream(noise, std::ios::binary) << "this is not a picture at all, only words";
        std::ofstream(empty, std::ios::binary).close();
        PF_BaseImage image;
        testing::internal::CaptureStderr();
        const int noiseResult = PF_ImageIo::LoadImage(noise.c_str(), &image, 0, false);
        const int emptyResult = PF_ImageIo::LoadImage(empty.c_str(), &image, 0, false);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(noiseResult, -5);
        EXPECT_EQ(emptyResult, -5);
    }
}

TEST_F(PF_ImageIoTest, SavingRefusesUnknownFormatsAndKeepsTheOldFileWhenItCannotWrite)
{
    PF_BaseImage image;
    MakeGradient(image, 4, 4, true);
    EXPECT_EQ(PF_ImageIo::SaveImage(At("picture.xyz").c_str(), &image), -8);
    EXPECT_FALSE(std::filesystem::exists(At("picture.xyz")));
    EXPECT_NE(PF_ImageIo::SaveImage(At("no/such/folder.png").c_str(), &image), 0);
    PF_BaseImage empty;
    EXPECT_EQ(PF_ImageIo::SaveImage(At("empty.png").c_str(), &empty), -5);
    EXPECT_FALSE(std::filesystem::exists(At("empty.png")));
    // Replacing leaves only the new picture, no temporary files beside it.
    const std::string path = Saved("keep.png", 4, 4);
    ASSERT_EQ(PF_ImageIo::SaveImage(path.c_str(), &image), 0);
    PF_BaseImage loaded;
    ASSERT_EQ(PF_ImageIo::LoadImage(path.c_str(), &loaded, 0, false), 0);
    EXPECT_TRUE(SamePixels(loaded, image));
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(fFolder))
        ++entries;
    EXPECT_EQ(entries, 1);
}

// A save that fails says why in the system's words: the errno of the step that
// failed, through our PNG encoder and through FreeImage alike.
TEST_F(PF_ImageIoTest, AFailedSaveGivesItsCause)
{
    PF_BaseImage image;
    MakeGradient(image, 64, 64, true);
    const struct {
        const char* name;
        rlim_t limit;
        int cause;  // an errno, 0 for none
    } kCases[] = {
        {"no/such/folder.png", RLIM_INFINITY, ENOENT}, {"no/such/folder.tif", RLIM_INFINITY, ENOENT},
        {"big.png", 100, EFBIG},  {"big.tif", 100, EFBIG}, {"picture.xyz", RLIM_INFINITY, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        PF_Error* error = nullptr;
        int result = 0;
        {
            FileSizeLimit limit(c.limit);
            result = PF_ImageIo::SaveImage(At(c.name).c_str(), &image, &error);
        }
        const std::unique_ptr<PF_Error> owned(error);
        EXPECT_NE(result, 0);
        ASSERT_NE(owned, nullptr);
        EXPECT_EQ(owned->Code(), result);
        EXPECT_STREQ(owned->Cause().Buffer(), c.cause ? std::strerror(c.cause) : "");
        EXPECT_STREQ(owned->Domain().Buffer(), PF_ImageIo::kErrorDomain);
    }
    PF_Error* none = nullptr;
    EXPECT_EQ(PF_ImageIo::SaveImage(At("fine.png").c_str(), &image, &none), 0);
    EXPECT_EQ(none, nullptr);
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

// A 50 KB PNG can claim 20000 x 20000 pixels, 1.6 GB decoded: the header's size
// is checked first, and the picture refused without being decoded.
TEST_F(PF_ImageIoTest, PicturesAboveThePixelLimitAreRefusedBeforeDecoding)
{
    struct Case {
        uint32_t width, height;
        int result;
    } cases[] = {{20000, 20000, PF_ImageIo::kErrNoMemory},
                 {16384, 16385, PF_ImageIo::kErrNoMemory},
                 {1000000, 300, PF_ImageIo::kErrNoMemory},
                 {3000, 2000, PF_ImageIo::kOK}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        const std::string path = WriteFile("claims.png", BlackPNG(c.width, c.height));
        int result = -100;
        PF_BaseImage image;
        const long growth = PeakGrowthKiB([&] { _exit(PF_ImageIo::LoadImage(path.c_str(), &image, 100, false) == c.result ? 0 : 1); });
        EXPECT_EQ(growth, 0) << "the child's load gave another result, or grew by a MiB or more";
        result = PF_ImageIo::LoadImage(path.c_str(), &image, 100, false);
        EXPECT_EQ(result, c.result);
        if (c.result == PF_ImageIo::kOK) {
            EXPECT_EQ(image.fWidth, 100);
            EXPECT_EQ(PixelAt(image, 50, 30).r, 0);
        }
    }
}

// A header claiming a picture its file (or the bytes in memory) holds less than
// half of is refused, and one whose decoder would need more than its limit in
// its own samples (32-bit floating-point colour and alpha) or more header
// than the file holds, before that is allocated, as are runs reaching past the
// picture; a file a few rows short still shows the rows it holds.
TEST_F(PF_ImageIoTest, HeadersClaimingWhatTheFileDoesNotHoldAreRefused)
{
    const std::string bmp = ReadFile(Saved("whole.bmp", 300, 300, true));
    std::string targa(18, '\0');
    targa[2] = 2;  // uncompressed true colour
    targa[12] = targa[14] = char(3000 & 0xFF), targa[13] = targa[15] = char(3000 >> 8);
    targa[16] = 32;
    std::string floats("8BPS\0\1\0\0\0\0\0\0\0\4", 14);  // version 1, 4 channels
    AppendBigEndian(floats, 12000);
    AppendBigEndian(floats, 12000);
    floats += std::string("\0\x20\0\3", 4);  // 32 bits a sample, RGB
    floats += std::string(14, '\0');           // empty sections, raw data
    // A TIFF header of 12000 x 12000 pixels of four 32-bit floating-point samples.
    std::string floatTiff("II*\0\x08\0\0\0", 8);
    const auto little = [](std::string& out, uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out += static_cast<char>(value >> (8 * i));
    };
    const uint32_t fields[][3] = {{256, 4, 12000}, {257, 4, 12000}, {258, 3, 32}, {259, 3, 1},
                                  {262, 3, 2},     {273, 4, 8},     {277, 3, 4},  {278, 4, 12000},
                                  {279, 4, 0},     {338, 3, 2},     {339, 3, 3}};
    const auto directory = [&little](std::string& tiff, const auto& fields) {
        little(tiff, std::size(fields), 2);
        for (const auto& field : fields) {
            little(tiff, field[0], 2), little(tiff, field[1], 2), little(tiff, 1, 4);
            little(tiff, field[2], 4);  // a SHORT's value fills the field's first two bytes
        }
        little(tiff, 0, 4);
    };
    directory(floatTiff, fields);
    // An uncompressed TIFF file of 16384 x 16384 grey pixels whose rows are missing.
    std::string greyTiff("II*\0\x08\0\0\0", 8);
    const uint32_t greyFields[][3] = {{256, 4, 16384}, {257, 4, 16384}, {258, 3, 8},     {259, 3, 1},
                                      {262, 3, 1},     {273, 4, 8},     {277, 3, 1},     {278, 4, 16384},
                                      {279, 4, 16384u * 16384u}};
    directory(greyTiff, greyFields);
    // An EXR header cut inside its first attribute: its decoder, given back what
    // its buffer held before past the end, read the same attribute for ever.
    std::string exr("\x76\x2f\x31\x01\x02\0\0\0comments\0string\0\xe8\x03\0\0abc", 31);
    // One whose attribute claims 2 GB, which its decoder allocated and copied.
    std::string claim = exr;
    claim.replace(24, 4, "\0\0\0\x7f", 4);
    // A run-length Targa file of 1 x 30 pixels whose first run claims 40: its
    // decoder wrote the runs past its picture's buffer.
    std::string runs = targa;
    runs[2] = 10;
    runs[12] = 1, runs[13] = 0, runs[14] = 30, runs[15] = 0, runs[16] = 24;
    for (int i = 0; i < 3; ++i)
        runs += std::string("\xa7\x10\x20\x30", 4);
    // A PNG file of a few hundred bytes claiming 16384 x 16384 pixels in colour
    // and alpha, more than its data could hold however far it was compressed.
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string pngHeader;
    AppendBigEndian(pngHeader, 16384);
    AppendBigEndian(pngHeader, 16384);
    pngHeader += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, colour and alpha
    AppendChunk(png, "IHDR", pngHeader);
    const std::string blank(100000, '\0');
    std::string deflated(compressBound(blank.size()), '\0');
    uLongf deflatedLength = deflated.size();
    ASSERT_EQ(compress(reinterpret_cast<Bytef*>(deflated.data()), &deflatedLength,
                       reinterpret_cast<const Bytef*>(blank.data()), blank.size()), Z_OK);
    AppendChunk(png, "IDAT", deflated.substr(0, deflatedLength));
    AppendChunk(png, "IEND", "");
    // Uncompressed BMP and Targa headers of a few bytes claiming 16384 x 16384
    // pixels of 32 bits, a BMP's rows also top first.
    std::string hugeBmp("BM\0\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0", 18);
    const auto littleBmp = [&hugeBmp](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            hugeBmp += static_cast<char>(value >> (8 * i));
    };
    littleBmp(16384, 4), littleBmp(16384, 4), littleBmp(1, 2), littleBmp(32, 2);
    hugeBmp += std::string(24, '\0');  // uncompressed, no sizes or palette
    std::string topDownBmp = hugeBmp;
    topDownBmp.replace(22, 4, "\0\xc0\xff\xff", 4);  // -16384
    std::string hugeTarga = targa;
    hugeTarga[12] = hugeTarga[14] = 0, hugeTarga[13] = hugeTarga[15] = 0x40;
    const std::string jpeg = ReadFile(Saved("small.jpg", 40, 40, true));
    ASSERT_LT(jpeg.size(), 4096u) << "smaller than the decoder's read-ahead";
    // The same JPEG file claiming 16000 x 16000 pixels; a plain black picture,
    // which takes few bytes a block, is read.
    std::string claimingJpeg = jpeg;
    const size_t frame = claimingJpeg.find("\xff\xc0");
    ASSERT_NE(frame, std::string::npos);
    claimingJpeg.replace(frame + 5, 4, "\x3e\x80\x3e\x80", 4);
    PF_BaseImage black;
    ASSERT_EQ(black.Initialize(3000, 3000, 32), PF_BaseImage::kOK);
    ASSERT_EQ(PF_ImageIo::SaveImage(At("black.jpg").c_str(), &black), 0);
    const std::string blackJpeg = ReadFile(At("black.jpg"));
    const struct {
        const char* name;
        std::string bytes;
        int result;
        bool beforeDecoding;  // refused before the decoder allocates what is claimed
    } cases[] = {
        {"header.bmp", bmp.substr(0, 200), PF_ImageIo::kErrUnreadable, false},
        {"quarter.bmp", bmp.substr(0, bmp.size() / 4), PF_ImageIo::kErrUnreadable, false},
        {"most.bmp", bmp.substr(0, bmp.size() * 7 / 8), PF_ImageIo::kOK, false},
        {"huge.bmp", hugeBmp, PF_ImageIo::kErrUnreadable, true},
        {"topdown.bmp", topDownBmp, PF_ImageIo::kErrUnreadable, true},
        {"header.tga", targa, PF_ImageIo::kErrUnreadable, false},
        {"huge.tga", hugeTarga, PF_ImageIo::kErrUnreadable, true},
        {"runs.tga", runs, PF_ImageIo::kErrUnreadable, false},
        {"floats.psd", floats, PF_ImageIo::kErrUnreadable, true},
        {"floats.tif", floatTiff, PF_ImageIo::kErrNoMemory, true},
        {"grey.tif", greyTiff, PF_ImageIo::kErrUnreadable, true},
        {"cut.exr", exr, PF_ImageIo::kErrUnreadable, true},
        {"claim.exr", claim, PF_ImageIo::kErrUnreadable, true},
        {"short.png", png, PF_ImageIo::kErrUnreadable, true},
        {"small.jpg", jpeg, PF_ImageIo::kOK, false},
        {"claiming.jpg", claimingJpeg, PF_ImageIo::kErrUnreadable, true},
        {"black.jpg", blackJpeg, PF_ImageIo::kOK, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = WriteFile(c.name, c.bytes);
        PF_BaseImage image;
        EXPECT_EQ(PF_ImageIo::LoadImage(path.c_str(), &image, 0, false), c.result);
        // TIFF and Photoshop files are read from their files only.
        const std::string extension = path.substr(path.size() - 4);
        const int fromBytes = extension == ".tif" || extension == ".psd" ? PF_ImageIo::kErrUnsupported : c.result;
        PF_BaseImage fromMemory;
        EXPECT_EQ(PF_ImageIo::LoadImageFromMemory(c.bytes.data(), c.bytes.size(), &fromMemory, 0, false), fromBytes);
        if (c.beforeDecoding) {
            const long growth = PeakGrowthKiB([&] { PF_ImageIo::LoadImage(path.c_str(), &image, 0, false); });
            EXPECT_GE(growth, 0);
            EXPECT_LT(growth, 16 * 1024) << "what the header claims was allocated";
        }
    }
}

// Asked for a small size, a JPEG is decoded at an eighth of its size: the
// picture comes out the same and the full size is never held.
TEST_F(PF_ImageIoTest, JpegsAreDecodedReducedForASmallSize)
{
    // The size limit's smoothing draws through the shared compositing tables,
    // which the program fills at start-up.
    PF_ImageOps::InitAlphaTables();
    PF_BaseImage source;
    ASSERT_EQ(source.Initialize(4000, 3000, 32), 0);
    for (int y = 0; y < 3000; ++y)
        for (int x = 0; x < 4000; ++x)
            SetPixel(source, x, y, {255, 200, 40, 90});
    const std::string path = At("photo.jpg");
    ASSERT_EQ(PF_ImageIo::SaveImage(path.c_str(), &source), 0);
    source.Free();

    // Decoded whole, the picture alone would take 48 MB.
    PF_BaseImage image;
    const long growth = PeakGrowthKiB([&] { PF_ImageIo::LoadImage(path.c_str(), &image, 100, false); });
    EXPECT_GE(growth, 0);
    EXPECT_LT(growth, 16 * 1024);
    ASSERT_EQ(PF_ImageIo::LoadImage(path.c_str(), &image, 100, false), 0);
    EXPECT_EQ(image.fWidth, 100);
    EXPECT_EQ(image.fHeight, 75);
    const Argb centre = PixelAt(image, 50, 37);
    EXPECT_NEAR(centre.r, 200, 4);
    EXPECT_NEAR(centre.g, 40, 4);
    EXPECT_NEAR(centre.b, 90, 4);
}

TEST_F(PF_ImageIoTest, DoubleResolutionCompanionIsAttachedWithinTwiceTheLimit)
{
    const std::string path = Saved("icon.PNG", 300, 300, true);
    Saved("icon@2x.PNG", 600, 600, true);
    PF_BaseImage loaded;
    ASSERT_EQ(PF_ImageIo::LoadImage(path.c_str(), &loaded, 100, false), 0);
    EXPECT_EQ(loaded.fWidth, 100);
    ASSERT_NE(loaded.fHiRes, nullptr);
    EXPECT_EQ(loaded.fHiRes->fWidth, 200);
    loaded.Free();
    EXPECT_EQ(loaded.fHiRes, nullptr);

    // The companion's own companion, at a limit that doubled would pass the int range.
    Saved("icon@2x@2x.PNG", 4, 4, true);
    ASSERT_EQ(PF_ImageIo::LoadImage(path.c_str(), &loaded, INT32_MAX / 2 + 1, false), 0);
    EXPECT_EQ(loaded.fWidth, 300);
    ASSERT_NE(loaded.fHiRes, nullptr);
    ASSERT_NE(loaded.fHiRes->fHiRes, nullptr);
    EXPECT_EQ(loaded.fHiRes->fHiRes->fWidth, 4);

    PF_BaseImage alone;
    const std::string other = Saved("other.png", 8, 8, true);
    ASSERT_EQ(PF_ImageIo::LoadImage(other.c_str(), &alone, 0, false), 0);
    EXPECT_EQ(alone.fHiRes, nullptr);
}

// A layer of a Photoshop file is that layer alone, also where a file of twice
// its size lies beside it: that file's flattened picture is no layer.
TEST_F(PF_ImageIoTest, APhotoshopLayerHasNoDoubleResolutionCompanion)
{
    const auto layered = [this](const std::string& name, int side) {
        PF_BaseImage image;
        MakeGradient(image, side, side, true);
        PF_PsdWriter writer;
        const std::string path = At(name);
        EXPECT_EQ(writer.Create(path.c_str(), side, side), PF_PsdWriter::kOK);
        writer.WriteLayerInfo("Sky", "norm", 255, 5);
        for (int channel = -1; channel <= 2; ++channel)
            writer.WriteCompressedChannel(&image, channel);
        ++writer.fChannelLayer;
        EXPECT_EQ(writer.Finish(&image), PF_PsdWriter::kOK);
        return path;
    };
    const std::string path = layered("scene.psd", 8);
    layered("scene@2x.psd", 16);
    PF_BaseImage layer;
    ASSERT_EQ(PF_ImageIo::LoadImage((path + "*0|5|Sky*").c_str(), &layer, 0, false, nullptr, false), 0);
    EXPECT_EQ(layer.fHiRes, nullptr);
    PF_BaseImage flattened;
    ASSERT_EQ(PF_ImageIo::LoadImage(path.c_str(), &flattened, 0, false), 0);
    ASSERT_NE(flattened.fHiRes, nullptr);
    EXPECT_EQ(flattened.fHiRes->fWidth, 16);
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
    EXPECT_EQ(PixelAt(plain, 1, 0).r, 0);
    const Argb middle = PixelAt(defringed, 1, 0);
    EXPECT_EQ(middle.a, 0);
    EXPECT_EQ(middle.r, 150);
    EXPECT_EQ(middle.g, 75);
}

}  // namespace
