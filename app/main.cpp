#include "zavoentry.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#include <dlfcn.h>

namespace {

// Mesa unloads its software driver with the last display. LeakSanitizer can
// then no longer name the library behind the driver's leaks at exit, and the
// suppression file cannot match them; ThreadSanitizer, told to leave the
// driver's calls alone, ends the process when the driver goes. A sanitized
// program keeps the driver loaded for its whole run, as the test suites do.
void KeepTheOpenGLDriverLoaded()
{
    dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_LAZY | RTLD_NODELETE);
}

}  // namespace
#endif

int main(int argc, char** argv)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    KeepTheOpenGLDriverLoaded();
#endif
    return ZavoEntry(argc, argv);
}
