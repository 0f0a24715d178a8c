#pragma once
#include "pf_basewidget.h"
#include "pf_textalignment.h"

// Colours a placard keeps for its owners; the drawing uses the theme.
struct PF_PlacardColors {
    rgb_color fGradient1;
    rgb_color fGradient2;
    rgb_color fText;
};

// A caption plate: the control fill with one text in bold large type. Its
// value is its caption, set by tables and owners; it never sends messages.
// Its size is fixed when it is made.
class PF_Placard : public PF_BaseWidget {
public:
    // A null text is empty; null colours take the theme's; a null font is the
    // bold large interface font.
    PF_Placard(const char* text, PF_textAlignment alignment, unsigned int followFlags,
               const PF_PlacardColors* colors = nullptr, PF_Font* font = nullptr);
    ~PF_Placard() override;

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;
    bool SupportsKVOForKey(const char* key) override;
    PF_Message* ValueForKey(const char* key) override;
    PF_Message* PreviousValueForKey(const char* key) override;
    PF_BaseWidget* Clone() override;
    void TakeObjectValueFrom(PF_Object* value, bool redraw, bool notify) override;
    void RedrawMe(PF_Graphics* graphics) override;

    const PF_String& Text() const { return fText; }
    const PF_PlacardColors& Colors() const { return fColors; }

private:
    PF_String fText;
    PF_String fPreviousText;
    PF_textAlignment fAlignment;
    PF_PlacardColors fColors;
    bool fFlag = false;
};
