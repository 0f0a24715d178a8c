#pragma once
#include "pf_string.h"  // held by value

#include <memory>
#include <unordered_set>
#include <vector>

class AnimChannel;

// Channels as they were before an edit that is redone again and again (a live
// preview), kept in memory: Restore puts every remembered channel back exactly,
// keys, actions and active action included, without reading a snapshot. The
// remembered channels belong to the model and must outlive the record, or the
// record must be cleared first. Main thread only, like every edit.
class ChannelRestorePoint {
public:
    ChannelRestorePoint();
    ChannelRestorePoint(const ChannelRestorePoint&) = delete;
    ChannelRestorePoint& operator=(const ChannelRestorePoint&) = delete;
    ~ChannelRestorePoint();

    // Keeps a copy of `channel` as it is now, unless it is remembered already.
    void Remember(AnimChannel* channel);
    // Every remembered channel back as it was when first remembered; the copies
    // stay, so the same state can be restored again.
    void Restore();
    void Clear();
    bool IsEmpty() const { return fRecords.empty(); }

private:
    struct Record {
        AnimChannel* live;                   // not owned
        std::unique_ptr<AnimChannel> saved;  // has no active action (see Clone)
        PF_String activeAction;              // empty on the channel's own keys
    };
    std::vector<Record> fRecords;
    std::unordered_set<const AnimChannel*> fRemembered;
};
