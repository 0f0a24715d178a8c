#pragma once
// Scratch folders and ffmpeg-made fixtures shared by the media plug-in tests.
#include "media_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace plugin_test {

// A fresh folder for one test suite, removed with the object.
class ScratchFolder {
public:
    ScratchFolder()
    {
        std::string pattern = std::filesystem::temp_directory_path().string() + "/zavo-plugin-XXXXXX";
        if (mkdtemp(pattern.data()))
            fPath = pattern;
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        if (!fPath.empty())
            std::filesystem::remove_all(fPath, ignored);
    }
    std::string operator/(const std::string& name) const { return fPath + "/" + name; }
    const std::string& Path() const { return fPath; }

private:
    std::string fPath;
};

inline bool HaveTools();

// A suite whose fixtures are made once, by ffmpeg, in a scratch folder of its
// own; its tests are skipped when they could not be made. `Suite` is the suite.
template <typename Suite>
class FixtureSuite : public ::testing::Test {
protected:
    static void MakeFixtures(const std::function<bool(const ScratchFolder&)>& make)
    {
        if (!HaveTools())
            return;
        sScratch = new ScratchFolder;
        sMade = make(*sScratch);
    }
    static void TearDownTestSuite()
    {
        delete sScratch;
        sScratch = nullptr;
    }
    void SetUp() override
    {
        if (!sMade)
            GTEST_SKIP() << "ffmpeg missing or failed";
    }

    static inline ScratchFolder* sScratch = nullptr;
    static inline bool sMade = false;
};

inline bool HaveTools()
{
    return media_test::HaveProgram("/usr/bin/ffmpeg") && media_test::HaveProgram("/usr/bin/ffprobe");
}

// Runs ffmpeg quietly with the given arguments; true when it succeeded.
inline bool Ffmpeg(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), {"ffmpeg", "-v", "error", "-nostdin", "-y"});
    bool ok = false;
    media_test::RunProgram(arguments, &ok);
    return ok;
}

// One ffprobe entry of a file, such as "stream=codec_name" with a stream selector.
inline std::string Probe(const std::string& path, const std::string& entries, const std::string& streams = "")
{
    std::vector<std::string> arguments = {"ffprobe", "-v", "error"};
    if (!streams.empty())
        arguments.insert(arguments.end(), {"-select_streams", streams});
    arguments.insert(arguments.end(), {"-show_entries", entries, "-of", "default=nw=1:nk=1", path});
    std::string text = media_test::RunProgram(arguments);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// What ffmpeg decodes of a file's frame `index`: width × height × 4 bytes A, R, G, B, top row first.
inline std::vector<uint8_t> ReferenceFrame(const std::string& path, int index)
{
    const std::string raw = media_test::RunProgram({"ffmpeg", "-v", "error", "-nostdin", "-i", path, "-vf",
                                                    "select=eq(n\\," + std::to_string(index) + ")", "-vsync", "0",
                                                    "-frames:v", "1", "-pix_fmt", "argb", "-f", "rawvideo", "-"});
    return std::vector<uint8_t>(raw.begin(), raw.end());
}

// Every frame ffmpeg decodes of a file, each as ReferenceFrame gives it: one run of
// ffmpeg for a whole clip.
inline std::vector<std::vector<uint8_t>> ReferenceFrames(const std::string& path, int width, int height)
{
    const std::string raw = media_test::RunProgram({"ffmpeg", "-v", "error", "-nostdin", "-i", path, "-vsync", "0",
                                                    "-pix_fmt", "argb", "-f", "rawvideo", "-"});
    const size_t frameBytes = size_t(width) * size_t(height) * 4;
    std::vector<std::vector<uint8_t>> frames;
    for (size_t at = 0; at + frameBytes <= raw.size(); at += frameBytes)
        frames.emplace_back(raw.begin() + at, raw.begin() + at + frameBytes);
    return frames;
}

// Decoded sound as 16-bit mono samples at `rate`.
inline std::vector<int16_t> ReferenceSound(const std::string& path, int rate, int channels)
{
    const std::string raw = media_test::RunProgram({"ffmpeg", "-v", "error", "-nostdin", "-i", path, "-vn", "-ac",
                                                    std::to_string(channels), "-ar", std::to_string(rate), "-f",
                                                    "s16le", "-"});
    std::vector<int16_t> samples(raw.size() / 2);
    std::memcpy(samples.data(), raw.data(), samples.size() * 2);
    return samples;
}

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace plugin_test
