// Real input on an X server for the main window's tests: xdotool's presence and
// a real-time wait on the event loop.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdlib>
#include <functional>

namespace real_input {

inline bool HasXdotool()
{
    return std::system("command -v xdotool >/dev/null 2>&1") == 0;
}

// Runs the loop in real time until `done` answers true or the time is up.
inline bool RunUntil(const std::function<bool()>& done, int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (done && done())
            return true;
    }
    return done && done();
}

}  // namespace real_input
