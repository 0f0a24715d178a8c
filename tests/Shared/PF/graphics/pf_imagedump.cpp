/*
 * Turns a PF_image into a PAM file for viewing. WritePAM first converts all pixels in memory, then
 * writes them to a temporary file and renames it, and DumpForInspection calls it only when the
 * environment names a folder.
 */
#include "pf_imagedump.h"

#include "pf_palette.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// Closes the file when the unique_ptr still owns it, as on an early return.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

bool WritePAM(const PF_image& image, const std::string& path)
{
    if (!image.fPixels || image.fWidth < 1 || image.fHeight < 1)
        return false;
    const bool alpha = image.fDepth == 32;
    const uint32_t* palette = nullptr;
    if (image.fDepth == 8) {
        // Called before gSysPalette is read, since 8-bit pixels cannot be read without a palette.
        PF_Palette::SystemPalette();
        palette = PF_Palette::gSysPalette.fColors;
    }
    std::vector<uint8_t> bytes;
    // The cast comes first so that the product is formed in size_t, not int.
    bytes.reserve(static_cast<size_t>(image.fWidth) * image.fHeight * 4);
    for (int y = 0; y < image.fHeight; ++y)
        for (int x = 0; x < image.fWidth; ++x) {
            rgb_color c;
            // An unreadable pixel ends the call before any file has been created.
            if (!image.ReadColor(x, y, &c, palette))
                return false;
            bytes.insert(bytes.end(), {c.r, c.g, c.b});
            if (alpha)
                bytes.push_back(c.a);
        }
    const std::string temporary = path + ".tmp";
    {
        std::unique_ptr<std::FILE, FileCloser> file(std::fopen(temporary.c_str(), "wb"));
        if (!file)
            return false;
        const int written = std::fprintf(file.get(), "P7\nWIDTH %d\nHEIGHT %d\nDEPTH %d\nMAXVAL 255\nTUPLTYPE %s\nENDHDR\n",
                                         image.fWidth, image.fHeight, alpha ? 4 : 3, alpha ? "RGB_ALPHA" : "RGB");
        // The tests run in order and stop at the first failure. release() gives up ownership just
        // as fclose takes the file, so the deleter cannot close it a second time.
        if (written < 0 || std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size() ||
            std::fflush(file.get()) != 0 || std::fclose(file.release()) != 0) {
            std::remove(temporary.c_str());
            return false;
        }
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

void DumpForInspection(const PF_image& image, const std::string& name)
{
    const char* folder = std::getenv("ZAVO_TEST_IMAGE_DIR");
    // An empty variable counts as unset. The result of WritePAM is dropped, so a picture that
    // cannot be written does not fail a test.
    if (folder && *folder)
        WritePAM(image, std::string(folder) + "/" + name + ".pam");
}
