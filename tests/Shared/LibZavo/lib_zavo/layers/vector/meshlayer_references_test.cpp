/*
 * Checks what a MeshLayer takes over from another layer it references, within one document or from
 * a saved file. The tests link two layers with SetLayerRefInfo, change the source, call
 * UpdateReferencedLayer and compare the copy. Replacing a mismatched drawing needs an explicit
 * option, whereas shape order, styles and bone bindings arrive with default options. A separate
 * test covers RelinkLayerReferences, which resolves the width profile links that curves hold to
 * other layers.
 */
#include "meshlayer.h"

#include "grouplayer.h"
#include "m_style.h"
#include "meshlayertestsupport.h"
#include "pf_documentformat.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

namespace {

// Fills in both the UUID and the direct pointer, so the source must already have its final UUID
// and must outlive use of the reference.
ZavoLayerRef SameDocumentRef(ZavoLayer* source)
{
    ZavoLayerRef ref;
    ref.fSameDoc = true;
    ref.fLayerUUID = source->fUUID;
    ref.fSourceLayer = source;
    return ref;
}

}  // namespace

TEST(MeshLayerReferences, AMismatchedDrawingIsCopiedIn)
{
    ZavoDoc doc;
    auto* source = new MeshLayer;
    auto* copy = new MeshLayer;
    doc.AddLayer(source);
    doc.AddLayer(copy);
    AddTestSquare(source->fMesh);
    AddTestSquare(copy->fMesh);
    // Linked while both drawings are equal, so the reference starts up to date and the point added
    // next is what makes it outdated.
    copy->SetLayerRefInfo(SameDocumentRef(source));
    EXPECT_FALSE(copy->IsReferenceOutdated());
    AddTestPoint(source->fMesh, 3.0f, 3.0f);
    EXPECT_TRUE(copy->IsReferenceOutdated());

    // The flag is deliberately wrong in the source: if the copy ends up clean, the update set it
    // and did not merely carry it over.
    source->fMesh.fPoints[0]->fAnimPos.SetRefClean(false);
    copy->fMesh.fShapes[0]->fSelected = true;
    ZavoLayerRefSyncOptions options;
    options.fReplaceMismatchedVectors = true;
    copy->UpdateReferencedLayer(&options);
    // Four corners of the square plus the added point, so the whole drawing was replaced.
    EXPECT_EQ(copy->fMesh.CountPoints(), 5);
    EXPECT_FALSE(copy->IsReferenceOutdated());
    EXPECT_TRUE(copy->fMesh.fPoints[0]->fAnimPos.fRefClean);
    EXPECT_TRUE(copy->fMesh.fShapes[0]->fMyStyle.fFillCol.fRefClean);
}

TEST(MeshLayerReferences, OtherKindsAndMissingOptionsCopyNothing)
{
    ZavoDoc doc;
    auto* group = new GroupLayer;
    auto* layer = new MeshLayer;
    auto* source = new MeshLayer;
    doc.AddLayer(group);
    doc.AddLayer(source);
    group->AddLayer(layer);
    AddTestSquare(source->fMesh);
    ZavoLayerRefSyncOptions replace;
    replace.fReplaceMismatchedVectors = true;

    // A reference to a group is never outdated by the drawing test.
    layer->SetLayerRefInfo(SameDocumentRef(group));
    EXPECT_FALSE(layer->IsReferenceOutdated());
    // Referencing its own parent: false, and nothing copied.
    EXPECT_FALSE(layer->UpdateReferencedLayer(&replace));
    EXPECT_EQ(layer->fMesh.CountPoints(), 0);

    layer->SetLayerRefInfo(SameDocumentRef(source));
    // Default options leave the replacement of drawings off, so this call and the one with null
    // must both leave the layer empty.
    ZavoLayerRefSyncOptions keep;
    layer->UpdateReferencedLayer(nullptr);
    layer->UpdateReferencedLayer(&keep);
    EXPECT_EQ(layer->fMesh.CountPoints(), 0);
    layer->UpdateReferencedLayer(&replace);
    // The same reference copies all 4 points once the option is set, which shows that the options
    // held the earlier calls back, not a broken link.
    EXPECT_EQ(layer->fMesh.CountPoints(), 4);
}

TEST(MeshLayerReferences, ProfilesRelinkUnderTheRoot)
{
    ZavoDoc doc;
    auto* group = new GroupLayer;
    auto* profile = new MeshLayer;
    auto* layer = new MeshLayer;
    doc.AddLayer(group);
    group->AddLayer(profile);
    group->AddLayer(layer);
    AddTestSquare(profile->fMesh);
    AddTestSquare(layer->fMesh);
    AddTestSquare(layer->fMesh);
    M_Curve& inRange = *layer->fMesh.fCurves[0];
    M_Curve& beyond = *layer->fMesh.fCurves[1];
    inRange.SetProfileLayerUUID(profile->fUUID);
    inRange.SetProfileCurveID(0);
    beyond.SetProfileLayerUUID(profile->fUUID);
    // The profile layer has a single curve, so ID 0 exists and ID 4 does not. Relinking must keep
    // the first link and clear the second.
    beyond.SetProfileCurveID(4);

    // This layer is never added to the document, so relinking has to leave its stored UUID alone
    // instead of treating the profile as lost.
    MeshLayer outside;
    AddTestSquare(outside.fMesh);
    outside.fMesh.fCurves[0]->SetProfileLayerUUID(profile->fUUID);
    outside.fMesh.fCurves[0]->SetProfileCurveID(0);
    outside.RelinkLayerReferences(group);
    EXPECT_EQ(outside.fMesh.fCurves[0]->ProfileLayerUUID(), profile->fUUID);

    layer->RelinkLayerReferences(group);
    EXPECT_EQ(inRange.ProfileLayerUUID(), profile->fUUID);
    EXPECT_EQ(inRange.ProfileLayerID(), 1);  // group 0, then its first child
    EXPECT_TRUE(beyond.ProfileLayerUUID().IsEmpty());
}

TEST(MeshLayerReferences, UpdatesTakeTheShapeOrderAndInheritedStyles)
{
    ZavoDoc doc;
    auto* style = new M_Style(0);
    style->fName = "Skin";
    doc.AddStyle(style);
    auto* source = new MeshLayer;
    auto* copy = new MeshLayer;
    doc.AddLayer(source);
    doc.AddLayer(copy);
    // Built identically, the two layers get matching shape IDs, which is how a shape of the source
    // is found again in the copy. Two shapes are the fewest whose order can change.
    for (MeshLayer* layer : {source, copy}) {
        AddTestSquare(layer->fMesh);
        AddTestSquare(layer->fMesh);
    }
    copy->SetLayerRefInfo(SameDocumentRef(source));
    // The ID is taken before the raise, because index 0 belongs to the other shape afterwards.
    const int bottom = source->fMesh.Shape(0)->ShapeID();
    source->fMesh.SetAnimatedShapeOrder(true);
    source->fMesh.RaiseShape(0, true);
    source->fMesh.StoreShapeOrder();
    // The field holds the style's UUID despite its name. The style pointer is not set here, so the
    // check on fInheritedStyle at the end shows that the update resolves it.
    source->fMesh.ShapeByID(bottom)->fInheritedStyleName = style->fUUID;

    source->fTranslation.SetValue(5, PF_Vector3(1.0f, 0.0f, 0.0f));  // the source changed since
    ZavoLayerRefSyncOptions options;
    EXPECT_TRUE(copy->UpdateReferencedLayer(&options));
    EXPECT_TRUE(copy->fMesh.AnimatedShapeOrder());
    EXPECT_STREQ(copy->fMesh.fShapeOrder.GetValue(0), source->fMesh.fShapeOrder.GetValue(0));
    EXPECT_EQ(copy->fMesh.Shape(1)->ShapeID(), bottom);  // raised to the top, as in the source
    M_Shape* taken = copy->fMesh.ShapeByID(bottom);
    EXPECT_STREQ(taken->fInheritedStyleName.Buffer(), style->fUUID.Buffer());
    EXPECT_EQ(taken->fInheritedStyle, style);
}

TEST(MeshLayerReferences, ExternalUpdatesTakeStylesAndBoneBindings)
{
    // mkdtemp writes the unique name into this buffer, so it has to be a modifiable array and not
    // a pointer to a literal.
    char folder[] = "/tmp/zavo-meshref-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/source.zavoproj";
    {
        // The source document lives only inside this block, so the later update has to get
        // everything from the saved file.
        ZavoDoc sourceDoc;
        auto* shared = new M_Style(0);
        shared->fName = "Skin";
        shared->fUUID = "style-shared";
        shared->fFillCol.SetValue(0, rgb_color{200, 10, 10, 255});
        auto* extra = new M_Style(0);
        extra->fName = "Hair";
        sourceDoc.AddStyle(shared);
        sourceDoc.AddStyle(extra);
        auto* layer = new MeshLayer;
        layer->fUUID = "source-layer";
        AddTestSquare(layer->fMesh);
        for (int i = 0; i < layer->fMesh.CountPoints(); ++i)
            layer->fMesh.Point(i)->fParent = 3;
        sourceDoc.AddLayer(layer);
        ASSERT_EQ(sourceDoc.Save(path.c_str(), PF_DocumentFormat::TypeForExtension("zavoproj"), "", false, nullptr, 0,
                                 true, false),
                  0);
    }
    ZavoDoc doc;
    auto* local = new M_Style(0);
    local->fName = "Renamed skin";
    // Same UUID as the saved style but another name, so the two can be matched by UUID alone.
    local->fUUID = "style-shared";
    doc.AddStyle(local);
    auto* layer = new MeshLayer;
    AddTestSquare(layer->fMesh);
    doc.AddLayer(layer);
    ZavoLayerRef ref;
    ref.fDocPath = PF_Path(path.c_str());
    ref.fLayerUUID = "source-layer";
    layer->SetLayerRefInfo(ref);
    // Reset after SetLayerRefInfo so that the file counts as newer than the last update and is
    // read.
    layer->fLayerRef.fModDate = 0;
    ZavoLayerRefSyncOptions options;
    EXPECT_TRUE(layer->UpdateReferencedLayer(&options));

    // The shared style merges into the local one and "Hair" is added, making 2; a count of 3 would
    // mean the shared style had been duplicated.
    ASSERT_EQ(doc.CountStyles(), 2);
    EXPECT_EQ(doc.Style("style-shared"), local);
    EXPECT_STREQ(local->fName.Buffer(), "Renamed skin");  // the local name stays
    EXPECT_NEAR(local->fFillCol.GetValue(0).r, 200.0f / 255.0f, 1e-3f);
    EXPECT_NE(doc.Style("Hair"), nullptr);
    for (int i = 0; i < layer->fMesh.CountPoints(); ++i)
        EXPECT_EQ(layer->fMesh.Point(i)->fParent, 3);
    // The file goes first because rmdir removes only an empty folder.
    std::remove(path.c_str());
    rmdir(folder);
}
