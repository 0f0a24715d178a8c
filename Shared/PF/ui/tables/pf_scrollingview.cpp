#include "pf_scrollingview.h"

#include "pf_app.h"
#include "pf_colorops.h"
#include "pf_deletionwatch.h"
#include "pf_font.h"
#include "pf_graphics.h"
#include "pf_imageops.h"
#include "pf_keys.h"
#include "pf_layer.h"
#include "pf_message.h"
#include "pf_scrollbar.h"
#include "pf_textcontrol.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr int kBarFollowBottom = FOLLOW_LEFT | FOLLOW_RIGHT | FOLLOW_BOTTOM;
constexpr int kBarFollowRight = FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM;
constexpr float kNoMovement = 0.000001f;

float FontHeight()
{
    return PF_App::gRegularFont ? static_cast<float>(PF_App::gRegularFont->FontHeight()) : 11.0f;
}

}  // namespace

int PF_ScrollingView::BarThickness()
{
    return Round(static_cast<float>(Round(FontHeight() / 11.0f * 20.0f)) * 0.889f);
}

int PF_ScrollingView::CornerRadius()
{
    return Round(FontHeight() / 11.0f * (gWidgetRoundness * 4.0f + 2.0f));
}

int PF_ScrollingView::Inset()
{
    const int r = CornerRadius();
    return ((r >= 7 ? r : 6) * 3) / 4;
}

PF_ScrollingView::PF_ScrollingView(int width, int height, unsigned int followFlags, unsigned int option)
    : PF_BaseWidget(followFlags, false), fBackColor(PF_ColorOps::WindowBackground)
{
    const int w = Width(), h = Height();
    const int t = BarThickness(), inset = Inset();
    fClipView = new PF_View(FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM);
    fClipView->MoveTo(inset, inset);
    fClipView->SetShape(w - 2 * inset - t, h - 2 * inset - (option == kBothBars ? t : 0));
    AddChild(fClipView);
    if (option == kHorizontalBar || option == kBothBars) {
        fHScrollBar = new PF_ScrollBar(w + 1 - (option == kBothBars ? t : 0), false, kHorizontalMessage, kBarFollowBottom);
        AddChild(fHScrollBar);
        fHScrollBar->MoveTo(0, h - t);
    }
    if (option == kVerticalBar || option == kBothBars) {
        fVScrollBar = new PF_ScrollBar(h + 1 - (option == kBothBars ? t : 0), true, kVerticalMessage, kBarFollowRight);
        AddChild(fVScrollBar);
        fVScrollBar->MoveTo(w - t, 0);
    }
    UpdateScrollbars();
    SetShape(width, height);
}

PF_ScrollingView::~PF_ScrollingView() = default;

const char* PF_ScrollingView::ClassName() const { return "PF_ScrollingView"; }

bool PF_ScrollingView::IsSubClassOf(const char* name) const
{
    return (name && strcmp(name, "PF_ScrollingView") == 0) || PF_BaseWidget::IsSubClassOf(name);
}

// The copy holds copies of every child: the clip view with the scrolled view
// at its place, and the bars with their ranges and values.
PF_BaseWidget* PF_ScrollingView::Clone()
{
    auto* copy = new PF_ScrollingView(Width(), Height(), FollowFlags(), kNoBars);
    static_cast<PF_BaseWidget&>(*copy) = *this;
    copy->CloneChildrenFrom(*this);
    const std::vector<PF_View*>& children = copy->Children();
    copy->fClipView = children.front();
    copy->fScrolledView = copy->fClipView->Children().empty() ? nullptr : copy->fClipView->Children().front();
    size_t next = 1;
    if (fHScrollBar && next < children.size())
        copy->fHScrollBar = static_cast<PF_ScrollBar*>(children[next++]);
    if (fVScrollBar && next < children.size())
        copy->fVScrollBar = static_cast<PF_ScrollBar*>(children[next]);
    copy->fBackColor = fBackColor;
    copy->fDrawsBackground = fDrawsBackground;
    copy->fAcceptsFocus = fAcceptsFocus;
    copy->fDrawsFrame = fDrawsFrame;
    copy->fHidesDisabledScrollBars = fHidesDisabledScrollBars;
    copy->fScrollX = fScrollX;
    copy->fScrollY = fScrollY;
    return copy;
}

// --- Bars ---

void PF_ScrollingView::RedrawBar(PF_ScrollBar* bar)
{
    bar->RedrawWidget();
}

bool PF_ScrollingView::ApplyRange(PF_ScrollBar* bar, int range, int page, int position, int* clamped)
{
    if (range < 1) {
        bar->Enable(false);
        bar->SetRange(0, 0);
        bar->SetValue(0, false, false);
        RedrawBar(bar);
        *clamped = 0;
        return false;
    }
    if (!bar->IsEnabled())
        bar->Enable(true);
    bar->SetRange(0, range);
    // The bar reads where the scrolled view shows: a view put in place of a
    // scrolled one shows its start, and a scroll goes on from there.
    *clamped = std::clamp(position, -range, 0);
    bar->SetValue(-*clamped, false, false);
    RedrawBar(bar);
    // A page keeps one step of overlap where it can, but in a small view it
    // never goes past what is visible nor turns round to the other way.
    bar->SetStepSize(kWheelStep, std::max({page - kWheelStep, std::min(page, kWheelStep), 1}));
    return true;
}

void PF_ScrollingView::UpdateScrollbars()
{
    if (!fScrolledView) {
        if (fHScrollBar)
            fHScrollBar->Enable(false);
        if (fVScrollBar)
            fVScrollBar->Enable(false);
        return;
    }
    const int w = Width(), h = Height(), t = BarThickness(), inset = Inset();
    int innerWidth = w - 2 * inset, innerHeight = h - 2 * inset;
    const int dw = fScrolledView->Width(), dh = fScrolledView->Height();
    const PF_Rect frame = fScrolledView->Frame();
    int x = frame.left, y = frame.top;
    // A hidden horizontal bar is one with nothing to scroll; whether it is
    // shown decides the vertical range, whose bar decides the horizontal one.
    // A view that fits only without the vertical bar's strip, beside a view
    // too tall for any bar, has its last columns to scroll to after all.
    int horizontalRange = dw - innerWidth;
    const bool tall = fVScrollBar && dh - innerHeight >= 1;
    const bool hShown = fHScrollBar && (!fHidesDisabledScrollBars || horizontalRange >= 1 ||
                                        (tall && horizontalRange + t >= 1));
    bool vShown = false;
    if (fVScrollBar) {
        const int range = dh - innerHeight + (hShown ? t : 0);
        const bool enabled = ApplyRange(fVScrollBar, range, innerHeight, frame.top, &y);
        vShown = !fHidesDisabledScrollBars || enabled;
        fVScrollBar->MoveTo(vShown ? w - t : 10000, vShown ? 0 : 10000);
        fVScrollBar->OnFrameChange();
    }
    if (fHScrollBar) {
        // The vertical bar's strip hides the scrolled view's last columns.
        if (vShown && hShown)
            horizontalRange += t;
        ApplyRange(fHScrollBar, horizontalRange, innerWidth, frame.left, &x);
        fHScrollBar->MoveTo(hShown ? 0 : 10000, hShown ? h - t : 10000);
        fHScrollBar->OnFrameChange();
    }
    // Only bars on screen take a strip from the clip view.
    if (hShown)
        innerHeight -= t;
    if (vShown)
        innerWidth -= t;
    if (!fHScrollBar)
        x = frame.left;
    if (!fVScrollBar)
        y = frame.top;
    // A scroll along one axis re-applies the other's value: it must be the
    // clamped one, or the view jumps back past its new end.
    if (fHScrollBar)
        fScrollX = -x;
    if (fVScrollBar)
        fScrollY = -y;
    fClipView->SetShape(std::max(innerWidth, 1), std::max(innerHeight, 1));
    fScrolledView->SetShape(dw, dh);
    fScrolledView->MoveTo(x, y);
    fScrolledView->OnFrameChange();
    fScrolledView->InitBackground();
    Refresh();
}

// --- Messages, wheel and keys ---

bool PF_ScrollingView::ReleaseTextFocus()
{
    PF_TextControl* field = gFocusedTextControl;
    if (!field)
        return true;
    bool inside = false;
    for (PF_View* up = field->Parent(); up && !inside; up = up->Parent())
        inside = up == this;
    if (!inside || !(field->AcceptsFocus() || field->HasFocus()))
        return true;
    // The field commits its text as it loses the focus, and the commit's
    // handler may rebuild the panel: neither the field nor this view is
    // touched after it unless it is still there.
    const PF_DeletionWatch self(this);
    PF_View::ClearGlobalFocusIf(field);
    PF_View::LoseFocus(field);
    return !self.Gone();
}

void PF_ScrollingView::HandleMessage(PF_Message* message)
{
    const int what = message ? message->fWhat : 0;
    if (what != kVerticalMessage && what != kHorizontalMessage) {
        PF_View::HandleMessage(message);
        return;
    }
    if (!ReleaseTextFocus())
        return;
    if (what == kVerticalMessage)
        fScrollY = fVScrollBar ? fVScrollBar->Value() : 0;
    else
        fScrollX = fHScrollBar ? fHScrollBar->Value() : 0;
    if (!fScrolledView)
        return;
    fScrolledView->MoveTo(-fScrollX, -fScrollY);
    fScrolledView->OnFrameChange();
    if (PF_Graphics* graphics = fClipView->ViewGraphics())
        graphics->Clear(fBackColor);
    fClipView->InitBackground();
    fClipView->Refresh();
}

// The bar's code goes to this view itself: a message target set for the
// view's own message (a list's owner) has no use for it, and the view would
// not move.
void PF_ScrollingView::ScrollBarBy(PF_ScrollBar* bar, int delta, int message)
{
    bar->SetValue(bar->Value() + delta, true, true);
    DeliverInternalCode(message);
}

void PF_ScrollingView::OnMouseWheel(float distance, PF_Point, unsigned int, PF_Message* details)
{
    if (!ReleaseTextFocus())
        return;
    const bool vertical = fVScrollBar && fVScrollBar->IsEnabled();
    // Neither a zero nor a NaN distance is a direction.
    if (vertical && (distance > 0 || distance < 0))
        ScrollBarBy(fVScrollBar, distance > 0 ? -kWheelStep : kWheelStep, kVerticalMessage);
    if (!fHScrollBar || !fHScrollBar->IsEnabled() || !details)
        return;
    float horizontal = 0;
    details->Get("wheelHorizontalDistance", &horizontal);
    if (std::fabs(horizontal) < kNoMovement && !vertical)
        horizontal = distance;
    if (std::fabs(horizontal) > kNoMovement)
        ScrollBarBy(fHScrollBar, horizontal > 0 ? -kWheelStep : kWheelStep, kHorizontalMessage);
}

void PF_ScrollingView::OnKeyDown(int key, unsigned int, int)
{
    if ((key == PF_Key::Down || key == PF_Key::Up) && fVScrollBar)
        ScrollBarBy(fVScrollBar, key == PF_Key::Down ? kWheelStep : -kWheelStep, kVerticalMessage);
    else if ((key == PF_Key::Right || key == PF_Key::Left) && fHScrollBar)
        ScrollBarBy(fHScrollBar, key == PF_Key::Right ? kWheelStep : -kWheelStep, kHorizontalMessage);
}

// --- Layout and drawing ---

void PF_ScrollingView::OnResize(PF_Point oldSize, PF_Point newSize)
{
    PF_BaseWidget::OnResize(oldSize, newSize);
    UpdateScrollbars();
}

void PF_ScrollingView::DoLayout()
{
    if (fScrolledView)
        fScrolledView->DoLayout();
    UpdateScrollbars();
}

void PF_ScrollingView::DrawRoundedBackground(PF_Graphics* graphics)
{
    const int w = Width(), h = Height(), r = CornerRadius();
    graphics->SetSmoothing(true);
    graphics->SetColor(fBackColor);
    graphics->FillRoundedRect(PF_Rect(2, 0, w - 3, h - 1), r);
    if (!fDrawsFrame)
        return;
    graphics->SetColor(PF_ColorOps::WidgetShadow);
    graphics->FrameRoundedRect(PF_Rect(2, 0, w - 3, h - 1), r);
    graphics->SetColor(PF_ColorOps::WidgetOutline);
    if (IsEnabled())
        graphics->FrameRoundedRect(PF_Rect(1, 1, w - 2, h - 2), r);
}

void PF_ScrollingView::RedrawMe(PF_Graphics* graphics)
{
    if (graphics)
        DrawRoundedBackground(graphics);
    fClipView->InitBackground();
    for (PF_ScrollBar* bar : {fHScrollBar, fVScrollBar}) {
        if (!bar)
            continue;
        if (PF_Graphics* barGraphics = bar->ViewGraphics()) {
            if (bar->BackImage().HasPixels())
                PF_ImageOps::Blit(&bar->BackImage(), bar->ViewImage(), 0, 0);
            bar->RedrawMe(barGraphics);
        }
    }
}

void PF_ScrollingView::InitBackground()
{
    if (!fDrawsBackground) {
        PF_BaseWidget::InitBackground();
        return;
    }
    if (PF_Graphics* graphics = ViewGraphics())
        DrawRoundedBackground(graphics);
    PF_View::InitBackground();
}
