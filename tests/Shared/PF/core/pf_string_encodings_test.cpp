/*
 * Checks the parts of PF_String that deal with bytes and encodings: escapes, Base64, reading and
 * writing files, stepping and cutting in UTF-8, and cleaning up names. Most tests are tables of
 * input and expected output, with the bytes of non-ASCII characters spelled out as hexadecimal
 * escapes. The file tests work in a ScratchFolder that deletes itself, and go through WriteRaw and
 * ReadRaw so that the expected contents do not depend on the class under test.
 */
#include "pf_string.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <csignal>
#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// Goes by the length and not by the terminator, so zero bytes inside the text are compared too.
std::string Bytes(const PF_String& s)
{
    return std::string(s.Buffer(), static_cast<size_t>(s.Length()));
}

PF_String FromBytes(const std::string& bytes)
{
    PF_String s;
    // The length is passed explicitly because a zero byte would otherwise end the text.
    s.Set(bytes.data(), static_cast<int>(bytes.size()));
    return s;
}

// A fresh folder for file tests, removed with everything in it.
class ScratchFolder {
public:
    ScratchFolder()
    {
        // An empty TMPDIR counts as unset.
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/pf_string_files_XXXXXX";
        // mkdtemp replaces the six X characters in place, so the pattern itself holds the final
        // path. On failure the path stays empty.
        fPath = mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~ScratchFolder()
    {
        // The empty check keeps the command from running when no folder was made, and the quotes
        // keep a path with spaces in one piece.
        if (!fPath.empty())
            std::system(("rm -rf '" + fPath + "'").c_str());
    }
    std::string File(const char* name) const { return fPath + "/" + name; }
    const std::string& Path() const { return fPath; }

    std::vector<std::string> Entries() const
    {
        std::vector<std::string> names;
        DIR* folder = opendir(fPath.c_str());
        // A folder that cannot be opened skips the loop and gives an empty list. readdir promises
        // no order, so callers compare a single name or the count.
        while (folder) {
            dirent* entry = readdir(folder);
            if (!entry)
                break;
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.emplace_back(entry->d_name);
        }
        if (folder)
            closedir(folder);
        return names;
    }

private:
    std::string fPath;
};

// Returns void because the ASSERT macros need that. They leave only this helper, and the calling
// test goes on.
void WriteRaw(const std::string& path, const std::string& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    ASSERT_EQ(std::fclose(file), 0);
}

std::string ReadRaw(const std::string& path)
{
    std::string bytes;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return "<missing>";
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, n);
    std::fclose(file);
    return bytes;
}

// The three bytes of one visible character, so it adds 1 to a character count and 3 to Length.
const char* const kEllipsis = "\xE2\x80\xA6";

} // namespace

// ---- Escapes ------------------------------------------------------------------

TEST(PF_StringEncodings, URLEncodeAndDecode)
{
    const PF_String source("a b%c\\d\"e#f<g>h");
    const PF_String encoded = source.URLEncode();
    // The backslash becomes a slash, which decoding cannot undo. The percent sign of the source
    // turns into %25 once, and those added by the other escapes are not escaped again.
    EXPECT_EQ(encoded, "a%20b%25c/d%22e%23f%3Cg%3Eh");
    EXPECT_EQ(source, "a b%c\\d\"e#f<g>h") << "the source is not changed";
    EXPECT_EQ(encoded.URLDecode(), "a b%c/d\"e#f<g>h") << "the slash stays a slash";
    EXPECT_EQ(PF_String("%3c%41").URLDecode(), "%3c%41") << "lower case and other codes stay";
}

TEST(PF_StringEncodings, EscapeXML)
{
    struct Case { const char* in; const char* out; };
    // The ampersand is escaped even when it already starts an entity, so the last row gains a
    // second level. The ampersands that the escapes themselves bring in are left alone.
    const Case cases[] = {
        {"", ""},
        {"it's", "it&apos;s"},
        {"a&b", "a&amp;b"},
        {"<\"x\">", "&lt;&quot;x&quot;&gt;"},
        {"&lt;", "&amp;lt;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(PF_String(c.in).EscapeXML(), c.out);
    }
}

TEST(PF_StringEncodings, EscapeJSONAndBack)
{
    EXPECT_EQ(PF_String("a\\b/c\nd").EscapeJSON(), "a\\\\b\\/c\\nd");
    EXPECT_EQ(PF_String("\"\b\f\r\t").EscapeJSON(), "\\\"\\b\\f\\r\\t");
    EXPECT_EQ(PF_String("\x01").EscapeJSON(), "\x01") << "other control bytes stay";
    EXPECT_TRUE(PF_String("").EscapeJSON().IsEmpty());

    EXPECT_EQ(PF_String("\\\\n").UnescapeJSON(), "\\n") << "an escaped backslash, then a plain n";
    EXPECT_EQ(PF_String("\\x\\u0041").UnescapeJSON(), "\\x\\u0041");
    EXPECT_EQ(PF_String("end\\").UnescapeJSON(), "end\\");

    const PF_String all("q\"b\\s/\b\f\n\r\tz");
    EXPECT_EQ(all.EscapeJSON().UnescapeJSON(), all);
}

// ---- Base64 -------------------------------------------------------------------

TEST(PF_StringBase64, MatchesTheStandardTestVectors)
{
    struct Case { const char* plain; const char* encoded; };
    const Case cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plain);
        const int length = static_cast<int>(std::strlen(c.plain));
        EXPECT_EQ(PF_String::Base64EncodedStringFromData(c.plain, length), c.encoded);

        void* data = nullptr;
        // Starts at -1 so that a call that writes nothing cannot pass for an empty result.
        int decodedLength = -1;
        PF_String::DataFromBase64EncodedString(PF_String(c.encoded), &data, &decodedLength);
        ASSERT_EQ(decodedLength, length);
        EXPECT_EQ(std::string(static_cast<char*>(data), static_cast<size_t>(decodedLength)), c.plain);
        // The decoder hands over a buffer that the caller releases with free, not delete. For the
        // empty row there is none, and free accepts null.
        std::free(data);
    }
    // Every alphabet character in place, and bytes above 127.
    const unsigned char high[] = {0xFB, 0xFF, 0xBF, 0x00, 0x10, 0x83};
    // FB FF BF splits into the 6-bit values 62, 63, 62, 63, which are + / + /, and 00 10 83 into
    // 0, 1, 2, 3, which are ABCD.
    EXPECT_EQ(PF_String::Base64EncodedStringFromData(high, sizeof high), "+/+/ABCD");
}

TEST(PF_StringBase64, RoundTripsRandomBuffersOfEveryLength)
{
    // ZAVO_TEST_SEED replays a run; the seed in use is always printed.
    const char* fixedSeed = std::getenv("ZAVO_TEST_SEED");
    const unsigned seed = fixedSeed ? static_cast<unsigned>(std::strtoul(fixedSeed, nullptr, 10)) : std::random_device {}();
    std::printf("Base64 round trip seed: %u\n", seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    for (int length = 0; length <= 300; ++length) {
        SCOPED_TRACE("length " + std::to_string(length));
        std::vector<unsigned char> bytes(static_cast<size_t>(length));
        for (unsigned char& byte : bytes)
            byte = static_cast<unsigned char>(random());
        const PF_String text = PF_String::Base64EncodedStringFromData(bytes.data(), length);
        // Three bytes become four characters, and a started group is padded to full size: 4 bytes
        // give (4 + 2) / 3 * 4 = 8.
        ASSERT_EQ(text.Length(), (length + 2) / 3 * 4);
        // Long results are not wrapped into lines.
        ASSERT_EQ(text.Find('\n'), -1);

        void* data = nullptr;
        int decodedLength = -1;
        PF_String::DataFromBase64EncodedString(text, &data, &decodedLength);
        // No bytes means no buffer, so there is nothing to compare or free.
        if (length == 0) {
            EXPECT_EQ(data, nullptr);
            EXPECT_EQ(decodedLength, 0);
            continue;
        }
        ASSERT_EQ(decodedLength, length);
        EXPECT_EQ(std::memcmp(data, bytes.data(), bytes.size()), 0);
        std::free(data);
    }
}

TEST(PF_StringBase64, DecodingSkipsWhiteSpaceAndPaddingAndRejectsOtherBytes)
{
    struct Case { const char* text; bool ok; const char* plain; };
    // Padding may be left out: "Zm8" still holds 12 bits, enough for one more byte after the first
    // 6 bits are topped up. A single character left after the full groups has only 6 bits, less
    // than a byte, so "Z" and "Zm9vY" fail. The characters - and _ of the URL alphabet are refused
    // as well.
    const Case cases[] = {
        {"Zm8=", true, "fo"},
        {"Zm8", true, "fo"},
        {"Zm9v\nYmFy", true, "foobar"},
        {" Zm 9v\r\n\tYg= =\n", true, "foob"},
        {"Z", false, ""},
        {"Zm9vY", false, ""},
        {"Zm*v", false, ""},
        {"Zm9v\xC3\xA9", false, ""},
        {"Zm-_", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Both outputs start with values that no correct result has, so a refused text must
        // actively set them to null and 0.
        void* data = reinterpret_cast<void*>(1);
        int length = -1;
        PF_String::DataFromBase64EncodedString(PF_String(c.text), &data, &length);
        if (!c.ok) {
            EXPECT_EQ(data, nullptr);
            EXPECT_EQ(length, 0);
            continue;
        }
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(std::string(static_cast<char*>(data), static_cast<size_t>(length)), c.plain);
        std::free(data);
    }
}

TEST(PF_StringBase64, NullArgumentsDoNothing)
{
    EXPECT_TRUE(PF_String::Base64EncodedStringFromData(nullptr, 4).IsEmpty());
    EXPECT_TRUE(PF_String::Base64EncodedStringFromData("abc", 0).IsEmpty());
    EXPECT_TRUE(PF_String::Base64EncodedStringFromData("abc", -3).IsEmpty());

    void* data = reinterpret_cast<void*>(1);
    int length = 99;
    PF_String::DataFromBase64EncodedString(PF_String("Zm9v"), &data, nullptr);
    // If either output pointer is null, the other one is left untouched instead of receiving half
    // a result.
    EXPECT_EQ(data, reinterpret_cast<void*>(1));
    PF_String::DataFromBase64EncodedString(PF_String("Zm9v"), nullptr, &length);
    EXPECT_EQ(length, 99);
}

// ---- Reading files --------------------------------------------------------------

TEST(PF_StringFiles, ReadsWholeFilesByteForByte)
{
    ScratchFolder folder;
    // The explicit 16 is needed because the text holds a zero byte. The CR LF pair and the byte FF
    // would show any newline or character conversion.
    const std::string bytes("line one\r\n\0zero\xFF", 16);
    WriteRaw(folder.File("text"), bytes);
    PF_String s("old");
    EXPECT_TRUE(s.ReadFromFile(folder.File("text").c_str()));
    EXPECT_EQ(Bytes(s), bytes);
}

TEST(PF_StringFiles, ReadFailuresEmptyTheStringOnlyOnceTheFileIsOpen)
{
    ScratchFolder folder;
    WriteRaw(folder.File("empty"), "");

    PF_String s("keep");
    EXPECT_FALSE(s.ReadFromFile(nullptr));
    EXPECT_EQ(s, "keep");
    EXPECT_FALSE(s.ReadFromFile(folder.File("missing").c_str()));
    EXPECT_EQ(s, "keep");

    // An empty file reports failure like one that cannot be read, so false alone does not tell the
    // two apart.
    EXPECT_FALSE(s.ReadFromFile(folder.File("empty").c_str()));
    EXPECT_TRUE(s.IsEmpty());

    s = "keep";
    EXPECT_FALSE(s.ReadFromFile(folder.Path().c_str()));
    EXPECT_TRUE(s.IsEmpty()) << "a folder cannot be read as a file";
}

TEST(PF_StringFiles, FilesTooLargeForAStringAreRefusedNotCut)
{
    // Sparse files: sizes whose low 32 bits look small or negative.
    ScratchFolder folder;
    // Stored in a 32-bit int these would become -2147483648, 5 and -1. The second would pass as a
    // tiny file and be cut to five bytes.
    const long long sizes[] = {2147483648LL, 4294967296LL + 5, 4294967295LL};
    for (long long size : sizes) {
        SCOPED_TRACE(size);
        const std::string path = folder.File("big");
        WriteRaw(path, "");
        // Extends the file without writing data, so the sizes cost almost no disk space.
        ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(size)), 0);
        PF_String s("previous text");
        EXPECT_FALSE(s.ReadFromFile(path.c_str()));
        EXPECT_TRUE(s.IsEmpty());
        unlink(path.c_str());
    }
}

// ---- Writing files --------------------------------------------------------------

TEST(PF_StringFiles, WritesCreatesAndReplacesFiles)
{
    ScratchFolder folder;
    const std::string path = folder.File("settings.json");
    EXPECT_FALSE(PF_String("x").WriteToFile(nullptr, true));

    // The count of 13 takes in the zero byte and the three letters after it.
    const std::string bytes("{\"a\": 1}\n\0end", 13);
    EXPECT_TRUE(FromBytes(bytes).WriteToFile(path.c_str(), false));
    EXPECT_EQ(ReadRaw(path), bytes);

    EXPECT_FALSE(PF_String("other").WriteToFile(path.c_str(), false));
    EXPECT_EQ(ReadRaw(path), bytes) << "no overwrite leaves the file alone";

    EXPECT_TRUE(PF_String("new").WriteToFile(path.c_str(), true));
    EXPECT_EQ(ReadRaw(path), "new");

    // The result is false although the file did change: its old text is gone.
    EXPECT_FALSE(PF_String().WriteToFile(path.c_str(), true));
    EXPECT_EQ(ReadRaw(path), "") << "an empty text leaves an empty file";

    EXPECT_EQ(folder.Entries(), std::vector<std::string> {"settings.json"}) << "no temporary file is left";
}

TEST(PF_StringFiles, ReplacingKeepsPermissionsAndWritesThroughLinks)
{
    ScratchFolder folder;
    const std::string path = folder.File("data");
    WriteRaw(path, "old");
    // Neither 0600, which mkstemp gives a new file, nor the common default 0644, so permissions
    // that were not carried over would show.
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    // The target is relative and is resolved from the folder that holds the link.
    ASSERT_EQ(symlink("data", folder.File("link").c_str()), 0);

    EXPECT_TRUE(PF_String("via link").WriteToFile(folder.File("link").c_str(), true));
    struct stat link {};
    // lstat looks at the link itself, where stat would follow it. Renaming a new file over the
    // path given would have turned the link into a plain file.
    ASSERT_EQ(lstat(folder.File("link").c_str(), &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode));
    EXPECT_EQ(ReadRaw(path), "via link");
    struct stat file {};
    ASSERT_EQ(stat(path.c_str(), &file), 0);
    // The mask drops the bits for the file type and keeps the permissions.
    EXPECT_EQ(file.st_mode & 07777, 0640u);
}

TEST(PF_StringFiles, AFailedWriteLeavesTheOldFileAndNoTemporaryFile)
{
    ScratchFolder folder;
    const std::string path = folder.File("doc");
    WriteRaw(path, "precious");

    // Writes beyond the file-size limit fail part-way (EFBIG instead of a signal).
    rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // The default action of this signal ends the process, so it must be ignored before the limit
    // is lowered.
    void (*previousHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    // Only the soft limit changes. The hard one stays, so the process may raise the soft limit
    // again afterwards.
    limited.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    // The result is kept and checked later, so that the limit, which holds for any file the
    // process writes, is lifted before the checks can report something.
    const bool written = FromBytes(std::string(100000, 'x')).WriteToFile(path.c_str(), true);
    setrlimit(RLIMIT_FSIZE, &saved);
    // Restored after the limit, so there is no moment with the low limit and the default action
    // together.
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(ReadRaw(path), "precious");
    EXPECT_EQ(folder.Entries(), std::vector<std::string> {"doc"});

    // Targets that cannot be replaced: a folder, and a file in a missing folder.
    ASSERT_EQ(mkdir(folder.File("sub").c_str(), 0755), 0);
    EXPECT_FALSE(PF_String("text").WriteToFile(folder.File("sub").c_str(), true));
    struct stat sub {};
    ASSERT_EQ(stat(folder.File("sub").c_str(), &sub), 0);
    EXPECT_TRUE(S_ISDIR(sub.st_mode));
    EXPECT_FALSE(PF_String("text").WriteToFile(folder.File("none/file").c_str(), true));
    // The two entries are "doc" and "sub", so neither failed attempt left anything behind.
    EXPECT_EQ(folder.Entries().size(), 2u);
}

// ---- UTF-8 characters and truncation ------------------------------------------

TEST(PF_StringUTF8, StepsByTheFirstByteOnly)
{
    struct Case { unsigned char first; int width; };
    // Bytes that cannot start a UTF-8 sequence, such as 80, C0, C1 and F5, count as one byte wide,
    // so a walk through damaged text still moves forward.
    const Case cases[] = {{0x00, 1}, {'a', 1}, {0x7F, 1}, {0x80, 1}, {0xBF, 1}, {0xC0, 1}, {0xC1, 1},
                          {0xC2, 2}, {0xDF, 2}, {0xE0, 3}, {0xEF, 3}, {0xF0, 4}, {0xF4, 4}, {0xF5, 1}, {0xFF, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.first));
        // Three continuation bytes follow, so the widest step of 4 stays inside the array.
        const unsigned char text[] = {'x', c.first, 0x80, 0x80, 0x80};
        EXPECT_EQ(PF_String::AdvanceOneUTF8Character(text, 1), 1 + c.width);
    }

    const unsigned char* text = reinterpret_cast<const unsigned char*>("a\xC3\xA9\xE2\x80\xA6");
    // The text has characters of 1, 2 and 3 bytes, so the way back from 6 goes through 3 and 1 to
    // 0.
    EXPECT_EQ(PF_String::BackupOneUTF8Character(text, 6), 3);
    EXPECT_EQ(PF_String::BackupOneUTF8Character(text, 3), 1);
    EXPECT_EQ(PF_String::BackupOneUTF8Character(text, 1), 0);
    // With only continuation bytes the search for a first byte stops at the start of the text and
    // does not run past it.
    EXPECT_EQ(PF_String::BackupOneUTF8Character(reinterpret_cast<const unsigned char*>("\x80\x80"), 2), 0);
}

TEST(PF_StringUTF8, CountsVisibleCharacters)
{
    struct Case { const char* text; int count; };
    // A stray continuation byte and a sequence cut off by the end each count as one. The literal
    // before "b" is split because \xA6b would be read as one longer escape.
    const Case cases[] = {{"", 0}, {"abc", 3}, {"\xC3\xA9", 1}, {"\xA9", 1}, {"a\xE2\x80\xA6" "b", 3},
                          {"\xF0\x9F\x98\x80!", 2}, {"ab\xE2", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(PF_String(c.text).VisibleCharLength(), c.count);
    }
}

TEST(PF_StringUTF8, TruncatesAtTheStartTheMiddleOrTheEnd)
{
    struct Case { const char* text; int maxChars; bool ellipsis; int mode; std::string result; };
    const std::string e = kEllipsis;
    // The ellipsis counts towards the limit: 5 characters are four letters and the mark. Mode 3
    // cuts the end, 2 the middle, 1 near the start, and 0 nothing. With the ellipsis, a text that
    // just reaches the limit is cut too, so 8 letters with a limit of 8 lose one, while a limit of
    // 9 leaves them alone. A limit of 1 leaves no room for the mark.
    const Case cases[] = {
        {"abcdefgh", 5, true, 3, "abcd" + e},
        {"abcdefgh", 5, true, 2, "abc" + e + "h"},
        {"abcdefgh", 5, true, 1, "a" + e + "fgh"},
        {"abcdefgh", 8, true, 3, "abcdefg" + e},
        {"abcdefgh", 9, true, 3, "abcdefgh"},
        {"abcdefgh", 2, true, 0, "abcdefgh"},
        {"abcdef", 3, true, 3, "ab" + e},
        {"abcdef", 3, false, 3, "abc"},
        {"abcdef", 1, true, 3, "a"},
        {"abcdef", 4, false, 2, "abcf"},
        {"abcdef", 0, true, 1, "a"},
        {"abcdef", 0, false, 3, ""},
        {"", 0, true, 3, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " max " + std::to_string(c.maxChars) + " mode " + std::to_string(c.mode));
        PF_String s(c.text);
        s.TruncateVisibleCharsToLength(c.maxChars, c.ellipsis, static_cast<PFTextTruncation>(c.mode));
        EXPECT_EQ(Bytes(s), c.result);
    }

    PF_String middle("abcdefgh");
    // The last argument chooses between the middle (true) and the end (false), with the same
    // results as modes 2 and 3.
    middle.TruncateVisibleChars(5, true, true);
    EXPECT_EQ(Bytes(middle), "abc" + e + "h");
    PF_String end("abcdefgh");
    end.TruncateVisibleChars(5, true, false);
    EXPECT_EQ(Bytes(end), "abcd" + e);
}

TEST(PF_StringUTF8, TruncationNeverSplitsACharacter)
{
    // Six characters of 1 to 4 bytes, 15 bytes in all, so most byte positions are wrong places to
    // cut. Limits from 0 to 7 reach from below the shortest cut to beyond the whole text.
    const std::string word = "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80" "a\xC3\xA9\xE2\x82\xAC";  // é € 😀 a é €
    for (int mode = 1; mode <= 3; ++mode) {
        for (int maxChars = 0; maxChars <= 7; ++maxChars) {
            for (bool ellipsis : {false, true}) {
                SCOPED_TRACE("mode " + std::to_string(mode) + " max " + std::to_string(maxChars) + (ellipsis ? " ellipsis" : ""));
                PF_String s = FromBytes(word);
                s.TruncateVisibleCharsToLength(maxChars, ellipsis, static_cast<PFTextTruncation>(mode));
                // A cut after the first character keeps that character even for 0.
                EXPECT_LE(s.VisibleCharLength(), std::max(maxChars, 1));
                // Every character left is whole: stepping lands exactly on the end
                // and each step covers one of the original or ellipsis sequences.
                const unsigned char* text = reinterpret_cast<const unsigned char*>(s.Buffer());
                for (int pos = 0; pos < s.Length(); pos = PF_String::AdvanceOneUTF8Character(text, pos)) {
                    const int next = PF_String::AdvanceOneUTF8Character(text, pos);
                    // Fatal, so that the loop below does not read past the end when the last
                    // character is incomplete.
                    ASSERT_LE(next, s.Length());
                    for (int i = pos + 1; i < next; ++i)
                        EXPECT_EQ(text[i] & 0xC0, 0x80);
                }
            }
        }
    }
}

// ---- Search and names -----------------------------------------------------------

TEST(PF_StringNames, UnicodeContainmentIgnoresCompositionAndOptionallyCase)
{
    // The same word with the accented letter as one character (C3 A9) and as a plain e followed by
    // a combining accent (CC 81). All four pairings of text and word must match when case is
    // ignored.
    const char* precomposed = "le caf\xC3\xA9";
    const char* decomposed = "le cafe\xCC\x81";
    const char* upperPrecomposed = "CAF\xC3\x89";
    const char* upperDecomposed = "CAFE\xCC\x81";
    for (const char* text : {precomposed, decomposed}) {
        for (const char* word : {upperPrecomposed, upperDecomposed}) {
            SCOPED_TRACE(std::string(text) + " / " + word);
            EXPECT_TRUE(PF_String(text).Contains_Unicode(word, true));
            EXPECT_FALSE(PF_String(text).Contains_Unicode(word, false));
        }
    }
    EXPECT_TRUE(PF_String(precomposed).Contains_Unicode("cafe\xCC\x81", false));
    EXPECT_FALSE(PF_String(precomposed).Contains_Unicode("the", true));
    EXPECT_FALSE(PF_String(precomposed).Contains_Unicode(nullptr, true));
    EXPECT_FALSE(PF_String(precomposed).Contains_Unicode("", true));
    EXPECT_FALSE(PF_String().Contains_Unicode("a", true));
    EXPECT_TRUE(PF_String("Stra\xC3\x9F" "e \xFF").Contains_Unicode("STRASSE", true)) << "full case folding; bad bytes tolerated";
    // Plain ASCII texts, searched without conversion, and the non-ASCII
    // characters whose folding meets them.
    const struct {
        const char* text;
        const char* word;
        bool caseInsensitive;
        bool found;
    } cases[] = {
        {"Walk cycle 12", "WAL", true, true},   {"Walk cycle 12", "WAL", false, false},
        {"Walk cycle 12", "k c", false, true},  {"Walk cycle 12", "cycle 123", true, false},
        {"walk", "walk cycle", true, false},    {"walk", "\xE2\x84\xAA", true, true},  // KELVIN SIGN folds to k
        {"W\xC3\xA4lk", "WAL", true, false},    {"Wa\xCC\x88lk", "W\xC3\x84", true, true},
        {"[x]_{y}", "]_{", true, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PF_String(c.text).Contains_Unicode(c.word, c.caseInsensitive), c.found) << c.text << " / " << c.word;
}

TEST(PF_StringNames, SanitizesFileAndVariableNames)
{
    // False puts an underscore in place of each forbidden character, true removes it. Spaces,
    // brackets and UTF-8 letters are allowed and stay.
    PF_String file("a:b/c?");
    file.SanitizeFileName(false);
    EXPECT_EQ(file, "a_b_c_");
    PF_String all("<>:\"/\\|?*^ok.txt");
    all.SanitizeFileName(true);
    EXPECT_EQ(all, "ok.txt");
    PF_String kept("caf\xC3\xA9 (1).zavo");
    kept.SanitizeFileName();
    EXPECT_EQ(kept, "caf\xC3\xA9 (1).zavo");

    struct Case { const char* in; bool remove; const char* out; };
    // A leading digit gets an underscore in front in both modes. The replacement goes by bytes, so
    // the two-byte last letter of the second word turns into two underscores.
    const Case cases[] = {
        {"1st name", false, "_1st_name"},
        {"1st name", true, "_1stname"},
        {"caf\xC3\xA9", false, "caf__"},
        {"caf\xC3\xA9", true, "caf"},
        {"ok_Name9", false, "ok_Name9"},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        PF_String s(c.in);
        s.SanitizeVariableName(c.remove);
        EXPECT_EQ(s, c.out);
    }
}

TEST(PF_StringNames, MakesASCIISafeAndConvertsLineEndings)
{
    PF_String ascii("caf\xC3\xA9.");
    ascii.MakeASCIISafe();
    // Here too each byte above 127 is replaced by itself, so one accented letter gives two
    // question marks and the length in bytes stays the same.
    EXPECT_EQ(ascii, "caf??.");

    struct Case { const char* in; bool toLineFeed; const char* out; };
    // A CR LF pair is one line ending: "\r\r\n\n" holds three, a lone CR, a pair and a lone LF.
    // Towards CR LF, a pair that is already there must not be doubled.
    const Case cases[] = {
        {"a\r\nb\rc\n", true, "a\nb\nc\n"},
        {"\r\r\n\n", true, "\n\n\n"},
        {"a\nb\r\n", false, "a\r\nb\r\n"},
        {"\na\rb", false, "\r\na\rb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        PF_String s(c.in);
        s.ConvertLineEndings(c.toLineFeed);
        EXPECT_EQ(s, c.out);
    }
}
