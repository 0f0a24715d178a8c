// The renderer launcher: the command line of the render mode, the private
// copy of the document and the document's modified mark.
#include "rendererlauncher.h"

#include "commandlinerenderer.h"
#include "filesizelimit.h"
#include "layercomp.h"
#include "pf_argumentlist.h"
#include "pf_message.h"
#include "pf_resourcesfolder.h"
#include "pf_scratchfolder.h"
#include "zavodoc.h"
#include "zavolayer.h"
#include "zavoexportformat.h"
#include "zavorenderoptions.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Copies each entry into a string of its own, in order, so the result stays valid after the
// temporary list that Arguments() returns is gone, and EXPECT_EQ can compare and print whole
// command lines.
std::vector<std::string> Strings(const PF_ArgumentList& list)
{
    std::vector<std::string> strings;
    for (int i = 0; i < list.Count(); ++i)
        strings.emplace_back(list[i]);
    return strings;
}

// Ties a launcher to a one-layer document and a set of options, and puts a recorder in place of
// the real start of a program. Tests that call Arguments() see only the words and need no copy on
// disk. Tests that call Launch() get a real copy, whose path is the last word of the recorded
// command line.
class RendererLauncherTest : public PF_ScratchFolderTest {
protected:
    void SetUp() override
    {
        PF_ScratchFolderTest::SetUp();
        fDoc.SetPath(At("clip.zavoproj").c_str());
        // The layer is handed to the document as a raw pointer and not deleted here.
        ZavoLayer* layer = ZavoLayer::CreateLayer(LT_VECTOR);
        layer->SetDoc(&fDoc);
        fDoc.AddLayer(layer);
        fOptions.outputFormat = ZavoExportFormat(EXPORT_FORMAT_IMAGE, "PNG", 0);
        // The renderer's own defaults: nothing needs saying.
        fOptions.startFrame = -1;
        // With -1 at both ends the command line has no -start or -end. The expected lists below
        // count on that, so a test that sets a range puts both back to -1 before it checks other
        // words.
        fOptions.endFrame = -1;
        fOptions.extraImageQuality = true;
        fOptions.dontPremultiply = false;
        fLauncher.fDoc = &fDoc;
        fLauncher.fOptions = &fOptions;
        // The hook is static, so it serves whichever launcher calls Launch(). It keeps the last
        // program's path but one word list per launch, which lets a test compare several renders.
        RendererLauncher::sLaunch = [this](const char* program, PF_ArgumentList& arguments) {
            fProgram = program;
            fLaunched.push_back(Strings(arguments));
        };
    }
    void TearDown() override
    {
        // The recorder holds this fixture's address and the static hook outlives the fixture, so
        // it has to be cleared before the fixture goes.
        RendererLauncher::sLaunch = nullptr;
        // The copy is the last word of every command line. Removing it frees its name: a clip.zavo
        // left behind could turn the next test's first copy into "clip - Render 1.zavo". A path
        // that no longer exists is no error for remove(), which then just returns false.
        for (const auto& arguments : fLaunched)
            std::filesystem::remove(arguments.back());
        PF_ScratchFolderTest::TearDown();
    }

    ZavoDoc fDoc;
    ZavoRenderOptions fOptions;
    RendererLauncher fLauncher;
    std::string fProgram;
    std::vector<std::vector<std::string>> fLaunched;
};

}  // namespace

TEST_F(RendererLauncherTest, TheDefaultImageRenderPassesOnlyTheFormatAndTheCopy)
{
    EXPECT_EQ(Strings(fLauncher.Arguments("/c.zavo")),
              (std::vector<std::string>{"-render-with-ui", "-format", "png", "-deletedocument", "yes", "/c.zavo"}));
    // A save path adds -output and the path directly after the format. Without one, as above, the
    // pair is left out altogether.
    fOptions.savePath = PF_Path("/out/clip.png");
    EXPECT_EQ(Strings(fLauncher.Arguments("/c.zavo")),
              (std::vector<std::string>{"-render-with-ui", "-format", "png", "-output", "/out/clip.png",
                                        "-deletedocument", "yes", "/c.zavo"}));
}

TEST_F(RendererLauncherTest, EachOptionAwayFromTheDefaultAddsItsSwitch)
{
    using O = ZavoRenderOptions;
    // Each row names a field by member pointer, the value that differs from the default, and the
    // two words this must add. The sense turns round for dontPremultiply, where true is sent as
    // "-premultiply no".
    const struct {
        bool O::*member;
        bool value;
        std::vector<std::string> added;
    } cases[] = {
        {&O::halfSize, true, {"-halfsize", "yes"}},
        {&O::halfFps, true, {"-halffps", "yes"}},
        {&O::antialiasing, false, {"-aa", "no"}},
        {&O::shapeEffects, false, {"-shapefx", "no"}},
        {&O::layerEffects, false, {"-layerfx", "no"}},
        {&O::reducedParticles, true, {"-fewparticles", "yes"}},
        {&O::renderMutedChannels, false, {"-rendermutedchannels", "no"}},
        {&O::extraImageQuality, false, {"-extrasmooth", "no"}},
        {&O::useNTSCColors, true, {"-ntscsafe", "yes"}},
        {&O::dontPremultiply, true, {"-premultiply", "no"}},
        {&O::variableWidths, true, {"-variablewidths", "yes"}},
        {&O::enableMultithreading, false, {"-multithreaded", "no"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.added[0]);
        // A fresh copy in each round keeps the switches of earlier rows out. For halfSize the full
        // line is then -render-with-ui -format png -halfsize yes -deletedocument yes /c.zavo.
        ZavoRenderOptions options = fOptions;
        options.*c.member = c.value;
        // The launcher reads the options through this pointer, and the copy lives only until the
        // round ends, so Arguments() has to be called within the round.
        fLauncher.fOptions = &options;
        std::vector<std::string> expected{"-render-with-ui", "-format", "png"};
        expected.insert(expected.end(), c.added.begin(), c.added.end());
        expected.insert(expected.end(), {"-deletedocument", "yes", "/c.zavo"});
        EXPECT_EQ(Strings(fLauncher.Arguments("/c.zavo")), expected);
    }
}

// The second instance reads the command line with the render mode's own
// parser: every switch of the export settings reaches its render as chosen.
TEST_F(RendererLauncherTest, TheRenderModeReadsEverySwitchAsChosen)
{
    using O = ZavoRenderOptions;
    // All twelve switches are tried with both values, 24 command lines in all. A switch added to
    // the launcher is checked here only once it is added to this list.
    bool O::*const kSwitches[] = {
        &O::halfSize,        &O::halfFps,        &O::antialiasing,      &O::shapeEffects,
        &O::layerEffects,    &O::reducedParticles, &O::renderMutedChannels, &O::extraImageQuality,
        &O::useNTSCColors,   &O::dontPremultiply, &O::variableWidths,    &O::enableMultithreading,
    };
    const std::string copy = At("copy.zavo");
    // The document named on the command line has to exist for ParseArguments() to return 0. An
    // empty file is enough.
    FILE* file = fopen(copy.c_str(), "w");
    ASSERT_TRUE(file);
    fclose(file);
    for (bool O::*member : kSwitches) {
        for (bool value : {false, true}) {
            ZavoRenderOptions options = fOptions;
            options.*member = value;
            fLauncher.fOptions = &options;
            const PF_ArgumentList arguments = fLauncher.Arguments(copy.c_str());
            PF_StringList words;
            for (int i = 0; i < arguments.Count(); ++i)
                words.Add(arguments[i]);
            CommandLineRenderer renderer(words, true);
            ASSERT_EQ(renderer.ParseArguments(), 0);
            // The result starts from fresh options, not from fOptions. A value the launcher leaves
            // out as a default, such as halfSize false, must therefore come out right without any
            // word for it.
            ZavoRenderOptions read;
            ASSERT_EQ(renderer.SetupRenderOptions(&read), 0);
            std::string line;
            for (const std::string& word : Strings(arguments))
                line += word + " ";
            EXPECT_EQ(read.*member, value) << line;
        }
    }
}

TEST_F(RendererLauncherTest, FramesCompsPresetsMoviesAndGIFsInTheRenderersOrder)
{
    // The first comp gets index 0, which exportLayerCompIndex picks below. The command line
    // carries its name.
    fDoc.AddLayerCompWithName("Front");
    fOptions.startFrame = 3;
    fOptions.endFrame = 9;
    fOptions.exportLayerCompIndex = 0;
    fOptions.outputFormat = ZavoExportFormat(EXPORT_FORMAT_PRESET, "MP4 (MPEG4-AAC)", 0);
    EXPECT_EQ(Strings(fLauncher.Arguments("/c.zavo")),
              (std::vector<std::string>{"-render-with-ui", "-format", "mp4", "-start", "3", "-end", "9", "-layercomp",
                                        "Front", "-options", "MP4 (MPEG4-AAC)", "-deletedocument", "yes", "/c.zavo"}));

    fOptions.startFrame = fOptions.endFrame = -1;
    for (int index : {1, 7, -2}) {  // past the end, or the value for every comp
        fOptions.exportLayerCompIndex = index;
        // Word 3 is the first after "-format mp4". Finding -options there shows that neither a
        // frame range nor -layercomp was written for an index that fits no single comp.
        EXPECT_EQ(Strings(fLauncher.Arguments("/c.zavo"))[3], "-options") << index;
    }

    fOptions.exportLayerCompIndex = -1;
    fOptions.outputFormat = ZavoExportFormat::FromString("Movie|Animated GIF");
    EXPECT_EQ(Strings(fLauncher.Arguments("/c.zavo")),
              (std::vector<std::string>{"-render-with-ui", "-format", "gif", "-animgif",
                                        "numcolors 256 dithering differencing", "-deletedocument", "yes", "/c.zavo"}));
    // The GIF settings travel as one word, in which a setting is named only while it is on. With
    // 16 colours, transparency on and the other two off, word 4, right after -animgif, is
    // "numcolors 16 transparency".
    fOptions.animGIF_numColors = 16;
    fOptions.animGIF_dithering = false;
    fOptions.animGIF_transparency = true;
    fOptions.animGIF_frameDifferencing = false;
    EXPECT_EQ(Strings(fLauncher.Arguments("/c.zavo"))[4], "numcolors 16 transparency");
}

// Comps may share a name (a rename allows it); the renderer, told only the
// name, rendered the first of them whichever was chosen.
TEST_F(RendererLauncherTest, TheChosenOfTwoCompsOfOneNameIsTheOneRendered)
{
    // The indexes become 0 and 1 for the two comps named Hero and 2 for Side.
    fDoc.AddLayerCompWithName("Hero");
    fDoc.AddLayerCompWithName("Hero");
    fDoc.AddLayerCompWithName("Side");
    const std::string copy = At("copy.zavo");
    std::FILE* file = std::fopen(copy.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    for (int index : {0, 1, 2}) {
        SCOPED_TRACE(index);
        fOptions.exportLayerCompIndex = index;
        PF_StringList words;
        for (const std::string& word : Strings(fLauncher.Arguments(copy.c_str())))
            words.Add(word.c_str());
        CommandLineRenderer renderer(words, true);
        ASSERT_EQ(renderer.ParseArguments(), 0);
        ZavoRenderOptions read;
        // The name alone fits both index 0 and index 1, so the parsed index has to decide between
        // them. For Side the name and the index agree.
        CommandLineRenderer::ChooseLayerComp(&fDoc, &read, renderer.fLayerComp.Buffer(), renderer.fLayerCompIndex);
        EXPECT_EQ(read.exportLayerCompIndex, index);
    }
}

TEST_F(RendererLauncherTest, CodecPreferencesGoOnlyWithQuickTimeMovies)
{
    // The message serves only as a container for the two preferences. Their numbers must reach the
    // command line as decimal text.
    PF_Message prefs(0);
    prefs.Set("qtCodec", 1634148401);
    prefs.Set("qtQuality", 3);
    fLauncher.fPrefs = &prefs;
    fOptions.outputFormat = ZavoExportFormat::FromString("Movie|QuickTime Movie");
    EXPECT_EQ(Strings(fLauncher.Arguments("/c.zavo")),
              (std::vector<std::string>{"-render-with-ui", "-format", "mov", "-videocodec", "1634148401", "-quality",
                                        "3", "-deletedocument", "yes", "/c.zavo"}));
    fOptions.outputFormat = ZavoExportFormat::FromString("Movie|AVI Movie");
    // The preferences are still set here. Six words are just the mode, the format pair, the delete
    // pair and the copy, so neither the codec nor the quality was passed.
    EXPECT_EQ(Strings(fLauncher.Arguments("/c.zavo")).size(), 6u);
}

TEST_F(RendererLauncherTest, TheCopyIsAPrivateDocumentThatNeverReplacesAnother)
{
    // Nothing removes the first copy before the second launch, so the plain name is taken and the
    // second copy has to get a number.
    fLauncher.Launch();
    fLauncher.Launch();
    ASSERT_EQ(fLaunched.size(), 2u);
    EXPECT_EQ(fProgram, RendererLauncher::GetZavoExporterPath().Buffer());
    const std::filesystem::path first = fLaunched[0].back();
    const std::filesystem::path second = fLaunched[1].back();
    EXPECT_EQ(first.filename(), "clip.zavo");
    EXPECT_EQ(second.filename(), "clip - Render 1.zavo");
    EXPECT_EQ(first.parent_path(), second.parent_path());
    struct stat folder;
    ASSERT_EQ(stat(first.parent_path().c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u) << "no other user sees or plants the copy";
    EXPECT_EQ(folder.st_uid, getuid());
    ZavoDoc copy;
    EXPECT_TRUE(copy.Load(first.c_str(), false, false, nullptr)) << "a document the renderer opens";

    // A document without a path has no name to lend to its copy, which is then called Untitled.
    ZavoDoc untitled;
    fLauncher.fDoc = &untitled;
    fLauncher.Launch();
    ASSERT_EQ(fLaunched.size(), 3u);
    EXPECT_EQ(std::filesystem::path(fLaunched[2].back()).filename(), "Untitled.zavo");
    // A path that already ends in .zavo keeps its name, while clip.zavoproj above became
    // clip.zavo. The name is new in the folder, so it gets no number.
    fDoc.SetPath(At("named.zavo").c_str());
    fLauncher.fDoc = &fDoc;
    fLauncher.Launch();
    EXPECT_EQ(std::filesystem::path(fLaunched[3].back()).filename(), "named.zavo");
}

// Two renders of a document of a long name at once: the second copy's name,
// with " - Render 1", was longer than the system takes and that render never
// started. Names are cut at a character's start.
TEST_F(RendererLauncherTest, ADocumentOfALongNameRendersTwiceAtOnce)
{
    // These are 124 lead bytes, each given its second byte in the loop. The 248 bytes and ".zavo"
    // make 253, which fits into 255, but the 11 bytes of " - Render 1" would make 264.
    const std::string accents(248 / 2, '\xC3');
    std::string name;
    for (char lead : accents)
        name += std::string(1, lead) + "\xA9";  // 248 bytes of two-byte characters
    name += ".zavo";
    fDoc.SetPath(At(name).c_str());
    fLauncher.Launch();
    fLauncher.Launch();
    ASSERT_EQ(fLaunched.size(), 2u);
    const std::string first = std::filesystem::path(fLaunched[0].back()).filename().string();
    const std::string second = std::filesystem::path(fLaunched[1].back()).filename().string();
    EXPECT_TRUE(std::filesystem::is_regular_file(fLaunched[1].back()));
    EXPECT_LE(second.size(), 255u);
    EXPECT_EQ(second.substr(second.size() - 16), " - Render 1.zavo");
    // Both copies share one stem, so the first name is cut as well, although it would fit without
    // a number.
    EXPECT_EQ(first.substr(0, first.size() - 5), second.substr(0, second.size() - 16));
    // A stem of whole two-byte characters has an even length, and the five bytes of ".zavo" make
    // the sum odd. An even sum would mean half a character at the cut.
    EXPECT_EQ(first.size() % 2, 1u) << "no character cut in half: " << first;
}

// The program replaced on disk while it runs (an update) is named by its link
// as "<path> (deleted)", where nothing starts: every later render and export
// went unstarted.
TEST_F(RendererLauncherTest, AProgramReplacedWhileItRunsStartsFromItsPath)
{
    const std::string program = At("zavo");
    std::FILE* file = std::fopen(program.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    EXPECT_EQ(std::string(PF_ProgramNamedByLink((program + " (deleted)").c_str()).Buffer()), program);
    EXPECT_EQ(std::string(PF_ProgramNamedByLink(program.c_str()).Buffer()), program);
    // This file must not exist during the checks above. The same link text gives the plain path
    // while only "zavo" is there, and the full text once a file of that very name exists.
    const std::string named = At("zavo (deleted)");
    file = std::fopen(named.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    EXPECT_EQ(std::string(PF_ProgramNamedByLink(named.c_str()).Buffer()), named)
        << "a program that bears the words in its name is itself";
}

// A cleaner of the temporary folder may take the private folder away while
// the program runs: the next render makes a new one rather than none.
TEST_F(RendererLauncherTest, ARenderAfterTheCopiesFolderWasRemovedStillStarts)
{
    fLauncher.Launch();
    ASSERT_EQ(fLaunched.size(), 1u);
    const std::filesystem::path folder = std::filesystem::path(fLaunched[0].back()).parent_path();
    // The folder goes together with the first copy, so the second launch has to make both the
    // folder, again with mode 0700, and the file.
    std::filesystem::remove_all(folder);
    fLauncher.Launch();
    ASSERT_EQ(fLaunched.size(), 2u);
    const std::filesystem::path copy = fLaunched[1].back();
    EXPECT_TRUE(std::filesystem::is_regular_file(copy));
    struct stat made;
    ASSERT_EQ(stat(copy.parent_path().c_str(), &made), 0);
    EXPECT_EQ(made.st_mode & 0777, 0700u);
}

TEST_F(RendererLauncherTest, TheModifiedMarkSurvivesTheCopy)
{
    for (bool modified : {true, false}) {
        fDoc.fDirty = modified;
        // The time starts at 1 so that a new mark shows as a later one. In the modified round it
        // must have moved on after the launch; in the other it must not, or the copy would have
        // marked an unchanged document.
        fDoc.fModTime = 1;
        fLauncher.Launch();
        EXPECT_EQ(fDoc.fDirty, modified);
        EXPECT_EQ(fDoc.fModTime > 1, modified);
    }
}

// A copy the disk cannot take still goes to the renderer, which tells the
// user that it finds no document; this instance would stay silent.
TEST_F(RendererLauncherTest, ACopyThatFailsToSaveIsLeftForTheRendererToReport)
{
    {
        // The inner block ends the limit's life before the checks, so that it covers the launch
        // alone.
        FileSizeLimit full(1);
        fLauncher.Launch();
    }
    ASSERT_EQ(fLaunched.size(), 1u);
    PF_StringList words;
    for (const std::string& word : fLaunched[0])
        words.Add(word.c_str());
    // The recorded words go through the renderer's own parser, which must return an error and list
    // no document. That is how the failed copy comes to light.
    CommandLineRenderer renderer(words, false);
    EXPECT_NE(renderer.ParseArguments(), 0);
    EXPECT_EQ(renderer.fDocuments.Count(), 0);
}
