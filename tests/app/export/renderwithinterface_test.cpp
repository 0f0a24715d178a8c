// "-rui": the program renders in the export progress window and quits.
#include "media_test_support.h"
#include "pf_scratchfolder.h"
#include "userlibrarysample.h"
#include "zavoprogramrun.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <locale.h>
#include <string>
#include <vector>

class RenderWithInterface : public PF_ScratchFolderTest {};

namespace {

// The progress window needs a screen: without a display the program refuses
// "-rui", so the tests name the offscreen platform.
Start OnTheOffscreenPlatform()
{
    Start start;
    start.environment = {"QT_QPA_PLATFORM=offscreen"};
    return start;
}

}  // namespace

TEST_F(RenderWithInterface, TheShippedSampleBecomesAMovieAndTheProgramEnds)
{
    const std::string sample = std::string(ZAVO_SOURCE_DIR) + "/resources/samples/sample.zavoproj";
    std::string errors;
    ASSERT_EQ(RunZavo({"-rui", sample, "-f", "mp4", "-options", "MP4 (MPEG4-AAC)", "-start", "1", "-end", "12", "-o",
                       At("s.mp4")},
                      &errors, OnTheOffscreenPlatform()),
              0)
        << errors;
    bool ok = false;
    EXPECT_EQ(media_test::RunProgram({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                                      "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", At("s.mp4")},
                                     &ok),
              "12\n");
    EXPECT_TRUE(ok);
}

// The finished movie goes to the desktop's opener, which lives on after the
// program has quit: here an opener that takes a second before it notes the file.
TEST_F(RenderWithInterface, TheFinishedMovieIsOpenedByTheDesktopAfterTheProgramHasEnded)
{
    std::filesystem::create_directories(At("bin"));
    const std::string opener = WriteFile("bin/xdg-open", "#!/bin/sh\nsleep 1\nprintf '%s' \"$1\" > '" + At("opened") + "'\n");
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    const std::string sample = std::string(ZAVO_SOURCE_DIR) + "/resources/samples/sample.zavoproj";
    Start start = OnTheOffscreenPlatform();
    start.environment.push_back("PATH=" + At("bin") + ":" + std::getenv("PATH"));
    std::string errors;
    ASSERT_EQ(RunZavo({"-rui", sample, "-f", "mp4", "-options", "MP4 (MPEG4-AAC)", "-start", "1", "-end", "1", "-o",
                       At("s.mp4")},
                      &errors, start),
              0)
        << errors;
    // The opener shares the program's standard error, so it has ended here.
    std::ifstream opened(At("opened"));
    const std::string path((std::istreambuf_iterator<char>(opened)), std::istreambuf_iterator<char>());
    EXPECT_EQ(path, At("s.mp4"));
    EXPECT_EQ(errors.find("No program to open this file"), std::string::npos) << errors;
}

// The comp named on the command line, whatever its case, is the one rendered
// and names the output; a whole render then removes the document it was asked
// to, and only that one: the window renders the first document alone.
TEST_F(RenderWithInterface, TheNamedLayerCompRendersAndAWholeRenderDeletesTheDocument)
{
    std::ifstream in(std::string(ZAVO_SOURCE_DIR) + "/resources/samples/sample.zavoproj");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string noComps = "\"layercomps\": []";
    ASSERT_NE(text.find(noComps), std::string::npos);
    // A comp of no layers hides every layer: the frame is the background alone.
    text.replace(text.find(noComps), noComps.size(),
                 "\"layercomps\": [{\"name\": \"Wide\", \"uuid\": \"C1\", \"layer_ids\": []}]");
    const std::string document = WriteFile("walk.zavoproj", text);
    const std::string notRendered = WriteFile("run.zavoproj", text);
    std::string errors;
    ASSERT_EQ(RunZavo({"-rui", document, notRendered, "-f", "png", "-start", "1", "-end", "1", "-layercomp", "wide",
                       "-addlayercompsuffix", "yes", "-deletedocument", "yes", "-o", At("s.png")},
                      &errors, OnTheOffscreenPlatform()),
              0)
        << errors;
    bool ok = false;
    EXPECT_EQ(media_test::RunProgram({"identify", "-format", "%k", At("s-wide_00001.png")}, &ok), "1");
    EXPECT_TRUE(ok);
    EXPECT_FALSE(std::filesystem::exists(document));
    EXPECT_TRUE(std::filesystem::exists(notRendered));
}

// A comp may have no name (a script or another program can make one): it is
// rendered when "-layercomp" names it so, and the whole document otherwise.
TEST_F(RenderWithInterface, WithoutALayerCompNamedTheWholeDocumentRenders)
{
    std::ifstream in(std::string(ZAVO_SOURCE_DIR) + "/resources/samples/sample.zavoproj");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string noComps = "\"layercomps\": []";
    ASSERT_NE(text.find(noComps), std::string::npos);
    // A comp of no layers hides every layer: the frame is the background alone.
    text.replace(text.find(noComps), noComps.size(),
                 "\"layercomps\": [{\"name\": \"\", \"uuid\": \"C1\", \"layer_ids\": []}]");
    const std::string document = WriteFile("walk.zavoproj", text);
    const struct {
        std::vector<std::string> comp;
        bool backgroundAlone;
    } kCases[] = {{{}, false}, {{"-layercomp", ""}, true}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.comp.size());
        std::filesystem::remove(At("s_00001.png"));
        std::vector<std::string> arguments{"-rui", document, "-f", "png", "-start", "1", "-end", "1",
                                           "-o", At("s.png")};
        arguments.insert(arguments.end(), c.comp.begin(), c.comp.end());
        std::string errors;
        ASSERT_EQ(RunZavo(arguments, &errors, OnTheOffscreenPlatform()), 0) << errors;
        bool ok = false;
        const std::string colours = media_test::RunProgram({"identify", "-format", "%k", At("s_00001.png")}, &ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(colours == "1", c.backgroundAlone) << colours;
    }
}

// A comp whose name is a word the toolkit has options of its own for reaches
// the renderer as it was written, as the window's Render hands it over.
TEST_F(RenderWithInterface, ALayerCompNamedLikeAToolkitOptionRendersByItsName)
{
    std::ifstream in(std::string(ZAVO_SOURCE_DIR) + "/resources/samples/sample.zavoproj");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string noComps = "\"layercomps\": []";
    ASSERT_NE(text.find(noComps), std::string::npos);
    const char* kNames[] = {"-reverse", "-style", "-stylesheet", "-session", "-qwindowtitle"};
    std::string comps = "\"layercomps\": [";
    for (const char* name : kNames)
        comps += std::string(comps.back() == '[' ? "" : ", ") + "{\"name\": \"" + name + "\", \"uuid\": \"" + name +
                 "\", \"layer_ids\": []}";
    text.replace(text.find(noComps), noComps.size(), comps + "]");
    const std::string document = WriteFile("comps.zavoproj", text);
    for (const char* name : kNames) {
        SCOPED_TRACE(name);
        std::string errors;
        EXPECT_EQ(RunZavo({"-rui", "-layercomp", name, "-addlayercompsuffix", "yes", document, "-f", "png", "-start",
                           "1", "-end", "1", "-o", At("s.png")},
                          &errors, OnTheOffscreenPlatform()),
                  0)
            << errors;
        EXPECT_TRUE(std::filesystem::exists(At(std::string("s-") + name + "_00001.png")));
    }
}

// A picture of the user's content library, stored relative to that library,
// is found there as the editor finds it: the frame matches that of "-r".
TEST_F(RenderWithInterface, FindsAPictureOfTheUsersContentLibraryAsTheTerminalRenderDoes)
{
    const std::string settings = WriteSampleWithItsPictureInTheUsersLibrary(fFolder);
    ASSERT_FALSE(settings.empty());
    Start start = OnTheOffscreenPlatform();
    start.environment.push_back(settings);
    std::string errors;
    for (const char* mode : {"-rui", "-r"})
        ASSERT_EQ(RunZavo({mode, At("project/sample.zavoproj"), "-f", "png", "-start", "1", "-end", "1", "-o",
                           At(std::string(mode + 1) + ".png")},
                          &errors, start),
                  0)
            << mode << ": " << errors;
    // ImageMagick's signature is a digest of the pixels alone.
    bool okWindow = false, okTerminal = false;
    const std::string window = media_test::RunProgram({"identify", "-format", "%#", At("rui_00001.png")}, &okWindow);
    const std::string terminal = media_test::RunProgram({"identify", "-format", "%#", At("r_00001.png")}, &okTerminal);
    ASSERT_TRUE(okWindow && okTerminal);
    EXPECT_EQ(window, terminal);
}

TEST_F(RenderWithInterface, ArgumentsThatRenderNothingEndWithTheRenderersStatus)
{
    std::string errors;
    EXPECT_EQ(RunZavo({"-rui"}, &errors, OnTheOffscreenPlatform()), 103);
    EXPECT_EQ(RunZavo({"-rui", At("missing.zavo"), "-f", "png"}, &errors, OnTheOffscreenPlatform()), 107);
}

// A render whose output cannot be made, or not finished (the disk full as a
// file size limit gives it), tells why on standard error and ends the program
// with the command-line renderer's status instead of waiting at an alert.
TEST_F(RenderWithInterface, AFailedRenderReportsAndEndsWithItsStatus)
{
    const std::string sample = std::string(ZAVO_SOURCE_DIR) + "/resources/samples/sample.zavoproj";
    const struct {
        const char* name;
        std::vector<std::string> output;
        rlim_t fileSizeLimit;
        const char* said;
        const char* because;  // the render's reason, with the file in the output's folder
        bool defaultFileSizeSignal = false;  // the program must ignore the limit's signal itself
    } kCases[] = {
        {"no folder", {"-f", "mp4", "-options", "MP4 (MPEG4-AAC)", "-o", "/proc/no-such-folder/s.mp4"},
         RLIM_INFINITY, "Unable to create movie", nullptr},
        {"no folder for a GIF", {"-f", "gif", "-o", "/proc/no-such-folder/s.gif"}, RLIM_INFINITY,
         "Unable to create Animated GIF", nullptr},
        {"full disk", {"-f", "png", "-o", "frames/s.png"}, 4096, "Unable to write the rendered output",
         ": the frame file could not be written: frames/s_0000"},
        {"full disk, the limit's signal at its default", {"-f", "png", "-o", "frames/s.png"}, 4096,
         "Unable to write the rendered output", ": the frame file could not be written: frames/s_0000", true},
    };
    std::filesystem::create_directories(At("frames"));
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments{"-rui", sample, "-start", "1", "-end", "3"};
        for (const std::string& word : c.output)
            arguments.push_back(word.rfind("frames/", 0) == 0 ? At(word) : word);
        std::string errors;
        Start start = OnTheOffscreenPlatform();
        start.fileSizeLimit = c.fileSizeLimit;
        start.defaultFileSizeSignal = c.defaultFileSizeSignal;
        EXPECT_EQ(RunZavo(arguments, &errors, start), 109);
        EXPECT_NE(errors.find(std::string("Error (109): ") + c.said), std::string::npos) << errors;
        if (c.because) {
            const std::string because(c.because);
            const size_t folder = because.find("frames/");
            EXPECT_NE(errors.find(" (Frame "), std::string::npos) << errors;
            EXPECT_NE(errors.find(because.substr(0, folder) + At(because.substr(folder))), std::string::npos)
                << errors;
            // The system's reason, in the language the program's environment asks for.
            const locale_t messages = newlocale(LC_MESSAGES_MASK, "", static_cast<locale_t>(nullptr));
            const std::string cause = messages ? strerror_l(EFBIG, messages) : std::strerror(EFBIG);
            if (messages)
                freelocale(messages);
            EXPECT_NE(errors.find(": " + cause + ")"), std::string::npos) << errors;
        }
    }
}
