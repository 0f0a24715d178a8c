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

// The text of a menu item: an empty translation, from a damaged strings file,
// would make the item a separator and its command unreachable, so the item
// keeps its own text then. A request without "=" is a literal text.
inline const char* AppItemText(const char* request)
{
    const char* equals = std::strchr(request, '=');
    if (!equals)
        return request;
    const char* text = AppText(request);
    return *text ? text : equals + 1;
}
