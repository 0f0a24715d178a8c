#pragma once
#include "pf_basewidget.h"

class PF_AngleKnob;
class PF_LayoutView;
class PF_TextControl;

// The angle control dialogs place: a knob and a number field in degrees, side
// by side or stacked, kept in step and reporting one value in radians (within
// [0, 2 pi) unless multi-turn). Dragging the knob rewrites the field, typing
// in the field turns the knob; either way the widget sends its message.
// Main thread only.
class PF_AngleWidget : public PF_BaseWidget {
public:
    // The widget always follows the left and top edges; `follow` and `unused`
    // have no effect.
    PF_AngleWidget(int messageId, bool horizontal, unsigned int follow = 0, bool unused = false);

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;
    bool SupportsKVOForKey(const char* key) override;
    PF_Message* ValueForKey(const char* key) override;          // caller owns
    PF_Message* PreviousValueForKey(const char* key) override;  // caller owns
    void HandleMessage(PF_Message* message) override;
    PF_BaseWidget* Clone() override;  // its own knob and field, the same angle and message
    void SetValueChanged(bool changed) override;
    bool HasValueChanged() override;
    void TakeObjectValueFrom(PF_Object* value, bool redraw, bool notify) override;
    // Takes copies of the other's knob and field, with their state.
    virtual PF_AngleWidget& operator=(const PF_AngleWidget& other);

    void SetValue(float radians, bool redraw, bool notify);
    float Value() const;

    PF_AngleKnob* Knob() const { return fKnob; }
    PF_TextControl* NumberField() const { return fField; }
    int MessageId() const { return fMessageId; }

    static constexpr int kKnobMessage = -1000;
    static constexpr int kFieldMessage = -1001;

    bool fMultiTurn = false;

private:
    void SetAngle(float radians, bool redraw, bool notify, const char* typed);

    bool fHorizontal;
    int fMessageId;
    PF_AngleKnob* fKnob;      // in the view tree, which owns it
    PF_TextControl* fField;   // likewise
};
