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

    bool fBatch = false;
    const PF_StringList* fPaths = nullptr;  // absolute paths, in order; not owned

    // Starts the program with these arguments; tests replace it.
    static std::function<bool(const PF_StringList& arguments)> sStartProcess;
};
