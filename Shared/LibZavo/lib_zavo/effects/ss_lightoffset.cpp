/*
 * Holds the animated settings and the common drawing steps of effects built on a moved, blurred
 * copy of the shape. Angle, offset, blur and colour keep one order in the evaluation, the channel
 * list and the stream. A draw evaluates the frame, has PrepareMovedCopy fill the scratch view from
 * the context's image, then runs BlurAlpha and Colourise on that view before it meets the shape.
 */
#include "ss_lightoffset.h"

#include "pf_imageops.h"
#include "pf_iostream.h"
#include "shapeeffectpixels.h"
#include "shapestyleio.h"
#include "xgraphics.h"
#include "zavodoc.h"

#include <cmath>

namespace {

constexpr int kVersionThreshold = 38;

}  // namespace

SS_LightOffset::SS_LightOffset(float angle, float offset, float blur, rgb_color color)
{
    fAngle.SetValue(0, angle);
    fOffset.SetValue(0, offset);
    fBlur.SetValue(0, blur);
    fColor.SetValue(0, color);
    // Gives the channels readable values before the first SetCurFrame. fLastFrame stays -1, so
    // frame 0 is still evaluated when it is first asked for.
    ShapeStyleIo::Evaluate(0, kMuteHonoured, {&fAngle, &fOffset, &fBlur, &fColor});
}

// fLastFrame is left out, so a newly made copy evaluates its channels on its first frame.
void SS_LightOffset::CopySettings(const SS_LightOffset& other)
{
    fAngle = other.fAngle;
    fOffset = other.fOffset;
    fBlur = other.fBlur;
    fColor = other.fColor;
    fThreshold = other.fThreshold;
}

void SS_LightOffset::SetCurFrame(int frame, handleMuted muted)
{
    if (frame == fLastFrame)
        return;
    ShapeStyleIo::Evaluate(frame, muted, {&fAngle, &fOffset, &fBlur, &fColor});
    fLastFrame = frame;
}

AnimChannel* SS_LightOffset::GetChannel(int index)
{
    return ShapeStyleIo::ChannelAt(index, {&fAngle, &fOffset, &fBlur, &fColor});
}

void SS_LightOffset::SaveChannels(PF_IoStream* stream)
{
    ShapeStyleIo::WriteChannel(stream, fAngle);
    ShapeStyleIo::WriteChannel(stream, fOffset);
    ShapeStyleIo::WriteBlurChannel(stream, fBlur);
    ShapeStyleIo::WriteChannel(stream, fColor);
}

bool SS_LightOffset::LoadChannels(PF_IoStream* stream)
{
    // Stops at the first read that fails; channels read before it keep their new contents.
    return ShapeStyleIo::ReadChannel(stream, fAngle) && ShapeStyleIo::ReadChannel(stream, fOffset) &&
           ShapeStyleIo::ReadChannel(stream, fBlur) && ShapeStyleIo::ReadChannel(stream, fColor);
}

void SS_LightOffset::SaveThreshold(PF_IoStream* stream)
{
    if (stream->fVersion >= kVersionThreshold)
        ShapeStyleIo::WriteBool(stream, fThreshold);
}

bool SS_LightOffset::LoadThresholdOrConvert(PF_IoStream* stream)
{
    if (stream->fVersion >= kVersionThreshold)
        return stream->ReadBool(&fThreshold);
    fBlur.ConvertOldBlurToNew();
    return true;
}

void SS_LightOffset::SaveChannels(ZavoDocWriter& writer)
{
    ShapeStyleIo::WriteChannel(writer, "angle", fAngle);
    ShapeStyleIo::WriteChannel(writer, "offset", fOffset);
    ShapeStyleIo::WriteChannel(writer, "blur", fBlur);
    ShapeStyleIo::WriteChannel(writer, "color", fColor);
}

void SS_LightOffset::LoadChannels(const ZavoDocReader& reader)
{
    ShapeStyleIo::ReadChannel(reader, "angle", fAngle);
    ShapeStyleIo::ReadChannel(reader, "offset", fOffset);
    ShapeStyleIo::ReadChannel(reader, "blur", fBlur);
    ShapeStyleIo::ReadChannel(reader, "color", fColor);
}

void SS_LightOffset::FinishLoad(const char* action)
{
    ShapeStyleIo::MakeActive(action, {&fAngle, &fOffset, &fBlur, &fColor});
    // Without this, a SetCurFrame for the frame shown before the load would return early and leave
    // the old values in use.
    fLastFrame = -1;
}

bool SS_LightOffset::PrepareMovedCopy(XGraphics* g, const PF_image* scratch, PF_Rect area, float distance,
                                      float angle, Views* views)
{
    if (!g || !scratch || !scratch->HasPixels())
        return false;
    views->target = g->fImage;
    if (!views->target.HasPixels() || views->target.fDepth != 32 || scratch->fDepth != 32)
        return false;
    if (!ShapeEffectPixels::ClipArea(&area, views->target))
        return false;
    // The scratch image covers the context's image; an area beyond it has no room.
    if (area.right >= scratch->fWidth || area.bottom >= scratch->fHeight)
        return false;
    views->area = area;
    if (!ShapeEffectPixels::View(*scratch, area, &views->scratch) ||
        !ShapeEffectPixels::View(views->target, area, &views->shape))
        return false;
    // Image rows count downwards, hence the minus on the sine: 10 pixels at 3/4 pi give dx -7 and
    // dy -7, up and to the left.
    const int dx = ShapeEffectPixels::Round(std::cos(angle) * distance);
    const int dy = ShapeEffectPixels::Round(-std::sin(angle) * distance);
    // Only the area's pixels of the moved copy are ever read.
    ShapeEffectPixels::DisplacedCopy(views->target, *scratch, area, dx, dy);
    return true;
}

float SS_LightOffset::PixelSize(const AnimVal& channel, ZavoDoc* doc, float scale) const
{
    // Sizes are fractions of the document's height: 0.0333 at height 1080 and scale 1 is 36
    // pixels.
    return static_cast<float>(doc->Height()) * channel.value * scale;
}

void SS_LightOffset::BlurAlpha(const PF_image& view, float blur, bool quick) const
{
    // Written as a negated test so that NaN returns too. The threshold is skipped along with the
    // blur.
    if (!(blur > 0.000001f))
        return;
    if (quick)
        PF_ImageOps::AlphaBlurQuick(&view, ShapeEffectPixels::Round(4.0f * blur));
    else
        PF_ImageOps::AlphaBlurFloat(&view, blur);
    if (fThreshold)
        ShapeEffectPixels::MapAlpha(view, ShapeEffectPixels::ThresholdTable());
}

void SS_LightOffset::Colourise(const PF_image& view, rgb_color rgb) const
{
    // The inversion has to come before the opacity. With a colour alpha of 128, an uncovered pixel
    // goes 0, 255, then about 128, while a covered one ends at 0; the other way round, covered
    // pixels would keep a tint.
    ShapeEffectPixels::PaintInvertedAlpha(view, rgb);
    if (fColor.value.a != 255)
        ShapeEffectPixels::MapAlpha(view, ShapeEffectPixels::OpacityTable(fColor.value.a));
}
