// The hypertext control: a release inside sends once, the pressed colour
// follows the pointer, the hand shows on hover, and every line is underlined
// as far as its text goes.
#include "pf_hypertextcontrol.h"

#include "pf_controls_fixture.h"
#include "pf_cursor.h"
#include "pf_font.h"
#include "pf_textalignment.h"

namespace {

constexpr int kReveal = 610;

}  // namespace

class PF_HyperTextTest : public PF_ControlsTest {
protected:
    void SetUp() override
    {
        PF_ControlsTest::SetUp();
        // The hand cursor is a global pointer, replaced here by one that the test owns. Its name
        // need not match an image, because the tests compare only the pointer.
        fSavedHand = PF_Cursor::handPointingCursor;
        fHand = std::make_unique<PF_Cursor>("no such cursor", 6, 2);
        PF_Cursor::handPointingCursor = fHand.get();
    }
    void TearDown() override
    {
        // The global is put back before fHand is destroyed along with the fixture, or it would
        // point to a deleted cursor.
        PF_Cursor::handPointingCursor = fSavedHand;
        PF_ControlsTest::TearDown();
    }
    // Builds a link that cannot be edited, is 120 wide and already sits in the panel. The defaults
    // give a single line aligned left that sends kReveal.
    PF_HyperTextControl* Link(const char* text, int message = kReveal, unsigned int type = 0, int alignment = 0)
    {
        PF_TextControlConfig config;
        config.fText = text;
        config.fMessage = message;
        config.fEditable = false;
        config.fFieldType = type;
        config.fAlignment = alignment;
        config.fWidth = 120;
        return Add(new PF_HyperTextControl(config, FOLLOW_LEFT | FOLLOW_TOP));
    }
    // The colour of the underline, one pixel in from its start.
    PF_TestPixel Underline(PF_HyperTextControl* link, int x = 1) const
    {
        // The underline lies one pixel below the height of the font, counted from the top of the
        // inner rectangle.
        const int y = link->InnerRect().top + link->Font()->FontHeight() + 1;
        return PixelOf(link, x, y);
    }
    std::unique_ptr<PF_Cursor> fHand;
    PF_Cursor* fSavedHand = nullptr;
};

TEST_F(PF_HyperTextTest, AReleaseInsideSendsOnceAndOutsideNothing)
{
    PF_HyperTextControl* link = Link("Show in folder");
    // The outer point is below the link but still in the window, so the moves and the release are
    // delivered while the pointer is off the control.
    const PF_Point inside = InWindow(link, 10, 5), outside = InWindow(link, 10, 60);
    ClickAt(inside);
    EXPECT_EQ(fLayer->fCodes, std::vector<int>({kReveal}));
    Down(inside);
    EXPECT_TRUE(link->IsPressed());
    EXPECT_EQ(Underline(link), Opaque(PF_ColorOps::Selection));
    MoveHeld(outside);
    EXPECT_EQ(Underline(link), Opaque(PF_ColorOps::Text)) << "out of the control";
    MoveHeld(inside);
    EXPECT_EQ(Underline(link), Opaque(PF_ColorOps::Selection)) << "back in";
    MoveHeld(outside);
    Up(outside);
    // Still the one message from the first click: the press that ended outside added none,
    // although the pointer had gone back in before.
    EXPECT_EQ(fLayer->fCodes.size(), 1u);
    EXPECT_FALSE(link->IsPressed());
    EXPECT_EQ(Underline(link), Opaque(PF_ColorOps::Text));

    PF_HyperTextControl* silent = Link("Nothing", 0);
    // Moved down so that it does not lie over the first link and the click reaches the right one.
    silent->MoveTo(10, 60);
    fLayer->fCodes.clear();
    ClickAt(InWindow(silent, 5, 5));
    EXPECT_TRUE(fLayer->fCodes.empty()) << "message 0 sends nothing";
}

// A table shows a link in each row through a copy of its template.
TEST_F(PF_HyperTextTest, ACopyIsALinkThatNamesItsOwnClassAndItsBases)
{
    PF_HyperTextControl* link = Link("Show in folder");
    link->fLinkTarget = "reveal";
    // The cast fails if Clone built only the base text field, and the test then stops before using
    // the pointer.
    auto* copy = dynamic_cast<PF_HyperTextControl*>(link->Clone());
    ASSERT_NE(copy, nullptr) << "the copy of a link is a plain text field";
    Add(copy, 10, 60);
    EXPECT_STREQ(copy->ClassName(), "PF_HyperTextControl");
    // Walks the whole chain of base classes, from the link's own class to the root. The check
    // after the loop shows that names are compared with regard to case.
    for (const char* name : {"PF_HyperTextControl", "PF_TextControl", "PF_AnimatedWidget", "PF_BaseWidget", "PF_View",
                             "PF_Handler", "PF_Object"})
        EXPECT_TRUE(copy->IsSubClassOf(name)) << name;
    EXPECT_FALSE(copy->IsSubClassOf("pf_hypertextcontrol"));
    EXPECT_EQ(copy->fLinkTarget, PF_String("reveal"));
    // Clicking the copy proves that it took over the message number too, and that it handles the
    // mouse as a link does.
    ClickAt(InWindow(copy, 10, 5));
    EXPECT_EQ(fLayer->fCodes, std::vector<int>({kReveal}));
    EXPECT_EQ(Underline(copy), Opaque(PF_ColorOps::Text)) << "drawn underlined as a link";
}

TEST_F(PF_HyperTextTest, HoveringShowsTheHandAndNeverThePressedColour)
{
    PF_HyperTextControl* link = Link("Hover me");
    // A move with no button held is plain hovering, so the pointer counts as inside while the
    // underline keeps the normal text colour.
    fWindow->OnMouseMove(InWindow(link, 10, 5), 0, nullptr);
    EXPECT_EQ(link->Cursor(), PF_Cursor::handPointingCursor);
    EXPECT_TRUE(link->IsPointerInside());
    EXPECT_EQ(Underline(link), Opaque(PF_ColorOps::Text));
}

TEST_F(PF_HyperTextTest, ADisabledLinkIgnoresPressesAndDrawsDisabled)
{
    PF_HyperTextControl* link = Link("Disabled");
    link->Enable(false);
    link->RedrawWidget();
    Down(InWindow(link, 10, 5));
    EXPECT_FALSE(link->IsPressed());
    EXPECT_FALSE(link->IsPointerInside());
    EXPECT_EQ(Underline(link), Opaque(PF_ColorOps::DisabledText));
    Up(InWindow(link, 10, 5));
    EXPECT_TRUE(fLayer->fCodes.empty()) << "a click on a disabled link sends nothing";

    // The second half disables the link between press and release. The press was valid when it
    // began, so the release has to check the state again and still end the press.
    link->Enable(true);
    Down(InWindow(link, 10, 5));
    link->Enable(false);
    Up(InWindow(link, 10, 5));
    EXPECT_TRUE(fLayer->fCodes.empty()) << "disabled while held: the release sends nothing";
    EXPECT_FALSE(link->IsPressed());
}

TEST_F(PF_HyperTextTest, EachLineIsUnderlinedAsFarAsItGoes)
{
    const PF_Font* font = PF_App::gRegularFont;
    const struct {
        const char* text;
        int width;
        std::vector<std::string> lines;
    } cases[] = {
        {"one two three", 1000, {"one two three"}},
        {"one\ntwo", 1000, {"one", "two"}},
        {"aaaaaaaaaaaaaaaaaaaa b", 10, {"aaaaaaaaaaaaaaaaaaaa", "b"}},  // a long first word stays whole
        {"", 100, {""}},
        {"ab cd", 0, {"ab", "cd"}},  // too narrow for any text: a word a line
        {"ab", -4, {"ab"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> lines;
        // The line breaking is tested on its own, without a control, so widths that no real link
        // would have, such as 0 and -4, can be tried. It must still return whole words, and one
        // empty line for empty text.
        for (const PF_String& line : PF_HyperTextControl::BreakLines(c.text, font, c.width))
            lines.push_back(line.Buffer());
        EXPECT_EQ(lines, c.lines);
    }
    PF_HyperTextControl* link = Link("first\nsecond line", kReveal, PF_TextControl::FIELD_MULTILINE);
    // 60 pixels in height leave room for the second line. The background is captured again because
    // the size has changed.
    link->SetShape(150, 60);
    link->InitBackground();
    link->RedrawWidget();
    const PF_Rect inner = link->InnerRect();
    const int lineHeight = font->LineToLineHeight();
    // The second underline lies one full line distance below the first.
    const int rows[] = {inner.top + font->FontHeight() + 1, inner.top + lineHeight + font->FontHeight() + 1};
    const char* texts[] = {"first", "second line"};
    for (int i = 0; i < 2; ++i) {
        // The underline covers the text's width from the inner left edge, so its last pixel is at
        // end - 1. The pixel at end + 3 must be free, which would fail if the shorter first line
        // were underlined to the full width.
        const int end = inner.left + font->StringWidth(texts[i], false);
        EXPECT_EQ(PixelOf(link, end - 1, rows[i]), Opaque(PF_ColorOps::Text)) << i;
        EXPECT_NE(PixelOf(link, end + 3, rows[i]), Opaque(PF_ColorOps::Text)) << i;
    }
}

TEST_F(PF_HyperTextTest, ARightAlignedLinkIsUnderlinedFromTheLeft)
{
    PF_HyperTextControl* link = Link("Right", kReveal, 0, TEXT_RIGHT);
    // Column 0 is already underlined, so the underline does not start where the right-aligned text
    // starts.
    EXPECT_EQ(Underline(link, 0), Opaque(PF_ColorOps::Text));
    EXPECT_TRUE(link->IsSubClassOf("PF_TextControl"));
}
