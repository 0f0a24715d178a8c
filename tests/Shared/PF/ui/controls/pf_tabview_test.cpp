// The tab view: activation and removal, where the active content view
// goes, parked views, any number of tabs, presses on the strip, icon tabs
// and an empty tab view.
#include "pf_tabview.h"

#include "pf_baseimage.h"
#include "pf_controls_fixture.h"
#include "pf_font.h"
#include "pf_textcontrol.h"
#include "tabbinglayer.h"

#include <functional>

namespace {

constexpr int kSwitched = 700;

// A content view of a fixed preferred size.
class Content : public PF_View {
public:
    Content(int width, int height) : PF_View(FOLLOW_LEFT | FOLLOW_TOP)
    {
        SetShape(width, height);
    }
};

// A focusable content view that runs an action once as it loses the focus,
// as a field that commits its text then does.
class CommittingField : public PF_View {
public:
    CommittingField() : PF_View(FOLLOW_LEFT | FOLLOW_TOP) { SetShape(40, 20); }
    bool AcceptsFocus() override { return true; }
    void OnFocus(bool has) override
    {
        if (has || !fOnCommit)
            return;
        const std::function<void()> commit = std::move(fOnCommit);
        fOnCommit = nullptr;
        commit();
    }
    std::function<void()> fOnCommit;
};

// A content view that serves events as it leaves its window, as a panel
// waiting for its workers does; what they do is the test's.
class LeavingView : public Content {
public:
    LeavingView() : Content(60, 40) {}
    void DetachedFromWindow() override
    {
        if (!fOnLeave) {
            Content::DetachedFromWindow();
            return;
        }
        const std::function<void()> leave = std::move(fOnLeave);
        fOnLeave = nullptr;
        leave();  // this view may be gone now
    }
    std::function<void()> fOnLeave;
};

}  // namespace

class PF_TabViewTest : public PF_ControlsTest {
protected:
    PF_TabView* TabView(int tabs, int style = 0, int width = 60, int height = 40)
    {
        fLayer->SetShape(400, 300);
        fPanel->SetShape(400, 300);
        auto* view = new PF_TabView(FOLLOW_LEFT | FOLLOW_TOP, style, kSwitched);
        for (int i = 0; i < tabs; ++i) {
            fContents.push_back(new Content(width, height));
            view->_AddTab(("Tab " + std::to_string(i)).c_str(), fContents.back(), nullptr, nullptr);
        }
        fPanel->AddChild(view);
        view->DoLayout();
        return view;
    }
    std::vector<Content*> fContents;
};

TEST_F(PF_TabViewTest, ActivationKeepsTheIndexInRangeAndShowsOneView)
{
    PF_TabView* view = TabView(3);
    const struct {
        int asked, active;
    } cases[] = {{-1, 0}, {20, 2}, {1, 1}};
    for (const auto& c : cases) {
        view->ActivateTab(c.asked);
        EXPECT_EQ(view->ActiveTab(), c.active) << c.asked;
        ASSERT_EQ(view->Children().size(), 1u);
        EXPECT_EQ(view->Children()[0], fContents[static_cast<size_t>(c.active)]);
    }
    EXPECT_TRUE(fLayer->fCodes.empty()) << "activation by code sends nothing";
}

TEST_F(PF_TabViewTest, RemovingATabActivatesItsNeighbour)
{
    const struct {
        int active, removed;
        int activeAfter;
        int shownContent;  // index into the original contents; -1 for none
    } cases[] = {
        {2, 2, 1, 1},  // the active last tab: the one before it
        {0, 0, 0, 1},  // the active first tab: the new first, formerly second
        {2, 0, 1, 2},  // before the active tab: the index follows it
        {0, 2, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.active) + " / " + std::to_string(c.removed));
        fContents.clear();
        PF_TabView* view = TabView(3);
        view->ActivateTab(c.active);
        PF_View* removed = fContents[static_cast<size_t>(c.removed)];
        view->RemoveTab(removed);
        EXPECT_EQ(removed->Parent(), nullptr) << "handed back";
        delete removed;
        EXPECT_EQ(view->TabCount(), 2);
        EXPECT_EQ(view->ActiveTab(), c.activeAfter);
        EXPECT_EQ(view->ContentView(view->ActiveTab()), fContents[static_cast<size_t>(c.shownContent)]);
        Content stranger(5, 5);
        view->RemoveTab(&stranger);
        EXPECT_EQ(view->TabCount(), 2);
        fPanel->RemoveChild(view);
        delete view;
    }
}

TEST_F(PF_TabViewTest, AnEmptyTabViewShowsOnlyItsFrame)
{
    PF_TabView* view = TabView(1);
    view->ActivateTab(0);
    Content* only = fContents[0];
    view->RemoveTab(only);
    delete only;
    EXPECT_EQ(view->TabCount(), 0);
    EXPECT_EQ(view->ActiveTab(), 0);
    EXPECT_TRUE(view->Children().empty());
    // None of these may reach for a content view that is not there.
    view->ActivateTab(0);
    view->ActivateTab(5);
    view->DoLayout();
    view->UpdateActiveTabPosition();
    view->InitBackground();
    ClickAt(InWindow(view, 20, 5));
    EXPECT_EQ(view->ActiveTab(), 0);
    EXPECT_EQ(view->PreferredSize(), PF_Point(1 + 16, 1 + view->StripHeight() + 16));
    EXPECT_EQ(PixelOf(view, view->Width() / 2, view->Height() - 1), Opaque(PF_ColorOps::WidgetOutline));
}

TEST_F(PF_TabViewTest, ThereIsNoLimitToTheNumberOfTabs)
{
    PF_TabView* view = TabView(20);
    ASSERT_EQ(view->TabCount(), 20);
    view->ActivateTab(19);
    EXPECT_EQ(view->ActiveTab(), 19);
    EXPECT_EQ(view->Children()[0], fContents[19]);
    int left = 8;
    for (int i = 0; i < 16; ++i)
        left += view->TabWidth(i) - 2;
    EXPECT_EQ(view->TabAt(PF_Point(left + 5, 4)), 16);
    view->RemoveTab(fContents[13]);
    delete fContents[13];
    EXPECT_EQ(view->ActiveTab(), 18);
    EXPECT_EQ(view->ContentView(18), fContents[19]);
}

TEST_F(PF_TabViewTest, TheActiveViewSitsAtTheTopOfTheContentArea)
{
    const struct {
        bool frameless;
        int contentWidth;
        int wantLeft;
        int top;  // below the strip
    } cases[] = {
        {false, 60, 8 + (284 - 60) / 2, 8},  // narrower: centred in the area 8 pixels inside
        {false, 390, 8, 8},                  // wider: from the area's left edge
        {true, 60, (300 - 60) / 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.contentWidth);
        fContents.clear();
        PF_TabView* view = TabView(2, 0, c.contentWidth);
        view->fFrameless = c.frameless;
        view->SetShape(300, 200);
        view->UpdateActiveTabPosition();
        EXPECT_EQ(fContents[0]->Frame(),
                  PF_Rect(c.wantLeft, view->StripHeight() + c.top, c.wantLeft + c.contentWidth - 1,
                          view->StripHeight() + c.top + 39));
        fPanel->RemoveChild(view);
        delete view;
    }
}

TEST_F(PF_TabViewTest, KeptViewsAreParkedOutOfSight)
{
    fLayer->SetShape(400, 300);
    auto* view = new PF_TabView(FOLLOW_LEFT | FOLLOW_TOP, 0, kSwitched);
    view->fKeepViews = true;
    fPanel->AddChild(view);
    auto* first = new Content(60, 40);
    auto* second = new Content(80, 30);
    view->_AddTab("First", first, nullptr, nullptr);
    view->InsertTab("Second", second, 0, nullptr);
    EXPECT_EQ(view->TabLabel(0), PF_String("Second"));
    EXPECT_EQ(second->Parent(), view) << "a child at once";
    view->DoLayout();
    view->ActivateTab(1);
    EXPECT_EQ(view->Children().size(), 2u);
    EXPECT_EQ(second->Frame(), PF_Rect(10000, 10000, 10079, 10029));
    EXPECT_NE(first->Frame().left, 10000);
}

TEST_F(PF_TabViewTest, APressOnAnotherTabSwitchesAndSendsTheMessage)
{
    PF_TabView* view = TabView(3);
    const int second = 8 + view->TabWidth(0) - 2;
    const struct {
        int x, y;
        int active;
        size_t messages;
    } presses[] = {
        {second + 1, 4, 0, 0},              // on the overlap
        {second + 5, view->StripHeight(), 0, 0},  // below the strip
        {second + 5, 4, 1, 1},
        {second + 5, 4, 1, 1},  // the active tab again: nothing
        {10, 4, 0, 2},
    };
    for (const auto& p : presses) {
        ClickAt(InWindow(view, p.x, p.y));
        EXPECT_EQ(view->ActiveTab(), p.active) << p.x;
        EXPECT_EQ(fLayer->fCodes.size(), p.messages) << p.x;
    }
    EXPECT_EQ(fLayer->fCodes.back(), kSwitched);
    view->Enable(false);
    ClickAt(InWindow(view, second + 5, 4));
    EXPECT_EQ(view->ActiveTab(), 0) << "a disabled tab view keeps its tab";
    EXPECT_EQ(fLayer->fCodes.size(), 2u);
}

// Switching tabs takes the focus from the field in the tab left; a field
// that commits then may rebuild the dialog, deleting the tab view.
TEST_F(PF_TabViewTest, ATabViewDeletedAsItsFieldCommitsSwitchesNoFurther)
{
    PF_TabView* view = TabView(2);
    auto* field = new CommittingField();
    fContents[0]->AddChild(field);
    fLayer->SetFocus(field);
    ASSERT_EQ(fLayer->FocusView(), field);
    field->fOnCommit = [&] {
        fPanel->RemoveChild(view);
        delete view;
        view = nullptr;
    };
    fContents.clear();
    PF_TabView* const switching = view;
    switching->ActivateTab(1);
    EXPECT_EQ(view, nullptr);
    EXPECT_EQ(fLayer->FocusView(), nullptr);
}

TEST_F(PF_TabViewTest, IconTabsAreAsWideAsTheWidestLabelAndFadeWhenDisabled)
{
    fLayer->SetShape(400, 300);
    auto* view = new PF_TabView(FOLLOW_LEFT | FOLLOW_TOP, 1, kSwitched);
    fPanel->AddChild(view);
    PF_BaseImage icon;
    ASSERT_EQ(icon.Initialize(32, 32, 32), PF_BaseImage::kOK);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            uint8_t* p = icon.PixelAddress(x, y);
            p[0] = 255, p[1] = 0, p[2] = 0, p[3] = 0;
        }
    }
    const char* labels[] = {"A", "General settings", "Ok"};
    for (const char* label : labels)
        view->_AddTab(label, new Content(100, 50), &icon, nullptr);
    const PF_Font* font = PF_App::gBoldSmallFont ? PF_App::gBoldSmallFont : PF_App::gBoldFont;
    const int widest = std::max(32, font->StringWidth("General settings", false));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(view->TabWidth(i), widest + 10) << i;
    view->DoLayout();
    const int iconX = view->TabWidth(0) + (view->TabWidth(1) - 32) / 2 + 16, iconY = 8 + 16;
    EXPECT_EQ(PixelOf(view, iconX, iconY), PF_TestPixel({255, 0, 0, 0}));
    view->Enable(false);
    view->InitBackground();
    const PF_TestPixel faded = PixelOf(view, iconX, iconY);
    EXPECT_GT(faded.r, 0) << "the background shows through";
    EXPECT_LT(faded.r, PF_ColorOps::WindowBackground.r);
    EXPECT_EQ(view->TabAt(PF_Point(view->TabWidth(0) + 1, 10)), 1) << "the icon cells do not overlap";
}

// Tab moves the focus through what shows: the field of a tab that is not
// shown, kept as a child out of sight, is passed over both ways.
TEST_F(PF_TabViewTest, TabPassesOverTheFieldsOfKeptViewsOutOfSight)
{
    auto* layer = new TabbingLayer(FOLLOW_LEFT | FOLLOW_TOP);
    layer->SetShape(400, 300);
    fWindow->AddLayer(layer);
    auto* view = new PF_TabView(FOLLOW_LEFT | FOLLOW_TOP, 0, kSwitched);
    view->fKeepViews = true;
    layer->AddChild(view);
    PF_TextControl* fields[2];
    for (int i = 0; i < 2; ++i) {
        auto* content = new Content(100, 40);
        fields[i] = new PF_TextControl(60, "1", 0, PF_TextControl::FIELD_INT, FOLLOW_LEFT | FOLLOW_TOP);
        content->AddChild(fields[i]);
        view->InsertTab(i == 0 ? "Second" : "First", content, 0, nullptr);
    }
    view->DoLayout();
    ASSERT_EQ(view->Children().size(), 2u);
    auto* after = new PF_TextControl(60, "2", 0, PF_TextControl::FIELD_INT, FOLLOW_LEFT | FOLLOW_TOP);
    layer->AddChild(after);
    after->MoveTo(10, 250);
    for (const unsigned int modifiers : {0u, 1u}) {
        for (int press = 0; press < 4; ++press) {
            layer->OnKeyDown(-3, modifiers, -3);
            EXPECT_FALSE(fields[0]->HasFocus()) << "the hidden second tab, press " << press;
            EXPECT_TRUE(fields[1]->HasFocus() || after->HasFocus()) << press;
        }
    }
}

// The events a leaving view serves may close the dialog with the tab view,
// whether the view leaves for a switch of tabs or with its own tab.
TEST_F(PF_TabViewTest, ATabViewClosedAsAViewLeavesTouchesNothingMore)
{
    for (const bool removing : {true, false}) {
        SCOPED_TRACE(removing ? "removing its tab" : "switching tabs");
        PF_TabView* view = TabView(0);
        auto* leaving = new LeavingView;
        view->_AddTab("Leaving", leaving, nullptr, nullptr);
        view->_AddTab("Other", new Content(60, 40), nullptr, nullptr);
        view->ActivateTab(0);
        ASSERT_EQ(leaving->Parent(), view);
        leaving->fOnLeave = [&] {
            fPanel->RemoveChild(view);
            delete view;
            view = nullptr;
        };
        PF_TabView* const tabs = view;
        if (removing)
            tabs->RemoveTab(leaving);
        else
            tabs->ActivateTab(1);
        EXPECT_EQ(view, nullptr);
        EXPECT_TRUE(fPanel->Children().empty());
    }
}

// A docking group of one panel shows a title bar over it, square-cornered
// and with no frame around the panel; more tabs, or the mode off, show tabs.
TEST_F(PF_TabViewTest, ASingleTabInTitleBarModeShowsATitleBar)
{
    const struct {
        int tabs;
        bool titleBarMode;
        bool titleBar;
    } cases[] = {{1, true, true}, {1, false, false}, {2, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.tabs) + (c.titleBarMode ? " in title bar mode" : ""));
        fContents.clear();
        PF_TabView* view = TabView(c.tabs, 0, 200);
        view->fTitleBarMode = c.titleBarMode;
        view->fFrameless = true;
        view->DoLayout();
        const PF_TestPixel outline = Opaque(PF_ColorOps::WidgetOutline);
        const PF_TestPixel background = Opaque(PF_ColorOps::WindowBackground);
        const PF_TestPixel strip = c.titleBar ? outline : background;
        const PF_TestPixel below = c.titleBar ? background : outline;
        EXPECT_EQ(PixelOf(view, view->Width() - 1, 0), strip) << "the bar's top right corner";
        EXPECT_EQ(PixelOf(view, view->Width() / 2, view->Height() - 1), below) << "the frame's bottom edge";
        fPanel->RemoveChild(view);
        delete view;
    }
}
