#pragma once
#include "pf_rect.h"

#include <functional>

class PF_Wnd;

// Where a floating panel's window opens the first time, before it has a place
// of its own in the preferences. A window may keep part of itself for its own
// bars and docked panels; it names the rest, its free area, through the hook.
// A panel of such an owner opens inside that area, its rectangle's left and
// top taken from the area's corner and moved back inside where it would run
// past the right or bottom edge; other panels open where their rectangle says,
// in screen coordinates. Main thread only.
class PF_FloatingPanelPlacement {
public:
    // The owner's free area in screen coordinates, or a rectangle without
    // width or height for an owner that keeps nothing to itself. Unset: every
    // owner keeps nothing.
    static std::function<PF_Rect(const PF_Wnd& owner)> sFreeArea;

    // The content rectangle of a floating panel `content` (in screen
    // coordinates as given) for the owner, of the same size.
    static PF_Rect Place(PF_Rect content, const PF_Wnd* owner);
};
