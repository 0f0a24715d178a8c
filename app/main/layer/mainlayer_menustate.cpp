// MainLayer: every item of the main window's menus, enabled and checked from
// the document, the selection, the panels and the settings, each time the
// menus are validated. Nothing is kept between runs.
#include "mainlayer.h"


#include "animval.h"
#include "bonelayer.h"
#include "commandcontext.h"
#include "grouplayer.h"
#include "imagelayer.h"
#include "launchproducturl.h"
#include "m_bone.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_skeleton.h"
#include "mainclipboard.h"
#include "menuscript.h"
#include "meshlayer.h"
#include "pf_anglewrap.h"
#include "pf_app.h"
#include "pf_documentformat.h"
#include "pf_menu.h"
#include "pf_menubar.h"
#include "pf_messageids.h"
#include "pf_textcontrol.h"
#include "scriptinterface.h"
#include "scriptmanager.h"
#include "switchlayer.h"
#include "zavo.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavolayer.h"
#include "zavoview.h"
#include "zavownd.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr float kSmoothJointLimit = 0.17453294f;  // 10 degrees

// An empty path, a failed stat and a plain file all give false. stat follows symbolic links, so a
// link that leads to a folder counts as one.
bool IsFolder(const PF_Path& path)
{
    // The word struct is needed here because the function stat has the same name and would hide
    // the type.
    struct stat info {};
    return !path.IsEmpty() && stat(path.Buffer(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

// Sets the flags of every item of the bar with the command.
class MainLayer::MenuFlags {
public:
    // Keeps a plain pointer that it doesn't own and that its methods use without a null test.
    // UpdateMenus therefore checks fMenuBar first, and the object lives no longer than that one
    // call.
    explicit MenuFlags(PF_MenuBar* bar) : fBar(bar) {}
    // The command goes to each menu of the bar in turn, since the caller doesn't say which menu
    // holds it. A later call for the same command overwrites an earlier one, so the order of calls
    // decides the final state.
    void Enable(int command, bool on) const
    {
        for (int i = 0; i < fBar->CountMenus(); ++i)
            fBar->MenuAt(i)->SetEnabled(command, on);
    }
    void Enable(std::initializer_list<int> commands, bool on) const
    {
        for (int command : commands)
            Enable(command, on);
    }
    // Both ends are included, and every number between them is sent to the menus. Callers rely on
    // the numeric order of the command constants: a command added between two ends joins the range
    // without any change here. Nothing happens when first is greater than last.
    void EnableRange(int first, int last, bool on) const
    {
        for (int command = first; command <= last; ++command)
            Enable(command, on);
    }
    // Writes the mark for false as well as for true, so a tick left from an earlier validation
    // goes away.
    void Check(int command, bool on) const
    {
        for (int i = 0; i < fBar->CountMenus(); ++i)
            fBar->MenuAt(i)->SetChecked(command, on);
    }

private:
    PF_MenuBar* fBar;
};

namespace {

// The bone's angle at frame 0, brought into the range from -pi to pi so that its size can be
// compared. For example, 6.2 is above pi, one turn of about 6.283 is taken off, and the result is
// about -0.083: nearly straight, although the raw number is large.
float RestAngle(M_Bone* bone)
{
    // The loops below move by one turn per step. A float so large that a turn is lost in rounding
    // would never change, so the angle has to be reduced before they start.
    float angle = PF_AngleWithinFewTurns(bone->fAnimAngle.GetValue(0));
    constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
    while (angle > std::numbers::pi_v<float>)
        angle -= kTwoPi;
    while (angle < -std::numbers::pi_v<float>)
        angle += kTwoPi;
    return angle;
}

// Two selected bones, parent and child, nearly in line at rest.
bool OffersSmoothJoint(M_Skeleton* skeleton)
{
    // The first selected bone whose parent is also selected settles the answer, and later pairs
    // are not looked at. UpdateBoneMenu asks only when exactly two bones are selected. Two
    // selected bones that aren't parent and child give false.
    for (int i = 0; i < skeleton->CountBones(); ++i) {
        M_Bone* bone = skeleton->Bone(i);
        M_Bone* parent = skeleton->Bone(bone->fParent);
        // The bend counts the same in both directions and the limit itself is excluded: 0.17 and
        // -0.17 pass, 0.18 does not.
        if (bone->fSelected && parent && parent->fSelected)
            return std::fabs(RestAngle(bone)) < kSmoothJointLimit;
    }
    return false;
}

// The type test has to come first, because the static_cast to ImageLayer is valid only for an
// LT_IMAGE layer. A movie without tracking points gives false.
bool IsMovieWithTracking(ZavoLayer* layer)
{
    if (layer->LayerType() != LT_IMAGE)
        return false;
    auto* image = static_cast<ImageLayer*>(layer);
    return image->IsMovieLayer() && image->CountTrackingPoints() > 0;
}

// Looks only at the layer's own level: the children of its parent group, or the document's top
// layers when it has no parent. Movies inside neighbouring groups are not found. The layer itself
// is skipped, so a tracked movie alone on its level gives false. With a null layer the top level
// is searched.
bool SiblingMovieWithTracking(ZavoDoc* doc, ZavoLayer* layer)
{
    GroupLayer* parent = layer ? layer->Parent() : nullptr;
    const int count = parent ? parent->CountLayers() : doc->CountLayers();
    for (int i = 0; i < count; ++i) {
        ZavoLayer* sibling = parent ? parent->Layer(i) : doc->Layer(i);
        if (sibling && sibling != layer && IsMovieWithTracking(sibling))
            return true;
    }
    return false;
}

// Answers yes at the first hidden point and makes no count. A null mesh gives false.
bool CountsHiddenPoints(M_Mesh* mesh)
{
    for (int i = 0; mesh && i < mesh->CountPoints(); ++i) {
        if (mesh->Point(i)->fHidden)
            return true;
    }
    return false;
}

// An open panel answers by where its view sits: it is docked when the view's layer is a MainLayer,
// and the stored preference is ignored. Only a null panel falls back to the preference, so the
// mark of a closed panel shows the remembered setting.
bool PanelDocked(const ZavoPanel* panel, const char* preference)
{
    if (panel) {
        // View() can't be called through a pointer to const, hence the cast; the panel is only
        // read here.
        const PF_View* view = const_cast<ZavoPanel*>(panel)->View();
        const PF_Layer* layer = view ? view->Layer() : nullptr;
        return layer && dynamic_cast<const MainLayer*>(layer);
    }
    // The starting value is the answer when there is no application to hold preferences.
    bool docked = false;
    if (PF_App::gApp)
        PF_App::gApp->fPrefs.Get(preference, &docked);
    return docked;
}

}  // namespace

// Panel marks are set with or without a document, then exactly one of the two branches sets the
// rest. UpdateMakerPages runs last, so its answer stands for its commands whatever the earlier
// steps set.
void MainLayer::UpdateMenus()
{
    if (!fMenuBar)
        return;
    const MenuFlags flags(fMenuBar);
    UpdatePanelMarks(flags);
    if (fDoc)
        UpdateDocumentMenus(flags);
    else
        UpdateMenusWithoutDocument(flags);
    UpdateMakerPages(flags);
}

// The maker's pages are offered only once the site has a real address: the
// placeholder's pages cannot exist, so the browser would show only an error.
void MainLayer::UpdateMakerPages(const MenuFlags& flags)
{
    flags.Enable({MainCommand::kHelpOnlineTutorials, MainCommand::kHelpCommunityForums,
                  MainCommand::kHelpTechnicalSupport, MainCommand::kHelpOnlineVideoGallery,
                  MainCommand::kHelpDownloadBonusContentPack, MainCommand::kHelpBuyContent,
                  MainCommand::kScriptsOtherPopularScripts, MainCommand::kScriptsScriptingDocumentation},
                 ProductSiteConfigured());
}

// The window may be null, and so may each of its panels, so each test checks the pointers from the
// outside in before it asks a panel anything. A panel counts as shown when the window holds a
// pointer to it.
void MainLayer::UpdatePanelMarks(const MenuFlags& flags)
{
    ZavoWnd* window = DocumentWindow();
    // True only when both the window and its timeline exist, so the lines below can use
    // window->fTimelineWnd after testing this one flag.
    const bool timeline = window && window->fTimelineWnd;
    flags.Check(MainCommand::kWindowTools, window && window->fToolWnd);
    flags.Check(MainCommand::kWindowLayers, window && window->fLayerWnd);
    flags.Check(MainCommand::kWindowTimeline, timeline);
    flags.Check(MainCommand::kWindowStyle, window && window->fStyleWnd);
    flags.Check(MainCommand::kWindowKeyframe, timeline && window->fTimelineWnd->IsKeyframePanelOpen());
    flags.Check(MainCommand::kWindowLayerComps, window && window->fLayerWnd && window->fLayerWnd->IsLayerCompsOpen());
    flags.Check(MainCommand::kWindowActions, window && window->fActionWnd);
    flags.Check(MainCommand::kWindowDockingTools, PanelDocked(window ? window->fToolWnd : nullptr, "ToolWnd_Docked"));
    flags.Check(MainCommand::kWindowDockingLayers,
                PanelDocked(window ? window->fLayerWnd : nullptr, "LayerWnd_Docked"));
    // An open timeline reports its own docking instead of being judged by its view's layer. The
    // preference is used only when it is closed.
    flags.Check(MainCommand::kWindowDockingTimeline,
                timeline ? window->fTimelineWnd->IsDocked() : PanelDocked(nullptr, "TimelineWnd_Docked"));
    flags.Check(MainCommand::kWindowDockingStyle, PanelDocked(window ? window->fStyleWnd : nullptr, "StyleWnd_Docked"));
    flags.Check(MainCommand::kWindowDockingKeyframe,
                PanelDocked(timeline ? window->fTimelineWnd->KeyframePanel() : nullptr, "KeyframeDlog_Docked"));
    flags.Check(MainCommand::kWindowDockingLayerComps,
                PanelDocked(window && window->fLayerWnd ? window->fLayerWnd->LayerCompsPanel() : nullptr,
                            "LayerCompsView_Docked"));
    flags.Check(MainCommand::kWindowDockingActions,
                window && window->fActionWnd && PanelDocked(window->fActionWnd, "ActionsWnd_Docked"));
    flags.Check(MainCommand::kWindowLibrary, window && window->fLibraryView);
    flags.Check(MainCommand::kWindowAudioRecording, window && window->fAudioRecordingWnd);
    flags.Check(MainCommand::kWindowSwitchSelection, window && window->fSwitchWnd);
    flags.Check(MainCommand::kWindowBlendMorphs, window && window->fPoseBlendDlog);
    flags.Check(MainCommand::kWindowLayerSettings, window && window->fLayerWnd && window->fLayerWnd->IsLayerSettingsOpen());
    // The position in the list is the offset of the command: the window at index 2 belongs to
    // kFirstWindowEntry + 2. The list and the entries of the menu must keep the same order, or the
    // tick lands on another window.
    for (size_t i = 0; i < fWindowMenuWindows.size(); ++i)
        flags.Check(kFirstWindowEntry + static_cast<int>(i), fWindowMenuWindows[i]->IsKeyWindow());
    flags.Enable({MainCommand::kDoTest, MainCommand::kTestCopyFileAsync, MainCommand::kFileBatchExport}, true);
    // The cast gives null both when there is no application and when it is of another class. The
    // path then stays empty, IsFolder returns false and the item is disabled.
    auto* app = dynamic_cast<Zavo*>(PF_App::gApp);
    const PF_Path content = app ? app->UserSupportFilesFolder(nullptr) : PF_Path();
    flags.Enable(MainCommand::kFileOpenContentFolder, IsFolder(content));
}

// The menu items keep their flags between validations, so what an open document enabled must be
// switched off here by name or by range. A command that UpdateDocumentMenus or its helpers newly
// enable usually needs an entry here too, or it stays enabled after the last document closes.
void MainLayer::UpdateMenusWithoutDocument(const MenuFlags& flags)
{
    flags.Enable({MainCommand::kFileClose,
                  MainCommand::kFileCloseAll,
                  MainCommand::kFileSave,
                  MainCommand::kFileSaveAs,
                  MainCommand::kFileSaveAll,
                  MainCommand::kFileRevert,
                  MainCommand::kFileGatherMedia,
                  MainCommand::kFileExportAsVersion9File,
                  MainCommand::kFileExportAsVersion10File,
                  MainCommand::kFileProjectSettings,
                  MainCommand::kFileShowInFinder,
                  MainCommand::kFileRefreshMedia,
                  MainCommand::kFilePreview,
                  MainCommand::kFilePreviewNoAntialiasing,
                  MainCommand::kFileExportAnimation,
                  MainCommand::kFilePreviewAnimation,
                  MainCommand::kFileExportAnimationWithPreviousSettings,
                  MainCommand::kFileExportFBX,
                  MainCommand::kFileExportOBJ,
                  MainCommand::kFileExportPOV,
                  MainCommand::kFileExportSoundtrack,
                  MainCommand::kFileExportFrameToSVG,
                  MainCommand::kImportZavoObject,
                  MainCommand::kImportImage,
                  MainCommand::kImportMovie,
                  MainCommand::kImportSVGFile,
                  MainCommand::kImportIllustratorFile,
                  MainCommand::kImportEPSFile,
                  MainCommand::kImportTracingImage,
                  MainCommand::kImportAudioFile,
                  MainCommand::kImport3DModel,
                  MainCommand::kFileExportStyles,
                  MainCommand::kImportZavoStyles,
                  MainCommand::kFileRemoveCommentsAndTags,
                  MainCommand::kFileExportAsVersion11File,
                  MainCommand::kWindowAudioRecording,
                  MainCommand::kWindowBlendMorphs,
                  MainCommand::kTestRoundtripThisDocument,
                  MainCommand::kTestLoadSaveThisDocument,
                  MainCommand::kAnimationMuteAudio},
                 false);
    flags.EnableRange(MainCommand::kEditUndo, MainCommand::kEditSelectConnected, false);
    flags.EnableRange(MainCommand::kDrawInsertText, MainCommand::kDrawResetAllPoints, false);
    flags.EnableRange(MainCommand::kBoneReleasePoints, MainCommand::kBoneDisableAllKestrianBones, false);
    flags.EnableRange(MainCommand::kAnimationAllowFrameSkipping, MainCommand::kAnimationNudgePhysicsObject, false);
    flags.EnableRange(MainCommand::kAnimationRestartAudioTrack, MainCommand::kAnimationRestartMovie, false);
    flags.EnableRange(MainCommand::kViewShowDocumentTabs, MainCommand::kViewReturnToMainline, false);
    // Covers every number a script item can have, however many scripts are loaded. The last one is
    // kFirstMenuScript + kMaxMenuScripts - 1 because EnableRange includes its end: with 3400 and
    // 197 the range is 3400 to 3596.
    flags.EnableRange(kFirstMenuScript, kFirstMenuScript + kMaxMenuScripts - 1, false);
    // These marks are cleared even where the setting behind them is global, as with the grid.
    // UpdateViewMenu and UpdateBoneMenu set them again once there is a document.
    for (int command :
         {MainCommand::kBoneFlexiBindLayer, MainCommand::kViewEnableGrid, MainCommand::kViewDisableGridSnapping,
          MainCommand::kViewVideoSafeZones, MainCommand::kViewShowOutputOnly, MainCommand::kViewShowTracingImage,
          MainCommand::kViewFBXPreviewMode, MainCommand::kViewStereo, MainCommand::kViewEnableOnionSkins,
          MainCommand::kViewShowRuleOfThirds})
        flags.Check(command, false);
    // These three settings live in ZavoGlobals and need no document, so their marks keep showing
    // the real state.
    flags.Check(MainCommand::kAnimationAllowFrameSkipping, ZavoGlobals::FrameSkipping);
    flags.Check(MainCommand::kAnimationEnableBoneDynamics, ZavoGlobals::EnableBoneDynamics);
    flags.Check(MainCommand::kViewShowPlayViewControls, ZavoGlobals::ShowPlayContolsAndViewSettings);
    ZavoWnd* window = DocumentWindow();
    flags.Check(MainCommand::kViewShowTimelineOptionsToolbar,
                window && window->fTimelineWnd && window->fTimelineWnd->IsOptionsToolbarShown());
}

// One context and one ScriptInterface are built here and shared by the helpers, so they all judge
// the same layer and selection. The helpers read fDoc without a test, so this may run only while a
// document is set.
void MainLayer::UpdateDocumentMenus(const MenuFlags& flags)
{
    const CommandContext context = CommandContext::FromDocument(fDoc);
    ScriptInterface counts(fDoc, fCurView);
    UpdateFileMenu(flags);
    UpdateEditMenu(flags, context, counts);
    UpdateDrawMenu(flags, context, counts);
    UpdateBoneMenu(flags, context, counts);
    UpdateAnimationMenu(flags, context);
    UpdateViewMenu(flags, context);
    // A script asked may delete layers the context holds: nothing reads the
    // context after the scripts.
    UpdateScriptsMenu(flags, counts);
    // UpdateMenusWithoutDocument turns the audio recording item off, so it has to be turned on
    // again here.
    flags.Enable(MainCommand::kWindowAudioRecording, true);
    flags.Enable(MainCommand::kHelpCheckForUpdates, true);
}

void MainLayer::UpdateFileMenu(const MenuFlags& flags)
{
    flags.Enable({MainCommand::kFileClose,
                  MainCommand::kFileSave,
                  MainCommand::kFileSaveAs,
                  MainCommand::kFileSaveAll,
                  MainCommand::kFileGatherMedia,
                  MainCommand::kFileExportAsVersion9File,
                  MainCommand::kFileExportAsVersion10File,
                  MainCommand::kFileExportAsVersion11File,
                  MainCommand::kFileRemoveCommentsAndTags,
                  MainCommand::kFileProjectSettings,
                  MainCommand::kFileRefreshMedia,
                  MainCommand::kFilePreview,
                  MainCommand::kFilePreviewNoAntialiasing,
                  MainCommand::kFileExportAnimation,
                  MainCommand::kFilePreviewAnimation,
                  MainCommand::kFileZavoExporter,
                  MainCommand::kFileExportFBX,
                  MainCommand::kFileExportStyles,
                  MainCommand::kFileExportSoundtrack,
                  MainCommand::kFileExportFrameToSVG,
                  MainCommand::kImportZavoObject,
                  MainCommand::kImportZavoStyles,
                  MainCommand::kImportImage,
                  MainCommand::kImportMovie,
                  MainCommand::kImportSVGFile,
                  MainCommand::kImportIllustratorFile,
                  MainCommand::kImportEPSFile,
                  MainCommand::kImportTracingImage,
                  MainCommand::kImportAudioFile,
                  MainCommand::kImport3DModel},
                 true);
    ZavoWnd* window = DocumentWindow();
    const bool hasPath = !fDoc->Path().IsEmpty();
    // Needs at least two documents: with one open the item is off and Close does the work, with
    // two it is on.
    flags.Enable(MainCommand::kFileCloseAll, window && window->DocumentCount() > 1);
    // Reverting needs a file to read back and changes to drop, so a document never saved and one
    // without changes both leave it off.
    flags.Enable(MainCommand::kFileRevert, hasPath && fDoc->fDirty);
    flags.Enable(MainCommand::kFileShowInFinder, hasPath);
    flags.Enable(MainCommand::kFileExportAnimationWithPreviousSettings, fDoc->fExportSettings.fLoaded);
    // The format is judged from the path alone. An unsaved document has an empty path, so the two
    // test items below also require hasPath.
    const PF_DocumentFormatType type = PF_DocumentFormat::TypeForPath(fDoc->Path().Buffer());
    flags.Enable(MainCommand::kTestRoundtripThisDocument, hasPath && PF_DocumentFormat::IsLegacyFormat(type));
    flags.Enable(MainCommand::kTestLoadSaveThisDocument, hasPath && PF_DocumentFormat::IsJSONBasedFormat(type));
    // Only whether the list is empty matters here: both exports need at least one 3D layer in the
    // document.
    std::vector<ZavoLayer*> layers3D;
    fDoc->Gather3DLayers(layers3D, nullptr);
    flags.Enable({MainCommand::kFileExportOBJ, MainCommand::kFileExportPOV}, !layers3D.empty());
}

void MainLayer::UpdateEditMenu(const MenuFlags& flags, const CommandContext& context, ScriptInterface& counts)
{
    ZavoWnd* window = DocumentWindow();
    ZavoTimelinePanel* timeline = window ? window->fTimelineWnd : nullptr;
    ZavoLayer* layer = context.CurrentLayer();
    const int frame = fDoc->CurrentFrame();
    flags.Enable(MainCommand::kEditUndo, fDoc->IsUndoable());
    flags.Enable(MainCommand::kEditRedo, fDoc->IsRedoable());
    // Selected keys count only while the keyframes are the active selection. Keys still selected
    // in the timeline don't enable Cut when the user works on something else.
    const bool keysSelected = ZavoGlobals::ActiveSelectionIsKeyframes && timeline && timeline->CountSelectedKeys() > 0;
    // A focused text field enables Cut on its own, even without a layer. Otherwise a layer is
    // needed, with either selected keys or something copyable on a frame where drawing is allowed.
    // At frame 12 with DisableDrawingToolsNonZero set and no keys selected, Cut is off while Copy
    // may still be on; at frame 0 IsCopyable decides.
    flags.Enable(
        MainCommand::kEditCut,
        gFocusedTextControl ||
            (layer && (keysSelected || ((frame == 0 || !ZavoGlobals::DisableDrawingToolsNonZero) && IsCopyable()))));
    flags.Enable(MainCommand::kEditCopy, IsCopyable());
    flags.Enable(MainCommand::kEditPaste, IsPasteable());
    flags.Enable(MainCommand::kEditPasteRelative,
                 layer && fKeysOnClipboard && timeline && timeline->HasKeysOnClipboard());
    flags.Enable({MainCommand::kEditClear, MainCommand::kEditCopyLayer, MainCommand::kEditNormalizeLayerScale,
                  MainCommand::kEditSelectNone},
                 true);
    // Another instance's copied layer waits on the system clipboard.
    flags.Enable(MainCommand::kEditPasteLayer,
                 !fLayerClipboard.isEmpty() || MainClipboard::Holds(MainClipboard::kLayerType));
    // Compared with a tolerance, because the scale is a float that may miss 1 by rounding: 1.00005
    // counts as not normalized, 1.001 enables the reset.
    flags.Enable(MainCommand::kEditResetLayerScaleNormalization,
                 layer && std::fabs(layer->ScaleNormalization() - 1.0f) > 0.0001f);
    const bool any = counts.CountPoints() > 0 || counts.CountBones() > 0;
    flags.Enable({PF_MessageId::kEditSelectAll, MainCommand::kEditSelectInverse}, any);
    flags.Enable(MainCommand::kEditSelectConnected,
                 counts.CountSelectedPoints(false) > 0 || counts.CountSelectedBones(false) > 0);
}

void MainLayer::UpdateDrawMenu(const MenuFlags& flags, const CommandContext& context, ScriptInterface& counts)
{
    M_Mesh* mesh = context.Mesh();
    ZavoLayer* layer = context.CurrentLayer();
    const int frame = fDoc->CurrentFrame();
    // Both counts are zero without a mesh, so the point commands below go off together.
    const int points = mesh ? counts.CountPoints() : 0;
    const int selected = mesh ? counts.CountSelectedPoints(false) : 0;
    const bool image = layer && layer->LayerType() == LT_IMAGE;
    flags.Enable(MainCommand::kDrawInsertText, true);
    flags.Enable(MainCommand::kDrawSnapToGrid, mesh && ZavoGlobals::GridOn && selected > 0);
    flags.Enable({MainCommand::kDrawResetLineWidth, MainCommand::kDrawRandomLineWidth, MainCommand::kDrawPeak,
                  MainCommand::kDrawSmooth, MainCommand::kDrawHideSelectedPoints},
                 mesh && selected > 0);
    flags.Enable({MainCommand::kDrawRaiseShape, MainCommand::kDrawLowerShape, MainCommand::kDrawRaiseToFront,
                  MainCommand::kDrawLowerToBack, MainCommand::kDrawHideShape},
                 counts.CountSelectedShapes(false) > 0);
    flags.Enable(MainCommand::kDrawShowAllShapes, counts.CountShapes() > 0);
    flags.Enable(MainCommand::kDrawTraceImage, image);
    // The image flag already implies a layer, so the call on it needs no further test. The command
    // is offered only at frame 0 and only while the image has no distortion mesh layer yet.
    flags.Enable(MainCommand::kDrawCreateSmartWarpLayer, image && !layer->GetDistortionMeshLayer() && frame == 0);
    ZavoLayer* drawing = context.DrawingLayer();
    // This flag guards the cast to MeshLayer in the check below, which runs only for an LT_VECTOR
    // layer. For other layers the item is both disabled and unticked.
    const bool vector = drawing && drawing->LayerType() == LT_VECTOR;
    flags.Enable(MainCommand::kDrawTriangulate2DMesh, vector);
    flags.Check(MainCommand::kDrawTriangulate2DMesh,
                vector && static_cast<MeshLayer*>(drawing)->ContinuousTriangulation());
    flags.Enable(MainCommand::kDrawShowAllPoints, CountsHiddenPoints(mesh));
    // Freezing and resetting points are off at frame 0. This group asks only that the mesh has
    // points, the next one that some are selected.
    flags.Enable(
        {MainCommand::kDrawFreezePoints, MainCommand::kDrawFreezeVisiblePoints, MainCommand::kDrawResetAllPoints},
        mesh && frame != 0 && points > 0);
    flags.Enable({MainCommand::kDrawFreezeSelectedPoints, MainCommand::kDrawResetPoints},
                 mesh && frame != 0 && selected > 0);
}

void MainLayer::UpdateBoneMenu(const MenuFlags& flags, const CommandContext& context, ScriptInterface& counts)
{
    // Two skeletons are in play. The parent's decides the binding commands for the layer, and the
    // layer's own decides freezing, resetting and the dial. Either may be null, and each test
    // below checks the one it uses.
    M_Skeleton* parent = context.ParentSkeleton();
    M_Skeleton* own = context.LayerSkeleton();
    ZavoLayer* layer = context.CurrentLayer();
    const int frame = fDoc->CurrentFrame();
    const int bones = counts.CountBones();
    const int selectedBones = counts.CountSelectedBones(false);
    const bool selectedPoints = context.Mesh() && counts.CountSelectedPoints(false) > 0;
    // Points are bound through the skeleton of the drawing layer's context, which is looked up
    // separately from the parent skeleton used for the layer commands.
    const bool pointBones = CommandContext::SkeletonOf(context.DrawingSkeletonLayer()) != nullptr;
    flags.Enable({MainCommand::kBoneReleasePoints, MainCommand::kBoneFlexiBindPoints}, pointBones && selectedPoints);
    flags.Enable({MainCommand::kBoneReleaseLayer, MainCommand::kBoneFlexiBindLayer,
                  MainCommand::kBoneReleaseLayerAndPoints, MainCommand::kBoneUseAllBonesForFlexiBinding},
                 parent != nullptr);
    // A parent bone of -2 is the value that ticks flexi binding for the layer.
    flags.Check(MainCommand::kBoneFlexiBindLayer, parent && layer && layer->LayerParentBone() == -2);
    // A layer that isn't a group needs only a parent skeleton. A group qualifies only when its
    // parent bone is already -2.
    flags.Enable(MainCommand::kBoneUseSelectedBonesForFlexiBinding,
                 parent && layer && (!layer->IsGroupType() || layer->LayerParentBone() == -2));
    // The count of two is tested before OffersSmoothJoint, which relies on it because it stops at
    // the first matching pair.
    flags.Enable(MainCommand::kBoneCreateSmoothJointForBonePair,
                 parent && selectedBones == 2 && OffersSmoothJoint(parent));
    flags.Enable(MainCommand::kBoneResetAllBoneRigging, true);
    flags.Enable(MainCommand::kBoneHideControlledBones, bones > 0);
    flags.Check(MainCommand::kBoneHideControlledBones, ZavoGlobals::HideControlledBones);
    flags.Enable(MainCommand::kBoneTrackBoneToVideo, selectedBones == 1 && SiblingMovieWithTracking(fDoc, layer));
    // Counted directly on the layer's own skeleton, as the dial command needs exactly one selected
    // bone there. The loop is skipped without a skeleton and the sum stays 0.
    int ownSelected = 0;
    for (int i = 0; own && i < own->CountBones(); ++i)
        ownSelected += own->Bone(i)->fSelected ? 1 : 0;
    flags.Enable(MainCommand::kBoneMakeSmartBoneDial, own && ownSelected == 1);
    flags.Enable(MainCommand::kBoneHideSelectedBones, selectedBones > 0);
    flags.Enable({MainCommand::kBoneShowAllBones, MainCommand::kBoneHideShowShyBones}, bones > 0);
    flags.Enable({MainCommand::kBoneFreezePose, MainCommand::kBoneFreezeVisibleBones}, frame != 0 && own && bones > 0);
    flags.Enable(MainCommand::kBoneFreezeSelectedBones, frame != 0 && own && selectedBones > 0);
    flags.Enable(MainCommand::kBoneResetBone, own && selectedBones > 0);
    flags.Enable(MainCommand::kBoneResetAllBones, own && bones > 0);
    flags.Enable({MainCommand::kBoneEnableAllKestrianBones, MainCommand::kBoneDisableAllKestrianBones},
                 own && own->CountGroups() > 0);
}

void MainLayer::UpdateAnimationMenu(const MenuFlags& flags, const CommandContext& context)
{
    ZavoWnd* window = DocumentWindow();
    ZavoTimelinePanel* timeline = window ? window->fTimelineWnd : nullptr;
    ZavoLayer* layer = context.CurrentLayer();
    const int frame = fDoc->CurrentFrame();
    flags.Enable({MainCommand::kAnimationAllowFrameSkipping, MainCommand::kAnimationEnableBoneDynamics,
                  MainCommand::kAnimationSetLayerStartTime, MainCommand::kAnimationAlignLayerWithCamera,
                  MainCommand::kAnimationSelectAllKeyframes, MainCommand::kAnimationRescaleKeyframes,
                  MainCommand::kAnimationCopyCurrentFrame, MainCommand::kAnimationAutoFreezeKeyframes,
                  MainCommand::kClearAnimationFromLayer, MainCommand::kClearAnimationFromLayerAfterCurrentFrame,
                  MainCommand::kClearAnimationFromDocument, MainCommand::kClearAnimationFromDocumentAfterCurrentFrame,
                  MainCommand::kAnimationUnMuteAllChannels, MainCommand::kAnimationMarkCurrentFrame,
                  MainCommand::kAnimationConsolidateLayerChannels, MainCommand::kAnimationMuteAudio},
                 true);
    flags.Check(MainCommand::kAnimationAllowFrameSkipping, ZavoGlobals::FrameSkipping);
    flags.Check(MainCommand::kAnimationEnableBoneDynamics, ZavoGlobals::EnableBoneDynamics);
    flags.Check(MainCommand::kAnimationAutoFreezeKeyframes, ZavoGlobals::AutoFreezeKeys);
    flags.Check(MainCommand::kAnimationConsolidateLayerChannels, ZavoGlobals::UseMasterAnimChannel);
    flags.Check(MainCommand::kAnimationMuteAudio, ZavoGlobals::MuteSoundtrack);
    // Frame 0 holds the rest values, so these commands start at frame 1. Those that clear what
    // lies before the current frame start at frame 2: at frame 1 the first group is on and the
    // second is off.
    flags.Enable({MainCommand::kAnimationResetAllChannels, MainCommand::kAnimationAddKeyframe,
                  MainCommand::kClearAnimationFromLayerAtCurrentFrame,
                  MainCommand::kClearAnimationFromDocumentAtCurrentFrame},
                 frame > 0);
    flags.Enable({MainCommand::kClearAnimationFromLayerBeforeCurrentFrame,
                  MainCommand::kClearAnimationFromDocumentBeforeCurrentFrame},
                 frame > 1);
    // SelectedKeyRange fills both numbers before they are compared, since the tests run from left
    // to right. Keys on a single frame, such as 12 to 12, make no range and leave the item off.
    int first = -1;
    int last = -1;
    flags.Enable(MainCommand::kAnimationMarkFrameRange,
                 layer && timeline && timeline->SelectedKeyRange(&first, &last) && first < last);
    // The marked layer is remembered by its UUID and looked up anew in the current document each
    // time. If it has been deleted, or another document is in front, the lookup fails and the item
    // goes off.
    flags.Enable(MainCommand::kAnimationDuplicateMarkedFrames,
                 !fDeepFrameLayerUUID.IsEmpty() && fDoc->LayerByUUID(fDeepFrameLayerUUID.Buffer()));
    flags.Enable(MainCommand::kAnimationTrackLayerToVideo, SiblingMovieWithTracking(fDoc, layer));
    // The type test comes before the physics options are read, and the parent is asked for at the
    // current frame, so the result may change as the user moves through time.
    const bool physical = layer && (layer->LayerType() == LT_VECTOR || layer->LayerType() == LT_BONE) &&
                          layer->PhysicsOptions()->fPhysicsEnabled && layer->PhysicsParent(frame);
    flags.Enable(MainCommand::kAnimationNudgePhysicsObject, frame > 0 && physical);
    flags.Enable({MainCommand::kAnimationRestartAudioTrack, MainCommand::kAnimationAudioLevel}, LayerHasSound(layer));
    flags.Enable(MainCommand::kAnimationRestartMovie,
                 layer && layer->LayerType() == LT_IMAGE && static_cast<ImageLayer*>(layer)->IsMovieLayer());
    flags.Enable(MainCommand::kWindowBlendMorphs, true);
}

// Runs script code, so it comes after the menus that read the context's layers. Each script gets
// the shared ScriptInterface and answers for its own item.
void MainLayer::UpdateScriptsMenu(const MenuFlags& flags, ScriptInterface& context)
{
    auto* app = dynamic_cast<Zavo*>(PF_App::gApp);
    ScriptManager* scripts = app ? app->fScriptManager.get() : nullptr;
    if (!scripts)
        return;
    const auto& menuScripts = scripts->MenuScripts();
    // The same limit as in BuildScriptMenu, so scripts without an item are not asked: of 250
    // scripts only the first 197 run.
    const int count = std::min(static_cast<int>(menuScripts.size()), kMaxMenuScripts);
    for (int i = 0; i < count; ++i) {
        // Starts as true for each script, so an item is disabled only when the call writes false.
        bool enabled = true;
        scripts->CallMethod(menuScripts[static_cast<size_t>(i)]->fTableName.Buffer(), "IsEnabled", context, &enabled);
        // The index must match the numbering in BuildScriptMenu, where the script at index 3 has
        // command kFirstMenuScript + 3. Both read the list from MenuScripts().
        flags.Enable(kFirstMenuScript + i, enabled);
    }
}

void MainLayer::UpdateViewMenu(const MenuFlags& flags, const CommandContext& context)
{
    ZavoWnd* window = DocumentWindow();
    ZavoTimelinePanel* timeline = window ? window->fTimelineWnd : nullptr;
    const int frame = fDoc->CurrentFrame();
    flags.Enable({MainCommand::kViewShowDocumentTabs,
                  MainCommand::kViewReset,
                  MainCommand::kViewZoomIn,
                  MainCommand::kViewZoomOut,
                  MainCommand::kViewDirectionCamera,
                  MainCommand::kViewDirectionFront,
                  MainCommand::kViewDirectionTop,
                  MainCommand::kViewDirectionRight,
                  MainCommand::kViewDirectionBack,
                  MainCommand::kViewDirectionBottom,
                  MainCommand::kViewDirectionLeft,
                  MainCommand::kViewEnableGrid,
                  MainCommand::kViewGridSettings,
                  MainCommand::kViewVideoSafeZones,
                  MainCommand::kViewShowOutputOnly,
                  MainCommand::kViewSelectTracingImage,
                  MainCommand::kViewShowCurves,
                  MainCommand::kViewAutoHideCurves,
                  MainCommand::kViewFadeUnselectedLayers,
                  MainCommand::kViewActiveSwitchLayerOnly,
                  MainCommand::kViewFBXPreviewMode,
                  MainCommand::kViewShowPlayViewControls,
                  MainCommand::kViewShow3DAxes,
                  MainCommand::kViewShowRuleOfThirds,
                  MainCommand::kViewZoomToLayer,
                  MainCommand::kViewZoomToSelection},
                 true);
    flags.Check(MainCommand::kViewShowDocumentTabs, ZavoGlobals::ShowDocumentTabs);
    flags.Check(MainCommand::kViewEnableGrid, ZavoGlobals::GridOn);
    // Snapping has no meaning without a grid, so the item follows GridOn. Its mark is the setting
    // reversed: the item is ticked when GridSnapping is off.
    flags.Enable(MainCommand::kViewDisableGridSnapping, ZavoGlobals::GridOn);
    flags.Check(MainCommand::kViewDisableGridSnapping, !ZavoGlobals::GridSnapping);
    flags.Check(MainCommand::kViewShowRuleOfThirds, ZavoGlobals::ShowRuleOfThirds);
    flags.Check(MainCommand::kViewVideoSafeZones, ZavoGlobals::NTSCSafe);
    flags.Check(MainCommand::kViewShowOutputOnly, ZavoGlobals::HideOffscreen);
    flags.Check(MainCommand::kViewShowPlayViewControls, ZavoGlobals::ShowPlayContolsAndViewSettings);
    flags.Enable({MainCommand::kViewShowTimelineOptionsToolbar, MainCommand::kViewTimelineChannels,
                  MainCommand::kViewEnableOnionSkins},
                 timeline != nullptr);
    flags.Check(MainCommand::kViewShowTimelineOptionsToolbar, timeline && timeline->IsOptionsToolbarShown());
    flags.Check(MainCommand::kViewEnableOnionSkins, fDoc->fOnionsEnabled);
    // The current view's own flags win over the global ones, which serve only when there is no
    // view. The value is a set of bits: 4098, which is 4096 + 2, ticks both the curves and the
    // fading of unselected layers.
    const int quality = fCurView ? static_cast<int>(fCurView->QualityFlags()) : ZavoGlobals::QualityFlags;
    flags.Check(MainCommand::kViewShowCurves, (quality & 2) != 0);
    flags.Check(MainCommand::kViewAutoHideCurves, ZavoGlobals::AutomaticCurveHiding);
    flags.Check(MainCommand::kViewFadeUnselectedLayers, (quality & 4096) != 0);
    flags.Check(MainCommand::kViewActiveSwitchLayerOnly, ZavoGlobals::SwitchLayerShowTwoLayers);
    // Away from frame 0 the item is always offered. At frame 0 it is ticked, and stays enabled
    // only if fDesignModeFrame holds a frame of 1 or more.
    flags.Enable(MainCommand::kViewDesignMode, frame != 0 || fDesignModeFrame >= 1);
    flags.Check(MainCommand::kViewDesignMode, frame == 0);
    ZavoLayer* layer = context.CurrentLayer();
    // CurrentAction() is read as a C string: its first character is zero when the name is empty,
    // which means there is no action to return from.
    flags.Enable(MainCommand::kViewReturnToMainline, layer && *layer->CurrentAction());
    flags.Check(MainCommand::kViewFBXPreviewMode, ZavoGlobals::FBXPreviewMode);
    flags.Enable(MainCommand::kViewShowTracingImage, fCurView && fCurView->IsTracingEnabled());
    flags.Check(MainCommand::kViewShowTracingImage, fCurView && fCurView->IsTracingOn());
    // A separation below the small threshold counts as none, so a document at 0 has the item off.
    // The mark comes from the view and is set independently.
    flags.Enable(MainCommand::kViewStereo, fCurView && fDoc->StereoSeparation() >= 0.000001f);
    flags.Check(MainCommand::kViewStereo, fCurView && fCurView->IsStereoOn());
    // Exactly one document entry is ticked, the one at the current index. Without a window or a
    // current document the marks are left untouched.
    if (window && window->CurrentIndex() >= 0) {
        for (int i = 0; i < window->DocumentCount(); ++i)
            flags.Check(kFirstDocumentEntry + i, i == window->CurrentIndex());
    }
    // The four layouts use the numbers right after kEndFrameField, so layout 1 is kEndFrameField +
    // 1. At most one is ticked, and none when fLayout is outside 1 to 4.
    for (int layout = 1; layout <= 4; ++layout)
        flags.Check(MainCommand::kEndFrameField + layout, fLayout == layout);
}
