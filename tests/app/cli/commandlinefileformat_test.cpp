/*
 * Checks the converting and self-testing modes of CommandLineFileFormat on small files in a
 * scratch folder. Convert saves each input as the target type and lists the results in
 * fConvertedPaths; Test takes documents through a chain of saves and loads and describes each step
 * in fReport. Each test builds a FileFormat from words, runs it, and compares the error line, the
 * written bytes or the folder's listing. A FakeDocuments object has to be alive while Convert or
 * Test runs, but ParseArguments works without one.
 */
#include "commandlinefileformat.h"

#include "clitestsupport.h"
#include "pf_clock.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <set>

namespace {

struct FileFormat {
    explicit FileFormat(const std::vector<std::string>& words) : mode(Arguments(words))
    {
        mode.fStandardOutput = out.File();
        mode.fStandardError = err.File();
    }
    CapturedStream out, err;
    CommandLineFileFormat mode;
};

}  // namespace

TEST(CommandLineFileFormat, ArgumentsAndBadInputs)
{
    ScratchFolder folder;
    Touch(folder / "a.zavo");
    Touch(folder / "p.png");
    mkdir((folder / "f.zavo").c_str(), 0700);
    // The same path stands once after "-o" and once as a plain word, so a mix-up of the two lists
    // would show in the counts below. The target is typed in capitals and stored in lower case.
    FileFormat ok({"-ff-convert", "ZAVO", "-o", folder / "a.zavo", "-rename-on-conflict", "-quiet", folder / "a.zavo"});
    EXPECT_EQ(ok.mode.ParseArguments(), 0);
    EXPECT_STREQ(ok.mode.fConvertTarget.Buffer(), "zavo");
    EXPECT_EQ(ok.mode.fInputPaths.Count(), 1);  // the "-o" path is no input
    EXPECT_EQ(ok.mode.fOutputPaths.Count(), 1);
    EXPECT_TRUE(ok.mode.fRenameOnConflict);
    EXPECT_TRUE(ok.mode.fQuiet);

    FakeDocuments documents;
    // f.zavo has a document's extension but is a folder, which gives 107; p.png further down is a
    // real file of the wrong type, which gives 108. The good document stands first to show that
    // the inputs are checked before the first save.
    FileFormat folderFirst({"-ff-convert", "zavoproj", folder / "a.zavo", folder / "f.zavo"});
    EXPECT_EQ(folderFirst.mode.Convert(), 107);
    EXPECT_EQ(folderFirst.err.Text(), "Error (107): File could not be opened: " + folder / "f.zavo" + "\n");
    EXPECT_TRUE(documents.fSaved.empty());  // nothing converted, not even the first
    FileFormat png({"-ff-roundtrip", folder / "p.png"});
    EXPECT_EQ(png.mode.Test(), 108);
    EXPECT_EQ(png.err.Text(), "Error (108): Unable to load document (invalid type): " + folder / "p.png" + "\n");
}

TEST(CommandLineFileFormat, ConversionsNeverReplaceTheirInput)
{
    FakeDocuments documents;
    ScratchFolder folder;
    Touch(folder / "a.zavo", "input");
    Touch(folder / "b.orva", "input");
    // This older file stands where b.orva converts to: the plain conversion replaces it, and the
    // one with "-rename-on-conflict" must step aside to b_1.zavoproj.
    Touch(folder / "b.zavoproj", "older");
    // The cases share one folder and run in order. Converting a.zavo to its own type would land on
    // the input, so it becomes a_1.zavo even without the rename switch.
    const struct {
        std::vector<std::string> words;
        std::string written;
        std::string content;
    } kCases[] = {
        {{"-ff-convert", "zavo", folder / "a.zavo"}, folder / "a_1.zavo", "type 1 compact\n"},
        {{"-ff-convert", "zavoproj", folder / "b.orva"}, folder / "b.zavoproj", "type 3 pretty\n"},
        {{"-ff-convert", "zavoproj", "-rename-on-conflict", folder / "b.orva"}, folder / "b_1.zavoproj",
         "type 3 pretty\n"},
        {{"-ff-convert", "json", folder / "a.zavo"}, folder / "a.json", "type 1002 pretty\n"},
        {{folder / "a.zavo", "-ff-convert"}, folder / "a.orva", "type 21 compact\n"},  // no target: legacy text
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.written);
        FileFormat f(c.words);
        EXPECT_EQ(f.mode.Convert(), 0) << f.err.Text();
        ASSERT_EQ(f.mode.fConvertedPaths.Count(), 1);
        // The fake writes the type and style as the file's content, so this path and the bytes
        // below together show which format went where.
        EXPECT_EQ(std::string(f.mode.fConvertedPaths[0]), c.written);
        EXPECT_EQ(ReadBytes(c.written), c.content);
    }
    // No case may have written over a source, whatever target it asked for.
    EXPECT_EQ(ReadBytes(folder / "a.zavo"), "input");
    EXPECT_EQ(ReadBytes(folder / "b.orva"), "input");
}

TEST(CommandLineFileFormat, InputsOfOneNameConvertToOutputsOfTheirOwn)
{
    FakeDocuments documents;
    ScratchFolder folder;
    Touch(folder / "walk.orva", "legacy");
    Touch(folder / "walk.zavoproj", "project");
    // Both inputs lead to walk.zavo. An output made earlier in the same run counts as taken, so
    // the second becomes walk_1.zavo although no rename switch is given.
    FileFormat f({"-ff-convert", "zavo", folder / "walk.orva", folder / "walk.zavoproj"});
    EXPECT_EQ(f.mode.Convert(), 0) << f.err.Text();
    ASSERT_EQ(f.mode.fConvertedPaths.Count(), 2);
    EXPECT_EQ(std::string(f.mode.fConvertedPaths[0]), folder / "walk.zavo");
    EXPECT_EQ(std::string(f.mode.fConvertedPaths[1]), folder / "walk_1.zavo");
    EXPECT_EQ(documents.fSaved, (std::vector<std::string>{folder / "walk.zavo", folder / "walk_1.zavo"}));
}

TEST(CommandLineFileFormat, DamagedInputsAndFailedSavesWriteNothing)
{
    FakeDocuments documents;
    ScratchFolder folder;
    Touch(folder / "damaged.orva");
    Touch(folder / "damaged.zavo");
    Touch(folder / "nosave.orva");
    // Taken after the inputs exist, so any difference later is a file that a failed run left
    // behind.
    const std::set<std::string> before = FilesIn(folder.Path());
    // The name nosave.zavo still holds "nosave", so the fake refuses that save and its "no room"
    // appears in brackets in the error line. The -5 case fails on the document's type instead,
    // before a save is tried.
    const struct {
        std::vector<std::string> words;
        bool test;
        int code;
        std::string line;
    } kCases[] = {
        {{"-ff-convert", "zavo", folder / "damaged.orva"}, false, 110, "Error (110): Unable to load file: damaged.orva\n"},
        {{"-ff-convert", "orva", folder / "damaged.zavo"}, false, 110, "Error (110): Unable to load file: damaged.zavo\n"},
        {{"-ff-roundtrip", folder / "damaged.orva"}, true, 110, "Error (110): Unable to load file: damaged.orva\n"},
        {{"-ff-newformat", folder / "damaged.zavo"}, true, 110, "Error (110): Unable to load file: damaged.zavo\n"},
        {{"-ff-newformat", folder / "nosave.orva"}, true, -5,
         "Error (-5): Document is not a .json based file: nosave.orva\n"},
        {{"-ff-convert", "zavo", folder / "nosave.orva"}, false, 109,
         "Error (109): Unable to save file: nosave.zavo (no room)\n"},
        // A mistyped type is no request for legacy text over damaged.orva.
        {{"-ff-convert", "orvia", folder / "damaged.zavo"}, false, 107,
         "Error (107): Unknown conversion type \"orvia\"; valid types: zavo, zavoproj, json, orva\n"},
        {{"-ff-convert", "zavo"}, false, 103, "Error (103): No input file specified.\n"},
        {{"-ff-roundtrip"}, true, 103, "Error (103): No input file specified.\n"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.line);
        FileFormat f(c.words);
        EXPECT_EQ(c.test ? f.mode.Test() : f.mode.Convert(), c.code);
        EXPECT_EQ(f.err.Text(), c.line);
        EXPECT_EQ(f.mode.fConvertedPaths.Count(), 0);
        EXPECT_EQ(FilesIn(folder.Path()), before);
    }
}

TEST(CommandLineFileFormat, TestsReportEachStepAndKeepFilesBesideTheDocument)
{
    FakeDocuments documents;
    ScratchFolder folder;
    Touch(folder / "walk.orva");
    // The round trip needs a project copy under this very name, so its own must become
    // walk_1.zavoproj, while walk.zavo is free and is used as it is.
    Touch(folder / "walk.zavoproj", "someone's project");
    FileFormat roundTrip({"-ff-roundtrip", folder / "walk.orva"});
    ASSERT_EQ(roundTrip.mode.Test(), 0) << roundTrip.err.Text();
    EXPECT_EQ(ReadBytes(folder / "walk.zavoproj"), "someone's project");
    EXPECT_EQ(FilesIn(folder.Path()),
              (std::set<std::string>{"walk.orva", "walk.zavoproj", "walk.v11.orva", "walk_1.zavoproj",
                                     "walk.roundtrip.uncompressed.orva", "walk.zavo",
                                     "walk.roundtrip.compressed.orva"}));
    const std::string report = roundTrip.mode.fReport.Buffer();
    // The times vary from run to run, so only the fixed beginnings are searched for. The phrases
    // with a heading also show that its first step follows directly.
    for (const char* line : {"Load walk.orva: ", "Save walk.v11.orva: ", "No compression:\n- Save walk_1.zavoproj: ",
                             "- Load walk_1.zavoproj: ", "- Save walk.roundtrip.uncompressed.orva: ",
                             "Compression:\n- Save walk.zavo: ", "- Load walk.zavo: ",
                             "- Save walk.roundtrip.compressed.orva: "})
        EXPECT_NE(report.find(line), std::string::npos) << line;

    Touch(folder / "run.zavoproj");
    // walk.zavo is an output of the round trip above, so this run depends on that one. Each copy
    // keeps its source's type: the one from run.zavoproj is type 3 and pretty although its name
    // ends in ".zavo".
    FileFormat newFormat({"-ff-newformat", folder / "run.zavoproj", folder / "walk.zavo"});
    ASSERT_EQ(newFormat.mode.Test(), 0);
    EXPECT_EQ(ReadBytes(folder / "run.roundtrip.zavo"), "type 3 pretty\n");
    EXPECT_EQ(ReadBytes(folder / "walk.roundtrip.zavo"), "type 1 compact\n");
    const std::string both = newFormat.mode.fReport.Buffer();
    EXPECT_LT(both.find("Load run.zavoproj"), both.find("Load walk.zavo"));
}

// Each step's time on the framework clock, in whole milliseconds, and each
// file's size in whole kilobytes, rounded down.
TEST(CommandLineFileFormat, TheReportGivesEachStepsTimeAndSize)
{
    PF_ManualClock clock;
    // The clock source is shared by the whole process, so the previous one is kept to be put back.
    PF_ClockSource* const systemClock = PF_SetClockSource(&clock);
    struct TimedDocuments : FakeDocuments {
        explicit TimedDocuments(PF_ManualClock& clock) : fClock(clock) {}
        // The base class's LoadLegacy and LoadUpToThisVersion call this virtual method, so loading
        // walk.orva as a legacy file takes a quarter of a second too.
        LoadResult Load(ZavoDoc* doc, const char* path) override
        {
            fClock.Advance(0.25);
            return FakeDocuments::Load(doc, path);
        }
        bool Save(ZavoDoc* doc, const char* path, int type, const char* creator, int version, bool pretty,
                  PF_String* error) override
        {
            // Both steps, 0.25 and 0.125 seconds, are exact in binary, so the report's 250 and 125
            // ms do not depend on rounding.
            fClock.Advance(0.125);
            return FakeDocuments::Save(doc, path, type, creator, version, pretty, error);
        }
        PF_ManualClock& fClock;
    } documents(clock);
    ScratchFolder folder;
    // 3000 / 1024 is about 2.9, reported as 2 KB; the fake's saves are a few bytes long and give 0
    // KB.
    Touch(folder / "walk.orva", std::string(3000, 'x'));
    FileFormat roundTrip({"-ff-roundtrip", folder / "walk.orva"});
    const int result = roundTrip.mode.Test();
    // Restored before the assertion, because a failing ASSERT leaves the function and the process
    // would go on using a clock that no longer exists.
    PF_SetClockSource(systemClock);
    ASSERT_EQ(result, 0) << roundTrip.err.Text();
    EXPECT_STREQ(roundTrip.mode.fReport.Buffer(),
                 "Load walk.orva: 250 ms (2 KB)\n"
                 "Save walk.v11.orva: 125 ms (0 KB)\n"
                 "No compression:\n"
                 "- Save walk.zavoproj: 125 ms (0 KB)\n"
                 "- Load walk.zavoproj: 250 ms\n"
                 "- Save walk.roundtrip.uncompressed.orva: 125 ms (0 KB)\n"
                 "Compression:\n"
                 "- Save walk.zavo: 125 ms (0 KB)\n"
                 "- Load walk.zavo: 250 ms\n"
                 "- Save walk.roundtrip.compressed.orva: 125 ms (0 KB)\n");
}

// A test run again replaces what it wrote under its own names; the JSON copies
// of the round trip bear document names and get numbers of their own.
TEST(CommandLineFileFormat, ARunAgainReplacesTheTestsOwnOutputs)
{
    FakeDocuments documents;
    ScratchFolder folder;
    Touch(folder / "walk.orva");
    Touch(folder / "run.zavoproj");
    // The second pass finds walk.zavoproj and walk.zavo from the first and adds walk_1.zavoproj
    // and walk_1.zavo. The "v11" and "roundtrip" files are written over, so ten files remain
    // instead of fourteen.
    for (int run = 0; run < 2; ++run) {
        FileFormat roundTrip({"-ff-roundtrip", folder / "walk.orva"});
        ASSERT_EQ(roundTrip.mode.Test(), 0) << roundTrip.err.Text();
        FileFormat newFormat({"-ff-newformat", folder / "run.zavoproj"});
        ASSERT_EQ(newFormat.mode.Test(), 0) << newFormat.err.Text();
    }
    EXPECT_EQ(FilesIn(folder.Path()),
              (std::set<std::string>{"walk.orva", "walk.v11.orva", "walk.zavoproj", "walk_1.zavoproj",
                                     "walk.roundtrip.uncompressed.orva", "walk.zavo", "walk_1.zavo",
                                     "walk.roundtrip.compressed.orva", "run.zavoproj", "run.roundtrip.zavo"}));
}
