// PF_DC's toolkit side: the clip is a region in window coordinates, kept
// inside the area the paint repaints; drawing converts only the layer pixels
// inside it, straight into the window's backing store when the painter draws
// into a 32-bit image at the layer's scale, else through a scratch image and
// the painter.
#include "pf_dc.h"
#include "pf_dc_qt.h"

#include "pf_platformimage.h"
#include "pf_toolkitpixels_qt.h"
#include "pf_wnd.h"

#include <QPaintEngine>
#include <QPainter>
#include <QRegion>
#include <QWidget>

PFi_DrawingScope* PFi_DrawingScope::sCurrent = nullptr;

PFi_DrawingScope::PFi_DrawingScope(PF_Wnd* window, QWidget* view, QPainter* painter, QImage* scratch,
                                   const QRegion& painted)
    : fPrevious(sCurrent),
      fPreviousWnd(gDrawingWnd),
      fView(view),
      fPainter(painter),
      fScratch(scratch),
      fPainted(painted)
{
    sCurrent = this;
    gDrawingWnd = window;
}

PFi_DrawingScope::~PFi_DrawingScope()
{
    sCurrent = fPrevious;
    gDrawingWnd = fPreviousWnd;
}

struct PFi_DCContext {
    PFi_DrawingScope* fScope;
    QRegion fClip;  // window coordinates
};

namespace {

QRect ToQRect(PF_Rect r)
{
    return QRect(QPoint(r.left, r.top), QPoint(r.right, r.bottom));
}

// The window's backing store when the painter draws straight into a 32-bit
// image at `scale` device pixels per unit, with the view's origin in it;
// null otherwise.
QImage* BackingImage(QPainter& painter, int scale, QPoint* origin)
{
    QPaintEngine* engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster)
        return nullptr;
    auto* image = dynamic_cast<QImage*>(engine->paintDevice());
    const QTransform transform = painter.deviceTransform();
    if (!image || transform.type() > QTransform::TxScale || transform.m11() != scale || transform.m22() != scale)
        return nullptr;
    switch (image->format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        *origin = QPoint(static_cast<int>(transform.dx()), static_cast<int>(transform.dy()));
        return image;
    default:
        return nullptr;
    }
}

const uint8_t* Row(const PF_image& image, int x, int y)
{
    return image.fPixels + static_cast<ptrdiff_t>(image.fRowBytes) * y + static_cast<ptrdiff_t>(x) * 4;
}

// Converts `pixels` of the image into the backing store at `to` (device pixels).
void ConvertInto(QImage& target, QPoint to, const PF_image& image, QRect pixels)
{
    const QRect into = QRect(to, pixels.size()).intersected(target.rect());
    const QPoint skip = into.topLeft() - to;
    uchar* const bits = target.bits();  // detaches once, not per row
    const qsizetype stride = target.bytesPerLine();
    for (int y = 0; y < into.height(); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(bits + stride * (into.y() + y)) + into.x();
        PFi_ToToolkitPixels(Row(image, pixels.x() + skip.x(), pixels.y() + skip.y() + y), row, into.width());
    }
}

void ConvertThroughScratch(QPainter& painter, QImage& scratch, const PF_image& image, QRect pixels, QRect area)
{
    if (scratch.size() != pixels.size())
        scratch = QImage(pixels.size(), QImage::Format_RGB32);
    if (scratch.isNull())
        return;  // no memory for it: the area stays as it was
    for (int y = 0; y < pixels.height(); ++y)
        PFi_ToToolkitPixels(Row(image, pixels.x(), pixels.y() + y), reinterpret_cast<uint32_t*>(scratch.scanLine(y)),
                            pixels.width());
    painter.drawImage(QRectF(area), scratch);
}

}  // namespace

PF_DC::PF_DC(PF_Wnd* window) : fWindow(window) {}

PF_DC::~PF_DC() = default;

void PF_DC::PlatformAttach(void* systemWindow)
{
    PFi_DrawingScope* scope = PFi_DrawingScope::Current();
    if (!scope || !systemWindow || scope->View() != static_cast<QWidget*>(systemWindow))
        return;
    fContext = std::make_unique<PFi_DCContext>(PFi_DCContext {scope, QRegion()});
}

void PF_DC::PlatformSetClip(PF_Rect r)
{
    fContext->fClip = QRegion(ToQRect(r)) & fContext->fScope->Painted();
}

void PF_DC::PlatformExclude(PF_Rect r)
{
    fContext->fClip -= QRegion(ToQRect(r));
}

void PF_DC::PlatformDrawImage(const PF_PlatformImage* image, int x, int y)
{
    QPainter& painter = *fContext->fScope->Painter();
    const int s = fWindow->PixelScale();
    const QRect destination(x, y, image->fWidth / s, image->fHeight / s);
    const QRect bounds(0, 0, image->fWidth, image->fHeight);
    QPoint origin;
    QImage* target = BackingImage(painter, s, &origin);
    for (const QRect& part : fContext->fClip) {
        const QRect area = part.intersected(destination);
        const QRect pixels =
            QRect((area.topLeft() - destination.topLeft()) * s, area.size() * s).intersected(bounds);
        if (area.isEmpty() || pixels.isEmpty())
            continue;
        if (target)
            ConvertInto(*target, origin + area.topLeft() * s, *image, pixels);
        else
            ConvertThroughScratch(painter, *fContext->fScope->Scratch(), *image, pixels, area);
    }
}

void PF_DC::PlatformRedisplay(PF_Rect r, bool now)
{
    if (!fWindow || !fWindow->fSystemWindow)
        return;
    auto* view = static_cast<QWidget*>(fWindow->fSystemWindow);
    if (now)
        view->repaint(ToQRect(r));
    else
        view->update(ToQRect(r));
}
