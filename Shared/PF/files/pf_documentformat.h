#pragma once
#include "pf_path.h"
#include "pf_string.h"

// A document type number; the numbers are not contiguous.
typedef int PF_DocumentFormatType;

// One row of the document-type table.
struct PF_DocumentFormatEntry {
    PF_DocumentFormatType fType;
    const char* fExtension;  // without the dot, lower case
    bool fCompressed;        // a zip container holding the project JSON
    bool fJSONBased;         // the content is JSON
    bool fLegacy;            // a line-oriented legacy text document
};

// The compiled-in table of document types and the extensions they use.
class PF_DocumentFormat {
public:
    // What the extension lookups give for an extension the table does not know.
    static constexpr PF_DocumentFormatType kUnknownType = 200;

    // The type's extension, after a "." when `withDot`; empty for an unknown type.
    static PF_String FileExtensionForType(PF_DocumentFormatType type, bool withDot);
    // The first type using the extension (any case, one leading dot allowed), or kUnknownType.
    static PF_DocumentFormatType TypeForExtension(const char* extension);
    static PF_DocumentFormatType TypeForPath(const char* path);
    // The path with the type's extension in place of its own; a name without an
    // extension, or an unknown type, leaves the path as it is.
    static PF_Path CorrectPathForType(const char* path, PF_DocumentFormatType type);
    static bool IsCompressedFormat(PF_DocumentFormatType type);
    static bool IsJSONBasedFormat(PF_DocumentFormatType type);
    static bool IsLegacyFormat(PF_DocumentFormatType type);
    // Exact and case-sensitive: callers pass a lower-cased extension.
    static bool IsLegacyExtension(const PF_String& extension);
    // True for the main document extensions under both product names; exact and
    // case-sensitive, so callers pass a lower-cased extension.
    static bool IsOrviaStudioExtension(const PF_String& extension);
    // True when the path's extension, in any case, names a JSON document.
    static bool IsJSONBased(const char* path);
};
