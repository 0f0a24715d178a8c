// Rows and columns: placing, preferred sizes, alignment, indents, padding,
// flexible views, and the bounds of the open-container table.
#include "pf_layoutview.h"

#include "pf_padview.h"
#include "pf_test_geometry.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <memory>

namespace {

// A plain view that prefers a given size.
PF_View* Sized(int width, int height, bool flexible = false)
{
    // The shape set here serves as the preferred size. A flexible view may be stretched by its
    // container, and the others keep their size along the direction of the layout.
    auto* view = new PF_View(FOLLOW_LEFT | FOLLOW_TOP);
    view->SetShape(width, height);
    view->SetIsFlexibleView(flexible);
    return view;
}

constexpr int kLongestSpan = 1 << 20;  // the longest a view may be

PF_LayoutView* Column()
{
    // Direction 1 stacks downwards and 0 runs to the right. The gap between children is 8, and so
    // is the margin on each side.
    return new PF_LayoutView(1, 8, PF_Point(8, 8), FOLLOW_LEFT | FOLLOW_TOP);
}

}  // namespace

TEST(PF_LayoutViewTest, AColumnPlacesItsChildrenOneBelowTheOtherInsideItsMargins)
{
    std::unique_ptr<PF_LayoutView> column(Column());
    PF_View* a = Sized(100, 20);
    PF_View* b = Sized(60, 30);
    column->AddChild(a);
    column->AddChild(b);
    // The width is the widest child plus both margins, 8 + 100 + 8 = 116. The height is 8 + 20 + 8
    // + 30 + 8 = 74, with one gap between the children.
    EXPECT_EQ(column->PreferredSize(), PF_Point(116, 74));
    column->DoLayout();
    // Frames have inclusive edges, so a width of 100 from 8 ends at 107. The second child starts
    // at 8 + 20 + 8 = 36.
    EXPECT_EQ(a->Frame(), PF_Rect(8, 8, 107, 27));
    EXPECT_EQ(b->Frame(), PF_Rect(8, 36, 67, 65));
    EXPECT_EQ(column->Width(), 116);
    EXPECT_EQ(column->Height(), 74);
    // The layout changes the column's size but neither its minimum nor its maximum.
    EXPECT_EQ(column->MinSize(), PF_Point(1, 1));
    EXPECT_EQ(column->MaxSize(), PF_Point(1, 1));
    EXPECT_TRUE(column->IsSubClassOf("PF_LayoutView"));
    EXPECT_TRUE(column->IsSubClassOf("PF_Handler"));
    EXPECT_FALSE(column->IsSubClassOf("PF_Layer"));
}

TEST(PF_LayoutViewTest, AnEmptyContainerReportsThePreferredSizeOfAPlainView)
{
    // With no children, neither margins nor gaps are counted: the container just reports its own
    // shape, as a plain view does.
    PF_LayoutView empty(0, 8, PF_Point(8, 8), FOLLOW_LEFT);
    PF_View plain;
    EXPECT_EQ(empty.PreferredSize(), plain.PreferredSize());
    empty.SetShape(40, 10);
    EXPECT_EQ(empty.PreferredSize(), PF_Point(40, 10));
}

TEST(PF_LayoutViewTest, AlignmentAcrossTheDirection)
{
    // A column 101 wide inside its margins (the widest child), a 50-wide child aligned.
    struct Case {
        // The last case uses 7, which is none of the named alignments, and expects the child on
        // the left with its width unchanged.
        unsigned int alignment;
        int width;
        PF_Rect expected;
    } const cases[] = {
        {ALIGN_LEFT, 50, {8, 8, 57, 27}},
        {ALIGN_CENTER, 50, {33, 8, 82, 27}},  // 8 + (101 - 50) / 2: 25 rounds toward zero
        {ALIGN_RIGHT, 50, {59, 8, 108, 27}},
        {ALIGN_FILL, 50, {8, 8, 108, 27}},
        {ALIGN_CENTER, 101, {8, 8, 108, 27}},  // as wide as the room: left alone
        {ALIGN_FILL, 101, {8, 8, 108, 27}},
        {7, 50, {8, 8, 57, 27}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "alignment " << c.alignment << ", width " << c.width);
        std::unique_ptr<PF_LayoutView> column(Column());
        PF_View* child = Sized(c.width, 20);
        // The aligned child is added before the wide one, so the room of 101 is known only once
        // all children have been measured. On the right it then starts at 8 + 101 - 50 = 59 and
        // ends at 108.
        column->AddChildWithOptions(child, c.alignment, 0);
        column->AddChild(Sized(101, 10));
        column->DoLayout();
        EXPECT_EQ(child->Frame(), c.expected);
    }
}

TEST(PF_LayoutViewTest, FillSubtractsTheOffsetAndRowsAlignVertically)
{
    std::unique_ptr<PF_LayoutView> column(Column());
    PF_View* filled = Sized(20, 10);
    // The offset of 10 moves the left edge from 8 to 18, and filling takes it off the width. The
    // right edge thus stays at 108, level with the wide child.
    column->AddChildWithOptions(filled, ALIGN_FILL, 10);
    column->AddChild(Sized(101, 10));
    column->DoLayout();
    EXPECT_EQ(filled->Frame(), PF_Rect(18, 8, 18 + 91 - 1, 17)) << "keeps its left; width = 101 - 10";

    PF_LayoutView row(0, 4, PF_Point(2, 3), FOLLOW_LEFT);
    PF_View* low = Sized(10, 6);
    // In a row the alignment works vertically. The tallest child is 30, so one of 6 at the bottom
    // starts at 3 + 30 - 6 = 27.
    row.AddChildWithOptions(low, ALIGN_BOTTOM, 0);
    row.AddChild(Sized(10, 30));
    row.DoLayout();
    EXPECT_EQ(low->Frame(), PF_Rect(2, 27, 11, 32));
}

TEST(PF_LayoutViewTest, ARowPushedRightEndsAtTheColumnsRightContentEdge)
{
    std::unique_ptr<PF_LayoutView> column(Column());
    column->AddChild(Sized(200, 20));
    // PushH adds a row to the column and makes it the target. The next children go into that row
    // until Pop makes the column the target again.
    ASSERT_TRUE(column->PushH(ALIGN_RIGHT));
    column->AddChild(Sized(50, 20));
    column->AddChild(Sized(30, 20));
    ASSERT_TRUE(column->Pop());
    column->DoLayout();
    const PF_View* row = column->Children()[1];
    // The row is 50 + 8 + 30 = 88 wide: a nested container keeps the gap but has no margins of its
    // own.
    EXPECT_EQ(row->Width(), 88);
    EXPECT_EQ(row->Frame().left, 8 + 200 - 88);
    EXPECT_EQ(row->Frame().right, 207);
}

// A frame set from outside: the children are aligned again inside it, where
// the room is one less than the width less the margins, and none is moved along.
TEST(PF_LayoutViewTest, ReLayoutAlignsTheChildrenInsideAFrameSetFromOutside)
{
    std::unique_ptr<PF_LayoutView> column(Column());
    PF_View* left = Sized(101, 10);
    PF_View* right = Sized(50, 10);
    PF_View* centred = Sized(60, 10);
    PF_View* filled = Sized(20, 10);
    column->AddChild(left);
    column->AddChildWithOptions(right, ALIGN_RIGHT, 0);
    column->AddChildWithOptions(centred, ALIGN_CENTER, 0);
    column->AddChildWithOptions(filled, ALIGN_FILL, 4);
    column->DoLayout();
    // The normal layout comes first as a base. The fourth child starts at 8 + 3 * (10 + 8) = 62,
    // and its width is the room of 101 less its offset of 4.
    ASSERT_EQ(filled->Frame(), PF_Rect(12, 62, 12 + 97 - 1, 71));
    // Only the width changes, so the children keep their tops. The new room is 217 - 1 - 16 = 200,
    // and the first child, aligned left, keeps its frame.
    column->SetShape(217, column->Height());
    column->DoReLayout();
    EXPECT_EQ(left->Frame(), PF_Rect(8, 8, 108, 17));
    EXPECT_EQ(right->Frame(), PF_Rect(158, 26, 207, 35)) << "8 + (216 - 16) - 50";
    EXPECT_EQ(centred->Frame(), PF_Rect(78, 44, 137, 53)) << "8 + (200 - 60) / 2";
    EXPECT_EQ(filled->Frame(), PF_Rect(12, 62, 12 + 196 - 1, 71)) << "200 less its offset, left kept";
}

TEST(PF_LayoutViewTest, IndentsAddUpThroughNestedContainers)
{
    std::unique_ptr<PF_LayoutView> column(Column());
    // An indent applies to the children added after it and is stored with each as its offset, so
    // Unindent does not move those already placed.
    column->Indent(16);
    PF_View* indented = Sized(10, 10);
    column->AddChild(indented);
    column->PushV();
    column->Children()[1]->SetShape(1, 1);
    // This child goes into the nested column, which was never indented itself, and still gets the
    // 16 of the container around it.
    PF_View* nested = Sized(10, 10);
    column->AddChild(nested);
    column->Pop();
    column->Unindent();
    PF_View* back = Sized(10, 10);
    column->AddChild(back);
    EXPECT_EQ(indented->LayoutOffset(), 16);
    EXPECT_EQ(nested->LayoutOffset(), 16) << "the outer indent; the nested column has none";
    EXPECT_EQ(back->LayoutOffset(), 0);
    column->DoLayout();
    // The margin of 8 plus the indent of 16.
    EXPECT_EQ(indented->Frame().left, 24);

    PF_LayoutView row(0, 8, PF_Point(8, 8), FOLLOW_LEFT);
    // In a row the same indent pushes children down instead of right, so the top is 8 + 16 = 24.
    row.Indent(16);
    PF_View* lowered = Sized(10, 10);
    row.AddChild(lowered);
    row.DoLayout();
    EXPECT_EQ(lowered->Frame().top, 24);
}

TEST(PF_LayoutViewTest, PaddingIsOnePixelAcrossTheCurrentTarget)
{
    std::unique_ptr<PF_LayoutView> column(Column());
    // Padding takes its direction from the container that is open at the moment. It is 1 wide and
    // 12 high in the column, and 12 wide and 1 high in the row pushed below. Called without a
    // length in that row, it gives 8.
    column->AddPadding(12);
    column->PushH();
    column->AddPadding(12);
    column->AddPadding();
    column->Pop();
    ASSERT_EQ(column->Children().size(), 2u);
    const PF_View* pad = column->Children()[0];
    EXPECT_EQ(pad->Width(), 1);
    EXPECT_EQ(pad->Height(), 12);
    const PF_View* row = column->Children()[1];
    ASSERT_EQ(row->Children().size(), 2u);
    EXPECT_EQ(PF_Point(row->Children()[0]->Width(), row->Children()[0]->Height()), PF_Point(12, 1));
    EXPECT_EQ(PF_Point(row->Children()[1]->Width(), row->Children()[1]->Height()), PF_Point(8, 1));
    // A pad's minimum and maximum are both its given size, so it has no range to grow or shrink
    // in.
    PF_PadView free(PF_Point(5, 6));
    EXPECT_EQ(free.MinSize(), PF_Point(5, 6));
    EXPECT_EQ(free.MaxSize(), PF_Point(5, 6));
}

TEST(PF_LayoutViewTest, AFlexibleSpacerGrowsItsRowToTheParentsWidthAndPushesTheButtonsRight)
{
    std::unique_ptr<PF_LayoutView> column(Column());
    // This child sets the room of 300 that the shorter row has to fill.
    column->AddChild(Sized(300, 20));
    column->PushH();
    PF_View* label = Sized(40, 20);
    PF_View* spacer = Sized(1, 1, true);
    PF_View* ok = Sized(60, 20);
    column->AddChild(label);
    column->AddChild(spacer);
    column->AddChild(ok);
    column->Pop();
    column->DoLayout();
    const PF_View* row = column->Children()[1];
    EXPECT_EQ(column->Width(), 316);
    EXPECT_EQ(row->Width(), 316 - 2 * 8);
    // The row's natural width is 40 + 8 + 1 + 8 + 60 = 117, which leaves 183 over. The spacer
    // takes all of it and becomes 184 wide, and the last button moves from 57 to 240 and ends at
    // 299.
    const int shift = 300 - (40 + 8 + 1 + 8 + 60);
    EXPECT_EQ(spacer->Width(), 1 + shift);
    // Children's frames are relative to the row, which has no margins, so the first one starts at
    // 0.
    EXPECT_EQ(label->Frame().left, 0);
    EXPECT_EQ(ok->Frame().left, 40 + 8 + 1 + 8 + shift);
    EXPECT_EQ(ok->Frame().right, 299) << "ends at the row's right edge";
}

// A row with a spacer that starts further in than the column's margin (an
// indent) or after a sibling in a row ends at its parent's far content edge,
// its last button whole inside the parent.
TEST(PF_LayoutViewTest, AFlexibleRowThatStartsFurtherInEndsAtItsParentsContentEdge)
{
    const struct {
        unsigned int outerDirection;
        int indent;
        const char* name;
    } cases[] = {{1, 16, "indented in a column"}, {0, 0, "after a label in a row"}};
    for (const auto& c : cases) {
        std::unique_ptr<PF_LayoutView> outer(new PF_LayoutView(c.outerDirection, 8, PF_Point(8, 8), FOLLOW_LEFT | FOLLOW_TOP));
        outer->AddChild(Sized(300, 20));
        outer->Indent(c.indent);
        outer->PushH();
        PF_View* spacer = Sized(1, 1, true);
        PF_View* ok = Sized(60, 20);
        outer->AddChild(spacer);
        outer->AddChild(ok);
        outer->Pop();
        outer->DoLayout();
        const PF_View* row = outer->Children()[1];
        // The last pixel inside the right margin. In the column this is 316 - 8 - 1 = 307: the row
        // starts at 24, is 284 wide and its spacer 216. In the outer row it is 393 - 8 - 1 = 384:
        // the inner row starts at 316 with its natural 69, so the spacer stays at 1.
        const int contentRight = outer->Width() - 8 - 1;
        EXPECT_EQ(row->Frame().right, contentRight) << c.name;
        // The button's frame is relative to its row, so the row's left edge is added before it is
        // compared with the outer container.
        EXPECT_EQ(ok->Frame().right + row->Frame().left, contentRight) << c.name;
        EXPECT_EQ(spacer->Width(), row->Width() - 8 - 60) << c.name << ": the spacer takes the rest";
    }
}

TEST(PF_LayoutViewTest, TheOpenContainerTableRefusesASeventeenthPushAndAnUnpairedPop)
{
    // A refusal returns false and also writes a warning to the error stream. The capture begins
    // before the first refused call and ends once the last one has been made.
    testing::internal::CaptureStderr();
    std::unique_ptr<PF_LayoutView> column(Column());
    EXPECT_FALSE(column->Pop());
    for (int i = 0; i < PF_LayoutView::kMaxOpenLevels; ++i)
        ASSERT_TRUE(column->PushV()) << i;
    EXPECT_FALSE(column->PushH());
    // The level is the index of the innermost open container, so sixteen open ones give 15 and
    // none gives -1.
    EXPECT_EQ(column->OpenLevel(), 15);
    PF_View* deepest = Sized(10, 10);
    // Added after the refused push, so it must land in the sixteenth container, the last one that
    // was really opened.
    column->AddChild(deepest);
    for (int i = 0; i < PF_LayoutView::kMaxOpenLevels; ++i)
        ASSERT_TRUE(column->Pop());
    EXPECT_FALSE(column->Pop());
    const std::string warnings = testing::internal::GetCapturedStderr();
    EXPECT_NE(warnings.find("Push refused"), std::string::npos);
    EXPECT_NE(warnings.find("Pop refused"), std::string::npos);
    int depth = 0;
    // Counts the containers between the view and the outer column, without the column itself. A
    // refused push that had still added a container would make it 17.
    for (const PF_View* up = deepest->Parent(); up != column.get(); up = up->Parent())
        ++depth;
    EXPECT_EQ(depth, PF_LayoutView::kMaxOpenLevels) << "the refused push opened nothing";
    // The layout must also come through the deepest nesting that the table allows.
    column->DoLayout();
}

TEST(PF_LayoutViewTest, RemovingAnOpenContainerClosesIt)
{
    std::unique_ptr<PF_LayoutView> column(Column());
    column->PushH();
    column->PushV();
    PF_View* row = column->Children()[0];
    // Two containers are open here, one inside the other. Taking out the outer one must close
    // both, or the table would still point at deleted views.
    column->RemoveChild(row);
    // A removed child belongs to the caller again, so the test deletes it.
    delete row;
    EXPECT_EQ(column->OpenLevel(), -1);
    PF_View* after = Sized(5, 5);
    column->AddChild(after);
    // With nothing open, new children go straight into the column again.
    EXPECT_EQ(after->Parent(), column.get());
}

// Scripts hand the container any int (a number beyond an int keeps its low
// bits, NaN gives 0): the placing stays ordered and within the longest span a
// view may have, so no sum wraps round to a negative place or size.
TEST(PF_LayoutViewTest, ExtremeSizesSpacingsAndIndentsKeepTheChildrenInOrder)
{
    const struct Case {
        const char* name;
        // A plain function pointer is enough, because none of the lambdas captures anything.
        void (*build)(PF_LayoutView& column);
    } cases[] = {
        {"two paddings of the largest int",
         [](PF_LayoutView& c) {
             // Added as 32-bit numbers, two of these would wrap round to -2, and the next child
             // would be placed above the first.
             c.AddPadding(INT_MAX);
             c.AddPadding(INT_MAX);
         }},
        {"a padding of the lowest int", [](PF_LayoutView& c) { c.AddPadding(INT_MIN); }},
        {"many paddings far beyond any screen",
         [](PF_LayoutView& c) {
             // 4100 paddings of 1048576 add up to 4299161600, more than even an unsigned 32-bit
             // number holds, so it is the running sum that must be limited and not just each
             // length.
             for (int i = 0; i < 4100; ++i)
                 c.AddPadding(1 << 20);
         }},
        {"a row spaced by the largest int",
         [](PF_LayoutView& c) {
             // Three children have two gaps between them, so the spacing alone already exceeds the
             // int range.
             c.PushV(ALIGN_LEFT, INT_MAX);
             c.AddChild(Sized(10, 10));
             c.AddChild(Sized(10, 10));
             c.AddChild(Sized(10, 10));
             c.Pop();
         }},
        {"indents summed past the int range",
         [](PF_LayoutView& c) {
             c.Indent(INT_MAX);
             c.Indent(INT_MAX);
             c.AddChildWithOptions(Sized(10, 10), ALIGN_FILL, INT_MAX);
             // Two indents are followed by four calls that take back just as much each, so the sum
             // is driven past both ends of the range.
             c.Unindent(INT_MAX);
             c.Unindent(INT_MAX);
             c.Unindent(INT_MAX);
             c.Unindent(INT_MAX);
             c.AddChildWithOptions(Sized(10, 10), ALIGN_RIGHT, INT_MIN);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<PF_LayoutView> column(Column());
        c.build(*column);
        // An ordinary child at the end of every case shows whether the extreme values before it
        // have spoilt the placing or size of what follows.
        column->AddChild(Sized(20, 20));
        column->DoLayout();
        const PF_Point preferred = column->PreferredSize();
        // At the least, the 20 of the last child and the two margins must remain. A sum that
        // wrapped to a negative number would fail here.
        EXPECT_GE(preferred.y, 20 + 2 * 8);
        EXPECT_LE(preferred.y, kLongestSpan);
        EXPECT_LE(preferred.x, kLongestSpan);
        EXPECT_EQ(column->Height(), preferred.y);
        // Starts at the lowest int so that the first child always passes. After that no child may
        // start above the one before it, though equal tops are allowed, as they occur once the
        // longest span is reached.
        int below = INT_MIN;
        for (const PF_View* child : column->Children()) {
            EXPECT_GE(child->Width(), 0);
            EXPECT_GE(child->Height(), 0);
            EXPECT_GE(child->Frame().top, below) << "a child placed above the one before it";
            EXPECT_LE(std::abs(child->Frame().left), 2 * kLongestSpan);
            below = child->Frame().top;
        }
        const PF_View* last = column->Children().back();
        // The last child keeps its full size even where the room is used up: the limit applies to
        // places and sums, not to an ordinary view.
        EXPECT_EQ(last->Width(), 20);
        EXPECT_EQ(last->Height(), 20);
    }
}
