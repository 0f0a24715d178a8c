#pragma once
// The developer's folder test of the document formats: every document of one
// kind in a folder (and below it, when asked) goes through the file-format
// mode's test, and a report lists each one's timings or error.
#include "pf_path.h"        // held by value
#include "pf_stringlist.h"  // held by value
#include "zavodocpathresolver.h"  // held by value

#include <atomic>

class FileFormatFolderTest {
public:
    enum class Kind { kRoundTrip, kNewFormat };

    // Takes the document controller's folders: made on the main thread.
    FileFormatFolderTest(Kind kind, const PF_Path& folder, bool recursive);

    // The legacy text documents (round trip) or compressed documents (new
    // format) to test, by path; the test's own output files are left out.
    // Ends early, with what it found, once `cancel` is set. Any thread.
    PF_StringList Documents(const std::atomic<bool>& cancel) const;
    // Tests each document in turn and writes the report at `reportPath` as it
    // goes; a report that cannot be written leaves the tests running. Stops
    // between documents once `cancel` is set. Any thread.
    // False when the report could not be written whole: it is then not there.
    bool Run(const PF_StringList& documents, const PF_Path& reportPath, const std::atomic<bool>& cancel);

    int fTested = 0;
    int fErrors = 0;

private:
    Kind fKind;
    PF_Path fFolder;
    bool fRecursive;
    // The folders the documents resolve their file references against; the
    // tests run on a worker, which must not read the controller's.
    ZavoDocPathResolver fPathSources;
};
