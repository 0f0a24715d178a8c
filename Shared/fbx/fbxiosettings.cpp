#include "fbxiosettings.h"

#include "fbxmanager.h"

namespace zfbx {

FbxIOSettings* FbxIOSettings::Create(FbxManager* manager, const char* name)
{
    return manager ? manager->Make<FbxIOSettings>(name) : nullptr;
}

FbxIOSettings::FbxIOSettings(FbxManager* manager, const char* name) : FbxObject(manager, nullptr, name) {}

void FbxIOSettings::SetBoolProp(const char* name, bool value)
{
    if (name)
        fSwitches[name] = value;
}

bool FbxIOSettings::GetBoolProp(const char* name, bool defaultValue) const
{
    auto it = name ? fSwitches.find(name) : fSwitches.end();
    return it == fSwitches.end() ? defaultValue : it->second;
}

}  // namespace zfbx
