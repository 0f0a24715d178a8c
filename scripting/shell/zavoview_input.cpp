// The road from a pointer, tablet or touch event on a canvas view to the
// current tool script, and the navigation presses that never reach it.
#include "zavoview.h"

#include "grouplayer.h"
#include "inputdeviceevent.h"
#include "meshlayer.h"
#include "mouseevent.h"
#include "pf_fivefingerholdgesturerecognizer.h"
#include "pf_layer.h"
#include "pf_lua.h"
#include "pf_menu.h"
#include "pf_deletionwatch.h"
#include "pf_message.h"
#include "pf_messageids.h"
#include "pf_modifierkeys.h"
#include "pf_wnd.h"
#include "scriptinterface.h"
#include "scriptshell.h"
#include "scriptmanager.h"
#include "switchlayer.h"
#include "toolscript.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavolayer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

bool (*ZavoView::sSpaceBarHeld)(const ZavoView&) = nullptr;
ToolScript* ZavoView::sLastUsedTool = nullptr;

namespace {

enum PointerKind { kPress, kMove, kRelease };

constexpr int kLastSwitchChoice = 13999;
// Children above these would send commands the view does not take.
constexpr int kMostSwitchChoices = kLastSwitchChoice - ZavoView::kFirstSwitchChoice + 1;
constexpr int kLayerPickSize = 3;
constexpr int kEndedTouch = 3;

// The tools whose drags bind drawings to bones or pose the bones: what they
// change moves the bound drawings, which the frame's evaluation placed.
const char* const kRiggingTools[] = {"PF_AddBone",         "PF_BindLayer",  "PF_BindPoints",   "PF_BoneStrength",
                                     "PF_ManipulateBones", "PF_OffsetBone", "PF_ReparentBone", "PF_TransformBone"};

bool IsRiggingTool(const ToolScript* tool)
{
    return tool && std::any_of(std::begin(kRiggingTools), std::end(kRiggingTools),
                               [tool](const char* name) { return tool->fTableName == name; });
}

// The main window layer of the view's own window plays the animation; a
// view no main window layer answers for asks the script shell.
bool PlaysIn(const ZavoView& view)
{
    if (ZavoView::sPlaying)
        return ZavoView::sPlaying(view);
    ScriptShell* shell = ScriptShell::Current();
    return shell && shell->IsPlaying();
}

void Send(PF_Handler* handler, int what)
{
    if (!handler)
        return;
    PF_Message message(what);
    handler->HandleMessage(&message);
}

// The switch layer among the ancestors of `layer`, nearest first.
SwitchLayer* EnclosingSwitch(ZavoLayer* layer)
{
    for (GroupLayer* group = layer ? layer->Parent() : nullptr; group; group = group->Parent()) {
        if (group->LayerType() == LT_SWITCH)
            return static_cast<SwitchLayer*>(group);
    }
    return nullptr;
}

std::string Key(const char* name, int index)
{
    return std::string(name) + std::to_string(index);
}

float FloatOf(const PF_Message& message, const char* key)
{
    float value = 0.0f;
    message.Get(key, &value);
    return value;
}

int IntOf(const PF_Message& message, const char* key, int missing)
{
    int value = missing;
    message.Get(key, &value);
    return value;
}

bool BoolOf(const PF_Message& message, const char* key)
{
    bool value = false;
    message.Get(key, &value);
    return value;
}

// A touch coordinate the device got wrong lands far out on its own side
// instead of wrapping round to the other: far enough inside the int range
// that taking a screen point into the window and the view cannot wrap it.
int TouchCoordinate(float value)
{
    if (!std::isfinite(value))
        return 0;
    constexpr float kMost = 1 << 30;
    return static_cast<int>(std::lround(std::clamp(value, -kMost, kMost)));
}

}  // namespace

ZavoLayer* ZavoView::DrawingLayer() const
{
    ZavoLayer* layer = fDoc ? fDoc->SelLayer() : nullptr;
    if (layer && layer->LayerType() == LT_SWITCH && static_cast<SwitchLayer*>(layer)->IsFBFLayer()) {
        if (ZavoLayer* child = static_cast<SwitchLayer*>(layer)->ActiveChild(fDoc->CurrentFrame()))
            return child;
    }
    return layer;
}

// --- Pointer events ---

bool ZavoView::IsNavigationPress(int button) const
{
    return button == 2 || (sSpaceBarHeld && sSpaceBarHeld(*this));
}

void ZavoView::OnMouseDown(PF_Point where, int button, unsigned int modifiers, PF_Message* details)
{
    if (!fDoc)
        return;
    if (sDebugMode && sDebugMode())
        RestartFrameRate();
    fMouseDownLayer = fDoc->SelLayer();
    fMouseDownFrame = fDoc->CurrentFrame();
    TakeViewSlot();
    fModifiers = fDownModifiers = modifiers;
    fZoomBoxShown = false;  // a box a tool began and never applied
    if (IsNavigationPress(button)) {
        StartNavigation(where, modifiers);
        return;
    }
    fToolMouseDown = true;
    if (!fTool)
        return;
    ZavoGlobals::ActiveSelectionIsKeyframes = false;
    ScriptInterface context(fDoc, this);
    sLastUsedTool = fTool;
    FillMouseEvent(where, modifiers, details, kPress);
    if (ScriptInterface::CheckIfLocked(context.fLayer, false))
        return;
    CallTool("OnMouseDown", context);
}

void ZavoView::StartNavigation(PF_Point pt, unsigned int modifiers)
{
    switch (modifiers) {
    case 1:
        fZoomDrag = true;
        ZoomDown(pt);
        return;
    case 2:
        fRotateDrag = true;
        RotateDown(pt);
        return;
    case 3:
    case 7:  // Option too: nearer or further
        fOrbitDrag = true;
        OrbitDown(pt);
        return;
    case 4:
    case 5:
        PickAndSelectLayer(pt, modifiers == 5);
        return;
    case 6:
        OpenSwitchMenu(pt);
        return;
    default:
        fPanDrag = true;
        PanDown(pt);
    }
}

void ZavoView::PickAndSelectLayer(PF_Point pt, bool parentGroup)
{
    ZavoLayer* layer = PickGlobalLayer(pt, kLayerPickSize);
    if (layer && parentGroup)
        layer = layer->Parent();
    if (!layer || layer == fDoc->SelLayer())
        return;
    fDoc->ClearSecondarySelection(nullptr);
    fDoc->SetSelLayer(layer, false, true);
    ScriptInterface::ShowLayerInLayersPalette(layer);
    // The redraw runs the tool's overlay, which may close the view or delete the layer.
    const PF_DeletionWatch self(this);
    DrawMe();
    if (self.Gone())
        return;
    if (fDoc->IsLayerValid(layer))
        UpdateWarpMeshOfDrawingLayer(layer);
    Send(PF_Lua::gMainWnd, AppMessage::kRefreshPanels);
}

void ZavoView::UpdateWarpMeshOfDrawingLayer(ZavoLayer* layer)
{
    ZavoLayer* drawing = layer;
    if (layer->LayerType() == LT_SWITCH && static_cast<SwitchLayer*>(layer)->IsFBFLayer()) {
        if (ZavoLayer* child = static_cast<SwitchLayer*>(layer)->ActiveChild(fDoc->CurrentFrame()))
            drawing = child;
    }
    if (drawing->LayerType() == LT_VECTOR)
        static_cast<MeshLayer*>(drawing)->UpdateWarpMesh(false);
}

void ZavoView::OpenSwitchMenu(PF_Point pt)
{
    SwitchLayer* owner = EnclosingSwitch(PickGlobalLayer(pt, kLayerPickSize));
    if (!owner)
        return;
    fSwitchMenuLayer = owner;
    if (!fSwitchMenu) {
        fSwitchMenu = std::make_unique<PF_Menu>("Switch");
        fSwitchMenu->SetTarget(this);
    }
    fSwitchMenu->RemoveAllItems();
    ZavoLayer* active = owner->ActiveChild(fDoc->CurrentFrame());
    const int offered = std::min(owner->CountLayers(), kMostSwitchChoices);
    fSwitchMenuChildren.assign(offered, nullptr);
    for (int i = offered - 1; i >= 0; --i) {
        ZavoLayer* child = owner->Layer(i);
        fSwitchMenuChildren[i] = child;
        PF_MenuItem* item = fSwitchMenu->AddItem(PF_MenuTextForName(child->Name()).Buffer(), 0, kFirstSwitchChoice + i, 0, nullptr);
        if (item)
            item->fChecked = child == active;
    }
    PF_Layer* layer = Layer();
    if (!layer || !layer->Window())
        return;
    PF_Rect at(pt.x, pt.y, pt.x, pt.y);
    ViewToWnd(at);
    fSwitchMenu->Go(layer->Window(), PF_Point(at.left, at.top), 0);
}

void ZavoView::ChooseSwitchChild(int index)
{
    // The menu stays open while the document goes on changing: a switch
    // layer deleted meanwhile is not keyed.
    if (!fSwitchMenuLayer || !fDoc || !fDoc->IsLayerValid(fSwitchMenuLayer) ||
        fSwitchMenuLayer->LayerType() != LT_SWITCH)
        return;
    ZavoLayer* child = fSwitchMenuLayer->Layer(index);  // reports an index beyond the children
    // Children deleted, added or moved meanwhile would key another child
    // than the one the user chose.
    if (!child || index >= static_cast<int>(fSwitchMenuChildren.size()) || fSwitchMenuChildren[index] != child)
        return;
    fDoc->SetDirty();
    fDoc->PrepUndo(nullptr, fSwitchMenuLayer, true);
    fSwitchMenuLayer->SetValue(fDoc->CurrentFrame(), child->Name());
    Send(this, AppMessage::kRedrawViews);
    Send(this, AppMessage::kRefreshPanels);
}

void ZavoView::OnMouseMove(PF_Point where, unsigned int modifiers, PF_Message* details)
{
    if (!fDoc)
        return;
    TakeViewSlot();
    fModifiers = modifiers;
    if (fPanDrag) {
        PanMoved(where);
        return;
    }
    if (fZoomDrag) {
        ZoomMoved(where);
        return;
    }
    if (fRotateDrag) {
        RotateMoved(where);
        return;
    }
    if (fOrbitDrag) {
        OrbitMoved(where);
        return;
    }
    if (!fTool || (!fToolMouseDown && (!fTool->fNonDragMouseMove || PlaysIn(*this))))
        return;
    ScriptInterface context(fDoc, this);
    FillMouseEvent(where, modifiers, details, kMove);
    // A tool may close its own document window, and this view with it.
    const PF_DeletionWatch self(this);
    if (!ScriptInterface::CheckIfLocked(context.fLayer, false))
        CallTool("OnMouseMoved", context);
    if (self.Gone() || !fTool)
        return;
    if (fToolMouseDown)
        StampEditedLayers();
    bool hides = false;
    if (fTool->fManager)
        fTool->fManager->CallMethod(fTool->fTableName.Buffer(), "HideConstructionCurves", context, &hides);
    ZavoGlobals::CurToolHidesCurves = hides;
}

void ZavoView::OnMouseUp(PF_Point where, int, unsigned int modifiers, PF_Message* details)
{
    if (!fDoc)
        return;
    TakeViewSlot();
    fModifiers = modifiers;
    // The locked-layer alert, the tool and the redraw's tool overlay all let
    // the user or the script close this view's document before they return.
    const PF_DeletionWatch self(this);
    if (fPanDrag || fZoomDrag || fRotateDrag || fOrbitDrag) {
        if (fZoomDrag && ZavoGlobals::ZoomBox)
            ApplyZoomBox();
        fZoomBoxShown = false;
        fPanDrag = fZoomDrag = fRotateDrag = fOrbitDrag = false;
    } else if (fToolMouseDown) {
        fToolMouseDown = false;
        if (fTool) {
            ScriptInterface context(fDoc, this);
            FillMouseEvent(where, modifiers, details, kRelease);
            if (!ScriptInterface::CheckIfLocked(context.fLayer, true))
                CallTool("OnMouseUp", context);
            if (self.Gone())
                return;
            StampEditedLayers();
            Send(this, MainCommand::kRedrawOtherViews);
            Send(this, AppMessage::kRefreshMainLayer);
        }
    }
    DrawMe();
    if (self.Gone())
        return;
    if (fDoc->SelLayer() != fMouseDownLayer)
        Send(PF_Lua::gMainWnd, AppMessage::kCurrentLayerChanged);
    if (fDoc->CurrentFrame() != fMouseDownFrame)
        Send(Layer(), AppMessage::kCurrentFrameChanged);
}

void ZavoView::FillMouseEvent(PF_Point pt, unsigned int modifiers, PF_Message* details, int kind)
{
    MouseEvent& event = *fMouseEvent;
    // A script may have pointed the record at another view, which can close
    // before this view's next event reaches the tool.
    event.view = this;
    event.pt = pt;
    event.vec = Point2Vec(pt, nullptr);
    ZavoLayer* drawing = DrawingLayer();
    event.drawingVec = event.vec;
    if (drawing && drawing != fDoc->SelLayer()) {
        PF_Matrix m;
        drawing->GetFullTransform(fDoc->CurrentFrame(), &m, fDoc);
        event.drawingVec = Point2Vec(pt, &m);
    }
    event.shiftKey = modifiers & PF_ModifierKeys::kShift;
    event.ctrlKey = modifiers & PF_ModifierKeys::kCommand;
    event.altKey = modifiers & PF_ModifierKeys::kOption;
    event.penPressure = 0.0f;
    event.doubleClick = false;
    event.eraser = false;
    if (kind == kPress) {
        event.startPt = pt;
        event.startVec = event.vec;
        event.drawingStartVec = event.drawingVec;
    }
    if (details) {
        // A pressure that is not a number reads as none, so it cannot stick through the step limit.
        const float read = FloatOf(*details, "pressure");
        const float pressure = std::isfinite(read) ? read : 0.0f;
        event.penPressure = kind == kMove ? MouseEvent::LimitedPressure(fLastPressure, pressure) : pressure;
        event.eraser = BoolOf(*details, "eraser");
        if (kind != kMove)
            event.doubleClick = BoolOf(*details, "doubleclick");
    }
    if (kind != kRelease)
        fLastPressure = event.penPressure;
}

bool ZavoView::CallTool(const char* method, ScriptInterface& context)
{
    if (!fTool || !fTool->fManager)
        return false;
    return fTool->fManager->CallMethodWithLastingEvent(fTool->fTableName.Buffer(), method, context, *fMouseEvent,
                                                      "MouseEvent");
}

// The layers a drag edits are newer than every cached picture of them; a
// rigging drag also places the drawings bound to the bones again.
void ZavoView::StampEditedLayers()
{
    if (ZavoLayer* layer = fDoc->SelLayer())
        layer->MarkModified();
    const int count = fDoc->CountSelectedLayers(nullptr);
    for (int i = 0; i < count; ++i) {
        if (ZavoLayer* layer = fDoc->GetSelectedLayer(i))
            layer->MarkModified();
    }
    if (IsRiggingTool(fTool))
        fDoc->ReevaluateRig(fDoc->SelLayer());
}

// --- Messages ---

void ZavoView::HandleInputMessage(PF_Message* message)
{
    const int what = message->fWhat;
    if (what >= kFirstSwitchChoice && what <= kLastSwitchChoice)
        ChooseSwitchChild(what - kFirstSwitchChoice);
    else if (what == PF_MessageId::kInputDeviceEvent)
        HandleDeviceNotice(message);
}

bool ZavoView::IsInputMessage(int what)
{
    return (what >= kFirstSwitchChoice && what <= kLastSwitchChoice) || what == PF_MessageId::kInputDeviceEvent;
}

bool ZavoView::HoldsRedraw() const
{
    return fToolMouseDown || PlaysIn(*this);
}

void ZavoView::HandleDeviceNotice(PF_Message* message)
{
    const char* device = message->FindText("DeviceType");
    const bool screen = device && std::string(device) == "Screen Multitouch";
    if (!device || (!screen && std::string(device) != "Wacom Multitouch"))
        return;
    if (screen)
        ZavoGlobals::MultitouchForNavigationOnly = true;
    if (!fFiveFingerHold) {
        fFiveFingerHold = std::make_unique<PF_FiveFingerHoldGestureRecognizer>();
        fFiveFingerHold->SetEnabled(true);
    }
    fTouchState = std::make_unique<PF_Message>(message->fWhat);
    fTouchState->Copy(message);
    fOverlayTouchState = fTouchState.get();
    ReadTouches(*fTouchState);
    if (BoolOf(*fTouchState, "TouchCancelled")) {
        fFiveFingerHold->CancelTouches();  // the fingers' lifts will never come
    } else if (fFiveFingerHold->HandleTouches(fTouchState.get())) {
        ResetView(2);
        return;
    }
    // The tool, and the tool's overlay as a reset redraws, may close the view.
    const PF_DeletionWatch self(this);
    const bool spaceHeld = sSpaceBarHeld && sSpaceBarHeld(*this);
    if (!ZavoGlobals::MultitouchForNavigationOnly && fTool && fDoc && !spaceHeld) {
        ScriptInterface context(fDoc, this);
        // The tool holds a copy of its own: a notice that arrives while the
        // tool waits on a question replaces the view's touch state under it.
        PF_Message delivered(*fTouchState);
        InputDeviceEvent event;
        event.view = this;
        event.inputData = &delivered;
        PF_Layer* layer = Layer();
        const unsigned int modifiers = layer && layer->Window() ? layer->Window()->LastModifiers() : fModifiers;
        event.shiftKey = modifiers & PF_ModifierKeys::kShift;
        event.ctrlKey = modifiers & PF_ModifierKeys::kControl;
        event.altKey = modifiers & PF_ModifierKeys::kOption;
        bool consumed = false;
        if (!ScriptInterface::CheckIfLocked(context.fLayer, false) && fTool->fManager)
            fTool->fManager->CallMethod(fTool->fTableName.Buffer(), "OnInputDeviceEvent", context, event,
                                        "InputDeviceEvent", &consumed);
        PF_Lua::ReleaseObjectInAllHosts(&delivered, sizeof(delivered));
        if (self.Gone())
            return;
        if (consumed) {
            DrawMe();
            return;
        }
    }
    if (BoolOf(*fTouchState, "DoubleTouch")) {
        if (IntOf(*fTouchState, "FingersTouching", 0) == 2)
            ResetView(2);
        if (self.Gone())
            return;
    } else {
        NavigateTouches(*fTouchState);
    }
    DrawMe();
}

// Each finger's view point and layer point, and the centre, angle and spread
// of the fingers still touching.
void ZavoView::ReadTouches(PF_Message& state)
{
    const bool integrated = BoolOf(state, "IntegratedDisplay");
    // Each finger has keys of its own, so a count above the notice's keys
    // describes fingers that are not there.
    const int count = std::min(IntOf(state, "FingerCount", 0), state.CountKeys());
    const int touching = IntOf(state, "FingersTouching", 0);
    PF_Point points[2];
    int ids[2] = {0, 0};
    int found = 0;
    long long sumX = 0, sumY = 0;
    long long left = 0, right = 0, top = 0, bottom = 0;
    for (int i = 0; i < count; ++i) {
        const float x = FloatOf(state, Key("X_", i).c_str());
        const float y = FloatOf(state, Key("Y_", i).c_str());
        PF_Point pt(TouchCoordinate(x * static_cast<float>(Width())), TouchCoordinate(y * static_cast<float>(Height())));
        if (integrated) {
            pt = PF_Point(TouchCoordinate(x), TouchCoordinate(FloatOf(state, "DeviceHeight") - y));
            PF_Layer* layer = Layer();
            if (layer && layer->Window())
                layer->Window()->ScreenToWnd(pt);
            PF_Rect at(pt.x, pt.y, pt.x, pt.y);
            WndToView(at);
            pt = PF_Point(at.left, at.top);
        }
        state.Set(Key("Mouse_", i).c_str(), pt);
        state.Set(Key("Vec_", i).c_str(), Point2Vec(pt, nullptr));
        if (IntOf(state, Key("TouchState_", i).c_str(), 0) == kEndedTouch)
            continue;
        const int id = IntOf(state, Key("FingerID_", i).c_str(), -1);
        if (found < 2) {
            ids[found] = id;
            points[found] = pt;
        }
        left = found == 0 ? pt.x : std::min<long long>(left, pt.x);
        right = found == 0 ? pt.x : std::max<long long>(right, pt.x);
        top = found == 0 ? pt.y : std::min<long long>(top, pt.y);
        bottom = found == 0 ? pt.y : std::max<long long>(bottom, pt.y);
        sumX += pt.x;
        sumY += pt.y;
        ++found;
    }
    if (touching >= 2 && ids[1] < ids[0])
        std::swap(points[0], points[1]);
    // Fewer fingers said to touch than found would wrap a plain division.
    const auto mean = [touching](long long sum) {
        return static_cast<int>(std::clamp<long long>(sum / touching, INT_MIN, INT_MAX));
    };
    const PF_Point centre = touching > 0 ? PF_Point(mean(sumX), mean(sumY)) : PF_Point(0, 0);
    const float angle = touching >= 2 ? std::atan2(static_cast<float>(static_cast<long long>(points[1].y) - points[0].y),
                                                   static_cast<float>(static_cast<long long>(points[1].x) - points[0].x))
                                      : 0.0f;
    const float scale = touching >= 2 ? static_cast<float>((right - left) + (bottom - top)) / 2.0f : 0.0f;
    state.Set("MultitouchCenterPoint", centre);
    state.Set("MultitouchCenterVector", Point2Vec(centre, nullptr));
    state.Set("MultitouchAngle", angle);
    state.Set("MultitouchScale", scale);
}
