/*
 * Checks that a layer comp keeps a duplicate-free set of layer ids through loading and saving, and
 * that comps in a document pick up layers added later to groups they contain. The first test works
 * on a comp alone with JSON text, the second on a comp inside a document.
 */
#include "layercomp.h"

#include "grouplayer.h"
#include "layertestsupport.h"
#include "zavodoc.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(LayerComp, NewCompAndJSON)
{
    LayerComp comp;
    EXPECT_EQ(std::strlen(comp.fUUID.Buffer()), 36u);
    EXPECT_FALSE(comp.fHasStoredUUID);
    EXPECT_EQ(comp.CountLayers(), 0);
    const PF_String before = comp.fUUID;

    ZavoDocReader reader;
    const std::string json = R"({"name": "c", "layer_ids": ["B", "A", "B"], "layercomp_autoaddsgroupchildren": true})";
    ASSERT_TRUE(reader.load(json.data(), json.size(), nullptr));
    comp.Load(reader);
    EXPECT_EQ(comp.fUUID, before);  // kept without "uuid"
    // Three ids are read, but the second "B" is dropped and the rest are kept in sorted order, so
    // "A" comes first here and in the saved text.
    ASSERT_EQ(comp.CountLayers(), 2);
    EXPECT_EQ(comp.fLayerUUIDs[0], PF_String("A"));
    EXPECT_TRUE(comp.AutoAddsGroupLayerChildren());

    ZavoDocWriter writer(false);
    comp.Save(writer);
    EXPECT_EQ(std::string(writer.text()),
              std::string(R"({"name":"c","uuid":")") + before.Buffer() +
                  R"(","layercomp_autoaddswitchchildren":false,"layercomp_autoaddsgroupchildren":true,"layer_ids":["A","B"]})");
}

TEST(LayerComp, AutoAddFollowsTheFlags)
{
    for (bool groupFlag : {false, true}) {
        ZavoDoc doc;
        auto* group = new GroupLayer();
        auto* switchLayer = new TypedGroup(LT_SWITCH);
        doc.AddLayer(group);
        doc.AddLayer(switchLayer);
        auto* comp = new LayerComp();
        comp->AddLayer(*group);
        comp->AddLayer(*switchLayer);
        comp->AddLayer(*group);
        EXPECT_EQ(comp->CountLayers(), 2);
        // The two flags are set opposite to each other. The switch's child is expected in both
        // rounds, so the group flag alone must cover switch groups too.
        comp->SetAutoAddsSwitchLayerChildren(!groupFlag);
        comp->SetAutoAddsGroupLayerChildren(groupFlag);
        // The comp joins the document before the children are added, because it is those later
        // AddLayer calls that must reach it.
        doc.AddLayerComp(comp);
        auto* inGroup = new TestLayer();
        auto* inSwitch = new TestLayer();
        group->AddLayer(inGroup);
        switchLayer->AddLayer(inSwitch);
        EXPECT_EQ(comp->ContainsLayer(*inGroup), groupFlag);
        EXPECT_TRUE(comp->ContainsLayer(*inSwitch));
    }
    LayerComp idle;
    EXPECT_FALSE(idle.AutoAddChildLayers(nullptr, nullptr));
}

}  // namespace
