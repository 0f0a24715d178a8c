#pragma once
#include "pf_path.h"

// Temporary files live in the user's own temporary folder: $TMPDIR when it names a
// folder, else a folder made once per process with mode 0700.

// A new path in the temporary folder at which nothing exists yet (the name is a new
// UUID); nothing is created. Empty when no name can be made.
PF_Path PF_TempFilename();
// The temporary folder, without a trailing "/"; empty when there is none.
PF_Path PF_TempFolder();
