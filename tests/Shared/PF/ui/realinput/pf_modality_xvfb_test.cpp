// Real input during a modal run (X server plus openbox, input from xdotool):
// the modal window and a floating panel take clicks, the window under the
// modal one does not, and a press that ran the modal window gets its release.
#include "pf_layer.h"
#include "pf_qtapplication_fixture.h"
#include "pf_realinput.h"

#include <QGuiApplication>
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

namespace {

// Runs a modal window from its press, as code that shows a message box
// mid-press does; counts the presses and releases it gets.
class ModalOnPressView : public PF_View {
public:
    ModalOnPressView(int width, int height, std::function<void()> modal) : fModal(std::move(modal))
    {
        SetShapeEventless(width, height);
    }
    void OnMouseDown(PF_Point, int, unsigned int, PF_Message*) override
    {
        if (++fPresses == 1)
            fModal();
    }
    void OnMouseUp(PF_Point, int, unsigned int, PF_Message*) override { ++fReleases; }
    std::function<void()> fModal;
    int fPresses = 0, fReleases = 0;
};

}  // namespace

TEST_F(PF_ModalityXvfbTest, APressThatRunsAModalWindowIsNotLeftHeldByTheReleaseDuringTheRun)
{
    PF_Wnd* main = new PF_Wnd("w", PF_Rect(50, 50, 449, 349), false, 0, nullptr);
    PF_Wnd* dialog = nullptr;
    bool ran = false;
    auto* view = new ModalOnPressView(400, 300, [&] {
        dialog = new PF_Wnd("d", PF_Rect(100, 500, 299, 599), false, 2, main);
        dialog->DoModal();
        ran = true;
    });
    auto* layer = new PF_Layer(15);
    layer->SetShape(400, 300);
    layer->AddChild(view);
    main->AddLayer(layer);
    main->Show();
    ASSERT_TRUE(WaitFor([&] { return Exposed(Content(main)); }));
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
        EXPECT_TRUE(WaitFor([&] { return Exposed(Content(dialog)); }));
        EXPECT_TRUE(Xdotool({"mouseup", "1"}));
        EXPECT_TRUE(WaitFor([] { return QGuiApplication::mouseButtons() == Qt::NoButton; }));
        run.fEnd(-1007);
    }));
    const QPoint at = Content(main)->mapToGlobal(QPoint(50, 50));
    ASSERT_TRUE(Xdotool({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())}));
    ASSERT_TRUE(Xdotool({"mousedown", "1"}));
    ASSERT_TRUE(WaitFor([&] { return ran; }));
    EXPECT_TRUE(WaitFor([&] { return view->fReleases == 1; })) << "the release made during the run";
    EXPECT_FALSE(main->AnyButtonHeld());
    EXPECT_FALSE(view->IsMouseButtonHeld());
    ASSERT_TRUE(ClickAt(at + QPoint(10, 10)));
    EXPECT_TRUE(WaitFor([&] { return view->fPresses == 2 && view->fReleases == 2; })) << "a later click";
    main->CloseWhenIdle();
}
