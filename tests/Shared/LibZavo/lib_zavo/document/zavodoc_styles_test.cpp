/*
 * Exercises how a document finds, links, renames, removes and takes back styles, copies them with
 * itself, and keeps and applies its layer comps. The helpers build a small document with styles
 * and triangle shapes; a test then sets references on the shapes by hand, calls one document
 * operation and reads the shapes, layers or comps back. Change messages are caught by an observer
 * on the default notification center, which counts only what is sent while it exists, so it is
 * created after the setup. Two tests also change program-wide globals and reset them at their end,
 * since later tests share them.
 */
#include "zavodoc.h"

#include "grouplayer.h"
#include "layercomp.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "m_style.h"
#include "meshlayer.h"
#include "meshtestsupport.h"
#include "pf_handler.h"
#include "pf_notificationcenter.h"
#include "zavoglobals.h"
#include "zavomessageids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The document holds the style from here on, and the returned pointer is only for looking at it. A
// caller must not delete it unless it has first taken it out with RemoveStyle.
M_Style* NewStyle(ZavoDoc& doc, const char* name)
{
    auto* style = new M_Style(0);
    style->fName = name;
    doc.AddStyle(style);
    return style;
}

// A vector layer whose shapes each run along one closed triangle curve.
MeshLayer* VectorLayer(ZavoDoc& doc, int shapes)
{
    auto* layer = new MeshLayer;
    M_Mesh& mesh = layer->fMesh;
    for (int s = 0; s < shapes; ++s) {
        // Index of this shape's first point. The second shape starts at 3, so its curve runs
        // through points 3, 4 and 5, and no points are shared between shapes.
        const int first = mesh.CountPoints();
        for (int p = 0; p < 3; ++p)
            AddTestPoint(mesh, static_cast<float>(p), static_cast<float>(s));
        AddTestCurve(mesh, {first, first + 1, first + 2}, true);
        auto* shape = new M_Shape(0);
        // The curve just added is the last one, and being closed it has three segments, 0 to 2, so
        // the shape takes them all.
        for (int e = 0; e < 3; ++e)
            shape->AddEdge(mesh.CountCurves() - 1, e);
        mesh.AddShape(shape);
    }
    doc.AddLayer(layer);
    return layer;
}

// A comp's member list: sorted, as comps keep it.
std::vector<PF_String> SortedUUIDs(std::initializer_list<const char*> uuids)
{
    std::vector<PF_String> sorted(uuids.begin(), uuids.end());
    // Callers list the UUIDs in tree order, so they have to be sorted by byte value here before a
    // comp can hold them.
    std::sort(sorted.begin(), sorted.end(),
              [](const PF_String& a, const PF_String& b) { return std::strcmp(a.Buffer(), b.Buffer()) < 0; });
    return sorted;
}

// Keeps one "old->new" string per message with the given code. The destructor takes it off the
// center, which would otherwise go on sending to a local object that is gone.
class Recorder : public PF_Handler {
public:
    explicit Recorder(int code) : fCode(code) { PF_NotificationCenter::DefaultCenter()->AddObserver(this, code); }
    ~Recorder() override { PF_NotificationCenter::DefaultCenter()->RemoveObserver(this, nullptr); }
    void HandleMessage(PF_Message* message) override
    {
        // Appending to a std::string copies the text, so the record does not depend on the message
        // after this call.
        fSeen.push_back(message->GetString("OldName").Buffer() + std::string("->") +
                        message->GetString("NewName").Buffer());
    }
    int fCode;
    std::vector<std::string> fSeen;
};

}  // namespace

TEST(ZavoDocStyles, AUUIDMatchWinsOverANameMatch)
{
    ZavoDoc doc;
    M_Style* first = NewStyle(doc, "Red");
    M_Style* second = NewStyle(doc, "Blue");
    first->fName = second->fUUID;  // the name of one is the UUID of the other
    // This text matches both styles: the first by name, the second by UUID. The first was added
    // earlier, so a single pass that accepts either kind of match would return the wrong one.
    EXPECT_EQ(doc.Style(second->fUUID.Buffer()), second);
    EXPECT_EQ(doc.Style("Blue"), second);
    EXPECT_EQ(doc.Style(first->fUUID.Buffer()), first);
    EXPECT_EQ(doc.Style("blue"), nullptr);  // case-sensitive
    EXPECT_EQ(doc.Style(nullptr), nullptr);
}

TEST(ZavoDocStyles, RelinkingTurnsNameReferencesIntoUUIDs)
{
    ZavoDoc doc;
    M_Style* red = NewStyle(doc, "Red");
    MeshLayer* layer = VectorLayer(doc, 3);
    M_Shape* byName = layer->fMesh.Shape(0);
    byName->fInheritedStyleName = "Red";
    // No style answers to this text. Relinking must clear the pointer beside it but leave the text
    // alone, so that the reference is not lost.
    byName->fInheritedStyleName2 = "Nothing";
    byName->fInheritedStyle2 = red;  // stale pointer: unbound
    // A reference that is already a UUID, and in the second slot, must resolve just as a name in
    // the first slot does.
    layer->fMesh.Shape(1)->fInheritedStyleName2 = red->fUUID;
    doc.RelinkStyles(nullptr, false, false);
    EXPECT_EQ(byName->fInheritedStyle, red);
    EXPECT_STREQ(byName->fInheritedStyleName.Buffer(), red->fUUID.Buffer());
    EXPECT_EQ(byName->fInheritedStyle2, nullptr);
    EXPECT_STREQ(byName->fInheritedStyleName2.Buffer(), "Nothing");
    EXPECT_EQ(layer->fMesh.Shape(1)->fInheritedStyle2, red);
    EXPECT_EQ(layer->fMesh.Shape(2)->fInheritedStyle, nullptr);

    // With the last argument true, relinking also looks up fSelStyleUUID and sets the global
    // selection. Clearing it first proves that the call set it; clearing it afterwards keeps it
    // from pointing to a style of a document that is gone.
    gSelectedStyle = nullptr;
    doc.fSelStyleUUID = red->fUUID;
    doc.RelinkStyles(nullptr, false, true);
    EXPECT_EQ(gSelectedStyle, red);
    gSelectedStyle = nullptr;
}

TEST(ZavoDocStyles, OldWidthsBecomeRelativeOncePerPoint)
{
    ZavoDoc doc;
    MeshLayer* layer = VectorLayer(doc, 2);
    M_Mesh& mesh = layer->fMesh;
    // The second shape runs over the first curve too, with another width.
    mesh.Shape(1)->AddEdge(0, 0);
    const float widths[] = {0.5f, 0.25f};
    for (int s = 0; s < 2; ++s) {
        mesh.Shape(s)->fHasOutline = true;
        mesh.Shape(s)->fMyStyle.fDefineLineWidth = true;
        mesh.Shape(s)->fMyStyle.fLineWidth = widths[s];
    }
    // This becomes point 6: the first shape made points 0 to 2 and the second made 3 to 5.
    AddTestPoint(mesh, 9.0f, 9.0f);  // on no shape
    for (int i = 0; i < mesh.CountPoints(); ++i)
        mesh.Point(i)->fWidth.SetValue(0, 0.1f);
    // Point 1 ends the segment both shapes use. Dividing -2 by either line width would stay
    // negative, so the expected 1 shows that the value is replaced.
    mesh.Point(1)->fWidth.SetValue(0, -2.0f);
    // The divisor for a point that no shape reaches, here point 6.
    const float lineWidth = ZavoGlobals::LineWidth;

    // The second argument asks for the width conversion. Point 0 lies on both shapes and must be
    // divided once: 0.1 / 0.5 gives 0.2, while a second division by 0.25 would give 0.8.
    doc.RelinkStyles(nullptr, true, false);
    EXPECT_FLOAT_EQ(mesh.Point(0)->fWidth.GetValue(0), 0.1f / 0.5f);  // first shape in mesh order wins
    EXPECT_FLOAT_EQ(mesh.Point(1)->fWidth.GetValue(0), 1.0f);         // a negative width becomes 1
    EXPECT_FLOAT_EQ(mesh.Point(3)->fWidth.GetValue(0), 0.1f / 0.25f);
    EXPECT_FLOAT_EQ(mesh.Point(6)->fWidth.GetValue(0), 0.1f / lineWidth);
}

TEST(ZavoDocStyles, RemovingAndRenaming)
{
    ZavoDoc doc;
    M_Style* red = NewStyle(doc, "Red");
    M_Style* blue = NewStyle(doc, "Blue");
    auto* group = new GroupLayer;
    doc.AddLayer(group);
    MeshLayer* layer = VectorLayer(doc, 2);
    M_Shape* shape = layer->fMesh.Shape(0);
    shape->fInheritedStyleName = red->fUUID;
    shape->fInheritedStyleName2 = blue->fUUID;
    // Turns the two UUIDs into pointers, so that the checks below start from fully linked shapes.
    doc.RelinkStyles(nullptr, false, false);
    // A null layer asks about the whole document, and a null style asks whether the layer uses any
    // style at all.
    EXPECT_TRUE(doc.IsStyleUsed(red, nullptr));
    EXPECT_TRUE(doc.IsStyleUsed(nullptr, layer));
    EXPECT_FALSE(doc.IsStyleUsed(nullptr, group));

    // Created only now because adding the two styles sends this same message, which would spoil
    // the count of one.
    Recorder recorder(ZavoMessageId::kStylesChanged);
    // A null new name empties the references to blue in this layer, and the message carries an
    // empty new name. Blue itself stays in the document: it is the one style counted after red is
    // removed.
    doc.RenameStyle(blue->fUUID.Buffer(), nullptr, layer);
    EXPECT_STREQ(shape->fInheritedStyleName2.Buffer(), "");
    ASSERT_EQ(recorder.fSeen.size(), 1u);
    EXPECT_EQ(recorder.fSeen[0], blue->fUUID.Buffer() + std::string("->"));

    // Removal clears both the pointer and the text in the shapes that used the style, but leaves
    // the style object intact, name included.
    doc.RemoveStyle(red, nullptr);
    std::unique_ptr<M_Style> owned(red);  // the caller owns it now
    EXPECT_EQ(doc.CountStyles(), 1);
    EXPECT_EQ(shape->fInheritedStyle, nullptr);
    EXPECT_STREQ(shape->fInheritedStyleName.Buffer(), "");
    EXPECT_FALSE(doc.IsStyleUsed(red, nullptr));
    EXPECT_STREQ(red->fName.Buffer(), "Red");
}

// Only a style a script took out is taken back: the program deletes the
// styles it takes out, and a freed address must not pass for a detached style.
TEST(ZavoDocStyles, OnlyAStyleAScriptTookOutIsTakenBack)
{
    ZavoDoc doc;
    auto* programs = new M_Style(0);
    auto* scripts = new M_Style(0);
    doc.AddStyle(programs);
    doc.AddStyle(scripts);
    EXPECT_TRUE(doc.RemoveStyle(programs, nullptr));
    // Keeps the style alive to the end of the test, so the calls below still get a valid pointer
    // and are refused because of how it was removed.
    std::unique_ptr<M_Style> owned(programs);
    EXPECT_FALSE(doc.RemoveStyle(programs, nullptr)) << "the document no longer holds it";
    EXPECT_FALSE(doc.AdoptDetachedStyle(programs));
    // Unlike RemoveStyle, this leaves the style open to being taken back once. After that the
    // document holds it again, so the test must not delete it.
    doc.RemoveScriptStyle(scripts, nullptr);
    EXPECT_EQ(doc.CountStyles(), 0);
    EXPECT_TRUE(doc.AdoptDetachedStyle(scripts));
    EXPECT_FALSE(doc.AdoptDetachedStyle(scripts)) << "taken back once";
    EXPECT_EQ(doc.CountStyles(), 1);
}

TEST(ZavoDocComps, CleaningRemovesVanishedLayersAndTheirDescendants)
{
    ZavoDoc doc;
    auto* group = new GroupLayer;
    auto* inner = new GroupLayer;
    auto* leaf = new MeshLayer;
    inner->AddLayer(leaf);
    group->AddLayer(inner);
    doc.AddLayer(group);
    MeshLayer* kept = VectorLayer(doc, 0);
    std::vector<PF_String> ids;
    // Children are written before their parent: leaf, inner, group.
    ZavoDoc::GetLayerIDsLayer(group, &ids);
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_STREQ(ids[0].Buffer(), leaf->UUID());  // descendants first, the layer last
    EXPECT_STREQ(ids[2].Buffer(), group->UUID());

    auto* comp = new LayerComp;
    comp->fLayerUUIDs = SortedUUIDs({group->UUID(), inner->UUID(), leaf->UUID(), kept->UUID()});
    doc.AddLayerComp(comp);
    // With all four layers present nothing may be dropped, which shows that the later loss comes
    // from the removal alone.
    doc.CleanLayerComps();
    EXPECT_EQ(comp->fLayerUUIDs.size(), 4u);
    // The group was added first, so it is layer 0. RemoveLayer hands it over, and deleting it
    // takes inner and leaf along, so three of the four listed UUIDs no longer have a layer.
    delete doc.Root()->RemoveLayer(0);
    doc.CleanLayerComps();
    ASSERT_EQ(comp->fLayerUUIDs.size(), 1u);
    EXPECT_STREQ(comp->fLayerUUIDs[0].Buffer(), kept->UUID());
}

TEST(ZavoDocComps, ApplyingAComp)
{
    // Expected state after applying a comp that holds the group and one of its two children. Mode
    // 0 shows the members, 1 hides them except groups, 2 hides the layers outside the comp, 3 puts
    // the members on the timeline, 4 takes them off, and 5 puts them on and takes the others off.
    // An unknown mode such as 9 changes nothing.
    struct Case {
        int mode;
        bool groupVisible, memberVisible, otherVisible;
        bool groupOnTimeline, memberOnTimeline, otherOnTimeline;
    };
    // Before: everything visible, nothing on the timeline but `other`.
    const Case cases[] = {
        {0, true, true, true, false, false, true},
        {1, true, false, true, false, false, true},   // a group in the comp is not hidden
        {2, true, true, false, false, false, true},
        {3, true, true, true, true, true, true},
        {4, true, true, true, false, false, true},
        {5, true, true, true, true, true, false},
        {9, true, true, true, false, false, true},
    };
    for (const Case& c : cases) {
        ZavoDoc doc;
        auto* group = new GroupLayer;
        auto* member = new MeshLayer;
        auto* other = new MeshLayer;
        group->AddLayer(member);
        group->AddLayer(other);
        doc.AddLayer(group);
        // On the timeline from the start, so that mode 5 has something to take off and mode 3 can
        // be seen to leave it alone.
        other->fShownInTimeline = true;
        // Mode 4 can only be seen to work if the members start on the timeline.
        if (c.mode == 4)
            member->fShownInTimeline = group->fShownInTimeline = true;
        // The comp is never added to the document; applying needs only its list of UUIDs.
        LayerComp comp;
        comp.fLayerUUIDs = SortedUUIDs({group->UUID(), member->UUID()});
        // Mode 0 needs a hidden member, or its result would look the same as doing nothing.
        if (c.mode == 0)
            member->fVisible = false;
        doc.ApplyLayerComp(&comp, c.mode);
        EXPECT_EQ(group->fVisible, c.groupVisible) << c.mode;
        EXPECT_EQ(member->fVisible, c.memberVisible) << c.mode;
        EXPECT_EQ(other->fVisible, c.otherVisible) << c.mode;
        EXPECT_EQ(group->fShownInTimeline, c.groupOnTimeline) << c.mode;
        EXPECT_EQ(member->fShownInTimeline, c.memberOnTimeline) << c.mode;
        EXPECT_EQ(other->fShownInTimeline, c.otherOnTimeline) << c.mode;
    }
}

TEST(ZavoDocComps, CompsCompareByName)
{
    LayerComp a, b;
    a.fName = "Alpha";
    b.fName = "beta";
    // The comparison takes the addresses of two comp pointers, in the way qsort passes the
    // elements of an array of pointers.
    LayerComp* pa = &a;
    LayerComp* pb = &b;
    EXPECT_LT(ZavoDoc::CompareLayerCompNames(&pa, &pb), 0);
    b.fName = "Alpha";
    EXPECT_EQ(ZavoDoc::CompareLayerCompNames(&pa, &pb), 0);
    b.fName = "Zeta";
    EXPECT_LT(ZavoDoc::CompareLayerCompNames(&pa, &pb), 0);
    a.fName = "alpha";  // byte order: lower case after upper case
    EXPECT_GT(ZavoDoc::CompareLayerCompNames(&pa, &pb), 0);
}

TEST(ZavoDocComps, AddedCompsTakeTheirPlaceInNameOrder)
{
    ZavoDoc doc;
    for (const char* name : {"Walk", "Idle", "run", "Idle", "Zoom"}) {
        auto* comp = new LayerComp;
        comp->fName = name;
        doc.AddLayerComp(comp);
    }
    std::vector<std::string> names;
    for (int i = 0; i < doc.CountLayerComps(); ++i)
        names.emplace_back(doc.Comp(i)->fName.Buffer());
    // No sort is called here, so adding alone must keep the order. Equal names are both kept, and
    // "run" comes last because 'r' (114) is above 'Z' (90).
    EXPECT_EQ(names, (std::vector<std::string>{"Idle", "Idle", "Walk", "Zoom", "run"}));
}

TEST(ZavoDocStyles, AddingAStyleTellsTheStyleList)
{
    ZavoDoc doc;
    Recorder recorder(ZavoMessageId::kStylesChanged);
    doc.AddStyle(new M_Style(0));
    EXPECT_EQ(recorder.fSeen.size(), 1u);
    EXPECT_EQ(doc.CountStyles(), 1);
}

// The new-shape template belongs to no document: a closing document's styles
// leave it, the name staying for the next document's relink; a style another
// owner holds stays.
TEST(ZavoDocStyles, AClosedDocumentsStylesLeaveTheNewShapeTemplate)
{
    M_Shape templ(0);
    // Saved so that it can be put back at the end; the global would otherwise point to a local
    // shape that is gone.
    M_Shape* const previous = ZavoGlobals::NewShapeProperties;
    ZavoGlobals::NewShapeProperties = &templ;
    M_Style other(0);
    {
        ZavoDoc doc;
        auto* style = new M_Style(0);
        doc.AddStyle(style);
        // Nothing gave the style this name, yet the text is emptied too: the pointer beside it is
        // what ties the slot to the closing document.
        templ.fInheritedStyleName = "Closing";
        templ.fInheritedStyle = style;
        templ.fInheritedStyle2 = &other;
    }
    EXPECT_EQ(templ.fInheritedStyle, nullptr);
    EXPECT_EQ(templ.fInheritedStyle2, &other);
    EXPECT_STREQ(templ.fInheritedStyleName.Buffer(), "") << "as when the style is removed";
    ZavoGlobals::NewShapeProperties = previous;
}

// A copy (what a render thread or a preview draws) links its shapes to its own
// styles, so that editing the source's styles never touches what it draws.
TEST(ZavoDocStyles, ACopysShapesInheritTheCopysStyles)
{
    ZavoDoc doc;
    M_Style* first = NewStyle(doc, "First");
    M_Style* second = NewStyle(doc, "Second");
    MeshLayer* layer = VectorLayer(doc, 2);
    // Sets pointer and UUID together, the state in which a relink leaves a resolved reference.
    const auto inherit = [](M_Shape* shape, M_Style* style, M_Style* style2) {
        shape->fInheritedStyle = style;
        shape->fInheritedStyleName = style ? style->fUUID : PF_String();
        shape->fInheritedStyle2 = style2;
        shape->fInheritedStyleName2 = style2 ? style2->fUUID : PF_String();
    };
    // The shapes use the styles in crossed order, so a copy that paired shapes and styles by
    // position would fail.
    inherit(layer->fMesh.Shape(0), second, nullptr);
    inherit(layer->fMesh.Shape(1), first, second);
    const ZavoDoc copy(doc, true);
    const M_Mesh& mesh = static_cast<MeshLayer*>(copy.Layer(0))->fMesh;
    ASSERT_EQ(mesh.CountShapes(), 2);
    // A copied style keeps its source's UUID, so the same text finds the counterpart in the copy.
    // The last check makes sure that it is a separate object.
    EXPECT_EQ(mesh.Shape(0)->fInheritedStyle, copy.Style(second->fUUID.Buffer()));
    EXPECT_EQ(mesh.Shape(1)->fInheritedStyle, copy.Style(first->fUUID.Buffer()));
    EXPECT_EQ(mesh.Shape(1)->fInheritedStyle2, copy.Style(second->fUUID.Buffer()));
    EXPECT_NE(mesh.Shape(0)->fInheritedStyle, second);
}
