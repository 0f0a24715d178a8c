// The filter kinds of the layers panel over a document's layers, and the
// filter kind and value a document keeps.
#include "layerpaneltest.h"

#include "bonelayer.h"
#include "layercomp.h"
#include "m_bone.h"
#include "m_bonegroup.h"
#include "m_skeleton.h"
#include "pf_columnheaderbar.h"
#include "pf_menu.h"
#include "pf_popupmenu.h"
#include "pf_table.h"
#include "zavocommands.h"

#include <algorithm>
#include <utility>

class LayerFilterTest : public LayerPanelTest {
protected:
    void SetUp() override
    {
        LayerPanelTest::SetUp();
        for (const char* name : {"sky", "night sky", "moon", "Sky2", "skynight"})
            AddVectorLayer(name);
        MakePanel();
    }
    void Choose(int kind, const char* value)
    {
        fPanel->HandleMessage(std::make_unique<PF_Message>(kind).get());
        if (value)
            fPanel->SetSearchContextValue(value, false);
    }
};

TEST_F(LayerFilterTest, EachKindShowsTheLayersItsValueMatches)
{
    fDoc->LayerByName("moon")->SetVisible(false);
    fDoc->LayerByName("sky")->SetLabelColor(1);
    fDoc->LayerByName("night sky")->SetUserTags("stars");
    fDoc->LayerByName("moon")->SetUserComments("X-ray");
    auto comp = std::make_unique<LayerComp>();
    comp->SetName("Walk");
    comp->AddLayer(*fDoc->LayerByName("Sky2"));
    fDoc->AddLayerComp(comp.release());
    using Names = std::vector<std::string>;
    const struct {
        int kind;
        const char* value;
        Names shown;
    } cases[] = {
        {LayerCommand::kNameContains, "sky, -night | moon", {"Sky2", "moon", "sky"}},
        {LayerCommand::kNameContains, ",", {}},
        {LayerCommand::kNameContains, "", {"skynight", "Sky2", "moon", "night sky", "sky"}},
        {LayerCommand::kCompNameContains, "walk", {"Sky2"}},
        {LayerCommand::kCompNameContains, "~walk", {}},
        {LayerCommand::kCompNameContains, "-", {"Sky2"}},  // every comp: the layers of any comp
        {LayerCommand::kKindContains, "vector", {"skynight", "Sky2", "moon", "night sky", "sky"}},
        {LayerCommand::kLabelColorIs, "5097", {"sky"}},
        {LayerCommand::kVisibilityIs, "5091", {"moon"}},
        {LayerCommand::kTagsContain, "star", {"night sky"}},
        {LayerCommand::kTagsContain, "-star", {"skynight", "Sky2", "moon", "sky"}},
        {LayerCommand::kTagsContain, "s", {"night sky"}},
        {LayerCommand::kCommentsContain, "ray", {"moon"}},
        {LayerCommand::kCommentsContain, "-x", {"skynight", "Sky2", "night sky", "sky"}},
        {LayerCommand::kNoFilter, nullptr, {"skynight", "Sky2", "moon", "night sky", "sky"}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(testing::Message() << test.kind << " " << (test.value ? test.value : ""));
        Choose(test.kind, test.value);
        EXPECT_EQ(ShownNames(), test.shown);
    }
}

TEST_F(LayerFilterTest, TheSearchContextReadsAndWritesTheCurrentKindsValue)
{
    Choose(LayerCommand::kLabelColorIs, nullptr);
    PF_String value;
    fPanel->GetSearchContextValue(value, false);
    EXPECT_EQ(std::string(value.Buffer()), "5108");
    fPanel->SetSearchContextValue("0", true);
    fPanel->GetSearchContextValue(value, true);
    EXPECT_EQ(std::string(value.Buffer()), "0");
    fPanel->SetSearchContextValue("12", true);
    fPanel->GetSearchContextValue(value, false);
    EXPECT_EQ(std::string(value.Buffer()), "5096") << "an index out of range changes nothing";
    fPanel->SetSearchContextValue("3", true);
    fPanel->SetSearchContextValue("99999999999", true);
    fPanel->GetSearchContextValue(value, true);
    EXPECT_EQ(std::string(value.Buffer()), "3") << "nor does one beyond an int";
    Choose(LayerCommand::kNoFilter, nullptr);
    fPanel->GetSearchContextValue(value, false);
    EXPECT_TRUE(value.IsEmpty());
    EXPECT_EQ(fDoc->Metadata().GetInt("layerwnd_searchcontext"), LayerCommand::kNoFilter);
}

TEST_F(LayerFilterTest, ASearchContextIndexIsReadAsAWholeNumber)
{
    const struct {
        const char* given;
        const char* index;  // after index 3
    } cases[] = {{" 7 ", "7"}, {"+5", "5"}, {"", "0"},     {"+", "0"},     {"-", "0"},     {"+-5", "0"},
                 {"abc", "0"}, {"5abc", "5"}, {"5,5", "5"}, {"1e400", "1"}, {"0x5", "0"},   {"inf", "0"},
                 {"nan", "0"}, {"-1", "3"},  {"12", "3"}};
    Choose(LayerCommand::kLabelColorIs, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        fPanel->SetSearchContextValue("3", true);
        fPanel->SetSearchContextValue(c.given, true);
        PF_String value;
        fPanel->GetSearchContextValue(value, true);
        EXPECT_EQ(std::string(value.Buffer()), c.index);
    }
}

TEST_F(LayerFilterTest, ADocumentBringsItsFilterKind)
{
    Choose(LayerCommand::kKindContains, nullptr);
    ZavoDoc other;
    other.Metadata().Set("layerwnd_searchcontext", LayerCommand::kTimelineVisibilityIs);
    fPanel->SetDoc(&other);
    EXPECT_EQ(fPanel->FilterKind(), LayerCommand::kKindContains) << "5084 is kept as it is";
    ZavoDoc plain;
    fPanel->SetDoc(&plain);
    EXPECT_EQ(fPanel->FilterKind(), LayerCommand::kNameContains);
    fPanel->SetDoc(fDoc.get());
}

TEST_F(LayerFilterTest, SortingByNameOrdersEachLevel)
{
    fPanel->SortButton();
    fPanel->SetFilterToggle(true);
    fPanel->SetActiveColumn("Name");
    EXPECT_EQ(ShownNames(), (std::vector<std::string>{"moon", "night sky", "sky", "Sky2", "skynight"}));
    // Switched off, the rows go back to their stacking order at once.
    fPanel->SetFilterToggle(false);
    EXPECT_EQ(ShownNames(), (std::vector<std::string>{"skynight", "Sky2", "moon", "night sky", "sky"}));
}

// The window keeps a document's filter by the value of its kind and gives it
// back: a label or visibility choice comes back with the document too.
TEST_F(LayerFilterTest, TheKeptFilterValueBringsBackAValueKindsChoice)
{
    fDoc->LayerByName("moon")->SetVisible(false);
    fDoc->LayerByName("sky")->SetLabelColor(1);
    using Names = std::vector<std::string>;
    const struct {
        int kind;
        const char* value;
        Names shown;
    } cases[] = {
        {LayerCommand::kLabelColorIs, "5097", {"sky"}},
        {LayerCommand::kVisibilityIs, "5091", {"moon"}},
        {LayerCommand::kNameContains, "moon", {"moon"}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.value);
        Choose(test.kind, test.value);
        const PF_String kept = static_cast<ZavoLayersPanel*>(fPanel)->FilterText();
        EXPECT_EQ(std::string(kept.Buffer()), test.value);
        Choose(test.kind, nullptr);  // another document's view left the catch-all choice
        static_cast<ZavoLayersPanel*>(fPanel)->SetFilterText(kept.Buffer());
        EXPECT_EQ(ShownNames(), test.shown);
    }
}

// A column shown while sorting is on sorts by its own key at once.
TEST_F(LayerFilterTest, AColumnShownWhileSortingSortsByItsKey)
{
    fDoc->LayerByName("skynight")->SetUserTags("stars");
    fPanel->SetFilterToggle(true);
    fPanel->ShowHideColumnWithID("Tags", true);
    fPanel->SetActiveColumn("Tags");
    EXPECT_EQ(ShownNames().front(), "skynight");
}

// Layers no sort key tells apart keep their stacking order, either way
// round: never the order they happen to lie in memory, which differs from
// one opening of the document to the next.
TEST_F(LayerFilterTest, LayersOfEqualKeysKeepTheirStackingOrder)
{
    std::vector<ZavoLayer*> twins;
    for (int i = 0; i < 3; ++i)
        twins.insert(twins.begin(), AddVectorLayer("twin"));  // front-most first
    MakePanel();
    PF_Table* table = fPanel->Table();
    auto shownTwins = [&] {
        std::vector<ZavoLayer*> shown;
        for (int i = 0; i < table->CountVisibleRows(); ++i)
            if (auto* layer = static_cast<ZavoLayer*>(table->VisibleRowAt(i)->fObject); layer->Name() == std::string("twin"))
                shown.push_back(layer);
        return shown;
    };
    ASSERT_EQ(shownTwins(), twins);
    fPanel->SetFilterToggle(true);
    fPanel->SetActiveColumn("Name");
    EXPECT_EQ(ShownNames().back(), "twin");
    EXPECT_EQ(shownTwins(), twins);
    int index = 0;
    while (table->ColumnAt(index) != table->ColumnWithID("Name"))
        ++index;
    table->HeaderBar()->DidClickTab(index);
    EXPECT_EQ(ShownNames().front(), "twin");
    EXPECT_EQ(shownTwins(), twins);
}

// Group names are looked for up the enclosing groups, the layer's own name
// too when it is a group; the timeline filter counts the current layer as
// shown; matches inside collapsed groups are listed, and their groups with
// them when the preferences ask for more than the matches.
TEST_F(LayerFilterTest, GroupNamesLookUpTheTreeAndTheCurrentLayerIsOnTheTimeline)
{
    GroupLayer* arm = AddGroup("Arm");
    AddVectorLayer("hand", arm);
    AddVectorLayer("tip", AddGroup("Finger", arm));
    AddVectorLayer("foot", AddGroup("Leg"))->SetShownOnTimeline(true);
    fDoc->SetSelLayer(fDoc->LayerByName("moon"), false, true);
    MakePanel();
    using Names = std::vector<std::string>;
    Names notOnTimeline = {"Leg", "Arm", "Finger", "tip", "hand"};
    notOnTimeline.insert(notOnTimeline.end(), {"skynight", "Sky2", "night sky", "sky"});
    const struct {
        int kind;
        const char* value;
        Names shown;
    } cases[] = {
        {LayerCommand::kGroupNameContains, "arm", {"Arm", "Finger", "tip", "hand"}},
        {LayerCommand::kGroupNameContains, "fing", {"Finger", "tip"}},
        {LayerCommand::kGroupNameContains, "-", {"Leg", "foot", "Arm", "Finger", "tip", "hand"}},
        {LayerCommand::kTimelineVisibilityIs, "5093", {"foot", "moon"}},
        {LayerCommand::kTimelineVisibilityIs, "5094", notOnTimeline},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(testing::Message() << test.kind << " " << test.value);
        Choose(test.kind, test.value);
        EXPECT_EQ(ShownNames(), test.shown);
    }
    // Asked to show more than the matches, the panel lists their groups too.
    fApp->fPrefs.Set("LayerWndSearchFilterShowMatchingOnly", false);
    MakePanel();
    Choose(LayerCommand::kNameContains, "tip");
    EXPECT_EQ(ShownNames(), (Names{"Arm", "Finger", "tip"}));
}

// Each filter pass judges the groups and the comps anew: a group renamed, or
// a layer added to a comp, since the last pass shows as it is now.
TEST_F(LayerFilterTest, EachPassJudgesGroupsAndCompsAsTheyAreNow)
{
    GroupLayer* arm = AddGroup("Arm");
    GroupLayer* finger = AddGroup("Finger", arm);
    AddVectorLayer("tip", finger);
    auto comp = std::make_unique<LayerComp>();
    comp->SetName("Walk");
    comp->AddLayer(*fDoc->LayerByName("sky"));
    LayerComp* walk = comp.get();
    fDoc->AddLayerComp(comp.release());
    MakePanel();
    using Names = std::vector<std::string>;
    Choose(LayerCommand::kGroupNameContains, "arm");
    EXPECT_EQ(ShownNames(), (Names{"Arm", "Finger", "tip"}));
    arm->SetName("Leg");
    finger->SetName("Forearm");
    fPanel->RefreshLayersTable();
    EXPECT_EQ(ShownNames(), (Names{"Forearm", "tip"}));
    Choose(LayerCommand::kCompNameContains, "walk");
    EXPECT_EQ(ShownNames(), (Names{"sky"}));
    walk->AddLayer(*fDoc->LayerByName("moon"));
    fPanel->RefreshLayersTable();
    EXPECT_EQ(ShownNames(), (Names{"moon", "sky"}));
}

// The filter row holds the filter pop-up and the one control its kind uses;
// the others wait, disabled, left of the panel.
TEST_F(LayerFilterTest, TheFilterRowShowsOnlyTheControlOfItsKind)
{
    for (const int width : {180, 400}) {
        SCOPED_TRACE(width);
        MakePanel(width);
        const PF_View* controls[] = {fPanel->SearchField(), fPanel->LabelFilterPopup(),
                                     fPanel->VisibilityFilterPopup(), fPanel->TimelineVisibilityFilterPopup()};
        const struct {
            int kind;
            int control;  // the index of the control shown, -1 none
        } kinds[] = {{LayerCommand::kNoFilter, -1},          {LayerCommand::kNameContains, 0},
                     {LayerCommand::kCommentsContain, 0},    {LayerCommand::kLabelColorIs, 1},
                     {LayerCommand::kVisibilityIs, 2},       {LayerCommand::kTimelineVisibilityIs, 3}};
        for (const auto& test : kinds) {
            SCOPED_TRACE(test.kind);
            Choose(test.kind, nullptr);
            const PF_Rect popup = fPanel->FilterPopup()->Frame();
            const int popupWidth = popup.right - popup.left + 1;
            if (width < 202) {
                EXPECT_EQ(popupWidth, 70);
            } else {
                EXPECT_LE(popupWidth, width - 132);
            }
            for (int i = 0; i < 4; ++i) {
                const PF_Rect frame = controls[i]->Frame();
                EXPECT_EQ(controls[i]->IsEnabled(), i == test.control) << i;
                EXPECT_EQ(frame.top, popup.top) << i;
                if (i != test.control) {
                    EXPECT_LT(frame.right, 0) << i;
                    continue;
                }
                EXPECT_EQ(frame.left, popup.right + 4);
                const int shownWidth = frame.right - frame.left + 1;
                if (i == 0) {
                    EXPECT_EQ(frame.right, width - 6) << "the field runs to the panel's edge but 5";
                } else if (i >= 2) {
                    EXPECT_EQ(shownWidth, std::clamp(width - popupWidth - 16, 120, 150));
                }
            }
        }
    }
}

// Labels sort by the names of their colours, not by their numbers; a second
// click on the header turns the order round.
TEST_F(LayerFilterTest, LabelsSortByTheirColoursNamesEitherWay)
{
    const std::pair<const char*, int> labels[] = {
        {"sky", 1}, {"night sky", 5}, {"moon", 4}, {"Sky2", 0}, {"skynight", 3}};  // Red Blue Green Plain Yellow
    for (const auto& [name, label] : labels)
        fDoc->LayerByName(name)->SetLabelColor(label);
    fPanel->SetFilterToggle(true);
    fPanel->ShowHideColumnWithID("Label", true);
    fPanel->SetActiveColumn("Label");
    using Names = std::vector<std::string>;
    EXPECT_EQ(ShownNames(), (Names{"night sky", "moon", "Sky2", "sky", "skynight"}));
    PF_Table* table = fPanel->Table();
    int index = 0;
    while (table->ColumnAt(index) != table->ColumnWithID("Label"))
        ++index;
    table->HeaderBar()->DidClickTab(index);
    EXPECT_EQ(ShownNames(), (Names{"skynight", "sky", "Sky2", "moon", "night sky"}));
}

// Reveal Layer In Unfiltered List: the filter goes and the closed groups
// above the current layer open, so its row shows.
TEST_F(LayerFilterTest, RevealShowsTheCurrentLayerInTheWholeListWithItsGroupsOpen)
{
    GroupLayer* outer = AddGroup("outer");
    GroupLayer* inner = AddGroup("inner", outer);
    MeshLayer* deep = AddVectorLayer("deep", inner);
    outer->Expand(false);
    inner->Expand(false);
    fDoc->SetSelLayer(deep, false, true);
    Choose(LayerCommand::kNameContains, "moon");
    ASSERT_EQ(ShownNames(), std::vector<std::string>{"moon"});
    fPanel->HandleMessage(std::make_unique<PF_Message>(LayerCommand::kRevealLayerInUnfilteredList).get());
    EXPECT_TRUE(outer->IsExpanded());
    EXPECT_TRUE(inner->IsExpanded());
    EXPECT_EQ(fDoc->SelLayer(), deep);
    const std::vector<std::string> shown = ShownNames();
    EXPECT_NE(std::find(shown.begin(), shown.end(), "deep"), shown.end());
    EXPECT_NE(std::find(shown.begin(), shown.end(), "sky"), shown.end()) << "the filter went";
    PF_String value;
    fPanel->GetSearchContextValue(value, false);
    EXPECT_EQ(std::string(value.Buffer()), "");
}

// With the bone-group toggle on, a layer bound to a bone its bone group
// hides leaves the list; a filter text judges every layer by itself alone.
TEST_F(LayerFilterTest, LayersHiddenByBoneGroupsGoUntilAFilterTextJudgesThem)
{
    auto* rig = new BoneLayer;
    rig->SetName("rig");
    fDoc->AddLayer(rig);
    for (int i = 0; i < 2; ++i)
        rig->Skeleton()->AddBone(0)->fParent = -1;
    AddVectorLayer("hidden", rig)->fParentBone = 0;
    AddVectorLayer("shown", rig)->fParentBone = 1;
    rig->Expand(true);
    M_BoneGroup* group = rig->Skeleton()->AddGroup();
    group->AddBone(0);
    group->AddBone(1);
    group->fActiveBone.SetValue(0, 1.0f);  // bone 1 shows, bone 0 hides
    rig->Skeleton()->MarkGroupVisibilityUnknown();
    MakePanel();
    using Names = std::vector<std::string>;
    const Names everyLayer = {"rig", "shown", "hidden", "skynight", "Sky2", "moon", "night sky", "sky"};
    const Names withoutHidden = {"rig", "shown", "skynight", "Sky2", "moon", "night sky", "sky"};
    ASSERT_EQ(ShownNames(), everyLayer);
    const auto toggle = [&] {
        fPanel->HandleMessage(std::make_unique<PF_Message>(LayerCommand::kHideBoneGroupLayers).get());
    };
    toggle();
    EXPECT_EQ(ShownNames(), withoutHidden);
    Choose(LayerCommand::kNameContains, "hid");
    EXPECT_EQ(ShownNames(), Names{"hidden"});
    fPanel->SetSearchContextValue("", false);
    EXPECT_EQ(ShownNames(), withoutHidden);
    Choose(LayerCommand::kNoFilter, nullptr);
    EXPECT_EQ(ShownNames(), withoutHidden);
    toggle();
    EXPECT_EQ(ShownNames(), everyLayer);
}
