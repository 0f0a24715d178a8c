#pragma once
#include "pf_app.h"

#include <cstring>

// The localised text of a "key path=default" request; the default while no
// application object holds the string tables (tests, start-up).
inline const char* AppText(const char* request)
{
    if (PF_App::gApp)
        return PF_App::gApp->AppString(request);
    const char* equals = std::strchr(request, '=');
    return equals ? equals + 1 : request;
}
