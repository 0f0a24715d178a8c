// Static and dynamic texts, the placard, the box, the divider and the space:
// sizes, values, word wrap (against fold -s), colours and the box layout.
#include "pf_box.h"
#include "pf_controls_fixture.h"
#include "pf_fonttables.h"
#include "pf_divider.h"
#include "pf_dynamictext.h"
#include "pf_layoutview.h"
#include "pf_number.h"
#include "pf_placard.h"
#include "pf_space.h"
#include "pf_statictext.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

// The monospaced font of the test machines (fonts-dejavu-core).
const char* const kDejaVuSansMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// The lines `fold -s -w columns` makes of the text, without their outer blanks.
std::vector<std::string> Fold(const std::string& path, int columns)
{
    // The single quotes keep a path with blanks together as one argument of the shell command.
    const std::string command = "fold -s -w " + std::to_string(columns) + " '" + path + "'";
    std::vector<std::string> lines;
    FILE* pipe = popen(command.c_str(), "r");
    // A failed start gives no lines. The wrap test turns that into one empty line, so every
    // non-empty text then fails its comparison instead of passing unnoticed.
    if (!pipe)
        return lines;
    std::string all;
    char buffer[512];
    size_t n;
    // The output comes in pieces of up to 512 bytes, and a piece may end in the middle of a line,
    // so everything is gathered before it is split.
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        all.append(buffer, n);
    pclose(pipe);
    std::istringstream in(all);
    for (std::string line; std::getline(in, line);) {
        // With -s, fold breaks after a blank and leaves that blank at the end of the line. It goes
        // here, since the lines are compared with wrapped ones that have no blank at the break.
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        // A line of nothing but blanks is already empty at this point. The search then finds
        // nothing, and erasing size() characters, here none, leaves it empty.
        line.erase(0, line.find_first_not_of(' ') == std::string::npos ? line.size() : line.find_first_not_of(' '));
        lines.push_back(line);
    }
    return lines;
}

// Counts the control's pixels of exactly this colour.
int CountColour(const PF_image& image, const PF_Rect& frame, rgb_color colour)
{
    int count = 0;
    // Right and bottom are part of a PF_Rect, hence the <= in both loops: a view 100 wide at x = 8
    // ends at 107.
    for (int y = frame.top; y <= frame.bottom; ++y)
        for (int x = frame.left; x <= frame.right; ++x)
            count += ImagePixel(image, x, y) == Opaque(colour);
    return count;
}

}  // namespace

// Adds FreeType to the controls fixture, so that a test can load a font from a file or by its
// native name. The library is up from before the test body until after it.
class PF_TextsTest : public PF_ControlsTest {
protected:
    void SetUp() override
    {
        PF_ControlsTest::SetUp();
        // A fatal failure here skips the test body, so no test asks for a font without the
        // library. TearDown still runs.
        ASSERT_TRUE(PF_Font::InitFreeType());
    }
    void TearDown() override
    {
        // Shuts down in the reverse order of SetUp: first FreeType, then what the base fixture set
        // up.
        PF_Font::ShutdownFreeType();
        PF_ControlsTest::TearDown();
    }
};

TEST_F(PF_TextsTest, TextsSizeThemselvesFromTheirTextAndTheRegularFont)
{
    PF_StaticText empty(nullptr, TEXT_LEFT, FOLLOW_LEFT | FOLLOW_TOP);
    // A null text counts as an empty one: no text width plus 4 pixels, and the standard height of
    // 20.
    EXPECT_EQ(PF_Point(empty.Width(), empty.Height()), PF_Point(4, 20));
    PF_StaticText word("Word", TEXT_LEFT, FOLLOW_LEFT | FOLLOW_TOP);
    EXPECT_EQ(word.Width(), PF_App::gRegularFont->StringWidth("Word", false) + 4);
    // A bitmap font 8 pixels from line to line, every glyph an empty cell.
    static const std::vector<int> zeros(256, 0), ones(256, 1);
    // The tables are static, so the pointers handed over in tinyTables stay valid for as long as
    // the font may read them.
    static const std::vector<unsigned char> strip(8, 0);
    const PFi_BitmapFontSet tinyTables {zeros.data(), ones.data(), ones.data(), zeros.data(), strip.data(), 1, 8, 6};
    auto tiny = std::make_unique<PF_Font>(tinyTables);
    // Guards the check that follows: 8 pixels from line to line plus 8 make 16, which is below 20,
    // so the standard height has to win. With a taller font the check would prove nothing.
    ASSERT_LT(tiny->LineToLineHeight() + 8, 20);
    PF_StaticText small("small", TEXT_LEFT, FOLLOW_LEFT, tiny.get());
    EXPECT_EQ(small.Height(), 20) << "a short line height still gives the standard height";
    std::unique_ptr<PF_Font> tall(PF_Font::CreateBuiltinFont(PF_BuiltinFont::kRegularLarge));
    PF_StaticText large("large", TEXT_LEFT, FOLLOW_LEFT, tall.get());
    // The other side of the same rule: once line height plus 8 exceeds 20, a static text grows
    // with its font.
    EXPECT_EQ(large.Height(), tall->LineToLineHeight() + 8);
    PF_DynamicText dynamicLarge("large", 0, TEXT_LEFT, FOLLOW_LEFT, false, tall.get());
    EXPECT_EQ(dynamicLarge.Height(), 20) << "a dynamic text ignores its font for the height";
    PF_DynamicText wide("", 250, TEXT_LEFT, FOLLOW_LEFT);
    // A width other than 0 is taken as it is, even for an empty text. With 0 the text is measured,
    // as for "abc" below.
    EXPECT_EQ(wide.Width(), 250);
    PF_DynamicText abc("abc", 0, TEXT_LEFT, FOLLOW_LEFT);
    EXPECT_EQ(abc.Width(), PF_App::gRegularFont->StringWidth("abc", false) + 4);
    EXPECT_FALSE(word.KeepsBackImage());
    EXPECT_TRUE(abc.KeepsBackImage());
}

TEST_F(PF_TextsTest, ADynamicTextTellsItsObserversOfEverySetAndFormatsNumbers)
{
    auto* text = Add(new PF_DynamicText("start", 120, TEXT_LEFT, FOLLOW_LEFT | FOLLOW_TOP));
    // A new text reports its first text as the previous one too, so the first notification already
    // has an old value to give.
    EXPECT_EQ(text->PreviousValue(), PF_String("start"));
    PF_ValueObserver observer(text, "t", &fLog);
    text->SetValue("same", true, true);
    text->SetValue("same", true, true);
    // Each set gives a pair, the old value before the change and the new one after it. The second
    // set changes nothing and still gives its pair, so equal values must not be filtered out.
    EXPECT_EQ(fLog, std::vector<std::string>({"t prior start", "t after same", "t prior same", "t after same"}));
    EXPECT_EQ(text->PreviousValue(), text->Value());
    // The setters are held as lambdas because each case calls an overload with another argument
    // type. Floats are shown with two decimals: the float nearest to -1.005 is about -1.004999995,
    // so it rounds to -1.00 and not to -1.01. A null text shows as an empty one.
    const struct {
        std::function<void()> set;
        const char* shown;
    } cases[] = {
        {[&] { text->SetValue(7); }, "7"},
        {[&] { text->SetValue(0.5f); }, "0.50"},
        {[&] { text->SetValue(-1.005f); }, "-1.00"},
        {[&] { text->SetValue(nullptr, false, false); }, ""},
    };
    for (const auto& c : cases) {
        c.set();
        EXPECT_EQ(text->Value(), PF_String(c.shown));
    }
    PF_Number number(12);
    text->TakeObjectValueFrom(&number, true, true);
    EXPECT_EQ(text->Value(), PF_String("12"));
    // A message that carries no value empties the text; the "12" from before does not stay.
    PF_Message without;
    text->TakeObjectValueFrom(&without, true, true);
    EXPECT_EQ(text->Value(), PF_String(""));
    std::unique_ptr<PF_BaseWidget> clone(text->Clone());
    // The last change of the original went from "12" to "", yet the clone reports "": a clone
    // starts with its own current text as the previous one and does not take over the history.
    EXPECT_EQ(static_cast<PF_DynamicText*>(clone.get())->PreviousValue(), PF_String(""));
}

// Going back to the previous text hands the read-out a text it keeps itself.
TEST_F(PF_TextsTest, ADynamicTextTakesBackItsPreviousText)
{
    auto* text = Add(new PF_DynamicText("a text longer than the small buffer", 120, TEXT_LEFT, FOLLOW_LEFT | FOLLOW_TOP));
    text->SetValue("b", true, true);
    // The argument points into the previous text, which this same call replaces with "b". The new
    // value has to be secured before the previous one is overwritten, or the text would be read
    // after it has changed or been freed.
    text->SetValue(text->PreviousValue().Buffer(), true, true);
    EXPECT_EQ(text->Value(), PF_String("a text longer than the small buffer"));
    EXPECT_EQ(text->PreviousValue(), PF_String("b"));
}

// An observer of the read-out may delete it, before the change or after it:
// the new value then goes nowhere.
TEST_F(PF_TextsTest, ADynamicTextDeletedByItsObserverTakesNoValue)
{
    // The observer's context: the text to delete, and whether to do so at the notification before
    // the change or at the one after it. Notify sets the pointer to null once the text is gone.
    struct Deleter {
        PF_DynamicText* text;
        bool prior;
        static void Notify(PF_Object*, const char*, void* context, PF_Message* change)
        {
            auto* self = static_cast<Deleter*>(context);
            // Deleting the text can itself send a destruction notice while the pointer is still
            // set; without the check of the kind, that would delete the text a second time. The
            // null check covers calls that arrive after the deletion.
            if (!self->text || change->GetInt(PFKeyValueChangeKindKey) == PFKeyValueChangeDestruction ||
                change->GetBool(PFKeyValueChangeNotificationIsPriorKey) != self->prior)
                return;
            // The text leaves its parent first, so the panel keeps no pointer to a deleted child.
            self->text->Parent()->RemoveChild(self->text);
            delete self->text;
            self->text = nullptr;
        }
    };
    for (bool prior : {true, false}) {
        SCOPED_TRACE(prior ? "before" : "after");
        Deleter deleter{Add(new PF_DynamicText("old", 120, TEXT_LEFT, FOLLOW_LEFT | FOLLOW_TOP)), prior};
        // The prior option adds the call before the change. Without it the observer is called
        // after the change, which is what the second round needs.
        deleter.text->AddKeyValueObserver(Deleter::Notify, prior ? unsigned{PFKeyValueObservingOptionPrior} : 0u,
                                          PF_BaseWidget::WidgetValueKey.Buffer(), &deleter);
        deleter.text->SetValue("a new value that is longer than the old one", true, true);
        // The null pointer proves that the observer ran and deleted the text in the middle of
        // SetValue. The call must then return without touching the object again.
        EXPECT_EQ(deleter.text, nullptr);
    }
}

TEST_F(PF_TextsTest, ADynamicTextSendsItsClickMessageOnlyWhenAsked)
{
    auto* text = Add(new PF_DynamicText("click", 0, TEXT_LEFT, FOLLOW_LEFT | FOLLOW_TOP));
    ClickAt(InWindow(text, 2, 2));
    // Sending is off in a new text, so the first click leaves the layer's list of codes empty.
    EXPECT_TRUE(fLayer->fCodes.empty());
    text->fSendsClickMessage = true;
    ClickAt(InWindow(text, 2, 2));
    EXPECT_EQ(fLayer->fCodes, std::vector<int>({-1000}));
    text->Enable(false);
    ClickAt(InWindow(text, 2, 2));
    // The one code is still that of the second click; the third click has added none.
    EXPECT_EQ(fLayer->fCodes.size(), 1u) << "a disabled text sends nothing";
}

TEST_F(PF_TextsTest, ADisabledDynamicTextIgnoresItsCustomColourAndAStaticTextItsState)
{
    // A grey with three different components is unlikely to appear anywhere else, so the pixels
    // counted in it belong to the disabled text.
    PF_ColorOps::DisabledText = PF_ColorOps::RgbColor(120, 121, 122);
    auto* text = Add(new PF_DynamicText("MMMM", 0, TEXT_LEFT, FOLLOW_LEFT | FOLLOW_TOP));
    text->fUsesCustomColor = true;
    text->fCustomColor = PF_ColorOps::Red;
    // Assigning the two fields draws nothing by itself. Setting the same text again has it drawn
    // in the custom colour.
    text->SetValue("MMMM", true, false);
    const PF_Rect frame = text->LayerFrame();
    // Only pixels of exactly this colour count. Smoothed glyph edges are blends and do not match,
    // so the test asks for a handful of full pixels and not for a number that depends on the font.
    EXPECT_GT(CountColour(fLayer->Image(), frame, PF_ColorOps::Red), 4);
    text->Enable(false);
    // Enable(false) redraws by itself: there is no set between it and these counts.
    EXPECT_EQ(CountColour(fLayer->Image(), frame, PF_ColorOps::Red), 0);
    EXPECT_GT(CountColour(fLayer->Image(), frame, PF_ColorOps::DisabledText), 4);

    auto* still = Add(new PF_StaticText("MMMM", TEXT_LEFT, FOLLOW_LEFT | FOLLOW_TOP), 10, 50);
    still->Enable(false);
    // Draws the static text after its state has changed, so a colour that followed the state would
    // show in the count below.
    still->InitBackground();
    EXPECT_GT(CountColour(fLayer->Image(), still->LayerFrame(), PF_ColorOps::Text), 4);
}

TEST_F(PF_TextsTest, WordWrapOnMonospacedTextEqualsFoldS)
{
    std::unique_ptr<PF_Font> mono(PF_Font::GetFreeTypeFontFile(kDejaVuSansMono));
    ASSERT_NE(mono, nullptr) << "the test fonts hold DejaVu Sans Mono";
    const int column = mono->StringWidth("m", false);
    // Ten letters must measure exactly ten columns. If advances were rounded or fractional,
    // columns * column pixels would not hold that many characters, and the comparison with fold
    // would be meaningless.
    ASSERT_EQ(mono->StringWidth("mmmmmmmmmm", false), 10 * column);
    const std::string texts[] = {
        "the quick brown fox jumps over the lazy dog and keeps running until the end of the line",
        "a supercalifragilisticexpialidocious word is cut by characters when no line can hold it",
        "short\nlines break\nat line feeds even when more would fit",
        "x",
        "",
    };
    for (const std::string& text : texts) {
        const std::string path = At("wrap.txt");
        // The stream is a temporary, so it is closed and written out at the end of this statement,
        // before fold opens the file.
        std::ofstream(path, std::ios::binary) << text;
        // The long word in the second text has 34 letters, more than the widest of these widths,
        // so it is cut by characters in every round, while other words are still broken at blanks.
        for (int columns : {7, 10, 17, 30}) {
            SCOPED_TRACE(testing::Message() << columns << " columns: " << text);
            std::vector<std::string> expected = Fold(path, columns);
            if (expected.empty())
                expected.push_back("");  // an empty text is one empty line
            EXPECT_EQ(PF_DynamicText::WrapText(mono.get(), text.c_str(), columns * column, false), expected);
        }
    }
}

TEST_F(PF_TextsTest, WordWrapTakesAtLeastOneCharacterALine)
{
    // No glyph fits in 1 pixel, and 0 and -5 leave no room at all. A wrap that waited for a
    // character to fit would never end.
    for (int width : {1, 0, -5}) {
        const std::vector<std::string> lines = PF_DynamicText::WrapText(PF_App::gRegularFont, "wide", width, false);
        EXPECT_EQ(lines, std::vector<std::string>({"w", "i", "d", "e"})) << width;
    }
    EXPECT_EQ(PF_DynamicText::WrapText(PF_App::gRegularFont, "\xC3\xA9t\xC3\xA9", 1, false),
              std::vector<std::string>({"\xC3\xA9", "t", "\xC3\xA9"}))
        << "characters, not bytes";
    // The last argument makes this a text of several lines. Nothing is compared here: the step
    // passes if wrapping and drawing in a view 30 pixels wide come to an end.
    auto* multi = Add(new PF_DynamicText("", 30, TEXT_LEFT, FOLLOW_LEFT | FOLLOW_TOP, true));
    multi->SetValue("several words over lines", true, true);  // draws every line, clipped
}

// A word too wide for the view is cut over as many lines as it needs,
// every byte once and in order: ill-formed UTF-8 (a lead byte without its
// continuation, stray continuation bytes, bytes no character starts with)
// as well as a word far longer than a screenful.
TEST_F(PF_TextsTest, AnOverWideWordKeepsEveryByteOnceWhateverItHolds)
{
    // The literal is split after \xE0 and \xFE because a hex escape takes in all hex digits that
    // follow, and A, B, a, b and c are such digits. The last two bytes start a character of three
    // bytes, so a reader that trusts the lead byte would step over the terminating null.
    const std::string illFormed = "\xE0" "AB\xF0\x80x\xC3\xFF\xFE" "abc\x80\x80\xE2\x82";
    const std::string longWord(20000, 'x');
    for (int width : {0, 1, 7, 13, 30, 60, 100}) {
        for (const std::string& text : {illFormed, longWord}) {
            std::string joined;
            for (const std::string& line : PF_DynamicText::WrapText(PF_App::gRegularFont, text.c_str(), width, false)) {
                // A line may be too wide only if it holds a single character, because nothing
                // smaller can be put on a line. For width 0 that leaves one visible character a
                // line.
                EXPECT_TRUE(PF_App::gRegularFont->StringWidth(line.c_str(), false) <= std::max(width, 0) ||
                            PF_String(line.c_str()).VisibleCharLength() == 1)
                    << width << ": " << line;
                joined += line;
            }
            // Neither text has a blank, so no byte may be dropped at a break, and the lines put
            // together without a separator must give back the text.
            EXPECT_EQ(joined, text) << width;
        }
    }
}

// A wrapped line is as wide as the font measures it drawn whole, not just
// its characters added up, so no line is drawn past the view's edge.
TEST_F(PF_TextsTest, WrappedLinesFitWhenMeasuredWhole)
{
    const char* text = "You may add items to this folder, like brushes, word balloons, or library files to use them "
                       "in the application. The folder will be created in the location you choose, or if an "
                       "existing content folder is within that location it will be used.";
    // A native font places glyphs at fractional advances, so its characters'
    // widths added up fall short of a whole line's.
    std::vector<std::unique_ptr<PF_Font>> fonts;
    for (int size : {9, 10, 11, 12, 13})
        fonts.emplace_back(PF_Font::GetNativeFont("DejaVu Sans", size, 0, false));
    for (const auto& font : fonts) {
        ASSERT_NE(font, nullptr);
        // Steps of 23 pixels, from 160 to 689, move the breaks through the text, so that many
        // different lines are measured with each font.
        for (int width = 160; width < 700; width += 23) {
            SCOPED_TRACE(width);
            std::string joined;
            for (const std::string& line : PF_DynamicText::WrapText(font.get(), text, width, false)) {
                // A line with a blank could have been broken earlier and therefore has to fit. A
                // single word has no such break and is left out of this check.
                if (line.find(' ') != std::string::npos) {
                    EXPECT_LE(font->StringWidth(line.c_str(), false), width) << line;
                }
                // The wrap drops the blank at a break, so one blank is put back between lines. A
                // word cut in two would come back with a blank inside it and fail the comparison
                // below.
                joined += (joined.empty() ? "" : " ") + line;
            }
            EXPECT_EQ(joined, text);
        }
    }
}

TEST_F(PF_TextsTest, APlacardShowsTextsAndNumbersButNoMessage)
{
    auto* placard = Add(new PF_Placard(nullptr, TEXT_LEFT, FOLLOW_LEFT | FOLLOW_TOP));
    EXPECT_EQ(placard->Font(), PF_App::gBoldLargeFont);
    EXPECT_EQ(placard->Colors().fGradient1, PF_ColorOps::TabGradient1);
    PF_Number number(3.5f);
    placard->TakeObjectValueFrom(&number, true, true);
    // A fractional number shows six decimals here, while the float setter of a dynamic text shows
    // two.
    EXPECT_EQ(placard->Text(), PF_String("3.500000"));
    PF_String first("first");
    placard->TakeObjectValueFrom(&first, true, true);
    // The caller owns the message returned, hence the unique_ptr.
    std::unique_ptr<PF_Message> previous(placard->PreviousValueForKey("WidgetValue"));
    EXPECT_EQ(previous->GetString("WidgetValue"), PF_String("3.500000"));
    PF_Message message;
    // The message does hold a value under the widget's own key. The placard still shows nothing,
    // so it is the kind of object that decides and not its content.
    message.Set("WidgetValue", "ignored");
    placard->TakeObjectValueFrom(&message, true, true);
    EXPECT_EQ(placard->Text(), PF_String(""));
    EXPECT_EQ(placard->Width(), 12) << "the size stays what it was made with";
    std::unique_ptr<PF_BaseWidget> clone(placard->Clone());
    std::unique_ptr<PF_Message> clonePrevious(clone->PreviousValueForKey("WidgetValue"));
    // As with a dynamic text, the clone's previous value is its own current text, not the "first"
    // that the original showed before.
    EXPECT_EQ(clonePrevious->GetString("WidgetValue"), PF_String(""));
    EXPECT_EQ(PixelOf(placard, 1, 1), Opaque(PF_ColorOps::WidgetFill));
}

TEST_F(PF_TextsTest, ABoxFramesOneChildAndLaysItOutBelowTheTitle)
{
    PF_Box box("Group", FOLLOW_RIGHT);
    // The box was made with FOLLOW_RIGHT and does not keep it: it always starts out following left
    // and top.
    EXPECT_EQ(box.FollowFlags(), FOLLOW_LEFT | FOLLOW_TOP);
    auto* child = new PF_View(FOLLOW_LEFT | FOLLOW_TOP);
    child->SetShape(100, 50);
    box.AddChild(child);
    // The box adds 8 pixels left, right and below, and 19 above for the title: 8 + 100 + 8 = 116
    // and 19 + 50 + 8 = 77.
    EXPECT_EQ(box.PreferredSize(), PF_Point(116, 77));
    box.DoLayout();
    EXPECT_EQ(child->Frame(), PF_Rect(8, 19, 107, 68));
    EXPECT_EQ(PF_Point(box.Width(), box.Height()), PF_Point(116, 77));
    box.SetShape(200, 100);
    // DoLayout fitted the box to its child; DoReLayout goes the other way and fits the child to
    // the box. At 200 by 100 the child gets 200 - 16 = 184 by 100 - 27 = 73, and its last row, 91,
    // is again 8 above the box's last, 99.
    box.DoReLayout();
    EXPECT_EQ(child->Frame(), PF_Rect(8, 19, 8 + 184 - 1, 19 + 73 - 1));

    const int titleWidth = PF_App::gBoldFont->StringWidth("A title much wider than its content", false);
    PF_Box titled("A title much wider than its content", 0);
    auto* small = new PF_View;
    small->SetShape(20, 10);
    titled.AddChild(small);
    // The title is wider than the child's 20 pixels, so it sets the width, with 32 pixels added to
    // it.
    EXPECT_EQ(titled.PreferredSize().x, titleWidth + 32);
    auto* second = new PF_View;
    second->SetShape(20, 10);
    titled.AddChild(second);
    // With two children neither counts as the content: the size comes from the title alone, 16
    // pixels added to its width, and a height of 11 + 16 = 27, where one child of height 10 would
    // give 37.
    EXPECT_EQ(titled.PreferredSize(), PF_Point(titleWidth + 16, 11 + 16));
}

TEST_F(PF_TextsTest, ACopyOfABoxHoldsACopyOfItsChildTree)
{
    PF_Box box("Group", 0);
    auto* column = new PF_LayoutView(1, 8, PF_Point(8, 8), FOLLOW_LEFT | FOLLOW_TOP);
    box.AddChild(column);
    column->AddChildWithOptions(new PF_StaticText("Left", TEXT_LEFT, FOLLOW_LEFT | FOLLOW_TOP, nullptr), ALIGN_LEFT, 0);
    column->AddPadding(12);
    column->AddChildWithOptions(new PF_StaticText("Right", TEXT_LEFT, FOLLOW_LEFT | FOLLOW_TOP, nullptr), ALIGN_RIGHT, 3);
    // Laid out before cloning, so that the children have real frames for the comparison.
    box.DoLayout();

    std::unique_ptr<PF_BaseWidget> copy(box.Clone());
    ASSERT_EQ(copy->Children().size(), 1u);
    PF_View* copiedColumn = copy->Children().front();
    EXPECT_NE(copiedColumn, column) << "a copy, not the same view";
    EXPECT_TRUE(copiedColumn->IsSubClassOf("PF_LayoutView"));
    EXPECT_EQ(copiedColumn->Parent(), copy.get());
    // Fatal on purpose: the loop below indexes both lists by the size of the original's.
    ASSERT_EQ(copiedColumn->Children().size(), column->Children().size());
    for (size_t i = 0; i < column->Children().size(); ++i) {
        SCOPED_TRACE(i);
        PF_View* original = column->Children()[i];
        PF_View* copied = copiedColumn->Children()[i];
        EXPECT_STREQ(copied->ClassName(), original->ClassName());
        EXPECT_EQ(copied->Frame(), original->Frame());
        EXPECT_EQ(copied->PreferredSize(), original->PreferredSize());
        EXPECT_EQ(copied->LayoutAlignment(), original->LayoutAlignment());
        EXPECT_EQ(copied->LayoutOffset(), original->LayoutOffset());
    }
    // The copy lays itself out as the original does.
    copy->DoLayout();
    EXPECT_EQ(PF_Point(copy->Width(), copy->Height()), PF_Point(box.Width(), box.Height()));
    // The last child stands after the padding and has its own alignment and offset, so its frame
    // is the one to show an option lost in the copy.
    EXPECT_EQ(copiedColumn->Children().back()->Frame(), column->Children().back()->Frame());
}

TEST_F(PF_TextsTest, ABoxLeavesAGapInItsTopEdgeForTheTitle)
{
    PF_ColorOps::BoxOutline = PF_ColorOps::RgbColor(200, 0, 200);
    auto* box = new PF_Box("T", 0);
    box->MoveTo(10, 10);
    fPanel->AddChild(box);
    box->SetShape(120, 60);
    box->InitBackground();
    // The top edge runs through the middle of the title's height, so fh / 2 is the row where both
    // the line and its gap are found.
    const int fh = PF_App::gBoldFont->FontHeight();
    const int titleRight = 3 + 8 + PF_App::gBoldFont->StringWidth("T", false);
    EXPECT_EQ(PixelOf(box, 60, fh / 2), Opaque(PF_ColorOps::BoxOutline)) << "the top edge right of the title";
    EXPECT_NE(PixelOf(box, titleRight + 2, fh / 2), Opaque(PF_ColorOps::BoxOutline)) << "the gap";
    EXPECT_EQ(PixelOf(box, 0, 40), Opaque(PF_ColorOps::BoxOutline)) << "the left edge";

    // A title wider than a narrow box is cut where its room ends, 16 pixels
    // short of the box's width, and the top edge stops 4 pixels before it.
    PF_ColorOps::Text = PF_ColorOps::RgbColor(255, 0, 0);
    auto* narrow = new PF_Box("A long title that is cut", 0);
    narrow->MoveTo(150, 10);
    fPanel->AddChild(narrow);
    narrow->SetShape(40, 30);
    narrow->InitBackground();
    // For a box 40 wide the title's room is 40 - 16 = 24 pixels from x = 11, so it ends at 35. The
    // pixels from 36 to 39 have to be free of it.
    const int roomLeft = 3 + 6, roomRight = 3 + 8 + (40 - 16);
    auto titlePixels = [&](int from, int to) {
        int count = 0;
        for (int y = 0; y < fh; ++y)
            for (int x = from; x <= to; ++x) {
                const PF_TestPixel p = PixelOf(narrow, x, y);
                // Counts strong red and leaves some play for smoothing. The outline, 200, 0, 200,
                // fails both the red and the blue condition, so it is never taken for the title.
                count += p.r > 200 && p.g < 80 && p.b < 80;
            }
        return count;
    };
    EXPECT_GT(titlePixels(roomLeft, roomRight), 20);
    EXPECT_EQ(titlePixels(roomRight + 1, narrow->Width() - 1), 0) << "nothing of the title past its room";
    // With roomLeft at 9, the top edge has its last pixel at x = 5, and the gap begins at 6.
    EXPECT_EQ(PixelOf(narrow, roomLeft - 4, fh / 2), Opaque(PF_ColorOps::BoxOutline));
    EXPECT_NE(PixelOf(narrow, roomLeft - 3, fh / 2), Opaque(PF_ColorOps::BoxOutline));
}

// Without a title the outline is square, on the box's own edges, in the
// outline colour: smoothed, each line spread half beyond the edge came out
// lighter than a titled box's frame.
TEST_F(PF_TextsTest, AnUntitledBoxIsOutlinedSquareInItsOutlineColour)
{
    PF_ColorOps::BoxOutline = PF_ColorOps::RgbColor(200, 0, 200);
    auto* box = Add(new PF_Box(nullptr, 0));
    box->SetShape(80, 50);
    box->InitBackground();
    const PF_TestPixel outline = Opaque(PF_ColorOps::BoxOutline);
    for (int x = 0; x < box->Width(); ++x) {
        // Without a title the top edge lies in row 0 and not at half the title's height. The
        // corners belong to the loops too, so a rounded corner would fail.
        EXPECT_EQ(PixelOf(box, x, 0), outline) << "top " << x;
        EXPECT_EQ(PixelOf(box, x, box->Height() - 1), outline) << "bottom " << x;
    }
    for (int y = 0; y < box->Height(); ++y) {
        EXPECT_EQ(PixelOf(box, 0, y), outline) << "left " << y;
        EXPECT_EQ(PixelOf(box, box->Width() - 1, y), outline) << "right " << y;
    }
    EXPECT_NE(PixelOf(box, 1, box->Height() / 2), outline) << "one pixel wide";
}

TEST_F(PF_TextsTest, AShortDividerIsDrawnWholeALongOneLeavesItsEndsFree)
{
    PF_ColorOps::WidgetOutline = PF_ColorOps::RgbColor(10, 20, 30);
    const rgb_color background = PF_ColorOps::WindowBackground;
    const struct {
        int length, first, last;
    } cases[] = {{18, 0, 17}, {19, 8, 10}, {40, 8, 31}};
    int y = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        auto* divider = new PF_Divider(false, 0);
        divider->MoveTo(10, y);
        fPanel->AddChild(divider);
        divider->SetShape(c.length, 2);
        divider->InitBackground();
        for (int x = 0; x < c.length; ++x) {
            const bool drawn = x >= c.first && x <= c.last;
            EXPECT_EQ(PixelOf(divider, x, 0), Opaque(drawn ? PF_ColorOps::WidgetOutline : background)) << x;
            // The divider is 2 pixels high but draws its line in the upper row alone.
            EXPECT_EQ(PixelOf(divider, x, 1), Opaque(background)) << x;
        }
        y += 10;
    }
    PF_Divider vertical(true, 0);
    EXPECT_EQ(PF_Point(vertical.Width(), vertical.Height()), PF_Point(2, 20));
}

TEST_F(PF_TextsTest, ASpaceIsFlexibleAndDrawsNothing)
{
    auto* space = Add(new PF_Space(30, 12));
    EXPECT_TRUE(space->IsFlexibleView());
    EXPECT_EQ(space->PreferredSize(), PF_Point(30, 12));
    EXPECT_EQ(PixelOf(space, 5, 5), Opaque(PF_ColorOps::WindowBackground));
    PF_LayoutView column(1, 8, PF_Point(8, 8), FOLLOW_LEFT);
    column.AddChild(new PF_Space(5, 5));
    column.DoLayout();
    // The space's 5 pixels plus the layout's 8 on either side make 21, both across and down.
    EXPECT_EQ(column.PreferredSize(), PF_Point(21, 21));
}

// The shaded fill is smoothed nowhere: its rounded corners hold no pixel
// darker than the colours the box is drawn in.
TEST_F(PF_TextsTest, ABoxsRoundedCornersShowNoDarkPixels)
{
    PF_ColorOps::BoxOutline = PF_ColorOps::RgbColor(120, 120, 120);
    PF_ColorOps::BoxGradient1 = PF_ColorOps::RgbColor(220, 220, 220);
    PF_ColorOps::BoxGradient2 = PF_ColorOps::RgbColor(200, 200, 200);
    // The outline's 120 is darker than both gradient colours, so the gradients need no part in the
    // minimum. The box's colours are greys, so the red component stands for the whole pixel.
    const int darkest = std::min<int>(PF_ColorOps::WindowBackground.r, PF_ColorOps::BoxOutline.r);
    for (const char* title : {"", "T"}) {
        SCOPED_TRACE(*title ? "titled" : "untitled");
        auto* box = Add(new PF_Box(title, 0));
        box->SetShape(80, 50);
        box->InitBackground();
        // Below the title: the sides and both lower corners.
        for (int y = 20; y < box->Height(); ++y) {
            for (int x = 0; x < box->Width(); ++x)
                ASSERT_GE(static_cast<int>(PixelOf(box, x, y).r), darkest) << x << ", " << y;
        }
        // Both boxes go to the same place. The first is taken out and deleted, so the second is
        // not drawn over it.
        fPanel->RemoveChild(box);
        delete box;
    }
}
