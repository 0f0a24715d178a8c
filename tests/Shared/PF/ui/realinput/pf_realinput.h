#pragma once
// Helpers of the real-input tests: input from xdotool into an X server whose
// windows openbox manages, and waiting for its effects.
#include "pf_message.h"
#include "pf_view.h"
#include "pf_wnd.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include <functional>

// Runs the loop until the condition holds; false after twenty seconds, ample
// for a window manager and a busy machine.
inline bool WaitFor(const std::function<bool()>& condition)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!condition()) {
        if (elapsed.elapsed() > 20000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return true;
}

inline bool Xdotool(const QStringList& arguments)
{
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

// A click of the first button at a point of the whole screen.
inline bool ClickAt(QPoint global)
{
    return Xdotool({"mousemove", "--sync", QString::number(global.x()), QString::number(global.y())}) &&
           Xdotool({"click", "1"});
}

// A view that counts the presses it gets.
class PressView : public PF_View {
public:
    PressView(int width, int height, int* presses) : fPresses(presses) { SetShapeEventless(width, height); }
    void OnMouseDown(PF_Point, int, unsigned int, PF_Message*) override { ++*fPresses; }
    int* fPresses;
};

inline QWidget* Content(PF_Wnd* window)
{
    return static_cast<QWidget*>(window->fSystemWindow);
}

inline bool Exposed(QWidget* widget)
{
    return widget->isVisible() && widget->windowHandle() && widget->windowHandle()->isExposed();
}
