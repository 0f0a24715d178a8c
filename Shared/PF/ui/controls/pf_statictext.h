#pragma once
#include "pf_basewidget.h"
#include "pf_textalignment.h"

// A caption drawn once in the theme's text colour, sized to its text when
// made. Keeps no back image and has no value.
class PF_StaticText : public PF_BaseWidget {
public:
    // A null text is an empty caption; a null font the regular interface font.
    PF_StaticText(const char* text, PF_textAlignment alignment, unsigned int followFlags, PF_Font* font = nullptr);
    ~PF_StaticText() override;

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;
    PF_BaseWidget* Clone() override;
    void RedrawMe(PF_Graphics* graphics) override;

    const PF_String& Text() const { return fText; }
    // A new caption, as wide as a new one would be; the owner lays out and redraws.
    void SetText(const char* text);

private:
    PF_String fText;
    PF_textAlignment fAlignment;
};
