#pragma once
#include "pf_basewidget.h"
#include "pf_textalignment.h"

#include <string>
#include <vector>

// A read-only text the program changes while it is shown: its value is its
// text, reported to observers under "WidgetValue". It can draw in a colour of
// its own, wrap its text over several lines and send a message when clicked.
class PF_DynamicText : public PF_BaseWidget {
public:
    // `width` is a minimum width (0 or less: none); a null font is the regular
    // interface font.
    PF_DynamicText(const char* text, int width, PF_textAlignment alignment, unsigned int followFlags,
                   bool multiLine = false, PF_Font* font = nullptr);
    ~PF_DynamicText() override;

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;
    bool SupportsKVOForKey(const char* key) override;
    PF_Message* ValueForKey(const char* key) override;
    PF_Message* PreviousValueForKey(const char* key) override;
    PF_BaseWidget* Clone() override;
    void OnMouseUp(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override;
    void TakeObjectValueFrom(PF_Object* value, bool redraw, bool notify) override;
    void RedrawMe(PF_Graphics* graphics) override;

    // A null text is the empty text. Observers are told even when the text stays.
    void SetValue(const char* text, bool redraw = true, bool notify = true);
    void SetValue(int value);    // "%d", redrawn and announced
    void SetValue(float value);  // "%0.2f", redrawn and announced
    const PF_String& Value() const { return fValue; }
    const PF_String& PreviousValue() const { return fPreviousValue; }

    // The lines of the multi-line form for a view `width` pixels wide: broken
    // after spaces and at line breaks, over-wide words cut by characters, at
    // least one character a line; each line without its outer white space.
    static std::vector<std::string> WrapText(const PF_Font* font, const char* text, int width, bool hiRes);

    bool fSendsClickMessage = false;
    int fClickMessage = -1000;
    bool fUsesCustomColor = false;
    rgb_color fCustomColor;

private:
    PF_String fValue;
    PF_String fPreviousValue;
    PF_textAlignment fAlignment;
    bool fMultiLine;
};
