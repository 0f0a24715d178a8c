#pragma once
#include "pf_dialogwnd.h"

// The window of a progress dialog. Besides OK and Cancel it takes kFinished,
// which ends the run as OK does and then also reaches the owner window.
class PF_ProgressDialogWnd : public PF_DialogWnd {
public:
    static constexpr int kFinished = -1025;

    using PF_DialogWnd::PF_DialogWnd;

    void HandleMessage(PF_Message* message) override;
};
