/*
 * Keeps a progress window's state and forwards display calls to a toolkit object, if an installed
 * maker supplied one. Close, Use and Release decide the lifetime together: a close during use is
 * only marked, and the Release that ends the last use carries it out and deletes the window.
 */
#include "pf_progresswnd.h"

#include "pf_handler.h"

#include <atomic>
#include <cstring>

namespace {

std::atomic<PF_ProgressWnd::PlatformMaker> gPlatformMaker{nullptr};

} // namespace

PFi_ProgressWindow::~PFi_ProgressWindow() = default;

// The defaults do nothing, so a toolkit class overrides only what it supports.
void PFi_ProgressWindow::Show() {}

void PFi_ProgressWindow::CenterOnParentScreen(bool) {}

void PFi_ProgressWindow::CenterOnParentWindow(bool) {}

void PFi_ProgressWindow::SetValue(float) {}

void PFi_ProgressWindow::RefreshNow() {}

void PFi_ProgressWindow::StoreWindowLocation() {}

void PFi_ProgressWindow::StoreWindowShape() {}

void PFi_ProgressWindow::Close() {}

PF_ProgressWnd::PlatformMaker PF_ProgressWnd::SetPlatformMaker(PlatformMaker maker)
{
    // Swapped in one atomic step. Windows that already exist keep the toolkit side they were made
    // with.
    return gPlatformMaker.exchange(maker);
}

PF_ProgressWnd::PF_ProgressWnd(const char* title, PF_Wnd* parent, bool, int cancelCode, const char* cancelButton,
                               PF_Handler* handler, const char* text)
    : fTitle(title),
      fText(text),
      fCancelButton(cancelButton),
      fParent(parent),
      fInUseCount(0),
      fClosePending(false),
      fClosed(false),
      fCancelCode(cancelCode),
      fHandler(handler),
      fValue(0),
      fHasCancelLabel(cancelButton != nullptr)
{
    // Runs after every field is set, because the maker receives this window and may read them.
    if (PlatformMaker maker = gPlatformMaker.load())
        fPlatformWindow.reset(maker(*this));
}

PF_ProgressWnd::~PF_ProgressWnd() = default;

const char* PF_ProgressWnd::ClassName() const
{
    return "PF_ProgressWnd";
}

bool PF_ProgressWnd::IsSubClassOf(const char* name) const
{
    return name && (std::strcmp(name, "PF_ProgressWnd") == 0 || PF_Object::IsSubClassOf(name));
}

void PF_ProgressWnd::Show()
{
    if (fPlatformWindow)
        fPlatformWindow->Show();
}

void PF_ProgressWnd::CenterOnParentScreen(bool flag)
{
    if (fPlatformWindow)
        fPlatformWindow->CenterOnParentScreen(flag);
}

void PF_ProgressWnd::CenterOnParentWindow(bool upperThird)
{
    if (fPlatformWindow)
        fPlatformWindow->CenterOnParentWindow(upperThird);
}

void PF_ProgressWnd::SetValue(float value)
{
    fValue = value;
    if (fPlatformWindow)
        fPlatformWindow->SetValue(value);
}

void PF_ProgressWnd::RefreshNow()
{
    if (fPlatformWindow)
        fPlatformWindow->RefreshNow();
}

void PF_ProgressWnd::CancelPressed()
{
    // Tested at the press, so nothing is sent once ForgetHandler has cleared the handler.
    if (HasCancel())
        fHandler->SendMessage(fCancelCode);
}

void PF_ProgressWnd::Close()
{
    if (fPlatformWindow) {
        // Stored at once even if the close has to wait; CloseNow does not store them again.
        fPlatformWindow->StoreWindowLocation();
        fPlatformWindow->StoreWindowShape();
    }
    if (fInUseCount >= 1) {
        fClosePending = true;
        return;
    }
    CloseNow();
}

void PF_ProgressWnd::CloseNow()
{
    fClosePending = false;
    if (fPlatformWindow && !fClosed) {
        fClosed = true;
        fPlatformWindow->Close();
    }
    // The window must have been created with new, and no member may be touched after this.
    delete this;
}

void PF_ProgressWnd::Use()
{
    ++fInUseCount;
}

void PF_ProgressWnd::Release()
{
    if (fInUseCount > 0)
        --fInUseCount;
    // Use, Use, Close, Release, Release: the count goes 1, 2, stays 2 with the close pending, then
    // 1, then 0, which deletes the window. A caller must not use it after its own Release.
    if (fInUseCount < 1 && fClosePending)
        CloseNow();
}
