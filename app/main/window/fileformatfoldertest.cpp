/*
 * Collects the documents of one kind in a folder, then puts each through the command-line
 * file-format test and writes a text report. These are two calls: the caller passes the list from
 * Documents to Run. Both watch the caller's cancel flag, and both can work off the main thread
 * because the constructor has already taken the controller's path resolver.
 */
#include "fileformatfoldertest.h"

#include "commandlinefileformat.h"
#include "pf_datetime.h"
#include "pf_documentformat.h"
#include "pf_filestream.h"
#include "pf_pathlister.h"
#include "pf_stopwatch.h"
#include "zavodoccontroller.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr int kLegacyTextType = 20;
constexpr int kCompressedType = 1;

void Write(PF_FileStream& report, const char* text)
{
    report.WriteBytes(text, static_cast<int>(std::char_traits<char>::length(text)));
}

}  // namespace

FileFormatFolderTest::FileFormatFolderTest(Kind kind, const PF_Path& folder, bool recursive)
    : fKind(kind), fFolder(folder), fRecursive(recursive),
      fPathSources(ZavoDocController::sharedController()->fPathResolver)
{
}

PF_StringList FileFormatFolderTest::Documents(const std::atomic<bool>& cancel) const
{
    PF_PathLister lister(fFolder.Buffer(), fRecursive);
    lister.fCancel = &cancel;
    const bool roundTrip = fKind == Kind::kRoundTrip;
    lister.fSuffixIncludes.Add(
        PF_DocumentFormat::FileExtensionForType(roundTrip ? kLegacyTextType : kCompressedType, true).Buffer());
    // The outputs earlier runs of the same test left beside the documents.
    const std::vector<const char*> outputs =
        roundTrip ? std::vector<const char*>{".v11.orva", ".roundtrip.orva", ".roundtrip.compressed.orva",
                                             ".roundtrip.uncompressed.orva"}
                  : std::vector<const char*>{".roundtrip.zavo"};
    for (const char* output : outputs)
        lister.fSuffixExcludes.Add(output);
    lister.List();
    std::vector<std::string> paths;
    for (int i = 0; i < lister.fResults.Count(); ++i)
        paths.emplace_back(lister.fResults[i]);
    // Sorting by path makes the order of tests and report independent of the order in which the
    // lister finds files.
    std::sort(paths.begin(), paths.end());
    PF_StringList documents;
    for (const std::string& path : paths)
        documents.Add(path.c_str());
    return documents;
}

bool FileFormatFolderTest::Run(const PF_StringList& documents, const PF_Path& reportPath,
                               const std::atomic<bool>& cancel)
{
    PF_FileStream report;
    (void)report.Open(reportPath.Buffer(), "w+");  // a failed open only leaves the report empty
    PF_Stopwatch watch;
    watch.Start();
    const char* mode = fKind == Kind::kRoundTrip ? "-fileformat-roundtrip" : "-fileformat-newformat";
    for (int i = 0; i < documents.Count() && !cancel.load(); ++i) {
        // The date is written with the first document, so an empty list or an early cancel leaves
        // only the totals and the time.
        if (i == 0) {
            Write(report, "Report date: ");
            Write(report, PF_DateTime::asString().Buffer());
            Write(report, "\n\n");
        }
        PF_StringList arguments;
        arguments.Add(mode);
        arguments.Add("-quiet");
        arguments.Add(documents[i]);
        // A new test object for each document keeps one document's error line or report out of the
        // next one's entry.
        CommandLineFileFormat test(arguments, fPathSources);
        const int result = test.Test();
        ++fTested;
        Write(report, documents[i]);
        Write(report, "\n");
        if (result != 0) {
            Write(report, test.fLastErrorLine.Buffer());
            ++fErrors;
        } else {
            Write(report, test.fReport.Buffer());
        }
        Write(report, "\n");
    }
    // After a cancel the totals cover only what ran: stopping after 3 of 10 documents, one of them
    // failing, gives "3 files tested. 1 errors."
    Write(report, PF_String::StringWithFormat("%d files tested. %d errors.", fTested, fErrors).Buffer());
    Write(report, "\nElapsed Time: ");
    report.WriteFloat(watch.ElapsedTime());
    Write(report, " seconds.\n");
    // The results of the single writes are not looked at, so the answer rests on Close alone.
    return report.Close(nullptr);
}
