/*
 * Keeps the state of a progress window and forwards its value to a toolkit window made by the
 * installed maker. The constructor asks gPlatformMaker once, so a maker set later affects only
 * windows created after it. Pressing cancel sends fCancelCode to the handler, if there is one, and
 * does not itself close the window.
 */
#include "pf_progresswnd.h"

#include <atomic>
#include <cstring>

namespace {

std::atomic<PF_ProgressWnd::PlatformMaker> gPlatformMaker{nullptr};

} // namespace

PF_ProgressWnd::PlatformMaker PF_ProgressWnd::SetPlatformMaker(PlatformMaker maker)
{
    return gPlatformMaker.exchange(maker);
}

PF_ProgressWnd::PF_ProgressWnd(const char* title, PF_Wnd* parent, bool, int cancelCode, const char* cancelButton,
                               PF_Handler* handler)
    : fTitle(title), fCancelButton(cancelButton), fParent(parent), fCancelCode(cancelCode), fHandler(handler), fValue(0)
{
    // Called after the members are set, so the maker can read the title and button text from the
    // window.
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
    return name && (std::strcmp(name, "PF_ProgressWnd") == 0 || PF_Wnd::IsSubClassOf(name));
}

void PF_ProgressWnd::SetValue(float value)
{
    fValue = value;
    if (fPlatformWindow)
        fPlatformWindow->SetProgress(value);
}

void PF_ProgressWnd::CancelPressed()
{
    if (fHandler)
        fHandler->SendMessage(fCancelCode);
}
