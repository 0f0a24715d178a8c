/*
 * Converts documents between the JSON formats and legacy text, and runs two tests that load
 * documents and save them again with timings. Convert and Test both begin with ParseArguments,
 * which fills the input list, then handle one input after another and stop at the first failure.
 * The work on each document goes through LoadDocument and SaveDocument, which return 0 or the code
 * of an error line already reported. FreeOutputPath chooses the output names from the inputs and
 * the outputs converted so far; the tests collect their timings in fReport.
 */
#include "commandlinefileformat.h"

#include "commandlinenotes.h"
#include "pf_documentformat.h"
#include "pf_path.h"
#include "pf_regularfile.h"
#include "pf_stopwatch.h"
#include "zavobuild.h"
#include "zavodoc.h"
#include "zavodoccontroller.h"
#include "zavorenderdocument.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>

namespace {

constexpr int kLegacyType = 21;
constexpr int kJSONVersion = 1040;
constexpr int kLegacyVersion = 56;

// What the written files name as their maker.
PF_String CreatorText()
{
    return PF_String("Created in Zavo version ") + ZavoBuild::VersionText() +
           ", (c) the Zavo maintainers. All rights reserved.";
}

// Whole kilobytes, rounded down: 1023 bytes give 0 and 2047 give 1. A missing file or a folder
// also gives 0.
int SizeInKB(const char* path)
{
    struct stat info;
    if (stat(path, &info) != 0 || S_ISDIR(info.st_mode))
        return 0;
    return static_cast<int>(info.st_size / 1024);
}

// The folder and the file name before its last ".".
PF_String BasePath(const char* path)
{
    // For "/d/a.b.zavo" this is "/d/a.b": only the last extension goes, and callers append their
    // own suffix and extension to the rest.
    const PF_Path whole(path);
    PF_Path base = whole.Parent();
    base.Append(whole.Name().LeftToLast('.').Buffer());
    return base;
}

// No type at all converts to legacy text, as ever.
bool IsConversionTarget(const PF_String& target)
{
    if (target.IsEmpty())
        return true;
    // The extensions are asked for without their dot, to match the word typed after the switch,
    // which ParseArguments has already lower-cased.
    for (const int type : {1, 3, 1000, kLegacyType})
        if (target == PF_DocumentFormat::FileExtensionForType(type, false))
            return true;
    return false;
}

// On the framework's clock, as every other stopwatch.
class Stopwatch {
public:
    Stopwatch() { fWatch.Start(); }
    // Time since construction, rounded to the nearest millisecond: 0.0126 s gives 13. Reading it
    // does not restart the measurement.
    int Milliseconds() { return static_cast<int>(std::lround(fWatch.ElapsedTime() * 1000.0)); }

private:
    PF_Stopwatch fWatch;
};

}  // namespace

CommandLineFileFormat::CommandLineFileFormat(const PF_StringList& arguments)
    : CommandLineFileFormat(arguments, ZavoDocController::sharedController()->fPathResolver)
{
}

// Lets the caller choose the resolver that LoadDocument gives to each document; the other
// constructor takes the shared controller's.
CommandLineFileFormat::CommandLineFileFormat(const PF_StringList& arguments, const ZavoDocPathResolver& pathSources)
    : CommandLineBase(arguments), fPathSources(pathSources)
{
}

// Every input is checked here, before any document is loaded, so one bad path among several ends
// the run with nothing written. Returns 0 or the code of the first error.
int CommandLineFileFormat::ParseArguments()
{
    for (int i = 0; i < fArguments.Count(); ++i) {
        const PF_String word(fArguments[i]);
        // Switches are compared in lower case, while paths keep the spelling typed, since file
        // names can be case-sensitive.
        PF_String lower = word;
        lower.ToLower();
        // This must come first: it also moves i past the value of "-log", which would otherwise be
        // taken for an input document. The false makes the console switches clear fConsole in this
        // mode.
        if (ParseCommonSwitch(lower, i, false))
            continue;
        if (lower == "-ff-roundtrip" || lower == "-fileformat-roundtrip") {
            fTestType = TEST_ROUND_TRIP;
        } else if (lower == "-ff-newformat" || lower == "-fileformat-newformat") {
            fTestType = TEST_NEW_FORMAT;
        } else if (lower == "-ff-convert" || lower == "-fileformat-convert") {
            // As the last word, the switch has no value and the target stays empty, so "a.zavo
            // -ff-convert" converts to legacy text.
            fConvertTarget = NextValue(i);
            fConvertTarget.ToLower();
        } else if (lower == "-rename-on-conflict") {
            fRenameOnConflict = true;
        } else if (lower == "-nsdocumentrevisionsdebugmode") {
            (void)NextValue(i);
        } else if (lower == "-o" || lower == "-output") {
            PF_Path path = NextValue(i);
            path.AbsolutePath();
            fOutputPaths.Add(path.Buffer());
        } else if (IsUnknownOption(word.Buffer())) {
            return RefuseUnknownOption(word.Buffer());
        } else {
            PF_Path path(word);
            path.AbsolutePath();
            if (!ItemExists(path.Buffer()) || IsFolder(path.Buffer()))
                return Error(kErrUnreadable, "File could not be opened: %s", path.Buffer());
            const PF_String type = path.Type();
            if (type != "application/x-vnd.pf_zavodoc" && type != "application/x-vnd.pf_dorvdoc" &&
                type != "application/json")
                return Error(kErrDamaged, "Unable to load document (invalid type): %s", path.Buffer());
            fInputPaths.Add(path.Buffer());
        }
    }
    return 0;
}

// Gives the path itself or a renamed one. An input of this run, or a file converted earlier in it,
// is not replaced even when `replace` is true, so converting a document to its own type leaves the
// source alone. Any other existing file is replaced only when `replace` is true.
PF_String CommandLineFileFormat::FreeOutputPath(const PF_String& path, bool replace) const
{
    // Two inputs of one name (a.orva, a.zavoproj) convert to one output name:
    // the second gets a name of its own rather than replacing the first's.
    const bool taken = fInputPaths.Contains(path.Buffer()) || fConvertedPaths.Contains(path.Buffer());
    if (!taken && (replace || !ItemExists(path.Buffer())))
        return path;
    return PF_Path(path).RenameOnConflict("_");
}

// The format must take the name, the milliseconds and, only with `withSize`, the kilobytes, in
// that order. The size is read from disk at this moment, so a saved file is reported after its
// save.
void CommandLineFileFormat::AppendTimed(const char* format, const char* path, int milliseconds, bool withSize)
{
    const PF_String name = PF_Path(path).Name();
    if (withSize)
        fReport += PF_String::StringWithFormat(format, name.Buffer(), milliseconds, SizeInKB(path));
    else
        fReport += PF_String::StringWithFormat(format, name.Buffer(), milliseconds);
}

// Fills `doc` through the legacy or the JSON reader, as `legacy` says. `milliseconds` is set only
// on success.
int CommandLineFileFormat::LoadDocument(const char* path, ZavoDoc* doc, bool legacy, int* milliseconds)
{
    Stopwatch watch;
    const PF_String name = PF_Path(path).Name();
    ZavoRenderDocument& documents = ZavoRenderDocument::Get();
    ZavoRenderDocument::LoadResult loaded = ZavoRenderDocument::kNotOpened;
    // A conversion writes the references as the editor would, relative to
    // the library they lie in.
    doc->fPathSources = fPathSources;
    // The editor runs this mode too, on a worker, with its script console
    // showing what scripts say: only the load's own reports are the mode's.
    CommandLineNotes notes(CommandLineNotes::ScriptLines::kLeftAlone);
    if (!legacy)
        loaded = documents.LoadUpToThisVersion(doc, path);
    else if (FILE* probe = PF_RegularFile::OpenForReading(path); probe) {
        // The file was opened only to tell the failures apart: LoadLegacy answers just true or
        // false, so without this an unreadable file would be reported as a damaged one.
        fclose(probe);
        // Legacy text cut after its header loads without layers, which no
        // JSON reader takes back: its conversion would be a file none opens.
        const bool whole = documents.LoadLegacy(doc, path, nullptr) && documents.CountLayers(doc) > 0;
        loaded = whole ? ZavoRenderDocument::kLoaded : ZavoRenderDocument::kDamaged;
    }
    // Handed on before the result is judged, so the load's warnings appear ahead of the error line
    // and are not lost when the load fails.
    PassOn(notes);
    switch (loaded) {
    case ZavoRenderDocument::kNotOpened:
        return Error(kErrUnreadable, "Unable to load file: %s", name.Buffer());
    case ZavoRenderDocument::kDamaged:
        return Error(kErrNotConverted, "Unable to load file: %s", name.Buffer());
    case ZavoRenderDocument::kLoaded:
        break;
    }
    *milliseconds = watch.Milliseconds();
    return 0;
}

// The type decides the version number written, 56 for legacy text and 1040 for the rest, and
// whether the output is pretty. `milliseconds` is set only on success.
int CommandLineFileFormat::SaveDocument(const char* path, ZavoDoc* doc, int type, int* milliseconds)
{
    Stopwatch watch;
    const bool legacy = type == kLegacyType;
    const bool pretty = type == 3 || type == 12 || type == 1002;
    PF_String reason;
    if (!ZavoRenderDocument::Get().Save(doc, path, type, CreatorText().Buffer(), legacy ? kLegacyVersion : kJSONVersion,
                                        pretty, &reason)) {
        const PF_String message =
            PF_String::StringWithFormat("Unable to save file: %s (%s)", PF_Path(path).Name().Buffer(), reason.Buffer());
        // The message is complete already. The empty argument makes Error print it as it stands,
        // so a "%s" in a file name or reason is not replaced.
        return Error(kErrNotWritten, message.Buffer(), "");
    }
    *milliseconds = watch.Milliseconds();
    return 0;
}

int CommandLineFileFormat::Test()
{
    if (const int result = ParseArguments())
        return result;
    if (fInputPaths.Count() == 0)
        return Error(kErrNoDocument, "No input file specified.", "");
    for (int i = 0; i < fInputPaths.Count(); ++i) {
        int result = 0;
        if (fTestType == TEST_NEW_FORMAT)
            result = TestNewFormat(fInputPaths[i]);
        else if (fTestType == TEST_ROUND_TRIP)
            result = TestRoundTrip(fInputPaths[i]);
        if (result != 0)
            return result;
    }
    return 0;
}

// Saves the legacy document again as a reference text, then sends it through each JSON form and
// back to legacy text. For "a" this leaves texts beginning "a.v11", "a.roundtrip.uncompressed" and
// "a.roundtrip.compressed". The texts are not compared here: 0 means that every load and save
// succeeded.
int CommandLineFileFormat::TestRoundTrip(const char* path)
{
    const PF_String base = BasePath(path);
    const PF_String legacyExtension = PF_DocumentFormat::FileExtensionForType(kLegacyType, true);
    int ms = 0;
    ZavoDoc first;
    if (const int result = LoadDocument(path, &first, true, &ms))
        return result;
    AppendTimed("Load %s: %d ms (%d KB)\n", path, ms, true);

    // The texts under the test's own names replace those of an earlier run:
    // numbered, they would pile up and pass for documents in the next folder
    // test. The JSON copies bear names a document may have.
    const PF_String reference = FreeOutputPath(base + ".v11" + legacyExtension, true);
    if (const int result = SaveDocument(reference, &first, kLegacyType, &ms))
        return result;
    AppendTimed("Save %s: %d ms (%d KB)\n", reference, ms, true);

    const struct {
        const char* heading;
        int type;
        const char* roundTrip;
    } kSteps[] = {
        {"No compression:\n", 3, ".roundtrip.uncompressed"},
        {"Compression:\n", 1, ".roundtrip.compressed"},
    };
    // Both steps save from `first` and load into a new `second`, so what one form loses does not
    // show up in the other's text.
    for (const auto& step : kSteps) {
        fReport += step.heading;
        const PF_String json =
            FreeOutputPath(base + PF_DocumentFormat::FileExtensionForType(step.type, true), false);
        if (const int result = SaveDocument(json, &first, step.type, &ms))
            return result;
        AppendTimed("- Save %s: %d ms (%d KB)\n", json, ms, true);
        ZavoDoc second;
        if (const int result = LoadDocument(json, &second, false, &ms))
            return result;
        AppendTimed("- Load %s: %d ms\n", json, ms, false);
        const PF_String back = FreeOutputPath(base + step.roundTrip + legacyExtension, true);
        if (const int result = SaveDocument(back, &second, kLegacyType, &ms))
            return result;
        AppendTimed("- Save %s: %d ms (%d KB)\n", back, ms, true);
    }
    return 0;
}

int CommandLineFileFormat::TestNewFormat(const char* path)
{
    const int type = PF_DocumentFormat::TypeForPath(path);
    // The document is saved in the type it came in, so 12 is written pretty and 10 is not. The
    // code -5 lies outside 1 to 255, which ExitStatus turns into 1.
    if (type != 1 && type != 3 && type != 10 && type != 12)
        return Error(-5, "Document is not a .json based file: %s", PF_Path(path).Name().Buffer());
    int ms = 0;
    ZavoDoc doc;
    if (const int result = LoadDocument(path, &doc, false, &ms))
        return result;
    AppendTimed("Load %s: %d ms (%d KB)\n", path, ms, true);
    const PF_String output = FreeOutputPath(BasePath(path) + ".roundtrip.zavo", true);
    if (const int result = SaveDocument(output, &doc, type, &ms))
        return result;
    AppendTimed("Save %s: %d ms (%d KB)\n", output, ms, true);
    return 0;
}

int CommandLineFileFormat::Convert()
{
    if (const int result = ParseArguments())
        return result;
    // A mistyped type would otherwise turn every document into legacy text
    // and replace what lies under that name.
    if (!IsConversionTarget(fConvertTarget))
        return Error(kErrUnreadable, "Unknown conversion type \"%s\"; valid types: zavo, zavoproj, json, orva",
                     fConvertTarget.Buffer());
    if (fInputPaths.Count() == 0)
        return Error(kErrNoDocument, "No input file specified.", "");
    // Cancelling is looked at only between documents: the one in work is finished, the rest are
    // left alone, and the result is still 0. A null fCancel means the run cannot be cancelled.
    for (int i = 0; i < fInputPaths.Count() && !(fCancel && fCancel->load()); ++i) {
        const char* path = fInputPaths[i];
        int result;
        // The JSON target is matched by type 1000 but saved as 1002, one of the types SaveDocument
        // writes pretty. The last branch takes both the legacy extension and an empty target.
        if (fConvertTarget == PF_DocumentFormat::FileExtensionForType(3, false))
            result = ConvertToJSON(path, 3);
        else if (fConvertTarget == PF_DocumentFormat::FileExtensionForType(1, false))
            result = ConvertToJSON(path, 1);
        else if (fConvertTarget == PF_DocumentFormat::FileExtensionForType(1000, false))
            result = ConvertToJSON(path, 1002);
        else
            result = ConvertToLegacy(path);
        if (result != 0)
            return result;
    }
    return 0;
}

int CommandLineFileFormat::ConvertToJSON(const char* path, int type)
{
    // By default an existing file of this name is replaced; "-rename-on-conflict" turns that into
    // a new name.
    const PF_String output =
        FreeOutputPath(BasePath(path) + PF_DocumentFormat::FileExtensionForType(type, true), !fRenameOnConflict);
    int ms = 0;
    ZavoDoc doc;
    const bool legacy = PF_DocumentFormat::IsLegacyExtension(PF_Path(path).Extension());
    if (const int result = LoadDocument(path, &doc, legacy, &ms))
        return result;
    if (const int result = SaveDocument(output, &doc, type, &ms))
        return result;
    // Noted only once the file is written, so that FreeOutputPath keeps a later input of the same
    // base name off it.
    fConvertedPaths.Add(output.Buffer());
    return 0;
}

// A failed load returns before the save, so a file already under the output name stays as it was.
int CommandLineFileFormat::ConvertToLegacy(const char* path)
{
    const PF_String output =
        FreeOutputPath(BasePath(path) + PF_DocumentFormat::FileExtensionForType(kLegacyType, true), !fRenameOnConflict);
    int ms = 0;
    ZavoDoc doc;
    if (const int result = LoadDocument(path, &doc, false, &ms))
        return result;
    if (const int result = SaveDocument(output, &doc, kLegacyType, &ms))
        return result;
    fConvertedPaths.Add(output.Buffer());
    return 0;
}
