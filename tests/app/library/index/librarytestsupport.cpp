/*
 * Gives the library tests temporary folders, files with chosen modification times and the output
 * of other programs. Both makers create missing parent folders first and set the time last, since
 * creating or writing would change it; a time of 0 leaves it alone. Programs run without a shell,
 * and a failed run gives an empty string, just like one that printed nothing.
 */
#include "librarytestsupport.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

extern char** environ;

ScratchFolder::ScratchFolder()
{
    std::string pattern = std::filesystem::temp_directory_path().string() + "/zavo_library_XXXXXX";
    // mkdtemp fills in the X characters within the string itself; on failure the path stays empty
    // and the destructor deletes nothing.
    fPath = mkdtemp(pattern.data()) ? pattern : std::string();
}

ScratchFolder::~ScratchFolder()
{
    std::error_code ignored;
    if (!fPath.empty())
        std::filesystem::remove_all(fPath, ignored);
}

void SetModified(const std::string& path, long modified)
{
    if (modified == 0)
        return;
    const timespec times[2] = {{modified, 0}, {modified, 0}};
    utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

void MakeFolder(const std::string& path, long modified)
{
    std::filesystem::create_directories(path);
    SetModified(path, modified);
}

void WriteFile(const std::string& path, const std::string& contents, long modified)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The temporary stream closes at the end of this statement, so its data is written before the
    // time is set.
    std::ofstream(path, std::ios::binary) << contents;
    SetModified(path, modified);
}

std::string RunAndRead(const std::vector<std::string>& arguments)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end must be closed before reading, or the loop would never see the end of
    // the output.
    close(pipeEnds[1]);
    std::string output;
    char buffer[4096];
    ssize_t got;
    while (spawned == 0 && (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        output.append(buffer, static_cast<size_t>(got));
    close(pipeEnds[0]);
    int status = 0;
    // Waiting comes after the reading, because a child blocked on a full pipe would never exit.
    if (spawned == 0)
        waitpid(child, &status, 0);
    return spawned == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? output : std::string();
}

std::string SqliteShell(const std::string& database, const std::string& sql)
{
    return RunAndRead({"sqlite3", "-batch", database, sql});
}
