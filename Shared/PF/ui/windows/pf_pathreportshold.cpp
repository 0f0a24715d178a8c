/*
 * Raises the shared notifier's hold count on construction and lowers it on destruction.
 */
#include "pf_pathreportshold.h"

#include "pf_pathmodifiednotifier.h"

PF_PathReportsHold::PF_PathReportsHold()
{
    PF_PathModifiedNotifier::sharedNotifier()->HoldReports();
}

PF_PathReportsHold::~PF_PathReportsHold()
{
    PF_PathModifiedNotifier::sharedNotifier()->ReleaseReports();
}
