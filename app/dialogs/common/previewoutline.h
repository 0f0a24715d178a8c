#pragma once

class PF_Graphics;
class PF_View;
struct PF_image;

// What the dialog previews share: their drawing target and their frame.
namespace PreviewOutline {

// Points the context at the view's area (pixels, size, depth and row bytes,
// clipped to it); without an area the context is left with no target.
void Target(PF_Graphics& g, const PF_image* area);

// For the length of its life the context draws in view pixels (view mode 1,
// zoom 1, no offset); then its view and transform are as before.
class PixelSpace {
public:
    explicit PixelSpace(PF_Graphics& g);
    ~PixelSpace();
    PixelSpace(const PixelSpace&) = delete;
    PixelSpace& operator=(const PixelSpace&) = delete;

private:
    PF_Graphics& fGraphics;
    int fMode;
    float fZoom;
    float fOffsetX, fOffsetY;
};

// The one-pixel frame in the widget outline colour, drawn in view pixels
// whatever zoom and offset the context holds; those are kept.
void Draw(PF_Graphics& g, const PF_View& view);

}  // namespace PreviewOutline
