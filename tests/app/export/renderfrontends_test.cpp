// The command line, the export queue and the export window render the same
// document with the same settings into the same frames and sound, and tell
// the same reason when the output cannot be written.
#include "exporttestsupport.h"

#include "batchexportwnd.h"
#include "batchitemrecord.h"
#include "clitestsupport.h"
#include "exportqueueengine.h"
#include "filesizelimit.h"
#include "grouplayer.h"
#include "layercomp.h"
#include "pf_documentformat.h"
#include "pf_font.h"
#include "zavoexport.h"
#include "zavolayerfactory.h"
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

// Every file a render wrote into `folder`, by name past its base, with what
// FFmpeg decodes of its streams; drawings in SVG are compared as written.
std::string OutputOf(const std::string& folder, const std::string& base = "s")
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    std::string out;
    for (const std::string& name : names) {
        const std::string path = folder + "/" + name;
        const bool drawing = std::filesystem::path(name).extension() == ".svg";
        out += name.substr(base.size()) + "\n" + (drawing ? ReadText(path) : Decoded(path, "0"));
    }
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

    // The sample with a layer of each kind it lacks, a group that masks its
    // own layers, a camera that zooms in, the ball's motion muted and a layer
    // comp "Sky" of two layers.
    std::string EveryLayerKind()
    {
        const std::filesystem::path samples = std::filesystem::path(kSample).parent_path();
        std::filesystem::create_directories(At("every"));
        for (const char* media : {"tree.png", "sample.wav"})
            std::filesystem::copy_file(samples / media, At("every/") + media,
                                       std::filesystem::copy_options::overwrite_existing);
        ZavoDoc doc;
        EXPECT_EQ(ZavoRenderDocument::Get().Load(&doc, kSample.c_str()), ZavoRenderDocument::kLoaded);
        auto* masked = new GroupLayer;
        masked->fName = "masked";
        masked->SetGroupMask(GroupLayer::GROUP_MASK_HIDE_ALL);
        ZavoLayer* mask = doc.LayerByName("Sun")->DuplicateLayer();
        mask->SetMaskingMode(MM_ADD_MASK);
        masked->AddLayer(mask);
        ZavoLayer* ball = doc.LayerByName("Ball")->DuplicateLayer();
        ball->fTranslation.SetValue(0, PF_Vector3(0.3f, 0.4f, 0.0f));
        masked->AddLayer(ball);
        doc.AddLayer(masked);
        for (const char* kind : {"NoteLayer", "PatchLayer", "Mesh3DLayer", "BoneLayer"}) {
            ZavoLayer* layer = ZavoLayerFactory::createObject(kind);
            layer->fName = kind;
            doc.AddLayer(layer);
        }
        doc.fCameraZoom.SetValue(4, 1.5f);
        doc.LayerByName("Ball")->fTranslation.Mute(true);
        LayerComp* sky = doc.AddLayerCompWithName("Sky");
        sky->AddLayer(*doc.LayerByName("Sun"));
        sky->AddLayer(*doc.LayerByName("Ground"));
        const std::string path = At("every/every.zavoproj");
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
    std::string RenderInTheWindow(const ZavoRenderOptions& options, const std::string& output,
                                  const std::string& document = kSample)
    {
        ZavoDoc doc;
        EXPECT_EQ(ZavoRenderDocument::Get().Load(&doc, document.c_str()), ZavoRenderDocument::kLoaded);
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

// Every setting the command line takes, handed as it makes it to the queue
// and the window, gives the same files with the same frames and sound.
TEST_F(RenderFrontEnds, EverySettingGivesTheSameOutputEverywhere)
{
    const std::string every = EveryLayerKind();
    const struct {
        const char* name;
        std::vector<std::string> words;
        const char* extension;
        bool everyKind = false;
        int comp = -1;
    } kCases[] = {
        {"every layer kind under a moving camera", {"-start", "1", "-end", "4", "-f", "png"}, "png", true},
        {"every layer kind, one layer comp", {"-start", "2", "-end", "3", "-layercomp", "sky", "-f", "png"}, "png",
         true, 0},
        {"every layer kind, muted channels left out",
         {"-start", "1", "-end", "3", "-rendermutedchannels", "no", "-f", "png"}, "png", true},
        {"every layer kind in a movie", {"-start", "1", "-end", "4", "-halfsize", "yes", "-f", "mp4"}, "mp4", true},
        {"one frame", {"-start", "3", "-end", "3", "-f", "png"}, "png"},
        {"a range that ends before it starts", {"-start", "5", "-end", "2", "-f", "png"}, "png"},
        {"half size", {"-start", "1", "-end", "2", "-halfsize", "yes", "-f", "png"}, "png"},
        {"half the frame rate", {"-start", "2", "-end", "6", "-halffps", "yes", "-f", "png"}, "png"},
        {"no antialiasing", {"-start", "1", "-end", "2", "-aa", "no", "-f", "png"}, "png"},
        {"no extra smoothing", {"-start", "1", "-end", "2", "-extrasmooth", "no", "-f", "png"}, "png"},
        {"not premultiplied", {"-start", "1", "-end", "2", "-premultiply", "no", "-f", "png"}, "png"},
        {"no shape effects", {"-start", "1", "-end", "2", "-shapefx", "no", "-f", "png"}, "png"},
        {"no layer effects", {"-start", "1", "-end", "2", "-layerfx", "no", "-f", "png"}, "png"},
        {"variable widths", {"-start", "1", "-end", "2", "-variablewidths", "yes", "-f", "png"}, "png"},
        {"fewer particles", {"-start", "1", "-end", "2", "-fewparticles", "yes", "-f", "png"}, "png"},
        {"NTSC-safe colours", {"-start", "1", "-end", "2", "-ntscsafe", "yes", "-f", "png"}, "png"},
        {"muted channels left out", {"-start", "1", "-end", "2", "-rendermutedchannels", "no", "-f", "png"}, "png"},
        {"one render thread", {"-start", "1", "-end", "2", "-multithread", "no", "-f", "png"}, "png"},
        {"JPEG", {"-start", "1", "-end", "2", "-f", "jpeg"}, "jpeg"},
        {"Photoshop", {"-start", "1", "-end", "1", "-f", "psd"}, "psd"},
        {"SVG", {"-start", "1", "-end", "2", "-f", "svg"}, "svg"},
        {"animated GIF", {"-start", "1", "-end", "3", "-f", "gif", "-animgif", "numcolors 64 dithering"}, "gif"},
        {"MP4 at half the frame rate", {"-start", "1", "-end", "6", "-halffps", "yes", "-f", "mp4"}, "mp4"},
        {"MOV with alpha", {"-start", "1", "-end", "3", "-f", "mov", "-options", "MOV (PNG alpha-PCM)"}, "mov"},
        {"AVI uncompressed", {"-start", "1", "-end", "3", "-f", "avi", "-options", "AVI (Raw-PCM)"}, "avi"},
    };
    for (size_t i = 0; i < std::size(kCases); ++i) {
        const auto& c = kCases[i];
        SCOPED_TRACE(c.name);
        const std::string row = "row" + std::to_string(i) + "/";
        const std::string file = std::string("s.") + c.extension;
        const std::string document = c.everyKind ? every : kSample;
        std::vector<std::string> words{"-r", document};
        words.insert(words.end(), c.words.begin(), c.words.end());
        words.insert(words.end(), {"-o", At(row + "cli/s/" + file)});
        ZavoRenderOptions options = OptionsOf(words);
        options.exportLayerCompIndex = c.comp;
        for (const char* folder : {"cli/s", "queue", "window/s"})
            std::filesystem::create_directories(At(row + folder));
        EXPECT_EQ(RenderOnTheCommandLine(words), "");
        // The queue names each comp's output after it.
        const std::string queued = c.comp < 0 ? "s" : "s-Sky";
        EXPECT_EQ(RenderInTheQueue(options, At(row + "queue/" + file), document), "");
        EXPECT_EQ(RenderInTheWindow(options, At(row + "window/s/" + file), document), "");
        const bool sequence = ZavoExport::IsPerFrameOutput(options);
        const std::string fromCommandLine = OutputOf(At(row + "cli/s"));
        EXPECT_NE(fromCommandLine.find(sequence ? "_0000" : "\n0,"), std::string::npos) << fromCommandLine;
        EXPECT_EQ(OutputOf(At(row + (sequence ? "queue/" + queued : "queue")), queued), fromCommandLine);
        EXPECT_EQ(OutputOf(At(row + "window/s")), fromCommandLine);
    }
}

// A document added to the batch window takes the switches its panel shows,
// and renders as the command line renders it with them.
TEST_F(RenderFrontEnds, TheBatchWindowsDocumentsTakeItsSwitches)
{
    const std::string every = EveryLayerKind();
    const struct {
        const char* name;
        bool ZavoRenderOptions::*member;
        bool on;
        std::vector<std::string> words;
    } kCases[] = {
        {"muted channels left out", &ZavoRenderOptions::renderMutedChannels, false, {"-rendermutedchannels", "no"}},
        {"no antialiasing", &ZavoRenderOptions::antialiasing, false, {"-aa", "no"}},
        {"half size", &ZavoRenderOptions::halfSize, true, {"-halfsize", "yes"}},
    };
    for (size_t i = 0; i < std::size(kCases); ++i) {
        const auto& c = kCases[i];
        SCOPED_TRACE(c.name);
        const std::string row = "batch" + std::to_string(i) + "/";
        std::vector<std::string> words{"-r", every, "-start", "1", "-end", "3", "-f", "png"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        words.insert(words.end(), {"-o", At(row + "cli/s/s.png")});
        for (const char* folder : {"cli/s", "batch"})
            std::filesystem::create_directories(At(row + folder));
        auto* window = new BatchExportWnd(PF_Rect(0, 0, 399, 299), nullptr, false);
        window->fRenderOptions.outputFormat = ZavoExportFormat::FromString("Image|PNG");
        window->fRenderOptions.*c.member = c.on;  // as the panel leaves them with no document selected
        ASSERT_TRUE(window->AddDocumentToExportList(PF_Path(every.c_str())));
        ZavoRenderOptions options = window->ItemAt(0)->fOptions;
        window->CloseWhenIdle();
        ProcessEvents();
        options.startFrame = 1;
        options.endFrame = 3;
        EXPECT_EQ(RenderOnTheCommandLine(words), "");
        EXPECT_EQ(RenderInTheQueue(options, At(row + "batch/s.png"), every), "");
        EXPECT_EQ(OutputOf(At(row + "batch/s")), OutputOf(At(row + "cli/s")));
    }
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
