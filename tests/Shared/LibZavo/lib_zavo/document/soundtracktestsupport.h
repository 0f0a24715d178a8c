#pragma once
// Helpers of the soundtrack tests: sound files made and read by Python's wave
// module (the outside reference for 16-bit PCM), probes through ffprobe, and
// documents of audio layers.
#include "audiolayer.h"
#include "media_test_support.h"
#include "zavodoc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace soundtrack_test {

// Writes a 16-bit PCM WAV file: "sine FREQ AMPLITUDE" on every channel, "dc V1 [V2]"
// a constant per channel, or "ramp" the sample numbers k mod 20000 (negated on the
// second channel).
constexpr const char* kMakeSound = R"(
import math, struct, sys, wave
path, rate, channels, seconds, kind = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4]), sys.argv[5]
args = [float(a) for a in sys.argv[6:]]
frames = int(round(rate * seconds))
def sample(k, c):
    if kind == 'sine':
        return args[1] * math.sin(2 * math.pi * args[0] * k / rate) * 32767
    if kind == 'dc':
        return args[min(c, len(args) - 1)] * 32768
    return (k % 20000) * (1 if c == 0 else -1)
data = bytearray()
for k in range(frames):
    for c in range(channels):
        data += struct.pack('<h', max(-32768, min(32767, int(round(sample(k, c))))))
w = wave.open(path, 'wb')
w.setnchannels(channels); w.setsampwidth(2); w.setframerate(rate); w.writeframes(bytes(data)); w.close()
)";

// Prints "frames channels rate bits", then per channel the RMS level (full scale 1)
// and the number of sign changes over output frames [first, last), then the samples
// of each frame asked for.
constexpr const char* kReadSound = R"(
import math, struct, sys, wave
w = wave.open(sys.argv[1]); n, c, r, b = w.getnframes(), w.getnchannels(), w.getframerate(), w.getsampwidth()
s = struct.unpack('<%dh' % (n * c), w.readframes(n))
first, last = int(sys.argv[2]), int(sys.argv[3])
print(n, c, r, b * 8)
for ch in range(c):
    v = s[first * c + ch:last * c:c]
    rms = math.sqrt(sum(x * x for x in v) / max(1, len(v))) / 32768
    print(rms, sum(1 for i in range(1, len(v)) if (v[i - 1] < 0) != (v[i] < 0)))
for a in sys.argv[4:]:
    print(' '.join(str(s[int(a) * c + ch]) for ch in range(c)))
)";

inline std::string MakeSound(const std::string& path, int rate, int channels, double seconds,
                             const std::vector<std::string>& kind)
{
    // The seconds in C notation whatever the test's locale (std::to_string follows it).
    char text[32];
    const std::string duration(text, std::to_chars(text, text + sizeof text, seconds).ptr);
    std::vector<std::string> arguments = {"/usr/bin/python3", "-c", kMakeSound, path, std::to_string(rate),
                                          std::to_string(channels), duration};
    arguments.insert(arguments.end(), kind.begin(), kind.end());
    bool ok = false;
    media_test::RunProgram(arguments, &ok);
    EXPECT_TRUE(ok) << path;
    return path;
}

struct SoundFacts {
    long frames = 0;
    int channels = 0;
    int rate = 0;
    int bits = 0;
    std::vector<double> rms;
    std::vector<long> crossings;
    std::vector<std::vector<long>> samples;  // per frame asked for, per channel
};

inline SoundFacts ReadSound(const std::string& path, long first, long last, const std::vector<long>& frames = {})
{
    std::vector<std::string> arguments = {"/usr/bin/python3", "-c", kReadSound, path, std::to_string(first),
                                          std::to_string(last)};
    for (long f : frames)
        arguments.push_back(std::to_string(f));
    bool ok = false;
    std::istringstream in(media_test::RunProgram(arguments, &ok));
    EXPECT_TRUE(ok) << path;
    SoundFacts facts;
    in >> facts.frames >> facts.channels >> facts.rate >> facts.bits;
    for (int c = 0; c < facts.channels; ++c) {
        std::string rms;  // Python prints with a point whatever the test's locale
        long crossings = 0;
        in >> rms >> crossings;
        facts.rms.push_back(media_test::Number(rms));
        facts.crossings.push_back(crossings);
    }
    for (size_t i = 0; i < frames.size(); ++i) {
        std::vector<long> values(static_cast<size_t>(facts.channels));
        for (long& v : values)
            in >> v;
        facts.samples.push_back(values);
    }
    // A file that could not be read fails above; the callers may still index two sides.
    facts.rms.resize(std::max<size_t>(facts.rms.size(), 2));
    facts.crossings.resize(std::max<size_t>(facts.crossings.size(), 2));
    for (std::vector<long>& values : facts.samples)
        values.resize(std::max<size_t>(values.size(), 2));
    return facts;
}

// One stream entry of ffprobe, e.g. "codec_name".
inline std::string Probe(const std::string& path, const std::string& entry, const char* stream = "a:0")
{
    std::string value = media_test::RunProgram({"ffprobe", "-v", "error", "-select_streams", stream,
                                                "-show_entries", "stream=" + entry, "-of", "csv=p=0", path});
    while (!value.empty() && (value.back() == '\n' || value.back() == '\r' || value.back() == ','))
        value.pop_back();
    return value;
}

inline AudioLayer* AddSound(ZavoDoc& doc, const std::string& path, const char* name = "Sound")
{
    auto* layer = new AudioLayer();
    layer->SetName(name);
    EXPECT_EQ(layer->SetAudioFile(path.c_str(), false, true, nullptr), 0) << path;
    doc.AddLayer(layer);
    return layer;
}

inline std::string Contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void Write(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// The names in a folder, to show that a failed write leaves nothing behind.
inline std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace soundtrack_test
