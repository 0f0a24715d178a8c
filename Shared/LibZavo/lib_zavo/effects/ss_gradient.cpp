#include "ss_gradient.h"

#include "pf_iostream.h"
#include "shapestyleio.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"

SS_Gradient::SS_Gradient()
{
    fAngle.SetValue(0, 4.712389f);
    fColor1.SetValue(0, rgb_color{255, 255, 255, 255});
    fColor2.SetValue(0, rgb_color{0, 0, 0, 255});
    ShapeStyleIo::Evaluate(0, kMuteHonoured, {&fAngle, &fColor1, &fColor2});
}

M_ShapeStyle* SS_Gradient::Clone() const
{
    SS_Gradient* copy = new SS_Gradient();
    copy->fAngle = fAngle;
    copy->fColor1 = fColor1;
    copy->fColor2 = fColor2;
    copy->fRadial = fRadial;
    return copy;
}

int SS_Gradient::Duration()
{
    return ShapeStyleIo::Duration({&fAngle, &fColor1, &fColor2});
}

bool SS_Gradient::Save(PF_IoStream* stream, const char*, ZavoDoc*)
{
    ShapeStyleIo::WriteChannel(stream, fAngle);
    ShapeStyleIo::WriteChannel(stream, fColor1);
    ShapeStyleIo::WriteChannel(stream, fColor2);
    ShapeStyleIo::WriteBool(stream, fRadial);
    return true;
}

bool SS_Gradient::Load(PF_IoStream* stream, const char* action, const char*, ZavoDoc*)
{
    if (!ShapeStyleIo::ReadChannel(stream, fAngle) || !ShapeStyleIo::ReadChannel(stream, fColor1) ||
        !ShapeStyleIo::ReadChannel(stream, fColor2) || !stream->ReadBool(&fRadial))
        return false;
    ShapeStyleIo::MakeActive(action, {&fAngle, &fColor1, &fColor2});
    return true;
}

void SS_Gradient::Save(ZavoDocWriter& writer, const char*)
{
    writer.startObject();
    writer.writeValue("type", "SS_Gradient");
    ShapeStyleIo::WriteChannel(writer, "angle", fAngle);
    ShapeStyleIo::WriteChannel(writer, "color1", fColor1);
    ShapeStyleIo::WriteChannel(writer, "color2", fColor2);
    writer.writeValue("radial", fRadial);
    writer.endObject();
}

bool SS_Gradient::Load(const ZavoDocReader& reader, const char* action, const char*, ZavoDoc*)
{
    ShapeStyleIo::ReadChannel(reader, "angle", fAngle);
    ShapeStyleIo::ReadChannel(reader, "color1", fColor1);
    ShapeStyleIo::ReadChannel(reader, "color2", fColor2);
    reader.readValue("radial", fRadial, false);
    ShapeStyleIo::MakeActive(action, {&fAngle, &fColor1, &fColor2});
    return true;
}
