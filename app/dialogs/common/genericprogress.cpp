#include "genericprogress.h"

#include "pf_app.h"
#include "pf_basewidget.h"
#include "pf_colorops.h"
#include "pf_font.h"
#include "pf_graphics.h"
#include "pf_progressbar.h"
#include "pf_statictext.h"
#include "pf_wnd.h"

#include <cmath>

namespace {

constexpr int kMargin = 16;
constexpr int kBarTop = 32;
// A flush is the expensive step: one for each hundredth of the run. The
// tolerance keeps steps of a thousandth, which add up with rounding errors,
// from needing an eleventh step now and then.
constexpr float kFlushStep = 0.01f;
constexpr float kFlushTolerance = 1e-6f;

int CornerRadius()
{
    const PF_Font* font = PF_App::gRegularFont;
    const double height = font ? font->FontHeight() : 11;
    return static_cast<int>(std::lround(height / 11.0 * (2.0 * PF_BaseWidget::gWidgetRoundness + 1.0)));
}

}  // namespace

GenericProgress* GenericProgress::This = nullptr;
std::vector<GenericProgress*> GenericProgress::sLiving;

GenericProgress::GenericProgress(const char* caption, PF_Wnd* wnd)
{
    const PF_Rect content = wnd ? wnd->ContentBounds() : PF_Rect(-1, -1, -1, -1);
    SetLocation((content.right - content.left + 1) / 2 - kWidth / 2, (content.bottom - content.top + 1) / 2 - kHeight / 2);
    SetShape(kWidth, kHeight);
    auto* text = new PF_StaticText(caption ? caption : "", TEXT_LEFT, FOLLOW_LEFT | FOLLOW_TOP);
    AddChild(text);
    text->MoveTo(kMargin, kMargin);
    fBar = new PF_ProgressBar(kWidth - 2 * kMargin, FOLLOW_LEFT | FOLLOW_TOP);
    AddChild(fBar);
    fBar->MoveTo(kMargin, kBarTop);
    sLiving.push_back(this);
    This = this;
}

// An older progress going away leaves the newer one current; the newer one
// going first hands back to the older, whose run still has to end it and
// would otherwise leave it over the window for good.
GenericProgress::~GenericProgress()
{
    std::erase(sLiving, this);
    This = sLiving.empty() ? nullptr : sLiving.back();
}

void GenericProgress::HandleMessage(PF_Message* message)
{
    if (Window())
        Window()->HandleMessage(message);
}

void GenericProgress::InitBackground()
{
    PF_Graphics* g = LayerGraphics();
    if (!g)
        return;
    PF_Rect r(0, 0, Width() - 1, Height() - 1);
    g->RoundedGradientFill(r, 0, true, PF_ColorOps::BoxGradient1, PF_ColorOps::BoxGradient2);
    const PF_Rect inner(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1);
    g->SetColor(PF_ColorOps::WidgetShadow);
    g->DrawLine(inner.left, inner.bottom, inner.right, inner.bottom);
    g->DrawLine(inner.right, inner.top, inner.right, inner.bottom);
    g->SetColor(PF_ColorOps::WidgetHighlight);
    g->DrawLine(inner.left, inner.top, inner.right, inner.top);
    g->DrawLine(inner.left, inner.top, inner.left, inner.bottom);
    g->SetColor(PF_ColorOps::WidgetOutline);
    g->SetSmoothing(true);
    g->FrameRoundedRect(r, CornerRadius());
    g->SetSmoothing(false);
    for (PF_View* view : Views())
        view->InitBackground();
}

void GenericProgress::Report(bool done, float fraction)
{
    fBar->SetValue(fraction, true);
    fBar->RedrawWidget();
    if (fraction - fFlushedFraction >= kFlushStep - kFlushTolerance) {
        fFlushedFraction = fraction;
        ++fFlushes;
        RefreshNow(PF_Rect(0, 0, Width() - 1, Height() - 1));
    }
    if (!done)
        return;
    Window()->RemoveLayer(this);
    delete this;
}

void GenericProgressProc(bool done, float fraction)
{
    GenericProgress* progress = GenericProgress::This;
    if (!progress)
        return;
    // A run that ends before its progress was shown still frees it.
    if (!progress->Window()) {
        if (done)
            delete progress;
        return;
    }
    progress->Report(done, fraction);
}
