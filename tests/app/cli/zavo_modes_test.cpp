// The modes that need no window, as a user starts them: the information lines,
// the file-format words that run nothing, and the render with its own progress,
// which yields to the user's work.
#include "commandlinemode.h"
#include "pf_scratchfolder.h"
#include "zavoglobals.h"
#include "zavoprogramrun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct ProgramRun {
    int status = -1;
    std::string output;
};

// Starts the program without a display, or on the offscreen platform;
// standard output comes back.
ProgramRun RunProgram(const std::vector<std::string>& arguments, bool offscreen = false)
{
    ProgramRun run;
    std::string errors;
    Start start{RLIM_INFINITY, &run.output};
    if (offscreen)
        start.environment = {"QT_QPA_PLATFORM=offscreen"};
    run.status = RunZavo(arguments, &errors, start);
    return run;
}

const std::regex kInfoLines("Version: [0-9]+\\.[0-9]+\\.[0-9]+\nBuild Number: [0-9]{8}\nArchitecture: 64-bit\n");

}  // namespace

class ZavoModes : public PF_ScratchFolderTest {};

TEST_F(ZavoModes, InformationGoesToStandardOutputOrAppendsToTheLog)
{
    const std::string log = At("info.log");
    const std::string previous = "an earlier line\n";
    std::ofstream(log) << previous;
    const struct {
        std::vector<std::string> arguments;
        bool printed;
    } kCases[] = {
        {{"-INFO"}, true},
        {{"-i", "-verbose", "-console", "extra"}, true},
        {{"-info", "-q"}, false},
        {{"-info", "-QUIET"}, false},
        {{"-info", "-log"}, true},  // no file after the switch: the terminal
        {{"-info", "-log", log, "-q"}, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.arguments.back());
        const ProgramRun run = RunProgram(c.arguments);
        EXPECT_EQ(run.status, 0);
        if (c.printed)
            EXPECT_TRUE(std::regex_match(run.output, kInfoLines)) << run.output;
        else
            EXPECT_EQ(run.output, "");
    }
    const std::string logged = ReadFile(log);
    ASSERT_EQ(logged.compare(0, previous.size(), previous), 0) << logged;
    EXPECT_TRUE(std::regex_match(logged.substr(previous.size()), kInfoLines)) << logged;
}

// A log that cannot grow (a file-size limit the user's shell set, as a full
// disk) ends in the write error, not in the limit's signal.
TEST_F(ZavoModes, InformationThatCannotBeLoggedEndsInTheWriteError)
{
    const std::string log = At("info.log");
    std::string errors;
    Start start;
    start.fileSizeLimit = 8;
    start.defaultFileSizeSignal = true;
    int signal = 0;
    start.endingSignal = &signal;
    EXPECT_EQ(RunZavo({"-info", "-log", log}, &errors, start), 109);
    EXPECT_EQ(signal, 0);
    EXPECT_EQ(errors, "Error (109): The log file could not be written: " + log + ": File too large\n");
}

TEST_F(ZavoModes, FileFormatWordsWithoutAnOperationRunNothingAndSaySo)
{
    for (const char* word : {"-fileformatx", "-FileFormat", "-fileformat-later"}) {
        SCOPED_TRACE(word);
        std::string errors;
        EXPECT_EQ(RunZavo({word, At("missing.orva")}, &errors), 107);
        EXPECT_EQ(errors.rfind(std::string("Error (107): Unknown option: ") + word + "\n", 0), 0u) << errors;
    }
}

// The render with its progress installs the desktop's thumbnailer as the
// windowed modes do, but only when it ran.
TEST_F(ZavoModes, OnlyARenderThatRanInstallsTheThumbnailer)
{
    const char* saved = getenv("XDG_DATA_HOME");
    const std::string previous = saved ? saved : "";
    setenv("XDG_DATA_HOME", At("data").c_str(), 1);
    const std::string installed = At("data/thumbnailers/zavo.thumbnailer");
    EXPECT_EQ(RunProgram({"-rui"}, true).status, 103);  // no input file
    EXPECT_FALSE(std::filesystem::exists(installed));
    std::ofstream(At("walk.orva")) << "application/x-vnd.pf_zavodoc\nversion 56\nlayer_type 1\n{\n\tname \"Back\"\n}\n";
    EXPECT_EQ(
        RunProgram({"-RUI", At("walk.orva"), "-f", "png", "-start", "0", "-end", "0", "-o", At("w.png")}, true).status,
        0);
    EXPECT_TRUE(std::filesystem::exists(installed));
    saved ? setenv("XDG_DATA_HOME", previous.c_str(), 1) : unsetenv("XDG_DATA_HOME");
}

TEST_F(ZavoModes, TheWindowlessModesWriteNoPreferenceFile)
{
    std::map<std::string, std::string> saved;
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
        const char* value = getenv(name);
        saved[name] = value ? value : "";
    }
    setenv("HOME", At("home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", At("config").c_str(), 1);
    setenv("XDG_DATA_HOME", At("data").c_str(), 1);
    std::ofstream(At("walk.orva")) << "application/x-vnd.pf_zavodoc\nversion 56\nlayer_type 1\n{\n\tname \"Back\"\n}\n";
    const std::vector<std::vector<std::string>> kRuns = {
        {"-info"},
        {"-r", At("walk.orva"), "-f", "png", "-start", "0", "-end", "0", "-o", At("w.png")},
        {"-ff-convert", "zavoproj", At("walk.orva")},
    };
    for (const auto& arguments : kRuns)
        EXPECT_EQ(RunProgram(arguments).status, 0) << arguments[0];
    EXPECT_EQ(RunProgram({"-fileformatx"}).status, 107);
    EXPECT_TRUE(std::filesystem::exists(At("walk.zavoproj")));
    for (const char* folder : {"home", "config", "data"})
        EXPECT_FALSE(std::filesystem::exists(At(folder) + "/Hollin Works")) << folder;
    for (const auto& [name, value] : saved)
        value.empty() ? unsetenv(name.c_str()) : setenv(name.c_str(), value.c_str(), 1);
}

// A tablet crash marker left by the editor waits for the editor: the render
// with its window asks nothing and writes nothing to the user's settings.
TEST_F(ZavoModes, ARenderWithItsWindowLeavesTheUserSettingsAsTheyWere)
{
    const char* saved = getenv("XDG_CONFIG_HOME");
    const std::string previous = saved ? saved : "";
    setenv("XDG_CONFIG_HOME", At("config").c_str(), 1);
    const std::string user = "config/Hollin Works/Zavo/0/Zavo0.user.settings";
    const std::string settings =
        "\"ZavoVersion\"\t\"20261201\"\n\"WacomDriverCrashed\"\t\"TRUE\"\n\"PF_Message_end\"\t\"TRUE\"\n";
    std::filesystem::create_directories(At("config/Hollin Works/Zavo/0"));
    WriteFile(user, settings);
    std::ofstream(At("walk.orva")) << "application/x-vnd.pf_zavodoc\nversion 56\nlayer_type 1\n{\n\tname \"Back\"\n}\n";
    EXPECT_EQ(
        RunProgram({"-rui", At("walk.orva"), "-f", "png", "-start", "0", "-end", "0", "-o", At("w.png")}, true).status,
        0);
    EXPECT_EQ(ReadFile(At(user)), settings);
    saved ? setenv("XDG_CONFIG_HOME", previous.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
}

// The command-line render runs without the application object but reads the
// preferences as the editor starts: the user's file, else (none, or a folder
// or a FIFO in its place) the factory defaults; a stored MaxRenderThreads replaces the fresh value. The limit is
// read in a child that ran the mode (it has no document: it fails at once).
TEST_F(ZavoModes, ARenderTakesItsThreadLimitFromTheUserPreferences)
{
    const auto settings = [](const char* threads) {
        return std::string("\"ZavoVersion\"\t\"20261201\"\n\"MaxRenderThreads\"\t\"") + threads +
               "\"\n\"PF_Message_end\"\t\"TRUE\"\n";
    };
    const std::string user = "config/Hollin Works/Zavo/0/Zavo0.user.settings";
    const std::string factory = "resources/Support/Zavo0.default.settings";
    const struct {
        const char* name;
        const char* userThreads;  // null: no user file; "": a folder in its place; "pipe": a FIFO
        const char* factoryThreads;  // null: no factory file
        int expected;  // 0: the fresh value, 1 to 4 by the processors
    } kCases[] = {
        {"the user's limit", "2", "3", 2},
        {"a limit of one", "1", nullptr, 1},
        {"no user file: the factory defaults", nullptr, "3", 3},
        {"a folder where the user file belongs", "", "3", 3},
        {"a FIFO where the user file belongs", "pipe", "3", 3},
        {"neither", nullptr, nullptr, 0},
    };
    std::map<std::string, std::string> saved;
    for (const char* name : {"XDG_CONFIG_HOME", "ZAVO_RESOURCES"}) {
        const char* value = getenv(name);
        saved[name] = value ? value : "";
    }
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(At("config"));
        std::filesystem::remove_all(At("resources"));
        std::filesystem::create_directories(At("config/Hollin Works/Zavo/0"));
        std::filesystem::create_directories(At("resources/Support"));
        const bool userFile = c.userThreads && *c.userThreads && std::string(c.userThreads) != "pipe";
        if (userFile)
            WriteFile(user, settings(c.userThreads));
        else if (c.userThreads && *c.userThreads)
            ASSERT_EQ(mkfifo(At(user).c_str(), 0600), 0);
        else if (c.userThreads)
            std::filesystem::create_directories(At(user));
        if (c.factoryThreads)
            WriteFile(factory, settings(c.factoryThreads));
        const pid_t child = fork();
        if (child == 0) {
            setenv("XDG_CONFIG_HOME", At("config").c_str(), 1);
            setenv("ZAVO_RESOURCES", At("resources").c_str(), 1);
            if (!freopen("/dev/null", "w", stderr))
                _exit(99);
            char program[] = "zavo";
            char word[] = "-r";
            char* argv[] = {program, word, nullptr};
            RunCommandLineMode(CommandLineMode::kRender, 2, argv);
            _exit(ZavoGlobals::MaxRenderThreads);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        if (c.expected > 0) {
            EXPECT_EQ(WEXITSTATUS(status), c.expected);
        } else {
            EXPECT_GE(WEXITSTATUS(status), 1);
            EXPECT_LE(WEXITSTATUS(status), 4);
        }
        // Read, never written.
        if (userFile) {
            EXPECT_EQ(ReadFile(At(user)), settings(c.userThreads));
        }
    }
    for (const auto& [name, value] : saved)
        value.empty() ? unsetenv(name.c_str()) : setenv(name.c_str(), value.c_str(), 1);
}

TEST(ZavoModeWords, TheFirstArgumentChoosesTheModeInAnyCase)
{
    using M = CommandLineMode;
    const struct {
        const char* word;
        M mode;
        bool windowless;
    } kCases[] = {
        {"-r", M::kRender, true},
        {"-RENDER", M::kRender, true},
        {"-RUI", M::kRenderWithInterface, false},
        {"-render-with-ui", M::kRenderWithInterface, false},
        {"-ff-Roundtrip", M::kFileFormatTest, true},
        {"-fileformat-convert", M::kFileFormatConvert, true},
        {"-fileformat", M::kFileFormatOther, true},
        {"-fileformatx", M::kFileFormatOther, true},
        {"x-fileformat", M::kNone, false},
        {"-I", M::kInformation, true},
        {"-info", M::kInformation, true},
        {"-Exporter", M::kExporter, false},
        {"-batchexport", M::kBatchExport, false},
        {"walk.zavo", M::kNone, false},
        {"", M::kNone, false},
        {"-h", M::kHelp, true},
        {"--HELP", M::kHelp, true},
        {"--version", M::kVersion, true},
        {"-v", M::kUnknownOption, true},  // the verbose switch of the modes is no mode
        {"-geometry", M::kUnknownOption, true},
        {"-", M::kUnknownOption, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(CommandLineModeFor(c.word), c.mode);
        EXPECT_EQ(RunsWithoutWindow(c.mode), c.windowless);
    }
    EXPECT_EQ(CommandLineModeFor(nullptr), M::kNone);

    // The editor takes documents alone; a mode reads its own options.
    // Common switches before the mode word go after it; alone they ask for the
    // information lines.
    const struct {
        std::vector<std::string> words;
        M mode;
        std::vector<std::string> reordered = {};  // empty: as given
    } kLists[] = {
        {{"zavo"}, M::kNone},
        {{"zavo", "walk.zavo", "run.zavo"}, M::kNone},
        {{"zavo", "walk.zavo", "-x"}, M::kUnknownOption},
        {{"zavo", "-r", "walk.zavo", "-x"}, M::kRender},
        {{"zavo", "-v"}, M::kInformation},
        {{"zavo", "-Quiet", "-log", "info.log"}, M::kInformation},
        {{"zavo", "-v", "-log", "r.log", "-R", "walk.zavo"}, M::kRender, {"zavo", "-R", "-v", "-log", "r.log", "walk.zavo"}},
        {{"zavo", "-q", "-ff-convert", "orva", "walk.zavo"}, M::kFileFormatConvert,
         {"zavo", "-ff-convert", "orva", "-q", "walk.zavo"}},  // the type stays behind its switch
        {{"zavo", "-v", "walk.zavo"}, M::kUnknownOption},
        {{"zavo", "-log", "-r"}, M::kInformation},  // "-r" is the log's name
    };
    for (const auto& list : kLists) {
        SCOPED_TRACE(list.words.back());
        std::vector<std::string> words = list.words;
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        const int argc = static_cast<int>(argv.size());
        PutTheModeWordFirst(argc, argv.data());
        EXPECT_EQ(ProcessModeFor(argc, argv.data()), list.mode);
        EXPECT_EQ(std::vector<std::string>(argv.begin(), argv.end()),
                  list.reordered.empty() ? list.words : list.reordered);
    }
}

// The priority is read in a child that ran the mode, so this process keeps its own.
// A render the user started at a lower priority is never raised to nice 10.
TEST(ZavoModeWords, ARenderWithProgressRunsAtNiceTen)
{
    const int ours = getpriority(PRIO_PROCESS, 0);
    if (ours > 10)
        GTEST_SKIP() << "the tests already run at nice " << ours;
    const struct {
        CommandLineMode mode;
        int startedAt;
        int nice;
    } kCases[] = {{CommandLineMode::kRenderWithInterface, ours, 10},
                  {CommandLineMode::kRender, ours, ours},
                  {CommandLineMode::kRenderWithInterface, 15, 15}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.startedAt);
        const pid_t child = fork();
        if (child == 0) {
            if (!freopen("/dev/null", "w", stderr) || setpriority(PRIO_PROCESS, 0, c.startedAt) != 0)
                _exit(99);
            char program[] = "zavo";
            char word[] = "-RUI";
            char* argv[] = {program, word, nullptr};
            RunCommandLineMode(c.mode, 2, argv);  // no input file: fails at once
            _exit(getpriority(PRIO_PROCESS, 0));
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.nice);
    }
}
