#pragma once
#include "pf_string.h"
#include "updateconfig.h"
#include "updatefeeddelegate.h"

#include <memory>
#include <vector>

class PF_Message;
class QNetworkAccessManager;

// The software-update state of the editor: this build's version, the feed
// address and the delegate that chooses what to offer. The feed is only read:
// a newer free version is announced to the user, nothing is downloaded or run.
// Only HTTPS and local "file:" addresses are fetched; without a configured
// server there is no feed and nothing is fetched.
class AutoUpdater {
public:
    AutoUpdater(const UpdateConfig& config, PF_Message& prefs);
    ~AutoUpdater();  // stops a fetch still running
    AutoUpdater(const AutoUpdater&) = delete;
    AutoUpdater& operator=(const AutoUpdater&) = delete;

    // Whether an address may be fetched: HTTPS with a host, or a local file.
    static bool IsAllowedAddress(const char* address);
    // The version-check address on `server` ("https://host"): the private one
    // when asked for; empty when the server is empty or not allowed.
    static PF_String VersionCheckAddress(const char* server, bool privateFeed);
    // The feed of a major version on `server`; empty when not allowed.
    static PF_String FeedAddress(const char* server, const char* majorVersionText);
    // The items of a feed; a feed that does not parse gives none.
    static std::vector<UpdateItem> ParseFeed(const char* xml, size_t length);
    // Whether `version` is newer than this build.
    bool IsNewer(const char* version) const;

    // Fetches the feed in the background (when allowed) and hands the chosen
    // update to `announce` on the main thread; when none is offered and the
    // user was asked nothing about a paid upgrade, `nothingOffered` learns
    // whether the feed was read. A check started meanwhile answers instead of
    // this one. False when nothing was started.
    bool CheckForUpdates(const char* feedAddress, std::function<void(const UpdateItem&)> announce,
                         std::function<void(bool feedRead)> nothingOffered = {});

    // The user's switch for the check made at each start ("Automatically check
    // for updates" in Preferences), kept in the preferences; on until turned off.
    static bool AutomaticallyChecks(const PF_Message& prefs);
    static void SetAutomaticallyChecks(PF_Message& prefs, bool on);

    UpdateConfig fConfig;
    PF_String fFeedAddress;
    std::unique_ptr<UpdateFeedDelegate> fDelegate;

private:
    std::unique_ptr<QNetworkAccessManager> fNetwork;
    unsigned fChecksStarted = 0;  // only the latest check answers
};
