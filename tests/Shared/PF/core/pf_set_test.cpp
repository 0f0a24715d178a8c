/*
 * Checks a sorted set that holds pointers to objects and compares them with a function given at
 * construction. Add, Contains, IndexOf and Remove go by that function, so two objects with the
 * same text count as one member. The set does not own its items, so each test keeps them alive
 * elsewhere, and a change to an item's key has to be followed by Resort.
 */
#include "pf_set.h"

#include "pf_string.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Walks the set by index, so the result shows its order as well as its members. The cast requires
// that the set holds only PF_String objects.
std::vector<std::string> Texts(const PF_Set& set)
{
    std::vector<std::string> texts;
    for (int i = 0; i < set.Count(); ++i)
        texts.emplace_back(static_cast<PF_String*>(set.ItemAt(i))->Buffer());
    return texts;
}

} // namespace

TEST(PF_Set, IsAFrameworkObject)
{
    PF_Set set(PF_String::CompareStrings);
    EXPECT_STREQ(set.ClassName(), "PF_Set");
    EXPECT_TRUE(set.IsSubClassOf("PF_Set"));
    EXPECT_TRUE(set.IsSubClassOf("PF_Object"));
    EXPECT_EQ(set.Compare(), &PF_String::CompareStrings);
}

TEST(PF_Set, KeepsEqualStringsOnceSortedAndFindsEach)
{
    // Owns the strings and is declared before the set, so it outlives the pointers stored there.
    std::vector<std::unique_ptr<PF_String>> strings;
    for (const char* text : {"pear", "apple", "fig", "apple", "kiwi", "pear", "banana"})
        strings.push_back(std::make_unique<PF_String>(text));

    PF_Set set(PF_String::CompareStrings);
    std::vector<bool> added;
    for (auto& s : strings)
        added.push_back(set.Add(s.get()));
    // The second "apple" and the second "pear" are refused.
    EXPECT_EQ(added, (std::vector<bool>{true, true, true, false, true, false, true}));
    EXPECT_EQ(Texts(set), (std::vector<std::string>{"apple", "banana", "fig", "kiwi", "pear"}));

    // A different object with an equal text is a member too.
    for (const char* text : {"apple", "banana", "fig", "kiwi", "pear"}) {
        SCOPED_TRACE(text);
        PF_String probe(text);
        EXPECT_TRUE(set.Contains(&probe));
        EXPECT_EQ(Texts(set)[static_cast<size_t>(set.IndexOf(&probe))], text);
    }
    PF_String missing("cherry");
    EXPECT_FALSE(set.Contains(&missing));
    EXPECT_EQ(set.IndexOf(&missing), -1);
}

TEST(PF_Set, RemovesByEqualityAndNeverOwnsItsItems)
{
    PF_String a("a"), b("b"), c("c");
    {
        PF_Set set(PF_String::CompareStrings);
        set.Add(&c);
        set.Add(&a);
        set.Add(&b);
        // A separate object with the same text, so the removal has to go by comparison and not by
        // address.
        PF_String probe("b");
        EXPECT_TRUE(set.Remove(&probe));
        EXPECT_FALSE(set.Remove(&probe));
        EXPECT_EQ(Texts(set), (std::vector<std::string>{"a", "c"}));
    }
    // The set is gone; its items are still alive.
    EXPECT_STREQ(a.Buffer(), "a");
    EXPECT_STREQ(c.Buffer(), "c");
}

TEST(PF_Set, ResortsAfterKeysChange)
{
    PF_String a("a"), b("b"), c("c");
    PF_Set set(PF_String::CompareStrings);
    set.Add(&a);
    set.Add(&b);
    set.Add(&c);
    // Changing an item in place leaves the order at z, b, c until Resort runs.
    a = "z";
    set.Resort();
    EXPECT_EQ(Texts(set), (std::vector<std::string>{"b", "c", "z"}));
    PF_String probe("z");
    EXPECT_EQ(set.IndexOf(&probe), 2);
}
