/*
 * Checks a switch layer, a bone layer that shows one of its children at a time, by building small
 * layer trees in memory and comparing the results with worked values. Most cases follow one path:
 * names keyed in fSwitchValues, a call of SetCurFrame or ActiveChild for a frame, then a look at
 * the chosen child, the cached fActiveChildIndex or the state of the drawings. Other tests cover
 * references into another document, cloning, the channel table, media file queries and saving and
 * reading in the JSON and legacy forms. Some tests replace process-wide pointers, the new shape
 * template and the referenced document, and put the old value back before they end.
 */
#include "switchlayer.h"

#include "meshlayertestsupport.h"
#include "otherlayerstestsupport.h"
#include "m_shape.h"
#include "pf_stringlist.h"
#include "workersettings.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavolayerchannel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <utime.h>

namespace {

// Children are added in the order of the list, so a name's position is its child index; {"A", "B"}
// puts B at index 1. Names may repeat, and an empty list gives a switch without children.
std::unique_ptr<SwitchLayer> MakeSwitch(std::initializer_list<const char*> names)
{
    std::unique_ptr<SwitchLayer> s(static_cast<SwitchLayer*>(SwitchLayer::newSwitchLayer()));
    for (const char* name : names) {
        auto* child = new TestLayer();
        child->SetName(name);
        s->AddLayer(child);
    }
    return s;
}

// Sets both the access and the modification time. ASSERT_EQ returns from this helper alone, so
// after a failure the calling test is marked failed but runs on.
void SetFileTime(const std::string& path, time_t seconds)
{
    const utimbuf times{seconds, seconds};
    ASSERT_EQ(utime(path.c_str(), &times), 0);
}

// Compares pointers rather than names, so two children that are both called "A" can be told apart.
// A layer that is not a direct child, or null, gives -1.
int IndexOf(GroupLayer& group, ZavoLayer* layer)
{
    for (int i = 0; i < group.CountLayers(); ++i)
        if (group.Layer(i) == layer)
            return i;
    return -1;
}

}  // namespace

TEST(SwitchLayer, ClassAndDefaults)
{
    auto s = MakeSwitch({});
    EXPECT_STREQ(s->ClassName(), "SwitchLayer");
    for (const char* name : {"SwitchLayer", "BoneLayer", "GroupLayer", "ZavoLayer", "PF_Object"})
        EXPECT_TRUE(s->IsSubClassOf(name)) << name;
    EXPECT_FALSE(s->IsSubClassOf("ParticleLayer"));
    EXPECT_FALSE(s->IsSubClassOf(nullptr));
    EXPECT_EQ(s->LayerType(), 5);
    // With no children there is nothing to fall back on, so both queries answer null rather than a
    // last child.
    EXPECT_EQ(s->ActiveChild(3), nullptr);
    EXPECT_EQ(s->NextActiveChild(3), nullptr);
    s->SetCurFrame(3, false, kMuteHonoured);  // evaluates the bone layer part alone
    EXPECT_EQ(s->fActiveChildIndex, -1);
}

// Which child shows for a switch value: named children, the cache, the last child.
TEST(SwitchLayer, ActiveChildByName)
{
    struct Case {
        const char* value;
        // Put into fActiveChildIndex before the query; -1 means that nothing is cached.
        int cached;
        // Holds for the returned child and for the cache afterwards, since ActiveChild stores the
        // index it settles on.
        int expected;
    };
    const Case cases[] = {
        {"B", -1, 1},   {"A", -1, 0},   {"nobody", -1, 3}, {"", -1, 3},
        {"A", 2, 2},    // a cached child of the same name wins
        {"B", 2, 1},    // a cache naming another child is not trusted
        {"A", 9, 0},    // nor one out of range
    };
    for (const Case& c : cases) {
        // Two children share the name A, at 0 and 2. That shows whether a valid cache is honoured:
        // from -1 the search stops at 0, while a cached 2 stays at 2. A name that matches nothing
        // gives index 3, the last child.
        auto s = MakeSwitch({"A", "B", "A", "C"});
        s->fSwitchValues.SetValue(0, c.value);
        s->SetCurFrame(1, false, kMuteHonoured);
        // Set after SetCurFrame, so that evaluating the frame cannot replace the value under test
        // before ActiveChild meets it.
        s->fActiveChildIndex = c.cached;
        EXPECT_EQ(IndexOf(*s, s->ActiveChild(1)), c.expected) << c.value << " cached " << c.cached;
        EXPECT_EQ(s->fActiveChildIndex, c.expected) << c.value;
    }
}

TEST(SwitchLayer, TimingOffsetsActionsAndFrameZero)
{
    auto group = std::make_unique<GroupLayer>();
    group->fTimingOffset = 4;
    auto s = MakeSwitch({"A", "B"});
    // The group takes the switch over through release() below, so this plain pointer is what the
    // test goes on with; it is good for as long as the group lives.
    SwitchLayer* raw = s.get();
    raw->fTimingOffset = 6;
    raw->fSwitchValues.SetValue(0, "B");
    group->AddLayer(s.release());
    // SetValue takes a document frame and adds the offsets of the switch and its parent: 20 + 6 +
    // 4 = 30. Reading does the same, so frame 19 becomes 29 and still falls under the B key at 0.
    raw->SetValue(20, "A");  // layer frame 30
    EXPECT_TRUE(raw->fSwitchValues.HasKey(30));
    EXPECT_STREQ(raw->ActiveChild(20)->Name(), "A");
    EXPECT_STREQ(raw->ActiveChild(19)->Name(), "B");
    EXPECT_STREQ(raw->ActiveChild(0)->Name(), "B");  // frame 0 ignores the offsets

    ZavoDoc doc;
    raw->SetDoc(&doc);
    raw->fCurrentAction = "walk";  // not the document's action: its channel is read at 0
    // The channel holds A at layer frame 30, which frame 20 maps to, but reading at 0 gives B.
    EXPECT_STREQ(raw->ActiveChild(20)->Name(), "B");
    // doc is declared after group and so is destroyed before it; detaching here keeps the switch
    // from holding a pointer to a dead document while the group is torn down.
    raw->SetDoc(nullptr);
}

TEST(SwitchLayer, NextActiveChild)
{
    auto s = MakeSwitch({"A", "B", "C"});
    s->fSwitchValues.SetValue(0, "A");
    s->fSwitchValues.SetValue(10, "B");
    s->fSwitchValues.SetValue(20, "C");
    EXPECT_STREQ(s->NextActiveChild(5)->Name(), "B");
    // The next key has to lie strictly after the frame: standing on the key at 10 already looks on
    // to the one at 20.
    EXPECT_STREQ(s->NextActiveChild(10)->Name(), "C");
    EXPECT_STREQ(s->NextActiveChild(25)->Name(), "C");  // past the last key: the active child
    // A cycle on the last key back 20 frames: frame 25 replays frame 4, before B.
    s->fSwitchValues.SetKeyInterp(20, INTERP_CYCLE, 20.0f, -1.0f);
    EXPECT_STREQ(s->NextActiveChild(25)->Name(), "B");
}

// A switch evaluates the branch it shows: the named child, while blending also
// the incoming one, and a child holding the selected layer; the others keep
// the frame of their last evaluation. While playing, the drawing the switch
// changes to is evaluated at the frame of the change.
TEST(SwitchLayer, EvaluatesTheBranchesItShows)
{
    struct Case {
        const char* what;
        int frame;
        bool blending;
        bool selectInC;
        bool playingFromFrame5;
        // A 0 marks a child that has not been evaluated since the call for frame 0; any other
        // number is the frame of its last evaluation.
        int frames[3];  // A's, B's and C's frame afterwards
    };
    const Case cases[] = {
        {"A shown", 5, false, false, false, {5, 0, 0}},
        {"B shown", 12, false, false, false, {0, 12, 0}},
        {"blending from A to B", 5, true, false, false, {5, 5, 0}},
        {"C holds the selected layer", 5, false, true, false, {5, 0, 5}},
        {"playing on from A to B", 12, false, false, true, {5, 12, 0}},
        {"playing on, blending from B to C", 12, true, false, true, {5, 12, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZavoDoc doc;
        auto* s = static_cast<SwitchLayer*>(SwitchLayer::newSwitchLayer());
        // C is a group, so that the selected layer can sit one level below the switch's own child;
        // the switch has to look inside its children to find it.
        ZavoLayer* children[3] = {new TestLayer(), new TestLayer(), new GroupLayer()};
        auto* inC = new TestLayer();
        const char* names[3] = {"A", "B", "C"};
        for (int i = 0; i < 3; ++i) {
            children[i]->SetName(names[i]);
            s->AddLayer(children[i]);
        }
        static_cast<GroupLayer*>(children[2])->AddLayer(inC);
        s->fSwitchValues.SetValue(0, "A");
        s->fSwitchValues.SetValue(10, "B");
        s->fSwitchValues.SetValue(20, "C");
        s->SetInterpMode(c.blending);
        // The switch joins the document before anything is selected or played, since the selection
        // and fPlaying it reacts to are held by the document. The document takes it over, so the
        // test does not delete it.
        doc.AddLayer(s);
        s->SetCurFrame(0, false, kMuteHonoured);
        if (c.selectInC)
            doc.SetSelLayer(inC, false, false);
        if (c.playingFromFrame5) {
            doc.fPlaying = true;
            // Gives playback a drawing to change from. In the last case A and B are blended here
            // at 5, then B and C at 12, which leaves A at 5 and the other two at 12.
            s->SetCurFrame(5, false, kMuteHonoured);
        }
        s->SetCurFrame(c.frame, false, kMuteHonoured);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(children[i]->CurFrame(), c.frames[i]) << names[i];
    }
}

TEST(SwitchLayer, InterpolationBlendsOutgoingVectorChild)
{
    std::unique_ptr<SwitchLayer> s(static_cast<SwitchLayer*>(SwitchLayer::newSwitchLayer()));
    // Makes a drawing of points one unit apart on the line y = 1, starting at x. The switch owns
    // the layer; the returned pointer is for looking at its points.
    const auto addDrawing = [&](const char* name, float x, int points) {
        auto* layer = static_cast<MeshLayer*>(MeshLayer::newMeshLayer());
        layer->SetName(name);
        for (int i = 0; i < points; ++i)
            AddTestPoint(*layer->Mesh(), x + static_cast<float>(i), 1.0f);
        s->AddLayer(layer);
        return layer;
    };
    MeshLayer* a = addDrawing("A", 0.0f, 2);
    addDrawing("B", 1.0f, 2);
    MeshLayer* c = addDrawing("C", 5.0f, 3);
    s->fSwitchValues.SetValue(0, "A");
    // The linear setting on the outgoing key governs the blend towards the next one. Without it,
    // the test would depend on whatever interpolation a new key starts with.
    s->fSwitchValues.SetKeyInterp(0, INTERP_LINEAR, 0.0f, 0.0f);
    s->fSwitchValues.SetValue(10, "B");
    s->fSwitchValues.SetKeyInterp(10, INTERP_LINEAR, 0.0f, 0.0f);
    s->fSwitchValues.SetValue(20, "C");
    s->SetInterpMode(true);

    s->SetCurFrame(5, false, kMuteHonoured);
    // Frame 5 is halfway between the keys at 0 and 10, so point 0 goes from 0 towards 1 and stands
    // at 0.5, and point 1 goes from 1 towards 2 and stands at 1.5.
    EXPECT_POS(a->Mesh()->Point(0)->fPos, 0.5f, 1.0f);
    EXPECT_POS(a->Mesh()->Point(1)->fPos, 1.5f, 1.0f);
    EXPECT_EQ(s->ActiveChild(5), a);  // the outgoing child is drawn

    // Coming from the blended frame 5, this also shows that blending starts from the drawing's own
    // positions: x returns to 0 and does not build on the earlier 0.5.
    s->SetCurFrame(0, false, kMuteHonoured);  // frame 0 blends nothing
    EXPECT_POS(a->Mesh()->Point(0)->fPos, 0.0f, 1.0f);

    // Between B with two points and C with three there is no point-for-point match to blend by.
    s->SetCurFrame(15, false, kMuteHonoured);  // unequal point counts: nothing blended
    EXPECT_POS(c->Mesh()->Point(0)->fPos, 5.0f, 1.0f);

    // A hold that reaches the next key keeps the outgoing drawing as it is.
    for (const int hold : {10, 25}) {
        InterpSetting held;
        held.interpMode = INTERP_LINEAR;
        // The keys are 10 frames apart, so a hold of 10 leaves 0 frames to blend over and one of
        // 25 leaves -15. Dividing by either would give a meaningless position; without the hold,
        // frame 5 would put the point at 0.5.
        held.hold = hold;
        s->fSwitchValues.SetKeyInterp(0, held);
        s->SetCurFrame(5, false, kMuteHonoured);
        SCOPED_TRACE(hold);
        EXPECT_POS(a->Mesh()->Point(0)->fPos, 0.0f, 1.0f);
    }

    // Keys at the two ends of the int range blend by the true distance.
    s->fSwitchValues.Clear(-2000000000);
    s->fSwitchValues.SetValue(-2000000000, "A");
    s->fSwitchValues.SetKeyInterp(-2000000000, INTERP_LINEAR, 0.0f, 0.0f);
    s->fSwitchValues.SetValue(2000000000, "B");
    // The frame is 3000000000 past the first key and the keys are 4000000000 apart, which gives
    // 0.75. Both distances exceed the largest 32-bit int, 2147483647, so they must be worked out
    // in a wider type.
    s->SetCurFrame(1000000000, false, kMuteHonoured);
    EXPECT_POS(a->Mesh()->Point(0)->fPos, 0.75f, 1.0f);

    // Before the first key the first drawing shows as it is, not pushed away
    // from the next one.
    s->fSwitchValues.Clear(4);
    s->fSwitchValues.SetValue(4, "A");
    s->fSwitchValues.SetKeyInterp(4, INTERP_LINEAR, 0.0f, 0.0f);
    s->fSwitchValues.SetValue(14, "B");
    // Frame 2 lies two frames before the key at 4. Carrying the 10-frame blend backwards would
    // give -2 / 10 and move the point to x = -0.2.
    s->SetCurFrame(2, false, kMuteHonoured);
    EXPECT_EQ(s->ActiveChild(2), a);
    EXPECT_POS(a->Mesh()->Point(0)->fPos, 0.0f, 1.0f);
}

// When the switch changes drawings, a selected shape of the drawing now shown
// whose style is not the one new shapes take is deselected, so that a style
// edit meant for new shapes does not land on it; the drawing that goes, and a
// drawing evaluated again, keep their selection.
TEST(SwitchLayer, ChangingDrawingsDeselectsShapesUnlikeTheNewShapeStyle)
{
    struct Case {
        const char* what;
        const char* inherited;
        const char* inherited2;
        float widerBy;
        // Applies to the shape in B, the drawing that comes in; the shape in A is expected to stay
        // selected in every case.
        bool staysSelected;
    };
    const Case cases[] = {
        {"the same style", "", "", 0.0f, true},
        {"another inherited style", "style-1", "", 0.0f, false},
        {"another second inherited style", "", "style-2", 0.0f, false},
        {"another line width", "", "", 0.25f, false},
    };
    M_Shape newShapes(0);
    // The template is a process-wide pointer, and newShapes lives on this test's stack. The old
    // pointer is put back at the end so that later tests do not reach a dead shape.
    M_Shape* const before = WorkerSettings::NewShapeTemplate();
    WorkerSettings::SetNewShapeTemplate(&newShapes);
    for (const Case& c : cases) {
        std::unique_ptr<SwitchLayer> s(static_cast<SwitchLayer*>(SwitchLayer::newSwitchLayer()));
        M_Shape* shapes[2] = {};
        for (int i = 0; i < 2; ++i) {
            auto* drawing = static_cast<MeshLayer*>(MeshLayer::newMeshLayer());
            drawing->SetName(i == 0 ? "A" : "B");
            AddTestSquare(*drawing->Mesh());
            shapes[i] = drawing->Mesh()->Shape(0);
            shapes[i]->fInheritedStyleName = c.inherited;
            shapes[i]->fInheritedStyleName2 = c.inherited2;
            // Measured from the template's own width, so 0 matches it exactly whatever width a new
            // shape starts with.
            shapes[i]->fMyStyle.fLineWidth = newShapes.fMyStyle.fLineWidth + c.widerBy;
            s->AddLayer(drawing);
        }
        s->fSwitchValues.SetValue(0, "A");
        s->fSwitchValues.SetValue(10, "B");
        // Shows A before anything is selected, so that the selection is made on a drawing already
        // on show and the arrival of A itself does not count as the change.
        s->SetCurFrame(5, false, kMuteHonoured);
        shapes[0]->fSelected = true;
        shapes[1]->fSelected = true;
        // Evaluates the same drawing a second time. Even where its style differs from the
        // template, the selection must last, because no change of drawing took place.
        s->SetCurFrame(6, false, kMuteHonoured);  // still A
        EXPECT_TRUE(shapes[0]->fSelected) << c.what;
        s->SetCurFrame(10, false, kMuteHonoured);  // B comes
        EXPECT_EQ(shapes[1]->fSelected, c.staysSelected) << c.what;
        EXPECT_TRUE(shapes[0]->fSelected) << c.what;
    }
    WorkerSettings::SetNewShapeTemplate(before);
}

// A frame-by-frame switch that refers to a switch of another document takes
// the drawings added to and removed from it whenever it follows its source;
// another switch keeps its own children then.
TEST(SwitchLayer, AFrameByFrameSwitchFollowsTheDrawingsOfAnotherDocument)
{
    using Names = std::vector<std::string>;
    for (const bool frameByFrame : {false, true}) {
        SCOPED_TRACE(frameByFrame);
        TestFolder folder;
        // The file serves for its path and modification time; the document behind it is sourceDoc,
        // handed over through ZavoGlobals::ReferencedDocument.
        const std::string path = folder.Write("parts.zavoproj", "{}");
        SetFileTime(path, 1000000);
        ZavoDoc sourceDoc;
        sourceDoc.SetPath(path.c_str());
        SwitchLayer* source = MakeSwitch({"A", "gone"}).release();
        sourceDoc.AddLayer(source);
        // Duplicated while the source still holds A and "gone", so the mirror starts with these
        // two and differs from the source after the edits below.
        auto* mirror = static_cast<SwitchLayer*>(source->DuplicateLayerByReference());
        // Turns a reference within the same document into one to the file at path. Clearing
        // fSourceLayer drops the direct pointer, so the source has to be found again through the
        // other document.
        const auto external = [&](ZavoLayer* layer) {
            ZavoLayerRef ref = layer->LayerRef();
            ref.fSameDoc = false;
            ref.fDocPath = PF_Path(path.c_str());
            ref.fSourceLayer = nullptr;
            ref.fModDate = 0;
            layer->SetLayerRefInfo(ref);
        };
        external(mirror);
        // The children carry references of their own, which have to name the same file as the
        // switch's.
        for (int i = 0; i < mirror->CountLayers(); ++i)
            external(mirror->Layer(i));
        mirror->SetFBFLayer(frameByFrame);
        ZavoDoc doc;
        doc.AddLayer(mirror);
        auto* added = new TestLayer();
        added->SetName("B");
        source->AddLayer(added);
        // Index 1 is "gone", which leaves A and B. RemoveLayer hands the layer back to the caller,
        // who has to delete it.
        delete source->RemoveLayer(1);
        SetFileTime(path, 2000000);  // the other document saved with its change

        ZavoDoc* const shared = ZavoGlobals::ReferencedDocument;
        // sourceDoc ends with this pass of the loop, so the shared pointer is lent for the one
        // update and then restored.
        ZavoGlobals::ReferencedDocument = &sourceDoc;
        (void)mirror->UpdateReferencedLayer(nullptr);
        ZavoGlobals::ReferencedDocument = shared;
        Names names;
        for (int i = 0; i < mirror->CountLayers(); ++i)
            names.emplace_back(mirror->Layer(i)->Name());
        EXPECT_EQ(names, frameByFrame ? (Names{"A", "B"}) : (Names{"A", "gone"}));
    }
}

// The other document is read again only when its file changed since the
// switch last followed it: painting and rendering the switch follow it anew
// at every frame otherwise.
TEST(SwitchLayer, AFrameByFrameSwitchFollowsAnotherDocumentWhenItsFileChanges)
{
    using Names = std::vector<std::string>;
    TestFolder folder;
    const std::string path = folder.Write("parts.zavoproj", "{}");
    SetFileTime(path, 1000000);
    ZavoDoc sourceDoc;
    sourceDoc.SetPath(path.c_str());
    SwitchLayer* source = MakeSwitch({"A"}).release();
    sourceDoc.AddLayer(source);
    auto* mirror = static_cast<SwitchLayer*>(source->DuplicateLayerByReference());
    ZavoLayerRef ref = mirror->LayerRef();
    ref.fSameDoc = false;
    ref.fDocPath = PF_Path(path.c_str());
    ref.fSourceLayer = nullptr;
    ref.fModDate = 0;
    mirror->SetLayerRefInfo(ref);
    mirror->SetFBFLayer(true);
    ZavoDoc doc;
    doc.AddLayer(mirror);
    // Adds one drawing to the source, has the mirror follow, and returns the mirror's names. The
    // source grows on each call whether or not the mirror takes the change, so drawings that were
    // passed over pile up for the next one.
    const auto follow = [&](const char* added) {
        auto* drawing = new TestLayer();
        drawing->SetName(added);
        source->AddLayer(drawing);
        ZavoDoc* const shared = ZavoGlobals::ReferencedDocument;
        ZavoGlobals::ReferencedDocument = &sourceDoc;
        (void)mirror->UpdateReferencedLayer(nullptr);
        ZavoGlobals::ReferencedDocument = shared;
        Names names;
        for (int i = 0; i < mirror->CountLayers(); ++i)
            names.emplace_back(mirror->Layer(i)->Name());
        return names;
    };
    EXPECT_EQ(follow("B"), (Names{"A"})) << "the file has not changed since the switch came in";
    // A newer time lets the next call through, and it brings B and C together, as B was added
    // while the time stood still. D then waits again, because the new time has been noted.
    SetFileTime(path, 2000000);
    EXPECT_EQ(follow("C"), (Names{"A", "B", "C"})) << "the file has changed";
    EXPECT_EQ(follow("D"), (Names{"A", "B", "C"})) << "and not since";
}

TEST(SwitchLayer, CloneCopiesSwitchStateAndClearsPhysics)
{
    auto s = MakeSwitch({"A", "B"});
    s->fSwitchValues.SetValue(0, "A");
    s->fSwitchValues.SetValue(7, "B");
    s->fFrameByFrame = true;
    s->fPreviewAlignment = 2;
    s->fSourceFile = PF_Path("/tmp/mouth.txt");
    s->SetInterpMode(true);
    // A value other than -1, so that a plain copy of the field would show. The clone is to look up
    // its active child among its own children.
    s->fActiveChildIndex = 1;
    // Physics is on in the original from frame 5; the clone must come out with a single key and
    // physics off there.
    s->fEnablePhysics.SetValue(5, true);
    std::unique_ptr<SwitchLayer> copy(static_cast<SwitchLayer*>(s->Clone()));
    EXPECT_EQ(copy->CountLayers(), 2);
    EXPECT_TRUE(copy->IsFBFLayer());
    EXPECT_TRUE(copy->InterpMode());
    EXPECT_EQ(copy->fPreviewAlignment, 2);
    EXPECT_STREQ(copy->fSourceFile.Buffer(), "/tmp/mouth.txt");
    EXPECT_STREQ(copy->fSwitchValues.GetValue(8), "B");
    EXPECT_EQ(copy->fActiveChildIndex, -1);
    EXPECT_EQ(copy->fEnablePhysics.CountKeys(), 1);
    EXPECT_FALSE(copy->fEnablePhysics.GetValue(5));
}

TEST(SwitchLayer, ChannelTableInsertsTheSwitchChannel)
{
    auto s = MakeSwitch({});
    auto bone = std::unique_ptr<BoneLayer>(static_cast<BoneLayer*>(BoneLayer::newBoneLayer()));
    ASSERT_EQ(s->NumChannels(), bone->NumChannels() + 1);
    ZavoLayerChannel info;
    s->GetChannelInfo(2, &info, false);
    EXPECT_EQ(info.channelID, 10113);
    EXPECT_STREQ(info.icon, "lib_zavo/channel_switch");
    EXPECT_STREQ(info.name.Buffer(), "Switch Layer");
    EXPECT_STREQ(info.groupName.Buffer(), "Switch");
    // The channel is the member itself and not a copy, so edits made through the table reach the
    // switch.
    EXPECT_EQ(s->Channel(2, 0, nullptr, false), &s->fSwitchValues);
    for (int i : {0, 1, 3, s->NumChannels() - 1}) {
        ZavoLayerChannel ours, bones;
        s->GetChannelInfo(i, &ours, false);
        // Below index 2 both tables agree; above it the bone layer's entry sits one lower. Index 3
        // here is the bone layer's 2, and the last one here is its last.
        bone->GetChannelInfo(i < 2 ? i : i - 1, &bones, false);
        EXPECT_EQ(ours.channelID, bones.channelID) << i;
    }
}

TEST(SwitchLayer, DataFilesAndMediaQueries)
{
    auto outer = MakeSwitch({"A"});
    auto inner = MakeSwitch({"x"});
    inner->fSourceFile = PF_Path("/data/inner.txt");
    outer->fSourceFile = PF_Path("/data/outer.txt");
    outer->AddLayer(inner.release());
    PF_StringList list;
    outer->GetSwitchLayerDataFilesUsed(&list);
    // The second call adds to the same list and must not repeat a path, so the count stays at 2.
    outer->GetSwitchLayerDataFilesUsed(&list);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_STREQ(list[0], "/data/outer.txt");
    EXPECT_STREQ(list[1], "/data/inner.txt");
    EXPECT_FALSE(outer->ReferencesMediaOutsideDir("/data/"));
    EXPECT_FALSE(outer->ReferencesMediaOutsideDir("/data"));
    // "/dat" is a prefix of the text "/data/outer.txt" but not one of its folders. The two checks
    // above show that a closing slash makes no difference.
    EXPECT_TRUE(outer->ReferencesMediaOutsideDir("/dat")) << "judged by whole folder names";
    EXPECT_TRUE(outer->ReferencesMediaOutsideDir("/elsewhere/"));
    EXPECT_TRUE(outer->ReferencesMediaOutsideDir(nullptr));

    std::vector<PF_Message> nodes;
    // A null list has to be accepted without a crash.
    outer->GatherMediaFileDescriptors(nullptr);
    outer->SetName("Mouth");
    outer->GatherMediaFileDescriptors(&nodes);
    // The switch brackets whatever it contains between a start node and an end node, so even the
    // smallest result has two.
    ASSERT_GE(nodes.size(), 2u);
    EXPECT_STREQ(nodes.front().GetString("NodeType").Buffer(), "LStart");
    EXPECT_EQ(nodes.front().GetInt("LayerType"), 5);
    EXPECT_STREQ(nodes.front().GetString("BranchName").Buffer(), "Mouth");
    EXPECT_STREQ(nodes.back().GetString("NodeType").Buffer(), "LEnd");
    EXPECT_EQ(nodes.back().GetInt("LayerType"), 5);
}

// --- Persistence ---

namespace {

// Sets up the state shared by the persistence tests. The children are GroupLayers, a type the
// readers can build again from a saved layer, and the values set here are what the round trips
// have to bring back.
std::unique_ptr<SwitchLayer> PersistenceFixture()
{
    std::unique_ptr<SwitchLayer> s(static_cast<SwitchLayer*>(SwitchLayer::newSwitchLayer()));
    s->SetName("Mouth");
    for (const char* name : {"rest", "O"}) {
        ZavoLayer* child = GroupLayer::newGroupLayer();
        child->SetName(name);
        s->AddLayer(child);
    }
    s->fSwitchValues.SetValue(0, "rest");
    s->fSwitchValues.SetValue(12, "O");
    s->fFrameByFrame = true;
    s->fPreviewAlignment = 2;
    s->fInterpMode = true;
    s->fSourceFile = PF_Path("/data/mouth.txt");
    s->Expand(true);
    AddTestBone(s->fSkeleton, "jaw", -1);
    return s;
}

}  // namespace

TEST(SwitchLayerPersistence, JSONRoundTripsByteForByte)
{
    auto s = PersistenceFixture();
    const std::string first = SaveLayerJSON(*s);
    // Two texts that both lack a field would still compare equal below, so the important keys are
    // looked for first.
    for (const char* key : {"\"type\":\"SwitchLayer\"", "\"frame_by_frame\":true", "\"previewAlignment\":2",
                            "\"switch_interpolation\":true", "\"switch_keys\"", "\"skeleton\"", "\"layers\""})
        EXPECT_NE(first.find(key), std::string::npos) << key;
    std::unique_ptr<SwitchLayer> back(static_cast<SwitchLayer*>(SwitchLayer::newSwitchLayer()));
    ASSERT_TRUE(ReadLayerJSON(*back, first));
    // Saving again and comparing the texts catches a value that reading lost or altered, without
    // checking the members one by one.
    EXPECT_EQ(SaveLayerJSON(*back), first);
    // The cache is not part of the saved state; it starts empty after reading.
    EXPECT_EQ(back->fActiveChildIndex, -1);
    EXPECT_EQ(back->CountLayers(), 2);
    EXPECT_EQ(back->fSkeleton.CountBones(), 1);
}

TEST(SwitchLayerPersistence, JSONWithoutKeysKeepsDefaults)
{
    std::unique_ptr<SwitchLayer> s(static_cast<SwitchLayer*>(SwitchLayer::newSwitchLayer()));
    ASSERT_TRUE(ReadLayerJSON(*s, R"({"type":"SwitchLayer","layers":[{"type":"GroupLayer","name":"a"},)"
                                  R"({"type":"GroupLayer","name":"b"}],"enable_physics":{"type":"Bool"}})"));
    // A missing switch_keys leaves the channel with the one key it starts with, and the choice
    // then falls to the last child, b.
    EXPECT_EQ(s->fSwitchValues.CountKeys(), 1);
    EXPECT_STREQ(s->ActiveChild(3)->Name(), "b");
    EXPECT_FALSE(s->fEnablePhysics.GetValue(0));
}

TEST(SwitchLayerPersistence, LegacyRoundTripsAtEachVersion)
{
    for (const int version : {46, 47, 56}) {
        auto s = PersistenceFixture();
        const std::string first = SaveLayerLegacy(*s, version);
        // The keyword is written from version 47 on. At 46 the flag is lost on saving, yet the
        // round trip still matches, because the second save leaves it out as well.
        EXPECT_EQ(first.find("frame_by_frame") != std::string::npos, version > 46) << version;
        EXPECT_NE(first.find("### sub-layers"), std::string::npos);
        std::unique_ptr<SwitchLayer> back(static_cast<SwitchLayer*>(SwitchLayer::newSwitchLayer()));
        std::string error;
        ASSERT_TRUE(ReadLayerLegacy(*back, first, version, &error)) << error;
        EXPECT_EQ(SaveLayerLegacy(*back, version), first) << version;
        EXPECT_EQ(back->CountLayers(), 2);
        EXPECT_STREQ(back->fSourceFile.Buffer(), "/data/mouth.txt");
    }
}

TEST(SwitchLayerPersistence, LegacyErrorsAndPhysics)
{
    std::unique_ptr<SwitchLayer> s(static_cast<SwitchLayer*>(SwitchLayer::newSwitchLayer()));
    std::string error;
    EXPECT_FALSE(ReadLayerLegacy(*s, "{\n\texpanded true\n\tbogus 3\n}\n", 56, &error));
    EXPECT_EQ(error, "Unknown keyword: bogus at line 3");
    EXPECT_FALSE(ReadLayerLegacy(*s, "{\n\tswitch_interpolation maybe\n}\n", 56, &error));
    // rfind with position 0 can match at the very start alone, so this tests the beginning of the
    // message and leaves its ending open.
    EXPECT_EQ(error.rfind("Read error at line 2", 0), 0u) << error;
    // A switch has layer type 5, and a block that states another type is refused.
    EXPECT_FALSE(ReadLayerLegacy(*s, "{\n\tlayer_type 99\n}\n", 56, &error));
    // The input ends right after a keyword, before its value and the closing brace.
    EXPECT_FALSE(ReadLayerLegacy(*s, "{\n\texpanded", 56, &error));

    ASSERT_TRUE(ReadLayerLegacy(*s, "{\n\tenable_physics true\n}\n", 20, &error)) << error;
    // The block reads without error, but the switch does not keep the physics flag it asks for.
    EXPECT_FALSE(s->fEnablePhysics.GetValue(0));
}

TEST(SwitchLayerPersistence, ShallowSnapshotsLeaveChildrenAlone)
{
    auto s = PersistenceFixture();
    s->fShallowSnapshot = true;
    const std::string json = SaveLayerJSON(*s);
    const std::string legacy = SaveLayerLegacy(*s, 56);
    EXPECT_EQ(json.find("\"layers\""), std::string::npos);
    EXPECT_EQ(legacy.find("### sub-layers"), std::string::npos);
    // Reads the snapshot back into the layer it came from. As it holds no children, reading must
    // neither clear nor double the two already there.
    ASSERT_TRUE(ReadLayerJSON(*s, json));
    EXPECT_EQ(s->CountLayers(), 2);
    ASSERT_TRUE(ReadLayerLegacy(*s, legacy, 56));
    EXPECT_EQ(s->CountLayers(), 2);
}

// A value of the wrong kind or out of every range refuses the layer, and a
// legacy block's values at the ends of the int range or not numbers at all
// are read or refused without harm.
TEST(SwitchLayerPersistence, HostileValuesAreRefusedOrReadSafely)
{
    // Each text has one bad field: a string for a flag, a number too large for an int or even for
    // a double, a null, or an object and an array in each other's place.
    for (const char* json : {R"({"type":"SwitchLayer","frame_by_frame":"yes"})",
                             R"({"type":"SwitchLayer","previewAlignment":99999999999})",
                             R"({"type":"SwitchLayer","previewAlignment":1e999})",
                             R"({"type":"SwitchLayer","switch_data":5})",
                             R"({"type":"SwitchLayer","switch_interpolation":null})",
                             R"({"type":"SwitchLayer","switch_keys":7})",
                             R"({"type":"SwitchLayer","skeleton":[]})",
                             R"({"type":"SwitchLayer","layers":{"type":"GroupLayer"}})"}) {
        // A new fixture for each text, so that no case starts from what an earlier refused read
        // left behind.
        auto s = PersistenceFixture();
        EXPECT_FALSE(ReadLayerJSON(*s, json)) << json;
    }
    // An oversized group_mask is accepted, while a number that is not finite, a layer type other
    // than the switch's and a keyword followed by the end of the text are refused.
    struct {
        const char* block;
        bool reads;
    } const legacy[] = {
        {"{\n\tgroup_mask 2147483647\n}\n", true},
        {"{\n\tgroup_mask 99999999999\n}\n", true},
        {"{\n\tgravity nan -inf\n}\n", false},
        {"{\n\tlayer_type -2147483648\n}\n", false},
        {"{\n\tlayer_type 2147483647\n}\n", false},
        {"{\n\tswitch_keys\n", false},
        {"{\n\tswitch_data\n", false},
    };
    for (const auto& c : legacy) {
        auto s = PersistenceFixture();
        std::string error;
        EXPECT_EQ(ReadLayerLegacy(*s, c.block, 56, &error), c.reads) << c.block << error;
        // Checked after refused reads too, so a block that fails partway must not leave physics
        // switched on.
        EXPECT_FALSE(s->fEnablePhysics.GetValue(0)) << c.block;
    }
}
