#pragma once
#include "pf_string.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class PF_Error;
class ZavoDocWriter;

// Stands between a document file and the JSON text inside it: a compressed
// document is a zip holding the project JSON and one extra item (the preview),
// a plain one is the bare text. Reading looks at the file's first bytes, not its
// extension. Errors are in the domain "PF_DocumentWrapperError", except those of
// the archive itself, which keep the archive's own.
class PF_DocumentWrapper {
public:
    static constexpr const char* kErrorDomain = "PF_DocumentWrapperError";
    // A project text longer than the reader accepts is not written (EFBIG).
    static constexpr int kErrTooLargeToSave = 27;
    // Fills the writer with the whole document: 0, or an error code.
    using FillFunction = std::function<int(ZavoDocWriter& writer)>;

    PF_DocumentWrapper();
    ~PF_DocumentWrapper();
    PF_DocumentWrapper(const PF_DocumentWrapper&) = delete;
    PF_DocumentWrapper& operator=(const PF_DocumentWrapper&) = delete;

    // Names tried in order when loading an archive; the first also names the
    // project item a save writes, unless one was set already.
    void addProjectFilename(const char* name);
    // A failed load leaves the bytes of the last successful one.
    [[nodiscard]] bool load(const char* path, PF_Error** error = nullptr);
    // A plain save writes to the writer's own document path; a compressed one
    // writes an archive at `path`. `extraFilePath` may be null or missing.
    [[nodiscard]] bool save(const char* path, bool compressed, const char* extraFilePath, ZavoDocWriter& writer,
                            PF_Error** error, const FillFunction& fill);
    [[nodiscard]] bool saveCompressed(const char* path, const char* extraFilePath, ZavoDocWriter& writer,
                                      PF_Error** error, const FillFunction& fill);

    const unsigned char* data() const { return fData.get(); }  // not zero-terminated
    uint64_t size() const { return fSize; }

    PF_String fProjectFilename;  // the project item a save writes
    std::vector<PF_String> fProjectFilenames;
    PF_String fExtraFilename;    // the extra item a save writes

private:
    [[nodiscard]] bool loadArchive(const char* path, PF_Error** error);
    [[nodiscard]] bool loadBare(FILE* file, PF_Error** error);

    std::unique_ptr<unsigned char[]> fData;
    uint64_t fSize = 0;
};
