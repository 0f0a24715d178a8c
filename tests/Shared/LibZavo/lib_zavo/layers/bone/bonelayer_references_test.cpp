/*
 * Changes a source layer or its mirror, runs UpdateReferencedLayer with chosen options and checks
 * what the mirror takes over. ReferencedGroup and ReferencedBones each put a source and a mirror
 * made by DuplicateLayerByReference into one document. The links are UUIDs: a mirrored child
 * stores its source's UUID, and the checks compare those rather than names. The options name the
 * kinds of change to carry out, and a test that sets none expects the bones to stay as they are.
 * The tests also cover sources that enclose the mirror, lie inside a copied group or come from
 * another saved project.
 */
#include "bonelayer.h"

#include "imagelayer.h"
#include "layertestsupport.h"
#include "meshlayer.h"
#include "pf_documentformat.h"
#include "switchlayer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace {

// Returns a new layer that the caller has to hand to a parent.
TestLayer* Named(const char* name)
{
    auto* layer = new TestLayer;
    layer->fName = name;
    return layer;
}

// A source group of three leaves in a document, and a reference to it.
struct ReferencedGroup {
    ReferencedGroup()
    {
        // The children go in before the duplicate is made, so the mirror begins with a reference
        // to each of them and is up to date.
        source = new GroupLayer;
        source->fName = "source";
        for (const char* name : {"a", "b", "c"})
            source->AddLayer(Named(name));
        doc.AddLayer(source);
        mirror = static_cast<GroupLayer*>(source->DuplicateLayerByReference());
        doc.AddLayer(mirror);
    }
    ZavoDoc doc;
    GroupLayer* source;
    GroupLayer* mirror;
};

TEST(GroupReferences, MissingChildrenAreAddedBackAtTheSourcesIndex)
{
    ReferencedGroup g;
    ASSERT_TRUE(g.mirror->IsReferencedLayer());
    ASSERT_EQ(g.mirror->CountLayers(), 3);
    EXPECT_FALSE(g.mirror->IsReferenceOutdated());
    // RemoveLayer hands the child back to the caller, which is why it is deleted here.
    delete g.mirror->RemoveLayer(1);
    EXPECT_TRUE(g.mirror->IsReferenceOutdated());
    ZavoLayerRefSyncOptions options;
    options.fAddNewLayers = true;
    (void)g.mirror->UpdateReferencedLayer(&options);
    ASSERT_EQ(g.mirror->CountLayers(), 3);
    // The new child has to stand at index 1 between the other two, not at the end, and to point at
    // the source's child of that index.
    EXPECT_STREQ(g.mirror->Layer(1)->fLayerRef.fLayerUUID.Buffer(), g.source->Layer(1)->fUUID.Buffer());
    EXPECT_TRUE(g.mirror->Layer(1)->fLayerRef.fSameDoc);
    EXPECT_FALSE(g.mirror->IsReferenceOutdated());
}

// A drawing brought back into a frame-by-frame switch starts blank; any other
// group gets the source child's drawing with it.
TEST(GroupReferences, ANewDrawingOfAFrameByFrameSwitchStartsBlank)
{
    for (bool frameByFrame : {false, true}) {
        SCOPED_TRACE(frameByFrame);
        ZavoDoc doc;
        auto* source = static_cast<SwitchLayer*>(SwitchLayer::newSwitchLayer());
        auto* drawing = new MeshLayer;
        PF_Vector2 at(0.5f, 0.5f);
        drawing->fMesh.AddPoint(at, -1, 0);
        source->AddLayer(drawing);
        doc.AddLayer(source);
        auto* mirror = static_cast<SwitchLayer*>(source->DuplicateLayerByReference());
        mirror->SetFBFLayer(frameByFrame);
        doc.AddLayer(mirror);
        // The mirror came with its own copy of the drawing. It is removed so that the update has
        // to create the child again, now under the frame-by-frame setting.
        delete mirror->RemoveLayer(0);
        ZavoLayerRefSyncOptions options;
        options.fAddNewLayers = true;
        (void)mirror->UpdateReferencedLayer(&options);
        ASSERT_EQ(mirror->CountLayers(), 1);
        ASSERT_EQ(mirror->Layer(0)->LayerType(), LT_VECTOR);
        const int points = drawing->fMesh.CountPoints();
        // A source without points would make both outcomes 0 and the next check could not tell
        // them apart.
        ASSERT_GT(points, 0);
        EXPECT_EQ(static_cast<MeshLayer*>(mirror->Layer(0))->fMesh.CountPoints(), frameByFrame ? 0 : points);
        EXPECT_STREQ(mirror->Layer(0)->fLayerRef.fLayerUUID.Buffer(), drawing->fUUID.Buffer());
    }
}

TEST(GroupReferences, ChildrenWhoseSourcesAreGoneAreRemoved)
{
    ReferencedGroup g;
    g.mirror->AddLayer(Named("own"));  // no reference: stays
    delete g.source->RemoveLayer(2);
    ZavoLayerRefSyncOptions options;
    options.fRemoveMissingLayers = true;
    (void)g.mirror->UpdateReferencedLayer(&options);
    // The mirror had a, b, c and own. The source of c is gone, so c goes, and own moves from index
    // 3 to 2.
    ASSERT_EQ(g.mirror->CountLayers(), 3);
    EXPECT_STREQ(g.mirror->Layer(2)->fName.Buffer(), "own");
}

TEST(GroupReferences, ASourceThatIsAnAncestorChangesNothing)
{
    ZavoDoc doc;
    auto* outer = new GroupLayer;
    doc.AddLayer(outer);
    auto* inner = new GroupLayer;
    outer->AddLayer(inner);
    ZavoLayerRef ref;
    ref.fSameDoc = true;
    ref.fLayerUUID = outer->fUUID;
    // The inner group now refers to the group it lies in. Adding the source's children would put a
    // copy of inner into itself, so the update has to refuse and report false.
    inner->SetLayerRefInfo(ref);
    ZavoLayerRefSyncOptions options;
    options.fAddNewLayers = true;
    EXPECT_FALSE(inner->UpdateReferencedLayer(&options));
    EXPECT_EQ(inner->CountLayers(), 0);
}

TEST(GroupReferences, DuplicatedGroupsReferToTheirOwnCopies)
{
    ZavoDoc doc;
    auto* group = new GroupLayer;
    doc.AddLayer(group);
    TestLayer* a = Named("a");
    group->AddLayer(a);
    auto* outside = Named("outside");
    doc.AddLayer(outside);
    group->AddLayer(a->DuplicateLayerByReference());
    group->AddLayer(outside->DuplicateLayerByReference());
    // The copy is not added to a document, so the test owns it.
    std::unique_ptr<ZavoLayer> copy(group->DuplicateLayer());
    auto* g2 = static_cast<GroupLayer*>(copy.get());
    ASSERT_EQ(g2->CountLayers(), 3);
    EXPECT_STRNE(g2->Layer(0)->fUUID.Buffer(), a->fUUID.Buffer());
    // Inside the copied group, the reference to the first child follows to that child's copy,
    // which has a new UUID. The reference to the layer outside keeps its target, since that layer
    // was not copied.
    EXPECT_STREQ(g2->Layer(1)->fLayerRef.fLayerUUID.Buffer(), g2->Layer(0)->fUUID.Buffer());
    EXPECT_STREQ(g2->Layer(2)->fLayerRef.fLayerUUID.Buffer(), outside->fUUID.Buffer());
}

// The source project is a saved project (not a legacy text file), and its
// picture lies in a folder of the user's path sources: the group brought in
// finds it there, as the project itself does when opened.
TEST(GroupReferences, AGroupOfAnotherProjectBringsItsPicturesFromThePathSources)
{
    const std::string folder = testing::TempDir() + "group-ref-media";
    const std::string art = folder + "/art";
    // The folders have to exist before the file is written, as ofstream does not create them. The
    // quotes keep a temporary path with spaces in one piece.
    ASSERT_EQ(std::system(("mkdir -p '" + art + "'").c_str()), 0);
    const std::string picture = art + "/pic.png";
    // The stream is a temporary, closed at the end of this statement. Its text is no picture, so
    // the test rests on the path being found and not on the image being decoded.
    std::ofstream(picture) << "not read here";
    const std::string project = folder + "/source.zavoproj";
    {
        // The block ends the source document's life before the mirror is updated, so the group can
        // come from the saved file alone.
        ZavoDoc sourceDoc;
        sourceDoc.fPathSources.addSource(art.c_str(), ZavoDocPathResolver::kCustom, "Art");
        auto* group = new GroupLayer;
        // A fixed UUID lets the reference name the group after the source document is gone.
        group->fUUID = "source-group";
        auto* image = new ImageLayer;
        image->SetSourceImage(picture.c_str());
        group->AddLayer(image);
        sourceDoc.AddLayer(group);
        ASSERT_EQ(sourceDoc.Save(project.c_str(), PF_DocumentFormat::TypeForExtension("zavoproj"), "", false,
                                 nullptr, 0, true, false),
                  0);
    }
    ZavoDoc doc;
    // The receiving document needs the same folder among its path sources, as the picture is
    // looked for there.
    doc.fPathSources.addSource(art.c_str(), ZavoDocPathResolver::kCustom, "Art");
    auto* mirror = new GroupLayer;
    doc.AddLayer(mirror);
    ZavoLayerRef ref;
    ref.fDocPath = PF_Path(project.c_str());
    ref.fLayerUUID = "source-group";
    mirror->SetLayerRefInfoSilent(ref);
    ZavoLayerRefSyncOptions options;
    options.fAddNewLayers = true;
    (void)mirror->UpdateReferencedLayer(&options);
    ASSERT_EQ(mirror->CountLayers(), 1);
    ASSERT_EQ(mirror->Layer(0)->LayerType(), LT_IMAGE);
    EXPECT_STREQ(static_cast<ImageLayer*>(mirror->Layer(0))->SourceImage().Buffer(), picture.c_str());
}

// A source bone layer of four bones and a reference to it.
struct ReferencedBones {
    ReferencedBones()
    {
        source = new BoneLayer;
        for (const char* name : {"hip", "knee", "ankle", "toe"})
            AddTestBone(source->fSkeleton, name, -1)->fLength = 0.5f;
        // Keyed before the duplicate is made, so the mirror's knee starts with the same value at
        // frame 10.
        source->fSkeleton.Bone(1)->fAnimAngle.SetValue(10, 1.0f);
        doc.AddLayer(source);
        mirror = static_cast<BoneLayer*>(source->DuplicateLayerByReference());
        doc.AddLayer(mirror);
    }
    ZavoDoc doc;
    BoneLayer* source;
    BoneLayer* mirror;
};

TEST(BoneReferences, AMismatchedSkeletonIsReplacedKeepingLocalAnimationByName)
{
    ReferencedBones r;
    ASSERT_EQ(r.mirror->fSkeleton.CountBones(), 4);
    // Three bones against the source's four is the mismatch that the replacement looks for.
    r.mirror->fSkeleton.DeleteBone(3);
    EXPECT_TRUE(r.mirror->IsReferenceOutdated());
    M_Bone* knee = r.mirror->fSkeleton.Bone(1);
    knee->fAnimAngle.SetValue(5, 2.0f);  // edited here
    // Marks the channel as edited in the mirror, which makes it differ from the source on purpose
    // and keeps its keys through the replacement.
    knee->fAnimAngle.SetRefClean(false);
    r.source->fSkeleton.Bone(1)->fAnimAngle.SetValue(10, 3.0f);  // the source animates on
    r.source->fSkeleton.fBindingMode = M_Skeleton::kRegionBinding;
    r.source->fGrandpaBone = false;

    ZavoLayerRefSyncOptions none;
    (void)r.mirror->UpdateReferencedLayer(&none);
    EXPECT_EQ(r.mirror->fSkeleton.CountBones(), 3);

    ZavoLayerRefSyncOptions options;
    options.fReplaceMismatchedBones = true;
    (void)r.mirror->UpdateReferencedLayer(&options);
    ASSERT_EQ(r.mirror->fSkeleton.CountBones(), 4);
    // Looked up again because the skeleton has been replaced, so the pointer taken before the
    // update may no longer name a bone.
    M_Bone* newKnee = r.mirror->fSkeleton.Bone(1);
    EXPECT_FLOAT_EQ(newKnee->fAnimAngle.GetValue(5), 2.0f);
    // The whole edited channel is kept, not just the key at 5: frame 10 stays at 1 although the
    // source now has 3 there.
    EXPECT_FLOAT_EQ(newKnee->fAnimAngle.GetValue(10), 1.0f);
    EXPECT_TRUE(r.mirror->fSkeleton.Bone(3)->fAnimAngle.fRefClean);
    EXPECT_EQ(r.mirror->fSkeleton.fBindingMode, M_Skeleton::kRegionBinding);
    EXPECT_FALSE(r.mirror->fGrandpaBone);
    EXPECT_FALSE(r.mirror->IsReferenceOutdated());
}

TEST(BoneReferences, EqualBoneCountsOnlyFollowTheSettings)
{
    ReferencedBones r;
    r.mirror->fSkeleton.Bone(0)->SetName("renamed");
    r.source->fSkeleton.fBindingMode = M_Skeleton::kRegionBinding;
    ZavoLayerRefSyncOptions options;
    options.fReplaceMismatchedBones = true;
    (void)r.mirror->UpdateReferencedLayer(&options);
    // Four bones match four, so the skeleton is not replaced even with the option set, and the new
    // name stays. The binding mode is copied all the same.
    EXPECT_STREQ(r.mirror->fSkeleton.Bone(0)->Name().Buffer(), "renamed");
    EXPECT_EQ(r.mirror->fSkeleton.fBindingMode, M_Skeleton::kRegionBinding);
}

}  // namespace
