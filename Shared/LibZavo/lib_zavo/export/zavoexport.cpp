#include "zavoexport.h"

#include "zavorenderoptions.h"

#include <sys/stat.h>

namespace {

bool FileExistsAt(const PF_Path& path)
{
    return path.FileExists();
}

// A file or a folder.
bool AnythingAt(const PF_Path& path)
{
    struct stat info;
    return stat(path.Buffer(), &info) == 0;
}

}  // namespace

PF_Path ZavoExport::InsertBeforeExtension(const PF_Path& path, const char* insert)
{
    const int slash = path.ReverseFind('/');
    const int dot = path.ReverseFind('.');
    PF_Path result = path;
    if (dot > slash)
        result.InsertStrAt(dot, insert);
    else
        result += insert;
    return result;
}

PF_Path ZavoExport::FramePathForPath(const PF_Path& path, int frame)
{
    return InsertBeforeExtension(path, PF_String::StringWithFormat("_%05d", frame));
}

bool ZavoExport::IsPerFrameOutput(const ZavoRenderOptions& options)
{
    const ZavoExportFormatType type = options.outputFormat.fType;
    return type == EXPORT_FORMAT_IMAGE || type == EXPORT_FORMAT_SVG;
}

bool ZavoExport::ExportPathExists(const ZavoRenderOptions& options)
{
    if (!IsPerFrameOutput(options))
        return FileExistsAt(options.savePath);
    const int step = options.frameInc > 0 ? options.frameInc : 1;
    for (int frame = options.startFrame; frame <= options.endFrame; frame += step)
        if (FileExistsAt(FramePathForPath(options.savePath, frame)))
            return true;
    return false;
}

PF_Path ZavoExport::RenameExportPath(const ZavoRenderOptions& options)
{
    if (!IsPerFrameOutput(options))
        return options.savePath.RenameOnConflict("_");
    PF_Path candidate;
    for (int n = 1; n <= 10000; ++n) {
        candidate = options.savePath.AddFileNameSuffix(n, "_");
        if (!AnythingAt(FramePathForPath(candidate, 1)))
            return candidate;
    }
    return candidate;
}
