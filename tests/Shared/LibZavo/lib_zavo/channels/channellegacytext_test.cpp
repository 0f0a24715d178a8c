// The legacy text block of every channel class: layout, versions, round trips
// through memory streams and disk files, and damaged input.
#include "animbool.h"
#include "animcolor.h"
#include "animstring.h"
#include "animval.h"
#include "animvec2.h"
#include "animvec3.h"
#include "channeltestsupport.h"
#include "pf_filestream.h"
#include "pf_memstream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>

namespace {

// The newest version of the legacy text. Some tests write older ones too, since the version
// decides which fields a key line has.
constexpr int kCurrentVersion = 56;

// The version has to be set before Save. Text from a memory stream differs from file text: key
// lines carry the selection flags and empty actions are kept.
std::string SaveToMemory(AnimChannel& ch, int version, bool withActions = true, bool actionsOnly = false)
{
    PF_MemStream stream;
    stream.OpenWrite(256);
    stream.fVersion = version;
    ch.Save(&stream, withActions, actionsOnly);
    return std::string(stream.Data(), stream.FileSize());
}

// The stream reads the caller's text, which stays alive for the whole call. The error is copied
// out because it belongs to the stream, which ends with this function.
bool LoadFromMemory(AnimChannel& ch, const std::string& text, int version, PF_String* error = nullptr,
                    bool actionsOnly = false)
{
    PF_MemStream stream;
    stream.OpenRead(text.data(), static_cast<int>(text.size()));
    stream.fVersion = version;
    const bool ok = ch.Load(&stream, true, actionsOnly);
    if (error)
        *error = stream.fError;
    return ok;
}

// A file in the test's temporary folder, removed at the end.
class TempFile {
public:
    TempFile()
    {
        // An unset and an empty TMPDIR are treated alike. Otherwise an empty one would put the
        // file in the root folder.
        const char* dir = std::getenv("TMPDIR");
        fPath = std::string(dir && *dir ? dir : "/tmp") + "/zavo_channel_XXXXXX";
        // mkstemp creates the file and writes the chosen name over the six X characters, so it
        // needs the string's own writable buffer. Just the name is wanted here, so the descriptor
        // is closed at once.
        const int fd = mkstemp(fPath.data());
        if (fd >= 0)
            close(fd);
    }
    ~TempFile() { std::remove(fPath.c_str()); }
    // A copy would hold the same path, and the first of the two to be destroyed would remove the
    // file from under the other.
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const char* Path() const { return fPath.c_str(); }

private:
    std::string fPath;
};

std::string SaveToDisk(AnimChannel& ch, int version, bool withActions = true)
{
    TempFile file;
    {
        // The inner scope ends the life of the stream before the file is opened for reading below.
        PF_FileStream stream;
        EXPECT_EQ(stream.Open(file.Path(), "w"), 0);
        stream.fVersion = version;
        ch.Save(&stream, withActions, false);
    }
    std::string text;
    // Read as binary, so the tests compare the exact bytes that were written.
    if (FILE* f = std::fopen(file.Path(), "rb")) {
        char buffer[4096];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            text.append(buffer, n);
        std::fclose(f);
    }
    return text;
}

bool LoadFromDisk(AnimChannel& ch, const std::string& text, int version, PF_String* error = nullptr)
{
    TempFile file;
    if (FILE* f = std::fopen(file.Path(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    // Declared after the temporary file and therefore destroyed before it, so the stream is gone
    // when the file is removed.
    PF_FileStream stream;
    EXPECT_EQ(stream.Open(file.Path(), "r"), 0);
    stream.fVersion = version;
    const bool ok = ch.Load(&stream, true, false);
    if (error)
        *error = stream.fError;
    return ok;
}

// Gives the frames in stored order, unsorted, so tests can tell whether loading put the keys in
// order.
std::vector<int> Frames(const AnimChannel& ch)
{
    std::vector<int> frames;
    for (int i = 0; i < ch.fNumKeys; ++i)
        frames.push_back(ch.fWhen[i]);
    return frames;
}

TEST(ChannelLegacyText, FloatChannelLayout)
{
    AnimVal ch;
    ch.SetValue(24, 2.5f);
    // A key line holds frame, mode, two values, interval, hold, stagger, tags and the channel's
    // value. In the second line that is 24, 1, 0.1 and 0.5, 1, 0, 0, 0 and 2.5.
    EXPECT_EQ(SaveToDisk(ch, kCurrentVersion), "[\n\tref false\n\tkeys 2\n\t\t0 1 0.1 0.5 1 0 0 0 0\n"
                                               "\t\t24 1 0.1 0.5 1 0 0 0 2.5\n]\n");
}

TEST(ChannelLegacyText, BezierVectorKeyLines)
{
    AnimVec2 ch;
    ch.SetValue(12, PF_Vector2(3.0f, 4.0f));
    ch.fInterp[1].interpMode = INTERP_BEZIER;
    ch.fInterp[1].flags = KEY_SELECTED;
    // Leaves the key at 12 alone. Its settings were changed above while it was still at index 1.
    ch.DeleteKeyByID(0);
    // A Bezier key has four more numbers per dimension after its two values: out angle, in angle,
    // out percentage and in percentage, here 0 0 0.25 0.25 twice. The memory form below has one
    // number more, the selection flag 1 in front of the vector 3 4.
    EXPECT_EQ(SaveToDisk(ch, kCurrentVersion),
              "[\n\tref false\n\tkeys 1\n\t\t12 9 0.1 0.5 0 0 0.25 0.25 0 0 0.25 0.25 1 0 0 0 3 4\n]\n");
    EXPECT_EQ(SaveToMemory(ch, kCurrentVersion),
              "[\n\tref false\n\tkeys 1\n\t\t12 9 0.1 0.5 0 0 0.25 0.25 0 0 0.25 0.25 1 0 0 0 1 3 4\n]\n");
}

TEST(ChannelLegacyText, LayoutDoesNotMatterToTheReader)
{
    AnimVal ch;
    // Everything on one line and without a ref line: the reader goes by tokens, not by line feeds
    // or tabs.
    ASSERT_TRUE(LoadFromDisk(ch, "[ keys 1 0 1 0.1 0.5 1 0 0 0 7 ]", kCurrentVersion));
    ASSERT_EQ(ch.fNumKeys, 1);
    EXPECT_EQ(ch.fWhen[0], 0);
    EXPECT_EQ(ch.fVals[0], 7.0f);
    EXPECT_EQ(ch.value, 7.0f);
    const InterpSetting& s = ch.fInterp[0];
    EXPECT_EQ(s.interpMode, INTERP_SMOOTH);
    EXPECT_FLOAT_EQ(s.val1, 0.1f);
    EXPECT_FLOAT_EQ(s.val2, 0.5f);
    EXPECT_EQ(s.interval, 1);
    EXPECT_EQ(s.hold, 0);
    EXPECT_FALSE(s.stagger);
    EXPECT_EQ(s.tags, 0);
}

TEST(ChannelLegacyText, BlocksWithoutKeysOrRef)
{
    AnimVal ch;
    ch.SetValue(5, 1.0f);
    ch.SetRefClean(true);
    // A block without keys resets the channel to the single key at 0, and one without a ref line
    // clears the clean mark.
    ASSERT_TRUE(LoadFromMemory(ch, "[\n]\n", kCurrentVersion));
    EXPECT_EQ(Frames(ch), std::vector<int>{0});
    EXPECT_FALSE(ch.fRefClean);

    AnimVal kept;
    kept.SetValue(5, 1.0f);
    // An actions-only load leaves the channel's own keys alone, so 5 is still there.
    ASSERT_TRUE(LoadFromMemory(kept, "[\n]\n", kCurrentVersion, nullptr, true));
    EXPECT_EQ(Frames(kept), (std::vector<int>{0, 5}));
}

TEST(ChannelLegacyText, UnknownKeywordNamesItsLine)
{
    std::string text;
    for (int i = 0; i < 11; ++i)
        text += "\n";
    text += "[ mute true ]";
    AnimVal ch;
    PF_String error;
    EXPECT_FALSE(LoadFromMemory(ch, text, kCurrentVersion, &error));
    EXPECT_EQ(error, "Unknown keyword: mute at line 12");
    EXPECT_EQ(ch.fNumKeys, 1);
}

TEST(ChannelLegacyText, OlderVersionsCarryFewerFields)
{
    struct Case {
        int version;
        const char* line;
        int interval, hold, tags;
        bool stagger;
    };
    // The last number of each line is the value 2. Version 34 has a hold before it, 36 has
    // interval, hold and tags, and 40 puts stagger between hold and tags. Fields the version lacks
    // get their defaults, such as an interval of 1.
    const Case cases[] = {
        {33, "5 1 0.1 0.5 2", 1, 0, 0, false},
        {34, "5 1 0.1 0.5 3 2", 1, 3, 0, false},
        {36, "5 1 0.1 0.5 4 3 6 2", 4, 3, 6, false},
        {40, "5 1 0.1 0.5 4 3 1 6 2", 4, 3, 6, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        AnimVal ch;
        ASSERT_TRUE(LoadFromDisk(ch, std::string("[ keys 1 ") + c.line + " ]", c.version));
        EXPECT_EQ(ch.fWhen[0], 5);
        EXPECT_EQ(ch.fVals[0], 2.0f);
        EXPECT_EQ(ch.fInterp[0].interval, c.interval);
        EXPECT_EQ(ch.fInterp[0].hold, c.hold);
        EXPECT_EQ(ch.fInterp[0].tags, c.tags);
        EXPECT_EQ(ch.fInterp[0].stagger, c.stagger);
    }
}

TEST(ChannelLegacyText, BezierHandlesFromVersion37)
{
    AnimVec3 ch;
    // Twelve handle numbers follow 0.1 0.5, four for each dimension. The third group is 0.9 1 0.11
    // 0.12, so the out angle is 0.9 and the in percentage 0.12.
    ASSERT_TRUE(LoadFromDisk(ch, "[ keys 1 0 9 0.1 0.5 0.1 0.2 0.3 0.4 0.5 0.6 0.7 0.8 0.9 1 0.11 0.12 1 0 0 1 2 3 ]",
                             37));
    EXPECT_FLOAT_EQ(ch.fInterp[0].bezierOutAngle[2], 0.9f);
    EXPECT_FLOAT_EQ(ch.fInterp[0].bezierInPercentage[2], 0.12f);
    EXPECT_EQ(ch.fVals[0].z, 3.0f);

    AnimVec3 old;
    // Mode 9 without handles, as version 36 has none. After 0.1 0.5 come interval, hold, tags and
    // the vector; reading handles here would use those up. The handles keep their defaults, angles
    // 0 and percentages 0.25.
    ASSERT_TRUE(LoadFromDisk(old, "[ keys 1 0 9 0.1 0.5 1 0 0 1 2 3 ]", 36));
    EXPECT_EQ(old.fInterp[0].bezierOutAngle[2], 0.0f);
    EXPECT_EQ(old.fInterp[0].bezierInPercentage[2], 0.25f);
    EXPECT_EQ(old.fVals[0].y, 2.0f);
}

// A damaged file's handles read back limited, so the motion stays a number.
TEST(ChannelLegacyText, DamagedBezierHandlesReadLimited)
{
    AnimVal ch;
    // The four handles 1e39 -40 1e39 -3 are out angle, in angle, out percentage and in percentage.
    // Angles stop at half pi with their sign kept. Percentages lose the sign and stop at 1, so -3
    // becomes 1.
    ASSERT_TRUE(LoadFromDisk(ch, "[ keys 2 0 9 0.1 0.5 1e39 -40 1e39 -3 1 0 0 0 0 10 0 0.1 0.5 1 0 0 0 1 ]", 56));
    EXPECT_EQ(ch.fInterp[0].bezierOutAngle[0], 1.5707964f);
    EXPECT_EQ(ch.fInterp[0].bezierInAngle[0], -1.5707964f);
    EXPECT_EQ(ch.fInterp[0].bezierOutPercentage[0], 1.0f);
    EXPECT_EQ(ch.fInterp[0].bezierInPercentage[0], 1.0f);
    EXPECT_TRUE(std::isfinite(ch.GetValue(5)));
}

TEST(ChannelLegacyText, OldCyclesCountTheirStartDifferently)
{
    struct Case {
        int version;
        float val1, val2, expect1, expect2;
    };
    // In version 15 a second value of 2 becomes 3 while the first stays 10. With -1 as the second
    // value it is the first that changes, from 10 to 9. From version 16 on both are taken as
    // written.
    const Case cases[] = {{15, 10, 2, 10, 3}, {15, 10, -1, 9, -1}, {16, 10, 2, 10, 2}};
    for (const Case& c : cases) {
        AnimVal ch;
        char text[128];
        std::snprintf(text, sizeof text, "[ keys 1 0 5 %g %g 0 ]", c.val1, c.val2);
        ASSERT_TRUE(LoadFromDisk(ch, text, c.version));
        EXPECT_EQ(ch.fInterp[0].val1, c.expect1);
        EXPECT_EQ(ch.fInterp[0].val2, c.expect2);
    }
}

TEST(ChannelLegacyText, MemoryStreamsCarrySelection)
{
    AnimVal ch;
    ch.SetValue(5, 1.0f);
    ch.SetKeySelected(5, true);
    AnimVal copy;
    ASSERT_TRUE(LoadFromMemory(copy, SaveToMemory(ch, kCurrentVersion), kCurrentVersion));
    EXPECT_TRUE(copy.IsKeySelected(5));
    EXPECT_FALSE(copy.IsKeySelected(0));

    // The same selected key sent through a file comes back unselected, because file lines have no
    // flags.
    AnimVal disk;
    ASSERT_TRUE(LoadFromDisk(disk, SaveToDisk(ch, kCurrentVersion), kCurrentVersion));
    EXPECT_FALSE(disk.IsKeySelected(5));

    // The flags must fit a byte: 300 is limited to 255 and -5 to 0, rather than wrapping round.
    for (auto [token, flags] : {std::pair{"300", 255}, std::pair{"-5", 0}}) {
        AnimVal clamped;
        ASSERT_TRUE(LoadFromMemory(clamped, std::string("[ keys 1 0 1 0.1 0.5 1 0 0 0 ") + token + " 4 ]",
                                   kCurrentVersion));
        EXPECT_EQ(clamped.fInterp[0].flags, flags);
    }
}

// Actions "A" (empty), "B" and "C", and pose keys at 10, 20, 30 naming A, B, C.
AnimVal WithThreeActions()
{
    AnimVal ch;
    for (const char* name : {"A", "B", "C"}) {
        // Naming a pose creates its action, so "A" exists although it gets no key. That is what
        // makes it empty.
        ch.SetActivePose(name);
        if (name[0] != 'A')
            ch.SetValue(4, 1.0f);
    }
    ch.SetActivePose(nullptr);
    for (int p = 0; p < 3; ++p) {
        ch.SetValue(10 * (p + 1), 1.0f);
        // A pose key names its action by index, so p is 0 for "A", 1 for "B" and 2 for "C".
        ch.SetKeyInterp(10 * (p + 1), INTERP_POSE, static_cast<float>(p), -1.0f);
    }
    return ch;
}

TEST(ChannelLegacyText, FilesLeaveOutEmptyActions)
{
    AnimVal ch = WithThreeActions();
    const std::string text = SaveToDisk(ch, kCurrentVersion);
    EXPECT_NE(text.find("\tactions 2\n\t\t\"B\"\n"), std::string::npos);
    EXPECT_NE(text.find("\t\t10 1 0 -1 "), std::string::npos);  // A is empty: a smooth key
    // Leaving out "A" moves "B" from 1 to 0 and "C" from 2 to 1, and the indices in the pose keys
    // move with them. Otherwise the loaded keys would play the wrong action.
    EXPECT_NE(text.find("\t\t20 6 0 -1 "), std::string::npos);
    EXPECT_NE(text.find("\t\t30 6 1 -1 "), std::string::npos);
    // Saving to a file also changes the live channel: its key for the empty action is now a smooth
    // one.
    EXPECT_EQ(ch.fInterp[1].interpMode, INTERP_SMOOTH);

    AnimVal loaded;
    ASSERT_TRUE(LoadFromDisk(loaded, text, kCurrentVersion));
    ASSERT_EQ(loaded.CountActions(), 2);
    EXPECT_EQ(loaded.ActionAt(1)->fName, "C");
    // Index 3 is the key at 30, after those at 0, 10 and 20. Its index 1 is "C" in the loaded
    // list.
    EXPECT_EQ(loaded.fInterp[3].val1, 1.0f);
}

TEST(ChannelLegacyText, MemoryStreamsKeepEveryAction)
{
    AnimVal ch = WithThreeActions();
    const std::string text = SaveToMemory(ch, kCurrentVersion);
    EXPECT_NE(text.find("\tactions 3\n"), std::string::npos);
    // No action is left out here, so the keys keep their mode and the indices 0 to 2.
    EXPECT_NE(text.find("\t\t10 6 0 -1 "), std::string::npos);
    EXPECT_NE(text.find("\t\t30 6 2 -1 "), std::string::npos);
    EXPECT_EQ(SaveToMemory(ch, kCurrentVersion, false).find("actions"), std::string::npos);

    AnimVal onlyEmpty;
    onlyEmpty.SetActivePose("A");
    onlyEmpty.SetActivePose(nullptr);
    // When all actions are empty the whole section goes, not just its entries.
    EXPECT_EQ(SaveToDisk(onlyEmpty, kCurrentVersion).find("actions"), std::string::npos);
    // Actions only: the same actions section with nothing before it.
    EXPECT_EQ(SaveToMemory(ch, kCurrentVersion, true, true), "[\n" + text.substr(text.find("\tactions")));
}

TEST(ChannelLegacyText, VersionsDecideRefAndStagger)
{
    AnimVal ch;
    // Makes the stagger column a 1, so it can be told from the zeros around it.
    ch.fInterp[0].stagger = true;
    struct Case {
        int version;
        bool ref;
        const char* key;
    };
    // Version 37 writes interval 1, hold 0, tags 0 and value 0, with no stagger. Version 46 has
    // the stagger column but no ref line yet, and 47 has both.
    const Case cases[] = {{37, false, "0 1 0.1 0.5 1 0 0 0\n"}, {46, false, "0 1 0.1 0.5 1 0 1 0 0\n"},
                          {47, true, "0 1 0.1 0.5 1 0 1 0 0\n"}, {56, true, "0 1 0.1 0.5 1 0 1 0 0\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        const std::string text = SaveToDisk(ch, c.version);
        EXPECT_EQ(text.find("ref") != std::string::npos, c.ref);
        EXPECT_NE(text.find(c.key), std::string::npos);
    }
}

// A copy made through a memory stream whose owner sets no version keeps the
// fields of the current version (stagger and the reference line).
TEST(ChannelLegacyText, MemoryStreamsStartAtTheCurrentVersion)
{
    AnimVal ch;
    ch.fInterp[0].stagger = true;
    PF_MemStream stream;
    EXPECT_EQ(stream.fVersion, kCurrentVersion);
    stream.OpenWrite(256);
    ch.Save(&stream, true, false);
    EXPECT_EQ(std::string(stream.Data(), stream.FileSize()), SaveToMemory(ch, kCurrentVersion));

    AnimVal copy;
    PF_MemStream reader;
    // Reads straight from the first stream's data, so that stream has to stay alive until the load
    // is done.
    reader.OpenRead(stream.Data(), stream.FileSize());
    ASSERT_TRUE(copy.Load(&reader, true, false));
    EXPECT_TRUE(copy.fInterp[0].stagger);
}

TEST(ChannelLegacyText, EveryVersionWrittenReadsBack)
{
    AnimVal ch;
    ch.SetValue(10, 4.0f);
    // Each field gets a value other than its default, so a field that a version doesn't carry can
    // be told from one that was read.
    InterpSetting s;
    ch.GetKeyInterp(10, s);
    s.interpMode = INTERP_BEZIER;
    s.bezierOutAngle[0] = 0.3f;
    s.hold = 2;
    s.interval = 3;
    s.tags = 5;
    s.stagger = true;
    ch.SetKeyInterp(10, s);
    for (int version = 1; version <= kCurrentVersion; ++version) {
        SCOPED_TRACE(version);
        for (bool disk : {true, false}) {
            AnimVal copy;
            const std::string text = disk ? SaveToDisk(ch, version) : SaveToMemory(ch, version);
            // Text is read with the version it was written for, since a key line doesn't say which
            // fields it has.
            ASSERT_TRUE(disk ? LoadFromDisk(copy, text, version) : LoadFromMemory(copy, text, version));
            ASSERT_EQ(Frames(copy), (std::vector<int>{0, 10}));
            EXPECT_EQ(copy.fVals[1], 4.0f);
            const InterpSetting& r = copy.fInterp[1];
            // The fields arrive one by one: hold with version 34, interval with 35, tags with 36,
            // handles with 37 and stagger with 40. Before that each reads back as its default.
            EXPECT_EQ(r.hold, version >= 34 ? 2 : 0);
            EXPECT_EQ(r.interval, version >= 35 ? 3 : 1);
            EXPECT_EQ(r.tags, version >= 36 ? 5 : 0);
            EXPECT_EQ(r.stagger, version >= 40);
            EXPECT_FLOAT_EQ(r.bezierOutAngle[0], version >= 37 ? 0.3f : 0.0f);
        }
    }
}

TEST(ChannelLegacyText, FilesSortKeysAndMemoryKeepsTheirOrder)
{
    // Values 1 and 3 are both for frame 10. A file read sorts the keys and lets the later one win,
    // so frame 10 ends with 3.
    const std::string text = "[ keys 3 10 1 0.1 0.5 1 0 0 0 1 0 1 0.1 0.5 1 0 0 0 2 10 1 0.1 0.5 1 0 0 0 3 ]";
    AnimVal disk;
    ASSERT_TRUE(LoadFromDisk(disk, text, kCurrentVersion));
    EXPECT_EQ(Frames(disk), (std::vector<int>{0, 10}));
    EXPECT_EQ(disk.fVals[1], 3.0f);

    // The same keys in memory form, with the flags as one more number before each value. Here the
    // order and the duplicate are kept.
    std::string memoryText = "[ keys 3 ";
    for (const char* key : {"10 1 0.1 0.5 1 0 0 0 0 1 ", "0 1 0.1 0.5 1 0 0 0 0 2 ", "10 1 0.1 0.5 1 0 0 0 0 3 "})
        memoryText += key;
    memoryText += "]";
    AnimVal memory;
    ASSERT_TRUE(LoadFromMemory(memory, memoryText, kCurrentVersion));
    EXPECT_EQ(Frames(memory), (std::vector<int>{10, 0, 10}));
    for (int f = -5; f < 30; ++f)
        memory.GetValue(f);  // keys out of order still evaluate and end
}

TEST(ChannelLegacyText, LoadingDropsActionsAndTheActiveAction)
{
    AnimVal ch;
    ch.SetActivePose("a");
    ch.SetActivePose("b");
    ASSERT_TRUE(LoadFromMemory(ch, "[ keys 1 0 1 0.1 0.5 1 0 0 0 0 3 ]", kCurrentVersion));
    EXPECT_EQ(ch.CountActions(), 0);
    // The active action was one of those dropped, so a pointer left in place would refer to a
    // deleted object.
    EXPECT_EQ(ch.fActiveAction, nullptr);
}

TEST(ChannelLegacyText, TextsWithQuotesAndBackslashes)
{
    AnimString ch;
    ch.SetValue(0, "");
    // Quotes and backslashes must be escaped in the text, or the reader would take the inner quote
    // for the end of the string.
    ch.SetValue(5, "say \"hi\" \\ back");
    AnimString copy;
    ASSERT_TRUE(LoadFromMemory(copy, SaveToMemory(ch, kCurrentVersion), kCurrentVersion));
    EXPECT_STREQ(copy.GetValue(0), "");
    EXPECT_STREQ(copy.GetValue(5), "say \"hi\" \\ back");
    // An empty text is still written as a pair of quotes, after the flags 0. Left out, the next
    // token would be read as the value.
    EXPECT_NE(SaveToMemory(ch, kCurrentVersion).find("0 \"\"\n"), std::string::npos);
}

// Comparing the text of a second save covers all fields that the form carries, without naming them
// for each class. The disk and memory forms are checked separately because their key lines differ.
template <class C>
void ExpectRoundTrip(C& ch)
{
    for (bool disk : {true, false}) {
        SCOPED_TRACE(disk ? "disk" : "memory");
        C copy;
        const std::string text = disk ? SaveToDisk(ch, kCurrentVersion) : SaveToMemory(ch, kCurrentVersion);
        ASSERT_TRUE(disk ? LoadFromDisk(copy, text, kCurrentVersion) : LoadFromMemory(copy, text, kCurrentVersion));
        EXPECT_EQ(disk ? SaveToDisk(copy, kCurrentVersion) : SaveToMemory(copy, kCurrentVersion), text);
        EXPECT_EQ(copy.CountActions(), ch.CountActions());
    }
}

TEST(ChannelLegacyText, EveryClassRoundTrips)
{
    AnimVal val;
    val.SetValue(3, 0.125f);
    val.SetActivePose("p");
    val.SetValue(2, -4.0f);
    val.SetActivePose(nullptr);
    ExpectRoundTrip(val);

    AnimVec2 vec2;
    vec2.SetValue(3, PF_Vector2(1.5f, -2.0f));
    vec2.SetKeyInterp(3, INTERP_BEZIER, 0.1f, 0.5f);
    ExpectRoundTrip(vec2);

    AnimVec3 vec3;
    vec3.SetValue(3, PF_Vector3(1.5f, -2.0f, 7.0f));
    vec3.SetKeyInterp(0, INTERP_BEZIER, 0.1f, 0.5f);
    ExpectRoundTrip(vec3);

    AnimColor color;
    // 0.1 has no exact binary form, so equal texts also show that printing and reading a float
    // settle on the same digits.
    color.SetValue(3, PF_ColorVector{0.25f, 0.5f, 0.75f, 0.1f});
    ExpectRoundTrip(color);

    AnimBool flag;
    flag.SetValue(3, true);
    ExpectRoundTrip(flag);

    AnimString text;
    text.SetValue(3, "one two");
    ExpectRoundTrip(text);
}

TEST(ChannelLegacyText, SplitChannelsSaveTheirMergedKeys)
{
    AnimVec2 ch;
    ch.SplitDimensions(true);
    // Adds a key to y alone, so x has none at frame 6. The block has no split form, and the saved
    // text therefore holds merged keys at 0 and 6 with full vectors, and the copy is unsplit.
    ch.fDimY->SetValue(6, 2.0f);
    const std::string text = SaveToMemory(ch, kCurrentVersion);
    AnimVec2 copy;
    ASSERT_TRUE(LoadFromMemory(copy, text, kCurrentVersion));
    EXPECT_EQ(Frames(copy), (std::vector<int>{0, 6}));
    EXPECT_EQ(copy.fVals[1].y, 2.0f);
    EXPECT_FALSE(copy.AreDimensionsSplit());
}

TEST(ChannelLegacyText, DamagedBlocksFailCleanly)
{
    struct Case {
        const char* text;
        const char* message;  // the start of the recorded error
    };
    // The first three cases stop in different places, so their messages name different code files:
    // within the settings, at the next token after a complete key, and at the value. The rest have
    // impossible counts, counts larger than the text provides, a bad word, an unclosed string and
    // empty input.
    const Case cases[] = {
        {"[ keys 1 0 1 0.1", "Read error at line 1. In code file Shared/LibZavo/lib_zavo/interpsetting.cpp"},
        {"[ keys 1 0 1 0.1 0.5 1 0 0 0 0 5", "Read error at line 1. In code file Shared/LibZavo/lib_zavo/animchannel.cpp"},
        {"[ keys 1\n0 1 0.1 0.5 1 0 0 0 0 x ]", "Read error at line 2. In code file Shared/LibZavo/lib_zavo/animval.cpp"},
        {"[ keys -3 ]", "Read error"},
        {"[ keys 2000000000 0 1 0.1 0.5 1 0 0 0 5 ]", "Read error"},
        {"[ keys 99 0 1 0.1 0.5 1 0 0 0 5 ]", "Read error"},
        {"[ actions -1 ]", "Read error"},
        {"[ actions 1000000 \"a\" [ ] ]", "Read error"},
        {"[ actions 1 \"a\" [ keys x ] ]", "Read error"},
        {"[ ref maybe ]", "Read error"},
        {"[ actions 1 \"never closed", "Read error"},
        {"", "Read error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        AnimVal ch;
        // The channel starts with an extra key and an active action, so the checks below show that
        // a failed load leaves none of the old content, just a single key.
        ch.SetValue(7, 3.0f);
        ch.SetActivePose("x");
        PF_String error;
        EXPECT_FALSE(LoadFromMemory(ch, c.text, kCurrentVersion, &error));
        // Searching backwards from position 0 can match nowhere but at the start, so this tests
        // for a prefix.
        EXPECT_EQ(std::string(error.Buffer()).rfind(c.message, 0), 0u) << error.Buffer();
        EXPECT_EQ(ch.fNumKeys, 1);
        EXPECT_EQ(ch.CountActions(), 0);
        EXPECT_EQ(ch.fActiveAction, nullptr);
        // A count in the text must not decide how much is reserved: the case that claims
        // 2000000000 keys has to stay within this bound too.
        EXPECT_LE(ch.fMaxKeys, 1000);
        ch.GetValue(3);
    }
}

// Every prefix of a valid block, and blocks with bytes changed at random, either
// load or fail with a message; the channel stays usable either way.
template <class C>
void ExpectDamageIsHandled(C& source, std::mt19937& random)
{
    const std::string text = SaveToMemory(source, kCurrentVersion);
    for (size_t cut = 0; cut < text.size(); ++cut) {
        C ch;
        PF_String error;
        // Success is allowed, as when the cut removes just the final line feed. What must not
        // happen is a failure without a message.
        const bool ok = LoadFromMemory(ch, text.substr(0, cut), kCurrentVersion, &error);
        EXPECT_TRUE(ok || !error.IsEmpty()) << cut;
        EXPECT_GE(ch.fNumKeys, 0);
        ch.SetCurFrame(7, kMuteHonoured);
    }
    // Digits, signs, brackets, quotes and spaces, so that many changes still give readable tokens
    // with wrong counts, indices or nesting. The terminator is left out of the choice below.
    const char noise[] = "0123456789-. e[]\"\\x\n";
    for (int trial = 0; trial < 300; ++trial) {
        std::string damaged = text;
        for (int n = 0; n < 3; ++n)
            damaged[random() % damaged.size()] = noise[random() % (sizeof noise - 1)];
        C ch;
        PF_String error;
        const bool ok = LoadFromMemory(ch, damaged, kCurrentVersion, &error);
        EXPECT_TRUE(ok || !error.IsEmpty()) << damaged;
        // Damaged text may load with strange keys and settings, so evaluating and then saving must
        // also come to an end. What they return doesn't matter here.
        for (int f = -3; f < 40; f += 4)
            ch.SetCurFrame(f, kMuteHonoured);
        SaveToMemory(ch, kCurrentVersion);
    }
}

TEST(ChannelLegacyText, TruncatedAndDamagedBlocks)
{
    // A new seed for each run, printed and added to failure messages so that a failing run can be
    // repeated. The generator is passed by reference, so the three channels below continue one
    // sequence.
    const unsigned seed = std::random_device{}();
    std::printf("Damaged block seed %u\n", seed);
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);

    AnimVal val;
    val.SetValue(5, 2.0f);
    val.SetKeyInterp(5, INTERP_CYCLE, 1.0f, 0.0f);
    val.SetActivePose("a");
    val.SetValue(3, 1.0f);
    val.SetActivePose(nullptr);
    val.SetValue(9, 1.0f);
    // A pose key names its action by index, so a changed digit can make it point past the one
    // action there is.
    val.SetKeyInterp(9, INTERP_POSE, 0.0f, -1.0f);
    ExpectDamageIsHandled(val, random);

    AnimVec3 vec;
    vec.SetValue(4, PF_Vector3(1.0f, 2.0f, 3.0f));
    vec.SetKeyInterp(0, INTERP_BEZIER, 0.1f, 0.5f);
    ExpectDamageIsHandled(vec, random);

    AnimString text;
    text.SetValue(4, "a \"b\" c");
    ExpectDamageIsHandled(text, random);
}

TEST(ChannelLegacyText, DeeplyNestedActionsAreRefused)
{
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += "[ actions 1 \"a\" ";
    for (int i = 0; i < 100; ++i)
        text += "] ";
    AnimVal ch;
    PF_String error;
    // The legacy reader refuses the whole block when it nests too deeply, whereas the JSON reader
    // drops the extra levels and succeeds.
    EXPECT_FALSE(LoadFromMemory(ch, text, kCurrentVersion, &error));
    EXPECT_EQ(ch.CountActions(), 0);
}

TEST(ChannelLegacyText, ReadOnlyStreamsReceiveNothing)
{
    AnimVal ch;
    const std::string source = "already here";
    PF_MemStream stream;
    stream.OpenRead(source.data(), static_cast<int>(source.size()));
    ch.Save(&stream, true, false);
    // The indent must be back at 0 even though no text was accepted.
    EXPECT_EQ(stream.fIndent, 0);
    EXPECT_EQ(std::string(stream.Data(), stream.FileSize()), source);
}

}  // namespace
