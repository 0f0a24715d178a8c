// Every test of this suite runs on the offscreen platform: set before any
// toolkit object exists.
#include <cstdlib>

namespace {

const bool kOffscreen = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return true;
}();

}  // namespace
