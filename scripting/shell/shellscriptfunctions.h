#pragma once

#include "pf_string.h"

class PF_FontPreview;
class PF_MeshPreview;

// The module functions of the script package "orvia": previews for script
// dialogs and a few requests of the main window.
namespace ShellScript {

// New previews of the size given (truncated); whoever they are added to owns them.
PF_FontPreview* FontPreview(int width, int height);
PF_MeshPreview* MeshPreview(int width, int height);
// The main window redraws its canvas views.
void Redraw();
// The timeline keys the row kind `id` (10000 to 10134) at the current frame.
// The script's number is checked before it is made an int, so that one far
// beyond the int range never wraps into the key commands.
void NewKeyframe(double id);
// The application's text for a key path "/Path=default"; "" without a key.
PF_String Localize(const char* key);
// The name of the key that finishes point editing.
PF_String BindingKeyName();

}  // namespace ShellScript
