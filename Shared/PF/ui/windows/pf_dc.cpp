/*
 * Copies images into a window while that window paints, and at other times asks for the clip
 * rectangle to be shown again.
 */
#include "pf_dc.h"

#include "pf_layer.h"
#include "pf_platformimage.h"
#include "pf_wnd.h"

int PF_ForceImmediateRedraw = 0;
PF_Wnd* gDrawingWnd = nullptr;

void PF_DC::AttachToWindow(void* systemWindow)
{
    PlatformAttach(systemWindow);
    if (!fContext)
        return;
    fAttachedWindow = systemWindow;
    if (fLayer)
        SetClipRect(fLayer->Frame());
    else if (fWindow)
        SetClipRect(fWindow->ContentBounds());
}

void PF_DC::SetClipRect(PF_Rect r)
{
    // Kept even without a context, because DrawImage passes it to PlatformRedisplay.
    fClipRect = r;
    if (!fContext)
        return;
    PlatformSetClip(r);
    if (!fWindow || !fLayer)
        return;
    // Layers after this one in the window's order lie above it: with layers 0, 1, 2 and this one
    // at 1, only the frame of 2 is cut out.
    bool above = false;
    for (int i = 0; i < fWindow->LayerCount(); ++i) {
        PF_Layer* layer = fWindow->LayerAt(i);
        if (above)
            ExcludeClipRect(layer->Frame());
        above = above || layer == fLayer;
    }
}

void PF_DC::ExcludeClipRect(PF_Rect r)
{
    if (fContext)
        PlatformExclude(r);
}

void PF_DC::DrawImage(const PF_PlatformImage* image, int x, int y)
{
    if (!image || !image->fPixels)
        return;
    if (fContext && fWindow && gDrawingWnd == fWindow) {
        PlatformDrawImage(image, x, y);
        return;
    }
    // Never at once while this window draws: its drawing shows the area anyway.
    PlatformRedisplay(fClipRect, PF_ForceImmediateRedraw == 1 && gDrawingWnd != fWindow);
}
