#pragma once

// What a script call that reads a media file makes: about a step for each
// byte of the file, decoded or not, so that a loop of such calls is stopped.
class FileReadCharge {
public:
    // 16 for a path that names no regular file.
    static long long Steps(const char* path);
};
