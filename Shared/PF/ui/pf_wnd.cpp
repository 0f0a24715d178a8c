#include "pf_wnd.h"

#include <algorithm>
#include <cstring>

PF_Wnd::PF_Wnd() : fWndLock(std::make_unique<std::recursive_mutex>()) {}

PF_Wnd::~PF_Wnd()
{
    for (const PF_WndTimer& timer : fTimers)
        PlatformKillTimer(timer.fID);
    fTimers.clear();
    PlatformKillAllTimers();
}

const char* PF_Wnd::ClassName() const { return "PF_Wnd"; }

bool PF_Wnd::IsSubClassOf(const char* name) const
{
    return (name && strcmp(name, "PF_Wnd") == 0) || PF_Handler::IsSubClassOf(name);
}

bool PF_Wnd::CloseOK() { return true; }

void PF_Wnd::BeginEvent()
{
    if (fWndLock)
        fWndLock->lock();
    ++fEventDepth;
}

void PF_Wnd::EndEvent()
{
    --fEventDepth;
    if (fWndLock)
        fWndLock->unlock();
}

unsigned int PF_Wnd::SetTimer(float seconds, PF_Handler* handler, int what, PF_WndTimerCallback callback)
{
    auto uses = [this](unsigned int id) {
        return std::any_of(fTimers.begin(), fTimers.end(), [id](const PF_WndTimer& timer) { return timer.fID == id; });
    };
    unsigned int id = static_cast<unsigned int>(fTimers.size()) + 1;
    if (uses(id)) {
        for (const PF_WndTimer& timer : fTimers)
            id = std::max(id, timer.fID + 1);
    }
    PlatformSetTimer(id, seconds);
    fTimers.push_back({id, seconds, handler, what, callback});
    return id;
}

void PF_Wnd::KillTimer(unsigned int id)
{
    PlatformKillTimer(id);
    const auto found =
        std::find_if(fTimers.begin(), fTimers.end(), [id](const PF_WndTimer& timer) { return timer.fID == id; });
    if (found != fTimers.end())
        fTimers.erase(found);
}

void PF_Wnd::TimerTick(unsigned int id)
{
    BeginEvent();
    const auto found =
        std::find_if(fTimers.begin(), fTimers.end(), [id](const PF_WndTimer& timer) { return timer.fID == id; });
    if (found != fTimers.end()) {
        // A copy: the tick may stop or start timers of this window.
        const PF_WndTimer timer = *found;
        if (timer.fCallback)
            timer.fCallback(timer.fHandler, timer.fID);
        else if (timer.fHandler)
            timer.fHandler->SendMessage(timer.fWhat);
    }
    EndEvent();
}
