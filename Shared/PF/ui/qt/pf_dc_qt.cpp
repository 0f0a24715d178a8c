// PF_DC's toolkit side: the layer images go into the window's backing store
// while the content view paints.
#include "pf_dc.h"

#include "pf_contentview_qt.h"
#include "pf_image.h"
#include "pf_layer.h"
#include "pf_wnd.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QtEndian>

#include <algorithm>

namespace {

// The window's backing store when the painter draws straight into a 32-bit
// image at `scale` device pixels per unit; null otherwise.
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

// a, r, g, b bytes read as one native word, swapped: the toolkit's 0xAARRGGBB,
// made opaque (layers have no alpha).
void ConvertRow(const uint8_t* from, quint32* to, int count)
{
    const auto* words = reinterpret_cast<const quint32*>(from);
    for (int x = 0; x < count; ++x)
        to[x] = qFromBigEndian(words[x]) | 0xff000000u;
}

}  // namespace

void* PF_DC::PlatformContext(void* systemWindow) const
{
    const auto* view = static_cast<const PFi_ContentView*>(systemWindow);
    return view ? view->Painter() : nullptr;
}

// Each clip rectangle is converted once, straight into the backing store
// when the painter allows, else through the view's scratch image.
void PF_DC::PlatformDrawImage(const PF_image& image, int x, int y)
{
    auto* view = static_cast<PFi_ContentView*>(fAttachedWindow);
    QPainter& painter = *static_cast<QPainter*>(fContext);
    // The image's own scale, should it still have the size of an earlier one.
    const int s = fLayer ? std::max(1, image.fWidth / std::max(1, fLayer->Width()))
                         : std::max(1, fWindow ? fWindow->PixelScale() : 1);
    const QRect destination(x, y, image.fWidth / s, image.fHeight / s);
    for (const PF_Rect& r : ClipArea()) {
        const QRect area = destination.intersected(QRect(r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1));
        if (area.isEmpty())
            continue;
        const QRect pixels =
            QRect((area.x() - x) * s, (area.y() - y) * s, area.width() * s, area.height() * s)
                .intersected(QRect(0, 0, image.fWidth, image.fHeight));
        if (pixels.isEmpty())
            continue;
        auto source = [&](int row) {
            return image.fPixels + static_cast<ptrdiff_t>(image.fRowBytes) * (pixels.y() + row) +
                   static_cast<ptrdiff_t>(pixels.x()) * 4;
        };
        QPoint origin;
        if (QImage* target = BackingImage(painter, s, &origin)) {
            const QRect into = QRect(origin + area.topLeft() * s, pixels.size()).intersected(target->rect());
            for (int row = 0; row < into.height(); ++row) {
                auto* to = reinterpret_cast<quint32*>(target->scanLine(into.y() + row)) + into.x();
                ConvertRow(source(row), to, into.width());
            }
            continue;
        }
        QImage& scratch = view->Scratch(pixels.size());
        for (int row = 0; row < pixels.height(); ++row)
            ConvertRow(source(row), reinterpret_cast<quint32*>(scratch.scanLine(row)), pixels.width());
        painter.drawImage(QRectF(area), scratch);
    }
}

void PF_DC::PlatformRedisplay(PF_Rect r)
{
    if (auto* view = static_cast<PFi_ContentView*>(fAttachedWindow))
        view->update(QRect(r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1));
}
