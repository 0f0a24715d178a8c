// Fuzz harness for the render option configuration files: the input is the one
// ".json" file of a fresh folder, read as the configurations dialog reads its
// folder; every configuration read is written back as a profile block.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "pf_arraylist.h"
#include "pf_path.h"
#include "renderoptionsconfig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/zavo-fuzz-config-XXXXXX";
    if (!mkdtemp(folder.data()))
        return 0;
    const std::string file = folder + "/input.json";
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    PF_ArrayList list;
    RenderOptionsConfig::ReadConfigsInDirectory(PF_Path(folder.c_str()), list);
    for (int i = 0; i < list.Count(); ++i) {
        auto* config = static_cast<RenderOptionsConfig*>(list.ItemAt(i));
        PF_String block;
        config->WriteValues(block, 3, true);
        delete config;
    }
    (void)PF_Path(folder.c_str()).RemoveDir(false);
    return 0;
}
