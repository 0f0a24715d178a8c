/*
 * Keeps a tree of views, places them, and carries drawing, pointer events and keyboard focus
 * through it. Frames are relative to the parent, and the root's to its layer; LayerFrame adds them
 * up. The pointer methods with a leading underscore go down the tree to the view concerned, whose
 * plain handlers then pass presses, moves and releases back up to the parents. fMouseTarget ties a
 * press to the view that gets its moves and release. Handlers may rebuild or delete views, so the
 * walks hold a PF_DeletionWatch and check it before touching a view again.
 */
#include "pf_view.h"

#include "pf_tooltip.h"

#include "pf_deletionwatch.h"
#include "pf_graphics.h"
#include "pf_layer.h"
#include "pf_message.h"
#include "pf_stringlist.h"
#include "pf_wnd.h"

#include <algorithm>
#include <cstring>
#include <utility>

// Not owned. The destructor and the focus steps of a press clear it through ClearGlobalFocusIf, so
// that it does not outlive the view it points to.
PF_View* gGlobalFocusView = nullptr;
bool PF_View::fDoingFocusAdvancement = false;

namespace {

// Scripts may ask for any int as a width, height or layout offset; far
// beyond any screen (and MaxSize) lengths and positions stop, so frames,
// resizes and the sums of nested frames do not overflow.
constexpr int kLongestSpan = 1 << 20;

// Negative lengths pass through, because a view squeezed by its parent keeps a negative size until
// the parent grows again.
int BoundedLength(int length)
{
    return std::clamp(length, -kLongestSpan, kLongestSpan);
}

// With left and width both at most 1048576, the right edge stays below 2097152, far inside the
// range of an int.
int BoundedPosition(int position)
{
    return std::clamp(position, -kLongestSpan, kLongestSpan);
}

void Normalise(PF_Rect& r)
{
    if (r.right < r.left)
        std::swap(r.left, r.right);
    if (r.bottom < r.top)
        std::swap(r.top, r.bottom);
}

// Clips r to (0, 0, right, bottom); false when nothing is left. Bounds with
// no area (a view shrunk to nothing) keep nothing: turned round, they would
// clip to a strip beside the view.
bool ClipToBounds(PF_Rect& r, int right, int bottom)
{
    // right and bottom are the last coordinates inside, not sizes: (-5, 3, 20, 40) against 9 and
    // 29 becomes (0, 3, 9, 29). The rectangle is turned the right way round even when the answer
    // is false.
    Normalise(r);
    if (right < 0 || bottom < 0 || r.right < 0 || r.bottom < 0 || r.left > right || r.top > bottom)
        return false;
    r.Set(std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, right), std::min(r.bottom, bottom));
    return true;
}

// Whether view is tree or lies inside it.
bool IsWithin(const PF_View* view, const PF_View* tree)
{
    for (; view; view = view->Parent()) {
        if (view == tree)
            return true;
    }
    return false;
}

}  // namespace

PF_View::PF_View(unsigned int followFlags) : fFollowFlags(followFlags)
{
    fChildren.reserve(4);
}

PF_View::~PF_View()
{
    // The watches are told first, so that code further up the call stack finds the view gone. The
    // children belong to the view and go with it. The destructor does not take the view out of its
    // parent's list: RemoveChild has to come before a delete.
    PF_DeletionWatch::ObjectGoes(this);
    ClearGlobalFocusIf(this);
    fMouseTarget = nullptr;
    for (PF_View* child : fChildren)
        delete child;
}

// A field's focus loss commits its text, which may rebuild or close its
// panel: a child taken out meanwhile, or deleted with it, is passed over, and
// the walk ends once this view has gone. False when it has.
template <typename Visit> bool PF_View::ForEachStayingChild(Visit visit)
{
    const PF_DeletionWatch self(this);
    // The walk runs over a copy, because a visit may change fChildren and invalidate its
    // iterators. Children added meanwhile are not visited, and one taken out is found missing by
    // its address, without being touched.
    const std::vector<PF_View*> children = fChildren;
    for (PF_View* child : children) {
        if (self.Gone())
            return false;
        if (std::find(fChildren.begin(), fChildren.end(), child) != fChildren.end())
            visit(child);
    }
    return !self.Gone();
}

const char* PF_View::ClassName() const { return "PF_View"; }

bool PF_View::IsSubClassOf(const char* name) const
{
    return (name && strcmp(name, "PF_View") == 0) || PF_Handler::IsSubClassOf(name);
}

void PF_View::HandleMessage(PF_Message* message)
{
    // Goes up parent by parent, and from the root to its layer; with neither, the message ends
    // here.
    if (fParent)
        fParent->HandleMessage(message);
    else if (fLayer)
        fLayer->HandleMessage(message);
}

// --- Geometry ---

void PF_View::MoveTo(int left, int top)
{
    left = BoundedPosition(left);
    top = BoundedPosition(top);
    fFrame.Set(left, top, left + Width() - 1, top + Height() - 1);
}

void PF_View::SetShapeEventless(int width, int height)
{
    width = BoundedLength(width);
    height = BoundedLength(height);
    // Edges are inclusive, so a width of 0 puts right at left - 1.
    fFrame.right = fFrame.left + width - 1;
    fFrame.bottom = fFrame.top + height - 1;
    // A negative preferred size means not set yet: the first size given becomes the preferred one,
    // and later sizes leave it alone.
    if (fPreferredSize.x < 0)
        fPreferredSize.x = width;
    if (fPreferredSize.y < 0)
        fPreferredSize.y = height;
}

// Parent, layer, children, focus and held buttons are left out, as they belong to the view's place
// in its tree and not to its settings.
void PF_View::CopyViewState(const PF_View& other)
{
    if (&other == this)
        return;
    fFrame = other.fFrame;
    fPreferredSize = other.fPreferredSize;
    fFollowFlags = other.fFollowFlags;
    fEnabled = other.fEnabled;
    fToolTipText = other.fToolTipText;
    fToolTipDelay = other.fToolTipDelay;
    // The tool tip is owned by its view, so the copy gets one of its own; the cursor is a bare
    // pointer that both views then share.
    fToolTip.reset(other.fToolTip ? other.fToolTip->Clone() : nullptr);
    fCursor = other.fCursor;
    fLayoutAlignment = other.fLayoutAlignment;
    fLayoutOffset = other.fLayoutOffset;
    fFlexible = other.fFlexible;
    fSplit = other.fSplit;
}

PF_View* PF_View::Clone()
{
    // Makes a plain view whatever the object is, so a derived class has to override this to keep
    // its type. The clone has no parent and belongs to the caller.
    auto* clone = new PF_View(fFollowFlags);
    clone->CopyViewState(*this);
    clone->CloneChildrenFrom(*this);
    return clone;
}

void PF_View::CloneChildrenFrom(const PF_View& other)
{
    if (&other == this)
        return;
    while (!fChildren.empty()) {
        PF_View* child = fChildren.back();
        // Taken out before it is deleted, so that the focus, the layer and fMouseTarget let go of
        // it while it still exists.
        RemoveChild(child);
        delete child;
    }
    // The plain view's AddChild: a container's own would reset the clones' layout options.
    for (PF_View* child : other.fChildren)
        PF_View::AddChild(child->Clone());
}

void PF_View::SetShape(int width, int height)
{
    width = BoundedLength(width);
    height = BoundedLength(height);
    // Taken before the frame changes: OnResize works from the difference between the old and new
    // sizes. The lengths are bounded first so that OnResize hears the size the frame really got.
    const PF_Point oldSize(Width(), Height());
    SetShapeEventless(width, height);
    OnFrameChange();
    OnResize(oldSize, PF_Point(width, height));
}

void PF_View::SetShapeForced(int width, int height)
{
    // Marks the preferred size as unset, so that the forced size takes its place and PreferredSize
    // already answers it while OnResize runs.
    fPreferredSize = PF_Point(-1, -1);
    SetShape(width, height);
    // A control that skips a resize to its present size must still keep the
    // forced size as its preferred one, bounded as the frame is.
    fPreferredSize = PF_Point(BoundedLength(width), BoundedLength(height));
}

// SetShape does not hold a view to its minimum or maximum; a container that cares has to ask for
// them, as the split view does.
PF_Point PF_View::MinSize() { return PF_Point(1, 1); }
PF_Point PF_View::PreferredSize() { return fPreferredSize; }
PF_Point PF_View::MaxSize() { return PF_Point(64000, 64000); }

void PF_View::OnResize(PF_Point oldSize, PF_Point newSize)
{
    const int dx = newSize.x - oldSize.x;
    const int dy = newSize.y - oldSize.y;
    for (PF_View* child : fChildren) {
        PF_Rect r = child->fFrame;
        const unsigned flags = child->fFollowFlags;
        // For a parent growing from 200 to 250, a child on 150 to 189 moves to 200 to 239 if it
        // follows the right edge alone, stretches to 150 to 239 if it follows both, and stays put
        // if it follows neither.
        if (flags & FOLLOW_RIGHT) {
            r.right += dx;
            if (!(flags & FOLLOW_LEFT))
                r.left += dx;
        }
        if (flags & FOLLOW_BOTTOM) {
            r.bottom += dy;
            if (!(flags & FOLLOW_TOP))
                r.top += dy;
        }
        child->MoveTo(r.left, r.top);
        child->OnFrameChange();
        // A child 30 wide that follows both edges gets a width of -20 when the parent shrinks by
        // 50. Keeping that value, and not 0, gives it back its 30 when the parent grows again.
        child->SetShape(r.right - r.left + 1, r.bottom - r.top + 1);
    }
}

void PF_View::OnFrameChange()
{
    for (PF_View* child : fChildren)
        child->OnFrameChange();
}

void PF_View::DoLayout()
{
    // Children settle first, because their preferred sizes decide this view's own. A leaf takes
    // its preferred size, a view with one child wraps itself around it, and one with several
    // children is left as it is.
    for (PF_View* child : fChildren)
        child->DoLayout();
    if (fChildren.empty()) {
        const PF_Point size = PreferredSize();
        SetShapeEventless(size.x, size.y);
    } else if (fChildren.size() == 1) {
        PF_View* child = fChildren.front();
        child->MoveTo(0, 0);
        child->OnFrameChange();
        const PF_Point size = child->PreferredSize();
        child->SetShape(size.x, size.y);
        // Without events: OnResize would shift or stretch the child that has just been laid out.
        SetShapeEventless(size.x, size.y);
    }
}

void PF_View::DoReLayout()
{
    for (PF_View* child : fChildren)
        child->DoReLayout();
}

PF_Rect PF_View::LayerFrame() const
{
    PF_Rect frame = fFrame;
    if (fParent) {
        // Worked out afresh up the tree at each call, so a moved parent needs no update below it:
        // a view at 10 in a parent at 100 is at 110 in the layer.
        const PF_Rect parent = fParent->LayerFrame();
        frame.Set(frame.left + parent.left, frame.top + parent.top, frame.right + parent.left,
                  frame.bottom + parent.top);
    }
    return frame;
}

PF_Rect PF_View::LayerFrameWithPixelScaling() const
{
    const PF_Rect f = LayerFrame();
    const int s = PixelScale();
    // Inclusive edges scale through the pixel after them: at a scale of 2, 3 to 5 becomes 6 to 2 *
    // 6 - 1 = 11, which is twice three pixels.
    return PF_Rect(f.left * s, f.top * s, s * (f.right + 1) - 1, s * (f.bottom + 1) - 1);
}

void PF_View::ViewToLayer(PF_Point& point) const
{
    // Without a layer the point stays as it is, here and in LayerToView.
    if (!Layer())
        return;
    const PF_Rect f = LayerFrame();
    point = PF_Point(point.x + f.left, point.y + f.top);
}

void PF_View::LayerToView(PF_Point& point) const
{
    if (!Layer())
        return;
    const PF_Rect f = LayerFrame();
    point = PF_Point(point.x - f.left, point.y - f.top);
}

void PF_View::ViewToWnd(PF_Rect& rect) const
{
    const PF_Layer* layer = Layer();
    if (!layer)
        return;
    const PF_Rect f = LayerFrame();
    const int dx = f.left + layer->Frame().left, dy = f.top + layer->Frame().top;
    rect.Set(rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy);
}

void PF_View::WndToView(PF_Rect& rect) const
{
    const PF_Layer* layer = Layer();
    if (!layer)
        return;
    const PF_Rect f = LayerFrame();
    const int dx = f.left + layer->Frame().left, dy = f.top + layer->Frame().top;
    rect.Set(rect.left - dx, rect.top - dy, rect.right - dx, rect.bottom - dy);
}

bool PF_View::ClipToLayer(PF_Rect& r) const
{
    // Takes r in view coordinates and leaves it in the layer's, cut by each ancestor on the way. A
    // view 50 wide at 80, in a parent 100 wide at 10, goes from 0 to 49 to 80 to 129, is cut to 80
    // to 99 and ends as 90 to 109. Without a layer the ancestors alone cut it.
    if (!ClipToBounds(r, Width() - 1, Height() - 1))
        return false;
    r.Set(r.left + fFrame.left, r.top + fFrame.top, r.right + fFrame.left, r.bottom + fFrame.top);
    if (fParent)
        return fParent->ClipToLayer(r);
    if (!fLayer)
        return true;
    return ClipToBounds(r, fLayer->Width() - 1, fLayer->Height() - 1);
}

int PF_View::PixelScale() const
{
    const PF_Layer* layer = Layer();
    return layer ? layer->PixelScale() : 1;
}

// --- Tree ---

PF_Layer* PF_View::Layer() const
{
    const PF_View* view = this;
    // A view below the root usually has no layer pointer of its own, so the nearest one above it
    // counts.
    while (view->fParent && !view->fLayer)
        view = view->fParent;
    return view->fLayer;
}

void PF_View::AddChild(PF_View* child)
{
    if (!child)
        return;
    // The view owns the child from here on. Nothing looks for an earlier parent or a second entry,
    // so the child has to be out of its former tree first. The parent is set before
    // AttachedToWindow because the child finds its layer through it.
    fChildren.push_back(child);
    child->fParent = this;
    const PF_Layer* layer = Layer();
    if (layer && layer->Window())
        child->AttachedToWindow();
}

// The child stays linked until the last step, so that its focus and detach handlers can still
// reach the parent and layer. Afterwards it belongs to the caller, who may delete it or add it
// elsewhere.
void PF_View::RemoveChild(PF_View* child)
{
    if (!child)
        return;
    // The last move the view left hears, a panel that leaves waiting for its
    // workers as it serves events, and a field committing its text as it
    // loses the focus may each close this view, the child or the layer.
    const PF_DeletionWatch self(this), removed(child);
    const auto gone = [&] { return self.Gone() || removed.Gone(); };
    if (PF_Layer* layer = Layer()) {
        // A field that gave back the focus a press gave it stays the layer's
        // focus view without the flag, which the focus steps below go by.
        if (IsWithin(layer->FocusView(), child))
            layer->SetFocusView(nullptr);
        if (IsWithin(layer->MouseMovedView(), child))
            layer->SetMouseMovedView(nullptr);
        if (gone())
            return;
        // The layer is looked up again because the handlers above may have moved this view to
        // another one or taken it out of the tree.
        if (Layer() == layer && layer->Window()) {
            child->DetachedFromWindow();
            if (gone())
                return;
        }
        if (Layer() == layer && child->fParent == this)
            layer->ViewLeaves(child);
    }
    if (fMouseTarget == child)
        fMouseTarget = nullptr;
    if (child->fFocus)
        LoseFocus(child);
    if (!removed.Gone())
        child->DefocusChildren();
    if (!self.Gone() && !removed.Gone())
        _RemoveView(child);
}

void PF_View::_RemoveView(PF_View* child)
{
    const auto found = std::find(fChildren.begin(), fChildren.end(), child);
    // A handler may have taken the child out already; its parent is then no longer this view's to
    // clear.
    if (found == fChildren.end())
        return;
    fChildren.erase(found);
    child->fParent = nullptr;
    child->fLayer = nullptr;
}

void PF_View::AttachedToWindow()
{
    ForEachStayingChild([](PF_View* child) { child->AttachedToWindow(); });
}

// A panel that leaves waits for its workers, serving events meanwhile, which
// may rebuild or close the views around it.
void PF_View::DetachedFromWindow()
{
    if (fToolTip)
        fToolTip->LeaveWindow();
    ForEachStayingChild([](PF_View* child) { child->DetachedFromWindow(); });
}

// --- Drawing ---

PF_image* PF_View::ViewImage()
{
    PF_Layer* layer = Layer();
    PF_Rect r(0, 0, Width() - 1, Height() - 1);
    if (!layer || !ClipToLayer(r))
        return nullptr;
    const int s = layer->PixelScale();
    if (s > 1)
        r = PF_Rect(r.left * s, r.top * s, s * (r.right + 1) - 1, s * (r.bottom + 1) - 1);
    const PF_image& image = layer->Image();
    // A copy of the layer's image record whose pixel pointer is moved to the view's visible
    // corner: drawing into it draws into the layer. With 4000 bytes a row and 4 a pixel, row 10
    // and column 20 start 40080 bytes in. The record is a member, so the next call overwrites it.
    fViewImage = image;
    fViewImage.fHiRes = nullptr;
    if (!image.fPixels || !ClipToBounds(r, image.fWidth - 1, image.fHeight - 1))
        return nullptr;
    fViewImage.fPixels = image.fPixels + static_cast<ptrdiff_t>(image.fRowBytes) * r.top +
                         static_cast<ptrdiff_t>(image.fBytesPerPixel) * r.left;
    fViewImage.fWidth = r.right - r.left + 1;
    fViewImage.fHeight = r.bottom - r.top + 1;
    return &fViewImage;
}

PF_Graphics* PF_View::ViewGraphics()
{
    PF_Layer* layer = Layer();
    if (!layer)
        return nullptr;
    PF_image* image = ViewImage();
    if (!image)
        return nullptr;
    // The layer lends one graphics object to its views, so what this returns holds until another
    // view asks for its own. Fetch it again after calling children that draw.
    PF_Graphics* g = layer->LayerGraphics();
    if (!g || g->AttachToImage(image) != 0)
        return nullptr;
    PF_Rect visible(0, 0, Width() - 1, Height() - 1);
    if (!ClipToLayer(visible))
        return nullptr;
    const PF_Rect lf = LayerFrame();
    g->SetViewMode(1);
    // The image starts at the visible part, so a clipped view needs its coordinates shifted back:
    // a view at -30 in the layer, visible from 0, gets an offset of -30, and its column 30 lands
    // in the image's first column.
    g->SetViewOffset(static_cast<float>(lf.left - visible.left), static_cast<float>(lf.top - visible.top));
    g->SetViewPixelScaling(layer->PixelScale());
    g->ResetTransformMatrix();
    g->BeginDraw();
    return g;
}

void PF_View::Refresh()
{
    if (PF_Layer* layer = Layer())
        layer->Refresh(LayerFrame());
}

void PF_View::Refresh(PF_Rect r)
{
    if (PF_Layer* layer = Layer()) {
        const PF_Rect f = LayerFrame();
        layer->Refresh(PF_Rect(r.left + f.left, r.top + f.top, r.right + f.left, r.bottom + f.top));
    }
}

void PF_View::RefreshNow()
{
    if (PF_Layer* layer = Layer())
        layer->RefreshNow(LayerFrame());
}

void PF_View::RefreshNow(PF_Rect r)
{
    if (PF_Layer* layer = Layer()) {
        const PF_Rect f = LayerFrame();
        layer->RefreshNow(PF_Rect(r.left + f.left, r.top + f.top, r.right + f.left, r.bottom + f.top));
    }
}

// A canvas draws its pass here, and the tool drawing over it may close the
// canvas or rebuild the panel around it.
void PF_View::OnDraw()
{
    ForEachStayingChild([](PF_View* child) { child->OnDraw(); });
}

void PF_View::InitBackground()
{
    ForEachStayingChild([](PF_View* child) { child->InitBackground(); });
}

bool PF_View::BlitMyself() { return false; }

// --- Pointer ---

PF_View* PF_View::ChildAt(PF_Point where) const
{
    // Where children overlap, the one added first gets the pointer.
    for (PF_View* child : fChildren) {
        if (child->fFrame.Contains(where))
            return child;
    }
    return nullptr;
}

// Buttons other than 1, 2 and 4 have no flag: they reach the handlers but do not keep the press
// tied to its view.
bool* PF_View::HeldFlag(int button)
{
    switch (button) {
    case 1:
        return &fButton1Down;
    case 2:
        return &fButton2Down;
    case 4:
        return &fButton4Down;
    default:
        return nullptr;
    }
}

// The focus steps run the views' OnFocus, where a field that commits its
// text may rebuild or close the panel: the press ends with the view it was
// going to, or with this view, once either has left the tree.
void PF_View::_OnMouseDown(PF_Point where, int button, unsigned int modifiers, PF_Message* details)
{
    PF_Layer* layer = Layer();
    // With no button held a new press begins and picks its target afresh; a second button pressed
    // during the first goes to the same target.
    if (!AnyButtonHeld())
        fMouseTarget = nullptr;
    if (bool* held = HeldFlag(button))
        *held = true;
    const PF_DeletionWatch self(this);
    if (!fMouseTarget) {
        fMouseTarget = ChildAt(where);
        if (!fMouseTarget) {
            fMouseTarget = this;
            PF_View* focus = layer ? layer->FocusView() : nullptr;
            // A press beside the children takes the focus from whichever other view has it, so a
            // text field commits when its panel is clicked.
            if (focus && focus != this) {
                ClearGlobalFocusIf(focus);
                LoseFocus(focus);
                if (self.Gone() || Layer() != layer)
                    return;
                layer->SetFocusView(nullptr);
            }
            OnMouseDown(where, button, modifiers, details);
            return;
        }
    }
    PF_View* target = fMouseTarget;
    // RemoveChild clears fMouseTarget for a child it takes out, so comparing it with the target
    // shows that the child has left without touching the child, which may be deleted.
    const auto pressGone = [&] { return self.Gone() || fMouseTarget != target || Layer() != layer; };
    if (layer) {
        PF_View* before = layer->FocusView();
        // The old view gives up the focus before the new one gains it, and keeps it if the target
        // takes none.
        if (before && before != target && target->AcceptsFocus()) {
            ClearGlobalFocusIf(before);
            LoseFocus(before);
            if (pressGone())
                return;
            layer->SetFocusView(nullptr);
        }
        if (layer->FocusView() != target && target->AcceptsFocus() && target->fEnabled) {
            ClearGlobalFocusIf(layer->FocusView());
            GainFocus(target);
            if (pressGone())
                return;
            layer->SetFocusView(target);
        }
        const bool takesFocusAway = target == this || target->IsSubClassOf("PF_Table");
        if (takesFocusAway && before && layer->FocusView() != target && layer->FocusView() == before) {
            ClearGlobalFocusIf(before);
            LoseFocus(before);
            if (pressGone())
                return;
            layer->SetFocusView(nullptr);
        }
    }
    // Measured through the layer, after the focus steps, in case their handlers moved the views:
    // with this view at 100 and the target at 130, x = 45 becomes 15.
    const PF_Rect mine = LayerFrame(), its = target->LayerFrame();
    const PF_Point inTarget(where.x + mine.left - its.left, where.y + mine.top - its.top);
    if (target == this)
        OnMouseDown(inTarget, button, modifiers, details);
    else
        target->_OnMouseDown(inTarget, button, modifiers, details);
}

void PF_View::_OnMouseMove(PF_Point where, unsigned int modifiers, PF_Message* details)
{
    PF_Layer* layer = Layer();
    // The last move the layer gives the view the pointer left may close this one.
    const PF_DeletionWatch self(this);
    if (fMouseTarget == this) {
        if (layer)
            layer->SetMouseMovedView(this);
        if (!self.Gone())
            OnMouseMove(where, modifiers, details);
        return;
    }
    // While a button is held, its view gets the moves even when the pointer is outside it, so the
    // coordinates may be negative or beyond its size.
    if (fMouseTarget) {
        fMouseTarget->_OnMouseMove(where - Origin(fMouseTarget->fFrame), modifiers, details);
        return;
    }
    if (PF_View* child = ChildAt(where)) {
        // Applied on the way down, so the cursor of a view deeper in the tree replaces that of the
        // one around it.
        if (child->fCursor && layer)
            layer->ApplyCursor(child->fCursor);
        child->_OnMouseMove(where - Origin(child->fFrame), modifiers, details);
        return;
    }
    if (layer)
        layer->SetMouseMovedView(this);
    if (self.Gone())
        return;
    _DisplayToolTipIfNeeded(where);
    OnMouseMove(where, modifiers, details);
}

void PF_View::_OnMouseUp(PF_Point where, int button, unsigned int modifiers, PF_Message* details)
{
    if (bool* held = HeldFlag(button))
        *held = false;
    // Kept before the clearing below, because the release of the last button still belongs to the
    // view that got the press.
    PF_View* target = fMouseTarget;
    if (!AnyButtonHeld())
        fMouseTarget = nullptr;
    if (target && target != this)
        target->_OnMouseUp(where - Origin(target->fFrame), button, modifiers, details);
    else
        OnMouseUp(where, button, modifiers, details);
}

template <typename Route, typename Own> void PF_View::RouteUnderPointer(PF_Point where, Route route, Own own)
{
    if (fMouseTarget == this) {
        own(this, where);
        return;
    }
    if (fMouseTarget) {
        // During a press the target alone gets the event. Otherwise, unlike a move, it goes to the
        // children under the pointer, overlapping ones included, and afterwards to this view's own
        // handler.
        route(fMouseTarget, where - Origin(fMouseTarget->fFrame));
        return;
    }
    PF_Layer* layer = Layer();
    // A handler may change the tree: a child taken out meanwhile, or deleted
    // with it, hears nothing, and nor does this view once it has gone.
    const PF_DeletionWatch self(this);
    const std::vector<PF_View*> children = fChildren;
    for (PF_View* child : children) {
        if (self.Gone())
            return;
        if (std::find(fChildren.begin(), fChildren.end(), child) == fChildren.end() ||
            !child->fFrame.Contains(where))
            continue;
        if (child->fCursor && layer)
            layer->ApplyCursor(child->fCursor);
        route(child, where - Origin(child->fFrame));
    }
    if (!self.Gone())
        own(this, where);
}

void PF_View::_OnMouseWheel(float distance, PF_Point where, unsigned int modifiers, PF_Message* details)
{
    RouteUnderPointer(
        where, [&](PF_View* view, PF_Point at) { view->_OnMouseWheel(distance, at, modifiers, details); },
        [&](PF_View* view, PF_Point at) { view->OnMouseWheel(distance, at, modifiers, details); });
}

void PF_View::_OnGestureMagnification(float amount, PF_Point where, unsigned int modifiers, PF_Message* details)
{
    RouteUnderPointer(
        where, [&](PF_View* view, PF_Point at) { view->_OnGestureMagnification(amount, at, modifiers, details); },
        [&](PF_View* view, PF_Point at) { view->OnGestureMagnification(amount, at, modifiers, details); });
}

void PF_View::_OnGestureRotation(float degrees, PF_Point where, unsigned int modifiers, PF_Message* details)
{
    RouteUnderPointer(
        where, [&](PF_View* view, PF_Point at) { view->_OnGestureRotation(degrees, at, modifiers, details); },
        [&](PF_View* view, PF_Point at) { view->OnGestureRotation(degrees, at, modifiers, details); });
}

void PF_View::_OnGestureSmartMagnify(PF_Point where, unsigned int modifiers, PF_Message* details)
{
    RouteUnderPointer(
        where, [&](PF_View* view, PF_Point at) { view->_OnGestureSmartMagnify(at, modifiers, details); },
        [&](PF_View* view, PF_Point at) { view->OnGestureSmartMagnify(at, modifiers, details); });
}

void PF_View::SetCursor(PF_Cursor* cursor)
{
    fCursor = cursor;
    PF_Layer* layer = Layer();
    PF_Wnd* window = layer ? layer->Window() : nullptr;
    if (!window)
        return;
    // From window to layer to view coordinates. A cursor set while the pointer is elsewhere is
    // just remembered, and _OnMouseMove applies it when the pointer comes over the view.
    const PF_Point at = window->LastMousePoint() - Origin(layer->Frame()) - Origin(LayerFrame());
    if (at.x < 0 || at.y < 0 || at.x > Width() - 1 || at.y > Height() - 1)
        return;
    window->SetViewCursor(cursor);
    window->ShowViewCursorNow();
}

void PF_View::SetToolTip(const char* text)
{
    fToolTipText = text;
    if (fToolTipText.IsEmpty())
        fToolTip.reset();
    else if (!fToolTip) {
        fToolTip = std::make_unique<PF_ToolTip>();
        // The delay may have been set while there was no tip to hold it. When the text changes
        // later, the tip object and its delay stay.
        fToolTip->fShowDelay = fToolTipDelay;
    }
}

void PF_View::SetToolTipDelay(float seconds)
{
    fToolTipDelay = seconds;
    if (fToolTip)
        fToolTip->fShowDelay = seconds;
}

void PF_View::_DisplayToolTipIfNeeded(PF_Point where)
{
    PF_Layer* layer = Layer();
    if (!fToolTip || AnyButtonHeld() || !layer || !layer->Window())
        return;
    PF_Rect point(where.x, where.y, where.x, where.y);
    ViewToWnd(point);
    fToolTip->Go(layer->Window(), PF_Point(point.left, point.top), fToolTipText.Buffer(), -1);
}

void PF_View::OnMouseDown(PF_Point where, int button, unsigned int modifiers, PF_Message* details)
{
    if (fToolTip)
        fToolTip->RemoveMe();
    // Handed up in the parent's coordinates: 5 in a view at 20 is 25 there. An override that does
    // not call this keeps the press from the parents.
    if (fParent)
        fParent->OnMouseDown(PF_Point(where.x + fFrame.left, where.y + fFrame.top), button, modifiers, details);
}

void PF_View::OnMouseMove(PF_Point where, unsigned int modifiers, PF_Message* details)
{
    if (!fParent)
        return;
    _DisplayToolTipIfNeeded(where);
    fParent->OnMouseMove(PF_Point(where.x + fFrame.left, where.y + fFrame.top), modifiers, details);
}

void PF_View::OnMouseUp(PF_Point where, int button, unsigned int modifiers, PF_Message* details)
{
    if (fParent)
        fParent->OnMouseUp(PF_Point(where.x + fFrame.left, where.y + fFrame.top), button, modifiers, details);
}

void PF_View::OnMouseWheel(float, PF_Point, unsigned int, PF_Message*) {}

bool PF_View::AcceptsPointerEvents(PF_Point where)
{
    // The deepest view under the point decides; a plain view with no child there says yes.
    PF_View* child = ChildAt(where);
    return child ? child->AcceptsPointerEvents(where - Origin(child->fFrame)) : true;
}

void PF_View::OnMouseExitedWnd()
{
    // What a child reports on the pointer's leaving may rebuild this panel.
    ForEachStayingChild([](PF_View* child) { child->OnMouseExitedWnd(); });
}

void PF_View::OnFileDrop(PF_StringList& paths, PF_Point where, unsigned int modifiers)
{
    // A drop goes to one child, the first that contains the point. A plain view with none there
    // ignores it.
    if (PF_View* child = ChildAt(where))
        child->OnFileDrop(paths, where - Origin(child->fFrame), modifiers);
}

void PF_View::OnMessageDrop(PF_Message* message, PF_Point where, unsigned int modifiers)
{
    if (PF_View* child = ChildAt(where))
        child->OnMessageDrop(message, where - Origin(child->fFrame), modifiers);
}

// --- Keys and focus ---

void PF_View::OnKeyDown(int, unsigned int, int) {}
void PF_View::OnKeyUp(int, unsigned int, int) {}
bool PF_View::AcceptsFocus() { return false; }
void PF_View::OnFocus(bool) {}
bool PF_View::AcceptsReturnKey() { return false; }
bool PF_View::IgnoreReturnKey() { return false; }
void PF_View::OnEnable(bool) {}

bool PF_View::ContainsFocus() const
{
    if (fFocus)
        return true;
    return std::any_of(fChildren.begin(), fChildren.end(), [](const PF_View* child) { return child->ContainsFocus(); });
}

// Finds the next view to take the focus without giving it. The search resumes at the child that
// holds the focus, children come before the view itself in both directions, and null tells the
// parent to go on with its next child. It does not wrap round.
PF_View* PF_View::AdvanceFocus(bool backward)
{
    const int n = static_cast<int>(fChildren.size());
    if (n > 0) {
        int i0 = backward ? n - 1 : 0;
        for (int i = 0; i < n; ++i) {
            if (fChildren[i]->ContainsFocus()) {
                i0 = i;
                break;
            }
        }
        const int step = backward ? -1 : 1;
        const int end = backward ? -1 : n;
        // A child that has the focus itself is stepped over; one that has it somewhere inside is
        // asked again, so that the search goes on within it. With A, B and C and the focus on B,
        // forward starts at C and backward at A.
        for (int i = fChildren[i0]->fFocus ? i0 + step : i0; i != end; i += step) {
            if (PF_View* next = fChildren[i]->AdvanceFocus(backward))
                return next;
        }
    }
    return fEnabled && AcceptsFocus() ? this : nullptr;
}

void PF_View::DefocusChildren()
{
    ForEachStayingChild([](PF_View* child) {
        // The child may be deleted as it loses the focus, and the check in the surrounding walk
        // comes too late for the call below.
        const PF_DeletionWatch watch(child);
        if (child->fFocus)
            LoseFocus(child);
        if (!watch.Gone())
            child->DefocusChildren();
    });
}

void PF_View::Enable(bool enable)
{
    if (!ForEachStayingChild([enable](PF_View* child) { child->Enable(enable); }))
        return;
    // Set before the focus goes, so that OnFocus already finds the view disabled. The children
    // have been switched by then, and OnEnable is called last, if the view is still there.
    fEnabled = enable;
    if (!enable && fFocus) {
        const PF_DeletionWatch self(this);
        LoseFocus(this);
        if (self.Gone())
            return;
    }
    OnEnable(fEnabled);
}

void PF_View::LoseFocus(PF_View* view)
{
    // A view that has stopped accepting the focus but still carries the flag has to lose it too.
    if (!view || !(view->AcceptsFocus() || view->fFocus))
        return;
    view->fFocus = false;
    PF_Layer* layer = view->Layer();
    if (layer && layer->FocusView() == view)
        layer->SetFocusView(nullptr);
    // Comes last: the flag and the layer are already cleared, so the handler sees the finished
    // state, and nothing touches the view after a handler that may delete it.
    view->OnFocus(false);
}

void PF_View::GainFocus(PF_View* view)
{
    if (!view || !view->AcceptsFocus())
        return;
    view->fFocus = true;
    bool value = true;
    if (PF_Layer* layer = view->Layer()) {
        const PF_DeletionWatch watch(view);
        layer->SetFocus(view);
        if (watch.Gone())
            return;
        // Telling the layer may have led a handler to take the focus away again, so OnFocus is
        // told what the flag says now and not what was asked for.
        value = view->fFocus;
    }
    view->OnFocus(value);
}

void PF_View::ClearGlobalFocusIf(PF_View* view)
{
    if (view && gGlobalFocusView == view)
        gGlobalFocusView = nullptr;
}
