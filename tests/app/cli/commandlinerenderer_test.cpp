/*
 * Checks CommandLineRenderer from its word list to the finished files: parsing, choice of format,
 * output paths, frame sizes, progress text, deletion, layer comps and movies. A test either calls
 * Render, which does the whole run, or takes the stages singly: ParseArguments, then
 * SetupRenderOptions, then GetOutputPath or InitializeRenderer, each building on what the earlier
 * ones stored. FakeDocuments supplies size, frame range, comps and soundtrack, so its fields are
 * set before the render that should see them. Results are judged by return code, captured text and
 * the files in a scratch folder.
 */
#include "commandlinerenderer.h"

#include "audiolayer.h"
#include "clitestsupport.h"
#include "pf_alert.h"
#include "pf_baseimage.h"
#include "pf_documentformat.h"
#include "pf_imageio.h"
#include "pf_tempfile.h"
#include "zavodoc.h"
#include "zavorendermgr.h"
#include "zavorenderoptions.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <climits>

#include <filesystem>

#include <set>
#include <sstream>

TEST(CommandLineRenderer, ParsesOptionsWhateverTheirCase)
{
    ScratchFolder folder;
    const std::string doc = folder / "walk.zavo";
    Touch(doc);
    // Values that make no sense do not stop the parse; such an option falls back or keeps what it
    // had, and the result is still 0. The last words are one of these: "-startframe x" after a
    // valid "-start 10".
    Renderer r({"-r", "-F", "PNG", "-Quality", "80%", "-depth", "32", "-start", "10", "-end", "5", "-aa", "true",
                "-rendermutedchannels", "true", "-premultiply", "no", "-multithread", "NO", "-videocodec", "H.264",
                "-animgif", "numcolors 100", "-layercomp", "Close Up", "-options", "MP4 (MPEG4-AAC)", doc,
                "-addformatsuffix", doc, "-startframe", "x"});
    ASSERT_EQ(r.renderer.ParseArguments(), 0);
    EXPECT_STREQ(r.renderer.fFormatText.Buffer(), "PNG");
    EXPECT_EQ(r.renderer.fQuality, 3);  // "80%" is no number
    EXPECT_EQ(r.renderer.fDepth, 32);
    EXPECT_EQ(r.renderer.fStartFrame, 10);  // "x" leaves it, and nothing compares start and end
    EXPECT_EQ(r.renderer.fEndFrame, 5);
    EXPECT_FALSE(r.renderer.fAntialiasing);       // only "yes" turns it on
    EXPECT_TRUE(r.renderer.fRenderMutedChannels);  // only "no" turns it off
    // The field has the opposite sense of the option, so "-premultiply no" sets it.
    EXPECT_TRUE(r.renderer.fDontPremultiply);
    EXPECT_FALSE(r.renderer.fMultithreading);
    // A codec given by name is stored as a number written out in decimal.
    EXPECT_STREQ(r.renderer.fVideoCodec.Buffer(), "1635148593");
    // The count 100 is not taken and 256 is used, while the 64 in the second word list is kept.
    EXPECT_EQ(r.renderer.fGIFColours, 256);
    EXPECT_FALSE(r.renderer.fGIFDithering || r.renderer.fGIFTransparency || r.renderer.fGIFFrameDifferencing);
    EXPECT_STREQ(r.renderer.fLayerComp.Buffer(), "Close Up");
    EXPECT_TRUE(r.renderer.fAddFormatSuffix);
    EXPECT_EQ(r.renderer.fDocuments.Count(), 2);  // the word after "-addformatsuffix" is still a document

    // "-addformatsuffix" takes the next word as its value when that is "no", but leaves a document
    // path for the document list, as the first renderer showed. The single word after "-animgif"
    // holds several settings, and "007" reads as decimal 7.
    Renderer more({"-quality", "007", "-animgif", "NumColors 64 dithering", "-addformatsuffix", "no", doc, "-aa"});
    ASSERT_EQ(more.renderer.ParseArguments(), 0);
    EXPECT_EQ(more.renderer.fQuality, 7);
    EXPECT_EQ(more.renderer.fGIFColours, 64);
    EXPECT_TRUE(more.renderer.fGIFDithering);
    EXPECT_FALSE(more.renderer.fGIFTransparency || more.renderer.fGIFFrameDifferencing);
    EXPECT_FALSE(more.renderer.fAddFormatSuffix);
    EXPECT_EQ(more.renderer.fDocuments.Count(), 1);
    EXPECT_FALSE(more.renderer.fAntialiasing);  // "-aa" as the last word: an empty value
}

TEST(CommandLineRenderer, AFrameIsReadAsPercentDReadsItAndOneBeyondAnIntSaturates)
{
    ScratchFolder folder;
    const std::string doc = folder / "walk.zavo";
    Touch(doc);
    // Reading stops at the first character that cannot continue a decimal number, so "1e400" gives
    // 1 and "0x10" gives 0; without a digit at the front the earlier 10 stays. 4294967306 is 2^32
    // + 10, which cut to 32 bits would look just like that untouched 10, so INT_MAX proves that it
    // saturates.
    const struct {
        const char* text;
        int frame;  // after "-start 10"
    } kCases[] = {{" 7 ", 7},  {"+7", 7},   {"+", 10},    {"-", 10},    {"+-5", 10},  {"7abc", 7},
                  {"1e400", 1}, {"0x10", 0}, {"inf", 10},  {"nan", 10},  {"7,5", 7},
                  {"4294967306", INT_MAX},  {"-4294967306", INT_MIN}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        Renderer r({"-start", "10", "-start", c.text, doc});
        ASSERT_EQ(r.renderer.ParseArguments(), 0);
        EXPECT_EQ(r.renderer.fStartFrame, c.frame);
    }
}

TEST(CommandLineRenderer, BadDocumentArgumentsStopTheParse)
{
    ScratchFolder folder;
    Touch(folder / "picture.png");
    // A folder with a document's extension must be refused like a missing file, so a check of
    // existence alone is not enough.
    mkdir((folder / "folder.zavo").c_str(), 0700);
    const struct {
        std::string word;
        int code;
        std::string line;
    } kCases[] = {
        {folder / "missing.zavo", 107, "Error (107): The project document does not exist: " + folder / "missing.zavo"},
        {folder / "folder.zavo", 107, "Error (107): The project document does not exist: " + folder / "folder.zavo"},
        {folder / "picture.png", 108,
         "Error (108): Unable to load project document (invalid type): " + folder / "picture.png"},
        {"-nosuchoption", 107, "Error (107): Unknown option: -nosuchoption\nTry \"zavo --help\""},
        {"--Bogus", 107, "Error (107): Unknown option: --Bogus\n"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.word);
        // The bad word stands before "-f gif", so a format still at its default "jpeg" shows that
        // the parse ended there.
        Renderer r({"-r", c.word, "-f", "gif"});
        EXPECT_EQ(r.renderer.ParseArguments(), c.code);
        // Searching backwards from position 0 can only match at the very start, which makes this a
        // test for a prefix. The text may go on, as it does with the help hint after an unknown
        // option.
        EXPECT_EQ(r.err.Text().rfind(c.line, 0), 0u) << r.err.Text();
        EXPECT_STREQ(r.renderer.fFormatText.Buffer(), "jpeg");  // nothing after the bad word is read
    }
    Renderer none({"-r", "-v"});
    // Render parses the words itself. A list without documents parses well, and the missing input
    // is reported only here.
    EXPECT_EQ(none.renderer.Render(), 103);
    EXPECT_EQ(none.err.Text(), "Error (103): No input file specified.\n");

    // A file whose name begins with "-" is a document all the same.
    const std::string previous = std::filesystem::current_path();
    // The word must be the bare name to begin with "-", so the folder has to be the current one
    // for the file to be found.
    std::filesystem::current_path(folder.Path());
    Touch(folder / "-walk.orva");
    Renderer dashed({"-r", "-walk.orva"});
    EXPECT_EQ(dashed.renderer.ParseArguments(), 0) << dashed.err.Text();
    EXPECT_EQ(dashed.renderer.fDocuments.Count(), 1);
    // Put back before the scratch folder goes away, so that later tests do not run in a folder
    // that is gone.
    std::filesystem::current_path(previous);
}

namespace {

// The hook is a plain function without access to the test's locals, so the alerts collect in a
// global.
std::vector<std::string> gAlerts;  // kind, message and explanation of each alert shown

int RecordAlert(PF_AlertInfo& info)
{
    gAlerts.push_back(std::to_string(info.fKind) + " " + info.fMessage.Buffer() + " | " + info.fExplanation.Buffer());
    return 0;
}

}  // namespace

// A render with its window shows the bad document in a warning as well; one
// without a window only writes the error line.
TEST(CommandLineRenderer, ARenderWithItsWindowAlertsTheUserOfABadDocument)
{
    FakeDocuments documents;
    ScratchFolder folder;
    Touch(folder / "picture.png");
    Touch(folder / "damaged.zavo");
    const PF_AlertHook previous = PF_SetAlertHook(RecordAlert);
    // Under "-rui" the unknown word "-nosuchoption" is treated as a document path and completed
    // with the current folder, where "-r" calls it an unknown option. The number that opens each
    // expected text is the alert's kind.
    const struct {
        std::vector<std::string> words;
        std::vector<std::string> alerts;
    } kCases[] = {
        {{"-rui", folder / "missing.zavo"}, {"1 The project document does not exist | " + folder / "missing.zavo"}},
        {{"-rui", folder / "picture.png"},
         {"1 Unable to load project document (invalid type) | " + folder / "picture.png"}},
        {{"-rui", "-nosuchoption"},
         {"1 The project document does not exist | " + std::filesystem::current_path().string() + "/-nosuchoption"}},
        {{"-r", folder / "missing.zavo"}, {}},
        // Read, but it does not load: the window's render ends before its window.
        {{"-rui", folder / "damaged.zavo"}, {"1 Unable to load document (corrupt) | " + folder / "damaged.zavo"}},
        {{"-r", folder / "damaged.zavo"}, {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.words.back());
        // The list outlives each case, so alerts of the case before would otherwise be counted
        // again.
        gAlerts.clear();
        Renderer r(c.words);
        int result = r.renderer.ParseArguments();
        // Missing files and wrong types already fail in ParseArguments. A damaged document passes
        // it, because its name and file are in order, and fails only when InitializeRenderer loads
        // it.
        if (result == 0) {
            ZavoRenderOptions options;
            ASSERT_EQ(r.renderer.SetupRenderOptions(&options), 0);
            ZavoDoc doc;
            result = r.renderer.InitializeRenderer(r.renderer.fDocuments[0], &doc, &options);
        }
        EXPECT_NE(result, 0);
        EXPECT_EQ(gAlerts, c.alerts);
    }
    PF_SetAlertHook(previous);
}

TEST(CommandLineRenderer, OutputFormatsFromTheFormatText)
{
    // Matching ignores case, and a preset may be given with or without its "Preset|" prefix. In
    // the result, the part before the bar is the kind of output: "gif" counts as a movie and "psd"
    // as an image.
    const struct {
        const char* format;
        const char* options;
        const char* result;
    } kCases[] = {
        {"jpeg", "", "Image|jpeg"},
        {"PNG", "", "Image|png"},
        {"psd", "", "Image|PSD"},
        {"GIF", "", "Movie|Animated GIF"},
        {"animated gif", "", "Movie|Animated GIF"},
        {"svg", "", "Movie|SVG"},
        {"mp4", "", "Preset|MP4 (MPEG4-AAC)"},  // a movie format alone takes its first preset
        {"MOV", "", "Preset|MOV (ZadRes alpha-ALAC)"},
        {"avi", "", "Preset|AVI (PNG alpha-PCM)"},
        {"mp4", "MP4 (MPEG4-AAC)", "Preset|MP4 (MPEG4-AAC)"},
        {"mp4", "MP4 (H.265-AAC)", "Preset|MP4 (H.265-AAC)"},
        {"mp4", "Preset|MP4 (H.265-AAC)", "Preset|MP4 (H.265-AAC)"},
        {"mov", "MOV (MPEG4-AAC)", "Preset|MOV (MPEG4-AAC)"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.format);
        // No document is named here; parsing still returns 0, so the options can be checked by
        // themselves. An empty "-options" word counts as no preset given.
        Renderer r({"-f", c.format, "-options", c.options});
        ASSERT_EQ(r.renderer.ParseArguments(), 0);
        ZavoRenderOptions options;
        ASSERT_EQ(r.renderer.SetupRenderOptions(&options), 0);
        EXPECT_STREQ(ZavoExportFormat::ToString(options.outputFormat).Buffer(), c.result);
    }
    // Unknown names are refused with one line that lists the valid ones.
    const struct {
        const char* format;
        const char* options;
        const char* line;
    } kRefused[] = {
        {"xyz", "",
         "Error (105): Unknown output format \"xyz\"; valid formats: png, jpg, bmp, tga, tif, webp, jpeg, psd, gif, "
         "svg, mp4, m4v, mov, avi, asf\n"},
        // An image type that no image writer takes is refused before a document loads.
        {"png.gif", "",
         "Error (105): Unknown output format \"png.gif\"; valid formats: png, jpg, bmp, tga, tif, webp, jpeg, psd, "
         "gif, svg, mp4, m4v, mov, avi, asf\n"},
        {"mp4", "No Such Preset",
         "Error (105): Unknown movie preset \"No Such Preset\"; valid presets: \"MP4 (MPEG4-AAC)\", "
         "\"MP4 (H.265-AAC)\", \"M4V (MPEG4-AAC)\", \"MOV (ZadRes alpha-ALAC)\", \"MOV (PNG alpha-PCM)\", "
         "\"MOV (MJPEG-AAC)\", \"MOV (MPEG4-AAC)\", \"AVI (PNG alpha-PCM)\", \"AVI (MJPEG-PCM)\", "
         "\"AVI (Raw-PCM)\", \"ASF (WMV-WMA)\", \"ASF (Raw-PCM)\", \"ASF (PNG alpha-PCM)\", \"ASF (MJPEG-PCM)\"\n"},
    };
    for (const auto& c : kRefused) {
        SCOPED_TRACE(c.format);
        Renderer r({"-f", c.format, "-options", c.options});
        ASSERT_EQ(r.renderer.ParseArguments(), 0);
        ZavoRenderOptions options;
        // Format and preset names are judged in this step and not while parsing, which is why the
        // parse above succeeds even for "xyz".
        EXPECT_EQ(r.renderer.SetupRenderOptions(&options), 105);
        EXPECT_EQ(r.err.Text(), c.line);
    }
    ScratchFolder folder;
    Renderer missing({"-outfolder", folder / "nowhere"});
    ASSERT_EQ(missing.renderer.ParseArguments(), 0);
    ZavoRenderOptions options;
    EXPECT_EQ(missing.renderer.SetupRenderOptions(&options), 104);
    EXPECT_EQ(missing.err.Text(), "Error (104): The output folder does not exist: " + folder / "nowhere" + "\n");
    // With "-o" the output folder option is not needed, so the same missing folder is no longer an
    // error.
    Renderer given({"-outfolder", folder / "nowhere", "-o", folder / "r.png"});
    ASSERT_EQ(given.renderer.ParseArguments(), 0);
    EXPECT_EQ(given.renderer.SetupRenderOptions(&options), 0);
}

TEST(CommandLineRenderer, OutputPathsStayInsideTheirFolder)
{
    ScratchFolder folder;
    const std::string walk = folder / "walk.zavoproj";
    const std::string run = folder / "run.zavo";
    Touch(walk);
    Touch(run);
    // "-o" followed by this existing folder puts outputs inside it under the documents' names,
    // while "-o" with "b/out.mov" names a file, whose extension gives way to that of the format.
    mkdir((folder / "b").c_str(), 0700);
    // No document is loaded here, since paths follow from the words, the options and the comp name
    // alone. A slash in a comp name becomes "_", so "../x" is the single folder ".._x", and the
    // names "." and ".." become "_" as a whole. The format suffix keeps the case as typed, giving
    // "walk-PNG.png".
    const struct {
        std::vector<std::string> words;
        int index;
        const char* comp;
        std::string path;
    } kCases[] = {
        {{"-f", "png", walk}, 0, "", folder / "walk.png"},
        {{"-f", "PNG", "-addformatsuffix", walk}, 0, "", folder / "walk-PNG.png"},
        {{"-f", "png", "-addlayercompsuffix", "yes", "-createfoldersforlayercomps", "yes", walk}, 0, "Close Up",
         folder / "Close Up/walk-Close Up.png"},
        {{"-f", "png", "-o", folder / "b/out.mov", walk}, 0, "", folder / "b/out.png"},
        {{"-f", "png", "-o", folder / "b/out.mov", walk, run}, 1, "", folder / "run.png"},  // one "-o" for the first
        {{"-f", "png", "-o", folder / "b", walk, run}, 1, "", folder / "b/run.png"},
        {{"-f", "png", walk}, 0, "Close Up", folder / "walk.png"},  // no suffix asked for
        {{"-f", "mp4", "-options", "MP4 (MPEG4-AAC)", walk}, 0, "", folder / "walk.mp4"},
        {{"-f", "mp4", walk}, 0, "", folder / "walk.mp4"},
        // Comp names never lead out of the output folder.
        {{"-f", "png", "-createfoldersforlayercomps", "yes", walk}, 0, "..", folder / "_/walk.png"},
        {{"-f", "png", "-createfoldersforlayercomps", "yes", walk}, 0, ".", folder / "_/walk.png"},
        {{"-f", "png", "-createfoldersforlayercomps", "yes", walk}, 0, "../x", folder / ".._x/walk.png"},
        {{"-f", "png", "-addlayercompsuffix", "yes", walk}, 0, "a/../../b", folder / "walk-a_.._.._b.png"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.path);
        Renderer r(c.words);
        ASSERT_EQ(r.renderer.ParseArguments(), 0);
        ZavoRenderOptions options;
        ASSERT_EQ(r.renderer.SetupRenderOptions(&options), 0);
        PF_Path path;
        for (int i = 0; i <= c.index; ++i)  // in run order: an "-o" folder holds for later documents
            path = r.renderer.GetOutputPath(i, &options, c.comp);
        EXPECT_EQ(std::string(path.Buffer()), c.path);
    }
    // Nothing was rendered, so the folders for the comps were created by GetOutputPath itself.
    EXPECT_TRUE(FileThere(folder / "Close Up"));
    EXPECT_TRUE(FileThere(folder / "_"));
}

TEST(CommandLineRenderer, FrameSizesFitTheOutput)
{
    FakeDocuments documents;
    ScratchFolder folder;
    const std::string doc = folder / "walk.zavo";
    Touch(doc);
    // Half of 721 is 360.5 and is cut to 360. A GIF is fitted into 1920 by 1080 with its
    // proportions kept: for 1000 by 3000 the factor is 1080 / 3000 = 0.36, giving 360 by 1080, and
    // for 32768 by 2 the height would be about 0.12, so it is raised to 1. The same 1000 by 3000
    // as PNG stays as it is.
    const struct {
        int width, height;
        std::vector<std::string> words;
        int fitWidth, fitHeight;
    } kCases[] = {
        {1280, 721, {"-halfsize", "yes"}, 640, 360},
        {3, 1, {"-halfsize", "yes"}, 1, 1},  // halved, a side still keeps a pixel
        {1, 32768, {"-halfsize", "yes"}, 1, 16384},
        {642, 100, {"-f", "avi", "-options", "AVI (MJPEG-PCM)"}, 642, 100},  // a preset, not "Movie|AVI Movie"
        {3840, 2160, {"-f", "gif"}, 1920, 1080},
        {1000, 3000, {"-f", "gif"}, 360, 1080},
        {1245, 1328, {"-f", "gif"}, 1013, 1080},  // 1012.5 exactly: away from zero, as the window fits it
        {32768, 2, {"-f", "gif"}, 1920, 1},   // a side never fits to nothing
        {2, 32768, {"-f", "gif"}, 1, 1080},
        {1000, 3000, {"-f", "png"}, 1000, 3000},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.width);
        // The fake hands out its size during the load, so it has to be set before
        // InitializeRenderer.
        documents.fWidth = c.width;
        documents.fHeight = c.height;
        std::vector<std::string> words = c.words;
        words.push_back(doc);
        Renderer r(words);
        ASSERT_EQ(r.renderer.ParseArguments(), 0);
        ZavoRenderOptions options;
        ASSERT_EQ(r.renderer.SetupRenderOptions(&options), 0);
        ZavoDoc loaded;
        ASSERT_EQ(r.renderer.InitializeRenderer(doc.c_str(), &loaded, &options), 0);
        EXPECT_EQ(loaded.fWidth, c.fitWidth);
        EXPECT_EQ(loaded.fHeight, c.fitHeight);
        // The words hold neither "-start" nor "-end", so the range comes from the fake's defaults,
        // 1 to 4.
        EXPECT_EQ(options.startFrame, 1);  // the document's own range
        EXPECT_EQ(options.endFrame, 4);
    }
    // The AVI rule itself, on a record that names the format.
    documents.fWidth = 642;
    Renderer avi({doc});
    ASSERT_EQ(avi.renderer.ParseArguments(), 0);
    ZavoRenderOptions options;
    // The word "avi" leads to a preset, as the table above shows, so the record that names the
    // plain format is filled by hand in place of SetupRenderOptions.
    ZavoRenderMgr::InitRenderOptions(&options);
    options.outputFormat = ZavoExportFormat::FromString("Movie|AVI Movie");
    options.startFrame = options.endFrame = -1;
    ZavoDoc loaded;
    ASSERT_EQ(avi.renderer.InitializeRenderer(doc.c_str(), &loaded, &options), 0);
    // The width 642 is no multiple of four and grows to 644, which is 4 x 161.
    EXPECT_EQ(loaded.fWidth, 644);
}

TEST(CommandLineRenderer, ImageSequencesAtDocumentSizeAndQuietWithoutVerbose)
{
    FakeDocuments documents;
    ScratchFolder folder;
    const std::string doc = folder / "walk.zavo";
    Touch(doc);
    mkdir((folder / "out").c_str(), 0700);
    // The document itself runs from 1 to 4, but a range given in words is not cut to that: 0 to 9
    // renders ten frames.
    Renderer r({"-r", doc, "-f", "png", "-start", "0", "-end", "9", "-o", folder / "out/r.png"});
    EXPECT_EQ(r.renderer.Render(), 0);
    EXPECT_EQ(r.out.Text() + r.err.Text(), "");  // a successful render prints nothing
    const std::set<std::string> files = FilesIn(folder / "out");
    ASSERT_EQ(files.size(), 10u);
    // The set is sorted, so its ends are the first and last frame. The frame number follows the
    // name given with "-o" as five digits, starting from the frame asked for and not from a count.
    EXPECT_EQ(*files.begin(), "r_00000.png");
    EXPECT_EQ(*files.rbegin(), "r_00009.png");
    PF_BaseImage frame;
    // The last frame is read back, because a file of the right name could still hold a picture of
    // another size.
    ASSERT_EQ(PF_ImageIo::LoadImage((folder / "out/r_00009.png").c_str(), &frame, 0, false), 0);
    EXPECT_EQ(frame.fWidth, 48);
    EXPECT_EQ(frame.fHeight, 24);
}

TEST(CommandLineRenderer, MultithreadYesAndNoGiveTheSameBytes)
{
    FakeDocuments documents;
    documents.fWidth = 96;
    ScratchFolder folder;
    const std::string doc = folder / "walk.zavo";
    Touch(doc);
    mkdir((folder / "yes").c_str(), 0700);
    mkdir((folder / "no").c_str(), 0700);
    for (const char* choice : {"yes", "no"}) {
        // The two runs differ only in the threading choice and the folder, so a difference in
        // bytes can only come from how frames are shared among threads.
        Renderer r({"-r", doc, "-f", "png", "-start", "0", "-end", "11", "-multithread", choice, "-o",
                    folder / (std::string(choice) + "/r.png")});
        EXPECT_EQ(r.renderer.Render(), 0);
    }
    const std::set<std::string> files = FilesIn(folder / "yes");
    EXPECT_EQ(files.size(), 12u);
    // With equal name sets the loop over one folder covers the other as well.
    EXPECT_EQ(FilesIn(folder / "no"), files);
    for (const std::string& name : files)
        EXPECT_EQ(ReadBytes(folder / ("yes/" + name)), ReadBytes(folder / ("no/" + name))) << name;
}

TEST(CommandLineRenderer, VerboseSummaryAndProgressLines)
{
    FakeDocuments documents;
    ScratchFolder folder;
    const std::string doc = folder / "walk.zavo";
    Touch(doc);
    Renderer r({"-r", doc, "-f", "png", "-start", "2", "-end", "4", "-multithread", "no", "-v"});
    EXPECT_EQ(r.renderer.Render(), 0);
    const std::string text = r.out.Text();
    // The summary must stand at the very start of the output. Its first "Frames" line is the
    // document's own range, 1-4, and "Frames to render" is the range asked for. The save path is
    // shown without the frame numbers that the files get.
    EXPECT_EQ(text.rfind(std::string(70, '-') + "\nDocument Path: " + doc + "\nFPS: 24.00\nSize: 48x24\nFrames: 1-4\n"
                         "----------\nSave Path: " + folder / "walk.png" + "\nOutput Format: png\n"
                         "Frames to render: 2-4\nMulti-threaded: NO\n",
                         0),
              0u)
        << text;
    // The timings between these pieces change from run to run, so only the fixed parts are looked
    // for.
    for (const char* line : {"\nFrame 2 (1/3)\t", "\nFrame 3 (2/3)\t", "\nFrame 4 (3/3)\t", " secs/frame\t",
                             " secs remaining\n", "Pixel Depth: 24\n", "Done!\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    EXPECT_EQ(r.err.Text(), "");

    // The comps' lines: their number, and the comp rendered when one is named.
    documents.fComps = {"Wide", "Close Up"};
    const struct {
        const char* comp;
        const char* lines;
    } kComps[] = {
        {"Close Up", "\nFrames: 1-4\nNumber of Layer Comps: 2\nLayer Comp: Close Up\n----------\n"},
        {"", "\nFrames: 1-4\nNumber of Layer Comps: 2\n----------\n"},
    };
    for (const auto& c : kComps) {
        SCOPED_TRACE(c.comp);
        Renderer comp({"-r", doc, "-f", "png", "-start", "2", "-end", "2", "-layercomp", c.comp, "-v"});
        EXPECT_EQ(comp.renderer.Render(), 0);
        EXPECT_NE(comp.out.Text().find(c.lines), std::string::npos) << comp.out.Text();
    }
}

// Every frame of the range has its line, also one without layers to draw,
// which the manager finishes within one tick, and none lies outside the range.
TEST(CommandLineRenderer, EveryFrameOfTheRangeHasOneProgressLine)
{
    FakeDocuments documents;
    ScratchFolder folder;
    const std::string doc = folder / "walk.zavo";
    Touch(doc);
    const std::vector<std::string> kEightFrames = {"Frame 0 (1/8)", "Frame 1 (2/8)", "Frame 2 (3/8)", "Frame 3 (4/8)",
                                                   "Frame 4 (5/8)", "Frame 5 (6/8)", "Frame 6 (7/8)", "Frame 7 (8/8)"};
    // Several render threads begin frames between those of the first.
    const struct {
        int layers;
        const char* start;
        const char* end;
        const char* multithread;
        const char* halfFps;
        std::vector<std::string> lines;
    } kCases[] = {
        {0, "3", "3", "no", "no", {"Frame 3 (1/1)"}},
        {0, "2", "4", "no", "no", {"Frame 2 (1/3)", "Frame 3 (2/3)", "Frame 4 (3/3)"}},
        {2, "2", "4", "no", "no", {"Frame 2 (1/3)", "Frame 3 (2/3)", "Frame 4 (3/3)"}},
        {0, "4", "2", "no", "no", {}},
        {2, "0", "7", "yes", "no", kEightFrames},
        {2, "0", "7", "yes", "yes", {"Frame 0 (1/8)", "Frame 2 (3/8)", "Frame 4 (5/8)", "Frame 6 (7/8)"}},
        {2, "0", "7", "no", "yes", {"Frame 0 (1/8)", "Frame 2 (3/8)", "Frame 4 (5/8)", "Frame 6 (7/8)"}},
        {2, "4", "2", "yes", "no", {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.layers) + " " + c.start + "-" + c.end + " threads " + c.multithread +
                     " half " + c.halfFps);
        documents.fLayers = c.layers;
        Renderer r({"-r", doc, "-f", "png", "-start", c.start, "-end", c.end, "-multithread", c.multithread,
                    "-halffps", c.halfFps, "-v"});
        EXPECT_EQ(r.renderer.Render(), 0);
        std::vector<std::string> lines;
        std::istringstream text(r.out.Text());
        // The trailing space in "Frame " keeps out the "Frames:" and "Frames to render:" lines of
        // the summary, and the cut at the tab drops the timings.
        for (std::string line; std::getline(text, line);)
            if (line.rfind("Frame ", 0) == 0)
                lines.push_back(line.substr(0, line.find('\t')));
        // Comparing whole lists makes order and repeats count too, so threads that finish out of
        // turn must not show in the output.
        EXPECT_EQ(lines, c.lines);
    }
}

// The run goes on after a failed document, but the result is the first failure.
TEST(CommandLineRenderer, EveryFailureCountsAndOnlyRenderedDocumentsAreDeleted)
{
    FakeDocuments documents;
    ScratchFolder folder;
    const std::string good = folder / "good.zavo";
    const std::string damaged = folder / "damaged.zavo";
    const std::string later = folder / "later.zavo";
    Touch(good);
    Touch(damaged);
    Touch(later);
    // The damaged document stands between two good ones, so the run has to go on past it and yet
    // return 108 although the last render succeeds.
    Renderer r({"-r", good, damaged, later, "-f", "png", "-deletedocument", "yes", "-multithread", "no"});
    EXPECT_EQ(r.renderer.Render(), 108);
    EXPECT_EQ(r.err.Text(), "Error (108): Unable to load document (corrupt): " + damaged + "\n");
    EXPECT_FALSE(FileThere(good));
    EXPECT_TRUE(FileThere(damaged));
    EXPECT_FALSE(FileThere(later));  // rendered after the failure, and deleted
    // Without a range in the words the document's frames 1 to 4 are rendered, so file 00004 is the
    // last one.
    EXPECT_TRUE(FileThere(folder / "good_00004.png"));
    EXPECT_TRUE(FileThere(folder / "later_00001.png"));

    // The first run deleted this document, so it is made again for the runs below.
    Touch(good);
    Renderer unwritable({"-r", good, "-f", "png", "-o", folder / "missing/r.png", "-deletedocument", "yes"});
    EXPECT_EQ(unwritable.renderer.Render(), 104);
    EXPECT_EQ(unwritable.err.Text(), "Error (104): The output folder does not exist: " + folder / "missing" + "\n");
    EXPECT_TRUE(FileThere(good));

    // Named twice, a document whose first output failed stays though its second rendered.
    Renderer twice({"-r", good, good, "-f", "png", "-o", folder / "missing/r.png", "-deletedocument", "yes"});
    EXPECT_EQ(twice.renderer.Render(), 104);
    EXPECT_TRUE(FileThere(good));
    // So does one named twice in two spellings.
    Renderer spelled({"-r", good, folder / "./good.zavo", "-f", "png", "-o", folder / "missing/r.png",
                      "-deletedocument", "yes"});
    EXPECT_EQ(spelled.renderer.Render(), 104);
    EXPECT_TRUE(FileThere(good));
}

// Without "-start" and "-end" each document renders its own frames, a longer
// one after a shorter one included.
TEST(CommandLineRenderer, EachDocumentRendersItsOwnFrameRange)
{
    FakeDocuments documents;
    ScratchFolder folder;
    const std::string shorter = folder / "short.zavo", longer = folder / "long.zavo";
    Touch(shorter);
    Touch(longer);
    // The end frames 2 and 5 are looked up by the exact path passed to the renderer. If the range
    // of the first document were carried over, the longer one would stop at frame 2.
    documents.fEnds = {{shorter, 2}, {longer, 5}};
    Renderer r({"-r", shorter, longer, "-f", "png", "-multithread", "no"});
    EXPECT_EQ(r.renderer.Render(), 0) << r.err.Text();
    for (int frame = 1; frame <= 5; ++frame) {
        SCOPED_TRACE(frame);
        // For frames 3 to 5 the shorter document must have no file, so a range that is too long
        // fails as well.
        EXPECT_EQ(FileThere(folder / ("short_0000" + std::to_string(frame) + ".png")), frame <= 2);
        EXPECT_TRUE(FileThere(folder / ("long_0000" + std::to_string(frame) + ".png")));
    }
}

// Documents of one name rendered in one run each keep their output, whether
// they lie in one folder or in two rendered into one output folder.
TEST(CommandLineRenderer, DocumentsOfOneNameEachKeepTheirOwnOutput)
{
    FakeDocuments documents;
    ScratchFolder folder;
    for (const char* sub : {"a", "b", "out"})
        ASSERT_EQ(mkdir((folder / sub).c_str(), 0700), 0);
    const std::string first = folder / "a/walk.zavo";
    const std::string second = folder / "b/walk.zavo";
    const std::string project = folder / "a/walk.zavoproj";
    for (const std::string& doc : {first, second, project})
        Touch(doc);
    // The second document to claim a name gets " (2)" and the third " (3)", in the order of the
    // words. The same document named twice claims its output only once, even as
    // "b/../a/./walk.zavo", so no " (2)" may appear then. Two "-o" words that reach one file by a
    // detour or through the link count as one output.
    const struct {
        std::vector<std::string> words;
        std::vector<std::string> outputs;
        std::vector<std::string> absent;
    } kCases[] = {
        {{first, second, "-f", "png", "-outfolder", folder / "out"},
         {"out/walk_00001.png", "out/walk (2)_00001.png"},
         {}},
        {{first, project, second, "-f", "gif", "-outfolder", folder / "out"},
         {"out/walk.gif", "out/walk (2).gif", "out/walk (3).gif"},
         {}},
        {{first, project, "-f", "png"}, {"a/walk_00001.png", "a/walk (2)_00001.png"}, {}},
        {{first, first, "-f", "png"}, {"a/walk_00001.png"}, {"a/walk (2)_00001.png"}},
        // One file, however its path is spelled.
        {{first, second, "-f", "png", "-o", folder / "out/r.png", "-o", folder / "a/../out/./r.png"},
         {"out/r_00001.png", "out/r (2)_00001.png"},
         {}},
        {{first, second, "-f", "gif", "-o", folder / "out/r.gif", "-o", folder / "link/r.gif"},
         {"out/r.gif", "out/r (2).gif"},
         {}},
        {{first, folder / "b/../a/./walk.zavo", "-f", "png"}, {"a/walk_00001.png"}, {"a/walk (2)_00001.png"}},
    };
    // The link holds the path of "out" and not the folder itself, so it still works after the loop
    // has removed and recreated that folder.
    std::filesystem::create_directory_symlink(folder / "out", folder / "link");
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.words[c.words.size() - 1]);
        std::filesystem::remove_all(folder / "out");
        ASSERT_EQ(mkdir((folder / "out").c_str(), 0700), 0);
        // Some cases write beside the documents in "a", and their files would spoil the checks for
        // absent outputs in later cases.
        for (const char* stale : {"a/walk_00001.png", "a/walk (2)_00001.png"})
            std::filesystem::remove(folder / stale);
        std::vector<std::string> words = {"-r", "-start", "1", "-end", "1", "-multithread", "no"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        Renderer r(words);
        EXPECT_EQ(r.renderer.Render(), 0) << r.err.Text();
        for (const std::string& output : c.outputs)
            EXPECT_TRUE(FileThere(folder / output)) << output;
        for (const std::string& output : c.absent)
            EXPECT_FALSE(FileThere(folder / output)) << output;
    }
}

// A GIF reaches its path only after its last frame: a path that holds no file
// it could replace fails at once, and the next document still renders.
TEST(CommandLineRenderer, AnAnimatedGIFWithNoFileToReplaceIsRefusedBeforeItsFrames)
{
    FakeDocuments documents;
    ScratchFolder folder;
    const std::string next = folder / "next.zavo";
    Touch(next);
    const struct {
        const char* kind;
        // A lambda without captures converts to a plain function pointer, so each case brings its
        // own way of occupying the path.
        int (*make)(const char* path);
    } kCases[] = {
        {"folder", [](const char* path) { return mkdir(path, 0700); }},
        {"pipe", [](const char* path) { return mkfifo(path, 0600); }},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.kind);
        const std::string doc = folder / (std::string(c.kind) + ".zavo");
        const std::string gif = folder / (std::string(c.kind) + ".gif");
        Touch(doc);
        ASSERT_EQ(c.make(gif.c_str()), 0);
        // Left over from the case before, this file would make the check at the end pass even if
        // the second document had not rendered.
        std::filesystem::remove(folder / "next.gif");
        Renderer r({"-r", doc, next, "-f", "gif", "-multithread", "no"});
        EXPECT_EQ(r.renderer.Render(), 109);
        // The whole error text is compared, so the second document must not have added a line of
        // its own.
        EXPECT_EQ(r.err.Text(), "Error (109): Unable to create animated GIF for writing. Check path: " + gif + "\n");
        EXPECT_TRUE(FileThere(folder / "next.gif"));
    }
}

// A movie that is refused leaves an existing file whole.
TEST(CommandLineRenderer, ARefusedMovieLeavesTheOldMovie)
{
    FakeDocuments documents;
    ScratchFolder folder;
    const std::string doc = folder / "walk.zavo";
    Touch(doc);
    Touch(folder / "walk.mp4", "the old movie");
    // The preset is refused with 105 while the options are set up, before the output path is
    // opened, so the old bytes are still there.
    Renderer r({"-r", doc, "-f", "mp4", "-options", "No Such Preset", "-o", folder / "walk.mp4"});
    EXPECT_EQ(r.renderer.Render(), 105);
    EXPECT_EQ(r.err.Text().rfind("Error (105): Unknown movie preset ", 0), 0u) << r.err.Text();
    EXPECT_EQ(ReadBytes(folder / "walk.mp4"), "the old movie");
}

TEST(CommandLineRenderer, LayerCompsOneRenderEach)
{
    FakeDocuments documents;
    documents.fComps = {"Wide", "Close Up"};
    ScratchFolder folder;
    const std::string doc = folder / "walk.zavo";
    Touch(doc);
    // "ALL" works in any case and renders the document once for each comp, in the order of their
    // indices.
    Renderer r({"-r", doc, "-f", "png", "-start", "1", "-end", "1", "-layercomp", "ALL", "-addlayercompsuffix",
                "yes", "-multithread", "no"});
    EXPECT_EQ(r.renderer.Render(), 0);
    EXPECT_EQ(documents.fApplied, (std::vector<int>{0, 1}));
    EXPECT_TRUE(FileThere(folder / "walk-Wide_00001.png"));
    EXPECT_TRUE(FileThere(folder / "walk-Close Up_00001.png"));

    // Without the suffix asked for, each comp still gets its own file, or its
    // own folder where those are asked for.
    documents.fComps = {"Wide", "Close Up"};
    Renderer unnamed({"-r", doc, "-f", "gif", "-start", "1", "-end", "1", "-layercomp", "all", "-multithread", "no"});
    EXPECT_EQ(unnamed.renderer.Render(), 0);
    EXPECT_TRUE(FileThere(folder / "walk-Wide.gif"));
    EXPECT_TRUE(FileThere(folder / "walk-Close Up.gif"));
    // With a shared name the second comp would write over the first, so the plain walk.gif must
    // not be used when several comps render.
    EXPECT_FALSE(FileThere(folder / "walk.gif"));
    Renderer foldered({"-r", doc, "-f", "gif", "-start", "1", "-end", "1", "-layercomp", "all",
                       "-createfoldersforlayercomps", "yes", "-multithread", "no"});
    EXPECT_EQ(foldered.renderer.Render(), 0);
    EXPECT_TRUE(FileThere(folder / "Wide/walk.gif"));
    EXPECT_TRUE(FileThere(folder / "Close Up/walk.gif"));

    // Comps that share a name each render, to outputs of their own.
    documents.fComps = {"Wide", "Wide", "Wide (2)", "a/b", "a_b"};
    documents.fApplied.clear();
    Renderer same({"-r", doc, "-f", "png", "-start", "1", "-end", "1", "-layercomp", "all", "-multithread", "no"});
    EXPECT_EQ(same.renderer.Render(), 0);
    EXPECT_EQ(documents.fApplied, (std::vector<int>{0, 1, 2, 3, 4}));
    for (const char* name : {"walk-Wide_00001.png", "walk-Wide (2)_00001.png", "walk-Wide (2) (2)_00001.png",
                             "walk-a_b_00001.png", "walk-a_b (2)_00001.png"})
        EXPECT_TRUE(FileThere(folder / name)) << name;

    documents.fApplied.clear();
    // A comp that is itself called "All" wins over the meaning "every comp", so only index 1 is
    // applied.
    documents.fComps = {"Wide", "All"};
    documents.fApplied.clear();
    Renderer named({"-r", doc, "-f", "png", "-start", "1", "-end", "1", "-layercomp", "all", "-multithread", "no"});
    EXPECT_EQ(named.renderer.Render(), 0);
    EXPECT_EQ(documents.fApplied, (std::vector<int>{1}));

    // The render launched for one comp names it: a comp named like the words
    // for every comp, or differing from another only in case, is that comp.
    const struct {
        std::vector<std::string> comps;
        const char* asked;
        std::vector<int> applied;
    } kNamed[] = {
        {{"Wide", "AllComps"}, "AllComps", {1}},
        {{"Wide", "alllayercomps"}, "AllLayerComps", {1}},
        {{"hero", "Hero"}, "Hero", {1}},
        {{"hero", "Hero"}, "HERO", {0}},
        {{"Wide", ""}, "", {1}},
    };
    for (const auto& c : kNamed) {
        documents.fComps = c.comps;
        documents.fApplied.clear();
        Renderer one({"-r", doc, "-f", "png", "-start", "1", "-end", "1", "-layercomp", c.asked, "-multithread", "no"});
        EXPECT_EQ(one.renderer.Render(), 0) << c.asked;
        EXPECT_EQ(documents.fApplied, c.applied) << c.asked;
    }

    // A comp the document lacks: the document renders as it is, and says so
    // the way of the error lines.
    documents.fComps = {"Wide", "Close Up"};
    // "Close" is only the beginning of "Close Up" and does not match it. The render still returns
    // 0 and applies no comp, and "-q" silences the warning. An empty word without an empty-named
    // comp means that none was asked for, so nothing is said.
    const struct {
        const char* asked;
        bool quiet;
        std::string warning;
        std::vector<int> applied;
    } kMissing[] = {
        {"Close", false, "Warning: missing layer comp: Close (rendered without one): " + doc + "\n", {}},
        {"Close", true, "", {}},
        {"close up", false, "", {1}},
        {"", false, "", {}},
    };
    for (const auto& c : kMissing) {
        SCOPED_TRACE(c.asked);
        // The fake adds to this list on every render, so it is emptied to show this case's comps
        // alone.
        documents.fApplied.clear();
        std::vector<std::string> words = {"-r", doc, "-f", "png", "-start", "1", "-end", "1", "-layercomp", c.asked,
                                          "-multithread", "no"};
        if (c.quiet)
            words.push_back("-q");
        Renderer missing(words);
        EXPECT_EQ(missing.renderer.Render(), 0);
        EXPECT_EQ(missing.err.Text(), c.warning);
        EXPECT_EQ(documents.fApplied, c.applied);
    }

    documents.fComps.clear();
    documents.fApplied.clear();
    Renderer none({"-r", doc, "-f", "png", "-start", "1", "-end", "1", "-layercomp", "Wide", "-addlayercompsuffix",
                   "yes", "-multithread", "no"});
    EXPECT_EQ(none.renderer.Render(), 0);
    EXPECT_TRUE(documents.fApplied.empty());
    EXPECT_TRUE(FileThere(folder / "walk_00001.png"));  // no suffix without comps
}

// The render window holds the frame and a margin, but never more than the
// usable screen less a border, centred on that screen.
TEST(CommandLineRenderer, TheProgressWindowFitsTheFrameOnTheScreen)
{
    // For 320 by 240 on 1440 by 900, 896 - 544 = 352 = 320 + 32 and 586 - 314 = 272 = 240 + 32,
    // centred on 720 and 450. In the other two cases the screen sets the limit: 1440 - (1392 - 47)
    // and 401 - (354 - 48) both leave 95.
    const struct {
        int frameWidth, frameHeight, screenWidth, screenHeight;
        PF_Rect rect;
    } kCases[] = {
        {4000, 3000, 1440, 900, PF_Rect(47, 47, 1392, 852)},
        {320, 240, 1440, 900, PF_Rect(544, 314, 896, 586)},
        {320, 240, 401, 301, PF_Rect(48, 48, 354, 254)},
    };
    for (const auto& c : kCases) {
        const PF_Rect rect =
            CommandLineRenderer::ProgressWindowRect(c.frameWidth, c.frameHeight, c.screenWidth, c.screenHeight);
        // Compared as lists, a failure prints the four sides of both rectangles together.
        EXPECT_EQ(std::vector<int>({rect.left, rect.top, rect.right, rect.bottom}),
                  std::vector<int>({c.rect.left, c.rect.top, c.rect.right, c.rect.bottom}))
            << c.frameWidth << "x" << c.frameHeight << " on " << c.screenWidth << "x" << c.screenHeight;
    }
}

// The movie of the example: every frame in order, and the soundtrack.
TEST(CommandLineRenderer, MoviesCarryEveryFrameAndTheSoundtrack)
{
    if (!media_test::HaveProgram("/usr/bin/ffmpeg") || !media_test::HaveProgram("/usr/bin/ffprobe"))
        GTEST_SKIP() << "ffmpeg is not installed";
    FakeDocuments documents;
    documents.fWidth = 64;
    documents.fHeight = 32;
    ScratchFolder folder;
    const std::string doc = folder / "walk.zavo";
    Touch(doc);
    bool made = false;
    // Makes one second of a sine tone, as long as the 24 frames rendered below last at 24 frames a
    // second.
    media_test::RunProgram({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-y",
                            folder / "sound.wav"},
                           &made);
    ASSERT_TRUE(made);
    // The fake's MixSoundtrack returns this path whatever range it is asked for, so the test
    // covers the joining of sound and pictures and not the mixing.
    documents.fSoundtrack = folder / "sound.wav";
    Renderer r({"-r", doc, "-f", "mp4", "-options", "MP4 (MPEG4-AAC)", "-start", "1", "-end", "24", "-o",
                folder / "out/r.mp4"});
    // The folder has to exist before Render, which refuses a missing one with 104.
    mkdir((folder / "out").c_str(), 0700);
    EXPECT_EQ(r.renderer.Render(), 0) << r.err.Text();
    // With "-count_frames" ffprobe decodes the stream and counts what it gets, so "video,24" does
    // not rest on a number in the file's header.
    const std::string streams = media_test::RunProgram({"ffprobe", "-v", "error", "-count_frames", "-show_entries",
                                                        "stream=codec_type,nb_read_frames", "-of", "csv=p=0",
                                                        folder / "out/r.mp4"});
    EXPECT_NE(streams.find("video,24"), std::string::npos) << streams;
    EXPECT_NE(streams.find("audio"), std::string::npos) << streams;
}

namespace {

// The sound files in a folder: the temporary mixes that a render leaves, if any.
int CountSoundFiles(const std::string& folder)
{
    int count = 0;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            count += name.size() > 4 && name.substr(name.size() - 4) == ".wav";
        }
        closedir(dir);
    }
    return count;
}

}  // namespace

// A real document whose sound is an audio layer: the movie carries the mix of the
// rendered range, and the temporary mix is gone afterwards.
TEST(CommandLineRenderer, MoviesCarryTheMixOfTheAudioLayers)
{
    if (!media_test::HaveProgram("/usr/bin/ffmpeg") || !media_test::HaveProgram("/usr/bin/ffprobe"))
        GTEST_SKIP() << "ffmpeg is not installed";
    // No FakeDocuments is made here, so the document is saved and loaded by the real code and the
    // mix is made from its audio layer.
    ScratchFolder folder;
    bool made = false;
    media_test::RunProgram({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=frequency=1000:duration=4", "-y",
                            folder / "tone.wav"},
                           &made);
    ASSERT_TRUE(made);
    const std::string doc = folder / "tone.zavoproj";
    {
        // The block ends the life of this document before the render, which then has only the
        // saved file to work from.
        ZavoDoc source;
        source.fWidth = 64;
        source.fHeight = 32;
        auto* sound = new AudioLayer();
        ASSERT_EQ(sound->SetAudioFile((folder / "tone.wav").c_str(), false, true, nullptr), 0);
        source.AddLayer(sound);
        ASSERT_EQ(source.Save(doc.c_str(), PF_DocumentFormat::TypeForExtension("zavoproj"), "", false, nullptr, 0,
                              false, false),
                  0);
    }
    const std::string temporary = PF_TempFolder().Buffer();
    // The temporary folder is shared with other programs and may already hold sound files, so the
    // counts before and after are compared instead of expecting none.
    const int mixesBefore = CountSoundFiles(temporary);
    mkdir((folder / "out").c_str(), 0700);
    Renderer r({"-r", doc, "-f", "mp4", "-options", "MP4 (MPEG4-AAC)", "-start", "1", "-end", "48", "-o",
                folder / "out/r.mp4"});
    ASSERT_EQ(r.renderer.Render(), 0) << r.err.Text();
    EXPECT_EQ(CountSoundFiles(temporary), mixesBefore);

    const std::string movie = folder / "out/r.mp4";
    const std::string audio = media_test::RunProgram({"ffprobe", "-v", "error", "-select_streams", "a:0",
                                                      "-show_entries", "stream=codec_name,channels,duration", "-of",
                                                      "csv=p=0", movie});
    // The prefix "aac,2," is six characters long, so the duration in seconds starts at position 6.
    ASSERT_EQ(audio.substr(0, 6), "aac,2,") << audio;
    // Frames 1 to 48 at 24 a second last 2 seconds, and one more frame makes 49 / 24, about 2.04.
    // The source tone is 4 seconds long, so a mix of the whole file would fail here.
    EXPECT_NEAR(media_test::Number(audio.substr(6)), 49.0 / 24.0, 0.05) << audio;  // the range and one frame
    // The decoded sound is the tone: ffmpeg's own decoding of the source, level and pitch.
    const auto level = [](const std::string& path) {
        // Measures one second starting half a second in, away from the edges of the sound. With
        // "reset=0" the level builds up over the whole stretch, so the last printed value is the
        // one that covers all of it.
        return media_test::RunProgram({"ffmpeg", "-v", "error", "-i", path, "-ss", "0.5", "-t", "1", "-af",
                                       "astats=metadata=1:reset=0,ametadata=print:key=lavfi.astats.Overall.RMS_level:file=-",
                                       "-f", "null", "-"});
    };
    const std::string ours = level(movie), reference = level(folder / "tone.wav");
    const auto last = [](const std::string& text) {
        // Each printed value follows an "=", so the text after the last one is the final level.
        const size_t at = text.rfind('=');
        return at == std::string::npos ? 0.0 : media_test::Number(text.substr(at + 1));
    };
    // Without any output, last would return 0.0, which is no measurement, so an empty result has
    // to stop the test before the levels are compared.
    ASSERT_FALSE(ours.empty());
    EXPECT_NEAR(last(ours), last(reference), 0.5);  // dB
}
