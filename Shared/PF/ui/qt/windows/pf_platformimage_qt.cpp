// PF_PlatformImage's toolkit side: conversions between the toolkit's images
// and the framework's.
#include "pf_platformimage.h"

#include <QImage>
#include <QtEndian>

bool PF_PlatformImage::NSImageToBaseImage(const QImage& image, PF_BaseImage* result)
{
    if (!result || image.isNull())
        return false;
    // Bytes r, g, b, a in memory on every host; reordered to a, r, g, b below.
    const QImage straight = image.convertToFormat(QImage::Format_RGBA8888);
    if (straight.isNull())
        return false;
    PF_BaseImage converted;
    if (converted.Initialize(straight.width(), straight.height(), 32) != PF_BaseImage::kOK)
        return false;
    for (int y = 0; y < straight.height(); ++y) {
        const uchar* from = straight.constScanLine(y);
        uint8_t* to = converted.PixelAddress(0, y);
        for (int x = 0; x < straight.width(); ++x, from += 4, to += 4) {
            to[0] = from[3];
            to[1] = from[0];
            to[2] = from[1];
            to[3] = from[2];
        }
    }
    *result = converted;
    return result->HasPixels();
}

QImage PF_PlatformImage::NSImageFromPF_image(const PF_image* image, bool alpha)
{
    if (!image || !image->fPixels || image->fDepth != 32)
        return QImage();
    QImage converted(image->fWidth, image->fHeight, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (converted.isNull())
        return QImage();
    const quint32 opaque = alpha ? 0u : 0xff000000u;
    for (int y = 0; y < image->fHeight; ++y) {
        // a, r, g, b bytes read as one word, swapped: the toolkit's 0xAARRGGBB.
        const auto* from = reinterpret_cast<const quint32*>(image->PixelAddress(0, y));
        auto* to = reinterpret_cast<quint32*>(converted.scanLine(y));
        for (int x = 0; x < image->fWidth; ++x)
            to[x] = qFromBigEndian(from[x]) | opaque;
    }
    return converted;
}
