// The sound of the HTML5 export: which members name which files, the files as
// FFmpeg's tools and Python's wave module read them, the looped background
// sound's one cycle key, and the members left out when files are not written.
#include "zavodoc.h"

#include "exporttestsupport.h"
#include "filesizelimit.h"
#include "grouplayer.h"
#include "soundtracktestsupport.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>

namespace {

using namespace soundtrack_test;

// The sound members of the document's JSON (as Python's json re-wrote it):
// name to value, a file path or "true".
std::map<std::string, std::string> SoundMembers(const std::string& json)
{
    std::map<std::string, std::string> members;
    static const std::regex member("\"((soundtrack|backgroundAudio)[A-Za-z0-9_]*)\": (\"([^\"]*)\"|true)");
    for (std::sregex_iterator i(json.begin(), json.end(), member), end; i != end; ++i)
        members[(*i)[1]] = (*i)[4].matched ? (*i)[4].str() : "true";
    return members;
}

// Exports beside a script in the folder "site".
std::string ExportWithSound(ZavoDoc& doc, const TempFolder& folder)
{
    std::filesystem::create_directories(folder.Path("site"));
    PF_Message options;
    options.Set("htmlFolderPath", folder.Path("site").c_str());
    return ExportText(doc, ET_HTML5, &options);
}

const std::map<std::string, std::string> kAllFiles(const char* prefix, const char* file)
{
    const std::string p = prefix, f = std::string("audio/") + file;
    return {{p, "true"},
            {p + "_mp4", f + ".mp4"},
            {p + "_ogg", f + ".ogg"},
            {p + "_wav_hi", f + "_hi.wav"},
            {p + "_wav_lo", f + "_lo.wav"}};
}

}  // namespace

// Sound inside a group goes to the soundtrack, top-level sound to the
// background; every file named is there and is what its name says.
TEST(DocumentExportHTML5Sound, BothPassesWriteAndNameTheirFiles)
{
    TempFolder folder;
    const std::string tone = MakeSound(folder.Path("tone.wav"), 44100, 1, 1.0, {"sine", "1000", "0.5"});
    ZavoDoc doc;
    doc.SetEndFrame(24);
    AddSound(doc, tone, "Background");
    auto* group = new GroupLayer;
    doc.AddLayer(group);
    auto* inner = new AudioLayer;
    ASSERT_EQ(inner->SetAudioFile(tone.c_str(), false, true, nullptr), 0);
    group->AddLayer(inner);

    const std::string json = EmbeddedJSON(folder, ExportWithSound(doc, folder));
    ASSERT_EQ(json.find("FAILED"), std::string::npos) << json;
    std::map<std::string, std::string> expected = kAllFiles("soundtrack", "soundtrack");
    expected.merge(std::map<std::string, std::string>(kAllFiles("backgroundAudio", "backgroundaudio")));
    EXPECT_EQ(SoundMembers(json), expected) << json;
    EXPECT_EQ(doc.fAudioGatherMode, 0);

    const std::string audio = folder.Path("site/audio/");
    EXPECT_EQ(ReadSound(audio + "soundtrack_lo.wav", 0, 1).rate, 11025);
    const SoundFacts hi = ReadSound(audio + "backgroundaudio_hi.wav", 0, 44100);
    EXPECT_EQ(hi.rate, 44100);
    EXPECT_EQ(hi.channels, 2);
    EXPECT_NEAR(hi.rms[0], 0.5 / std::sqrt(2.0), 0.01);  // the tone's level
    EXPECT_EQ(Probe(audio + "soundtrack.mp4", "codec_name"), "aac");
    EXPECT_EQ(Probe(audio + "backgroundaudio.ogg", "codec_name"), "vorbis");
}

// Only top-level sound: no soundtrack member at all. No sound: no member.
TEST(DocumentExportHTML5Sound, MembersOnlyForFilesWritten)
{
    TempFolder folder;
    const std::string tone = MakeSound(folder.Path("tone.wav"), 22050, 2, 0.5, {"sine", "440", "0.3"});
    ZavoDoc doc;
    doc.SetEndFrame(12);
    doc.AddLayer(new PieceLayer("scene", {ET_HTML5}));
    doc.AddLayer(new PieceLayer("more", {ET_HTML5}));
    std::string json = EmbeddedJSON(folder, ExportWithSound(doc, folder));
    EXPECT_TRUE(SoundMembers(json).empty()) << json;

    AddSound(doc, tone);
    json = EmbeddedJSON(folder, ExportWithSound(doc, folder));
    EXPECT_EQ(SoundMembers(json), kAllFiles("backgroundAudio", "backgroundaudio")) << json;
    EXPECT_FALSE(std::filesystem::exists(folder.Path("site/audio/soundtrack_lo.wav")));
}

// The MP4 is named only when the converter wrote it: here a folder stands
// where it would go. A sound folder that cannot be made (a file holds its
// name) names no file and leaves that file alone.
TEST(DocumentExportHTML5Sound, FilesThatCannotBeWrittenAreNotNamed)
{
    TempFolder folder;
    const std::string tone = MakeSound(folder.Path("tone.wav"), 44100, 1, 0.5, {"sine", "500", "0.5"});
    ZavoDoc doc;
    doc.SetEndFrame(12);
    doc.AddLayer(new PieceLayer("scene", {ET_HTML5}));
    doc.AddLayer(new PieceLayer("more", {ET_HTML5}));
    AddSound(doc, tone);
    std::filesystem::create_directories(folder.Path("site/audio/backgroundaudio.mp4"));
    std::map<std::string, std::string> expected = kAllFiles("backgroundAudio", "backgroundaudio");
    expected.erase("backgroundAudio_mp4");
    EXPECT_EQ(SoundMembers(EmbeddedJSON(folder, ExportWithSound(doc, folder))), expected);

    std::filesystem::create_directories(folder.Path("blocked"));
    const std::string stray = folder.Write("blocked/audio", "not a folder");
    PF_Message options;
    options.Set("htmlFolderPath", folder.Path("blocked").c_str());
    const std::string json = EmbeddedJSON(folder, ExportText(doc, ET_HTML5, &options));
    ASSERT_EQ(json.find("FAILED"), std::string::npos) << json;
    EXPECT_TRUE(SoundMembers(json).empty()) << json;
    EXPECT_EQ(Contents(stray), "not a folder");
}

// A full disk: the mixes fail, their members are left out, and the sound
// files of an earlier export stay as they were.
TEST(DocumentExportHTML5Sound, AFullDiskKeepsEarlierFiles)
{
    TempFolder folder;
    const std::string tone = MakeSound(folder.Path("tone.wav"), 44100, 2, 1.0, {"sine", "300", "0.5"});
    ZavoDoc doc;
    doc.SetEndFrame(24);
    doc.AddLayer(new PieceLayer("scene", {ET_HTML5}));
    doc.AddLayer(new PieceLayer("more", {ET_HTML5}));
    AddSound(doc, tone);
    std::filesystem::create_directories(folder.Path("site/audio"));
    Write(folder.Path("site/audio/backgroundaudio_hi.wav"), "earlier");
    std::string script;
    {
        FileSizeLimit limit(4096);
        script = ExportWithSound(doc, folder);
    }
    const std::map<std::string, std::string> members = SoundMembers(EmbeddedJSON(folder, script));
    EXPECT_EQ(members.count("backgroundAudio_wav_hi"), 0u);
    EXPECT_EQ(members.count("backgroundAudio_mp4"), 0u);
    for (const auto& [name, value] : members)
        EXPECT_TRUE(value == "true" || std::filesystem::exists(folder.Path("site/" + value))) << name;
    EXPECT_EQ(Contents(folder.Path("site/audio/backgroundaudio_hi.wav")), "earlier");
}

// A scene plus one audio layer: the background is mixed over the layer's own
// length, and the layer keeps its own restart keys however often the document
// is exported: the export's loop key does not stay in it.
TEST(DocumentExportHTML5Sound, LoopedBackgroundKeepsTheLayersRestartKeys)
{
    TempFolder folder;
    const std::string tone = MakeSound(folder.Path("tone.wav"), 44100, 1, 1.5, {"sine", "250", "0.5"});
    ZavoDoc doc;
    doc.SetEndFrame(100);
    doc.AddLayer(new PieceLayer("scene", {ET_HTML5}));
    AudioLayer* sound = AddSound(doc, tone);
    const int d = sound->LayerDuration();
    ASSERT_GT(d, 0);
    AnimVal& jump = sound->fJumpToFrame;
    jump.SetValue(10, 3.0f);
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        const std::string json = EmbeddedJSON(folder, ExportWithSound(doc, folder));
        EXPECT_EQ(SoundMembers(json), kAllFiles("backgroundAudio", "backgroundaudio")) << json;
        ASSERT_EQ(jump.CountKeys(), 2);
        EXPECT_EQ(jump.GetKeyWhen(1), 10);
        EXPECT_FLOAT_EQ(jump.GetValue(10), 3.0f);
        for (int k = 0; k < jump.CountKeys(); ++k) {
            InterpSetting interp;
            jump.GetKeyInterpByID(k, interp);
            EXPECT_NE(interp.interpMode, INTERP_CYCLE);
        }
        EXPECT_FALSE(sound->fExportLoop);
        // Frames 1 to d + 1 and one more: the mixer's range.
        const long frames = std::lround(44100.0 * (d + 2) / 24.0);
        EXPECT_EQ(ReadSound(folder.Path("site/audio/backgroundaudio_hi.wav"), 0, 1).frames, frames);
    }
}
