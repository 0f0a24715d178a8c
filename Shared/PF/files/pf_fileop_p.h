#pragma once
// The file-system side of the asynchronous file operations.
#include <cstdint>

// Hears how far a copy has come; false stops it.
class PFi_CopyProgress {
public:
    virtual ~PFi_CopyProgress();
    [[nodiscard]] virtual bool Progress(uint64_t bytesDone, uint64_t bytesTotal) = 0;
};

// Copies or moves the item and returns 0 or one of the PF_FileOp error codes;
// kPFFileOpCancelled when `progress` stopped it. Nothing is left at `destination`
// on failure, and an existing item there is never replaced.
int PFi_CopyItem(const char* source, const char* destination, PFi_CopyProgress& progress);
int PFi_MoveItem(const char* source, const char* destination, PFi_CopyProgress& progress);
