/*
 * Answers questions about document types from one constant table and keeps no state between calls.
 * Lookups by number go through RowForType and rely on each number having a single row, while a
 * lookup by extension takes the first row that matches. Functions given a path lower-case its
 * extension before comparing; the tests given a PF_String compare it as it stands.
 */
#include "pf_documentformat.h"

#include <cctype>
#include <cstring>
#include <string>

namespace {

// Several types share one extension; a lookup by extension takes the first row
// in extension order below, a lookup by type is exact.
constexpr PF_DocumentFormatEntry kFormats[] = {
    {1, "zavo", true, true, false},
    {2, "zavox", true, true, false},
    {3, "zavoproj", false, true, false},
    {4, "zavostyle", true, true, false},
    {5, "zavoexport", false, true, false},
    {6, "zavoaction", false, true, false},
    {7, "zavobrush", true, true, false},
    {10, "orvia", true, true, false},
    {11, "orviax", true, true, false},
    {12, "orviaproj", false, true, false},
    {20, "orva", false, false, true},
    {21, "orva", false, false, true},
    {22, "orva", false, false, true},
    {23, "orva", false, false, true},
    {13, "orviastyle", true, true, false},
    {14, "orviaexport", false, true, false},
    {30, "brellart", true, true, false},
    {31, "brellartx", true, true, false},
    {32, "brellartproj", false, true, false},
    {33, "dorv", false, false, true},
    {40, "glintreel", true, true, false},
    {41, "glintreelx", true, true, false},
    {42, "glintreelproj", false, true, false},
    {43, "glintreel", false, false, true},
    {1000, "json", false, true, false},
    {1001, "json", false, true, false},
    {1002, "json", false, true, false},
};

constexpr const char* kMainDocumentExtensions[] = {"zavo", "zavox", "zavoproj", "orvia", "orviax", "orviaproj", "orva"};

// Holds each extension that at least one table row marks as JSON based, so a new row of that kind
// needs its extension here too. "glintreel" is listed for type 40, although type 43 shares it and
// is not JSON.
constexpr const char* kJSONExtensions[] = {
    "zavo",     "zavox",     "zavoproj",     "zavostyle",  "zavoexport",    "zavoaction", "zavobrush",
    "orvia",    "orviax",    "orviaproj",    "orviastyle", "orviaexport",   "brellart",   "brellartx",
    "brellartproj", "glintreel", "glintreelx", "glintreelproj", "json",
};

// Null when no row has the number, as for kUnknownType (200); the callers turn that into an empty,
// unchanged or false answer.
const PF_DocumentFormatEntry* RowForType(PF_DocumentFormatType type)
{
    for (const PF_DocumentFormatEntry& entry : kFormats) {
        if (entry.fType == type)
            return &entry;
    }
    return nullptr;
}

std::string Lowered(const char* text)
{
    std::string result = text ? text : "";
    // tolower is undefined for negative values other than EOF, so bytes above 127 must pass
    // through unsigned char.
    for (char& c : result)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

std::string ExtensionForPath(const char* path)
{
    return Lowered(PF_Path(path).Extension().Buffer());
}

} // namespace

PF_String PF_DocumentFormat::FileExtensionForType(PF_DocumentFormatType type, bool withDot)
{
    const PF_DocumentFormatEntry* row = RowForType(type);
    if (!row)
        return PF_String();
    return withDot ? PF_String(".") + row->fExtension : PF_String(row->fExtension);
}

PF_DocumentFormatType PF_DocumentFormat::TypeForExtension(const char* extension)
{
    std::string lowered = Lowered(extension);
    // Only one dot goes: ".ZAVO" becomes "zavo" and finds type 1, while "..zavo" keeps a dot and
    // matches no row.
    if (!lowered.empty() && lowered.front() == '.')
        lowered.erase(0, 1);
    // Row order decides shared extensions: "orva" gives 20, "json" gives 1000 and "glintreel"
    // gives 40, never the legacy type 43.
    for (const PF_DocumentFormatEntry& entry : kFormats) {
        if (lowered == entry.fExtension)
            return entry.fType;
    }
    return kUnknownType;
}

PF_DocumentFormatType PF_DocumentFormat::TypeForPath(const char* path)
{
    return TypeForExtension(ExtensionForPath(path).c_str());
}

PF_Path PF_DocumentFormat::CorrectPathForType(const char* path, PF_DocumentFormatType type)
{
    const PF_DocumentFormatEntry* row = RowForType(type);
    const std::string text = path ? path : "";
    // The comparison ignores the path's case, so "a.ZAVO" for type 1 keeps its capitals.
    if (!row || ExtensionForPath(path) == row->fExtension)
        return PF_Path(path);
    const size_t slash = text.rfind('/');
    const size_t dot = text.rfind('.');
    // A dot before the last slash belongs to a folder: "/a.b/file" has its dot at 2 and slash at
    // 4, so it stays unchanged.
    const bool dotInName = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    if (!dotInName || dot == 0)
        return PF_Path(path);
    // Keeps everything through the last dot: "dir/a.txt" for type 3 gives "dir/a." and then
    // "dir/a.zavoproj".
    return PF_Path((text.substr(0, dot + 1) + row->fExtension).c_str());
}

bool PF_DocumentFormat::IsCompressedFormat(PF_DocumentFormatType type)
{
    const PF_DocumentFormatEntry* row = RowForType(type);
    return row && row->fCompressed;
}

bool PF_DocumentFormat::IsJSONBasedFormat(PF_DocumentFormatType type)
{
    const PF_DocumentFormatEntry* row = RowForType(type);
    return row && row->fJSONBased;
}

bool PF_DocumentFormat::IsLegacyFormat(PF_DocumentFormatType type)
{
    const PF_DocumentFormatEntry* row = RowForType(type);
    return row && row->fLegacy;
}

bool PF_DocumentFormat::IsLegacyExtension(const PF_String& extension)
{
    // Only extensions used by legacy rows alone count here; "glintreel" does not, since type 40
    // uses it as well.
    return std::strcmp(extension.Buffer(), "orva") == 0 || std::strcmp(extension.Buffer(), "dorv") == 0;
}

bool PF_DocumentFormat::IsOrviaStudioExtension(const PF_String& extension)
{
    for (const char* main : kMainDocumentExtensions) {
        if (std::strcmp(extension.Buffer(), main) == 0)
            return true;
    }
    return false;
}

bool PF_DocumentFormat::IsJSONBased(const char* path)
{
    const std::string extension = ExtensionForPath(path);
    for (const char* json : kJSONExtensions) {
        if (extension == json)
            return true;
    }
    return false;
}
