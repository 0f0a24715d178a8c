#pragma once

#include <cstddef>

class AnimChannel;

// What a script call that goes over the keys of one channel does, beyond the
// key it adds: a deletion moves the keys after it, a sort visits them all,
// most edits of a channel split into dimension channels rebuild its own keys
// from theirs, an evaluation copies the actions its pose keys play, and a
// change of the first key goes into every action. An untrusted script is
// charged for it before the call, as the keying calls charge for the key
// they add.
class ChannelKeyCharge {
public:
    explicit ChannelKeyCharge(AnimChannel* channel);

    // `count` keys deleted, each moving the keys after it.
    long long DeletionSteps(long long count = 1) const { return 16 + fActions + count * (16 + fKeys / 4); }
    // Every key sorted or copied once.
    long long VisitSteps() const { return 16 + fActions + fKeys; }
    // Each key of the dimension channels keyed into the channel again, found
    // among the others and, where the dimensions' frames differ, put between
    // them; nothing for a channel that is not split.
    long long RebuildSteps() const { return 16 + fActions + fDimensionKeys * (16 + fDimensionKeys / 128); }
    // A split: each key copied into every new dimension channel.
    std::size_t SplitBytes() const;
    // An evaluation: a pose key, and each neighbour of the segment that is
    // one, may play a copy of its action (made as an assignment makes one).
    long long PlaySteps() const;

    // An assignment of `channel` to a channel member: a copy of its key
    // arrays, each as long as it has room for, and of those of its actions
    // and its dimension channels.
    static long long CopySteps(const AnimChannel& channel) { return 16 + CopiedSlots(channel); }
    static std::size_t CopyBytes(const AnimChannel& channel);

private:
    static long long CopiedSlots(const AnimChannel& channel);

    AnimChannel* fChannel;
    long long fKeys = 0;  // of the channel shown and of its dimension channels
    long long fDimensionKeys = 0;
    long long fActions = 0;
    long long fNewDimensionKeys = 0;  // what a split would make
};
