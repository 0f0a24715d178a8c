#pragma once
#include "pf_string.h"  // texts held by value

#include <vector>

// One file type a save panel offers.
struct PF_SaveDialogAcceptedType {
    PF_String fDescription;
    PF_String fExtension;  // without the dot; empty for any name
    int fTypeCode = 0;     // the document format type it stands for
};

// The save panel: a message, a proposed file name, a start folder and the file
// types offered. runModal shows it application-modal and keeps the path chosen.
// With more than one type the panel offers a choice of format; the name follows
// the chosen format's extension.
class PF_SaveDialog {
public:
    static PF_SaveDialog* saveDialog();  // caller owns

    void addAcceptedType(const char* description, const char* extension, int typeCode);
    // True when the user chose a path (then fChosenPath holds it); a cancelled
    // run leaves fChosenPath empty. A name typed without an extension gets the
    // offered type's extension. With a choice of formats, a name typed with an
    // offered type's extension keeps it and that type is the chosen format;
    // any other document extension gives way to the format chosen in the panel.
    // A project type (3, 12) also takes a name ending in "json", its bare file.
    bool runModal();

    PF_String fMessage;
    PF_String fFileName;
    PF_String fStartFolder;
    std::vector<PF_SaveDialogAcceptedType> fAcceptedTypes;
    int fFormatType = 0;    // preselected format; alone, it restricts the name to its extension
    int fChosenFormat = 0;  // the format chosen, when a choice was offered (else unchanged)
    PF_String fChosenPath;
};
