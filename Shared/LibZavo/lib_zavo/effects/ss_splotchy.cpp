#include "ss_splotchy.h"

#include "pf_iostream.h"
#include "shapestyleio.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"

M_ShapeStyle* SS_Splotchy::Clone() const
{
    SS_Splotchy* copy = new SS_Splotchy();
    copy->fAmp = fAmp;
    copy->fScale = fScale;
    copy->fMono = fMono;
    return copy;
}

bool SS_Splotchy::Save(PF_IoStream* stream, const char*, ZavoDoc*)
{
    ShapeStyleIo::WriteInt(stream, fAmp);
    ShapeStyleIo::WriteFloat(stream, fScale);
    ShapeStyleIo::WriteBool(stream, fMono);
    return true;
}

bool SS_Splotchy::Load(PF_IoStream* stream, const char*, const char*, ZavoDoc*)
{
    return stream->ReadInt(&fAmp) && stream->ReadFloat(&fScale) && stream->ReadBool(&fMono);
}

void SS_Splotchy::Save(ZavoDocWriter& writer, const char*)
{
    writer.startObject();
    writer.writeValue("type", "SS_Splotchy");
    writer.writeValue("amp", fAmp);
    writer.writeValue("scale", fScale);
    writer.writeValue("mono", fMono);
    writer.endObject();
}

bool SS_Splotchy::Load(const ZavoDocReader& reader, const char*, const char*, ZavoDoc*)
{
    reader.readValue("amp", fAmp, false);
    reader.readValue("scale", fScale, false);
    reader.readValue("mono", fMono, false);
    return true;
}
