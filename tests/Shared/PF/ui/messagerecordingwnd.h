#pragma once
#include "pf_message.h"
#include "pf_rect.h"
#include "pf_wnd.h"

#include <vector>

// A document window under a dialog: records every message that reaches it.
class MessageRecordingWnd : public PF_Wnd {
public:
    MessageRecordingWnd() : PF_Wnd("owner", PF_Rect(0, 0, 199, 99), false, 0, nullptr) {}
    void HandleMessage(PF_Message* message) override { fSeen.push_back(message->fWhat); }
    std::vector<int> fSeen;
};
