#pragma once
class PF_BaseImage;
struct PF_image;

// Helpers for the images of drags.
class PF_Drag {
public:
    // *out gets a new copy of `image` (the caller owns it) with a red count
    // badge in its bottom-right corner, or without one when even the smallest
    // badge text does not fit. `scale` is the image's pixels per interface unit.
    static void AddItemCountBadgeToDragImage(int count, const PF_image* image, int scale, PF_BaseImage** out);
};
