#pragma once
#include "pf_basewidget.h"

// A round dial with a pointer, turned by a press, a drag or the wheel. The
// value is in radians: 0 points right, positive angles turn anticlockwise.
// Unless the knob is multi-turn every value is kept to [0, 2 pi); a value
// that is not a number at all becomes 0. The knob sends its message on the
// press, every drag step, the release and every wheel step. Main thread only.
class PF_AngleKnob : public PF_BaseWidget {
public:
    PF_AngleKnob();  // a square of round(30 x font height / 11), following left and top

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;
    bool SupportsKVOForKey(const char* key) override;
    PF_Message* ValueForKey(const char* key) override;          // caller owns
    PF_Message* PreviousValueForKey(const char* key) override;  // caller owns
    PF_BaseWidget* Clone() override;
    void OnMouseDown(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override;
    void OnMouseMove(PF_Point where, unsigned int modifiers, PF_Message* details) override;
    void OnMouseWheel(float distance, PF_Point where, unsigned int modifiers, PF_Message* details) override;
    void OnMouseUp(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override;
    void TakeObjectValueFrom(PF_Object* value, bool redraw, bool notify) override;
    void RedrawMe(PF_Graphics* graphics) override;
    virtual PF_AngleKnob& operator=(const PF_AngleKnob& other);

    void SetValue(float radians, bool redraw, bool notify);
    // The angle of a pointer position in knob coordinates; Shift (1) snaps to 45 degrees.
    void CalcNewAngle(PF_Point where, unsigned int modifiers);
    float Value() const { return fValue; }
    float PreviousValue() const { return fPreviousValue; }
    // The value as a dialog reads it: within [0, 2 pi] unless multi-turn.
    float WrappedValue() const;

    // Into [0, 2 pi) however far outside it lies; what is not finite gives 0.
    static float WrapAngle(float radians);
    // The number of a value object: a number, a text, or the text under "WidgetValue"; else 0.
    static float NumberFromObject(PF_Object* value);

    bool fGuides = false;     // the engraved guide marks behind the dial
    bool fMultiTurn = false;  // values run beyond one turn
    int fMessageId = -1000;

private:
    void UserChanged();
    void TrackPointer(PF_Point where, unsigned int modifiers);  // sets, then UserChanged unless deleted

    float fValue = 0;
    float fPreviousValue = 0;
};
