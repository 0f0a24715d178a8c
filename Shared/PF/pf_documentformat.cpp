/*
 * Maps document type numbers to file extensions and recognises the extensions of main documents.
 * The two lookups use separate tables, so a new format may need an entry in both.
 */
#include "pf_documentformat.h"

#include <cstring>

namespace {

struct DocumentFormatEntry {
    PF_DocumentFormatType fType;
    const char* fExtension;  // without the dot, lower case
};

// Several types share one extension; a lookup by type is exact.
constexpr DocumentFormatEntry kFormats[] = {
    {1, "zavo"},         {2, "zavox"},       {3, "zavoproj"},      {4, "zavostyle"},  {5, "zavoexport"},
    {6, "zavoaction"},   {7, "zavobrush"},   {10, "orvia"},        {11, "orviax"},    {12, "orviaproj"},
    {20, "orva"},        {21, "orva"},       {22, "orva"},         {23, "orva"},      {13, "orviastyle"},
    {14, "orviaexport"}, {30, "brellart"},   {31, "brellartx"},    {32, "brellartproj"}, {33, "dorv"},
    {40, "glintreel"},   {41, "glintreelx"}, {42, "glintreelproj"}, {43, "glintreel"}, {1000, "json"},
    {1001, "json"},      {1002, "json"},
};

// A subset of the extensions above: "zavostyle", for example, has a type but is not listed here.
constexpr const char* kMainDocumentExtensions[] = {"zavo", "zavox", "zavoproj", "orvia", "orviax", "orviaproj", "orva"};

} // namespace

PF_String PF_DocumentFormat::FileExtensionForType(PF_DocumentFormatType type, bool withDot)
{
    for (const DocumentFormatEntry& entry : kFormats) {
        if (entry.fType == type)
            return withDot ? PF_String(".") + entry.fExtension : PF_String(entry.fExtension);
    }
    // An unknown type gives an empty string, without a dot even when withDot is set.
    return PF_String();
}

bool PF_DocumentFormat::IsOrviaStudioExtension(const PF_String& extension)
{
    for (const char* main : kMainDocumentExtensions) {
        // The match is exact: "zavo" is found, while ".zavo" and "ZAVO" are not.
        if (std::strcmp(extension.Buffer(), main) == 0)
            return true;
    }
    return false;
}
