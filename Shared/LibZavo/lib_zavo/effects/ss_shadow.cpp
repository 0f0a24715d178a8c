/*
 * Draws the drop shadow and reads and writes its settings. Process2 moves a copy of the context's
 * image away from the light, turns it into a blurred patch of the shadow colour in the scratch
 * view, and mixes that in beneath the shape's pixels. The shape's view is both an input and the
 * result, so the shadow has to be finished before the two are combined.
 */
#include "ss_shadow.h"

#include "meshlayer.h"
#include "pf_imageops.h"
#include "shapeeffectpixels.h"
#include "zavodoc.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"

#include <algorithm>

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kMaxShift = 256.0f;

// The shape over its shadow: opaque shape pixels hide it, transparent ones show
// it unchanged, partly covered ones mix the two by the shape's alpha.
void ShapeOverShadow(const PF_image& shadow, const PF_image& shape)
{
    const auto& mask = PF_ImageOps::gAlphaMask;
    for (int y = 0; y < shape.fHeight; ++y) {
        const uint8_t* s = shadow.PixelAddress(0, y);
        uint8_t* t = shape.PixelAddress(0, y);
        for (int x = 0; x < shape.fWidth; ++x, s += 4, t += 4) {
            // Byte 0 of a pixel is its alpha, bytes 1 to 3 are its colour.
            const int ta = t[0];
            const int sa = s[0];
            // Skipping an empty shadow pixel also keeps the shadow colour out of soft shape edges
            // that have no shadow behind them.
            if (ta == 255 || sa == 0)
                continue;
            if (ta == 0) {
                std::copy(s, s + 4, t);
                continue;
            }
            // A shape alpha of 128 over a shadow alpha of 96 leaves a rest of 127, so the result
            // is about 128 + 48 = 176.
            const int rest = 255 - ta;
            for (int c = 1; c < 4; ++c)
                t[c] = static_cast<uint8_t>(std::min(255, mask[ta][t[c]] + mask[rest][s[c]]));
            t[0] = static_cast<uint8_t>(std::min(255, ta + mask[rest][sa]));
        }
    }
}

}  // namespace

SS_Shadow::SS_Shadow() : SS_Shadow(2.3561945f, 0.008230452f, 0.002057613f, rgb_color{0, 0, 0, 96}) {}

SS_Shadow::SS_Shadow(float angle, float offset, float blur, rgb_color color)
    : SS_LightOffset(angle, offset, blur, color)
{
}

M_ShapeStyle* SS_Shadow::Clone() const
{
    SS_Shadow* copy = new SS_Shadow();
    copy->CopySettings(*this);
    return copy;
}

bool SS_Shadow::Save(PF_IoStream* stream, const char*, ZavoDoc*)
{
    SaveChannels(stream);
    SaveThreshold(stream);
    return true;
}

// There is no older form of plain numbers: the shadow came with channels.
bool SS_Shadow::Load(PF_IoStream* stream, const char* action, const char*, ZavoDoc*)
{
    if (!LoadChannels(stream) || !LoadThresholdOrConvert(stream))
        return false;
    FinishLoad(action);
    return true;
}

void SS_Shadow::Save(ZavoDocWriter& writer, const char*)
{
    writer.startObject();
    writer.writeValue("type", "SS_Shadow");
    SaveChannels(writer);
    writer.writeValue("threshold", fThreshold);
    writer.endObject();
}

bool SS_Shadow::Load(const ZavoDocReader& reader, const char* action, const char*, ZavoDoc*)
{
    LoadChannels(reader);
    reader.readValue("threshold", fThreshold, false);
    FinishLoad(action);
    return true;
}

void SS_Shadow::Process2(XGraphics* g, const PF_image*, PF_Rect area, PF_BBox, const PF_image* scratch, ZavoDoc* doc,
                         MeshLayer* layer, float scale, M_Shape*, bool, PF_BaseImage*)
{
    if (!doc)
        return;
    if (layer)
        SetCurFrame(layer->CurFrame(), kMuteHonoured);
    float shift = PixelSize(fOffset, doc, scale);
    // Zero is allowed: the shadow then lies straight behind the shape and shows only where the
    // blur spreads it or the shape is not opaque.
    shift = shift > 0.0f ? std::min(shift, kMaxShift) : 0.0f;  // NaN too
    Views v;
    // Half a turn reverses the light direction: with light from the upper left (3/4 pi), 10 pixels
    // become dx 7 and dy 7, down and to the right.
    if (!PrepareMovedCopy(g, scratch, area, shift, fAngle.value + kPi, &v))
        return;
    // Blurred inverted, so that the image's edges count as uncovered.
    ShapeEffectPixels::InvertAlpha(v.scratch);
    BlurAlpha(v.scratch, PixelSize(fBlur, doc, scale), false);
    // Colourise inverts a second time, which restores the coverage: a fully covered pixel goes
    // 255, 0, 255 and then down to the colour's alpha.
    Colourise(v.scratch, fColor.value);
    // ShapeOverShadow reads gAlphaMask, so the tables have to be set up first.
    PF_ImageOps::InitAlphaTables();
    ShapeOverShadow(v.scratch, v.shape);
}
