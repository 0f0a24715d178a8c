#include "ss_shaded.h"

#include "pf_iostream.h"
#include "shapestyleio.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"

namespace {

// Versions up to this one hold plain numbers instead of channels.
constexpr int kVersionPlainValues = 15;
constexpr int kVersionThreshold = 38;

}  // namespace

SS_Shaded::SS_Shaded() : SS_Shaded(2.3561945f, 0.033333335f, 0.016460905f, rgb_color{0, 0, 0, 128}) {}

SS_Shaded::SS_Shaded(float angle, float offset, float blur, rgb_color color)
{
    fAngle.SetValue(0, angle);
    fOffset.SetValue(0, offset);
    fBlur.SetValue(0, blur);
    fColor.SetValue(0, color);
    ShapeStyleIo::Evaluate(0, kMuteHonoured, {&fAngle, &fOffset, &fBlur, &fColor});
}

M_ShapeStyle* SS_Shaded::Clone() const
{
    SS_Shaded* copy = new SS_Shaded();
    copy->fAngle = fAngle;
    copy->fOffset = fOffset;
    copy->fBlur = fBlur;
    copy->fColor = fColor;
    copy->fShadowOnly = fShadowOnly;
    copy->fThreshold = fThreshold;
    return copy;
}

void SS_Shaded::SetCurFrame(int frame, handleMuted muted)
{
    if (frame == fLastFrame)
        return;
    ShapeStyleIo::Evaluate(frame, muted, {&fAngle, &fOffset, &fBlur, &fColor});
    fLastFrame = frame;
}

AnimChannel* SS_Shaded::GetChannel(int index)
{
    return ShapeStyleIo::ChannelAt(index, {&fAngle, &fOffset, &fBlur, &fColor});
}

bool SS_Shaded::Save(PF_IoStream* stream, const char*, ZavoDoc*)
{
    ShapeStyleIo::WriteChannel(stream, fAngle);
    ShapeStyleIo::WriteChannel(stream, fOffset);
    ShapeStyleIo::WriteBlurChannel(stream, fBlur);
    ShapeStyleIo::WriteChannel(stream, fColor);
    ShapeStyleIo::WriteBool(stream, fShadowOnly);
    if (stream->fVersion >= kVersionThreshold)
        ShapeStyleIo::WriteBool(stream, fThreshold);
    return true;
}

bool SS_Shaded::Load(PF_IoStream* stream, const char* action, const char*, ZavoDoc*)
{
    const int version = stream->fVersion;
    if (version > kVersionPlainValues) {
        if (!ShapeStyleIo::ReadChannel(stream, fAngle) || !ShapeStyleIo::ReadChannel(stream, fOffset) ||
            !ShapeStyleIo::ReadChannel(stream, fBlur) || !ShapeStyleIo::ReadChannel(stream, fColor))
            return false;
    } else {
        float angle = 0.0f, offset = 0.0f, blur = 0.0f;
        rgb_color color{};
        if (!stream->ReadFloat(&angle) || !stream->ReadFloat(&offset) || !stream->ReadFloat(&blur) ||
            !stream->ReadColor(&color))
            return false;
        fAngle.SetValue(0, angle);
        fOffset.SetValue(0, offset);
        fBlur.SetValue(0, blur);
        fColor.SetValue(0, color);
    }
    if (!stream->ReadBool(&fShadowOnly))
        return false;
    if (version >= kVersionThreshold) {
        if (!stream->ReadBool(&fThreshold))
            return false;
    } else {
        fBlur.ConvertOldBlurToNew();
    }
    ShapeStyleIo::MakeActive(action, {&fAngle, &fOffset, &fBlur, &fColor});
    fLastFrame = -1;
    return true;
}

void SS_Shaded::Save(ZavoDocWriter& writer, const char*)
{
    writer.startObject();
    writer.writeValue("type", "SS_Shaded");
    ShapeStyleIo::WriteChannel(writer, "angle", fAngle);
    ShapeStyleIo::WriteChannel(writer, "offset", fOffset);
    ShapeStyleIo::WriteChannel(writer, "blur", fBlur);
    ShapeStyleIo::WriteChannel(writer, "color", fColor);
    writer.writeValue("shadow_only", fShadowOnly);
    writer.writeValue("threshold", fThreshold);
    writer.endObject();
}

bool SS_Shaded::Load(const ZavoDocReader& reader, const char* action, const char*, ZavoDoc*)
{
    ShapeStyleIo::ReadChannel(reader, "angle", fAngle);
    ShapeStyleIo::ReadChannel(reader, "offset", fOffset);
    ShapeStyleIo::ReadChannel(reader, "blur", fBlur);
    ShapeStyleIo::ReadChannel(reader, "color", fColor);
    reader.readValue("shadow_only", fShadowOnly, false);
    reader.readValue("threshold", fThreshold, false);
    ShapeStyleIo::MakeActive(action, {&fAngle, &fOffset, &fBlur, &fColor});
    fLastFrame = -1;
    return true;
}
