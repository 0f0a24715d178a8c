/*
 * Rewrites a toolkit image as framework pixels through one fixed byte order, building the copy
 * aside so that the caller's image is replaced only when the conversion has succeeded.
 */
#include "pf_platformimage_qt.h"

#include "pf_baseimage.h"

#include <QImage>

#include <cstring>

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
            // An opaque red pixel read as 255, 0, 0, 255 is stored as 255, 255, 0, 0.
            to[0] = from[3];
            to[1] = from[0];
            to[2] = from[1];
            to[3] = from[2];
        }
    }
    *result = converted;
    return result->HasPixels();
}
