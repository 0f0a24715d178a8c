#include "ss_shadow.h"

#include "zavodocreader.h"
#include "zavodocwriter.h"

SS_Shadow::SS_Shadow() : SS_Shadow(2.3561945f, 0.008230452f, 0.002057613f, rgb_color{0, 0, 0, 96}) {}

SS_Shadow::SS_Shadow(float angle, float offset, float blur, rgb_color color)
    : SS_LightOffset(angle, offset, blur, color)
{
}

M_ShapeStyle* SS_Shadow::Clone() const
{
    SS_Shadow* copy = new SS_Shadow();
    copy->CopySettings(*this);
    return copy;
}

bool SS_Shadow::Save(PF_IoStream* stream, const char*, ZavoDoc*)
{
    SaveChannels(stream);
    SaveThreshold(stream);
    return true;
}

// There is no older form of plain numbers: the shadow came with channels.
bool SS_Shadow::Load(PF_IoStream* stream, const char* action, const char*, ZavoDoc*)
{
    if (!LoadChannels(stream) || !LoadThresholdOrConvert(stream))
        return false;
    FinishLoad(action);
    return true;
}

void SS_Shadow::Save(ZavoDocWriter& writer, const char*)
{
    writer.startObject();
    writer.writeValue("type", "SS_Shadow");
    SaveChannels(writer);
    writer.writeValue("threshold", fThreshold);
    writer.endObject();
}

bool SS_Shadow::Load(const ZavoDocReader& reader, const char* action, const char*, ZavoDoc*)
{
    LoadChannels(reader);
    reader.readValue("threshold", fThreshold, false);
    FinishLoad(action);
    return true;
}
