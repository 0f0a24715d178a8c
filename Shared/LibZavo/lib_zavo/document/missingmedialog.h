#pragma once
// The media files that documents name but that could not be found, as the
// search for missing media leaves them: a program without windows tells the
// user about them, where the editor would have asked.
#include <string>
#include <vector>

class MissingMediaLog {
public:
    MissingMediaLog() = delete;

    // Starts listing (and empties the list); until then nothing is kept.
    static void Start();
    // Records a path once, in the order first seen; any thread.
    static void Record(const char* path);
    // The paths recorded since Start; listing goes on.
    static std::vector<std::string> Recorded();
};
