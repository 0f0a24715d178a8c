#pragma once
#include "pf_basewidget.h"

// A check box with a third, mixed state (0 off, 1 mixed, 2 on) shown by a
// dash. Clicks choose only off or on; the owner sets mixed.
class PF_TriStateCheckbox : public PF_BaseWidget {
public:
    PF_TriStateCheckbox(const char* label, int messageId, unsigned int followFlags, const char* toolTip = nullptr);
    ~PF_TriStateCheckbox() override;

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;
    bool SupportsKVOForKey(const char* key) override;
    PF_Message* ValueForKey(const char* key) override;
    PF_Message* PreviousValueForKey(const char* key) override;
    PF_BaseWidget* Clone() override;
    void OnMouseDown(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override;
    void OnMouseMove(PF_Point where, unsigned int modifiers, PF_Message* details) override;
    void OnMouseUp(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override;
    void TakeObjectValueFrom(PF_Object* value, bool redraw, bool notify) override;
    void RedrawMe(PF_Graphics* graphics) override;

    // Clamped to 0..2 before it is stored.
    void SetValue(int value, bool redraw, bool notify);
    int Value() const { return fValue; }
    int PreviousValue() const { return fPreviousValue; }

private:
    int fValue = 0;
    int fPreviousValue = 0;
    PF_String fLabel;
    int fMessageId;
    int fBoxSize;
    bool fPressed = false;
};
