#pragma once
#include "pf_dragiteminfo.h"
#include "pf_handler.h"
#include "pf_point.h"
#include "pf_rect.h"
#include "pf_string.h"

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class PF_Cursor;
class PF_DragData;
class PF_Layer;
class PF_Message;
struct PF_ModalRun;
class PF_StringList;
class PF_View;
class PF_Wnd;

// A window timer's tick: the timer's handler and id.
using PF_WndTimerCallback = void (*)(PF_Handler* handler, unsigned int id);

// One repeating timer of a window.
struct PF_WndTimer {
    unsigned int fID = 0;  // at least 1, unique within the window
    float fSeconds = 0;
    PF_Handler* fHandler = nullptr;  // not owned
    int fWhat = 0;                   // sent to the handler when there is no callback
    PF_WndTimerCallback fCallback = nullptr;
};

// A top-level window over one toolkit window, whose content view shows the
// window's layers (up to 16, bottom to top) and hands it every pointer, key and
// close event. Frames and event points are in interface units; the layers'
// images are that times the pixel scale. Every event runs between BeginEvent
// and EndEvent; a close asked for during an event (CloseWhenIdle) happens when
// the outermost event returns, and the closing toolkit window deletes the
// PF_Wnd. Main thread only, apart from the window lock.
class PF_Wnd : public PF_Handler {
public:
    static constexpr int kMaxLayers = 16;
    // Posted through the notification centre when a window takes or loses the
    // keyboard: "Window" (the PF_Wnd) and "Activate".

    PF_Wnd();  // no toolkit window: a window that only holds state
    // `contentRect` in framework screen coordinates; the toolkit window is made
    // at once and stays hidden until Show. Kinds: 0 ordinary (1 the same once
    // an application exists), 2 and 3 dialogs, 4 borderless, 5 the pop-up
    // window of a pop-up layer, 6 to 8 floating panels, 10 a titled pop-up window,
    // 11 a tip's window.
    PF_Wnd(const char* title, PF_Rect contentRect, bool resizable, unsigned int kind, PF_Wnd* parent);
    ~PF_Wnd() override;  // stops every timer of the window and deletes its layers
    PF_Wnd(const PF_Wnd&) = delete;
    PF_Wnd& operator=(const PF_Wnd&) = delete;

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;

    // Whether the window may close; false cancels. The base agrees.
    virtual bool CloseOK();
    bool IsModal() const { return fModal; }

    // Every event of the window runs between these: under the window lock,
    // with the event depth raised. The outermost EndEvent carries out a close
    // asked for meanwhile.
    void BeginEvent();
    void EndEvent();
    // A call into the window from outside its events (files named on the
    // command line, another window's hand-over) that may ask questions: a
    // close meanwhile waits for its end as for an event's, without the window
    // lock, which the events its questions run take as they come.
    void BeginOutsideCall() { ++fOutsideCalls; }
    void EndOutsideCall();
    int EventDepth() const { return fEventDepth; }
    // An event of this window, or of a window standing on it (its dialog, its
    // alert), is running now: the window must stay until it has returned.
    bool EventRunning() const;
    // Stores the placement and closes the toolkit window, at once or, while an
    // event runs (EventRunning), when the last of them returns; the modal runs
    // of the windows standing on it are ended as dismissed meanwhile.
    void CloseWhenIdle();
    bool IsClosing() const { return fClosing; }

    // --- Layers and drawing ---
    // On top; takes ownership unless the layer has an owner. A pop-up layer
    // (menus, pop-up dialogs, tool tips) gets a window of its own (kind 5, or
    // 10 when titled) above this one, shown without taking the focus when
    // `noActivate` is set.
    virtual void AddLayer(PF_Layer* layer, bool popup = false, bool noActivate = false, bool titledPopup = false);
    // A pop-up layer's window closes; an ordinary layer's area is redrawn.
    virtual void RemoveLayer(PF_Layer* layer);
    int PopupLayerCount() const { return static_cast<int>(fPopupLayers.size()); }
    int LayerCount() const { return static_cast<int>(fLayers.size()); }
    PF_Layer* LayerAt(int index) const { return fLayers[static_cast<size_t>(index)]; }
    // Window coordinates. After a change of the pixel scale the layers' images
    // are made again and the whole window is redrawn instead.
    void Redraw(PF_Rect r);
    // A layer's area (layer coordinates) goes to the screen: soon, or before
    // the call returns.
    void ShowLayerArea(PF_Layer* layer, PF_Rect r, bool now);
    // Image pixels per interface unit: the toolkit window's device pixel
    // ratio, rounded, at least 1; 1 without a toolkit window.
    int PixelScale() const;
    PF_Rect ContentBounds() const;
    virtual void OnResize(PF_Point oldSize, PF_Point newSize);
    // The content size the layers were last laid out for (the content's when
    // the first layer came), (0, 0) before the window has one: a window
    // resized while hidden (a stored shape restored before it shows) tells of
    // it without the size it had.
    PF_Point LaidOutSize() const { return fLaidOutSize; }
    // The window moved on the screen.
    virtual void OnMove();
    // With exactly one layer: the layer lays itself out and the content takes
    // its size, the top edge kept.
    virtual void DoLayout();
    // Hooks for subclasses; the base does nothing: touch areas after a move,
    // a block of data handed to the window, and the desktop's restoring of
    // windows, which the toolkit leaves to the program.
    virtual void UpdateTouchHitRects(bool flag);
    virtual void OnCopyData(const char* data, int length);
    virtual void EncodeRestorableState(void* state);
    virtual void DecodeRestorableState(void* state);
    // Whether the window may go full screen: the behaviour becomes
    // kFullScreenPrimary, or 0. Disabling it brings a full-screen window back.
    static constexpr unsigned int kFullScreenPrimary = 128;
    virtual void EnableFullScreen(bool enable);
    unsigned int FullScreenBehaviour() const { return fFullScreenBehaviour; }
    // The toolkit window's full-screen state; false without a toolkit window.
    bool IsFullScreen() const;
    // Into or out of full screen; nothing unless full screen is enabled.
    void ToggleFullScreen();

    // --- Showing and placement ---
    virtual void Show();
    void Hide();
    // Raises a shown window over the others and gives it the keyboard.
    void BringToFront();
    void SetTitle(const char* title);
    // The toolkit window's title; empty without a toolkit window.
    PF_String Title() const;
    // Before the first show the stored shape and location come back and the
    // window hears OnCreate; before every show a window out of reach of every
    // screen is centred on its parent's.
    virtual void PrepareToShow();
    virtual void OnCreate();
    virtual void OnClose();
    void StoreWindowLocation();
    void StoreWindowShape();
    PF_Point GetLocation() const;  // framework screen coordinates
    // Puts the content's top-left corner there (framework screen coordinates).
    void MoveTo(PF_Point topLeft);
    // In place, between window and framework screen coordinates.
    void WndToScreen(PF_Point& point) const;
    void ScreenToWnd(PF_Point& point) const;
    // The range of the content size of a resizable window: the base allows
    // 64 x 8 to 8192 x 8192.
    virtual void GetMinMaxSize(PF_Point* minimum, PF_Point* maximum);
    // Gives the toolkit the limits GetMinMaxSize has now: at the first showing
    // and at every resize the window system makes, since the limits follow
    // what the window holds (the main window's docked panels).
    void ApplySizeLimits();
    // The window took or lost the keyboard: both are announced
    // (PF_MessageId::kWindowActivation with "Activate"); taking it forgets any button held before.
    virtual void OnActivateWindow();
    virtual void OnDeactivateWindow();
    // Centres the window on the screen that shows its parent (without one, the
    // main window), at a third of the height when `upperThird` is set.
    void CenterOnParentScreen(bool upperThird);
    // Centres the window over its parent, likewise; without a parent as above.
    void CenterOnParentWindow(bool upperThird);
    void SetContentSize(int width, int height);
    // The window will hold OpenGL views: its toolkit window is made ready for
    // them before it first shows, instead of being made anew (and losing the
    // keyboard focus) when the first such view comes. Nothing without OpenGL.
    void PrepareForOpenGLViews();
    unsigned int Kind() const { return fKind; }
    // Ordinary windows, floating panels and titled pop-ups; dialogs, progress
    // windows, panels without a close box, pop-ups and tips have none.
    bool HasCloseBox() const { return KindHasCloseBox(fKind); }
    static bool KindHasCloseBox(unsigned int kind);
    // The window takes the keyboard input of the system; false without a toolkit window.
    bool IsKeyWindow() const;
    // The framework window that takes the keyboard input now, or null.
    static PF_Wnd* KeyWindow();
    PF_Wnd* ParentWnd() const { return fParent; }
    // A floating panel hands the keys its layer does not take on to its parent
    // window; Return and Escape only while this is set (the default).
    void SetHandsReturnAndEscapeOn(bool handsOn) { fHandsReturnAndEscapeOn = handsOn; }
    PF_String fLocationKey;  // preference stems; empty: not stored
    // Show also brings the application to the front, over whatever
    // application the user works in, when the window takes the keyboard.
    bool fActivateAppOnShow = false;
    PF_String fShapeKey;

    // --- Events from the content view, in window coordinates ---
    void OnMouseDown(PF_Point where, unsigned int button, unsigned int modifiers, PF_Message* details);
    void OnMouseMove(PF_Point where, unsigned int modifiers, PF_Message* details);
    void OnMouseUp(PF_Point where, unsigned int button, unsigned int modifiers, PF_Message* details);
    void OnMouseWheel(float distance, PF_Point where, unsigned int modifiers, PF_Message* details);
    // A gesture goes to the top-most layer under the point, which hands it to
    // every view under the pointer and their ancestors; a change below 1e-6
    // is dropped. A touch frame goes to the deepest view under the point as
    // PF_MessageId::kInputDeviceEvent; the keys held during it become the
    // window's latest modifiers.
    static constexpr int kMagnifyGesture = 1;
    static constexpr int kRotateGesture = 2;  // degrees
    static constexpr int kSmartMagnifyGesture = 3;
    void OnGesture(int kind, float value, PF_Point where, unsigned int modifiers);
    void OnTouches(PF_Message* frame, PF_Point where, unsigned int modifiers);
    // The pointer left the window: its pop-up layers and then its layers hear
    // it, so that what shows the pointer over it (a hovered tab) lets go.
    void OnMouseExited();
    // The deepest view under a window point, and the point in its coordinates.
    PF_View* DeepestViewAt(PF_Point where, PF_Point* local) const;
    virtual void OnKeyDown(int key, unsigned int modifiers, int rawKey);
    virtual void OnKeyUp(int key, unsigned int modifiers, int rawKey);
    // A menu open over the window, or over the pop-up dialog that takes its
    // keys, holds the keyboard, as a window of its own that took it would: the
    // keys typed here are the menu's, and so are the releases of the keys
    // pressed while it was open.
    bool MenusHoldKeys() const;
    bool MenusHoldRelease(int key) const;
    virtual void OnFileDrop(PF_StringList& paths, PF_Point where, unsigned int modifiers);
    void HandleMessage(PF_Message* message) override;  // to the parent, else the application
    bool AnyButtonHeld() const { return fButton1Down || fButton2Down || fButton4Down; }
    PF_Point LastMousePoint() const { return fLastMousePoint; }
    // A text field took the keyboard focus during the last press (from the
    // button going down to its release): until the next press, views leave the
    // pointer's cursor to it.
    bool HasPendingPress() const { return fPendingPress; }
    void TextFieldTookFocus()
    {
        if (fInPress)
            fPendingPress = true;
    }
    bool AnyMouseButtonDown() const { return fButton1Down || fButton2Down || fButton4Down; }
    // From a press reaching the window (before its layers take it) to its release.
    bool InPress() const { return fInPress; }
    unsigned int LastModifiers() const { return fLastModifiers; }  // of the last pointer or key event
    void SetViewCursor(PF_Cursor* cursor) { fViewCursor = cursor; }
    PF_Cursor* ViewCursor() const { return fViewCursor; }
    // Puts the view cursor on the screen now rather than at the next move.
    void ShowViewCursorNow() { PlatformShowViewCursor(); }

    // Runs the window application-modal until EndModal; returns the code.
    int DoModal(bool unused = false);
    // How a test's answer queue sees this window's modal run: a "dialog" whose
    // answers end it with a code. Windows that are alerts describe themselves.
    virtual void DescribeModalRun(PF_ModalRun& run);
    void EndModal(int code);
    // The window closes while its modal run goes on (its owner went, or code
    // closed it): the run ends as a dismissal would (a dialog's Cancel), else
    // with -1, so that what it asked about is not taken as agreed.
    virtual void EndModalRunOnClose();
    // A press on a window that this window's modal run blocks: the press goes
    // nowhere, and the modal window may take it as a click outside itself.
    virtual void OnPressOnBlockedWindow() {}
    // A press on a floating panel beside this window's modal run: the panel
    // takes it, and the modal window may take it as a click outside itself too.
    virtual void OnPressOnFloatingPanel() {}
    // The window stays open after the modal run that goes on now has ended.
    void KeepAfterModal() { fCloseAfterModal = false; }
    // A modal run in steps, for work that keeps the loop turning itself: the
    // window is shown and takes the input as DoModal's would, and the call
    // returns at once. EndModalSession ends it and, unless the run was told to
    // keep the window, closes the window (which may delete it).
    void BeginModalSession();
    void EndModalSession();
    bool InModalSession() const { return fInModal && fModalSession; }

    // Starts a repeating timer on the main loop (it also ticks while a modal
    // run or a mouse drag goes on) and returns its id: one more than the
    // number of timers when that id is free, else one more than the largest
    // id in use. Each tick calls `callback(handler, id)`, or without a callback
    // sends `what` to the handler. Main thread.
    unsigned int SetTimer(float seconds, PF_Handler* handler, int what, PF_WndTimerCallback callback);
    // Stops the timer and forgets it; an unknown id does nothing.
    void KillTimer(unsigned int id);
    // Stops the system timer only; the window's record stays (and its ticks
    // call nothing).
    void PlatformKillTimer(unsigned int id);
    // One tick of the timer with that id, from the main loop.
    void TimerTick(unsigned int id);
    const std::vector<PF_WndTimer>& Timers() const { return fTimers; }

    // --- Drag and drop (pf_wnd_dragdrop.cpp) ---
    // Drop targets are asked in order of registration; they are not owned and
    // unregister before they go. `types` are the kinds of data they take.
    virtual void RegisterDropTarget(PF_Handler* target, const std::vector<PFDragItem>& types);
    virtual void UnregisterDropTarget(PF_Handler* target);
    const std::vector<PF_Handler*>& DropTargets() const { return fDropTargets; }
    const std::vector<PFDragItem>& DropTypes() const { return fDropTypes; }
    // Every target is asked; the answer is the first operation offered, 0 for none.
    virtual int _DropTargetDragOpForPoint(const PFDragItemInfo& info, PF_Point where, unsigned int modifiers);
    // The targets in order until one agrees.
    virtual bool _DropTargetValidateDrop(const PFDragItemInfo& info, PF_Point where, unsigned int modifiers);
    virtual bool _DropTargetDoDrop(const PFDragItemInfo& info, PF_Point where, unsigned int modifiers);
    // Without drop targets the window takes dropped files: each path is put
    // here first, and one refusal refuses the drop. The base takes all.
    virtual bool AcceptFileDrag(const char* path);
    // A view starts a drag out: `source` makes the payload; false while
    // another drag is under way or when the source declines. The toolkit
    // drag itself starts on the next move with a button held.
    virtual bool HandleBeginDrag(PF_Handler* source, PF_Point where, unsigned int modifiers, PF_Message* details);
    // Starts the toolkit drag of the current payload; `event` is the
    // toolkit's pointer event. Returns when the drag has ended.
    void PlatformBeginDrag(void* event, PF_Point where);
    void HandleDragMoved(PF_Point where);
    // Hands the payload back to its source with the operation done (0: none);
    // needs no window, as the window may go during the drag.
    static void HandleEndDrag(PF_Point where, int operation);

    static PF_DragData* fCurDragData;  // the payload of the drag out under way
    static PF_Handler* fCurDragSource;
    static PF_Wnd* fCurDragSourceWin;
    static PFDragItemInfo* fCurDragItemInfo;  // the drag over a window, made on first need
    // A framework message dragged inside the window: the next release over the
    // top layer drops it there (OnMessageDrop); a press cancels it. Not owned.
    bool fMessageDragPending = false;
    PF_Message* fDraggedMessage = nullptr;

    bool fModal = false;  // true while the window runs modally
    // Taken by the window's timers while they fire and by whoever sends the
    // window work from outside its own events; none when it could not be made.
    std::unique_ptr<std::recursive_mutex> fWndLock;
    void* fSystemWindow = nullptr;  // the toolkit's window; owned by the window layer

private:
    void PlatformSetTimer(unsigned int id, float seconds);
    void PlatformKillAllTimers();
    PF_Layer* TopLayer() const { return fLayers.empty() ? nullptr : fLayers.back(); }
    void ReleaseHere(PF_Point where, unsigned int button, unsigned int modifiers, PF_Message* details);
    void TellParentOfPressElsewhere();
    void ReturnKeyboardToParent();
    bool* HeldFlag(unsigned int button);
    void RestoreShape();
    void RestoreLocation();
    std::vector<PF_Layer*> OpenMenus() const;
    // The pop-up dialog open over this window that takes the keys typed here.
    PF_Layer* KeyPopup() const;
    bool AnnouncesShowing() const;
    // Posts a notice about this window (PF_MessageId::kWindowShown, kWindowHidden,
    // kWindowRetitled) with the window under "Window".
    void PostWindowNotice(int code);
    bool IsReachable() const;
    bool RemakeImagesForNewScale();
    static void LeaveOwner(PF_Layer* popup);

    // The toolkit side (pf_wnd_qt.cpp).
    void PlatformCreate(const char* title, PF_Rect contentRect);
    void PlatformDestroy();
    int PlatformPixelScale() const;
    PF_Point PlatformContentSize() const;
    void PlatformSetContentSize(int width, int height);
    PF_Point PlatformLocation() const;
    void PlatformMoveTo(PF_Point topLeft);
    void PlatformSetSizeLimits(PF_Point minimum, PF_Point maximum);
    PF_Point PlatformRoomOnScreen() const;  // the most content the window's screen can show
    void PlatformShow(bool show);
    void PlatformBringToFront();
    void PlatformSetTitle(const char* title);
    void PlatformClose();
    void PlatformUpdate(PF_Rect windowRect, bool now);
    void PlatformRunModal();
    void PlatformStopModal();
    void PlatformBeginModalSession();
    void PlatformEndModalSession();
    void PlatformCloseChildWindows();
    void PlatformEndChildModalRuns();
    // Whether the layer is still one of this window's own (a handler may
    // have taken it out); and an event handed to it, true when the layers
    // below it should hear it too.
    bool HoldsLayer(const PF_Layer* layer) const;
    // The end of an event or an outside call (`locked`: an event, which holds
    // the window lock): the last of them carries out a close asked for meanwhile.
    void LeaveEvent(bool locked);
    bool OfferToLayer(PF_Layer* layer, PF_Point where, const std::function<void(PF_Layer*, PF_Point)>& handle);
    bool PlatformChildInEvent() const;
    void PlatformShowViewCursor();
    void PlatformSetFullScreen(bool fullScreen);

    std::vector<PF_WndTimer> fTimers;
    int fEventDepth = 0;  // the running events, each holding the window lock once
    int fOutsideCalls = 0;  // the outside calls running, which hold no lock
    int fBackingScale = 1;  // the pixel scale the layers' images were made for
    unsigned int fKind = 0;
    unsigned int fFullScreenBehaviour = 0;
    bool fResizable = false;
    PF_Wnd* fParent = nullptr;
    bool fHandsReturnAndEscapeOn = true;
    std::vector<int> fKeysHeldInParent;  // pressed here and handed to the parent
    std::vector<int> fKeysHeldInPopup;   // pressed here and handed to a pop-up dialog
    std::vector<int> fKeysHeldInMenus;   // pressed here while a menu was open
    bool PassesKeyToParent(PF_Layer* top, int key, unsigned int modifiers);
    bool fNeedsPrepare = true;
    bool fClosing = false;
    bool fClosePending = false;
    bool fCloseSent = false;
    bool fInModal = false;
    bool fModalEnded = false;
    bool fCloseAfterModal = false;
    bool fModalSession = false;
    int fModalResult = 0;
    std::function<void()> fModalDismiss;  // while DoModal's loop runs
    // Where a window deleted during its DoModal leaves the run's end code, as
    // that call can no longer read the window.
    struct ModalOutcome {
        bool windowGone = false;
        int code = -1;
    };
    ModalOutcome* fModalOutcome = nullptr;
    std::vector<PF_Layer*> fLayers;  // bottom to top; owned unless they report an owner
    std::vector<PF_Layer*> fPopupLayers;  // in their own windows, in order of opening
    PF_Layer* fMouseLayer = nullptr;
    PF_Layer* fLastClickedLayer = nullptr;
    bool fButton1Down = false, fButton4Down = false, fButton2Down = false;
    bool fDoubleClick = false, fRawDoubleClick = false;
    bool fInPress = false, fPendingPress = false;
    PF_Point fLastMousePoint, fLastDownPoint;
    PF_Point fLaidOutSize;
    unsigned int fLastModifiers = 0;
    PF_Cursor* fViewCursor = nullptr;
    void DropDraggedMessage(PF_Point where, unsigned int modifiers);
    std::vector<PF_Handler*> fDropTargets;
    std::vector<PFDragItem> fDropTypes;  // what the targets take, each kind once
};
