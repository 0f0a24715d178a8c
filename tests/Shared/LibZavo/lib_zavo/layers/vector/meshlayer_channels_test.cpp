/*
 * Checks how a MeshLayer presents its animation as numbered rows: GetChannelInfo describes a row,
 * and Channel hands out the AnimChannel at a row and sub-channel index. On small meshes the two
 * must agree, so that an index past the reported count gives null. Some rows run over points,
 * curves or shapes, others narrow these to the selected or visible ones. Later tests follow keys
 * through poses, a rename and a copy between layers. The selected style is global state that a
 * query can clear.
 */
#include "meshlayer.h"

#include "m_shapestyle.h"
#include "m_style.h"
#include "meshlayertestsupport.h"
#include "ss_soft.h"
#include "zavodoc.h"

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

namespace {

ZavoLayerChannel Info(MeshLayer& layer, int row, bool skipHidden = false, bool skipCounts = false)
{
    ZavoLayerChannel info;
    info.noTotal = skipCounts;
    layer.GetChannelInfo(row, &info, skipHidden);
    return info;
}

// Restores the style panel's selection after a test.
struct SelectedStyleScope {
    // Also runs when an ASSERT leaves the test early, so the next test does not meet a pointer to
    // a style that lived on this one's stack.
    ~SelectedStyleScope() { gSelectedStyle = nullptr; }
};

}  // namespace

TEST(MeshLayerChannels, RowsAroundTheBaseRows)
{
    MeshLayer layer;
    EXPECT_EQ(layer.NumChannels(), 55);
    const std::pair<int, int> ids[] = {{0, 10130}, {1, 10025}, {2, 10030}, {12, 10050}, {13, 10031},
                                       {24, 10052}, {25, 10000}, {50, 10026}, {54, 10134}};
    for (const auto& [row, id] : ids) {
        SCOPED_TRACE(row);
        EXPECT_EQ(Info(layer, row).channelID, id);
    }
    // Row 0 reports an identifier but has no channel behind it, so a null here does not mean that
    // the row is missing; row 55 is the first one out of range.
    EXPECT_EQ(layer.Channel(25, 0, nullptr, false), &layer.fTranslation);
    EXPECT_EQ(layer.Channel(55, 0, nullptr, false), nullptr);
    EXPECT_EQ(layer.Channel(0, 0, nullptr, false), nullptr);
    EXPECT_EQ(layer.Channel(24, 0, nullptr, false), &layer.fMesh.fShapeOrder);

    const ZavoLayerChannel motion = Info(layer, 2);
    EXPECT_EQ(motion.name, PF_String("Point Motion"));
    EXPECT_EQ(motion.groupName, PF_String("Vectors"));
    EXPECT_FALSE(motion.graphable);
    const ZavoLayerChannel selected = Info(layer, 13);
    EXPECT_TRUE(selected.selectionBased);
    EXPECT_TRUE(selected.separableDimensions);
    EXPECT_TRUE(selected.graphable);
    EXPECT_TRUE(Info(layer, 24).lastInGroup);
    EXPECT_TRUE(Info(layer, 7).graphable);
    ZavoLayerChannel bare;
    bare.infoOnly = true;
    layer.GetChannelInfo(2, &bare, false);
    EXPECT_TRUE(bare.name.IsEmpty());
    EXPECT_EQ(bare.icon, nullptr);
}

TEST(MeshLayerChannels, HiddenPointsUnderSkipHidden)
{
    MeshLayer layer;
    for (int i = 0; i < 3; ++i)
        AddTestPoint(layer.fMesh, static_cast<float>(i), 0.0f);
    layer.fMesh.fPoints[1]->fHidden = true;
    EXPECT_EQ(Info(layer, 2, false).subChannelCount, 3);
    EXPECT_EQ(Info(layer, 2, true).subChannelCount, 2);
    // Under skipHidden the index counts visible points, not mesh positions: 0 is point 0 and 1 is
    // point 2. Index 2 is then past the end although the mesh holds three points.
    EXPECT_EQ(layer.Channel(2, 1, nullptr, true), &layer.fMesh.fPoints[2]->fAnimPos);
    EXPECT_EQ(layer.Channel(9, 1, nullptr, false), &layer.fMesh.fPoints[1]->fWidth);
    EXPECT_EQ(layer.Channel(11, 2, nullptr, true), nullptr);
    // A bad point or curve index is reported on the console as well as by null. Row 4 returns null
    // without a message, so the line count stays at 2.
    ConsoleCapture console;
    EXPECT_EQ(layer.Channel(12, 3, nullptr, false), nullptr);
    EXPECT_EQ(layer.Channel(10, 0, nullptr, false), nullptr);
    ASSERT_EQ(console.Lines().size(), 2u);
    EXPECT_EQ(console.Lines()[0], "M_Mesh:Point - out of range");
    EXPECT_EQ(console.Lines()[1], "M_Mesh:Curve - out of range");
    EXPECT_EQ(layer.Channel(4, 0, nullptr, false), nullptr);
    EXPECT_EQ(console.Lines().size(), 2u);
}

TEST(MeshLayerChannels, LargeMeshesCountOnlyThePlainRows)
{
    MeshLayer layer;
    for (int i = 0; i < 2501; ++i)
        AddTestPoint(layer.fMesh, static_cast<float>(i), 0.0f);
    AddTestCurve(layer.fMesh, {0, 1}, false);
    layer.fMesh.fPoints[0]->fHidden = true;
    layer.fMesh.fPoints[0]->fSelected = true;
    // Point 0 is hidden and skipHidden is set, yet the count is 2501 and not 2500: at this size
    // the filter is dropped. Channel must drop it too, which is why index 0 at the end of the test
    // gives the hidden point.
    for (int row : {2, 9, 11, 12})
        EXPECT_EQ(Info(layer, row, true).subChannelCount, 2501) << row;
    // Point 0 is selected and a curve exists, so a zero here means not counted rather than nothing
    // there.
    for (int row : {3, 6, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23})
        EXPECT_EQ(Info(layer, row, true).subChannelCount, 0) << row;
    EXPECT_EQ(Info(layer, 10).subChannelCount, 2);
    EXPECT_EQ(layer.Channel(2, 0, nullptr, true), &layer.fMesh.fPoints[0]->fAnimPos);
}

TEST(MeshLayerChannels, SkipCountsLeavesTheCostlyRowsEmpty)
{
    MeshLayer layer;
    AddTestSquare(layer.fMesh);
    layer.fMesh.fPoints[0]->fSelected = true;
    // With noTotal, row 13 says 0 although a point is selected, while row 2 still gives its 4
    // points. Without the flag row 13 gives 1.
    EXPECT_EQ(Info(layer, 3, false, true).subChannelCount, 0);
    EXPECT_EQ(Info(layer, 13, false, true).subChannelCount, 0);
    EXPECT_EQ(Info(layer, 2, false, true).subChannelCount, 4);
    EXPECT_EQ(Info(layer, 13).subChannelCount, 1);
    EXPECT_EQ(Info(layer, 5).subChannelCount, 3);
    EXPECT_EQ(layer.Channel(5, 2, nullptr, false), &layer.fMesh.fShapes[0]->fEffectOffset);
    EXPECT_EQ(layer.Channel(5, 3, nullptr, false), nullptr);
    EXPECT_EQ(layer.Channel(5, -1, nullptr, false), nullptr);
}

// Keys made while an action is active go into the action, for the curvature
// and effect channels as for the others, and leave the main timeline alone;
// renaming the action and deleting keys at a frame reach them too. Drawings
// past the size where the costly rows stop counting behave the same.
TEST(MeshLayerChannels, CurvatureAndEffectKeysGoIntoTheActiveAction)
{
    // The second round adds the limit itself to the square's four points, so the mesh is past it
    // whatever its value.
    for (int extraPoints : {0, MeshLayer::kMaxCountedPoints}) {
        SCOPED_TRACE(extraPoints);
        ZavoDoc doc;
        auto* layer = new MeshLayer;
        AddTestSquare(layer->fMesh);
        for (int i = 0; i < extraPoints; ++i)
            AddTestPoint(layer->fMesh, 2.0f, 2.0f);
        layer->fMesh.fShapes[0]->fMyStyle.fFillStyle = new SS_Soft;
        doc.AddLayer(layer);
        // One channel of each kind that has to follow the action: point motion, curvature, a curve
        // offset and a fill effect's parameter.
        AnimChannel* channels[] = {&layer->fMesh.fPoints[0]->fAnimPos, layer->fMesh.fCurves[0]->Curvature(1),
                                   layer->fMesh.fCurves[0]->fOffsets[2].get(),
                                   layer->fMesh.fShapes[0]->fMyStyle.fFillStyle->GetChannel(0)};
        layer->ActivatePose("A", true);
        for (AnimChannel* channel : channels)
            channel->AddKey(3);
        // Must come before the key at 5, which is meant for the main timeline. The key at 3 stays
        // behind in the action and has to survive the deletion at 5.
        layer->ActivatePose(nullptr, false);
        layer->RenamePose("A", "B");
        for (AnimChannel* channel : channels)
            channel->AddKey(5);
        layer->DeleteKeysAtFrame(false, 5);
        for (int i = 0; i < static_cast<int>(std::size(channels)); ++i) {
            SCOPED_TRACE(i);
            EXPECT_FALSE(channels[i]->HasKey(3));
            EXPECT_FALSE(channels[i]->HasKey(5));
            EXPECT_EQ(channels[i]->ActionByName("A"), nullptr);
            const AnimChannel* action = channels[i]->ActionByName("B");
            ASSERT_NE(action, nullptr);
            EXPECT_TRUE(action->HasKey(3));
        }
    }
}

// Pasting frames from another drawing of the same make carries its curvature
// and effect keys along with its point motion.
TEST(MeshLayerChannels, FramesCopiedFromAnotherDrawingCarryCurvatureAndEffectKeys)
{
    MeshLayer layers[2];
    for (MeshLayer& layer : layers) {
        AddTestSquare(layer.fMesh);
        layer.fMesh.fShapes[0]->fMyStyle.fFillStyle = new SS_Soft;
    }
    auto channelsOf = [](MeshLayer& layer) {
        return std::vector<AnimChannel*>{&layer.fMesh.fPoints[0]->fAnimPos, layer.fMesh.fCurves[0]->Curvature(1),
                                         layer.fMesh.fShapes[0]->fMyStyle.fFillStyle->GetChannel(0)};
    };
    // Keys go into the source alone, so a key at 30 in the target can come only from the copy.
    for (AnimChannel* channel : channelsOf(layers[0])) {
        channel->AddKey(0);
        channel->AddKey(8);
    }
    layers[1].CopyFrameFromLayer(8, 30, false, &layers[0]);
    const std::vector<AnimChannel*> copied = channelsOf(layers[1]);
    for (size_t i = 0; i < copied.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(copied[i]->HasKey(30));
    }
}

// Each point owns five channels per curve entry; the groups of five take its
// entries first, last, one before the last.
TEST(MeshLayerChannels, CurvatureBlocksOfAPointOnThreeCurves)
{
    MeshLayer layer;
    M_Mesh& mesh = layer.fMesh;
    AddTestPoint(mesh, 0.0f, 0.0f);
    for (int i = 1; i <= 3; ++i)
        AddTestPoint(mesh, static_cast<float>(i), 1.0f);
    M_Curve* curves[3];
    for (int i = 0; i < 3; ++i)
        curves[i] = AddTestCurve(mesh, {i + 1, 0}, false);
    const M_Point& centre = *mesh.fPoints[0];
    ASSERT_EQ(centre.CountCurves(), 3);
    // The centre has three curve entries and the three outer points one each: 6 entries of five
    // channels make 30, indexes 0 to 29.
    EXPECT_EQ(Info(layer, 3).subChannelCount, 5 * (3 + 3));
    auto entryCurve = [&](int entry) {
        int index = 0;
        return centre.Curve(entry, &index);
    };
    const M_Curve* expected[3] = {entryCurve(0), entryCurve(2), entryCurve(1)};
    for (int group = 0; group < 3; ++group) {
        SCOPED_TRACE(group);
        const M_Curve* c = expected[group];
        // The centre is the second point of its curves, position 1, and the weight and offset
        // pairs start at twice the position: slots 2 and 3. Group 1 covers indexes 5 to 9 and
        // belongs to entry 2.
        EXPECT_EQ(layer.Channel(3, 5 * group + 0, nullptr, false), c->Curvature(1));
        EXPECT_EQ(layer.Channel(3, 5 * group + 1, nullptr, false), c->fWeights[2].get());
        EXPECT_EQ(layer.Channel(3, 5 * group + 2, nullptr, false), c->fWeights[3].get());
        EXPECT_EQ(layer.Channel(3, 5 * group + 3, nullptr, false), c->fOffsets[2].get());
        EXPECT_EQ(layer.Channel(3, 5 * group + 4, nullptr, false), c->fOffsets[3].get());
    }
    // The next point's block follows: point 1 lies on the first curve at position 0.
    EXPECT_EQ(layer.Channel(3, 15, nullptr, false), curves[0]->Curvature(0));
    EXPECT_EQ(layer.Channel(3, 30, nullptr, false), nullptr);
    // Over the selected points only.
    mesh.fPoints[2]->fSelected = true;
    EXPECT_EQ(Info(layer, 14).subChannelCount, 5);
    EXPECT_EQ(layer.Channel(14, 0, nullptr, false), curves[1]->Curvature(0));
}

TEST(MeshLayerChannels, SelectedItems)
{
    MeshLayer layer;
    AddTestSquare(layer.fMesh);
    AddTestSquare(layer.fMesh);
    M_Mesh& mesh = layer.fMesh;
    for (int p = 4; p < 8; ++p)
        mesh.fPoints[p]->fSelected = true;
    mesh.fShapes[1]->fSelected = true;
    EXPECT_EQ(Info(layer, 13).subChannelCount, 4);
    EXPECT_EQ(layer.Channel(13, 0, nullptr, false), &mesh.fPoints[4]->fAnimPos);
    EXPECT_EQ(layer.Channel(20, 3, nullptr, false), &mesh.fPoints[7]->fWidth);
    EXPECT_EQ(layer.Channel(22, 4, nullptr, false), nullptr);
    // No flag is set on a curve: curve 1 counts as selected because its four points are. A curve
    // brings two sub-channels, the second being its end percent.
    EXPECT_EQ(Info(layer, 21).subChannelCount, 2);
    EXPECT_EQ(layer.Channel(21, 1, nullptr, false), &mesh.fCurves[1]->fEndPercent);
    EXPECT_EQ(Info(layer, 16).subChannelCount, 3);
    EXPECT_EQ(layer.Channel(16, 1, nullptr, false), &mesh.fShapes[1]->fEffectRotation);
    EXPECT_EQ(layer.Channel(18, 0, nullptr, false), &mesh.fShapes[1]->f3DThickness);
    // A curve without points counts as fully selected.
    mesh.AddCurve();
    EXPECT_EQ(Info(layer, 21).subChannelCount, 4);
}

TEST(MeshLayerChannels, SelectedStyleStandsInForSelectedShapes)
{
    SelectedStyleScope restore;
    MeshLayer layer;
    AddTestSquare(layer.fMesh);
    M_Style style(0);
    gSelectedStyle = &style;
    EXPECT_EQ(Info(layer, 15).subChannelCount, 1);
    EXPECT_EQ(layer.Channel(15, 0, nullptr, false), &style.fFillCol);
    EXPECT_EQ(layer.Channel(19, 0, nullptr, false), &style.fLineCol);
    layer.fMesh.fShapes[0]->fSelected = true;
    // Asking for the row while a shape is selected clears gSelectedStyle as a side effect, so this
    // query must come before the null check. Colours then come from the shape's own style.
    EXPECT_EQ(Info(layer, 19).subChannelCount, 1);
    EXPECT_EQ(gSelectedStyle, nullptr);
    EXPECT_EQ(layer.Channel(15, 0, nullptr, false), &layer.fMesh.fShapes[0]->fMyStyle.fFillCol);
}

TEST(MeshLayerChannels, ActivatePoseForgetsTheAnimatedChannelsAnswer)
{
    MeshLayer layer;
    layer.fAnimatedChannelsCache = 1;
    layer.ActivatePose("walk", true);
    EXPECT_EQ(layer.fAnimatedChannelsCache, -1);
}

// Each shape's fill, second fill and line effects own their channels in turn.
TEST(MeshLayerChannels, EffectChannelsOfTheShapes)
{
    MeshLayer layer;
    AddTestSquare(layer.fMesh);
    AddTestSquare(layer.fMesh);
    M_Style& first = layer.fMesh.fShapes[0]->fMyStyle;
    M_Style& second = layer.fMesh.fShapes[1]->fMyStyle;
    first.fFillStyle = CreateShapeStyleFromMenu(kShapeStyleCommandBase + kShapeStyleShaded);
    first.fLineStyle = CreateShapeStyleFromMenu(kShapeStyleCommandBase + kShapeStyleSketchy);
    second.fFillStyle2 = CreateShapeStyleFromMenu(kShapeStyleCommandBase + kShapeStyleHalo);
    layer.fMesh.fShapes[1]->fSelected = true;
    // Shape 0 has a fill and a line effect, shape 1 a second-fill effect. The row strings them
    // together: they start at 0, at n1 and at n1 + n2.
    const int n1 = first.fFillStyle->CountChannels();
    const int n2 = first.fLineStyle->CountChannels();
    const int n3 = second.fFillStyle2->CountChannels();
    // Channel 0 of these two effects is fetched below, so both must own at least one; n2 may be 0.
    ASSERT_GT(n1, 0);
    ASSERT_GT(n3, 0);
    EXPECT_EQ(Info(layer, 6).subChannelCount, n1 + n2 + n3);
    EXPECT_EQ(layer.Channel(6, 0, nullptr, false), first.fFillStyle->GetChannel(0));
    EXPECT_EQ(layer.Channel(6, n1 + n2, nullptr, false), second.fFillStyle2->GetChannel(0));
    EXPECT_EQ(layer.Channel(6, n1 + n2 + n3, nullptr, false), nullptr);
    EXPECT_EQ(Info(layer, 17).subChannelCount, n3);
    EXPECT_EQ(layer.Channel(17, n3 - 1, nullptr, false), second.fFillStyle2->GetChannel(n3 - 1));
    EXPECT_EQ(layer.Channel(17, -1, nullptr, false), nullptr);
}
