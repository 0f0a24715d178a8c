// The desktop side of the window's requests: the freedesktop file manager
// interface on the session bus, xdg-open, and the toolkit's desktop services.
#include "desktoprequests.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QUrl>

namespace {

const QString kFileManager = QStringLiteral("org.freedesktop.FileManager1");

DesktopRequests::Hook& TheHook()
{
    static DesktopRequests::Hook hook;
    return hook;
}

QUrl FileAddress(const char* path)
{
    return QUrl::fromLocalFile(QFileInfo(QString::fromUtf8(path)).absoluteFilePath());
}

// The call is sent without waiting for its answer: a file manager that
// hangs must not freeze the window.
bool AskFileManager(const QUrl& file)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(kFileManager).value())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(kFileManager, QStringLiteral("/org/freedesktop/FileManager1"),
                                                       kFileManager, QStringLiteral("ShowItems"));
    call << QStringList{file.toString(QUrl::FullyEncoded)} << QString();
    return bus.send(call);
}

}  // namespace

bool DesktopRequests::RevealFile(const char* path)
{
    if (!path || !*path)
        return false;
    if (TheHook())
        return TheHook()("reveal", path);
    const QUrl file = FileAddress(path);
    if (AskFileManager(file))
        return true;
    // The folder goes to xdg-open as one argument, never through a shell.
    const QString folder = QFileInfo(file.toLocalFile()).absolutePath();
    return QProcess::startDetached(QStringLiteral("xdg-open"), {folder}) ||
           QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

bool DesktopRequests::OpenPath(const char* path)
{
    if (!path || !*path)
        return false;
    if (TheHook())
        return TheHook()("open", path);
    return QDesktopServices::openUrl(FileAddress(path));
}

void DesktopRequests::SetHook(Hook hook)
{
    TheHook() = std::move(hook);
}
