#include "zavoaudioconverter.h"

#include "ffmpegwriter.h"

#include <cstring>

namespace {

constexpr int kConverted = 0;
constexpr int kUnsupported = 1;
constexpr int kFailed = 2;

struct Command {
    std::string fileType;
    std::string dataFormat;
    std::string input;
    std::string output;
};

// Options take the next argument as their value; the one bare argument is the input.
bool Parse(const std::vector<std::string>& arguments, Command* command)
{
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& word = arguments[i];
        std::string* value = word == "-f" ? &command->fileType
                             : word == "-d" ? &command->dataFormat
                             : word == "-o" ? &command->output
                                            : nullptr;
        if (value) {
            if (++i == arguments.size())
                return false;
            *value = arguments[i];
        } else if (command->input.empty() && !word.empty() && word[0] != '-') {
            command->input = word;
        } else {
            return false;
        }
    }
    return !command->input.empty() && !command->output.empty();
}

}  // namespace

int ZavoAudioConverter::Run(const std::vector<std::string>& arguments)
{
    Command command;
    if (!Parse(arguments, &command) || command.fileType != "mp4f" || command.dataFormat != "aac")
        return kUnsupported;
    return ConvertToAAC(command.input.c_str(), command.output.c_str()) ? kConverted : kFailed;
}

// The movie encoder with a soundtrack and no picture: the container's own sound
// codec (AAC for MP4) receives the whole file.
bool ZavoAudioConverter::ConvertToAAC(const char* input, const char* output)
{
    if (!input || !*input || !output || !*output)
        return false;
    FFMPEGWriter writer;
    writer.fSoundtrackPath = input;
    constexpr float kAnyFrameRate = 1.0f;
    if (!writer.Open(output, kAnyFrameRate, 0, nullptr, nullptr))
        return false;
    return writer.Close();
}
