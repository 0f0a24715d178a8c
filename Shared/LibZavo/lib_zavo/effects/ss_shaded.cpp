/*
 * Draws the inner shading and reads and writes its settings. Process2 moves a copy of the
 * context's image towards the light, blurs it and inverts its alpha, so the tint lies where the
 * copy does not reach, and then blends that onto the shape. Previews use the quick blur and may
 * use a faded colour; the final pass uses the full blur and the colour as set.
 */
#include "ss_shaded.h"

#include "meshlayer.h"
#include "pf_colorvector.h"
#include "pf_imageops.h"
#include "pf_iostream.h"
#include "shapeeffectpixels.h"
#include "shapestyleio.h"
#include "xgraphics.h"

#include <algorithm>
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"

namespace {

// Versions up to this one hold plain numbers instead of channels.
constexpr int kVersionPlainValues = 15;
// In pixels. Even an offset of zero moves the copy by one pixel, so a thin rim remains.
constexpr float kMinShift = 1.0f;
constexpr float kMaxShift = 256.0f;

// The colour's grey mixed a quarter of the way towards the background colour.
rgb_color Faded(rgb_color c)
{
    const int grey = std::clamp(ShapeEffectPixels::Round((c.r + c.g + c.b) / 3.0f), 0, 255);
    const rgb_color back = ZavoGlobals::BackCol;
    // Works on the 0 to 1 scale: a grey of 120 against a background byte of 200 gives about 140.
    auto mix = [&](uint8_t b) { return b / 255.0f * 0.25f + grey / 255.0f * 0.75f; };
    PF_ColorVector v{mix(back.r), mix(back.g), mix(back.b), 1.0f};
    rgb_color out = v.AsColorStruct();
    // The vector's alpha of 1 is only a filler; the colour's own opacity must survive for
    // Colourise.
    out.a = c.a;
    return out;
}

}  // namespace

SS_Shaded::SS_Shaded() : SS_Shaded(2.3561945f, 0.033333335f, 0.016460905f, rgb_color{0, 0, 0, 128}) {}

SS_Shaded::SS_Shaded(float angle, float offset, float blur, rgb_color color)
    : SS_LightOffset(angle, offset, blur, color)
{
}

M_ShapeStyle* SS_Shaded::Clone() const
{
    SS_Shaded* copy = new SS_Shaded();
    copy->CopySettings(*this);
    copy->fShadowOnly = fShadowOnly;
    return copy;
}

bool SS_Shaded::Save(PF_IoStream* stream, const char*, ZavoDoc*)
{
    SaveChannels(stream);
    // The flag sits between the channels and the threshold, and Load reads in that same order.
    ShapeStyleIo::WriteBool(stream, fShadowOnly);
    SaveThreshold(stream);
    return true;
}

bool SS_Shaded::Load(PF_IoStream* stream, const char* action, const char*, ZavoDoc*)
{
    if (stream->fVersion > kVersionPlainValues) {
        if (!LoadChannels(stream))
            return false;
    } else {
        float angle = 0.0f, offset = 0.0f, blur = 0.0f;
        rgb_color color{};
        if (!stream->ReadFloat(&angle) || !stream->ReadFloat(&offset) || !stream->ReadFloat(&blur) ||
            !stream->ReadColor(&color))
            return false;
        // The plain numbers become frame-0 values. The blur is still in the older units here;
        // LoadThresholdOrConvert changes it below, as such a version is also under 38.
        fAngle.SetValue(0, angle);
        fOffset.SetValue(0, offset);
        fBlur.SetValue(0, blur);
        fColor.SetValue(0, color);
    }
    if (!stream->ReadBool(&fShadowOnly) || !LoadThresholdOrConvert(stream))
        return false;
    FinishLoad(action);
    return true;
}

void SS_Shaded::Save(ZavoDocWriter& writer, const char*)
{
    writer.startObject();
    writer.writeValue("type", "SS_Shaded");
    SaveChannels(writer);
    writer.writeValue("shadow_only", fShadowOnly);
    writer.writeValue("threshold", fThreshold);
    writer.endObject();
}

bool SS_Shaded::Load(const ZavoDocReader& reader, const char* action, const char*, ZavoDoc*)
{
    LoadChannels(reader);
    reader.readValue("shadow_only", fShadowOnly, false);
    reader.readValue("threshold", fThreshold, false);
    FinishLoad(action);
    return true;
}

void SS_Shaded::Process2(XGraphics* g, const PF_image*, PF_Rect area, PF_BBox, const PF_image* scratch, ZavoDoc* doc,
                         MeshLayer* layer, float scale, M_Shape*, bool finalPass, PF_BaseImage*)
{
    if (!doc)
        return;
    // Must precede the reads of the channel values below. Without a layer, the values of the last
    // evaluation are used.
    if (layer)
        SetCurFrame(layer->CurFrame(), kMuteHonoured);
    float shift = PixelSize(fOffset, doc, scale);
    // An offset of 0.0333 at height 2160 and scale 4 would be 288 pixels and is held at 256.
    shift = shift >= kMinShift ? std::min(shift, kMaxShift) : kMinShift;  // NaN too
    Views v;
    if (!PrepareMovedCopy(g, scratch, area, shift, fAngle.value, &v))
        return;
    BlurAlpha(v.scratch, PixelSize(fBlur, doc, scale), !finalPass);
    const bool faded = !finalPass && IsFadedInEditingView(doc, layer);
    Colourise(v.scratch, faded ? Faded(fColor.value) : fColor.value);
    // fShadowOnly counts only in the final pass; a preview takes the second branch whatever the
    // flag says.
    if (finalPass && fShadowOnly)
        PF_ImageOps::BlitAlphaMin(&v.scratch, &v.shape, 0, 0);
    else if (!finalPass)
        PF_ImageOps::BlitAlphaMask(&v.scratch, &v.shape, 0, 0);
    else
        PF_ImageOps::BlitAlpha(&v.scratch, &v.shape, 0, 0, false);
}
