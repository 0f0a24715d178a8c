#pragma once
#include "pf_string.h"

// A document type number; the numbers are not contiguous.
typedef int PF_DocumentFormatType;

// The compiled-in table of document types and the extensions they use.
class PF_DocumentFormat {
public:
    // The type's extension, after a "." when `withDot`; empty for an unknown type.
    static PF_String FileExtensionForType(PF_DocumentFormatType type, bool withDot);
    // True for the main document extensions under both product names; exact and
    // case-sensitive, so callers pass a lower-cased extension.
    static bool IsOrviaStudioExtension(const PF_String& extension);
};
