#pragma once
#include <string>

// Whether the toolkit will find a screen for the windows, asked before the
// toolkit exists: a display that is named but does not answer, or a Wayland
// session without the toolkit's Wayland plug-in, would end the process with the
// toolkit's own abort. Empty when a display answers or the caller named a
// platform that needs none; otherwise what is wrong, as a clause that follows
// "needs a display, and".
std::string ZavoDisplayProblem();
