/*
 * Exercises how a MeshLayer's drawing becomes geometry and then a Box2D body: its edges are
 * chained into contours, the contours are cut into triangles, and the triangles of filled shapes
 * serve as fixtures. The early tests take edge ordering and the tessellator by themselves; the
 * later ones call BuildPhysicsBodies on a small scene, or play a document, and inspect the
 * resulting body. Drawing coordinates are scaled by 5 on their way into the world, so expected
 * positions and velocities carry that factor. Options and keys have to be set before the build,
 * which reads them once for the given frame.
 */
#include "meshlayer.h"

#include "grouplayer.h"
#include "meshrendersupport.h"
#include "meshtessellator.h"
#include "zavophysicsbody.h"
#include "zavophysicsjoint.h"
#include "zavophysicsworld.h"

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <vector>

namespace {

// The corners run counter-clockwise with y upwards, and `half` is half the side, so 0.5 gives a 1
// x 1 square. In a closed curve made from them, segment i starts at corner i and segment 3 leads
// back to corner 0.
std::vector<PF_Vector2> Box(PF_Vector2 centre, float half)
{
    return {{centre.x - half, centre.y - half},
            {centre.x + half, centre.y - half},
            {centre.x + half, centre.y + half},
            {centre.x - half, centre.y + half}};
}

// Shoelace formula: the modulo joins the last point to the first, and the absolute value makes the
// winding direction irrelevant. It holds for outlines that don't cross themselves; Box with half
// 0.1 gives 0.04.
double PolygonArea(const std::vector<PF_Vector2>& p)
{
    double sum = 0.0;
    for (size_t i = 0; i < p.size(); ++i) {
        const PF_Vector2 a = p[i], b = p[(i + 1) % p.size()];
        sum += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
    }
    return std::fabs(sum) / 2.0;
}

// Half the cross product of two sides, ignoring z. Dropping the sign means flipped triangles still
// add to a sum, so overlaps show up as too much area instead of cancelling out.
double TriangleArea(const PF_Vector3* c)
{
    return std::fabs((c[1].x - c[0].x) * (c[2].y - c[0].y) - (c[2].x - c[0].x) * (c[1].y - c[0].y)) / 2.0;
}

// Box2D keeps a body's fixtures in a singly linked list, so they have to be walked to be counted.
int CountFixtures(const ZavoPhysicsBody* body)
{
    int n = 0;
    for (const b2Fixture* f = body->Engine()->GetFixtureList(); f; f = f->GetNext())
        ++n;
    return n;
}

}  // namespace

TEST(MeshLayerShapeEdges, ContoursChainAndCloseAsTheShapeIs)
{
    MeshScene scene;
    MeshLayer& layer = *scene.layer;
    // A closed curve as a filled shape: one contour, segments in curve order.
    const int loop = scene.AddCurve(Box({0, 0}, 1), true, 0.0f);
    // The pairs are curve and segment, given out of order as 2, 0, 3, 1, so the ascending order
    // checked below has to come from CreateShapeEdgeList.
    M_Shape* filled = scene.AddShapeOnEdges({{loop, 2}, {loop, 0}, {loop, 3}, {loop, 1}}, true, false);
    std::vector<ShapeEdge> edges;
    layer.CreateShapeEdgeList(filled, edges, true);
    ASSERT_EQ(edges.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(edges[i].fSegment, i);
        EXPECT_EQ(edges[i].fStartsContour, i == 0);
    }
    EXPECT_TRUE(layer.IsShapeClosed(filled));

    // Two open curves meeting end to end, the second running the other way: chained and turned round.
    const int top = scene.AddCurve({{-1, 3}, {0, 4}, {1, 3}}, false, 0.0f);
    // Both curves run from (-1, 3) to (1, 3). A walk round the lens that takes one forwards must
    // therefore take the other backwards.
    const int bottom = scene.AddCurve({{-1, 3}, {0, 2}, {1, 3}}, false, 0.0f);
    M_Shape* lens = scene.AddShapeOnEdges({{top, 0}, {top, 1}, {bottom, 0}, {bottom, 1}}, true, false);
    edges.clear();
    layer.CreateShapeEdgeList(lens, edges, true);
    ASSERT_EQ(edges.size(), 4u);
    EXPECT_TRUE(edges[0].fStartsContour);
    int reversed = 0;
    for (size_t i = 1; i < edges.size(); ++i) {
        EXPECT_FALSE(edges[i].fStartsContour);
        // Control points 0 and 3 are the ends of a segment as walked, so a reversed edge must have
        // its points swapped too, not just its flag set.
        EXPECT_NEAR(edges[i].fControlPoints[0].x, edges[i - 1].fControlPoints[3].x, 1e-6f);
        EXPECT_NEAR(edges[i].fControlPoints[0].y, edges[i - 1].fControlPoints[3].y, 1e-6f);
        reversed += edges[i].fReversed;
    }
    // The count skips edge 0, so 2 means the walk began on an unreversed edge and turned both
    // segments of the other curve.
    EXPECT_EQ(reversed, 2);
    EXPECT_TRUE(layer.IsShapeClosed(lens));

    // An open curve as an outline, its edges stored backwards: walked in order, and not closed.
    const int path = scene.AddCurve({{3, 0}, {4, 1}, {5, 0}, {6, 1}}, false, 0.0f);
    M_Shape* stroke = scene.AddShapeOnEdges({{path, 0}, {path, 1}, {path, 2}}, false, true);
    edges.clear();
    layer.CreateShapeEdgeList(stroke, edges, false);
    ASSERT_EQ(edges.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(edges[i].fSegment, i);
    EXPECT_FALSE(layer.IsShapeClosed(stroke));

    // With no edges there is no open end to find, so the empty shape counts as closed.
    M_Shape* empty = scene.AddShapeOnEdges({}, true, false);
    EXPECT_TRUE(layer.IsShapeClosed(empty));
}

TEST(MeshTessellator, TrianglesCoverConcaveOutlinesWithHolesExactly)
{
    MeshTessellator tess;
    std::vector<PF_Vector2> star;
    // Ten points 36 degrees apart alternate between radius 1 and 0.4, which makes each odd one a
    // reflex corner that a simple triangle fan could get wrong.
    for (int i = 0; i < 10; ++i) {
        const float r = i % 2 ? 0.4f : 1.0f, a = 0.6283185f * i;
        star.emplace_back(r * std::cos(a), r * std::sin(a));
    }
    const std::vector<PF_Vector2> hole = Box({0, 0}, 0.1f);
    tess.BeginPolygon();
    // Star and hole both run counter-clockwise, so the hole has to be cut out without relying on
    // an opposite winding.
    for (const std::vector<PF_Vector2>* contour : std::vector<const std::vector<PF_Vector2>*>{&star, &hole}) {
        tess.BeginContour();
        for (PF_Vector2 p : *contour)
            tess.AddVertex(PF_Vector3(p.x, p.y, 0));
    }
    double area = 0.0;
    int triangles = 0;
    EXPECT_TRUE(tess.EndPolygon([&](const PF_Vector3* c) {
        area += TriangleArea(c);
        ++triangles;
    }));
    // The star covers about 1.1756 and the hole 0.04, leaving about 1.1356. Gaps would make the
    // sum smaller, while overlaps or a filled hole would make it larger.
    EXPECT_NEAR(area, PolygonArea(star) - PolygonArea(hole), 1e-5);
    EXPECT_GE(triangles, 10);

    // A bow tie crosses itself: GLU makes the crossing vertex, and the arena lets it go.
    tess.BeginPolygon();
    // The diagonals cross at the origin, leaving two triangles of area 1 each. PolygonArea would
    // give 0 here because the two lobes wind in opposite directions, hence the literal 2.0 below.
    // The vertices also go in without BeginContour.
    for (PF_Vector2 p : std::vector<PF_Vector2>{{-1, -1}, {1, 1}, {1, -1}, {-1, 1}})
        tess.AddVertex(PF_Vector3(p.x, p.y, 0));
    area = 0.0;
    EXPECT_TRUE(tess.EndPolygon([&](const PF_Vector3* c) { area += TriangleArea(c); }));
    EXPECT_NEAR(area, 2.0, 1e-5);
    EXPECT_EQ(tess.CombinedInLastPolygon(), 1u);
    EXPECT_EQ(tess.ArenaSize(), 0u);

    // A point that is not finite keeps the whole polygon away from GLU.
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        tess.BeginPolygon();
        tess.AddVertex(PF_Vector3(0, 0, 0));
        // The bad value sits between two good points, so checking just the first or last vertex
        // would not catch it.
        tess.AddVertex(PF_Vector3(1, bad, 0));
        tess.AddVertex(PF_Vector3(1, 1, 0));
        int calls = 0;
        // Failure must be reported before the callback has received a triangle; otherwise a caller
        // could keep part of a rejected polygon.
        EXPECT_FALSE(tess.EndPolygon([&](const PF_Vector3*) { ++calls; }));
        EXPECT_EQ(calls, 0);
    }
}

TEST(MeshLayerPhysics, TheBodySitsAtTheCentreOfThePointsWithTheFilledShapesAsFixtures)
{
    MeshScene scene;
    MeshLayer& layer = *scene.layer;
    const int square = scene.AddCurve(Box({1.0f, 2.0f}, 0.5f), true, 0.0f);
    scene.AddShape({square}, true, false);
    const int outline = scene.AddCurve({{3.0f, 2.0f}, {3.5f, 2.5f}}, false, 0.0f);
    scene.AddShape({outline}, false, true);  // lines give no fixtures, but their points count
    ZavoPhysicsWorld world(PF_Vector2(0, -10));
    layer.fPhysicsOptions.fDensity = 2.0f;
    // Builds at frame 0 with collision category 3. The final 7 must not turn up as the fixtures'
    // group index, since the layer is not bound to a bone.
    layer.BuildPhysicsBodies(0, &world, 3, 7);
    ZavoPhysicsBody* body = layer.fPhysicsBody;
    ASSERT_NE(body, nullptr);
    // The centre is that of the bounding box: x spans 0.5 to 3.5, so 2 * 5 = 10. Averaging the six
    // points would give 1.75 * 5 = 8.75 instead.
    EXPECT_NEAR(body->Position().x, (0.5f + 3.5f) / 2 * 5, 1e-4f);
    EXPECT_NEAR(body->Position().y, (1.5f + 2.5f) / 2 * 5, 1e-4f);
    EXPECT_EQ(CountFixtures(body), 2);  // the square in two triangles
    EXPECT_FALSE(body->IsStatic());
    EXPECT_NEAR(body->Mass(), 2.0f * 25.0f, 1e-3f);  // the square is 1 x 1 units, 5 x 5 in the world
    for (const b2Fixture* f = body->Engine()->GetFixtureList(); f; f = f->GetNext()) {
        EXPECT_EQ(f->GetFilterData().categoryBits, 1 << 3);
        // Category 3 becomes bit 8 and the mask 9: its own category plus bit 1, which static
        // bodies use.
        EXPECT_EQ(f->GetFilterData().maskBits, (1 << 3) | 1);
        EXPECT_EQ(f->GetFilterData().groupIndex, 0);  // not bound to a bone
        EXPECT_FALSE(f->IsSensor());
    }
    EXPECT_EQ(layer.fPhysicsJoint, nullptr);
    EXPECT_EQ(body->LinearVelocity().x, 0.0f);  // built at frame 0: at rest
}

TEST(MeshLayerPhysics, OptionsShapeTheBody)
{
    // One row per option: `setUp` changes the layer before the build and `check` looks at the
    // outcome. The lambdas capture nothing, which lets them convert to plain function pointers.
    struct Case {
        const char* name;
        void (*setUp)(MeshLayer&);
        int category;
        void (*check)(MeshLayer&);
    };
    const Case kCases[] = {
        {"static", [](MeshLayer& l) { l.fPhysicsOptions.fStaticBody = true; }, 3,
         [](MeshLayer& l) {
             EXPECT_TRUE(l.fPhysicsBody->IsStatic());
             const b2Fixture* f = l.fPhysicsBody->Engine()->GetFixtureList();
             ASSERT_NE(f, nullptr);
             // A static body ignores the category 3 passed in: it takes bit 1 and a full mask,
             // matching the extra bit in the moving bodies' masks.
             EXPECT_EQ(f->GetFilterData().categoryBits, 1);
             EXPECT_EQ(f->GetFilterData().maskBits, 0xFFFF);
             EXPECT_FLOAT_EQ(f->GetFriction(), 0.2f);
         }},
        {"category beyond 16 bits", [](MeshLayer&) {}, 20,
         [](MeshLayer& l) {
             // Box2D's filter fields hold 16 bits, so 1 << 20 is cut to 0 and the mask (1 << 20) |
             // 1 to 1.
             const b2Fixture* f = l.fPhysicsBody->Engine()->GetFixtureList();
             EXPECT_EQ(f->GetFilterData().categoryBits, 0);
             EXPECT_EQ(f->GetFilterData().maskBits, 1);
         }},
        {"force object", [](MeshLayer& l) { l.fPhysicsOptions.fForceObject = true; }, 0,
         [](MeshLayer& l) { EXPECT_TRUE(l.fPhysicsBody->Engine()->GetFixtureList()->IsSensor()); }},
        {"pivot", [](MeshLayer& l) { l.fPhysicsOptions.fPivotOnOrigin = true; }, 0,
         [](MeshLayer& l) { EXPECT_NE(l.fPhysicsJoint, nullptr); }},
        {"start velocity", [](MeshLayer& l) { l.fPhysicsOptions.fInitialVelocity = PF_Vector2(1.0f, -2.0f); }, 0,
         [](MeshLayer& l) {
             EXPECT_NEAR(l.fPhysicsBody->LinearVelocity().x, 5.0f, 1e-4f);
             EXPECT_NEAR(l.fPhysicsBody->LinearVelocity().y, -10.0f, 1e-4f);
         }},
        {"sleeping", [](MeshLayer& l) { l.fPhysicsOptions.fSleeping = true; }, 0,
         [](MeshLayer& l) { EXPECT_FALSE(l.fPhysicsBody->IsAwake()); }},
        {"no filled shape", [](MeshLayer& l) { l.fMesh.fShapes[0]->fHasFill = false; }, 0,
         [](MeshLayer& l) {
             EXPECT_EQ(CountFixtures(l.fPhysicsBody), 0);
             EXPECT_TRUE(l.fPhysicsBody->IsStatic());  // no mass: it stays where it is
         }},
        {"hidden", [](MeshLayer& l) { l.fVisible = false; }, 0,
         [](MeshLayer& l) { EXPECT_EQ(l.fPhysicsBody, nullptr); }},
        {"physics off", [](MeshLayer& l) { l.fPhysicsOptions.fPhysicsEnabled = false; }, 0,
         [](MeshLayer& l) { EXPECT_EQ(l.fPhysicsBody, nullptr); }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        MeshScene scene;
        const int square = scene.AddCurve(Box({0.0f, 0.0f}, 0.5f), true, 0.0f);
        scene.AddShape({square}, true, false);
        // This has to follow AddShape, because the "no filled shape" row reaches into fShapes[0],
        // and precede the build, which reads the options.
        c.setUp(*scene.layer);
        ZavoPhysicsWorld world(PF_Vector2(0, -10));
        scene.layer->BuildPhysicsBodies(0, &world, c.category, 0);
        // Two rows expect no body. The others dereference it in `check`, so a null has to end the
        // test here.
        if (std::string(c.name) != "hidden" && std::string(c.name) != "physics off") {
            ASSERT_NE(scene.layer->fPhysicsBody, nullptr);
        }
        c.check(*scene.layer);
    }
}

TEST(MeshLayerPhysics, WithoutAStartVelocityTheBodyKeepsTheLayersMotion)
{
    MeshScene scene;
    MeshLayer& layer = *scene.layer;
    const int square = scene.AddCurve(Box({0.0f, 0.0f}, 0.5f), true, 0.0f);
    scene.AddShape({square}, true, false);
    scene.doc.SetFps(30.0f);
    // The layer moves between frames 8 and 9 and then holds still. At frame 10 the expected speed
    // therefore comes from the step before, as the step from 9 to 10 would give 0.
    layer.fTranslation.SetValue(8, PF_Vector3(0.0f, 0.0f, 0.0f));
    layer.fTranslation.SetValue(9, PF_Vector3(0.1f, 0.0f, 0.0f));
    ZavoPhysicsWorld world(PF_Vector2(0, -10));
    layer.BuildPhysicsBodies(10, &world, 0, 0);
    ASSERT_NE(layer.fPhysicsBody, nullptr);
    EXPECT_NEAR(layer.fPhysicsBody->Position().x, 0.5f, 1e-4f);
    EXPECT_NEAR(layer.fPhysicsBody->LinearVelocity().x, 0.1f * 5 * 30, 1e-2f);  // per second at the document's rate
}

TEST(MeshLayerPhysics, DamagedPointsNeverReachTheEngine)
{
    MeshScene scene;
    MeshLayer& layer = *scene.layer;
    const int square = scene.AddCurve(Box({0.0f, 0.0f}, 0.5f), true, 0.0f);
    scene.AddShape({square}, true, false);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // One NaN coordinate is enough to spoil a centre or bounds computed without filtering. The
    // healthy square on the same layer shows that the damage stays confined to its own shape.
    const int broken = scene.AddCurve({{2, 2}, {nan, 3}, {3, 2}}, true, 0.0f);
    scene.AddShape({broken}, true, false);
    ZavoPhysicsWorld world(PF_Vector2(0, -10));
    layer.BuildPhysicsBodies(0, &world, 0, 0);
    ASSERT_NE(layer.fPhysicsBody, nullptr);
    EXPECT_EQ(CountFixtures(layer.fPhysicsBody), 2);  // the square only
    EXPECT_TRUE(std::isfinite(layer.fPhysicsBody->Position().x));
}

// Played through twice, a falling layer records a key on each simulated frame
// and nowhere else, however often other frames are read (the canvas draws
// onion skins, renders read any frame), and the second run falls as the first,
// respawning where the first did.
TEST(MeshLayerPhysics, PlayingRecordsTheSimulatedFramesOnlyAndEveryRunStartsAtRest)
{
    for (int respawn : {0, 4}) {
        SCOPED_TRACE(respawn);
        MeshScene scene;
        MeshLayer* layer = scene.layer;
        const int square = scene.AddCurve(Box({0.0f, 0.0f}, 0.1f), true, 0.0f);
        scene.AddShape({square}, true, false);
        // The layer moves from the root into a group because the group's fEnablePhysics track
        // switches the simulation, here off from frame 0 and on from frame 10.
        scene.doc.Root()->RemoveLayer(layer, false);
        auto* group = new GroupLayer();
        scene.doc.AddLayer(group);
        group->AddLayer(layer);
        group->fEnablePhysics.SetValue(0, false);
        group->fEnablePhysics.SetValue(10, true);
        layer->fTranslation.SetValue(5, PF_Vector3(0.3f, 0.0f, 0.0f));
        layer->fPhysicsOptions.fRespawnInterval = respawn;
        constexpr int kLast = 30;

        std::vector<PF_Vector3> runs[2];
        // Both runs use the same document, so the second starts with the keys recorded by the
        // first already in the track. Those must not alter its motion.
        for (std::vector<PF_Vector3>& run : runs) {
            scene.doc.SetCurFrame(0, true, kMuteHonoured);
            scene.doc.fPlaying = true;
            for (int f = 1; f <= kLast; ++f) {
                scene.doc.SetCurFrame(f, true, kMuteHonoured);
                PF_Matrix m;
                // These reads fall outside the frame being played, from -2 at the start to 35 at
                // the end, and come before the real one so that a stray key or simulation step
                // would show in the results.
                for (int other : {f - 3, f + 5})
                    layer->GetFullTransform(other, &m, &scene.doc);
                layer->GetFullTransform(f, &m, &scene.doc);
                run.emplace_back(m.m[12], m.m[13], 0.0f);
            }
            scene.doc.fPlaying = false;
        }
        if (respawn == 0) {
            // Index f - 1 holds frame f, so this compares frame 30 with frame 11. With a respawn
            // interval of 4 the body keeps returning, so no such drop is required.
            ASSERT_LT(runs[0][kLast - 1].y, runs[0][10].y - 0.5f);  // it fell
        }
        for (int f = 1; f <= kLast; ++f) {
            SCOPED_TRACE(f);
            EXPECT_FLOAT_EQ(runs[1][f - 1].x, runs[0][f - 1].x);
            EXPECT_FLOAT_EQ(runs[1][f - 1].y, runs[0][f - 1].y);
        }
        std::set<int> keyed;
        for (int k = 0; k < layer->fTranslation.CountKeys(); ++k)
            keyed.insert(layer->fTranslation.fWhen[k]);
        std::set<int> expected = {0, 5, 9};  // the keys drawn and the pose the body started from
        for (int f = 10; f <= kLast; ++f)
            expected.insert(f);
        // Comparing whole sets catches missing keys as well as extra ones: 3 early keys and frames
        // 10 to 30 make 24.
        EXPECT_EQ(keyed, expected);
        PF_Matrix own;  // the origin's place in the group, which the key holds
        layer->GetLayerTransform(kLast, &own, nullptr);
        EXPECT_FLOAT_EQ(layer->fTranslation.GetValue(kLast).y, own.m[13]);
    }
}
