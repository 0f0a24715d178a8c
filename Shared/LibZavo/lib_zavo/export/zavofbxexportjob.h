#pragma once
// The FBX export of a document as the Export FBX command runs it, without its window:
// a private copy baked for the main timeline and every action of the top layer, then
// written as an FBX file with its textures embedded.
#include "workersettings.h"  // held by value

#include <atomic>
#include <memory>
#include <string>

class PF_Error;
class ZavoDoc;

class ZavoFbxExportJob {
public:
    // Copies the document here, on the calling thread, which owns `doc`: the copy is
    // made while nothing else edits it and raises no notification. `path` is the file
    // to write.
    ZavoFbxExportJob(const ZavoDoc& doc, const char* path);
    ~ZavoFbxExportJob();
    ZavoFbxExportJob(const ZavoFbxExportJob&) = delete;
    ZavoFbxExportJob& operator=(const ZavoFbxExportJob&) = delete;

    // Bakes and writes; may run on any one thread, since it touches only the copy. The
    // file appears whole or not at all, and an existing file stays as it was on
    // failure. Texture images go to a fresh private folder beside the destination that
    // is removed afterwards. False with the reason when asked (owned by the caller).
    // Runs once: the baked copy is gone afterwards.
    // A cancelled run ends with kErrCancelled and writes nothing.
    [[nodiscard]] bool Run(PF_Error** error = nullptr);

    // From any thread: the run stops at the next baked frame, or before writing.
    void Cancel() { fCancelled.store(true); }
    // From any thread: the share of the frames to bake that are baked, 0 to 1.
    float Progress() const { return fProgress.load(); }

    static constexpr int kErrCancelled = -2;

private:
    [[nodiscard]] bool BakeTimelines();
    [[nodiscard]] bool BakeTimeline(int duration);

    std::unique_ptr<ZavoDoc> fCopy;
    std::atomic<bool> fCancelled{false};
    std::atomic<float> fProgress{0.0f};
    long long fFramesToBake = 0;
    long long fFramesBaked = 0;
    std::string fPath;
    WorkerSettings fSettings;  // taken with the copy: the main thread may change them meanwhile
};
