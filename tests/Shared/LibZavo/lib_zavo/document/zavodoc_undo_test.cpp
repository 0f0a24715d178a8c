#include "zavodoc.h"

#include "grouplayer.h"
#include "m_style.h"
#include "savedtextdates.h"
#include "zavodocreader.h"
#include "zavodocrecord.h"
#include "zavodocwriter.h"
#include "zavolayer.h"
#include "zavolayerfactory.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// The whole document as its in-memory JSON copy, dates pinned.
std::string State(ZavoDoc& doc)
{
    ZavoDocWriter writer(false);
    doc.SaveToWriter(writer, nullptr, false, nullptr, 0);
    return WithDatesPinned(std::string(writer.text()));
}

ZavoLayer* NewLayer(const char* type, const std::string& name)
{
    ZavoLayer* layer = ZavoLayerFactory::createObject(type);
    layer->fName = name.c_str();
    return layer;
}

// Every layer of the tree, depth first.
void Collect(GroupLayer* group, std::vector<ZavoLayer*>& out)
{
    for (int i = 0; i < group->CountLayers(); ++i) {
        ZavoLayer* layer = group->Layer(i);
        out.push_back(layer);
        if (layer->IsGroupType())
            Collect(static_cast<GroupLayer*>(layer), out);
    }
}

// An edit under a step that names another layer renews the stamp of the layer
// it changes, as the model's editing operations do.
void Rename(ZavoLayer* layer, const std::string& name)
{
    layer->fName = name.c_str();
    layer->MarkModified();
}

class RandomEdits {
public:
    RandomEdits(ZavoDoc& doc, unsigned seed) : fDoc(doc), fRandom(seed) {}

    // One edit, with the undo step an editing command records before it.
    void Edit(int n)
    {
        std::vector<ZavoLayer*> layers;
        Collect(fDoc.Root(), layers);
        ZavoLayer* layer = layers[Pick(layers.size())];
        switch (Pick(6)) {
        case 0:
            fDoc.PrepUndo(nullptr, layer, false);
            layer->fTranslation.SetValue(static_cast<int>(Pick(48)), PF_Vector3(0.25f * n, -0.5f * n, 0.0f));
            break;
        case 1:
            fDoc.PrepUndo(nullptr, nullptr, false);
            // Six top-level layers keep every kind of edit in play and the snapshots small.
            if (fDoc.CountLayers() < 6)
                fDoc.AddLayer(NewLayer(Pick(2) ? "MeshLayer" : "GroupLayer", "new " + std::to_string(n)));
            else
                delete fDoc.Root()->RemoveLayer(0);
            break;
        case 2:
            // Null: the whole tree, which brings deleted layers back.
            fDoc.PrepUndo(nullptr, nullptr, false);
            if (fDoc.CountLayers() > 1)
                delete fDoc.Root()->RemoveLayer(static_cast<int>(Pick(fDoc.CountLayers())));
            else
                Rename(fDoc.Layer(0), "only " + std::to_string(n));
            break;
        case 3:
            if (layer->IsGroupType()) {
                // The group alone: its children stay the same objects.
                fDoc.PrepUndo(nullptr, layer, true);
                layer->fName = ("group " + std::to_string(n)).c_str();
                layer->fAlpha.SetValue(static_cast<int>(Pick(24)) + 1, 0.5f);
            } else {
                fDoc.PrepUndo(nullptr, fDoc.Root(), false);
                static_cast<GroupLayer*>(fDoc.Root())->AddLayer(NewLayer("GroupLayer", "g" + std::to_string(n)));
                static_cast<GroupLayer*>(fDoc.Layer(fDoc.CountLayers() - 1))->AddLayer(NewLayer("MeshLayer", "c"));
            }
            break;
        case 4:
            fDoc.PrepUndo(nullptr, layer, false);
            fDoc.fWidth = 100 + n;
            fDoc.fCameraZoom.SetValue(n, 1.0f + 0.01f * n);
            break;
        default: {
            std::vector<ZavoLayer*> two = {layers[Pick(layers.size())], layers[Pick(layers.size())]};
            if (two[0] == two[1])
                two.pop_back();
            fDoc.PrepMultiUndo(two, false);
            for (ZavoLayer* each : two)
                each->fRotationZ.SetValue(n, 0.01f * n);
            break;
        }
        }
    }

private:
    size_t Pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(fRandom); }

    ZavoDoc& fDoc;
    std::mt19937 fRandom;
};

// Where two states first differ, short enough to read in a failure.
testing::AssertionResult SameState(const std::string& got, const std::string& expected)
{
    if (got == expected)
        return testing::AssertionSuccess();
    size_t at = 0;
    while (at < got.size() && at < expected.size() && got[at] == expected[at])
        ++at;
    const size_t from = at > 80 ? at - 80 : 0;
    return testing::AssertionFailure() << "differs at " << at << ":\n  got      ..." << got.substr(from, 160)
                                       << "\n  expected ..." << expected.substr(from, 160);
}

void Populate(ZavoDoc& doc)
{
    doc.AddLayer(NewLayer("MeshLayer", "a"));
    auto* group = static_cast<GroupLayer*>(NewLayer("GroupLayer", "g"));
    group->AddLayer(NewLayer("MeshLayer", "child"));
    doc.AddLayer(group);
    doc.AddLayer(NewLayer("MeshLayer", "b"));
}

}  // namespace

TEST(ZavoDocUndo, RandomEditsUndoAndRedoToTheRecordedStates)
{
    const unsigned seed = std::random_device()();
    SCOPED_TRACE("seed " + std::to_string(seed));
    ZavoDoc doc;
    Populate(doc);
    RandomEdits edits(doc, seed);
    std::vector<std::string> states = {State(doc)};
    for (int n = 1; n <= 200; ++n) {
        edits.Edit(n);
        states.push_back(State(doc));
        // Undo and redo at every step.
        ASSERT_TRUE(doc.IsUndoable());
        doc.Undo();
        ASSERT_TRUE(SameState(State(doc), states[n - 1])) << "undo of edit " << n;
        ASSERT_TRUE(doc.IsRedoable());
        doc.Redo();
        ASSERT_TRUE(SameState(State(doc), states[n])) << "redo of edit " << n;
    }
    // The history holds the last 32 edits.
    for (int k = 1; k <= ZavoDoc::kUndoLevels; ++k) {
        doc.Undo();
        ASSERT_TRUE(SameState(State(doc), states[200 - k])) << "undo " << k;
    }
    EXPECT_FALSE(doc.IsUndoable());
    for (int k = ZavoDoc::kUndoLevels - 1; k >= 0; --k) {
        doc.Redo();
        ASSERT_TRUE(SameState(State(doc), states[200 - k])) << "redo to " << 200 - k;
    }
    EXPECT_FALSE(doc.IsRedoable());
}

TEST(ZavoDocUndo, ThirtyThreeStepsKeepThirtyTwo)
{
    ZavoDoc doc;
    Populate(doc);
    std::vector<std::string> states = {State(doc)};
    for (int n = 1; n <= 33; ++n) {
        doc.PrepUndo(("step " + std::to_string(n)).c_str(), doc.Layer(0), false);
        doc.Layer(0)->fRotationZ.SetValue(n, 0.1f * n);
        states.push_back(State(doc));
    }
    for (int k = 0; k < ZavoDoc::kUndoLevels; ++k)
        doc.Undo();
    EXPECT_FALSE(doc.IsUndoable());
    EXPECT_TRUE(SameState(State(doc), states[1])) << "the state after the first edit, not before it";
}

TEST(ZavoDocUndo, RepeatedNamedStepsMergeOnlyInTheWindow)
{
    ZavoDoc doc;
    Populate(doc);
    const std::string before = State(doc);
    for (int n = 1; n <= 5; ++n) {
        doc.PrepUndo("Nudge", doc.Layer(0), false);
        doc.Layer(0)->fTranslation.SetValue(1, PF_Vector3(0.1f * n, 0.0f, 0.0f));
    }
    doc.PrepUndo(nullptr, doc.Layer(0), false);
    doc.Layer(0)->fAlpha.SetValue(3, 0.5f);
    doc.Undo();
    doc.Undo();
    EXPECT_TRUE(SameState(State(doc), before)) << "five quick nudges are one step";
    EXPECT_FALSE(doc.IsUndoable());
}

TEST(ZavoDocUndo, NewStepEndsRedo)
{
    ZavoDoc doc;
    Populate(doc);
    doc.PrepUndo(nullptr, doc.Layer(0), false);
    doc.Layer(0)->fAlpha.SetValue(2, 0.5f);
    doc.Undo();
    ASSERT_TRUE(doc.IsRedoable());
    doc.PrepUndo(nullptr, doc.Layer(1), false);
    EXPECT_FALSE(doc.IsRedoable());
    const std::string now = State(doc);
    doc.Redo();
    EXPECT_TRUE(SameState(State(doc), now));
}

TEST(ZavoDocUndo, DeletedLayerComesBackAndBecomesCurrent)
{
    ZavoDoc doc;
    Populate(doc);
    const PF_String uuid = doc.Layer(2)->fUUID;
    doc.SetSelLayer(doc.Layer(2), false, false);
    doc.PrepUndo("Delete", nullptr, false);
    delete doc.Root()->RemoveLayer(2);
    doc.fSelLayer = doc.Layer(0);
    doc.Undo();
    ASSERT_EQ(doc.CountLayers(), 3);
    EXPECT_EQ(doc.Layer(2)->fUUID, uuid);
    EXPECT_EQ(doc.SelLayer(), doc.Layer(2));
    EXPECT_TRUE(doc.fDirty);
}

TEST(ZavoDocUndo, GroupWithoutChildrenKeepsTheChildObjects)
{
    ZavoDoc doc;
    Populate(doc);
    auto* group = static_cast<GroupLayer*>(doc.Layer(1));
    ZavoLayer* child = group->Layer(0);
    doc.PrepUndo("Rename", group, true);
    group->fName = "renamed";
    doc.Undo();
    EXPECT_STREQ(doc.Layer(1)->Name(), "g");
    EXPECT_EQ(static_cast<GroupLayer*>(doc.Layer(1))->Layer(0), child);
    EXPECT_EQ(static_cast<GroupLayer*>(doc.Layer(1))->CountLayers(), 1);
    doc.Redo();
    EXPECT_STREQ(doc.Layer(1)->Name(), "renamed");
    EXPECT_EQ(static_cast<GroupLayer*>(doc.Layer(1))->CountLayers(), 1);
}

// More layers than a step names, the last of them inside a group the step
// goes without: every one of them is taken back and brought again.
TEST(ZavoDocUndo, MultiUndoTakesBackEveryLayerPastTheNamedOnes)
{
    ZavoDoc doc;
    std::vector<ZavoLayer*> layers;
    for (int i = 0; i < 300; ++i) {
        doc.AddLayer(NewLayer("MeshLayer", std::to_string(i)));
        layers.push_back(doc.Layer(i));
    }
    auto* group = static_cast<GroupLayer*>(NewLayer("GroupLayer", "g"));
    doc.AddLayer(group);
    group->AddLayer(NewLayer("MeshLayer", "inside"));
    layers.push_back(group->Layer(0));
    doc.PrepMultiUndo(layers, true);
    for (ZavoLayer* layer : layers)
        layer->fAlpha.SetValue(4, 0.25f);
    doc.Undo();
    for (int i : {0, 255, 256, 299})
        EXPECT_FLOAT_EQ(doc.Layer(i)->fAlpha.GetValue(4), 1.0f) << i;
    EXPECT_FLOAT_EQ(static_cast<GroupLayer*>(doc.Layer(300))->Layer(0)->fAlpha.GetValue(4), 1.0f);
    doc.Redo();
    EXPECT_FLOAT_EQ(doc.Layer(299)->fAlpha.GetValue(4), 0.25f);
    EXPECT_FLOAT_EQ(static_cast<GroupLayer*>(doc.Layer(300))->Layer(0)->fAlpha.GetValue(4), 0.25f);
}

TEST(ZavoDocUndo, PreviewsCancelConvertAndNest)
{
    ZavoDoc doc;
    Populate(doc);
    doc.AddStyle(new M_Style(0));
    const std::string start = State(doc);

    doc.BeginPreviewingChanges(doc.Layer(0));
    doc.Layer(0)->fAlpha.SetValue(5, 0.1f);
    doc.BeginPreviewingChanges(nullptr);
    doc.AddLayer(NewLayer("MeshLayer", "previewed"));
    const M_Style* style = doc.Style(0);
    doc.CancelPreview(true);  // inner: the added layer goes, the style object stays
    EXPECT_EQ(doc.CountLayers(), 3);
    EXPECT_EQ(doc.Style(0), style);
    EXPECT_FLOAT_EQ(doc.Layer(0)->fAlpha.GetValue(5), 0.1f);
    doc.CancelPreview(false);  // outer: back to the start, styles replaced
    EXPECT_TRUE(SameState(State(doc), start));
    EXPECT_EQ(doc.fPreviewTop, -1);
    EXPECT_FALSE(doc.IsUndoable()) << "a cancelled preview records nothing";

    doc.BeginPreviewingChanges(doc.Layer(0));
    doc.Layer(0)->fAlpha.SetValue(5, 0.3f);
    const std::string previewed = State(doc);
    doc.ConvertPreviewToUndo();
    EXPECT_EQ(doc.fPreviewTop, -1);
    ASSERT_TRUE(doc.IsUndoable());
    doc.Undo();
    EXPECT_TRUE(SameState(State(doc), start));
    doc.Redo();
    EXPECT_TRUE(SameState(State(doc), previewed));

    // Nothing open: nothing happens.
    doc.CancelPreview(false);
    doc.ConvertPreviewToUndo();
    EXPECT_TRUE(SameState(State(doc), previewed));
}

TEST(ZavoDocUndo, ConvertingWithAFullHistoryDropsTheOldest)
{
    ZavoDoc doc;
    Populate(doc);
    for (int n = 1; n <= ZavoDoc::kUndoLevels; ++n) {
        doc.PrepUndo(nullptr, doc.Layer(0), false);
        doc.Layer(0)->fRotationZ.SetValue(n, 0.1f * n);
    }
    const std::string before = State(doc);
    doc.BeginPreviewingChanges(doc.Layer(2));
    doc.Layer(2)->fAlpha.SetValue(9, 0.2f);
    doc.ConvertPreviewToUndo();
    EXPECT_EQ(doc.fUndoCount, ZavoDoc::kUndoLevels);
    doc.Undo();
    EXPECT_TRUE(SameState(State(doc), before));
}

namespace {

// The root group as an undo snapshot holds it, read back as JSON text.
std::string SnapshotTree(ZavoDoc& doc, bool takeOverRecords)
{
    ZavoDocRecord record;
    {
        std::unique_ptr<ZavoDocWriter> writer;
        if (takeOverRecords)
            writer = std::make_unique<ZavoDocWriter>(&record, ZavoDocWriter::LayerRecords::kReuse);
        else
            writer = std::make_unique<ZavoDocWriter>(static_cast<PF_JSONSink*>(&record));
        writer->startObject();
        doc.Root()->Save(*writer, "root");
        writer->endObject();
    }
    ZavoDocReader reader;
    EXPECT_TRUE(reader.loadRecord(record, nullptr));
    return reader.currentValueText().Buffer();
}

}  // namespace

// Layers unchanged since the last snapshot hand over its records; what changed
// in the meantime is written afresh: edits with stamps, the layer the last
// step named, the selection flag and the UUID of a followed layer.
TEST(ZavoDocUndo, SnapshotOfKeptRecordsReadsAsAFreshOne)
{
    ZavoDoc doc;
    Populate(doc);
    doc.AddLayer(NewLayer("MeshLayer", "c"));
    doc.Layer(0)->fFollowingLayer = doc.Layer(2);
    doc.PrepUndo(nullptr, nullptr, false);
    const std::string unchanged = SnapshotTree(doc, false);
    EXPECT_TRUE(SameState(SnapshotTree(doc, true), unchanged));

    doc.PrepUndo(nullptr, doc.Layer(2), false);
    doc.Layer(2)->fAlpha.SetValue(3, 0.5f);
    doc.Layer(2)->fUUID = "followed layer, new uuid";
    static_cast<GroupLayer*>(doc.Layer(1))->Layer(0)->fSecondarySelection = true;
    Rename(doc.Layer(3), "renamed");
    const std::string changed = SnapshotTree(doc, false);
    EXPECT_NE(changed, unchanged);
    EXPECT_TRUE(SameState(SnapshotTree(doc, true), changed));
}

// Steps hold the records of unchanged layers themselves: a layer changed after
// one step is written anew by the next, and the first step still undoes to the
// layer as it was.
TEST(ZavoDocUndo, ARecordAStepHoldsIsNeverWrittenOver)
{
    ZavoDoc doc;
    Populate(doc);
    const std::string first = State(doc);
    doc.PrepUndo(nullptr, nullptr, false);
    doc.Layer(0)->fAlpha.SetValue(3, 0.5f);
    doc.Layer(0)->MarkModified();
    const std::string second = State(doc);
    doc.PrepUndo(nullptr, nullptr, false);
    doc.Layer(0)->fAlpha.SetValue(4, 0.25f);
    doc.Layer(0)->MarkModified();
    doc.PrepUndo(nullptr, nullptr, false);
    doc.Undo();
    doc.Undo();
    EXPECT_TRUE(SameState(State(doc), second));
    doc.Undo();
    EXPECT_TRUE(SameState(State(doc), first));
}

// Scripts edit without renewing stamps: after a step of theirs over the whole
// document, the next step writes every layer afresh.
TEST(ZavoDocUndo, EditsAfterAScriptsWholeDocumentStepReachTheNextStep)
{
    ZavoDoc doc;
    Populate(doc);
    doc.PrepUndo(nullptr, nullptr, false);
    doc.PrepScriptUndo(nullptr, nullptr, false);
    doc.Layer(2)->fAlpha.SetValue(4, 0.25f);
    static_cast<GroupLayer*>(doc.Layer(1))->Layer(0)->fName = "inside, renamed";
    const std::string edited = State(doc);
    doc.PrepUndo("Delete", nullptr, false);
    delete doc.Root()->RemoveLayer(0);
    const std::string deleted = State(doc);
    doc.Undo();
    EXPECT_TRUE(SameState(State(doc), edited));
    doc.Redo();
    EXPECT_TRUE(SameState(State(doc), deleted));
}

// The step names the layer and its edit renews no stamp; the next step over
// the whole document must still see the edit.
TEST(ZavoDocUndo, AnEditAfterItsOwnStepReachesTheNextWholeDocumentStep)
{
    ZavoDoc doc;
    Populate(doc);
    doc.PrepUndo(nullptr, nullptr, false);
    doc.PrepUndo(nullptr, doc.Layer(2), false);
    doc.Layer(2)->fTranslation.SetValue(5, PF_Vector3(1.0f, 2.0f, 0.0f));
    const std::string edited = State(doc);
    doc.PrepUndo("Delete", nullptr, false);
    delete doc.Root()->RemoveLayer(0);
    const std::string deleted = State(doc);
    doc.Undo();
    EXPECT_TRUE(SameState(State(doc), edited));
    doc.Redo();
    EXPECT_TRUE(SameState(State(doc), deleted));
}

// A script's step that makes a layer follow another is taken back by Undo and
// made again by Redo, whether the step holds that layer or the whole tree.
TEST(ZavoDocUndo, FollowingALayerIsUndoneAndRedone)
{
    for (const bool wholeTree : {false, true}) {
        SCOPED_TRACE(wholeTree ? "whole tree" : "the layer");
        ZavoDoc doc;
        ZavoLayer* follower = NewLayer("MeshLayer", "follower");
        ZavoLayer* path = NewLayer("MeshLayer", "path");
        doc.AddLayer(follower);
        doc.AddLayer(path);
        const std::string followerId = follower->fUUID.Buffer();
        const std::string pathId = path->fUUID.Buffer();
        doc.PrepUndo(nullptr, wholeTree ? nullptr : follower, false);
        follower->SetFollowingCurve(path, nullptr, 0.5f, true);
        ASSERT_EQ(follower->GetFollowingLayer(), path);

        doc.Undo();
        ZavoLayer* undone = doc.LayerByUUID(followerId.c_str());
        ASSERT_NE(undone, nullptr);
        EXPECT_EQ(undone->GetFollowingLayer(), nullptr);
        EXPECT_FALSE(undone->fFollowBending);

        doc.Redo();
        ZavoLayer* redone = doc.LayerByUUID(followerId.c_str());
        ASSERT_NE(redone, nullptr);
        EXPECT_EQ(redone->GetFollowingLayer(), doc.LayerByUUID(pathId.c_str()));
        EXPECT_TRUE(redone->fFollowBending);
    }
}
