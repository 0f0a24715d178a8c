/*
 * Implements the requests scripts make of the application: creating previews for dialogs, asking
 * the main window to redraw or to key a timeline row, and looking up localized text. Window
 * requests go through MainWindow, which yields a window on the main thread only, so the same
 * script run by a render worker simply has no effect there. Text lookup also works without an
 * application object, by using the default inside the key.
 */
#include "shellscriptfunctions.h"

#include "m_skeleton.h"
#include "pf_app.h"
#include "pf_fontpreview.h"
#include "pf_handler.h"
#include "pf_lua.h"
#include "pf_mainthreadhandoff.h"
#include "pf_meshpreview.h"
#include "zavocommands.h"
#include "zavoglobals.h"

#include <cmath>
#include <cstring>

namespace {

// Callers must expect null: on other threads by design, and on the main thread when no window is
// set.
PF_Handler* MainWindow()
{
    return PF_MainThreadHandoff::IsMainThread() ? PF_Lua::gMainWnd : nullptr;
}

}  // namespace

namespace ShellScript {

// Made with new and not kept here; the caller has to hand it to an owner.
PF_FontPreview* FontPreview(int width, int height)
{
    auto* preview = new PF_FontPreview;
    preview->SetShape(width, height);
    return preview;
}

PF_MeshPreview* MeshPreview(int width, int height)
{
    return new PF_MeshPreview(width, height);
}

void Redraw()
{
    if (PF_Handler* window = MainWindow()) {
        // Has to precede the message, because the views draw while it is handled or later and need
        // the slots closed by then.
        M_Skeleton::CloseKeptSlots();  // the views draw every bone
        window->SendMessage(AppMessage::kRedrawViews);
    }
}

void NewKeyframe(double id)
{
    PF_Handler* window = MainWindow();
    // Drops the fraction before the range check: 10134.9 becomes 10134 and is accepted, 9999.9
    // becomes 9999 and is refused.
    const double command = std::trunc(id);
    // Compared as a double, so the cast below only sees values that fit an int. NaN fails both
    // comparisons and is dropped as well.
    if (window && command >= 10000 && command <= 10134) {
        M_Skeleton::CloseKeptSlots();  // the timeline lists every bone's channels
        window->SendMessage(static_cast<int>(command));
    }
}

PF_String Localize(const char* key)
{
    if (!key)
        return PF_String();
    if (PF_App::gApp)
        return PF_String(PF_App::gApp->AppString(key));
    // Without an application the default is what follows the first equals sign:
    // "/Scripting/Enter=enter" gives "enter". A key without the sign gives the empty text.
    const char* equals = std::strchr(key, '=');
    return PF_String(equals ? equals + 1 : "");
}

PF_String BindingKeyName()
{
    // Tells users which key ends point editing under the current setting: space with the classic
    // keys, otherwise enter.
    return Localize(ZavoGlobals::ClassicPointEditingKeys ? "/Scripting/Space=space" : "/Scripting/Enter=enter");
}

}  // namespace ShellScript
