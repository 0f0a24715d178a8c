/*
 * Passes addresses and files on to the desktop, but first offers each request to the log, which
 * takes the place of opening when it is switched on.
 */
#include "zavodesktop.h"

#include "desktoprequests.h"
#include "pf_app.h"
#include "pf_openurl.h"
#include "pf_path.h"

#include <cstdio>
#include <cstdlib>

namespace {

// True when the request went to the log instead of the desktop.
bool Logged(const char* kind, const char* text)
{
    const char* log = std::getenv("ZAVO_DESKTOP_LOG");
    if (!log || !*log)
        return false;
    if (FILE* file = std::fopen(log, "a")) {
        std::fprintf(file, "%s %s\n", kind, text);
        std::fclose(file);
    }
    // Also true when the file could not be opened: a bad log path drops the request, and nothing
    // opens on the desktop.
    return true;
}

}  // namespace

bool ZavoDesktop::OpenWebAddress(const char* url)
{
    const PF_String escaped = PF_EscapeURL(url);
    if (Logged("url", escaped.Buffer()))
        return true;
    return PF_OpenURL(url);
}

void ZavoDesktop::OpenFile(const PF_Path& path)
{
    if (!Logged("file", path.Buffer()))
        (void)DesktopRequests::OpenPath(path.Buffer());
}

PF_Path ZavoDesktop::ManualIndex()
{
    PF_Path index = PF_App::ResourcesDir();
    index.Append("manual").Append("index.html");
    return index;
}
