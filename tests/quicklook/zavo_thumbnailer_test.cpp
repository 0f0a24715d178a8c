// zavo-thumbnailer run as the desktop runs it: a separate process given a size,
// a document and an output path.
#include "ql_fixtures.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// The defaults are what a caller sees when the fork or the wait fails, so such a run matches none
// of the exit codes the tests expect.
struct ThumbnailerRun {
    int status = -1;      // the exit status; -1 when it did not exit normally
    long peakKiB = 0;     // the largest resident size it reached
};

// Forks, runs the program with these arguments and waits for it. A status of 127 means the program
// could not be started; -1 means a signal ended it or there was no child to wait for.
ThumbnailerRun RunThumbnailerMeasured(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    std::string program = ZAVO_THUMBNAILER;
    argv.push_back(program.data());
    // execv wants pointers to writable characters and the arguments are const, so they are copied.
    // argv points into program and copies, so neither may change or go away before execv.
    std::vector<std::string> copies = arguments;
    for (std::string& argument : copies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        // A pending alarm survives execv, so the 60 seconds count against the thumbnailer itself.
        // The signal makes the status -1, which differs from the 1 or 2 of an orderly refusal.
        alarm(60);  // a thumbnailer that blocks is ended, and fails its test
        execv(program.c_str(), argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and the output buffers
        // inherited from the test process, which exit would run and flush a second time.
        _exit(127);
    }
    int status = 0;
    rusage usage {};
    ThumbnailerRun run;
    // wait4 gives the usage of this one child. getrusage with RUSAGE_CHILDREN would give the
    // largest of all children waited for so far, so a heavy earlier run would count against a
    // later one.
    if (child < 0 || wait4(child, &status, 0, &usage) != child)
        return run;
    run.peakKiB = usage.ru_maxrss;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

int RunThumbnailer(const std::vector<std::string>& arguments)
{
    return RunThumbnailerMeasured(arguments).status;
}

bool Near(const RGB& a, const RGB& b)
{
    // JPEG is lossy, so each channel may be off by 12 either way: against a red of 230, 242 still
    // passes and 243 does not.
    return std::abs(a.red - b.red) <= 12 && std::abs(a.green - b.green) <= 12 && std::abs(a.blue - b.blue) <= 12;
}

class Thumbnailer : public ::testing::Test {
protected:
    ScratchFolder fFolder;
};

TEST_F(Thumbnailer, ScalesEachStoredThumbnailToFitTheSize)
{
    const RGB orange {230, 120, 20};
    const Bytes wide = MakeJPEG(200, 100, orange);
    const Bytes tall = MakeJPEG(60, 180, orange);
    // The project entry is an empty object, so the picture can come only from preview.jpg. The
    // tall document below is the reverse: it has no preview.jpg, only a picture inside its
    // project.
    WriteZip(fFolder.Path("wide.zavo"), {{"preview.jpg", wide}, {"Project.zavoproj", AsBytes("{}")}});
    WriteFile(fFolder.Path("wide.zavoproj"), ProjectJSON(wide));
    WriteFile(fFolder.Path("wide.orva"), LegacyText(wide));
    WriteZip(fFolder.Path("tall.orvia"), {{"Project.orviaproj", AsBytes(ProjectJSON(tall))}});
    // The longer side takes the size and the other follows: 200 by 100 at 64 gives 100 * 64 / 200
    // = 32, and 60 by 180 at 30 gives 60 * 30 / 180 = 10.
    const struct {
        const char* document;
        const char* size;
        unsigned width, height;
    } cases[] = {
        {"wide.zavo", "64", 64, 32},
        {"wide.zavoproj", "128", 128, 64},
        {"wide.orva", "50", 50, 25},
        {"tall.orvia", "30", 10, 30},
        {"wide.zavo", "256", 200, 100},  // never enlarged
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(std::string(testCase.document) + " at " + testCase.size);
        const std::string output = fFolder.Path("out.png");
        // Every case writes the same out.png, so a failed run must end the test here, or the
        // checks below would read the previous case's picture.
        ASSERT_EQ(RunThumbnailer({"-s", testCase.size, fFolder.Path(testCase.document), output}), 0);
        DecodedImage image;
        ASSERT_TRUE(DecodeImage(output, FIF_PNG, image));
        EXPECT_EQ(image.width, testCase.width);
        EXPECT_EQ(image.height, testCase.height);
        EXPECT_TRUE(Near(image.centre, orange)) << image.centre.red << "," << image.centre.green << "," << image.centre.blue;
    }
}

TEST_F(Thumbnailer, AcceptsFileAddresses)
{
    const Bytes jpeg = MakeJPEG(40, 40, {20, 20, 220});
    WriteFile(fFolder.Path("with space.zavoproj"), ProjectJSON(jpeg));
    // The file's name has a real space, so the run succeeds only if %20 is decoded before the file
    // is opened.
    std::string address = "file://" + fFolder.Path("with%20space.zavoproj");
    ASSERT_EQ(RunThumbnailer({"-s", "20", address, fFolder.Path("out.png")}), 0);
    DecodedImage image;
    ASSERT_TRUE(DecodeImage(fFolder.Path("out.png"), FIF_PNG, image));
    EXPECT_EQ(image.width, 20u);
    EXPECT_EQ(RunThumbnailer({"-s", "20", "http://example.invalid/a.zavo", fFolder.Path("web.png")}), 1);
    EXPECT_FALSE(FileExists(fFolder.Path("web.png")));
}

TEST_F(Thumbnailer, PreviewModeWritesTheStoredJPEG)
{
    const Bytes jpeg = MakeJPEG(90, 30, {200, 200, 200});
    WriteZip(fFolder.Path("doc.zavo"), {{"preview.jpg", jpeg}});
    WriteFile(fFolder.Path("doc.orva"), LegacyText(jpeg));
    WriteFile(fFolder.Path("doc.zavoproj"), ProjectJSON(jpeg));
    for (const char* document : {"doc.zavo", "doc.orva"}) {
        SCOPED_TRACE(document);
        const std::string output = fFolder.Path("preview.jpg");
        ASSERT_EQ(RunThumbnailer({"--preview", fFolder.Path(document), output}), 0);
        // Compares byte for byte, so a preview decoded and encoded again would fail even if it
        // looked the same.
        EXPECT_EQ(ReadFile(output), jpeg);
    }
    // A bare project file is refused in this mode, although -s makes a thumbnail from the same
    // kind of file.
    EXPECT_EQ(RunThumbnailer({"--preview", fFolder.Path("doc.zavoproj"), fFolder.Path("project.jpg")}), 1);
    EXPECT_FALSE(FileExists(fFolder.Path("project.jpg")));
}

TEST_F(Thumbnailer, OtherOrDamagedFilesGiveNoThumbnail)
{
    const Bytes jpeg = MakeJPEG(64, 64, {0, 128, 0});
    // Keeps the first third of the bytes, so the picture starts properly and then runs out of
    // data.
    const Bytes truncated(jpeg.begin(), jpeg.begin() + jpeg.size() / 3);
    Bytes scrambled = jpeg;
    // Leaves the first 20 bytes alone, so the data still starts as a JPEG, then changes every
    // seventh byte; an XOR with a value other than zero always alters the byte.
    for (size_t i = 20; i < scrambled.size(); i += 7)
        scrambled[i] = static_cast<unsigned char>(scrambled[i] ^ 0x5A);
    Bytes damagedZip;
    WriteZip(fFolder.Path("source.zavo"), {{"preview.jpg", jpeg}});
    damagedZip = ReadFile(fFolder.Path("source.zavo"));
    // The 30 fixed bytes of the first zip header stay whole. The name preview.jpg fills bytes 30
    // to 40, so the damage starts at its last letter and runs on into the data.
    for (size_t i = 40; i < damagedZip.size() && i < 200; ++i)
        damagedZip[i] = static_cast<unsigned char>(damagedZip[i] ^ 0xFF);
    // The same text gives a thumbnail when the file is named .orva, so here only the name can be
    // the cause of the refusal.
    WriteFile(fFolder.Path("notes.txt"), LegacyText(jpeg));
    WriteFile(fFolder.Path("damaged.zavo"), damagedZip);
    WriteZip(fFolder.Path("truncated.zavo"), {{"preview.jpg", truncated}});
    WriteZip(fFolder.Path("scrambled.zavo"), {{"preview.jpg", scrambled}});
    // The entry named preview.jpg holds a whole zip archive instead of a picture.
    WriteZip(fFolder.Path("png.zavo"), {{"preview.jpg", ReadFile(fFolder.Path("source.zavo"))}});
    // The Base64 is valid and decodes, but to plain words, so the refusal has to come from reading
    // the picture.
    WriteFile(fFolder.Path("text.orva"), "DocumentThumbnail\"\t\"" + Base64(AsBytes("not an image")) + "\"");
    WriteFile(fFolder.Path("half.zavoproj"), ProjectJSON(jpeg).substr(0, 200));
    for (const char* document : {"notes.txt", "damaged.zavo", "truncated.zavo", "scrambled.zavo", "png.zavo", "text.orva",
                                 "half.zavoproj", "missing.zavo"}) {
        SCOPED_TRACE(document);
        const std::string output = fFolder.Path(std::string(document) + ".png");
        const int status = RunThumbnailer({"-s", "32", fFolder.Path(document), output});
        // Any exit code above zero will do, but a crash or a timeout gives -1 and fails.
        EXPECT_GT(status, 0);
        EXPECT_FALSE(FileExists(output));
    }
}

// Desktops run the thumbnailer on files anyone can make. A preview whose header
// claims 32768 pixels a side, over 17 KB of data, would take gigabytes decoded
// whole: it is decoded at an eighth of its size and stops where its data ends.
TEST_F(Thumbnailer, APreviewClaimingAHugeSizeCostsLittle)
{
    Bytes claiming = MakeNoiseJPEG(96, 96, 7);
    // Noise compresses badly, which is what makes so small a picture this large; the check guards
    // that premise before the header is changed.
    ASSERT_GT(claiming.size(), 17000u);
    ClaimJPEGSize(claiming, 32768, 32768);
    WriteZip(fFolder.Path("claims.zavo"), {{"preview.jpg", claiming}});
    WriteFile(fFolder.Path("claims.zavoproj"), ProjectJSON(claiming));
    // 200 MiB. At three bytes a pixel the claimed picture takes 3 GiB whole, but 4096 * 4096 * 3
    // bytes, or 48 MiB, at an eighth of each side.
    constexpr long kPeakLimitKiB = 200 * 1024;
    for (const char* document : {"claims.zavo", "claims.zavoproj"}) {
        for (const char* mode : {"-s", "--preview"}) {
            SCOPED_TRACE(std::string(document) + " " + mode);
            const std::string output = fFolder.Path(std::string(document) + ".out");
            const ThumbnailerRun run = std::string(mode) == "-s"
                                ? RunThumbnailerMeasured({"-s", "256", fFolder.Path(document), output})
                                : RunThumbnailerMeasured({"--preview", fFolder.Path(document), output});
            EXPECT_EQ(run.status, 1);  // no thumbnail, and not ended by a resource limit
            EXPECT_LT(run.peakKiB, kPeakLimitKiB);
            EXPECT_FALSE(FileExists(output));
        }
    }
}

// A large picture asked for small is decoded at a reduced scale, and looks the same.
TEST_F(Thumbnailer, LargePreviewsAreDecodedReduced)
{
    WriteZip(fFolder.Path("large.zavo"), {{"preview.jpg", MakeJPEG(2400, 1600, {200, 40, 90})}});
    struct Case {
        const char* size;
        // At 64 the height is 1600 * 64 / 2400 = 42.67, which must round to 43, not be cut to 42.
        // At 4000 the picture keeps its own size.
        unsigned width, height;
    } cases[] = {{"64", 64, 43}, {"300", 300, 200}, {"2400", 2400, 1600}, {"4000", 2400, 1600}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const std::string output = fFolder.Path(std::string("large-") + c.size + ".png");
        ASSERT_EQ(RunThumbnailer({"-s", c.size, fFolder.Path("large.zavo"), output}), 0);
        DecodedImage image;
        ASSERT_TRUE(DecodeImage(output, FIF_PNG, image));
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        EXPECT_TRUE(Near(image.centre, {200, 40, 90}));
    }
}

// A FIFO opened for reading waits for a writer for ever: it is no document.
TEST_F(Thumbnailer, AFifoInADocumentsPlaceGivesNoThumbnail)
{
    for (const char* name : {"pipe.zavo", "pipe.zavoproj", "pipe.orva"}) {
        SCOPED_TRACE(name);
        // Nothing ever opens the other end, so a thumbnailer that waits on the pipe runs into the
        // alarm and gives -1 instead of 1.
        ASSERT_EQ(mkfifo(fFolder.Path(name).c_str(), 0600), 0);
        EXPECT_EQ(RunThumbnailer({"-s", "64", fFolder.Path(name), fFolder.Path("out.png")}), 1);
        EXPECT_EQ(RunThumbnailer({"--preview", fFolder.Path(name), fFolder.Path("out.jpg")}), 1);
    }
}

TEST_F(Thumbnailer, WrongCommandLinesAreRefused)
{
    const Bytes jpeg = MakeJPEG(16, 16, {1, 2, 3});
    // The document itself is good, so each refusal below comes from the arguments. Exit code 2
    // means a wrong command line, 1 a document that gives no thumbnail.
    WriteFile(fFolder.Path("a.zavoproj"), ProjectJSON(jpeg));
    const std::string input = fFolder.Path("a.zavoproj");
    const std::string output = fFolder.Path("a.png");
    const std::vector<std::vector<std::string>> lines = {
        {},
        {"-s", "64", input},
        {"-s", "0", input, output},
        {"-s", "-4", input, output},
        {"-s", "12x", input, output},
        {"-s", "99999", input, output},
        {"-x", "64", input, output},
        {"--preview", input},
    };
    for (const auto& line : lines) {
        SCOPED_TRACE(testing::PrintToString(line));
        EXPECT_EQ(RunThumbnailer(line), 2);
    }
    EXPECT_FALSE(FileExists(output));
}

// --help and --version explain the program on standard output and succeed;
// the manual page is made from them.
TEST_F(Thumbnailer, HelpAndVersionExplainTheProgram)
{
    // popen runs the line through a shell and the word goes in unquoted, so a caller can add
    // redirections to it, as the last loop does.
    const auto output = [](const std::string& word, int* status) {
        std::string text;
        FILE* pipe = popen((std::string(ZAVO_THUMBNAILER) + " " + word).c_str(), "r");
        if (!pipe)
            return text;
        char buffer[256];
        // Long lines arrive in pieces of up to 255 characters and are joined again. Reading to the
        // end before pclose lets the program finish writing.
        while (fgets(buffer, sizeof buffer, pipe))
            text += buffer;
        const int ended = pclose(pipe);
        *status = WIFEXITED(ended) ? WEXITSTATUS(ended) : -1;
        return text;
    };
    for (const char* word : {"--help", "-h"}) {
        SCOPED_TRACE(word);
        int status = -1;
        const std::string help = output(word, &status);
        EXPECT_EQ(status, 0);
        // rfind from position 0 can match only at the very start, so this checks how the text
        // begins.
        EXPECT_EQ(help.rfind("Usage: zavo-thumbnailer -s SIZE INPUT OUTPUT\n", 0), 0u) << help;
        for (const char* option : {"  -s SIZE", "  -p, --preview", "  -h, --help", "  --version"})
            EXPECT_NE(help.find(option), std::string::npos) << option;
    }
    int status = -1;
    const std::string version = output("--version", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(version.rfind("zavo-thumbnailer ", 0), 0u) << version;
    // A full disk behind standard output fails the text, with a line that says so.
    for (const char* word : {"--help", "--version"}) {
        SCOPED_TRACE(word);
        // The order matters: standard error is sent to the pipe first, then standard output alone
        // moves to /dev/full. The other way round both would go there and the message would be
        // lost.
        const std::string full = output(std::string(word) + " 2>&1 >/dev/full", &status);
        EXPECT_EQ(status, 1);
        EXPECT_EQ(full, "zavo-thumbnailer: the standard output could not be written: No space left on device\n");
    }
}

} // namespace
