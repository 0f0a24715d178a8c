// The Edit menu of the main window: the point, bone and layer clipboards and
// their snapshots, undo and redo, layer scale normalisation and locking.
#include "mainlayercommandstest.h"

#include "animvec3.h"
#include "commandcontext.h"
#include "layerwnd.h"
#include "m_shape.h"
#include "m_style.h"
#include "mainclipboard.h"
#include "pf_documentformat.h"
#include "pf_modalanswers.h"
#include "pf_undoer.h"
#include "scriptinterface.h"
#include "scriptlock.h"
#include "scriptmanager.h"
#include "shippedresources.h"
#include "toolscript.h"
#include "zavocommands.h"
#include "zavodocreader.h"
#include "zavodoc.h"
#include "zavodoclimits.h"
#include "zavoglobals.h"
#include "zavomessageids.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <lua.hpp>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <ostream>

namespace {

// Parses the clipboard's text so that a test can look at single fields, or damage one and write
// the result back. Text that is not a JSON object comes out as an empty object, so a missing key
// then reads as 0 or as an empty array instead of failing here; callers have to check a field such
// as "version" themselves.
QJsonObject Snapshot(const PF_Undoer& buffer)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(buffer.text())).object();
}

// A layer's bone, the bones of two of its points and how many bones may bend it.
struct Bindings {
    // The numbers are bone indices in the skeleton of the bone layer above, so the same number can
    // mean different bones under different parents. A layer or point that has lost its bone is
    // expected as -1.
    int layer, hipPoint, tailPoint, flexiBones;
    bool operator==(const Bindings&) const = default;
};

// GoogleTest prints a failed comparison through this operator, which it finds because it stands in
// the same namespace as the type. A failure then shows the four values by name instead of raw
// bytes.
std::ostream& operator<<(std::ostream& out, const Bindings& b)
{
    return out << "layer " << b.layer << ", points " << b.hipPoint << " " << b.tailPoint << ", flexi " << b.flexiBones;
}

}  // namespace

// The order of the cases matters: the last one copies nothing and expects the four points and four
// segments that the case before it left on the clipboard.
TEST_F(MainLayerCommandsTest, CopyKeepsTheSelectedPointsAndTheSegmentsBetweenThem)
{
    // A segment is copied when both its ends are selected. With 0, 1 and 2 of the square 0-1-2-3,
    // segments 0-1 and 1-2 survive while 2-3 and 3-0 each miss an end, so the copy has two
    // segments and is open. Points 0 and 2 share no segment at all.
    const struct {
        const char* name;
        std::initializer_list<int> selected;
        int points;
        int segments;
        bool closed;
    } kCases[] = {
        {"three of a closed square", {0, 1, 2}, 3, 2, false},
        {"a whole closed square", {0, 1, 2, 3}, 4, 4, true},
        {"two apart keep nothing, so the clipboard keeps the last copy", {0, 2}, 4, 4, true},
    };
    OpenCommandWindow();
    ZavoDoc* doc = NewDocument();
    M_Mesh& mesh = *FirstVectorLayer()->Mesh();
    AddCurve(mesh, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true);
    ASSERT_EQ(mesh.CountCurves(), 1);
    ASSERT_EQ(mesh.CountPoints(), 4);
    for (const auto& entry : kCases) {
        SCOPED_TRACE(entry.name);
        SelectPoints(mesh, entry.selected);
        Command(MainCommand::kEditCopy);
        const QJsonObject snapshot = Snapshot(Layer()->fPointClipboard);
        EXPECT_EQ(snapshot["version"].toInt(), 1040);
        ASSERT_EQ(snapshot["meshes"].toArray().size(), 1);
        // The copy as it pastes into an empty mesh.
        M_Mesh pasted;
        // Loading the snapshot into a mesh of its own checks the copy by itself, with no paste
        // into the document whose square the next case still needs. The array was just asserted to
        // hold one mesh, so the counts below are for a single load.
        Layer()->fPointClipboard.read([&](const ZavoDocReader& reader) {
            reader.readArray("meshes", true, [&](unsigned) {
                reader.readObject(true, [&] { pasted.Load(reader, true, "", doc); });
            });
            return true;
        });
        EXPECT_EQ(pasted.CountPoints(), entry.points);
        int segments = 0;
        bool closed = false;
        // Sums over all curves, because a copy that split the square into several curves would
        // otherwise go unnoticed.
        for (int c = 0; c < pasted.CountCurves(); ++c) {
            segments += pasted.Curve(c)->CountSegments();
            closed = closed || pasted.Curve(c)->fClosed;
        }
        EXPECT_EQ(segments, entry.segments);
        EXPECT_EQ(closed, entry.closed);
    }
    EXPECT_EQ(mesh.CountPoints(), 4);  // the original stays whole
}

// A bone number means something only within its own skeleton. Points bound to bone 0 of "Rig" keep
// that 0 under a bone layer called "Rig", and are set to -2, the flexible binding, under "Other".
TEST_F(MainLayerCommandsTest, PointsPastedUnderAnotherBoneLayerBecomeFlexiBound)
{
    const struct {
        const char* target;
        int parent;
    } kCases[] = {{"Other", -2}, {"Rig", 0}};
    for (const auto& entry : kCases) {
        SCOPED_TRACE(entry.target);
        OpenCommandWindow();
        ZavoDoc* doc = NewDocument();
        MeshLayer* source = VectorLayerInBoneLayer(doc, "Rig");
        AddCurve(*source->Mesh(), {{0, 0}, {1, 0}}, false);
        for (int i = 0; i < 2; ++i) {
            source->Mesh()->Point(i)->fParent = 0;
            source->Mesh()->Point(i)->fSelected = true;
        }
        Command(MainCommand::kEditCopy);
        // The name of the bone layer is remembered beside the points at copy time; the paste needs
        // it to tell whether the copied bone numbers can be matched in the target.
        EXPECT_EQ(std::string(Layer()->fPointClipboardBoneLayer.Buffer()), "Rig");
        MeshLayer* target = VectorLayerInBoneLayer(doc, entry.target);
        Command(MainCommand::kEditPaste);
        M_Mesh& mesh = *target->Mesh();
        // Two points, not four, show that the target is a mesh of its own even when its bone layer
        // has the same name as the source's.
        ASSERT_EQ(mesh.CountPoints(), 2);
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(mesh.Point(i)->fParent, entry.parent);
        // The window goes at the end of each round so that the next one starts without clipboards
        // or documents left from this one. The pointer is cleared at once so that nothing is left
        // pointing at the deleted window.
        delete fWindow;
        fWindow = nullptr;
    }
}

// The same-named bone layer of another document numbers its bones its own way.
TEST_F(MainLayerCommandsTest, PointsPastedIntoAnotherDocumentFollowTheirBonesByName)
{
    // The source numbers its bones Hip 0, Arm 1, Tail 2 and the target Arm 0, Hip 1. A point on
    // Arm therefore goes from 1 to 0, one on Hip from 0 to 1, and one on Tail, which the target
    // lacks, becomes -2.
    const struct {
        const char* bone;
        int sourceParent;
        int pastedParent;
    } kCases[] = {
        {"Arm: the target's first bone", 1, 0},
        {"Hip: the target's second bone", 0, 1},
        {"Tail: the target has none", 2, -2},
    };
    // The helper's bone layer already comes with one bone, so the first name renames that bone and
    // the others add new ones. The list must hold at least one name, and its order gives the bone
    // numbers.
    const auto rig = [](MeshLayer* layer, const std::vector<const char*>& names) {
        M_Skeleton& skeleton = *static_cast<BoneLayer*>(layer->Parent())->Skeleton();
        skeleton.Bone(0)->fName = names[0];
        for (size_t i = 1; i < names.size(); ++i)
            skeleton.AddBone(0)->fName = names[i];
    };
    OpenCommandWindow();
    MeshLayer* source = VectorLayerInBoneLayer(NewDocument(), "Rig");
    rig(source, {"Hip", "Arm", "Tail"});
    std::vector<PF_Vector2> points;
    // There is one point for each case, so point i of the curve carries the binding of case i. The
    // target mesh starts empty and pasted points keep their order, so the same index finds the
    // result.
    for (size_t i = 0; i < std::size(kCases); ++i)
        points.push_back({static_cast<float>(i), 0});
    AddCurve(*source->Mesh(), points, false);
    for (size_t i = 0; i < std::size(kCases); ++i) {
        source->Mesh()->Point(static_cast<int>(i))->fParent = kCases[i].sourceParent;
        source->Mesh()->Point(static_cast<int>(i))->fSelected = true;
    }
    Command(MainCommand::kEditCopy);
    MeshLayer* target = VectorLayerInBoneLayer(NewDocument(), "Rig");
    rig(target, {"Arm", "Hip"});
    Command(MainCommand::kEditPaste);
    ASSERT_EQ(target->Mesh()->CountPoints(), static_cast<int>(std::size(kCases)));
    for (size_t i = 0; i < std::size(kCases); ++i) {
        SCOPED_TRACE(kCases[i].bone);
        EXPECT_EQ(target->Mesh()->Point(static_cast<int>(i))->fParent, kCases[i].pastedParent);
    }
}

// Another instance's copy on the system clipboard brings the bone layer it
// was made under, none perhaps: the bone layer of our own last copy does not
// decide how its points bind.
TEST_F(MainLayerCommandsTest, PointsOfAnotherInstancesCopyBindAsThatCopysBoneLayerSays)
{
    // The bone names travel as one text with each name ended by a line break, in the order of the
    // bone numbers: "Root\n" says that bone 0 was called Root.
    const struct {
        const char* name;
        const char* boneLayer;
        const char* boneNames;
        int pastedParent;
    } kCases[] = {
        {"copied under no bone layer", "", "", -2},
        {"copied under a bone layer of the same name", "Rig", "Root\n", 0},
    };
    for (const auto& entry : kCases) {
        SCOPED_TRACE(entry.name);
        OpenCommandWindow();
        ZavoDoc* doc = NewDocument();
        MeshLayer* rig = VectorLayerInBoneLayer(doc, "Rig");
        static_cast<BoneLayer*>(rig->Parent())->Skeleton()->Bone(0)->fName = "Root";
        AddCurve(*rig->Mesh(), {{0, 0}, {1, 0}}, false);
        for (int i = 0; i < 2; ++i) {
            rig->Mesh()->Point(i)->fParent = 0;
            rig->Mesh()->Point(i)->fSelected = true;
        }
        Command(MainCommand::kEditCopy);
        ASSERT_EQ(std::string(Layer()->fPointClipboardBoneLayer.Buffer()), "Rig");
        // The other instance's points are bound to its bone 0, as ours are.
        const std::string foreign = Layer()->fPointClipboard.text();
        // Stands in for a copy made elsewhere: the system clipboard is emptied and filled with the
        // same points but its own bone layer and names. The window still remembers "Rig" from its
        // own copy, so a paste that trusted that memory would bind the first case's points to bone
        // 0 instead of -2.
        MainClipboard::Clear();
        MainClipboard::Add(MainClipboard::kPointsType, foreign);
        MainClipboard::Add(MainClipboard::kPointsBoneLayerType, entry.boneLayer);
        MainClipboard::Add(MainClipboard::kPointsBoneNamesType, entry.boneNames);
        Command(MainCommand::kEditPaste);
        M_Mesh& mesh = *rig->Mesh();
        // The mesh holds its two original points and the two pasted ones, so the pasted ones are
        // numbers 2 and 3.
        ASSERT_EQ(mesh.CountPoints(), 4);
        for (int i = 2; i < 4; ++i)
            EXPECT_EQ(mesh.Point(i)->fParent, entry.pastedParent) << i;
        // The system clipboard outlives the window, and what is left on it would be found by the
        // next paste, in this test or a later one.
        QGuiApplication::clipboard()->clear();
        delete fWindow;
        fWindow = nullptr;
    }
}

// Two styles exist and the copied shape uses one. The paste into the same document finds that
// style there and the count stays 2; the paste into the empty document has to add it, and the
// count becomes 1, not 2.
TEST_F(MainLayerCommandsTest, ALayerPastedIntoAnotherDocumentBringsOnlyTheStylesItUsesAndLacks)
{
    OpenCommandWindow();
    ZavoDoc* source = NewDocument();
    auto* used = new M_Style(0);
    used->fName = "Used";
    auto* unused = new M_Style(0);
    unused->fName = "Unused";
    source->AddStyle(used);
    source->AddStyle(unused);
    M_Mesh& mesh = *FirstVectorLayer()->Mesh();
    AddCurve(mesh, {{0, 0}, {1, 0}, {1, 1}}, true);
    auto* shape = new M_Shape(0);
    // A closed curve of three points has three segments, numbered 0 to 2, so the shape covers the
    // whole triangle on curve 0.
    for (int segment = 0; segment < 3; ++segment)
        shape->AddEdge(0, segment);
    shape->fInheritedStyleName = used->fUUID;
    mesh.AddShape(shape);
    // The shape names its style by UUID, and relinking connects that name to the style object.
    // This comes before the copy so that the layer really counts as using the style.
    source->RelinkStyles(nullptr, false, false);
    Command(MainCommand::kEditCopyLayer);
    EXPECT_EQ(Snapshot(Layer()->fLayerClipboard)["version"].toInt(), 1040);

    Command(MainCommand::kEditPasteLayer);  // into the same document: no style is added
    EXPECT_EQ(source->CountStyles(), 2);

    ZavoDoc* other = NewDocument();
    // Were this the same document, the style would be found already there and the counts below
    // would say nothing about bringing it along.
    ASSERT_NE(other, source);
    const int layers = other->CountLayers();
    Command(MainCommand::kEditPasteLayer);
    EXPECT_EQ(other->CountLayers(), layers + 1);
    ASSERT_EQ(other->CountStyles(), 1);
    EXPECT_EQ(std::string(other->Style(0)->fName.Buffer()), "Used");
    EXPECT_NE(std::string(other->SelLayer()->UUID()), std::string(FirstVectorLayer()->UUID()));
}

// A bone snapshot on the system clipboard that breaks off half way leaves
// the skeleton, the document's changed mark and the undo list as they were.
TEST_F(MainLayerCommandsTest, AnUnreadableBoneSnapshotPastesNothing)
{
    OpenCommandWindow();
    ZavoDoc* doc = NewDocument();
    auto* bones = static_cast<BoneLayer*>(ZavoLayer::CreateLayer(LT_BONE));
    bones->SetDoc(doc);
    doc->AddLayer(bones);
    bones->Skeleton()->AddBone(0)->fSelected = true;
    doc->SetSelLayer(bones, false, true);
    Command(MainCommand::kEditCopy);
    QJsonObject snapshot = Snapshot(Layer()->fBoneClipboard);
    QJsonObject bone = snapshot["bone"].toObject();
    // The first entry is a good bone and the second is not one, so reading gets part of the way
    // before it fails. A paste that added bones as it read them would leave two bones here instead
    // of one.
    bone["bones"] = QJsonArray {bone["bones"].toArray()[0], QStringLiteral("not a bone")};
    snapshot["bone"] = bone;
    MainClipboard::Clear();
    MainClipboard::Add(MainClipboard::kBonesType, QJsonDocument(snapshot).toJson().toStdString());
    // Building the rig may have marked the document as changed, so the mark is cleared and the
    // undo position noted right before the paste. What the checks find afterwards can then come
    // from the paste alone.
    doc->fDirty = false;
    const int undo = doc->fUndoCount;
    Command(MainCommand::kEditPaste);
    EXPECT_EQ(bones->Skeleton()->CountBones(), 1);
    EXPECT_EQ(doc->fUndoCount, undo);
    EXPECT_FALSE(doc->fDirty);
}

// Bones pasted into another rig join it: the rig binds its points as before.
// A rig without bones is made from the copy, and binds as the copied one did.
TEST_F(MainLayerCommandsTest, PastedBonesLeaveTheRigsBindingModeAlone)
{
    // What decides is targetBones: with 1 the target's own mode has to survive, with 0 the
    // source's mode replaces it. The source and target modes differ in each case, so a wrong
    // choice cannot pass by chance.
    const struct {
        const char* name;
        int source, target, targetBones, pastedMode;
    } kCases[] = {
        {"region bones into a flexible rig", M_Skeleton::kRegionBinding, M_Skeleton::kFlexibleBinding, 1,
         M_Skeleton::kFlexibleBinding},
        {"flexible bones into a region rig", M_Skeleton::kFlexibleBinding, M_Skeleton::kRegionBinding, 1,
         M_Skeleton::kRegionBinding},
        {"region bones into a rig without bones", M_Skeleton::kRegionBinding, M_Skeleton::kFlexibleBinding, 0,
         M_Skeleton::kRegionBinding},
    };
    OpenCommandWindow();
    ZavoDoc* doc = NewDocument();
    // New bones are selected because the copy takes the selected ones. Each case gets its own pair
    // of layers in the shared document, so modes and bones from earlier cases do not mix in.
    const auto rig = [doc](int mode, int bones) {
        auto* layer = static_cast<BoneLayer*>(ZavoLayer::CreateLayer(LT_BONE));
        layer->SetDoc(doc);
        doc->AddLayer(layer);
        layer->Skeleton()->fBindingMode = mode;
        for (int i = 0; i < bones; ++i)
            layer->Skeleton()->AddBone(0)->fSelected = true;
        return layer;
    };
    for (const auto& entry : kCases) {
        SCOPED_TRACE(entry.name);
        BoneLayer* source = rig(entry.source, 1);
        BoneLayer* target = rig(entry.target, entry.targetBones);
        doc->SetSelLayer(source, false, true);
        Command(MainCommand::kEditCopy);
        doc->SetSelLayer(target, false, true);
        Command(MainCommand::kEditPaste);
        // The source has a single bone, so the target grows by exactly one: from 1 to 2, or from 0
        // to 1.
        EXPECT_EQ(target->Skeleton()->CountBones(), entry.targetBones + 1);
        EXPECT_EQ(target->Skeleton()->fBindingMode, entry.pastedMode);
    }
}

// Pasted bones name each other in their parent channels, in the keys of the
// channels' actions too: every key is renumbered after the bones already there.
TEST_F(MainLayerCommandsTest, PastedBonesNameEachOtherInTheirChannelsActionsToo)
{
    OpenCommandWindow();
    ZavoDoc* doc = NewDocument();
    M_Skeleton* skeleton = CurrentBoneLayersSkeleton(doc);
    skeleton->AddBone(0);
    skeleton->AddBone(0);
    // Bone 1 follows bone 0 at frame 3 of the channel itself and at frame 5 of its action "swing".
    // While a pose is active, SetValue writes into that action; setting it back to null makes the
    // channel itself current again before the copy.
    AnimVal& parent = skeleton->Bone(1)->fAnimParent;
    parent.SetValue(3, 0.0f);  // bone 0
    parent.SetActivePose("swing");
    parent.SetValue(5, 0.0f);
    parent.SetActivePose(nullptr);
    skeleton->Bone(0)->fSelected = skeleton->Bone(1)->fSelected = true;
    Command(MainCommand::kEditCopy);
    Command(MainCommand::kEditPaste);
    ASSERT_EQ(skeleton->CountBones(), 4);
    const AnimVal& pasted = skeleton->Bone(3)->fAnimParent;
    const auto* swing = static_cast<const AnimVal*>(pasted.ActionByName("swing"));
    ASSERT_NE(swing, nullptr);
    // The copies of bones 0 and 1 are appended as bones 2 and 3. Bone 3 must follow the copy of
    // bone 0, so its parent value becomes 0 + 2 = 2 in both places. A value still at 0 would tie
    // the pasted bone to the original one.
    for (const auto& [channel, frame] : {std::pair{&pasted, 3}, std::pair{swing, 5}}) {
        SCOPED_TRACE(frame);
        // This has to hold before the value is read, because the index from FindKey is used
        // directly on the list of values.
        ASSERT_TRUE(channel->HasKey(frame));
        EXPECT_EQ(channel->fVals[channel->FindKey(frame)], 2.0f);
    }
}

// A layer snapshot that breaks off half way, in the layer or in its styles,
// pastes no layer and adds no style.
TEST_F(MainLayerCommandsTest, AnUnreadableLayerSnapshotPastesNothing)
{
    // One case spoils a field inside the layer, the other the style list, whose first entry is
    // still an object. A paste that added the layer or a style before it had read everything would
    // change one of the two counts.
    const struct {
        const char* name;
        const char* key;
        QJsonValue value;
    } kCases[] = {
        {"layer field", "visible", QStringLiteral("not a bool")},
        {"style", "styles", QJsonArray {QJsonObject {}, QStringLiteral("not a style")}},
    };
    OpenCommandWindow();
    ZavoDoc* source = NewDocument();
    source->AddStyle(new M_Style(0));
    Command(MainCommand::kEditCopyLayer);
    const QJsonObject good = Snapshot(Layer()->fLayerClipboard);
    ZavoDoc* other = NewDocument();
    ASSERT_NE(other, source);
    for (const auto& entry : kCases) {
        SCOPED_TRACE(entry.name);
        // Each case damages a fresh copy of the good snapshot; otherwise the second case would
        // fail on the first one's damage and its own would go untested.
        QJsonObject broken = good;
        // The styles stand at the top level of the snapshot, beside the layer, while "visible"
        // belongs to the layer object. That object is a copy, so it has to be put back after the
        // change.
        if (std::string(entry.key) == "styles") {
            broken["styles"] = entry.value;
        } else {
            QJsonObject layer = broken["layer"].toObject();
            layer[entry.key] = entry.value;
            broken["layer"] = layer;
        }
        MainClipboard::Clear();
        MainClipboard::Add(MainClipboard::kLayerType, QJsonDocument(broken).toJson().toStdString());
        const int layers = other->CountLayers();
        const int styles = other->CountStyles();
        Command(MainCommand::kEditPasteLayer);
        EXPECT_EQ(other->CountLayers(), layers);
        EXPECT_EQ(other->CountStyles(), styles);
    }
}

// A layer snapshot whose groups nest deeper, where the layer would stand,
// than a document may nest its layers pastes nothing: the document would
// no longer open. One that reaches the bound exactly pastes.
TEST_F(MainLayerCommandsTest, ALayerSnapshotNestedTooDeepPastesNothing)
{
    // The pasted group counts as a level too. At the top, 1 + 999 makes 1000 levels and pastes,
    // while 1 + 1000 makes 1001 and does not. Inside a group the same 999 come to 1 + 1 + 999 =
    // 1001, so what fits at the top is refused there.
    const struct {
        const char* name;
        bool intoAGroup;
        int groups;  // nested in the pasted group
        bool pastes;
    } kCases[] = {
        {"at the top, to the bound", false, 999, true},
        {"at the top, past the bound", false, 1000, false},
        {"in a group, past the bound", true, 999, false},
    };
    OpenCommandWindow();
    ZavoDoc* doc = NewDocument();
    auto* outer = static_cast<GroupLayer*>(ZavoLayer::CreateLayer(LT_GROUP));
    outer->SetDoc(doc);
    doc->AddLayer(outer);
    doc->SetSelLayer(outer, false, true);
    Command(MainCommand::kEditCopyLayer);
    // Taken while the group is still empty: the text trick below looks for an empty child list,
    // and the group gets a child further down.
    const QJsonObject snapshot = Snapshot(Layer()->fLayerClipboard);
    // The group's text with its empty child list as the place for the next level.
    const std::string group = QJsonDocument(snapshot["layer"].toObject()).toJson(QJsonDocument::Compact).toStdString();
    // Marks the place just behind the opening bracket of the child list. The search relies on the
    // compact form, which writes no blanks between the key and the brackets.
    const size_t hole = group.find("\"layers\":[]") + std::strlen("\"layers\":[");
    ZavoLayer* inner = FirstVectorLayer();
    // The layer leaves the root before it joins the group, so that it is never in two child lists.
    // From then on it serves as the selection that makes a paste land inside the group.
    doc->Root()->RemoveLayer(inner, false);
    outer->AddLayer(inner);
    for (const auto& entry : kCases) {
        SCOPED_TRACE(entry.name);
        std::string nested;
        // All the front halves come first and then as many back halves, so each group sits in the
        // child list of the one before. For one nested group that gives front, front, back, back.
        // The loops run groups + 1 times to include the pasted group itself.
        for (int i = 0; i <= entry.groups; ++i)
            nested += group.substr(0, hole);
        for (int i = 0; i <= entry.groups; ++i)
            nested += group.substr(hole);
        // The nest is put in as plain text and does not pass through QJsonDocument. Each group
        // adds an object and an array, so the deepest case comes to about two thousand JSON
        // levels.
        QJsonObject top = snapshot;
        top.remove("layer");
        std::string text = QJsonDocument(top).toJson(QJsonDocument::Compact).toStdString();
        // Position 1 is just behind the opening brace. The comma that follows the layer is valid
        // because other members, such as the version, still come after it.
        text.insert(1, "\"layer\":" + nested + ",");
        MainClipboard::Clear();
        MainClipboard::Add(MainClipboard::kLayerType, text);
        doc->SetSelLayer(entry.intoAGroup ? inner : outer, false, true);
        // The new layer lands at the top or in the group depending on the selection; the sum of
        // both lists finds it in either place.
        const int layers = doc->CountLayers() + outer->CountLayers();
        Command(MainCommand::kEditPasteLayer);
        EXPECT_EQ(doc->CountLayers() + outer->CountLayers(), layers + (entry.pastes ? 1 : 0));
    }
}

// The document's own layers count too: a layer that would take the document
// past the layers a document may hold pastes nothing, however few it brings.
TEST_F(MainLayerCommandsTest, ALayerPastesOnlyWhileTheDocumentHasRoomForIt)
{
    OpenCommandWindow();
    ZavoDoc* doc = NewDocument();
    auto* group = static_cast<GroupLayer*>(ZavoLayer::CreateLayer(LT_GROUP));
    group->SetDoc(doc);
    doc->AddLayer(group);
    doc->SetSelLayer(group, false, true);
    Command(MainCommand::kEditCopyLayer);
    const QJsonObject snapshot = Snapshot(Layer()->fLayerClipboard);
    const std::string empty = QJsonDocument(snapshot["layer"].toObject()).toJson(QJsonDocument::Compact).toStdString();
    const size_t hole = empty.find("\"layers\":[]") + std::strlen("\"layers\":[");
    // A group of empty groups, half of what a document may hold.
    constexpr size_t kChildren = ZavoDocLimits::kMaxLayers / 2;
    std::string children;
    // The children are joined with commas between them and none before the first, so the result
    // can go into the empty child list as it stands.
    for (size_t i = 0; i < kChildren; ++i)
        children += (i ? "," : "") + empty;
    QJsonObject top = snapshot;
    top.remove("layer");
    std::string text = QJsonDocument(top).toJson(QJsonDocument::Compact).toStdString();
    text.insert(1, "\"layer\":" + empty.substr(0, hole) + children + empty.substr(hole) + ",");
    MainClipboard::Clear();
    MainClipboard::Add(MainClipboard::kLayerType, text);
    const size_t before = ZavoDoc::MeasureLayerTree(*doc->Root()).count - 1;
    Command(MainCommand::kEditPasteLayer);
    const size_t once = ZavoDoc::MeasureLayerTree(*doc->Root()).count - 1;
    // One paste brings the children and the group around them, half the maximum plus one. A second
    // would bring as many again, and twice that is over the maximum whatever else the document
    // holds.
    EXPECT_EQ(once, before + kChildren + 1);
    Command(MainCommand::kEditPasteLayer);
    // The refused paste must leave the count exactly as it was: a group cut down to the room left
    // would be wrong as well.
    EXPECT_EQ(ZavoDoc::MeasureLayerTree(*doc->Root()).count - 1, once);
    // The real purpose of the bound: what the accepted paste made must still be a document that
    // can be opened again after saving.
    EXPECT_TRUE(doc->ReasonAFileWouldNotReopen(false).IsEmpty());
}

// The copy carries the styles: a style deleted since the copy comes back
// with the pasted layer that uses it, and a document opened where a closed
// one lay in memory is still another document.
TEST_F(MainLayerCommandsTest, ALayerPastedAfterItsSourceChangedStillInheritsItsStyle)
{
    const struct {
        const char* name;
        bool closeSource;
    } kCases[] = {{"style deleted", false}, {"source closed, another opened", true}};
    for (const auto& entry : kCases) {
        SCOPED_TRACE(entry.name);
        OpenCommandWindow();
        ZavoDoc* doc = NewDocument();
        auto* style = new M_Style(0);
        style->fName = "Used";
        doc->AddStyle(style);
        // Kept as a string of its own, because the style is deleted, or its document closed,
        // before the comparison below.
        const std::string uuid = style->fUUID.Buffer();
        M_Mesh& mesh = *FirstVectorLayer()->Mesh();
        AddCurve(mesh, {{0, 0}, {1, 0}, {1, 1}}, true);
        auto* shape = new M_Shape(0);
        for (int segment = 0; segment < 3; ++segment)
            shape->AddEdge(0, segment);
        shape->fInheritedStyleName = style->fUUID;
        mesh.AddShape(shape);
        doc->RelinkStyles(nullptr, false, false);
        Command(MainCommand::kEditCopyLayer);
        if (entry.closeSource) {
            Send(MainCommand::kFileClose);
            doc = NewDocument();
        } else {
            doc->RemoveStyle(style, nullptr);  // as the style panel's Delete does
            delete style;
        }

        Command(MainCommand::kEditPasteLayer);
        ASSERT_EQ(doc->CountStyles(), 1);
        EXPECT_EQ(std::string(doc->Style(0)->fUUID.Buffer()), uuid);
        M_Mesh* pasted = static_cast<MeshLayer*>(doc->SelLayer())->Mesh();
        ASSERT_EQ(pasted->CountShapes(), 1);
        // Compares the pointer, not just the UUID: the pasted shape must be connected to the style
        // object this document now holds, and not to the one that is gone.
        EXPECT_EQ(pasted->Shape(0)->fInheritedStyle, doc->Style(0));
        delete fWindow;
        fWindow = nullptr;
    }
}

// Three pastes fail in different ways: well-formed JSON whose layer cannot be made, text that is
// not JSON, and an empty point clipboard. Each has to send exactly one notice, so the list holds
// three.
TEST_F(MainLayerCommandsTest, APasteIsAnnouncedEvenWhenItFails)
{
    OpenCommandWindow();
    NewDocument();
    NoticeCounter notices;
    // Registered after the document is made, so that its creation is not counted. The centre holds
    // a pointer to a local object; it has to be removed before the test ends, and an ASSERT placed
    // in between could leave early and skip that.
    PF_NotificationCenter::DefaultCenter()->AddObserver(&notices, ZavoMessageId::kDocumentEdited);
    Layer()->fLayerClipboard.setText("{\"version\":1040,\"type\":999,\"layer\":{}}");
    Command(MainCommand::kEditPasteLayer);
    Layer()->fLayerClipboard.setText("not json");
    Command(MainCommand::kEditPasteLayer);
    Command(MainCommand::kEditPaste);  // nothing to paste
    PF_NotificationCenter::DefaultCenter()->RemoveObserver(&notices, nullptr);
    EXPECT_EQ(notices.fCodes, (std::vector<int>{ZavoMessageId::kDocumentEdited, ZavoMessageId::kDocumentEdited,
                                                ZavoMessageId::kDocumentEdited}));
}

TEST_F(MainLayerCommandsTest, RedoAtTheLastUndoPositionDoesNothing)
{
    OpenCommandWindow();
    ZavoDoc* doc = NewDocument();
    // Puts the document at the last position by hand, without recording that many steps. A redo
    // that did not check the limit would move on to kUndoLevels + 1.
    doc->fUndoCount = ZavoDoc::kUndoLevels;
    Command(MainCommand::kEditRedo);
    EXPECT_EQ(doc->fUndoCount, ZavoDoc::kUndoLevels);
    // No recorded steps stand behind the number set above, so it is put back before the document
    // is closed.
    doc->fUndoCount = 0;
}

TEST_F(MainLayerCommandsTest, UndoAndRedoTakeBackAPaste)
{
    OpenCommandWindow();
    NewDocument();
    M_Mesh* mesh = FirstVectorLayer()->Mesh();
    AddCurve(*mesh, {{0, 0}, {1, 0}}, false);
    SelectPoints(*mesh, {0, 1});
    Command(MainCommand::kEditCopy);
    Command(MainCommand::kEditPaste);
    // The mesh is fetched again after each command instead of using the earlier pointer, so the
    // checks do not depend on undo and redo keeping the same layer object. The count goes from 2
    // to 4 with the paste, back to 2 and to 4 again.
    EXPECT_EQ(FirstVectorLayer()->Mesh()->CountPoints(), 4);
    Command(MainCommand::kEditUndo);
    EXPECT_EQ(FirstVectorLayer()->Mesh()->CountPoints(), 2);
    Command(MainCommand::kEditRedo);
    EXPECT_EQ(FirstVectorLayer()->Mesh()->CountPoints(), 4);
}

// Pasted points sit where the copied ones do, in their order: positions the
// snapshot writes in full come back exactly.
TEST_F(MainLayerCommandsTest, PastedPointsSitWhereTheCopiedOnesDo)
{
    OpenCommandWindow();
    NewDocument();
    // Most of these values are exact in binary, but 0.001 is not: it comes back unchanged only if
    // the snapshot writes enough digits. That is why the comparison below is exact and allows no
    // rounding.
    const std::vector<PF_Vector2> copied = {{0.0f, 0.0f}, {1.5f, -0.25f}, {-3.125f, 0.001f}, {123.5f, 7.0f}};
    AddCurve(*FirstVectorLayer()->Mesh(), copied, true);
    SelectPoints(*FirstVectorLayer()->Mesh(), {0, 1, 2, 3});
    Command(MainCommand::kEditCopy);
    Command(MainCommand::kEditPaste);
    const M_Mesh& mesh = *FirstVectorLayer()->Mesh();
    ASSERT_EQ(mesh.CountPoints(), 8);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // The pasted points follow the four originals, so the copy of point i is number 4 + i.
        EXPECT_EQ(mesh.Point(4 + i)->fPos.x, copied[static_cast<size_t>(i)].x);
        EXPECT_EQ(mesh.Point(4 + i)->fPos.y, copied[static_cast<size_t>(i)].y);
    }
    ASSERT_EQ(mesh.CountCurves(), 2);
    EXPECT_TRUE(mesh.Curve(1)->fClosed);
}

// A script's private paste never becomes an image paste, and its copy leaves
// the user's clipboard alone.
TEST_F(MainLayerCommandsTest, TheScriptsClipboardIsTheirsAlone)
{
    OpenCommandWindow();
    NewDocument();
    M_Mesh* mesh = FirstVectorLayer()->Mesh();
    AddCurve(*mesh, {{0, 0}, {1, 0}}, false);
    SelectPoints(*mesh, {0, 1});
    QImage picture(4, 4, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    // With a picture on the system clipboard an ordinary paste would be an image paste. It is
    // there to show that the script's paste does not look at it.
    QGuiApplication::clipboard()->setImage(picture);
    PF_Message copy(MainCommand::kEditCopy);
    // The flag sends the copy to the script's own clipboard. The checks below look at all three
    // places: the user's point clipboard still empty, the script's filled, and the picture still
    // on the system clipboard.
    copy.Set("alternate", true);
    Layer()->HandleMessage(&copy);
    EXPECT_TRUE(Layer()->fPointClipboard.isEmpty());
    EXPECT_FALSE(Layer()->fScriptPointClipboard.isEmpty());
    EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->hasImage());
    // Cleared so that what the log holds next comes from the paste alone. Nothing logged and 2 + 2
    // = 4 points mean the script's points went in without a question or an image import.
    gLog.clear();
    PF_Message paste(MainCommand::kEditPaste);
    paste.Set("alternate", true);
    paste.Set("abbreviatedPaste", true);
    Layer()->HandleMessage(&paste);
    EXPECT_EQ(Joined(gLog), "");
    EXPECT_EQ(FirstVectorLayer()->Mesh()->CountPoints(), 4);
    // The user's paste takes the picture (and is cancelled at the name question).
    Answer(PF_ModalAnswer::Button("alert", 1));
    Command(MainCommand::kEditPaste);
    EXPECT_EQ(Joined(gLog), "layer 3022 clipboard 0");
    QGuiApplication::clipboard()->clear();
}

// A script's copy and paste in a flip book with bones keep to their own
// bones: the user's copy on the system clipboard stays there, and is not what
// the script pastes.
TEST_F(MainLayerCommandsTest, AScriptsCopyAndPasteOfBonesLeaveTheSystemClipboardAlone)
{
    OpenCommandWindow();
    ZavoDoc* doc = NewDocument();
    SwitchLayer* book = FlipBook(doc);
    M_Skeleton* skeleton = book->Skeleton();
    skeleton->AddBone(0);
    skeleton->Bone(0)->fSelected = true;
    M_Mesh* mesh = CommandContext::FromDocument(doc).Mesh();
    ASSERT_NE(mesh, nullptr);
    AddCurve(*mesh, {{0, 0}, {1, 0}}, false);
    SelectPoints(*mesh, {0, 1});
    // The bone is renamed between the steps so that a name shows whose copy is being looked at:
    // "Users" for the user's, "Scripts" for the script's, and "Kept" for the bone that stays in
    // the rig.
    skeleton->Bone(0)->fName = "Users";
    Command(MainCommand::kEditCopy);
    const std::string users = MainClipboard::Get(MainClipboard::kBonesType);
    // Without this, the later comparison would also pass if the user's copy had never reached the
    // clipboard and both texts were empty.
    ASSERT_NE(users.find("Users"), std::string::npos);
    skeleton->Bone(0)->fName = "Scripts";
    PF_Message copy(MainCommand::kEditCopy);
    copy.Set("alternate", true);
    Layer()->HandleMessage(&copy);
    EXPECT_EQ(MainClipboard::Get(MainClipboard::kBonesType), users);
    skeleton->Bone(0)->fName = "Kept";  // a pasted bone keeps a name nobody has
    PF_Message paste(MainCommand::kEditPaste);
    paste.Set("alternate", true);
    paste.Set("abbreviatedPaste", true);
    Layer()->HandleMessage(&paste);
    ASSERT_EQ(skeleton->CountBones(), 2);
    // A paste that fell back on the system clipboard would bring a bone called "Users" here.
    EXPECT_STREQ(skeleton->Bone(1)->Name().Buffer(), "Scripts");
    QGuiApplication::clipboard()->clear();
}

TEST_F(MainLayerCommandsTest, CopiedPointsTravelOnTheSystemClipboard)
{
    OpenCommandWindow();
    NewDocument();
    M_Mesh* mesh = FirstVectorLayer()->Mesh();
    AddCurve(*mesh, {{0, 0}, {1, 0}, {2, 0}}, false);
    SelectPoints(*mesh, {0, 1, 2});
    Command(MainCommand::kEditCopy);
    // Holds three points. The window then copies two of its own before these three go back on the
    // system clipboard, so the final count tells which copy was used: 3 + 3 = 6 for the system's,
    // 3 + 2 = 5 for the window's.
    const std::string copied = MainClipboard::Get(MainClipboard::kPointsType);
    EXPECT_EQ(copied, Layer()->fPointClipboard.text());
    // Another instance's copy replaces ours on paste.
    SelectPoints(*mesh, {0, 1});
    Command(MainCommand::kEditCopy);
    MainClipboard::Clear();
    MainClipboard::Add(MainClipboard::kPointsType, copied);
    Command(MainCommand::kEditPaste);
    EXPECT_EQ(FirstVectorLayer()->Mesh()->CountPoints(), 6);
}

// A snapshot on the system clipboard that breaks off half way (another
// program's, or a damaged one) pastes nothing at all, and leaves no undo step.
TEST_F(MainLayerCommandsTest, AnUnreadablePointSnapshotPastesNothing)
{
    // Each case spoils a different list of the mesh and leaves the rest good, so the reader gets
    // to a different place before it fails. The last replaces the whole list of points by a
    // number.
    const struct {
        const char* name;
        const char* key;
        QJsonValue value;
    } kCases[] = {
        {"curve", "curves", QJsonArray {QStringLiteral("not a curve")}},
        {"shape", "shapes", QJsonArray {QStringLiteral("not a shape")}},
        {"group", "groups", QJsonArray {42}},
        {"points", "points", QJsonValue(7)},
    };
    OpenCommandWindow();
    ZavoDoc* doc = NewDocument();
    M_Mesh* mesh = FirstVectorLayer()->Mesh();
    AddCurve(*mesh, {{0, 0}, {1, 0}, {2, 1}}, false);
    SelectPoints(*mesh, {0, 1, 2});
    Command(MainCommand::kEditCopy);
    const QJsonObject good = Snapshot(Layer()->fPointClipboard);
    for (const auto& entry : kCases) {
        SCOPED_TRACE(entry.name);
        QJsonObject broken = good;
        QJsonArray meshes = broken["meshes"].toArray();
        // Qt hands out the nested array and object as copies, so the change is written back level
        // by level: the field into the mesh, the mesh into the array, the array into the snapshot.
        QJsonObject first = meshes[0].toObject();
        first[entry.key] = entry.value;
        meshes[0] = first;
        broken["meshes"] = meshes;
        MainClipboard::Clear();
        MainClipboard::Add(MainClipboard::kPointsType, QJsonDocument(broken).toJson().toStdString());
        // All cases run on the same document, so a paste that left something behind in one of them
        // would also show in the ones after it.
        const int undo = doc->fUndoCount;
        Command(MainCommand::kEditPaste);
        mesh = FirstVectorLayer()->Mesh();
        EXPECT_EQ(mesh->CountPoints(), 3);
        EXPECT_EQ(mesh->CountCurves(), 1);
        EXPECT_EQ(doc->fUndoCount, undo);
    }
}

TEST_F(MainLayerCommandsTest, NormalizingLayerScaleLeavesAZeroScaleAlone)
{
    // The factor is one divided by the scale: 2 gives 0.5 and -4 gives -0.25. Zero, a value as
    // near to it as 1e-7, infinity and NaN yield no usable factor, so the layer stays at 1.
    const struct {
        float scale;
        float factor;
    } kCases[] = {{2.0f, 0.5f},
                  {0.0f, 1.0f},
                  {1e-7f, 1.0f},
                  {-4.0f, -0.25f},
                  {std::numeric_limits<float>::infinity(), 1.0f},
                  {std::numeric_limits<float>::quiet_NaN(), 1.0f}};
    OpenCommandWindow();
    NewDocument();
    MeshLayer* layer = FirstVectorLayer();
    for (const auto& entry : kCases) {
        SCOPED_TRACE(entry.scale);
        // Starts each case from 1, so that a factor of 1 afterwards means the command left it
        // alone and is not a leftover of the case before.
        layer->SetScaleNormalization(1.0f);
        layer->fScale.SetValue(0, PF_Vector3(entry.scale, entry.scale, 1.0f));
        Command(MainCommand::kEditNormalizeLayerScale);
        EXPECT_FLOAT_EQ(layer->ScaleNormalization(), entry.factor);
        Command(MainCommand::kEditResetLayerScaleNormalization);
        EXPECT_FLOAT_EQ(layer->ScaleNormalization(), 1.0f);
    }
}

// Normalizing the scale of the selected layers leaves a locked one among
// them as it was.
TEST_F(MainLayerCommandsTest, NormalizingLayerScaleSkipsALockedLayer)
{
    OpenCommandWindow();
    ZavoDoc* doc = NewDocument();
    MeshLayer* open = FirstVectorLayer();
    auto* locked = static_cast<MeshLayer*>(ZavoLayer::CreateLayer(LT_VECTOR));
    locked->SetDoc(doc);
    doc->AddLayer(locked);
    for (MeshLayer* layer : {open, locked})
        layer->fScale.SetValue(0, PF_Vector3(2.0f, 2.0f, 1.0f));
    locked->fLocked = true;
    // The first call replaces the selection and the second adds to it. The count below makes sure
    // both layers are selected; otherwise the locked one would be left alone simply because the
    // command never met it.
    doc->SetSelLayer(locked, false, false);
    doc->SetSelLayer(open, true, false);
    ASSERT_EQ(doc->CountSelectedLayers(nullptr), 2);
    Command(MainCommand::kEditNormalizeLayerScale);
    EXPECT_FLOAT_EQ(open->ScaleNormalization(), 0.5f);
    EXPECT_FLOAT_EQ(locked->ScaleNormalization(), 1.0f);
}

// Three commands but two changes: the second lock finds the layer locked already, so it sends no
// notice and makes no undo step. That leaves two notices and two steps, one for the lock and one
// for the unlock.
TEST_F(MainLayerCommandsTest, LockingAnnouncesTheLayerOnce)
{
    OpenCommandWindow();
    ZavoDoc* doc = NewDocument();
    NoticeCounter notices;
    PF_NotificationCenter::DefaultCenter()->AddObserver(&notices, ZavoMessageId::kLayerLockChanged);
    const int undo = doc->fUndoCount;
    Command(MainCommand::kLockCurrentLayer);
    Command(MainCommand::kLockCurrentLayer);
    EXPECT_TRUE(FirstVectorLayer()->IsLocked());
    Command(MainCommand::kUnlockCurrentLayer);
    EXPECT_FALSE(FirstVectorLayer()->IsLocked());
    PF_NotificationCenter::DefaultCenter()->RemoveObserver(&notices, nullptr);
    EXPECT_EQ(notices.fCodes.size(), 2u);
    EXPECT_EQ(doc->fUndoCount, undo + 2);
}

// Paste into a locked layer is refused with the lock's alert, as drawing
// there is: the points or bones stay as they were, with no undo step.
TEST_F(MainLayerCommandsTest, PasteIntoALockedLayerIsRefused)
{
    const struct {
        const char* name;
        bool bones;
    } kCases[] = {{"points", false}, {"bones", true}};
    for (const auto& entry : kCases) {
        SCOPED_TRACE(entry.name);
        OpenCommandWindow();
        ZavoDoc* doc = NewDocument();
        M_Mesh* mesh = FirstVectorLayer()->Mesh();
        // Stays null in the points case and is read further down only when the case is about
        // bones.
        M_Skeleton* skeleton = nullptr;
        if (entry.bones) {
            auto* bones = static_cast<BoneLayer*>(ZavoLayer::CreateLayer(LT_BONE));
            bones->SetDoc(doc);
            doc->AddLayer(bones);
            skeleton = bones->Skeleton();
            skeleton->AddBone(0)->fSelected = true;
            doc->SetSelLayer(bones, false, true);
        } else {
            AddCurve(*mesh, {{0, 0}, {1, 0}}, false);
            SelectPoints(*mesh, {0, 1});
        }
        Command(MainCommand::kEditCopy);
        // Locked after the copy, so the clipboard is filled and the paste has something it could
        // do. The undo position is read later still, since locking makes a step of its own.
        Command(MainCommand::kLockCurrentLayer);
        ScriptInterface::CheckIfLocked(nullptr, false);  // forgets the layer last alerted about
        const int undo = doc->fUndoCount;
        // The answer has to be queued before the command, because the alert waits for it while the
        // command runs. That none is pending afterwards proves that the alert came up.
        Answer(PF_ModalAnswer::Button("alert", 0));
        Command(MainCommand::kEditPaste);
        EXPECT_EQ(PF_ModalAnswers::Pending(), 0u) << "the lock is told";
        EXPECT_EQ(entry.bones ? skeleton->CountBones() : mesh->CountPoints(), entry.bones ? 1 : 2);
        EXPECT_EQ(doc->fUndoCount, undo);
        delete fWindow;
        fWindow = nullptr;
    }
}

// The selection starts at bone 1, in the middle of the chain 0-1-2, so it must spread up to the
// parent and down to the child. Bones 3 and 4 form a tree of their own and stay unselected, which
// gives "11100".
TEST_F(MainLayerCommandsTest, SelectConnectedOnBonesSelectsWholeTrees)
{
    OpenCommandWindow();
    ZavoDoc* doc = NewDocument();
    M_Skeleton* skeleton = CurrentBoneLayersSkeleton(doc);
    for (int i = 0; i < 5; ++i)
        skeleton->AddBone(0);
    skeleton->Bone(1)->fParent = 0;  // tree 0-1-2, bone 3 alone with 4
    skeleton->Bone(2)->fParent = 1;
    skeleton->Bone(4)->fParent = 3;
    for (int i = 0; i < 5; ++i)
        skeleton->Bone(i)->fSelected = i == 1;
    Command(MainCommand::kEditSelectConnected);
    // The five flags are put into one string, so a failure shows the whole selection at once.
    std::string selected;
    for (int i = 0; i < 5; ++i)
        selected += skeleton->Bone(i)->fSelected ? '1' : '0';
    EXPECT_EQ(selected, "11100");
}

// A frame-by-frame switch layer with bones: the selection commands reach the
// points of the drawing it shows and its own bones alike.
// Cut hands its delete key to the current tool, whose script may delete the
// layer: the bones of a layer gone from the document are not read. The layer
// taken out is kept here only to see whether it would be.
TEST_F(MainLayerCommandsTest, ACutWhoseToolDeletesTheLayerCopiesNoBonesFromIt)
{
    OpenCommandWindow();
    // A Lua C function is a plain function pointer, and a lambda converts to one only if it
    // captures nothing. These variables are static so that the function can reach them.
    static ZavoDoc* doc = nullptr;
    static SwitchLayer* book = nullptr;
    static std::unique_ptr<ZavoLayer> takenOut;
    doc = NewDocument();
    book = FlipBook(doc);
    book->Skeleton()->AddBone(0);
    book->Skeleton()->Bone(0)->fSelected = true;
    M_Mesh* mesh = CommandContext::FromDocument(doc).Mesh();
    ASSERT_NE(mesh, nullptr);
    AddCurve(*mesh, {{0, 0}, {1, 0}}, false);
    mesh->Point(0)->fSelected = mesh->Point(1)->fSelected = true;
    const lua_CFunction deleteLayer = [](lua_State*) {
        // The layer is taken out of the document before the pointer takes it over, so it has one
        // owner at a time. Another layer is then selected, so the document's selection does not
        // stay on the one removed.
        doc->Root()->RemoveLayer(book, true);
        takenOut.reset(book);
        doc->SetSelLayer(doc->Layer(0), false, true);
        return 0;
    };
    // Declared before the tool, so that it is destroyed after it and the tool's script state lasts
    // as long as the tool.
    ScriptManager scripts;
    lua_register(scripts.State(), "deleteLayer", deleteLayer);
    // The process number keeps test runs side by side from writing to the same file.
    const std::string path = "/tmp/zavo_cuttingtool_" + std::to_string(getpid()) + ".lua";
    // The stream is a temporary that closes at the end of this statement, so the script is
    // complete on disk before it is loaded.
    std::ofstream(path) << "ScriptName = \"CuttingTool\"\nCuttingTool = {}\n"
                           "function CuttingTool:OnMouseDown(si, ev) end\n"
                           "function CuttingTool:OnKeyDown(si, ev) deleteLayer() return true end\n";
    const std::unique_ptr<ToolScript> tool = scripts.LoadToolScript(path.c_str());
    // Removed before the assertion, so the file is gone even when loading failed.
    std::remove(path.c_str());
    ASSERT_TRUE(tool);
    Layer()->ActivateTool(tool.get());
    Command(MainCommand::kEditCut);
    // The window holds a bare pointer to the tool, so it has to let go of it before the tool is
    // destroyed at the end of the test.
    Layer()->ActivateTool(nullptr);
    EXPECT_TRUE(takenOut);
    // The points were copied before the tool got its key, so they are on the clipboard. The bones
    // would have been read after it, when the layer was no longer in the document, so their
    // clipboard stays empty.
    EXPECT_FALSE(Layer()->fPointClipboard.isEmpty());
    EXPECT_TRUE(Layer()->fBoneClipboard.isEmpty());
    // The pointer is static and would otherwise keep the layer until the program ends, long after
    // its document and window.
    takenOut.reset();
}

TEST_F(MainLayerCommandsTest, SelectionCommandsReachTheDrawingAndTheBonesOfAFlipBook)
{
    // The state before each command is the opposite of the one expected after it, so a command
    // that reaches just the points or just the bones fails on the other half.
    const struct {
        int command;
        bool before;
        bool after;
    } kCases[] = {
        {PF_MessageId::kEditSelectAll, false, true},
        {MainCommand::kEditSelectNone, true, false},
        {MainCommand::kEditSelectInverse, false, true},
    };
    OpenCommandWindow();
    ZavoDoc* doc = NewDocument();
    SwitchLayer* book = FlipBook(doc);
    book->Skeleton()->AddBone(0);
    book->Skeleton()->AddBone(0);
    M_Mesh* mesh = CommandContext::FromDocument(doc).Mesh();
    ASSERT_NE(mesh, nullptr);
    AddCurve(*mesh, {{0, 0}, {1, 0}}, false);
    for (const auto& entry : kCases) {
        SCOPED_TRACE(entry.command);
        // Two points and two bones let one loop set both, and the loop below check both.
        for (int i = 0; i < 2; ++i) {
            mesh->Point(i)->fSelected = entry.before;
            book->Skeleton()->Bone(i)->fSelected = entry.before;
        }
        Command(entry.command);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(mesh->Point(i)->fSelected, entry.after) << "point " << i;
            EXPECT_EQ(book->Skeleton()->Bone(i)->fSelected, entry.after) << "bone " << i;
        }
    }
}

// A script's copy or paste, in the call that emptied a bone slot by a
// kept-slot deletion, reaches the window's commands and menus with the slot
// closed: they read every bone.
TEST_F(MainLayerCommandsTest, AScriptsCopyAndPasteMeetAKeptBoneSlotClosed)
{
    OpenCommandWindow();
    ZavoDoc* doc = NewDocument();
    auto* bones = static_cast<BoneLayer*>(ZavoLayer::CreateLayer(LT_BONE));
    bones->SetDoc(doc);
    doc->AddLayer(bones);
    // Bones 1 and 2 are selected and bone 0, the first to be deleted, is not, so two bones are
    // copied.
    for (int i = 0; i < 3; ++i)
        bones->Skeleton()->AddBone(0)->fSelected = i > 0;
    doc->SetSelLayer(bones, false, true);
    // The second round builds on the first. Copying leaves 3 - 1 = 2 bones; then bone 0 is deleted
    // again, which leaves one, and the paste adds the two copied ones for 3.
    for (const bool paste : {false, true}) {
        SCOPED_TRACE(paste);
        const int before = bones->Skeleton()->CountBones();
        // Marks the time of one script call. The slot is emptied and the copy or paste made within
        // it, so the slot has to be closed by the command and not by the end of the call.
        ScriptLock call;
        bones->Skeleton()->DeleteBone(0, 1);
        ScriptInterface si(doc, nullptr);
        if (paste)
            si.Paste();
        else
            si.Copy(nullptr);
        EXPECT_FALSE(bones->Skeleton()->HasEmptySlots());
        EXPECT_EQ(bones->Skeleton()->CountBones(), before - 1 + (paste ? 2 : 0));
    }
}

// Bones are bound by number and each bone layer numbers its own bones: a layer
// moved into another one follows its bones there by name, and lets go of a
// bone that has no namesake there.
TEST_F(MainLayerCommandsTest, ALayerMovedIntoAnotherBoneLayerFollowsItsBonesByName)
{
    enum Path { kDrag, kPasteHere, kPasteElsewhere, kScript, kInsertFromFile, kDragWithin };
    // "Rig" numbers its bones Hip 0, Arm 1, Tail 2 and "Other" Arm 0, Hip 1. Moved there by name,
    // the layer goes from 1 to 0, the Hip point from 0 to 1, the Tail point to -1, and of the two
    // flexible bones Arm alone is left.
    const Bindings kBound{1, 0, 2, 2};  // Arm; Hip; Tail; Arm and Tail
    const struct {
        const char* what;
        Path path;
        Bindings moved;
    } kCases[] = {
        {"dragged in the layers panel", kDrag, {0, 1, -1, 1}},
        {"pasted into the same document", kPasteHere, {0, 1, -1, 1}},
        {"pasted into another document", kPasteElsewhere, {0, 1, -1, 1}},
        {"placed by a script", kScript, {0, 1, -1, 1}},
        {"inserted from a file it was saved into alone: no name is known", kInsertFromFile, {-1, -1, -1, 0}},
        {"dragged within its own bone layer", kDragWithin, kBound},
    };
    const auto rig = [](MeshLayer* layer, const std::vector<const char*>& names) {
        M_Skeleton& skeleton = *static_cast<BoneLayer*>(layer->Parent())->Skeleton();
        skeleton.Bone(0)->fName = names[0];
        for (size_t i = 1; i < names.size(); ++i)
            skeleton.AddBone(0)->fName = names[i];
        return static_cast<BoneLayer*>(layer->Parent());
    };
    const auto bindings = [](MeshLayer* layer) {
        return Bindings{layer->LayerParentBone(), layer->Mesh()->Point(0)->fParent, layer->Mesh()->Point(1)->fParent,
                        layer->FlexiBoneCount()};
    };
    // Bound to the bones numbered as in "Rig".
    const auto sleeve = [&](ZavoDoc* doc, GroupLayer* parent) {
        // Without a parent the new layer is in no document's list yet, and the caller has to add
        // it. The file case uses this for a document that holds nothing but this layer, so no bone
        // names can be saved with it.
        auto* layer = static_cast<MeshLayer*>(ZavoLayer::CreateLayer(LT_VECTOR));
        layer->SetDoc(doc);
        layer->SetName("Sleeve");
        if (parent)
            parent->AddLayer(layer);
        AddCurve(*layer->Mesh(), {{0, 0}, {1, 0}}, false);
        layer->SetLayerParentBone(kBound.layer);
        layer->Mesh()->Point(0)->fParent = kBound.hipPoint;
        layer->Mesh()->Point(1)->fParent = kBound.tailPoint;
        layer->AddToFlexiBoneSubset(1);
        layer->AddToFlexiBoneSubset(2);
        return layer;
    };
    const auto otherBones = [&](ZavoDoc* doc) {
        MeshLayer* drawing = VectorLayerInBoneLayer(doc, "Other");
        rig(drawing, {"Arm", "Hip"});
        return drawing;
    };
    const ShippedResources panelPictures;
    for (const auto& entry : kCases) {
        SCOPED_TRACE(entry.what);
        OpenCommandWindow();
        ZavoDoc* doc = NewDocument();
        // The panel must be open, because the drag cases call its MoveLayers directly.
        Send(MainCommand::kWindowLayers);
        auto* panel = dynamic_cast<LayerWnd*>(Window()->fLayerWnd);
        ASSERT_NE(panel, nullptr);
        MeshLayer* target = otherBones(doc);
        MeshLayer* beside = VectorLayerInBoneLayer(doc, "Rig");
        BoneLayer* rigBones = rig(beside, {"Hip", "Arm", "Tail"});
        MeshLayer* layer = sleeve(doc, rigBones);
        doc->SetSelLayer(layer, false, true);
        ZavoDoc* into = doc;
        MeshLayer* moved = layer;
        std::vector<ZavoLayer*> dragged = {layer};
        switch (entry.path) {
        case kDrag:
            panel->MoveLayers(dragged, target, INSERT_IN_FRONT, false);
            break;
        case kDragWithin:
            panel->MoveLayers(dragged, beside, INSERT_BEHIND, false);
            break;
        case kScript: {
            // The braces end the simulated script call before the checks and the undo below.
            ScriptLock call;
            ScriptInterface(doc, nullptr).PlaceLayerInGroup(layer, target->Parent(), true, true);
            break;
        }
        case kInsertFromFile: {
            // Lives only within this case; the saved file is what the import reads. The layer is
            // built anew for it, so the one under "Rig" is not touched.
            ZavoDoc alone;
            alone.AddLayer(sleeve(&alone, nullptr));
            const std::string path = At("sleeve.zavoproj");
            ASSERT_EQ(alone.Save(path.c_str(), PF_DocumentFormat::TypeForExtension("zavoproj"), "", false, nullptr, 0,
                                 true, false),
                      0);
            // The selection decides where the import goes: beside this drawing, and so under
            // "Other". The layer it makes is a new object, found afterwards because it is the
            // selected one.
            doc->SetSelLayer(target, false, true);
            PF_Message import(MainCommand::kImportZavoObject);
            import.Set("path", path.c_str());
            import.Set("mode", 0);  // an only layer goes in without asking
            Window()->HandleMessage(&import);
            moved = dynamic_cast<MeshLayer*>(doc->SelLayer());
            ASSERT_NE(moved, nullptr);
            break;
        }
        case kPasteHere:
        case kPasteElsewhere:
            Command(MainCommand::kEditCopyLayer);
            if (entry.path == kPasteElsewhere) {
                // The copy was made in the first document, so the bones to follow are now those of
                // an "Other" in the second one. Both the document and the target are replaced, as
                // the checks below use them.
                into = NewDocument();
                target = otherBones(into);
            }
            into->SetSelLayer(target, false, true);
            Command(MainCommand::kEditPasteLayer);
            moved = dynamic_cast<MeshLayer*>(into->SelLayer());
            ASSERT_NE(moved, nullptr);
            break;
        }
        // A drag within the same bone layer must not change the parent or a single binding; the
        // other paths all have to end under the target's bone layer.
        EXPECT_EQ(moved->Parent(), entry.path == kDragWithin ? static_cast<GroupLayer*>(rigBones) : target->Parent());
        EXPECT_EQ(bindings(moved), entry.moved);
        Command(MainCommand::kEditUndo);
        // Layers are looked up by name after the undo, since the earlier pointers may be to
        // objects the undo replaced. "Other" must be back to its one drawing, and the layer under
        // "Rig" must have its first numbers again, wherever the moved one came from.
        EXPECT_EQ(static_cast<GroupLayer*>(into->LayerByName("Other"))->CountLayers(), 1);
        auto* back = dynamic_cast<MeshLayer*>(static_cast<GroupLayer*>(doc->LayerByName("Rig"))->LayerByName("Sleeve"));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(bindings(back), kBound);
        // Clears the changed mark on all open documents before the window goes, so that closing it
        // has no unsaved work to ask about.
        for (int i = 0; i < fWindow->DocumentCount(); ++i)
            fWindow->DocumentAt(i)->fDirty = false;
        delete fWindow;
        fWindow = nullptr;
    }
}
