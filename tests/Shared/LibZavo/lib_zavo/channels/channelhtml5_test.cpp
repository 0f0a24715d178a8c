// The script literals of the web player export: exact text, and text that is a
// valid single-quoted script string holding JSON with the channel's data.
#include "animbool.h"
#include "animcolor.h"
#include "animstring.h"
#include "animval.h"
#include "animvec2.h"
#include "animvec3.h"
#include "pf_memstream.h"
#include "pf_message.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <cmath>
#include <string>

namespace {

// Runs the export on a fresh memory stream with an empty options message. The length comes from
// the stream, not from a terminator, so a channel that writes nothing gives "".
std::string Literal(AnimChannel& ch)
{
    PF_MemStream stream;
    stream.OpenWrite(256);
    PF_Message options;
    ch.ExportHTML5(&stream, options);
    return std::string(stream.Data(), stream.FileSize());
}

// What a script engine makes of the literal inside '...': a backslash before a
// line feed continues the line, before any other character it stands for that
// character. False when the text could not sit in such a string.
bool ScriptStringValue(const std::string& literal, std::string* value)
{
    value->clear();
    for (size_t i = 0; i < literal.size(); ++i) {
        const char c = literal[i];
        if (c == '\'' || c == '\n')
            return false;
        if (c != '\\') {
            *value += c;
            continue;
        }
        // Stepping past the backslash here keeps an escaped quote away from the test for bare
        // quotes above. A backslash as the last character fails, since it would swallow the
        // closing quote of the string.
        if (++i == literal.size())
            return false;
        if (literal[i] != '\n')
            *value += literal[i];
    }
    return true;
}

// Undoes the two layers in order, first the script string, then the JSON. The document copies its
// strings while parsing, so it can outlive the local text. The checks don't stop the function,
// because it has to return a document.
rapidjson::Document Parse(AnimChannel& ch)
{
    std::string json;
    EXPECT_TRUE(ScriptStringValue(Literal(ch), &json));
    rapidjson::Document doc;
    doc.Parse(json.c_str());
    EXPECT_FALSE(doc.HasParseError()) << json;
    return doc;
}

TEST(ChannelHTML5, FloatChannelLiteral)
{
    AnimVal ch;
    // A new channel already has a key at frame 0 with value 0, so setting one key gives two
    // entries in each array.
    ch.SetValue(24, 1.5f);
    EXPECT_EQ(Literal(ch), "{\"_pfType_\":\"AnimVal\",\\\n\"when\":[0,24],\\\n\"val\":[0,1.5],\\\n"
                           "\"interp\":[{\"mode\":1,\"hold\":0,\"val1\":0.1,\"val2\":0.5},"
                           "{\"mode\":1,\"hold\":0,\"val1\":0.1,\"val2\":0.5}]}");
}

TEST(ChannelHTML5, NumbersAndBezierKeys)
{
    AnimVal ch;
    ch.SetValue(0, 0.1f);
    ch.SetValue(1, 1.0f);
    ch.SetValue(2, -2.5f);
    // JSON has no notation for NaN; the export is expected to put 0 in its place.
    ch.SetValue(3, NAN);
    ch.SetKeyInterp(1, INTERP_BEZIER, 0.1f, 0.5f);
    const rapidjson::Document doc = Parse(ch);
    const auto& val = doc["val"];
    // 0.1f widened to double is about 0.1000000015, which would fail here, so the export must
    // write the short decimal 0.1.
    EXPECT_DOUBLE_EQ(val[0].GetDouble(), 0.1);
    // Holds if the text is 1 and not 1.0, which the parser would report as a double.
    EXPECT_TRUE(val[1].IsInt());
    EXPECT_EQ(val[1].GetInt(), 1);
    EXPECT_DOUBLE_EQ(val[2].GetDouble(), -2.5);
    EXPECT_EQ(val[3].GetInt(), 0);
    const auto& bezier = doc["interp"][1];
    EXPECT_EQ(bezier["mode"].GetInt(), 9);
    // The same four members as a smooth key: the Bezier handles add none.
    EXPECT_EQ(bezier.MemberCount(), 4u);
    EXPECT_NE(Literal(ch).find("\"when\":[0,1,2,3]"), std::string::npos);
}

TEST(ChannelHTML5, EveryClassYieldsItsData)
{
    AnimVec2 vec2;
    vec2.SetValue(5, PF_Vector2(1.5f, -2.0f));
    rapidjson::Document d2 = Parse(vec2);
    EXPECT_STREQ(d2["_pfType_"].GetString(), "AnimVec2");
    EXPECT_DOUBLE_EQ(d2["val"][1]["x"].GetDouble(), 1.5);
    EXPECT_EQ(d2["val"][1]["y"].GetInt(), -2);

    AnimVec3 vec3;
    vec3.SetValue(5, PF_Vector3(1.0f, 2.0f, 3.25f));
    rapidjson::Document d3 = Parse(vec3);
    EXPECT_DOUBLE_EQ(d3["val"][1]["z"].GetDouble(), 3.25);

    AnimBool flag;
    flag.SetValue(5, true);
    rapidjson::Document db = Parse(flag);
    EXPECT_FALSE(db["val"][0].GetBool());
    EXPECT_TRUE(db["val"][1].GetBool());

    AnimString text;
    const char* awkward = "it's \"quoted\" \\ done";
    text.SetValue(5, awkward);
    // JSON turns the double quote into \" and the script layer then doubles that backslash, giving
    // \\" in the literal. The apostrophe needs the script layer alone and becomes \'.
    EXPECT_NE(Literal(text).find("it\\'s \\\\\"quoted"), std::string::npos);
    rapidjson::Document ds = Parse(text);
    EXPECT_STREQ(ds["val"][0].GetString(), "");
    EXPECT_STREQ(ds["val"][1].GetString(), awkward);
}

TEST(ChannelHTML5, ColourAndEmptyChannels)
{
    AnimColor color;
    EXPECT_EQ(Literal(color), "");

    AnimVal empty;
    // Removes the key that a new channel starts with, leaving none.
    empty.DeleteKeyByID(0);
    EXPECT_EQ(Literal(empty), "{\"_pfType_\":\"AnimVal\",\\\n\"when\":[],\\\n\"val\":[],\\\n\"interp\":[]}");
}

TEST(ChannelHTML5, ReadOnlyStreamsReceiveNothing)
{
    AnimVal ch;
    const std::string source = "x";
    PF_MemStream stream;
    stream.OpenRead(source.data(), 1);
    PF_Message options;
    ch.ExportHTML5(&stream, options);
    EXPECT_EQ(std::string(stream.Data(), stream.FileSize()), "x");
}

}  // namespace
