// The view tree and its layer, without a toolkit window: geometry, follow
// flags, the routing of presses, moves and wheels, and the keyboard focus.
#include "pf_view.h"

#include "pf_deletionwatch.h"
#include "pf_layer.h"
#include "pf_message.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

namespace {

std::vector<std::string> gLog;

// A view that logs what reaches it under its name.
class Probe : public PF_View {
public:
    Probe(const char* name, PF_Rect frame, unsigned int follow = 0, bool focusable = false)
        : PF_View(follow), fName(name), fFocusable(focusable)
    {
        MoveTo(frame.left, frame.top);
        SetShape(frame.right - frame.left + 1, frame.bottom - frame.top + 1);
    }
    ~Probe() override { gLog.push_back(fName + " gone"); }
    void OnMouseDown(PF_Point where, int button, unsigned int, PF_Message*) override
    {
        gLog.push_back(fName + " down " + std::to_string(where.x) + "," + std::to_string(where.y) + " b" +
                       std::to_string(button));
    }
    void OnMouseUp(PF_Point, int button, unsigned int, PF_Message*) override
    {
        gLog.push_back(fName + " up b" + std::to_string(button));
    }
    void OnMouseMove(PF_Point where, unsigned int, PF_Message*) override
    {
        gLog.push_back(fName + " move " + std::to_string(where.x) + "," + std::to_string(where.y));
        Then(fOnMove);
    }
    void OnMouseWheel(float, PF_Point, unsigned int, PF_Message*) override
    {
        gLog.push_back(fName + " wheel");
        Then(fOnWheel);
    }
    void OnGestureMagnification(float, PF_Point, unsigned int, PF_Message*) override
    {
        gLog.push_back(fName + " pinch");
        Then(fOnWheel);
    }
    void AttachedToWindow() override { Paint(" attach", [this] { PF_View::AttachedToWindow(); }, fOnJoin); }
    void DetachedFromWindow() override { Paint(" detach", [this] { PF_View::DetachedFromWindow(); }, fOnJoin); }
    void OnDraw() override { Paint(" draw", [this] { PF_View::OnDraw(); }); }
    void InitBackground() override { Paint(" background", [this] { PF_View::InitBackground(); }); }
    // As a canvas whose tool may close it, its panel or its layer as it draws.
    void Paint(const char* what, const std::function<void()>& children)
    {
        Paint(what, children, fOnPaint);
    }
    void Paint(const char* what, const std::function<void()>& children, std::function<void()>& action)
    {
        gLog.push_back(fName + what);
        const PF_DeletionWatch self(this);
        Then(action);
        if (!self.Gone())
            children();
    }
    bool AcceptsFocus() override { return fFocusable; }
    void OnFocus(bool has) override
    {
        gLog.push_back(fName + (has ? " focus" : " unfocus"));
        if (has && fGivesFocusBack) {
            ClearGlobalFocusIf(this);
            LoseFocus(this);
        }
        if (!has)
            Then(fOnUnfocus);
    }
    // Runs once: what a handler does to the tree (it may delete this view).
    static void Then(std::function<void()>& action)
    {
        if (!action)
            return;
        const std::function<void()> run = std::move(action);
        action = nullptr;
        run();
    }
    void OnKeyDown(int key, unsigned int, int) override { gLog.push_back(fName + " key " + std::to_string(key)); }

    std::string fName;
    bool fFocusable;
    bool fGivesFocusBack = false;  // as a field scrolled partly out of sight
    std::function<void()> fOnMove, fOnWheel, fOnUnfocus, fOnPaint;
    std::function<void()> fOnJoin;  // as it joins or leaves a window
};

// A layer whose Tab moves the focus, as dialogs do.
class TabLayer : public PF_Layer {
public:
    bool TabAdvance() override { return true; }
};

class PF_ViewTest : public testing::Test {
protected:
    void SetUp() override { gLog.clear(); }
    void TearDown() override { gGlobalFocusView = nullptr; }
};

TEST_F(PF_ViewTest, ANewViewIs32By32AndTheFirstShapeBecomesItsPreferredSize)
{
    PF_View view;
    EXPECT_EQ(view.Width(), 32);
    EXPECT_EQ(view.PreferredSize().x, -1);
    EXPECT_EQ(view.LayoutAlignment(), 1u);
    EXPECT_EQ(view.LayoutOffset(), 0);
    view.SetShape(50, 20);
    EXPECT_EQ(view.PreferredSize().x, 50);
    view.SetShape(60, 30);
    EXPECT_EQ(view.PreferredSize().x, 50);
    view.SetShapeForced(70, 40);
    EXPECT_EQ(view.PreferredSize().x, 70);
    EXPECT_EQ(view.PreferredSize().y, 40);
    view.SetShapeForced(INT_MAX, 40);  // a forced size past any screen stops where the frame does
    EXPECT_EQ(view.PreferredSize().x, view.Width());
    EXPECT_GT(view.Width(), 64000);
    EXPECT_FALSE(view.IsSubClassOf(nullptr));
    EXPECT_TRUE(view.IsSubClassOf("PF_Handler"));
    PF_Layer layer;
    EXPECT_FALSE(layer.IsSubClassOf("PF_Handler"));
    EXPECT_TRUE(layer.IsSubClassOf("PF_Object"));
    // Sizes and places at the ends of the int range stop where a view's frame does.
    layer.SetLocation(10, 10);
    layer.SetShape(INT_MAX, INT_MIN);
    EXPECT_EQ(layer.Width(), view.Width());
    EXPECT_EQ(layer.Frame().left, 10);
    EXPECT_EQ(layer.LayerGraphics(), nullptr);  // an image that large is refused
    layer.SetShape(40, 30);
    layer.SetLocation(INT_MAX, INT_MIN);
    EXPECT_EQ(layer.Width(), 40);
    EXPECT_EQ(layer.Height(), 30);
    EXPECT_GT(layer.Frame().left, 64000);
    EXPECT_LT(layer.Frame().top, -64000);
    EXPECT_NE(layer.LayerGraphics(), nullptr);
}

TEST_F(PF_ViewTest, ChildrenFollowTheirParentsResizeByTheirFlags)
{
    const struct {
        const char* name;
        unsigned int follow;
        PF_Rect after;
    } cases[] = {
        {"no flags: stays", 0, {10, 10, 29, 19}},
        {"left and top: stays", FOLLOW_LEFT | FOLLOW_TOP, {10, 10, 29, 19}},
        {"right alone: moves", FOLLOW_RIGHT, {40, 10, 59, 19}},
        {"left and right: stretches", FOLLOW_LEFT | FOLLOW_RIGHT, {10, 10, 59, 19}},
        {"bottom alone: moves down", FOLLOW_BOTTOM, {10, 15, 29, 24}},
        {"all four: stretches both ways", 15, {10, 10, 59, 24}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PF_View parent;
        parent.SetShape(100, 50);
        auto* child = new Probe("child", {10, 10, 29, 19}, c.follow);
        parent.AddChild(child);
        parent.SetShape(130, 55);
        EXPECT_EQ(child->Frame().left, c.after.left);
        EXPECT_EQ(child->Frame().top, c.after.top);
        EXPECT_EQ(child->Frame().right, c.after.right);
        EXPECT_EQ(child->Frame().bottom, c.after.bottom);
    }
}

TEST_F(PF_ViewTest, PressesGoToTheDeepestFirstAddedViewAndStayWhileAButtonIsHeld)
{
    PF_Layer layer;
    layer.SetShape(200, 100);
    auto* top = new Probe("top", {0, 0, 199, 99});
    auto* first = new Probe("first", {10, 10, 59, 59});
    auto* second = new Probe("second", {30, 30, 89, 89});
    auto* inner = new Probe("inner", {5, 5, 14, 14});
    top->AddChild(first);
    top->AddChild(second);
    first->AddChild(inner);
    layer.AddChild(top);

    PF_Message details;
    layer.OnMouseDown(PF_Point(40, 40), 1, 0, &details);  // both overlap: the first added wins
    layer.OnMouseDown(PF_Point(80, 80), 2, 0, &details);  // second button: same view
    layer.OnMouseMove(PF_Point(85, 85), 0, &details);
    layer.OnMouseUp(PF_Point(85, 85), 1, 0, &details);
    layer.OnMouseUp(PF_Point(85, 85), 2, 0, &details);
    layer.OnMouseDown(PF_Point(17, 17), 1, 0, &details);  // the deepest view under the point
    layer.OnMouseUp(PF_Point(17, 17), 1, 0, &details);
    layer.OnMouseWheel(1, PF_Point(40, 40), 0, &details);  // every view under the point, deepest first
    layer.OnMouseDown(PF_Point(150, 5), 3, 0, &details);  // no such button: holds nothing
    EXPECT_EQ(gLog, (std::vector<std::string>{"first down 30,30 b1", "first down 70,70 b2", "first move 75,75",
                                              "first up b1", "first up b2", "inner down 2,2 b1", "inner up b1",
                                              "first wheel", "second wheel", "top wheel", "top down 150,5 b3"}));
}

// A handler that takes views out of the tree or deletes them (a field that
// rebuilds its panel as it commits on losing the focus, a wheel that closes a
// pop-up) ends the routing with what it took: nothing further reaches them.
TEST_F(PF_ViewTest, AViewDeletedByAnEventItsTreeRoutesHearsNothingMore)
{
    enum Event { kWheel, kPinch, kPress, kMove, kTab, kSetFocus };
    struct Built {
        TabLayer layer;
        Probe* top;
        Probe* first;
        Probe* second;
        Probe* field;
    };
    const struct {
        const char* name;
        Event event;
        std::function<void(Built&)> arrange;
        std::vector<std::string> log;
    } cases[] = {
        {"a wheel deletes the next view under the pointer", kWheel,
         [](Built& b) { b.first->fOnWheel = [&b] { b.top->RemoveChild(b.second); delete b.second; }; },
         {"first wheel", "second gone", "top wheel"}},
        {"a wheel deletes the parent still to hear it", kWheel,
         [](Built& b) { b.first->fOnWheel = [&b] { b.layer.RemoveChild(b.top); delete b.top; }; },
         {"first wheel", "field unfocus", "top gone", "first gone", "second gone", "field gone"}},
        {"a pinch takes the next view out without deleting it", kPinch,
         [](Built& b) { b.first->fOnWheel = [&b] { b.top->RemoveChild(b.second); }; },
         {"first pinch", "top pinch"}},
        {"the focus loss of a press deletes the pressed view", kPress,
         [](Built& b) { b.field->fOnUnfocus = [&b] { b.top->RemoveChild(b.first); delete b.first; }; },
         {"field unfocus", "first gone"}},
        {"the focus loss of a press deletes the whole tree", kPress,
         [](Built& b) { b.field->fOnUnfocus = [&b] { b.layer.RemoveChild(b.top); delete b.top; }; },
         {"field unfocus", "top gone", "first gone", "second gone", "field gone"}},
        {"a move over two views deletes the second", kMove,
         [](Built& b) { b.first->fOnMove = [&b] { b.layer.RemoveChild(b.second); delete b.second; }; },
         {"first move 30,30", "field unfocus", "second gone"}},
        {"Tab's focus loss deletes the view it was going to", kTab,
         [](Built& b) {
             b.layer.SetFocus(b.first);
             b.first->fOnUnfocus = [&b] { b.top->RemoveChild(b.field); delete b.field; };
         },
         {"first unfocus", "field gone", "first focus"}},
        {"the focus loss of a focus change deletes the view given the focus", kSetFocus,
         [](Built& b) { b.field->fOnUnfocus = [&b] { b.top->RemoveChild(b.first); delete b.first; }; },
         {"field unfocus", "first gone"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Built b;
        b.layer.SetShape(200, 100);
        b.top = new Probe("top", {0, 0, 199, 99});
        b.first = new Probe("first", {10, 10, 59, 59}, 0, true);
        b.second = new Probe("second", {30, 30, 89, 89});
        b.field = new Probe("field", {150, 10, 189, 29}, 0, true);
        b.top->AddChild(b.first);
        b.top->AddChild(b.second);
        b.top->AddChild(b.field);
        b.layer.AddChild(b.top);
        if (c.event == kMove) {
            // Two top-level views under the pointer, both hearing the move.
            b.top->RemoveChild(b.second);
            b.top->SetShape(50, 50);
            b.layer.AddChild(b.second);
        }
        b.layer.SetFocus(b.field);
        c.arrange(b);
        gLog.clear();
        PF_Message details;
        if (c.event == kWheel)
            b.layer.OnMouseWheel(1, PF_Point(40, 40), 0, &details);
        else if (c.event == kPinch)
            b.layer.OnGestureMagnification(0.5f, PF_Point(40, 40), 0, &details);
        else if (c.event == kPress)
            b.layer.OnMouseDown(PF_Point(40, 40), 1, 0, &details);
        else if (c.event == kMove)
            b.layer.OnMouseMove(PF_Point(40, 40), 0, &details);
        else if (c.event == kTab)
            b.layer.OnKeyDown(-3, 0, -3);
        else
            EXPECT_EQ(b.layer.SetFocus(b.first), nullptr);
        EXPECT_EQ(gLog, c.log);
        if (c.event == kPinch)
            delete b.second;  // taken out, and so the test's again
        gLog.clear();
    }
}

// A drawing that closes the view beside it, its own tree or the layer ends
// there: the views and the layer that went are not drawn or walked on.
TEST_F(PF_ViewTest, ADrawingThatClosesViewsOrTheLayerDrawsNoGoneView)
{
    struct Built {
        PF_Layer* layer;
        Probe* top;
        Probe* first;
        Probe* second;
    };
    const struct {
        const char* name;
        bool draw;  // else the backgrounds
        std::function<void(Built&)> closes;
        std::vector<std::string> log;
    } cases[] = {
        {"the view beside it", true, [](Built& b) { b.top->RemoveChild(b.second); delete b.second; },
         {"top draw", "first draw", "second gone", "third draw", "other draw"}},
        {"its own tree", true, [](Built& b) { b.layer->RemoveChild(b.top); delete b.top; },
         {"top draw", "first draw", "top gone", "first gone", "second gone", "third gone", "other draw"}},
        {"the layer", true, [](Built& b) { delete b.layer; b.layer = nullptr; },
         {"top draw", "first draw", "top gone", "first gone", "second gone", "third gone", "other gone"}},
        {"the view beside it, capturing backgrounds", false,
         [](Built& b) { b.top->RemoveChild(b.second); delete b.second; },
         {"top background", "first background", "second gone", "third background", "other background"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Built b {new PF_Layer(), new Probe("top", {0, 0, 99, 99}), new Probe("first", {0, 0, 9, 9}),
                 new Probe("second", {10, 0, 19, 9})};
        b.layer->SetShape(200, 100);
        b.top->AddChild(b.first);
        b.top->AddChild(b.second);
        b.top->AddChild(new Probe("third", {20, 0, 29, 9}));
        b.layer->AddChild(b.top);
        b.layer->AddChild(new Probe("other", {100, 0, 199, 99}));
        b.layer->AttachedToWindow();
        b.first->fOnPaint = [&b, &c] { c.closes(b); };
        gLog.clear();
        if (c.draw)
            b.layer->OnDraw(PF_Rect(0, 0, 199, 99));
        else
            b.layer->InitBackground();
        EXPECT_EQ(gLog, c.log);
        delete b.layer;
        gLog.clear();
    }
}

// A panel that leaves waits for its workers, serving events meanwhile, and a
// capture or a joining may rebuild the views: whatever closes meanwhile, the
// views still there join or leave once each, and nothing reaches a gone one.
TEST_F(PF_ViewTest, AJoiningOrLeavingThatClosesViewsOrTheLayerReachesNoGoneView)
{
    struct Built {
        PF_Layer* layer;
        Probe* top;
        Probe* first;
        Probe* second;
        Probe* other;
    };
    enum Step { kCapture, kJoin, kLeave };
    const struct {
        const char* name;
        Step step;
        std::function<void(Built&)> closes;
        std::vector<std::string> log;
    } cases[] = {
        {"leaving closes the view beside it", kLeave, [](Built& b) { b.top->RemoveChild(b.second); delete b.second; },
         {"top detach", "first detach", "second gone", "third detach", "other detach"}},
        {"leaving closes the next top view", kLeave, [](Built& b) { b.layer->RemoveChild(b.other); delete b.other; },
         {"top detach", "first detach", "other gone", "second detach", "third detach"}},
        {"leaving closes the layer", kLeave, [](Built& b) { delete b.layer; b.layer = nullptr; },
         {"top detach", "first detach", "top gone", "first gone", "second gone", "third gone", "other gone"}},
        {"joining closes the view beside it", kJoin, [](Built& b) { b.top->RemoveChild(b.second); delete b.second; },
         {"top background", "first background", "second background", "third background", "other background",
          "top attach", "first attach", "second gone", "third attach", "other attach"}},
        {"capturing closes the layer", kCapture, [](Built& b) { delete b.layer; b.layer = nullptr; },
         {"top background", "first background", "top gone", "first gone", "second gone", "third gone", "other gone"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Built b {new PF_Layer(), new Probe("top", {0, 0, 99, 99}), new Probe("first", {0, 0, 9, 9}),
                 new Probe("second", {10, 0, 19, 9}), new Probe("other", {100, 0, 199, 99})};
        b.layer->SetShape(200, 100);
        b.top->AddChild(b.first);
        b.top->AddChild(b.second);
        b.top->AddChild(new Probe("third", {20, 0, 29, 9}));
        b.layer->AddChild(b.top);
        b.layer->AddChild(b.other);
        if (c.step == kLeave)
            b.layer->AttachedToWindow();
        (c.step == kCapture ? b.first->fOnPaint : b.first->fOnJoin) = [&b, &c] { c.closes(b); };
        gLog.clear();
        if (c.step == kLeave)
            b.layer->DetachedFromWindow();
        else
            b.layer->AttachedToWindow();
        EXPECT_EQ(gLog, c.log);
        delete b.layer;
        gLog.clear();
    }
}

// A field's focus loss commits its text, and the commit may close the panel:
// removing or disabling a tree goes on only with the views still in it.
TEST_F(PF_ViewTest, AFocusLossThatChangesTheTreeWhileItIsRemovedOrDisabledReachesNoGoneView)
{
    enum Change { kRemovePanel, kRemoveFirst, kDisableTop };
    struct Built {
        TabLayer layer;
        Probe* top;
        Probe* panel;
        Probe* first;
        Probe* field;
    };
    const struct {
        const char* name;
        Change change;
        bool focusFirst;
        std::function<void(Built&)> onUnfocus;
        std::vector<std::string> log;
    } cases[] = {
        {"the field deletes itself as its panel is taken out", kRemovePanel, false,
         [](Built& b) { b.panel->RemoveChild(b.field); delete b.field; },
         {"field unfocus", "field gone", "panel gone", "first gone"}},
        {"the view taken out deletes the whole tree", kRemoveFirst, true,
         [](Built& b) { b.layer.RemoveChild(b.top); delete b.top; },
         {"first unfocus", "top gone", "panel gone", "first gone", "field gone"}},
        {"the field deletes the tree as it is disabled", kDisableTop, false,
         [](Built& b) { b.layer.RemoveChild(b.top); delete b.top; },
         {"field unfocus", "top gone", "panel gone", "first gone", "field gone"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Built b;
        b.layer.SetShape(200, 100);
        b.top = new Probe("top", {0, 0, 199, 99});
        b.panel = new Probe("panel", {0, 0, 199, 99});
        b.first = new Probe("first", {10, 10, 59, 59}, 0, true);
        b.field = new Probe("field", {150, 10, 189, 29}, 0, true);
        b.panel->AddChild(b.first);
        b.panel->AddChild(b.field);
        b.top->AddChild(b.panel);
        b.layer.AddChild(b.top);
        Probe* focused = c.focusFirst ? b.first : b.field;
        b.layer.SetFocus(focused);
        focused->fOnUnfocus = [&b, &c] { c.onUnfocus(b); };
        gLog.clear();
        if (c.change == kRemovePanel) {
            b.top->RemoveChild(b.panel);
            delete b.panel;
        } else if (c.change == kRemoveFirst) {
            b.panel->RemoveChild(b.first);
        } else {
            b.top->Enable(false);
        }
        EXPECT_EQ(gLog, c.log);
        EXPECT_EQ(gGlobalFocusView, nullptr);
        gLog.clear();
    }
}

TEST_F(PF_ViewTest, TabCyclesTheFocusAndWrapsAround)
{
    TabLayer layer;
    layer.SetShape(200, 100);
    auto* a = new Probe("a", {0, 0, 9, 9}, 0, true);
    auto* plain = new Probe("plain", {20, 0, 29, 9});
    auto* b = new Probe("b", {40, 0, 49, 9}, 0, true);
    layer.AddChild(a);
    layer.AddChild(plain);
    layer.AddChild(b);
    layer.OnKeyDown(-3, 0, -3);
    layer.OnKeyDown(-3, 0, -3);
    layer.OnKeyDown(-3, 0, -3);  // wraps to the first
    layer.OnKeyDown(-3, 1, -3);  // Shift-Tab: back to the last
    layer.OnKeyDown('x', 0, 'x');
    EXPECT_EQ(gLog, (std::vector<std::string>{"a focus", "a unfocus", "b focus", "b unfocus", "a focus", "a unfocus",
                                              "b focus", "b key 120"}));
    EXPECT_EQ(gGlobalFocusView, b);
    EXPECT_FALSE(PF_View::fDoingFocusAdvancement);

    // A press outside every view leaves the focus; a press on a plain view takes it.
    gLog.clear();
    PF_Message details;
    layer.OnMouseDown(PF_Point(150, 50), 1, 0, &details);
    EXPECT_EQ(layer.FocusView(), b);
    layer.OnMouseDown(PF_Point(25, 5), 1, 0, &details);
    layer.OnMouseUp(PF_Point(25, 5), 1, 0, &details);
    EXPECT_EQ(layer.FocusView(), nullptr);
}

// A field that gives back the focus a press gives it stays the layer's focus
// view without the focus; taken out of its panel and deleted, it is
// forgotten, so later keys and presses reach no gone view.
TEST_F(PF_ViewTest, AFieldThatGaveBackThePressesFocusIsForgottenWhenTakenOut)
{
    PF_Layer layer;
    layer.SetShape(200, 100);
    auto* panel = new Probe("panel", {0, 0, 199, 99});
    auto* field = new Probe("field", {10, 10, 59, 29}, 0, true);
    field->fGivesFocusBack = true;
    panel->AddChild(field);
    layer.AddChild(panel);
    PF_Message details;
    layer.OnMouseDown(PF_Point(20, 20), 1, 0, &details);
    layer.OnMouseUp(PF_Point(20, 20), 1, 0, &details);
    panel->RemoveChild(field);
    delete field;
    EXPECT_EQ(layer.FocusView(), nullptr);
    gLog.clear();
    layer.OnKeyDown('x', 0, 'x');
    layer.OnMouseDown(PF_Point(100, 50), 1, 0, &details);
    EXPECT_EQ(gLog, (std::vector<std::string>{"panel down 100,50 b1"}));
}

TEST_F(PF_ViewTest, ASingleFocusableViewKeepsTheFocusOnTabAndDisablingTakesIt)
{
    TabLayer layer;
    auto* only = new Probe("only", {0, 0, 9, 9}, 0, true);
    layer.AddChild(only);
    layer.SetFocus(only);
    gLog.clear();
    layer.OnKeyDown(-3, 0, -3);
    EXPECT_EQ(gLog, (std::vector<std::string>{"only unfocus", "only focus"}));
    only->Enable(false);
    EXPECT_FALSE(only->HasFocus());
    EXPECT_EQ(layer.SetFocus(only), nullptr);
}

TEST_F(PF_ViewTest, ClippingAndTheImageAreaOfAView)
{
    PF_Layer layer;
    layer.SetShape(100, 50);
    auto* view = new Probe("v", {90, 40, 119, 59});
    layer.AddChild(view);
    PF_Rect r(29, 19, 0, 0);  // unnormalised
    ASSERT_TRUE(view->ClipToLayer(r));
    EXPECT_EQ(r.left, 90);
    EXPECT_EQ(r.right, 99);
    EXPECT_EQ(r.bottom, 49);
    const PF_image* image = view->ViewImage();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->fWidth, 10);
    EXPECT_EQ(image->fHeight, 10);
    EXPECT_EQ(image->fPixels, layer.Image().fPixels + layer.Image().fRowBytes * 40 + 4 * 90);
    PF_View orphan;
    EXPECT_EQ(orphan.ViewImage(), nullptr);

    // A view placed at the ends of the int range lies off the layer and keeps
    // its size: no wrapped frame spreads it over the layer.
    const PF_Point farAway[] = {{INT_MAX, 0}, {INT_MAX - 10, INT_MAX - 10}, {0, INT_MAX - 5}, {INT_MIN, INT_MIN}};
    for (const PF_Point& at : farAway) {
        SCOPED_TRACE(std::to_string(at.x) + "," + std::to_string(at.y));
        view->MoveTo(at.x, at.y);
        EXPECT_EQ(view->Width(), 30);
        EXPECT_EQ(view->Height(), 20);
        EXPECT_EQ(view->ViewImage(), nullptr);
        PF_Rect whole(0, 0, view->Width() - 1, view->Height() - 1);
        EXPECT_FALSE(view->ClipToLayer(whole));
    }

    // A view shrunk to nothing (a pane or column closed up, a layout short of
    // room) shows nothing, and paints no strip over the views beside it.
    const PF_Point noArea[] = {{0, 20}, {30, 0}, {-5, 20}, {30, -5}, {INT_MIN, INT_MIN}};
    view->MoveTo(40, 10);
    for (const PF_Point& size : noArea) {
        SCOPED_TRACE(std::to_string(size.x) + " by " + std::to_string(size.y));
        view->SetShape(size.x, size.y);
        EXPECT_EQ(view->ViewImage(), nullptr);
        EXPECT_EQ(view->ViewGraphics(), nullptr);
        PF_Rect whole(0, 0, view->Width() - 1, view->Height() - 1);
        EXPECT_FALSE(view->ClipToLayer(whole));
    }
}

}  // namespace
