/*
 * Checks how ZavoDocReader turns JSON text into typed values, compound types, messages and paths,
 * partly with text that ZavoDocWriter has just produced. A text is loaded first; keyed reads then
 * look in the object where the reader stands, and readObject and readArray move it inside for the
 * length of a callback. A failed load hands the caller a PF_Error to delete, while a failed read
 * throws, and catchReadFailures turns such an exception into an error. The last tests cover how
 * ZavoDocPathResolver picks the stored form of a path and how the reader finds the file again
 * after the project has moved.
 */
#include "zavodocreader.h"

#include "pf_colorvector.h"
#include "pf_error.h"
#include "pf_jsonreader.h"
#include "pf_message.h"
#include "pf_point.h"
#include "pf_rect.h"
#include "pf_rgbcolor.h"
#include "pf_vector2.h"
#include "pf_vector3.h"
#include "zavodocwriter.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// A failed ASSERT leaves this helper but not the calling test, which then goes on with a reader
// that has no document.
void Load(ZavoDocReader& reader, const std::string& text)
{
    PF_Error* error = nullptr;
    ASSERT_TRUE(reader.load(text.data(), text.size(), &error));
}

// Runs one read on a newly loaded reader and passes when it throws a TypeMismatch with exactly
// these two kind names. A read that succeeds is recorded as a failure without ending the test, so
// the cases after it still run.
template <typename Read>
void ExpectMismatch(const std::string& text, const char* expected, const char* found, Read read)
{
    SCOPED_TRACE(text);
    ZavoDocReader reader;
    Load(reader, text);
    try {
        read(reader);
        ADD_FAILURE() << "no type mismatch";
    } catch (const PF_DocumentReader::TypeMismatch& mismatch) {
        EXPECT_STREQ(mismatch.fExpected.Buffer(), expected);
        EXPECT_STREQ(mismatch.fFound.Buffer(), found);
    }
}

// The last argument of a read tells whether the key is required. A value of the wrong kind throws
// either way: optional excuses an absent key, not a bad value.
TEST(ZavoDocReader, KindsAreStrict)
{
    float f = 0;
    int i = 0;
    unsigned int u = 0;
    bool b = false;
    const char* s = nullptr;
    ExpectMismatch(R"({"v": "5"})", "DOUBLE", "STRING", [&](auto& r) { r.readValue("v", f, true); });
    ExpectMismatch(R"({"v": true})", "DOUBLE", "BOOL", [&](auto& r) { r.readValue("v", f, true); });
    ExpectMismatch(R"({"v": 2.0})", "INT", "DOUBLE", [&](auto& r) { r.readValue("v", i, true); });
    // A whole number gets the first kind that can hold it: 3000000000 is above the INT maximum of
    // 2147483647 and is found as UINT, while 10000000000 below fits neither and is UNKNOWN, the
    // name null gets too.
    ExpectMismatch(R"({"v": 3000000000})", "INT", "UINT", [&](auto& r) { r.readValue("v", i, true); });
    ExpectMismatch(R"({"v": -1})", "UINT", "INT", [&](auto& r) { r.readValue("v", u, true); });
    ExpectMismatch(R"({"v": 1})", "BOOL", "INT", [&](auto& r) { r.readValue("v", b, true); });
    ExpectMismatch(R"({"v": null})", "BOOL", "UNKNOWN", [&](auto& r) { r.readValue("v", b, false); });
    ExpectMismatch(R"({"v": 10000000000})", "INT", "UNKNOWN", [&](auto& r) { r.readValue("v", i, false); });
    ExpectMismatch(R"({"v": "1"})", "INT", "STRING", [&](auto& r) { r.readValue("v", i, false); });
    ExpectMismatch(R"({"v": true})", "STRING", "BOOL", [&](auto& r) { r.readValue("v", s, false); });
    ExpectMismatch(R"({"v": {}})", "ARRAY", "OBJECT", [&](auto& r) { r.readArray("v", false, [](unsigned) {}); });
    ExpectMismatch(R"({"v": []})", "OBJECT", "ARRAY", [&](auto& r) { r.readObject("v", false, [] {}); });
    ExpectMismatch(R"({"v": 1})", "ARRAY", "INT", [&](auto& r) { r.arraySize("v"); });
    // The root is an array, so a keyed read has no object to search and throws even though the key
    // is optional.
    ExpectMismatch(R"([1])", "OBJECT", "ARRAY", [&](auto& r) { r.readValue("v", i, false); });
}

TEST(ZavoDocReader, ReadsEachKind)
{
    ZavoDocReader reader;
    Load(reader, R"({"f": 5.0, "e": 1e2, "i": -7, "u": 4000000000, "b": true, "s": "héllo", "c": 300,
                    "d": 0.1, "huge": 1e40})");
    float f = 0;
    double e = 0, d = 0, huge = 0;
    int i = 0;
    unsigned int u = 0;
    bool b = false;
    PF_String s;
    unsigned char c = 0;
    EXPECT_TRUE(reader.readValue("f", f, true));
    EXPECT_TRUE(reader.readValue("e", e, true));
    EXPECT_TRUE(reader.readValue("i", i, true));
    EXPECT_TRUE(reader.readValue("u", u, true));
    EXPECT_TRUE(reader.readValue("b", b, true));
    EXPECT_TRUE(reader.readValue("s", s, true));
    EXPECT_TRUE(reader.readValue("c", c, true));
    EXPECT_TRUE(reader.readValue("d", d, true));
    EXPECT_TRUE(reader.readValue("huge", huge, true));
    EXPECT_EQ(f, 5.0f);
    EXPECT_EQ(e, 100.0);
    EXPECT_EQ(i, -7);
    EXPECT_EQ(u, 4000000000u);
    EXPECT_TRUE(b);
    EXPECT_STREQ(s.Buffer(), "héllo");
    // 300 does not fit in an unsigned char. The read succeeds and keeps the low eight bits, 300 -
    // 256 = 44.
    EXPECT_EQ(c, 44);
    // This value and the next would not survive a detour through float: 0.1 would lose digits, and
    // 1e40 is beyond the float range of about 3.4e38.
    EXPECT_EQ(d, 0.1);
    EXPECT_EQ(huge, 1e40);

    // An absent optional key gives false and leaves the variable as it was. The size of an absent
    // array is 0, not an exception.
    int absent = 9;
    EXPECT_FALSE(reader.readValue("absent", absent, false));
    EXPECT_EQ(absent, 9);
    EXPECT_EQ(reader.arraySize("absent"), 0);
}

// JSON has one number type: whole numbers, as other tools write 2.0, are read
// wherever a float or double is, at every width; integer reads stay strict.
TEST(ZavoDocReader, WholeNumbersReadAsDoubles)
{
    const struct {
        const char* text;
        double value;
    } kCases[] = {{"5", 5.0}, {"-7", -7.0}, {"0", 0.0}, {"3000000000", 3e9}, {"-10000000000", -1e10}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        ZavoDocReader reader;
        const std::string v(c.text);
        // Puts the number in three places, for "5" as {"v": 5, "p": {"x": 5, "y": 1}, "a": [5]},
        // so that the keyed read, the compound read and the array element read must each accept
        // it.
        Load(reader, R"({"v": )" + v + R"(, "p": {"x": )" + v + R"(, "y": 1}, "a": [)" + v + "]}");
        float f = 0;
        double d = 0;
        PF_Vector2 p;
        ASSERT_TRUE(reader.readValue("v", f, true));
        ASSERT_TRUE(reader.readValue("v", d, true));
        ASSERT_TRUE(reader.readValue("p", p, true));
        EXPECT_EQ(f, static_cast<float>(c.value));
        EXPECT_EQ(d, c.value);
        EXPECT_EQ(p.x, static_cast<float>(c.value));
        EXPECT_EQ(p.y, 1.0f);
        reader.readArray("a", true, [&](unsigned) {
            double element = 0;
            // Without a key, the read takes the array element that the callback is being run for.
            EXPECT_TRUE(reader.readValue(element, true));
            EXPECT_EQ(element, c.value);
        });
    }
}

// Keys are matched whole: not by a shared first letter or prefix, nor through a
// zero byte inside a stored name; of repeated names the first one counts.
TEST(ZavoDocReader, KeysMatchWholeNamesFirstOneWins)
{
    ZavoDocReader reader;
    // The JSON escape makes a stored name of three bytes: i, zero, m. A comparison that stopped at
    // the zero would take it for "i" and give 4 instead of 7. The empty name is a key like any
    // other.
    Load(reader, R"({"in": 1, "im": 2, "interp": 3, "i\u0000m": 4, "": 5, "im": 6, "i": 7})");
    const struct {
        const char* key;
        int expected;
    } cases[] = {{"in", 1}, {"im", 2}, {"interp", 3}, {"", 5}, {"i", 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        int value = 0;
        EXPECT_TRUE(reader.readValue(c.key, value, true));
        EXPECT_EQ(value, c.expected);
    }
    int value = 0;
    EXPECT_FALSE(reader.readValue("inter", value, false));
    EXPECT_FALSE(reader.readValue("i\x01", value, false));
}

TEST(ZavoDocReader, MissingRequiredKeyNamesItsPlace)
{
    ZavoDocReader reader;
    Load(reader, R"({"layers": [{"name": "a"}]})");
    // A missing required key makes the reader print its place to stderr. Captured here, it can be
    // compared after the catch.
    testing::internal::CaptureStderr();
    try {
        reader.readArray("layers", true, [&](unsigned int) {
            int kind = 0;
            reader.readValue("kind", kind, true);
        });
        ADD_FAILURE() << "no missing parameter";
    } catch (const PF_DocumentReader::MissingParameter& missing) {
        EXPECT_STREQ(missing.fKey.Buffer(), "kind");
    }
    // The path lists the open levels. An array element has no name, so nothing stands between the
    // last two slashes.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "/layers//\n");
}

TEST(ZavoDocReader, CompoundValues)
{
    ZavoDocReader reader;
    Load(reader, R"({"half": {"x": 1.5}, "v": {"x": 1.5, "y": -2.0}, "p": {"x": 3, "y": 4},
                    "r": {"left": 1, "top": 2, "right": 3, "bottom": 4}, "rg": {"r": 10, "g": 20},
                    "v3": {"x": 1.0, "y": 2.0, "z": 3.0},
                    "list": [{"r": 0.5, "g": 0.25, "b": 1.0, "a": 1.0}, {"x": 0.5, "y": 0.75}, 7, "t"]})");
    PF_Vector2 vector(9.0f, 9.0f);
    // "half" lacks y, so the optional read gives false and must not store the x it did find: the
    // vector keeps 9. The same read as required throws.
    EXPECT_FALSE(reader.readValue("half", vector, false));
    EXPECT_EQ(vector.x, 9.0f);
    testing::internal::CaptureStderr();
    EXPECT_THROW(reader.readValue("half", vector, true), PF_DocumentReader::MissingParameter);
    testing::internal::GetCapturedStderr();

    // Reads after the exception use a new reader, so nothing below depends on where the throw left
    // the first one.
    ZavoDocReader fresh;
    Load(fresh, R"({"v": {"x": 1.5, "y": -2.0}, "p": {"x": 3, "y": 4}, "r": {"left": 1, "top": 2, "right": 3,
                    "bottom": 4}, "rg": {"r": 10, "g": 20}, "v3": {"x": 1.0, "y": 2.0, "z": 3.0},
                    "list": [{"r": 0.5, "g": 0.25, "b": 1.0, "a": 1.0}, {"x": 0.5, "y": 0.75}, 7, "t"]})");
    EXPECT_TRUE(fresh.readValue("v", vector, true));
    EXPECT_EQ(vector.y, -2.0f);
    PF_Point point;
    EXPECT_TRUE(fresh.readValue("p", point, true));
    EXPECT_EQ(point.x + point.y, 7);
    PF_Rect rect;
    EXPECT_TRUE(fresh.readValue("r", rect, true));
    EXPECT_EQ(rect.bottom, 4);
    rgb_color color {1, 2, 3, 4};
    // Unlike the vector above, a colour takes the members it finds: r and g become 10 and 20, b
    // and a keep 3 and 4, and the result is still false because the colour is incomplete.
    EXPECT_FALSE(fresh.readValue("rg", color, false));
    EXPECT_EQ(color, (rgb_color {10, 20, 3, 4}));
    PF_Vector3 v3;
    EXPECT_TRUE(fresh.readValue("v3", v3, true));
    EXPECT_EQ(v3.z, 3.0f);

    PF_ColorVector cv;
    PF_Vector2 element;
    int number = 0;
    PF_String text;
    // The callback runs once for each element, and the index picks the type to read, since the
    // four elements are of different kinds.
    EXPECT_TRUE(fresh.readArray("list", true, [&](unsigned int index) {
        if (index == 0)
            EXPECT_TRUE(fresh.readValue(cv, true));
        else if (index == 1)
            EXPECT_TRUE(fresh.readValue(element, true));
        else if (index == 2)
            fresh.readValue(number, true);
        else
            fresh.readValue(text, true);
    }));
    EXPECT_EQ(cv.g, 0.25f);
    EXPECT_EQ(element.y, 0.75f);
    EXPECT_EQ(number, 7);
    EXPECT_STREQ(text.Buffer(), "t");
}

TEST(ZavoDocReader, ParseFailuresAndWriters)
{
    ZavoDocReader reader;
    PF_Error* raw = nullptr;
    // The comma promises another member, but the object closes instead.
    const char text[] = "{\"a\": 1,}";
    EXPECT_FALSE(reader.load(text, std::strlen(text), &raw));
    std::unique_ptr<PF_Error> error(raw);
    ASSERT_NE(error, nullptr);
    EXPECT_STREQ(error->Reason().Buffer(), "Failed to parse JSON document");
    EXPECT_STREQ(error->Domain().Buffer(), "ZavoDocReaderError");
    EXPECT_EQ(error->Code(), 4);  // a member name was expected

    // A writer made with a file path has no memory stream to read back, so even its finished
    // object is refused. The writer below does write to memory but has produced nothing yet.
    ZavoDocWriter file("/tmp/doc.zavoproj", nullptr, false);
    file.startObject();
    file.endObject();
    EXPECT_FALSE(reader.loadFromWriter(file, &raw));
    error.reset(raw);
    EXPECT_STREQ(error->Reason().Buffer(), "Expected memory stream");
    ZavoDocWriter empty(false);
    EXPECT_FALSE(reader.loadFromWriter(empty, &raw));
    error.reset(raw);
    EXPECT_STREQ(error->Reason().Buffer(), "memory stream empty");
}

// The JSON readers' size limit holds for documents too: a text above it is
// refused before it is parsed; raised, the same text loads.
TEST(ZavoDocReader, TextsAboveTheJSONLimitAreRefused)
{
    // The limit is static and so holds for the whole process. The loop uses EXPECT and not ASSERT,
    // so that a failed case still reaches the line that restores it.
    const size_t previous = PF_JSONReader::MaximumTextSize();
    const std::string text = "{\"version\": 1040, \"name\": \"scene\"}";
    // The limit is inclusive: a text of exactly that size loads, and one byte less refuses it with
    // EFBIG.
    struct Case {
        size_t limit;
        bool loads;
    } cases[] = {{text.size() - 1, false}, {text.size(), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        PF_JSONReader::SetMaximumTextSize(c.limit);
        ZavoDocReader reader;
        PF_Error* raw = nullptr;
        EXPECT_EQ(reader.load(text.c_str(), text.size(), &raw), c.loads);
        std::unique_ptr<PF_Error> error(raw);
        EXPECT_EQ(error ? error->Code() : 0, c.loads ? 0 : EFBIG);
    }
    PF_JSONReader::SetMaximumTextSize(previous);
}

// Damaged files can nest far deeper than any document does; parsing them must end
// in an error or a walkable tree, never exhaust the stack.
TEST(ZavoDocReader, DeeplyNestedTextDoesNotExhaustTheStack)
{
    // 400000 open brackets that never close must end in an error. With the matching closing
    // brackets the text is valid JSON and must load.
    const std::string unclosed(400000, '[');
    const std::string closed = unclosed + std::string(400000, ']');
    for (const std::string* text : {&unclosed, &closed}) {
        // The reader lives for one pass, so letting go of the deep tree is exercised along with
        // parsing it.
        ZavoDocReader reader;
        PF_Error* raw = nullptr;
        const bool loaded = reader.load(text->data(), text->size(), &raw);
        std::unique_ptr<PF_Error> error(raw);
        EXPECT_EQ(loaded, text == &closed);
    }
}

// Texts up to a few hundred levels deep parse on the stack and deeper ones on
// the heap: either way the tree is the whole text, down to its innermost value.
TEST(ZavoDocReader, TextsOfEveryDepthReadToTheirInnermostValue)
{
    for (const int depth : {1, 255, 256, 257, 5000}) {
        SCOPED_TRACE(depth);
        std::string text;
        // A depth of 2 would give {"a":{"a":7}}, so the text has as many objects as the depth,
        // with 7 in the innermost.
        for (int i = 0; i < depth; ++i)
            text += "{\"a\":";
        text += "7" + std::string(static_cast<size_t>(depth), '}');
        ZavoDocReader reader;
        Load(reader, text);
        int levels = 0, innermost = 0;
        // Enters one object per call and passes itself on as the callback, which is why it needs a
        // named std::function. The root counts as the first level: depth 1 reads the value at
        // once, and depth 255 opens 254 objects before it.
        std::function<void()> enter = [&] {
            if (++levels < depth)
                reader.readObject("a", true, enter);
            else
                reader.readValue("a", innermost, true);
        };
        enter();
        EXPECT_EQ(levels, depth);
        EXPECT_EQ(innermost, 7);
    }
}

TEST(ZavoDocReader, MessageRoundTripsThroughASnapshot)
{
    PF_Message message(7);
    message.Set("name", "Circle");
    message.Set("count", 12);
    message.Set("scale", 0.5f);
    message.Set("on", true);
    // Too large for 32 bits, so it has to pass through the document as a wider number.
    message.Set("big", 5000000000LL);
    // Text made of digits must stay text: read as a number it would come back as "7".
    message.Set("code", "007");
    auto* nested = new PF_Message();
    nested->Set("depth", 2);
    message.Set("sub", nested);

    ZavoDocWriter writer(false);
    writer.startObject();
    writer.writeKey("message");
    writer.writeItem(message);
    writer.endObject();
    ZavoDocReader reader;
    // Loads straight from the writer's memory, without a file in between.
    ASSERT_TRUE(reader.loadFromWriter(writer, nullptr));
    PF_Message read;
    EXPECT_TRUE(ZavoDocReader::catchReadFailures([&] { reader.readValue("message", read, true); }, nullptr));
    for (const char* key : {"name", "count", "scale", "on", "big", "code"}) {
        SCOPED_TRACE(key);
        // FindText gives the text form of numbers and flags too, so one comparison serves all the
        // types set above.
        EXPECT_STREQ(read.FindText(key), message.FindText(key));
    }
    ASSERT_NE(read.GetMessage("sub"), nullptr);
    EXPECT_EQ(read.GetMessage("sub")->GetInt("depth"), 2);
}

TEST(ZavoDocReader, FailuresBecomeErrors)
{
    ZavoDocReader reader;
    Load(reader, R"({"v": "5"})");
    PF_Error* raw = nullptr;
    float f = 0;
    EXPECT_FALSE(ZavoDocReader::catchReadFailures([&] { reader.readValue("v", f, true); }, &raw));
    std::unique_ptr<PF_Error> error(raw);
    ASSERT_NE(error, nullptr);
    EXPECT_STREQ(error->Reason().Buffer(), "Type mismatch: got STRING expected DOUBLE");

    ZavoDocReader empty;
    // A reader that never loaded a text also fails with a plain false, and the error pointer may
    // be null when the caller does not want the reason.
    EXPECT_FALSE(ZavoDocReader::catchReadFailures([&] { empty.readValue("v", f, true); }, nullptr));
}

} // namespace

namespace {

// Provides a real folder, because finding a moved file depends on which files exist on disk.
class FileReferenceTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = testing::TempDir() + "filerefXXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        fFolder = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + fFolder + "'").c_str()); }
    std::string fFolder;
};

// Writes one path in both stored forms: "ref" as an object that names its base, and "old" as a
// plain string. The document path supplies the project folder; sources may be null.
std::string Written(const char* document, const ZavoDocPathResolver* sources, const char* path)
{
    ZavoDocWriter writer(document, sources, false);
    writer.startObject();
    writer.writeKey("ref");
    writer.writePath(PF_Path(path));
    writer.writeValue("old", PF_Path(path));
    writer.endObject();
    return std::string(writer.text(), writer.length());
}

TEST(ZavoDocPathResolver, ChoosesTheStoredForm)
{
    EXPECT_EQ(Written("/Users/a/Film/scene", nullptr, "/Users/a/Film/images/sky.png"),
              R"({"ref":{"relativeTo":"Project","path":"images/sky.png"},"old":"images/sky.png"})");
    EXPECT_EQ(Written("/Users/a/Film/scene", nullptr, "/elsewhere/sky.png"),
              R"({"ref":{"relativeTo":"Absolute","path":"/elsewhere/sky.png"},"old":"/elsewhere/sky.png"})");
    EXPECT_EQ(Written("/Users/a/Film/scene", nullptr, ""), R"({"ref":{"relativeTo":"Absolute","path":""},"old":""})");
    ZavoDocPathResolver sources;
    sources.addSource("/Users/a/Props", ZavoDocPathResolver::kCustom, "Props");
    sources.addSource("/Users/a/Proj", ZavoDocPathResolver::kLibrary, nullptr);
    // The file lies in a named source and below the document's folder as well. The object form
    // prefers the source and stores "show/x.png" relative to Props, while the plain string stays
    // relative to the document as "x.png".
    EXPECT_EQ(Written("/Users/a/Props/show/scene", &sources, "/Users/a/Props/show/x.png"),
              R"({"ref":{"relativeTo":"Props","path":"show/x.png"},"old":"x.png"})");
    // "/Users/a/Proj" begins "/Users/a/Project2" as text but is not a parent folder of it, so the
    // path must stay absolute.
    EXPECT_EQ(Written("/d/scene", &sources, "/Users/a/Project2/x.png"),
              R"({"ref":{"relativeTo":"Absolute","path":"/Users/a/Project2/x.png"},"old":"/Users/a/Project2/x.png"})");

    // The same folder and kind again adds nothing, and the first name stays.
    sources.addSource("/Users/a/Props", ZavoDocPathResolver::kCustom, "Other");
    EXPECT_EQ(sources.fSources.size(), 2u);
    EXPECT_STREQ(sources.fSources.begin()->fName.Buffer(), "Props");
    // A path with a drive letter counts as absolute and comes back unchanged, although a source is
    // named.
    EXPECT_STREQ(sources.resolvePath("C:/x.png", "Props").Buffer(), "C:/x.png");
}

TEST_F(FileReferenceTest, ResolvesAfterTheProjectMoved)
{
    std::system(("mkdir -p '" + fFolder + "/moved/images'").c_str());
    std::system(("touch '" + fFolder + "/moved/images/sky.png' '" + fFolder + "/moved/beside.png'").c_str());
    // Four ways to find a file: "ref" is relative to the project, "unknown" names a base that does
    // not exist and falls back to the project folder, "gone" is an old absolute path whose file
    // name is found beside the document, and "lost" is found nowhere.
    const std::string text = R"({"ref": {"relativeTo": "Project", "path": "images/sky.png"},
        "unknown": {"relativeTo": "Nowhere", "path": "images/sky.png"},
        "gone": {"relativeTo": "Absolute", "path": "/old/place/beside.png"},
        "lost": {"relativeTo": "Absolute", "path": "/old/place/none.png"},
        "old": "images/sky.png"})";
    ZavoDocReader reader;
    // Project paths are resolved against the folder of this document path, so it has to be set
    // before the reads.
    reader.fDocPath = PF_Path((fFolder + "/moved/scene.zavoproj").c_str());
    Load(reader, text);
    PF_Path ref, unknown, gone, lost, old;
    EXPECT_TRUE(reader.readPath("ref", ref, true, false));
    EXPECT_TRUE(reader.readPath("unknown", unknown, true, false));
    EXPECT_TRUE(reader.readPath("gone", gone, true, false));
    // A file that cannot be found is no read failure: the result is true and the stored path comes
    // back as it was.
    EXPECT_TRUE(reader.readPath("lost", lost, true, false));
    EXPECT_TRUE(reader.readValue("old", old, true, false));
    EXPECT_EQ(std::string(ref.Buffer()), fFolder + "/moved/images/sky.png");
    EXPECT_EQ(std::string(unknown.Buffer()), fFolder + "/moved/images/sky.png");
    EXPECT_EQ(std::string(gone.Buffer()), fFolder + "/moved/beside.png");
    EXPECT_STREQ(lost.Buffer(), "/old/place/none.png");
    EXPECT_EQ(std::string(old.Buffer()), fFolder + "/moved/images/sky.png");
}

TEST(ZavoDocPathResolver, SourceRootsRoundTrip)
{
    ZavoDocPathResolver sources;
    sources.addSource("/Users/a/Props", ZavoDocPathResolver::kCustom, "Props");
    sources.addSource("/lib", ZavoDocPathResolver::kLibrary, nullptr);
    ZavoDocWriter writer(false);
    writer.startObject();
    // save writes the list into an object that the caller has opened under this key, and load
    // below likewise expects the reader to stand in it.
    writer.writeKey("source_roots");
    writer.startObject();
    sources.save(writer);
    writer.endObject();
    writer.endObject();
    EXPECT_EQ(std::string(writer.text(), writer.length()),
              R"({"source_roots":{"custom_roots":[{"path":"/Users/a/Props","relativeTo":"Custom","name":"Props"}]}})");
    ZavoDocReader reader;
    ASSERT_TRUE(reader.loadFromWriter(writer, nullptr));
    ZavoDocPathResolver read;
    reader.readObject("source_roots", false, [&] { read.load(reader); });
    // Only the Custom source returns, since "/lib" is a Library source and was not written.
    ASSERT_EQ(read.fSources.size(), 1u);
    EXPECT_TRUE(read.sourceExists("/Users/a/Props", ZavoDocPathResolver::kCustom, nullptr));
    EXPECT_STREQ(read.fSources.begin()->fName.Buffer(), "Props");
}

} // namespace
