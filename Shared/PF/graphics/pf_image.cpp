#include "pf_image.h"

#include <cstddef>
#include <cstring>

namespace {

void StoreLittleEndian16(uint8_t* p, uint16_t value)
{
    p[0] = static_cast<uint8_t>(value & 0xFF);
    p[1] = static_cast<uint8_t>(value >> 8);
}

uint16_t LoadLittleEndian16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

}  // namespace

int PF_image::BytesPerPixelForDepth(int depth)
{
    switch (depth) {
    case 8:
        return 1;
    case 15:
    case 16:
        return 2;
    case 24:
        return 3;
    case 32:
        return 4;
    default:
        return 0;
    }
}

uint32_t PF_image::PixelValue32(rgb_color color)
{
    return static_cast<uint32_t>(color.a) | (static_cast<uint32_t>(color.r) << 8) |
           (static_cast<uint32_t>(color.g) << 16) | (static_cast<uint32_t>(color.b) << 24);
}

uint16_t PF_image::PixelValue16(rgb_color color)
{
    return static_cast<uint16_t>(((color.r & 0xF8) << 8) + ((color.g & 0xFC) << 3) + (color.b >> 3));
}

uint16_t PF_image::PixelValue15(rgb_color color)
{
    return static_cast<uint16_t>(((color.r & 0xF8) << 7) + ((color.g & 0xF8) << 2) + (color.b >> 3));
}

uint8_t PF_image::PaletteIndex(rgb_color color, const uint8_t* inverseTable)
{
    if (!inverseTable)
        return 0;
    return inverseTable[((color.r >> 3) << 10) + ((color.g >> 3) << 5) + (color.b >> 3)];
}

rgb_color PF_image::ColorFromPixel16(uint16_t value)
{
    return {static_cast<uint8_t>((value >> 8) & 0xF8), static_cast<uint8_t>((value >> 3) & 0xFC),
            static_cast<uint8_t>((value << 3) & 0xF8), 255};
}

rgb_color PF_image::ColorFromPixel15(uint16_t value)
{
    return {static_cast<uint8_t>((value >> 7) & 0xF8), static_cast<uint8_t>((value >> 2) & 0xF8),
            static_cast<uint8_t>((value << 3) & 0xF8), 255};
}

int64_t PF_image::RowStride() const
{
    return IsByteReversed() ? static_cast<int64_t>(fWidth) * 4 : fRowBytes;
}

uint8_t* PF_image::PixelAddress(int x, int y) const
{
    return fPixels + static_cast<ptrdiff_t>(y * RowStride()) +
           static_cast<ptrdiff_t>(x) * fBytesPerPixel;
}

bool PF_image::IsAddressable(int x, int y) const
{
    return fPixels && x >= 0 && y >= 0 && x < fWidth && y < fHeight &&
           BytesPerPixelForDepth(fDepth) != 0 && fBytesPerPixel == BytesPerPixelForDepth(fDepth);
}

bool PF_image::ReadColor(int x, int y, rgb_color* color, const uint32_t* palette) const
{
    if (!IsAddressable(x, y) || (fDepth == 8 && !palette))
        return false;
    const uint8_t* p = PixelAddress(x, y);
    switch (fDepth) {
    case 32:
        *color = IsByteReversed() ? rgb_color{p[2], p[1], p[0], p[3]} : rgb_color{p[1], p[2], p[3], p[0]};
        return true;
    case 24:
        *color = {p[2], p[1], p[0], 255};
        return true;
    case 16:
        *color = ColorFromPixel16(LoadLittleEndian16(p));
        return true;
    case 15:
        *color = ColorFromPixel15(LoadLittleEndian16(p));
        return true;
    default: {
        // Palette entries are 32-bit pixels: their bytes in memory are a, r, g, b.
        uint8_t entry[4];
        std::memcpy(entry, &palette[*p], sizeof entry);
        *color = {entry[1], entry[2], entry[3], 255};
        return true;
    }
    }
}

bool PF_image::WriteColor(int x, int y, rgb_color color, const uint8_t* inverseTable)
{
    if (!IsAddressable(x, y))
        return false;
    uint8_t* p = PixelAddress(x, y);
    switch (fDepth) {
    case 32:
        if (IsByteReversed()) {
            p[0] = color.b, p[1] = color.g, p[2] = color.r, p[3] = color.a;
        } else {
            p[0] = color.a, p[1] = color.r, p[2] = color.g, p[3] = color.b;
        }
        return true;
    case 24:
        p[0] = color.b, p[1] = color.g, p[2] = color.r;
        return true;
    case 16:
        StoreLittleEndian16(p, PixelValue16(color));
        return true;
    case 15:
        StoreLittleEndian16(p, PixelValue15(color));
        return true;
    default:
        *p = PaletteIndex(color, inverseTable);
        return true;
    }
}
