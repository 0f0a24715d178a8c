#include "statusbar.h"

#include "pf_app.h"
#include "pf_basewidget.h"
#include "pf_colorops.h"
#include "pf_font.h"
#include "pf_graphics.h"

#include <cmath>

namespace {

constexpr int kTextInset = 4;
constexpr int kRightTextEnd = 16;  // from the right edge
constexpr int kGapBeforeRight = 20;  // the left text stops this far before the right text

int CornerRadius()
{
    const PF_Font* font = PF_App::gRegularFont;
    const double height = font ? font->FontHeight() : 11;
    return static_cast<int>(std::lround(height / 11.0 * (2.0 * PF_BaseWidget::gWidgetRoundness + 1.0)));
}

}  // namespace

StatusBar::StatusBar(unsigned int followFlags) : PF_View(followFlags) {}

StatusBar::~StatusBar() = default;

void StatusBar::InitBackground()
{
    DrawMe();
}

void StatusBar::SetTextLeft(const char* text)
{
    fLeft = text ? text : "";
    DrawMe();
    Refresh();
}

void StatusBar::SetTextRight(const char* text)
{
    fRight = text ? text : "";
    DrawMe();
    Refresh();
}

void StatusBar::DrawMe()
{
    PF_Graphics* g = ViewGraphics();
    if (!g)
        return;
    const PF_Rect r(0, 0, Width() - 1, Height() - 1);
    g->Clear(PF_ColorOps::WindowBackground);
    g->SetColor(PF_ColorOps::WidgetOutline);
    g->DrawLine(r.left, r.top, r.right, r.top);
    g->DrawLine(r.left, r.bottom, r.right, r.bottom);
    g->DrawLine(r.left, r.top, r.left, r.bottom);
    g->DrawLine(r.right, r.top, r.right, r.bottom);
    g->SetSmoothing(true);
    g->FrameRoundedRect(r, CornerRadius());
    g->SetSmoothing(false);
    PF_Font* font = PF_App::gRegularFont;
    if (!font)
        return;
    g->SetColor(PF_ColorOps::Text);
    g->fFont = font;
    g->DrawString(fRight.Buffer(), PF_Rect(r.left + kTextInset, r.top, r.right - kRightTextEnd, r.bottom), TEXT_RIGHT,
                  TEXT_CENTER);
    const int rightWidth = font->StringWidth(fRight.Buffer(), false);
    const PF_Rect left(r.left + kTextInset, r.top, r.right - kGapBeforeRight - rightWidth, r.bottom);
    // Without room the rectangle turns over, and a clip of it would let the
    // left text through where the right text runs past the left end.
    if (left.right >= left.left) {
        g->SetClipRect(left);
        g->DrawString(fLeft.Buffer(), left, TEXT_LEFT, TEXT_CENTER);
    }
    g->SetClipRect(r);
}
