// The marker dialog's data exchange and its multi-line text field.
#include "markerdlog.h"
#include "pf_checkbox.h"
#include "pf_keys.h"
#include "pf_string.h"
#include "pf_textcontrol.h"
#include "timelinetest.h"

using MarkerDlogTest = TimelineTest;

// UpdateData(false) fills the controls from the caller's variables and UpdateData(true) writes
// them back through the pointers given to the constructor, so the results are read from text and
// documentWide.
TEST_F(MarkerDlogTest, ItShowsTheTextSelectedAndGivesBackWhatWasTyped)
{
    const struct {
        const char* before;
        const char* typed;
        bool offerDocumentWide;
        bool boxTicked;
        const char* after;
        bool documentWide;
    } cases[] = {
        {"Intro", "Intro", true, false, "Intro", false},
        {"Intro", "", true, true, "", true},              // emptied: an empty text, not the old one
        {"Old", "New", false, false, "New", true},         // no box: the choice stays
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        PF_String text(c.before);
        // Starts true in each row: the false expected in the first can only come from the unticked
        // box, and the true in the third shows the value untouched when a null pointer leaves the
        // box out.
        bool documentWide = true;
        auto dialog = std::make_unique<MarkerDlog>(nullptr, &text, c.offerDocumentWide ? &documentWide : nullptr);
        dialog->UpdateData(false);
        EXPECT_STREQ(dialog->TextField()->Value(), c.before);
        // Anchor at 0 and caret at the length mean the whole text is selected, for "Intro" from 0
        // to 5.
        EXPECT_EQ(dialog->TextField()->Anchor(), 0);
        EXPECT_EQ(dialog->TextField()->Caret(), static_cast<int>(std::strlen(c.before)));
        EXPECT_EQ(dialog->DocumentWideBox() != nullptr, c.offerDocumentWide);
        dialog->TextField()->SetValue(c.typed, false, false);
        if (dialog->DocumentWideBox())
            dialog->DocumentWideBox()->SetValue(c.boxTicked, false, false);
        dialog->UpdateData(true);
        EXPECT_STREQ(text.Buffer(), c.after);
        EXPECT_EQ(documentWide, c.documentWide);
    }
}

TEST_F(MarkerDlogTest, ReturnInTheTextAddsALineBreak)
{
    PF_String text("one");
    auto dialog = std::make_unique<MarkerDlog>(nullptr, &text, nullptr);
    dialog->UpdateData(false);
    EXPECT_TRUE(dialog->TextField()->AcceptsReturnKey());
    // Filling the field leaves its text selected, and typing would replace it; moving to the end
    // drops the selection so "one" stays.
    dialog->TextField()->MoveInsertionPointToEnd();
    dialog->TextField()->OnKeyDown(PF_Key::Return, 0, PF_Key::Return);
    dialog->TextField()->OnKeyDown('t', 0, 't');
    dialog->UpdateData(true);
    // The break is stored as a carriage return, not a line feed.
    EXPECT_STREQ(text.Buffer(), "one\rt");
}
