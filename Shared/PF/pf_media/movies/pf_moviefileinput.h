#pragma once
// Movies and sounds opened for FFmpeg through a descriptor of the regular file
// found at the path: the library's own open of the path would read whatever was
// renamed there after the check, and wait for ever on a FIFO. Nothing else is
// opened on the movie's behalf: a playlist's entries are refused.
struct AVFormatContext;

class PF_MovieFileInput {
public:
    // avformat_open_input's result for the regular file at `path`, which still
    // names the file for the library's format probes and messages.
    static int Open(AVFormatContext** format, const char* path);
    // Closes the movie and, when Open made it, the file under it; null is fine.
    static void Close(AVFormatContext** format);
};
