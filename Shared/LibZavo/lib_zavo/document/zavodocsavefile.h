#pragma once
#include "pf_string.h"

#include <string>

class PF_Error;

// The temporary file of a document save: "saving_<UUID>.temp" in the target's
// folder, which the encoders write completely before Replace renames it over the
// target. Until then the target is untouched; a temporary file that never
// replaced its target is removed when the object goes, or, when its save was
// killed, by the next save into that folder.
class ZavoDocSaveFile {
public:
    static constexpr const char* kErrorDomain = "ZavoDocError";
    static constexpr int kErrReplaceFailed = -5;

    // A symbolic link as target is followed: the file it points to is replaced.
    explicit ZavoDocSaveFile(const char* target);
    ~ZavoDocSaveFile();
    ZavoDocSaveFile(const ZavoDocSaveFile&) = delete;
    ZavoDocSaveFile& operator=(const ZavoDocSaveFile&) = delete;

    const char* TemporaryPath() const { return fTemporary.c_str(); }
    // Renames the finished temporary file over the target, which keeps its
    // permission bits. False, with the error when asked, when the temporary file
    // is missing, the target is no file (a pipe, a socket, a device) or the
    // rename failed; the target then stays as it was.
    [[nodiscard]] bool Replace(PF_Error** error);

    // Writes the whole text to `target` through a temporary file, or leaves it as it was.
    [[nodiscard]] static bool WriteText(const char* target, const PF_String& text);

private:
    void RemoveAbandoned() const;

    std::string fTarget;
    std::string fTemporary;  // empty once it replaced the target
    int fFolderLock = -1;
};
