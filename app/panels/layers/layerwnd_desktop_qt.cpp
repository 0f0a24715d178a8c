// LayerWnd: how a layer's file is shown on the desktop. A reveal asks the
// desktop's file manager to select the file over D-Bus and opens its folder
// when no file manager answers; opening hands the file to its default
// application. No shell takes part.
#include "layerwnd.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace {

void RevealLocalFile(const char* path)
{
    const QString file = QString::fromUtf8(path);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                           "org.freedesktop.FileManager1", "ShowItems");
        call << QStringList{QUrl::fromLocalFile(file).toString()} << QString();
        const QDBusMessage reply = bus.call(call, QDBus::Block, 2000);
        if (reply.type() == QDBusMessage::ReplyMessage)
            return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(file).absolutePath()));
}

void OpenLocalFile(const char* path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromUtf8(path)));
}

}  // namespace

std::function<void(const char*)> LayerWnd::sRevealFile = RevealLocalFile;
std::function<void(const char*)> LayerWnd::sOpenFile = OpenLocalFile;
