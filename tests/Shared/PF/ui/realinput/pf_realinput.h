#pragma once
// Helpers of the real-input tests: input from xdotool into an X server whose
// windows openbox manages, and waiting for its effects.
#include "pf_message.h"
#include "pf_view.h"
#include "pf_wnd.h"

#include <QElapsedTimer>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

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

// Through fork and exec rather than QProcess: Qt starts its children with a
// raw clone that ThreadSanitizer does not follow, and the sanitizer then
// loses the order of the test's own threads and reports races that are not.
inline bool Xdotool(const QStringList& arguments)
{
    std::vector<std::string> words{"xdotool"};
    for (const QString& argument : arguments)
        words.push_back(argument.toStdString());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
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
