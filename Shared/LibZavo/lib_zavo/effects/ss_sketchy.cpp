/*
 * Reshapes a line's coverage by blurring it in the scratch image and writing it back through a
 * steep level table. The one setting is a plain radius, a fraction of the document's height with
 * no animation channel. Streams in the older units pass through OldRadiusToNew when read and
 * NewRadiusToOld when written.
 */
#include "ss_sketchy.h"

#include "pf_imageops.h"
#include "pf_iostream.h"
#include "shapestyleio.h"
#include "zavodoc.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"

#include <algorithm>

namespace {

// The arguments are the last level that gives 0 and the width of the ramp: 56 + 64 = 120 is the
// first level that gives 255.
constexpr std::array<uint8_t, 256> kSketchyLevels = ShapeStyleIo::LevelTable(56, 64);

// The older radius units: the radius times 486 at these breakpoints was scaled
// by these factors, linearly between them.
constexpr int kBreakpoints = 7;
constexpr float kUnits[kBreakpoints] = {0.0f, 4.0f, 8.0f, 16.0f, 64.0f, 128.0f, 256.0f};
constexpr float kFactors[kBreakpoints] = {1.0f, 0.2f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f};
constexpr float kUnitsPerRadius = 486.0f;

}  // namespace

const uint8_t* SS_Sketchy::LevelTable()
{
    return kSketchyLevels.data();
}

float SS_Sketchy::OldRadiusToNew(float radius)
{
    const float u = kUnitsPerRadius * radius;
    for (int k = 1; k < kBreakpoints; ++k) {
        if (u < kUnits[k]) {
            // Six units lie halfway between 4 and 8, so the factor is 0.225 and the result 1.35
            // units.
            const float t = (u - kUnits[k - 1]) / (kUnits[k] - kUnits[k - 1]);
            return radius * (kFactors[k - 1] + (kFactors[k] - kFactors[k - 1]) * t);
        }
    }
    return radius * 0.25f;
}

// The inverse on the same breakpoints, measured on the converted scale.
float SS_Sketchy::NewRadiusToOld(float radius)
{
    const float u = kUnitsPerRadius * radius;
    for (int k = 0; k + 1 < kBreakpoints; ++k) {
        // The breakpoints times their factors are 0, 0.8, 2, 4, 16, 32 and 64, still rising, so
        // the division below is never by zero. Two units open the segment with factor 0.25 and go
        // back to 8.
        const float from = kUnits[k] * kFactors[k];
        const float to = kUnits[k + 1] * kFactors[k + 1];
        if (u < to)
            return radius / (kFactors[k] + (kFactors[k + 1] - kFactors[k]) * (u - from) / (to - from));
    }
    return radius * 4.0f;
}

M_ShapeStyle* SS_Sketchy::Clone() const
{
    SS_Sketchy* copy = new SS_Sketchy();
    copy->fBlurRadius = fBlurRadius;
    return copy;
}

bool SS_Sketchy::Save(PF_IoStream* stream, const char*, ZavoDoc*)
{
    const bool old = stream->fVersion == ShapeStyleIo::kVersionOldBlurUnits;
    ShapeStyleIo::WriteFloat(stream, old ? NewRadiusToOld(fBlurRadius) : fBlurRadius);
    return true;
}

bool SS_Sketchy::Load(PF_IoStream* stream, const char*, const char*, ZavoDoc*)
{
    float radius = 0.0f;
    if (!stream->ReadFloat(&radius))
        return false;
    // Assigned only after a successful read, so a failed load leaves the radius as it was.
    fBlurRadius = stream->fVersion <= ShapeStyleIo::kVersionOldBlurUnits ? OldRadiusToNew(radius) : radius;
    return true;
}

void SS_Sketchy::Save(ZavoDocWriter& writer, const char*)
{
    writer.startObject();
    writer.writeValue("type", "SS_Sketchy");
    writer.writeValue("blur_radius", fBlurRadius);
    writer.endObject();
}

bool SS_Sketchy::Load(const ZavoDocReader& reader, const char*, const char*, ZavoDoc*)
{
    reader.readValue("blur_radius", fBlurRadius, false);
    return true;
}

void SS_Sketchy::Process(const PF_image* shapeImage, PF_Rect, const PF_image* scratch, ZavoDoc* doc, float scale)
{
    if (!shapeImage || !shapeImage->HasPixels() || !scratch || !scratch->HasPixels() || !doc)
        return;
    // The blur works on the copy, so the shape's own colour bytes stay as they are; only its alpha
    // is rewritten below.
    PF_ImageOps::Blit(shapeImage, scratch, 0, 0);
    PF_ImageOps::AlphaBlurFloat(scratch, static_cast<float>(doc->Height()) * fBlurRadius * scale);
    // The two images may differ in size; the smaller extent keeps both row pointers inside their
    // pixels.
    const int width = std::min(shapeImage->fWidth, scratch->fWidth);
    const int height = std::min(shapeImage->fHeight, scratch->fHeight);
    for (int y = 0; y < height; ++y) {
        uint8_t* p = shapeImage->PixelAddress(0, y);
        const uint8_t* blurred = scratch->PixelAddress(0, y);
        // A hairline whose blurred alpha falls to 50 vanishes, while a pixel still at 128 becomes
        // fully opaque.
        for (int x = 0; x < width; ++x, p += 4, blurred += 4)
            p[0] = kSketchyLevels[blurred[0]];
    }
}
