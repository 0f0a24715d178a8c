// Bringing the application to the front on show (X server plus openbox):
// a window that asks for it takes the keyboard from another program's window.
#include "pf_qtapplication_fixture.h"
#include "pf_realinput.h"
#include "pf_wnd.h"

#include <QApplication>
#include <QProcess>

namespace {

class PF_ActivationXvfbTest : public PF_QtApplicationTest {};

// The window was the user's before; they went on in another program, and the
// window shows again.
TEST_F(PF_ActivationXvfbTest, AWindowShownWithAppActivationTakesTheKeyboardFromAnotherProgram)
{
    auto* window = new PF_Wnd("front", PF_Rect(50, 50, 249, 149), false, 0, nullptr);
    window->Show();
    ASSERT_TRUE(WaitFor([&] { return Content(window)->isActiveWindow(); }));

    QProcess other;
    other.start("xmessage", {"-title", "zavo-other-program", "-geometry", "+100+80", "another program"});
    ASSERT_TRUE(other.waitForStarted(5000));
    ASSERT_TRUE(Xdotool({"search", "--sync", "--name", "zavo-other-program", "windowactivate", "--sync"}));
    ASSERT_TRUE(WaitFor([] { return QApplication::activeWindow() == nullptr; }));

    window->fActivateAppOnShow = true;
    window->Show();
    EXPECT_TRUE(WaitFor([&] { return Content(window)->isActiveWindow(); }))
        << "the window comes over the other program's and takes the keyboard";
    EXPECT_TRUE(window->IsKeyWindow());
    window->CloseWhenIdle();
    other.kill();
    other.waitForFinished(5000);
}

}  // namespace
