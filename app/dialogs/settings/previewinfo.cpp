/*
 * Answers class-name checks, passing names other than its own to the base.
 */
#include "previewinfo.h"

#include <cstring>

const char* PreviewInfo::ClassName() const { return "PreviewInfo"; }

bool PreviewInfo::IsSubClassOf(const char* name) const
{
    return (name && std::strcmp(name, "PreviewInfo") == 0) || ImageTextInfo::IsSubClassOf(name);
}
