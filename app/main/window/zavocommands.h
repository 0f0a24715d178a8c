/*
 * Gives each number a name as an inline compile-time constant, so that many sources can include
 * the header, share one definition and use the names as switch labels. An id does its work when it
 * travels on: in zavownd.cpp, SendPanelCommand wraps a command in a PF_Message, the constructor
 * registers for the request notices and StartAutosaveTimer hands SetTimer its tick. Notices, the
 * application menu and device events are negative, the rest positive, in blocks with gaps between
 * them. The compiler accepts two names with one value, so a new id has to be compared with the
 * others by hand.
 */
#pragma once

// Command and message ids of the main window (ZavoWnd) and its main layer:
// menu commands, control messages, timers and notices. The values are part
// of the interface: scripts, key bindings and panels send these numbers.
namespace MainCommand {

// Notices about one open document, carried out as the named command once it is current.
inline constexpr int kRequestSave = -100970;
// The ZavoWnd constructor registers for the six request notices by name, in one list. A new
// request needs an entry there as well as a value here, or the window does not observe it.
inline constexpr int kRequestRevert = -100969;
inline constexpr int kRequestExportAnimation = -100962;
inline constexpr int kRequestExportAnimationAgain = -100961;
inline constexpr int kRequestQueueExport = -100960;
inline constexpr int kRequestBatchExport = -100959;

// Application menu; its Quit is AppMessage::kQuit.
inline constexpr int kPreferences = -1012;
inline constexpr int kAbout = -1011;

// Touch and tablet device events for the current tool.
inline constexpr int kInputDeviceEvent = -1016;

// The main window's own refresh messages; the ones panels and dialogs send
// too are in AppMessage.
inline constexpr int kRedrawOtherViews = 1002;
inline constexpr int kRedrawBackground = 1003;
inline constexpr int kFilesDropped = 1010;

// Playback buttons and timer.
inline constexpr int kPlayRewind = 1101;
inline constexpr int kPlayStepBack = 1102;
inline constexpr int kPlayStop = 1103;
inline constexpr int kPlayOrStop = 1104;
inline constexpr int kPlayStepForward = 1105;
inline constexpr int kPlayJumpToEnd = 1106;
// 1107 carries no name, so the tick does not follow directly on the buttons; a range test for
// those runs from 1101 to kPlayJumpToEnd (1106) and leaves the timer out.
inline constexpr int kPlaybackTick = 1108;

// Window timers and background notices.
inline constexpr int kAutosaveTick = 1501;
inline constexpr int kRunOpenedScript = 1502;
inline constexpr int kFBXExportEnded = 1503;
inline constexpr int kWatchedFileChanged = 1504;

// The main layer's own controls and shortcut-only actions.
inline constexpr int kGoToFrameField = 3001;
inline constexpr int kEndFrameField = 3002;
inline constexpr int kSingleView = 3003;
inline constexpr int kSideBySideView = 3004;
inline constexpr int kOverUnderView = 3005;
inline constexpr int kFourWayView = 3006;
inline constexpr int kNewFrame = 3007;
inline constexpr int kDeleteFrame = 3008;
inline constexpr int kDuplicateFrame = 3009;
inline constexpr int kFrameIntervalField = 3010;
// The View menu has its own id for the curves, kViewShowCurves (3638), so a handler meant to
// answer both has to name both.
inline constexpr int kShowCurvesCheck = 3011;
inline constexpr int kResetTool = 3012;
inline constexpr int kResetAllTools = 3013;
// 3014 and 3015 carry no name. Closing the gap would change the numbers after it, which scripts
// and key bindings send.
inline constexpr int kReloadToolsAndBrushes = 3016;
inline constexpr int kRotateViewLeft = 3017;
inline constexpr int kRotateViewRight = 3018;
inline constexpr int kActivatePreviousTool = 3019;
inline constexpr int kStepBackInterval = 3020;
inline constexpr int kStepForwardInterval = 3021;
inline constexpr int kPasteImage = 3022;

// File menu.
inline constexpr int kFileNew = 3110;
inline constexpr int kFileOpen = 3111;
inline constexpr int kFileClose = 3112;
inline constexpr int kFileCloseAll = 3113;
// For a document that may not be the current one there is the notice kRequestSave, which is
// carried out once that document is current; kRequestRevert stands to kFileRevert in the same way.
inline constexpr int kFileSave = 3114;
inline constexpr int kFileSaveAs = 3115;
inline constexpr int kFileSaveAll = 3116;
inline constexpr int kFileRevert = 3117;
inline constexpr int kFileGatherMedia = 3118;
inline constexpr int kFileExportAsVersion9File = 3119;
inline constexpr int kFileExportAsVersion10File = 3120;
inline constexpr int kFileProjectSettings = 3122;
inline constexpr int kFileShowInFinder = 3123;
inline constexpr int kFileRefreshMedia = 3124;
inline constexpr int kFilePreview = 3125;
inline constexpr int kFilePreviewNoAntialiasing = 3126;
inline constexpr int kFileExportAnimation = 3127;
inline constexpr int kFilePreviewAnimation = 3128;
inline constexpr int kFileExportAnimationWithPreviousSettings = 3129;
inline constexpr int kFileExportFBX = 3131;
inline constexpr int kFileExportSpine = 3132;
inline constexpr int kFileExportOBJ = 3133;
inline constexpr int kFileExportPOV = 3134;
inline constexpr int kFileExportSoundtrack = 3135;
inline constexpr int kFileExportFrameToSVG = 3136;
inline constexpr int kFileZavoExporter = 3139;
inline constexpr int kImportAny = 3140;
inline constexpr int kImportZavoObject = 3141;
inline constexpr int kImportImage = 3142;
inline constexpr int kImportImageSequence = 3143;
inline constexpr int kImportMovie = 3144;
inline constexpr int kImportSVGFile = 3145;
inline constexpr int kImportIllustratorFile = 3146;
inline constexpr int kImportEPSFile = 3147;
inline constexpr int kImportTracingImage = 3148;
inline constexpr int kImportAudioFile = 3149;
inline constexpr int kImport3DModel = 3150;
inline constexpr int kImportKarvexScene = 3151;
// An export id among the imports: a range test from kImportAny (3140) to kImportZavoStyles (3154)
// would take it in, and would miss kImportActions (3160).
inline constexpr int kFileExportStyles = 3153;
inline constexpr int kImportZavoStyles = 3154;
inline constexpr int kFileRemoveCommentsAndTags = 3155;
inline constexpr int kFileOpenContentFolder = 3156;
inline constexpr int kFileNewWorkspace = 3157;
inline constexpr int kBatchExportPaths = 3158;
inline constexpr int kQueueExportPaths = 3159;
inline constexpr int kImportActions = 3160;
// The version cannot be reckoned from the id. Versions 9 and 10 are 3110 plus the version (3119,
// 3120), but the same sum for version 11 gives 3121, not 3161.
inline constexpr int kFileExportAsVersion11File = 3161;
// An id of the File range with no menu item; the window drops it.
inline constexpr int kFileSpare = 3162;
// Follows directly on the recent-file items, whose last id is 3175 + 24 = 3199.
inline constexpr int kFileClearMenu = 3200;
// The recent-file items: kFirstRecentFile + i for the i-th recent file.
inline constexpr int kFirstRecentFile = 3175;
// The index i runs from 0 to 24. With a count of 26 the last item would be 3175 + 25 = 3200, the
// same number as kFileClearMenu, so a longer list needs another place for one of the two.
inline constexpr int kRecentFileCount = 25;

// Edit menu.
inline constexpr int kEditUndo = 3250;
inline constexpr int kEditRedo = 3251;
// Cut to clear (3252 to 3256) is the run that ZavoTimelinePanel::HandleCommand is described as
// taking for its keys. kEditPasteRelative lies inside it, so code that tests the run by its ends
// also meets that id.
inline constexpr int kEditCut = 3252;
inline constexpr int kEditCopy = 3253;
inline constexpr int kEditPaste = 3254;
inline constexpr int kEditPasteRelative = 3255;
inline constexpr int kEditClear = 3256;
inline constexpr int kEditCopyLayer = 3257;
inline constexpr int kEditPasteLayer = 3258;
inline constexpr int kEditNormalizeLayerScale = 3259;
inline constexpr int kEditResetLayerScaleNormalization = 3260;
inline constexpr int kEditSelectAll = 3261;
inline constexpr int kEditSelectNone = 3262;
inline constexpr int kEditSelectInverse = 3263;
inline constexpr int kEditSelectConnected = 3264;
inline constexpr int kLockCurrentLayer = 3265;
inline constexpr int kUnlockCurrentLayer = 3266;
inline constexpr int kEditKeyBindings = 3267;

// Draw menu.
inline constexpr int kDrawInsertText = 3280;
inline constexpr int kDrawSnapToGrid = 3281;
inline constexpr int kDrawResetLineWidth = 3282;
inline constexpr int kDrawRandomLineWidth = 3283;
inline constexpr int kDrawPeak = 3284;
inline constexpr int kDrawSmooth = 3285;
inline constexpr int kDrawRaiseShape = 3286;
inline constexpr int kDrawLowerShape = 3287;
inline constexpr int kDrawRaiseToFront = 3288;
inline constexpr int kDrawLowerToBack = 3289;
inline constexpr int kDrawTraceImage = 3290;
inline constexpr int kDrawCreateSmartWarpLayer = 3291;
inline constexpr int kDrawTriangulate2DMesh = 3292;
inline constexpr int kDrawHideSelectedPoints = 3293;
inline constexpr int kDrawShowAllPoints = 3294;
// The two shape ids (3295, 3296) sit between the points' hide and show (3293, 3294) and their
// freeze and reset (3297 to 3301), so a range over the point commands would include them.
inline constexpr int kDrawHideShape = 3295;
inline constexpr int kDrawShowAllShapes = 3296;
inline constexpr int kDrawFreezePoints = 3297;
inline constexpr int kDrawFreezeSelectedPoints = 3298;
inline constexpr int kDrawFreezeVisiblePoints = 3299;
inline constexpr int kDrawResetPoints = 3300;
inline constexpr int kDrawResetAllPoints = 3301;

// Bone menu.
inline constexpr int kBoneReleasePoints = 3320;
inline constexpr int kBoneFlexiBindPoints = 3322;
inline constexpr int kBoneReleaseLayer = 3323;
inline constexpr int kBoneFlexiBindLayer = 3324;
inline constexpr int kBoneReleaseLayerAndPoints = 3325;
// The choices for selected and for all bones are 3326 and 3328. The smooth joint command has the
// number between them, so the two are not a run.
inline constexpr int kBoneUseSelectedBonesForFlexiBinding = 3326;
inline constexpr int kBoneCreateSmoothJointForBonePair = 3327;
inline constexpr int kBoneUseAllBonesForFlexiBinding = 3328;
inline constexpr int kBoneResetAllBoneRigging = 3329;
inline constexpr int kBoneHideControlledBones = 3330;
inline constexpr int kBoneTrackBoneToVideo = 3331;
inline constexpr int kBoneMakeSmartBoneDial = 3332;
inline constexpr int kBoneHideSelectedBones = 3333;
inline constexpr int kBoneShowAllBones = 3334;
inline constexpr int kBoneHideShowShyBones = 3335;
inline constexpr int kBoneFreezePose = 3336;
inline constexpr int kBoneFreezeSelectedBones = 3337;
inline constexpr int kBoneFreezeVisibleBones = 3338;
inline constexpr int kBoneResetBone = 3339;
inline constexpr int kBoneResetAllBones = 3340;
inline constexpr int kBoneEnableAllKestrianBones = 3341;
inline constexpr int kBoneDisableAllKestrianBones = 3342;

// Animation menu.
inline constexpr int kAnimationAllowFrameSkipping = 3360;
inline constexpr int kAnimationEnableBoneDynamics = 3361;
inline constexpr int kAnimationResetAllChannels = 3362;
inline constexpr int kAnimationSetLayerStartTime = 3363;
inline constexpr int kAnimationAlignLayerWithCamera = 3364;
// One of the ids the timeline panel's HandleCommand is described as taking under its MainCommand
// name.
inline constexpr int kAnimationSelectAllKeyframes = 3365;
inline constexpr int kAnimationRescaleKeyframes = 3366;
inline constexpr int kAnimationCopyCurrentFrame = 3367;
inline constexpr int kAnimationAddKeyframe = 3368;
// The timeline panel's interface names TimelineCommand::kAutoFreezeKeys for auto-freeze, not this
// id, so the two names have to be kept matched wherever the command is passed on.
inline constexpr int kAnimationAutoFreezeKeyframes = 3369;
// Eight ids in two groups of four, both ordered whole, after, before and at the current frame. The
// document's id is the layer's plus 4: before the current frame is 3372 for the layer and 3376 for
// the document. Inserting an id in one group breaks that relation.
inline constexpr int kClearAnimationFromLayer = 3370;
inline constexpr int kClearAnimationFromLayerAfterCurrentFrame = 3371;
inline constexpr int kClearAnimationFromLayerBeforeCurrentFrame = 3372;
inline constexpr int kClearAnimationFromLayerAtCurrentFrame = 3373;
inline constexpr int kClearAnimationFromDocument = 3374;
inline constexpr int kClearAnimationFromDocumentAfterCurrentFrame = 3375;
inline constexpr int kClearAnimationFromDocumentBeforeCurrentFrame = 3376;
inline constexpr int kClearAnimationFromDocumentAtCurrentFrame = 3377;
inline constexpr int kAnimationUnMuteAllChannels = 3378;
inline constexpr int kAnimationMarkCurrentFrame = 3379;
inline constexpr int kAnimationMarkFrameRange = 3380;
inline constexpr int kAnimationDuplicateMarkedFrames = 3381;
inline constexpr int kAnimationConsolidateLayerChannels = 3382;
inline constexpr int kAnimationTrackLayerToVideo = 3383;
inline constexpr int kAnimationNudgePhysicsObject = 3384;
// Ids of the Animation range with no menu item; they go on to the window.
inline constexpr int kAnimationSpareA = 3385;
inline constexpr int kAnimationSpareB = 3386;
inline constexpr int kAnimationMuteAudio = 3387;
// The spare ids are not a block: a range from kAnimationSpareA (3385) to this one (3388) would
// also catch kAnimationMuteAudio (3387).
inline constexpr int kAnimationSpareC = 3388;
inline constexpr int kAnimationRestartAudioTrack = 3389;
inline constexpr int kAnimationAudioLevel = 3390;
inline constexpr int kAnimationRestartMovie = 3391;

// Scripts menu.
inline constexpr int kScriptsInstallScript = 3597;
inline constexpr int kScriptsOtherPopularScripts = 3598;
inline constexpr int kScriptsScriptingDocumentation = 3599;

// View menu.
inline constexpr int kViewShowDocumentTabs = 3620;
inline constexpr int kViewReset = 3621;
inline constexpr int kViewZoomIn = 3622;
inline constexpr int kViewZoomOut = 3623;
inline constexpr int kViewDirectionCamera = 3624;
// From here to kViewDirectionLeft, opposite sides are three apart: front 3625 and back 3628, top
// 3626 and bottom 3629, right 3627 and left 3630. The camera, 3624, stands before the six and has
// no opposite.
inline constexpr int kViewDirectionFront = 3625;
inline constexpr int kViewDirectionTop = 3626;
inline constexpr int kViewDirectionRight = 3627;
inline constexpr int kViewDirectionBack = 3628;
inline constexpr int kViewDirectionBottom = 3629;
inline constexpr int kViewDirectionLeft = 3630;
inline constexpr int kViewEnableGrid = 3631;
inline constexpr int kViewGridSettings = 3632;
inline constexpr int kViewDisableGridSnapping = 3633;
inline constexpr int kViewVideoSafeZones = 3634;
inline constexpr int kViewShowOutputOnly = 3635;
inline constexpr int kViewSelectTracingImage = 3636;
inline constexpr int kViewShowTracingImage = 3637;
inline constexpr int kViewShowCurves = 3638;
inline constexpr int kViewAutoHideCurves = 3639;
inline constexpr int kViewFadeUnselectedLayers = 3640;
inline constexpr int kViewActiveSwitchLayerOnly = 3641;
inline constexpr int kViewDesignMode = 3642;
inline constexpr int kViewFBXPreviewMode = 3643;
inline constexpr int kViewStereo = 3644;
inline constexpr int kViewShowTimelineOptionsToolbar = 3645;
inline constexpr int kViewTimelineChannels = 3646;
// Here too the timeline panel's interface lists an id of its own,
// TimelineCommand::kEnableOnionSkins, as it does kTimelineChannelsDialog for the channels; the
// options toolbar is listed under its MainCommand id.
inline constexpr int kViewEnableOnionSkins = 3647;
inline constexpr int kViewShowPlayViewControls = 3648;
inline constexpr int kSmartMagnify = 3649;
inline constexpr int kViewShow3DAxes = 3650;
inline constexpr int kViewShowRuleOfThirds = 3651;
inline constexpr int kViewZoomToLayer = 3652;
inline constexpr int kViewZoomToSelection = 3653;
inline constexpr int kViewReturnToMainline = 3654;

// Window menu.
inline constexpr int kWindowDockingTools = 3670;
inline constexpr int kWindowDockingLayers = 3671;
inline constexpr int kWindowDockingTimeline = 3672;
inline constexpr int kWindowDockingStyle = 3673;
inline constexpr int kWindowDockingActions = 3674;
inline constexpr int kWindowLibrary = 3675;
inline constexpr int kWindowAudioRecording = 3676;
// An id of the Window range with no menu item; the window drops it.
inline constexpr int kWindowSpare = 3677;
inline constexpr int kWindowCharacterWizard = 3678;
inline constexpr int kWindowLayerSettings = 3679;
inline constexpr int kWindowBlendMorphs = 3680;
inline constexpr int kToggleDocumentTabs = 3681;
inline constexpr int kWindowDockingKeyframe = 3682;
inline constexpr int kWindowToggleSecondaryWindows = 3683;
// The plain ids have no fixed distance from their docking counterparts. Tools, layers, timeline
// and style are 14 higher (3670 and 3684), actions 18 (3674 and 3692), keyframe 7 (3682 and 3689)
// and layer comps 1 (3690 and 3691), so each pair has to be matched by name.
inline constexpr int kWindowTools = 3684;
inline constexpr int kWindowLayers = 3685;
inline constexpr int kWindowTimeline = 3686;
inline constexpr int kWindowStyle = 3687;
inline constexpr int kWindowSwitchSelection = 3688;
inline constexpr int kWindowKeyframe = 3689;
inline constexpr int kWindowDockingLayerComps = 3690;
inline constexpr int kWindowLayerComps = 3691;
inline constexpr int kWindowActions = 3692;
inline constexpr int kLuaConsole = 3693;

// Help menu.
inline constexpr int kHelpHelp = 3720;
inline constexpr int kHelpAboutScripts = 3721;
inline constexpr int kHelpBuyContent = 3722;
inline constexpr int kHelpCheckForUpdates = 3723;
inline constexpr int kHelpOnlineTutorials = 3725;
inline constexpr int kHelpWelcomeScreen = 3726;
inline constexpr int kHelpDownloadBonusContentPack = 3729;
inline constexpr int kHelpOnlineVideoGallery = 3730;
// Lies inside the Help numbers without the kHelp prefix, so a search for that prefix does not find
// every id of the block.
inline constexpr int kBuildLuaDocs = 3731;
inline constexpr int kHelpTutorials = 3732;
inline constexpr int kHelpTechnicalSupport = 3734;
inline constexpr int kHelpShowAutosaveFiles = 3735;
inline constexpr int kHelpCommunityForums = 3736;

// Developer and test menus.
inline constexpr int kTestRoundtripThisDocument = 3760;
inline constexpr int kTestRoundtrip = 3761;
inline constexpr int kTestRoundtripFolder = 3762;
inline constexpr int kTestRoundtripRecurseFolder = 3763;
inline constexpr int kTestLoadSaveThisDocument = 3764;
inline constexpr int kTestLoadSaveNewFormat = 3765;
inline constexpr int kTestLoadSaveNewFormatFolder = 3766;
inline constexpr int kTestLoadSaveNewFormatRecurseFolder = 3767;
inline constexpr int kConvertToCompressed = 3768;
inline constexpr int kConvertToProject = 3769;
inline constexpr int kConvertToLegacy = 3770;
inline constexpr int kConvertToJSON = 3771;
inline constexpr int kConvertJSONToCompressed = 3772;
// The numbers jump from 3772 to 3800 here; one range over both parts would include 27 values
// without a name.
inline constexpr int kDoTest = 3800;
inline constexpr int kTestCopyFileAsync = 3801;
inline constexpr int kTestSmartAlerts = 3802;
inline constexpr int kDirtyDocument = 3803;
inline constexpr int kTableDemo = 3804;
// Despite its kFile prefix it lies outside the File numbers, so a range test on those misses it.
// It is also distinct from kBatchExportPaths (3158) and the notice kRequestBatchExport.
inline constexpr int kFileBatchExport = 3805;

// Alerts of a failed 3D figure import.
inline constexpr int kKarvexImportFailed = 3841;
// The two alerts are 3841 and 3842; the next number in use is the Library button's, 3870.
inline constexpr int kKarvexVersionNotSupported = 3842;

// The Library button of the tool options bar.
inline constexpr int kLibraryButton = 3870;

}  // namespace MainCommand
