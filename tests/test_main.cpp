// Test entry shared by every suite. It adopts the process locale from the
// environment, as the application does at start-up, so a run under a
// decimal-comma locale proves that number texts never follow it.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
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
