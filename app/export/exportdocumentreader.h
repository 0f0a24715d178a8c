#pragma once
#include "pf_path.h"
#include "pf_string.h"

#include <memory>
#include <vector>

class PF_Wnd;
class ZavoDoc;
class ZavoDocPathResolver;

// What an export window keeps of a project it lists.
struct ExportDocumentFacts {
    bool fRead = false;  // false: missing, a folder, or not a document that loads
    int fFirstFrame = 0;
    int fLastFrame = 0;  // the end frame, or the animation's length; never below the first
    std::vector<PF_String> fCompNames;
    std::vector<PF_String> fCompIDs;  // index for index; empty for a comp without one
};

// The export windows read the projects they list on a worker: many large
// projects would otherwise freeze the window for the whole load.
class ExportDocumentReader {
public:
    // Reads each project in turn behind the modal "Opening document" dialog
    // over `owner`, whose bar fills as they are read. Cancel stops the reading:
    // the answer is then false and `facts` is left empty; otherwise it holds
    // one entry per path, in order.
    static bool ReadBehindProgress(PF_Wnd* owner, const std::vector<PF_Path>& paths,
                                   std::vector<ExportDocumentFacts>* facts);
    // The same for documents kept whole, in baked physics with their path
    // and name set: one entry per path, null for one that did not load.
    static bool LoadBehindProgress(PF_Wnd* owner, const std::vector<PF_Path>& paths,
                                   std::vector<std::unique_ptr<ZavoDoc>>* docs);
    // One project, on any thread.
    static ExportDocumentFacts Read(const PF_Path& path, const ZavoDocPathResolver& sources);
    // One alert for every project that could not be read, naming each:
    // `single` when there is one, `several` otherwise.
    static void ShowUnreadable(PF_Wnd* owner, const char* single, const char* several,
                               const std::vector<PF_Path>& paths);
    // One alert with the message, naming the first lines and counting the rest.
    static void ShowListed(PF_Wnd* owner, const char* message, const std::vector<PF_String>& lines);
};
