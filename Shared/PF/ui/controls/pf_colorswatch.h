#pragma once
#include "pf_basewidget.h"
#include "pf_rgbcolor.h"

class PF_ColorSwatch;
class PF_DeletionWatch;
class PF_StaticPicture;

// Runs the colour picker for a swatch, modally, starting from `start`: it
// reports colours through the swatch's SendMessage (its message id with
// "color") and answers the dialog's end code (-1007 for OK).
using PF_ColorPickerRunner = int (*)(PF_ColorSwatch& swatch, rgb_color start);

// One colour shown as a rounded rectangle (a checkerboard shows through a
// transparent colour) with an eyedropper at its right end. A release on the
// colour opens the colour picker; a drag from the eyedropper previews the
// colour under the pointer and a release outside the swatch sets it. Every
// change the user makes is sent as the swatch's message with the colour under
// "color"; with modal messages each change is bracketed by a begin and an end
// message, so that a receiver previews freely and records one undoable step.
// Main thread only.
class PF_ColorSwatch : public PF_BaseWidget {
public:
    // The swatch always follows the left and top edges; `follow` and `unused`
    // have no effect. 56 x 32 until its owner resizes it.
    PF_ColorSwatch(rgb_color colour, int messageId, bool withAlpha, unsigned int follow = 0, bool unused = false);

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;
    bool SupportsKVOForKey(const char* key) override;
    PF_Message* ValueForKey(const char* key) override;          // caller owns
    PF_Message* PreviousValueForKey(const char* key) override;  // caller owns
    void HandleMessage(PF_Message* message) override;
    PF_BaseWidget* Clone() override;
    void SetShape(int width, int height) override;
    void OnMouseDown(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override;
    void OnMouseMove(PF_Point where, unsigned int modifiers, PF_Message* details) override;
    void OnMouseUp(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override;
    bool AcceptsPointerEvents(PF_Point where) override;
    void OnEnable(bool enabled) override;
    void TakeObjectValueFrom(PF_Object* value, bool redraw, bool notify) override;
    void RedrawMe(PF_Graphics* graphics) override;

    // Always repaints; `redraw` is not read.
    void SetValue(rgb_color colour, bool redraw, bool notify);
    rgb_color Value() const { return fValue; }
    rgb_color PreviousValue() const { return fPreviousValue; }
    int MessageId() const { return fMessageId; }
    bool HasAlpha() const { return fWithAlpha; }
    bool SendsConstantMessages() const { return fConstantMessages; }
    void SetConstantMessages(bool constant) { fConstantMessages = constant; }
    void SetModalMessages(int beginId, int endId);
    bool IsTracking() const { return fTracking; }
    // From the picker's opening until its last colour has been sent.
    bool IsPickerOpen() const { return fPickerOpen; }
    const PF_Rect& EyedropperRect() const { return fEyedropperRect; }
    PF_StaticPicture* Eyedropper() const { return fEyedropper; }
    // Where the colour is drawn: the bounds less the eyedropper and a gap of 4.
    PF_Rect ColorArea() const;

    // The checker colour of an image pixel: `colour` over white, or over grey
    // 128 on the dark squares, which are 8 pixels a side.
    static rgb_color CheckerColor(rgb_color colour, int x, int y);
    // The picker the swatch opens (PF_ColorPicker unless set); null brings back
    // the framework's own.
    static void SetColorPickerRunner(PF_ColorPickerRunner runner);

private:
    void PlaceEyedropper();
    void SendColor(rgb_color colour);
    void ApplyCursor(bool eyedropper);
    void FinishEyedropper(PF_Point where);
    void OpenPicker();
    void RunPicker(const PF_DeletionWatch& self);
    void ReportAsOneChange(rgb_color before, rgb_color after, const PF_DeletionWatch& self);
    void FillChecker(PF_Graphics* g, const PF_Rect& area, int radius);

    rgb_color fValue;
    rgb_color fPreviousValue;
    int fMessageId;
    int fModalBeginId = 0;
    int fModalEndId = 0;
    bool fWithAlpha;
    bool fConstantMessages = false;
    bool fModalMessages = false;
    bool fHasEyedropper = true;
    PF_StaticPicture* fEyedropper = nullptr;  // a child, owned by the view tree
    PF_Rect fEyedropperRect {0, 0, -1, -1};
    bool fTracking = false;
    bool fPickerOpen = false;
    rgb_color fColorBeforeDrag {};
    bool fPlaced = false;
};
