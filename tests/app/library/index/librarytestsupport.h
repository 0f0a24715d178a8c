#pragma once
#include <string>
#include <vector>

// A fresh folder under the temporary folder, removed with everything in it.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& Path() const { return fPath; }
    std::string operator/(const std::string& name) const { return fPath + "/" + name; }

private:
    std::string fPath;
};

// Writes a file (making its folders) and gives it a modification time, when one is given.
void WriteFile(const std::string& path, const std::string& contents = "x", long modified = 0);
void MakeFolder(const std::string& path, long modified = 0);
void SetModified(const std::string& path, long modified);
// Runs a program with arguments (no shell) and gives what it printed; empty on failure.
std::string RunAndRead(const std::vector<std::string>& arguments);
// The sqlite3 shell's answer to one query on a database file, rows on lines, columns split by "|".
std::string SqliteShell(const std::string& database, const std::string& sql);
