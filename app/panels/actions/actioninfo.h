#pragma once
#include "imagetextinfo.h"
#include "pf_string.h"

// One row of the actions list: an action's name and its pose key.
class ActionInfo : public ImageTextInfo {
public:
    const char* ClassName() const override { return "ActionInfo"; }
    bool IsSubClassOf(const char* name) const override;
    const char* Description() override;

    int fPoseKey = 0;       // a character code, 0 for none
    PF_String fPoseKeyText; // the text of the pose-key column

private:
    PF_String fDescription;
};
