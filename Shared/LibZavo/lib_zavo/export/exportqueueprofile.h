#pragma once
#include "exportqueueprofileitem.h"  // held in the list
#include "pf_path.h"                 // held by value

#include <memory>
#include <vector>

class PF_Error;
class PF_JSONWriter;

// An export profile: a JSON file listing documents to export, each with its
// render settings ("Items"), and, when the batch exporter wrote it, the folder
// every output goes to ("exportDir").
class ExportQueueProfile {
public:
    static constexpr int kAllLayerComps = 20000;
    // Far beyond any queue; each item holds a whole set of options, so a file
    // of millions of empty items would otherwise exhaust the memory.
    static constexpr size_t kMostItems = 10000;

    // Reads the file named by fPath. False when it names nothing or a folder,
    // cannot be read or parsed, has no "Items", or an item is not an object,
    // lacks "renderMutedChannels" or holds a member of another JSON type, or
    // when it lists more than kMostItems items; the items read before the
    // failure stay.
    [[nodiscard]] bool Load(PF_Error** error = nullptr);
    // The profile as the exporter writes it: indented by two spaces, only
    // "Items", no line end after the closing brace.
    PF_String Text() const;
    // Writes Text() to fPath through a temporary file that replaces the old
    // one only when complete. False, with the old file kept, on failure.
    [[nodiscard]] bool Save(PF_Error** error = nullptr) const;

    PF_Path fPath;
    std::vector<std::unique_ptr<ExportQueueProfileItem>> fItems;
    PF_Path fExportDir;

private:
    void WriteTo(PF_JSONWriter& writer) const;
};
