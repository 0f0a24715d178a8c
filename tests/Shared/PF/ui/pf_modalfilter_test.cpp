// The framework's own modality: during a modal run only the modal window,
// what stands on it, floating panels and pop-up windows take input.
#include "pf_modalfilter_qt.h"

#include "pf_layer.h"
#include "pf_message.h"
#include "pf_qtapplication_fixture.h"
#include "pf_view.h"
#include "pf_wnd.h"

#include <QLineEdit>
#include <QPointingDevice>
#include <QTouchEvent>
#include <QWidget>

#include <string>
#include <vector>

namespace {

// A view that counts the presses it gets.
class PressView : public PF_View {
public:
    // The view has the size of the window's content, so a click at (10, 10) is sure to land on it.
    explicit PressView(int* presses) : fPresses(presses) { SetShapeEventless(100, 60); }
    void OnMouseDown(PF_Point, int, unsigned int, PF_Message*) override { ++*fPresses; }
    // Points to a counter in the test, which can thus read and reset the count without reaching
    // into the window.
    int* fPresses;
};

// A view that writes down the touch frames it gets: "touch" or "cancelled".
class TouchView : public PF_View {
public:
    explicit TouchView(std::vector<std::string>* frames) : fFrames(frames) { SetShapeEventless(100, 60); }
    // Touch frames arrive as input device messages. Everything else goes on to the base class, so
    // that the view otherwise behaves as usual.
    void HandleMessage(PF_Message* message) override
    {
        if (message->fWhat != PF_MessageId::kInputDeviceEvent)
            return PF_View::HandleMessage(message);
        fFrames->push_back(message->GetBool("TouchCancelled") ? "cancelled" : "touch");
    }
    std::vector<std::string>* fFrames;
};

// Builds a window around one view that fills it. The rectangle's far edges are inclusive: x to x +
// 99 makes 100 pixels, matching the layer's 100 by 60. The tests place their windows 100 or more
// apart, so none covers another.
PF_Wnd* WindowWith(unsigned kind, PF_Wnd* parent, int x, PF_View* view)
{
    auto* window = new PF_Wnd("w", PF_Rect(x, 0, x + 99, 59), false, kind, parent);
    auto* layer = new PF_Layer(15);
    layer->SetShape(100, 60);
    layer->AddChild(view);
    window->AddLayer(layer);
    return window;
}

PF_Wnd* WindowWithCounter(unsigned kind, PF_Wnd* parent, int x, int* presses)
{
    return WindowWith(kind, parent, x, new PressView(presses));
}

// The framework window keeps its toolkit widget as its system window; input has to be sent to that
// widget to take the same way as a user's.
QWidget* Content(PF_Wnd* window)
{
    return static_cast<QWidget*>(window->fSystemWindow);
}

class PF_ModalFilterTest : public PF_QtApplicationTest {};

// Clicks every window from inside the run's own loop, then again inside a second run nested in the
// first, and once more after each has ended. Access must shrink to the innermost run and come back
// step by step.
TEST_F(PF_ModalFilterTest, DuringAModalRunOnlyTheModalWindowPanelsAndPopupsTakeInput)
{
    int mainPresses = 0, panelPresses = 0, dialogPresses = 0, popupPresses = 0, nestedPresses = 0;
    PF_Wnd* main = WindowWithCounter(0, nullptr, 0, &mainPresses);
    PF_Wnd* panel = WindowWithCounter(6, nullptr, 100, &panelPresses);
    PF_Wnd* dialog = WindowWithCounter(2, main, 200, &dialogPresses);
    main->Show();
    panel->Show();
    QWidget holder;  // a toolkit window that is no framework window
    auto* field = new QLineEdit(&holder);
    holder.show();

    struct Case {
        const char* name;
        QWidget* target;
        int* presses;
        int expected;
    };
    // The count is reset before each click, so an expected 0 or 1 speaks of that click alone and
    // not of earlier rounds.
    auto clickEach = [&](const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            *c.presses = 0;
            Click(c.target, QPoint(10, 10));
            EXPECT_EQ(*c.presses, c.expected);
        }
    };
    // The answer is queued before DoModal starts the run, and the callback then works while the
    // loop is open. The code given to fEnd is what DoModal returns, here -1007.
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& outer) {
        // A pop-up window of the main window, and a second modal run on top.
        PF_Wnd* popup = WindowWithCounter(5, main, 300, &popupPresses);
        popup->Show();
        clickEach({{"main window", Content(main), &mainPresses, 0},
                   {"floating panel", Content(panel), &panelPresses, 1},
                   {"modal window", Content(dialog), &dialogPresses, 1},
                   {"pop-up window", Content(popup), &popupPresses, 1}});
        // The field's window belongs to the toolkit alone, so the modal run does not hold its keys
        // back.
        Key(field, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        EXPECT_EQ(field->text(), QStringLiteral("a")) << "toolkit windows keep their own input";
        PF_Wnd* nested = WindowWithCounter(3, dialog, 400, &nestedPresses);
        // Must be queued before the nested DoModal, since a run that finds no answer counts as a
        // failure.
        Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& inner) {
            clickEach({{"outer modal window", Content(dialog), &dialogPresses, 0},
                       {"inner modal window", Content(nested), &nestedPresses, 1},
                       {"floating panel", Content(panel), &panelPresses, 1}});
            inner.fEnd(-1008);
        }));
        EXPECT_EQ(nested->DoModal(), -1008);
        // With the inner run over, the outer dialog is the innermost again and its click counts
        // once more.
        clickEach({{"outer modal window again", Content(dialog), &dialogPresses, 1}});
        popup->CloseWhenIdle();
        outer.fEnd(-1007);
    }));
    EXPECT_EQ(dialog->DoModal(), -1007);
    clickEach({{"main window after the run", Content(main), &mainPresses, 1}});
    EXPECT_TRUE(PFi_ModalFilter::Allows(Content(main)));
    panel->CloseWhenIdle();
    main->CloseWhenIdle();
}

// Fingers are refused as presses are: under a run a window behind it gets no
// touch, and the fingers it took before the run that leave under it come to it
// as cancelled, so that its gesture ends without acting.
TEST_F(PF_ModalFilterTest, DuringAModalRunTouchesReachOnlyTheWindowsThatTakeInput)
{
    std::vector<std::string> mainFrames, dialogFrames;
    PF_Wnd* main = WindowWith(0, nullptr, 0, new TouchView(&mainFrames));
    PF_Wnd* dialog = WindowWith(2, main, 200, new TouchView(&dialogFrames));
    main->Show();
    // A touch screen made up for the test; each event below carries one finger of it with the id
    // 1, so that press, update and release belong to the same touch.
    const QPointingDevice screen("screen", 31, QInputDevice::DeviceType::TouchScreen,
                                 QPointingDevice::PointerType::Finger, QInputDevice::Capability::Position, 5, 0);
    const auto touch = [&screen](PF_Wnd* window, QEvent::Type type, QEventPoint::State state) {
        const QList<QEventPoint> points = {QEventPoint(1, state, QPointF(10, 10), QPointF(10, 10))};
        QTouchEvent event(type, &screen, Qt::NoModifier, points);
        QCoreApplication::sendEvent(Content(window), &event);
    };
    // The finger goes down before the run, so the main window has a gesture open when the dialog
    // starts.
    touch(main, QEvent::TouchBegin, QEventPoint::State::Pressed);
    ASSERT_EQ(mainFrames, std::vector<std::string>{"touch"});
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
        // Update, release and a new press on the main window together add a single entry,
        // "cancelled". The new press leaves no trace, while the same press on the dialog arrives
        // as an ordinary touch.
        touch(main, QEvent::TouchUpdate, QEventPoint::State::Updated);
        touch(main, QEvent::TouchEnd, QEventPoint::State::Released);
        touch(main, QEvent::TouchBegin, QEventPoint::State::Pressed);
        touch(dialog, QEvent::TouchBegin, QEventPoint::State::Pressed);
        EXPECT_EQ(mainFrames, (std::vector<std::string>{"touch", "cancelled"}));
        EXPECT_EQ(dialogFrames, std::vector<std::string>{"touch"});
        run.fEnd(-1007);
    }));
    EXPECT_EQ(dialog->DoModal(), -1007);
    // A new press after the run must come through as a plain touch, which shows that the cancelled
    // gesture left nothing blocked.
    touch(main, QEvent::TouchBegin, QEventPoint::State::Pressed);
    EXPECT_EQ(mainFrames.back(), "touch") << "after the run";
    main->CloseWhenIdle();
}

}  // namespace
