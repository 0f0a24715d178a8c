#pragma once
#include "pf_basewidget.h"

class PF_DeletionWatch;

// A round box with a text label. The radio buttons of one parent view form a
// group: turning one on turns every other one of that parent off.
class PF_RadioButton : public PF_BaseWidget {
public:
    PF_RadioButton(const char* label, int messageId, unsigned int followFlags);
    ~PF_RadioButton() override;

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;
    bool SupportsKVOForKey(const char* key) override;
    PF_Message* ValueForKey(const char* key) override;
    PF_Message* PreviousValueForKey(const char* key) override;  // always the other state
    void HandleMessage(PF_Message* message) override;
    PF_BaseWidget* Clone() override;
    void OnMouseDown(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override;
    void OnMouseMove(PF_Point where, unsigned int modifiers, PF_Message* details) override;
    void OnMouseUp(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override;
    void TakeObjectValueFrom(PF_Object* value, bool redraw, bool notify) override;
    void RedrawMe(PF_Graphics* graphics) override;

    // Turning a button on turns its siblings off, each redrawn and announced,
    // before this button's own change is announced as done.
    void SetValue(bool value, bool redraw, bool notify);
    bool Value() const { return fValue; }
    int BoxSize() const { return fBoxSize; }

private:
    // Stops once `self`, the watch on this button, sees it go.
    void TurnSiblingsOff(const PF_DeletionWatch& self);

    bool fValue = false;
    PF_String fLabel;
    int fMessageId;
    int fBoxSize;
    bool fPressed = false;
};
