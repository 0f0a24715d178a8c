#include "pf_stringlist.h"

#include "pf_argumentlist.h"
#include "pf_string.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

std::vector<std::string> Texts(const PF_StringList& list)
{
    std::vector<std::string> texts;
    for (int i = 0; i < list.Count(); ++i)
        texts.emplace_back(list[i]);
    return texts;
}

PF_StringList ListOf(std::initializer_list<const char*> texts)
{
    PF_StringList list;
    for (const char* text : texts)
        list.Add(text);
    return list;
}

using Strings = std::vector<std::string>;

} // namespace

TEST(PF_StringList, IsAFrameworkObjectAndSoAreItsSubclasses)
{
    PF_StringList list;
    PF_ArgumentList arguments;
    EXPECT_STREQ(list.ClassName(), "PF_StringList");
    EXPECT_TRUE(list.IsSubClassOf("PF_StringList"));
    EXPECT_TRUE(list.IsSubClassOf("PF_Object"));
    EXPECT_STREQ(arguments.ClassName(), "PF_StringList");
    EXPECT_TRUE(arguments.IsSubClassOf("PF_StringList"));
}

TEST(PF_StringList, GrowsByDoublingWhenFull)
{
    PF_StringList list;
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Capacity(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(list.Add(std::to_string(i).c_str()), i);
    EXPECT_EQ(list.Capacity(), 4);
    EXPECT_EQ(list.Add("4"), 4);
    EXPECT_EQ(list.Capacity(), 8);
    EXPECT_EQ(Texts(list), (Strings{"0", "1", "2", "3", "4"}));
}

TEST(PF_StringList, SortedFlagFollowsEachOperation)
{
    PF_StringList list;
    EXPECT_TRUE(list.IsSorted());
    list.Add("b");
    EXPECT_TRUE(list.IsSorted());
    list.Add("c");  // in order, but two strings are never assumed sorted
    EXPECT_FALSE(list.IsSorted());
    list.Sort();
    EXPECT_TRUE(list.IsSorted());
    list.RemoveAt(0);
    EXPECT_TRUE(list.IsSorted());
    list.ReplaceAt(0, "z");
    EXPECT_TRUE(list.IsSorted());
    list.Clear();
    EXPECT_TRUE(list.IsSorted());

    PF_StringList unique;
    EXPECT_TRUE(unique.AddIfUnique("a"));
    EXPECT_FALSE(unique.IsSorted());
    PF_StringList copy(unique);
    EXPECT_FALSE(copy.IsSorted());
}

TEST(PF_StringList, NullTextAddsTheEmptyString)
{
    PF_StringList list;
    EXPECT_EQ(list.Add(nullptr), 0);
    EXPECT_STREQ(list[0], "");
    EXPECT_TRUE(list.Contains(""));
    EXPECT_TRUE(list.Contains(nullptr));
}

TEST(PF_StringList, InsertsBeforeAnIndexInsideTheListElseAppends)
{
    const struct {
        const char* name;
        Strings before;
        int index;
        int result;
        Strings after;
    } cases[] = {
        {"empty list appends", {}, 0, 0, {"x"}},
        {"at the front", {"a", "b"}, 0, 0, {"x", "a", "b"}},
        {"in the middle", {"a", "b"}, 1, 1, {"a", "x", "b"}},
        {"at the count appends", {"a", "b"}, 2, 2, {"a", "b", "x"}},
        {"negative appends", {"a", "b"}, -1, 2, {"a", "b", "x"}},
        {"into a full list", {"a", "b", "c", "d"}, 1, 1, {"a", "x", "b", "c", "d"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PF_StringList list;
        for (const auto& text : c.before)
            list.Add(text.c_str());
        EXPECT_EQ(list.Add("x", c.index), c.result);
        EXPECT_EQ(Texts(list), c.after);
    }
}

TEST(PF_StringList, AddsTextsThatLieInsideTheListItself)
{
    PF_StringList list = ListOf({"alpha", "a much longer second string that needs its own buffer", "c", "d"});
    list.Add(list[1], 0);  // inserting moves the strings the text came from
    list.Add(list[0]);     // full: the slots move to a new array
    list.ReplaceAt(2, list[0] + 2);
    EXPECT_EQ(Texts(list), (Strings{"a much longer second string that needs its own buffer", "alpha",
                                    "much longer second string that needs its own buffer", "c", "d",
                                    "a much longer second string that needs its own buffer"}));
}

TEST(PF_StringList, AddIfUniqueLeavesTheListAloneWhenPresent)
{
    PF_StringList list = ListOf({"b", "a"});
    EXPECT_FALSE(list.AddIfUnique("a"));
    EXPECT_EQ(Texts(list), (Strings{"b", "a"}));
    EXPECT_TRUE(list.AddIfUnique("c"));
    EXPECT_EQ(Texts(list), (Strings{"b", "a", "c"}));
}

TEST(PF_StringList, AddingAListGrowsOnceThenAppends)
{
    PF_StringList list = ListOf({"a", "b"});
    const PF_StringList other = ListOf({"c", "d", "e"});
    list.Add(other);
    EXPECT_EQ(list.Capacity(), 11);
    EXPECT_EQ(Texts(list), (Strings{"a", "b", "c", "d", "e"}));
    EXPECT_FALSE(list.IsSorted());

    list.Add(list);
    EXPECT_EQ(Texts(list), (Strings{"a", "b", "c", "d", "e", "a", "b", "c", "d", "e"}));

    PF_StringList one;
    one.Add(PF_StringList(ListOf({"x"})));
    EXPECT_TRUE(one.IsSorted());
}

TEST(PF_StringList, RemovesSingleStringsAndRanges)
{
    PF_StringList list = ListOf({"a", "b", "c", "d", "e"});
    list.RemoveAt(1);
    EXPECT_EQ(Texts(list), (Strings{"a", "c", "d", "e"}));
    list.RemoveAt(-1);
    list.RemoveAt(4);
    EXPECT_EQ(Texts(list), (Strings{"a", "c", "d", "e"}));
    list.RemoveRange(1, 2);
    EXPECT_EQ(Texts(list), (Strings{"a", "e"}));
    list.RemoveRange(1, 5);  // only the part inside the list goes
    EXPECT_EQ(Texts(list), (Strings{"a"}));
    list.ReplaceAt(3, "ignored");
    EXPECT_EQ(Texts(list), (Strings{"a"}));
    EXPECT_STREQ(list[1], "");
}

TEST(PF_StringList, ClearKeepsTheSlots)
{
    PF_StringList list = ListOf({"a", "b", "c", "d", "e"});
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Capacity(), 8);
    EXPECT_EQ(list.Add("f"), 0);
    EXPECT_EQ(Texts(list), (Strings{"f"}));
}

TEST(PF_StringList, SortsInByteOrderAndRemovesDuplicates)
{
    PF_StringList list = ListOf({"b", "a", "b", "a"});
    list.SortAndRemoveDuplicates();
    EXPECT_EQ(Texts(list), (Strings{"a", "b"}));
    EXPECT_TRUE(list.IsSorted());

    PF_StringList bytes = ListOf({"\xc3\xa9t\xc3\xa9", "Zebra", "apple", "", "Apple", "zoo"});
    bytes.Sort();
    EXPECT_EQ(Texts(bytes), (Strings{"", "Apple", "Zebra", "apple", "zoo", "\xc3\xa9t\xc3\xa9"}));

    PF_StringList many = ListOf({"c", "c", "c", "a", "b", "a", "c"});
    many.SortAndRemoveDuplicates();
    EXPECT_EQ(Texts(many), (Strings{"a", "b", "c"}));
}

TEST(PF_StringList, BisectionFindsEveryStringOfASortedList)
{
    for (int n = 0; n <= 33; ++n) {
        SCOPED_TRACE(n);
        PF_StringList list;
        char text[16];
        for (int i = 0; i < n; ++i) {
            std::snprintf(text, sizeof text, "k%03d", 2 * i + 1);
            list.Add(text);
        }
        list.Sort();
        for (int i = 0; i < n; ++i) {
            std::snprintf(text, sizeof text, "k%03d", 2 * i + 1);
            EXPECT_EQ(list.IndexOf(text), i);
            EXPECT_EQ(list.Find(text, 0, n - 1), i);
        }
        for (int i = 0; i <= n; ++i) {
            std::snprintf(text, sizeof text, "k%03d", 2 * i);  // between, before and after
            EXPECT_EQ(list.IndexOf(text), -1);
        }
    }
}

TEST(PF_StringList, UnsortedListsAreScanned)
{
    PF_StringList list = ListOf({"pear", "apple", "fig", "apple"});
    EXPECT_EQ(list.IndexOf("apple"), 1);
    EXPECT_EQ(list.IndexOf("fig"), 2);
    EXPECT_EQ(list.IndexOf("kiwi"), -1);

    PF_StringList one = ListOf({"only"});
    EXPECT_TRUE(one.Contains("only"));
    PF_StringList unsortedOne;
    unsortedOne.AddIfUnique("only");
    EXPECT_TRUE(unsortedOne.Contains("only"));
}

TEST(PF_StringList, FindStaysInsideTheList)
{
    PF_StringList list = ListOf({"a", "b", "c"});
    list.Sort();
    EXPECT_EQ(list.Find("c", -5, 100), 2);
    EXPECT_EQ(list.Find("a", 2, 1), -1);
}

TEST(PF_StringList, CopiesAndAssignmentsAreIndependent)
{
    PF_StringList source = ListOf({"a", "b", "c", "d", "e"});
    PF_StringList copy(source);
    EXPECT_EQ(copy.Capacity(), 8);
    EXPECT_EQ(Texts(copy), Texts(source));
    EXPECT_FALSE(copy.IsSorted());

    PF_StringList assigned = ListOf({"x"});
    assigned = source;
    EXPECT_EQ(assigned.Capacity(), 8);
    assigned = assigned;
    source.ReplaceAt(0, "changed");
    EXPECT_EQ(Texts(copy), (Strings{"a", "b", "c", "d", "e"}));
    EXPECT_EQ(Texts(assigned), (Strings{"a", "b", "c", "d", "e"}));
}

TEST(PF_StringList, ExpandListKeepsTheStrings)
{
    PF_StringList list = ListOf({"a", "b", "c"});
    EXPECT_TRUE(list.ExpandList(100));
    EXPECT_EQ(list.Capacity(), 100);
    EXPECT_TRUE(list.ExpandList(3));
    EXPECT_EQ(list.Capacity(), 3);
    EXPECT_FALSE(list.ExpandList(2));
    EXPECT_EQ(Texts(list), (Strings{"a", "b", "c"}));
    EXPECT_EQ(list.Add("d"), 3);
    EXPECT_EQ(list.Capacity(), 6);

    PF_StringList empty;
    EXPECT_TRUE(empty.ExpandList(0));
    EXPECT_EQ(empty.Add("a"), 0);  // a list without slots can still grow
    EXPECT_EQ(Texts(empty), (Strings{"a"}));
}

TEST(PF_StringList, DescriptionListsTheStringsOnePerLine)
{
    PF_StringList list;
    char header[64];
    std::snprintf(header, sizeof header, "PF_StringList (%p) {", static_cast<void*>(&list));
    EXPECT_EQ(std::string(list.Description()), std::string(header) + "\n\n}");
    list.Add("a");
    list.Add("b");
    EXPECT_EQ(std::string(list.Description()), std::string(header) + "\n[ \"a\" ],\n[ \"b\" ]\n}");
}

TEST(PF_StringList, SplitsAtEverySeparator)
{
    const struct {
        const char* text;
        const char* separator;
        Strings pieces;
    } cases[] = {
        {"a,b", ",", {"a", "b"}},
        {",a", ",", {"", "a"}},
        {"a,,b", ",", {"a", "", "b"}},
        {"a,", ",", {"a", ""}},
        {",", ",", {"", ""}},
        {"", ",", {""}},
        {"abc", "", {"abc"}},
        {"abc", nullptr, {"abc"}},
        {"ab", "abc", {"ab"}},
        {"one::two:three::", "::", {"one", "two:three", ""}},
        {"aaa", "aa", {"", "a"}},
        {"x, y, z", ", ", {"x", "y", "z"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " by " + (c.separator ? c.separator : "null"));
        const std::unique_ptr<PF_StringList> pieces = PF_String(c.text).ComponentsSeparatedByString(c.separator);
        EXPECT_EQ(Texts(*pieces), c.pieces);
    }
}

TEST(PF_StringList, SplitKeepsZeroBytes)
{
    PF_String text;
    text.Set("a\0b|c", 5);
    const std::unique_ptr<PF_StringList> pieces = text.ComponentsSeparatedByString("|");
    ASSERT_EQ(pieces->Count(), 2);
    EXPECT_EQ(std::string((*pieces)[0], 3), std::string("a\0b", 3));
    EXPECT_STREQ((*pieces)[1], "c");
}

TEST(PF_StringList, JoinsWithTheSeparatorBetweenNeighbours)
{
    const struct {
        Strings strings;
        const char* separator;
        const char* joined;
    } cases[] = {
        {{}, ",", ""},
        {{"a"}, ",", "a"},
        {{"a", "b", "c"}, ", ", "a, b, c"},
        {{"a", "", "c"}, ",", "a,,c"},
        {{"a", "b"}, nullptr, "ab"},
        {{"a", "b"}, "", "ab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.joined);
        PF_StringList list;
        for (const auto& s : c.strings)
            list.Add(s.c_str());
        const std::unique_ptr<PF_String> joined(PF_String::JoinComponentsWithString(list, c.separator));
        ASSERT_NE(joined, nullptr);
        EXPECT_STREQ(joined->Buffer(), c.joined);
    }
}

TEST(PF_StringList, SplitThenJoinGivesTheTextBack)
{
    for (const char* text : {"", ";", "a;b", ";;x;;", "no separator"}) {
        SCOPED_TRACE(text);
        const std::unique_ptr<PF_StringList> pieces = PF_String(text).ComponentsSeparatedByString(";");
        const std::unique_ptr<PF_String> joined = PF_String::JoinComponentsWithString(*pieces, ";");
        EXPECT_STREQ(joined->Buffer(), text);
    }
}
