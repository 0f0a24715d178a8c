/*
 * Drives PF_FileStream through its numeric open codes, its text readers, its path handling and the
 * saves that replace a file, and checks the result in the scratch folder rather than in the stream
 * alone. A replacing save writes beside its target and takes the target's place at Close, so most
 * save tests compare the old contents, the reported error and the number of folder entries
 * afterwards. Failures are provoked through process-wide state: the alert hook, the file size
 * limit, the main-thread hand-off and the move function. Each test must put that state back, or
 * the tests after it inherit it. The last test works on PFi_SiblingTemporaryFile directly and uses
 * child processes.
 */
#include "pf_filestream.h"

#include "pf_alert.h"
#include "pf_error.h"
#include "pf_mainthreadhandoff.h"
#include "pf_mainthreadqueue.h"
#include "pf_scratchfolder.h"
#include "pf_siblingtemporaryfile_p.h"

#include <algorithm>
#include <fstream>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// AlertRecorder zeroes this count but leaves gAlertMessage alone, so the text means something only
// once the count is above zero.
int gAlertCount = 0;
PF_String gAlertMessage;

// Copies the text, since the tests read it after the alert call has returned. The globals have no
// lock: tests with a worker read them after joining it.
int CountingAlert(PF_AlertInfo& info)
{
    ++gAlertCount;
    gAlertMessage = info.fMessage;
    return 0;
}

// Counts the alerts shown while it lives.
class AlertRecorder {
public:
    // The member initializer installs the hook and keeps the one it replaced; the count is zeroed
    // after that. A second recorder inside the first would therefore restart the count.
    AlertRecorder() : fPrevious(PF_SetAlertHook(CountingAlert)) { gAlertCount = 0; }
    ~AlertRecorder() { PF_SetAlertHook(fPrevious); }
    AlertRecorder(const AlertRecorder&) = delete;
    AlertRecorder& operator=(const AlertRecorder&) = delete;

private:
    PF_AlertHook fPrevious;
};

// Files of this process may grow to `bytes` and no further while it lives; a write
// beyond fails as on a full disk.
class FileSizeLimit {
public:
    // Ignoring SIGXFSZ turns a write past the limit into an ordinary error; by default the signal
    // ends the process. Only the soft limit is lowered, because an unprivileged process could not
    // raise a lowered hard limit again. The limit covers every thread, which the worker tests rely
    // on.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &fPrevious);
        fPreviousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = fPrevious;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The limit goes back first: with the signal's default action restored earlier, a write in
    // between could still end the process.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &fPrevious);
        std::signal(SIGXFSZ, fPreviousHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit fPrevious {};
    void (*fPreviousHandler)(int);
};

class PF_FileStreamTest : public PF_ScratchFolderTest {
protected:
    // Opens a file holding `contents` for reading.
    void OpenText(PF_FileStream& stream, const std::string& contents)
    {
        // A failed ASSERT here leaves only this helper; the calling test runs on with a stream
        // that is not open.
        ASSERT_EQ(stream.Open(WriteFile("text", contents).c_str(), "rb"), 0);
    }

    // Only the files the test made itself: no temporary file is left behind.
    int EntryCount() const
    {
        int count = 0;
        // The iterator also lists names that start with a dot, so a hidden temporary file raises
        // the count. It does not descend into folders.
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(fFolder))
            ++count;
        return count;
    }
};

} // namespace

// A null argument gives -3, a file that cannot be opened -6, for reading and writing alike.
TEST(PF_FileStream, OpenReportsMissingArgumentsAndFiles)
{
    PF_FileStream stream;
    EXPECT_EQ(stream.Open(nullptr, "rb"), -3);
    EXPECT_TRUE(stream.fReadOnly);
    EXPECT_EQ(stream.Open("x", nullptr), -3);
    EXPECT_EQ(stream.Open("/nonexistent/folder/file", "rb"), -6);
    EXPECT_EQ(stream.Open("/nonexistent/folder/file", "w+"), -6);
    EXPECT_FALSE(stream.IsOpen());
    EXPECT_TRUE(stream.IsDiskFile());
    PF_Error* error = nullptr;
    // Closing a stream that was never opened fails and hands out an error, which the caller must
    // delete.
    EXPECT_FALSE(stream.Close(&error));
    std::unique_ptr<PF_Error> owned(error);
    ASSERT_TRUE(owned);
    EXPECT_EQ(owned->Code(), PF_FileStream::kErrNotOpen);
}

TEST_F(PF_FileStreamTest, WritesThenReadsBack)
{
    const std::string path = At("rw");
    {
        PF_FileStream stream;
        ASSERT_EQ(stream.Open(path.c_str(), "w+"), 0);
        EXPECT_FALSE(stream.fReadOnly);
        EXPECT_EQ(stream.WriteBytes("abc", 3), 3);
        // Nothing was flushed or closed yet, so the size has to include the bytes just written.
        EXPECT_EQ(stream.FileSize(), 3);
        stream.Rewind();
        char c = 0;
        ASSERT_TRUE(stream.ReadChar(&c));  // "w+" reads what it wrote
        EXPECT_EQ(c, 'a');
    }
    // No Close was called: leaving the block destroyed the stream, and that alone must have put
    // the file in its place.
    EXPECT_EQ(ReadFile(path), "abc");
    PF_FileStream stream;
    ASSERT_EQ(stream.Open(path.c_str(), "rb"), 0);
    EXPECT_TRUE(stream.fReadOnly);
    EXPECT_STREQ(stream.Path(), path.c_str());
    // On a read-only stream the result is the count of bytes written, 0, not a negative code.
    EXPECT_EQ(stream.WriteBytes("zz", 2), 0);
    char c = 0;
    // Offset 2 of "abc" is 'c', the last byte. The mark set there is where GoToMark returns after
    // the reads below.
    stream.SetFilePos(2);
    stream.Mark();
    ASSERT_TRUE(stream.ReadChar(&c));
    EXPECT_EQ(c, 'c');
    // Reading the last byte does not yet count as the end; the read that finds nothing sets it.
    EXPECT_FALSE(stream.AtEOF());
    EXPECT_FALSE(stream.ReadChar(&c));
    EXPECT_TRUE(stream.AtEOF());
    stream.GoToMark();
    EXPECT_EQ(stream.FilePos(), 2);
    EXPECT_TRUE(stream.Close(nullptr));
    EXPECT_STREQ(stream.Path(), "");
}

TEST_F(PF_FileStreamTest, AReplacingWriteLeavesTheOldFileUntilClose)
{
    const std::string path = WriteFile("doc", "old contents");
    // The new file must take over this mode; 0640 would show if it were created with some fixed
    // default instead.
    chmod(path.c_str(), 0640);
    PF_FileStream stream;
    ASSERT_EQ(stream.Open(path.c_str(), "w+b"), 0);
    stream.WriteBytes("new", 3);
    EXPECT_EQ(ReadFile(path), "old contents");
    PF_Error* error = nullptr;
    ASSERT_TRUE(stream.Close(&error));
    EXPECT_EQ(error, nullptr);
    EXPECT_EQ(ReadFile(path), "new");
    struct stat status;
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);
    EXPECT_EQ(EntryCount(), 1);
}

// Two writes of 100000 bytes against a limit of 1000 both go wrong, yet they and the Close
// together may raise just one alert.
TEST_F(PF_FileStreamTest, AFailedWriteKeepsTheOldFileAndReportsOnce)
{
    const std::string path = WriteFile("doc", "old contents");
    AlertRecorder alerts;
    PF_FileStream stream;
    ASSERT_EQ(stream.Open(path.c_str(), "w+"), 0);
    const std::string bytes(100000, 'x');
    PF_Error* error = nullptr;
    {
        FileSizeLimit limit(1000);
        stream.WriteBytes(bytes.data(), static_cast<int>(bytes.size()));
        stream.WriteBytes(bytes.data(), static_cast<int>(bytes.size()));
        // Close runs while the limit still holds, so no late flush can succeed.
        EXPECT_FALSE(stream.Close(&error));
    }
    std::unique_ptr<PF_Error> owned(error);
    ASSERT_TRUE(owned);
    EXPECT_EQ(owned->Code(), PF_FileStream::kErrWriteFailed);
    EXPECT_STREQ(owned->Domain().Buffer(), PF_FileStream::kErrorDomain);
    // The failure stays readable after Close.
    EXPECT_TRUE(stream.WriteFailed());
    EXPECT_EQ(gAlertCount, 1);
    EXPECT_EQ(gAlertMessage, "Error saving file!");
    EXPECT_EQ(ReadFile(path), "old contents");
    EXPECT_EQ(EntryCount(), 1);
}

TEST_F(PF_FileStreamTest, AFailureFoundOnlyAtTheFlushIsReported)
{
    const std::string path = WriteFile("doc", "old contents");
    AlertRecorder alerts;
    PF_FileStream stream;
    ASSERT_EQ(stream.Open(path.c_str(), "w"), 0);
    PF_Error* error = nullptr;
    {
        FileSizeLimit limit(10);
        EXPECT_EQ(stream.WriteBytes("more than ten bytes", 19), 19);  // still in the buffer
        // The 19 bytes were accepted, but 10 is the limit, so the loss first shows when Close
        // pushes them out. A caller that checks WriteBytes alone would miss it.
        EXPECT_FALSE(stream.Close(&error));
    }
    delete error;
    EXPECT_EQ(gAlertCount, 1);
    EXPECT_EQ(ReadFile(path), "old contents");
}

TEST_F(PF_FileStreamTest, WorkerThreadsRecordFailuresWithoutAlerting)
{
    const std::string path = WriteFile("doc", "old contents");
    AlertRecorder alerts;
    // Starts as true so that a worker that returns early, because Open failed, fails the check
    // below instead of passing it.
    bool closed = true;
    PF_Error* error = nullptr;
    {
        FileSizeLimit limit(10);
        std::thread worker([&] {
            PF_FileStream stream;
            if (stream.Open(path.c_str(), "w+") != 0)
                return;
            stream.WriteBytes("more than ten bytes", 19);
            closed = stream.Close(&error);
        });
        // The join comes before the limit is lifted and before closed and error are read, which
        // the worker writes without a lock.
        worker.join();
    }
    std::unique_ptr<PF_Error> owned(error);
    EXPECT_FALSE(closed);
    EXPECT_TRUE(owned);
    EXPECT_EQ(gAlertCount, 0);
    EXPECT_EQ(ReadFile(path), "old contents");
}

// With a main loop the worker's save-error alert is posted: the worker goes on
// at once, and the alert is shown once when the main loop takes its work.
TEST_F(PF_FileStreamTest, WorkerThreadsPostTheirSaveErrorAlert)
{
    const std::string path = WriteFile("doc", "old contents");
    AlertRecorder alerts;
    PF_MainThreadQueue queue;
    // Installed before the worker starts, as the worker's failing Close needs the queue to post
    // to.
    PF_MainThreadHandoff::Install(&queue);
    bool closed = true;
    {
        FileSizeLimit limit(10);
        std::thread worker([&] {
            PF_FileStream stream;
            if (stream.Open(path.c_str(), "w+") != 0)
                return;
            stream.WriteBytes("more than ten bytes", 19);
            closed = stream.Close(nullptr);
        });
        worker.join();  // never waits on the main thread
    }
    EXPECT_EQ(gAlertCount, 0);
    // Exactly one piece of work was queued, and running it here on the main thread shows the
    // alert.
    EXPECT_EQ(queue.Drain(), 1);
    // The queue is a local object, so the hand-off must let go of it before the test returns.
    PF_MainThreadHandoff::Install(nullptr);
    EXPECT_FALSE(closed);
    EXPECT_EQ(gAlertCount, 1);
    EXPECT_EQ(gAlertMessage, "Error saving file!");
    EXPECT_EQ(ReadFile(path), "old contents");
}

// The folder refuses the final rename (as a read-only folder does for anyone but
// the superuser): the old file stays, the failure is reported with the system's
// reason, and the temporary file is gone.
TEST_F(PF_FileStreamTest, AFolderThatRefusesTheRenameKeepsTheOldFile)
{
    const std::string path = WriteFile("doc", "old contents");
    AlertRecorder alerts;
    PF_FileStream stream;
    ASSERT_EQ(stream.Open(path.c_str(), "w+"), 0);
    stream.WriteBytes("new", 3);
    // Replaces the move for the whole process. It sets errno because the reason in the error is
    // built from it.
    PFi_SiblingTemporaryFile::SetMoveForTesting([](const char*, const char*, bool) {
        errno = EACCES;
        return -1;
    });
    PF_Error* error = nullptr;
    const bool closed = stream.Close(&error);
    // Reset before the first ASSERT, so that a failing check cannot leave the refusing move in
    // place for later tests.
    PFi_SiblingTemporaryFile::SetMoveForTesting(nullptr);
    std::unique_ptr<PF_Error> owned(error);
    EXPECT_FALSE(closed);
    ASSERT_TRUE(owned);
    EXPECT_NE(std::string(owned->Reason().Buffer()).find(std::strerror(EACCES)), std::string::npos);
    EXPECT_EQ(ReadFile(path), "old contents");
    EXPECT_EQ(EntryCount(), 1);
}

// A save never takes the place of a pipe or a socket (nor, as the superuser,
// of a device): the write fails with the reason and the node stays as it was.
TEST_F(PF_FileStreamTest, APipeOrSocketInTheTargetsPlaceIsNotReplaced)
{
    const std::string pipe = At("pipe.png");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string socketPath = At("socket.png");
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // Strictly less leaves room for the terminating zero that strcpy adds.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketPath.c_str());
    // Binding is what creates the socket's node in the folder; nothing needs to listen on it.
    ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    const std::pair<std::string, mode_t> cases[] = {{pipe, S_IFIFO}, {socketPath, S_IFSOCK}};
    for (const auto& [path, kind] : cases) {
        SCOPED_TRACE(path);
        AlertRecorder alerts;
        PF_FileStream stream;
        // Open succeeds and the refusal comes at Close. The pipe has no reader, so opening the
        // node itself for writing would block here.
        ASSERT_EQ(stream.Open(path.c_str(), "wb"), 0);
        stream.WriteBytes("new", 3);
        PF_Error* error = nullptr;
        EXPECT_FALSE(stream.Close(&error));
        std::unique_ptr<PF_Error> owned(error);
        ASSERT_TRUE(owned);
        EXPECT_NE(std::string(owned->Reason().Buffer()).find(std::strerror(ENOTSUP)), std::string::npos);
        struct stat status {};
        // lstat looks at the node itself, so a link put in its place would be noticed too.
        ASSERT_EQ(lstat(path.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & S_IFMT, kind);
    }
    // Closing the descriptor does not remove the socket's node, hence the two entries expected
    // next.
    close(listener);
    EXPECT_EQ(EntryCount(), 2) << "no temporary file is left";
}

TEST_F(PF_FileStreamTest, ExclusiveModesNeverReplace)
{
    const std::string path = WriteFile("doc", "old");
    PF_FileStream stream;
    // With "x" an existing file is an error at Open, before anything can be written.
    EXPECT_EQ(stream.Open(path.c_str(), "wx"), -6);
    ASSERT_EQ(stream.Open(At("new").c_str(), "wx"), 0);
    stream.WriteBytes("n", 1);
    EXPECT_TRUE(stream.Close(nullptr));
    EXPECT_EQ(ReadFile(At("new")), "n");
}

TEST_F(PF_FileStreamTest, NumbersAndWordsAsTheStandardScannerReadsThem)
{
    PF_FileStream stream;
    OpenText(stream, " +5 -7 4294967295 1e-3 -2.5E2 .5 word true 1 0 false TRUE");
    int i = 0;
    ASSERT_TRUE(stream.ReadInt(&i));
    EXPECT_EQ(i, 5);
    ASSERT_TRUE(stream.ReadInt(&i));
    EXPECT_EQ(i, -7);
    unsigned int u = 0;
    // 4294967295 is the largest 32-bit unsigned value and would not fit the int reader used above.
    ASSERT_TRUE(stream.ReadUint(&u));
    EXPECT_EQ(u, 4294967295u);
    float f = 0;
    ASSERT_TRUE(stream.ReadFloat(&f));
    EXPECT_FLOAT_EQ(f, 0.001f);
    ASSERT_TRUE(stream.ReadFloat(&f));
    EXPECT_FLOAT_EQ(f, -250.0f);
    ASSERT_TRUE(stream.ReadFloat(&f));
    EXPECT_FLOAT_EQ(f, 0.5f);
    // A marker value: the failed read must leave the caller's variable untouched.
    i = 99;
    EXPECT_FALSE(stream.ReadInt(&i));  // "word" is no number and stays unread
    EXPECT_EQ(i, 99);
    char word[8];
    ASSERT_TRUE(stream.ReadString(sizeof word, word));
    EXPECT_STREQ(word, "word");
    bool b = false;
    const bool expected[] = {true, true, false, false};
    for (bool value : expected) {
        ASSERT_TRUE(stream.ReadBool(&b));
        EXPECT_EQ(b, value);
    }
    // Unlike ReadInt, which left "word" to be read again, a failed ReadBool uses up the word
    // "TRUE".
    EXPECT_FALSE(stream.ReadBool(&b));  // case matters
    EXPECT_FALSE(stream.ReadBool(&b));  // and the word was consumed: nothing is left
}

// Four bytes hold three characters and the zero. The cut-off "defgh" is dropped, not kept for the
// next call, which gives "nex" from "next".
TEST_F(PF_FileStreamTest, WordsAreCutToTheDestination)
{
    PF_FileStream stream;
    OpenText(stream, "abcdefgh next");
    char word[4];
    ASSERT_TRUE(stream.ReadString(sizeof word, word));
    EXPECT_STREQ(word, "abc");
    ASSERT_TRUE(stream.ReadString(sizeof word, word));
    EXPECT_STREQ(word, "nex");
    EXPECT_FALSE(stream.ReadString(sizeof word, word));
}

TEST_F(PF_FileStreamTest, LinesAndSkips)
{
    PF_FileStream stream;
    OpenText(stream, "first\r\nsecond;third\nlast");
    // Stops right after the carriage return, so the line feed remains for the second call.
    ASSERT_TRUE(stream.SkipLine());
    ASSERT_TRUE(stream.SkipLine());  // the line feed after a carriage return is a line of its own
    // Passes over "second" and the semicolon itself, so the next line read starts at "third".
    ASSERT_TRUE(stream.ReadToNextChar(';'));
    char line[16];
    ASSERT_TRUE(stream.ReadLine(sizeof line, line));
    EXPECT_STREQ(line, "third");
    // The last line has no line feed and still counts as read; after it, both skips report the
    // end.
    ASSERT_TRUE(stream.ReadLine(sizeof line, line));
    EXPECT_STREQ(line, "last");
    EXPECT_FALSE(stream.SkipLine());
    EXPECT_FALSE(stream.ReadToNextChar('x'));
}

TEST_F(PF_FileStreamTest, PathsAreWrittenRelativeToTheStreamsFolder)
{
    const std::string file = At("proj/file.txt");
    std::filesystem::create_directories(At("proj/img"));
    PF_FileStream stream;
    ASSERT_EQ(stream.Open(file.c_str(), "w"), 0);
    // WritePath adds the quotes itself. None of these images exists, so the result comes from the
    // names alone.
    stream.WritePath(At("proj/img/a.png").c_str());
    stream.WriteBytes(" ", 1);
    // "projx" begins with the same letters as the stream's folder "proj" but lies outside it, so
    // the path must stay absolute; a bare prefix comparison would cut it wrongly.
    stream.WritePath(At("projx/a.png").c_str());
    stream.WriteBytes(" ", 1);
    stream.WritePath(At("proj/b.png").c_str());
    ASSERT_TRUE(stream.Close(nullptr));
    EXPECT_EQ(ReadFile(file), "\"img/a.png\" \"" + At("projx/a.png") + "\" \"b.png\"");
}

TEST_F(PF_FileStreamTest, PathsAreReadAgainstTheStreamsFolder)
{
    std::filesystem::create_directories(At("proj/img"));
    WriteFile("proj/img/a.png", "a");
    WriteFile("proj/c.png", "c");
    WriteFile("elsewhere.png", "e");
    std::filesystem::create_symlink(At("elsewhere.png"), At("proj/link.png"));
    PF_FileStream stream;
    const std::string file = WriteFile("proj/file.txt",
                                       "\"img/a.png\" \"img/c.png\" \"link.png\" \"\" \"/nowhere/missing.png\"");
    ASSERT_EQ(stream.Open(file.c_str(), "rb"), 0);
    // In order: found as written; missing under img but found by its file name beside the text
    // file; a link resolved to its target; empty stays empty; a missing absolute path comes back
    // unchanged.
    const std::string expected[] = {At("proj/img/a.png"), At("proj/c.png"), std::filesystem::canonical(At("elsewhere.png")),
                                    "", "/nowhere/missing.png"};
    for (const std::string& path : expected) {
        SCOPED_TRACE(path);
        // Preset so that a read that succeeds without storing the empty path would be noticed.
        PF_String read("unset");
        ASSERT_TRUE(stream.ReadPath(&read, false));
        EXPECT_EQ(read, path.c_str());
    }
}

TEST_F(PF_FileStreamTest, AReplacingWriteNeedsAWritableFile)
{
    PF_FileStream stream;
    EXPECT_EQ(stream.Open(fFolder.c_str(), "w"), -6);  // a folder is never replaced
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";
    const std::string path = WriteFile("locked", "keep");
    // Renaming over a file depends on the folder's permissions, not the file's, and this folder is
    // writable. Open must therefore check the file's own mode to refuse it.
    chmod(path.c_str(), 0444);
    EXPECT_EQ(stream.Open(path.c_str(), "w+"), -6);
    EXPECT_EQ(ReadFile(path), "keep");
}

namespace {

// The hidden temporary files of saves in the scratch folder.
std::vector<std::string> SaveTemporaries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // Matching at position 0 alone accepts the prefix only at the start of a name.
        if (name.rfind(".pf-save-", 0) == 0)
            names.push_back(name);
    }
    // Directory order is unspecified, and the lists are later compared element by element.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// A save killed half-way leaves its temporary file and the companion another
// library wrote beside it; the next save beside them removes both, and a
// companion whose temporary is gone, but never the files of a save another
// process is writing.
TEST_F(PF_FileStreamTest, TemporariesOfKilledSavesGoButThoseOfLiveSavesStay)
{
    const std::string target = At("scene.zavo");
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    // A child that has written part of a save and waits there.
    const auto savingChild = [&target, &pipeEnds] {
        const pid_t child = fork();
        if (child == 0) {
            // Ends the child by itself after 20 seconds should the test stop before killing it.
            alarm(20);
            PFi_SiblingTemporaryFile file(target);
            std::ofstream(file.CompanionPath("gif")) << "half a picture";
            const bool written = file.WriteAll("half a document", 15);
            (void)!write(pipeEnds[1], written ? "y" : "n", 1);
            pause();
            // Leaves without running the test program's exit handlers a second time in the child.
            _exit(0);
        }
        char answer = 0;
        // Blocks until the child has written both of its files, so the folder can be listed
        // without a race.
        EXPECT_EQ(read(pipeEnds[0], &answer, 1), 1);
        EXPECT_EQ(answer, 'y');
        return child;
    };
    const pid_t killed = savingChild();
    // SIGKILL cannot be caught, so the child's destructor does not run and its files stay. Waiting
    // for it makes sure the process is gone before the folder is read.
    kill(killed, SIGKILL);
    waitpid(killed, nullptr, 0);
    const std::vector<std::string> abandoned = SaveTemporaries(fFolder);
    ASSERT_EQ(abandoned.size(), 2u);

    const pid_t live = savingChild();
    std::vector<std::string> writing = SaveTemporaries(fFolder);
    // Takes out the dead child's names, so that the list holds the live child's two files whether
    // or not its own start already cleared the others.
    writing.erase(std::remove_if(writing.begin(), writing.end(),
                                 [&](const std::string& name) {
                                     return std::find(abandoned.begin(), abandoned.end(), name) != abandoned.end();
                                 }),
                  writing.end());
    ASSERT_EQ(writing.size(), 2u);
    // A companion with no temporary file of the same stem beside it.
    std::ofstream(At(".pf-save-0badf00d.fispool")) << "left by a writer long gone";
    {
        PFi_SiblingTemporaryFile next(target);
        ASSERT_TRUE(next.IsOpen());
        // Three remain: the live child's pair and the one file of this save. The abandoned pair
        // and the stray companion are gone as soon as it is constructed.
        EXPECT_EQ(SaveTemporaries(fFolder).size(), 3u);
    }
    // Ending the save removes its own file and leaves the live pair, in the same sorted order.
    EXPECT_EQ(SaveTemporaries(fFolder), writing);

    kill(live, SIGKILL);
    waitpid(live, nullptr, 0);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    { PFi_SiblingTemporaryFile after(target); }
    // With its writer dead, the pair that was spared before is cleared by the next save.
    EXPECT_TRUE(SaveTemporaries(fFolder).empty());
}
