#pragma once

#include "inserttextparams.h"
#include "pf_arraylist.h"  // the brush list, held by value
#include "pf_path.h"
#include "pf_rgbcolor.h"
#include "pf_string.h"
#include "pf_stringlist.h"

#include <atomic>
#include <vector>

class M_Shape;
class PF_Cursor;
class PF_Handler;
class PF_Message;
class PF_SecureAccess;
class ZavoDoc;

// The application-wide settings: editor colours, drawing and timeline options,
// the defaults of new documents and new text, file choices, interface switches
// and render limits. Static members only; everybody reads and writes them by
// name. The persistent ones travel through the user-preference message.
class ZavoGlobals {
public:
    ZavoGlobals() = delete;

    // Copies the settings present in `prefs` into the members (absent keys leave
    // their member as it is) and then applies the load-time adjustments.
    static void LoadGlobals(PF_Message* prefs);
    // Writes every persistent setting into `prefs`, replacing keys already there.
    static void SaveGlobals(PF_Message* prefs);
    // Gives the persistent members the values a new installation starts with;
    // the application's start-up calls it before LoadGlobals.
    static void AssignFreshValues();
    // Puts a project frame size or rate that no document may have (a script may
    // set one) back to the fresh value.
    static void HoldProjectFrame();

    // Editor colours.
    static rgb_color BackCol, ElemCol, SelCol, InacCol, HandleCol;
    // Defaults of new shapes and points: fill colour, line colour, line width.
    static rgb_color FillCol;
    static rgb_color LineCol;
    static float LineWidth;
    static rgb_color GridCol, CameraShadeCol, CameraBoundsCol, GuideCol, CameraTargetCol, OutputMaskCol, KeySelCol;
    static rgb_color ActionCol, MorphActionCol, SmartBoneActionCol;

    // Drawing and editing.
    static int QualityFlags;  // display-quality bits
    // The display-quality bits layer drawings read: QualityFlags, except on a
    // thread that draws apart from the canvas with bits of its own.
    static int DrawingQuality();
    // Sets the bits the calling thread's layer drawings read while it lives:
    // the thread's own when it has some or `ownBits` asks for them, else
    // QualityFlags, which only the main thread changes (the bands of its
    // canvas read them while it draws).
    class DrawingQualityScope {
    public:
        explicit DrawingQualityScope(int bits, bool ownBits = false);
        ~DrawingQualityScope();
        DrawingQualityScope(const DrawingQualityScope&) = delete;
        DrawingQualityScope& operator=(const DrawingQualityScope&) = delete;

    private:
        bool fThreadsOwn;
        bool fHadOwn;
        int fSaved;
    };
    // View settings the window and scripts share: colours kept NTSC-safe,
    // content outside the frame hidden, the grid, the secondary window's
    // view mode (1 director, 2 camera, 3 panel) and the playback range
    // (-1: not set).
    static bool NTSCSafe, HideOffscreen, GridOn, GridSnapping;
    static bool ShowRuleOfThirds;  // the canvas shows the thirds of the frame
    static bool Show3DAxes;        // the canvas shows the camera's 3D axes
    static bool MuteSoundtrack, RescaleSoundtrack;  // the document soundtrack's playback
    static int GridSize, DorvViewMode, PlayStart, PlayEnd;
    static bool AutomaticCurveHiding;
    static int PreferredFormat;
    static bool AutoLockKeys, ScaleCompensation, GapFilling;
    // Curve interpretation of new meshes: 0 legacy tangents, 1 the current rule.
    static int CurveInterpretation;
    static int ImageSamplingMode;
    static bool ConstructionCurvesOn;
    // Shapes added without a name are named "S<n>" while this is on.
    static bool AutoNaming;
    static bool InlineLayerNaming, ZoomBox, DisableDrawingToolsNonZero, ClassicPointEditingKeys;
    static bool AutoScaleVectorImport, AutoCenterNewLayers, AdvancedStyleWnd, SelectedShapeCheckerboard;
    static bool EnableBoneDynamics, EnableNoteLayerScaling;
    // The canvas hides bones driven by control parents or dynamics after frame 0.
    static bool HideControlledBones;
    static float CharWizLineWidth;

    // Timeline, keys and playback.
    // The document marker and camera entries take part in "All Channels".
    static bool UseMasterAnimChannel;
    static bool MarkZero, DisableAudioFeedback, UseSMPTE;
    // The timeline shows angle entries in degrees.
    static bool UseDegreesInTimeline;
    static int TimelineFrameInterval, MaxTimelineLayers;
    static bool SaveOnionSkins;
    // Interpolation mode given to new keys (0 to 11); a negative value makes a new
    // key continue the setting of the key before it.
    static int DefaultInterp;
    static bool KeyframeSynchronization, EditMultipleKeys, AutoFreezeKeys, FrameSkipping;
    static int FBFInterval;
    // The current tool asks for construction curves to be hidden; not stored.
    static bool CurToolHidesCurves;

    // What the text tools and the text layer start from.
    static InsertTextParams InsertText;

    // Project defaults of new documents.
    static int ProjWidth, ProjHeight;
    static float ProjFPS;
    static int ProjStart, ProjEnd;
    static rgb_color ProjBackCol;
    static bool ProjDofEnabled;
    static float ProjDofDistance, ProjDofRange, ProjDofBlur;
    static bool ProjEnable3D, ProjDepthSort, ProjDistanceSort, ProjAntialiasing;
    static int ProjNoise, ProjPixelation, ProjRenderStyleFill, ProjRenderStyleLine, ProjRenderStyleLayer;

    // Files and folders, each path with the access right it came with (owned).
    static PF_Path StartupFile, LastSavedDocument, KarvexAppDir, PreviousExportedMovie, EditableFilesDir;
    static PF_SecureAccess *StartupFileSec, *LastSavedDocumentSec, *KarvexAppDirSec, *PreviousExportedMovieSec,
        *EditableFilesDirSec;
    static PF_String KeyBindingsFileName, PreferredExportFormat;
    static int ZavoDocumentFileFormat;

    // Interface, view and rendering.
    static bool AutoSave, DisableCursors, TopStatusBar, BeginnerMode;
    static float DorvSplitWidth;
    static bool PageGuidesOn, CameraBoundsOn, WelcomeScreen, AskToCopyAppFiles, DisableAllOpenGL, OpenGLEnabled;
    static bool AllowMultitouch, MultitouchForNavigationOnly;
    static int RadialMenuMode;
    static bool MediaHardwareAccelerationEnabled, DisplayCopyMediaAlert;
    static int DefaultFloaterDuration;
    static float DefaultOpacity;
    static bool EnableDebugMenu;
    static int DocumentThumbnailSize;
    static float UILightness;
    static bool ColorizeIcons;
    static int MaxRenderCacheFiles;
    static bool OverwritePreviewAnimationRenders, ShowDocumentTabs, ShowPlayContolsAndViewSettings;
    static int MaxRenderThreads;  // the number of processors, at most 4, until a preference says otherwise
    static bool ConfirmRevertDocument, AutoUpdateToolList, ShowFileReferencesChangeAlert;
    static bool ShowDocumentConversionAlert, LaunchInFullScreenMode, InvertZoom;
    static bool LaunchExporterInSameProcessAsApp, AlwaysSaveXMPAssetsData, AlwaysCreateXMPFile;
    static int ExportID;

    // Upload services.
    static bool YouTubePrivateUploads;
    static PF_String QuellpakServer, PubPortalUsername, PubPortalLastUploadedTitle, PubPortalLastUploadedSeries;
    static PF_String PubPortalLastUploadedDescription, PubPortalURL;

    // Run-time state, never saved.
    // Sampling interval given to new interpolation settings.
    static int DefaultInterval;
    // The canvas grid's style (0 square, 1 polar, 2 staggered).
    static int GridStyle;
    // The loaded image brushes (M_Brush pointers) in loading order; filled by the
    // brush loader, which owns them for the rest of the run.
    static PF_ArrayList BrushList;
    // The timeline's key selection is the active selection (cleared by point edits).
    static bool ActiveSelectionIsKeyframes;
    // The shape whose style new shapes copy (may belong to a mesh; not owned),
    // and the stand-alone template that takes over when that shape is deleted
    // (owned here, null until first needed).
    static M_Shape* NewShapeProperties;
    static M_Shape* NewShapePropertiesWhenNULL;
    // The canvas cursors: made by the application object at start-up, deleted
    // when it goes (null without one).
    static PF_Cursor *Curs_crosshair, *Curs_resize, *Curs_hresize, *Curs_vresize, *Curs_vresize_up,
        *Curs_vresize_down, *Curs_hresize_right, *Curs_hresize_left, *Curs_hand, *Curs_hand_pointing;
    // While set, layer transforms leave out following, flexible whole-layer
    // binding and the shears.
    static bool FBXPreviewMode;
    // The switch as the calling thread sees it: off on a thread that builds an
    // FBX scene, whatever the canvas shows meanwhile.
    static bool FBXPreviewActive();
    // Turns FBX preview mode off for the calling thread while it lives.
    class FBXPreviewSuspension {
    public:
        FBXPreviewSuspension();
        ~FBXPreviewSuspension();
        FBXPreviewSuspension(const FBXPreviewSuspension&) = delete;
        FBXPreviewSuspension& operator=(const FBXPreviewSuspension&) = delete;

    private:
        bool fWasSuspended;
    };
    // The canvas's drawing state: the onion skin being drawn (its colour and
    // opacity), whether a selected shape is drawn again highlighted, and the
    // flag layers raise when the OpenGL picture lacks what only software draws
    // (the canvas reads and clears it).
    static rgb_color OnionSkinColor;
    static float OnionSkinOpacity;
    static bool HighlightSelectedShapes;
    static std::atomic<bool> OpenGLDrawingFailed;  // shapes drawn in bands raise it at once
    // The canvas shows a switch layer's active child even while a layer in
    // another of its children is being edited.
    static bool SwitchLayerShowTwoLayers;
    // Missing media may raise alerts (off while a referenced document loads).
    static bool AllowMissingMediaAlerts;
    // Sets AllowMissingMediaAlerts while it lives, then gives the old value back.
    class MissingMediaAlertsScope {
    public:
        explicit MissingMediaAlertsScope(bool allowed);
        ~MissingMediaAlertsScope();
        MissingMediaAlertsScope(const MissingMediaAlertsScope&) = delete;
        MissingMediaAlertsScope& operator=(const MissingMediaAlertsScope&) = delete;

    private:
        bool fWere;
    };
    // An already loaded source document that reference updates reuse; not owned.
    static ZavoDoc* ReferencedDocument;

    // Missing media. Run-time state, never saved: the folder of the document
    // being opened or saved, the folders where the user found earlier missing
    // files (the first AdditionalSearchPaths of them count), the user's shared
    // resource folders and the subfolder names that gathered media go into.
    static constexpr int kMaxSearchPaths = 32;
    static PF_Path DocumentSearchPath;
    static int AdditionalSearchPaths;
    static PF_Path SearchPaths[kMaxSearchPaths];
    // Empties the list of found-file folders, count and slots, so that the
    // folders found for one document are not searched for another's media.
    static void ForgetSearchPaths();
    static std::vector<PF_Path> SharedUserResourceDirs;
    static PF_StringList GatheredMediaSubfolderNames;
    // GatheredMediaSubfolderNames, filled on first use (safe from any thread).
    static const PF_StringList& MediaSubfolderNames();
    // When `path` (less a trailing "*name*" tag) names no file, looks for a file of
    // its name beside the document, in the gathered-media subfolders, the recorded
    // search folders and the shared resource folders, and else asks the user
    // through the registered handler (request 3840: "suffix", "path" and
    // "locatePath"), on the main thread, waiting for the answer. `path` changes in
    // place; `doc` (may be null) is marked modified when it did.
    static void LocateMissingMedia(PF_Path& path, const char* documentPath, ZavoDoc* doc);
    // The handler that answers request 3840: the main window's; null, as in
    // headless runs, asks nobody. Set on the main thread.
    static void SetMissingMediaHandler(PF_Handler* handler);
    // Rebuilds SharedUserResourceDirs (null `folder`): "Shared Resources" in
    // EditableFilesDir and every folder below it, depth first in name order;
    // with a folder, appends the folders below it. Links to folders are not followed.
    static void UpdateUserSharedResourceFoldersList(PF_Path* folder);
};
