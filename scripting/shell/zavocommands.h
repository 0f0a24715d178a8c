/*
 * Turns one table into compile-time constants. Each entry gives a namespace, a name and a value to
 * whatever macro is passed as X: here one that defines the constant, in zavocommands.cpp one that
 * lists the values for the check. Some entries are only the first id of a run, such as the recent
 * files or the label colours; the namespaces after the table say how long these runs are and where
 * menus begin. The check sees the values in the table alone, so the unnamed ids inside a run must
 * be compared with their neighbours by hand when a base or a count changes.
 */
#pragma once
#include "zavomessageids.h"

// The application's command, message and notice ids: the main window's menu
// commands, the messages windows, panels and dialogs send each other, the
// notices they post, and the commands of each panel. Every id is defined once,
// here, in one table, whose namespace says who takes it. A panel's command it
// does not handle travels on to the main window, so the ids of all the
// application's namespaces, the model's and the framework's never share a
// value (checked in zavocommands.cpp). The values are part of the interface:
// scripts, key bindings and stored menus send these numbers. The table lives
// in the script library because scripts and the canvas view post these
// commands too.
#define ZAVO_COMMAND_TABLE(X)                                                                                        \
    /* Messages the windows, panels, dialogs and scripts send each other. */                                         \
    X(AppMessage, kRefreshMainLayer, 1000)                                                                           \
    X(AppMessage, kRedrawViews, 1001)                                                                                \
    X(AppMessage, kCurrentFrameChanged, 1004)                                                                        \
    X(AppMessage, kCurrentLayerChanged, 1005)                                                                        \
    X(AppMessage, kRefreshPanels, 1006)                                                                              \
    X(AppMessage, kRefreshKeys, 1007)                                                                                \
    X(AppMessage, kFocusViewport, 1008)                                                                              \
    X(AppMessage, kRefreshLayersPanel, 1014)                                                                         \
    X(AppMessage, kPreviousKeyframe, 1100)                                                                           \
    X(AppMessage, kNextKeyframe, 1107)                                                                               \
    X(AppMessage, kPreviousSelectedKeyframe, 1109)                                                                   \
    X(AppMessage, kNextSelectedKeyframe, 1110)                                                                       \
    X(AppMessage, kPreviousMarker, 1111)                                                                             \
    X(AppMessage, kNextMarker, 1112)                                                                                 \
    /* To the application object: asks for the user content folder, or (with "ask") offers to make it. */            \
    X(AppMessage, kAskForContentFolder, 1011)                                                                        \
    /* Notices posted through the notification centre. */                                                            \
    X(AppNotice, kDocumentClosed, -100971)                                                                           \
    X(AppNotice, kTitleChanged, -100972)                                                                             \
    X(AppNotice, kDocumentActivated, -100973)                                                                        \
    X(AppNotice, kKeyBindingsChanged, -100975)                                                                       \
    X(AppNotice, kUserContentFolderChanged, -100992)                                                                 \
    X(AppNotice, kCommandsRefreshed, -100995)                                                                        \
    X(AppNotice, kDocumentChanged, -100999)                                                                          \
    /* The export defaults were changed in the export settings. */                                                   \
    X(AppNotice, kExportDefaultsChanged, -100957)                                                                    \
    /* The timeline or the keyframe panel changed which keys are selected. */                                        \
    X(AppNotice, kKeySelectionChanged, -100965)                                                                      \
    /* The layers panel duplicated a layer. */                                                                       \
    X(AppNotice, kLayerDuplicated, -100966)                                                                          \
    /* The layers panel changed how many layers are selected. */                                                     \
    X(AppNotice, kSelectionCountChanged, -100974)                                                                    \
    /* A layer's settings changed (the layer under "ZavoLayer"). */                                                  \
    X(AppNotice, kLayerSettingsChanged, -100987)                                                                     \
    /* The main window (ZavoWnd) and its main layer: menu commands, control messages, timers. */                     \
    /* Notices about one open document, carried out as the named command once it is current. */                      \
    X(MainCommand, kRequestSave, -100970)                                                                            \
    X(MainCommand, kRequestRevert, -100969)                                                                          \
    X(MainCommand, kRequestExportAnimation, -100962)                                                                 \
    X(MainCommand, kRequestExportAnimationAgain, -100961)                                                            \
    X(MainCommand, kRequestQueueExport, -100960)                                                                     \
    X(MainCommand, kRequestBatchExport, -100959)                                                                     \
    /* The main window's own refresh messages; the ones panels and dialogs send too are in AppMessage. */            \
    X(MainCommand, kRedrawOtherViews, 1002)                                                                          \
    X(MainCommand, kRedrawBackground, 1003)                                                                          \
    X(MainCommand, kFilesDropped, 1010)                                                                              \
    /* Playback buttons and timer. */                                                                                \
    X(MainCommand, kPlayRewind, 1101)                                                                                \
    X(MainCommand, kPlayStepBack, 1102)                                                                              \
    X(MainCommand, kPlayStop, 1103)                                                                                  \
    X(MainCommand, kPlayOrStop, 1104)                                                                                \
    X(MainCommand, kPlayStepForward, 1105)                                                                           \
    X(MainCommand, kPlayJumpToEnd, 1106)                                                                             \
    X(MainCommand, kPlaybackTick, 1108)                                                                              \
    /* Window timers and background notices. */                                                                      \
    X(MainCommand, kAutosaveTick, 1501)                                                                              \
    X(MainCommand, kRunOpenedScript, 1502)                                                                           \
    X(MainCommand, kFBXExportEnded, 1503)                                                                            \
    X(MainCommand, kWatchedFileChanged, 1504)                                                                        \
    /* The main layer's own controls and shortcut-only actions. */                                                   \
    X(MainCommand, kGoToFrameField, 3001)                                                                            \
    X(MainCommand, kEndFrameField, 3002)                                                                             \
    X(MainCommand, kSingleView, 3003)                                                                                \
    X(MainCommand, kSideBySideView, 3004)                                                                            \
    X(MainCommand, kOverUnderView, 3005)                                                                             \
    X(MainCommand, kFourWayView, 3006)                                                                               \
    X(MainCommand, kNewFrame, 3007)                                                                                  \
    X(MainCommand, kDeleteFrame, 3008)                                                                               \
    X(MainCommand, kDuplicateFrame, 3009)                                                                            \
    X(MainCommand, kFrameIntervalField, 3010)                                                                        \
    X(MainCommand, kShowCurvesCheck, 3011)                                                                           \
    X(MainCommand, kResetTool, 3012)                                                                                 \
    X(MainCommand, kResetAllTools, 3013)                                                                             \
    X(MainCommand, kSwitchBeginnerMode, 3014)                                                                        \
    X(MainCommand, kReloadToolsAndBrushes, 3016)                                                                     \
    X(MainCommand, kRotateViewLeft, 3017)                                                                            \
    X(MainCommand, kRotateViewRight, 3018)                                                                           \
    X(MainCommand, kActivatePreviousTool, 3019)                                                                      \
    X(MainCommand, kStepBackInterval, 3020)                                                                          \
    X(MainCommand, kStepForwardInterval, 3021)                                                                       \
    X(MainCommand, kPasteImage, 3022)                                                                                \
    /* File menu. */                                                                                                 \
    X(MainCommand, kFileNew, 3110)                                                                                   \
    X(MainCommand, kFileClose, 3112)                                                                                 \
    X(MainCommand, kFileCloseAll, 3113)                                                                              \
    X(MainCommand, kFileSave, 3114)                                                                                  \
    X(MainCommand, kFileSaveAs, 3115)                                                                                \
    X(MainCommand, kFileSaveAll, 3116)                                                                               \
    X(MainCommand, kFileRevert, 3117)                                                                                \
    X(MainCommand, kFileGatherMedia, 3118)                                                                           \
    X(MainCommand, kFileExportAsVersion9File, 3119)                                                                  \
    X(MainCommand, kFileExportAsVersion10File, 3120)                                                                 \
    X(MainCommand, kFileProjectSettings, 3122)                                                                       \
    X(MainCommand, kFileShowInFinder, 3123)                                                                          \
    X(MainCommand, kFileRefreshMedia, 3124)                                                                          \
    X(MainCommand, kFilePreview, 3125)                                                                               \
    X(MainCommand, kFilePreviewNoAntialiasing, 3126)                                                                 \
    X(MainCommand, kFileExportAnimation, 3127)                                                                       \
    X(MainCommand, kFilePreviewAnimation, 3128)                                                                      \
    X(MainCommand, kFileExportAnimationWithPreviousSettings, 3129)                                                   \
    X(MainCommand, kFileExportFBX, 3131)                                                                             \
    X(MainCommand, kFileExportSpine, 3132)                                                                           \
    X(MainCommand, kFileExportOBJ, 3133)                                                                             \
    X(MainCommand, kFileExportPOV, 3134)                                                                             \
    X(MainCommand, kFileExportSoundtrack, 3135)                                                                      \
    X(MainCommand, kFileExportFrameToSVG, 3136)                                                                      \
    X(MainCommand, kFileZavoExporter, 3139)                                                                          \
    X(MainCommand, kImportAny, 3140)                                                                                 \
    X(MainCommand, kImportZavoObject, 3141)                                                                          \
    X(MainCommand, kImportImage, 3142)                                                                               \
    X(MainCommand, kImportImageSequence, 3143)                                                                       \
    X(MainCommand, kImportMovie, 3144)                                                                               \
    X(MainCommand, kImportSVGFile, 3145)                                                                             \
    X(MainCommand, kImportIllustratorFile, 3146)                                                                     \
    X(MainCommand, kImportEPSFile, 3147)                                                                             \
    X(MainCommand, kImportTracingImage, 3148)                                                                        \
    X(MainCommand, kImportAudioFile, 3149)                                                                           \
    X(MainCommand, kImport3DModel, 3150)                                                                             \
    X(MainCommand, kImportKarvexScene, 3151)                                                                         \
    X(MainCommand, kFileExportStyles, 3153)                                                                          \
    X(MainCommand, kImportZavoStyles, 3154)                                                                          \
    X(MainCommand, kFileRemoveCommentsAndTags, 3155)                                                                 \
    X(MainCommand, kFileOpenContentFolder, 3156)                                                                     \
    X(MainCommand, kFileNewWorkspace, 3157)                                                                          \
    X(MainCommand, kBatchExportPaths, 3158)                                                                          \
    X(MainCommand, kQueueExportPaths, 3159)                                                                          \
    X(MainCommand, kImportActions, 3160)                                                                             \
    X(MainCommand, kFileExportAsVersion11File, 3161)                                                                 \
    /* An id of the File range with no menu item; the window drops it. */                                            \
    X(MainCommand, kFileSpare, 3162)                                                                                 \
    X(MainCommand, kFileClearMenu, 3200)                                                                             \
    /* The recent-file items: kFirstRecentFile + i for the i-th recent file. */                                      \
    X(MainCommand, kFirstRecentFile, 3175)                                                                           \
    /* Edit menu. */                                                                                                 \
    X(MainCommand, kEditUndo, 3250)                                                                                  \
    X(MainCommand, kEditRedo, 3251)                                                                                  \
    X(MainCommand, kEditCut, 3252)                                                                                   \
    X(MainCommand, kEditCopy, 3253)                                                                                  \
    X(MainCommand, kEditPaste, 3254)                                                                                 \
    X(MainCommand, kEditPasteRelative, 3255)                                                                         \
    X(MainCommand, kEditClear, 3256)                                                                                 \
    X(MainCommand, kEditCopyLayer, 3257)                                                                             \
    X(MainCommand, kEditPasteLayer, 3258)                                                                            \
    X(MainCommand, kEditNormalizeLayerScale, 3259)                                                                   \
    X(MainCommand, kEditResetLayerScaleNormalization, 3260)                                                          \
    X(MainCommand, kEditSelectNone, 3262)                                                                            \
    X(MainCommand, kEditSelectInverse, 3263)                                                                         \
    X(MainCommand, kEditSelectConnected, 3264)                                                                       \
    X(MainCommand, kLockCurrentLayer, 3265)                                                                          \
    X(MainCommand, kUnlockCurrentLayer, 3266)                                                                        \
    X(MainCommand, kEditKeyBindings, 3267)                                                                           \
    /* Draw menu. */                                                                                                 \
    X(MainCommand, kDrawInsertText, 3280)                                                                            \
    X(MainCommand, kDrawSnapToGrid, 3281)                                                                            \
    X(MainCommand, kDrawResetLineWidth, 3282)                                                                        \
    X(MainCommand, kDrawRandomLineWidth, 3283)                                                                       \
    X(MainCommand, kDrawPeak, 3284)                                                                                  \
    X(MainCommand, kDrawSmooth, 3285)                                                                                \
    X(MainCommand, kDrawRaiseShape, 3286)                                                                            \
    X(MainCommand, kDrawLowerShape, 3287)                                                                            \
    X(MainCommand, kDrawRaiseToFront, 3288)                                                                          \
    X(MainCommand, kDrawLowerToBack, 3289)                                                                           \
    X(MainCommand, kDrawTraceImage, 3290)                                                                            \
    X(MainCommand, kDrawCreateSmartWarpLayer, 3291)                                                                  \
    X(MainCommand, kDrawTriangulate2DMesh, 3292)                                                                     \
    X(MainCommand, kDrawHideSelectedPoints, 3293)                                                                    \
    X(MainCommand, kDrawShowAllPoints, 3294)                                                                         \
    X(MainCommand, kDrawHideShape, 3295)                                                                             \
    X(MainCommand, kDrawShowAllShapes, 3296)                                                                         \
    X(MainCommand, kDrawFreezePoints, 3297)                                                                          \
    X(MainCommand, kDrawFreezeSelectedPoints, 3298)                                                                  \
    X(MainCommand, kDrawFreezeVisiblePoints, 3299)                                                                   \
    X(MainCommand, kDrawResetPoints, 3300)                                                                           \
    X(MainCommand, kDrawResetAllPoints, 3301)                                                                        \
    /* Bone menu. */                                                                                                 \
    X(MainCommand, kBoneReleasePoints, 3320)                                                                         \
    X(MainCommand, kBoneFlexiBindPoints, 3322)                                                                       \
    X(MainCommand, kBoneReleaseLayer, 3323)                                                                          \
    X(MainCommand, kBoneFlexiBindLayer, 3324)                                                                        \
    X(MainCommand, kBoneReleaseLayerAndPoints, 3325)                                                                 \
    X(MainCommand, kBoneUseSelectedBonesForFlexiBinding, 3326)                                                       \
    X(MainCommand, kBoneCreateSmoothJointForBonePair, 3327)                                                          \
    X(MainCommand, kBoneUseAllBonesForFlexiBinding, 3328)                                                            \
    X(MainCommand, kBoneResetAllBoneRigging, 3329)                                                                   \
    X(MainCommand, kBoneHideControlledBones, 3330)                                                                   \
    X(MainCommand, kBoneTrackBoneToVideo, 3331)                                                                      \
    X(MainCommand, kBoneMakeSmartBoneDial, 3332)                                                                     \
    X(MainCommand, kBoneHideSelectedBones, 3333)                                                                     \
    X(MainCommand, kBoneShowAllBones, 3334)                                                                          \
    X(MainCommand, kBoneHideShowShyBones, 3335)                                                                      \
    X(MainCommand, kBoneFreezePose, 3336)                                                                            \
    X(MainCommand, kBoneFreezeSelectedBones, 3337)                                                                   \
    X(MainCommand, kBoneFreezeVisibleBones, 3338)                                                                    \
    X(MainCommand, kBoneResetBone, 3339)                                                                             \
    X(MainCommand, kBoneResetAllBones, 3340)                                                                         \
    X(MainCommand, kBoneEnableAllKestrianBones, 3341)                                                                \
    X(MainCommand, kBoneDisableAllKestrianBones, 3342)                                                               \
    /* Animation menu. */                                                                                            \
    X(MainCommand, kAnimationAllowFrameSkipping, 3360)                                                               \
    X(MainCommand, kAnimationEnableBoneDynamics, 3361)                                                               \
    X(MainCommand, kAnimationResetAllChannels, 3362)                                                                 \
    X(MainCommand, kAnimationSetLayerStartTime, 3363)                                                                \
    X(MainCommand, kAnimationAlignLayerWithCamera, 3364)                                                             \
    X(MainCommand, kAnimationSelectAllKeyframes, 3365)                                                               \
    X(MainCommand, kAnimationRescaleKeyframes, 3366)                                                                 \
    X(MainCommand, kAnimationCopyCurrentFrame, 3367)                                                                 \
    X(MainCommand, kAnimationAddKeyframe, 3368)                                                                      \
    X(MainCommand, kAnimationAutoFreezeKeyframes, 3369)                                                              \
    X(MainCommand, kClearAnimationFromLayer, 3370)                                                                   \
    X(MainCommand, kClearAnimationFromLayerAfterCurrentFrame, 3371)                                                  \
    X(MainCommand, kClearAnimationFromLayerBeforeCurrentFrame, 3372)                                                 \
    X(MainCommand, kClearAnimationFromLayerAtCurrentFrame, 3373)                                                     \
    X(MainCommand, kClearAnimationFromDocument, 3374)                                                                \
    X(MainCommand, kClearAnimationFromDocumentAfterCurrentFrame, 3375)                                               \
    X(MainCommand, kClearAnimationFromDocumentBeforeCurrentFrame, 3376)                                              \
    X(MainCommand, kClearAnimationFromDocumentAtCurrentFrame, 3377)                                                  \
    X(MainCommand, kAnimationUnMuteAllChannels, 3378)                                                                \
    X(MainCommand, kAnimationMarkCurrentFrame, 3379)                                                                 \
    X(MainCommand, kAnimationMarkFrameRange, 3380)                                                                   \
    X(MainCommand, kAnimationDuplicateMarkedFrames, 3381)                                                            \
    X(MainCommand, kAnimationConsolidateLayerChannels, 3382)                                                         \
    X(MainCommand, kAnimationTrackLayerToVideo, 3383)                                                                \
    X(MainCommand, kAnimationNudgePhysicsObject, 3384)                                                               \
    /* Ids of the Animation range with no menu item; they go on to the window. */                                    \
    X(MainCommand, kAnimationSpareA, 3385)                                                                           \
    X(MainCommand, kAnimationSpareB, 3386)                                                                           \
    X(MainCommand, kAnimationMuteAudio, 3387)                                                                        \
    X(MainCommand, kAnimationSpareC, 3388)                                                                           \
    X(MainCommand, kAnimationRestartAudioTrack, 3389)                                                                \
    X(MainCommand, kAnimationAudioLevel, 3390)                                                                       \
    X(MainCommand, kAnimationRestartMovie, 3391)                                                                     \
    /* Scripts menu. */                                                                                              \
    X(MainCommand, kScriptsInstallScript, 3597)                                                                      \
    X(MainCommand, kScriptsOtherPopularScripts, 3598)                                                                \
    X(MainCommand, kScriptsScriptingDocumentation, 3599)                                                             \
    /* View menu. */                                                                                                 \
    X(MainCommand, kViewShowDocumentTabs, 3620)                                                                      \
    X(MainCommand, kViewReset, 3621)                                                                                 \
    X(MainCommand, kViewZoomIn, 3622)                                                                                \
    X(MainCommand, kViewZoomOut, 3623)                                                                               \
    X(MainCommand, kViewDirectionCamera, 3624)                                                                       \
    X(MainCommand, kViewDirectionFront, 3625)                                                                        \
    X(MainCommand, kViewDirectionTop, 3626)                                                                          \
    X(MainCommand, kViewDirectionRight, 3627)                                                                        \
    X(MainCommand, kViewDirectionBack, 3628)                                                                         \
    X(MainCommand, kViewDirectionBottom, 3629)                                                                       \
    X(MainCommand, kViewDirectionLeft, 3630)                                                                         \
    X(MainCommand, kViewEnableGrid, 3631)                                                                            \
    X(MainCommand, kViewGridSettings, 3632)                                                                          \
    X(MainCommand, kViewDisableGridSnapping, 3633)                                                                   \
    X(MainCommand, kViewVideoSafeZones, 3634)                                                                        \
    X(MainCommand, kViewShowOutputOnly, 3635)                                                                        \
    X(MainCommand, kViewSelectTracingImage, 3636)                                                                    \
    X(MainCommand, kViewShowTracingImage, 3637)                                                                      \
    X(MainCommand, kViewShowCurves, 3638)                                                                            \
    X(MainCommand, kViewAutoHideCurves, 3639)                                                                        \
    X(MainCommand, kViewFadeUnselectedLayers, 3640)                                                                  \
    X(MainCommand, kViewActiveSwitchLayerOnly, 3641)                                                                 \
    X(MainCommand, kViewDesignMode, 3642)                                                                            \
    X(MainCommand, kViewFBXPreviewMode, 3643)                                                                        \
    X(MainCommand, kViewStereo, 3644)                                                                                \
    X(MainCommand, kViewShowTimelineOptionsToolbar, 3645)                                                            \
    X(MainCommand, kViewTimelineChannels, 3646)                                                                      \
    X(MainCommand, kViewEnableOnionSkins, 3647)                                                                      \
    X(MainCommand, kViewShowPlayViewControls, 3648)                                                                  \
    X(MainCommand, kSmartMagnify, 3649)                                                                              \
    X(MainCommand, kViewShow3DAxes, 3650)                                                                            \
    X(MainCommand, kViewShowRuleOfThirds, 3651)                                                                      \
    X(MainCommand, kViewZoomToLayer, 3652)                                                                           \
    X(MainCommand, kViewZoomToSelection, 3653)                                                                       \
    X(MainCommand, kViewReturnToMainline, 3654)                                                                      \
    /* Window menu. */                                                                                               \
    X(MainCommand, kWindowDockingTools, 3670)                                                                        \
    X(MainCommand, kWindowDockingLayers, 3671)                                                                       \
    X(MainCommand, kWindowDockingTimeline, 3672)                                                                     \
    X(MainCommand, kWindowDockingStyle, 3673)                                                                        \
    X(MainCommand, kWindowDockingActions, 3674)                                                                      \
    X(MainCommand, kWindowLibrary, 3675)                                                                             \
    X(MainCommand, kWindowAudioRecording, 3676)                                                                      \
    /* An id of the Window range with no menu item; the window drops it. */                                          \
    X(MainCommand, kWindowSpare, 3677)                                                                               \
    X(MainCommand, kWindowCharacterWizard, 3678)                                                                     \
    X(MainCommand, kWindowLayerSettings, 3679)                                                                       \
    X(MainCommand, kWindowBlendMorphs, 3680)                                                                         \
    X(MainCommand, kToggleDocumentTabs, 3681)                                                                        \
    X(MainCommand, kWindowDockingKeyframe, 3682)                                                                     \
    X(MainCommand, kWindowToggleSecondaryWindows, 3683)                                                              \
    X(MainCommand, kWindowTools, 3684)                                                                               \
    X(MainCommand, kWindowLayers, 3685)                                                                              \
    X(MainCommand, kWindowTimeline, 3686)                                                                            \
    X(MainCommand, kWindowStyle, 3687)                                                                               \
    X(MainCommand, kWindowSwitchSelection, 3688)                                                                     \
    X(MainCommand, kWindowKeyframe, 3689)                                                                            \
    X(MainCommand, kWindowDockingLayerComps, 3690)                                                                   \
    X(MainCommand, kWindowLayerComps, 3691)                                                                          \
    X(MainCommand, kWindowActions, 3692)                                                                             \
    X(MainCommand, kLuaConsole, 3693)                                                                                \
    /* Help menu. */                                                                                                 \
    X(MainCommand, kHelpHelp, 3720)                                                                                  \
    X(MainCommand, kHelpAboutScripts, 3721)                                                                          \
    X(MainCommand, kHelpBuyContent, 3722)                                                                            \
    X(MainCommand, kHelpCheckForUpdates, 3723)                                                                       \
    X(MainCommand, kHelpOnlineTutorials, 3725)                                                                       \
    X(MainCommand, kHelpWelcomeScreen, 3726)                                                                         \
    X(MainCommand, kHelpDownloadBonusContentPack, 3729)                                                              \
    X(MainCommand, kHelpOnlineVideoGallery, 3730)                                                                    \
    X(MainCommand, kBuildLuaDocs, 3731)                                                                              \
    X(MainCommand, kHelpTutorials, 3732)                                                                             \
    X(MainCommand, kHelpTechnicalSupport, 3734)                                                                      \
    X(MainCommand, kHelpShowAutosaveFiles, 3735)                                                                     \
    X(MainCommand, kHelpCommunityForums, 3736)                                                                       \
    /* Developer and test menus. */                                                                                  \
    X(MainCommand, kTestRoundtripThisDocument, 3760)                                                                 \
    X(MainCommand, kTestRoundtrip, 3761)                                                                             \
    X(MainCommand, kTestRoundtripFolder, 3762)                                                                       \
    X(MainCommand, kTestRoundtripRecurseFolder, 3763)                                                                \
    X(MainCommand, kTestLoadSaveThisDocument, 3764)                                                                  \
    X(MainCommand, kTestLoadSaveNewFormat, 3765)                                                                     \
    X(MainCommand, kTestLoadSaveNewFormatFolder, 3766)                                                               \
    X(MainCommand, kTestLoadSaveNewFormatRecurseFolder, 3767)                                                        \
    X(MainCommand, kConvertToCompressed, 3768)                                                                       \
    X(MainCommand, kConvertToProject, 3769)                                                                          \
    X(MainCommand, kConvertToLegacy, 3770)                                                                           \
    X(MainCommand, kConvertToJSON, 3771)                                                                             \
    X(MainCommand, kConvertJSONToCompressed, 3772)                                                                   \
    X(MainCommand, kDoTest, 3800)                                                                                    \
    X(MainCommand, kTestCopyFileAsync, 3801)                                                                         \
    X(MainCommand, kTestSmartAlerts, 3802)                                                                           \
    X(MainCommand, kDirtyDocument, 3803)                                                                             \
    X(MainCommand, kTableDemo, 3804)                                                                                 \
    X(MainCommand, kFileBatchExport, 3805)                                                                           \
    /* Alerts of a failed 3D figure import. */                                                                       \
    X(MainCommand, kKarvexImportFailed, 3841)                                                                        \
    X(MainCommand, kKarvexVersionNotSupported, 3842)                                                                 \
    /* The Library button of the tool options bar. */                                                                \
    X(MainCommand, kLibraryButton, 3870)                                                                             \
    /* The commands of the layers panel, its menus and its rows. */                                                  \
    X(LayerCommand, kLayerSettings, 5000)                                                                            \
    X(LayerCommand, kCloseLayerSettings, 5001)                                                                       \
    X(LayerCommand, kUpdateLayerReferences, 5002)                                                                    \
    X(LayerCommand, kToggleLayerComps, 5003)                                                                         \
    X(LayerCommand, kHideLayerComps, 5004)                                                                           \
    X(LayerCommand, kToggleLayerCompsFromWindowMenu, 5005)                                                           \
    X(LayerCommand, kToggleLayerCompsDocking, 5006)                                                                  \
    X(LayerCommand, kNewLayerButton, 5010)                                                                           \
    X(LayerCommand, kDuplicateLayer, 5011)                                                                           \
    X(LayerCommand, kReferenceLayer, 5012)                                                                           \
    X(LayerCommand, kDeleteLayer, 5013)                                                                              \
    X(LayerCommand, kConvertToBone, 5014)                                                                            \
    X(LayerCommand, kConvertToSwitch, 5015)                                                                          \
    X(LayerCommand, kLayerCompsMenu, 5016)                                                                           \
    X(LayerCommand, kNewVectorLayer, 5017)                                                                           \
    X(LayerCommand, kNewImageLayer, 5018)                                                                            \
    X(LayerCommand, kNewGroupLayer, 5019)                                                                            \
    X(LayerCommand, kNewBoneLayer, 5020)                                                                             \
    X(LayerCommand, kNewSwitchLayer, 5021)                                                                           \
    X(LayerCommand, kNewFrameByFrameLayer, 5022)                                                                     \
    X(LayerCommand, kNewParticleLayer, 5023)                                                                         \
    X(LayerCommand, kNew3DLayer, 5024)                                                                               \
    X(LayerCommand, kNewNoteLayer, 5025)                                                                             \
    X(LayerCommand, kNewAudioLayer, 5026)                                                                            \
    X(LayerCommand, kNewPatchLayer, 5027)                                                                            \
    X(LayerCommand, kNewTextLayer, 5028)                                                                             \
    X(LayerCommand, kGroupWithSelection, 5029)                                                                       \
    X(LayerCommand, kRenameComp, 5031)                                                                               \
    X(LayerCommand, kNewComp, 5032)                                                                                  \
    X(LayerCommand, kUpdateComp, 5033)                                                                               \
    X(LayerCommand, kDeleteComp, 5034)                                                                               \
    /* The comp actions, in the order of their index for ZavoDoc::ApplyLayerComp. */                                 \
    X(LayerCommand, kShowComp, 5035)                                                                                 \
    X(LayerCommand, kHideComp, 5036)                                                                                 \
    X(LayerCommand, kExposeComp, 5037)                                                                               \
    X(LayerCommand, kShowCompTimeline, 5038)                                                                         \
    X(LayerCommand, kCompTimelineOff, 5039)                                                                          \
    X(LayerCommand, kExposeCompTimeline, 5040)                                                                       \
    X(LayerCommand, kShowAllLayers, 5041)                                                                            \
    X(LayerCommand, kHideAllLayers, 5042)                                                                            \
    X(LayerCommand, kConvertToVector, 5043)                                                                          \
    X(LayerCommand, kExportWAV, 5044)                                                                                \
    /* The masking menu: the group's mask, then the layer's masking modes from kFirstLayerMaskingMode on. */         \
    X(LayerCommand, kNoGroupMask, 5045)                                                                              \
    X(LayerCommand, kGroupMaskRevealAll, 5046)                                                                       \
    X(LayerCommand, kGroupMaskHideAll, 5047)                                                                         \
    X(LayerCommand, kFirstLayerMaskingMode, 5048)                                                                    \
    X(LayerCommand, kLocateOriginalLayer, 5068)                                                                      \
    X(LayerCommand, kBreakLayerReference, 5069)                                                                      \
    X(LayerCommand, kResyncAllChannels, 5070)                                                                        \
    X(LayerCommand, kActivatePreviousSwitchChild, 5071)                                                              \
    X(LayerCommand, kActivateNextSwitchChild, 5072)                                                                  \
    /* A press on a row's visibility control, and one with Option (solo). */                                         \
    X(LayerCommand, kVisibilityClick, 5073)                                                                          \
    X(LayerCommand, kVisibilitySoloClick, 5074)                                                                      \
    X(LayerCommand, kLabelClicked, 5075)                                                                             \
    X(LayerCommand, kQuickSettingsForLayer, 5076)                                                                    \
    X(LayerCommand, kNoFilter, 5077)                                                                                 \
    X(LayerCommand, kNameContains, 5078)                                                                             \
    X(LayerCommand, kGroupNameContains, 5079)                                                                        \
    X(LayerCommand, kCompNameContains, 5080)                                                                         \
    X(LayerCommand, kKindContains, 5081)                                                                             \
    X(LayerCommand, kLabelColorIs, 5082)                                                                             \
    X(LayerCommand, kVisibilityIs, 5083)                                                                             \
    X(LayerCommand, kTimelineVisibilityIs, 5084)                                                                     \
    X(LayerCommand, kTagsContain, 5085)                                                                              \
    X(LayerCommand, kCommentsContain, 5086)                                                                          \
    X(LayerCommand, kSortToggle, 5087)                                                                               \
    X(LayerCommand, kHideBoneGroupLayers, 5088)                                                                      \
    /* The filter value pop-ups' items: visibility, timeline visibility, label colours. */                           \
    X(LayerCommand, kIsVisible, 5090)                                                                                \
    X(LayerCommand, kIsNotVisible, 5091)                                                                             \
    X(LayerCommand, kIsOrIsNotVisible, 5092)                                                                         \
    X(LayerCommand, kTimelineIsVisible, 5093)                                                                        \
    X(LayerCommand, kTimelineIsNotVisible, 5094)                                                                     \
    X(LayerCommand, kTimelineIsOrIsNotVisible, 5095)                                                                 \
    /* one per label colour, to 5107 */                                                                              \
    X(LayerCommand, kFirstLabelFilterColor, 5096)                                                                    \
    X(LayerCommand, kLastLabelFilterColor, 5107)                                                                     \
    X(LayerCommand, kAnyLabelColor, 5108)                                                                            \
    X(LayerCommand, kColumnMenu, 5109)                                                                               \
    /* The column menu's items. */                                                                                   \
    X(LayerCommand, kNameColumn, 5110)                                                                               \
    X(LayerCommand, kKindColumn, 5111)                                                                               \
    X(LayerCommand, kVisibilityColumn, 5112)                                                                         \
    X(LayerCommand, kLabelColumn, 5113)                                                                              \
    X(LayerCommand, kQuickSettingsColumn, 5114)                                                                      \
    X(LayerCommand, kTagsColumn, 5115)                                                                               \
    X(LayerCommand, kCommentsColumn, 5116)                                                                           \
    X(LayerCommand, kTimelineVisibilityColumn, 5117)                                                                 \
    /* The context menu's "Layer Comps" heading. */                                                                  \
    X(LayerCommand, kLayerCompsHeading, 5118)                                                                        \
    X(LayerCommand, kToggleSelectionInComp, 5119)                                                                    \
    X(LayerCommand, kRenameTimer, 5120)                                                                              \
    X(LayerCommand, kRevealLayerInUnfilteredList, 5121)                                                              \
    X(LayerCommand, kRevealSourceMedia, 5122)                                                                        \
    X(LayerCommand, kOpenSourceMedia, 5123)                                                                          \
    X(LayerCommand, kAddTags, 5124)                                                                                  \
    X(LayerCommand, kRemoveTags, 5125)                                                                               \
    X(LayerCommand, kEditTags, 5126)                                                                                 \
    X(LayerCommand, kEditComments, 5127)                                                                             \
    X(LayerCommand, kNewImageSequence, 5128)                                                                         \
    X(LayerCommand, kMakeActiveChild, 5129)                                                                          \
    X(LayerCommand, kSelectGroupLayers, 5134)                                                                        \
    X(LayerCommand, kSelectBoneLayers, 5135)                                                                         \
    X(LayerCommand, kSelectFrameByFrameLayers, 5136)                                                                 \
    X(LayerCommand, kSelectSwitchLayers, 5137)                                                                       \
    /* The label colour menu. */                                                                                     \
    X(LayerCommand, kFirstLabelColor, 5056)                                                                          \
    /* The filter value pop-ups. */                                                                                  \
    X(LayerCommand, kFirstFilterValue, 5089)                                                                         \
    /* The context menu's select-children-of-type items. */                                                          \
    X(LayerCommand, kFirstSelectChildrenOfType, 5132)                                                                \
    /* One item per child of a switch layer. */                                                                      \
    X(LayerCommand, kFirstSwitchValue, 5144)                                                                         \
    /* The commands of the actions panel and its list. */                                                            \
    X(ActionCommand, kNewAction, 5201)                                                                               \
    X(ActionCommand, kInsertReference, 5202)                                                                         \
    X(ActionCommand, kInsertCopy, 5203)                                                                              \
    X(ActionCommand, kDelete, 5204)                                                                                  \
    X(ActionCommand, kActivate, 5205)                                                                                \
    X(ActionCommand, kFilterTabs, 5206)                                                                              \
    X(ActionCommand, kUpdateButtons, 5207)                                                                           \
    X(ActionCommand, kRename, 5209)                                                                                  \
    X(ActionCommand, kSort, 5210)                                                                                    \
    X(ActionCommand, kFilter, 5211)                                                                                  \
    X(ActionCommand, kExport, 5214)                                                                                  \
    X(ActionCommand, kImportPaths, 5215)                                                                             \
    X(ActionCommand, kOpenAction, 5216)                                                                              \
    X(ActionCommand, kConvertToRelative, 5217)                                                                       \
    X(ActionCommand, kRemoveExternalConnection, 5218)                                                                \
    X(ActionCommand, kMainline, 5219)                                                                                \
    /* The controls of the keyframe panel. */                                                                        \
    X(KeyframeCommand, kPreviousKeyframe, 20900)                                                                     \
    X(KeyframeCommand, kNextKeyframe, 20901)                                                                         \
    X(KeyframeCommand, kInterval, 20902)                                                                             \
    X(KeyframeCommand, kHold, 20903)                                                                                 \
    X(KeyframeCommand, kNoisyAmplitude, 20904)                                                                       \
    X(KeyframeCommand, kNoisyScale, 20905)                                                                           \
    X(KeyframeCommand, kBounceCount, 20906)                                                                          \
    X(KeyframeCommand, kBounceScale, 20907)                                                                          \
    X(KeyframeCommand, kElasticCount, 20908)                                                                         \
    X(KeyframeCommand, kElasticScale, 20909)                                                                         \
    X(KeyframeCommand, kCycleRelativeFrames, 20910)                                                                  \
    X(KeyframeCommand, kCycleAbsoluteFrame, 20911)                                                                   \
    X(KeyframeCommand, kAdditiveCycle, 20912)                                                                        \
    X(KeyframeCommand, kStagger, 20913)                                                                              \
    X(KeyframeCommand, kCycleAbsolute, 20914)                                                                        \
    X(KeyframeCommand, kCycleRelative, 20915)                                                                        \
    X(KeyframeCommand, kBackwards, 20916)                                                                            \
    /* The interpolation mode menu. */                                                                               \
    X(KeyframeCommand, kModeSmooth, 20918)                                                                           \
    X(KeyframeCommand, kModeEaseInOut, 20919)                                                                        \
    X(KeyframeCommand, kModeLinear, 20920)                                                                           \
    X(KeyframeCommand, kModeStep, 20921)                                                                             \
    X(KeyframeCommand, kModeNoisy, 20922)                                                                            \
    X(KeyframeCommand, kModeCycle, 20923)                                                                            \
    X(KeyframeCommand, kModeEaseIn, 20924)                                                                           \
    X(KeyframeCommand, kModeEaseOut, 20925)                                                                          \
    X(KeyframeCommand, kModeBezier, 20926)                                                                           \
    X(KeyframeCommand, kModeBounce, 20927)                                                                           \
    X(KeyframeCommand, kModeElastic, 20928)                                                                          \
    /* The commands of the timeline, its toolbar, menus and onion-skin pop-up. */                                    \
    X(TimelineCommand, kRefreshSelectedChannels, 1009)                                                               \
    X(TimelineCommand, kEnableOnionSkins, 7002)                                                                      \
    X(TimelineCommand, kOnionOutlinesOnly, 7003)                                                                     \
    X(TimelineCommand, kOnionRelativeFrames, 7004)                                                                   \
    X(TimelineCommand, kOnionSelectedLayerOnly, 7005)                                                                \
    X(TimelineCommand, kOnionDrawBehind, 7006)                                                                       \
    X(TimelineCommand, kClearAllMarkers, 7007)                                                                       \
    /* The toolbar's motion-graph fields. */                                                                         \
    X(TimelineCommand, kScaleField, 7008)                                                                            \
    X(TimelineCommand, kCenterField, 7009)                                                                           \
    X(TimelineCommand, kAutoZoom, 7010)                                                                              \
    X(TimelineCommand, kFrameScrolled, 7011)                                                                         \
    X(TimelineCommand, kVerticalScrolled, 7012)                                                                      \
    X(TimelineCommand, kAutoFreezeKeys, 7014)                                                                        \
    X(TimelineCommand, kAddMarker, 7015)                                                                             \
    X(TimelineCommand, kShowOptionsToolbar, 7016)                                                                    \
    X(TimelineCommand, kHideOptionsToolbar, 7017)                                                                    \
    X(TimelineCommand, kToolbarPopup, 7018)                                                                          \
    /* The keyframe panel, which the timeline asks its window to show, close or dock. */                             \
    X(TimelineCommand, kShowKeyframePanel, 7019)                                                                     \
    X(TimelineCommand, kToggleKeyframePanel, 7020)                                                                   \
    X(TimelineCommand, kSyncChannelToOriginal, 7021)                                                                 \
    X(TimelineCommand, kMuteChannel, 7022)                                                                           \
    X(TimelineCommand, kConsolidateChannels, 7023)                                                                   \
    X(TimelineCommand, kSeparateDimensions, 7024)                                                                    \
    X(TimelineCommand, kTimelineChannelsDialog, 7025)                                                                \
    X(TimelineCommand, kZoomOut, 7026)                                                                               \
    X(TimelineCommand, kZoomIn, 7027)                                                                                \
    X(TimelineCommand, kAddKeyframe, 7028)                                                                           \
    X(TimelineCommand, kStagger, 7029)                                                                               \
    X(TimelineCommand, kHold, 7030)                                                                                  \
    X(TimelineCommand, kSelectKeysToRight, 7031)                                                                     \
    X(TimelineCommand, kSmooth, 7032)                                                                                \
    X(TimelineCommand, kEaseInOut, 7033)                                                                             \
    X(TimelineCommand, kLinear, 7034)                                                                                \
    X(TimelineCommand, kStep, 7035)                                                                                  \
    X(TimelineCommand, kNoisy, 7036)                                                                                 \
    X(TimelineCommand, kCycle, 7037)                                                                                 \
    X(TimelineCommand, kEaseIn, 7038)                                                                                \
    X(TimelineCommand, kEaseOut, 7039)                                                                               \
    X(TimelineCommand, kBezier, 7040)                                                                                \
    X(TimelineCommand, kBounce, 7041)                                                                                \
    X(TimelineCommand, kElastic, 7042)                                                                               \
    X(TimelineCommand, kCopyPreviousKey, 7070)                                                                       \
    X(TimelineCommand, kCustomInterval, 7086)                                                                        \
    X(TimelineCommand, kGraphPanUp, 7110)                                                                            \
    X(TimelineCommand, kGraphPanDown, 7111)                                                                          \
    X(TimelineCommand, kGraphZoomIn, 7112)                                                                           \
    X(TimelineCommand, kGraphZoomOut, 7113)                                                                          \
    X(TimelineCommand, kGraphAutoZoom, 7114)                                                                         \
    X(TimelineCommand, kChannelsMode, 7115)                                                                          \
    X(TimelineCommand, kSequencerMode, 7116)                                                                         \
    X(TimelineCommand, kMotionGraphMode, 7117)                                                                       \
    X(TimelineCommand, kRefreshPalette, 7120)                                                                        \
    X(TimelineCommand, kDockOrFloatKeyframePanel, 7121)                                                              \
    /* The label colour menu, "none" first. */                                                                       \
    X(TimelineCommand, kFirstLabel, 7045)                                                                            \
    /* The default interpolation menu. */                                                                            \
    X(TimelineCommand, kFirstDefaultInterp, 7060)                                                                    \
    /* The interval menu sends the base plus the interval. */                                                        \
    X(TimelineCommand, kIntervalBase, 7079)                                                                          \
    /* The commands of the style panel and its controls. */                                                          \
    X(StyleCommand, kRename, 31001)                                                                                  \
    X(StyleCommand, kFill, 31002)                                                                                    \
    X(StyleCommand, kFillColor, 31003)                                                                               \
    X(StyleCommand, kFillEffect, 31004)                                                                              \
    X(StyleCommand, kShapeEffect, 31005)                                                                             \
    X(StyleCommand, kStroke, 31006)                                                                                  \
    X(StyleCommand, kLineColor, 31007)                                                                               \
    X(StyleCommand, kLineWidth, 31008)                                                                               \
    X(StyleCommand, kRoundCaps, 31009)                                                                               \
    X(StyleCommand, kLineEffect, 31010)                                                                              \
    X(StyleCommand, kDefineFlags, 31011)                                                                             \
    X(StyleCommand, kBrush, 31012)                                                                                   \
    X(StyleCommand, kThickness, 31013)                                                                               \
    X(StyleCommand, kNewStyle, 31014)                                                                                \
    X(StyleCommand, kDeleteStyle, 31015)                                                                             \
    X(StyleCommand, kDeleteUnusedStyles, 31016)                                                                      \
    X(StyleCommand, kCopyStyle, 31017)                                                                               \
    X(StyleCommand, kPasteStyle, 31018)                                                                              \
    X(StyleCommand, kResetStyle, 31019)                                                                              \
    X(StyleCommand, kCustomSwatch, 31020)                                                                            \
    X(StyleCommand, kAdvanced, 31021)                                                                                \
    X(StyleCommand, kCheckerSelection, 31022)                                                                        \
    X(StyleCommand, kBeginColorPreview, 31023)                                                                       \
    X(StyleCommand, kEndColorPreview, 31024)                                                                         \
    X(StyleCommand, kLineWidthUp, 31025)                                                                             \
    X(StyleCommand, kLineWidthDown, 31026)                                                                           \
    X(StyleCommand, kColorPoints, 31027)                                                                             \
    X(StyleCommand, kFactorySwatches, 31028)                                                                         \
    /* The shape pop-up: kNoShape ("<None>"), then entry n at kNoShape + n. */                                       \
    X(StyleCommand, kNoShape, 31100)                                                                                 \
    /* The styles pop-up: kNoStyle, then style i at kNoStyle + 1 + i. */                                             \
    X(StyleCommand, kNoStyle, 31600)                                                                                 \
    /* The two inherited-style pop-ups, numbered as the styles pop-up. */                                            \
    X(StyleCommand, kNoFirstInheritedStyle, 32100)                                                                   \
    X(StyleCommand, kNoSecondInheritedStyle, 32600)                                                                  \
    /* The swatch menu: kNoSwatch, then swatch file n at kNoSwatch + n. */                                           \
    X(StyleCommand, kNoSwatch, 33100)

// Makes one constant from one entry: X(LayerCommand, kNewComp, 5032) becomes
// LayerCommand::kNewComp with the value 5032. A namespace can be reopened any number of times, so
// the entries of one need not stand together in the table. It also lets a name serve twice:
// KeyframeCommand::kHold is 20903 and TimelineCommand::kHold is 7030. The same name twice in one
// namespace stops the build here as a redefinition, whereas equal values pass here and are left to
// the static_assert. With `inline` all files that include the header share one definition of each
// constant.
#define ZAVO_DEFINE_COMMAND(space, name, value)                                                                      \
    namespace space {                                                                                                \
    inline constexpr int name = value;                                                                               \
    }
// Expands the whole table into definitions. Each entry brings its own braces and semicolon, so
// nothing separates them. This has to come before the blocks below, which start from names such as
// kRenameComp and kModeSmooth. The table macro itself stays defined afterwards, because
// zavocommands.cpp expands it again. When adding entries, keep the backslash at the end of each
// line but the last, and write comments in block form: lines are joined before comments are
// removed, so a line comment would swallow the rest of the table.
ZAVO_COMMAND_TABLE(ZAVO_DEFINE_COMMAND)
#undef ZAVO_DEFINE_COMMAND

// Counts of the menus and ranges above, and the bases the ranges count from.
namespace MainCommand {
// Recent file i, counted from 0, has the id kFirstRecentFile + i: 3175 for the first, 3187 for the
// thirteenth and 3199 for the last. The run ends directly below kFileClearMenu, 3200, so a count
// of 26 would give the last file that command's id. An id belongs to the run when id -
// kFirstRecentFile is at least 0 and below this count. Only 3175 is named in the table; the other
// 24 ids are not, so the static_assert would not notice a new command placed among them. A longer
// list needs another base with enough free ids after it.
inline constexpr int kRecentFileCount = 25;
}  // namespace MainCommand

namespace LayerCommand {
// The comp menu: rename, update, delete, then the comp actions.
inline constexpr int kFirstCompCommand = kRenameComp;
// Covers 5031 to 5040: kRenameComp, kNewComp, kUpdateComp and kDeleteComp, then the six actions
// from kShowComp to kExposeCompTimeline. An action's index is its id less kShowComp, so
// kCompTimelineOff gives 5039 - 5035 = 4; reordering those six entries would change which action
// an index means. All ten ids are named in the table and so take part in the check. The next id,
// 5041, is kShowAllLayers, so an eleventh item cannot be added by raising the count alone.
inline constexpr int kCompCommandCount = 10;
// The masking menu.
inline constexpr int kFirstMaskingItem = kNoGroupMask;
// Covers 5045 to 5055 in two parts: three items for the group's mask (kNoGroupMask,
// kGroupMaskRevealAll, kGroupMaskHideAll), then eight masking modes of the layer. Mode m, counted
// from 0, has the id kFirstLayerMaskingMode + m, so mode 2 is 5050 and the last, mode 7, is 5055.
// An offset from kFirstMaskingItem is therefore three higher than the mode: 5050 - 5045 = 5 for
// mode 2. The next id, 5056, is kFirstLabelColor, which leaves no room for a ninth mode here.
inline constexpr int kMaskingItemCount = 11;
// Label colour i, counted from 0, has the id kFirstLabelColor + i, from 5056 to 5067; 5068 is
// kLocateOriginalLayer. Colour 3, for example, is 5059. The filter by label colour has a run of
// its own, kFirstLabelFilterColor to kLastLabelFilterColor, 5096 to 5107, which is also twelve
// long. A change of the number of colours has to reach both runs, and neither has a free id behind
// it: the filter's is followed by kAnyLabelColor, 5108.
inline constexpr int kLabelColorCount = 12;
// The filter-kind menu.
inline constexpr int kFirstFilterKind = kNoFilter;
// Covers 5077 to 5086, from kNoFilter to kCommentsContain, each named in the table. The kind's
// index is its id less kFirstFilterKind: kNoFilter is 0, kKindContains is 5081 - 5077 = 4 and
// kCommentsContain is 9. The entries must stay consecutive and in menu order for this to hold. The
// id after the last, 5087, is kSortToggle, a command of another sort, so a larger count would take
// it for a filter.
inline constexpr int kFilterKindCount = 10;
// Covers 5089 to 5108, the ids of all the filter value pop-ups together: the base
// kFirstFilterValue, three for visibility (5090 to 5092), three for timeline visibility (5093 to
// 5095), twelve label colours (5096 to 5107) and kAnyLabelColor (5108), which makes 1 + 3 + 3 + 12
// + 1 = 20. One range test thus recognises a value of each of these pop-ups, while the named ids
// inside tell them apart. The next id, 5109, is kColumnMenu and no longer a value. One more label
// colour would shift or break this sum.
inline constexpr int kFilterValueCount = 20;
// The column menu, one item per column in the order of the column ids.
inline constexpr int kFirstColumnItem = kNameColumn;
// Covers 5110 to 5117, from kNameColumn to kTimelineVisibilityColumn. As the items follow the
// order of the column ids, the offset from kFirstColumnItem gives the position of the column:
// kLabelColumn is 5113 - 5110 = 3. An entry moved or inserted in the middle would make the menu
// switch a different column from the one it names. Directly after the run comes
// kLayerCompsHeading, 5118, so a ninth column has no id here without moving others.
inline constexpr int kColumnItemCount = 8;
// Covers 5132 to 5143, with item n, counted from 0, at kFirstSelectChildrenOfType + n. Four of
// these ids also have names of their own: kSelectGroupLayers is item 2, kSelectBoneLayers item 3,
// kSelectFrameByFrameLayers item 4 and kSelectSwitchLayers item 5. Moving the base without these
// four would make the names point at other items, which the build would not report. The run ends
// right before kFirstSwitchValue, 5144, so a thirteenth item would be taken for the first child of
// a switch layer.
inline constexpr int kSelectChildrenOfTypeCount = 12;
inline constexpr int kSwitchValueCount = 200;
}  // namespace LayerCommand

namespace KeyframeCommand {
// The interpolation mode menu, from its first item.
inline constexpr int kFirstMode = kModeSmooth;
// Covers 20918 to 20928, from kModeSmooth to kModeElastic, all named in the table. The timeline's
// own interpolation commands, TimelineCommand::kSmooth to kElastic, 7032 to 7042, list the same
// eleven modes in the same order, so one offset fits both: Bezier is 8, at 20918 + 8 = 20926 here
// and at 7032 + 8 = 7040 there. A new mode belongs at the end of both lists; put in the middle of
// one, it would shift the offsets after it. In the timeline's list the following id, 7043, is not
// used by this table.
inline constexpr int kModeCount = 11;
}  // namespace KeyframeCommand

namespace TimelineCommand {
// Label i has the id kFirstLabel + i, from 7045 to 7056. Item 0 is "none", which leaves eleven
// items for colours, 7046 to 7056. The layers panel has a label menu of its own with the same
// number of items but another base, LayerCommand::kFirstLabelColor, 5056; the base must therefore
// come from the namespace of the panel that sent the command. The table uses none of the ids 7057
// to 7059, and 7060 is kFirstDefaultInterp, so the run could grow by three at most.
inline constexpr int kLabelCount = 12;
// Item n has the id kFirstDefaultInterp + n, from 7060 to 7069. The run ends right below 7070,
// which is kCopyPreviousKey, so an eleventh item would send that command instead. The count is one
// less than KeyframeCommand::kModeCount, so this menu does not match the keyframe panel's menu
// item for item over its whole length. Only 7060 is named in the table, and a new command given
// one of the other nine values would pass the static_assert.
inline constexpr int kDefaultInterpCount = 10;
// The default interval menu sends the base plus the interval, from 1; the
// base itself is never sent (its value is kCopyPreviousKey's).
inline constexpr int kDefaultIntervalBase = 7070;
// The intervals 1 to 6. In the default interval menu they are sent as 7070 + 1 = 7071 up to 7070 +
// 6 = 7076, and the interval is read back as id - kDefaultIntervalBase. Counted from
// kIntervalBase, 7079, the same six give 7080 to 7085 and end right below kCustomInterval, 7086,
// so a seventh choice would collide there. Loops over the choices have to start at 1: an offset of
// 0 in the default menu would be 7070, the id that copies the previous key. These ids are sums and
// appear nowhere in the table.
inline constexpr int kIntervalChoices = 6;
}  // namespace TimelineCommand

namespace StyleCommand {
// The ids each of these menus has, from its first.
inline constexpr int kMenuIdCount = 500;
}  // namespace StyleCommand
