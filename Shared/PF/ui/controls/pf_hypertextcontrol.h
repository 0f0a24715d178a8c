#pragma once
#include "pf_string.h"
#include "pf_textcontrol.h"

#include <vector>

// A text that looks and acts like a link: underlined, the pointing hand over
// it, the selection colour while pressed with the pointer inside, and its
// message sent when the button is released inside. It is a text field's
// configuration (which should make it neither editable nor mouse-editable)
// with its own pointer handling and drawing. Main thread only.
class PF_HyperTextControl : public PF_TextControl {
public:
    PF_HyperTextControl(PF_TextControlConfig& config, unsigned int followFlags);
    ~PF_HyperTextControl() override;

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;
    // A link again: a table's copy of it for each row acts and draws as one.
    PF_BaseWidget* Clone() override;

    void OnMouseDown(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override;
    void OnMouseMove(PF_Point where, unsigned int modifiers, PF_Message* details) override;
    void OnMouseUp(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override;
    void RedrawMe(PF_Graphics* graphics) override;

    bool IsPressed() const { return fPressed; }
    bool IsPointerInside() const { return fInside; }

    // The lines of a multi-line text `width` pixels wide: broken after spaces
    // and line ends, the first word of a line taken whole however wide.
    static std::vector<PF_String> BreakLines(const PF_String& text, const PF_Font* font, int width);

    PF_String fLinkTarget;  // for the owner's use; the control never reads it

    // The program's pointing hand, not owned; the framework's own while none is set.
    static PF_Cursor* gLinkCursor;

private:
    bool Inside(PF_Point where) const;
    rgb_color TextColour(bool useCustomDisabled) const;
    int MeasuredWidth(PF_Graphics* g, const char* text) const;

    bool fInside = false;
    bool fPressed = false;
};
