// MainLayer: the toolkit's side of preview movies: the pixels of an OpenGL
// canvas, and the finished movie handed to the desktop's player.
#include "mainlayer.h"

#include "pf_baseimage.h"
#include "pf_layer.h"
#include "zavoview.h"

#include <QDesktopServices>
#include <QImage>
#include <QOpenGLWidget>
#include <QUrl>

#include <algorithm>

namespace {

// Rows top first, pixels as a, r, g, b bytes.
bool CopyImage(const QImage& image, PF_BaseImage* capture)
{
    if (image.isNull() || capture->Initialize(image.width(), image.height(), 32) != PF_BaseImage::kOK)
        return false;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        uint8_t* out = capture->PixelAddress(0, y);
        for (int x = 0; x < argb.width(); ++x, out += 4) {
            out[0] = static_cast<uint8_t>(qAlpha(in[x]));
            out[1] = static_cast<uint8_t>(qRed(in[x]));
            out[2] = static_cast<uint8_t>(qGreen(in[x]));
            out[3] = static_cast<uint8_t>(qBlue(in[x]));
        }
    }
    return true;
}

}  // namespace

// An OpenGL canvas renders its frame again for the grab; the software
// canvas has drawn into its layer's picture, at the layer's pixel scale.
bool MainLayer::CaptureViewPixels(ZavoView* view, PF_BaseImage* capture)
{
    if (auto* native = static_cast<QOpenGLWidget*>(view->NativeView()))
        return CopyImage(native->grabFramebuffer(), capture);
    const PF_Layer* layer = view->Layer();
    if (!layer || !layer->Image().HasPixels())
        return false;
    const PF_image& drawn = layer->Image();
    const int scale = layer->PixelScale();
    const PF_Rect frame = view->LayerFrame();
    const int left = std::max(0, frame.left * scale), top = std::max(0, frame.top * scale);
    const int width = std::min(view->Width() * scale, drawn.fWidth - left);
    const int height = std::min(view->Height() * scale, drawn.fHeight - top);
    if (width < 1 || height < 1 || capture->Initialize(width, height, 32) != PF_BaseImage::kOK)
        return false;
    for (int y = 0; y < height; ++y) {
        uint8_t* out = capture->PixelAddress(0, y);
        std::copy_n(drawn.PixelAddress(left, top + y), static_cast<size_t>(width) * 4, out);
        for (int x = 0; x < width; ++x)
            out[x * 4] = 255;  // the layer's picture keeps no alpha
    }
    return true;
}

void MainLayer::OpenPreviewMovie(const PF_String& path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromUtf8(path.Buffer())));
}
