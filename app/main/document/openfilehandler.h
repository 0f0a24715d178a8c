#pragma once
// Receives the answer of an open-file panel for a caller that waits for it.
#include "pf_handler.h"  // the base
#include "pf_path.h"     // held by value

class OpenFileHandler : public PF_Handler {
public:
    static constexpr int kChosenPath = -1000;

    // Takes the first "path" of a -1000; any other message, or one without a
    // path, leaves the path as it was.
    void HandleMessage(PF_Message* message) override;

    PF_Path fPath;
};
