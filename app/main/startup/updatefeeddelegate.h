#pragma once
#include "pf_string.h"

#include <functional>
#include <vector>

class AutoUpdater;
class PF_Message;

// One version offered by the update feed.
struct UpdateItem {
    PF_String fVersion;  // "major.minor.patch.build"; missing parts count as 0
    PF_String fTitle;
    bool fPaid = false;  // marked "paidUpdate"
};

// Picks the update to offer from the feed: the first newer free version, or a
// newer paid upgrade the user wants to hear about. The user's choice to skip a
// paid upgrade is kept as "SkipPaidUpgradeVersion" in `prefs`.
class UpdateFeedDelegate {
public:
    UpdateFeedDelegate(AutoUpdater* updater, PF_Message& prefs) : fUpdater(updater), fPrefs(prefs) {}

    AutoUpdater* updater() const { return fUpdater; }
    void setUpdater(AutoUpdater* updater) { fUpdater = updater; }

    // The item to offer, or null. Asks about each newer paid upgrade not skipped.
    const UpdateItem* bestValidUpdate(const std::vector<UpdateItem>& items);
    // Whether the last choice asked the user about a paid upgrade: they have
    // heard of a newer version then, even when nothing is offered.
    bool AskedAboutPaidUpgrade() const { return fAskedAboutPaidUpgrade; }

    // "Learn More" on a paid upgrade: shows the maker's page about updates.
    std::function<void()> fShowUpdatesPage;

private:
    AutoUpdater* fUpdater;  // not owned
    PF_Message& fPrefs;
    bool fAskedAboutPaidUpgrade = false;
};
