/*
 * SetUp saves six environment variables before it points them into the scratch folder, and
 * TearDown puts them back before the base class finishes. A derived fixture that overrides either
 * has to call it, and should do so first in SetUp, since the paths come from At.
 */
#pragma once
// A scratch home for one test: HOME, the XDG folders (the private runtime folder
// included) and the program's data all point into a fresh folder, and are
// restored afterwards.
#include "pf_scratchfolder.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <sys/stat.h>

class PF_UiFolderTest : public PF_ScratchFolderTest {
protected:
    void SetUp() override
    {
        PF_ScratchFolderTest::SetUp();
        for (const char* name :
             {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "ZAVO_RESOURCES"}) {
            const char* value = std::getenv(name);
            // An unset variable is kept apart from one set to nothing, so that TearDown can unset
            // it again.
            fSaved[name] = value ? std::optional<std::string>(value) : std::nullopt;
        }
        std::filesystem::create_directories(At("home"));
        std::filesystem::create_directories(At("resources/Support"));
        std::filesystem::create_directories(At("run"));
        std::filesystem::permissions(At("run"), std::filesystem::perms::owner_all);
        setenv("HOME", At("home").c_str(), 1);
        // The config, data and cache folders are only named here, not created.
        setenv("XDG_CONFIG_HOME", At("config").c_str(), 1);
        setenv("XDG_DATA_HOME", At("data").c_str(), 1);
        setenv("XDG_CACHE_HOME", At("cache").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", At("run").c_str(), 1);
        setenv("ZAVO_RESOURCES", At("resources").c_str(), 1);
    }

    void TearDown() override
    {
        for (const auto& [name, value] : fSaved) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        PF_ScratchFolderTest::TearDown();
    }

    static unsigned Mode(const std::string& path)
    {
        // lstat reports on a link itself, not its target. A missing path gives 0, the same as a
        // file with no permission bits.
        struct stat info;
        return lstat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
    }

    std::map<std::string, std::optional<std::string>> fSaved;
};
