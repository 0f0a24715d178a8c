#pragma once

// The commands of the timeline, its toolbar, menus and onion-skin pop-up.
namespace TimelineCommand {
inline constexpr int kRefreshSelectedChannels = 1009;
inline constexpr int kEnableOnionSkins = 7002;
inline constexpr int kOnionOutlinesOnly = 7003;
inline constexpr int kOnionRelativeFrames = 7004;
inline constexpr int kOnionSelectedLayerOnly = 7005;
inline constexpr int kOnionDrawBehind = 7006;
inline constexpr int kClearAllMarkers = 7007;
// The toolbar's motion-graph fields.
inline constexpr int kScaleField = 7008;
inline constexpr int kCenterField = 7009;
inline constexpr int kAutoZoom = 7010;
inline constexpr int kFrameScrolled = 7011;
inline constexpr int kVerticalScrolled = 7012;
inline constexpr int kAutoFreezeKeys = 7014;
inline constexpr int kAddMarker = 7015;
inline constexpr int kShowOptionsToolbar = 7016;
inline constexpr int kHideOptionsToolbar = 7017;
inline constexpr int kToolbarPopup = 7018;
// The keyframe panel, which the timeline asks its window to show, close or dock.
inline constexpr int kShowKeyframePanel = 7019;
inline constexpr int kToggleKeyframePanel = 7020;
inline constexpr int kSyncChannelToOriginal = 7021;
inline constexpr int kMuteChannel = 7022;
inline constexpr int kConsolidateChannels = 7023;
inline constexpr int kSeparateDimensions = 7024;
inline constexpr int kTimelineChannelsDialog = 7025;
inline constexpr int kZoomOut = 7026;
inline constexpr int kZoomIn = 7027;
inline constexpr int kAddKeyframe = 7028;
inline constexpr int kStagger = 7029;
inline constexpr int kHold = 7030;
inline constexpr int kSelectKeysToRight = 7031;
inline constexpr int kSmooth = 7032;
inline constexpr int kEaseInOut = 7033;
inline constexpr int kLinear = 7034;
inline constexpr int kStep = 7035;
inline constexpr int kNoisy = 7036;
inline constexpr int kCycle = 7037;
inline constexpr int kEaseIn = 7038;
inline constexpr int kEaseOut = 7039;
inline constexpr int kBezier = 7040;
inline constexpr int kBounce = 7041;
inline constexpr int kElastic = 7042;
inline constexpr int kCopyPreviousKey = 7070;
inline constexpr int kCustomInterval = 7086;
inline constexpr int kGraphPanUp = 7110;
inline constexpr int kGraphPanDown = 7111;
inline constexpr int kGraphZoomIn = 7112;
inline constexpr int kGraphZoomOut = 7113;
inline constexpr int kGraphAutoZoom = 7114;
inline constexpr int kChannelsMode = 7115;
inline constexpr int kSequencerMode = 7116;
inline constexpr int kMotionGraphMode = 7117;
inline constexpr int kRefreshPalette = 7120;
inline constexpr int kDockOrFloatKeyframePanel = 7121;
// The label colour menu, "none" first.
inline constexpr int kFirstLabel = 7045;
inline constexpr int kLabelCount = 12;
// The default interpolation menu.
inline constexpr int kFirstDefaultInterp = 7060;
inline constexpr int kDefaultInterpCount = 10;
// The default interval menu sends the base plus the interval.
inline constexpr int kDefaultIntervalBase = 7070;
// The interval menu sends the base plus the interval.
inline constexpr int kIntervalBase = 7079;
inline constexpr int kIntervalChoices = 6;
}  // namespace TimelineCommand
