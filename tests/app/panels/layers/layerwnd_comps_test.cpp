// Layer comps: what a new comp holds, their order, the marks of the context
// menu, one undo step for several, and states that follow every change.
#include "layerpaneltest.h"

#include "layercomp.h"
#include "layercompsview.h"
#include "pf_menu.h"
#include "pf_contentview_qt.h"
#include "pf_smartalertlayer.h"
#include "pf_staticpicture.h"
#include "pf_tablecolumn.h"
#include "pf_textcontrol.h"

#include <functional>

class LayerCompsTest : public LayerPanelTest {
protected:
    // The next text-entry alert gets `name` typed and OK pressed.
    static void AnswerName(const char* name)
    {
        const std::string text = name;
        Answer(PF_ModalAnswer::Callback("alert", [text](PF_ModalRun& run) {
            PF_Wnd* window = static_cast<PFi_ContentView*>(run.fPanel)->Window();
            auto* layer = static_cast<SmartAlertLayer*>(window->LayerAt(0));
            layer->TextField()->SetValue(text.c_str(), false, false);
            layer->OnKeyDown(-1, 0, 0);
        }));
    }
    std::vector<std::string> CompNames() const
    {
        std::vector<std::string> names;
        for (int i = 0; i < fDoc->CountLayerComps(); ++i)
            names.emplace_back(fDoc->Comp(i)->Name().Buffer());
        return names;
    }
};

TEST_F(LayerCompsTest, ANewCompHoldsTheVisibleLayersAndTakesItsPlaceByName)
{
    GroupLayer* group = AddGroup("G");
    MeshLayer* shown = AddVectorLayer("shown", group);
    MeshLayer* hidden = AddVectorLayer("hidden", group);
    MeshLayer* top = AddVectorLayer("top");
    group->SetVisible(false);
    hidden->SetVisible(false);
    fDoc->SetSelLayer(top, false, true);
    MakePanel();
    AnswerName("Walk");
    LayerComp* walk = fPanel->_AddNewLayerComp(nullptr);
    ASSERT_NE(walk, nullptr);
    EXPECT_TRUE(walk->ContainsLayer(*shown));
    EXPECT_TRUE(walk->ContainsLayer(*top));
    EXPECT_FALSE(walk->ContainsLayer(*group));
    EXPECT_FALSE(walk->ContainsLayer(*hidden));
    AnswerName("Run");
    fPanel->_AddNewLayerComp(nullptr);
    AnswerName("Idle");
    fPanel->_AddNewLayerComp(nullptr);
    EXPECT_EQ(CompNames(), (std::vector<std::string>{"Idle", "Run", "Walk"}));
    EXPECT_EQ(fPanel->LayerCompsMenu()->ItemAt(5)->fSubmenu->CountItems(), 3) << "the Show submenu";
}

TEST_F(LayerCompsTest, TheContextMenuMarksHowManySelectedLayersACompHolds)
{
    MeshLayer* a = AddVectorLayer("a");
    MeshLayer* b = AddVectorLayer("b");
    auto comp = std::make_unique<LayerComp>();
    comp->SetName("Walk");
    LayerComp* walk = comp.get();
    fDoc->AddLayerComp(comp.release());
    fDoc->SetSelLayer(a, false, true);
    fDoc->SetSelLayer(b, true, true);
    MakePanel();
    EXPECT_EQ(std::string(fPanel->CompItemText(walk).Buffer()), "  Walk");
    walk->AddLayer(*a);
    EXPECT_EQ(std::string(fPanel->CompItemText(walk).Buffer()), "- Walk");
    fPanel->_AddRemoveSelectedLayersFromComp(true, walk);
    EXPECT_EQ(std::string(fPanel->CompItemText(walk).Buffer()), "+ Walk");
    EXPECT_EQ(walk->CountLayers(), 2);
}

TEST_F(LayerCompsTest, DeletingThreeCompsIsOneUndoStepAndStatesFollowEveryToggle)
{
    MeshLayer* a = AddVectorLayer("a");
    fDoc->SetSelLayer(a, false, true);
    for (const char* name : {"One", "Two", "Three", "Four"}) {
        auto comp = std::make_unique<LayerComp>();
        comp->SetName(name);
        comp->AddLayer(*a);
        fDoc->AddLayerComp(comp.release());
    }
    fDoc->SortLayerComps();
    MakePanel();
    fPanel->ShowLayerComps(true);
    LayerCompsView* comps = fPanel->LayerComps();
    ASSERT_NE(comps, nullptr);
    PF_Table* table = comps->Table();
    ASSERT_EQ(table->CountVisibleRows(), 4);

    // The eye of a comp shows the state after each toggle, not an earlier one.
    PF_TableColumn* eye = table->ColumnWithID("Visibility");
    auto state = [&](int row) {
        auto* value = static_cast<PF_Message*>(comps->ObjectValueForColumnItem(table, eye, table->VisibleRowAt(row)->fObject));
        return value->GetInt("VisibilityState");
    };
    table->SelectItem(table->VisibleRowAt(0)->fObject, false, false);
    EXPECT_EQ(state(0), 2);
    comps->HandleMessage(std::make_unique<PF_Message>(8005).get());
    EXPECT_FALSE(a->IsVisible());
    EXPECT_EQ(state(0), 0);
    comps->HandleMessage(std::make_unique<PF_Message>(8005).get());
    EXPECT_EQ(state(0), 2);

    for (int row = 0; row < 3; ++row)
        table->SelectItem(table->VisibleRowAt(row)->fObject, row > 0, false);
    fApp->fPrefs.Set("AlwaysDeleteLayerComps", true);
    comps->HandleMessage(std::make_unique<PF_Message>(8001).get());
    EXPECT_EQ(fDoc->CountLayerComps(), 1);
    fDoc->Undo();
    EXPECT_EQ(fDoc->CountLayerComps(), 4) << "one undo step brings all three back";
    fPanel->SetDoc(fDoc.get());
}

TEST_F(LayerCompsTest, ThePanelAddsSelectedLayersAndTheChildrenOfItsSwitches)
{
    MeshLayer* a = AddVectorLayer("a");
    GroupLayer* group = AddGroup("G");
    MeshLayer* inner = AddVectorLayer("inner", group);
    fDoc->SetSelLayer(a, false, true);
    auto comp = std::make_unique<LayerComp>();
    comp->SetName("Walk");
    LayerComp* walk = comp.get();
    walk->AddLayer(*group);
    fDoc->AddLayerComp(comp.release());
    MakePanel();
    fPanel->ShowLayerComps(true);
    LayerCompsView* comps = fPanel->LayerComps();
    PF_Table* table = comps->Table();
    table->SelectItem(table->VisibleRowAt(0)->fObject, false, false);
    comps->HandleMessage(std::make_unique<PF_Message>(8020).get());
    EXPECT_TRUE(walk->ContainsLayer(*a));
    EXPECT_FALSE(walk->ContainsLayer(*inner));
    comps->HandleMessage(std::make_unique<PF_Message>(8025).get());
    EXPECT_TRUE(walk->AutoAddsGroupLayerChildren());
    EXPECT_FALSE(walk->AutoAddsSwitchLayerChildren());
    EXPECT_TRUE(walk->ContainsLayer(*inner)) << "the group's children join at once";
}

TEST_F(LayerCompsTest, TheCompsPanelDocksBesideTheLayersPanelAndComesBackAsItWent)
{
    AddVectorLayer("a");
    MakePanel();
    fPanel->HandleMessage(std::make_unique<PF_Message>(5006).get());
    ASSERT_NE(fPanel->LayerComps(), nullptr);
    EXPECT_EQ(fPanel->LayerComps()->DockedLayer(), fHolder);
    EXPECT_TRUE(fApp->fPrefs.GetBool("LayerCompsView_Docked"));
    fPanel->HandleMessage(std::make_unique<PF_Message>(5003).get());
    EXPECT_EQ(fPanel->LayerComps(), nullptr);
    fPanel->HandleMessage(std::make_unique<PF_Message>(5003).get());
    ASSERT_NE(fPanel->LayerComps(), nullptr);
    EXPECT_EQ(fPanel->LayerComps()->DockedLayer(), fHolder) << "docked again, as it went";
    fPanel->HandleMessage(std::make_unique<PF_Message>(5006).get());
    EXPECT_EQ(fPanel->LayerComps()->DockedLayer(), nullptr);
    EXPECT_FALSE(fApp->fPrefs.GetBool("LayerCompsView_Docked"));
}
