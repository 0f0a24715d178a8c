// Real input during a modal run (X server plus openbox, input from xdotool):
// the modal window and a floating panel take clicks, the window under the
// modal one does not.
#include "pf_layer.h"
#include "pf_qtapplication_fixture.h"
#include "pf_realinput.h"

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

}  // namespace
