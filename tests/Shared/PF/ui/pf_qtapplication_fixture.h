#pragma once
// The GUI test harness: a widget application on the offscreen platform for one
// test, in a scratch home, with the toolkit's own (not the desktop's) file
// dialogs, and the seams the framework keeps empty in production filled:
// - every modal run (alerts, file panels, dialogs) takes its answer from a
//   queue the test fills; a run without an answer fails the test at once and
//   is cancelled, so nothing hangs; a start-up splash, which shows unasked,
//   stays away unless a test lets it show (PF_ModalAnswers::LetSplashShow);
// - the framework clock stands still until the test moves it;
// - beeps are counted;
// - windows start on the factory background (207, 207, 207), whatever an
//   earlier test made of the interface colours.
// Input goes into a widget as the toolkit's own events; pixels come back as
// a, r, g, b.
#include "pf_clock.h"
#include "pf_colorops.h"
#include "pf_modalanswers.h"
#include "pf_ui_fixture.h"

#include <QApplication>
#include <QFileDialog>
#include <QPoint>

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

class PF_Menu;
class PF_ProgressDialog;
class QWidget;

// One pixel as the framework stores it.
struct PF_TestPixel {
    uint8_t a = 0, r = 0, g = 0, b = 0;
    bool operator==(const PF_TestPixel&) const = default;
};
std::ostream& operator<<(std::ostream& out, const PF_TestPixel& pixel);

class PF_QtApplicationTest : public PF_UiFolderTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Queues the answer for the next modal run.
    static void Answer(PF_ModalAnswer answer);
    // Hands the next file panel of `kind` ("open", "save", "folder") to `answer`
    // inside its loop; the answer accepts or rejects it.
    static void AnswerNextPanel(const char* kind, std::function<void(QFileDialog*)> answer);

    // Moves the framework clock forward and lets the loop run what became due.
    void Advance(double seconds);
    // Chooses item `index` of the shown `menu` as a person does: once the
    // opening release has passed, a press and release over it, and its blink
    // let run; the menu has gone then.
    void ChooseShownMenuItem(PF_Menu* menu, int index);
    static int BeepCount();

    // The toolkit's own input, sent to `widget` at a point in its coordinates.
    static void Press(QWidget* widget, QPoint where, Qt::MouseButton button = Qt::LeftButton,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    static void Release(QWidget* widget, QPoint where, Qt::MouseButton button = Qt::LeftButton,
                        Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    static void Move(QWidget* widget, QPoint where, Qt::MouseButtons buttons = Qt::NoButton);
    static void Click(QWidget* widget, QPoint where, Qt::MouseButton button = Qt::LeftButton,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    static void Key(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                    const QString& text = QString(), bool autoRepeat = false);
    static void KeyUp(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                      const QString& text = QString(), bool autoRepeat = false);

    // The widget's pixel at a point in its coordinates, as rendered now.
    static PF_TestPixel PixelAt(QWidget* widget, int x, int y);
    // Runs every event waiting now (posted events included), without waiting.
    static void ProcessEvents();
    // The progress dialog on screen; null for none.
    static PF_ProgressDialog* ShownProgressDialog();
    // The message of the progress dialog `run` shows while the main loop waits
    // for its work; empty when no dialog showed or the loop was not served.
    static std::string ProgressMessageDuring(const std::function<void()>& run);

    PF_ManualClock fClock;
    int fArgc = 1;
    char fName[16] = "pf_ui_tests";
    char* fArgv[2] = {fName, nullptr};
    std::unique_ptr<QApplication> fApplication;

private:
    PF_ClockSource* fPreviousClock = nullptr;
    rgb_color fPreviousBackground {};
};
