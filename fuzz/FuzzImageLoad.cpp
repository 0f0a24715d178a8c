// Fuzz harness for still-image loading: the input is saved under each image
// extension in turn and loaded with a size limit, defringing and the layer form.
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "pf_baseimage.h"
#include "pf_imageio.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string base = "/tmp/fuzz_image_load_" + std::to_string(getpid()) + ".";
    for (const char* extension : {"png", "jpg", "bmp", "tga", "tif", "webp", "exr", "psd"}) {
        const std::string path = base + extension;
        FILE* out = std::fopen(path.c_str(), "wb");
        if (!out)
            continue;
        std::fwrite(data, 1, size, out);
        std::fclose(out);
        PF_BaseImage image;
        (void)PF_ImageIo::LoadImage(path.c_str(), &image, 256, true);
        if (std::string(extension) == "psd")
            (void)PF_ImageIo::LoadImage((path + "*0|-2|*").c_str(), &image, 0, false);
        std::remove(path.c_str());
    }
    return 0;
}
