/*
 * Runs real copies and moves in a scratch folder and checks both the files left behind and the
 * reports posted on the way. An operation starts with CopyOrMoveItemAsync, which either returns an
 * error and posts nothing, or returns 0 and tells the outcome in a last report marked complete.
 * Reports reach the recorder while the test drains the queue, so waiting and draining are the same
 * step. The PF_FileOp record ties reports to their operation and carries the cancel flag, and it
 * must live until the last report. After a failure or cancel the tests also list the folders,
 * since no partial item may remain.
 */
#include "pf_fileop.h"

#include "pf_fileop_fixture.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

class PF_FileOpCopyTest : public PF_FileOpTestBase {
protected:
    // Runs one operation to its end; the operation's reports, in order.
    std::vector<PF_FileOpReport> RunToEnd(bool copy, const std::string& source, const std::string& destination)
    {
        // The record stays alive until the completion is drained; destroying it sooner would stop
        // the copy with no final report.
        PF_FileOp operation;
        EXPECT_EQ(CopyOrMoveItemAsync(copy, source.c_str(), destination.c_str(), &operation), 0);
        EXPECT_TRUE(DrainUntil([this] { return fRecorder.SawCompletion(); }));
        // Reports pile up in fRecorder, so a test that runs several operations clears them first
        // or uses a recorder of its own.
        for (const PF_FileOpReport& report : fRecorder.fReports)
            EXPECT_EQ(report.fOperation, &operation);
        return fRecorder.fReports;
    }

    PF_FileOpRecorder fRecorder;
};

TEST_F(PF_FileOpCopyTest, CopiesAFileWithGrowingProgressOnTheMainThread)
{
    // Three and a half chunks of copying, so progress is reported along the way.
    std::string contents(3 * 1048576 + 524288, 0);
    // The division shifts the pattern by one for each 4096 bytes: byte 0 is 0 and byte 4096 is 1.
    // A block written again in place of the next one therefore fails the comparison.
    for (size_t i = 0; i < contents.size(); ++i)
        contents[i] = static_cast<char>(i * 7 + i / 4096);
    const std::string source = WriteFile("movie.bin", contents);
    // Set explicitly so the mode expected of the copy does not depend on how WriteFile creates
    // files.
    chmod(source.c_str(), 0640);
    ASSERT_EQ(mkdir(At("out").c_str(), 0700), 0);

    const std::vector<PF_FileOpReport> reports = RunToEnd(true, source, At("out/movie.bin"));
    EXPECT_EQ(ReadFile(At("out/movie.bin")), contents);
    EXPECT_EQ(ReadFile(source), contents);
    struct stat status;
    ASSERT_EQ(stat(At("out/movie.bin").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);

    ASSERT_GE(reports.size(), 4u);
    EXPECT_FLOAT_EQ(reports.front().fFraction, 0.0f);
    bool sawPart = false;
    for (size_t i = 0; i < reports.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(reports[i].fOnMainThread);
        // Only the last report may be marked complete, since observers take that mark as the end.
        EXPECT_EQ(reports[i].fComplete, i + 1 == reports.size());
        if (i > 0) {
            EXPECT_GE(reports[i].fFraction, reports[i - 1].fFraction);
        }
        // One chunk of the three and a half is about 0.29 of the file, two are 0.57 and three
        // 0.86, so the bounds leave room for a report after any of them.
        sawPart = sawPart || (reports[i].fFraction > 0.2f && reports[i].fFraction < 0.9f);
    }
    EXPECT_TRUE(sawPart);
    EXPECT_FLOAT_EQ(reports.back().fFraction, 1.0f);
    EXPECT_EQ(reports.back().fError, 0);
    // Listing the folder shows that no temporary item stays beside the copy.
    EXPECT_EQ(Names(At("out")), std::vector<std::string>{"movie.bin"});
}

TEST_F(PF_FileOpCopyTest, CopiesAFolderTreeWithLinksAsLinks)
{
    ASSERT_EQ(mkdir(At("scene").c_str(), 0750), 0);
    ASSERT_EQ(mkdir(At("scene/images").c_str(), 0700), 0);
    // A folder with no files in it must still be created at the destination.
    ASSERT_EQ(mkdir(At("scene/empty").c_str(), 0700), 0);
    WriteFile("scene/scene.zavo", "{\"layers\": []}");
    WriteFile("scene/images/a.png", std::string(5000, 'a'));
    WriteFile("scene/images/blank.png", "");
    // The target is relative, and the copy must hold the same text, so that it points to the image
    // inside the backup and not back to the source.
    ASSERT_EQ(symlink("images/a.png", At("scene/latest").c_str()), 0);
    ASSERT_EQ(mkdir(At("backup").c_str(), 0700), 0);

    const std::vector<PF_FileOpReport> reports = RunToEnd(true, At("scene"), At("backup/scene"));
    EXPECT_EQ(reports.back().fError, 0);
    EXPECT_EQ(ReadFile(At("backup/scene/scene.zavo")), "{\"layers\": []}");
    EXPECT_EQ(ReadFile(At("backup/scene/images/a.png")), std::string(5000, 'a'));
    EXPECT_EQ(ReadFile(At("backup/scene/images/blank.png")), "");
    EXPECT_TRUE(fs::is_directory(At("backup/scene/empty")));
    ASSERT_TRUE(fs::is_symlink(At("backup/scene/latest")));
    EXPECT_EQ(fs::read_symlink(At("backup/scene/latest")), "images/a.png");
    struct stat status;
    ASSERT_EQ(stat(At("backup/scene").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0750u);
    EXPECT_EQ(Names(At("backup")), std::vector<std::string>{"scene"});
}

TEST_F(PF_FileOpCopyTest, StartErrorsPostNothing)
{
    WriteFile("a.txt", "a");
    WriteFile("plain", "not a folder");
    struct Case {
        const char* name;
        const char* source;
        const char* destination;
        bool withRecord;
        int expected;
    };
    // The cases hold bare pointers into these strings, so the strings need names that last as long
    // as the table.
    const std::string a = At("a.txt");
    const std::string missing = At("missing.txt");
    const std::string intoMissing = At("nowhere/a.txt");
    const std::string intoFile = At("plain/a.txt");
    const std::string intoFolderName = At("");
    const std::string b = At("b.txt");
    // The null record case also names a missing folder, yet expects the null argument error:
    // arguments are checked before the disk is looked at.
    const Case cases[] = {
        {"null source", nullptr, a.c_str(), true, kPFFileOpNullArgument},
        {"null destination", a.c_str(), nullptr, true, kPFFileOpNullArgument},
        {"null record", a.c_str(), intoMissing.c_str(), false, kPFFileOpNullArgument},
        {"missing source", missing.c_str(), b.c_str(), true, kPFFileOpNoSource},
        {"missing folder", a.c_str(), intoMissing.c_str(), true, kPFFileOpNoDestinationFolder},
        {"folder is a file", a.c_str(), intoFile.c_str(), true, kPFFileOpNoDestinationFolder},
        {"no name", a.c_str(), intoFolderName.c_str(), true, kPFFileOpFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PF_FileOp operation;
        // A cancel flag that is already set must not turn a start error into a cancellation.
        operation.fCancel = true;
        EXPECT_EQ(CopyOrMoveItemAsync(true, c.source, c.destination, c.withRecord ? &operation : nullptr), c.expected);
        // Any report posted by mistake would be delivered here, before the recorder is checked for
        // being empty.
        Queue().Drain();
    }
    EXPECT_TRUE(fRecorder.fReports.empty());
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.txt", "plain"}));
}

// A disk that fills part-way, or an item that is no file (a pipe, a device),
// ends the copy with a failure in its last report, without waiting on the
// pipe, and leaves nothing at the destination or beside it.
TEST_F(PF_FileOpCopyTest, AFailurePartWayEndsTheCopyAndLeavesNothing)
{
    WriteFile("big.bin", std::string(3 * 1048576, 'b'));
    ASSERT_EQ(mkfifo(At("pipe").c_str(), 0600), 0);
    ASSERT_EQ(mkdir(At("scene").c_str(), 0700), 0);
    WriteFile("scene/a.txt", "a");
    ASSERT_EQ(mkfifo(At("scene/pipe").c_str(), 0600), 0);
    ASSERT_EQ(mkdir(At("out").c_str(), 0700), 0);
    // The limit of 1052672 bytes lets the first chunk through and stops the second one part-way.
    // In "scene" the pipe sits beside an ordinary file, so what was already copied of the folder
    // has to be removed too.
    const struct {
        const char* source;
        rlim_t fileSizeLimit;
    } kCases[] = {
        {"big.bin", 1048576 + 4096}, {"pipe", RLIM_INFINITY}, {"scene", RLIM_INFINITY}, {"/dev/zero", RLIM_INFINITY},
    };
    rlimit previous {};
    getrlimit(RLIMIT_FSIZE, &previous);
    // Writing past the file size limit raises SIGXFSZ, which by default ends the process. Ignoring
    // it makes the write fail with an error that the copy can report.
    const auto handler = std::signal(SIGXFSZ, SIG_IGN);
    for (const auto& tried : kCases) {
        SCOPED_TRACE(tried.source);
        fRecorder.fReports.clear();
        rlimit limit = previous;
        // RLIM_INFINITY is the largest value, so the minimum keeps the previous limit for the
        // cases that need no full disk.
        limit.rlim_cur = std::min(tried.fileSizeLimit, previous.rlim_cur);
        setrlimit(RLIMIT_FSIZE, &limit);
        const std::string source = tried.source[0] == '/' ? tried.source : At(tried.source);
        const std::vector<PF_FileOpReport> reports = RunToEnd(true, source, At("out/copy"));
        // Put back before the checks, so that an early return from the test does not leave the
        // limit in place.
        setrlimit(RLIMIT_FSIZE, &previous);
        ASSERT_FALSE(reports.empty());
        EXPECT_TRUE(reports.back().fComplete);
        EXPECT_EQ(reports.back().fError, kPFFileOpFailed);
        EXPECT_TRUE(Names(At("out")).empty());
    }
    std::signal(SIGXFSZ, handler);
    EXPECT_EQ(Names(), (std::vector<std::string>{"big.bin", "out", "pipe", "scene"}));
}

TEST_F(PF_FileOpCopyTest, ExistingItemIsNeverReplaced)
{
    const std::string source = WriteFile("a.txt", "new");
    ASSERT_EQ(mkdir(At("out").c_str(), 0700), 0);
    WriteFile("out/a.txt", "old");

    // The call itself succeeds here; an existing destination is told in the last report, not as a
    // start error.
    const std::vector<PF_FileOpReport> reports = RunToEnd(true, source, At("out/a.txt"));
    EXPECT_TRUE(reports.back().fComplete);
    EXPECT_EQ(reports.back().fError, kPFFileOpItemExists);
    EXPECT_EQ(ReadFile(At("out/a.txt")), "old");
    EXPECT_EQ(Names(At("out")), std::vector<std::string>{"a.txt"});
}

TEST_F(PF_FileOpCopyTest, SamePathCompletesBeforeTheCallReturns)
{
    const std::string source = WriteFile("a.txt", "a");
    PF_FileOp operation;
    // Set on purpose: starting an operation clears the flag, so a record that was cancelled before
    // can be used again.
    operation.fCancel = true;
    EXPECT_EQ(CopyOrMoveItemAsync(true, source.c_str(), source.c_str(), &operation), 0);
    EXPECT_FALSE(operation.fCancel);
    // The queue was not drained, so this single report was delivered during the call.
    ASSERT_EQ(fRecorder.fReports.size(), 1u);
    EXPECT_EQ(fRecorder.fReports[0].fOperation, &operation);
    EXPECT_FLOAT_EQ(fRecorder.fReports[0].fFraction, 1.0f);
    EXPECT_TRUE(fRecorder.fReports[0].fComplete);
    EXPECT_EQ(fRecorder.fReports[0].fError, 0);
}

TEST_F(PF_FileOpCopyTest, CancelStopsTheCopyAndLeavesNothing)
{
    ASSERT_EQ(mkdir(At("scene").c_str(), 0700), 0);
    WriteFile("scene/a.bin", std::string(3000000, 'x'));
    WriteFile("scene/b.bin", std::string(3000000, 'y'));
    PF_FileOp operation;
    // Asks for the cancel from the first report on, while most of the 6000000 bytes are still to
    // be copied.
    fRecorder.fReaction = [&operation](const PF_FileOpReport&) { operation.fCancel = true; };
    ASSERT_EQ(CopyOrMoveItemAsync(true, At("scene").c_str(), At("copy").c_str(), &operation), 0);
    ASSERT_TRUE(DrainUntil([this] { return fRecorder.SawCompletion(); }));
    EXPECT_EQ(fRecorder.fReports.back().fError, kPFFileOpCancelled);
    // Two files of nearly three chunks each would give more reports than this if the copy had run
    // on.
    EXPECT_LT(fRecorder.fReports.size(), 4u);
    EXPECT_EQ(Names(), std::vector<std::string>{"scene"});
}

// An observer that cancels stops the copy at the report it was told of, the
// last report before the end included: the next report is the final one.
TEST_F(PF_FileOpCopyTest, CancelFromAnObserverStopsAtThatReport)
{
    const std::string source = WriteFile("a.bin", std::string(2 * 1048576 + 1000, 'x'));
    // A full run first, to learn how many reports this file gives. Its last index is reports - 1,
    // so reports - 2 is the last one before the end, when the data is already copied.
    const size_t reports = RunToEnd(true, source, At("whole.bin")).size();
    ASSERT_GE(reports, 4u);
    for (const size_t cancelAt : {size_t{0}, size_t{1}, reports - 2}) {
        SCOPED_TRACE(cancelAt);
        // A fresh recorder is needed because fRecorder still holds the completion of the full run.
        PF_FileOpRecorder recorder;
        PF_FileOp operation;
        recorder.fReaction = [&](const PF_FileOpReport&) {
            // The recorder stores a report before calling the reaction, so this size means the
            // report with index cancelAt has just arrived.
            if (recorder.fReports.size() == cancelAt + 1)
                operation.fCancel = true;
        };
        ASSERT_EQ(CopyOrMoveItemAsync(true, source.c_str(), At("b.bin").c_str(), &operation), 0);
        ASSERT_TRUE(DrainUntil([&] { return recorder.SawCompletion(); }));
        // Indexes 0 to cancelAt, plus the final one: a cancel at the first report gives two in
        // all.
        EXPECT_EQ(recorder.fReports.size(), cancelAt + 2);
        EXPECT_EQ(recorder.fReports.back().fError, kPFFileOpCancelled);
        EXPECT_EQ(Names(), (std::vector<std::string>{"a.bin", "whole.bin"}));
    }
}

TEST_F(PF_FileOpCopyTest, DeletedRecordStopsTheCopyWithoutFurtherReports)
{
    WriteFile("a.bin", std::string(3000000, 'x'));
    auto* operation = new PF_FileOp();
    // The record is deleted from inside its own report. Setting the pointer to null makes a second
    // call harmless, so an unwanted further report shows up as a wrong count and not as a double
    // delete.
    fRecorder.fReaction = [&operation](const PF_FileOpReport&) {
        delete operation;
        operation = nullptr;
    };
    ASSERT_EQ(CopyOrMoveItemAsync(true, At("a.bin").c_str(), At("b.bin").c_str(), operation), 0);
    ASSERT_TRUE(DrainUntil([this] { return !fRecorder.fReports.empty(); }));
    // No completion will come to wait for, so the queue is drained for a while to let a late
    // report show itself.
    for (int i = 0; i < 10; ++i)
        Queue().WaitAndDrain(10);
    EXPECT_EQ(fRecorder.fReports.size(), 1u);
    EXPECT_EQ(Names(), std::vector<std::string>{"a.bin"});
}

TEST_F(PF_FileOpCopyTest, MovesAnItem)
{
    const std::string source = WriteFile("a.txt", "moving");
    ASSERT_EQ(mkdir(At("out").c_str(), 0700), 0);
    // The new name differs from the old one, so a move can also rename the item.
    const std::vector<PF_FileOpReport> reports = RunToEnd(false, source, At("out/b.txt"));
    EXPECT_EQ(reports.back().fError, 0);
    EXPECT_FLOAT_EQ(reports.back().fFraction, 1.0f);
    EXPECT_FALSE(fs::exists(source));
    EXPECT_EQ(ReadFile(At("out/b.txt")), "moving");
}

// A move that cannot be made ends with its error and leaves both places as they were.
TEST_F(PF_FileOpCopyTest, AMoveNeverReplacesAnItemNorGoesIntoItself)
{
    ASSERT_EQ(mkdir(At("scene").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(At("empty").c_str(), 0700), 0);
    WriteFile("scene/a.txt", "a");
    WriteFile("b.txt", "b");
    // A plain rename would replace the file, and on POSIX systems an empty folder as well, without
    // an error. Both must be refused as existing items, while moving a folder below itself fails
    // in general.
    const struct {
        const char* name;
        const char* source;
        const char* destination;
        int error;
    } cases[] = {
        {"a file onto a file", "b.txt", "scene/a.txt", kPFFileOpItemExists},
        {"a folder onto an empty folder", "scene", "empty", kPFFileOpItemExists},
        {"a folder into itself", "scene", "scene/inner", kPFFileOpFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so that the wait ends on this operation's completion and not on
        // the one before.
        PF_FileOpRecorder recorder;
        PF_FileOp operation;
        ASSERT_EQ(CopyOrMoveItemAsync(false, At(c.source).c_str(), At(c.destination).c_str(), &operation), 0);
        ASSERT_TRUE(DrainUntil([&] { return recorder.SawCompletion(); }));
        EXPECT_EQ(recorder.fReports.back().fError, c.error);
        EXPECT_EQ(Names(), (std::vector<std::string>{"b.txt", "empty", "scene"}));
        EXPECT_EQ(Names(At("scene")), std::vector<std::string>{"a.txt"});
        EXPECT_TRUE(Names(At("empty")).empty());
        EXPECT_EQ(ReadFile(At("scene/a.txt")), "a");
        EXPECT_EQ(ReadFile(At("b.txt")), "b");
    }
}

TEST_F(PF_FileOpCopyTest, FolderIsNotCopiedIntoItself)
{
    ASSERT_EQ(mkdir(At("scene").c_str(), 0700), 0);
    WriteFile("scene/a.txt", "a");
    // The destination lies inside the folder being read, so a copy that went ahead could meet its
    // own output. It must fail and leave no inner folder behind.
    const std::vector<PF_FileOpReport> reports = RunToEnd(true, At("scene"), At("scene/scene"));
    EXPECT_EQ(reports.back().fError, kPFFileOpFailed);
    EXPECT_EQ(Names(At("scene")), std::vector<std::string>{"a.txt"});
}

TEST_F(PF_FileOpCopyTest, ALinkIsCopiedIntoTheFolderItNames)
{
    ASSERT_EQ(mkdir(At("scene").c_str(), 0700), 0);
    ASSERT_EQ(symlink(At("scene").c_str(), At("shortcut").c_str()), 0);
    // The destination is inside the folder the link points to, but the item copied is the link
    // itself. A check that followed the link would wrongly refuse this as a folder going into
    // itself.
    const std::vector<PF_FileOpReport> reports = RunToEnd(true, At("shortcut"), At("scene/shortcut"));
    EXPECT_EQ(reports.back().fError, 0);
    ASSERT_TRUE(fs::is_symlink(At("scene/shortcut")));
    EXPECT_EQ(fs::read_symlink(At("scene/shortcut")), At("scene"));
}

} // namespace
