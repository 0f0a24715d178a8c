#pragma once
#include "pf_rgbcolor.h"
#include "pf_string.h"
#include "pf_view.h"

#include <deque>

// One line of the script console: its text, without a line break, in its colour.
struct PFi_ConsoleLine {
    PF_String fText;
    rgb_color fColor;
};

// The script console's content: the newest lines, oldest first, drawn one
// below the other in the regular interface font. Main thread only.
class PFi_ConsoleView : public PF_View {
public:
    static constexpr size_t kMaxLines = 128;
    static constexpr size_t kMaxLineBytes = 1000;  // a longer line is cut

    PFi_ConsoleView();

    // Appends one line (null: empty) and drops the oldest beyond kMaxLines.
    void AddLine(const char* text, rgb_color color);
    // Sizes the view to its lines, once after a batch of AddLine: as tall as
    // they are, and at least as wide as before and as the lines added, so
    // that the width does not jump when wide lines go.
    void FitToLines();
    const std::deque<PFi_ConsoleLine>& Lines() const { return fLines; }

    void InitBackground() override;

private:
    std::deque<PFi_ConsoleLine> fLines;
    int fWidestAdded = 0;  // of the lines added since the last fit
};
