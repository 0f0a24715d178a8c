// The shortcut capture field: each key pressed in it reaches the editor as a
// message with the raw key byte and the modifiers; the field's text, caret
// and selection never change.
#include "keybindingcontrol.h"

#include "pf_colorops.h"
#include "pf_font.h"
#include "pf_layer.h"
#include "pf_message.h"
#include "pf_qtapplication_fixture.h"
#include "pf_wnd.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// The editor's side: what the field sends, as "what key-byte modifiers".
class RecordingLayer : public PF_Layer {
public:
    RecordingLayer() : PF_Layer(15) {}
    // Turns each message into one line, so that a test compares plain strings: Ctrl+K gives "20801
    // 6B 2 len1 code 107", and a message without a "Key" leaves just its number, as "20807" for a
    // change of focus.
    void HandleMessage(PF_Message* message) override
    {
        std::string line = std::to_string(message->fWhat);
        if (message->HasKey("Key")) {
            const PF_String key = message->GetString("Key");
            char byte[8];
            // Without the cast a byte such as FC, negative where char is signed, would be widened
            // and printed as FFFFFFFC.
            std::snprintf(byte, sizeof byte, " %02X", static_cast<unsigned char>(key.Buffer()[0]));
            line += byte + std::string(" ") + message->GetString("Modifiers").Buffer();
            line += " len" + std::to_string(key.Length());
            // The byte alone is ambiguous: Backspace (-4) and ü (252) both arrive as FC, and only
            // the code tells them apart.
            if (message->HasKey("Code"))
                line += std::string(" code ") + message->GetString("Code").Buffer();
        }
        fSeen.push_back(line);
    }
    std::vector<std::string> fSeen;
};

class KeyBindingControlTest : public PF_QtApplicationTest {
protected:
    void SetUp() override
    {
        PF_QtApplicationTest::SetUp();
        fWindow = new PF_Wnd("keys", PF_Rect(0, 0, 299, 99), false, 0, nullptr);
        fLayer = new RecordingLayer();
        fLayer->SetShape(300, 100);
        fControl = new KeyBindingControl("Ctrl+K", FOLLOW_LEFT | FOLLOW_TOP);
        fLayer->AddChild(fControl);
        fControl->MoveTo(10, 10);
        fWindow->AddLayer(fLayer);
        fWindow->Show();
        fLayer->SetFocus(fControl);
        // Giving the control the focus has already reported a 20807; it is dropped so that a test
        // sees only what it causes itself.
        fLayer->fSeen.clear();
    }
    void TearDown() override
    {
        delete fWindow;
        PF_QtApplicationTest::TearDown();
    }
    QWidget* Content() const { return static_cast<QWidget*>(fWindow->fSystemWindow); }

    PF_Wnd* fWindow = nullptr;
    RecordingLayer* fLayer = nullptr;
    KeyBindingControl* fControl = nullptr;
};

}  // namespace

TEST_F(KeyBindingControlTest, EachKeyReachesTheEditorRawWithItsModifiers)
{
    // The byte sent is the low byte of the code, so Delete, -5, becomes FB. The modifiers add up
    // from Shift 1, Ctrl 2 and Alt 4, which makes Ctrl+Shift 3.
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        const char* text;
        const char* sent;
    } kKeys[] = {
        {Qt::Key_Backspace, Qt::NoModifier, "", "20801 FC 0 len1 code -4"},
        {Qt::Key_Delete, Qt::NoModifier, "", "20801 FB 0 len1 code -5"},
        {Qt::Key_K, Qt::ControlModifier, "k", "20801 6B 2 len1 code 107"},
        {Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier, "K", "20801 4B 3 len1 code 75"},
        {Qt::Key_Udiaeresis, Qt::ControlModifier, "\xfc", "20801 FC 2 len1 code 252"},
        {Qt::Key_F5, Qt::AltModifier, "", nullptr},  // checked below: some special code
    };
    for (const auto& entry : kKeys) {
        SCOPED_TRACE(entry.key);
        fLayer->fSeen.clear();
        // The table holds ü as the single Latin-1 byte FC, which is not valid UTF-8 on its own,
        // hence fromLatin1.
        Key(Content(), entry.key, entry.modifiers, QString::fromLatin1(entry.text));
        ASSERT_EQ(fLayer->fSeen.size(), 1u);
        // The exact code of F5 is left open: it is enough that Alt arrives as 4 and that the code
        // is negative.
        if (entry.sent)
            EXPECT_EQ(fLayer->fSeen[0], entry.sent);
        else
            EXPECT_NE(fLayer->fSeen[0].find(" 4 len1 code -"), std::string::npos) << fLayer->fSeen[0];
    }
    EXPECT_STREQ(fControl->Value(), "Ctrl+K");
}

TEST_F(KeyBindingControlTest, AKeyWithoutAnyCodeBeepsAndSendsNothing)
{
    const int beeps = BeepCount();
    // Neither a key code nor a plain character is given, so there is nothing to send, even with
    // Ctrl (2) held.
    fControl->OnKeyDown(0, 2, 0);
    EXPECT_EQ(BeepCount(), beeps + 1);
    EXPECT_TRUE(fLayer->fSeen.empty());
    fControl->OnKeyDown(0, 0, 'q');  // only the plain character: that is sent
    EXPECT_EQ(fLayer->fSeen, (std::vector<std::string>{"20801 71 0 len1 code 113"}));
}

TEST_F(KeyBindingControlTest, ClicksAndDragsSelectNothing)
{
    Press(Content(), QPoint(14, 14));
    Move(Content(), QPoint(150, 14), Qt::LeftButton);
    Release(Content(), QPoint(150, 14));
    // Caret and anchor both at 6, the length of "Ctrl+K", mean an empty selection at the end of
    // the text, wherever the press and the drag went.
    EXPECT_EQ(fControl->Caret(), 6);
    EXPECT_EQ(fControl->Anchor(), 6);
    EXPECT_STREQ(fControl->Value(), "Ctrl+K");
    EXPECT_TRUE(fControl->HasFocus());
}

TEST_F(KeyBindingControlTest, EachChangeOfFocusIsReported)
{
    fLayer->SetFocus(nullptr);
    fLayer->SetFocus(fControl);
    EXPECT_EQ(fLayer->fSeen, (std::vector<std::string>{"20807", "20807"}));
}

// The field's caret would be a bar of the text colour as high as the field's
// inside; no column of the glyphs is as high as a line of text.
TEST_F(KeyBindingControlTest, AClickShowsNoCaret)
{
    const std::unique_ptr<PF_Font> font(PF_Font::CreateBuiltinFont(PF_BuiltinFont::kRegularLarge));
    auto* control = new KeyBindingControl("Ctrl+K", FOLLOW_LEFT | FOLLOW_TOP, font.get());
    fLayer->AddChild(control);
    control->MoveTo(10, 50);
    fLayer->SetFocus(control);
    // Finds the longest unbroken vertical run of pixels in exactly the text colour. Any other
    // pixel sets the run back to 0, so two matches, a gap and one match count as 2. The frame's
    // right and bottom edges belong to it, hence the <= in both loops.
    const auto tallestTextColumn = [this, control] {
        const PF_TestPixel text{255, PF_ColorOps::EditableText.r, PF_ColorOps::EditableText.g,
                                PF_ColorOps::EditableText.b};
        const PF_Rect frame = control->LayerFrame();
        int tallest = 0;
        for (int x = frame.left; x <= frame.right; ++x) {
            int run = 0;
            for (int y = frame.top; y <= frame.bottom; ++y) {
                run = PixelAt(Content(), x, y) == text ? run + 1 : 0;
                tallest = std::max(tallest, run);
            }
        }
        return tallest;
    };
    Press(Content(), QPoint(14, 54));
    Release(Content(), QPoint(14, 54));
    // Lets the repaint caused by the click happen before the pixels are read.
    ProcessEvents();
    EXPECT_EQ(control->Caret(), 6);
    EXPECT_LT(tallestTextColumn(), font->FontHeight());
    // The control was given the raw pointer of a font this test owns. It is taken out and deleted
    // here because otherwise it would last until TearDown, after the font is gone.
    fLayer->RemoveChild(control);
    delete control;
}
