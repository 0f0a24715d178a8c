#pragma once
#include "pf_basewidget.h"

// A square box with a text label; a click toggles it. Its drawing helpers are
// shared with the three-state box and the radio button.
class PF_CheckBox : public PF_BaseWidget {
public:
    // A null label is empty; a null tool tip leaves none.
    PF_CheckBox(const char* label, int messageId, unsigned int followFlags, const char* toolTip = nullptr);
    ~PF_CheckBox() override;

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;
    bool SupportsKVOForKey(const char* key) override;
    PF_Message* ValueForKey(const char* key) override;
    PF_Message* PreviousValueForKey(const char* key) override;  // always the other state
    PF_BaseWidget* Clone() override;
    void OnMouseDown(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override;
    void OnMouseMove(PF_Point where, unsigned int modifiers, PF_Message* details) override;
    void OnMouseUp(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override;
    void TakeObjectValueFrom(PF_Object* value, bool redraw, bool notify) override;
    void RedrawMe(PF_Graphics* graphics) override;

    // Stores without comparing: the same value again still redraws and notifies.
    void SetValue(bool value, bool redraw, bool notify);
    bool Value() const { return fValue; }
    const PF_String& Label() const { return fLabel; }
    int BoxSize() const { return fBoxSize; }
    bool IsPressed() const { return fPressed; }

    // --- Shared by the labelled boxes ---
    // The box side S from the standard control height H: H / 2 + H / 6.
    static int BoxSizeForHeight(int height);
    // The S x S box at the left of a control `controlHeight` high, centred.
    static PF_Rect BoxRect(int boxSize, int controlHeight);
    // Fill, outline when enabled and the bevel, sunken while shown pressed.
    static void DrawSquareBox(PF_Graphics* graphics, PF_Rect box, bool shownPressed, bool enabled);
    static void DrawTick(PF_Graphics* graphics, PF_Rect box, int boxSize, rgb_color color, bool enabled);
    static void DrawLabel(PF_Graphics* graphics, const char* label, int boxSize, int controlHeight, bool enabled);

    bool fUsesCustomMarkColor = false;
    rgb_color fCustomMarkColor {255, 0, 0, 255};

private:
    bool fValue = false;
    PF_String fLabel;
    int fMessageId;
    int fBoxSize;
    bool fPressed = false;
};
