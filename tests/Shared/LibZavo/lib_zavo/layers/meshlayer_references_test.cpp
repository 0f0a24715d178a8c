/*
 * Checks how a mesh layer follows a source layer of the same document and how curve profile links
 * are resolved again. Layers are handed to a ZavoDoc or a group as raw pointers, then a reference
 * or profile UUID is set, and the update or relink call is judged by point counts, clean flags and
 * the UUIDs left behind. Copying a drawing needs both a mismatch and the replace option.
 */
#include "meshlayer.h"

#include "grouplayer.h"
#include "meshlayertestsupport.h"

#include <gtest/gtest.h>

namespace {

// The reference carries the UUID and the raw pointer, so the source has to outlive its use.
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
    copy->SetLayerRefInfo(SameDocumentRef(source));
    EXPECT_FALSE(copy->IsReferenceOutdated());
    // The source now has 5 points against the copy's 4, which is the mismatch that makes the
    // reference outdated.
    AddTestPoint(source->fMesh, 3.0f, 3.0f);
    EXPECT_TRUE(copy->IsReferenceOutdated());

    // Dirties the source and selects a shape in the copy before the update, so the clean flags
    // checked below can't simply be carried over from the source's point.
    source->fMesh.fPoints[0]->fAnimPos.SetRefClean(false);
    copy->fMesh.fShapes[0]->fSelected = true;
    ZavoLayerRefSyncOptions options;
    options.fReplaceMismatchedVectors = true;
    copy->UpdateReferencedLayer(&options);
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
    ZavoLayerRefSyncOptions keep;
    // Null options and default options must both leave the 4-point source uncopied; replacing a
    // drawing has to be asked for.
    layer->UpdateReferencedLayer(nullptr);
    layer->UpdateReferencedLayer(&keep);
    EXPECT_EQ(layer->fMesh.CountPoints(), 0);
    layer->UpdateReferencedLayer(&replace);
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
    // The profile layer has one square, so curve 0 is its only valid index and 4 lies past the
    // end.
    beyond.SetProfileCurveID(4);

    // This layer is not under the group, yet its link must survive because the profile itself is
    // found there.
    MeshLayer outside;
    AddTestSquare(outside.fMesh);
    outside.fMesh.fCurves[0]->SetProfileLayerUUID(profile->fUUID);
    outside.fMesh.fCurves[0]->SetProfileCurveID(0);
    outside.RelinkLayerReferences(group);
    EXPECT_EQ(outside.fMesh.fCurves[0]->ProfileLayerUUID(), profile->fUUID);

    layer->RelinkLayerReferences(group);
    EXPECT_EQ(inRange.ProfileLayerUUID(), profile->fUUID);
    EXPECT_EQ(inRange.ProfileLayerID(), 1);  // group 0, then its first child
    // An index past the end drops the whole link, UUID included, instead of being clamped to curve
    // 0.
    EXPECT_TRUE(beyond.ProfileLayerUUID().IsEmpty());
}
