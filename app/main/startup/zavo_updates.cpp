// Zavo: the update feed of the editor.
#include "zavo.h"

#include "autoupdater.h"
#include "launchproducturl.h"
#include "pf_alert.h"
#include "zavobuild.h"

#include <cstdlib>

// The maker's server is a setting ("UpdateServer", an "https://host" address);
// without one there is no feed.
void Zavo::SetUpUpdateFeed() { MakeUpdater(); }

// The start checks the feed only while the user lets it check automatically.
// A feed read at once would announce over the splash or a start-up question,
// holding them on screen; so the check begins once they are done.
void Zavo::StartAutomaticUpdateCheck()
{
    const PF_String feed = UpdateFeedAddress();
    if (fAutoUpdater && !feed.IsEmpty() && AutoUpdater::AutomaticallyChecks(fPrefs))
        fAutoUpdater->CheckForUpdates(feed.Buffer(), [this](const UpdateItem& item) { AnnounceUpdate(item); });
}

void Zavo::MakeUpdater()
{
    const PF_String server = fPrefs.GetString("UpdateServer");
    const bool privateFeed = fPrefs.HasKey("EnablePrivateUpdateFeed") && fPrefs.GetBool("EnablePrivateUpdateFeed");
    UpdateConfig config;
    config.fFeedBaseAddress = AutoUpdater::VersionCheckAddress(server.Buffer(), privateFeed);
    config.fProductCode = "JQZ";
    config.fPlatform = "Mac";
    config.fMajorVersionText = ZavoBuild::MajorVersionText();
    config.fMajor = ZavoBuild::Major();
    config.fMinor = ZavoBuild::Minor();
    config.fPatch = ZavoBuild::Patch();
    config.fBuild = atoi(ZavoBuild::BuildNumber());
    fAutoUpdater = std::make_unique<AutoUpdater>(config, fPrefs);
    fAutoUpdater->fDelegate->fShowUpdatesPage = [] { LaunchProductURL("updates"); };
}

PF_String Zavo::UpdateFeedAddress()
{
    return AutoUpdater::FeedAddress(fPrefs.GetString("UpdateServer").Buffer(), ZavoBuild::MajorVersionText().Buffer());
}

void Zavo::CheckForUpdatesNow()
{
    if (!fAutoUpdater)
        MakeUpdater();
    const PF_String feed = UpdateFeedAddress();
    const auto tell = [this](const char* message, const char* explanation) {
        PF_DoAlert(MainWnd(), 1, AppString(message), explanation ? AppString(explanation) : nullptr, nullptr,
                   AppString("/Strings/OK=OK"), nullptr, nullptr);
    };
    if (feed.IsEmpty() ||
        !fAutoUpdater->CheckForUpdates(feed.Buffer(), [this](const UpdateItem& item) { AnnounceUpdate(item); },
                                       [tell](bool feedRead) {
                                           if (feedRead)
                                               tell("/Dialogs/Updates/UpToDate=This is the latest version of this "
                                                    "application.",
                                                    nullptr);
                                           else
                                               tell("/Dialogs/Updates/FeedNotRead=The list of updates could not be "
                                                    "read.",
                                                    "/Dialogs/Updates/TryAgainLater=Check the network connection "
                                                    "and try again later.");
                                       }))
        tell("/Dialogs/Updates/NoUpdateServer=Updates cannot be checked: no update server is set up.",
             "/Dialogs/Updates/UpdateServerSetting=The setting \"UpdateServer\" names the maker's server.");
}

// A free update is only announced: the user fetches it from the maker.
void Zavo::AnnounceUpdate(const UpdateItem& item)
{
    PF_String message(AppString("/Dialogs/Updates/NewVersionAvailable=Version %s of this application is available."));
    message.ReplaceString("%s", item.fVersion.Buffer());
    PF_DoAlert(MainWnd(), 1, message.Buffer(),
               AppString("/Dialogs/Updates/GetItFromTheMaker=You can download it from the maker's website."), nullptr,
               AppString("/Strings/OK=OK"), nullptr, nullptr);
}
