// The command line, the export queue and the export window render the same
// document with the same settings into the same frames and sound, and tell
// the same reason when the output cannot be written.
#include "exporttestsupport.h"

#include "batchexportwnd.h"
#include "batchitemrecord.h"
#include "clitestsupport.h"
#include "exportqueueengine.h"
#include "filesizelimit.h"
#include "pf_documentformat.h"
#include "pf_font.h"
#include "zavorenderdocument.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kSample = std::string(ZAVO_SOURCE_DIR) + "/resources/samples/sample.zavoproj";

// A queue of one job that records what the engine reports.
class OneJobQueue : public ExportQueuePolicy {
public:
    explicit OneJobQueue(ExportQueueJob job) : fJob(std::move(job)) {}
    bool HeadItem(ExportQueueJob& job) override
    {
        if (fDone)
            return false;
        job = fJob;
        return true;
    }
    void HeadItemEnded(bool) override { fDone = true; }
    void Progress(const PF_String&, int, float, int) override {}
    void RunEnded(const std::vector<PF_String>& failures, bool) override
    {
        for (const PF_String& failure : failures)
            fFailures.push_back(failure.Buffer());
    }

    ExportQueueJob fJob;
    bool fDone = false;
    std::vector<std::string> fFailures;
};

PF_AlertInfo gAlert;
int RecordAlert(PF_AlertInfo& info)
{
    gAlert = info;
    return 0;
}

// What FFmpeg decodes from a file or a numbered sequence: one checksum per
// frame of the streams `map` picks.
std::string Decoded(const std::string& input, const char* map)
{
    bool ok = false;
    const std::string out =
        media_test::RunProgram({"ffmpeg", "-v", "error", "-i", input, "-map", map, "-f", "framemd5", "-"}, &ok);
    return ok ? out : "ffmpeg failed: " + out;
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every frame file a render wrote into `folder`, by name, with what FFmpeg decodes of it.
std::string OutputOf(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    std::string out;
    for (const std::string& name : names)
        out += name + "\n" + Decoded(folder + "/" + name, "0:v");
    return out;
}

}  // namespace

class RenderFrontEnds : public ExportWindowTest {
protected:
    // The sample's titles drawn in their own fonts, as the program starts its fonts.
    void SetUp() override
    {
        ExportWindowTest::SetUp();
        ASSERT_TRUE(PF_Font::InitFreeType());
    }
    // The settings of a command line, as the command line makes them.
    static std::vector<std::string> Words(const std::vector<std::string>& output)
    {
        std::vector<std::string> words{"-r", kSample, "-start", "1", "-end", "6"};
        words.insert(words.end(), output.begin(), output.end());
        return words;
    }
    static ZavoRenderOptions OptionsOf(const std::vector<std::string>& words)
    {
        CommandLineRenderer renderer(Arguments(words), false);
        EXPECT_EQ(renderer.ParseArguments(), 0);
        ZavoRenderOptions options;
        EXPECT_EQ(renderer.SetupRenderOptions(&options), 0);
        return options;
    }

    // The sample, saved beside its media, with the ball's motion muted.
    std::string SampleWithAMutedChannel()
    {
        const std::filesystem::path samples = std::filesystem::path(kSample).parent_path();
        std::filesystem::create_directories(At("muted"));
        for (const char* media : {"tree.png", "sample.wav"})
            std::filesystem::copy_file(samples / media, At("muted/") + media);
        ZavoDoc doc;
        EXPECT_EQ(ZavoRenderDocument::Get().Load(&doc, kSample.c_str()), ZavoRenderDocument::kLoaded);
        doc.LayerByName("Ball")->fTranslation.Mute(true);
        const std::string path = At("muted/muted.zavoproj");
        EXPECT_EQ(doc.Save(path.c_str(), PF_DocumentFormat::TypeForExtension("zavoproj"), "", false, nullptr, 0, false,
                           false),
                  0);
        return path;
    }

    // Each returns what its front end reported of a failure.
    std::string RenderOnTheCommandLine(const std::vector<std::string>& words)
    {
        Renderer run(words);
        (void)run.renderer.Render();
        return run.err.Text();
    }
    std::string RenderInTheQueue(const ZavoRenderOptions& options, const std::string& output,
                                 const std::string& document = kSample)
    {
        ExportQueueJob job;
        job.fDocPath = PF_Path(document.c_str());
        job.fOptions = options;
        job.fOptions.savePath = PF_Path(output.c_str());
        job.fOptions.overwriteExistingFiles = true;
        OneJobQueue queue(job);
        ExportQueueEngine engine(queue);
        EXPECT_TRUE(engine.Start());
        engine.Join();
        return queue.fFailures.empty() ? std::string() : queue.fFailures.front();
    }
    std::string RenderInTheWindow(const ZavoRenderOptions& options, const std::string& output)
    {
        ZavoDoc doc;
        EXPECT_EQ(ZavoRenderDocument::Get().Load(&doc, kSample.c_str()), ZavoRenderDocument::kLoaded);
        auto* o = new ZavoRenderOptions(options);
        o->savePath = PF_Path(output.c_str());
        gAlert = PF_AlertInfo();
        const PF_AlertHook previous = PF_SetAlertHook(RecordAlert);
        auto* window = new AnimWnd(PF_Rect(0, 0, 319, 199), &doc, o, nullptr, true, false);
        WaitForRender(window);
        EXPECT_TRUE(window->RenderDone());
        const bool failed = window->RenderFailed();
        CloseWindow(window);
        PF_SetAlertHook(previous);
        return failed ? std::string(gAlert.fExplanation.Buffer()) : std::string();
    }
};

TEST_F(RenderFrontEnds, TheSameDocumentGivesTheSameFramesAndSound)
{
    const struct {
        const char* name;
        std::vector<std::string> format;
        const char* extension;
    } kCases[] = {
        {"image sequence", {"-f", "png"}, "png"},
        {"movie with its soundtrack", {"-f", "mp4", "-options", "MP4 (MPEG4-AAC)"}, "mp4"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string ext = c.extension;
        const bool movie = ext == "mp4";
        std::vector<std::string> cli = c.format;
        cli.insert(cli.end(), {"-o", At("cli/s/s." + ext)});
        const ZavoRenderOptions options = OptionsOf(Words(cli));
        for (const char* folder : {"cli/s", "queue", "window/s"})
            std::filesystem::create_directories(At(folder));
        EXPECT_EQ(RenderOnTheCommandLine(Words(cli)), "");
        EXPECT_EQ(RenderInTheQueue(options, At("queue/s." + ext)), "");
        EXPECT_EQ(RenderInTheWindow(options, At("window/s/s." + ext)), "");
        const std::string file = movie ? "s.mp4" : "s_%05d.png";
        for (const char* streams : movie ? std::vector<const char*>{"0:v", "0:a"} : std::vector<const char*>{"0:v"}) {
            const std::string fromCommandLine = Decoded(At("cli/s/" + file), streams);
            EXPECT_NE(fromCommandLine.find("\n0,"), std::string::npos) << fromCommandLine;
            EXPECT_EQ(Decoded(At(movie ? "queue/" + file : "queue/s/" + file), streams), fromCommandLine) << streams;
            EXPECT_EQ(Decoded(At("window/s/" + file), streams), fromCommandLine) << streams;
        }
    }
}

// A document added to the batch window takes the switches its panel shows,
// and renders as the command line renders it with them.
TEST_F(RenderFrontEnds, ADocumentAddedToTheBatchWindowTakesItsSwitches)
{
    const std::string muted = SampleWithAMutedChannel();
    const std::vector<std::string> words{"-r", muted, "-start", "1", "-end", "3", "-f", "png",
                                         "-rendermutedchannels", "no", "-o", At("cli/s/s.png")};
    for (const char* folder : {"cli/s", "batch"})
        std::filesystem::create_directories(At(folder));
    auto* window = new BatchExportWnd(PF_Rect(0, 0, 399, 299), nullptr, false);
    // As the panel leaves its switches with no document selected.
    window->fRenderOptions.outputFormat = ZavoExportFormat::FromString("Image|PNG");
    window->fRenderOptions.renderMutedChannels = false;
    ASSERT_TRUE(window->AddDocumentToExportList(PF_Path(muted.c_str())));
    ZavoRenderOptions options = window->ItemAt(0)->fOptions;
    window->CloseWhenIdle();
    ProcessEvents();
    options.startFrame = 1;
    options.endFrame = 3;
    EXPECT_EQ(RenderOnTheCommandLine(words), "");
    EXPECT_EQ(RenderInTheQueue(options, At("batch/s.png"), muted), "");
    const std::string fromCommandLine = OutputOf(At("cli/s"));
    EXPECT_NE(fromCommandLine.find("_00003.png"), std::string::npos) << fromCommandLine;
    EXPECT_EQ(OutputOf(At("batch/s")), fromCommandLine);
}

// On a full disk (a file size limit) every front end wraps the same reason:
// the frame, the file and the system's cause.
TEST_F(RenderFrontEnds, AWriteFailureGivesTheSameReasonEverywhere)
{
    // One render thread, so that the first frame is the first to fail.
    const std::vector<std::string> words = Words({"-f", "png", "-multithread", "no", "-o", At("full/s/s.png")});
    const ZavoRenderOptions options = OptionsOf(words);
    std::filesystem::create_directories(At("full/s"));
    const std::string reason = "Frame 1: the frame file could not be written: " + At("full/s/s_00001.png") + ": " +
                               std::strerror(EFBIG);
    FileSizeLimit limit(4096);
    EXPECT_EQ(RenderOnTheCommandLine(words), "Error (109): Unable to write the rendered output. Check path: " +
                                                 At("full/s/s.png") + " (" + reason + ")\n");
    EXPECT_EQ(RenderInTheQueue(options, At("full/s.png")), "sample.zavoproj: the output could not be written: " + reason);
    EXPECT_EQ(RenderInTheWindow(options, At("full/s/s.png")), reason);
}

// The sound is mixed into a temporary file before the first frame. When that
// file cannot be written, every front end says so, and no movie without the
// document's sound takes the place of the previous one.
TEST_F(RenderFrontEnds, AMovieWhoseSoundCannotBeMixedIsNotWritten)
{
    // At half size the movie stays under the limit that its mixed sound passes.
    const auto words = [&](const std::string& output) {
        return std::vector<std::string>{"-r", kSample, "-start", "1", "-end", "24", "-halfsize", "yes",
                                        "-f", "mp4", "-options", "MP4 (MPEG4-AAC)", "-multithread", "no",
                                        "-o", output};
    };
    const ZavoRenderOptions options = OptionsOf(words(At("mix/cli/s.mp4")));
    const struct {
        const char* name;
        std::string movie;
        std::function<std::string(const std::string& movie)> render;
    } kFrontEnds[] = {
        {"command line", At("mix/cli/s.mp4"),
         [&](const std::string& movie) { return RenderOnTheCommandLine(words(movie)); }},
        {"queue", At("mix/queue/s.mp4"), [&](const std::string& movie) { return RenderInTheQueue(options, movie); }},
        {"window", At("mix/window/s.mp4"), [&](const std::string& movie) { return RenderInTheWindow(options, movie); }},
    };
    for (const auto& frontEnd : kFrontEnds) {
        SCOPED_TRACE(frontEnd.name);
        std::filesystem::create_directories(std::filesystem::path(frontEnd.movie).parent_path());
        std::ofstream(frontEnd.movie) << "previous movie";
        std::string report;
        {
            FileSizeLimit limit(128 * 1024);
            report = frontEnd.render(frontEnd.movie);
        }
        EXPECT_NE(report.find("Could not write the soundtrack "), std::string::npos) << report;
        EXPECT_NE(report.find(std::string(".wav: ") + std::strerror(EFBIG)), std::string::npos) << report;
        EXPECT_TRUE(ReadText(frontEnd.movie) == "previous movie") << "the previous movie stays";
    }
}
