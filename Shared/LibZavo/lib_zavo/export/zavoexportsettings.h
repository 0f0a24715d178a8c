#pragma once
#include "pf_string.h"          // held by value
#include "zavorenderoptions.h"  // held by value

class PF_JSONReader;
class PF_JSONWriter;

// The settings of one document's last export: the record the export-settings
// database keeps per document path, and every open document its own.
class ZavoExportSettings {
public:
    ZavoExportSettings() = default;
    ZavoExportSettings(const ZavoExportSettings& other) = default;
    ZavoExportSettings& operator=(const ZavoExportSettings& other) = default;

    // Reads "export_time" and the render options of the reader's current object.
    bool Load(const PF_JSONReader& reader);
    // Writes "export_time" and the render options into the writer's open object.
    void Write(PF_JSONWriter& writer) const;

    PF_String fExportTime;  // local time of the export, in the ctime form
    ZavoRenderOptions fRenderOptions;
    bool fLoaded = false;  // read from the database file
};
