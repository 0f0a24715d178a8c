#include "ss_angledpen.h"

#include "pf_iostream.h"
#include "shapestyleio.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"

namespace {

constexpr std::array<uint8_t, 256> kLevels = ShapeStyleIo::LevelTable(15, 25);

}  // namespace

const uint8_t* SS_AngledPen::LevelTable()
{
    return kLevels.data();
}

M_ShapeStyle* SS_AngledPen::Clone() const
{
    SS_AngledPen* copy = new SS_AngledPen();
    copy->fRadius = fRadius;
    copy->fAngle = fAngle;
    return copy;
}

bool SS_AngledPen::Save(PF_IoStream* stream, const char*, ZavoDoc*)
{
    ShapeStyleIo::WriteFloat(stream, fRadius);
    ShapeStyleIo::WriteFloat(stream, fAngle);
    return true;
}

bool SS_AngledPen::Load(PF_IoStream* stream, const char*, const char*, ZavoDoc*)
{
    return stream->ReadFloat(&fRadius) && stream->ReadFloat(&fAngle);
}

void SS_AngledPen::Save(ZavoDocWriter& writer, const char*)
{
    writer.startObject();
    writer.writeValue("blur_radius", fRadius);
    writer.writeValue("SS_AngledPen", fAngle);  // the angle, named after the class
    writer.endObject();
}

bool SS_AngledPen::Load(const ZavoDocReader& reader, const char*, const char*, ZavoDoc*)
{
    reader.readValue("blur_radius", fRadius, false);
    reader.readValue("SS_AngledPen", fAngle, false);
    return true;
}
