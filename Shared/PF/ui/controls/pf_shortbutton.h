#pragma once
#include "pf_basewidget.h"

// A plain, small text button: the push button's face and frame with a bold
// label, no image, toggle or repeat, and no value.
class PF_ShortButton : public PF_BaseWidget {
public:
    PF_ShortButton(const char* label, int messageId, int unused, unsigned int followFlags);
    ~PF_ShortButton() override;

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;
    PF_BaseWidget* Clone() override;
    void OnMouseDown(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override;
    void OnMouseMove(PF_Point where, unsigned int modifiers, PF_Message* details) override;
    void OnMouseUp(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override;
    void RedrawMe(PF_Graphics* graphics) override;

    const PF_String& Label() const { return fLabel; }
    // A new label (null: none); the button keeps its size and is not redrawn.
    void SetLabel(const char* label) { fLabel = label ? label : ""; }

private:
    PF_String fLabel;
    int fMessageId;
    bool fPressed = false;
};
