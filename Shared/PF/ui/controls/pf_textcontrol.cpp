/*
 * Implements a text field that shows, edits and commits a string, a number, a time code or a
 * password. Text kinds open a native editor over the box while focused; numbers and time codes are
 * edited in place, and dragging or the wheel steps them. Edits reach fText through SetValue(),
 * which tells observers, while fSentText keeps the last committed text so that
 * SendMessageIfTextChanged() can decide whether to send the message. Observers and message
 * handlers may delete the field in the middle of a call, so code that goes on after a notification
 * or commit holds a PF_DeletionWatch and checks Gone() first. Caret, anchor and line positions are
 * byte offsets into fText, moved by whole UTF-8 characters.
 */
#include "pf_textcontrol.h"

#include "pf_app.h"
#include "pf_beep.h"
#include "pf_colorops.h"
#include "pf_cursor.h"
#include "pf_deletionwatch.h"
#include "pf_font.h"
#include "pf_graphics.h"
#include "pf_keys.h"
#include "pf_layer.h"
#include "pf_message.h"
#include "pf_messageids.h"
#include "pf_nativetextfield_qt.h"
#include "pf_notificationcenter.h"
#include "pf_number.h"
#include "pf_numbertext.h"
#include "pf_scrollingview.h"
#include "pf_textclipboard_qt.h"
#include "pf_wnd.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

// Points at the field being edited, natively or in place, or null. FocusedFieldTakesCommandKey()
// reads it. A field clears it only while it still points at that field, since another may have
// taken the focus already.
PF_TextControl* gFocusedTextControl = nullptr;
// Set beside gFocusedTextControl while the focused field has a native editor open; null while the
// focused field is edited in place.
PF_TextControl* gFocusedNativeTextControl = nullptr;
PF_Cursor* PF_TextControl::gNumberFieldCursor = nullptr;

namespace {

// Framework key codes and modifier bits.

constexpr int kDragDeadZone = 7;  // pixels a drag may move before it steps
// Whole steps only: a drag of 20 pixels gives 20 / 8 = 2 steps. The dead zone ends at 7, so the
// first drag that counts, 8 pixels, is already one step.
constexpr int kDragStep = 8;      // pixels per step
// The caret is drawn for ticks 0 to 11 of each 20-tick cycle and hidden for ticks 12 to 19.
// Setting fBlinkCounter to 0 therefore shows it at once.
constexpr int kCaretShownTicks = 12;
constexpr int kBlinkTicks = 20;
constexpr int kFirstMeasuredPrefix = 16;  // characters

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// to_chars writes a point whatever the locale, and no terminating zero, so the string is built
// from the end pointer. The largest float has 39 digits before the point, which with a sign and
// the 4 decimals used here stays well within 64 characters.
std::string Fixed(float value, int decimals)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return std::string(buffer, result.ptr);
}

// "%d" of a whole number, clamped so that it stays an int.
std::string Whole(float value)
{
    const float clamped = std::clamp(value, -PF_TextControl::kValueLimit, PF_TextControl::kValueLimit);
    return std::to_string(PF_BaseWidget::Round(clamped));
}

// The byte offset after the character at `pos`. The cap keeps the result inside the text where the
// step alone would pass its end, so loops that run up to Length() stop exactly there.
int NextBoundary(const PF_String& text, int pos)
{
    return std::min(PF_String::AdvanceOneUTF8Character(reinterpret_cast<const unsigned char*>(text.Buffer()), pos),
                    text.Length());
}

// The character boundary `count` characters after `pos`, or the end of the text.
int BoundaryAfter(const PF_String& text, int pos, int count)
{
    for (int i = 0; i < count && pos < text.Length(); ++i)
        pos = NextBoundary(text, pos);
    return pos;
}

// The start of the character before `pos`; at the start of the text it stays 0 and the buffer is
// not read.
int PreviousBoundary(const PF_String& text, int pos)
{
    return pos <= 0 ? 0 : PF_String::BackupOneUTF8Character(reinterpret_cast<const unsigned char*>(text.Buffer()), pos);
}

// Clips drawing to a rectangle for one scope, then puts back the clip as it was
// (both its rectangle and the clip image the drawing code writes into).
class ClipScope {
public:
    // Both copies are taken in the initialiser list, before SetClipRect() changes the clip; taken
    // later they would hold the new clip and the destructor would restore nothing.
    ClipScope(PF_Graphics* graphics, const PF_Rect& r)
        : fGraphics(graphics), fRect(graphics->fClipRect), fImage(graphics->fClipImage)
    {
        graphics->SetClipRect(r);
    }
    ~ClipScope()
    {
        fGraphics->fClipRect = fRect;
        fGraphics->fClipImage = fImage;
    }
    // A copy would restore the clip a second time, at the end of its own scope.
    ClipScope(const ClipScope&) = delete;
    ClipScope& operator=(const ClipScope&) = delete;

private:
    PF_Graphics* fGraphics;
    PF_Rect fRect;
    PF_image fImage;
};

// Zero without a font, so layout code can measure without testing for one.
int TextWidth(PF_Font* font, const std::string& text)
{
    return font ? font->StringWidth(text.c_str(), false) : 0;
}

} // namespace

// Packs the arguments into a config, so that both constructors share InitWithConfig() and what is
// not passed here keeps the config's defaults.
PF_TextControl::PF_TextControl(int width, const char* text, int message, unsigned int fieldType,
                               unsigned int followFlags, PF_Font* font)
    : PF_AnimatedWidget(followFlags, true, 20, false)
{
    PF_TextControlConfig config;
    config.fWidth = width;
    config.fText = text;
    config.fMessage = message;
    config.fFieldType = fieldType;
    config.fFont = font;
    InitWithConfig(config);
}

PF_TextControl::PF_TextControl(PF_TextControlConfig& config, unsigned int followFlags)
    : PF_AnimatedWidget(followFlags, true, 20, false)
{
    InitWithConfig(config);
}

// The observer and the poll timer go first, so that neither an activation notice nor a tick can
// reach a half-destroyed field. No commit is made here: text not yet sent is dropped without a
// message.
PF_TextControl::~PF_TextControl()
{
    PF_NotificationCenter::DefaultCenter()->RemoveObserver(this, nullptr);
    StopTickTimer(fPollTimer);
    fNativeField.reset();
    if (gFocusedTextControl == this)
        gFocusedTextControl = nullptr;
    if (gFocusedNativeTextControl == this)
        gFocusedNativeTextControl = nullptr;
}

const char* PF_TextControl::ClassName() const { return "PF_TextControl"; }

bool PF_TextControl::IsSubClassOf(const char* name) const
{
    return (name && std::strcmp(name, "PF_TextControl") == 0) || PF_AnimatedWidget::IsSubClassOf(name);
}

// Sets the whole starting state. The order matters near the end: the font and text give the width,
// the label width must be known before the box can be computed, and truncation needs the final
// shape.
void PF_TextControl::InitWithConfig(PF_TextControlConfig& config)
{
    fHandlerTag = 2;  // tells text fields from other handlers
    SetFont(config.fFont ? config.fFont : PF_App::gRegularFont);
    fBlinkCounter = 0;
    fDragged = fClickFocus = false;
    fText = config.fText;
    fPreviousText = fText;
    // An untouched field commits nothing: the reference starts as the initial text.
    fSentText = fText;
    fLabel = config.fLabel;
    fTruncation = config.fTruncation;
    fEllipsis = config.fEllipsis;
    fLabelGap = config.fLabelGap;
    fEditable = config.fEditable;
    fBordered = config.fBordered;
    // Selecting a read-only text takes the native editor, which shows only system fonts.
    fSelectable = config.fSelectable && Font() && Font()->fNSFont;
    fOutlined = config.fOutlined;
    fAlignment = fEditable ? 1 : config.fAlignment;
    fScroll = 0;
    fMessage = config.fMessage;
    // -1 stands for no message: a commit that finds the text unchanged then sends nothing.
    fUnchangedMessage = -1;
    fConstantMessages = fNoNativeEditing = false;
    fFieldType = config.fFieldType;
    // One wheel step changes whole numbers and time codes by 1 and float kinds by 0.25; other
    // kinds get 0.
    const bool wholeSteps = fFieldType == FIELD_INT || fFieldType == FIELD_UINT || fFieldType == FIELD_TIMECODE;
    const bool partSteps = fFieldType == FIELD_FLOAT || fFieldType == FIELD_UFLOAT;
    fWheelInc = wholeSteps ? 1.0f : (partSteps ? 0.25f : 0.0f);
    fWheelInteger = false;
    fAnchor = 0;
    fCaret = fText.Length();
    fTextColor = config.fTextColor;
    // Alpha 0 in the config means that no colour was given. The default is stored with alpha 0
    // too, which lets MultiLineColour() still tell it from a chosen colour; the drawing code sets
    // alpha to 255 before use.
    if (fTextColor.a == 0)
        fTextColor = {PF_ColorOps::Text.r, PF_ColorOps::Text.g, PF_ColorOps::Text.b, 0};
    fDisabledTextColor = config.fDisabledTextColor;
    if (fDisabledTextColor.a == 0)
        fDisabledTextColor = {PF_ColorOps::DisabledText.r, PF_ColorOps::DisabledText.g, PF_ColorOps::DisabledText.b, 0};
    fTextBlur = config.fTextBlur;
    fTextBlurOpacity = config.fTextBlurOpacity;
    ShowRestingCursor();

    PF_Font* font = Font();
    // The configured width is a minimum for the box: a text 40 pixels wide needs 56, so a
    // configured 50 gives 56 and a configured 120 stays 120. The label's width is added after
    // that.
    int width = TextWidth(font, fText.Buffer()) + 16;
    if (config.fWidth > width)
        width = config.fWidth;
    int height = StandardHeight();
    if (config.fFont)
        height = std::max(config.fFont->LineToLineHeight() + 8, height);
    fLabelWidth = fLabel.IsEmpty() ? 0 : TextWidth(font, fLabel.Buffer()) + fLabelGap;
    // Added in 64 bits, because a width near INT_MAX plus a label would overflow an int; the sum
    // is cut to INT_MAX.
    width = static_cast<int>(std::min<std::int64_t>(std::int64_t {width} + fLabelWidth, INT_MAX));  // a script's width
    // The base version is called directly because this class's SetShape() returns early when the
    // size is unchanged, which would skip the first truncation. Hence also the explicit call that
    // follows.
    PF_AnimatedWidget::SetShape(width, height);
    UpdateTextTruncation();
    // Notices of window activation arrive through SendMessage(), which hands them to
    // HandleMessage(), where the field gives up its focus when its window is deactivated.
    PF_NotificationCenter::DefaultCenter()->AddObserver(this, PF_MessageId::kWindowActivation);
}

// Depends on the number kinds lying next to each other in the enum, from FIELD_INT to
// FIELD_UFLOAT. For a time code the answer follows the current text: "120" counts as a number and
// can be dragged, "00:01:00:00" can only be typed.
bool PF_TextControl::IsNumberLike() const
{
    if (fFieldType >= FIELD_INT && fFieldType <= FIELD_UFLOAT)
        return true;
    return fFieldType == FIELD_TIMECODE && !std::strpbrk(fText.Buffer(), ":;");
}

// Numbers and time codes are never edited natively; the text kinds are unless fNoNativeEditing is
// set. The answer concerns the kind of field, not whether an editor is open now: that is
// fNativeField.
bool PF_TextControl::EditsNatively() const
{
    const bool nativeKind = fFieldType == FIELD_TEXT || fFieldType == FIELD_NODIGITS ||
                            fFieldType == FIELD_PASSWORD || fFieldType == FIELD_MULTILINE;
    return nativeKind && !fNoNativeEditing;
}

// --- Value ---

PF_String PF_TextControl::FormatNumber(float value, unsigned int fieldType)
{
    // Integer kinds round and clamp to the value limit. A float within 0.0005 of a whole number
    // loses its decimals, so 3.0004 shows as "3"; other values get two decimals or four.
    if (fieldType == FIELD_INT || fieldType == FIELD_UINT)
        return Whole(value).c_str();
    // Only integer fields clamp: a float field shows a large whole number as it
    // is. What is no number at all shows as the field reads it back.
    if (std::isnan(value))
        return "0";
    // Infinity has no digits to print, so it becomes the positive or negative value limit, the
    // number that NumberIn() would clamp it to.
    if (std::isinf(value))
        return Whole(value).c_str();
    const float whole = std::round(value);
    if (std::fabs(value - whole) < 0.0005f)
        return Fixed(whole == 0 ? 0.0f : whole, 0).c_str();  // no "-0"
    // Two decimals are enough when the last two of four are zero: 2.5 gives "0.5000" and shows as
    // "2.50", while 2.125 gives "0.1250" and shows as "2.1250". For a negative value the whole
    // part comes out different, but the decimals, which alone are tested, are the same.
    const std::string fraction = Fixed(value - std::trunc(std::fabs(value)), 4);
    const bool shortForm = fraction.size() >= 2 && fraction.compare(fraction.size() - 2, 2, "00") == 0;
    return Fixed(value, shortForm ? 2 : 4).c_str();
}

// Needs an open native editor. Line breaks are removed unless the field is multi-line, so a pasted
// break never reaches a one-line value.
PF_String PF_TextControl::NativeText() const
{
    std::string text = fNativeField->Text().Buffer();
    if (fFieldType != FIELD_MULTILINE)
        std::erase_if(text, [](char c) { return c == '\n' || c == '\r'; });
    return text.c_str();
}

// What the editor holds counts as an edit only if it differs from what it held when last filled or
// read. With fText "a\nb" in a one-line field the editor's text reads as "ab" from the start;
// comparing it with fText would report a change the user never made.
PF_String PF_TextControl::EditedText() const
{
    const PF_String text = NativeText();
    return text == fNativeShownText ? fText : text;
}

// Takes what was typed in the native editor into fText before answering, so a plain read may
// notify observers and even delete the field; callers that go on need a deletion watch. The
// returned pointer is into fText and lasts only until the text changes.
const char* PF_TextControl::Value()
{
    if (fNativeField && !fSyncingFromNative) {
        const PF_String text = NativeText();
        if (text != fNativeShownText) {
            // Recorded before SetValue() notifies, so that the same text is not taken for a new
            // edit by a later read.
            fNativeShownText = text;
            const PF_String sent = fSentText;
            // While this is set, an observer that calls Value() gets fText without starting
            // another sync, and SetValue() does not write the text back into the editor the user
            // is typing in.
            fSyncingFromNative = true;
            const PF_DeletionWatch self(this);
            SetValue(text.Buffer(), false, true);
            if (self.Gone())
                return "";  // an observer of the text (a table's source) rebuilt the field's panel
            fSyncingFromNative = false;
            fSentText = sent;  // taking the text in is no commit
        }
    }
    return fText.Buffer();
}

// The central setter: it counts the new text as committed, so callers for whom the change is still
// pending put fSentText back afterwards. WillChangeValue() comes before the text changes and
// DidChangeValue() last, because an observer may delete the field there and no member may be
// touched after it.
void PF_TextControl::SetValue(const char* text, bool redraw, bool notify)
{
    fPreviousText = fText;
    const bool announced = WillChangeValue(notify);
    fText = text;
    fSentText = fText;
    // The old offsets may lie beyond the new text, or inside one of its characters, so the
    // selection collapses to the end.
    fCaret = fAnchor = fText.Length();
    UpdateTextTruncation();
    if (fFieldType == FIELD_TIMECODE && !HasFocus())
        ShowRestingCursor();  // a time code is typed, a frame number dragged
    // The editor's text is read back after being set, since it may not equal fText; the reading is
    // the baseline for finding later edits. During a sync from the editor this branch is skipped,
    // which would otherwise replace text being typed.
    if (fNativeField && !fSyncingFromNative) {
        fNativeField->SetText(fText.Buffer());
        fNativeShownText = NativeText();
    } else if (redraw)
        RedrawWidget();
    DidChangeValue(announced);
}

// The number is formatted for the field's kind first: 2.5 becomes "2.50" in a float field but a
// whole number in an integer field.
void PF_TextControl::SetValue(float value, bool redraw, bool notify)
{
    SetValue(FormatNumber(value, fFieldType).Buffer(), redraw, notify);
}

// Written digit for digit, without the clamp that the float version applies to integer fields;
// IntValue() clamps when reading it back.
void PF_TextControl::SetValue(int value, bool redraw, bool notify)
{
    SetValue(std::to_string(value).c_str(), redraw, notify);
}

// Text that cannot be read as a number counts as 0, and what can is held within plus or minus
// kValueLimit.
float PF_TextControl::NumberIn(const char* text)
{
    return std::clamp(PF_NumberText::ReadTypedFloat(text).value_or(0.0f), -kValueLimit, kValueLimit);
}

float PF_TextControl::NumberValue() const
{
    // Of fText: callers take the native text in first.
    return NumberIn(fText.Buffer());
}

// Reads through Value(), so text still in the native editor counts, with the notifications that
// may bring.
int PF_TextControl::IntValue()
{
    constexpr int kLimit = static_cast<int>(kValueLimit);
    return std::clamp(PF_NumberText::ReadTypedInt(Value()).value_or(0), -kLimit, kLimit);
}

// Of what Value() answers: the field is gone when an observer of the text it
// took in rebuilt its panel.
float PF_TextControl::FloatValue()
{
    return NumberIn(Value());
}

void PF_TextControl::TakeObjectValueFrom(PF_Object* value, bool redraw, bool notify)
{
    SetValue(TextFromObject(value).Buffer(), redraw, notify);
}

bool PF_TextControl::SupportsKVOForKey(const char* key)
{
    return IsValueKey(key);
}

// Uses EditedText() rather than Value(), because storing the text would notify observers from
// inside a query. Keys other than the value's get null.
PF_Message* PF_TextControl::ValueForKey(const char* key)
{
    if (!IsValueKey(key))
        return nullptr;
    return ValueMessage(fNativeField ? EditedText().Buffer() : fText.Buffer());  // read, not stored
}

PF_Message* PF_TextControl::PreviousValueForKey(const char* key)
{
    return IsValueKey(key) ? ValueMessage(fPreviousText.Buffer()) : nullptr;
}

// The text is kept in fDescription, so the pointer lasts until the next call or the end of the
// field. A password appears as one "*" per byte.
const char* PF_TextControl::Description()
{
    char head[96];
    std::snprintf(head, sizeof head, "%s (%p) ", ClassName(), static_cast<void*>(this));
    // A password never appears in clear, not even in descriptions of tables.
    const std::string shown = fFieldType == FIELD_PASSWORD ? std::string(fText.Length(), '*') : fText.Buffer();
    fDescription = (std::string(head) + "\"" + shown + "\"").c_str();
    return fDescription.Buffer();
}

// Built in two stages: the config gives the constructor what it needs to lay out the copy, then
// CopyStateTo() adds what a config does not carry. The caller receives a new object.
PF_BaseWidget* PF_TextControl::Clone()
{
    PF_TextControlConfig config = ConfigForCopy();
    auto* clone = new PF_TextControl(config, FollowFlags());
    CopyStateTo(*clone);
    return clone;
}

// Taken from the members, not from the config the field was made with, so later changes are
// included. The width is left at the config's default; the size of the copy is not decided here.
PF_TextControlConfig PF_TextControl::ConfigForCopy() const
{
    PF_TextControlConfig config;
    config.fText = fText.Buffer();
    config.fMessage = fMessage;
    config.fFieldType = fFieldType;
    config.fFont = Font();
    config.fLabel = fLabel.Buffer();
    config.fLabelGap = fLabelGap;
    config.fEditable = fEditable;
    config.fSelectable = fSelectable;
    config.fOutlined = fOutlined;
    config.fTextColor = fTextColor;
    config.fDisabledTextColor = fDisabledTextColor;
    config.fAlignment = fAlignment;
    config.fTruncation = fTruncation;
    config.fEllipsis = fEllipsis;
    config.fBordered = fBordered;
    config.fTextBlur = fTextBlur;
    config.fTextBlurOpacity = fTextBlurOpacity;
    return config;
}

// Copies members one by one after the base part, so that the editor, poll timer, caret and scroll
// of this field stay its own. A new member that a copy should share has to be added here or to
// ConfigForCopy().
void PF_TextControl::CopyStateTo(PF_TextControl& clone) const
{
    static_cast<PF_AnimatedWidget&>(clone) = *this;
    clone.fWheelInc = fWheelInc;
    clone.fWheelInteger = fWheelInteger;
    clone.fUnchangedMessage = fUnchangedMessage;
    clone.fConstantMessages = fConstantMessages;
    clone.fNoNativeEditing = fNoNativeEditing;
    clone.fSingleLineNative = fSingleLineNative;
    if (clone.fLabelWidth < fLabelWidth)
        clone.fLabelWidth = fLabelWidth;  // a column widened to line up with other labels
    // Made to fit its text, the copy cut nothing; at the template's size it shows the template's cut.
    clone.fDisplayText = fDisplayText;
    clone.fPreviousText = fPreviousText;
    // The copy starts committed: its text is what it was made with.
    clone.fSentText = clone.fText;
}

// The commit. With "5" committed and "7" in the field it sends fMessage once; a second call finds
// no difference and sends fUnchangedMessage if one is set. The handler may delete the field, so
// callers must check before touching it again.
void PF_TextControl::SendMessageIfTextChanged()
{
    const PF_DeletionWatch self(this);
    Value();
    if (self.Gone())
        return;
    if (fText != fSentText.Buffer()) {
        // Updated before sending, so that a commit made again from inside the handler, for
        // instance through a loss of focus, does not send the same text twice.
        fSentText = fText;
        SetValueChanged(true);
        SendMessage(fMessage);
    } else if (fUnchangedMessage != -1) {
        SendMessage(fUnchangedMessage);
    }
}

// --- Geometry and truncation ---

void PF_TextControl::SetLabelWidth(int width)
{
    // Labels only grow, so that the widest in a column can set the width for all. A field without
    // a label ignores the call.
    if (fLabel.IsEmpty() || width <= fLabelWidth)
        return;
    // The whole field widens by the same amount, which keeps the box's width: a label going from
    // 40 to 60 pixels turns a 140-pixel field into one of 160, with a box of 100 both times.
    const int added = width - fLabelWidth;
    fLabelWidth = width;
    SetShapeForced(Width() + added, Height());  // layouts place it at its new size
}

// The early return spares measuring the text again when a layout sets the size the field already
// has.
void PF_TextControl::SetShape(int width, int height)
{
    if (width == Width() && height == Height())
        return;
    PF_AnimatedWidget::SetShape(width, height);
    UpdateTextTruncation();
}

// Grows with the regular font: at a height of 22 and a roundness of 1 the radius is 22 / 11 * 3 =
// 6.
int PF_TextControl::CornerRadius() const
{
    return Round(static_cast<float>(RegularFontHeight()) / 11.0f * (2 * gWidgetRoundness + 1));
}

// The part of the field right of its label, where the frame and text go; without a label it is the
// whole field.
PF_Rect PF_TextControl::Box() const
{
    PF_Rect box = Bounds();
    box.left += fLabelWidth;
    return box;
}

// The area for text. Drawing, hit testing, line wrapping and truncation all start from it, so a
// change here moves them together. The side inset is at least 3 pixels and grows with the corner
// radius to keep text out of the rounded corners.
PF_Rect PF_TextControl::InnerRect() const
{
    PF_Rect inner = Box();
    const int inset = std::max(3, CornerRadius());
    inner.left += inset;
    inner.right -= inset;
    inner.top += 3;
    inner.bottom -= 3;
    return inner;
}

// Works out fDisplayText, the shortened text shown while the field is not being edited; fText
// itself is never cut. Must run after each change of the text or the shape. Truncation 0 shows the
// text whole.
void PF_TextControl::UpdateTextTruncation()
{
    fDisplayText = fText;
    if (fTruncation == 0)
        return;
    PF_Font* font = Font();
    const PF_Rect inner = InnerRect();
    const int available = inner.right - inner.left + 1;
    if (available <= 0) {
        fDisplayText = "";
        return;
    }
    const int characters = fText.VisibleCharLength();
    // Measuring is the cost (each glyph is loaded), so a long label is never
    // measured whole: prefixes twice as long each time, until one is wider
    // than the room, give the estimate.
    int measured = 0;
    int measuredWidth = 0;
    // With 1000 characters and room for about 40, the prefixes of 16, 32 and 64 characters are
    // measured and the loop ends there. A short text ends it when the prefix covers all of it.
    for (int count = kFirstMeasuredPrefix;; count *= 2) {
        measured = std::min(count, characters);
        PF_String prefix = fText;
        prefix.TruncateVisibleCharsToLength(measured, false, static_cast<PFTextTruncation>(3));
        measuredWidth = TextWidth(font, prefix.Buffer());
        if (measuredWidth > available || measured == characters)
            break;
    }
    // Here the loop stopped because the whole text was measured, and it fits uncut.
    if (measuredWidth <= available)
        return;
    auto cut = [&](int n) {
        PF_String text = fText;
        text.TruncateVisibleCharsToLength(std::max(n, 0), fEllipsis, static_cast<PFTextTruncation>(fTruncation));
        return text;
    };
    // The first guess comes from the average character width: with 100 pixels of room and 32
    // characters measuring 160 pixels, 100 / 160 * 32 = 20 characters. The exact cut is then found
    // one character at a time from there.
    int n = static_cast<int>(static_cast<float>(available) / static_cast<float>(measuredWidth) * measured);
    PF_String best = cut(n);
    if (TextWidth(font, best.Buffer()) <= available) {
        // The guess fitted, so it grows until the next cut is too wide. Coming within 5 pixels of
        // the room is good enough and saves further measuring.
        for (int more = n + 1; more <= characters; ++more) {
            PF_String longer = cut(more);
            const int width = TextWidth(font, longer.Buffer());
            if (width > available)
                break;
            best = longer;
            if (width >= available - 5)
                break;
        }
    } else {
        // The guess was too wide, so it shrinks until it fits or no characters are left.
        while (n > 0 && TextWidth(font, best.Buffer()) > available)
            best = cut(--n);
    }
    fDisplayText = best;
}

// The byte offset of the character boundary nearest to a point; 0 without a font or text. In a
// multi-line field a point above the first line or below the last gives the end of the text.
int PF_TextControl::FindPos(PF_Point where) const
{
    PF_Font* font = Font();
    if (!font || fText.IsEmpty())
        return 0;
    if (fFieldType == FIELD_MULTILINE) {
        const std::vector<TextLine> lines = LayOutLines();
        const int index = LineAt(lines, where.y);
        return index < 0 ? fText.Length() : FindPosInLine(lines[static_cast<size_t>(index)], where.x);
    }
    // fScroll is how far the text is shifted left while edited, as set by DrawSingleLine();
    // without it a click in a scrolled field would land too far left in the text.
    const int x0 = InnerRect().left - fScroll;
    // Measured as drawn: a password shows one "*" per byte.
    const std::string text =
        fFieldType == FIELD_PASSWORD ? std::string(static_cast<size_t>(fText.Length()), '*') : fText.Buffer();
    int pos = 0;
    int before = 0;
    while (pos < static_cast<int>(text.size())) {
        const int next = NextBoundary(fText, pos);
        const int width = TextWidth(font, text.substr(pos, next - pos));
        // Stops at the first character whose middle is at or right of the point. With the text
        // starting at 10 and characters 8 wide, a click at 21 passes the middle of the first (14)
        // but not of the second (22), so the caret goes between them.
        if (x0 + before + width / 2 >= where.x)
            break;
        before += width;
        pos = next;
    }
    return pos;
}

// --- Line layout of multi-line fields ---

namespace {

// The fewest characters of a line measured at first, for the narrowest fields.
constexpr int kFirstMeasuredCharacters = 64;

bool IsBreak(char c)
{
    return c == '\r' || c == '\n';
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || IsBreak(c);
}

} // namespace

// Where the word starting at `from` ends: just after a space or a line break
// (a CR LF pair counts as one), or at the end of the text.
int PF_TextControl::WordEnd(int from, int limit) const
{
    const char* text = fText.Buffer();
    const int length = fText.Length();
    // `limit` bounds how far a long word is scanned. A result equal to it may mean that the word
    // goes on, which LayOutLines() checks.
    const int stop = std::min(limit, length);
    int pos = from;
    while (pos < stop) {
        const char c = text[pos++];
        // Tested against the length of the text, not `limit`, so a CR LF pair is never split by
        // the limit; the result may then lie one past it. In "ab\r\ncd" the first word ends at 4.
        if (c == '\r' && pos < length && text[pos] == '\n')
            return pos + 1;
        if (c == ' ' || IsBreak(c))
            return pos;
    }
    return stop;
}

// Selects the run of non-blank characters around `pos`: a whole number, a
// timecode, one word.
void PF_TextControl::SelectWordAround(int pos)
{
    // In "10 20" a position of 1 selects bytes 0 to 2, the "10". The backward scan looks at the
    // byte before the anchor, so a position just after a word still selects that word; between two
    // blanks the selection is empty.
    const char* text = fText.Buffer();
    fAnchor = pos;
    while (fAnchor > 0 && !IsBlank(text[fAnchor - 1]))
        --fAnchor;
    fCaret = pos;
    while (fCaret < fText.Length() && !IsBlank(text[fCaret]))
        ++fCaret;
}

// The end of the longest run of whole characters from `from` (before `end`)
// no wider than `width`; at least one character, so that every line advances.
int PF_TextControl::FittingCut(int from, int end, int width) const
{
    PF_Font* font = Font();
    const std::string word(fText.Buffer() + from, static_cast<size_t>(end - from));
    PF_String cut(word.c_str());
    const int characters = cut.VisibleCharLength();
    // At least 1, because the estimate divides by it and a word can measure 0.
    const int full = std::max(TextWidth(font, word), 1);
    // For a word of 50 characters and 250 pixels in a line of 100, the estimate is 20. The lower
    // bound of 1 keeps the line moving even when not one character fits.
    int n = std::clamp(static_cast<int>(static_cast<float>(width) / static_cast<float>(full) * characters), 1,
                       characters);
    // The guess from the average character width is off for a word of wide and
    // narrow characters: walk down while it overflows, then up while one more fits.
    auto firstChars = [&](int count) {
        PF_String first(word.c_str());
        first.TruncateVisibleCharsToLength(count, false, static_cast<PFTextTruncation>(3));
        return first;
    };
    for (;; --n) {
        cut = firstChars(n);
        if (n <= 1 || TextWidth(font, cut.Buffer()) <= width)
            break;
    }
    for (; n < characters; ++n) {
        PF_String longer = firstChars(n + 1);
        if (TextWidth(font, longer.Buffer()) > width)
            break;
        cut = std::move(longer);
    }
    // Should the cut come out empty, one whole character is still taken; without that
    // LayOutLines() would never advance.
    return from + std::max(cut.Length(), NextBoundary(fText, from) - from);
}

std::vector<PF_TextControl::TextLine> PF_TextControl::LayOutLines() const
{
    std::vector<TextLine> lines;
    PF_Font* font = Font();
    const char* text = fText.Buffer();
    const int length = fText.Length();
    const PF_Rect inner = InnerRect();
    const int width = inner.right - inner.left + 1;
    // Blanks at the end are not measured, so a space after the last word that fits does not push
    // that word to the next line.
    auto drawnWidth = [&](int from, int to) {
        while (to > from && IsBlank(text[to - 1]))
            --to;
        return TextWidth(font, std::string(text + from, static_cast<size_t>(to - from)));
    };
    // A line is measured from its start, so a word running on for the rest of a
    // long text is only looked at up to `limit`: no font draws `width`
    // characters in fewer than `width` pixels, and where one does, the limit
    // grows until what lies before it overflows the line or the word ends.
    int pos = 0;
    int limit = 0;
    auto nextWordEnd = [&](int from) {
        for (;;) {
            // The answer stands if the word ended before the limit, the text ends there, or what
            // was scanned already overflows the line. Otherwise the word was cut by the limit,
            // which is then doubled from the start of the line and the scan repeated.
            const int next = WordEnd(from, limit);
            if (next != limit || limit >= length || drawnWidth(pos, next) > width)
                return next;
            limit = BoundaryAfter(fText, pos, 2 * std::max(limit - pos, kFirstMeasuredCharacters));
        }
    };
    while (pos < length) {
        TextLine line;
        line.fStart = pos;
        limit = BoundaryAfter(fText, pos, std::max(width, kFirstMeasuredCharacters));
        int end = pos;
        while (end < length) {
            const int next = nextWordEnd(end);
            if (drawnWidth(pos, next) > width) {
                // The first word alone is wider than the line, so it is cut inside. If something
                // is already on the line, the word waits for the next one instead.
                if (end == pos)
                    end = FittingCut(pos, next, width);
                break;
            }
            end = next;
            // The break character belongs to the line it ends, so the next line starts after it.
            if (IsBreak(text[end - 1]))
                break;
        }
        line.fNext = end;
        line.fDrawFrom = pos;
        // Leading spaces are not drawn, but a line break stops the skipping, so an empty line
        // keeps its draw range at its own start.
        while (line.fDrawFrom < end && IsBlank(text[line.fDrawFrom]) && !IsBreak(text[line.fDrawFrom]))
            ++line.fDrawFrom;
        line.fDrawTo = end;
        while (line.fDrawTo > line.fDrawFrom && IsBlank(text[line.fDrawTo - 1]))
            --line.fDrawTo;
        lines.push_back(line);
        pos = end;
    }
    // The caret needs a line after a final break, and in an empty field.
    if (length == 0 || IsBreak(text[length - 1]))
        lines.push_back(TextLine {length, length + 1, length, length});
    return lines;
}

// The index of the line at a height, or -1 above the first and below the last. The line height is
// at least 1 to keep the division valid.
int PF_TextControl::LineAt(const std::vector<TextLine>& lines, int y) const
{
    PF_Font* font = Font();
    const int lineHeight = font ? std::max(font->LineToLineHeight(), 1) : 1;
    const int top = InnerRect().top;
    if (y < top)
        return -1;
    const int index = (y - top) / lineHeight;
    return index < static_cast<int>(lines.size()) ? index : -1;
}

// Measures the whole prefix each time instead of adding up single widths, so the position agrees
// with how DrawMultiLine() places the caret. The result stays within the drawn part, so a click
// right of the text lands before the blanks that end the line.
int PF_TextControl::FindPosInLine(const TextLine& line, int x) const
{
    PF_Font* font = Font();
    const char* text = fText.Buffer();
    const int left = InnerRect().left;
    int pos = line.fDrawFrom;
    while (pos < line.fDrawTo) {
        const int next = NextBoundary(fText, pos);
        const int upTo = TextWidth(font, std::string(text + line.fDrawFrom, static_cast<size_t>(next - line.fDrawFrom)));
        const int own = TextWidth(font, std::string(text + pos, static_cast<size_t>(next - pos)));
        if (left + upTo - own / 2 >= x)
            break;
        pos = next;
    }
    return pos;
}

// --- Focus ---

bool PF_TextControl::AcceptsFocus()
{
    const bool usable = fEditable || fSelectable;
    // Moving the focus by keyboard reaches any usable field. Otherwise a number takes the focus
    // only while fClickFocus is set, by TakeFocus() or a release without a drag, because a press
    // on it may be the start of a drag.
    if (fDoingFocusAdvancement || !IsNumberLike())
        return usable;
    return fClickFocus && usable;
}

bool PF_TextControl::AcceptsReturnKey()
{
    return fFieldType == FIELD_MULTILINE;
}

bool PF_TextControl::IgnoreReturnKey()
{
    const bool japanese = PF_App::gApp && std::strcmp(PF_App::gApp->Locale(), "JA") == 0;
    return japanese && (fFieldType == FIELD_TEXT || fFieldType == FIELD_PASSWORD);
}

// The box, and in a selected table row only the part of it at least 2 pixels
// inside the table, so that the editor never covers the table's edges.
PF_Rect PF_TextControl::EditingRect() const
{
    PF_Rect rect = Bounds();
    rect.left += fLabelWidth;
    // Only a selected table item is narrowed, and only at its left and right. If the table spans 0
    // to 200 and the field 0 to 260, the rectangle moves in by 2 on the left and by 260 - 198 = 62
    // on the right.
    if (!IsTableSelItem())
        return rect;
    const PF_View* table = Parent();
    while (table && !table->IsSubClassOf("PF_Table"))
        table = table->Parent();
    if (!table)
        return rect;
    const PF_Rect inTable = table->LayerFrame();
    const PF_Rect mine = LayerFrame();
    rect.left += std::max(0, inTable.left + 2 - mine.left);
    rect.right -= std::max(0, mine.right - (inTable.right - 2));
    return rect;
}

// Needs a window, which OnFocus() has checked. If no editor can be made the field is left as it
// was.
void PF_TextControl::StartNativeEditing()
{
    PF_Wnd* window = Window();
    PF_Rect rect = EditingRect();
    ViewToWnd(rect);
    PFi_NativeTextFieldStyle style;
    style.fMultiLine = fFieldType == FIELD_MULTILINE && !fSingleLineNative;
    style.fPassword = fFieldType == FIELD_PASSWORD;
    style.fEditable = fEditable;
    style.fTextColor = fTextColor;
    style.fFont = Font();
    fNativeField = PFi_MakeNativeTextField(*this, *window, rect, style);
    if (!fNativeField)
        return;
    // The baseline against which Value() and EditedText() recognise typing.
    fNativeShownText = NativeText();
    // Keys typed into the editor do not pass through the editing code here, so a field that
    // reports each change looks for new text every tenth of a second.
    if (fEditable && fConstantMessages)
        fPollTimer = window->SetTimer(0.1f, this, kPollCode, DeliverPoll);
    gFocusedTextControl = gFocusedNativeTextControl = this;
    RedrawWidget();  // the field's own text gives way to the editor's
}

// The timer stops first, so no poll falls into the commit. The commit comes before the editor is
// destroyed, because Value() still has to read the last typed text from it.
void PF_TextControl::EndNativeEditing()
{
    StopTickTimer(fPollTimer);
    const PF_DeletionWatch self(this);
    SendMessageIfTextChanged();
    if (self.Gone())
        return;  // the commit's handler deleted the field, and its editor with it
    fNativeField.reset();
    RedrawWidget();
    if (gFocusedTextControl == this)
        gFocusedTextControl = nullptr;
    if (gFocusedNativeTextControl == this)
        gFocusedNativeTextControl = nullptr;
}

// The poll timer belongs to the window: once the field has left it, nothing
// could stop the timer, which would go on ticking into the field after it is gone.
void PF_TextControl::DetachedFromWindow()
{
    StopTickTimer(fPollTimer);
    PF_AnimatedWidget::DetachedFromWindow();
}

// The window's timer calls this plain function with the field as its handler; the tick is turned
// into a message and handled in HandleMessage().
void PF_TextControl::DeliverPoll(PF_Handler* field, unsigned int)
{
    PF_Message poll(kPollCode);
    field->HandleMessage(&poll);
}

// Activation notices are about this field and are handled here, whereas other messages take the
// base class's way.
void PF_TextControl::SendMessage(PF_Message* message)
{
    if (message && message->fWhat == PF_MessageId::kWindowActivation)
        HandleMessage(message);
    else
        PF_AnimatedWidget::SendMessage(message);
}

void PF_TextControl::HandleMessage(PF_Message* message)
{
    // A tick counts only while the timer is running. fConstantMessages is tested again because it
    // may have been switched off since the timer started.
    if (message && message->fWhat == kPollCode && fPollTimer != 0) {
        if (fConstantMessages)
            SendMessageIfTextChanged();
        return;
    }
    if (message && message->fWhat == PF_MessageId::kWindowActivation) {
        if (IsDeactivationOfMyWindow(*message))
            GiveUpFocus();
        return;
    }
    PF_AnimatedWidget::HandleMessage(message);
}

// True only for a field that has the focus and a notice that names its own window and says
// outright that it is no longer active; a notice without the "Activate" key is ignored.
bool PF_TextControl::IsDeactivationOfMyWindow(const PF_Message& message)
{
    return HasFocus() && Window() && message.GetPtr("Window") == Window() && message.HasKey("Activate") &&
           !message.GetBool("Activate");
}

// Takes the focus from code as if by a click: fClickFocus makes AcceptsFocus() answer yes for
// number fields too, and is cleared again so that a later press can start a drag.
void PF_TextControl::TakeFocus()
{
    PF_Layer* layer = Layer();
    if (!layer || !IsEnabled() || HasFocus())
        return;
    const PF_DeletionWatch self(this);
    fClickFocus = true;
    layer->SetFocus(this);
    if (!self.Gone())  // gone when the field that gave up the focus rebuilt this panel as it committed
        fClickFocus = false;
}

void PF_TextControl::GiveUpFocus()
{
    ClearGlobalFocusIf(this);
    LoseFocus(this);
}

// Whether the field lies partly outside the visible part of the scrolling view
// it sits in (kept 2 pixels inside its clip view); such a field takes no focus.
bool PF_TextControl::IsScrolledOutOfSight() const
{
    // A field outside any scrolling view is never out of sight.
    const PF_View* ancestor = Parent();
    while (ancestor && !ancestor->IsSubClassOf("PF_ScrollingView"))
        ancestor = ancestor->Parent();
    const auto* scrolling = static_cast<const PF_ScrollingView*>(ancestor);
    if (!scrolling || !scrolling->fClipView)
        return false;
    PF_Rect visible = scrolling->fClipView->LayerFrame();
    visible.left += 2;
    visible.top += 2;
    visible.right -= 2;
    visible.bottom -= 2;
    PF_Rect editing = EditingRect();
    const PF_Rect mine = LayerFrame();
    // EditingRect() is relative to the field, so it is shifted by the field's layer frame before
    // it is compared with the clip view's. One edge outside is enough: with a clip view ending at
    // 300, a field ending at 299 is refused.
    editing.left += mine.left;
    editing.right += mine.left;
    editing.top += mine.top;
    editing.bottom += mine.top;
    return editing.left < visible.left || editing.top < visible.top || editing.right > visible.right ||
           editing.bottom > visible.bottom;
}

// Both directions of a focus change. The native path returns early, since StartNativeEditing() and
// EndNativeEditing() set the focus globals, and the latter commits, themselves; running on would
// commit twice. The commit of an in-place field comes last, because its handler may delete the
// field.
void PF_TextControl::OnFocus(bool hasFocus)
{
    if (hasFocus && IsScrolledOutOfSight()) {
        GiveUpFocus();
        return;
    }
    if (PF_Wnd* window = Window(); hasFocus && window)
        window->TextFieldTookFocus();
    ShowFocusCursor(hasFocus);
    if (EditsNatively()) {
        if (hasFocus && !fNativeField && Window()) {
            StartNativeEditing();
            return;
        }
        // Also once the field has left its window: the editor goes with it.
        if (!hasFocus && fNativeField) {
            EndNativeEditing();
            return;
        }
    }
    fBlinkCounter = 0;
    // On gaining the focus the whole value is selected, so the first typed character replaces it.
    SelectAllText();
    // A kind that has an editor of its own blinks no caret: out of a window
    // it is edited in place without one.
    const bool blinks = !EditsNatively();
    if (hasFocus) {
        gFocusedTextControl = this;
        gFocusedNativeTextControl = fNativeField ? this : nullptr;
        if (blinks)
            Start();
        return;
    }
    if (gFocusedTextControl == this)
        gFocusedTextControl = nullptr;
    if (gFocusedNativeTextControl == this)
        gFocusedNativeTextControl = nullptr;
    if (blinks)
        Stop();
    SendMessageIfTextChanged();
}

void PF_TextControl::ShowRestingCursor()
{
    // A label that can be neither edited nor selected keeps the cursor it has. Number fields show
    // their own cursor to signal that they can be dragged.
    if ((fEditable && fBordered) || fSelectable)
        SetCursor(IsNumberLike() ? gNumberFieldCursor : PF_Cursor::iBeamCursor);
}

// The cursor follows the use: a focused number field is typed in and shows the I-beam, an
// unfocused one is dragged. An editable field without a border shows the I-beam only while
// focused.
void PF_TextControl::ShowFocusCursor(bool focused)
{
    if (IsNumberLike())
        SetCursor(focused ? PF_Cursor::iBeamCursor : gNumberFieldCursor);
    else if (fEditable && !fBordered)
        SetCursor(focused ? PF_Cursor::iBeamCursor : nullptr);
}

// --- Pointer ---

void PF_TextControl::OnMouseDown(PF_Point where, int, unsigned int, PF_Message* details)
{
    RemoveToolTip();
    if (fNativeField || !IsEnabled() || !(fEditable || fSelectable))
        return;
    // A press starts afresh and does not take the focus; OnMouseUp() does that, once it is clear
    // that the press was no drag.
    fDragged = fClickFocus = false;
    fCaret = fAnchor = FindPos(where);
    // The second press of a double click would otherwise undo the selection
    // the first one made, so that typing no longer replaces the value.
    if (details && details->GetBool("doubleclick") && HasFocus())
        SelectWordAround(fCaret);
    fMouseDownPoint = where;
    fBlinkCounter = 0;
    RedrawWidget();
}

void PF_TextControl::OnMouseMove(PF_Point where, unsigned int modifiers, PF_Message* details)
{
    if (fNativeField || !IsEnabled() || !(fEditable || fSelectable))
        return;
    const bool secondary = IsButtonHeld(2);
    const bool primary = IsButtonHeld(1);
    // The secondary button steps the value whether or not the field is focused, the primary one
    // only on an unfocused number. In a focused field the primary button extends the selection
    // instead.
    if (secondary || (primary && !HasFocus() && IsNumberLike())) {
        const int dx = where.x - fMouseDownPoint.x;
        if (dx >= -kDragDeadZone && dx <= kDragDeadZone)
            return;
        fDragged = true;
        const PF_DeletionWatch self(this);  // the step commits, and its handler may rebuild the panel
        OnMouseWheel(static_cast<float>(dx / kDragStep), where, modifiers, details);
        // Each step measures from the last stepping point, so the pixels beyond a whole step are
        // dropped: after 20 pixels and 2 steps, the next step again needs 8.
        if (!self.Gone())
            fMouseDownPoint = where;
    } else if (primary) {
        // The anchor stays where the button went down, so the range between the two is the
        // selection.
        fCaret = FindPos(where);
        RedrawWidget();
    }
}

void PF_TextControl::OnMouseUp(PF_Point, int, unsigned int, PF_Message*)
{
    // fDragged keeps a release after stepping the value from also opening the field for typing.
    if (IsEnabled() && !HasFocus() && !fDragged) {
        const PF_DeletionWatch self(this);
        fClickFocus = true;
        if (PF_Layer* layer = Layer(); layer && AcceptsFocus())
            layer->SetFocus(this);
        if (self.Gone())
            return;  // the field that gave up the focus committed, and its handler rebuilt this panel
        fClickFocus = false;
    }
    fDragged = false;
}

void PF_TextControl::OnMouseWheel(float steps, PF_Point, unsigned int modifiers, PF_Message* details)
{
    // Only numbers step: text kinds, a time code and a kind this field does
    // not know (a script's) keep their text, even when edited in place.
    if (fNativeField || !IsEnabled() || !fEditable || !IsNumberLike())
        return;
    // Both texts are kept because SetValue() overwrites them: `old` tells whether the value moved,
    // `sent` brings back the committed text if it did not.
    const PF_String old = fText;
    const PF_String sent = fSentText;
    const float v = NumberValue();
    float step = steps * fWheelInc;
    // A time code moves one frame per call, however large the step.
    if (fFieldType == FIELD_TIMECODE)
        step = step < 0 ? -1.0f : 1.0f;
    if (modifiers & (PF_Modifier::Shift | PF_Modifier::Option))
        step *= 2;
    else if (modifiers & PF_Modifier::Command)
        step *= 0.5f;
    const bool wholeField = fFieldType == FIELD_INT || fFieldType == FIELD_UINT || fFieldType == FIELD_TIMECODE;
    // With Command a step of -1 becomes -0.5, and 4.5 could round back to 5 so that the value
    // would stick. Whole numbers therefore go down by at least 1.
    if (wholeField && step < 0)
        step = std::min(step, -1.0f);
    const float n = v + step;
    const float direction = step < 0 ? -1.0f : 1.0f;
    const PF_DeletionWatch self(this);  // an observer of the value may rebuild the panel
    switch (fFieldType) {
    case FIELD_UINT:
        SetValue(Whole(std::max(0.0f, n)).c_str(), true, true);
        break;
    case FIELD_FLOAT: {
        float value = n;
        // With fWheelInteger the result is whole. From 3 a step of 0.25 gives 3.25, which rounds
        // back to 3, so one is added in the direction of the step and the value becomes 4.
        if (fWheelInteger) {
            value = static_cast<float>(Round(n));
            if (Round(n) == Round(v))
                value += direction;
        }
        SetValue(value, true, true);
        break;
    }
    case FIELD_UFLOAT: {
        float value = std::max(0.0f, n);
        if (fWheelInteger) {
            value = static_cast<float>(Round(value));
            if (Round(n) == Round(v))
                value += direction;
            // Clamped a second time, since the nudge can go below zero: from 0 a step of -0.25 is
            // first held at 0, then moved to -1.
            value = std::max(0.0f, value);
        }
        SetValue(value, true, true);
        break;
    }
    // Signed integers and time codes; text kinds were turned away at the top.
    default:
        SetValue(Whole(n).c_str(), true, true);
        break;
    }
    if (self.Gone())
        return;
    // Set even when the value is held at a limit, so the event counts as handled either way.
    if (details)
        details->Set("HandledMouseWheel", true);
    RedrawWidget();
    if (fText != old.Buffer()) {
        // A step is a commit: compared with the text before it.
        SetValueChanged(true);
        // Sent directly, because SetValue() has already made fSentText equal to fText and
        // SendMessageIfTextChanged() would find no change.
        SendMessage(fMessage);
    } else {
        fSentText = sent;  // a step held at a limit leaves a typed, uncommitted value to its commit
    }
}

// --- In-place editing ---

bool PF_TextControl::Accepts(char c) const
{
    // Judges one byte at a time, without its place in the text: "1-2" passes in an integer field.
    // Reading the text as a number is left to NumberIn() and IntValue().
    switch (fFieldType) {
    case FIELD_INT:
        return IsDigit(c) || c == '-';
    case FIELD_FLOAT:
        return IsDigit(c) || c == '-' || c == '.';
    case FIELD_UINT:
        return IsDigit(c);
    case FIELD_UFLOAT:
        return IsDigit(c) || c == '.';
    case FIELD_NODIGITS:
        return !IsDigit(c);
    case FIELD_TIMECODE:
        return IsDigit(c) || c == ':' || c == ';';
    default:
        return true;
    }
}

// All in-place edits come through here. SetValue() marks the text as committed, so the old
// fSentText is put back and the edit stays pending until Return, Tab or the loss of focus. The
// caret is clamped because an observer may have set a shorter text.
void PF_TextControl::EditText(const PF_String& text, int caret)
{
    const PF_String sent = fSentText;
    const PF_DeletionWatch self(this);
    SetValue(text.Buffer(), false, true);
    if (self.Gone())
        return;  // an observer of the text (a table's source) rebuilt the field's panel
    fSentText = sent;
    fCaret = fAnchor = std::clamp(caret, 0, fText.Length());
    fBlinkCounter = 0;
    RedrawWidget();
}

// Caret and anchor may be in either order. With "12345", anchor 1 and caret 3, inserting "9" gives
// "1945" with the caret at 2. An empty selection just inserts. The field may be gone on return.
void PF_TextControl::ReplaceSelection(const char* inserted)
{
    const int from = std::min(fCaret, fAnchor);
    const int to = std::max(fCaret, fAnchor);
    std::string text = fText.Buffer();
    text.replace(static_cast<size_t>(from), static_cast<size_t>(to - from), inserted);
    EditText(text.c_str(), from + static_cast<int>(std::strlen(inserted)));
}

// Without a selection the character before the caret is selected first, whole even if it takes
// several bytes; at the start of the text nothing happens.
void PF_TextControl::DeleteBackward()
{
    if (fCaret == fAnchor) {
        if (fCaret == 0)
            return;
        fAnchor = PreviousBoundary(fText, fCaret);
    }
    ReplaceSelection("");
}

void PF_TextControl::DeleteForward()
{
    if (fCaret == fAnchor) {
        if (fCaret >= fText.Length())
            return;
        fAnchor = NextBoundary(fText, fCaret);
    }
    ReplaceSelection("");
}

void PF_TextControl::MoveCaret(int to, bool extend)
{
    // With `extend` the anchor stays, which grows or shrinks the selection; without it the
    // selection collapses to the new caret.
    fCaret = std::clamp(to, 0, fText.Length());
    if (!extend)
        fAnchor = fCaret;
    fBlinkCounter = 0;
    RedrawWidget();
}

void PF_TextControl::MoveInsertionPointToEnd()
{
    if (fNativeField)
        fNativeField->MoveCaretToEnd();
    else
        MoveCaret(fText.Length(), false);
}

// The caret ends up after the last character, so extending the selection from the keyboard works
// from there. An open editor selects in its own text instead.
void PF_TextControl::SelectAllText()
{
    fAnchor = 0;
    fCaret = fText.Length();
    if (fNativeField)
        fNativeField->SelectAll();
    else
        RedrawWidget();
}

void PF_TextControl::CopySelection() const
{
    if (fFieldType == FIELD_PASSWORD)
        return;  // a password never leaves its field, as in the desktop's own password boxes
    const int from = std::min(fCaret, fAnchor);
    const int to = std::max(fCaret, fAnchor);
    // An empty selection leaves the clipboard as it is.
    if (from != to)
        PFi_SetClipboardText(std::string(fText.Buffer() + from, static_cast<size_t>(to - from)).c_str());
}

void PF_TextControl::Paste()
{
    if (!fEditable)
        return;
    // Pasted text passes the field type's check as typed text does: a number
    // field takes no letters, whichever way they come.
    const PF_String pasted = PFi_ClipboardText();
    // All or nothing: pasting "12a" into an integer field beeps and changes nothing. Checked
    // before the selection is replaced.
    for (const char* c = pasted.Buffer(); *c; ++c) {
        if (!Accepts(*c)) {
            PF_Beep();
            return;
        }
    }
    // Unlike typed text, a paste is committed at once, with or without constant messages.
    const PF_DeletionWatch self(this);
    ReplaceSelection(pasted.Buffer());
    if (!self.Gone())
        SendMessageIfTextChanged();
}

// Whether the select all, copy, paste and cut keys belong to a field edited in place. With a
// native editor open the answer is no.
bool PF_TextControl::FocusedFieldTakesCommandKey(int key)
{
    const PF_TextControl* field = gFocusedTextControl;
    if (!field || field->fNativeField || !field->IsEnabled())
        return false;
    switch (key) {
    case 'a':
    case 'A':
    case 'c':
    case 'C':
    case 'v':
    case 'V':
    case 'x':
    case 'X':
        return true;
    default:
        return false;
    }
}

// Command or Option keys; true when the key was one that changes or moves nothing
// further (no constant-message commit follows).
bool PF_TextControl::HandleCommandKey(int key)
{
    switch (key) {
    case 'a':
    case 'A':
        fAnchor = 0;
        fCaret = fText.Length();
        RedrawWidget();
        return true;
    case 'c':
    case 'C':
        CopySelection();
        return true;
    case 'v':
    case 'V':
        Paste();
        return true;
    case 'x':
    case 'X':
        // A cut of nothing changes nothing, nor does one of a password, which
        // is never copied: the cut would only lose it.
        if (fCaret != fAnchor && fFieldType != FIELD_PASSWORD) {
            // Copied before it is deleted. A read-only field only copies, and with a selection
            // present DeleteBackward() removes just that.
            CopySelection();
            if (fEditable)
                DeleteBackward();
        }
        return false;
    case PF_Key::Backspace:
        if (fEditable)
            DeleteBackward();
        return false;
    default:
        return true;
    }
}

// The keys the Edit menu's commands send a focused field: the native editor
// edits its own text, so they become its own commands.
void PF_TextControl::PassCommandKeyToNativeField(int key)
{
    switch (key) {
    case 'a':
    case 'A':
        fNativeField->SelectAll();
        break;
    case 'c':
    case 'C':
        fNativeField->Copy();
        break;
    case 'v':
    case 'V':
        fNativeField->Paste();
        break;
    case 'x':
    case 'X':
        fNativeField->Cut();
        break;
    default:
        break;
    }
}

void PF_TextControl::OnKeyDown(int key, unsigned int modifiers, int)
{
    // The editor receives typed keys itself, so only command keys are passed on to it.
    if (fNativeField) {
        if (modifiers & (PF_Modifier::Command | PF_Modifier::Option))
            PassCommandKeyToNativeField(key);
        return;
    }
    if (!IsEnabled())
        return;
    // A commit's handler may delete the field (a panel rebuilt on its message).
    const PF_DeletionWatch self(this);
    if (modifiers & (PF_Modifier::Command | PF_Modifier::Option)) {
        // Gone() must be tested before fConstantMessages, which is a member: a paste or cut may
        // have led to the field's deletion.
        if (!HandleCommandKey(key) && !self.Gone() && fConstantMessages)
            SendMessageIfTextChanged();
        return;
    }
    const bool extend = (modifiers & PF_Modifier::Shift) != 0;
    switch (key) {
    case PF_Key::Return:
        // In an editable multi-line field Return is text, stored as a single CR, which IsBreak()
        // counts as a line end; elsewhere it commits.
        if (fFieldType == FIELD_MULTILINE && fEditable)
            ReplaceSelection("\r");
        else
            SendMessageIfTextChanged();
        break;
    case PF_Key::Tab:
        SendMessageIfTextChanged();
        break;
    case PF_Key::Backspace:
        if (fEditable)
            DeleteBackward();
        break;
    case PF_Key::Delete:
        if (fEditable)
            DeleteForward();
        break;
    case PF_Key::Left:
        MoveCaret(PreviousBoundary(fText, fCaret), extend);
        break;
    case PF_Key::Right:
        MoveCaret(NextBoundary(fText, fCaret), extend);
        break;
    case PF_Key::Home:
        MoveCaret(0, extend);
        break;
    case PF_Key::End:
        MoveCaret(fText.Length(), extend);
        break;
    default:
        // Returns instead of breaking, so a key that types nothing causes no commit under constant
        // messages.
        if (key < 32 || key > 127)
            return;
        if (fEditable && Accepts(static_cast<char>(key))) {
            const char typed[2] = {static_cast<char>(key), 0};
            ReplaceSelection(typed);
        } else {
            PF_Beep();
        }
        break;
    }
    // With constant messages each handled key commits, unless the edit's observer or the commit
    // above has deleted the field.
    if (!self.Gone() && fConstantMessages)
        SendMessageIfTextChanged();
}

// --- Drawing ---

void PF_TextControl::DrawFrame(PF_Graphics*, int, float, float)
{
    fBlinkCounter = (fBlinkCounter + 1) % kBlinkTicks;
}

// Draws the label, then the box, then the text in one of three ways: plain label, wrapped lines or
// a single line that can scroll. It reads the state set elsewhere and changes only fScroll, in
// DrawSingleLine().
void PF_TextControl::RedrawMe(PF_Graphics* graphics)
{
    if (!graphics)
        return;
    PF_Font* font = Font();
    graphics->fFont = font;
    graphics->SetSmoothing(true);
    if (fLabelWidth > 0) {
        const PF_Rect labelRect(0, 0, fLabelWidth - fLabelGap / 2, Height() - 1);
        // Ends with this block, so the label cannot run into the box and the box is drawn under
        // the former clip.
        const ClipScope clip(graphics, labelRect);
        graphics->SetColor(PF_ColorOps::Text);
        graphics->DrawString(fLabel.Buffer(), labelRect, TEXT_LEFT, TEXT_CENTER);
    }
    if (fNativeField)
        return;  // the editor covers the box
    const bool focused = HasFocus();
    const bool enabled = IsEnabled();
    const PF_Rect box = Box();
    const int radius = CornerRadius();
    // An unfocused number looks like a button, filled and without an outline, or like plain text
    // if it has no border. Once focused it takes the look of an ordinary text field.
    if (!focused && IsNumberLike()) {
        if (fEditable && fBordered) {
            graphics->SetColor(enabled ? PF_ColorOps::WidgetFill : PF_ColorOps::DisabledTextBackground);
            graphics->FillRoundedRect(box, radius);
        }
    } else if (fEditable && fBordered) {
        graphics->SetColor(enabled ? PF_ColorOps::TextBackground : PF_ColorOps::DisabledTextBackground);
        graphics->FillRoundedRect(box, radius);
        if (enabled) {
            graphics->SetPenWidth(focused ? 2 : 1);
            graphics->SetColor(focused ? PF_ColorOps::TextHighlight : PF_ColorOps::WidgetOutline);
            graphics->FrameRoundedRect(box, radius);
        }
    } else if (fOutlined) {
        graphics->SetColor(PF_ColorOps::WidgetOutline);
        graphics->FrameRoundedRect(box, radius);
    }
    graphics->SetPenWidth(1);
    graphics->SetSmoothing(false);

    // Editing needs the whole text, which scrolls; otherwise the truncated one is shown.
    const bool showsWholeText = fEditable && focused;
    PF_String text = showsWholeText ? fText : fDisplayText;
    if (fFieldType == FIELD_PASSWORD)
        text = std::string(static_cast<size_t>(text.Length()), '*').c_str();
    const rgb_color plainColour = !enabled ? fDisabledTextColor
                                  : IsTableSelItem() ? PF_ColorOps::ListSelectionText
                                                     : fTextColor;
    if (!fEditable && !fSelectable && !fOutlined && fFieldType != FIELD_MULTILINE) {
        DrawPlainLabel(graphics, text, box, plainColour);
        return;
    }
    if (fFieldType == FIELD_MULTILINE) {
        DrawMultiLine(graphics, MultiLineColour());
        return;
    }
    const bool editableLook = focused ? fEditable : (IsNumberLike() ? false : fBordered);
    rgb_color colour = !enabled                    ? fDisabledTextColor
                       : !focused && IsNumberLike() ? PF_ColorOps::Selection
                       : editableLook               ? PF_ColorOps::EditableText
                                                    : plainColour;
    // Default colours are stored with alpha 0 and would not be visible as they are.
    colour.a = 255;
    graphics->SetColor(colour);
    DrawSingleLine(graphics, text);
}

// The order decides: editing comes first, then the disabled state, then the table selection, which
// affects read-only text alone. Alpha 0 means that no colour was configured.
rgb_color PF_TextControl::MultiLineColour() const
{
    if (fEditable && HasFocus())
        return PF_ColorOps::EditableText;
    if (!IsEnabled())
        return PF_ColorOps::DisabledText;
    if (fEditable)
        return PF_ColorOps::EditableText;
    if (IsTableSelItem())
        return PF_ColorOps::ListSelectionText;
    return fTextColor.a == 0 ? PF_ColorOps::EditableText : fTextColor;
}

void PF_TextControl::DrawPlainLabel(PF_Graphics* graphics, const PF_String& text, const PF_Rect& box,
                                    rgb_color colour)
{
    // Of the ways to draw the text this is the one that follows fAlignment; the others start at
    // the left so that positions can be measured from there.
    colour.a = 255;
    graphics->SetColor(colour);
    const ClipScope clip(graphics, box);
    const PF_textAlignment h = fAlignment == 1   ? TEXT_RIGHT
                               : fAlignment == 4 ? TEXT_CENTER
                               : fAlignment == 5 ? TEXT_WRAP
                                                 : TEXT_LEFT;
    DrawFieldText(graphics, text.Buffer(), box, h, TEXT_CENTER);
}

// An enabled field uses its own shadow settings, a disabled one those shared by the widgets.
void PF_TextControl::DrawFieldText(PF_Graphics* graphics, const char* text, const PF_Rect& r, PF_textAlignment h,
                                   PF_textAlignment v) const
{
    if (IsEnabled())
        graphics->DrawStringWithDropShadow(fTextBlur, fTextBlurOpacity, text, r, h, v);
    else
        graphics->DrawStringWithDropShadow(gTextBlur, gTextBlurOpacity, text, r, h, v);
}

// Lays out the lines anew on each call, then draws each line's text, its part of the selection
// over it, and the caret. Lines starting below the inner area are skipped.
void PF_TextControl::DrawMultiLine(PF_Graphics* graphics, rgb_color colour)
{
    PF_Font* font = Font();
    if (!font)
        return;
    const PF_Rect inner = InnerRect();
    const ClipScope clip(graphics, inner);
    const std::vector<TextLine> lines = LayOutLines();
    const char* text = fText.Buffer();
    const int lineHeight = font->LineToLineHeight();
    const bool focused = HasFocus();
    const int from = std::min(fCaret, fAnchor);
    const int to = std::max(fCaret, fAnchor);
    auto part = [&](int a, int b) { return std::string(text + a, static_cast<size_t>(std::max(b - a, 0))); };
    // Positions in the blanks left out of a line are clamped to its drawn part, so a caret after a
    // trailing space stands right after the last visible character.
    auto widthUpTo = [&](const TextLine& line, int pos) {
        return TextWidth(font, part(line.fDrawFrom, std::clamp(pos, line.fDrawFrom, line.fDrawTo)));
    };
    colour.a = 255;
    for (size_t i = 0; i < lines.size(); ++i) {
        const TextLine& line = lines[i];
        const int top = inner.top + static_cast<int>(i) * lineHeight;
        if (top > inner.bottom)
            break;
        const PF_Rect row(inner.left, top, inner.right, top + lineHeight - 1);
        graphics->SetColor(colour);
        DrawFieldText(graphics, part(line.fDrawFrom, line.fDrawTo).c_str(), row, TEXT_LEFT, TEXT_TOP);
        if (focused && from != to && from < line.fNext && to > line.fStart) {
            const int x1 = inner.left + widthUpTo(line, from);
            // A selection that goes on into the next line is filled to the right edge and over the
            // full line height, so that its rows join without gaps; on its last row it ends with
            // the text.
            const bool continues = to >= line.fNext && i + 1 < lines.size();
            const int x2 = continues ? inner.right : inner.left + widthUpTo(line, to);
            const int bottom = top + (continues ? lineHeight : font->FontHeight()) - 1;
            graphics->SetColor(PF_ColorOps::TextHighlight);
            graphics->FillRect(PF_Rect(x1, top, x2, bottom));
            graphics->SetColor(PF_ColorOps::SelectedText);
            const int a = std::clamp(from, line.fDrawFrom, line.fDrawTo);
            const int b = std::clamp(to, line.fDrawFrom, line.fDrawTo);
            DrawFieldText(graphics, part(a, b).c_str(), PF_Rect(x1, top, inner.right, row.bottom), TEXT_LEFT, TEXT_TOP);
        }
        // A caret at the point where a line wraps belongs to the following line, so it is drawn
        // once. The last line also takes a caret at its very end, which no later line could show.
        const bool caretHere = line.fStart <= fCaret && (fCaret < line.fNext || line.fStart == line.fNext ||
                                                         i + 1 == lines.size());
        if (fEditable && focused && fBlinkCounter < kCaretShownTicks && caretHere) {
            const int x = inner.left + widthUpTo(line, fCaret);
            graphics->SetColor(PF_ColorOps::EditableText);
            graphics->FillRect(PF_Rect(x, top, x + 1, top + font->FontHeight() - 1));
        }
    }
}

void PF_TextControl::DrawSingleLine(PF_Graphics* graphics, const PF_String& text)
{
    PF_Font* font = Font();
    const PF_Rect inner = InnerRect();
    const int left = inner.left;
    const bool focused = HasFocus();
    const std::string all = text.Buffer();
    // A selectable read-only field may be drawing its truncated text here, which can be shorter
    // than the offsets into fText.
    const int caretByte = std::min(fCaret, static_cast<int>(all.size()));
    const int anchorByte = std::min(fAnchor, static_cast<int>(all.size()));
    const int cx = left + TextWidth(font, all.substr(0, static_cast<size_t>(caretByte)));
    const int ax = left + TextWidth(font, all.substr(0, static_cast<size_t>(anchorByte)));
    if (focused) {
        // Keeps the caret 8 pixels inside both edges. With a limit of 92 and the caret at 130, the
        // scroll becomes 38 and the caret is drawn at 92. If deleting at the end then brings it to
        // 120, the scroll drops to 28, so the text follows instead of leaving a gap at the right.
        const int limit = inner.right - 8;
        if (cx - fScroll > limit)
            fScroll = cx - limit;
        else if (cx - fScroll < left + 8)
            fScroll = cx - (left + 8);
        else if (caretByte == static_cast<int>(all.size()) && cx - fScroll < limit)
            fScroll = cx - limit;
        // A text that fits would otherwise get a negative scroll and move away from the left edge.
        fScroll = std::max(fScroll, 0);
    } else {
        fScroll = 0;
    }
    const ClipScope clip(graphics, inner);
    const int centre = inner.top + (inner.bottom - inner.top + 1) / 2 - (IsNumberLike() ? 0 : 1);
    // Shifted left by the scroll and extended far to the right, so the rectangle itself does not
    // limit a long text; the clip does the cutting.
    const PF_Rect line(left - fScroll, centre - 20, inner.right + 4096, centre + 20);
    // The text is drawn in three pieces, before, in and after the selection, each placed by its
    // measured prefix, so that the selected piece can have its own colour over the highlight.
    if (focused && caretByte != anchorByte) {
        const int from = std::min(caretByte, anchorByte);
        const int to = std::max(caretByte, anchorByte);
        const int x1 = std::min(cx, ax) - fScroll;
        const int x2 = std::max(cx, ax) - fScroll;
        graphics->SetColor(PF_ColorOps::TextHighlight);
        graphics->FillRect(PF_Rect(x1, inner.top, x2, inner.bottom));
        graphics->SetColor(PF_ColorOps::EditableText);
        DrawFieldText(graphics, all.substr(0, static_cast<size_t>(from)).c_str(), line, TEXT_LEFT, TEXT_CENTER);
        graphics->SetColor(PF_ColorOps::SelectedText);
        DrawFieldText(graphics, all.substr(static_cast<size_t>(from), static_cast<size_t>(to - from)).c_str(),
                      PF_Rect(x1, line.top, line.right, line.bottom), TEXT_LEFT, TEXT_CENTER);
        graphics->SetColor(PF_ColorOps::EditableText);
        DrawFieldText(graphics, all.substr(static_cast<size_t>(to)).c_str(),
                      PF_Rect(x2, line.top, line.right, line.bottom), TEXT_LEFT, TEXT_CENTER);
    } else {
        DrawFieldText(graphics, all.c_str(), line, TEXT_LEFT, TEXT_CENTER);
    }
    // Drawn last, to lie over the text and the highlight, and only during the shown part of the
    // blink cycle.
    if (fEditable && focused && fBlinkCounter < kCaretShownTicks) {
        graphics->SetColor(PF_ColorOps::EditableText);
        graphics->FillRect(PF_Rect(cx - fScroll, inner.top, cx - fScroll + 1, inner.bottom));
    }
}
