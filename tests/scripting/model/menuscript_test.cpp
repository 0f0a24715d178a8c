// A menu script run by the developer's script runner on the sample document.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

TEST(MenuScript, WalksSelectsRenamesKeysDuplicatesAndUndoes)
{
    // The single quotes keep paths with spaces whole in the shell, and 2>&1 joins error text to
    // the captured output.
    const std::string command = std::string(ZAVO_LUATEST) + " '" ZAVO_SOURCE_DIR "/resources/samples/sample.zavoproj' '"
                                ZAVO_SOURCE_DIR "/tests/fixtures/scripting/menuscript.lua' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char block[512];
    while (std::fgets(block, sizeof block, pipe))
        output += block;
    const int status = pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    // The match is exact, so one extra line on either stream fails the test even when the exit
    // status is 0.
    EXPECT_EQ(output, "menu script done\n");
}
