// A person drawing on the canvas of the real window: the X server's pointer
// presses, drags and releases over the canvas, and the current tool hears it
// in document coordinates.
#include "zavocommands.h"
#include "zavowndtest.h"

#include "scriptmanager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QOpenGLWidget>
#include <QProcess>
#include <QWindow>

#include <lua.hpp>

#include <clocale>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Notes each event as its name, the point and the vector in thousandths, rounded with floor(v *
// 1000 + 0.5): 0.1234 becomes 123. The test formats its expected lines the same way, so plain
// strings can be compared. calls is global so that C++ can fetch it by name.
const char* const kTool = R"(
ScriptName = "DrawTool"
DrawTool = {}
calls = {}
local function note(name, ev)
  calls[#calls + 1] = string.format("%s %d %d %d %d", name, ev.pt.x, ev.pt.y,
    math.floor(ev.vec.x * 1000 + 0.5), math.floor(ev.vec.y * 1000 + 0.5))
end
function DrawTool:OnMouseDown(si, ev) note("down", ev) end
function DrawTool:OnMouseMoved(si, ev) note("move", ev) end
function DrawTool:OnMouseUp(si, ev) note("up", ev) end
)";

class CanvasInputTest : public ZavoWndTest {
protected:
    std::vector<std::string> Calls()
    {
        std::vector<std::string> lines;
        lua_State* state = fScripts.State();
        lua_getglobal(state, "calls");
        // Each pass pops the line it pushed, which puts the table back on top for the next look at
        // index -1. The last pop removes the table and leaves the stack as it was.
        for (int i = 1; i <= static_cast<int>(lua_rawlen(state, -1)); ++i) {
            lua_rawgeti(state, -1, i);
            lines.emplace_back(lua_tostring(state, -1));
            lua_pop(state, 1);
        }
        lua_pop(state, 1);
        return lines;
    }
    std::unique_ptr<ToolScript> LoadTool()
    {
        // The process id keeps test processes running side by side from overwriting each other's
        // script.
        const std::string path = "/tmp/zavo_drawtool_" + std::to_string(getpid()) + ".lua";
        std::ofstream(path) << kTool;
        auto tool = fScripts.LoadToolScript(path.c_str());
        std::remove(path.c_str());
        return tool;
    }
    // A failed assertion returns from this helper only. The test is marked as failed but carries
    // on after the call.
    static void Xdotool(const QStringList& arguments)
    {
        QProcess process;
        process.start(ZAVO_XDOTOOL, arguments);
        ASSERT_TRUE(process.waitForFinished(10000));
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    }
    // Lets the toolkit work for a while.
    static void Pump(int milliseconds)
    {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < milliseconds)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // windowHandle is null until the native window exists, so both are tested. After the wait 200
    // ms more are pumped, and the state is read afresh for the result.
    static bool Exposed(QWidget* window)
    {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 10000 && !(window->windowHandle() && window->windowHandle()->isExposed()))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        Pump(200);
        return window->windowHandle() && window->windowHandle()->isExposed();
    }
    // Lets the window take what the X server sent until the tool heard the
    // release (or ten seconds went by).
    void WaitForRelease()
    {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 10000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            const std::vector<std::string> calls = Calls();
            // rfind from position 0 is a starts-with test.
            if (!calls.empty() && calls.back().rfind("up", 0) == 0)
                return;
        }
    }

    // Owns the Lua state that the tool writes to and Calls reads. The test's own tool pointer goes
    // away before this member does.
    ScriptManager fScripts;
};

}  // namespace

TEST_F(CanvasInputTest, ADragWithTheRealPointerReachesTheTool)
{
    // Lua converts numerals through the C library, so the decimal point is settled before the
    // script loads.
    std::setlocale(LC_NUMERIC, "C");
    ZavoGlobals::DisableAllOpenGL = false;
    OpenWindow();
    Send(MainCommand::kFileNew);
    const std::unique_ptr<ToolScript> tool = LoadTool();
    ASSERT_TRUE(tool);
    Layer()->ActivateTool(tool.get());
    ZavoView* view = Layer()->fViews[0];
    ASSERT_NE(view, nullptr);
    auto* window = static_cast<QWidget*>(Window()->fSystemWindow);
    window->raise();
    window->activateWindow();
    ASSERT_TRUE(Exposed(window));
    // The canvas's centre and a point up and to the right, on the screen.
    PF_Rect frame(0, 0, view->Width() - 1, view->Height() - 1);
    // Turns the frame from view into window coordinates in place; mapToGlobal then takes its
    // corner to the screen, where xdotool works.
    view->ViewToWnd(frame);
    // y grows downwards, so up is a subtraction.
    const PF_Point centre(view->Width() / 2, view->Height() / 2), end(centre.x + 90, centre.y - 60);
    const QPoint screen = window->mapToGlobal(QPoint(frame.left, frame.top));
    auto at = [&](PF_Point p) { return QStringList{QString::number(screen.x() + p.x), QString::number(screen.y() + p.y)}; };
    Xdotool(QStringList{"mousemove"} + at(centre));
    // Lets the window notice the pointer before the press. This hover must not be noted by the
    // tool, as the first call is expected to be the press.
    Pump(100);
    Xdotool(QStringList{"mousedown", "1"});
    // A stop halfway makes it a drag in two moves. Only the last move is compared, so it does not
    // matter whether this one arrives separately.
    Xdotool(QStringList{"mousemove"} + at(PF_Point(centre.x + 45, centre.y - 30)));
    Xdotool(QStringList{"mousemove"} + at(end));
    Xdotool(QStringList{"mouseup", "1"});
    // Running xdotool does not turn the event loop, so the press, moves and release are delivered
    // here.
    WaitForRelease();

    const std::vector<std::string> calls = Calls();
    // Press, move and release at least, which also keeps the size - 2 index below in range.
    ASSERT_GE(calls.size(), 3u) << Joined(calls);
    auto line = [&](const char* name, PF_Point p) {
        // The view converts the expected point itself, so the check holds at whatever zoom and
        // offset the window opened with.
        const PF_Vector2 v = view->Point2Vec(p, nullptr);
        char text[96];
        std::snprintf(text, sizeof text, "%s %d %d %d %d", name, p.x, p.y, static_cast<int>(std::floor(v.x * 1000 + 0.5)),
                      static_cast<int>(std::floor(v.y * 1000 + 0.5)));
        return std::string(text);
    };
    EXPECT_EQ(calls.front(), line("down", centre));
    EXPECT_EQ(calls.back(), line("up", end));
    EXPECT_EQ(calls[calls.size() - 2], line("move", end));
}
