#pragma once
// Documents made on the spot for the preview tests: small JPEGs written with
// FreeImage and wrapped the three ways the application stores its thumbnail.
#include <string>
#include <utility>
#include <vector>

using Bytes = std::vector<unsigned char>;

struct RGB {
    int red, green, blue;
};

// A JPEG of one colour.
Bytes MakeJPEG(int width, int height, RGB colour);
// A JPEG of random pixels: its data is as long as a picture's can be.
Bytes MakeNoiseJPEG(int width, int height, unsigned seed);
// Rewrites the size in the JPEG's frame header; the data stays as it is.
void ClaimJPEGSize(Bytes& jpeg, unsigned width, unsigned height);
std::string Base64(const Bytes& bytes);

// A private folder removed with everything in it when the object goes.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    std::string Path(const std::string& name) const { return fPath + "/" + name; }

private:
    std::string fPath;
};

void WriteFile(const std::string& path, const std::string& contents);
void WriteFile(const std::string& path, const Bytes& contents);
Bytes ReadFile(const std::string& path);
bool FileExists(const std::string& path);

// A zip archive of the named entries, written through the application's container.
void WriteZip(const std::string& path, const std::vector<std::pair<std::string, Bytes>>& entries);
std::string ProjectJSON(const Bytes& jpeg);  // a project text whose "thumbnail" holds the JPEG
std::string LegacyText(const Bytes& jpeg);   // a legacy document carrying the JPEG in its metadata
Bytes AsBytes(const std::string& text);

struct DecodedImage {
    unsigned width = 0, height = 0;
    RGB centre {0, 0, 0};
};
// Decodes a PNG or JPEG file; false when it is neither.
bool DecodeImage(const std::string& path, int expectedFormat, DecodedImage& image);
