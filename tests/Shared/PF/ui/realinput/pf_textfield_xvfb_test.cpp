// Real input under a window manager: a click on a text field brings up the
// toolkit's editor, typed keys land in it and a click beside it commits once;
// a tool tip comes up without taking the focus from its window.
#include "pf_app.h"
#include "pf_font.h"
#include "pf_layer.h"
#include "pf_nativetextfield_qt.h"
#include "pf_qtapplication_fixture.h"
#include "pf_realinput.h"
#include "pf_textcontrol.h"
#include "pf_tooltip.h"

#include <QLineEdit>

namespace {

class MessageLayer : public PF_Layer {
public:
    MessageLayer(int width, int height) : PF_Layer(15) { SetShape(width, height); }
    void HandleMessage(PF_Message* message) override { fCodes.push_back(message->fWhat); }
    void OnKeyDown(int key, unsigned int modifiers, int plainKey) override
    {
        fKeys.push_back(key);
        PF_Layer::OnKeyDown(key, modifiers, plainKey);
    }
    std::vector<int> fCodes;
    std::vector<int> fKeys;  // the keys that reached the window
};

const PF_Rect kFieldsFrame(100, 100, 499, 299);

class PF_TextFieldXvfbTest : public PF_QtApplicationTest {
protected:
    void SetUp() override
    {
        PF_QtApplicationTest::SetUp();
        fFont.reset(PF_Font::CreateBuiltinFont(PF_BuiltinFont::kRegularSmall));
        fSavedFont = PF_App::gRegularFont;
        PF_App::gRegularFont = fFont.get();
    }
    void TearDown() override
    {
        PF_App::gRegularFont = fSavedFont;
        PF_QtApplicationTest::TearDown();
    }

    // A text field at (20, 20) in `parent` (a view or a layer), where
    // ClickIntoField clicks.
    template <class Parent>
    static PF_TextControl* AddField(Parent* parent)
    {
        auto* field = new PF_TextControl(150, "", 40, PF_TextControl::FIELD_TEXT, FOLLOW_LEFT | FOLLOW_TOP);
        parent->AddChild(field);
        field->MoveTo(20, 20);
        return field;
    }

    // Clicks into the field and gives back its editor once that has the
    // keyboard; null, with the step that failed reported, when it never does.
    static QLineEdit* ClickIntoField(PF_Wnd* window, PF_TextControl* field)
    {
        if (!ClickAt(Content(window)->mapToGlobal(QPoint(40, 28)))) {
            ADD_FAILURE() << "the click into the field did not go through";
            return nullptr;
        }
        if (!WaitFor([&] { return field->NativeField() != nullptr; })) {
            ADD_FAILURE() << "the field's editor did not come up";
            return nullptr;
        }
        auto* editor = static_cast<QLineEdit*>(field->NativeField()->Widget());
        if (!WaitFor([&] { return editor->hasFocus(); })) {
            ADD_FAILURE() << "the field's editor did not get the keyboard";
            return nullptr;
        }
        return editor;
    }

    static PF_Wnd* ShowWindow(const char* name, PF_Rect frame, PF_Layer* layer)
    {
        auto* window = new PF_Wnd(name, frame, false, 0, nullptr);
        window->AddLayer(layer);
        window->Show();
        return window;
    }

    static bool Type(const char* text) { return Xdotool({"type", "--delay", "20", text}); }

    std::unique_ptr<PF_Font> fFont;
    PF_Font* fSavedFont = nullptr;
};

}  // namespace

TEST_F(PF_TextFieldXvfbTest, TypedTextLandsInTheEditorAndAClickBesideCommitsOnce)
{
    auto* layer = new MessageLayer(400, 200);
    auto* panel = new PF_View(FOLLOW_LEFT | FOLLOW_TOP);
    panel->SetShape(400, 200);
    layer->AddChild(panel);
    auto* field = AddField(panel);
    auto* window = ShowWindow("fields", kFieldsFrame, layer);
    ASSERT_TRUE(WaitFor([&] { return Exposed(Content(window)); }));

    QLineEdit* editor = ClickIntoField(window, field);
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(Type("abc"));
    EXPECT_TRUE(WaitFor([&] { return editor->text() == QStringLiteral("abc"); })) << editor->text().toStdString();
    EXPECT_TRUE(layer->fCodes.empty());

    ASSERT_TRUE(ClickAt(Content(window)->mapToGlobal(QPoint(300, 150))));
    EXPECT_TRUE(WaitFor([&] { return field->NativeField() == nullptr; }));
    EXPECT_EQ(layer->fCodes, std::vector<int>({40}));
    EXPECT_STREQ(field->Value(), "abc");

    // A tip over the window comes up without taking the window's focus. It
    // goes before the window, as the tip of a view in the window does: its
    // timers are the window's.
    {
        PF_ToolTip tip;
        ASSERT_TRUE(WaitFor([&] { return Content(window)->isActiveWindow(); }));
        window->OnMouseMove(PF_Point(200, 100), 0, nullptr);
        tip.Go(window, PF_Point(200, 100), "A tip", -1);
        Advance(0.8);
        ASSERT_TRUE(tip.IsShowing());
        QWidget* tipWindow = Content(tip.Window());
        EXPECT_TRUE(WaitFor([&] { return Exposed(tipWindow); }));
        EXPECT_EQ(tipWindow->windowFlags() & Qt::WindowType_Mask, Qt::ToolTip);
        EXPECT_TRUE(Content(window)->isActiveWindow()) << "the tip took the focus";
        tip.RemoveMe();
    }
    window->CloseWhenIdle();
}

// A click where the layer has no view leaves the field focused; the editor
// gets the keyboard back from the window the click went to, so typing goes
// on into the field.
TEST_F(PF_TextFieldXvfbTest, AClickWhereTheLayerHasNoViewKeepsTypingInTheEditor)
{
    auto* layer = new MessageLayer(400, 200);
    auto* field = AddField(layer);
    auto* window = ShowWindow("fields", kFieldsFrame, layer);
    ASSERT_TRUE(WaitFor([&] { return Exposed(Content(window)); }));

    QLineEdit* editor = ClickIntoField(window, field);
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(Type("ab"));
    ASSERT_TRUE(WaitFor([&] { return editor->text() == QStringLiteral("ab"); }));

    ASSERT_TRUE(ClickAt(Content(window)->mapToGlobal(QPoint(300, 150))));
    ASSERT_TRUE(Type("cd"));
    EXPECT_TRUE(WaitFor([&] { return editor->text() == QStringLiteral("abcd"); })) << editor->text().toStdString();
    ASSERT_EQ(field->NativeField() ? field->NativeField()->Widget() : nullptr, static_cast<void*>(editor));
    window->CloseWhenIdle();
}

TEST_F(PF_TextFieldXvfbTest, ClickingIntoAnotherWindowEndsTheEditAndCommitsOnce)
{
    auto* layer = new MessageLayer(400, 200);
    auto* field = AddField(layer);
    auto* window = ShowWindow("fields", kFieldsFrame, layer);
    auto* other = ShowWindow("other", PF_Rect(600, 100, 799, 299), new MessageLayer(200, 200));
    ASSERT_TRUE(WaitFor([&] { return Exposed(Content(window)) && Exposed(Content(other)); }));

    QLineEdit* editor = ClickIntoField(window, field);
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(Type("xyz"));
    ASSERT_TRUE(WaitFor([&] { return editor->text() == QStringLiteral("xyz"); }));

    ASSERT_TRUE(ClickAt(Content(other)->mapToGlobal(QPoint(100, 100))));
    EXPECT_TRUE(WaitFor([&] { return field->NativeField() == nullptr; })) << "the deactivated window's edit ends";
    EXPECT_EQ(layer->fCodes, std::vector<int>({40}));
    EXPECT_STREQ(field->Value(), "xyz");
    other->CloseWhenIdle();
    window->CloseWhenIdle();
}

// The desktop's text bindings of Ctrl with a letter (Ctrl+U deletes the
// line, Ctrl+K the rest of it, Ctrl+D a character, Ctrl+E moves to the end)
// would take menus' keys: they reach the window, and the text stays.
TEST_F(PF_TextFieldXvfbTest, CtrlWithALetterOfAMenuReachesTheWindowAndLeavesTheText)
{
    auto* layer = new MessageLayer(400, 200);
    auto* field = AddField(layer);
    auto* window = ShowWindow("fields", kFieldsFrame, layer);
    ASSERT_TRUE(WaitFor([&] { return Exposed(Content(window)); }));

    QLineEdit* editor = ClickIntoField(window, field);
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(Type("abcd"));
    ASSERT_TRUE(WaitFor([&] { return editor->text() == QStringLiteral("abcd"); }));
    ASSERT_TRUE(Xdotool({"key", "--delay", "20", "Left", "Left"}));
    ASSERT_TRUE(WaitFor([&] { return editor->cursorPosition() == 2; }));
    ASSERT_TRUE(Xdotool({"key", "--delay", "20", "ctrl+k", "ctrl+u", "ctrl+d", "ctrl+e"}));
    EXPECT_TRUE(WaitFor([&] { return layer->fKeys.size() == 4; })) << layer->fKeys.size();
    EXPECT_EQ(editor->text(), QStringLiteral("abcd"));
    EXPECT_EQ(editor->cursorPosition(), 2);
    window->CloseWhenIdle();
}
