#include "pf_layer.h"

#include "pf_colorops.h"
#include "pf_dc.h"
#include "pf_deletionwatch.h"
#include "pf_graphics.h"
#include "pf_imageops.h"
#include "pf_menubar.h"
#include "pf_message.h"
#include "pf_modifierkeys.h"
#include "pf_view.h"
#include "pf_wnd.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

PF_Layer* gMenuLayer = nullptr;
PF_MenuBar* gMenuBar = nullptr;

namespace {

constexpr int kLongestSpan = 1 << 20;

bool IsInside(PF_View* view, PF_View* tree)
{
    for (; view; view = view->Parent()) {
        if (view == tree)
            return true;
    }
    return false;
}

}  // namespace

PF_Layer::PF_Layer(unsigned int followFlags) : fFollowFlags(followFlags), fGraphics(std::make_unique<PF_Graphics>())
{
    fViews.reserve(4);
    AllocateImage();
}

PF_Layer::~PF_Layer()
{
    PF_DeletionWatch::ObjectGoes(this);
    fMouseDownView = nullptr;
    fMouseMovedView = nullptr;
    if (gGlobalFocusView && gGlobalFocusView == fFocusView)
        gGlobalFocusView = nullptr;
    fFocusView = nullptr;
    if (gMenuLayer == this) {
        gMenuLayer = nullptr;  // no command may reach a layer that is gone
        gMenuBar = nullptr;
    }
    for (PF_View* view : fViews)
        delete view;
}

// What a view does as it hears may change the list or close this layer: a
// view taken out meanwhile hears nothing, and the walk ends with the layer.
// False when the layer has gone.
template <typename Visit> bool PF_Layer::ForEachStayingView(Visit visit)
{
    const PF_DeletionWatch self(this);
    const std::vector<PF_View*> views = fViews;
    for (PF_View* view : views) {
        if (self.Gone())
            return false;
        if (std::find(fViews.begin(), fViews.end(), view) != fViews.end())
            visit(view);
    }
    return !self.Gone();
}

const char* PF_Layer::ClassName() const { return "PF_Layer"; }

// A layer is no handler by name: only the layer and object names answer.
bool PF_Layer::IsSubClassOf(const char* name) const
{
    return name && (strcmp(name, "PF_Layer") == 0 || strcmp(name, "PF_Object") == 0);
}

void PF_Layer::HandleMessage(PF_Message* message)
{
    if (fWindow)
        fWindow->HandleMessage(message);
}

int PF_Layer::PixelScale() const
{
    return fWindow ? fWindow->PixelScale() : 1;
}

// The size comes from views and windows as any int: it is taken wider, so that
// a huge frame or pixel scale cannot wrap to a small image; one the pixel
// buffer cannot hold leaves the layer without an image, as the image refuses it.
void PF_Layer::AllocateImage()
{
    const int64_t s = PixelScale();
    const int64_t width = (int64_t{fFrame.right} - fFrame.left + 1) * s;
    const int64_t height = (int64_t{fFrame.bottom} - fFrame.top + 1) * s;
    fImage.Free();
    if (width < 1 || height < 1 || width > INT32_MAX || height > INT32_MAX ||
        fImage.InitializeWithAlpha(static_cast<int>(width), static_cast<int>(height), 32, false) != 0 ||
        !fImage.fPixels)
        return;
    PF_ImageOps::Clear(&fImage, PF_ColorOps::WindowBackground);
}

void PF_Layer::RemakeImage()
{
    AllocateImage();
    InitBackground();
}

// --- Tree and geometry ---

void PF_Layer::AddChild(PF_View* view)
{
    if (!view)
        return;
    fViews.push_back(view);
    view->fLayer = this;
    if (fAttached)
        view->AttachedToWindow();
}

void PF_Layer::RemoveChild(PF_View* view)
{
    if (!view)
        return;
    // A panel that leaves waits for its workers, serving events meanwhile, and
    // the focus loss may commit a field's text: either may close this layer.
    const PF_DeletionWatch self(this);
    if (fWindow) {
        view->DetachedFromWindow();
        if (self.Gone())
            return;
    }
    if (fMouseDownView == view)
        fMouseDownView = nullptr;
    if (fFocusView) {
        PF_View* focus = fFocusView;
        PF_View::LoseFocus(focus);
        if (self.Gone())
            return;
        fFocusView = nullptr;
    }
    if (IsInside(fMouseMovedView, view))
        fMouseMovedView = nullptr;
    const auto found = std::find(fViews.begin(), fViews.end(), view);
    if (found == fViews.end())
        return;
    ViewLeaves(view);
    fViews.erase(found);
    view->fLayer = nullptr;
}

// Sizes and places come from settings and scripts as any int: they stop
// where a view's frame does, so that no corner sum wraps.
void PF_Layer::SetShape(int width, int height)
{
    width = std::clamp(width, -kLongestSpan, kLongestSpan);
    height = std::clamp(height, -kLongestSpan, kLongestSpan);
    if (width == Width() && height == Height())
        return;
    fFrame.right = fFrame.left + width - 1;
    fFrame.bottom = fFrame.top + height - 1;
    AllocateImage();
    if (fWindow) {
        const PF_DeletionWatch self(this);
        AttachedToWindow();
        if (!self.Gone())
            OnDraw(PF_Rect(0, 0, width - 1, height - 1));
    }
}

void PF_Layer::SetLocation(int x, int y)
{
    x = std::clamp(x, -kLongestSpan, kLongestSpan);
    y = std::clamp(y, -kLongestSpan, kLongestSpan);
    const PF_Rect old = fFrame;
    fFrame = PF_Rect(x, y, x + Width() - 1, y + Height() - 1);
    if (!fWindow)
        return;
    const PF_Rect both(std::min(old.left, fFrame.left), std::min(old.top, fFrame.top),
                       std::max(old.right, fFrame.right), std::max(old.bottom, fFrame.bottom));
    Refresh(PF_Rect(0, 0, Width() - 1, Height() - 1));
    fWindow->Redraw(both);
}

void PF_Layer::OnResize(PF_Point oldSize, PF_Point newSize)
{
    // The views' own follow-flag rule, applied with a stand-in parent.
    PF_View parent;
    parent.fChildren = fViews;
    parent.OnResize(oldSize, newSize);
    parent.fChildren.clear();
}

void PF_Layer::DoLayout()
{
    for (PF_View* view : fViews)
        view->DoLayout();
    if (fViews.size() == 1) {
        PF_View* view = fViews.front();
        view->MoveTo(0, 0);
        view->OnFrameChange();
        const PF_Point size = view->PreferredSize();
        view->SetShape(size.x, size.y);
        SetShape(size.x, size.y);
    } else if (fViews.size() == 2 && fMenuBar) {
        LayOutUnderMenuBar();
    }
}

void PF_Layer::DockView(PF_DockingView*) {}
void PF_Layer::UndockView(PF_DockingView*) {}

// The content takes its preferred size below the menu bar, which spans it.
void PF_Layer::LayOutUnderMenuBar()
{
    PF_View* content = fViews[0] == fMenuBar ? fViews[1] : fViews[0];
    const PF_Rect bar = fMenuBar->Frame();
    const int barHeight = bar.bottom - bar.top + 1;
    content->MoveTo(0, bar.bottom + 1);
    content->OnFrameChange();
    const PF_Point size = content->PreferredSize();
    content->SetShape(size.x, size.y);
    SetShape(size.x, size.y + barHeight);
    fMenuBar->MoveTo(0, 0);
    fMenuBar->OnFrameChange();
    fMenuBar->SetShape(size.x, barHeight);
}

void PF_Layer::AddMenuBar(PF_MenuBar* menuBar)
{
    fMenuBar = menuBar;
    if (!menuBar)
        return;
    menuBar->MoveTo(0, 0);
    menuBar->OnFrameChange();
    menuBar->SetShape(Width(), menuBar->Height());
}

namespace {

// Menus live on the main thread only.
int gMenuRebuildHolds = 0;
bool gMenuRebuildWaiting = false;

}  // namespace

void PF_Layer::RebuildMainMenu()
{
    if (!fAttached || !fMenuBar || gMenuLayer != this)
        return;
    if (gMenuRebuildHolds > 0)
        gMenuRebuildWaiting = true;
    else
        PlatformBuildMainMenu();
}

PF_Layer::MenuRebuildHold::MenuRebuildHold()
{
    ++gMenuRebuildHolds;
}

PF_Layer::MenuRebuildHold::~MenuRebuildHold()
{
    if (--gMenuRebuildHolds > 0 || !gMenuRebuildWaiting)
        return;
    gMenuRebuildWaiting = false;
    if (gMenuLayer)
        gMenuLayer->RebuildMainMenu();
}

void PF_Layer::UpdateMenus() {}
void PF_Layer::OpenedMenu() {}
void PF_Layer::ClosedMenu() {}

void PF_Layer::AttachedToWindow()
{
    if (fAttached)
        return;
    AllocateImage();
    // A view's capture or its joining may change the views or close the layer.
    const PF_DeletionWatch self(this);
    InitBackground();
    if (self.Gone() || !ForEachStayingView([](PF_View* view) { view->AttachedToWindow(); }))
        return;
    fAttached = true;
    if (fMenuBar) {
        gMenuLayer = this;
        gMenuBar = fMenuBar;
        PlatformBuildMainMenu();
    }
}

// A panel that leaves waits for its workers, serving events meanwhile, which
// may change the views or close the layer.
void PF_Layer::DetachedFromWindow()
{
    if (ForEachStayingView([](PF_View* view) { view->DetachedFromWindow(); }))
        fAttached = false;
}

// --- Drawing ---

PF_Graphics* PF_Layer::LayerGraphics()
{
    if (!fImage.fPixels) {
        fGraphics->AttachToImage(nullptr);
        return nullptr;
    }
    if (fGraphics->AttachToImage(&fImage) != 0)
        return nullptr;
    fGraphics->SetViewMode(1);
    fGraphics->SetViewOffset(0, 0);
    fGraphics->SetViewZoom(1.0f);
    fGraphics->SetViewRotation(0);
    fGraphics->SetViewPixelScaling(PixelScale());
    fGraphics->ResetTransformMatrix();
    fGraphics->ResetState();
    return fGraphics.get();
}

void PF_Layer::Refresh(PF_Rect r)
{
    if (!fAttached || !fWindow || !fWindow->fSystemWindow)
        return;
    CopyToWindow(r);
}

void PF_Layer::RefreshNow(PF_Rect r)
{
    if (!fAttached || !fWindow)
        return;
    if (gDrawingWnd != fWindow)
        fWindow->ShowLayerArea(this, r, true);  // its drawing runs before this returns
    else if (fWindow->fSystemWindow)
        CopyToWindow(r);
}

// Through a device context whose clip leaves out the layers above this one
// and the views that draw themselves. A field edited natively needs no hole:
// its editor is a toolkit widget over the window, drawn over these pixels,
// and a read-only one lets them show through.
void PF_Layer::CopyToWindow(PF_Rect r)
{
    PF_DC dc(fWindow);
    dc.AttachToWindow(fWindow->fSystemWindow);
    dc.SetLayer(this);
    dc.SetClipRect(PF_Rect(r.left + fFrame.left, r.top + fFrame.top, r.right + fFrame.left, r.bottom + fFrame.top));
    for (PF_View* view : fViews) {
        if (!view->BlitMyself())
            continue;
        const PF_Rect f = view->Frame();
        dc.ExcludeClipRect(PF_Rect(f.left + fFrame.left, f.top + fFrame.top, f.right + fFrame.left, f.bottom + fFrame.top));
    }
    dc.DrawImage(&fImage, fFrame.left, fFrame.top);
}

// A canvas draws its pass in its OnDraw, and the tool drawing over it may
// close the canvas, its panel or this layer, or take the layer out of its
// window.
void PF_Layer::OnDraw(PF_Rect r)
{
    Refresh(r);
    ForEachStayingView([this](PF_View* view) {
        if (fAttached)
            view->OnDraw();
    });
}

void PF_Layer::InitBackground()
{
    ForEachStayingView([](PF_View* view) { view->InitBackground(); });
}

// --- Pointer ---

PF_View* PF_Layer::ViewAt(PF_Point where) const
{
    for (PF_View* view : fViews) {
        if (view->Frame().Contains(where))
            return view;
    }
    return nullptr;
}

void PF_Layer::OnMouseDown(PF_Point where, int button, unsigned int modifiers, PF_Message* details)
{
    if (fWindow && !fWindow->AnyButtonHeld())
        fMouseDownView = nullptr;
    if (!fMouseDownView)
        fMouseDownView = ViewAt(where);
    PF_View* target = fMouseDownView;
    if (!target)
        return;
    // A focus change runs the views' OnFocus, which may take the pressed view
    // out (RemoveChild forgets it) or close this layer: the press then ends.
    const PF_DeletionWatch self(this);
    const auto pressGone = [&] { return self.Gone() || fMouseDownView != target; };
    PF_View* focus = fFocusView;
    if (focus && focus != target && target->AcceptsFocus()) {
        PF_View::ClearGlobalFocusIf(focus);
        PF_View::LoseFocus(focus);
        if (pressGone())
            return;
        fFocusView = nullptr;
    }
    if (fFocusView != target && target->AcceptsFocus() && target->IsEnabled()) {
        PF_View::ClearGlobalFocusIf(fFocusView);
        PF_View::GainFocus(target);
        if (pressGone())
            return;
        fFocusView = target;
    }
    target->_OnMouseDown(where - PF_View::Origin(target->LayerFrame()), button, modifiers, details);
}

void PF_Layer::OnMouseDownOutside(PF_Point, int, unsigned int, PF_Message*) {}

void PF_Layer::OnMouseMove(PF_Point where, unsigned int modifiers, PF_Message* details)
{
    if (fMouseDownView) {
        fMouseDownView->_OnMouseMove(where - PF_View::Origin(fMouseDownView->Frame()), modifiers, details);
        return;
    }
    bool any = false;
    // A handler may change the list or close the layer: a view taken out
    // meanwhile hears nothing, and the routing ends with the layer.
    const PF_DeletionWatch self(this);
    const std::vector<PF_View*> views = fViews;
    for (PF_View* view : views) {
        if (self.Gone())
            return;
        if (std::find(fViews.begin(), fViews.end(), view) == fViews.end() || !view->Frame().Contains(where))
            continue;
        any = true;
        if (view->Cursor())
            ApplyCursor(view->Cursor());
        view->_OnMouseMove(where - PF_View::Origin(view->Frame()), modifiers, details);
    }
    if (!any)
        SetMouseMovedView(nullptr);
}

void PF_Layer::OnMouseUp(PF_Point where, int button, unsigned int modifiers, PF_Message* details)
{
    PF_View* target = fMouseDownView;
    if (!target)
        return;
    if (fWindow && !fWindow->AnyButtonHeld())
        fMouseDownView = nullptr;
    target->_OnMouseUp(where - PF_View::Origin(target->Frame()), button, modifiers, details);
}

PF_View* PF_Layer::WheelTarget(PF_Point where)
{
    PF_View* target = fMouseDownView ? fMouseDownView : ViewAt(where);
    if (target && !fMouseDownView && target->Cursor())
        ApplyCursor(target->Cursor());
    return target;
}

void PF_Layer::OnMouseWheel(float distance, PF_Point where, unsigned int modifiers, PF_Message* details)
{
    if (PF_View* target = WheelTarget(where))
        target->_OnMouseWheel(distance, where - PF_View::Origin(target->Frame()), modifiers, details);
}

void PF_Layer::OnGestureMagnification(float amount, PF_Point where, unsigned int modifiers, PF_Message* details)
{
    if (PF_View* target = WheelTarget(where))
        target->_OnGestureMagnification(amount, where - PF_View::Origin(target->Frame()), modifiers, details);
}

void PF_Layer::OnGestureSmartMagnify(PF_Point where, unsigned int modifiers, PF_Message* details)
{
    if (PF_View* target = WheelTarget(where))
        target->_OnGestureSmartMagnify(where - PF_View::Origin(target->Frame()), modifiers, details);
}

void PF_Layer::OnGestureRotation(float degrees, PF_Point where, unsigned int modifiers, PF_Message* details)
{
    if (PF_View* target = WheelTarget(where))
        target->_OnGestureRotation(degrees, where - PF_View::Origin(target->Frame()), modifiers, details);
}

void PF_Layer::OnMouseExitedWnd()
{
    ForEachStayingView([](PF_View* view) { view->OnMouseExitedWnd(); });
}

bool PF_Layer::AcceptsPointerEvents(PF_Point where)
{
    PF_View* view = ViewAt(where);
    return view ? view->AcceptsPointerEvents(where - PF_View::Origin(view->Frame())) : true;
}

void PF_Layer::OnFileDrop(PF_StringList& paths, PF_Point where, unsigned int modifiers)
{
    if (PF_View* view = ViewAt(where))
        view->OnFileDrop(paths, where - PF_View::Origin(view->Frame()), modifiers);
}

void PF_Layer::OnMessageDrop(PF_Message* message, PF_Point where, unsigned int modifiers)
{
    if (PF_View* view = ViewAt(where))
        view->OnMessageDrop(message, where - PF_View::Origin(view->Frame()), modifiers);
}

void PF_Layer::SetMouseMovedView(PF_View* view)
{
    PF_View* old = fMouseMovedView;
    if (old && old != view && fWindow && !fWindow->AnyButtonHeld()) {
        PF_Message details;
        PF_Point last = fWindow->LastMousePoint();
        const PF_Rect f = old->LayerFrame();
        last = PF_Point(last.x - fFrame.left - f.left, last.y - fFrame.top - f.top);
        // The view left may close what lies under the pointer now, or this layer.
        const PF_DeletionWatch self(this);
        const PF_DeletionWatch next(view);
        old->OnMouseMove(last, 0, &details);
        if (self.Gone())
            return;
        if (next.Gone())
            view = nullptr;
    }
    fMouseMovedView = view;
}

void PF_Layer::ApplyCursor(PF_Cursor* cursor)
{
    if (fWindow)
        fWindow->SetViewCursor(cursor);
}

// --- Keys and focus ---

void PF_Layer::OnKeyDown(int key, unsigned int modifiers, int plainKey)
{
    if (key == -3 && TabAdvance())
        CycleFocus((modifiers & PF_ModifierKeys::kShift) != 0);
    else
        DeliverKey(key, modifiers, plainKey, &PF_View::OnKeyDown);
}

bool PF_Layer::TakesKey(int key, unsigned int)
{
    if (key == -3 && TabAdvance())
        return true;
    PF_View* target = fFocusView && fFocusView->HasFocus() ? fFocusView : nullptr;
    for (auto it = fViews.begin(); !target && it != fViews.end(); ++it)
        if ((*it)->HasFocus())
            target = *it;
    return target && (key != -1 || target->AcceptsReturnKey() || target->IgnoreReturnKey());
}

void PF_Layer::OnKeyUp(int key, unsigned int modifiers, int plainKey)
{
    DeliverKey(key, modifiers, plainKey, &PF_View::OnKeyUp);
}

// Keys go to the focused view only. A focus view that lost its focus flag
// meanwhile is forgotten and the key dropped; without a focus view, the first
// top-level view that has the focus flag becomes it.
void PF_Layer::DeliverKey(int key, unsigned int modifiers, int plainKey, KeyHandler handler)
{
    if (fFocusView) {
        if (fFocusView->HasFocus())
            (fFocusView->*handler)(key, modifiers, plainKey);
        else
            fFocusView = nullptr;
        return;
    }
    for (PF_View* view : fViews) {
        if (view->HasFocus()) {
            fFocusView = view;
            (view->*handler)(key, modifiers, plainKey);
            return;
        }
    }
}

// Takes the focus from the focus view; once more when its focus loss set another.
void PF_Layer::DropFocus()
{
    for (int round = 0; round < 2 && fFocusView; ++round) {
        PF_View* focus = fFocusView;
        PF_View::ClearGlobalFocusIf(focus);
        fFocusView = nullptr;
        PF_View::LoseFocus(focus);
    }
}

// A view that gives the focus back as it gains it (a field scrolled out of
// sight) is passed over: the cycle goes on from it, and stops once it comes
// round to the first view that refused.
void PF_Layer::CycleFocus(bool backward)
{
    PF_View::fDoingFocusAdvancement = true;
    PF_View* firstRefused = nullptr;
    PF_View* refused = nullptr;
    for (;;) {
        PF_View* given = MoveFocusOn(backward, refused);
        if (!given || given->HasFocus() || given == firstRefused)
            break;
        if (!firstRefused)
            firstRefused = given;
        refused = given;
    }
    PF_View::fDoingFocusAdvancement = false;
}

// Past the end of the views the cycle wraps round to their start. The view
// that loses the focus may rebuild the views (a field that commits its text)
// or close the layer: a next view gone with them is looked for afresh.
PF_View* PF_Layer::MoveFocusOn(bool backward, PF_View* refused)
{
    if (refused)
        refused->fFocus = true;  // only to mark where the cycle goes on from
    PF_View* next = NextFocus(backward);
    if (refused)
        refused->fFocus = false;
    const PF_DeletionWatch self(this);
    const PF_DeletionWatch chosen(next);
    DropFocus();
    if (self.Gone())
        return nullptr;
    if (chosen.Gone() || (next && next->Layer() != this))
        next = nullptr;
    if (!next)
        next = FirstFocus(backward);
    if (next) {
        fFocusView = next;
        const PF_DeletionWatch given(next);
        PF_View::GainFocus(next);
        if (self.Gone() || given.Gone())
            return nullptr;
    }
    return next;
}

PF_View* PF_Layer::NextFocus(bool backward)
{
    const int n = static_cast<int>(fViews.size());
    if (n == 0)
        return nullptr;
    const int step = backward ? -1 : 1;
    const int end = backward ? -1 : n;
    int i0 = backward ? n - 1 : 0;
    for (int i = 0; i < n; ++i) {
        if (fViews[i]->ContainsFocus()) {
            i0 = i;
            break;
        }
    }
    for (int i = fViews[i0]->HasFocus() ? i0 + step : i0; i != end; i += step) {
        if (PF_View* next = fViews[i]->AdvanceFocus(backward))
            return next;
    }
    return nullptr;
}

PF_View* PF_Layer::FirstFocus(bool backward)
{
    const int n = static_cast<int>(fViews.size());
    for (int i = backward ? n - 1 : 0; i != (backward ? -1 : n); i += backward ? -1 : 1) {
        if (PF_View* next = fViews[i]->AdvanceFocus(backward))
            return next;
    }
    return nullptr;
}

// A focus loss may commit a field's text and so rebuild the views or close
// this layer: a view gone meanwhile is given no focus.
PF_View* PF_Layer::SetFocus(PF_View* view)
{
    const PF_DeletionWatch self(this);
    const PF_DeletionWatch wanted(view);
    if (gGlobalFocusView && gGlobalFocusView != view) {
        PF_View* global = gGlobalFocusView;
        gGlobalFocusView = nullptr;
        if (global != fFocusView)
            PF_View::LoseFocus(global);
        if (self.Gone())
            return nullptr;
    }
    if (fFocusView && fFocusView != view) {
        PF_View* focus = fFocusView;
        fFocusView = nullptr;
        PF_View::LoseFocus(focus);
        if (self.Gone())
            return nullptr;
    }
    if (wanted.Gone())
        view = nullptr;
    if (view && view != fFocusView && view->AcceptsFocus() && view->IsEnabled()) {
        fFocusView = view;
        if (!view->HasFocus())
            PF_View::GainFocus(view);
    }
    gGlobalFocusView = fFocusView;
    return fFocusView;
}

PF_View* PF_Layer::FocusFromKeyboard(PF_View* view)
{
    if (view && view->HasFocus())
        SetFocus(nullptr);
    const bool advancing = PF_View::fDoingFocusAdvancement;
    PF_View::fDoingFocusAdvancement = true;
    PF_View* focus = SetFocus(view);
    PF_View::fDoingFocusAdvancement = advancing;
    return focus;
}

bool PF_Layer::TabAdvance() { return false; }
bool PF_Layer::IsModal() { return true; }
bool PF_Layer::HasOwner() { return false; }
unsigned int PF_Layer::PopupWindowKind() const { return 5; }
