/*
 * Checks PF_ZipArchive against real files on disk: writing, loading, lookup by name, extraction,
 * error records and what a save leaves behind when it fails or is killed. The tests that touch
 * files work in a fresh temporary folder made by the fixture, so exact counts of the files left
 * there are meaningful. Damaged archives are made by saving a good one, editing its bytes and
 * loading the result. Child processes are used where a test needs an address space limit or a save
 * that dies half-way. Error records are handed to the tests as owned raw pointers, which most
 * often end up in ExpectError.
 */
#include "pf_ziparchive.h"

#include "pf_error.h"
#include "pf_renameoverwhenfound.h"
#include "pf_string.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <fcntl.h>

namespace {

// The test framework builds a new object for each test, so no file of one test is visible to
// another. A test that counts files relies on this.
class ZipArchiveTest : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X characters in place, so the pattern has to be a writable
        // string and holds the real folder name afterwards.
        std::string pattern = testing::TempDir() + "ziparchiveXXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        // The slash at the end is part of fFolder, as Path() only appends the name to it.
        fFolder = pattern + "/";
    }
    void TearDown() override { std::system(("rm -rf '" + fFolder + "'").c_str()); }

    std::string Path(const char* name) const { return fFolder + name; }
    static void WriteFile(const std::string& path, const std::string& bytes)
    {
        // The stream is a temporary that is closed at the end of this statement, so the bytes can
        // be read back or loaded as soon as the function returns.
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Gives the entry's bytes as a string. A null result becomes an empty string and no error is
    // asked for, so a failed extraction and an empty entry look the same here; tests that care
    // about the difference call extractItem themselves.
    static std::string Extract(PF_ZipArchive& archive, const char* name)
    {
        int64_t length = 0;
        std::unique_ptr<unsigned char[]> bytes(archive.extractItem(archive.itemByName(name), length));
        return bytes ? std::string(reinterpret_cast<char*>(bytes.get()), size_t(length)) : std::string();
    }

    std::string fFolder;
};

// Takes ownership of the record and frees it, so the caller's pointer dangles afterwards: set it
// to null, or have a failing call overwrite it, before reading it again. Reason and domain are
// compared whole, so a changed message breaks these tests. The ASSERT leaves this helper only, not
// the calling test.
void ExpectError(PF_Error* raw, int code, const char* reason)
{
    std::unique_ptr<PF_Error> error(raw);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->Code(), code);
    EXPECT_STREQ(error->Reason().Buffer(), reason);
    EXPECT_STREQ(error->Domain().Buffer(), "PFZipArchiveError");
}

TEST_F(ZipArchiveTest, WritesEntriesInOrderThatStandardToolsRead)
{
    {
        PF_ZipArchive archive;
        ASSERT_TRUE(archive.create(Path("doc.zip").c_str()));
        ASSERT_TRUE(archive.addToArchive("Project.zavoproj", "{\"a\": 1}", 8));
        // The leading slash is not stored: the listing below shows "thumbs/preview.jpg".
        ASSERT_TRUE(archive.addToArchive("/thumbs/preview.jpg", "JPEG", 4));
        ASSERT_TRUE(archive.finish());
    }
    // The -Z1 option prints bare entry names, one to a line, so the comparison covers both the
    // names and their order.
    const std::string command = "unzip -Z1 '" + Path("doc.zip") + "' > '" + Path("list") + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(ReadFile(Path("list")), "Project.zavoproj\nthumbs/preview.jpg\n");

    PF_ZipArchive archive;
    ASSERT_TRUE(archive.load(Path("doc.zip").c_str()));
    // Lookup goes by the end of the stored name: "preview.jpg" finds "thumbs/preview.jpg", and
    // ".zavoproj" finds "Project.zavoproj".
    EXPECT_EQ(Extract(archive, "preview.jpg"), "JPEG");
    EXPECT_EQ(Extract(archive, ".zavoproj"), "{\"a\": 1}");
    // A name that is not there is no error. The lookup differs from the stored name only in the
    // case of one letter, and gives null while the error stays null.
    PF_Error* error = nullptr;
    EXPECT_EQ(archive.itemByName("Preview.jpg", &error), nullptr);
    EXPECT_EQ(error, nullptr);
}

TEST_F(ZipArchiveTest, ReadsArchivesOfTheStandardTool)
{
    WriteFile(Path("a.txt"), std::string(5000, 'z') + "end");
    WriteFile(Path("empty"), "");
    // The cd keeps the folder out of the stored names, so the entries are plain "a.txt" and
    // "empty".
    const std::string command = "cd '" + fFolder + "' && zip -q -9 made.zip a.txt empty";
    ASSERT_EQ(std::system(command.c_str()), 0);
    int64_t length = -1;
    PF_Error* error = nullptr;
    std::unique_ptr<unsigned char[]> bytes(
        PF_ZipArchive::readFileFromArchive(Path("made.zip").c_str(), "a.txt", length, &error));
    ASSERT_EQ(error, nullptr);
    ASSERT_EQ(length, 5003);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes.get()), 5003), std::string(5000, 'z') + "end");

    // An empty entry also gives a null buffer. What tells it from a failure is the error, which
    // stays null; the length goes from the 5003 of the read before to 0.
    bytes.reset(PF_ZipArchive::readFileFromArchive(Path("made.zip").c_str(), "empty", length, &error));
    EXPECT_EQ(bytes, nullptr);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(error, nullptr);
}

TEST_F(ZipArchiveTest, SaveReplacesTheTargetOnlyWhenComplete)
{
    WriteFile(Path("doc.zip"), "old document");
    PF_ZipArchive archive;
    ASSERT_TRUE(archive.create(Path("doc.zip").c_str()));
    EXPECT_EQ(ReadFile(Path("doc.zip")), "old document");
    PF_Error* error = nullptr;
    // An empty entry name is refused, and the refusal sticks: the finish below fails as well, so
    // an archive lacking an entry never replaces the target.
    EXPECT_FALSE(archive.addToArchive("", "x", 1, &error));
    ExpectError(error, -1, "failed to create an file in archive");
    error = nullptr;
    EXPECT_FALSE(archive.finish(&error));
    ExpectError(error, -1, "failed to finish the archive");
    EXPECT_EQ(ReadFile(Path("doc.zip")), "old document");

    // The same object can start again after a failed save, and can load what it has just finished.
    ASSERT_TRUE(archive.create(Path("doc.zip").c_str()));
    ASSERT_TRUE(archive.addToArchive("x", "new", 3));
    ASSERT_TRUE(archive.finish());
    ASSERT_TRUE(archive.load(Path("doc.zip").c_str()));
    EXPECT_EQ(Extract(archive, "x"), "new");
}

TEST_F(ZipArchiveTest, ReportsTheErrorsOfEachStep)
{
    PF_ZipArchive archive;
    PF_Error* error = nullptr;
    EXPECT_FALSE(archive.load(Path("missing.zip").c_str(), &error));
    // A file that cannot be opened carries the system's errno as its code; the other failures in
    // this test carry -1.
    ExpectError(error, ENOENT, "Failed to open zip archive");

    // Three bytes, one short of the four-byte signature "PK\3\4" that the next case starts with.
    WriteFile(Path("short"), "PK\3");
    EXPECT_FALSE(archive.load(Path("short").c_str(), &error));
    ExpectError(error, -1, "file is not an archive");

    // Here the signature is right, so the check for being an archive passes and the failure comes
    // from the search for the end record, which 40 bytes of 0xff do not contain.
    WriteFile(Path("damaged.zip"), std::string("PK\3\4") + std::string(40, '\xff'));
    EXPECT_FALSE(archive.load(Path("damaged.zip").c_str(), &error));
    ExpectError(error, -1, "archive failed to open: cannot locate the zip end header group");
    error = nullptr;
    // Neither create nor load has been called on this object, so both adding and looking up must
    // report that nothing is open.
    PF_ZipArchive closed;

    EXPECT_FALSE(closed.addToArchive("x", "y", 1, &error));
    ExpectError(error, -1, "archive is not open");
    EXPECT_EQ(closed.itemByName("x", &error), nullptr);
    ExpectError(error, -1, "archive is not open");

    int64_t length = 0;
    EXPECT_EQ(PF_ZipArchive::readFileFromArchive(nullptr, "x", length, &error), nullptr);
    ExpectError(error, -1, "archive path not specified");
    EXPECT_EQ(PF_ZipArchive::readFileFromArchive("p", nullptr, length, &error), nullptr);
    ExpectError(error, -1, "filename not specified");
}

// The archive was checked through one open and read through another: a FIFO
// renamed over it between the two held the reader, and a window opening the
// document with it, until a writer came. Here the test is that writer, so that
// a reader opening the FIFO is told it is not a file instead of waiting.
TEST_F(ZipArchiveTest, AFIFORenamedOverTheArchiveAsItLoadsIsRefused)
{
    {
        PF_ZipArchive archive;
        ASSERT_TRUE(archive.create(Path("doc.zip").c_str()));
        ASSERT_TRUE(archive.addToArchive("Project.zavoproj", "{}", 2));
        ASSERT_TRUE(archive.finish());
    }
    ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0600), 0);
    // Opening a FIFO for both reading and writing does not block on Linux, where opening it only
    // for writing would wait for a reader. The descriptor has to stay open until load has
    // returned.
    const int writer = open(Path("pipe").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    // Has to exist before load starts and stay alive through it, as the exchange takes place
    // during that call.
    const PF_RenameOverWhenFound swap(Path("pipe"), Path("doc.zip"));
    PF_ZipArchive archive;
    PF_Error* error = nullptr;
    EXPECT_FALSE(archive.load(Path("doc.zip").c_str(), &error));
    // 22 is the value of EINVAL on Linux. The text after it comes from strerror, so the expected
    // message follows the wording of the system's C library.
    const std::string reason =
        "archive failed to open: cannot open file (" + Path("doc.zip") + ") 22 " + std::strerror(EINVAL);
    ExpectError(error, -1, reason.c_str());
    close(writer);
}

TEST_F(ZipArchiveTest, CorruptEntryDataIsNotLoaded)
{
    {
        PF_ZipArchive archive;
        ASSERT_TRUE(archive.create(Path("doc.zip").c_str()));
        const std::string body(2000, 'q');
        ASSERT_TRUE(archive.addToArchive("Project.zavoproj", body.data(), body.size()));
        ASSERT_TRUE(archive.finish());
    }
    std::string bytes = ReadFile(Path("doc.zip"));
    // The local header has 30 fixed bytes and "Project.zavoproj" has 16, so the compressed data
    // starts at offset 46 and offset 50 is its fifth byte.
    const size_t data = 30 + 16 + 4;  // local header, name, into the deflate stream
    ASSERT_GT(bytes.size(), data);
    // An XOR with a value other than zero changes the byte whatever it was.
    bytes[data] = char(bytes[data] ^ 0x5a);
    WriteFile(Path("doc.zip"), bytes);

    PF_ZipArchive archive;
    // The directory at the end is untouched, so loading still succeeds; the damage shows only when
    // the entry is extracted.
    ASSERT_TRUE(archive.load(Path("doc.zip").c_str()));
    int64_t length = 0;
    PF_Error* error = nullptr;
    EXPECT_EQ(archive.extractItem(archive.itemByName("Project.zavoproj"), length, &error), nullptr);
    std::unique_ptr<PF_Error> owned(error);
    EXPECT_NE(error, nullptr);
}

// The bytes are written as the uncompressed size in the local header and in
// the central directory of an archive of one entry.
void ClaimUncompressedSize(std::string& bytes, uint32_t size)
{
    // Zip fields are little-endian: 0x7FFFFFF0 is written as F0 FF FF 7F.
    const auto put = [&bytes, size](size_t at) {
        for (int i = 0; i < 4; ++i)
            bytes[at + size_t(i)] = char((size >> (8 * i)) & 0xFF);
    };
    // The size stands 22 bytes into a local header, and the only entry's header starts at byte 0.
    // In the directory record, found by its signature, the same field is at 24.
    put(22);
    const size_t directory = bytes.find("PK\x01\x02");
    ASSERT_NE(directory, std::string::npos);
    put(directory + 24);
}

// An entry's recorded size is only a claim: memory follows what really
// inflates. Under an address space far below the claim, an entry that claims
// almost 2 GiB is refused as damaged, for what it holds, not for the memory
// its claim would take; one that inflates past its claim is refused too.
TEST_F(ZipArchiveTest, ExtractionIsBoundedByWhatReallyInflates)
{
    // 2 MiB of spaces. The first case claims 2147483632 bytes, 16 short of 2 GiB; the second
    // claims 1 MiB, half of what inflates.
    const std::string body(2 << 20, ' ');
    {
        PF_ZipArchive archive;
        ASSERT_TRUE(archive.create(Path("doc.zip").c_str()));
        ASSERT_TRUE(archive.addToArchive("Project.zavoproj", body.data(), body.size()));
        ASSERT_TRUE(archive.finish());
    }
    const std::string good = ReadFile(Path("doc.zip"));
    const struct {
        uint32_t claim;
        const char* reason;
    } kCases[] = {
        {0x7FFFFFF0u, "item data is damaged"},
        {uint32_t(body.size() / 2), "item data is damaged"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.claim);
        std::string bytes = good;
        ClaimUncompressedSize(bytes, c.claim);
        WriteFile(Path("claim.zip"), bytes);
        // The address space limit covers a whole process and its hard part cannot be raised again
        // without privilege, so it is set in a child that ends with the case.
        const pid_t child = fork();
        if (child == 0) {
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
            // 1 GiB, about half of the first claim: a buffer of the claimed size could not be
            // allocated. The sanitizers reserve far more address space than this, so the limit is
            // left out under them.
            const rlimit limit{rlim_t(1) << 30, rlim_t(1) << 30};
            setrlimit(RLIMIT_AS, &limit);
#endif
            // A child that hangs is ended by SIGALRM, which the parent sees as not having exited
            // normally.
            alarm(20);
            PF_ZipArchive archive;
            if (!archive.load(Path("claim.zip").c_str()))
                _exit(2);
            int64_t length = 0;
            PF_Error* error = nullptr;
            unsigned char* extracted = archive.extractItem(archive.itemByName("Project.zavoproj"), length, &error);
            // The exit code is the child's only report: 0 for the expected refusal, 2 when loading
            // failed, 3 for another result. _exit also keeps the child from running on into the
            // parent's tests.
            _exit(!extracted && error && std::strcmp(error->Reason().Buffer(), c.reason) == 0 ? 0 : 3);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

// A reader's own limit applies to what the directory records, before anything
// inflates; a directory that claims less than the entry holds gets no further
// than its claim.
TEST_F(ZipArchiveTest, AnEntryAboveTheReadersLimitIsRefusedBeforeItInflates)
{
    const std::string body(1 << 20, 'z');
    {
        PF_ZipArchive archive;
        ASSERT_TRUE(archive.create(Path("doc.zip").c_str()));
        ASSERT_TRUE(archive.addToArchive("Project.zavoproj", body.data(), body.size()));
        ASSERT_TRUE(archive.finish());
    }
    const std::string good = ReadFile(Path("doc.zip"));
    // With a body of 1048576 bytes: a limit of 1048575 is one below the claim and refuses it; a
    // claim of 262144 passes the limit of 524288, but the data inflates past the claim; a limit
    // equal to the claim is accepted, so the limit is inclusive.
    const struct {
        uint32_t claim;
        uint64_t limit;
        const char* reason;
    } kCases[] = {
        {uint32_t(body.size()), body.size() - 1, "item is too large to extract"},
        {uint32_t(body.size() / 4), body.size() / 2, "item data is damaged"},
        {uint32_t(body.size()), body.size(), nullptr},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.limit);
        std::string bytes = good;
        ClaimUncompressedSize(bytes, c.claim);
        WriteFile(Path("claim.zip"), bytes);
        PF_ZipArchive archive;
        ASSERT_TRUE(archive.load(Path("claim.zip").c_str()));
        int64_t length = 0;
        PF_Error* error = nullptr;
        std::unique_ptr<unsigned char[]> extracted(
            archive.extractItem(archive.itemByName("Project.zavoproj"), length, &error, c.limit));
        // A null reason marks the case that must succeed.
        if (c.reason) {
            EXPECT_EQ(extracted, nullptr);
            ExpectError(error, -1, c.reason);
        } else {
            EXPECT_EQ(error, nullptr);
            EXPECT_EQ(length, int64_t(body.size()));
        }
    }
}

// Counts hidden files too, so leftover temporaries are included; the iterator skips "." and "..".
size_t FilesIn(const std::string& folder)
{
    return size_t(std::distance(std::filesystem::directory_iterator(folder), {}));
}

// An exception in the middle of a save unwinds through the wrapper: the
// archive it was writing is thrown away, never put in the document's place.
TEST_F(ZipArchiveTest, AnArchiveNotFinishedIsThrownAway)
{
    WriteFile(Path("doc.zavo"), "the previous document");
    try {
        PF_ZipArchive archive;
        ASSERT_TRUE(archive.create(Path("doc.zavo").c_str()));
        ASSERT_TRUE(archive.addToArchive("Project.zavoproj", "{}", 2));
        // Thrown before finish, so the archive's destructor has to clean up while the stack
        // unwinds.
        throw std::bad_alloc();
    } catch (const std::bad_alloc&) {
    }
    EXPECT_EQ(ReadFile(Path("doc.zavo")), "the previous document");

    PF_ZipArchive archive;
    ASSERT_TRUE(archive.create(Path("doc.zavo").c_str()));
    ASSERT_TRUE(archive.addToArchive("Project.zavoproj", "{}", 2));
    ASSERT_TRUE(archive.create(Path("other.zavo").c_str()));  // gives the first one up
    archive.discard();
    EXPECT_EQ(ReadFile(Path("doc.zavo")), "the previous document");
    // Only doc.zavo may remain: both archives begun above are gone, and other.zavo was never put
    // in place.
    EXPECT_EQ(FilesIn(fFolder), 1u) << "a temporary file was left";
}

// Names of the hidden temporaries in `folder`.
std::vector<std::string> Temporaries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().rfind(".zavo-zip-", 0) == 0)
            names.push_back(entry.path().filename().string());
    // Directory order is unspecified, while the callers use binary_search and set_difference,
    // which need sorted input.
    std::sort(names.begin(), names.end());
    return names;
}

// A child process that starts saving `target`, says so through a pipe and then
// waits for a byte on a second pipe before it finishes the archive.
class SavingChild {
public:
    // Returns only after the child has reported, so when fStarted is true the child's save is
    // under way and its temporaries exist. Check fStarted first: it stays false when a pipe, the
    // fork or the start of the save fails.
    explicit SavingChild(const std::string& target, const std::string& content)
    {
        int started[2];
        int proceed[2];
        if (pipe(started) != 0 || pipe(proceed) != 0)
            return;
        fPid = fork();
        if (fPid == 0) {
            ::close(started[0]);
            ::close(proceed[1]);
            PF_ZipArchive archive;
            const bool begun = archive.create(target.c_str()) &&
                               archive.addToArchive("Project.zavoproj", content.data(), content.size());
            char byte = begun ? 'y' : 'n';
            // The read holds the child in the middle of its save until Finish() sends a byte or
            // Kill() ends it.
            if (::write(started[1], &byte, 1) != 1 || !begun || ::read(proceed[0], &byte, 1) != 1)
                _exit(2);
            _exit(archive.finish() ? 0 : 1);
        }
        ::close(started[1]);
        ::close(proceed[0]);
        fProceed = proceed[1];
        char byte = 'n';
        // If the child dies without reporting, this read gives 0 instead of blocking, because the
        // parent has already closed its own copy of the write end.
        fStarted = ::read(started[0], &byte, 1) == 1 && byte == 'y';
        ::close(started[0]);
    }
    // Covers a test that leaves early through an ASSERT: a child still waiting is killed and
    // reaped. Kill() and a successful Finish() set fPid to -1, so this happens once at most.
    ~SavingChild()
    {
        if (fPid > 0)
            Kill();
    }
    void Kill()
    {
        ::kill(fPid, SIGKILL);
        // Waiting matters for what follows: once the child is reaped its descriptors are closed,
        // so the next save or load meets the leftovers of a process that is really gone.
        waitpid(fPid, nullptr, 0);
        fPid = -1;
        ::close(fProceed);
    }
    // Lets the child finish its archive and gives its exit code, 0 for a good save; -1 means it
    // could not be told to go on or did not exit normally.
    int Finish()
    {
        char byte = 'f';
        int status = -1;
        if (::write(fProceed, &byte, 1) != 1 || waitpid(fPid, &status, 0) != fPid)
            return -1;
        fPid = -1;
        ::close(fProceed);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    bool fStarted = false;

private:
    pid_t fPid = -1;
    int fProceed = -1;
};

// Saves killed half-way leave their temporaries; the next save or load beside
// them removes them, whichever document they were saving, but never those of a
// save still running.
TEST_F(ZipArchiveTest, TemporariesOfKilledSavesAreRemovedLater)
{
    const std::string target = Path("Scene.zavo");
    const std::string other = Path("Other.zavo");
    const std::string big(300000, 'q');
    for (const std::string& path : {target, other}) {
        PF_ZipArchive archive;
        ASSERT_TRUE(archive.create(path.c_str()));
        ASSERT_TRUE(archive.addToArchive("Project.zavoproj", "first", 5));
        ASSERT_TRUE(archive.finish());
    }
    {
        SavingChild killed(other, big);
        ASSERT_TRUE(killed.fStarted);
        killed.Kill();
    }
    // Leftovers of a document that the steps below neither load nor save by themselves; they must
    // go all the same.
    const std::vector<std::string> otherLeft = Temporaries(fFolder);
    ASSERT_FALSE(otherLeft.empty());

    struct Step {
        const char* name;
        std::function<bool()> run;
    };
    const Step steps[] = {
        {"load", [&] {
             PF_ZipArchive archive;
             return archive.load(target.c_str());
         }},
        {"save", [&] {
             PF_ZipArchive archive;
             return archive.create(target.c_str()) && archive.addToArchive("Project.zavoproj", "second", 6) &&
                    archive.finish();
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Saves that keep running, then saves killed half-way: each save started
        // clears what the killed one before it left, never the running ones'.
        SavingChild live(target, big);
        ASSERT_TRUE(live.fStarted);
        SavingChild otherLive(other, big);
        ASSERT_TRUE(otherLive.fStarted);
        const std::vector<std::string> withLive = Temporaries(fFolder);
        std::vector<std::string> killed;
        // The first round has nothing to compare with; the later ones check that the names left by
        // the round before are gone. The third child's leftovers have no later save in the loop,
        // so they are still there for step.run() to remove.
        for (int kill = 0; kill < 3; ++kill) {
            SavingChild child(target, big);
            ASSERT_TRUE(child.fStarted);
            child.Kill();
            const std::vector<std::string> left = Temporaries(fFolder);
            for (const std::string& name : killed)
                EXPECT_FALSE(std::binary_search(left.begin(), left.end(), name)) << name;
            killed.clear();
            // What is there now but was not when only the running saves were counted belongs to
            // the child just killed.
            std::set_difference(left.begin(), left.end(), withLive.begin(), withLive.end(),
                                std::back_inserter(killed));
            EXPECT_GE(killed.size(), 2u) << "the archive and its lock";
        }

        ASSERT_TRUE(step.run());
        // What is left: the running saves' temporaries, the other document's
        // killed save's gone too.
        const std::vector<std::string> left = Temporaries(fFolder);
        for (const std::string& name : otherLeft)
            EXPECT_FALSE(std::binary_search(left.begin(), left.end(), name)) << name;
        std::vector<std::string> running;
        // Starting the running saves may already have removed otherLeft; the subtraction gives the
        // right set whether it did or not.
        std::set_difference(withLive.begin(), withLive.end(), otherLeft.begin(), otherLeft.end(),
                            std::back_inserter(running));
        EXPECT_EQ(left, running) << "the running saves lost their temporaries, or stale ones stayed";
        EXPECT_GE(running.size(), 4u) << "two archives and their locks";

        EXPECT_EQ(live.Finish(), 0);
        EXPECT_EQ(otherLive.Finish(), 0);
        EXPECT_TRUE(Temporaries(fFolder).empty());
        PF_ZipArchive archive;
        ASSERT_TRUE(archive.load(target.c_str()));
        // The running save finished after the step, so its content replaces both "first" and the
        // "second" that the save step wrote.
        EXPECT_EQ(Extract(archive, "Project.zavoproj"), big);
    }
    // Python's zipfile reads the document the finished save wrote.
    const std::string command =
        "python3 -c 'import sys, zipfile; sys.exit(zipfile.ZipFile(sys.argv[1]).testzip() is not None)' '" + target +
        "'";
    // testzip returns None when every entry's checksum holds, which makes the exit status 0.
    EXPECT_EQ(std::system(command.c_str()), 0);
}

// A full disk (here the file size limit) keeps the old document, and the error
// record says why in the system's words.
TEST_F(ZipArchiveTest, AFailedSaveCarriesTheSystemsReason)
{
    WriteFile(Path("doc.zavo"), "the previous document");
    std::string body;
    // The numbers vary so that the text still takes far more than the 20000 bytes allowed below
    // once it is compressed; a run of one letter would shrink to a few hundred bytes and the save
    // would succeed.
    for (int i = 0; body.size() < 300000; ++i)
        body += std::to_string(i * 7919 % 100003) + ",";
    PF_Error* error = nullptr;
    bool saved;
    {
        // By default SIGXFSZ ends the process. Ignored, it lets the write past the limit fail with
        // EFBIG, which is the reason looked for below.
        void (*handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
        rlimit old {};
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit limit = old;
        // Only the soft limit is lowered, so the old value can be put back without privilege.
        limit.rlim_cur = 20000;
        setrlimit(RLIMIT_FSIZE, &limit);
        PF_ZipArchive archive;
        // The chain stops at the first step that fails, so at most one step fills the error.
        saved = archive.create(Path("doc.zavo").c_str(), &error) &&
                archive.addToArchive("Project.zavoproj", body.data(), body.size(), &error) && archive.finish(&error);
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, handler);
    }
    EXPECT_FALSE(saved);
    std::unique_ptr<PF_Error> owned(error);
    ASSERT_NE(error, nullptr);
    EXPECT_NE(std::string(error->Reason().Buffer()).find(std::strerror(EFBIG)), std::string::npos) << error->Reason().Buffer();
    EXPECT_EQ(ReadFile(Path("doc.zavo")), "the previous document");
    EXPECT_EQ(FilesIn(fFolder), 1u) << "a temporary file was left";
}

// A new document takes the mode the process's mask gives new files; a saved one keeps its own.
TEST_F(ZipArchiveTest, SavedDocumentsTakeTheMaskOrKeepTheirMode)
{
    const mode_t old_mask = umask(027);
    PF_ZipArchive archive;
    const bool created = archive.create(Path("new.zavo").c_str()) && archive.addToArchive("a", "b", 1) && archive.finish();
    // Put back before the first ASSERT, which would otherwise leave the test with the changed mask
    // in force for the rest of the process.
    umask(old_mask);
    ASSERT_TRUE(created);
    struct stat st {};
    ASSERT_EQ(stat(Path("new.zavo").c_str(), &st), 0);
    // New files ask for 0666, and the mask 027 takes away group write and all rights of others:
    // 0640.
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    // 0604 gives others more than the group, which no usual mask yields, so finding it after the
    // save shows that the mode was taken from the old file.
    ASSERT_EQ(chmod(Path("new.zavo").c_str(), 0604), 0);
    ASSERT_TRUE(archive.create(Path("new.zavo").c_str()) && archive.addToArchive("a", "c", 1) && archive.finish());
    ASSERT_EQ(stat(Path("new.zavo").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0604u);
}

TEST(ZipArchiveNames, EndsWithComparesBytes)
{
    EXPECT_TRUE(PF_ZipArchive::endsWith("thumbs/preview.jpg", "preview.jpg"));
    // An empty suffix matches any name, and one longer than the name is simply no match.
    EXPECT_TRUE(PF_ZipArchive::endsWith("a", ""));
    EXPECT_FALSE(PF_ZipArchive::endsWith("a", "ba"));
    EXPECT_FALSE(PF_ZipArchive::endsWith("Preview.JPG", "preview.jpg"));
}

} // namespace
