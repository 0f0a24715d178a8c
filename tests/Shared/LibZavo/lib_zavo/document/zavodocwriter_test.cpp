/*
 * Compares the JSON text the document writer builds with fixed strings and with the output of
 * Python's json module. Each test makes a writer, sends it a sequence of start, key, value and end
 * calls, and reads the result from memory through Text. Both layouts are covered, compact and
 * indented by two blanks, as are number rounding, small compound types and whole messages. What a
 * message writes also depends on how the writer was made: one with a file path leaves out an entry
 * that the in-memory one keeps.
 */
#include "zavodocwriter.h"

#include "pf_message.h"
#include "pf_point.h"
#include "pf_rgbcolor.h"
#include "pf_vector2.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <unistd.h>

namespace {

// The length is passed along, so the comparison covers exactly what the writer counts as its text
// and does not stop at a zero byte.
std::string Text(const ZavoDocWriter& writer)
{
    return std::string(writer.text(), writer.length());
}

// One tree of integers, booleans, strings and dyadic floats, written through our writer.
void WriteSampleTree(ZavoDocWriter& writer)
{
    writer.startObject();
    writer.writeValue("name", "Circle \"one\"\\two\n\tthree é");
    writer.writeValue("count", 12);
    writer.writeValue("negative", -2147483647);
    writer.writeValue("visible", true);
    writer.writeValue("locked", false);
    writer.writeValue("scale", 0.5f);
    writer.writeValue("whole", 2.0f);
    // 1234.0625 is 1234 + 1/16, exact in binary and within six decimals. Python therefore prints
    // the same digits, which it would not for a float like 0.1f widened to double.
    writer.writeValue("fine", -1234.0625f);
    writer.writeKey("empty");
    // Empty containers stay on one line as {} and [] even in Python's indented output, so the
    // writer must not break the line inside them.
    writer.startObject();
    writer.endObject();
    writer.writeKey("none");
    writer.startArray();
    writer.endArray();
    writer.writeKey("layers");
    writer.startArray();
    writer.write(1);
    writer.write(0.25);
    writer.startObject();
    writer.writeValue("deep", "a/b");
    writer.writeKey("list");
    writer.startArray();
    writer.write(true);
    writer.endArray();
    writer.endObject();
    writer.endArray();
    writer.endObject();
}

std::string PythonDump(const std::string& json, const char* arguments)
{
    // The suite also runs under another locale at the same time: names of our own.
    const std::string folder = testing::TempDir() + std::to_string(getpid()) + "_";
    const std::string input = folder + "zavodocwriter_in.json";
    const std::string output = folder + "zavodocwriter_out.json";
    std::ofstream(input, std::ios::binary) << json;
    const std::string command = "python3 -c 'import json,sys; sys.stdout.write(json.dumps(json.load(open(sys.argv[1], "
                                "encoding=\"utf-8\")), ensure_ascii=False, " +
                                std::string(arguments) + "))' '" + input + "' > '" + output + "'";
    // This text is not JSON, so a missing or failing Python makes the comparison fail and shows
    // why.
    if (std::system(command.c_str()) != 0)
        return "python3 failed";
    std::ifstream in(output, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ZavoDocWriter, OutputMatchesAnIndependentSerializerByteForByte)
{
    ZavoDocWriter compact(false);
    WriteSampleTree(compact);
    ZavoDocWriter indented("/tmp/doc.zavoproj", nullptr, true);
    WriteSampleTree(indented);
    ASSERT_TRUE(compact.isComplete());
    ASSERT_TRUE(indented.isComplete());
    EXPECT_EQ(Text(compact), PythonDump(Text(compact), "separators=(\",\", \":\")"));
    // Python gets the compact text here too, so this also shows that both writers described the
    // same tree.
    EXPECT_EQ(Text(indented), PythonDump(Text(compact), "indent=2"));
}

TEST(ZavoDocWriter, FloatForms)
{
    struct Case {
        float value;
        const char* text;
    };
    // Floats are rounded to six decimals, and trailing zeros go except for one after the point: 2
    // gives 2.0 and 1/3 gives 0.333333. Values that round to zero lose their sign, so -0.0000004
    // gives 0.0 and not -0.0. NaN becomes 0.0 and infinity 1000000.0, as JSON can hold neither.
    const Case cases[] = {
        {2.0f, "{\"v\":2.0}"},          {0.1f, "{\"v\":0.1}"},
        {1e-7f, "{\"v\":0.0}"},         {std::numeric_limits<float>::infinity(), "{\"v\":1000000.0}"},
        {std::nanf(""), "{\"v\":0.0}"}, {1.0f / 3.0f, "{\"v\":0.333333}"},
        {-0.0000004f, "{\"v\":0.0}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ZavoDocWriter writer(false);
        writer.startObject();
        writer.writeValue("v", c.value);
        writer.endObject();
        EXPECT_EQ(Text(writer), c.text);
    }
}

TEST(ZavoDocWriter, CompoundValues)
{
    ZavoDocWriter writer(false);
    writer.startObject();
    writer.writeValue("color", rgb_color {255, 128, 0, 255});
    writer.writeValue("at", PF_Point(-3, 4));
    // Taken as a 32-bit int this would come out as -294967296.
    writer.writeValue("big", 4000000000u);
    writer.endObject();
    EXPECT_EQ(Text(writer), "{\"color\":{\"r\":255,\"g\":128,\"b\":0,\"a\":255},\"at\":{\"x\":-3,\"y\":4},\"big\":4000000000}");

    ZavoDocWriter indented("/tmp/x", nullptr, true);
    indented.startObject();
    indented.writeValue("a", 1);
    indented.endObject();
    EXPECT_EQ(Text(indented), "{\n  \"a\": 1\n}");
}

TEST(ZavoDocWriter, MessageItemsKeepTheirText)
{
    PF_Message message(7);
    message.Set("name", "Circle");
    message.Set("count", 12);
    message.Set("scale", 0.5f);
    message.Set("offset", -3);
    message.Set("on", true);
    message.Set("pos", PF_Vector2(1.0f, 2.0f));
    message.Set("big", 5000000000LL);
    // These look like numbers but must stay strings: as numbers, 007 would become 7 and 1.10 would
    // become 1.1.
    message.Set("code", "007");
    message.Set("version", "1.10");
    message.Set("said", "a \"quote\"");
    message.Set("wide", "123456.789000");  // no float prints these six decimals
    auto* nested = new PF_Message(3);
    nested->Set("off", false);
    message.Set("sub", nested);

    ZavoDocWriter memory(false);
    memory.writeItem(message);
    EXPECT_EQ(Text(memory), "{\"what\":7,\"name\":\"Circle\",\"count\":12,\"scale\":0.5,\"offset\":-3,\"on\":true,"
                            "\"pos\":\"1.000000 2.000000\",\"big\":5000000000,\"code\":\"007\",\"version\":\"1.10\","
                            "\"said\":\"a \\\"quote\\\"\",\"wide\":\"123456.789000\",\"sub\":{\"what\":3,\"off\":false}}");

    ZavoDocWriter file("/tmp/doc.zavoproj", nullptr, false);
    file.writeItem(message);
    // The search covers the whole text, so the nested message has to leave out its entry as well.
    EXPECT_EQ(Text(file).find("what"), std::string::npos);
}

} // namespace
