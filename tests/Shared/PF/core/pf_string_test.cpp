#include "pf_string.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

TEST(PF_String, StorageGrowsExactly)
{
    EXPECT_EQ(PF_String().Capacity(), 32);
    EXPECT_EQ(PF_String(nullptr).Capacity(), 32);
    PF_String s("abc");
    EXPECT_EQ(s.Capacity(), 4);
    s += "d";
    EXPECT_EQ(s.Capacity(), 5);
    s += 'e';
    EXPECT_EQ(s.Capacity(), 6);
    EXPECT_STREQ(s.Buffer(), "abcde");
}

// An empty string's buffer is made on its first write, at the capacity the
// string reports: every way of filling it sees the same capacities as a
// buffer made up front would give.
TEST(PF_String, ReservedCapacityHoldsUntilTheFirstWrite)
{
    const PF_String emptyText("");
    const std::string forty(40, 'z');
    enum class Start { Default, FromNull, FromEmptyText, CopyOfEmptyText };
    struct Case {
        const char* name;
        Start start;
        int reserved;
        std::string text;
        bool append;
        int capacityAfter;
    };
    const Case cases[] = {
        {"default, short text", Start::Default, 32, "x", false, 32},
        {"default, short append", Start::Default, 32, "xy", true, 32},
        {"default, long text", Start::Default, 32, forty, false, 41},
        {"default, long append", Start::Default, 32, forty, true, 41},
        {"from null", Start::FromNull, 32, "abc", false, 32},
        {"from empty text", Start::FromEmptyText, 1, "abc", false, 4},
        {"copy of an empty text", Start::CopyOfEmptyText, 1, "", false, 1},
        {"copy of an empty text, appended", Start::CopyOfEmptyText, 1, "ab", true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<PF_String> s;
        switch (c.start) {
        case Start::Default: s = std::make_unique<PF_String>(); break;
        case Start::FromNull: s = std::make_unique<PF_String>(nullptr); break;
        case Start::FromEmptyText: s = std::make_unique<PF_String>(""); break;
        case Start::CopyOfEmptyText: s = std::make_unique<PF_String>(emptyText); break;
        }
        EXPECT_EQ(s->Capacity(), c.reserved);
        EXPECT_STREQ(s->Buffer(), "");
        EXPECT_EQ(std::strlen(static_cast<const char*>(*s)), 0u);
        if (c.append)
            *s += c.text.c_str();
        else
            *s = c.text.c_str();
        EXPECT_EQ(std::string(s->Buffer()), c.text);
        EXPECT_EQ(s->Length(), int(c.text.size()));
        EXPECT_EQ(s->Capacity(), c.capacityAfter);
    }
    PF_String freed("abc");
    freed.Free();
    freed = "";
    EXPECT_EQ(freed.Capacity(), 32);
    freed.InsertAt(0, 'q');
    EXPECT_EQ(freed, "q");
    EXPECT_EQ(freed.Capacity(), 32);
}

TEST(PF_String, AssignmentReusesABufferThatIsLargeEnough)
{
    PF_String s;
    s = "0123456789012345678901234567890123456789";
    EXPECT_EQ(s.Capacity(), 41);
    s = "x";
    EXPECT_EQ(s.Capacity(), 41);
    EXPECT_EQ(s.Length(), 1);
    s = static_cast<const char*>(nullptr);
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(s.Capacity(), 41);
}

TEST(PF_String, SwapExchangesBuffersWithoutCopying)
{
    PF_String a("first text");
    PF_String b;
    const char* buffer = a.Buffer();
    a.Swap(b);
    EXPECT_EQ(b.Buffer(), buffer);
    EXPECT_STREQ(b.Buffer(), "first text");
    EXPECT_EQ(b.Length(), 10);
    EXPECT_TRUE(a.IsEmpty());
    a = "usable";  // the emptied string takes new text
    EXPECT_STREQ(a.Buffer(), "usable");
}

TEST(PF_String, SelfAssignmentAndAssignmentFromItsOwnTextKeepTheText)
{
    PF_String s("hello world");
    PF_String& same = s;
    s = same;
    EXPECT_EQ(s, "hello world");
    s = s.Buffer() + 6;
    EXPECT_EQ(s, "world");
    s += s.Buffer();
    EXPECT_EQ(s, "worldworld");
    s.InsertStrAt(5, s.Buffer());
    EXPECT_EQ(s, "worldworldworldworld");
}

TEST(PF_String, SetCopiesExactlyNBytesIncludingZeros)
{
    PF_String s;
    s.Set("a\0b", 3);
    EXPECT_EQ(s.Length(), 3);
    EXPECT_EQ(s.GetAt(2), 'b');
    s.Set(nullptr, 3);
    EXPECT_TRUE(s.IsEmpty());
    s.Set("abc", -1);
    EXPECT_TRUE(s.IsEmpty());
}

TEST(PF_String, NumbersBecomeCLocaleText)
{
    PF_String s;
    s = 42;
    EXPECT_EQ(s, "42");
    s = 4000000000u;
    EXPECT_EQ(s, "4000000000");
    s = -9000000000LL;
    EXPECT_EQ(s, "-9000000000");
    s = 18000000000000000000ULL;
    EXPECT_EQ(s, "18000000000000000000");
    s = 0.5f;
    EXPECT_EQ(s, "0.500000");
    s = -1.25;
    EXPECT_EQ(s, "-1.250000");
    s = 1e100;  // longer than 63 characters: cut
    EXPECT_EQ(s.Length(), 63);
    EXPECT_TRUE(s.BeginsWith("10000000000000000"));
    EXPECT_EQ(s.Find('.'), -1);
    s = 'q';
    EXPECT_EQ(s, "q");
    const unsigned short units[] = {'h', 0x1069, 'i', 0};
    s = units;
    EXPECT_EQ(s, "hii");
    s.SetFromPtr(reinterpret_cast<void*>(1234));
    EXPECT_EQ(s, "1234");
    EXPECT_EQ(PF_String::PtrToString(reinterpret_cast<void*>(0xabc), true), "0000000000000abc");
    EXPECT_EQ(PF_String::PtrToString(reinterpret_cast<void*>(0xabc), false), "2748");
    s = "x";
    s += 7;
    s += 0.25f;
    EXPECT_EQ(s, "x70.250000");
}

TEST(PF_String, StringWithFormatUsesThePointAndHandlesLongResults)
{
    EXPECT_EQ(PF_String::StringWithFormat("%.3f and %s", 2.5, "more"), "2.500 and more");
    for (size_t length : {1023u, 1024u, 5000u}) {
        SCOPED_TRACE(length);
        const std::string expected(length, 'z');
        const PF_String formatted = PF_String::StringWithFormat("%s", expected.c_str());
        EXPECT_EQ(formatted.Length(), static_cast<int>(length));
        EXPECT_EQ(formatted, expected.c_str());
    }
}

TEST(PF_String, DescriptionShowsClassAndText)
{
    PF_String s("abc");
    const std::string description = s.Description();
    EXPECT_EQ(description.rfind("PF_String (", 0), 0u);
    EXPECT_NE(description.find(") \"abc\""), std::string::npos);
    s = "def";
    EXPECT_NE(std::string(s.Description()).find("\"def\""), std::string::npos);
    EXPECT_TRUE(s.IsSubClassOf("PF_String"));
    EXPECT_TRUE(s.IsSubClassOf("PF_Object"));
    EXPECT_FALSE(s.IsClassType("PF_Object"));
}

TEST(PF_String, AccessOutOfRangeIsHarmless)
{
    PF_String s("abc");
    EXPECT_EQ(s.GetAt(-1), 0);
    EXPECT_EQ(s.GetAt(3), 0);
    s.SetAt(-1, 'x');
    s.SetAt(3, 'x');
    s.SetAt(1, 'B');
    EXPECT_EQ(s, "aBc");
    EXPECT_EQ(s.Length(), 3);
}

TEST(PF_String, AppendTakesRawBytes)
{
    PF_String s("ab");
    s.Append("c\0d", 3);
    EXPECT_EQ(s.Length(), 5);
    EXPECT_EQ(s.GetAt(4), 'd');
    s.Add(nullptr, 4);
    s.Add("zz", 0);
    s.Add("zz", -3);
    s += static_cast<const char*>(nullptr);
    EXPECT_EQ(s.Length(), 5);
}

TEST(PF_String, ConcatenationKeepsOperandOrder)
{
    const PF_String a("ab");
    EXPECT_EQ(a + PF_String("cd"), "abcd");
    EXPECT_EQ(a + "cd", "abcd");
    EXPECT_EQ("cd" + a, "cdab");
    EXPECT_EQ(a + 'c', "abc");
    EXPECT_EQ('c' + a, "cab");
}

TEST(PF_String, ComparesBytewise)
{
    const PF_String b("b");
    EXPECT_TRUE("a" < b);
    EXPECT_FALSE(b < "a");
    EXPECT_TRUE(b > "a");
    EXPECT_TRUE(b >= "b" && b <= "b" && b == "b" && "b" == b);
    EXPECT_TRUE(PF_String("\xc3\xa9") > PF_String("z"));  // bytes compare as unsigned
    EXPECT_LT(b.Compare("c"), 0);
    EXPECT_NE(PF_String("a"), PF_String("A"));

    const PF_String x("x"), y("y");
    const PF_String* items[] = {&y, &x};
    EXPECT_GT(PF_String::CompareStrings(&items[0], &items[1]), 0);
    const PF_String* none = nullptr;
    EXPECT_EQ(PF_String::CompareStrings(&items[0], &none), 1);
    EXPECT_EQ(PF_String::CompareStrings(&none, &items[0]), -1);
}

TEST(PF_String, Searches)
{
    const PF_String s("abcabc");
    EXPECT_EQ(s.Find('b'), 1);
    EXPECT_EQ(s.ReverseFind('b'), 4);
    EXPECT_EQ(s.Find('z'), -1);
    EXPECT_EQ(s.Find("ca"), 2);
    EXPECT_EQ(s.ReverseFind("bc"), 4);
    EXPECT_EQ(s.Find(""), 0);
    EXPECT_EQ(s.ReverseFind(""), 6);
    EXPECT_EQ(s.Find(nullptr), -1);
    EXPECT_EQ(s.Find("abcabcabc"), -1);
    EXPECT_EQ(s.Count('c'), 2);
    EXPECT_TRUE(s.Contains("bca"));
    EXPECT_TRUE(s.BeginsWith("abc"));
    EXPECT_FALSE(s.BeginsWith("bc"));
    EXPECT_TRUE(s.EndsWith("bc"));
    EXPECT_TRUE(s.EndsWith(""));
    EXPECT_FALSE(s.EndsWith("ab"));
    EXPECT_TRUE(PF_String().EndsWith(""));
}

TEST(PF_String, Slicing)
{
    const PF_String path("a/b/c");
    EXPECT_EQ(path.LeftTo('/'), "a");
    EXPECT_EQ(path.LeftToLast('/'), "a/b");
    EXPECT_EQ(path.RightAfter('/'), "c");
    EXPECT_EQ(path.RightAfterFirst('/'), "b/c");
    const PF_String plain("abc");
    EXPECT_EQ(plain.LeftTo('/'), "");
    EXPECT_EQ(plain.LeftToLast('/'), "abc");
    EXPECT_EQ(plain.RightAfter('/'), "");
    EXPECT_EQ(plain.RightAfterFirst('/'), "");
    EXPECT_EQ(PF_String("/x").LeftTo('/'), "");

    EXPECT_EQ(plain.Left(0), "");
    EXPECT_EQ(plain.Right(-1), "");
    EXPECT_EQ(plain.Left(99), "abc");
    EXPECT_EQ(plain.Left(2), "ab");
    EXPECT_EQ(plain.Right(2), "bc");

    const PF_String abcd("abcd");
    EXPECT_EQ(abcd.Slice(1, -1), "bcd");
    EXPECT_EQ(abcd.Slice(-5, 2), "ab");
    EXPECT_EQ(abcd.Slice(0, 99), "abcd");
    EXPECT_EQ(abcd.Slice(1, 3), "bc");

    const PF_String fields("a,b,c");
    EXPECT_EQ(fields.Substring(0, ','), "a");
    EXPECT_EQ(fields.Substring(1, ','), "b");
    EXPECT_EQ(fields.Substring(2, ','), "c");
    EXPECT_EQ(fields.Substring(3, ','), "");
    EXPECT_EQ(fields.Substring(-1, ','), "");
    EXPECT_EQ(plain.Substring(0, ','), "abc");
    EXPECT_EQ(PF_String("a,,c").Substring(1, ','), "");
}

TEST(PF_String, EditingInPlace)
{
    PF_String s("0123456789");
    s.RemoveAt(8, 5);
    EXPECT_EQ(s, "01234567");
    EXPECT_EQ(s.Length(), 8);
    s.RemoveAt(-3, 2);
    EXPECT_EQ(s, "234567");
    s.RemoveAt(2, 0);
    s.InsertAt(99, '!');
    s.InsertAt(-4, '^');
    EXPECT_EQ(s, "^234567!");
    s.InsertStrAt(1, "ab");
    EXPECT_EQ(s, "^ab234567!");
    s.TruncateFromEnd(3);
    EXPECT_EQ(s, "^ab2345");
    s.TruncateFromEnd(-1);
    EXPECT_EQ(s, "^ab2345");
    s.TruncateFromEnd(100);
    EXPECT_TRUE(s.IsEmpty());
    s.RemoveAt(0, 1);
    EXPECT_TRUE(s.IsEmpty());
}

TEST(PF_String, ReplacementNeverRescansItsOutput)
{
    PF_String s("aaaa");
    s.ReplaceString("aa", "a");
    EXPECT_EQ(s, "aa");
    s.ReplaceString("", "x");
    EXPECT_EQ(s, "aa");
    s.ReplaceString("a", "aa");
    EXPECT_EQ(s, "aaaa");
    s = "one, two, three";
    s.ReplaceString(", ", "");
    EXPECT_EQ(s, "onetwothree");
    s.ReplaceChar('e', 'E');
    EXPECT_EQ(s, "onEtwothrEE");
}

TEST(PF_String, TrimmingAndCase)
{
    PF_String s(" \t\n x y \r\v\f");
    s.TrimLeft();
    EXPECT_EQ(s, "x y \r\v\f");
    s.TrimRight();
    EXPECT_EQ(s, "x y");
    s = " \t ";
    s.TrimLeft();
    EXPECT_TRUE(s.IsEmpty());
    s = "a b\tc\xa0";
    s.TrimAllWhitespace();
    EXPECT_EQ(s, "abc\xa0");  // bytes above 127 are never white space
    s = "banana";
    s.Trim('a');
    EXPECT_EQ(s, "bnn");
    s = "MiXed \xc3\x89";
    s.ToLower();
    EXPECT_EQ(s, "mixed \xc3\x89");
    s.ToUpper();
    EXPECT_EQ(s, "MIXED \xc3\x89");
    s = "aB1";
    s.ReverseCase();
    EXPECT_EQ(s, "Ab1");
}

TEST(PF_String, ConversionsToNumbers)
{
    EXPECT_EQ(PF_String(" 12abc").AsInt(), 12);
    EXPECT_EQ(PF_String("abc").AsInt(), 0);
    EXPECT_EQ(PF_String("99999999999").AsInt(), 2147483647);
    EXPECT_FLOAT_EQ(PF_String("2.5").AsFloat(), 2.5f);
    EXPECT_FLOAT_EQ(PF_String("2,5").AsFloat(), 2.0f);
    EXPECT_EQ(PF_String("x").AsFloat(), 0.0f);

    for (const char* text : {"TRUE", "True", "true"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(PF_String(text).AsBool());
        EXPECT_TRUE(PF_String(text).IsBool());
    }
    for (const char* text : {"1", "yes", "true "}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(PF_String(text).AsBool());
    }
    EXPECT_TRUE(PF_String("False").IsBool());
    EXPECT_FALSE(PF_String("0").IsBool());

    EXPECT_TRUE(PF_String("0123").IsInt());
    EXPECT_FALSE(PF_String("").IsInt());
    EXPECT_FALSE(PF_String("-1").IsInt());
    EXPECT_FALSE(PF_String("1 ").IsInt());

    EXPECT_TRUE(PF_String("1.5").IsReal());
    EXPECT_TRUE(PF_String(" 2").IsReal());
    EXPECT_FALSE(PF_String("1.5 ").IsReal());
    EXPECT_FALSE(PF_String("").IsReal());
    EXPECT_FALSE(PF_String("1,5").IsReal());

    EXPECT_EQ(PF_String("4096").AsPtr(), reinterpret_cast<void*>(4096));
    EXPECT_EQ(PF_String("none").AsPtr(), nullptr);
    PF_String freed("12");
    freed.Free();
    EXPECT_EQ(freed.AsPtr(), nullptr);
}

TEST(PF_String, FreeReleasesTheBufferAndTheStringStaysUsable)
{
    PF_String s("abc");
    s.Free();
    EXPECT_EQ(s.Length(), 0);
    EXPECT_EQ(s.Capacity(), 0);
    EXPECT_STREQ(s.Buffer(), "");
    s += "de";
    EXPECT_EQ(s, "de");
    s.Free();
    s = "fg";
    EXPECT_EQ(s, "fg");
}

TEST(PF_String, SizesBeyondThirtyTwoBitsAreRejected)
{
    PF_String s("keep");
    EXPECT_FALSE(s.Alloc(-1));
    EXPECT_FALSE(s.Realloc(2147483647));
    s.Append("x", static_cast<size_t>(1) << 32);  // would wrap to a 1-byte append in 32 bits
    EXPECT_EQ(s, "keep");
    EXPECT_EQ(s.Capacity(), 5);
}
