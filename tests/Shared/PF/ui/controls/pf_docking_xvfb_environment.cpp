// This suite runs on a real X server (Xvfb): the toolkit's X11 platform.
#include <cstdlib>

namespace {

const bool kX11 = [] {
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    return true;
}();

}  // namespace
