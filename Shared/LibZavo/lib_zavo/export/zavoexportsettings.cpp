/*
 * Moves one export record between memory and the JSON object its caller has open.
 */
#include "zavoexportsettings.h"

#include "pf_jsonreader.h"
#include "pf_jsonwriter.h"
#include "zavorenderoptionsjson.h"

bool ZavoExportSettings::Load(const PF_JSONReader& reader)
{
    (void)reader.readValue("export_time", fExportTime, false);
    if (!ReadZavoRenderOptions(reader, fRenderOptions))
        return false;
    // Set only after the render options were read; a failed load leaves the flag as it was.
    fLoaded = true;
    return true;
}

void ZavoExportSettings::Write(PF_JSONWriter& writer) const
{
    writer.writeValue("export_time", fExportTime.Buffer());
    WriteZavoRenderOptions(writer, fRenderOptions);
}
