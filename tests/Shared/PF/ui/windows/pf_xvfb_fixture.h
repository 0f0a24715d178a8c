#pragma once
// Tests in a real X server (Xvfb): the GUI harness plus waiting for what the
// server delivers and real input from xdotool.
#include "pf_qtapplication_fixture.h"
#include "pf_wnd.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

class PF_XvfbTest : public PF_QtApplicationTest {
protected:
    // Runs the loop until `done` holds; false when ten seconds pass first.
    template <typename Done>
    static bool WaitFor(Done done)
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

    // Shows the window at `at` (screen coordinates) and waits until the
    // server has it on the screen there.
    static void ShowAt(PF_Wnd& window, QPoint at)
    {
        window.Show();
        auto* content = static_cast<QWidget*>(window.fSystemWindow);
        content->move(at);
        EXPECT_TRUE(WaitFor([&] {
            return content->windowHandle() && content->windowHandle()->isExposed() && content->pos() == at;
        }));
    }

    // Starts xdotool with these commands; the loop keeps running meanwhile,
    // as the input may start drags this process has to answer.
    std::unique_ptr<QProcess> Xdotool(const QStringList& commands)
    {
        auto process = std::make_unique<QProcess>();
        process->start(QStringLiteral("xdotool"), commands);
        process->waitForStarted();
        return process;
    }
};
