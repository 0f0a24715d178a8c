/*
 * Passes a path to DesktopRequests together with a callback that shows an alert naming the file if
 * the request fails. A null or empty path is dropped here without an alert.
 */
#include "desktophandoff.h"

#include "apptext.h"
#include "desktoprequests.h"
#include "pf_alert.h"

#include <string>

namespace {

void TellNothingCould(const char* message, const char* explanation, const std::string& path)
{
    PF_DoAlert(nullptr, 1, AppText(message), AppText(explanation), path.c_str(), AppText("/Strings/OK=OK"), nullptr,
               nullptr);
}

}  // namespace

void DesktopHandOff::Open(const char* path)
{
    if (!path || !*path)
        return;
    // The callback keeps its own copy of the path, since it may run after this call has returned
    // and the caller's buffer is gone.
    DesktopRequests::OpenPath(path, [file = std::string(path)] {
        TellNothingCould("/Dialogs/Desktop/NoProgramToOpen=No program to open this file was found.",
                         "/Dialogs/Desktop/OpenItYourself=Open this file with a program of your choice:", file);
    });
}

void DesktopHandOff::Reveal(const char* path)
{
    if (!path || !*path)
        return;
    DesktopRequests::RevealFile(path, [file = std::string(path)] {
        TellNothingCould("/Dialogs/Desktop/NoFileBrowser=No file browser to show this file was found.",
                         "/Dialogs/Desktop/FindItYourself=The file is here:", file);
    });
}
