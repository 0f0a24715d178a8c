#pragma once
#include "pf_string.h"
#include "pf_view.h"

// The main window's one-line status view: a text at the left end and one at
// the right end of a framed bar. A long left text is cut off before it
// reaches the right text.
class StatusBar : public PF_View {
public:
    explicit StatusBar(unsigned int followFlags);
    ~StatusBar() override;

    const char* ClassName() const override { return "StatusBar"; }
    void InitBackground() override;

    // Each replaces its text (null clears it) and redraws the bar at once.
    void SetTextLeft(const char* text);
    void SetTextRight(const char* text);
    const PF_String& TextLeft() const { return fLeft; }
    const PF_String& TextRight() const { return fRight; }

    // Draws the bar into the view's picture; nothing before the view has one.
    void DrawMe();

private:
    PF_String fLeft;
    PF_String fRight;
};
