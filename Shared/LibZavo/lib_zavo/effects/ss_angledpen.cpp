/*
 * Softens a shape's alpha with a weighted kernel and hardens it again through a level table.
 * Process turns the stored radius and angle into a kernel size and a direction within range, has
 * MakeKernel fill the weights, filters into scratch and writes the mapped alpha back over the
 * shape. The radius is a fraction of the document height. Saving and loading keep the raw radius
 * and angle; the limits apply only while drawing.
 */
#include "ss_angledpen.h"

#include "pf_imageops.h"
#include "pf_iostream.h"
#include "shapestyleio.h"
#include "zavodoc.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Blurred alpha 15 gives 0, 20 gives 51, 28 gives 133 and 40 gives 255.
constexpr std::array<uint8_t, 256> kAngledPenLevels = ShapeStyleIo::LevelTable(15, 25);
// Bounds the kernel to 61 by 61 cells, since its side is 2n + 1.
constexpr int kMaxPen = 30;
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kHalfPi = 1.5707964f;
// Just above a quarter turn: directions up to it count from the pen's angle.
constexpr float kQuarterLimit = 1.5707973f;

// How far the kernel stretches a cell's distance: 1 along the pen, n across it.
float Stretch(int x, int y, int n, float theta)
{
    // The centre has no direction, and its distance of 0 makes the factor irrelevant.
    if (x == 0 && y == 0)
        return 1.0f;
    float phi = std::atan2(static_cast<float>(-y), static_cast<float>(x));  // rows grow downwards
    if (phi < 0.0f)
        phi += kTwoPi;
    // Opposite directions lie on the same line, so half a turn is enough.
    if (phi >= kPi)
        phi -= kPi;
    float delta = std::abs(phi - theta);
    if (delta > kQuarterLimit)
        delta -= kHalfPi;
    const float g = std::clamp(delta / kHalfPi, 0.0f, 1.0f);
    return 1.0f + static_cast<float>(n - 1) * g;
}

}  // namespace

void SS_AngledPen::MakeKernel(int n, float theta, PF_filterKernel* kernel)
{
    *kernel = PF_filterKernel{};
    // n must be at least 1, because the distances below are divided by it.
    kernel->fRadius = n;
    int total = 0;
    for (int i = 0; i <= 2 * n; ++i) {
        for (int j = 0; j <= 2 * n; ++j) {
            const int x = j - n;
            const int y = i - n;
            const float r = std::sqrt(static_cast<float>(x * x + y * y));
            const float u = std::max(0.0f, r * Stretch(x, y, n, theta) / static_cast<float>(n));
            // Cells beyond the edge keep the 0 from the reset above.
            if (u > 1.0f)
                continue;
            // A smooth step from 0 to 1 takes the weight from n + 1 at the centre down to 1 at the
            // edge: for n = 4 that is 5 at u = 0, 3 at u = 0.5 and 1 at u = 1.
            const float s = 3.0f * u * u - 2.0f * u * u * u;
            const int weight = static_cast<int>(std::lround(static_cast<float>(n + 1) - static_cast<float>(n) * s));
            kernel->fWeights[i][j] = weight;
            total += weight;
        }
    }
    kernel->fTotal = std::max(1, total);
}

void SS_AngledPen::Process(const PF_image* shapeImage, PF_Rect, const PF_image* scratch, ZavoDoc* doc, float scale)
{
    if (!shapeImage || !shapeImage->HasPixels() || !scratch || !scratch->HasPixels() || !doc)
        return;
    const float size = std::round(static_cast<float>(doc->Height()) * fRadius * scale);
    // Limited while still a float, so a huge size never reaches the int conversion; NaN fails the
    // comparison and gives 1. Height 1080 with the default radius and scale 1 gives 18, height
    // 2160 gives 30 instead of 36.
    const int n = size >= 1.0f ? static_cast<int>(std::min(size, static_cast<float>(kMaxPen))) : 1;
    // The direction in whole degrees, brought into 0 to 179.
    float degrees = std::fmod(std::round(fAngle * 180.0f / kPi), 360.0f);
    // An infinite or NaN angle comes out of fmod as NaN and is drawn as 0.
    if (!std::isfinite(degrees))
        degrees = 0.0f;
    if (degrees < 0.0f)
        degrees += 360.0f;
    // -45 degrees has become 315 above and ends as 135, the same line.
    if (degrees > 179.0f)
        degrees -= 180.0f;
    const float theta = degrees * kPi / 180.0f;

    auto kernel = std::make_unique<PF_filterKernel>();
    MakeKernel(n, theta, kernel.get());
    PF_ImageOps::FilterImage(shapeImage, scratch, kernel.get(), false, true);
    // Scratch is read at the shape's coordinates, so it must be at least as large as the shape.
    for (int y = 0; y < shapeImage->fHeight; ++y) {
        uint8_t* p = shapeImage->PixelAddress(0, y);
        const uint8_t* blurred = scratch->PixelAddress(0, y);
        for (int x = 0; x < shapeImage->fWidth; ++x, p += 4, blurred += 4)
            p[0] = kAngledPenLevels[blurred[0]];
    }
}

const uint8_t* SS_AngledPen::LevelTable()
{
    return kAngledPenLevels.data();
}

M_ShapeStyle* SS_AngledPen::Clone() const
{
    SS_AngledPen* copy = new SS_AngledPen();
    copy->fRadius = fRadius;
    copy->fAngle = fAngle;
    return copy;
}

bool SS_AngledPen::Save(PF_IoStream* stream, const char*, ZavoDoc*)
{
    ShapeStyleIo::WriteFloat(stream, fRadius);
    ShapeStyleIo::WriteFloat(stream, fAngle);
    return true;
}

bool SS_AngledPen::Load(PF_IoStream* stream, const char*, const char*, ZavoDoc*)
{
    // Same order as Save; when the radius fails, the angle is left unread.
    return stream->ReadFloat(&fRadius) && stream->ReadFloat(&fAngle);
}

void SS_AngledPen::Save(ZavoDocWriter& writer, const char*)
{
    writer.startObject();
    writer.writeValue("blur_radius", fRadius);
    writer.writeValue("SS_AngledPen", fAngle);  // the angle, named after the class
    writer.endObject();
}

bool SS_AngledPen::Load(const ZavoDocReader& reader, const char*, const char*, ZavoDoc*)
{
    reader.readValue("blur_radius", fRadius, false);
    reader.readValue("SS_AngledPen", fAngle, false);
    return true;
}
