// The layer's channel table: 32 entries of its own channels and the document's
// marker and camera channels, walked by the timeline, scripts, undo and the
// reference updates without knowing the layer's class.
#include "zavolayer.h"

#include "pf_alert.h"
#include "zavodoc.h"
#include "zavoglobals.h"

#include <cstring>

namespace {

// Bits for the table's flags column, combined with |. They describe how a row behaves and not
// where its data lives, so a new bit also needs a line in GetChannelInfo that copies it out. Layer
// Shadow, for instance, has kOnOff | kBundle = 80, which yields showsOnOff true and singleChannel
// false.
enum EntryFlag : unsigned {
    kMarkers = 1,
    kLastInGroup = 2,
    kSeparable = 4,
    kAngle = 8,
    kOnOff = 16,
    kHighlight = 32,
    kBundle = 64,
};

struct Entry {
    // Not the row number: row 1 has id 10025, while rows 2 to 26 run from 10000 to 10024.
    // GetChannelInfo and Channel take the row, whereas the tests for document channels and for
    // "All Channels" look at the id.
    int id;
    const char* name;   // key path with the English text after "="
    // Null for a row that stands under no heading, as "All Channels" does; Text turns that into an
    // empty string.
    const char* group;
    const char* icon;
    unsigned flags;
    // How many values of sub Channel accepts for this row. It has to equal the length of the row's
    // array there: a larger count yields null channels, a smaller one hides the last members from
    // every walk.
    int subs;
};

constexpr const char* kMarkersGroup = "/Animation/Channels/MarkersGroup=Markers";
constexpr const char* kTransformsGroup = "/Animation/Channels/LayerTransformsGroup=Layer Transforms";
constexpr const char* kPhysicsGroup = "/Animation/Channels/PhysicsGroup=Physics";
constexpr const char* kEffectsGroup = "/Animation/Channels/LayerEffectsGroup=Layer Effects";
constexpr const char* kCameraGroup = "/Animation/Channels/CameraGroup=Camera";

// Row of "All Channels" in kEntries. Inserting a row above it means changing this number and the
// case labels in Channel together.
constexpr int kAllChannelsIndex = 27;

// The row order is a contract with the switch in Channel, which finds the same channel by the same
// index. It also sets the numbering inside "All Channels" and, read backwards, the order of
// ForEachChannel. kLastInGroup belongs on the final row of each heading, so it has to move when a
// row is added after that one.
const Entry kEntries[ZavoLayer::kNumBaseChannels] = {
    {10130, "/Animation/Channels/DocumentMarkers=Document Markers", kMarkersGroup, "lib_zavo/channel_doc_markers", kMarkers, 1},
    {10025, "/Animation/Channels/LayerMarkers=Layer Markers", kMarkersGroup, "lib_zavo/channel_layer_markers", kMarkers | kLastInGroup, 1},
    {10000, "/Animation/Channels/LayerTranslation=Layer Translation", kTransformsGroup, "lib_zavo/channel_layer_t", kSeparable, 1},
    {10001, "/Animation/Channels/LayerScale=Layer Scale", kTransformsGroup, "lib_zavo/channel_layer_s", kSeparable, 1},
    {10002, "/Animation/Channels/LayerZRotation=Layer Z Rotation", kTransformsGroup, "lib_zavo/channel_layer_rot_z", kAngle, 1},
    {10003, "/Animation/Channels/LayerYRotation=Layer Y Rotation", kTransformsGroup, "lib_zavo/channel_layer_rot_y", kAngle, 1},
    {10004, "/Animation/Channels/LayerXRotation=Layer X Rotation", kTransformsGroup, "lib_zavo/channel_layer_rot_x", kAngle, 1},
    {10005, "/Animation/Channels/LayerHorizontalFlip=Layer Horizontal Flip", kTransformsGroup, "lib_zavo/channel_layer_flip_h", 0, 1},
    {10006, "/Animation/Channels/LayerVerticalFlip=Layer Vertical Flip", kTransformsGroup, "lib_zavo/channel_layer_flip_v", 0, 1},
    {10007, "/Animation/Channels/LayerShear=Layer Shear", kTransformsGroup, "lib_zavo/channel_layer_sh", kSeparable, 1},
    {10008, "/Animation/Channels/PathFollowing=Path Following", kTransformsGroup, "lib_zavo/channel_layer_follow", kLastInGroup, 1},
    {10009, "/Animation/Channels/PhysicsNudge=Physics Nudge", kPhysicsGroup, "lib_zavo/channel_physics", 0, 1},
    {10010, "/Animation/Channels/PhysicsMotorSpeed=Physics Motor Speed", kPhysicsGroup, "lib_zavo/channel_physics", 0, 1},
    {10011, "/Animation/Channels/PhysicsForceField=Physics Force Field", kPhysicsGroup, "lib_zavo/channel_physics", kLastInGroup, 1},
    {10012, "/Animation/Channels/LayerVisibility=Layer Visibility", kEffectsGroup, "lib_zavo/channel_layer_vis", kOnOff | kHighlight, 1},
    {10013, "/Animation/Channels/LayerBlur=Layer Blur", kEffectsGroup, "lib_zavo/channel_layer_blur", 0, 1},
    {10014, "/Animation/Channels/LayerOpacity=Layer Opacity", kEffectsGroup, "lib_zavo/channel_layer_alpha", 0, 1},
    {10015, "/Animation/Channels/AutoShading=Auto Shading", kEffectsGroup, "lib_zavo/channel_layer_ao", 0, 1},
    {10016, "/Animation/Channels/Threshold=Threshold", kEffectsGroup, "lib_zavo/channel_layer_threshold", 0, 1},
    {10017, "/Animation/Channels/LayerNoise=Layer Noise", kEffectsGroup, "lib_zavo/channel_layer_noise", 0, 1},
    {10018, "/Animation/Channels/LayerPixelation=Layer Pixelation", kEffectsGroup, "lib_zavo/channel_layer_pixelation", 0, 1},
    {10019, "/Animation/Channels/LayerShadow=Layer Shadow", kEffectsGroup, "lib_zavo/channel_layer_shadow", kOnOff | kBundle, 9},
    {10020, "/Animation/Channels/LayerShading=Layer Shading", kEffectsGroup, "lib_zavo/channel_layer_shading", kOnOff | kBundle, 9},
    {10021, "/Animation/Channels/MotionBlur=Layer Motion Blur", kEffectsGroup, "lib_zavo/channel_layer_mb", kOnOff | kBundle, 9},
    {10022, "/Animation/Channels/PerspectiveShadow=Perspective Shadow", kEffectsGroup, "lib_zavo/channel_layer_perspshadow", kOnOff | kBundle, 6},
    {10023, "/Animation/Channels/Outline=Outline", kEffectsGroup, "lib_zavo/channel_layer_outline", kOnOff | kBundle, 3},
    {10024, "/Animation/Channels/LayerColor=Layer Color", kEffectsGroup, "lib_zavo/channel_layer_color", kOnOff | kBundle | kLastInGroup, 2},
    {10026, "/Animation/Channels/AllChannels=All Channels", nullptr, "lib_zavo/channel_layer_all", kBundle | kLastInGroup, 1},
    {10131, "/Animation/Channels/CameraTracking=Camera Tracking", kCameraGroup, "lib_zavo/channel_camera_track", kSeparable, 1},
    {10132, "/Animation/Channels/CameraZoom=Camera Zoom", kCameraGroup, "lib_zavo/channel_camera_zoom", 0, 1},
    {10133, "/Animation/Channels/CameraRoll=Camera Roll", kCameraGroup, "lib_zavo/channel_camera_roll", kAngle, 1},
    {10134, "/Animation/Channels/CameraPanTilt=Camera Pan/Tilt", kCameraGroup, "lib_zavo/channel_camera_pantilt", kSeparable | kAngle | kLastInGroup, 1},
};

// Both ends of the range count. A row whose id falls outside it is treated as the layer's own and
// is visited even when the caller leaves document channels out.
bool IsDocumentEntry(int id)
{
    return id >= ZavoLayerChannel::kFirstDocumentID && id <= ZavoLayerChannel::kLastDocumentID;
}

}  // namespace

PF_String ZavoLayerChannel::Text(const char* keyAndDefault)
{
    if (!keyAndDefault || !*keyAndDefault)
        return PF_String();  // an entry without a heading
    return PF_String(PF_AlertString(keyAndDefault));
}

// Returns the answers to their defaults so that one info object can serve a whole loop. The
// caller's requests, infoOnly and noTotal, are left as they are, because GetChannelInfo calls this
// first and reads them afterwards.
void ZavoLayerChannel::ResetOutputs()
{
    channelID = 0;
    icon = nullptr;
    iconInKeySelectionColour = false;
    name = "";
    groupName = "";
    lastInGroup = false;
    // One, not zero, so a plain row is visited once; an index outside the table keeps this count
    // too and is recognised by channelID 0.
    subChannelCount = 1;
    selectionBased = false;
    showsOnOff = false;
    highlightOnOff = false;
    clickEditable = true;
    singleChannel = true;
    isAngle = false;
    isMarkers = false;
    graphable = true;
}

bool ZavoLayerChannel::TakesPartInWalks() const
{
    // "All Channels" only lends out channels that belong to other rows, so a walk that entered it
    // would meet each of those a second time.
    return !selectionBased && channelID != kAllChannelsID;
}

int ZavoLayer::NumChannels()
{
    return kNumBaseChannels;
}

// Counting entries of "All Channels" uses a first, cheap call with noTotal set
// that only tells whether the entry takes part, and keeps entry 27 from
// counting itself.
static bool TakesPartInAllChannels(ZavoLayer* layer, int index, ZavoLayerChannel* scratch, bool includeDetail)
{
    scratch->noTotal = true;
    layer->GetChannelInfo(index, scratch, includeDetail);
    if (!scratch->TakesPartInWalks())
        return false;
    // With the master channel off, the document's rows drop out of "All Channels", and every later
    // sub number moves down accordingly. The total and the lookup both ask this function, which
    // keeps their numbering the same.
    if (IsDocumentEntry(scratch->channelID) && !ZavoGlobals::UseMasterAnimChannel)
        return false;
    // The second call gets the full sub-channel count. It is reached only after "All Channels"
    // itself has been turned away, so it cannot start another total.
    scratch->noTotal = false;
    layer->GetChannelInfo(index, scratch, includeDetail);
    return true;
}

void ZavoLayer::GetChannelInfo(int index, ZavoLayerChannel* info, bool includeDetail)
{
    info->ResetOutputs();
    if (index < 0 || index >= kNumBaseChannels)
        return;
    const Entry& entry = kEntries[index];
    info->channelID = entry.id;
    // Walks that need only ids and counts set infoOnly and so skip the text lookups for every row;
    // icon, name and groupName then stay at their defaults.
    if (!info->infoOnly) {
        info->icon = entry.icon;
        info->name = ZavoLayerChannel::Text(entry.name);
        info->groupName = ZavoLayerChannel::Text(entry.group);
    }
    info->isMarkers = entry.flags & kMarkers;
    info->lastInGroup = entry.flags & kLastInGroup;
    info->isAngle = entry.flags & kAngle;
    info->showsOnOff = entry.flags & kOnOff;
    info->highlightOnOff = entry.flags & kHighlight;
    if (entry.flags & kSeparable)
        info->separableDimensions = true;
    info->subChannelCount = entry.subs;
    info->singleChannel = !(entry.flags & kBundle);
    // The total asks every row for its info, this one included. Without the noTotal test the two
    // functions would call each other without end.
    if (index == kAllChannelsIndex && !info->noTotal)
        info->subChannelCount = AllChannelsTotal(info->infoOnly, includeDetail);
}

// Adds up the counts of the rows taking part. For this table with the master channel on: 21 single
// rows, then 9 + 9 + 9 + 6 + 3 + 2 = 38 in the bundles, then 4 camera rows, which makes 63.
int ZavoLayer::AllChannelsTotal(bool infoOnly, bool includeDetail)
{
    int total = 0;
    ZavoLayerChannel scratch;
    scratch.infoOnly = infoOnly;
    for (int i = 0; i < NumChannels(); ++i)
        if (TakesPartInAllChannels(this, i, &scratch, includeDetail))
            total += scratch.subChannelCount;
    return total;
}

// Returns a pointer to a member of the layer or of doc, so the caller does not own it and it lasts
// only as long as its holder. Null means an unknown index, a sub outside a bundle, or a document
// channel asked for without a doc. Single rows ignore sub.
AnimChannel* ZavoLayer::Channel(int index, int sub, ZavoDoc* doc, bool includeDetail)
{
    switch (index) {
    case 0: return doc ? &doc->fTimelineMarkers : nullptr;
    case 1: return &fTimelineMarkers;
    case 2: return &fTranslation;
    case 3: return &fScale;
    case 4: return &fRotationZ;
    case 5: return &fRotationY;
    case 6: return &fRotationX;
    case 7: return &fFlipH;
    case 8: return &fFlipV;
    case 9: return &fShear;
    case 10: return &fFollowing;
    case 11: return &fPhysicsNudge;
    case 12: return &fPhysicsOptions.fMotorSpeed;
    case 13: return &fPhysicsOptions.fForceVector;
    case 14: return &fVisibility;
    case 15: return &fBlur;
    case 16: return &fAlpha;
    case 17: return &fAmbientOcclusionRadius;
    case 18: return &fThreshold;
    case 19: return &fNoise;
    case 20: return &fPixelation;
    case 21: {
        // The position in this array is the sub number seen by callers, so reordering it changes
        // which channel a given sub means.
        AnimChannel* shadow[] = {&fLayerShadow, &fShadowAngle, &fShadowOffset, &fShadowBlur, &fShadowExpansion,
                                 &fShadowColor, &fShadowNoiseAmp, &fShadowNoiseScale, &fShadowThreshold};
        return sub >= 0 && sub < 9 ? shadow[sub] : nullptr;
    }
    case 22: {
        AnimChannel* shading[] = {&fLayerShading, &fShadingAngle, &fShadingOffset,
                                  &fShadingBlur, &fShadingContraction, &fShadingColor,
                                  &fShadingNoiseAmp, &fShadingNoiseScale, &fShadingThreshold};
        return sub >= 0 && sub < 9 ? shading[sub] : nullptr;
    }
    case 23: {
        AnimChannel* blur[] = {&fMotionBlur, &fMotionBlurSubframes, &fMotionBlurFrames,
                               &fMotionBlurSkip, &fMotionBlurAlphaStart, &fMotionBlurAlphaEnd,
                               &fMotionBlurRadius, &fMotionBlurFramePercentage, &fMotionBlurExtendedFrames};
        return sub >= 0 && sub < 9 ? blur[sub] : nullptr;
    }
    case 24: {
        AnimChannel* perspective[] = {&fPerspectiveShadow, &fPerspectiveBlur,  &fPerspectiveScale,
                                      &fPerspectiveShear,  &fPerspectiveColor, &fPerspectiveThreshold};
        return sub >= 0 && sub < 6 ? perspective[sub] : nullptr;
    }
    case 25: {
        AnimChannel* outline[] = {&fLayerOutline, &fOutlineWidth, &fOutlineColor};
        return sub >= 0 && sub < 3 ? outline[sub] : nullptr;
    }
    case 26: {
        AnimChannel* colour[] = {&fLayerColorOn, &fLayerColor};
        return sub >= 0 && sub < 2 ? colour[sub] : nullptr;
    }
    case kAllChannelsIndex: return AllChannelsChannel(sub, doc, includeDetail);
    case 28: return doc ? &doc->fCameraTrack : nullptr;
    case 29: return doc ? &doc->fCameraZoom : nullptr;
    case 30: return doc ? &doc->fCameraRoll : nullptr;
    case 31: return doc ? &doc->fCameraPanTilt : nullptr;
    default: return nullptr;
    }
}

// The sub-th channel over the entries that take part, in table order.
AnimChannel* ZavoLayer::AllChannelsChannel(int sub, ZavoDoc* doc, bool includeDetail)
{
    // A negative sub would pass the range test at the first row and reach Channel as a negative
    // number, which single rows do not check.
    if (sub < 0)
        return nullptr;
    ZavoLayerChannel scratch;
    scratch.infoOnly = true;
    int first = 0;
    for (int i = 0; i < NumChannels(); ++i) {
        if (!TakesPartInAllChannels(this, i, &scratch, includeDetail))
            continue;
        // first is the number of sub-channels before row i. With every row taking part, sub 25
        // reaches row 21 with first = 21; 25 < 21 + 9, so the answer is Channel(21, 4), the shadow
        // expansion. If row 0 is left out, first is 20 there and the same sub gives the shadow
        // colour.
        if (sub < first + scratch.subChannelCount)
            return Channel(i, sub - first, doc, includeDetail);
        first += scratch.subChannelCount;
    }
    return nullptr;
}

// Goes from the last row to the first, but through the subs of a row in ascending order. The info
// handed to visit is one object refilled for each row, without name or icon, so a visitor has to
// copy what it wants to keep.
void ZavoLayer::ForEachChannel(ZavoDoc* doc, bool includeDocumentChannels,
                               const std::function<void(AnimChannel*, const ZavoLayerChannel&, int)>& visit)
{
    ZavoLayerChannel info;
    info.infoOnly = true;
    for (int index = NumChannels() - 1; index >= 0; --index) {
        // Spares the walk the cost of adding up a total for "All Channels", which the next test
        // skips anyway.
        info.noTotal = true;
        GetChannelInfo(index, &info, false);
        if (!info.TakesPartInWalks())
            continue;
        // Unlike the "All Channels" numbering, this choice is the caller's alone and does not
        // depend on UseMasterAnimChannel.
        if (!includeDocumentChannels && IsDocumentEntry(info.channelID))
            continue;
        VisitSubChannels(index, info, doc, visit);
    }
}

void ZavoLayer::VisitSubChannels(int index, const ZavoLayerChannel& info, ZavoDoc* doc,
                                 const std::function<void(AnimChannel*, const ZavoLayerChannel&, int sub)>& visit)
{
    for (int sub = 0; sub < info.subChannelCount; ++sub)
        if (AnimChannel* channel = Channel(index, sub, doc, false))
            visit(channel, info, sub);
}
