// The actions panel, its list and name dialogs, and action files.
#include "actioninfo.h"
#include "actionlist.h"
#include "actionwnd.h"
#include "bonelayer.h"
#include "duplicateactiondlog.h"
#include "filesizelimit.h"
#include "grouplayer.h"
#include "imagetextinfo.h"
#include "m_bone.h"
#include "m_skeleton.h"
#include "meshlayer.h"
#include "newactiondlog.h"
#include "pf_alert.h"
#include "pf_app.h"
#include "pf_button.h"
#include "pf_colorops.h"
#include "pf_contentfolderapp.h"
#include "pf_graphics.h"
#include "pf_tabbar.h"
#include "pf_menu.h"
#include "pf_scrollbar.h"
#include "pf_sortdescriptor.h"
#include "pf_table.h"
#include "pf_tablecolumn.h"
#include "pf_textcontrol.h"
#include "pf_wnd.h"
#include "timelinetest.h"
#include "zavocommands.h"
#include "zavolayerref.h"

#include <QFileDialog>
#include <QFileInfo>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// A fresh folder under the temporary folder, removed with the object.
struct ScratchFolder {
    ScratchFolder()
    {
        char name[] = "/tmp/zavo-actions-XXXXXX";
        fPath = mkdtemp(name);
    }
    ~ScratchFolder() { fs::remove_all(fPath); }
    std::string fPath;
};

std::vector<PF_AlertInfo> gAlerts;

int RecordAlert(PF_AlertInfo& info)
{
    gAlerts.push_back(info);
    return 0;
}

}  // namespace

class ActionWndTest : public TimelineTest {
protected:
    void TearDown() override
    {
        if (fHolder && fActions)
            fHolder->RemoveChild(fActions.get());
        fWindow.reset();
        fActions.reset();
        TimelineTest::TearDown();
    }
    ActionWnd* Panel()
    {
        if (!fActions)
            fActions = std::make_unique<ActionWnd>(nullptr, fDoc.get());
        return fActions.get();
    }
    void Send(int what)
    {
        PF_Message message(what);
        Panel()->HandleMessage(&message);
    }
    // An action of the current layer with keys at the frames.
    void AddAction(ZavoLayer* layer, const char* name, std::vector<int> frames)
    {
        layer->ActivatePose(name, true);
        for (int f : frames)
            layer->fBlur.SetValue(f, static_cast<float>(f));
        layer->ActivatePose(nullptr, true);
    }
    // Answers the next name dialog with OK, noting the name it proposed.
    void AcceptName(std::string* proposed, const char* typed = nullptr)
    {
        Answer(PF_ModalAnswer::Callback("dialog", [proposed, typed](PF_ModalRun& run) {
            NewActionDlog* dialog = NewActionDlog::Current();
            *proposed = dialog ? dialog->NameField()->Value() : "";
            if (dialog && typed)
                dialog->NameField()->SetValue(typed, false, false);
            PF_Message ok(PF_Dialog::kOK);
            if (dialog)
                dialog->HandleMessage(&ok);
            else
                run.fEnd(PF_Dialog::kCancel);
        }));
    }
    // The list moved its second action above the first.
    void DropSecondActionFirst()
    {
        const std::vector<ImageTextInfo*> items = Panel()->List()->Items();
        PF_Message drop(ActionList::kReorderMessage);
        drop.Set("count", 1);
        drop.Set("where", 1);
        drop.SetPtr("item 0", items[2]);
        auto& moved = const_cast<std::vector<ImageTextInfo*>&>(Panel()->List()->Items());
        moved = {items[0], items[2], items[1]};
        Panel()->List()->HandleMessage(&drop);
        moved = items;
    }
    std::vector<std::string> Labels()
    {
        std::vector<std::string> labels;
        for (ImageTextInfo* item : Panel()->List()->Items())
            labels.emplace_back(item->fText.Buffer());
        return labels;
    }
    // The action file of "walk" imported once more, under another name.
    void ImportAgainAs(const char* name)
    {
        Answer(PF_ModalAnswer::Callback("dialog", [name](PF_ModalRun&) {
            DuplicateActionDlog* dialog = DuplicateActionDlog::Current();
            ASSERT_NE(dialog, nullptr);
            dialog->NameField()->SetValue(name, false, false);
            PF_Message ok(PF_Dialog::kOK);
            dialog->HandleMessage(&ok);
        }));
        PF_Message import(ActionCommand::kImportPaths);
        import.Set("path", fActionFile.c_str());
        Panel()->HandleMessage(&import);
    }
    std::vector<std::string> Actions(ZavoLayer* layer)
    {
        std::vector<std::string> names;
        for (int i = 0; i < layer->CountActions(); ++i)
            names.emplace_back(layer->ActionName(i));
        return names;
    }

    // As the layers panel does it: the layer goes, the next one is current.
    void DeleteFirstLayer()
    {
        fDoc->Root()->RemoveLayer(fLayer, true);
        fDoc->FullDepthSort();
        delete fLayer;
        fLayer = nullptr;
        fDoc->SetSelLayer(fSecond, false, true);
    }

    // The panel in a window of its own, 320 by 240; taken out again by TearDown.
    PF_Layer* ShowPanel()
    {
        fWindow = std::make_unique<PF_Wnd>();
        fHolder = new PF_Layer;
        fHolder->SetShape(320, 240);
        fWindow->AddLayer(fHolder);
        fHolder->AddChild(Panel());
        Panel()->SetShape(320, 240);
        return fHolder;
    }
    // A press and release in the window.
    void Click(PF_Point where, int button, bool twice)
    {
        PF_Message details;
        details.Set("doubleclick", twice);
        details.Set("button", button);
        fWindow->OnMouseDown(where, button, 0, &details);
        fWindow->OnMouseUp(where, button, 0, &details);
    }
    // A point of the list's row, in the window.
    PF_Point InRow(int row, int x = 40)
    {
        PF_Table* table = Panel()->List()->Table();
        const PF_Rect r = table->RectForRow(row);
        const PF_Rect frame = table->LayerFrame();
        return PF_Point(frame.left + r.left + x, frame.top + (r.top + r.bottom) / 2);
    }

    std::unique_ptr<ActionWnd> fActions;
    std::string fActionFile;
    MeshLayer* fSecond = nullptr;  // owned by the document
    std::unique_ptr<PF_Wnd> fWindow;
    PF_Layer* fHolder = nullptr;  // owned by fWindow
};

TEST_F(ActionWndTest, NewActionOnABoneLayerProposesTheSelectedBonesName)
{
    auto* bones = new BoneLayer;
    bones->SetName("Bones");
    fDoc->AddLayer(bones);
    fDoc->SetSelLayer(bones, false, true);
    M_Bone* arm = bones->Skeleton()->AddBone(0);
    arm->fName = "arm";
    arm->fSelected = true;
    fDoc->SetCurFrame(5, false, kMuteHonoured);
    const char* expected[] = {"arm", "arm 2", "Action 3"};
    for (const char* name : expected) {
        SCOPED_TRACE(name);
        std::string proposed;
        AcceptName(&proposed);
        Send(ActionCommand::kNewAction);
        EXPECT_EQ(proposed, name);
        EXPECT_TRUE(bones->HasAction(name));
        EXPECT_STREQ(bones->CurrentAction(), name);
        EXPECT_EQ(fDoc->CurrentFrame(), 1);
        bones->ActivatePose(nullptr, true);
    }
}

// "Action 1" deleted after "Action 2" was made: the next number is taken.
TEST_F(ActionWndTest, NewActionProposesANumberNoActionHasYet)
{
    AddAction(fLayer, "Action 2", {1, 4});
    for (const char* name : {"Action 3", "Action 4"}) {
        SCOPED_TRACE(name);
        std::string proposed;
        AcceptName(&proposed);
        Send(ActionCommand::kNewAction);
        EXPECT_EQ(proposed, name);
        EXPECT_STREQ(fLayer->CurrentAction(), name);
        fLayer->ActivatePose(nullptr, true);
    }
    EXPECT_EQ(Actions(fLayer), (std::vector<std::string>{"Action 2", "Action 3", "Action 4"}));
}

// A rig holding a drawing, both keyed in "walk", with "run" after it: each edit of the actions
// undoes to the document saved before it and redoes to the one after.
TEST_F(ActionWndTest, ActionEditsUndoAndRedoToTheDocumentsAroundThem)
{
    std::string proposed;
    const struct {
        const char* name;
        std::function<void()> edit;
        // The drawing's actions after it; none: the whole document is compared.
        std::vector<std::string> drawingActions;
    } cases[] = {
        // Editing a new action keys its markers, which reads back otherwise.
        {"new", [&] { AcceptName(&proposed, "jump"); Send(ActionCommand::kNewAction); }, {"walk", "run", "jump"}},
        {"rename", [&] { AcceptName(&proposed, "stroll"); Send(ActionCommand::kRename); }, {}},
        {"delete", [&] { Send(ActionCommand::kDelete); }, {}},
        {"insert a copy", [&] { Send(ActionCommand::kInsertCopy); }, {}},
        {"drop to the front", [&] { DropSecondActionFirst(); }, {}},
        // "walk" is connected to its action file.
        {"import the file again", [&] { ImportAgainAs("walk 2"); }, {}},
        {"convert to relative", [&] { Send(ActionCommand::kConvertToRelative); }, {}},
        {"remove the external connection", [&] { Send(ActionCommand::kRemoveExternalConnection); }, {}},
    };
    // As a save writes it: no selection marks, and the references stamped
    // with the time of the save, as the dates are.
    const auto saved = [&] {
        ZavoDocWriter writer("/tmp/actions.zavo", nullptr, false);
        fDoc->SaveToWriter(writer, nullptr, false, nullptr, 0);
        static const std::regex stamp("\"modified\": *[0-9.e+]+");
        return std::regex_replace(WithDatesPinned(std::string(writer.text(), writer.length())), stamp, "*");
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder scratch;
        fActionFile = scratch.fPath + "/walk.zavoaction";
        fActions.reset();
        fDoc = std::make_unique<ZavoDoc>();
        auto* rig = new BoneLayer;
        rig->SetName("Rig");
        rig->Skeleton()->AddBone(0);
        fDoc->AddLayer(rig);
        auto* arm = new MeshLayer;
        arm->SetName("Arm");
        rig->AddLayer(arm);
        rig->ActivatePose("walk", true);
        arm->fBlur.SetValue(4, 2.0f);
        rig->fBlur.SetValue(8, 1.0f);
        rig->ActivatePose("run", true);
        rig->ActivatePose(nullptr, true);
        fDoc->SetSelLayer(rig, false, true);
        fDoc->SetCurFrame(5, false, kMuteHonoured);
        Send(AppMessage::kRefreshPanels);
        ASSERT_TRUE(Panel()->List()->SetSelItem("walk"));
        PF_Path folder(scratch.fPath.c_str());
        ASSERT_TRUE(Panel()->HandleExport(&folder));
        fDoc->AddActionReference(fActionFile.c_str(), "walk", rig->UUID(), 0);
        const std::string before = saved();
        c.edit();
        const std::string after = saved();
        ASSERT_NE(after, before);
        fDoc->Undo();
        EXPECT_EQ(saved(), before);
        fDoc->Redo();
        if (c.drawingActions.empty())
            EXPECT_EQ(saved(), after);
        else
            EXPECT_EQ(Actions(static_cast<GroupLayer*>(fDoc->LayerByName("Rig"))->Layer(0)), c.drawingActions);
    }
}

TEST_F(ActionWndTest, NewActionIsDisabledAtTheActionLimit)
{
    EXPECT_EQ(Panel()->fMaxActions, 10000);
    for (int i = 0; i < 9999; ++i)
        fLayer->fActions.emplace_back(("a" + std::to_string(i)).c_str());
    Send(AppMessage::kRefreshPanels);
    EXPECT_TRUE(Panel()->IsButtonEnabled(ActionCommand::kNewAction));
    fLayer->fActions.emplace_back("last");
    Send(AppMessage::kRefreshPanels);
    EXPECT_FALSE(Panel()->IsButtonEnabled(ActionCommand::kNewAction));
    Send(ActionCommand::kNewAction);  // no dialog runs: the queue is empty and nothing changes
    EXPECT_EQ(fLayer->CountActions(), 10000);
}

TEST_F(ActionWndTest, InsertReferenceOnlyFromTheMainlineAfterFrameZero)
{
    AddAction(fLayer, "walk", {1, 10});
    const struct {
        int frame;
        bool editing;
        bool reference, copy;
    } cases[] = {{0, false, false, false}, {5, false, true, true}, {5, true, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frame << " " << c.editing);
        fLayer->ActivatePose(c.editing ? "walk" : nullptr, false);
        fDoc->SetCurFrame(c.frame, false, kMuteHonoured);
        Send(AppMessage::kRefreshPanels);
        Panel()->List()->SetSelItem(1, false, false);
        Send(ActionCommand::kUpdateButtons);
        EXPECT_EQ(Panel()->IsButtonEnabled(ActionCommand::kInsertReference), c.reference);
        EXPECT_EQ(Panel()->IsButtonEnabled(ActionCommand::kInsertCopy), c.copy);
        EXPECT_TRUE(Panel()->IsButtonEnabled(ActionCommand::kDelete));
    }
}

TEST_F(ActionWndTest, TheMainlineRowStaysFirstAndIsNeverFilteredOut)
{
    AddAction(fLayer, "walk cycle", {1, 10});
    AddAction(fLayer, "jump", {1, 10});
    Send(AppMessage::kRefreshPanels);
    ActionList* list = Panel()->List();
    ASSERT_EQ(Labels(), (std::vector<std::string>{"--- Mainline ---", "walk cycle", "jump"}));
    ImageTextInfo* mainline = list->Items()[0];
    ImageTextInfo* walk = list->Items()[1];
    ImageTextInfo* jump = list->Items()[2];
    PF_Table* table = list->Table();
    EXPECT_FALSE(list->ShouldFilterItem(table, mainline, PF_String("WALK")));
    EXPECT_FALSE(list->ShouldFilterItem(table, walk, PF_String("WALK")));
    EXPECT_TRUE(list->ShouldFilterItem(table, jump, PF_String("WALK")));
    for (bool ascending : {true, false}) {
        SCOPED_TRACE(ascending);
        PFSortDescriptor key("Text", ascending);
        const std::vector<PFSortDescriptor*> keys{&key};
        EXPECT_LT(list->CompareItems(table, mainline, jump, keys), 0);
        EXPECT_GT(list->CompareItems(table, jump, mainline, keys), 0);
        EXPECT_EQ(list->CompareItems(table, jump, walk, keys), ascending ? -1 : 1);
    }
    fLayer->ActivatePose("jump", false);  // the active row stays too
    EXPECT_FALSE(list->ShouldFilterItem(table, jump, PF_String("WALK")));
}

// A refresh refills the rows; the list keeps the place the user scrolled to
// and still shows the active row.
TEST_F(ActionWndTest, ARefreshKeepsTheListScrolledWhereTheUserLeftIt)
{
    for (int i = 0; i < 40; ++i)
        AddAction(fLayer, ("action " + std::to_string(i)).c_str(), {1, 10});
    Send(AppMessage::kRefreshPanels);
    PF_Table* table = Panel()->List()->Table();
    PF_ScrollBar* bar = table->VerticalScrollBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_GT(bar->GetRange().y, 60);
    bar->SetValue(60, false, true);
    Send(AppMessage::kRefreshPanels);
    // The refresh may give the table another bar.
    bar = table->VerticalScrollBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->Value(), 60);
    fLayer->ActivatePose("action 35", false);
    Send(AppMessage::kRefreshPanels);
    const PF_Rect active = table->RectForRow(Panel()->List()->SelItem());
    EXPECT_LE(active.bottom, table->RowsArea().bottom);
    EXPECT_GE(active.top, table->RowsArea().top);
}

TEST_F(ActionWndTest, TheKindTabsSortActionsIntoMorphsAndRegularOnes)
{
    AddAction(fLayer, "smile", {1});
    AddAction(fLayer, "walk", {1, 10});
    fLayer->ActivatePose("walk", false);
    Send(AppMessage::kRefreshPanels);
    Panel()->List()->fFilterKind = ActionList::kMorphs;
    Panel()->List()->UpdateList();
    EXPECT_EQ(Labels(), (std::vector<std::string>{"--- Mainline ---", "smile"}));
    EXPECT_EQ(Panel()->List()->SelItem(), 0);
    EXPECT_STREQ(fLayer->CurrentAction(), "");  // the filtered-out active action is left
    Panel()->List()->fFilterKind = ActionList::kRegular;
    Panel()->List()->UpdateList();
    EXPECT_EQ(Labels(), (std::vector<std::string>{"--- Mainline ---", "walk"}));
}

// The document edits the action its layer shows: left behind, the layer would
// stay at its frame 0 whatever the document's frame.
TEST_F(ActionWndTest, AKindTabHidingTheActiveActionReturnsTheDocumentToTheMainline)
{
    AddAction(fLayer, "walk", {1, 10});
    Send(AppMessage::kRefreshPanels);
    ASSERT_TRUE(Panel()->List()->SelectAction("walk"));
    Send(ActionCommand::kActivate);
    ASSERT_STREQ(fDoc->CurrentDocAction().Buffer(), "walk");
    Panel()->List()->fFilterKind = ActionList::kMorphs;
    Send(AppMessage::kRefreshPanels);
    EXPECT_STREQ(fLayer->CurrentAction(), "");
    EXPECT_STREQ(fDoc->CurrentDocAction().Buffer(), "");
    fDoc->SetCurFrame(6, false, kMuteHonoured);
    EXPECT_EQ(fLayer->DocToLayerFrame(6), 6);
    EXPECT_EQ(fLayer->CurFrame(), 6);
}

TEST_F(ActionWndTest, DroppedActionsGoToTheFrontInDraggedOrder)
{
    for (const char* name : {"a", "b", "c", "d"})
        AddAction(fLayer, name, {1, 4});
    Send(AppMessage::kRefreshPanels);
    const std::vector<ImageTextInfo*> items = Panel()->List()->Items();
    // The list moved "c" and "d" directly below the mainline row.
    PF_Message drop(ActionList::kReorderMessage);
    drop.Set("count", 2);
    drop.Set("where", 1);
    drop.SetPtr("item 0", items[3]);
    drop.SetPtr("item 1", items[4]);
    auto& moved = const_cast<std::vector<ImageTextInfo*>&>(Panel()->List()->Items());
    moved = {items[0], items[3], items[4], items[1], items[2]};
    Panel()->List()->HandleMessage(&drop);
    EXPECT_EQ(Actions(fLayer), (std::vector<std::string>{"c", "d", "a", "b"}));
    EXPECT_TRUE(fDoc->IsUndoable());
    moved = items;
}

// A reorder message that carries no actions leaves the document as it was.
TEST_F(ActionWndTest, AnEmptyReorderRecordsNoUndoStep)
{
    for (const char* name : {"a", "b"})
        AddAction(fLayer, name, {1, 4});
    Send(AppMessage::kRefreshPanels);
    fDoc->fDirty = false;
    const struct {
        const char* what;
        bool withCount;
        int count;
    } kCases[] = {
        {"no count", false, 0},
        {"a count of 0", true, 0},
        {"a count without its items", true, 2},
        {"a negative count", true, -3},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        PF_Message drop(ActionList::kReorderMessage);
        if (c.withCount)
            drop.Set("count", c.count);
        drop.Set("where", 1);
        const int steps = fDoc->fUndoCount;
        Panel()->List()->HandleMessage(&drop);
        EXPECT_EQ(fDoc->fUndoCount, steps);
        EXPECT_FALSE(fDoc->fDirty);
        EXPECT_EQ(Actions(fLayer), (std::vector<std::string>{"a", "b"}));
    }
}

TEST_F(ActionWndTest, DeletingTheActiveActionReturnsToTheMainline)
{
    AddAction(fLayer, "walk", {1, 10});
    fLayer->ActivatePose("walk", false);
    fDoc->SetCurrentDocAction("walk");
    Send(AppMessage::kRefreshPanels);
    ASSERT_EQ(Panel()->List()->SelItem(), 1);
    Send(ActionCommand::kDelete);
    EXPECT_FALSE(fLayer->HasAction("walk"));
    EXPECT_STREQ(fLayer->CurrentAction(), "");
    EXPECT_EQ(Labels(), (std::vector<std::string>{"--- Mainline ---"}));
}

// Undoing the making or the renaming of the action being edited takes that
// action away: the document is on the main timeline again with its layer,
// which shows each frame rather than staying at its first.
TEST_F(ActionWndTest, UndoingTheActiveActionsNewOrRenameGoesBackToTheMainline)
{
    std::string proposed;
    const struct {
        const char* name;
        std::function<void()> edit;
    } cases[] = {
        {"new", [&] { AcceptName(&proposed, "jump"); Send(ActionCommand::kNewAction); }},
        {"rename", [&] {
             Panel()->List()->SetSelItem("walk");
             Send(ActionCommand::kActivate);
             AcceptName(&proposed, "stroll");
             Send(ActionCommand::kRename);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fActions.reset();
        fDoc = std::make_unique<ZavoDoc>();
        fLayer = AddVectorLayer("Layer 1");
        fDoc->SetSelLayer(fLayer, false, true);
        fLayer->fBlur.SetValue(12, 12.0f);
        AddAction(fLayer, "walk", {1, 10});
        Send(AppMessage::kRefreshPanels);
        c.edit();
        ASSERT_STRNE(fLayer->CurrentAction(), "");
        fDoc->Undo();
        fDoc->SetCurFrame(6, false, kMuteHonoured);
        EXPECT_STREQ(fDoc->CurrentDocAction().Buffer(), fLayer->CurrentAction());
        EXPECT_EQ(fLayer->DocToLayerFrame(6), 6);
    }
}

// Floating panels keep working while a name dialog runs: an action they make
// under the proposed name (which the dialog takes unasked) is not overwritten,
// and an action or layer they delete is left alone.
TEST_F(ActionWndTest, ANameDialogRespectsWhatChangedWhileItRan)
{
    const struct {
        const char* name;
        int command;
        const char* typed;
        std::function<void()> meanwhile;
        std::vector<std::string> actions;  // of the first layer afterwards
    } cases[] = {
        {"the proposed name taken", ActionCommand::kNewAction, nullptr,
         [this] { AddAction(fLayer, "Action 2", {3}); }, {"walk", "Action 2"}},
        {"the action deleted", ActionCommand::kRename, "run",
         [this] { fLayer->DeletePose("walk"); }, {}},
        {"the layer deleted before a new action", ActionCommand::kNewAction, nullptr,
         [this] { DeleteFirstLayer(); }, {}},
        {"the layer deleted before a rename", ActionCommand::kRename, "run",
         [this] { DeleteFirstLayer(); }, {}},
        {"another layer made current before a new action", ActionCommand::kNewAction, nullptr,
         [this] { fDoc->SetSelLayer(fSecond, false, true); }, {"walk"}},
        {"the panel closed before a new action", ActionCommand::kNewAction, nullptr,
         [this] { fActions.reset(); }, {"walk"}},
        {"the panel closed before a rename", ActionCommand::kRename, "run",
         [this] { fActions.reset(); }, {"walk"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fActions.reset();
        fDoc = std::make_unique<ZavoDoc>();
        fLayer = AddVectorLayer("Layer 1");
        fSecond = AddVectorLayer("Layer 2");
        fDoc->SetSelLayer(fLayer, false, true);
        AddAction(fLayer, "walk", {1, 10});
        Send(AppMessage::kRefreshPanels);
        Panel()->List()->SetSelItem("walk");
        Answer(PF_ModalAnswer::Callback("dialog", [this, &c](PF_ModalRun&) {
            c.meanwhile();
            NewActionDlog* dialog = NewActionDlog::Current();
            ASSERT_NE(dialog, nullptr);
            if (c.typed)
                dialog->NameField()->SetValue(c.typed, false, false);
            PF_Message ok(PF_Dialog::kOK);
            dialog->HandleMessage(&ok);
        }));
        const int steps = fDoc->fUndoCount;
        Send(c.command);
        EXPECT_EQ(fDoc->fUndoCount, steps) << "nothing was done, so nothing is undone";
        if (fLayer) {
            EXPECT_EQ(Actions(fLayer), c.actions);
        }
        EXPECT_TRUE(Actions(fSecond).empty());
        EXPECT_STREQ(fDoc->CurrentDocAction().Buffer(), "");
    }
}

// Rows left from a layer that is no longer current rename nothing there.
TEST_F(ActionWndTest, RenamingARowOfAnotherLayerAsksNothing)
{
    AddAction(fLayer, "walk", {1, 10});
    Send(AppMessage::kRefreshPanels);
    ASSERT_TRUE(Panel()->List()->SetSelItem("walk"));
    MeshLayer* other = AddVectorLayer("Other");
    fDoc->SetSelLayer(other, false, true);
    Send(ActionCommand::kRename);
    EXPECT_EQ(Actions(fLayer), (std::vector<std::string>{"walk"}));
    EXPECT_TRUE(Actions(other).empty());
}

// An action may be named like the mainline row: it shows as the active row
// when it is active, and is deleted as any other.
TEST_F(ActionWndTest, AnActionNamedLikeTheMainlineRowIsDeleted)
{
    AddAction(fLayer, "walk", {1});
    AddAction(fLayer, "--- Mainline ---", {1, 4});
    fLayer->ActivatePose("--- Mainline ---", false);
    Send(AppMessage::kRefreshPanels);
    EXPECT_EQ(Panel()->List()->SelItem(), 2);
    EXPECT_STREQ(fLayer->CurrentAction(), "--- Mainline ---");
    ASSERT_TRUE(Panel()->IsButtonEnabled(ActionCommand::kDelete));
    Send(ActionCommand::kDelete);
    EXPECT_EQ(Actions(fLayer), (std::vector<std::string>{"walk"}));
}

// Layers of a damaged file may share a UUID: the name dialogs and what
// follows their OK keep to the layer they were opened for.
TEST_F(ActionWndTest, NameDialogsKeepToTheirLayerAmongLayersSharingAUUID)
{
    const struct {
        const char* name;
        int command;
        const char* typed;
        std::vector<std::string> shown;  // the actions of the current layer afterwards
    } cases[] = {
        {"a rename", ActionCommand::kRename, "run", {"run", "jump"}},
        {"a new action", ActionCommand::kNewAction, "hop", {"walk", "jump", "hop"}},
        {"a name the current layer has", ActionCommand::kNewAction, "jump", {"walk", "jump"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fActions.reset();
        fDoc = std::make_unique<ZavoDoc>();
        fLayer = AddVectorLayer("First");
        MeshLayer* shown = AddVectorLayer("Shown");
        shown->fUUID = fLayer->fUUID;
        ASSERT_EQ(fDoc->LayerByUUID(shown->UUID()), fLayer);
        AddAction(fLayer, "walk", {1, 10});
        AddAction(shown, "walk", {1, 10});
        AddAction(shown, "jump", {1, 10});
        fDoc->SetSelLayer(shown, false, true);
        Send(AppMessage::kRefreshPanels);
        ASSERT_TRUE(Panel()->List()->SelectAction("walk"));
        gAlerts.clear();
        const PF_AlertHook saved = PF_SetAlertHook(RecordAlert);
        Answer(PF_ModalAnswer::Callback("dialog", [&c](PF_ModalRun& run) {
            NewActionDlog* dialog = NewActionDlog::Current();
            ASSERT_NE(dialog, nullptr);
            dialog->NameField()->SetValue(c.typed, false, false);
            PF_Message ok(PF_Dialog::kOK);
            dialog->HandleMessage(&ok);
            if (!gAlerts.empty())
                run.fEnd(PF_Dialog::kCancel);  // the name was refused: the dialog stayed open
        }));
        Send(c.command);
        PF_SetAlertHook(saved);
        EXPECT_EQ(Actions(shown), c.shown);
        EXPECT_EQ(Actions(fLayer), (std::vector<std::string>{"walk"}));
        EXPECT_EQ(gAlerts.size(), std::string(c.name) == "a name the current layer has" ? 1u : 0u);
    }
}

TEST_F(ActionWndTest, ActivatingTheMainlineReturnsToTheFrameItWasLeftAt)
{
    AddAction(fLayer, "walk", {1, 10});
    fDoc->SetCurFrame(42, false, kMuteHonoured);
    Send(AppMessage::kRefreshPanels);
    Panel()->List()->SetSelItem(1, false, false);
    Send(ActionCommand::kActivate);
    EXPECT_STREQ(fLayer->CurrentAction(), "walk");
    EXPECT_EQ(fDoc->CurrentFrame(), 1);
    Send(ActionCommand::kMainline);
    EXPECT_STREQ(fLayer->CurrentAction(), "");
    EXPECT_EQ(fDoc->CurrentFrame(), 42);
}

// An action the referenced layer owns is not edited through the reference:
// the panel says so and activates nothing. An action the parent group shares
// is activated on the group.
TEST_F(ActionWndTest, ActivatingGoesToTheActionsOwnerButNotThroughAReference)
{
    const struct {
        const char* name;
        bool throughReference;
    } cases[] = {{"reference", true}, {"group", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fActions.reset();
        fDoc = std::make_unique<ZavoDoc>();
        MeshLayer* source = AddVectorLayer("Source");
        AddAction(source, "walk", {1, 10});
        auto* group = new GroupLayer;
        group->SetName("Body");
        fDoc->AddLayer(group);
        auto* arm = new MeshLayer;
        arm->SetName("Arm");
        group->AddLayer(arm);
        AddAction(arm, "walk", {1, 10});
        AddAction(group, "walk", {1, 10});
        if (c.throughReference) {
            ZavoLayerRef reference;
            reference.fSameDoc = true;
            reference.fLayerUUID = source->UUID();
            reference.fSourceLayer = source;
            arm->SetLayerRefInfoSilent(reference);
        }
        fDoc->SetSelLayer(arm, false, true);
        fDoc->SetCurFrame(7, false, kMuteHonoured);
        Send(AppMessage::kRefreshPanels);
        Panel()->List()->SelectAction("walk");
        gAlerts.clear();
        const PF_AlertHook saved = PF_SetAlertHook(RecordAlert);
        Send(ActionCommand::kActivate);
        PF_SetAlertHook(saved);
        if (c.throughReference) {
            ASSERT_EQ(gAlerts.size(), 1u);
            EXPECT_STREQ(gAlerts[0].fMessage.Buffer(),
                         "You cannot edit the original layer's action inside a reference layer.");
            EXPECT_STREQ(arm->CurrentAction(), "");
            EXPECT_STREQ(group->CurrentAction(), "");
            EXPECT_EQ(fDoc->CurrentFrame(), 7);
        } else {
            EXPECT_TRUE(gAlerts.empty());
            EXPECT_STREQ(group->CurrentAction(), "walk");
            EXPECT_EQ(fDoc->CurrentFrame(), 1);
        }
    }
}

TEST_F(ActionWndTest, NameDialogsDropQuotesReadKeysAndRefuseClashes)
{
    AddAction(fLayer, "walk", {1, 10});
    PF_String name("walk");
    int key = 'w';
    auto dialog = std::make_unique<NewActionDlog>(&name, &key, nullptr, fLayer);
    dialog->UpdateData(false);
    EXPECT_STREQ(dialog->KeyField()->Value(), "W");
    EXPECT_TRUE(dialog->ValidateData());  // its own name again
    dialog->NameField()->SetValue("\"run\" \"fast\"", false, false);
    dialog->KeyField()->SetValue("  q", false, false);
    ASSERT_TRUE(dialog->ValidateData());
    dialog->UpdateData(true);
    EXPECT_STREQ(name.Buffer(), "run fast");
    EXPECT_EQ(key, 'Q');
    dialog->NameField()->SetValue("\"\"", false, false);
    EXPECT_FALSE(dialog->ValidateData());
    EXPECT_STREQ(dialog->NameField()->Value(), "walk");
    for (const char* none : {"", "\xC3\xA9", " \xE2\x82\xAC"}) {
        dialog->KeyField()->SetValue(none, false, false);
        dialog->UpdateData(true);
        EXPECT_EQ(key, 0) << none;
    }

    PF_String duplicate("walk");
    auto again = std::make_unique<DuplicateActionDlog>(&duplicate, nullptr, fLayer);
    again->UpdateData(false);
    EXPECT_FALSE(again->ValidateData());  // the proposed name always clashes
    again->NameField()->SetValue("walk 2", false, false);
    EXPECT_TRUE(again->ValidateData());
}

TEST_F(ActionWndTest, ExportNamesStayInsideTheFolderAndNeverReplaceAFile)
{
    ScratchFolder scratch;
    const PF_Path folder(scratch.fPath.c_str());
    std::ofstream(scratch.fPath + "/walk.zavoaction") << "taken";
    const struct {
        const char* name;
        const char* file;
    } cases[] = {
        {"walk", "walk 2.zavoaction"}, {"   ", "Action.zavoaction"},      {"", "Action.zavoaction"},
        {"../x", "_._x.zavoaction"},   {".hidden", "_hidden.zavoaction"}, {" run ", "run.zavoaction"},
        {"tab\tline\nbell\x07\x7f", "tab_line_bell__.zavoaction"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PF_Path path = ActionWnd::ExportPathInFolder(folder, c.name);
        EXPECT_EQ(fs::path(path.Buffer()).parent_path(), fs::path(scratch.fPath));
        EXPECT_EQ(fs::path(path.Buffer()).filename().string(), c.file);
    }
    // A long name is cut on a character boundary to what a file name may hold.
    std::string longName, cut;
    for (int i = 0; i < 1000; ++i)
        longName += "\u00e9";
    for (int i = 0; i < 100; ++i)
        cut += "\u00e9";
    const PF_Path path = ActionWnd::ExportPathInFolder(folder, longName.c_str());
    EXPECT_EQ(fs::path(path.Buffer()).filename().string(), cut + ".zavoaction");
}

TEST_F(ActionWndTest, ExportedActionsImportIntoAnotherLayerWithAReference)
{
    ScratchFolder scratch;
    PF_Path folder(scratch.fPath.c_str());
    AddAction(fLayer, "walk", {1, 10});
    Send(AppMessage::kRefreshPanels);
    Panel()->List()->SetSelItem(1, false, false);
    ASSERT_TRUE(Panel()->HandleExport(&folder));
    ASSERT_TRUE(Panel()->HandleExport(&folder));
    EXPECT_TRUE(fs::exists(scratch.fPath + "/walk.zavoaction"));
    EXPECT_TRUE(fs::exists(scratch.fPath + "/walk 2.zavoaction"));

    MeshLayer* other = AddVectorLayer("Other");
    const PF_Path file((scratch.fPath + "/walk.zavoaction").c_str());
    ASSERT_TRUE(Panel()->ImportAction(file, other, false));
    EXPECT_TRUE(other->HasAction("walk"));
    EXPECT_EQ(std::string(ActionWnd::ReferencePath(fDoc.get(), "walk").Buffer()), file.Buffer());

    // The same name again: the duplicate dialog asks for another.
    Answer(PF_ModalAnswer::Callback("dialog", [](PF_ModalRun& run) {
        DuplicateActionDlog* dialog = DuplicateActionDlog::Current();
        ASSERT_NE(dialog, nullptr);
        dialog->NameField()->SetValue("walk again", false, false);
        PF_Message ok(PF_Dialog::kOK);
        dialog->HandleMessage(&ok);
        (void)run;
    }));
    ASSERT_TRUE(Panel()->ImportAction(file, other, false));
    EXPECT_TRUE(other->HasAction("walk again"));
    EXPECT_FALSE(ActionWnd::ReferencePath(fDoc.get(), "walk again").IsEmpty());

    fDoc->SetSelLayer(other, false, true);
    Send(AppMessage::kRefreshPanels);
    Panel()->List()->SetSelItem("walk again");
    Send(ActionCommand::kRemoveExternalConnection);
    EXPECT_TRUE(ActionWnd::ReferencePath(fDoc.get(), "walk again").IsEmpty());
    EXPECT_TRUE(other->HasAction("walk again"));
}

// Two layers with an action of one name, one of them kept from an action
// file: deleting the other's leaves the file's connection where it is.
TEST_F(ActionWndTest, DeletingAnActionKeepsTheFileReferenceOfAnotherLayersNamesake)
{
    ScratchFolder scratch;
    PF_Path folder(scratch.fPath.c_str());
    AddAction(fLayer, "walk", {1, 10});
    Send(AppMessage::kRefreshPanels);
    Panel()->List()->SetSelItem(1, false, false);
    ASSERT_TRUE(Panel()->HandleExport(&folder));
    MeshLayer* other = AddVectorLayer("Other");
    const PF_Path file((scratch.fPath + "/walk.zavoaction").c_str());
    ASSERT_TRUE(Panel()->ImportAction(file, other, false));

    fDoc->SetSelLayer(fLayer, false, true);
    Send(AppMessage::kRefreshPanels);
    ASSERT_TRUE(Panel()->List()->SetSelItem("walk"));
    Send(ActionCommand::kDelete);
    EXPECT_FALSE(fLayer->HasAction("walk"));
    ASSERT_EQ(fDoc->fActionRefs.size(), 1u);
    EXPECT_EQ(fDoc->fActionRefs[0].fLayerUUID, other->UUID());

    fDoc->SetSelLayer(other, false, true);
    Send(AppMessage::kRefreshPanels);
    ASSERT_TRUE(Panel()->List()->SetSelItem("walk"));
    Send(ActionCommand::kDelete);
    EXPECT_TRUE(fDoc->fActionRefs.empty());
}

// An action kept from an action file and renamed takes the file's changes
// under its new name; its old name does not come back.
TEST_F(ActionWndTest, ARenamedActionFollowsItsFileUnderTheNewName)
{
    ScratchFolder scratch;
    PF_Path folder(scratch.fPath.c_str());
    AddAction(fLayer, "walk", {1, 10});
    Send(AppMessage::kRefreshPanels);
    Panel()->List()->SetSelItem(1, false, false);
    ASSERT_TRUE(Panel()->HandleExport(&folder));
    MeshLayer* other = AddVectorLayer("Other");
    ASSERT_TRUE(Panel()->ImportAction(PF_Path((scratch.fPath + "/walk.zavoaction").c_str()), other, false));

    fDoc->SetSelLayer(other, false, true);
    Send(AppMessage::kRefreshPanels);
    ASSERT_TRUE(Panel()->List()->SetSelItem("walk"));
    std::string proposed;
    AcceptName(&proposed, "run");
    Send(ActionCommand::kRename);
    ASSERT_EQ(Actions(other), (std::vector<std::string>{"run"}));
    ASSERT_EQ(fDoc->fActionRefs.size(), 1u);
    fDoc->ActionModifiedAtPath(fDoc->fActionRefs[0]);
    EXPECT_EQ(Actions(other), (std::vector<std::string>{"run"}));
}

// The panel closed while the duplicate name dialog of an import is up: the
// import stops there.
TEST_F(ActionWndTest, ClosingThePanelWhileAnImportAsksForANameImportsNothing)
{
    ScratchFolder scratch;
    PF_Path folder(scratch.fPath.c_str());
    AddAction(fLayer, "walk", {1, 10});
    Send(AppMessage::kRefreshPanels);
    Panel()->List()->SetSelItem(1, false, false);
    ASSERT_TRUE(Panel()->HandleExport(&folder));
    Answer(PF_ModalAnswer::Callback("dialog", [this](PF_ModalRun&) {
        fActions.reset();
        DuplicateActionDlog* dialog = DuplicateActionDlog::Current();
        ASSERT_NE(dialog, nullptr);
        dialog->NameField()->SetValue("walk again", false, false);
        PF_Message ok(PF_Dialog::kOK);
        dialog->HandleMessage(&ok);
    }));
    const std::string file = scratch.fPath + "/walk.zavoaction";
    PF_Message import(ActionCommand::kImportPaths);
    import.Set("path", file.c_str());
    Panel()->HandleMessage(&import);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u) << "no name was asked for";
    EXPECT_EQ(Actions(fLayer), (std::vector<std::string>{"walk"}));
    EXPECT_TRUE(fDoc->fActionRefs.empty());
}

// An action imported under another name than its file's keeps that name when
// it is converted to relative, and its connection to the file.
TEST_F(ActionWndTest, ConvertingAnActionImportedUnderAnotherNameKeepsItsName)
{
    ScratchFolder scratch;
    PF_Path folder(scratch.fPath.c_str());
    AddAction(fLayer, "walk", {1, 10});
    Send(AppMessage::kRefreshPanels);
    Panel()->List()->SetSelItem(1, false, false);
    ASSERT_TRUE(Panel()->HandleExport(&folder));
    fActionFile = scratch.fPath + "/walk.zavoaction";
    ImportAgainAs("walk again");
    ASSERT_EQ(Actions(fLayer), (std::vector<std::string>{"walk", "walk again"}));
    ASSERT_TRUE(Panel()->List()->SetSelItem("walk again"));
    Send(ActionCommand::kConvertToRelative);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    EXPECT_EQ(Actions(fLayer), (std::vector<std::string>{"walk", "walk again"}));
    EXPECT_EQ(std::string(ActionWnd::ReferencePath(fDoc.get(), "walk again").Buffer()), fActionFile);
}

// Two layers each hold an action "walk"; only the other layer's came from a
// file. The current layer's walk is not connected: its commands leave the
// other layer's connection to the file alone.
TEST_F(ActionWndTest, AnActionsFileConnectionBelongsToTheLayerThatImportedIt)
{
    ScratchFolder scratch;
    PF_Path folder(scratch.fPath.c_str());
    AddAction(fLayer, "walk", {1, 10});
    Send(AppMessage::kRefreshPanels);
    ASSERT_TRUE(Panel()->List()->SetSelItem("walk"));
    ASSERT_TRUE(Panel()->HandleExport(&folder));
    const std::string file = scratch.fPath + "/walk.zavoaction";
    MeshLayer* other = AddVectorLayer("Other");
    ASSERT_TRUE(Panel()->ImportAction(PF_Path(file.c_str()), other, false));

    ActionList* list = Panel()->List();
    ASSERT_TRUE(list->SetSelItem("walk"));
    PF_Menu* menu = list->ContextMenuForItem(list->Table(), list->Items()[1], nullptr);
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->IsEnabled(ActionCommand::kConvertToRelative));
    EXPECT_FALSE(menu->IsEnabled(ActionCommand::kRemoveExternalConnection));
    for (int command : {ActionCommand::kRemoveExternalConnection, ActionCommand::kConvertToRelative,
                        ActionCommand::kDelete}) {
        SCOPED_TRACE(command);
        ASSERT_TRUE(list->SetSelItem("walk"));
        Send(command);
        ASSERT_EQ(fDoc->fActionRefs.size(), 1u);
        EXPECT_EQ(std::string(fDoc->fActionRefs[0].fActionFile.Buffer()), file);
    }
    EXPECT_FALSE(fLayer->HasAction("walk"));
}

TEST_F(ActionWndTest, ImportStopsAtTheFirstFileThatCannotBeRead)
{
    ScratchFolder scratch;
    PF_Path folder(scratch.fPath.c_str());
    for (const char* name : {"one", "three"})
        AddAction(fLayer, name, {1, 10});
    Send(AppMessage::kRefreshPanels);
    Panel()->List()->SetSelItem("one");
    ASSERT_TRUE(Panel()->HandleExport(&folder));
    Panel()->List()->SetSelItem("three");
    ASSERT_TRUE(Panel()->HandleExport(&folder));
    std::ofstream(scratch.fPath + "/two.zavoaction") << "{ not an action";

    MeshLayer* other = AddVectorLayer("Other");
    fDoc->SetSelLayer(other, false, true);
    PF_Message import(MainCommand::kImportActions);
    auto* paths = new PF_Message(0);
    for (const char* name : {"one", "two", "three"})
        paths->Set((scratch.fPath + "/" + name + ".zavoaction").c_str(), "");
    import.Set("path", paths);
    Answer(PF_ModalAnswer::Button("alert", 0));
    Panel()->HandleMessage(&import);
    EXPECT_EQ(Actions(other), (std::vector<std::string>{"one"}));
}

TEST(ActionInfoTest, TheDescriptionHoldsALongLabelWholeAndThePoseKey)
{
    ActionInfo info;
    const std::string label(600, 'w');
    info.fText = label.c_str();
    info.fPoseKey = 'Q';
    const std::string text = info.Description();
    EXPECT_EQ(text.rfind("ActionInfo (", 0), 0u) << text;
    EXPECT_NE(text.find("{ label: \"" + label + "\", poseKey: 81 }"), std::string::npos) << text;
}

TEST_F(ActionWndTest, ThePoseKeyColumnAndTheRowFontsFollowTheActions)
{
    AddAction(fLayer, "walk", {1, 10});
    AddAction(fLayer, "run", {1, 10});
    fLayer->fActionPoses[0] = 'W';
    fLayer->ActivatePose("walk", false);
    Send(AppMessage::kRefreshPanels);
    ActionList* list = Panel()->List();
    PF_Table* table = list->Table();
    ASSERT_EQ(table->CountColumns(), 2);
    PF_TableColumn* keys = table->ColumnAt(1);
    EXPECT_STREQ(keys->fIdentifier.Buffer(), "PoseKey");
    auto keyText = [&](int row) {
        return std::string(static_cast<PF_String*>(list->ObjectValueForColumnItem(table, keys, list->Items()[row]))->Buffer());
    };
    EXPECT_EQ(keyText(1), "W");
    EXPECT_EQ(keyText(2), "");
    PF_TableColumn* text = table->ColumnAt(0);
    PF_BaseWidget* active = list->ViewTemplateForColumnItem(table, text, list->Items()[1]);
    PF_BaseWidget* mainline = list->ViewTemplateForColumnItem(table, text, list->Items()[0]);
    EXPECT_NE(active, nullptr);
    EXPECT_NE(mainline, nullptr);
    EXPECT_NE(active, mainline);
    EXPECT_EQ(list->ViewTemplateForColumnItem(table, text, list->Items()[2]), nullptr);
    EXPECT_EQ(list->ViewTemplateForColumnItem(table, keys, list->Items()[1]), nullptr);
}

// Only the first 128 actions have a pose key: the rows after them show none.
TEST_F(ActionWndTest, ActionsFromTheHundredAndTwentyNinthOnShowNoPoseKey)
{
    for (int i = 0; i < 130; ++i)
        fLayer->ActivatePose(("a" + std::to_string(i)).c_str(), true);
    fLayer->ActivatePose(nullptr, true);
    fLayer->fActionPoses[127] = 'K';
    Send(AppMessage::kRefreshPanels);
    ActionList* list = Panel()->List();
    PF_Table* table = list->Table();
    ASSERT_EQ(list->CountItems(), 131);
    auto keyText = [&](int row) {
        return std::string(
            static_cast<PF_String*>(list->ObjectValueForColumnItem(table, table->ColumnAt(1), list->Items()[row]))->Buffer());
    };
    EXPECT_EQ(keyText(128), "K");  // the action of index 127
    EXPECT_EQ(keyText(129), "");
    EXPECT_EQ(keyText(130), "");
}

// On a bone layer with one bone selected, the rows of that bone's actions are
// tinted half way between the highlight and the window background; with a
// second bone, or a second row, selected no row is.
TEST_F(ActionWndTest, TheOneSelectedBonesActionsAreTinted)
{
    auto* bones = new BoneLayer;
    fDoc->AddLayer(bones);
    fDoc->SetSelLayer(bones, false, true);
    M_Bone* arm = bones->Skeleton()->AddBone(0);
    arm->fName = "arm";
    arm->fSelected = true;
    M_Bone* leg = bones->Skeleton()->AddBone(0);
    leg->fName = "leg";
    for (const char* name : {"arm", "arm 2", "arms", "leg"})
        AddAction(bones, name, {1, 10});
    // The interface's colours, put back however the test ends.
    const std::unique_ptr<void, std::function<void(void*)>> restore(
        this, [highlight = PF_ColorOps::HighlightColor, background = PF_ColorOps::WindowBackground](void*) {
            PF_ColorOps::HighlightColor = highlight;
            PF_ColorOps::WindowBackground = background;
        });
    PF_ColorOps::HighlightColor = rgb_color{200, 100, 0, 255};
    PF_ColorOps::WindowBackground = rgb_color{100, 50, 250, 255};
    Send(AppMessage::kRefreshPanels);
    PF_Layer* holder = ShowPanel();
    ActionWnd* panel = Panel();
    ActionList* list = panel->List();
    PF_Table* table = list->Table();
    ASSERT_EQ(Labels(), (std::vector<std::string>{"--- Mainline ---", "arm", "arm 2", "arms", "leg"}));
    // Whether each row unselected is drawn in the mix, at a point right of its label.
    const auto tintedRows = [&] {
        holder->InitBackground();
        holder->OnDraw(PF_Rect(0, 0, holder->Width() - 1, holder->Height() - 1));
        const PF_image& image = holder->Image();
        std::vector<bool> rows;
        for (int row = 0; row < list->CountItems(); ++row) {
            const PF_Point at = InRow(row, 200);
            const unsigned char* p = image.fPixels + at.y * image.fRowBytes + 4 * at.x;
            rows.push_back(!table->IsSelected(table->ItemForObject(list->Items()[row])) && p[1] == 150 &&
                           p[2] == 75 && p[3] == 125);
        }
        return rows;
    };
    EXPECT_EQ(tintedRows(), (std::vector<bool>{false, true, true, false, false}));
    list->SelectAction("arms", true);
    EXPECT_EQ(tintedRows(), (std::vector<bool>(5, false)));
    list->SetSelItem(0, false, false);
    leg->fSelected = true;
    EXPECT_EQ(tintedRows(), (std::vector<bool>(5, false)));
}

// A click selects an action row; a double click on it makes it the layer's
// current action. A click of the other button below the rows offers only
// Import..., and nothing without a document.
TEST_F(ActionWndTest, ClicksOnTheListSelectActivateAndOfferImport)
{
    AddAction(fLayer, "walk", {1, 10});
    AddAction(fLayer, "run", {1, 10});
    Send(AppMessage::kRefreshPanels);
    ShowPanel();
    ActionList* list = Panel()->List();
    Click(InRow(2), 1, false);
    EXPECT_EQ(list->SelItem(), 2);
    EXPECT_STREQ(fLayer->CurrentAction(), "");
    Click(InRow(2), 1, true);
    EXPECT_STREQ(fLayer->CurrentAction(), "run");

    const PF_Point below(InRow(2).x, InRow(2).y + 4 * list->Table()->RowHeight());
    list->Menu()->RemoveAllItems();
    Click(below, 2, false);
    ASSERT_EQ(list->Menu()->CountItems(), 1);
    EXPECT_STREQ(list->Menu()->ItemAt(0)->fText.Buffer(), "Import...");
    EXPECT_EQ(list->Menu()->ItemAt(0)->fCommand, ActionCommand::kOpenAction);
    EXPECT_EQ(list->ContextMenuForEmptySelection(list->Table()), list->Menu());
    Panel()->SetDoc(nullptr, true);
    EXPECT_EQ(list->ContextMenuForEmptySelection(list->Table()), nullptr);
}

// Rows of actions without keys are drawn disabled unless selected; the
// mainline row never is.
TEST_F(ActionWndTest, ActionsWithoutKeysAreDrawnDisabledUnlessSelected)
{
    AddAction(fLayer, "walk", {1, 10});
    AddAction(fLayer, "empty", {});
    Send(AppMessage::kRefreshPanels);
    ActionList* list = Panel()->List();
    PF_Table* table = list->Table();
    ASSERT_EQ(Labels(), (std::vector<std::string>{"--- Mainline ---", "walk", "empty"}));
    const auto enabled = [&] {
        std::vector<bool> rows;
        for (ImageTextInfo* item : list->Items())
            rows.push_back(list->EnableCellForItem(table, table->ColumnAt(0), item));
        return rows;
    };
    EXPECT_EQ(enabled(), (std::vector<bool>{true, true, false}));
    list->SelectAction("empty");
    EXPECT_EQ(enabled(), (std::vector<bool>{true, true, true}));
    list->Enable(false);
    EXPECT_EQ(enabled(), (std::vector<bool>(3, false)));
}

// An action row's menu starts with the mainline command and a separator; the
// mainline row's menu has neither.
TEST_F(ActionWndTest, TheRowMenusListTheirCommandsBehindASeparator)
{
    AddAction(fLayer, "walk", {1, 10});
    Send(AppMessage::kRefreshPanels);
    ActionList* list = Panel()->List();
    const std::vector<std::string> common = {"Make Active",         "Insert Reference", "Insert Copy",
                                             "Rename...",           "Convert to Relative", "Export...",
                                             "Remove External Connection", "Import...", "Delete"};
    std::vector<std::string> actionRow = {"--- Mainline ---", ""};
    actionRow.insert(actionRow.end(), common.begin(), common.end());
    const struct {
        int row;
        std::vector<std::string> texts;
    } cases[] = {{1, actionRow}, {0, common}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        list->SetSelItem(c.row, false, false);
        PF_Menu* menu = list->ContextMenuForItem(list->Table(), list->Items()[static_cast<size_t>(c.row)], nullptr);
        ASSERT_NE(menu, nullptr);
        std::vector<std::string> texts;
        for (int i = 0; i < menu->CountItems(); ++i)
            texts.emplace_back(menu->ItemAt(i)->fText.Buffer());
        EXPECT_EQ(texts, c.texts);
    }
}

// The row menu stays up while the rows may be rebuilt: its command goes to
// the row it was opened for, or nowhere once that row went, never to the row
// a rebuild selected meanwhile.
TEST_F(ActionWndTest, ARowMenusCommandAppliesOnlyToTheRowItWasOpenedFor)
{
    const struct {
        const char* meanwhile;
        std::vector<std::string> left;
    } kCases[] = {
        {"refresh", {"run", "jump"}},
        {"delete walk", {"run", "jump"}},
        {"rename walk", {"walk 2", "run", "jump"}},
        {"another layer", {"walk", "run", "jump"}},
        {"another layer of the same id", {"walk", "run", "jump"}},  // a damaged file's
    };
    MeshLayer* other = AddVectorLayer("Other");
    AddAction(other, "walk", {1, 10});
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.meanwhile);
        while (fLayer->CountActions() > 0)
            fLayer->DeletePose(fLayer->ActionName(0));
        for (const char* name : {"walk", "run", "jump"})
            AddAction(fLayer, name, {1, 10});
        fDoc->SetSelLayer(fLayer, false, true);
        fLayer->ActivatePose("run", false);
        Send(AppMessage::kRefreshPanels);
        ActionList* list = Panel()->List();
        ASSERT_TRUE(list->SelectAction("walk"));
        ASSERT_NE(list->ContextMenuForItem(list->Table(), list->Items()[1], nullptr), nullptr);
        const std::string meanwhile = c.meanwhile;
        if (meanwhile == "delete walk")
            fLayer->DeletePose("walk");
        else if (meanwhile == "rename walk")
            fLayer->RenamePose("walk", "walk 2");
        else if (meanwhile.starts_with("another layer")) {
            if (meanwhile == "another layer of the same id")
                other->fUUID = fLayer->fUUID;
            fDoc->SetSelLayer(other, false, true);
            other->ActivatePose("walk", false);
        }
        Send(AppMessage::kRefreshPanels);
        PF_Message chosen(ActionCommand::kDelete);
        list->HandleMessage(&chosen);
        EXPECT_EQ(Actions(fLayer), c.left);
        EXPECT_EQ(Actions(other), (std::vector<std::string>{"walk"}));
        other->ActivatePose(nullptr, false);
    }
}

TEST_F(ActionWndTest, ExportWithoutAFolderAsksWhereAndStopsOnCancel)
{
    ScratchFolder scratch;
    AddAction(fLayer, "walk", {1, 10});
    Send(AppMessage::kRefreshPanels);
    Panel()->List()->SetSelItem(1, false, false);
    Answer(PF_ModalAnswer::Button("alert", 1));
    EXPECT_FALSE(Panel()->HandleExport(nullptr));
    const std::string chosen = scratch.fPath + "/chosen.zavoaction";
    Answer(PF_ModalAnswer::Button("alert", 2));
    Answer(PF_ModalAnswer::Path("save", chosen.c_str()));
    EXPECT_TRUE(Panel()->HandleExport(nullptr));
    EXPECT_TRUE(fs::exists(chosen));

    // The save panel proposes the action's name as one file's name.
    fLayer->RenamePose("walk", " ../up/arm ");
    Send(AppMessage::kRefreshPanels);
    Panel()->List()->SetSelItem(1, false, false);
    std::string proposed;
    Answer(PF_ModalAnswer::Button("alert", 2));
    AnswerNextPanel("save", [&](QFileDialog* panel) {
        proposed = QFileInfo(panel->selectedFiles().value(0)).fileName().toStdString();
        panel->reject();
    });
    EXPECT_FALSE(Panel()->HandleExport(nullptr));
    EXPECT_EQ(proposed, "_._up_arm.zavoaction");
}

// The panel's window waits behind a progress dialog while an action is
// written, as it does while one is read, and the file is whole afterwards.
// Playback stops before the layer is written.
TEST_F(ActionWndTest, AnActionIsWrittenBehindTheWindowsProgress)
{
    ScratchFolder scratch;
    PF_Path folder(scratch.fPath.c_str());
    const std::string file = scratch.fPath + "/walk.zavoaction";
    class DocumentWnd : public PF_Wnd {
    public:
        void HandleMessage(PF_Message* message) override
        {
            if (message->fWhat == MainCommand::kPlayStop && fDoc)
                fStoppedBeforeWriting = !fs::exists(fFile) && fDoc->fPlaying;
        }
        ZavoDoc* fDoc = nullptr;
        std::string fFile;
        bool fStoppedBeforeWriting = false;
    } owner;
    owner.fDoc = fDoc.get();
    owner.fFile = file;
    fActions = std::make_unique<ActionWnd>(&owner, fDoc.get());
    AddAction(fLayer, "walk", {1, 10});
    ShowPanel();
    Send(AppMessage::kRefreshPanels);
    ASSERT_TRUE(Panel()->List()->SetSelItem("walk"));
    fDoc->fPlaying = true;
    bool wrote = false;
    EXPECT_EQ(ProgressMessageDuring([&] { wrote = Panel()->HandleExport(&folder); }), "Writing: walk.zavoaction");
    fDoc->fPlaying = false;
    ASSERT_TRUE(wrote);
    EXPECT_TRUE(owner.fStoppedBeforeWriting);

    // A write that fails there is still reported, and leaves no file.
    gAlerts.clear();
    const PF_AlertHook saved = PF_SetAlertHook(RecordAlert);  // the stream's own alert
    Answer(PF_ModalAnswer::Button("alert", 0));              // "Error Exporting Action"
    {
        const FileSizeLimit limit(16);
        wrote = Panel()->HandleExport(&folder);
    }
    ProcessEvents();
    PF_SetAlertHook(saved);
    EXPECT_FALSE(wrote);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u) << "no export error came up";
    EXPECT_FALSE(fs::exists(scratch.fPath + "/walk 2.zavoaction"));

    MeshLayer* other = AddVectorLayer("Other");
    ASSERT_TRUE(Panel()->ImportAction(PF_Path(file.c_str()), other, false));
    EXPECT_EQ(Actions(other), (std::vector<std::string>{"walk"}));
    fHolder->RemoveChild(fActions.get());
    fActions.reset();  // before the window it was made for
}

// A write that fails is reported and leaves no file;
// the next selected action is still exported.
TEST_F(ActionWndTest, AnExportThatCannotBeWrittenIsReportedAndTheNextGoesOn)
{
    const std::string longName(3000, 'w');
    AddAction(fLayer, longName.c_str(), {1, 10});
    AddAction(fLayer, "run", {1, 10});
    Send(AppMessage::kRefreshPanels);
    ASSERT_TRUE(Panel()->List()->SelectAction(longName.c_str()));
    ASSERT_TRUE(Panel()->List()->SelectAction("run", true));
    const auto sizes = [](const std::string& folder) {
        std::vector<uintmax_t> found;
        for (const auto& entry : fs::directory_iterator(folder))
            found.push_back(fs::file_size(entry.path()));
        std::sort(found.begin(), found.end());
        return found;
    };
    ScratchFolder unlimited;
    PF_Path first(unlimited.fPath.c_str());
    ASSERT_TRUE(Panel()->HandleExport(&first));
    const std::vector<uintmax_t> written = sizes(unlimited.fPath);
    ASSERT_EQ(written.size(), 2u);

    ScratchFolder limited;
    PF_Path second(limited.fPath.c_str());
    gAlerts.clear();
    const PF_AlertHook saved = PF_SetAlertHook(RecordAlert);
    Answer(PF_ModalAnswer::Button("alert", 0));  // "Error Exporting Action"
    bool wrote = false;
    {
        const FileSizeLimit limit((written[0] + written[1]) / 2);
        wrote = Panel()->HandleExport(&second);
    }
    PF_SetAlertHook(saved);
    EXPECT_TRUE(wrote);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u) << "no export error came up";
    ASSERT_EQ(gAlerts.size(), 1u);  // the stream's own
    EXPECT_STREQ(gAlerts[0].fMessage.Buffer(), "Error saving file!");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(limited.fPath))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, (std::vector<std::string>{"run.zavoaction"}));
}

// A file where the content folder's Actions folder belongs: the alert names
// the folder and the system's reason, and nothing is written.
// The layer deleted while the export asks where to save: no file holds an
// action the layer now current does not have.
TEST_F(ActionWndTest, ALayerDeletedWhileTheExportAsksWhereWritesNothing)
{
    ScratchFolder scratch;
    fSecond = AddVectorLayer("Layer 2");
    fDoc->SetSelLayer(fLayer, false, true);
    AddAction(fLayer, "walk", {1, 10});
    Send(AppMessage::kRefreshPanels);
    ASSERT_TRUE(Panel()->List()->SetSelItem("walk"));
    const std::string chosen = scratch.fPath + "/chosen.zavoaction";
    Answer(PF_ModalAnswer::Callback("alert", [this](PF_ModalRun& run) {
        DeleteFirstLayer();
        run.fPressButton(2);
    }));
    Answer(PF_ModalAnswer::Path("save", chosen.c_str()));
    EXPECT_FALSE(Panel()->HandleExport(nullptr));
    EXPECT_FALSE(fs::exists(chosen));
}

TEST_F(ActionWndTest, AnActionsFolderThatCannotBeMadeIsNamedWithTheReason)
{
    ScratchFolder content;
    std::ofstream(content.fPath + "/Actions") << "not a folder";
    fApp = std::make_unique<ContentFolderApp>(content.fPath);
    AddAction(fLayer, "walk", {1, 10});
    Send(AppMessage::kRefreshPanels);
    Panel()->List()->SetSelItem(1, false, false);
    gAlerts.clear();
    const PF_AlertHook saved = PF_SetAlertHook(RecordAlert);
    Answer(PF_ModalAnswer::Button("alert", 0));  // Save To Custom Content Folder
    EXPECT_FALSE(Panel()->HandleExport(nullptr));
    PF_SetAlertHook(saved);
    ASSERT_EQ(gAlerts.size(), 1u);
    EXPECT_STREQ(gAlerts[0].fMessage.Buffer(), "The Actions folder could not be created!");
    EXPECT_EQ(std::string(gAlerts[0].fExplanation.Buffer()), content.fPath + "/Actions");
    EXPECT_STREQ(gAlerts[0].fDetail.Buffer(), std::strerror(EEXIST));
    EXPECT_EQ(std::distance(fs::directory_iterator(content.fPath), fs::directory_iterator()), 1);
}

// The list spans the panel and its name column takes what the key column
// leaves, as the panel is made and as it is resized.
TEST_F(ActionWndTest, TheNameColumnTakesThePanelsWidth)
{
    AddAction(fLayer, "walk", {1, 10});
    Send(AppMessage::kRefreshPanels);
    ActionWnd* panel = Panel();
    for (const int width : {panel->Width(), 420}) {
        SCOPED_TRACE(width);
        panel->SetShape(width, panel->Height());
        ActionList* list = panel->List();
        PF_Table* table = list->Table();
        EXPECT_GE(list->Width(), panel->Width() - 16);
        EXPECT_GE(table->ColumnAt(0)->fWidth, list->Width() - table->ColumnAt(1)->fWidth - 24);
    }
}

namespace {

// The rows of `image` between top and bottom (inclusive) that hold a pixel
// darker than the background in columns left..right.
std::pair<int, int> InkRows(const PF_image& image, int left, int right, int top, int bottom)
{
    int first = -1, last = -1;
    for (int y = std::max(0, top); y <= std::min(bottom, image.fHeight - 1); ++y) {
        for (int x = std::max(0, left); x <= std::min(right, image.fWidth - 1); ++x) {
            const unsigned char* p = image.fPixels + y * image.fRowBytes + 4 * x;
            const unsigned char* bg = image.fPixels + y * image.fRowBytes + 4 * std::max(0, right);
            if (std::abs(p[0] - bg[0]) + std::abs(p[1] - bg[1]) + std::abs(p[2] - bg[2]) > 96) {
                first = first < 0 ? y : first;
                last = y;
                break;
            }
        }
    }
    return {first, last};
}

// How many columns of `image` in left..right hold, between top and bottom, a
// pixel that differs much from `background`.
int InkColumns(const PF_image& image, PF_Rect box, rgb_color background)
{
    int count = 0;
    for (int x = std::max(0, box.left); x <= std::min(box.right, image.fWidth - 1); ++x) {
        for (int y = std::max(0, box.top); y <= std::min(box.bottom, image.fHeight - 1); ++y) {
            const unsigned char* p = image.fPixels + y * image.fRowBytes + 4 * x;
            if (std::abs(p[1] - background.r) + std::abs(p[2] - background.g) + std::abs(p[3] - background.b) > 96) {
                ++count;
                break;
            }
        }
    }
    return count;
}

}  // namespace

// The pose-key column is 20 pixels wide: a wide key letter shows whole in it,
// as the font draws it on its own, with nothing else drawn around it.
TEST_F(ActionWndTest, APoseKeyShowsWholeInItsNarrowColumn)
{
    AddAction(fLayer, "walk", {1, 10});
    fLayer->fActionPoses[0] = 'W';
    Send(AppMessage::kRefreshPanels);
    PF_Layer* holder = ShowPanel();
    holder->InitBackground();
    holder->OnDraw(PF_Rect(0, 0, holder->Width() - 1, holder->Height() - 1));

    PF_Font* font = PF_App::gRegularFont;
    PF_BaseImage alone;
    ASSERT_EQ(alone.Initialize(60, 40, 32), PF_BaseImage::kOK);
    PF_ImageOps::Clear(&alone, PF_ColorOps::WindowBackground);
    font->DrawString(&alone, "W", 20, 30, PF_ColorOps::Text);
    const int letter = InkColumns(alone, PF_Rect(0, 0, 59, 39), PF_ColorOps::WindowBackground);
    ASSERT_GT(letter, 0);

    PF_Table* table = Panel()->List()->Table();
    const PF_Rect row = table->RectForRow(1);  // not selected
    const PF_Rect column = table->RectForColumnAtIndex(1);
    const PF_Rect frame = table->LayerFrame();
    // Inside the table's frame line, which the last column meets.
    const PF_Rect cell(frame.left + column.left, frame.top + row.top, frame.left + column.right - 2,
                       frame.top + row.bottom - 1);
    const PF_image& image = holder->Image();
    const unsigned char* corner = image.fPixels + (cell.top + 1) * image.fRowBytes + 4 * (cell.left + 1);
    const rgb_color background{corner[1], corner[2], corner[3], 255};
    EXPECT_EQ(InkColumns(image, cell, background), letter);
}

// Each row shows the whole of its label, from the accent above a capital to
// the tail of a descender, as the font draws it on its own.
TEST_F(ActionWndTest, ARowShowsItsLabelsWholeHeight)
{
    const char* label = "\xC3\x89gypt jog";
    AddAction(fLayer, label, {1, 10});
    AddAction(fLayer, "walk", {1, 10});
    Send(AppMessage::kRefreshPanels);
    auto window = std::make_unique<PF_Wnd>();
    auto* holder = new PF_Layer;
    holder->SetShape(320, 240);
    window->AddLayer(holder);
    ActionWnd* panel = Panel();
    holder->AddChild(panel);
    panel->SetShape(320, 240);
    holder->InitBackground();
    holder->OnDraw(PF_Rect(0, 0, holder->Width() - 1, holder->Height() - 1));

    PF_Font* font = PF_App::gRegularFont;
    PF_BaseImage alone;
    ASSERT_EQ(alone.Initialize(300, 60, 32), PF_BaseImage::kOK);
    PF_ImageOps::Clear(&alone, PF_ColorOps::WindowBackground);
    font->DrawString(&alone, label, 10, 40, PF_ColorOps::Text);
    const auto [aloneTop, aloneBottom] = InkRows(alone, 0, 298, 0, 59);
    ASSERT_GE(aloneTop, 0);

    PF_Table* table = panel->List()->Table();
    const PF_Rect inTable = table->RectForRow(1);  // the row of the label, not selected
    const PF_Rect tableFrame = table->LayerFrame();
    const PF_Rect row(inTable.left + tableFrame.left, inTable.top + tableFrame.top, inTable.right + tableFrame.left,
                      inTable.bottom + tableFrame.top - 1);
    const int textRight = row.left + 16 + 8 + font->StringWidth(label, false);
    const auto [top, bottom] = InkRows(holder->Image(), row.left + 18, textRight, row.top, row.bottom);
    ASSERT_GE(top, 0) << "the label is drawn";
    EXPECT_GT(top, row.top) << "cut at the top";
    EXPECT_LT(bottom, row.bottom) << "cut at the bottom";
    EXPECT_EQ(bottom - top, aloneBottom - aloneTop) << "row " << row.top << ".." << row.bottom;
    holder->RemoveChild(panel);
    window.reset();
}

// The controls stand where the panel's construction puts them: the six
// buttons in a row 2 pixels apart, Sort 8 pixels after the last, the filter
// field (its label first) 8 from the left, it and the tabs 9 below the row
// above them, and the list 1 below the tabs.
TEST_F(ActionWndTest, TheControlsStandWhereThePanelPutsThem)
{
    ActionWnd* panel = Panel();
    const auto inPanel = [panel](const PF_View* view) {
        int left = 0, top = 0;
        const int width = view->Width(), height = view->Height();
        for (; view && view != panel; view = view->Parent()) {
            left += view->Frame().left;
            top += view->Frame().top;
        }
        return PF_Rect(left, top, left + width - 1, top + height - 1);
    };
    int buttonsBottom = 0;
    for (int i = 0; i < 6; ++i) {
        const PF_Rect button = inPanel(panel->Button(i));
        EXPECT_EQ(button.top, 0);
        if (i > 0) {
            EXPECT_EQ(button.left - inPanel(panel->Button(i - 1)).right - 1, 2) << i;
        }
        buttonsBottom = std::max(buttonsBottom, button.bottom);
    }
    EXPECT_EQ(inPanel(panel->SortBox()).left - inPanel(panel->Button(5)).right - 1, 8);
    const PF_Rect filterRow = inPanel(panel->FilterField());  // its label first
    EXPECT_EQ(filterRow.top - buttonsBottom - 1, 9);
    EXPECT_EQ(filterRow.left, 8);

    const PF_Rect tabs = inPanel(panel->Tabs());
    EXPECT_EQ(tabs.top - filterRow.bottom - 1, 9);
    EXPECT_EQ(tabs.left, 0);
    const PF_Rect list = inPanel(panel->List());
    EXPECT_EQ(list.top - tabs.bottom - 1, 1);
    EXPECT_EQ(list.left, 0);
}

// The document window makes the panel, then docks or floats it; putting it
// into a window reloads the list's table, which then still selects the row of
// the action being edited, and the buttons follow that row.
TEST_F(ActionWndTest, APanelPutIntoAWindowSelectsTheActiveRow)
{
    AddAction(fLayer, "walk", {1, 10});
    AddAction(fLayer, "jump", {1, 10});
    fLayer->ActivatePose("jump", false);
    fDoc->SetCurrentDocAction("jump");
    Send(AppMessage::kRefreshPanels);
    ShowPanel();
    for (const char* when : {"put into a window", "docked or floated anew"}) {
        SCOPED_TRACE(when);
        EXPECT_STREQ(Panel()->List()->SelItemLabel(), "jump");
        EXPECT_TRUE(Panel()->IsButtonEnabled(ActionCommand::kDelete));
        EXPECT_STREQ(fLayer->CurrentAction(), "jump");
        fHolder->RemoveChild(Panel());
        fHolder->AddChild(Panel());
    }
}

// The panel paints the gaps between its controls itself, so nothing the
// holding layer showed there before stays visible.
TEST_F(ActionWndTest, ThePanelPaintsTheGapsBetweenItsControls)
{
    auto window = std::make_unique<PF_Wnd>();
    auto* holder = new PF_Layer;
    holder->SetShape(320, 240);
    window->AddLayer(holder);
    ActionWnd* panel = Panel();
    EXPECT_TRUE(panel->IsSubClassOf("ActionWnd"));
    holder->AddChild(panel);
    panel->SetShape(320, 240);
    PF_Graphics* g = holder->LayerGraphics();
    ASSERT_NE(g, nullptr);
    g->SetColor(rgb_color{255, 0, 255, 255});
    g->FillRect(PF_Rect(0, 0, holder->Width() - 1, holder->Height() - 1));
    holder->InitBackground();
    holder->OnDraw(PF_Rect(0, 0, holder->Width() - 1, holder->Height() - 1));

    int left = 0, top = 0;
    for (const PF_View* view = panel->Button(0); view && view != panel; view = view->Parent()) {
        left += view->Frame().left;
        top += view->Frame().top;
    }
    const int gapX = left + panel->Button(0)->Width();  // 2 pixels before the next button
    const int gapY = top + panel->Button(0)->Height() / 2;
    const PF_image& image = holder->Image();
    const unsigned char* pixel = image.fPixels + gapY * image.fRowBytes + 4 * gapX;
    const rgb_color background = PF_ColorOps::WindowBackground;
    EXPECT_EQ(pixel[1], background.r);
    EXPECT_EQ(pixel[2], background.g);
    EXPECT_EQ(pixel[3], background.b);
    holder->RemoveChild(panel);
    window.reset();
}

// Files of the wrong JSON kinds, nested past any bound, empty, or no file at
// all are each reported and leave the layer and the document's references as
// they were; Convert to Relative keeps an action whose file no longer reads.
TEST_F(ActionWndTest, ActionFilesThatCannotBeReadAreReportedAndChangeNothing)
{
    ScratchFolder scratch;
    const std::pair<const char*, std::string> kFiles[] = {
        {"version text", R"({"version":"1","action":"x","type":1})"},
        {"name number", R"({"version":1,"action":5,"type":1})"},
        {"type text", R"({"version":1,"action":"x","type":"1"})"},
        {"layer array", R"({"version":1,"action":"x","type":1,"layer":[1,2]})"},
        {"layer name number", R"({"version":1,"action":"x","type":1,"layer":{"name":5}})"},
        {"camera number", R"({"version":1,"action":"x","type":1,"camera_zoom":5})"},
        {"deep", std::string(200000, '[')},
        {"empty name", R"({"version":1,"action":"","type":1})"},
        {"no name", R"({"version":1,"type":1})"},
        {"empty", ""},
    };
    std::vector<std::string> paths;
    for (const auto& [name, text] : kFiles) {
        paths.push_back(scratch.fPath + "/" + name + ".zavoaction");
        std::ofstream(paths.back()) << text;
    }
    paths.push_back(scratch.fPath + "/pipe.zavoaction");
    ASSERT_EQ(mkfifo(paths.back().c_str(), 0600), 0);
    paths.push_back(scratch.fPath + "/folder.zavoaction");
    fs::create_directory(paths.back());
    MeshLayer* other = AddVectorLayer("Other");
    AddAction(other, "walk", {1, 10});
    fDoc->SetSelLayer(other, false, true);
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        PF_Message import(MainCommand::kImportActions);
        import.Set("path", path.c_str());
        Answer(PF_ModalAnswer::Button("alert", 0));
        Panel()->HandleMessage(&import);
        EXPECT_EQ(PF_ModalAnswers::Pending(), 0u) << "no alert came up";
        EXPECT_EQ(Actions(other), (std::vector<std::string>{"walk"}));
        EXPECT_TRUE(fDoc->fActionRefs.empty());
    }

    const std::string file = scratch.fPath + "/walk.zavoaction";
    fDoc->AddActionReference(file.c_str(), "walk", other->UUID(), 0);
    std::ofstream(file) << kFiles[0].second;
    Send(AppMessage::kRefreshPanels);
    ASSERT_TRUE(Panel()->List()->SetSelItem("walk"));
    Answer(PF_ModalAnswer::Button("alert", 0));
    Send(ActionCommand::kConvertToRelative);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u) << "no alert came up";
    EXPECT_EQ(Actions(other), (std::vector<std::string>{"walk"}));
    EXPECT_EQ(std::string(ActionWnd::ReferencePath(fDoc.get(), "walk").Buffer()), file);
}
