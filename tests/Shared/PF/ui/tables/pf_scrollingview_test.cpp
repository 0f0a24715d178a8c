// The scrolling view: bar ranges, page steps and positions from the scrolled
// view's size, clamping after a shrink, hidden bars and their strips, the
// wheel and arrow keys, bar messages, a text field's editing ended by a scroll
// (also when its commit deletes what scrolls), and copies.
#include "pf_scrollingview.h"

#include "pf_controls_fixture.h"
#include "pf_keys.h"
#include "pf_scrollbar.h"
#include "pf_textcontrol.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

class PF_ScrollingViewTest : public PF_ControlsTest {
protected:
    void SetUp() override
    {
        PF_ControlsTest::SetUp();
        OpenPanel(400, 400);
    }
    PF_ScrollingView* Make(unsigned int option, int contentWidth, int contentHeight, bool hides = false)
    {
        auto* view = new PF_ScrollingView(200, 150, FOLLOW_LEFT | FOLLOW_TOP, option);
        view->fHidesDisabledScrollBars = hides;
        Add(view, 10, 10);
        Install(view, contentWidth, contentHeight);
        return view;
    }
    static void Install(PF_ScrollingView* view, int width, int height)
    {
        auto* content = new PF_View(FOLLOW_LEFT | FOLLOW_TOP);
        content->SetShape(width, height);
        view->fScrolledView = content;
        view->fClipView->AddChild(content);
        view->UpdateScrollbars();
    }
    static PF_Point Position(const PF_ScrollingView* view)
    {
        return PF_Point(view->fScrolledView->Frame().left, view->fScrolledView->Frame().top);
    }
};

}  // namespace

TEST_F(PF_ScrollingViewTest, BarsFollowTheScrolledViewsSize)
{
    const int t = PF_ScrollingView::BarThickness(), inset = PF_ScrollingView::Inset();
    const int innerWidth = 200 - 2 * inset, innerHeight = 150 - 2 * inset;
    PF_ScrollingView* view = Make(PF_ScrollingView::kBothBars, 150, 100);
    EXPECT_FALSE(view->fHScrollBar->IsEnabled()) << "a view no larger than the inner area";
    EXPECT_EQ(view->fHScrollBar->GetRange(), PF_Point(0, 0));
    EXPECT_FALSE(view->fVScrollBar->IsEnabled());

    PF_ScrollingView* big = Make(PF_ScrollingView::kBothBars, 500, 400);
    EXPECT_TRUE(big->fVScrollBar->IsEnabled());
    EXPECT_EQ(big->fVScrollBar->GetRange().y, 400 - innerHeight + t) << "the horizontal bar's strip counts";
    EXPECT_EQ(big->fHScrollBar->GetRange().y, 500 - innerWidth + t);
    EXPECT_EQ(big->fClipView->Width(), innerWidth - t);
    EXPECT_EQ(big->fClipView->Height(), innerHeight - t);
    EXPECT_EQ(big->fHScrollBar->LineStep(), 32);

    big->fVScrollBar->SetValueWithMessage(200, true, true);
    EXPECT_EQ(big->fScrollY, 200);
    EXPECT_EQ(Position(big), PF_Point(0, -200));
    big->fScrolledView->SetShape(500, 180);  // shrinks: the next update clamps
    big->UpdateScrollbars();
    const int range = 180 - innerHeight + t;
    EXPECT_EQ(big->fVScrollBar->Value(), range);
    EXPECT_EQ(Position(big), PF_Point(0, -range));
}

// A page is the inner length less one step of overlap; a small view still
// pages forward, never by more than it shows.
TEST_F(PF_ScrollingViewTest, APageStepsForwardInEveryViewSize)
{
    const int inset = PF_ScrollingView::Inset();
    const struct {
        int inner, page;
    } cases[] = {{200, 168}, {64, 32}, {40, 32}, {20, 20}, {1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inner);
        auto* view = new PF_ScrollingView(100, c.inner + 2 * inset, FOLLOW_LEFT | FOLLOW_TOP,
                                          PF_ScrollingView::kVerticalBar);
        Add(view, 10, 10);
        Install(view, 50, 1000);
        EXPECT_EQ(view->fVScrollBar->PageStep(), c.page);
    }
}

// The vertical bar's strip narrows the clip view: a scrolled view that then no
// longer fits can be scrolled sideways to its last column, also after the next
// layout, and one that still fits cannot be scrolled into empty space.
TEST_F(PF_ScrollingViewTest, TheVerticalBarsStripCountsInTheHorizontalRange)
{
    const int t = PF_ScrollingView::BarThickness(), inset = PF_ScrollingView::Inset();
    const int innerWidth = 200 - 2 * inset;
    struct Case {
        const char* name;
        int contentWidth;
        bool enabled;
        int range;
    };
    const Case cases[] = {
        {"fits beside the vertical bar", innerWidth - t, false, 0},
        {"partly under the vertical bar", innerWidth - t / 2, true, t - t / 2},
        {"as wide as the inner area", innerWidth, true, t},
        {"wider than the inner area", 500, true, 500 - innerWidth + t},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PF_ScrollingView* view = Make(PF_ScrollingView::kBothBars, c.contentWidth, 400);
        EXPECT_EQ(view->fHScrollBar->IsEnabled(), c.enabled);
        EXPECT_EQ(view->fHScrollBar->GetRange(), PF_Point(0, c.range));
        view->fHScrollBar->SetValueWithMessage(10000, true, true);  // dragged to its end
        EXPECT_EQ(Position(view).x, -c.range);
        view->UpdateScrollbars();
        EXPECT_EQ(view->fHScrollBar->Value(), c.range);
        EXPECT_EQ(Position(view).x, -c.range) << "the last column stays in sight";
        EXPECT_EQ(view->fClipView->Width() - Position(view).x, std::max(c.contentWidth, view->fClipView->Width()));
    }
}

TEST_F(PF_ScrollingViewTest, HiddenBarsLeaveTheirStripToTheClipView)
{
    const int t = PF_ScrollingView::BarThickness(), inset = PF_ScrollingView::Inset();
    PF_ScrollingView* view = Make(PF_ScrollingView::kBothBars, 100, 600, true);
    EXPECT_EQ(view->fHScrollBar->Frame().left, 10000) << "nothing to scroll sideways";
    EXPECT_EQ(view->fVScrollBar->Frame().left, 200 - t);
    EXPECT_EQ(view->fClipView->Height(), 150 - 2 * inset) << "no strip for the hidden bar";
    EXPECT_EQ(view->fVScrollBar->GetRange().y, 600 - (150 - 2 * inset)) << "every row can be scrolled into sight";
    view->fScrolledView->SetShape(400, 600);
    view->UpdateScrollbars();
    EXPECT_EQ(view->fHScrollBar->Frame().left, 0) << "back at its edge";
    EXPECT_EQ(view->fHScrollBar->Frame().top, 150 - t);

    const int innerWidth = 200 - 2 * inset;
    PF_ScrollingView* narrow = Make(PF_ScrollingView::kBothBars, innerWidth - 2, 600, true);
    EXPECT_EQ(narrow->fHScrollBar->Frame().left, 0) << "the vertical bar's strip covers its last columns";
    EXPECT_TRUE(narrow->fHScrollBar->IsEnabled());
    EXPECT_EQ(narrow->fHScrollBar->GetRange().y, t - 2);
    EXPECT_EQ(narrow->fVScrollBar->GetRange().y, 600 - (150 - 2 * inset) + t);
}

TEST_F(PF_ScrollingViewTest, TheWheelAndArrowKeysStepByThirtyTwo)
{
    struct Case {
        const char* name;
        unsigned int option;
        float vertical;
        float horizontal;
        PF_Point expected;
    };
    const Case cases[] = {
        {"vertical wheel down", PF_ScrollingView::kBothBars, -1, 0, {0, -32}},
        {"horizontal wheel", PF_ScrollingView::kBothBars, 0, -2, {-32, 0}},
        {"horizontal-only view takes the vertical wheel", PF_ScrollingView::kHorizontalBar, -1, 0, {-32, 0}},
        {"no bars", 3, -1, -1, {0, 0}},
        {"a NaN distance is no direction", PF_ScrollingView::kBothBars, NAN, NAN, {0, 0}},
        {"nor on a horizontal-only view", PF_ScrollingView::kHorizontalBar, NAN, 0, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PF_ScrollingView* view = Make(c.option, 500, 500);
        PF_Message details;
        details.Set("wheelHorizontalDistance", c.horizontal);
        view->OnMouseWheel(c.vertical, PF_Point(5, 5), 0, &details);
        EXPECT_EQ(Position(view), c.expected);
    }
    PF_ScrollingView* view = Make(PF_ScrollingView::kBothBars, 500, 500);
    view->OnKeyDown(-13, 0, 0);
    view->OnKeyDown(-13, 0, 0);
    view->OnKeyDown(-12, 0, 0);
    EXPECT_EQ(Position(view), PF_Point(-32, -64));
    view->OnKeyDown(-11, 0, 0);
    view->OnKeyDown(-10, 0, 0);
    view->OnKeyDown(-10, 0, 0);
    EXPECT_EQ(Position(view), PF_Point(0, -32));
    PF_ScrollingView* none = Make(PF_ScrollingView::kVerticalBar, 500, 500);
    none->fScrollX = 7;
    PF_Message message(PF_ScrollingView::kHorizontalMessage);
    none->HandleMessage(&message);
    EXPECT_EQ(none->fScrollX, 0) << "a message of a missing bar";
}

// A message target set for the view's own message takes none of the bars'
// codes: the wheel and the arrow keys still move the scrolled view.
TEST_F(PF_ScrollingViewTest, AMessageTargetLeavesTheWheelAndKeysToTheView)
{
    struct Target : public PF_Handler {
        void HandleMessage(PF_Message* message) override { fHeard.push_back(message->fWhat); }
        std::vector<int> fHeard;
    } target;
    PF_ScrollingView* view = Make(PF_ScrollingView::kBothBars, 500, 500);
    view->fMessageTarget = &target;
    PF_Message details;
    details.Set("wheelHorizontalDistance", -1.0f);
    view->OnMouseWheel(-1, PF_Point(5, 5), 0, &details);
    EXPECT_EQ(Position(view), PF_Point(-32, -32));
    view->OnKeyDown(-13, 0, 0);
    view->OnKeyDown(-12, 0, 0);
    EXPECT_EQ(Position(view), PF_Point(-64, -64));
    EXPECT_TRUE(target.fHeard.empty());
}

TEST_F(PF_ScrollingViewTest, ScrollingEndsTheEditingOfAFieldInside)
{
    PF_ScrollingView* view = Make(PF_ScrollingView::kVerticalBar, 150, 500);
    auto* field = new PF_TextControl(60, "12", 0, PF_TextControl::FIELD_INT, FOLLOW_LEFT | FOLLOW_TOP);
    view->fScrolledView->AddChild(field);
    field->MoveTo(5, 5);
    const PF_Rect f = field->LayerFrame();
    ClickAt(PF_Point(f.left + 10, f.top + 5));
    ASSERT_TRUE(field->HasFocus());
    view->OnMouseWheel(-1, PF_Point(5, 5), 0, nullptr);
    EXPECT_FALSE(field->HasFocus());
    EXPECT_EQ(gFocusedTextControl, nullptr);
}

// The commit of the field that loses its focus to the scroll rebuilds the
// panel, deleting the field, or the scrolling view with it: the wheel then
// touches neither.
TEST_F(PF_ScrollingViewTest, AFieldsCommitMayDeleteWhatTheWheelScrolls)
{
    for (const bool wholeView : {false, true}) {
        SCOPED_TRACE(wholeView ? "the scrolling view" : "the field");
        PF_ScrollingView* view = Make(PF_ScrollingView::kVerticalBar, 150, 500);
        auto* field = new PF_TextControl(60, "12", 5, PF_TextControl::FIELD_INT, FOLLOW_LEFT | FOLLOW_TOP);
        view->fScrolledView->AddChild(field);
        field->MoveTo(5, 5);
        struct Rebuild : public PF_Handler {
            void HandleMessage(PF_Message*) override
            {
                fDoomed->Parent()->RemoveChild(fDoomed);
                delete fDoomed;
                fDoomed = nullptr;
            }
            PF_View* fDoomed = nullptr;
        } rebuild;
        rebuild.fDoomed = wholeView ? static_cast<PF_View*>(view) : field;
        field->fMessageTarget = &rebuild;
        const PF_Rect f = field->LayerFrame();
        ClickAt(PF_Point(f.left + 10, f.top + 5));
        ASSERT_TRUE(field->HasFocus());
        fWindow->OnKeyDown('7', 0, '7');
        view->OnMouseWheel(-1, PF_Point(5, 5), 0, nullptr);
        EXPECT_EQ(rebuild.fDoomed, nullptr) << "the commit ran";
        EXPECT_EQ(gFocusedTextControl, nullptr);
        if (!wholeView) {
            EXPECT_EQ(Position(view), PF_Point(0, -32)) << "the view still scrolls";
            fPanel->RemoveChild(view);  // out of the next case's way
            delete view;
        }
    }
}

TEST_F(PF_ScrollingViewTest, ACopyShowsTheSameScrolledContent)
{
    PF_ScrollingView* view = Make(PF_ScrollingView::kBothBars, 500, 400);
    view->fScrolledView->AddChild(new PF_View(FOLLOW_LEFT | FOLLOW_TOP));
    view->fVScrollBar->SetValueWithMessage(120, true, true);
    view->fHScrollBar->SetValueWithMessage(40, true, true);
    view->fDrawsFrame = false;
    std::unique_ptr<PF_BaseWidget> clone(view->Clone());
    auto* copy = static_cast<PF_ScrollingView*>(clone.get());
    ASSERT_EQ(copy->Children().size(), 3u);
    EXPECT_EQ(copy->fClipView, copy->Children()[0]);
    EXPECT_EQ(copy->fHScrollBar, copy->Children()[1]);
    EXPECT_EQ(copy->fVScrollBar, copy->Children()[2]);
    ASSERT_NE(copy->fScrolledView, nullptr) << "a plain scrolled view is copied too";
    EXPECT_EQ(copy->fScrolledView->Parent(), copy->fClipView);
    EXPECT_EQ(copy->fScrolledView->Children().size(), 1u);
    auto corners = [](const PF_View* v) {
        const PF_Rect f = v->Frame();
        return std::vector<int> {f.left, f.top, f.right, f.bottom};
    };
    EXPECT_EQ(corners(copy->fScrolledView), corners(view->fScrolledView));
    EXPECT_EQ(corners(copy->fClipView), corners(view->fClipView));
    EXPECT_EQ(copy->fVScrollBar->Value(), 120) << "the bars show where the content sits";
    EXPECT_EQ(copy->fHScrollBar->Value(), 40);
    EXPECT_EQ(copy->fHScrollBar->GetRange(), view->fHScrollBar->GetRange());
    EXPECT_EQ(copy->fScrollX, 40);
    EXPECT_EQ(copy->fScrollY, 120);
    EXPECT_FALSE(copy->fDrawsFrame);
}

// A scrolled view that shrank is clamped into its new range: scrolling the
// other way afterwards starts from where it was clamped to, not from where it
// had been scrolled before.
TEST_F(PF_ScrollingViewTest, AScrollAfterAShrinkStartsFromTheClampedPlace)
{
    const struct {
        const char* name;
        PF_Point size;  // after the shrink
        int key;        // the scroll along the other axis
        PF_Point position;
    } cases[] = {
        {"shorter, then across", PF_Point(500, 100), -12, PF_Point(-128, 0)},
        {"narrower, then down", PF_Point(100, 600), -13, PF_Point(0, -128)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PF_ScrollingView* view = Make(PF_ScrollingView::kBothBars, 500, 600);
        for (int step = 0; step < 3; ++step) {
            view->OnKeyDown(-13, 0, 0);
            view->OnKeyDown(-12, 0, 0);
        }
        view->fScrolledView->SetShape(c.size.x, c.size.y);
        view->UpdateScrollbars();
        view->OnKeyDown(c.key, 0, 0);
        EXPECT_EQ(Position(view), c.position);
        EXPECT_EQ(Position(view), PF_Point(-view->fHScrollBar->Value(), -view->fVScrollBar->Value()));
    }
}

// An owner that puts a new view in place of a scrolled one (the text options'
// pose list, rebuilt for another balloon style) shows the new view from its
// start: the bars read where it shows, and a scroll goes on from there rather
// than from where the old view had been scrolled to.
TEST_F(PF_ScrollingViewTest, AViewPutInPlaceOfAScrolledOneScrollsFromItsStart)
{
    for (const bool throughNone : {false, true}) {
        SCOPED_TRACE(throughNone ? "with no view in between" : "replaced at once");
        PF_ScrollingView* view = Make(PF_ScrollingView::kBothBars, 500, 600);
        for (int step = 0; step < 3; ++step) {
            view->OnKeyDown(PF_Key::Down, 0, 0);
            view->OnKeyDown(PF_Key::Right, 0, 0);
        }
        ASSERT_EQ(Position(view), PF_Point(-96, -96));
        PF_View* old = view->fScrolledView;
        view->fClipView->RemoveChild(old);
        delete old;
        view->fScrolledView = nullptr;
        if (throughNone)
            view->UpdateScrollbars();
        Install(view, 500, 600);
        EXPECT_EQ(PF_Point(view->fHScrollBar->Value(), view->fVScrollBar->Value()), PF_Point(0, 0));
        view->OnKeyDown(PF_Key::Down, 0, 0);
        EXPECT_EQ(Position(view), PF_Point(0, -32));
    }
}
