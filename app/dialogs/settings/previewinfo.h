#pragma once
// One entry of a workspace template as its preview list shows it.
#include "imagetextinfo.h"  // the base
#include "pf_path.h"        // held by value

class PreviewInfo : public ImageTextInfo {
public:
    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;

    bool fIsFile = false;  // a file shows the document icon, else the folder icon
    PF_Path fPath;         // the entry's full path, for the dialog
};
