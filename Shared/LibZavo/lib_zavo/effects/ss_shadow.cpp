#include "ss_shadow.h"

#include "pf_iostream.h"
#include "shapestyleio.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"

namespace {

constexpr int kVersionThreshold = 38;

}  // namespace

SS_Shadow::SS_Shadow() : SS_Shadow(2.3561945f, 0.008230452f, 0.002057613f, rgb_color{0, 0, 0, 96}) {}

SS_Shadow::SS_Shadow(float angle, float offset, float blur, rgb_color color)
{
    fAngle.SetValue(0, angle);
    fOffset.SetValue(0, offset);
    fBlur.SetValue(0, blur);
    fColor.SetValue(0, color);
    ShapeStyleIo::Evaluate(0, kMuteHonoured, {&fAngle, &fOffset, &fBlur, &fColor});
}

M_ShapeStyle* SS_Shadow::Clone() const
{
    SS_Shadow* copy = new SS_Shadow();
    copy->fAngle = fAngle;
    copy->fOffset = fOffset;
    copy->fBlur = fBlur;
    copy->fColor = fColor;
    copy->fThreshold = fThreshold;
    return copy;
}

void SS_Shadow::SetCurFrame(int frame, handleMuted muted)
{
    if (frame == fLastFrame)
        return;
    ShapeStyleIo::Evaluate(frame, muted, {&fAngle, &fOffset, &fBlur, &fColor});
    fLastFrame = frame;
}

AnimChannel* SS_Shadow::GetChannel(int index)
{
    return ShapeStyleIo::ChannelAt(index, {&fAngle, &fOffset, &fBlur, &fColor});
}

bool SS_Shadow::Save(PF_IoStream* stream, const char*, ZavoDoc*)
{
    ShapeStyleIo::WriteChannel(stream, fAngle);
    ShapeStyleIo::WriteChannel(stream, fOffset);
    ShapeStyleIo::WriteBlurChannel(stream, fBlur);
    ShapeStyleIo::WriteChannel(stream, fColor);
    if (stream->fVersion >= kVersionThreshold)
        ShapeStyleIo::WriteBool(stream, fThreshold);
    return true;
}

bool SS_Shadow::Load(PF_IoStream* stream, const char* action, const char*, ZavoDoc*)
{
    if (!ShapeStyleIo::ReadChannel(stream, fAngle) || !ShapeStyleIo::ReadChannel(stream, fOffset) ||
        !ShapeStyleIo::ReadChannel(stream, fBlur) || !ShapeStyleIo::ReadChannel(stream, fColor))
        return false;
    if (stream->fVersion >= kVersionThreshold) {
        if (!stream->ReadBool(&fThreshold))
            return false;
    } else {
        fBlur.ConvertOldBlurToNew();
    }
    ShapeStyleIo::MakeActive(action, {&fAngle, &fOffset, &fBlur, &fColor});
    fLastFrame = -1;
    return true;
}

void SS_Shadow::Save(ZavoDocWriter& writer, const char*)
{
    writer.startObject();
    writer.writeValue("type", "SS_Shadow");
    ShapeStyleIo::WriteChannel(writer, "angle", fAngle);
    ShapeStyleIo::WriteChannel(writer, "offset", fOffset);
    ShapeStyleIo::WriteChannel(writer, "blur", fBlur);
    ShapeStyleIo::WriteChannel(writer, "color", fColor);
    writer.writeValue("threshold", fThreshold);
    writer.endObject();
}

bool SS_Shadow::Load(const ZavoDocReader& reader, const char* action, const char*, ZavoDoc*)
{
    ShapeStyleIo::ReadChannel(reader, "angle", fAngle);
    ShapeStyleIo::ReadChannel(reader, "offset", fOffset);
    ShapeStyleIo::ReadChannel(reader, "blur", fBlur);
    ShapeStyleIo::ReadChannel(reader, "color", fColor);
    reader.readValue("threshold", fThreshold, false);
    ShapeStyleIo::MakeActive(action, {&fAngle, &fOffset, &fBlur, &fColor});
    fLastFrame = -1;
    return true;
}
