/*
 * Checks how GVMediaPlugin loads preset files and how GVMediaPreset answers from the element tree
 * it holds. The tests take fixture files or write scratch files, load them through a small
 * plug-in, and read the presets back by index; others build a tree by hand with AddElement and
 * EndElement. The running system version is static state that decides which presets and elements
 * are kept, so the fixture saves it before each test and restores it afterwards. A load appends to
 * the plug-in's list, so tests that compare counts start with a fresh plug-in or count on from
 * what is there.
 */
#include "gvmediaplugin.h"
#include "gvmediapreset.h"
#include "gvmediapresetelement.h"
#include "gvmediafile.h"
#include "pf_error.h"
#include "pf_string.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Points into the source tree, so the tests do not depend on the folder they are started from.
std::string Fixture(const char* name)
{
    return std::string(ZAVO_SOURCE_DIR) + "/tests/fixtures/mediapresets/" + name;
}

// A bare file that shows the preset it was handed.
class PresetShowingFile : public GVMediaFile {
public:
    using GVMediaFile::GVMediaFile;
    using GVMediaFile::Preset;
};

// A plug-in that opens every path as a bare file; the preset tests need one.
class TestPlugin : public GVMediaPlugin {
public:
    BMediaFile* OpenFile(const char* path, E_OPENMODE, unsigned long, const char* options) override
    {
        // The count shows that a preset's OpenFile really came through this plug-in. The new file
        // belongs to the caller, who ends it with Destroy.
        ++opened;
        return new PresetShowingFile(path, options);
    }
    int opened = 0;
};

// Every test says which system it runs on, and leaves the setting as it was.
class GVMediaPresetTest : public testing::Test {
protected:
    void SetUp() override { saved = GVMediaPlugin::RunningSystemVersion(); }
    // The test framework runs this even after a failed ASSERT has left the test body early, so a
    // version set there does not leak into the next test.
    void TearDown() override { GVMediaPlugin::SetRunningSystemVersion(saved); }

    // The process id keeps test processes that share the temporary folder apart, and the counter
    // keeps the files of one test apart.
    std::string WriteScratch(const std::string& contents)
    {
        const std::string path = testing::TempDir() + "gvpreset-" + std::to_string(getpid()) + "-" +
                                 std::to_string(++scratchCount) + ".xml";
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the path is handed to a loader. Binary mode keeps the bytes exactly as given,
        // which the encoding and chunk size tests need.
        std::ofstream(path, std::ios::binary) << contents;
        scratch.push_back(path);
        return path;
    }
    // Also removes the FIFO, which a test adds to the list by hand.
    ~GVMediaPresetTest() override
    {
        for (const std::string& path : scratch)
            std::remove(path.c_str());
    }

    // Loads and returns what the plug-in printed on standard error.
    std::string Load(TestPlugin& plugin, const std::string& path, bool* loaded, PF_Error** error = nullptr)
    {
        // Only one capture of standard error can be active at a time, so each one is ended here
        // before the next load starts.
        testing::internal::CaptureStderr();
        *loaded = plugin.LoadPresetFile(path.c_str(), error);
        return testing::internal::GetCapturedStderr();
    }

    GVMediaPlugin::SystemVersion saved{};
    std::vector<std::string> scratch;
    int scratchCount = 0;
};

// Gives null for an index past the end as well as for a preset of another class. Callers use the
// result unchecked, so they test the number of presets first.
GVMediaPreset* PresetAt(GVMediaPlugin& plugin, unsigned long index)
{
    return dynamic_cast<GVMediaPreset*>(plugin.Preset(index));
}

}  // namespace

TEST_F(GVMediaPresetTest, LoadsPresetsWithTheirSettings)
{
    TestPlugin plugin;
    bool loaded = false;
    EXPECT_EQ(Load(plugin, Fixture("presets.xml"), &loaded), "");
    ASSERT_TRUE(loaded);
    ASSERT_EQ(plugin.NumPresets(), 2u);
    // The count itself is the first index out of range, and it gives null instead of failing.
    EXPECT_EQ(plugin.Preset(2), nullptr);

    GVMediaPreset* hd = PresetAt(plugin, 0);
    EXPECT_STREQ(hd->Name(), "HD 720p");
    EXPECT_EQ(hd->FileName(), Fixture("presets.xml"));
    EXPECT_EQ(hd->Plugin(), &plugin);
    unsigned long bitrate = 0;
    EXPECT_TRUE(hd->GetVideoBitrate(&bitrate));
    EXPECT_EQ(bitrate, 5000000u);
    EXPECT_TRUE(hd->GetAudioBitrate(&bitrate));
    EXPECT_EQ(bitrate, 128000u);
    double rate = 0;
    EXPECT_TRUE(hd->GetVideoFramerate(&rate));
    EXPECT_DOUBLE_EQ(rate, 29.97);
    unsigned long width = 0, height = 0;
    EXPECT_TRUE(hd->GetVideoSize(&width, &height));
    EXPECT_EQ(width, 1280u);
    EXPECT_EQ(height, 720u);

    // The attribute is written "NAME" and the entity is decoded.
    GVMediaPreset* small = PresetAt(plugin, 1);
    EXPECT_STREQ(small->Name(), "Small & quick");
    // The variable still holds 128000 from the first preset; a bitrate that is not there must
    // overwrite it with 0.
    EXPECT_FALSE(small->GetAudioBitrate(&bitrate));
    EXPECT_EQ(bitrate, 0u);

    // A second file appends after the first.
    EXPECT_TRUE(plugin.LoadPresetFile(Fixture("presets.xml").c_str()));
    // Loading the same file again does not replace or merge anything: 2 presets and 2 more make 4.
    EXPECT_EQ(plugin.NumPresets(), 4u);
}

TEST_F(GVMediaPresetTest, UnknownElementsAndAttributesStayReadable)
{
    TestPlugin plugin;
    bool loaded = false;
    EXPECT_EQ(Load(plugin, Fixture("unknown-keys.xml"), &loaded), "");
    ASSERT_TRUE(loaded);
    ASSERT_EQ(plugin.NumPresets(), 1u);
    GVMediaPreset* web = PresetAt(plugin, 0);
    // The element that ended before the preset began became the tree's root.
    EXPECT_STREQ(web->FindElement("MediaPreset")->Name(), "Comment");
    EXPECT_STREQ(web->Attribute("author"), "someone");
    EXPECT_STREQ(web->Name(), "");
    EXPECT_EQ(web->FindElement("MediaPreset/video"), nullptr);

    // Values that do not follow the formats read as nothing.
    unsigned long bitrate = 1;
    double rate = 1;
    unsigned long width = 1, height = 1;
    // The variables start at 1, so the zeros checked below prove that a failed read writes them.
    EXPECT_FALSE(web->GetVideoBitrate(&bitrate));
    EXPECT_FALSE(web->GetVideoFramerate(&rate));
    EXPECT_FALSE(web->GetVideoSize(&width, &height));
    EXPECT_EQ(bitrate, 0u);
    EXPECT_EQ(rate, 0.0);
    EXPECT_EQ(width, 0u);
    EXPECT_EQ(height, 0u);
}

TEST_F(GVMediaPresetTest, ElementsAndAttributesOfAPresetTree)
{
    GVMediaPreset preset;
    // An element stays open, and is the parent of the next one added, until EndElement closes it.
    // Closing "video" before adding "filter" makes the two siblings, which the count of 2 children
    // relies on.
    GVMediaPresetElement* root = preset.AddElement("MediaPreset");
    root->AddAttribute("name", "first");
    // Attribute names match without regard to case, so this one is stored but hidden behind the
    // first.
    root->AddAttribute("Name", "second");
    GVMediaPresetElement* video = preset.AddElement("video");
    video->AddAttribute("tuning", "film");
    preset.EndElement("video");
    preset.AddElement("filter");
    preset.EndElement("filter");
    preset.EndElement("MediaPreset");

    EXPECT_STREQ(preset.Name(), "first");
    // Even a read by index goes through the name: index 1 is "Name", whose first match is "first",
    // so "second" cannot be reached.
    EXPECT_STREQ(root->AttributeValue(1), "first");  // the first attribute of that name
    EXPECT_STREQ(root->AttributeName(1), "Name");
    EXPECT_STREQ(root->AttributeName(2), "");
    EXPECT_STREQ(root->Attribute(""), "");
    EXPECT_STREQ(root->Attribute(nullptr), "");
    EXPECT_STREQ(root->Attribute("nam"), "");
    EXPECT_EQ(root->NumChildren(), 2u);
    EXPECT_EQ(root->Child(2), nullptr);
    EXPECT_EQ(video->Parent(), root);

    // Any first name stands for the root; the later names are exact.
    EXPECT_EQ(preset.FindElement("Anything/video"), video);
    EXPECT_EQ(preset.FindElement("MediaPreset/Video"), nullptr);
    // The slash at the end adds an empty last name, and no child is called that.
    EXPECT_EQ(preset.FindElement("MediaPreset/video/"), nullptr);
    EXPECT_EQ(preset.FindElement(nullptr), nullptr);
    // Attribute names ignore case, unlike the element names in a path.
    EXPECT_STREQ(preset.VideoAttribute("TUNING"), "film");
    EXPECT_STREQ(preset.AudioAttribute("bitrate"), "");

    // A copy shares the elements but not the options.
    preset.AddOption(new BMediaPresetOption);
    const GVMediaPreset copy(preset);
    EXPECT_EQ(preset.NumOptions(), 1u);
    EXPECT_NE(preset.Option(0), nullptr);
    EXPECT_EQ(preset.Option(1), nullptr);
    EXPECT_EQ(const_cast<GVMediaPreset&>(copy).NumOptions(), 0u);
    EXPECT_EQ(const_cast<GVMediaPreset&>(copy).FindElement("x/video"), video);

    root->RemoveChild(0);
    EXPECT_EQ(preset.FindElement("x/video"), nullptr);
    // Removing a child closes the gap, so "filter" moves from index 1 to index 0.
    EXPECT_STREQ(root->Child(0)->Name(), "filter");
    preset.Clear();
    // Any single name found the root before; now there is no root left to find.
    EXPECT_EQ(preset.FindElement("MediaPreset"), nullptr);
    EXPECT_STREQ(preset.Name(), "");
}

TEST_F(GVMediaPresetTest, BitratesFrameRatesAndSizes)
{
    struct Case {
        const char* bitrate;
        unsigned long expected;
    };
    // The suffix multiplies by 1000 and must follow the digits directly, in lower case: "5000kbps"
    // is 5000000. 18446744073709552 times 1000 is just over the largest 64-bit value and would
    // wrap to 384, so it is refused.
    const Case bitrates[] = {
        {"5000000", 5000000}, {"5000kbps", 5000000}, {"5000 kbps", 0}, {"5000KBPS", 0}, {"kbps", 0},
        {"", 0},              {"0", 0},              {"12x", 0},       {"18446744073709552kbps", 0},
        {"-1", 0},            {"-5kbps", 0},
    };
    GVMediaPreset preset;
    for (const Case& c : bitrates) {
        unsigned long bitrate = 7;
        // Zero is not a usable bitrate, so an expected value of 0 also stands for an expected
        // failure. The variable starts at 7 to show that failure writes 0.
        EXPECT_EQ(preset.BitrateFromString(GVString(c.bitrate), &bitrate), c.expected != 0) << c.bitrate;
        EXPECT_EQ(bitrate, c.expected) << c.bitrate;
    }

    struct VideoCase {
        const char* framerate;
        double rate;
        const char* size;
        bool sized;
        unsigned long width, height;
    };
    // A size needs two positive numbers with a lower-case x between them. "0x720" is well formed,
    // so its height is still handed back though the call fails. "-18446744073709551615" would wrap
    // to 1 if a sign were let through, and 18446744073709551616 is one more than 64 bits hold.
    const VideoCase videos[] = {
        {"29.97", 29.97, "1280x720", true, 1280, 720},
        {"30fps", 0, "1280X720", false, 0, 0},
        {"", 0, "1280x", false, 0, 0},
        {"0", 0, "0x720", false, 0, 720},
        {"nan", 0, "-1x-1", false, 0, 0},
        {"inf", 0, "1280x-720", false, 0, 0},
        {"-30", 0, "-18446744073709551615x1", false, 0, 0},
        {"1e400", 0, "18446744073709551616x720", false, 0, 0},
        {"60", 60, "18446744073709551615x1", true, 18446744073709551615ul, 1},
    };
    for (const VideoCase& c : videos) {
        GVMediaPreset video;
        video.AddElement("MediaPreset");
        // Neither element is closed here; the preset can be read while they are still open.
        video.AddElement("video")->AddAttribute("framerate", c.framerate);
        // Finds the element just added, so both attributes sit on the same video.
        video.FindElement("MediaPreset/video")->AddAttribute("size", c.size);
        double rate = 5;
        EXPECT_EQ(video.GetVideoFramerate(&rate), c.rate != 0) << c.framerate;
        EXPECT_DOUBLE_EQ(rate, c.rate) << c.framerate;
        unsigned long width = 5, height = 5;
        EXPECT_EQ(video.GetVideoSize(&width, &height), c.sized) << c.size;
        EXPECT_EQ(width, c.width) << c.size;
        EXPECT_EQ(height, c.height) << c.size;
    }
}

TEST_F(GVMediaPresetTest, VersionRequirementsFilterPresetsAndElements)
{
    struct Case {
        GVMediaPlugin::SystemVersion system;
        bool needs1013Accepted;
    };
    // The major number decides first: 11.0 meets a need for 10.13 although its minor number is
    // lower, and 9.99 does not although its minor number is higher.
    const Case systems[] = {{{10, 12}, false}, {{10, 13}, true}, {{11, 0}, true}, {{9, 99}, false}};
    for (const Case& c : systems) {
        // The version is set before the load, and each system gets its own plug-in, because a
        // second load would append to the presets of the first.
        GVMediaPlugin::SetRunningSystemVersion(c.system);
        TestPlugin plugin;
        ASSERT_TRUE(plugin.LoadPresetFile(Fixture("version-gates.xml").c_str()));
        std::vector<std::string> names;
        for (unsigned long i = 0; i < plugin.NumPresets(); ++i)
            names.emplace_back(plugin.Preset(i)->Name());
        std::vector<std::string> expected{"Three-part version", "Two videos"};
        // Presets keep the order of the file, so the optional one belongs at the front.
        if (c.needs1013Accepted)
            expected.insert(expected.begin(), "Needs 10.13");
        EXPECT_EQ(names, expected) << c.system.fMajor << "." << c.system.fMinor;
        // The video this system cannot use was taken out; the other one is read.
        GVMediaPreset* twoVideos = PresetAt(plugin, plugin.NumPresets() - 1);
        unsigned long width = 0, height = 0;
        EXPECT_TRUE(twoVideos->GetVideoSize(&width, &height));
        EXPECT_EQ(width, 1920u);
        // One child left shows that the unusable video was removed from the tree and not merely
        // passed over when the size was read.
        EXPECT_EQ(twoVideos->FindElement("MediaPreset")->NumChildren(), 1u);
    }

    // By default every preset is accepted.
    GVMediaPlugin::SetRunningSystemVersion(saved);
    TestPlugin plugin;
    ASSERT_TRUE(plugin.LoadPresetFile(Fixture("version-gates.xml").c_str()));
    // One preset more than the newest system in the table above gets.
    EXPECT_EQ(plugin.NumPresets(), 4u);
}

TEST_F(GVMediaPresetTest, AFileWithoutUsablePresetsAddsNothing)
{
    // Version 1.0 is below the 2.0 that the only preset asks for, so a well-formed file ends up
    // with nothing to add. That counts as a failed load but prints no message.
    GVMediaPlugin::SetRunningSystemVersion({1, 0});
    TestPlugin plugin;
    const std::string onlyNew = WriteScratch(
        "<MediaPreset name=\"new\" requiredosversion=\"2.0\"><video size=\"1x1\"/></MediaPreset>");
    // Starts as true, so the false checked below must come from the load.
    bool loaded = true;
    EXPECT_EQ(Load(plugin, onlyNew, &loaded), "");
    EXPECT_FALSE(loaded);
    const std::string noPresets = WriteScratch("<Presets><Other/></Presets>");
    EXPECT_FALSE(plugin.LoadPresetFile(noPresets.c_str()));
    EXPECT_FALSE(plugin.LoadPresetFile(nullptr));
    EXPECT_FALSE(plugin.LoadPresetFile((testing::TempDir() + "no-such-preset-file.xml").c_str()));
    // A folder or a FIFO is no preset file: neither is read, and the FIFO does
    // not wait for a writer.
    const std::string fifo = testing::TempDir() + "gvpreset-fifo-" + std::to_string(getpid()) + ".xml";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Put on the list so that the fixture's destructor removes it.
    scratch.push_back(fifo);
    // Opening a FIFO for reading normally blocks until a writer appears, so a loader that did that
    // would hang the test here instead of failing it.
    for (const std::string& path : {fifo, testing::TempDir()}) {
        EXPECT_EQ(Load(plugin, path, &loaded), "") << path;
        EXPECT_FALSE(loaded) << path;
    }
    EXPECT_EQ(plugin.NumPresets(), 0u);
}

TEST_F(GVMediaPresetTest, MalformedFilesAreReportedAndAddNothing)
{
    TestPlugin plugin;
    // Two presets are loaded first, so the count at the end shows that failed loads neither add to
    // the list nor take from it.
    ASSERT_TRUE(plugin.LoadPresetFile(Fixture("presets.xml").c_str()));

    struct Case {
        std::string path;
        std::string message;
    };
    const Case cases[] = {
        {Fixture("malformed.xml"), "mismatched tag at line 8"},
        {WriteScratch(""), "no element found at line 1"},
        {WriteScratch("<MediaPreset name=\"cut\">\n<video size=\"1x1\"/>\n"), "no element found at line 3"},
        {WriteScratch("<MediaPreset>\n\x01\xFF\xFE garbage</MediaPreset>"), "not well-formed"},
        {WriteScratch("<Presets/><MediaPreset name=\"second root\"/>"), "junk after document element at line 1"},
        {WriteScratch("<?xml version=\"1.0\" encoding=\"x-no-such\"?><MediaPreset name=\"x\"/>"),
         "unknown encoding"},
        // Entities that double at every level would fill memory; the parser stops them.
        {WriteScratch("<!DOCTYPE p [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                      "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
                      "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\"><!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">"
                      "<!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\"><!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\">]>"
                      "<MediaPreset name=\"&h;\">&h;</MediaPreset>"),
         "amplification"},
    };
    for (const Case& c : cases) {
        PF_Error* error = nullptr;
        bool loaded = true;
        const std::string printed = Load(plugin, c.path, &loaded, &error);
        EXPECT_FALSE(loaded) << c.message;
        EXPECT_NE(printed.find(c.message), std::string::npos) << printed;
        ASSERT_NE(error, nullptr) << c.message;
        // The caller owns the error. Taking it over right after the null check frees it however
        // the later checks turn out.
        std::unique_ptr<PF_Error> owned(error);
        // What is printed is exactly the reason and a line break, with nothing before it.
        EXPECT_EQ(printed, std::string(error->Reason().Buffer()) + "\n");
        EXPECT_STREQ(error->Domain().Buffer(), "MediaPluginErrorDomain");
    }
    EXPECT_EQ(plugin.NumPresets(), 2u);
}

namespace {

// Latin-1 text as UTF-16 with its byte order mark.
std::string Utf16LittleEndian(const std::string& latin1)
{
    std::string bytes = "\xFF\xFE";
    // Latin-1 codes equal the first 256 Unicode code points, so each byte followed by a zero byte
    // is one little-endian unit: E9 becomes E9 00.
    for (const char c : latin1)
        bytes += std::string{c, '\0'};
    return bytes;
}

}  // namespace

TEST_F(GVMediaPresetTest, NamesAreReadInTheEncodingTheFileDeclares)
{
    struct Case {
        std::string bytes;
    };
    // The same name in three forms: a declared encoding, a byte order mark, and neither, which XML
    // takes as UTF-8. All must come back as UTF-8, where E9 becomes the two bytes C3 A9.
    const Case cases[] = {
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><MediaPreset name=\"Caf\xE9\"/>"},
        {Utf16LittleEndian("<MediaPreset name=\"Caf\xE9\"/>")},
        {"<MediaPreset name=\"Caf\xC3\xA9\"/>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        TestPlugin plugin;
        ASSERT_TRUE(plugin.LoadPresetFile(WriteScratch(c.bytes).c_str()));
        EXPECT_STREQ(plugin.Preset(0)->Name(), "Caf\xC3\xA9");
    }
}

TEST_F(GVMediaPresetTest, LargeAndDeepFilesLoadWithoutCrashing)
{
    // A file of exactly two chunks ends with an empty final chunk.
    std::string preset = "<MediaPreset name=\"padded\"><video size=\"2x2\"/></MediaPreset>";
    // The 20 is the wrapper: 9 characters for the opening tag and 11 for the closing tag with its
    // line break. The spaces fill the rest up to 2048 and lie outside the preset.
    std::string padded = "<Presets>" + preset + std::string(2048 - 20 - preset.size(), ' ') + "</Presets>\n";
    ASSERT_EQ(padded.size(), 2048u);
    TestPlugin plugin;
    EXPECT_TRUE(plugin.LoadPresetFile(WriteScratch(padded).c_str()));

    // Deep nesting is checked and released without recursion.
    const int depth = 200000;
    // With 200000 levels, code that called itself once for each level could run out of stack, both
    // while loading and when the plug-in releases the tree.
    std::string deep = "<MediaPreset name=\"deep\">";
    for (int i = 0; i < depth; ++i)
        deep += "<a>";
    for (int i = 0; i < depth; ++i)
        deep += "</a>";
    deep += "</MediaPreset>";
    EXPECT_TRUE(plugin.LoadPresetFile(WriteScratch(deep).c_str()));
    // Index 1, because the padded preset loaded before it holds index 0.
    EXPECT_STREQ(plugin.Preset(1)->Name(), "deep");
}

TEST_F(GVMediaPresetTest, OpenFileGoesThroughThePlugin)
{
    TestPlugin plugin;
    ASSERT_TRUE(plugin.LoadPresetFile(Fixture("presets.xml").c_str()));
    BMediaPreset* preset = plugin.Preset(0);
    BMediaFile* file = preset->OpenFile("movie.mov", BMediaPlugin::eOpenRead, 0, "3/640");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(plugin.opened, 1);
    EXPECT_STREQ(file->FileName(), "movie.mov");
    file->Destroy();

    GVMediaPreset loose;
    // A preset without a plug-in has nothing to open files with, so it returns null.
    EXPECT_EQ(loose.OpenFile("movie.mov", BMediaPlugin::eOpenRead, 0, nullptr), nullptr);
    loose.SetPlugin(&plugin);
    EXPECT_EQ(loose.Plugin(), &plugin);
}

TEST_F(GVMediaPresetTest, PresetsStayWhereTheyAreWhenMoreFilesLoad)
{
    TestPlugin plugin;
    ASSERT_TRUE(plugin.LoadPresetFile(Fixture("presets.xml").c_str()));
    BMediaPreset* first = plugin.Preset(0);
    BMediaFile* file = first->OpenFile("movie.mov", BMediaPlugin::eOpenRead, 0, nullptr);
    ASSERT_NE(file, nullptr);
    // The open file keeps its preset while the plug-in's list grows.
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(plugin.LoadPresetFile(Fixture("presets.xml").c_str()));
    // Eight loads add 16 presets to the first 2. If the list held the presets themselves in one
    // block, growing it would move them and leave the pointer in the open file dangling.
    ASSERT_EQ(plugin.Preset(0), first);
    // The cast holds because TestPlugin's OpenFile creates this very class.
    ASSERT_EQ(static_cast<PresetShowingFile*>(file)->Preset(), first);
    EXPECT_STREQ(static_cast<PresetShowingFile*>(file)->Preset()->Name(), "HD 720p");
    // Ended while the plug-in that holds its preset still exists.
    file->Destroy();
}
