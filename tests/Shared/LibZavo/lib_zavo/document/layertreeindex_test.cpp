/*
 * Checks the numbering that a document gives its layers against a fresh walk of the tree. The
 * tests change a nested tree step by step, read the numbering from several threads after a change,
 * and render vector layers to see that their number enters the noise seed. WalkedOrder is the
 * reference in all three, and ExpectIdsOfTheWalk compares both lookup directions with it.
 */
#include "layertreeindex.h"

#include "grouplayer.h"
#include "meshlayer.h"
#include "otherlayerstestsupport.h"
#include "pf_baseimage.h"
#include "pf_randomnumbergenerator.h"
#include "xgraphics.h"
#include "zavodoc.h"
#include "zavorenderoptions.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// The numbering as the document has always defined it, walked out afresh: the
// place in a depth-first walk, a group before its children.
std::vector<ZavoLayer*> WalkedOrder(const ZavoDoc& doc)
{
    std::vector<ZavoLayer*> order;
    // A std::function rather than auto, since the lambda has to call itself by name; it captures
    // by reference and is used only while this function runs.
    std::function<void(const GroupLayer*)> walk = [&](const GroupLayer* group) {
        for (int i = 0; i < group->CountLayers(); ++i) {
            ZavoLayer* layer = group->Layer(i);
            order.push_back(layer);
            if (layer->IsGroupType())
                walk(static_cast<const GroupLayer*>(layer));
        }
    };
    walk(doc.Root());
    return order;
}

// Checks layer to id and id to layer for the whole walk, then that the first id past the end gives
// null. For an empty document that id is 0.
void ExpectIdsOfTheWalk(const ZavoDoc& doc)
{
    const std::vector<ZavoLayer*> order = WalkedOrder(doc);
    for (int id = 0; id < static_cast<int>(order.size()); ++id) {
        SCOPED_TRACE(order[static_cast<size_t>(id)]->Name());
        EXPECT_EQ(doc.LayerAbsoluteID(order[static_cast<size_t>(id)]), id);
        EXPECT_EQ(doc.LayerByAbsoluteID(id), order[static_cast<size_t>(id)]);
    }
    EXPECT_EQ(doc.LayerByAbsoluteID(static_cast<int>(order.size())), nullptr);
}

MeshLayer* Square(const char* name)
{
    return FilledSquareLayer(name, rgb_color{40, 90, 200, 255}, 0.3f);
}

GroupLayer* Group(const char* name)
{
    auto* group = new GroupLayer();
    group->SetName(name);
    return group;
}

// Top level: outer { a, inner { b, deep { c } }, d }, e, empty {}, f.
struct NestedTree {
    ZavoDoc doc;
    GroupLayer* outer = Group("outer");
    GroupLayer* inner = Group("inner");
    GroupLayer* deep = Group("deep");
    GroupLayer* empty = Group("empty");
    MeshLayer* a = Square("a");
    MeshLayer* b = Square("b");
    MeshLayer* c = Square("c");
    MeshLayer* d = Square("d");
    MeshLayer* e = Square("e");
    MeshLayer* f = Square("f");
    // Built in this order the walk numbers outer 0, a 1, inner 2, b 3, deep 4, c 5, d 6, e 7,
    // empty 8 and f 9. The group without children still takes a number.
    NestedTree()
    {
        doc.fWidth = 160;
        doc.fHeight = 120;
        doc.AddLayer(outer);
        outer->AddLayer(a);
        outer->AddLayer(inner);
        inner->AddLayer(b);
        inner->AddLayer(deep);
        deep->AddLayer(c);
        outer->AddLayer(d);
        doc.AddLayer(e);
        doc.AddLayer(empty);
        doc.AddLayer(f);
    }
};

}  // namespace

TEST(LayerTreeIndex, IdsFollowTheDepthFirstWalkThroughEveryKindOfTreeChange)
{
    NestedTree t;
    struct Change {
        const char* what;
        std::function<void(NestedTree&)> apply;
    };
    // Owns the layers taken out of the document, so that they are still alive when their ids are
    // asked for at the end and are freed afterwards.
    std::vector<std::unique_ptr<ZavoLayer>> taken;
    const Change changes[] = {
        {"as built", [](NestedTree&) {}},
        {"inserted into a nested group", [](NestedTree& n) { n.inner->InsertLayer(Square("g"), n.b, true, true); }},
        {"inserted below the first child", [](NestedTree& n) { n.deep->InsertLayer(Square("h"), n.c, false, true); }},
        {"removed from a nested group",
         [&](NestedTree& n) { taken.emplace_back(n.inner->RemoveLayer(0)); }},
        {"a group moved into another",
         [&](NestedTree& n) {
             // A failed ASSERT leaves only this lambda, not the test. On success inner is out of
             // outer but still alive, so it can be added to another group with its children.
             ASSERT_TRUE(n.outer->RemoveLayer(n.inner, true));
             n.empty->AddLayer(n.inner);
         }},
        {"a top-level layer taken out", [&](NestedTree& n) { taken.emplace_back(n.doc.Root()->RemoveLayer(0)); }},
        {"added to a group taken out of the document", [](NestedTree& n) { n.outer->AddLayer(Square("i")); }},
    };
    // The changes build on each other in one tree, so their order matters: the last one needs
    // outer to be out of the document already, and shows that a layer added there does not enter
    // the numbering.
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        change.apply(t);
        ExpectIdsOfTheWalk(t.doc);
    }
    // A layer outside the document has the id -1, whether it was removed, as here, or belongs to
    // another document, as f does below.
    for (const auto& layer : taken)
        EXPECT_EQ(t.doc.LayerAbsoluteID(layer.get()), -1);
    ZavoDoc other;
    EXPECT_EQ(other.LayerAbsoluteID(t.f), -1);
    EXPECT_EQ(other.LayerByAbsoluteID(0), nullptr);
}

TEST(LayerTreeIndex, ReadingThreadsAfterAChangeAllSeeTheNewNumbering)
{
    NestedTree t;
    // Asks for all ids once before the change, so a numbering kept from this point would be out of
    // date when the threads start.
    ExpectIdsOfTheWalk(t.doc);
    t.deep->AddLayer(Square("late"));
    const std::vector<ZavoLayer*> order = WalkedOrder(t.doc);
    // One counter per thread: each thread writes only its own element and the vector is not
    // resized, so no lock is needed. The counters are read after the joins.
    std::vector<int> wrong(4, 0);
    std::vector<std::thread> readers;
    for (size_t r = 0; r < wrong.size(); ++r)
        readers.emplace_back([&, r] {
            for (int round = 0; round < 200; ++round)
                for (int id = 0; id < static_cast<int>(order.size()); ++id)
                    if (t.doc.LayerAbsoluteID(order[static_cast<size_t>(id)]) != id ||
                        t.doc.LayerByAbsoluteID(id) != order[static_cast<size_t>(id)])
                        ++wrong[r];
        });
    for (std::thread& reader : readers)
        reader.join();
    for (const int count : wrong)
        EXPECT_EQ(count, 0);
}

// A vector layer's render seeds the context's noise with the frame, the pass and
// the layer's place in the walk: the same frame renders alike wherever the
// layer is found, and copies of a drawing are noisy each in their own way.
TEST(LayerTreeIndex, AVectorLayerRenderSeedsTheNoiseWithItsPlaceInTheWalk)
{
    NestedTree t;
    t.doc.SetCurFrame(7, false, kMuteHonoured);
    PF_BaseImage target, scratch;
    ASSERT_EQ(target.Initialize(160, 120, 32), 0);
    ASSERT_EQ(scratch.Initialize(160, 120, 32), 0);
    ZavoRenderOptions options;
    const std::vector<ZavoLayer*> order = WalkedOrder(t.doc);
    // Groups are skipped for rendering but still use up ids, so the loop runs over the whole walk
    // instead of counting vector layers.
    for (int id = 0; id < static_cast<int>(order.size()); ++id) {
        ZavoLayer* layer = order[static_cast<size_t>(id)];
        if (layer->LayerType() != LT_VECTOR)
            continue;
        SCOPED_TRACE(layer->Name());
        // A new context for each layer, so a seed left by the layer before cannot satisfy the
        // check.
        XGraphics g;
        ASSERT_EQ(g.AttachToImage(&target), 0);
        g.ResetTransformMatrix();
        g.BeginDraw();
        layer->RenderMe(&t.doc, &g, &target, &scratch, 0, &options);
        g.EndDraw();
        PF_RandomNumberGenerator expected;
        // Frame 7, pass 0 and the id are added: the layer with id 1 gives the seed 8, the one with
        // id 3 gives 10.
        expected.Seed(static_cast<unsigned>(7 + 0 + id));
        // Comparing the next number of both generators compares their state. It matches only if
        // the render seeds the context's generator and then draws nothing from it.
        EXPECT_EQ(g.fRandom.genrand_int32(), expected.genrand_int32());
    }
}
