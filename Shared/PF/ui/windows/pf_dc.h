#pragma once
#include "pf_rect.h"

#include <memory>

class PF_Layer;
class PF_PlatformImage;
class PF_Wnd;
struct PFi_DCContext;  // the toolkit side's drawing state while attached

// While 1, each image drawn through a PF_DC outside the window's drawing
// reaches the screen before the call returns instead of on the next turn of
// the loop (a progress window sets it around its redraw). Main thread.
extern int PF_ForceImmediateRedraw;

// The window whose drawing (the content view's paint) is running, else null.
// Main thread.
extern PF_Wnd* gDrawingWnd;

// A short-lived device context that copies a layer's offscreen image to its
// window: made with the window, attached, given its layer, clipped, drawn,
// deleted. While the window's drawing runs it draws into the window at once,
// its clip leaving out the layers above its own; at any other time drawing
// asks the window to show the clip rectangle later. Main thread.
class PF_DC {
public:
    explicit PF_DC(PF_Wnd* window);
    virtual ~PF_DC();
    PF_DC(const PF_DC&) = delete;
    PF_DC& operator=(const PF_DC&) = delete;

    // Takes the window's drawing context when `systemWindow` (the toolkit
    // window) is the one being drawn; otherwise the context stays empty. The
    // clip becomes the layer's frame, or without one the window's content.
    void AttachToWindow(void* systemWindow);
    // r in window coordinates, replacing any earlier clip; the frames of the
    // window's layers above this context's layer are left out.
    void SetClipRect(PF_Rect r);
    // Leaves r (window coordinates) out of the clip.
    void ExcludeClipRect(PF_Rect r);
    // The image (interface size times the window's pixel scale) with its
    // top-left at (x, y) in window coordinates, within the clip.
    void DrawImage(const PF_PlatformImage* image, int x, int y);

    void SetLayer(PF_Layer* layer) { fLayer = layer; }
    PF_Rect ClipRect() const { return fClipRect; }
    bool HasContext() const { return fContext != nullptr; }

private:
    // The toolkit side (pf_dc_qt.cpp).
    void PlatformAttach(void* systemWindow);
    void PlatformSetClip(PF_Rect r);
    void PlatformExclude(PF_Rect r);
    void PlatformDrawImage(const PF_PlatformImage* image, int x, int y);
    void PlatformRedisplay(PF_Rect r, bool now);

    PF_Wnd* fWindow;
    void* fAttachedWindow = nullptr;
    PF_Layer* fLayer = nullptr;  // its drawing must not cover the layers above it
    std::unique_ptr<PFi_DCContext> fContext;
    PF_Rect fClipRect;  // window coordinates
};
