#pragma once
// Named switches of the export ("Export|AdvOptGrp|Fbx|EMBEDDED" and the like).
#include <map>
#include <string>

#include "fbxobject.h"

namespace zfbx {

// The switch that puts texture files inside the FBX file.
inline constexpr const char* EXP_FBX_EMBEDDED = "Export|AdvOptGrp|Fbx|EMBEDDED";

class FbxIOSettings : public FbxObject {
public:
    static FbxIOSettings* Create(FbxManager* manager, const char* name);
    FbxIOSettings(FbxManager* manager, const char* name);

    void SetBoolProp(const char* name, bool value);
    bool GetBoolProp(const char* name, bool defaultValue) const;

private:
    std::map<std::string, bool, std::less<>> fSwitches;
};

}  // namespace zfbx
