/*
 * Pins down the behaviour of PF_Message, an ordered list of unique keys whose values are held as
 * text, with an optional owned sub-message beside the text. Typed setters write that text and
 * typed getters parse it again, so many tests set a raw string and read it back as a number,
 * colour or rectangle. The later tests compare the formatting with printf, the list setters with
 * single sets, and key lookups with the real entries after each kind of change. Ownership errors
 * such as a double delete show up only when the tests run under the sanitizers.
 */
#include "pf_message.h"

#include "pf_memstream.h"
#include "pf_path.h"
#include "pf_point.h"
#include "pf_rect.h"
#include "pf_rgbcolor.h"
#include "pf_vector2.h"
#include "pf_vector3.h"

#include <algorithm>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

TEST(PF_Message, NewMessagesAreEmpty)
{
    PF_Message message;
    EXPECT_EQ(message.fWhat, 0);
    EXPECT_EQ(message.CountKeys(), 0);
    // A missing key reads as empty text, so callers need HasKey to tell it from a key stored with
    // an empty value.
    EXPECT_EQ(message.GetString("anything"), "");
    EXPECT_EQ(PF_Message(42).fWhat, 42);
    EXPECT_STREQ(message.ClassName(), "PF_Message");
    EXPECT_TRUE(message.IsSubClassOf("PF_Message"));
    EXPECT_TRUE(message.IsSubClassOf("PF_Object"));
    EXPECT_FALSE(message.IsSubClassOf("PF_Handler"));
}

TEST(PF_Message, EntriesKeepTheOrderOfTheirFirstSetting)
{
    PF_Message message;
    message.Set("one", 1);
    message.Set("two", 2);
    // Setting a held key replaces its value in place: "one" stays at index 0 with the value 11,
    // and the count ends at 3, not 4.
    message.Set("one", 11);
    message.Set("three", 3);
    EXPECT_EQ(message.CountKeys(), 3);
    EXPECT_STREQ(message.GetKeyName(0), "one");
    EXPECT_STREQ(message.GetKeyName(2), "three");
    // An index on either side of the range gives an empty name instead of null, so the result can
    // be used as a string without a check.
    EXPECT_STREQ(message.GetKeyName(3), "");
    EXPECT_STREQ(message.GetKeyName(-1), "");
    EXPECT_EQ(message.GetInt("one"), 11);
    EXPECT_TRUE(message.HasKey("two"));
    EXPECT_FALSE(message.HasKey("Two"));
}

TEST(PF_Message, GrowsByDoublingEvenWhenTheKeyExists)
{
    PF_Message message;
    // Seventeen is one past a power of two, so room that doubles from such a size has to grow for
    // the last key too.
    for (int i = 0; i < 17; ++i)
        message.Set(std::to_string(i).c_str(), i);
    EXPECT_EQ(message.CountKeys(), 17);
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ(message.GetInt(std::to_string(i).c_str()), i);
    // Setting a key that is one of the message's own keys while the message is full.
    PF_Message full;
    full.Set("a", 1);
    full.Set("b", 2);
    // The key passed in points into the message's own storage. If the set made room first and
    // freed the old entries, it would go on to read a dead key.
    full.Set(full.GetKeyName(0), 5);
    EXPECT_EQ(full.GetInt("a"), 5);
    EXPECT_EQ(full.CountKeys(), 2);
}

TEST(PF_Message, GrowingMovesEntriesWithTheirTextsAndSubMessages)
{
    PF_Message message;
    // The text is long so that it lives in its own buffer; its address then stays the same when
    // the entry moves.
    message.Set("text", "a value long enough to need its own buffer");
    auto* sub = new PF_Message(7);
    message.Set("sub", sub);
    const char* text = message.FindText("text");
    for (int i = 0; i < 9; ++i)
        message.Set(std::to_string(i).c_str(), i);
    EXPECT_EQ(message.FindText("text"), text);  // moved, not copied
    EXPECT_STREQ(text, "a value long enough to need its own buffer");
    EXPECT_EQ(message.GetMessage("sub"), sub);
    EXPECT_STREQ(message.GetKeyName(0), "text");
    // "text" and "sub" take indexes 0 and 1, and the numbers 0 to 8 follow, so "8" lands at index
    // 10.
    EXPECT_STREQ(message.GetKeyName(10), "8");
}

TEST(PF_Message, StoresValuesAsCLocaleText)
{
    PF_Message message;
    message.Set("int", -12);
    // Too large for 32 bits, so a setter or getter that went through int would change it.
    message.Set("long", 9000000000LL);
    message.Set("float", 0.5f);
    message.Set("true", true);
    message.Set("false", false);
    message.Set("text", "hello");
    // The cast picks the text overload. A null text still creates the key, with an empty value.
    message.Set("null", static_cast<const char*>(nullptr));
    message.SetPtr("ptr", reinterpret_cast<void*>(4096));
    EXPECT_EQ(message.GetString("int"), "-12");
    EXPECT_EQ(message.GetString("long"), "9000000000");
    EXPECT_EQ(message.GetString("float"), "0.500000");
    EXPECT_EQ(message.GetString("true"), "TRUE");
    EXPECT_EQ(message.GetString("false"), "FALSE");
    EXPECT_EQ(message.GetString("text"), "hello");
    EXPECT_TRUE(message.HasKey("null"));
    EXPECT_EQ(message.GetString("null"), "");
    // Pointers are stored as their address in decimal, so such a value means something only within
    // the running process.
    EXPECT_EQ(message.GetString("ptr"), "4096");
    EXPECT_EQ(message.GetPtr("ptr"), reinterpret_cast<void*>(4096));
    long long big = 0;
    EXPECT_TRUE(message.Get("long", &big));
    EXPECT_EQ(big, 9000000000LL);
    EXPECT_FLOAT_EQ(message.GetFloat("float"), 0.5f);
}

TEST(PF_Message, BoolGetterAcceptsTrueInAnyCaseAndOne)
{
    PF_Message message;
    for (const char* text : {"True", "TRUE", "true", "1"}) {
        SCOPED_TRACE(text);
        message.Set("b", text);
        EXPECT_TRUE(message.GetBool("b"));
    }
    for (const char* text : {"yes", "2", "0", "FALSE", ""}) {
        SCOPED_TRACE(text);
        message.Set("b", text);
        // Starts as true to show that unrecognised text is written as false, unlike a missing key,
        // which leaves the variable alone.
        bool value = true;
        EXPECT_TRUE(message.Get("b", &value));
        EXPECT_FALSE(value);
    }
    bool untouched = true;
    EXPECT_FALSE(message.Get("missing", &untouched));
    EXPECT_TRUE(untouched);
}

TEST(PF_Message, UnparsableTextLeavesTheValueButFindsTheKey)
{
    PF_Message message;
    message.Set("word", "abc");
    int i = 7;
    float f = 1.5f;
    long long l = 3;
    // The result of Get says whether the key exists, not whether its text could be parsed. A
    // caller that needs a fallback sets the variable beforehand, as the 7, 1.5 and 3 here survive
    // "abc".
    EXPECT_TRUE(message.Get("word", &i));
    EXPECT_TRUE(message.Get("word", &f));
    EXPECT_TRUE(message.Get("word", &l));
    EXPECT_EQ(i, 7);
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(l, 3);
    EXPECT_FALSE(message.Get("missing", &i));
    PF_String text("kept");
    EXPECT_FALSE(message.Get("missing", &text));
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(message.GetInt("missing"), 0);
    EXPECT_EQ(message.GetPtr("missing"), nullptr);
}

TEST(PF_Message, IntegersFromOutsideSaturate)
{
    PF_Message message;
    message.Set("big", "9999999999");
    message.Set("small", "-9999999999");
    // 9999999999 is above INT_MAX, 2147483647, so the getter stops at the limit instead of
    // wrapping round to an unrelated number.
    EXPECT_EQ(message.GetInt("big"), INT_MAX);
    EXPECT_EQ(message.GetInt("small"), INT_MIN);
    // Only a point separates decimals, so parsing "1,5" ends at the comma and gives 1.
    message.Set("decimal", "1,5");
    EXPECT_FLOAT_EQ(message.GetFloat("decimal"), 1.0f);
}

TEST(PF_Message, SubMessagesAreOwnedAndSurvivePlainSets)
{
    PF_Message message;
    auto* sub = new PF_Message(5);
    sub->Set("inner", 1);
    message.Set("child", sub);
    // An entry holding a sub-message carries the fixed text "msg", which is what text getters see.
    EXPECT_EQ(message.GetString("child"), "msg");
    EXPECT_EQ(message.GetMessage("child"), sub);
    message.Set("child", sub);  // the same message again is kept, not deleted
    EXPECT_EQ(message.GetMessage("child")->GetInt("inner"), 1);
    // A plain text changes only the text; the sub-message stays owned by the entry until another
    // one replaces it or the entry is removed.
    message.Set("child", "plain");
    EXPECT_EQ(message.GetString("child"), "plain");
    EXPECT_EQ(message.GetMessage("child"), sub);
    message.Set("child", new PF_Message(6));  // the first one is deleted (checked under the sanitizers)
    EXPECT_EQ(message.GetMessage("child")->fWhat, 6);
    EXPECT_EQ(message.GetMessage("missing"), nullptr);
    message.Set("plain", 1);
    EXPECT_EQ(message.GetMessage("plain"), nullptr);
}

TEST(PF_Message, RemoveClosesTheGap)
{
    PF_Message message;
    message.Set("a", 1);
    // The message takes ownership of the new sub-message, so Remove has to delete it as well as
    // close the gap.
    message.Set("b", new PF_Message);
    message.Set("c", 3);
    message.Remove("b");
    EXPECT_EQ(message.CountKeys(), 2);
    EXPECT_STREQ(message.GetKeyName(0), "a");
    EXPECT_STREQ(message.GetKeyName(1), "c");
    message.Remove("zzz");
    EXPECT_EQ(message.CountKeys(), 2);
    // An entry added after a removal must start without a sub-message, or it would show one left
    // behind by an earlier entry.
    message.Set("d", 4);
    EXPECT_EQ(message.GetMessage("d"), nullptr);
}

TEST(PF_Message, ClearKeysDropsEntriesAndSubMessages)
{
    PF_Message message;
    message.Set("a", new PF_Message);
    message.Set("b", 2);
    message.Set("c", 3);
    message.ClearKeys();
    EXPECT_EQ(message.CountKeys(), 0);
    // This entry reuses index 0, where a sub-message sat before the clear; the null below shows
    // that nothing of it is left.
    message.Set("x", 1);
    EXPECT_EQ(message.GetMessage("x"), nullptr);
    EXPECT_EQ(message.GetString("b"), "");
}

TEST(PF_Message, AssignmentMakesAnIndependentDeepCopy)
{
    PF_Message source(9);
    auto* sub = new PF_Message;
    sub->Set("depth", 1);
    source.Set("sub", sub);
    source.Set("k", "v");
    PF_Message copy;
    // Assignment replaces the whole content, so this key must be gone afterwards and not be merged
    // with the two copied ones.
    copy.Set("old", 1);
    copy = source;
    EXPECT_EQ(copy.fWhat, 9);
    EXPECT_EQ(copy.CountKeys(), 2);
    EXPECT_FALSE(copy.HasKey("old"));
    ASSERT_NE(copy.GetMessage("sub"), nullptr);
    EXPECT_NE(copy.GetMessage("sub"), sub);
    // Changing the copy's sub-message must leave the source at 1. A shared pointer would show 2
    // here and would also be deleted twice.
    copy.GetMessage("sub")->Set("depth", 2);
    EXPECT_EQ(sub->GetInt("depth"), 1);

    // Assigning from one's own sub-message.
    PF_Message outer;
    auto* inner = new PF_Message(3);
    inner->Set("x", 1);
    outer.Set("inner", inner);
    // The source is owned by the destination. Clearing the destination before copying would delete
    // the message being read, so the copy has to be finished first.
    outer = *outer.GetMessage("inner");
    EXPECT_EQ(outer.fWhat, 3);
    EXPECT_EQ(outer.GetInt("x"), 1);
    EXPECT_FALSE(outer.HasKey("inner"));
}

TEST(PF_Message, RenameKeyKeepsKeysUnique)
{
    PF_Message message;
    message.Set("a", 1);
    message.Set("b", 2);
    EXPECT_TRUE(message.RenameKey("a", "c"));
    EXPECT_STREQ(message.GetKeyName(0), "c");
    EXPECT_EQ(message.GetInt("c"), 1);
    // Renaming onto another held key is refused, as it would leave two entries with one name;
    // renaming a key to itself counts as success.
    EXPECT_FALSE(message.RenameKey("c", "b"));
    EXPECT_FALSE(message.RenameKey("zz", "y"));
    EXPECT_TRUE(message.RenameKey("b", "b"));
    EXPECT_EQ(message.FindText("c"), std::string("1"));
    EXPECT_EQ(message.FindText("a"), nullptr);
}

TEST(PF_Message, ColoursAreFourIntegersLimitedToBytes)
{
    PF_Message message;
    message.Set("c", rgb_color{10, 20, 30, 255});
    EXPECT_EQ(message.GetString("c"), "10 20 30 255");
    EXPECT_EQ(message.GetColor("c"), (rgb_color{10, 20, 30, 255}));
    // Each part is limited to 0 to 255 on reading: 300 becomes 255 and -5 becomes 0.
    message.Set("c", "300 -5 128 255");
    EXPECT_EQ(message.GetColor("c"), (rgb_color{255, 0, 128, 255}));
    message.Set("c", "99999999999 7");  // saturates, then limited; the rest stays
    rgb_color partial{1, 2, 3, 4};
    EXPECT_TRUE(message.Get("c", &partial));
    // The first number saturates as an int and is then cut to 255, the second is 7, and the two
    // parts without text keep their 3 and 4.
    EXPECT_EQ(partial, (rgb_color{255, 7, 3, 4}));
    // The default for a missing colour has an alpha of 255, not four zeros.
    EXPECT_EQ(message.GetColor("missing"), (rgb_color{0, 0, 0, 255}));
}

TEST(PF_Message, VectorsAreSixDecimalFloatsWithAPoint)
{
    PF_Message message;
    message.Set("v2", PF_Vector2(1.5f, -2.0f));
    message.Set("v3", PF_Vector3(0.25f, 0.0f, 3.0f));
    EXPECT_EQ(message.GetString("v2"), "1.500000 -2.000000");
    EXPECT_EQ(message.GetString("v3"), "0.250000 0.000000 3.000000");
    const PF_Vector2 v2 = message.GetVector2("v2");
    // Exact comparison works because these values are sums of powers of two and lose nothing in
    // six decimals.
    EXPECT_EQ(v2.x, 1.5f);
    EXPECT_EQ(v2.y, -2.0f);
    const PF_Vector3 v3 = message.GetVector3("v3");
    EXPECT_EQ(v3.x, 0.25f);
    EXPECT_EQ(v3.z, 3.0f);

    // Reading stops at the first part that is no number: x becomes 7, while y and z keep 2 and 3,
    // although a 9 follows.
    message.Set("short", "7 x 9");
    PF_Vector3 partial(1, 2, 3);
    EXPECT_TRUE(message.Get("short", &partial));
    EXPECT_EQ(partial.x, 7.0f);
    EXPECT_EQ(partial.y, 2.0f);
    EXPECT_EQ(partial.z, 3.0f);
    EXPECT_EQ(message.GetVector2("missing").x, 0.0f);
    EXPECT_FALSE(message.Get("missing", &partial));
}

TEST(PF_Message, PointsAndRectanglesAreIntegers)
{
    PF_Message message;
    message.Set("p", PF_Point(3, -4));
    message.Set("r", PF_Rect(1, 2, 30, 40));
    EXPECT_EQ(message.GetString("p"), "3 -4");
    EXPECT_EQ(message.GetString("r"), "1 2 30 40");
    const PF_Point p = message.GetPoint("p");
    EXPECT_EQ(p.x, 3);
    EXPECT_EQ(p.y, -4);
    const PF_Rect r = message.GetRect("r");
    EXPECT_EQ(r.left, 1);
    EXPECT_EQ(r.bottom, 40);

    // The 8 after "seven" is not read either, so right and bottom both keep their 9.
    message.Set("partial", "5 6 seven 8");
    PF_Rect partial(9, 9, 9, 9);
    EXPECT_TRUE(message.Get("partial", &partial));
    EXPECT_EQ(partial.left, 5);
    EXPECT_EQ(partial.top, 6);
    EXPECT_EQ(partial.right, 9);
    EXPECT_EQ(partial.bottom, 9);
    EXPECT_EQ(message.GetPoint("missing").x, 0);
    EXPECT_EQ(message.GetRect("missing").right, 0);
}

TEST(PF_Message, SecurePathsAreStoredAsPlainText)
{
    PF_Message message;
    // A made-up non-null pointer that is never followed; finding null afterwards proves that the
    // call wrote to it.
    PF_SecureAccess* access = reinterpret_cast<PF_SecureAccess*>(0x10);
    message.SetSecurePath("doc", "/home/u/a b.zavo", "/home/u", true, &access);
    EXPECT_EQ(access, nullptr);
    EXPECT_EQ(message.GetString("doc"), "/home/u/a b.zavo");
    EXPECT_EQ(message.CountKeys(), 1);

    PF_Path path("unchanged");
    access = reinterpret_cast<PF_SecureAccess*>(0x10);
    EXPECT_TRUE(message.GetSecurePath("doc", path, nullptr, false, &access));
    EXPECT_EQ(path, "/home/u/a b.zavo");
    EXPECT_EQ(access, nullptr);
    PF_Path kept("kept");
    // The access argument may be null, and a missing key leaves the path as it was.
    EXPECT_FALSE(message.GetSecurePath("missing", kept, nullptr, false, nullptr));
    EXPECT_EQ(kept, "kept");
    EXPECT_TRUE(message.Get("doc", &kept));  // paths read like any text
    EXPECT_EQ(kept, "/home/u/a b.zavo");
}

// Numbers are stored as the C library's printf writes "%d" and "%f" in the C
// locale, whatever locale the thread has.
TEST(PF_Message, NumbersAreWrittenAsPrintfWritesThem)
{
    // The values aim at the edges of "%f": negative zero, ties near the sixth decimal, a tiny
    // negative that prints as -0.000000, and the largest float with 39 digits before the point.
    const float kFloats[] = {0.0f, -0.0f, 1.0f, 0.1f, -2.5f, 1.0f / 3.0f, 0.0000005f, 0.0000015f, 123456.789f,
                             -1e-7f, 3.4028235e38f, -3.4028235e38f, 1.17549435e-38f, 16777217.0f};
    const long long kWholes[] = {0, 1, -1, INT_MAX, INT_MIN, LLONG_MAX, LLONG_MIN};
    static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", nullptr);
    auto printed = [](const char* format, auto... values) {
        // Switches the locale for this thread only and puts the previous one back, so that the
        // expected text has a decimal point whatever locale is set.
        const locale_t previous = uselocale(cLocale);
        // Three floats of the largest size need at most 142 characters with signs and spaces, so
        // the expected text is not cut off.
        char text[256];
        std::snprintf(text, sizeof text, format, values...);
        uselocale(previous);
        return std::string(text);
    };
    PF_Message message;
    auto Text = [](const PF_Message& m, const char* key) { return std::string(m.GetString(key).Buffer()); };
    for (float value : kFloats) {
        SCOPED_TRACE(value);
        message.Set("f", value);
        EXPECT_EQ(Text(message, "f"), printed("%f", static_cast<double>(value)));
        message.Set("v2", PF_Vector2(value, -value));
        EXPECT_EQ(Text(message, "v2"), printed("%f %f", static_cast<double>(value), static_cast<double>(-value)));
        message.Set("v3", PF_Vector3(value, value, -value));
        EXPECT_EQ(Text(message, "v3"), printed("%f %f %f", static_cast<double>(value), static_cast<double>(value),
                                                   static_cast<double>(-value)));
    }
    for (long long value : kWholes) {
        SCOPED_TRACE(value);
        message.Set("ll", value);
        EXPECT_EQ(Text(message, "ll"), printed("%lld", value));
        // Brings the 64-bit values into int range: LLONG_MAX is tested as INT_MAX, so setter and
        // "%d" get the same valid number.
        const int whole = static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
        message.Set("i", whole);
        EXPECT_EQ(Text(message, "i"), printed("%d", whole));
        message.Set("p", PF_Point(whole, -1));
        EXPECT_EQ(Text(message, "p"), printed("%d %d", whole, -1));
        message.Set("r", PF_Rect(whole, 0, -7, whole));
        EXPECT_EQ(Text(message, "r"), printed("%d %d %d %d", whole, 0, -7, whole));
    }
    message.Set("c", rgb_color {255, 0, 17, 128});
    EXPECT_EQ(Text(message, "c"), "255 0 17 128");
}

// Setting a list of keys at once ends exactly as setting them one by one does:
// same entries, same order, repeated keys merged, sub-messages kept.
TEST(PF_Message, SettingAListOfKeysMatchesSettingThemOneByOne)
{
    // Sixty keys with 40 different names: "0" to "19" come twice. Together with the two prepared
    // entries the message ends with 42.
    const auto sixty = [] {
        std::vector<PF_String> keys;
        for (int i = 0; i < 60; ++i)
            keys.emplace_back(std::to_string(i % 40).c_str());  // grows past the room and repeats keys
        return keys;
    }();
    struct Case {
        const char* name;
        std::vector<PF_String> keys;
    };
    const Case cases[] = {
        {"no keys", {}},
        {"new keys", {"/a/one.png", "/a/two.png"}},
        {"repeated key", {"/a/one.png", "/a/two.png", "/a/one.png"}},
        {"keys already there", {"held", "/b/x.svg", "plain"}},
        {"many keys", sixty},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // Builds a fresh message on each call, so both ways of setting start from the same two
        // entries, one with a sub-message, and share nothing.
        const auto prepared = [] {
            PF_Message message(7);
            message.Set("plain", 1);
            message.Set("held", new PF_Message(3));
            return message;
        };
        PF_Message oneByOne = prepared();
        for (const PF_String& key : each.keys)
            oneByOne.Set(key.Buffer(), "");
        PF_Message atOnce = prepared();
        atOnce.SetAll(each.keys, "");
        ASSERT_EQ(atOnce.CountKeys(), oneByOne.CountKeys());
        for (int i = 0; i < oneByOne.CountKeys(); ++i) {
            EXPECT_STREQ(atOnce.GetKeyName(i), oneByOne.GetKeyName(i));
            EXPECT_STREQ(atOnce.TextAt(i), oneByOne.TextAt(i));
            // Only the presence of a sub-message is compared, since the two messages own separate
            // ones at different addresses.
            EXPECT_EQ(atOnce.MessageAt(i) != nullptr, oneByOne.MessageAt(i) != nullptr);
        }
        // Each key given its own text, as a menu's items travel.
        PF_Message ownTexts = prepared();
        for (const PF_String& key : each.keys)
            ownTexts.Set(key.Buffer(), key.Buffer());
        PF_Message ownTextsAtOnce = prepared();
        // Texts are matched to keys by position, so both lists need the same order; here one list
        // serves as both.
        ownTextsAtOnce.SetTexts(each.keys, each.keys);
        ASSERT_EQ(ownTextsAtOnce.CountKeys(), ownTexts.CountKeys());
        for (int i = 0; i < ownTexts.CountKeys(); ++i) {
            EXPECT_STREQ(ownTextsAtOnce.GetKeyName(i), ownTexts.GetKeyName(i));
            EXPECT_STREQ(ownTextsAtOnce.TextAt(i), ownTexts.TextAt(i));
        }
        // The keys stay findable by the ordinary lookups afterwards.
        for (const PF_String& key : each.keys)
            EXPECT_TRUE(atOnce.HasKey(key.Buffer()));
        ASSERT_NE(atOnce.GetMessage("held"), nullptr);
        EXPECT_EQ(atOnce.GetMessage("held")->fWhat, 3);
    }
}

TEST(PF_Message, SettingAListOfKeysToATextOfItsOwnKeepsTheText)
{
    PF_Message message;
    message.Set("source", "kept text");
    std::vector<PF_String> keys;
    for (int i = 0; i < 40; ++i)
        keys.emplace_back(("k" + std::to_string(i)).c_str());
    keys.emplace_back("source");
    // The text lies inside the message being changed. The list grows while it is in use, and the
    // last key overwrites the very entry it came from, so it has to outlast both.
    message.SetAll(keys, message.FindText("source"));
    for (const PF_String& key : keys)
        EXPECT_EQ(message.GetString(key.Buffer()), "kept text");
}

// Every key stays findable at its entry through each change, at sizes on both
// sides of the point where lookups stop walking the keys: a stale lookup would
// find a removed key, miss a held one, answer another entry's text or append a
// second entry for a key already held.
TEST(PF_Message, KeysStayFoundAtTheirEntriesThroughEveryChange)
{
    struct Case {
        const char* name;
        std::function<void(PF_Message&)> change;
        // Holds only keys missing at each tested size. Removing the last key leaves this empty,
        // because that key is "key 9" in one run and "key 99" in another.
        std::vector<std::string> gone;  // keys the change leaves missing
    };
    const auto key = [](int i) { return "key " + std::to_string(i); };
    // Two filters work on the key text. The first tests the code of the last character, and '0' is
    // 48, so even digits go, "key 10" included. The second removes names longer than five
    // characters, which keeps "key 0" to "key 9" and changes nothing at size 10.
    const Case cases[] = {
        {"remove the first", [&](PF_Message& m) { m.Remove(key(0).c_str()); }, {key(0)}},
        {"remove the last", [](PF_Message& m) { m.Remove(m.GetKeyName(m.CountKeys() - 1)); }, {}},
        {"remove from the middle", [&](PF_Message& m) { m.Remove(key(5).c_str()); }, {key(5)}},
        {"remove every other",
         [](PF_Message& m) { m.RemoveWhere([](const char* k) { return k[std::strlen(k) - 1] % 2 == 0; }); },
         {"key 0", "key 2", "key 8"}},
        {"remove all but a few",
         [](PF_Message& m) { m.RemoveWhere([](const char* k) { return std::strlen(k) > 5; }); },
         {"key 10"}},
        {"rename", [&](PF_Message& m) { EXPECT_TRUE(m.RenameKey(key(3).c_str(), "renamed")); }, {key(3)}},
        {"rename onto a held key", [&](PF_Message& m) { EXPECT_FALSE(m.RenameKey(key(3).c_str(), key(4).c_str())); },
         {}},
        {"clear and set again",
         [&](PF_Message& m) {
             m.ClearKeys();
             // Always 40 new keys, so a message that began with 10 ends above the size where
             // lookups change their method.
             for (int i = 0; i < 40; ++i)
                 m.Set(("new " + std::to_string(i)).c_str(), i);
         },
         {key(0), key(1)}},
        {"grow", [](PF_Message& m) { m.ExpandList(); }, {}},
        {"set a sub-message", [&](PF_Message& m) { m.Set(key(2).c_str(), new PF_Message(4)); }, {}},
        {"copy", [](PF_Message& m) { m = PF_Message(m); }, {}},
        {"assign", [](PF_Message& m) {
             PF_Message other;
             other.Set("other", 1);
             // Copies over a message that has a key of its own and then back again; "other" must
             // not survive in either step.
             other = m;
             m = other;
         },
         {"other"}},
        {"save and load",
         [](PF_Message& m) {
             PF_MemStream stream;
             stream.OpenWrite(1024);
             m.Save(&stream, true);
             // The stream has to go back to its start, or Load would begin reading behind the
             // saved data.
             stream.Rewind();
             EXPECT_TRUE(m.Load(&stream));
         },
         {}},
    };
    // 31 and 32 are neighbours to catch a mistake right at the switch of lookup method, while 10
    // and 100 lie well to either side.
    for (const int size : {10, 31, 32, 100}) {
        for (const Case& each : cases) {
            SCOPED_TRACE(std::string(each.name) + " at " + std::to_string(size) + " keys");
            PF_Message message;
            for (int i = 0; i < size; ++i)
                message.Set(key(i).c_str(), ("text " + std::to_string(i)).c_str());
            each.change(message);
            for (const std::string& missing : each.gone)
                EXPECT_FALSE(message.HasKey(missing.c_str()));
            const int count = message.CountKeys();
            // Both sides are char pointers, so this compares addresses: the lookup has to reach
            // this very entry, not another one with equal text.
            for (int i = 0; i < count; ++i)
                EXPECT_EQ(message.FindText(message.GetKeyName(i)), message.TextAt(i)) << message.GetKeyName(i);
            // Sets each key again from a copy of its name; a lookup that missed a held key would
            // append a duplicate and raise the count.
            for (int i = 0; i < count; ++i)
                message.Set(PF_String(message.GetKeyName(i)).Buffer(), "again");
            EXPECT_EQ(message.CountKeys(), count);
            // A new key must still go to the end, at index count, and be found there at once.
            message.Set("added", "last");
            ASSERT_EQ(message.CountKeys(), count + 1);
            EXPECT_STREQ(message.GetKeyName(count), "added");
            EXPECT_STREQ(message.FindText("added"), "last");
        }
    }
}
