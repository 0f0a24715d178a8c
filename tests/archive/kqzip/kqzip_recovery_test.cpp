// Extraction around damaged entries, extraction over existing files, and
// archives that replace an existing file, through the C interface.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "archive_tools.h"

#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kqzip/kqzip.h"

using archive_test::read_file;
using archive_test::write_file;

namespace {

// The prefix keeps these files apart from those of the other suites, which use prefixes of their
// own.
std::string temp_path(const std::string& name)
{
    return archive_test::scratch_path("recovery_" + name);
}

// Method and passphrase belong to the entry, so one archive can mix clear and encrypted entries.
struct planned_entry {
    std::string name;
    std::string bytes;
    int method;
    const char* passphrase;  // null: in the clear
};

// Writes the entries in the order given. An ASSERT here leaves this function and not the calling
// test, which goes on with the failure recorded.
void write_entries(const std::string& path, const std::vector<planned_entry>& entries)
{
    KQZipArchiveHandle h;
    ASSERT_TRUE(KQZipArchiveCreate(path.c_str(), true, KQZipDeflate, 5, nullptr, KQZipNoEncryption, &h));
    for (const planned_entry& e : entries) {
        // Level 0 would store the data whatever the method, so the compressing methods need
        // another level.
        ASSERT_TRUE(KQZipSpecifyCompression(h, e.method, e.method == KQZipStored ? 0 : 5));
        // Set again for each entry, so that a clear entry after an encrypted one is explicitly
        // asked for in the clear.
        ASSERT_TRUE(KQZipSpecifyEncryption(h, e.passphrase ? e.passphrase : "", e.passphrase ? KQZipAES256 : KQZipNoEncryption));
        ASSERT_TRUE(KQZipFileCreate(h, e.name.c_str(), nullptr, e.passphrase != nullptr)) << KQZipGetLastErrorMessage(h);
        ASSERT_TRUE(KQZipFileWrite(h, e.bytes.data(), e.bytes.size())) << KQZipGetLastErrorMessage(h);
        ASSERT_TRUE(KQZipFileFinish(h)) << KQZipGetLastErrorMessage(h);
    }
    ASSERT_TRUE(KQZipArchiveFinish(h, nullptr));
}

// Flips a byte in the middle of the named entry's stored data.
void damage_entry(const std::string& path, const std::string& name)
{
    // The whole archive is changed in memory and written back at the same length, so the offsets
    // in its directory stay right.
    std::string bytes = read_file(path);
    std::size_t header = bytes.find(std::string("PK\x03\x04", 4));
    // Walks the local headers by their signature and resumes just past the last match when the
    // name differs.
    for (; header != std::string::npos; header = bytes.find(std::string("PK\x03\x04", 4), header + 4)) {
        // ZIP numbers are little-endian: bytes 34 12 read as 0x1234. The casts keep bytes from
        // 0x80 up from turning negative.
        auto u16 = [&](std::size_t at) { return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8; };
        // A local header has 30 fixed bytes, with the name length at 26 and the extra length at
        // 28; name, extra field and data follow.
        std::size_t name_length = u16(header + 26), extra_length = u16(header + 28);
        if (bytes.compare(header + 30, name_length, name) != 0) continue;
        // The packed size is a 32-bit number at offset 18, read as two halves. It has to be
        // present in the local header for the middle to be found.
        std::size_t packed = u16(header + 18) | static_cast<std::size_t>(u16(header + 20)) << 16;
        // With a 5-byte name, no extra field and 10 packed bytes this is header + 40. XOR with a
        // nonzero value always changes the byte, and the headers stay whole, so the damage shows
        // when the data is decoded.
        bytes[header + 30 + name_length + extra_length + packed / 2] ^= 0x55;
        write_file(path, bytes);
        return;
    }
    // Stops a misspelt name from passing as a test on an undamaged archive.
    FAIL() << "no entry " << name;
}

// The names of the entries that failed, in archive order, and the message of the first failure.
struct extraction {
    std::vector<std::string> failed;  // names
    std::string first_error;
};

// Tries every entry the archive lists and goes on after a failure, since what happens to the later
// entries is what the tests ask.
extraction extract_all(const std::string& archive, const std::string& folder, const char* passphrase)
{
    extraction result;
    KQZipArchiveHandle h;
    // EXPECT, because ASSERT returns without a value and so does not compile in a function that
    // returns one.
    EXPECT_TRUE(KQZipArchiveOpen(archive.c_str(), passphrase, &h));
    KQZipItemHandle item;
    while (KQZipGetNextItemHandle(h, &item)) {
        KQZipItemInfo info;
        KQZipGetItemInfo(item, &info);
        if (!KQZipExtractItemTo(h, item, folder.c_str(), true, false)) {
            result.failed.push_back(info.szName);
            // Read at once, since a later failing call puts its own message in its place.
            if (result.first_error.empty()) result.first_error = KQZipGetLastErrorMessage(h);
        }
    }
    KQZipArchiveClose(h);
    return result;
}

}  // namespace

// One damaged entry among intact ones, for every method and for a passphrase
// that does not fit: the entries after it extract as unzip extracts them, and
// the file the damaged entry would have replaced keeps its old bytes.
TEST(ArchiveKQZipRecovery, IntactEntriesAroundADamagedOneExtract)
{
    // The last case damages nothing: its middle entry is encrypted with one passphrase and the
    // archive is opened with another.
    struct Case {
        const char* name;
        int method;
        bool wrong_passphrase;
    } cases[] = {
        {"stored", KQZipStored, false},   {"deflate", KQZipDeflate, false}, {"deflate64", KQZipDeflate64, false},
        {"bzip2", KQZipBzip2, false},     {"ppmd", KQZipPPMd, false},       {"wrong passphrase", KQZipDeflate, true},
    };
    // Asked for in three different sizes, so one entry's text cannot pass for another's.
    const std::string first = archive_test::sample_text(150000, 1), middle = archive_test::sample_text(200000, 2),
                      last = archive_test::sample_text(120000, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string archive = temp_path(std::string(c.name) + ".zip");
        // The bad entry stands in the middle, to show that both the entry before it and the one
        // after it survive.
        write_entries(archive, {{"first.txt", first, c.method, nullptr},
                                {"docs/middle.txt", middle, c.method, c.wrong_passphrase ? "other" : nullptr},
                                {"last.txt", last, c.method, nullptr}});
        if (!c.wrong_passphrase) damage_entry(archive, "docs/middle.txt");

        std::string ours = temp_path(std::string(c.name) + "_ours");
        std::filesystem::create_directories(ours + "/docs");
        // Stands for a file the user already has under the damaged entry's name. It must exist
        // before extraction, to show that it is replaced only by good data.
        write_file(ours + "/docs/middle.txt", "the user's notes");
        // The first and last entries are in the clear, so the wrong passphrase concerns the middle
        // one alone.
        extraction result = extract_all(archive, ours, c.wrong_passphrase ? "right" : nullptr);
        EXPECT_EQ(result.failed, std::vector<std::string>{"docs/middle.txt"}) << result.first_error;
        EXPECT_EQ(read_file(ours + "/first.txt"), first);
        EXPECT_EQ(read_file(ours + "/last.txt"), last);
        EXPECT_EQ(read_file(ours + "/docs/middle.txt"), "the user's notes");
        // The empty braces make the end iterator, so the distance is the number of names in the
        // folder; 1 is the user's file itself.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(ours + "/docs"), {}), 1) << "a temporary file was left";

        if (archive_test::tool_available("unzip") && c.method != KQZipPPMd) {
            std::string theirs = temp_path(std::string(c.name) + "_unzip");
            // The exit status is not checked, because unzip reports the bad entry as an error; the
            // intact files are compared instead.
            archive_test::run_tool({"unzip", "-qq", "-P", "right", archive, "-d", theirs});
            EXPECT_EQ(read_file(theirs + "/first.txt"), first);
            EXPECT_EQ(read_file(theirs + "/last.txt"), last);
        }
    }
}

TEST(ArchiveKQZipRecovery, AnEntryWhoseFolderCannotBeMadeLeavesTheOthers)
{
    std::string archive = temp_path("blocked.zip");
    write_entries(archive, {{"a.txt", "alpha", KQZipDeflate, nullptr},
                            {"blocked/b.txt", "beta", KQZipDeflate, nullptr},
                            {"c.txt", "gamma", KQZipDeflate, nullptr}});
    std::string folder = temp_path("blocked");
    std::filesystem::create_directories(folder);
    // A plain file holds the name that blocked/b.txt needs for its folder, so that folder cannot
    // be made. The entry before it and the one after it need no folder.
    write_file(folder + "/blocked", "a file where the folder would go");
    extraction result = extract_all(archive, folder, nullptr);
    EXPECT_EQ(result.failed, std::vector<std::string>{"blocked/b.txt"});
    EXPECT_EQ(read_file(folder + "/a.txt"), "alpha");
    EXPECT_EQ(read_file(folder + "/c.txt"), "gamma");
}

// Reading an entry by hand after a failed one works too.
TEST(ArchiveKQZipRecovery, ReadingGoesOnAfterAFailedExtraction)
{
    std::string archive = temp_path("read_after.zip");
    write_entries(archive, {{"bad.txt", archive_test::sample_text(80000, 4), KQZipDeflate, nullptr},
                            {"good.txt", "still readable", KQZipDeflate, nullptr}});
    damage_entry(archive, "bad.txt");
    KQZipArchiveHandle h;
    ASSERT_TRUE(KQZipArchiveOpen(archive.c_str(), nullptr, &h));
    KQZipItemHandle bad, good;
    // Both handles are taken before the failure, so the second must still be usable after it.
    ASSERT_TRUE(KQZipGetNextItemHandle(h, &bad));
    ASSERT_TRUE(KQZipGetNextItemHandle(h, &good));
    EXPECT_FALSE(KQZipExtractItem(h, bad, temp_path("bad.txt").c_str(), false));
    ASSERT_TRUE(KQZipFileOpen(h, good)) << KQZipGetLastErrorMessage(h);
    char buffer[64];
    // The text has 14 bytes and the buffer 64, so the read returns what there is and not the size
    // asked for.
    EXPECT_EQ(KQZipFileRead(h, buffer, sizeof buffer), 14);
    EXPECT_TRUE(KQZipFileClose(h));
    KQZipArchiveClose(h);
    struct stat st;
    // stat has to fail: a failed extraction leaves no partial file under the target name.
    EXPECT_NE(stat(temp_path("bad.txt").c_str(), &st), 0);
}

namespace {

// Limits the file size of this process for one scope; a write past it fails with EFBIG.
class file_size_limit {
public:
    // The limit holds for the whole process, so the object should live just as long as the calls
    // under test.
    explicit file_size_limit(rlim_t bytes)
    {
        // By default SIGXFSZ ends the process; with the signal ignored, the write returns an error
        // that the library can report. This comes before the limit is lowered.
        _old_handler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &_old);
        // The copy keeps the hard limit. Just the soft one is lowered, so the destructor may raise
        // it again without privileges.
        rlimit limit = _old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~file_size_limit()
    {
        // The limit goes back first; with the handler first, a write in between could still end
        // the process.
        setrlimit(RLIMIT_FSIZE, &_old);
        std::signal(SIGXFSZ, _old_handler);
    }

private:
    // The state found on entry, put back by the destructor. Nested objects therefore have to end
    // in reverse order, as scopes make them do.
    rlimit _old;
    void (*_old_handler)(int);
};

}  // namespace

// A full disk part-way through: the old archive stays whole and nothing is left beside it.
TEST(ArchiveKQZipRecovery, AnArchiveThatCannotBeFinishedKeepsTheOldOne)
{
    std::string folder = temp_path("replace");
    std::filesystem::create_directories(folder);
    std::string path = folder + "/project.zip";
    write_entries(path, {{"old.txt", "the previous version", KQZipDeflate, nullptr}});
    // Taken before the failing attempt, for the byte-for-byte comparison afterwards.
    const std::string old_bytes = read_file(path);

    // Declared outside the inner scope, so that the checks run after the file size limit is
    // lifted.
    bool ok;
    std::string message;
    {
        // Stored data does not shrink, so 300000 bytes are sure to pass a limit of 100000.
        file_size_limit limit(100000);
        KQZipArchiveHandle h;
        ASSERT_TRUE(KQZipArchiveCreate(path.c_str(), true, KQZipStored, 0, nullptr, KQZipNoEncryption, &h));
        std::string data = archive_test::sample_noise(300000, 9);
        // The chain stops at the first call that fails; which of the three reports the error does
        // not matter.
        ok = KQZipFileCreate(h, "new.bin", nullptr, false) && KQZipFileWrite(h, data.data(), data.size()) && KQZipFileFinish(h);
        if (!ok) message = KQZipGetLastErrorMessage(h);
        // KQZipArchiveFinish stands on the left so that it runs even when ok is already false; the
        // other way round, && would skip it and the handle would never be finished.
        ok = KQZipArchiveFinish(h, nullptr) && ok;
    }
    EXPECT_FALSE(ok);
    // The system's own text for EFBIG shows that the size limit caused the failure and not
    // something else.
    EXPECT_NE(message.find(std::strerror(EFBIG)), std::string::npos) << message;
    EXPECT_EQ(read_file(path), old_bytes);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1) << "a temporary file was left";
}

// The root folder itself makes no entry: unzip refuses an entry named "/".
TEST(ArchiveKQZipRecovery, AddPathOfTheRootItselfWritesOnlyWhatIsInside)
{
    std::string root = temp_path("root_tree");
    std::filesystem::create_directories(root + "/sub");
    write_file(root + "/a.txt", "alpha");
    write_file(root + "/sub/b.txt", "beta");
    // The root is given with and without a closing slash, and both must give the same names:
    // root/sub/b.txt becomes sub/b.txt.
    for (const std::string& given_root : {root, root + "/"}) {
        SCOPED_TRACE(given_root);
        std::string archive = temp_path("root_tree.zip");
        KQZipArchiveHandle h;
        ASSERT_TRUE(KQZipArchiveCreate(archive.c_str(), true, KQZipDeflate, 5, nullptr, KQZipNoEncryption, &h));
        ASSERT_TRUE(KQZipAddPath(h, root.c_str(), given_root.c_str(), false)) << KQZipGetLastErrorMessage(h);
        ASSERT_TRUE(KQZipArchiveFinish(h, nullptr));
        std::vector<std::string> names;
        KQZipArchiveHandle r;
        ASSERT_TRUE(KQZipArchiveOpen(archive.c_str(), nullptr, &r));
        KQZipItemHandle item;
        while (KQZipGetNextItemHandle(r, &item)) {
            KQZipItemInfo info;
            KQZipGetItemInfo(item, &info);
            names.push_back(info.szName);
        }
        KQZipArchiveClose(r);
        // Sorted, because the order of entries follows the folder walk.
        std::sort(names.begin(), names.end());
        // The list is complete, so an extra entry for the root would fail here too.
        EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "sub", "sub/b.txt"}));
        if (archive_test::tool_available("unzip")) {
            EXPECT_EQ(archive_test::run_tool({"unzip", "-tqq", archive}), 0);
        }
    }
}

// Every entry point refuses a null handle instead of following it.
TEST(ArchiveKQZipRecovery, NullHandlesAreRefused)
{
    KQZipItemInfo info{};
    uint64_t size = 0;
    char buffer[4];
    // These first two calls have no handle to pass yet; what is null is the place where the new
    // handle would go.
    EXPECT_FALSE(KQZipArchiveCreate("x.zip", true, KQZipDeflate, 5, nullptr, KQZipNoEncryption, nullptr));
    EXPECT_FALSE(KQZipArchiveOpen("x.zip", nullptr, nullptr));
    EXPECT_FALSE(KQZipSpecifyCompression(nullptr, KQZipDeflate, 5));
    EXPECT_FALSE(KQZipSpecifyEncryption(nullptr, "p", KQZipAES256));
    EXPECT_FALSE(KQZipGetCurrentArchiveSize(nullptr, &size));
    EXPECT_FALSE(KQZipSetProgressCallback(nullptr, nullptr, nullptr));
    EXPECT_FALSE(KQZipAddPath(nullptr, "/tmp", nullptr, false));
    EXPECT_FALSE(KQZipDirectoryCreate(nullptr, "d", nullptr));
    EXPECT_FALSE(KQZipFileCreate(nullptr, "f", nullptr, false));
    EXPECT_FALSE(KQZipFileWrite(nullptr, "x", 1));
    EXPECT_FALSE(KQZipFileFinish(nullptr));
    EXPECT_FALSE(KQZipArchiveFinish(nullptr, &size));
    EXPECT_FALSE(KQZipSetEncryptionKey(nullptr, "p"));
    EXPECT_FALSE(KQZipArchiveGotoBeginning(nullptr));
    EXPECT_FALSE(KQZipGetNextItemHandle(nullptr, nullptr));
    EXPECT_FALSE(KQZipGetItemInfo(nullptr, &info));
    EXPECT_FALSE(KQZipExtractItem(nullptr, nullptr, "x", false));
    EXPECT_FALSE(KQZipExtractItemTo(nullptr, nullptr, "x", true, false));
    EXPECT_FALSE(KQZipFileOpen(nullptr, nullptr));
    // A refused read gives -1, because 0 already means the end of the data.
    EXPECT_EQ(KQZipFileRead(nullptr, buffer, sizeof buffer), -1);
    EXPECT_FALSE(KQZipFileClose(nullptr));
    EXPECT_FALSE(KQZipArchiveClose(nullptr));
}
