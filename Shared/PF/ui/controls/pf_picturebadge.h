#pragma once
#include "pf_point.h"

struct PF_image;

// A small image drawn over a static picture, at an offset from the top-left
// of the picture's image; drawn only with an image and while visible.
struct PF_PictureBadge {
    PF_image* fImage = nullptr;  // not owned
    PF_Point fOffset;
    bool fVisible = false;
};
