#pragma once
#include "pf_basewidget.h"

// The push button: a rounded, shaded face with a label, an image or both. It
// can be a toggle, repeat its message while held, send an alternate message
// with Option held, be drawn flat, and be clicked by the program.
class PF_Button : public PF_BaseWidget {
public:
    // A text button in the bold font, at least `minWidth` wide when that is positive.
    PF_Button(const char* label, int messageId, int minWidth, bool isDefault, unsigned int followFlags);
    // An image button sized to its image; the image stays the caller's.
    PF_Button(const PF_image* image, const char* toolTip, bool toggle, int messageId, bool unused,
              unsigned int followFlags);
    ~PF_Button() override;  // stops a repeat that still runs

    // The program's resource image of that name, recoloured to the interface
    // and kept by the application; null when the program ships none.
    static const PF_image* ShippedImage(const char* name);
    // A button showing the shipped image `name` with `toolTip`, or, where the
    // image is not shipped, a text button reading `text` with that tip.
    static PF_Button* WithShippedImage(const char* name, const char* toolTip, const char* text, int messageId,
                                       unsigned int followFlags);

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;
    bool SupportsKVOForKey(const char* key) override;
    PF_Message* ValueForKey(const char* key) override;
    PF_Message* PreviousValueForKey(const char* key) override;  // a toggle's other state
    void HandleMessage(PF_Message* message) override;
    PF_BaseWidget* Clone() override;
    void DetachedFromWindow() override;
    void OnMouseDown(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override;
    void OnMouseMove(PF_Point where, unsigned int modifiers, PF_Message* details) override;
    void OnMouseUp(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override;
    void TakeObjectValueFrom(PF_Object* value, bool redraw, bool notify) override;
    void RedrawMe(PF_Graphics* graphics) override;

    // Sizes the button to its image and label plus the margins.
    void AdjustSize();
    // Shows `image` scaled to width x height into a copy of its own (0 x 0
    // keeps the size of the copy it has), or as it is.
    void SetImage(const PF_image* image, int width, int height, bool redraw);
    void SetLabel(const char* label, bool resize = true);
    void SetValue(bool value, bool redraw, bool notify);
    bool Value() const { return fValue; }
    // A positive interval repeats the message while the button is held.
    void SetContinuousMessages(float seconds) { fContinuousInterval = seconds; }
    void SetAlternateMessage(int messageId) { fAlternateMessageId = messageId; }
    // A click at (1, 1) with the pressed look shown at once; waits without
    // handling events, so input queued meanwhile cannot press again.
    void SimulateMouseDownInButton(bool wait);

    const PF_String& Label() const { return fLabel; }
    const PF_image* Image() const { return fImage; }
    bool IsPressed() const { return fPressed; }
    bool IsRepeating() const { return fRepeatTimer != 0; }
    int MessageId() const { return fMessageId; }

    static PF_String ImageKey;  // "PF_ButtonImageKey"

    bool fDefaultButton = false;
    bool fToggle = false;
    bool fFlat = false;

private:
    bool LooksDown() const;
    void ReloadColors();

    PF_String fLabel;
    void KeepCopyOf(const PF_image* image);

    const PF_image* fImage = nullptr;  // not owned; may point at fOwnImage
    // The button's own copy: an image scaled by SetImage, or one named by a
    // value message, whose sender may free it before the button draws.
    PF_BaseImage fOwnImage;
    bool fOwnImageScaled = false;  // only a scaled copy lends its size to the next SetImage
    int fMessageId;
    int fAlternateMessageId;
    bool fValue = false;
    float fContinuousInterval = -1;
    unsigned int fRepeatTimer = 0;
    bool fSendingRepeat = false;  // a repeat's message is being handled
    bool fPressed = false;
    int fHorizontalMargin;
    int fVerticalMargin;
    rgb_color fGradientTop, fGradientBottom, fShadow, fMark, fOutline, fTextColor, fDisabledTextColor;
};
