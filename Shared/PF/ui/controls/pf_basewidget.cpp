/*
 * Gives controls their shared machinery: drawing over a saved background, sending messages, tick
 * timers, press tracking, value notifications, font-based sizes and conversion of value objects.
 * InitBackground saves the pixels behind the control, and RedrawWidget later puts them back, calls
 * the subclass's RedrawMe and refreshes the view. Messages go to fMessageTarget if one is set,
 * else to the widget's own handler. Value changes are bracketed by WillChangeValue and
 * DidChangeValue, and value objects travel as messages under WidgetValueKey.
 */
#include "pf_basewidget.h"

#include "pf_app.h"
#include "pf_font.h"
#include "pf_graphics.h"
#include "pf_imageops.h"
#include "pf_layer.h"
#include "pf_message.h"
#include "pf_number.h"
#include "pf_tooltip.h"
#include "pf_wnd.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

PF_String PF_BaseWidget::WidgetValueKey("WidgetValue");
float PF_BaseWidget::gWidgetRoundness = 0.25f;
int PF_BaseWidget::gTextBlur = -1;
int PF_BaseWidget::gTextBlurOpacity = 128;

namespace {

// A timer tick goes to the widget's own HandleMessage, never to a message
// target: the target would get twenty ticks a second and the widget none.
void DeliverTick(PF_Handler* handler, unsigned int)
{
    PF_Message tick(kWidgetTickCode);
    handler->HandleMessage(&tick);
}

// A decimal integer as "%d" reads it, but one past the int range stops at its
// end instead of wrapping (a "%d" that overflows has no defined result).
int ScanInt(const char* text)
{
    if (!text)
        return 0;
    // Reading stops at the first character that is not a digit, so "12px" gives 12, and
    // "3000000000" stops at 2147483647.
    const long long value = std::strtoll(text, nullptr, 10);
    return static_cast<int>(std::clamp<long long>(value, std::numeric_limits<int>::min(),
                                                  std::numeric_limits<int>::max()));
}

// The low 32 bits, as an int.
int Low32(unsigned long long value)
{
    return static_cast<int>(static_cast<uint32_t>(value & 0xffffffffULL));
}

int TruncatedToInt(double value)
{
    // Written as a negated comparison so that NaN, for which every ordering test is false, enters
    // this branch and becomes 0. The bound lies one below the smallest int because -2147483648.5
    // still truncates to a valid int.
    if (!(value > std::numeric_limits<int>::min() - 1.0))
        return value != value ? 0 : std::numeric_limits<int>::min();
    if (value >= std::numeric_limits<int>::max() + 1.0)
        return std::numeric_limits<int>::max();
    return static_cast<int>(value);
}

// Wide integers keep their low 32 bits while text elsewhere is limited to the int range: the
// 64-bit number 4294967301 gives 5 here, but the string "4294967301" gives 2147483647 in ScanInt.
int IntFromNumber(PF_Number* number)
{
    const char* text = number->StringValue();
    switch (number->Type()) {
    case PF_Number::kBool:
    case PF_Number::kInt8:
    case PF_Number::kInt16:
    case PF_Number::kUInt8:
    case PF_Number::kUInt16:
        return ScanInt(text);
    case PF_Number::kInt32:
    case PF_Number::kInt64:
        return Low32(static_cast<unsigned long long>(std::strtoll(text, nullptr, 10)));
    case PF_Number::kUInt32:
    case PF_Number::kUInt64:
        // Read as unsigned, since the upper half of the 64-bit range would stop at the signed
        // maximum in strtoll. The value 4294967295 becomes -1.
        return Low32(std::strtoull(text, nullptr, 10));
    case PF_Number::kFloat:
    case PF_Number::kDouble:
        // Not from the text: its six decimals round 2.9999999 up to 3.
        return TruncatedToInt(number->DoubleValue());
    case PF_Number::kPointer:
        return 0;
    default:
        return ScanInt(text);
    }
}

}  // namespace

PF_BaseWidget::PF_BaseWidget(unsigned int followFlags, bool keepsBackImage)
    : PF_View(followFlags), fFont(PF_App::gRegularFont), fKeepsBackImage(keepsBackImage)
{
}

PF_BaseWidget::~PF_BaseWidget() = default;

const char* PF_BaseWidget::ClassName() const { return "PF_BaseWidget"; }

bool PF_BaseWidget::IsSubClassOf(const char* name) const
{
    return (name && strcmp(name, "PF_BaseWidget") == 0) || PF_View::IsSubClassOf(name);
}

// A code of 0 means that there is nothing to send. Without a target the code is wrapped in a
// message that lives only for this call, so a handler must not keep its address.
void PF_BaseWidget::SendMessage(int what)
{
    if (what == 0)
        return;
    if (fMessageTarget) {
        fMessageTarget->SendMessage(what);
        return;
    }
    PF_Message message(what);
    SendMessage(&message);
}

void PF_BaseWidget::SendMessage(PF_Message* message)
{
    if (fMessageTarget)
        fMessageTarget->SendMessage(message);
    else
        HandleMessage(message);
}

// Goes to the widget's own handler even when a message target is set, and unlike SendMessage it
// also delivers a code of 0.
void PF_BaseWidget::DeliverInternalCode(int what)
{
    PF_Message message(what);
    HandleMessage(&message);
}

void PF_BaseWidget::SendOwnMessage(int what)
{
    if (what == 0)
        return;
    if (fMessageTarget) {
        fMessageTarget->SendMessage(what);
        return;
    }
    PF_Message message(what);
    // Calls the PF_View handler by name to bypass the override of a subclass. PF_AngleWidget sends
    // its own message from inside HandleMessage; if its id equalled one of the codes it handles
    // there, a virtual call would come back to it without end.
    PF_View::HandleMessage(&message);
}

PF_BaseWidget* PF_BaseWidget::Clone()
{
    auto* clone = new PF_BaseWidget(FollowFlags(), fKeepsBackImage);
    *clone = *this;
    return clone;
}

PF_BaseWidget& PF_BaseWidget::operator=(const PF_BaseWidget& other)
{
    if (&other == this)
        return *this;
    CopyViewState(other);
    fFont = other.fFont;
    // A copy starts as unchanged by the user, whatever the state of the original.
    fValueChanged = false;
    fKeepsBackImage = other.fKeepsBackImage;
    if (other.fBackImage.HasPixels())
        fBackImage = other.fBackImage;
    else
        fBackImage.Free();
    // The flag may be true only while there are pixels, because DrawOverBackImage relies on it
    // alone before it copies the image.
    fBackImageCaptured = other.fBackImageCaptured && fBackImage.HasPixels();
    fMessageTarget = other.fMessageTarget;
    fTableSelItem = other.fTableSelItem;
    return *this;
}

void PF_BaseWidget::OnResize(PF_Point oldSize, PF_Point newSize)
{
    PF_View::OnResize(oldSize, newSize);
    if (!fKeepsBackImage || !fBackImage.HasPixels())
        return;
    // Read before Free, so that the new image gets the depth of the old one.
    const int depth = fBackImage.fDepth;
    const int scale = PixelScale();
    // The image is held in device pixels: a control of 100 by 20 at scale 2 needs 200 by 40.
    fBackImage.Free();
    // Cleared: the next InitBackground captures the pixels again.
    (void)fBackImage.Initialize(newSize.x * scale, newSize.y * scale, depth);
    fBackImageCaptured = false;
}

void PF_BaseWidget::InitBackground()
{
    PF_image* image = ViewImage();
    if (!image)
        return;
    const int scale = PixelScale();
    if (fKeepsBackImage) {
        fBackImage.Free();
        (void)fBackImage.Initialize(Width() * scale, Height() * scale, image->fDepth);
    }
    // The pixels are captured before the control draws itself; the other way round, its own first
    // look would become part of the background and show through each later redraw.
    if (fBackImage.HasPixels())
        PF_ImageOps::Blit(image, &fBackImage, 0, 0);
    fBackImageCaptured = fBackImage.HasPixels();
    DrawOverBackImage();
    PF_View::InitBackground();
}

void PF_BaseWidget::OnEnable(bool)
{
    if (Children().empty())
        RedrawWidget();
}

void PF_BaseWidget::TakeObjectValueFrom(PF_Object*, bool, bool) {}

void PF_BaseWidget::RedrawMe(PF_Graphics*) {}

// Returns false when there is no graphics to draw into, so that RedrawWidget does not ask for a
// refresh.
bool PF_BaseWidget::DrawOverBackImage()
{
    PF_Graphics* graphics = ViewGraphics();
    if (!graphics)
        return false;
    // A back image cleared by a resize holds nothing of what lies behind:
    // until it is captured again the control draws over the layer as it is.
    if (fBackImageCaptured)
        PF_ImageOps::Blit(&fBackImage, &graphics->fImage, 0, 0);
    // Pen, tolerance and font are set before each RedrawMe, so a control can count on them and
    // need not set them itself.
    graphics->SetPenWidth(1);
    graphics->SetBezierTolerance(2);
    graphics->fFont = fFont;
    // Smoothed shapes go through the cell rasteriser: one coverage per pixel,
    // so translucent marks keep their opacity, and it is the faster one.
    graphics->EnableExternalRaster(true);
    RedrawMe(graphics);
    graphics->EnableExternalRaster(false);
    return true;
}

void PF_BaseWidget::RedrawWidget()
{
    if (DrawOverBackImage())
        Refresh();
}

PF_Wnd* PF_BaseWidget::Window() const
{
    const PF_Layer* layer = Layer();
    return layer ? layer->Window() : nullptr;
}

// The result is 0 without a window, which callers treat as "no timer". The ticks arrive in the
// widget's HandleMessage as kWidgetTickCode.
unsigned int PF_BaseWidget::StartTickTimer(float seconds)
{
    PF_Wnd* window = Window();
    return window ? window->SetTimer(seconds, this, kWidgetTickCode, DeliverTick) : 0;
}

// The id is taken by reference and cleared even when no window is left, so a second call does
// nothing and a stale id is never killed later.
void PF_BaseWidget::StopTickTimer(unsigned int& id)
{
    if (id != 0) {
        if (PF_Wnd* window = Window())
            window->KillTimer(id);
    }
    id = 0;
}

void PF_BaseWidget::RemoveToolTip()
{
    if (PF_ToolTip* tip = ToolTipLayer())
        tip->RemoveMe();
}

void PF_BaseWidget::PressBegan(bool& pressed)
{
    // The tip goes away even on a disabled control, hence before the test.
    RemoveToolTip();
    if (!IsEnabled())
        return;
    pressed = true;
    RedrawWidget();
}

void PF_BaseWidget::PressMoved(bool& pressed, PF_Point where)
{
    if (!IsEnabled())
        return;
    // Dragging off the control lifts the pressed look, and dragging back restores it.
    pressed = IsInside(where);
    if (IsMouseButtonHeld())
        RedrawWidget();
}

bool PF_BaseWidget::PressEnded(bool& pressed, PF_Point where)
{
    pressed = false;
    // True means that the press counts as a click. It returns before the redraw, so the released
    // look is painted here only when the press is abandoned.
    if (IsEnabled() && IsInside(where))
        return true;
    RedrawWidget();
    return false;
}

// The result is to be kept and passed to DidChangeValue, so that the two notifications stay
// paired: an unannounced change is not closed, and an announced one is.
bool PF_BaseWidget::WillChangeValue(bool notify)
{
    if (notify)
        WillChangeValueForKey(WidgetValueKey);
    return notify;
}

void PF_BaseWidget::DidChangeValue(bool announced)
{
    if (announced)
        DidChangeValueForKey(WidgetValueKey);
}

// --- Sizes ---

int PF_BaseWidget::Round(float x)
{
    // Limited to the int range (and NaN to 0), so that no cast overflows.
    constexpr float kLimit = 2147483520.0f;  // the largest float below 2^31
    if (!(x == x))
        return 0;
    x = std::clamp(x, -kLimit, kLimit);
    // Halves go away from zero: 2.5 gives 3 and -2.5 gives -3. A cast alone cuts towards zero, so
    // the negative side is rounded as a positive number and then negated.
    return x > 0 ? static_cast<int>(x + 0.5f) : -static_cast<int>(0.5f - x);
}

int PF_BaseWidget::RegularFontHeight()
{
    // Without a font the height is 11, the base that FontScaled divides by, so sizes then come out
    // unscaled.
    return PF_App::gRegularFont ? PF_App::gRegularFont->FontHeight() : 11;
}

int PF_BaseWidget::StandardHeight() { return FontScaled(20); }

int PF_BaseWidget::FontScaled(float size)
{
    // With a font height of 14 a size of 20 becomes 14 / 11 x 20 = 25.45, rounded to 25.
    return Round(static_cast<float>(RegularFontHeight()) / 11.0f * size);
}

// --- Values from objects ---

int PF_BaseWidget::IntFromObject(PF_Object* object)
{
    // The class test must come before each cast, which checks nothing itself. Null and objects of
    // other classes give 0, as does a message without the key if its text is null, since ScanInt
    // accepts that.
    if (!object)
        return 0;
    if (object->IsSubClassOf("PF_Number"))
        return IntFromNumber(static_cast<PF_Number*>(object));
    if (object->IsSubClassOf("PF_String"))
        return ScanInt(static_cast<PF_String*>(object)->Buffer());
    if (object->IsSubClassOf("PF_Message"))
        return ScanInt(static_cast<PF_Message*>(object)->FindText(WidgetValueKey));
    return 0;
}

bool PF_BaseWidget::BoolFromObject(PF_Object* object)
{
    if (!object)
        return false;
    if (object->IsSubClassOf("PF_Number"))
        return static_cast<PF_Number*>(object)->BoolValue();
    if (object->IsSubClassOf("PF_String"))
        return static_cast<PF_String*>(object)->AsBool();
    if (object->IsSubClassOf("PF_Message"))
        return static_cast<PF_Message*>(object)->GetBool(WidgetValueKey);
    return false;
}

// Returns a string of its own, so the result stays valid after the object is gone.
PF_String PF_BaseWidget::TextFromObject(PF_Object* object)
{
    if (!object)
        return PF_String();
    if (object->IsSubClassOf("PF_String"))
        return *static_cast<PF_String*>(object);
    if (object->IsSubClassOf("PF_Number"))
        return PF_String(static_cast<PF_Number*>(object)->StringValue());
    if (object->IsSubClassOf("PF_Message"))
        return static_cast<PF_Message*>(object)->GetString(WidgetValueKey);
    return PF_String();
}

// The caller owns the new message.
PF_Message* PF_BaseWidget::ValueMessage(int value)
{
    auto* message = new PF_Message;
    message->Set(WidgetValueKey, value);
    return message;
}

PF_Message* PF_BaseWidget::ValueMessage(bool value)
{
    auto* message = new PF_Message;
    message->Set(WidgetValueKey, value);
    return message;
}

// Without this overload a text pointer would convert silently to bool, and the message would carry
// true instead of the text.
PF_Message* PF_BaseWidget::ValueMessage(const char* value)
{
    auto* message = new PF_Message;
    message->Set(WidgetValueKey, value);
    return message;
}
