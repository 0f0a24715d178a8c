/*
 * Softens a shape by blurring the alpha of the context's image in place, with an optional
 * threshold that hardens the edge again. The blur radius is the only animation channel, and
 * fLastFrame saves evaluating it twice for one frame. Loading covers three stream forms and ends
 * by clearing that remembered frame.
 */
#include "ss_soft.h"

#include "meshlayer.h"
#include "pf_imageops.h"
#include "pf_iostream.h"
#include "shapestyleio.h"
#include "xgraphics.h"
#include "zavodoc.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"

namespace {

// Versions up to this one hold a plain number instead of the channel.
constexpr int kVersionPlainValues = 15;
constexpr int kVersionThreshold = 38;
constexpr std::array<uint8_t, 256> kThreshold = ShapeStyleIo::LevelTable(120, 16);
constexpr float kNoBlur = 0.000001f;  // pixels

}  // namespace

SS_Soft::SS_Soft()
{
    fBlurRadius.SetValue(0, 0.016460905f);
    // Fills the current value, which Padding and a draw without a layer read directly.
    fBlurRadius.SetCurFrame(0, kMuteHonoured);
}

M_ShapeStyle* SS_Soft::Clone() const
{
    SS_Soft* copy = new SS_Soft();
    copy->fBlurRadius = fBlurRadius;
    copy->fThreshold = fThreshold;
    return copy;
}

void SS_Soft::SetCurFrame(int frame, handleMuted muted)
{
    if (frame == fLastFrame)
        return;
    fBlurRadius.SetCurFrame(frame, muted);
    fLastFrame = frame;
}

AnimChannel* SS_Soft::GetChannel(int index)
{
    return ShapeStyleIo::ChannelAt(index, {&fBlurRadius});
}

bool SS_Soft::Save(PF_IoStream* stream, const char*, ZavoDoc*)
{
    ShapeStyleIo::WriteBlurChannel(stream, fBlurRadius);
    // Load tests the same version before it reads the flag; the two must change together.
    if (stream->fVersion >= kVersionThreshold)
        ShapeStyleIo::WriteBool(stream, fThreshold);
    return true;
}

bool SS_Soft::Load(PF_IoStream* stream, const char* action, const char*, ZavoDoc*)
{
    const int version = stream->fVersion;
    if (version > kVersionPlainValues) {
        if (!ShapeStyleIo::ReadChannel(stream, fBlurRadius))
            return false;
    } else {
        float radius = 0.0f;
        if (!stream->ReadFloat(&radius))
            return false;
        // Versions up to 15 give a single number, kept as the frame-0 value and still in the older
        // units.
        fBlurRadius.SetValue(0, radius);
    }
    if (version >= kVersionThreshold) {
        if (!stream->ReadBool(&fThreshold))
            return false;
    } else {
        // Reached by both older forms, the plain number and the channel of versions 16 to 37.
        // fThreshold keeps its present value.
        fBlurRadius.ConvertOldBlurToNew();
    }
    fBlurRadius.SetActivePose(action);
    // Forces the next SetCurFrame to evaluate the loaded channel, even for the frame shown before.
    fLastFrame = -1;
    return true;
}

void SS_Soft::Save(ZavoDocWriter& writer, const char*)
{
    writer.startObject();
    writer.writeValue("type", "SS_Soft");
    ShapeStyleIo::WriteChannel(writer, "blur_radius", fBlurRadius);
    writer.writeValue("threshold", fThreshold);
    writer.endObject();
}

bool SS_Soft::Load(const ZavoDocReader& reader, const char* action, const char*, ZavoDoc*)
{
    ShapeStyleIo::ReadChannel(reader, "blur_radius", fBlurRadius);
    reader.readValue("threshold", fThreshold, false);
    fBlurRadius.SetActivePose(action);
    fLastFrame = -1;
    return true;
}

const uint8_t* SS_Soft::ThresholdTable()
{
    return kThreshold.data();
}

float SS_Soft::Padding()
{
    // In the channel's own units, a fraction of the document's height and not pixels, and for the
    // frame last evaluated.
    return 2.0f * fBlurRadius.value;
}

void SS_Soft::Process2(XGraphics* g, const PF_image* shapeImage, PF_Rect area, PF_BBox, const PF_image* scratch,
                       ZavoDoc* doc, MeshLayer* layer, float scale, M_Shape*, bool, PF_BaseImage*)
{
    if (!g || !g->fImage.HasPixels() || !shapeImage || !shapeImage->HasPixels() || !scratch ||
        !scratch->HasPixels() || !doc)
        return;
    if (layer)
        SetCurFrame(layer->CurFrame(), kMuteHonoured);
    const float r = static_cast<float>(doc->Height()) * fBlurRadius.value * scale;
    // The negated test also stops NaN. With no blur the threshold is not applied either.
    if (!(r >= kNoBlur))
        return;
    // The overlap test below takes right and bottom as the larger edges, so the rectangle must be
    // in order first.
    area.Normalize();
    const PF_image& target = g->fImage;
    if (area.right < 0 || area.bottom < 0 || area.left >= target.fWidth || area.top >= target.fHeight)
        return;
    PF_image part;
    if (PF_ImageOps::FillImage(&target, area, &part, true) != 0)
        return;
    // Nothing is copied back afterwards: the changes made through this view are the whole result.
    PF_ImageOps::AlphaBlurFloat(&part, r);
    if (!fThreshold)
        return;
    // Alpha up to 120 becomes 0 and from 136 on 255, so only a narrow band around the middle of
    // the blurred edge stays partly covered.
    for (int y = 0; y < part.fHeight; ++y) {
        uint8_t* p = part.PixelAddress(0, y);
        for (int x = 0; x < part.fWidth; ++x, p += 4)
            p[0] = kThreshold[p[0]];
    }
}
