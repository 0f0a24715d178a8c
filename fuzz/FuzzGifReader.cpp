// Fuzz harness for animated GIF reading: opens the input as a movie and reads its
// pages forward, backward and by jumps.
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "pf_baseimage.h"
#include "pf_moviereader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = "/tmp/fuzz_gif_reader_" + std::to_string(getpid()) + ".gif";
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return 0;
    std::fwrite(data, 1, size, out);
    std::fclose(out);
    PF_MovieReader reader;
    if (reader.Open(path.c_str())) {
        PF_BaseImage frame;
        if (frame.Initialize(reader.FrameWidth(), reader.FrameHeight(), 32) == PF_BaseImage::kOK) {
            const int pages = reader.FrameCount();
            for (int page : {0, 1, pages - 1, 0, pages / 2, pages + 3, -1})
                reader.ReadFrame(page, &frame, false);
        }
    }
    std::remove(path.c_str());
    return 0;
}
