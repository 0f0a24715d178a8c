/*
 * Exercises a JSON writer that builds compact or indented text through calls to open, name, write
 * and close, or passes the same calls to a sink. A call out of place is refused and puts the
 * writer into a failed state that lasts, which isComplete, check and writeFile report. The output
 * is read back with rapidjson and, where present, with Python, so the writer is not judged by its
 * own rules alone. The file tests show that a refused or failed write leaves the previous file as
 * it was.
 */
#include "pf_jsonwriter.h"

#include "pf_alert.h"
#include "pf_error.h"
#include "pf_rapidjson_p.h"  // an independent parser to read the output back
#include "pf_scratchfolder.h"
#include "pf_vector2.h"
#include "pf_vector3.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <csignal>

#include <gtest/gtest.h>

namespace {

std::string Text(const PF_JSONWriter& writer)
{
    return std::string(writer.text(), writer.length());
}

// The string holds a quotation mark, so each text compared with this sample also checks the
// escaping.
void WriteSample(PF_JSONWriter& writer)
{
    writer.startObject();
    writer.writeValue("a", 1);
    writer.writeValue("b", true);
    writer.writeValue("c", "x\"y");
    writer.endObject();
}

// Wraps the number in an array and cuts off the brackets: "[2.0]" has five characters, and the
// three from index 1 are "2.0".
std::string FloatText(double value)
{
    PF_JSONWriter writer(false);
    writer.startArray();
    writer.write(value);
    writer.endArray();
    const std::string text = Text(writer);
    return text.substr(1, text.size() - 2);
}

// The parsed document, or a failure naming the offset.
::testing::AssertionResult Parses(const std::string& text, rapidjson::Document& document)
{
    // Parses with an explicit length, so stray characters after the root are an error too.
    document.Parse(text.c_str(), text.size());
    if (document.HasParseError())
        return ::testing::AssertionFailure() << "parse error at " << document.GetErrorOffset() << " in " << text.substr(0, 200);
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(PF_JSONWriter, CompactText)
{
    PF_JSONWriter writer(false);
    WriteSample(writer);
    EXPECT_EQ(Text(writer), "{\"a\":1,\"b\":true,\"c\":\"x\\\"y\"}");
    EXPECT_TRUE(writer.isComplete());
    EXPECT_TRUE(writer.check(nullptr));
}

TEST(PF_JSONWriter, PrettyTextIndentsByTwoSpaces)
{
    PF_JSONWriter writer(true);
    WriteSample(writer);
    EXPECT_EQ(Text(writer), "{\n  \"a\": 1,\n  \"b\": true,\n  \"c\": \"x\\\"y\"\n}");
}

TEST(PF_JSONWriter, EmptyObjectsInBothModes)
{
    // Indented mode must not put a line break between the braces of an empty object.
    for (bool pretty : {false, true}) {
        PF_JSONWriter writer(pretty);
        writer.startObject();
        writer.endObject();
        EXPECT_EQ(Text(writer), "{}");
    }
}

// Exact values keep every digit their float needs, in both modes.
TEST(PF_JSONWriter, ExactValuesTakeTheDigitsTheirFloatNeeds)
{
    for (const bool pretty : {false, true}) {
        PF_JSONWriter writer(pretty);
        writer.startObject();
        // 1.5707964 has seven decimals, one more than the six that ordinary float values get.
        writer.writeExactValue("a", 1.5707964f);
        writer.writeExactValue("b", 2.0f);
        writer.endObject();
        EXPECT_EQ(writer.text(), std::string(pretty ? "{\n  \"a\": 1.5707964,\n  \"b\": 2.0\n}"
                                                    : "{\"a\":1.5707964,\"b\":2.0}"));
    }
}

TEST(PF_JSONWriter, FloatForms)
{
    // The value is first narrowed to float, then written with at most six decimals, without
    // trailing zeros but with at least one digit after the point. 1234.5678 is nearest to the
    // float 1234.5677490234375 and so becomes 1234.567749. 0.0000001 rounds to nothing and loses
    // its sign as well. Infinities of either sign become 1000000.0 and NaN becomes 0.0, since JSON
    // has no form for them.
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {2, "2.0"},
        {-2, "-2.0"},
        {0, "0.0"},
        {-0.0, "0.0"},
        {0.5, "0.5"},
        {0.1, "0.1"},
        {-0.25, "-0.25"},
        {0.0000001, "0.0"},
        {-0.0000001, "0.0"},
        {1234.5678, "1234.567749"},
        {3e9, "3000000000.0"},
        {-3e9, "-3000000000.0"},
        {2147483648.0, "2147483648.0"},
        {1e20, "100000002004087734272.0"},
        {16777217.0, "16777216.0"},  // the single-precision value
        {1e300, "1000000.0"},        // beyond single precision: an infinity
        {std::numeric_limits<double>::infinity(), "1000000.0"},
        {-std::numeric_limits<double>::infinity(), "1000000.0"},
        {std::numeric_limits<double>::quiet_NaN(), "0.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FloatText(c.value), c.text);
    }
}

TEST(PF_JSONWriter, VectorsAfterAName)
{
    PF_JSONWriter writer(false);
    writer.startObject();
    // A name and its value may come in two calls, which is how a vector gets a name; writeValue
    // does both at once. Each vector becomes an object with one member per axis.
    writer.writeKey("p");
    writer.write(PF_Vector3(1, 0.25f, -3));
    writer.writeKey("q");
    writer.write(PF_Vector2(0.5f, 2));
    writer.writeValue("f", 2.0f);
    writer.endObject();
    EXPECT_EQ(Text(writer), "{\"p\":{\"x\":1.0,\"y\":0.25,\"z\":-3.0},\"q\":{\"x\":0.5,\"y\":2.0},\"f\":2.0}");
}

TEST(PF_JSONWriter, CallsOutOfPlaceAreRefusedNotFatal)
{
    using Step = void (*)(PF_JSONWriter&);
    // In each row the last step is the one to be refused. The text after a lone name is {"a"
    // without a colon, so the colon is written only together with the value.
    struct Case {
        const char* why;
        std::vector<Step> steps;
        const char* text;  // what was written before the refusal
    } cases[] = {
        {"close without open", {[](PF_JSONWriter& w) { w.endObject(); }}, ""},
        {"close array as object", {[](PF_JSONWriter& w) { w.startArray(); }, [](PF_JSONWriter& w) { w.endObject(); }}, "["},
        {"name in an array", {[](PF_JSONWriter& w) { w.startArray(); }, [](PF_JSONWriter& w) { w.writeKey("k"); }}, "["},
        {"value without name", {[](PF_JSONWriter& w) { w.startObject(); }, [](PF_JSONWriter& w) { w.write(1); }}, "{"},
        {"name after name",
         {[](PF_JSONWriter& w) { w.startObject(); }, [](PF_JSONWriter& w) { w.writeKey("a"); },
          [](PF_JSONWriter& w) { w.writeKey("b"); }},
         "{\"a\""},
        {"close after a name",
         {[](PF_JSONWriter& w) { w.startObject(); }, [](PF_JSONWriter& w) { w.writeKey("a"); },
          [](PF_JSONWriter& w) { w.endObject(); }},
         "{\"a\""},
        {"second root", {[](PF_JSONWriter& w) { w.write(1); }, [](PF_JSONWriter& w) { w.write(2); }}, "1"},
        {"name at the top", {[](PF_JSONWriter& w) { w.writeValue("a", 1); }}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        for (bool pretty : {false, true}) {
            PF_JSONWriter writer(pretty);
            for (Step step : c.steps)
                step(writer);
            // In the rows that leave an array open this call would be legal by itself, yet the
            // text must stay "[": one refusal blocks whatever follows.
            writer.endArray();  // further calls are ignored once refused
            // The expected texts are in compact form; for indented mode just the failed state is
            // checked.
            if (!pretty) {
                EXPECT_EQ(Text(writer), c.text);
            }
            EXPECT_FALSE(writer.isComplete());
            PF_Error* error = nullptr;
            EXPECT_FALSE(writer.check(&error));
            std::unique_ptr<PF_Error> owned(error);
            ASSERT_TRUE(owned);
            EXPECT_EQ(owned->Code(), PF_JSONWriter::kErrInvalid);
        }
    }
}

// Random sequences of calls, most of them legal: the writer never aborts, and
// whenever it reports a complete text that text parses.
TEST(PF_JSONWriter, RandomCallSequencesNeverAbort)
{
    // The seed differs from run to run and is put in the trace, so a failing sequence can be
    // repeated by fixing it here.
    const unsigned seed = std::random_device {}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    for (int round = 0; round < 2000; ++round) {
        PF_JSONWriter writer(round % 2 == 1);
        // Between 0 and 11 calls, few enough that a complete document comes up now and then by
        // chance.
        const int calls = static_cast<int>(random() % 12);
        for (int i = 0; i < calls; ++i) {
            switch (random() % 7) {
            case 0: writer.startObject(); break;
            case 1: writer.endObject(); break;
            case 2: writer.startArray(); break;
            case 3: writer.endArray(); break;
            case 4: writer.writeKey("k"); break;
            case 5: writer.write(0.5); break;
            // Writes a name and a value together, so it is legal inside an object, while the bare
            // value above needs a name first.
            default: writer.writeValue("v", 3); break;
            }
        }
        // Incomplete texts are passed over. A writer with no calls that claimed to be complete
        // would fail here, since an empty text does not parse.
        if (writer.isComplete()) {
            rapidjson::Document document;
            EXPECT_TRUE(Parses(Text(writer), document));
        }
    }
}

// A document with every kind of value, compact and pretty, read back by another
// parser with the values written.
TEST(PF_JSONWriter, OutputReadsBackWithEqualValues)
{
    const unsigned seed = std::random_device {}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // The small range gives values with fractions; the large one goes far beyond what an int
    // holds, where writing by way of an integer would go wrong.
    std::uniform_real_distribution<float> small(-1000.0f, 1000.0f);
    std::uniform_real_distribution<float> large(-1e12f, 1e12f);
    std::vector<float> floats;
    // Odd rounds draw from the small range, even ones from the large.
    for (int i = 0; i < 500; ++i)
        floats.push_back(i % 2 ? small(random) : large(random));
    floats.push_back(3e9f);
    floats.push_back(-2147483648.0f);
    // Covers the characters that JSON must escape, UTF-8 beyond ASCII, and the empty string.
    const std::vector<std::string> texts = {"plain", "quote \" and backslash \\", "tab\tline\nfeed", "ünïcødé", ""};

    std::string written[2];
    // The flag doubles as an index: the compact text goes to written[0], the indented one to
    // written[1].
    for (bool pretty : {false, true}) {
        PF_JSONWriter writer(pretty);
        writer.startObject();
        writer.writeKey("floats");
        writer.startArray();
        for (float f : floats)
            writer.write(static_cast<double>(f));
        writer.endArray();
        writer.writeKey("texts");
        writer.startArray();
        for (const std::string& text : texts)
            writer.write(text.c_str());
        writer.endArray();
        // Written as a subtraction because 2147483648 does not fit an int; the plain literal would
        // have a wider type and could pick another overload.
        writer.writeValue("int", -2147483647 - 1);
        writer.writeValue("yes", true);
        writer.writeKey("nested");
        writer.startObject();
        writer.writeKey("empty");
        writer.startArray();
        writer.endArray();
        writer.endObject();
        writer.endObject();
        ASSERT_TRUE(writer.check(nullptr));
        written[pretty] = Text(writer);
    }

    rapidjson::Document compact;
    rapidjson::Document pretty;
    ASSERT_TRUE(Parses(written[0], compact));
    ASSERT_TRUE(Parses(written[1], pretty));
    // Compares the parsed trees, so the two modes may differ in white space but not in content.
    EXPECT_TRUE(compact == pretty);
    const rapidjson::Value& numbers = compact["floats"];
    ASSERT_EQ(numbers.Size(), floats.size());
    for (rapidjson::SizeType i = 0; i < numbers.Size(); ++i) {
        SCOPED_TRACE(floats[i]);
        ASSERT_TRUE(numbers[i].IsDouble());  // always with a point, never an integer
        // Six decimals: within half a millionth (plus the error of reading the
        // decimal text back), or exact for whole numbers.
        const double read = numbers[i].GetDouble();
        const double expected = floats[i];
        // A float such as 1234.5677490234375, written as 1234.567749, is off by about 2.3e-8 and
        // passes the second bound; whole numbers must match exactly.
        EXPECT_LE(std::fabs(read - expected), std::fabs(expected - std::round(expected)) < 1e-6 ? 0.0 : 5.0001e-7);
    }
    const rapidjson::Value& strings = compact["texts"];
    ASSERT_EQ(strings.Size(), texts.size());
    for (rapidjson::SizeType i = 0; i < strings.Size(); ++i)
        EXPECT_EQ(std::string(strings[i].GetString(), strings[i].GetStringLength()), texts[i]);
    EXPECT_EQ(compact["int"].GetInt(), -2147483647 - 1);
    EXPECT_TRUE(compact["yes"].GetBool());
}

class PF_JSONWriterFileTest : public PF_ScratchFolderTest {};

TEST_F(PF_JSONWriterFileTest, PythonReadsBothModesAlike)
{
    // Tries the import itself, so a Python that lacks the json module skips the test as well.
    if (std::system("python3 -c 'import json' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no python3 here";
    std::string canonical[2];
    for (bool pretty : {false, true}) {
        PF_JSONWriter writer(pretty);
        writer.startObject();
        writer.writeValue("big", 3e9);
        writer.writeValue("f", 1234.5678f);
        writer.writeValue("s", "a\"b\\c\n");
        writer.writeKey("v");
        writer.write(PF_Vector2(-0.25f, 2));
        writer.endObject();
        const std::string path = At(pretty ? "pretty.json" : "compact.json");
        ASSERT_EQ(writer.writeFile(path.c_str()), 0);
        // Python prints what it has read in one fixed form with sorted keys, so both modes must
        // give the same line whatever their white space.
        const std::string command = "python3 -c 'import json,sys; print(json.dumps(json.load(open(sys.argv[1])), "
                                    "sort_keys=True))' " + path + " > " + path + ".out";
        ASSERT_EQ(std::system(command.c_str()), 0);
        canonical[pretty] = ReadFile(path + ".out");
    }
    // The value 3000000000.0 keeps its point, which shows that Python read a float and not an
    // integer.
    EXPECT_EQ(canonical[0], "{\"big\": 3000000000.0, \"f\": 1234.567749, \"s\": \"a\\\"b\\\\c\\n\", \"v\": {\"x\": -0.25, \"y\": 2.0}}\n");
    EXPECT_EQ(canonical[1], canonical[0]);
}

TEST_F(PF_JSONWriterFileTest, WriteFileResults)
{
    PF_JSONWriter writer(true);
    WriteSample(writer);
    // The folders on the way are not created: the write fails and nothing appears on disk.
    EXPECT_EQ(writer.writeFile(At("no/such/folder/x.json").c_str()), PF_JSONWriter::kErrCannotOpen);
    EXPECT_FALSE(std::filesystem::exists(At("no")));
    EXPECT_EQ(writer.writeFile(nullptr), PF_JSONWriter::kErrNoPath);
    const std::string path = At("doc.json");
    ASSERT_EQ(writer.writeFile(path.c_str()), 0);
    EXPECT_EQ(ReadFile(path), Text(writer));

    PF_JSONWriter open(false);
    // The object stays open, so the document is incomplete; writeFile must find this out before it
    // touches the file that is already there.
    open.startObject();
    PF_Error* error = nullptr;
    EXPECT_EQ(open.writeFile(path.c_str(), &error), PF_JSONWriter::kErrInvalid);
    std::unique_ptr<PF_Error> owned(error);
    ASSERT_TRUE(owned);
    EXPECT_EQ(owned->Code(), PF_JSONWriter::kErrInvalid);
    EXPECT_EQ(ReadFile(path), Text(writer));  // the old file is untouched
}

TEST_F(PF_JSONWriterFileTest, AFailedWriteKeepsTheOldFile)
{
    const std::string path = WriteFile("doc.json", "{\"old\":1}");
    PF_JSONWriter writer(false);
    writer.startArray();
    // 20000 numbers of five characters with their commas and brackets come to 120001 bytes, far
    // above the limit of 1000 set below.
    for (int i = 0; i < 20000; ++i)
        writer.write(0.125);
    writer.endArray();

    rlimit previous {};
    getrlimit(RLIMIT_FSIZE, &previous);
    // Writing past the size limit raises SIGXFSZ, which ends the process by default. Ignored, it
    // lets the write call fail with an error, so this must come before the limit is lowered.
    auto* previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = previous;
    // Only the soft limit goes down; with the hard limit untouched, the process may raise it again
    // afterwards.
    limit.rlim_cur = 1000;
    setrlimit(RLIMIT_FSIZE, &limit);
    PF_AlertHook previousAlert = PF_SetAlertHook([](PF_AlertInfo&) { return 0; });
    PF_Error* error = nullptr;
    const int result = writer.writeFile(path.c_str(), &error);
    // Hook, limit and signal handler belong to the whole process. They are put back before the
    // first assertion, because a failed ASSERT leaves the test at once.
    PF_SetAlertHook(previousAlert);
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    // Taking ownership waits until the settings are back; nothing between the write and here can
    // leave the function early.
    std::unique_ptr<PF_Error> owned(error);
    EXPECT_EQ(result, PF_JSONWriter::kErrWriteFailed);
    ASSERT_TRUE(owned);
    EXPECT_EQ(owned->Code(), PF_JSONWriter::kErrWriteFailed);
    EXPECT_EQ(ReadFile(path), "{\"old\":1}");
}

namespace {

// Every call a sink receives, as a line of text.
class CallLog final : public PF_JSONSink {
public:
    // Each call adds a line to one string, so a single comparison checks the order, the number and
    // the arguments of the calls.
    void startObject() override { fCalls += "{\n"; }
    void endObject() override { fCalls += "}\n"; }
    void startArray() override { fCalls += "[\n"; }
    void endArray() override { fCalls += "]\n"; }
    // Built from pointer and length, so the name need not end in a zero.
    void key(const char* name, size_t length) override { fCalls += "key " + std::string(name, length) + "\n"; }
    void string(const char* text, size_t length) override { fCalls += "string " + std::string(text, length) + "\n"; }
    void integer(long long value) override { fCalls += "integer " + std::to_string(value) + "\n"; }
    void boolean(bool value) override { fCalls += value ? "true\n" : "false\n"; }
    void null() override { fCalls += "null\n"; }
    // The shortest text that reads back as the value, in any locale.
    void number(double value) override
    {
        // The shortest form of a double takes at most 24 characters, so 40 leaves room to spare.
        char text[40];
        // to_chars writes no terminating zero; the returned pointer marks the end of the text.
        const auto end = std::to_chars(text, text + sizeof text, value).ptr;
        fCalls += "number " + std::string(text, end) + "\n";
    }
    std::string fCalls;
};

} // namespace

// A writer with a sink hands it the calls in place of text, numbers as their text
// reads back, and still refuses a call out of place.
TEST(PF_JSONWriter, ASinkTakesTheCallsInsteadOfText)
{
    // Declared before the writer, so it is destroyed after it and outlives the pointer the writer
    // was given.
    CallLog log;
    PF_JSONWriter writer(&log);
    writer.startObject();
    // The sink gets the number its text would read back as, not the one passed in: 0.1234567
    // arrives as 0.123457, rounded to six decimals.
    writer.writeValue("n", 0.1234567f);
    writer.writeValue("whole", 2.9999999);
    // Logged as 1.5707964 and not with the longer digits of the widened float, so the sink
    // receives the double nearest to the shortest decimal text.
    writer.writeExactValue("exact", 1.5707964f);
    writer.writeKey("list");
    writer.startArray();
    // Above the largest int, so it must reach the sink's long long without turning negative.
    writer.write(4000000000u);
    writer.write(-5LL);
    // A null text pointer is written as an empty string; the JSON null needs writeNull.
    writer.write(static_cast<const char*>(nullptr));
    writer.writeNull();
    writer.write(true);
    writer.endArray();
    writer.endObject();
    EXPECT_TRUE(writer.isComplete());
    // With a sink no text is built, so the length stays 0 although the document is complete.
    EXPECT_EQ(writer.length(), 0u);
    EXPECT_EQ(log.fCalls, "{\nkey n\nnumber 0.123457\nkey whole\nnumber 3\nkey exact\nnumber 1.5707964\nkey list\n"
                          "[\ninteger 4000000000\n"
                          "integer -5\nstring \nnull\ntrue\n]\n}\n");

    CallLog refused;
    PF_JSONWriter misused(&refused);
    misused.startObject();
    // A value without a name inside an object is refused. The endObject that follows would be
    // legal, but it no longer reaches the sink, so the log ends at the opening brace.
    misused.write(1);
    misused.endObject();
    EXPECT_EQ(refused.fCalls, "{\n");
    EXPECT_FALSE(misused.isComplete());
}
