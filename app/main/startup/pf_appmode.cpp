/*
 * Turns the presence of marker files into cached yes-or-no answers. Each mode has one state
 * variable, which Answer fills through IsModeFilePresent on the first query and reads from then
 * on, until ForgetAnswers sets it back to -1.
 */
#include "pf_appmode.h"

#include "pf_app.h"
#include "pf_path.h"

#include <sys/stat.h>

namespace {

int DebugModeState = -1;  // -1 until asked, then 1 on or 0 off
int TestModeState = -1;
int FileFormatSelectionModeState = -1;

// The second marker is looked for only when the first is absent.
bool Answer(int& state, const char* first, const char* second)
{
    // A query made without an application object also stores 0, so the mode then stays off until
    // ForgetAnswers.
    if (state < 0)
        state = IsModeFilePresent(first) || (second && IsModeFilePresent(second)) ? 1 : 0;
    return state == 1;
}

}  // namespace

int PF_AppMode::sLookups = 0;

bool IsModeFilePresent(const char* name)
{
    // Counted before the checks, so a call that ends early adds 1 as well.
    ++PF_AppMode::sLookups;
    if (!PF_App::gApp || !name)
        return false;
    PF_Path marker = PF_App::gApp->AppPrefsDir();
    marker.Append(name);
    struct stat info;
    return stat(marker.Buffer(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool PF_AppMode::IsDebugMode()
{
    return Answer(DebugModeState, "EnableDebugMenu.txt", "EnableDebugMode.txt");
}

bool PF_AppMode::IsTestMode()
{
    return Answer(TestModeState, "EnableTestMenu.txt", "EnableTestMode.txt");
}

bool PF_AppMode::IsFileFormatSelectionMode()
{
    return Answer(FileFormatSelectionModeState, "EnableFileFormatSelectionMode.txt", nullptr);
}

void PF_AppMode::ForgetAnswers()
{
    DebugModeState = TestModeState = FileFormatSelectionModeState = -1;
}
