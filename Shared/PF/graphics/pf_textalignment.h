#pragma once

// Placement of text drawn through PF_Graphics. At a point a value names the side
// of the point on which the text lies; in a rectangle it names the edge or
// position the text is aligned to. Stored as plain integers by callers.
enum PF_textAlignment : int {
    TEXT_LEFT = 0,    // ends at the point / left edge
    TEXT_RIGHT = 1,   // starts at the point / right edge
    TEXT_TOP = 2,     // baseline on the point / hangs from the top edge
    TEXT_BOTTOM = 3,  // hangs below the point / baseline on the bottom edge
    TEXT_CENTER = 4,  // centred on the point / in the rectangle
    TEXT_WRAP = 5,    // word-wrapped in a rectangle when too wide or holding line breaks
};
