#pragma once
#include "pf_baseimage.h"  // the icon is held by value
#include "pf_layer.h"

class PF_Button;
class PF_CheckBox;
class PF_DynamicText;
class PF_SmartAlert;
class PF_TextControl;
class PF_StaticPicture;
struct PF_image;

// The views of one alert, laid out from its record: the texts in a column, an
// optional text field and check box, and the buttons right-aligned at the bottom.
class SmartAlertLayer : public PF_Layer {
public:
    static constexpr int kFirstButtonMessage = 30000;  // buttons 1 to 4 send 30000 to 30003
    static constexpr int kCheckBoxMessage = 30004;

    // Each text takes at most a third of the screen's height, in whole lines: a text
    // of any length gives an alert that fits the screen (the rest is cut off).
    SmartAlertLayer(PF_SmartAlert& alert, int screenWidth, int screenHeight);
    // A picture above an OK button, which Return and Escape both press.
    SmartAlertLayer(PF_SmartAlert& alert, const PF_image* picture);
    ~SmartAlertLayer() override;

    void AttachedToWindow() override;
    void OnKeyDown(int key, unsigned int modifiers, int plainKey) override;
    void InitBackground() override;

    // Lines a text takes at a width, one for an empty text.
    static int CountLines(const char* text, const class PF_Font* font, int width);

    PF_Button* Button(int index) const { return index >= 0 && index < 4 ? fButtons[index] : nullptr; }
    PF_CheckBox* CheckBox() const { return fCheckBox; }
    PF_TextControl* TextField() const { return fTextField; }
    PF_StaticPicture* Picture() const { return fPicture; }
    PF_DynamicText* Message() const { return fMessage; }
    // The resource image of an alert kind's icon; null for a kind without one.
    static const char* IconName(int kind);
    void Press(int index);
    // The button a typed key presses by its letter; -1 for none, and always
    // with a text field, which takes the letters.
    int ButtonForLetter(int key) const;

private:
    PF_SmartAlert& fAlert;
    PF_Button* fButtons[4] = {};
    int fLetters[4] = {};
    PF_CheckBox* fCheckBox = nullptr;
    PF_StaticPicture* fPicture = nullptr;  // the kind's icon, or the picture shown
    PF_BaseImage fIcon;  // the kind's icon as loaded; never replaced while the picture shows it
    PF_DynamicText* fMessage = nullptr;
    PF_DynamicText* fExplanation = nullptr;
    PF_TextControl* fTextField = nullptr;
};
