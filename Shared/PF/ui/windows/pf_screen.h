#pragma once
#include "pf_rect.h"
#include "pf_rgbcolor.h"

class PF_Wnd;

// One attached screen in framework screen coordinates: origin at the top left
// of the main screen, y down; right and bottom lie one past the last pixel.
struct PFScreenInfo {
    PF_Rect frame;
    PF_Rect visibleFrame;  // the part panels and docks leave free
    int depth = 32;
    int bytesPerPixel = 4;
    int dpi = 96;
    bool isMain = false;
    bool valid = false;  // set by a successful fill
};

// Queries about the attached screens. Main thread.
class PF_Screen {
public:
    // False, leaving `info` untouched, for an index outside the screen list.
    static bool ScreenInfoAtIndex(int index, PFScreenInfo* info);
    // The first screen, in list order, whose frame (edges included) holds the
    // window's content top-left; false when none does, `info` then holding
    // the last screen.
    static bool ScreenInfoForWnd(PF_Wnd* window, PFScreenInfo* info);
    // The colour of the screen pixel under the pointer; false, leaving `color`
    // untouched, when no screen lies there or the pixel cannot be read.
    static bool ColorAtMouseLocation(rgb_color* color);
};
