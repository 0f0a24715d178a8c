#pragma once
#include "pf_path.h"

// What the user chose for a new workspace in the workspace dialog; filled on OK.
struct WorkspaceChoice {
    PF_Path templatePath;  // the chosen template folder
    bool createProject = true;  // "Create new project in workspace"
};
