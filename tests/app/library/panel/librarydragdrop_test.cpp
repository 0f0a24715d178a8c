// Dragging library entries out of the panel's tables and dropping onto them:
// what a drag carries, its picture, which drops are looked at, that none moves
// anything, and that the document window takes the dragged files.
#include "librarypaneltest.h"

#include "assetmodifiedcontrol.h"
#include "librarythumbnailloader.h"
#include "meshlayer.h"
#include "opendocumentstate.h"

#include "mainlayer.h"
#include "pf_colorops.h"
#include "pf_contentview_qt.h"
#include "pf_dragdata.h"
#include "pf_dragiteminfo.h"
#include "pf_imageio.h"
#include "pf_imageops.h"
#include "pf_staticpicture.h"
#include "pf_tablecolumn.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavownd.h"
#include "zavoview.h"
#include "pf_matrix.h"

#include <utime.h>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

#include <atomic>
#include <ctime>
#include <mutex>

namespace fs = std::filesystem;

namespace {

// Writes a 40 by 40 picture of one colour, so that the centre pixel is enough to recognise it
// later. A failed ASSERT leaves this helper only and not the test that called it, though the test
// is still marked as failed.
void SavePicture(const std::string& path, rgb_color color)
{
    fs::create_directories(fs::path(path).parent_path());
    PF_BaseImage picture;
    ASSERT_EQ(picture.Initialize(40, 40, 32), 0);
    PF_ImageOps::Clear(&picture, color);
    ASSERT_EQ(PF_ImageIo::SaveImage(path.c_str(), &picture), 0);
}

// The a, r, g, b bytes at the centre of an image.
std::vector<int> Centre(const PF_image& image)
{
    // An image without pixels gives an empty list, which the tests use as their sign for "no
    // picture".
    if (!image.fPixels)
        return {};
    // Whole rows down to the middle, then four bytes for each pixel across. For a 64 by 64 image
    // with rows of 256 bytes that is 256 * 32 + 32 * 4 = 8320. The casts make the multiplication
    // in a pointer-sized type instead of int.
    const uint8_t* p = image.fPixels + static_cast<ptrdiff_t>(image.fRowBytes) * (image.fHeight / 2) +
                       static_cast<ptrdiff_t>(image.fWidth / 2) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// Puts the alpha byte first, in the order Centre reads, so the two lists can be compared directly.
std::vector<int> Opaque(rgb_color color)
{
    return {255, color.r, color.g, color.b};
}

// The paths a drag record carries, with the byte count of each.
std::vector<std::pair<std::string, int64_t>> Carried(const PF_DragData& data)
{
    std::vector<std::pair<std::string, int64_t>> paths;
    // The first descriptor is part of the record itself and the others hang from it as a linked
    // list. An empty record therefore still has one descriptor, which is skipped because it has no
    // data.
    for (const PFDataDescriptor* item = &data.fFirst; item; item = item->fNext) {
        if (item->fData)
            paths.emplace_back(static_cast<const PF_String*>(item->fData)->Buffer(), item->fSize);
    }
    return paths;
}

// Describes a drag as a drop target sees it: files offered for copy or link, with an empty path. A
// null source stands for another program, and a table as source stands for a drag begun there.
PFDragItemInfo FilesFrom(PF_Handler* source)
{
    PFDragItemInfo info;
    info.fSource = source;
    info.fOperations = kPFDragOperationCopy | kPFDragOperationLink;
    info.fItems.push_back(PFDragItem {PFDragItem::kFiles, ""});
    return info;
}

constexpr rgb_color kRed {255, 0, 0, 255};
constexpr rgb_color kBlue {0, 0, 255, 255};
constexpr rgb_color kWhite {255, 255, 255, 255};

}  // namespace

// Lays out a small user library and a factory library on disk and gives the tests short ways to
// run one step of a drag on the panel without a window. Begin and End belong together: the record
// and the dragged entries stay with the panel in between.
class LibraryDragDropTest : public LibraryPanelTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first, and the files are written before any test calls
        // OpenLibrary, so the first listing already finds them.
        LibraryPanelTest::SetUp();
        fs::create_directories(UserLibrary() + "/Props/Sets");
        fs::create_directories(UserLibrary() + "/Other");
        fs::create_directories(FactoryLibrary() + "/Stock");
        Touch(UserLibrary() + "/Props/Walk.zavo");
        SavePicture(UserLibrary() + "/Props/Red.png", kRed);
        SavePicture(UserLibrary() + "/Props/Blue.png", kBlue);
        SavePicture(UserLibrary() + "/Props/Sets/Hat.png", kWhite);
        SavePicture(UserLibrary() + "/Props/Sets/Cap.png", kWhite);
        SavePicture(FactoryLibrary() + "/Stock/Tree.png", kWhite);
    }
    void TearDown() override
    {
        // fDoc belongs to this fixture, so the panel has to let go of it before the fixture is
        // taken down. There is no panel if the test has already dropped it.
        if (fPanel)
            fPanel->SetDoc(nullptr, false);
        LibraryPanelTest::TearDown();
    }

    // The panel with the user library's folders listed and open in the library
    // table, and a current document.
    void OpenLibrary()
    {
        MakePanel();
        fPanel->SetDoc(&fDoc, true);
        // Parents stand before their subfolders, because a folder has a row to expand only once
        // the one above it is open.
        for (const std::string& folder : {UserLibrary(), UserLibrary() + "/Props", UserLibrary() + "/Props/Sets",
                                          FactoryLibrary(), FactoryLibrary() + "/Stock"})
            View().Table()->ExpandItem(Listed(folder), true, false);
        WaitForListings();
    }
    LibraryItem* Props(const std::string& name) { return Entry(UserLibrary() + "/Props/" + name); }
    PF_Table* Table() { return View().Table(); }
    // Also checks the contract of the out parameter: it points to the panel's own record when the
    // drag starts and stays null when it is refused. The caller must not free it.
    bool Begin(std::vector<PF_Object*> items)
    {
        PF_DragData* data = nullptr;
        const bool started = fPanel->BeginDrag(Table(), PF_Point(10, 10), 0, items, &data);
        EXPECT_EQ(data, started ? &fPanel->DragData() : nullptr);
        return started;
    }
    void End() { fPanel->EndDrag(Table(), PF_Point(0, 0), nullptr, 0); }
    // The panel may change the parent, item and before values it is given, so they are locals here
    // and any change is dropped. What remains is the answer, where 0 means refused, and the mark,
    // which DropRow tells.
    int Validate(PF_Table* table, LibraryItem* target, const PFDragItemInfo& info)
    {
        PF_Object* parent = target;
        PF_Object* item = nullptr;
        bool before = false;
        return fPanel->ValidateDrop(table, PF_Point(0, 0), 0, &parent, &item, before, info);
    }

    ZavoDoc fDoc;
};

// The two calls differ only in the buttons value, 1 against 2, so neither the position nor the
// entry can explain the different answers.
TEST_F(LibraryDragDropTest, OnlyThePrimaryButtonDrags)
{
    OpenLibrary();
    EXPECT_TRUE(fPanel->WantsBeginDrag(Table(), 0, PF_Point(0, 0), 1, Props("Walk.zavo")));
    EXPECT_FALSE(fPanel->WantsBeginDrag(Table(), 0, PF_Point(0, 0), 2, Props("Walk.zavo")));
}

TEST_F(LibraryDragDropTest, ADragCarriesTheFileNamesOfTheEntriesTheDocumentCanTakeAndNothingElse)
{
    OpenLibrary();
    ZavoDoc open;
    open.SetName("Open");
    // Gives the open documents table an entry, which has no place among the library's files. The
    // cases use it to show that such an entry is left out of the record.
    fPanel->DocumentAdded(&open, 0.0);
    ASSERT_EQ(View().OpenDocItems().size(), 1u);
    LibraryItem* openEntry = View().OpenDocItems()[0].get();
    const std::string walk = UserLibrary() + "/Props/Walk.zavo", red = UserLibrary() + "/Props/Red.png";
    // An empty carried list means that the drag must not start at all. In the mixed case the
    // folder and the open document are dropped and the two files keep their order.
    const struct {
        const char* name;
        bool withDocument;
        std::vector<PF_Object*> items;
        std::vector<std::string> carried;
    } kCases[] = {
        {"no current document", false, {Props("Walk.zavo")}, {}},
        {"a folder", true, {Props("Sets")}, {}},
        {"an open document", true, {openEntry}, {}},
        {"a file", true, {Props("Walk.zavo")}, {walk}},
        {"files among folders", true, {Props("Sets"), Props("Walk.zavo"), openEntry, Props("Red.png")}, {walk, red}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        fPanel->SetDoc(c.withDocument ? &fDoc : nullptr, true);
        const bool started = Begin(c.items);
        EXPECT_EQ(started, !c.carried.empty());
        if (!started) {
            // A refused drag must leave nothing behind from the case before it.
            EXPECT_EQ(fPanel->DragData().ItemCount(), 0);
            continue;
        }
        const PF_DragData& data = fPanel->DragData();
        EXPECT_EQ(data.fType, PF_DragData::kFileNames);
        std::vector<std::pair<std::string, int64_t>> expected;
        for (const std::string& path : c.carried)
            expected.emplace_back(path, static_cast<int64_t>(path.size() + 1));  // with the closing zero
        EXPECT_EQ(Carried(data), expected);
        // The document window takes files by link; no program may move them out of the library.
        EXPECT_TRUE(data.fAllowedOperations & kPFDragOperationLink);
        EXPECT_FALSE(data.fAllowedOperations & kPFDragOperationMove);
        // Each started drag is ended before the next case, so that every record is built from an
        // empty one.
        End();
    }
    // The panel was told of this local document, so it is told to forget it before the document is
    // destroyed at the end of the test.
    fPanel->DocumentRemoved(&open);
}

TEST_F(LibraryDragDropTest, TheDragImageIsThePointedEntrysPictureElseTheFirstDraggedOneThatHasOne)
{
    Touch(UserLibrary() + "/Props/Step.wav");  // a sound: no thumbnail and no icon of its kind
    OpenLibrary();
    const struct {
        const char* name;
        const char* pointed;
        std::vector<const char*> dragged;
        std::vector<int> centre;  // empty: no picture of the panel's own
    } kCases[] = {
        {"the pointed entry", "Blue.png", {"Walk.zavo", "Red.png", "Blue.png"}, Opaque(kBlue)},
        {"the pointed entry has none", "Step.wav", {"Step.wav", "Red.png", "Blue.png"}, Opaque(kRed)},
        {"the pointed entry is not dragged", "Sets", {"Blue.png", "Red.png"}, Opaque(kBlue)},
        {"no dragged entry has one", "Step.wav", {"Step.wav"}, {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Selecting without extending makes this entry the anchor, which the next line makes sure
        // of.
        Table()->SelectItem(Props(c.pointed), false, false);
        ASSERT_EQ(Table()->AnchorItem()->fObject, Props(c.pointed));
        std::vector<PF_Object*> items;
        for (const char* name : c.dragged)
            items.push_back(Props(name));
        ASSERT_TRUE(Begin(items));
        const PF_DragData& data = fPanel->DragData();
        EXPECT_EQ(Centre(fPanel->DragImage()), c.centre);
        if (c.centre.empty()) {
            // A null image in the record leaves the picturing to the table. The panel's own
            // DragImage has no pixels then, hence the empty centre expected above.
            EXPECT_EQ(data.fDragImage, nullptr) << "the table pictures its pressed row instead";
        } else {
            EXPECT_EQ(data.fDragImage, &fPanel->DragImage());
            EXPECT_EQ(fPanel->DragImage().fWidth, 64);
            EXPECT_EQ(fPanel->DragImage().fHeight, 64);
            // The edges of the frame are inclusive, so 0 to 63 counts as 64.
            EXPECT_EQ(data.fDragImageFrame.right - data.fDragImageFrame.left + 1, 64);
        }
        End();
    }
    // A document without a thumbnail of its own is pictured by its kind's icon.
    Table()->SelectItem(Props("Walk.zavo"), false, false);
    ASSERT_TRUE(Begin({Props("Walk.zavo")}));
    EXPECT_EQ(fPanel->DragData().fDragImage, &fPanel->DragImage());
    // The colour of an icon is not fixed here, so it is enough that the image has pixels.
    EXPECT_FALSE(Centre(fPanel->DragImage()).empty());
    End();
}

// A drag never waits for a picture file: one not read yet (a new custom
// thumbnail, held on its worker as a large picture would hold it) is left to
// the worker and the drag starts without it; once read, drags show it.
TEST_F(LibraryDragDropTest, ADragReadsNoPictureOnTheMainThread)
{
    SavePicture(At("blue.png"), kBlue);
    // The observer is a lambda without captures, so what it shares with the test has to be static.
    // Statics outlive a run of the test, which is why they are set again below.
    static std::mutex lock;
    static std::vector<std::thread::id> readers;
    static std::thread::id mainThread;
    static std::atomic<bool> held;
    mainThread = std::this_thread::get_id();
    held = false;
    readers.clear();
    // Let go and taken out whatever happens: a held worker would never be joined.
    struct Observing {
        LibraryThumbnailLoader::ReadObserver previous = LibraryThumbnailLoader::SetReadObserver([](const char*) {
            {
                const std::lock_guard<std::mutex> hold(lock);
                readers.push_back(std::this_thread::get_id());
            }
            // Holds a worker inside its read until the test lets go. The main thread is exempt: if
            // it did read a picture, waiting here would hang the test, since only the main thread
            // clears the flag. It is recorded instead and found by the count below.
            while (held && std::this_thread::get_id() != mainThread)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        ~Observing()
        {
            // The flag is cleared first, so that a worker waiting in the observer can leave it.
            // This also runs when an ASSERT returns early.
            held = false;
            LibraryThumbnailLoader::SetReadObserver(previous);
        }
    } observing;
    OpenLibrary();
    Select(Props("Red.png"));
    // Lets the reading of the old pictures finish while nothing is held. With the flag set
    // earlier, this wait would depend on a worker that cannot go on.
    WaitForListings();
    held = true;
    // Gives Red.png a new custom thumbnail, whose reading is now stuck on the worker. The drag
    // that follows therefore meets a picture that is certainly not ready.
    PF_Message chosen(LibraryDockingView::kSetThumbnail);
    chosen.Set("path", At("blue.png").c_str());
    fPanel->HandleMessage(&chosen);
    ASSERT_TRUE(Begin({Props("Red.png")}));
    EXPECT_EQ(fPanel->DragData().fDragImage, nullptr) << "no picture yet: the table shows the pressed row";
    End();
    {
        // The workers append to this list under the same lock and may be doing so now.
        const std::lock_guard<std::mutex> hold(lock);
        EXPECT_EQ(std::count(readers.begin(), readers.end(), mainThread), 0) << "read on the main thread";
    }
    held = false;
    WaitForListings();
    ASSERT_TRUE(Begin({Props("Red.png")}));
    // The entry is Red.png, but its picture is now the blue custom thumbnail, so this colour
    // proves that the new file was read and not the old picture kept.
    EXPECT_EQ(Centre(fPanel->DragImage()), Opaque(kBlue));
    End();
}

// A drop is looked at when the drag was begun in the library table, is over that same table, and
// both the dragged entry and the target are writable. Each refused case breaks one or more of
// these conditions, or drops an entry onto itself or onto nothing. The answer and the marked row
// must agree each time.
TEST_F(LibraryDragDropTest, OnlyDropsOfThisTablesOwnDragOntoAWritableEntryOutsideTheDraggedOnesAreLookedAt)
{
    OpenLibrary();
    ZavoDoc open;
    open.SetName("Open");
    fPanel->DocumentAdded(&open, 0.0);
    LibraryItem* openEntry = View().OpenDocItems()[0].get();
    LibraryItem* hat = Entry(UserLibrary() + "/Props/Sets/Hat.png");
    LibraryItem* tree = Entry(FactoryLibrary() + "/Stock/Tree.png");
    ASSERT_TRUE(hat && tree);
    const struct {
        const char* name;
        LibraryItem* dragged;
        PF_Table* table;
        PF_Handler* source;
        LibraryItem* target;
        bool looked;
    } kCases[] = {
        {"onto another folder", hat, Table(), Table(), Entry(UserLibrary() + "/Other"), true},
        {"onto its own folder", hat, Table(), Table(), Props("Sets"), true},
        {"onto itself", hat, Table(), Table(), hat, false},
        {"onto nothing", hat, Table(), Table(), nullptr, false},
        {"onto factory content", hat, Table(), Table(), Entry(FactoryLibrary() + "/Stock"), false},
        {"onto an open document", hat, View().OpenDocsTable(), Table(), openEntry, false},
        {"into the other table", hat, View().OpenDocsTable(), View().OpenDocsTable(), openEntry, false},
        {"from another table", hat, Table(), View().OpenDocsTable(), Entry(UserLibrary() + "/Other"), false},
        {"from another program", hat, Table(), nullptr, Entry(UserLibrary() + "/Other"), false},
        {"of factory content", tree, Table(), Table(), Entry(UserLibrary() + "/Other"), false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Begin({c.dragged}));
        const int answer = Validate(c.table, c.target, FilesFrom(c.source));
        EXPECT_EQ(answer != 0, c.looked);
        // The mark is the row of the target, or -1 when the position is refused.
        EXPECT_EQ(fPanel->DropRow(), c.looked ? c.table->RowForItem(c.target) : -1);
        if (c.looked) {
            // Without this, the comparison above would also hold if both sides were -1.
            EXPECT_GE(fPanel->DropRow(), 0);
        }
        End();
        // Ending the drag takes the mark away even when the last position was a good one.
        EXPECT_EQ(fPanel->DropRow(), -1);
    }
    fPanel->DocumentRemoved(&open);
}

// Walks through the ways a mark goes while the drag is still on: a refused position and a drop. A
// valid target is marked again before the drop, so that AcceptDrop has something to clear.
// Afterwards both the disk and the entry's path must be as they were.
TEST_F(LibraryDragDropTest, EveryDropIsRefusedClearsTheMarkAndMovesNothing)
{
    OpenLibrary();
    LibraryItem* hat = Entry(UserLibrary() + "/Props/Sets/Hat.png");
    LibraryItem* other = Entry(UserLibrary() + "/Other");
    ASSERT_TRUE(Begin({hat}));
    ASSERT_EQ(Validate(Table(), other, FilesFrom(Table())), 1);
    ASSERT_EQ(fPanel->DropRow(), Table()->RowForItem(other));
    // The dragged entry as its own target is the refused position here.
    EXPECT_EQ(Validate(Table(), hat, FilesFrom(Table())), 0);
    EXPECT_EQ(fPanel->DropRow(), -1) << "a refused position takes the mark away";
    ASSERT_EQ(Validate(Table(), other, FilesFrom(Table())), 1);
    EXPECT_FALSE(fPanel->AcceptDrop(Table(), PF_Point(0, 0), 0, other, nullptr, false, FilesFrom(Table())));
    EXPECT_EQ(fPanel->DropRow(), -1);
    EXPECT_TRUE(fs::exists(UserLibrary() + "/Props/Sets/Hat.png"));
    EXPECT_TRUE(fs::is_empty(UserLibrary() + "/Other"));
    EXPECT_EQ(hat->fPath, PF_Path((UserLibrary() + "/Props/Sets/Hat.png").c_str()));
    End();
}

// The mark is the Name cell's picture multiplied by the highlight colour; a
// white picture therefore shows the colour itself.
TEST_F(LibraryDragDropTest, TheMarkedRowsPictureTakesTheHighlightColourUntilTheDragEnds)
{
    // Set before the panel is made, so that its rows are built at this height.
    LibraryContentView::fThumbnailHeight = 32;
    OpenLibrary();
    LibraryItem* hat = Entry(UserLibrary() + "/Props/Sets/Hat.png");
    LibraryItem* cap = Entry(UserLibrary() + "/Props/Sets/Cap.png");
    PF_TableColumn* name = Table()->ColumnWithID("Name");
    // Asks the panel for the Name cell as the table would and takes the image out of the message
    // it answers with. The centre is read at once and returned by value, so nothing points into
    // the cell's picture when the next call is made.
    auto picture = [&](LibraryItem* entry) {
        auto* value = static_cast<PF_Message*>(fPanel->ObjectValueForColumnItem(Table(), name, entry));
        const auto* image = static_cast<const PF_image*>(value->GetPtr(PF_StaticPicture::ImageKey.Buffer()));
        return image ? Centre(*image) : std::vector<int> {};
    };
    ASSERT_EQ(picture(cap), Opaque(kWhite));
    ASSERT_TRUE(Begin({hat}));
    ASSERT_EQ(Validate(Table(), cap, FilesFrom(Table())), 1);
    // White multiplied by the highlight colour gives exactly that colour: 255 leaves each channel
    // as it is.
    EXPECT_EQ(picture(cap), Opaque(PF_ColorOps::HighlightColor));
    EXPECT_EQ(picture(hat), Opaque(kWhite)) << "only the marked row";
    EXPECT_FALSE(fPanel->AcceptDrop(Table(), PF_Point(0, 0), 0, cap, nullptr, false, FilesFrom(Table())));
    EXPECT_EQ(picture(cap), Opaque(kWhite));
    // Marked a second time to check the other way out: the first mark was cleared by the drop,
    // this one by the end of the drag.
    ASSERT_EQ(Validate(Table(), cap, FilesFrom(Table())), 1);
    End();
    EXPECT_EQ(picture(cap), Opaque(kWhite));
}

// Two conditions are covered. Each dragged entry must have the container as its direct parent, so
// the folder above it does not count. When an item is named as well, it must be one of the dragged
// entries. A null container answers false.
TEST_F(LibraryDragDropTest, DraggedEntriesComeFromAContainerWhenAllLieDirectlyInIt)
{
    OpenLibrary();
    LibraryItem* hat = Entry(UserLibrary() + "/Props/Sets/Hat.png");
    LibraryItem* cap = Entry(UserLibrary() + "/Props/Sets/Cap.png");
    LibraryItem* sets = Props("Sets");
    const struct {
        const char* name;
        std::vector<PF_Object*> dragged;
        LibraryItem* container;
        LibraryItem* item;
        bool all;
    } kCases[] = {
        {"their folder", {hat, cap}, sets, nullptr, true},
        {"their folder, a dragged entry", {hat, cap}, sets, cap, true},
        {"their folder, an entry not dragged", {hat}, sets, cap, false},
        {"the folder above", {hat, cap}, Props("Walk.zavo")->fParent, nullptr, false},
        {"one lies elsewhere", {hat, Props("Red.png")}, sets, nullptr, false},
        {"no container", {hat}, nullptr, nullptr, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Begin(c.dragged));
        EXPECT_EQ(fPanel->DragItemsAreAllFromContainer(c.container, c.item), c.all);
        End();
    }
}

// After the end, the same target that was accepted a moment ago is refused, because the panel no
// longer knows any dragged entries. The first descriptor stays as part of the record, so its link
// is checked to be null as well.
TEST_F(LibraryDragDropTest, EndingTheDragReleasesTheRecordAndForgetsTheEntries)
{
    OpenLibrary();
    LibraryItem* other = Entry(UserLibrary() + "/Other");
    ASSERT_TRUE(Begin({Props("Red.png"), Props("Blue.png")}));
    ASSERT_EQ(Validate(Table(), other, FilesFrom(Table())), 1);
    End();
    EXPECT_EQ(fPanel->DropRow(), -1);
    EXPECT_EQ(fPanel->DragData().ItemCount(), 0);
    EXPECT_EQ(fPanel->DragData().fFirst.fNext, nullptr);
    EXPECT_EQ(Validate(Table(), other, FilesFrom(Table())), 0) << "nothing is dragged any more";
}

// The table starts the drag with its selection through the window, which then
// holds the panel's record until the drag ends or the panel leaves it.
TEST_F(LibraryDragDropTest, TheWindowRunsTheDragOfTheSelectedRowsAndTheTableTakesFileDrops)
{
    OpenLibrary();
    PF_Wnd* window = fWindow.get();
    const auto& targets = window->DropTargets();
    EXPECT_NE(std::find(targets.begin(), targets.end(), Table()), targets.end());

    Table()->SelectItem(Props("Red.png"), false, false);
    // Extends the selection, so the drag begins with a file and a folder and the record must hold
    // only the file.
    Table()->SelectItem(Props("Sets"), true, false);
    ASSERT_TRUE(window->HandleBeginDrag(Table(), PF_Point(20, 20), 0, nullptr));
    // The window keeps a pointer to the panel's record and not a copy. That is why the panel has
    // to end a running drag before it goes.
    EXPECT_EQ(PF_Wnd::fCurDragData, &fPanel->DragData());
    EXPECT_EQ(Carried(fPanel->DragData()).size(), 1u) << "the folder stays behind";
    // From another program: refused by the table, whatever lies under the pointer.
    PF_Rect row = Table()->RectForRow(Table()->RowForItem(Props("Sets")));
    // A rectangle with no extent, both corners on one point: four pixels inside the row and
    // halfway down it. ViewToWnd converts rectangles in place, and its left top corner is the
    // point wanted.
    PF_Rect inWindow(row.left + 4, (row.top + row.bottom) / 2, row.left + 4, (row.top + row.bottom) / 2);
    Table()->ViewToWnd(inWindow);
    const PF_Point over(inWindow.left, inWindow.top);
    EXPECT_FALSE(window->_DropTargetValidateDrop(FilesFrom(nullptr), over, 0));
    // Even a drop that names the table as its own source is refused at the end, as no drop moves
    // anything.
    EXPECT_FALSE(window->_DropTargetDoDrop(FilesFrom(Table()), over, 0));
    PF_Wnd::HandleEndDrag(over, 0);
    EXPECT_EQ(PF_Wnd::fCurDragData, nullptr);
    EXPECT_EQ(fPanel->DragData().ItemCount(), 0);

    ASSERT_TRUE(window->HandleBeginDrag(Table(), PF_Point(20, 20), 0, nullptr));
    // The panel is dropped in the middle of a second drag, without HandleEndDrag. The shared
    // pointers of PF_Wnd must be cleared all the same, or they would point into freed memory.
    DropPanel();
    EXPECT_EQ(PF_Wnd::fCurDragData, nullptr) << "no window points into a closed panel";
    EXPECT_EQ(PF_Wnd::fCurDragSource, nullptr);
}

// The document window, as the program makes it, with a main layer that keeps
// the imports it asks for instead of running them.
namespace {

// Catches the two commands that a drop leads to and passes everything else on, so the window still
// works as usual around it.
class ImportKeepingLayer : public MainLayer {
public:
    using MainLayer::MainLayer;
    void HandleMessage(PF_Message* message) override
    {
        if (message->fWhat == MainCommand::kImportAny) {
            // Stored as a copy, since the message belongs to its sender and may be gone once this
            // returns.
            fImports.push_back(*message);
            return;
        }
        if (message->fWhat == MainCommand::kWindowLayers)
            return;  // the layers panel the import opens is the window's affair
        MainLayer::HandleMessage(message);
    }
    std::vector<PF_Message> fImports;
};

// A document window with an empty tool palette, whose main layer is an ImportKeepingLayer. The
// tests may therefore cast fMainLayer to that type.
class DocumentWnd : public ZavoWnd {
public:
    explicit DocumentWnd(PF_Rect frame) : ZavoWnd(nullptr, frame) {}
    const std::vector<ToolScript*>& PaletteTools() const override { return fTools; }
    std::vector<ToolScript*> fTools;

protected:
    MainLayer* MakeMainLayer(PF_Rect rect) override { return new ImportKeepingLayer(rect); }
};

}  // namespace

// Takes the whole way from the table's selection to the import command: the window begins the
// drag, the record becomes Qt's data, and Qt's enter and drop events are sent to the document
// window's widget by hand.
TEST_F(LibraryDragDropTest, EntriesDraggedOntoTheDocumentWindowsCanvasAreImportedIntoTheDocument)
{
    // These values are shared by the whole program, so they are set afresh here and again at the
    // end, to keep the tests apart.
    ZavoGlobals::AssignFreshValues();
    ZavoGlobals::DisableAllOpenGL = true;  // the offscreen platform has no OpenGL
    auto* document = new DocumentWnd(PF_Rect(0, 0, 1023, 767));
    document->Show();
    PF_Message create(MainCommand::kFileNew);
    document->HandleMessage(&create);
    ASSERT_NE(document->CurrentDocument(), nullptr);
    auto* layer = static_cast<ImportKeepingLayer*>(document->fMainLayer);

    OpenLibrary();
    fPanel->SetDoc(document->CurrentDocument(), true);
    Table()->SelectItem(Props("Red.png"), false, false);
    Table()->SelectItem(Props("Walk.zavo"), true, false);
    ASSERT_TRUE(fWindow->HandleBeginDrag(Table(), PF_Point(20, 20), 0, nullptr));
    // The test owns the data. Both events take only a plain pointer to it, so it has to live until
    // the drop has been handled.
    std::unique_ptr<QMimeData> data(PFi_ContentView::DragMimeData(*PF_Wnd::fCurDragData));
    ASSERT_NE(data, nullptr);

    const PF_Rect viewports = layer->ViewportBounds();  // in the layer
    // The viewport bounds are in the layer's coordinates, while the event needs the window's, so
    // the layer's own offset is added. A layer at 20 with viewports from 100 to 500 gives 20 + 300
    // = 320.
    const QPoint canvas(layer->Frame().left + (viewports.left + viewports.right) / 2,
                        layer->Frame().top + (viewports.top + viewports.bottom) / 2);
    auto* content = static_cast<QWidget*>(document->fSystemWindow);
    // Both actions are offered, so the link found on the event below is the window's choice and
    // not the only one left.
    const Qt::DropActions offered = Qt::CopyAction | Qt::LinkAction;
    QDragEnterEvent enter(canvas, offered, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(content, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(enter.dropAction(), Qt::LinkAction);
    QDropEvent drop(QPointF(canvas), offered, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(content, &drop);
    EXPECT_TRUE(drop.isAccepted());
    // No system drag ran, so nothing else would end the one begun by HandleBeginDrag.
    PF_Wnd::HandleEndDrag(PF_Point(0, 0), kPFDragOperationLink);

    ASSERT_EQ(layer->fImports.size(), 1u);
    const PF_Message* files = layer->fImports[0].GetMessage("path");
    ASSERT_NE(files, nullptr);
    // The two files come in one import command, as the keys of one nested message.
    EXPECT_EQ(files->CountKeys(), 2);
    EXPECT_TRUE(files->HasKey((UserLibrary() + "/Props/Red.png").c_str()));
    EXPECT_TRUE(files->HasKey((UserLibrary() + "/Props/Walk.zavo").c_str()));

    // The order matters: the panel lets go of the document, then it is dropped, and only then is
    // the window deleted, which the documents belong to. The documents are marked unchanged first,
    // so that the window goes with no unsaved work in them.
    fPanel->SetDoc(nullptr, false);
    DropPanel();
    for (int i = 0; i < document->DocumentCount(); ++i)
        document->DocumentAt(i)->fDirty = false;
    delete document;
    ZavoGlobals::AssignFreshValues();
}

// The panel lists the window's documents again whenever it is docked or
// floated; a changed file the user acknowledged keeps its mark off.
TEST_F(LibraryDragDropTest, AnAcknowledgedChangeStaysAcknowledgedWhenThePanelMoves)
{
    ZavoGlobals::AssignFreshValues();
    ZavoGlobals::DisableAllOpenGL = true;  // the offscreen platform has no OpenGL
    auto* document = new DocumentWnd(PF_Rect(0, 0, 1023, 767));
    document->Show();
    PF_Message create(MainCommand::kFileNew);
    document->HandleMessage(&create);
    ZavoDoc* doc = document->CurrentDocument();
    ASSERT_NE(doc, nullptr);
    const std::string picture = At("media/a.png");
    Touch(picture, "x");
    const time_t now = std::time(nullptr);
    // The file was written 100 seconds ago and the document is said to have been opened 1000
    // seconds ago. The change therefore came 900 seconds after opening and has to be shown.
    const struct utimbuf written {now - 100, now - 100};
    ASSERT_EQ(utime(picture.c_str(), &written), 0);
    document->DocumentState(0)->fOpenTime = static_cast<double>(now - 1000);  // opened before it was written
    auto* layer = new MeshLayer;
    layer->fHsvImagePath = PF_Path(picture.c_str());
    doc->AddLayer(layer);
    // Another document uses the same file, and its change is not acknowledged.
    document->HandleMessage(&create);
    ZavoDoc* other = document->CurrentDocument();
    ASSERT_NE(other, doc);
    // State 1 belongs to the second document. It gets the same opening time, so both documents
    // start with the change shown.
    document->DocumentState(1)->fOpenTime = static_cast<double>(now - 1000);
    auto* otherLayer = new MeshLayer;
    otherLayer->fHsvImagePath = PF_Path(picture.c_str());
    other->AddLayer(otherLayer);

    // The fixture's panel knows nothing of this window. A new one is built on it, in a window and
    // holder of its own, after both documents exist.
    DropPanel();
    fWindow = std::make_unique<PF_Wnd>();
    fHolder = new PF_Layer;
    fHolder->SetShape(400, 600);
    fWindow->AddLayer(fHolder);
    fPanel = new LibraryDockingView(document, doc, {});
    fPanel->SetShape(400, 600);
    fHolder->AddChild(fPanel);
    // Finds the one file listed under a document, or null when the document has no entry or its
    // list does not hold exactly one. It looks afresh on each call, because the entries are built
    // again when the panel moves and an old pointer must not be kept across that.
    const auto assetOf = [&](ZavoDoc* owner) -> LibraryItem* {
        LibraryItem* entry = View().EntryOfDocument(owner);
        return entry && entry->ChildList()->size() == 1 ? (*entry->ChildList())[0].get() : nullptr;
    };
    const auto asset = [&] { return assetOf(doc); };
    ASSERT_NE(asset(), nullptr);
    ASSERT_NE(assetOf(other), nullptr);
    // Makes sure that the mark is there to begin with; without it the later checks would prove
    // nothing.
    ASSERT_TRUE(AssetModifiedControl::ShowsChange(asset()));
    PF_Message click(LibraryContentView::kAcknowledge);
    // The message names the entry itself, as a click on the mark does.
    click.SetPtr(AssetModifiedControl::kAssetKey, asset());
    View().HandleMessage(&click);
    ASSERT_FALSE(AssetModifiedControl::ShowsChange(asset()));

    // Taking the panel out does not delete it, so the same panel can be added again. Its list of
    // documents is made anew, and the acknowledgement has to outlast the old entries.
    fHolder->RemoveChild(fPanel);  // as docking and floating move it
    fHolder->AddChild(fPanel);
    ASSERT_NE(asset(), nullptr);
    EXPECT_FALSE(AssetModifiedControl::ShowsChange(asset()));
    ASSERT_NE(assetOf(other), nullptr);
    EXPECT_TRUE(AssetModifiedControl::ShowsChange(assetOf(other))) << "only its own document's";

    fPanel->SetDoc(nullptr, false);
    DropPanel();
    for (int i = 0; i < document->DocumentCount(); ++i)
        document->DocumentAt(i)->fDirty = false;
    delete document;
    ZavoGlobals::AssignFreshValues();
}

namespace {

// Unlike DocumentWnd it keeps the normal main layer, so a dropped file is really imported and
// becomes a layer.
class CanvasWnd : public ZavoWnd {
public:
    explicit CanvasWnd(PF_Rect frame) : ZavoWnd(nullptr, frame) {}
    const std::vector<ToolScript*>& PaletteTools() const override { return fTools; }
    std::vector<ToolScript*> fTools;
};

}  // namespace

// A picture dragged from the library onto the canvas becomes a layer that
// stands where it was dropped, not at the canvas's centre: right of and above
// the centre here, at the drop point's place in the document. The canvas
// shows it there at once, at frame 0 and at a later frame alike.
TEST_F(LibraryDragDropTest, AnEntryDroppedOnTheCanvasStandsWhereItWasDropped)
{
    ZavoGlobals::AssignFreshValues();
    ZavoGlobals::DisableAllOpenGL = true;  // the offscreen platform has no OpenGL
    auto* document = new CanvasWnd(PF_Rect(0, 0, 1023, 767));
    document->Show();
    MainLayer* layer = document->fMainLayer;
    OpenLibrary();
    // Each round makes a new document in the same window. Frame 120 shows whether the position
    // also holds away from the first frame.
    for (int frame : {0, 120}) {
        PF_Message create(MainCommand::kFileNew);
        document->HandleMessage(&create);
        ZavoDoc* doc = document->CurrentDocument();
        ASSERT_NE(doc, nullptr);
        // The frame is chosen before the drop, because the import has to place the layer while the
        // document stands there.
        doc->SetCurFrame(frame, true, kMuteHonoured);
        ZavoView* view = layer->fViews[0];
        ASSERT_NE(view, nullptr);
        // Counted before the drop, so the check does not depend on what a new document already
        // contains.
        const int layersBefore = doc->CountLayers();

        fPanel->SetDoc(doc, true);
        Table()->SelectItem(Props("Red.png"), false, false);
        ASSERT_TRUE(fWindow->HandleBeginDrag(Table(), PF_Point(20, 20), 0, nullptr));
        std::unique_ptr<QMimeData> data(PFi_ContentView::DragMimeData(*PF_Wnd::fCurDragData));
        ASSERT_NE(data, nullptr);
        const PF_Rect bounds = view->Frame();  // in the layer
        // 120 pixels right of the middle and 80 above it, since y grows downwards in the view. In
        // a view 600 by 400 that is the point 420, 120. In the document y grows upwards, so both
        // coordinates are expected to be positive.
        const PF_Point inView((bounds.right - bounds.left) / 2 + 120, (bounds.bottom - bounds.top) / 2 - 80);
        // Two offsets lead from the view to the window: the view's place in the layer and the
        // layer's place in the window.
        const QPoint dropped(layer->Frame().left + bounds.left + inView.x, layer->Frame().top + bounds.top + inView.y);
        auto* content = static_cast<QWidget*>(document->fSystemWindow);
        const Qt::DropActions offered = Qt::CopyAction | Qt::LinkAction;
        QDragEnterEvent enter(dropped, offered, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(content, &enter);
        QDropEvent drop(QPointF(dropped), offered, data.get(), Qt::LeftButton, Qt::NoModifier);
        // sendEvent returns only after the event has been handled, so the import must be done by
        // the time the layers are counted.
        QCoreApplication::sendEvent(content, &drop);
        EXPECT_TRUE(drop.isAccepted());
        PF_Wnd::HandleEndDrag(PF_Point(0, 0), kPFDragOperationLink);

        ASSERT_EQ(doc->CountLayers(), layersBefore + 1) << "the picture came in as a layer";
        ZavoLayer* picture = nullptr;
        for (int i = 0; i < doc->CountLayers(); ++i) {
            // Looked up by name, so that the test does not depend on where in the stack the new
            // layer lands.
            if (std::string(doc->Layer(i)->Name()).find("Red") != std::string::npos)
                picture = doc->Layer(i);
        }
        ASSERT_NE(picture, nullptr);
        // The value stored for frame 0, whatever the current frame is. The value read further down
        // is the one in force at the current frame, and in the second round the two could differ
        // if only one of them were set.
        const PF_Vector3 at = picture->fTranslation.GetValue(0);
        EXPECT_GT(at.x, 0.1f) << "right of the centre";
        EXPECT_GT(at.y, 0.1f) << "above the centre";
        const PF_Matrix topLevel;  // the identity: the document's own frame
        // Converts the same view point that was dropped on, so the expected place follows the zoom
        // and size the view really has.
        const PF_Vector2 expected = view->Point2Vec(inView, &topLevel);
        EXPECT_NEAR(at.x, expected.x, 1e-4f);
        EXPECT_NEAR(at.y, expected.y, 1e-4f);
        const PF_Vector3 shown = picture->fTranslation.value;  // what the canvas draws at this frame
        EXPECT_NEAR(shown.x, expected.x, 1e-4f) << frame;
        EXPECT_NEAR(shown.y, expected.y, 1e-4f) << frame;
    }

    // As before, the panel lets go of the last round's document and is dropped before the window
    // and its documents are deleted.
    fPanel->SetDoc(nullptr, false);
    DropPanel();
    for (int i = 0; i < document->DocumentCount(); ++i)
        document->DocumentAt(i)->fDirty = false;
    delete document;
    ZavoGlobals::AssignFreshValues();
}
