/*
 * Exercises ZavoRenderDocument, the interface through which a render reads and changes its
 * document. The tests cover showing a layer comp, making a copy for rendering, and saving when the
 * file cannot grow. Each builds its own frame document, but they share the instance that Get()
 * returns.
 */
#include "zavorenderdocument.h"

#include "../document/filesizelimit.h"
#include "layercomp.h"
#include "rendertestsupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

// The default answers come from the document itself.
TEST(ZavoRenderDocument, LayerCompsShowExactlyTheirLayers)
{
    auto doc = MakeFrameDocument(40, 20, 3);
    // Out of alphabetical order, so the comp's "A" and "C" must be found by UUID: they are layers
    // 1 and 2, and layer 0 is hidden.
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
    // An index past the last comp gives an empty name.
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
    // The source stands at frame 7 while its copy starts at 0, so a render has to bring the copy
    // forward itself.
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

// A save that fails on a full disk tells the system's reason, for the
// compressed, the project and the legacy files alike.
TEST(ZavoRenderDocument, AFailedSaveGivesTheSystemsReason)
{
    auto doc = MakeFrameDocument(40, 20, 2);
    ScratchFolder folder;
    const struct {
        const char* name;
        int type;
        int version;
    } kCases[] = {{"walk.zavo", 1, 1040}, {"walk.zavoproj", 3, 1040}, {"walk.orva", 20, 56}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        PF_String reason;
        bool saved = true;
        {
            // The limit lasts only for this block, so the checks and their output run without it.
            // The write then fails with EFBIG, whose text the reason must contain.
            const FileSizeLimit limit(64);
            saved = ZavoRenderDocument::Get().Save(doc.get(), (folder / c.name).c_str(), c.type, "test", c.version,
                                                   false, &reason);
        }
        EXPECT_FALSE(saved);
        EXPECT_NE(std::string(reason.Buffer()).find(std::strerror(EFBIG)), std::string::npos) << reason.Buffer();
    }
}
