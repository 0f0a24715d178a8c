#include "ss_shaded.h"

#include "pf_iostream.h"
#include "shapestyleio.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"

namespace {

// Versions up to this one hold plain numbers instead of channels.
constexpr int kVersionPlainValues = 15;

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
