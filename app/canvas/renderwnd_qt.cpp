// RenderWnd: the clipboard and the file manager.
#include "renderwnd.h"

#include "pf_image.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QUrl>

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

// The file manager selects the item when it offers the freedesktop call;
// otherwise the item's folder (or the folder itself) opens.
void RevealItem(const char* path)
{
    const QString item = QString::fromUtf8(path);
    const QUrl url = QUrl::fromLocalFile(item);
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                       "org.freedesktop.FileManager1", "ShowItems");
    call << QStringList{url.toString()} << QString();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        const QDBusMessage reply = bus.call(call, QDBus::Block, 2000);
        if (reply.type() == QDBusMessage::ReplyMessage)
            return;
    }
    const QFileInfo info(item);
    QDesktopServices::openUrl(QUrl::fromLocalFile(info.isDir() ? info.absoluteFilePath() : info.absolutePath()));
}

}  // namespace

std::function<void(const char*)> RenderWnd::sReveal = RevealItem;
std::function<void(const PF_image&)> RenderWnd::sCopyToClipboard = CopyImage;
