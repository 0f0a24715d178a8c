#pragma once
#include "pf_path.h"            // held by value
#include "zavorenderoptions.h"  // held by value

// One document listed in the batch export window: the project file, the
// options it is rendered with, its frame range when it was listed and the
// output path the render wrote last (empty until then).
class BatchItemRecord {
public:
    BatchItemRecord();  // the render manager's default options, frames 0 to 0

    PF_Path fDocPath;
    ZavoRenderOptions fOptions;
    int fDocFirstFrame = 0;
    int fDocLastFrame = 0;
    PF_Path fOutputPath;
};
