/*
 * Checks codec naming at two levels: CodecNameForTag on bare four-character tags, then
 * CodecNameForTrack on the parameters FFmpeg finds in real files. The ffmpeg program makes the
 * files in two runs, one for pictures and one for sounds; each file is then opened, named and
 * deleted. Last comes a DV movie whose tag is patched in place, which separates naming by tag from
 * naming by decoder.
 */
#include "codecnamefortrack.h"
#include "media_test_support.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// Packs the first character into the lowest byte, the order FFmpeg uses for codec tags: "avc1"
// becomes 0x31637661. Exactly four bytes are read, so a zero as the fourth is a valid part of a
// tag. The step through unsigned char keeps bytes above 0x7F from spreading their sign over the
// upper bits.
uint32_t Tag(const char* text)
{
    return static_cast<uint32_t>(static_cast<unsigned char>(text[0])) |
           static_cast<uint32_t>(static_cast<unsigned char>(text[1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(text[2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(text[3])) << 24;
}

// The codec name of the first stream of a file, as the reader will see it.
std::string FirstStreamCodecName(const std::string& path)
{
    // Starting from null lets avformat_open_input allocate the context. When it fails it frees the
    // context itself, so the early return has nothing to close.
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) != 0)
        return "(not opened)";
    // The texts in parentheses are no codec names, so a failed comparison shows which step
    // stopped. The name is held in a std::string and so stays valid after the context is closed.
    std::string name = "(no stream)";
    if (avformat_find_stream_info(format, nullptr) >= 0 && format->nb_streams > 0)
        name = CodecNameForTrack(format->streams[0]->codecpar);
    avformat_close_input(&format);
    return name;
}

}  // namespace

TEST(CodecNameForTrack, TagTable)
{
    struct Case {
        uint32_t tag;
        const char* name;
    };
    // Near misses sit beside the hits: "AVC1" differs from "avc1" only in case, and "ms  " from
    // "ms \0" only in its last byte. Null as the name means that the lookup must give null.
    const Case cases[] = {
        {Tag("dvh5"), "DVCZadHD"},   {Tag("dvh4"), nullptr},      {Tag("avc1"), "H.264"},
        {Tag("aacp"), "AAC HE"},     {Tag(".mp2"), "MP3"},        {Tag("ap4h"), "Apple Rez Res 4444"},
        {Tag("ms \0"), "AC3"},        {Tag("ms  "), nullptr},      {Tag("AVC1"), nullptr},
        {Tag("samr"), "AMR"},        {0, nullptr},
    };
    for (const Case& c : cases) {
        const char* name = CodecNameForTag(c.tag);
        if (c.name)
            EXPECT_STREQ(name, c.name) << std::hex << c.tag;
        else
            EXPECT_EQ(name, nullptr) << std::hex << c.tag;
    }
    // Without a track the answer is an empty string, not null.
    EXPECT_STREQ(CodecNameForTrack(nullptr), "");
}

// Movies made by ffmpeg with every codec of the table it can write.
TEST(CodecNameForTrack, NamesTheCodecsOfMoviesMadeByFfmpeg)
{
    if (!media_test::HaveProgram("/usr/bin/ffmpeg"))
        GTEST_SKIP() << "ffmpeg missing";
    struct Case {
        const char* file;
        std::vector<std::string> encoding;
        const char* name;
    };
    // 0.08 seconds at 25 pictures a second makes two pictures, enough to identify a codec.
    const std::vector<std::string> picture{"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=0.08"};
    const std::vector<std::string> sound{"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=0.1"};
    // Each encoding must begin with "-c:v" or "-c:a", because the loop below sorts the rows into
    // the two runs by that first word.
    const Case cases[] = {
        {"h264.mov", {"-c:v", "libx264", "-pix_fmt", "yuv420p"}, "H.264"},
        {"h264.mkv", {"-c:v", "libx264", "-pix_fmt", "yuv420p"}, "H.264"},
        {"jpeg.mov", {"-c:v", "mjpeg"}, "JPEG"},
        {"png.mov", {"-c:v", "png"}, "PNG"},
        {"mpeg4.mov", {"-c:v", "mpeg4"}, "MPEG4 Visual"},
        {"mpeg1.mpg", {"-c:v", "mpeg1video"}, "MPEG1"},
        {"mpeg2.mpg", {"-c:v", "mpeg2video"}, "MPEG2"},
        // A transport stream tags its tracks with numbers: named after the codec.
        {"h264.ts", {"-c:v", "libx264", "-pix_fmt", "yuv420p"}, "H.264"},
        // Motion JPEG of the other kind is a subtype outside the table.
        {"mjpa.mov", {"-c:v", "mjpeg", "-tag:v", "mjpa"}, "Unknown"},
        {"proxy.mov", {"-c:v", "prores_ks", "-profile:v", "0"}, "Apple Rez Res 422 Proxy"},
        {"lt.mov", {"-c:v", "prores_ks", "-profile:v", "1"}, "Apple Rez Res 422 LT"},
        {"standard.mov", {"-c:v", "prores_ks", "-profile:v", "2"}, "Apple Rez Res 422"},
        {"hq.mov", {"-c:v", "prores_ks", "-profile:v", "3"}, "Apple Rez Res 422 HQ"},
        {"4444.mov", {"-c:v", "prores_ks", "-profile:v", "4", "-pix_fmt", "yuva444p10le"}, "Apple Rez Res 4444"},
        {"aac.m4a", {"-c:a", "aac"}, "AAC"},
        {"ac3.mov", {"-c:a", "ac3"}, "AC3"},
        {"alac.m4a", {"-c:a", "alac"}, "Apple Lossless"},
        {"ima4.mov", {"-c:a", "adpcm_ima_qt"}, "IMA 4:1"},
        {"mp3.mov", {"-c:a", "libmp3lame"}, "MP3"},
        {"mp2.mp2", {"-c:a", "mp2"}, "MP3"},
        {"pcm.mov", {"-c:a", "pcm_s16be"}, "Linear PCM"},
        {"pcm.wav", {"-c:a", "pcm_s16le"}, "Linear PCM"},
        {"vorbis.ogg", {"-c:a", "libvorbis"}, "Unknown"},
    };
    // One run of ffmpeg writes every picture file, one every sound file.
    const std::string folder = testing::TempDir() + "codecnames-" + std::to_string(getpid()) + "-";
    for (bool sounds : {false, true}) {
        std::vector<std::string> arguments{"ffmpeg", "-v", "error", "-y"};
        const std::vector<std::string>& input = sounds ? sound : picture;
        arguments.insert(arguments.end(), input.begin(), input.end());
        for (const Case& c : cases) {
            if ((c.encoding.front() == "-c:a") != sounds)
                continue;
            // ffmpeg applies options to the output named after them, so each row's encoding goes
            // directly before its own path. All outputs of a run share the one input.
            arguments.insert(arguments.end(), c.encoding.begin(), c.encoding.end());
            arguments.push_back(folder + c.file);
        }
        bool made = false;
        media_test::RunProgram(arguments, &made);
        // One encoder that fails spoils the whole run, so the test stops here instead of reporting
        // each file.
        ASSERT_TRUE(made) << "ffmpeg could not make the " << (sounds ? "sound" : "picture") << " files";
    }
    for (const Case& c : cases) {
        // The folder text is a prefix for file names, not a directory; the process id in it keeps
        // test runs side by side from sharing files.
        const std::string path = folder + c.file;
        EXPECT_EQ(FirstStreamCodecName(path), c.name) << c.file;
        std::remove(path.c_str());
    }
    // ffmpeg tags DV itself; the same pictures under two DVCPRO HD tags, one of
    // them outside the table, which FFmpeg still decodes as DV.
    const std::string dv = folder + "dv.mov";
    bool made = false;
    // 720x576 at 25 pictures a second is a size and rate that the DV encoder accepts.
    media_test::RunProgram({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=720x576:rate=25",
                            "-frames:v", "1", "-c:v", "dvvideo", "-pix_fmt", "yuv420p", dv},
                           &made);
    ASSERT_TRUE(made);
    std::string bytes;
    {
        std::ifstream in(dv, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The first "dvcp" is taken to be the track's tag. The comparisons after each patch confirm
    // it, since changing other bytes would leave the name at "DV".
    const size_t tag = bytes.find("dvcp");
    ASSERT_NE(tag, std::string::npos);
    EXPECT_EQ(FirstStreamCodecName(dv), "DV");
    for (const auto& [subtype, name] : {std::pair{"dvh5", "DVCZadHD"}, std::pair{"dvh4", "Unknown"}}) {
        // Four bytes replace four, so sizes and offsets stored in the movie stay right and the
        // position still holds for the second tag.
        bytes.replace(tag, 4, subtype);
        // The unnamed stream is closed at the end of the statement, so the bytes are in the file
        // before it is opened again.
        std::ofstream(dv, std::ios::binary) << bytes;
        EXPECT_EQ(FirstStreamCodecName(dv), name) << subtype;
    }
    std::remove(dv.c_str());
}
