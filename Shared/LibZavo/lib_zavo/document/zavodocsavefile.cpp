#include "zavodocsavefile.h"

#include "pf_error.h"
#include "pf_path.h"
#include "pf_siblingtemporaryfile_p.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

ZavoDocSaveFile::ZavoDocSaveFile(const char* target)
    : fTarget(PFi_SiblingTemporaryFile::ResolvedTarget(target ? target : ""))
{
    const size_t slash = fTarget.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : fTarget.substr(0, slash + 1);
    fTemporary = folder + "saving_" + PF_Path::UniqueFileName().Buffer() + ".temp";
}

ZavoDocSaveFile::~ZavoDocSaveFile()
{
    if (!fTemporary.empty())
        unlink(fTemporary.c_str());
}

bool ZavoDocSaveFile::Replace(PF_Error** error)
{
    struct stat status{};
    if (stat(fTarget.c_str(), &status) == 0 && S_ISREG(status.st_mode))
        chmod(fTemporary.c_str(), status.st_mode & 07777);
    errno = 0;
    if (std::rename(fTemporary.c_str(), fTarget.c_str()) == 0) {
        fTemporary.clear();
        return true;
    }
    if (error) {
        const std::string reason = "Could not replace the file " + fTarget + ": " + std::strerror(errno);
        *error = PF_Error::errorWithCodeAndReason(kErrReplaceFailed, reason.c_str(), kErrorDomain);
    }
    return false;
}

bool ZavoDocSaveFile::WriteText(const char* target, const PF_String& text)
{
    ZavoDocSaveFile file(target);
    FILE* stream = std::fopen(file.TemporaryPath(), "w");
    if (!stream)
        return false;
    const size_t length = static_cast<size_t>(text.Length());
    const bool written = std::fwrite(text.Buffer(), 1, length, stream) == length;
    const bool closed = std::fclose(stream) == 0;
    PF_Error* raw = nullptr;
    const bool replaced = written && closed && file.Replace(&raw);
    std::unique_ptr<PF_Error> discarded(raw);
    return replaced;
}
