#include "zavoexport.h"

#include "zavorenderoptions.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>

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

// Layers saved one by one go to files of their own, numbered from 001 in each
// frame: an earlier such render is there when a frame's first layer file is.
bool SavesLayersOneByOne(const ZavoRenderOptions& options)
{
    return options.exportLayersIndividually && options.outputFormat.fType == EXPORT_FORMAT_IMAGE &&
           !options.outputFormat.IsEqual("Image|PSD");
}

PF_Path FirstLayerPathForPath(const PF_Path& path, int frame)
{
    return ZavoExport::InsertBeforeExtension(path, PF_String::StringWithFormat("_001_%05d", frame));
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

PF_Path ZavoExport::FirstFramePath(const ZavoRenderOptions& options)
{
    const int first = std::clamp(options.startFrame, -kFrameLimit, kFrameLimit);
    return SavesLayersOneByOne(options) ? FirstLayerPathForPath(options.savePath, first)
                                        : FramePathForPath(options.savePath, first);
}

bool ZavoExport::IsPerFrameOutput(const ZavoRenderOptions& options)
{
    const ZavoExportFormatType type = options.outputFormat.fType;
    return type == EXPORT_FORMAT_IMAGE || type == EXPORT_FORMAT_SVG;
}

// The count runs wide: a step past an end frame near the top of the int range
// would wrap round to the far negative frames and never end. At half the frame
// rate the render takes every second frame, whatever step the record holds,
// and numbers its files on from the first.
bool ZavoExport::AnyFramePath(const ZavoRenderOptions& options, const std::function<bool(const PF_Path&)>& visit)
{
    const long long step = options.halfFps ? 2 : std::max(options.frameInc, 1);
    // Clamped as the render clamps them.
    const long long first = std::clamp(options.startFrame, -kFrameLimit, kFrameLimit);
    const long long last = std::clamp(options.endFrame, -kFrameLimit, kFrameLimit);
    const bool layers = SavesLayersOneByOne(options);
    for (long long frame = first; frame <= last; frame += step) {
        const int number = static_cast<int>(options.halfFps ? (frame - first) / 2 + first : frame);
        if (visit(FramePathForPath(options.savePath, number)) ||
            (layers && visit(FirstLayerPathForPath(options.savePath, number))))
            return true;
    }
    return false;
}

bool ZavoExport::ExportPathExists(const ZavoRenderOptions& options, const std::atomic<bool>* cancel)
{
    if (!IsPerFrameOutput(options))
        return FileExistsAt(options.savePath);
    const auto cancelled = [cancel] { return cancel && cancel->load(); };
    return AnyFramePath(options, [&](const PF_Path& path) { return cancelled() || FileExistsAt(path); }) &&
           !cancelled();
}

// A name is taken by frame 1 of a sequence there, and by the first frame of
// this range: a sequence renamed by an earlier render of the range starts
// there, and rendering over it would replace it. Every number taken is an
// entry of its own in the folder, so the search ends at the first free one,
// however many earlier renders are there.
PF_Path ZavoExport::RenameExportPath(const ZavoRenderOptions& options)
{
    const bool perFrame = IsPerFrameOutput(options);
    const bool layers = SavesLayersOneByOne(options);
    const int first = std::clamp(options.startFrame, -kFrameLimit, kFrameLimit);
    const auto taken = [&](const PF_Path& candidate) {
        if (!perFrame)
            return AnythingAt(candidate);
        for (int frame : {1, first})
            if (AnythingAt(FramePathForPath(candidate, frame)) ||
                (layers && AnythingAt(FirstLayerPathForPath(candidate, frame))))
                return true;
        return false;
    };
    if (!perFrame && !taken(options.savePath))
        return options.savePath;
    PF_Path candidate;
    for (int n = 1; n < INT_MAX; ++n) {
        candidate = options.savePath.AddFileNameSuffix(n, "_");
        if (!taken(candidate))
            break;
    }
    return candidate;
}
