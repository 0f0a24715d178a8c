/*
 * Drives the C interface from end to end. Archives are written, read back through the same
 * interface and handed to python3, unzip and 7z, and archives from 7z and from fixtures are read
 * in turn. write_sample and read_all are the two halves of the round trips, and sample_entries is
 * the plan that both the writing and the checks follow, in order. Checks that need an outside tool
 * are skipped where it is not installed. The remaining tests fix the error messages, the rules on
 * handle state and the bounds that extraction must keep; a handle for writing ends with
 * KQZipArchiveFinish, one for reading with KQZipArchiveClose.
 */
#include <gtest/gtest.h>

#include "archive_tools.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "kqzip/kqzip.h"

namespace {

std::string temp_path(const std::string& name)
{
    return archive_test::scratch_path("kqzip_" + name);
}

std::string fixture(const std::string& name)
{
    return std::string(ARCHIVE_FIXTURES) + "/" + name;
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The shell's command -v succeeds just when the name can be run, and nothing of the tool itself is
// started.
bool tool_available(const char* name)
{
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Gives the raw status of std::system, so compare it with 0 and nothing else. The command reaches
// the shell as it stands: paths in it must be free of spaces, and in a chain the redirection
// covers the last command alone.
int run(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str());
}

// Compressible text from a fixed seed. The same n always gives the same text, so a test can call
// this again for the expected bytes instead of keeping them.
std::string some_text(std::size_t n)
{
    std::string s;
    std::mt19937 rng(42);
    while (s.size() < n) s += "{\"frame\": " + std::to_string(rng() % 1000) + ", \"value\": " + std::to_string(rng() % 100) + ".5}\n";
    // The loop adds whole lines and may overshoot; this cuts the last one to the exact size.
    s.resize(n);
    return s;
}

// Noise from a fixed seed, repeatable like some_text, but with nothing for a compressor to gain.
std::string random_bytes(std::size_t n)
{
    std::mt19937 rng(7);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng());
    return s;
}

struct written_entry {
    std::string name;
    std::string bytes;
    int method;
    int level;
};

// Writes one entry from start to finish. The settings come first because they apply to the entry
// that is created next.
void write_entry(KQZipArchiveHandle h, const written_entry& e)
{
    ASSERT_TRUE(KQZipSpecifyCompression(h, e.method, e.level)) << KQZipGetLastErrorMessage(h);
    ASSERT_TRUE(KQZipFileCreate(h, e.name.c_str(), nullptr, false)) << KQZipGetLastErrorMessage(h);
    // Pieces of 30000 bytes make an entry span several writes: 100000 bytes go as three full
    // pieces and one of 10000. An empty entry makes no write call at all, so create and finish
    // alone must give a valid entry.
    for (std::size_t i = 0; i < e.bytes.size(); i += 30000)
        ASSERT_TRUE(KQZipFileWrite(h, e.bytes.data() + i, std::min<std::size_t>(30000, e.bytes.size() - i))) << KQZipGetLastErrorMessage(h);
    ASSERT_TRUE(KQZipFileFinish(h)) << KQZipGetLastErrorMessage(h);
}

// Reads every file entry through the C interface: name -> bytes.
std::vector<std::pair<std::string, std::string>> read_all(const std::string& path)
{
    KQZipArchiveHandle h;
    EXPECT_TRUE(KQZipArchiveOpen(path.c_str(), nullptr, &h));
    std::vector<std::pair<std::string, std::string>> result;
    KQZipItemHandle item;
    while (KQZipGetNextItemHandle(h, &item)) {
        KQZipItemInfo info;
        KQZipGetItemInfo(item, &info);
        std::string bytes;
        // Entries of another type, such as folders, are still listed, with empty bytes, so the
        // result keeps the archive's full order.
        if (info.nType == 1) {
            EXPECT_TRUE(KQZipFileOpen(h, item)) << KQZipGetLastErrorMessage(h);
            char buf[10000];
            // Zero ends the data and a negative count is a failure. Both stop the loop, and the
            // checks after it look for a recorded error.
            for (int64_t n; (n = KQZipFileRead(h, buf, sizeof buf)) > 0;) bytes.append(buf, static_cast<std::size_t>(n));
            EXPECT_TRUE(KQZipFileClose(h)) << KQZipGetLastErrorMessage(h);
        }
        result.emplace_back(info.szName, bytes);
    }
    // The item loop ends in the same way at the last entry and on an error; the absence of a
    // message tells the two apart.
    EXPECT_EQ(KQZipGetLastErrorMessage(h), nullptr) << KQZipGetLastErrorMessage(h);
    KQZipArchiveClose(h);
    return result;
}

const std::vector<written_entry>& sample_entries()
{
    // Built once and compared by position, so new entries shift the others. The last name is split
    // into several literals because \xBC followed directly by "be" would take both letters as
    // further hex digits.
    static const std::vector<written_entry> entries = {
        {"stored.bin", random_bytes(5000), KQZipStored, 0},
        {"level1.json", some_text(200000), KQZipDeflate, 1},
        {"level5.json", some_text(300000), KQZipDeflate, 5},
        {"level9.json", some_text(100000), KQZipDeflate, 9},
        {"random.bin", random_bytes(100000), KQZipDeflate, 6},
        {"empty.txt", "", KQZipDeflate, 5},
        {"docs/\xC3\xBC" "ber \xE2\x82\xAC.txt", "UTF-8 name", KQZipDeflate, 5},
    };
    return entries;
}

// Writes the folder docs, then the sample entries, then on request one Deflate64 entry at the end.
// The reading tests count on this order.
std::string write_sample(const std::string& name, bool with_deflate64)
{
    std::string path = temp_path(name);
    KQZipArchiveHandle h;
    EXPECT_TRUE(KQZipArchiveCreate(path.c_str(), true, KQZipDeflate, 5, nullptr, KQZipNoEncryption, &h));
    // A fresh handle has no message at all, not an empty one.
    EXPECT_EQ(KQZipGetLastErrorMessage(h), nullptr);
    EXPECT_TRUE(KQZipDirectoryCreate(h, "docs", nullptr));
    for (const written_entry& e : sample_entries()) write_entry(h, e);
    if (with_deflate64) write_entry(h, {"deflate64.json", some_text(400000), KQZipDeflate64, 9});
    uint64_t size = 0;
    EXPECT_TRUE(KQZipArchiveFinish(h, &size));
    struct stat st;
    EXPECT_EQ(stat(path.c_str(), &st), 0);
    // The size reported must match the file on disk. stat comes after the finish, when the archive
    // is complete.
    EXPECT_EQ(size, static_cast<uint64_t>(st.st_size));
    return path;
}

TEST(ArchiveKQZip, WrittenArchivesReadBackThroughTheInterface)
{
    std::string path = write_sample("roundtrip.zip", true);
    auto entries = read_all(path);
    // The two extra entries are the folder docs and the Deflate64 entry: 7 + 2 = 9.
    ASSERT_EQ(entries.size(), sample_entries().size() + 2);
    EXPECT_EQ(entries[0].first, "docs");
    for (std::size_t i = 0; i < sample_entries().size(); ++i) {
        SCOPED_TRACE(sample_entries()[i].name);
        // Entry 0 is the folder, so sample i is found at i + 1.
        EXPECT_EQ(entries[i + 1].first, sample_entries()[i].name);
        EXPECT_EQ(entries[i + 1].second, sample_entries()[i].bytes);
    }
    EXPECT_EQ(entries.back().second, some_text(400000));
}

TEST(ArchiveKQZip, WrittenArchivesPassPythonZipfileAndUnzip)
{
    if (!tool_available("python3")) GTEST_SKIP() << "python3 is not installed";
    // No Deflate64 here, because Python's zipfile cannot unpack that method.
    std::string path = write_sample("python_check.zip", false);
    std::string out = temp_path("python_out");
    // testzip gives the name of the first bad entry, or None. The upper 16 bits of external_attr
    // hold the Unix mode, which must be 644 for files although the writer was given no mode.
    std::string script =
        "import sys, zipfile, os\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "assert z.testzip() is None\n"
        "for i in z.infolist():\n"
        "    if not i.is_dir():\n"
        "        assert (i.external_attr >> 16) & 0o777 == 0o644, oct(i.external_attr)\n"
        "z.extractall(sys.argv[2])\n";
    std::string script_path = temp_path("check.py");
    std::ofstream(script_path) << script;
    ASSERT_EQ(run("python3 " + script_path + " " + path + " " + out), 0);
    for (const written_entry& e : sample_entries()) {
        SCOPED_TRACE(e.name);
        EXPECT_EQ(read_file(out + "/" + e.name), e.bytes);
    }
    if (tool_available("unzip")) {
        // A second archive, now with the Deflate64 entry, which unzip can read.
        std::string with64 = write_sample("unzip_check.zip", true);
        EXPECT_EQ(run("unzip -t " + with64), 0);
        std::string unzipped = temp_path("unzip_out");
        // -o overwrites without asking; a question on the terminal would hold up the test.
        ASSERT_EQ(run("unzip -o " + with64 + " -d " + unzipped), 0);
        struct stat st;
        ASSERT_EQ(stat((unzipped + "/level5.json").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0444, 0444u);  // ordinary permissions, not none
        EXPECT_EQ(read_file(unzipped + "/deflate64.json"), some_text(400000));
    }
}

TEST(ArchiveKQZip, WrittenArchivesPass7z)
{
    if (!tool_available("7z")) GTEST_SKIP() << "7z is not installed";
    std::string path = write_sample("7z_check.zip", true);
    EXPECT_EQ(run("7z t " + path), 0);
    std::string out = temp_path("7z_out");
    // -y answers any question with yes, and -o takes its folder with no space between.
    ASSERT_EQ(run("7z x -y -o" + out + " " + path), 0);
    for (const written_entry& e : sample_entries()) {
        SCOPED_TRACE(e.name);
        EXPECT_EQ(read_file(out + "/" + e.name), e.bytes);
        struct stat st;
        ASSERT_EQ(stat((out + "/" + e.name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0444, 0444u);  // ordinary permissions, not none
    }
    EXPECT_EQ(read_file(out + "/deflate64.json"), some_text(400000));
    struct stat folder;
    ASSERT_EQ(stat((out + "/docs").c_str(), &folder), 0);
    // The explicit entry for docs has to come out as a folder and not as an empty file.
    EXPECT_TRUE(S_ISDIR(folder.st_mode));
}

// Files of every kind 7z treats differently: text it compresses, noise it
// stores, an empty file, a long run, and a UTF-8 name in a folder.
std::map<std::string, std::string> files_for_7z()
{
    // Keyed by name, because the order in which 7z adds files is not part of the check.
    return {
        {"text.json", some_text(200000)},
        {"noise.bin", random_bytes(70000)},
        {"empty.txt", ""},
        {"run.txt", std::string(200000, 'r')},
        {"sub/\xC3\xBC" "ber \xE2\x82\xAC.txt", "UTF-8 name"},
    };
}

TEST(ArchiveKQZip, ReadsArchivesWrittenBy7z)
{
    if (!tool_available("7z")) GTEST_SKIP() << "7z is not installed";
    std::string source = temp_path("7z_source");
    ASSERT_EQ(run("mkdir -p " + source + "/sub"), 0);
    for (const auto& [name, bytes] : files_for_7z()) std::ofstream(source + "/" + name, std::ios::binary) << bytes;
    // One run for each method a reader must know here; the switches make 7z use it, and -mx=0
    // means storing.
    const struct {
        const char* name;
        const char* switches;
    } methods[] = {{"stored", "-mx=0"}, {"deflate", "-mm=Deflate -mx=1"}, {"deflate64", "-mm=Deflate64 -mx=5"}};
    for (const auto& method : methods) {
        SCOPED_TRACE(method.name);
        std::string path = temp_path(std::string("by7z_") + method.name + ".zip");
        // Run from inside the source folder on ".", so that the names in the archive are relative
        // to it.
        ASSERT_EQ(run("cd " + source + " && 7z a -tzip " + method.switches + " " + path + " ."), 0);
        std::map<std::string, std::string> files;
        bool folder_seen = false;
        for (const auto& [name, bytes] : read_all(path)) {
            // A folder may be named with or without its closing slash, and both are accepted. It
            // is kept out of files so that the maps can be compared whole.
            if (name == "sub" || name == "sub/") folder_seen = true;
            else files[name] = bytes;
        }
        EXPECT_TRUE(folder_seen);
        // Comparing whole maps also catches an entry that is missing or one too many.
        EXPECT_EQ(files, files_for_7z());
    }
}

TEST(ArchiveKQZip, ReadsArchivesOfAnIndependentWriter)
{
    auto entries = read_all(fixture("python_mixed.zip"));
    // Count, one name and some lengths are compared here; read_all itself fails the test when an
    // entry reports an error.
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(entries[3].first, "raw.bin");
    EXPECT_EQ(entries[3].second.size(), 1024u);
    auto streamed = read_all(fixture("python_streamed.zip"));
    ASSERT_EQ(streamed.size(), 2u);
    EXPECT_EQ(streamed[1].second.size(), 1024u);
}

TEST(ArchiveKQZip, ManyEntriesUseZip64EndRecords)
{
    std::string path = temp_path("many.zip");
    KQZipArchiveHandle h;
    ASSERT_TRUE(KQZipArchiveCreate(path.c_str(), true, KQZipStored, 0, nullptr, KQZipNoEncryption, &h));
    // The classic end record counts entries in 16 bits, at most 65535. 65546 entries do not fit,
    // so the count has to go into the ZIP64 records.
    const int count = 65536 + 10;
    for (int i = 0; i < count; ++i) {
        std::string name = "e" + std::to_string(i);
        ASSERT_TRUE(KQZipFileCreate(h, name.c_str(), nullptr, false));
        // Each entry holds its own name, so a mixed-up entry can be recognised by its contents.
        ASSERT_TRUE(KQZipFileWrite(h, name.data(), name.size()));
        ASSERT_TRUE(KQZipFileFinish(h));
    }
    ASSERT_TRUE(KQZipArchiveFinish(h, nullptr));
    KQZipArchiveHandle r;
    ASSERT_TRUE(KQZipArchiveOpen(path.c_str(), nullptr, &r));
    // A null item pointer just moves on to the next entry, which is enough for counting.
    int seen = 0;
    while (KQZipGetNextItemHandle(r, nullptr)) ++seen;
    EXPECT_EQ(seen, count);
    KQZipArchiveClose(r);
    if (tool_available("unzip")) {
        EXPECT_EQ(run("unzip -tq " + path), 0);
    }
    if (tool_available("7z")) {
        EXPECT_EQ(run("7z t " + path), 0);
    }
    if (tool_available("python3")) {
        // Numbering starts at 0, so e65545 is the last entry, well past the reach of a 16-bit
        // count.
        EXPECT_EQ(run("python3 -c \"import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); assert len(z.namelist()) == " +
                      std::to_string(count) + "; assert z.read('e65545') == b'e65545'\" " + path),
                  0);
    }
}

TEST(ArchiveKQZip, HandleKindsAreChecked)
{
    KQZipArchiveHandle w, r;
    std::string path = temp_path("kinds.zip");
    ASSERT_TRUE(KQZipArchiveCreate(path.c_str(), true, KQZipDeflate, 5, nullptr, KQZipNoEncryption, &w));
    // Reading through a handle made for writing is refused, and the refusal is recorded in the
    // handle.
    EXPECT_FALSE(KQZipFileOpen(w, nullptr));
    EXPECT_STREQ(KQZipGetLastErrorMessage(w), "inadmissible usage of archive handle obtained for reading");
    EXPECT_TRUE(KQZipArchiveFinish(w, nullptr) == false);  // the handle recorded a failure
    ASSERT_TRUE(KQZipArchiveOpen(fixture("hello_stored.zip").c_str(), nullptr, &r));
    EXPECT_EQ(KQZipGetLastErrorMessage(r), nullptr);
    EXPECT_FALSE(KQZipFileCreate(r, "x", nullptr, false));
    EXPECT_STREQ(KQZipGetLastErrorMessage(r), "inadmissible usage of archive handle obtained for writing");
    // No entry is open and the buffer is null, yet reading zero bytes gives 0 and not an error.
    EXPECT_EQ(KQZipFileRead(r, nullptr, 0), 0);
    KQZipArchiveClose(r);
    // There is no handle to hold a message, so the call answers with a fixed text. Null would mean
    // that there was no error.
    EXPECT_STREQ(KQZipGetLastErrorMessage(nullptr), "empty archive handle has been specified (function KQZipGetLastErrorMessage)");
}

TEST(ArchiveKQZip, CrcContinuesFromThePreviousValue)
{
    EXPECT_EQ(KQZipCRC(0, "abc", 3), 0x352441C2u);
    // The result for "ab" is passed on as the start for "c", which gives the same value as "abc"
    // in one go.
    EXPECT_EQ(KQZipCRC(KQZipCRC(0, "ab", 2), "c", 1), 0x352441C2u);
    // With length 0 the previous value comes back unchanged.
    EXPECT_EQ(KQZipCRC(1234, "abc", 0), 1234u);
}

TEST(ArchiveKQZip, SettingsAndEntryStateAreChecked)
{
    // One handle goes through all the failures below: each puts its own message in place of the
    // last, and later calls still work.
    KQZipArchiveHandle h;
    std::string path = temp_path("settings.zip");
    ASSERT_TRUE(KQZipArchiveCreate(path.c_str(), true, KQZipDeflate, 5, nullptr, KQZipNoEncryption, &h));
    EXPECT_TRUE(KQZipSpecifyCompression(h, 3, 0));  // level 0 is stored whatever the code
    EXPECT_FALSE(KQZipSpecifyCompression(h, 5, 1));
    EXPECT_STREQ(KQZipGetLastErrorMessage(h), "unknown compression method");
    EXPECT_FALSE(KQZipSpecifyCompression(h, 1, 10));
    EXPECT_STREQ(KQZipGetLastErrorMessage(h), "wrong compression level (valid range: 0 - 9)");
    EXPECT_FALSE(KQZipSpecifyEncryption(h, nullptr, 2));
    EXPECT_STREQ(KQZipGetLastErrorMessage(h), "encryption key is not specified (function KQZipSpecifyEncryption)");
    EXPECT_FALSE(KQZipFileWrite(h, "x", 1));
    EXPECT_STREQ(KQZipGetLastErrorMessage(h), "cannot encode buffer - encoding is not started");
    EXPECT_FALSE(KQZipFileFinish(h));
    EXPECT_STREQ(KQZipGetLastErrorMessage(h), "cannot finish file encoding - it is not started");
    EXPECT_FALSE(KQZipFileCreate(h, "", nullptr, false));
    EXPECT_STREQ(KQZipGetLastErrorMessage(h), "name of the file to create is missing or empty");
    // Valid settings again, so that the next refusals come from the open entry alone.
    ASSERT_TRUE(KQZipSpecifyCompression(h, 1, 5));
    ASSERT_TRUE(KQZipFileCreate(h, "a.txt", nullptr, false));
    EXPECT_FALSE(KQZipFileCreate(h, "b.txt", nullptr, false));
    EXPECT_STREQ(KQZipGetLastErrorMessage(h), "cannot start file encoding while previous file encoding is in progress");
    EXPECT_FALSE(KQZipDirectoryCreate(h, "d", nullptr));
    EXPECT_STREQ(KQZipGetLastErrorMessage(h), "cannot add directory while file encoding is in progress");
    // The refused calls must not have disturbed a.txt, which is still open and takes its data.
    EXPECT_TRUE(KQZipFileWrite(h, "first entry", 11));
    EXPECT_TRUE(KQZipFileFinish(h));
    // Preset to 99, so the 0 below shows that KQZipArchiveFinish wrote the value itself.
    uint64_t size = 99;
    EXPECT_FALSE(KQZipArchiveFinish(h, &size));  // earlier calls failed: the archive is reported incomplete
    EXPECT_EQ(size, 0u);
}

TEST(ArchiveKQZip, CreateWithoutOverwriteKeepsAnExistingFile)
{
    std::string path = temp_path("existing.zip");
    std::ofstream(path) << "keep me";
    KQZipArchiveHandle h;
    EXPECT_FALSE(KQZipArchiveCreate(path.c_str(), false, KQZipDeflate, 5, nullptr, KQZipNoEncryption, &h));
    // Even a failed create hands back a handle. It carries the message and is still ended with
    // KQZipArchiveFinish.
    ASSERT_NE(h, nullptr);
    EXPECT_NE(std::string(KQZipGetLastErrorMessage(h)).find("cannot create"), std::string::npos);
    EXPECT_FALSE(KQZipArchiveFinish(h, nullptr));
    // Checked after the finish, since neither the refused create nor the finish may touch the
    // file.
    EXPECT_EQ(read_file(path), "keep me");
}

TEST(ArchiveKQZip, AWriterThatFailsReleasesItsCaller)
{
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    KQZipArchiveHandle h;
    // Opening /dev/full works and each write to it fails as on a full disk, so the error comes up
    // later, while data is being written.
    ASSERT_TRUE(KQZipArchiveCreate("/dev/full", true, KQZipDeflate, 5, nullptr, KQZipNoEncryption, &h));
    // Noise does not shrink, so up to 8 MiB really have to be written, more than a buffer is
    // likely to hide.
    std::string data = random_bytes(1 << 20);
    bool ok = KQZipFileCreate(h, "big.bin", nullptr, false);
    // The error may show in a later call than the one whose data caused it, so the loop goes on
    // until a call fails. The test ends only if every call returns.
    for (int i = 0; ok && i < 8; ++i) ok = KQZipFileWrite(h, data.data(), data.size());
    if (ok) ok = KQZipFileFinish(h);
    EXPECT_FALSE(ok);
    EXPECT_NE(std::string(KQZipGetLastErrorMessage(h)).find("cannot write"), std::string::npos) << KQZipGetLastErrorMessage(h);
    EXPECT_FALSE(KQZipArchiveFinish(h, nullptr));
}

TEST(ArchiveKQZip, SameNameGivesTheFirstEntrysHandle)
{
    KQZipArchiveHandle h;
    ASSERT_TRUE(KQZipArchiveOpen(fixture("same_names.zip").c_str(), nullptr, &h));
    KQZipItemHandle first, second;
    ASSERT_TRUE(KQZipGetNextItemHandle(h, &first));
    ASSERT_TRUE(KQZipGetNextItemHandle(h, &second));
    // Two entries share one name, and the second gives the handle of the first, so opening it
    // below reads the first entry's bytes.
    EXPECT_EQ(first, second);
    ASSERT_TRUE(KQZipFileOpen(h, second));
    char buf[16];
    EXPECT_EQ(KQZipFileRead(h, buf, sizeof buf), 5);
    EXPECT_EQ(std::string(buf, 5), "first");
    EXPECT_TRUE(KQZipFileClose(h));
    ASSERT_TRUE(KQZipArchiveGotoBeginning(h));
    KQZipItemHandle again;
    ASSERT_TRUE(KQZipGetNextItemHandle(h, &again));
    // Starting over gives the same handle for the same entry, not a new one.
    EXPECT_EQ(again, first);
    KQZipArchiveClose(h);
}

TEST(ArchiveKQZip, EntryNamesNeverLeaveTheDestination)
{
    std::string dest = temp_path("dest");
    mkdir(dest.c_str(), 0755);
    KQZipArchiveHandle h;
    ASSERT_TRUE(KQZipArchiveOpen(fixture("evil_names.zip").c_str(), nullptr, &h));
    KQZipItemHandle item;
    std::vector<bool> extracted;
    while (KQZipGetNextItemHandle(h, &item)) {
        // A refused entry does not end the loop; the ones after it are still reached.
        extracted.push_back(KQZipExtractItemTo(h, item, dest.c_str(), true, false));
        if (!extracted.back()) {
            EXPECT_STREQ(KQZipGetLastErrorMessage(h), "zip item name would lead outside the destination folder");
        }
        if (extracted.size() < 4) {
            // A null target path must not get round the name check. The fourth entry is left out
            // because its name is allowed.
            EXPECT_FALSE(KQZipExtractItem(h, item, nullptr, false));
        }
    }
    KQZipArchiveClose(h);
    // Three names are refused and the fourth, good/ok.txt, is extracted; its contents happen to be
    // the word "bad".
    EXPECT_EQ(extracted, (std::vector<bool>{false, false, false, true}));
    EXPECT_EQ(read_file(dest + "/good/ok.txt"), "bad");
    struct stat st;
    // Looks in places where a refused entry would have landed if its name had been followed.
    EXPECT_NE(stat((testing::TempDir() + "evil.txt").c_str(), &st), 0);
    EXPECT_NE(stat("/abs.txt", &st), 0);
}

TEST(ArchiveKQZip, ExtractionNeverWritesThroughSymbolicLinks)
{
    std::string dest = temp_path("linked");
    std::string outside = temp_path("outside");
    mkdir(dest.c_str(), 0755);
    mkdir(outside.c_str(), 0755);
    // The folder name good, inside the destination, is a link to a folder outside it. The entry
    // name good/ok.txt is harmless in itself, so a check of names alone would let it through.
    ASSERT_EQ(symlink(outside.c_str(), (dest + "/good").c_str()), 0);
    KQZipArchiveHandle h;
    ASSERT_TRUE(KQZipArchiveOpen(fixture("evil_names.zip").c_str(), nullptr, &h));
    KQZipItemHandle item;
    // Four steps lead to good/ok.txt, the one entry whose name is allowed.
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(KQZipGetNextItemHandle(h, &item));
    EXPECT_FALSE(KQZipExtractItemTo(h, item, dest.c_str(), true, false));
    EXPECT_STREQ(KQZipGetLastErrorMessage(h), "zip item would be written through a symbolic link");
    KQZipArchiveClose(h);
    struct stat st;
    EXPECT_NE(stat((outside + "/ok.txt").c_str(), &st), 0);
}

TEST(ArchiveKQZip, ExtractItemToFlattensFilesUnlessAskedToKeepFolders)
{
    std::string path = write_sample("extract.zip", false);
    std::string flat = temp_path("flat");
    KQZipArchiveHandle h;
    ASSERT_TRUE(KQZipArchiveOpen(path.c_str(), nullptr, &h));
    KQZipItemHandle item;
    while (KQZipGetNextItemHandle(h, &item)) {
        KQZipItemInfo info;
        KQZipGetItemInfo(item, &info);
        // The prefix with its slash picks the file in docs and passes over the entry for the
        // folder itself.
        if (std::string(info.szName).rfind("docs/", 0) == 0) {
            // With false for keeping folders, docs/ is dropped and the file lands directly in
            // flat, a folder the test does not make itself.
            ASSERT_TRUE(KQZipExtractItemTo(h, item, flat.c_str(), false, true)) << KQZipGetLastErrorMessage(h);
        }
    }
    KQZipArchiveClose(h);
    EXPECT_EQ(read_file(flat + "/\xC3\xBC" "ber \xE2\x82\xAC.txt"), "UTF-8 name");
}

TEST(ArchiveKQZip, DamagedArchivesReportTheirErrors)
{
    std::string good = read_file(fixture("python_mixed.zip"));
    std::string path = temp_path("broken.zip");
    // A ZIP is read from its end, where the directory is found, so cutting 30 bytes off breaks the
    // listing and not just one entry.
    std::ofstream(path, std::ios::binary) << good.substr(0, good.size() - 30);
    KQZipArchiveHandle h;
    ASSERT_TRUE(KQZipArchiveOpen(path.c_str(), nullptr, &h));  // opening checks only that the file exists
    EXPECT_FALSE(KQZipGetNextItemHandle(h, nullptr));
    EXPECT_NE(KQZipGetLastErrorMessage(h), nullptr);
    // Closing succeeds even though reading failed before it.
    EXPECT_TRUE(KQZipArchiveClose(h));

    KQZipArchiveHandle missing;
    // The failed open still sets the handle, which is needed for the message and has to be closed.
    EXPECT_FALSE(KQZipArchiveOpen(temp_path("no_such.zip").c_str(), nullptr, &missing));
    EXPECT_STREQ(KQZipGetLastErrorMessage(missing), "the archive does not exist");
    KQZipArchiveClose(missing);
}

// Records the kind and the items left for each call. user is the vector given with the callback,
// which must live until the archive is finished; returning 0 lets the work go on.
int count_progress(const char*, int kind, uint64_t, uint32_t items_left, uint32_t, uint64_t, uint64_t, void* user)
{
    auto* calls = static_cast<std::vector<std::pair<int, uint32_t>>*>(user);
    calls->emplace_back(kind, items_left);
    return 0;
}

TEST(ArchiveKQZip, AddPathStoresATreeWithoutFollowingLinks)
{
    std::string root = temp_path("tree");
    mkdir(root.c_str(), 0755);
    mkdir((root + "/docs").c_str(), 0755);
    mkdir((root + "/docs/sub").c_str(), 0755);
    std::ofstream(root + "/docs/a.txt") << "alpha";
    std::ofstream(root + "/docs/sub/b.txt") << "beta";
    // The link points back to a folder above it, so following it would never come to an end.
    ASSERT_EQ(symlink((root + "/docs").c_str(), (root + "/docs/sub/loop").c_str()), 0);
    std::string path = temp_path("tree.zip");
    KQZipArchiveHandle h;
    ASSERT_TRUE(KQZipArchiveCreate(path.c_str(), true, KQZipDeflate, 5, nullptr, KQZipNoEncryption, &h));
    std::vector<std::pair<int, uint32_t>> calls;
    ASSERT_TRUE(KQZipSetProgressCallback(h, count_progress, &calls));
    // The second path is cut from the front of the names: root/docs/a.txt is stored as docs/a.txt.
    ASSERT_TRUE(KQZipAddPath(h, (root + "/docs").c_str(), (root + "/").c_str(), false)) << KQZipGetLastErrorMessage(h);
    ASSERT_TRUE(KQZipArchiveFinish(h, nullptr));
    EXPECT_EQ(calls.size(), 4u);  // two folders and two files
    // The first call still counts its own item among those left. The link is not counted.
    EXPECT_EQ(calls.front().second, 4u);
    auto entries = read_all(path);
    std::map<std::string, std::string> by_name(entries.begin(), entries.end());
    EXPECT_EQ(by_name["docs/a.txt"], "alpha");
    EXPECT_EQ(by_name["docs/sub/b.txt"], "beta");
    EXPECT_EQ(by_name.count("docs/sub/loop"), 0u);
    EXPECT_EQ(entries.back().first, "docs");  // a folder's entry follows its contents
}

}  // namespace
