// MainLayer: the menu bar and its command identifiers.
#include "mainlayer.h"

#include "menuscript.h"
#include "pf_app.h"
#include "pf_appmode.h"
#include "pf_menu.h"
#include "pf_menubar.h"
#include "scriptmanager.h"
#include "zavo.h"

#include <cstring>
#include <map>
#include <string>

namespace {

// A row of a menu table. A null text is a separator; kSubmenu opens a submenu
// titled by the text, kEnd closes it. The key-binding path is the request's
// part before "=" unless `path` names one; "" gives none.
constexpr int kSubmenu = -1;
constexpr int kEnd = -2;

struct Row {
    const char* text;
    char key;
    unsigned flags;
    int command;
    const char* path = nullptr;
};

constexpr Row kFile[] = {
    {"/Menus/File/New=New", 'N', 0, 3110},
    {"/Menus/File/NewWorkspace=New Workspace...", 0, 0, 3157},
    {"/Menus/File/NewFromTemplate=New From Template ", 0, 0, kSubmenu},
    {nullptr, 0, 0, kEnd},
    {nullptr, 0, 0, 0},
    {"/Menus/File/Open=Open...", 'O', 0, 3111},
    {"/Menus/File/OpenRecent/OpenRecent=Open Recent", 0, 0, kSubmenu},
    {nullptr, 0, 0, kEnd},
    {"/Menus/File/Close=Close", 'W', 0, 3112},
    {"/Menus/File/CloseAll=Close All", 0, 0, 3113},
    {nullptr, 0, 0, 0},
    {"/Menus/File/Save=Save", 'S', 0, 3114},
    {"/Menus/File/SaveAs=Save As...", 'S', 1, 3115},
    {"/Menus/File/SaveAll=Save All", 0, 0, 3116},
    {"/Menus/File/Revert=Revert", 0, 0, 3117},
    {"/Menus/File/GatherMedia=Gather Media...", 0, 0, 3118},
    {"/Menus/File/ExportAsPreviousVersion=Export As Previous Version", 0, 0, kSubmenu},
    {"/Menus/File/ExportAsVersion9File=Export As Version 9 File...", 0, 0, 3119},
    {"/Menus/File/ExportAsVersion10File=Export As Version 10 File...", 0, 0, 3120},
    {"/Menus/File/ExportAsVersion11File=Export As Version 11 File...", 0, 0, 3161},
    {nullptr, 0, 0, kEnd},
    {nullptr, 0, 0, 0},
    {"/Menus/File/RemoveCommentsAndTags=Remove Comments & Tags...", 0, 0, 3155},
    {nullptr, 0, 0, 0},
    {"/Menus/File/ProjectSettings=Project Settings...", 'P', 1, 3122},
    {nullptr, 0, 0, 0},
    {"/Menus/File/Import/Import=Import", 0, 0, kSubmenu},
    {"/Menus/File/Import/ImportAny=General Import...", 0, 0, 3140},
    {nullptr, 0, 0, 0},
    {"/Menus/File/Import/ZavoObject=Zavo Object...", 0, 0, 3141},
    {"/Menus/File/Import/ZavoStyles=Zavo Styles...", 0, 0, 3154},
    {"/Menus/File/Import/Image=Image...", 0, 0, 3142},
    {"/Menus/File/Import/ImageSequence=Image Sequence...", 0, 0, 3143},
    {"/Menus/File/Import/Movie=Movie...", 0, 0, 3144},
    {"/Menus/File/Import/VectorFile=Vector File ", 0, 0, kSubmenu},
    {"/Menus/File/Import/SVGFile=SVG File...", 0, 0, 3145},
    {"/Menus/File/Import/IllustratorFile=Adobe Illustrator File...", 0, 0, 3146},
    {"/Menus/File/Import/EPSFile=EPS File...", 0, 0, 3147},
    {nullptr, 0, 0, kEnd},
    {"/Menus/File/Import/TracingImage=Tracing Image...", 0, 0, 3148},
    {"/Menus/File/Import/AudioFile=Audio File...", 0, 0, 3149},
    {"/Menus/File/Import/3DModel=OBJ 3D Model...", 0, 0, 3150},
    {nullptr, 0, 0, 0},
    {"/Menus/File/Import/Library=Library", 0, 0, kSubmenu},
    {nullptr, 0, 0, kEnd},
    {nullptr, 0, 0, kEnd},
    {nullptr, 0, 0, 0},
    {"/Menus/File/ShowInFinder=Show in File Manager", 0, 0, 3123},
    {"/Menus/File/RefreshMedia=Refresh Media", 'M', 1, 3124},
    {"/Menus/File/Preview=Preview...", 'R', 0, 3125},
    {"/Menus/File/PreviewNoAntialiasing=Preview No Antialiasing...", 0, 0, 3126},
    {"/Menus/File/PreviewAnimation=Preview Animation...", 'R', 1, 3128},
    {"/Menus/File/ExportAnimation=Export Animation...", 'E', 0, 3127},
    {"/Menus/File/ExportAnimationWithPreviousSettings=Export Animation With Previous Settings", 'E', 1, 3129},
    {"/Menus/File/ZavoExporter=Zavo Exporter...", 'B', 0, 3139},
    {"/Menus/File/Export/Export=Export", 0, 0, kSubmenu},
    {"/Menus/File/ExportFBX=Export FBX...", 0, 0, 3131},
    {"/Menus/File/ExportStyles=Export Styles...", 0, 0, 3153},
    {"/Menus/File/ExportFrameToSVG=Export Frame To SVG...", 0, 0, 3136},
    {"/Menus/File/ExportOBJ=Export OBJ...", 0, 0, 3133},
    {"/Menus/File/ExportPOV=Export POV...", 0, 0, 3134},
    {"/Menus/File/ExportSoundtrack=Export Soundtrack...", 0, 0, 3135},
    {nullptr, 0, 0, kEnd},
    {"/Menus/File/OpenContentFolder=Open Custom Content Folder", 0, 0, 3156},
};

constexpr Row kEdit[] = {
    {"/Menus/Edit/Undo=Undo", 'Z', 0, 3250},
    {"/Menus/Edit/Redo=Redo", 'Z', 1, 3251},
    {nullptr, 0, 0, 0},
    {"/Menus/Edit/Cut=Cut", 'X', 0, 3252},
    {"/Menus/Edit/Copy=Copy", 'C', 0, 3253},
    {"/Menus/Edit/Paste=Paste", 'V', 0, 3254},
    {"/Menus/Edit/PasteRelative=Paste Relative", 0, 0, 3255},
    {"/Menus/Edit/Clear=Clear", 0, 0, 3256},
    {nullptr, 0, 0, 0},
    {"/Menus/Edit/CopyLayer=Copy Layer", 0, 0, 3257},
    {"/Menus/Edit/PasteLayer=Paste Layer", 0, 0, 3258},
    {"/Menus/Edit/NormalizeLayerScale=Normalize Layer Scale", 0, 0, 3259},
    {"/Menus/Edit/ResetLayerScaleNormalization=Reset Layer Scale Normalization", 0, 0, 3260},
    {nullptr, 0, 0, 0},
    {"/Menus/Edit/SelectAll=Select All", 'A', 0, 3261},
    {"/Menus/Edit/SelectNone=Select None", 0, 0, 3262},
    {"/Menus/Edit/SelectInverse=Select Inverse", 'I', 0, 3263},
    {"/Menus/Edit/SelectConnected=Select Connected", 0, 0, 3264},
};

constexpr Row kDraw[] = {
    {"/Menus/Draw/InsertText=Insert Text...", 'T', 0, 3280},
    {nullptr, 0, 0, 0},
    {"/Menus/Draw/SnapToGrid=Snap To Grid", 0, 0, 3281},
    {"/Menus/Draw/ResetLineWidth=Reset Line Width", 'L', 0, 3282},
    {"/Menus/Draw/RandomLineWidth=Random Line Width...", 'D', 0, 3283},
    {nullptr, 0, 0, 0},
    {"/Menus/Draw/Peak=Peak", 'P', 0, 3284},
    {"/Menus/Draw/Smooth=Smooth", 'M', 0, 3285},
    {nullptr, 0, 0, 0},
    {"/Menus/Draw/RaiseShape=Raise Shape", 0, 0, 3286},
    {"/Menus/Draw/LowerShape=Lower Shape", 0, 0, 3287},
    {"/Menus/Draw/RaiseToFront=Raise To Front", 0, 0, 3288},
    {"/Menus/Draw/LowerToBack=Lower To Back", 0, 0, 3289},
    {nullptr, 0, 0, 0},
    {"/Menus/Draw/TraceImage=Trace Image...", 0, 0, 3290},
    {"/Menus/Draw/CreateSmartWarpLayer=Create Smart Warp Layer", 0, 0, 3291},
    {"/Menus/Draw/Triangulate2DMesh=Triangulate 2D Mesh", 0, 0, 3292},
    {nullptr, 0, 0, 0},
    {"/Menus/Draw/HideSelectedPoints=Hide Selected Points", 0, 0, 3293},
    {"/Menus/Draw/ShowAllPoints=Show All Points", 0, 0, 3294},
    {nullptr, 0, 0, 0},
    {"/Menus/Draw/HideShape=Hide Shape", 'H', 1, 3295},
    {"/Menus/Draw/ShowAllShapes=Show All Shapes", 'U', 1, 3296},
    {nullptr, 0, 0, 0},
    {"/Menus/Draw/FreezePoints=Freeze Points", 'F', 0, 3297},
    {"/Menus/Draw/FreezeSelectedPoints=Freeze Selected Points", 0, 0, 3298},
    {"/Menus/Draw/FreezeVisiblePoints=Freeze Visible Points", 0, 0, 3299},
    {"/Menus/Draw/ResetPoints=Reset Points", 0, 0, 3300},
    {"/Menus/Draw/ResetAllPoints=Reset All Points", 0, 0, 3301},
};

constexpr Row kBone[] = {
    {"/Menus/Bone/ReleasePoints=Release Points", 0, 0, 3320},
    {"/Menus/Bone/FlexiBindPoints=Flexi-Bind Points", 0, 0, 3322},
    {nullptr, 0, 0, 0},
    {"/Menus/Bone/ReleaseLayer=Release Layer", 0, 0, 3323},
    {"/Menus/Bone/FlexiBindLayer=Flexi-Bind Layer", 0, 0, 3324},
    {"/Menus/Bone/ReleaseLayerAndPoints=Release Layer And Points", 0, 0, 3325},
    {nullptr, 0, 0, 0},
    {"/Menus/Bone/UseSelectedBonesForFlexiBinding=Use Selected Bones For Flexi-Binding", 'F', 1, 3326},
    {"/Menus/Bone/CreateSmoothJointForBonePair=Create Smooth Joint For Bone Pair", 0, 0, 3327},
    {"/Menus/Bone/UseAllBonesForFlexiBinding=Use All Bones For Flexi-Binding", 0, 0, 3328},
    {"/Menus/Bone/ResetAllBoneRigging=Reset All Bone Rigging", 0, 0, 3329},
    {nullptr, 0, 0, 0},
    {"/Menus/Bone/HideSelectedBones=Hide Selected Bones", 0, 0, 3333},
    {"/Menus/Bone/HideShowShyBones=Hide/Show Shy Bones", 0, 0, 3335},
    {"/Menus/Bone/HideControlledBones=Hide Controlled Bones", 0, 0, 3330},
    {"/Menus/Bone/ShowAllBones=Show All Bones", 0, 0, 3334},
    {nullptr, 0, 0, 0},
    {"/Menus/Bone/TrackBoneToVideo=Track Bone To Video...", 0, 0, 3331},
    {nullptr, 0, 0, 0},
    {"/Menus/Bone/MakeSmartBoneDial=Make Smart Bone Dial...", 0, 0, 3332},
    {nullptr, 0, 0, 0},
    {"/Menus/Bone/EnableAllKestrianBones=Enable All Kestrian Bones", 0, 0, 3341},
    {"/Menus/Bone/DisableAllKestrianBones=Disable All Kestrian Bones", 0, 0, 3342},
    {nullptr, 0, 0, 0},
    {"/Menus/Bone/FreezePose=Freeze Pose", 'Y', 1, 3336},
    {"/Menus/Bone/FreezeSelectedBones=Freeze Selected Bones", 0, 0, 3337},
    {"/Menus/Bone/FreezeVisibleBones=Freeze Visible Bones", 0, 0, 3338},
    {"/Menus/Bone/ResetBone=Reset Bone", 0, 0, 3339},
    {"/Menus/Bone/ResetAllBones=Reset All Bones", 0, 0, 3340},
};

constexpr Row kAnimation[] = {
    {"/Menus/Animation/AllowFrameSkipping=Allow Frame Skipping", 0, 0, 3360},
    {"/Menus/Animation/EnableBoneDynamics=Enable Bone Dynamics", 0, 0, 3361},
    {nullptr, 0, 0, 0},
    {"/Menus/Animation/ResetAllChannels=Reset All Layer Channels", 0, 0, 3362},
    {"/Menus/Animation/ConsolidateLayerChannels=Consolidate Layer Channels", 0, 0, 3382},
    {"/Menus/Animation/SetLayerStartTime=Set Layer Start Time", 0, 0, 3363},
    {"/Menus/Animation/AlignLayerWithCamera=Align Layer With Camera", 0, 0, 3364},
    {nullptr, 0, 0, 0},
    {"/Menus/Animation/SelectAllKeyframes=Select All Keyframes", 0, 0, 3365},
    {"/Menus/Animation/RescaleKeyframes=Rescale Keyframes...", 0, 0, 3366},
    {"/Menus/Animation/CopyCurrentFrame=Copy Current Frame...", 0, 0, 3367},
    {"/Menus/Animation/AddKeyframe=Add Keyframe", 0, 0, 3368},
    {"/Menus/Animation/AutoFreezeKeyframes=Auto-Freeze Keyframes", 0, 0, 3369},
    {"/Menus/Animation/ClearAnimation/ClearAnimation=Clear Animation", 0, 0, kSubmenu},
    {"/Menus/Animation/ClearAnimation/FromLayer=From Layer", 0, 0, 3370},
    {"/Menus/Animation/ClearAnimation/FromLayerAfterCurrentFrame=From Layer After Current Frame", 0, 0, 3371},
    {"/Menus/Animation/ClearAnimation/FromLayerBeforeCurrentFrame=From Layer Before Current Frame", 0, 0, 3372},
    {"/Menus/Animation/ClearAnimation/FromLayerAtCurrentFrame=From Layer At Current Frame", 0, 0, 3373},
    {nullptr, 0, 0, 0},
    {"/Menus/Animation/ClearAnimation/FromDocument=From Document", 0, 0, 3374},
    {"/Menus/Animation/ClearAnimation/FromDocumentAfterCurrentFrame=From Document After Current Frame", 0, 0, 3375},
    {"/Menus/Animation/ClearAnimation/FromDocumentBeforeCurrentFrame=From Document Before Current Frame", 0, 0, 3376},
    {"/Menus/Animation/ClearAnimation/FromDocumentAtCurrentFrame=From Document At Current Frame", 0, 0, 3377},
    {nullptr, 0, 0, kEnd},
    {"/Menus/Animation/UnMuteAllChannels=Un-Mute All Channels", 0, 0, 3378},
    {nullptr, 0, 0, 0},
    {"/Menus/Animation/MarkCurrentFrame=Copy Deep Frame", 0, 0, 3379},
    {"/Menus/Animation/MarkFrameRange=Copy Deep Frame Range", 0, 0, 3380},
    {"/Menus/Animation/DuplicateMarkedFrames=Paste Deep Frame(s)", 0, 0, 3381},
    {nullptr, 0, 0, 0},
    {"/Menus/Animation/TrackLayerToVideo=Track Layer To Video...", 0, 0, 3383},
    {nullptr, 0, 0, 0},
    {"/Menus/Animation/NudgePhysicsObject=Nudge Physics Object...", 'N', 1, 3384},
    {nullptr, 0, 0, 0},
    {"/Menus/Animation/MuteAudio=Mute Audio", 0, 0, 3387},
    {"/Menus/Animation/RestartAudioTrack=Restart Audio Track", 0, 0, 3389},
    {"/Menus/Animation/AudioLevel=Audio Level...", 0, 0, 3390},
    {nullptr, 0, 0, 0},
    {"/Menus/Animation/RestartMovie=Restart Movie", 0, 0, 3391},
};

constexpr Row kView[] = {
    {"/Menus/View/Reset=Reset", 0, 0, 3621},
    {"/Menus/View/ZoomIn=Zoom In", 0, 0, 3622},
    {"/Menus/View/ZoomToLayer=Zoom To Layer", 0, 0, 3652},
    {"/Menus/View/ZoomToSelection=Zoom To Selection", 0, 0, 3653},
    {"/Menus/View/ZoomOut=Zoom Out", 0, 0, 3623},
    {"/Menus/View/Direction/Direction=Direction", 0, 0, kSubmenu},
    {"/Menus/View/Direction/Camera=Camera", 0, 0, 3624},
    {"/Menus/View/Direction/Front=Front", 0, 0, 3625},
    {"/Menus/View/Direction/Top=Top", 0, 0, 3626},
    {"/Menus/View/Direction/Right=Right", 0, 0, 3627},
    {"/Menus/View/Direction/Back=Back", 0, 0, 3628},
    {"/Menus/View/Direction/Bottom=Bottom", 0, 0, 3629},
    {"/Menus/View/Direction/Left=Left", 0, 0, 3630},
    {nullptr, 0, 0, kEnd},
    {nullptr, 0, 0, 0},
    {"/Menus/View/EnableGrid=Enable Grid", 'G', 0, 3631},
    {"/Menus/View/GridSettings=Grid Settings...", 'G', 1, 3632},
    {"/Menus/View/DisableGridSnapping=Disable Grid Snapping", 0, 0, 3633},
    {"/Menus/View/Show3DAxes=Show 3D Axes", 0, 0, 3650},
    {"/Menus/View/VideoSafeZones=Video Safe Zones", 'V', 1, 3634},
    {"/Menus/View/ShowRuleOfThirds=Show Rule Of Thirds", 0, 0, 3651},
    {"/Menus/View/ShowOutputOnly=Show Output Only", 'J', 0, 3635},
    {"/Menus/View/ShowPlayViewControls=Show Play & View Controls", 0, 0, 3648},
    {"/Menus/View/ShowTimelineOptionsToolbar=Show Timeline Options", 0, 0, 3645},
    {"/Menus/View/TimelineChannels=Timeline Channels...", 0, 0, 3646},
    {"/Menus/View/EnableOnionSkins=Enable Onion Skins", 0, 0, 3647},
    {nullptr, 0, 0, 0},
    {"/Menus/View/SelectTracingImage=Select Tracing Image...", 'Y', 0, 3636},
    {"/Menus/View/ShowTracingImage=Show Tracing Image", 'U', 0, 3637},
    {nullptr, 0, 0, 0},
    {"/Menus/View/ShowCurves=Show Curves", 'C', 1, 3638},
    // Show Curves keeps Ctrl+Shift+C: a shortcut names one command only.
    {"/Menus/View/AutoHideCurves=Auto Hide Curves", 0, 0, 3639},
    {"/Menus/View/FadeUnselectedLayers=Fade Unselected Layers", 'A', 1, 3640},
    {"/Menus/View/ActiveSwitchLayerOnly=Active Switch Layer Only", 0, 0, 3641,
     "/Menus/View/SelectedAndActiveSwitchLayer"},
    {nullptr, 0, 0, 0},
    {"/Menus/View/DesignMode=Design Mode", 'D', 1, 3642},
    {"/Menus/View/ReturnToMainline=Return To Mainline", 0, 0, 3654},
    {nullptr, 0, 0, 0},
    {"/Menus/View/FBXPreviewMode=FBX Preview Mode", 0, 0, 3643},
    {nullptr, 0, 0, 0},
    {"/Menus/View/Stereo=Stereo", '2', 1, 3644},
    {nullptr, 0, 0, 0},
    {"/Menus/View/ShowDocumentTabs=Show Document Tabs", 0, 0, 3620},
};

constexpr Row kWindow[] = {
    {"/Menus/Window/Tools=Tools", 0, 0, 3684},
    {"/Menus/Window/Layers=Layers", 0, 0, 3685},
    {"/Menus/Window/LayerComps=Layer Comps", 0, 0, 3691},
    {"/Menus/Window/Timeline=Timeline", '[', 0, 3686},
    {"/Menus/Window/Style=Style", ']', 0, 3687},
    {"/Menus/Window/Keyframe=Keyframe", 0, 0, 3689},
    {"/Menus/Window/Actions=Actions", 0, 0, 3692},
    {"/Menus/Window/Docking/Docking=Docking", 0, 0, kSubmenu},
    {"/Menus/Window/Docking/Tools=Tools", 0, 0, 3670},
    {"/Menus/Window/Docking/Layers=Layers", 0, 0, 3671},
    {"/Menus/Window/Docking/LayerComps=Layer Comps", 0, 0, 3690},
    {"/Menus/Window/Docking/Timeline=Timeline", 0, 0, 3672},
    {"/Menus/Window/Docking/Style=Style", 0, 0, 3673},
    {"/Menus/Window/Docking/Keyframe=Keyframe", 0, 0, 3682},
    {"/Menus/Window/Docking/Actions=Actions", 0, 0, 3674},
    {nullptr, 0, 0, kEnd},
    {nullptr, 0, 0, 0},
    {"/Menus/Window/AudioRecording=Audio Recording", 0, 0, 3676},
    {"/Menus/Window/CharacterWizard=Character Wizard", 0, 0, 3678},
    {"/Menus/Window/Library=Library", 'L', 1, 3675},
    {nullptr, 0, 0, 0},
    {"/Menus/Window/BlendMorphs=Blend Morphs", 'B', 1, 3680},
    {"/Menus/Window/LayerSettings=Layer Settings", 'I', 1, 3679},
    {"/Menus/Window/SwitchSelection=Switch Selection", 0, 0, 3688},
    {"/Menus/Window/LuaConsole=Lua Console", 0, 0, 3693},
    {nullptr, 0, 0, 0},
    {"/Menus/Window/ToggleSecondaryWindows=Toggle Secondary Windows", '1', 4, 3683},
};

constexpr Row kHelp[] = {
    {"/Menus/Help/Help...=Help", 0, 0, 3720},
    {"/Menus/Help/Tutorials...=Tutorials", 0, 0, 3732},
    {"/Menus/Help/OnlineTutorials=Online Tutorials", 0, 0, 3725},
    {"/Menus/Help/CommunityForums=Community Forums", 0, 0, 3736},
    {"/Menus/Help/TechnicalSupport=Technical Support", 0, 0, 3734},
    {"/Menus/Help/ShowAutosaveFiles=Show Autosave Files", 0, 0, 3735},
    {nullptr, 0, 0, 0},
    {"/Menus/Help/OnlineVideoGallery=Online Video Gallery", 0, 0, 3730},
    {"/Menus/Help/DownloadBonusContentPack=Download Free Content", 0, 0, 3729},
    {"/Menus/Help/BuyContent=Buy Content", 0, 0, 3722},
    {nullptr, 0, 0, 0},
    {"/Menus/Help/CheckForUpdates=Check For Updates...", 0, 0, 3723},
    {"/Menus/Help/WelcomeScreen=Welcome Screen...", 0, 0, 3726},
    {nullptr, 0, 0, 0},
    {"/Menus/Help/AboutZavo=About Zavo...", 0, 0, -1011},
    {"/Menus/Help/AboutScripts=About Scripts...", 0, 0, 3721},
};

// The developer menus: literal texts without key-binding paths, but the batch export item.
constexpr Row kDebug[] = {
    {"Build Lua Docs... ", 0, 0, 3731, ""},
    {nullptr, 0, 0, 0},
    {"Do Test", 0, 0, 3800, ""},
    {nullptr, 0, 0, 0},
    {"Test CopyFileAsync...", 0, 0, 3801, ""},
    {"Test PF_SmartAlerts", 0, 0, 3802, ""},
    {"PF_Table Demo", 0, 0, 3804, ""},
    {"/Menus/File/BatchExport=Batch Export...", 0, 0, 3805},
    {nullptr, 0, 0, 0},
    {"Dirty Document", 0, 0, 3803, ""},
    {nullptr, 0, 0, 0},
    {"Reload Scripts", 0, 0, 3016, ""},
};

constexpr Row kTest[] = {
    {"Test Roundtrip This Document", 0, 0, 3760, ""},
    {"Test Roundtrip...", 0, 0, 3761, ""},
    {"Test Roundtrip (Folder)...", 0, 0, 3762, ""},
    {"Test Roundtrip (Recurse Folder)...", 0, 0, 3763, ""},
    {nullptr, 0, 0, 0},
    {"Test Load/Save This Document...", 0, 0, 3764, ""},
    {"Test Load/Save New Format...", 0, 0, 3765, ""},
    {"Test Load/Save New Format (Folder)...", 0, 0, 3766, ""},
    {"Test Load/Save New Format (Recurse Folder)...", 0, 0, 3767, ""},
    {nullptr, 0, 0, 0},
    {"Convert to Zavo Compressed...", 0, 0, 3768, ""},
    {"Convert to Zavo Project...", 0, 0, 3769, ""},
    {"Convert to Zavo (Legacy)...", 0, 0, 3770, ""},
    {nullptr, 0, 0, 0},
    {"Convert to JSON...", 0, 0, 3771, ""},
    {"Convert JSON to Zavo Compressed...", 0, 0, 3772, ""},
};

const char* Localized(const char* request)
{
    if (!strchr(request, '='))
        return request;  // a literal text
    if (PF_App::gApp)
        return PF_App::gApp->AppString(request);
    return strchr(request, '=') + 1;
}

std::string BindingPath(const Row& row)
{
    if (row.path)
        return row.path;
    const char* equals = strchr(row.text, '=');
    return equals ? std::string(row.text, static_cast<size_t>(equals - row.text)) : std::string();
}

template <size_t N>
PF_Menu* BuildMenu(const char* title, const Row (&rows)[N], std::map<std::string, PF_Menu*>* submenus = nullptr)
{
    auto* top = new PF_Menu(Localized(title));
    PF_Menu* stack[8] = {top};
    int depth = 0;
    for (const Row& row : rows) {
        PF_Menu* menu = stack[depth];
        if (row.command == kEnd) {
            --depth;
        } else if (row.command == kSubmenu) {
            auto* submenu = new PF_Menu(Localized(row.text));
            menu->AddSubMenu(Localized(row.text), submenu);
            if (submenus)
                (*submenus)[row.text] = submenu;
            stack[++depth] = submenu;
        } else if (!row.text) {
            menu->AddItem("", 0, 0, 0, "");
        } else {
            menu->AddItem(Localized(row.text), row.key, row.command, row.key ? row.flags : 0,
                          BindingPath(row).c_str());
        }
    }
    return top;
}

}  // namespace

bool MainLayer::IsDebugMode()
{
    return PF_AppMode::IsDebugMode();
}

bool MainLayer::IsTestMode()
{
    return PF_AppMode::IsTestMode();
}

void MainLayer::ForgetModesForTesting()
{
    PF_AppMode::ForgetAnswers();
}

PF_MenuBar* MainLayer::BuildMenuBar(MenuBarParts* parts)
{
    auto* bar = new PF_MenuBar;
    for (const char* request :
         {"/Windows/MainLayer/Title=Main", "/Windows/MainLayer/Current_Edit_View=Current Edit View",
          "/Windows/MainLayer/CurrentEditView/ZoomOut=Zoom Out", "/Windows/MainLayer/CurrentEditView/ZoomIn=Zoom In",
          "/Windows/MainLayer/CurrentEditView/RotateViewLeft=Rotate View Left",
          "/Windows/MainLayer/CurrentEditView/RotateViewRight=Rotate View Right",
          "/Windows/MainLayer/ReloadToolsAndBrushes=Reload Tools And Brushes",
          "/Windows/MainLayer/ActivatePreviousTool=Activate Previous Tool",
          "/Windows/MainLayer/StepBackInterval=Step Back By Interval",
          "/Windows/MainLayer/StepForwardInterval=Step Forward By Interval", "/Menus/Application/Zavo=Zavo"})
        Localized(request);
    std::map<std::string, PF_Menu*> fileSubmenus;
    bar->AddMenu(BuildMenu("/Menus/File/File=File", kFile, &fileSubmenus));
    parts->fRecent = fileSubmenus["/Menus/File/OpenRecent/OpenRecent=Open Recent"];
    FillRecentMenu(parts->fRecent, {});
    parts->fTemplates = fileSubmenus["/Menus/File/NewFromTemplate=New From Template "];
    parts->fLibrary = fileSubmenus["/Menus/File/Import/Library=Library"];
    bar->AddMenu(BuildMenu("/Menus/Edit/Edit=Edit", kEdit));
    bar->AddMenu(BuildMenu("/Menus/Draw/Draw=Draw", kDraw));
    bar->AddMenu(BuildMenu("/Menus/Bone/Bone=Bone", kBone));
    bar->AddMenu(BuildMenu("/Menus/Animation/Animation=Animation", kAnimation));
    auto* scripts = new PF_Menu(Localized("/Menus/Scripts/Scripts=Scripts"));
    MainLayer::BuildScriptMenu(scripts);
    bar->AddMenu(scripts);
    parts->fView = BuildMenu("/Menus/View/View=View", kView);
    bar->AddMenu(parts->fView);
    parts->fWindow = BuildMenu("/Menus/Window/Window=Window", kWindow);
    bar->AddMenu(parts->fWindow);
    bar->AddMenu(BuildMenu("/Menus/Help/Help=Help", kHelp));
    if (IsDebugMode())
        bar->AddMenu(BuildMenu("Debug", kDebug));
    if (IsTestMode())
        bar->AddMenu(BuildMenu("Test", kTest));
    // Without an application menu, Quit ends the File menu and Preferences the Edit menu.
    bar->PlaceApplicationCommands(0, 1);
    return bar;
}

void MainLayer::SetupMenubar()
{
    MenuBarParts parts;
    fMenuBar = BuildMenuBar(&parts);
    fRecentMenu = parts.fRecent;
    fViewMenu = parts.fView;
    fWindowMenu = parts.fWindow;
    FillTemplateMenu(parts.fTemplates);
    FillLibraryMenu(parts.fLibrary);
    UpdateRecentFilesMenu();
    AddChild(fMenuBar);
    AddMenuBar(fMenuBar);
    RegisterMenuBindings();
}
