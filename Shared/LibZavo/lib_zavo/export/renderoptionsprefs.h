#pragma once
#include "pf_handler.h"
#include "pf_path.h"  // held by value

class PF_ArrayList;
class PF_Message;

// The small settings file "renderoptions.settings" in the per-user preferences
// folder that the windows using render option configurations share. Each
// writer loads the whole message, changes its own keys and writes it back, so
// the keys of the other windows survive.
class RenderOptionsPrefs : public PF_Handler {
public:
    static constexpr const char* kFileName = "renderoptions.settings";
    // Name of the configuration applied to new exporter items; empty or missing
    // means the factory defaults.
    static constexpr const char* kDefaultConfigKey = "BatchRenderDefaultRenderConfig";
    static constexpr const char* kLastUpdateKey = "renderoptionsprefs_lastupdate_time";

    explicit RenderOptionsPrefs(const char* folder);  // null: no file
    ~RenderOptionsPrefs() override;

    void HandleMessage(PF_Message* message) override;  // takes no messages

    const PF_Path& Path() const { return fPath; }
    // Empties `message` and loads the file into it; a missing file leaves it empty.
    void Read(PF_Message& message) const;
    // Stamps `message` with the current time and saves it over the file; does
    // nothing without a file. A failed save leaves the old file as it was.
    void Write(PF_Message& message) const;

    // Byte-wise comparison of two configurations' names (for PF_ArrayList::Sort).
    static int CompareConfigsByName(const void* a, const void* b);
    // The index, in `sorted` (configurations sorted by name), of the default
    // configuration named in the file of `folder`; -1 for the factory defaults.
    static int DefaultConfigIndex(const char* folder, const PF_ArrayList& sorted);

private:
    PF_Path fPath;
};
