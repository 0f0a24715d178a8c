#include "ss_lightoffset.h"

#include "pf_iostream.h"
#include "shapestyleio.h"

namespace {

constexpr int kVersionThreshold = 38;

}  // namespace

SS_LightOffset::SS_LightOffset(float angle, float offset, float blur, rgb_color color)
{
    fAngle.SetValue(0, angle);
    fOffset.SetValue(0, offset);
    fBlur.SetValue(0, blur);
    fColor.SetValue(0, color);
    ShapeStyleIo::Evaluate(0, kMuteHonoured, {&fAngle, &fOffset, &fBlur, &fColor});
}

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
    fLastFrame = -1;
}
