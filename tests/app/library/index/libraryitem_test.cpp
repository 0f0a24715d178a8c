/*
 * Exercises the library's tree entries: copying by assignment, sorting, time limits and type
 * names, and then the rule for thumbnails. The copy tests build small trees in memory, hand each
 * child over with AddChild, assign one entry to another and walk ChildList and fParent to see that
 * both directions of the tree agree. The thumbnail test needs real files, so it works in a
 * ScratchFolder that is deleted when the test ends.
 */
#include "libraryitem.h"
#include "librarytestsupport.h"
#include "pf_path.h"
#include "zavolibrary.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace {

// Only the path and type are set; the caller owns the entry until it is moved into AddChild.
std::unique_ptr<LibraryItem> Item(const char* path, int type)
{
    auto item = std::make_unique<LibraryItem>();
    item->fPath = path;
    item->fType = type;
    return item;
}

}  // namespace

TEST(LibraryItem, CopiesAreDeepAndKeepTheTopParent)
{
    LibraryItem parent;
    auto source = Item("/lib/a", LibraryItem::LIBITEM_FOLDER);
    source->fParent = &parent;
    source->fDocUUID = "uuid";
    source->fModTime = 77;
    auto child = Item("/lib/a/b", LibraryItem::LIBITEM_FOLDER);
    child->AddChild(Item("/lib/a/b/c.zavo", LibraryItem::LIBITEM_COMPRESSED_DOCUMENT));
    source->AddChild(std::move(child));

    LibraryItem copy;
    // This old child must go: the size of 1 checked below shows that assignment replaces the list
    // instead of appending to it.
    copy.AddChild(Item("/old", LibraryItem::LIBITEM_IMAGE));
    copy = *source;
    EXPECT_EQ(copy.fParent, &parent);
    EXPECT_EQ(copy.fModTime, 77u);
    // The modification time travels with the copy, but the document UUID does not, although the
    // source has one.
    EXPECT_TRUE(copy.fDocUUID.IsEmpty());
    ASSERT_NE(copy.ChildList(), nullptr);
    ASSERT_EQ(copy.ChildList()->size(), 1u);
    LibraryItem* level1 = (*copy.ChildList())[0].get();
    // A different address shows that the child was cloned. The parent checks that follow make sure
    // both levels of the clone point into the copy and not back into the source.
    EXPECT_NE(level1, (*source->ChildList())[0].get());
    EXPECT_EQ(level1->fParent, &copy);
    ASSERT_EQ(level1->ChildList()->size(), 1u);
    EXPECT_EQ((*level1->ChildList())[0]->fParent, level1);
    EXPECT_STREQ((*level1->ChildList())[0]->fPath.Buffer(), "/lib/a/b/c.zavo");

    copy = copy;
    EXPECT_EQ(copy.ChildList()->size(), 1u) << "copying onto itself changes nothing";
    // An entry that was never given a child has a null list, not an empty one, and assigning it
    // brings the target back to null.
    LibraryItem unlisted;
    copy = unlisted;
    EXPECT_EQ(copy.ChildList(), nullptr);
}

// One of an entry's own children copied over it: the copy is read before the
// entry's old children, the child among them, are destroyed.
TEST(LibraryItem, TakesTheCopyOfAnEntryFromItsOwnTree)
{
    LibraryItem folder;
    folder.fPath = "/lib/a";
    auto inner = Item("/lib/a/b", LibraryItem::LIBITEM_FOLDER);
    inner->AddChild(Item("/lib/a/b/c.zavo", LibraryItem::LIBITEM_COMPRESSED_DOCUMENT));
    folder.AddChild(std::move(inner));

    folder = *(*folder.ChildList())[0];
    EXPECT_STREQ(folder.fPath.Buffer(), "/lib/a/b");
    ASSERT_NE(folder.ChildList(), nullptr);
    ASSERT_EQ(folder.ChildList()->size(), 1u);
    EXPECT_STREQ((*folder.ChildList())[0]->fPath.Buffer(), "/lib/a/b/c.zavo");
    // c.zavo moves up a level here: its parent must be the folder itself, since the /lib/a/b entry
    // that held it went with the old list.
    EXPECT_EQ((*folder.ChildList())[0]->fParent, &folder);
}

// Taken from a child or a grandchild, an entry stays where it was in the tree:
// the source's parent is the entry itself or a child the copy destroys.
TEST(LibraryItem, KeepsItsParentWhenCopiedFromBelow)
{
    for (const int depth : {1, 2}) {
        SCOPED_TRACE(depth);
        LibraryItem top;
        auto folder = Item("/lib/a", LibraryItem::LIBITEM_FOLDER);
        auto inner = Item("/lib/a/b", LibraryItem::LIBITEM_FOLDER);
        inner->AddChild(Item("/lib/a/b/c", LibraryItem::LIBITEM_FOLDER));
        folder->AddChild(std::move(inner));
        top.AddChild(std::move(folder));
        LibraryItem& entry = *(*top.ChildList())[0];
        LibraryItem* source = (*entry.ChildList())[0].get();
        if (depth == 2)
            source = (*source->ChildList())[0].get();

        entry = *source;
        EXPECT_EQ(entry.fParent, &top);
        EXPECT_STREQ(entry.fPath.Buffer(), depth == 1 ? "/lib/a/b" : "/lib/a/b/c");
    }
}

TEST(LibraryItem, ComparesSlotsNullFirstThenByPath)
{
    auto a = Item("/a", 2);
    auto b = Item("/b", 2);
    // The comparator receives addresses of slots, as qsort passes them. The two null slots are
    // separate elements, so a result of 0 comes from their contents and not from equal addresses.
    const LibraryItem* slots[] = {nullptr, a.get(), b.get(), nullptr};
    EXPECT_EQ(LibraryItem::LibraryItemPathCompareProc(&slots[0], &slots[3]), 0);
    EXPECT_EQ(LibraryItem::LibraryItemPathCompareProc(&slots[0], &slots[1]), -1);
    EXPECT_EQ(LibraryItem::LibraryItemPathCompareProc(&slots[1], &slots[0]), 1);
    EXPECT_EQ(LibraryItem::LibraryItemPathCompareProc(&slots[1], &slots[2]), -1);
    EXPECT_EQ(LibraryItem::LibraryItemPathCompareProc(&slots[2], &slots[1]), 1);
    EXPECT_EQ(LibraryItem::LibraryItemPathCompareProc(&slots[1], &slots[1]), 0);
}

// A time the entry cannot hold shows no date rather than one wrapped round to 1901.
TEST(LibraryItem, KeepsOnlyFileTimesItsFieldsHold)
{
    // The modification time holds 1 to 4294967295 and the creation time 1 to 2147483647; anything
    // outside gives 0. So 2147483648 is kept as a modification time while the creation time
    // becomes 0.
    const struct {
        int64_t seconds;
        uint32_t modified;
        int32_t created;
    } cases[] = {
        {INT64_MIN, 0, 0},
        {-1, 0, 0},
        {0, 0, 0},
        {1, 1, 1},
        {INT32_MAX, INT32_MAX, INT32_MAX},
        {int64_t(INT32_MAX) + 1, uint32_t(INT32_MAX) + 1, 0},
        {UINT32_MAX, UINT32_MAX, 0},
        {int64_t(UINT32_MAX) + 1, 0, 0},
        {INT64_MAX, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(LibraryItem::ModTimeOf(c.seconds), c.modified);
        EXPECT_EQ(LibraryItem::CreationTimeOf(c.seconds), c.created);
    }
}

TEST(LibraryItem, NamesItsClassAndDescribesItself)
{
    LibraryItem item;
    EXPECT_STREQ(item.ClassName(), "LibraryItem");
    EXPECT_TRUE(item.IsSubClassOf("LibraryItem"));
    EXPECT_TRUE(item.IsSubClassOf("PF_Object"));
    EXPECT_FALSE(item.IsSubClassOf("PF_Path"));
    EXPECT_FALSE(item.IsSubClassOf(nullptr));
    char expected[64];
    std::snprintf(expected, sizeof expected, "LibraryItem (%p) \"\"", static_cast<void*>(&item));
    EXPECT_STREQ(item.Description(), expected);
}

TEST(ZavoLibrary, KnowsThumbnailsOfNeighbours)
{
    ScratchFolder scratch;
    WriteFile(scratch / "Logo.png");
    WriteFile(scratch / "Logo.zavo");
    WriteFile(scratch / "Walk.png");
    WriteFile(scratch / "Walk.jpg");
    WriteFile(scratch / "Clip.png");
    MakeFolder(scratch / "Clip.mov");
    WriteFile(scratch / "Sky.png");
    WriteFile(scratch / "Pipe.png");
    // A FIFO has the right name but is not a regular file, and neither is the folder Clip.mov, so
    // neither makes its picture a thumbnail. Without the FIFO this case would merely repeat
    // Sky.png, which has no neighbour.
    ASSERT_EQ(mkfifo((scratch / "Pipe.zavo").c_str(), 0600), 0);
    struct Case {
        const char* name;
        bool thumbnail;
    };
    for (const Case& c : {Case {"Logo.png", true}, Case {"Walk.png", true}, Case {"Clip.png", false},
                          Case {"Sky.png", false}, Case {"Pipe.png", false}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ZavoLibrary::IsLibraryThumbnailImage(PF_Path((scratch / c.name).c_str())), c.thumbnail);
    }
    EXPECT_TRUE(ZavoLibrary::IsThumbnail(PF_Path((scratch / "Logo.zavo").c_str()), ".png"));
}
