// The HTML5 export's sound converter: WAV in, AAC in MP4 out, checked with ffprobe.
#include "filesizelimit.h"
#include "soundtracktestsupport.h"
#include "zavoaudioconverter.h"

using namespace soundtrack_test;

namespace {

// Gives a test its own folder with a sound of 1.5 seconds, two channels and 44100 samples a
// second, the values the probes compare with. The space in the input's name shows that paths pass
// through as single arguments.
class AudioConverterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The skip leaves SetUp before the folder is made, yet TearDown still runs. That is why
        // TearDown tests fFolder for being empty.
        if (!media_test::HaveProgram("/usr/bin/ffprobe"))
            GTEST_SKIP() << "ffprobe is not installed";
        std::string pattern = (std::filesystem::temp_directory_path() / "converter-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs the writable buffer of a string.
        fFolder = mkdtemp(pattern.data());
        fInput = MakeSound(File("in put.wav"), 44100, 2, 1.5, {"sine", "1000", "0.5"});
    }
    void TearDown() override
    {
        if (!fFolder.empty())
            std::filesystem::remove_all(fFolder);
    }
    std::string File(const std::string& name) const { return fFolder + "/" + name; }
    // The one form of command these tests expect to succeed. The failure cases change or drop one
    // part of it.
    std::vector<std::string> Command(const std::string& input, const std::string& output) const
    {
        return {"-f", "mp4f", "-d", "aac", input, "-o", output};
    }

    std::string fFolder;
    std::string fInput;
};

}  // namespace

TEST_F(AudioConverterTest, TheConverterCommandWritesAacInMp4)
{
    const std::string out = File("sound track.mp4");
    ASSERT_EQ(ZavoAudioConverter::Run(Command(fInput, out)), 0);
    EXPECT_EQ(Probe(out, "codec_name"), "aac");
    EXPECT_EQ(Probe(out, "channels"), "2");
    EXPECT_EQ(Probe(out, "sample_rate"), "44100");
    EXPECT_EQ(Probe(out, "codec_type", "v"), "");  // sound alone
    const std::string format = media_test::RunProgram(
        {"ffprobe", "-v", "error", "-show_entries", "format=format_name,duration", "-of", "csv=p=0", out});
    EXPECT_NE(format.find("mp4"), std::string::npos) << format;
    // The format name can itself be a list with commas, so the duration is what follows the last
    // one.
    EXPECT_NEAR(media_test::Number(format.substr(format.rfind(',') + 1)), 1.5, 0.05) << format;
    // The decoded sound keeps the tone's level.
    bool decoded = false;
    media_test::RunProgram({"ffmpeg", "-v", "error", "-y", "-i", out, "-c:a", "pcm_s16le", File("back.wav")},
                           &decoded);
    ASSERT_TRUE(decoded);
    // AAC is lossy, so the levels are compared within a tolerance, and against the input's
    // measured level rather than a fixed number.
    EXPECT_NEAR(ReadSound(File("back.wav"), 4410, 44100).rms[0], ReadSound(fInput, 4410, 44100).rms[0], 0.01);
}

// A command it does not serve, a missing input or a full disk: non-zero, and an
// existing output stays as it was.
TEST_F(AudioConverterTest, FailuresReportAndKeepTheOldOutput)
{
    const std::string out = File("old.mp4");
    Write(out, "the old movie");
    // Status 1 means the arguments were not accepted, 2 that the conversion itself failed. In the
    // last case the old output is also the input: it is plain text, so decoding fails and the file
    // must survive being named on both sides.
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        int status;
    } cases[] = {
        {"another type", {"-f", "WAVE", "-d", "aac", fInput, "-o", out}, 1},
        {"another data format", {"-f", "mp4f", "-d", "alac", fInput, "-o", out}, 1},
        {"no output", {"-f", "mp4f", "-d", "aac", fInput, "-o"}, 1},
        {"no input", {"-f", "mp4f", "-d", "aac", "-o", out}, 1},
        {"a missing input", Command(File("missing.wav"), out), 2},
        {"an input that is no sound", Command(out, out), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ZavoAudioConverter::Run(c.arguments), c.status);
        EXPECT_EQ(Contents(out), "the old movie");
    }
    // The listing shows whether the failed run leaves a partial or temporary file beside the
    // output.
    const std::vector<std::string> before = Names(fFolder);
    {
        // The limit holds for this block only, so the checks after it run without it. The input
        // was made earlier and is only read here.
        const FileSizeLimit limit(4096);
        EXPECT_EQ(ZavoAudioConverter::Run(Command(fInput, out)), 2);
    }
    EXPECT_EQ(Contents(out), "the old movie");
    EXPECT_EQ(Names(fFolder), before);
}
