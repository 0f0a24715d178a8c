#pragma once
#include "pf_baseimage.h"  // the back image is held by value
#include "pf_string.h"
#include "pf_view.h"

class PF_Font;
class PF_Graphics;
class PF_Handler;
class PF_Message;
class PF_Wnd;

// The control message code that never leaves the control: timer ticks of
// animations, repeats and tool tips. (A radio button's order to its siblings
// is PF_MessageId::kRadioSiblingOff.)
enum : int { kWidgetTickCode = -1004 };

// The base of every self-drawn control. A widget keeps a copy of the pixels
// behind it (the back image) so that it can redraw itself at once, over a
// clean background, whenever its state changes (RedrawWidget). Its messages
// go to the message target when one is set, else up the view chain. Controls
// with a value report changes to key-value observers under "WidgetValue".
// Sizes follow the regular interface font (StandardHeight). Main thread only.
class PF_BaseWidget : public PF_View {
public:
    PF_BaseWidget(unsigned int followFlags, bool keepsBackImage);
    ~PF_BaseWidget() override;

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;
    // 0 sends nothing; with a message target the code goes there.
    void SendMessage(int what) override;
    void SendMessage(PF_Message* message) override;
    virtual PF_BaseWidget* Clone();  // caller owns
    void OnResize(PF_Point oldSize, PF_Point newSize) override;
    void InitBackground() override;
    void OnEnable(bool enabled) override;

    PF_BaseWidget& operator=(const PF_BaseWidget& other);
    virtual void SetValueChanged(bool changed) { fValueChanged = changed; }
    virtual bool HasValueChanged() { return fValueChanged; }
    // A table gives a cell's value; the base ignores it.
    virtual void TakeObjectValueFrom(PF_Object* value, bool redraw, bool notify);
    virtual void SetIsTableSelItem(bool selected) { fTableSelItem = selected; }
    // The control's whole look in its own coordinates; never restores the background.
    virtual void RedrawMe(PF_Graphics* graphics);

    // Restores the back image, draws the control and shows it.
    void RedrawWidget();

    PF_Font* Font() const { return fFont; }
    void SetFont(PF_Font* font) { fFont = font; }  // not owned
    bool KeepsBackImage() const { return fKeepsBackImage; }
    void SetKeepsBackImage(bool keeps) { fKeepsBackImage = keeps; }
    const PF_BaseImage& BackImage() const { return fBackImage; }
    bool IsTableSelItem() const { return fTableSelItem; }

    // --- Sizes from the regular interface font ---
    // Halves away from zero.
    static int Round(float x);
    // FontHeight of the regular interface font (11 when there is none).
    static int RegularFontHeight();
    // round(FontHeight x 20 / 11): 20 with an 11-pixel font.
    static int StandardHeight();
    // A size designed for an 11-pixel font: round(FontHeight x size / 11).
    static int FontScaled(float size);

    // --- Reading values from objects (numbers, texts, messages) ---
    static int IntFromObject(PF_Object* object);
    static bool BoolFromObject(PF_Object* object);
    static PF_String TextFromObject(PF_Object* object);
    // A message holding `value` under "WidgetValue"; the caller owns it.
    static PF_Message* ValueMessage(int value);
    static PF_Message* ValueMessage(bool value);
    static PF_Message* ValueMessage(const char* value);

    static PF_String WidgetValueKey;  // "WidgetValue"
    static float gWidgetRoundness;
    static int gTextBlur;
    static int gTextBlurOpacity;

    PF_Handler* fMessageTarget = nullptr;  // not owned; gets every message instead of the view chain

protected:
    // The window of the layer the widget lies in, or null.
    PF_Wnd* Window() const;
    // A repeating window timer whose ticks reach this widget's own
    // HandleMessage as kWidgetTickCode, never the message target; 0 without a
    // window.
    unsigned int StartTickTimer(float seconds);
    // Stops the timer when the widget is still in its window; the id becomes 0.
    void StopTickTimer(unsigned int& id);
    // Hands an internal code to the widget's own HandleMessage.
    void DeliverInternalCode(int what);
    // The widget's own message: to the message target, else up the view tree
    // past the widget's own HandleMessage, so that an id a script chose equal
    // to one of the widget's internal codes is not taken for that code.
    void SendOwnMessage(int what);
    static bool IsValueKey(const char* key) { return key && WidgetValueKey == key; }
    // The announcing steps of a value change: true when `notify` asked for it.
    bool WillChangeValue(bool notify);
    void DidChangeValue(bool announced);
    // Takes the view's tool tip off the screen, as every press does.
    void RemoveToolTip();
    // The press tracking of clickable controls (the press also takes the tool tip down): `pressed` follows the pointer
    // while a press on the enabled control lasts, and the control redraws.
    void PressBegan(bool& pressed);
    void PressMoved(bool& pressed, PF_Point where);
    // True when the press ends inside an enabled control: its value should change. Every
    // release ends the press, also on a control disabled while it was held.
    bool PressEnded(bool& pressed, PF_Point where);
    // Edges included: (0, 0) to (right - left, bottom - top).
    bool IsInside(PF_Point where) const
    {
        return where.x >= 0 && where.y >= 0 && where.x <= fFrame.right - fFrame.left &&
               where.y <= fFrame.bottom - fFrame.top;
    }
    PF_Rect Bounds() const { return PF_Rect(0, 0, fFrame.right - fFrame.left, fFrame.bottom - fFrame.top); }

private:
    // Steps 1 to 5 of the redraw; false without a view graphics.
    bool DrawOverBackImage();

    PF_Font* fFont;  // not owned
    bool fValueChanged = false;
    bool fTableSelItem = false;
    bool fKeepsBackImage;
    PF_BaseImage fBackImage;  // the pixels behind the control, at the layer's pixel scale
    bool fBackImageCaptured = false;  // false from a resize to the next capture
};
