// LayerDlog: the mouth-shape tool as a child process, started with its
// argument vector (no shell) and killed when it takes too long or when the
// caller asks it to stop.
#include "layerdlog.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>

namespace {

constexpr int kToolTimeLimitMs = 120000;
constexpr int kAskEveryMs = 40;

int RunTool(const std::vector<PF_String>& arguments, const std::function<bool()>& goOn)
{
    if (arguments.empty())
        return -1;
    QStringList rest;
    for (size_t i = 1; i < arguments.size(); ++i)
        rest << QString::fromUtf8(arguments[i].Buffer());
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QString::fromUtf8(arguments[0].Buffer()), rest);
    if (!process.waitForStarted())
        return -1;
    QElapsedTimer running;
    running.start();
    while (!process.waitForFinished(kAskEveryMs)) {
        if (running.elapsed() >= kToolTimeLimitMs || (goOn && !goOn())) {
            process.kill();
            process.waitForFinished();
            return -1;
        }
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

}  // namespace

std::function<int(const std::vector<PF_String>& arguments, const std::function<bool()>& goOn)>
    LayerDlog::sRunLipSyncTool = RunTool;
