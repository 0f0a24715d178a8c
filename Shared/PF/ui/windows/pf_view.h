#pragma once
#include "pf_handler.h"
#include "pf_image.h"
#include "pf_point.h"
#include "pf_rect.h"
#include "pf_string.h"

#include <memory>
#include <vector>

class PF_Cursor;
class PF_Graphics;
class PF_Layer;
class PF_ToolTip;
class PF_Message;
class PF_StringList;

enum : unsigned int { FOLLOW_LEFT = 1, FOLLOW_TOP = 2, FOLLOW_RIGHT = 4, FOLLOW_BOTTOM = 8 };

// A drawn element of the interface. Views form trees: a view owns its
// children; a view without a parent belongs to a layer. Frames are in the
// parent's (a top-level view's in the layer's) interface units, right and
// bottom inclusive. A view draws into its layer's offscreen image through
// ViewGraphics or ViewImage and then asks for its area to be shown (Refresh).
// Pointer events come down from the layer to the deepest view under the
// pointer; keys go to the focused view. Main thread only.
class PF_View : public PF_Handler {
public:
    explicit PF_View(unsigned int followFlags = 0);
    ~PF_View() override;
    PF_View(const PF_View&) = delete;
    PF_View& operator=(const PF_View&) = delete;

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;
    void HandleMessage(PF_Message* message) override;  // up to the parent, or the layer
    // A copy of the view's state and a clone of each child, outside any tree;
    // derived views return copies of their own kind. Caller owns.
    virtual PF_View* Clone();

    // --- Geometry ---
    const PF_Rect& Frame() const { return fFrame; }
    int Width() const { return fFrame.right - fFrame.left + 1; }
    int Height() const { return fFrame.bottom - fFrame.top + 1; }
    void MoveTo(int left, int top);  // keeps the size; no notification
    virtual void SetShape(int width, int height);
    virtual void SetShapeEventless(int width, int height);
    virtual void SetShapeForced(int width, int height);
    virtual PF_Point MinSize();
    virtual PF_Point PreferredSize();
    virtual PF_Point MaxSize();
    virtual void OnResize(PF_Point oldSize, PF_Point newSize);  // follow-flag resizing of the children
    virtual void OnFrameChange();
    virtual void DoLayout();
    virtual void DoReLayout();
    unsigned int FollowFlags() const { return fFollowFlags; }
    void SetFollowFlags(unsigned int flags) { fFollowFlags = flags; }
    PF_Rect LayerFrame() const;
    PF_Rect LayerFrameWithPixelScaling() const;
    void ViewToLayer(PF_Point& point) const;
    void LayerToView(PF_Point& point) const;
    void ViewToWnd(PF_Rect& rect) const;
    void WndToView(PF_Rect& rect) const;
    // r in view coordinates in, in layer coordinates out; false when nothing is left.
    bool ClipToLayer(PF_Rect& r) const;
    int PixelScale() const;

    // --- Tree ---
    virtual void AddChild(PF_View* child);     // takes ownership
    virtual void RemoveChild(PF_View* child);  // hands ownership back
    virtual void AttachedToWindow();
    virtual void DetachedFromWindow();
    PF_View* Parent() const { return fParent; }
    PF_Layer* Layer() const;  // the layer of the top-level view above
    const std::vector<PF_View*>& Children() const { return fChildren; }

    // --- Drawing ---
    PF_image* ViewImage();
    PF_Graphics* ViewGraphics();
    virtual void Refresh();
    virtual void Refresh(PF_Rect r);
    virtual void RefreshNow();
    virtual void RefreshNow(PF_Rect r);
    virtual void OnDraw();
    virtual void InitBackground();
    virtual bool BlitMyself();

    // --- Pointer: routing, then the handlers views override ---
    // A view that routes its own presses (the table) overrides these three.
    virtual void _OnMouseDown(PF_Point where, int button, unsigned int modifiers, PF_Message* details);
    virtual void _OnMouseMove(PF_Point where, unsigned int modifiers, PF_Message* details);
    virtual void _OnMouseUp(PF_Point where, int button, unsigned int modifiers, PF_Message* details);
    // The child (or the view itself) that receives the rest of a press.
    PF_View* MouseCaptureChild() const { return fMouseTarget; }
    void SetMouseCaptureChild(PF_View* view) { fMouseTarget = view; }
    void SetButtonHeld(int button, bool held)
    {
        if (bool* flag = HeldFlag(button))
            *flag = held;
    }
    // Wheels and gestures reach every view under the pointer, deepest first,
    // then each ancestor (or only the view that holds the press).
    void _OnMouseWheel(float distance, PF_Point where, unsigned int modifiers, PF_Message* details);
    void _OnGestureMagnification(float amount, PF_Point where, unsigned int modifiers, PF_Message* details);
    void _OnGestureRotation(float degrees, PF_Point where, unsigned int modifiers, PF_Message* details);
    void _OnGestureSmartMagnify(PF_Point where, unsigned int modifiers, PF_Message* details);
    virtual void OnMouseDown(PF_Point where, int button, unsigned int modifiers, PF_Message* details);
    virtual void OnMouseMove(PF_Point where, unsigned int modifiers, PF_Message* details);
    virtual void OnMouseUp(PF_Point where, int button, unsigned int modifiers, PF_Message* details);
    virtual void OnMouseWheel(float distance, PF_Point where, unsigned int modifiers, PF_Message* details);
    virtual bool AcceptsPointerEvents(PF_Point where);
    // Trackpad gestures over the view: a pinch (the change of scale), a turn
    // in degrees and a two-finger double tap. Views that navigate take them.
    virtual void OnGestureMagnification(float, PF_Point, unsigned int, PF_Message*) {}
    virtual void OnGestureRotation(float, PF_Point, unsigned int, PF_Message*) {}
    virtual void OnGestureSmartMagnify(PF_Point, unsigned int, PF_Message*) {}
    virtual void OnMouseExitedWnd();
    virtual void OnFileDrop(PF_StringList& paths, PF_Point where, unsigned int modifiers);
    virtual void OnMessageDrop(PF_Message* message, PF_Point where, unsigned int modifiers);
    // Applied at once when the window's last pointer position lies over the view.
    void SetCursor(PF_Cursor* cursor);
    PF_Cursor* Cursor() const { return fCursor; }
    // The first non-empty text makes the view's tip, an empty one deletes it.
    void SetToolTip(const char* text);
    const PF_String& ToolTip() const { return fToolTipText; }
    PF_ToolTip* ToolTipLayer() const { return fToolTip.get(); }
    // Seconds the pointer rests before the tip shows, for the tip object now
    // and for one made later.
    void SetToolTipDelay(float seconds);
    float ToolTipDelay() const { return fToolTipDelay; }
    // A pointer move at `where` (view coordinates) over a view with a tip.
    void _DisplayToolTipIfNeeded(PF_Point where);

    // --- Keys and focus ---
    virtual void OnKeyDown(int key, unsigned int modifiers, int plainKey);
    virtual void OnKeyUp(int key, unsigned int modifiers, int plainKey);
    virtual bool AcceptsFocus();
    virtual void OnFocus(bool hasFocus);
    virtual bool AcceptsReturnKey();
    virtual bool IgnoreReturnKey();
    bool HasFocus() const { return fFocus; }
    // A pointer button (1 primary, 2 secondary, 4 middle) pressed in this view is still down.
    bool IsButtonHeld(int button) const
    {
        return button == 1 ? fButton1Down : (button == 2 ? fButton2Down : (button == 4 && fButton4Down));
    }
    bool ContainsFocus() const;
    // The next view after the focus, in this view's tree, that takes it by Tab; null for none.
    virtual PF_View* AdvanceFocus(bool backward);
    void DefocusChildren();
    void Enable(bool enable);
    virtual void OnEnable(bool enabled);
    bool IsEnabled() const { return fEnabled; }

    // The top-left corner of a frame, to move points into it.
    static PF_Point Origin(const PF_Rect& frame) { return PF_Point(frame.left, frame.top); }

    // The focus steps shared by views and layers.
    static void LoseFocus(PF_View* view);
    static void GainFocus(PF_View* view);
    static void ClearGlobalFocusIf(PF_View* view);

    static bool fDoingFocusAdvancement;  // true while a layer cycles the focus with Tab

    // --- What a parent layout container reads ---
    virtual bool IsLayoutView() const { return false; }
    unsigned int LayoutAlignment() const { return fLayoutAlignment; }
    int LayoutOffset() const { return fLayoutOffset; }  // pixels across the parent's direction
    void SetLayoutOptions(unsigned int alignment, int offset)
    {
        fLayoutAlignment = alignment;
        fLayoutOffset = offset;
    }
    // A flexible view absorbs the room its row or column gains from the parent.
    bool IsFlexibleView() const { return fFlexible; }
    void SetIsFlexibleView(bool flexible) { fFlexible = flexible; }
    // A collapsible pane of a split view, which may be moved out of sight
    // when there is no room for it.
    bool IsSplitView() const { return fSplit; }
    void SetIsSplitView(bool split) { fSplit = split; }
    // Whether a mouse button pressed on this view is still held.
    bool IsMouseButtonHeld() const { return AnyButtonHeld(); }

protected:
    // The view's own state of another view: frame, preferred size, follow
    // flags, enabled state, tool tip, cursor and layout fields; not its
    // children, parent or focus. For the copies controls make of themselves.
    void CopyViewState(const PF_View& other);
    // Replaces the children by clones of the other view's, in order.
    void CloneChildrenFrom(const PF_View& other);

    PF_Rect fFrame {0, 0, 31, 31};
    PF_Point fPreferredSize {-1, -1};

private:
    // Hands a wheel or gesture to every child under `where` (in its
    // coordinates) and then to this view's own handler.
    template <typename Route, typename Own> void RouteUnderPointer(PF_Point where, Route route, Own own);
    template <typename Visit> bool ForEachStayingChild(Visit visit);
    friend class PF_Layer;
    PF_View* ChildAt(PF_Point where) const;  // first child whose frame holds the point
    bool* HeldFlag(int button);
    bool AnyButtonHeld() const { return fButton1Down || fButton2Down || fButton4Down; }
    void _RemoveView(PF_View* child);

    unsigned int fFollowFlags;
    PF_Layer* fLayer = nullptr;  // set on top-level views only
    PF_View* fParent = nullptr;
    bool fButton1Down = false, fButton4Down = false, fButton2Down = false;
    bool fFocus = false;
    bool fEnabled = true;
    std::vector<PF_View*> fChildren;  // owned
    PF_View* fMouseTarget = nullptr;
    PF_Cursor* fCursor = nullptr;
    PF_image fViewImage;
    PF_String fToolTipText;
    std::unique_ptr<PF_ToolTip> fToolTip;
    float fToolTipDelay = 0.75f;
    unsigned int fLayoutAlignment = 1;  // until a layout container sets it
    int fLayoutOffset = 0;
    bool fFlexible = false;
    bool fSplit = false;
};

// The view that holds the keyboard focus across every window.
extern PF_View* gGlobalFocusView;
