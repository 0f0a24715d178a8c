/*
 * Links the live watches into a chain, innermost first, and marks those whose object announces its
 * deletion.
 */
#include "pf_deletionwatch.h"

namespace {

PF_DeletionWatch* gInnermostWatch = nullptr;  // main thread

}  // namespace

PF_DeletionWatch::PF_DeletionWatch(const void* object) : fObject(object), fOuter(gInnermostWatch)
{
    gInnermostWatch = this;
}

PF_DeletionWatch::~PF_DeletionWatch()
{
    // Correct only if watches end in reverse order of their creation.
    gInnermostWatch = fOuter;
}

void PF_DeletionWatch::ObjectGoes(const void* object)
{
    for (PF_DeletionWatch* watch = gInnermostWatch; watch; watch = watch->fOuter) {
        // No early exit: nested watches may share one object.
        if (watch->fObject == object)
            watch->fGone = true;
    }
}
