// Moving layers as a drop does: order kept, collapsed and expanded
// containers, selected ancestors, layer-order keys after frame 0, names apart in a switch,
// the depth a document may nest, and which drags may start.
#include "layerpaneltest.h"

#include "pf_button.h"
#include "pf_documentformat.h"
#include "pf_dragdata.h"
#include "pf_dragiteminfo.h"
#include "pf_error.h"
#include "pf_staticpicture.h"
#include "pf_textcontrol.h"
#include "switchlayer.h"
#include "zavocommands.h"
#include "zavodoclimits.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <tuple>
#include <utility>

class LayerDragTest : public LayerPanelTest {
protected:
    void SetUp() override
    {
        LayerPanelTest::SetUp();
        BuildTree();
    }
    // Back to front: A, G (g1, g2), B, C; C current.
    void BuildTree()
    {
        DropPanel();
        fDoc = std::make_unique<ZavoDoc>();
        fA = AddVectorLayer("A");
        fGroup = AddGroup("G");
        fG1 = AddVectorLayer("g1", fGroup);
        fG2 = AddVectorLayer("g2", fGroup);
        fB = AddVectorLayer("B");
        fC = AddVectorLayer("C");
        fDoc->SetSelLayer(fC, false, true);
        MakePanel();
    }
    std::vector<std::string> TopNames() const { return ChildNames(fDoc->Root()); }

    MeshLayer *fA = nullptr, *fB = nullptr, *fC = nullptr, *fG1 = nullptr, *fG2 = nullptr;
    GroupLayer* fGroup = nullptr;
};

TEST_F(LayerDragTest, MovedLayersKeepTheirOrderWhereverTheyGo)
{
    using Names = std::vector<std::string>;
    const struct {
        const char* what;
        bool expanded;
        InsertLayerLocation location;
        bool intoGroup;  // the target is the group, else g1
        Names group;
    } cases[] = {
        {"in front of a child", true, INSERT_IN_FRONT, false, {"g1", "A", "B", "g2"}},
        {"behind a child", true, INSERT_BEHIND, false, {"A", "B", "g1", "g2"}},
        {"into a collapsed group: at the back", false, INSERT_INTO, true, {"A", "B", "g1", "g2"}},
        {"into an expanded group: at the front", true, INSERT_INTO, true, {"g1", "g2", "A", "B"}},
        {"below an expanded group's row: its front", true, INSERT_BEHIND, true, {"g1", "g2", "A", "B"}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        BuildTree();
        fGroup->Expand(test.expanded);
        fDoc->SetSelLayer(fC, false, true);
        std::vector<ZavoLayer*> layers = {fA, fB};
        fPanel->MoveLayers(layers, test.intoGroup ? static_cast<ZavoLayer*>(fGroup) : fG1, test.location, false);
        EXPECT_EQ(ChildNames(fGroup), test.group);
        EXPECT_EQ(TopNames(), (Names{"G", "C"}));
    }
}

TEST_F(LayerDragTest, AGroupMovesWithItsSelectedChildAndSelectedTargetsRefuse)
{
    fDoc->SetSelLayer(fGroup, false, true);
    fDoc->SetSelLayer(fG1, true, true);
    std::vector<ZavoLayer*> layers = {fGroup, fG1};
    fPanel->MoveLayers(layers, fC, INSERT_IN_FRONT, false);
    EXPECT_EQ(TopNames(), (std::vector<std::string>{"A", "B", "C", "G"}));
    EXPECT_EQ(ChildNames(fGroup), (std::vector<std::string>{"g1", "g2"}));
    EXPECT_TRUE(fDoc->IsUndoable());
    // Onto a selected row, or onto itself: nothing moves and no undo step is taken.
    BuildTree();
    fDoc->SetSelLayer(fA, false, true);
    fDoc->SetSelLayer(fB, true, true);
    std::vector<ZavoLayer*> onto = {fC};
    fPanel->MoveLayers(onto, fB, INSERT_IN_FRONT, false);
    fPanel->MoveLayers(onto, fC, INSERT_IN_FRONT, false);
    EXPECT_FALSE(fDoc->IsUndoable());
    EXPECT_EQ(TopNames(), (std::vector<std::string>{"A", "G", "B", "C"}));
}

// The key goes at the group's own frame, held to the frame range where the
// group runs ahead of a document frame near its end.
TEST_F(LayerDragTest, AfterFrameZeroAnOrderedGroupKeysItsOrderInstead)
{
    const struct {
        int frame;
        int groupOffset;
    } cases[] = {{5, 0}, {INT_MAX - 2, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        BuildTree();
        fGroup->SetTimingOffset(c.groupOffset);
        fGroup->EnableLayerOrdering(true);
        fGroup->GetLayerOrdering()->SetValue(0, (std::string(fG1->UUID()) + "|" + fG2->UUID()).c_str());
        fDoc->SetCurFrame(c.frame, false, kMuteHonoured);
        std::vector<ZavoLayer*> layers = {fG1};
        fPanel->MoveLayers(layers, fG2, INSERT_IN_FRONT, false);
        EXPECT_EQ(ChildNames(fGroup), (std::vector<std::string>{"g1", "g2"})) << "the children stay";
        EXPECT_EQ(fGroup->LayerByDepth(1), fG1) << "but the depth order follows the key";
        EXPECT_EQ(std::string(fGroup->GetLayerOrdering()->value.Buffer()),
                  std::string(fG2->UUID()) + "|" + fG1->UUID() + "|");
    }
}

// A move that would nest layers deeper than a document may is not made, nor
// is a group made around them: the saved document would no longer open. One
// that reaches the bound is made, and the document opens again.
TEST_F(LayerDragTest, NoMoveNestsLayersDeeperThanADocumentOpens)
{
    GroupLayer* outer = AddGroup("T");
    GroupLayer* receiver = AddGroup("H", outer);  // level 2
    receiver->Expand(false);
    std::vector<GroupLayer*> chain = {AddGroup("D")};  // levels 1 to 1000
    while (chain.size() < ZavoDocLimits::kMaxLayerDepth)
        chain.push_back(AddGroup(("D" + std::to_string(chain.size())).c_str(), chain.back()));
    fDoc->SetSelLayer(chain[1], false, true);
    MakePanel();
    PF_Message group(LayerCommand::kGroupWithSelection);
    fPanel->HandleMessage(&group);
    EXPECT_EQ(chain[1]->Parent(), chain[0]);
    EXPECT_EQ(chain[0]->CountLayers(), 1);
    fDoc->SetSelLayer(outer, false, true);
    std::vector<ZavoLayer*> tooTall = {chain[1]}, fits = {chain[2]};
    fPanel->MoveLayers(tooTall, receiver, INSERT_INTO, false);
    EXPECT_EQ(chain[1]->Parent(), chain[0]);
    EXPECT_FALSE(fDoc->IsUndoable());
    fPanel->MoveLayers(fits, receiver, INSERT_INTO, false);
    ASSERT_EQ(chain[2]->Parent(), receiver);

    char folder[] = "/tmp/zavo-deep-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/deep.zavoproj";
    ASSERT_EQ(fDoc->Save(path.c_str(), PF_DocumentFormat::TypeForPath(path.c_str()), ZavoDoc::SaveOptions{}), 0);
    ZavoDoc opened;
    PF_Error* raw = nullptr;
    const bool loaded = opened.Load(path.c_str(), true, false, &raw);
    std::unique_ptr<PF_Error> error(raw);
    EXPECT_TRUE(loaded);
    std::filesystem::remove_all(folder);
}

TEST_F(LayerDragTest, TheFirstChildOfAnEmptySwitchBecomesItsActiveChild)
{
    auto* switchLayer = static_cast<SwitchLayer*>(SwitchLayer::newSwitchLayer());
    switchLayer->SetName("S");
    fDoc->AddLayer(switchLayer);
    switchLayer->Expand(false);
    std::vector<ZavoLayer*> layers = {fA};
    fPanel->MoveLayers(layers, switchLayer, INSERT_INTO, false);
    ASSERT_EQ(switchLayer->CountLayers(), 1);
    EXPECT_EQ(switchLayer->ActiveChild(0), fA);
}

// The switch takes the document's frame and shifts it by its own timing:
// shifted once more, it would show another frame until the next one.
TEST_F(LayerDragTest, AnEmptySwitchShiftedInTimeStaysAtTheDocumentsFrameWhenItGetsItsFirstChild)
{
    auto* switchLayer = static_cast<SwitchLayer*>(SwitchLayer::newSwitchLayer());
    fDoc->AddLayer(switchLayer);
    switchLayer->Expand(false);
    switchLayer->SetTimingOffset(5);
    fDoc->SetCurFrame(10, false, kMuteHonoured);
    ASSERT_EQ(switchLayer->CurFrame(), 15);
    std::vector<ZavoLayer*> layers = {fA};
    fPanel->MoveLayers(layers, switchLayer, INSERT_INTO, false);
    EXPECT_EQ(switchLayer->CurFrame(), 15);
}

// A layer moved into or out of a group shifted in time goes on showing its
// keys at the same document frames: its own offset takes up the difference.
// A particle layer's templates run in its own time: theirs stays.
TEST_F(LayerDragTest, AMovedLayerKeepsItsPlaceInTheDocumentsTime)
{
    enum Target { kGroup, kInner, kTop, kParticles };
    const struct {
        const char* what;
        int groupOffset;
        int innerOffset;  // of a group H inside G
        bool fromGroup;   // g1 moves, else A
        Target target;
    } cases[] = {
        {"into a group running ahead", 4, 0, false, kGroup},
        {"into a group running behind", -3, 0, false, kGroup},
        {"out of a group running ahead", 6, 0, true, kTop},
        {"into a group inside a shifted one", 2, 5, false, kInner},
        {"from a group into a group inside it", -4, 3, true, kInner},
        {"from a shifted group into a particle layer", 6, 0, true, kParticles},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BuildTree();
        GroupLayer* inner = AddGroup("H", fGroup);
        auto* particles = static_cast<GroupLayer*>(ZavoLayer::CreateLayer(LT_PARTICLE));
        fDoc->AddLayer(particles);
        fGroup->SetTimingOffset(c.groupOffset);
        inner->SetTimingOffset(c.innerOffset);
        MeshLayer* moved = c.fromGroup ? fG1 : fA;
        moved->fTranslation.SetValue(1, PF_Vector3(0.0f, 0.0f, 0.0f));
        moved->fTranslation.SetValue(20, PF_Vector3(1.9f, 0.0f, 0.0f));
        fDoc->SetCurFrame(10, false, kMuteHonoured);
        const int before = moved->TotalTimingOffset();
        const float x = moved->fTranslation.value.x;
        const std::vector<std::string> top = TopNames();
        std::vector<ZavoLayer*> layers = {moved};
        GroupLayer* const into[] = {fGroup, inner, nullptr, particles};
        if (c.target == kTop)
            fPanel->MoveLayers(layers, fB, INSERT_IN_FRONT, false);
        else
            fPanel->MoveLayers(layers, into[c.target], INSERT_INTO, false);
        ASSERT_EQ(moved->Parent(), into[c.target]);
        if (c.target == kParticles) {
            EXPECT_EQ(moved->TimingOffset(), 0);
        } else {
            EXPECT_EQ(moved->TotalTimingOffset(), before);
            EXPECT_FLOAT_EQ(moved->fTranslation.value.x, x);
        }
        fDoc->Undo();
        EXPECT_EQ(TopNames(), top) << "one step undoes it";
    }
}

// A switch picks its child by name: a layer dropped into it, or beside one of
// its children, under a sibling's name is renamed, so that the switch can
// still show it.
TEST_F(LayerDragTest, ALayerDroppedIntoASwitchUnderASiblingsNameIsRenamed)
{
    auto* switchLayer = static_cast<SwitchLayer*>(SwitchLayer::newSwitchLayer());
    switchLayer->SetName("S");
    fDoc->AddLayer(switchLayer);
    switchLayer->Expand(false);
    fG2->SetName("g1");
    fB->SetName("g1");
    std::vector<ZavoLayer*> into = {fG1}, again = {fG2}, beside = {fB};
    fPanel->MoveLayers(into, switchLayer, INSERT_INTO, false);
    fPanel->MoveLayers(again, switchLayer, INSERT_INTO, false);
    fPanel->MoveLayers(beside, fG1, INSERT_IN_FRONT, false);
    std::vector<std::string> names = ChildNames(switchLayer);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"g1", "g1 2", "g1 3"}));
    for (ZavoLayer* child : {fG1, fG2, fB}) {
        switchLayer->SetValue(0, child->Name());
        EXPECT_EQ(switchLayer->ActiveChild(0), child) << child->Name();
    }
}

TEST_F(LayerDragTest, RowsDragOnlyInStackingOrderAndNeverFromTheEyeColumn)
{
    PF_Table* table = fPanel->Table();
    const PF_Rect eye = table->RectForColumnAtIndex(0);
    const PF_Point inName(table->RectForColumnAtIndex(2).left + 4, 40);
    EXPECT_TRUE(fPanel->WantsBeginDrag(table, 0, inName, 1, fA));
    EXPECT_FALSE(fPanel->WantsBeginDrag(table, 0, inName, 2, fA)) << "secondary button";
    EXPECT_FALSE(fPanel->WantsBeginDrag(table, 0, PF_Point(eye.left + 2, 40), 1, fA));
    fPanel->SortButton()->SetValue(true, false, false);
    EXPECT_FALSE(fPanel->WantsBeginDrag(table, 0, inName, 1, fA)) << "sorted";
    fPanel->SortButton()->SetValue(false, false, false);
    fPanel->SetSearchContextValue("B", false);
    EXPECT_FALSE(fPanel->WantsBeginDrag(table, 0, inName, 1, fA)) << "filtered";
}

// The payload is kept from drag to drag: each drag still gets a picture of its
// own row, placed by its own pointer.
TEST_F(LayerDragTest, EveryDragShowsItsOwnRowUnderThePointer)
{
    PF_Table* table = fPanel->Table();
    const struct {
        MeshLayer* layer;
        PF_Point where;
    } drags[] = {{fC, PF_Point(60, 12)}, {fA, PF_Point(90, 70)}};
    for (const auto& drag : drags) {
        SCOPED_TRACE(drag.layer->Name());
        fDoc->SetSelLayer(drag.layer, false, true);
        fPanel->RefreshLayersTable();
        PF_DragData* payload = nullptr;
        ASSERT_TRUE(table->DragSourceBeginDrag(drag.where, 0, &payload));
        ASSERT_NE(payload->fDragImage, nullptr);
        EXPECT_EQ(payload->fDragImageFrame.left, drag.where.x + 16);
        EXPECT_EQ(payload->fDragImageFrame.top, drag.where.y);
        table->DragSourceEndDrag(drag.where, payload, 0);
    }
}

// The drop side through the table, as the window hands it a drag of its rows:
// a drop into a dragged group or one of its children, or from elsewhere, is
// refused and highlights nothing; a drop onto another group's row goes in.
TEST_F(LayerDragTest, DropsIntoADraggedGroupOrFromElsewhereAreRefused)
{
    fGroup->Expand(true);
    PF_Table* table = fPanel->Table();
    auto middleOf = [&](ZavoLayer* layer) {
        PF_Rect row = table->RectForRow(table->RowForItem(layer));
        table->ViewToWnd(row);
        return PF_Point(row.left + 40, (row.top + row.bottom) / 2);
    };
    auto drag = [&](ZavoLayer* layer) {
        fDoc->SetSelLayer(layer, false, true);
        fPanel->RefreshLayersTable();
        PF_DragData* payload = nullptr;
        EXPECT_TRUE(table->DragSourceBeginDrag(middleOf(layer), 0, &payload));
        PFDragItemInfo info;
        info.fSource = payload ? payload->fOwner : nullptr;
        info.fOperations = 4;
        return std::make_pair(payload, info);
    };

    auto [payload, info] = drag(fGroup);
    for (ZavoLayer* inside : {static_cast<ZavoLayer*>(fGroup), static_cast<ZavoLayer*>(fG1)}) {
        SCOPED_TRACE(inside->Name());
        EXPECT_EQ(table->DropTargetDragOpForPoint(info, middleOf(inside), 0), 0);
        EXPECT_EQ(fPanel->HighlightRow(), -1);
        EXPECT_FALSE(table->DropTargetDoDrop(info, middleOf(inside), 0));
    }
    PFDragItemInfo foreign = info;
    foreign.fSource = nullptr;
    EXPECT_EQ(table->DropTargetDragOpForPoint(foreign, middleOf(fB), 0), 0);
    EXPECT_FALSE(table->DropTargetDoDrop(foreign, middleOf(fB), 0));
    table->DragSourceEndDrag(middleOf(fGroup), payload, 0);
    EXPECT_EQ(TopNames(), (std::vector<std::string>{"A", "G", "B", "C"}));
    EXPECT_EQ(ChildNames(fGroup), (std::vector<std::string>{"g1", "g2"}));
    EXPECT_FALSE(fDoc->IsUndoable());

    std::tie(payload, info) = drag(fA);
    EXPECT_EQ(table->DropTargetDragOpForPoint(info, middleOf(fGroup), 0), 4);
    EXPECT_EQ(fPanel->HighlightRow(), table->RowForItem(fGroup));
    EXPECT_TRUE(table->DropTargetDoDrop(info, middleOf(fGroup), 0));
    EXPECT_EQ(fPanel->HighlightRow(), -1);
    table->DragSourceEndDrag(middleOf(fGroup), payload, 0);
    EXPECT_EQ(ChildNames(fGroup), (std::vector<std::string>{"g1", "g2", "A"})) << "an expanded group's front";
    EXPECT_EQ(TopNames(), (std::vector<std::string>{"G", "B", "C"}));
}

// The receiving row's icon is tinted while a drag hovers over it; a drag that
// leaves the panel and ends elsewhere leaves every row's icon as it was.
TEST_F(LayerDragTest, ADragThatEndsElsewhereLeavesNoRowTinted)
{
    PF_Table* table = fPanel->Table();
    auto nameIcon = [&](ZavoLayer* layer) -> const PF_image* {
        for (int j = 0; j < table->PreparedRowCount(); ++j)
            if (table->PreparedRowIndex(j) == table->RowForItem(layer))
                return static_cast<PF_StaticPicture*>(table->ColumnWithID("Name")->WidgetAt(j))->Image();
        return nullptr;
    };
    const PF_image* plain = nameIcon(fGroup);
    ASSERT_TRUE(plain && plain->fPixels);
    PF_Rect row = table->RectForRow(table->RowForItem(fGroup));
    table->ViewToWnd(row);
    const PF_Point onGroup(row.left + 40, (row.top + row.bottom) / 2);
    fDoc->SetSelLayer(fA, false, true);
    fPanel->RefreshLayersTable();
    PF_Rect from = table->RectForRow(table->RowForItem(fA));
    table->ViewToWnd(from);
    PF_DragData* payload = nullptr;
    ASSERT_TRUE(table->DragSourceBeginDrag(PF_Point(from.left + 40, from.top + 4), 0, &payload));
    PFDragItemInfo info;
    info.fSource = payload->fOwner;
    info.fOperations = 4;
    EXPECT_EQ(table->DropTargetDragOpForPoint(info, onGroup, 0), 4);
    EXPECT_NE(nameIcon(fGroup), plain) << "tinted while the drag hovers";
    info.fOperations = 0;  // the drag leaves the window
    EXPECT_EQ(table->DropTargetDragOpForPoint(info, onGroup, 0), 0);
    table->DragSourceEndDrag(onGroup, payload, 0);
    const PF_image* after = nameIcon(fGroup);
    ASSERT_TRUE(after && after->fPixels);
    EXPECT_EQ(std::memcmp(after->fPixels, plain->fPixels, static_cast<size_t>(plain->fRowBytes) * plain->fHeight), 0);
}

// Below the last row the layers go to the back, in their order, also when the
// back-most layer is among them.
TEST_F(LayerDragTest, RowsDroppedBelowTheLastRowGoToTheBackInTheirOrder)
{
    using Names = std::vector<std::string>;
    const struct {
        const char* what;
        Names dragged;  // selected in this order
        Names top;
    } cases[] = {
        {"the back-most among them", {"B", "A"}, {"A", "B", "G", "C"}},
        {"the back-most not among them", {"C", "B"}, {"B", "C", "A", "G"}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        BuildTree();
        PF_Table* table = fPanel->Table();
        for (size_t i = 0; i < test.dragged.size(); ++i)
            fDoc->SetSelLayer(fDoc->LayerByName(test.dragged[i].c_str()), i > 0, true);
        fPanel->RefreshLayersTable();
        PF_Rect last = table->RectForRow(table->CountVisibleRows() - 1);
        PF_Rect first = table->RectForRow(table->RowForItem(fDoc->LayerByName(test.dragged[0].c_str())));
        table->ViewToWnd(last);
        table->ViewToWnd(first);
        PF_DragData* payload = nullptr;
        ASSERT_TRUE(table->DragSourceBeginDrag(PF_Point(first.left + 40, first.top + 4), 0, &payload));
        PFDragItemInfo info;
        info.fSource = payload->fOwner;
        info.fOperations = 4;
        const PF_Point below(last.left + 40, last.bottom + 20);
        EXPECT_TRUE(table->DropTargetDoDrop(info, below, 0));
        table->DragSourceEndDrag(below, payload, 0);
        EXPECT_EQ(TopNames(), test.top);
    }
}

// Rows reloaded while a drag runs number the layers afresh: the drop still
// moves the layers that were dragged.
TEST_F(LayerDragTest, ADropAfterTheRowsWereReloadedMovesTheDraggedLayers)
{
    PF_Table* table = fPanel->Table();
    fDoc->SetSelLayer(fB, false, true);
    fPanel->RefreshLayersTable();
    PF_Rect from = table->RectForRow(table->RowForItem(fB));
    table->ViewToWnd(from);
    PF_DragData* payload = nullptr;
    ASSERT_TRUE(table->DragSourceBeginDrag(PF_Point(from.left + 40, from.top + 4), 0, &payload));
    PFDragItemInfo info;
    info.fSource = payload->fOwner;
    info.fOperations = 4;
    AddVectorLayer("N");
    fPanel->RefreshLayersTable();
    PF_Rect last = table->RectForRow(table->CountVisibleRows() - 1);
    table->ViewToWnd(last);
    const PF_Point below(last.left + 40, last.bottom + 20);
    EXPECT_TRUE(table->DropTargetDoDrop(info, below, 0));
    table->DragSourceEndDrag(below, payload, 0);
    EXPECT_EQ(TopNames(), (std::vector<std::string>{"B", "A", "G", "C", "N"}));
}

// A drag of rows begun but not yet under way when the panel closes leaves
// nothing behind: the next panel's rows drag again.
TEST_F(LayerDragTest, APanelClosedBeforeItsDragRunsLeavesDragsPossible)
{
    struct Restore {
        ~Restore()
        {
            PF_Wnd::fCurDragData = nullptr;
            PF_Wnd::fCurDragSource = nullptr;
            PF_Wnd::fCurDragSourceWin = nullptr;
        }
    } restore;
    auto beginDrag = [&] {
        PF_Table* table = fPanel->Table();
        PF_Rect row = table->RectForRow(table->RowForItem(fC));
        table->ViewToWnd(row);
        return fWindow->HandleBeginDrag(table, PF_Point(row.left + 40, (row.top + row.bottom) / 2), 0, nullptr);
    };
    ASSERT_TRUE(beginDrag());
    ASSERT_NE(PF_Wnd::fCurDragData, nullptr);
    BuildTree();
    EXPECT_EQ(PF_Wnd::fCurDragData, nullptr);
    EXPECT_EQ(PF_Wnd::fCurDragSource, nullptr);
    EXPECT_TRUE(beginDrag());
    PF_Wnd::HandleEndDrag(PF_Point(0, 0), 0);
}

// A script or an undo may take layers out of the document while a drag runs,
// before the rows are rebuilt: a dragged layer gone stays out, and a drop
// next to a layer gone moves nothing.
TEST_F(LayerDragTest, LayersTakenOutDuringADragAreNeitherMovedNorTargeted)
{
    const struct {
        const char* what;
        bool dragGone;  // else the drop target is gone
        std::vector<std::string> names;
    } cases[] = {
        {"the dragged layer", true, {"A", "G", "C"}},
        {"the target", false, {"G", "B", "C"}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        BuildTree();
        PF_Table* table = fPanel->Table();
        fDoc->SetSelLayer(fB, false, true);
        fPanel->RefreshLayersTable();
        auto middleOf = [&](ZavoLayer* layer) {
            PF_Rect row = table->RectForRow(table->RowForItem(layer));
            table->ViewToWnd(row);
            return PF_Point(row.left + 40, (row.top + row.bottom) / 2 - 2);
        };
        PF_DragData* payload = nullptr;
        ASSERT_TRUE(table->DragSourceBeginDrag(middleOf(fB), 0, &payload));
        PFDragItemInfo info;
        info.fSource = payload->fOwner;
        info.fOperations = 4;
        ZavoLayer* gone = test.dragGone ? static_cast<ZavoLayer*>(fB) : static_cast<ZavoLayer*>(fA);
        const PF_Point drop = middleOf(test.dragGone ? static_cast<ZavoLayer*>(fC) : gone);
        std::unique_ptr<ZavoLayer> removed(gone);
        ASSERT_TRUE(fDoc->Root()->RemoveLayer(gone, true));
        fDoc->SetSelLayer(test.dragGone ? fA : fC, false, true);  // never the target: no layer moves next to a selected one
        table->DropTargetDoDrop(info, drop, 0);
        table->DragSourceEndDrag(drop, payload, 0);
        EXPECT_EQ(TopNames(), test.names);
        EXPECT_FALSE(fDoc->IsUndoable());
    }
}

// A group a script took out while its row still shows is no place to drop.
TEST_F(LayerDragTest, AGroupTakenOutDuringADragOffersNoDropOntoItsRow)
{
    PF_Table* table = fPanel->Table();
    fDoc->SetSelLayer(fB, false, true);
    fPanel->RefreshLayersTable();
    auto middleOf = [&](ZavoLayer* layer) {
        PF_Rect row = table->RectForRow(table->RowForItem(layer));
        table->ViewToWnd(row);
        return PF_Point(row.left + 40, (row.top + row.bottom) / 2);
    };
    PF_DragData* payload = nullptr;
    ASSERT_TRUE(table->DragSourceBeginDrag(middleOf(fB), 0, &payload));
    PFDragItemInfo info;
    info.fSource = payload->fOwner;
    info.fOperations = 4;
    const PF_Point drop = middleOf(fGroup);
    EXPECT_EQ(table->DropTargetDragOpForPoint(info, drop, 0), 4) << "onto the group while it is there";
    std::unique_ptr<ZavoLayer> removed(fGroup);
    ASSERT_TRUE(fDoc->Root()->RemoveLayer(fGroup, true));
    EXPECT_EQ(table->DropTargetDragOpForPoint(info, drop, 0), 0);
    EXPECT_FALSE(table->DropTargetValidateDrop(info, drop, 0));
    table->DragSourceEndDrag(drop, payload, 0);
}
