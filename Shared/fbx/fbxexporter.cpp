#include "fbxexporter.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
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
    const bool exists = stat(fPath.c_str(), &info) == 0;
    if (exists && S_ISDIR(info.st_mode))
        return Fail("Cannot write \"" + fPath + "\": it is a folder");
    // The file is renamed into place: over a pipe or a device it would take
    // the special file's place, for every program that uses it.
    if (exists && !S_ISREG(info.st_mode))
        return Fail("Cannot write \"" + fPath + "\": it is not a file");
    // Proves the folder takes a new file; the destination is left as it is.
    if (!PFi_SiblingTemporaryFile(fPath).IsOpen())
        return Fail(SystemError("Cannot create a file in the folder of", fPath, errno));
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
    if (bytes.empty())
        return Fail("The scene is larger than an FBX file can hold (4 GB)");

    PFi_SiblingTemporaryFile file(fPath);
    if (!file.IsOpen())
        return Fail(SystemError("Cannot create a file in the folder of", fPath, errno));
    errno = 0;
    if (!file.WriteAll(reinterpret_cast<const char*>(bytes.data()), bytes.size()) || !file.TakeModeOf(fPath) ||
        !file.FlushAndClose() || !file.MoveOver(fPath, true))
        return Fail(SystemError("Cannot write", fPath, errno ? errno : EIO));
    return true;
}

}  // namespace zfbx
