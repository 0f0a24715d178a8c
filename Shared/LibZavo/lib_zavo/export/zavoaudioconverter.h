#pragma once
#include <string>
#include <vector>

// The HTML5 export's sound converter: a sound file becomes MPEG-4 AAC in an MP4
// file, encoded in process through FFmpeg's libraries. The output is written
// beside the target and takes its place only when complete.
class ZavoAudioConverter {
public:
    // The converter's command line, one argument an element: "-f" "mp4f" "-d"
    // "aac" INPUT "-o" OUTPUT (options in any order). Like a program's exit
    // status: 0 when OUTPUT was written, 1 when the arguments ask for anything
    // else, 2 when the conversion failed (an existing OUTPUT is then kept).
    static int Run(const std::vector<std::string>& arguments);

    // Converts `input` to AAC at `output`; false when nothing was written.
    [[nodiscard]] static bool ConvertToAAC(const char* input, const char* output);
};
