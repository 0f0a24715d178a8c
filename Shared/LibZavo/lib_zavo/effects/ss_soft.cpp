#include "ss_soft.h"

#include "pf_iostream.h"
#include "shapestyleio.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"

namespace {

// Versions up to this one hold a plain number instead of the channel.
constexpr int kVersionPlainValues = 15;
constexpr int kVersionThreshold = 38;

}  // namespace

SS_Soft::SS_Soft()
{
    fBlurRadius.SetValue(0, 0.016460905f);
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
        fBlurRadius.SetValue(0, radius);
    }
    if (version >= kVersionThreshold) {
        if (!stream->ReadBool(&fThreshold))
            return false;
    } else {
        fBlurRadius.ConvertOldBlurToNew();
    }
    fBlurRadius.SetActivePose(action);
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
