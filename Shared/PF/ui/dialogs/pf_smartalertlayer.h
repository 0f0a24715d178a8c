#pragma once
#include "pf_layer.h"

class PF_Button;
class PF_CheckBox;
class PF_DynamicText;
class PF_SmartAlert;
class PF_TextControl;

// The views of one alert, laid out from its record: the texts in a column, an
// optional text field and check box, and the buttons right-aligned at the bottom.
class SmartAlertLayer : public PF_Layer {
public:
    static constexpr int kFirstButtonMessage = 30000;  // buttons 1 to 4 send 30000 to 30003
    static constexpr int kCheckBoxMessage = 30004;

    SmartAlertLayer(PF_SmartAlert& alert, int screenWidth);
    ~SmartAlertLayer() override;

    void AttachedToWindow() override;
    void OnKeyDown(int key, unsigned int modifiers, int plainKey) override;
    void InitBackground() override;

    // Lines a text takes at a width, one for an empty text.
    static int CountLines(const char* text, const class PF_Font* font, int width);

    PF_Button* Button(int index) const { return index >= 0 && index < 4 ? fButtons[index] : nullptr; }
    PF_CheckBox* CheckBox() const { return fCheckBox; }
    PF_TextControl* TextField() const { return fTextField; }
    void Press(int index);

private:
    PF_SmartAlert& fAlert;
    PF_Button* fButtons[4] = {};
    int fLetters[4] = {};
    PF_CheckBox* fCheckBox = nullptr;
    PF_DynamicText* fMessage = nullptr;
    PF_DynamicText* fExplanation = nullptr;
    PF_TextControl* fTextField = nullptr;
};
