// The physics side of a vector layer: its shapes walked edge by edge, and the
// one rigid body it gives its group's physics world, made of the triangles of
// its filled shapes.
#include "meshlayer.h"

#include "grouplayer.h"
#include "m_curve.h"
#include "m_point.h"
#include "m_shape.h"
#include "meshtessellator.h"
#include "saturatedframe.h"
#include "zavodoc.h"
#include "zavophysicsbody.h"
#include "zavophysicsworld.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr float kPhysicsScale = 5.0f;  // physics units per document unit
// Used as a bound on squared distances when edges are chained, where it means 0.001 units: a gap
// of 0.0005 squares to 2.5e-7 and joins, a gap of 0.002 squares to 4e-6 and does not.
constexpr float kNear = 1e-6f;

bool AnyKeyOn(const AnimBool& channel)
{
    for (int k = 0; k < channel.CountKeys(); ++k)
        if (channel.fVals[k])
            return true;
    return false;
}

float Distance2(PF_Vector2 a, PF_Vector2 b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// The matrix is stored by columns with the translation in elements 12 and 13. The point is taken
// to lie at z = 0 and the resulting z is dropped.
PF_Vector2 Apply(const PF_Matrix& m, PF_Vector2 p)
{
    return PF_Vector2(m.m[0] * p.x + m.m[4] * p.y + m.m[12], m.m[1] * p.x + m.m[5] * p.y + m.m[13]);
}

// Moves the record at `from` to `to` (to <= from), keeping the others' order;
// the records in between are counted as compared.
void MoveRecord(std::vector<ShapeEdge>& edges, size_t from, size_t to, long long& comparisons)
{
    if (from == to)
        return;
    comparisons += static_cast<long long>(from - to);
    // A copy is needed because erase shifts the later records over this slot. As `to` is not
    // beyond `from`, the erase leaves the target position valid.
    ShapeEdge moved = edges[from];
    edges.erase(edges.begin() + static_cast<std::ptrdiff_t>(from));
    edges.insert(edges.begin() + static_cast<std::ptrdiff_t>(to), moved);
}

// Swapping the control points end for end gives the same curve walked backwards. The flag is
// toggled, not set, so turning a record round twice restores it, and the sampling in
// AddShapeFixtures can follow the direction.
void Reverse(ShapeEdge& edge)
{
    std::swap(edge.fControlPoints[0], edge.fControlPoints[3]);
    std::swap(edge.fControlPoints[1], edge.fControlPoints[2]);
    edge.fReversed = !edge.fReversed;
}

// Outline-only shapes: segments of one open curve follow each other in order.
void OrderOpenCurveSegments(std::vector<ShapeEdge>& edges, long long& comparisons)
{
    for (size_t i = 0; i < edges.size();) {
        bool moved = false;
        if (!edges[i].fCurve->fClosed) {
            for (size_t j = i + 1; j < edges.size(); ++j) {
                ++comparisons;
                if (edges[j].fCurveIndex == edges[i].fCurveIndex && edges[j].fSegment == edges[i].fSegment - 1) {
                    // The record goes directly behind its predecessor: after the erase that one
                    // sits at j - 1, so inserting at j follows it. Segments 2, 1, 0 become 1, 2,
                    // 0, then 2, 0, 1, then 0, 1, 2.
                    ShapeEdge record = edges[i];
                    edges.erase(edges.begin() + static_cast<std::ptrdiff_t>(i));
                    edges.insert(edges.begin() + static_cast<std::ptrdiff_t>(j), record);
                    comparisons += static_cast<long long>(j - i);
                    moved = true;
                    break;
                }
            }
        }
        // After a move another record stands at i and has to be examined too, so the index
        // advances only when nothing moved.
        if (!moved)
            ++i;
    }
}

// Each record is followed by the one that starts (or, turned round, ends) where it ends.
void ChainEdges(std::vector<ShapeEdge>& edges, long long& comparisons)
{
    for (size_t i = 0; i < edges.size(); ++i) {
        // The previous pass has already put the best follower here and turned it round if needed,
        // so comparing with the record before is final. A gap means that no remaining edge
        // continued the contour, and a new one starts.
        edges[i].fStartsContour =
            i == 0 || Distance2(edges[i].fControlPoints[0], edges[i - 1].fControlPoints[3]) > kNear;
        const PF_Vector2 end = edges[i].fControlPoints[3];
        for (size_t j = i + 1; j < edges.size(); ++j) {
            ++comparisons;
            // The first match in list order wins, and for one record its start is tested before
            // its end. A record that already fits in direction is thus never turned round.
            if (Distance2(edges[j].fControlPoints[0], end) < kNear) {
                MoveRecord(edges, j, i + 1, comparisons);
                break;
            }
            if (Distance2(edges[j].fControlPoints[3], end) < kNear) {
                MoveRecord(edges, j, i + 1, comparisons);
                Reverse(edges[i + 1]);
                break;
            }
        }
    }
}

// Rejects slivers before they become polygons. Corners are in physics units, so each side must be
// longer than about 0.032 (its square above 0.001), and the sides must not be nearly parallel.
bool TriangleIsSolid(const PF_Vector2* c)
{
    // Written as a negated "greater than" so that a NaN corner, for which each comparison is
    // false, is rejected as well.
    for (int k = 0; k < 3; ++k)
        if (!(Distance2(c[k], c[(k + 1) % 3]) > 0.001f))
            return false;
    const PF_Vector2 a(c[1].x - c[0].x, c[1].y - c[0].y), b(c[2].x - c[1].x, c[2].y - c[1].y);
    const float cosine = (a.x * b.x + a.y * b.y) / std::sqrt((a.x * a.x + a.y * a.y) * (b.x * b.x + b.y * b.y));
    return cosine > -0.99999f && cosine < 0.99999f;
}

// Samples of a segment for its polygon: one for a straight segment, else one
// per 0.05 of its length, 2 to 10.
int SegmentSamples(M_Curve* curve, int segment)
{
    const AnimVal* a = curve->Curvature(segment);
    // The remainder wraps the last segment of a closed curve back to point 0, and the maximum with
    // 1 avoids a division by zero on a curve without points.
    const AnimVal* b = curve->Curvature((segment + 1) % std::max(1, curve->CountPoints()));
    if (a && b && std::fabs(a->value) < kNear && std::fabs(b->value) < kNear)
        return 1;
    const float length = curve->SegmentLength(segment);
    // The limit of 10 is applied before the cast, so a huge length cannot overflow the int. A
    // length of 0.32 gives 6.4 and so 6 samples, 0.07 gives 1 and is raised to 2, and 5 gives 10.
    // A length that is not finite gives 2.
    const int n = std::isfinite(length) ? static_cast<int>(std::min(length / 0.05f, 10.0f)) : 2;
    return std::clamp(n, 2, 10);
}

}  // namespace

// Collects the shape's usable edges, then orders them so that each contour is a run of records
// beginning at one with fStartsContour set. Records are appended and the ordering covers the whole
// vector, so pass an empty one. The optional counter reports the ordering work and stays 0 on the
// paths that need no search.
void MeshLayer::CreateShapeEdgeList(M_Shape* shape, std::vector<ShapeEdge>& edges, bool skipDeadEnds,
                                    long long* comparisons)
{
    long long compared = 0;
    if (comparisons)
        *comparisons = 0;
    if (!shape)
        return;
    for (int e = shape->CountEdges() - 1; e >= 0; --e) {
        int c = 0, s = 0;
        shape->GetEdge(e, c, s);
        M_Curve* curve = fMesh.Curve(c);
        // An edge that names a missing curve or a segment out of range is dropped, so the later
        // code can use fCurve without a test.
        if (!curve || s < 0 || s >= curve->CountPoints())
            continue;
        // The negated comparison also drops curves whose length is NaN. The length is that of the
        // whole curve, so a short segment on a longer curve stays.
        if (!(curve->CurveLength() >= 1e-6f))
            continue;
        // One dead-end point at either end is enough to leave the segment out.
        if (skipDeadEnds) {
            const M_Point* a = curve->Point(s);
            const M_Point* b = curve->Point(s + 1);
            if ((a && a->fDeadEnd) || (b && b->fDeadEnd))
                continue;
        }
        ShapeEdge record;
        record.fCurveIndex = c;
        record.fSegment = s;
        record.fCurve = curve;
        curve->GetControlPoints(s, record.fControlPoints, true, true);
        edges.push_back(record);
    }
    if (edges.empty())
        return;
    const bool oneCurve = std::all_of(edges.begin(), edges.end(),
                                      [&](const ShapeEdge& r) { return r.fCurveIndex == edges[0].fCurveIndex; });
    M_Curve* first = edges[0].fCurve;
    // When a filled shape is made of all the segments of one closed curve, the order is already
    // known: 0, 1, 2 and so on. The records are rewritten in place, which avoids the pairwise
    // search whose cost grows with the square of the edge count.
    if (oneCurve && shape->fHasFill && first->fClosed && static_cast<int>(edges.size()) == first->CountSegments()) {
        for (size_t i = 0; i < edges.size(); ++i) {
            edges[i].fSegment = static_cast<int>(i);
            first->GetControlPoints(static_cast<int>(i), edges[i].fControlPoints, true, true);
            edges[i].fStartsContour = i == 0;
            edges[i].fReversed = false;
        }
        return;
    }
    // Without a fill the curve's own direction comes first, so segments are put in ascending order
    // before chaining. Filled shapes go straight to chaining, which may turn edges round.
    if (!shape->fHasFill)
        OrderOpenCurveSegments(edges, compared);
    ChainEdges(edges, compared);
    if (comparisons)
        *comparisons = compared;
}

// A shape is closed when the last edge of each contour ends where its first edge starts. Dead-end
// segments are left out of the test, and a shape with no edges left counts as closed.
bool MeshLayer::IsShapeClosed(M_Shape* shape, long long* comparisons)
{
    std::vector<ShapeEdge> edges;
    CreateShapeEdgeList(shape, edges, true, comparisons);
    bool closed = true;
    size_t contour = 0;
    auto contourCloses = [&](size_t last) {
        return std::sqrt(Distance2(edges[last].fControlPoints[3], edges[contour].fControlPoints[0])) <= kNear;
    };
    for (size_t i = 1; i < edges.size(); ++i) {
        if (!edges[i].fStartsContour)
            continue;
        // The lambda reads `contour` by reference, so the finished contour must be tested before
        // the index moves to the new one.
        closed = closed && contourCloses(i - 1);
        contour = i;
    }
    // The loop tests a contour only when the next one begins, so the last one is tested here.
    if (!edges.empty())
        closed = closed && contourCloses(edges.size() - 1);
    return closed;
}

bool MeshLayer::VisibleWithAncestors() const
{
    if (!fVisible)
        return false;
    for (const GroupLayer* a = Parent(); a; a = a->Parent())
        if (!a->fVisible)
            return false;
    return true;
}

// The layer's transform at `frame` times those of its ancestors below the
// group whose physics world it joins (the first with physics switched on).
PF_Matrix MeshLayer::PhysicsTransform(int frame, int worldFrame, PF_Matrix* ancestors)
{
    PF_Matrix m;
    GetLayerTransform(frame, &m, nullptr);
    if (ancestors)
        ancestors->Identity();
    for (GroupLayer* a = Parent(); a; a = a->Parent()) {
        // With a world frame the switch is read at that moment, in the ancestor's own frame
        // numbering. A negative world frame asks instead whether the switch is on at any key.
        const bool physicsOn = worldFrame >= 0 ? a->fEnablePhysics.GetValue(a->DocToLayerFrame(worldFrame))
                                               : AnyKeyOn(a->fEnablePhysics);
        // Leaving before the multiplication keeps the physics group's own transform out, so the
        // result is in that group's space.
        if (physicsOn)
            break;
        PF_Matrix layer;
        a->GetLayerTransform(frame, &layer, nullptr);
        PF_Matrix product = layer;
        product.Multiply(m);
        m = product;
        // Builds the same product without this layer's own transform; it stays the identity when
        // the layer sits directly in the physics group.
        if (ancestors) {
            PF_Matrix outer = layer;
            outer.Multiply(*ancestors);
            *ancestors = outer;
        }
    }
    return m;
}

// The middle of the bounding box, not the average of the points: x values 0, 1 and 10 give 5. With
// no finite point the two starting limits cancel out and the centre is (0, 0).
PF_Vector2 MeshLayer::PointsCentre(const PF_Matrix& m) const
{
    PF_Vector2 low(1000000.0f, 1000000.0f), high(-1000000.0f, -1000000.0f);
    for (int i = 0; i < fMesh.CountPoints(); ++i) {
        const PF_Vector2 p = Apply(m, fMesh.fPoints[static_cast<size_t>(i)]->fPos);
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            continue;  // a damaged point moves nothing; its shapes give no triangles
        low = PF_Vector2(std::min(low.x, p.x), std::min(low.y, p.y));
        high = PF_Vector2(std::max(high.x, p.x), std::max(high.y, p.y));
    }
    return PF_Vector2((low.x + high.x) / 2.0f, (low.y + high.y) / 2.0f);
}

void MeshLayer::BuildPhysicsBodies(int frame, ZavoPhysicsWorld* world, int categoryIndex, int boneGroupIndex)
{
    // The old body and joint are forgotten before the tests below, so a layer that is hidden or
    // has physics off keeps no pointer from an earlier world.
    fPhysicsCategoryIndex = categoryIndex;
    fPhysicsBody = nullptr;
    fPhysicsJoint = nullptr;
    fLastRespawnFrame = 0;  // a new world's bodies count their respawns afresh
    const ZavoPhysicsOptions& options = fPhysicsOptions;
    if (!world || !VisibleWithAncestors() || !options.fPhysicsEnabled)
        return;
    // The body starts from the pose one frame earlier, never below 0: frame 24 starts from 23,
    // frames 1 and 0 both from 0.
    const int startFrame = frame < 1 ? 0 : frame - 1;
    ZavoLayer* boneLayer = ControllingBoneLayer(false);
    fPhysicsGroupIndex = fParentBone >= 0 && boneLayer ? boneGroupIndex : 0;

    // The channels are keyed in the layer's own time, hence the offset. The sum is made in 64 bits
    // and then saturated, so extreme offsets cannot overflow.
    const int keyFrame = Saturated(static_cast<long long>(startFrame) + TotalTimingOffset());
    // Writing back the value just read keys the current pose at this frame without changing it.
    fTranslation.SetValue(keyFrame, fTranslation.GetValue(keyFrame));
    fRotationZ.SetValue(keyFrame, fRotationZ.GetValue(keyFrame));
    MarkModified();  // keyed under the physics group's undo step (see ZavoLayer::RecordPhysicsKeys)

    // Every transform is taken before the body exists: with a body the layer's
    // transform follows the body.
    const bool fromMotion = std::hypot(options.fInitialVelocity.x, options.fInitialVelocity.y) <= 1e-6f &&
                            startFrame > 0 && Doc();
    // The centre one frame earlier serves to measure the layer's animated speed. It is needed only
    // if no initial velocity is set and an earlier frame exists.
    const PF_Vector2 before = fromMotion ? PointsCentre(PhysicsTransform(startFrame - 1, frame, nullptr))
                                         : PF_Vector2(0.0f, 0.0f);
    PF_Matrix ancestors;
    fBodyStartMatrix = PhysicsTransform(startFrame, frame, &ancestors);
    fBodyMatrix = ancestors;
    const PF_Vector2 middle = PointsCentre(fBodyStartMatrix);
    const PF_Vector2 centre(middle.x * kPhysicsScale, middle.y * kPhysicsScale);
    fBodyStartPosition = centre;

    ZavoPhysicsBody* body = world->CreateBody(centre, 0.0f, options.fStaticBody);
    if (!body)
        return;  // the world is stepping, or the points are not finite
    fPhysicsBody = body;
    const bool sleeping = boneLayer ? boneLayer->fPhysicsOptions.fSleeping : options.fSleeping;

    if (options.fPivotOnOrigin) {
        // The origin goes through the same start matrix and scale as the shapes, so the pivot lies
        // in the world's units at the place where the layer is drawn.
        const PF_Vector2 o = Apply(fBodyStartMatrix, fOrigin);
        fPhysicsJoint = world->CreatePivotJoint(body, PF_Vector2(o.x * kPhysicsScale, o.y * kPhysicsScale),
                                                options.fEnableMotor, options.fMotorSpeed.value,
                                                options.fMotorTorque);
    }

    AddShapeFixtures(body, centre);
    body->SetAwake(!sleeping);

    // Speed is distance per frame times frames per second. A centre going from x = 2 to x = 3 at
    // 24 fps gives (15 - 10) * 24 = 120 physics units per second. `centre` is already scaled and
    // `before` is not, so only the latter is multiplied here.
    if (fromMotion) {
        const float fps = Doc()->Fps();
        body->SetLinearVelocity(PF_Vector2((centre.x - before.x * kPhysicsScale) * fps,
                                           (centre.y - before.y * kPhysicsScale) * fps));
    } else if (std::hypot(options.fInitialVelocity.x, options.fInitialVelocity.y) > 1e-6f) {
        body->SetLinearVelocity(
            PF_Vector2(options.fInitialVelocity.x * kPhysicsScale, options.fInitialVelocity.y * kPhysicsScale));
    }
}

void MeshLayer::AddShapeFixtures(ZavoPhysicsBody* body, PF_Vector2 centre)
{
    const ZavoPhysicsOptions& options = fPhysicsOptions;
    ZavoPhysicsBody::Filter filter;
    float density = 0.0f, friction = 0.2f, restitution = 0.0f;
    // A static body keeps the defaults set above and the filter's own default values; the layer's
    // density, friction and restitution are not used for it.
    if (!options.fStaticBody) {
        density = options.fDensity;
        friction = options.fFriction;
        restitution = options.fRestitution;
        // Category index 3 gives the bit 8 and the mask 9, which is the layer's own bit plus bit
        // 0. The group is the negated index, so 0 stays 0.
        filter.category = static_cast<uint16_t>((1u << (fPhysicsCategoryIndex % 32)) & 0xFFFF);
        filter.mask = static_cast<uint16_t>(filter.category | 1);
        filter.group = static_cast<int16_t>(-fPhysicsGroupIndex);
    }
    filter.sensor = options.fForceObject;

    // Receives each triangle of the tessellated shape and makes it relative to the body's centre:
    // with the centre at (10, 10), the corner (3, 2) becomes (5, 0).
    const MeshTessellator::TriangleSink addTriangle = [&](const PF_Vector3* corners) {
        PF_Vector2 c[3];
        for (int k = 0; k < 3; ++k)
            c[k] = PF_Vector2(corners[k].x * kPhysicsScale - centre.x, corners[k].y * kPhysicsScale - centre.y);
        // A negative cross product means clockwise corners. (0, 0), (0, 1), (1, 0) gives -1, so
        // the last two are swapped and all polygons reach the body counter-clockwise.
        const float cross = (c[1].x - c[0].x) * (c[2].y - c[0].y) - (c[1].y - c[0].y) * (c[2].x - c[0].x);
        if (cross < 0.0f)
            std::swap(c[1], c[2]);
        if (TriangleIsSolid(c))
            (void)body->AddPolygon(c, 3, density, friction, restitution, filter);
    };
    MeshTessellator tessellator;
    body->BeginFixtures();
    for (int i = fMesh.CountShapes() - 1; i >= 0; --i) {
        M_Shape* shape = fMesh.fShapes[static_cast<size_t>(i)];
        if (!shape->fHasFill)
            continue;
        std::vector<ShapeEdge> edges;
        CreateShapeEdgeList(shape, edges, true);
        tessellator.BeginPolygon();
        for (const ShapeEdge& edge : edges) {
            if (edge.fStartsContour)
                tessellator.BeginContour();
            float s = 0.0f, e = 1.0f;
            edge.fCurve->GetSegmentRange(edge.fSegment, &s, &e);
            const int n = SegmentSamples(edge.fCurve, edge.fSegment);
            // The end of the range is left out because the next edge starts there, which keeps
            // doubled vertices out of the contour. Over the range 0 to 1 with 4 samples t is 0,
            // 0.25, 0.5, 0.75, or 1, 0.75, 0.5, 0.25 for a reversed edge.
            for (int k = 0; k < n; ++k) {
                const float t = edge.fReversed ? e - (e - s) * k / n : s + (e - s) * k / n;
                const PF_Vector2 p = Apply(fBodyStartMatrix, edge.fCurve->GetPercentLocation(t, true));
                tessellator.AddVertex(PF_Vector3(p.x, p.y, 0.0f));
            }
        }
        (void)tessellator.EndPolygon(addTriangle);
    }
    body->EndFixtures();
}
