#pragma once
#include "pf_basewidget.h"

// The self-drawn scroll bar: an arrow button at each end, a thumb twice the
// bar's thickness long, and page areas beside the thumb. Pressing an arrow or
// a page area steps at once and then every 0.11 seconds while the pointer
// stays on that part; dragging the thumb sets the value from the pointer.
class PF_ScrollBar : public PF_BaseWidget {
public:
    // Parts, as PickTarget answers them.
    enum : int { kNoPart = 0, kDecrement = 1, kIncrement = 2, kThumb = 4, kPageBefore = 8, kPageAfter = 16 };

    PF_ScrollBar(int length, bool vertical, int messageId, unsigned int followFlags);
    ~PF_ScrollBar() override;  // stops a repeat that still runs

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;
    bool SupportsKVOForKey(const char* key) override;
    PF_Message* ValueForKey(const char* key) override;
    PF_Message* PreviousValueForKey(const char* key) override;
    void HandleMessage(PF_Message* message) override;  // the repeat tick; the rest climbs
    PF_BaseWidget* Clone() override;
    void DetachedFromWindow() override;
    void OnMouseDown(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override;
    void OnMouseMove(PF_Point where, unsigned int modifiers, PF_Message* details) override;
    void OnMouseUp(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override;
    void TakeObjectValueFrom(PF_Object* value, bool redraw, bool notify) override;
    void RedrawMe(PF_Graphics* graphics) override;

    // Clamped to the range; sends nothing.
    void SetValue(int value, bool redraw, bool notify);
    // Clamped; always redraws, announces to observers and sends the message.
    void SetValueWithMessage(int value, bool redraw, bool notify);
    int Value() const { return fValue; }
    int PreviousValue() const { return fPreviousValue; }
    void SetRange(int minimum, int maximum);  // moves the value in; no notification
    PF_Point GetRange() const { return PF_Point(fMinimum, fMaximum); }
    void SetStepSize(int line, int page)
    {
        fLineStep = line;
        fPageStep = page;
    }
    int LineStep() const { return fLineStep; }
    int PageStep() const { return fPageStep; }
    PF_Rect ThumbRect() const;
    int PickTarget(PF_Point where) const;
    bool IsRepeating() const { return fRepeatTimer != 0; }
    int TrackingPart() const { return fTrackingPart; }

    bool fSquareEnds = false;

private:
    // A step of the pointer: set with notice, then the message.
    void SetValueAndSend(int value);
    int Clamped(long long value) const;
    int ValueAtPointer(PF_Point where) const;
    PF_Rect DecrementArrow() const;
    PF_Rect IncrementArrow() const;
    bool ShownPressed(int part) const { return fTrackingPart == part && fHoverPart == part; }
    void DrawArrow(PF_Graphics* graphics, const PF_Rect& arrow, bool increment) const;

    bool fVertical;
    int fTrackingPart = kNoPart;
    int fHoverPart = kNoPart;
    PF_Point fLastPointer;
    unsigned int fRepeatTimer = 0;
    bool fStepping = false;  // a step's message is being handled
    int fMessageId;
    int fMinimum = 0;
    int fMaximum = 100;
    int fValue = 0;
    int fLineStep = 5;
    int fPageStep = 20;
    int fPreviousValue = 0;
};
