/*
 * Draws a procedural pattern of ellipses into the scratch image and then blends it into the shape.
 * Each pixel is turned into the pattern's axes, warped by noise, assigned to the nearest grid cell
 * and tested against that cell's displaced ellipse. The hard-edged result is blurred and steepened
 * through the level table, which leaves a narrow smooth edge, and only then scaled by the colour's
 * opacity. All sizes are fractions of the document height, so the pattern grows with the document.
 */
#include "ss_spots.h"

#include "channeltextio.h"
#include "pf_imageops.h"
#include "pf_iostream.h"
#include "pf_math.h"
#include "shapeeffectpixels.h"
#include "shapestyleio.h"
#include "zavodoc.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"

#include <algorithm>
#include <cmath>

namespace {

// Built at compile time with a ramp that starts at 64 and is 64 wide, so a blurred alpha of 96
// lies halfway up it.
constexpr std::array<uint8_t, 256> kSpotsLevels = ShapeStyleIo::LevelTable(64, 64);

}  // namespace

const uint8_t* SS_Spots::LevelTable()
{
    return kSpotsLevels.data();
}

M_ShapeStyle* SS_Spots::Clone() const
{
    SS_Spots* copy = new SS_Spots();
    copy->fSpotLength = fSpotLength;
    copy->fSpotWidth = fSpotWidth;
    copy->fLengthSpacing = fLengthSpacing;
    copy->fWidthSpacing = fWidthSpacing;
    copy->fAngle = fAngle;
    copy->fSpotColor = fSpotColor;
    return copy;
}

bool SS_Spots::Save(PF_IoStream* stream, const char*, ZavoDoc*)
{
    // Five floats and then four integers for the colour; the stream Load reads them back in this
    // order, and nothing in the stream names them.
    for (float value : {fSpotLength, fSpotWidth, fLengthSpacing, fWidthSpacing, fAngle})
        ShapeStyleIo::WriteFloat(stream, value);
    for (int component : {fSpotColor.r, fSpotColor.g, fSpotColor.b, fSpotColor.a})
        ShapeStyleIo::WriteInt(stream, component);
    return true;
}

bool SS_Spots::Load(PF_IoStream* stream, const char*, const char*, ZavoDoc*)
{
    for (float* value : {&fSpotLength, &fSpotWidth, &fLengthSpacing, &fWidthSpacing, &fAngle}) {
        if (!stream->ReadFloat(value))
            return false;
    }
    return stream->ReadColor(&fSpotColor);
}

void SS_Spots::Save(ZavoDocWriter& writer, const char*)
{
    writer.startObject();
    writer.writeValue("type", "SS_Spots");
    writer.writeValue("length", fSpotLength);
    writer.writeValue("width", fSpotWidth);
    writer.writeValue("length_spacing", fLengthSpacing);
    writer.writeValue("width_spacing", fWidthSpacing);
    writer.writeValue("angle", fAngle);
    writer.writeValue("spot_color", fSpotColor);
    writer.endObject();
}

bool SS_Spots::Load(const ZavoDocReader& reader, const char*, const char*, ZavoDoc*)
{
    reader.readValue("length", fSpotLength, false);
    reader.readValue("width", fSpotWidth, false);
    reader.readValue("length_spacing", fLengthSpacing, false);
    reader.readValue("width_spacing", fWidthSpacing, false);
    reader.readValue("angle", fAngle, false);
    reader.readValue("spot_color", fSpotColor, false);
    return true;
}

void SS_Spots::Process(const PF_image* shapeImage, PF_Rect, const PF_image* scratch, ZavoDoc* doc, float scale)
{
    if (!shapeImage || !scratch || !doc || !scratch->HasPixels() || scratch->fDepth != 32)
        return;
    const float h = static_cast<float>(doc->Height()) * scale;
    // Half axes in pixels: at height 480 and scale 1 the default length 0.0667 gives a = 16 and
    // the width 0.0167 gives b = 4.
    const float a = h * fSpotLength * 0.5f;
    const float b = h * fSpotWidth * 0.5f;
    const float ls = h * fLengthSpacing;
    const float ws = h * fWidthSpacing;
    // The noise displaces by an amount tied to the shorter half axis, so thin spots are not torn
    // apart, and varies over the longer one. With a = 16 and b = 4, j is 4 and f is 1/16.
    const float j = std::min(a, b);
    const float f = 1.0f / std::max(a, b);
    const int shift = ShapeEffectPixels::Round(ls * 0.5f);
    const float s = std::sin(fAngle);
    const float c = std::cos(fAngle);
    // Sizes of 0 or below (only stored documents hold them) give no finite
    // cell; such pixels stay outside every spot.
    auto cell = [](float v, float spacing) {
        // Rounding picks the nearest centre: at spacing 64, position 100 gives 1.56, so cell 2
        // with its centre at 128.
        const float q = v / spacing;
        return std::isfinite(q) && std::fabs(q) < 1e9f ? ShapeEffectPixels::Round(q) : 0;
    };
    for (int y = 0; y < scratch->fHeight; ++y) {
        uint8_t* p = scratch->PixelAddress(0, y);
        for (int x = 0; x < scratch->fWidth; ++x, p += 4) {
            // Turns the pixel about the image's first pixel, so that px runs along the pattern
            // direction and py across it.
            const float px = x * c - y * s;
            const float py = x * s + y * c;
            float x1 = px + PF_Math::Noise(PF_Vector3(px, py, 0.0f), j, f);
            const float y1 = py + PF_Math::Noise(PF_Vector3(px + 16.0f, py, 0.0f), j, f);
            // The row has to be known before the column, because odd rows are moved by half a
            // spacing. The bit test also holds for negative odd rows.
            const int row = cell(y1, ws);
            if (row & 1)
                x1 += static_cast<float>(shift);
            const int column = cell(x1, ls);
            const float cx = column * ls;
            const float cy = row * ws;
            // The noise is sampled at the cell's centre, not at the pixel, so all pixels of a cell
            // agree on where its spot lies.
            const float ex = cx + PF_Math::Noise(PF_Vector3(cx, cy, 0.0f), j, 1.6234f);
            const float ey = cy + PF_Math::Noise(PF_Vector3(cx + 16.0f, cy, 0.0f), j, 1.6234f);
            const float u = (x1 - ex) / a;
            const float v = (y1 - ey) / b;
            p[0] = u * u + v * v < 1.0f ? 255 : 0;
            // The colour is written outside the spots as well, so that pixels which gain alpha
            // from the blur already hold it.
            p[1] = fSpotColor.r;
            p[2] = fSpotColor.g;
            p[3] = fSpotColor.b;
        }
    }
    PF_ImageOps::AlphaBlurQuick(scratch, 2);
    const uint8_t* levels = LevelTable();
    ShapeEffectPixels::Table table;
    std::copy(levels, levels + 256, table.begin());
    ShapeEffectPixels::MapAlpha(*scratch, table);
    // Opacity comes after the level table. Applied before it, an opacity of 50 would lie below the
    // ramp's start at 64 and the spots would vanish.
    if (fSpotColor.a != 255) {
        // t[i] = round(i / 255 x A): the same products as the opacity table.
        ShapeEffectPixels::MapAlpha(*scratch, ShapeEffectPixels::OpacityTable(fSpotColor.a));
    }
    PF_ImageOps::BlitAlpha(scratch, shapeImage, 0, 0, false);
}
