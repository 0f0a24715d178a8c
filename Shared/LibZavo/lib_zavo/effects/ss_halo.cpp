#include "ss_halo.h"

#include "pf_iostream.h"
#include "shapestyleio.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"

namespace {

// Versions up to this one hold plain numbers instead of channels.
constexpr int kVersionPlainValues = 15;

}  // namespace

SS_Halo::SS_Halo() : SS_Halo(0.016666668f, 0.008230452f, rgb_color{255, 255, 0, 255}, false) {}

SS_Halo::SS_Halo(float haloRadius, float blurRadius, rgb_color color, bool haloOnly) : fHaloOnly(haloOnly)
{
    fHaloRadius.SetValue(0, haloRadius);
    fBlurRadius.SetValue(0, blurRadius);
    fHaloColor.SetValue(0, color);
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
        fHaloRadius.SetValue(0, haloRadius);
        fBlurRadius.SetValue(0, blurRadius);
        fHaloColor.SetValue(0, color);
    }
    if (!stream->ReadBool(&fHaloOnly))
        return false;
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
