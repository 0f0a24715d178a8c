#include "fbxexporter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "fbxiosettings.h"
#include "fbxmanager.h"
#include "fbxscenewriter.h"
#include "pf_siblingtemporaryfile_p.h"

namespace zfbx {

namespace {

std::string SystemError(const char* what, const std::string& path, int error)
{
    return std::string(what) + " \"" + path + "\": " + std::strerror(error);
}

// A new empty file beside `path`; its name is left in `tempPath`.
int MakeTempBeside(const std::string& path, std::string& tempPath)
{
    std::string pattern = path + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd >= 0)
        tempPath = name.data();
    return fd;
}

bool WriteAll(int fd, const std::vector<uint8_t>& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

// The mode the file gets: the destination's own when it exists, else what a newly created
// file gets under the process's umask (read, not set: setting it would race other threads).
mode_t FileModeFor(const std::string& path)
{
    struct stat info;
    if (stat(path.c_str(), &info) == 0)
        return info.st_mode & 07777;
    mode_t mask = 022;
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        unsigned value;
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "Umask: %o", &value) == 1)
                mask = mode_t(value);
        std::fclose(f);
    }
    return 0666 & ~mask;
}

}  // namespace

FbxExporter* FbxExporter::Create(FbxManager* manager, const char* name)
{
    return manager ? manager->Make<FbxExporter>(name) : nullptr;
}

FbxExporter::FbxExporter(FbxManager* manager, const char* name) : FbxObject(manager, nullptr, name) {}

bool FbxExporter::Fail(std::string text)
{
    fStatus.SetError(std::move(text));
    return false;
}

bool FbxExporter::Initialize(const char* path, int format, FbxIOSettings* settings)
{
    fReady = false;
    fStatus.Clear();
    fSettings = settings;
    if (!path || !*path)
        return Fail("No file name given");
    if (format != -1 && !GetFbxManager()->GetIOPluginRegistry()->WriterIsFBX(format))
        return Fail("Unknown file format");
    fPath = PFi_SiblingTemporaryFile::ResolvedTarget(path);  // a link stays a link
    struct stat info;
    if (stat(fPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        return Fail("Cannot write \"" + fPath + "\": it is a folder");
    // Proves the folder takes a new file; the destination is left as it is.
    std::string probe;
    const int fd = MakeTempBeside(fPath, probe);
    if (fd < 0)
        return Fail(SystemError("Cannot create a file in the folder of", fPath, errno));
    ::close(fd);
    ::unlink(probe.c_str());
    fReady = true;
    return true;
}

bool FbxExporter::Export(FbxScene* scene)
{
    if (!fReady)
        return Fail("The exporter is not initialised");
    if (!scene)
        return Fail("No scene to export");
    const bool embed = fSettings && fSettings->GetBoolProp(EXP_FBX_EMBEDDED, false);
    const std::vector<uint8_t> bytes = FbxSceneWriter::Write(*scene, embed);

    std::string tempPath;
    const int fd = MakeTempBeside(fPath, tempPath);
    if (fd < 0)
        return Fail(SystemError("Cannot create a file in the folder of", fPath, errno));
    bool ok = WriteAll(fd, bytes) && ::fchmod(fd, FileModeFor(fPath)) == 0 && ::fsync(fd) == 0;
    int error = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && ::rename(tempPath.c_str(), fPath.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(tempPath.c_str());
        return Fail(SystemError("Cannot write", fPath, error));
    }
    return true;
}

}  // namespace zfbx
