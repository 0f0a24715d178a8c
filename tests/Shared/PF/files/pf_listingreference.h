#pragma once
// What the system's own tools list, for the folder-listing tests.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// The lines a shell command prints.
inline std::vector<std::string> CommandLines(const std::string& command)
{
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::vector<std::string> lines;
    char block[4096];
    while (pipe && std::fgets(block, sizeof(block), pipe.get())) {
        std::string line = block;
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// `count` empty files named f0, f1, ... in `folder`, made by the shell.
inline void MakeFiles(const std::string& folder, int count)
{
    CommandLines("cd '" + folder + "' && seq -f 'f%g' 0 " + std::to_string(count - 1) + " | xargs touch");
}
