// The dialog base: modal end codes, refused validation, modeless endings that
// store and report once, keys, pop-up placement at the screen's edge, and the
// pop-up dialog button.
#include "pf_dialog.h"

#include "pf_button.h"
#include "pf_controls_fixture.h"
#include "pf_dialogwnd.h"
#include "pf_graphics.h"
#include "pf_keys.h"
#include "pf_layoutview.h"
#include "pf_modelessdialogwnd.h"
#include "pf_popupdialog.h"
#include "pf_screen.h"
#include "pf_smartalert.h"
#include "pf_statictext.h"
#include "pf_textcontrol.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

std::vector<std::string> gEvents;  // what the dialogs lived through; they are gone after their run

// A dialog with the standard buttons that logs its data exchange and end.
class LoggingDialog : public PF_Dialog {
public:
    explicit LoggingDialog(int refusals = 0, PF_Wnd* owner = nullptr)
        : PF_Dialog("Settings", owner), fRefusals(refusals)
    {
        auto* layout = new PF_LayoutView(1, 8, PF_Point(8, 8), FOLLOW_LEFT | FOLLOW_TOP);
        AddChild(layout);
        layout->AddChild(new PF_StaticText("Options", TEXT_LEFT, FOLLOW_LEFT | FOLLOW_TOP, nullptr));
        AddStandardOKAndCancelButtons(layout);
    }
    ~LoggingDialog() override { gEvents.push_back("deleted"); }
    void DoLayout() override
    {
        PF_Dialog::DoLayout();
        if (!Views().empty()) {
            const PF_Point size = Views().front()->PreferredSize();
            Views().front()->SetShape(size.x, size.y);
            SetShape(size.x, size.y);
        }
    }
    void UpdateData(bool save) override { gEvents.push_back(save ? "store" : "load"); }
    bool ValidateData() override
    {
        gEvents.push_back("validate");
        return fRefusals-- <= 0;
    }
    void OnEndDialog(int code) override { gEvents.push_back("end " + std::to_string(code)); }
    void OnActivateWindow() override
    {
        if (fLogActivation)
            gEvents.push_back("activated");
    }
    void OnDeactivateWindow() override
    {
        if (fLogActivation)
            gEvents.push_back("deactivated");
    }
    bool fLogActivation = false;

private:
    int fRefusals;
};

class PF_DialogTest : public PF_QtApplicationTest {
protected:
    void SetUp() override
    {
        PF_QtApplicationTest::SetUp();
        fFonts = std::make_unique<PF_PinnedInterfaceFonts>();
        gEvents.clear();
    }
    void TearDown() override
    {
        fFonts.reset();
        PF_QtApplicationTest::TearDown();
    }
    static PF_PopupDialog* QualityButton()
    {
        return new PF_PopupDialog("Quality", false, 55, 0, FOLLOW_LEFT | FOLLOW_TOP);
    }
    // Shows `window` with `layer` holding `button` at (10, 10).
    static void ShowWithButton(PF_Wnd& window, PF_Layer* layer, PF_PopupDialog* button)
    {
        button->MoveTo(10, 10);
        layer->AddChild(button);
        window.AddLayer(layer);
        window.Show();
    }
    // A click inside the button that ShowWithButton placed.
    static void ClickTheButton(PF_Wnd& window)
    {
        window.OnMouseDown(PF_Point(15, 15), 1, 0, nullptr);
        window.OnMouseUp(PF_Point(15, 15), 1, 0, nullptr);
    }
    std::unique_ptr<PF_PinnedInterfaceFonts> fFonts;
};

}  // namespace

TEST_F(PF_DialogTest, AModalRunEndsWithTheCodeOfItsEnding)
{
    const struct {
        const char* how;
        int result;
        std::vector<std::string> events;
    } cases[] = {
        {"ok", -1007, {"load", "validate", "store", "end -1007", "deleted"}},
        {"cancel", -1008, {"load", "end -1008", "deleted"}},
        {"dismiss", 0, {"load", "deleted"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        gEvents.clear();
        auto* dialog = new LoggingDialog;
        const std::string how = c.how;
        Answer(PF_ModalAnswer::Callback("dialog", [dialog, how](PF_ModalRun&) {
            if (how == "dismiss") {
                dialog->DismissDialog();
                return;
            }
            PF_Message message(how == "ok" ? PF_Dialog::kOK : PF_Dialog::kCancel);
            dialog->fDefaultButton->SendMessage(&message);
        }));
        EXPECT_EQ(dialog->DoModal(), c.result);
        ProcessEvents();
        EXPECT_EQ(gEvents, c.events);
    }
}

// A dialog that gains controls while it runs lays its window out again: the
// window takes the dialog's new size.
TEST_F(PF_DialogTest, RelayingOutFitsTheWindowToTheDialog)
{
    auto* dialog = new LoggingDialog;
    Answer(PF_ModalAnswer::Callback("dialog", [dialog](PF_ModalRun&) {
        PF_Wnd* window = dialog->DialogWindow();
        ASSERT_NE(window, nullptr);
        const PF_Rect before = window->ContentBounds();
        EXPECT_EQ(before, PF_Rect(0, 0, dialog->Width() - 1, dialog->Height() - 1));
        auto* layout = static_cast<PF_LayoutView*>(dialog->Views().front());
        layout->AddChild(new PF_StaticText("Options that apply to every layer of the document",
                                           TEXT_LEFT, FOLLOW_LEFT | FOLLOW_TOP, nullptr));
        dialog->RelayoutWindow();
        EXPECT_GT(dialog->Width(), before.right + 1);
        EXPECT_EQ(window->ContentBounds(), PF_Rect(0, 0, dialog->Width() - 1, dialog->Height() - 1));
        dialog->DismissDialog();
    }));
    EXPECT_EQ(dialog->DoModal(), 0);
}

// Offscreen with no answers queued nobody could press a button: a dialog is
// cancelled at once through its own Cancel, and an alert answers its default.
TEST_F(PF_DialogTest, OffscreenWithoutQueuedAnswersDialogsAndAlertsEndAtOnce)
{
    PF_ModalAnswers::Activate(nullptr);
    auto* dialog = new LoggingDialog;
    EXPECT_EQ(dialog->DoModal(), -1008);
    ProcessEvents();
    EXPECT_EQ(gEvents, (std::vector<std::string>{"load", "end -1008", "deleted"}));

    PF_SmartAlert alert;
    alert.fMessageText = "Replace the walk cycle?";
    alert.fButton1 = "Cancel";
    alert.fButton2 = "Replace";
    alert.fDefaultIndex = 1;
    alert.fCancelIndex = 0;
    EXPECT_EQ(alert.DoAlert(nullptr), 1);
}

TEST_F(PF_DialogTest, ARefusedValidationBeepsAtEachOK)
{
    auto* dialog = new LoggingDialog(2);
    Answer(PF_ModalAnswer::Callback("dialog", [dialog](PF_ModalRun&) {
        for (int i = 0; i < 3; ++i) {
            PF_Message ok(PF_Dialog::kOK);
            dialog->fDefaultButton->SendMessage(&ok);
        }
    }));
    const int beeps = BeepCount();
    EXPECT_EQ(dialog->DoModal(), -1007);
    EXPECT_EQ(BeepCount(), beeps + 2);
    ProcessEvents();
    EXPECT_EQ(gEvents, (std::vector<std::string>{"load", "validate", "validate", "validate", "store", "end -1007",
                                                 "deleted"}));
}

TEST_F(PF_DialogTest, ReturnAndEscapePressTheStandardButtons)
{
    for (int key : {-1, -2}) {
        auto* dialog = new LoggingDialog;
        Answer(PF_ModalAnswer::Callback("dialog", [dialog, key](PF_ModalRun&) {
            dialog->DialogWindow()->OnKeyDown(key, 0, 0);
        }));
        EXPECT_EQ(dialog->DoModal(), key == -1 ? -1007 : -1008);
    }
    ProcessEvents();
}

// The keys of a dialog's window beyond plain Return and Escape: modifiers do
// not change them, Option-Return without an apply button is Return, a focused
// multi-line field keeps Return, and a missing button leaves its keys alone.
// A key that does nothing leaves the run to the dismissal (end code 0).
TEST_F(PF_DialogTest, TheDialogsKeysFollowItsButtonsAndItsFocusedField)
{
    using namespace PF_Modifier;
    enum Setup { kStandard, kNotesFocused, kNoDefault, kNoCancel };
    const struct {
        int key;
        unsigned int modifiers;
        Setup setup;
        int code;
    } cases[] = {
        {PF_Key::Return, Shift, kStandard, -1007},      {PF_Key::Escape, Command, kStandard, -1008},
        {'.', Command, kStandard, -1008},               {'.', Command | Shift, kStandard, 0},
        {PF_Key::Return, Option, kStandard, -1007},     {'a', Option, kStandard, 0},
        {PF_Key::Return, 0, kNotesFocused, 0},          {PF_Key::Escape, 0, kNotesFocused, -1008},
        {PF_Key::Return, 0, kNoDefault, 0},             {PF_Key::Escape, 0, kNoCancel, 0},
        {'.', Command, kNoCancel, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.key) + " " + std::to_string(c.modifiers) + " " + std::to_string(c.setup));
        auto* dialog = new LoggingDialog;
        if (c.setup == kNotesFocused) {
            auto* notes = new PF_TextControl(200, "", 0, PF_TextControl::FIELD_MULTILINE, FOLLOW_LEFT | FOLLOW_TOP);
            static_cast<PF_LayoutView*>(dialog->Views().front())->AddChild(notes);
            dialog->fFocusView = notes;
        }
        if (c.setup == kNoDefault)
            dialog->fDefaultButton = nullptr;
        if (c.setup == kNoCancel)
            dialog->fCancelButton = nullptr;
        Answer(PF_ModalAnswer::Callback("dialog", [dialog, c](PF_ModalRun&) {
            dialog->DialogWindow()->OnKeyDown(c.key, c.modifiers, 0);
            dialog->DismissDialog();  // ends a run the key left going
        }));
        EXPECT_EQ(dialog->DoModal(), c.code);
    }
    ProcessEvents();
}

TEST_F(PF_DialogTest, AModelessPanelStoresAndReportsItsEndingOnce)
{
    const struct {
        const char* how;
        std::vector<std::string> events;
    } cases[] = {
        {"cancel", {"load", "end -1008", "deleted"}},
        {"ok", {"load", "validate", "store", "end -1007", "deleted"}},
        {"dismiss", {"load", "validate", "store", "end -1007", "deleted"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        gEvents.clear();
        auto* dialog = new LoggingDialog;
        dialog->DoModeless(true);
        const std::string how = c.how;
        if (how == "dismiss") {
            dialog->DismissDialog();
        } else {
            PF_Message message(how == "ok" ? PF_Dialog::kOK : PF_Dialog::kCancel);
            dialog->fDefaultButton->SendMessage(&message);
        }
        ProcessEvents();
        ProcessEvents();
        EXPECT_EQ(gEvents, c.events);
    }
}

TEST_F(PF_DialogTest, APopupAtTheScreensEdgeEndsInsideItsVisibleFrame)
{
    PFScreenInfo screen;
    screen.frame = PF_Rect(0, 0, 1599, 1199);
    screen.visibleFrame = PF_Rect(0, 25, 1599, 1150);
    const std::vector<PFScreenInfo> screens{screen};
    const struct {
        PF_Point where;
        PF_Point placed;
    } cases[] = {
        {{100, 100}, {100, 100}},
        {{1550, 100}, {1599 - 200 - 1, 100}},  // x + w + 1 = R
        {{100, 1100}, {100, 1150 - 80 - 1}},
        {{-50, 100}, {-50, 100}},              // off the left: not a screen's point, left alone
        {{-10, -10}, {-10, -10}},
    };
    for (const auto& c : cases) {
        const PF_Point placed = PF_Dialog::KeepOnScreen(c.where, 200, 80, screens);
        EXPECT_EQ(placed, c.placed) << c.where.x << "," << c.where.y;
    }
}

TEST_F(PF_DialogTest, ThePopupButtonOpensItsDialogAndIgnoresTheClickThatClosedIt)
{
    PF_Wnd window("main", PF_Rect(100, 100, 499, 399), false, 1, nullptr);
    auto* layer = new PF_LoggingLayer(400, 300);
    auto* button = QualityButton();
    ShowWithButton(window, layer, button);
    auto* dialog = new LoggingDialog;
    button->SetDialog(dialog);
    ClickTheButton(window);
    EXPECT_TRUE(button->IsOpen());
    EXPECT_TRUE(dialog->IsPopup());
    EXPECT_EQ(window.PopupLayerCount(), 1);
    EXPECT_EQ(dialog->HomeLocation(), PF_Point(10, 10 + button->Height() - 1)) << "under the button's bottom-left";
    ClickTheButton(window);  // closes from outside, then reaches the button
    EXPECT_FALSE(button->IsOpen());
    EXPECT_EQ(window.PopupLayerCount(), 0) << "not reopened by the same click";
    EXPECT_EQ(layer->fCodes, std::vector<int>({55, 55}));
    Advance(0.3);
    ClickTheButton(window);
    EXPECT_TRUE(button->IsOpen());
    dialog->OnKeyDown(-2, 0, 0);  // Escape
    EXPECT_FALSE(button->IsOpen());
    EXPECT_EQ(window.PopupLayerCount(), 0);
    gEvents.clear();
    layer->RemoveChild(button);
    delete button;
    EXPECT_EQ(gEvents, std::vector<std::string>({"deleted"}));
}

// A pop-up that would stick out past its window's right or bottom edge moves
// left or up to end on it; elsewhere it opens under its button.
TEST_F(PF_DialogTest, APopupEndsOnItsWindowsRightAndBottomEdges)
{
    const struct {
        const char* name;
        PF_Point button;
        bool keptLeft, keptUp;
    } cases[] = {
        {"top left", {10, 10}, false, false},
        {"at the right edge", {370, 10}, true, false},
        {"at the bottom edge", {10, 280}, false, true},
        {"in the corner", {370, 280}, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PF_Wnd window("main", PF_Rect(100, 100, 499, 399), false, 1, nullptr);
        auto* layer = new PF_LoggingLayer(400, 300);
        auto* button = QualityButton();
        ShowWithButton(window, layer, button);
        button->MoveTo(c.button.x, c.button.y);
        auto* dialog = new LoggingDialog;
        button->SetDialog(dialog);
        window.OnMouseDown(PF_Point(c.button.x + 5, c.button.y + 5), 1, 0, nullptr);
        window.OnMouseUp(PF_Point(c.button.x + 5, c.button.y + 5), 1, 0, nullptr);
        ASSERT_TRUE(button->IsOpen());
        const PF_Point under(c.button.x, c.button.y + button->Height() - 1);
        const PF_Point expected(c.keptLeft ? 400 - dialog->Width() : under.x,
                                c.keptUp ? 300 - dialog->Height() : under.y);
        EXPECT_EQ(dialog->HomeLocation(), expected);
        EXPECT_EQ(dialog->Window()->GetLocation(), window.GetLocation() + expected) << "its own window stands there";
        dialog->DismissDialog();
        EXPECT_FALSE(button->IsOpen());
    }
}

// The standard row: Cancel left of OK, 8 pixels apart, each at least 64 wide,
// ending at the right of a wider column; OK is the default button.
TEST_F(PF_DialogTest, TheStandardButtonsStandRightAlignedWithCancelBeforeOK)
{
    PF_Dialog dialog("Row", nullptr);
    auto* layout = new PF_LayoutView(1, 8, PF_Point(8, 8), FOLLOW_LEFT | FOLLOW_TOP);
    dialog.AddChild(layout);
    auto* wide = new PF_StaticText("A line of text well wider than the two buttons together", TEXT_LEFT,
                                   FOLLOW_LEFT | FOLLOW_TOP, nullptr);
    layout->AddChild(wide);
    dialog.AddStandardOKAndCancelButtons(layout);
    const PF_Point size = layout->PreferredSize();
    layout->SetShape(size.x, size.y);
    layout->DoLayout();
    PF_Button* ok = dialog.fDefaultButton;
    PF_Button* cancel = dialog.fCancelButton;
    ASSERT_NE(ok, nullptr);
    ASSERT_NE(cancel, nullptr);
    EXPECT_STREQ(ok->Label().Buffer(), "OK");
    EXPECT_STREQ(cancel->Label().Buffer(), "Cancel");
    EXPECT_TRUE(ok->fDefaultButton);
    EXPECT_FALSE(cancel->fDefaultButton);
    EXPECT_GE(ok->Width(), 64);
    EXPECT_GE(cancel->Width(), 64);
    const PF_Rect okAt = ok->LayerFrame(), cancelAt = cancel->LayerFrame(), textAt = wide->LayerFrame();
    EXPECT_EQ(okAt.left - cancelAt.right - 1, 8) << "8 pixels between Cancel and OK";
    EXPECT_EQ(okAt.right, textAt.right) << "the row ends where the widest line does";
    EXPECT_GT(cancelAt.left, textAt.left);
    EXPECT_EQ(okAt.top, cancelAt.top);
    EXPECT_EQ(ok->MessageId(), PF_Dialog::kOK);
    EXPECT_EQ(cancel->MessageId(), PF_Dialog::kCancel);
}

// A pop-up dialog is drawn on the window background inside a one-pixel
// outline; a dialog in a window of its own has no outline.
TEST_F(PF_DialogTest, APopupIsOutlinedAndADialogWindowIsNot)
{
    const auto edgesAndInside = [](const PF_Layer* dialog) {
        const int w = dialog->Width(), h = dialog->Height();
        const PF_image& image = dialog->Image();
        std::vector<PF_TestPixel> edges;
        for (const PF_Point& p : {PF_Point(0, 0), PF_Point(w / 2, 0), PF_Point(w - 1, 0), PF_Point(w - 1, h / 2),
                                  PF_Point(w - 1, h - 1), PF_Point(w / 2, h - 1), PF_Point(0, h - 1), PF_Point(0, h / 2)})
            edges.push_back(ImagePixel(image, p.x, p.y));
        return std::make_pair(edges, ImagePixel(image, 2, 2));
    };
    const PF_TestPixel outline = Opaque(PF_ColorOps::WidgetOutline), background = Opaque(PF_ColorOps::WindowBackground);
    PF_Wnd window("main", PF_Rect(100, 100, 499, 399), false, 1, nullptr);
    window.AddLayer(new PF_LoggingLayer(400, 300));
    window.Show();
    auto* popup = new LoggingDialog;
    popup->DoPopup(&window, PF_Point(20, 20), false);
    const auto [popupEdges, popupInside] = edgesAndInside(popup);
    EXPECT_EQ(popupEdges, std::vector<PF_TestPixel>(8, outline));
    EXPECT_EQ(popupInside, background);
    window.RemoveLayer(popup);
    delete popup;

    auto* dialog = new LoggingDialog;
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun&) {
        const auto [edges, inside] = edgesAndInside(dialog);
        EXPECT_EQ(edges, std::vector<PF_TestPixel>(8, background));
        EXPECT_EQ(inside, background);
        dialog->DismissDialog();
    }));
    EXPECT_EQ(dialog->DoModal(), 0);
    ProcessEvents();
}

// A button taken out of its window while its pop-up is shown takes the pop-up
// with it and comes back closed: one click opens the pop-up again.
TEST_F(PF_DialogTest, APopupButtonTakenOutWhileOpenComesBackClosed)
{
    PF_Wnd window("main", PF_Rect(100, 100, 499, 399), false, 1, nullptr);
    auto* layer = new PF_LoggingLayer(400, 300);
    auto* button = QualityButton();
    ShowWithButton(window, layer, button);
    button->SetDialog(new LoggingDialog);
    ClickTheButton(window);
    ASSERT_EQ(window.PopupLayerCount(), 1);
    layer->RemoveChild(button);
    EXPECT_EQ(window.PopupLayerCount(), 0);
    EXPECT_FALSE(button->IsOpen());
    layer->AddChild(button);
    Advance(0.3);
    ClickTheButton(window);
    EXPECT_TRUE(button->IsOpen());
    EXPECT_EQ(window.PopupLayerCount(), 1);
}

// A dialog replaced while it shows (a script's SetDialog from another
// control's handler) goes with its pop-up, and the button is dismissed: its
// next press opens the new dialog. The old dialog stays its caller's.
TEST_F(PF_DialogTest, ADialogReplacedWhileItShowsTakesItsPopupWithIt)
{
    PF_Wnd window("main", PF_Rect(100, 100, 499, 399), false, 1, nullptr);
    auto* layer = new PF_LoggingLayer(400, 300);
    auto* button = new PF_PopupDialog("Quality", true, 55, 0, FOLLOW_LEFT | FOLLOW_TOP);
    ShowWithButton(window, layer, button);
    auto* first = new LoggingDialog;
    button->SetDialog(first);
    ClickTheButton(window);
    ASSERT_EQ(window.PopupLayerCount(), 1);
    auto* second = new LoggingDialog;
    button->SetDialog(second);
    EXPECT_EQ(window.PopupLayerCount(), 0);
    EXPECT_FALSE(button->IsOpen());
    EXPECT_EQ(first->fPopupOwner, nullptr);
    EXPECT_EQ(layer->fCodes, std::vector<int>({55, 55}));
    delete first;
    Advance(0.3);
    ClickTheButton(window);
    EXPECT_TRUE(second->IsAttached());
    EXPECT_TRUE(button->IsOpen());
}

// A press on the button that would close its pop-up, or the click outside
// that reaches it, may meet a refused validation: the pop-up stays, and so does
// the button's pressed look, so that the next press closes it and the owner
// hears of one opening only.
TEST_F(PF_DialogTest, APopupKeptOpenByItsValidationKeepsItsButtonPressed)
{
    for (const bool staysOpen : {true, false}) {
        SCOPED_TRACE(staysOpen);
        PF_Wnd window("main", PF_Rect(100, 100, 499, 399), false, 1, nullptr);
        auto* layer = new PF_LoggingLayer(400, 300);
        auto* button = new PF_PopupDialog("Quality", staysOpen, 55, 0, FOLLOW_LEFT | FOLLOW_TOP);
        ShowWithButton(window, layer, button);
        // A pop-up that stays open is asked by the click outside and by the button.
        button->SetDialog(new LoggingDialog(staysOpen ? 2 : 1));
        ClickTheButton(window);
        ClickTheButton(window);  // refused
        EXPECT_EQ(window.PopupLayerCount(), 1);
        EXPECT_TRUE(button->IsOpen());
        Advance(0.3);
        ClickTheButton(window);
        EXPECT_EQ(window.PopupLayerCount(), 0);
        EXPECT_FALSE(button->IsOpen());
        EXPECT_EQ(layer->fCodes, std::vector<int>({55, 55})) << "opened once, dismissed once";
    }
}

// A dialog its holder keeps when its window closes, as a script's dialog is.
class KeptDialog : public LoggingDialog {
public:
    bool HasOwner() override { return true; }
};

// A dialog its script shows in a window of its own cannot pop up under its
// button as well: a press then opens nothing, tells the owner nothing and
// leaves the button unpressed, and once that window has gone the next press
// opens the pop-up.
TEST_F(PF_DialogTest, APressWhileTheDialogShowsInAWindowOfItsOwnOpensNothing)
{
    PF_Wnd window("main", PF_Rect(100, 100, 499, 399), false, 1, nullptr);
    auto* layer = new PF_LoggingLayer(400, 300);
    auto* button = QualityButton();
    ShowWithButton(window, layer, button);
    auto* dialog = new KeptDialog;
    button->SetDialog(dialog);
    dialog->DoModeless(false);
    ASSERT_NE(dialog->DialogWindow(), nullptr);
    ClickTheButton(window);
    EXPECT_FALSE(button->IsOpen());
    EXPECT_EQ(window.PopupLayerCount(), 0);
    EXPECT_TRUE(layer->fCodes.empty());
    dialog->DismissDialog();
    ProcessEvents();
    ProcessEvents();
    ASSERT_FALSE(dialog->IsAttached());
    Advance(0.3);
    ClickTheButton(window);
    EXPECT_TRUE(button->IsOpen());
    EXPECT_EQ(window.PopupLayerCount(), 1);
    EXPECT_EQ(layer->fCodes, std::vector<int>({55}));
}

// A pop-up with OK and Cancel inside a dialog: its buttons' messages are its
// own and never end the dialog it stands over; Return still keeps its changes.
TEST_F(PF_DialogTest, APopupsOKAndCancelLeaveTheDialogItStandsOverRunning)
{
    for (const int key : {PF_Key::Return, PF_Key::Escape}) {
        SCOPED_TRACE(key);
        auto* outer = new LoggingDialog;
        auto* button = QualityButton();
        static_cast<PF_LayoutView*>(outer->Views().front())->AddChild(button);
        auto* inner = new LoggingDialog;
        button->SetDialog(inner);
        Answer(PF_ModalAnswer::Callback("dialog", [outer, button, inner, key](PF_ModalRun&) {
            button->OnMouseDown(PF_Point(1, 1), 1, 0, nullptr);
            ASSERT_TRUE(inner->IsAttached());
            gEvents.clear();
            inner->OnKeyDown(key, 0, 0);
            EXPECT_FALSE(inner->IsAttached());
            const std::vector<std::string> closed =
                key == PF_Key::Return ? std::vector<std::string>{"validate", "store"} : std::vector<std::string>{};
            EXPECT_EQ(gEvents, closed) << "the pop-up alone has ended";
            outer->DismissDialog();
        }));
        EXPECT_EQ(outer->DoModal(), 0);
    }
    ProcessEvents();
}

// A layer whose handler deletes its pop-up button on the message of a given
// count, as a panel rebuilt by its owner's handler does.
class ButtonDeletingLayer : public PF_LoggingLayer {
public:
    ButtonDeletingLayer(PF_View* button, size_t deleteOn)
        : PF_LoggingLayer(400, 300), fButton(button), fDeleteOn(deleteOn)
    {
    }
    void HandleMessage(PF_Message* message) override
    {
        PF_LoggingLayer::HandleMessage(message);
        if (fCodes.size() == fDeleteOn && fButton) {
            RemoveChild(fButton);
            delete fButton;
            fButton = nullptr;
        }
    }
    PF_View* fButton;
    size_t fDeleteOn;
};

// The message of opening or of dismissal may delete the button: nothing of it
// is reached afterwards and no pop-up is left standing.
TEST_F(PF_DialogTest, APopupButtonDeletedByItsOwnTellingOpensNothing)
{
    for (const size_t deleteOn : {size_t{1}, size_t{2}}) {
        SCOPED_TRACE(deleteOn);
        PF_Wnd window("main", PF_Rect(100, 100, 499, 399), false, 1, nullptr);
        auto* button = QualityButton();
        auto* layer = new ButtonDeletingLayer(button, deleteOn);
        ShowWithButton(window, layer, button);
        auto* dialog = new LoggingDialog;
        button->SetDialog(dialog);
        gEvents.clear();
        ClickTheButton(window);
        if (deleteOn == 2) {
            EXPECT_EQ(window.PopupLayerCount(), 1);
            dialog->OnKeyDown(-2, 0, 0);  // Escape dismisses it
        }
        EXPECT_EQ(layer->fButton, nullptr);
        EXPECT_EQ(window.PopupLayerCount(), 0);
        EXPECT_EQ(gEvents.back(), "deleted");
        EXPECT_EQ(layer->fCodes, std::vector<int>(deleteOn, 55));
    }
}

// Whether the title fits is judged in the face it is drawn with: at pixel
// scale 2 that is the font's double-size face, here one that is narrower than
// the plain face. A space between the two widths gets the title from the left
// at scale 1 and centred at scale 2.
TEST_F(PF_DialogTest, APopupButtonFitsItsTitleInTheFaceOfItsPixelScale)
{
    PF_Font* font = PF_App::gRegularFont;
    font->fDoubleFont.reset(PF_Font::CreateBuiltinFont(PF_BuiltinFont::kRegularSmall));
    const char* title = "Display quality";
    const int plain = font->StringWidth(title, false), doubled = font->StringWidth(title, true);
    ASSERT_LT(doubled + 8, plain);
    const int space = (plain + doubled) / 2;
    const int corner = 2 * static_cast<int>(std::lround(2 * PF_BaseWidget::gWidgetRoundness + 1));
    for (const int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        // The title's columns: where the button differs from one without a title.
        std::vector<int> columns;
        PF_BaseImage images[2];
        for (int i = 0; i < 2; ++i) {
            PF_PopupDialog button(i == 0 ? title : "", false, 0, 0, FOLLOW_LEFT | FOLLOW_TOP);
            button.SetShape(space + button.Height() + 2 * corner, button.Height());
            ASSERT_EQ(images[i].Initialize(button.Width() * scale, button.Height() * scale, 32), PF_BaseImage::kOK);
            PF_Graphics graphics;
            ASSERT_EQ(graphics.AttachToImage(&images[i]), 0);
            graphics.BeginDraw();
            graphics.SetViewPixelScaling(scale);
            graphics.Scale(static_cast<float>(scale), static_cast<float>(scale));
            graphics.fFont = font;
            button.RedrawMe(&graphics);
            graphics.EndDraw();
        }
        for (int x = 0; x < images[0].fWidth; ++x) {
            for (int y = 0; y < images[0].fHeight; ++y) {
                rgb_color a {}, b {};
                ASSERT_TRUE(images[0].ReadColor(x, y, &a) && images[1].ReadColor(x, y, &b));
                if (a.r != b.r || a.g != b.g || a.b != b.b) {
                    columns.push_back(x / scale);
                    break;
                }
            }
        }
        ASSERT_FALSE(columns.empty());
        const int leftGap = columns.front() - 2 * corner, rightGap = 2 * corner + space - 1 - columns.back();
        if (scale == 1) {
            EXPECT_LE(leftGap, 1) << "too wide: from the left";
            EXPECT_LE(rightGap, 1) << "and clipped at the right";
        } else {
            EXPECT_GT(leftGap, 2) << "fits: centred";
            EXPECT_NEAR(leftGap, rightGap, 2);
        }
    }
}

// The title's clip goes back to the whole surface: what is drawn after the
// button lands where it is meant to.
TEST_F(PF_DialogTest, APopupButtonLeavesTheWholeSurfaceToDrawOn)
{
    PF_PopupDialog button("Quality", false, 0, 0, FOLLOW_LEFT | FOLLOW_TOP);
    PF_BaseImage image;
    ASSERT_EQ(image.Initialize(button.Width(), button.Height(), 32), PF_BaseImage::kOK);
    PF_Graphics graphics;
    ASSERT_EQ(graphics.AttachToImage(&image), 0);
    graphics.BeginDraw();
    graphics.fFont = PF_App::gRegularFont;
    button.RedrawMe(&graphics);
    graphics.SetColor(rgb_color {255, 0, 0, 255});
    graphics.DrawString("MM", PF_Rect(0, 0, image.fWidth - 1, image.fHeight - 1), TEXT_LEFT, TEXT_CENTER);
    graphics.EndDraw();
    // Drawn from the left edge, its first column within the glyph's bearing.
    int first = -1;
    for (int x = 0; x < image.fWidth && first < 0; ++x) {
        for (int y = 0; y < image.fHeight; ++y) {
            rgb_color pixel {};
            ASSERT_TRUE(image.ReadColor(x, y, &pixel));
            if (pixel.r == 255 && pixel.g == 0 && pixel.b == 0) {
                first = x;
                break;
            }
        }
    }
    EXPECT_GE(first, 0);
    EXPECT_LE(first, 2);
}

// A pop-up dialog's window never takes the keyboard, so Escape and Return
// typed in the window it stands over still reach it and close it.
TEST_F(PF_DialogTest, KeysTypedInTheWindowReachItsPopupDialog)
{
    const struct {
        int key;
        std::vector<std::string> events;
    } cases[] = {
        {Qt::Key_Escape, {"load"}},
        {Qt::Key_Return, {"load", "validate", "store"}},
    };
    PF_Wnd window("main", PF_Rect(100, 100, 499, 399), false, 1, nullptr);
    window.AddLayer(new PF_LoggingLayer(400, 300));
    window.Show();
    auto* view = static_cast<QWidget*>(window.fSystemWindow);
    LoggingDialog dialog;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        gEvents.clear();
        dialog.DoPopup(&window, PF_Point(20, 20), false);
        ASSERT_EQ(window.PopupLayerCount(), 1);
        Key(view, c.key);
        KeyUp(view, c.key);
        EXPECT_EQ(window.PopupLayerCount(), 0) << "the key closed the pop-up";
        EXPECT_EQ(gEvents, c.events);
    }
    ProcessEvents();
}

namespace {

// A dialog that sets its own size range and logs the keyboard changes.
class RangedDialog : public PF_Dialog {
public:
    RangedDialog() : PF_Dialog("Ranged", nullptr) { SetShape(200, 100); }
    void GetMinMaxSize(PF_Point* minimum, PF_Point* maximum) override
    {
        *minimum = PF_Point(150, 80);
        *maximum = PF_Point(300, 120);
    }
    void OnActivateWindow() override { gEvents.push_back("activated"); }
    void OnDeactivateWindow() override { gEvents.push_back("deactivated"); }
};

}  // namespace

// The dialog's window, modal or floating, takes its size range from the dialog
// and passes the keyboard's coming and going on to it.
TEST_F(PF_DialogTest, TheDialogsWindowAsksTheDialogForItsRangeAndActivation)
{
    const struct {
        const char* how;
        std::function<PF_Wnd*(PF_Dialog*)> make;
    } kWindows[] = {
        {"modal", [](PF_Dialog* d) { return new PF_DialogWnd(d, "Ranged", PF_Rect(0, 0, 199, 99), nullptr, true); }},
        {"floating",
         [](PF_Dialog* d) {
             return new PF_ModelessDialogWnd(d, "Ranged", PF_Rect(0, 0, 199, 99), nullptr, true, false);
         }},
    };
    for (const auto& w : kWindows) {
        SCOPED_TRACE(w.how);
        PF_Wnd* window = w.make(new RangedDialog);
        window->Show();
        auto* view = static_cast<QWidget*>(window->fSystemWindow);
        const struct {
            QSize asked, got;
        } kSizes[] = {{{100, 50}, {150, 80}}, {{400, 400}, {300, 120}}, {{250, 100}, {250, 100}}};
        for (const auto& c : kSizes) {
            view->resize(c.asked);
            EXPECT_EQ(view->size(), c.got);
        }
        gEvents.clear();
        window->OnActivateWindow();
        window->OnDeactivateWindow();
        EXPECT_EQ(gEvents, (std::vector<std::string> {"activated", "deactivated"}));
        window->CloseWhenIdle();
        ProcessEvents();
    }
}

TEST_F(PF_DialogTest, DialogWindowsAreCentredOnTheScreenOrOverTheirOwner)
{
    PFScreenInfo screen;
    ASSERT_TRUE(PF_Screen::ScreenInfoAtIndex(0, &screen));
    const PF_Rect area = screen.visibleFrame;
    PF_Wnd owner("owner", PF_Rect(100, 120, 699, 519), false, 1, nullptr);
    const PF_Point ownerAt = owner.GetLocation();
    const struct {
        const char* how;
        PF_Wnd* owner;
        std::function<PF_Point(int w, int h)> expected;
    } cases[] = {
        {"modal", nullptr,
         [&](int w, int h) {
             return PF_Point(area.left + (area.right - area.left) / 2 - w / 2,
                             area.top + (area.bottom - area.top) / 2 - h / 2);
         }},
        {"over the owner, upper third", &owner,
         [&](int w, int h) { return PF_Point(ownerAt.x + 600 / 2 - w / 2, ownerAt.y + 400 / 3 - h / 2); }},
        {"over no owner: the screen, upper third", nullptr,
         [&](int w, int h) {
             return PF_Point(area.left + (area.right - area.left) / 2 - w / 2,
                             area.top + (area.bottom - area.top) / 3 - h / 2);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        gEvents.clear();
        auto* dialog = new LoggingDialog(0, c.owner);
        Answer(PF_ModalAnswer::Callback("dialog", [dialog, &c](PF_ModalRun&) {
            dialog->fLogActivation = true;
            PF_Wnd* window = dialog->DialogWindow();
            const PF_Point size(dialog->Width(), dialog->Height());
            EXPECT_EQ(window->GetLocation(), c.expected(size.x, size.y));
            window->OnDeactivateWindow();
            window->OnActivateWindow();
            dialog->fLogActivation = false;
            dialog->DismissDialog();
        }));
        if (std::string(c.how) == "modal")
            EXPECT_EQ(dialog->DoModal(), 0);
        else
            EXPECT_EQ(dialog->DoModalParentWindowCentric(true), 0);
        ProcessEvents();
        EXPECT_EQ(gEvents, (std::vector<std::string>{"load", "deactivated", "activated", "deleted"}));
    }
}

TEST_F(PF_DialogTest, ANamedDialogReturnsWhereItWasLastPlaced)
{
    PF_App app("Zavo", nullptr, false);
    app.fPrefs.Set("NamedDialog_location", PF_Point(123, 77));
    auto* dialog = new LoggingDialog;
    dialog->fWindowName = "NamedDialog";
    Answer(PF_ModalAnswer::Callback("dialog", [dialog](PF_ModalRun&) {
        EXPECT_EQ(dialog->DialogWindow()->GetLocation(), PF_Point(123, 77));
        dialog->DialogWindow()->MoveTo(PF_Point(140, 90));
        dialog->DismissDialog();
    }));
    EXPECT_EQ(dialog->DoModal(), 0);
    ProcessEvents();
    EXPECT_EQ(app.fPrefs.GetPoint("NamedDialog_location"), PF_Point(140, 90)) << "stored as it closed";
}

namespace {

// A layer that logs the keys that reach it.
class KeyLogLayer : public PF_Layer {
public:
    void OnKeyDown(int key, unsigned int, int) override { fKeys.push_back(key); }
    void OnKeyUp(int key, unsigned int, int) override { fReleases.push_back(key); }
    std::vector<int> fKeys;
    std::vector<int> fReleases;
};

}  // namespace

TEST_F(PF_DialogTest, AFloatingPanelHandsTheKeysItDoesNotTakeToItsParent)
{
    PF_Wnd owner("owner", PF_Rect(100, 120, 699, 519), false, 1, nullptr);
    auto* ownerKeys = new KeyLogLayer;
    owner.AddLayer(ownerKeys);

    auto* panel = new PF_Wnd("panel", PF_Rect(200, 200, 399, 299), false, 6, &owner);
    auto* panelKeys = new KeyLogLayer;
    panel->AddLayer(panelKeys);
    for (int key : {int('x'), -1, -2, int(' ')}) {
        panel->OnKeyDown(key, 0, 0);
        panel->OnKeyUp(key, 0, 0);
    }
    EXPECT_EQ(ownerKeys->fKeys, (std::vector<int>{int('x'), -1, -2, int(' ')}));
    EXPECT_EQ(ownerKeys->fReleases, ownerKeys->fKeys) << "each release follows its press";
    EXPECT_TRUE(panelKeys->fKeys.empty());
    EXPECT_TRUE(panelKeys->fReleases.empty());
    panel->CloseWhenIdle();
    ProcessEvents();

    for (int key : {-1, -2}) {
        SCOPED_TRACE(key);
        ownerKeys->fKeys.clear();
        ownerKeys->fReleases.clear();
        gEvents.clear();
        auto* dialog = new LoggingDialog(0, &owner);
        dialog->DoModeless(false);
        PF_Wnd* window = dialog->DialogWindow();
        window->OnKeyDown('x', 0, 0);
        window->OnKeyUp('x', 0, 0);
        window->OnKeyDown(key, 0, 0);  // ends the dialog
        ProcessEvents();
        ProcessEvents();
        EXPECT_EQ(ownerKeys->fKeys, std::vector<int>{int('x')});
        EXPECT_EQ(ownerKeys->fReleases, std::vector<int>{int('x')});
        const std::string ending = key == -1 ? "end -1007" : "end -1008";
        EXPECT_EQ(gEvents.at(gEvents.size() - 2), ending);
    }
}

namespace {

// A window whose handler of the pop-up's button messages logs them and, when
// asked to, deletes the pop-up there, as an owner that is done with it does.
class OwnerWindow : public PF_Wnd {
public:
    OwnerWindow() : PF_Wnd("main", PF_Rect(100, 100, 499, 399), false, 1, nullptr) {}
    void HandleMessage(PF_Message* message) override
    {
        gEvents.push_back("message " + std::to_string(message->fWhat));
        delete fDoomed;
        fDoomed = nullptr;
    }
    PF_Dialog* fDoomed = nullptr;
};

}  // namespace

// Return on a pop-up is a click on its OK: while OK is disabled nothing is
// sent, applied or closed; once enabled, Return applies and closes.
TEST_F(PF_DialogTest, ReturnLeavesAPopupAloneWhileItsOKIsDisabled)
{
    OwnerWindow window;
    window.AddLayer(new PF_LoggingLayer(400, 300));
    window.Show();
    auto* view = static_cast<QWidget*>(window.fSystemWindow);
    LoggingDialog dialog;
    dialog.DoPopup(&window, PF_Point(20, 20), false);
    ASSERT_EQ(window.PopupLayerCount(), 1);
    dialog.fDefaultButton->Enable(false);
    gEvents.clear();
    Key(view, Qt::Key_Return);
    KeyUp(view, Qt::Key_Return);
    EXPECT_EQ(window.PopupLayerCount(), 1) << "still open";
    EXPECT_TRUE(gEvents.empty());
    dialog.fDefaultButton->Enable(true);
    Key(view, Qt::Key_Return);
    KeyUp(view, Qt::Key_Return);
    EXPECT_EQ(window.PopupLayerCount(), 0);
    EXPECT_EQ(gEvents, std::vector<std::string>({"message -1007", "validate", "store"}));
    ProcessEvents();
}

// The owner may delete the pop-up when its OK or Cancel message comes: the
// key then ends there, with nothing validated, stored or closed on the dialog
// that went.
TEST_F(PF_DialogTest, APopupDeletedByItsOwnersHandlerIsLeftAloneByTheKey)
{
    const struct {
        int key;
        const char* message;
    } cases[] = {
        {Qt::Key_Return, "message -1007"},
        {Qt::Key_Escape, "message -1008"},
    };
    OwnerWindow window;
    window.AddLayer(new PF_LoggingLayer(400, 300));
    window.Show();
    auto* view = static_cast<QWidget*>(window.fSystemWindow);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        auto* dialog = new LoggingDialog;
        dialog->DoPopup(&window, PF_Point(20, 20), false);
        ASSERT_EQ(window.PopupLayerCount(), 1);
        window.fDoomed = dialog;
        gEvents.clear();
        Key(view, c.key);
        KeyUp(view, c.key);
        EXPECT_EQ(window.fDoomed, nullptr);
        EXPECT_EQ(window.PopupLayerCount(), 0);
        EXPECT_EQ(gEvents, std::vector<std::string>({c.message, "deleted"}));
    }
    ProcessEvents();
}

// Controls rebuilt take the standard buttons with them, whether the whole
// content or only the buttons go: Return and Escape then press none of the
// deleted buttons, and a pop-up still applies or closes.
TEST_F(PF_DialogTest, ButtonsTakenOutOfADialogAreNoLongerItsStandardButtons)
{
    const struct {
        const char* name;
        std::function<void(LoggingDialog&)> rebuild;
    } cases[] = {
        {"the content",
         [](LoggingDialog& dialog) {
             PF_View* content = dialog.Views().front();
             dialog.RemoveChild(content);
             delete content;
             dialog.AddChild(new PF_StaticText("Rebuilt", TEXT_LEFT, FOLLOW_LEFT | FOLLOW_TOP, nullptr));
         }},
        {"the buttons",
         [](LoggingDialog& dialog) {
             for (PF_Button* button : {dialog.fDefaultButton, dialog.fCancelButton}) {
                 button->Parent()->RemoveChild(button);
                 delete button;
             }
         }},
    };
    PF_Wnd window("main", PF_Rect(100, 100, 499, 399), false, 1, nullptr);
    window.AddLayer(new PF_LoggingLayer(400, 300));
    window.Show();
    auto* view = static_cast<QWidget*>(window.fSystemWindow);
    for (const auto& c : cases) {
        for (const int key : {Qt::Key_Return, Qt::Key_Escape}) {
            SCOPED_TRACE(std::string(c.name) + (key == Qt::Key_Return ? ", Return" : ", Escape"));
            LoggingDialog dialog;
            c.rebuild(dialog);
            EXPECT_EQ(dialog.fDefaultButton, nullptr);
            EXPECT_EQ(dialog.fCancelButton, nullptr);
            dialog.DoPopup(&window, PF_Point(20, 20), false);
            ASSERT_EQ(window.PopupLayerCount(), 1);
            gEvents.clear();
            Key(view, key);
            KeyUp(view, key);
            EXPECT_EQ(window.PopupLayerCount(), 0);
            EXPECT_EQ(gEvents, key == Qt::Key_Return ? std::vector<std::string>({"validate", "store"})
                                                      : std::vector<std::string>());
        }
    }
    ProcessEvents();
}

namespace {

// A dialog deleted while its validation is asked, as when its owner goes
// during the question the validation puts.
class DeletedWhileValidatedDialog : public LoggingDialog {
public:
    bool ValidateData() override
    {
        gEvents.push_back("validate");
        delete this;
        return true;
    }
};

// A field whose handler of a key deletes the dialog it lies in.
class DeletesItsDialogOnAKey : public PF_View {
public:
    explicit DeletesItsDialogOnAKey(PF_Dialog* dialog) : PF_View(FOLLOW_LEFT | FOLLOW_TOP), fDialog(dialog) {}
    bool AcceptsFocus() override { return true; }
    void OnKeyDown(int, unsigned int, int) override { delete fDialog; }

private:
    PF_Dialog* fDialog;
};

}  // namespace

// OK, a click outside a pop-up and a dismissal all validate first: a dialog
// gone during its validation, or during the key its field handles, is neither
// stored nor told of its end, its modal run ends as cancelled and its panel
// closes.
TEST_F(PF_DialogTest, ADialogDeletedWhileItsValidationOrKeyRunsIsLeftAlone)
{
    const std::vector<std::string> validatedAndGone {"validate", "deleted"};
    {
        auto* dialog = new DeletedWhileValidatedDialog;
        Answer(PF_ModalAnswer::Callback("dialog", [dialog](PF_ModalRun&) {
            gEvents.clear();
            PF_Message ok(PF_Dialog::kOK);
            dialog->DialogWindow()->HandleMessage(&ok);
        }));
        EXPECT_EQ(dialog->DoModal(), PF_Dialog::kCancel);
        ProcessEvents();
        EXPECT_EQ(gEvents, validatedAndGone) << "modal";
    }
    for (const int key : {int(PF_Key::Return), int(PF_Key::Escape), int('x')}) {
        auto* dialog = new LoggingDialog;
        auto* field = new DeletesItsDialogOnAKey(dialog);
        field->SetShape(20, 10);
        dialog->Views().front()->AddChild(field);
        dialog->fFocusView = field;
        Answer(PF_ModalAnswer::Callback("dialog", [dialog, key](PF_ModalRun&) {
            gEvents.clear();
            dialog->OnKeyDown(key, 0, key);
        }));
        EXPECT_EQ(dialog->DoModal(), PF_Dialog::kCancel);
        ProcessEvents();
        EXPECT_EQ(gEvents, std::vector<std::string> {"deleted"}) << "key " << key;
    }
    {
        auto* dialog = new DeletedWhileValidatedDialog;
        dialog->DoModeless(true);
        PF_Wnd* panel = dialog->DialogWindow();
        gEvents.clear();
        PF_Message ok(PF_Dialog::kOK);
        panel->BeginEvent();  // as the click on OK that sends it
        panel->HandleMessage(&ok);
        panel->EndEvent();
        ProcessEvents();
        ProcessEvents();
        EXPECT_EQ(gEvents, validatedAndGone) << "modeless";
    }
    const struct {
        const char* name;
        std::function<void(PF_Dialog*)> end;
    } popupEndings[] = {
        {"a click outside", [](PF_Dialog* dialog) { dialog->OnMouseDownOutside(PF_Point(300, 250), 1, 0, nullptr); }},
        {"a dismissal", [](PF_Dialog* dialog) { dialog->DismissDialog(); }},
    };
    PF_Wnd window("main", PF_Rect(100, 100, 499, 399), false, 1, nullptr);
    window.AddLayer(new PF_LoggingLayer(400, 300));
    window.Show();
    for (const auto& c : popupEndings) {
        SCOPED_TRACE(c.name);
        auto* dialog = new DeletedWhileValidatedDialog;
        dialog->DoPopup(&window, PF_Point(20, 20), false);
        ASSERT_EQ(window.PopupLayerCount(), 1);
        gEvents.clear();
        c.end(dialog);
        EXPECT_EQ(gEvents, validatedAndGone);
        EXPECT_EQ(window.PopupLayerCount(), 0);
    }
    ProcessEvents();
}

// A pop-up that stays open keeps its changes on Return and on a click outside
// and stays; Escape and its Cancel button close it without keeping them.
TEST_F(PF_DialogTest, APopupThatStaysOpenKeepsItsChangesUntilEscapeOrCancel)
{
    enum How { kReturn, kClickOutside, kEscape, kCancelButton };
    const struct {
        How how;
        std::vector<std::string> events;
        int popups;
    } cases[] = {
        {kReturn, {"load", "validate", "store"}, 1},
        {kClickOutside, {"load", "validate", "store"}, 1},
        {kEscape, {"load"}, 0},
        {kCancelButton, {"load"}, 0},
    };
    PF_Wnd window("main", PF_Rect(100, 100, 499, 399), false, 1, nullptr);
    window.AddLayer(new PF_LoggingLayer(400, 300));
    window.Show();
    auto* view = static_cast<QWidget*>(window.fSystemWindow);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        LoggingDialog dialog;
        gEvents.clear();
        dialog.DoPopup(&window, PF_Point(20, 20), true);
        ASSERT_EQ(window.PopupLayerCount(), 1);
        if (c.how == kReturn || c.how == kEscape) {
            const int key = c.how == kReturn ? Qt::Key_Return : Qt::Key_Escape;
            Key(view, key);
            KeyUp(view, key);
        } else if (c.how == kClickOutside) {
            Click(view, QPoint(300, 250));
        } else {
            PF_Rect cancel(0, 0, dialog.fCancelButton->Width() - 1, dialog.fCancelButton->Height() - 1);
            dialog.fCancelButton->ViewToWnd(cancel);
            Click(static_cast<QWidget*>(dialog.Window()->fSystemWindow),
                  QPoint((cancel.left + cancel.right) / 2, (cancel.top + cancel.bottom) / 2));
        }
        EXPECT_EQ(window.PopupLayerCount(), c.popups);
        EXPECT_EQ(gEvents, c.events);
        gEvents.clear();
        PF_Message cancel(PF_Dialog::kCancel);
        dialog.HandleMessage(&cancel);  // closes one left open, storing nothing
        EXPECT_EQ(window.PopupLayerCount(), 0);
        EXPECT_EQ(gEvents, std::vector<std::string>());
        ProcessEvents();
    }
}

// A dialog's floating panel hands the window below the keys the dialog has
// no use for, but keeps its own: Option-'a' presses its Apply button and
// Command-'.' its Cancel button. Without those buttons, or with other
// modifiers, the keys go on below.
TEST_F(PF_DialogTest, AFloatingDialogKeepsItsOwnShortcutsFromTheWindowBelow)
{
    using namespace PF_Modifier;
    constexpr int kApplied = 77;
    const struct {
        int key;
        unsigned int modifiers;
        bool withApply;
        std::string event;  // what the dialog or the window below it heard
        std::vector<int> keysBelow;
    } cases[] = {
        {'a', Option, true, "message 77", {}},
        {'.', Command, true, "end -1008", {}},
        {'a', Option, false, "", {'a'}},
        {'a', Option | Shift, true, "", {'a'}},
        {'.', Command | Shift, true, "", {'.'}},
    };
    OwnerWindow owner;
    auto* ownerKeys = new KeyLogLayer;
    owner.AddLayer(ownerKeys);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(1, static_cast<char>(c.key)) + " " + std::to_string(c.modifiers));
        ownerKeys->fKeys.clear();
        auto* dialog = new LoggingDialog(0, &owner);
        if (c.withApply) {
            auto* apply = new PF_Button("Apply", kApplied, 64, false, FOLLOW_LEFT | FOLLOW_TOP);
            static_cast<PF_LayoutView*>(dialog->Views().front())->AddChild(apply);
            dialog->fApplyButton = apply;
        }
        dialog->DoModeless(false);
        gEvents.clear();
        dialog->DialogWindow()->OnKeyDown(c.key, c.modifiers, c.key);
        ProcessEvents();
        const bool heard = std::find(gEvents.begin(), gEvents.end(), c.event) != gEvents.end();
        EXPECT_TRUE(c.event.empty() ? gEvents.empty() : heard) << (gEvents.empty() ? "" : gEvents.front());
        EXPECT_EQ(ownerKeys->fKeys, c.keysBelow);
        // A dialog its Cancel shortcut ended went with its window.
        const bool deleted = std::find(gEvents.begin(), gEvents.end(), "deleted") != gEvents.end();
        if (!deleted && dialog->DialogWindow())
            dialog->DismissDialog();
        ProcessEvents();
        ProcessEvents();
    }
}
