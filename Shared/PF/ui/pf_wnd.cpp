#include "pf_wnd.h"

#include <cstring>

PF_Wnd::PF_Wnd() : fWndLock(std::make_unique<std::recursive_mutex>()) {}

PF_Wnd::~PF_Wnd() = default;

const char* PF_Wnd::ClassName() const { return "PF_Wnd"; }

bool PF_Wnd::IsSubClassOf(const char* name) const
{
    return (name && strcmp(name, "PF_Wnd") == 0) || PF_Handler::IsSubClassOf(name);
}

bool PF_Wnd::CloseOK() { return true; }
