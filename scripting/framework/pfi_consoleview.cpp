/*
 * Keeps a bounded queue of coloured lines and paints them from top to bottom. AddLine only records
 * the text and the widest width so far; FitToLines, called after a batch, turns that width and the
 * line count into the view's shape.
 */
#include "pfi_consoleview.h"

#include "pf_app.h"
#include "pf_colorops.h"
#include "pf_font.h"
#include "pf_graphics.h"

#include <algorithm>

namespace {

int LineHeight()
{
    return PF_App::gRegularFont ? std::max(1, PF_App::gRegularFont->LineToLineHeight()) : 1;
}

int TextWidth(const char* text)
{
    return PF_App::gRegularFont ? PF_App::gRegularFont->StringWidth(text, false) : 0;
}

}  // namespace

PFi_ConsoleView::PFi_ConsoleView() : PF_View(FOLLOW_LEFT | FOLLOW_TOP) {}

void PFi_ConsoleView::AddLine(const char* text, rgb_color color)
{
    fLines.push_back({PF_String(text ? text : ""), color});
    while (fLines.size() > kMaxLines)
        fLines.pop_front();
    fWidestAdded = std::max(fWidestAdded, TextWidth(fLines.back().fText.Buffer()));
}

void PFi_ConsoleView::FitToLines()
{
    // A view 300 wide grows to 420 for a 420 wide line, and a later batch of 100 leaves it at 420.
    SetShape(std::max(fWidestAdded, Width()), LineHeight() * static_cast<int>(fLines.size()));
    fWidestAdded = 0;
}

void PFi_ConsoleView::InitBackground()
{
    PF_Graphics* graphics = ViewGraphics();
    if (!graphics)
        return;
    graphics->Clear(PF_ColorOps::WindowBackground);
    graphics->fFont = PF_App::gRegularFont;
    const int height = LineHeight();
    int top = 0;
    for (const PFi_ConsoleLine& line : fLines) {
        graphics->SetColor(line.fColor);
        // Right and bottom edges are inclusive: at a line height of 14 the first line covers 0 to
        // 13 and the next starts at 14.
        graphics->DrawString(line.fText.Buffer(), PF_Rect(0, top, std::max(Width(), 1) - 1, top + height - 1),
                             TEXT_LEFT, TEXT_TOP);
        top += height;
    }
    PF_View::InitBackground();
}
