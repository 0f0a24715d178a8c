// The desktop side of the window's requests: the freedesktop file manager
// interface on the session bus, xdg-open, and the toolkit's desktop services.
#include "desktoprequests.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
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

bool DesktopRequests::RevealFile(const char* path, Failure failed)
{
    if (!path || !*path) {
        if (failed)
            failed();
        return false;
    }
    if (TheHook()) {
        const bool shown = TheHook()("reveal", path);
        if (!shown && failed)
            failed();
        return shown;
    }
    const QUrl file = FileAddress(path);
    if (AskFileManager(file))
        return true;
    return OpenPath(QFileInfo(file.toLocalFile()).absolutePath().toUtf8().constData(), std::move(failed));
}

namespace {

// xdg-open ends once the application it chose has the file (or has ended,
// for some); its status tells whether there was one. A launch still running
// when the program quits is left to itself.
void OpenWithXdgOpen(const QString& program, const QUrl& file, const DesktopRequests::Failure& failed)
{
    auto* launch = new QProcess(QCoreApplication::instance());
    launch->setStandardOutputFile(QProcess::nullDevice());
    QObject::connect(launch, &QProcess::finished, launch, [launch, failed](int status, QProcess::ExitStatus how) {
        if ((how != QProcess::NormalExit || status != 0) && failed)
            failed();
        launch->deleteLater();
    });
    QObject::connect(launch, &QProcess::errorOccurred, launch, [launch, failed](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        if (failed)
            failed();
        launch->deleteLater();
    });
    launch->start(program, {file.toLocalFile()});
}

}  // namespace

bool DesktopRequests::OpenPath(const char* path, Failure failed)
{
    bool opened = false;
    if (path && *path) {
        if (TheHook()) {
            opened = TheHook()("open", path);
        } else {
            const QUrl file = FileAddress(path);
            const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
            if (!xdgOpen.isEmpty()) {
                OpenWithXdgOpen(xdgOpen, file, failed);
                return true;
            }
            opened = QDesktopServices::openUrl(file);
        }
    }
    if (!opened && failed)
        failed();
    return opened;
}

void DesktopRequests::SetHook(Hook hook)
{
    TheHook() = std::move(hook);
}
