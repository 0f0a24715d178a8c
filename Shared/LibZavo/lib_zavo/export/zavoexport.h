#pragma once
#include "pf_path.h"  // returned by value

#include <atomic>
#include <functional>

struct ZavoRenderOptions;

// Names the files of a render and protects existing output.
class ZavoExport {
public:
    ZavoExport() = delete;

    // The file of one frame: "_" and the frame number ("%05d") before the last
    // "." of the file name, or after the name when it has none. Dots in folder
    // names do not count.
    static PF_Path FramePathForPath(const PF_Path& path, int frame);
    // The first file a per-frame render of these options writes: its start
    // frame's, or with layers saved one by one that frame's first layer file.
    static PF_Path FirstFramePath(const ZavoRenderOptions& options);
    // The frames a render reaches, each way from frame 0. Past them a range's
    // frame count overflows, and the document, brought forward frame by frame,
    // takes hours to reach a far first frame.
    static constexpr int kFrameLimit = 1000000;
    // Calls `visit` with the file of each frame a per-frame render of these
    // options writes, from the start frame at the step (2 at half the frame
    // rate, numbered on from the start) to the end frame (both kept within the
    // frame limit), and with layers saved one by one the file of its first
    // layer, until `visit` returns true; whether it did.
    static bool AnyFramePath(const ZavoRenderOptions& options, const std::function<bool(const PF_Path&)>& visit);
    // Whether rendering with these options would write over an existing file;
    // false once `cancel` is set, which ends the walk over the frame files.
    static bool ExportPathExists(const ZavoRenderOptions& options, const std::atomic<bool>* cancel = nullptr);
    // A variant of the save path that collides with no existing output.
    static PF_Path RenameExportPath(const ZavoRenderOptions& options);
    // Image sequences and SVG write one file per frame.
    static bool IsPerFrameOutput(const ZavoRenderOptions& options);
    // The path with `insert` placed before the last "." of its file name, or
    // appended when the file name has none.
    static PF_Path InsertBeforeExtension(const PF_Path& path, const char* insert);
};
