/*
 * Asks the login manager over the system bus to block idle sleep and returns the lock as a file
 * descriptor. The block lasts while a copy of that descriptor is open, so whoever receives it ends
 * the block by closing it. Any failure, from a missing bus to a refused call, gives -1. The
 * install function registers this request with the activity code.
 */
#include "pf_sleepinhibitor_qt.h"

#include "pf_activity_linux.h"
#include "pf_app.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusArgument>
#include <QDBusUnixFileDescriptor>

#include <fcntl.h>

namespace {

constexpr int kReplyTimeoutMs = 2000;

}  // namespace

int PFi_InhibitIdleSleep(const char* reason)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return -1;
    QDBusMessage call =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                                       QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
    const QString who = QString::fromUtf8(PF_App::gApp ? PF_App::gApp->fAppName.Buffer() : "Zavo");
    call << QStringLiteral("idle") << who << QString::fromUtf8(reason ? reason : "") << QStringLiteral("block");
    // Blocks the calling thread, but for two seconds at most if the service stays silent.
    const QDBusMessage reply = bus.call(call, QDBus::Block, kReplyTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return -1;
    const auto handle = qdbus_cast<QDBusUnixFileDescriptor>(reply.arguments().constFirst());
    if (!handle.isValid())
        return -1;
    // The reply's descriptor closes with it; the activity keeps its own.
    return fcntl(handle.fileDescriptor(), F_DUPFD_CLOEXEC, 0);
}

void PFi_InstallSleepInhibitor()
{
    PF::detail::SetSleepInhibitor(PFi_InhibitIdleSleep);
}
