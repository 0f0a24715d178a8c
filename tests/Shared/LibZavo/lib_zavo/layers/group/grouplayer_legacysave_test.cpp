// A group written in the legacy text format reads back to the same group.
#include "grouplayer.h"

#include "imagelayer.h"
#include "otherlayerstestsupport.h"
#include "zavodoc.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A group with every group value set, two keys on the camera and the layer
// order, an image child and a nested group holding another.
std::unique_ptr<GroupLayer> FullGroup()
{
    auto group = std::make_unique<GroupLayer>();
    group->SetName("outer");
    group->fExpanded = true;
    group->fDepthSort = true;
    group->fGravity = PF_Vector2(1.5f, -3.25f);
    group->fUseBakedPhysics = true;
    group->fEnablePhysics.SetValue(12, true);
    group->fCameraZoom.SetValue(0, 1.0f);
    group->fCameraZoom.SetValue(20, 2.0f);
    auto* picture = new ImageLayer;
    picture->SetName("picture");
    group->AddLayer(picture);
    auto* inner = new GroupLayer;
    inner->SetName("inner");
    auto* deep = new ImageLayer;
    deep->SetName("deep");
    inner->AddLayer(deep);
    group->AddLayer(inner);
    group->fGroupMask = GroupLayer::GROUP_MASK_HIDE_ALL;
    group->EnableLayerOrdering(true);
    PF_String order(inner->UUID());
    order += "|";
    group->fLayerOrdering.SetValue(0, "");
    group->fLayerOrdering.SetValue(10, order.Buffer());
    return group;
}

TEST(GroupLegacySave, TheBlockReadsBackToTheSameGroup)
{
    for (int version : {ZavoDoc::kLegacyVersion, 46}) {
        SCOPED_TRACE(version);
        std::unique_ptr<GroupLayer> group = FullGroup();
        const std::string ordering = group->fLayerOrdering.GetValue(10);
        const std::string text = SaveLayerLegacy(*group, version);
        EXPECT_EQ(group->fLayerOrdering.GetValue(10), ordering);  // the open group keeps its UUIDs
        EXPECT_NE(text.find("### group layer values"), std::string::npos);
        EXPECT_NE(text.find("### Dorv camera movement"), std::string::npos);

        GroupLayer copy;
        std::string error;
        ASSERT_TRUE(ReadLayerLegacy(copy, text, version, &error)) << error;
        EXPECT_STREQ(copy.Name(), "outer");
        EXPECT_TRUE(copy.fExpanded);
        EXPECT_TRUE(copy.fDepthSort);
        EXPECT_TRUE(copy.fUseBakedPhysics);
        EXPECT_EQ(copy.fGroupMask, GroupLayer::GROUP_MASK_HIDE_ALL);
        EXPECT_FLOAT_EQ(copy.fGravity.x, 1.5f);
        EXPECT_FLOAT_EQ(copy.fGravity.y, -3.25f);
        EXPECT_TRUE(copy.fEnablePhysics.GetValue(12));
        EXPECT_FLOAT_EQ(copy.fCameraZoom.GetValue(20), 2.0f);
        EXPECT_TRUE(copy.IsLayerOrderingEnabled());
        ASSERT_EQ(copy.CountLayers(), 2);
        EXPECT_STREQ(copy.Layer(0)->Name(), "picture");
        ASSERT_EQ(copy.Layer(1)->LayerType(), LT_GROUP);
        auto* inner = static_cast<GroupLayer*>(copy.Layer(1));
        ASSERT_EQ(inner->CountLayers(), 1);
        EXPECT_STREQ(inner->Layer(0)->Name(), "deep");
        // The animated order names the copy's own child again.
        EXPECT_EQ(std::string(copy.fLayerOrdering.GetValue(10)), std::string(inner->UUID()) + "|");
        // And the copy writes the same text.
        EXPECT_EQ(SaveLayerLegacy(copy, version), text);
    }
}

TEST(GroupLegacySave, WhatIsLeftOut)
{
    std::unique_ptr<GroupLayer> group = FullGroup();
    group->fCameraZoom.DeleteKey(20);
    group->EnableLayerOrdering(false);
    group->fShallowSnapshot = true;
    const std::string text = SaveLayerLegacy(*group, ZavoDoc::kLegacyVersion);
    EXPECT_EQ(text.find("camera_track"), std::string::npos);  // one key: no camera movement
    EXPECT_EQ(text.find("animated_layer_order"), std::string::npos);
    EXPECT_EQ(text.find("layer_type"), std::string::npos);  // a shallow snapshot holds no children
}

}  // namespace
