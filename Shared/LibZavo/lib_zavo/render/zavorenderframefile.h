#pragma once

class PF_BaseImage;
struct PF_image;

// The temporary frames that render threads hand to the thread that writes a
// movie or GIF: the pixels as they are, after a small header, so that nothing
// is compressed on the way and the frame comes back byte for byte.
class ZavoRenderFrameFile {
public:
    ZavoRenderFrameFile() = delete;

    // False when the file could not be written whole (a partial file is removed).
    [[nodiscard]] static bool Write(const char* path, const PF_image* frame);
    // Reads a frame of exactly the given size (32 bits); false for a missing,
    // short or damaged file or another size.
    [[nodiscard]] static bool Read(const char* path, PF_BaseImage* frame, int width, int height);
};
