/*
 * Forwards window calls to an optional toolkit window and decides when a framework window is
 * destroyed. Use and Release count the users; Close with a count of at least 1 only marks the
 * close pending, and the Release that brings the count to 0 then calls Close again, which deletes
 * the object.
 */
#include "pf_wnd.h"

#include <cstring>

PFi_PlatformWindow::~PFi_PlatformWindow() = default;

void PFi_PlatformWindow::Show() {}

void PFi_PlatformWindow::Close() {}

void PFi_PlatformWindow::CenterOnParentScreen(bool) {}

void PFi_PlatformWindow::SetProgress(float) {}

PF_Wnd::PF_Wnd() : fInUseCount(0), fClosePending(false), fClosed(false) {}

PF_Wnd::~PF_Wnd() = default;

const char* PF_Wnd::ClassName() const
{
    return "PF_Wnd";
}

bool PF_Wnd::IsSubClassOf(const char* name) const
{
    return name && (std::strcmp(name, "PF_Wnd") == 0 || PF_Handler::IsSubClassOf(name));
}

void PF_Wnd::Show()
{
    if (fPlatformWindow)
        fPlatformWindow->Show();
}

void PF_Wnd::CenterOnParentScreen(bool flag)
{
    if (fPlatformWindow)
        fPlatformWindow->CenterOnParentScreen(flag);
}

void PF_Wnd::StoreWindowLocation() {}

void PF_Wnd::StoreWindowShape() {}

void PF_Wnd::Close()
{
    if (fPlatformWindow) {
        StoreWindowLocation();
        StoreWindowShape();
    }
    if (fInUseCount >= 1) {
        fClosePending = true;
        return;
    }
    fClosePending = false;
    if (fPlatformWindow && !fClosed) {
        fClosed = true;
        fPlatformWindow->Close();
    }
    // The window must therefore come from new, and a caller of Close or Release may not touch it
    // once this has run.
    delete this;
}

void PF_Wnd::Use()
{
    ++fInUseCount;
}

void PF_Wnd::Release()
{
    if (fInUseCount > 0)
        --fInUseCount;
    if (fInUseCount < 1 && fClosePending)
        Close();
}
