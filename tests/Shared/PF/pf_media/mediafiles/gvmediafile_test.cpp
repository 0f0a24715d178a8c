#include "gvmediafile.h"
#include "gvmediaaudiostream.h"
#include "gvmediaplugin.h"
#include "gvmediapreset.h"
#include "gvmediavideostream.h"

#include <gtest/gtest.h>

#include <clocale>
#include <map>
#include <cstring>
#include <string>
#include <vector>

namespace {

using OptionId = BMediaPresetOption::ePresetOptionId;

// Lets the tests write option ids as plain numbers, including ones outside the accepted range such
// as -2 or 43.
OptionId Id(int id)
{
    return static_cast<OptionId>(id);
}

// Streams that record what the file tells them.
class TestVideoStream : public GVMediaVideoStream {
public:
    TestVideoStream(unsigned long width, unsigned long height, unsigned long depth, bool valid,
                    std::vector<std::string>* log)
        : fLog(log)
    {
        // These members are inherited, so they are set in the body; an initializer list can name
        // only the class's own members and direct bases.
        fInfo.fWidth = width;
        fInfo.fHeight = height;
        fInfo.fDepth = depth;
        fValid = valid;
    }
    bool Connect() override { return Note("video connect"); }
    bool Disconnect() override { return Note("video disconnect"); }
    // The logged text tells whether a context came along, so one comparison of the log checks both
    // the order of the calls and their argument.
    void PrepareForRender(void* context) override { Note(context ? "video render" : "video render null"); }
    bool CopyFrame(void*) override { return false; }
    bool GotoFrame(int) override { return false; }

private:
    // Returns true so that Connect and Disconnect can log and report success in one expression.
    bool Note(const char* what)
    {
        fLog->push_back(what);
        return true;
    }
    // Not owned. The streams of a test share one log, which keeps calls to different streams in a
    // single order; it must outlive them.
    std::vector<std::string>* fLog;
};

class TestAudioStream : public GVMediaAudioStream {
public:
    TestAudioStream(bool valid, std::vector<std::string>* log) : fLog(log) { fValid = valid; }
    bool Connect() override { return Note("audio connect"); }
    bool Disconnect() override { return Note("audio disconnect"); }
    void PrepareForRender(void* context) override { Note(context ? "audio render" : "audio render null"); }
    long ReadAudioSamples(long, long, void*) override { return 0; }
    void Play(unsigned long, unsigned long) override {}
    void Stop() override {}

private:
    bool Note(const char* what)
    {
        fLog->push_back(what);
        return true;
    }
    std::vector<std::string>* fLog;
};

// A video stream of another implementation.
class ForeignVideoStream : public BMediaVideoStream {
public:
    // Derives straight from the interface and not from GVMediaVideoStream, which is the case
    // AddVideoStream answers with -1.
    BMediaVideoStreamInfo* Info() override { return &fInfo; }
    bool CopyFrame(void*) override { return false; }
    bool GotoFrame(int) override { return false; }
    BMediaVideoStreamInfo fInfo;
};

// Implements the interface without GVMediaPreset and answers each query with nothing, so SetPreset
// can be tried with a preset of another kind.
class ForeignPreset : public BMediaPreset {
public:
    const char* Name() override { return ""; }
    const char* FileName() override { return ""; }
    const char* Attribute(const char*) override { return ""; }
    unsigned long NumOptions() override { return 0; }
    BMediaPresetOption* Option(unsigned long) override { return nullptr; }
    BMediaPlugin* Plugin() override { return nullptr; }
    BMediaFile* OpenFile(const char*, BMediaPlugin::E_OPENMODE, unsigned long, const char*) override
    {
        return nullptr;
    }
    bool GetVideoBitrate(unsigned long*) override { return false; }
    bool GetAudioBitrate(unsigned long*) override { return false; }
    bool GetVideoFramerate(double*) override { return false; }
    bool GetVideoSize(unsigned long*, unsigned long*) override { return false; }
    void SetPlugin(BMediaPlugin*) override {}
};

// Names option n "option n" in language 0 and "Option n" in language 1; option 13
// has no name in language 0.
const char* NameOption(void* data, OptionId id, BMediaPlugin::eLanguageCode language)
{
    auto* names = static_cast<std::vector<std::string>*>(data);
    if (id == 13 && language == 0)
        return nullptr;
    // The returned pointer leads into a string held by the vector. A reallocation would move the
    // strings and could leave earlier pointers dangling, so the test reserves room for 200 names
    // first.
    names->push_back((language == 0 ? "option " : "Option ") + std::to_string(id));
    return names->back().c_str();
}

// Shows the options the file stored.
class OptionFile : public GVMediaFile {
public:
    using GVMediaFile::GVMediaFile;
    std::map<int, std::string> Stored() const
    {
        std::map<int, std::string> stored;
        // Scans further than the ids 1 to 42 that the file keeps, so an id such as -1, 0, 43 or 99
        // stored by mistake would show up in the map.
        for (int id = -2; id <= 100; ++id)
            if (const std::string* text = StoredOption(Id(id)))
                stored[id] = *text;
        return stored;
    }
};

// Defines OpenFile to get a plug-in that can be created; the tests need it only to set the name
// callback and to serve as a plug-in derived from GVMediaPlugin.
class NoPlugin : public GVMediaPlugin {
public:
    BMediaFile* OpenFile(const char*, E_OPENMODE, unsigned long, const char*) override { return nullptr; }
};

}  // namespace

// The string is read as id/text pairs cut at slashes, and a bad pair is dropped whole without
// shifting the ones after it. For "x/1//2/8" the pairs are x with 1 and an empty id with 2, and
// the last 8 has no text, so nothing is stored.
TEST(GVMediaFile, OptionsStringKeepsOnlyValidPairsTheLastWinning)
{
    struct Case {
        const char* options;
        std::map<int, std::string> stored;
    };
    const Case cases[] = {
        {"5/abc/99/x/7/", {{5, "abc"}}},
        {"5/a/5/b", {{5, "b"}}},
        {"3/640/7/high", {{3, "640"}, {7, "high"}}},
        {"1/one/42/last/0/zero/43/over/-1/minus", {{1, "one"}, {42, "last"}}},
        {"x/1//2/8", {}},
        {" 9/padded/+10/signed", {{9, "padded"}, {10, "signed"}}},
        {"4/a/b/c/12", {{4, "a"}}},  // "b" is no id and the trailing "12" has no value
        {"12", {}},
        {"-18446744073709551615/wrapped/2/kept", {{2, "kept"}}},  // no wrap round to id 1
        {"", {}},
        {nullptr, {}},
    };
    for (const Case& c : cases) {
        const OptionFile file("movie.mov", c.options);
        EXPECT_EQ(file.Stored(), c.stored) << (c.options ? c.options : "null");
    }
}

TEST(GVMediaFile, OptionLookupsConvertTheStoredText)
{
    // Gives seven options: 1 is "2.5", 2 is "-3", 3 is "abc", 4 is "Option 7", 5 is "option 13", 6
    // is "Option 13" and 7 is "option 43". Option 8 and later have no text.
    OptionFile file("movie.mov", "1/2.5/2/-3/3/abc/4/Option 7/5/option 13/6/Option 13/7/option 43");
    float real = 0;
    unsigned long number = 0;
    EXPECT_TRUE(file.Option(Id(1), real));
    EXPECT_FLOAT_EQ(real, 2.5f);
    EXPECT_TRUE(file.Option(Id(1), number));
    // The text is "2.5"; as a whole number its fraction is dropped.
    EXPECT_EQ(number, 2u);
    EXPECT_TRUE(file.Option(Id(2), number));
    // A negative text is accepted and wraps as a signed value would: -3 becomes the largest
    // unsigned long minus 2.
    EXPECT_EQ(number, static_cast<unsigned long>(-3L));
    // Text that holds no number is refused and leaves the value alone.
    real = 9;
    // Both variables start at 9, a value the text cannot give, so a failed lookup that wrote to
    // them would be noticed.
    number = 9;
    EXPECT_FALSE(file.Option(Id(3), real));
    EXPECT_FALSE(file.Option(Id(3), number));
    EXPECT_EQ(real, 9.0f);
    EXPECT_EQ(number, 9u);
    EXPECT_FALSE(file.Option(Id(8), real));

    // Decimal points are read the same under a decimal-comma locale.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    // Where this locale is not installed, setlocale returns null and changes nothing, so the check
    // is skipped. The earlier name was copied into a string because a later setlocale call may
    // overwrite the buffer it came from.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
        EXPECT_TRUE(file.Option(Id(1), real));
        EXPECT_FLOAT_EQ(real, 2.5f);
        std::setlocale(LC_NUMERIC, previous.c_str());
    }

    OptionId named = Id(0);
    // Without a callback there are no names to compare with, so even the well-formed "Option 7"
    // finds no id.
    GVMediaPlugin::smLocalizationProc = nullptr;
    EXPECT_FALSE(file.Option(Id(4), named));

    std::vector<std::string> names;
    names.reserve(200);
    NoPlugin plugin;
    plugin.SetLocalizationProc(NameOption, &names);
    // Option 4 holds "Option 7", a name the callback gives only outside language 0, so the search
    // has to go on past the first language.
    EXPECT_TRUE(file.Option(Id(4), named));
    EXPECT_EQ(named, 7);
    EXPECT_FALSE(file.Option(Id(5), named));  // option 13 has no name in language 0
    EXPECT_TRUE(file.Option(Id(6), named));
    EXPECT_EQ(named, 13);
    // The callback would name 43 "option 43", but the search does not reach that id.
    EXPECT_FALSE(file.Option(Id(7), named));
    EXPECT_FALSE(file.Option(Id(9), named));
    // The callback outlives this plug-in because it is static, while the names it writes to are
    // local, so it must be cleared before the test returns.
    plugin.SetLocalizationProc(nullptr, nullptr);
}

TEST(GVMediaFile, StreamListsAndCurrentStreams)
{
    std::vector<std::string> log;
    GVMediaFile file("movie.mov", nullptr);
    EXPECT_TRUE(file.AllStreamsValid());
    // Index -1 stands for the current stream, and there is none yet. Other negative indexes, such
    // as -2 below, have no special meaning.
    EXPECT_EQ(file.VideoStream(-1), nullptr);
    EXPECT_EQ(file.AddVideoStream(new TestVideoStream(64, 32, 24, true, &log)), 0);
    EXPECT_EQ(file.AddVideoStream(new TestVideoStream(16, 8, 32, true, &log)), 1);
    EXPECT_EQ(file.AddAudioStream(new TestAudioStream(true, &log)), 0);
    // The refused stream takes no place in the list: the count stays at 2.
    EXPECT_EQ(file.AddVideoStream(new ForeignVideoStream), -1);
    EXPECT_EQ(file.NumVideoStreams(), 2);
    EXPECT_EQ(file.NumAudioStreams(), 1);
    EXPECT_TRUE(file.AllStreamsValid());
    EXPECT_EQ(file.VideoStream(-1), nullptr);
    EXPECT_EQ(file.VideoStream(2), nullptr);
    EXPECT_EQ(file.VideoStream(-2), nullptr);
    EXPECT_EQ(file.AudioStream(1), nullptr);

    file.SetCurrentVideoStream(0);
    file.SetCurrentAudioStream(0);
    EXPECT_EQ(file.VideoStream(-1), file.VideoStream(0));
    // Making a video stream current takes the output size and depth from its info, and a bitmap is
    // there at once.
    EXPECT_EQ(file.OutputWidth(), 64u);
    EXPECT_EQ(file.OutputHeight(), 32u);
    EXPECT_EQ(file.OutputDepth(), 24u);
    EXPECT_EQ(file.OutputFormat(), 0x101);
    ASSERT_NE(file.PixelData(), nullptr);

    // Sets a format other than the default, so that the switch to stream 1 can be seen to put
    // 0x101 back.
    file.SetPixelFormat(64, 32, 24, BMediaFile::eReadBGRA);
    file.SetCurrentVideoStream(1);
    EXPECT_EQ(file.OutputWidth(), 16u);
    EXPECT_EQ(file.OutputFormat(), 0x101);  // reset on every switch
    file.SetCurrentVideoStream(7);          // no such stream: only the old one is let go
    file.SetCurrentVideoStream(1);
    int context = 0;
    file.PrepareForRender(&context);
    // Traced: choosing video 0 and audio 0 connects both; choosing video 1 disconnects the old
    // stream and connects the new one; 7 only disconnects; choosing 1 again only connects.
    // Rendering then reaches audio first, with a null context, and video second, with the real
    // one.
    const std::vector<std::string> expected{"video connect",    "audio connect",     "video disconnect",
                                            "video connect",    "video disconnect",  "video connect",
                                            "audio render null", "video render"};
    EXPECT_EQ(log, expected);

    // The invalid stream is added but never made current; being in the list is enough to make the
    // file invalid.
    file.AddAudioStream(new TestAudioStream(false, &log));
    EXPECT_FALSE(file.AllStreamsValid());

    // Clearing drops the lists, the current streams and the bitmap, and a file without streams
    // counts as valid, as it did at the start.
    file.Clear();
    EXPECT_EQ(file.NumVideoStreams(), 0);
    EXPECT_EQ(file.VideoStream(-1), nullptr);
    EXPECT_EQ(file.AudioStream(-1), nullptr);
    EXPECT_EQ(file.PixelData(), nullptr);
    EXPECT_TRUE(file.AllStreamsValid());
}

TEST(GVMediaFile, OutputBitmapIsReallocatedOnlyForANewSize)
{
    GVMediaFile file(nullptr, nullptr);
    EXPECT_STREQ(file.FileName(), "");
    EXPECT_EQ(file.PixelData(), nullptr);
    file.SetPixelFormat(3, 2, 24, BMediaFile::eReadARGB);
    void* pixels = file.PixelData();
    ASSERT_NE(pixels, nullptr);
    // Three by two pixels at depth 24 would take 18 bytes if packed; this writes 24, so a smaller
    // bitmap would be overrun.
    std::memset(pixels, 0xAB, 3 * 2 * 4);  // always four bytes a pixel
    file.SetPixelFormat(3, 2, 24, BMediaFile::eReadBGRA);
    // Only the pixel order changed, so the same memory stays in use and pointers to it remain
    // good.
    EXPECT_EQ(file.PixelData(), pixels);
    EXPECT_EQ(file.OutputFormat(), BMediaFile::eReadBGRA);
    file.SetPixelFormat(3, 2, 32, BMediaFile::eReadBGRA);
    ASSERT_NE(file.PixelData(), nullptr);
    std::memset(file.PixelData(), 0xCD, 3 * 2 * 4);

    // Sizes from a damaged file: more than 2^31 - 1 bytes, or overflowing, give no bitmap.
    struct Case {
        unsigned long width, height;
        bool allocated;
    };
    // 0x10000 by 0x8000 at four bytes is 2^33 bytes, over the limit, while 0x7FFF by 0x4000 is
    // 2147418112, just under it. 2^62 by 4 wraps to 0 in 64 bits, so an unchecked product would
    // look like an empty picture, which does get a bitmap.
    const Case sizes[] = {
        {0x10000, 0x8000, false}, {0xFFFFFFFFFFFFFFFFul, 2, false}, {1ul << 62, 4, false},
        {0x7FFF, 0x4000, true},   {0, 5, true},
    };
    for (const Case& c : sizes) {
        file.SetPixelFormat(c.width, c.height, 32, BMediaFile::eReadARGB);
        EXPECT_EQ(file.PixelData() != nullptr, c.allocated) << c.width << "x" << c.height;
        // The size is kept even when no bitmap could be made, so a caller must test PixelData and
        // not rely on the width.
        EXPECT_EQ(file.OutputWidth(), c.width);
    }
    EXPECT_TRUE(file.DestroyBitmap());
    EXPECT_EQ(file.PixelData(), nullptr);
}

// A plain GVMediaFile reads and writes no media: these operations report failure, and reading
// samples returns a count of 0. It does accept a preset of either kind.
TEST(GVMediaFile, DefaultsOfTheSharedImplementation)
{
    GVMediaFile file("out.mov", nullptr);
    EXPECT_FALSE(file.AddAudioOutputStream(44100, 2, 16));
    EXPECT_FALSE(file.AddVideoOutputStream(8, 8, 32));
    EXPECT_FALSE(file.AddOutputStream(BMediaFile::eMediaVideo, nullptr));
    EXPECT_FALSE(file.GotoFrame(0));
    EXPECT_FALSE(file.CopyFrame());
    EXPECT_EQ(file.ReadAudioSamples(0, 10, nullptr), 0);
    EXPECT_FALSE(file.BeginWriting());
    EXPECT_FALSE(file.WriteFrame(0, 1, nullptr));
    EXPECT_FALSE(file.WriteSound(0, 1, nullptr, 0));
    EXPECT_FALSE(file.EndWriting());

    GVMediaPreset preset;
    ForeignPreset foreign;
    EXPECT_TRUE(file.SetPreset(&preset));
    EXPECT_TRUE(file.SetPreset(&foreign));

    // A preset keeps only a plug-in of ours.
    class ForeignPlugin : public BMediaPlugin {
    public:
        BMediaFile* OpenFile(const char*, E_OPENMODE, unsigned long, const char*) override { return nullptr; }
        unsigned long NumPresets() override { return 0; }
        BMediaPreset* Preset(unsigned long) override { return nullptr; }
        bool LoadPresetFile(const char*) override { return false; }
        void SetLocalizationProc(LocalizationProc, void*) override {}
    } other;
    NoPlugin ours;
    preset.SetPlugin(&ours);
    EXPECT_EQ(preset.Plugin(), &ours);
    // A plug-in of another kind does not leave the earlier one in place; it replaces it with null.
    preset.SetPlugin(&other);
    EXPECT_EQ(preset.Plugin(), nullptr);

    // Released through the interface pointer with Destroy, and no delete follows it.
    BMediaFile* made = new GVMediaFile("made.mov", "1/x");
    made->Destroy();
}
