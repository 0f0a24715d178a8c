// Test entry shared by every suite. It adopts the process locale from the
// environment, as the application does at start-up, so a run under a
// decimal-comma locale proves that number texts never follow it.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#include <dlfcn.h>

namespace {

// Mesa unloads its software driver with the last display. LeakSanitizer can
// then no longer name the library behind the driver's leaks at exit, and the
// suppression file cannot match them; ThreadSanitizer, told to leave the
// driver's calls alone, ends the process when the driver goes. Suites that
// draw with OpenGL (they link EGL) keep the driver loaded for the whole run.
void KeepTheOpenGLDriverLoaded()
{
    if (!dlopen("libEGL.so.1", RTLD_LAZY | RTLD_NOLOAD))
        return;
    dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_LAZY | RTLD_NODELETE);
}

} // namespace
#endif

int main(int argc, char** argv)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    KeepTheOpenGLDriverLoaded();
#endif
    const char* required = std::getenv("ZAVO_TEST_LOCALE");
    const char* adopted = std::setlocale(LC_ALL, "");
    if (required) {
        if (!adopted || std::strcmp(std::localeconv()->decimal_point, ",") != 0) {
            std::fprintf(stderr, "locale %s is not available with a decimal comma; run scripts/install-deps\n", required);
            return 2;
        }
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
