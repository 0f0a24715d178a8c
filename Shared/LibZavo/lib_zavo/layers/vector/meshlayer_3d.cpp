// The vector layer's 3D side: its shapes extruded or turned about the
// vertical axis into the mesh of its inner 3D layer (inflation lives in
// meshlayer_inflate.cpp), the materials of the shapes, and which shapes follow
// bones point by point.
#include "meshlayer.h"

#include "bonelayer.h"
#include "grouplayer.h"
#include "m_curve.h"
#include "m_mesh3d.h"
#include "m_point.h"
#include "m_shape.h"
#include "m_style.h"
#include "m_shapestyle.h"
#include "mesh3dlayer.h"
#include "meshtessellator.h"
#include "zavodoc.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>

namespace {

// Controls how finely a curve becomes mesh: a segment gets its length divided by step, kept
// between fewest and most. Straight segments bypass both limits and get one sample.
struct Sampling {
    float step;      // document units per sample
    int most;        // samples of a segment at most
    int fewest;      // samples of a curved segment at least
    int divisions;   // around the lathe axis
};

// A curved segment of length 0.52 gives 10 samples at final quality (0.52 / 0.05) and 5 in a draft
// (0.52 / 0.1). In a draft, segments of length 1 and longer all stop at 10.
Sampling ExtrudeSampling(bool finalQuality)
{
    return finalQuality ? Sampling{0.05f, 128, 4, 64} : Sampling{0.1f, 10, 1, 16};
}

Sampling LatheSampling(bool finalQuality)
{
    return finalQuality ? Sampling{0.01f, 128, 4, 64} : Sampling{0.1f, 10, 1, 16};
}

int Samples(M_Curve* curve, int segment, const Sampling& sampling)
{
    // Keeps the modulo below from dividing by zero on a curve without points. The wrap itself lets
    // the closing segment of a closed curve read its end curvature from point 0.
    const int n = std::max(1, curve->CountPoints());
    const AnimVal* a = curve->Curvature(segment % n);
    const AnimVal* b = curve->Curvature((segment + 1) % n);
    // Zero curvature at both ends is taken as a straight line, which its start point alone
    // describes, because the next segment supplies the end. If either curvature is unavailable,
    // the length decides.
    if (a && b && std::fabs(a->value) < 1e-6f && std::fabs(b->value) < 1e-6f)
        return 1;
    const float length = curve->SegmentLength(segment);
    // Converting an infinite or NaN value to int is undefined, so such a length never reaches the
    // cast below.
    if (!std::isfinite(length))
        return sampling.fewest;
    const float count = length / sampling.step;
    // The upper limit is compared as float before the cast, so a huge length cannot overflow int.
    return count >= static_cast<float>(sampling.most) ? sampling.most
                                                       : std::max(sampling.fewest, static_cast<int>(count));
}

// Turns the tangent a quarter turn and scales it to length 1: tangent (2, 0) gives normal (0, 1).
// Where the tangent vanishes there is no direction to turn, and (0, 1) stands in so that nothing
// is divided by zero.
PF_Vector2 SideNormal(M_Curve* curve, float fraction)
{
    const PF_Vector2 t = curve->GetPercentTangent(fraction, true);
    const float length = std::sqrt(t.x * t.x + t.y * t.y);
    return length < 1e-6f ? PF_Vector2(0.0f, 1.0f) : PF_Vector2(-t.y / length, t.x / length);
}

// Corners go in order around the face. The point, normal and texture numbers are absolute indices
// into the mesh's own arrays, so callers add their starting offsets first.
M_Face3D Quad(int p0, int p1, int p2, int p3, int n0, int n1, int n2, int n3, int t0, int t1, int t2, int t3,
              int material, int tag)
{
    M_Face3D f;
    f.numP = 4;
    f.p1 = p0, f.p2 = p1, f.p3 = p2, f.p4 = p3;
    f.n1 = n0, f.n2 = n1, f.n3 = n2, f.n4 = n3;
    f.t1 = t0, f.t2 = t1, f.t3 = t2, f.t4 = t3;
    f.matID = material;
    f.groupTag = tag;
    return f;
}

}  // namespace

// The texture point of a layer position, placed by the shape's effect transform.
PF_Vector2 MeshLayer::EffectTexturePoint(const M_Shape* shape, float tu, float tv)
{
    // A scale of zero counts as 1, since the position is divided by it.
    const float sc = shape->fEffectScale.value != 0.0f ? shape->fEffectScale.value : 1.0f;
    const float r = shape->fEffectRotation.value;
    const PF_Vector2 o = shape->fEffectOffset.value;
    const float u = tu / sc - o.x, v = tv / sc + o.y;
    // Rotation happens around the origin, and the 0.5 then moves the origin to the middle of the
    // texture. With scale 2, no rotation and no offset, (0.5, 0) becomes (0.75, 0.5).
    return PF_Vector2(std::cos(r) * u - std::sin(r) * v + 0.5f, std::sin(r) * u + std::cos(r) * v + 0.5f);
}

// Rebuilds the inner layer's mesh from scratch in the current mode. Everything after the lock
// check runs with fLock held, including the builders, which write through fMesh3D and share
// fExtrudeMaterial.
void MeshLayer::Update3D(bool finalQuality, const PF_image* scratch)
{
    // Mode 0 has no mesh to build, and a draft request is dropped while fRendering is set, so it
    // cannot replace the mesh in use with a coarser one.
    if (f3DMode == 0 || (!finalQuality && fRendering))
        return;
    // The mutex is recursive, so a nested call on the thread that already holds it gets through;
    // only a different thread's hold makes this fail.
    std::unique_lock<std::recursive_mutex> lock(fLock, std::try_to_lock);
    if (!lock.owns_lock()) {
        // Another thread is building or drawing: the form it leaves stays.
        const std::lock_guard<std::recursive_mutex> wait(fLock);
        // Returning only after the wait means the caller does not go on while the other thread is
        // still halfway through its work.
        return;
    }
    // The inner layer is made on first use and kept for later builds. The static_cast below relies
    // on f3DLayer holding nothing other than a Mesh3DLayer.
    if (!f3DLayer) {
        auto inner = std::make_unique<Mesh3DLayer>();
        inner->fOwner = this;
        f3DLayer = std::move(inner);
    }
    auto* inner = static_cast<Mesh3DLayer*>(f3DLayer.get());
    inner->f3DOptions = f3DOptions;
    fMesh3D = inner->Mesh();
    // Two units of a document's height, expressed as a fraction of it: a height of 1080 gives
    // about 0.00185. Without a document or a positive height, 486 is used as the divisor.
    fMesh3D->fMaterials[0]->edgeWidth = Doc() && Doc()->Height() > 0 ? 2.0f / Doc()->Height() : 2.0f / 486.0f;
    // The flag is true only if mode and shape count both equal those of the previous build. It has
    // to be worked out here, before the two remembered values are overwritten.
    fMesh3D->Empty(f3DMode == f3DBuiltMode && f3DBuiltShapeCount == fMesh.CountShapes());
    f3DBuiltMode = f3DMode;
    switch (f3DMode) {
    case 1: Extrude(finalQuality); break;
    case 2: Lathe(finalQuality); break;
    case 3: Update3DInflate(finalQuality, scratch); break;
    default: break;
    }
    fMesh3D->RebuildNormals(false);
    f3DBuiltShapeCount = fMesh.CountShapes();
    f3DBuiltForGPU = finalQuality;
}

// Shape i keeps material i + 1 from the first build on, whatever order the
// shapes are visited in.
void MeshLayer::MaterialFromShape(M_Shape* shape, int shapeIndex, bool sideMaterial, int* materialIndex)
{
    if (!fMesh3D || !shape)
        return;
    M_Mesh3D& mesh = *fMesh3D;
    // A negative shape index selects material 0, the one not tied to a shape.
    const int wanted = std::max(0, shapeIndex + 1);
    // Creates every missing material up to the wanted one, not just that one. The builders start
    // at the last shape: with one material present and three shapes, the first call has index 2
    // and adds materials 1, 2 and 3 for shapes 0, 1 and 2.
    while (mesh.CountMaterials() <= wanted) {
        const int forShape = mesh.CountMaterials() - 1;
        const M_Shape* owner = forShape < fMesh.CountShapes() ? fMesh.fShapes[static_cast<size_t>(forShape)] : nullptr;
        // A shape without a name lends its number as the material name.
        const std::string name = owner && owner->fName.Length() > 0 ? owner->Name() : std::to_string(forShape);
        mesh.CreateNewMaterial(name.c_str());
    }
    M_Material3D* material = mesh.Material(wanted);
    if (shapeIndex < 0)
        material->drawEdges = false;
    if (materialIndex)
        *materialIndex = wanted;

    const M_Style* styles[3] = {&shape->fMyStyle, shape->fInheritedStyle, shape->fInheritedStyle2};
    material->color = styles[0]->fFillCol.value;
    material->edgeColor = styles[0]->fLineCol.value;
    material->edgeWidth = styles[0]->fLineWidth;
    // The shape's own style was taken whole above. An inherited style replaces only the values it
    // defines, and the second inherited style has the last word.
    for (int k = 1; k < 3; ++k) {
        if (!styles[k])
            continue;
        if (styles[k]->fDefineFillCol)
            material->color = styles[k]->fFillCol.value;
        if (styles[k]->fDefineLineCol)
            material->edgeColor = styles[k]->fLineCol.value;
        if (styles[k]->fDefineLineWidth)
            material->edgeWidth = styles[k]->fLineWidth;
    }
    material->drawEdges = shape->fHasOutline && shapeIndex >= 0;

    PF_SecureAccess* access = nullptr;
    auto useTexture = [&](M_ShapeStyle* effect) {
        if (effect && effect->StyleID() == kShapeStyleTexture2)
            material->SetTexturePath(effect->Path(&access), access);
    };
    // Line textures are applied before fill textures, so a fill texture replaces a line texture on
    // the same material. Within each pass the later style wins, as with the colours.
    for (const M_Style* s : styles)
        if (s)
            useTexture(s->fLineStyle);
    for (const M_Style* s : styles)
        if (s)
            useTexture(sideMaterial ? s->fFillStyle2 : s->fFillStyle);
    // An unfilled shape shows its line as the surface, so the line colour moves to the faces and
    // the edges turn black. This must follow the style loop, which settles edgeColor.
    if (!shape->fHasFill) {
        material->color = material->edgeColor;
        material->edgeColor = rgb_color{0, 0, 0, 255};
    }
}

// Builds each shape as side walls between z = th and z = -th, plus caps if it is filled. The walls
// come first; the tessellator collects the same outline meanwhile and emits the caps at the end.
void MeshLayer::Extrude(bool finalQuality)
{
    const Sampling sampling = ExtrudeSampling(finalQuality);
    M_Mesh3D& mesh = *fMesh3D;
    fTessVertexCount = 0;
    fExtrudeMaterial = -1;
    // These two must be the first normals in the mesh: the caps refer to them by the fixed indices
    // 0 (front) and 1 (back).
    mesh.fNormals.emplace_back(0.0f, 0.0f, 1.0f);
    mesh.fNormals.emplace_back(0.0f, 0.0f, -1.0f);
    MeshTessellator tessellator;
    // Each cap triangle becomes a front face and its mirror at the back.
    const MeshTessellator::TriangleSink cap = [&](const PF_Vector3* c) {
        M_Face3D front;
        front.p1 = mesh.AddUniquePoint(c[0]);
        front.p2 = mesh.AddUniquePoint(c[1]);
        front.p3 = mesh.AddUniquePoint(c[2]);
        front.n1 = front.n2 = front.n3 = 0;
        front.matID = fExtrudeMaterial;
        M_Face3D back = front;
        back.p1 = mesh.AddUniquePoint(PF_Vector3(c[0].x, c[0].y, -c[0].z));
        back.p2 = mesh.AddUniquePoint(PF_Vector3(c[1].x, c[1].y, -c[1].z));
        back.p3 = mesh.AddUniquePoint(PF_Vector3(c[2].x, c[2].y, -c[2].z));
        back.n1 = back.n2 = back.n3 = 1;
        mesh.fFaces.push_back(front);
        mesh.fFaces.push_back(back);
    };
    for (int index = fMesh.CountShapes() - 1; index >= 0; --index) {
        M_Shape* shape = fMesh.fShapes[static_cast<size_t>(index)];
        const float th = shape->f3DThickness.value;
        const bool filled = shape->fHasFill;
        std::vector<ShapeEdge> edges;
        CreateShapeEdgeList(shape, edges, filled);
        if (edges.empty())
            continue;
        MaterialFromShape(shape, index, false, &fExtrudeMaterial);
        int side = fExtrudeMaterial;
        // Both calls resolve to material index + 1, so side equals fExtrudeMaterial here; the
        // second pass differs in reading the texture from fFillStyle2.
        if (filled)
            MaterialFromShape(shape, index, true, &side);
        // A segment leaves out its end point because the next one starts there. The last segment
        // of an open, unfilled curve has no successor, so it gets one more sample: with 4 points,
        // that is segment 2.
        auto extra = [&](const ShapeEdge& e) {
            return !filled && !e.fCurve->fClosed && e.fSegment == e.fCurve->CountPoints() - 2 ? 1 : 0;
        };
        // Counts the samples of all contours beforehand, so that u can advance by 1 / total and
        // run from 0 towards 1 over the whole shape. The count must use the same formula as the
        // loop below.
        int total = 0;
        for (const ShapeEdge& e : edges)
            total += Samples(e.fCurve, e.fSegment, sampling) + extra(e);
        if (filled)
            tessellator.BeginPolygon();
        float u = 0.0f;
        const int pShape = static_cast<int>(mesh.fPoints.size());
        int p0 = 0, n0 = 0, t0 = 0, s = 0;
        size_t first = 0;
        for (size_t i = 0; i < edges.size(); ++i) {
            const ShapeEdge& edge = edges[i];
            if (i == 0 || edge.fStartsContour) {
                if (filled)
                    tessellator.BeginContour();
                // Each sample adds two points, two texture points and one normal. Sample j of the
                // contour is therefore found at p0 + 2j (front), p0 + 2j + 1 (back), t0 + 2j and
                // n0 + j.
                p0 = static_cast<int>(mesh.fPoints.size());
                n0 = static_cast<int>(mesh.fNormals.size());
                t0 = static_cast<int>(mesh.fTexturePoints.size());
                s = 0;
                first = i;
            }
            float a = 0.0f, b = 1.0f;
            edge.fCurve->GetSegmentRange(edge.fSegment, &a, &b);
            const int n = Samples(edge.fCurve, edge.fSegment, sampling);
            const int count = n + extra(edge);
            const float dt = (b - a) / static_cast<float>(n);
            for (int j = 0; j < count; ++j) {
                // A reversed edge is walked from its far end. For the range 0 to 0.25 with n = 4,
                // the samples lie at 0, 0.0625, 0.125, 0.1875, or reversed at 0.25, 0.1875, 0.125,
                // 0.0625.
                const float f = edge.fReversed ? b - dt * j : a + dt * j;
                const PF_Vector2 p = edge.fCurve->GetPercentLocation(f, true);
                mesh.fPoints.emplace_back(p.x, p.y, th);
                mesh.fPoints.emplace_back(p.x, p.y, -th);
                mesh.fTexturePoints.emplace_back(u, 0.0f);
                mesh.fTexturePoints.emplace_back(u, 1.0f);
                if (filled)
                    tessellator.AddVertex(PF_Vector3(p.x, p.y, th));
                const PF_Vector2 normal = SideNormal(edge.fCurve, f);
                mesh.fNormals.emplace_back(normal.x, normal.y, 0.0f);
                u += 1.0f / static_cast<float>(total);
            }
            s += count;
            if (i + 1 < edges.size() && !edges[i + 1].fStartsContour)
                continue;
            // The contour ends here: its side walls.
            const PF_Vector2 end = edge.fControlPoints[3], start = edges[first].fControlPoints[0];
            const float dx = end.x - start.x, dy = end.y - start.y;
            // A filled contour is always closed. An unfilled one closes only if its ends lie less
            // than 0.001 apart, as the squared distance is compared.
            const bool closed = filled || dx * dx + dy * dy < 1e-6f;
            // The closing wall reuses the first two points but needs its own texture points at u =
            // 1; otherwise the texture would run backwards across it to the first sample's u.
            if (closed) {
                mesh.fTexturePoints.emplace_back(1.0f, 0.0f);
                mesh.fTexturePoints.emplace_back(1.0f, 1.0f);
            }
            // Joins neighbouring samples, giving s - 1 walls. With s = 4, k takes 0, 2 and 4, and
            // the closing wall then joins points 6 and 7 to 1 and 0, using texture points 6, 7, 9
            // and 8.
            for (int k = 0; k < 2 * s - 2; k += 2) {
                const int nk = n0 + k / 2;
                mesh.fFaces.push_back(Quad(p0 + k, p0 + k + 1, p0 + k + 3, p0 + k + 2, nk, nk, nk + 1, nk + 1, t0 + k,
                                           t0 + k + 1, t0 + k + 3, t0 + k + 2, side, 1));
            }
            if (closed) {
                const int last = std::max(0, 2 * s - 2);
                mesh.fFaces.push_back(Quad(p0 + last, p0 + last + 1, p0 + 1, p0, n0 + last / 2, n0 + last / 2, n0, n0,
                                           t0 + last, t0 + last + 1, t0 + last + 3, t0 + last + 2, side, 1));
            }
        }
        // Faces from here on are caps. For an unfilled shape none follow, so its walls keep the
        // texture indices they already have.
        const size_t capsFrom = mesh.fFaces.size();
        if (filled)
            (void)tessellator.EndPolygon(cap);
        AddCapTexturePoints(shape, pShape, capsFrom);
    }
    mesh.RebuildEdgeList();
}

// Texture points over the shape's points (from pShape on), and the cap faces
// (from capsFrom on) take their points' texture points.
void MeshLayer::AddCapTexturePoints(const M_Shape* shape, int pShape, size_t capsFrom)
{
    M_Mesh3D& mesh = *fMesh3D;
    const int texturesBefore = static_cast<int>(mesh.fTexturePoints.size());
    // The bounds start inside out, so the first point replaces both corners.
    PF_Vector2 low(1e6f, 1e6f), high(-1e6f, -1e6f);
    for (size_t i = static_cast<size_t>(pShape); i < mesh.fPoints.size(); ++i) {
        low = PF_Vector2(std::min(low.x, mesh.fPoints[i].x), std::min(low.y, mesh.fPoints[i].y));
        high = PF_Vector2(std::max(high.x, mesh.fPoints[i].x), std::max(high.y, mesh.fPoints[i].y));
    }
    const float cx = (low.x + high.x) / 2.0f, cy = (low.y + high.y) / 2.0f;
    const float size = std::max(high.x - low.x, high.y - low.y);
    // A shape without extent maps to the centre instead of dividing by zero.
    const float scale = size > 0.0f ? 1.0f / size : 0.0f;
    // The longer side spans -0.5 to 0.5, the shorter keeps its proportion, and y is flipped. For a
    // 4 by 2 shape the scale is 0.25, and its upper right corner becomes (0.5, -0.25) before the
    // effect transform.
    for (size_t i = static_cast<size_t>(pShape); i < mesh.fPoints.size(); ++i)
        mesh.fTexturePoints.push_back(
            EffectTexturePoint(shape, (mesh.fPoints[i].x - cx) * scale, -(mesh.fPoints[i].y - cy) * scale));
    // One texture point was added per point, in the same order, so a fixed shift leads from one to
    // the other. With pShape 10 and 30 earlier texture points, the shift is 20 and point 12 takes
    // texture point 32.
    const int shift = texturesBefore - pShape;
    for (size_t f = capsFrom; f < mesh.fFaces.size(); ++f) {
        M_Face3D& face = mesh.fFaces[f];
        face.t1 = face.p1 + shift;
        face.t2 = face.p2 + shift;
        face.t3 = face.p3 + shift;
        face.t4 = face.numP == 4 ? face.p4 + shift : -1;
    }
}

// Turns each distinct curve of a shape about the y axis. Every sample becomes a ring of points,
// and neighbouring rings are joined by bands of quads.
void MeshLayer::Lathe(bool finalQuality)
{
    const Sampling sampling = LatheSampling(finalQuality);
    const int divisions = sampling.divisions;
    M_Mesh3D& mesh = *fMesh3D;
    fExtrudeMaterial = -1;
    const float turn = 6.2831855f / static_cast<float>(divisions);
    const float cosTurn = std::cos(turn), sinTurn = std::sin(turn);
    for (int index = fMesh.CountShapes() - 1; index >= 0; --index) {
        M_Shape* shape = fMesh.fShapes[static_cast<size_t>(index)];
        std::vector<M_Curve*> curves;
        for (int e = shape->CountEdges() - 1; e >= 0; --e) {
            int c = 0, s = 0;
            shape->GetEdge(e, c, s);
            M_Curve* curve = fMesh.Curve(c);
            // Several edges can lie on one curve, which is turned whole and only once. Curves of
            // practically no length are left out.
            if (curve && curve->CurveLength() >= 1e-6f && std::find(curves.begin(), curves.end(), curve) == curves.end())
                curves.push_back(curve);
        }
        if (curves.empty())
            continue;
        MaterialFromShape(shape, index, false, &fExtrudeMaterial);
        // The list was gathered from the last edge down, so it is read backwards.
        for (auto it = curves.rbegin(); it != curves.rend(); ++it) {
            M_Curve* curve = *it;
            const int p0 = static_cast<int>(mesh.fPoints.size());
            const int t0 = static_cast<int>(mesh.fTexturePoints.size());
            int rings = 0;
            // A closed curve has as many segments as points; an open one has one fewer.
            const int lastSegment = curve->fClosed ? curve->CountPoints() - 1 : curve->CountPoints() - 2;
            for (int i = 0; i <= lastSegment; ++i) {
                const int n = Samples(curve, i, sampling);
                float a = 0.0f, b = 1.0f;
                curve->GetSegmentRange(i, &a, &b);
                const bool last = i == lastSegment;
                // Only the last segment samples its own end, since every other end is the start of
                // the following segment.
                const int count = last ? n + 1 : n;
                const float dt = (b - a) / static_cast<float>(n);
                for (int j = 0; j < count; ++j) {
                    const float f = a + dt * j;
                    const PF_Vector2 p = curve->GetPercentLocation(f, true);
                    PF_Vector2 normal = SideNormal(curve, f);
                    if (p.x < 0.0f)
                        normal = PF_Vector2(-normal.x, -normal.y);
                    // The final sample of a closed curve falls on its first, so it adds no ring.
                    // It still adds a row of texture points below, which the closing band needs
                    // for its far side.
                    if (!(last && j == count - 1 && curve->fClosed)) {
                        float c = 1.0f, s = 0.0f;
                        for (int k = 0; k < divisions; ++k) {
                            mesh.fPoints.emplace_back(p.x * c, p.y, -p.x * s);
                            PF_Vector3 nk(normal.x * c, normal.y, -normal.x * s);
                            const float len = std::sqrt(nk.x * nk.x + nk.y * nk.y + nk.z * nk.z);
                            // Exactly one normal is added per point, and nothing else here adds
                            // normals, which is why the quads can use the same index for both.
                            // Adding a normal elsewhere in this method would shift them apart.
                            mesh.fNormals.push_back(len > 0.0f ? PF_Vector3(nk.x / len, nk.y / len, nk.z / len)
                                                               : PF_Vector3(0, 0, 1));
                            // Steps the angle by the addition formulas instead of calling cos and
                            // sin for each point. The new cosine waits in c2 because the sine
                            // still needs the old one.
                            const float c2 = c * cosTurn - s * sinTurn;
                            s = s * cosTurn + c * sinTurn;
                            c = c2;
                        }
                        ++rings;
                    }
                    // A row has one texture point more than the ring has points: the seam's point
                    // is shared, but its texture coordinate is -0.5 on one side and 0.5 on the
                    // other.
                    for (int k = 0; k <= divisions; ++k)
                        mesh.fTexturePoints.push_back(
                            EffectTexturePoint(shape, static_cast<float>(k) / divisions - 0.5f, f - 0.5f));
                }
            }
            // The rings of a closed curve also need a band from the last back to the first.
            const int bands = curve->fClosed ? rings : rings - 1;
            for (int b = 0; b < bands; ++b) {
                const int b2 = (b + 1) % std::max(1, rings);
                for (int k = 0; k < divisions; ++k) {
                    const int k2 = (k + 1) % divisions;
                    // With 16 divisions, band 2 at k = 15 joins points p0 + 47, 32, 48 and 63,
                    // wrapping around the ring. Its texture points are t0 + 49, 50, 67 and 66,
                    // which do not wrap because a row holds 17.
                    const int q[4] = {p0 + b * divisions + k, p0 + b * divisions + k2, p0 + b2 * divisions + k2,
                                      p0 + b2 * divisions + k};
                    const int row = divisions + 1;
                    mesh.fFaces.push_back(Quad(q[0], q[1], q[2], q[3], q[0], q[1], q[2], q[3], t0 + b * row + k,
                                               t0 + b * row + k + 1, t0 + (b + 1) * row + k + 1, t0 + (b + 1) * row + k,
                                               fExtrudeMaterial, -1));
                }
            }
        }
    }
    mesh.RebuildEdgeList();
}

// Climbs from this layer until a group settles the question. The nearest bone or switch group that
// has bones decides; reaching the top without one means no.
bool MeshLayer::PointsBoundOneByOne() const
{
    const ZavoLayer* child = this;
    for (GroupLayer* a = Parent(); a; child = a, a = a->Parent()) {
        const int type = a->LayerType();
        if (type == LT_PARTICLE) {
            // A particle group lets the search continue only when it uses its base as source and
            // the branch climbed so far is its first layer.
            if (!a->UsesBaseAsSource() || a->CountLayers() == 0 || a->Layer(0) != child)
                return false;
            continue;
        }
        if (type == LT_BONE || type == LT_SWITCH) {
            const auto* bones = dynamic_cast<const BoneLayer*>(a);
            // The bones must belong to the direct parent, or be passed further down by
            // fGrandpaBone. A layer bound as a whole to one bone does not have its points bound
            // singly.
            if (bones && bones->fSkeleton.CountBones() > 0)
                return (a == Parent() || bones->fGrandpaBone) && fParentBone == -1;
        }
        // A group in between that hangs on a single bone carries everything below it as one piece.
        // Bone groups without bones reach this test too.
        if (a->fParentBone != -1)
            return false;
    }
    return false;
}

// One bound point is enough: the shape counts as soon as either end of any of its edges has a
// parent bone.
bool MeshLayer::IsShapeStaticBound(M_Shape* shape) const
{
    if (!shape || !PointsBoundOneByOne())
        return false;
    for (int e = 0; e < shape->CountEdges(); ++e) {
        int c = 0, s = 0;
        shape->GetEdge(e, c, s);
        // An edge with a curve number out of range, or with an empty curve, is skipped and does
        // not end the search.
        const M_Curve* curve = c >= 0 && c < fMesh.CountCurves() ? fMesh.fCurves[static_cast<size_t>(c)] : nullptr;
        if (!curve || curve->CountPoints() == 0)
            continue;
        for (const M_Point* p : {curve->Point(s), curve->Point(s + 1)})
            if (p && p->fParent >= 0)
                return true;
    }
    return false;
}
