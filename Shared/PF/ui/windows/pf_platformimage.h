#pragma once
#include "pf_baseimage.h"  // the image it is

class QImage;  // the toolkit's image, only named here

// A framework image that the window system can show: always 32-bit a, r, g, b,
// with a flag that says whether the alpha byte carries transparency (layer
// images have none). Re-initialising at the same size keeps the pixels.
class PF_PlatformImage : public PF_BaseImage {
public:
    using PF_BaseImage::operator=;
    PF_PlatformImage() = default;
    ~PF_PlatformImage() override;

    // 0, kErrBadSize (-3) for a size below 1 or kErrNoMemory (-1); on failure
    // the image has no pixels. `depth` is not used.
    [[nodiscard]] int InitializeWithAlpha(int width, int height, int depth, bool alpha);
    // Without alpha.
    [[nodiscard]] int Initialize(int width, int height, int depth) override;
    // Size, alpha flag and pixels of `other`.
    PF_PlatformImage& operator=(const PF_PlatformImage& other);
    bool HasAlpha() const { return fAlpha; }

    // The toolkit side (pf_platformimage_qt.cpp).
    // `result` gets the image as 32-bit a, r, g, b pixels, colour not
    // multiplied by alpha; false for an empty image or when memory runs out.
    static bool NSImageToBaseImage(const QImage& image, PF_BaseImage* result);
    // A toolkit image with the pixels of `image` (a 32-bit framework image),
    // transparent where its alpha says so when `alpha` is set, else opaque; a
    // null image for an image without pixels.
    static QImage NSImageFromPF_image(const PF_image* image, bool alpha);

private:
    bool fAlpha = false;
};
