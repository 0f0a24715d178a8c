/*
 * Draws the current frame of an export and lets the user drag it about when it is larger than the
 * view. Mouse moves change a pan offset, and Refresh clamps it, paints the image and passes the
 * percentage to the launcher icon. The image's pixels are read only under the lock shared with the
 * render thread.
 */
#include "animview.h"

#include "pf_app.h"
#include "pf_colorops.h"
#include "pf_dockprogress.h"
#include "pf_graphics.h"
#include "pf_image.h"
#include "pf_layer.h"

AnimView::AnimView(PF_Rect frame, unsigned int followFlags, const PF_image* image, std::mutex* imageLock)
    : PF_View(followFlags), fImage(image), fImageLock(imageLock)
{
    SetShape(frame.right - frame.left + 1, frame.bottom - frame.top + 1);
    MoveTo(frame.left, frame.top);
    // An image larger than the view starts centred.
    const int w = Width(), h = Height();
    // An image 501 wide in a view 300 wide starts at -(501 - 300 - 1) / 2 = -100, midway between
    // the limits 0 and -200 that PlaceAlong allows.
    if (fImage->fWidth > w + 1)
        fOffset.x = -(fImage->fWidth - w - 1) / 2;
    if (fImage->fHeight > h + 1)
        fOffset.y = -(fImage->fHeight - h - 1) / 2;
}

int AnimView::PlaceAlong(int viewSize, int imageSize, int& offset)
{
    // An image that fits leaves `offset` untouched: 200 in a view of 301 goes to 150 - 100 = 50.
    if (imageSize <= viewSize + 1)
        return (viewSize - 1) / 2 - imageSize / 2;
    const int lowest = viewSize + 1 - imageSize;
    offset = offset < lowest ? lowest : (offset > 0 ? 0 : offset);
    return offset;
}

void AnimView::Refresh()
{
    PF_Graphics* g = ViewGraphics();
    if (!g) {
        PF_View::Refresh();
        return;
    }
    g->Clear(PF_ColorOps::WindowBackground);
    {
        // The lock is held through the blit, so the pixels cannot be replaced halfway. It is
        // released before the child views and the launcher icon are redrawn, which do not need it.
        std::lock_guard<std::mutex> lock(*fImageLock);
        // Until there are pixels, the view shows just the background.
        if (fImage->fPixels) {
            const int x = PlaceAlong(Width(), fImage->fWidth, fOffset.x);
            const int y = PlaceAlong(Height(), fImage->fHeight, fOffset.y);
            g->Blit(fImage, static_cast<float>(x), static_cast<float>(y));
        }
    }
    PF_View::Refresh();
    PF_App* app = PF_App::gApp;
    if (app && app->fDockProgress) {
        app->fDockProgress->SetValue(fPercentDone);
        app->fDockProgress->Redraw();
    }
}

void AnimView::OnDraw()
{
    Refresh();
}

void AnimView::InitBackground()
{
    Refresh();
}

void AnimView::OnMouseDown(PF_Point where, int, unsigned int, PF_Message*)
{
    fDragging = true;
    fLastMouse = where;
}

void AnimView::OnMouseMove(PF_Point where, unsigned int modifiers, PF_Message* details)
{
    PF_View::OnMouseMove(where, modifiers, details);
    if (!fDragging)
        return;
    // The sum may pass the limits for a moment. When the image is larger than the view, Refresh
    // clamps it at once, so dragging beyond an edge does not pile up distance to be dragged back.
    fOffset.x += where.x - fLastMouse.x;
    fOffset.y += where.y - fLastMouse.y;
    fLastMouse = where;
    Refresh();
}

void AnimView::OnMouseUp(PF_Point, int, unsigned int, PF_Message*)
{
    fDragging = false;
}
