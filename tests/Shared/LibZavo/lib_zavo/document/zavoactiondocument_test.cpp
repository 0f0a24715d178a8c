/*
 * Drives action files from both ends: short JSON texts written to the temporary folder are loaded,
 * and a document's selected layer is saved and read back. What load puts into the action's layer
 * is then copied onto a target layer, where the tests check which frame, value and bone the keys
 * land on. The reference tests work on the document instead, which lists action files by name and
 * rebuilds a layer's action from such a file. Errors come back through a raw pointer that the
 * tests take ownership of. The bone tests share a fixture that must load its file before it can
 * fill the source skeleton.
 */
#include "zavoactiondocument.h"

#include "zavodoc.h"

#include "layertestsupport.h"
#include "meshlayer.h"
#include "pf_error.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// The suite also runs under another locale at the same time: names of our own.
std::string WriteFile(const std::string& name, const std::string& text)
{
    // The process id keeps two runs at the same time from overwriting each other's files. Within
    // one run a repeated name gives the same path, so the old text is replaced.
    const std::string path = testing::TempDir() + std::to_string(getpid()) + "_" + name;
    // The stream is a temporary, closed at the end of this statement, so the whole text is on file
    // before a caller opens the path.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

}  // namespace

// Types 99 and 0 must both load as a vector layer, while version 2 is refused with its own domain
// and code. Text that breaks off or is no JSON comes back as the reader's error.
TEST(ZavoActionDocument, LoadResults)
{
    const struct {
        const char* text;
        int code;  // 0: loads
        const char* domain;
    } kCases[] = {
        {R"({"version":1,"action":"wave","type":99})", 0, ""},
        {R"({"version":1,"action":"wave","type":0,"camera_zoom":{}})", 0, ""},
        {R"({"version":2,"action":"wave","type":1})", -19, "ActionDocumentErrorDomain"},
        {R"({"version":1,"action":"wave","type":1)", 0, "ZavoDocReaderError"},
        {R"(not json)", 0, "ZavoDocReaderError"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        const std::string path = WriteFile("action.zavoaction", c.text);
        ZavoActionDocument action;
        PF_Error* raw = nullptr;
        const bool loaded = action.load(path.c_str(), &raw);
        // Ownership is taken before the first ASSERT, which leaves the function at once when it
        // fails and would otherwise leak the error.
        std::unique_ptr<PF_Error> error(raw);
        // The empty domain, not the code, marks a row that must load.
        if (*c.domain == '\0') {
            ASSERT_TRUE(loaded);
            ASSERT_NE(action.Layer(), nullptr);
            EXPECT_EQ(action.Layer()->LayerType(), LT_VECTOR);
            EXPECT_EQ(action.ActionName(), "wave");
            EXPECT_EQ(action.Layer()->fCurrentAction, "wave");
            EXPECT_GT(action.FileTime(), 0.0);
        } else {
            ASSERT_FALSE(loaded);
            ASSERT_NE(error, nullptr);
            EXPECT_STREQ(error->Domain(), c.domain);
            // A code of 0 beside a domain means that only the domain is compared, as in the two
            // rows with unreadable text.
            if (c.code != 0) {
                EXPECT_EQ(error->Code(), c.code);
            }
        }
        std::remove(path.c_str());
    }
}

// The text here is valid JSON, but its version is the string "1" instead of a number. That leaves
// load as an exception, unlike the bad texts above, which make it return false.
TEST(ZavoActionDocument, WrongKindsThrowTheReadersException)
{
    const std::string path = WriteFile("kinds.zavoaction", R"({"version":"1","type":1})");
    ZavoActionDocument action;
    EXPECT_THROW((void)action.load(path.c_str(), nullptr), PF_DocumentReader::TypeMismatch);
    std::remove(path.c_str());
}

TEST(ZavoActionDocument, CopiesKeysAbsolutelyAndRelatively)
{
    const std::string path = WriteFile("copy.zavoaction", R"({"version":1,"action":"wave","type":1})");
    // Absolute copying takes the source's value: 5 at frame 12. Relative copying adds the source's
    // change since frame 0 to the target's value: 7 + (5 - 2) = 10, and for the x translation 10 +
    // 1 = 11 at frame 24.
    for (bool relative : {false, true}) {
        SCOPED_TRACE(relative ? "relative" : "absolute");
        ZavoActionDocument action;
        ASSERT_TRUE(action.load(path.c_str(), nullptr));
        ZavoLayer* source = action.Layer();
        source->fRotationZ.SetValue(0, 2.0f);
        source->fRotationZ.SetValue(12, 5.0f);
        source->fTranslation.SetValue(24, PF_Vector3(1.0f, 2.0f, 3.0f));
        source->fVisibility.SetValue(12, false);

        MeshLayer target;
        target.fRotationZ.SetValue(0, 7.0f);
        target.fTranslation.SetValue(0, PF_Vector3(10.0f, 0.0f, 0.0f));
        // The target stands at frame 30, yet the copied keys are expected at the source's own
        // frames 12 and 24, not moved by the current frame.
        target.SetCurFrame(30, false, kMuteHonoured);
        action.copyChannels(&target, relative);

        EXPECT_FLOAT_EQ(target.fRotationZ.GetValue(12), relative ? 10.0f : 5.0f);
        // The source has 2 at frame 0, so a copy that included this frame would show in both
        // modes.
        EXPECT_FLOAT_EQ(target.fRotationZ.GetValue(0), 7.0f) << "frame 0 is never copied";
        const PF_Vector3 moved = target.fTranslation.GetValue(24);
        EXPECT_FLOAT_EQ(moved.x, relative ? 11.0f : 1.0f);
        EXPECT_FALSE(target.fVisibility.GetValue(12));
        EXPECT_FALSE(target.fRotationZ.IsKeySelected(12));
    }
    std::remove(path.c_str());
}

TEST(ZavoActionDocument, References)
{
    ZavoDoc doc;
    // A given time is kept as it is, while a time of 0 is replaced by a real, far larger one.
    doc.AddActionReference("/a/first.zavoaction", "wave", "u1", 1234.0);
    doc.AddActionReference("/a/second.zavoaction", "wave", "u2", 0.0);
    ASSERT_EQ(doc.fActionRefs.size(), 2u);
    EXPECT_EQ(doc.fActionRefs[0].fModTime, 1234);
    EXPECT_GT(doc.fActionRefs[1].fModTime, 1600000000);

    // Both references are called "wave". Deleting by name takes out the first match alone and
    // returns its file, so the second moves to index 0; an unknown name returns an empty path and
    // leaves the list as it was.
    EXPECT_EQ(doc.DeleteActionReference("wave"), "/a/first.zavoaction");
    ASSERT_EQ(doc.fActionRefs.size(), 1u);
    EXPECT_EQ(doc.fActionRefs[0].fLayerUUID, "u2");
    EXPECT_TRUE(doc.DeleteActionReference("jump").IsEmpty());
    EXPECT_EQ(doc.fActionRefs.size(), 1u);
}

TEST(ZavoActionDocument, ActionModifiedAtPathRebuildsTheAction)
{
    ZavoDoc doc;
    auto* layer = new MeshLayer;
    layer->fUUID = "L";
    doc.AddLayer(layer);
    // With another action current, the test can tell whether the rebuild switches the layer to
    // "wave"; it must not.
    layer->ActivatePose("other", true);

    ActionExternalRef reference;
    reference.fActionName = "wave";
    reference.fLayerUUID = "L";
    reference.fActionFile = PF_Path("/nonexistent/wave.zavoaction");
    doc.ActionModifiedAtPath(reference);
    EXPECT_FALSE(doc.fDirty) << "a missing file changes nothing";

    const std::string path = WriteFile("rebuild.zavoaction", R"({"version":1,"action":"wave","type":1})");
    reference.fActionFile = PF_Path(path.c_str());
    doc.ActionModifiedAtPath(reference);
    EXPECT_TRUE(doc.fDirty);
    EXPECT_GT(doc.fModTime, 0.0);
    EXPECT_EQ(layer->fCurrentAction, "other");
    // The two actions are "other" and the rebuilt "wave".
    EXPECT_EQ(layer->CountActions(), 2);

    reference.fLayerUUID = "missing";
    // The rebuild above set the flag, so it is cleared first; otherwise the check for an unknown
    // layer id could not tell the two calls apart.
    doc.fDirty = false;
    doc.ActionModifiedAtPath(reference);
    EXPECT_FALSE(doc.fDirty);
    std::remove(path.c_str());
}

TEST(ZavoActionDocument, SavedFilesReadBackWithTheirKeysInOrder)
{
    ZavoDoc doc;
    auto* layer = new MeshLayer;
    layer->SetName("Arm");
    doc.AddLayer(layer);
    // Save writes the document's current layer; without a selection it fails, as the next test
    // shows.
    doc.SetSelLayer(layer, false, false);
    doc.fCameraZoom.SetValue(10, 2.0f);
    const std::string path = WriteFile("saved.zavoaction", "");
    PF_Error* raw = nullptr;
    ASSERT_TRUE(ZavoActionDocument().save(path.c_str(), &doc, "wave", &raw));
    EXPECT_EQ(raw, nullptr);

    std::ifstream file(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Each search starts where the previous key was found, so a key that is present but written
    // too early counts as missing. Other members may stand between the listed ones.
    size_t at = 0;
    for (const char* key : {"\"version\":1", "\"created\"", "\"comment\"", "\"action\":\"wave\"", "\"type\":",
                            "\"layer\"", "\"camera_track\"", "\"camera_zoom\"", "\"camera_roll\"",
                            "\"camera_pan_tilt\"", "\"timeline_markers\""}) {
        const size_t found = text.find(key, at);
        ASSERT_NE(found, std::string::npos) << key << " in " << text;
        at = found;
    }

    ZavoActionDocument action;
    ASSERT_TRUE(action.load(path.c_str(), nullptr));
    EXPECT_EQ(action.ActionName(), "wave");
    ASSERT_NE(action.Layer(), nullptr);
    EXPECT_EQ(action.Layer()->LayerType(), LT_VECTOR);
    EXPECT_STREQ(action.Layer()->Name(), "Arm");
    EXPECT_FLOAT_EQ(action.fCameraZoom.GetValue(10), 2.0f);
    std::remove(path.c_str());
}

TEST(ZavoActionDocument, FailedSavesReportAndWriteNothing)
{
    ZavoDoc doc;
    PF_Error* raw = nullptr;
    const std::string path = testing::TempDir() + std::to_string(getpid()) + "_none.zavoaction";
    EXPECT_FALSE(ZavoActionDocument().save(path.c_str(), &doc, "wave", &raw)) << "no current layer";
    std::unique_ptr<PF_Error> error(raw);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->Code(), ZavoActionDocument::kErrNoLayer);
    // The layer is looked for before the file is made, so a refused save leaves nothing on disk.
    EXPECT_NE(access(path.c_str(), F_OK), 0);

    auto* layer = new MeshLayer;
    doc.AddLayer(layer);
    doc.SetSelLayer(layer, false, false);
    // The first error now belongs to the smart pointer. If the second save left this pointer
    // untouched, the reset below would delete the very object it goes on to hold.
    raw = nullptr;
    EXPECT_FALSE(ZavoActionDocument().save("/nonexistent-folder/a.zavoaction", &doc, "wave", &raw));
    error.reset(raw);
    EXPECT_NE(error, nullptr);
}

namespace {

// An action of a bone layer whose bones a, b, c form one chain; the target's
// chain is named otherwise (x, y, z) and listed child first.
struct BoneAction {
    // Uses EXPECT because googletest's ASSERT macros return from the function, which a constructor
    // does not allow.
    BoneAction()
    {
        path = WriteFile("bones.zavoaction", R"({"version":1,"action":"wave","type":4})");
        EXPECT_TRUE(action.load(path.c_str(), nullptr));
        // The cast is unchecked and relies on type 4 in the text giving a bone layer.
        auto* source = static_cast<BoneLayer*>(action.Layer());
        for (const char* name : {"a", "b", "c"}) {
            // The parent index is worked out before the bone is added: -1 for a, 0 for b, 1 for c,
            // which makes one chain.
            M_Bone* bone = AddTestBone(source->fSkeleton, name, source->fSkeleton.CountBones() - 1);
            // The count now includes the new bone, so the key at frame 6 holds 1 for a, 2 for b
            // and 3 for c. A copied value thus tells which bone it came from.
            bone->fAnimAngle.SetValue(6, static_cast<float>(source->fSkeleton.CountBones()));
        }
        target.fName = "rig";
        for (const char* name : {"z", "y", "x"})
            AddTestBone(target.fSkeleton, name, -1);
        // Parents are set afterwards because each one stands later in the list than its child.
        target.fSkeleton.Bone(0)->fParent = 1;  // z under y under x
        target.fSkeleton.Bone(1)->fParent = 2;
    }
    // Two fixtures in one test share this path. Each has read the file by the end of its
    // constructor, and removing it a second time merely fails.
    ~BoneAction() { std::remove(path.c_str()); }
    BoneLayer* Source() { return static_cast<BoneLayer*>(action.Layer()); }

    std::string path;
    ZavoActionDocument action;
    BoneLayer target;
};

TEST(ZavoActionDocument, BonesPairAsChainsParentFirst)
{
    BoneAction t;
    // Three selected keys face three selected bones, so the two sets pair by their place in the
    // chain. Pairing by list index would give z, at index 0, the value 1 instead of 3.
    for (int i = 0; i < 3; ++i) {
        t.Source()->fSkeleton.Bone(i)->fAnimAngle.SetKeySelected(6, true);
        t.target.fSkeleton.Bone(i)->fSelected = true;
    }
    t.action.copyChannels(&t.target, false);
    // a (1) goes to x, b (2) to y, c (3) to z.
    EXPECT_FLOAT_EQ(t.target.fSkeleton.Bone(2)->fAnimAngle.GetValue(6), 1.0f);
    EXPECT_FLOAT_EQ(t.target.fSkeleton.Bone(1)->fAnimAngle.GetValue(6), 2.0f);
    EXPECT_FLOAT_EQ(t.target.fSkeleton.Bone(0)->fAnimAngle.GetValue(6), 3.0f);
}

TEST(ZavoActionDocument, BonesPairByNameWithoutAMatchingSelection)
{
    BoneAction t;
    // The leaf z now bears the name of the source's middle bone. It must get b's 2, although its
    // place in the chain is c's, and y, which has no namesake, must get no key.
    t.target.fSkeleton.Bone(0)->SetName("b");
    t.Source()->fSkeleton.Bone(0)->fAnimAngle.SetKeySelected(6, true);  // one selected key, no selected bone
    t.action.copyChannels(&t.target, false);
    EXPECT_FLOAT_EQ(t.target.fSkeleton.Bone(0)->fAnimAngle.GetValue(6), 2.0f);
    EXPECT_FALSE(t.target.fSkeleton.Bone(1)->fAnimAngle.HasKey(6));

    // One bone each pairs whatever the names.
    BoneAction one;
    // The key of c, at index 2, goes to y, at index 1: with one selected on each side neither name
    // nor place counts.
    one.Source()->fSkeleton.Bone(2)->fAnimAngle.SetKeySelected(6, true);
    one.target.fSkeleton.Bone(1)->fSelected = true;
    one.action.copyChannels(&one.target, false);
    EXPECT_FLOAT_EQ(one.target.fSkeleton.Bone(1)->fAnimAngle.GetValue(6), 3.0f);
}

}  // namespace
