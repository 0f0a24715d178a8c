#pragma once
#include "pf_baseimage.h"       // held by value
#include "pf_message.h"         // held by value
#include "pf_object.h"
#include "pf_path.h"            // held by value
#include "pf_stringlist.h"      // held by value
#include "zavorenderoptions.h"  // held by value

// The columns of the export queue table.
enum ExportQueueColumn : int {
    kExportQueueProject = 0,
    kExportQueueFormat = 1,
    kExportQueueDestination = 2,
    kExportQueueExportFileName = 3,
    kExportQueueLayerComp = 4,
    kExportQueueStatus = 5,
};

// One row of the exporter's queue: a document, the options it is exported
// with and the texts its row shows.
class ExportQueueItem : public PF_Object {
public:
    ExportQueueItem() = default;

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;

    // The column's identifier in the table ("Project" ...), or null.
    static const char* ColumnID(int column);
    // The column of an identifier, or -1.
    static int ColumnForID(const char* id);

    // The cell of a column, in the item's own message: emptied and filled on
    // each call, valid until the next call or the item's end.
    virtual PF_Message* ValueMessage(int column);

    PF_BaseImage fIcon;  // 16 x 16 at depth 32; empty until the item joins a table
    PF_Path fDocPath;
    ZavoRenderOptions fOptions;
    PF_String fLayerCompLabel;
    PF_String fStatus;
    PF_StringList fLayerCompNames;
    PF_StringList fLayerCompIDs;

private:
    PF_Message fValue;
};
