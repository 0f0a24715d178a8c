#pragma once
#include "pf_rect.h"

#include <vector>

struct PF_image;

class PF_Layer;
class PF_Wnd;

// A short-lived drawing context on a window, through which a layer puts its
// image on the screen: made with the window, attached, given the layer,
// clipped, drawn, deleted. The clip leaves out every layer stacked above the
// context's layer, so a layer never covers those above it. Main thread.
class PF_DC {
public:
    explicit PF_DC(PF_Wnd* window);
    virtual ~PF_DC();
    PF_DC(const PF_DC&) = delete;
    PF_DC& operator=(const PF_DC&) = delete;

    // Takes the drawing of `systemWindow` (the window's toolkit window) when
    // it is being drawn now; otherwise there is no context and drawing only
    // asks for a redisplay. The clip becomes the layer's frame, or the
    // window's content.
    void AttachToWindow(void* systemWindow);
    // `r` in window coordinates, less the frames of the layers above.
    void SetClipRect(PF_Rect r);
    // Takes `r` out of the clip.
    void ExcludeClipRect(PF_Rect r);
    // The 32-bit image (pixel scale times the interface size) with its top
    // left at (x, y) in window coordinates, within the clip; without a
    // context the window is asked to show the clip rectangle soon instead.
    void DrawImage(const PF_image* image, int x, int y);

    bool HasContext() const { return fContext != nullptr; }
    const PF_Rect& ClipRect() const { return fClipRect; }
    // The clip as rectangles that do not overlap, window coordinates.
    const std::vector<PF_Rect>& ClipArea() const { return fClipArea; }

    PF_Wnd* fWindow;
    void* fAttachedWindow = nullptr;
    PF_Layer* fLayer = nullptr;  // set after attaching

private:
    // The toolkit side (pf_dc_qt.cpp).
    void* PlatformContext(void* systemWindow) const;
    void PlatformDrawImage(const PF_image& image, int x, int y);
    void PlatformRedisplay(PF_Rect r);

    void* fContext = nullptr;  // the toolkit's drawing of the window, while it runs
    PF_Rect fClipRect;
    std::vector<PF_Rect> fClipArea;
};
