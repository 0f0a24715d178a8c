// Text fields edited natively on the offscreen platform: the toolkit's editor
// over the field, commits on a click elsewhere and on Return, the keys handed
// to the window, multi-line breaks, passwords and constant messages.
#include "pf_textcontrol.h"

#include "pf_controls_fixture.h"
#include "pf_font.h"
#include "pf_keys.h"
#include "pf_nativetextfield_qt.h"
#include "pf_scrollingview.h"
#include "pf_textclipboard_qt.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPlainTextEdit>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace {

// A layer that logs the keys reaching it and the messages climbing to it.
class KeyLoggingLayer : public PF_LoggingLayer {
public:
    KeyLoggingLayer() : PF_LoggingLayer(400, 200) {}
    void OnKeyDown(int key, unsigned int modifiers, int plainKey) override
    {
        fKeys.push_back(key);
        if (fOnKey)
            fOnKey();
        PF_Layer::OnKeyDown(key, modifiers, plainKey);
    }
    bool TabAdvance() override { return fTabAdvances; }
    std::vector<int> fKeys;
    bool fTabAdvances = false;  // as a dialog's layer, Tab moves the focus
    std::function<void()> fOnKey;  // what the window does with a key, like a panel closing on Return
};

class PF_NativeTextFieldTest : public PF_QtApplicationTest {
protected:
    void SetUp() override
    {
        PF_QtApplicationTest::SetUp();
        fFonts = std::make_unique<PF_PinnedInterfaceFonts>();
        fWindow = std::make_unique<PF_Wnd>("fields", PF_Rect(100, 100, 499, 299), false, 1, nullptr);
        fLayer = new KeyLoggingLayer;
        fPanel = new PF_View(FOLLOW_LEFT | FOLLOW_TOP);
        fPanel->SetShape(400, 200);
        fLayer->AddChild(fPanel);
        fWindow->AddLayer(fLayer);
        fWindow->Show();
        ProcessEvents();
    }
    void TearDown() override
    {
        fWindow.reset();
        fFonts.reset();
        PF_QtApplicationTest::TearDown();
    }
    PF_TextControl* Field(unsigned int type, const char* text)
    {
        auto* field = new PF_TextControl(150, text, 40, type, FOLLOW_LEFT | FOLLOW_TOP);
        fPanel->AddChild(field);
        field->MoveTo(20, 20);
        field->InitBackground();
        return field;
    }
    void ClickAt(PF_Point where)
    {
        fWindow->OnMouseDown(where, 1, 0, nullptr);
        fWindow->OnMouseUp(where, 1, 0, nullptr);
    }
    static QWidget* Editor(PF_TextControl* field)
    {
        return field->NativeField() ? static_cast<QWidget*>(field->NativeField()->Widget()) : nullptr;
    }
    static void TypeInto(QWidget* editor, const char* text)
    {
        for (const char* c = text; *c; ++c)
            Key(editor, Qt::Key_A + (*c - 'a'), Qt::NoModifier, QString(QChar(*c)));
    }

    std::unique_ptr<PF_PinnedInterfaceFonts> fFonts;
    std::unique_ptr<PF_Wnd> fWindow;
    KeyLoggingLayer* fLayer = nullptr;  // owned by the window
    PF_View* fPanel = nullptr;          // owned by the layer
};

}  // namespace

TEST_F(PF_NativeTextFieldTest, AClickGivesAnEditorWithEverythingSelectedAndAClickElsewhereCommitsOnce)
{
    PF_TextControl* field = Field(PF_TextControl::FIELD_TEXT, "start");
    ClickAt(PF_Point(30, 25));
    auto* editor = qobject_cast<QLineEdit*>(Editor(field));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->parentWidget(), static_cast<QWidget*>(fWindow->fSystemWindow));
    EXPECT_EQ(editor->selectedText(), QStringLiteral("start"));
    EXPECT_EQ(gFocusedNativeTextControl, field);
    TypeInto(editor, "abc");
    EXPECT_TRUE(fLayer->fCodes.empty()) << "typing is no commit";
    ClickAt(PF_Point(300, 150));
    EXPECT_EQ(field->NativeField(), nullptr);
    EXPECT_STREQ(field->Value(), "abc");
    EXPECT_EQ(fLayer->fCodes, std::vector<int>({40}));
    EXPECT_EQ(gFocusedNativeTextControl, nullptr);
    ClickAt(PF_Point(30, 25));
    ClickAt(PF_Point(300, 150));
    EXPECT_EQ(fLayer->fCodes.size(), 1u) << "an untouched field commits nothing";
}

// The editor holds a text of any length: a long one passing through it comes
// back whole, and an edit of it is committed whole.
TEST_F(PF_NativeTextFieldTest, ALongTextComesBackWholeFromItsEditor)
{
    const std::string longText(40000, 'x');
    PF_TextControl* field = Field(PF_TextControl::FIELD_TEXT, longText.c_str());
    ClickAt(PF_Point(30, 25));
    auto* editor = qobject_cast<QLineEdit*>(Editor(field));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text().size(), 40000);
    ClickAt(PF_Point(300, 150));
    EXPECT_EQ(std::string(field->Value()), longText);
    EXPECT_TRUE(fLayer->fCodes.empty()) << "an untouched long text commits nothing";
    ClickAt(PF_Point(30, 25));
    editor = qobject_cast<QLineEdit*>(Editor(field));
    ASSERT_NE(editor, nullptr);
    editor->end(false);
    TypeInto(editor, "ab");
    ClickAt(PF_Point(300, 150));
    EXPECT_EQ(std::string(field->Value()), longText + "ab");
    EXPECT_EQ(fLayer->fCodes, std::vector<int>({40}));
}

// A panel rebuilt on the field's message deletes the very field whose edit
// ended: the editor goes with it, and the window goes on.
TEST_F(PF_NativeTextFieldTest, AFieldDeletedByTheHandlerOfItsCommitTakesItsEditorAlong)
{
    struct Deleting : PF_Handler {
        using PF_Handler::SendMessage;
        void SendMessage(int what) override
        {
            fCodes.push_back(what);
            if (fField) {
                fField->Parent()->RemoveChild(fField);
                delete fField;
                fField = nullptr;
            }
        }
        PF_TextControl* fField = nullptr;
        std::vector<int> fCodes;
    };
    Deleting panel;
    PF_TextControl* field = Field(PF_TextControl::FIELD_TEXT, "start");
    field->fMessageTarget = &panel;
    panel.fField = field;
    ClickAt(PF_Point(30, 25));
    QPointer<QWidget> editor = Editor(field);
    ASSERT_NE(editor, nullptr);
    TypeInto(editor, "abc");
    ClickAt(PF_Point(300, 150));
    EXPECT_EQ(panel.fCodes, std::vector<int>({40}));
    EXPECT_EQ(panel.fField, nullptr);
    EXPECT_EQ(gFocusedTextControl, nullptr);
    EXPECT_EQ(gFocusedNativeTextControl, nullptr);
    EXPECT_TRUE(editor.isNull() || !editor->isVisible()) << "no editor stays behind";
    ClickAt(PF_Point(300, 150));
}

// Taking the editor's text in tells the field's observers, and a table's data
// source may rebuild its rows on it: the commit of a deleted field ends there.
TEST_F(PF_NativeTextFieldTest, AFieldDeletedByAnObserverOfTheTextTakenInSendsNothing)
{
    PF_TextControl* field = Field(PF_TextControl::FIELD_TEXT, "start");
    ClickAt(PF_Point(30, 25));
    QPointer<QWidget> editor = Editor(field);
    ASSERT_NE(editor, nullptr);
    TypeInto(editor, "abc");
    PF_ViewDeletingObserver source(field);
    ClickAt(PF_Point(300, 150));
    EXPECT_TRUE(source.Deleted());
    EXPECT_TRUE(fLayer->fCodes.empty());
    EXPECT_EQ(gFocusedTextControl, nullptr);
    EXPECT_EQ(gFocusedNativeTextControl, nullptr);
    EXPECT_TRUE(editor.isNull() || !editor->isVisible()) << "no editor stays behind";
    ClickAt(PF_Point(300, 150));
}

// Reading the number takes the editor's text in first, and the source that
// observes the field may rebuild its rows on it: a deleted field reads 0.
TEST_F(PF_NativeTextFieldTest, AFieldDeletedByAnObserverAsItsNumberIsReadReadsNothingOfItself)
{
    PF_TextControl* field = Field(PF_TextControl::FIELD_TEXT, "start");
    ClickAt(PF_Point(30, 25));
    ASSERT_NE(field->NativeField(), nullptr);
    field->NativeField()->SetText("12.5");
    PF_ViewDeletingObserver source(field);
    EXPECT_EQ(field->FloatValue(), 0.0f);
    EXPECT_TRUE(source.Deleted());
    EXPECT_TRUE(fLayer->fCodes.empty());
    ClickAt(PF_Point(300, 150));
}

// A name from an old document or a file name need not be UTF-8, and a note
// typed in place breaks its lines with carriage returns; the editor shows
// both its own way, which an untouched field must not commit.
TEST_F(PF_NativeTextFieldTest, AnUntouchedFieldCommitsNothingTheEditorShowsItsOwnWay)
{
    const struct {
        unsigned int type;
        const char* text;
    } cases[] = {{PF_TextControl::FIELD_TEXT, "Caf\xe9"}, {PF_TextControl::FIELD_MULTILINE, "one\rtwo"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        PF_TextControl* field = Field(c.type, c.text);
        ClickAt(PF_Point(30, 25));
        ASSERT_NE(Editor(field), nullptr);
        ClickAt(PF_Point(300, 150));
        EXPECT_TRUE(fLayer->fCodes.empty());
        EXPECT_STREQ(field->Value(), c.text);
        fPanel->RemoveChild(field);
        delete field;
    }
}

// Focusing the field that is being edited again selects the whole text
// again, as a dialog that puts the focus back on a refused entry expects.
TEST_F(PF_NativeTextFieldTest, FocusingTheEditedFieldAgainSelectsItsWholeText)
{
    PF_TextControl* field = Field(PF_TextControl::FIELD_TEXT, "start");
    ClickAt(PF_Point(30, 25));
    auto* editor = qobject_cast<QLineEdit*>(Editor(field));
    ASSERT_NE(editor, nullptr);
    TypeInto(editor, "abc");
    ASSERT_TRUE(editor->selectedText().isEmpty());
    field->OnFocus(true);
    EXPECT_EQ(Editor(field), editor) << "the same editor stays";
    EXPECT_EQ(editor->selectedText(), QStringLiteral("abc"));
    EXPECT_EQ(gFocusedNativeTextControl, field);
}

// A field whose layer has left the window loses its editor with the focus,
// and what was typed is committed; no editor stays behind on the window.
TEST_F(PF_NativeTextFieldTest, AFieldOutOfItsWindowLosesItsEditorWithTheFocus)
{
    PF_TextControl* field = Field(PF_TextControl::FIELD_TEXT, "start");
    ClickAt(PF_Point(30, 25));
    QPointer<QLineEdit> editor = qobject_cast<QLineEdit*>(Editor(field));
    ASSERT_NE(editor, nullptr);
    TypeInto(editor, "abc");
    fWindow->RemoveLayer(fLayer);
    fLayer->SetFocus(nullptr);
    EXPECT_EQ(field->NativeField(), nullptr);
    EXPECT_TRUE(editor.isNull() || !editor->isVisible());
    EXPECT_STREQ(field->Value(), "abc");
    EXPECT_EQ(fLayer->fCodes, std::vector<int>({40}));
    EXPECT_EQ(gFocusedTextControl, nullptr);
    EXPECT_EQ(gFocusedNativeTextControl, nullptr);
    fWindow->AddLayer(fLayer);  // the window owns it again
}

TEST_F(PF_NativeTextFieldTest, ReturnAndEscapeReachTheWindowAndReturnCommits)
{
    PF_TextControl* field = Field(PF_TextControl::FIELD_TEXT, "");
    ClickAt(PF_Point(30, 25));
    QWidget* editor = Editor(field);
    ASSERT_NE(editor, nullptr);
    TypeInto(editor, "xy");
    Key(editor, Qt::Key_Return);
    EXPECT_EQ(fLayer->fKeys, std::vector<int>({-1}));
    EXPECT_EQ(fLayer->fCodes, std::vector<int>({40}));
    Key(editor, Qt::Key_Escape);
    EXPECT_EQ(fLayer->fKeys, std::vector<int>({-1, -2}));
    EXPECT_STREQ(field->Value(), "xy");
}

TEST_F(PF_NativeTextFieldTest, AReturnThatClosesTheFieldsPanelLeavesTheGoneFieldAlone)
{
    PF_TextControl* field = Field(PF_TextControl::FIELD_TEXT, "");
    ClickAt(PF_Point(30, 25));
    QPointer<QWidget> editor = Editor(field);
    ASSERT_NE(editor, nullptr);
    TypeInto(editor, "xy");
    fLayer->fOnKey = [&] {
        fPanel->RemoveChild(field);
        delete std::exchange(field, nullptr);
    };
    Key(editor, Qt::Key_Return);
    EXPECT_EQ(fLayer->fKeys, std::vector<int>({-1}));
    EXPECT_EQ(fLayer->fCodes, std::vector<int>({40}));  // committed once, as its edit ended
    EXPECT_TRUE(!editor || editor->isHidden());
}

namespace {

// A panel of its own that closes when Return reaches it, as a pop-up dialog
// does; it tells when it goes.
class ClosingOnReturnLayer : public PF_LoggingLayer {
public:
    struct Outcome {
        bool fGone = false;
        bool fGoneWhileHandlingTheKey = false;
    };
    explicit ClosingOnReturnLayer(Outcome& outcome) : PF_LoggingLayer(300, 100), fOutcome(&outcome) {}
    ~ClosingOnReturnLayer() override { fOutcome->fGone = true; }
    void OnKeyDown(int key, unsigned int, int) override
    {
        if (key != PF_Key::Return)
            return;
        Outcome* outcome = fOutcome;  // this layer may be gone after the close
        Window()->CloseWhenIdle();
        outcome->fGoneWhileHandlingTheKey = outcome->fGone;
    }

private:
    Outcome* fOutcome;
};

}  // namespace

TEST_F(PF_NativeTextFieldTest, APanelClosedByReturnInItsFieldClosesOnceTheKeyIsHandled)
{
    ClosingOnReturnLayer::Outcome outcome;
    auto* panel = new PF_Wnd("panel", PF_Rect(150, 150, 449, 249), false, 1, nullptr);  // deletes itself on close
    auto* layer = new ClosingOnReturnLayer(outcome);
    auto* field = new PF_TextControl(150, "", 40, PF_TextControl::FIELD_TEXT, FOLLOW_LEFT | FOLLOW_TOP);
    layer->AddChild(field);
    field->MoveTo(20, 20);
    panel->AddLayer(layer);
    panel->Show();
    ProcessEvents();
    field->InitBackground();
    panel->OnMouseDown(PF_Point(30, 25), 1, 0, nullptr);
    panel->OnMouseUp(PF_Point(30, 25), 1, 0, nullptr);
    QPointer<QWidget> editor = Editor(field);
    ASSERT_NE(editor, nullptr);
    TypeInto(editor, "ok");
    Key(editor, Qt::Key_Return);
    EXPECT_FALSE(outcome.fGoneWhileHandlingTheKey);
    ProcessEvents();
    EXPECT_TRUE(outcome.fGone);
    EXPECT_EQ(gFocusedTextControl, nullptr);
    EXPECT_EQ(gFocusedNativeTextControl, nullptr);
}

TEST_F(PF_NativeTextFieldTest, AMultiLineFieldTakesReturnAsALineBreak)
{
    PF_TextControl* field = Field(PF_TextControl::FIELD_MULTILINE, "");
    ClickAt(PF_Point(30, 25));
    auto* editor = qobject_cast<QPlainTextEdit*>(Editor(field));
    ASSERT_NE(editor, nullptr);
    TypeInto(editor, "a");
    Key(editor, Qt::Key_Return);
    TypeInto(editor, "b");
    EXPECT_TRUE(fLayer->fKeys.empty());
    EXPECT_STREQ(field->Value(), "a\nb");
    // Shift+Return breaks the line the same way.
    Key(editor, Qt::Key_Return, Qt::ShiftModifier);
    TypeInto(editor, "c");
    EXPECT_TRUE(fLayer->fKeys.empty());
    EXPECT_STREQ(field->Value(), "a\nb\nc");
}

// A multi-line text edited in one place keeps its no-break spaces and line
// separators elsewhere, as it keeps its line feeds.
TEST_F(PF_NativeTextFieldTest, AMultiLineEditKeepsTheSpecialSpacesAndSeparatorsOfTheText)
{
    const char* const text = "100\xC2\xA0km\nline\xE2\x80\xA8" "break";
    PF_TextControl* field = Field(PF_TextControl::FIELD_MULTILINE, text);
    ClickAt(PF_Point(30, 25));
    auto* editor = qobject_cast<QPlainTextEdit*>(Editor(field));
    ASSERT_NE(editor, nullptr);
    editor->moveCursor(QTextCursor::End);
    TypeInto(editor, "s");
    ClickAt(PF_Point(300, 150));
    EXPECT_EQ(std::string(field->Value()), std::string(text) + "s");
    EXPECT_EQ(fLayer->fCodes, std::vector<int>({40}));
}

// Ctrl+Z undoes the typing in the editor; with nothing there to undo it is the
// window's, where the document's Undo has it.
TEST_F(PF_NativeTextFieldTest, CtrlZUndoesTheTypingElseReachesTheWindow)
{
    struct Case {
        unsigned int type;
        const char* typed;
        bool reachesWindow;
    };
    for (const Case& c : {Case {PF_TextControl::FIELD_TEXT, "", true}, Case {PF_TextControl::FIELD_TEXT, "ab", false},
                          Case {PF_TextControl::FIELD_MULTILINE, "", true},
                          Case {PF_TextControl::FIELD_MULTILINE, "ab", false}}) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " typed '" << c.typed << "'");
        PF_TextControl* field = Field(c.type, "start");
        ClickAt(PF_Point(30, 25));
        QWidget* editor = Editor(field);
        ASSERT_NE(editor, nullptr);
        TypeInto(editor, c.typed);
        fLayer->fKeys.clear();
        Key(editor, Qt::Key_Z, Qt::ControlModifier, QStringLiteral("\x1a"));
        EXPECT_EQ(fLayer->fKeys.size(), c.reachesWindow ? 1u : 0u);
        if (!c.reachesWindow) {
            EXPECT_STRNE(field->Value(), c.typed) << "the typing is undone";
        }
        ClickAt(PF_Point(300, 150));
        fPanel->RemoveChild(field);
        delete field;
    }
}

// Ctrl with any other letter is a menu's key: it reaches the window and
// leaves the text as it was, whatever the editor's own bindings of it are
// (Ctrl+Y redoes here, Ctrl+U and Ctrl+K delete on X11 desktops). Ctrl+Shift+Z
// redoes in the editor only when there is something to redo.
TEST_F(PF_NativeTextFieldTest, CtrlWithALetterOfAMenuReachesTheWindowAndLeavesTheText)
{
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool undoFirst;  // Ctrl+Z in the editor before the key
        bool reachesWindow;
    };
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier, ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    const Case cases[] = {
        {Qt::Key_Y, ctrl, false, true},      {Qt::Key_U, ctrl, false, true}, {Qt::Key_K, ctrl, false, true},
        {Qt::Key_D, ctrl, false, true},      {Qt::Key_E, ctrlShift, false, true},
        {Qt::Key_Z, ctrlShift, false, true}, {Qt::Key_Z, ctrlShift, true, false},
    };
    for (const unsigned int type : {PF_TextControl::FIELD_TEXT, PF_TextControl::FIELD_MULTILINE}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "type " << type << " key " << c.key << " undo first " << c.undoFirst);
            PF_TextControl* field = Field(type, "start");
            ClickAt(PF_Point(30, 25));
            QWidget* editor = Editor(field);
            ASSERT_NE(editor, nullptr);
            TypeInto(editor, "abcd");
            if (auto* line = qobject_cast<QLineEdit*>(editor))
                line->setCursorPosition(2);
            if (c.undoFirst)
                Key(editor, Qt::Key_Z, Qt::ControlModifier, QStringLiteral("\x1a"));
            const std::string before = field->Value();
            fLayer->fKeys.clear();
            Key(editor, c.key, c.modifiers);
            EXPECT_EQ(fLayer->fKeys.size(), c.reachesWindow ? 1u : 0u);
            if (c.reachesWindow) {
                EXPECT_EQ(field->Value(), before);
            } else {
                EXPECT_STREQ(field->Value(), "abcd") << "the typing is redone";
            }
            ClickAt(PF_Point(300, 150));
            fPanel->RemoveChild(field);
            delete field;
        }
    }
}

// A password commits only when its editing ends, not on Return.
TEST_F(PF_NativeTextFieldTest, APasswordIsEchoedAsBulletsAndCommitsWhenItsEditingEnds)
{
    PF_TextControl* field = Field(PF_TextControl::FIELD_PASSWORD, "secret");
    ClickAt(PF_Point(30, 25));
    auto* editor = qobject_cast<QLineEdit*>(Editor(field));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->echoMode(), QLineEdit::Password);
    TypeInto(editor, "xy");
    Key(editor, Qt::Key_Return);
    EXPECT_EQ(fLayer->fKeys, std::vector<int>({-1})) << "the window still has Return";
    EXPECT_TRUE(fLayer->fCodes.empty());
    ClickAt(PF_Point(300, 150));
    EXPECT_EQ(fLayer->fCodes, std::vector<int>({40}));
    EXPECT_STREQ(field->Value(), "xy");
}

// A password never reaches the clipboard, so a cut of it would only lose
// it: the desktop's keys and the Edit menu's Cut leave it as it is.
TEST_F(PF_NativeTextFieldTest, ACutOfAPasswordLeavesIt)
{
    PF_TextControl* field = Field(PF_TextControl::FIELD_PASSWORD, "secret");
    ClickAt(PF_Point(30, 25));
    auto* editor = qobject_cast<QLineEdit*>(Editor(field));
    ASSERT_NE(editor, nullptr);
    PFi_SetClipboardText("kept");
    Key(editor, Qt::Key_X, Qt::ControlModifier);
    EXPECT_STREQ(field->Value(), "secret");
    editor->selectAll();
    field->OnKeyDown('x', PF_Modifier::Command, 'x');  // the Edit menu's Cut
    EXPECT_STREQ(field->Value(), "secret");
    EXPECT_STREQ(PFi_ClipboardText().Buffer(), "kept");
}

TEST_F(PF_NativeTextFieldTest, ConstantMessagesComeAtMostOnceATenthOfASecond)
{
    PF_TextControl* field = Field(PF_TextControl::FIELD_TEXT, "");
    field->SetConstantMessages(true);
    ClickAt(PF_Point(30, 25));
    QWidget* editor = Editor(field);
    ASSERT_NE(editor, nullptr);
    TypeInto(editor, "a");
    Advance(0.05);
    EXPECT_TRUE(fLayer->fCodes.empty());
    TypeInto(editor, "b");
    Advance(0.06);
    EXPECT_EQ(fLayer->fCodes.size(), 1u);
    Advance(0.1);
    EXPECT_EQ(fLayer->fCodes.size(), 1u) << "nothing changed since";
    TypeInto(editor, "c");
    Advance(0.1);
    EXPECT_EQ(fLayer->fCodes.size(), 2u);
}

TEST_F(PF_NativeTextFieldTest, AFieldLeavingItsWindowWhileEditingLeavesNoTimerThere)
{
    PF_TextControl* field = Field(PF_TextControl::FIELD_TEXT, "");
    field->SetConstantMessages(true);
    ClickAt(PF_Point(30, 25));
    ASSERT_NE(Editor(field), nullptr);
    auto ticksInto = [&] {
        const std::vector<PF_WndTimer>& timers = fWindow->Timers();
        return std::any_of(timers.begin(), timers.end(), [&](const PF_WndTimer& t) { return t.fHandler == field; });
    };
    ASSERT_TRUE(ticksInto());
    fWindow->RemoveLayer(fLayer);
    EXPECT_FALSE(ticksInto()) << "the field may be deleted while out of the window";
    fLayer->SetFocus(nullptr);
    fWindow->AddLayer(fLayer);  // the window owns it again
}

TEST_F(PF_NativeTextFieldTest, TheEditEndsAndCommitsWhenItsWindowIsDeactivated)
{
    PF_TextControl* field = Field(PF_TextControl::FIELD_TEXT, "");
    ClickAt(PF_Point(30, 25));
    QWidget* editor = Editor(field);
    ASSERT_NE(editor, nullptr);
    TypeInto(editor, "abc");
    PF_Wnd other;
    other.OnDeactivateWindow();
    EXPECT_NE(field->NativeField(), nullptr) << "another window's deactivation is not ours";
    fWindow->OnActivateWindow();
    EXPECT_NE(field->NativeField(), nullptr);
    fWindow->OnDeactivateWindow();
    EXPECT_EQ(field->NativeField(), nullptr);
    EXPECT_FALSE(field->HasFocus());
    EXPECT_EQ(gFocusedTextControl, nullptr);
    EXPECT_EQ(fLayer->fCodes, std::vector<int>({40}));
    EXPECT_STREQ(field->Value(), "abc");
    fWindow->OnDeactivateWindow();
    EXPECT_EQ(fLayer->fCodes.size(), 1u) << "an unfocused field ignores it";
}

// The poll ticks and the window's deactivation are the field's own: its
// message target gets the field's message from both, and nothing else.
TEST_F(PF_NativeTextFieldTest, AMessageTargetGetsTheFieldsMessageAndNothingElse)
{
    PF_MessageLog target;
    PF_TextControl* field = Field(PF_TextControl::FIELD_TEXT, "");
    field->fMessageTarget = &target;
    field->SetConstantMessages(true);
    ClickAt(PF_Point(30, 25));
    QWidget* editor = Editor(field);
    ASSERT_NE(editor, nullptr);
    TypeInto(editor, "ab");
    Advance(0.11);
    EXPECT_EQ(target.fCodes, std::vector<int>({40})) << "a poll tick commits";
    TypeInto(editor, "c");
    fWindow->OnDeactivateWindow();
    EXPECT_EQ(field->NativeField(), nullptr) << "the deactivation ends the edit";
    EXPECT_EQ(target.fCodes, std::vector<int>({40, 40}));
    EXPECT_STREQ(field->Value(), "abc");
    EXPECT_TRUE(fLayer->fCodes.empty());
    field->fMessageTarget = nullptr;
}

TEST_F(PF_NativeTextFieldTest, AReadOnlySelectableFieldCopiesButRefusesAPaste)
{
    ASSERT_TRUE(PF_Font::InitFreeType());
    std::unique_ptr<PF_Font> system(PF_Font::GetNativeFont("DejaVu Sans", 10, PF_Font::kStylePlain, false));
    ASSERT_NE(system, nullptr) << "the DejaVu fonts are needed";
    PF_TextControlConfig config;
    config.fText = "copy me";
    config.fEditable = false;
    config.fSelectable = true;
    config.fFont = system.get();
    auto* field = new PF_TextControl(config, FOLLOW_LEFT | FOLLOW_TOP);
    fPanel->AddChild(field);
    field->MoveTo(20, 20);
    field->InitBackground();
    ClickAt(PF_Point(25, 25));
    auto* editor = qobject_cast<QLineEdit*>(Editor(field));
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isReadOnly());
    EXPECT_TRUE(editor->selectedText().isEmpty()) << "only an editable field selects everything";
    editor->selectAll();
    Key(editor, Qt::Key_C, Qt::ControlModifier);
    EXPECT_STREQ(PFi_ClipboardText().Buffer(), "copy me");
    PFi_SetClipboardText("pasted");
    Key(editor, Qt::Key_V, Qt::ControlModifier);
    EXPECT_STREQ(field->Value(), "copy me");
    Key(editor, Qt::Key_X, Qt::ControlModifier);
    EXPECT_STREQ(PFi_ClipboardText().Buffer(), "copy me") << "cut copies what it may not remove";
    EXPECT_STREQ(field->Value(), "copy me");
    PFi_SetClipboardText("pasted");
    field->OnKeyDown('v', PF_Modifier::Command, 'v');  // the Edit menu's Paste
    EXPECT_STREQ(field->Value(), "copy me");
    ClickAt(PF_Point(300, 150));
    EXPECT_TRUE(fLayer->fCodes.empty());
}

// The editor that selects a read-only text shows system fonts only.
TEST_F(PF_NativeTextFieldTest, AReadOnlyTextInABuiltInFontCannotBeSelected)
{
    PF_TextControlConfig config;
    config.fText = "copy me";
    config.fEditable = false;
    config.fSelectable = true;
    auto* field = new PF_TextControl(config, FOLLOW_LEFT | FOLLOW_TOP);
    fPanel->AddChild(field);
    field->MoveTo(20, 20);
    field->InitBackground();
    ClickAt(PF_Point(25, 25));
    EXPECT_EQ(Editor(field), nullptr);
    EXPECT_FALSE(field->HasFocus());
}

TEST_F(PF_NativeTextFieldTest, AMultiLineFieldCanBeEditedOnOneLine)
{
    PF_TextControl* field = Field(PF_TextControl::FIELD_MULTILINE, "one");
    field->SetSingleLineNative(true);
    ClickAt(PF_Point(30, 25));
    EXPECT_NE(qobject_cast<QLineEdit*>(Editor(field)), nullptr);

    // A table's rows are copies of its column's field.
    auto* copy = static_cast<PF_TextControl*>(field->Clone());
    fPanel->AddChild(copy);
    copy->MoveTo(20, 60);
    copy->InitBackground();
    ClickAt(PF_Point(30, 65));
    EXPECT_NE(qobject_cast<QLineEdit*>(Editor(copy)), nullptr) << "a copy is edited on one line too";
}

namespace {

// A view that a field takes for its table.
class FakeTable : public PF_View {
public:
    FakeTable() : PF_View(FOLLOW_LEFT | FOLLOW_TOP) {}
    bool IsSubClassOf(const char* name) const override
    {
        return (name && std::string(name) == "PF_Table") || PF_View::IsSubClassOf(name);
    }
};

}  // namespace

TEST_F(PF_NativeTextFieldTest, InASelectedTableRowTheEditorStaysTwoPixelsInsideTheTable)
{
    auto* table = new FakeTable;
    fPanel->AddChild(table);
    table->MoveTo(50, 10);
    table->SetShape(100, 60);
    for (const bool selectedRow : {false, true}) {
        SCOPED_TRACE(selectedRow);
        auto* field = new PF_TextControl(150, "cell", 40, PF_TextControl::FIELD_TEXT, FOLLOW_LEFT | FOLLOW_TOP);
        table->AddChild(field);
        field->MoveTo(-10, 10);  // sticks out on both sides
        field->SetIsTableSelItem(selectedRow);
        field->InitBackground();
        ClickAt(PF_Point(70, 25));
        QWidget* editor = Editor(field);
        ASSERT_NE(editor, nullptr);
        if (selectedRow) {
            EXPECT_EQ(editor->geometry().left(), 52);
            EXPECT_EQ(editor->geometry().right(), 147);
        } else {
            EXPECT_EQ(editor->geometry().left(), 40);
            EXPECT_EQ(editor->geometry().width(), field->Width());
        }
        ClickAt(PF_Point(300, 150));
        table->RemoveChild(field);
        delete field;
    }
}

TEST_F(PF_NativeTextFieldTest, AFieldPartlyScrolledOutOfSightTakesNoFocus)
{
    auto* scrolling = new PF_ScrollingView(200, 100, FOLLOW_LEFT | FOLLOW_TOP, PF_ScrollingView::kVerticalBar);
    fPanel->AddChild(scrolling);
    scrolling->MoveTo(10, 10);
    ASSERT_NE(scrolling->fClipView, nullptr);
    const PF_Rect clip = scrolling->fClipView->Frame();
    for (const bool cut : {true, false}) {
        SCOPED_TRACE(cut);
        auto* field = new PF_TextControl(80, "row", 40, PF_TextControl::FIELD_TEXT, FOLLOW_LEFT | FOLLOW_TOP);
        scrolling->fClipView->AddChild(field);
        // Cut off at the clip view's bottom edge, or well inside it.
        field->MoveTo(10, cut ? clip.bottom - clip.top - field->Height() / 2 : 10);
        field->InitBackground();
        const PF_Rect at = field->LayerFrame();
        ClickAt(PF_Point(at.left + 5, at.top + 3));
        EXPECT_EQ(field->NativeField() != nullptr, !cut);
        EXPECT_EQ(field->HasFocus(), !cut);
        ClickAt(PF_Point(300, 150));
        scrolling->fClipView->RemoveChild(field);
        delete field;
    }
}

// A field clicked while partly scrolled out of sight, then taken out of its
// panel as the panel rebuilds, leaves the layer no focus view: the next key
// reaches no deleted field.
TEST_F(PF_NativeTextFieldTest, ARefusingFieldTakenOutIsNoLongerTheFocusView)
{
    auto* scrolling = new PF_ScrollingView(200, 100, FOLLOW_LEFT | FOLLOW_TOP, PF_ScrollingView::kVerticalBar);
    fPanel->AddChild(scrolling);
    scrolling->MoveTo(10, 10);
    auto* field = new PF_TextControl(80, "row", 40, PF_TextControl::FIELD_TEXT, FOLLOW_LEFT | FOLLOW_TOP);
    scrolling->fClipView->AddChild(field);
    field->MoveTo(10, scrolling->fClipView->Height() - field->Height() / 2);
    field->InitBackground();
    const PF_Rect at = field->LayerFrame();
    ClickAt(PF_Point(at.left + 5, at.top + 3));
    ASSERT_FALSE(field->HasFocus());
    scrolling->fClipView->RemoveChild(field);
    delete field;
    EXPECT_EQ(fLayer->FocusView(), nullptr);
    fWindow->OnKeyDown('x', 0, 'x');
}

// Tab passes over a field that refuses the focus for being scrolled out of
// sight and goes on to the field after it, both ways.
TEST_F(PF_NativeTextFieldTest, TabPassesOverAFieldScrolledOutOfSight)
{
    fLayer->fTabAdvances = true;
    PF_TextControl* first = Field(PF_TextControl::FIELD_TEXT, "first");
    auto* scrolling = new PF_ScrollingView(200, 60, FOLLOW_LEFT | FOLLOW_TOP, PF_ScrollingView::kVerticalBar);
    fPanel->AddChild(scrolling);
    scrolling->MoveTo(10, 60);
    auto* hidden = new PF_TextControl(80, "hidden", 40, PF_TextControl::FIELD_TEXT, FOLLOW_LEFT | FOLLOW_TOP);
    scrolling->fClipView->AddChild(hidden);
    hidden->MoveTo(10, scrolling->fClipView->Height() - hidden->Height() / 2);
    PF_TextControl* last = Field(PF_TextControl::FIELD_TEXT, "last");
    last->MoveTo(20, 150);
    const struct {
        const char* name;
        PF_TextControl* from;
        int key;
        Qt::KeyboardModifiers modifiers;
        PF_TextControl* to;
    } kCases[] = {
        {"Tab", first, Qt::Key_Tab, Qt::NoModifier, last},
        {"Shift+Tab", last, Qt::Key_Backtab, Qt::ShiftModifier, first},
    };
    for (const auto& entry : kCases) {
        SCOPED_TRACE(entry.name);
        const PF_Rect at = entry.from->LayerFrame();
        ClickAt(PF_Point(at.left + 5, at.top + 3));
        ASSERT_NE(Editor(entry.from), nullptr);
        Key(Editor(entry.from), entry.key, entry.modifiers);
        ProcessEvents();
        EXPECT_EQ(gFocusedTextControl, entry.to);
        EXPECT_FALSE(hidden->HasFocus());
        EXPECT_EQ(hidden->NativeField(), nullptr);
        ClickAt(PF_Point(300, 150));
    }
}

// Keys typed once the edit has ended go to the window, not to the editor on
// its way out.
TEST_F(PF_NativeTextFieldTest, TheKeyboardGoesBackToTheWindowWhenTheEditEnds)
{
    auto* content = static_cast<QWidget*>(fWindow->fSystemWindow);
    content->activateWindow();
    ProcessEvents();
    PF_TextControl* field = Field(PF_TextControl::FIELD_TEXT, "start");
    ClickAt(PF_Point(30, 25));
    ASSERT_NE(Editor(field), nullptr);
    ASSERT_EQ(QApplication::focusWidget(), Editor(field));
    ClickAt(PF_Point(300, 150));
    ASSERT_EQ(field->NativeField(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), content);
}
