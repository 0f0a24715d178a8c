#include "pf_dc.h"

#include "pf_image.h"
#include "pf_layer.h"
#include "pf_wnd.h"

#include <algorithm>

namespace {

bool IsEmpty(const PF_Rect& r)
{
    return r.right < r.left || r.bottom < r.top;
}

PF_Rect Intersection(const PF_Rect& a, const PF_Rect& b)
{
    return PF_Rect(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                   std::min(a.bottom, b.bottom));
}

// `area` less `hole`: the bands above and below it at full width, then the
// parts left and right of it.
void Subtract(const PF_Rect& area, const PF_Rect& hole, std::vector<PF_Rect>& out)
{
    const PF_Rect cut = Intersection(area, hole);
    if (IsEmpty(cut)) {
        out.push_back(area);
        return;
    }
    const PF_Rect pieces[] = {
        PF_Rect(area.left, area.top, area.right, cut.top - 1),
        PF_Rect(area.left, cut.bottom + 1, area.right, area.bottom),
        PF_Rect(area.left, cut.top, cut.left - 1, cut.bottom),
        PF_Rect(cut.right + 1, cut.top, area.right, cut.bottom),
    };
    for (const PF_Rect& piece : pieces) {
        if (!IsEmpty(piece))
            out.push_back(piece);
    }
}

}  // namespace

PF_DC::PF_DC(PF_Wnd* window) : fWindow(window) {}

PF_DC::~PF_DC() = default;

void PF_DC::AttachToWindow(void* systemWindow)
{
    fContext = PlatformContext(systemWindow);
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
    fClipRect = r;
    fClipArea.clear();
    if (!IsEmpty(r))
        fClipArea.push_back(r);
    if (!fWindow || !fLayer)
        return;
    int index = -1;
    for (int i = 0; i < fWindow->LayerCount(); ++i) {
        if (fWindow->LayerAt(i) == fLayer)
            index = i;
    }
    if (index < 0)
        return;  // not among the window's layers: nothing to leave out
    for (int i = index + 1; i < fWindow->LayerCount(); ++i)
        ExcludeClipRect(fWindow->LayerAt(i)->Frame());
}

void PF_DC::ExcludeClipRect(PF_Rect r)
{
    std::vector<PF_Rect> left;
    for (const PF_Rect& area : fClipArea)
        Subtract(area, r, left);
    fClipArea.swap(left);
}

void PF_DC::DrawImage(const PF_image* image, int x, int y)
{
    if (!image || !image->HasPixels() || image->fBytesPerPixel != 4)
        return;
    if (fContext)
        PlatformDrawImage(*image, x, y);
    else
        PlatformRedisplay(fClipRect);
}
