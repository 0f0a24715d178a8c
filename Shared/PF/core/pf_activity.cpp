#include "pf_activity.h"

#include "pf_activity_linux.h"

namespace PF {

PF_Activity::PF_Activity() : fImp(new detail::PlatformImp) {}

PF_Activity::~PF_Activity()
{
    if (fImp->fToken != detail::kNoActivityToken)
        detail::EndSystemActivity(fImp->fToken);
}

void PF_Activity::Begin(const char* reason)
{
    // A second Begin replaces the activity rather than leaving the first one
    // held for ever, which would keep the machine awake after the job.
    if (fImp->fToken != detail::kNoActivityToken)
        detail::EndSystemActivity(fImp->fToken);
    fImp->fToken = detail::BeginSystemActivity(detail::kUserInitiatedActivityOptions, reason);
}

} // namespace PF
