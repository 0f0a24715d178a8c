#include "scriptinterface_p.h"

#include "animcolor.h"
#include "interpsetting.h"
#include "m_shape.h"
#include "m_skeleton.h"
#include "m_style.h"
#include "grouplayer.h"
#include "meshlayer.h"
#include "pf_colorvector.h"
#include "zavodoc.h"
#include "pf_handler.h"
#include "pf_lua.h"
#include "pf_mainthreadhandoff.h"
#include "switchlayer.h"
#include "workersettings.h"
#include "zavoconsole.h"

#include <string>

namespace ScriptInterfacePrivate {

PF_Handler* MainWindow()
{
    return PF_MainThreadHandoff::IsMainThread() ? PF_Lua::gMainWnd : nullptr;
}

PF_Handler* MainLayer()
{
    return PF_MainThreadHandoff::IsMainThread() ? PF_Lua::gMainLayer : nullptr;
}

// What the window does with a command (draw, save, export) reads every bone:
// slots the script's call kept close first.
void SendToMainWindow(int what)
{
    if (PF_Handler* window = MainWindow()) {
        M_Skeleton::CloseKeptSlots();
        window->SendMessage(what);
    }
}

void SendToMainWindow(PF_Message* message)
{
    if (PF_Handler* window = MainWindow()) {
        M_Skeleton::CloseKeptSlots();
        window->SendMessage(message);
    }
}

// The content layer's commands refresh the window's menus, which count bones.
void SendToMainLayer(int what)
{
    PF_Message message(what);
    SendToMainLayer(&message);
}

void SendToMainLayer(PF_Message* message)
{
    if (PF_Handler* layer = MainLayer()) {
        M_Skeleton::CloseKeptSlots();
        layer->SendMessage(message);
    }
}

void UpdateWarpMeshOf(ZavoLayer* layer)
{
    if (IsVector(layer))
        static_cast<MeshLayer*>(layer)->UpdateWarpMesh(false);
}

bool IsFrameByFrameSwitch(const ZavoLayer* layer)
{
    return layer && layer->LayerType() == LT_SWITCH && static_cast<const SwitchLayer*>(layer)->IsFBFLayer();
}

bool IsVector(const ZavoLayer* layer)
{
    return layer && layer->LayerType() == LT_VECTOR;
}

bool IsLayerOf(const ZavoDoc* doc, const ZavoLayer* layer)
{
    if (!doc || !layer)
        return false;
    const ZavoLayer* top = layer;
    while (const GroupLayer* parent = top->Parent())
        top = parent;
    const GroupLayer* root = doc->Root();
    for (int i = 0; i < root->CountLayers(); ++i)
        if (root->Layer(i) == top)
            return true;
    return false;
}

bool MayChangeLayers(const char* function)
{
    if (!ZavoLayer::LayerScriptRunsHere())
        return true;
    ZavoConsole::PrintError((std::string("ScriptInterface:") + function + " - not from a layer script").c_str());
    return false;
}

// A channel plays its own keys again, without poses.
void DropPoses(AnimChannel& channel)
{
    while (channel.CountActions() > 0)
        channel.DeletePose(channel.ActionName(0));
    channel.SetActivePose(nullptr);
    channel.SetCurFrame(channel.fCurFrame, kMuteHonoured);
}

// The template of new shapes loses the poses of its effect and colour
// channels before its style is copied.
void DropTemplatePoses(M_Shape* shape)
{
    DropPoses(shape->fEffectScale);
    DropPoses(shape->fEffectRotation);
    DropPoses(shape->fEffectOffset);
    DropPoses(shape->fMyStyle.fFillCol);
    DropPoses(shape->fMyStyle.fLineCol);
}

// The selected style becomes the shape's first inherited style when that
// slot is free or already it, else its second on the same terms.
void InheritSelectedStyle(M_Shape* shape)
{
    M_Style* style = WorkerSettings::SelectedStyle();
    if (!style)
        return;
    if (!shape->fInheritedStyle || shape->fInheritedStyle == style) {
        shape->fInheritedStyle = style;
        shape->fInheritedStyleName = style->fUUID;
    } else if (!shape->fInheritedStyle2 || shape->fInheritedStyle2 == style) {
        shape->fInheritedStyle2 = style;
        shape->fInheritedStyleName2 = style->fUUID;
    }
}

// The copied template, picked shape or selected style may be of another open
// document, whose styles die with it.
void KeepOwnDocumentStyles(ZavoDoc* doc, M_Shape* shape)
{
    if (doc && doc->HoldsMesh(shape->fMesh))
        doc->AdoptStyleLinks(shape);
    else
        shape->UnlinkStylesOfOtherDocuments();
}

// One key at `frame`, holding the value there (in the active pose when there
// is one); every other key goes.
void KeepOnlyKeyAt(AnimColor& channel, int frame)
{
    if (AnimChannel* pose = channel.fActiveAction)
        pose->AddKey(frame);
    else
        channel.SetValue(frame, channel.GetValue(frame));
    for (int id = channel.CountKeys() - 1; id >= 0; --id)
        if (channel.GetKeyWhen(id) != frame)
            channel.DeleteKeyByID(id);
}

// Invisible before `frame`: a transparent step key at `hideFrame`. A hiding
// frame that is not before `frame` would hide the shape for good: it is left out.
void HideUntil(AnimColor& channel, int frame, int hideFrame)
{
    if (hideFrame >= frame)
        return;
    const PF_ColorVector shown = channel.GetValue(frame);
    channel.SetValue(frame, shown);
    channel.DeleteKey(0);
    PF_ColorVector hidden = channel.GetValue(hideFrame);
    hidden.a = 0;
    channel.SetValue(hideFrame, hidden);
    channel.SetKeyInterp(hideFrame, INTERP_STEP, -1, -1);
}

}  // namespace ScriptInterfacePrivate
