/*
 * Splits and joins on one shared separator, so "a|b" decodes to two paths that encode to "a|b"
 * again; a single path without the separator does not count as encoded.
 */
#include "pf_pathlist.h"

#include "pf_string.h"

#include <cstring>

namespace {

constexpr const char* kPathSeparator = "|";

} // namespace

bool PF_PathList::IsEncodedPathList(const char* text)
{
    return text && std::strstr(text, kPathSeparator);
}

void PF_PathList::DecodePaths(const char* text)
{
    const std::unique_ptr<PF_StringList> paths = PF_String(text).ComponentsSeparatedByString(kPathSeparator);
    Clear();
    Add(*paths);
}

std::unique_ptr<PF_String> PF_PathList::EncodePaths() const
{
    return PF_String::JoinComponentsWithString(*this, kPathSeparator);
}
