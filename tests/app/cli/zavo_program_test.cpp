// The zavo program itself in its command-line modes, started as a user starts
// it: without a display, with an argument list.
#include "clitestsupport.h"
#include "userlibrarysample.h"
#include "zavoprogramrun.h"
#include "m_brush.h"
#include "pf_baseimage.h"
#include "pf_font.h"
#include "pf_imageio.h"
#include "pf_imageops.h"
#include "zavobuild.h"
#include "zavodoc.h"
#include "zavoglobals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include <fcntl.h>
#include <locale.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

size_t CountOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

constexpr const char* kLegacyDocument = "application/x-vnd.pf_zavodoc\nversion 56\nlayer_type 1\n{\n\tname \"Back\"\n}\n";

// The shipped sample's picture (tree.png) shows whole where its image layer
// stands in a rendered frame of the sample.
void ExpectTheSamplesPictureIn(const std::string& framePath)
{
    const std::string samples = std::string(ZAVO_SOURCE_DIR) + "/resources/samples/";
    PF_BaseImage picture;
    ASSERT_EQ(PF_ImageIo::LoadImage((samples + "tree.png").c_str(), &picture, 0, false), 0);
    ASSERT_EQ(picture.fWidth, 100);
    ASSERT_EQ(picture.fHeight, 140);
    PF_BaseImage frame;
    ASSERT_EQ(PF_ImageIo::LoadImage(framePath.c_str(), &frame, 0, false), 0);
    int opaque = 0;
    int different = 0;
    for (int y = 0; y < picture.fHeight; ++y)
        for (int x = 0; x < picture.fWidth; ++x) {
            const uint8_t* p = picture.PixelAddress(x, y);  // a, r, g, b
            if (p[0] != 255)
                continue;
            ++opaque;
            const uint8_t* f = frame.PixelAddress(763 + x, 254 + y);
            for (int c = 1; c < 4; ++c)
                if (std::abs(int(f[c]) - int(p[c])) > 2) {
                    ++different;
                    break;
                }
        }
    EXPECT_GT(opaque, 5000);
    EXPECT_EQ(different, 0) << "of " << opaque << " opaque picture pixels";
}

}  // namespace

TEST(ZavoProgram, RendersWithoutADisplayAndExitsWithTheFirstFailure)
{
    ScratchFolder folder;
    const std::string doc = folder / "walk.orva";
    Touch(doc, kLegacyDocument);
    mkdir((folder / "out").c_str(), 0700);
    std::string errors;
    EXPECT_EQ(RunZavo({"-r", doc, "-f", "png", "-start", "0", "-end", "9", "-o", folder / "out/r.png"}, &errors), 0);
    EXPECT_EQ(errors, "");
    for (int frame = 0; frame <= 9; ++frame)
        EXPECT_TRUE(FileThere(folder / ("out/r_0000" + std::to_string(frame) + ".png"))) << frame;

    Touch(folder / "damaged.orva", "application/x-vnd.pf_zavodoc\nversion 99\n");
    // A 3D layer whose block the file ends inside.
    Touch(folder / "cut.orva", "application/x-vnd.pf_zavodoc\nversion 56\nlayer_type 8\n{\n\tedge_offset 0\n");
    const struct {
        std::vector<std::string> arguments;
        int status;
        std::string line;
    } kCases[] = {
        {{"-r"}, 103, "Error (103): No input file specified.\n"},
        {{"-R", folder / "missing.orva"}, 107, "Error (107): The project document does not exist: " +
                                                   folder / "missing.orva" + "\n"},
        {{"-render", folder / "damaged.orva", doc, "-f", "png", "-start", "0", "-end", "0"}, 108,
         "Error (108): Unable to load document (corrupt): " + folder / "damaged.orva" + "\n"},
        {{"-r", folder / "cut.orva", "-f", "png", "-start", "0", "-end", "0"}, 108,
         "Error (108): Unable to load document (corrupt): " + folder / "cut.orva" + "\n"},
        {{"-r", doc, "-o", folder / "nowhere/r.png"}, 104,
         "Error (104): The output folder does not exist: " + folder / "nowhere" + "\n"},
        {{"-ff-newformat", doc}, 1, "Error (-5): Document is not a .json based file: walk.orva\n"},
        {{"-r", doc, "-f", "mpg4", "-o", folder / "r.mp4"}, 105,
         "Error (105): Unknown output format \"mpg4\"; valid formats: png, jpg, bmp, tga, tif, webp, jpeg, psd, gif, "
         "svg, mp4, m4v, mov, avi, asf\n"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.line);
        errors.clear();
        EXPECT_EQ(RunZavo(c.arguments, &errors), c.status);
        EXPECT_EQ(errors, c.line);
    }
    EXPECT_TRUE(FileThere(folder / "walk_00000.png"));  // the document after the damaged one still rendered
}

// "-pause" holds the terminal's render until ENTER, after the last document
// and after a refusal alike, whatever "-q", "-v" or "-log" say, with the
// prompt on standard output, and reads the key; nothing else asks for input.
TEST(ZavoProgram, ThePauseSwitchAsksForEnterWhenTheRunEnds)
{
    ScratchFolder folder;
    const std::string doc = folder / "walk.orva";
    Touch(doc, kLegacyDocument);
    const std::string keys = folder / "keys.txt";
    Touch(keys, "\n");
    const std::string prompt = "Press ENTER key to continue...\n";
    const struct {
        std::vector<std::string> arguments;
        int status;
        std::string output;
    } kCases[] = {
        {{"-r", "-pause", doc, "-f", "png", "-start", "0", "-end", "1"}, 0, prompt},
        {{"-r", doc, "-f", "png", "-start", "0", "-end", "0", "-v", "-log", folder / "render.log", "--PAUSE"}, 0, prompt},
        {{"-r", "-pause", "-q", folder / "missing.orva"}, 107, prompt},
        {{"-r", "-q", "--pause"}, 103, prompt},
        {{"-r", doc, "-f", "png", "-start", "0", "-end", "0"}, 0, ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.arguments.back());
        const int input = open(keys.c_str(), O_RDONLY);
        ASSERT_GE(input, 0);
        std::string output, errors;
        Start start;
        start.timeoutSeconds = 60;
        start.output = &output;
        start.inputDescriptor = input;
        EXPECT_EQ(RunZavo(c.arguments, &errors, start), c.status) << errors;
        EXPECT_EQ(output, c.output);
        EXPECT_EQ(lseek(input, 0, SEEK_CUR), c.output.empty() ? 0 : 1);  // the key was read
        close(input);
    }
    EXPECT_TRUE(FileThere(folder / "walk_00001.png"));
}

// "~" is the user's home in an output folder as in an output path.
TEST(ZavoProgram, OutputFoldersAndPathsExpandTheHomeFolder)
{
    ScratchFolder folder;
    const std::string doc = folder / "walk.orva";
    Touch(doc, kLegacyDocument);
    mkdir((folder / "home").c_str(), 0700);
    mkdir((folder / "home/x").c_str(), 0700);
    const struct {
        std::vector<std::string> output;
        std::string written;
    } kCases[] = {
        {{"-outfolder", "~/x"}, "home/x/walk_00000.png"},
        {{"-o", "~/r.png"}, "home/r_00000.png"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.written);
        std::vector<std::string> arguments{"-r", doc, "-f", "png", "-start", "0", "-end", "0"};
        arguments.insert(arguments.end(), c.output.begin(), c.output.end());
        std::string errors;
        EXPECT_EQ(RunZavo(arguments, &errors, {.environment = {"HOME=" + folder / "home"}}), 0) << errors;
        EXPECT_TRUE(FileThere(folder / c.written));
    }
}

// The options of a usage text: lines that begin two spaces in with "-" name
// one or more spellings, separated by commas, before any value or description.
std::set<std::string> OptionWords(const std::string& usage)
{
    std::set<std::string> words;
    size_t line = 0;
    while (line < usage.size()) {
        const size_t end = std::min(usage.find('\n', line), usage.size());
        const std::string text = usage.substr(line, end - line);
        if (text.rfind("  -", 0) == 0) {
            std::istringstream fields(text);
            for (std::string word; fields >> word && word[0] == '-';) {
                if (word.back() == ',')
                    word.pop_back();
                words.insert(word);
            }
        }
        line = end + 1;
    }
    return words;
}

// The program explains itself without a display and refuses what it cannot
// do with one line and a hint, as a person at a terminal meets it.
TEST(ZavoProgram, HelpVersionUnknownOptionsAndTheEditorWithoutADisplay)
{
    std::string info;
    std::string errors;
    Start withOutput;
    withOutput.timeoutSeconds = 60;
    withOutput.output = &info;
    ASSERT_EQ(RunZavo({"-info"}, &errors, withOutput), 0);
    ASSERT_EQ(info.rfind("Version: ", 0), 0u) << info;
    const std::string version = info.substr(9, info.find('\n') - 9);
    ScratchFolder folder;
    const std::string doc = folder / "walk.orva";
    Touch(doc, kLegacyDocument);
    const std::string displayNeeded = "; without one, render documents with \"zavo -r DOCUMENT\" (see \"zavo --help\").\n";
    const std::string noDisplay = "neither DISPLAY nor WAYLAND_DISPLAY is set" + displayNeeded;

    const std::string hint = "Try \"zavo --help\" for the modes and their options.\n";
    // A display that is named but does not answer, and a Wayland session the
    // toolkit cannot reach, are refused before the toolkit aborts on them. The
    // Wayland socket named here is nowhere, so that the refusal holds whether
    // or not the toolkit's Wayland plug-in is installed.
    const std::string nowhere = "WAYLAND_DISPLAY=" + folder / "no-compositor";
    const bool waylandPlugin = !FilesIn("/usr/lib/x86_64-linux-gnu/qt6/plugins/platforms", "libqwayland").empty();
    const std::string noCompositor = waylandPlugin
                                         ? "no Wayland compositor answers at " + nowhere
                                         : "WAYLAND_DISPLAY is set but Qt's Wayland plug-in is missing (Debian's "
                                           "package qt6-wayland)";
    const struct {
        std::vector<std::string> arguments;
        int status;
        std::string output;  // "usage": the usage text
        std::string errors;
        std::vector<std::string> environment = {};
    } kCases[] = {
        {{"--help"}, 0, "usage", ""},
        {{"-h"}, 0, "usage", ""},
        {{"-HELP"}, 0, "usage", ""},
        // One form for both programs of the package: the name, then the version.
        {{"--version"}, 0, "zavo " + version + "\n", ""},
        {{"-x"}, 107, "", "Error (107): Unknown option: -x\n" + hint},
        {{"--frobnicate=3"}, 107, "", "Error (107): Unknown option: --frobnicate=3\n" + hint},
        // The common switches alone ask for the information lines; before a
        // mode they are read by it.
        {{"-v"}, 0, info, ""},
        {{"-V", "-log"}, 0, info, ""},
        {{"-q", "-r"}, 103, "", ""},
        {{"-v", "-r"}, 103, "", "Error (103): No input file specified.\n"},
        {{"walk.zavo", "-geometry", "10x10"}, 107, "", "Error (107): Unknown option: -geometry\n" + hint},
        // Options after a mode's documents are read as options, not as documents.
        {{"-r", doc, "--bogus"}, 107, "", "Error (107): Unknown option: --bogus\n" + hint},
        {{"-ff-convert", "zavoproj", doc, "-bogus"}, 107, "", "Error (107): Unknown option: -bogus\n" + hint},
        {{}, 70, "", "zavo: the editor needs a display, and " + noDisplay},
        {{"walk.zavo"}, 70, "", "zavo: the editor needs a display, and " + noDisplay},
        {{"-exporter"}, 70, "", "zavo: the exporter (-exporter) needs a display, and " + noDisplay},
        {{"-BatchExport", "walk.zavo"}, 70, "", "zavo: the batch exporter (-batchexport) needs a display, and " +
                                                  noDisplay},
        {{"-rui", doc}, 70, "", "zavo: the render with its progress window (-rui) needs a display, and " + noDisplay},
        {{}, 70, "", "zavo: the editor needs a display, and no X server answers at DISPLAY=:999" + displayNeeded,
         {"DISPLAY=:999"}},
        {{"-exporter"}, 70, "", "zavo: the exporter (-exporter) needs a display, and " + noCompositor + displayNeeded,
         {nowhere}},
        {{}, 70, "", "zavo: the editor needs a display, and " + noCompositor + ", and no X server answers at "
                     "DISPLAY=:999" + displayNeeded, {nowhere, "DISPLAY=:999"}},
        {{"-rui", doc}, 70, "", "zavo: the render with its progress window (-rui) needs a display, and no X server "
                                "answers at DISPLAY=:999" + displayNeeded, {"DISPLAY=:999", "QT_QPA_PLATFORM=xcb"}},
    };
    std::string usage;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.arguments.empty() ? "(no argument)" : c.arguments[0]);
        SCOPED_TRACE(c.environment.empty() ? "" : c.environment[0]);
        std::string output;
        Start start;
        start.timeoutSeconds = 60;  // the editor without a display once waited for ever
        start.output = &output;
        start.environment = c.environment;
        errors.clear();
        EXPECT_EQ(RunZavo(c.arguments, &errors, start), c.status);
        EXPECT_EQ(errors, c.errors);
        if (c.output == "usage") {
            EXPECT_EQ(output.rfind("Usage: zavo", 0), 0u) << output;
            usage = output;
        } else {
            EXPECT_EQ(output, c.output);
        }
    }

    // Every mode and option the program reads is in the usage text, and every
    // line of it fits a terminal.
    const std::set<std::string> listed = OptionWords(usage);
    for (const char* word :
         {"-r", "-render", "-rui", "-renderui", "-render-with-ui", "-exporter", "-batchexport", "-i", "-info",
          "-ff-roundtrip", "-fileformat-roundtrip", "-ff-newformat", "-fileformat-newformat", "-ff-convert",
          "-fileformat-convert", "-rename-on-conflict", "-h", "--help", "--version", "-f", "-format", "-o", "-output",
          "-outfolder", "-start", "-startframe", "-end", "-endframe", "-options", "-videocodec", "-audiocodec",
          "-quality", "-depth", "-layercomp", "-animgif", "-aa", "-shapefx", "-layerfx", "-halfsize", "-halffps",
          "-fewparticles", "-rendermutedchannels", "-extrasmooth", "-ntscsafe", "-premultiply", "-variablewidths",
          "-multithread", "-addformatsuffix", "-addlayercompsuffix", "-createfoldersforlayercomps", "-deletedocument",
          "-v", "-verbose", "-q", "-quiet", "-log", "-pause", "-console"})
        EXPECT_TRUE(listed.count(word)) << word << " is missing from the usage text";
    std::istringstream lines(usage);
    for (std::string line; std::getline(lines, line);)
        EXPECT_LE(line.size(), 80u) << line;

    // A text that standard output cannot take fails, as a script must see.
    for (const char* word : {"--help", "--version"}) {
        SCOPED_TRACE(word);
        Start start;
        start.timeoutSeconds = 60;
        start.outputFile = "/dev/full";
        errors.clear();
        EXPECT_EQ(RunZavo({word}, &errors, start), 109);
        EXPECT_EQ(errors, "Error (109): The standard output could not be written: No space left on device\n");
    }
}

// Progress and the log are outputs too: a run whose standard output or log
// file is full has its files rendered, yet fails with a line saying which
// output was lost, as a script must see.
TEST(ZavoProgram, ProgressOrALogThatCannotBeWrittenFailsTheRun)
{
    ScratchFolder folder;
    const std::string sample = std::string(ZAVO_SOURCE_DIR) + "/resources/samples/sample.zavoproj";
    const std::string frame = folder / "p_00001.png";
    const std::vector<std::string> render{"-r", sample, "-f", "png", "-start", "1", "-end", "1", "-o", folder / "p.png"};
    const std::string lostOutput = "Error (109): The standard output could not be written: No space left on device\n";
    const std::string lostLog = "Error (109): The log file could not be written: /dev/full: No space left on device\n";
    const std::string folderLog = "Error (109): The log file could not be written: " + folder.Path() +
                                  ": Is a directory\n";
    const struct {
        const char* name;
        std::vector<std::string> words;
        const char* outputFile;
        const std::string& line;
    } kCases[] = {
        {"render progress", {"-v"}, "/dev/full", lostOutput},
        {"render log", {"-v", "-log", "/dev/full"}, nullptr, lostLog},
        {"information", {"-info"}, "/dev/full", lostOutput},
        {"information log", {"-info", "-log", "/dev/full"}, nullptr, lostLog},
        {"information log that is a folder", {"-info", "-log", folder.Path()}, nullptr, folderLog},
        {"render log that is a folder", {"-v", "-log", folder.Path()}, nullptr, folderLog},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(frame);
        const bool renders = c.words.front() != "-info";
        std::vector<std::string> arguments = renders ? render : std::vector<std::string>{};
        arguments.insert(arguments.end(), c.words.begin(), c.words.end());
        Start start;
        start.outputFile = c.outputFile;
        std::string errors;
        EXPECT_EQ(RunZavo(arguments, &errors, start), 109);
        EXPECT_EQ(errors, c.line);
        EXPECT_EQ(FileThere(frame), renders);
    }
}

// What the dynamic loader opened for a run of the program, as its own trace
// (LD_DEBUG=files) tells it.
std::string LoaderTraceOf(const std::vector<std::string>& arguments, const ScratchFolder& folder, std::string* errors)
{
    const std::string trace = folder / "loader";
    setenv("LD_DEBUG", "files", 1);
    setenv("LD_DEBUG_OUTPUT", trace.c_str(), 1);
    const int status = RunZavo(arguments, errors);
    unsetenv("LD_DEBUG");
    unsetenv("LD_DEBUG_OUTPUT");
    EXPECT_EQ(status, 0) << *errors;
    std::string opened;
    for (const std::string& name : FilesIn(folder.Path(), "loader.")) {
        opened += ReadBytes(folder / name);
        std::remove((folder / name).c_str());
    }
    return opened;
}

// The movie libraries and the many they bring open only when a movie is made,
// so the modes that never touch one start without them.
TEST(ZavoProgram, OpensTheMovieLibrariesOnlyForAMovie)
{
    ScratchFolder folder;
    std::string errors;
    const std::string info = LoaderTraceOf({"-info", "-q"}, folder, &errors);
    EXPECT_NE(info.find("libQt6Core"), std::string::npos) << info.substr(0, 2000);
    EXPECT_EQ(info.find("libavformat"), std::string::npos);
    EXPECT_EQ(info.find("libavcodec"), std::string::npos);

    const std::string sample = std::string(ZAVO_SOURCE_DIR) + "/resources/samples/sample.zavoproj";
    const std::string still =
        LoaderTraceOf({"-r", sample, "-f", "png", "-start", "1", "-end", "1", "-o", folder / "s.png"}, folder, &errors);
    EXPECT_EQ(still.find("libavformat"), std::string::npos) << "a still needs no movie library";
    EXPECT_GT(ReadBytes(folder / "s_00001.png").size(), 0u);
    const std::string movie =
        LoaderTraceOf({"-r", sample, "-f", "mp4", "-start", "1", "-end", "2", "-o", folder / "s.mp4"}, folder, &errors);
    EXPECT_NE(movie.find("libavformat"), std::string::npos);
    EXPECT_NE(movie.find("libswscale"), std::string::npos);
    EXPECT_GT(ReadBytes(folder / "s.mp4").size(), 0u);
}

// Real conversions between the legacy text and the JSON formats, and a
// damaged input that writes nothing.
TEST(ZavoProgram, ConvertsDocumentsAndLeavesDamagedOnesAlone)
{
    ScratchFolder folder;
    const std::string doc = folder / "walk.orva";
    Touch(doc, kLegacyDocument);
    std::string errors;
    EXPECT_EQ(RunZavo({"-ff-convert", "zavoproj", doc}, &errors), 0) << errors;
    bool valid = false;
    const std::string project = media_test::RunProgram(
        {"/usr/bin/python3", "-c", "import json, sys\nd = json.load(open(sys.argv[1]))\nprint(type(d).__name__)",
         folder / "walk.zavoproj"},
        &valid);
    EXPECT_TRUE(valid);
    EXPECT_EQ(project, "dict\n");
    EXPECT_EQ(RunZavo({"-ff-newformat", folder / "walk.zavoproj"}, &errors), 0) << errors;
    EXPECT_TRUE(FileThere(folder / "walk.roundtrip.zavo"));
    EXPECT_EQ(RunZavo({"-ff-convert", "orva", "-rename-on-conflict", folder / "walk.zavoproj"}, &errors), 0) << errors;
    EXPECT_TRUE(FileThere(folder / "walk_1.orva"));
    EXPECT_EQ(ReadBytes(doc), kLegacyDocument);
    // A common switch before the mode leaves the conversion's type to it.
    errors.clear();
    EXPECT_EQ(RunZavo({"-quiet", "-ff-convert", "zavo", doc}, &errors), 0) << errors;
    EXPECT_EQ(errors, "");
    EXPECT_TRUE(FileThere(folder / "walk.zavo"));

    const std::string whole = ReadBytes(folder / "walk.roundtrip.zavo");
    Touch(folder / "cut.zavo", whole.substr(0, whole.size() / 2));
    const std::set<std::string> before = FilesIn(folder.Path());
    errors.clear();
    EXPECT_EQ(RunZavo({"-ff-convert", "zavoproj", folder / "cut.zavo"}, &errors), 110);
    EXPECT_EQ(errors, "Error (110): Unable to load file: cut.zavo\n");
    EXPECT_EQ(FilesIn(folder.Path()), before);

    // Legacy text cut after its header reads as a document without layers,
    // which the JSON reader refuses: converting it would write a file no one opens.
    Touch(folder / "header.orva", "application/x-vnd.pf_zavodoc\nversion 56\n");
    const std::set<std::string> withHeader = FilesIn(folder.Path());
    for (const char* target : {"zavo", "zavoproj"}) {
        errors.clear();
        EXPECT_EQ(RunZavo({"-ff-convert", target, folder / "header.orva"}, &errors), 110) << target;
        EXPECT_EQ(errors, "Error (110): Unable to load file: header.orva\n");
    }
    EXPECT_EQ(RunZavo({"-ff-roundtrip", folder / "header.orva"}, &errors), 110);
    EXPECT_EQ(FilesIn(folder.Path()), withHeader);
}

// A saved document or a rendered frame lasts through a power cut only once the
// folder that holds its new name is on the disk: the rename is followed by a
// flush of the folder. strace shows the system calls the program makes.
TEST(ZavoProgram, FlushesTheFolderAfterRenamingAFileIntoPlace)
{
    ScratchFolder folder;
    const std::string doc = folder / "walk.orva";
    Touch(doc, kLegacyDocument);
    struct Case {
        std::vector<std::string> arguments;
        std::string result;
    };
    const std::vector<Case> cases = {
        {{"-ff-convert", "zavoproj", doc}, "walk.zavoproj"},
        {{"-ff-convert", "zavo", doc}, "walk.zavo"},
        {{"-r", doc, "-f", "png", "-start", "0", "-end", "0", "-o", folder / "frame.png"}, "frame_00000.png"},
    };
    const std::string log = folder / "calls.txt";
    for (const Case& c : cases) {
        std::vector<std::string> traced = {"strace", "-f", "-qq", "-y", "-e", "trace=rename,fsync", "-o", log,
                                           ZAVO_PROGRAM};
        traced.insert(traced.end(), c.arguments.begin(), c.arguments.end());
        bool ran = false;
        media_test::RunProgram(traced, &ran);
        ASSERT_TRUE(ran) << c.result;
        const std::string calls = ReadBytes(log);
        const size_t renamed = calls.rfind(", \"" + folder / c.result + "\") = 0");
        ASSERT_NE(renamed, std::string::npos) << calls;
        // Of the calls traced only fsync takes a descriptor, which -y shows as its path.
        EXPECT_NE(calls.find("<" + folder.Path() + ">) = 0", renamed), std::string::npos) << calls.substr(renamed);
    }
}

// Every converted file names this program, its version and its maker, as the
// editor's own files do.
TEST(ZavoProgram, ConvertedDocumentsNameTheProgramThatWroteThem)
{
    ScratchFolder folder;
    Touch(folder / "walk.orva", kLegacyDocument);
    std::string errors;
    ASSERT_EQ(RunZavo({"-ff-convert", "zavoproj", folder / "walk.orva"}, &errors), 0) << errors;
    ASSERT_EQ(RunZavo({"-ff-convert", "orva", "-rename-on-conflict", folder / "walk.zavoproj"}, &errors), 0) << errors;
    bool valid = false;
    const std::string project = media_test::RunProgram(
        {"/usr/bin/python3", "-c", "import json, sys\nprint(json.load(open(sys.argv[1]))['comment'])",
         folder / "walk.zavoproj"},
        &valid);
    EXPECT_TRUE(valid);
    const std::string legacy = ReadBytes(folder / "walk_1.orva");
    const std::string legacyComment = legacy.substr(0, legacy.find("### Created:"));
    for (const std::string& comment : {project, legacyComment}) {
        EXPECT_NE(comment.find(std::string("Zavo version ") + ZavoBuild::VersionText()), std::string::npos) << comment;
        EXPECT_NE(comment.find("maintainers"), std::string::npos) << comment;
    }
}

// A document saved by a newer version renders, but no format mode copies it:
// what this version cannot read would be lost in the copy.
TEST(ZavoProgram, CopiesNoDocumentOfANewerVersion)
{
    ScratchFolder folder;
    Touch(folder / "walk.orva", kLegacyDocument);
    std::string errors;
    ASSERT_EQ(RunZavo({"-ff-convert", "zavoproj", folder / "walk.orva"}, &errors), 0) << errors;
    std::string project = ReadBytes(folder / "walk.zavoproj");
    const std::string current = "\"version\": " + std::to_string(ZavoDoc::kJSONVersion);
    const size_t at = project.find(current);
    ASSERT_NE(at, std::string::npos) << project.substr(0, 400);
    project.replace(at, current.size(), "\"version\": " + std::to_string(ZavoDoc::kJSONVersion + 1));
    const std::string newer = folder / "newer.zavoproj";
    Touch(newer, project);
    const std::set<std::string> before = FilesIn(folder.Path());
    const struct {
        std::vector<std::string> arguments;
    } kCases[] = {
        {{"-ff-convert", "orva", newer}},
        {{"-ff-convert", "zavo", newer}},
        {{"-ff-newformat", newer}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.arguments.front() + " " + c.arguments[1]);
        errors.clear();
        EXPECT_EQ(RunZavo(c.arguments, &errors), 110);
        EXPECT_EQ(errors, "Error (110): Unable to load file: newer.zavoproj\n");
        EXPECT_EQ(FilesIn(folder.Path()), before);
    }
    errors.clear();
    EXPECT_EQ(RunZavo({"-r", newer, "-q", "-f", "png", "-start", "1", "-end", "1", "-o", folder / "frame.png"}, &errors),
              0)
        << errors;
    EXPECT_FALSE(FilesIn(folder.Path(), "frame").empty());
}

// The sample document that ships with the program renders at its own size, and
// its layers move between frames.
TEST(ZavoProgram, RendersTheShippedSample)
{
    ScratchFolder folder;
    const std::string sample = std::string(ZAVO_SOURCE_DIR) + "/resources/samples/sample.zavoproj";
    std::string errors;
    for (const char* frame : {"1", "120"})
        ASSERT_EQ(RunZavo({"-r", sample, "-f", "png", "-start", frame, "-end", frame, "-o", folder / "s.png"}, &errors), 0)
            << errors;
    PF_BaseImage first;
    PF_BaseImage later;
    ASSERT_EQ(PF_ImageIo::LoadImage((folder / "s_00001.png").c_str(), &first, 0, false), 0);
    ASSERT_EQ(PF_ImageIo::LoadImage((folder / "s_00120.png").c_str(), &later, 0, false), 0);
    EXPECT_EQ(first.fWidth, 872);
    EXPECT_EQ(first.fHeight, 486);
    ASSERT_EQ(later.fRowBytes * later.fHeight, first.fRowBytes * first.fHeight);
    const size_t bytes = static_cast<size_t>(first.fRowBytes) * static_cast<size_t>(first.fHeight);
    EXPECT_NE(std::memcmp(first.fPixels, later.fPixels, bytes), 0);
}

// A text whose font this machine lacks renders in the fallback family, as the
// editor draws it, and the render says so; fontconfig sees DejaVu alone.
TEST(ZavoProgram, TextsInMissingFontsRenderInTheFallbackFontWithAWarning)
{
    ScratchFolder folder;
    Touch(folder / "fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig><dir>/usr/share/fonts/truetype/dejavu</dir>"
                                 "<cachedir>" + folder / "fontcache" + "</cachedir></fontconfig>\n");
    const Start start{.environment = {"FONTCONFIG_FILE=" + folder / "fonts.conf"}};
    const auto render = [&](const std::string& font, std::string* errors) {
        Touch(folder / "text.orva", "application/x-vnd.pf_zavodoc\nversion 56\nlayer_type 11\n{\n\ttext \"Hello\"\n"
                                    "\tfont \"" + font + "\"\n\ttextsize 300\n}\n");
        EXPECT_EQ(RunZavo({"-r", folder / "text.orva", "-f", "png", "-start", "0", "-end", "0", "-o", folder / "t.png"},
                          errors, start),
                  0);
        return ReadBytes(folder / "t_00000.png");
    };
    std::string errors;
    const std::string expected = render("DejaVu Sans", &errors);
    EXPECT_EQ(errors, "");
    const std::string longName(10000, 'F');
    for (const std::string& font : {std::string("No Such Font"), longName}) {
        SCOPED_TRACE(font.substr(0, 40));
        errors.clear();
        EXPECT_TRUE(render(font, &errors) == expected);
        EXPECT_EQ(errors, "Warning: missing font: " + font + " (drawn in DejaVu Sans)\n");
    }
    // Quiet with a log, the warning goes to the log alone.
    errors.clear();
    EXPECT_EQ(RunZavo({"-r", folder / "text.orva", "-q", "-log", folder / "render.log", "-f", "png", "-start", "0",
                       "-end", "0", "-o", folder / "t.png"},
                      &errors, start),
              0);
    EXPECT_EQ(errors, "");
    EXPECT_EQ(ReadBytes(folder / "render.log"), "Warning: missing font: " + longName + " (drawn in DejaVu Sans)\n");
}

// A movie or GIF whose name the system can never make is refused before the
// first frame renders, not once the whole movie is made.
TEST(ZavoProgram, AnOutputNamePastTheSystemsLimitIsRefusedAtOnce)
{
    ScratchFolder folder;
    Touch(folder / "walk.orva", kLegacyDocument);
    const struct {
        const char* format;
        std::string error;
    } kCases[] = {
        {"mp4", "Unable to create movie for writing"},
        {"gif", "Unable to create animated GIF for writing"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.format);
        const std::string output = folder / (std::string(253, 'm') + "." + c.format);
        std::string errors;
        EXPECT_EQ(RunZavo({"-r", folder / "walk.orva", "-f", c.format, "-start", "0", "-end", "1", "-o", output},
                          &errors),
                  109);
        EXPECT_EQ(errors, "Error (109): " + c.error + ". Check path: " + output + "\n");
    }
}

// A GIF whose writer cannot start says why: here the output is a link into a
// "folder" that is a file, which the checks of the path itself let through.
TEST(ZavoProgram, AnAnimatedGIFThatCannotBeCreatedSaysWhy)
{
    ScratchFolder folder;
    Touch(folder / "walk.orva", kLegacyDocument);
    Touch(folder / "file", "not a folder");
    const std::string output = folder / "out.gif";
    ASSERT_EQ(symlink((folder / "file/a.gif").c_str(), output.c_str()), 0);
    std::string errors;
    EXPECT_EQ(RunZavo({"-r", folder / "walk.orva", "-f", "gif", "-start", "0", "-end", "1", "-o", output}, &errors),
              109);
    // The program reports in the C locale, whatever the test's own.
    const locale_t plain = newlocale(LC_ALL_MASK, "C", nullptr);
    const std::string reason = strerror_l(ENOTDIR, plain);
    freelocale(plain);
    EXPECT_EQ(errors, "Error (109): Unable to create animated GIF: " + output + ": " + reason + "\n");
}

// The sample's image layer shows its picture, found beside the document by a
// relative reference: the document, its picture and its soundtrack copied to
// another folder render there. make_sample stands the tree at one picture
// pixel per frame pixel with its top-left pixel at (763, 254), behind every
// moving layer, so each opaque pixel of the picture is in the frame as it is
// in the file.
TEST(ZavoProgram, TheShippedSampleShowsItsPictureWhereItsImageLayerStands)
{
    ScratchFolder folder;
    const std::string samples = std::string(ZAVO_SOURCE_DIR) + "/resources/samples/";
    for (const char* file : {"sample.zavoproj", "tree.png", "sample.wav"})
        Touch(folder / file, ReadBytes(samples + file));
    std::string errors;
    for (const char* frame : {"1", "240"})
        ASSERT_EQ(RunZavo({"-r", folder / "sample.zavoproj", "-f", "png", "-start", frame, "-end", frame, "-o",
                           folder / "s.png"},
                          &errors),
                  0)
            << errors;
    for (const char* file : {"s_00001.png", "s_00240.png"}) {
        SCOPED_TRACE(file);
        ExpectTheSamplesPictureIn(folder / file);
    }
}

// A particle template showing a numbered sequence shows, past the last
// picture, what the sequence's image layer shows there on its own: nothing, or
// the last picture when the layer holds it.
TEST(ZavoProgram, AParticleTemplatePastItsSequencesEndShowsWhatItsImageLayerShows)
{
    ScratchFolder folder;
    std::string images;
    const rgb_color colours[] = {{200, 0, 0, 255}, {0, 200, 0, 255}, {0, 0, 200, 255}};
    for (int i = 0; i < 3; ++i) {
        PF_BaseImage picture;
        ASSERT_EQ(picture.Initialize(16, 16, 32), 0);
        PF_ImageOps::Clear(&picture, colours[i]);
        const std::string path = folder / ("p00" + std::to_string(i + 1) + ".png");
        ASSERT_EQ(PF_ImageIo::SaveImage(path.c_str(), &picture), 0);
        images += std::string(i ? "," : "") + "{\"relativeTo\":\"Absolute\",\"path\":\"" + path + "\"}";
    }
    // The strongest colour of the drawn pixels (0 red, 1 green, 2 blue), -1
    // where nothing is drawn: a particle need not stand where the layer does.
    const auto shown = [&](const std::string& file) {
        PF_BaseImage frame;
        EXPECT_EQ(PF_ImageIo::LoadImage(file.c_str(), &frame, 0, false), 0);
        long long sums[3] = {0, 0, 0};
        for (int y = 0; y < frame.fHeight; ++y) {
            for (int x = 0; x < frame.fWidth; ++x) {
                const uint8_t* p = frame.fPixels + y * frame.fRowBytes + x * 4;  // bytes a, r, g, b
                for (int c = 0; c < 3; ++c)
                    sums[c] += p[0] ? p[c + 1] : 0;
            }
        }
        if (sums[0] + sums[1] + sums[2] == 0)
            return -1;
        return static_cast<int>(std::max_element(sums, sums + 3) - sums);
    };
    for (const bool holds : {false, true}) {
        const std::string layer = "{\"type\":\"ImageLayer\",\"persist_last_frame\":" +
                                  std::string(holds ? "true" : "false") + ",\"images\":[" + images +
                                  "],\"image_fileref\":{\"relativeTo\":\"Absolute\",\"path\":\"" + folder / "p001.png" +
                                  "\"}}";
        const std::string head = "{\"mime_type\":\"application/x-vnd.pf_zavodoc\",\"version\":1040,\"major_version\":1,"
                                 "\"project_data\":{\"width\":32,\"height\":32,\"start_frame\":1,\"end_frame\":6,"
                                 "\"fps\":24.0},\"layers\":[";
        Touch(folder / "alone.zavoproj", head + layer + "]}");
        Touch(folder / "particles.zavoproj",
              head + "{\"type\":\"ParticleLayer\",\"num_particles\":1,\"layers\":[" + layer + "]}]}");
        for (const char* frame : {"2", "5"}) {
            SCOPED_TRACE(testing::Message() << "holds " << holds << ", frame " << frame);
            std::string errors;
            for (const char* name : {"alone", "particles"})
                ASSERT_EQ(RunZavo({"-r", folder / (std::string(name) + ".zavoproj"), "-f", "png", "-start", frame,
                                   "-end", frame, "-o", folder / (std::string(name) + ".png")},
                                  &errors),
                          0)
                    << errors;
            const std::string suffix = std::string("_0000") + frame + ".png";
            const int alone = shown(folder / ("alone" + suffix));
            EXPECT_EQ(alone >= 0, std::string(frame) == "2" || holds);
            EXPECT_EQ(shown(folder / ("particles" + suffix)), alone);
        }
    }
}

// A new note is only for editing and renders nothing; one that renders puts
// its box at the frame's centre, the origin, at half opacity over what lies
// below, its text opaque.
TEST(ZavoProgram, ANoteRendersOnlyWhenNotForEditingAndThenAsAHalfTransparentBox)
{
    ScratchFolder folder;
    const std::string head = "{\"mime_type\":\"application/x-vnd.pf_zavodoc\",\"version\":1040,\"major_version\":1,"
                             "\"project_data\":{\"width\":160,\"height\":80,\"start_frame\":1,\"end_frame\":1,"
                             "\"fps\":24.0},\"layers\":[";
    const struct {
        const char* name;
        const char* extra;
        bool shown;
    } cases[] = {
        {"editing", "", false},
        {"rendered", ",\"edit_only\":false", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string doc = folder / (std::string(c.name) + ".zavoproj");
        Touch(doc, head + "{\"type\":\"NoteLayer\",\"text\":\"Fix the arm\"" + c.extra + "}]}");
        std::string errors;
        ASSERT_EQ(RunZavo({"-r", doc, "-f", "png", "-start", "1", "-end", "1", "-o",
                           folder / (std::string(c.name) + ".png")},
                          &errors),
                  0)
            << errors;
        PF_BaseImage frame;
        ASSERT_EQ(PF_ImageIo::LoadImage((folder / (std::string(c.name) + "_00001.png")).c_str(), &frame, 0, false), 0);
        ASSERT_EQ(frame.fWidth, 160);
        const auto at = [&frame](int x, int y) { return frame.fPixels + y * frame.fRowBytes + x * 4; };  // a, r, g, b
        const uint8_t* background = at(2, 2);
        int differing = 0, dark = 0;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 160; ++x) {
                differing += std::memcmp(at(x, y), background, 4) != 0;
                const uint8_t* p = at(x, y);
                dark += p[0] > 200 && p[1] < 40 && p[2] < 40 && p[3] < 40;  // opaque and near black
            }
        EXPECT_EQ(differing > 0, c.shown) << "pixels of the box";
        if (!c.shown)
            continue;
        EXPECT_EQ(std::memcmp(at(79, 39), background, 4), 0) << "the box starts at the origin";
        // W3C "over" of straight colours: the grey label colour at 128 / 255 over the background.
        const uint8_t* inside = at(83, 42);
        const double as = 128.0 / 255.0, ab = background[0] / 255.0, ao = as + ab * (1.0 - as);
        EXPECT_NEAR(inside[0], ao * 255.0, 1.5);
        for (int k = 1; k < 4; ++k)
            EXPECT_NEAR(inside[k], (128.0 * as + background[k] * ab * (1.0 - as)) / ao, 2.0) << k;
        EXPECT_GT(dark, 20) << "the text and the outline";
    }
}

namespace {

// A vector layer of one filled square, `half` units either side of the origin.
std::string SquareLayer(const char* uuid, const std::string& half, const char* rgb, const char* extra)
{
    std::string points;
    for (const auto& [x, y] : {std::pair{"-", "-"}, {"", "-"}, {"", ""}, {"-", ""}})
        points += std::string(points.empty() ? "" : ",") + R"({"type":"Point","position":{"type":"Vec2","when":[0],)" +
                  R"("val":[{"x":)" + x + half + R"(,"y":)" + y + half + "}]}}";
    return std::string(R"({"type":"MeshLayer","uuid":")") + uuid + "\"" + extra +
           R"(,"mesh":{"type":"Mesh","points":[)" + points +
           R"(],"curves":[{"type":"Curve","num_points":4,"closed":true,"points":[{"point":0},{"point":1},{"point":2},)"
           R"({"point":3}]}],"shapes":[{"type":"Shape","id":0,"has_fill":true,"has_outline":false,)"
           R"("edges":{"curve":[0,0,0,0],"segment":[0,1,2,3],"flag":[0,0,0,0]},"style":{"type":"Style",)"
           R"("fill_color":{"type":"Color","when":[0],"val":[)" + rgb + "]}}}]}}";
}

}  // namespace

// A blue drawing under a green cover: a patch of the drawing above the cover
// shows the drawing's fill through it near the patch's origin only, when its
// stored link finds the drawing, with the drawing's blend mode (multiply: blue
// over green is black, by the W3C formula).
TEST(ZavoProgram, APatchShowsItsTargetsFillThroughWhatCoversIt)
{
    ScratchFolder folder;
    const std::string head = "{\"mime_type\":\"application/x-vnd.pf_zavodoc\",\"version\":1040,\"major_version\":1,"
                             "\"project_data\":{\"width\":80,\"height\":60,\"start_frame\":1,\"end_frame\":1,"
                             "\"fps\":24.0},\"layers\":[";
    const char* blue = R"({"r":0,"g":0,"b":1,"a":1})";
    const std::string cover = SquareLayer("COVER", "2", R"({"r":0,"g":0.627451,"b":0,"a":1})", "");
    const struct {
        const char* name;
        const char* targetExtra;
        const char* link;
        int centre[3];  // r, g, b where the patch stands
    } cases[] = {
        {"by-uuid", "", R"("target_layer_uuid":"ARM")", {0, 0, 255}},
        {"by-index", "", R"("target_layer_id":0)", {0, 0, 255}},
        {"unlinked", "", R"("target_layer_uuid":"none such")", {0, 160, 0}},
        {"itself", "", R"("target_layer_id":2)", {0, 160, 0}},
        {"multiply", R"(,"blend_mode":1)", R"("target_layer_uuid":"ARM")", {0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string doc = folder / (std::string(c.name) + ".zavoproj");
        Touch(doc, head + SquareLayer("ARM", "0.6", blue, c.targetExtra) + "," + cover + ",{\"type\":\"PatchLayer\"," +
                       c.link + "}]}");
        std::string errors;
        ASSERT_EQ(RunZavo({"-r", doc, "-f", "png", "-start", "1", "-end", "1", "-o",
                           folder / (std::string(c.name) + ".png")},
                          &errors),
                  0)
            << errors;
        PF_BaseImage frame;
        ASSERT_EQ(PF_ImageIo::LoadImage((folder / (std::string(c.name) + "_00001.png")).c_str(), &frame, 0, false), 0);
        ASSERT_EQ(frame.fWidth, 80);
        const auto at = [&frame](int x, int y) { return frame.fPixels + y * frame.fRowBytes + x * 4; };  // a, r, g, b
        const uint8_t* centre = at(40, 30);
        EXPECT_EQ(centre[0], 255);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(centre[k + 1], c.centre[k]) << k;
        // The drawing reaches 18 pixels out; the patch's rectangle about 8.
        for (const auto& [x, y] : {std::pair{40 + 12, 30}, {40, 30 - 12}, {2, 2}}) {
            const uint8_t* p = at(x, y);
            EXPECT_TRUE(p[0] == 255 && p[1] == 0 && p[2] == 160 && p[3] == 0) << x << "," << y;
        }
    }
}

// A picture of the user's content library is stored relative to that library;
// the command line finds it there through the content folder of the user's
// settings, as the editor does, and not only beside the document, and a
// conversion stores it relative to that library again.
TEST(ZavoProgram, FindsAndKeepsAPictureOfTheUsersContentLibrary)
{
    ScratchFolder folder;
    const std::string settings = WriteSampleWithItsPictureInTheUsersLibrary(folder.Path());
    ASSERT_FALSE(settings.empty());
    std::string errors;
    ASSERT_EQ(RunZavo({"-r", folder / "project/sample.zavoproj", "-f", "png", "-start", "1", "-end", "1", "-o",
                       folder / "s.png"},
                      &errors, {.environment = {settings}}),
              0)
        << errors;
    EXPECT_EQ(errors.find("missing"), std::string::npos) << errors;
    ExpectTheSamplesPictureIn(folder / "s_00001.png");

    ASSERT_EQ(RunZavo({"-ff-convert", "json", folder / "project/sample.zavoproj"}, &errors,
                      {.environment = {settings}}),
              0)
        << errors;
    const std::string converted = ReadBytes(folder / "project/sample.json");
    const size_t reference = converted.find("\"image_fileref\"");
    ASSERT_NE(reference, std::string::npos);
    EXPECT_NE(converted.substr(reference, 120).find("\"relativeTo\": \"User Library\""), std::string::npos)
        << converted.substr(reference, 120);
}

// A picture missing beside its document is looked for in the "Shared
// Resources" folder of the user's content folder, by a render from the
// command line as by the editor.
TEST(ZavoProgram, FindsAMissingPictureInTheUsersSharedResources)
{
    namespace fs = std::filesystem;
    ScratchFolder folder;
    const std::string samples = std::string(ZAVO_SOURCE_DIR) + "/resources/samples/";
    fs::create_directories(folder / "project");
    fs::copy_file(samples + "sample.zavoproj", folder / "project/sample.zavoproj");
    fs::copy_file(samples + "sample.wav", folder / "project/sample.wav");
    fs::create_directories(folder / "content/Shared Resources");
    fs::copy_file(samples + "tree.png", folder / "content/Shared Resources/tree.png");
    const std::string major = ZavoBuild::MajorVersionText().Buffer();
    const std::string settings = folder / ("config/Hollin Works/Zavo/" + major);
    fs::create_directories(settings);
    std::ofstream(settings + "/Zavo" + major + ".user.settings", std::ios::binary)
        << "\"ZavoVersion\"\t\"20261201\"\n\"EditableFilesDir\"\t\"" << folder / "content" << "\"\n"
        << "\"PF_Message_end\"\t\"TRUE\"\n";
    std::string errors;
    ASSERT_EQ(RunZavo({"-r", folder / "project/sample.zavoproj", "-f", "png", "-start", "1", "-end", "1", "-o",
                       folder / "s.png"},
                      &errors, {.environment = {"XDG_CONFIG_HOME=" + folder / "config"}}),
              0)
        << errors;
    ExpectTheSamplesPictureIn(folder / "s_00001.png");
}

// A movie the preferences remember that is now a FIFO is forgotten like one
// that cannot be opened: opening it held the render before its first frame.
TEST(ZavoProgram, ARememberedMovieThatIsAFIFODoesNotHoldTheStart)
{
    ScratchFolder folder;
    ASSERT_EQ(mkfifo((folder / "last.mp4").c_str(), 0600), 0);
    const std::string major = ZavoBuild::MajorVersionText().Buffer();
    const std::string settings = folder / ("config/Hollin Works/Zavo/" + major);
    std::filesystem::create_directories(settings);
    std::ofstream(settings + "/Zavo" + major + ".user.settings", std::ios::binary)
        << "\"ZavoVersion\"\t\"20261201\"\n\"PreviousExportedMovie\"\t\"" << folder / "last.mp4" << "\"\n"
        << "\"PF_Message_end\"\t\"TRUE\"\n";
    const std::string sample = std::string(ZAVO_SOURCE_DIR) + "/resources/samples/sample.zavoproj";
    std::string errors;
    int signal = 0;
    EXPECT_EQ(RunZavo({"-r", sample, "-f", "png", "-start", "1", "-end", "1", "-o", folder / "s.png"}, &errors,
                      {.timeoutSeconds = 30,
                       .endingSignal = &signal,
                       .environment = {"XDG_CONFIG_HOME=" + folder / "config"}}),
              0)
        << errors;
    EXPECT_EQ(signal, 0);
    EXPECT_TRUE(FileThere(folder / "s_00001.png"));
}

// "-f svg" writes one SVG file per frame: the document's header, a group of
// paths per layer, well-formed XML (checked by xmllint where it is installed).
TEST(ZavoProgram, RendersTheShippedSampleAsSVG)
{
    ScratchFolder folder;
    const std::string sample = std::string(ZAVO_SOURCE_DIR) + "/resources/samples/sample.zavoproj";
    std::string errors;
    ASSERT_EQ(RunZavo({"-r", sample, "-f", "svg", "-start", "3", "-end", "3", "-o", folder / "s.svg"}, &errors), 0)
        << errors;
    std::ifstream in(folder / "s_00003.svg");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n", 0), 0u);
    EXPECT_NE(text.find("id=\"Frame_3\""), std::string::npos);
    EXPECT_NE(text.find("width=\"872px\" height=\"486px\""), std::string::npos);
    EXPECT_NE(text.find("<path"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 7), "</svg>\n");
    if (std::system("command -v xmllint > /dev/null 2>&1") == 0) {
        EXPECT_EQ(std::system(("xmllint --noout --nonet '" + folder / "s_00003.svg" + "'").c_str()), 0);
    }
}

// An output that is a link stays a link: the render replaces the file the
// link names, or makes it when the link leads to no file yet.
TEST(ZavoProgram, OutputsThroughALinkWriteTheFileTheLinkNames)
{
    ScratchFolder folder;
    const std::string sample = std::string(ZAVO_SOURCE_DIR) + "/resources/samples/sample.zavoproj";
    mkdir((folder / "older").c_str(), 0700);
    const struct {
        const char* format;
        const char* written;
        bool older;  // whether the link leads to an older render
    } kCases[] = {
        {"png", "s_00001.png", true},  {"png", "s_00001.png", false}, {"psd", "s_00001.psd", true},
        {"svg", "s_00001.svg", true},  {"svg", "s_00001.svg", false}, {"gif", "s.gif", true},
        {"gif", "s.gif", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.format) + (c.older ? " over an older render" : " through a dangling link"));
        const std::string target = folder / "older/" + c.written;
        const std::string link = folder / c.written;
        std::filesystem::remove(target);
        std::filesystem::remove(link);
        if (c.older)
            Touch(target, "an older render");
        std::filesystem::create_symlink(target, link);
        std::string errors;
        ASSERT_EQ(RunZavo({"-r", sample, "-f", c.format, "-start", "1", "-end", "1", "-o",
                           folder / (std::string("s.") + c.format)},
                          &errors),
                  0)
            << errors;
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        EXPECT_GT(FileThere(target) ? std::filesystem::file_size(target) : 0, 100u);
    }
}

// The headless job of ./run.sh: the sample becomes a movie with its soundtrack,
// also when the format is given without its preset.
TEST(ZavoProgram, TheShippedSampleBecomesAMovieWithItsSoundtrack)
{
    if (!media_test::HaveProgram("/usr/bin/ffprobe"))
        GTEST_SKIP() << "ffprobe is not installed";
    ScratchFolder folder;
    const std::string sample = std::string(ZAVO_SOURCE_DIR) + "/resources/samples/sample.zavoproj";
    const std::vector<std::string> kPresetWords[] = {{"-options", "MP4 (MPEG4-AAC)"}, {}};
    for (const std::vector<std::string>& presetWords : kPresetWords) {
        SCOPED_TRACE(presetWords.size());
        std::vector<std::string> arguments{"-r", sample, "-f", "mp4", "-start", "1", "-end", "24", "-o",
                                           folder / "s.mp4"};
        arguments.insert(arguments.end(), presetWords.begin(), presetWords.end());
        std::string errors;
        ASSERT_EQ(RunZavo(arguments, &errors), 0) << errors;
        const std::string streams = media_test::RunProgram(
            {"ffprobe", "-v", "error", "-count_frames", "-show_entries",
             "stream=codec_type,codec_name,nb_read_frames:format=format_name", "-of", "csv=p=0", folder / "s.mp4"});
        EXPECT_NE(streams.find("mpeg4,video,24"), std::string::npos) << streams;
        EXPECT_NE(streams.find("aac,audio"), std::string::npos) << streams;
        EXPECT_NE(streams.find("mp4"), std::string::npos) << streams;
    }
}

// A range that ends before it starts renders its first frame alone, with that
// frame's sound, on several threads as on one: ffprobe counts one picture (the
// threads once wrote a movie without any, or failed a GIF).
TEST(ZavoProgram, ARangeThatEndsBeforeItStartsRendersItsFirstFrame)
{
    if (!media_test::HaveProgram("/usr/bin/ffprobe"))
        GTEST_SKIP() << "ffprobe is not installed";
    ScratchFolder folder;
    const std::string sample = std::string(ZAVO_SOURCE_DIR) + "/resources/samples/sample.zavoproj";
    const struct {
        const char* output;
        const char* threads;
        const char* streams;
    } kCases[] = {
        {"s.mp4", "yes", "video,1\naudio,"}, {"s.mp4", "no", "video,1\naudio,"},
        {"s.gif", "yes", "video,1\n"},       {"s.gif", "no", "video,1\n"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.output) + " threads " + c.threads);
        std::filesystem::remove(folder / c.output);
        const std::string format = std::filesystem::path(c.output).extension().string().substr(1);
        std::string errors;
        ASSERT_EQ(RunZavo({"-r", sample, "-f", format, "-multithread", c.threads, "-start", "20", "-end", "10", "-o",
                           folder / c.output},
                          &errors),
                  0)
            << errors;
        const std::string streams =
            media_test::RunProgram({"ffprobe", "-v", "error", "-count_frames", "-show_entries",
                                    "stream=codec_type,nb_read_frames", "-of", "csv=p=0", folder / c.output});
        EXPECT_EQ(streams.rfind(c.streams, 0), 0u) << streams;
    }
}

// A document of odd sides keeps them in a movie whose encoder takes them (the
// AVI's PNG frames, MPEG-4), and loses the odd column and row only where the
// encoder wants even sides (H.265), as ffprobe reports.
TEST(ZavoProgram, AnOddSizedDocumentKeepsItsSizeWhereTheEncoderTakesIt)
{
    if (!media_test::HaveProgram("/usr/bin/ffprobe"))
        GTEST_SKIP() << "ffprobe is not installed";
    ScratchFolder folder;
    const std::string samples = std::string(ZAVO_SOURCE_DIR) + "/resources/samples/";
    std::string document = ReadBytes(samples + "sample.zavoproj");
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"\"width\": 872", "\"width\": 101"},
                                   {"\"height\": 486", "\"height\": 61"}}) {
        const size_t at = document.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        document.replace(at, from.size(), to);
    }
    Touch(folder / "odd.zavoproj", document);
    for (const char* media : {"sample.wav", "tree.png"})
        Touch(folder / media, ReadBytes(samples + media));
    const struct {
        std::vector<std::string> words;
        const char* movie;
        const char* stream;
    } cases[] = {
        {{"-f", "avi"}, "odd.avi", "png,101,61\n"},
        {{"-f", "mp4", "-options", "MP4 (MPEG4-AAC)"}, "odd.mp4", "mpeg4,101,61\n"},
        {{"-f", "mp4", "-options", "MP4 (H.265-AAC)"}, "even.mp4", "hevc,100,60\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.movie);
        std::vector<std::string> arguments{"-r", folder / "odd.zavoproj", "-q", "-start", "1", "-end", "2", "-o",
                                           folder / c.movie};
        arguments.insert(arguments.begin() + 3, c.words.begin(), c.words.end());
        std::string errors;
        ASSERT_EQ(RunZavo(arguments, &errors), 0) << errors;
        EXPECT_EQ(media_test::RunProgram({"ffprobe", "-v", "error", "-select_streams", "v", "-show_entries",
                                          "stream=codec_name,width,height", "-of", "csv=p=0", folder / c.movie}),
                  c.stream);
    }
}

// A movie that runs out of room stops at the first failed write: with -q the
// program says nothing at all and exits 109; without it, one numbered line
// (and at most the writer's own line) instead of one line per packet, naming the
// frame and FFmpeg's reason. The target file is not left half-written. Both the
// threaded and the single render manager. The limit leaves room for the
// mixed sound (some 450 KB) and stops the movie, ten times larger, after a few
// frames.
TEST(ZavoProgram, AMovieOnAFullDiskStopsAtTheFirstFailedWrite)
{
    ScratchFolder folder;
    const std::string sample = std::string(ZAVO_SOURCE_DIR) + "/resources/samples/sample.zavoproj";
    const std::string movie = folder / "s.mov";
    constexpr rlim_t kRoom = 1024 * 1024;
    // Fontconfig writes its caches at the first use after a font folder changed
    // (another test's fonts, say): that happens before the limit, not under it.
    std::string warming;
    ASSERT_EQ(RunZavo({"-r", sample, "-start", "1", "-end", "1", "-o", folder / "warm.png", "-q"}, &warming), 0)
        << warming;
    for (const char* threads : {"yes", "no"}) {
        SCOPED_TRACE(threads);
        const std::vector<std::string> arguments{"-r",   sample, "-f", "mov", "-start", "1", "-end", "60",
                                                 "-multithread", threads, "-o", movie};
        std::string errors, output;
        std::vector<std::string> quiet = arguments;
        quiet.push_back("-q");
        EXPECT_EQ(RunZavo(quiet, &errors, {kRoom, &output}), 109);
        EXPECT_EQ(errors, "");
        EXPECT_EQ(output, "");
        EXPECT_FALSE(FileThere(movie));

        errors.clear();
        EXPECT_EQ(RunZavo(arguments, &errors, {kRoom}), 109);
        EXPECT_EQ(CountOf(errors, "Error (109): "), 1u) << errors;
        EXPECT_LE(CountOf(errors, "\nError while writing output packet") + (errors.rfind("Error while writing", 0) == 0),
                  1u)
            << errors;
        EXPECT_LE(CountOf(errors, "\n"), 2u) << errors;
        // The numbered line names the frame the movie could not take and why.
        const std::string line = errors.substr(errors.find("Error (109): "));
        EXPECT_NE(line.find(" (Frame "), std::string::npos) << errors;
        EXPECT_NE(line.find(movie + ": Error while writing output packet: File too large)\n"), std::string::npos)
            << errors;
        EXPECT_FALSE(FileThere(movie));
    }
}

// The encoders' own notes (the H.265 encoder's banner, say) show only with -v.
TEST(ZavoProgram, AnH265MovieIsQuietUnlessVerbose)
{
    if (!media_test::HaveProgram("/usr/bin/ffprobe"))
        GTEST_SKIP() << "ffprobe is not installed";
    ScratchFolder folder;
    const std::string sample = std::string(ZAVO_SOURCE_DIR) + "/resources/samples/sample.zavoproj";
    const std::string movie = folder / "s.mp4";
    const std::vector<std::string> arguments{"-r", sample, "-f", "mp4", "-options", "MP4 (H.265-AAC)", "-start", "1",
                                             "-end", "2", "-o", movie};
    std::string errors;
    ASSERT_EQ(RunZavo(arguments, &errors), 0) << errors;
    EXPECT_EQ(errors, "");
    const std::string streams = media_test::RunProgram(
        {"ffprobe", "-v", "error", "-select_streams", "v", "-show_entries", "stream=codec_name", "-of", "csv=p=0",
         movie});
    EXPECT_NE(streams.find("hevc"), std::string::npos) << streams;

    std::vector<std::string> verbose = arguments;
    verbose.push_back("-v");
    errors.clear();
    ASSERT_EQ(RunZavo(verbose, &errors), 0) << errors;
    EXPECT_NE(errors.find("x265"), std::string::npos) << "the encoder speaks when asked";
}

// A picture layer showing a movie without sound renders without a word: its
// soundtrack is looked for and, missing, not reported as a broken input.
TEST(ZavoProgram, ASilentMovieRendersQuietly)
{
    if (!media_test::HaveProgram("/usr/bin/ffmpeg"))
        GTEST_SKIP() << "ffmpeg is not installed";
    ScratchFolder folder;
    const std::string movie = folder / "silent.mp4";
    media_test::RunProgram({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=64x36:rate=24", "-frames:v",
                            "10", "-pix_fmt", "yuv420p", movie});
    ASSERT_GT(ReadBytes(movie).size(), 0u);
    Touch(folder / "d.zavoproj",
          "{\"mime_type\":\"application/x-vnd.pf_zavodoc\",\"version\":1040,\"major_version\":1,"
          "\"project_data\":{\"width\":64,\"height\":36,\"start_frame\":1,\"end_frame\":2,\"fps\":24.0},"
          "\"layers\":[{\"type\":\"ImageLayer\",\"image_path\":\"" + movie + "\"}]}");
    std::string errors;
    EXPECT_EQ(RunZavo({"-r", folder / "d.zavoproj", "-f", "png", "-o", folder / "f.png"}, &errors), 0);
    EXPECT_EQ(errors, "");
    EXPECT_GT(ReadBytes(folder / "f_00002.png").size(), 0u);
}

// Brushed strokes render with the shipped brush in the command-line modes:
// the sample with every stroke brushed, rendered by the program, equals the
// same document drawn here with the brush listed, and differs widely from it
// drawn without.
TEST(ZavoProgram, BrushedStrokesDrawWithTheShippedBrush)
{
    ScratchFolder folder;
    const std::string samples = std::string(ZAVO_SOURCE_DIR) + "/resources/samples/";
    std::string document = ReadBytes(samples + "sample.zavoproj");
    const std::string unbrushed = "\"brush_name\": \"\"";
    ASSERT_NE(document.find(unbrushed), std::string::npos);
    for (size_t at = document.find(unbrushed); at != std::string::npos; at = document.find(unbrushed, at))
        document.replace(at, unbrushed.size(), "\"brush_name\": \"Brush502.png\"");
    Touch(folder / "brushed.zavoproj", document);
    for (const char* file : {"tree.png", "sample.wav"})
        Touch(folder / file, ReadBytes(samples + file));
    const auto render = [&](const std::string& name) {
        Renderer r({"-r", folder / "brushed.zavoproj", "-f", "png", "-start", "1", "-end", "1", "-o", folder / name});
        EXPECT_EQ(r.renderer.Render(), 0) << r.err.Text();
    };
    // Set up as the program sets itself up.
    PF_ImageOps::InitAlphaTables();
    const bool fonts = PF_Font::InitFreeType();
    std::string errors;
    ASSERT_EQ(RunZavo({"-r", folder / "brushed.zavoproj", "-f", "png", "-start", "1", "-end", "1", "-o",
                       folder / "program.png"},
                      &errors),
              0)
        << errors;
    {
        const M_Brush brush((std::string(ZAVO_SOURCE_DIR) + "/resources/Support/Brushes/Brush502.png").c_str(), 0);
        ZavoGlobals::BrushList.Add(const_cast<M_Brush*>(&brush));
        render("listed.png");
        ZavoGlobals::BrushList.RemoveAt(0);
    }
    ASSERT_EQ(ZavoGlobals::BrushList.Count(), 0);
    render("missing.png");
    if (fonts)
        PF_Font::ShutdownFreeType();

    PF_BaseImage program, listed, missing;
    ASSERT_EQ(PF_ImageIo::LoadImage((folder / "program_00001.png").c_str(), &program, 0, false), 0);
    ASSERT_EQ(PF_ImageIo::LoadImage((folder / "listed_00001.png").c_str(), &listed, 0, false), 0);
    ASSERT_EQ(PF_ImageIo::LoadImage((folder / "missing_00001.png").c_str(), &missing, 0, false), 0);
    ASSERT_EQ(program.fWidth, listed.fWidth);
    ASSERT_EQ(program.fHeight, listed.fHeight);
    const auto differing = [&](const PF_BaseImage& other) {
        int count = 0;
        for (int y = 0; y < program.fHeight; ++y)
            for (int x = 0; x < program.fWidth; ++x)
                count += std::memcmp(program.PixelAddress(x, y), other.PixelAddress(x, y), 4) != 0 ? 1 : 0;
        return count;
    };
    EXPECT_EQ(differing(listed), 0);
    EXPECT_GT(differing(missing), 2000) << "the brush changes the strokes";
}

// The user's own brushes, in the content folder the user's settings name,
// draw in the command-line modes as in the editor: strokes brushed with a
// user brush render as the same strokes brushed with the shipped brush it is
// a copy of.
TEST(ZavoProgram, BrushedStrokesDrawWithTheUsersOwnBrushToo)
{
    ScratchFolder folder;
    const std::string settings = WriteSampleWithItsPictureInTheUsersLibrary(folder.Path());
    ASSERT_FALSE(settings.empty());
    std::filesystem::create_directories(folder / "content/Brushes");
    Touch(folder / "content/Brushes/Mine.png",
          ReadBytes(std::string(ZAVO_SOURCE_DIR) + "/resources/Support/Brushes/Brush502.png"));
    const std::string document = ReadBytes(folder / "project/sample.zavoproj");
    const std::string unbrushed = "\"brush_name\": \"\"";
    ASSERT_NE(document.find(unbrushed), std::string::npos);
    for (const char* brush : {"Mine", "Brush502"}) {
        SCOPED_TRACE(brush);
        std::string brushed = document;
        const std::string name = std::string("\"brush_name\": \"") + brush + ".png\"";
        for (size_t at = brushed.find(unbrushed); at != std::string::npos; at = brushed.find(unbrushed, at))
            brushed.replace(at, unbrushed.size(), name);
        const std::string project = folder / ("project/" + std::string(brush) + ".zavoproj");
        Touch(project, brushed);
        std::string errors;
        ASSERT_EQ(RunZavo({"-r", project, "-f", "png", "-start", "1", "-end", "1", "-o", folder / brush},
                          &errors, {.environment = {settings}}),
                  0)
            << errors;
    }
    PF_BaseImage mine, shipped;
    ASSERT_EQ(PF_ImageIo::LoadImage((folder / "Mine_00001.png").c_str(), &mine, 0, false), 0);
    ASSERT_EQ(PF_ImageIo::LoadImage((folder / "Brush502_00001.png").c_str(), &shipped, 0, false), 0);
    ASSERT_EQ(mine.fWidth, shipped.fWidth);
    ASSERT_EQ(mine.fHeight, shipped.fHeight);
    int differing = 0;
    for (int y = 0; y < mine.fHeight; ++y)
        for (int x = 0; x < mine.fWidth; ++x)
            differing += std::memcmp(mine.PixelAddress(x, y), shipped.PixelAddress(x, y), 4) != 0 ? 1 : 0;
    EXPECT_EQ(differing, 0);
}

// Text layers draw their word balloons in the command-line modes as in the
// editor: the shipped balloon, and the user's own copy of it in the content
// folder the settings name, both around the text, which alone looks far
// different.
TEST(ZavoProgram, TextsDrawTheirWordBalloonsShippedOrTheUsersOwn)
{
    ScratchFolder folder;
    const std::string settings = WriteSampleWithItsPictureInTheUsersLibrary(folder.Path());
    ASSERT_FALSE(settings.empty());
    std::filesystem::create_directories(folder / "content/Word Balloons");
    Touch(folder / "content/Word Balloons/Mine.orva",
          ReadBytes(std::string(ZAVO_SOURCE_DIR) + "/resources/Support/Common/Word Balloons/Speech.orva"));
    const auto render = [&](const std::string& balloon, PF_BaseImage* frame) {
        Touch(folder / "text.orva", "application/x-vnd.pf_zavodoc\nversion 56\nlayer_type 11\n{\n\ttext \"Hello\"\n"
                                    "\tballoonstyle \"" + balloon + "\"\n}\n");
        const std::string name = balloon.empty() ? "none" : balloon;
        std::string errors;
        EXPECT_EQ(RunZavo({"-r", folder / "text.orva", "-f", "png", "-start", "0", "-end", "0", "-o", folder / name},
                          &errors, {.environment = {settings}}),
                  0)
            << errors;
        EXPECT_EQ(PF_ImageIo::LoadImage((folder / (name + "_00000.png")).c_str(), frame, 0, false), 0);
    };
    PF_BaseImage none, shipped, mine;
    render("", &none);
    render("Speech", &shipped);
    render("Mine", &mine);
    ASSERT_GT(shipped.fWidth, 0);
    const auto differing = [&](const PF_BaseImage& other) {
        if (other.fWidth != shipped.fWidth || other.fHeight != shipped.fHeight)
            return -1;
        int count = 0;
        for (int y = 0; y < shipped.fHeight; ++y)
            for (int x = 0; x < shipped.fWidth; ++x)
                count += std::memcmp(shipped.PixelAddress(x, y), other.PixelAddress(x, y), 4) != 0 ? 1 : 0;
        return count;
    };
    EXPECT_EQ(differing(mine), 0);
    EXPECT_GT(differing(none), 2000) << "the balloon's outline and fill around the text";
}

// The shipped sample carries the preview of the frame it opens at: the
// desktop's thumbnailer writes a 256 pixel picture of it that ImageMagick
// finds close to the command line's render of that frame, laid over the
// document's background colour, at that size.
TEST(ZavoProgram, TheShippedSampleCarriesThePreviewOfItsOpeningFrame)
{
    if (system("command -v compare >/dev/null 2>&1 && command -v python3 >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "needs ImageMagick and Python";
    ScratchFolder folder;
    const std::string sample = std::string(ZAVO_SOURCE_DIR) + "/resources/samples/sample.zavoproj";
    const auto output = [](const std::string& command) {
        std::string text;
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char buffer[256];
            while (fgets(buffer, sizeof buffer, pipe))
                text += buffer;
            pclose(pipe);
        }
        return text;
    };
    const std::string thumbnail = folder / "thumbnail.png";
    ASSERT_EQ(system(("'" ZAVO_THUMBNAILER "' -s 256 '" + sample + "' '" + thumbnail + "'").c_str()), 0);
    EXPECT_EQ(output("identify -format '%[fx:max(w,h)]' '" + thumbnail + "'"), "256");
    std::string errors;
    ASSERT_EQ(RunZavo({"-r", sample, "-f", "png", "-start", "0", "-end", "0", "-o", folder / "frame.png"}, &errors), 0)
        << errors;
    const std::string background =
        output("python3 -c \"import json,sys\nc=json.load(open(sys.argv[1]))['project_data']['back_color']\n"
               "print('rgb(%d,%d,%d)' % (c['r'], c['g'], c['b']), end='')\" '" + sample + "'");
    const std::string reference = folder / "reference.png";
    ASSERT_EQ(system(("convert '" + (folder / "frame_00000.png") + "' -background '" + background +
                      "' -flatten -resize 256x256 -type TrueColor '" + reference + "'")
                         .c_str()),
              0)
        << background;
    const std::string difference =
        output("compare -metric RMSE '" + thumbnail + "' '" + reference + "' null: 2>&1 | sed 's/.*(\\(.*\\))/\\1/'");
    char* end = nullptr;
    const double rmse = std::strtod(difference.c_str(), &end);
    ASSERT_NE(end, difference.c_str()) << difference;
    EXPECT_LT(rmse, 0.05);
}
