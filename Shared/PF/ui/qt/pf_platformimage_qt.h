#pragma once

class PF_BaseImage;
class QImage;

// Conversions between the toolkit's images and the framework's.
class PF_PlatformImage {
public:
    // Fills `result` with the image as 32-bit a, r, g, b pixels, colour not
    // multiplied by alpha; false for an empty image or when memory runs out.
    static bool NSImageToBaseImage(const QImage& image, PF_BaseImage* result);
};
