#include "pf_wnd.h"

#include "pf_app.h"
#include "pf_clock.h"
#include "pf_deletionwatch.h"
#include "pf_keys.h"
#include "pf_layer.h"
#include "pf_message.h"
#include "pf_messageids.h"
#include "pf_notificationcenter.h"
#include "pf_numbertext.h"
#include "pf_paintunderway.h"
#include "pf_screen.h"
#include "pf_stringlist.h"
#include "pf_view.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

PF_Message* PlacementPrefs()
{
    return PF_App::gApp ? &PF_App::gApp->fPrefs : nullptr;
}

// The notices about windows carry the window under "Window".
PF_Message WindowNotice(int code, PF_Wnd* window)
{
    PF_Message notice(code);
    notice.SetPtr("Window", window);
    return notice;
}

// The two numbers stored as "%d %d" under the stem and suffix in the
// application preferences; false without them.
bool StoredPair(const PF_String& stem, const char* suffix, int& first, int& second)
{
    PF_Message* prefs = PlacementPrefs();
    if (!prefs || stem.IsEmpty())
        return false;
    const PF_String text = prefs->GetString((stem + suffix).Buffer());
    return PF_NumberText::ReadTypedIntPair(text.Buffer(), &first, &second);
}

// An event handed on to a pop-up's window runs in that window's own event
// bracket, as the window's own events do: a pop-up that closes itself there
// (a pop-up dialog at Return) has its window closed once the event has
// returned, not deleted under the call still running in it.
template <typename Call>
void InEventOf(PF_Wnd* window, Call call)
{
    window->BeginEvent();
    call();
    window->EndEvent();  // may close and delete the window
}

// A menu opened over a window takes its keys through the window's events; it
// may close itself in one (Escape), so the key runs in the bracket of the
// menu's own window, as a key pop-up's does.
template <typename Call>
void InEventOfMenu(PF_Layer* menu, Call call)
{
    if (PF_Wnd* own = menu->Window())
        InEventOf(own, call);
    else
        call();
}

// Whether two presses lie close enough to make a double click. Points can
// come from anywhere in the int range, so the distance is taken in 64 bits.
bool WithinClickSlop(PF_Point a, PF_Point b)
{
    return std::abs(int64_t{a.x} - b.x) <= 2 && std::abs(int64_t{a.y} - b.y) <= 2;
}

}  // namespace

PF_Wnd::PF_Wnd() : fWndLock(std::make_unique<std::recursive_mutex>()) {}

PF_Wnd::PF_Wnd(const char* title, PF_Rect contentRect, bool resizable, unsigned int kind, PF_Wnd* parent)
    : fWndLock(std::make_unique<std::recursive_mutex>()),
      fKind(kind == 1 && PF_App::gApp ? 0 : kind),
      fResizable(resizable),
      fParent(parent)
{
    PlatformCreate(title, contentRect);
    fBackingScale = PixelScale();
    fLaidOutSize = PlatformContentSize();
}

PF_Wnd::~PF_Wnd()
{
    PF_DeletionWatch::ObjectGoes(this);
    // Workers post file notices to the input-device window: a window that
    // goes stops being it before its waiting messages are dropped.
    PF_Wnd* self = this;
    PF_App::gInputDeviceWnd.compare_exchange_strong(self, nullptr);
    if (fModalOutcome) {
        fModalOutcome->windowGone = true;
        fModalOutcome->code = fModalEnded ? fModalResult : -1;
        if (!fModalEnded)
            PlatformStopModal();
    }
    if (fSystemWindow && AnnouncesShowing())
        PostWindowNotice(PF_MessageId::kWindowHidden);
    // The pop-up windows go first: they must not outlive the window they
    // stand on. Their layers are deleted unless someone else owns them.
    while (!fPopupLayers.empty()) {
        PF_Layer* layer = fPopupLayers.back();
        RemoveLayer(layer);
        if (!layer->HasOwner())
            delete layer;
    }
    PlatformCloseChildWindows();
    for (const PF_WndTimer& timer : fTimers)
        PlatformKillTimer(timer.fID);
    fTimers.clear();
    for (auto it = fLayers.rbegin(); it != fLayers.rend(); ++it) {
        PF_Layer* layer = *it;
        layer->DetachedFromWindow();
        layer->SetWindow(nullptr);
        if (layer->HasOwnWindow())  // a pop-up's window closed by the desktop
            LeaveOwner(layer);
        if (!layer->HasOwner())
            delete layer;
    }
    fLayers.clear();
    fMouseLayer = nullptr;
    PlatformKillAllTimers();
    PlatformDestroy();
    if (fCurDragSourceWin == this)
        fCurDragSourceWin = nullptr;
}

const char* PF_Wnd::ClassName() const { return "PF_Wnd"; }

bool PF_Wnd::IsSubClassOf(const char* name) const
{
    return (name && strcmp(name, "PF_Wnd") == 0) || PF_Handler::IsSubClassOf(name);
}

bool PF_Wnd::CloseOK()
{
    for (size_t i = fLayers.size(); i > 1; --i) {
        if (fLayers[i - 1]->IsModal())
            return false;
    }
    return !fInModal;
}

void PF_Wnd::HandleMessage(PF_Message* message)
{
    if (!message || message->fWhat == PF_MessageId::kDroppedMessage)
        return;
    if (fParent) {
        fParent->HandleMessage(message);
        return;
    }
    // The application object handles what climbs to it under its message
    // lock; without the lock the message goes nowhere.
    PF_App* app = PF_App::gApp;
    if (!app || !app->fMessageLock)
        return;
    std::lock_guard<std::recursive_mutex> lock(*app->fMessageLock);
    app->HandleMessage(message);
}

// --- Event bracket and closing ---

void PF_Wnd::BeginEvent()
{
    if (fWndLock)
        fWndLock->lock();
    ++fEventDepth;
}

void PF_Wnd::EndEvent()
{
    LeaveEvent(true);
}

void PF_Wnd::EndOutsideCall()
{
    LeaveEvent(false);
}

void PF_Wnd::LeaveEvent(bool locked)
{
    --(locked ? fEventDepth : fOutsideCalls);
    const bool lastOut = fEventDepth == 0 && fOutsideCalls == 0;
    const bool closeNow = lastOut && fClosePending;
    // A window this one stands on may have waited for this event to close.
    PF_Wnd* waitingOwner = nullptr;
    for (PF_Wnd* owner = lastOut ? fParent : nullptr; owner && !waitingOwner; owner = owner->fParent) {
        if (owner->fClosePending)
            waitingOwner = owner;
    }
    if (locked && fWndLock)
        fWndLock->unlock();
    // This window's close hook may close the owner at once, as nothing of
    // this window runs any more: the owner is closed only while it lives.
    const PF_DeletionWatch ownerWatch(waitingOwner);
    if (closeNow)
        CloseWhenIdle();  // may delete this window: nothing of it is touched after
    if (waitingOwner && !ownerWatch.Gone())
        waitingOwner->CloseWhenIdle();
}

bool PF_Wnd::EventRunning() const
{
    return fEventDepth > 0 || fOutsideCalls > 0 || PlatformChildInEvent();
}

bool PF_Wnd::KindHasCloseBox(unsigned int kind)
{
    switch (kind) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 7:
    case 11:
        return false;
    default:
        return true;
    }
}

void PF_Wnd::CloseWhenIdle()
{
    fClosing = true;
    if (fSystemWindow) {
        StoreWindowLocation();
        StoreWindowShape();
    }
    if (EventRunning()) {
        // The event may wait on a question this window put (an alert over a
        // panel): it is answered as dismissed, so the event can end.
        fClosePending = true;
        PlatformEndChildModalRuns();
        return;
    }
    fClosePending = false;
    if (fSystemWindow && !fCloseSent) {
        fCloseSent = true;
        PlatformClose();
    }
}

void PF_Wnd::OnClose() {}

void PF_Wnd::OnCreate() {}

// --- Layers and drawing ---

void PF_Wnd::AddLayer(PF_Layer* layer, bool popup, bool noActivate, bool titledPopup)
{
    if (!layer || fLayers.size() >= kMaxLayers)
        return;
    if (!popup) {
        // The first layer is made for the content as it is now, resized or not.
        if (fLayers.empty())
            fLaidOutSize = PlatformContentSize();
        layer->SetOwnWindow(nullptr, layer->HomeLocation());
        layer->SetWindow(this);
        fLayers.push_back(layer);
        layer->AttachedToWindow();
        layer->OnDraw(PF_Rect(0, 0, layer->Width() - 1, layer->Height() - 1));
        return;
    }
    if (fPopupLayers.size() >= kMaxLayers)
        return;
    const PF_Point home(layer->Frame().left, layer->Frame().top);
    const PF_Point location = GetLocation();
    const PF_Rect rect(location.x + home.x, location.y + home.y, location.x + home.x + layer->Width() - 1,
                       location.y + home.y + layer->Height() - 1);
    auto* own = new PF_Wnd("", rect, false, titledPopup ? 10 : layer->PopupWindowKind(), this);
    layer->SetLocation(0, 0);
    own->AddLayer(layer);
    layer->SetOwnWindow(this, home);
    fPopupLayers.push_back(layer);
    if (noActivate) {
        own->PrepareToShow();
        own->PlatformShow(true);
        if (own->AnnouncesShowing())
            own->PostWindowNotice(PF_MessageId::kWindowShown);
    } else {
        own->Show();
    }
}

void PF_Wnd::RemoveLayer(PF_Layer* layer)
{
    if (layer == fMouseLayer)
        fMouseLayer = nullptr;
    const auto popup = std::find(fPopupLayers.begin(), fPopupLayers.end(), layer);
    if (popup != fPopupLayers.end()) {
        fPopupLayers.erase(popup);
        layer->SetOwnWindow(nullptr, layer->HomeLocation());
        if (PF_Wnd* own = layer->Window()) {
            own->Hide();
            own->RemoveLayer(layer);
            own->CloseWhenIdle();
        }
        return;
    }
    const auto found = std::find(fLayers.begin(), fLayers.end(), layer);
    if (found == fLayers.end())
        return;
    fLayers.erase(found);
    if (fLastClickedLayer == layer)
        fLastClickedLayer = nullptr;
    const PF_Rect kept = layer->Frame();
    layer->DetachedFromWindow();
    layer->SetWindow(nullptr);
    if (!layer->HasOwnWindow()) {
        Redraw(kept);
        return;
    }
    // A pop-up taken out of its own window rather than through its owner:
    // the window it leaves empty closes.
    LeaveOwner(layer);
    Hide();
    CloseWhenIdle();  // may delete this window
}

// A pop-up leaves its own window: its owner stops listing it, as it would
// otherwise hand presses on to a layer without a window, or delete one that
// is gone when it goes itself.
void PF_Wnd::LeaveOwner(PF_Layer* layer)
{
    PF_Wnd* owner = layer->OwnerWindow();
    layer->SetOwnWindow(nullptr, layer->HomeLocation());
    if (!owner)
        return;
    const auto popup = std::find(owner->fPopupLayers.begin(), owner->fPopupLayers.end(), layer);
    if (popup != owner->fPopupLayers.end())
        owner->fPopupLayers.erase(popup);
    if (owner->fMouseLayer == layer)
        owner->fMouseLayer = nullptr;
}

void PF_Wnd::Redraw(PF_Rect r)
{
    const PF_PaintUnderWay painting;
    if (RemakeImagesForNewScale())
        r = ContentBounds();
    // A layer's drawing may take layers out of the window (a canvas whose tool
    // closes a panel): those are not drawn.
    const std::vector<PF_Layer*> layers = fLayers;
    for (PF_Layer* layer : layers) {
        if (!HoldsLayer(layer))
            continue;
        PF_Rect frame = layer->Frame();
        frame.Normalize();
        if (!frame.Intersects(r))
            continue;
        const PF_Rect both(std::max(frame.left, r.left), std::max(frame.top, r.top), std::min(frame.right, r.right),
                           std::min(frame.bottom, r.bottom));
        layer->OnDraw(PF_Rect(both.left - frame.left, both.top - frame.top, both.right - frame.left,
                              both.bottom - frame.top));
    }
}

// A window moved to a screen of another pixel scale: every layer's image is
// made again at the new size and its views capture their backgrounds anew;
// the whole window is then redrawn from them.
bool PF_Wnd::RemakeImagesForNewScale()
{
    const int scale = PixelScale();
    if (scale == fBackingScale)
        return false;
    fBackingScale = scale;
    for (PF_Layer* layer : fLayers)
        layer->RemakeImage();
    return true;
}

void PF_Wnd::ShowLayerArea(PF_Layer* layer, PF_Rect r, bool now)
{
    if (!fSystemWindow || !layer)
        return;
    const PF_Rect& frame = layer->Frame();
    PlatformUpdate(PF_Rect(r.left + frame.left, r.top + frame.top, r.right + frame.left, r.bottom + frame.top), now);
}

int PF_Wnd::PixelScale() const
{
    return fSystemWindow ? std::max(1, PlatformPixelScale()) : 1;
}

PF_Rect PF_Wnd::ContentBounds() const
{
    const PF_Point size = PlatformContentSize();
    return PF_Rect(0, 0, size.x - 1, size.y - 1);
}

void PF_Wnd::OnResize(PF_Point oldSize, PF_Point newSize)
{
    const int dx = newSize.x - oldSize.x, dy = newSize.y - oldSize.y;
    // A layer's own resize may take layers out of the window (a panel that
    // no longer fits closes): those are left alone.
    const std::vector<PF_Layer*> layers = fLayers;
    for (PF_Layer* layer : layers) {
        if (!HoldsLayer(layer))
            continue;
        const PF_Rect f = layer->Frame();
        PF_Rect n = f;
        const unsigned flags = layer->FollowFlags();
        if (flags & 4) {
            n.right += dx;
            if (!(flags & 1))
                n.left += dx;
        }
        if (flags & 8) {
            n.bottom += dy;
            if (!(flags & 2))
                n.top += dy;
        }
        const PF_Point oldLayerSize(f.right - f.left + 1, f.bottom - f.top + 1);
        const PF_Point newLayerSize(n.right - n.left + 1, n.bottom - n.top + 1);
        layer->OnResize(oldLayerSize, newLayerSize);
        layer->SetLocation(n.left, n.top);
        layer->SetShape(newLayerSize.x, newLayerSize.y);
        layer->InitBackground();
    }
    fLaidOutSize = newSize;
    Redraw(ContentBounds());
}

// A window of one layer takes the size the layer lays itself out to; its top
// edge stays where it was.
void PF_Wnd::DoLayout()
{
    if (fLayers.size() != 1)
        return;
    PF_Layer* layer = fLayers.front();
    layer->DoLayout();
    SetContentSize(layer->Width(), layer->Height());
}

void PF_Wnd::UpdateTouchHitRects(bool) {}
void PF_Wnd::OnCopyData(const char*, int) {}
void PF_Wnd::EncodeRestorableState(void*) {}
void PF_Wnd::DecodeRestorableState(void*) {}

// Without the permission there is no way out of full screen, so a window in
// it comes back first.
void PF_Wnd::EnableFullScreen(bool enable)
{
    fFullScreenBehaviour = enable ? kFullScreenPrimary : 0;
    if (!enable && IsFullScreen())
        PlatformSetFullScreen(false);
}

void PF_Wnd::ToggleFullScreen()
{
    if (fFullScreenBehaviour == kFullScreenPrimary)
        PlatformSetFullScreen(!IsFullScreen());
}

// --- Showing and placement ---

// Ordinary windows and floating panels tell whoever listens when they come
// and go; dialogs, pop-ups and tips do not.
bool PF_Wnd::AnnouncesShowing() const
{
    return fKind == 0 || fKind == 6 || fKind == 7 || fKind == 8;
}

void PF_Wnd::PostWindowNotice(int code)
{
    PF_Message notice = WindowNotice(code, this);
    PF_NotificationCenter::DefaultCenter()->PostNotification(notice);
}

void PF_Wnd::Show()
{
    PrepareToShow();
    PlatformShow(true);
    if (AnnouncesShowing())
        PostWindowNotice(PF_MessageId::kWindowShown);
}

void PF_Wnd::Hide()
{
    PlatformShow(false);
    if (AnnouncesShowing())
        PostWindowNotice(PF_MessageId::kWindowHidden);
}

void PF_Wnd::BringToFront()
{
    PlatformBringToFront();
}

void PF_Wnd::SetTitle(const char* title)
{
    PlatformSetTitle(title ? title : "");
    PostWindowNotice(PF_MessageId::kWindowRetitled);
}

void PF_Wnd::WndToScreen(PF_Point& point) const
{
    point = point + GetLocation();
}

void PF_Wnd::ScreenToWnd(PF_Point& point) const
{
    point = point - GetLocation();
}

void PF_Wnd::GetMinMaxSize(PF_Point* minimum, PF_Point* maximum)
{
    if (minimum)
        *minimum = PF_Point(64, 8);
    if (maximum)
        *maximum = PF_Point(8192, 8192);
}

// A held button left from before is forgotten. The toolkit may tell of the
// activation after the press that caused it, so a press a layer is tracking
// now stays.
void PF_Wnd::OnActivateWindow()
{
    if (!fMouseLayer) {
        fButton1Down = fButton2Down = fButton4Down = false;
        fInPress = false;
    }
    PF_Message notice = WindowNotice(PF_MessageId::kWindowActivation, this);
    notice.Set("Activate", true);
    PF_NotificationCenter::DefaultCenter()->PostNotification(notice);
}

void PF_Wnd::OnDeactivateWindow()
{
    PF_Message notice = WindowNotice(PF_MessageId::kWindowActivation, this);
    notice.Set("Activate", false);
    PF_NotificationCenter::DefaultCenter()->PostNotification(notice);
}

void PF_Wnd::SetContentSize(int width, int height)
{
    PlatformSetContentSize(width, height);
}

PF_Point PF_Wnd::GetLocation() const
{
    return PlatformLocation();
}

void PF_Wnd::StoreWindowLocation()
{
    PF_Message* prefs = PlacementPrefs();
    if (prefs && !fLocationKey.IsEmpty())
        prefs->Set((fLocationKey + "_location").Buffer(), GetLocation());
}

void PF_Wnd::StoreWindowShape()
{
    PF_Message* prefs = PlacementPrefs();
    if (!prefs || fShapeKey.IsEmpty())
        return;
    const PF_Point size = PlatformContentSize();
    prefs->Set((fShapeKey + "_shape").Buffer(), size);
}

// A stored size is kept to 64 ... 4096 each way, and within the window's own
// limits: a size a user could never have dragged it to comes from a damaged
// file. A zero limit sets none. A minimum laid out for a larger screen gives
// way to the room there is, as it does for the user's resizes.
void PF_Wnd::RestoreShape()
{
    int width = 0, height = 0;
    if (!StoredPair(fShapeKey, "_shape", width, height))
        return;
    PF_Point minimum(0, 0), maximum(0, 0);
    if (fResizable) {
        GetMinMaxSize(&minimum, &maximum);
        const PF_Point room = PlatformRoomOnScreen();
        minimum = PF_Point(std::min(minimum.x, room.x), std::min(minimum.y, room.y));
    }
    const auto kept = [](int side, int least, int most) {
        const int low = std::clamp(least, 64, 4096);
        const int high = most > 0 ? std::clamp(most, low, 4096) : 4096;
        return std::clamp(side, low, high);
    };
    SetContentSize(kept(width, minimum.x, maximum.x), kept(height, minimum.y, maximum.y));
}

void PF_Wnd::RestoreLocation()
{
    int x = 0, y = 0;
    if (StoredPair(fLocationKey, "_location", x, y))
        MoveTo(PF_Point(x, y));
}

// Whether enough of the window lies on some screen to be taken hold of: its
// rectangle drawn in by 40 units each way (less for small windows) must meet
// a screen.
bool PF_Wnd::IsReachable() const
{
    const PF_Point size = PlatformContentSize();
    const PF_Point at = GetLocation();
    const int dx = size.x > 88 ? 40 : static_cast<int>((size.x - 8) * 0.5);
    const int dy = size.y > 88 ? 40 : static_cast<int>((size.y - 8) * 0.5);
    // A stored place can be anything up to the int range's edge, so the sums are taken in 64 bits.
    const auto clamped = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); };
    const PF_Rect inset(clamped(int64_t{at.x} + dx), clamped(int64_t{at.y} + dy),
                        clamped(int64_t{at.x} + size.x - 1 - dx), clamped(int64_t{at.y} + size.y - 1 - dy));
    PFScreenInfo screen;
    int index = 0;
    for (; PF_Screen::ScreenInfoAtIndex(index, &screen); ++index) {
        if (inset.Intersects(screen.frame))
            return true;
    }
    return index == 0;  // without screens there is no better place
}

void PF_Wnd::PrepareToShow()
{
    if (fNeedsPrepare) {
        fNeedsPrepare = false;
        ApplySizeLimits();
        RestoreShape();
        RestoreLocation();
        std::lock_guard<std::recursive_mutex> lock(*fWndLock);
        OnCreate();
    }
    if (fSystemWindow && !IsReachable())
        CenterOnParentScreen(false);
}

// The pop-up windows keep their places over this window when it moves.
void PF_Wnd::OnMove()
{
    const PF_Point location = GetLocation();
    for (PF_Layer* layer : fPopupLayers) {
        PF_Wnd* own = layer->Window();
        if (!own)
            continue;
        own->MoveTo(location + layer->HomeLocation());
        own->PlatformShow(true);
    }
}

// A resizable window keeps its content within the window's limits; a zero
// component sets no limit.
void PF_Wnd::ApplySizeLimits()
{
    if (!fResizable)
        return;
    PF_Point minimum(0, 0), maximum(0, 0);
    GetMinMaxSize(&minimum, &maximum);
    PlatformSetSizeLimits(minimum, maximum);
}

void PF_Wnd::MoveTo(PF_Point topLeft)
{
    PlatformMoveTo(topLeft);
}

// On the screen that shows the parent, else the main window, else on the
// first screen.
void PF_Wnd::CenterOnParentScreen(bool upperThird)
{
    PF_Wnd* reference = fParent ? fParent : (PF_App::gApp ? PF_App::gApp->MainWnd() : nullptr);
    PFScreenInfo screen;
    if ((!reference || !PF_Screen::ScreenInfoForWnd(reference, &screen)) && !PF_Screen::ScreenInfoAtIndex(0, &screen))
        return;
    const PF_Rect& a = screen.visibleFrame;
    const PF_Point size = PlatformContentSize();
    const int d = upperThird ? 3 : 2;
    // A window larger than the screen (its size kept from a larger one) keeps
    // its top left corner, title bar and all, on the screen.
    MoveTo(PF_Point(std::max(a.left, a.left + (a.right - a.left) / 2 - size.x / 2),
                    std::max(a.top, a.top + (a.bottom - a.top) / d - size.y / 2)));
}

void PF_Wnd::CenterOnParentWindow(bool upperThird)
{
    if (!fParent) {
        CenterOnParentScreen(upperThird);
        return;
    }
    const PF_Point at = fParent->GetLocation();
    const PF_Point parentSize = fParent->PlatformContentSize();
    const PF_Point size = PlatformContentSize();
    const int d = upperThird ? 3 : 2;
    PF_Point place(at.x + parentSize.x / 2 - size.x / 2, at.y + parentSize.y / d - size.y / 2);
    // A window larger than a parent near the screen's top or left edge (a
    // progress window over a short window) keeps its title bar on the screen.
    PFScreenInfo screen;
    if (PF_Screen::ScreenInfoForWnd(fParent, &screen) || PF_Screen::ScreenInfoAtIndex(0, &screen))
        place = PF_Point(std::max(screen.visibleFrame.left, place.x), std::max(screen.visibleFrame.top, place.y));
    MoveTo(place);
}

// --- Events ---

bool* PF_Wnd::HeldFlag(unsigned int button)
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

// The parent hears of a press elsewhere, so that what it keeps of its last
// press (a double click to come, a dragged message) lets go. A pop-up's
// window is not told: its layer would take it for a press outside and close.
void PF_Wnd::TellParentOfPressElsewhere()
{
    if (!fParent || (fParent->fLayers.size() == 1 && fParent->fLayers.front()->HasOwnWindow()))
        return;
    const PF_Point elsewhere(-100, -100);  // outside every layer of the parent
    PF_Message details;
    fParent->OnMouseDown(elsewhere, 1, 0, &details);
    fParent->ReleaseHere(elsewhere, 1, 0, &details);
}

void PF_Wnd::OnMouseDown(PF_Point where, unsigned int button, unsigned int modifiers, PF_Message* details)
{
    PF_StampPressTime();
    TellParentOfPressElsewhere();
    fLastModifiers = modifiers;
    std::optional<PF_Message> empty;  // made only without details: it costs more than the press
    PF_Message* info = details ? details : &empty.emplace();
    fRawDoubleClick = info->GetBool("doubleclick");
    const bool near = WithinClickSlop(where, fLastDownPoint);
    fDoubleClick = fRawDoubleClick && near;
    fLastDownPoint = where;
    fLastMousePoint = where;
    fMouseLayer = nullptr;
    fMessageDragPending = false;
    fPendingPress = false;
    fInPress = true;
    // Pop-ups grab nothing, so a press here is a press outside each of them
    // (menus close on it); it then goes on to this window's own layers. A
    // child window's press, told here outside the window, leaves them open.
    const std::vector<PF_Layer*> popups = where.x >= 0 && where.y >= 0 ? fPopupLayers : std::vector<PF_Layer*>();
    for (auto it = popups.rbegin(); it != popups.rend(); ++it) {
        if (std::find(fPopupLayers.begin(), fPopupLayers.end(), *it) != fPopupLayers.end())
            (*it)->OnMouseDownOutside(where - (*it)->HomeLocation(), static_cast<int>(button), modifiers, info);
    }
    if (PF_Layer* top = TopLayer()) {
        const bool stillHere = std::find(fLayers.begin(), fLayers.end(), fLastClickedLayer) != fLayers.end();
        if (fLastClickedLayer != top && stillHere)
            fDoubleClick = false;
        info->Set("doubleclick", fDoubleClick);
        fLastClickedLayer = top;
        if (top->Frame().Contains(where)) {
            fMouseLayer = top;
            top->OnMouseDown(where - PF_View::Origin(top->Frame()), static_cast<int>(button), modifiers, info);
            fMouseLayer = TopLayer();
        } else {
            top->OnMouseDownOutside(where - PF_View::Origin(top->Frame()), static_cast<int>(button), modifiers, info);
        }
    }
    // The search ends at the first layer under the press, even when that
    // layer's handler takes it (or others) out of the window.
    for (auto it = fLayers.rbegin(); !fMouseLayer && it != fLayers.rend(); ++it) {
        if ((*it)->Frame().Contains(where)) {
            PF_Layer* layer = *it;
            fMouseLayer = layer;
            layer->OnMouseDown(where - PF_View::Origin(layer->Frame()), static_cast<int>(button), modifiers, info);
            break;
        }
    }
    if (bool* held = HeldFlag(button))
        *held = true;
}

namespace {

// The open menu under a point of its owner window, topmost first. A press
// that opened a menu holds the pointer in the owner window, so its moves and
// its release reach the menu only through here.
PF_Layer* MenuUnder(const std::vector<PF_Layer*>& popups, PF_Point where)
{
    for (auto it = popups.rbegin(); it != popups.rend(); ++it) {
        PF_Layer* layer = *it;
        const PF_Point home = layer->HomeLocation();
        const PF_Rect area(home.x, home.y, home.x + layer->Width() - 1, home.y + layer->Height() - 1);
        if (layer->Window() && layer->IsSubClassOf("PF_Menu") && area.Contains(where))
            return layer;
    }
    return nullptr;
}

}  // namespace

void PF_Wnd::OnMouseMove(PF_Point where, unsigned int modifiers, PF_Message* details)
{
    fLastModifiers = modifiers;
    if (AnyButtonHeld()) {
        if (PF_Layer* menu = MenuUnder(fPopupLayers, where)) {
            fLastMousePoint = where;
            PF_Wnd* own = menu->Window();
            InEventOf(own, [&] { own->OnMouseMove(where - menu->HomeLocation(), modifiers, details); });
            return;
        }
    }
    if (!AnyButtonHeld())
        fViewCursor = nullptr;
    fLastMousePoint = where;
    if (fMouseLayer)
        fMouseLayer->OnMouseMove(where - PF_View::Origin(fMouseLayer->Frame()), modifiers, details);
    const std::vector<PF_Layer*> layers = fLayers;
    for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
        if (*it == fMouseLayer || !HoldsLayer(*it))
            continue;
        if (!OfferToLayer(*it, where, [&](PF_Layer* layer, PF_Point at) { layer->OnMouseMove(at, modifiers, details); }))
            break;
    }
}

void PF_Wnd::OnMouseUp(PF_Point where, unsigned int button, unsigned int modifiers, PF_Message* details)
{
    PF_Layer* menu = AnyButtonHeld() ? MenuUnder(fPopupLayers, where) : nullptr;
    ReleaseHere(where, button, modifiers, details);
    if (menu && std::find(fPopupLayers.begin(), fPopupLayers.end(), menu) != fPopupLayers.end() && menu->Window()) {
        PF_Wnd* own = menu->Window();
        InEventOf(own, [&] { own->OnMouseUp(where - menu->HomeLocation(), button, modifiers, details); });
    }
}

void PF_Wnd::ReleaseHere(PF_Point where, unsigned int button, unsigned int modifiers, PF_Message* details)
{
    fLastModifiers = modifiers;
    fLastMousePoint = where;
    if (bool* held = HeldFlag(button))
        *held = false;
    PF_Layer* target = fMouseLayer ? fMouseLayer : TopLayer();
    if (!target) {
        fInPress = AnyButtonHeld();
        return;
    }
    std::optional<PF_Message> empty;
    PF_Message* info = details ? details : &empty.emplace();
    const bool near = WithinClickSlop(where, fLastDownPoint);
    info->Set("doubleclick", fRawDoubleClick && near);
    target->OnMouseUp(where - PF_View::Origin(target->Frame()), static_cast<int>(button), modifiers, info);
    fInPress = AnyButtonHeld();
    fMouseLayer = nullptr;
    DropDraggedMessage(where, modifiers);
}

void PF_Wnd::OnMouseWheel(float distance, PF_Point where, unsigned int modifiers, PF_Message* details)
{
    fLastModifiers = modifiers;
    fViewCursor = nullptr;
    fLastMousePoint = where;
    // Down to the layer under the pointer: a layer above it that holds a
    // press hears the wheel too.
    const std::vector<PF_Layer*> layers = fLayers;
    for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
        if (HoldsLayer(*it) && !OfferToLayer(*it, where, [&](PF_Layer* layer, PF_Point at) {
                layer->OnMouseWheel(distance, at, modifiers, details);
            }))
            return;
    }
}

bool PF_Wnd::HoldsLayer(const PF_Layer* layer) const
{
    return std::find(fLayers.begin(), fLayers.end(), layer) != fLayers.end();
}

// A handler may close its own layer (a pop-up whose wheel or pinch ends it),
// which then counts as the layer that took the event.
bool PF_Wnd::OfferToLayer(PF_Layer* layer, PF_Point where, const std::function<void(PF_Layer*, PF_Point)>& handle)
{
    const PF_DeletionWatch watch(layer);
    handle(layer, where - PF_View::Origin(layer->Frame()));
    return !watch.Gone() && !layer->Frame().Contains(where);
}

PF_View* PF_Wnd::DeepestViewAt(PF_Point where, PF_Point* local) const
{
    for (auto it = fLayers.rbegin(); it != fLayers.rend(); ++it) {
        if (!(*it)->Frame().Contains(where))
            continue;
        PF_Point at = where - PF_View::Origin((*it)->Frame());
        PF_View* found = nullptr;
        const std::vector<PF_View*>& views = (*it)->Views();
        for (auto view = views.rbegin(); view != views.rend() && !found; ++view) {
            if ((*view)->Frame().Contains(at))
                found = *view;
        }
        if (!found)
            return nullptr;
        at = at - PF_View::Origin(found->Frame());
        for (bool deeper = true; deeper;) {
            deeper = false;
            for (PF_View* child : found->Children()) {
                if (child->Frame().Contains(at)) {
                    at = at - PF_View::Origin(child->Frame());
                    found = child;
                    deeper = true;
                    break;
                }
            }
        }
        if (local)
            *local = at;
        return found;
    }
    return nullptr;
}

void PF_Wnd::OnMouseExited()
{
    // Copies: a handler may change the stacks, and a layer closed meanwhile
    // hears nothing.
    const auto tell = [](const std::vector<PF_Layer*>& stack, const std::vector<PF_Layer*>& now) {
        for (PF_Layer* layer : stack) {
            if (std::find(now.begin(), now.end(), layer) != now.end())
                layer->OnMouseExitedWnd();
        }
    };
    tell(std::vector<PF_Layer*>(fPopupLayers), fPopupLayers);
    tell(std::vector<PF_Layer*>(fLayers), fLayers);
}

void PF_Wnd::OnGesture(int kind, float value, PF_Point where, unsigned int modifiers)
{
    // No number (a driver's NaN or infinity) moves nothing either.
    if (kind != kSmartMagnifyGesture && !(std::isfinite(value) && std::abs(value) > 1e-6f))
        return;
    fLastModifiers = modifiers;
    fViewCursor = nullptr;
    fLastMousePoint = where;
    PF_Message details;
    details.Set("where", where);
    details.Set("modifiers", static_cast<int>(modifiers));
    details.Set("trackpadEvent", true);
    if (kind == kMagnifyGesture)
        details.Set("magnification", value);
    else if (kind == kRotateGesture)
        details.Set("rotation", value);
    const auto handle = [&](PF_Layer* layer, PF_Point at) {
        if (kind == kMagnifyGesture)
            layer->OnGestureMagnification(value, at, modifiers, &details);
        else if (kind == kRotateGesture)
            layer->OnGestureRotation(value, at, modifiers, &details);
        else if (kind == kSmartMagnifyGesture)
            layer->OnGestureSmartMagnify(at, modifiers, &details);
    };
    const std::vector<PF_Layer*> layers = fLayers;
    for (auto it = layers.rbegin(); it != layers.rend(); ++it) {  // as the wheel goes
        if (HoldsLayer(*it) && !OfferToLayer(*it, where, handle))
            return;
    }
}

void PF_Wnd::OnTouches(PF_Message* frame, PF_Point where, unsigned int modifiers)
{
    fLastModifiers = modifiers;
    if (PF_View* view = DeepestViewAt(where, nullptr)) {
        frame->fWhat = PF_MessageId::kInputDeviceEvent;
        view->HandleMessage(frame);
    }
}

// The menus open over this window: their windows take no keyboard focus, so
// Escape typed here is theirs. Last opened first.
std::vector<PF_Layer*> PF_Wnd::OpenMenus() const
{
    std::vector<PF_Layer*> menus;
    for (auto it = fPopupLayers.rbegin(); it != fPopupLayers.rend(); ++it)
        if ((*it)->IsSubClassOf("PF_Menu"))
            menus.push_back(*it);
    return menus;
}

// A pop-up dialog's window shows without taking the keyboard, so the keys
// typed while it is open arrive here; menus and tips take none.
PF_Layer* PF_Wnd::KeyPopup() const
{
    for (auto it = fPopupLayers.rbegin(); it != fPopupLayers.rend(); ++it) {
        if ((*it)->Window() && !(*it)->IsSubClassOf("PF_Menu") && !(*it)->IsSubClassOf("PF_ToolTip"))
            return *it;
    }
    return nullptr;
}

void PF_Wnd::OnKeyDown(int key, unsigned int modifiers, int rawKey)
{
    fLastModifiers = modifiers;
    const bool menuKey = key == PF_Key::Up || key == PF_Key::Down || key == PF_Key::Return || key == PF_Key::Escape;
    const bool shortcut = (modifiers & PF_Modifier::Command) && !menuKey;
    if (const std::vector<PF_Layer*> menus = OpenMenus(); !menus.empty() && !shortcut) {
        if (key == PF_Key::Escape)
            return;  // the release closes the menus
        // The innermost menu steps and chooses, and the other keys without
        // Command go no further: a menu opened by a click takes no keyboard
        // focus of its own. Shortcuts with Command still reach the menu bar.
        if (std::find(fKeysHeldInMenus.begin(), fKeysHeldInMenus.end(), key) == fKeysHeldInMenus.end())
            fKeysHeldInMenus.push_back(key);
        PF_Layer* menu = menus.front();
        InEventOfMenu(menu, [&] { menu->OnKeyDown(key, modifiers, rawKey); });
        return;
    }
    if (PF_Layer* popup = KeyPopup()) {
        if (std::find(fKeysHeldInPopup.begin(), fKeysHeldInPopup.end(), key) == fKeysHeldInPopup.end())
            fKeysHeldInPopup.push_back(key);
        PF_Wnd* own = popup->Window();
        InEventOf(own, [&] { own->OnKeyDown(key, modifiers, rawKey); });
        return;
    }
    PF_Layer* top = TopLayer();
    if (PassesKeyToParent(top, key, modifiers)) {
        if (std::find(fKeysHeldInParent.begin(), fKeysHeldInParent.end(), key) == fKeysHeldInParent.end())
            fKeysHeldInParent.push_back(key);
        fParent->OnKeyDown(key, modifiers, rawKey);
    } else if (top) {
        top->OnKeyDown(key, modifiers, rawKey);
    }
}

bool PF_Wnd::MenusHoldKeys() const
{
    const PF_Layer* popup = KeyPopup();
    return !OpenMenus().empty() || (popup && popup->Window() && popup->Window()->MenusHoldKeys());
}

bool PF_Wnd::MenusHoldRelease(int key) const
{
    const PF_Layer* popup = KeyPopup();
    return std::find(fKeysHeldInMenus.begin(), fKeysHeldInMenus.end(), key) != fKeysHeldInMenus.end() ||
           (popup && popup->Window() && popup->Window()->MenusHoldRelease(key));
}

bool PF_Wnd::PassesKeyToParent(PF_Layer* top, int key, unsigned int modifiers)
{
    const bool floatingPanel = fKind >= 6 && fKind <= 8;
    if (!fParent || !floatingPanel || (top && top->TakesKey(key, modifiers)))
        return false;
    return (key != -1 && key != -2) || fHandsReturnAndEscapeOn;
}

void PF_Wnd::OnKeyUp(int key, unsigned int modifiers, int rawKey)
{
    fLastModifiers = modifiers;
    if (key == PF_Key::Escape) {
        const std::vector<PF_Layer*> menus = OpenMenus();
        if (!menus.empty()) {
            // Closing the last menu of a chain closes the others: one is enough.
            PF_Layer* menu = menus.front();
            InEventOfMenu(menu, [&] { menu->OnKeyUp(key, modifiers, rawKey); });
            return;
        }
    }
    const auto inMenus = std::find(fKeysHeldInMenus.begin(), fKeysHeldInMenus.end(), key);
    if (inMenus != fKeysHeldInMenus.end()) {
        fKeysHeldInMenus.erase(inMenus);
        return;  // a menu has no use for releases but Escape's
    }
    // A key the pop-up took is let go there, or nowhere once the key closed it.
    const auto inPopup = std::find(fKeysHeldInPopup.begin(), fKeysHeldInPopup.end(), key);
    if (inPopup != fKeysHeldInPopup.end()) {
        fKeysHeldInPopup.erase(inPopup);
        if (PF_Layer* popup = KeyPopup()) {
            PF_Wnd* own = popup->Window();
            InEventOf(own, [&] { own->OnKeyUp(key, modifiers, rawKey); });
        }
        return;
    }
    // A release goes where its press went, so a key held down in a floating
    // panel (Space for the hand, a tool's key) is let go in the parent too.
    const auto held = std::find(fKeysHeldInParent.begin(), fKeysHeldInParent.end(), key);
    if (held != fKeysHeldInParent.end() && fParent) {
        fKeysHeldInParent.erase(held);
        fParent->OnKeyUp(key, modifiers, rawKey);
    } else if (PF_Layer* top = TopLayer()) {
        top->OnKeyUp(key, modifiers, rawKey);
    }
}

void PF_Wnd::OnFileDrop(PF_StringList& paths, PF_Point where, unsigned int modifiers)
{
    fLastModifiers = modifiers;
    for (auto it = fLayers.rbegin(); it != fLayers.rend(); ++it) {
        if ((*it)->Frame().Contains(where)) {
            (*it)->OnFileDrop(paths, where - PF_View::Origin((*it)->Frame()), modifiers);
            return;
        }
    }
}

// --- Modal runs ---

int PF_Wnd::DoModal(bool)
{
    fInModal = true;
    fModalEnded = false;
    fCloseAfterModal = true;
    fModalResult = 0;
    fModal = true;
    // Workers waiting for the owner's lock go on while the run lasts: the
    // levels this thread holds through the owner's running events are given
    // up for the run and taken again after it (none when the run starts
    // outside those events).
    PF_Wnd* owner = fParent && fParent->fWndLock ? fParent : nullptr;
    const int held = owner ? owner->fEventDepth : 0;
    for (int level = 0; level < held; ++level)
        owner->fWndLock->unlock();
    ModalOutcome outcome;
    fModalOutcome = &outcome;
    Show();
    PlatformRunModal();
    // An owner whose event runs this one is kept until that event ends.
    for (int level = 0; level < held; ++level)
        owner->fWndLock->lock();
    if (outcome.windowGone)
        return outcome.code;
    fModalOutcome = nullptr;
    fModalDismiss = nullptr;
    fInModal = false;
    fModal = false;
    const int result = fModalResult;
    if (fCloseAfterModal) {
        ReturnKeyboardToParent();
        CloseWhenIdle();
    }
    return result;
}

// The desktop would give the keyboard to whichever window had it before, often
// a floating panel: a window that ran over its parent hands it back there.
void PF_Wnd::ReturnKeyboardToParent()
{
    if (fParent && !fParent->IsClosing() && IsKeyWindow())
        fParent->BringToFront();
}

void PF_Wnd::DescribeModalRun(PF_ModalRun&) {}

void PF_Wnd::EndModalRunOnClose()
{
    if (!fInModal || fModalSession || fModalEnded)
        return;
    if (fModalDismiss)
        fModalDismiss();
    if (!fModalEnded)
        EndModal(-1);
}

void PF_Wnd::BeginModalSession()
{
    if (fInModal)
        return;
    fInModal = true;
    fModalSession = true;
    fModalEnded = false;
    fCloseAfterModal = true;
    fModalResult = 0;
    fModal = true;
    Show();
    PlatformBeginModalSession();
}

void PF_Wnd::EndModalSession()
{
    if (!fModalSession)
        return;
    PlatformEndModalSession();
    fModalSession = false;
    fInModal = false;
    fModal = false;
    if (fCloseAfterModal) {
        ReturnKeyboardToParent();
        CloseWhenIdle();  // may delete this window
    }
}

void PF_Wnd::EndModal(int code)
{
    fModalResult = code;
    fModalEnded = true;
    PlatformStopModal();
}

// --- Timers ---

unsigned int PF_Wnd::SetTimer(float seconds, PF_Handler* handler, int what, PF_WndTimerCallback callback)
{
    auto uses = [this](unsigned int id) {
        return std::any_of(fTimers.begin(), fTimers.end(), [id](const PF_WndTimer& timer) { return timer.fID == id; });
    };
    unsigned int id = static_cast<unsigned int>(fTimers.size()) + 1;
    if (uses(id)) {
        for (const PF_WndTimer& timer : fTimers)
            id = std::max(id, timer.fID + 1);
    }
    PlatformSetTimer(id, seconds);
    fTimers.push_back({id, seconds, handler, what, callback});
    return id;
}

void PF_Wnd::KillTimer(unsigned int id)
{
    PlatformKillTimer(id);
    const auto found =
        std::find_if(fTimers.begin(), fTimers.end(), [id](const PF_WndTimer& timer) { return timer.fID == id; });
    if (found != fTimers.end())
        fTimers.erase(found);
}

void PF_Wnd::TimerTick(unsigned int id)
{
    BeginEvent();
    const auto found =
        std::find_if(fTimers.begin(), fTimers.end(), [id](const PF_WndTimer& timer) { return timer.fID == id; });
    if (found != fTimers.end()) {
        // A copy: the tick may stop or start timers of this window.
        const PF_WndTimer timer = *found;
        if (timer.fCallback)
            timer.fCallback(timer.fHandler, timer.fID);
        else if (timer.fHandler)
            timer.fHandler->SendMessage(timer.fWhat);
    }
    EndEvent();
}
