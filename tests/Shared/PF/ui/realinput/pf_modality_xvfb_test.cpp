// Real input during a modal run (X server plus openbox, input from xdotool):
// the modal window and a floating panel take clicks, the window under the
// modal one does not.
#include "pf_layer.h"
#include "pf_qtapplication_fixture.h"
#include "pf_realinput.h"

#include <QPointer>

#include <string>

namespace {

PF_Wnd* WindowWithCounter(unsigned kind, PF_Wnd* parent, PF_Rect frame, int* presses)
{
    auto* window = new PF_Wnd("w", frame, false, kind, parent);
    const int width = frame.right - frame.left + 1, height = frame.bottom - frame.top + 1;
    auto* layer = new PF_Layer(15);
    layer->SetShape(width, height);
    layer->AddChild(new PressView(width, height, presses));
    window->AddLayer(layer);
    return window;
}

class PF_ModalityXvfbTest : public PF_QtApplicationTest {};

TEST_F(PF_ModalityXvfbTest, DuringAModalRunTheModalWindowAndPanelsTakeClicksTheMainWindowNot)
{
    int mainPresses = 0, panelPresses = 0, dialogPresses = 0;
    PF_Wnd* main = WindowWithCounter(0, nullptr, PF_Rect(50, 50, 449, 349), &mainPresses);
    PF_Wnd* panel = WindowWithCounter(6, main, PF_Rect(600, 50, 799, 249), &panelPresses);
    main->Show();
    panel->Show();
    ASSERT_TRUE(WaitFor([&] { return Exposed(Content(main)) && Exposed(Content(panel)); }));
    PF_Wnd* dialog = WindowWithCounter(2, main, PF_Rect(100, 500, 299, 599), &dialogPresses);
    bool ran = false;
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
        ran = true;
        EXPECT_TRUE(WaitFor([&] { return Exposed(Content(dialog)); }));
        EXPECT_TRUE(ClickAt(Content(dialog)->mapToGlobal(QPoint(50, 50))));
        EXPECT_TRUE(WaitFor([&] { return dialogPresses == 1; })) << "the modal window takes clicks";
        EXPECT_TRUE(ClickAt(Content(panel)->mapToGlobal(QPoint(50, 50))));
        EXPECT_TRUE(WaitFor([&] { return panelPresses == 1; })) << "a floating panel stays live";
        EXPECT_TRUE(ClickAt(Content(main)->mapToGlobal(QPoint(50, 50))));
        // Input arrives in order: once a later click has reached the dialog,
        // the one on the main window has been dealt with.
        EXPECT_TRUE(ClickAt(Content(dialog)->mapToGlobal(QPoint(60, 60))));
        EXPECT_TRUE(WaitFor([&] { return dialogPresses == 2; }));
        EXPECT_EQ(mainPresses, 0) << "the window under the modal run is blocked";
        run.fEnd(-1007);
    }));
    EXPECT_EQ(dialog->DoModal(), -1007);
    EXPECT_TRUE(ran);
    ASSERT_TRUE(ClickAt(Content(main)->mapToGlobal(QPoint(60, 60))));
    EXPECT_TRUE(WaitFor([&] { return mainPresses == 1; })) << "after the run the main window takes clicks again";
    main->CloseWhenIdle();
}

// A click on the owner makes the window manager raise it; the modal window,
// a dialog or a borderless one, must stay over it, or nothing would take input.
TEST_F(PF_ModalityXvfbTest, AModalWindowStaysAboveItsOwnerWhenTheOwnerIsClicked)
{
    for (const unsigned kind : {2u, 4u}) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        int mainPresses = 0, modalPresses = 0;
        PF_Wnd* main = WindowWithCounter(0, nullptr, PF_Rect(50, 50, 649, 549), &mainPresses);
        main->Show();
        ASSERT_TRUE(WaitFor([&] { return Exposed(Content(main)); }));
        PF_Wnd* modal = WindowWithCounter(kind, main, PF_Rect(150, 150, 349, 299), &modalPresses);
        Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
            EXPECT_TRUE(WaitFor([&] { return Exposed(Content(modal)); }));
            const QPoint inside = Content(modal)->mapToGlobal(QPoint(100, 75));
            EXPECT_TRUE(ClickAt(Content(main)->mapToGlobal(QPoint(550, 450))));
            // Only the window on top at that point can take the click.
            EXPECT_TRUE(ClickAt(inside));
            EXPECT_TRUE(WaitFor([&] { return modalPresses == 1; })) << "the modal window is still on top";
            EXPECT_EQ(mainPresses, 0);
            run.fEnd(-1007);
        }));
        EXPECT_EQ(modal->DoModal(), -1007);
        const QPointer<QWidget> owner = Content(main);
        main->CloseWhenIdle();
        EXPECT_TRUE(WaitFor([&] { return !owner || !owner->isVisible(); }));
    }
}

}  // namespace
