// The developer's script runner, run as a program.
#include "scripttestsupport.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

class ZavoLuaTestTest : public ScriptTest {
protected:
    // Runs the program; its exit status, and its standard output and error.
    int RunProgram(const std::string& arguments, std::string* out, std::string* err)
    {
        // popen gives one pipe, used for standard output; standard error goes to a file so that
        // the two can be checked apart. Arguments pass through the shell, so callers quote their
        // paths.
        const std::string errFile = fFolder + "/stderr";
        FILE* raw = popen((std::string(ZAVO_LUATEST) + " " + arguments + " 2>'" + errFile + "'").c_str(), "r");
        out->clear();
        char block[512];
        while (std::fgets(block, sizeof(block), raw))
            *out += block;
        // Waits for the program to end, so the error file is complete before it is read.
        const int status = pclose(raw);
        FILE* file = std::fopen(errFile.c_str(), "r");
        err->clear();
        while (file && std::fgets(block, sizeof(block), file))
            *err += block;
        if (file)
            std::fclose(file);
        // An exit code exists just for a normal exit; -1 matches none of the codes expected below.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

}  // namespace

TEST_F(ZavoLuaTestTest, PrintsToStandardOutputAndFailsOnScriptErrors)
{
    std::string out, err;
    // Halves round away from zero: -2.5 gives -3.
    EXPECT_EQ(RunProgram("'" + Write("ok.lua", "print('a', 2)  print(PF.Round(-2.5))") + "'", &out, &err), 0);
    EXPECT_EQ(out, "a\t2\n-3\n");
    EXPECT_EQ(err, "");
    const std::string broken = Write("broken.lua", "print('before')\nerror('stop here')");
    EXPECT_EQ(RunProgram("'" + broken + "'", &out, &err), 1);
    EXPECT_EQ(out, "before\n");
    EXPECT_EQ(err, broken + ":2: stop here\n");
    EXPECT_EQ(RunProgram("'" + fFolder + "/missing.lua'", &out, &err), 1);
    EXPECT_NE(err.find("cannot open"), std::string::npos);
    // Without a script the status is 2, distinct from the 1 of a script that fails or cannot be
    // opened.
    EXPECT_EQ(RunProgram("", &out, &err), 2);
}

// A member reached inside an object the script deleted ends the script with
// an error, not the program.
TEST_F(ZavoLuaTestTest, AMemberOfADeletedObjectIsAScriptError)
{
    std::string out, err;
    // `m` points into `b`, so deleting `b` must also invalidate `m`, though the script never
    // deleted `m` itself.
    const std::string script = Write("member.lua", "local b = PF.BBox:new()\nlocal m = b.fMin\nb:delete()\nm.x = 1\n");
    EXPECT_EQ(RunProgram("'" + script + "'", &out, &err), 1);
    EXPECT_EQ(err, "error in function 'set x'.\n     argument #1 is 'deleted object'; 'PF_Vector3' expected.\n\n");
}
