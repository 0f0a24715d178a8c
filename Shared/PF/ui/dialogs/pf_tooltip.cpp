#include "pf_tooltip.h"

#include "pf_app.h"
#include "pf_colorops.h"
#include "pf_font.h"
#include "pf_graphics.h"
#include "pf_message.h"
#include "pf_textcontrol.h"
#include "pf_wnd.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

PF_ToolTip* PF_ToolTip::gCurrentToolTip = nullptr;

namespace {

constexpr int kPointerGap = 20;     // the tip's top edge below the pointer
constexpr int kRestSlop = 10;       // pointer or place moves that still count as resting
constexpr int kSuppressSlop = 8;    // after a removal, moves that do not bring the tip back
constexpr float kSuppressSeconds = 1.0f;
constexpr unsigned int kToolTipWindowKind = 11;
// However long its text, a tip stays a box a screen can show: its picture
// and its window are never larger, and the text is cut at its edge.
constexpr int kLargestSide = 4096;

bool Near(PF_Point a, PF_Point b, int slop)
{
    return std::abs(a.x - b.x) <= slop && std::abs(a.y - b.y) <= slop;
}

bool HasLineBreak(const char* text)
{
    return std::strpbrk(text, "\r\n") != nullptr;
}

bool StartsCharacter(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
}

// Where the middle character starts: characters, not bytes, so that a text in
// a script of several bytes a letter splits into halves as long as in any other.
const char* MiddleCharacter(const char* text)
{
    const long characters = std::count_if(text, text + std::strlen(text), StartsCharacter);
    long index = -1;
    const char* at = text;
    for (; *at; ++at) {
        if (StartsCharacter(*at) && ++index == characters / 2)
            break;
    }
    return at;
}

// The split point of a two-line tip: the first space at or after the middle,
// else the first space; -1 without a space.
int SplitIndex(const PF_String& text)
{
    const char* buffer = text.Buffer();
    const char* middle = std::strchr(MiddleCharacter(buffer), ' ');
    const char* space = middle ? middle : std::strchr(buffer, ' ');
    return space ? static_cast<int>(space - buffer) : -1;
}

// A field being edited in the window counts as the window being in use.
bool FocusedFieldIsIn(PF_Wnd* window)
{
    const PF_Layer* layer = gFocusedTextControl ? gFocusedTextControl->Layer() : nullptr;
    return layer && layer->Window() == window;
}

// Forwarding a click from the tip to the window below must never come back.
bool gForwardingDown = false;
bool gForwardingUp = false;
// The tip a click is passed on from; null once the window below deleted it
// (a press that closes or rebuilds the view it belongs to).
PF_ToolTip* gForwardingTip = nullptr;

} // namespace

PF_ToolTip::PF_ToolTip() : PF_Layer(3), fFont(PF_App::gRegularFont) {}

PF_ToolTip::PF_ToolTip(const PF_ToolTip& other)
    : PF_Layer(other.FollowFlags()), fShowDelay(other.fShowDelay), fHideDelay(other.fHideDelay), fText(other.fText),
      fFont(PF_App::gRegularFont), fTwoLines(other.fTwoLines), fFirstLine(other.fFirstLine),
      fSecondLine(other.fSecondLine), fWrapped(other.fWrapped), fWrapWidth(other.fWrapWidth)
{
    SetShape(other.Width(), other.Height());
    SetLocation(other.Frame().left, other.Frame().top);
}

PF_ToolTip::~PF_ToolTip()
{
    KillTimer(fShowTimer);
    KillTimer(fHideTimer);
    if (PF_Wnd* owner = OwnerWindow())
        owner->RemoveLayer(this);
    else if (PF_Wnd* window = Window())
        window->RemoveLayer(this);
    if (gCurrentToolTip == this)
        gCurrentToolTip = nullptr;
    if (gForwardingTip == this)
        gForwardingTip = nullptr;
}

const char* PF_ToolTip::ClassName() const { return "PF_ToolTip"; }

bool PF_ToolTip::IsSubClassOf(const char* name) const
{
    return (name && std::strcmp(name, "PF_ToolTip") == 0) || PF_Layer::IsSubClassOf(name);
}

PF_ToolTip* PF_ToolTip::Clone() const
{
    return new PF_ToolTip(*this);
}

unsigned int PF_ToolTip::PopupWindowKind() const
{
    return kToolTipWindowKind;
}

PF_Point PF_ToolTip::ToScreen(PF_Wnd* window, PF_Point where) const
{
    const PF_Point origin = window ? window->GetLocation() : PF_Point(0, 0);
    return PF_Point(where.x + origin.x, where.y + origin.y);
}

void PF_ToolTip::StartTimer(unsigned int& id, float seconds, int what)
{
    KillTimer(id);
    if (fWnd)
        id = fWnd->SetTimer(seconds, this, what, nullptr);
}

void PF_ToolTip::KillTimer(unsigned int& id)
{
    if (id != 0 && fWnd)
        fWnd->KillTimer(id);
    id = 0;
}

PF_ToolTip::Layout PF_ToolTip::LayOut(const char* text)
{
    Layout size;
    if (!fFont)
        return size;
    int w = fFont->StringWidthWithNewlines(text, false);
    int h = fFont->LineToLineHeight();
    fWrapped = fWrapWidth > 32 && (w > fWrapWidth || HasLineBreak(text));
    if (fWrapped) {
        w = std::min(w, fWrapWidth);
        h = fFont->StringHeightWithWordWrap(text, w + 2, false);
    }
    size.width = w + 16;
    size.height = h + 4;
    const PF_String whole(text);
    const int split = SplitIndex(whole);
    const PF_Rect bounds = fWnd ? fWnd->ContentBounds() : PF_Rect();
    fTwoLines = fWnd && size.width > bounds.right - bounds.left + 1 && split >= 0;
    if (fTwoLines) {
        fFirstLine = whole.Left(split);
        fSecondLine = PF_String(text + split + 1);
        size.width = 16 + std::max(fFont->StringWidth(fFirstLine.Buffer(), false),
                                   fFont->StringWidth(fSecondLine.Buffer(), false));
        size.height += fFont->LineToLineHeight();
    }
    size.width = std::min(size.width, kLargestSide);
    size.height = std::min(size.height, kLargestSide);
    return size;
}

PF_Point PF_ToolTip::Place(PF_Point where, Layout size) const
{
    const PF_Rect bounds = fWnd ? fWnd->ContentBounds() : PF_Rect();
    PF_Point place(where.x, where.y + kPointerGap);
    if (place.x + size.width - 1 > bounds.right)
        place.x = std::max(bounds.right - size.width - 5, 0);
    if (place.y + size.height - 1 > bounds.bottom)
        place.y -= 2 * kPointerGap;
    return place;
}

void PF_ToolTip::Go(PF_Wnd* window, PF_Point where, const char* text, int wrapWidth)
{
    if (!window)
        return;
    text = text ? text : "";
    const PF_Point pointer = ToScreen(window, where);
    if (fSuppressed) {
        if (Near(pointer, fPointer, kSuppressSlop))
            return;
        if (fShowTimer != 0 && window == fWnd)
            HandleShowTimer();
        else
            fSuppressed = false;
    }
    fWnd = window;
    fWrapWidth = wrapWidth;
    fPointer = pointer;
    const Layout size = LayOut(text);
    if (fShowing) {
        if (fText != text)
            RebuildInPlace(where, text, size);
        return;
    }
    SetShape(size.width, size.height);
    const PF_Point place = Place(where, size);
    if (fText == text && fShowTimer != 0 && Near(place, PF_Point(Frame().left, Frame().top), kRestSlop))
        return;
    fText = text;
    SetLocation(place.x, place.y);
    StartTimer(fShowTimer, fShowDelay, kShowCode);
}

void PF_ToolTip::RebuildInPlace(PF_Point where, const char* text, Layout size)
{
    const bool ownWindow = HasOwnWindow();
    PF_Wnd* owner = OwnerWindow();
    const PF_Point home = HomeLocation();
    const PF_Rect before = ownWindow ? PF_Rect(home.x, home.y, home.x + Width() - 1, home.y + Height() - 1) : Frame();
    if (ownWindow && owner)
        owner->RemoveLayer(this);
    fText = text;
    KillTimer(fHideTimer);
    SetShape(size.width, size.height);
    const PF_Point place = Place(where, size);
    SetLocation(place.x, place.y);
    InitBackground();
    if (ownWindow && owner) {
        owner->AddLayer(this, true, true, false);
    } else if (fWnd) {
        const PF_Rect& after = Frame();
        fWnd->Redraw(PF_Rect(std::min(before.left, after.left), std::min(before.top, after.top),
                             std::max(before.right, after.right), std::max(before.bottom, after.bottom)));
    }
    StartTimer(fHideTimer, fHideDelay, kHideCode);
}

void PF_ToolTip::HandleMessage(PF_Message* message)
{
    if (fWnd && message && message->fWhat == kShowCode) {
        HandleShowTimer();
        return;
    }
    if (fWnd && message && message->fWhat == kHideCode) {
        HandleHideTimer();
        return;
    }
    PF_Layer::HandleMessage(message);
}

void PF_ToolTip::HandleShowTimer()
{
    KillTimer(fShowTimer);
    if (fSuppressed) {
        fSuppressed = false;
        return;
    }
    if (fShowing || !(fWnd->IsKeyWindow() || FocusedFieldIsIn(fWnd)))
        return;
    if (!Near(ToScreen(fWnd, fWnd->LastMousePoint()), fPointer, kRestSlop))
        return;
    if (gCurrentToolTip && gCurrentToolTip != this)
        gCurrentToolTip->RemoveMe();
    gCurrentToolTip = this;
    InitBackground();
    fWnd->AddLayer(this, true, true, false);
    fShowing = true;
    StartTimer(fHideTimer, fHideDelay, kHideCode);
}

void PF_ToolTip::HandleHideTimer()
{
    KillTimer(fHideTimer);
    if (fShowing)
        RemoveMe();
}

void PF_ToolTip::RemoveMe()
{
    if (fWnd) {
        fSuppressed = true;
        KillTimer(fShowTimer);
        KillTimer(fHideTimer);
    } else {
        fShowTimer = fHideTimer = 0;
    }
    if (PF_Wnd* owner = OwnerWindow())
        owner->RemoveLayer(this);
    else if (PF_Wnd* window = Window())
        window->RemoveLayer(this);
    fShowing = false;
    if (gCurrentToolTip == this)
        gCurrentToolTip = nullptr;
    if (fWnd)
        StartTimer(fShowTimer, kSuppressSeconds, kShowCode);
}

void PF_ToolTip::LeaveWindow()
{
    if (fShowing)
        RemoveMe();
    KillTimer(fShowTimer);
    KillTimer(fHideTimer);
    fSuppressed = false;
    fWnd = nullptr;
}

PF_Wnd* PF_ToolTip::WindowBelow() const
{
    return OwnerWindow() ? OwnerWindow() : Window();
}

void PF_ToolTip::OnMouseMove(PF_Point where, unsigned int, PF_Message*)
{
    if (!Near(ToScreen(Window(), where), fPointer, kRestSlop))
        RemoveMe();
}

void PF_ToolTip::OnMouseDown(PF_Point where, int button, unsigned int modifiers, PF_Message* details)
{
    PF_Wnd* below = WindowBelow();
    if (gForwardingDown || !below)
        return;
    const PF_Point screen = ToScreen(Window(), PF_Point(where.x + Frame().left, where.y + Frame().top));
    const PF_Point origin = below->GetLocation();
    gForwardingDown = true;
    below->OnMouseDown(PF_Point(screen.x - origin.x, screen.y - origin.y), button, modifiers, details);
    gForwardingDown = false;
}

void PF_ToolTip::OnMouseUp(PF_Point where, int button, unsigned int modifiers, PF_Message* details)
{
    PF_Wnd* below = WindowBelow();
    if (gForwardingUp || !below)
        return;
    const PF_Point screen = ToScreen(Window(), PF_Point(where.x + Frame().left, where.y + Frame().top));
    const PF_Point origin = below->GetLocation();
    gForwardingUp = true;
    gForwardingTip = this;
    below->OnMouseUp(PF_Point(screen.x - origin.x, screen.y - origin.y), button, modifiers, details);
    gForwardingUp = false;
    if (std::exchange(gForwardingTip, nullptr) == this)
        RemoveMe();
}

void PF_ToolTip::RemoveCurrent()
{
    if (gCurrentToolTip)
        gCurrentToolTip->RemoveMe();
}

void PF_ToolTip::OnKeyDown(int key, unsigned int modifiers, int plainKey)
{
    PF_Wnd* target = HasOwnWindow() ? fWnd : Window();  // RemoveMe closes the tip's own window
    RemoveMe();
    if (target)
        target->OnKeyDown(key, modifiers, plainKey);
}

void PF_ToolTip::InitBackground()
{
    PF_Graphics* graphics = LayerGraphics();
    if (graphics) {
        const int right = Width() - 1;
        const int bottom = Height() - 1;
        graphics->SetColor(PF_ColorOps::ToolTipBackground);
        graphics->FillRect(PF_Rect(0, 0, right, bottom));
        graphics->SetColor(PF_ColorOps::EditableText);
        graphics->fFont = fFont;
        if (fTwoLines && fFont) {
            const int line = fFont->LineToLineHeight();
            const PF_Rect first(7, 2, right - 7, 1 + line);
            graphics->DrawString(fFirstLine.Buffer(), first, TEXT_LEFT, TEXT_CENTER);
            graphics->DrawString(fSecondLine.Buffer(), PF_Rect(first.left, first.top + line, first.right,
                                                               first.bottom + line),
                                 TEXT_LEFT, TEXT_CENTER);
        } else if (fWrapped) {
            graphics->DrawString(fText.Buffer(), PF_Rect(7, 2, right - 7, bottom - 2), TEXT_WRAP, TEXT_CENTER);
        } else {
            graphics->DrawString(fText.Buffer(), PF_Rect(0, 0, right, bottom), TEXT_CENTER, TEXT_CENTER);
        }
        graphics->SetColor(PF_ColorOps::WidgetOutline);
        graphics->FillRect(PF_Rect(0, 0, right, 0));
        graphics->FillRect(PF_Rect(0, bottom, right, bottom));
        graphics->FillRect(PF_Rect(0, 0, 0, bottom));
        graphics->FillRect(PF_Rect(right, 0, right, bottom));
    }
    PF_Layer::InitBackground();
}
