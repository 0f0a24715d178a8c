/*
 * Walks the feed in its given order and returns the first newer free version, asking the user
 * about newer paid ones met before it. A skipped paid version is remembered in the preferences and
 * passed over on later walks.
 */
#include "updatefeeddelegate.h"

#include "autoupdater.h"
#include "pf_alert.h"
#include "pf_app.h"
#include "pf_message.h"

namespace {

constexpr const char* kSkipKey = "SkipPaidUpgradeVersion";

// The values follow the order in which the three buttons are given to PF_DoAlert.
enum PaidAnswer { kLearnMore = 0, kRemindMeLater = 1, kSkipVersion = 2 };

int AskAboutPaidUpgrade()
{
    PF_App* app = PF_App::gApp;
    auto text = [app](const char* request) { return app ? app->AppString(request) : PF_AlertString(request); };
    return PF_DoAlert(app ? app->MainWnd() : nullptr, 2,
                      text("/Dialogs/Updates/ThereIsANewPaidUpdateAvailable=There is a new paid upgrade available for "
                           "this application."),
                      text("/Dialogs/Updates/WouldYouLikeMoreInfo=Would you like to see more information about this "
                           "update on the web?"),
                      nullptr, text("/Dialogs/Updates/LearnMore=Learn More"),
                      text("/Dialogs/Updates/RemindMeLater=Remind Me Later"),
                      text("/Dialogs/Updates/SkipThisVersion=Skip Version"));
}

}  // namespace

const UpdateItem* UpdateFeedDelegate::bestValidUpdate(const std::vector<UpdateItem>& items)
{
    // Cleared first, so that AskedAboutPaidUpgrade speaks of the latest call alone.
    fAskedAboutPaidUpgrade = false;
    if (!fUpdater)
        return nullptr;
    for (const UpdateItem& item : items) {
        if (!fUpdater->IsNewer(item.fVersion.Buffer()))
            continue;
        // Points into the caller's vector, so it is valid only as long as that vector is
        // unchanged.
        if (!item.fPaid)
            return &item;
        if (fPrefs.GetString(kSkipKey) == item.fVersion.Buffer())
            continue;
        fAskedAboutPaidUpgrade = true;
        const int answer = AskAboutPaidUpgrade();
        if (answer == kLearnMore) {
            if (fShowUpdatesPage)
                fShowUpdatesPage();
            return nullptr;
        }
        // Skip and Remind Me Later both go on to the next item, so a free version further down can
        // still be offered.
        if (answer == kSkipVersion)
            fPrefs.Set(kSkipKey, item.fVersion.Buffer());
    }
    return nullptr;
}
