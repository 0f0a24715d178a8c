/*
 * These tests pin down the buffer and growth rules of the strings, arrays and threads the index is
 * built on. Strings share a counted buffer until one is changed, so many checks look at both
 * holders after a change to one. The arrays are filled past their capacity, also with their own
 * elements, and used again after being moved from. The thread test counts the steps a thread runs
 * through, once joined and once deleting itself.
 */
#include "barray.h"
#include "barraystring.h"
#include "bstring.h"
#include "bthread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <new>
#include <string>
#include <thread>

// The room is the length with its remainder by 16 dropped, plus 19. Length 15 gives 0 + 19 = 19,
// 16 gives 16 + 19 = 35, and 1500 gives 1488 + 19 = 1507.
TEST(BString, CapacityIsLengthRoundedDownToSixteenPlusNineteen)
{
    struct Case {
        size_t length;
        size_t capacity;
    };
    for (const Case& c : {Case {1, 19}, Case {15, 19}, Case {16, 35}, Case {100, 115}, Case {1500, 1507}}) {
        SCOPED_TRACE(c.length);
        const BString text(std::string(c.length, 'x').c_str());
        EXPECT_EQ(text.Length(), c.length);
        EXPECT_EQ(text.Capacity(), c.capacity);
    }
    EXPECT_EQ(BString("").UseCount(), -1);  // the static empty buffer
}

TEST(BString, FormatsLongTextsBeyondTheFirstBuffer)
{
    const std::string long1500(1500, 'q');
    const BString text = BString::Format("%s", long1500.c_str());
    EXPECT_EQ(text.Length(), 1500u);
    // The same 1507 as for a string built directly from 1500 characters: the result's room follows
    // its length, not the sizes tried while formatting.
    EXPECT_EQ(text.Capacity(), 1507u);
    EXPECT_EQ(std::string(text.String()), long1500);
    EXPECT_EQ(BString::Format("%d-%s", 7, "a"), "7-a");
}

TEST(BString, FormatOfAnUnencodableCharacterIsEmpty)
{
    // No locale encodes this wide character, so every buffer size fails alike.
    const wchar_t unencodable[] = {static_cast<wchar_t>(0x80000000u), 0};
    // Format has to tell this failure from a buffer that is too small, since trying again with
    // more room could not succeed.
    EXPECT_TRUE(BString::Format("%ls", unencodable).IsEmpty());
}

TEST(BString, SharesWithinAThreadAndCopiesFromAnother)
{
    BString mine("shared text");
    BString copy = mine;
    EXPECT_TRUE(copy.SharesBufferWith(mine));
    EXPECT_EQ(mine.UseCount(), 2);
    copy.ConcatSelf(0, "");
    EXPECT_TRUE(copy.SharesBufferWith(mine)) << "appending nothing keeps the buffer shared";
    // The first real change gives the copy a buffer of its own, which is why the other holder
    // keeps its text.
    copy += "!";
    EXPECT_FALSE(copy.SharesBufferWith(mine));
    EXPECT_EQ(mine, "shared text");
    EXPECT_EQ(copy, "shared text!");

    // The string is allocated on the heap to outlive the thread that made it, and the join ensures
    // the pointer is set before it is read.
    BString* foreign = nullptr;
    std::thread([&] { foreign = new BString("made elsewhere"); }).join();
    BString assigned;
    assigned = *foreign;
    // Sharing ends at the thread's border: an assignment from another thread's string copies the
    // characters, so the new buffer has one user.
    EXPECT_FALSE(assigned.SharesBufferWith(*foreign));
    EXPECT_EQ(assigned.UseCount(), 1);
    assigned += " and changed";
    EXPECT_EQ(*foreign, "made elsewhere");
    delete foreign;
}

TEST(BString, ReplaceScansOnceFromTheLeft)
{
    struct Case {
        const char* text;
        const char* pattern;
        const char* replacement;
        const char* result;
    };
    // Replaced text is not searched again. Otherwise "'" to "''" would go on for ever, and each
    // quote has to be doubled just once. In "aaab" the match at the end becomes "a", giving "aaa".
    // A null replacement deletes the match.
    for (const Case& c : {Case {"O'Brien", "'", "''", "O''Brien"}, Case {"aaab", "ab", "a", "aaa"},
                          Case {"''", "'", "''", "''''"}, Case {"abc", "b", nullptr, "ac"}}) {
        SCOPED_TRACE(c.text);
        BString text(c.text);
        text.Replace(c.pattern, c.replacement);
        EXPECT_EQ(text, c.result);
    }
    BString plain("Brien");
    const BString before = plain;
    plain.Replace("'", "''");
    EXPECT_TRUE(plain.SharesBufferWith(before)) << "no occurrence keeps the buffer";
}

TEST(BString, AppendsItsOwnCharactersWhileItsBufferGrows)
{
    BString text("abcdefghijklmnop");  // 16 characters, room for 35
    std::string expected = text.String();
    // Each append takes its source from the buffer it writes to, so the characters must survive a
    // move of that buffer. The first round runs through lengths 16, 32, 35 and 70, and 70 no
    // longer fits the room of 35. The std::string repeats each step as the reference.
    for (int round = 0; round < 6; ++round) {
        text.ConcatSelf(text.Length(), text.String());  // past its room: the buffer moves
        expected += expected;
        // Three characters from offset 2, matching substr(2, 3): a source that begins inside the
        // buffer, not at its start.
        text.ConcatSelf(3, text.String() + 2);
        expected += expected.substr(2, 3);
        text += text;
        expected += expected;
    }
    EXPECT_EQ(std::string(text.String()), expected);
    EXPECT_EQ(text.Length(), expected.size());
}

// A length whose block size would wrap round is refused before anything is
// allocated or written; the string keeps its text.
TEST(BString, RefusesALengthNoBlockCanHold)
{
    // SIZE_MAX - 18 plus 19 wraps to 0. SIZE_MAX / 2 + 1 plus 19 does not wrap, so a test for
    // wrapping of that sum alone would let it through.
    const size_t kHuge[] = {SIZE_MAX, SIZE_MAX - 18, SIZE_MAX / 2 + 1};
    for (size_t huge : kHuge) {
        SCOPED_TRACE(huge);
        // The source holds three characters, so the refusal must also come before any of the
        // claimed length is read.
        EXPECT_THROW(BString("abc", huge), std::bad_alloc);
        BString text("abc");
        // A second holder shows that the failed append neither wrote to the shared buffer nor
        // upset it.
        const BString shared = text;
        EXPECT_THROW(text.ConcatSelf(huge, "x"), std::bad_alloc);
        EXPECT_EQ(text, "abc");
        EXPECT_EQ(shared, "abc");
    }
}

TEST(BString, TrimRemovesTrailingWhiteSpaceOnly)
{
    struct Case {
        const char* text;
        const char* result;
    };
    // Leading blanks stay, and a text of blanks alone becomes empty. The byte 0xa0, a no-break
    // space in Latin-1, is not taken for white space, as it may be part of a UTF-8 character.
    for (const Case& c : {Case {"abc \t\n", "abc"}, Case {"   ", ""}, Case {" abc", " abc"}, Case {"", ""},
                          Case {"a\xa0", "a\xa0"}}) {
        SCOPED_TRACE(c.text);
        BString text(c.text);
        text.Trim();
        EXPECT_EQ(text, c.result);
        // On a shared buffer the other holder keeps the whole text.
        const BString shared(c.text);
        BString trimmed = shared;
        trimmed.Trim();
        EXPECT_EQ(trimmed, c.result);
        EXPECT_EQ(shared, c.text);
    }
}

TEST(BArrayString, KeepsEqualStringsSortedAndGrowsByHalf)
{
    BArrayString sorted(true);
    for (const char* text : {"b", "a", "c", "b"})
        sorted.Add(BString(text));
    ASSERT_EQ(sorted.Count(), 4u);
    EXPECT_EQ(sorted[0], "a");
    EXPECT_EQ(sorted[1], "b");
    EXPECT_EQ(sorted[2], "b");
    EXPECT_EQ(sorted[3], "c");

    BArrayString grown;
    std::vector<size_t> capacities;
    // Enough strings to carry the capacity well beyond 8192, where the second growth rule takes
    // over.
    for (int i = 0; i < 20000; ++i) {
        const size_t before = grown.Capacity();
        grown.Add(BString("x"));
        if (grown.Capacity() != before)
            capacities.push_back(grown.Capacity());
    }
    ASSERT_GE(capacities.size(), 5u);
    // Half the capacity is added, rounded down: 16 + 8 = 24, 24 + 12 = 36, 36 + 18 = 54, 54 + 27 =
    // 81.
    EXPECT_EQ(std::vector<size_t>(capacities.begin(), capacities.begin() + 5),
              (std::vector<size_t> {16, 24, 36, 54, 81}));
    for (size_t i = 1; i < capacities.size(); ++i) {
        // From 8192, whose half is 4096, the step stays at 4096.
        if (capacities[i - 1] >= 8192) {
            EXPECT_EQ(capacities[i] - capacities[i - 1], 4096u) << "after " << capacities[i - 1];
        }
    }
}

TEST(BArrayString, TakesItsOwnStringsAndIsUsableAfterAMove)
{
    for (const bool sorted : {false, true}) {
        SCOPED_TRACE(sorted ? "sorted" : "unsorted");
        BArrayString list(sorted);
        for (int i = 0; i < 16; ++i)
            list.Add(BString(("s" + std::to_string(i + 10)).c_str()));
        ASSERT_EQ(list.Count(), list.Capacity()) << "the next add grows the slots";
        // The argument refers to a slot of the list itself, and this add replaces the slots, so
        // the string has to be taken before the old ones go.
        list.Add(list[0]);
        list.Add(list[15]);
        ASSERT_EQ(list.Count(), 18u);
        // In the sorted list the second "s10" lands beside the first, which shifts the later
        // strings; unsorted, both additions stay at the end.
        if (sorted) {
            EXPECT_EQ(list[0], "s10");
            EXPECT_EQ(list[1], "s10");
        } else {
            EXPECT_EQ(list[16], "s10");
            EXPECT_EQ(list[17], "s25");
        }

        BArrayString moved(std::move(list));
        EXPECT_EQ(moved.Count(), 18u);
        // A moved-from list is expected to be empty and able to grow from nothing, after move
        // construction here and after move assignment below.
        EXPECT_EQ(list.Count(), 0u);
        list.Add(BString("again"));
        EXPECT_EQ(list[0], "again");
        list = std::move(moved);
        EXPECT_EQ(list.Count(), 18u);
        EXPECT_EQ(moved.Count(), 0u);
        moved.Add(BString("and again"));
        EXPECT_EQ(moved.Count(), 1u);
    }
}

TEST(BArrayString, DeepCopySharesNoBuffer)
{
    BArrayString list;
    list.Add(BString("/a"));
    const BArrayString shallow = list;
    // Copying the list copies the strings, which goes on sharing their buffers; DeepCopy gives
    // equal text in separate ones.
    EXPECT_TRUE(shallow[0].SharesBufferWith(list[0]));
    const BArrayString deep = list.DeepCopy();
    EXPECT_FALSE(deep[0].SharesBufferWith(list[0]));
    EXPECT_EQ(deep[0], "/a");
}

TEST(BArray, GrowsByTheStepPlusOneAndShrinksWhenHalfEmpty)
{
    // The step is 4 and the starting capacity 8. The ninth element raises it to 8 + 4 + 1 = 13,
    // the fourteenth to 13 + 5 = 18.
    BArray<int> numbers(4, 8);
    for (int i = 1; i <= 9; ++i)
        numbers.Append(i);
    EXPECT_EQ(numbers.Capacity(), 13u);
    for (int i = 10; i <= 14; ++i)
        numbers.Append(i);
    EXPECT_EQ(numbers.Capacity(), 18u);
    // RemoveItem looks for a value, not a position, so 10 moves to the front. The capacity remains
    // 8 at the end, as 5 elements still fill more than half of it.
    for (int i = 1; i <= 9; ++i)
        numbers.RemoveItem(i);
    EXPECT_EQ(numbers.Count(), 5u);
    EXPECT_EQ(numbers.Capacity(), 8u) << "shrunk to the count 8 when the count fell from 9 of 18";
    EXPECT_EQ(numbers[0], 10);
    // A value that is not there changes nothing.
    numbers.RemoveItem(99);
    EXPECT_EQ(numbers.Count(), 5u);
}

TEST(BArray, AppendsItsOwnElementsAndIsUsableAfterAMove)
{
    BArray<BString> texts(4, 2);
    texts.Append(BString("first"));
    texts.Append(BString("second"));
    texts.Append(texts[0]);  // full: the growth moves the element being appended
    ASSERT_EQ(texts.Count(), 3u);
    EXPECT_EQ(texts[2], "first");

    BArray<BString> moved(std::move(texts));
    EXPECT_EQ(moved.Count(), 3u);
    EXPECT_EQ(texts.Count(), 0u);
    texts.Append(BString("again"));
    ASSERT_EQ(texts.Count(), 1u);
    EXPECT_EQ(texts[0], "again");
    texts = std::move(moved);
    EXPECT_EQ(texts.Count(), 3u);
    moved.Append(BString("and again"));
    EXPECT_EQ(moved.Count(), 1u);
}

namespace {

// Atomic because the running thread counts while the test reads.
struct StepCounts {
    std::atomic<int> begin {0}, repeated {0}, done {0}, deleted {0};
};

// Counts each step into a StepCounts owned by the test, so the numbers can still be read after the
// thread object is gone. That StepCounts must outlive the thread.
class CountingThread : public BThread {
public:
    CountingThread(StepCounts& counts, bool selfDeleting) : BThread(selfDeleting, 1 << 20), fCounts(counts) {}
    ~CountingThread() override { ++fCounts.deleted; }

protected:
    void DoBegin() override { ++fCounts.begin; }
    // True asks for another turn. The calls give 1, 2 and 3, the third answers false, and so the
    // count ends at 3.
    bool DoRepeatedly() override { return ++fCounts.repeated < 3; }
    void DoDone() override { ++fCounts.done; }

private:
    StepCounts& fCounts;
};

}  // namespace

TEST(BThread, RunsItsStepsAndDeletesItselfWhenAsked)
{
    StepCounts joined;
    CountingThread thread(joined, false);
    ASSERT_TRUE(thread.Run());
    // The counts are final only after the join.
    thread.Join();
    EXPECT_EQ(joined.begin.load(), 1);
    EXPECT_EQ(joined.repeated.load(), 3);
    EXPECT_EQ(joined.done.load(), 1);
    EXPECT_TRUE(thread.IsFinished());

    StepCounts detached;
    // Once Run succeeds the object may be deleted at any moment, so the pointer is not used again
    // and there is no Join.
    auto* self = new CountingThread(detached, true);
    ASSERT_TRUE(self->Run());
    // The destructor's count is the thread's last use of the counters. Waiting for it keeps them
    // alive long enough and means DoDone has already run.
    while (detached.deleted.load() == 0)
        std::this_thread::yield();
    EXPECT_EQ(detached.done.load(), 1);
}
