#include "pf_colorswatch.h"

#include "pf_app.h"
#include "pf_baseimage.h"
#include "pf_colorops.h"
#include "pf_colorpicker.h"
#include "pf_cursor.h"
#include "pf_deletionwatch.h"
#include "pf_dialog.h"
#include "pf_graphics.h"
#include "pf_layer.h"
#include "pf_mainthreadhandoff.h"
#include "pf_message.h"
#include "pf_screen.h"
#include "pf_staticpicture.h"
#include "pf_textcontrol.h"
#include "pf_wnd.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kEyedropperGap = 4;

PF_ColorPickerRunner gPickerRunner = nullptr;

// Pickers of any swatch now open: at most one, since swatches in a floating
// panel stay usable while it is up.
int gOpenPickers = 0;

// The application's picture cache is the main thread's: a swatch a layer
// script makes on a worker goes without the picture.
const PF_image* EyedropperImage()
{
    if (!PF_App::gApp || !PF_MainThreadHandoff::IsMainThread())
        return nullptr;
    return PF_App::gApp->ResourceImage("pf_widgets/eyedropper", true, nullptr);
}

const char* EyedropperTip()
{
    static const char* const kTip = "/Dialogs/ColorPicker/DragAndReleaseToSetCurrentColor=Drag and release over a "
                                    "color on the screen to set the current color";
    return PF_App::gApp ? PF_App::gApp->AppString(kTip) : std::strchr(kTip, '=') + 1;
}

uint8_t Over(int c, int a, int under)
{
    return static_cast<uint8_t>(c * a / 255 + under * (255 - a) / 255);
}


}  // namespace

PF_ColorSwatch::PF_ColorSwatch(rgb_color colour, int messageId, bool withAlpha, unsigned int, bool)
    : PF_BaseWidget(FOLLOW_LEFT | FOLLOW_TOP, true),
      fValue(colour),
      fPreviousValue(colour),
      fMessageId(messageId),
      fWithAlpha(withAlpha)
{
    if (!fWithAlpha)
        fValue.a = 255;
    fEyedropper = new PF_StaticPicture(EyedropperImage(), EyedropperTip(), FOLLOW_LEFT | FOLLOW_TOP, nullptr);
    AddChild(fEyedropper);
    fEyedropper->SetToolTipDelay(0.75f);  // the usual pause, not the picture's own
    SetShape(56, 32);
}

// A swatch deleted while its picker is open (its dialog or panel closed
// meanwhile) leaves the picker nothing to report to.
PF_ColorSwatch::~PF_ColorSwatch()
{
    if (fOpenPicker)
        fOpenPicker->ForgetSwatch();
}

const char* PF_ColorSwatch::ClassName() const { return "PF_ColorSwatch"; }

bool PF_ColorSwatch::IsSubClassOf(const char* name) const
{
    return name && (std::strcmp(name, "PF_ColorSwatch") == 0 || PF_BaseWidget::IsSubClassOf(name));
}

void PF_ColorSwatch::SetColorPickerRunner(PF_ColorPickerRunner runner) { gPickerRunner = runner; }

void PF_ColorSwatch::SetModalMessages(int beginId, int endId)
{
    fModalBeginId = beginId;
    fModalEndId = endId;
    fModalMessages = true;
}

PF_BaseWidget* PF_ColorSwatch::Clone()
{
    auto* clone = new PF_ColorSwatch(fValue, fMessageId, fWithAlpha);
    clone->PF_BaseWidget::operator=(*this);
    clone->fValue = fValue;
    clone->fPreviousValue = fPreviousValue;
    clone->fModalBeginId = fModalBeginId;
    clone->fModalEndId = fModalEndId;
    clone->fConstantMessages = fConstantMessages;
    clone->fModalMessages = fModalMessages;
    clone->fHasEyedropper = fHasEyedropper;
    clone->SetShape(Width(), Height());
    return clone;
}

// --- Value ---

bool PF_ColorSwatch::SupportsKVOForKey(const char* key) { return IsValueKey(key); }

PF_Message* PF_ColorSwatch::ValueForKey(const char* key)
{
    if (!IsValueKey(key))
        return nullptr;
    auto* message = new PF_Message;
    message->Set(WidgetValueKey, fValue);
    return message;
}

PF_Message* PF_ColorSwatch::PreviousValueForKey(const char* key)
{
    if (!IsValueKey(key))
        return nullptr;
    auto* message = new PF_Message;
    message->Set(WidgetValueKey, fPreviousValue);
    return message;
}

void PF_ColorSwatch::SetValue(rgb_color colour, bool, bool notify)
{
    fPreviousValue = fValue;
    const bool announced = WillChangeValue(notify);
    fValue = colour;
    if (!fWithAlpha)
        fValue.a = 255;
    if (Window())
        RedrawWidget();
    DidChangeValue(announced);
}

void PF_ColorSwatch::TakeObjectValueFrom(PF_Object* value, bool redraw, bool notify)
{
    if (!value || !value->IsSubClassOf("PF_Message"))
        return;
    const auto* message = static_cast<PF_Message*>(value);
    rgb_color colour {0, 0, 0, 255};
    if (!message->Get(WidgetValueKey, &colour))
        message->Get("rgb_color", &colour);
    SetValue(colour, redraw, notify);
}

void PF_ColorSwatch::HandleMessage(PF_Message* message)
{
    if (message && message->fWhat == fMessageId) {
        rgb_color colour {};
        if (!message->Get("color", &colour))
            return;
        const PF_DeletionWatch self(this);  // an observer of the value may rebuild the panel
        SetValue(colour, true, true);
        if (self.Gone())
            return;
    }
    PF_View::HandleMessage(message);
}

void PF_ColorSwatch::SendColor(rgb_color colour)
{
    PF_Message message(fMessageId);
    message.Set("color", colour);
    SendMessage(&message);
}

// --- Layout ---

void PF_ColorSwatch::PlaceEyedropper()
{
    if (!fEyedropper)
        return;
    const int pw = fEyedropper->Width(), ph = fEyedropper->Height();
    const int left = Width() - pw, top = Height() / 2 - ph / 2;
    fEyedropper->MoveTo(left, top);
    fEyedropper->OnFrameChange();
    fEyedropperRect = PF_Rect(left, top, Width(), top + ph);
}

void PF_ColorSwatch::SetShape(int width, int height)
{
    PF_View::SetShape(width, height);
    PlaceEyedropper();
}

PF_Rect PF_ColorSwatch::ColorArea() const
{
    PF_Rect area(0, 0, Width() - 1, Height() - 1);
    if (fHasEyedropper && fEyedropper)
        area.right = fEyedropperRect.left - kEyedropperGap;
    return area;
}

bool PF_ColorSwatch::AcceptsPointerEvents(PF_Point) { return false; }

void PF_ColorSwatch::OnEnable(bool)
{
    RedrawWidget();
}

// --- Drawing ---

rgb_color PF_ColorSwatch::CheckerColor(rgb_color colour, int x, int y)
{
    const bool light = ((x >> 3) & 1) == ((y >> 3) & 1);
    const int under = light ? 255 : 128;
    return rgb_color {Over(colour.r, colour.a, under), Over(colour.g, colour.a, under), Over(colour.b, colour.a, under),
                      255};
}

// The rounded rectangle is drawn once, in white over black, into a mask of the
// swatch's image: its coverage then blends the checker colours over whatever
// lies behind, so that a dark background around the corners stays as it is.
void PF_ColorSwatch::FillChecker(PF_Graphics* g, const PF_Rect& area, int radius)
{
    const PF_image& target = g->fImage;
    PF_BaseImage mask;
    if (mask.Initialize(target.fWidth, target.fHeight, 32) != PF_BaseImage::kOK)
        return;
    PF_Graphics maskGraphics;
    if (maskGraphics.AttachToImage(&mask) != 0)
        return;
    maskGraphics.SetViewMode(1);
    maskGraphics.SetViewOffset(g->ViewOffset().x, g->ViewOffset().y);
    maskGraphics.SetViewPixelScaling(g->ViewPixelScaling());
    maskGraphics.ResetTransformMatrix();
    maskGraphics.BeginDraw();
    maskGraphics.Clear(rgb_color {0, 0, 0, 255});
    maskGraphics.SetSmoothing(true);
    maskGraphics.SetColor(rgb_color {255, 255, 255, 255});
    maskGraphics.FillRoundedRect(area, radius);
    for (int y = 0; y < target.fHeight; ++y) {
        for (int x = 0; x < target.fWidth; ++x) {
            const int coverage = mask.PixelAddress(x, y)[1];
            if (coverage == 0)
                continue;
            uint8_t* p = const_cast<PF_image&>(target).PixelAddress(x, y);
            const rgb_color checker = CheckerColor(fValue, x, y);
            p[0] = 255;
            p[1] = Over(checker.r, coverage, p[1]);
            p[2] = Over(checker.g, coverage, p[2]);
            p[3] = Over(checker.b, coverage, p[3]);
        }
    }
}

void PF_ColorSwatch::RedrawMe(PF_Graphics* g)
{
    if (!fPlaced) {
        PlaceEyedropper();
        fPlaced = true;
    }
    const PF_Rect area = ColorArea();
    const float font = static_cast<float>(RegularFontHeight());
    const int radius = Round(font / 11.0f * (gWidgetRoundness * 4.0f + 2.0f));
    FillChecker(g, area, radius);
    if (IsEnabled()) {
        g->SetSmoothing(true);
        g->SetColor(PF_ColorOps::WidgetOutline);
        g->FrameRoundedRect(area, radius);
    }
    if (fHasEyedropper && fEyedropper) {
        fEyedropper->InitBackground();
        fEyedropper->RedrawWidget();
    }
}

// --- Pointer ---

void PF_ColorSwatch::ApplyCursor(bool eyedropper)
{
    PF_Wnd* window = Window();
    if (!window)
        return;
    window->SetViewCursor(eyedropper ? PF_Cursor::eyedropperCursor : nullptr);
    // At once: the press and the release that change it bring no move.
    window->ShowViewCursorNow();
}

// The press ends the edit of a field anywhere in the window first, whose
// commit may close what holds the swatch.
void PF_ColorSwatch::OnMouseDown(PF_Point where, int button, unsigned int modifiers, PF_Message* details)
{
    const PF_DeletionWatch self(this);
    PF_BaseWidget::OnMouseDown(where, button, modifiers, details);
    if (self.Gone() || !IsEnabled())
        return;
    if (PF_TextControl* field = gFocusedTextControl) {
        PF_View::LoseFocus(field);
        if (self.Gone())
            return;
    }
    // A second press during a drag belongs to it: the value is its preview.
    // While a picker is up it has the colour, and a drag would send its own
    // begin and end inside the picker's.
    if (fTracking || gOpenPickers > 0)
        return;
    if (fHasEyedropper && fEyedropper && fEyedropperRect.Contains(where)) {
        fColorBeforeDrag = fValue;
        fTracking = true;
        ApplyCursor(true);
    }
}

void PF_ColorSwatch::OnMouseMove(PF_Point where, unsigned int modifiers, PF_Message* details)
{
    PF_BaseWidget::OnMouseMove(where, modifiers, details);
    if (!fTracking || !IsEnabled())
        return;
    ApplyCursor(true);
    rgb_color picked {};
    if (!PF_Screen::ColorAtMouseLocation(&picked))
        return;
    picked.a = fValue.a;
    fValue = picked;
    RedrawWidget();
}

// Released over the swatch, on a swatch disabled during the drag, or where
// the screen cannot be read, the drag is cancelled: the colour from before it
// comes back and nothing is sent, so that the swatch never shows a preview its
// receiver was not given.
void PF_ColorSwatch::FinishEyedropper(PF_Point where)
{
    fTracking = false;
    ApplyCursor(false);
    const PF_Rect own(0, 0, Width() - 1, Height() - 1);
    rgb_color picked {};
    if (own.Contains(where) || !IsEnabled() || !PF_Screen::ColorAtMouseLocation(&picked)) {
        fValue = fColorBeforeDrag;
        RedrawWidget();
        return;
    }
    picked.a = fValue.a;
    // Each message may close what holds the swatch.
    const PF_DeletionWatch self(this);
    if (fModalMessages) {
        SendMessage(fModalBeginId);
        if (self.Gone())
            return;
    }
    SetValueChanged(true);
    fValue = picked;
    SendColor(picked);
    if (self.Gone() || !fModalMessages)
        return;
    const rgb_color before = fColorBeforeDrag;
    SetValue(before, true, true);
    if (self.Gone())
        return;
    SendColor(before);
    if (self.Gone())
        return;
    SetValue(picked, true, true);
    if (self.Gone())
        return;
    SendMessage(fModalEndId);
    if (!self.Gone())
        SendColor(picked);
}

// A swatch taken out of its window during an eyedropper drag (its panel
// rebuilt, its document closed) ends the drag as a release over it would, so
// that the window does not keep the eyedropper cursor.
void PF_ColorSwatch::DetachedFromWindow()
{
    if (fTracking) {
        fTracking = false;
        fValue = fColorBeforeDrag;
        ApplyCursor(false);
    }
    PF_BaseWidget::DetachedFromWindow();
}

void PF_ColorSwatch::OnMouseUp(PF_Point where, int, unsigned int, PF_Message*)
{
    if (fTracking) {
        FinishEyedropper(where);
        return;
    }
    if (IsEnabled() && ColorArea().Contains(where))
        OpenPicker();
}

// The picker reports every colour through SendMessage, which the swatch takes
// and passes up; with modal messages the receiver then sees the start colour
// restored and the final colour as one change. Swatches in a floating panel
// can be clicked while a picker is up: that one picker stays the only one, so
// that no receiver sees one change begin inside another.
void PF_ColorSwatch::OpenPicker()
{
    if (gOpenPickers > 0)
        return;
    const PF_DeletionWatch self(this);
    fPickerOpen = true;
    ++gOpenPickers;
    RunPicker(self);
    --gOpenPickers;
    if (!self.Gone())
        fPickerOpen = false;
}

// The picker is modal, but what holds the swatch may still close while it is
// open, or on any message the swatch sends: nothing is touched once it went.
void PF_ColorSwatch::RunPicker(const PF_DeletionWatch& self)
{
    if (fModalMessages) {
        SendMessage(fModalBeginId);
        if (self.Gone())
            return;
    }
    const rgb_color start = fValue;
    const int code = (gPickerRunner ? gPickerRunner : PF_ColorPicker::RunForSwatch)(*this, start);
    if (self.Gone())
        return;
    SetValueChanged(true);
    if (PF_Wnd* window = Window())
        window->BringToFront();  // the picker's window had the keyboard
    if (!fModalMessages)
        return;
    if (code != PF_Dialog::kOK) {
        SendMessage(fModalEndId);
        return;
    }
    const rgb_color chosen = fValue;
    SetValue(start, true, true);
    if (self.Gone())
        return;
    SendColor(start);
    if (self.Gone())
        return;
    SetValue(chosen, true, true);
    if (self.Gone())
        return;
    SendMessage(fModalEndId);
    if (!self.Gone())
        SendColor(chosen);
}
