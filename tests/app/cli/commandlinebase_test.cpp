/*
 * Checks how CommandLineBase writes errors and progress, keeps its log, reads the common switches
 * and turns a result code into an exit status. Each case builds a fresh Base on captured streams,
 * sets fields such as fQuiet and fLogPath directly, and compares what Error and Print left behind.
 * Log files are read back only after an Error or CloseLog has closed them.
 */
#include "commandlinebase.h"

#include "clitestsupport.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Base {
    explicit Base(const std::vector<std::string>& words = {}) : base(Arguments(words))
    {
        base.fStandardOutput = out.File();
        base.fStandardError = err.File();
    }
    CapturedStream out, err;
    CommandLineBase base;
};

}  // namespace

TEST(CommandLineBase, ErrorLinesAndTheirArguments)
{
    const struct {
        const char* format;
        const char* argument;
        const char* line;
    } kCases[] = {
        {"No input file specified.", "", "Error (103): No input file specified.\n"},
        {"No input file specified.", nullptr, "Error (103): No input file specified.\n"},
        {"The project document does not exist: %s", "/a/b c.zavo",
         "Error (103): The project document does not exist: /a/b c.zavo\n"},
        // A path holding "%" prints unchanged, as argument and as a composed message.
        {"File could not be opened: %s", "/a/100%d%s.zavo", "Error (103): File could not be opened: /a/100%d%s.zavo\n"},
        {"Unable to create movie (Unknown Error): /m/50%s.mp4", "",
         "Error (103): Unable to create movie (Unknown Error): /m/50%s.mp4\n"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.format);
        Base b;
        EXPECT_EQ(b.base.Error(103, c.format, c.argument), 103);
        EXPECT_EQ(b.err.Text(), c.line);
        // The remembered line is the full printed one, with prefix, code and line end.
        EXPECT_EQ(b.base.fLastErrorLine, c.line);
        EXPECT_EQ(b.out.Text(), "");
    }
}

TEST(CommandLineBase, QuietAndTheLog)
{
    ScratchFolder folder;
    Base quiet;
    quiet.base.fQuiet = true;
    EXPECT_EQ(quiet.base.Error(107, "x %s", "y"), 107);
    quiet.base.Print("progress\n");
    EXPECT_EQ(quiet.err.Text() + quiet.out.Text(), "");  // nothing at all, but the code

    Base logged;
    logged.base.fQuiet = true;
    logged.base.fLogPath = (folder / "run.log").c_str();
    logged.base.Print("Frame 1\n");
    logged.base.Error(107, "first %s", "a");
    EXPECT_EQ(logged.base.fLogFile, nullptr);  // an error closes the log
    // The log is closed at this point, so this call has to open it again and append; truncating
    // would lose "Frame 1" and the first error from the text expected below.
    logged.base.Error(108, "second %s", "b");
    logged.base.Print("Done!\n");
    logged.base.CloseLog();
    EXPECT_EQ(ReadBytes(folder / "run.log"), "Frame 1\nError (107): first a\nError (108): second b\nDone!\n");
    EXPECT_EQ(logged.err.Text() + logged.out.Text(), "");

    // Without quiet the log still takes the progress, and errors go to both.
    Base both;
    both.base.fLogPath = (folder / "both.log").c_str();
    both.base.Print("Frame 1\n");
    both.base.Error(109, "bad", "");
    EXPECT_EQ(both.out.Text(), "");
    EXPECT_EQ(both.err.Text(), "Error (109): bad\n");
    EXPECT_EQ(ReadBytes(folder / "both.log"), "Frame 1\nError (109): bad\n");

    // A log that cannot be opened swallows the text.
    Base lost;
    // The folder "missing" is never created, so the open fails, yet Error must still hand back its
    // code.
    lost.base.fLogPath = (folder / "missing/run.log").c_str();
    lost.base.Print("gone\n");
    EXPECT_EQ(lost.base.Error(1, "still returned", ""), 1);
    EXPECT_EQ(lost.out.Text(), "");

    // So does a pipe that nobody reads, at once rather than waiting for a reader;
    // one that is read takes the lines.
    const std::string pipe = folder / "log.fifo";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // A plain blocking open of a pipe for writing would hang the test here until a reader came.
    Base unread;
    unread.base.fLogPath = pipe.c_str();
    unread.base.Print("gone\n");
    EXPECT_EQ(unread.base.Error(1, "still returned", ""), 1);
    // A non-blocking open for reading succeeds without a writer. It has to come before the next
    // log is opened, which would otherwise find the pipe unread again.
    const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    Base readLog;
    readLog.base.fLogPath = pipe.c_str();
    readLog.base.Print("Frame 1\n");
    readLog.base.Error(109, "bad", "");
    char lines[64] = {};
    const ssize_t got = ::read(reader, lines, sizeof lines);
    // The two lines are 8 and 17 bytes long, so one read into 64 bytes takes both.
    EXPECT_EQ(std::string(lines, got > 0 ? static_cast<size_t>(got) : 0), "Frame 1\nError (109): bad\n");
    close(reader);
}

TEST(CommandLineBase, CommonSwitches)
{
    Base b({"-V", "--quiet", "-Pause", "-console", "-log"});
    for (int i = 0; i < b.base.fArguments.Count(); ++i) {
        // Only this copy is lowered, which is how "-V" and "-Pause" match; the words in fArguments
        // keep their case.
        PF_String word(b.base.fArguments[i]);
        word.ToLower();
        EXPECT_TRUE(b.base.ParseCommonSwitch(word, i, false)) << word.Buffer();
    }
    EXPECT_TRUE(b.base.fVerbose);
    EXPECT_TRUE(b.base.fQuiet);
    EXPECT_TRUE(b.base.fPause);
    // The switch is recognised, as the loop checked, but does not turn the console on when the
    // last argument is false.
    EXPECT_FALSE(b.base.fConsole);
    EXPECT_TRUE(b.base.fLogPath.IsEmpty());  // "-log" as the last word: no log
}

TEST(CommandLineBase, ExitStatusKeepsCodesOfOneToTwoFiftyFive)
{
    // A process status keeps only the low eight bits, so 256 passed on as it is would read as 0, a
    // success. Codes outside 0 to 255 therefore become 1.
    const int kCases[][2] = {{0, 0}, {1, 1}, {103, 103}, {255, 255}, {256, 1}, {-5, 1}, {-1, 1}, {1000, 1}};
    for (const auto& c : kCases)
        EXPECT_EQ(CommandLineBase::ExitStatus(c[0]), c[1]) << c[0];
}
