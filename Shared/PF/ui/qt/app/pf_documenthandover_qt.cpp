#include "pf_documenthandover_qt.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The message: a tag line, then each absolute path followed by a zero byte.
const QByteArray kTag = QByteArrayLiteral("zavo-open-documents 1\n");
constexpr qsizetype kMaxMessageBytes = 1 << 20;
constexpr int kMaxPaths = 1000;
// How long a new instance waits for the running one before it starts by itself.
constexpr int kConnectMilliseconds = 2000;
constexpr int kWriteMilliseconds = 5000;

constexpr int kBacklog = 16;
// Another user may neither own the runtime folder nor write to it.
constexpr mode_t kWritableByOthers = S_IWGRP | S_IWOTH;

std::atomic<uid_t> gTrustedUser {geteuid()};
std::function<void()> gBeforeReplacing;

bool IsPrivateFolder(const char* path)
{
    struct stat status {};
    return stat(path, &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == gTrustedUser.load() &&
           (status.st_mode & kWritableByOthers) == 0;
}

// The connection's other end runs as the trusted user.
bool IsTrustedPeer(qintptr descriptor)
{
    ucred peer {};
    socklen_t length = sizeof peer;
    return descriptor >= 0 &&
           getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && length == sizeof peer &&
           peer.uid == gTrustedUser.load();
}

// A listening socket whose file is 0600 from the moment it exists: Linux gives
// the file the socket's own mode (less the umask), so the mode is set before
// bind instead of changing the process-wide umask. It is bound under a name of
// this process's own and then renamed over the path, which replaces a stale
// socket in one step. The toolkit's server, which takes its name from the
// socket, so removes only that private name when it closes, never a socket
// another instance has since put at the path. -1 on failure.
int ListeningSocket(const QString& socketPath)
{
    const QByteArray path = QFile::encodeName(socketPath);
    const QByteArray bound = path + "." + QByteArray::number(qint64(getpid()));
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (size_t(bound.size()) >= sizeof address.sun_path)
        return -1;
    std::memcpy(address.sun_path, bound.constData(), size_t(bound.size()));
    const int descriptor = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
        return -1;
    unlink(bound.constData());  // left by an earlier process of the same number
    if (fchmod(descriptor, S_IRUSR | S_IWUSR) != 0 ||
        bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(descriptor);
        return -1;
    }
    if (listen(descriptor, kBacklog) != 0 || rename(bound.constData(), path.constData()) != 0) {
        close(descriptor);
        unlink(bound.constData());
        return -1;
    }
    return descriptor;
}

// A listener takes a connection at once, or refuses it with EAGAIN while its
// queue is full: it runs, only busy. A socket file nobody listens on refuses
// it outright. Nothing waits, so neither a busy instance's name is taken over
// nor the main thread held while one is looked at.
bool IsLiveServer(const QString& socketPath)
{
    const QByteArray path = QFile::encodeName(socketPath);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (path.isEmpty() || size_t(path.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (probe < 0)
        return false;
    int result;
    while ((result = connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address)) != 0 &&
           errno == EINTR) {
    }
    const bool live = result == 0 || errno == EAGAIN || errno == EINPROGRESS;
    close(probe);
    return live;
}

// Held while an instance looks at the socket and binds its own: two that both
// found it stale would otherwise both bind, and the later removal would unlink
// the earlier one's fresh socket and leave that one deaf. The lock goes with
// the descriptor, also when the process dies.
class ListenLock {
public:
    explicit ListenLock(const QString& socketPath)
    {
        const QByteArray path = QFile::encodeName(socketPath + QStringLiteral(".lock"));
        fDescriptor = open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
        if (fDescriptor < 0)
            return;
        int result;
        while ((result = flock(fDescriptor, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
        }
        if (result != 0) {  // another instance is taking the name just now: it listens, not this one
            close(fDescriptor);
            fDescriptor = -1;
        }
    }
    ~ListenLock()
    {
        if (fDescriptor >= 0)
            close(fDescriptor);
    }
    ListenLock(const ListenLock&) = delete;
    ListenLock& operator=(const ListenLock&) = delete;
    bool IsHeld() const { return fDescriptor >= 0; }

private:
    int fDescriptor = -1;
};

ino_t SocketFileIdentity(const QString& socketPath)
{
    struct stat status {};
    return lstat(QFile::encodeName(socketPath).constData(), &status) == 0 && S_ISSOCK(status.st_mode) ? status.st_ino
                                                                                                     : 0;
}

// The path's own bytes, made absolute: a file name need not be UTF-8, and a
// trip through the toolkit's strings would change one that is not.
QByteArray AbsolutePath(const char* path)
{
    if (!*path || path[0] == '/')
        return QByteArray(path);
    const std::unique_ptr<char, decltype(&free)> folder(getcwd(nullptr, 0), &free);
    if (!folder)
        return QByteArray();
    QByteArray absolute(folder.get());
    if (!absolute.endsWith('/'))
        absolute += '/';
    return absolute + path;
}

// Paths beyond what the receiver takes are left out.
QByteArray Encode(const PF_StringList& paths)
{
    QByteArray message = kTag;
    for (int i = 0; i < paths.Count() && i < kMaxPaths; ++i) {
        const QByteArray path = AbsolutePath(paths[i]);
        if (path.isEmpty())
            continue;
        if (message.size() + path.size() + 1 > kMaxMessageBytes)
            break;
        message += path;
        message += '\0';
    }
    return message;
}

// Paths are taken as sent: absolute, non-empty, without a zero byte.
PF_StringList Decode(const QByteArray& bytes)
{
    PF_StringList paths;
    if (!bytes.startsWith(kTag))
        return paths;
    const QList<QByteArray> parts = bytes.mid(kTag.size()).split('\0');
    // The last part follows the last zero byte: empty, or cut off.
    for (qsizetype i = 0; i + 1 < parts.size() && paths.Count() < kMaxPaths; ++i) {
        if (parts[i].startsWith('/'))
            paths.Add(parts[i].constData());
    }
    return paths;
}

}  // namespace

PFi_DocumentHandOver::PFi_DocumentHandOver(Receiver receiver) : fReceiver(std::move(receiver)) {}

// Connections still open end without delivering anything.
PFi_DocumentHandOver::~PFi_DocumentHandOver()
{
    for (const auto& entry : fReceived)
        QObject::disconnect(entry.first, nullptr, nullptr, nullptr);
    StopListening();
}

bool PFi_DocumentHandOver::IsInteractiveLaunch(const PF_StringList& arguments)
{
    for (int i = 1; i < arguments.Count(); ++i) {
        if (arguments[i][0] == '-')
            return false;
    }
    return true;
}

QString PFi_DocumentHandOver::SocketPath(const char* programName)
{
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    if (!runtime || runtime[0] != '/' || !programName || !*programName || !IsPrivateFolder(runtime))
        return QString();
    return QDir(QString::fromUtf8(runtime)).filePath(QString::fromUtf8(programName) + QStringLiteral(".documents"));
}

bool PFi_DocumentHandOver::SendToRunningInstance(const QString& socketPath, const PF_StringList& paths)
{
    if (socketPath.isEmpty() || paths.Count() == 0)
        return false;
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(kConnectMilliseconds))
        return false;
    if (!IsTrustedPeer(socket.socketDescriptor())) {
        socket.abort();
        return false;
    }
    const QByteArray message = Encode(paths);
    if (socket.write(message) != message.size())
        return false;
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(kWriteMilliseconds))
            return false;
    }
    socket.disconnectFromServer();
    return true;
}

bool PFi_DocumentHandOver::IsAnswering(const QString& socketPath)
{
    return !socketPath.isEmpty() && IsLiveServer(socketPath);
}

bool PFi_DocumentHandOver::Listen(const QString& socketPath)
{
    if (socketPath.isEmpty() || IsListening())
        return false;
    const ListenLock lock(socketPath);
    if (!lock.IsHeld() || IsLiveServer(socketPath))
        return false;
    if (const std::function<void()> hook = gBeforeReplacing)  // a copy: the hook may replace itself
        hook();
    // Nobody answers: whatever lies at the path was left by an instance that
    // ended, and the new socket takes its place.
    const int descriptor = ListeningSocket(socketPath);
    if (descriptor < 0)
        return false;
    auto server = std::make_unique<QLocalServer>();
    if (!server->listen(descriptor)) {
        close(descriptor);
        unlink(QFile::encodeName(socketPath).constData());
        return false;
    }
    QObject::connect(server.get(), &QLocalServer::newConnection, server.get(), [this] { AcceptConnections(); });
    fServer = std::move(server);
    fSocketPath = socketPath;
    fSocketIdentity = SocketFileIdentity(socketPath);
    return true;
}

void PFi_DocumentHandOver::SetTrustedUserForTesting(unsigned userId)
{
    gTrustedUser.store(uid_t(userId));
}

// The socket file goes with the server, unless another instance has put its
// own at the path meanwhile; the lock keeps one from doing so in between.
void PFi_DocumentHandOver::StopListening()
{
    if (!fServer)
        return;
    fServer.reset();
    const ListenLock lock(fSocketPath);
    if (lock.IsHeld() && fSocketIdentity != 0 && SocketFileIdentity(fSocketPath) == fSocketIdentity)
        unlink(QFile::encodeName(fSocketPath).constData());
    fSocketIdentity = 0;
}

void PFi_DocumentHandOver::SetBeforeReplacingForTesting(std::function<void()> hook)
{
    gBeforeReplacing = std::move(hook);
}

// A server whose socket file was removed or replaced hears nobody any more.
bool PFi_DocumentHandOver::IsListening() const
{
    return fServer && fServer->isListening() && fSocketIdentity != 0 &&
           SocketFileIdentity(fSocketPath) == fSocketIdentity;
}

void PFi_DocumentHandOver::AcceptConnections()
{
    while (QLocalSocket* socket = fServer->nextPendingConnection()) {
        if (!IsTrustedPeer(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        fReceived[socket] = QByteArray();
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] { ReadFrom(socket); });
        QObject::connect(socket, &QLocalSocket::disconnected, socket, [this, socket] { Finish(socket); });
    }
}

// Collects the message until the sender closes; a sender that goes beyond the
// size limit is cut off and its message dropped.
void PFi_DocumentHandOver::ReadFrom(QLocalSocket* socket)
{
    const auto found = fReceived.find(socket);
    if (found == fReceived.end())
        return;
    found->second += socket->readAll();
    if (found->second.size() > kMaxMessageBytes) {
        fReceived.erase(found);
        socket->abort();
    }
}

void PFi_DocumentHandOver::Finish(QLocalSocket* socket)
{
    ReadFrom(socket);
    const auto found = fReceived.find(socket);
    if (found != fReceived.end()) {
        const QByteArray message = std::move(found->second);
        fReceived.erase(found);
        Deliver(message);
    }
    socket->deleteLater();
}

void PFi_DocumentHandOver::Deliver(const QByteArray& bytes)
{
    const PF_StringList paths = Decode(bytes);
    if (paths.Count() > 0 && fReceiver)
        fReceiver(paths);
}
