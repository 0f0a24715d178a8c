#pragma once
// What the patch layer's canvas drawing and render share.
#include "zavolayer.h"

// A patch with no bone of its own moves with its target's bone for the call.
class PatchBorrowedBone {
public:
    PatchBorrowedBone(ZavoLayer& patch, const ZavoLayer& target) : fPatch(patch), fBone(patch.fParentBone)
    {
        if (fBone == -1)
            patch.fParentBone = target.fParentBone;
    }
    ~PatchBorrowedBone() { fPatch.fParentBone = fBone; }
    PatchBorrowedBone(const PatchBorrowedBone&) = delete;
    PatchBorrowedBone& operator=(const PatchBorrowedBone&) = delete;

private:
    ZavoLayer& fPatch;
    int fBone;
};
