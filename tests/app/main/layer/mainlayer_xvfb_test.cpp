// The main layer on an X server with real input: a frame typed into the frame
// field moves the current frame, Ctrl+A there selects the field's text, and
// the play button plays in real time.
#include "realinput.h"
#include "zavocommands.h"
#include "zavowndtest.h"

#include "pf_button.h"
#include "pf_clock.h"
#include "pf_textcontrol.h"

#include <QWidget>

#include <cstdlib>
#include <string>

namespace {

using real_input::HasXdotool;
using real_input::RunUntil;

// The screen point at the middle of a control of the main layer.
QPoint ScreenCentre(QWidget* window, const PF_View* view)
{
    const PF_Rect r = view->LayerFrame();
    return window->mapToGlobal(QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
}

void ClickAt(QPoint where)
{
    const std::string command = "xdotool mousemove --sync " + std::to_string(where.x()) + " " +
                                std::to_string(where.y()) + " click 1";
    ASSERT_EQ(system(command.c_str()), 0);
}

}  // namespace

TEST_F(ZavoWndTest, TheFrameFieldAndThePlayButtonMoveTheCurrentFrame)
{
    if (!HasXdotool())
        GTEST_SKIP() << "needs xdotool";
    OpenWindow();
    Send(MainCommand::kFileNew);
    ZavoDoc* doc = Window()->CurrentDocument();
    auto* widget = static_cast<QWidget*>(Window()->fSystemWindow);
    widget->raise();
    widget->activateWindow();
    RunUntil(nullptr, 200);

    ClickAt(ScreenCentre(widget, Layer()->fFrameField));
    RunUntil(nullptr, 200);
    // The digits go after what the field shows ("0" reads as nothing more).
    ASSERT_EQ(system("xdotool type 24"), 0);
    ASSERT_EQ(system("xdotool key Return"), 0);
    EXPECT_TRUE(RunUntil([doc] { return doc->CurrentFrame() == 24; }, 5000)) << doc->CurrentFrame();

    // Ctrl+A in the field selects its text, as in any text field: the field
    // keeps the focus and what is typed next replaces the frame. The canvas
    // then shows the frame the field names. The canvas had the focus before.
    ClickAt(ScreenCentre(widget, Layer()->fViews[0]));
    RunUntil(nullptr, 200);
    ClickAt(ScreenCentre(widget, Layer()->fFrameField));
    RunUntil(nullptr, 200);
    ASSERT_EQ(system("xdotool key ctrl+a"), 0);
    EXPECT_TRUE(RunUntil([this] { return gFocusedTextControl == Layer()->fFrameField; }, 1000));
    ASSERT_EQ(system("xdotool type 12"), 0);
    ASSERT_EQ(system("xdotool key Return"), 0);
    EXPECT_TRUE(RunUntil([doc] { return doc->CurrentFrame() == 12; }, 5000)) << doc->CurrentFrame();
    EXPECT_STREQ(Layer()->fFrameField->Value(), "12");

    // Playback on the real clock: with frame skipping a second plays about
    // 24 frames whatever the drawing costs.
    ZavoGlobals::FrameSkipping = true;
    PF_ClockSource* harness = PF_SetClockSource(nullptr);
    ClickAt(ScreenCentre(widget, Layer()->fPlayButtons[MainLayer::kPlayButton]));
    EXPECT_TRUE(RunUntil([this] { return Layer()->fPlaying; }, 3000));

    RunUntil(nullptr, 1000);
    ASSERT_EQ(system("xdotool click 1"), 0);  // the pointer is still on the button
    EXPECT_TRUE(RunUntil([this] { return !Layer()->fPlaying; }, 3000));
    PF_SetClockSource(harness);
    EXPECT_GE(doc->CurrentFrame(), 24 + 12);
    EXPECT_LE(doc->CurrentFrame(), 24 + 48);
}
