// The filter kinds of the layers panel over a document's layers, and the
// filter kind and value a document keeps.
#include "layerpaneltest.h"

#include "layercomp.h"
#include "pf_menu.h"
#include "pf_popupmenu.h"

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
        {5078, "sky, -night | moon", {"Sky2", "moon", "sky"}},
        {5078, ",", {}},
        {5078, "", {"skynight", "Sky2", "moon", "night sky", "sky"}},
        {5080, "walk", {"Sky2"}},
        {5080, "~walk", {}},
        {5081, "vector", {"skynight", "Sky2", "moon", "night sky", "sky"}},
        {5082, "5097", {"sky"}},
        {5083, "5091", {"moon"}},
        {5085, "star", {"night sky"}},
        {5085, "-star", {"skynight", "Sky2", "moon", "sky"}},
        {5077, nullptr, {"skynight", "Sky2", "moon", "night sky", "sky"}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(testing::Message() << test.kind << " " << (test.value ? test.value : ""));
        Choose(test.kind, test.value);
        EXPECT_EQ(ShownNames(), test.shown);
    }
}

TEST_F(LayerFilterTest, TheSearchContextReadsAndWritesTheCurrentKindsValue)
{
    Choose(5082, nullptr);
    PF_String value;
    fPanel->GetSearchContextValue(value, false);
    EXPECT_EQ(std::string(value.Buffer()), "5108");
    fPanel->SetSearchContextValue("0", true);
    fPanel->GetSearchContextValue(value, true);
    EXPECT_EQ(std::string(value.Buffer()), "0");
    fPanel->SetSearchContextValue("12", true);
    fPanel->GetSearchContextValue(value, false);
    EXPECT_EQ(std::string(value.Buffer()), "5096") << "an index out of range changes nothing";
    Choose(5077, nullptr);
    fPanel->GetSearchContextValue(value, false);
    EXPECT_TRUE(value.IsEmpty());
    EXPECT_EQ(fDoc->Metadata().GetInt("layerwnd_searchcontext"), 5077);
}

TEST_F(LayerFilterTest, ADocumentBringsItsFilterKind)
{
    Choose(5081, nullptr);
    ZavoDoc other;
    other.Metadata().Set("layerwnd_searchcontext", 5084);
    fPanel->SetDoc(&other);
    EXPECT_EQ(fPanel->FilterKind(), 5081) << "5084 is kept as it is";
    ZavoDoc plain;
    fPanel->SetDoc(&plain);
    EXPECT_EQ(fPanel->FilterKind(), 5078);
    fPanel->SetDoc(fDoc.get());
}

TEST_F(LayerFilterTest, SortingByNameOrdersEachLevel)
{
    fPanel->SortButton();
    fPanel->SetFilterToggle(true);
    fPanel->SetActiveColumn("Name");
    EXPECT_EQ(ShownNames(), (std::vector<std::string>{"moon", "night sky", "sky", "Sky2", "skynight"}));
}
