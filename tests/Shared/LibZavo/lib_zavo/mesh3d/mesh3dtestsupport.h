#pragma once
// Temporary folders and outside programs for the 3D tests.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

// A fresh folder, removed with its contents at the end of the test.
class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zavo3dXXXXXX").string();
        fPath = mkdtemp(pattern.data()) ? pattern : std::string();
        EXPECT_FALSE(fPath.empty());
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(fPath, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string Path(const std::string& name) const { return name.empty() ? fPath : fPath + "/" + name; }
    // Writes the bytes and returns the file's path.
    std::string Write(const std::string& name, const std::string& bytes) const
    {
        const std::string path = Path(name);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        return path;
    }
    std::string Read(const std::string& name) const
    {
        std::ifstream in(Path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::string fPath;
};

// Changes the working folder for the length of a scope.
class WorkingFolder {
public:
    explicit WorkingFolder(const std::string& path) : fOld(std::filesystem::current_path())
    {
        std::filesystem::current_path(path);
    }
    ~WorkingFolder() { std::filesystem::current_path(fOld); }

private:
    std::filesystem::path fOld;
};

// The command's exit status, its output thrown away. Paths are quoted by the caller.
inline int RunQuiet(const std::string& command)
{
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    return status == -1 ? -1 : WEXITSTATUS(status);
}

inline std::string Output(const std::string& command)
{
    std::string text;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen((command + " 2>&1").c_str(), "r"), pclose);
    char buffer[4096];
    size_t got = 0;
    while (pipe && (got = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0)
        text.append(buffer, got);
    return text;
}

inline bool HasProgram(const char* name)
{
    return RunQuiet(std::string("command -v ") + name) == 0;
}
