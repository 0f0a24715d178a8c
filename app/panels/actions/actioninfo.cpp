#include "actioninfo.h"

#include <cstring>

bool ActionInfo::IsSubClassOf(const char* name) const
{
    return (name && std::strcmp(name, "ActionInfo") == 0) || ImageTextInfo::IsSubClassOf(name);
}

const char* ActionInfo::Description()
{
    // Names have no length limit: the whole label, and the key after it, are shown.
    fDescription = PF_String::StringWithFormat("%s (%p) { label: \"%s\", poseKey: %d }", ClassName(),
                                               static_cast<void*>(this), fText.Buffer(), fPoseKey);
    return fDescription.Buffer();
}
