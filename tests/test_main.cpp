// Test entry shared by every suite. It adopts the process locale from the
// environment, as the application does at start-up, so a run under a
// decimal-comma locale proves that number texts never follow it.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include <gtest/gtest.h>
#include <unistd.h>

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

namespace {

// Every suite runs twice at once (as single tests and whole under a
// decimal-comma locale), so a fixed name under the shared temporary folder
// would be written by both runs. Each process gets a folder of its own.
class PrivateTempDir {
public:
    PrivateTempDir()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/zavo-test-XXXXXX";
        if (mkdtemp(pattern.data())) {
            fPath = pattern;
            setenv("TEST_TMPDIR", (fPath + "/").c_str(), 1);
        }
    }
    ~PrivateTempDir()
    {
        std::error_code ignored;
        if (!fPath.empty())
            std::filesystem::remove_all(fPath, ignored);
    }

private:
    std::string fPath;
};

} // namespace

int main(int argc, char** argv)
{
    const PrivateTempDir tempDir;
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
