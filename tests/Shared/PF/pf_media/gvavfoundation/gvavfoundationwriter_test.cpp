// Movies written through the media plug-in and merged with sound, checked with
// ffprobe and ffmpeg's decoding.
#include "gvavfoundation.h"
#include "gvavfoundationintermediateaudiofile.h"
#include "gvavfoundationoutputfiletype.h"
#include "gvavfoundationvideoaudiomerge.h"
#include "gvavfoundationwriter.h"
#include "gvavfoundation_test_support.h"
#include "pf_error.h"
#include "pf_siblingtemporaryfile_p.h"
#include "pf_string.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

using plugin_test::Ffmpeg;
using plugin_test::Probe;

// A file is ended through its own Destroy, not with delete. unique_ptr calls this only for a
// pointer that is not null, so a failed OpenFile needs no care here, and a test that returns early
// still gives its file back.
struct FileDeleter {
    void operator()(BMediaFile* file) const { file->Destroy(); }
};
using FilePointer = std::unique_ptr<BMediaFile, FileDeleter>;

// The size of the frames the tests hand over. One frame is 32 * 32 * 4 = 4096 bytes, with no
// padding between rows.
constexpr int kWidth = 32, kHeight = 32;

// A frame whose first rows (the movie's bottom, as frames come bottom row first)
// are blue and whose last rows are red, in A, R, G, B or B, G, R, A order.
std::vector<uint8_t> TwoColourFrame(bool bgra)
{
    // The size is widened to size_t before it is multiplied, here and in the offset below.
    std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            uint8_t* p = &pixels[(size_t(y) * kWidth + x) * 4];
            // Rows 0 to 15 are {255, 0, 0, 255} and rows 16 to 31 are {255, 255, 0, 0}. Blue reads
            // the same backwards, so only the red half tells the two channel orders apart: in B,
            // G, R, A order it is {0, 0, 255, 255}, which taken as A, R, G, B would have no red at
            // all.
            const uint8_t argb[4] = {255, uint8_t(y < kHeight / 2 ? 0 : 255), 0, uint8_t(y < kHeight / 2 ? 255 : 0)};
            for (int c = 0; c < 4; ++c)
                p[c] = argb[bgra ? 3 - c : c];
        }
    return pixels;
}

// Writes `frames` frames at 10 per second, and with `soundAt` >= 0 one second of
// a 16-bit stereo tone starting there.
bool WriteMovie(const std::string& path, const char* options, int frames, double soundAt, bool bgra = false,
                unsigned long outputWidth = 0, unsigned long outputHeight = 0)
{
    // The calls go in the order the writer needs: pixel format, tracks, frame rate, BeginWriting,
    // the frames and sound, and last EndWriting. Any refusal returns false, and the pointer then
    // destroys the file without EndWriting having been called.
    FilePointer file(AVFoundationPlugin.OpenFile(path.c_str(), BMediaPlugin::eOpenWrite, 0, options));
    if (!file)
        return false;
    // An output size of 0 by 0 stands for the size of the track, which is not declared until the
    // next call.
    file->SetPixelFormat(outputWidth, outputHeight, 0, bgra ? BMediaFile::eWriteBGRA : BMediaFile::eWriteARGB);
    if (!file->AddVideoOutputStream(kWidth, kHeight, 32))
        return false;
    // A negative `soundAt` declares no audio track, so such a movie has video only.
    if (soundAt >= 0 && !file->AddAudioOutputStream(44100, 2, 16))
        return false;
    file->SetFramesPerSecond(10);
    if (!file->BeginWriting())
        return false;
    std::vector<uint8_t> pixels = TwoColourFrame(bgra);
    // Frame i starts at i / 10 seconds and lasts 0.1, so 25 frames make a movie of 2.5 seconds.
    // The same picture is written each time.
    for (int i = 0; i < frames; ++i)
        if (!file->WriteFrame(i / 10.0, 0.1, pixels.data()))
            return false;
    if (soundAt >= 0) {
        // The values are interleaved, left then right. i / 2 is an integer division, so values 0
        // and 1 both belong to sample frame 0 and the two channels carry the same tone.
        std::vector<int16_t> tone(44100 * 2);
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = int16_t(12000 * std::sin(double(i / 2) * 2 * M_PI * 440 / 44100));
        // The last argument counts sample frames, not values: 44100 for the 88200 values in
        // `tone`.
        if (!file->WriteSound(soundAt, soundAt + 1, tone.data(), 44100))
            return false;
    }
    return file->EndWriting();
}

class GVAVFoundationWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping in SetUp keeps the test's body from running, so the tests need not ask for the
        // tools themselves.
        if (!plugin_test::HaveTools())
            GTEST_SKIP() << "ffmpeg missing";
    }
    // The test framework makes a new fixture object for each test. Several tests count the entries
    // of this folder to see whether a staged file was left behind, so a file added to it changes
    // those counts.
    plugin_test::ScratchFolder fScratch;
};

// A destination's name may be as long as a name can be: the staged sound and
// video, whose names are made from it, still fit in their folder.
TEST_F(GVAVFoundationWriterTest, ADestinationOfTheLongestNameStillGetsItsSound)
{
    // The names are 255, 255 and 254 bytes long, where common file systems allow 255. The second
    // is nearly all extension, so shortening the part before the dot would not be enough. The
    // third has a two-byte character just before its extension, where a cut by bytes could split
    // it.
    for (const std::string& name : {std::string(251, 'n') + ".mov", "m." + std::string(253, 'x'),
                                    std::string(248, 'n') + "\xc3\xa9.mov"}) {
        SCOPED_TRACE(name.size());
        const std::string movie = fScratch / name;
        // The sound runs from 1.0 to 2.0 seconds, inside the 2.5 seconds of video.
        ASSERT_TRUE(WriteMovie(movie, nullptr, 25, 1.0));
        EXPECT_EQ(Probe(movie, "stream=codec_type"), "video\naudio");
        std::filesystem::remove(movie);
    }
}

TEST_F(GVAVFoundationWriterTest, SoundWrittenAtOneSecondLeavesTheMovieSilentBeforeIt)
{
    const std::string movie = fScratch / "tone.mov";
    ASSERT_TRUE(WriteMovie(movie, nullptr, 25, 1.0));
    EXPECT_EQ(Probe(movie, "stream=codec_type"), "video\naudio");
    EXPECT_EQ(Probe(movie, "stream=codec_name", "v"), "h264");
    EXPECT_EQ(Probe(movie, "stream=codec_name", "a"), "aac");
    EXPECT_EQ(Probe(movie, "stream=nb_frames", "v"), "25");
    const std::vector<int16_t> sound = plugin_test::ReferenceSound(movie, 44100, 1);
    // Two seconds are 88200 samples. The loops below read up to sample 88200 - 2048, so a shorter
    // result has to stop the test here.
    ASSERT_GT(sound.size(), size_t(88200 - 2048));
    int before = 0, after = 0;
    // 2048 samples, the length of two AAC frames, are left out on both sides of the one-second
    // mark and at the end, since a lossy codec spreads a sudden start or stop over its neighbours.
    for (size_t i = 0; i < 44100 - 2048; ++i)
        before = std::max(before, std::abs(int(sound[i])));
    for (size_t i = 44100 + 2048; i < 88200 - 2048 && i < sound.size(); ++i)
        after = std::max(after, std::abs(int(sound[i])));
    // The bounds leave room for the encoder: silence may decode to slight noise, and the tone was
    // written with a peak of 12000.
    EXPECT_LT(before, 50);
    EXPECT_GT(after, 8000);
    // The staged sound and the video went with their private folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(fScratch.Path()), {}), 1);
}

// A file whose output size was set to another than the track's scales its frames to it.
TEST_F(GVAVFoundationWriterTest, FramesAreTurnedUpsideDownInTheChannelOrderGiven)
{
    struct Case {
        bool bgra;
        int width, height;  // of the movie; 0 for the track's
    };
    // The third case enlarges 32 by 32 to 64 by 48, which also changes the proportions, so a width
    // and height that were swapped would show.
    for (const Case& c : {Case{false, 0, 0}, Case{true, 0, 0}, Case{false, 64, 48}}) {
        SCOPED_TRACE(testing::Message() << c.bgra << " " << c.width);
        const std::string movie = fScratch / ("frames" + std::to_string(c.bgra) + std::to_string(c.width) + ".mov");
        ASSERT_TRUE(WriteMovie(movie, nullptr, 3, -1, c.bgra, c.width, c.height));
        EXPECT_EQ(Probe(movie, "stream=codec_type"), "video") << "without sound, no merge";
        const int width = c.width ? c.width : kWidth, height = c.height ? c.height : kHeight;
        EXPECT_EQ(Probe(movie, "stream=width"), std::to_string(width));
        EXPECT_EQ(Probe(movie, "stream=height"), std::to_string(height));
        const std::vector<uint8_t> frame = plugin_test::ReferenceFrame(movie, 1);
        ASSERT_EQ(frame.size(), size_t(width) * height * 4);
        // The samples are taken in the middle column, two rows in from the edge, far from the line
        // where the colours meet and blend. For a 32 by 32 frame these are rows 2 and 29, at byte
        // offsets 320 and 3776.
        const uint8_t* top = &frame[(size_t(2) * width + width / 2) * 4];
        const uint8_t* bottom = &frame[(size_t(height - 3) * width + width / 2) * 4];
        // The decoded pixels are in A, R, G, B order, so index 1 is red and index 3 is blue. The
        // limits are loose because the H.264 encoding does not keep colours exactly.
        EXPECT_GT(top[1], 200);  // red at the top
        EXPECT_LT(top[3], 60);
        EXPECT_GT(bottom[3], 200);  // blue at the bottom
        EXPECT_LT(bottom[1], 60);
    }
}

// Tracks declared once writing has begun are refused: the frames keep their size
// and the staged sound stays where the movie's video waits for it.
TEST_F(GVAVFoundationWriterTest, TracksDeclaredAfterWritingBeganAreRefused)
{
    const std::string movie = fScratch / "late.mov";
    FilePointer file(AVFoundationPlugin.OpenFile(movie.c_str(), BMediaPlugin::eOpenWrite, 0, nullptr));
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->AddVideoOutputStream(kWidth, kHeight, 32));
    ASSERT_TRUE(file->AddAudioOutputStream(44100, 2, 16));
    file->SetFramesPerSecond(10);
    ASSERT_TRUE(file->BeginWriting());
    // Had this been taken, each frame would be read as 128 by 128, or 65536 bytes, from a buffer
    // of 4096.
    EXPECT_FALSE(file->AddVideoOutputStream(kWidth * 4, kHeight * 4, 32));
    EXPECT_FALSE(file->AddAudioOutputStream(22050, 1, 16));
    std::vector<uint8_t> pixels = TwoColourFrame(false);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(file->WriteFrame(i / 10.0, 0.1, pixels.data()));
    // A tenth of a second in the layout declared first: 4410 sample frames of two channels. The
    // refused 22050 Hz mono track must not change how these are read.
    std::vector<int16_t> tone(4410 * 2, 1000);
    ASSERT_TRUE(file->WriteSound(0, 0.1, tone.data(), 4410));
    ASSERT_TRUE(file->EndWriting());
    EXPECT_EQ(Probe(movie, "stream=width"), "32");
    EXPECT_EQ(Probe(movie, "stream=codec_type"), "video\naudio");
}

TEST_F(GVAVFoundationWriterTest, EachExtensionGivesItsContainer)
{
    struct Case {
        const char* extension;
        const char* brand;
    };
    // A brand has four characters, so the shorter ones end in spaces. An extension outside the
    // known ones, such as xyz, gives a QuickTime movie.
    const Case cases[] = {{"mp4", "isom"}, {"mov", "qt  "}, {"qt", "qt  "}, {"m4v", "M4V "}, {"xyz", "qt  "},
                          {"MOV", "qt  "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension);
        const std::string movie = fScratch / (std::string("movie.") + c.extension);
        ASSERT_TRUE(WriteMovie(movie, nullptr, 2, -1));
        EXPECT_EQ(Probe(movie, "format_tags=major_brand"), c.brand);
    }
    EXPECT_STREQ(GVAVFoundationOutputFileType("wav"), "wav");
    // The type that comes back can differ from the extension asked for: aifc shares the type of
    // aiff.
    EXPECT_STREQ(GVAVFoundationOutputFileType("aifc"), "aiff");
    EXPECT_STREQ(GVAVFoundationOutputFileType("caf"), "caf");
    EXPECT_EQ(GVAVFoundationOutputFileType(nullptr), nullptr);
    // A sound-only container takes no video.
    FilePointer wave(AVFoundationPlugin.OpenFile((fScratch / "movie.wav").c_str(), BMediaPlugin::eOpenWrite, 0, nullptr));
    // Opening succeeds, as the file might be meant for sound; the refusal comes only when a video
    // track is declared.
    ASSERT_TRUE(wave);
    EXPECT_FALSE(wave->AddVideoOutputStream(kWidth, kHeight, 32));
}

TEST_F(GVAVFoundationWriterTest, CodecWordsChooseEncoders)
{
    struct Word {
        const char* word;
        const char* codec;
    };
    // The second argument of VideoCodecForWord is the answer for a word it does not know. Words
    // are matched whole: mjpeg contains jpeg and still falls back to avc1.
    const Word words[] = {{"h264", "avc1"}, {"h.264", "avc1"}, {"jpeg", "jpeg"}, {"jpg", "jpeg"}, {"ap4h", "ap4h"},
                          {"4444", "ap4h"}, {"apcn", "apcn"},  {"422", "apcn"},   {"mjpeg", "avc1"}, {"hevc", "avc1"}};
    for (const Word& w : words)
        EXPECT_STREQ(GVAVFoundationWriter::VideoCodecForWord(w.word, "avc1"), w.codec) << w.word;
    using M = GVAVFoundationVideoAudioMerge;
    // Codec types are compared as four-character codes, so the space in "aac " is part of the
    // code. A word that is not known, such as wma, gives AAC.
    EXPECT_EQ(GVAVFoundationWriter::AudioCodecForWord("pcm"), M::FourCC("lpcm"));
    EXPECT_EQ(GVAVFoundationWriter::AudioCodecForWord("lossless"), M::FourCC("alac"));
    EXPECT_EQ(GVAVFoundationWriter::AudioCodecForWord("mp1"), M::FourCC(".mp1"));
    EXPECT_EQ(GVAVFoundationWriter::AudioCodecForWord("wma"), M::FourCC("aac "));
    // The preset's words: ALAC sound with a video word outside the list keeps H.264.
    GVAVFoundationWriter writer((fScratch / "p.mov").c_str(), 0, "MOV (ZadRes alpha-ALAC)");
    EXPECT_EQ(writer.VideoCodec(), "avc1");
    EXPECT_EQ(writer.AudioCodec(), M::FourCC("alac"));

    // Each codec type reaches its encoder and profile.
    struct Encoded {
        const char* codec;
        const char* name;
        const char* profile;
    };
    // An empty profile means that none is checked, as for JPEG below.
    const Encoded encoded[] = {{"ap4h", "prores", "4444"}, {"apcn", "prores", "Standard"}, {"jpeg", "mjpeg", ""}};
    for (const Encoded& e : encoded) {
        SCOPED_TRACE(e.codec);
        const std::string movie = fScratch / (std::string(e.codec) + ".mov");
        // The writer is made directly, not through the plug-in, because VideoCodec and OutputWidth
        // are reached on its own class.
        GVAVFoundationWriter file(movie.c_str(), 0, nullptr);
        // The codec is put in place before the track is declared, so this part covers the step
        // from codec type to encoder without an options string.
        const_cast<std::string&>(file.VideoCodec()) = e.codec;
        file.SetPixelFormat(0, 0, 0, BMediaFile::eWriteARGB);
        ASSERT_TRUE(file.AddVideoOutputStream(kWidth, kHeight, 32));
        EXPECT_EQ(file.OutputWidth(), static_cast<unsigned long>(kWidth)) << "the unset output size is the track's";
        EXPECT_EQ(file.OutputHeight(), static_cast<unsigned long>(kHeight));
        file.SetFramesPerSecond(10);
        ASSERT_TRUE(file.BeginWriting());
        std::vector<uint8_t> pixels = TwoColourFrame(false);
        ASSERT_TRUE(file.WriteFrame(0, 0.1, pixels.data()));
        ASSERT_TRUE(file.EndWriting());
        EXPECT_EQ(Probe(movie, "stream=codec_name"), e.name);
        if (*e.profile) {
            EXPECT_EQ(Probe(movie, "stream=profile"), e.profile);
        }
    }
}

TEST_F(GVAVFoundationWriterTest, SilenceIsWrittenInBlocksUpToTheSoundsTime)
{
    GVAVFoundationIntermediateAudioFile file(44100, 1, 16);
    ASSERT_TRUE(file.Open(fScratch / "staged.wav"));
    const int16_t samples[10] = {1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000};
    // 2.0 seconds at 44100 Hz is frame 88200. The silence is made in blocks of 1024 frames: 86 *
    // 1024 = 88064, and 136 more reach 88200. The ten samples follow it, which puts the position
    // at 88210.
    ASSERT_TRUE(file.WriteSamples(samples, 2.0, 2.1, 10));
    // 88200 frames: 86 whole blocks and one of 136.
    EXPECT_EQ(file.SilenceBlocks(), 87);
    EXPECT_EQ(file.Position(), 88210);
    // Sound for an earlier time goes at the end, also for a time before any.
    ASSERT_TRUE(file.WriteSamples(samples, 1.0, 1.1, 10));
    EXPECT_EQ(file.Position(), 88220);
    // Minus infinity fits no integer, so it has to be handled while it is still a floating-point
    // number.
    ASSERT_TRUE(file.WriteSamples(samples, -double(INFINITY), 0.0, 10));
    EXPECT_EQ(file.Position(), 88230);
    // Times and lengths past the 4 GiB a WAVE file holds, or no number, are
    // refused before any silence is written.
    for (const auto& [time, frames] : {std::pair{50000.0, 10L}, {1e300, 10L}, {NAN, 10L}, {3.0, LONG_MAX}}) {
        SCOPED_TRACE(time);
        EXPECT_FALSE(file.WriteSamples(samples, time, time, frames));
        // The position has not moved, which shows that the refusal came before a first block of
        // silence.
        EXPECT_EQ(file.Position(), 88230);
    }
    ASSERT_TRUE(file.Close());
    // The time base of a WAVE stream is one sample, so duration_ts is the number of frames: 88200
    // of silence and three times ten samples.
    EXPECT_EQ(Probe(fScratch / "staged.wav", "stream=duration_ts"), "88230");
    const std::vector<int16_t> sound = plugin_test::ReferenceSound(fScratch / "staged.wav", 44100, 1);
    ASSERT_EQ(sound.size(), 88230u);
    // Frame 88199 is the last silent one. The first ten samples take frames 88200 to 88209 and the
    // second ten 88210 to 88219, so the last of those is 10000 again.
    EXPECT_EQ(sound[88199], 0);
    EXPECT_EQ(sound[88200], 1000);
    EXPECT_EQ(sound[88219], 10000);
}

// Runs `write` with files limited to `bytes`; SIGXFSZ is ignored so that the
// failing write returns an error instead of ending the test.
template <typename Function>
bool WithFileSizeLimit(rlim_t bytes, Function write)
{
    // By default the signal ends the process when a write passes the limit. Once ignored, the
    // write fails with EFBIG, which is the error the writer has to cope with.
    signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    // Only the soft limit is lowered. The hard limit keeps its old value, since a process without
    // privileges could not raise it again.
    rlimit small = old;
    small.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &small);
    // The result is held until the old limit is back. The limit covers the whole process and is
    // inherited by programs it starts, so whatever checks the result has to run after this
    // function returns.
    const bool result = write();
    setrlimit(RLIMIT_FSIZE, &old);
    return result;
}

TEST_F(GVAVFoundationWriterTest, AFailedWriteLeavesTheOldMovieAsItWas)
{
    const std::string movie = fScratch / "keep.mov";
    // The old content need not be a movie, as the test only compares its bytes.
    plugin_test::WriteBytes(movie, "the old movie");
    // One round has video only and the other goes through staged sound as well, so both ways of
    // writing meet the limit.
    for (double soundAt : {-1.0, 0.5}) {
        SCOPED_TRACE(soundAt);
        EXPECT_FALSE(WithFileSizeLimit(1024, [&] { return WriteMovie(movie, nullptr, 60, soundAt); }));
        EXPECT_TRUE(plugin_test::ReadBytes(movie) == "the old movie");
        // The one entry is keep.mov itself; a staged file left by the failed write would be
        // counted too.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(fScratch.Path()), {}), 1);
    }
    // A writer dropped before EndWriting leaves it too.
    {
        // The block's end destroys the file after one good frame, with EndWriting never called.
        FilePointer file(AVFoundationPlugin.OpenFile(movie.c_str(), BMediaPlugin::eOpenWrite, 0, nullptr));
        ASSERT_TRUE(file->AddVideoOutputStream(kWidth, kHeight, 32));
        file->SetFramesPerSecond(10);
        ASSERT_TRUE(file->BeginWriting());
        std::vector<uint8_t> pixels = TwoColourFrame(false);
        ASSERT_TRUE(file->WriteFrame(0, 0.1, pixels.data()));
    }
    EXPECT_TRUE(plugin_test::ReadBytes(movie) == "the old movie");
    // A complete write to the same path then does replace the old content, so the failures before
    // it left nothing in its way.
    ASSERT_TRUE(WriteMovie(movie, nullptr, 3, -1));
    EXPECT_EQ(Probe(movie, "stream=nb_frames"), "3");
}

class MergeTest : public GVAVFoundationWriterTest {
protected:
    // Each merge test starts with four seconds of H.264 video, which is 100 frames, and three
    // seconds of mono sound. The lengths differ so that a merge that cuts one to the other is
    // noticed. Tests that count the folder's entries count these two files.
    void SetUp() override
    {
        GVAVFoundationWriterTest::SetUp();
        // GTEST_SKIP returns only from the base class's SetUp, so without this check the commands
        // below would run without their tools.
        if (IsSkipped())
            return;
        ASSERT_TRUE(Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=25", "-t", "4", "-c:v", "libx264", "-g",
                            "25", fScratch / "video.mov"}));
        ASSERT_TRUE(Ffmpeg({"-f", "lavfi", "-i", "sine=frequency=300:sample_rate=44100", "-t", "3", "-ac", "1",
                            "-c:a", "pcm_s16le", fScratch / "mono.wav"}));
    }
    // The video packets are copied, not decoded, and hashed. An added audio track leaves the
    // digest alone because only the video is mapped, while encoding the video again would change
    // it.
    std::string VideoDigest(const std::string& path)
    {
        return media_test::RunProgram(
            {"ffmpeg", "-v", "error", "-nostdin", "-i", path, "-map", "0:v", "-c", "copy", "-f", "md5", "-"});
    }
};

// Cancels the merge from its delegate once some samples went through.
class CancellingMerge : public GVAVFoundationVideoAudioMerge {
public:
    using GVAVFoundationVideoAudioMerge::GVAVFoundationVideoAudioMerge;
    void SampleBufferChannelDidReadSampleBuffer(GVAVFoundationSampleBufferChannel*) override
    {
        // The count takes in the calls of whichever channel reports. Testing for equality makes
        // the cancel happen once, at the twentieth sample buffer, when the merge is well under
        // way.
        if (++fSamples == 20)
            Cancel();
    }
    // Notes how the merge ended, then hands the call on to the base class, whose own handling
    // still has to run. The error may be null, in which case the outcome stays empty.
    void ReadingAndWritingDidFinishSuccessfully(bool success, const PF_Error* error) override
    {
        ++fCompletions;
        fSuccess = success;
        fOutcome = error ? error->Reason().Buffer() : "";
        GVAVFoundationVideoAudioMerge::ReadingAndWritingDidFinishSuccessfully(success, error);
    }
    int fSamples = 0;
    int fCompletions = 0;
    // Starts as true, so a completion that never came cannot pass for a failed one.
    bool fSuccess = true;
    std::string fOutcome;  // the reason the completion was given
};

TEST_F(MergeTest, VideoPacketsAreCopiedAndMonoSoundGetsTheMonoLayout)
{
    const std::string video = fScratch / "video.mov";
    const std::string digest = VideoDigest(video);
    // The merge is given no separate output: the movie with sound takes the place of the video at
    // its own path, which is why the digest is taken beforehand.
    GVAVFoundationVideoAudioMerge merge(video, fScratch / "mono.wav");
    merge.numAudioChannels = 1;
    PF_Error* error = nullptr;
    ASSERT_TRUE(merge.MergeWithError(&error)) << (error ? error->Reason().Buffer() : "");
    EXPECT_EQ(Probe(video, "stream=codec_type"), "video\naudio");
    EXPECT_EQ(Probe(video, "stream=channel_layout", "a"), "mono");
    EXPECT_EQ(VideoDigest(video), digest) << "the video's packets are the same";
    EXPECT_NEAR(media_test::Number(Probe(video, "stream=duration", "v")), 4.0, 0.05);
    EXPECT_NEAR(media_test::Number(Probe(video, "stream=duration", "a")), 3.0, 0.05);
    // The merged range follows the video's four seconds and not the sound's three.
    EXPECT_NEAR(merge.timeRangeDuration, 4.0, 0.05);
}

// Each audio format is encoded as ffprobe names it; ALAC keeps 16-bit samples.
TEST_F(MergeTest, EachAudioFormatReachesItsEncoder)
{
    using M = GVAVFoundationVideoAudioMerge;
    // `code` and `bits` go into the merge; `codec` and `rawBits` are what ffprobe should then
    // report. Eight-bit PCM is unsigned and sixteen-bit PCM is signed, so the bit size chooses
    // between two encoders.
    const struct {
        uint32_t code;
        uint32_t bits;
        const char* codec;  // empty: no encoder, the merge fails
        const char* rawBits;
    } formats[] = {
        {M::FourCC("aac "), 16, "aac", "N/A"},       {M::FourCC("alac"), 16, "alac", "16"},
        {M::FourCC("lpcm"), 8, "pcm_u8", "N/A"},     {M::FourCC("lpcm"), 16, "pcm_s16le", "N/A"},
        {M::FourCC(".mp2"), 16, "mp2", "N/A"},       {M::FourCC(".mp1"), 16, "", ""},
    };
    for (const auto& f : formats) {
        SCOPED_TRACE(f.codec);
        const std::string video = fScratch / "copy.mov";
        // A successful merge adds sound to its video in place, so each format starts from a new
        // copy.
        std::filesystem::copy_file(fScratch / "video.mov", video, std::filesystem::copy_options::overwrite_existing);
        GVAVFoundationVideoAudioMerge merge(video, fScratch / "mono.wav");
        merge.numAudioChannels = 1;
        merge.audioCodec = f.code;
        merge.audioSampleBitSize = f.bits;
        PF_Error* error = nullptr;
        const bool merged = merge.MergeWithError(&error);
        // The caller owns the error. It stays null after a success, and deleting null does
        // nothing.
        delete error;
        EXPECT_EQ(merged, *f.codec != 0);
        if (!merged) {
            EXPECT_EQ(Probe(video, "stream=codec_type"), "video") << "the movie stays as it was";
            continue;
        }
        EXPECT_EQ(Probe(video, "stream=codec_name", "a"), f.codec);
        EXPECT_EQ(Probe(video, "stream=bits_per_raw_sample", "a"), f.rawBits);
    }
}

// An MP3 may change its channels and rate from one frame to the next: the sound
// after the change is converted as it is, not read as the first part's layout.
TEST_F(MergeTest, ASoundThatChangesItsChannelsMidwayIsMergedWhole)
{
    // The two parts differ in both rate and channels: 44100 Hz stereo, then 22050 Hz mono. Each
    // MP3 frame has a header with its own layout, so the files can be joined by putting their
    // bytes one after the other.
    ASSERT_TRUE(Ffmpeg({"-f", "lavfi", "-i", "sine=frequency=300:sample_rate=44100", "-t", "1", "-ac", "2", "-c:a",
                        "libmp3lame", fScratch / "stereo.mp3"}));
    ASSERT_TRUE(Ffmpeg({"-f", "lavfi", "-i", "sine=frequency=500:sample_rate=22050", "-t", "1", "-ac", "1", "-c:a",
                        "libmp3lame", fScratch / "mono.mp3"}));
    plugin_test::WriteBytes(fScratch / "changing.mp3", plugin_test::ReadBytes(fScratch / "stereo.mp3") +
                                                           plugin_test::ReadBytes(fScratch / "mono.mp3"));
    const std::string video = fScratch / "video.mov";
    GVAVFoundationVideoAudioMerge merge(video, fScratch / "changing.mp3");
    PF_Error* error = nullptr;
    ASSERT_TRUE(merge.MergeWithError(&error)) << (error ? error->Reason().Buffer() : "");
    EXPECT_EQ(Probe(video, "stream=channel_layout", "a"), "stereo");
    // If the second part's 22050 samples were played at 44100 Hz they would last half a second,
    // and the total would be 1.5 and not 2.0.
    EXPECT_NEAR(media_test::Number(Probe(video, "stream=duration", "a")), 2.0, 0.1) << "both parts at their own speed";
}

// A soundtrack that cannot be read to its end (here an Ogg file with more
// unsynchronised bytes between two pages than the demuxer searches, which
// ffmpeg too stops at as invalid data) fails the merge rather than cutting the
// sound short and calling that a success.
TEST_F(MergeTest, ASoundtrackThatCannotBeReadToItsEndFailsTheMerge)
{
    // The page duration is in microseconds, so a page holds about a tenth of a second and the
    // three seconds give enough pages to damage one well inside the sound.
    ASSERT_TRUE(Ffmpeg({"-f", "lavfi", "-i", "sine=frequency=300:sample_rate=44100", "-t", "3", "-ac", "1", "-c:a",
                        "flac", "-page_duration", "100000", "-f", "ogg", fScratch / "whole.ogg"}));
    const std::string whole = plugin_test::ReadBytes(fScratch / "whole.ogg");
    size_t page = 0;
    // The search starts at 1, so the page at offset 0 is passed over and the loop ends at the
    // start of the twenty-first. It stops when nothing is found, as npos + 1 would wrap to 0 and
    // begin again at the front.
    for (int i = 0; i < 20 && page != std::string::npos; ++i)
        page = whole.find("OggS", page + 1);
    ASSERT_NE(page, std::string::npos);
    // The pages after the gap are intact, so the sound has a readable beginning and more data
    // behind the damage.
    plugin_test::WriteBytes(fScratch / "damaged.ogg",
                            whole.substr(0, page) + std::string(70000, '\0') + whole.substr(page));
    // Removed so that three entries remain to be counted below: the video, the mono sound and the
    // damaged file.
    std::filesystem::remove(fScratch / "whole.ogg");

    const std::string video = fScratch / "video.mov";
    const std::string before = plugin_test::ReadBytes(video);
    GVAVFoundationVideoAudioMerge merge(video, fScratch / "damaged.ogg");
    PF_Error* error = nullptr;
    EXPECT_FALSE(merge.MergeWithError(&error));
    // Takes ownership before the checks, so the error is freed even when one of them ends the
    // test.
    const std::unique_ptr<PF_Error> failure(error);
    ASSERT_NE(failure, nullptr);
    EXPECT_NE(std::string(failure->Reason().Buffer()).find("Unable to read the soundtrack: Invalid data"),
              std::string::npos)
        << failure->Reason().Buffer();
    EXPECT_TRUE(plugin_test::ReadBytes(video) == before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(fScratch.Path()), {}), 3)
        << "nothing is left beside it";
}

TEST_F(MergeTest, ACancelledOrFailedMergeLeavesTheDestinationAsItWas)
{
    const std::string video = fScratch / "video.mov";
    const std::string before = plugin_test::ReadBytes(video);
    CancellingMerge cancelled(video, fScratch / "mono.wav");
    PF_Error* error = nullptr;
    EXPECT_FALSE(cancelled.MergeWithError(&error));
    ASSERT_NE(error, nullptr);
    EXPECT_STREQ(error->Domain().Buffer(), "MediaPluginErrorDomain");
    delete error;
    EXPECT_EQ(cancelled.fCompletions, 1) << "the group completes once";
    EXPECT_FALSE(cancelled.fSuccess);
    EXPECT_EQ(cancelled.fOutcome, "The merge was cancelled");
    EXPECT_TRUE(plugin_test::ReadBytes(video) == before);

    GVAVFoundationVideoAudioMerge full(video, fScratch / "mono.wav");
    // The merged movie holds a copy of the video's packets, so it cannot fit in half the size of
    // the file it comes from. Passing null also shows that a caller may do without the error.
    EXPECT_FALSE(WithFileSizeLimit(before.size() / 2, [&] { return full.MergeWithError(nullptr); }));
    EXPECT_TRUE(plugin_test::ReadBytes(video) == before);

    GVAVFoundationVideoAudioMerge noEncoder(video, fScratch / "mono.wav");
    noEncoder.audioCodec = GVAVFoundationVideoAudioMerge::FourCC(".mp1");
    EXPECT_FALSE(noEncoder.MergeWithError(nullptr));
    GVAVFoundationVideoAudioMerge noSound(video, fScratch / "missing.wav");
    EXPECT_FALSE(noSound.MergeWithError(nullptr));
    EXPECT_TRUE(plugin_test::ReadBytes(video) == before);
    // No sound file but the file itself is read: a FIFO would wait for ever, a
    // listing would have the library open the files it names.
    ASSERT_EQ(mkfifo((fScratch / "pipe.wav").c_str(), 0600), 0);
    std::filesystem::create_directory(fScratch / "folder.wav");
    // The first line marks the text as a list for ffmpeg whatever the extension says. It names
    // mono.wav, which exists, so a merge that followed the list would succeed and be noticed.
    plugin_test::WriteBytes(fScratch / "list.wav", "ffconcat version 1.0\nfile 'mono.wav'\n");
    for (const char* name : {"pipe.wav", "folder.wav", "list.wav"}) {
        SCOPED_TRACE(name);
        GVAVFoundationVideoAudioMerge hostile(video, fScratch / name);
        PF_Error* refused = nullptr;
        EXPECT_FALSE(hostile.MergeWithError(&refused));
        ASSERT_NE(refused, nullptr);
        // All three are turned away while the soundtrack is being opened, before any sound is
        // read.
        EXPECT_NE(std::string(refused->Reason().Buffer()).find("soundtrack asset reader"), std::string::npos);
        delete refused;
        EXPECT_TRUE(plugin_test::ReadBytes(video) == before);
        std::filesystem::remove(fScratch / name);
    }
    // A folder that refuses the final move: the merge tells the system's cause.
    PFi_SiblingTemporaryFile::SetMoveForTesting([](const char*, const char*, bool) {
        // Fails as the system call would, returning -1 with the cause in errno. EXDEV is the error
        // for a move between two file systems.
        errno = EXDEV;
        return -1;
    });
    GVAVFoundationVideoAudioMerge refused(video, fScratch / "mono.wav");
    error = nullptr;
    // The result is kept and the real move restored before anything is checked. A failing ASSERT
    // returns at once and would otherwise leave the replacement in place for later tests.
    const bool moved = refused.MergeWithError(&error);
    PFi_SiblingTemporaryFile::SetMoveForTesting(nullptr);
    const std::unique_ptr<PF_Error> refusal(error);
    EXPECT_FALSE(moved);
    ASSERT_NE(refusal, nullptr);
    // The expected text is built with strerror, so it matches the wording of the system the test
    // runs on.
    EXPECT_NE(std::string(refusal->Reason().Buffer()).find(std::string("\nError: ") + std::strerror(EXDEV)),
              std::string::npos)
        << refusal->Reason().Buffer();
    EXPECT_TRUE(plugin_test::ReadBytes(video) == before);
    // Nothing is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(fScratch.Path()), {}), 2);
}

}  // namespace
