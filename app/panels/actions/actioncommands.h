/*
 * Gives the actions panel, its list and the keyframe panel one shared set of message identifiers.
 * The two groups use separate ranges, from 5201 and from 20900, so a handler can tell them apart
 * by number alone.
 */
#pragma once

// The commands of the actions panel and its list.
namespace ActionCommand {
inline constexpr int kNewAction = 5201;
inline constexpr int kInsertReference = 5202;
inline constexpr int kInsertCopy = 5203;
inline constexpr int kDelete = 5204;
inline constexpr int kActivate = 5205;
inline constexpr int kFilterTabs = 5206;
// ActionList sends this on each list message, ahead of the activation that a double click adds.
inline constexpr int kUpdateButtons = 5207;
inline constexpr int kRename = 5209;
inline constexpr int kSort = 5210;
inline constexpr int kFilter = 5211;
inline constexpr int kExport = 5214;
inline constexpr int kImportPaths = 5215;
inline constexpr int kOpenAction = 5216;
inline constexpr int kConvertToRelative = 5217;
inline constexpr int kRemoveExternalConnection = 5218;
// ActionList passes this on without first restoring the rows its menu was opened on.
inline constexpr int kMainline = 5219;
}  // namespace ActionCommand

// The controls of the keyframe panel.
namespace KeyframeCommand {
inline constexpr int kPreviousKeyframe = 20900;
inline constexpr int kNextKeyframe = 20901;
inline constexpr int kInterval = 20902;
inline constexpr int kHold = 20903;
inline constexpr int kNoisyAmplitude = 20904;
inline constexpr int kNoisyScale = 20905;
inline constexpr int kBounceCount = 20906;
inline constexpr int kBounceScale = 20907;
inline constexpr int kElasticCount = 20908;
inline constexpr int kElasticScale = 20909;
inline constexpr int kCycleRelativeFrames = 20910;
inline constexpr int kCycleAbsoluteFrame = 20911;
inline constexpr int kAdditiveCycle = 20912;
inline constexpr int kStagger = 20913;
inline constexpr int kCycleAbsolute = 20914;
inline constexpr int kCycleRelative = 20915;
inline constexpr int kBackwards = 20916;
// The interpolation mode menu.
inline constexpr int kFirstMode = 20918;
// Counted from kFirstMode, eleven modes take 20918 through 20928, so a new control needs a number
// outside that span.
inline constexpr int kModeCount = 11;
}  // namespace KeyframeCommand
