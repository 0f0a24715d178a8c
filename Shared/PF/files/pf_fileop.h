#pragma once
#include "pf_messageids.h"  // the progress notice

#include <atomic>
#include <memory>

struct PFi_FileOpLink;  // whether the record still exists, shared with the running operation

// PF_MessageId::kFileOpProgress is posted (through the notification centre)
// while an asynchronous file operation runs and when it ends. Keys: "PF_FileOp"
// (the record's address), "percentDone" (the fraction of bytes done, 0 to 1),
// "complete" and "Error" (0 or a code below).

// Results of CopyOrMoveItemAsync and errors of its progress notifications.
enum : int {
    kPFFileOpNullArgument = -3,
    kPFFileOpFailed = -5,
    kPFFileOpNoSource = -6,
    kPFFileOpNoDestinationFolder = -11,
    kPFFileOpItemExists = -12,
    kPFFileOpCancelled = -17,
};

// The record of one asynchronous file operation, made and deleted on the main
// thread by whoever starts the operation. Deleting it while the operation runs
// stops the operation at its next progress report; it then reports nothing more.
class PF_FileOp {
public:
    PF_FileOp();
    ~PF_FileOp();
    PF_FileOp(const PF_FileOp&) = delete;
    PF_FileOp& operator=(const PF_FileOp&) = delete;

    // Posts PF_MessageId::kFileOpProgress for this operation. True when the cancel
    // flag was clear before posting. An observer may delete the record during the
    // post, so nothing of it is read afterwards.
    bool PostProgressNotification(float fraction, bool complete, int error);

    // Copies the folder `source` into the folder `destination` (made when
    // missing), file by file and hidden files included; subfolders whose names
    // begin with "." are left out. A symbolic link is copied as a link, never
    // followed. False at the first failure; what was copied before it stays.
    // With `cancel`, the copy stops before the next entry once it is set, and
    // is then false as well.
    static bool CopyDirectory(const char* source, const char* destination,
                              const std::atomic<bool>* cancel = nullptr);

    bool fCancel;  // set by the owner, or by an observer of a report, to stop the operation

private:
    friend int CopyOrMoveItemAsync(bool, const char*, const char*, PF_FileOp*);
    std::shared_ptr<PFi_FileOpLink> fLink;
};

// Copies (`copy` true) or moves the item at `source` (a file, a folder with
// everything in it, or a symbolic link, copied as a link) to the full path
// `destination` on a worker thread, and returns 0 when it started. Progress
// notifications reach the main thread through its hand-off; the last one has
// "complete" set. The item appears at `destination` only when whole: a failed or
// cancelled copy leaves nothing there, and an item that exists there is never
// replaced (error kPFFileOpItemExists). Clears the record's cancel flag first.
// Start errors: kPFFileOpNullArgument for a null path or record, kPFFileOpNoSource
// when nothing exists at `source`, kPFFileOpNoDestinationFolder when
// `destination`'s folder does not exist, kPFFileOpFailed otherwise. The same path
// for both completes at once, before this returns.
int CopyOrMoveItemAsync(bool copy, const char* source, const char* destination, PF_FileOp* operation);
