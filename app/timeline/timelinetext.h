#pragma once
#include "pf_app.h"

#include <cstring>
#include <string>

// The user's text for a string key of the timeline and its dialogs, or the
// default after its "=" when there is no application (tools, tests).
inline std::string TimelineText(const char* key)
{
    if (PF_App::gApp)
        return PF_App::gApp->AppString(key);
    const char* equals = std::strchr(key, '=');
    return equals ? equals + 1 : key;
}
