#pragma once

class ZavoLayer;

// What a look at a layer's channel table goes through: a row of a bone layer
// passes over the bones it lists, looking up each bone's group, and a row of a
// vector layer over the points, curve positions or shapes it counts. An
// untrusted script is charged for it before the call, so that a loop of such
// looks at a large rig or mesh is stopped at its bounds.
class ChannelTableCharge {
public:
    explicit ChannelTableCharge(ZavoLayer* layer);

    // One row: a channel and its sub-channel found.
    long long RowSteps() const;
    // The information of a row, which for "All Channels" counts every row.
    long long TableSteps() const;

private:
    long long fRows = 0;
    long long fBoneSteps = 0;
    long long fMeshSteps = 0;
};
