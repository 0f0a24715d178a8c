#include "pf_dockingview.h"

#include "pf_app.h"
#include "pf_dockingwnd.h"
#include "pf_floatingpanelplacement.h"
#include "pf_message.h"
#include "pf_numbertext.h"
#include "tabbinglayer.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

constexpr unsigned int kFollowAll = FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM;

PF_Message* UserPrefs()
{
    return PF_App::gApp ? &PF_App::gApp->fPrefs : nullptr;
}

void RedrawWholeLayer(PF_Layer* layer)
{
    layer->InitBackground();
    layer->Refresh(PF_Rect(0, 0, layer->Width() - 1, layer->Height() - 1));
}

}  // namespace

PF_DockingView::PF_DockingView(const char* title, PF_Rect rect, bool resizable, unsigned int windowKind,
                               PF_Wnd* ownerWindow, const char* prefsName)
    : PF_View(kFollowAll),
      fTitle(title ? title : ""),
      fFloatingRect(rect),
      fResizable(resizable),
      fWindowKind(windowKind),
      fOwnerWindow(ownerWindow),
      fPrefsName(prefsName ? prefsName : "")
{
    MoveTo(0, 0);
    OnFrameChange();
    RestoreSavedShape(rect);
}

PF_DockingView::~PF_DockingView()
{
    if (!fFloatingWindow)
        return;
    fFloatingWindow->SetDockingView(nullptr);
    LeaveHolder();
}

void PF_DockingView::LeaveHolder()
{
    if (Parent())
        Parent()->RemoveChild(this);
    else if (PF_Layer* holding = HoldingLayer())
        holding->RemoveChild(this);
}

void PF_DockingView::Discard()
{
    StoreWindowShape();
    PF_DockingWnd* window = fFloatingWindow;
    // The panel leaves its layer while it is whole, docked or floating, so
    // that its own leaving steps run (a panel's stored state, its timers).
    if (fDockedLayer)
        fDockedLayer->RemoveChild(this);
    else
        LeaveHolder();
    delete this;
    if (window)
        window->CloseWhenIdle();
}

// A floating window the user closes would take the panel with its layer while
// the owner still holds it: the panel stays, unplaced, for the owner to place.
void PF_DockingView::FloatingWindowGone()
{
    LeaveHolder();
    fFloatingWindow = nullptr;
}

const char* PF_DockingView::ClassName() const { return "PF_DockingView"; }

bool PF_DockingView::IsSubClassOf(const char* name) const
{
    return name && (std::strcmp(name, "PF_DockingView") == 0 || PF_View::IsSubClassOf(name));
}

void PF_DockingView::HandleMessage(PF_Message* message)
{
    if (fOwnerWindow)
        fOwnerWindow->HandleMessage(message);
}

void PF_DockingView::OnClose() {}
void PF_DockingView::ViewDockStateWillChange() {}

void PF_DockingView::GetMinMaxSize(PF_Point& min, PF_Point& max)
{
    min = PF_Point(10, 10);
    max = PF_Point(10000, 10000);
}

void PF_DockingView::StoreWindowShape()
{
    if (fFloatingWindow) {
        fFloatingWindow->StoreWindowShape();
        return;
    }
    PF_Message* prefs = UserPrefs();
    if (prefs && !fPrefsName.IsEmpty() && Width() > 0 && Height() > 0)
        prefs->Set((fPrefsName + "_docked_shape").Buffer(), PF_Point(Width(), Height()));
}

// Only a resizable panel comes back at its saved size; a stored size that is
// out of all proportion (a damaged preferences file) is kept to 64 ... 4096.
void PF_DockingView::RestoreSavedShape(PF_Rect rect)
{
    int width = rect.right - rect.left + 1, height = rect.bottom - rect.top + 1;
    const PF_Message* prefs = UserPrefs();
    const PF_String key = fPrefsName + "_docked_shape";
    if (fResizable && !fPrefsName.IsEmpty() && prefs && prefs->HasKey(key.Buffer())) {
        int savedWidth = 0, savedHeight = 0;
        if (PF_NumberText::ReadTypedIntPair(prefs->GetString(key.Buffer()).Buffer(), &savedWidth, &savedHeight)) {
            width = std::clamp(savedWidth, kMinSavedSize, kMaxSavedSize);
            height = std::clamp(savedHeight, kMinSavedSize, kMaxSavedSize);
        }
    }
    SetShape(width, height);
}

// The layer the panel lies in, directly or inside other views.
PF_Layer* PF_DockingView::HoldingLayer() const
{
    return Layer();
}

void PF_DockingView::SetTitle(const char* title)
{
    fTitle = title ? title : "";
    if (fFloatingWindow)
        fFloatingWindow->SetTitle(fTitle.Buffer());
}

void PF_DockingView::SetFloatingOrigin(PF_Point origin)
{
    fFloatingRect = PF_Rect(origin.x, origin.y, origin.x + fFloatingRect.right - fFloatingRect.left,
                            origin.y + fFloatingRect.bottom - fFloatingRect.top);
}

void PF_DockingView::LeaveDockedLayer()
{
    PF_Layer* layer = std::exchange(fDockedLayer, nullptr);
    if (!layer)
        return;
    StoreWindowShape();
    // The layer gives the panel up itself, as Discard has it do: a layer
    // that holds its panels as tabs drops the tab with the page.
    layer->RemoveChild(this);
    if (Parent())
        Parent()->RemoveChild(this);
    layer->UndockView(this);
    RedrawWholeLayer(layer);
}

// A panel that floats already stays in its one window, which comes forward:
// a second window would hold the panel too and free it twice.
void PF_DockingView::Float()
{
    if (fFloatingWindow) {
        fFloatingWindow->Show();
        return;
    }
    ViewDockStateWillChange();
    LeaveDockedLayer();
    SetFollowFlags(kFollowAll);
    auto* layer = new TabbingLayer(kFollowAll);
    MoveTo(0, 0);
    OnFrameChange();
    layer->SetShape(Width(), Height());
    layer->AddChild(this);
    const PF_Rect content = PF_FloatingPanelPlacement::Place(
        PF_Rect(fFloatingRect.left, fFloatingRect.top, fFloatingRect.left + Width() - 1,
                fFloatingRect.top + Height() - 1),
        fOwnerWindow);
    auto* window = new PF_DockingWnd(fTitle.Buffer(), content, fResizable, fWindowKind, fOwnerWindow);
    window->SetDockingView(this);
    fFloatingWindow = window;
    window->AddLayer(layer, false, false, false);
    window->fLocationKey = fPrefsName;
    if (fResizable)
        window->fShapeKey = fPrefsName;
    window->Show();
}

// A panel docked elsewhere leaves that layer first, and one docked in `layer`
// already is laid out again without being added twice: one layer alone holds
// it, once.
void PF_DockingView::Dock(PF_Layer* layer, unsigned int followFlags)
{
    ViewDockStateWillChange();
    const bool heldAlready = layer && layer == fDockedLayer;
    if (!heldAlready)
        LeaveDockedLayer();
    if (PF_DockingWnd* window = fFloatingWindow) {
        StoreWindowShape();
        LeaveHolder();
        window->SetDockingView(nullptr);
        fFloatingWindow = nullptr;
        window->CloseWhenIdle();
    }
    SetFollowFlags(followFlags);
    fDockedLayer = layer;
    RestoreSavedShape(PF_Rect(0, 0, Width() - 1, Height() - 1));
    if (!layer)
        return;
    if (!heldAlready)
        layer->AddChild(this);
    layer->DockView(this);
    RedrawWholeLayer(layer);
}
