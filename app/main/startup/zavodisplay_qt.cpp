/*
 * Finds out whether a window could be shown by trying the connections themselves, with no toolkit
 * application object needed. Each check returns an empty string for success or a clause naming the
 * problem, and the entry point at the end picks the checks from the environment. A platform named
 * in QT_QPA_PLATFORM decides alone; otherwise one answering display is enough.
 */
#include "zavodisplay.h"

#include <QDir>
#include <QLibraryInfo>
#include <QStringList>

#include <xcb/xcb.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

std::string Variable(const char* name)
{
    const char* value = getenv(name);
    return value ? value : "";
}

std::string XProblem()
{
    const std::string display = Variable("DISPLAY");
    if (display.empty())
        return "DISPLAY is not set";
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool answered = xcb_connection_has_error(connection) == 0;
    // xcb_connect returns an object even when it fails, so it is released in both cases, after its
    // error has been read.
    xcb_disconnect(connection);
    return answered ? std::string() : "no X server answers at DISPLAY=" + display;
}

// The toolkit looks for its platform plug-ins in its own folder and in those
// that QT_PLUGIN_PATH adds.
bool HasWaylandPlugin()
{
    QStringList folders = QString::fromLocal8Bit(qgetenv("QT_PLUGIN_PATH")).split(':', Qt::SkipEmptyParts);
    folders.append(QLibraryInfo::path(QLibraryInfo::PluginsPath));
    for (const QString& folder : folders)
        if (!QDir(folder + "/platforms").entryList({"libqwayland*.so"}, QDir::Files).isEmpty())
            return true;
    return false;
}

bool CompositorAnswers(const std::string& display)
{
    // A name is looked up in the runtime folder: "wayland-0" with XDG_RUNTIME_DIR=/run/user/1000
    // gives /run/user/1000/wayland-0. An absolute path is used as it is. The caller has ruled out
    // an empty name.
    const std::string socketPath = display[0] == '/' ? display : Variable("XDG_RUNTIME_DIR") + "/" + display;
    sockaddr_un address {};
    // The path must leave room for its terminating zero, which the copy below includes.
    if (socketPath.size() >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return false;
    const bool connected = connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(socket);
    return connected;
}

std::string WaylandProblem()
{
    const std::string display = Variable("WAYLAND_DISPLAY");
    if (display.empty())
        return "WAYLAND_DISPLAY is not set";
    if (!HasWaylandPlugin())
        return "WAYLAND_DISPLAY is set but Qt's Wayland plug-in is missing (Debian's package qt6-wayland)";
    if (!CompositorAnswers(display))
        return "no Wayland compositor answers at WAYLAND_DISPLAY=" + display;
    return {};
}

}  // namespace

std::string ZavoDisplayProblem()
{
    const std::string platform = Variable("QT_QPA_PLATFORM");
    // A prefix test, so variants such as "wayland-egl" below count as their family.
    if (platform.rfind("xcb", 0) == 0)
        return XProblem();
    if (platform.rfind("wayland", 0) == 0)
        return WaylandProblem();
    if (!platform.empty())
        return {};  // offscreen and the like need no display
    const bool x = !Variable("DISPLAY").empty();
    const bool wayland = !Variable("WAYLAND_DISPLAY").empty();
    if (!x && !wayland)
        return "neither DISPLAY nor WAYLAND_DISPLAY is set";
    // The toolkit tries Wayland first, then X.
    const std::string onWayland = wayland ? WaylandProblem() : std::string();
    if (wayland && onWayland.empty())
        return {};
    const std::string onX = x ? XProblem() : std::string();
    if (x && onX.empty())
        return {};
    // With both variables set, both have failed here and the clauses are joined by ", and ";
    // otherwise the one that was tried is reported.
    return wayland && x ? onWayland + ", and " + onX : (wayland ? onWayland : onX);
}
