#pragma once
#include "pf_app.h"

#include <cstring>

// A localised text of the small windows from its "key path=English" request;
// the English text when no application object (and so no string table) exists.
inline const char* DialogText(const char* request)
{
    if (PF_App::gApp)
        return PF_App::gApp->AppString(request);
    const char* equals = strchr(request, '=');
    return equals ? equals + 1 : request;
}
