/*
 * Checks layers that mirror another layer, either in the same document or in a document on disk. A
 * ZavoLayerRef names the source by UUID and path and carries the stamp or file date of the last
 * update; UpdateReferencedLayer compares that date with the source and copies when the source is
 * newer. Its result tells whether anything was updated, so false covers both a current reference
 * and a failed one. Setting the date to 0 is how the cases force an update. The later cases use
 * the silent setter, which looks at no file, and can therefore name paths that do not exist.
 */
#include "zavolayer.h"

#include "layertestsupport.h"
#include "grouplayer.h"
#include "meshlayer.h"
#include "pf_documentformat.h"
#include "zavodoc.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace {

// A fresh directory for one test, removed with its contents when the object goes out of scope,
// also when an ASSERT leaves the test early.
class TempFolder {
public:
    TempFolder()
    {
        // The pattern is a local array because mkdtemp writes the chosen name over the X
        // characters.
        char pattern[] = "/tmp/zavo-layer-XXXXXX";
        fPath = mkdtemp(pattern);
    }
    ~TempFolder() { std::system(("rm -rf '" + fPath + "'").c_str()); }
    std::string File(const std::string& name) const { return fPath + "/" + name; }
    const std::string& Path() const { return fPath; }

private:
    std::string fPath;
};

void Write(const std::string& path, const std::string& text)
{
    // The temporary stream is closed at the end of this statement, so the text is in the file
    // before a caller loads it.
    std::ofstream(path) << text;
}

// A legacy document of one vector layer, optionally referring to a layer of
// another document.
std::string LegacyDocument(const char* uuid, const char* name, const std::string& refPath, const char* refUUID)
{
    std::string text = "application/x-vnd.pf_zavodoc\nversion 56\nlayer_type 1\n{\n\tname \"" + std::string(name) +
                       "\"\n\tuuid \"" + uuid + "\"\n";
    // The reference lines appear only for a non-empty path. Their date of 0 makes any existing
    // source file count as newer.
    if (!refPath.empty())
        text += "\tlayer_ref_uuid \"" + std::string(refUUID) + "\"\n\tlayer_ref_path \"" + refPath +
                "\"\n\tlayer_ref_same_doc false\n\tlayer_ref_mod_date 0\n";
    return text + "}\n";
}

}  // namespace

TEST(ZavoLayerReferences, UpdatesReplaceCleanChannelsAndGiveEditedOnesOnlyActions)
{
    ZavoDoc doc;
    auto* source = new TestLayer;
    doc.AddLayer(source);
    source->fTranslation.SetValue(10, PF_Vector3(1.0f, 0.0f, 0.0f));
    std::unique_ptr<ZavoLayer> copy(source->DuplicateLayerByReference());
    ZavoLayer* mirror = copy.get();
    // The document takes ownership here; mirror was saved first because release() empties the
    // unique_ptr.
    doc.AddLayer(copy.release());
    ASSERT_TRUE(mirror->IsReferencedLayer());
    EXPECT_FALSE(mirror->IsReferenceExternal());
    EXPECT_TRUE(mirror->fRotationZ.fRefClean);
    ZavoLayerRefSyncOptions options;
    // The first update after duplicating reports a change, and the second finds the stamp current
    // and returns false.
    EXPECT_TRUE(mirror->UpdateReferencedLayer(&options));
    EXPECT_FALSE(mirror->UpdateReferencedLayer(&options));  // nothing changed since

    // A local edit on the mirror, then new keys and an action on the source.
    mirror->fRotationZ.SetValue(4, 2.0f);
    // Clearing the clean flag marks the channel as edited locally, which protects its own keys
    // from the next update.
    mirror->fRotationZ.SetRefClean(false);
    source->fTranslation.SetValue(20, PF_Vector3(5.0f, 0.0f, 0.0f));
    // The key at frame 1 goes into the action "jump". Back on the main timeline, the key at frame
    // 8 is an ordinary one, so the source's channel now holds one of each kind.
    source->ActivatePose("jump", true);
    source->fRotationZ.SetValue(1, 3.0f);
    source->ActivatePose(nullptr, false);
    source->fRotationZ.SetValue(8, 7.0f);
    // The update goes by the source's stamp, so the direct channel edits are announced before it
    // runs.
    source->MarkModified();

    EXPECT_TRUE(mirror->UpdateReferencedLayer(&options));
    EXPECT_VEC3(mirror->fTranslation.GetValue(20), 5.0f, 0.0f, 0.0f);
    EXPECT_TRUE(mirror->fTranslation.fRefClean);
    EXPECT_FLOAT_EQ(mirror->fRotationZ.GetValue(4), 2.0f);  // its own keys stay
    // The edited channel refuses the source's main key at frame 8 but gains the action, because an
    // action it lacks overwrites nothing local. FindAction gives a negative index when there is
    // none.
    EXPECT_FALSE(mirror->fRotationZ.HasKey(8));
    EXPECT_GE(mirror->fRotationZ.FindAction("jump"), 0);
    ASSERT_EQ(mirror->CountActions(), 1);
    EXPECT_STREQ(mirror->ActionName(0), "jump");
}

TEST(ZavoLayerReferences, ChainsEndAtTheFinalSourceAndAncestorsAreNotCopied)
{
    ZavoDoc doc;
    auto* first = new TestLayer;
    doc.AddLayer(first);
    std::unique_ptr<ZavoLayer> second(first->DuplicateLayerByReference());
    ZavoLayer* middle = second.get();
    doc.AddLayer(second.release());
    std::unique_ptr<ZavoLayer> third(middle->DuplicateLayerByReference());
    // Duplicating a mirror refers to the mirror's own source, so a chain never gets longer than
    // one step.
    EXPECT_STREQ(third->LayerRef().fLayerUUID.Buffer(), first->UUID());

    ZavoLayerRef ref;
    ref.fSameDoc = true;
    ref.fLayerUUID = middle->fUUID;
    ref.fSourceLayer = middle;
    auto* late = new TestLayer;
    doc.AddLayer(late);
    // The same shortening applies when the reference is set by hand: it names middle but ends at
    // first.
    late->SetLayerRefInfo(ref);
    EXPECT_EQ(late->LayerRef().fSourceLayer, first);

    auto* group = new GroupLayer;
    doc.AddLayer(group);
    auto* inside = new TestLayer;
    group->AddLayer(inside);
    ZavoLayerRef up;
    up.fSameDoc = true;
    up.fLayerUUID = group->fUUID;
    up.fSourceLayer = group;
    inside->SetLayerRefInfo(up);
    ZavoLayerRefSyncOptions options;
    // Copying the group into its own descendant would put another copy of the descendant inside
    // it, without end, so the update declines.
    EXPECT_FALSE(inside->UpdateReferencedLayer(&options));
}

// A stamp read from a file belongs to another run: the reference counts as
// current until its source changes in this one.
TEST(ZavoLayerReferences, SameDocumentStampsReadFromFilesCountAsCurrent)
{
    ZavoDoc doc;
    auto* source = new TestLayer;
    doc.AddLayer(source);
    auto* mirror = new TestLayer;
    doc.AddLayer(mirror);
    // The stamp 4000000000 lies far above what the counter reaches in this run. Compared as it
    // stands, it would make the source look older for good, and the later update would never
    // happen.
    ASSERT_TRUE(LoadLayerJSON(*mirror, std::string(R"({"layer_ref_uuid": ")") + source->UUID() +
                                           R"(", "layer_ref_same_doc": true, "layer_ref_mod_date": 4000000000})"));
    // Only a clean channel takes over the source's keys, and the assertion on frame 3 depends on
    // that.
    mirror->fAlpha.SetRefClean(true);  // as the file's channel says
    ZavoLayerRefSyncOptions options;
    EXPECT_FALSE(mirror->UpdateReferencedLayer(&options));
    source->fAlpha.SetValue(3, 0.5f);
    source->MarkModified();
    EXPECT_TRUE(mirror->UpdateReferencedLayer(&options));
    EXPECT_FLOAT_EQ(mirror->fAlpha.GetValue(3), 0.5f);
}

TEST(ZavoLayerReferences, ExternalSourcesMissingTheLayerBecomeBadReferences)
{
    TempFolder folder;
    const std::string sourcePath = folder.File("source.orva");
    Write(sourcePath, LegacyDocument("S-1", "Source", "", ""));
    MeshLayer layer;
    ZavoLayerRef ref;
    ref.fDocPath = PF_Path(sourcePath.c_str());
    ref.fLayerUUID = "S-1";
    layer.SetLayerRefInfo(ref);
    ZavoLayerRefSyncOptions options;
    // Without options no update is attempted.
    EXPECT_FALSE(layer.UpdateReferencedLayer(nullptr));
    // SetLayerRefInfo took the file's date when the reference was set, so the unchanged file has
    // nothing new to offer.
    EXPECT_FALSE(layer.UpdateReferencedLayer(&options));  // the file is no newer than the reference
    EXPECT_FALSE(layer.IsReferenceOutdated());

    ZavoLayerRef missing = ref;
    missing.fLayerUUID = "nobody";
    layer.SetLayerRefInfo(missing);
    // Date 0 makes the file look newer, so it is really opened and searched for the UUID.
    // Otherwise the update would end at the date check and the missing layer would go unnoticed.
    layer.fLayerRef.fModDate = 0;
    EXPECT_FALSE(layer.UpdateReferencedLayer(&options));
    // The path is replaced by a marker, so the reference stays recognisably broken and a further
    // update returns false too.
    EXPECT_STREQ(layer.LayerRef().fDocPath.Buffer(), "* bad ref *");
    EXPECT_FALSE(layer.UpdateReferencedLayer(&options));

    ZavoLayerRef gone = ref;
    gone.fDocPath = PF_Path(folder.File("gone.orva").c_str());
    layer.SetLayerRefInfo(gone);
    // A missing file counts as outdated although no update can succeed: the two answers are
    // independent.
    EXPECT_TRUE(layer.IsReferenceOutdated());
    EXPECT_FALSE(layer.UpdateReferencedLayer(&options));
}

TEST(ZavoLayerReferences, ExternalUpdatesCopyTheSourceLayer)
{
    TempFolder folder;
    const std::string sourcePath = folder.File("source.orva");
    Write(sourcePath, LegacyDocument("S-1", "Source", "", ""));
    MeshLayer layer;
    ZavoLayerRef ref;
    ref.fDocPath = PF_Path(sourcePath.c_str());
    ref.fLayerUUID = "S-1";
    layer.SetLayerRefInfo(ref);
    // The date taken from the file is reset, or the update would see the reference as current and
    // copy nothing.
    layer.fLayerRef.fModDate = 0;
    ZavoLayerRefSyncOptions options;
    EXPECT_TRUE(layer.UpdateReferencedLayer(&options));
    EXPECT_STREQ(layer.Name(), "Source");
    // The update stores the file's date again, which keeps the next one from repeating the work.
    EXPECT_GT(layer.LayerRef().fModDate, 0u);
}

// A project of one group holding vector layer `name` (UUID uuid-<name>) that
// refers to layer uuid-<other> of the project at otherPath.
void WriteReferringProject(const std::string& path, const char* name, const std::string& otherPath,
                           const char* other)
{
    ZavoDoc doc;
    auto* group = new GroupLayer;
    auto* layer = new MeshLayer;
    // Name and UUID are set as fields so that the other project can name this layer before either
    // file has been loaded.
    layer->fName = name;
    layer->fUUID = (std::string("uuid-") + name).c_str();
    group->AddLayer(layer);
    doc.AddLayer(group);
    ZavoLayerRef ref;
    ref.fDocPath = PF_Path(otherPath.c_str());
    ref.fLayerUUID = (std::string("uuid-") + other).c_str();
    // The silent setter is needed because the other project may not have been written yet. It also
    // leaves the date at 0, so loading the project triggers an update.
    layer->SetLayerRefInfoSilent(ref);
    // Save returns 0 on success. A failed ASSERT leaves only this helper, and the calling test
    // goes on.
    ASSERT_EQ(doc.Save(path.c_str(), PF_DocumentFormat::TypeForExtension("zavoproj"), "", false, nullptr, 0, true,
                       false),
              0);
}

// Two projects whose layers refer to each other: loading a updates its
// group's reference, which loads b, whose group's reference loads a again,
// whose reference would load b again, and so on until the stack runs out. The
// update that meets a document already being loaded on its thread ends with
// false; the updates around it complete, so the name goes round from a to b
// and back.
TEST(ZavoLayerReferences, DocumentsReferringToEachOtherStopLoading)
{
    TempFolder folder;
    const std::string a = folder.File("a.zavoproj");
    const std::string b = folder.File("b.zavoproj");
    WriteReferringProject(a, "A", b, "B");
    WriteReferringProject(b, "B", a, "A");
    ZavoDoc doc;
    ASSERT_TRUE(doc.Load(a.c_str(), false, false, nullptr));
    ASSERT_EQ(doc.CountLayers(), 1);
    const ZavoLayer* layer = static_cast<GroupLayer*>(doc.Layer(0))->Layer(0);
    EXPECT_STREQ(layer->Name(), "A");
    // The saved date was 0, so a later one shows that the outer update completed and was not the
    // one cut short.
    EXPECT_GT(layer->LayerRef().fModDate, 0u);
}

namespace {

// Adds a named layer to the group, which owns it, and returns it for further setup. The name is
// written to the field directly because SetName would strip the quotes that the unique-name cases
// rely on.
TestLayer* Child(GroupLayer* group, const char* name)
{
    auto* layer = new TestLayer;
    layer->fName = name;
    group->AddLayer(layer);
    return layer;
}

// Builds a reference to another document with a chosen date; no source layer is set and no file is
// touched.
ZavoLayerRef External(const char* path, const char* uuid, uint32_t date)
{
    ZavoLayerRef ref;
    ref.fDocPath = PF_Path(path);
    ref.fLayerUUID = uuid;
    ref.fModDate = date;
    return ref;
}

}  // namespace

TEST(ZavoLayerReferenceRecord, SilentSetAndGetCopyEveryField)
{
    TestLayer layer;
    ZavoLayerRef out;
    // A layer without a reference gives a null source and an empty record.
    EXPECT_EQ(layer.GetLayerRefInfo(out), nullptr);
    EXPECT_TRUE(out.fLayerUUID.IsEmpty());
    EXPECT_TRUE(out.fDocPath.IsEmpty());
    EXPECT_EQ(out.fModDate, 0u);

    TestLayer source;
    ZavoLayerRef ref = External("/nowhere/source.zavo", "U1", 1234);
    ref.fSourceLayer = &source;
    // The path does not exist, so the date 1234 can only survive if it is copied without looking
    // at the file.
    layer.SetLayerRefInfoSilent(ref);
    EXPECT_EQ(layer.GetLayerRefInfo(out), &source);
    EXPECT_STREQ(out.fDocPath.Buffer(), "/nowhere/source.zavo");
    EXPECT_EQ(out.fModDate, 1234u);  // no file was examined
    EXPECT_TRUE(layer.IsReferenceExternal());
    layer.MarkReferenceOutdated();
    // Outdated is expressed as date 0, which makes any real file date newer.
    EXPECT_EQ(layer.LayerRef().fModDate, 0u);
}

TEST(ZavoLayerReferenceRecord, NewPathReachesNestedExternalReferencesOnly)
{
    GroupLayer top;
    TestLayer* external = Child(&top, "external");
    external->SetLayerRefInfoSilent(External("/old.zavo", "E", 50));
    TestLayer* sameDoc = Child(&top, "same");
    ZavoLayerRef same = External("", "S", 60);
    same.fSameDoc = true;
    sameDoc->SetLayerRefInfoSilent(same);
    auto* referencedGroup = new GroupLayer;
    top.AddLayer(referencedGroup);
    referencedGroup->SetLayerRefInfoSilent(External("/old.zavo", "G", 70));
    TestLayer* nested = Child(referencedGroup, "nested");
    nested->SetLayerRefInfoSilent(External("/old.zavo", "N", 80));
    auto* plainGroup = new GroupLayer;
    top.AddLayer(plainGroup);
    TestLayer* hidden = Child(plainGroup, "hidden");
    hidden->SetLayerRefInfoSilent(External("/old.zavo", "H", 90));

    // The new path goes to children with an external reference, and the walk descends into a group
    // only if that group is itself such a reference. So nested is reached through referencedGroup,
    // while hidden keeps its old path under plainGroup. Moved references get date 0, so they are
    // updated from the new file.
    top.MarkFullGroupWithReferencedPath("/new.zavo");
    // The casts give the list one element type; the three pointers differ in class and could not
    // be deduced otherwise.
    for (const ZavoLayer* moved : {static_cast<ZavoLayer*>(external), static_cast<ZavoLayer*>(referencedGroup),
                                   static_cast<ZavoLayer*>(nested)}) {
        SCOPED_TRACE(moved->Name());
        EXPECT_STREQ(moved->LayerRef().fDocPath.Buffer(), "/new.zavo");
        EXPECT_EQ(moved->LayerRef().fModDate, 0u);
    }
    EXPECT_EQ(sameDoc->LayerRef().fModDate, 60u);
    EXPECT_STREQ(hidden->LayerRef().fDocPath.Buffer(), "/old.zavo");
    EXPECT_EQ(hidden->LayerRef().fModDate, 90u);

    TestLayer leaf;
    leaf.SetLayerRefInfoSilent(External("/old.zavo", "L", 5));
    // On a layer that is no group the call changes nothing, not even the layer's own reference.
    leaf.MarkFullGroupWithReferencedPath("/new.zavo");
    EXPECT_STREQ(leaf.LayerRef().fDocPath.Buffer(), "/old.zavo");
}

TEST(ZavoLayerReferenceRecord, BreakingClearsEveryDepthAndKeepsDates)
{
    GroupLayer top;
    top.SetLayerRefInfoSilent(External("/a.zavo", "T", 1));
    auto* inner = new GroupLayer;
    top.AddLayer(inner);
    TestLayer* leaf = Child(inner, "leaf");
    leaf->SetLayerRefInfoSilent(External("/a.zavo", "L", 2));
    // Breaking goes through inner, which has no reference of its own, down to the leaf; the path
    // change above stops at such a group. UUID, path and source are cleared, while the dates 1 and
    // 2 remain.
    top.BreakLayerReference();
    for (const ZavoLayer* layer : {static_cast<ZavoLayer*>(&top), static_cast<ZavoLayer*>(leaf)}) {
        EXPECT_FALSE(layer->IsReferencedLayer());
        EXPECT_TRUE(layer->LayerRef().fDocPath.IsEmpty());
        EXPECT_EQ(layer->LayerRef().fSourceLayer, nullptr);
    }
    EXPECT_EQ(top.LayerRef().fModDate, 1u);
    EXPECT_EQ(leaf->LayerRef().fModDate, 2u);
}

// On a collision a trailing number is cut off and counting starts at 2, so "Arm 7" becomes "Arm
// 2", not "Arm 8", and "Arm" beside "Arm 2" and "Arm 3" becomes "Arm 4". Letters after the digits
// are ignored ("Arm 7b"), but a last word that reads as 0 or as no number stays in the name: "Arm
// 0 2". Quotes vanish only when the layer is really renamed.
TEST(ZavoLayerReferenceRecord, NamesAreMadeUniqueAmongSiblings)
{
    const struct {
        const char* name;
        std::vector<const char*> siblings;
        const char* expected;
    } cases[] = {
        {"Arm", {"Arm"}, "Arm 2"},
        {"Arm", {"Arm", "Arm 2", "Arm 3"}, "Arm 4"},
        {"Arm 7", {"Arm 7"}, "Arm 2"},
        {"Arm 7b", {"Arm 7b"}, "Arm 2"},
        {"Arm 0", {"Arm 0"}, "Arm 0 2"},
        {"Arm x", {"Arm x"}, "Arm x 2"},
        {"Say \"hi\"", {"Say \"hi\""}, "Say hi 2"},
        {"Say \"hi\"", {"Other"}, "Say \"hi\""},
        {"Arm 7", {"Leg"}, "Arm 7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GroupLayer group;
        for (const char* sibling : c.siblings)
            Child(&group, sibling);
        // The layer joins after its siblings, so it is the one that must give way; the search must
        // not count the layer itself as a collision.
        TestLayer* layer = Child(&group, c.name);
        layer->MakeNameUniqueInGroup();
        EXPECT_STREQ(layer->Name(), c.expected);
    }
    TestLayer orphan;
    orphan.fName = "Arm";
    // Without a parent there are no siblings to collide with, and the name stays.
    orphan.MakeNameUniqueInGroup();
    EXPECT_STREQ(orphan.Name(), "Arm");
}
