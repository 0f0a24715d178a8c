/*
 * Checks how a switch layer fills its value channel from text files of frame and name lines, how
 * it picks among children with related names, and how renaming a child reaches the keys. Most
 * tests build a layer with Mouth, set some keys by hand, pass a file to SetSourceFile and compare
 * the map from KeysOf with the one expected. Since the whole channel is compared, a key wrongly
 * kept or lost fails a test just as a wrong name does. A stream that breaks off with an error
 * stands in for a faulty disk.
 */
#include "switchlayer.h"

#include "otherlayerstestsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace {

using Keys = std::map<int, std::string>;

// The children are added in the order of the names, so Layer(1) is the second one. The caller owns
// the switch, and the children are handed over to it.
std::unique_ptr<SwitchLayer> Mouth(std::initializer_list<const char*> names)
{
    std::unique_ptr<SwitchLayer> s(static_cast<SwitchLayer*>(SwitchLayer::newSwitchLayer()));
    for (const char* name : names) {
        ZavoLayer* child = GroupLayer::newGroupLayer();
        // Named before it joins the switch, so this naming cannot touch the switch's keys as a
        // later rename does.
        child->SetName(name);
        s->AddLayer(child);
    }
    return s;
}

// Each value is read at its key's own frame. A channel that was given no value at frame 0 still
// has a key there with an empty name, hence the {0, ""} in some of the expected maps.
Keys KeysOf(SwitchLayer& s)
{
    Keys keys;
    for (int id = 0; id < s.fSwitchValues.CountKeys(); ++id) {
        const int when = s.fSwitchValues.GetKeyWhen(id);
        keys[when] = s.fSwitchValues.GetValue(when);
    }
    return keys;
}

std::string Repeated(const std::string& text, int times)
{
    std::string all;
    for (int i = 0; i < times; ++i)
        all += text;
    return all;
}

// A channel with keys at 0, 5, 10 and 20, then the file read with `offset`.
Keys ReadInto(const std::string& bytes, int offset)
{
    auto s = Mouth({"rest", "O", "E", "AI"});
    for (const auto& [frame, name] : Keys{{0, "k0"}, {5, "k5"}, {10, "k10"}, {20, "k20"}})
        s->fSwitchValues.SetValue(frame, name.c_str());
    TestFolder folder;
    s->SetSourceFile(folder.Write("lips.txt", bytes).c_str(), offset);
    // The path is kept even when the file's contents are rejected, as the cases with a wrong magic
    // line or an empty file come through here too.
    EXPECT_FALSE(s->fSourceFile.IsEmpty());
    return KeysOf(*s);
}

// A stream that gives `text` and then fails as a disk or network fault does.
struct FailingRead {
    std::string text;
    size_t at = 0;
};

// Once the text is used up this returns -1 with errno set, where an ordinary end of file would
// return 0. The reader can therefore tell a broken read from a finished one.
ssize_t ReadThenFail(void* cookie, char* buffer, size_t size)
{
    auto* source = static_cast<FailingRead*>(cookie);
    if (source->at == source->text.size()) {
        errno = EIO;
        return -1;
    }
    const size_t n = std::min(size, source->text.size() - source->at);
    std::memcpy(buffer, source->text.data() + source->at, n);
    source->at += n;
    return static_cast<ssize_t>(n);
}

}  // namespace

TEST(SwitchData, FilesGiveExactlyTheirKeys)
{
    const Keys untouched{{0, "k0"}, {5, "k5"}, {10, "k10"}, {20, "k20"}};
    // The entries span frames 0 to 15, so k5 and k10 inside that span go, k0 is overwritten and
    // k20 after it stays.
    const Keys read{{0, "rest"}, {12, "O"}, {15, "E"}, {20, "k20"}};
    struct Case {
        std::string bytes;
        int offset;
        Keys want;
        const char* what;
    };
    // Frames are limited to the int range before the offset is added, and the sum is limited
    // again: 9223372036854775807 becomes INT_MAX and with offset -1 gives INT_MAX - 1, while
    // offset 100 leaves INT_MAX. Lines without a name count as entries, so "5 O" and 999999 such
    // lines make exactly a million, and one more rejects the whole file. An entry whose name is
    // dropped still widens the cleared span: the over-long name at 5 and the entry at 12 remove k5
    // and k10.
    const Case cases[] = {
        {"ZavoSwitch1\n0 rest\n12 O\n15 E\n", 0, read, "LF"},
        {"ZavoSwitch1\r0 rest\r12 O\r15 E", 0, read, "CR, no final line end"},
        {"ZavoSwitch1\r\n0 rest\r\n\r\n# a comment\r\n12 O\r\n15 E\r\n", 0, read, "CRLF, blanks, comments"},
        {"ZavoSwitch1\n  15   E  \n0\trest\n12 O\n", 0, read, "unsorted, padded"},
        {"ZavoSwitch1\n0 rest\n12 O\n15 E\n", 100,
         Keys{{0, "k0"}, {5, "k5"}, {10, "k10"}, {20, "k20"}, {100, "rest"}, {112, "O"}, {115, "E"}}, "offset"},
        {"ZavoSwitch1\n30   AI  \n40\n40   \n", 0,
         Keys{{0, "k0"}, {5, "k5"}, {10, "k10"}, {20, "k20"}, {30, "AI"}}, "trimmed name; empty names key nothing"},
        {"ZavoSwitch1 \n0 rest\n", 0, untouched, "magic line with a trailing space"},
        {"zavoswitch1\n0 rest\n", 0, untouched, "magic line in lower case"},
        {"", 0, untouched, "empty file"},
        {"ZavoSwitch1\n", 0, untouched, "no entries"},
        {"ZavoSwitch1\n7 " + std::string(126, 'x') + "\n8 O\n", 0,
         Keys{{0, "k0"}, {5, "k5"}, {8, "O"}, {10, "k10"}, {20, "k20"}}, "a name text of 127 characters is dropped"},
        {"ZavoSwitch1\n7 " + std::string(125, 'x') + "\n", 0,
         Keys{{0, "k0"}, {5, "k5"}, {7, std::string(125, 'x')}, {10, "k10"}, {20, "k20"}}, "126 characters are kept"},
        {"ZavoSwitch1\n5 " + std::string(126, 'y') + "12 O\n", 0,
         Keys{{0, "k0"}, {12, "O"}, {20, "k20"}}, "the rest of an over-long line reads as a new line"},
        {"ZavoSwitch1\n-3 rest\n+2 O\n", 0, Keys{{-3, "rest"}, {0, "k0"}, {2, "O"}, {5, "k5"}, {10, "k10"}, {20, "k20"}},
         "signed frames; key 0 is never deleted"},
        {"ZavoSwitch1\n99999999999999999999 O\n", 100,
         Keys{{0, "k0"}, {5, "k5"}, {10, "k10"}, {20, "k20"}, {INT_MAX, "O"}}, "a frame beyond int, moved later"},
        {"ZavoSwitch1\n-99999999999999999999 E\n", -100,
         Keys{{INT_MIN, "E"}, {0, "k0"}, {5, "k5"}, {10, "k10"}, {20, "k20"}}, "a frame beyond int, moved earlier"},
        {"ZavoSwitch1\n5 O\n" + Repeated("0\n", 999999), 0, Keys{{0, "k0"}, {5, "O"}, {10, "k10"}, {20, "k20"}},
         "a million entries"},
        {"ZavoSwitch1\n5 O\n" + Repeated("0\n", 1000000), 0, untouched, "more than a million entries"},
        {"ZavoSwitch1\n9223372036854775807 AI\n", -1,
         Keys{{0, "k0"}, {5, "k5"}, {10, "k10"}, {20, "k20"}, {INT_MAX - 1, "AI"}}, "the largest 64-bit frame"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadInto(c.bytes, c.offset), c.want) << c.what;
}

// A file read a million frames or more away clears the keys among its
// entries only, not those between them and frame zero.
TEST(SwitchData, AFileFarOutClearsOnlyItsOwnRange)
{
    // The second file's entries land on -2000010 and -2000000, so the key at -1500000 lies between
    // them and frame 0, mirroring the first case.
    const struct {
        int offset;
        int kept;  // a key between frame 0 and the file's entries
    } cases[] = {{2000000, 1500000}, {-2000010, -1500000}};
    for (const auto& c : cases) {
        auto s = Mouth({"rest", "O"});
        s->fSwitchValues.SetValue(c.kept, "rest");
        TestFolder folder;
        s->SetSourceFile(folder.Write("lips.txt", "ZavoSwitch1\n0 O\n10 rest\n").c_str(), c.offset);
        EXPECT_EQ(KeysOf(*s), (Keys{{0, ""}, {c.kept, "rest"}, {c.offset, "O"}, {c.offset + 10, "rest"}})) << c.offset;
    }
}

// A file read again over part of the keys it gave: the keys after its own
// stay with their names and transitions. Making or removing each key in its
// place would move every key after it once per key, and never end here.
TEST(SwitchData, ReadingAgainKeepsTheKeysAfterTheFile)
{
    constexpr int kLater = 200000;
    constexpr int kRead = 100000;
    auto s = Mouth({"A", "B"});
    for (int frame = 1; frame <= kLater; ++frame)
        s->fSwitchValues.SetValue(frame, frame % 2 ? "A" : "B");
    InterpSetting dissolve;
    // Frame 199999 lies past the file's last frame, 100000. The setting is read first so that only
    // the two fields changed below differ from what the key had.
    s->fSwitchValues.GetKeyInterp(kLater - 1, dissolve);
    dissolve.interpMode = 100;
    dissolve.hold = 8;
    s->fSwitchValues.SetKeyInterp(kLater - 1, dissolve);
    std::string file = "ZavoSwitch1\n";
    Keys want{{0, ""}};
    // The names follow a period of three where the old keys alternated, so a key left unread
    // shows: frame 2 turns from B to A and frame 3 from A to B.
    for (int frame = 1; frame <= kRead; ++frame) {
        file += std::to_string(frame) + (frame % 3 ? " A\n" : " B\n");
        want[frame] = frame % 3 ? "A" : "B";
    }
    for (int frame = kRead + 1; frame <= kLater; ++frame)
        want[frame] = frame % 2 ? "A" : "B";
    TestFolder folder;
    s->SetSourceFile(folder.Write("lips.txt", file).c_str(), 0);
    EXPECT_EQ(KeysOf(*s), want);
    InterpSetting kept;
    s->fSwitchValues.GetKeyInterp(kLater - 1, kept);
    EXPECT_EQ(kept.interpMode, 100);
    EXPECT_EQ(kept.hold, 8);
}

TEST(SwitchData, MissingAndSpecialFilesChangeNothing)
{
    auto s = Mouth({"rest"});
    s->fSwitchValues.SetValue(4, "rest");
    const Keys before = KeysOf(*s);
    // /dev/zero never ends and holds no line end, so a reader that waited for either would not
    // return; "/" is a directory.
    for (const char* path : {"/nonexistent/lips.txt", "/dev/zero", "/"}) {
        s->SetSourceFile(path, 0);
        EXPECT_STREQ(s->fSourceFile.Buffer(), path);
        EXPECT_EQ(KeysOf(*s), before) << path;
    }
    s->SetSourceFile(nullptr, 0);
    EXPECT_TRUE(s->fSourceFile.IsEmpty());
}

// Entries read up to a fault are not the file's: the keys stay as they were.
TEST(SwitchData, AFileThatFailsPartWayChangesNothing)
{
    auto s = Mouth({"rest", "O"});
    s->fSwitchValues.SetValue(4, "rest");
    const Keys before = KeysOf(*s);
    // Both entries are valid and their span covers the key at 4, so applying them before the fault
    // would visibly change the keys.
    FailingRead source{"ZavoSwitch1\n0 O\n10 rest\n"};
    // With no close callback the stream leaves source alone, which must outlive it. SetSourceFile
    // does not close the stream it is given; the test does.
    FILE* file = fopencookie(&source, "r", cookie_io_functions_t{ReadThenFail, nullptr, nullptr, nullptr});
    ASSERT_NE(file, nullptr);
    s->SetSourceFile("lips.txt", file, 0);
    std::fclose(file);
    EXPECT_EQ(KeysOf(*s), before);
}

TEST(SwitchData, SubVariantsAreChosenEvenly)
{
    auto s = Mouth({"AI", "AI 2", "AIX", "O"});
    std::map<std::string, int> counts;
    for (int i = 0; i < 2000; ++i)
        ++counts[s->PickSubVariant("AI").Buffer()];
    EXPECT_EQ(counts.size(), 2u);
    // Of 2000 even picks between two names about 1000 fall on each, with a standard deviation near
    // 22, so a tolerance of 120 leaves chance failures negligible.
    EXPECT_NEAR(counts["AI"], 1000, 120);
    EXPECT_NEAR(counts["AI 2"], 1000, 120);
    EXPECT_STREQ(s->PickSubVariant("O").Buffer(), "O");
    // Without a child of exactly the given name, that name comes back unchanged although a
    // sub-variant exists.
    EXPECT_STREQ(Mouth({"AI 2"})->PickSubVariant("AI").Buffer(), "AI");

    // Each layer draws from its own generator: the same seed, the same picks.
    auto a = Mouth({"E", "E 2", "E 3"});
    auto b = Mouth({"E", "E 2", "E 3"});
    a->SeedSubVariants(9);
    b->SeedSubVariants(9);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(a->PickSubVariant("E"), b->PickSubVariant("E"));

    // A file's entries choose among the same children; names that sort
    // between a name and its sub-variants are none of them.
    using Names = std::set<std::string>;
    // Returns the set of names found in the keys after reading 200 entries that all ask for
    // `name`. With four candidates, 200 even picks practically never miss one. A sub-variant is
    // the name followed by a space: the tab sorts before the space and "!" right after it, so both
    // neighbours are tried.
    const auto picked = [](const char* name) {
        auto m = Mouth({"AIX", "AI 2 open", "AI\t3", "AI", "AI!", "AI  x", "AI 2", "O"});
        std::string text = "ZavoSwitch1\n";
        for (int frame = 1; frame <= 200; ++frame)
            text += std::to_string(frame) + " " + name + "\n";
        TestFolder folder;
        m->SetSourceFile(folder.Write("lips.txt", text).c_str(), 0);
        Names names;
        for (int frame = 1; frame <= 200; ++frame)
            names.insert(m->fSwitchValues.GetValue(frame));
        return names;
    };
    EXPECT_EQ(picked("AI"), (Names{"AI", "AI  x", "AI 2", "AI 2 open"}));
    EXPECT_EQ(picked("AI 2"), (Names{"AI 2", "AI 2 open"}));
    EXPECT_EQ(picked("O"), (Names{"O"}));
    EXPECT_EQ(picked("U"), (Names{"U"}));
}

TEST(SwitchData, ContainsVisemes)
{
    auto full = Mouth({"rest", "etc", "FV", "L", "MBP", "O", "E", "AI", "U", "WQ"});
    EXPECT_TRUE(full->ContainsVisemes());
    EXPECT_FALSE(Mouth({"rest", "etc", "FV", "L", "MBP", "O", "E", "AI", "WQ"})->ContainsVisemes());
    // A sub-variant alone does not count: "U 2" cannot take the place of "U".
    EXPECT_FALSE(Mouth({"rest", "etc", "FV", "L", "MBP", "O", "E", "AI", "U 2", "WQ"})->ContainsVisemes());
}

// Renaming a child carries the switch's keys along, under the name the child
// really gets: quotes and everything from a line end on are not part of it.
TEST(SwitchData, RenamingAChildRenamesItsKeys)
{
    const struct {
        const char* typed;
        const char* name;
    } cases[] = {
        {"Open", "Open"},
        {"\"Open\"", "Open"},
        {"Open\nwide", "Open"},
        {"Open\r\nwide", "Open"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        auto s = Mouth({"rest", "O"});
        s->fSwitchValues.SetValue(0, "rest");
        s->fSwitchValues.SetValue(6, "O");
        // The rename is made on the child alone, and the switch's key at 6 must follow; the key at
        // 0 names the other child and stays.
        s->Layer(1)->SetName(c.typed);
        EXPECT_STREQ(s->Layer(1)->Name(), c.name);
        EXPECT_EQ(KeysOf(*s), (Keys{{0, "rest"}, {6, c.name}}));
    }
}
