/*
 * Gives each derived test its own folder in SetUp and deletes it in TearDown, with helpers that
 * build paths, write files and read them back there. A fixture that overrides SetUp must call this
 * one first, because fFolder is empty until then.
 */
#pragma once
// A fresh folder for one test, removed with everything in it afterwards.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

class PF_ScratchFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/pf_test_XXXXXX";
        // mkdtemp overwrites the X characters in place, so it needs the writable string, which
        // then holds the real path.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        fFolder = pattern;
    }

    void TearDown() override
    {
        std::error_code ignored;
        // A test may have taken away its own rights to the folder, which would stop the removal.
        // The error code keeps either call from throwing on a failed file operation.
        std::filesystem::permissions(fFolder, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(fFolder, ignored);
    }

    // The absolute path of `name` inside the scratch folder.
    std::string At(const std::string& name) const { return fFolder + "/" + name; }

    std::string WriteFile(const std::string& name, const std::string& contents) const
    {
        const std::string path = At(name);
        std::ofstream(path, std::ios::binary) << contents;
        return path;
    }

    static std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::string fFolder;
};
