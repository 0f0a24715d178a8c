// The tab bar: geometry and hit testing, activation and its observers,
// close boxes, context clicks, reordering by drag and by MoveTab, busy
// spinners, the menu of the tabs that do not fit, and the drawing.
#include "pf_tabbar.h"

#include "pf_controls_fixture.h"
#include "pf_font.h"
#include "pf_menu.h"
#include "pf_spinner.h"

#include <QWidget>

#include <cstdlib>
#include <functional>
#include <utility>

namespace {

// Different codes, so that the recorder's list shows which kind of message came and in which
// order.
constexpr int kActivate = 500, kClose = 501, kContext = 502, kReorder = 503;

// Keeps every message that climbs out of the bar.
class MessageRecorder : public PF_View {
public:
    MessageRecorder() : PF_View(FOLLOW_LEFT | FOLLOW_TOP) { SetShape(400, 60); }
    void HandleMessage(PF_Message* message) override
    {
        // The message is copied before the callback runs. The callback may delete the bar that
        // sent it, and the list must stay readable after that.
        fMessages.push_back(*message);
        if (fOnMessage)
            fOnMessage(*message);
    }
    std::vector<int> Codes() const
    {
        std::vector<int> codes;
        for (const PF_Message& m : fMessages)
            codes.push_back(m.fWhat);
        return codes;
    }
    // A panel that answers the pointer over it, as the bar passes each move up.
    void OnMouseMove(PF_Point, unsigned int, PF_Message*) override
    {
        if (fOnMove)
            fOnMove();
    }
    std::vector<PF_Message> fMessages;
    std::function<void(const PF_Message&)> fOnMessage;
    std::function<void()> fOnMove;
};

// Counts the notifications of one key.
struct KeyCounter {
    KeyCounter(PF_Object* object, const char* key) : fObject(object), fKey(key)
    {
        // With the prior option Notify is called twice for a change, once before and once after.
        object->AddKeyValueObserver(Notify, PFKeyValueObservingOptionPrior, key, this);
    }
    // Unregisters from the object, so a counter must be gone before the object it watches.
    ~KeyCounter() { fObject->RemoveKeyValueObserver(Notify, fKey, this); }
    static void Notify(PF_Object*, const char*, void* context, PF_Message* change)
    {
        auto* self = static_cast<KeyCounter*>(context);
        // The flag in the change picks which of the two counts goes up.
        ++(change->GetBool(PFKeyValueChangeNotificationIsPriorKey) ? self->fBefore : self->fAfter);
    }
    PF_Object* fObject;
    const char* fKey;
    int fBefore = 0, fAfter = 0;
};

// Deletes the bar from the first notification of its key, before or after
// the change as asked.
struct BarDeleter {
    // Holds a reference to the test's own pointer, so that setting it to null tells the test the
    // bar is gone.
    BarDeleter(PF_TabBar*& bar, const char* key, bool prior) : fBar(bar), fPrior(prior)
    {
        bar->AddKeyValueObserver(Notify, prior ? unsigned{PFKeyValueObservingOptionPrior} : 0u, key, this);
    }
    static void Notify(PF_Object*, const char*, void* context, PF_Message* change)
    {
        auto* self = static_cast<BarDeleter*>(context);
        // Three calls must pass without effect: any after the bar is gone, the notice of the bar's
        // own destruction, and the half of the change that was not asked for. The destruction
        // check matters because fBar is still set while the delete runs.
        if (!self->fBar || change->GetInt(PFKeyValueChangeKindKey) == PFKeyValueChangeDestruction ||
            change->GetBool(PFKeyValueChangeNotificationIsPriorKey) != self->fPrior)
            return;
        self->fBar->Parent()->RemoveChild(self->fBar);
        delete self->fBar;
        self->fBar = nullptr;
    }
    PF_TabBar*& fBar;
    bool fPrior;
};

// The bar measures its labels in the bold font, so the expected widths are taken from the same
// one.
int Bold(const char* label)
{
    return PF_App::gBoldFont->StringWidth(label, false);
}

}  // namespace

class PF_TabBarTest : public PF_ControlsTest {
protected:
    // Builds a recorder with a bar inside it, so that whatever the bar sends climbs into
    // fRecorder. Each call adds a new recorder and forgets the old one, so a test that loops has
    // to remove and delete the recorder itself. Identifiers start at 100, which keeps them apart
    // from indexes.
    PF_TabBar* Bar(std::vector<const char*> labels, int closeMessage = 0, int contextMessage = 0)
    {
        fLayer->SetShape(400, 120);
        fPanel->SetShape(400, 120);
        fRecorder = Add(new MessageRecorder(), 0, 0);
        auto* bar = new PF_TabBar(kActivate, FOLLOW_LEFT | FOLLOW_TOP, closeMessage, contextMessage, false);
        for (size_t i = 0; i < labels.size(); ++i)
            bar->AddTab(labels[i], 100 + static_cast<int>(i));
        fRecorder->AddChild(bar);
        bar->MoveTo(0, 0);
        // Gives the bar its preferred size; without this the tabs would not all be visible.
        bar->DoLayout();
        return bar;
    }
    MessageRecorder* fRecorder = nullptr;
};

TEST_F(PF_TabBarTest, TheBarPrefersTheRoomOfItsOverlappingTabs)
{
    const std::vector<const char*> labels {"Layers", "Style", "Timeline", "A"};
    PF_TabBar* bar = Bar(labels, kClose);
    int sum = 0;
    for (const char* label : labels)
        sum += Bold(label) + 12 + 24;
    const int h = PF_App::gBoldFont->FontHeight();
    EXPECT_EQ(bar->TabHeight(), h + h / 2 + 2);
    // Four tabs share three overlaps of 2 pixels each, and the bar adds 2 of its own in each
    // direction. An empty bar is therefore 2 wide.
    EXPECT_EQ(bar->PreferredSize(), PF_Point(sum - 3 * 2 + 2, bar->TabHeight() + 2));
    EXPECT_EQ(PF_Point(bar->Width(), bar->Height()), bar->PreferredSize()) << "after DoLayout";
    EXPECT_EQ(bar->VisibleCount(), 4);

    PF_TabBar empty(kActivate, 0, 0, 0, false);
    EXPECT_EQ(empty.PreferredSize().x, 2);
    // Without close boxes a label has 4 more pixels; a new label 16 whatever the boxes.
    PF_TabBar plain(kActivate, 0, 0, 0, false);
    plain.AddTab("Style", 1);
    EXPECT_EQ(plain.LabelWidth(0), Bold("Style") + 16);
    // This bar has close boxes, yet the new width counts 16 and not the 12 that AddTab used, so
    // relabelling makes a tab 4 pixels wider than adding it with the same text.
    bar->SetTabLabel(1, "Styles");
    EXPECT_EQ(bar->LabelWidth(1), Bold("Styles") + 16);
    // There is no tab 9: an index past the end must change nothing.
    bar->SetTabLabel(9, "ignored");
    EXPECT_TRUE(bar->IsSubClassOf("PF_TabBar"));
    EXPECT_FALSE(bar->IsSubClassOf("PF_BaseWidget"));
}

TEST_F(PF_TabBarTest, WithoutTheMenuOnlyTheLeadingTabsThatFitAreShown)
{
    // With the bar's width exactly at the end of the second tab two fit, and one pixel less hides
    // the second. When all tabs are to be shown the width no longer counts.
    const struct {
        int cut;  // the bar's width against the end of the second tab
        bool showAll;
        int visible;
    } cases[] = {{0, false, 2}, {-1, false, 1}, {-1, true, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cut);
        PF_TabBar* bar = Bar({"One", "Two", "Three"});
        bar->SetShowsExcessTabsMenu(false);
        bar->fShowAllTabs = c.showAll;
        // A tab fits when its end, less the overlap it shares with the next, is inside the bar.
        const int secondEnd = bar->TabLeft(1) + bar->TabWidth(1) - bar->TabOverlap();
        bar->SetShape(secondEnd + c.cut, bar->Height());
        // Changing the width or the flag alone is not relied on here; this call works out again
        // which tabs are visible.
        bar->UpdateTabs();
        EXPECT_EQ(bar->VisibleCount(), c.visible);
        EXPECT_EQ(bar->ExcessTabsMenu(), nullptr);
        if (c.visible == 1) {
            EXPECT_EQ(PixelOf(bar, bar->TabLeft(1) + bar->TabWidth(1) / 2, 3),
                      Opaque(PF_ColorOps::WindowBackground))
                << "the tab that does not fit is not drawn";
        }
        // Bar() made a new recorder for this round, so it is taken out of the panel before it is
        // deleted and the next round starts with an empty panel.
        fPanel->RemoveChild(fRecorder);
        delete fRecorder;
    }
}

TEST_F(PF_TabBarTest, PressesHitTabsOutsideTheirOverlap)
{
    PF_TabBar* bar = Bar({"One", "Two", "Three"});
    const int l1 = bar->TabLeft(1), l2 = bar->TabLeft(2);
    EXPECT_EQ(bar->TabLeft(0), 1);
    // Each tab starts 2 pixels before the one before it ends, and the first starts at 1.
    EXPECT_EQ(l1, 1 + bar->TabWidth(0) - 2);
    // A tab is hit from its left + 2 up to its left + width - 2. For the first tab that last pixel
    // is l1 itself, and the second begins at l1 + 2, so the single column l1 + 1 belongs to
    // neither.
    const struct {
        int x, tab;
    } cases[] = {{1, -1}, {2, -1}, {3, 0}, {l1, 0}, {l1 + 1, -1}, {l1 + 2, 1}, {l2 + 1, -1}, {l2 + 2, 2},
                 {l2 + bar->TabWidth(2) - 2, 2}, {l2 + bar->TabWidth(2) - 1, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(bar->TabAt(PF_Point(c.x, 5)), c.tab) << c.x;
    // A press on the overlap, or below the tabs, changes nothing.
    ClickAt(InWindow(bar, l1 + 1, 5));
    // The row just under the tabs is the base line, which is part of the bar but of no tab.
    ClickAt(InWindow(bar, l1 + 10, bar->TabHeight()));
    EXPECT_EQ(bar->ActiveTab(), 0);
    EXPECT_TRUE(fRecorder->fMessages.empty());
    ClickAt(InWindow(bar, l1 + 10, 5));
    EXPECT_EQ(bar->ActiveTab(), 1);
    EXPECT_EQ(fRecorder->Codes(), std::vector<int>({kActivate}));
    ClickAt(InWindow(bar, l1 + 10, 5));
    EXPECT_EQ(fRecorder->Codes(), std::vector<int>({kActivate})) << "the active tab sends nothing";
}

// ActivateTab holds the index to the tabs there are and notifies every time, even when the active
// tab stays the same. It sends no message, since messages are for what the user does.
TEST_F(PF_TabBarTest, ActivationKeepsTheIndexInRangeAndAlwaysNotifies)
{
    PF_TabBar* bar = Bar({"One", "Two", "Three"});
    KeyCounter counter(bar, PF_TabBar::ActiveTabKey.Buffer());
    // The first row already asks for the tab that is active, since -5 becomes 0, and the third
    // repeats the second. Both must still notify once before and once after.
    const struct {
        int asked, active;
    } cases[] = {{-5, 0}, {99, 2}, {2, 2}, {1, 1}};
    int calls = 0;
    for (const auto& c : cases) {
        bar->ActivateTab(c.asked);
        ++calls;
        EXPECT_EQ(bar->ActiveTab(), c.active) << c.asked;
        EXPECT_EQ(counter.fBefore, calls);
        EXPECT_EQ(counter.fAfter, calls);
    }
    std::unique_ptr<PF_Message> now(bar->ValueForKey(PF_TabBar::ActiveTabKey.Buffer()));
    // The last two calls went from 2 to 1, so those are the previous and the present value. Each
    // message belongs to the caller, and an unknown key gives null.
    std::unique_ptr<PF_Message> before(bar->PreviousValueForKey(PF_TabBar::ActiveTabKey.Buffer()));
    EXPECT_EQ(now->GetInt(PF_TabBar::ActiveTabKey.Buffer()), 1);
    EXPECT_EQ(before->GetInt(PF_TabBar::ActiveTabKey.Buffer()), 2);
    EXPECT_EQ(bar->ValueForKey("other"), nullptr);
    EXPECT_TRUE(fRecorder->fMessages.empty()) << "activation by code sends nothing";
}

TEST_F(PF_TabBarTest, ASecondaryClickSendsTheContextMessageOnly)
{
    PF_TabBar* bar = Bar({"One", "Two", "Three"}, 0, kContext);
    // Reordering is on, to show that a secondary press does not pick up the tab.
    bar->fDragReorder = true;
    const PF_Point at(bar->TabLeft(2) + 10, 6);
    const PF_Point inWindow = InWindow(bar, at.x, at.y);
    // Sent to the window directly, because the button has to be 2.
    fWindow->OnMouseDown(inWindow, 2, 0, nullptr);
    EXPECT_EQ(bar->DragTab(), -1);
    fWindow->OnMouseUp(inWindow, 2, 0, nullptr);
    ASSERT_EQ(fRecorder->Codes(), std::vector<int>({kContext}));
    EXPECT_EQ(fRecorder->fMessages[0].GetInt("tab"), 2);
    // The point comes back in the bar's own coordinates, not in the window's.
    EXPECT_EQ(fRecorder->fMessages[0].GetPoint("mouse"), at);
    EXPECT_EQ(bar->ActiveTab(), 0);
}

TEST_F(PF_TabBarTest, ACloseBoxSendsOnlyWhenReleasedInside)
{
    PF_TabBar* bar = Bar({"One", "Two", "Three"}, kClose);
    // The box is 13 pixels square and includes its first and last pixel: left + 12 is inside, left
    // + 13 outside.
    const int left = bar->TabLeft(1) + 4, top = (bar->TabHeight() - 13) / 2 + 2;
    EXPECT_TRUE(bar->InCloseBox(1, PF_Point(left, top)));
    EXPECT_TRUE(bar->InCloseBox(1, PF_Point(left + 12, top + 12)));
    EXPECT_FALSE(bar->InCloseBox(1, PF_Point(left + 13, top)));
    EXPECT_FALSE(bar->InCloseBox(1, PF_Point(left - 1, top)));
    const PF_Point inside = InWindow(bar, left + 6, top + 6);
    // Pressed, dragged out and released outside: nothing.
    MoveHeld(inside);
    EXPECT_EQ(bar->HoverTab(), 1);
    Down(inside);
    EXPECT_TRUE(bar->IsCloseBoxPressed());
    // Leaving the box only releases its pressed look; whether to close is decided by where the
    // button comes up.
    MoveHeld(InWindow(bar, left + 20, top + 6));
    EXPECT_FALSE(bar->IsCloseBoxPressed());
    Up(InWindow(bar, left + 20, top + 6));
    EXPECT_EQ(fRecorder->Codes(), std::vector<int>({kActivate})) << "the press activated the tab";
    // Released inside: the close message, once.
    fRecorder->fMessages.clear();
    Down(inside);
    Up(inside);
    ASSERT_EQ(fRecorder->Codes(), std::vector<int>({kClose}));
    EXPECT_EQ(fRecorder->fMessages[0].GetInt("tab"), 1);
    EXPECT_FALSE(bar->IsCloseBoxPressed());
}

// An owner that answers a closed tab or a new order with a new bar deletes
// the old one inside its own event: the bar touches nothing of itself after.
TEST_F(PF_TabBarTest, ABarDeletedByItsOwnMessageEndsItsEventThere)
{
    // The three messages are sent at different moments: close and reorder on the release,
    // activation already on the press.
    const struct {
        const char* name;
        int deletingMessage;
        bool drag;
    } cases[] = {{"close box", kClose, false}, {"reorder", kReorder, true}, {"activation", kActivate, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PF_TabBar* bar = Bar({"One", "Two", "Three"}, kClose);
        bar->fDragReorder = c.drag;
        bar->fReorderMessage = kReorder;
        // The bar goes at the first message of the chosen kind. The check for null keeps a second
        // one from deleting it again.
        fRecorder->fOnMessage = [&](const PF_Message& message) {
            if (message.fWhat != c.deletingMessage || !bar)
                return;
            fRecorder->RemoveChild(bar);
            delete bar;
            bar = nullptr;
        };
        const int top = (bar->TabHeight() - 13) / 2 + 2;
        if (c.drag) {
            const int x = bar->TabLeft(0) + 30;
            Down(InWindow(bar, x, top + 6));
            // A whole tab's width is well past the half step needed to swap with the neighbour.
            MoveHeld(InWindow(bar, x + bar->TabWidth(1), top + 6));
            Up(InWindow(bar, x + bar->TabWidth(1), top + 6));
        } else {
            // The first tab is active from the start, so pressing its close box sends no
            // activation before the close. For the activation case a tab that is not active is
            // pressed.
            const int tab = c.deletingMessage == kActivate ? 2 : 0;
            const PF_Point box = InWindow(bar, bar->TabLeft(tab) + 2 + 4 + 6, top + 6);
            Down(box);
            // After an activation the bar is already gone and there is nothing left to release on.
            if (bar)
                Up(box);
        }
        EXPECT_EQ(bar, nullptr);
        // The message that deleted the bar must also be the last one recorded.
        EXPECT_EQ(fRecorder->Codes().back(), c.deletingMessage);
        fPanel->RemoveChild(fRecorder);
        delete fRecorder;
    }
}

// The panel under the bar may rebuild itself, and delete the bar, as the
// pointer moves over it: the bar's own handling of the move ends there.
TEST_F(PF_TabBarTest, ABarDeletedByThePanelThatHearsItsMoveEndsTheMoveThere)
{
    // Both kinds of move pass through the parent, and each has work of its own to do in the bar
    // afterwards, for the drag or for the hovered tab.
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "dragging a tab" : "hovering over a tab");
        PF_TabBar* bar = Bar({"One", "Two", "Three"}, kClose);
        bar->fDragReorder = true;
        const PF_Point over = InWindow(bar, bar->TabLeft(1) + 30, 6);
        if (held)
            Down(over);
        fRecorder->fOnMove = [&] {
            // Taking the bar out tells it the pointer left: a move of its own.
            if (PF_TabBar* gone = std::exchange(bar, nullptr)) {
                fRecorder->RemoveChild(gone);
                delete gone;
            }
        };
        MoveHeld(PF_Point(over.x + 5, over.y));
        EXPECT_EQ(bar, nullptr);
        if (held)
            Up(PF_Point(over.x + 5, over.y));
        // A held move began with a press on the second tab, which activated it. Hovering sends
        // nothing.
        EXPECT_EQ(fRecorder->Codes(), held ? std::vector<int> {kActivate} : std::vector<int> {});
        fPanel->RemoveChild(fRecorder);
        delete fRecorder;
    }
}

// An observer of the order or of the active tab may delete the bar; the
// move ends there and sends nothing more.
TEST_F(PF_TabBarTest, ABarDeletedByItsObserverEndsTheMoveThere)
{
    // The rows show the order inside MoveTab: the observers of the order before and after the
    // change, then the reorder message, then the activation. A bar deleted at the first key has
    // sent nothing, one deleted at the second has already sent kReorder.
    const struct {
        const char* key;
        bool prior;
        std::vector<int> sent;
    } cases[] = {
        {PF_TabBar::TabOrderChangedKey.Buffer(), true, {}},
        {PF_TabBar::TabOrderChangedKey.Buffer(), false, {}},
        {PF_TabBar::ActiveTabKey.Buffer(), true, {kReorder}},
        {PF_TabBar::ActiveTabKey.Buffer(), false, {kReorder}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + (c.prior ? " before" : " after"));
        PF_TabBar* bar = Bar({"One", "Two", "Three"});
        // The tab moved to 0 is then made active, and that is a change only if another index was
        // active before. With index 0 active the activation observers would not be called.
        bar->ActivateTab(1);
        bar->fReorderMessage = kReorder;
        // Registered after the activation above, which would otherwise set it off.
        BarDeleter deleter(bar, c.key, c.prior);
        bar->MoveTab(2, 0);
        EXPECT_EQ(bar, nullptr);
        EXPECT_EQ(fRecorder->Codes(), c.sent);
        fPanel->RemoveChild(fRecorder);
        delete fRecorder;
    }
}

TEST_F(PF_TabBarTest, ADragPastHalfTheNeighboursStepSwapsTheTabs)
{
    // The swap happens as soon as half the step is reached, so 0 belongs to the moved side and one
    // pixel less does not.
    const struct {
        int beyondHalf;  // pixels past half the neighbour's step
        const char* order;
    } cases[] = {{-1, "One Two Three"}, {0, "Two One Three"}, {1, "Two One Three"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.beyondHalf);
        PF_TabBar* bar = Bar({"One", "Two", "Three"});
        bar->fDragReorder = true;
        bar->fReorderMessage = kReorder;
        // Held by pointer so that it can be destroyed before the bar, from which its destructor
        // still unregisters.
        auto order = std::make_unique<KeyCounter>(bar, PF_TabBar::TabOrderChangedKey.Buffer());
        // The neighbour's width less the overlap: how far the dragged tab moves when the two
        // change places.
        const int step = bar->TabWidth(1) - 2;
        const int x = bar->TabLeft(0) + 10;
        Down(InWindow(bar, x, 6));
        EXPECT_EQ(bar->DragTab(), 0);
        MoveHeld(InWindow(bar, x + step / 2 + c.beyondHalf, 6));
        Up(InWindow(bar, x + step / 2 + c.beyondHalf, 6));
        std::string labels;
        for (int i = 0; i < bar->TabCount(); ++i)
            labels += std::string(i ? " " : "") + bar->TabLabel(i).Buffer();
        EXPECT_EQ(labels, c.order);
        const bool moved = std::string(c.order) != "One Two Three";
        EXPECT_EQ(order->fAfter, moved ? 1 : 0);
        if (moved) {
            ASSERT_EQ(fRecorder->fMessages.size(), 1u);
            EXPECT_EQ(fRecorder->fMessages[0].fWhat, kReorder);
            EXPECT_EQ(fRecorder->fMessages[0].GetPtr("tabbar"), bar);
            EXPECT_EQ(bar->ActiveTab(), 1) << "the dragged tab stays active at its new place";
            // The first tab had the identifier 100, so the whole tab has moved and not just its
            // text.
            EXPECT_EQ(bar->TabId(1), 100);
        } else {
            EXPECT_TRUE(fRecorder->fMessages.empty());
        }
        order.reset();  // before the bar goes
        fPanel->RemoveChild(fRecorder);
        delete fRecorder;
    }
}

// MoveTab keeps label, identifier and dirty mark together, then activates the place the tab went
// to, but only if that index was not already active.
TEST_F(PF_TabBarTest, MoveTabCarriesEverythingOfTheTabAndActivatesItsPlace)
{
    // A target past the end becomes the last index, so 7 is 2. A source that does not exist moves
    // nothing, yet the target is still activated: from 0 to 1 counts as one activation.
    const struct {
        int active, from, to;
        const char* order;
        int activeAfter, activations;
    } cases[] = {
        {1, 2, 0, "C A B", 0, 1},
        {0, 2, 0, "C A B", 0, 0},  // index 0 stays active, now holding the moved tab
        {0, 0, 7, "B C A", 2, 1},  // past the end: to the end
        {0, -1, 1, "A B C", 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
        PF_TabBar bar(kActivate, 0, 0, 0, false);
        for (const char* label : {"A", "B", "C"})
            bar.AddTab(label, label[0]);
        bar.ActivateTab(c.active);
        bar.SetTabIsDirty('C', true);
        // Declared after the bar and therefore destroyed before it, as its destructor needs.
        KeyCounter active(&bar, PF_TabBar::ActiveTabKey.Buffer());
        bar.MoveTab(c.from, c.to);
        std::string labels;
        for (int i = 0; i < bar.TabCount(); ++i)
            labels += std::string(i ? " " : "") + bar.TabLabel(i).Buffer();
        EXPECT_EQ(labels, c.order);
        EXPECT_EQ(bar.ActiveTab(), c.activeAfter);
        EXPECT_EQ(active.fAfter, c.activations);
        for (int i = 0; i < bar.TabCount(); ++i)
            EXPECT_EQ(bar.IsTabDirty(i), bar.TabId(i) == 'C');
    }
}

TEST_F(PF_TabBarTest, ABusyTabHasOneSpinnerAsLongAsItIsBusy)
{
    PF_TabBar* bar = Bar({"One", "Two"});
    bar->SetTabIsBusy(101, true);
    // Asked twice, to show that a second request does not add a second spinner as a child.
    bar->SetTabIsBusy(101, true);
    bar->SetTabIsBusy(555, true);  // no such tab
    ASSERT_EQ(bar->Children().size(), 1u);
    PF_Spinner* spinner = bar->TabSpinner(1);
    ASSERT_NE(spinner, nullptr);
    // The spinner stands where the label's room ends, less 8 pixels. The position is given when
    // the bar draws itself, not when the tab becomes busy.
    EXPECT_EQ(static_cast<PF_View*>(spinner)->Frame().left, bar->TabLeft(1) + bar->LabelWidth(1) - 8) << "placed by the drawing";
    bar->SetTabIsBusy(101, false);
    EXPECT_TRUE(bar->Children().empty());
    EXPECT_EQ(bar->TabSpinner(1), nullptr);
}

TEST_F(PF_TabBarTest, TheSpinnerOfAHiddenTabIsNotDrawn)
{
    PF_TabBar* bar = Bar({"One", "Two", "Three", "Four"});
    bar->SetShowsExcessTabsMenu(false);
    // The left edge of the third tab is the end of the second less the overlap, which is just
    // enough for two tabs.
    bar->SetShape(bar->TabLeft(2), bar->Height());
    bar->UpdateTabs();
    ASSERT_EQ(bar->VisibleCount(), 2);
    // Every pixel of the bar in one list, so a spinner drawn anywhere in it makes a difference.
    const auto pixels = [&] {
        std::vector<PF_TestPixel> all;
        for (int y = 0; y < bar->Height(); ++y)
            for (int x = 0; x < bar->Width(); ++x)
                all.push_back(PixelOf(bar, x, y));
        return all;
    };
    const std::vector<PF_TestPixel> idle = pixels();
    // 103 is the fourth tab, which does not fit. It is marked busy all the same and gets a
    // spinner, to be shown when there is room.
    bar->SetTabIsBusy(103, true);
    EXPECT_EQ(pixels(), idle) << "the hidden tab's spinner shows nowhere in the bar";
    // Shown again, the tab carries its spinner where the drawing puts it.
    bar->SetShape(bar->PreferredSize().x, bar->Height());
    bar->UpdateTabs();
    EXPECT_EQ(static_cast<PF_View*>(bar->TabSpinner(3))->Frame().left, bar->TabLeft(3) + bar->LabelWidth(3) - 8);
}

// Two rows under the tabs form the base line, outline above shadow. Under the active tab both are
// left open in the tab's own background, and a shadow pixel closes the gap at each side.
TEST_F(PF_TabBarTest, TheActiveTabOpensIntoTheAreaBelow)
{
    PF_TabBar* bar = Bar({"One", "Two", "Three"});
    bar->ActivateTab(1);
    const int h = bar->TabHeight();
    const int left = bar->TabLeft(1), right = left + bar->TabWidth(1) - 1;
    // The middle of a tab that is not active, where the base line runs through.
    const int other = bar->TabLeft(2) + bar->TabWidth(2) / 2;
    EXPECT_EQ(PixelOf(bar, other, h), Opaque(PF_ColorOps::WidgetOutline)) << "the base line";
    EXPECT_EQ(PixelOf(bar, other, h + 1), Opaque(PF_ColorOps::WidgetShadow));
    EXPECT_EQ(PixelOf(bar, left, h), Opaque(PF_ColorOps::WidgetShadow)) << "the gap's shadow ends";
    EXPECT_EQ(PixelOf(bar, right, h + 1), Opaque(PF_ColorOps::WidgetShadow));
    EXPECT_EQ(PixelOf(bar, (left + right) / 2, h), Opaque(PF_ColorOps::TabBackground));
    EXPECT_EQ(PixelOf(bar, (left + right) / 2, h + 1), Opaque(PF_ColorOps::TabBackground));
    EXPECT_EQ(PixelOf(bar, bar->Width() - 1, 1), Opaque(PF_ColorOps::WindowBackground)) << "right of the tabs";
}

TEST_F(PF_TabBarTest, TheCloseBoxShowsOnTheHoveredTabAndFillsWhilePressed)
{
    PF_TabBar* bar = Bar({"One", "Two", "Three"}, kClose);
    const int left = bar->TabLeft(1);
    // The drawn box is 13 pixels from (left + 4, 5); its middle holds the cross.
    const PF_Point middle(left + 10, 1 + 4 + 6);
    EXPECT_NE(PixelOf(bar, middle.x, middle.y), Opaque(PF_ColorOps::HighlightColor)) << "not hovered: no box";
    // The box that reacts has its top at a height taken from the tab's, while the drawn one starts
    // at a fixed row, so the two are worked out separately here.
    const int hitLeft = left + 4, hitTop = (bar->TabHeight() - 13) / 2 + 2;
    // Its drawn left column is inside the box that closes the tab.
    EXPECT_TRUE(bar->InCloseBox(1, PF_Point(left + 4, hitTop)));
    MoveHeld(InWindow(bar, hitLeft + 6, hitTop + 6));
    EXPECT_EQ(PixelOf(bar, middle.x, middle.y), Opaque(PF_ColorOps::HighlightColor)) << "the cross";
    Down(InWindow(bar, hitLeft + 6, hitTop + 6));
    EXPECT_EQ(PixelOf(bar, middle.x, middle.y), Opaque(PF_ColorOps::WidgetMark)) << "pressed: filled, no cross";
    Up(InWindow(bar, hitLeft + 6, hitTop + 6));
}

TEST_F(PF_TabBarTest, DraggingTheActiveTabStopsAtTheLastVisibleTab)
{
    // The first tab is both active and dragged, with two neighbours to pass before the end.
    PF_TabBar* bar = Bar({"One", "Two", "Three"});
    bar->fDragReorder = true;
    const int x = bar->TabLeft(0) + 10;
    const int lastRight = bar->TabLeft(2) + bar->TabWidth(2) - 1;
    Down(InWindow(bar, x, 6));
    // 300 pixels would carry the tab far beyond the last one. Its drawing is held back, so the
    // pixels below are read at the last tab's right edge.
    MoveHeld(InWindow(bar, x + 300, 6));
    // The dragged tab is drawn flush with the last tab's right edge: its
    // frame's right column is there, and the gap under it ends there too.
    EXPECT_EQ(PixelOf(bar, lastRight, bar->TabHeight()), Opaque(PF_ColorOps::WidgetShadow));
    EXPECT_EQ(PixelOf(bar, lastRight - 1, bar->TabHeight()), Opaque(PF_ColorOps::TabBackground));
    EXPECT_EQ(PixelOf(bar, lastRight + 1, bar->TabHeight()), Opaque(PF_ColorOps::WidgetOutline));
    Up(InWindow(bar, x + 300, 6));
    // The release puts the tab where it was shown, in the last place.
    EXPECT_EQ(bar->TabLabel(2), PF_String("One"));
}

TEST_F(PF_TabBarTest, TheDraggedLastTabFollowsThePointerAndStaysWithinTheBar)
{
    // To the left the last tab follows the pointer one for one. To the right it has no room, so a
    // drag of 30 shows it at its own place.
    const struct {
        int dx;
        int shown;  // how far the tab is drawn from its place
    } cases[] = {{-10, -10}, {-1, -1}, {30, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dx);
        PF_TabBar* bar = Bar({"One", "Two", "Three"});
        bar->fDragReorder = true;
        const int x = bar->TabLeft(2) + 10;
        Down(InWindow(bar, x, 6));
        ASSERT_EQ(bar->ActiveTab(), 2);
        MoveHeld(InWindow(bar, x + c.dx, 6));
        // The gap under the active tab moves with it, so its closing shadow pixel tells where the
        // tab is drawn.
        const int right = bar->TabLeft(2) + bar->TabWidth(2) - 1 + c.shown;
        EXPECT_EQ(PixelOf(bar, right, bar->TabHeight()), Opaque(PF_ColorOps::WidgetShadow)) << "the gap ends here";
        EXPECT_EQ(PixelOf(bar, right - 1, bar->TabHeight()), Opaque(PF_ColorOps::TabBackground));
        EXPECT_EQ(PixelOf(bar, right + 1, bar->TabHeight()), Opaque(PF_ColorOps::WidgetOutline));
        Up(InWindow(bar, x + c.dx, 6));
        fPanel->RemoveChild(fRecorder);
        delete fRecorder;
    }
}

// While a tab is dragged left, its neighbour stands aside exactly when a
// release there would put the dragged tab before it, for neighbours of even
// and of odd width.
TEST_F(PF_TabBarTest, ATabDraggedLeftShowsTheOrderItsReleaseMakes)
{
    bool evenWidthSeen = false;
    for (const char* first : {"One", "Ones"}) {
        // The distances lie on both sides of the swap. For a neighbour 40 wide the step is 38 and
        // its half 19, and the drag covers 20 + past pixels, so the order changes at past = -1.
        for (int past = -3; past <= 1; ++past) {
            PF_TabBar* bar = Bar({first, "Two", "Three"});
            bar->fDragReorder = true;
            const int width = bar->TabWidth(0);
            evenWidthSeen = evenWidthSeen || width % 2 == 0;
            SCOPED_TRACE(std::string(first) + " past " + std::to_string(past));
            const int x = bar->TabLeft(1) + 10, to = x - (width / 2 + past);
            Down(InWindow(bar, x, 6));
            MoveHeld(InWindow(bar, to, 6));
            // Left of the dragged tab only the neighbour can cover the bar's start.
            const bool stoodAside = PixelOf(bar, 3, 8) == Opaque(PF_ColorOps::WindowBackground);
            Up(InWindow(bar, to, 6));
            // What was shown during the drag and what the release did must agree, whichever of the
            // two it was.
            EXPECT_EQ(stoodAside, bar->TabLabel(0) == PF_String("Two"));
            fPanel->RemoveChild(fRecorder);
            delete fRecorder;
        }
    }
    // The widths come from the font, so this makes sure that a neighbour of even width was among
    // those tried.
    EXPECT_TRUE(evenWidthSeen);
}

// The menu of the tabs that do not fit, in a real window.
class PF_TabBarMenuTest : public PF_QtApplicationTest {
protected:
    void SetUp() override
    {
        PF_QtApplicationTest::SetUp();
        // Set before the application is made, so that it finds its images in the source tree.
        setenv("ZAVO_RESOURCES", ZAVO_SOURCE_DIR "/resources", 1);
        // The fonts are pinned before the application exists and let go after it, which TearDown
        // keeps by resetting the two in the opposite order.
        fFonts = std::make_unique<PF_PinnedInterfaceFonts>();
        fApp = std::make_unique<PF_App>("Zavo", nullptr, false);
        fWindow = new PF_Wnd("owner", PF_Rect(40, 40, 439, 139), false, 0, nullptr);
        auto* layer = new PF_Layer(15);
        layer->SetShape(400, 100);
        fRecorder = new MessageRecorder();
        layer->AddChild(fRecorder);
        fWindow->AddLayer(layer);
        fWindow->Show();
    }
    void TearDown() override
    {
        fWindow->CloseWhenIdle();
        // The window closes only when events are processed, and that must happen while the
        // application is still there.
        ProcessEvents();
        fApp.reset();
        fFonts.reset();
        PF_QtApplicationTest::TearDown();
    }
    std::unique_ptr<PF_PinnedInterfaceFonts> fFonts;
    std::unique_ptr<PF_App> fApp;
    PF_Wnd* fWindow = nullptr;
    MessageRecorder* fRecorder = nullptr;
};

TEST_F(PF_TabBarMenuTest, HiddenTabsAreListedAndAChosenOneComesFirst)
{
    auto* bar = new PF_TabBar(kActivate, FOLLOW_LEFT | FOLLOW_TOP, 0, 0, false);
    for (int i = 0; i < 12; ++i)
        bar->AddTab(("Panel " + std::to_string(i)).c_str(), i);
    fRecorder->AddChild(bar);
    // Far too narrow for twelve tabs, so the bar has to make its menu.
    bar->SetShape(200, 30);
    bar->fDragReorder = true;
    // Tab 10 is beyond the visible ones, so the active tab is one that can only be reached through
    // the menu.
    bar->ActivateTab(10);
    ASSERT_NE(bar->ExcessTabsMenu(), nullptr);
    const int visible = bar->VisibleCount();
    // The active tab is hidden: no tab is drawn active and the base line is whole.
    QWidget* window = static_cast<QWidget*>(fWindow->fSystemWindow);
    ProcessEvents();
    for (int x = 2; x < bar->TabLeft(visible); x += 3)
        EXPECT_NE(PixelAt(window, x, bar->TabHeight()), Opaque(PF_ColorOps::TabBackground)) << x;
    EXPECT_GT(visible, 0);
    // A tab that would have fitted alone may still be left out, since the menu's own button needs
    // its share of the width.
    EXPECT_LT(bar->TabLeft(visible) + bar->TabWidth(visible) - 2, 200) << "room was kept for the chevron";
    PF_Menu* menu = bar->ExcessTabsMenu();
    // Items follow the hidden tabs in order: item i stands for tab visible + i.
    ASSERT_EQ(menu->CountItems(), 12 - visible);
    for (int i = 0; i < menu->CountItems(); ++i) {
        EXPECT_EQ(menu->ItemAt(i)->fText, bar->TabLabel(visible + i));
        EXPECT_EQ(menu->ItemAt(i)->fChecked, visible + i == 10) << "the hidden active tab is checked";
    }
    // A press on the chevron opens the menu; choosing the active tab's item
    // brings it to the front.
    QWidget* content = static_cast<QWidget*>(fWindow->fSystemWindow);
    Click(content, QPoint(200 - 1 - 7 - 3, 6));
    ASSERT_TRUE(menu->IsShown());
    Advance(0.6);
    QWidget* popup = static_cast<QWidget*>(menu->Window()->fSystemWindow);
    // The item for tab 10, counted from the first hidden one.
    const PF_Rect item = menu->ItemRect(10 - visible);
    const QPoint centre((item.left + item.right) / 2, (item.top + item.bottom) / 2);
    // The pointer is moved with the button down and then let go over the item, which is how an
    // item is chosen.
    Move(popup, centre, Qt::LeftButton);
    Release(popup, centre);
    // The choice is acted on a little after the release, so the clock is stepped forward before
    // the result is read.
    for (int blink = 0; blink < 6; ++blink)
        Advance(0.06);
    // The chosen tab is moved to index 0, where it is sure to be visible, and one activation
    // message is sent for it.
    EXPECT_EQ(bar->TabLabel(0), PF_String("Panel 10"));
    EXPECT_EQ(bar->ActiveTab(), 0);
    EXPECT_EQ(fRecorder->Codes(), std::vector<int>({kActivate}));
}

// A hidden tab without a label is still listed as an item that can be chosen.
TEST_F(PF_TabBarMenuTest, AHiddenTabWithoutALabelIsListedAsUntitled)
{
    auto* bar = new PF_TabBar(kActivate, FOLLOW_LEFT | FOLLOW_TOP, 0, 0, false);
    for (int i = 0; i < 11; ++i)
        bar->AddTab(("Panel " + std::to_string(i)).c_str(), i);
    // Added last and so the last to fit: with eleven tabs before it, it is the final item of the
    // menu.
    bar->AddTab("", 11);
    fRecorder->AddChild(bar);
    bar->SetShape(200, 30);
    bar->InitBackground();
    PF_Menu* menu = bar->ExcessTabsMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_GT(menu->CountItems(), 0);
    const PF_MenuItem* last = menu->ItemAt(menu->CountItems() - 1);
    EXPECT_FALSE(last->fText.IsEmpty()) << "an empty item is a separator";
    EXPECT_TRUE(last->fEnabled);
}

// A changed document's tab carries the pencil after its label, and only
// there; the mark goes with the change.
TEST_F(PF_TabBarMenuTest, ADirtyTabShowsThePencilAfterItsLabel)
{
    auto* bar = new PF_TabBar(kActivate, FOLLOW_LEFT | FOLLOW_TOP, kClose, 0, true);
    bar->AddTab("One", 1);
    bar->AddTab("Two", 2);
    fRecorder->AddChild(bar);
    bar->DoLayout();
    const PF_image* pencil = fApp->ResourceImage("pf_widgets/pencil", false, nullptr);
    ASSERT_NE(pencil, nullptr);
    // The marks are worked out in the bar's units and the pixels are read from the layer's image.
    // The two agree only at a scale of 1.
    ASSERT_EQ(bar->Layer()->PixelScale(), 1);
    // An inactive tab reaches from y = 1 to the tab height + 2; its label starts after the close box.
    const int left = bar->TabLeft(1) + bar->TabOverlap() + 20 + bar->LabelWidth(1) - 8;
    const int top = 1 + (bar->TabHeight() + 2) / 2 - pencil->fHeight / 2;
    const PF_Rect mark(left, top, left + pencil->fWidth - 1, top + pencil->fHeight - 1);
    // Collects the pixels inside the pencil's rectangle or all those outside it. Between them the
    // two calls cover the whole bar, so a change in the wrong place cannot go unseen.
    const auto pixels = [&](bool inMark) {
        std::vector<PF_TestPixel> found;
        const PF_Rect frame = bar->LayerFrame();
        for (int y = 0; y < bar->Height(); ++y)
            for (int x = 0; x < bar->Width(); ++x)
                if (mark.Contains(PF_Point(x, y)) == inMark)
                    found.push_back(ImagePixel(bar->Layer()->Image(), frame.left + x, frame.top + y));
        return found;
    };
    // Both parts are taken while the tab is unchanged, to be compared with the drawing after the
    // mark is set and after it is cleared.
    const std::vector<PF_TestPixel> cleanMark = pixels(true), cleanRest = pixels(false);
    bar->SetTabIsDirty(2, true);
    EXPECT_NE(pixels(true), cleanMark);
    EXPECT_EQ(pixels(false), cleanRest);
    bar->SetTabIsDirty(2, false);
    EXPECT_EQ(pixels(true), cleanMark);
}
