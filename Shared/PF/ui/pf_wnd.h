#pragma once
#include "pf_handler.h"

#include <memory>
#include <mutex>

// A top-level window. The window layer grows this class; what the application
// shell relies on is here: the modal flag, the window lock and the close question.
class PF_Wnd : public PF_Handler {
public:
    PF_Wnd();
    ~PF_Wnd() override;
    PF_Wnd(const PF_Wnd&) = delete;
    PF_Wnd& operator=(const PF_Wnd&) = delete;

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;

    // Whether the window may close; false cancels. The base agrees.
    virtual bool CloseOK();
    bool IsModal() const { return fModal; }

    bool fModal = false;  // true while the window runs modally
    // Taken by the window's timers while they fire and by whoever sends the
    // window work from outside its own events; none when it could not be made.
    std::unique_ptr<std::recursive_mutex> fWndLock;
    void* fSystemWindow = nullptr;  // the toolkit's window; owned by the window layer
};
