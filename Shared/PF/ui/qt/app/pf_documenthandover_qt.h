#pragma once
#include "pf_stringlist.h"

#include <QString>

#include <QByteArray>

#include <functional>
#include <map>
#include <memory>

class QLocalServer;
class QLocalSocket;

// Documents handed from a newly started instance of the program to the one that
// runs already: the running instance listens on a local socket in the user's
// runtime folder, and a new instance started with documents sends their paths
// there and ends instead of opening a second main window.
class PFi_DocumentHandOver {
public:
    using Receiver = std::function<void(const PF_StringList& paths)>;

    explicit PFi_DocumentHandOver(Receiver receiver);
    ~PFi_DocumentHandOver();
    PFi_DocumentHandOver(const PFi_DocumentHandOver&) = delete;
    PFi_DocumentHandOver& operator=(const PFi_DocumentHandOver&) = delete;

    // True when the command line (program path first) names no mode, only
    // documents or nothing: such an instance hands documents over and listens.
    // Instances in command-line modes do neither.
    static bool IsInteractiveLaunch(const PF_StringList& arguments);
    // $XDG_RUNTIME_DIR/<program>.documents; empty without a private runtime
    // folder: one that is owned by the user and that nobody else may write to.
    // In a shared folder another user could listen first and learn which
    // documents are opened, or connect and have any path opened.
    static QString SocketPath(const char* programName);
    // Sends the paths, made absolute, to the instance listening at socketPath;
    // true when it took them. Nothing is sent to a listener of another user.
    static bool SendToRunningInstance(const QString& socketPath, const PF_StringList& paths);
    // True when an instance listens at socketPath and takes connections.
    static bool IsAnswering(const QString& socketPath);

    // Starts listening on a socket only the user may use (mode 0600); messages
    // from processes of other users are dropped. A live instance keeps its
    // socket (false); a socket left by an instance that ended is replaced.
    // Of instances that try at once exactly one listens.
    bool Listen(const QString& socketPath);
    // False once the socket file is no longer the one this instance bound.
    bool IsListening() const;

    // The user whose folder and processes are trusted; tests stand in another
    // to play the part of a stranger. Until then the effective user.
    static void SetTrustedUserForTesting(unsigned userId);
    // Runs inside Listen once the socket was found stale, just before it is
    // replaced: where another instance racing for the name would act.
    static void SetBeforeReplacingForTesting(std::function<void()> hook);

private:
    void StopListening();
    void AcceptConnections();
    void ReadFrom(QLocalSocket* socket);
    void Finish(QLocalSocket* socket);
    void Deliver(const QByteArray& bytes);

    Receiver fReceiver;
    std::unique_ptr<QLocalServer> fServer;
    QString fSocketPath;
    unsigned long fSocketIdentity = 0;  // the inode of the socket file bound
    std::map<QLocalSocket*, QByteArray> fReceived;  // what each open connection sent so far
};
