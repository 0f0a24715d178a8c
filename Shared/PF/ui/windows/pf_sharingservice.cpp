/*
 * Turns the outcome of a share into a message and hands it directly to the target handler.
 * ShareFile reports failure at once through the delegate, which reads code, target and service
 * from the info set in the constructor.
 */
#include "pf_sharingservice.h"

#include "pf_handler.h"
#include "pf_message.h"
#include "pf_stringlist.h"

namespace {

constexpr int kShareFailed = 7;

}  // namespace

void SharingServiceDelegate::DidShareItems(const PF_StringList& items)
{
    Report(items, false);
}

void SharingServiceDelegate::DidFailToShareItems(const PF_StringList& items)
{
    Report(items, true);
}

void SharingServiceDelegate::Report(const PF_StringList& items, bool failed)
{
    // Without a target the outcome is dropped silently.
    if (!fServiceInfo || !fServiceInfo->fTarget)
        return;
    PF_Message message(fServiceInfo->fMessageCode);
    if (failed)
        message.Set("Error", kShareFailed);
    // Only the first path is sent; an empty list gives an empty path.
    message.Set("Path", items.Count() > 0 ? items[0] : "");
    message.SetPtr("PF_SharingService", fServiceInfo->fService);
    fServiceInfo->fTarget->HandleMessage(&message);
}

PF_SharingService::PF_SharingService(int messageCode, PF_Handler* target)
{
    fInfo.fService = this;
    fInfo.fMessageCode = messageCode;
    fInfo.fTarget = target;
    fDelegate.setServiceInfo(&fInfo);
}

void PF_SharingService::ShareFile(const char* path)
{
    PF_StringList items;
    items.Add(path ? path : "");
    fDelegate.DidFailToShareItems(items);
}
