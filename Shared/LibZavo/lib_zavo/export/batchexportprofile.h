#pragma once
#include "itemrenderoptions.h"  // held in the list
#include "pf_path.h"            // held by value

#include <memory>
#include <vector>

class PF_Error;

// The batch export window's export profile: the folder every output goes to
// (empty: next to each project) and one item per listed document. The file is
// the export profile JSON that the exporter reads too.
class BatchExportProfile {
public:
    // Reads fPath leniently: every member of an item is taken as text and
    // handed to its configuration in file order, so no member value is an
    // error. False when the file is missing, a folder, unreadable or no JSON,
    // or when "Items" is no array or one of its elements no object, or holds
    // more than ExportQueueProfile::kMostItems elements; the items read before
    // the failure stay. A missing "Items" reads as none.
    [[nodiscard]] bool Read(PF_Error** error = nullptr);
    // The file's text: carriage returns as line ends, tabs as indentation,
    // no line end after the closing brace.
    PF_String Text() const;
    // Writes Text() through a temporary file that replaces fPath only when
    // complete; false, with an existing file kept, on any failure.
    [[nodiscard]] bool Write(PF_Error** error = nullptr) const;

    PF_Path fPath;
    PF_Path fExportDir;  // empty: next to each project file
    std::vector<std::unique_ptr<ItemRenderOptions>> fItems;
};
