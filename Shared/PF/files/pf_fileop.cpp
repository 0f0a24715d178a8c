#include "pf_fileop.h"

#include "pf_filedescriptor_p.h"
#include "pf_fileop_p.h"
#include "pf_mainthreadhandoff.h"
#include "pf_message.h"
#include "pf_messageids.h"
#include "pf_notificationcenter.h"
#include "pf_path.h"
#include "pf_thread.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <climits>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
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
    PF_Message message(PF_MessageId::kFileOpProgress);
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
            // The record may be deleted by an observer of this very post, or
            // cancelled by one: the work stops at once either way.
            fProceed = fJob.fLink->fAlive && fJob.fOperation->PostProgressNotification(fFraction, fComplete, fError) &&
                       fJob.fLink->fAlive && !fJob.fOperation->fCancel;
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

struct FolderCloser {
    void operator()(DIR* folder) const { closedir(folder); }
};
using Folder = std::unique_ptr<DIR, FolderCloser>;

// A listing of the open folder `folder`, through a descriptor of its own.
DIR* OpenListing(int folder)
{
    const int listed = dup(folder);
    if (listed < 0)
        return nullptr;
    DIR* entries = fdopendir(listed);
    if (!entries)
        close(listed);
    return entries;
}

// Makes in the folder `to` a symbolic link `name` with the text of the one of
// the folder `from`. A link or file there from an earlier copy is replaced in
// one step, through a new link under a name of our own; a folder stays.
bool CopyLinkAt(int from, int to, const char* name)
{
    std::string target(PATH_MAX, '\0');
    const ssize_t length = readlinkat(from, name, target.data(), target.size());
    if (length < 0 || static_cast<size_t>(length) >= target.size())
        return false;
    target.resize(static_cast<size_t>(length));
    if (symlinkat(target.c_str(), to, name) == 0)
        return true;
    if (errno != EEXIST)
        return false;
    const std::string made = std::string(".zavo-copy-") + PF_Path::UniqueFileName().Buffer();
    if (symlinkat(target.c_str(), to, made.c_str()) != 0)
        return false;
    if (renameat(to, made.c_str(), to, name) == 0)
        return true;
    unlinkat(to, made.c_str(), 0);
    return false;
}

// Copies the regular file `name` of the folder `from` into the folder `to`,
// with its permissions and times. The copy is made in place, as the folder is
// new; a name taken there is replaced whole through PF_Path::CopyFile. A failed
// copy leaves nothing behind.
bool CopyFileAt(int from, int to, const char* name, const PF_Path& source, const PF_Path& destination)
{
    // Non-blocking, so that a pipe or device is refused instead of waited on.
    PFi_FileDescriptor in(openat(from, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat status;
    if (!in.IsOpen() || fstat(in.Get(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    PFi_FileDescriptor out(openat(to, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!out.IsOpen()) {
        PF_Path item(source);
        item.Append(name);
        PF_Path target(destination);
        target.Append(name);
        return errno == EEXIST && item.CopyFile(target.Buffer());
    }
    const timespec times[2] = {status.st_atim, status.st_mtim};
    const bool written = PFi_CopyFileBytes(in.Get(), out.Get()) && fchmod(out.Get(), status.st_mode & 0777) == 0 &&
                         futimens(out.Get(), times) == 0;
    if (out.Close() && written)
        return true;
    unlinkat(to, name, 0);
    return false;
}

bool CopyFolderAt(PFi_FileDescriptor& from, const PF_Path& source, const PF_Path& destination,
                  const std::atomic<bool>* cancel);

// Whether two descriptors' items are one.
bool SameItem(const struct stat& one, const struct stat& other)
{
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// Copies the folder `name` of the open folder `from` (at `source`) to
// `destination`, which it makes when missing. Only the folder being copied is
// held open: `from` is closed while its subfolder is copied and found again
// through that subfolder's "..", so a deep tree needs no descriptor per level.
// A folder moved away meanwhile ends the copy.
bool CopySubfolderAt(PFi_FileDescriptor& from, const char* name, const PF_Path& source,
                     const PF_Path& destination, const std::atomic<bool>* cancel)
{
    struct stat parent, back;
    PFi_FileDescriptor folder(openat(from.Get(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.IsOpen() || fstat(from.Get(), &parent) != 0)
        return false;
    from.Reset(-1);
    PF_Path subsource(source);
    subsource.Append(name);
    PF_Path subdestination(destination);
    subdestination.Append(name);
    const bool copied = CopyFolderAt(folder, subsource, subdestination, cancel);
    from.Reset(folder.IsOpen() ? openat(folder.Get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1);
    return copied && from.IsOpen() && fstat(from.Get(), &back) == 0 && SameItem(parent, back);
}

struct Entry {
    std::string fName;
    unsigned char fType;  // DT_DIR, DT_LNK or DT_REG (anything else)
};

// The entries of the open folder `from`, without "." and "..", read whole so
// that the listing is closed before anything below is entered.
bool ReadEntries(int from, std::vector<Entry>& entries)
{
    Folder listing(OpenListing(from));
    if (!listing)
        return false;
    while (const dirent* entry = readdir(listing.get())) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN) {
            struct stat status;
            if (fstatat(from, name, &status, AT_SYMLINK_NOFOLLOW) != 0)
                return false;
            type = S_ISDIR(status.st_mode) ? DT_DIR : (S_ISLNK(status.st_mode) ? DT_LNK : DT_REG);
        }
        entries.push_back({name, type});
    }
    return true;
}

// Copies the entries of the open folder `from` (at `source`) into
// `destination`, made when missing: folders whose names begin with "." are
// left out, links are copied as links. The first failure, or a cancel, ends
// the copy.
bool CopyFolderAt(PFi_FileDescriptor& from, const PF_Path& source, const PF_Path& destination,
                  const std::atomic<bool>* cancel)
{
    const auto cancelled = [cancel] { return cancel && cancel->load(); };
    std::vector<Entry> entries;
    if (cancelled() || !destination.CreateDir(false, false) || !ReadEntries(from.Get(), entries))
        return false;
    PFi_FileDescriptor to(-1);
    for (const Entry& entry : entries) {
        if (cancelled())
            return false;
        const char* name = entry.fName.c_str();
        if (entry.fType == DT_DIR) {
            if (name[0] == '.')
                continue;
            to.Reset(-1);  // held by no folder below
            if (!CopySubfolderAt(from, name, source, destination, cancel))
                return false;
            continue;
        }
        if (!to.IsOpen())
            to.Reset(open(destination.Buffer(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        const bool copied = to.IsOpen() && (entry.fType == DT_LNK
                                                ? CopyLinkAt(from.Get(), to.Get(), name)
                                                : CopyFileAt(from.Get(), to.Get(), name, source, destination));
        if (!copied)
            return false;
    }
    return true;
}

enum class Placement { kElsewhere, kSame, kInside };

// Where the folder `destination`, made or not yet, lies against the open
// folder `source`: found by walking up from its nearest existing folder, so
// links and other spellings of a path count as what they name.
Placement PlaceAgainst(const PF_Path& destination, int source)
{
    struct stat wanted;
    if (fstat(source, &wanted) != 0)
        return Placement::kElsewhere;
    PF_Path existing(destination);
    while (!existing.IsEmpty() && !IsFolder(existing.Buffer()))
        existing = existing.Parent();
    const bool destinationExists = !existing.IsEmpty() && existing == destination;
    int folder = open(existing.IsEmpty() ? "." : existing.Buffer(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    Placement placement = Placement::kElsewhere;
    for (bool first = true; folder >= 0; first = false) {
        struct stat here, above;
        if (fstat(folder, &here) != 0)
            break;
        if (here.st_dev == wanted.st_dev && here.st_ino == wanted.st_ino) {
            placement = first && destinationExists ? Placement::kSame : Placement::kInside;
            break;
        }
        const int up = openat(folder, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        close(folder);
        folder = up;
        if (folder >= 0 && fstat(folder, &above) == 0 && above.st_dev == here.st_dev && above.st_ino == here.st_ino)
            break;  // the root is its own parent
    }
    if (folder >= 0)
        close(folder);
    return placement;
}

}  // namespace

// A folder copied into one of its own folders would grow while it is copied,
// so that is refused before anything is made; one copied onto itself is done.
bool PF_FileOp::CopyDirectory(const char* source, const char* destination, const std::atomic<bool>* cancel)
{
    if (!source || !destination)
        return false;
    PFi_FileDescriptor from(open(source, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!from.IsOpen())
        return false;
    const PF_Path target(destination);
    switch (PlaceAgainst(target, from.Get())) {
    case Placement::kSame:
        return true;
    case Placement::kInside:
        return false;
    case Placement::kElsewhere:
        break;
    }
    return CopyFolderAt(from, PF_Path(source), target, cancel);
}
