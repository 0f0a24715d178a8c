#pragma once
#include "pf_string.h"          // held by value
#include "zavorenderoptions.h"  // held by value

class PF_JSONReader;

// The settings of one document's last export.
class ZavoExportSettings {
public:
    ZavoExportSettings() = default;
    ZavoExportSettings(const ZavoExportSettings& other) = default;
    ZavoExportSettings& operator=(const ZavoExportSettings& other) = default;

    // Reads "export_time" and the render options of the reader's current object.
    bool Load(const PF_JSONReader& reader);

    PF_String fExportTime;  // local time of the export, in the ctime form
    ZavoRenderOptions fRenderOptions;
    bool fLoaded = false;  // read from the database file
};
