// The 3D layer's drawing pipeline, shared by the canvas and the final render:
// points into view space, face normals, per-face material state, lighting and
// polygon modes, depth-range subdivision, hatching strokes and the silhouette,
// material and crease edges. The final render itself (oversampling and
// compositing) closes the file; the canvas is in mesh3dlayer_canvas.cpp.
#include "mesh3dlayer.h"

#include "bonelayer.h"
#include "meshlayer.h"
#include "mesh3dlayer_pipeline_p.h"
#include "pf_graphics.h"
#include "pf_imageops.h"
#include "pf_raster3d.h"
#include "xgraphics.h"
#include "zavodoc.h"
#include "zavorenderoptions.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int kMaxSubdivision = 4;  // depths 0..4: five levels at most
constexpr int kLatheMode = 2;       // the vector layer's 3D conversion that bends with the bones
constexpr int kWarpWithBones = -3;  // the parent-bone value of a layer its skeleton warps
// Ten times what the settings dialog offers, 20 strokes a corner: a damaged
// document's density near INT_MAX would ask for millions a face.
constexpr int kMaxHatchingDensity = 1000;
// A line this wide covers every frame it can reach, and any width beyond it
// would look the same; widths that are not numbers draw the thinnest line.
constexpr float kMostLinePixels = 65536.0f;

int LinePixels(float width)
{
    return width >= 1.0f ? static_cast<int>(std::min(width, kMostLinePixels)) : 1;
}

// Tools that pose the bones at frame 0, where the bones otherwise rest.
bool BoneToolInUse(const ZavoDoc* doc)
{
    if (!doc)
        return false;
    for (const char* tool : {"PF_ManipulateBones", "PF_OffsetBone", "PF_BoneStrength"})
        if (std::strcmp(doc->fCurrentTool.Buffer(), tool) == 0)
            return true;
    return false;
}

M_Skeleton* SkeletonOf(const ZavoLayer* layer)
{
    BoneLayer* bones = layer->ControllingBoneLayer();
    return bones ? &bones->fSkeleton : nullptr;
}

bool ImmuneToCamera(const ZavoLayer* layer)
{
    for (; layer; layer = layer->Parent())
        if (layer->fCameraImmune)
            return true;
    return false;
}

// The largest of three extents; ties fall to the depth.
float LargestExtent(float w, float h, float d)
{
    return w > h && w > d ? w : (h > w && h > d ? h : d);
}

// The sums of each channel over a block of k x k pixels (k even), two pixels
// side by side in the 16-bit lanes of one vector: 8 x 255 per lane at k = 4.
template <int k>
void SumBlock(const uint8_t* block, size_t rowBytes, int sum[4])
{
    typedef uint8_t Byte8 __attribute__((vector_size(8)));
    typedef uint16_t Word8 __attribute__((vector_size(16)));
    Word8 lanes = {};
    for (int dy = 0; dy < k; ++dy, block += rowBytes)
        for (int dx = 0; dx < k; dx += 2) {
            Byte8 pair;
            std::memcpy(&pair, block + dx * 4, sizeof(pair));
            lanes += __builtin_convertvector(pair, Word8);
        }
    for (int c = 0; c < 4; ++c)
        sum[c] = lanes[c] + lanes[c + 4];
}

PF_Vector3 UnitOrZ(const PF_Vector3& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length >= 0.000001f ? PF_Vector3(v.x / length, v.y / length, v.z / length) : PF_Vector3(0.0f, 0.0f, 1.0f);
}

PF_Vector3 FaceNormal(const PF_Vector3& p1, const PF_Vector3& p2, const PF_Vector3& p3)
{
    const PF_Vector3 a(p3.x - p2.x, p3.y - p2.y, p3.z - p2.z), b(p1.x - p2.x, p1.y - p2.y, p1.z - p2.z);
    return UnitOrZ(PF_Vector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x));
}

void SetViewCorner(PF_vertex& v, const PF_Matrix& m, float x, float y, float z)
{
    const float* e = m.m;
    v.x = e[0] * x + e[4] * y + e[8] * z + e[12];
    v.y = e[1] * x + e[5] * y + e[9] * z + e[13];
    v.z = e[2] * x + e[6] * y + e[10] * z + e[14];
    v.w = e[3] * x + e[7] * y + e[11] * z + e[15];
}

PF_vertex Midpoint(const PF_vertex& a, const PF_vertex& b)
{
    PF_vertex m = a;
    m.x = (a.x + b.x) * 0.5f;
    m.shade = (a.shade + b.shade) * 0.5f;
    m.u = (a.u + b.u) * 0.5f;
    m.v = (a.v + b.v) * 0.5f;
    m.z = (a.z + b.z) * 0.5f;
    m.y = (a.y + b.y) * 0.5f;
    m.w = (a.w + b.w) * 0.5f;
    return m;
}

}  // namespace

// ---- Bones and camera ----------------------------------------------------------------------

PF_Vector3 Mesh3DLayer::BoneDeformation::Apply(const PF_Vector3& p) const
{
    if (!skeleton || !deforms)
        return p;
    PF_Vector3 q = p;
    toBones.Transform(q);
    PF_Vector2 moved(q.x, q.y);
    skeleton->FlexiTransform(moved, moved);
    q.x = moved.x;
    q.y = moved.y;
    fromBones.Transform(q);
    return q;
}

M_Skeleton* Mesh3DLayer::DeformingSkeleton(ZavoDoc* doc, int docFrame) const
{
    if (docFrame == 0 && !BoneToolInUse(doc))
        return nullptr;
    M_Skeleton* skeleton = nullptr;
    if (fOwner && fOwner->LayerType() == LT_VECTOR && static_cast<const MeshLayer*>(fOwner)->f3DMode == kLatheMode)
        skeleton = SkeletonOf(fOwner);
    if (M_Skeleton* own = SkeletonOf(this))
        skeleton = own;
    return skeleton;
}

void Mesh3DLayer::BeginBoneDeformation(BoneDeformation* bones, ZavoDoc* doc, int docFrame, int frame)
{
    bones->skeleton = DeformingSkeleton(doc, docFrame);
    bones->deforms = fParentBone == kWarpWithBones;
    NameSource()->GetControllingBoneAncestorTransform(frame, &bones->toBones, doc);
    bones->fromBones = bones->toBones;
    bones->fromBones.Invert();
    M_Skeleton* own = FlexiBoneCount() > 0 ? SkeletonOf(this) : nullptr;
    if (own) {
        own->EnableFlexiBoneSet(FlexiBoneIds(), fFlexiBoneElbow);
        bones->flexiSet = own;
    }
}

void Mesh3DLayer::EndBoneDeformation(BoneDeformation* bones)
{
    // Back to every bone the bone groups show.
    if (bones->flexiSet)
        bones->flexiSet->EnableFlexiBoneSet(nullptr, false);
    bones->flexiSet = nullptr;
}

bool Mesh3DLayer::IsImmuneToCameraHere() const
{
    return (fOwner && ImmuneToCamera(fOwner)) || ImmuneToCamera(this);
}

// Without the camera's projection, depth is the mesh's own z: it is scaled so
// that the whole mesh stays inside the rasteriser's depth range.
PF_Matrix Mesh3DLayer::ViewMatrix(const PF_Matrix& current)
{
    if (!IsImmuneToCameraHere())
        return current;
    const PF_BBox box = Bounds(0, false);
    const float largest = box.fEmpty ? 0.0f
                                     : LargestExtent(box.fMax.x - box.fMin.x, box.fMax.y - box.fMin.y,
                                                     box.fMax.z - box.fMin.z);
    if (!(largest > 0.0f))
        return current;
    PF_Matrix view;
    view.Scale(1.0f, 1.0f, 0.5f / largest);
    view.Multiply(current);
    return view;
}

// ---- Preparation and transforms ------------------------------------------------------------

// A face of three or four corners that all name points. Scripts can leave
// others behind (removing points renumbers the faces to -1): they are skipped.
bool Mesh3DLayer::FaceIsDrawable(const M_Face3D& face) const
{
    if (face.numP < 3 || face.numP > 4)
        return false;
    for (int k = 0; k < face.numP; ++k)
        if (face.Point(k) < 0 || face.Point(k) >= fMesh.CountPoints())
            return false;
    return true;
}

void Mesh3DLayer::PreparePipeline(Pipeline& p, ZavoDoc* doc, int depth)
{
    UpdateReferencedLayer(nullptr);
    // The canvas runs the layer's script before it reads anything of the
    // layer: what the script moves, winds or maps shows in this very draw, and
    // the winding it sets is the one kept after the draw. The final render's
    // frame evaluation has run the script already.
    if (!p.render)
        RunLayerScript();
    p.savedClockwise = fMesh.fClockwise;
    p.cosCrease = std::cos(f3DOptions.fCreaseAngle);
    float a = 0.0f, b = 0.0f;
    if (doc) {
        a = doc->fCameraPanTilt.value.x;
        b = doc->fCameraPanTilt.value.y;
    }
    // (1, 2, -1) turned by a about z, then by b about x.
    const float k = 2.0f * std::cos(a) + std::sin(a);
    p.light = UnitOrZ(PF_Vector3(std::cos(a) - 2.0f * std::sin(a), k * std::cos(b) + std::sin(b), k * std::sin(b) - std::cos(b)));
    if (fFlipH.value != fFlipV.value)
        fMesh.fClockwise = !fMesh.fClockwise;
    p.raster->fCullBackFaces = f3DOptions.fBackfaceRemoval;
    p.raster->fReverseWinding = fMesh.fClockwise;
    for (int i = 0; i < fMesh.CountMaterials(); ++i)
        fMesh.Material(i)->UpdateTextures(CurFrame(), depth);
    ZavoLayer* source = NameSource();
    const int frame = doc ? doc->CurrentFrame() : source->CurFrame();
    source->GetFullTransform(frame, &p.full, doc);
    if (fOwner)
        fOwner->GetLayerTransform(frame, &p.layer, doc);
    else
        GetLayerTransform(LayerToDocFrame(CurFrame()), &p.layer, doc);
    BeginBoneDeformation(&p.bones, doc, doc ? doc->CurrentFrame() : CurFrame(),
                         fOwner ? frame : LayerToDocFrame(CurFrame()));
    SeedStrokes(CurFrame());
}

void Mesh3DLayer::TransformPoints(Pipeline& p)
{
    if (fTransformedPoints.size() < fMesh.fPoints.size())
        fTransformedPoints.assign(fMesh.fPoints.size(), TransformedPoint{});
    PF_Vector3 low(1000000.0f, 1000000.0f, 1000000.0f), high(-1000000.0f, -1000000.0f, -1000000.0f);
    for (size_t i = 0; i < fMesh.fPoints.size(); ++i) {
        const PF_Vector3 q = p.bones.Apply(fMesh.fPoints[i]);
        TransformedPoint& t = fTransformedPoints[i];
        PF_vertex v{};
        SetViewCorner(v, p.view, q.x, q.y, q.z);
        t = TransformedPoint{v.x, v.y, v.z, v.w, q.x, q.y, q.z};
        low = PF_Vector3(std::min(low.x, q.x), std::min(low.y, q.y), std::min(low.z, q.z));
        high = PF_Vector3(std::max(high.x, q.x), std::max(high.y, q.y), std::max(high.z, q.z));
    }
    const float w = high.x - low.x, h = high.y - low.y, d = high.z - low.z;
    p.extLen = fMesh.fPoints.empty() ? 0.0f : LargestExtent(w, h, d) * f3DOptions.fEdgeExtension;
    p.modelLow = low;
    p.modelHigh = high;
    for (M_Face3D& f : fMesh.fFaces) {
        if (!FaceIsDrawable(f))
            continue;
        const TransformedPoint& a = fTransformedPoints[static_cast<size_t>(f.p1)];
        const TransformedPoint& b = fTransformedPoints[static_cast<size_t>(f.p2)];
        const TransformedPoint& c = fTransformedPoints[static_cast<size_t>(f.p3)];
        f.normal = FaceNormal(PF_Vector3(a.mx, a.my, a.mz), PF_Vector3(b.mx, b.my, b.mz), PF_Vector3(c.mx, c.my, c.mz));
        auto divided = [](const TransformedPoint& t) {
            const float iw = std::fabs(t.w) > 1e-12f ? 1.0f / t.w : 1.0f;
            return PF_Vector3(t.x * iw, t.y * iw, t.z * iw);
        };
        f.viewNormal = FaceNormal(divided(a), divided(b), divided(c));
        if (fMesh.fClockwise) {
            f.normal = PF_Vector3(-f.normal.x, -f.normal.y, -f.normal.z);
            f.viewNormal = PF_Vector3(-f.viewNormal.x, -f.viewNormal.y, -f.viewNormal.z);
        }
    }
}

// ---- Faces ---------------------------------------------------------------------------------

// The material state of a face: colour, texture and opacity map. Null when
// the face has no material of its own.
const M_Material3D* Mesh3DLayer::FaceMaterial(const M_Face3D& face)
{
    if (face.matID < 0 || face.matID >= fMesh.CountMaterials())
        return nullptr;
    return fMesh.Material(face.matID);
}

bool Mesh3DLayer::SetFaceState(Pipeline& p, const M_Face3D& face)
{
    const M_Material3D* m = FaceMaterial(face);
    const bool changed = face.matID != p.previousMaterial || (f3DOptions.fShadingMode == 4 && face.groupTag != p.previousTag);
    if (changed) {
        if (face.matID >= fMesh.CountMaterials())
            (void)fMesh.Material(face.matID);  // prints the out-of-range line
        p.previousMaterial = face.matID;
        p.previousTag = face.groupTag;
        rgb_color colour = fMesh.DefaultColor();
        p.textured = false;
        p.material = m;
        if (m) {
            colour = f3DOptions.fShadingMode == 4 && face.groupTag == 1 ? f3DOptions.fShadingColor : m->color;
            if (m->textureImage.fPixels) {
                p.raster->SetTexture(&m->textureImage);
                p.textured = true;
            }
            p.raster->SetOpacityMap(m->opacityImage.fPixels ? &m->opacityImage : nullptr);
        } else {
            p.raster->SetOpacityMap(nullptr);
        }
        p.colour = colour;
        p.raster->SetColor(colour.r, colour.g, colour.b);
        p.raster->fColor = colour;
        BindFaceTexture(p);
    }
    // Faces of a see-through material without an opacity map are not drawn.
    const rgb_color alphaOf = m ? m->color : fMesh.DefaultColor();
    return !(alphaOf.a < 128 && !(m && m->opacityImage.fPixels));
}

int Mesh3DLayer::PolygonMode(const Pipeline& p, const M_Face3D& face) const
{
    const bool normals = fMesh.CountNormals() > 0;
    const int shading = f3DOptions.fShadingMode;
    if (p.textured && face.t1 >= 0 && p.imagesAllowed) {
        if (normals && shading == 3)
            return 7;
        if (normals && shading == 1)
            return 8;
        return p.render ? 15 : 9;
    }
    if (normals && shading == 3)
        return 1;
    if (normals && shading == 1)
        return 4;
    return 0;
}

float Mesh3DLayer::CornerShade(const Pipeline& p, const M_Face3D& face, int corner) const
{
    const PF_Vector3 point = fMesh.fPoints[static_cast<size_t>(face.Point(corner))];
    const PF_Vector3 n = fMesh.Normal(face.NormalIndex(corner));
    PF_Vector3 a = p.bones.Apply(point);
    PF_Vector3 b = p.bones.Apply(PF_Vector3(point.x + 0.001f * n.x, point.y + 0.001f * n.y, point.z + 0.001f * n.z));
    p.full.Transform(a);
    p.full.Transform(b);
    const PF_Vector3 lit = UnitOrZ(PF_Vector3(b.x - a.x, b.y - a.y, b.z - a.z));
    const float s = lit.x * p.light.x + lit.y * p.light.y + lit.z * p.light.z;
    return s > 0.0f ? std::min(1.0f, s + 0.1f) : 0.1f;
}

void Mesh3DLayer::FillFacePoly(const Pipeline& p, const M_Face3D& face, PF_poly* poly) const
{
    *poly = PF_poly{};
    poly->type = static_cast<uint8_t>(PolygonMode(p, face));
    poly->count = face.numP;
    for (int j = 0; j < face.numP; ++j) {
        PF_vertex& v = poly->pts[j];
        const TransformedPoint& t = fTransformedPoints[static_cast<size_t>(face.Point(j))];
        v.x = t.x, v.y = t.y, v.z = t.z, v.w = t.w;
        const PF_Vector2 uv = fMesh.TexturePoint(face.TextureIndex(j));
        v.u = uv.x, v.v = uv.y;
        v.shade = f3DOptions.fShadingMode != 0 ? CornerShade(p, face, j) : 1.0f;
    }
}

void Mesh3DLayer::DrawPoly(XGraphics* g, PF_Raster3D* raster, PF_poly* poly, int depth, float threshold)
{
    if (depth <= kMaxSubdivision) {
        float low = 1000000.0f, high = -1000000.0f;
        for (int i = 0; i < poly->count; ++i) {
            low = std::min(low, poly->pts[i].z);
            high = std::max(high, poly->pts[i].z);
        }
        if (high - low >= threshold) {
            PF_vertex* c = poly->pts;
            PF_poly pieces[4];
            int count = 0;
            if (poly->count == 4) {
                const PF_vertex m01 = Midpoint(c[0], c[1]), m12 = Midpoint(c[1], c[2]), m23 = Midpoint(c[2], c[3]),
                                m30 = Midpoint(c[3], c[0]), centre = Midpoint(Midpoint(c[0], c[1]), Midpoint(c[2], c[3]));
                const PF_vertex quads[4][4] = {
                    {c[0], m01, centre, m30}, {m01, c[1], m12, centre}, {m12, c[2], m23, centre}, {m23, c[3], m30, centre}};
                for (const auto& q : quads) {
                    pieces[count] = PF_poly{};
                    pieces[count].type = poly->type;
                    pieces[count].count = 4;
                    std::copy(q, q + 4, pieces[count++].pts);
                }
            } else if (poly->count == 3) {
                const PF_vertex m01 = Midpoint(c[0], c[1]), m12 = Midpoint(c[1], c[2]), m20 = Midpoint(c[2], c[0]);
                const PF_vertex tris[4][3] = {{c[0], m01, m20}, {m01, c[1], m12}, {m12, c[2], m20}, {m01, m12, m20}};
                for (const auto& t : tris) {
                    pieces[count] = PF_poly{};
                    pieces[count].type = poly->type;
                    pieces[count].count = 3;
                    std::copy(t, t + 3, pieces[count++].pts);
                }
            } else {
                return;
            }
            for (int i = 0; i < count; ++i)
                DrawPoly(g, raster, &pieces[i], depth + 1, threshold);
            return;
        }
    }
    if (g && g->OpenGLMode())
        DrawPolyGPU(g, raster, poly);
    else
        raster->DrawPoly(poly);
}

void Mesh3DLayer::CreateRandomEdge(PF_poly* poly, const M_Face3D& face, const PF_Matrix& view)
{
    poly->count = 2;
    auto sidePoint = [&](int k) {
        const TransformedPoint& a = fTransformedPoints[static_cast<size_t>(face.Point(k % face.numP))];
        const TransformedPoint& b = fTransformedPoints[static_cast<size_t>(face.Point((k + 1) % face.numP))];
        const float r = NextRandom();
        return PF_Vector3(a.mx + r * (b.mx - a.mx), a.my + r * (b.my - a.my), a.mz + r * (b.mz - a.mz));
    };
    const PF_Vector3 a = sidePoint(NextRandomInt() % face.numP);
    const PF_Vector3 b = sidePoint(NextRandomInt() % face.numP);
    const float s3 = NextRandom() + 0.5f;
    SetViewCorner(poly->pts[0], view, a.x + s3 * (b.x - a.x), a.y + s3 * (b.y - a.y), a.z + s3 * (b.z - a.z));
    const float s4 = NextRandom() + 0.5f;
    SetViewCorner(poly->pts[1], view, b.x + s4 * (a.x - b.x), b.y + s4 * (a.y - b.y), b.z + s4 * (a.z - b.z));
}

// Hatching: in the shading colour, per corner as many strokes as its darkness asks for.
void Mesh3DLayer::DrawHatching(Pipeline& p, XGraphics* g, const M_Face3D& face)
{
    PF_poly stroke{};
    bool drew = false;
    for (int j = 0; j < face.numP; ++j) {
        const int density = std::clamp(f3DOptions.fShadingDensity, 0, kMaxHatchingDensity);
        const float c = (1.0f - CornerShade(p, face, j)) * static_cast<float>(density) / 50.0f;
        if (c < 0.5f)
            continue;
        const int n = static_cast<int>(std::lround(c));
        if (!drew) {
            p.raster->SetColor(f3DOptions.fShadingColor.r, f3DOptions.fShadingColor.g, f3DOptions.fShadingColor.b);
            p.raster->fColor = f3DOptions.fShadingColor;
            drew = true;
        }
        for (int i = 0; i < n; ++i) {
            stroke = PF_poly{};
            stroke.type = 0;
            CreateRandomEdge(&stroke, face, p.view);
            if (g && g->OpenGLMode())
                DrawPolyGPU(g, p.raster, &stroke);
            else
                p.raster->DrawPoly(&stroke);
        }
    }
    if (drew)
        p.previousMaterial = -100;
}

// ---- Edges ---------------------------------------------------------------------------------

// Whether the edge still lies on a drawn face: scripts remove points and
// faces without building the edge list again, which leaves edges naming
// faces that lost a corner, or points and faces renumbered since.
bool Mesh3DLayer::EdgeJoins(const M_Edge3D& edge, const M_Face3D& face) const
{
    if (!FaceIsDrawable(face))
        return false;
    bool first = false, second = false;
    for (int k = 0; k < face.numP; ++k) {
        first = first || face.Point(k) == edge.p1;
        second = second || face.Point(k) == edge.p2;
    }
    return first && second;
}

void Mesh3DLayer::DrawEdges(Pipeline& p, XGraphics* g, int skipFrom)
{
    if (!f3DOptions.fSilhouetteEdges && !f3DOptions.fMaterialEdges && !f3DOptions.fCreaseEdges)
        return;
    const rgb_color baseColour = fMesh.DefaultEdgeColor();
    const float baseWidth = fMesh.DefaultEdgeWidth();
    for (size_t i = 0; i < fMesh.fEdges.size(); ++i) {
        if (skipFrom < 10 && static_cast<int>(i % 10) >= skipFrom)
            continue;
        const M_Edge3D& e = fMesh.fEdges[i];
        if (e.face1 < 0 || e.face2 < 0 || e.face1 >= fMesh.CountFaces() || e.face2 >= fMesh.CountFaces())
            continue;
        const M_Face3D& f1 = fMesh.fFaces[static_cast<size_t>(e.face1)];
        const M_Face3D& f2 = fMesh.fFaces[static_cast<size_t>(e.face2)];
        if (!EdgeJoins(e, f1) || !EdgeJoins(e, f2))
            continue;
        if (f3DOptions.fBackfaceRemoval && f1.viewNormal.z < 0.0f && f2.viewNormal.z < 0.0f)
            continue;
        const M_Material3D* m1 = FaceMaterial(f1);
        const M_Material3D* m2 = FaceMaterial(f2);
        rgb_color colour = baseColour;
        float width = baseWidth;
        const bool materialEdge = f3DOptions.fMaterialEdges && f1.matID != f2.matID &&
                                  ((m1 && m1->drawEdges) || (m2 && m2->drawEdges));
        const bool silhouette = f3DOptions.fSilhouetteEdges && ((f1.viewNormal.z > 0.0f && f2.viewNormal.z < 0.0f) ||
                                                                (f1.viewNormal.z < 0.0f && f2.viewNormal.z > 0.0f));
        if (silhouette) {
            // the first material's colour and width
        } else if (materialEdge) {
            colour = m2 ? m2->edgeColor : baseColour;
            width = std::max(m1 ? m1->edgeWidth : baseWidth, m2 ? m2->edgeWidth : baseWidth);
        } else if (!(f3DOptions.fCreaseEdges && f1.normal.x * f2.normal.x + f1.normal.y * f2.normal.y +
                                                        f1.normal.z * f2.normal.z <
                                                    p.cosCrease)) {
            continue;
        }
        if (fOwner) {  // F1's material, the first one when F1 has none
            colour = m1 ? m1->edgeColor : baseColour;
            width = m1 ? m1->edgeWidth : baseWidth;
        }
        p.raster->SetColor(colour.r, colour.g, colour.b);
        p.raster->fColor = colour;
        p.raster->fLineWidth = LinePixels(p.docHeight * width * p.lineScale * static_cast<float>(p.oversample));
        PF_poly line{};
        line.type = 0;
        line.count = 2;
        const TransformedPoint& a = fTransformedPoints[static_cast<size_t>(e.p1)];
        const TransformedPoint& b = fTransformedPoints[static_cast<size_t>(e.p2)];
        const float dx = b.mx - a.mx, dy = b.my - a.my, dz = b.mz - a.mz;
        const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
        // A zero-length edge has no direction to extend along: drawn as it is.
        if (p.extLen > 0.000001f && length > 0.0f) {
            const float most = std::min(5.0f * length, p.extLen);
            const float e1 = most * (0.25f + 0.75f * NextRandom());
            const float e2 = most * (0.25f + 0.75f * NextRandom());
            SetViewCorner(line.pts[0], p.view, b.mx + dx / length * e1, b.my + dy / length * e1, b.mz + dz / length * e1);
            SetViewCorner(line.pts[1], p.view, a.mx - dx / length * e2, a.my - dy / length * e2, a.mz - dz / length * e2);
        } else {
            line.pts[0].x = a.x, line.pts[0].y = a.y, line.pts[0].z = a.z, line.pts[0].w = a.w;
            line.pts[1].x = b.x, line.pts[1].y = b.y, line.pts[1].z = b.z, line.pts[1].w = b.w;
        }
        if (g && g->OpenGLMode())
            DrawPolyGPU(g, p.raster, &line);
        else
            p.raster->DrawPoly(&line);
    }
}

void Mesh3DLayer::DrawFaces(Pipeline& p, XGraphics* g, int skipFrom, bool hatchAfterEach)
{
    PF_poly poly{};
    for (size_t i = 0; i < fMesh.fFaces.size(); ++i) {
        if (skipFrom < 10 && static_cast<int>(i % 10) >= skipFrom)
            continue;
        const M_Face3D& face = fMesh.fFaces[i];
        if (!FaceIsDrawable(face) || !SetFaceState(p, face))
            continue;
        FillFacePoly(p, face, &poly);
        DrawPoly(g, p.raster, &poly, 0, p.threshold);
        if (p.pick)
            p.pick(static_cast<int>(i));
        if (hatchAfterEach && f3DOptions.fShadingMode == 2)
            DrawHatching(p, g, face);
    }
}

// ---- Final render --------------------------------------------------------------------------

void Mesh3DLayer::RenderMe(ZavoDoc* doc, XGraphics* g, const PF_image* target, const PF_image*, int,
                           ZavoRenderOptions* options)
{
    if (!g || !target || !target->fPixels || !options)
        return;
    if (doc)
        SetCurFrameFromDoc(doc);
    if (!options->raster3D)
        options->raster3D = std::make_unique<PF_Raster3D>();
    Pipeline p;
    p.raster = options->raster3D.get();
    p.render = true;
    p.threshold = 0.1f;
    p.imagesAllowed = true;
    PreparePipeline(p, doc, 32);
    g->Push();
    g->ApplyMatrix(p.layer);
    g->fAxisAligned = false;
    const float docHeight = doc ? static_cast<float>(doc->Height()) : static_cast<float>(g->Height());
    p.docHeight = docHeight;
    const float lineFactor = fScaleCompensation ? g->CurrentScale(false, PF_Vector2(0.0f, 0.0f)) * fScaleNormalization
                                                : g->ViewZoom();
    p.lineScale = static_cast<float>(g->Height()) / docHeight * lineFactor;

    // Oversampling: 4 with extra image quality, else 2, into the work image.
    PF_BaseImage* big = options->qualityImage;
    int k = 1;
    if (options->antialiasing && target->fDepth == 32 && big) {
        k = options->extraImageQuality ? 4 : 2;
        while (k > 1 && big->Initialize(target->fWidth * k, target->fHeight * k, 32) != PF_BaseImage::kOK)
            k = k == 4 ? 2 : 1;
    }
    const PF_image* dest = k > 1 ? static_cast<const PF_image*>(big) : target;
    p.oversample = k;
    p.raster->SetDest(dest, nullptr);
    if (f3DOptions.fResetZ)
        p.raster->ClearDepth();
    p.raster->fTextureWrap = 1;
    p.raster->fCullBackFaces = f3DOptions.fBackfaceRemoval;
    p.raster->fReverseWinding = fMesh.fClockwise;

    p.view = ViewMatrix(g->Current3DTransform(true));
    // The margin is taken off a context that spans the whole buffer: the
    // frame image, or the oversampling image when the context was sized to it.
    const int padding = options->bufferPadding;
    auto spans = [g](const PF_image* image) { return g->Width() == image->fWidth && g->Height() == image->fHeight; };
    if (padding != 0 && g->Height() > 0 && (spans(target) || (k > 1 && spans(big)))) {
        const float s = static_cast<float>(g->Height() - 2 * padding) / static_cast<float>(g->Height());
        PF_Matrix scale;
        scale.Scale(s, s, 1.0f);
        scale.Multiply(p.view);
        p.view = scale;
    }
    TransformPoints(p);
    // The work image is reused as it is: only the blocks this draw can reach
    // are cleared, folded and blended, which leaves the rest of the frame as
    // blending transparent pixels would.
    PixelRect blocks;
    if (k > 1) {
        blocks = ReachedBlocks(p, target->fWidth, target->fHeight);
        ClearBlocks(*big, k, blocks);
    }
    p.raster->SetColor(fMesh.DefaultColor().r, fMesh.DefaultColor().g, fMesh.DefaultColor().b);
    p.raster->fLineWidth = 1;
    DrawFaces(p, nullptr, 10, false);
    if (f3DOptions.fShadingMode == 2) {
        // Every stroke over every face, depth-tested against them.
        p.previousMaterial = -1;
        for (const M_Face3D& face : fMesh.fFaces)
            if (FaceIsDrawable(face) && SetFaceState(p, face))
                DrawHatching(p, nullptr, face);
    }
    DrawEdges(p, nullptr, 10);
    EndBoneDeformation(&p.bones);
    g->Pop();
    fMesh.fClockwise = p.savedClockwise;
    if (k > 1)
        CompositeOversampled(*big, target, k, blocks);
}

// The target pixels whose blocks of the work image this draw can paint: the
// box of the (moved) points, widened by how far extended edges and hatching
// strokes reach past it, seen through the view, with the widest line around.
// Hatching strokes end within half a face's extent beyond the face, extended
// edges within the edge extension. Everything when a corner lies behind the eye.
Mesh3DLayer::PixelRect Mesh3DLayer::ReachedBlocks(const Pipeline& p, int width, int height) const
{
    const int k = p.oversample, bigWidth = width * k, bigHeight = height * k;
    const PixelRect everything{0, 0, width - 1, height - 1};
    if (fMesh.fPoints.empty())
        return PixelRect{};
    const PF_Vector3 low = p.modelLow, high = p.modelHigh;
    const float largest = LargestExtent(high.x - low.x, high.y - low.y, high.z - low.z);
    const float reach = std::max(p.extLen, f3DOptions.fShadingMode == 2 ? 0.5f * largest : 0.0f);
    float widest = fMesh.DefaultEdgeWidth();
    for (const auto& m : fMesh.fMaterials)
        widest = std::max(widest, m->edgeWidth);
    const float margin = static_cast<float>(LinePixels(p.docHeight * widest * p.lineScale * k) / 2 + 2);
    float left = 1e30f, right = -1e30f, top = 1e30f, bottom = -1e30f;
    for (int c = 0; c < 8; ++c) {
        PF_vertex v{};
        SetViewCorner(v, p.view, c & 1 ? high.x + reach : low.x - reach, c & 2 ? high.y + reach : low.y - reach,
                      c & 4 ? high.z + reach : low.z - reach);
        if (!(v.w > 0.000001f))
            return everything;
        const float x = v.x / v.w * bigHeight * 0.5f + bigWidth * 0.5f, y = bigHeight * 0.5f - v.y / v.w * bigHeight * 0.5f;
        if (!std::isfinite(x) || !std::isfinite(y))
            return everything;
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
    }
    // In big pixels, limited before the conversion to whole numbers.
    auto pixel = [](float v, float limit) { return static_cast<int>(std::floor(std::clamp(v, -1.0f, limit))); };
    const int x0 = pixel(left - margin, bigWidth), x1 = pixel(right + margin + 1.0f, bigWidth);
    const int y0 = pixel(top - margin, bigHeight), y1 = pixel(bottom + margin + 1.0f, bigHeight);
    PixelRect blocks{std::max(0, x0) / k, std::max(0, y0) / k, std::min(bigWidth - 1, x1) / k, std::min(bigHeight - 1, y1) / k};
    if (x1 < 0 || y1 < 0 || x0 >= bigWidth || y0 >= bigHeight)
        return PixelRect{};
    return blocks;
}

void Mesh3DLayer::ClearBlocks(PF_BaseImage& big, int k, const PixelRect& blocks)
{
    if (blocks.right < blocks.left || blocks.bottom < blocks.top)
        return;
    const size_t bytes = static_cast<size_t>(blocks.right - blocks.left + 1) * static_cast<size_t>(k) * 4;
    for (int y = blocks.top * k; y < (blocks.bottom + 1) * k; ++y)
        std::memset(big.fPixels + static_cast<size_t>(y) * static_cast<size_t>(big.fRowBytes) +
                        static_cast<size_t>(blocks.left) * static_cast<size_t>(k) * 4,
                    0, bytes);
}

// Folds the k x k blocks (k is 2 or 4) of the work image into its top-left
// corner, turns the averages back into straight colour and blends that over
// the target; only within `blocks` (target pixels), outside which the draw
// painted nothing.
void Mesh3DLayer::CompositeOversampled(PF_BaseImage& big, const PF_image* target, int k, const PixelRect& blocks)
{
    if (blocks.right < blocks.left || blocks.bottom < blocks.top)
        return;
    const int area = k * k;
    const size_t rowBytes = static_cast<size_t>(big.fRowBytes);
    for (int y = blocks.top; y <= blocks.bottom; ++y) {
        const uint8_t* rows = big.fPixels + static_cast<size_t>(y * k) * rowBytes;
        uint8_t* out = big.fPixels + static_cast<size_t>(y) * rowBytes + static_cast<size_t>(blocks.left) * 4;
        for (int x = blocks.left; x <= blocks.right; ++x, out += 4) {
            int sum[4];
            const uint8_t* block = rows + static_cast<size_t>(x * k) * 4;
            if (k == 4)
                SumBlock<4>(block, rowBytes, sum);
            else
                SumBlock<2>(block, rowBytes, sum);
            // Row y of the fold lies in block row y / k, which is done with.
            const int a = sum[0] / area;
            out[0] = static_cast<uint8_t>(a);
            for (int c = 1; c < 4; ++c)
                out[c] = PF_ImageOps::gAlphaBlack[a][sum[c] / area];
        }
    }
    PF_image folded = big;
    folded.fPixels = big.fPixels + static_cast<size_t>(blocks.top) * rowBytes + static_cast<size_t>(blocks.left) * 4;
    folded.fWidth = blocks.right - blocks.left + 1;
    folded.fHeight = blocks.bottom - blocks.top + 1;
    PF_ImageOps::BlitAlpha(&folded, target, blocks.left, blocks.top, true);
}
