/*
 * Holds the application-wide settings and moves them between static members and a preferences
 * message. The table kSettings ties each stored key to its member; LoadGlobals and SaveGlobals
 * walk it, and the member's type picks how the value is read or written. After a load,
 * AdjustAfterLoad brings values that a hand-edited file may have spoilt back into range.
 * AssignFreshValues supplies the factory values and belongs before a load, since settings without
 * a stored key keep what they had. Small scope classes override the drawing quality, the FBX
 * preview and the missing-media alerts for a while and put the former state back.
 */
#include "zavoglobals.h"

#include "pf_message.h"
#include "pf_path.h"
#include "pf_regularfile.h"
#include "interpsetting.h"
#include "pf_documentformat.h"
#include "pf_secureaccess.h"
#include "zavodoclimits.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>
#include <variant>

namespace {

// hardware_concurrency may return 0 when the count is unknown; that gives one thread. A machine
// with 16 processors gives 4, one with 2 gives 2.
int ProcessorsUpToFour()
{
    const unsigned processors = std::thread::hardware_concurrency();
    return processors == 0 ? 1 : static_cast<int>(std::min(processors, 4u));
}

}  // namespace

// These definitions are what the program holds until AssignFreshValues or LoadGlobals runs; they
// differ from the factory values in many places, so a changed default usually has to be made in
// AssignFreshValues.
rgb_color ZavoGlobals::BackCol{};
rgb_color ZavoGlobals::ElemCol{};
rgb_color ZavoGlobals::SelCol{};
rgb_color ZavoGlobals::InacCol{};
rgb_color ZavoGlobals::HandleCol{};
rgb_color ZavoGlobals::FillCol = {255, 255, 255, 255};
rgb_color ZavoGlobals::LineCol = {0, 0, 0, 255};
// Stroke widths are fractions of the frame height: this is 4 pixels in a frame 1080 pixels high.
float ZavoGlobals::LineWidth = 4.0f / 1080.0f;
rgb_color ZavoGlobals::GridCol{};
rgb_color ZavoGlobals::CameraShadeCol{};
rgb_color ZavoGlobals::CameraBoundsCol{};
rgb_color ZavoGlobals::GuideCol{};
rgb_color ZavoGlobals::CameraTargetCol{};
rgb_color ZavoGlobals::OutputMaskCol{};
rgb_color ZavoGlobals::KeySelCol{};
rgb_color ZavoGlobals::ActionCol{};
rgb_color ZavoGlobals::MorphActionCol{};
rgb_color ZavoGlobals::SmartBoneActionCol{};

int ZavoGlobals::QualityFlags = 0;
bool ZavoGlobals::AutomaticCurveHiding = false;
int ZavoGlobals::PreferredFormat = 0;
bool ZavoGlobals::AutoLockKeys = false;
bool ZavoGlobals::ScaleCompensation = false;
bool ZavoGlobals::GapFilling = false;
int ZavoGlobals::CurveInterpretation = 1;
int ZavoGlobals::ImageSamplingMode = 0;
bool ZavoGlobals::ConstructionCurvesOn = false;
bool ZavoGlobals::AutoNaming = false;
bool ZavoGlobals::InlineLayerNaming = false;
bool ZavoGlobals::ZoomBox = false;
// From here to PlayEnd, except for nothing in between, the members have no row in kSettings and
// AssignFreshValues leaves them alone, so these are their real defaults and last for one run of
// the program.
bool ZavoGlobals::NTSCSafe = false;
bool ZavoGlobals::ShowRuleOfThirds = false;
bool ZavoGlobals::Show3DAxes = false;
bool ZavoGlobals::HideOffscreen = false;
bool ZavoGlobals::GridOn = false;
bool ZavoGlobals::GridSnapping = true;
bool ZavoGlobals::MuteSoundtrack = false;
bool ZavoGlobals::RescaleSoundtrack = false;
int ZavoGlobals::GridSize = 20;
int ZavoGlobals::DorvViewMode = 1;
int ZavoGlobals::PlayStart = -1;
int ZavoGlobals::PlayEnd = -1;
bool ZavoGlobals::DisableDrawingToolsNonZero = false;
bool ZavoGlobals::ClassicPointEditingKeys = false;
bool ZavoGlobals::AutoScaleVectorImport = false;
bool ZavoGlobals::AutoCenterNewLayers = false;
bool ZavoGlobals::AdvancedStyleWnd = false;
bool ZavoGlobals::SelectedShapeCheckerboard = false;
bool ZavoGlobals::EnableBoneDynamics = false;
bool ZavoGlobals::HideControlledBones = false;
bool ZavoGlobals::EnableNoteLayerScaling = false;
float ZavoGlobals::CharWizLineWidth = 0.0f;

bool ZavoGlobals::UseMasterAnimChannel = false;
bool ZavoGlobals::MarkZero = false;
bool ZavoGlobals::DisableAudioFeedback = false;
bool ZavoGlobals::UseSMPTE = false;
bool ZavoGlobals::UseDegreesInTimeline = false;
int ZavoGlobals::TimelineFrameInterval = 0;
int ZavoGlobals::MaxTimelineLayers = 0;
bool ZavoGlobals::SaveOnionSkins = false;
int ZavoGlobals::DefaultInterp = 1;
bool ZavoGlobals::KeyframeSynchronization = false;
bool ZavoGlobals::EditMultipleKeys = false;
bool ZavoGlobals::AutoFreezeKeys = false;
bool ZavoGlobals::FrameSkipping = false;
// Not in kSettings: it describes the current state and is neither saved nor reset with the
// settings.
bool ZavoGlobals::CurToolHidesCurves = false;
int ZavoGlobals::FBFInterval = 0;

InsertTextParams ZavoGlobals::InsertText;

// The project numbers start at zero and are no usable frame yet; AssignFreshValues fills them, and
// a load passes width, height and frame rate through HoldProjectFrame.
int ZavoGlobals::ProjWidth = 0;
int ZavoGlobals::ProjHeight = 0;
float ZavoGlobals::ProjFPS = 0.0f;
int ZavoGlobals::ProjStart = 0;
int ZavoGlobals::ProjEnd = 0;
rgb_color ZavoGlobals::ProjBackCol{};
bool ZavoGlobals::ProjDofEnabled = false;
float ZavoGlobals::ProjDofDistance = 0.0f;
float ZavoGlobals::ProjDofRange = 0.0f;
float ZavoGlobals::ProjDofBlur = 0.0f;
bool ZavoGlobals::ProjEnable3D = false;
bool ZavoGlobals::ProjDepthSort = false;
bool ZavoGlobals::ProjDistanceSort = false;
bool ZavoGlobals::ProjAntialiasing = false;
int ZavoGlobals::ProjNoise = 0;
int ZavoGlobals::ProjPixelation = 0;
int ZavoGlobals::ProjRenderStyleFill = 0;
int ZavoGlobals::ProjRenderStyleLine = 0;
int ZavoGlobals::ProjRenderStyleLayer = 0;

PF_Path ZavoGlobals::StartupFile;
PF_Path ZavoGlobals::LastSavedDocument;
PF_Path ZavoGlobals::KarvexAppDir;
PF_Path ZavoGlobals::PreviousExportedMovie;
PF_Path ZavoGlobals::EditableFilesDir;
// Each of these owns the access right for the path of the same name. ReplaceAccess deletes the
// right held before, so a new one has to go in through it, or the old one leaks.
PF_SecureAccess* ZavoGlobals::StartupFileSec = nullptr;
PF_SecureAccess* ZavoGlobals::LastSavedDocumentSec = nullptr;
PF_SecureAccess* ZavoGlobals::KarvexAppDirSec = nullptr;
PF_SecureAccess* ZavoGlobals::PreviousExportedMovieSec = nullptr;
PF_SecureAccess* ZavoGlobals::EditableFilesDirSec = nullptr;
PF_String ZavoGlobals::KeyBindingsFileName;
PF_String ZavoGlobals::PreferredExportFormat;
// AdjustAfterLoad falls back to this same number when the stored format is missing or names no
// main document.
int ZavoGlobals::ZavoDocumentFileFormat = 1;

bool ZavoGlobals::AutoSave = false;
bool ZavoGlobals::DisableCursors = false;
bool ZavoGlobals::TopStatusBar = false;
bool ZavoGlobals::BeginnerMode = false;
float ZavoGlobals::DorvSplitWidth = 0.0f;
bool ZavoGlobals::PageGuidesOn = false;
bool ZavoGlobals::CameraBoundsOn = false;
bool ZavoGlobals::WelcomeScreen = false;
bool ZavoGlobals::AskToCopyAppFiles = false;
bool ZavoGlobals::DisableAllOpenGL = false;
bool ZavoGlobals::OpenGLEnabled = false;
bool ZavoGlobals::AllowMultitouch = false;
bool ZavoGlobals::MultitouchForNavigationOnly = false;
int ZavoGlobals::RadialMenuMode = 0;
bool ZavoGlobals::MediaHardwareAccelerationEnabled = true;
bool ZavoGlobals::DisplayCopyMediaAlert = true;
int ZavoGlobals::DefaultFloaterDuration = 0;
float ZavoGlobals::DefaultOpacity = 0.1f;
bool ZavoGlobals::EnableDebugMenu = false;
int ZavoGlobals::DocumentThumbnailSize = 512;
float ZavoGlobals::UILightness = 0.0f;
bool ZavoGlobals::ColorizeIcons = false;
int ZavoGlobals::MaxRenderCacheFiles = 100;
bool ZavoGlobals::OverwritePreviewAnimationRenders = true;
bool ZavoGlobals::ShowDocumentTabs = false;
bool ZavoGlobals::ShowPlayContolsAndViewSettings = false;
// Computed during static initialization. That works because the function above uses nothing but
// the standard library and depends on no other static object.
int ZavoGlobals::MaxRenderThreads = ProcessorsUpToFour();
bool ZavoGlobals::ConfirmRevertDocument = true;
bool ZavoGlobals::AutoUpdateToolList = false;
bool ZavoGlobals::ShowFileReferencesChangeAlert = false;
bool ZavoGlobals::ShowDocumentConversionAlert = false;
bool ZavoGlobals::LaunchInFullScreenMode = false;
bool ZavoGlobals::InvertZoom = true;
bool ZavoGlobals::LaunchExporterInSameProcessAsApp = false;
bool ZavoGlobals::AlwaysSaveXMPAssetsData = false;
bool ZavoGlobals::AlwaysCreateXMPFile = false;
int ZavoGlobals::ExportID = 0;

bool ZavoGlobals::YouTubePrivateUploads = false;
PF_String ZavoGlobals::QuellpakServer;
PF_String ZavoGlobals::PubPortalUsername;
PF_String ZavoGlobals::PubPortalLastUploadedTitle;
PF_String ZavoGlobals::PubPortalLastUploadedSeries;
PF_String ZavoGlobals::PubPortalLastUploadedDescription;
PF_String ZavoGlobals::PubPortalURL;

// The members from here to SwitchLayerShowTwoLayers have no row in kSettings either and are not
// touched by AssignFreshValues.
int ZavoGlobals::DefaultInterval = 1;
int ZavoGlobals::GridStyle = 0;
PF_ArrayList ZavoGlobals::BrushList;
bool ZavoGlobals::ActiveSelectionIsKeyframes = false;
// AdjustAfterLoad sets both shape pointers to null without deleting the shapes, so ownership does
// not lie here.
M_Shape* ZavoGlobals::NewShapeProperties = nullptr;
M_Shape* ZavoGlobals::NewShapePropertiesWhenNULL = nullptr;
PF_Cursor *ZavoGlobals::Curs_crosshair = nullptr, *ZavoGlobals::Curs_resize = nullptr,
          *ZavoGlobals::Curs_hresize = nullptr, *ZavoGlobals::Curs_vresize = nullptr,
          *ZavoGlobals::Curs_vresize_up = nullptr, *ZavoGlobals::Curs_vresize_down = nullptr,
          *ZavoGlobals::Curs_hresize_right = nullptr, *ZavoGlobals::Curs_hresize_left = nullptr,
          *ZavoGlobals::Curs_hand = nullptr, *ZavoGlobals::Curs_hand_pointing = nullptr;
bool ZavoGlobals::FBXPreviewMode = false;
rgb_color ZavoGlobals::OnionSkinColor{0, 0, 0, 255};
float ZavoGlobals::OnionSkinOpacity = 1.0f;
bool ZavoGlobals::HighlightSelectedShapes = true;
// Atomic, so that one thread can report the failure while another reads it without a data race.
std::atomic<bool> ZavoGlobals::OpenGLDrawingFailed = false;
bool ZavoGlobals::SwitchLayerShowTwoLayers = false;

namespace {
// One flag per thread: suspending the preview in one thread leaves it active for the others while
// FBXPreviewMode stays on.
thread_local bool tFBXPreviewSuspended = false;
}

namespace {
// The flag tells whether tOwnQuality counts. A special number could not do so, because 0 is a
// possible set of bits.
thread_local bool tHasOwnQuality = false;
thread_local int tOwnQuality = 0;
}  // namespace

// Drawing code has to ask here rather than read QualityFlags, or it misses the bits that a
// DrawingQualityScope gave to its thread alone.
int ZavoGlobals::DrawingQuality()
{
    return tHasOwnQuality ? tOwnQuality : QualityFlags;
}

// Puts `bits` in force until the scope ends, either for this thread or in the shared QualityFlags.
// A thread that already has its own bits stays with them even when ownBits is false, so a scope
// nested in a thread's private one never changes what other threads draw with. fSaved is chosen by
// fThreadsOwn, which therefore has to be declared before it in the class.
ZavoGlobals::DrawingQualityScope::DrawingQualityScope(int bits, bool ownBits)
    : fThreadsOwn(tHasOwnQuality || ownBits), fHadOwn(tHasOwnQuality), fSaved(fThreadsOwn ? tOwnQuality : QualityFlags)
{
    if (fThreadsOwn) {
        tHasOwnQuality = true;
        tOwnQuality = bits;
    } else {
        // This branch writes the shared setting without a lock; other threads without their own
        // bits see it at once.
        QualityFlags = bits;
    }
}

// Restores the same place the constructor wrote, as remembered in fThreadsOwn. Nested scopes have
// to end in reverse order, and a thread-private one on the thread that made it, because the saved
// values go back to the thread-local variables of the thread running this.
ZavoGlobals::DrawingQualityScope::~DrawingQualityScope()
{
    if (fThreadsOwn) {
        // After the outermost private scope this becomes false again and the thread returns to
        // QualityFlags, whatever tOwnQuality holds.
        tHasOwnQuality = fHadOwn;
        tOwnQuality = fSaved;
    } else {
        QualityFlags = fSaved;
    }
}

bool ZavoGlobals::FBXPreviewActive()
{
    return FBXPreviewMode && !tFBXPreviewSuspended;
}

// Remembering the former state lets suspensions nest: the inner one restores true, and only the
// outermost one lets the preview show again in this thread.
ZavoGlobals::FBXPreviewSuspension::FBXPreviewSuspension() : fWasSuspended(tFBXPreviewSuspended)
{
    tFBXPreviewSuspended = true;
}

ZavoGlobals::FBXPreviewSuspension::~FBXPreviewSuspension()
{
    tFBXPreviewSuspended = fWasSuspended;
}

bool ZavoGlobals::AllowMissingMediaAlerts = true;

// Unlike the FBX suspension, this switches one flag for the whole process, so other threads are
// affected while the scope lives. The former value is kept, which lets scopes nest.
ZavoGlobals::MissingMediaAlertsScope::MissingMediaAlertsScope(bool allowed) : fWere(AllowMissingMediaAlerts)
{
    AllowMissingMediaAlerts = allowed;
}

ZavoGlobals::MissingMediaAlertsScope::~MissingMediaAlertsScope()
{
    AllowMissingMediaAlerts = fWere;
}
ZavoDoc* ZavoGlobals::ReferencedDocument = nullptr;

namespace {

// A path setting and the access right that travels with it.
struct PathSetting {
    PF_Path* path;
    // Points to the static pointer itself, so that loading and saving can exchange the right it
    // holds.
    PF_SecureAccess** access;
};

using SettingMember = std::variant<rgb_color*, bool*, int*, float*, PF_String*, PathSetting>;

// Says for each row of kSettings whether LoadGlobals reads it and SaveGlobals writes it. Rows that
// give no value are read and written every time.
enum class Saving {
    Always,
    WhenSet,   // only while the member is true or not empty
    Never,     // read on load only
    OnlyTrue,  // written as true, never read
};

// One row of the table. The key is the name in the stored preferences, so renaming it makes
// existing files lose that setting. The pointer type in `member` selects the matching Get and Set,
// and a setting added here needs no further load or save code unless its range has to be held.
struct Setting {
    const char* key;
    SettingMember member;
    Saving saving = Saving::Always;
};

// Exists only to give its row something to write: the load skips OnlyTrue rows, so the saved value
// stays true.
bool UseKarvexLibrary = true;

using G = ZavoGlobals;

// Every persistent setting, in the order in which the save writes them.
const Setting kSettings[] = {
    {"ZavoColBack", &G::BackCol},
    {"ZavoColObj", &G::ElemCol},
    {"ZavoColSel", &G::SelCol},
    {"ZavoColInac", &G::InacCol},
    {"ZavoColHandle", &G::HandleCol},
    {"ZavoColFill", &G::FillCol},
    {"ZavoColLine", &G::LineCol},
    {"ZavoColGrid", &G::GridCol},
    {"ZavoColCameraShade", &G::CameraShadeCol},
    {"ZavoColCameraBounds", &G::CameraBoundsCol},
    {"ZavoColGuide", &G::GuideCol},
    {"ZavoColCameraTarget", &G::CameraTargetCol},
    {"ZavoColOutputMask", &G::OutputMaskCol},
    {"ZavoColKeySel", &G::KeySelCol},
    {"ZavoActionCol", &G::ActionCol},
    {"ZavoMorphActionCol", &G::MorphActionCol},
    {"ZavoSmartBoneActionCol", &G::SmartBoneActionCol},
    {"ZavoLineWidth", &G::LineWidth},
    {"QualityFlags", &G::QualityFlags},
    {"AutomaticCurveHiding", &G::AutomaticCurveHiding},
    {"PreferredFormat", &G::PreferredFormat},
    {"PreferredExportFormat", &G::PreferredExportFormat},
    {"AutoLockKeys", &G::AutoLockKeys},
    {"ScaleCompensation", &G::ScaleCompensation},
    {"GapFilling", &G::GapFilling},
    {"CurveInterpretation", &G::CurveInterpretation},
    {"ImageSamplingMode", &G::ImageSamplingMode},
    {"ConstructionCurves", &G::ConstructionCurvesOn},
    {"AutoNaming", &G::AutoNaming},
    {"InlineLayerNaming", &G::InlineLayerNaming},
    {"ZoomBox", &G::ZoomBox},
    {"MasterAnimChannel", &G::UseMasterAnimChannel},
    {"MarkZero", &G::MarkZero},
    {"DisableDrawingToolsNonZero", &G::DisableDrawingToolsNonZero},
    {"DisableAudioFeedback", &G::DisableAudioFeedback},
    {"SMPTE", &G::UseSMPTE},
    {"DegreesInTimeline", &G::UseDegreesInTimeline},
    {"TimelineFrameInterval", &G::TimelineFrameInterval},
    {"MaxTimelineLayers", &G::MaxTimelineLayers},
    {"SaveOnionSkins", &G::SaveOnionSkins},
    {"DisableCursors", &G::DisableCursors},
    {"InsertTextFontName", &G::InsertText.FontName},
    {"InsertTextText", &G::InsertText.Text},
    {"InsertText_Justification", &G::InsertText.Justification},
    {"InsertTextFill", &G::InsertText.Fill},
    {"InsertTextStroke", &G::InsertText.Stroke},
    {"InsertTextOneFill", &G::InsertText.OneFill},
    {"InsertText_LineCol", &G::InsertText.LineCol},
    {"InsertText_FillCol", &G::InsertText.FillCol},
    {"InsertText_LineWidth", &G::InsertText.LineWidth},
    {"InsertText_Leading", &G::InsertText.Leading},
    {"InsertText_Kerning", &G::InsertText.Kerning},
    {"InsertText_CenterH", &G::InsertText.CenterH},
    {"InsertText_MakeLayer", &G::InsertText.MakeLayer},
    {"InsertText_BalloonStyle", &G::InsertText.BalloonStyle},
    {"InsertText_BalloonFill", &G::InsertText.BalloonFill},
    {"InsertText_BalloonStroke", &G::InsertText.BalloonStroke},
    {"InsertText_BalloonSize", &G::InsertText.BalloonSize},
    {"InsertText_BalloonLineWidth", &G::InsertText.BalloonLineWidth},
    {"InsertText_BalloonLineCol", &G::InsertText.BalloonLineCol},
    {"InsertText_BalloonFillCol", &G::InsertText.BalloonFillCol},
    {"InsertText_BalloonSizeProportional", &G::InsertText.BalloonSizeProportional},
    {"InsertText_BalloonPoses", &G::InsertText.BalloonPoses},
    {"InsertText_TextSize", &G::InsertText.TextSize},
    {"InsertText_BalloonFlipV", &G::InsertText.BalloonFlipV},
    {"InsertText_BalloonFlipH", &G::InsertText.BalloonFlipH},
    {"InsertText_InheritedStyleName", &G::InsertText.InheritedStyle1},
    {"InsertText_InheritedStyleName2", &G::InsertText.InheritedStyle2},
    {"DefaultInterp", &G::DefaultInterp},
    {"StartupFile", PathSetting{&G::StartupFile, &G::StartupFileSec}},
    {"LastSavedDocument", PathSetting{&G::LastSavedDocument, &G::LastSavedDocumentSec}},
    {"AutoSave", &G::AutoSave},
    {"AutoScaleVectorImport", &G::AutoScaleVectorImport},
    {"AutoCenterNewLayers", &G::AutoCenterNewLayers},
    {"ProjWidth", &G::ProjWidth},
    {"ProjHeight", &G::ProjHeight},
    {"ProjFPS", &G::ProjFPS},
    {"ProjStart", &G::ProjStart},
    {"ProjEnd", &G::ProjEnd},
    {"ProjBackCol", &G::ProjBackCol},
    {"ProjDofEnabled", &G::ProjDofEnabled},
    {"ProjDofDistance", &G::ProjDofDistance},
    {"ProjDofRange", &G::ProjDofRange},
    {"ProjDofBlur", &G::ProjDofBlur},
    {"ProjEnable3D", &G::ProjEnable3D},
    {"ProjDepthSort", &G::ProjDepthSort},
    {"ProjDistanceSort", &G::ProjDistanceSort},
    {"ProjAntialiasing", &G::ProjAntialiasing},
    {"ProjNoise", &G::ProjNoise},
    {"ProjPixelation", &G::ProjPixelation},
    {"ProjRenderStyleFill", &G::ProjRenderStyleFill},
    {"ProjRenderStyleLine", &G::ProjRenderStyleLine},
    {"ProjRenderStyleLayer", &G::ProjRenderStyleLayer},
    {"CharWizLineWidth", &G::CharWizLineWidth},
    {"TopStatusBar", &G::TopStatusBar},
    {"BeginnerMode", &G::BeginnerMode},
    {"KeyframeSynchronization", &G::KeyframeSynchronization},
    {"EditMultipleKeys", &G::EditMultipleKeys},
    {"AutoFreezeKeys", &G::AutoFreezeKeys},
    {"DorvSplitWidth", &G::DorvSplitWidth},
    {"PageGuidesOn", &G::PageGuidesOn},
    {"CameraBoundsOn", &G::CameraBoundsOn},
    {"UseKarvexLibrary", &UseKarvexLibrary, Saving::OnlyTrue},
    {"AdvancedStyle", &G::AdvancedStyleWnd},
    {"SelectedShapeCheckerboard", &G::SelectedShapeCheckerboard},
    {"ExportID", &G::ExportID},
    {"KarvexAppDir", PathSetting{&G::KarvexAppDir, &G::KarvexAppDirSec}},
    {"PreviousExportedMovie", PathSetting{&G::PreviousExportedMovie, &G::PreviousExportedMovieSec}},
    {"YouTubePrivateUploads", &G::YouTubePrivateUploads},
    {"WelcomeScreen", &G::WelcomeScreen},
    {"ClassicPointEditingKeys", &G::ClassicPointEditingKeys},
    {"AskToCopyAppFiles", &G::AskToCopyAppFiles},
    {"EditableFilesDir", PathSetting{&G::EditableFilesDir, &G::EditableFilesDirSec}},
    {"DisableAllOpenGL", &G::DisableAllOpenGL},
    {"OpenGLEnabled", &G::OpenGLEnabled},
    {"AllowMultitouch", &G::AllowMultitouch},
    {"MultitouchForNavigationOnly", &G::MultitouchForNavigationOnly},
    {"RadialMenuMode", &G::RadialMenuMode},
    {"FBFInterval", &G::FBFInterval},
    {"MediaHardwareAccelerationEnabled", &G::MediaHardwareAccelerationEnabled},
    {"DisplayCopyMediaAlert", &G::DisplayCopyMediaAlert},
    {"DefaultFloaterDuration", &G::DefaultFloaterDuration},
    {"DefaultOpacity", &G::DefaultOpacity},
    {"KeyBindingsFileName", &G::KeyBindingsFileName},
    {"PubPortalUsername", &G::PubPortalUsername},
    {"PubPortalLastUploadedTitle", &G::PubPortalLastUploadedTitle},
    {"PubPortalLastUploadedSeries", &G::PubPortalLastUploadedSeries},
    {"PubPortalLastUploadedDescription", &G::PubPortalLastUploadedDescription},
    {"publishingPortalURL", &G::PubPortalURL, Saving::WhenSet},
    {"EnableDebugMenu", &G::EnableDebugMenu, Saving::WhenSet},
    {"DocumentThumbnailSize", &G::DocumentThumbnailSize},
    {"UILightness_v12beta", &G::UILightness},
    {"ColorizeIcons", &G::ColorizeIcons},
    {"MaxRenderCacheFiles", &G::MaxRenderCacheFiles},
    {"OverwritePreviewAnimationRenders", &G::OverwritePreviewAnimationRenders},
    {"ShowDocumentTabs", &G::ShowDocumentTabs},
    {"ShowPlayContolsAndViewSettings", &G::ShowPlayContolsAndViewSettings},
    {"MaxRenderThreads", &G::MaxRenderThreads},
    {"ConfirmRevertDocument", &G::ConfirmRevertDocument},
    {"AutoUpdateToolList", &G::AutoUpdateToolList},
    {"ZavoDocumentFileFormat", &G::ZavoDocumentFileFormat},
    {"ShowFileReferencesChangeAlert", &G::ShowFileReferencesChangeAlert},
    {"ShowDocumentConversionAlert", &G::ShowDocumentConversionAlert},
    {"FrameSkipping", &G::FrameSkipping},
    {"EnableBoneDynamics", &G::EnableBoneDynamics},
    {"EnableNoteLayerScaling", &G::EnableNoteLayerScaling},
    {"LaunchInFullScreenMode", &G::LaunchInFullScreenMode},
    {"InvertWheelZoom", &G::InvertZoom},
    {"LaunchExporterInSameProcessAsApp", &G::LaunchExporterInSameProcessAsApp},
    {"AlwaysSaveXMPAssetsData", &G::AlwaysSaveXMPAssetsData},
    {"AlwaysCreateXMPFile", &G::AlwaysCreateXMPFile},
    {"QuellpakServer", &G::QuellpakServer, Saving::Never},
};

// The words that "StartupFile" may hold instead of a path.
bool IsStartupWord(const PF_String& text)
{
    // The comparison is exact and respects case; "startup" would be taken for a path.
    for (const char* word : {"Startup", "LastSaved", "NoDocument", "Demo"})
        if (std::strcmp(text.Buffer(), word) == 0)
            return true;
    return false;
}

bool IsStartupFile(const PathSetting& setting)
{
    // Recognized by the member's address rather than by the key, so renaming the key does not
    // break the test.
    return setting.path == &ZavoGlobals::StartupFile;
}

// Replaces the access right held for a path by `handedBack` (possibly none).
void ReplaceAccess(PF_SecureAccess** held, PF_SecureAccess* handedBack)
{
    // Deleting a null pointer does nothing, so a first right needs no special case. `handedBack`
    // must not be the right already held, which would be deleted and then kept.
    delete *held;
    *held = handedBack;
}

// Reads into local variables first and changes the setting only on success: when the key cannot be
// read, both the old path and its right stay. Path and right are then exchanged together, so that
// a right never stays behind for a path that has gone.
void LoadPath(const PF_Message& prefs, const char* key, const PathSetting& setting)
{
    PF_Path path;
    PF_SecureAccess* access = nullptr;
    if (!prefs.GetSecurePath(key, path, nullptr, false, &access))
        return;
    *setting.path = path;
    ReplaceAccess(setting.access, access);
    // A startup word names no file, so a right that came with it gets no user.
    if (access && !(IsStartupFile(setting) && IsStartupWord(path)))
        access->AddUser();
}

// Saving also changes the program's state: the right held for the path is replaced by the one the
// message hands back.
void SavePath(PF_Message& prefs, const char* key, const PathSetting& setting)
{
    if (IsStartupFile(setting) && IsStartupWord(*setting.path)) {
        prefs.Set(key, setting.path->Buffer());
        // Overwrites what an earlier save of a real path left beside the key; the right held in
        // memory goes with it in the next step.
        prefs.Set("StartupFile_sec", "");
        ReplaceAccess(setting.access, nullptr);
        return;
    }
    PF_SecureAccess* access = nullptr;
    prefs.SetSecurePath(key, setting.path->Buffer(), nullptr, false, &access);
    // The new right gets its user before the old one is deleted. When none is handed back, the
    // setting ends up holding null.
    if (access)
        access->AddUser();
    ReplaceAccess(setting.access, access);
}

void LoadSetting(const PF_Message& prefs, const Setting& setting)
{
    std::visit(
        [&](auto member) {
            // `member` is taken by value on purpose: with a const reference, decltype would name
            // another type, the comparison would fail and paths would end up in the plain Get. The
            // constexpr branch also keeps Get from being compiled for a PathSetting.
            if constexpr (std::is_same_v<decltype(member), PathSetting>)
                LoadPath(prefs, setting.key, member);
            else
                prefs.Get(setting.key, member);
        },
        setting.member);
}

// Decides for WhenSet rows. Only booleans and strings can be unset; numbers, colours and paths
// count as set, so WhenSet on such a row would act like Always.
bool IsSet(const SettingMember& member)
{
    // The variant holds a pointer and get_if returns a pointer to that, hence the two
    // dereferences.
    if (auto flag = std::get_if<bool*>(&member))
        return **flag;
    if (auto text = std::get_if<PF_String*>(&member))
        return !(*text)->IsEmpty();
    return true;
}

void SaveSetting(PF_Message& prefs, const Setting& setting)
{
    std::visit(
        [&](auto member) {
            // Three ways to write: paths take their access right along, strings are passed as
            // character buffers, and everything else is dereferenced so that the overload of Set
            // follows the value's type.
            if constexpr (std::is_same_v<decltype(member), PathSetting>)
                SavePath(prefs, setting.key, member);
            else if constexpr (std::is_same_v<decltype(member), PF_String*>)
                prefs.Set(setting.key, member->Buffer());
            else
                prefs.Set(setting.key, *member);
        },
        setting.member);
}

// The previous movie is forgotten when it can no longer be opened; a FIFO in
// its place would hold the start for ever.
void ForgetUnreadableMovie()
{
    // Without a remembered movie there is nothing to test.
    if (ZavoGlobals::PreviousExportedMovie.IsEmpty())
        return;
    // Opening is the whole test; nothing is read, and the file is closed at once.
    if (FILE* file = PF_RegularFile::OpenForReading(ZavoGlobals::PreviousExportedMovie.Buffer())) {
        std::fclose(file);
        return;
    }
    // The path and its right are dropped together, so the next save does not keep the lost movie.
    ZavoGlobals::PreviousExportedMovie = PF_Path();
    ReplaceAccess(&ZavoGlobals::PreviousExportedMovieSec, nullptr);
}

constexpr int kQualityUnnamedBit = 1;
constexpr int kQualityGrayUnselected = 4096;
// Together 542. AdjustAfterLoad sets these bits in any stored value, so preferences cannot switch
// them off.
constexpr int kQualityAlwaysOn = 2 | 4 | 8 | 16 | 512;  // wireframe, fills, outlines, images, brushes
constexpr int kInsertTextMaxChars = 1024;
constexpr int kHighestExportID = 100000;
constexpr int kLongestFBFInterval = 1000000;
constexpr int kLargestThumbnailSize = 1024;
constexpr float kWidestWizardStroke = 255.0f;
// Used for both signs where a setting may be negative, and in HoldDialogSettings also as a number
// of pixels.
constexpr int kPreferenceNumberLimit = 1000000;  // what the dialog's number fields allow
constexpr float kFreshLightness = 0.088f;
// 4 pixels in the factory frame height of 720.
constexpr float kFreshLineWidth = 1.0f / 180.0f;
// About 3 pixels in a frame 720 pixels high.
constexpr float kFreshTextLineWidth = 1.0f / 243.0f;
// A width as a fraction of the frame height like the others: 256 pixels in a frame of one pixel
// gives 256.
constexpr float kWidestTextStroke = 256.0f;

// 0 names new documents without an extension and saves them in the factory format.
bool NamesAMainDocument(int type)
{
    // 0 has to be accepted before the lookup, because it stands for no extension that could be
    // tested. Other numbers pass only when their extension is one of the main document's.
    return type == 0 || PF_DocumentFormat::IsOrviaStudioExtension(PF_DocumentFormat::FileExtensionForType(type, false));
}

// Two-way switches: any other number was drawn one way in the editor and
// rendered the other.
int HeldSwitch(int value)
{
    // 2 and -5 both become 1; only an exact 0 stays 0.
    return value == 0 ? 0 : 1;
}

// The text options store percentages in their sliders' ranges and a stroke
// of at most 256 pixels in a frame at least one pixel high.
void HoldInsertText()
{
    // A reference, so the clamps below change the global itself.
    InsertTextParams& text = G::InsertText;
    // A stored 0 becomes 10 and 9000 becomes 500: these integers move to the nearest limit,
    // whereas a bad stroke width below is replaced by the factory one.
    text.TextSize = std::clamp(text.TextSize, 10, 500);
    text.Leading = std::clamp(text.Leading, -500, 500);
    text.Kerning = std::clamp(text.Kerning, -200, 200);
    text.BalloonSize = std::clamp(text.BalloonSize, 20, 500);
    text.Justification = std::clamp(text.Justification, 0, 2);
    for (float* width : {&text.LineWidth, &text.BalloonLineWidth}) {
        // The finiteness test comes first because NaN is neither below 0 nor above the limit and
        // would pass the other two.
        if (!std::isfinite(*width) || *width < 0.0f || *width > kWidestTextStroke)
            *width = kFreshTextLineWidth;
    }
}

// A hand-edited file may hold what the Preferences dialog could never store.
void HoldDialogSettings()
{
    // Comes after HoldProjectFrame in AdjustAfterLoad, since the stroke limit below divides by
    // ProjHeight.
    G::CurveInterpretation = HeldSwitch(G::CurveInterpretation);
    G::ImageSamplingMode = HeldSwitch(G::ImageSamplingMode);
    // std::clamp hands NaN back unchanged, so it is caught first. Infinity needs no such care and
    // ends at 0 or 1.
    G::UILightness = std::isnan(G::UILightness) ? kFreshLightness : std::clamp(G::UILightness, 0.0f, 1.0f);
    // The dialog's stroke width field takes at most a million pixels of the
    // default frame's height; the frame is held before this.
    const float widestLine = static_cast<float>(kPreferenceNumberLimit) / static_cast<float>(G::ProjHeight);
    // In a frame 720 pixels high the limit is about 1388.9. A width beyond it is replaced, not
    // clamped, because a stroke that wide would cover everything.
    if (!std::isfinite(G::LineWidth) || G::LineWidth < 0.0f || G::LineWidth > widestLine)
        G::LineWidth = kFreshLineWidth;
    // At least two layers; a stored 0 or 1 is raised to 2.
    G::MaxTimelineLayers = std::clamp(G::MaxTimelineLayers, 2, kPreferenceNumberLimit);
    // Negative numbers are kept here and for the cache limit; only their size is bounded.
    G::TimelineFrameInterval = std::clamp(G::TimelineFrameInterval, -kPreferenceNumberLimit, kPreferenceNumberLimit);
    G::MaxRenderCacheFiles = std::clamp(G::MaxRenderCacheFiles, -kPreferenceNumberLimit, kPreferenceNumberLimit);
    // A limit above this machine's processors is kept for the machines that have them.
    G::MaxRenderThreads = std::max(G::MaxRenderThreads, 1);
}

// The quality bits are mended only as they are read: preferences without the
// key keep the factory value, which has plain images off.
void AdjustAfterLoad(bool qualityFlagsPresent, bool fileFormatPresent)
{
    // The factory value 3694 shows the effect: neither bit to be cleared is set in it, and of the
    // bits always on only 16 is missing, so the same number read from a file becomes 3710.
    if (qualityFlagsPresent)
        G::QualityFlags = (G::QualityFlags & ~(kQualityUnnamedBit | kQualityGrayUnselected)) | kQualityAlwaysOn;
    // Off after every load, whatever was stored. EditMultipleKeys and DisableAllOpenGL below are
    // treated the same way, although all three are still saved.
    G::GapFilling = false;
    // The limit counts visible characters, not bytes, so text with multibyte characters is not cut
    // short.
    if (G::InsertText.Text.VisibleCharLength() > kInsertTextMaxChars)
        G::InsertText.Text.TruncateVisibleChars(kInsertTextMaxChars, false, false);
    G::EditMultipleKeys = false;
    // 100000 is still kept; 100001 starts again at 0.
    if (G::ExportID > kHighestExportID)
        G::ExportID = 0;
    // Shape properties from before the load no longer apply; the pointers are just let go, not
    // deleted.
    G::NewShapeProperties = nullptr;
    G::NewShapePropertiesWhenNULL = nullptr;
    G::DisableAllOpenGL = false;
    // The presence of the key is passed in because the member alone cannot show it: without the
    // key it still holds the value from before the load.
    if (!fileFormatPresent || !NamesAMainDocument(G::ZavoDocumentFileFormat))
        G::ZavoDocumentFileFormat = 1;
    // Has to come before HoldDialogSettings: a height of 0 from the file would otherwise become
    // the divisor of the stroke limit.
    G::HoldProjectFrame();
    // Below 0 a new key continues the key before it; above, no mode exists.
    // Every value below 0 is kept as -1, the one the menus show as Copy
    // Previous Key.
    if (G::DefaultInterp > INTERP_ELASTIC)
        G::DefaultInterp = INTERP_SMOOTH;
    else if (G::DefaultInterp < -1)
        G::DefaultInterp = -1;
    // As the interval field takes a typed one: below one frame the later
    // drawings would move over the earlier ones.
    G::FBFInterval = G::FBFInterval < 1 ? 1 : std::min(G::FBFInterval, kLongestFBFInterval);
    // Beyond the largest size the Preferences dialog offers, every save would
    // make a picture of that size.
    if (G::DocumentThumbnailSize < 0 || G::DocumentThumbnailSize > kLargestThumbnailSize)
        G::DocumentThumbnailSize = 512;
    // The character wizard's stroke width field allows no more.
    G::CharWizLineWidth =
        std::isnan(G::CharWizLineWidth) ? 1.0f : std::clamp(G::CharWizLineWidth, 0.0f, kWidestWizardStroke);
    HoldDialogSettings();
    HoldInsertText();
}

}  // namespace

// A new document takes this frame; one no document may have would be saved
// into a file that cannot be opened again.
void ZavoGlobals::HoldProjectFrame()
{
    // Each number is mended on its own, so a good width stays beside a replaced height. The
    // substitutes are the factory frame of 1280 by 720 at 24 frames per second.
    if (!ZavoDocLimits::FrameSideFits(ProjWidth))
        ProjWidth = 1280;
    if (!ZavoDocLimits::FrameSideFits(ProjHeight))
        ProjHeight = 720;
    if (!ZavoDocLimits::FpsFits(ProjFPS))
        ProjFPS = 24.0f;
}

// Reads the settings in three steps: the table, the test of the previous movie, the corrections.
// The later steps work on the members the table filled and cannot come first. Without preferences
// nothing happens at all, not even the corrections.
void ZavoGlobals::LoadGlobals(PF_Message* prefs)
{
    if (!prefs)
        return;
    for (const Setting& setting : kSettings)
        if (setting.saving != Saving::OnlyTrue)
            LoadSetting(*prefs, setting);
    ForgetUnreadableMovie();
    // Both questions go to the message, since a member that kept its old value looks no different
    // from one that was read.
    AdjustAfterLoad(prefs->HasKey("QualityFlags"), prefs->HasKey("ZavoDocumentFileFormat"));
}

// Writes the members as they are, without checking ranges; that happens on the next load. Path
// settings may get a new access right on the way.
void ZavoGlobals::SaveGlobals(PF_Message* prefs)
{
    if (!prefs)
        return;
    for (const Setting& setting : kSettings) {
        // A skipped setting is not written, but a value the message already has under that key is
        // not removed either.
        if (setting.saving == Saving::Never || (setting.saving == Saving::WhenSet && !IsSet(setting.member)))
            continue;
        SaveSetting(*prefs, setting);
    }
}

// Sets the factory values. They should lie within the limits of AdjustAfterLoad, because settings
// without a stored key pass through the same corrections and would otherwise change on the first
// load. The access rights beside the paths are not touched here.
void ZavoGlobals::AssignFreshValues()
{
    BackCol = {241, 242, 228, 255};
    ElemCol = {35, 199, 187, 255};
    SelCol = {255, 0, 0, 255};
    InacCol = {203, 152, 152, 255};
    HandleCol = {63, 77, 76, 255};
    FillCol = {255, 255, 255, 255};
    LineCol = {0, 0, 0, 255};
    GridCol = {132, 155, 174, 255};
    CameraShadeCol = {107, 45, 45, 255};
    CameraBoundsCol = {137, 31, 31, 255};
    GuideCol = {200, 200, 200, 255};
    CameraTargetCol = {128, 255, 128, 255};
    OutputMaskCol = {0, 0, 0, 255};
    KeySelCol = {255, 0, 0, 255};
    ActionCol = {207, 169, 169, 255};
    MorphActionCol = {180, 200, 166, 255};
    SmartBoneActionCol = {160, 180, 210, 255};

    LineWidth = kFreshLineWidth;
    // Has the bits 2, 4, 8, 32, 64, 512, 1024 and 2048. Bit 16, images, is clear, and stays so
    // until a load finds the QualityFlags key.
    QualityFlags = 3694;
    AutomaticCurveHiding = true;
    PreferredFormat = 0;
    AutoLockKeys = true;
    ScaleCompensation = true;
    GapFilling = false;
    CurveInterpretation = 1;
    ImageSamplingMode = 1;
    ConstructionCurvesOn = false;
    AutoNaming = true;
    InlineLayerNaming = true;
    ZoomBox = false;
    DisableDrawingToolsNonZero = true;
    ClassicPointEditingKeys = false;
    AutoScaleVectorImport = true;
    AutoCenterNewLayers = false;
    AdvancedStyleWnd = true;
    SelectedShapeCheckerboard = true;
    EnableBoneDynamics = true;
    EnableNoteLayerScaling = false;
    CharWizLineWidth = 1.0f;

    UseMasterAnimChannel = false;
    MarkZero = true;
    DisableAudioFeedback = false;
    UseSMPTE = false;
    UseDegreesInTimeline = false;
    TimelineFrameInterval = 2;
    MaxTimelineLayers = 10;
    SaveOnionSkins = true;
    // In the range AdjustAfterLoad accepts; -1 would make a new key continue the one before it.
    DefaultInterp = 1;
    KeyframeSynchronization = false;
    EditMultipleKeys = false;
    AutoFreezeKeys = false;
    FrameSkipping = true;
    // One frame is the least AdjustAfterLoad lets through.
    FBFInterval = 1;

    // Comes first, because it resets the whole struct: fields not named below, such as Kerning and
    // BalloonPoses, take the struct's own defaults, and anything assigned earlier would be lost.
    InsertText = InsertTextParams{};
    InsertText.Text = "Text";
    InsertText.Justification = 1;
    InsertText.Fill = true;
    InsertText.OneFill = true;
    InsertText.LineCol = {255, 255, 255, 255};
    InsertText.FillCol = {0, 0, 0, 255};
    InsertText.LineWidth = kFreshTextLineWidth;
    InsertText.CenterH = true;
    InsertText.TextSize = 60;
    InsertText.BalloonFill = true;
    InsertText.BalloonStroke = true;
    // A percentage, within the 20 to 500 that HoldInsertText allows.
    InsertText.BalloonSize = 105;
    InsertText.BalloonLineWidth = kFreshTextLineWidth;
    InsertText.BalloonLineCol = {0, 0, 0, 255};
    InsertText.BalloonFillCol = {255, 255, 255, 255};
    InsertText.BalloonSizeProportional = true;
    // Has no row in kSettings, so a load does not change it.
    InsertText.CenterOnOrigin = true;

    ProjWidth = 1280;
    ProjHeight = 720;
    ProjFPS = 24.0f;
    ProjStart = 1;
    // Frames 1 to 240 are 240 frames, ten seconds at 24 frames per second.
    ProjEnd = 240;
    ProjBackCol = {234, 234, 234, 255};
    ProjDofEnabled = false;
    ProjDofDistance = 2.0f;
    ProjDofRange = 1.0f;
    ProjDofBlur = 2.0f / 81.0f;
    ProjEnable3D = true;
    ProjDepthSort = false;
    ProjDistanceSort = false;
    ProjAntialiasing = true;
    ProjNoise = ProjPixelation = 0;
    ProjRenderStyleFill = ProjRenderStyleLine = ProjRenderStyleLayer = 0;

    // One of the words IsStartupWord knows, so SavePath stores it as plain text and not as a path.
    StartupFile = "Startup";
    LastSavedDocument = PF_Path();
    KarvexAppDir = "/Applications/Karvex 11/";
    PreviousExportedMovie = PF_Path();
    EditableFilesDir = PF_Path();
    KeyBindingsFileName = "";
    PreferredExportFormat = "Preset|MP4 (MPEG4-AAC)";
    ZavoDocumentFileFormat = 1;

    AutoSave = true;
    DisableCursors = false;
    TopStatusBar = false;
    BeginnerMode = false;
    DorvSplitWidth = 32.0f;
    PageGuidesOn = false;
    CameraBoundsOn = true;
    WelcomeScreen = true;
    AskToCopyAppFiles = true;
    DisableAllOpenGL = false;
    OpenGLEnabled = true;
    AllowMultitouch = true;
    MultitouchForNavigationOnly = false;
    RadialMenuMode = 0;
    MediaHardwareAccelerationEnabled = true;
    DisplayCopyMediaAlert = true;
    DefaultFloaterDuration = 0;
    DefaultOpacity = 0.1f;
    EnableDebugMenu = false;
    DocumentThumbnailSize = 512;
    // The same constant replaces a NaN in HoldDialogSettings, so a spoilt value returns to the
    // factory look.
    UILightness = kFreshLightness;
    ColorizeIcons = true;
    MaxRenderCacheFiles = 100;
    OverwritePreviewAnimationRenders = true;
    ShowDocumentTabs = true;
    ShowPlayContolsAndViewSettings = true;
    // Depends on the machine, from 1 to 4; a stored number may be higher and is not cut down to
    // this.
    MaxRenderThreads = ProcessorsUpToFour();
    ConfirmRevertDocument = true;
    AutoUpdateToolList = false;
    ShowFileReferencesChangeAlert = true;
    ShowDocumentConversionAlert = true;
    LaunchInFullScreenMode = false;
    InvertZoom = true;
    LaunchExporterInSameProcessAsApp = false;
    AlwaysSaveXMPAssetsData = false;
    AlwaysCreateXMPFile = false;
    ExportID = 0;

    YouTubePrivateUploads = false;
    // The remaining publishing texts are emptied too. QuellpakServer is left as it is.
    PubPortalUsername = PubPortalLastUploadedTitle = PubPortalLastUploadedSeries = "";
    PubPortalLastUploadedDescription = PubPortalURL = "";
}
