// The text field: number formatting (also under a German locale), sizes,
// commits, drag and wheel stepping, the in-place editor's keys, code-point
// editing of non-ASCII text, clipboard keys and the masked description.
#include "pf_textcontrol.h"

#include "pf_controls_fixture.h"
#include "pf_cursor.h"
#include "pf_textclipboard_qt.h"

#include <climits>
#include <clocale>
#include <cstring>
#include <limits>

namespace {

// Drives a text field through keys, clicks, drags, the wheel and the clipboard, and checks its
// text, caret, messages and drawn pixels. Field() puts a new control in the fixture's window,
// Focus() clicks it and Type() sends it characters; some tests call the field directly, others go
// through the window so that its dispatching is tested too. What a field sends collects in
// fLayer->fCodes, unless a test points fMessageTarget at a panel of its own, so the list's length
// and order show which step committed. That list and the clipboard carry over from one case to the
// next, so tests that loop clear or set them where it matters. Many expected positions are
// measured with PF_App::gRegularFont, so they hold for whatever font is loaded.
constexpr int kLeft = -10, kRight = -12, kBackspace = -4, kDelete = -5, kReturn = -1, kTab = -3, kHome = -6, kEnd = -7;
// Bits for the modifiers argument of OnKeyDown. The key codes above are negative so that none can
// equal an ASCII character; character keys pass the same value as key and as character, special
// keys pass 0 as the character.
constexpr unsigned int kShift = 1, kCommand = 2;

class PF_TextControlTest : public PF_ControlsTest {
protected:
    // Message 40 is what a commit shows up as in fLayer->fCodes. The text given here is also what
    // the field later compares with to decide whether it changed, so a new field has nothing to
    // commit.
    PF_TextControl* Field(unsigned int type, const char* text, int message = 40, int width = 80)
    {
        return Add(new PF_TextControl(width, text, message, type, FOLLOW_LEFT | FOLLOW_TOP));
    }
    // Clicks a number field without dragging: it takes the focus.
    void Focus(PF_TextControl* field) { ClickAt(InWindow(field, field->Width() - 5, 5)); }
    // Calls the field itself, so the field must outlive the whole string. Keys go in as single
    // chars, and where char is signed a byte of a multi-byte character would arrive as a negative
    // key code; text beyond ASCII is therefore brought in through the clipboard.
    static void Type(PF_TextControl* field, const char* keys)
    {
        for (const char* k = keys; *k; ++k)
            field->OnKeyDown(*k, 0, *k);
    }
};

}  // namespace

// German writes a decimal comma, so formatting that followed the process locale would give 1,50 in
// the second round. The tail of the test reads text back: reading stops at the first character
// that is no part of the number, and a result out of range is clamped.
TEST_F(PF_TextControlTest, NumbersAreFormattedInTheCLocaleWhateverTheProcessLocale)
{
    // A fraction shows at least two decimals (1.5 gives 1.50) and more if it has them, while a
    // value very near a whole number drops them (2.0002 gives 2). Integer fields round halves away
    // from zero: 2.5 gives 3 and -2.5 gives -3. 3e9 does not fit a 32-bit int, so it has to be
    // clamped before it is converted.
    const struct {
        float value;
        unsigned int type;
        const char* text;
    } cases[] = {
        {1.5f, PF_TextControl::FIELD_FLOAT, "1.50"},   {1.2345f, PF_TextControl::FIELD_FLOAT, "1.2345"},
        {2.0002f, PF_TextControl::FIELD_FLOAT, "2"},   {-0.25f, PF_TextControl::FIELD_FLOAT, "-0.25"},
        {2.5f, PF_TextControl::FIELD_INT, "3"},        {-2.5f, PF_TextControl::FIELD_INT, "-3"},
        {3e9f, PF_TextControl::FIELD_INT, "1000000"},  {-3e9f, PF_TextControl::FIELD_UINT, "-1000000"},
        {7.0f, PF_TextControl::FIELD_UFLOAT, "7"},
        // Only integer fields clamp to a million.
        {2000000.0f, PF_TextControl::FIELD_FLOAT, "2000000"}, {-3e9f, PF_TextControl::FIELD_UFLOAT, "-3000000000"},
        {-0.0001f, PF_TextControl::FIELD_FLOAT, "0"},
        // A damaged file's value that is no number shows as what the field reads it as.
        {std::numeric_limits<float>::quiet_NaN(), PF_TextControl::FIELD_UFLOAT, "0"},
        {std::numeric_limits<float>::infinity(), PF_TextControl::FIELD_FLOAT, "1000000"},
        {-std::numeric_limits<float>::infinity(), PF_TextControl::FIELD_FLOAT, "-1000000"},
        {std::numeric_limits<float>::quiet_NaN(), PF_TextControl::FIELD_INT, "0"},
    };
    // With a null name setlocale changes nothing and returns the current setting.
    const char* locale = std::setlocale(LC_ALL, nullptr);
    // Copied at once, because a later setlocale call may overwrite the string it returned.
    const std::string saved = locale ? locale : "C";
    for (const char* name : {"C", "de_DE.UTF-8"}) {
        // On a system without this locale the call returns null and leaves the previous one in
        // force, so that round repeats the C round.
        std::setlocale(LC_ALL, name);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(name) + " " + c.text);
            PF_TextControl* field = Field(c.type, "");
            field->SetValue(c.value, false, false);
            EXPECT_STREQ(field->Value(), c.text);
        }
    }
    // The locale belongs to the whole process, so it is put back before anything else runs.
    std::setlocale(LC_ALL, saved.c_str());
    PF_TextControl* field = Field(PF_TextControl::FIELD_FLOAT, "2.75");
    EXPECT_FLOAT_EQ(field->FloatValue(), 2.75f);
    field->SetValue("abc", false, false);
    EXPECT_EQ(field->IntValue(), 0);
    // Eleven digits overflow a 32-bit int; the result is the limit, not a wrapped number.
    field->SetValue("99999999999", false, false);
    EXPECT_EQ(field->IntValue(), 1000000);
    field->SetValue("-12x", false, false);
    EXPECT_EQ(field->IntValue(), -12);
}

TEST_F(PF_TextControlTest, NumbersBeyondAFloatReadAsTheLimitOrZero)
{
    // Two sizes of overflow and two of underflow. 1e39 fits a double but not a float, whose
    // largest value is about 3.4e38, while 1e400 fits neither. In the same way -1e-60 is lost only
    // on the way to a float and 1e-400 already as a double. Converting through a double would
    // catch one of each pair and miss the other.
    const struct {
        const char* text;
        float value;
    } cases[] = {
        {"1e39", PF_TextControl::kValueLimit},   {"1e400", PF_TextControl::kValueLimit},
        {"-1e400", -PF_TextControl::kValueLimit}, {"+1e400", PF_TextControl::kValueLimit},
        {"1e-400", 0.0f},                          {"-1e-60", 0.0f},
    };
    // One field serves all the rows, so a row also shows that nothing of the previous number stays
    // behind.
    PF_TextControl* field = Field(PF_TextControl::FIELD_FLOAT, "");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        field->SetValue(c.text, false, false);
        EXPECT_FLOAT_EQ(field->FloatValue(), c.value);
    }
}

TEST_F(PF_TextControlTest, TypedNumbersReadAsPercentFAndPercentDReadThem)
{
    constexpr float kLimit = PF_TextControl::kValueLimit;
    // The two readings part where the syntax differs. For 1e400 the float reading takes the
    // exponent and hits the limit, while the integer reading stops at the e and gives 1.
    // Hexadecimal is not understood, so 0x10 stops at the x with 0. One sign is accepted, so +-5
    // is no number. -99999999999 would fit a float and is still cut to the limit when read.
    const struct {
        const char* text;
        float floatValue;
        int intValue;
    } cases[] = {
        {" 7 ", 7, 7},       {"+", 0, 0},          {"-", 0, 0},         {"+-5", 0, 0},     {"", 0, 0},
        {"abc", 0, 0},       {"12abc", 12, 12},    {"1,5", 1, 1},       {"1e400", kLimit, 1}, {"0x10", 0, 0},
        {"inf", kLimit, 0},  {"-inf", -kLimit, 0}, {"nan", 0, 0},       {"-99999999999", -kLimit, -1000000},
    };
    PF_TextControl* field = Field(PF_TextControl::FIELD_FLOAT, "");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        field->SetValue(c.text, false, false);
        EXPECT_FLOAT_EQ(field->FloatValue(), c.floatValue);
        EXPECT_EQ(field->IntValue(), c.intValue);
    }
}

// A requested width is a minimum: the field grows to its text plus 16 pixels, and a label adds its
// own width and a gap of 4.
TEST_F(PF_TextControlTest, WidthFitsTheTextAndTheLabel)
{
    const int textWidth = PF_App::gRegularFont->StringWidth("A text of a width", false);
    std::string hundred;  // wide and narrow letters that make exactly 100 pixels
    // Letter widths depend on the font, so the text is searched for: each count of w is tried with
    // 0 to 59 of the narrower i. The break leaves the inner loop only; the outer one ends because
    // hundred is no longer empty.
    for (int wide = 0; wide < 40 && hundred.empty(); ++wide) {
        for (int narrow = 0; narrow < 60; ++narrow) {
            const std::string candidate = std::string(wide, 'w') + std::string(narrow, 'i');
            if (PF_App::gRegularFont->StringWidth(candidate.c_str(), false) == 100) {
                hundred = candidate;
                break;
            }
        }
    }
    // Without a text of exactly 100 pixels the fixed numbers below would mean nothing.
    ASSERT_FALSE(hundred.empty());
    // 100 pixels of text and 16 around it make 116, which overrides the 50 asked for. In the next
    // check 200 is already more than 116 and stays.
    EXPECT_EQ(Field(0, hundred.c_str(), 0, 50)->Width(), 116);
    EXPECT_EQ(Field(0, hundred.c_str(), 0, 200)->Width(), 200);
    PF_TextControlConfig config;
    config.fText = "A text of a width";
    config.fLabel = "Size";
    auto* labelled = Add(new PF_TextControl(config, FOLLOW_LEFT | FOLLOW_TOP));
    EXPECT_EQ(labelled->Width(), textWidth + 16 + PF_App::gRegularFont->StringWidth("Size", false) + 4);
    EXPECT_EQ(labelled->Height(), PF_BaseWidget::StandardHeight());
    config.fWidth = INT_MAX;  // as a script may ask
    auto* widest = Add(new PF_TextControl(config, FOLLOW_LEFT | FOLLOW_TOP));
    // Adding a margin or a label to INT_MAX would overflow a signed int and could come out
    // negative. The test asks just for a width no smaller than the fitted one, which leaves the
    // field free to cap it.
    EXPECT_GE(widest->Width(), labelled->Width());
}

// A field forced to the size it has already keeps that size for layouts.
TEST_F(PF_TextControlTest, AForcedSizeIsPreferredEvenWhenItIsTheSizeAlready)
{
    auto* field = Field(0, "12", 0, 70);
    const int width = field->Width(), height = field->Height();
    // Setting a shape that is already in place changes nothing visible, so a shortcut that
    // returned early here would lose the preferred size.
    field->SetShapeForced(width, height);
    EXPECT_EQ(field->PreferredSize().x, width);
    EXPECT_EQ(field->PreferredSize().y, height);
}

// The field keeps a reference text and commits by comparing with it. This test follows the
// reference through a programmatic change, typing, Return and Tab.
TEST_F(PF_TextControlTest, OnlyUserChangesCommitAndAnUntouchedFieldSendsNothing)
{
    PF_TextControl* field = Field(PF_TextControl::FIELD_INT, "12");
    field->SendMessageIfTextChanged();
    EXPECT_TRUE(fLayer->fCodes.empty()) << "the reference starts as the initial text";
    // 13 differs from the 12 the field was made with, and still nothing is sent: the reference has
    // moved along with the text.
    field->SetValue("13", true, true);
    field->SendMessageIfTextChanged();
    EXPECT_TRUE(fLayer->fCodes.empty()) << "a programmatic change is no user change";
    // From here on a check that finds no change sends 41; before, it was silent.
    field->SetUnchangedMessage(41);
    field->SendMessageIfTextChanged();
    EXPECT_EQ(fLayer->fCodes, std::vector<int>({41}));
    Focus(field);
    ASSERT_TRUE(field->HasFocus());
    // The click of Focus() selected the whole text, so the 5 replaces 13 instead of following it.
    Type(field, "5");
    EXPECT_EQ(fLayer->fCodes.size(), 1u) << "typing is no commit";
    field->OnKeyDown(kReturn, 0, 0);
    EXPECT_EQ(fLayer->fCodes, std::vector<int>({41, 40}));
    EXPECT_STREQ(field->Value(), "5");
    // The Return before it made 5 the reference, so Tab compares 5 with 5 and reports no change.
    field->OnKeyDown(kTab, 0, 0);
    EXPECT_EQ(fLayer->fCodes.back(), 41) << "the same text again";
}

// A table hands every change of a cell's text to its data source, which may
// rebuild its rows on it: the field deleted under its own edit ends the key.
TEST_F(PF_TextControlTest, AFieldDeletedByAnObserverOfItsTextEndsTheKey)
{
    // Three ways into a text change: an inserted character, a deletion and a paste. In each the
    // observer runs while the key is still being handled, so the field's code must touch no member
    // once it has been deleted.
    const struct {
        const char* name;
        int key;
        unsigned int modifiers;
    } cases[] = {{"typed digit", '5', 0}, {"Backspace", kBackspace, 0}, {"paste", 'v', kCommand}};
    // A digit, since a paste into an integer field is refused if any of its characters would be.
    PFi_SetClipboardText("7");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PF_TextControl* field = Field(PF_TextControl::FIELD_INT, "12");
        // With constant messages an accepted key has a message to send as well as a text to
        // change, so there is more left to go wrong around the deletion.
        field->SetConstantMessages(true);
        Focus(field);
        ASSERT_TRUE(field->HasFocus());
        // Made after the click, so the first text change it can see is the one from the key. From
        // then on field may dangle; the checks ask the observer and the global instead.
        PF_ViewDeletingObserver source(field);
        // Goes through the window, which must also cope with its focused view vanishing in the
        // middle of the dispatch.
        fWindow->OnKeyDown(c.key, c.modifiers, c.key);
        EXPECT_TRUE(source.Deleted());
        // Left set, this global would point at a destroyed field.
        EXPECT_EQ(gFocusedTextControl, nullptr);
        fWindow->OnKeyDown('7', 0, '7');  // the window still takes keys
        ClickAt(PF_Point(200, 100));
    }
}

// A panel that deletes a field as a message reaches it, as a panel rebuilt
// on a field's message does.
namespace {
struct FieldDeletingPanel : PF_Handler {
    using PF_Handler::SendMessage;
    // Overriding one overload hides the base's others by name, which is why the using-declaration
    // stands above it.
    void SendMessage(int what) override
    {
        // Recorded before the deletion, so the message that ends the field is counted too.
        fCodes.push_back(what);
        if (fField) {
            // Detached first, so the parent's list of children does not hold the field while it is
            // destroyed.
            fField->Parent()->RemoveChild(fField);
            delete fField;
            fField = nullptr;
        }
    }
    // Null means that no deletion is pending. A test sets it once its preparations are done, and
    // finding it null again proves that the deletion took place.
    PF_TextControl* fField = nullptr;
    std::vector<int> fCodes;
};
}  // namespace

// A panel rebuilt on a field's message deletes the very field whose key
// committed it: the key ends there, and the window goes on.
TEST_F(PF_TextControlTest, AFieldDeletedByTheHandlerOfItsCommitEndsTheKey)
{
    for (const int key : {kReturn, kTab}) {
        SCOPED_TRACE(key);
        // A new panel for each key, so the codes start empty. The field is gone before the panel
        // is, so it never points at a dead target.
        FieldDeletingPanel panel;
        PF_TextControl* field = Field(PF_TextControl::FIELD_INT, "12");
        field->fMessageTarget = &panel;
        Focus(field);
        ASSERT_TRUE(field->HasFocus());
        Type(field, "5");
        // Set after the typing, so no earlier message can delete the field before the commit key
        // is pressed.
        panel.fField = field;
        fWindow->OnKeyDown(key, 0, 0);
        // Exactly one code: the destroyed field sends nothing further, neither a second commit nor
        // a notice of no change.
        EXPECT_EQ(panel.fCodes, std::vector<int>({40}));
        EXPECT_EQ(panel.fField, nullptr);
        EXPECT_EQ(gFocusedTextControl, nullptr);
        fWindow->OnKeyDown('7', 0, '7');  // the window still takes keys
        ClickAt(PF_Point(200, 100));
    }
}


// The step of a drag commits; the panel rebuilt on it deletes the dragged
// field, and the drag goes on without it.
TEST_F(PF_TextControlTest, AFieldDeletedByTheMessageOfItsDragStepEndsTheMove)
{
    FieldDeletingPanel panel;
    PF_TextControl* field = Field(PF_TextControl::FIELD_INT, "10");
    field->fMessageTarget = &panel;
    panel.fField = field;
    const PF_Point start = InWindow(field, 20, 5);
    Down(start);
    // Nine pixels are past the dead zone of seven, so this move steps 10 to 11 and commits, and
    // the field is deleted inside its own mouse handling.
    MoveHeld(PF_Point(start.x + 9, start.y));
    EXPECT_EQ(panel.fField, nullptr);
    EXPECT_EQ(panel.fCodes, std::vector<int>({40}));
    // Another 21 pixels would step a living field again. Whatever tracks the held button must have
    // let go of the deleted one.
    MoveHeld(PF_Point(start.x + 30, start.y));
    Up(PF_Point(start.x + 30, start.y));
    EXPECT_EQ(panel.fCodes.size(), 1u);
}

// A click on a number field takes the focus from a field of another layer,
// which commits; the panel rebuilt on that deletes the clicked field.
TEST_F(PF_TextControlTest, AFieldDeletedAsTheFocusItTakesCommitsAnotherEndsTheClick)
{
    FieldDeletingPanel panel;
    // Its message is 41, so its commit can be told from anything the clicked field, with 40, might
    // send.
    PF_TextControl* editing = Field(PF_TextControl::FIELD_INT, "1", 41);
    editing->fMessageTarget = &panel;
    Focus(editing);
    ASSERT_TRUE(editing->HasFocus());
    // Left uncommitted on purpose: losing the focus is what has to send it.
    Type(editing, "5");
    // A second layer below the first, from y 70 to 110 of the window. Each layer has a focus view
    // of its own, so the change of focus crosses from one layer to another.
    auto* lower = new PF_LoggingLayer(300, 40);
    lower->SetLocation(0, 70);
    auto* lowerPanel = new PF_View(FOLLOW_LEFT | FOLLOW_TOP);
    lowerPanel->SetShape(300, 40);
    lower->AddChild(lowerPanel);
    fWindow->AddLayer(lower);
    auto* clicked = new PF_TextControl(80, "10", 40, PF_TextControl::FIELD_INT, FOLLOW_LEFT | FOLLOW_TOP);
    lowerPanel->AddChild(clicked);
    clicked->MoveTo(10, 10);
    panel.fField = clicked;
    // In window coordinates the field starts at x 10 and y 70 + 10, so this point is 5 pixels
    // inside its right edge and 5 below its top.
    ClickAt(PF_Point(10 + clicked->Width() - 5, 70 + 15));
    // Just the 41 of the field that lost the focus; the clicked field dies before it can send its
    // 40.
    EXPECT_EQ(panel.fCodes, std::vector<int>({41}));
    EXPECT_EQ(panel.fField, nullptr);
    EXPECT_FALSE(editing->HasFocus());
    // The lower layer was about to make the clicked field its focus view and must not keep the
    // pointer.
    EXPECT_EQ(lower->FocusView(), nullptr);
    // Called by a command, the same focusing.
    PF_TextControl* again =
        Add(new PF_TextControl(80, "3", 40, PF_TextControl::FIELD_INT, FOLLOW_LEFT | FOLLOW_TOP), 10, 40);
    // The first commit made 5 the reference, so the 6 typed next is a change again and gives the
    // second 41.
    Focus(editing);
    Type(editing, "6");
    panel.fField = again;
    // The field is destroyed before this call returns, so TakeFocus must not go on using its own
    // members.
    again->TakeFocus();
    EXPECT_EQ(panel.fCodes, std::vector<int>({41, 41}));
    EXPECT_EQ(panel.fField, nullptr);
}

// A table's cells are clones of a template field: a clone keeps the template's
// label column and, made from its text, has nothing to commit.
TEST_F(PF_TextControlTest, AClonedFieldKeepsItsLabelColumnAndStartsCommitted)
{
    PF_TextControlConfig config;
    config.fText = "12";
    config.fLabel = "Size";
    config.fMessage = 40;
    config.fFieldType = PF_TextControl::FIELD_INT;
    auto* field = Add(new PF_TextControl(config, FOLLOW_LEFT | FOLLOW_TOP));
    // Wider than the label needs, so a clone that measured the label afresh would come out with
    // another width.
    field->SetLabelWidth(field->LabelWidth() + 30);
    Focus(field);
    // The template now shows 5 while its reference is still 12. A clone that copied both would
    // find a change and send 40 on its first check.
    Type(field, "5");
    auto* clone = Add(static_cast<PF_TextControl*>(field->Clone()));
    EXPECT_EQ(clone->LabelWidth(), field->LabelWidth());
    EXPECT_EQ(clone->Width(), field->Width());
    clone->SendMessageIfTextChanged();
    EXPECT_TRUE(fLayer->fCodes.empty()) << "the clone's text is its starting text";
}

// The distance counts from the press, then from the pointer's position at the last step. A move
// steps once it is more than 7 pixels away from there.
TEST_F(PF_TextControlTest, DraggingStepsEveryEightPixelsAfterADeadZoneOfSeven)
{
    PF_TextControl* field = Field(PF_TextControl::FIELD_INT, "10");
    const PF_Point start = InWindow(field, 20, 5);
    Down(start);
    MoveHeld(PF_Point(start.x + 7, start.y));
    EXPECT_STREQ(field->Value(), "10");
    // 9 pixels from the press is more than 7, so one step is taken and 9 becomes the new base.
    MoveHeld(PF_Point(start.x + 9, start.y));
    EXPECT_STREQ(field->Value(), "11");
    // 16 - 9 = 7 is still inside the dead zone. Measured from the press, or from a base of 8, it
    // would have stepped here.
    MoveHeld(PF_Point(start.x + 16, start.y));
    EXPECT_STREQ(field->Value(), "11") << "measured from the last step";
    // 18 - 9 = 9, the second step.
    MoveHeld(PF_Point(start.x + 18, start.y));
    EXPECT_STREQ(field->Value(), "12");
    Up(PF_Point(start.x + 18, start.y));
    EXPECT_FALSE(field->HasFocus()) << "a drag does not focus";
    // One message for each of the two steps; letting go of the button adds none.
    EXPECT_EQ(fLayer->fCodes, std::vector<int>({40, 40}));
}

TEST_F(PF_TextControlTest, TheWheelStepsByTypeAndModifiers)
{
    // A float field steps by 0.25, or by 1 when set to whole steps, and then drops the fraction:
    // 1.2 + 1 = 2.2 gives 2. Unsigned kinds stop at 0, so 0.1 - 0.25 gives 0. For a frame number
    // the direction counts, not the amount: 3 steps still give 26, and 0.2 with Shift goes two
    // frames, from 25 to 27. A time code written with colons does not step.
    const struct {
        unsigned int type;
        const char* before;
        float steps;
        unsigned int modifiers;
        bool integer;
        const char* after;
    } cases[] = {
        {PF_TextControl::FIELD_INT, "3", -1, kCommand, false, "2"},   // the half step is made whole
        {PF_TextControl::FIELD_INT, "3", 1, kCommand, false, "4"},    // 3.5 rounds up
        {PF_TextControl::FIELD_UINT, "0", -1, 0, false, "0"},
        {PF_TextControl::FIELD_FLOAT, "1.2", 1, 0, true, "2"},
        {PF_TextControl::FIELD_FLOAT, "1", 1, 0, false, "1.25"},
        {PF_TextControl::FIELD_UFLOAT, "0.1", -1, 0, false, "0"},
        {PF_TextControl::FIELD_TIMECODE, "00:01:02:03", 1, 0, false, "00:01:02:03"},
        {PF_TextControl::FIELD_TIMECODE, "25", 3, 0, false, "26"},
        {PF_TextControl::FIELD_TIMECODE, "25", 0.2f, kShift, false, "27"},
        {PF_TextControl::FIELD_TEXT, "7", 1, 0, false, "7"},
        {9, "hello", 1, 0, false, "hello"},  // a kind a script made up is text
        {9, "7", -1, 0, false, "7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " -> " + c.after);
        // Emptied for each row, because all the fields report to the same layer.
        fLayer->fCodes.clear();
        PF_TextControl* field = Field(c.type, c.before);
        field->SetWheelInteger(c.integer);
        PF_Message details;
        field->OnMouseWheel(c.steps, PF_Point(5, 5), c.modifiers, &details);
        EXPECT_STREQ(field->Value(), c.after);
        // A step that leaves the text as it was sends nothing, so a field held at its limit does
        // not flood the panel with messages.
        EXPECT_EQ(fLayer->fCodes.size(), std::strcmp(c.before, c.after) == 0 ? 0u : 1u);
        // A panel around a number field, the timeline's, leaves the wheel to it.
        EXPECT_EQ(details.GetBool("HandledMouseWheel"), field->IsNumberLike());
    }
}

TEST_F(PF_TextControlTest, AWheelStepHeldAtALimitLeavesATypedValueToItsCommit)
{
    PF_TextControl* field = Field(PF_TextControl::FIELD_UINT, "5");
    Focus(field);
    // The click selected the 5, so this empties the field and the typed 0 becomes the whole text,
    // not yet committed.
    field->OnKeyDown(kBackspace, 0, 0);
    Type(field, "0");
    fLayer->fCodes.clear();
    // 0 - 1 is clamped back to 0. If the step took that 0 as its new reference anyway, the Tab
    // below would find no change and the user's entry would be lost. The null details show that
    // the wheel works without a message to answer in.
    field->OnMouseWheel(-1, PF_Point(5, 5), 0, nullptr);
    EXPECT_STREQ(field->Value(), "0");
    EXPECT_TRUE(fLayer->fCodes.empty()) << "the step changed nothing";
    field->OnKeyDown(kTab, 0, 0);
    EXPECT_EQ(fLayer->fCodes, std::vector<int>({40})) << "the typed 0 still commits";
}

TEST_F(PF_TextControlTest, TheInPlaceEditorChecksEachTypedCharacter)
{
    PF_TextControl* field = Field(PF_TextControl::FIELD_INT, "");
    Focus(field);
    // The count runs on across tests, so differences are compared.
    const int beeps = BeepCount();
    // Neither a letter nor a decimal point belongs in an integer field; each is refused with a
    // beep of its own.
    Type(field, "a.");
    EXPECT_EQ(BeepCount(), beeps + 2);
    EXPECT_STREQ(field->Value(), "");
    // A minus is accepted after the first digit as well. Such text is sorted out when it is read,
    // where reading stops at the second sign.
    Type(field, "1-2");
    EXPECT_STREQ(field->Value(), "1-2") << "validation is per character";
    PF_TextControl* unsignedField = Field(PF_TextControl::FIELD_UINT, "");
    Focus(unsignedField);
    // The same key that the signed field took is refused here, giving the third beep.
    Type(unsignedField, "-");
    EXPECT_EQ(BeepCount(), beeps + 3);
}

TEST_F(PF_TextControlTest, CaretAndSelectionKeys)
{
    PF_TextControl* field = Field(PF_TextControl::FIELD_INT, "123");
    Focus(field);
    // End also drops the selection made by the click and leaves the caret alone at 3.
    field->OnKeyDown(kEnd, 0, 0);
    field->OnKeyDown(kLeft, kShift, 0);
    EXPECT_EQ(field->Anchor(), 3);
    EXPECT_EQ(field->Caret(), 2) << "Shift-Left at the end selects the 3";
    // With 2 to 3 selected, a plain Left moves the caret on by one and brings the anchor along. It
    // does not merely collapse the selection to its start, which would give 2.
    field->OnKeyDown(kLeft, 0, 0);
    EXPECT_EQ(field->Caret(), 1);
    EXPECT_EQ(field->Anchor(), 1);
    field->OnKeyDown(kEnd, 0, 0);
    field->OnKeyDown(kDelete, 0, 0);
    EXPECT_STREQ(field->Value(), "123") << "Delete at the end";
    field->OnKeyDown(-6, 0, 0);  // Home
    field->OnKeyDown(kBackspace, 0, 0);
    EXPECT_STREQ(field->Value(), "123") << "Backspace at the start";
    field->OnKeyDown('x', kCommand, 'x');
    EXPECT_STREQ(field->Value(), "123") << "a cut of nothing changes nothing";
    field->OnKeyDown('a', kCommand, 'a');
    field->OnKeyDown('c', kCommand, 'c');
    EXPECT_STREQ(PFi_ClipboardText().Buffer(), "123");
    // Drops the selection of the whole text with the caret at the end, so an accepted paste is
    // added and does not replace.
    field->OnKeyDown(kRight, 0, 0);
    const int beeps = BeepCount();
    // The 4 alone would be acceptable, but one bad character refuses the whole paste, with a
    // single beep.
    PFi_SetClipboardText("4a");
    field->OnKeyDown('v', kCommand, 'v');
    EXPECT_STREQ(field->Value(), "123") << "a paste is checked as typing is";
    EXPECT_EQ(BeepCount(), beeps + 1);
    // Nothing so far has changed the text, so nothing was sent, not even for the cut or the
    // refused paste.
    EXPECT_TRUE(fLayer->fCodes.empty());
    PFi_SetClipboardText("-45");
    // Unlike typing, a paste sends its message at once, without Return.
    field->OnKeyDown('v', kCommand, 'v');
    EXPECT_STREQ(field->Value(), "123-45");
    EXPECT_EQ(fLayer->fCodes, std::vector<int>({40})) << "and commits";
}

// A click focuses a field with its text selected; the second press of a
// double click keeps a selection, of the word under the pointer, so that what
// is typed next replaces it.
TEST_F(PF_TextControlTest, ADoubleClickSelectsTheWordUnderThePointer)
{
    // A number counts as one word, its decimal point included, so 12.5 is selected from 0 to 4. In
    // the text row x 200 lies beyond the end of the text, and the hit falls on the last word,
    // bytes 5 to 10.
    const struct {
        unsigned int type;
        const char* text;
        int x;
        int anchor, caret;
    } cases[] = {
        {PF_TextControl::FIELD_INT, "256", 8, 0, 3},
        {PF_TextControl::FIELD_FLOAT, "12.5", 12, 0, 4},
        {PF_TextControl::FIELD_TEXT, "left right", 200, 5, 10},  // edited in place: the last word
    };
    // Each field goes 25 pixels lower, so that a click meant for one does not land on another.
    int top = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        PF_TextControl* field = Add(new PF_TextControl(240, c.text, 40, c.type, FOLLOW_LEFT | FOLLOW_TOP), 10, top);
        top += 25;
        // Keeps the editing in the control itself, so that Anchor() and Caret() describe what the
        // user sees.
        field->SetNoNativeEditing(true);
        const PF_Point where = InWindow(field, c.x, 5);
        // The first press focuses the field and selects everything; the second, flagged as a
        // double click, must leave the word selected and not just a caret.
        for (const bool repeated : {false, true}) {
            PF_Message details;
            details.Set("doubleclick", repeated);
            fWindow->OnMouseDown(where, 1, 0, &details);
            fWindow->OnMouseUp(where, 1, 0, &details);
        }
        EXPECT_EQ(field->Anchor(), c.anchor);
        EXPECT_EQ(field->Caret(), c.caret);
    }
    PF_TextControl* field =
        Add(new PF_TextControl(240, "256", 40, PF_TextControl::FIELD_INT, FOLLOW_LEFT | FOLLOW_TOP), 10, top);
    // Here the flag comes with the first press this field gets.
    PF_Message details;
    details.Set("doubleclick", true);
    fWindow->OnMouseDown(InWindow(field, 8, 5), 1, 0, &details);
    EXPECT_EQ(field->Anchor(), field->Caret()) << "an unfocused field only places the caret";
}

// Caret, anchor and hit positions are byte offsets into UTF-8 text, and they may stand only
// between whole characters.
TEST_F(PF_TextControlTest, NonAsciiTextIsEditedByCodePoint)
{
    PF_TextControl* field = Field(PF_TextControl::FIELD_TEXT, "1");
    field->SetNoNativeEditing(true);
    Focus(field);
    // Removes the selection made by the click, so the paste goes after the 1 and does not replace
    // it.
    field->OnKeyDown(kEnd, 0, 0);
    PFi_SetClipboardText("\xc3\xa9\xe2\x82\xac");  // é€
    field->OnKeyDown('v', kCommand, 'v');
    // The text is now 1 + 2 + 3 = 6 bytes long with the caret at 6; stepping back over the euro
    // sign gives 3, while the anchor stays at 6.
    field->OnKeyDown(kLeft, kShift, 0);
    EXPECT_EQ(field->Caret(), 3) << "one step over the three bytes of the euro sign";
    field->OnKeyDown(kBackspace, 0, 0);
    EXPECT_STREQ(field->Value(), "1\xc3\xa9");
    // With nothing selected, Backspace must remove both bytes of the accented letter. Taking one
    // would leave a broken sequence.
    field->OnKeyDown(kBackspace, 0, 0);
    EXPECT_STREQ(field->Value(), "1");
    // Runs from left of the field to right of it. Positions 1 and 3 would fall inside one of the
    // two letters.
    for (int x = -10; x < field->Width() + 10; ++x) {
        field->SetValue("\xc3\xa9\xc3\xa9", false, false);
        const int pos = field->FindPos(PF_Point(x, 5));
        EXPECT_TRUE(pos == 0 || pos == 2 || pos == 4) << x << ": " << pos;
    }
    // Points far outside give the ends of the text, 0 and its length of 4 bytes.
    EXPECT_EQ(field->FindPos(PF_Point(-50, 5)), 0);
    EXPECT_EQ(field->FindPos(PF_Point(500, 5)), 4);
}

TEST_F(PF_TextControlTest, APasswordEditedInPlaceStaysOffTheClipboardAndIsHitAsItIsDrawn)
{
    PF_TextControl* field = Field(PF_TextControl::FIELD_PASSWORD, "", 40, 200);
    field->SetNoNativeEditing(true);
    Focus(field);
    ASSERT_TRUE(field->HasFocus());
    Type(field, "MMMMMMMM");
    // A marker: if it is still there after the copy and the cut, neither wrote to the clipboard.
    PFi_SetClipboardText("kept");
    field->OnKeyDown('a', kCommand, 'a');
    field->OnKeyDown('c', kCommand, 'c');
    field->OnKeyDown('x', kCommand, 'x');
    EXPECT_STREQ(PFi_ClipboardText().Buffer(), "kept");
    EXPECT_STREQ(field->Value(), "MMMMMMMM") << "a cut that copies nothing loses nothing";

    // The whole text is still selected from before, so this replaces it with the same eight
    // letters and leaves no selection.
    Type(field, "MMMMMMMM");
    // A capital M is wider than a star in common fonts. A hit test that measured the real letters
    // would come out well short of 4.
    const int star = PF_App::gRegularFont->StringWidth("*", false);
    // Four stars and a quarter of the fifth: the nearest gap is the one after the fourth.
    EXPECT_EQ(field->FindPos(PF_Point(field->InnerRect().left + 4 * star + star / 4, 5)), 4)
        << "a click lands between the stars it is between";
}

TEST_F(PF_TextControlTest, ConstantMessagesSendEveryAcceptedKeystroke)
{
    PF_TextControl* field = Field(PF_TextControl::FIELD_INT, "");
    field->SetConstantMessages(true);
    Focus(field);
    Type(field, "12");
    // A caret movement goes through the same key handling but changes no text, so the count stays
    // at two.
    field->OnKeyDown(kLeft, 0, 0);
    EXPECT_EQ(fLayer->fCodes, std::vector<int>({40, 40}));
}

TEST_F(PF_TextControlTest, ValuesForObserversTablesAndDescriptions)
{
    PF_TextControl* field = Field(PF_TextControl::FIELD_PASSWORD, "secret");
    EXPECT_EQ(std::string(field->Description()).find("secret"), std::string::npos);
    // One star for each of the six letters, so a description still shows how long the text is.
    EXPECT_NE(std::string(field->Description()).find("\"******\""), std::string::npos);
    EXPECT_TRUE(field->SupportsKVOForKey(PF_String("WidgetValue")));
    // Keys are matched with their exact case.
    EXPECT_FALSE(field->SupportsKVOForKey("widgetvalue"));
    PF_ValueObserver observer(field, "f", &fLog);
    field->SetValue("new", false, true);
    // Observers get the real text of a password field, before and after the change; the mask
    // applies to the description.
    EXPECT_EQ(fLog, std::vector<std::string>({"f prior secret", "f after new"}));
    PF_Message noValue;
    // A row without a WidgetValue entry empties the cell. Keeping the old text would show one
    // row's value in another.
    noValue.Set("other", "x");
    field->TakeObjectValueFrom(&noValue, false, false);
    EXPECT_STREQ(field->Value(), "");
    PF_Message withValue;
    withValue.Set("WidgetValue", "cell");
    field->TakeObjectValueFrom(&withValue, false, false);
    EXPECT_STREQ(field->Value(), "cell");
}

TEST_F(PF_TextControlTest, AnUnfocusedNumberFieldLooksLikeAButtonAndAFocusedOneLikeAField)
{
    PF_TextControl* field = Field(PF_TextControl::FIELD_INT, "5");
    field->RedrawWidget();
    // Read near the lower edge, where the box's own fill shows and not the digit.
    EXPECT_EQ(PixelOf(field, field->Width() / 2, field->Height() - 4), Opaque(PF_ColorOps::WidgetFill));
    Focus(field);
    EXPECT_EQ(PixelOf(field, field->Width() / 2, field->Height() - 4), Opaque(PF_ColorOps::TextBackground));
}

// The box by kind and state: a number field at rest looks like a button, a
// text field always has its field look, a disabled one is greyed, a field
// without a box has none, or an outline when asked.
TEST_F(PF_TextControlTest, TheBoxFollowsTheFieldsKindAndState)
{
    // Finding this colour inside a field means that no box was filled there.
    const rgb_color window = PF_ColorOps::WindowBackground;
    // The inside and the left edge are checked apart, because a fill and an outline can come
    // separately: the outlined read-only field keeps the window's colour inside and still has an
    // edge.
    const struct {
        const char* what;
        unsigned int type;
        bool enabled, editable, outlined;
        rgb_color inside, edge;
    } cases[] = {
        {"number", PF_TextControl::FIELD_INT, true, true, false, PF_ColorOps::WidgetFill, PF_ColorOps::WidgetFill},
        {"disabled number", PF_TextControl::FIELD_INT, false, true, false, PF_ColorOps::DisabledTextBackground,
         PF_ColorOps::DisabledTextBackground},
        {"text", PF_TextControl::FIELD_TEXT, true, true, false, PF_ColorOps::TextBackground,
         PF_ColorOps::WidgetOutline},
        {"disabled text", PF_TextControl::FIELD_TEXT, false, true, false, PF_ColorOps::DisabledTextBackground,
         PF_ColorOps::DisabledTextBackground},
        {"read-only", PF_TextControl::FIELD_TEXT, true, false, false, window, window},
        {"read-only, outlined", PF_TextControl::FIELD_TEXT, true, false, true, window, PF_ColorOps::WidgetOutline},
    };
    int place = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PF_TextControlConfig config;
        config.fWidth = 80;
        config.fFieldType = c.type;
        config.fEditable = c.editable;
        config.fOutlined = c.outlined;
        // Two columns, 140 pixels apart, with rows of 35: the fourth field, place 3, goes to x 150
        // and y 45.
        auto* field = Add(new PF_TextControl(config, FOLLOW_LEFT | FOLLOW_TOP), 10 + place % 2 * 140,
                          10 + place / 2 * 35);
        ++place;
        field->SetNoNativeEditing(true);
        field->Enable(c.enabled);
        field->RedrawWidget();
        const int middle = field->Height() / 2;
        EXPECT_EQ(PixelOf(field, field->Width() / 2, 3), Opaque(c.inside));
        EXPECT_EQ(PixelOf(field, 0, middle), Opaque(c.edge)) << "the left edge";
    }
}

// 20 ticks a second: the caret shows for the first 12 of every 20, and a
// caret movement shows it at once.
TEST_F(PF_TextControlTest, TheCaretBlinksAndShowsAtOnceWhenItMoves)
{
    PF_TextControl* field = Field(PF_TextControl::FIELD_INT, "123");
    Focus(field);
    // Leaves a bare caret at the end; a selection would colour the pixels that are read below.
    field->OnKeyDown(kEnd, 0, 0);
    const PF_Rect inner = field->InnerRect();
    // Tells whether the caret stands right after the given text, by the pixel at that text's width
    // on the top row of the inner rectangle.
    const auto caretAfter = [&](const char* text) {
        const int x = inner.left + PF_App::gRegularFont->StringWidth(text, false);
        return PixelOf(field, x, inner.top) == Opaque(PF_ColorOps::EditableText) ? '|' : ' ';
    };
    // One tick is one animation frame. A single advance of 0.05 s may fall just short of the next
    // frame, so it is repeated up to four times until the frame number moves.
    const auto tick = [&] {
        const int frame = field->PF_AnimatedWidget::Frame();
        for (int i = 0; i < 4 && field->PF_AnimatedWidget::Frame() == frame; ++i)
            Advance(0.05);
    };
    std::string shown;
    // 24 readings cover one period of 20 and the start of the next: 12 shown, 8 hidden, 4 shown.
    for (int i = 0; i < 24; ++i) {
        shown += caretAfter("123");
        tick();
    }
    EXPECT_EQ(shown, "||||||||||||        ||||");
    // The loop above took 24 ticks, which is 4 into the second period. Eight more reach 12, the
    // first hidden tick.
    for (int i = 0; i < 8; ++i)
        tick();
    ASSERT_EQ(caretAfter("123"), ' ');
    // Pressed while the caret is hidden. Unless the movement restarts the blinking, the caret
    // would stay out of sight for several more ticks.
    field->OnKeyDown(kLeft, 0, 0);
    EXPECT_EQ(caretAfter("12"), '|');
    EXPECT_EQ(caretAfter("123"), ' ');
}

TEST_F(PF_TextControlTest, ATextWiderThanTheFieldScrollsSoItsEndStaysEightPixelsInside)
{
    PF_TextControl* field = Field(PF_TextControl::FIELD_INT, "1234567890123456789012345678901234567890");
    // The constructor widened the field to fit its 40 digits, so it has to be narrowed again
    // before anything can scroll.
    field->SetShape(80, field->Height());
    Focus(field);
    field->OnKeyDown(kEnd, 0, 0);  // the caret alone, without the focus's whole-text selection
    const PF_Rect inner = field->InnerRect();
    const PF_TestPixel caret = Opaque(PF_ColorOps::EditableText);
    // The caret is two pixels wide and covers inner.right - 8 and - 7, the end of the scrolled
    // text.
    EXPECT_EQ(PixelOf(field, inner.right - 8, inner.top), caret);
    EXPECT_EQ(PixelOf(field, inner.right - 7, inner.top), caret);
    EXPECT_EQ(PixelOf(field, inner.right - 5, inner.top), Opaque(PF_ColorOps::TextBackground))
        << "nothing is drawn past the end of the text";
    field->OnKeyDown(kHome, 0, 0);
    EXPECT_EQ(PixelOf(field, inner.left, inner.top), caret) << "the start scrolls back into place";
    EXPECT_EQ(PixelOf(field, inner.right - 8, inner.top), Opaque(PF_ColorOps::TextBackground));
}

TEST_F(PF_TextControlTest, LongTextsAreCutToTheBox)
{
    PF_TextControlConfig config;
    const std::string text(200, 'w');
    config.fText = text.c_str();
    config.fWidth = 100;
    config.fTruncation = 3;
    config.fEditable = false;
    auto* field = Add(new PF_TextControl(config, FOLLOW_LEFT | FOLLOW_TOP));
    // Sets the box to 100 pixels whatever width the constructor settled on.
    field->SetShape(100, field->Height());
    const PF_Rect inner = field->InnerRect();
    // Both edges belong to the rectangle, hence the + 1.
    const int available = inner.right - inner.left + 1;
    const int shown = PF_App::gRegularFont->StringWidth(field->DisplayText().Buffer(), false);
    EXPECT_LE(shown, available);
    // The cut must not be too eager either: less than the width of two letters may stay unused.
    EXPECT_GT(shown, available - PF_App::gRegularFont->StringWidth("ww", false));
    // The bytes are the ellipsis character in UTF-8, which marks the cut.
    EXPECT_NE(std::strstr(field->DisplayText().Buffer(), "\xe2\x80\xa6"), nullptr);
    // A table's cell is a copy of its template, and shows the same cut.
    auto* clone = Add(static_cast<PF_TextControl*>(field->Clone()));
    EXPECT_STREQ(clone->DisplayText().Buffer(), field->DisplayText().Buffer());
}

namespace {

// The drawn texts of a multi-line field's lines.
std::vector<std::string> DrawnLines(PF_TextControl* field)
{
    std::vector<std::string> drawn;
    const std::string text = field->Value();
    // fDrawFrom and fDrawTo are byte offsets into the field's value; the line break itself is left
    // out of what is drawn.
    for (const PF_TextControl::TextLine& line : field->LayOutLines())
        drawn.push_back(text.substr(static_cast<size_t>(line.fDrawFrom), static_cast<size_t>(line.fDrawTo - line.fDrawFrom)));
    return drawn;
}

}  // namespace

TEST_F(PF_TextControlTest, AMultiLineFieldBreaksAfterLineBreaksAndBeforeWordsThatDoNotFit)
{
    PF_TextControlConfig config;
    config.fFieldType = PF_TextControl::FIELD_MULTILINE;
    config.fWidth = 120;
    auto* field = Add(new PF_TextControl(config, FOLLOW_LEFT | FOLLOW_TOP));
    field->SetNoNativeEditing(true);
    field->SetShape(120, 100);
    const PF_Rect inner = field->InnerRect();
    const int width = inner.right - inner.left + 1;
    const std::string longWord(60, 'w');
    // Empty text still has one line, where the caret stands. A carriage return with a line feed
    // counts as one break, and a break at the very end opens an empty line after it. Double spaces
    // inside a line are kept.
    const struct {
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {""}},
        {"one\rtwo", {"one", "two"}},
        {"one\r\ntwo\n", {"one", "two", ""}},
        {"a  b", {"a  b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        field->SetValue(c.text.c_str(), false, false);
        EXPECT_EQ(DrawnLines(field), c.lines);
    }
    // Words go on while they fit; no drawn line is wider than the field, and a
    // word wider than the field is cut, keeping every character.
    field->SetValue(("alpha beta gamma delta epsilon zeta eta theta iota " + longWord + " kappa").c_str(), false,
                    false);
    std::string rejoined;
    for (const std::string& line : DrawnLines(field)) {
        SCOPED_TRACE(line);
        EXPECT_FALSE(line.empty());
        EXPECT_LE(PF_App::gRegularFont->StringWidth(line.c_str(), false), width);
        rejoined += line;
    }
    // Spaces are taken out of both sides because one at a wrapped line's end need not be drawn.
    // Everything else must turn up once and in order.
    std::string expected = field->Value();
    std::erase(expected, ' ');
    std::erase(rejoined, ' ');
    EXPECT_EQ(rejoined, expected);
    EXPECT_GT(DrawnLines(field).size(), 3u);
    // A field narrower than a character still ends, one character a line.
    field->SetShape(8, 100);
    // Taking at least one character a line is what keeps the layout moving forward when nothing
    // fits.
    field->SetValue("abc", false, false);
    EXPECT_EQ(DrawnLines(field), std::vector<std::string>({"a", "b", "c"}));
}

namespace {

// Greedy word wrapping measured the plain way, each candidate line whole: a
// line ends after a line break or before a word that would overflow it, and a
// first word wider than the line keeps the most whole characters that fit (at
// least one). The [start, next) byte ranges of the lines.
std::vector<std::pair<int, int>> PlainWrap(const std::string& text, int width)
{
    // Blanks at the end count for nothing, so a space after the last word may hang over the edge
    // without pushing that word down.
    auto drawn = [&](size_t from, size_t to) {
        while (to > from && std::strchr(" \t\r\n", text[to - 1]))
            --to;
        return PF_App::gRegularFont->StringWidth(text.substr(from, to - from).c_str(), false);
    };
    // A word includes the one space or break that ends it, with a carriage return and line feed
    // taken together. Of two spaces in a row the second is thus a word of its own.
    auto wordEnd = [&](size_t from) {
        const size_t stop = text.find_first_of(" \r\n", from);
        if (stop == std::string::npos)
            return text.size();
        return stop + (text.compare(stop, 2, "\r\n") == 0 ? 2 : 1);
    };
    // Bytes of the form 10xxxxxx continue a UTF-8 character; passing over them keeps a cut from
    // splitting one.
    auto nextCharacter = [&](size_t from) {
        do
            ++from;
        while (from < text.size() && (static_cast<unsigned char>(text[from]) & 0xC0) == 0x80);
        return from;
    };
    std::vector<std::pair<int, int>> lines;
    size_t pos = 0;
    // Take "ab cd" with room for "ab" alone. The first word ends at 3 and fits; the next would
    // reach 5 and overflows, so the line is 0 to 3 and the following one 3 to 5. Each round moves
    // end past pos, so the loop ends. Empty text gives no lines here.
    while (pos < text.size()) {
        size_t end = pos;
        while (end < text.size()) {
            const size_t next = wordEnd(end);
            if (drawn(pos, next) > width) {
                // Nothing is on the line yet, so the word is wider than a whole line and has to be
                // cut. Otherwise end already stands before the overflowing word, which starts the
                // next line.
                if (end == pos) {
                    end = nextCharacter(pos);
                    while (end < next && drawn(pos, nextCharacter(end)) <= width)
                        end = nextCharacter(end);
                }
                break;
            }
            end = next;
            // A break closes the line even if more would fit.
            if (text[end - 1] == '\r' || text[end - 1] == '\n')
                break;
        }
        lines.emplace_back(static_cast<int>(pos), static_cast<int>(end));
        pos = end;
    }
    return lines;
}

std::vector<std::pair<int, int>> LaidOutLines(PF_TextControl* field)
{
    std::vector<std::pair<int, int>> lines;
    // Start and next include breaks and trailing blanks, so consecutive lines meet without a gap
    // and can be compared with PlainWrap.
    for (const PF_TextControl::TextLine& line : field->LayOutLines())
        lines.emplace_back(line.fStart, line.fNext);
    return lines;
}

}  // namespace

TEST_F(PF_TextControlTest, AMultiLineFieldWrapsAsPlainGreedyWrappingDoesAndLaysOutAVeryLongWord)
{
    PF_TextControlConfig config;
    config.fFieldType = PF_TextControl::FIELD_MULTILINE;
    config.fWidth = 120;
    auto* field = Add(new PF_TextControl(config, FOLLOW_LEFT | FOLLOW_TOP));
    field->SetNoNativeEditing(true);
    field->SetShape(120, 100);
    const PF_Rect inner = field->InnerRect();
    const int width = inner.right - inner.left + 1;
    // Runs of spaces, all three kinds of break with an empty line between two of them, commas,
    // which are no place to wrap, words too wide for a line, two-byte letters that a cut must not
    // split, and leading spaces. The 70 spaces measure nothing until a word follows them on the
    // same line.
    const std::string texts[] = {
        "The quick brown fox jumps over the lazy dog and keeps on running",
        "one  two   three    four\r\nfive\rsix\n\nseven",
        "alpha,beta,gamma,delta,epsilon,zeta,eta,theta,iota,kappa,lambda,mu",
        std::string(200, 'w') + " tail",
        "lead " + std::string(90, 'i') + std::string(40, 'W') + " end",
        "caf\xc3\xa9 na\xc3\xafve \xc3\xa9l\xc3\xa8ve " + std::string(60, 'x') + "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9",
        std::string(70, ' ') + "spaces first",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        field->SetValue(text.c_str(), false, false);
        std::vector<std::pair<int, int>> lines = LaidOutLines(field);
        if (!text.empty() && std::strchr("\r\n", text.back()))
            lines.pop_back();  // the caret's line after a final break
        EXPECT_EQ(lines, PlainWrap(text, width));
    }
    // 40,000 comma-separated words without a space: every line is filled to the
    // field's width and follows the one before it to the end of the text.
    std::string words;
    // Each word is 6 bytes, 240,000 in all, and without a space or break they form a single word.
    // PlainWrap would measure the whole remainder again for each line, so the result is checked by
    // its properties instead.
    for (int i = 0; i < 40000; ++i)
        words += "word" + std::to_string(i % 10) + ",";
    field->SetValue(words.c_str(), false, false);
    const std::vector<std::pair<int, int>> lines = LaidOutLines(field);
    ASSERT_FALSE(lines.empty());
    int expectedStart = 0;
    for (const auto& [start, next] : lines) {
        // Assertions here, so the first bad line ends the test and does not report a failure for
        // each of the many that follow.
        ASSERT_EQ(start, expectedStart);
        ASSERT_GT(next, start);
        const auto drawn = [&](int to) { return PF_App::gRegularFont->StringWidth(words.substr(start, to - start).c_str(), false); };
        ASSERT_LE(drawn(next), width);
        // The last line has nothing left to take and may be short. For the others one more byte,
        // which is one ASCII character, must be too wide.
        if (next < static_cast<int>(words.size())) {
            ASSERT_GT(drawn(next + 1), width) << "the line holds all that fits";
        }
        expectedStart = next;
    }
    // Together with the unbroken starts this shows that no byte was lost or laid out twice.
    EXPECT_EQ(expectedStart, static_cast<int>(words.size()));
}

TEST_F(PF_TextControlTest, AMultiLineFieldEditedInPlaceTakesReturnAndFindsPositionsByLine)
{
    PF_TextControlConfig config;
    config.fFieldType = PF_TextControl::FIELD_MULTILINE;
    config.fWidth = 150;
    auto* field = Add(new PF_TextControl(config, FOLLOW_LEFT | FOLLOW_TOP), 10, 10);
    field->SetNoNativeEditing(true);
    field->SetShape(150, 80);
    field->InitBackground();
    ClickAt(InWindow(field, 20, 10));
    ASSERT_TRUE(field->HasFocus());
    Type(field, "ab");
    // The break goes into the text as a carriage return, which the comparison below spells out.
    field->OnKeyDown(kReturn, 0, 0);
    Type(field, "cd");
    EXPECT_STREQ(field->Value(), "ab\rcd");
    EXPECT_TRUE(fLayer->fCodes.empty()) << "Return is a line break, not a commit";
    EXPECT_TRUE(field->AcceptsReturnKey());

    const PF_Rect inner = field->InnerRect();
    const int lineHeight = PF_App::gRegularFont->LineToLineHeight();
    // Halfway down the second line, well clear of the first.
    const int secondLine = inner.top + lineHeight + lineHeight / 2;
    // In this text a and b are at 0 and 1, the break at 2, c and d at 3 and 4, and the end at 5. A
    // point right of the first line gives 2, before its break; 3 would put the caret on the line
    // below the click.
    EXPECT_EQ(field->FindPos(PF_Point(inner.left - 5, inner.top + 2)), 0);
    EXPECT_EQ(field->FindPos(PF_Point(inner.right, inner.top + 2)), 2);
    EXPECT_EQ(field->FindPos(PF_Point(inner.left - 5, secondLine)), 3);
    EXPECT_EQ(field->FindPos(PF_Point(inner.right, secondLine)), 5);
    EXPECT_EQ(field->FindPos(PF_Point(inner.left, inner.top + 10 * lineHeight)), 5) << "below every line";

    // The caret blinks on the second line, after "cd".
    field->RedrawWidget();
    const int caretX = inner.left + PF_App::gRegularFont->StringWidth("cd", false);
    EXPECT_EQ(PixelOf(field, caretX, inner.top + lineHeight + 2), Opaque(PF_ColorOps::EditableText));
    EXPECT_EQ(PixelOf(field, caretX, inner.top + 2), Opaque(PF_ColorOps::TextBackground));
    // A selection over the break highlights the rest of the first line to the edge.
    field->OnKeyDown('a', kCommand, 'a');
    EXPECT_EQ(PixelOf(field, inner.right - 1, inner.top + 1), Opaque(PF_ColorOps::TextHighlight));
    // The selection ends after the last letter of the second line, so its right edge keeps the
    // plain background.
    EXPECT_EQ(PixelOf(field, inner.right - 1, inner.top + lineHeight + 1), Opaque(PF_ColorOps::TextBackground));
}

TEST_F(PF_TextControlTest, TheTextShadowFollowsTheSettingAndGoesWhenDisabled)
{
    // Each label on clean background of its own.
    auto inkOf = [this](int blur, int y) {
        // Draws a label with the given blur and counts the pixels that differ from its corner,
        // first enabled and then disabled. Returns both counts.
        PF_TextControlConfig config;
        config.fText = "Shadow";
        config.fEditable = false;
        config.fTextBlur = blur;
        config.fTextBlurOpacity = 255;
        auto* label = Add(new PF_TextControl(config, FOLLOW_LEFT | FOLLOW_TOP), 10, y);
        // The corner stands for the background, so it must be clear of both glyphs and shadow.
        const PF_TestPixel background = PixelOf(label, 0, 0);
        int changed = 0;
        for (int y = 0; y < label->Height(); ++y) {
            for (int x = 0; x < label->Width(); ++x)
                changed += PixelOf(label, x, y) == background ? 0 : 1;
        }
        label->Enable(false);
        int disabledChanged = 0;
        for (int y = 0; y < label->Height(); ++y) {
            for (int x = 0; x < label->Width(); ++x)
                disabledChanged += PixelOf(label, x, y) == background ? 0 : 1;
        }
        // The label is gone before the next one is drawn, so the two counts do not mix.
        fPanel->RemoveChild(label);
        delete label;
        return std::make_pair(changed, disabledChanged);
    };
    // -1 turns the shadow off. Text, colour and size are otherwise the same, so the difference in
    // count comes from the shadow alone.
    const auto plain = inkOf(-1, 30);
    const auto shadowed = inkOf(3, 70);
    EXPECT_GT(plain.first, 0);
    EXPECT_GT(shadowed.first, plain.first) << "the shadow reaches past the glyphs";
    EXPECT_EQ(shadowed.second, plain.second) << "a disabled field draws no shadow";
}

TEST_F(PF_TextControlTest, UnderAJapaneseInterfaceTextFieldsLeaveReturnToTheInputMethod)
{
    // The application finds its strings under the test's own resource folder, so the file has to
    // be written before they are loaded.
    std::filesystem::create_directories(At("resources") + "/Strings");
    WriteFile("resources/Strings/Strings.JA.txt", "/Strings/Locale=JA\n");
    PF_App app("Zavo", nullptr, false);
    // The Japanese interface matters for the single-line text kinds. A number field keeps Return
    // for its commit and a multi-line one for its line break.
    const struct {
        const char* locale;
        unsigned int type;
        bool ignores;
    } cases[] = {
        {"EN", PF_TextControl::FIELD_TEXT, false},     {"JA", PF_TextControl::FIELD_TEXT, true},
        {"JA", PF_TextControl::FIELD_PASSWORD, true},  {"JA", PF_TextControl::FIELD_INT, false},
        {"JA", PF_TextControl::FIELD_MULTILINE, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + std::to_string(c.type));
        // The preference names the language and loading the strings puts it into effect, in that
        // order; the field is made after both.
        app.fPrefs.Set("Locale", c.locale);
        app.LoadAppStrings();
        EXPECT_EQ(Field(c.type, "")->IgnoreReturnKey(), c.ignores);
    }
}

// The pointer over a number field shows the resize cursor of its drag
// stepping, and the I-beam while it is being typed in; an editable field
// without a box shows the I-beam only while focused.
TEST_F(PF_TextControlTest, TheCursorShowsHowTheFieldIsEdited)
{
    // The cursors the application makes at start-up, for this test only; they
    // outlive the fields, which hold them until the window goes.
    static PF_Cursor iBeam("pf_guibase/ibeam_cursor", 7, 7);
    static PF_Cursor resize("curs_hresize", 7, 7);
    // Saves both global cursors, installs the test's own and puts the old ones back when the scope
    // ends, also when an assertion leaves the test early. The member initialisers run before the
    // constructor's body, so they still see the old pointers.
    struct Installed {
        PF_Cursor* const savedIBeam = PF_Cursor::iBeamCursor;
        PF_Cursor* const savedNumber = PF_TextControl::gNumberFieldCursor;
        Installed(PF_Cursor* i, PF_Cursor* n)
        {
            PF_Cursor::iBeamCursor = i;
            PF_TextControl::gNumberFieldCursor = n;
        }
        ~Installed()
        {
            PF_Cursor::iBeamCursor = savedIBeam;
            PF_TextControl::gNumberFieldCursor = savedNumber;
        }
    } installed(&iBeam, &resize);
    // Editable but without a box, the kind that has no cursor of its own at rest.
    PF_TextControlConfig boxless;
    boxless.fText = "name";
    boxless.fBordered = false;
    // Built after the cursors are installed, because the first check looks at the cursor a field
    // has as made.
    const struct {
        const char* name;
        PF_TextControl* field;
        PF_Cursor* unfocused;
    } cases[] = {
        {"number", Field(PF_TextControl::FIELD_FLOAT, "1.5"), &resize},
        {"text", Field(PF_TextControl::FIELD_TEXT, "abc"), &iBeam},
        {"boxless text", Add(new PF_TextControl(boxless, FOLLOW_LEFT | FOLLOW_TOP), 10, 60), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.field->Cursor(), c.unfocused) << "as made";
        // Focuses without a pointer, so the cursor change follows from the focus and not from a
        // click.
        fLayer->FocusFromKeyboard(c.field);
        ASSERT_TRUE(c.field->HasFocus());
        EXPECT_EQ(c.field->Cursor(), &iBeam);
        // Taking the focus away must undo the I-beam, or a number field would no longer show that
        // it can be dragged.
        fLayer->SetFocus(nullptr);
        EXPECT_EQ(c.field->Cursor(), c.unfocused);
    }
    // A time code is typed like a text; a frame number is dragged like a number.
    PF_TextControl* time = Field(PF_TextControl::FIELD_TIMECODE, "25");
    EXPECT_EQ(time->Cursor(), &resize);
    // The cursor follows the text as it changes, with no new focus: with colons the value cannot
    // be stepped, as the wheel test shows too, while a plain frame number can.
    time->SetValue("00:01:02:03", true, true);
    EXPECT_EQ(time->Cursor(), &iBeam);
    time->SetValue("26", true, true);
    EXPECT_EQ(time->Cursor(), &resize);
}
