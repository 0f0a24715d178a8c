// The program's application under a real X server, with input from xdotool.
#include "pf_cocoaapplication_qt.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QProcess>
#include <QStringList>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

// Counts the moves made with the button held. The first keeps the loop busy,
// as a slow redraw does, so that the others queue up behind it.
class BusyPad : public QWidget {
public:
    int fMoves = 0;

protected:
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!(event->buttons() & Qt::LeftButton))
            return;
        if (fMoves++ == 0)
            QThread::msleep(300);
    }
};

template <typename Done>
bool RunUntil(Done done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 10000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

} // namespace

TEST(PF_CocoaApplicationXvfbTest, EveryPointerMoveOfADragReachesABusyWindow)
{
    int argc = 1;
    char program[] = "zavo";
    char* argv[] = {program, nullptr};
    PF_CocoaApplication application(argc, argv);
    BusyPad pad;
    pad.setGeometry(100, 100, 400, 300);
    pad.show();
    ASSERT_TRUE(RunUntil([&] { return pad.windowHandle() && pad.windowHandle()->isExposed(); }));

    constexpr int kMoves = 20;
    QStringList commands{"mousemove", "150", "150", "mousedown", "1"};
    for (int i = 1; i <= kMoves; ++i)
        commands << "mousemove" << QString::number(150 + 10 * i) << "200";
    commands << "mouseup" << "1";
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), commands);
    ASSERT_TRUE(RunUntil([&] { return xdotool.state() == QProcess::NotRunning && pad.fMoves >= kMoves; }))
        << pad.fMoves << " moves";
    EXPECT_EQ(pad.fMoves, kMoves);
}
