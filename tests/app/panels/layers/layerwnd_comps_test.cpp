// Layer comps: what a new comp holds, their order, the marks of the context
// menu, one undo step for several, and states that follow every change; the
// comps panel's buttons, gear menu, row menu and cells pressed in its window.
#include "layerpaneltest.h"

#include "includechildlayerscontrol.h"
#include "layercomp.h"
#include "layercompsview.h"
#include "layercompvisibilitycontrol.h"
#include "layerpopupcomps.h"
#include "pf_alert.h"
#include "pf_alert_qt.h"
#include "pf_button.h"
#include "pf_checkbox.h"
#include "pf_contentview_qt.h"
#include "pf_dockingwnd.h"
#include "pf_keys.h"
#include "pf_menu.h"
#include "pf_nativetextfield_qt.h"
#include "pf_notificationcenter.h"
#include "pf_popupmenu.h"
#include "pf_scrollbar.h"
#include "pf_smartalertlayer.h"
#include "pf_staticpicture.h"
#include "pf_tablecolumn.h"
#include "pf_textcontrol.h"
#include "pf_tristatecheckbox.h"
#include "switchlayer.h"
#include "zavocommands.h"

#include <QWidget>

#include <functional>

class LayerCompsTest : public LayerPanelTest {
protected:
    // While it lives, alerts show as in the program, where the modal answers reach them.
    struct ShownAlerts {
        PF_AlertHook previous = PF_SetAlertHook(nullptr);
        ShownAlerts() { PFi_InstallQtAlerts(); }
        ~ShownAlerts() { PF_SetAlertHook(previous); }
    };
    // Types `name` into the text-entry alert `run` shows and presses OK.
    static void TypeName(PF_ModalRun& run, const char* name)
    {
        PF_Wnd* window = static_cast<PFi_ContentView*>(run.fPanel)->Window();
        auto* layer = static_cast<SmartAlertLayer*>(window->LayerAt(0));
        layer->TextField()->SetValue(name, false, false);
        layer->OnKeyDown(-1, 0, 0);
    }
    // The next text-entry alert gets `name` typed and OK pressed.
    static void AnswerName(const char* name)
    {
        const std::string text = name;
        Answer(PF_ModalAnswer::Callback("alert", [text](PF_ModalRun& run) {
            TypeName(run, text.c_str());
        }));
    }
    LayerComp* AddComp(const char* name, std::initializer_list<ZavoLayer*> layers = {})
    {
        auto comp = std::make_unique<LayerComp>();
        comp->SetName(name);
        for (ZavoLayer* layer : layers)
            comp->AddLayer(*layer);
        LayerComp* made = comp.get();
        fDoc->AddLayerComp(comp.release());
        return made;
    }
    std::vector<std::string> CompNames() const
    {
        std::vector<std::string> names;
        for (int i = 0; i < fDoc->CountLayerComps(); ++i)
            names.emplace_back(fDoc->Comp(i)->Name().Buffer());
        return names;
    }
};

// The comps panel floating in its own window, over a group G holding g1 and
// the layers a and b; the comp "Walk" holds a and G, "Run" holds b. The
// table sorts by name: Run is row 0, Walk row 1.
class LayerCompsPanelTest : public LayerCompsTest {
protected:
    void SetUp() override
    {
        LayerCompsTest::SetUp();
        fGroup = AddGroup("G");
        fG1 = AddVectorLayer("g1", fGroup);
        fA = AddVectorLayer("a");
        fB = AddVectorLayer("b");
        fWalk = AddComp("Walk", {fA, fGroup});
        fRun = AddComp("Run", {fB});
        fDoc->SortLayerComps();
        fDoc->SetSelLayer(fB, false, true);
    }
    void OpenComps()
    {
        MakePanel();
        fPanel->ShowLayerComps(true);
        fComps = fPanel->LayerComps();
        ASSERT_NE(fComps, nullptr);
        ASSERT_TRUE(fComps->Layer() && fComps->Layer()->Window());
        fComps->Layer()->Window()->Show();
        ProcessEvents();
        ASSERT_EQ(fComps->Table()->CountVisibleRows(), fDoc->CountLayerComps());
        ASSERT_GT(fComps->Table()->PreparedRowCount(), 1) << "the rows' cells are on screen";
    }
    QWidget* Content() const { return static_cast<QWidget*>(fComps->Layer()->Window()->fSystemWindow); }
    static QPoint CentreOf(PF_View* view)
    {
        PF_Rect r(0, 0, view->Width() - 1, view->Height() - 1);
        view->ViewToWnd(r);
        return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    PF_BaseWidget* Cell(const char* column, int row) const
    {
        PF_Table* table = fComps->Table();
        for (int j = 0; j < table->PreparedRowCount(); ++j)
            if (table->PreparedRowIndex(j) == row)
                return table->ColumnWithID(column)->WidgetAt(j);
        return nullptr;
    }
    PF_Button* ButtonFor(int command) const
    {
        for (PF_View* child : fComps->Children())
            if (child->IsSubClassOf("PF_Button") && static_cast<PF_Button*>(child)->MessageId() == command)
                return static_cast<PF_Button*>(child);
        return nullptr;
    }
    // A while after the last press (no double click, no press that closes a
    // menu), once the window has drawn what changed.
    void ClickOn(PF_View* view, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        Settle();
        Click(Content(), CentreOf(view), Qt::LeftButton, modifiers);
    }
    void Settle()
    {
        Advance(1);
        ProcessEvents();
    }
    void ClickCell(const char* column, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        Settle();
        PF_BaseWidget* cell = Cell(column, row);
        ASSERT_NE(cell, nullptr) << column << " " << row;
        Click(Content(), CentreOf(cell), Qt::LeftButton, modifiers);
    }
    // Two clicks on the selected row's name and a pause: the name edits in
    // place. Null when no field with an editor came.
    PF_TextControl* StartNameEdit(int row)
    {
        ClickCell("Name", row);
        ClickCell("Name", row);
        Advance(0.6);
        auto* field = dynamic_cast<PF_TextControl*>(Cell("Name", row));
        return field && field->NativeField() ? field : nullptr;
    }
    static QWidget* EditorOf(PF_TextControl* field) { return static_cast<QWidget*>(field->NativeField()->Widget()); }
    void RightClickRow(int row)
    {
        Settle();
        PF_BaseWidget* cell = Cell("Name", row);
        ASSERT_NE(cell, nullptr);
        Click(Content(), CentreOf(cell), Qt::RightButton);
    }
    // Releases over the item once the opening release has passed, and lets it blink.
    void Choose(PF_Menu* menu, int command)
    {
        ASSERT_TRUE(menu && menu->IsShown()) << command;
        int index = -1;
        for (int i = 0; i < menu->CountItems(); ++i)
            if (menu->ItemAt(i)->fCommand == command)
                index = i;
        ASSERT_GE(index, 0) << command;
        ASSERT_TRUE(menu->ItemAt(index)->fEnabled) << command;
        ChooseShownMenuItem(menu, index);
    }
    void SetAll(bool visible, bool inTimeline)
    {
        for (ZavoLayer* layer : Layers()) {
            layer->SetVisible(visible);
            layer->SetShownOnTimeline(inTimeline);
        }
    }
    std::vector<ZavoLayer*> Layers() const { return {fGroup, fG1, fA, fB}; }
    // "1" for each layer that is visible (or in the timeline), in the order G, g1, a, b.
    std::string Shown(bool timeline) const
    {
        std::string flags;
        for (ZavoLayer* layer : Layers())
            flags += (timeline ? layer->IsShownOnTimeline() : layer->IsVisible()) ? '1' : '0';
        return flags;
    }

    GroupLayer* fGroup = nullptr;
    MeshLayer *fG1 = nullptr, *fA = nullptr, *fB = nullptr;
    LayerComp *fWalk = nullptr, *fRun = nullptr;
    LayerCompsView* fComps = nullptr;  // the layers panel's
};

TEST_F(LayerCompsPanelTest, TheButtonsAndTheGearMenuActOnTheCurrentCompAndAllLayers)
{
    OpenComps();
    // Left to right: add, update, delete; expose, expose in the timeline,
    // show all, hide all; the gear.
    const int order[] = {LayerCompsView::kAddComp,           LayerCompsView::kUpdateComps,
                         LayerCompsView::kDeleteComps,       LayerCompsView::kExposeCurrentComp,
                         LayerCompsView::kExposeCurrentCompTimeline, LayerCompsView::kShowAllLayers,
                         LayerCompsView::kHideAllLayers};
    int right = 0;
    for (int command : order) {
        PF_Button* button = ButtonFor(command);
        ASSERT_NE(button, nullptr) << command;
        EXPECT_GT(button->Frame().left, right) << command;
        EXPECT_TRUE(button->IsEnabled()) << command;
        right = button->Frame().right;
    }
    EXPECT_EQ(ButtonFor(LayerCompsView::kExposeCurrentComp)->Frame().left -
                  ButtonFor(LayerCompsView::kDeleteComps)->Frame().right,
              9);
    EXPECT_GT(fComps->GearPopup()->Frame().left, right);
    fComps->Table()->SelectItem(fComps->Table()->VisibleRowAt(1)->fObject, false, true);  // Walk

    const struct {
        const char* what;
        std::function<void()> act;
        std::function<void()> check;
    } steps[] = {
        {"hide all", [&] { ClickOn(ButtonFor(LayerCompsView::kHideAllLayers)); },
         [&] { EXPECT_EQ(Shown(false), "0000") << "also layers in no comp"; }},
        {"show all", [&] { ClickOn(ButtonFor(LayerCompsView::kShowAllLayers)); },
         [&] { EXPECT_EQ(Shown(false), "1111"); }},
        {"expose", [&] { ClickOn(ButtonFor(LayerCompsView::kExposeCurrentComp)); },
         [&] { EXPECT_EQ(Shown(false), "1010") << "Walk's layers only"; }},
        {"expose in the timeline",
         [&] {
             SetAll(true, false);
             ClickOn(ButtonFor(LayerCompsView::kExposeCurrentCompTimeline));
         },
         [&] {
             EXPECT_EQ(Shown(true), "1010");
             EXPECT_EQ(Shown(false), "1111") << "visibility stays";
         }},
        {"gear: add the selected layers",
         [&] {
             ClickOn(fComps->GearPopup());
             Choose(fComps->GearPopup()->Menu(), LayerCompsView::kAddSelectedLayers);
         },
         [&] { EXPECT_TRUE(fWalk->ContainsLayer(*fB)); }},
        {"gear: remove the selected layers",
         [&] {
             ClickOn(fComps->GearPopup());
             Choose(fComps->GearPopup()->Menu(), LayerCompsView::kRemoveSelectedLayers);
         },
         [&] {
             EXPECT_FALSE(fWalk->ContainsLayer(*fB));
             EXPECT_TRUE(fWalk->ContainsLayer(*fA));
             EXPECT_TRUE(fRun->ContainsLayer(*fB)) << "only the selected comp";
         }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        step.check();
    }
}

// Under the table: add, update and delete, then the expose and show buttons,
// then the gear, in groups set apart further than their members.
TEST_F(LayerCompsPanelTest, TheButtonsStandInARowUnderTheTableInTheirGroups)
{
    OpenComps();
    const PF_Rect table = fComps->Table()->Frame();
    const struct {
        PF_View* view;
        int gapBefore;  // from the right edge of the control to its left
    } row[] = {
        {ButtonFor(LayerCompsView::kAddComp), 0},
        {ButtonFor(LayerCompsView::kUpdateComps), 3},
        {ButtonFor(LayerCompsView::kDeleteComps), 3},
        {ButtonFor(LayerCompsView::kExposeCurrentComp), 9},
        {ButtonFor(LayerCompsView::kExposeCurrentCompTimeline), 3},
        {ButtonFor(LayerCompsView::kShowAllLayers), 3},
        {ButtonFor(LayerCompsView::kHideAllLayers), 3},
        {fComps->GearPopup(), 9},
    };
    ASSERT_EQ(table.left, 8);
    int right = table.left;
    for (const auto& control : row) {
        ASSERT_NE(control.view, nullptr);
        const PF_Rect frame = control.view->Frame();
        EXPECT_EQ(frame.left - right, control.gapBefore);
        EXPECT_EQ(frame.top, table.top + fComps->Table()->Height() + 9) << "below the table";
        right = frame.right;
    }
}

// A refresh of the rows, as after a click on a cell, leaves the table where
// the user scrolled it.
TEST_F(LayerCompsPanelTest, ARefreshKeepsTheTableScrolledWhereItWas)
{
    for (int i = 0; i < 40; ++i)
        AddComp(("Comp " + std::to_string(100 + i)).c_str(), {fA});
    fDoc->SortLayerComps();
    OpenComps();
    PF_ScrollBar* bar = fComps->Table()->VerticalScrollBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_GT(bar->GetRange().y, 0) << "more rows than the table shows";
    bar->SetValue(bar->GetRange().y / 2, true, true);
    const int scrolled = bar->Value();
    ASSERT_GT(scrolled, 0);
    fComps->UpdateDisplay();
    EXPECT_EQ(bar->Value(), scrolled);
}

TEST_F(LayerCompsPanelTest, WithoutCompsOnlyAddShowAllHideAllAndTheGearAreEnabled)
{
    OpenComps();
    fApp->fPrefs.Set("AlwaysDeleteLayerComps", true);
    PF_Table* table = fComps->Table();
    table->SelectItem(table->VisibleRowAt(0)->fObject, false, false);
    table->SelectItem(table->VisibleRowAt(1)->fObject, true, false);
    ClickOn(ButtonFor(LayerCompsView::kDeleteComps));
    ASSERT_EQ(fDoc->CountLayerComps(), 0);
    for (int command : {LayerCompsView::kAddComp, LayerCompsView::kShowAllLayers, LayerCompsView::kHideAllLayers})
        EXPECT_TRUE(ButtonFor(command)->IsEnabled()) << command;
    for (int command : {LayerCompsView::kUpdateComps, LayerCompsView::kDeleteComps, LayerCompsView::kExposeCurrentComp,
                        LayerCompsView::kExposeCurrentCompTimeline})
        EXPECT_FALSE(ButtonFor(command)->IsEnabled()) << command;
    EXPECT_TRUE(fComps->GearPopup()->IsEnabled());
    EXPECT_FALSE(fComps->GearPopup()->Menu()->IsEnabled(LayerCompsView::kAddSelectedLayers));
    EXPECT_FALSE(fComps->GearPopup()->Menu()->IsEnabled(LayerCompsView::kRemoveSelectedLayers));
    fComps->SetDoc(nullptr);
    EXPECT_FALSE(ButtonFor(LayerCompsView::kAddComp)->IsEnabled());
    EXPECT_FALSE(fComps->GearPopup()->IsEnabled());
    fComps->SetDoc(fDoc.get());
}

TEST_F(LayerCompsPanelTest, EveryItemOfTheRowMenuActsOnTheClickedComp)
{
    OpenComps();
    const struct {
        int command;
        std::function<void()> before;
        std::function<void()> check;
    } cases[] = {
        {LayerCompsView::kShowComp, [&] { SetAll(false, true); },
         [&] { EXPECT_EQ(Shown(false), "1010") << "g1 is in no comp"; }},
        {LayerCompsView::kHideComp, [&] { SetAll(true, true); },
         [&] { EXPECT_EQ(Shown(false), "1101") << "a goes, the group stays"; }},
        {LayerCompsView::kExposeComp, [&] { SetAll(true, true); }, [&] { EXPECT_EQ(Shown(false), "1010"); }},
        {LayerCompsView::kShowCompTimeline, [&] { SetAll(true, false); }, [&] { EXPECT_EQ(Shown(true), "1010"); }},
        {LayerCompsView::kHideCompTimeline, [&] { SetAll(true, true); }, [&] { EXPECT_EQ(Shown(true), "0101"); }},
        {LayerCompsView::kExposeCompTimeline, [&] { SetAll(true, true); },
         [&] { EXPECT_EQ(Shown(true), "1010"); }},
        {LayerCompsView::kAddSelectedLayers, [] {}, [&] { EXPECT_TRUE(fWalk->ContainsLayer(*fB)); }},
        {LayerCompsView::kRemoveSelectedLayers, [] {}, [&] { EXPECT_FALSE(fWalk->ContainsLayer(*fB)); }},
        {LayerCompsView::kUpdateComps,
         [&] {
             SetAll(true, true);
             fA->SetVisible(false);
         },
         [&] {
             EXPECT_FALSE(fWalk->ContainsLayer(*fA)) << "hidden: dropped";
             EXPECT_TRUE(fWalk->ContainsLayer(*fG1)) << "visible inside the group: added";
             EXPECT_TRUE(fWalk->ContainsLayer(*fB));
         }},
        {LayerCompsView::kQuickSettings, [&] { SetAll(true, true); },
         [&] {
             ASSERT_NE(fComps->CompPopup(), nullptr);
             EXPECT_NE(fComps->CompPopup()->Window(), nullptr) << "shown";
             EXPECT_EQ(fComps->CompPopup()->VisibleBox()->Value(), 2) << "Walk's layers are all visible";
         }},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.command);
        test.before();
        RightClickRow(1);
        EXPECT_EQ(fComps->Table()->Selection().size(), 1u);
        Choose(fComps->CompsMenu(), test.command);
        test.check();
        Advance(0.2);
    }
    EXPECT_FALSE(fRun->ContainsLayer(*fA)) << "Run was never clicked";
    EXPECT_TRUE(fRun->ContainsLayer(*fB));
}

// The comp pop-up does not outlive what it was opened for: binding the panel
// again or closing its window closes the pop-up first.
// Showing, hiding and exposing a comp change what the saved document
// renders; a comp that changes no layer leaves a saved document clean.
TEST_F(LayerCompsPanelTest, CompsThatChangeVisibilityMarkTheDocumentChanged)
{
    OpenComps();
    const struct {
        int command;
        std::function<void()> before;
        bool changed;
    } cases[] = {
        {LayerCompsView::kShowComp, [&] { SetAll(false, true); }, true},
        {LayerCompsView::kShowComp, [&] { SetAll(true, true); }, false},
        {LayerCompsView::kHideComp, [&] { SetAll(true, true); }, true},
        {LayerCompsView::kExposeComp, [&] { SetAll(true, true); }, true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.command);
        test.before();
        fDoc->fDirty = false;
        RightClickRow(1);
        Choose(fComps->CompsMenu(), test.command);
        EXPECT_EQ(fDoc->fDirty, test.changed);
        Advance(0.2);
    }
}

TEST_F(LayerCompsPanelTest, TheCompPopupClosesWhenThePanelIsReboundOrClosed)
{
    const struct {
        const char* what;
        std::function<void()> act;
    } cases[] = {
        {"rebound", [&] {
             fComps->SetDoc(fDoc.get());
             ProcessEvents();
         }},
        {"closed", [&] {
             fComps->FloatingWindow()->CloseWhenIdle();
             ProcessEvents();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OpenComps();
        RightClickRow(1);
        Choose(fComps->CompsMenu(), LayerCompsView::kQuickSettings);
        ASSERT_NE(fComps->CompPopup(), nullptr);
        ASSERT_NE(fComps->CompPopup()->Window(), nullptr);
        LayerPopupComps* popup = fComps->CompPopup();
        c.act();
        EXPECT_EQ(popup->Window(), nullptr);
        Advance(0.2);
    }
}

// An undo remakes the comps and a script may delete one while its pop-up is
// open: the pop-up then edits the comp of its UUID, or nothing.
TEST_F(LayerCompsPanelTest, TheCompPopupFollowsItsCompThroughUndoAndLetsADeletedOneGo)
{
    OpenComps();
    RightClickRow(1);
    Choose(fComps->CompsMenu(), LayerCompsView::kQuickSettings);
    LayerPopupComps* popup = fComps->CompPopup();
    ASSERT_NE(popup, nullptr);
    ASSERT_EQ(popup->Comp(), fWalk);

    fDoc->PrepUndo(nullptr, fDoc->SelLayer(), false);
    fWalk->SetName("Stroll");
    fDoc->Undo();
    LayerComp* restored = popup->Comp();
    ASSERT_NE(restored, nullptr);
    EXPECT_STREQ(restored->Name().Buffer(), "Walk");
    fA->fVisibility.value = false;
    popup->UpdateData(false);
    EXPECT_EQ(popup->VisibleBox()->Value(), 1) << "a hidden, G shown";

    for (int i = 0; i < fDoc->CountLayerComps(); ++i)
        if (fDoc->Comp(i) == restored)
            fDoc->DeleteLayerComp(i);
    EXPECT_EQ(popup->Comp(), nullptr);
    popup->UpdateData(false);
    EXPECT_EQ(popup->VisibleBox()->Value(), 0);
    fDoc->fDirty = false;
    const int steps = fDoc->fUndoCount;
    PF_Message done(PF_Dialog::kOK);
    popup->HandleMessage(&done);
    EXPECT_EQ(popup->Window(), nullptr);
    EXPECT_FALSE(fA->fVisibility.value) << "no layer changed";
    EXPECT_TRUE(fGroup->fVisibility.value);
    EXPECT_FALSE(fDoc->fDirty);
    EXPECT_EQ(fDoc->fUndoCount, steps);
}

TEST_F(LayerCompsPanelTest, TheCellsToggleExposeSetTheTimelineAndChooseTheChildrenRule)
{
    OpenComps();
    auto eye = [&](int row) { return static_cast<_LayerCompVisibilityControl*>(Cell("Visibility", row))->State(); };
    auto box = [&](int row) { return static_cast<PF_TriStateCheckbox*>(Cell("TimelineVisibility", row))->Value(); };
    SetAll(true, false);
    fComps->UpdateDisplay();
    EXPECT_EQ(eye(1), 2);
    EXPECT_EQ(box(1), 0);

    ClickCell("Visibility", 1);
    EXPECT_EQ(Shown(false), "1101") << "a plain click hides Walk; its group stays";
    EXPECT_EQ(eye(1), 1) << "the layers panel's refresh redraws the cell at once";
    Advance(0.2);
    EXPECT_EQ(eye(1), 1) << "and the rows rebuilt by the refresh timer agree";
    ClickCell("Visibility", 1);
    EXPECT_EQ(Shown(false), "1111") << "half visible: the click shows Walk";
    fB->SetVisible(false);
    ClickCell("Visibility", 0);
    EXPECT_EQ(Shown(false), "1111") << "Run showed";
    ClickCell("Visibility", 0, Qt::AltModifier);
    EXPECT_EQ(Shown(false), "0001") << "Option exposes Run";
    Advance(0.2);
    EXPECT_EQ(eye(0), 2);
    EXPECT_EQ(eye(1), 0);

    ClickCell("TimelineVisibility", 1);
    EXPECT_EQ(Shown(true), "1010") << "checked: Walk shows on the timeline";
    Advance(0.2);
    EXPECT_EQ(box(1), 2);
    ClickCell("TimelineVisibility", 1);
    EXPECT_EQ(Shown(true), "0000") << "unchecked: off the timeline";
    Advance(0.2);
    EXPECT_EQ(box(1), 0);
    fA->SetShownOnTimeline(true);
    ClickCell("TimelineVisibility", 0, Qt::AltModifier);
    EXPECT_EQ(Shown(true), "0001") << "Option exposes Run on the timeline";
    Advance(0.2);

    // The children rule: the menu shows the rule as it stands, and at most one flag is set.
    const struct {
        int command;
        int checkedBefore;
        bool groups, switches;
        int shown;
    } rules[] = {
        {LayerCompsView::kAutoIncludeGroupLayerChildren, LayerCompsView::kDoNotAutoIncludeLayers, true, false, 2},
        {LayerCompsView::kAutoIncludeSwitchLayerChildren, LayerCompsView::kAutoIncludeGroupLayerChildren, false, true,
         1},
        {LayerCompsView::kDoNotAutoIncludeLayers, LayerCompsView::kAutoIncludeSwitchLayerChildren, false, false, 0},
    };
    for (const auto& rule : rules) {
        SCOPED_TRACE(rule.command);
        ClickCell("IncludeChildLayers", 1);
        PF_Menu* menu = fComps->ChildrenMenu();
        ASSERT_NE(menu, nullptr);
        EXPECT_TRUE(menu->IsChecked(rule.checkedBefore));
        Choose(menu, rule.command);
        EXPECT_EQ(fWalk->AutoAddsGroupLayerChildren(), rule.groups);
        EXPECT_EQ(fWalk->AutoAddsSwitchLayerChildren(), rule.switches);
        EXPECT_EQ(static_cast<_IncludeChildLayersControl*>(Cell("IncludeChildLayers", 1))->Value(), rule.shown);
    }
    EXPECT_TRUE(fWalk->ContainsLayer(*fG1)) << "the group's children joined when the rule was set";
    EXPECT_FALSE(fRun->AutoAddsGroupLayerChildren());
}

// Update gives each selected comp the layers visible now, in one undo step,
// and leaves the rows as they are; the cells show the new states once the
// main window has refreshed its commands, as it tells every observer.
TEST_F(LayerCompsPanelTest, UpdateTakesTheVisibleLayersAndTheCellsFollowTheCommandsRefresh)
{
    OpenComps();
    auto eye = [&](int row) { return static_cast<_LayerCompVisibilityControl*>(Cell("Visibility", row))->State(); };
    auto commandsRefreshed = [] {
        PF_Message notice(AppNotice::kCommandsRefreshed);
        notice.Set("IsPlaying", false);
        PF_NotificationCenter::DefaultCenter()->PostNotification(notice);
    };
    // "1" for each of G, g1, a and b that the comp named `name` holds; by
    // UUID, as the undo step puts the comps and the current layer back anew.
    std::vector<PF_String> uuids;
    for (ZavoLayer* layer : Layers())
        uuids.emplace_back(layer->UUID());
    auto members = [&](const char* name) {
        std::string flags;
        for (int i = 0; i < fDoc->CountLayerComps(); ++i)
            if (fDoc->Comp(i)->Name() == name)
                for (const PF_String& uuid : uuids) {
                    const auto& held = fDoc->Comp(i)->fLayerUUIDs;
                    flags += std::find(held.begin(), held.end(), uuid) != held.end() ? '1' : '0';
                }
        return flags;
    };
    SetAll(true, true);
    fB->SetVisible(false);
    fComps->UpdateDisplay();
    ASSERT_EQ(eye(0), 0) << "Run: b is hidden";
    ASSERT_EQ(eye(1), 2) << "Walk: a and G are visible";
    PF_Table* table = fComps->Table();
    table->SelectItem(table->VisibleRowAt(0)->fObject, false, false);
    table->SelectItem(table->VisibleRowAt(1)->fObject, true, false);
    fDoc->fDirty = false;

    ClickOn(ButtonFor(LayerCompsView::kUpdateComps));
    EXPECT_EQ(members("Run"), "1110") << "the visible layers, also inside the group; b is hidden";
    EXPECT_EQ(members("Walk"), "1110");
    EXPECT_TRUE(fDoc->fDirty);
    EXPECT_EQ(table->Selection().size(), 2u) << "both comps stay selected";
    Settle();
    EXPECT_EQ(eye(0), 0) << "the rows are not refreshed by the update";

    commandsRefreshed();
    EXPECT_EQ(eye(0), 2) << "Run's cell follows its new layers";
    EXPECT_EQ(eye(1), 2);
    fA->SetVisible(false);
    commandsRefreshed();
    EXPECT_EQ(eye(0), 1) << "and the layers' visibility";
    EXPECT_EQ(eye(1), 1);

    fDoc->Undo();
    EXPECT_EQ(members("Run"), "0001") << "one step takes both updates back";
    EXPECT_EQ(members("Walk"), "1010");
    fPanel->SetDoc(fDoc.get());

    fPanel->ShowLayerComps(false);  // the panel goes and hears no more
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Advance(0.1);
    commandsRefreshed();
}

// Redrawing the rows looks the comps' layers up without walking the layer
// tree for every cell, and still follows a layer that joins or leaves it.
TEST_F(LayerCompsPanelTest, RedrawingTheCellsWalksTheLayersOnceAndFollowsLayersThatComeAndGo)
{
    constexpr int kMany = 400;
    for (int i = 0; i < kMany; ++i)
        AddVectorLayer(("many " + std::to_string(i)).c_str());
    auto* late = new MeshLayer;  // not in the document yet
    fRun->AddLayer(*late);
    OpenComps();
    auto eye = [&](int row) { return static_cast<_LayerCompVisibilityControl*>(Cell("Visibility", row))->State(); };
    auto redraw = [] {
        PF_Message notice(AppNotice::kCommandsRefreshed);
        notice.Set("IsPlaying", false);
        PF_NotificationCenter::DefaultCenter()->PostNotification(notice);
    };
    ASSERT_EQ(eye(0), 1) << "Run: b is shown, its other layer is missing";
    std::vector<ZavoLayer*> all;
    fDoc->Root()->GetAllLayers(all);
    const long items = static_cast<long>(all.size()) + fDoc->CountLayerComps();
    const long before = fComps->ItemsVisited();
    for (int i = 0; i < 3; ++i)
        redraw();
    EXPECT_LE(fComps->ItemsVisited() - before, 2 * items);

    fDoc->AddLayer(late);
    redraw();
    EXPECT_EQ(eye(0), 2) << "the layer joined";
    fDoc->Root()->RemoveLayer(late, true);
    delete late;
    redraw();
    EXPECT_EQ(eye(0), 1) << "the layer left";
}

// A refresh leaves the current row's comp selected, alone.
TEST_F(LayerCompsPanelTest, ARefreshKeepsOnlyTheCurrentCompSelected)
{
    OpenComps();
    PF_Table* table = fComps->Table();
    table->SelectItem(table->VisibleRowAt(0)->fObject, false, false);
    table->SelectItem(table->VisibleRowAt(1)->fObject, true, false);
    ASSERT_EQ(table->Selection().size(), 2u);
    LayerComp* current = fComps->CompOfRow(table->AnchorItem()->fObject);
    fComps->UpdateDisplay();
    ASSERT_EQ(table->Selection().size(), 1u);
    EXPECT_EQ(fComps->CompOfRow(table->Selection()[0]->fObject), current);
}

TEST_F(LayerCompsPanelTest, SortingByTheChildrenRulePutsCompsWithoutTheGroupRuleFirst)
{
    LayerComp* idle = AddComp("Idle", {fA});
    fWalk->SetName("Alpha");  // first by name, last by rule
    fWalk->SetAutoAddsGroupLayerChildren(true);
    idle->SetAutoAddsSwitchLayerChildren(true);
    fDoc->SortLayerComps();
    OpenComps();
    PF_Table* table = fComps->Table();
    auto row = [&](LayerComp* comp) -> PF_Object* {
        for (int i = 0; i < table->CountVisibleRows(); ++i)
            if (fComps->CompOfRow(table->VisibleRowAt(i)->fObject) == comp)
                return table->VisibleRowAt(i)->fObject;
        return nullptr;
    };
    PFSortDescriptor rule("IncludeChildLayers", true), ruleDown("IncludeChildLayers", false), name("Name", true);
    const struct {
        LayerComp *a, *b;
        std::vector<PFSortDescriptor*> keys;
        int result;
    } cases[] = {
        {fWalk, fRun, {&rule, &name}, 1},
        {fRun, fWalk, {&rule, &name}, -1},
        {fWalk, fRun, {&ruleDown, &name}, -1},
        {idle, fRun, {&rule, &name}, -1},  // the switch rule is no group rule: the name decides
        {fRun, idle, {&rule, &name}, 1},
        {fWalk, fRun, {&name}, -1},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(std::string(test.a->Name().Buffer()) + " " + test.b->Name().Buffer());
        EXPECT_EQ(fComps->CompareItems(table, row(test.a), row(test.b), test.keys), test.result);
    }
}

// Names compare without letter case; states put the comp with more of its
// layers shown first, and a UUID naming no layer counts as a hidden layer.
TEST_F(LayerCompsPanelTest, SortingByNameIgnoresCaseAndByStatePutsTheMoreShownCompFirst)
{
    LayerComp* alpha = AddComp("alpha", {fG1});
    LayerComp* ghost = AddComp("Ghost", {});
    ghost->fLayerUUIDs.emplace_back("no-such-layer");
    fDoc->SortLayerComps();
    SetAll(true, true);
    fA->SetVisible(false);
    fB->SetShownOnTimeline(false);
    OpenComps();
    PF_Table* table = fComps->Table();
    auto row = [&](LayerComp* comp) -> PF_Object* {
        for (int i = 0; i < table->CountVisibleRows(); ++i)
            if (fComps->CompOfRow(table->VisibleRowAt(i)->fObject) == comp)
                return table->VisibleRowAt(i)->fObject;
        return nullptr;
    };
    auto cell = [&](const char* column, LayerComp* comp, const char* key) {
        auto* value = static_cast<PF_Message*>(
            fComps->ObjectValueForColumnItem(table, table->ColumnWithID(column), row(comp)));
        return value->GetInt(key);
    };
    const char* const widgetValue = PF_BaseWidget::WidgetValueKey.Buffer();
    EXPECT_EQ(cell("Visibility", fWalk, "VisibilityState"), 1) << "a hidden, G shown";
    EXPECT_EQ(cell("Visibility", fRun, "VisibilityState"), 2);
    EXPECT_EQ(cell("Visibility", ghost, "VisibilityState"), 0) << "only a deleted layer";
    EXPECT_EQ(cell("TimelineVisibility", ghost, widgetValue), 0);
    EXPECT_EQ(cell("TimelineVisibility", fRun, widgetValue), 0);
    EXPECT_EQ(cell("TimelineVisibility", fWalk, widgetValue), 2);

    PFSortDescriptor name("Name", true), nameDown("Name", false), shown("Visibility", true),
        shownDown("Visibility", false), timeline("TimelineVisibility", true);
    const struct {
        LayerComp *a, *b;
        std::vector<PFSortDescriptor*> keys;
        int result;
    } cases[] = {
        {alpha, fRun, {&name}, -1},  // "alpha" before "Run", though 'a' is above 'R'
        {fRun, alpha, {&name}, 1},
        {alpha, fRun, {&nameDown}, 1},
        {fRun, fWalk, {&shown, &name}, -1},
        {fWalk, ghost, {&shown, &name}, -1},
        {ghost, fRun, {&shown, &name}, 1},
        {fRun, fWalk, {&shownDown, &name}, 1},
        {fRun, alpha, {&shown, &name}, 1},  // both all shown: the name decides
        {fRun, fWalk, {&timeline, &name}, 1},
        {fWalk, fWalk, {&shown, &name}, 0},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(std::string(test.a->Name().Buffer()) + " " + test.b->Name().Buffer() + " " +
                     test.keys[0]->Buffer() + (test.keys[0]->fAscending ? " up" : " down"));
        EXPECT_EQ(fComps->CompareItems(table, row(test.a), row(test.b), test.keys), test.result);
    }
}

TEST_F(LayerCompsPanelTest, ANameTypedInTheTableRenamesTheCompAndTheRowsFollowAfterTheEdit)
{
    OpenComps();
    PF_TextControl* field = StartNameEdit(1);
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(field->HasFocus());
    QWidget* editor = EditorOf(field);
    const int steps = fDoc->fUndoCount;
    Key(editor, Qt::Key_A, Qt::ControlModifier);
    Key(editor, Qt::Key_A, Qt::ShiftModifier, "A");
    Key(editor, Qt::Key_B, Qt::NoModifier, "b");
    Key(editor, Qt::Key_C, Qt::NoModifier, "c");
    Key(editor, Qt::Key_Return);
    EXPECT_EQ(CompNames(), (std::vector<std::string>{"Abc", "Run"})) << "renamed and sorted again";
    Advance(0.2);
    ProcessEvents();
    PF_Table* table = fComps->Table();
    EXPECT_EQ(fComps->CompOfRow(table->VisibleRowAt(0)->fObject), fWalk) << "the table sorts by name";
    EXPECT_EQ(fDoc->fUndoCount, steps + 1);
    fDoc->Undo();
    EXPECT_EQ(CompNames(), (std::vector<std::string>{"Run", "Walk"})) << "one Undo gives the old name back";
}

// An emptied name is refused: the comp keeps its name and the cell shows it
// again once the edit is over.
TEST_F(LayerCompsPanelTest, AnEmptiedNameLeavesTheCompsNameShowing)
{
    OpenComps();
    PF_TextControl* field = StartNameEdit(1);
    ASSERT_NE(field, nullptr);
    QWidget* editor = EditorOf(field);
    Key(editor, Qt::Key_A, Qt::ControlModifier);
    Key(editor, Qt::Key_Backspace);
    Key(editor, Qt::Key_Return);
    EXPECT_EQ(CompNames(), (std::vector<std::string>{"Run", "Walk"}));
    Advance(0.2);
    ProcessEvents();
    auto* shown = dynamic_cast<PF_TextControl*>(Cell("Name", 1));
    ASSERT_NE(shown, nullptr);
    EXPECT_STREQ(shown->Value(), "Walk");
}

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

// Rename in the Layer Comps menu: an empty name asks again; the new name is
// one undo step and the comps stay in name order.
TEST_F(LayerCompsTest, RenamingACompAsksUntilANameComesAndKeepsTheCompsByName)
{
    AddVectorLayer("a");
    for (const char* name : {"Idle", "Run", "Walk"}) {
        auto comp = std::make_unique<LayerComp>();
        comp->SetName(name);
        fDoc->AddLayerComp(comp.release());
    }
    MakePanel();
    const int steps = fDoc->fUndoCount;
    AnswerName("");
    AnswerName("Zoom");
    PF_Message rename(LayerCommand::kRenameComp);
    rename.Set("index", 0);
    fPanel->HandleMessage(&rename);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u) << "asked twice";
    EXPECT_EQ(BeepCount(), 1) << "for the empty name";
    EXPECT_EQ(CompNames(), (std::vector<std::string>{"Run", "Walk", "Zoom"}));
    EXPECT_EQ(fDoc->fUndoCount, steps + 1);
    Answer(PF_ModalAnswer::Callback("alert", [](PF_ModalRun& run) {
        PF_Wnd* window = static_cast<PFi_ContentView*>(run.fPanel)->Window();
        static_cast<SmartAlertLayer*>(window->LayerAt(0))->OnKeyDown(PF_Key::Escape, 0, 0);
    }));
    fPanel->HandleMessage(&rename);
    EXPECT_EQ(CompNames(), (std::vector<std::string>{"Run", "Walk", "Zoom"})) << "Cancel renames nothing";
    EXPECT_EQ(fDoc->fUndoCount, steps + 1);
}

// A comp deleted while its rename or delete question is up (from the comps
// panel, say) is left alone when the question is answered.
TEST_F(LayerCompsTest, ACompDeletedUnderItsQuestionIsLeftAlone)
{
    AddVectorLayer("a");
    MakePanel();
    const ShownAlerts shown;
    for (const int command : {LayerCommand::kRenameComp, LayerCommand::kDeleteComp}) {
        SCOPED_TRACE(command);
        AddComp("Run");
        AddComp("Walk");
        const int steps = fDoc->fUndoCount;
        Answer(PF_ModalAnswer::Callback("alert", [this, command](PF_ModalRun& run) {
            fDoc->DeleteLayerComp(0);
            if (command == LayerCommand::kDeleteComp) {
                run.fPressButton(1);
                return;
            }
            TypeName(run, "Zoom");
        }));
        PF_Message chosen(command);
        chosen.Set("index", 0);
        fPanel->HandleMessage(&chosen);
        EXPECT_EQ(CompNames(), (std::vector<std::string>{"Walk"}));
        EXPECT_EQ(fDoc->fUndoCount, steps);
        fDoc->DeleteLayerComp(0);
    }
}

// A panel closed while its rename or delete question is up changes no comp
// when the question is then answered.
TEST_F(LayerCompsTest, AQuestionAnsweredAfterItsPanelClosedChangesNoComp)
{
    AddVectorLayer("a");
    const ShownAlerts shown;
    fApp->fPrefs.Set("AlwaysDeleteLayerComps", false);
    auto comp = std::make_unique<LayerComp>();
    comp->SetName("Run");
    fDoc->AddLayerComp(comp.release());
    for (const int command : {LayerCommand::kRenameComp, LayerCommand::kDeleteComp}) {
        SCOPED_TRACE(command);
        MakePanel();
        const int steps = fDoc->fUndoCount;
        Answer(PF_ModalAnswer::Callback("alert", [this, command](PF_ModalRun& run) {
            fHolder->RemoveChild(fPanel);
            delete fPanel;
            fPanel = nullptr;
            if (command == LayerCommand::kDeleteComp) {
                run.fPressButton(1);
                return;
            }
            TypeName(run, "Zoom");
        }));
        PF_Message chosen(command);
        chosen.Set("index", 0);
        LayerWnd* panel = fPanel;
        panel->HandleMessage(&chosen);
        EXPECT_EQ(CompNames(), (std::vector<std::string>{"Run"}));
        EXPECT_EQ(fDoc->fUndoCount, steps);
    }
}

// The comps panel's add and delete questions answered after the document was
// closed under them, or after the comp itself went, change no document.
TEST_F(LayerCompsTest, AnAddOrDeleteAnsweredAfterItsDocumentOrCompWentChangesNothing)
{
    AddVectorLayer("a");
    MakePanel();
    fPanel->ShowLayerComps(true);
    LayerCompsView* comps = fPanel->LayerComps();
    ASSERT_NE(comps, nullptr);
    const ShownAlerts shown;
    fApp->fPrefs.Set("AlwaysDeleteLayerComps", false);
    const struct {
        int command;
        bool compGoes;
        std::vector<std::string> left;
    } cases[] = {
        {LayerCompsView::kAddComp, false, {"Run", "Walk"}},
        {LayerCompsView::kDeleteComps, false, {"Run", "Walk"}},
        {LayerCompsView::kDeleteComps, true, {"Walk"}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(std::to_string(test.command) + (test.compGoes ? " comp goes" : " document goes"));
        while (fDoc->CountLayerComps() > 0)
            fDoc->DeleteLayerComp(0);
        AddComp("Run");
        AddComp("Walk");
        fPanel->SetDoc(fDoc.get());
        comps->Table()->SelectItem(comps->Table()->VisibleRowAt(0)->fObject, false, false);
        const int steps = fDoc->fUndoCount;
        Answer(PF_ModalAnswer::Callback("alert", [this, &test](PF_ModalRun& run) {
            if (test.compGoes)
                fDoc->DeleteLayerComp(0);
            else
                fPanel->SetDoc(nullptr);
            if (test.command == LayerCompsView::kDeleteComps) {
                run.fPressButton(1);
                return;
            }
            TypeName(run, "Zoom");
        }));
        comps->HandleMessage(std::make_unique<PF_Message>(test.command).get());
        EXPECT_EQ(CompNames(), test.left);
        EXPECT_EQ(fDoc->fUndoCount, steps);
    }
    fPanel->SetDoc(fDoc.get());
}

// Comps that come from outside the panel (an undo, a script) reach the Layer
// Comps menu with the next panel refresh and with the comps notice.
TEST_F(LayerCompsTest, TheCompMenusFollowCompsMadeOutsideThePanel)
{
    AddVectorLayer("a");
    MakePanel();
    const auto listed = [this] { return fPanel->LayerCompsMenu()->ItemAt(5)->fSubmenu->CountItems(); };
    ASSERT_EQ(listed(), 0) << "the Show submenu";
    for (const char* name : {"Walk", "Run"}) {
        auto comp = std::make_unique<LayerComp>();
        comp->SetName(name);
        fDoc->AddLayerComp(comp.release());
    }
    PF_Message refresh(AppMessage::kRefreshPanels);
    fPanel->HandleMessage(&refresh);
    EXPECT_EQ(listed(), 2);
    auto comp = std::make_unique<LayerComp>();
    comp->SetName("Idle");
    fDoc->AddLayerComp(comp.release());
    PF_Message added(ZavoMessageId::kLayerCompsChanged);
    added.SetPtr("ZavoDoc", fDoc.get());
    fPanel->HandleMessage(&added);
    EXPECT_EQ(listed(), 3);
}

// The delete question: Escape and No keep the comp, whatever the box says;
// Yes with "Always delete" ticked deletes it and stops the next question.
TEST_F(LayerCompsTest, TheDeleteQuestionKeepsTheCompUnlessYesIsChosen)
{
    AddVectorLayer("a");
    for (const char* name : {"Idle", "Run", "Walk"}) {
        auto comp = std::make_unique<LayerComp>();
        comp->SetName(name);
        fDoc->AddLayerComp(comp.release());
    }
    MakePanel();
    const ShownAlerts shown;
    const auto answer = [](bool tick, int key, int button) {
        return PF_ModalAnswer::Callback("alert", [=](PF_ModalRun& run) {
            PF_Wnd* window = static_cast<PFi_ContentView*>(run.fPanel)->Window();
            auto* layer = static_cast<SmartAlertLayer*>(window->LayerAt(0));
            ASSERT_NE(layer->CheckBox(), nullptr);
            layer->CheckBox()->SetValue(tick, true, false);
            PF_Message ticked(SmartAlertLayer::kCheckBoxMessage);
            window->HandleMessage(&ticked);
            if (key)
                layer->OnKeyDown(key, 0, 0);
            else
                run.fPressButton(button);
        });
    };
    const struct {
        const char* how;
        PF_ModalAnswer answer;
        std::vector<std::string> left;
        bool always;
    } cases[] = {
        {"Escape", answer(true, PF_Key::Escape, 0), {"Idle", "Run", "Walk"}, false},
        {"No", answer(true, 0, 0), {"Idle", "Run", "Walk"}, false},
        {"Yes", answer(true, 0, 1), {"Run", "Walk"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        Answer(c.answer);
        fPanel->_DeleteLayerComp(fDoc->Comp(0), nullptr);
        EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
        EXPECT_EQ(CompNames(), c.left);
        EXPECT_EQ(fApp->fPrefs.GetBool("AlwaysDeleteLayerComps"), c.always);
    }
    fPanel->_DeleteLayerComp(fDoc->Comp(0), nullptr);
    EXPECT_EQ(CompNames(), (std::vector<std::string>{"Walk"})) << "deleted without a question";
    EXPECT_EQ(fPanel->LayerCompsMenu()->ItemAt(14)->fSubmenu->CountItems(), 1) << "the Delete submenu";
}

// No to the delete question takes no undo step, so the step to redo stays:
// from the Layer Comps menu and from the comps panel's Delete button.
TEST_F(LayerCompsTest, ADeleteAnsweredNoLeavesUndoAndRedoAsTheyWere)
{
    AddVectorLayer("a");
    AddComp("Run");
    AddComp("Walk");
    MakePanel();
    fPanel->ShowLayerComps(true);
    LayerCompsView* comps = fPanel->LayerComps();
    ASSERT_NE(comps, nullptr);
    const ShownAlerts shown;
    const std::function<void()> deletes[] = {
        [&] {
            PF_Message chosen(LayerCommand::kDeleteComp);
            chosen.Set("index", 0);
            fPanel->HandleMessage(&chosen);
        },
        [&] {
            PF_Table* table = comps->Table();
            table->SelectItem(table->VisibleRowAt(0)->fObject, false, false);
            comps->HandleMessage(std::make_unique<PF_Message>(LayerCompsView::kDeleteComps).get());
        },
    };
    for (const auto& remove : deletes) {
        ZavoLayer* a = fDoc->LayerByName("a");
        fDoc->PrepUndo(nullptr, a, false);
        a->SetName("renamed");
        fDoc->Undo();
        fPanel->SetDoc(fDoc.get());
        ASSERT_TRUE(fDoc->IsRedoable());
        const int steps = fDoc->fUndoCount;
        Answer(PF_ModalAnswer::Button("alert", 0));
        remove();
        EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
        EXPECT_EQ(CompNames(), (std::vector<std::string>{"Run", "Walk"}));
        EXPECT_EQ(fDoc->fUndoCount, steps);
        EXPECT_TRUE(fDoc->IsRedoable());
    }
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

// A comp taken away while the context menu is up (an undo by its key, say)
// leaves its item choosing nothing, and the other items their own comps.
TEST_F(LayerCompsTest, AContextMenuCompItemTogglesTheCompItListedAfterAnotherWent)
{
    MeshLayer* a = AddVectorLayer("a");
    fDoc->SetSelLayer(a, false, true);
    AddComp("Run");
    AddComp("Walk");
    ASSERT_STREQ(fDoc->Comp(0)->Name(), "Run");
    MakePanel();
    fPanel->Layer()->Window()->Show();
    ProcessEvents();
    const struct {
        int stepsUp;  // from the last item: 1 Walk, 2 Run
        bool runHoldsA;
    } cases[] = {{1, false}, {2, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stepsUp);
        PF_Menu* menu = fPanel->ContextMenuForItem(fPanel->Table(), a, fPanel->Table()->ColumnWithID("Name"));
        ASSERT_NE(menu, nullptr);
        menu->Go(fPanel->Layer()->Window(), PF_Point(4, 4), 0);
        ASSERT_TRUE(menu->IsShown());
        fDoc->DeleteLayerComp(1);
        for (int i = 0; i < c.stepsUp; ++i)
            menu->OnKeyDown(PF_Key::Up, 0, 0);
        menu->OnKeyDown(PF_Key::Return, 0, 0);
        for (int blink = 0; blink < 10; ++blink)
            Advance(0.1);  // the choice blinks first
        ASSERT_FALSE(menu->IsShown()) << "the choice was taken";
        ASSERT_EQ(fDoc->CountLayerComps(), 1);
        EXPECT_EQ(fDoc->Comp(0)->ContainsLayer(*a), c.runHoldsA);
        fDoc->Comp(0)->RemoveAllLayers();
        auto walk = std::make_unique<LayerComp>();
        walk->SetName("Walk");
        fDoc->AddLayerComp(walk.release());
    }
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
    comps->Layer()->Window()->Show();
    ProcessEvents();
    auto pressEye = [&] {
        Advance(1);  // no double click with the press before
        ProcessEvents();
        for (int j = 0; j < table->PreparedRowCount(); ++j)
            if (table->PreparedRowIndex(j) == 0) {
                PF_BaseWidget* cell = eye->WidgetAt(j);
                PF_Rect r(0, 0, cell->Width() - 1, cell->Height() - 1);
                cell->ViewToWnd(r);
                Click(static_cast<QWidget*>(comps->Layer()->Window()->fSystemWindow),
                      QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
            }
        Advance(0.2);
    };
    pressEye();
    EXPECT_FALSE(a->IsVisible());
    EXPECT_EQ(state(0), 0);
    pressEye();
    EXPECT_EQ(state(0), 2);

    for (int row = 0; row < 3; ++row)
        table->SelectItem(table->VisibleRowAt(row)->fObject, row > 0, false);
    fApp->fPrefs.Set("AlwaysDeleteLayerComps", true);
    comps->HandleMessage(std::make_unique<PF_Message>(LayerCompsView::kDeleteComps).get());
    EXPECT_EQ(fDoc->CountLayerComps(), 1);
    fDoc->Undo();
    EXPECT_EQ(fDoc->CountLayerComps(), 4) << "one undo step brings all three back";
    fPanel->SetDoc(fDoc.get());
}

// A file may hold two comps under one UUID; each selected row still deletes a comp.
TEST_F(LayerCompsTest, DeletingRowsThatShareAUUIDDeletesEachComp)
{
    for (const char* name : {"One", "Two"}) {
        auto comp = std::make_unique<LayerComp>();
        comp->SetName(name);
        comp->fUUID = "same";
        fDoc->AddLayerComp(comp.release());
    }
    MakePanel();
    fPanel->ShowLayerComps(true);
    LayerCompsView* comps = fPanel->LayerComps();
    ASSERT_NE(comps, nullptr);
    PF_Table* table = comps->Table();
    ASSERT_EQ(table->CountVisibleRows(), 2);
    for (int row = 0; row < 2; ++row)
        table->SelectItem(table->VisibleRowAt(row)->fObject, row > 0, false);
    fApp->fPrefs.Set("AlwaysDeleteLayerComps", true);
    comps->HandleMessage(std::make_unique<PF_Message>(LayerCompsView::kDeleteComps).get());
    EXPECT_EQ(fDoc->CountLayerComps(), 0);
    fDoc->Undo();
    EXPECT_EQ(fDoc->CountLayerComps(), 2) << "one undo step brings both back";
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
    comps->HandleMessage(std::make_unique<PF_Message>(LayerCompsView::kAddSelectedLayers).get());
    EXPECT_TRUE(walk->ContainsLayer(*a));
    EXPECT_FALSE(walk->ContainsLayer(*inner));
    PF_Message children(LayerCompsView::kChildrenMenu);
    children.Set("mouse", PF_Point(10, 10));
    children.SetPtr("CompUUID", table->VisibleRowAt(0)->fObject);
    comps->HandleMessage(&children);
    comps->HandleMessage(std::make_unique<PF_Message>(LayerCompsView::kAutoIncludeGroupLayerChildren).get());
    EXPECT_TRUE(walk->AutoAddsGroupLayerChildren());
    EXPECT_FALSE(walk->AutoAddsSwitchLayerChildren());
    EXPECT_TRUE(walk->ContainsLayer(*inner)) << "the group's children join at once";
}

// The children cell names its row by address: a row the panel no longer
// holds (the rows were made again between press and release) opens nothing,
// even when it holds a comp's UUID.
TEST_F(LayerCompsPanelTest, TheChildrenMenuOpensOnlyForARowThePanelHolds)
{
    OpenComps();
    const PF_String copy(fWalk->fUUID);
    PF_Message children(LayerCompsView::kChildrenMenu);
    children.Set("mouse", PF_Point(10, 10));
    children.SetPtr("CompUUID", const_cast<PF_String*>(&copy));
    fComps->HandleMessage(&children);
    fComps->HandleMessage(std::make_unique<PF_Message>(LayerCompsView::kAutoIncludeGroupLayerChildren).get());
    EXPECT_FALSE(fWalk->AutoAddsGroupLayerChildren());
    EXPECT_FALSE(fDoc->IsUndoable());
}

// An undo while the children menu is open makes the comps again: the choice
// then reaches the comp the menu was opened for, as it stands now.
TEST_F(LayerCompsPanelTest, TheChildrenMenuReachesItsCompRemadeMeanwhile)
{
    OpenComps();
    PF_Message children(LayerCompsView::kChildrenMenu);
    children.Set("mouse", PF_Point(10, 10));
    children.SetPtr("CompUUID", fComps->Table()->VisibleRowAt(1)->fObject);
    fComps->HandleMessage(&children);
    ASSERT_TRUE(fComps->ChildrenMenu()->IsShown());
    const PF_String walk(fWalk->fUUID), g1(fG1->UUID());
    fDoc->PrepUndo(nullptr, fA, false);
    fA->SetName("renamed");
    fDoc->Undo();
    LayerComp* remade = nullptr;
    for (int i = 0; i < fDoc->CountLayerComps(); ++i)
        if (fDoc->Comp(i)->fUUID == walk)
            remade = fDoc->Comp(i);
    ASSERT_NE(remade, nullptr);
    ASSERT_NE(remade, fWalk) << "the undo made the comps again";
    fComps->HandleMessage(std::make_unique<PF_Message>(LayerCompsView::kAutoIncludeGroupLayerChildren).get());
    EXPECT_TRUE(remade->AutoAddsGroupLayerChildren());
    const ZavoLayer* child = fDoc->LayerByUUID(g1.Buffer(), false);
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(remade->ContainsLayer(*child)) << "the children joined at once";
}

// Another document bound while a comp menu is open (its tab chosen, the
// document closed) closes the menu: its choice never reaches that document,
// not even a comp of it copied with the same UUID.
TEST_F(LayerCompsPanelTest, ACompMenuOpenWhenAnotherDocumentIsBoundGoes)
{
    OpenComps();
    ZavoDoc copy;
    auto* twin = new LayerComp;
    twin->fUUID = fWalk->fUUID;
    twin->SetName(fWalk->Name().Buffer());
    copy.AddLayerComp(twin);
    RightClickRow(1);
    ASSERT_TRUE(fComps->CompsMenu()->IsShown());
    fPanel->SetDoc(&copy);
    EXPECT_FALSE(fComps->CompsMenu()->IsShown());
    fPanel->SetDoc(fDoc.get());
    PF_Message children(LayerCompsView::kChildrenMenu);
    children.Set("mouse", PF_Point(10, 10));
    children.SetPtr("CompUUID", fComps->Table()->VisibleRowAt(1)->fObject);
    fComps->HandleMessage(&children);
    ASSERT_TRUE(fComps->ChildrenMenu()->IsShown());
    fPanel->SetDoc(&copy);
    EXPECT_FALSE(fComps->ChildrenMenu()->IsShown());
    fComps->HandleMessage(std::make_unique<PF_Message>(LayerCompsView::kAutoIncludeGroupLayerChildren).get());
    EXPECT_FALSE(twin->AutoAddsGroupLayerChildren());
    EXPECT_FALSE(copy.IsUndoable());
    fPanel->SetDoc(fDoc.get());
}

TEST_F(LayerCompsTest, TheCompsPanelDocksBesideTheLayersPanelAndComesBackAsItWent)
{
    AddVectorLayer("a");
    MakePanel();
    fPanel->HandleMessage(std::make_unique<PF_Message>(LayerCommand::kToggleLayerCompsDocking).get());
    ASSERT_NE(fPanel->LayerComps(), nullptr);
    EXPECT_EQ(fPanel->LayerComps()->DockedLayer(), fHolder);
    EXPECT_TRUE(fApp->fPrefs.GetBool("LayerCompsView_Docked"));
    fPanel->HandleMessage(std::make_unique<PF_Message>(LayerCommand::kToggleLayerComps).get());
    EXPECT_EQ(fPanel->LayerComps(), nullptr);
    fPanel->HandleMessage(std::make_unique<PF_Message>(LayerCommand::kToggleLayerComps).get());
    ASSERT_NE(fPanel->LayerComps(), nullptr);
    EXPECT_EQ(fPanel->LayerComps()->DockedLayer(), fHolder) << "docked again, as it went";
    fPanel->HandleMessage(std::make_unique<PF_Message>(LayerCommand::kToggleLayerCompsDocking).get());
    EXPECT_EQ(fPanel->LayerComps()->DockedLayer(), nullptr);
    EXPECT_FALSE(fApp->fPrefs.GetBool("LayerCompsView_Docked"));

    // A plain close request takes the panel as it stands and keeps the stored docking.
    fPanel->LayerComps()->Dock(fHolder, FOLLOW_TOP | FOLLOW_RIGHT);
    fPanel->HandleMessage(std::make_unique<PF_Message>(LayerCommand::kHideLayerComps).get());
    EXPECT_EQ(fPanel->LayerComps(), nullptr);
    EXPECT_FALSE(fApp->fPrefs.GetBool("LayerCompsView_Docked"));
}

// The Layer Comps submenus' commands act on the comp chosen in their submenu;
// sent bare (a script, a key binding), they choose none and change nothing.
TEST_F(LayerCompsPanelTest, ACompCommandWithoutAChosenCompLeavesTheCompsAlone)
{
    MakePanel();
    fApp->fPrefs.Set("AlwaysDeleteLayerComps", true);
    SetAll(true, true);
    for (int command : {LayerCommand::kUpdateComp, LayerCommand::kDeleteComp, LayerCommand::kHideComp,
                        LayerCommand::kCompTimelineOff}) {
        SCOPED_TRACE(command);
        fPanel->HandleMessage(std::make_unique<PF_Message>(command).get());
        EXPECT_EQ(CompNames(), (std::vector<std::string>{"Run", "Walk"}));
        EXPECT_FALSE(fRun->ContainsLayer(*fA));
        EXPECT_EQ(Shown(false), "1111");
        EXPECT_EQ(Shown(true), "1111");
    }
}

// A floating panel made larger widens the Name column, and each name's field
// fills its cell: the text starts at the column's left edge, not in a narrow
// box in the middle of it.
TEST_F(LayerCompsPanelTest, ANameFillsItsColumnAfterThePanelGrows)
{
    OpenComps();
    QWidget* window = Content()->window();
    window->resize(window->width() + 240, window->height() + 120);
    ProcessEvents();
    Settle();
    PF_TableColumn* column = fComps->Table()->ColumnWithID("Name");
    ASSERT_GT(column->fWidth, 150) << "the last column takes the room";
    for (int row = 0; row < 2; ++row) {
        PF_BaseWidget* cell = Cell("Name", row);
        ASSERT_NE(cell, nullptr) << row;
        EXPECT_GE(cell->Width(), column->fWidth - 8) << row;
        EXPECT_LE(cell->Frame().left, 4) << row;
    }
}

// Adding the selected layers to several selected comps keeps those comps
// selected, for the next command on them.
TEST_F(LayerCompsPanelTest, AddingLayersToSelectedCompsKeepsThemSelected)
{
    OpenComps();
    PF_Table* table = fComps->Table();
    table->SelectItem(table->VisibleRowAt(0)->fObject, false, true);
    table->SelectItem(table->VisibleRowAt(1)->fObject, true, true);
    ASSERT_EQ(fComps->SelectedComps().size(), 2u);
    fDoc->SetSelLayer(fG1, false, true);
    fComps->HandleMessage(std::make_unique<PF_Message>(LayerCompsView::kAddSelectedLayers).get());
    EXPECT_TRUE(fWalk->ContainsLayer(*fG1));
    EXPECT_TRUE(fRun->ContainsLayer(*fG1));
    EXPECT_EQ(fComps->SelectedComps().size(), 2u);
    fComps->HandleMessage(std::make_unique<PF_Message>(LayerCompsView::kRemoveSelectedLayers).get());
    EXPECT_FALSE(fWalk->ContainsLayer(*fG1));
    EXPECT_FALSE(fRun->ContainsLayer(*fG1));
    EXPECT_EQ(fComps->SelectedComps().size(), 2u);
}

// Refreshes come from elsewhere too (the layers panel's refresh, a script's
// new comp): one that comes while a name is typed ends the edit and keeps the
// typed name.
TEST_F(LayerCompsPanelTest, ARefreshDuringANameEditEndsItKeepingTheTypedName)
{
    OpenComps();
    PF_TextControl* field = StartNameEdit(1);
    ASSERT_NE(field, nullptr);
    QWidget* editor = EditorOf(field);
    Key(editor, Qt::Key_A, Qt::ControlModifier);
    Key(editor, Qt::Key_A, Qt::ShiftModifier, "A");
    Key(editor, Qt::Key_B, Qt::NoModifier, "b");
    fComps->UpdateDisplay();
    ProcessEvents();
    EXPECT_EQ(CompNames(), (std::vector<std::string>{"Ab", "Run"}));
    EXPECT_EQ(fComps->Layer()->FocusView(), nullptr) << "the edit is over";
    Advance(0.2);
    ProcessEvents();
    auto* shown = dynamic_cast<PF_TextControl*>(Cell("Name", 0));
    ASSERT_NE(shown, nullptr);
    EXPECT_STREQ(shown->Value(), "Ab") << "the rows follow the new name";
}

// A name being typed when another document is bound (its tab chosen) renames
// the comp it was typed for, not that document's comp of the same UUID.
TEST_F(LayerCompsPanelTest, ANameTypedWhenAnotherDocumentIsBoundRenamesItsOwnComp)
{
    OpenComps();
    ZavoDoc copy;
    auto* twin = new LayerComp;
    twin->fUUID = fWalk->fUUID;
    twin->SetName("Walk");
    copy.AddLayerComp(twin);
    PF_TextControl* field = StartNameEdit(1);
    ASSERT_NE(field, nullptr);
    QWidget* editor = EditorOf(field);
    Key(editor, Qt::Key_A, Qt::ControlModifier);
    Key(editor, Qt::Key_A, Qt::ShiftModifier, "A");
    Key(editor, Qt::Key_B, Qt::NoModifier, "b");
    fPanel->SetDoc(&copy);
    ProcessEvents();
    EXPECT_EQ(CompNames(), (std::vector<std::string>{"Ab", "Run"}));
    EXPECT_EQ(std::string(twin->Name().Buffer()), "Walk");
    EXPECT_FALSE(copy.IsUndoable());
    fPanel->SetDoc(fDoc.get());
}

// The comps chosen first and the layers after: the layers panel refreshes its
// table as the layers are selected, and the comps stay selected for the gear
// menu's command.
TEST_F(LayerCompsPanelTest, SelectingLayersKeepsTheSelectedCompsForTheGearMenu)
{
    OpenComps();
    PF_Table* table = fComps->Table();
    table->SelectItem(table->VisibleRowAt(0)->fObject, false, true);
    table->SelectItem(table->VisibleRowAt(1)->fObject, true, true);
    fDoc->SetSelLayer(fGroup, false, true);
    fPanel->HandleMessage(std::make_unique<PF_Message>(LayerCommand::kFirstSelectChildrenOfType).get());
    ProcessEvents();
    ASSERT_EQ(fDoc->SelLayer(), fG1) << "the group's vector layer is selected";
    EXPECT_EQ(fComps->SelectedComps().size(), 2u);
    fComps->HandleMessage(std::make_unique<PF_Message>(LayerCompsView::kAddSelectedLayers).get());
    EXPECT_TRUE(fWalk->ContainsLayer(*fG1));
    EXPECT_TRUE(fRun->ContainsLayer(*fG1));
}

// The window refreshes its panels after most things the user does elsewhere
// (a canvas edit, a frame chosen on the timeline); when the comps did not
// change, the comps panel keeps its chosen comps and a name being typed.
TEST_F(LayerCompsPanelTest, TheWindowsPanelRefreshKeepsTheChosenCompsAndATypedName)
{
    OpenComps();
    PF_Table* table = fComps->Table();
    table->SelectItem(table->VisibleRowAt(0)->fObject, false, true);
    table->SelectItem(table->VisibleRowAt(1)->fObject, true, true);
    fPanel->Refresh(AppMessage::kRefreshPanels);
    ProcessEvents();
    EXPECT_EQ(fComps->SelectedComps().size(), 2u);

    PF_TextControl* field = StartNameEdit(1);
    ASSERT_NE(field, nullptr);
    QWidget* editor = EditorOf(field);
    Key(editor, Qt::Key_A, Qt::ControlModifier);
    Key(editor, Qt::Key_A, Qt::ShiftModifier, "A");
    fPanel->Refresh(AppMessage::kRefreshPanels);
    ProcessEvents();
    ASSERT_EQ(fComps->Layer()->FocusView(), field) << "the name is still being typed";
    EXPECT_EQ(CompNames(), (std::vector<std::string>{"Run", "Walk"}));
    Key(editor, Qt::Key_B, Qt::NoModifier, "b");
    Key(editor, Qt::Key_Return);
    ProcessEvents();
    EXPECT_EQ(CompNames(), (std::vector<std::string>{"Ab", "Run"}));
}

// Sorting and rebuilding the rows look at each comp and layer a bounded number
// of times, not once per comparison: thousands of comps stay quick.
TEST_F(LayerCompsPanelTest, SortingAndRebuildingManyCompsVisitEachItemABoundedNumberOfTimes)
{
    constexpr int kMany = 300;
    std::vector<ZavoLayer*> layers;
    for (int i = 0; i < kMany; ++i)
        layers.push_back(AddVectorLayer(("layer " + std::to_string(i)).c_str()));
    for (int i = 0; i < kMany; ++i) {
        layers[static_cast<size_t>(i)]->SetVisible(i % 3 != 0);
        AddComp(("comp " + std::to_string(i)).c_str(),
                {layers[static_cast<size_t>(i)], layers[static_cast<size_t>((i * 7) % kMany)]});
    }
    fDoc->SortLayerComps();
    OpenComps();
    PF_Table* table = fComps->Table();
    const int comps = fDoc->CountLayerComps(), items = comps + fDoc->CountLayers();
    const struct {
        const char* what;
        std::function<void()> run;
    } cases[] = {
        {"sort by name", [&] { table->ReplaceSortDescriptors("Name", true), table->Sort(); }},
        {"sort by visibility", [&] { table->ReplaceSortDescriptors("Visibility", true), table->Sort(); }},
        {"sort by timeline", [&] { table->ReplaceSortDescriptors("TimelineVisibility", false), table->Sort(); }},
        {"rebuild", [&] { fComps->UpdateDisplay(); }},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        const long before = fComps->ItemsVisited();
        test.run();
        EXPECT_LE(fComps->ItemsVisited() - before, 20L * items);
        ASSERT_EQ(table->CountVisibleRows(), comps);
    }
    table->ReplaceSortDescriptors("Visibility", true);
    table->Sort();
    const auto state = [&](int row) {
        return fComps->VisibilityState(fComps->CompOfRow(table->VisibleRowAt(row)->fObject), false);
    };
    for (int row = 1; row < comps; ++row)
        EXPECT_GE(state(row - 1), state(row)) << "row " << row;
}

// Asking the panel for a row's comp or a comp's states is a read: it leaves
// the panel as it was, the count of what its table looked at too.
TEST_F(LayerCompsPanelTest, ReadingRowsAndStatesLeavesThePanelAlone)
{
    OpenComps();
    PF_Table* table = fComps->Table();
    const long before = fComps->ItemsVisited();
    for (int row = 0; row < table->CountVisibleRows(); ++row)
        for (const bool timeline : {false, true})
            (void)fComps->VisibilityState(fComps->CompOfRow(table->VisibleRowAt(row)->fObject), timeline);
    EXPECT_EQ(fComps->SelectedComps().size(), 1u);
    EXPECT_EQ(fComps->ItemsVisited(), before);
}

// A question that outlives its document's binding or its comp (the document
// closed from its tab, an undo or a script deleting the comp) makes and
// deletes nothing and records no undo step.
TEST_F(LayerCompsTest, AQuestionThatOutlivesItsDocumentOrCompChangesNothing)
{
    AddVectorLayer("a");
    AddComp("Run");
    AddComp("Walk");
    MakePanel();
    fPanel->ShowLayerComps(true);
    LayerCompsView* comps = fPanel->LayerComps();
    ASSERT_NE(comps, nullptr);
    const ShownAlerts shown;
    const auto unbind = [this] { fPanel->SetDoc(nullptr); };
    const auto deleteFirstComp = [this] { fDoc->DeleteLayerComp(0); };
    enum class Asker { kNewComp, kCompsPanel, kLayersPanel };
    struct Case {
        const char* what;
        Asker asker;
        std::function<void()> meanwhile;
        std::vector<std::string> left;
    };
    const Case cases[] = {
        {"a new comp's name, document unbound", Asker::kNewComp, unbind, {"Run", "Walk"}},
        {"deleting the selected comps, document unbound", Asker::kCompsPanel, unbind, {"Run", "Walk"}},
        {"deleting a comp, document unbound", Asker::kLayersPanel, unbind, {"Run", "Walk"}},
        {"deleting the selected comps, first comp deleted", Asker::kCompsPanel, deleteFirstComp, {"Walk"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fPanel->SetDoc(fDoc.get());
        fDoc->SortLayerComps();
        const int steps = fDoc->fUndoCount;
        Answer(PF_ModalAnswer::Callback("alert", [&c](PF_ModalRun& run) {
            c.meanwhile();
            if (c.asker != Asker::kNewComp) {
                run.fPressButton(1);
                return;
            }
            TypeName(run, "Zoom");
        }));
        if (c.asker == Asker::kCompsPanel) {
            PF_Table* table = comps->Table();
            ASSERT_EQ(table->CountVisibleRows(), 2);
            table->SelectItem(table->VisibleRowAt(0)->fObject, false, false);
            comps->HandleMessage(std::make_unique<PF_Message>(LayerCompsView::kDeleteComps).get());
        } else if (c.asker == Asker::kLayersPanel) {
            fPanel->_DeleteLayerComp(fDoc->Comp(0), nullptr);
        } else {
            PF_Message chosen(LayerCommand::kNewComp);
            fPanel->HandleMessage(&chosen);
        }
        EXPECT_EQ(CompNames(), c.left);
        EXPECT_EQ(fDoc->fUndoCount, steps);
    }
    fPanel->SetDoc(fDoc.get());
}

// The question is modal, yet the window goes on under it: the comps panel may
// be closed before it is answered, and then the answer reaches no panel.
TEST_F(LayerCompsTest, AQuestionThatOutlivesTheCompsPanelLeavesItAlone)
{
    AddVectorLayer("a");
    AddComp("Run");
    AddComp("Walk");
    fDoc->SortLayerComps();
    MakePanel();
    const ShownAlerts shown;
    struct Case {
        const char* what;
        int command;
        std::vector<std::string> left;
    };
    const Case cases[] = {
        {"deleting the selected comps", LayerCompsView::kDeleteComps, {"Run", "Walk"}},
        {"a new comp's name", LayerCompsView::kAddComp, {"Run", "Walk", "Zoom"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fPanel->ShowLayerComps(true);
        LayerCompsView* comps = fPanel->LayerComps();
        ASSERT_NE(comps, nullptr);
        PF_Table* table = comps->Table();
        ASSERT_EQ(table->CountVisibleRows(), static_cast<int>(fDoc->CountLayerComps()));
        table->SelectItem(table->VisibleRowAt(0)->fObject, false, false);
        const int steps = fDoc->fUndoCount;
        Answer(PF_ModalAnswer::Callback("alert", [this, &c](PF_ModalRun& run) {
            if (c.command == LayerCompsView::kDeleteComps) {
                run.fPressButton(1);  // Yes
            } else {
                TypeName(run, "Zoom");
            }
            fPanel->ShowLayerComps(false);
        }));
        comps->HandleMessage(std::make_unique<PF_Message>(c.command).get());
        EXPECT_EQ(fPanel->LayerComps(), nullptr);
        EXPECT_EQ(CompNames(), c.left);
        EXPECT_EQ(fDoc->fUndoCount, steps + (c.command == LayerCompsView::kAddComp ? 1 : 0));
    }
}

// A floating layers panel takes clicks under its comp questions: closed
// before the name or the Delete question is answered, it is gone when the
// answer comes, which then changes no comp and records no undo step.
TEST_F(LayerCompsTest, AQuestionThatOutlivesTheLayersPanelLeavesTheCompsAlone)
{
    AddVectorLayer("a");
    AddComp("Run");
    AddComp("Walk");
    fDoc->SortLayerComps();
    const ShownAlerts shown;
    fApp->fPrefs.Set("AlwaysDeleteLayerComps", false);
    const struct {
        const char* what;
        int command;
        bool fromCompsPanel;
    } cases[] = {
        {"a new comp's name", LayerCommand::kNewComp, false},
        {"a comp's new name", LayerCommand::kRenameComp, false},
        {"deleting a comp", LayerCommand::kDeleteComp, false},
        {"a new comp's name asked by the comps panel", LayerCompsView::kAddComp, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MakePanel();
        PF_View* target = fPanel;
        if (c.fromCompsPanel) {
            fPanel->ShowLayerComps(true);
            target = fPanel->LayerComps();
            ASSERT_NE(target, nullptr);
        }
        const int steps = fDoc->fUndoCount;
        Answer(PF_ModalAnswer::Callback("alert", [this, &c](PF_ModalRun& run) {
            if (c.command == LayerCommand::kDeleteComp) {
                run.fPressButton(1);  // Yes
            } else {
                TypeName(run, "Zoom");
            }
            fHolder->RemoveChild(fPanel);
            delete fPanel;
            fPanel = nullptr;
        }));
        PF_Message chosen(c.command);
        chosen.Set("index", 0);
        target->HandleMessage(&chosen);
        EXPECT_EQ(fPanel, nullptr);
        EXPECT_EQ(CompNames(), (std::vector<std::string>{"Run", "Walk"}));
        EXPECT_EQ(fDoc->fUndoCount, steps);
    }
}

// With the preference on, a new comp adds its switch layers' children from
// then on; making it adds only the visible layers, no hidden child.
TEST_F(LayerCompsTest, ANewCompTakesTheSwitchChildrenRuleFromThePreferencesAndAddsNoHiddenChild)
{
    MeshLayer* top = AddVectorLayer("top");
    auto* choice = static_cast<SwitchLayer*>(SwitchLayer::newSwitchLayer());
    choice->SetName("choice");
    fDoc->AddLayer(choice);
    MeshLayer* hidden = AddVectorLayer("hidden", choice);
    hidden->SetVisible(false);
    fDoc->SetSelLayer(top, false, true);
    MakePanel();
    for (const bool rule : {false, true}) {
        SCOPED_TRACE(rule);
        fApp->fPrefs.Set("NewCompsAutoIncludeSwitchChildren", rule);
        AnswerName(rule ? "With" : "Without");
        LayerComp* comp = fPanel->_AddNewLayerComp(nullptr);
        ASSERT_NE(comp, nullptr);
        EXPECT_EQ(comp->AutoAddsSwitchLayerChildren(), rule);
        EXPECT_FALSE(comp->AutoAddsGroupLayerChildren());
        EXPECT_TRUE(comp->ContainsLayer(*choice));
        EXPECT_FALSE(comp->ContainsLayer(*hidden));
    }
}

// A comp that lists no layer of the document hides every layer when exposed,
// or takes every one out of the timeline.
TEST_F(LayerCompsTest, ExposingACompOfNoExistingLayerHidesEveryLayer)
{
    GroupLayer* group = AddGroup("G");
    MeshLayer* inside = AddVectorLayer("inside", group);
    MeshLayer* top = AddVectorLayer("top");
    for (ZavoLayer* layer : {static_cast<ZavoLayer*>(group), static_cast<ZavoLayer*>(inside),
                             static_cast<ZavoLayer*>(top)})
        layer->SetShownOnTimeline(true);
    MakePanel();
    LayerComp* ghost = AddComp("Ghost");
    ghost->SetLayerUUIDs({PF_String("a layer deleted long ago")});
    for (const bool timeline : {false, true}) {
        SCOPED_TRACE(timeline);
        fPanel->_ExposeLayerComp(ghost, timeline);
        for (ZavoLayer* layer : {static_cast<ZavoLayer*>(group), static_cast<ZavoLayer*>(inside),
                                 static_cast<ZavoLayer*>(top)}) {
            EXPECT_FALSE(timeline ? layer->IsShownOnTimeline() : layer->IsVisible()) << layer->Name();
            EXPECT_TRUE(timeline ? !layer->IsVisible() : layer->IsShownOnTimeline()) << "the other flag stays";
        }
    }
}
