// Activities hold logind's idle inhibitor, here a stand-in for logind on a
// private bus that serves as the system bus.
#include "pf_sleepinhibitor_qt.h"

#include "pf_activity.h"
#include "pf_activity_linux.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace {

// logind's Inhibit: each hold is the write end of a pipe, whose read end
// sees the end of file once every copy of the hold is closed.
class FakeLogind : public QDBusVirtualObject {
public:
    // The base class demands this method; the test calls Inhibit directly and needs no description
    // of the object.
    QString introspect(const QString&) const override { return QString(); }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.member() != QStringLiteral("Inhibit"))
            return false;
        // Arguments are appended call by call, so the test's comparison with exactly four strings
        // also shows that Inhibit was called once.
        for (const QVariant& argument : message.arguments())
            fArguments << argument.toString();
        int ends[2];
        if (pipe(ends) != 0)
            return false;
        fReadEnd = ends[0];
        connection.send(message.createReply(QVariant::fromValue(QDBusUnixFileDescriptor(ends[1]))));
        // The descriptor object in the reply holds its own duplicate. This copy has to be closed,
        // or the process itself would keep the pipe open and the end of file would never come.
        close(ends[1]);
        return true;
    }
    // 1 released, 0 still held, -1 no answer in time.
    int Released(int waitMs) const
    {
        pollfd end {fReadEnd, POLLIN, 0};
        // A timeout counts as still held, so a wait of 0 just looks at the present state. A closed
        // write end wakes poll as well, and the read then returns 0.
        if (poll(&end, 1, waitMs) != 1)
            return 0;
        char byte;
        return read(fReadEnd, &byte, 1) == 0 ? 1 : -1;
    }
    QStringList fArguments;
    int fReadEnd = -1;
};

// Run by the test below inside a private bus.
TEST(PF_SleepInhibitorOnABus, DISABLED_AnActivityHoldsTheIdleInhibitorUntilItEnds)
{
    // Needs the session address that dbus-run-session sets. It is copied before anything here
    // connects to the system bus, so that the inhibitor finds the private bus.
    setenv("DBUS_SYSTEM_BUS_ADDRESS", std::getenv("DBUS_SESSION_BUS_ADDRESS"), 1);
    int argc = 1;
    char name[] = "pf_ui_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    QDBusConnection logind = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("logind"));
    FakeLogind fake;
    // The object is registered before the service name, so a caller that finds the name also finds
    // the object.
    ASSERT_TRUE(logind.registerVirtualObject(QStringLiteral("/org/freedesktop/login1"), &fake));
    ASSERT_TRUE(logind.registerService(QStringLiteral("org.freedesktop.login1")));
    PFi_InstallSleepInhibitor();

    // Activities begin on workers; the stand-in answers on this thread.
    std::atomic<int> step {0};
    // The step passes control between the threads: the worker sets 1 once Begin has returned, and
    // this thread sets 2 to let it leave. The activity ends as it goes out of scope.
    std::thread worker([&step] {
        PF::PF_Activity activity;
        activity.Begin("Rendering");
        step = 1;
        while (step != 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    // Serves the bus calls for at least ten seconds (2000 rounds of 5 ms) before giving up, so a
    // hold that never comes cannot hang the test here.
    for (int i = 0; i < 2000 && step != 1; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Kept now, because step is overwritten below, and asserted only after the join: leaving the
    // test with a thread still joinable would terminate the program.
    const bool begun = step == 1;
    EXPECT_EQ(fake.fArguments, (QStringList {"idle", "Zavo", "Rendering", "block"}));
    EXPECT_EQ(fake.Released(0), 0) << "held while the activity runs";
    step = 2;
    worker.join();
    ASSERT_TRUE(begun);
    EXPECT_EQ(fake.Released(5000), 1) << "released when the activity ends";
    PF::detail::SetSleepInhibitor(nullptr);
}

TEST(PF_SleepInhibitor, WithLogindOnTheSystemBusAnActivityHoldsItsInhibitor)
{
    const QString busRunner = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
    ASSERT_FALSE(busRunner.isEmpty()) << "dbus-run-session (package dbus-daemon) is needed";
    QProcess run;
    const QString self = QString::fromStdString(std::filesystem::read_symlink("/proc/self/exe").string());
    // The program starts itself again under a private bus and runs just the disabled test above,
    // which an ordinary run skips. The child's exit code carries its result.
    run.start(busRunner, {QStringLiteral("--"), self, QStringLiteral("--gtest_also_run_disabled_tests"),
                          QStringLiteral("--gtest_filter=PF_SleepInhibitorOnABus.*")});
    ASSERT_TRUE(run.waitForFinished(60000));
    EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardOutput().constData();
}

TEST(PF_SleepInhibitor, WithoutASystemBusThereIsNoHold)
{
    const char* saved = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    // Copied, because the pointer from getenv may no longer be valid once setenv changes the
    // variable.
    const std::string kept = saved ? saved : "";
    setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
    int argc = 1;
    char name[] = "pf_ui_tests";
    char* argv[] = {name, nullptr};
    {
        QCoreApplication application(argc, argv);
        EXPECT_EQ(PFi_InhibitIdleSleep("Rendering"), -1);
    }
    if (saved)
        setenv("DBUS_SYSTEM_BUS_ADDRESS", kept.c_str(), 1);
    else
        unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}

}  // namespace
