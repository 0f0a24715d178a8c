/*
 * Exercises a JSON reader that loads a text or a file and is then walked from the root by nested
 * callbacks. Inside a walk a failed read ends the walk, and readRoot hands over the error; outside
 * a walk the read returns false and the failure waits for check. Errors pass to the caller, so the
 * helpers wrap them in a unique_ptr. Later tests lower the process-wide text limit and the address
 * space to show that oversized texts and lack of memory come back as errors.
 */
#include "pf_jsonreader.h"

#include "pf_error.h"
#include "pf_path.h"
#include "pf_scratchfolder.h"
#include "pf_string.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// A reader over `text`, loaded the way callers do: the terminating zero counted.
std::unique_ptr<PF_JSONReader> Loaded(const std::string& text)
{
    auto reader = std::make_unique<PF_JSONReader>();
    PF_Error* error = nullptr;
    const bool loaded = reader->load(text.c_str(), text.size() + 1, &error);
    // Takes ownership whether or not the load worked; after a success the pointer is still null.
    std::unique_ptr<PF_Error> owned(error);
    EXPECT_TRUE(loaded) << (owned ? owned->Reason().Buffer() : "");
    return reader;
}

// Runs one walk; on failure `reason` gets the error's reason and `code` its code.
struct Walk {
    // A code of 0 with an empty reason means that the walk handed over no error, even if the
    // callback itself returned false.
    bool fResult = false;
    int fCode = 0;
    std::string fReason;
};

// Copies code and reason out of the error before it is freed, so a Walk can be kept and compared
// after the reader has moved on.
Walk RunWalk(PF_JSONReader& reader, const PF_JSONReader::ObjectFunction& fn)
{
    Walk walk;
    PF_Error* error = nullptr;
    walk.fResult = reader.readRoot(fn, &error);
    std::unique_ptr<PF_Error> owned(error);
    if (owned) {
        walk.fCode = owned->Code();
        walk.fReason = owned->Reason().Buffer();
    }
    return walk;
}

} // namespace

TEST(PF_JSONReader, LoadsStrictJSONOnly)
{
    // Trailing commas, comments, NaN, Infinity and a second root are extensions that some parsers
    // accept; here each of them must fail the load.
    struct Case {
        std::string text;
        bool valid;
    } cases[] = {
        {"{}", true},
        {"[1, 2]", true},
        {"  \"text\"  ", true},
        {"{", false},
        {"", false},
        {"{\"a\": 1,}", false},
        {"[1, 2,]", false},
        {"{\"a\": 1} // note", false},
        {"/* note */ {}", false},
        {"[NaN]", false},
        {"[Infinity]", false},
        {"{} {}", false},
        {"{\"a\" 1}", false},
        {"\"unterminated", false},
        {std::string(200000, '['), false},  // deep nesting must not exhaust the stack
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        PF_JSONReader reader;
        PF_Error* error = nullptr;
        EXPECT_EQ(reader.load(c.text.c_str(), c.text.size() + 1, &error), c.valid);
        std::unique_ptr<PF_Error> owned(error);
        // An error object exists exactly when the load fails, so callers have nothing to free
        // after a success.
        EXPECT_EQ(owned != nullptr, !c.valid);
        if (owned) {
            EXPECT_EQ(owned->Code(), PF_JSONReader::kErrSyntax);
            EXPECT_STREQ(owned->Domain().Buffer(), PF_JSONReader::kErrorDomain);
        }
    }
}

TEST(PF_JSONReader, AFailedLoadLeavesNothingToRead)
{
    PF_JSONReader reader;
    PF_Error* error = nullptr;
    // The size 2 is the brace plus the terminating zero.
    EXPECT_FALSE(reader.load("{", 2, &error));
    delete error;
    error = nullptr;
    // The callback would return true, so a false result can come only from the reader refusing to
    // start the walk.
    EXPECT_FALSE(reader.readRoot([] { return true; }, &error));
    std::unique_ptr<PF_Error> owned(error);
    ASSERT_TRUE(owned);
    EXPECT_EQ(owned->Code(), PF_JSONReader::kErrNotLoaded);
    int value = 4;
    EXPECT_FALSE(reader.readValue("n", value, false));
    EXPECT_EQ(value, 4);
}

TEST(PF_JSONReader, IntegersByRange)
{
    // The type named in the error follows from how the number is written and how large it is. 2.0
    // has a point and counts as DOUBLE though it is whole; 3000000000 exceeds 2147483647 but fits
    // 32 unsigned bits, so it is UINT; 10000000000 exceeds 4294967295 and is UNKNOWN.
    struct Case {
        const char* text;
        bool read;
        int value;
        const char* found;
    } cases[] = {
        {"{\"n\": 7}", true, 7, nullptr},
        {"{\"n\": -2147483648}", true, -2147483648, nullptr},
        {"{\"n\": 2.0}", false, 0, "DOUBLE"},
        {"{\"n\": 3000000000}", false, 0, "UINT"},
        {"{\"n\": 10000000000}", false, 0, "UNKNOWN"},
        {"{\"n\": null}", false, 0, "UNKNOWN"},
        {"{\"n\": \"7\"}", false, 0, "STRING"},
        {"{\"n\": true}", false, 0, "BOOL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto reader = Loaded(c.text);
        // No case expects -1 as a value, so finding it afterwards proves that a failed read did
        // not write.
        int value = -1;
        // The member is read as optional, yet a wrong type still fails the walk: optional excuses
        // absence, not a mismatch.
        const Walk walk = RunWalk(*reader, [&] { return reader->readValue("n", value, false); });
        EXPECT_EQ(walk.fResult, c.read);
        if (c.read) {
            EXPECT_EQ(value, c.value);
        } else {
            EXPECT_EQ(value, -1);
            EXPECT_EQ(walk.fCode, PF_JSONReader::kErrTypeMismatch);
            EXPECT_NE(walk.fReason.find(std::string("expected INT, found ") + c.found), std::string::npos) << walk.fReason;
        }
    }
}

TEST(PF_JSONReader, MissingMembers)
{
    auto reader = Loaded("{\"m\": 1, \"video\": {\"w\": 2}}");
    int value = 9;
    // Reading an absent optional member returns false without recording a failure, so the negated
    // callback lets the walk succeed.
    Walk walk = RunWalk(*reader, [&] { return !reader->readValue("n", value, false); });
    EXPECT_TRUE(walk.fResult);
    EXPECT_EQ(value, 9);

    // The same absent name is now required and sits one level down, so the error must give both
    // the name and the path of the enclosing object.
    walk = RunWalk(*reader, [&] {
        return reader->readObject("video", true, [&] { return reader->readValue("n", value, true); });
    });
    EXPECT_FALSE(walk.fResult);
    EXPECT_EQ(walk.fCode, PF_JSONReader::kErrMissingParameter);
    EXPECT_NE(walk.fReason.find("\"n\" in /video/"), std::string::npos) << walk.fReason;

    // The failed walk left the reader usable from the root.
    walk = RunWalk(*reader, [&] { return reader->readValue("m", value, true); });
    EXPECT_TRUE(walk.fResult);
    EXPECT_EQ(value, 1);
}

TEST(PF_JSONReader, BooleansPathsAndTexts)
{
    // Raw string, so the backslash in "s" reaches the parser as a JSON escape. The name "a"
    // appears twice on purpose.
    auto reader = Loaded(R"({"b": 1, "t": true, "p": 12, "q": "/a/b", "i": 12, "u": 3000000000, "l": -10000000000,
                             "d": 2.5, "f": false, "z": null, "o": {}, "s": "x\"y", "a": 1, "a": 2})");
    bool flag = false;
    // The number 1 is not taken for true; only a JSON boolean will do.
    Walk walk = RunWalk(*reader, [&] { return reader->readValue("b", flag, false); });
    EXPECT_NE(walk.fReason.find("expected BOOL, found INT"), std::string::npos);
    walk = RunWalk(*reader, [&] { return reader->readValue("t", flag, true); });
    EXPECT_TRUE(walk.fResult);
    EXPECT_TRUE(flag);

    PF_Path path("unchanged");
    walk = RunWalk(*reader, [&] { return reader->readValue("p", path, false); });
    EXPECT_NE(walk.fReason.find("expected STRING, found INT"), std::string::npos);
    EXPECT_EQ(path, "unchanged");
    EXPECT_TRUE(RunWalk(*reader, [&] { return reader->readValue("q", path, false); }).fResult);
    EXPECT_EQ(path, "/a/b");

    // A text read converts scalars: integers keep their digits, 2.5 gets six decimals as
    // "2.500000", and true and false become "1" and "0". For null and objects the read still
    // succeeds, although required, and leaves the old text in place. Of the two members named "a"
    // the first one wins.
    struct Case {
        const char* name;
        const char* text;
    } cases[] = {{"i", "12"}, {"u", "3000000000"}, {"l", "-10000000000"}, {"d", "2.500000"}, {"t", "1"},
                 {"f", "0"},  {"z", "kept"},       {"o", "kept"},         {"s", "x\"y"},    {"a", "1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PF_String text("kept");
        walk = RunWalk(*reader, [&] { return reader->readValue(c.name, text, true); });
        EXPECT_TRUE(walk.fResult);
        EXPECT_EQ(text, c.text);
    }
}

TEST(PF_JSONReader, NumbersOfAnyKindAsDoubles)
{
    auto reader = Loaded(R"({"i": 3, "d": 0.25, "big": 3000000000, "s": "1"})");
    double d = 0;
    float f = 0;
    // The inner results can be ignored because a failed read would end the walk, which would then
    // return false.
    EXPECT_TRUE(RunWalk(*reader, [&] {
        reader->readValue("i", d, true);
        EXPECT_EQ(d, 3.0);
        reader->readValue("d", f, true);
        EXPECT_EQ(f, 0.25f);
        return reader->readValue("big", d, true);
    }).fResult);
    EXPECT_EQ(d, 3e9);
    // Integers of either sign convert to double, but a string does not, even one that holds a
    // number.
    const Walk walk = RunWalk(*reader, [&] { return reader->readValue("s", d, true); });
    EXPECT_NE(walk.fReason.find("expected DOUBLE, found STRING"), std::string::npos);
}

TEST(PF_JSONReader, ArraysAndObjects)
{
    auto reader = Loaded(R"({"list": [{"x": 1}, {"x": 2}], "empty": [], "notArray": {}, "names": ["a", 5],
                             "nums": [1, 2.5]})");
    std::vector<int> xs;
    // The index goes into the result to check both order and numbering: the first element gives 1
    // * 10 + 0 = 10, the second 2 * 10 + 1 = 21. The readObject without a name enters the current
    // element.
    Walk walk = RunWalk(*reader, [&] {
        return reader->readArray("list", true, [&](unsigned int index) {
            int x = 0;
            reader->readObject(true, [&] { return reader->readValue("x", x, true); });
            xs.push_back(x * 10 + static_cast<int>(index));
        });
    });
    EXPECT_TRUE(walk.fResult);
    EXPECT_EQ(xs, (std::vector<int> {10, 21}));

    int calls = 0;
    // An empty array counts as read although the callback does not run, while an absent one
    // returns false; the result is what tells them apart.
    EXPECT_TRUE(RunWalk(*reader, [&] { return reader->readArray("empty", true, [&](unsigned int) { ++calls; }); }).fResult);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(RunWalk(*reader, [&] { return reader->readArray("missing", false, [&](unsigned int) { ++calls; }); }).fResult);

    walk = RunWalk(*reader, [&] { return reader->readArray("notArray", false, [&](unsigned int) {}); });
    EXPECT_NE(walk.fReason.find("expected ARRAY, found OBJECT"), std::string::npos);
    walk = RunWalk(*reader, [&] { return reader->readObject("list", false, [] { return true; }); });
    EXPECT_NE(walk.fReason.find("expected OBJECT, found ARRAY"), std::string::npos);

    std::vector<std::string> names;
    // The second element is 5, not a string. The failed read must leave the callback before
    // push_back runs, otherwise an empty name would follow "a" in the list. Code placed after a
    // read in a callback can therefore be skipped.
    walk = RunWalk(*reader, [&] {
        return reader->readArray("names", true, [&](unsigned int) {
            PF_String name;
            reader->readValue(name, true);
            names.push_back(name.Buffer());
        });
    });
    EXPECT_EQ(names, (std::vector<std::string> {"a"}));
    // An array element has no name, so its step in the path is empty and the path ends in two
    // slashes.
    EXPECT_NE(walk.fReason.find("value in /names//: expected STRING, found INT"), std::string::npos) << walk.fReason;

    std::vector<double> numbers;
    EXPECT_TRUE(RunWalk(*reader, [&] {
        return reader->readArray("nums", true, [&](unsigned int) {
            double number = 0;
            reader->readValue(number, true);
            numbers.push_back(number);
        });
    }).fResult);
    EXPECT_EQ(numbers, (std::vector<double> {1.0, 2.5}));
}

TEST(PF_JSONReader, TheRootMayBeAnArray)
{
    auto reader = Loaded("[1, 2]");
    // Even the name "0" does not act as an index into the array.
    int value = 0;
    // An array has no members: every member read misses.
    EXPECT_TRUE(RunWalk(*reader, [&] { return !reader->readValue("0", value, false); }).fResult);
    // Without a name, readObject looks at the current value, which here is the root array itself.
    const Walk walk = RunWalk(*reader, [&] { return reader->readObject(true, [] { return true; }); });
    EXPECT_NE(walk.fReason.find("expected OBJECT, found ARRAY"), std::string::npos);
}

TEST(PF_JSONReader, KeysByPrefixInDocumentOrder)
{
    auto reader = Loaded(R"({"layer1": 1, "lay": 2, "layerX": 3})");
    std::vector<std::string> keys;
    EXPECT_TRUE(RunWalk(*reader, [&] {
        // The pattern is a plain prefix: "lay" is shorter than "layer" and drops out, and the two
        // matches keep the order of the text.
        keys = reader->keysMatchingPattern("layer");
        return true;
    }).fResult);
    EXPECT_EQ(keys, (std::vector<std::string> {"layer1", "layerX"}));
    // Called outside a walk, the search still looks at the root's members, and an empty prefix
    // matches all three.
    EXPECT_EQ(reader->keysMatchingPattern("").size(), 3u);
    EXPECT_EQ(reader->keysMatchingPattern("zz").size(), 0u);
}

TEST(PF_JSONReader, ReadsOutsideAWalkKeepTheirFailure)
{
    auto reader = Loaded(R"({"n": 2.0})");
    int value = 5;
    // With no walk to end, the failure shows as a false result and stays in the reader. The type
    // mismatch comes first and the missing member second, and check must report the first.
    EXPECT_FALSE(reader->readValue("n", value, false));
    EXPECT_EQ(value, 5);
    EXPECT_FALSE(reader->readValue("missing", value, true));
    PF_Error* error = nullptr;
    EXPECT_FALSE(reader->check(&error));
    std::unique_ptr<PF_Error> owned(error);
    ASSERT_TRUE(owned);
    EXPECT_EQ(owned->Code(), PF_JSONReader::kErrTypeMismatch);  // the first failure
}

class PF_JSONReaderFileTest : public PF_ScratchFolderTest {};

TEST_F(PF_JSONReaderFileTest, FilesMissingEmptyAndPresent)
{
    PF_JSONReader reader;
    // An absent file and an empty one give the same code, so an empty file is not treated as a
    // syntax error.
    for (const std::string& path : {At("missing.json"), WriteFile("empty.json", "")}) {
        SCOPED_TRACE(path);
        PF_Error* error = nullptr;
        EXPECT_FALSE(reader.loadFile(path.c_str(), &error));
        std::unique_ptr<PF_Error> owned(error);
        ASSERT_TRUE(owned);
        EXPECT_EQ(owned->Code(), PF_JSONReader::kErrUnreadableFile);
    }
    // The same reader loads after two failures, and null is accepted in place of an error pointer.
    ASSERT_TRUE(reader.loadFile(WriteFile("ok.json", "{\"n\": 3}").c_str(), nullptr));
    int value = 0;
    EXPECT_TRUE(reader.readRoot([&] { return reader.readValue("n", value, true); }, nullptr));
    EXPECT_EQ(value, 3);
}

namespace {

// Sets the process-wide text limit for one test.
class TextLimit {
public:
    // The old limit is read in the initializer, before the body replaces it.
    explicit TextLimit(size_t bytes) : fPrevious(PF_JSONReader::MaximumTextSize())
    {
        PF_JSONReader::SetMaximumTextSize(bytes);
    }
    // Runs however the scope is left, so a failed assertion cannot carry a small limit into later
    // tests.
    ~TextLimit() { PF_JSONReader::SetMaximumTextSize(fPrevious); }
    // A copy would put the old limit back a second time, perhaps over a newer one.
    TextLimit(const TextLimit&) = delete;
    TextLimit& operator=(const TextLimit&) = delete;

private:
    size_t fPrevious;
};

// Gives 0 for a successful load, the error's code for a failed one, and -1 if a load fails without
// handing over an error.
int LoadCode(PF_JSONReader& reader, const std::string& text)
{
    PF_Error* error = nullptr;
    const bool loaded = reader.load(text.c_str(), text.size() + 1, &error);
    std::unique_ptr<PF_Error> owned(error);
    return loaded ? 0 : owned ? owned->Code() : -1;
}

} // namespace

TEST_F(PF_JSONReaderFileTest, TextsAboveTheLimitAreRefusedBeforeReading)
{
    // A sparse file of 3 GiB: reading it would take 3 GiB, parsing it many times more.
    const std::string huge = At("huge.json");
    {
        // The temporary stream closes at the end of the statement, so the byte is in the file
        // before truncate extends it.
        std::ofstream(huge) << "[";
    }
    // The cast comes before the shift because 3 << 30 = 3221225472 does not fit an int.
    ASSERT_EQ(truncate(huge.c_str(), off_t(3) << 30), 0);
    PF_JSONReader reader;
    PF_Error* error = nullptr;
    EXPECT_FALSE(reader.loadFile(huge.c_str(), &error));
    std::unique_ptr<PF_Error> owned(error);
    ASSERT_TRUE(owned);
    EXPECT_EQ(owned->Code(), PF_JSONReader::kErrTooLarge);
    EXPECT_NE(std::string(owned->Reason().Buffer()).find("huge.json"), std::string::npos);

    // The setting moves the limit both ways, for texts in memory too.
    const std::string text = "[" + std::string(98, ' ') + "]";  // 100 bytes
    const std::string file = WriteFile("hundred.json", text);
    struct Case {
        size_t limit;
        // The limit is inclusive: 99 refuses the text and 100 takes it. The last row sets a limit
        // of 4 GiB, which would become 0 if it were cut to 32 bits.
        int code;
    } cases[] = {{99, PF_JSONReader::kErrTooLarge}, {100, 0}, {size_t(4) << 30, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        TextLimit limit(c.limit);
        EXPECT_EQ(LoadCode(reader, text), c.code);
        PF_Error* fileError = nullptr;
        const bool loaded = reader.loadFile(file.c_str(), &fileError);
        std::unique_ptr<PF_Error> ownedFileError(fileError);
        EXPECT_EQ(loaded ? 0 : ownedFileError->Code(), c.code);
    }
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// Parsing needs many times the text's size; when the system refuses memory the
// load fails with an error instead of crashing, and the reader stays usable.
TEST(PF_JSONReaderDeathTest, RunningOutOfMemoryIsAnError)
{
    // 24 MB of small numbers: a tree of about 200 MB.
    std::string text = "[";
    // 12 << 20 is 12582912 rounds of two bytes each, which gives the 24 MB.
    for (int i = 0; i < 12 << 20; ++i)
        text += "1,";
    text += "1]";
    // Runs in the child process of the death test, because the hard limit is lowered too and an
    // ordinary process cannot raise it again. The exit code tells what went wrong: 3 for the
    // setup, 4 for a load that succeeded, 5 for a wrong error or a reader that failed afterwards.
    const auto loadUnderLimit = [&] {
        // The address space in use now plus 64 MB: far less than the tree needs.
        long pages = 0;
        if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
            // The first number in statm is the total size of the address space, in pages.
            if (std::fscanf(statm, "%ld", &pages) != 1)
                pages = 0;
            std::fclose(statm);
        }
        // The limit counts what is already mapped, the test text included, so the allowance is
        // added to the present size.
        const rlim_t bytes = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(64) << 20);
        const rlimit limit {bytes, bytes};
        if (pages == 0 || setrlimit(RLIMIT_AS, &limit) != 0)
            std::_Exit(3);
        PF_JSONReader reader;
        PF_Error* error = nullptr;
        // The text already lies in memory before the limit is set, so the allocations that fail
        // are those made by the load.
        if (reader.load(text.c_str(), text.size() + 1, &error))
            std::_Exit(4);
        const bool reported = error && error->Code() == PF_JSONReader::kErrNoMemory &&
                              std::strcmp(error->Reason().Buffer(), "not enough memory") == 0;
        delete error;
        // The memory of the failed parse is free again: a small text loads.
        std::_Exit(reported && LoadCode(reader, "{\"n\": [1, 2]}") == 0 ? 0 : 5);
    };
    EXPECT_EXIT(loadUnderLimit(), ::testing::ExitedWithCode(0), "");
}
#endif
