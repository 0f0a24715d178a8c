#include "pf_fileop.h"

#include "pf_filelister.h"
#include "pf_fileop_p.h"
#include "pf_mainthreadhandoff.h"
#include "pf_message.h"
#include "pf_notificationcenter.h"
#include "pf_path.h"
#include "pf_thread.h"

#include <atomic>
#include <cstring>
#include <string>

#include <climits>

#include <sys/stat.h>
#include <unistd.h>

// Read on the main thread before each report is posted, so a report never names
// a record that was deleted meanwhile (whose address a new record may now carry).
struct PFi_FileOpLink {
    std::atomic<bool> fAlive{true};
};

PFi_CopyProgress::~PFi_CopyProgress() = default;

PF_FileOp::PF_FileOp() : fCancel(false), fLink(std::make_shared<PFi_FileOpLink>()) {}

PF_FileOp::~PF_FileOp()
{
    fLink->fAlive = false;
}

bool PF_FileOp::PostProgressNotification(float fraction, bool complete, int error)
{
    const bool proceed = !fCancel;
    PF_Message message(kPFFileOpProgressNotification);
    message.SetPtr("PF_FileOp", this);
    message.Set("percentDone", fraction);
    message.Set("complete", complete);
    message.Set("Error", error);
    PF_NotificationCenter::DefaultCenter()->PostNotification(message);
    return proceed;
}

namespace {

// One operation running on its worker thread. It never touches the record itself:
// every report is posted by the main thread, and only while the record exists.
class Job final : public PFi_CopyProgress {
public:
    Job(bool copy, const char* source, const char* destination, PF_FileOp* operation,
        std::shared_ptr<PFi_FileOpLink> link)
        : fCopy(copy), fSource(source), fDestination(destination), fOperation(operation), fLink(std::move(link))
    {
    }

    void Run()
    {
        const int result = fCopy ? PFi_CopyItem(fSource.c_str(), fDestination.c_str(), *this)
                                 : PFi_MoveItem(fSource.c_str(), fDestination.c_str(), *this);
        (void)Post(result == 0 ? 1.0f : fFraction, true, result);
    }

    bool Progress(uint64_t bytesDone, uint64_t bytesTotal) override
    {
        fFraction = bytesTotal == 0 || bytesDone >= bytesTotal
                        ? 1.0f
                        : static_cast<float>(static_cast<double>(bytesDone) / static_cast<double>(bytesTotal));
        return Post(fFraction, false, 0);
    }

private:
    class Report final : public PF_MainThreadTask {
    public:
        Report(Job& job, float fraction, bool complete, int error)
            : fJob(job), fFraction(fraction), fComplete(complete), fError(error)
        {
        }
        void Run() override
        {
            // The record may be deleted by an observer of this very post.
            fProceed = fJob.fLink->fAlive && fJob.fOperation->PostProgressNotification(fFraction, fComplete, fError) &&
                       fJob.fLink->fAlive;
        }
        bool fProceed = false;

    private:
        Job& fJob;
        float fFraction;
        bool fComplete;
        int fError;
    };

    // Whether the operation goes on: false once the owner cancelled it or deleted
    // the record. Without a main loop nobody hears the reports, and the work goes on.
    bool Post(float fraction, bool complete, int error)
    {
        Report report(*this, fraction, complete, error);
        PF_MainThreadHandoff* handoff = PF_MainThreadHandoff::Installed();
        if (handoff && handoff->RunAndWait(report))
            return report.fProceed;
        return fLink->fAlive;
    }

    bool fCopy;
    std::string fSource;
    std::string fDestination;
    PF_FileOp* fOperation;  // dereferenced on the main thread only, while fLink says it exists
    std::shared_ptr<PFi_FileOpLink> fLink;
    float fFraction = 0;
};

long RunJob(void* job)
{
    std::unique_ptr<Job> owned(static_cast<Job*>(job));
    owned->Run();
    return 0;
}

bool Exists(const char* path)
{
    struct stat status;
    return lstat(path, &status) == 0;
}

bool IsFolder(const char* path)
{
    struct stat status;
    return stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

// The folder the destination is created in.
PF_Path FolderOf(const PF_Path& destination)
{
    const PF_Path parent = destination.Parent();
    if (!parent.IsEmpty())
        return parent;
    return PF_Path(destination.BeginsWith("/") ? "/" : ".");
}

} // namespace

int CopyOrMoveItemAsync(bool copy, const char* source, const char* destination, PF_FileOp* operation)
{
    if (!source || !destination || !operation)
        return kPFFileOpNullArgument;
    operation->fCancel = false;
    if (std::strcmp(source, destination) == 0) {
        // Observers may delete the record (and themselves) during this post.
        operation->PostProgressNotification(1.0f, true, 0);
        return 0;
    }
    if (!Exists(source))
        return kPFFileOpNoSource;
    const PF_Path target(destination);
    if (!IsFolder(FolderOf(target).Buffer()))
        return kPFFileOpNoDestinationFolder;
    if (target.Name().IsEmpty())
        return kPFFileOpFailed;
    auto job = std::make_unique<Job>(copy, source, destination, operation, operation->fLink);
    const pthread_t thread = PF_StartThread(RunJob, job.get());
    if (!thread)
        return kPFFileOpFailed;
    job.release();  // the thread owns it now
    pthread_detach(thread);
    return 0;
}

namespace {

// Makes at `destination` a symbolic link with the text of the one at `source`.
bool CopyLink(const char* source, const char* destination)
{
    std::string target(PATH_MAX, '\0');
    const ssize_t length = readlink(source, target.data(), target.size());
    if (length < 0 || static_cast<size_t>(length) >= target.size())
        return false;
    target.resize(static_cast<size_t>(length));
    return symlink(target.c_str(), destination) == 0;
}

}  // namespace

bool PF_FileOp::CopyDirectory(const char* source, const char* destination)
{
    if (!source || !destination)
        return false;
    PF_FileLister lister(source, true);
    if (!PF_Path(destination).CreateDir(false, false))
        return false;
    while (const char* name = lister.GetNextFile()) {
        PF_Path from(source);
        from.Append(name);
        PF_Path to(destination);
        to.Append(name);
        struct stat status {};
        if (lstat(from.Buffer(), &status) != 0)
            return false;
        if (S_ISDIR(status.st_mode)) {
            if (name[0] != '.' && !CopyDirectory(from.Buffer(), to.Buffer()))
                return false;
        } else if (S_ISLNK(status.st_mode) ? !CopyLink(from.Buffer(), to.Buffer()) : !from.CopyFile(to.Buffer())) {
            return false;
        }
    }
    return true;
}
