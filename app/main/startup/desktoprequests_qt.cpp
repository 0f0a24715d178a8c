// The desktop side of the window's requests: the freedesktop file manager
// interface on the session bus, xdg-open, and the toolkit's desktop services.
#include "desktoprequests.h"

#include "pf_app_qt.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>

#include <filesystem>
#include <string>

#include <fcntl.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString kFileManager = QStringLiteral("org.freedesktop.FileManager1");

DesktopRequests::Hook& TheHook()
{
    static DesktopRequests::Hook hook;
    return hook;
}

// Paths stay the file system's bytes up to the launch: as text, a name that is
// not UTF-8 would come back with replacement characters and name no file.
std::string AbsolutePath(const char* path)
{
    std::error_code noWorkingFolder;
    const std::filesystem::path made = std::filesystem::absolute(path, noWorkingFolder);
    if (noWorkingFolder)
        return path;
    return made.lexically_normal().string();
}

std::string ParentFolder(const std::string& absolutePath)
{
    const std::string parent = std::filesystem::path(absolutePath).parent_path().string();
    return parent.empty() ? absolutePath : parent;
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
    const std::string file = AbsolutePath(path);
    if (AskFileManager(PFi_LocalFileUrl(file.c_str())))
        return true;
    return OpenPath(ParentFolder(file).c_str(), std::move(failed));
}

namespace {

// xdg-open ends once the application it chose has the file (or has ended,
// for some); its status tells whether there was one. It runs as a plain child
// watched through a process descriptor, not through QProcess, which kills a
// child still running when the program quits: a render started from the
// command line opens its movie just before it ends, and the launch must
// outlive it.
void OpenWithXdgOpen(const QString& program, std::string file, const DesktopRequests::Failure& failed)
{
    QByteArray programPath = QFile::encodeName(program);
    char* arguments[] = {programPath.data(), file.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, programPath.constData(), &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        if (failed)
            failed();
        return;
    }
    const int ended = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
    if (ended < 0)
        return;  // cannot be watched: the launch goes on unheard
    auto* watch = new QSocketNotifier(ended, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(watch, &QSocketNotifier::activated, watch, [watch, child, ended, failed] {
        int status = 0;
        const bool opened = waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        watch->setEnabled(false);
        close(ended);
        watch->deleteLater();
        if (!opened && failed)
            failed();
    });
}

}  // namespace

bool DesktopRequests::OpenPath(const char* path, Failure failed)
{
    bool opened = false;
    if (path && *path) {
        if (TheHook()) {
            opened = TheHook()("open", path);
        } else {
            std::string file = AbsolutePath(path);
            const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
            if (!xdgOpen.isEmpty()) {
                OpenWithXdgOpen(xdgOpen, std::move(file), failed);
                return true;
            }
            opened = QDesktopServices::openUrl(PFi_LocalFileUrl(file.c_str()));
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
