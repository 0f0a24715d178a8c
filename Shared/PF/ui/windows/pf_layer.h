#pragma once
#include "pf_platformimage.h"
#include "pf_handler.h"
#include "pf_point.h"
#include "pf_rect.h"

#include <memory>
#include <vector>

class PF_Cursor;
class PF_DockingView;
class PF_Graphics;
class PF_MenuBar;
class PF_Message;
class PF_StringList;
class PF_View;
class PF_Wnd;

// One content plane of a window: top-level views, the offscreen image they
// draw in (interface size times the window's pixel scale, 32-bit a, r, g, b)
// and the one drawing context they share. The layer routes the window's
// pointer events (in layer coordinates) to its views, keeps the keyboard
// focus and copies image areas to the window. Main thread only.
class PF_Layer : public PF_Handler {
public:
    explicit PF_Layer(unsigned int followFlags = 0);
    ~PF_Layer() override;
    PF_Layer(const PF_Layer&) = delete;
    PF_Layer& operator=(const PF_Layer&) = delete;

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;
    void HandleMessage(PF_Message* message) override;  // to the window
    // Whether Clone makes a copy; a plain layer makes none (null).
    virtual bool IsClonable() const { return false; }
    virtual PF_Layer* Clone() const { return nullptr; }  // caller owns

    // --- Tree and geometry ---
    virtual void AddChild(PF_View* view);  // takes ownership
    virtual void RemoveChild(PF_View* view);
    // A view is taken out of this layer's tree, at any depth, and may be
    // deleted next: a layer that keeps pointers into its tree drops those
    // that lie inside it. The base keeps none.
    virtual void ViewLeaves(PF_View*) {}
    const std::vector<PF_View*>& Views() const { return fViews; }
    const PF_Rect& Frame() const { return fFrame; }  // window coordinates
    int Width() const { return fFrame.right - fFrame.left + 1; }
    int Height() const { return fFrame.bottom - fFrame.top + 1; }
    unsigned int FollowFlags() const { return fFollowFlags; }
    void SetShape(int width, int height);
    void SetLocation(int x, int y);
    virtual void OnResize(PF_Point oldSize, PF_Point newSize);
    virtual void DoLayout();
    // A panel arrives in or leaves the layer; the window that docks panels
    // makes room for them. The base does nothing.
    virtual void DockView(PF_DockingView* view);
    virtual void UndockView(PF_DockingView* view);
    virtual void AttachedToWindow();
    virtual void DetachedFromWindow();
    bool IsAttached() const { return fAttached; }
    PF_Wnd* Window() const { return fWindow; }
    void SetWindow(PF_Wnd* window) { fWindow = window; }  // by the window
    int PixelScale() const;

    // --- Drawing ---
    const PF_image& Image() const { return fImage; }
    PF_Graphics* LayerGraphics();
    virtual void Refresh(PF_Rect r);     // shows r (layer coordinates) of the image in the window
    virtual void RefreshNow(PF_Rect r);  // the same, displayed before it returns
    virtual void OnDraw(PF_Rect r);
    virtual void InitBackground();
    // The image made again for the window's pixel scale, cleared to the window
    // background, and the views' backgrounds captured from it.
    void RemakeImage();

    // --- Pointer ---
    virtual void OnMouseDown(PF_Point where, int button, unsigned int modifiers, PF_Message* details);
    virtual void OnMouseDownOutside(PF_Point where, int button, unsigned int modifiers, PF_Message* details);
    virtual void OnMouseMove(PF_Point where, unsigned int modifiers, PF_Message* details);
    virtual void OnMouseUp(PF_Point where, int button, unsigned int modifiers, PF_Message* details);
    virtual void OnMouseWheel(float distance, PF_Point where, unsigned int modifiers, PF_Message* details);
    virtual void OnGestureMagnification(float amount, PF_Point where, unsigned int modifiers, PF_Message* details);
    virtual void OnGestureSmartMagnify(PF_Point where, unsigned int modifiers, PF_Message* details);
    virtual void OnGestureRotation(float degrees, PF_Point where, unsigned int modifiers, PF_Message* details);
    virtual void OnMouseExitedWnd();
    virtual bool AcceptsPointerEvents(PF_Point where);
    virtual void OnFileDrop(PF_StringList& paths, PF_Point where, unsigned int modifiers);
    virtual void OnMessageDrop(PF_Message* message, PF_Point where, unsigned int modifiers);
    void SetMouseMovedView(PF_View* view);
    PF_View* MouseMovedView() const { return fMouseMovedView; }
    void ApplyCursor(PF_Cursor* cursor);

    // --- Keys and focus ---
    virtual void OnKeyDown(int key, unsigned int modifiers, int plainKey);
    virtual void OnKeyUp(int key, unsigned int modifiers, int plainKey);
    PF_View* SetFocus(PF_View* view);
    // The focus as Tab hands it: a number field, which a click or a plain
    // SetFocus passes over, takes it too, its whole text selected even when
    // it held the focus already.
    PF_View* FocusFromKeyboard(PF_View* view);
    PF_View* FocusView() const { return fFocusView; }
    void SetFocusView(PF_View* view) { fFocusView = view; }  // the bare field, for the focus steps
    virtual bool TabAdvance();
    // Whether a key, with its modifiers, has a taker here: Tab that cycles the
    // focus, or a view holding the focus (for Return, one that uses Return).
    virtual bool TakesKey(int key, unsigned int modifiers);

    virtual bool IsModal();
    virtual bool HasOwner();
    // The kind of window a pop-up layer gets when it is not titled: 5, or 11 for
    // a tip (a window that never takes the focus).
    virtual unsigned int PopupWindowKind() const;

    // --- Menu bar ---
    // Places the menu bar view (not owned) at the top of the layer; callers add
    // it as a top-level view as well. Attaching a layer with a menu bar makes
    // its menus the application's main menu, whose commands come to this layer.
    void AddMenuBar(PF_MenuBar* menuBar);
    PF_MenuBar* MenuBar() const { return fMenuBar; }
    // The menu bar's items changed: the application's main menu is built again
    // when it comes from this layer.
    void RebuildMainMenu();
    // While one lives, rebuilds of the main menu wait; the last to go builds
    // it once. A command that opens and closes many listed windows holds
    // them, so the native menu bar is not made anew for each window.
    class MenuRebuildHold {
    public:
        MenuRebuildHold();
        ~MenuRebuildHold();
        MenuRebuildHold(const MenuRebuildHold&) = delete;
        MenuRebuildHold& operator=(const MenuRebuildHold&) = delete;
    };
    // Before a menu shows or a key equivalent is looked up: set the items'
    // enabled and check-mark flags. The base does nothing.
    virtual void UpdateMenus();
    virtual void OpenedMenu();
    virtual void ClosedMenu();
    // A pop-up layer lives in a window of its own, put there by its owner window.
    bool HasOwnWindow() const { return fOwnWindow; }
    PF_Wnd* OwnerWindow() const { return fOwnerWindow; }
    PF_Point HomeLocation() const { return fHomeLocation; }
    void SetOwnWindow(PF_Wnd* owner, PF_Point home)  // by the owner window; null clears
    {
        fOwnWindow = owner != nullptr;
        fOwnerWindow = owner;
        fHomeLocation = home;
    }

private:
    // The view that holds the press, else the first top-level view under
    // `where` (its cursor applied); null over none.
    PF_View* WheelTarget(PF_Point where);
    using KeyHandler = void (PF_View::*)(int key, unsigned int modifiers, int plainKey);
    void DeliverKey(int key, unsigned int modifiers, int plainKey, KeyHandler handler);
    PF_View* ViewAt(PF_Point where) const;
    template <typename Visit> bool ForEachStayingView(Visit visit);
    void AllocateImage();
    void CopyToWindow(PF_Rect r);  // layer coordinates
    void CycleFocus(bool backward);
    PF_View* MoveFocusOn(bool backward, PF_View* refused);  // the view given the focus, or null
    PF_View* NextFocus(bool backward);   // after the focus, up to the end of the views
    PF_View* FirstFocus(bool backward);  // from the start of the views
    void DropFocus();
    void LayOutUnderMenuBar();
    void PlatformBuildMainMenu();  // the toolkit side (pf_layer_qt.cpp)

    bool fAttached = false;
    bool fOwnWindow = false;
    PF_Wnd* fWindow = nullptr;
    PF_Wnd* fOwnerWindow = nullptr;
    PF_Point fHomeLocation;
    PF_Rect fFrame {0, 0, 31, 31};
    unsigned int fFollowFlags;
    PF_PlatformImage fImage;  // no alpha
    std::unique_ptr<PF_Graphics> fGraphics;
    std::vector<PF_View*> fViews;  // owned
    PF_View* fMouseDownView = nullptr;
    PF_View* fMouseMovedView = nullptr;
    PF_View* fFocusView = nullptr;
    PF_MenuBar* fMenuBar = nullptr;
};

// The layer whose menu bar forms the application's main menu, and that menu
// bar; null when there is none. Main thread.
extern PF_Layer* gMenuLayer;
extern PF_MenuBar* gMenuBar;
