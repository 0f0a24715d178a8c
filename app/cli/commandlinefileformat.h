#pragma once
#include "commandlinebase.h"      // the base
#include "pf_stringlist.h"        // held by value
#include "zavodocpathresolver.h"  // held by value

#include <atomic>

class ZavoDoc;

// The developer modes on document files: the round-trip test of the legacy
// text format, the new-format test of the JSON-based formats, and conversion
// between the two. A document that does not load completely is reported and
// nothing is written for it; no output ever replaces an input, and a test
// replaces only what an earlier run of it wrote under the test's own names.
class CommandLineFileFormat : public CommandLineBase {
public:
    enum TestType { TEST_NONE = 0, TEST_ROUND_TRIP = 1, TEST_NEW_FORMAT = 2 };

    // Takes the document controller's folders for the documents' file
    // references: make it on the thread that may read the controller.
    explicit CommandLineFileFormat(const PF_StringList& arguments);
    // The same with the folders given: the controller is not read at all, so
    // a worker may make it with folders the main thread took.
    CommandLineFileFormat(const PF_StringList& arguments, const ZavoDocPathResolver& pathSources);

    int ParseArguments();
    // 0 or the first failing code.
    int Test();
    int TestRoundTrip(const char* path);
    int TestNewFormat(const char* path);
    int Convert();
    int ConvertToJSON(const char* path, int type);
    int ConvertToLegacy(const char* path);

    TestType fTestType = TEST_NONE;
    PF_StringList fInputPaths;      // absolute
    PF_StringList fConvertedPaths;  // outputs written by Convert, in order
    PF_StringList fOutputPaths;     // absolute paths given with "-o"; not used further
    PF_String fReport;              // the tests append to it
    PF_String fConvertTarget;       // lower-cased
    bool fRenameOnConflict = false;
    // Set: Convert stops before the next file once it is true.
    const std::atomic<bool>* fCancel = nullptr;
    // What every document it loads resolves its file references against.
    const ZavoDocPathResolver fPathSources;

private:
    // Loading and saving with the time they took; 0 or the reported code.
    // `legacy`: through the legacy text reader alone.
    int LoadDocument(const char* path, ZavoDoc* doc, bool legacy, int* milliseconds);
    int SaveDocument(const char* path, ZavoDoc* doc, int type, int* milliseconds);
    // Where an output may go: never onto an input, and onto an existing file
    // only when `replace` allows it.
    PF_String FreeOutputPath(const PF_String& path, bool replace) const;
    void AppendTimed(const char* format, const char* path, int milliseconds, bool withSize);
};
