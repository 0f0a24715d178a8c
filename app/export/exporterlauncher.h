#pragma once
#include <functional>

class PF_StringList;

// Hands documents or export profiles to the exporter: to the exporter
// process that runs already, over its hand-off socket, or else to a new one
// started with them on its command line. A batch export always starts a new
// batch exporter.
class ExporterLauncher {
public:
    // The name the running exporter listens under, in the user's runtime folder.
    static constexpr const char* kServerName = "ZavoExporterCommunicationServer_12";

    void Launch();
    // Gives the paths to the exporter that runs already; false when none
    // answers (or a socket left by one that ended lies there) or nothing is given.
    static bool HandToRunningExporter(const PF_StringList& paths);
    // True when an exporter listens for hand-offs.
    static bool ExporterIsRunning();

    bool fBatch = false;
    const PF_StringList* fPaths = nullptr;  // absolute paths, in order; not owned

    // Starts the program with these arguments; tests replace it.
    static std::function<bool(const PF_StringList& arguments)> sStartProcess;
};
