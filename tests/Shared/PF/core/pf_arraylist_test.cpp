#include "pf_arraylist.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Items are small integers disguised as pointers.
void* Item(long value)
{
    return reinterpret_cast<void*>(value);
}

long Value(void* item)
{
    return reinterpret_cast<long>(item);
}

int CompareValues(const void* a, const void* b)
{
    const long x = Value(*static_cast<void* const*>(a));
    const long y = Value(*static_cast<void* const*>(b));
    return x < y ? -1 : (x > y ? 1 : 0);
}

int CompareDescending(const void* a, const void* b, void* context)
{
    ++*static_cast<int*>(context);
    return CompareValues(b, a);
}

std::vector<long> Values(const PF_ArrayList& list)
{
    std::vector<long> values;
    for (int i = 0; i < list.Count(); ++i)
        values.push_back(Value(list.ItemAt(i)));
    return values;
}

PF_ArrayList ListOf(std::initializer_list<long> values)
{
    PF_ArrayList list;
    for (long v : values)
        list.Add(Item(v));
    return list;
}

} // namespace

TEST(PF_ArrayList, NewListAndDoubling)
{
    PF_ArrayList list;
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Capacity(), 4);
    EXPECT_TRUE(list.IsSorted());
    EXPECT_EQ(list.Top(), 0);
    for (long v = 1; v <= 4; ++v)
        EXPECT_EQ(list.Add(Item(v)), v - 1);
    EXPECT_EQ(list.Capacity(), 4);
    list.Add(Item(5));
    EXPECT_EQ(list.Capacity(), 8);
    EXPECT_EQ(Values(list), (std::vector<long>{1, 2, 3, 4, 5}));
    EXPECT_FALSE(list.IsSorted());
    EXPECT_EQ(list.ItemAt(-1), nullptr);
    EXPECT_EQ(list.ItemAt(5), nullptr);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Capacity(), 8);
    EXPECT_TRUE(list.IsSorted());
}

TEST(PF_ArrayList, AddAtIndexInsertsOrAppends)
{
    PF_ArrayList list = ListOf({1, 2});
    EXPECT_EQ(list.Add(Item(3), list.Count()), 2);
    EXPECT_EQ(list.Add(Item(4), -1), 3);
    EXPECT_EQ(list.Add(Item(0), 0), 0);
    EXPECT_EQ(list.Add(Item(9), 2), 2);
    EXPECT_EQ(Values(list), (std::vector<long>{0, 1, 9, 2, 3, 4}));
    PF_ArrayList single;
    single.Add(Item(7), 0);
    EXPECT_TRUE(single.IsSorted());
}

TEST(PF_ArrayList, InsertItemsAtGrowsOnceToWhatIsNeeded)
{
    PF_ArrayList list = ListOf({100});
    PF_ArrayList other;
    for (long v = 0; v < 10; ++v)
        other.Add(Item(v));
    list.InsertItemsAt(0, other);
    EXPECT_EQ(list.Capacity(), 11);
    EXPECT_EQ(list.Count(), 11);
    EXPECT_EQ(Value(list.ItemAt(0)), 0);
    EXPECT_EQ(Value(list.ItemAt(10)), 100);

    PF_ArrayList stack = ListOf({1, 2});
    PF_ArrayList two = ListOf({8, 9});
    stack.InsertItemsAt(0, two);
    EXPECT_EQ(stack.Top(), 2);
    EXPECT_EQ(Values(stack), (std::vector<long>{8, 9, 1, 2}));
    stack.InsertItemsAt(99, two);
    EXPECT_EQ(Values(stack), (std::vector<long>{8, 9, 1, 2, 8, 9}));
    stack.InsertItemsAt(1, stack);
    EXPECT_EQ(Values(stack), (std::vector<long>{8, 8, 9, 1, 2, 8, 9, 9, 1, 2, 8, 9}));
}

TEST(PF_ArrayList, FindSortsAnUnsortedListThenBisects)
{
    PF_ArrayList list = ListOf({5, 3, 9, 1});
    EXPECT_EQ(list.Find(Item(3), 0, list.Count() - 1, nullptr), -1);
    EXPECT_EQ(Values(list), (std::vector<long>{5, 3, 9, 1}));
    EXPECT_EQ(list.Find(Item(5), 0, list.Count() - 1, CompareValues), 2);
    EXPECT_EQ(Values(list), (std::vector<long>{1, 3, 5, 9}));
    EXPECT_TRUE(list.IsSorted());
    EXPECT_EQ(list.Find(Item(4), 0, list.Count() - 1, CompareValues), -1);
    EXPECT_EQ(list.Find(Item(9), 0, 2, CompareValues), -1);
    PF_ArrayList empty;
    EXPECT_EQ(empty.Find(Item(1), 0, -1, CompareValues), -1);
}

TEST(PF_ArrayList, SortedAddsAndUniqueness)
{
    PF_ArrayList list;
    list.Add(Item(4), CompareValues);
    list.Add(Item(2), CompareValues);
    list.Add(Item(3), CompareValues);
    EXPECT_EQ(Values(list), (std::vector<long>{2, 3, 4}));
    EXPECT_TRUE(list.IsSorted());
    EXPECT_FALSE(list.AddIfUnique(Item(3), CompareValues, true));
    EXPECT_TRUE(list.AddIfUnique(Item(1), CompareValues, true));
    EXPECT_EQ(Values(list), (std::vector<long>{1, 2, 3, 4}));
    EXPECT_TRUE(list.AddIfUnique(Item(1), nullptr, true));
    EXPECT_EQ(list.Count(), 5);
    list.AddIfUnique(Item(4));
    list.AddIfUnique(Item(6));
    EXPECT_EQ(Values(list), (std::vector<long>{1, 2, 3, 4, 1, 6}));
}

TEST(PF_ArrayList, RemovalsAndTheirResults)
{
    PF_ArrayList list = ListOf({1, 2, 3, 2});
    EXPECT_EQ(list.Remove(Item(2), nullptr), 1);
    EXPECT_EQ(Values(list), (std::vector<long>{1, 3, 2}));
    EXPECT_EQ(list.Remove(Item(7), nullptr), 3);
    EXPECT_EQ(list.Remove(Item(7), CompareValues), -1);
    EXPECT_EQ(list.Remove(Item(3), CompareValues), 2);
    EXPECT_EQ(Values(list), (std::vector<long>{1, 2}));
    EXPECT_EQ(Value(list.RemoveAt(0)), 1);
    EXPECT_EQ(list.RemoveAt(5), nullptr);

    PF_ArrayList many = ListOf({1, 2, 3, 4, 2});
    PF_ArrayList gone = ListOf({2, 4, 8});
    many.RemoveItems(gone, nullptr);
    EXPECT_EQ(Values(many), (std::vector<long>{1, 3, 2}));
    many.RemoveItems(many, nullptr);
    EXPECT_EQ(many.Count(), 0);
}

TEST(PF_ArrayList, StackTopFollowsPushesAndRemovals)
{
    PF_ArrayList list;
    list.Push(Item(1));
    EXPECT_EQ(list.Top(), 0);
    list.Push(Item(2));
    EXPECT_EQ(list.Top(), 1);
    list.Push(Item(3));
    EXPECT_EQ(list.Top(), 2);
    list.RemoveAt(0);
    EXPECT_EQ(list.Top(), 1);
    EXPECT_EQ(Value(list.ItemAt(list.Top())), 3);

    PF_ArrayList other = ListOf({1, 2, 3});
    other.Push(Item(4));  // top 1
    other.Add(Item(5));
    other.RemoveAt(0);
    EXPECT_EQ(other.Top(), 0);
    other.Push(Item(6));  // top 1
    other.RemoveAt(2);
    EXPECT_EQ(other.Top(), 1);
}

TEST(PF_ArrayList, MoveShiftsTheItemsBetween)
{
    PF_ArrayList list = ListOf({1, 2, 3, 4});
    list.Move(0, 3);
    EXPECT_EQ(Values(list), (std::vector<long>{2, 3, 4, 1}));
    list.Move(3, 0);
    EXPECT_EQ(Values(list), (std::vector<long>{1, 2, 3, 4}));
    EXPECT_FALSE(list.IsSorted());
    list.Move(3, 0);
    EXPECT_EQ(Values(list), (std::vector<long>{4, 1, 2, 3}));
}

TEST(PF_ArrayList, AssignmentCopiesItemsAndFlags)
{
    PF_ArrayList source = ListOf({1, 2, 3, 4, 5, 6, 7, 8, 9});
    source.Push(Item(10));  // top 1
    source.Move(0, 1);
    PF_ArrayList copy;
    copy = source;
    EXPECT_EQ(Values(copy), Values(source));
    EXPECT_EQ(copy.Top(), 1);
    EXPECT_FALSE(copy.IsSorted());
    EXPECT_EQ(copy.Capacity(), 16);
    copy = copy;
    EXPECT_EQ(copy.Count(), 10);
}

TEST(PF_ArrayList, SortWithContextPassesTheContext)
{
    PF_ArrayList list = ListOf({2, 7, 1, 5});
    int calls = 0;
    list.SortWithContext(CompareDescending, &calls);
    EXPECT_EQ(Values(list), (std::vector<long>{7, 5, 2, 1}));
    EXPECT_GT(calls, 0);
    EXPECT_TRUE(list.IsSorted());
}

TEST(PF_ArrayList, DescriptionListsTheItems)
{
    PF_ArrayList list = ListOf({0x10, 0x20});
    const std::string description = list.Description();
    EXPECT_EQ(description.rfind("PF_ArrayList (", 0), 0u);
    EXPECT_NE(description.find(") {\n[ 0x10 ],\n[ 0x20 ]\n}"), std::string::npos);
    EXPECT_TRUE(list.IsSubClassOf("PF_ArrayList"));
    EXPECT_FALSE(list.IsSubClassOf("PF_String"));
}
