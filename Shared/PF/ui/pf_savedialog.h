#pragma once
#include "pf_string.h"  // texts held by value

#include <vector>

// One file type a save panel offers.
struct PF_SaveDialogAcceptedType {
    PF_String fDescription;
    PF_String fExtension;  // without the dot; empty for any name
    int fTypeCode = 0;
};

// The save panel: a message, a proposed file name, a start folder and the file
// types offered. runModal shows it application-modal and keeps the path chosen.
class PF_SaveDialog {
public:
    static PF_SaveDialog* saveDialog();  // caller owns

    void addAcceptedType(const char* description, const char* extension, int typeCode);
    // True when the user chose a path (then fChosenPath holds it). A name typed
    // without an extension gets the first accepted type's extension.
    bool runModal();

    PF_String fMessage;
    PF_String fFileName;
    PF_String fStartFolder;
    std::vector<PF_SaveDialogAcceptedType> fAcceptedTypes;
    PF_String fChosenPath;
};
