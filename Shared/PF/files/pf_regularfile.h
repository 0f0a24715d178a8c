#pragma once
// Opening outside files that must be plain files: documents, pictures, sounds.
// A FIFO opened for reading waits for a writer for ever, and a device or a socket
// may block any read; such a path is answered as a file that is not there.
#include <cstdio>

class PF_RegularFile {
public:
    // A read-only, close-on-exec descriptor of the regular file at `path`
    // (links followed), or -1 with errno set (EINVAL for a file that is not
    // regular). The open never blocks, and the type is checked on the opened
    // file, so a path swapped for a FIFO meanwhile is refused too.
    static int OpenDescriptorForReading(const char* path);
    // The same as a stream opened "rb"; null when refused.
    static FILE* OpenForReading(const char* path);
    // Whether a regular file is at `path` (links followed).
    static bool Exists(const char* path);

    // Tests: called with the path each time a regular file is found there, as
    // another program may rename a file over it the moment after; null for none.
    using FoundHook = void (*)(const char* path);
    static void SetFoundHook(FoundHook hook);
};
