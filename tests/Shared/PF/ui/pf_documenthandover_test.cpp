#include "pf_documenthandover_qt.h"

#include "pf_qtapplication_fixture.h"

#include "pf_processentry.h"

#include <QEventLoop>
#include <QLocalSocket>
#include <QProcess>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <vector>

namespace {

PF_StringList Paths(std::initializer_list<const char*> paths)
{
    PF_StringList list;
    for (const char* path : paths)
        list.Add(path);
    return list;
}

std::vector<std::string> Strings(const PF_StringList& list)
{
    std::vector<std::string> strings;
    for (int i = 0; i < list.Count(); ++i)
        strings.emplace_back(list[i]);
    return strings;
}

class PF_DocumentHandOverTest : public PF_QtApplicationTest {
protected:
    void SetUp() override
    {
        PF_QtApplicationTest::SetUp();
        fSocketPath = QString::fromStdString(At("run/zavo.documents"));
    }

    // Runs the event loop until `count` hand-overs have arrived.
    void WaitForHandOvers(size_t count)
    {
        while (fReceived.size() < count)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

    PFi_DocumentHandOver::Receiver Recorder()
    {
        return [this](const PF_StringList& paths) { fReceived.push_back(Strings(paths)); };
    }

    QString fSocketPath;
    std::vector<std::vector<std::string>> fReceived;
};

TEST_F(PF_DocumentHandOverTest, TheRunningInstanceReceivesAbsolutePathsInOrder)
{
    PFi_DocumentHandOver running(Recorder());
    ASSERT_TRUE(running.Listen(fSocketPath));
    ASSERT_TRUE(PFi_DocumentHandOver::SendToRunningInstance(fSocketPath, Paths({"/docs/one.zavo", "relative.zavo"})));
    ASSERT_TRUE(PFi_DocumentHandOver::SendToRunningInstance(fSocketPath, Paths({"/docs/\xc3\xa9t\xc3\xa9.zavo"})));
    // A name in an older single-byte encoding arrives byte for byte.
    ASSERT_TRUE(
        PFi_DocumentHandOver::SendToRunningInstance(fSocketPath, Paths({"/docs/caf\xe9.zavo", "\xe9t\xe9.zavo"})));
    WaitForHandOvers(3);
    const std::string cwd = std::filesystem::current_path().string();
    EXPECT_EQ(fReceived[0], (std::vector<std::string>{"/docs/one.zavo", cwd + "/relative.zavo"}));
    EXPECT_EQ(fReceived[1], (std::vector<std::string>{"/docs/\xc3\xa9t\xc3\xa9.zavo"}));
    EXPECT_EQ(fReceived[2], (std::vector<std::string>{"/docs/caf\xe9.zavo", cwd + "/\xe9t\xe9.zavo"}));
}

TEST_F(PF_DocumentHandOverTest, AVeryLongListArrivesCutToItsFirstThousand)
{
    PFi_DocumentHandOver running(Recorder());
    ASSERT_TRUE(running.Listen(fSocketPath));
    PF_StringList paths;
    for (int i = 0; i < 1200; ++i)
        paths.Add(("/docs/" + std::to_string(i) + ".zavo").c_str());
    ASSERT_TRUE(PFi_DocumentHandOver::SendToRunningInstance(fSocketPath, paths));
    WaitForHandOvers(1);
    ASSERT_EQ(fReceived[0].size(), 1000u);
    EXPECT_EQ(fReceived[0].front(), "/docs/0.zavo");
    EXPECT_EQ(fReceived[0].back(), "/docs/999.zavo");
}

TEST_F(PF_DocumentHandOverTest, ASecondInstanceDoesNotTakeOverALiveOne)
{
    PFi_DocumentHandOver first(Recorder());
    ASSERT_TRUE(first.Listen(fSocketPath));
    std::vector<std::vector<std::string>> secondReceived;
    PFi_DocumentHandOver second([&](const PF_StringList& paths) { secondReceived.push_back(Strings(paths)); });
    EXPECT_FALSE(second.Listen(fSocketPath));
    EXPECT_FALSE(second.IsListening());
    ASSERT_TRUE(PFi_DocumentHandOver::SendToRunningInstance(fSocketPath, Paths({"/docs/a.zavo"})));
    WaitForHandOvers(1);
    EXPECT_TRUE(secondReceived.empty());
}

TEST_F(PF_DocumentHandOverTest, ASocketLeftByAnEndedInstanceIsReplaced)
{
    // A bound socket whose process is gone: the file stays, nobody answers.
    const int stale = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const QByteArray path = fSocketPath.toUtf8();
    ASSERT_LT(static_cast<size_t>(path.size()), sizeof address.sun_path);
    memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
    ASSERT_EQ(bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(stale);
    ASSERT_TRUE(std::filesystem::exists(At("run/zavo.documents")));

    EXPECT_FALSE(PFi_DocumentHandOver::SendToRunningInstance(fSocketPath, Paths({"/docs/a.zavo"})));
    PFi_DocumentHandOver running(Recorder());
    ASSERT_TRUE(running.Listen(fSocketPath));
    ASSERT_TRUE(PFi_DocumentHandOver::SendToRunningInstance(fSocketPath, Paths({"/docs/a.zavo"})));
    WaitForHandOvers(1);
    EXPECT_EQ(fReceived[0], (std::vector<std::string>{"/docs/a.zavo"}));
}

// An instance too busy to take new connections just now still runs: one
// that looks meanwhile neither takes its name over nor waits on it.
TEST_F(PF_DocumentHandOverTest, ABusyInstanceWhoseQueueIsFullKeepsItsName)
{
    const int busy = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const QByteArray path = fSocketPath.toUtf8();
    ASSERT_LT(static_cast<size_t>(path.size()), sizeof address.sun_path);
    memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
    ASSERT_EQ(bind(busy, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(busy, 0), 0);
    // Connections it never accepts fill its queue.
    std::vector<int> waiting;
    for (int i = 0; i < 64; ++i) {
        const int client = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        if (connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            EXPECT_EQ(errno, EAGAIN);
            close(client);
            break;
        }
        waiting.push_back(client);
    }
    ASSERT_FALSE(waiting.empty());
    struct stat before {};
    ASSERT_EQ(stat(path.constData(), &before), 0);

    EXPECT_TRUE(PFi_DocumentHandOver::IsAnswering(fSocketPath));
    PFi_DocumentHandOver second(Recorder());
    EXPECT_FALSE(second.Listen(fSocketPath));
    struct stat after {};
    ASSERT_EQ(stat(path.constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the busy instance's socket stays";
    for (int client : waiting)
        close(client);
    close(busy);
}

// Two instances that both find the socket stale: the one that comes in while
// the first replaces it stays out, so the first is not left deaf on an
// unlinked socket while it believes it listens.
TEST_F(PF_DocumentHandOverTest, OfTwoInstancesReplacingAStaleSocketExactlyOneListens)
{
    const int stale = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const QByteArray path = fSocketPath.toUtf8();
    ASSERT_LT(static_cast<size_t>(path.size()), sizeof address.sun_path);
    memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
    ASSERT_EQ(bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(stale);

    PFi_DocumentHandOver first(Recorder());
    std::vector<std::vector<std::string>> secondReceived;
    PFi_DocumentHandOver second([&](const PF_StringList& paths) { secondReceived.push_back(Strings(paths)); });
    bool secondListened = true;
    PFi_DocumentHandOver::SetBeforeReplacingForTesting([&] {
        PFi_DocumentHandOver::SetBeforeReplacingForTesting(nullptr);
        secondListened = second.Listen(fSocketPath);
    });
    const bool firstListened = first.Listen(fSocketPath);
    PFi_DocumentHandOver::SetBeforeReplacingForTesting(nullptr);
    EXPECT_TRUE(firstListened);
    EXPECT_FALSE(secondListened);
    EXPECT_TRUE(first.IsListening());
    EXPECT_FALSE(second.IsListening());
    ASSERT_TRUE(PFi_DocumentHandOver::SendToRunningInstance(fSocketPath, Paths({"/docs/a.zavo"})));
    WaitForHandOvers(1);
    EXPECT_TRUE(secondReceived.empty());
    // Once its socket file is gone an instance no longer claims to listen.
    ASSERT_EQ(unlink(path.constData()), 0);
    EXPECT_FALSE(first.IsListening());
}

// An instance whose socket file was removed from outside, and then taken by a
// new instance, leaves the new one's socket alone when it ends.
TEST_F(PF_DocumentHandOverTest, AnEndingInstanceLeavesTheSocketThatReplacedItsOwn)
{
    auto first = std::make_unique<PFi_DocumentHandOver>(Recorder());
    ASSERT_TRUE(first->Listen(fSocketPath));
    ASSERT_EQ(unlink(fSocketPath.toUtf8().constData()), 0);
    PFi_DocumentHandOver second(Recorder());
    ASSERT_TRUE(second.Listen(fSocketPath));
    first.reset();
    EXPECT_TRUE(second.IsListening());
    ASSERT_TRUE(PFi_DocumentHandOver::SendToRunningInstance(fSocketPath, Paths({"/docs/a.zavo"})));
    WaitForHandOvers(1);
    EXPECT_EQ(fReceived[0], (std::vector<std::string>{"/docs/a.zavo"}));
    // Its own socket goes with it, and nothing else is left in the folder but the lock.
    const std::string folder = std::filesystem::path(fSocketPath.toStdString()).parent_path().string();
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"zavo.documents", "zavo.documents.lock"}));
}

TEST_F(PF_DocumentHandOverTest, StrangeMessagesOpenNothing)
{
    PFi_DocumentHandOver running(Recorder());
    ASSERT_TRUE(running.Listen(fSocketPath));
    const QByteArray messages[] = {
        QByteArray("hello\n/docs/a.zavo", 18) + '\0',
        QByteArray("zavo-open-documents 1\nrelative.zavo") + '\0' + QByteArray("/docs/cut-off"),
        QByteArray("zavo-open-documents 1\n") + QByteArray(2 << 20, '/'),
    };
    for (const QByteArray& message : messages) {
        QLocalSocket sender;
        sender.connectToServer(fSocketPath);
        ASSERT_TRUE(sender.waitForConnected(5000));
        sender.write(message);
        // The receiver reads while this loop lets it run; it cuts a sender off
        // when the message grows too long.
        while (sender.bytesToWrite() > 0 && sender.state() == QLocalSocket::ConnectedState) {
            sender.waitForBytesWritten(1);
            QCoreApplication::processEvents();
        }
        sender.disconnectFromServer();
    }
    // A good hand-over after them arrives alone.
    ASSERT_TRUE(PFi_DocumentHandOver::SendToRunningInstance(fSocketPath, Paths({"/docs/last.zavo"})));
    WaitForHandOvers(1);
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    ASSERT_EQ(fReceived.size(), 1u);
    EXPECT_EQ(fReceived[0], (std::vector<std::string>{"/docs/last.zavo"}));
}

TEST(PF_DocumentHandOver, OnlyLaunchesWithoutAModeTakePart)
{
    PF_StringList arguments = Paths({"/usr/bin/zavo"});
    EXPECT_TRUE(PFi_DocumentHandOver::IsInteractiveLaunch(arguments));
    arguments.Add("/docs/a.zavo");
    EXPECT_TRUE(PFi_DocumentHandOver::IsInteractiveLaunch(arguments));
    arguments.Add("-render");
    EXPECT_FALSE(PFi_DocumentHandOver::IsInteractiveLaunch(arguments));
}

// Plays another user for one scope: the folder and the processes of the real
// user then count as a stranger's.
class StrangerScope {
public:
    StrangerScope() { PFi_DocumentHandOver::SetTrustedUserForTesting(geteuid() + 1); }
    ~StrangerScope() { PFi_DocumentHandOver::SetTrustedUserForTesting(geteuid()); }
    StrangerScope(const StrangerScope&) = delete;
    StrangerScope& operator=(const StrangerScope&) = delete;
};

// Only a runtime folder that the user owns and nobody else may write to holds
// the socket: in any other, another user could listen first or connect.
TEST_F(PF_DocumentHandOverTest, TheSocketLiesOnlyInAPrivateRuntimeFolder)
{
    WriteFile("plain-file", "");
    struct Case {
        const char* folder;  // inside the scratch folder; null: unset
        unsigned mode;
        bool stranger;       // the folder belongs to another user
        bool accepted;
    } cases[] = {
        {"private", 0700, false, true},
        {"readable", 0755, false, true},
        {"shared", 0777, false, false},
        {"group-writable", 0770, false, false},
        {"others-writable", 0703, false, false},
        {"someone-elses", 0700, true, false},
        {"missing", 0, false, false},
        {"plain-file", 0, false, false},
        {nullptr, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder ? c.folder : "(unset)");
        if (c.folder && c.mode) {
            std::filesystem::create_directories(At(c.folder));
            chmod(At(c.folder).c_str(), c.mode);
        }
        if (c.folder)
            setenv("XDG_RUNTIME_DIR", At(c.folder).c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        std::optional<StrangerScope> stranger;
        if (c.stranger)
            stranger.emplace();
        const QString path = PFi_DocumentHandOver::SocketPath("zavo");
        EXPECT_EQ(path, c.accepted ? QString::fromStdString(At(std::string(c.folder) + "/zavo.documents")) : QString());
    }
    setenv("XDG_RUNTIME_DIR", "relative/run", 1);
    EXPECT_TRUE(PFi_DocumentHandOver::SocketPath("zavo").isEmpty());
}

TEST_F(PF_DocumentHandOverTest, TheSocketIsTheUsersAloneWhateverTheUmask)
{
    PFi_DocumentHandOver running(Recorder());
    const mode_t previous = umask(0);
    const bool listening = running.Listen(fSocketPath);
    umask(previous);
    ASSERT_TRUE(listening);
    struct stat status {};
    ASSERT_EQ(lstat(fSocketPath.toUtf8().constData(), &status), 0);
    EXPECT_TRUE(S_ISSOCK(status.st_mode));
    EXPECT_EQ(status.st_mode & 07777, 0600u);
}

// Both ends check who is at the other one: the sender tells no stranger which
// documents it opens, the listener opens nothing a stranger sends.
TEST_F(PF_DocumentHandOverTest, NeitherEndTrustsAnotherUser)
{
    PFi_DocumentHandOver running(Recorder());
    ASSERT_TRUE(running.Listen(fSocketPath));
    {
        StrangerScope stranger;
        EXPECT_FALSE(PFi_DocumentHandOver::SendToRunningInstance(fSocketPath, Paths({"/docs/secret.zavo"})));
        QLocalSocket sender;
        sender.connectToServer(fSocketPath);
        ASSERT_TRUE(sender.waitForConnected(5000));
        sender.write(QByteArray("zavo-open-documents 1\n/docs/planted.zavo") + '\0');
        sender.waitForBytesWritten(5000);
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        sender.disconnectFromServer();
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    }
    ASSERT_TRUE(PFi_DocumentHandOver::SendToRunningInstance(fSocketPath, Paths({"/docs/own.zavo"})));
    WaitForHandOvers(1);
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    ASSERT_EQ(fReceived.size(), 1u);
    EXPECT_EQ(fReceived[0], (std::vector<std::string>{"/docs/own.zavo"}));
}

// The second process of the test below: started with documents while another
// instance listens, the program hands them over and ends without running.
TEST(PF_DocumentHandOverChild, DISABLED_StartedWithDocuments)
{
    char program[] = "/opt/zavo/bin/zavo";
    char first[] = "/docs/one.zavo";
    char second[] = "two.zavo";
    char* argv[] = {program, first, second, nullptr};
    EXPECT_EQ(PF_ProcessEntry(3, argv, [] { return 1; }), 0);
}

TEST_F(PF_DocumentHandOverTest, ASecondProcessHandsItsDocumentsOver)
{
    PFi_DocumentHandOver running(Recorder());
    ASSERT_TRUE(running.Listen(fSocketPath));
    QProcess second;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(At("run")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    second.setProcessEnvironment(environment);
    second.setWorkingDirectory(QString::fromStdString(fFolder));
    second.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_also_run_disabled_tests"),
                  QStringLiteral("--gtest_filter=PF_DocumentHandOverChild.DISABLED_StartedWithDocuments")});
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardOutput().constData();
    WaitForHandOvers(1);
    EXPECT_EQ(fReceived[0], (std::vector<std::string>{"/docs/one.zavo", At("two.zavo")}));
}

}  // namespace
