// The text list and the image-text list: byte order against the C locale's
// sort, items that keep their own data, rows counted among the shown ones,
// messages, reordering by drag and drop, and timers that end with the list.
#include "pf_textlist.h"

#include "imagetextinfo.h"
#include "pf_controls_fixture.h"
#include "pf_dragiteminfo.h"
#include "pf_imagetextlist.h"
#include "pf_keys.h"
#include "pf_table.h"
#include "pf_tablecolumn.h"
#include "pf_tableitem.h"
#include "pf_staticpicture.h"
#include "pf_textcontrol.h"

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>

namespace {

constexpr int kListMessage = 321;
constexpr int kDropMessage = 654;

class PF_ListsTest : public PF_ControlsTest {
protected:
    void SetUp() override
    {
        PF_ControlsTest::SetUp();
        OpenPanel(400, 400);
    }
    PF_TextList* TextList(const std::vector<std::string>& texts)
    {
        auto* list = new PF_TextList(kListMessage);
        list->SetShape(200, 200);
        list->DoLayout();
        Add(list, 0, 0);
        for (const std::string& text : texts)
            list->AddItem(text.c_str());
        return list;
    }
    PF_ImageTextList* ImageList(const std::vector<std::string>& texts)
    {
        auto* list = new PF_ImageTextList(PF_Point(0, 0), kListMessage, FOLLOW_LEFT | FOLLOW_TOP);
        list->SetShape(200, 300);
        list->DoLayout();
        Add(list, 0, 0);
        for (const std::string& text : texts)
            list->AddItem(text.c_str(), false);
        list->Table()->Redraw();
        return list;
    }
    // A click on the shown row `row` of a list's table, drawn first.
    void ClickRow(PF_Table* table, int row)
    {
        table->Redraw();
        const PF_Rect rect = table->RectForRow(row);
        ClickAt(PF_Point(table->LayerFrame().left + 50, table->LayerFrame().top + (rect.top + rect.bottom) / 2));
    }
    template <typename List>
    static std::vector<std::string> Rows(const List* list)
    {
        std::vector<std::string> rows;
        for (int i = 0; i < list->CountItems(); ++i)
            rows.push_back(list->GetItem(i));
        return rows;
    }
    // The order `sort` gives in the C locale.
    std::vector<std::string> SortedByC(const std::vector<std::string>& texts)
    {
        const std::string path = At("texts.txt");
        std::ofstream(path) << [&] {
            std::string all;
            for (const std::string& text : texts)
                all += text + "\n";
            return all;
        }();
        FILE* pipe = popen(("LC_ALL=C sort " + path).c_str(), "r");
        std::vector<std::string> sorted;
        char line[256];
        while (pipe && std::fgets(line, sizeof line, pipe)) {
            std::string text = line;
            text.pop_back();
            sorted.push_back(text);
        }
        if (pipe)
            pclose(pipe);
        return sorted;
    }
    PFDragItemInfo OwnDrag(PF_ImageTextList* list)
    {
        PFDragItemInfo info;
        info.fSource = list->Table();
        info.fOperations = kPFDragOperationMove;
        info.fItems.push_back(PFDragItem {PFDragItem::kNamed, PF_String(PF_ImageTextList::kDragType)});
        return info;
    }
};

}  // namespace

TEST_F(PF_ListsTest, AlphabeticalInsertionFollowsTheCLocalesByteOrder)
{
    const std::vector<std::vector<std::string>> inputs = {
        {"b", "B", "a"}, {"delta", "Alpha", "charlie", "Bravo", "alpha"}, {"z", "z", "Z", "_", "0"}};
    for (const auto& input : inputs) {
        PF_TextList* list = TextList({});
        PF_ImageTextList* images = ImageList({});
        for (const std::string& text : input) {
            list->AddItemAlphabetically(text.c_str());
            images->AddItemAlphabetically(text.c_str(), false);
        }
        const std::vector<std::string> expected = SortedByC(input);
        ASSERT_EQ(expected.size(), input.size());
        EXPECT_EQ(Rows(list), expected);
        EXPECT_EQ(Rows(images), expected);
    }
}

TEST_F(PF_ListsTest, ItemsKeepTheirOwnDataWhenOthersAreInsertedBefore)
{
    PF_ImageTextList* list = ImageList({});
    ImageTextInfo* b = list->AddItemAlphabetically("b", false);
    b->fBackgroundColor = rgb_color {1, 2, 3, 255};
    ImageTextInfo* c = list->AddItemAlphabetically("c", false);
    ImageTextInfo* a = list->AddItemAlphabetically("a", false);
    EXPECT_STREQ(b->fText.Buffer(), "b");
    EXPECT_EQ(b->fBackgroundColor, (rgb_color {1, 2, 3, 255})) << "the colour stays beside its text";
    EXPECT_STREQ(c->fText.Buffer(), "c");
    EXPECT_EQ(list->ItemAtRow(0), a);
    EXPECT_EQ(list->ItemAtRow(1), b);
    rgb_color shown = PF_ColorOps::WindowBackground;
    list->RowBackgroundColorForItem(list->Table(), list->ItemAtRow(1), shown);
    EXPECT_EQ(shown, (rgb_color {1, 2, 3, 255}));
}

// A row added before the chosen one leaves the choice where it was: the owner
// hears of no change.
TEST_F(PF_ListsTest, ARowAddedBeforeTheChosenOneKeepsTheChoice)
{
    const auto keepsTheChoice = [this](auto* list, const auto& add) {
        list->SetSelItem(1);
        fLayer->fCodes.clear();
        add(list);
        EXPECT_STREQ(list->SelItemLabel(), "c");
        EXPECT_EQ(list->SelItem(), 2);
        EXPECT_EQ(Rows(list), (std::vector<std::string> {"a", "b", "c"}));
        EXPECT_TRUE(fLayer->fCodes.empty());
        fPanel->RemoveChild(list);
        delete list;
    };
    keepsTheChoice(TextList({"b", "c"}), [](PF_TextList* list) { list->AddItemAlphabetically("a"); });
    keepsTheChoice(ImageList({"b", "c"}), [](PF_ImageTextList* list) { list->AddItemAlphabetically("a", false); });
    keepsTheChoice(ImageList({"b", "c"}), [](PF_ImageTextList* list) { list->InsertItem("a", 0, false); });
}

TEST_F(PF_ListsTest, RowsCountAmongTheShownOnes)
{
    PF_TextList* list = TextList({"apple", "banana", "avocado", "cherry"});
    list->Table()->SetFilterString("a");
    EXPECT_EQ(Rows(list), (std::vector<std::string> {"apple", "banana", "avocado"}));
    list->Table()->SetFilterString("AV");
    EXPECT_EQ(Rows(list), (std::vector<std::string> {"avocado"})) << "case is ignored";
    list->SetSelItem(0);
    EXPECT_STREQ(list->SelItemLabel(), "avocado");
    list->RemoveItem(0);
    list->Table()->SetFilterString("");
    EXPECT_EQ(Rows(list), (std::vector<std::string> {"apple", "banana", "cherry"}));

    PF_ImageTextList* images = ImageList({"one", "two", "three"});
    images->Table()->SetFilterString("t");
    EXPECT_EQ(images->CountItems(), 2);
    EXPECT_TRUE(images->ContainsItem("one")) << "filtered items are still items";
    EXPECT_FALSE(images->ContainsItem("on"));
    EXPECT_TRUE(images->SetSelItem("three"));
    EXPECT_STREQ(images->GetSelItem(0), "three");
    EXPECT_EQ(images->SelItem(), 1);
}

TEST_F(PF_ListsTest, SelectionChangesReachTheOwnerAsTheListsMessage)
{
    PF_TextList* list = TextList({"a", "b", "c"});
    list->Table()->Redraw();
    fLayer->fCodes.clear();
    const PF_Rect row = list->Table()->RectForRow(2);
    PF_Message details;
    details.Set("doubleclick", true);
    fWindow->OnMouseDown(PF_Point(50, (row.top + row.bottom) / 2), 1, 0, &details);
    fWindow->OnMouseUp(PF_Point(50, (row.top + row.bottom) / 2), 1, 0, &details);
    EXPECT_EQ(fLayer->fCodes, (std::vector<int> {kListMessage}));
    EXPECT_EQ(list->SelItem(), 2);
    EXPECT_TRUE(list->SetSelItem("b"));
    EXPECT_FALSE(list->SetSelItem("zz"));
    EXPECT_EQ(list->SelItem(), 1);
    list->Table()->OnKeyDown('c', 0, 'c');
    EXPECT_STREQ(list->SelItemLabel(), "c") << "type-select";
}

// The rows of both lists are labels: a second click on the chosen row
// neither opens its text for editing nor boxes it in.
TEST_F(PF_ListsTest, AClickOnTheChosenRowDoesNotEditItsText)
{
    PF_TextList* list = TextList({"alpha", "beta"});
    list->Table()->Redraw();
    auto* cell = dynamic_cast<PF_TextControl*>(list->Table()->ColumnAt(0)->WidgetAt(1));
    ASSERT_NE(cell, nullptr);
    const PF_Point where = InWindow(cell, 5, cell->Height() / 2);
    ClickAt(where);
    ASSERT_EQ(list->SelItem(), 1);
    ClickAt(where);
    Advance(0.6);
    EXPECT_FALSE(cell->HasFocus()) << "the label took the keyboard to be edited";
    EXPECT_STREQ(list->SelItemLabel(), "beta");
}

TEST_F(PF_ListsTest, ARunIsReorderedByDragAndDropButNotBesideItself)
{
    PF_ImageTextList* list = ImageList({"r0", "r1", "r2", "r3", "r4", "r5"});
    list->fDragEnabled = true;
    list->fDropMessage = kDropMessage;
    list->SetAllowsMultipleSelection(true);
    PF_Table* table = list->Table();
    table->SelectItem(list->ItemAtRow(2), false, false);
    table->SelectItem(list->ItemAtRow(3), true, false);
    PF_DragData* data = nullptr;
    std::vector<PF_Object*> dragged {list->ItemAtRow(2), list->ItemAtRow(3)};
    ASSERT_TRUE(list->BeginDrag(table, PF_Point(0, 0), 0, dragged, &data));
    EXPECT_STREQ(data->fTypeName.Buffer(), PF_ImageTextList::kDragType);
    const PFDragItemInfo own = OwnDrag(list);
    struct Case {
        const char* name;
        int reference;
        bool before;
        bool accepted;
    };
    const Case cases[] = {
        {"inside the run", 2, true, false},
        {"just above it, after", 1, false, false},
        {"just below it, before", 4, true, false},
        {"before its row above", 1, true, true},
        {"after the row below", 4, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PF_Object* parent = nullptr;
        PF_Object* reference = list->ItemAtRow(c.reference);
        bool before = c.before;
        EXPECT_EQ(list->DragOpForItem(table, PF_Point(0, 0), 0, &parent, &reference, before, own) != 0, c.accepted);
    }
    PFDragItemInfo foreign = own;
    foreign.fSource = nullptr;
    PF_Object* parent = nullptr;
    PF_Object* reference = list->ItemAtRow(0);
    bool before = true;
    EXPECT_EQ(list->DragOpForItem(table, PF_Point(0, 0), 0, &parent, &reference, before, foreign), 0)
        << "only from the list's own table";
    fLayer->fCodes.clear();
    ASSERT_TRUE(list->AcceptDrop(table, PF_Point(0, 0), 0, nullptr, list->ItemAtRow(0), true, own));
    EXPECT_EQ(Rows(list), (std::vector<std::string> {"r2", "r3", "r0", "r1", "r4", "r5"}));
    std::vector<std::string> order;
    for (ImageTextInfo* item : list->Items())
        order.push_back(item->fText.Buffer());
    EXPECT_EQ(order, Rows(list)) << "the items moved with the rows";
    EXPECT_EQ(fLayer->fCodes, (std::vector<int> {kListMessage, kDropMessage})) << "the moved selection, then the drop";
    list->EndDrag(table, PF_Point(0, 0), data, kPFDragOperationMove);

    // The empty space below the rows is the end of the list: any run but the
    // last may go there.
    const struct {
        int first;
        bool accepted;
    } toTheEnd[] = {{0, true}, {1, true}, {4, false}};
    for (const auto& c : toTheEnd) {
        SCOPED_TRACE(c.first);
        std::vector<PF_Object*> run {list->ItemAtRow(c.first), list->ItemAtRow(c.first + 1)};
        ASSERT_TRUE(list->BeginDrag(table, PF_Point(0, 0), 0, run, &data));
        PF_Object* noParent = nullptr;
        PF_Object* noReference = nullptr;
        bool atEnd = false;
        EXPECT_EQ(list->DragOpForItem(table, PF_Point(0, 0), 0, &noParent, &noReference, atEnd, own) != 0,
                  c.accepted);
        list->EndDrag(table, PF_Point(0, 0), data, kPFDragOperationMove);
    }
    std::vector<PF_Object*> top {list->ItemAtRow(0), list->ItemAtRow(1)};
    ASSERT_TRUE(list->BeginDrag(table, PF_Point(0, 0), 0, top, &data));
    ASSERT_TRUE(list->AcceptDrop(table, PF_Point(0, 0), 0, nullptr, nullptr, false, own));
    EXPECT_EQ(Rows(list), (std::vector<std::string> {"r0", "r1", "r4", "r5", "r2", "r3"}));
    list->EndDrag(table, PF_Point(0, 0), data, kPFDragOperationMove);
}

TEST_F(PF_ListsTest, TheDropMessageNamesWhatMovedAndWhere)
{
    PF_ImageTextList* list = ImageList({"r0", "r1", "r2", "r3"});
    list->fDragEnabled = true;
    list->fDropMessage = kDropMessage;
    PF_Table* table = list->Table();
    PF_DragData* data = nullptr;
    std::vector<PF_Object*> dragged {list->ItemAtRow(0)};
    ImageTextInfo* moved = list->ItemAtRow(0);
    ASSERT_TRUE(list->BeginDrag(table, PF_Point(0, 0), 0, dragged, &data));

    struct Probe : public PF_Handler {
        void HandleMessage(PF_Message* message) override
        {
            fCount = message->GetInt("count");
            fWhere = message->GetInt("where");
            fItem = message->GetPtr("item 0");
        }
        int fCount = -1, fWhere = -2;
        void* fItem = nullptr;
    } probe;
    list->fMessageTarget = &probe;
    ASSERT_TRUE(list->AcceptDrop(table, PF_Point(0, 0), 0, nullptr, list->ItemAtRow(2), false, OwnDrag(list)));
    EXPECT_EQ(probe.fCount, 1);
    EXPECT_EQ(probe.fWhere, 1) << "after r2, which now stands at index 1";
    EXPECT_EQ(probe.fItem, moved);
    list->EndDrag(table, PF_Point(0, 0), data, 0);
    list->fMessageTarget = nullptr;

    list->fFirstDraggableRow = 1;
    std::vector<PF_Object*> top {list->ItemAtRow(0)};
    EXPECT_FALSE(list->BeginDrag(table, PF_Point(0, 0), 0, top, &data)) << "the first row stays";
    std::vector<PF_Object*> second {list->ItemAtRow(2)};
    ASSERT_TRUE(list->BeginDrag(table, PF_Point(0, 0), 0, second, &data));
    PF_Object* parent = nullptr;
    PF_Object* reference = list->ItemAtRow(0);
    bool before = true;
    EXPECT_EQ(list->DragOpForItem(table, PF_Point(0, 0), 0, &parent, &reference, before, OwnDrag(list)), 0)
        << "nothing goes above the first draggable row";
    list->EndDrag(table, PF_Point(0, 0), data, 0);
}

// The rows may be rebuilt or removed while they are dragged: the drop then
// moves nothing instead of reaching the rows that went.
TEST_F(PF_ListsTest, ADropOfRowsThatWentMeanwhileMovesNothing)
{
    const std::function<void(PF_ImageTextList*)> kMeanwhile[] = {
        [](PF_ImageTextList* list) {
            list->DisposeImageTextInfos();
            list->Table()->ReloadData();
            for (const char* text : {"r0", "r1", "r2", "r3"})
                list->AddItem(text, false);
            list->Table()->ReloadData();
        },
        [](PF_ImageTextList* list) { list->RemoveItem(1); },
    };
    for (const auto& meanwhile : kMeanwhile) {
        PF_ImageTextList* list = ImageList({"r0", "r1", "r2", "r3"});
        list->fDragEnabled = true;
        PF_Table* table = list->Table();
        PF_DragData* data = nullptr;
        std::vector<PF_Object*> dragged {list->ItemAtRow(1)};
        ASSERT_TRUE(list->BeginDrag(table, PF_Point(0, 0), 0, dragged, &data));
        meanwhile(list);
        const std::vector<std::string> rows = Rows(list);
        EXPECT_FALSE(list->AcceptDrop(table, PF_Point(0, 0), 0, nullptr, list->ItemAtRow(2), false, OwnDrag(list)));
        EXPECT_EQ(Rows(list), rows);
        list->EndDrag(table, PF_Point(0, 0), data, 0);
    }
}

TEST_F(PF_ListsTest, AListTakesItsTablesTimersWithItWhenDetachedOrDeleted)
{
    for (const char* how : {"deleted", "detached"}) {
        SCOPED_TRACE(how);
        PF_ImageTextList* list = ImageList({"r0", "r1", "r2"});
        auto* picture = dynamic_cast<PF_StaticPicture*>(list->Table()->ColumnAt(0)->WidgetAt(0));
        ASSERT_NE(picture, nullptr) << "the table was told it is in a window";
        PF_TextControl* field = picture->TextField();
        ASSERT_NE(field, nullptr);
        const PF_Rect f = field->LayerFrame();
        ClickAt(PF_Point(f.left + 5, f.top + 3));
        ClickAt(PF_Point(f.left + 5, f.top + 3));
        ASSERT_NE(list->Table()->DelayedFocusTimer(), 0u);
        if (std::string(how) == "deleted") {
            fPanel->RemoveChild(list);
            delete list;
        } else {
            fWindow->RemoveLayer(fLayer);
            EXPECT_EQ(list->Table()->DelayedFocusTimer(), 0u);
        }
        EXPECT_TRUE(fWindow->Timers().empty());
        Advance(0.6);
        if (std::string(how) == "detached") {
            fWindow->AddLayer(fLayer);
            EXPECT_GT(list->Table()->CountRows(), 0) << "attaching again reloads the rows";
        }
    }
}

TEST_F(PF_ListsTest, ItemsWithoutAnImageShowThePlaceholderWhenThereIsOne)
{
    PF_BaseImage icon;
    ASSERT_EQ(icon.Initialize(16, 16, 32), PF_BaseImage::kOK);
    for (const PF_Point& size : {PF_Point(16, 16), PF_Point(0, 0)}) {
        SCOPED_TRACE(size.x);
        auto* list = new PF_ImageTextList(size, kListMessage, FOLLOW_LEFT | FOLLOW_TOP);
        list->SetShape(200, 200);
        list->DoLayout();
        Add(list, 0, 0);
        list->AddItem("plain", nullptr, false);
        list->AddItem("with icon", &icon, false);
        list->Table()->Redraw();
        auto* plain = dynamic_cast<PF_StaticPicture*>(list->Table()->ColumnAt(0)->WidgetAt(0));
        auto* withIcon = dynamic_cast<PF_StaticPicture*>(list->Table()->ColumnAt(0)->WidgetAt(1));
        ASSERT_NE(plain, nullptr);
        ASSERT_NE(withIcon, nullptr);
        EXPECT_EQ(withIcon->Image(), &icon);
        EXPECT_STREQ(withIcon->TextField()->Value(), "with icon");
        if (size.x > 0) {
            ASSERT_NE(plain->Image(), nullptr);
            EXPECT_EQ(plain->Image()->fWidth, 16) << "the placeholder";
            EXPECT_GE(list->Table()->RowHeight(), 16 + 4);
        } else {
            EXPECT_EQ(plain->Image(), nullptr);
        }
        fPanel->RemoveChild(list);
        delete list;
    }
}

// Switching an image-text list off and on shows at once on its table's rows.
TEST_F(PF_ListsTest, DisablingAnImageListShowsItsTableOnTheDisabledBackground)
{
    PF_ImageTextList* list = ImageList({"a", "b"});
    const PF_Rect row = list->Table()->RectForRow(1);
    auto rowBackground = [&] {
        return ImagePixel(fLayer->Image(), row.left + list->Table()->LayerFrame().left + 150,
                          (row.top + row.bottom) / 2 + list->Table()->LayerFrame().top);
    };
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on);
        list->Enable(on);
        EXPECT_EQ(rowBackground(), Opaque(on ? PF_ColorOps::WindowBackground : PF_ColorOps::DisabledTextBackground));
    }
}

// The owner may change the list from its handler of the list's message, while
// the table's click, removal or drop that sent it is still under way: the
// list then holds what the handler left, and no row stands for a gone item.
TEST_F(PF_ListsTest, TheOwnerMayChangeTheListFromItsMessage)
{
    struct Owner : public PF_Handler {
        void HandleMessage(PF_Message* message) override
        {
            if (message->fWhat == kListMessage && fOnSelection && !fBusy) {
                fBusy = true;
                fOnSelection();
                fBusy = false;
            }
        }
        std::function<void()> fOnSelection;
        bool fBusy = false;
    };
    const struct {
        const char* name;
        std::function<void(PF_ImageTextList*)> meanwhile;
        std::function<void(PF_ImageTextList*)> event;
        std::vector<std::string> rows;
    } cases[] = {
        {"the clicked row removed", [](PF_ImageTextList* list) { list->RemoveItem(list->SelItem()); },
         [&](PF_ImageTextList* list) { ClickRow(list->Table(), 2); }, {"r0", "r1", "r3"}},
        {"every item renewed on a click",
         [](PF_ImageTextList* list) {
             list->DisposeImageTextInfos();
             list->Table()->ReloadData();
             list->AddItem("new", false);
         },
         [&](PF_ImageTextList* list) { ClickRow(list->Table(), 1); }, {"new"}},
        {"another row removed during a removal", [](PF_ImageTextList* list) { list->RemoveItem(0); },
         [](PF_ImageTextList* list) { list->RemoveItem(1); }, {"r2", "r3"}},
        {"a dragged row removed during its drop",
         [](PF_ImageTextList* list) { list->RemoveItem(list->CountItems() - 1); },
         [this](PF_ImageTextList* list) {
             PF_DragData* data = nullptr;
             std::vector<PF_Object*> dragged {list->ItemAtRow(0)};
             ASSERT_TRUE(list->BeginDrag(list->Table(), PF_Point(0, 0), 0, dragged, &data));
             list->AcceptDrop(list->Table(), PF_Point(0, 0), 0, nullptr, nullptr, false, OwnDrag(list));
             list->EndDrag(list->Table(), PF_Point(0, 0), data, kPFDragOperationMove);
         },
         {"r1", "r2", "r3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PF_ImageTextList* list = ImageList({"r0", "r1", "r2", "r3"});
        list->fDragEnabled = true;
        list->fDropMessage = kDropMessage;
        Owner owner;
        owner.fOnSelection = [&] { c.meanwhile(list); };
        list->fMessageTarget = &owner;
        c.event(list);
        list->fMessageTarget = nullptr;
        EXPECT_EQ(Rows(list), c.rows);
        std::vector<std::string> items;
        for (const ImageTextInfo* item : list->Items())
            items.push_back(item->fText.Buffer());
        EXPECT_EQ(items, c.rows);
        list->Table()->Redraw();
        fPanel->RemoveChild(list);
        delete list;
    }
}

// The owner may delete the list from its handler of the list's message: the
// click, key, call or drop that changed the selection touches nothing of it after.
TEST_F(PF_ListsTest, AListDeletedByItsOwnersHandlerIsLeftAlone)
{
    struct Owner : public PF_Handler {
        void HandleMessage(PF_Message* message) override
        {
            if (message->fWhat != fCode || !fList)
                return;
            PF_View* list = fList;
            fList = nullptr;
            list->Parent()->RemoveChild(list);
            delete list;
        }
        int fCode = kListMessage;
        PF_BaseWidget* fList = nullptr;
    };
    const struct {
        const char* name;
        std::function<void(PF_TextList*)> text;
        std::function<void(PF_ImageTextList*)> image;
    } cases[] = {
        {"a click", [&](PF_TextList* list) { ClickRow(list->Table(), 2); },
         [&](PF_ImageTextList* list) { ClickRow(list->Table(), 2); }},
        {"type-select", [](PF_TextList* list) { list->Table()->OnKeyDown('c', 0, 'c'); },
         [](PF_ImageTextList* list) { list->Table()->OnKeyDown('c', 0, 'c'); }},
        {"a chosen row", [](PF_TextList* list) { list->SetSelItem(1); },
         [](PF_ImageTextList* list) { list->SetSelItem(1); }},
        {"a chosen text", [](PF_TextList* list) { list->SetSelItem("b"); },
         [](PF_ImageTextList* list) { list->SetSelItem("b", true, false); }},
        {"the chosen row removed", [](PF_TextList* list) { list->RemoveItem(0); },
         [](PF_ImageTextList* list) { list->RemoveItem(0); }},
        {"a double click on the chosen row",
         [this](PF_TextList* list) {
             list->Table()->Redraw();
             const PF_Rect rect = list->Table()->RectForRow(0);
             PF_Message details;
             details.Set("doubleclick", true);
             fWindow->OnMouseDown(PF_Point(50, (rect.top + rect.bottom) / 2), 1, 0, &details);
             fWindow->OnMouseUp(PF_Point(50, (rect.top + rect.bottom) / 2), 1, 0, &details);
         },
         [this](PF_ImageTextList* list) {
             list->SetAllowsMultipleSelection(true);
             list->Table()->Redraw();
             const PF_Rect rect = list->Table()->RectForRow(2);
             ClickAt(PF_Point(50, (rect.top + rect.bottom) / 2), PF_Modifier::Shift);
         }},
        {"multiple selection turned off", nullptr,
         [](PF_ImageTextList* list) {
             PF_Handler* owner = list->fMessageTarget;
             list->fMessageTarget = nullptr;
             list->SetAllowsMultipleSelection(true);
             list->SetSelItem(0);
             list->SetSelItem(2, true);
             list->fMessageTarget = owner;
             list->SetAllowsMultipleSelection(false);
         }},
    };
    // `act` on a list whose owner deletes it at its message.
    const auto deletedByItsOwner = [this](auto* list, const auto& act) {
        Owner owner;
        owner.fList = list;
        list->fMessageTarget = &owner;
        act(list);
        EXPECT_EQ(owner.fList, nullptr);
        if (owner.fList) {
            fPanel->RemoveChild(list);
            delete list;
        }
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.text) {
            PF_TextList* text = TextList({"a", "b", "c"});
            text->Table()->Redraw();
            deletedByItsOwner(text, c.text);
        }
        deletedByItsOwner(ImageList({"a", "b", "c"}), c.image);
    }
    for (const int heard : {kDropMessage, kListMessage}) {
        SCOPED_TRACE(heard == kDropMessage ? "a drop" : "the selection a drop moved");
        PF_ImageTextList* list = ImageList({"r0", "r1", "r2", "r3"});
        list->fDragEnabled = true;
        list->fDropMessage = kDropMessage;
        PF_DragData* data = nullptr;
        std::vector<PF_Object*> dragged {list->ItemAtRow(0)};
        ASSERT_TRUE(list->BeginDrag(list->Table(), PF_Point(0, 0), 0, dragged, &data));
        Owner owner;
        owner.fCode = heard;
        owner.fList = list;
        list->fMessageTarget = &owner;
        PF_Table* table = list->Table();
        const PF_Rect row = table->RectForRow(3);
        const PF_Point where(50, (row.top + row.bottom) / 2);
        ASSERT_EQ(table->DropTargetDragOpForPoint(OwnDrag(list), where, 0), kPFDragOperationMove);
        EXPECT_TRUE(table->DropTargetDoDrop(OwnDrag(list), where, 0));
        EXPECT_EQ(owner.fList, nullptr);
        if (owner.fList) {
            list->fMessageTarget = nullptr;
            fPanel->RemoveChild(list);
            delete list;
        }
    }
}

// A list that has the keyboard hands the keys to its rows: the arrows step,
// typing finds a row by its first letters.
TEST_F(PF_ListsTest, AFocusedListTakesTheKeysForItsRows)
{
    const auto keysChoose = [this](auto* list, const auto& selected) {
        ClickRow(list->Table(), 0);
        fLayer->SetFocus(list);
        fWindow->OnKeyDown(PF_Key::Down, 0, PF_Key::Down);
        EXPECT_STREQ(selected(list), "b");
        fWindow->OnKeyDown('c', 0, 'c');
        EXPECT_STREQ(selected(list), "cab");
        fWindow->OnKeyUp('c', 0, 'c');
    };
    PF_TextList* text = TextList({"a", "b", "cab"});
    keysChoose(text, [](PF_TextList* list) { return list->SelItemLabel(); });
    fPanel->RemoveChild(text);
    delete text;
    keysChoose(ImageList({"a", "b", "cab"}), [](PF_ImageTextList* list) { return list->SelItemLabel(); });
}

// Rows dragged apart from each other and dropped on one of themselves have no
// place to go: the position is refused, and the rows shown stay the items'
// own order, also once they are loaded again.
TEST_F(PF_ListsTest, ScatteredRowsAreNotDroppedOnOneOfThemselves)
{
    PF_ImageTextList* list = ImageList({"r0", "r1", "r2", "r3", "r4"});
    list->fDragEnabled = true;
    list->SetAllowsMultipleSelection(true);
    PF_Table* table = list->Table();
    table->SelectItem(list->ItemAtRow(0), false, false);
    table->SelectItem(list->ItemAtRow(2), true, false);
    PF_DragData* data = nullptr;
    std::vector<PF_Object*> dragged {list->ItemAtRow(0), list->ItemAtRow(2)};
    ASSERT_TRUE(list->BeginDrag(table, PF_Point(0, 0), 0, dragged, &data));
    const auto shownAndLoaded = [&] {
        const std::vector<std::string> shown = Rows(list);
        table->ReloadData();
        EXPECT_EQ(Rows(list), shown) << "the rows shown are the items' order";
        return shown;
    };
    for (const bool before : {true, false}) {
        SCOPED_TRACE(before ? "before" : "after");
        PF_Object* parent = nullptr;
        PF_Object* reference = list->ItemAtRow(2);
        bool asked = before;
        EXPECT_EQ(list->DragOpForItem(table, PF_Point(0, 0), 0, &parent, &reference, asked, OwnDrag(list)), 0);
        EXPECT_FALSE(list->AcceptDrop(table, PF_Point(0, 0), 0, nullptr, list->ItemAtRow(2), before, OwnDrag(list)));
        EXPECT_EQ(shownAndLoaded(), (std::vector<std::string> {"r0", "r1", "r2", "r3", "r4"}));
    }
    ASSERT_TRUE(list->AcceptDrop(table, PF_Point(0, 0), 0, nullptr, list->ItemAtRow(4), true, OwnDrag(list)));
    EXPECT_EQ(shownAndLoaded(), (std::vector<std::string> {"r1", "r3", "r0", "r2", "r4"}));
}

// A row given a new label shows it at once in either list, and an index
// outside the rows changes nothing; a row asked into view is scrolled to.
TEST_F(PF_ListsTest, ARelabelledRowShowsItsTextAndARowAskedForComesIntoView)
{
    PF_TextList* text = TextList({"a", "b", "c"});
    text->Table()->Redraw();
    std::vector<std::string> images;
    for (int i = 0; i < 40; ++i)
        images.push_back("row " + std::to_string(i));
    PF_ImageTextList* image = ImageList(images);
    const auto shown = [](PF_Table* table, int row) -> std::string {
        PF_BaseWidget* cell = table->ColumnAt(0)->WidgetAt(row);
        if (auto* picture = dynamic_cast<PF_StaticPicture*>(cell))
            return picture->TextField()->Value();
        auto* field = dynamic_cast<PF_TextControl*>(cell);
        return field ? field->Value() : "";
    };
    for (const int row : {-1, 3, 1}) {
        SCOPED_TRACE(row);
        text->SetItemLabel(row, "new");
        image->SetItemLabel(row == 3 ? 40 : row, "new");
    }
    EXPECT_EQ(Rows(text), (std::vector<std::string> {"a", "new", "c"}));
    EXPECT_EQ(shown(text->Table(), 1), "new");
    EXPECT_EQ(image->GetItem(1), std::string("new"));
    EXPECT_EQ(shown(image->Table(), 1), "new");

    PF_Table* table = image->Table();
    const auto inView = [table](int row) {
        const PF_Rect rect = table->RectForRow(row);
        return rect.top >= table->RowsArea().top && rect.bottom <= table->RowsArea().bottom;
    };
    ASSERT_FALSE(inView(35));
    image->ScrollItemIntoView(35, false);
    EXPECT_TRUE(inView(35));
    image->ScrollItemIntoView(0, false);
    EXPECT_TRUE(inView(0));
    image->ScrollItemIntoView(40, false);
    EXPECT_TRUE(inView(0));
    fPanel->RemoveChild(text);
    delete text;
    fPanel->RemoveChild(image);
    delete image;
}
