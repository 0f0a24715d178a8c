// MainLayer: the menu bar and its command identifiers.
#include "mainlayer.h"

#include "apptext.h"
#include "menuscript.h"
#include "pf_appmode.h"
#include "pf_menu.h"
#include "pf_menubar.h"
#include "pf_messageids.h"
#include "scriptmanager.h"
#include "zavo.h"
#include "zavocommands.h"

#include <cstring>
#include <map>
#include <string>

namespace {

// A row of a menu table. A null text is a separator; kSubmenu opens a submenu
// titled by the text, kEnd closes it. The key-binding path is the request's
// part before "=" unless `path` names one; "" gives none.
constexpr int kSubmenu = -1;
// Both markers travel in the command field beside real identifiers, so no command used in a table
// may equal -1 or -2. BuildMenu would take such a row for the start or end of a submenu and add no
// item.
constexpr int kEnd = -2;

// What a row means depends on the order of tests in BuildMenu: first the kEnd command, then
// kSubmenu, then a null text, and only then an ordinary item. Rows form a flat list, and nesting
// comes purely from their sequence, so moving a row across a kSubmenu or kEnd row moves it into
// another menu.
struct Row {
    // For rows of the form "path=label" the whole string is handed to AppItemText, and the same
    // string is also the key under which a submenu is recorded. A kSubmenu row needs a text, since
    // BuildMenu makes a map key from it; separators and kEnd rows go without.
    const char* text;
    // Shortcut character, or 0 for an item without one.
    char key;
    // Modifiers for the shortcut. Show Curves, with 'C' and 1, is Ctrl+Shift+C, so 1 adds Shift
    // and 0 leaves the plain Ctrl shortcut. The value counts only when the key is set, because
    // BuildMenu passes 0 for a row without a key.
    unsigned flags;
    // Identifier given to the menu item, or one of the two markers above. Most identifiers come
    // from MainCommand, while Open, Select All and About Zavo use PF_MessageId values. Separators
    // carry 0, but it is their null text that makes them separators.
    int command;
    // The null default and "" mean different things: null lets BindingPath derive the path from
    // the text, whereas "" is returned as it stands and so switches the binding off.
    const char* path = nullptr;
};

// New From Template, Open Recent and Library are opened and closed at once, which leaves them
// empty here; BuildMenuBar and SetupMenubar fill them later. BuildMenuBar finds them by their
// complete row text, including the space that ends "New From Template ", so a change to one of
// these three texts has to be repeated in its lookup. Import shows the deepest nesting: Vector
// File and Library sit inside it, two levels below the File menu.
constexpr Row kFile[] = {
    {"/Menus/File/New=New", 'N', 0, MainCommand::kFileNew},
    {"/Menus/File/NewWorkspace=New Workspace...", 0, 0, MainCommand::kFileNewWorkspace},
    {"/Menus/File/NewFromTemplate=New From Template ", 0, 0, kSubmenu},
    {nullptr, 0, 0, kEnd},
    {nullptr, 0, 0, 0},
    {"/Menus/File/Open=Open...", 'O', 0, PF_MessageId::kFileOpen},
    {"/Menus/File/OpenRecent/OpenRecent=Open Recent", 0, 0, kSubmenu},
    {nullptr, 0, 0, kEnd},
    {"/Menus/File/Close=Close", 'W', 0, MainCommand::kFileClose},
    {"/Menus/File/CloseAll=Close All", 0, 0, MainCommand::kFileCloseAll},
    {nullptr, 0, 0, 0},
    {"/Menus/File/Save=Save", 'S', 0, MainCommand::kFileSave},
    {"/Menus/File/SaveAs=Save As...", 'S', 1, MainCommand::kFileSaveAs},
    {"/Menus/File/SaveAll=Save All", 0, 0, MainCommand::kFileSaveAll},
    {"/Menus/File/Revert=Revert", 0, 0, MainCommand::kFileRevert},
    {"/Menus/File/GatherMedia=Gather Media...", 0, 0, MainCommand::kFileGatherMedia},
    {"/Menus/File/ExportAsPreviousVersion=Export As Previous Version", 0, 0, kSubmenu},
    {"/Menus/File/ExportAsVersion9File=Export As Version 9 File...", 0, 0, MainCommand::kFileExportAsVersion9File},
    {"/Menus/File/ExportAsVersion10File=Export As Version 10 File...", 0, 0, MainCommand::kFileExportAsVersion10File},
    {"/Menus/File/ExportAsVersion11File=Export As Version 11 File...", 0, 0, MainCommand::kFileExportAsVersion11File},
    {nullptr, 0, 0, kEnd},
    {nullptr, 0, 0, 0},
    {"/Menus/File/RemoveCommentsAndTags=Remove Comments & Tags...", 0, 0, MainCommand::kFileRemoveCommentsAndTags},
    {nullptr, 0, 0, 0},
    {"/Menus/File/ProjectSettings=Project Settings...", 'P', 1, MainCommand::kFileProjectSettings},
    {nullptr, 0, 0, 0},
    {"/Menus/File/Import/Import=Import", 0, 0, kSubmenu},
    {"/Menus/File/Import/ImportAny=General Import...", 0, 0, MainCommand::kImportAny},
    {nullptr, 0, 0, 0},
    {"/Menus/File/Import/ZavoObject=Zavo Object...", 0, 0, MainCommand::kImportZavoObject},
    {"/Menus/File/Import/ZavoStyles=Zavo Styles...", 0, 0, MainCommand::kImportZavoStyles},
    {"/Menus/File/Import/Image=Image...", 0, 0, MainCommand::kImportImage},
    {"/Menus/File/Import/ImageSequence=Image Sequence...", 0, 0, MainCommand::kImportImageSequence},
    {"/Menus/File/Import/Movie=Movie...", 0, 0, MainCommand::kImportMovie},
    {"/Menus/File/Import/VectorFile=Vector File ", 0, 0, kSubmenu},
    {"/Menus/File/Import/SVGFile=SVG File...", 0, 0, MainCommand::kImportSVGFile},
    {"/Menus/File/Import/IllustratorFile=Adobe Illustrator File...", 0, 0, MainCommand::kImportIllustratorFile},
    {"/Menus/File/Import/EPSFile=EPS File...", 0, 0, MainCommand::kImportEPSFile},
    {nullptr, 0, 0, kEnd},
    {"/Menus/File/Import/TracingImage=Tracing Image...", 0, 0, MainCommand::kImportTracingImage},
    {"/Menus/File/Import/AudioFile=Audio File...", 0, 0, MainCommand::kImportAudioFile},
    {"/Menus/File/Import/3DModel=OBJ 3D Model...", 0, 0, MainCommand::kImport3DModel},
    {nullptr, 0, 0, 0},
    {"/Menus/File/Import/Library=Library", 0, 0, kSubmenu},
    {nullptr, 0, 0, kEnd},
    {nullptr, 0, 0, kEnd},
    {nullptr, 0, 0, 0},
    {"/Menus/File/ShowInFinder=Show in File Manager", 0, 0, MainCommand::kFileShowInFinder},
    {"/Menus/File/RefreshMedia=Refresh Media", 'M', 1, MainCommand::kFileRefreshMedia},
    {"/Menus/File/Preview=Preview...", 'R', 0, MainCommand::kFilePreview},
    {"/Menus/File/PreviewNoAntialiasing=Preview No Antialiasing...", 0, 0, MainCommand::kFilePreviewNoAntialiasing},
    {"/Menus/File/PreviewAnimation=Preview Animation...", 'R', 1, MainCommand::kFilePreviewAnimation},
    {"/Menus/File/ExportAnimation=Export Animation...", 'E', 0, MainCommand::kFileExportAnimation},
    {"/Menus/File/ExportAnimationWithPreviousSettings=Export Animation With Previous Settings", 'E', 1,
     MainCommand::kFileExportAnimationWithPreviousSettings},
    {"/Menus/File/ZavoExporter=Zavo Exporter...", 'B', 0, MainCommand::kFileZavoExporter},
    {"/Menus/File/Export/Export=Export", 0, 0, kSubmenu},
    {"/Menus/File/ExportFBX=Export FBX...", 0, 0, MainCommand::kFileExportFBX},
    {"/Menus/File/ExportStyles=Export Styles...", 0, 0, MainCommand::kFileExportStyles},
    {"/Menus/File/ExportFrameToSVG=Export Frame To SVG...", 0, 0, MainCommand::kFileExportFrameToSVG},
    {"/Menus/File/ExportOBJ=Export OBJ...", 0, 0, MainCommand::kFileExportOBJ},
    {"/Menus/File/ExportPOV=Export POV...", 0, 0, MainCommand::kFileExportPOV},
    {"/Menus/File/ExportSoundtrack=Export Soundtrack...", 0, 0, MainCommand::kFileExportSoundtrack},
    {nullptr, 0, 0, kEnd},
    {"/Menus/File/OpenContentFolder=Open Custom Content Folder", 0, 0, MainCommand::kFileOpenContentFolder},
};

// A letter may serve two commands when the flags differ, as 'Z' does with 0 for Undo and 1 for
// Redo. The pair of key and flags has to stay unique across all the tables, not just within one,
// because the menus end up in the same bar: 'I' with 0 is Select Inverse here, and 'I' with 1 is
// Layer Settings in the Window table.
constexpr Row kEdit[] = {
    {"/Menus/Edit/Undo=Undo", 'Z', 0, MainCommand::kEditUndo},
    {"/Menus/Edit/Redo=Redo", 'Z', 1, MainCommand::kEditRedo},
    {nullptr, 0, 0, 0},
    {"/Menus/Edit/Cut=Cut", 'X', 0, MainCommand::kEditCut},
    {"/Menus/Edit/Copy=Copy", 'C', 0, MainCommand::kEditCopy},
    {"/Menus/Edit/Paste=Paste", 'V', 0, MainCommand::kEditPaste},
    {"/Menus/Edit/PasteRelative=Paste Relative", 0, 0, MainCommand::kEditPasteRelative},
    {"/Menus/Edit/Clear=Clear", 0, 0, MainCommand::kEditClear},
    {nullptr, 0, 0, 0},
    {"/Menus/Edit/CopyLayer=Copy Layer", 0, 0, MainCommand::kEditCopyLayer},
    {"/Menus/Edit/PasteLayer=Paste Layer", 0, 0, MainCommand::kEditPasteLayer},
    {"/Menus/Edit/NormalizeLayerScale=Normalize Layer Scale", 0, 0, MainCommand::kEditNormalizeLayerScale},
    {"/Menus/Edit/ResetLayerScaleNormalization=Reset Layer Scale Normalization", 0, 0,
     MainCommand::kEditResetLayerScaleNormalization},
    {nullptr, 0, 0, 0},
    {"/Menus/Edit/SelectAll=Select All", 'A', 0, PF_MessageId::kEditSelectAll},
    {"/Menus/Edit/SelectNone=Select None", 0, 0, MainCommand::kEditSelectNone},
    {"/Menus/Edit/SelectInverse=Select Inverse", 'I', 0, MainCommand::kEditSelectInverse},
    {"/Menus/Edit/SelectConnected=Select Connected", 0, 0, MainCommand::kEditSelectConnected},
};

// Several shortcuts here have their Shift partner in another table: 'P' with 0 is Peak, but with 1
// it is Project Settings in the File table; 'F' with 0 is Freeze Points, but with 1 it belongs to
// flexi-binding in the Bone table. Look through the other tables before giving a row a new key.
constexpr Row kDraw[] = {
    {"/Menus/Draw/InsertText=Insert Text...", 'T', 0, MainCommand::kDrawInsertText},
    {nullptr, 0, 0, 0},
    {"/Menus/Draw/SnapToGrid=Snap To Grid", 0, 0, MainCommand::kDrawSnapToGrid},
    {"/Menus/Draw/ResetLineWidth=Reset Line Width", 'L', 0, MainCommand::kDrawResetLineWidth},
    {"/Menus/Draw/RandomLineWidth=Random Line Width...", 'D', 0, MainCommand::kDrawRandomLineWidth},
    {nullptr, 0, 0, 0},
    {"/Menus/Draw/Peak=Peak", 'P', 0, MainCommand::kDrawPeak},
    {"/Menus/Draw/Smooth=Smooth", 'M', 0, MainCommand::kDrawSmooth},
    {nullptr, 0, 0, 0},
    {"/Menus/Draw/RaiseShape=Raise Shape", 0, 0, MainCommand::kDrawRaiseShape},
    {"/Menus/Draw/LowerShape=Lower Shape", 0, 0, MainCommand::kDrawLowerShape},
    {"/Menus/Draw/RaiseToFront=Raise To Front", 0, 0, MainCommand::kDrawRaiseToFront},
    {"/Menus/Draw/LowerToBack=Lower To Back", 0, 0, MainCommand::kDrawLowerToBack},
    {nullptr, 0, 0, 0},
    {"/Menus/Draw/TraceImage=Trace Image...", 0, 0, MainCommand::kDrawTraceImage},
    {"/Menus/Draw/CreateSmartWarpLayer=Create Smart Warp Layer", 0, 0, MainCommand::kDrawCreateSmartWarpLayer},
    {"/Menus/Draw/Triangulate2DMesh=Triangulate 2D Mesh", 0, 0, MainCommand::kDrawTriangulate2DMesh},
    {nullptr, 0, 0, 0},
    {"/Menus/Draw/HideSelectedPoints=Hide Selected Points", 0, 0, MainCommand::kDrawHideSelectedPoints},
    {"/Menus/Draw/ShowAllPoints=Show All Points", 0, 0, MainCommand::kDrawShowAllPoints},
    {nullptr, 0, 0, 0},
    {"/Menus/Draw/HideShape=Hide Shape", 'H', 1, MainCommand::kDrawHideShape},
    {"/Menus/Draw/ShowAllShapes=Show All Shapes", 'U', 1, MainCommand::kDrawShowAllShapes},
    {nullptr, 0, 0, 0},
    {"/Menus/Draw/FreezePoints=Freeze Points", 'F', 0, MainCommand::kDrawFreezePoints},
    {"/Menus/Draw/FreezeSelectedPoints=Freeze Selected Points", 0, 0, MainCommand::kDrawFreezeSelectedPoints},
    {"/Menus/Draw/FreezeVisiblePoints=Freeze Visible Points", 0, 0, MainCommand::kDrawFreezeVisiblePoints},
    {"/Menus/Draw/ResetPoints=Reset Points", 0, 0, MainCommand::kDrawResetPoints},
    {"/Menus/Draw/ResetAllPoints=Reset All Points", 0, 0, MainCommand::kDrawResetAllPoints},
};

// This table has no submenu rows, so BuildMenu stays at depth 0 and adds each row straight to the
// Bone menu. A long row split over two lines is still a single entry, with its command on the
// second line.
constexpr Row kBone[] = {
    {"/Menus/Bone/ReleasePoints=Release Points", 0, 0, MainCommand::kBoneReleasePoints},
    {"/Menus/Bone/FlexiBindPoints=Flexi-Bind Points", 0, 0, MainCommand::kBoneFlexiBindPoints},
    {nullptr, 0, 0, 0},
    {"/Menus/Bone/ReleaseLayer=Release Layer", 0, 0, MainCommand::kBoneReleaseLayer},
    {"/Menus/Bone/FlexiBindLayer=Flexi-Bind Layer", 0, 0, MainCommand::kBoneFlexiBindLayer},
    {"/Menus/Bone/ReleaseLayerAndPoints=Release Layer And Points", 0, 0, MainCommand::kBoneReleaseLayerAndPoints},
    {nullptr, 0, 0, 0},
    {"/Menus/Bone/UseSelectedBonesForFlexiBinding=Use Selected Bones For Flexi-Binding", 'F', 1,
     MainCommand::kBoneUseSelectedBonesForFlexiBinding},
    {"/Menus/Bone/CreateSmoothJointForBonePair=Create Smooth Joint For Bone Pair", 0, 0,
     MainCommand::kBoneCreateSmoothJointForBonePair},
    {"/Menus/Bone/UseAllBonesForFlexiBinding=Use All Bones For Flexi-Binding", 0, 0,
     MainCommand::kBoneUseAllBonesForFlexiBinding},
    {"/Menus/Bone/ResetAllBoneRigging=Reset All Bone Rigging", 0, 0, MainCommand::kBoneResetAllBoneRigging},
    {nullptr, 0, 0, 0},
    {"/Menus/Bone/HideSelectedBones=Hide Selected Bones", 0, 0, MainCommand::kBoneHideSelectedBones},
    {"/Menus/Bone/HideShowShyBones=Hide/Show Shy Bones", 0, 0, MainCommand::kBoneHideShowShyBones},
    {"/Menus/Bone/HideControlledBones=Hide Controlled Bones", 0, 0, MainCommand::kBoneHideControlledBones},
    {"/Menus/Bone/ShowAllBones=Show All Bones", 0, 0, MainCommand::kBoneShowAllBones},
    {nullptr, 0, 0, 0},
    {"/Menus/Bone/TrackBoneToVideo=Track Bone To Video...", 0, 0, MainCommand::kBoneTrackBoneToVideo},
    {nullptr, 0, 0, 0},
    {"/Menus/Bone/MakeSmartBoneDial=Make Smart Bone Dial...", 0, 0, MainCommand::kBoneMakeSmartBoneDial},
    {nullptr, 0, 0, 0},
    {"/Menus/Bone/EnableAllKestrianBones=Enable All Kestrian Bones", 0, 0, MainCommand::kBoneEnableAllKestrianBones},
    {"/Menus/Bone/DisableAllKestrianBones=Disable All Kestrian Bones", 0, 0, MainCommand::kBoneDisableAllKestrianBones},
    {nullptr, 0, 0, 0},
    {"/Menus/Bone/FreezePose=Freeze Pose", 'Y', 1, MainCommand::kBoneFreezePose},
    {"/Menus/Bone/FreezeSelectedBones=Freeze Selected Bones", 0, 0, MainCommand::kBoneFreezeSelectedBones},
    {"/Menus/Bone/FreezeVisibleBones=Freeze Visible Bones", 0, 0, MainCommand::kBoneFreezeVisibleBones},
    {"/Menus/Bone/ResetBone=Reset Bone", 0, 0, MainCommand::kBoneResetBone},
    {"/Menus/Bone/ResetAllBones=Reset All Bones", 0, 0, MainCommand::kBoneResetAllBones},
};

// The part before "=" is an identifier and may differ from the label. "MarkCurrentFrame" is shown
// as Copy Deep Frame and "DuplicateMarkedFrames" as Paste Deep Frame(s), yet their binding paths
// still end in the old-looking names. Rewording a label leaves the binding path alone; editing the
// left part changes it. The separator between the From Layer and From Document rows lies before
// kEnd and therefore lands inside Clear Animation.
constexpr Row kAnimation[] = {
    {"/Menus/Animation/AllowFrameSkipping=Allow Frame Skipping", 0, 0, MainCommand::kAnimationAllowFrameSkipping},
    {"/Menus/Animation/EnableBoneDynamics=Enable Bone Dynamics", 0, 0, MainCommand::kAnimationEnableBoneDynamics},
    {nullptr, 0, 0, 0},
    {"/Menus/Animation/ResetAllChannels=Reset All Layer Channels", 0, 0, MainCommand::kAnimationResetAllChannels},
    {"/Menus/Animation/ConsolidateLayerChannels=Consolidate Layer Channels", 0, 0,
     MainCommand::kAnimationConsolidateLayerChannels},
    {"/Menus/Animation/SetLayerStartTime=Set Layer Start Time", 0, 0, MainCommand::kAnimationSetLayerStartTime},
    {"/Menus/Animation/AlignLayerWithCamera=Align Layer With Camera", 0, 0,
     MainCommand::kAnimationAlignLayerWithCamera},
    {nullptr, 0, 0, 0},
    {"/Menus/Animation/SelectAllKeyframes=Select All Keyframes", 0, 0, MainCommand::kAnimationSelectAllKeyframes},
    {"/Menus/Animation/RescaleKeyframes=Rescale Keyframes...", 0, 0, MainCommand::kAnimationRescaleKeyframes},
    {"/Menus/Animation/CopyCurrentFrame=Copy Current Frame...", 0, 0, MainCommand::kAnimationCopyCurrentFrame},
    {"/Menus/Animation/AddKeyframe=Add Keyframe", 0, 0, MainCommand::kAnimationAddKeyframe},
    {"/Menus/Animation/AutoFreezeKeyframes=Auto-Freeze Keyframes", 0, 0, MainCommand::kAnimationAutoFreezeKeyframes},
    {"/Menus/Animation/ClearAnimation/ClearAnimation=Clear Animation", 0, 0, kSubmenu},
    {"/Menus/Animation/ClearAnimation/FromLayer=From Layer", 0, 0, MainCommand::kClearAnimationFromLayer},
    {"/Menus/Animation/ClearAnimation/FromLayerAfterCurrentFrame=From Layer After Current Frame", 0, 0,
     MainCommand::kClearAnimationFromLayerAfterCurrentFrame},
    {"/Menus/Animation/ClearAnimation/FromLayerBeforeCurrentFrame=From Layer Before Current Frame", 0, 0,
     MainCommand::kClearAnimationFromLayerBeforeCurrentFrame},
    {"/Menus/Animation/ClearAnimation/FromLayerAtCurrentFrame=From Layer At Current Frame", 0, 0,
     MainCommand::kClearAnimationFromLayerAtCurrentFrame},
    {nullptr, 0, 0, 0},
    {"/Menus/Animation/ClearAnimation/FromDocument=From Document", 0, 0, MainCommand::kClearAnimationFromDocument},
    {"/Menus/Animation/ClearAnimation/FromDocumentAfterCurrentFrame=From Document After Current Frame", 0, 0,
     MainCommand::kClearAnimationFromDocumentAfterCurrentFrame},
    {"/Menus/Animation/ClearAnimation/FromDocumentBeforeCurrentFrame=From Document Before Current Frame", 0, 0,
     MainCommand::kClearAnimationFromDocumentBeforeCurrentFrame},
    {"/Menus/Animation/ClearAnimation/FromDocumentAtCurrentFrame=From Document At Current Frame", 0, 0,
     MainCommand::kClearAnimationFromDocumentAtCurrentFrame},
    {nullptr, 0, 0, kEnd},
    {"/Menus/Animation/UnMuteAllChannels=Un-Mute All Channels", 0, 0, MainCommand::kAnimationUnMuteAllChannels},
    {nullptr, 0, 0, 0},
    {"/Menus/Animation/MarkCurrentFrame=Copy Deep Frame", 0, 0, MainCommand::kAnimationMarkCurrentFrame},
    {"/Menus/Animation/MarkFrameRange=Copy Deep Frame Range", 0, 0, MainCommand::kAnimationMarkFrameRange},
    {"/Menus/Animation/DuplicateMarkedFrames=Paste Deep Frame(s)", 0, 0, MainCommand::kAnimationDuplicateMarkedFrames},
    {nullptr, 0, 0, 0},
    {"/Menus/Animation/TrackLayerToVideo=Track Layer To Video...", 0, 0, MainCommand::kAnimationTrackLayerToVideo},
    {nullptr, 0, 0, 0},
    {"/Menus/Animation/NudgePhysicsObject=Nudge Physics Object...", 'N', 1, MainCommand::kAnimationNudgePhysicsObject},
    {nullptr, 0, 0, 0},
    {"/Menus/Animation/MuteAudio=Mute Audio", 0, 0, MainCommand::kAnimationMuteAudio},
    {"/Menus/Animation/RestartAudioTrack=Restart Audio Track", 0, 0, MainCommand::kAnimationRestartAudioTrack},
    {"/Menus/Animation/AudioLevel=Audio Level...", 0, 0, MainCommand::kAnimationAudioLevel},
    {nullptr, 0, 0, 0},
    {"/Menus/Animation/RestartMovie=Restart Movie", 0, 0, MainCommand::kAnimationRestartMovie},
};

// Active Switch Layer Only is the one row in the tables with a non-empty path of its own. Its
// binding is looked up under "/Menus/View/SelectedAndActiveSwitchLayer", while its text is
// requested under "/Menus/View/ActiveSwitchLayerOnly". Dropping the fifth value would make
// BindingPath fall back to the text and move the binding to the other path.
constexpr Row kView[] = {
    {"/Menus/View/Reset=Reset", 0, 0, MainCommand::kViewReset},
    {"/Menus/View/ZoomIn=Zoom In", 0, 0, MainCommand::kViewZoomIn},
    {"/Menus/View/ZoomToLayer=Zoom To Layer", 0, 0, MainCommand::kViewZoomToLayer},
    {"/Menus/View/ZoomToSelection=Zoom To Selection", 0, 0, MainCommand::kViewZoomToSelection},
    {"/Menus/View/ZoomOut=Zoom Out", 0, 0, MainCommand::kViewZoomOut},
    {"/Menus/View/Direction/Direction=Direction", 0, 0, kSubmenu},
    {"/Menus/View/Direction/Camera=Camera", 0, 0, MainCommand::kViewDirectionCamera},
    {"/Menus/View/Direction/Front=Front", 0, 0, MainCommand::kViewDirectionFront},
    {"/Menus/View/Direction/Top=Top", 0, 0, MainCommand::kViewDirectionTop},
    {"/Menus/View/Direction/Right=Right", 0, 0, MainCommand::kViewDirectionRight},
    {"/Menus/View/Direction/Back=Back", 0, 0, MainCommand::kViewDirectionBack},
    {"/Menus/View/Direction/Bottom=Bottom", 0, 0, MainCommand::kViewDirectionBottom},
    {"/Menus/View/Direction/Left=Left", 0, 0, MainCommand::kViewDirectionLeft},
    {nullptr, 0, 0, kEnd},
    {nullptr, 0, 0, 0},
    {"/Menus/View/EnableGrid=Enable Grid", 'G', 0, MainCommand::kViewEnableGrid},
    {"/Menus/View/GridSettings=Grid Settings...", 'G', 1, MainCommand::kViewGridSettings},
    {"/Menus/View/DisableGridSnapping=Disable Grid Snapping", 0, 0, MainCommand::kViewDisableGridSnapping},
    {"/Menus/View/Show3DAxes=Show 3D Axes", 0, 0, MainCommand::kViewShow3DAxes},
    {"/Menus/View/VideoSafeZones=Video Safe Zones", 'V', 1, MainCommand::kViewVideoSafeZones},
    {"/Menus/View/ShowRuleOfThirds=Show Rule Of Thirds", 0, 0, MainCommand::kViewShowRuleOfThirds},
    {"/Menus/View/ShowOutputOnly=Show Output Only", 'J', 0, MainCommand::kViewShowOutputOnly},
    {"/Menus/View/ShowPlayViewControls=Show Play & View Controls", 0, 0, MainCommand::kViewShowPlayViewControls},
    {"/Menus/View/ShowTimelineOptionsToolbar=Show Timeline Options", 0, 0,
     MainCommand::kViewShowTimelineOptionsToolbar},
    {"/Menus/View/TimelineChannels=Timeline Channels...", 0, 0, MainCommand::kViewTimelineChannels},
    {"/Menus/View/EnableOnionSkins=Enable Onion Skins", 0, 0, MainCommand::kViewEnableOnionSkins},
    {nullptr, 0, 0, 0},
    {"/Menus/View/SelectTracingImage=Select Tracing Image...", 'Y', 0, MainCommand::kViewSelectTracingImage},
    {"/Menus/View/ShowTracingImage=Show Tracing Image", 'U', 0, MainCommand::kViewShowTracingImage},
    {nullptr, 0, 0, 0},
    {"/Menus/View/ShowCurves=Show Curves", 'C', 1, MainCommand::kViewShowCurves},
    // Show Curves keeps Ctrl+Shift+C: a shortcut names one command only.
    {"/Menus/View/AutoHideCurves=Auto Hide Curves", 0, 0, MainCommand::kViewAutoHideCurves},
    {"/Menus/View/FadeUnselectedLayers=Fade Unselected Layers", 'A', 1, MainCommand::kViewFadeUnselectedLayers},
    {"/Menus/View/ActiveSwitchLayerOnly=Active Switch Layer Only", 0, 0, MainCommand::kViewActiveSwitchLayerOnly,
     "/Menus/View/SelectedAndActiveSwitchLayer"},
    {nullptr, 0, 0, 0},
    {"/Menus/View/DesignMode=Design Mode", 'D', 1, MainCommand::kViewDesignMode},
    {"/Menus/View/ReturnToMainline=Return To Mainline", 0, 0, MainCommand::kViewReturnToMainline},
    {nullptr, 0, 0, 0},
    {"/Menus/View/FBXPreviewMode=FBX Preview Mode", 0, 0, MainCommand::kViewFBXPreviewMode},
    {nullptr, 0, 0, 0},
    {"/Menus/View/Stereo=Stereo", '2', 1, MainCommand::kViewStereo},
    {nullptr, 0, 0, 0},
    {"/Menus/View/ShowDocumentTabs=Show Document Tabs", 0, 0, MainCommand::kViewShowDocumentTabs},
};

// Tools, Layers and the other panel names occur twice with the same label, once to the menu's top
// level and once under Docking. They stay apart by command and by path: "/Menus/Window/Tools"
// against "/Menus/Window/Docking/Tools". Toggle Secondary Windows is the only row whose flags are
// neither 0 nor 1.
constexpr Row kWindow[] = {
    {"/Menus/Window/Tools=Tools", 0, 0, MainCommand::kWindowTools},
    {"/Menus/Window/Layers=Layers", 0, 0, MainCommand::kWindowLayers},
    {"/Menus/Window/LayerComps=Layer Comps", 0, 0, MainCommand::kWindowLayerComps},
    {"/Menus/Window/Timeline=Timeline", '[', 0, MainCommand::kWindowTimeline},
    {"/Menus/Window/Style=Style", ']', 0, MainCommand::kWindowStyle},
    {"/Menus/Window/Keyframe=Keyframe", 0, 0, MainCommand::kWindowKeyframe},
    {"/Menus/Window/Actions=Actions", 0, 0, MainCommand::kWindowActions},
    {"/Menus/Window/Docking/Docking=Docking", 0, 0, kSubmenu},
    {"/Menus/Window/Docking/Tools=Tools", 0, 0, MainCommand::kWindowDockingTools},
    {"/Menus/Window/Docking/Layers=Layers", 0, 0, MainCommand::kWindowDockingLayers},
    {"/Menus/Window/Docking/LayerComps=Layer Comps", 0, 0, MainCommand::kWindowDockingLayerComps},
    {"/Menus/Window/Docking/Timeline=Timeline", 0, 0, MainCommand::kWindowDockingTimeline},
    {"/Menus/Window/Docking/Style=Style", 0, 0, MainCommand::kWindowDockingStyle},
    {"/Menus/Window/Docking/Keyframe=Keyframe", 0, 0, MainCommand::kWindowDockingKeyframe},
    {"/Menus/Window/Docking/Actions=Actions", 0, 0, MainCommand::kWindowDockingActions},
    {nullptr, 0, 0, kEnd},
    {nullptr, 0, 0, 0},
    {"/Menus/Window/AudioRecording=Audio Recording", 0, 0, MainCommand::kWindowAudioRecording},
    {"/Menus/Window/CharacterWizard=Character Wizard", 0, 0, MainCommand::kWindowCharacterWizard},
    {"/Menus/Window/Library=Library", 'L', 1, MainCommand::kWindowLibrary},
    {nullptr, 0, 0, 0},
    {"/Menus/Window/BlendMorphs=Blend Morphs", 'B', 1, MainCommand::kWindowBlendMorphs},
    {"/Menus/Window/LayerSettings=Layer Settings", 'I', 1, MainCommand::kWindowLayerSettings},
    {"/Menus/Window/SwitchSelection=Switch Selection", 0, 0, MainCommand::kWindowSwitchSelection},
    {"/Menus/Window/LuaConsole=Lua Console", 0, 0, MainCommand::kLuaConsole},
    {nullptr, 0, 0, 0},
    {"/Menus/Window/ToggleSecondaryWindows=Toggle Secondary Windows", '1', 4,
     MainCommand::kWindowToggleSecondaryWindows},
};

// In the first two rows the dots stand before "=", so they belong to the path and not to the
// label: Help is shown without dots and bound as "/Menus/Help/Help...". Moving the dots to the
// label would change the binding path as well.
constexpr Row kHelp[] = {
    {"/Menus/Help/Help...=Help", 0, 0, MainCommand::kHelpHelp},
    {"/Menus/Help/Tutorials...=Tutorials", 0, 0, MainCommand::kHelpTutorials},
    {"/Menus/Help/OnlineTutorials=Online Tutorials", 0, 0, MainCommand::kHelpOnlineTutorials},
    {"/Menus/Help/CommunityForums=Community Forums", 0, 0, MainCommand::kHelpCommunityForums},
    {"/Menus/Help/TechnicalSupport=Technical Support", 0, 0, MainCommand::kHelpTechnicalSupport},
    {"/Menus/Help/ShowAutosaveFiles=Show Autosave Files", 0, 0, MainCommand::kHelpShowAutosaveFiles},
    {nullptr, 0, 0, 0},
    {"/Menus/Help/OnlineVideoGallery=Online Video Gallery", 0, 0, MainCommand::kHelpOnlineVideoGallery},
    {"/Menus/Help/DownloadBonusContentPack=Download Free Content", 0, 0, MainCommand::kHelpDownloadBonusContentPack},
    {"/Menus/Help/BuyContent=Buy Content", 0, 0, MainCommand::kHelpBuyContent},
    {nullptr, 0, 0, 0},
    {"/Menus/Help/CheckForUpdates=Check For Updates...", 0, 0, MainCommand::kHelpCheckForUpdates},
    {"/Menus/Help/WelcomeScreen=Welcome Screen...", 0, 0, MainCommand::kHelpWelcomeScreen},
    {nullptr, 0, 0, 0},
    {"/Menus/Help/AboutZavo=About Zavo...", 0, 0, PF_MessageId::kAbout},
    {"/Menus/Help/AboutScripts=About Scripts...", 0, 0, MainCommand::kHelpAboutScripts},
};

// The developer menus: literal texts without key-binding paths, but the batch export item.
constexpr Row kDebug[] = {
    {"Build Lua Docs... ", 0, 0, MainCommand::kBuildLuaDocs, ""},
    {nullptr, 0, 0, 0},
    {"Do Test", 0, 0, MainCommand::kDoTest, ""},
    {nullptr, 0, 0, 0},
    {"Test CopyFileAsync...", 0, 0, MainCommand::kTestCopyFileAsync, ""},
    {"Test PF_SmartAlerts", 0, 0, MainCommand::kTestSmartAlerts, ""},
    {"PF_Table Demo", 0, 0, MainCommand::kTableDemo, ""},
    {"/Menus/File/BatchExport=Batch Export...", 0, 0, MainCommand::kFileBatchExport},
    {nullptr, 0, 0, 0},
    {"Dirty Document", 0, 0, MainCommand::kDirtyDocument, ""},
    {nullptr, 0, 0, 0},
    {"Reload Scripts", 0, 0, MainCommand::kReloadToolsAndBrushes, ""},
};

// These texts hold no "=", so BindingPath would find no path in them even without the explicit "".
// Stating it keeps the rows unbound should a label ever gain an equals sign.
constexpr Row kTest[] = {
    {"Test Roundtrip This Document", 0, 0, MainCommand::kTestRoundtripThisDocument, ""},
    {"Test Roundtrip...", 0, 0, MainCommand::kTestRoundtrip, ""},
    {"Test Roundtrip (Folder)...", 0, 0, MainCommand::kTestRoundtripFolder, ""},
    {"Test Roundtrip (Recurse Folder)...", 0, 0, MainCommand::kTestRoundtripRecurseFolder, ""},
    {nullptr, 0, 0, 0},
    {"Test Load/Save This Document...", 0, 0, MainCommand::kTestLoadSaveThisDocument, ""},
    {"Test Load/Save New Format...", 0, 0, MainCommand::kTestLoadSaveNewFormat, ""},
    {"Test Load/Save New Format (Folder)...", 0, 0, MainCommand::kTestLoadSaveNewFormatFolder, ""},
    {"Test Load/Save New Format (Recurse Folder)...", 0, 0, MainCommand::kTestLoadSaveNewFormatRecurseFolder, ""},
    {nullptr, 0, 0, 0},
    {"Convert to Zavo Compressed...", 0, 0, MainCommand::kConvertToCompressed, ""},
    {"Convert to Zavo Project...", 0, 0, MainCommand::kConvertToProject, ""},
    {"Convert to Zavo (Legacy)...", 0, 0, MainCommand::kConvertToLegacy, ""},
    {nullptr, 0, 0, 0},
    {"Convert to JSON...", 0, 0, MainCommand::kConvertToJSON, ""},
    {"Convert JSON to Zavo Compressed...", 0, 0, MainCommand::kConvertJSONToCompressed, ""},
};

// Gives the key-binding path for an ordinary item. BuildMenu calls it only after it has sorted out
// markers and separators, so the text is not null here, as strchr requires.
std::string BindingPath(const Row& row)
{
    // An explicit path wins even when it is empty. The test is for a null pointer, not for an
    // empty string, which is how "" can suppress a binding.
    if (row.path)
        return row.path;
    // The first "=" divides path from label, so a label may contain further equals signs but a
    // path may not contain one.
    const char* equals = strchr(row.text, '=');
    // "/Menus/File/SaveAs=Save As..." yields "/Menus/File/SaveAs", without the equals sign. A text
    // that has no "=" yields an empty path instead of serving as a path itself.
    return equals ? std::string(row.text, static_cast<size_t>(equals - row.text)) : std::string();
}

// Turns a table into a menu by walking its rows once and keeping a stack of open submenus. Taking
// the array by reference lets the compiler deduce its length, so a table needs neither a count nor
// a closing row. If the caller passes a map, each submenu is recorded there under its unmodified
// row text, which lets the caller reach submenus that are nested inside the result.
template <size_t N>
PF_Menu* BuildMenu(const char* title, const Row (&rows)[N], std::map<std::string, PF_Menu*>* submenus = nullptr)
{
    // The menu is allocated here and handed back as a raw pointer; BuildMenu keeps no hold on it,
    // and its callers pass it on to the menu bar.
    auto* top = new PF_Menu(AppItemText(title));
    // Slot 0 is the menu itself, which leaves room for seven levels of open submenus. The File
    // table uses slots 0 to 2. A table that nests deeper needs a larger array.
    PF_Menu* stack[8] = {top};
    int depth = 0;
    for (const Row& row : rows) {
        // Taken before the depth changes, so that a kSubmenu row attaches the new submenu to the
        // menu that was open when the row was reached.
        PF_Menu* menu = stack[depth];
        // This has to come before the test for a null text. The kEnd rows have a null text too,
        // and would otherwise turn into separators while their submenu stayed open and swallowed
        // the rows that follow.
        if (row.command == kEnd) {
            // Returns to the parent menu. Every kEnd must match an earlier kSubmenu, because an
            // extra one would take the depth to -1 and the next row would read in front of the
            // stack. In the File table the depth goes 1 at Import, 2 at Vector File, 1 at its end,
            // 2 at Library, 1 at its end, and 0 at the end of Import.
            --depth;
        } else if (row.command == kSubmenu) {
            auto* submenu = new PF_Menu(AppItemText(row.text));
            // The submenu is attached while still empty; the rows up to its kEnd then fill it
            // through the pointer kept on the stack.
            menu->AddSubMenu(AppItemText(row.text), submenu);
            // The key is the raw request and not the text that AppItemText returns, so a lookup
            // does not depend on the wording shown to the user. If two submenu rows of a table
            // shared one text, the later would replace the earlier in the map.
            if (submenus)
                (*submenus)[row.text] = submenu;
            // The depth is raised first, so the parent's slot survives and becomes current again
            // at the matching kEnd.
            stack[++depth] = submenu;
        } else if (!row.text) {
            menu->AddItem("", 0, 0, 0, "");
        } else {
            // Flags are dropped for an item without a key, so that no modifier is passed on alone.
            // The path string is a temporary that lives until the end of this statement, so its
            // character pointer is valid during the AddItem call and not afterwards.
            menu->AddItem(AppItemText(row.text), row.key, row.command, row.key ? row.flags : 0,
                          BindingPath(row).c_str());
        }
    }
    return top;
}

}  // namespace

// BuildMenuBar asks this once, while it builds the bar, to decide on the Debug menu. A later
// change of the answer does not by itself add the menu to a finished bar or take it away.
bool MainLayer::IsDebugMode()
{
    return PF_AppMode::IsDebugMode();
}

// Decides on the Test menu in the same way, independently of debug mode: a bar can have either
// menu, both or neither.
bool MainLayer::IsTestMode()
{
    return PF_AppMode::IsTestMode();
}

// Forwards to PF_AppMode, since MainLayer stores no answer of its own. It does not rebuild a menu
// bar, so a test that wants different developer menus has to build a new one afterwards.
void MainLayer::ForgetModesForTesting()
{
    PF_AppMode::ForgetAnswers();
}

// Assembles the complete bar and reports, through parts, the five menus that the caller needs to
// reach later: recent files, templates, library, View and Window. The parts pointer must not be
// null. Templates and library come back still empty, and SetupMenubar fills them.
PF_MenuBar* MainLayer::BuildMenuBar(MenuBarParts* parts)
{
    auto* bar = new PF_MenuBar;
    // The returned texts are thrown away, so these calls count only for what AppItemText does with
    // a request. None of the strings is a row of the tables above, which means that building the
    // menus would not request them.
    for (const char* request :
         {"/Windows/MainLayer/Title=Main", "/Windows/MainLayer/Current_Edit_View=Current Edit View",
          "/Windows/MainLayer/CurrentEditView/ZoomOut=Zoom Out", "/Windows/MainLayer/CurrentEditView/ZoomIn=Zoom In",
          "/Windows/MainLayer/CurrentEditView/RotateViewLeft=Rotate View Left",
          "/Windows/MainLayer/CurrentEditView/RotateViewRight=Rotate View Right",
          "/Windows/MainLayer/ReloadToolsAndBrushes=Reload Tools And Brushes",
          "/Windows/MainLayer/ActivatePreviousTool=Activate Previous Tool",
          "/Windows/MainLayer/StepBackInterval=Step Back By Interval",
          "/Windows/MainLayer/StepForwardInterval=Step Forward By Interval", "/Menus/Application/Zavo=Zavo"})
        AppItemText(request);
    // Only the File menu is built with this map, as the three submenus wanted later all lie in it.
    // The map holds plain pointers and does not own the menus, so they outlive it when the
    // function returns.
    std::map<std::string, PF_Menu*> fileSubmenus;
    bar->AddMenu(BuildMenu("/Menus/File/File=File", kFile, &fileSubmenus));
    // The lookup string must equal the table's text exactly, since operator[] on a missing key
    // quietly inserts and returns a null pointer. A mismatch therefore compiles and only shows
    // when the submenu is used.
    parts->fRecent = fileSubmenus["/Menus/File/OpenRecent/OpenRecent=Open Recent"];
    // Starts the submenu off with an empty list of files, so that a bar built without SetupMenubar
    // has been through the same filling step. SetupMenubar calls UpdateRecentFilesMenu afterwards.
    FillRecentMenu(parts->fRecent, {});
    // The space before the closing quote is part of the key; without it the lookup would give
    // null.
    parts->fTemplates = fileSubmenus["/Menus/File/NewFromTemplate=New From Template "];
    parts->fLibrary = fileSubmenus["/Menus/File/Import/Library=Library"];
    bar->AddMenu(BuildMenu("/Menus/Edit/Edit=Edit", kEdit));
    bar->AddMenu(BuildMenu("/Menus/Draw/Draw=Draw", kDraw));
    bar->AddMenu(BuildMenu("/Menus/Bone/Bone=Bone", kBone));
    bar->AddMenu(BuildMenu("/Menus/Animation/Animation=Animation", kAnimation));
    // Scripts has no table because BuildScriptMenu supplies its content. It is added between
    // Animation and View, and the order of the AddMenu calls sets the order of the menus.
    auto* scripts = new PF_Menu(AppItemText("/Menus/Scripts/Scripts=Scripts"));
    MainLayer::BuildScriptMenu(scripts);
    bar->AddMenu(scripts);
    // Kept in parts as well as in the bar, so that SetupMenubar can store it in fViewMenu without
    // searching the bar for it. Window is handled likewise.
    parts->fView = BuildMenu("/Menus/View/View=View", kView);
    bar->AddMenu(parts->fView);
    parts->fWindow = BuildMenu("/Menus/Window/Window=Window", kWindow);
    bar->AddMenu(parts->fWindow);
    bar->AddMenu(BuildMenu("/Menus/Help/Help=Help", kHelp));
    // The developer menus are appended after Help, so the positions of the menus before them are
    // the same in every mode. That matters for the call below, which names File and Edit by their
    // positions 0 and 1; a menu inserted ahead of them would require new numbers there.
    if (IsDebugMode())
        bar->AddMenu(BuildMenu("Debug", kDebug));
    if (IsTestMode())
        bar->AddMenu(BuildMenu("Test", kTest));
    // Without an application menu, Quit ends the File menu and Preferences the Edit menu.
    bar->PlaceApplicationCommands(0, 1);
    // The caller receives the bar as a raw pointer; SetupMenubar stores it in fMenuBar and adds it
    // to the layer.
    return bar;
}

// Builds the bar, remembers the menus needed later, fills the variable submenus and only then
// attaches the bar. Each call creates a new bar and overwrites the fields without removing an
// earlier bar, so it is to be called once per layer.
void MainLayer::SetupMenubar()
{
    // A local is enough: three of its pointers are copied into fields, and the template and
    // library menus are used just below and not stored by this function.
    MenuBarParts parts;
    fMenuBar = BuildMenuBar(&parts);
    // Set before UpdateRecentFilesMenu runs, because that call is given no menu and could not
    // otherwise be told which one was just built.
    fRecentMenu = parts.fRecent;
    fViewMenu = parts.fView;
    fWindowMenu = parts.fWindow;
    // Templates and library are filled before the bar is attached and before the bindings are
    // registered, so both later steps meet menus that already have their items.
    FillTemplateMenu(parts.fTemplates);
    FillLibraryMenu(parts.fLibrary);
    UpdateRecentFilesMenu();
    AddChild(fMenuBar);
    AddMenuBar(fMenuBar);
    // Comes last, when fMenuBar and the menu fields are set and the submenus are filled. Items
    // added to a menu after this point were not there when the bindings were registered.
    RegisterMenuBindings();
}
