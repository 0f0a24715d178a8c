#include "zavorenderdocument.h"

#include "layercomp.h"
#include "rendertestsupport.h"

#include <gtest/gtest.h>

// The default answers come from the document itself.
TEST(ZavoRenderDocument, LayerCompsShowExactlyTheirLayers)
{
    auto doc = MakeFrameDocument(40, 20, 3);
    const char* uuids[] = {"B", "A", "C"};
    for (int i = 0; i < 3; ++i)
        doc->Layer(i)->fUUID = uuids[i];
    auto* comp = new LayerComp;
    comp->fName = "Close Up";
    comp->fLayerUUIDs = {"A", "C"};
    doc->AddLayerComp(comp);
    ZavoRenderDocument& documents = ZavoRenderDocument::Get();
    ASSERT_EQ(documents.CountLayerComps(doc.get()), 1);
    EXPECT_STREQ(documents.LayerCompName(doc.get(), 0).Buffer(), "Close Up");
    EXPECT_TRUE(documents.LayerCompName(doc.get(), 1).IsEmpty());
    documents.ApplyLayerComp(doc.get(), 0);
    EXPECT_FALSE(doc->Layer(0)->fVisible);
    EXPECT_TRUE(doc->Layer(1)->fVisible);
    EXPECT_TRUE(doc->Layer(2)->fVisible);
    EXPECT_FALSE(documents.IsFullyVisible(doc.get(), doc->Layer(0)));
}

TEST(ZavoRenderDocument, RenderCopiesAreIndependentOfTheirDocument)
{
    auto doc = MakeFrameDocument(40, 20, 2);
    doc->SetCurFrame(7, false, kMuteHonoured);
    ZavoRenderDocument& documents = ZavoRenderDocument::Get();
    std::unique_ptr<ZavoDoc> copy = documents.RenderCopy(doc.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->CountLayers(), 2);
    EXPECT_EQ(documents.FrameWidth(copy.get()), 40);
    EXPECT_EQ(documents.CurrentFrame(copy.get()), 0);
    EXPECT_NE(copy->Layer(0), doc->Layer(0));
    documents.SetCurFrame(copy.get(), 3, true);
    EXPECT_EQ(doc->CurrentFrame(), 7);
    documents.SetFrameSize(copy.get(), 10, 5);
    EXPECT_EQ(documents.FrameWidth(doc.get()), 40);
}
