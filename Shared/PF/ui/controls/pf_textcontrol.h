#pragma once
#include "pf_animatedwidget.h"
#include "pf_string.h"
#include "pf_textalignment.h"
#include "pf_textcontrolconfig.h"

#include <memory>
#include <vector>

class PFi_NativeTextField;

class PF_TextControl;

// The field that has the keyboard focus, and the one whose native editor is on
// screen; null when none. Main thread.
extern PF_TextControl* gFocusedTextControl;
extern PF_TextControl* gFocusedNativeTextControl;

// The editable text and number field: a value shown as text after an optional
// label. Number fields step by drag and wheel and are edited in place (the
// field draws its own caret and selection and reads the keys); text fields are
// edited natively. The field sends its message only on commit (Return, Tab,
// focus loss, paste, a step) and only when the text changed since the last
// send or programmatic change. Numbers are written and read in the C locale.
class PF_TextControl : public PF_AnimatedWidget {
public:
    enum FieldType : unsigned int {
        FIELD_TEXT = 0,
        FIELD_INT = 1,
        FIELD_FLOAT = 2,
        FIELD_UINT = 3,
        FIELD_UFLOAT = 4,
        FIELD_NODIGITS = 5,
        FIELD_PASSWORD = 6,
        FIELD_MULTILINE = 7,
        FIELD_TIMECODE = 8,
    };
    static constexpr float kValueLimit = 1000000.0f;
    // The horizontal-resize cursor that number fields show while they step by
    // drag; set by the application once it has made its cursors (null: the arrow).
    static PF_Cursor* gNumberFieldCursor;

    PF_TextControl(int width, const char* text, int message, unsigned int fieldType, unsigned int followFlags,
                   PF_Font* font = nullptr);
    PF_TextControl(PF_TextControlConfig& config, unsigned int followFlags);
    ~PF_TextControl() override;

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;
    const char* Description() override;
    bool SupportsKVOForKey(const char* key) override;
    PF_Message* ValueForKey(const char* key) override;          // caller owns
    PF_Message* PreviousValueForKey(const char* key) override;  // caller owns
    PF_BaseWidget* Clone() override;
    void SetShape(int width, int height) override;
    void OnMouseDown(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override;
    void OnMouseMove(PF_Point where, unsigned int modifiers, PF_Message* details) override;
    void OnMouseWheel(float steps, PF_Point where, unsigned int modifiers, PF_Message* details) override;
    void OnMouseUp(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override;
    void OnKeyDown(int key, unsigned int modifiers, int plainKey) override;
    bool AcceptsFocus() override;
    void OnFocus(bool hasFocus) override;
    void DetachedFromWindow() override;
    bool AcceptsReturnKey() override;
    // Text and password fields keep Return for an input method composing Japanese.
    bool IgnoreReturnKey() override;
    void TakeObjectValueFrom(PF_Object* value, bool redraw, bool notify) override;
    void RedrawMe(PF_Graphics* graphics) override;
    void DrawFrame(PF_Graphics* graphics, int frame, float seconds, float rate) override;
    // The native editor's poll and the deactivation of the field's window; the rest to the base.
    void HandleMessage(PF_Message* message) override;
    using PF_AnimatedWidget::SendMessage;
    // The activation notices the field observes reach the field itself, never its message target.
    void SendMessage(PF_Message* message) override;

    void InitWithConfig(PF_TextControlConfig& config);
    // The text; while the native editor is up, its text is taken in first.
    const char* Value();
    void SetValue(const char* text, bool redraw, bool notify);
    void SetValue(float value, bool redraw, bool notify);
    void SetValue(int value, bool redraw, bool notify);
    // The insertion point after the last character, in the native editor while it is up.
    void MoveInsertionPointToEnd();
    // The whole text selected, in the native editor while it is up, so that
    // typing replaces it.
    void SelectAllText();
    // Takes the keyboard focus as a click on it would, so that a command can
    // put the user in a number field, which Tab and clicks alone focus else.
    void TakeFocus();
    int IntValue();
    float FloatValue();
    void SetWheelInc(float step) { fWheelInc = step; }
    void SetWheelInteger(bool integer) { fWheelInteger = integer; }
    void SetConstantMessages(bool constant) { fConstantMessages = constant; }
    void SetUnchangedMessage(int message) { fUnchangedMessage = message; }
    void SetNoNativeEditing(bool none) { fNoNativeEditing = none; }
    // A multi-line field edited natively on one line.
    void SetSingleLineNative(bool single) { fSingleLineNative = single; }

    // The commit: sends the message when the text differs from the last sent one.
    void SendMessageIfTextChanged();
    void UpdateTextTruncation();
    PF_Rect InnerRect() const;
    // The character boundary (a byte index) nearest to a point in view coordinates.
    int FindPos(PF_Point where) const;

    // One line of a multi-line field: the bytes [fStart, fNext) belong to it,
    // [fDrawFrom, fDrawTo) are drawn (white space at its ends is not).
    struct TextLine {
        int fStart = 0;
        int fNext = 0;
        int fDrawFrom = 0;
        int fDrawTo = 0;
    };
    // The lines of a multi-line field at the inner width: word by word, broken
    // after line breaks and before a word that does not fit; a word wider than
    // the field is cut, at least one character a line.
    std::vector<TextLine> LayOutLines() const;

    bool IsNumberLike() const;
    PFi_NativeTextField* NativeField() const { return fNativeField.get(); }
    bool EditsNatively() const;
    unsigned int FieldKind() const { return fFieldType; }
    const PF_String& DisplayText() const { return fDisplayText; }
    int Caret() const { return fCaret; }
    int Anchor() const { return fAnchor; }
    int LabelWidth() const { return fLabelWidth; }
    // Gives a labelled field more room before its box (never less than its
    // label takes), so that the boxes of fields whose labels stand in one
    // column line up; the field grows by the room added.
    void SetLabelWidth(int width);

    // The text a number field shows for a value, in the C locale.
    static PF_String FormatNumber(float value, unsigned int fieldType);
    // Whether a key pressed with Command is one of the focused field's own
    // editing commands (select all, copy, cut, paste): the field takes those
    // before the menus do.
    static bool FocusedFieldTakesCommandKey(int key);

protected:
    // A copy in two halves, so that a control drawn over a field copies as
    // itself: the configuration that builds the copy, then the settings and
    // texts it takes over once built.
    PF_TextControlConfig ConfigForCopy() const;
    void CopyStateTo(PF_TextControl& clone) const;
    // What controls drawn over a field's configuration read of it.
    const PF_String& LabelText() const { return fLabel; }
    int LabelGap() const { return fLabelGap; }
    bool IsEditable() const { return fEditable; }
    bool IsMouseEditable() const { return fSelectable; }
    int Alignment() const { return fAlignment; }
    int MessageId() const { return fMessage; }
    int TextBlur() const { return fTextBlur; }
    int TextBlurOpacity() const { return fTextBlurOpacity; }
    rgb_color CustomTextColor() const { return fTextColor; }
    rgb_color CustomDisabledTextColor() const { return fDisabledTextColor; }
    const PF_String& Text() const { return fText; }
    // A press that selects nothing: the selection at the start, no drag.
    void BeginPlainPress(PF_Point where)
    {
        fCaret = fAnchor = 0;
        fMouseDownPoint = where;
        fDragged = false;
    }

private:
    static constexpr int kPollCode = -1005;
    // The poll timer's tick, handed to the field's own HandleMessage.
    static void DeliverPoll(PF_Handler* field, unsigned int timer);
    bool Accepts(char c) const;
    void StartNativeEditing();
    PF_Rect EditingRect() const;
    bool IsScrolledOutOfSight() const;
    // Over a field that is not being edited: a number field's drag cursor, or
    // the I-beam of a text that is typed or selected.
    void ShowRestingCursor();
    // The I-beam while focused; otherwise a number field's drag cursor, or none
    // for an editable field without a box.
    void ShowFocusCursor(bool focused);
    void EndNativeEditing();
    // Gives the focus back as a click elsewhere would: the edit ends and commits.
    void GiveUpFocus();
    bool IsDeactivationOfMyWindow(const PF_Message& message);
    PF_String NativeText() const;
    // The text as the user left it in the native editor: the field's own while
    // the editor still shows it as it was given.
    PF_String EditedText() const;
    void ReplaceSelection(const char* text);
    void DeleteBackward();
    void DeleteForward();
    void MoveCaret(int to, bool extend);
    // A change made by the editor, which is not a commit.
    void EditText(const PF_String& text, int caret);
    void CopySelection() const;
    void Paste();
    bool HandleCommandKey(int key);
    void PassCommandKeyToNativeField(int key);
    static float NumberIn(const char* text);
    float NumberValue() const;
    void DrawSingleLine(PF_Graphics* graphics, const PF_String& text);
    void DrawMultiLine(PF_Graphics* graphics, rgb_color colour);
    void DrawPlainLabel(PF_Graphics* graphics, const PF_String& text, const PF_Rect& box, rgb_color colour);
    rgb_color MultiLineColour() const;
    // Field text in the field's drop shadow (none while disabled).
    void DrawFieldText(PF_Graphics* graphics, const char* text, const PF_Rect& r, PF_textAlignment h,
                       PF_textAlignment v) const;
    int LineAt(const std::vector<TextLine>& lines, int y) const;
    int FindPosInLine(const TextLine& line, int x) const;
    // The end of the word at `from` (after its space or line break), or `limit`
    // if the word runs on past it.
    int WordEnd(int from, int limit) const;
    void SelectWordAround(int pos);
    int FittingCut(int from, int end, int width) const;
    int CornerRadius() const;
    PF_Rect Box() const;

    bool fEditable = true;
    bool fBordered = true;
    bool fSelectable = false;
    bool fDragged = false;
    bool fClickFocus = false;
    bool fOutlined = false;
    int fAlignment = 0;
    int fTruncation = 0;
    bool fEllipsis = true;
    int fBlinkCounter = 0;
    int fScroll = 0;           // pixels the text is shifted left to keep the caret in view
    int fCaret = 0;            // byte index; always on a character boundary
    int fAnchor = 0;
    PF_Point fMouseDownPoint;
    unsigned int fFieldType = FIELD_TEXT;
    float fWheelInc = 0;
    bool fWheelInteger = false;
    int fMessage = 0;
    int fUnchangedMessage = -1;
    bool fConstantMessages = false;
    bool fNoNativeEditing = false;
    PF_String fLabel;
    int fLabelWidth = 0;
    int fLabelGap = 4;
    int fTextBlur = -1;
    int fTextBlurOpacity = 128;
    PF_String fText;
    PF_String fDisplayText;
    PF_String fSentText;
    PF_String fPreviousText;
    rgb_color fTextColor {};
    rgb_color fDisabledTextColor {};
    PF_String fDescription;
    std::unique_ptr<PFi_NativeTextField> fNativeField;  // while a text field is edited natively
    // How the native editor shows fText: bytes that are not UTF-8 come back
    // from it as replacement characters, which are no edit of the user's.
    PF_String fNativeShownText;
    unsigned int fPollTimer = 0;
    bool fSyncingFromNative = false;
    bool fSingleLineNative = false;
};
