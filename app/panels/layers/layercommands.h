#pragma once

// The commands of the layers panel, its menus and its rows.
namespace LayerCommand {
inline constexpr int kLayerSettings = 5000;
inline constexpr int kCloseLayerSettings = 5001;
inline constexpr int kUpdateLayerReferences = 5002;
inline constexpr int kToggleLayerComps = 5003;
inline constexpr int kHideLayerComps = 5004;
inline constexpr int kToggleLayerCompsFromWindowMenu = 5005;
inline constexpr int kToggleLayerCompsDocking = 5006;
inline constexpr int kNewLayerButton = 5010;
inline constexpr int kDuplicateLayer = 5011;
inline constexpr int kReferenceLayer = 5012;
inline constexpr int kDeleteLayer = 5013;
inline constexpr int kConvertToBone = 5014;
inline constexpr int kConvertToSwitch = 5015;
inline constexpr int kLayerCompsMenu = 5016;
inline constexpr int kNewVectorLayer = 5017;
inline constexpr int kNewImageLayer = 5018;
inline constexpr int kNewGroupLayer = 5019;
inline constexpr int kNewBoneLayer = 5020;
inline constexpr int kNewSwitchLayer = 5021;
inline constexpr int kNewFrameByFrameLayer = 5022;
inline constexpr int kNewParticleLayer = 5023;
inline constexpr int kNew3DLayer = 5024;
inline constexpr int kNewNoteLayer = 5025;
inline constexpr int kNewAudioLayer = 5026;
inline constexpr int kNewPatchLayer = 5027;
inline constexpr int kNewTextLayer = 5028;
inline constexpr int kGroupWithSelection = 5029;
inline constexpr int kRenameComp = 5031;
inline constexpr int kNewComp = 5032;
inline constexpr int kUpdateComp = 5033;
inline constexpr int kDeleteComp = 5034;
// The comp actions, in the order of their index for ZavoDoc::ApplyLayerComp.
inline constexpr int kShowComp = 5035;
inline constexpr int kHideComp = 5036;
inline constexpr int kExposeComp = 5037;
inline constexpr int kShowCompTimeline = 5038;
inline constexpr int kCompTimelineOff = 5039;
inline constexpr int kExposeCompTimeline = 5040;
inline constexpr int kShowAllLayers = 5041;
inline constexpr int kHideAllLayers = 5042;
inline constexpr int kConvertToVector = 5043;
inline constexpr int kExportWAV = 5044;
// The masking menu: the group's mask, then the layer's masking modes from
// kFirstLayerMaskingMode on.
inline constexpr int kNoGroupMask = 5045;
inline constexpr int kGroupMaskRevealAll = 5046;
inline constexpr int kGroupMaskHideAll = 5047;
inline constexpr int kFirstLayerMaskingMode = 5048;
inline constexpr int kLocateOriginalLayer = 5068;
inline constexpr int kBreakLayerReference = 5069;
inline constexpr int kResyncAllChannels = 5070;
inline constexpr int kActivatePreviousSwitchChild = 5071;
inline constexpr int kActivateNextSwitchChild = 5072;
// A press on a row's visibility control, and one with Option (solo).
inline constexpr int kVisibilityClick = 5073;
inline constexpr int kVisibilitySoloClick = 5074;
inline constexpr int kLabelClicked = 5075;
inline constexpr int kQuickSettingsForLayer = 5076;
inline constexpr int kNoFilter = 5077;
inline constexpr int kNameContains = 5078;
inline constexpr int kGroupNameContains = 5079;
inline constexpr int kCompNameContains = 5080;
inline constexpr int kKindContains = 5081;
inline constexpr int kLabelColorIs = 5082;
inline constexpr int kVisibilityIs = 5083;
inline constexpr int kTimelineVisibilityIs = 5084;
inline constexpr int kTagsContain = 5085;
inline constexpr int kCommentsContain = 5086;
inline constexpr int kSortToggle = 5087;
inline constexpr int kHideBoneGroupLayers = 5088;
// The filter value pop-ups' items: visibility, timeline visibility, label colours.
inline constexpr int kIsVisible = 5090;
inline constexpr int kIsNotVisible = 5091;
inline constexpr int kIsOrIsNotVisible = 5092;
inline constexpr int kTimelineIsVisible = 5093;
inline constexpr int kTimelineIsNotVisible = 5094;
inline constexpr int kTimelineIsOrIsNotVisible = 5095;
inline constexpr int kFirstLabelFilterColor = 5096;  // one per label colour, to 5107
inline constexpr int kLastLabelFilterColor = 5107;
inline constexpr int kAnyLabelColor = 5108;
inline constexpr int kColumnMenu = 5109;
// The column menu's items.
inline constexpr int kNameColumn = 5110;
inline constexpr int kKindColumn = 5111;
inline constexpr int kVisibilityColumn = 5112;
inline constexpr int kLabelColumn = 5113;
inline constexpr int kQuickSettingsColumn = 5114;
inline constexpr int kTagsColumn = 5115;
inline constexpr int kCommentsColumn = 5116;
inline constexpr int kTimelineVisibilityColumn = 5117;
// The context menu's "Layer Comps" heading.
inline constexpr int kLayerCompsHeading = 5118;
inline constexpr int kToggleSelectionInComp = 5119;
inline constexpr int kRenameTimer = 5120;
inline constexpr int kRevealLayerInUnfilteredList = 5121;
inline constexpr int kRevealSourceMedia = 5122;
inline constexpr int kOpenSourceMedia = 5123;
inline constexpr int kAddTags = 5124;
inline constexpr int kRemoveTags = 5125;
inline constexpr int kEditTags = 5126;
inline constexpr int kEditComments = 5127;
inline constexpr int kNewImageSequence = 5128;
inline constexpr int kMakeActiveChild = 5129;
inline constexpr int kSelectGroupLayers = 5134;
inline constexpr int kSelectBoneLayers = 5135;
inline constexpr int kSelectFrameByFrameLayers = 5136;
inline constexpr int kSelectSwitchLayers = 5137;
// The comp menu: rename, update, delete, then the comp actions.
inline constexpr int kFirstCompCommand = 5031;
inline constexpr int kCompCommandCount = 10;
// The masking menu.
inline constexpr int kFirstMaskingItem = 5045;
inline constexpr int kMaskingItemCount = 11;
// The label colour menu.
inline constexpr int kFirstLabelColor = 5056;
inline constexpr int kLabelColorCount = 12;
// The filter-kind menu.
inline constexpr int kFirstFilterKind = 5077;
inline constexpr int kFilterKindCount = 10;
// The filter value pop-ups.
inline constexpr int kFirstFilterValue = 5089;
inline constexpr int kFilterValueCount = 20;
// The column menu, one item per column in the order of the column ids.
inline constexpr int kFirstColumnItem = 5110;
inline constexpr int kColumnItemCount = 8;
// The context menu's select-children-of-type items.
inline constexpr int kFirstSelectChildrenOfType = 5132;
inline constexpr int kSelectChildrenOfTypeCount = 12;
// One item per child of a switch layer.
inline constexpr int kFirstSwitchValue = 5144;
inline constexpr int kSwitchValueCount = 200;
}  // namespace LayerCommand
