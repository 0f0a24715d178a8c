// MainLayer: every item of the main window's menus, enabled and checked from
// the document, the selection, the panels and the settings, each time the
// menus are validated. Nothing is kept between runs.
#include "mainlayer.h"

#include "animval.h"
#include "bonelayer.h"
#include "commandcontext.h"
#include "grouplayer.h"
#include "imagelayer.h"
#include "m_bone.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_skeleton.h"
#include "menuscript.h"
#include "meshlayer.h"
#include "pf_app.h"
#include "pf_menu.h"
#include "pf_menubar.h"
#include "pf_textcontrol.h"
#include "scriptinterface.h"
#include "scriptmanager.h"
#include "switchlayer.h"
#include "zavo.h"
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

constexpr int kMenuScriptsAsked = 197;
constexpr float kSmoothJointLimit = 0.17453294f;  // 10 degrees

bool IsFolder(const PF_Path& path)
{
    struct stat info {};
    return !path.IsEmpty() && stat(path.Buffer(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

// Sets the flags of every item of the bar with the command.
class MainLayer::MenuFlags {
public:
    explicit MenuFlags(PF_MenuBar* bar) : fBar(bar) {}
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
    void EnableRange(int first, int last, bool on) const
    {
        for (int command = first; command <= last; ++command)
            Enable(command, on);
    }
    void Check(int command, bool on) const
    {
        for (int i = 0; i < fBar->CountMenus(); ++i)
            fBar->MenuAt(i)->SetChecked(command, on);
    }

private:
    PF_MenuBar* fBar;
};

namespace {

float RestAngle(M_Bone* bone)
{
    float angle = bone->fAnimAngle.GetValue(0);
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
    for (int i = 0; i < skeleton->CountBones(); ++i) {
        M_Bone* bone = skeleton->Bone(i);
        M_Bone* parent = skeleton->Bone(bone->fParent);
        if (bone->fSelected && parent && parent->fSelected)
            return std::fabs(RestAngle(bone)) < kSmoothJointLimit;
    }
    return false;
}

bool IsMovieWithTracking(ZavoLayer* layer)
{
    if (layer->LayerType() != LT_IMAGE)
        return false;
    auto* image = static_cast<ImageLayer*>(layer);
    return image->IsMovieLayer() && image->CountTrackingPoints() > 0;
}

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

bool CountsHiddenPoints(M_Mesh* mesh)
{
    for (int i = 0; mesh && i < mesh->CountPoints(); ++i) {
        if (mesh->Point(i)->fHidden)
            return true;
    }
    return false;
}

bool PanelDocked(const ZavoPanel* panel, const char* preference)
{
    if (panel) {
        const PF_View* view = const_cast<ZavoPanel*>(panel)->View();
        const PF_Layer* layer = view ? view->Layer() : nullptr;
        return layer && dynamic_cast<const MainLayer*>(layer);
    }
    bool docked = false;
    if (PF_App::gApp)
        PF_App::gApp->fPrefs.Get(preference, &docked);
    return docked;
}

}  // namespace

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
}

void MainLayer::UpdatePanelMarks(const MenuFlags& flags)
{
    ZavoWnd* window = DocumentWindow();
    const bool timeline = window && window->fTimelineWnd;
    flags.Check(3684, window && window->fToolWnd);
    flags.Check(3685, window && window->fLayerWnd);
    flags.Check(3686, timeline);
    flags.Check(3687, window && window->fStyleWnd);
    flags.Check(3689, timeline && window->fTimelineWnd->IsKeyframePanelOpen());
    flags.Check(3691, window && window->fLayerWnd && window->fLayerWnd->IsLayerCompsOpen());
    flags.Check(3692, window && window->fActionWnd);
    flags.Check(3670, PanelDocked(window ? window->fToolWnd : nullptr, "ToolWnd_Docked"));
    flags.Check(3671, PanelDocked(window ? window->fLayerWnd : nullptr, "LayerWnd_Docked"));
    flags.Check(3672, timeline ? window->fTimelineWnd->IsDocked() : PanelDocked(nullptr, "TimelineWnd_Docked"));
    flags.Check(3673, PanelDocked(window ? window->fStyleWnd : nullptr, "StyleWnd_Docked"));
    flags.Check(3682, PanelDocked(nullptr, "KeyframeDlog_Docked"));
    flags.Check(3690, PanelDocked(nullptr, "LayerCompsView_Docked"));
    flags.Check(3674, window && window->fActionWnd && PanelDocked(window->fActionWnd, "ActionsWnd_Docked"));
    flags.Check(3675, window && window->fLibraryView);
    flags.Check(3676, window && window->fAudioRecordingWnd);
    flags.Check(3688, window && window->fSwitchWnd);
    flags.Check(3680, window && window->fPoseBlendDlog);
    auto* app = dynamic_cast<Zavo*>(PF_App::gApp);
    const PF_Path content = app ? app->UserSupportFilesFolder(nullptr) : PF_Path();
    flags.Enable(3156, IsFolder(content));
}

void MainLayer::UpdateMenusWithoutDocument(const MenuFlags& flags)
{
    flags.Enable({3112, 3113, 3114, 3115, 3116, 3117, 3118, 3119, 3120, 3122, 3123, 3124, 3125, 3126, 3127,
                  3128, 3129, 3131, 3133, 3134, 3135, 3136, 3141, 3142, 3144, 3145, 3146, 3147, 3148, 3149,
                  3150, 3153, 3154, 3155, 3161, 3676, 3680, 3760, 3764, 3387},
                 false);
    flags.EnableRange(3250, 3264, false);
    flags.EnableRange(3280, 3301, false);
    flags.EnableRange(3320, 3342, false);
    flags.EnableRange(3360, 3384, false);
    flags.EnableRange(3389, 3391, false);
    flags.EnableRange(3620, 3654, false);
    flags.EnableRange(3400, 3400 + kMenuScriptsAsked - 1, false);
    for (int command : {3324, 3631, 3633, 3634, 3635, 3637, 3643, 3644, 3647, 3651})
        flags.Check(command, false);
    flags.Check(3360, ZavoGlobals::FrameSkipping);
    flags.Check(3361, ZavoGlobals::EnableBoneDynamics);
    flags.Check(3648, ZavoGlobals::ShowPlayContolsAndViewSettings);
    ZavoWnd* window = DocumentWindow();
    flags.Check(3645, window && window->fTimelineWnd && window->fTimelineWnd->IsOptionsToolbarShown());
}

void MainLayer::UpdateDocumentMenus(const MenuFlags& flags)
{
    const CommandContext context = CommandContext::FromDocument(fDoc);
    ScriptInterface counts(fDoc, fCurView);
    UpdateFileMenu(flags);
    UpdateEditMenu(flags, context, counts);
    UpdateDrawMenu(flags, context, counts);
    UpdateBoneMenu(flags, context, counts);
    UpdateAnimationMenu(flags, context);
    UpdateScriptsMenu(flags, counts);
    UpdateViewMenu(flags, context);
    flags.Enable(3676, true);
    flags.Enable(3723, true);
}

void MainLayer::UpdateFileMenu(const MenuFlags& flags)
{
    flags.Enable({3112, 3114, 3115, 3116, 3118, 3119, 3120, 3161, 3155, 3122, 3124, 3125, 3126, 3127, 3128,
                  3139, 3131, 3153, 3135, 3136, 3141, 3154, 3142, 3144, 3145, 3146, 3147, 3148, 3149, 3150},
                 true);
    ZavoWnd* window = DocumentWindow();
    const bool hasPath = !fDoc->Path().IsEmpty();
    flags.Enable(3113, window && window->DocumentCount() > 1);
    flags.Enable(3117, hasPath && fDoc->fDirty);
    flags.Enable(3123, hasPath);
    std::vector<ZavoLayer*> layers3D;
    fDoc->Gather3DLayers(layers3D, nullptr);
    flags.Enable({3133, 3134}, !layers3D.empty());
}

void MainLayer::UpdateEditMenu(const MenuFlags& flags, const CommandContext& context, ScriptInterface& counts)
{
    ZavoWnd* window = DocumentWindow();
    ZavoTimelinePanel* timeline = window ? window->fTimelineWnd : nullptr;
    ZavoLayer* layer = context.CurrentLayer();
    const int frame = fDoc->CurrentFrame();
    flags.Enable(3250, fDoc->IsUndoable());
    flags.Enable(3251, fDoc->IsRedoable());
    const bool keysSelected = ZavoGlobals::ActiveSelectionIsKeyframes && timeline && timeline->CountSelectedKeys() > 0;
    flags.Enable(3252, gFocusedTextControl ||
                           (layer && (keysSelected ||
                                      ((frame == 0 || !ZavoGlobals::DisableDrawingToolsNonZero) && IsCopyable()))));
    flags.Enable(3253, IsCopyable());
    flags.Enable(3254, IsPasteable());
    flags.Enable(3255, layer && fKeysOnClipboard && timeline && timeline->HasKeysOnClipboard());
    flags.Enable({3256, 3257, 3259, 3262}, true);
    flags.Enable(3258, !fLayerClipboard.isEmpty());
    flags.Enable(3260, layer && std::fabs(layer->ScaleNormalization() - 1.0f) > 0.0001f);
    const bool any = counts.CountPoints() > 0 || counts.CountBones() > 0;
    flags.Enable({3261, 3263}, any);
    flags.Enable(3264, counts.CountSelectedPoints(false) > 0 || counts.CountSelectedBones(false) > 0);
}

void MainLayer::UpdateDrawMenu(const MenuFlags& flags, const CommandContext& context, ScriptInterface& counts)
{
    M_Mesh* mesh = context.Mesh();
    ZavoLayer* layer = context.CurrentLayer();
    const int frame = fDoc->CurrentFrame();
    const int points = mesh ? counts.CountPoints() : 0;
    const int selected = mesh ? counts.CountSelectedPoints(false) : 0;
    const bool image = layer && layer->LayerType() == LT_IMAGE;
    flags.Enable(3280, true);
    flags.Enable(3281, mesh && ZavoGlobals::GridOn && selected > 0);
    flags.Enable({3282, 3283, 3284, 3285, 3293}, mesh && selected > 0);
    flags.Enable({3286, 3287, 3288, 3289, 3295}, counts.CountSelectedShapes(false) > 0);
    flags.Enable(3296, counts.CountShapes() > 0);
    flags.Enable(3290, image);
    flags.Enable(3291, image && !layer->GetDistortionMeshLayer() && frame == 0);
    ZavoLayer* drawing = context.DrawingLayer();
    const bool vector = drawing && drawing->LayerType() == LT_VECTOR;
    flags.Enable(3292, vector);
    flags.Check(3292, vector && static_cast<MeshLayer*>(drawing)->ContinuousTriangulation());
    flags.Enable(3294, CountsHiddenPoints(mesh));
    flags.Enable({3297, 3299, 3301}, mesh && frame != 0 && points > 0);
    flags.Enable({3298, 3300}, mesh && frame != 0 && selected > 0);
}

void MainLayer::UpdateBoneMenu(const MenuFlags& flags, const CommandContext& context, ScriptInterface& counts)
{
    M_Skeleton* parent = context.ParentSkeleton();
    M_Skeleton* own = context.LayerSkeleton();
    ZavoLayer* layer = context.CurrentLayer();
    const int frame = fDoc->CurrentFrame();
    const int bones = counts.CountBones();
    const int selectedBones = counts.CountSelectedBones(false);
    const bool selectedPoints = context.Mesh() && counts.CountSelectedPoints(false) > 0;
    flags.Enable({3320, 3322}, parent && selectedPoints);
    flags.Enable({3323, 3324, 3325, 3328}, parent != nullptr);
    flags.Check(3324, parent && layer && layer->LayerParentBone() == -2);
    flags.Enable(3326, parent && layer && (!layer->IsGroupType() || layer->LayerParentBone() == -2));
    flags.Enable(3327, parent && selectedBones == 2 && OffersSmoothJoint(parent));
    flags.Enable(3329, true);
    flags.Enable(3330, bones > 0);
    flags.Check(3330, ZavoGlobals::HideControlledBones);
    flags.Enable(3331, selectedBones == 1 && SiblingMovieWithTracking(fDoc, layer));
    int ownSelected = 0;
    for (int i = 0; own && i < own->CountBones(); ++i)
        ownSelected += own->Bone(i)->fSelected ? 1 : 0;
    flags.Enable(3332, own && ownSelected == 1);
    flags.Enable(3333, selectedBones > 0);
    flags.Enable({3334, 3335}, bones > 0);
    flags.Enable({3336, 3338}, frame != 0 && own && bones > 0);
    flags.Enable(3337, frame != 0 && own && selectedBones > 0);
    flags.Enable(3339, own && selectedBones > 0);
    flags.Enable(3340, own && bones > 0);
    flags.Enable({3341, 3342}, own && own->CountGroups() > 0);
}

void MainLayer::UpdateAnimationMenu(const MenuFlags& flags, const CommandContext& context)
{
    ZavoWnd* window = DocumentWindow();
    ZavoTimelinePanel* timeline = window ? window->fTimelineWnd : nullptr;
    ZavoLayer* layer = context.CurrentLayer();
    const int frame = fDoc->CurrentFrame();
    flags.Enable({3360, 3361, 3363, 3364, 3365, 3366, 3367, 3369, 3370, 3371, 3374, 3375, 3378, 3379, 3382, 3387},
                 true);
    flags.Check(3360, ZavoGlobals::FrameSkipping);
    flags.Check(3361, ZavoGlobals::EnableBoneDynamics);
    flags.Check(3369, ZavoGlobals::AutoFreezeKeys);
    flags.Check(3382, ZavoGlobals::UseMasterAnimChannel);
    flags.Check(3387, ZavoGlobals::MuteSoundtrack);
    flags.Enable({3362, 3368, 3373, 3377}, frame > 0);
    flags.Enable({3372, 3376}, frame > 1);
    int first = -1;
    int last = -1;
    flags.Enable(3380, layer && timeline && timeline->SelectedKeyRange(&first, &last) && first < last);
    flags.Enable(3381, !fDeepFrameLayerUUID.IsEmpty() && fDoc->LayerByUUID(fDeepFrameLayerUUID.Buffer()));
    flags.Enable(3383, SiblingMovieWithTracking(fDoc, layer));
    const bool physical = layer && (layer->LayerType() == LT_VECTOR || layer->LayerType() == LT_BONE) &&
                          layer->PhysicsOptions()->fPhysicsEnabled && layer->PhysicsParent(frame);
    flags.Enable(3384, frame > 0 && physical);
    flags.Enable({3389, 3390}, LayerHasSound(layer));
    flags.Enable(3391, layer && layer->LayerType() == LT_IMAGE && static_cast<ImageLayer*>(layer)->IsMovieLayer());
    flags.Enable(3680, true);
}

void MainLayer::UpdateScriptsMenu(const MenuFlags& flags, ScriptInterface& context)
{
    auto* app = dynamic_cast<Zavo*>(PF_App::gApp);
    ScriptManager* scripts = app ? app->fScriptManager.get() : nullptr;
    if (!scripts)
        return;
    const auto& menuScripts = scripts->MenuScripts();
    const int count = std::min(static_cast<int>(menuScripts.size()), kMenuScriptsAsked);
    for (int i = 0; i < count; ++i) {
        bool enabled = true;
        scripts->CallMethod(menuScripts[static_cast<size_t>(i)]->fTableName.Buffer(), "IsEnabled", context, &enabled);
        flags.Enable(3400 + i, enabled);
    }
}

void MainLayer::UpdateViewMenu(const MenuFlags& flags, const CommandContext& context)
{
    ZavoWnd* window = DocumentWindow();
    ZavoTimelinePanel* timeline = window ? window->fTimelineWnd : nullptr;
    const int frame = fDoc->CurrentFrame();
    flags.Enable({3620, 3621, 3622, 3623, 3624, 3625, 3626, 3627, 3628, 3629, 3630, 3631, 3632, 3634, 3635, 3636,
                  3638, 3639, 3640, 3641, 3643, 3648, 3650, 3651, 3652, 3653},
                 true);
    flags.Check(3620, ZavoGlobals::ShowDocumentTabs);
    flags.Check(3631, ZavoGlobals::GridOn);
    flags.Enable(3633, ZavoGlobals::GridOn);
    flags.Check(3633, !ZavoGlobals::GridSnapping);
    flags.Check(3651, ZavoGlobals::ShowRuleOfThirds);
    flags.Check(3634, ZavoGlobals::NTSCSafe);
    flags.Check(3635, ZavoGlobals::HideOffscreen);
    flags.Check(3648, ZavoGlobals::ShowPlayContolsAndViewSettings);
    flags.Enable({3645, 3646, 3647}, timeline != nullptr);
    flags.Check(3645, timeline && timeline->IsOptionsToolbarShown());
    flags.Check(3647, timeline && fDoc->fOnionsEnabled);
    const int quality = fCurView ? static_cast<int>(fCurView->QualityFlags()) : ZavoGlobals::QualityFlags;
    flags.Check(3638, (quality & 2) != 0);
    flags.Check(3639, ZavoGlobals::AutomaticCurveHiding);
    flags.Check(3640, (quality & 4096) != 0);
    flags.Check(3641, ZavoGlobals::SwitchLayerShowTwoLayers);
    flags.Enable(3642, frame != 0 || fDesignModeFrame >= 1);
    flags.Check(3642, frame == 0);
    ZavoLayer* layer = context.CurrentLayer();
    flags.Enable(3654, layer && *layer->CurrentAction());
    flags.Check(3643, ZavoGlobals::FBXPreviewMode);
    flags.Enable(3637, fCurView && fCurView->IsTracingEnabled());
    flags.Check(3637, fCurView && fCurView->IsTracingOn());
    flags.Enable(3644, fCurView && fDoc->StereoSeparation() >= 0.000001f);
    flags.Check(3644, fCurView && fCurView->IsStereoOn());
    if (window && window->CurrentIndex() >= 0) {
        for (int i = 0; i < window->DocumentCount(); ++i)
            flags.Check(kFirstDocumentEntry + i, i == window->CurrentIndex());
    }
    for (int layout = 1; layout <= 4; ++layout)
        flags.Check(3002 + layout, fLayout == layout);
}
