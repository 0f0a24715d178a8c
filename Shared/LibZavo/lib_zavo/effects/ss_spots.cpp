#include "ss_spots.h"

#include "channeltextio.h"
#include "pf_iostream.h"
#include "shapestyleio.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"

namespace {

constexpr std::array<uint8_t, 256> kLevels = ShapeStyleIo::LevelTable(64, 64);

}  // namespace

const uint8_t* SS_Spots::LevelTable()
{
    return kLevels.data();
}

M_ShapeStyle* SS_Spots::Clone() const
{
    SS_Spots* copy = new SS_Spots();
    copy->fSpotLength = fSpotLength;
    copy->fSpotWidth = fSpotWidth;
    copy->fLengthSpacing = fLengthSpacing;
    copy->fWidthSpacing = fWidthSpacing;
    copy->fAngle = fAngle;
    copy->fSpotColor = fSpotColor;
    return copy;
}

bool SS_Spots::Save(PF_IoStream* stream, const char*, ZavoDoc*)
{
    for (float value : {fSpotLength, fSpotWidth, fLengthSpacing, fWidthSpacing, fAngle})
        ShapeStyleIo::WriteFloat(stream, value);
    for (int component : {fSpotColor.r, fSpotColor.g, fSpotColor.b, fSpotColor.a})
        ShapeStyleIo::WriteInt(stream, component);
    return true;
}

bool SS_Spots::Load(PF_IoStream* stream, const char*, const char*, ZavoDoc*)
{
    for (float* value : {&fSpotLength, &fSpotWidth, &fLengthSpacing, &fWidthSpacing, &fAngle}) {
        if (!stream->ReadFloat(value))
            return false;
    }
    return stream->ReadColor(&fSpotColor);
}

void SS_Spots::Save(ZavoDocWriter& writer, const char*)
{
    writer.startObject();
    writer.writeValue("type", "SS_Spots");
    writer.writeValue("length", fSpotLength);
    writer.writeValue("width", fSpotWidth);
    writer.writeValue("length_spacing", fLengthSpacing);
    writer.writeValue("width_spacing", fWidthSpacing);
    writer.writeValue("angle", fAngle);
    writer.writeValue("spot_color", fSpotColor);
    writer.endObject();
}

bool SS_Spots::Load(const ZavoDocReader& reader, const char*, const char*, ZavoDoc*)
{
    reader.readValue("length", fSpotLength, false);
    reader.readValue("width", fSpotWidth, false);
    reader.readValue("length_spacing", fLengthSpacing, false);
    reader.readValue("width_spacing", fWidthSpacing, false);
    reader.readValue("angle", fAngle, false);
    reader.readValue("spot_color", fSpotColor, false);
    return true;
}
