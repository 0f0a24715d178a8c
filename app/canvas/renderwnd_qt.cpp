// RenderWnd: the clipboard and the file manager.
#include "renderwnd.h"

#include "desktophandoff.h"
#include "pf_image.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

namespace {

// Pixels are a, r, g, b bytes; the copy is opaque.
QImage ToQImage(const PF_image& picture)
{
    QImage image(picture.fWidth, picture.fHeight, QImage::Format_RGB32);
    for (int y = 0; y < picture.fHeight; ++y) {
        const uint8_t* in = picture.PixelAddress(0, y);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < picture.fWidth; ++x, in += 4)
            out[x] = qRgb(in[1], in[2], in[3]);
    }
    return image;
}

void CopyImage(const PF_image& picture)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setImage(ToQImage(picture));
}

// Where the desktop has no file browser, an alert names the file.
void RevealItem(const char* path)
{
    DesktopHandOff::Reveal(path);
}

}  // namespace

std::function<void(const char*)> RenderWnd::sReveal = RevealItem;
std::function<void(const PF_image&)> RenderWnd::sCopyToClipboard = CopyImage;
