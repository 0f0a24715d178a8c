// The rows' context menu: label colours in the eye column, the items each
// kind of layer gets, comps marked by how many selected layers they hold, and
// selecting child layers of one kind.
#include "layerpaneltest.h"

#include "audiolayer.h"
#include "bonelayer.h"
#include "desktoprequests.h"
#include "imagelayer.h"
#include "layercomp.h"
#include "m_bone.h"
#include "m_bonegroup.h"
#include "m_skeleton.h"
#include "particlelayer.h"
#include "pf_alert.h"
#include "pf_menu.h"
#include "scriptinterface.h"
#include "switchlayer.h"
#include "zavocommands.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>

namespace {

// The alert hook that fills this is a lambda without captures, so the list has to sit outside the
// test. It outlives a single test, so the test that uses it clears it before sending its commands.
std::vector<std::string> gAlertDetails;  // the files the alerts named

// Gathers the commands in menu order and leaves out items whose command is 0, such as separators.
// A position in the result is therefore not an item index: a test that needs an item's neighbours
// has to walk the menu itself.
std::vector<int> Commands(const PF_Menu* menu)
{
    std::vector<int> commands;
    for (int i = 0; i < menu->CountItems(); ++i)
        if (menu->ItemAt(i)->fCommand != 0)
            commands.push_back(menu->ItemAt(i)->fCommand);
    return commands;
}

// Gives the text of the first item with the command. A missing item and an item with an empty
// label both give an empty string, so a test that cares about the difference asks Has first.
std::string TextOf(const PF_Menu* menu, int command)
{
    for (int i = 0; i < menu->CountItems(); ++i)
        if (menu->ItemAt(i)->fCommand == command)
            return menu->ItemAt(i)->fText.Buffer();
    return "";
}

// Searches what Commands returns, so asking for command 0 gives false even when the menu has
// separators.
bool Has(const PF_Menu* menu, int command)
{
    const std::vector<int> commands = Commands(menu);
    return std::find(commands.begin(), commands.end(), command) != commands.end();
}

}  // namespace

using LayerContextMenuTest = LayerPanelTest;

TEST_F(LayerContextMenuTest, TheEyeColumnOffersLabelColoursAndOtherColumnsTheLayerCommands)
{
    MeshLayer* layer = AddVectorLayer("a");
    // Label colours are chosen elsewhere in these tests as kFirstLabelColor plus the colour's
    // number; colour 6 is the item 5062 checked below.
    layer->SetLabelColor(6);
    fDoc->SetSelLayer(layer, false, true);
    MakePanel();
    PF_Table* table = fPanel->Table();
    PF_Menu* labels = fPanel->ContextMenuForItem(table, layer, table->ColumnWithID("Visibility"));
    ASSERT_NE(labels, nullptr);
    EXPECT_TRUE(labels->IsChecked(5062)) << "purple";
    PF_Menu* menu = fPanel->ContextMenuForItem(table, layer, table->ColumnWithID("Name"));
    const std::vector<int> commands = Commands(menu);
    // Stops the test when there are fewer than four commands, since stepping back four from the
    // end of a shorter vector would be undefined.
    ASSERT_GE(commands.size(), 4u);
    // Compares the tail alone, so the items before these four may vary without failing the test,
    // while the order of the last four is fixed.
    EXPECT_EQ(std::vector<int>(commands.end() - 4, commands.end()),
              (std::vector<int>{LayerCommand::kGroupWithSelection, LayerCommand::kDuplicateLayer,
                                LayerCommand::kReferenceLayer, LayerCommand::kDeleteLayer}));
    // The layer lies at the top level of the document, so there is no group whose mask could apply
    // to it.
    EXPECT_FALSE(Has(menu, LayerCommand::kFirstLayerMaskingMode)) << "no group mask above: no masking items";
}

TEST_F(LayerContextMenuTest, SwitchChildrenAreListedLastFirstAndTheActiveOneIsChecked)
{
    auto* switchLayer = static_cast<SwitchLayer*>(SwitchLayer::newSwitchLayer());
    switchLayer->SetName("S");
    fDoc->AddLayer(switchLayer);
    for (const char* name : {"a", "b", "c"})
        AddVectorLayer(name, switchLayer);
    // A switch's value is keyed by the child's name, here from frame 0 on.
    switchLayer->SetValue(0, "b");
    fDoc->SetSelLayer(switchLayer, false, true);
    MakePanel();
    PF_Menu* menu = fPanel->ContextMenuForItem(fPanel->Table(), switchLayer, nullptr);
    const std::vector<int> commands = Commands(menu);
    const auto first = std::find(commands.begin(), commands.end(), 5146);
    ASSERT_NE(first, commands.end());
    // A child's command is kFirstSwitchValue plus its index, and the menu runs from the last child
    // to the first. With a, b and c at 0, 1 and 2 the order is 5146 for c, 5145 for b and then
    // kFirstSwitchValue for a.
    EXPECT_EQ(std::vector<int>(first, first + 3), (std::vector<int>{5146, 5145, LayerCommand::kFirstSwitchValue}));
    // The value is "b", index 1, so 5145 carries the check and its neighbour must not.
    EXPECT_TRUE(menu->IsChecked(5145));
    EXPECT_FALSE(menu->IsChecked(5146));
}

// Only a switch's child offers to become its switch's active child; chosen,
// it is active from the frame the user stands on, in one undo step.
TEST_F(LayerContextMenuTest, ASwitchChildOffersToBecomeTheActiveChild)
{
    auto* switchLayer = static_cast<SwitchLayer*>(SwitchLayer::newSwitchLayer());
    switchLayer->SetName("S");
    fDoc->AddLayer(switchLayer);
    MeshLayer* a = AddVectorLayer("a", switchLayer);
    MeshLayer* b = AddVectorLayer("b", switchLayer);
    // A layer inside a plain group has a parent too, so it shows that the parent must be a switch
    // and not just any group.
    GroupLayer* group = AddGroup("G");
    MeshLayer* inGroup = AddVectorLayer("g", group);
    switchLayer->SetValue(0, "a");
    // Standing on frame 6 rather than 0 tells a key at the current frame from a change of the key
    // at 0: frame 6 must then show b while frame 5 still shows a.
    fDoc->SetCurFrame(6, false, kMuteHonoured);
    MakePanel();
    for (ZavoLayer* layer : {static_cast<ZavoLayer*>(inGroup), static_cast<ZavoLayer*>(group),
                             static_cast<ZavoLayer*>(switchLayer)})
        EXPECT_FALSE(Has(fPanel->ContextMenuForItem(fPanel->Table(), layer, nullptr), LayerCommand::kMakeActiveChild))
            << layer->Name();
    // The command sent below carries no layer, so b has to be the current layer for the panel to
    // act on it.
    fDoc->SetSelLayer(b, false, true);
    fPanel->RefreshLayersTable();
    ASSERT_TRUE(Has(fPanel->ContextMenuForItem(fPanel->Table(), b, nullptr), LayerCommand::kMakeActiveChild));
    EXPECT_EQ(TextOf(fPanel->ContextMenuForItem(fPanel->Table(), b, nullptr), LayerCommand::kMakeActiveChild),
              "Make Active Child");
    PF_Message make(LayerCommand::kMakeActiveChild);
    fPanel->HandleMessage(&make);
    EXPECT_EQ(switchLayer->ActiveChild(6), b);
    EXPECT_EQ(switchLayer->ActiveChild(5), a) << "before the frame the user stands on";
    fDoc->Undo();
    // The switch is looked up by name after the undo instead of through the old pointer, so the
    // test does not depend on the layer objects surviving an undo.
    auto* restored = static_cast<SwitchLayer*>(fDoc->LayerByName("S"));
    ASSERT_NE(restored, nullptr);
    // There may be no active child, and Name must not be called on null; an empty string then
    // makes the comparison fail instead of crashing the test.
    ZavoLayer* active = restored->ActiveChild(6);
    EXPECT_STREQ(active ? active->Name() : "", "a");
}

// A right click on a selected row that is not the current layer makes it
// current, keeping the selection: the menu's commands act on the row clicked.
TEST_F(LayerContextMenuTest, ARightClickedSelectedRowBecomesCurrentAndTheSelectionStays)
{
    MeshLayer* current = AddVectorLayer("current");
    GroupLayer* clicked = AddGroup("clicked");
    fDoc->SetSelLayer(clicked, false, true);
    // The second argument keeps the layers already selected, so both layers are selected now and
    // the one passed last is current. That is the state in which a click on the other row has
    // something to change.
    fDoc->SetSelLayer(current, true, false);
    MakePanel();
    PF_Table* table = fPanel->Table();
    // The eye column is tried first, while the current layer is still the other one; the click in
    // the name column below changes it and would hide a wrong switch here.
    fPanel->ContextMenuForItem(table, clicked, table->ColumnWithID("Visibility"));
    EXPECT_EQ(fDoc->SelLayer(), current) << "the label colours act on the selection as it is";
    ASSERT_TRUE(Has(fPanel->ContextMenuForItem(table, clicked, table->ColumnWithID("Name")),
                    LayerCommand::kConvertToBone));
    EXPECT_EQ(fDoc->SelLayer(), clicked);
    EXPECT_TRUE(current->SecondarySelection());
    EXPECT_EQ(fDoc->CountSelectedLayers(nullptr), 2);
    PF_Message convert(LayerCommand::kConvertToBone);
    fPanel->HandleMessage(&convert);
    // The converted layer is reached through the selection and not through clicked, so the test
    // holds even if converting puts a new layer object in the group's place.
    ASSERT_NE(fDoc->SelLayer(), nullptr);
    EXPECT_EQ(fDoc->SelLayer()->LayerType(), LT_BONE) << "the group clicked was converted";
    EXPECT_EQ(fDoc->SelLayer()->Name(), std::string("clicked"));
}

// The right-clicked row becomes the current layer, which the window asks its
// tools about; a tool's script that deletes it there leaves no menu to show.
TEST_F(LayerContextMenuTest, ARightClickedRowThatAToolDeletesOnArrivalOffersNoMenu)
{
    MeshLayer* current = AddVectorLayer("current");
    MeshLayer* clicked = AddVectorLayer("clicked");
    AddVectorLayer("other");
    fDoc->SetSelLayer(clicked, false, true);
    // Both layers are selected and the other one is current, so opening the menu on clicked
    // changes the current layer and sends the message the hook waits for.
    fDoc->SetSelLayer(current, true, false);
    MakePanel();
    bool deleted = false;
    fWindow->fOnMessage = [&](int what) {
        if (what != AppMessage::kCurrentLayerChanged || deleted)
            return;
        // Set before the deletion, because deleting the current layer may itself change the
        // current layer and bring the same message back into this hook; the nested call then
        // returns at once instead of deleting a second layer.
        deleted = true;
        ScriptInterface script(fDoc.get(), nullptr);
        script.DeleteLayer(fDoc->SelLayer());
    };
    PF_Table* table = fPanel->Table();
    EXPECT_EQ(fPanel->ContextMenuForItem(table, clicked, table->ColumnWithID("Name")), nullptr);
    // The hook refers to locals of this test, so it is taken off as soon as the call it was meant
    // for is over. The second half sets a hook of its own.
    fWindow->fOnMessage = nullptr;
    EXPECT_TRUE(deleted);
    EXPECT_EQ(fDoc->LayerByName("clicked"), nullptr);
    // Three layers were added and the script deleted one.
    EXPECT_EQ(fDoc->CountLayers(), 2);

    // Nor is one offered when the script brings another document forward.
    ZavoLayer* again = fDoc->LayerByName("other");
    ASSERT_NE(again, nullptr);
    ASSERT_NE(fDoc->SelLayer(), again);
    // Selects both layers with "current" as the current one, repeating the first half's starting
    // point: the row clicked is selected but has yet to become current.
    fDoc->SetSelLayer(again, true, false);
    fDoc->SetSelLayer(fDoc->LayerByName("current"), true, false);
    ZavoDoc shown;
    shown.AddLayer(new MeshLayer);
    // The test on the panel's document makes the hook act once: after SetDoc the panel no longer
    // shows fDoc, so later messages leave it alone.
    fWindow->fOnMessage = [&](int what) {
        if (what == AppMessage::kCurrentLayerChanged && fPanel->Doc() == fDoc.get())
            fPanel->SetDoc(&shown);
    };
    EXPECT_EQ(fPanel->ContextMenuForItem(table, again, table->ColumnWithID("Name")), nullptr);
    fWindow->fOnMessage = nullptr;
    EXPECT_EQ(fPanel->Doc(), &shown);
    // The panel goes back to the fixture's document before shown leaves scope; otherwise it would
    // keep a pointer to a destroyed document.
    fPanel->SetDoc(fDoc.get());
}

// The child chosen from the menu belongs to the switch the menu listed, even
// when another layer became current while the menu was up, and only once.
TEST_F(LayerContextMenuTest, AChildChosenFromTheMenuGoesToTheSwitchItListed)
{
    // Two switches with the same child names and the same value, so a choice that lands in the
    // wrong one shows up as that switch's child changing.
    SwitchLayer* switches[2] = {};
    for (int i = 0; i < 2; ++i) {
        switches[i] = static_cast<SwitchLayer*>(SwitchLayer::newSwitchLayer());
        switches[i]->SetName(i == 0 ? "Current" : "Clicked");
        fDoc->AddLayer(switches[i]);
        for (const char* name : {"a", "b"})
            AddVectorLayer(name, switches[i]);
        // Both start on b, index 1, so the command for index 0 makes a visible change in whichever
        // switch receives it.
        switches[i]->SetValue(0, "b");
    }
    fDoc->SetSelLayer(switches[1], false, true);
    fDoc->SetSelLayer(switches[0], true, false);
    ASSERT_EQ(fDoc->SelLayer(), switches[0]);
    MakePanel();
    // Opening the menu is what ties the next child command to switches[1]. It also makes that
    // switch current, which is why the other one is made current again afterwards.
    ASSERT_TRUE(Has(fPanel->ContextMenuForItem(fPanel->Table(), switches[1], nullptr), LayerCommand::kFirstSwitchValue));
    fDoc->SetSelLayer(switches[0], true, false);
    // The message names no switch, so the panel has to know from the menu which one is meant.
    PF_Message chosen(LayerCommand::kFirstSwitchValue);
    fPanel->HandleMessage(&chosen);
    EXPECT_EQ(switches[1]->ActiveChild(0), switches[1]->Layer(0));
    EXPECT_EQ(switches[0]->ActiveChild(0), switches[0]->Layer(1)) << "the current switch keeps its child";
    // The same message again: the tie to the menu's switch was used up by the first one, so this
    // time the current switch, switches[0], goes from b to a.
    fPanel->HandleMessage(&chosen);
    EXPECT_EQ(switches[0]->ActiveChild(0), switches[0]->Layer(0)) << "a later bare command: the current switch";
}

// A child without a name still has an item that can be chosen and checked,
// not a separator.
TEST_F(LayerContextMenuTest, ANamelessSwitchChildKeepsAnItem)
{
    auto* switchLayer = static_cast<SwitchLayer*>(SwitchLayer::newSwitchLayer());
    switchLayer->SetName("S");
    fDoc->AddLayer(switchLayer);
    AddVectorLayer("", switchLayer);
    AddVectorLayer("b", switchLayer);
    switchLayer->SetValue(0, "b");
    fDoc->SetSelLayer(switchLayer, false, true);
    MakePanel();
    // The temporary message lives until the end of the statement, so it outlasts the call that
    // reads it. No menu has been opened yet, so the command goes to the current switch.
    fPanel->HandleMessage(std::make_unique<PF_Message>(LayerCommand::kFirstSwitchValue).get());
    ASSERT_EQ(switchLayer->ActiveChild(0), switchLayer->Layer(0));
    PF_Menu* menu = fPanel->ContextMenuForItem(fPanel->Table(), switchLayer, nullptr);
    // Has comes first because TextOf gives an empty string for a missing item as well, which would
    // blur what the next check reports.
    ASSERT_TRUE(Has(menu, LayerCommand::kFirstSwitchValue));
    EXPECT_FALSE(TextOf(menu, LayerCommand::kFirstSwitchValue).empty()) << "no separator";
    EXPECT_TRUE(menu->IsChecked(LayerCommand::kFirstSwitchValue));
}

TEST_F(LayerContextMenuTest, CompItemsTellHowManySelectedLayersTheyHold)
{
    std::vector<MeshLayer*> layers;
    for (const char* name : {"a", "b", "c"})
        layers.push_back(AddVectorLayer(name));
    auto comp = std::make_unique<LayerComp>();
    comp->SetName("Walk");
    // The raw pointer is kept because release hands the comp to the document, while the cases
    // below still change which layers it holds.
    LayerComp* walk = comp.get();
    fDoc->AddLayerComp(comp.release());
    MakePanel();
    // With one layer selected the comp is marked by the check alone.
    const struct {
        // Counts from the start of a, b, c, just as inComp does, so the comp's layers are always
        // among the selected ones here.
        int selected;
        int inComp;  // the first layers
        const char* text;
        // The check tells that the comp holds at least one selected layer. The mark in front of
        // the name tells some from all, and that needs more than one selected: 2 of 3 gives "- ",
        // 3 of 3 gives "+ ", and 1 of 1 keeps the two spaces.
        bool checked;
    } cases[] = {{3, 0, "  Walk", false}, {3, 2, "- Walk", true}, {3, 3, "+ Walk", true},
                 {1, 1, "  Walk", true},  {1, 0, "  Walk", false}};
    for (const auto& test : cases) {
        SCOPED_TRACE(std::to_string(test.selected) + " selected, " + std::to_string(test.inComp) + " in the comp");
        // The first call replaces the selection and the later ones add to it. Without that, the
        // cases with one selected layer would still have b and c selected from the cases before.
        for (int i = 0; i < test.selected; ++i)
            fDoc->SetSelLayer(layers[static_cast<size_t>(i)], i > 0, true);
        // Emptied for each case, since the comp would otherwise keep the layers of the case
        // before.
        walk->RemoveAllLayers();
        for (int i = 0; i < test.inComp; ++i)
            walk->AddLayer(*layers[static_cast<size_t>(i)]);
        PF_Menu* menu = fPanel->ContextMenuForItem(fPanel->Table(), layers[0], nullptr);
        // The comps come at the end of the menu, and with a single comp in the document its item
        // is the last one.
        const PF_MenuItem* item = menu->ItemAt(menu->CountItems() - 1);
        EXPECT_EQ(std::string(item->fText.Buffer()), test.text);
        EXPECT_EQ(item->fChecked, test.checked);
    }
}

TEST_F(LayerContextMenuTest, SelectChildLayersTakesOneKindAtAnyDepth)
{
    // The tree is top holding inner and frames, with plain and v inside inner. The switch to be
    // found thus lies two levels down, and the one to be passed over lies directly under top.
    GroupLayer* top = AddGroup("top");
    GroupLayer* inner = AddGroup("inner", top);
    auto* plain = static_cast<SwitchLayer*>(SwitchLayer::newSwitchLayer());
    plain->SetName("plain");
    inner->AddLayer(plain);
    auto* frames = static_cast<SwitchLayer*>(SwitchLayer::newSwitchLayer());
    frames->SetName("frames");
    // This flag is what sets the two switches apart: the switch command passes over a
    // frame-by-frame switch, while the group command below takes it.
    frames->SetFBFLayer(true);
    top->AddLayer(frames);
    AddVectorLayer("v", inner);
    fDoc->SetSelLayer(top, false, true);
    MakePanel();
    fPanel->HandleMessage(std::make_unique<PF_Message>(LayerCommand::kSelectSwitchLayers).get());
    // One selected layer also means that top, from which the search started, has lost its
    // selection.
    ASSERT_EQ(fDoc->CountSelectedLayers(nullptr), 1);
    EXPECT_EQ(fDoc->SelLayer(), plain) << "a frame-by-frame switch is not a switch here";
    // The command before left plain as the current layer, so top has to be selected again for the
    // search to start there.
    fDoc->SetSelLayer(top, false, true);
    fPanel->HandleMessage(std::make_unique<PF_Message>(LayerCommand::kSelectGroupLayers).get());
    // Switches count as groups here. The vector layer v and the starting layer top are not among
    // the three.
    EXPECT_EQ(fDoc->CountSelectedLayers(nullptr), 3) << "inner, plain and frames";
}

TEST_F(LayerContextMenuTest, RevealAndOpenHandTheSourceFileToTheDesktop)
{
    std::vector<std::string> revealed, opened;
    // The two handlers are shared by every LayerWnd, so the desktop's own are kept to be put back
    // at the end.
    const auto desktopReveal = LayerWnd::sRevealFile;
    const auto desktopOpen = LayerWnd::sOpenFile;
    LayerWnd::sRevealFile = [&](const char* path) { revealed.emplace_back(path); };
    LayerWnd::sOpenFile = [&](const char* path) { opened.emplace_back(path); };
    const std::string image = ZAVO_SOURCE_DIR "/resources/Images/group_type.png";
    auto* layer = ZavoLayer::CreateLayer(LT_IMAGE);
    fDoc->AddLayer(layer);
    // A real image from the source tree; both handlers are expected to get this same path
    // unchanged.
    static_cast<ImageLayer*>(layer)->SetSourceImage(image.c_str());
    fDoc->SetSelLayer(layer, false, true);
    MakePanel();
    PF_Menu* menu = fPanel->ContextMenuForItem(fPanel->Table(), layer, nullptr);
    EXPECT_TRUE(Has(menu, LayerCommand::kRevealSourceMedia) && Has(menu, LayerCommand::kOpenSourceMedia));
    EXPECT_EQ(std::string(menu->ItemLabel(LayerCommand::kOpenSourceMedia).Buffer()), "Open Source Image");
    EXPECT_EQ(TextOf(menu, LayerCommand::kRevealSourceMedia), "Reveal Source Image In File Manager");
    fPanel->HandleMessage(std::make_unique<PF_Message>(LayerCommand::kRevealSourceMedia).get());
    fPanel->HandleMessage(std::make_unique<PF_Message>(LayerCommand::kOpenSourceMedia).get());
    EXPECT_EQ(revealed, std::vector<std::string>{image});
    EXPECT_EQ(opened, std::vector<std::string>{image});
    // The replacements refer to locals of this test and must not stay behind. The checks above are
    // EXPECTs, which carry on after a failure, so the handlers are put back then too.
    LayerWnd::sRevealFile = desktopReveal;
    LayerWnd::sOpenFile = desktopOpen;
}

TEST_F(LayerContextMenuTest, StepKeysWrapAroundTheSwitchChildren)
{
    auto* switchLayer = static_cast<SwitchLayer*>(SwitchLayer::newSwitchLayer());
    switchLayer->SetName("S");
    fDoc->AddLayer(switchLayer);
    for (const char* name : {"a", "b", "c"})
        AddVectorLayer(name, switchLayer);
    switchLayer->SetValue(0, "c");
    fDoc->SetSelLayer(switchLayer, false, true);
    MakePanel();
    // Clears what building the panel sent, so a 1006 found below was sent by the step command.
    fWindow->fCodes.clear();
    // Previous raises the child's index by one and Next lowers it, which fits a menu that lists
    // the last child first. From c at index 2, one more is past the end and wraps to a at 0; Next
    // then goes from 0 back to 2.
    fPanel->HandleMessage(std::make_unique<PF_Message>(LayerCommand::kActivatePreviousSwitchChild).get());
    // Should the command have changed the current layer, the empty string makes this fail as well,
    // so one check covers both the value and the selection.
    EXPECT_STREQ(fDoc->SelLayer() == switchLayer ? switchLayer->GetValue(0) : "", "a") << "after the last, the first";
    const std::vector<int>& toWindow = fWindow->fCodes;
    EXPECT_NE(std::find(toWindow.begin(), toWindow.end(), 1006), toWindow.end())
        << "the timeline and the switch selection window are refreshed through the window";
    fPanel->HandleMessage(std::make_unique<PF_Message>(LayerCommand::kActivateNextSwitchChild).get());
    EXPECT_STREQ(switchLayer->GetValue(0), "c") << "before the first, the last";
}

// A child click keys the child at the frame the user stands on, in the
// switch's own time when the switch is offset.
TEST_F(LayerContextMenuTest, AChildChosenInAnOffsetSwitchIsActiveWhereTheUserStands)
{
    auto* switchLayer = static_cast<SwitchLayer*>(SwitchLayer::newSwitchLayer());
    switchLayer->SetName("S");
    fDoc->AddLayer(switchLayer);
    for (const char* name : {"a", "b", "c"})
        AddVectorLayer(name, switchLayer);
    // A layer's own frame is the document's frame plus its offset, so at document frame 10 the
    // switch is at its own frame 5, between the keys at 0 and 8. Were the key put at 10 instead,
    // frame 5 would still show a.
    switchLayer->SetTimingOffset(-5);
    switchLayer->SetValue(0, "a");
    switchLayer->SetValue(8, "c");
    fDoc->SetCurFrame(10, false, kMuteHonoured);
    fDoc->SetSelLayer(switchLayer, false, true);
    MakePanel();
    // Index 1 is b, which neither key holds, so it can be active only through this choice.
    PF_Message choose(LayerCommand::kFirstSwitchValue + 1);
    // Here the message itself names the switch, so no menu has to be opened first.
    choose.SetPtr("SwitchLayer", switchLayer);
    fPanel->HandleMessage(&choose);
    ZavoLayer* active = switchLayer->ActiveChild(10);
    EXPECT_STREQ(active ? active->Name() : "", "b");
    EXPECT_STREQ(switchLayer->GetValue(0), "a") << "the first key stays";
}

TEST_F(LayerContextMenuTest, AParticleLayerOffersToTurnItsParticlesOffAndOnAgain)
{
    auto* layer = static_cast<ParticleLayer*>(ZavoLayer::CreateLayer(LT_PARTICLE));
    fDoc->AddLayer(layer);
    fDoc->SetSelLayer(layer, false, true);
    MakePanel();
    // The starting state is read rather than assumed, so the test holds whichever way a new
    // particle layer begins.
    const bool running = layer->RunningTrack()->GetValue(0);
    // Indexed by the present state, while the text names the change offered: index 1, particles
    // running, reads "Turn Particles Off".
    const char* texts[] = {"Turn Particles On", "Turn Particles Off"};
    for (int step = 0; step < 2; ++step) {
        SCOPED_TRACE(step);
        const bool on = layer->RunningTrack()->GetValue(0);
        EXPECT_EQ(on, step == 0 ? running : !running);
        // The menu is asked for again in each round because its text depends on the state the
        // round before left behind.
        PF_Menu* menu = fPanel->ContextMenuForItem(fPanel->Table(), layer, nullptr);
        EXPECT_EQ(TextOf(menu, LayerWnd::kTurnParticlesOnOff), texts[on ? 1 : 0]);
        fPanel->HandleMessage(std::make_unique<PF_Message>(LayerWnd::kTurnParticlesOnOff).get());
    }
    EXPECT_EQ(layer->RunningTrack()->GetValue(0), running) << "twice: as it was";
    // A layer of another kind in the same panel must not be offered the item.
    PF_Menu* menu = fPanel->ContextMenuForItem(fPanel->Table(), AddVectorLayer("v"), nullptr);
    EXPECT_FALSE(Has(menu, LayerWnd::kTurnParticlesOnOff)) << "only particle layers";
}

// The key goes in at the frame the layer shows, and the layer, shifted in
// time, is run up to the document's frame again, not that frame shifted twice.
TEST_F(LayerContextMenuTest, TurningParticlesOffKeysAShiftedLayerAtItsOwnFrame)
{
    auto* layer = static_cast<ParticleLayer*>(ZavoLayer::CreateLayer(LT_PARTICLE));
    fDoc->AddLayer(layer);
    fDoc->SetSelLayer(layer, false, true);
    // With an offset of 5 the document's frame 10 is the layer's frame 15. Shifting twice would
    // give 20, so the check of CurFrame at the end tells the two apart.
    layer->SetTimingOffset(5);
    fDoc->SetCurFrame(10, false, kMuteHonoured);
    ASSERT_EQ(layer->CurFrame(), 15);
    MakePanel();
    // Read before the command at the frame where the key is expected, so the check below can ask
    // for the opposite value.
    const bool running = layer->RunningTrack()->GetValue(15);
    fPanel->HandleMessage(std::make_unique<PF_Message>(LayerWnd::kTurnParticlesOnOff).get());
    // A changed value alone would not prove where the key went, since one at an earlier frame
    // could change the value at 15 too.
    EXPECT_TRUE(layer->RunningTrack()->HasKey(15));
    EXPECT_NE(layer->RunningTrack()->GetValue(15), running);
    EXPECT_EQ(layer->CurFrame(), 15);
}

TEST_F(LayerContextMenuTest, TheLayerScriptAndTheHsvImageAreRevealedWhenTheyAreFiles)
{
    std::vector<std::string> revealed;
    const auto desktopReveal = LayerWnd::sRevealFile;
    LayerWnd::sRevealFile = [&](const char* path) { revealed.emplace_back(path); };
    const std::string script = At("layer.lua"), image = At("hsv.png"), folder = At("folder");
    // The temporary stream is closed at the end of the statement, so the file is complete on disk
    // before the panel looks for it.
    std::ofstream(script) << "function LayerScript() end\n";
    std::ofstream(image) << "not read here";
    std::filesystem::create_directories(folder);
    // A FIFO exists and has a path like a file, but opening one to read can block until a writer
    // comes. It stands for the paths that pass a test of existence and still are no regular files.
    const std::string fifo = At("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    MeshLayer* layer = AddVectorLayer("v");
    fDoc->SetSelLayer(layer, false, true);
    MakePanel();
    // The first three rows show that the two items are offered independently of each other. The
    // rest give both items a path that is no regular file: a folder, a FIFO, a device and names
    // that do not exist.
    const struct {
        std::string script, image;
        bool scriptItem, imageItem;
    } cases[] = {
        {script, "", true, false},
        {"", image, false, true},
        {script, image, true, true},
        {folder, folder, false, false},
        {fifo, fifo, false, false},
        {"/dev/zero", "/dev/zero", false, false},
        {At("missing.lua"), At("missing.png"), false, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.script + " " + test.image);
        layer->SetLayerScript(test.script.c_str());
        layer->SetHsvImage(test.image.c_str());
        PF_Menu* menu = fPanel->ContextMenuForItem(fPanel->Table(), layer, nullptr);
        EXPECT_EQ(Has(menu, LayerWnd::kRevealLayerScript), test.scriptItem);
        EXPECT_EQ(Has(menu, LayerWnd::kRevealHSVModifierImage), test.imageItem);
        // TextOf gives an empty string for a missing item, so the text is compared only in the
        // rows that expect one.
        if (test.scriptItem) {
            EXPECT_EQ(TextOf(menu, LayerWnd::kRevealLayerScript),
                      "Reveal Layer Script in File Manager");
        }
        if (test.imageItem) {
            EXPECT_EQ(TextOf(menu, LayerWnd::kRevealHSVModifierImage),
                      "Reveal HSV Modifier Image in File Manager");
        }
    }
    // The last row left both paths pointing at missing files, so good ones are set before the
    // commands are sent.
    layer->SetLayerScript(script.c_str());
    layer->SetHsvImage(image.c_str());
    fPanel->HandleMessage(std::make_unique<PF_Message>(LayerWnd::kRevealLayerScript).get());
    fPanel->HandleMessage(std::make_unique<PF_Message>(LayerWnd::kRevealHSVModifierImage).get());
    // The commands are sent without opening a menu, so the missing item cannot be what stops them:
    // the handler has to check the path again itself.
    for (const std::string& notAFile : {std::string(), fifo}) {
        layer->SetLayerScript(notAFile.c_str());
        fPanel->HandleMessage(std::make_unique<PF_Message>(LayerWnd::kRevealLayerScript).get());
    }
    EXPECT_EQ(revealed, (std::vector<std::string>{script, image})) << "an empty path or a FIFO reveals nothing";
    LayerWnd::sRevealFile = desktopReveal;
}

// Without a file browser on the desktop, revealing the layer script or the
// HSV modifier image says so in an alert that names the file.
TEST_F(LayerContextMenuTest, WithoutAFileBrowserARevealNamesTheFile)
{
    std::vector<std::string> asked;
    // Returning false stands for a desktop that could not carry out the request.
    // LayerWnd::sRevealFile is left in place here, so the request goes the panel's usual way and
    // reaches this hook.
    DesktopRequests::SetHook([&](const char* request, const char* path) {
        asked.push_back(std::string(request) + " " + path);
        return false;
    });
    const PF_AlertHook previous = PF_SetAlertHook([](PF_AlertInfo& info) {
        gAlertDetails.emplace_back(info.fDetail.Buffer());
        return 0;
    });
    gAlertDetails.clear();
    const std::string script = At("layer.lua"), image = At("hsv.png");
    std::ofstream(script) << "function LayerScript() end\n";
    std::ofstream(image) << "not read here";
    MeshLayer* layer = AddVectorLayer("v");
    layer->SetLayerScript(script.c_str());
    layer->SetHsvImage(image.c_str());
    fDoc->SetSelLayer(layer, false, true);
    MakePanel();
    fPanel->HandleMessage(std::make_unique<PF_Message>(LayerWnd::kRevealLayerScript).get());
    fPanel->HandleMessage(std::make_unique<PF_Message>(LayerWnd::kRevealHSVModifierImage).get());
    // Both hooks come off before the results are compared; the one for desktop requests refers to
    // asked, which ends with this test.
    PF_SetAlertHook(previous);
    DesktopRequests::SetHook(nullptr);
    // One request for each command, in the order sent: the failure of the first does not keep the
    // second from being tried.
    EXPECT_EQ(asked, (std::vector<std::string>{"reveal " + script, "reveal " + image}));
    EXPECT_EQ(gAlertDetails, (std::vector<std::string>{script, image}));
}

// Export Audio is offered for a layer whose sound is loaded, an audio layer
// or an image layer with a sound, in a section of its own before the tags;
// chosen, it writes the sound where the save panel says.
TEST_F(LayerContextMenuTest, ExportAudioIsOfferedForALoadedSoundAndWritesIt)
{
    const std::string tone = At("tone.wav"), written = At("written.wav");
    // Writes mono sound with two bytes a sample at 44100 Hz: 200 bytes times 50 is 10000 bytes, so
    // 5000 frames. The path goes in single quotes to get through the shell, and python3 has to be
    // on the path.
    const std::string make = "python3 -c \"import wave,sys; w=wave.open(sys.argv[1],'wb'); w.setnchannels(1); "
                             "w.setsampwidth(2); w.setframerate(44100); w.writeframes(bytes(range(200))*50); "
                             "w.close()\" '" + tone + "'";
    ASSERT_EQ(std::system(make.c_str()), 0) << "Python's wave module writes the sound";
    auto* sound = static_cast<AudioLayer*>(ZavoLayer::CreateLayer(LT_AUDIO));
    fDoc->AddLayer(sound);
    // SetAudioFile returns 0 when the sound is loaded. It is asserted because the rest of the test
    // would say nothing about a layer without one.
    ASSERT_EQ(sound->SetAudioFile(tone.c_str(), false, false, nullptr), 0);
    // An audio layer that was given no file: the item depends on a loaded sound and not on the
    // kind of layer alone.
    auto* silent = static_cast<AudioLayer*>(ZavoLayer::CreateLayer(LT_AUDIO));
    fDoc->AddLayer(silent);
    auto* movie = static_cast<ImageLayer*>(ZavoLayer::CreateLayer(LT_IMAGE));
    fDoc->AddLayer(movie);
    ASSERT_EQ(movie->SetAudioFile(tone.c_str(), false, false, nullptr), 0);
    auto* picture = ZavoLayer::CreateLayer(LT_IMAGE);
    fDoc->AddLayer(picture);
    GroupLayer* group = AddGroup("G");
    MakePanel();
    const struct {
        const char* what;
        ZavoLayer* layer;
        bool offered;
    } cases[] = {
        {"audio layer with its sound", sound, true},
        {"audio layer without a sound", silent, false},
        {"image layer with a sound", movie, true},
        {"image layer without one", picture, false},
        {"group", group, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        PF_Menu* menu = fPanel->ContextMenuForItem(fPanel->Table(), test.layer, fPanel->Table()->ColumnWithID("Name"));
        EXPECT_EQ(Has(menu, LayerCommand::kExportWAV), test.offered);
        if (!test.offered)
            continue;
        EXPECT_EQ(TextOf(menu, LayerCommand::kExportWAV), "Export Audio...");
        // Looks for the item's index in the menu itself, as Commands leaves out the separators
        // that the checks below are about.
        int at = -1;
        for (int i = 0; i < menu->CountItems(); ++i)
            if (menu->ItemAt(i)->fCommand == LayerCommand::kExportWAV)
                at = i;
        ASSERT_GE(at, 1);
        // Makes sure the two items after it exist before they are read.
        ASSERT_LT(at + 2, menu->CountItems());
        EXPECT_EQ(menu->ItemAt(at + 1)->fCommand, 0) << "a separator ends its section";
        EXPECT_EQ(menu->ItemAt(at + 2)->fCommand, LayerCommand::kAddTags) << "the tags come next";
    }

    // The export command carries no layer and works on the current one.
    fDoc->SetSelLayer(sound, false, true);
    PF_Menu* menu = fPanel->ContextMenuForItem(fPanel->Table(), sound, nullptr);
    ASSERT_TRUE(Has(menu, LayerCommand::kExportWAV));
    // The answer is prepared before the command is sent, because the save panel opens and is
    // answered while HandleMessage is still running.
    Answer(PF_ModalAnswer::Path("save", written.c_str()));
    fPanel->HandleMessage(std::make_unique<PF_Message>(LayerCommand::kExportWAV).get());
    // Exits with 0 only when rate, channels and frame count match the 5000 frames written at the
    // start, so a cut-off file fails as well.
    const std::string check = "python3 -c \"import wave,sys; w=wave.open(sys.argv[1]); "
                              "sys.exit(0 if (w.getframerate(), w.getnchannels(), w.getnframes()) == "
                              "(44100, 1, 5000) else 1)\" '" +
                              written + "'";
    EXPECT_EQ(std::system(check.c_str()), 0) << "Python's wave module reads the whole sound back";

    // The answer writes the layer it was asked for, though another became
    // current under the panel.
    ASSERT_EQ(unlink(written.c_str()), 0);
    // The earlier export has just been removed, so the check cannot pass on the old file. The
    // second sound differs in length, which lets the same check tell the two layers apart.
    const std::string shorter = At("short.wav");
    std::string makeShorter = make;
    // 200 bytes times 20 gives 2000 frames against the 5000 the check wants. Both factors have
    // three characters, so the first replacement does not move the place where the path stands.
    makeShorter.replace(makeShorter.find("*50"), 3, "*20").replace(makeShorter.find(tone), tone.size(), shorter);
    ASSERT_EQ(std::system(makeShorter.c_str()), 0);
    auto* other = static_cast<AudioLayer*>(ZavoLayer::CreateLayer(LT_AUDIO));
    fDoc->AddLayer(other);
    ASSERT_EQ(other->SetAudioFile(shorter.c_str(), false, false, nullptr), 0);
    fDoc->SetSelLayer(sound, false, true);
    // Runs while the save panel is open: another layer becomes current and only then is the path
    // chosen. An export that looked up the current layer after the answer would write the short
    // sound.
    Answer(PF_ModalAnswer::Callback("save", [&](PF_ModalRun& run) {
        fDoc->SetSelLayer(other, false, true);
        run.fChoosePath(written.c_str());
    }));
    fPanel->HandleMessage(std::make_unique<PF_Message>(LayerCommand::kExportWAV).get());
    EXPECT_EQ(std::system(check.c_str()), 0) << "the sound layer's sound, as Python's wave module reads it";
    fDoc->SetSelLayer(sound, false, true);

    // The layer's name is proposed as one file's name in the panel's folder,
    // whatever slashes it holds.
    sound->SetName("../up/arm");
    std::string proposed, folder;
    // The dialog itself is needed here, to read the name it proposes before anything is chosen.
    AnswerNextPanel("save", [&](QFileDialog* panel) {
        const QFileInfo file(panel->selectedFiles().value(0));
        proposed = file.fileName().toStdString();
        folder = file.absolutePath().toStdString();
        // The slashes in the layer's name must not lead out of the folder the panel stands in.
        EXPECT_EQ(file.absoluteDir(), panel->directory());
        // Cancelled, since this part is about the proposed name and not about a file.
        panel->reject();
    });
    fPanel->HandleMessage(std::make_unique<PF_Message>(LayerCommand::kExportWAV).get());
    // Each slash becomes an underscore and the dots stay: "../up/arm" gives ".._up_arm" with the
    // extension added.
    EXPECT_EQ(proposed, ".._up_arm.wav") << "in " << folder;
}

// The save panel is answered after the layers panel closed under it: the
// command ends there, writing nothing.
TEST_F(LayerContextMenuTest, ASoundExportWhosePanelClosedUnderTheSavePanelWritesNothing)
{
    const std::string tone = At("tone.wav"), written = At("written.wav");
    const std::string make = "python3 -c \"import wave,sys; w=wave.open(sys.argv[1],'wb'); w.setnchannels(1); "
                             "w.setsampwidth(2); w.setframerate(44100); w.writeframes(bytes(range(200))*50); "
                             "w.close()\" '" + tone + "'";
    ASSERT_EQ(std::system(make.c_str()), 0) << "Python's wave module writes the sound";
    auto* sound = static_cast<AudioLayer*>(ZavoLayer::CreateLayer(LT_AUDIO));
    fDoc->AddLayer(sound);
    ASSERT_EQ(sound->SetAudioFile(tone.c_str(), false, false, nullptr), 0);
    fDoc->SetSelLayer(sound, false, true);
    MakePanel();
    // Deletes the panel while its own HandleMessage is still waiting for the answer, and then
    // answers with a path. After that the command may touch neither the panel's members nor the
    // file.
    Answer(PF_ModalAnswer::Callback("save", [&](PF_ModalRun& run) {
        fHolder->RemoveChild(fPanel);
        delete fPanel;
        // Cleared so that nothing in the fixture reaches for the deleted panel later.
        fPanel = nullptr;
        run.fChoosePath(written.c_str());
    }));
    // The callback sets fPanel to null during the call, so the call goes through a copy. The copy
    // dangles once the call returns and is not used again.
    LayerWnd* panel = fPanel;
    panel->HandleMessage(std::make_unique<PF_Message>(LayerCommand::kExportWAV).get());
    // A result other than 0 means there is no such file.
    EXPECT_NE(access(written.c_str(), F_OK), 0);
}

// A group's mask sets its mode on the bottom layer and on the layer drawn
// first, which for a group of one is its only child.
TEST_F(LayerContextMenuTest, AGroupMaskMarksTheBottomLayerAndTheLayerDrawnFirst)
{
    struct Case {
        int command;
        int groupMask;
        int mode;
    };
    // Each row ties a command to the number the group stores and to the masking mode its lowest
    // layer receives.
    const Case cases[] = {{LayerCommand::kNoGroupMask, 0, MM_MASKED},
                          {LayerCommand::kGroupMaskRevealAll, 1, MM_SUB_MASK_INVIS},
                          {LayerCommand::kGroupMaskHideAll, 2, MM_ADD_MASK}};
    // Two groups, one with a single child and one with two: in the pair the lowest layer gets the
    // mode and the one above stays unmasked.
    GroupLayer* lone = AddGroup("lone");
    MeshLayer* only = AddVectorLayer("only", lone);
    GroupLayer* pair = AddGroup("pair");
    MeshLayer* bottom = AddVectorLayer("bottom", pair);
    MeshLayer* above = AddVectorLayer("above", pair);
    MakePanel();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // Reset for each row, so a mode left by the row before cannot pass for the result of this
        // one.
        for (MeshLayer* layer : {only, bottom, above})
            layer->SetMaskingMode(MM_NOTMASKED);
        for (GroupLayer* group : {lone, pair}) {
            fDoc->SetSelLayer(group, false, true);
            fPanel->HandleMessage(std::make_unique<PF_Message>(c.command).get());
            EXPECT_EQ(group->GetGroupMask(), c.groupMask);
        }
        EXPECT_EQ(only->MaskingMode(), c.mode) << "the only child is drawn first";
        EXPECT_EQ(bottom->MaskingMode(), c.mode);
        EXPECT_EQ(above->MaskingMode(), MM_NOTMASKED);
    }
}

// A label colour chosen from the eye column goes to the selected layers when
// the menu was opened on one of them, else to the layer it was opened on alone.
TEST_F(LayerContextMenuTest, ALabelColourGoesToTheSelectionOnlyFromALayerInIt)
{
    MeshLayer* a = AddVectorLayer("a");
    MeshLayer* b = AddVectorLayer("b");
    MeshLayer* outside = AddVectorLayer("outside");
    fDoc->SetSelLayer(a, false, true);
    // Marks a and b as selected directly, so a is current, b is merely selected and outside is
    // neither.
    a->SetSecondarySelection(true);
    b->SetSecondarySelection(true);
    MakePanel();
    PF_Table* table = fPanel->Table();
    PF_TableColumn* eye = table->ColumnWithID("Visibility");
    // Opening the menu decides where the next colour goes. The colour command carries no layer, so
    // it has to follow a menu opened on the right row.
    ASSERT_NE(fPanel->ContextMenuForItem(table, outside, eye), nullptr);
    // The colour is the command's distance from kFirstLabelColor, here 3.
    fPanel->HandleMessage(std::make_unique<PF_Message>(LayerCommand::kFirstLabelColor + 3).get());
    EXPECT_EQ(outside->LabelColor(), 3);
    EXPECT_EQ(a->LabelColor(), 0);
    EXPECT_EQ(b->LabelColor(), 0);
    // b is in the selection without being the current layer, which is enough for the colour to
    // reach a as well.
    ASSERT_NE(fPanel->ContextMenuForItem(table, b, eye), nullptr);
    fPanel->HandleMessage(std::make_unique<PF_Message>(LayerCommand::kFirstLabelColor + 5).get());
    EXPECT_EQ(a->LabelColor(), 5);
    EXPECT_EQ(b->LabelColor(), 5);
    EXPECT_EQ(outside->LabelColor(), 3);
}

// An Option-click in the eye column shows the clicked layer alone among its
// siblings, or all of them when it was the only one shown; at the top level
// only the other top-level layers are counted.
TEST_F(LayerContextMenuTest, AnOptionClickSolosALayerOrShowsAllItsSiblingsAgain)
{
    GroupLayer* group = AddGroup("group");
    group->Expand(true);  // its children have rows to click
    // The clicked layer comes first in both lists, whatever its place in the document: at the top
    // level that is t1, although the group was added before it.
    const std::vector<ZavoLayer*> inGroup = {AddVectorLayer("c0", group), AddVectorLayer("c1", group),
                                             AddVectorLayer("c2", group)};
    MeshLayer* first = AddVectorLayer("t1");
    const std::vector<ZavoLayer*> atTop = {first, group, AddVectorLayer("t2")};
    struct Case {
        const char* name;
        const std::vector<ZavoLayer*>* layers;  // the clicked layer first, then its siblings
        std::vector<bool> before, after;
    };
    // In both top-level rows the clicked layer starts hidden. One other layer shown ends with all
    // three visible, and two others shown end with the clicked one alone.
    const Case cases[] = {
        {"the only one shown in a group", &inGroup, {true, false, false}, {true, true, true}},
        {"two others shown in a group", &inGroup, {false, true, true}, {true, false, false}},
        {"one other shown at the top level", &atTop, {false, true, false}, {true, true, true}},
        {"two others shown at the top level", &atTop, {false, true, true}, {true, false, false}},
    };
    MakePanel();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<ZavoLayer*>& layers = *c.layers;
        for (size_t i = 0; i < layers.size(); ++i)
            layers[i]->SetVisible(c.before[i]);
        fPanel->DidClickTable(fPanel->Table(), PF_Point(0, 0), 0, 0);  // ends any visibility paint
        // The message carries the clicked layer, so neither the selection nor a row number matters
        // here.
        PF_Message solo(LayerCommand::kVisibilitySoloClick);
        solo.SetPtr("layer", layers[0]);
        fPanel->HandleMessage(&solo);
        for (size_t i = 0; i < layers.size(); ++i)
            EXPECT_EQ(layers[i]->IsVisible(), c.after[i]) << layers[i]->Name();
    }
}

// A switch whose skeleton has a selected bone group steps both with one key:
// the group's active bone (the only bone left selected) and the active child.
TEST_F(LayerContextMenuTest, OneStepKeyStepsTheActiveBoneAndTheActiveChildOfASwitch)
{
    auto* switchLayer = static_cast<SwitchLayer*>(SwitchLayer::newSwitchLayer());
    switchLayer->SetName("S");
    fDoc->AddLayer(switchLayer);
    for (const char* name : {"a", "b", "c"})
        AddVectorLayer(name, switchLayer);
    switchLayer->SetValue(0, "a");
    M_Skeleton* skeleton = switchLayer->Skeleton();
    M_BoneGroup* group = skeleton->AddGroup();
    // The bones get the indices 0, 1 and 2 in the order they are added, and the group takes them
    // by those numbers.
    for (int id = 0; id < 3; ++id) {
        skeleton->AddBone(0);
        group->AddBone(id);
    }
    // The active bone is kept as a float that can be keyed over time. Starting on the last bone
    // makes the step wrap, while the switch, starting on its first child, takes an ordinary step.
    group->fActiveBone.SetValue(0, 2.0f);
    // A selected bone is what makes its group count as selected.
    skeleton->Bone(2)->fSelected = true;
    fDoc->SetSelLayer(switchLayer, false, true);
    MakePanel();
    // Previous raises both by one: the bone goes from 2 past the end to 0, and the child from a at
    // 0 to b at 1.
    fPanel->HandleMessage(std::make_unique<PF_Message>(LayerCommand::kActivatePreviousSwitchChild).get());
    EXPECT_FLOAT_EQ(group->fActiveBone.GetValue(0), 0.0f) << "past the last bone, the first";
    EXPECT_TRUE(skeleton->Bone(0)->fSelected);
    EXPECT_FALSE(skeleton->Bone(2)->fSelected);
    ZavoLayer* active = switchLayer->ActiveChild(0);
    EXPECT_STREQ(active ? active->Name() : "", "b");
}

// An active bone past the ends of the int range, as a file may hold it, names
// no bone: a step key leaves the group as it was instead of wrapping round
// into the first bone.
TEST_F(LayerContextMenuTest, AStepKeyLeavesAnActiveBoneThatNamesNoBone)
{
    auto* bones = static_cast<BoneLayer*>(BoneLayer::newBoneLayer());
    bones->SetName("B");
    fDoc->AddLayer(bones);
    M_Skeleton* skeleton = bones->Skeleton();
    M_BoneGroup* group = skeleton->AddGroup();
    for (int id = 0; id < 3; ++id) {
        skeleton->AddBone(0);
        group->AddBone(id);
    }
    // Bone 1 is selected so that the step key finds the group; without it the active bone would
    // stay as it was for the wrong reason.
    skeleton->Bone(1)->fSelected = true;
    fDoc->SetSelLayer(bones, false, true);
    MakePanel();
    // 3 and -1 lie just outside the bones 0 to 2. The other two are 2 to the power 32 and its
    // negative: C++ leaves converting them to int undefined, and cut to 32 bits they would be 0,
    // the first bone. Floats hold all four exactly, so the check below can compare for equality.
    for (const float value : {4294967296.0f, -4294967296.0f, 3.0f, -1.0f}) {
        SCOPED_TRACE(value);
        group->fActiveBone.SetValue(0, value);
        // A step that changes nothing must not add to the undo history either.
        const int steps = fDoc->fUndoCount;
        fPanel->HandleMessage(std::make_unique<PF_Message>(LayerCommand::kActivatePreviousSwitchChild).get());
        EXPECT_EQ(group->fActiveBone.GetValue(0), value);
        EXPECT_EQ(fDoc->fUndoCount, steps);
    }
}

// Masking numbers that no item stands for, as a damaged file may hold them,
// check no item: not one of another section, and not after wrapping round.
TEST_F(LayerContextMenuTest, MaskNumbersWithoutAnItemCheckNothing)
{
    GroupLayer* group = AddGroup("G");
    auto* switchLayer = static_cast<SwitchLayer*>(SwitchLayer::newSwitchLayer());
    switchLayer->SetName("S");
    group->AddLayer(switchLayer);
    for (const char* name : {"a", "b"})
        AddVectorLayer(name, switchLayer);
    switchLayer->SetValue(0, "b");
    AddVectorLayer("below", group);
    // The three commands below stand for the masks 0, 1 and 2, so 7 has no item.
    group->SetGroupMask(7);
    MakePanel();
    PF_Menu* menu = fPanel->ContextMenuForItem(fPanel->Table(), group, nullptr);
    for (const int command : {LayerCommand::kNoGroupMask, LayerCommand::kGroupMaskRevealAll,
                              LayerCommand::kGroupMaskHideAll}) {
        ASSERT_TRUE(Has(menu, command));
        EXPECT_FALSE(menu->IsChecked(command)) << command;
    }
    // Added to kFirstLayerMaskingMode, the first mode gives exactly the command of the switch's
    // first child, which would be checked by mistake. INT_MAX would overflow the sum, which is
    // undefined for signed numbers, and -1 falls just below the section.
    for (const int mode : {LayerCommand::kFirstSwitchValue - LayerCommand::kFirstLayerMaskingMode, INT_MAX, -1}) {
        SCOPED_TRACE(mode);
        switchLayer->SetMaskingMode(mode);
        menu = fPanel->ContextMenuForItem(fPanel->Table(), switchLayer, nullptr);
        ASSERT_TRUE(Has(menu, LayerCommand::kFirstLayerMaskingMode));
        // Collects the checks of the whole menu, so a stray one in any section is noticed and not
        // just one among the masking items.
        std::vector<int> checked;
        for (int i = 0; i < menu->CountItems(); ++i)
            if (menu->ItemAt(i)->fChecked)
                checked.push_back(menu->ItemAt(i)->fCommand);
        // The active child is b, index 1, and its check must survive whatever the masking mode
        // holds.
        EXPECT_EQ(checked, std::vector<int>{LayerCommand::kFirstSwitchValue + 1}) << "only the active child";
    }
}
