#pragma once
#include "pf_basewidget.h"

// A titled, shaded group frame around one child (usually a layout view),
// which it lays out inside the frame. Draws over whatever its parent drew: it
// keeps no back image.
class PF_Box : public PF_BaseWidget {
public:
    // Always follows the left and top edges; a null title is empty.
    PF_Box(const char* title, unsigned int followFlags);
    ~PF_Box() override;

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;
    PF_BaseWidget* Clone() override;
    PF_Point PreferredSize() override;
    void DoLayout() override;
    void DoReLayout() override;
    void RedrawMe(PF_Graphics* graphics) override;

    const PF_String& Title() const { return fTitle; }

private:
    int TitleFontHeight() const;
    int TitleWidth() const;

    PF_String fTitle;
};
