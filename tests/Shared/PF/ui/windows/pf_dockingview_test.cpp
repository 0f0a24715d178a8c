// Panels that float and dock: the sizes they remember in the preferences,
// the floating window they get, and Return and Escape in a floating panel.
#include "pf_dockingview.h"

#include "pf_app.h"
#include "pf_controls_fixture.h"
#include "pf_dockingwnd.h"
#include "pf_floatingpanelplacement.h"
#include "pf_keys.h"
#include "pf_textcontrol.h"

#include <QWidget>

#include <algorithm>

namespace {

// A focusable control that logs the keys it gets.
class KeyView : public PF_View {
public:
    KeyView() : PF_View(FOLLOW_LEFT | FOLLOW_TOP) { SetShape(40, 20); }
    bool AcceptsFocus() override { return true; }
    void OnKeyDown(int key, unsigned int, int) override { fKeys.push_back(key); }
    std::vector<int> fKeys;
};

// A panel that counts its hooks.
class Panel : public PF_DockingView {
public:
    using PF_DockingView::PF_DockingView;
    void OnClose() override { ++fCloses; }
    void ViewDockStateWillChange() override { ++fChanges; }
    int fCloses = 0, fChanges = 0;
};

// A panel with its own range of sizes.
class BoundedPanel : public Panel {
public:
    using Panel::Panel;
    void GetMinMaxSize(PF_Point& min, PF_Point& max) override
    {
        min = PF_Point(150, 120);
        max = PF_Point(400, 600);
    }
};

// The window the panels belong to; logs the messages that reach it.
class OwnerWnd : public PF_Wnd {
public:
    using PF_Wnd::PF_Wnd;
    void HandleMessage(PF_Message* message) override { fCodes.push_back(message->fWhat); }
    std::vector<int> fCodes;
};

}  // namespace

class PF_DockingViewTest : public PF_ControlsTest {
protected:
    void SetUp() override
    {
        PF_ControlsTest::SetUp();
        fApp = std::make_unique<PF_App>("Zavo", nullptr, false);
        fOwner = new OwnerWnd("Owner", PF_Rect(0, 0, 599, 499), true, 0, nullptr);
        fDockLayer = new PF_Layer(FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM);
        fDockLayer->SetShape(600, 500);
        fOwner->AddLayer(fDockLayer);
        fOwner->Show();
    }
    void TearDown() override
    {
        fOwner->CloseWhenIdle();
        ProcessEvents();
        fApp.reset();
        PF_ControlsTest::TearDown();
    }
    PF_String Pref(const char* key) const { return fApp->fPrefs.GetString(key); }

    std::unique_ptr<PF_App> fApp;
    OwnerWnd* fOwner = nullptr;      // deleted when its toolkit window closes
    PF_Layer* fDockLayer = nullptr;  // owned by fOwner
};

TEST_F(PF_DockingViewTest, APanelRemembersItsDockedSizeWhenItFloats)
{
    auto* panel = new Panel("Panel", PF_Rect(100, 80, 299, 379), true, 6, fOwner, "P");
    EXPECT_EQ(panel->Frame(), PF_Rect(0, 0, 199, 299)) << "at the origin, the rectangle's size";
    panel->Dock(fDockLayer, FOLLOW_LEFT | FOLLOW_TOP);
    EXPECT_EQ(panel->DockedLayer(), fDockLayer);
    EXPECT_EQ(fDockLayer->Views().back(), panel);
    panel->SetShape(250, 400);

    panel->Float();
    EXPECT_EQ(Pref("P_docked_shape"), PF_String("250 400"));
    EXPECT_EQ(panel->DockedLayer(), nullptr);
    EXPECT_TRUE(fDockLayer->Views().empty());
    PF_DockingWnd* window = panel->FloatingWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->DockingView(), panel);
    EXPECT_EQ(window->Kind(), 6u);
    EXPECT_EQ(window->ParentWnd(), fOwner);
    EXPECT_EQ(window->fLocationKey, PF_String("P"));
    EXPECT_EQ(window->fShapeKey, PF_String("P"));
    EXPECT_EQ(PF_Point(panel->Width(), panel->Height()), PF_Point(250, 400)) << "floating keeps the size";
    EXPECT_EQ(window->GetLocation(), PF_Point(100, 80)) << "the floating rectangle's corner";
    ASSERT_EQ(window->LayerCount(), 1);
    EXPECT_TRUE(window->LayerAt(0)->TabAdvance()) << "Tab cycles the panel's controls";
    EXPECT_EQ(panel->FollowFlags(), unsigned(FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM));
    PF_Point min, max;
    window->GetMinMaxSize(&min, &max);
    EXPECT_EQ(min, PF_Point(10, 10));
    EXPECT_EQ(max, PF_Point(10000, 10000));

    // Back into the window: the floating window stores its place and closes.
    panel->Dock(fDockLayer, FOLLOW_LEFT);
    ProcessEvents();
    EXPECT_EQ(panel->FloatingWindow(), nullptr);
    EXPECT_EQ(panel->DockedLayer(), fDockLayer);
    EXPECT_EQ(panel->FollowFlags(), unsigned(FOLLOW_LEFT));
    EXPECT_EQ(Pref("P_location"), PF_String("100 80"));
    EXPECT_FALSE(Pref("P_shape").IsEmpty());
    EXPECT_EQ(PF_Point(panel->Width(), panel->Height()), PF_Point(250, 400)) << "the saved docked size";
    EXPECT_EQ(panel->fChanges, 3);
}

// Floating a floating panel, or docking it where it is docked already,
// leaves it held by one window and one layer, once; docking it in another
// layer takes it out of the first.
TEST_F(PF_DockingViewTest, APanelIsHeldOnceWhateverOrderFloatAndDockComeIn)
{
    auto* panel = new Panel("Panel", PF_Rect(100, 80, 299, 379), true, 6, fOwner, "P");
    panel->Float();
    PF_DockingWnd* window = panel->FloatingWindow();
    panel->Float();
    EXPECT_EQ(panel->FloatingWindow(), window);
    ASSERT_EQ(window->LayerCount(), 1);
    EXPECT_EQ(window->LayerAt(0)->Views().size(), 1u);

    panel->Dock(fDockLayer, FOLLOW_LEFT | FOLLOW_TOP);
    panel->Dock(fDockLayer, FOLLOW_LEFT);
    ProcessEvents();
    EXPECT_EQ(std::count(fDockLayer->Views().begin(), fDockLayer->Views().end(), panel), 1);
    EXPECT_EQ(panel->FollowFlags(), unsigned(FOLLOW_LEFT));

    auto* other = new PF_Layer(FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM);
    other->SetShape(600, 500);
    fOwner->AddLayer(other);
    panel->Dock(other, FOLLOW_LEFT);
    EXPECT_TRUE(fDockLayer->Views().empty());
    EXPECT_EQ(other->Views().size(), 1u);
    EXPECT_EQ(panel->DockedLayer(), other);
}

// A floating window that opens at the size it was left at lays its panel out
// at that size, and every later resize keeps the panel filling the window.
TEST_F(PF_DockingViewTest, APanelFillsItsFloatingWindowAtTheStoredSizeAndAfterResizes)
{
    fApp->fPrefs.Set("P_shape", "420 520");
    auto* panel = new Panel("Panel", PF_Rect(100, 80, 299, 379), true, 6, fOwner, "P");
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        panel->Float();
        ProcessEvents();
        auto* content = static_cast<QWidget*>(panel->FloatingWindow()->fSystemWindow);
        ASSERT_NE(content, nullptr);
        EXPECT_EQ(content->size(), QSize(420, 520));
        EXPECT_EQ(PF_Point(panel->Width(), panel->Height()), PF_Point(420, 520)) << "the stored size";
        for (const QSize size : {QSize(470, 560), QSize(430, 500), QSize(420, 520)}) {
            content->resize(size);
            ProcessEvents();
            EXPECT_EQ(PF_Point(panel->Width(), panel->Height()), PF_Point(size.width(), size.height()));
        }
        panel->Dock(fDockLayer, FOLLOW_LEFT | FOLLOW_TOP);
        ProcessEvents();
    }
}

TEST_F(PF_DockingViewTest, AFloatingWindowKeepsToItsPanelsRangeOfSizes)
{
    const struct {
        const char* name;
        bool bounded, resizable;
        QSize min, max;
    } cases[] = {
        {"plain", false, true, QSize(10, 10), QSize(10000, 10000)},
        {"bounded", true, true, QSize(150, 120), QSize(400, 600)},
        {"fixed", true, false, QSize(200, 300), QSize(200, 300)},  // not resizable: its own size only
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Panel* panel = c.bounded ? new BoundedPanel("Panel", PF_Rect(100, 80, 299, 379), c.resizable, 6, fOwner, c.name)
                                 : new Panel("Panel", PF_Rect(100, 80, 299, 379), c.resizable, 6, fOwner, c.name);
        panel->Float();
        auto* content = static_cast<QWidget*>(panel->FloatingWindow()->fSystemWindow);
        ASSERT_NE(content, nullptr);
        EXPECT_EQ(content->minimumSize(), c.min);
        EXPECT_EQ(content->maximumSize(), c.max);
        panel->Dock(fDockLayer, FOLLOW_LEFT | FOLLOW_TOP);
        ProcessEvents();
    }
}

TEST_F(PF_DockingViewTest, ASavedDockedSizeIsKeptTo64To4096AndOnlyForResizablePanels)
{
    const struct {
        const char* saved;
        bool resizable;
        const char* prefsName;
        PF_Point size;
    } cases[] = {
        {"20 9000", true, "P", PF_Point(64, 4096)},
        {"300 200", true, "P", PF_Point(300, 200)},
        {"300 200", false, "P", PF_Point(120, 90)},  // not resizable: the given rectangle
        {"300 200", true, "", PF_Point(120, 90)},    // no name: nothing restored
        {"garbage", true, "P", PF_Point(120, 90)},
        {" +300  200 ", true, "P", PF_Point(300, 200)},
        {"300-200", true, "P", PF_Point(300, 64)},
        {"300", true, "P", PF_Point(120, 90)},
        {"300,200", true, "P", PF_Point(120, 90)},
        {"+-300 200", true, "P", PF_Point(120, 90)},
        {"300 nan", true, "P", PF_Point(120, 90)},
        {"1e400 200", true, "P", PF_Point(120, 90)},
        // beyond an int: the largest or the smallest, not the low 32 bits
        {"4294967396 -4294967196", true, "P", PF_Point(4096, 64)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.saved);
        fApp->fPrefs.Set("P_docked_shape", c.saved);
        Panel panel("Panel", PF_Rect(10, 10, 129, 99), c.resizable, 6, fOwner, c.prefsName);
        EXPECT_EQ(PF_Point(panel.Width(), panel.Height()), c.size);
    }
}

TEST_F(PF_DockingViewTest, APanelWithoutAreaOrNameStoresNothing)
{
    Panel unnamed("Panel", PF_Rect(0, 0, 99, 99), true, 6, fOwner, nullptr);
    unnamed.StoreWindowShape();
    EXPECT_TRUE(fApp->fPrefs.GetString("_docked_shape").IsEmpty());
    Panel flat("Panel", PF_Rect(0, 0, 99, 99), true, 6, fOwner, "Flat");
    flat.SetShape(0, 100);
    flat.StoreWindowShape();
    EXPECT_FALSE(fApp->fPrefs.HasKey("Flat_docked_shape"));
}

TEST_F(PF_DockingViewTest, ReturnAndEscapeInAFloatingPanelTakeTheFocusAway)
{
    auto* panel = new Panel("Panel", PF_Rect(100, 80, 299, 179), false, 6, fOwner, "K");
    auto* control = new KeyView();
    panel->AddChild(control);
    panel->Float();
    PF_DockingWnd* window = panel->FloatingWindow();
    const struct {
        int key;
        bool reaches;
    } keys[] = {{-2, false}, {-1, false}, {'a', true}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.key);
        control->fKeys.clear();
        PF_View::GainFocus(control);
        ASSERT_TRUE(control->HasFocus());
        window->OnKeyDown(k.key, 0, k.key);
        EXPECT_EQ(control->HasFocus(), k.reaches);
        EXPECT_EQ(control->fKeys.size(), k.reaches ? 1u : 0u);
    }
    EXPECT_EQ(panel->Layer()->FocusView(), control) << "after the last, ordinary key";

    // A number field, edited in place: Escape ends the edit and goes no further.
    auto* number = new PF_TextControl(60, "12", 5, PF_TextControl::FIELD_FLOAT, FOLLOW_LEFT | FOLLOW_TOP);
    panel->AddChild(number);
    number->MoveTo(0, 30);
    const PF_Point click(number->Width() - 5, 35);  // a click without a drag takes the focus
    window->OnMouseDown(click, 1, 0, nullptr);
    window->OnMouseUp(click, 1, 0, nullptr);
    ASSERT_EQ(gFocusedTextControl, number);
    window->OnKeyDown(-2, 0, -2);
    EXPECT_FALSE(number->HasFocus());
    EXPECT_EQ(gFocusedTextControl, nullptr);
    EXPECT_STREQ(number->Value(), "12");

    // A field that takes Return keeps it, and the focus.
    PF_TextControlConfig config;
    config.fWidth = 80;
    config.fFieldType = PF_TextControl::FIELD_MULTILINE;
    auto* notes = new PF_TextControl(config, FOLLOW_LEFT | FOLLOW_TOP);
    panel->AddChild(notes);
    PF_View::GainFocus(notes);
    ASSERT_EQ(gFocusedTextControl, notes);
    window->OnKeyDown(-1, 0, -1);
    EXPECT_TRUE(notes->HasFocus());
    window->OnKeyDown(-2, 0, -2);
    EXPECT_FALSE(notes->HasFocus());

    // Closing the floating window hides it and tells the panel.
    window->OnClose();
    EXPECT_EQ(panel->fCloses, 1);
    panel->Dock(fDockLayer, FOLLOW_LEFT | FOLLOW_TOP);
    ProcessEvents();
}

// Typed into the floating window, Tab and Shift-Tab move the focus between
// the panel's controls; docked in a plain layer, the focused control gets Tab.
TEST_F(PF_DockingViewTest, TabInAFloatingPanelMovesTheFocusBetweenItsControls)
{
    auto* panel = new Panel("Panel", PF_Rect(100, 80, 299, 179), false, 6, fOwner, "T");
    auto* first = new KeyView();
    auto* second = new KeyView();
    panel->AddChild(first);
    panel->AddChild(second);
    second->MoveTo(0, 30);
    panel->Float();
    auto* content = static_cast<QWidget*>(panel->FloatingWindow()->fSystemWindow);
    PF_View::GainFocus(first);
    Key(content, Qt::Key_Tab);
    EXPECT_TRUE(second->HasFocus());
    EXPECT_FALSE(first->HasFocus());
    Key(content, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(first->HasFocus());
    EXPECT_TRUE(first->fKeys.empty() && second->fKeys.empty()) << "Tab is the window's, not the controls'";

    panel->Dock(fDockLayer, FOLLOW_LEFT | FOLLOW_TOP);
    ProcessEvents();
    PF_View::GainFocus(first);
    Key(static_cast<QWidget*>(fOwner->fSystemWindow), Qt::Key_Tab);
    EXPECT_TRUE(first->HasFocus());
    EXPECT_EQ(first->fKeys, std::vector<int>({PF_Key::Tab}));
}

TEST_F(PF_DockingViewTest, APanelOutlivesTheFloatingWindowTheUserCloses)
{
    auto* panel = new Panel("Panel", PF_Rect(100, 80, 299, 179), true, 6, fOwner, "C");
    panel->Float();
    auto* content = static_cast<QWidget*>(panel->FloatingWindow()->fSystemWindow);
    content->close();
    ProcessEvents();
    EXPECT_EQ(panel->fCloses, 1);
    EXPECT_EQ(panel->FloatingWindow(), nullptr);
    EXPECT_EQ(panel->Layer(), nullptr) << "out of the closed window";
    EXPECT_EQ(Pref("C_location"), PF_String("100 80"));
    panel->Dock(fDockLayer, FOLLOW_LEFT | FOLLOW_TOP);
    EXPECT_EQ(fDockLayer->Views().back(), panel);

    // A floating panel deleted by its owner leaves its window, which then closes cleanly.
    auto* doomed = new Panel("Doomed", PF_Rect(100, 80, 299, 179), false, 6, fOwner, "D");
    doomed->Float();
    PF_DockingWnd* window = doomed->FloatingWindow();
    ASSERT_EQ(window->LayerCount(), 1);
    PF_Layer* layer = window->LayerAt(0);
    delete doomed;
    EXPECT_TRUE(layer->Views().empty());
    EXPECT_EQ(window->DockingView(), nullptr);
    PF_Point min(1, 2), max(3, 4);
    window->GetMinMaxSize(&min, &max);
    EXPECT_EQ(min, PF_Point(1, 2)) << "without a panel the range stays";
    EXPECT_EQ(max, PF_Point(3, 4));
    window->CloseWhenIdle();
    ProcessEvents();
}

TEST_F(PF_DockingViewTest, MessagesGoToTheOwnerWindow)
{
    Panel panel("Panel", PF_Rect(0, 0, 99, 99), true, 6, fOwner, "M");
    Panel orphan("Panel", PF_Rect(0, 0, 99, 99), true, 6, nullptr, "M");
    panel.SendMessage(42);
    orphan.SendMessage(43);  // dropped
    EXPECT_EQ(fOwner->fCodes, std::vector<int>({42}));
    EXPECT_TRUE(panel.IsSubClassOf("PF_DockingView"));
    EXPECT_TRUE(panel.IsSubClassOf("PF_View"));
    EXPECT_FALSE(panel.IsSubClassOf(nullptr));
}

// An owner that keeps bars and docked panels to itself names its free area;
// a panel of it opens inside that area, its rectangle's corner counted from
// the area's, moved back inside at the right and bottom but never over the
// area's left or top edge. Other owners' panels open where their rectangle says.
TEST_F(PF_DockingViewTest, APanelOpensInsideItsOwnersFreeArea)
{
    const struct {
        PF_Rect area;  // screen coordinates; none: the owner keeps nothing
        PF_Rect rect;
        PF_Point corner;
    } kCases[] = {
        {PF_Rect(), PF_Rect(32, 32, 231, 131), PF_Point(32, 32)},
        {PF_Rect(110, 72, 999, 739), PF_Rect(32, 32, 231, 131), PF_Point(142, 104)},
        {PF_Rect(110, 72, 999, 739), PF_Rect(600, 450, 831, 706), PF_Point(710, 483)},
        {PF_Rect(110, 72, 299, 199), PF_Rect(32, 32, 231, 131), PF_Point(110, 100)},
        {PF_Rect(110, 72, 299, 149), PF_Rect(32, 32, 231, 131), PF_Point(110, 72)},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.area.left << " " << c.area.top << " " << c.rect.left << " " << c.rect.top);
        PF_FloatingPanelPlacement::sFreeArea = [&c, this](const PF_Wnd& owner) {
            return &owner == fOwner ? c.area : PF_Rect(0, 0, 99999, 99999);
        };
        auto* panel = new Panel("Panel", c.rect, true, 6, fOwner, "");
        panel->Float();
        ASSERT_NE(panel->FloatingWindow(), nullptr);
        EXPECT_EQ(panel->FloatingWindow()->GetLocation(), c.corner);
        EXPECT_EQ(PF_Point(panel->Width(), panel->Height()),
                  PF_Point(c.rect.right - c.rect.left + 1, c.rect.bottom - c.rect.top + 1));
        panel->Discard();
        ProcessEvents();
    }
    PF_FloatingPanelPlacement::sFreeArea = nullptr;
}

// A stored floating size out of the panel's range (a damaged preferences file,
// or one from a build whose panel had another range) opens within the range.
TEST_F(PF_DockingViewTest, AStoredFloatingSizeKeepsToThePanelsRange)
{
    const struct {
        const char* stored;
        QSize size;
    } cases[] = {{"4000 4000", QSize(400, 600)}, {"20 20", QSize(150, 120)}, {"300 250", QSize(300, 250)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        fApp->fPrefs.Set("B_shape", c.stored);
        auto* panel = new BoundedPanel("Panel", PF_Rect(100, 80, 299, 379), true, 6, fOwner, "B");
        panel->Float();
        ProcessEvents();
        auto* content = static_cast<QWidget*>(panel->FloatingWindow()->fSystemWindow);
        EXPECT_EQ(content->size(), c.size);
        EXPECT_EQ(content->maximumSize(), QSize(400, 600));
        EXPECT_EQ(PF_Point(panel->Width(), panel->Height()), PF_Point(c.size.width(), c.size.height()));
        panel->Dock(fDockLayer, FOLLOW_LEFT | FOLLOW_TOP);
        ProcessEvents();
        panel->Discard();
    }
}
