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
    MessageLayer() : PF_Layer(15) {}
    void HandleMessage(PF_Message* message) override { fCodes.push_back(message->fWhat); }
    std::vector<int> fCodes;
};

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
    std::unique_ptr<PF_Font> fFont;
    PF_Font* fSavedFont = nullptr;
};

}  // namespace

TEST_F(PF_TextFieldXvfbTest, TypedTextLandsInTheEditorAndAClickBesideCommitsOnce)
{
    auto* window = new PF_Wnd("fields", PF_Rect(100, 100, 499, 299), false, 0, nullptr);
    auto* layer = new MessageLayer;
    layer->SetShape(400, 200);
    auto* panel = new PF_View(FOLLOW_LEFT | FOLLOW_TOP);
    panel->SetShape(400, 200);
    layer->AddChild(panel);
    auto* field = new PF_TextControl(150, "", 40, PF_TextControl::FIELD_TEXT, FOLLOW_LEFT | FOLLOW_TOP);
    panel->AddChild(field);
    field->MoveTo(20, 20);
    window->AddLayer(layer);
    window->Show();
    ASSERT_TRUE(WaitFor([&] { return Exposed(Content(window)); }));

    ASSERT_TRUE(ClickAt(Content(window)->mapToGlobal(QPoint(40, 28))));
    ASSERT_TRUE(WaitFor([&] { return field->NativeField() != nullptr; }));
    auto* editor = static_cast<QLineEdit*>(field->NativeField()->Widget());
    ASSERT_TRUE(WaitFor([&] { return editor->hasFocus(); }));
    ASSERT_TRUE(Xdotool({"type", "--delay", "20", "abc"}));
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
    auto* window = new PF_Wnd("fields", PF_Rect(100, 100, 499, 299), false, 0, nullptr);
    auto* layer = new MessageLayer;
    layer->SetShape(400, 200);
    auto* field = new PF_TextControl(150, "", 40, PF_TextControl::FIELD_TEXT, FOLLOW_LEFT | FOLLOW_TOP);
    layer->AddChild(field);
    field->MoveTo(20, 20);
    window->AddLayer(layer);
    window->Show();
    ASSERT_TRUE(WaitFor([&] { return Exposed(Content(window)); }));

    ASSERT_TRUE(ClickAt(Content(window)->mapToGlobal(QPoint(40, 28))));
    ASSERT_TRUE(WaitFor([&] { return field->NativeField() != nullptr; }));
    auto* editor = static_cast<QLineEdit*>(field->NativeField()->Widget());
    ASSERT_TRUE(WaitFor([&] { return editor->hasFocus(); }));
    ASSERT_TRUE(Xdotool({"type", "--delay", "20", "ab"}));
    ASSERT_TRUE(WaitFor([&] { return editor->text() == QStringLiteral("ab"); }));

    ASSERT_TRUE(ClickAt(Content(window)->mapToGlobal(QPoint(300, 150))));
    ASSERT_TRUE(Xdotool({"type", "--delay", "20", "cd"}));
    EXPECT_TRUE(WaitFor([&] { return editor->text() == QStringLiteral("abcd"); })) << editor->text().toStdString();
    ASSERT_EQ(field->NativeField() ? field->NativeField()->Widget() : nullptr, static_cast<void*>(editor));
    window->CloseWhenIdle();
}

TEST_F(PF_TextFieldXvfbTest, ClickingIntoAnotherWindowEndsTheEditAndCommitsOnce)
{
    auto* window = new PF_Wnd("fields", PF_Rect(100, 100, 499, 299), false, 0, nullptr);
    auto* layer = new MessageLayer;
    layer->SetShape(400, 200);
    auto* field = new PF_TextControl(150, "", 40, PF_TextControl::FIELD_TEXT, FOLLOW_LEFT | FOLLOW_TOP);
    layer->AddChild(field);
    field->MoveTo(20, 20);
    window->AddLayer(layer);
    window->Show();
    auto* other = new PF_Wnd("other", PF_Rect(600, 100, 799, 299), false, 0, nullptr);
    auto* otherLayer = new MessageLayer;
    otherLayer->SetShape(200, 200);
    other->AddLayer(otherLayer);
    other->Show();
    ASSERT_TRUE(WaitFor([&] { return Exposed(Content(window)) && Exposed(Content(other)); }));

    ASSERT_TRUE(ClickAt(Content(window)->mapToGlobal(QPoint(40, 28))));
    ASSERT_TRUE(WaitFor([&] { return field->NativeField() != nullptr; }));
    auto* editor = static_cast<QLineEdit*>(field->NativeField()->Widget());
    ASSERT_TRUE(WaitFor([&] { return editor->hasFocus(); }));
    ASSERT_TRUE(Xdotool({"type", "--delay", "20", "xyz"}));
    ASSERT_TRUE(WaitFor([&] { return editor->text() == QStringLiteral("xyz"); }));

    ASSERT_TRUE(ClickAt(Content(other)->mapToGlobal(QPoint(100, 100))));
    EXPECT_TRUE(WaitFor([&] { return field->NativeField() == nullptr; })) << "the deactivated window's edit ends";
    EXPECT_EQ(layer->fCodes, std::vector<int>({40}));
    EXPECT_STREQ(field->Value(), "xyz");
    other->CloseWhenIdle();
    window->CloseWhenIdle();
}
