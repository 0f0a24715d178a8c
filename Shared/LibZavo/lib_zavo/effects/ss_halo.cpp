/*
 * Colours a band along the inside of a shape's edges. Process2 takes the smallest alpha in a
 * square around a pixel, inverts it so that the mask is opaque near and beyond the edge, tints and
 * blurs the mask in scratch, and blits it onto the shape image. Radius and blur are fractions of
 * the document's height, so the halo keeps its proportion when the scale changes. Drawing uses the
 * channels' current values, which Process2 refreshes through SetCurFrame when it gets a layer.
 */
#include "ss_halo.h"

#include "meshlayer.h"
#include "pf_imageops.h"
#include "pf_iostream.h"
#include "shapeeffectpixels.h"
#include "shapestyleio.h"
#include "zavodoc.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"

#include <algorithm>
#include <cstdint>

namespace {

// Versions up to this one hold plain numbers instead of channels.
constexpr int kVersionPlainValues = 15;

}  // namespace

// Opaque yellow, with a radius of 1/60 of the document's height.
SS_Halo::SS_Halo() : SS_Halo(0.016666668f, 0.008230452f, rgb_color{255, 255, 0, 255}, false) {}

SS_Halo::SS_Halo(float haloRadius, float blurRadius, rgb_color color, bool haloOnly) : fHaloOnly(haloOnly)
{
    fHaloRadius.SetValue(0, haloRadius);
    fBlurRadius.SetValue(0, blurRadius);
    fHaloColor.SetValue(0, color);
    // Process2 reads the current values directly, so they are filled in before a first
    // SetCurFrame.
    ShapeStyleIo::Evaluate(0, kMuteHonoured, {&fHaloRadius, &fBlurRadius, &fHaloColor});
}

M_ShapeStyle* SS_Halo::Clone() const
{
    SS_Halo* copy = new SS_Halo();
    copy->fHaloRadius = fHaloRadius;
    copy->fBlurRadius = fBlurRadius;
    copy->fHaloColor = fHaloColor;
    copy->fHaloOnly = fHaloOnly;
    return copy;
}

void SS_Halo::SetCurFrame(int frame, handleMuted muted)
{
    // A repeated frame is skipped, so both Loads reset fLastFrame to have the new channels
    // evaluated.
    if (frame == fLastFrame)
        return;
    ShapeStyleIo::Evaluate(frame, muted, {&fHaloRadius, &fBlurRadius, &fHaloColor});
    fLastFrame = frame;
}

AnimChannel* SS_Halo::GetChannel(int index)
{
    return ShapeStyleIo::ChannelAt(index, {&fHaloRadius, &fBlurRadius, &fHaloColor});
}

bool SS_Halo::Save(PF_IoStream* stream, const char*, ZavoDoc*)
{
    ShapeStyleIo::WriteChannel(stream, fHaloRadius);
    ShapeStyleIo::WriteBlurChannel(stream, fBlurRadius);
    ShapeStyleIo::WriteChannel(stream, fHaloColor);
    ShapeStyleIo::WriteBool(stream, fHaloOnly);
    return true;
}

bool SS_Halo::Load(PF_IoStream* stream, const char* action, const char*, ZavoDoc*)
{
    const int version = stream->fVersion;
    if (version > kVersionPlainValues) {
        if (!ShapeStyleIo::ReadChannel(stream, fHaloRadius) || !ShapeStyleIo::ReadChannel(stream, fBlurRadius) ||
            !ShapeStyleIo::ReadChannel(stream, fHaloColor))
            return false;
    } else {
        float haloRadius = 0.0f, blurRadius = 0.0f;
        rgb_color color{};
        if (!stream->ReadFloat(&haloRadius) || !stream->ReadFloat(&blurRadius) || !stream->ReadColor(&color))
            return false;
        // A plain number becomes a key at frame 0, so the rest of the code deals with channels
        // alone.
        fHaloRadius.SetValue(0, haloRadius);
        fBlurRadius.SetValue(0, blurRadius);
        fHaloColor.SetValue(0, color);
    }
    if (!stream->ReadBool(&fHaloOnly))
        return false;
    // Depends on the version alone, so it covers a blur read by either branch above.
    if (version <= ShapeStyleIo::kVersionOldBlurUnits)
        fBlurRadius.ConvertOldBlurToNew();
    ShapeStyleIo::MakeActive(action, {&fHaloRadius, &fBlurRadius, &fHaloColor});
    fLastFrame = -1;
    return true;
}

void SS_Halo::Save(ZavoDocWriter& writer, const char*)
{
    writer.startObject();
    writer.writeValue("type", "SS_Halo");
    ShapeStyleIo::WriteChannel(writer, "halo_radius", fHaloRadius);
    ShapeStyleIo::WriteChannel(writer, "blur_radius", fBlurRadius);
    ShapeStyleIo::WriteChannel(writer, "halo_color", fHaloColor);
    writer.writeValue("halo_only", fHaloOnly);
    writer.endObject();
}

bool SS_Halo::Load(const ZavoDocReader& reader, const char* action, const char*, ZavoDoc*)
{
    ShapeStyleIo::ReadChannel(reader, "halo_radius", fHaloRadius);
    ShapeStyleIo::ReadChannel(reader, "blur_radius", fBlurRadius);
    ShapeStyleIo::ReadChannel(reader, "halo_color", fHaloColor);
    reader.readValue("halo_only", fHaloOnly, false);
    ShapeStyleIo::MakeActive(action, {&fHaloRadius, &fBlurRadius, &fHaloColor});
    fLastFrame = -1;
    return true;
}

void SS_Halo::Process2(XGraphics*, const PF_image* shapeImage, PF_Rect, PF_BBox, const PF_image* scratch,
                       ZavoDoc* doc, MeshLayer* layer, float scale, M_Shape*, bool, PF_BaseImage*)
{
    if (!shapeImage || !shapeImage->HasPixels() || shapeImage->fDepth != 32 || !scratch || !scratch->HasPixels() ||
        scratch->fDepth != 32 || !doc)
        return;
    if (layer)
        SetCurFrame(layer->CurFrame(), kMuteHonoured);
    // At a document height of 1080 and scale 1 the default radius comes to 18 pixels and the
    // default blur to about 8.9; at scale 0.5 both halve.
    const float height = static_cast<float>(doc->Height()) * scale;
    const int radius = ShapeEffectPixels::Round(height * fHaloRadius.value);
    const float blur = height * fBlurRadius.value;
    // Scratch pixel (x, y) stands for shape pixel (x, y). Beyond the shape image
    // the mask is uniformly opaque, so it is worked out only as far as the blur
    // reaches into the shape image (the blur's reach is under 2 x blur + 2).
    const int margin = blur > 0.000001f ? static_cast<int>(std::min(2.0f * blur, 1e6f)) + 2 : 0;
    PF_image view = *scratch;
    // A blur of 8.9 gives a margin of 17 + 2 = 19, so a shape image 1920 wide needs 1939 columns,
    // or fewer if scratch is narrower. The cap of 1e6 keeps the margin's conversion to int in
    // range.
    view.fWidth = std::min<int64_t>(scratch->fWidth, static_cast<int64_t>(shapeImage->fWidth) + margin);
    view.fHeight = std::min<int64_t>(scratch->fHeight, static_cast<int64_t>(shapeImage->fHeight) + margin);
    view.fHiRes = nullptr;
    // With a radius of 18, a pixel 10 inside a straight edge has a transparent one in its square
    // and gets 0, which the inversion turns into full halo; one 30 inside an opaque shape keeps
    // 255 and gets none.
    ShapeEffectPixels::SquareMinAlpha(*shapeImage, view, view.fWidth, view.fHeight, radius);
    ShapeEffectPixels::PaintInvertedAlpha(view, fHaloColor.value);
    if (fHaloColor.value.a != 255)
        ShapeEffectPixels::MapAlpha(view, ShapeEffectPixels::OpacityTable(fHaloColor.value.a));
    // The threshold must match the one for the margin, or the blur would run without the extra
    // rows and columns it reaches into.
    if (blur > 0.000001f)
        PF_ImageOps::AlphaBlurFloat(&view, blur);
    if (fHaloOnly)
        PF_ImageOps::BlitAlphaMin(&view, shapeImage, 0, 0);
    else
        PF_ImageOps::BlitAlpha(&view, shapeImage, 0, 0, false);
}
