#pragma once
#include "pf_baseimage.h"
#include "pf_dialog.h"
#include "pf_hsvcolor.h"
#include "pf_image.h"
#include "pf_rgbcolor.h"

#include <memory>

class PF_ColorSwatch;
class PF_DeletionWatch;
class PF_DragData;
class PF_PadView;
class PF_StaticPicture;
class PF_TextControl;

// The modal dialog in which the user chooses a colour: a saturation and value
// square for the current hue, a hue slider, an optional alpha slider, a sample
// of the new colour over the starting one, number fields for the channels, a
// hexadecimal field, an eyedropper that reads any screen pixel, Cancel and OK.
// Colours are dragged out of the sample's upper half and dropped onto the
// dialog as the desktop's colour type. The picker reports to the control that
// opened it (the swatch, not owned) with a message of the swatch's id holding
// "color": the chosen colour on OK and, with constant messages, every change,
// undone by the starting colour on Cancel. Main thread only.
class PF_ColorPicker : public PF_Dialog {
public:
    static constexpr int kNumberTyped = -1000;
    static constexpr int kHexTyped = -1001;
    // The desktop's type for a dragged colour: four 16-bit channels r, g, b, a
    // in the machine's byte order.
    static constexpr const char* kColorDragType = "application/x-color";

    PF_ColorPicker(PF_Wnd* owner, rgb_color color, bool withAlpha, PF_Handler* swatch, int messageId);
    ~PF_ColorPicker() override;

    void HandleMessage(PF_Message* message) override;
    bool DragSourceBeginDrag(PF_Point where, unsigned flags, PF_DragData** outData) override;
    void DragSourceEndDrag(PF_Point where, PF_DragData* data, int result) override;
    int DropTargetDragOpForPoint(const PFDragItemInfo& item, PF_Point where, unsigned flags) override;
    bool DropTargetValidateDrop(const PFDragItemInfo& item, PF_Point where, unsigned flags) override;
    bool DropTargetDoDrop(const PFDragItemInfo& item, PF_Point where, unsigned flags) override;
    void AttachedToWindow() override;
    void DetachedFromWindow() override;
    void OnMouseDown(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override;
    void OnMouseMove(PF_Point where, unsigned int modifiers, PF_Message* details) override;
    void OnMouseUp(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override;
    void InitBackground() override;
    void UpdateData(bool save) override;
    bool ValidateData() override;
    void OnEndDialog(int endCode) override;

    // A swatch's picker: runs one modally from `start` with the swatch's alpha,
    // message id and constant-messages setting; the dialog's end code.
    static int RunForSwatch(PF_ColorSwatch& swatch, rgb_color start);

    void SetConstantMessages(bool constant) { fConstantMessages = constant; }
    // Tells whether the swatch went while the picker is up: no message is sent
    // to it then. The watch outlives the picker.
    void WatchSwatch(const PF_DeletionWatch* watch) { fSwatchWatch = watch; }
    rgb_color CurrentColor() const { return fColor; }
    rgb_color StartColor() const { return fStartColor; }
    hsv_color CurrentHsv() const { return fHsv; }  // a is the colour's alpha
    bool HasAlpha() const { return fWithAlpha; }
    // 0 red, 1 green, 2 blue, 3 alpha (null without alpha).
    PF_TextControl* NumberField(int channel) const { return fFields[channel]; }
    PF_TextControl* HexField() const { return fHexField; }
    const PF_StaticPicture* Eyedropper() const { return fEyedropperView; }
    // Layer coordinates, edges included.
    PF_Rect ShadeRect() const { return fShadeRect; }
    PF_Rect HueRect() const { return fHueRect; }
    PF_Rect AlphaRect() const { return fAlphaRect; }
    PF_Rect SampleRect() const { return fSampleRect; }
    PF_Rect EyedropperRect() const { return fEyedropperRect; }

    // The hexadecimal text of a colour's red, green and blue ("0A1BFF").
    static PF_String HexText(rgb_color color);
    // Red, green and blue from the last six characters, read from the right in
    // pairs; a missing or unreadable pair is 0. Alpha is left as it is.
    static rgb_color ColorFromHex(const char* text, rgb_color color);

private:
    void BuildLayout();
    void StoreRects();
    void UpdateShadeImage();
    void UpdateHueImage();
    void UpdateAlphaImage();
    void UpdateSampleImage();
    void DrawShadeSlider();
    void DrawHueSlider();
    void DrawAlphaSlider();
    void DrawOutline(PF_Rect r);
    void DrawMarkerAt(PF_Rect area, int y);
    void RedoAll();
    void RedoHueAndShade();
    void ShadeFromPoint(PF_Point where);
    void HueFromPoint(PF_Point where);
    void AlphaFromPoint(PF_Point where);
    void SetColorKeepingAlpha(rgb_color rgb);
    void ApplyScreenColor(rgb_color screen);
    void ApplyDroppedColor(rgb_color dropped);
    void RevertToStart();
    void WriteChannelFields();
    void WriteAlphaField();
    void WriteHexField();
    void FocusHexField();
    void RefreshSample();
    void SendLive(rgb_color color);
    void SendLiveIfConstant();
    void NumberTyped();
    void HexTyped();
    bool Acceptable(const PFDragItemInfo& item, PF_Point where) const;
    void SetDropHighlight(bool on);
    void DiscardPayload();
    bool ContainsLayerPoint(PF_Point windowPoint) const;
    void MakeImageWindow(PF_View* view, PF_image* image);

    rgb_color fColor;
    rgb_color fStartColor;
    hsv_color fHsv;       // a: the colour's alpha
    hsv_color fStartHsv;
    bool fWithAlpha;
    bool fConstantMessages = false;
    PF_Handler* fSwatch;  // not owned
    const PF_DeletionWatch* fSwatchWatch = nullptr;
    int fMessageId;

    // In the dialog's view tree.
    PF_PadView* fShadeView = nullptr;
    PF_PadView* fHueView = nullptr;
    PF_PadView* fAlphaView = nullptr;
    PF_PadView* fSampleView = nullptr;
    PF_StaticPicture* fEyedropperView = nullptr;
    PF_TextControl* fFields[4] = {};
    PF_TextControl* fHexField = nullptr;

    // Windows onto the layer's image; they own no pixels.
    PF_image fShadeImage, fHueImage, fAlphaImage, fSampleImage;
    PF_Rect fShadeRect, fHueRect, fAlphaRect, fSampleRect, fEyedropperRect;

    bool fShadeDrag = false;
    bool fHueDrag = false;
    bool fAlphaDrag = false;
    bool fDropHighlight = false;
    bool fSampleDragArmed = false;
    bool fEyedropping = false;

    PF_DragData* fDragPayload = nullptr;  // owned until the drag ends
    PF_BaseImage fDragImage;
};
