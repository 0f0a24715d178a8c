/*
 * Builds the documents the preview tests read and the helpers that check the results. Pictures are
 * made in memory as FreeImage bitmaps and turned into JPEG bytes, which are then placed as Base64
 * in project or legacy text, or stored as they are in a zip archive. The files go into a scratch
 * folder that lasts as long as its object.
 */
#include "ql_fixtures.h"

#include "pf_string.h"
#include "pf_ziparchive.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace {

// Takes over the bitmap and unloads it, so callers must not touch it afterwards.
Bytes EncodeJPEG(FIBITMAP* bitmap)
{
    FIMEMORY* memory = FreeImage_OpenMemory();
    FreeImage_SaveToMemory(FIF_JPEG, bitmap, memory, JPEG_QUALITYSUPERB);
    BYTE* data = nullptr;
    DWORD length = 0;
    FreeImage_AcquireMemory(memory, &data, &length);
    // The acquired pointer belongs to the memory stream, so the bytes are copied before it is
    // closed.
    Bytes bytes(data, data + length);
    FreeImage_CloseMemory(memory);
    FreeImage_Unload(bitmap);
    return bytes;
}

} // namespace

Bytes MakeJPEG(int width, int height, RGB colour)
{
    FIBITMAP* bitmap = FreeImage_Allocate(width, height, 24);
    // RGBQUAD lists blue first, hence the swapped order.
    RGBQUAD fill {BYTE(colour.blue), BYTE(colour.green), BYTE(colour.red), 0};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            FreeImage_SetPixelColor(bitmap, x, y, &fill);
    return EncodeJPEG(bitmap);
}

Bytes MakeNoiseJPEG(int width, int height, unsigned seed)
{
    FIBITMAP* bitmap = FreeImage_Allocate(width, height, 24);
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y) {
        BYTE* row = FreeImage_GetScanLine(bitmap, y);
        // Three bytes a pixel; the padding that rounds a row up to four bytes is left alone. The
        // generator is fixed by the C++ standard, so a seed repeats its picture.
        for (int x = 0; x < width * 3; ++x)
            row[x] = BYTE(random());
    }
    return EncodeJPEG(bitmap);
}

// The search starts behind the two-byte start marker and changes the first FF C0 it meets. Sizes
// are stored high byte first in 16 bits: a width of 40000, 0x9C40, becomes 9C 40.
void ClaimJPEGSize(Bytes& jpeg, unsigned width, unsigned height)
{
    // The baseline frame header: marker, length (2), precision (1), height (2), width (2).
    for (size_t i = 2; i + 8 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            jpeg[i + 5] = BYTE(height >> 8);
            jpeg[i + 6] = BYTE(height);
            jpeg[i + 7] = BYTE(width >> 8);
            jpeg[i + 8] = BYTE(width);
            return;
        }
    }
    ADD_FAILURE() << "no frame header";
}

std::string Base64(const Bytes& bytes)
{
    return PF_String::Base64EncodedStringFromData(bytes.data(), int(bytes.size())).Buffer();
}

ScratchFolder::ScratchFolder()
{
    // mkdtemp() replaces the six X in place, so the pattern must be a writable string and holds
    // the real path afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "zavo-ql-XXXXXX").string();
    const char* made = mkdtemp(pattern.data());
    EXPECT_NE(made, nullptr);
    fPath = pattern;
}

ScratchFolder::~ScratchFolder()
{
    // With an error code remove_all() reports a failed removal without throwing, which a
    // destructor must not do.
    std::error_code ignored;
    std::filesystem::remove_all(fPath, ignored);
}

void WriteFile(const std::string& path, const std::string& contents)
{
    std::ofstream out(path, std::ios::binary);
    out.write(contents.data(), std::streamsize(contents.size()));
    ASSERT_TRUE(out.good()) << path;
}

void WriteFile(const std::string& path, const Bytes& contents)
{
    WriteFile(path, std::string(contents.begin(), contents.end()));
}

Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool FileExists(const std::string& path)
{
    return std::filesystem::exists(path);
}

void WriteZip(const std::string& path, const std::vector<std::pair<std::string, Bytes>>& entries)
{
    PF_ZipArchive archive;
    ASSERT_TRUE(archive.create(path.c_str()));
    for (const auto& [name, bytes] : entries)
        ASSERT_TRUE(archive.addToArchive(name.c_str(), bytes.data(), bytes.size()));
    ASSERT_TRUE(archive.finish());
}

std::string ProjectJSON(const Bytes& jpeg)
{
    // Base64 uses no quotes or backslashes, so it needs no JSON escaping.
    return "{\"version\": 14, \"document\": {\"frame\": 0}, \"thumbnail\": \"" + Base64(jpeg) + "\"}";
}

std::string LegacyText(const Bytes& jpeg)
{
    return "Zavo 38\nMetadata\n{\n\"save_time\"\t\"12\"\n\"DocumentThumbnail\"\t\"" + Base64(jpeg) +
           "\"\n}\nLayers\n";
}

Bytes AsBytes(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

bool DecodeImage(const std::string& path, int expectedFormat, DecodedImage& image)
{
    // The format is detected from the file's contents and must match before anything is loaded;
    // image is left unchanged on failure.
    if (FreeImage_GetFileType(path.c_str(), 0) != FREE_IMAGE_FORMAT(expectedFormat))
        return false;
    FIBITMAP* bitmap = FreeImage_Load(FREE_IMAGE_FORMAT(expectedFormat), path.c_str(), 0);
    if (!bitmap)
        return false;
    image.width = FreeImage_GetWidth(bitmap);
    image.height = FreeImage_GetHeight(bitmap);
    RGBQUAD pixel {};
    FreeImage_GetPixelColor(bitmap, image.width / 2, image.height / 2, &pixel);
    image.centre = {pixel.rgbRed, pixel.rgbGreen, pixel.rgbBlue};
    FreeImage_Unload(bitmap);
    return true;
}
