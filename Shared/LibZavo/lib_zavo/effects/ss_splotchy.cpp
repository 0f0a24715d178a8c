/*
 * Shifts a shape's colour bytes by smooth noise whose sample points are first displaced by
 * turbulence, which makes the blotches irregular. The result depends on the pixel's place in the
 * area, the document height, the scale and the settings, and no state is kept between draws. Both
 * Save and Load pairs store the same three settings; the stream form has no keys, so its order is
 * the format.
 */
#include "ss_splotchy.h"

#include "pf_colorops.h"
#include "pf_imageops.h"
#include "pf_iostream.h"
#include "pf_math.h"
#include "shapestyleio.h"
#include "zavodoc.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"

#include <algorithm>
#include <cmath>

namespace {

// Adds a noise value truncated towards zero, limited to a byte.
uint8_t Shifted(uint8_t value, float noise)
{
    // Noise of -0.9 truncates to 0 and changes nothing, while 250 with noise 10.7 gives 260, held
    // at 255. Without the limit the cast would wrap that to 4.
    return static_cast<uint8_t>(std::clamp(value + static_cast<int>(noise), 0, 255));
}

}  // namespace

M_ShapeStyle* SS_Splotchy::Clone() const
{
    SS_Splotchy* copy = new SS_Splotchy();
    copy->fAmp = fAmp;
    copy->fScale = fScale;
    copy->fMono = fMono;
    return copy;
}

bool SS_Splotchy::Save(PF_IoStream* stream, const char*, ZavoDoc*)
{
    ShapeStyleIo::WriteInt(stream, fAmp);
    ShapeStyleIo::WriteFloat(stream, fScale);
    ShapeStyleIo::WriteBool(stream, fMono);
    return true;
}

bool SS_Splotchy::Load(PF_IoStream* stream, const char*, const char*, ZavoDoc*)
{
    // The first failed read ends the chain and fails the load, but settings read before it keep
    // their new values.
    return stream->ReadInt(&fAmp) && stream->ReadFloat(&fScale) && stream->ReadBool(&fMono);
}

void SS_Splotchy::Save(ZavoDocWriter& writer, const char*)
{
    writer.startObject();
    writer.writeValue("type", "SS_Splotchy");
    writer.writeValue("amp", fAmp);
    writer.writeValue("scale", fScale);
    writer.writeValue("mono", fMono);
    writer.endObject();
}

bool SS_Splotchy::Load(const ZavoDocReader& reader, const char*, const char*, ZavoDoc*)
{
    reader.readValue("amp", fAmp, false);
    reader.readValue("scale", fScale, false);
    reader.readValue("mono", fMono, false);
    return true;
}

void SS_Splotchy::Process(const PF_image* shapeImage, PF_Rect area, const PF_image*, ZavoDoc* doc, float scale)
{
    if (!shapeImage || !shapeImage->HasPixels() || !doc)
        return;
    PF_image part;
    // The loop below writes through this view and copies nothing back, so it has to refer to the
    // shape's own pixels.
    if (PF_ImageOps::FillImage(shapeImage, area, &part, true) != 0)
        return;
    // Blotch size in pixels, relative to the document height: height 480, fScale 0.1333 and scale
    // 1 give 64, and so a frequency of 1/64.
    const float s = static_cast<float>(doc->Height()) * fScale * scale;
    // A blotch size of 0 (only stored documents hold one) has no pattern to draw.
    if (!(s > 0.0f) || !std::isfinite(1.0f / s))
        return;
    const float frequency = 1.0f / s;
    const float amplitude = static_cast<float>(std::max(fAmp, 0));
    for (int i = 0; i < part.fHeight; ++i) {
        uint8_t* p = part.PixelAddress(0, i);
        for (int j = 0; j < part.fWidth; ++j, p += 4) {
            const PF_Vector3 t = PF_Math::TurbulenceVector(PF_Vector3(static_cast<float>(j), static_cast<float>(i), 0.0f),
                                                           2.0f * s, frequency);
            const PF_Vector3 q(static_cast<float>(j) + t.x, static_cast<float>(i) + t.y, t.z);
            const float n1 = PF_Math::Noise(q, amplitude, frequency);
            if (fMono) {
                uint8_t h = 0, sat = 0, v = 0;
                PF_ColorOps::Rgb2Hsv(p[1], p[2], p[3], &h, &sat, &v);
                PF_ColorOps::Hsv2Rgb(h, sat, Shifted(v, n1), &p[1], &p[2], &p[3]);
            } else {
                // Sampling the noise at displaced points gives green and blue shifts of their own,
                // so the hue changes too. One shared value would change little but brightness.
                const float n2 = PF_Math::Noise(q + PF_Vector3(16.0f, 0.0f, 0.0f), amplitude, frequency);
                const float n3 = PF_Math::Noise(q + PF_Vector3(16.0f, 0.0f, 16.0f), amplitude, frequency);
                p[1] = Shifted(p[1], n1);
                p[2] = Shifted(p[2], n2);
                p[3] = Shifted(p[3], n3);
            }
        }
    }
}
