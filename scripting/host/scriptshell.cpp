/*
 * Keeps one borrowed shell pointer, replaced without deleting the old.
 */
#include "scriptshell.h"

#include "pf_mainthreadhandoff.h"

namespace {

ScriptShell* gShell = nullptr;

}  // namespace

void ScriptShell::Install(ScriptShell* shell)
{
    gShell = shell;
}

ScriptShell* ScriptShell::Current()
{
    // Checked first, so other threads never read the unlocked pointer.
    return PF_MainThreadHandoff::IsMainThread() ? gShell : nullptr;
}
