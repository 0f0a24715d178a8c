#include "actioninfo.h"

#include <cstdio>
#include <cstring>

bool ActionInfo::IsSubClassOf(const char* name) const
{
    return (name && std::strcmp(name, "ActionInfo") == 0) || ImageTextInfo::IsSubClassOf(name);
}

const char* ActionInfo::Description()
{
    char text[512];
    std::snprintf(text, sizeof text, "%s (%p) { label: \"%s\", poseKey: %d }", ClassName(), static_cast<void*>(this),
                  fText.Buffer(), fPoseKey);
    fDescription = text;
    return fDescription.Buffer();
}
