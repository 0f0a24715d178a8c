// Filled shapes, GLU tessellation, thin and thick curves of the OpenGL backend.
#include "pf_graphics_opengl_fixed.h"

#include "pf_graphics_p.h"
#include "pf_glviewstate.h"
#include "pf_segmentchain.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <deque>
#include <vector>
#include <utility>

using pf_graphics_detail::CubicPoint;
using pf_graphics_detail::Ease;
using pf_graphics_detail::Normal;
using pf_graphics_detail::UnitOrUp;

namespace {

constexpr int kTessDoubles = PF_Graphics_OpenGL_Fixed::kTessVertexSlots * 3;
constexpr int kMaxThickSteps = 1 << 16;  // as the image backend: bounds a stray huge chord cap

// GLU calls these without the drawing context, so one tessellation runs at a
// time. Every primitive GLU announces is drawn as separate triangles: the edge
// flag callback makes GLU deliver nothing else.
void rbBeginDraw(GLenum)
{
    glBegin(GL_TRIANGLES);
}

void rbEndDraw()
{
    glEnd();
}

void rbVertexDraw(void* vertex)
{
    glVertex3dv(static_cast<const GLdouble*>(vertex));
}

void rbEdgeFlagDraw(GLboolean)
{
}

void rbErrorDraw(GLenum error)
{
    std::fprintf(stderr, "Tessellation Error: %s\n", reinterpret_cast<const char*>(gluErrorString(error)));
}

void Vertex(PF_Vector2 p)
{
    glVertex2f(p.x, p.y);
}

// A line through target coordinate x lights the pixel from x to x + 1, as
// the image backend's lines do: its vertices sit on pixel centres.
void LineVertex(PF_Vector2 p)
{
    glVertex2f(p.x + 0.5f, p.y + 0.5f);
}

}  // namespace

// One shape between BeginShape and EndShape. Straight edges wait in `edges`
// (target pixels) while curves are being recorded, so that both can be put in
// outline order. GLU refers to a vertex's data until the polygon ends: the
// crossings it makes (six doubles, coordinates first) and the vertices of an
// outline longer than the fixed slots live in deques, which never move what
// they hold, and are released once the polygon is drawn.
struct PF_Graphics_OpenGL_Fixed::PendingShape {
    std::vector<std::array<PF_Vector2, 2>> edges;
    std::deque<std::array<double, 6>> combined;
    std::deque<std::array<double, 3>> overflow;
    int vertexCount = 0;

    static void Combine(GLdouble coords[3], void* [4], GLfloat [4], void** out, void* polygon)
    {
        auto* shape = static_cast<PendingShape*>(polygon);
        shape->combined.push_back({coords[0], coords[1], coords[2], 0.0, 0.0, 0.0});
        *out = shape->combined.back().data();
    }

    void Reset()
    {
        edges.clear();
        combined.clear();
        overflow.clear();
        vertexCount = 0;
    }
};

PF_Graphics_OpenGL_Fixed::PF_Graphics_OpenGL_Fixed() : fShape(std::make_unique<PendingShape>())
{
}

PF_Graphics_OpenGL_Fixed::~PF_Graphics_OpenGL_Fixed()
{
    if (fTessellator)
        gluDeleteTess(fTessellator);
}

void PF_Graphics_OpenGL_Fixed::EnableOpenGLTesselation(bool on)
{
    if (!fUseOpenGL) {
        fTessellate = false;
        return;
    }
    fTessellate = on;
    if (on && !fTessellator) {
        fTessellator = gluNewTess();
        if (fTessellator) {
            gluTessProperty(fTessellator, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
            // Linux GLU declares no CALLBACK calling convention: every callback is
            // registered as the generic function pointer.
            gluTessCallback(fTessellator, GLU_TESS_BEGIN, reinterpret_cast<_GLUfuncptr>(&rbBeginDraw));
            gluTessCallback(fTessellator, GLU_TESS_END, reinterpret_cast<_GLUfuncptr>(&rbEndDraw));
            gluTessCallback(fTessellator, GLU_TESS_VERTEX, reinterpret_cast<_GLUfuncptr>(&rbVertexDraw));
            gluTessCallback(fTessellator, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(&PendingShape::Combine));
            gluTessCallback(fTessellator, GLU_TESS_EDGE_FLAG, reinterpret_cast<_GLUfuncptr>(&rbEdgeFlagDraw));
            gluTessCallback(fTessellator, GLU_TESS_ERROR, reinterpret_cast<_GLUfuncptr>(&rbErrorDraw));
            fTessVertices = std::make_unique<double[]>(kTessDoubles);
        }
    }
    fTessVertexIndex = 0;
}

void PF_Graphics_OpenGL_Fixed::EnableGPUStipple()
{
    if (!fUseOpenGL)
        return;
    if (!fStipplePattern) {
        // Four bytes per row, most significant bit first: rows 0-3 let through
        // columns 4-7 of every 8, rows 4-7 columns 0-3, and so on.
        fStipplePattern = std::make_unique<uint8_t[]>(kStippleBytes);
        for (int i = 0; i < kStippleBytes; ++i)
            fStipplePattern[i] = (i / 16) % 2 == 0 ? 0x0F : 0xF0;
    }
    glEnable(GL_POLYGON_STIPPLE);
    glPolygonStipple(fStipplePattern.get());
}

void PF_Graphics_OpenGL_Fixed::BeginStipple()
{
    if (fDrawMode & 2)
        EnableGPUStipple();
    else
        glDisable(GL_POLYGON_STIPPLE);
}

// --- Shapes: one GL_POLYGON through the edges' end points, or one tessellated
// contour ---

void PF_Graphics_OpenGL_Fixed::BeginShape()
{
    if (!fUseOpenGL) {
        PF_Graphics::BeginShape();
        return;
    }
    fViewCrossingCount = 0;
    fSegments.clear();
    fShape->Reset();
    fRecordSegments = fSegmentsAllowed;
    BeginStipple();
    if (Tessellating()) {
        fTessVertexIndex = 0;
        gluTessBeginPolygon(fTessellator, fShape.get());
        gluTessBeginContour(fTessellator);
    } else {
        glBegin(GL_POLYGON);
    }
}

// Consecutive edges share their ends, so the end points alone trace the outline.
void PF_Graphics_OpenGL_Fixed::_AddLine(PF_Vector2* p, float t0, float t1)
{
    if (!fUseOpenGL) {
        PF_Graphics::_AddLine(p, t0, t1);
        return;
    }
    if (fRecordSegments)
        fShape->edges.push_back({p[0], p[1]});
    else
        EmitVertex(p[1]);
}

void PF_Graphics_OpenGL_Fixed::EmitVertex(PF_Vector2 p)
{
    if (!Tessellating()) {
        glVertex2f(p.x, p.y);
        return;
    }
    // A slot is never reused within one polygon: vertices past the last slot
    // go to storage that lives until the polygon is drawn.
    double* slot = nullptr;
    if (fShape->vertexCount < kTessVertexSlots) {
        slot = fTessVertices.get() + fTessVertexIndex;
    } else {
        fShape->overflow.push_back({});
        slot = fShape->overflow.back().data();
    }
    slot[0] = p.x;
    slot[1] = p.y;
    slot[2] = 0.0;
    gluTessVertex(fTessellator, slot, slot);
    ++fShape->vertexCount;
    fTessVertexIndex += 3;
    if (fTessVertexIndex > kTessDoubles - 3)
        fTessVertexIndex = 0;
}

// Puts the recorded curves in outline order: each next record is the one that
// starts where the previous ends, or one that ends there, turned round.
void PF_Graphics_OpenGL_Fixed::ChainRecordedSegments()
{
    PF_ChainSegments(fSegments, PF_ChainOrder::FirstMeeting);
}

namespace {

// A piece of an outline in target pixels: a straight edge or a cubic.
struct OutlinePiece {
    PF_Vector2 pts[4];
    PF_Vector2 noisePts[4];
    bool curve = false;
    const PF_Vector2& First() const { return pts[0]; }
    const PF_Vector2& Last() const { return curve ? pts[3] : pts[1]; }
    void Reverse()
    {
        if (curve) {
            std::reverse(pts, pts + 4);
            std::reverse(noisePts, noisePts + 4);
        } else {
            std::swap(pts[0], pts[1]);
        }
    }
};

bool Apart(const PF_Vector2& a, const PF_Vector2& b)
{
    return (a - b).SquaredMag() >= 1e-6f;
}

// The chaining rule of the recorded curves, with a tolerance for target pixels.
void ChainPieces(std::vector<OutlinePiece>& pieces)
{
    PF_ChainPieces(
        pieces, PF_ChainOrder::FirstMeeting, 1e-6f, [](const OutlinePiece& p) { return p.First(); },
        [](const OutlinePiece& p) { return p.Last(); }, [](OutlinePiece& p) { p.Reverse(); });
}

}  // namespace

// Where one piece of an outline does not start at the end of the one before,
// a new contour begins: the tessellator must not join a ring's two loops.
void PF_Graphics_OpenGL_Fixed::NextContour()
{
    if (!Tessellating())
        return;
    gluTessEndContour(fTessellator);
    gluTessBeginContour(fTessellator);
}

// Straight edges and recorded curves of one outline, joined in the order in
// which they meet. False, having drawn nothing, when a curve reaches behind
// the view plane: those are cut there by the world-space path.
bool PF_Graphics_OpenGL_Fixed::EmitInOutlineOrder()
{
    std::vector<OutlinePiece> pieces;
    pieces.reserve(fShape->edges.size() + fSegments.size());
    for (const auto& edge : fShape->edges) {
        OutlinePiece piece;
        piece.pts[0] = edge[0];
        piece.pts[1] = edge[1];
        pieces.push_back(piece);
    }
    for (const PF_bezierSegment& segment : fSegments) {
        OutlinePiece piece;
        piece.curve = segment.kind != PF_bezierSegment::kStraight;
        std::copy(segment.noisePts, segment.noisePts + 4, piece.noisePts);
        for (int i = 0; i < 4; ++i) {
            const Projected q = Project(segment.pts[i].x, segment.pts[i].y);
            if (!(q.w >= 1e-6f))
                return false;
            piece.pts[i] = PF_Vector2(q.x / q.w, q.y / q.w);
            if (fTrackBounds)
                GrowBounds(piece.pts[i], static_cast<float>(fPenWidth) * 0.5f);
        }
        if (!piece.curve)
            piece.pts[1] = piece.pts[3];
        pieces.push_back(piece);
    }
    ChainPieces(pieces);
    for (size_t k = 0; k < pieces.size(); ++k) {
        OutlinePiece& piece = pieces[k];
        if (k > 0 && Apart(pieces[k - 1].Last(), piece.First()))
            NextContour();
        if (!piece.curve) {
            EmitVertex(piece.pts[1]);
            continue;
        }
        if (fNoisy && fNoiseOnCurve)
            std::copy(piece.noisePts, piece.noisePts + 4, fNoiseCurve);
        PF_Graphics::_AddBezier(piece.pts);
    }
    return true;
}

bool PF_Graphics_OpenGL_Fixed::EndShape()
{
    if (!fUseOpenGL)
        return PF_Graphics::EndShape();
    const bool recorded = fRecordSegments;
    fRecordSegments = false;
    // Curves alone, or straight edges alone, come in outline order already
    // (curves once chained); a mixed outline is put in order as a whole.
    if (!(recorded && !fSegments.empty() && !fShape->edges.empty() && EmitInOutlineOrder())) {
        const auto& edges = fShape->edges;
        for (size_t k = 0; k < edges.size(); ++k) {
            if (k > 0 && Apart(edges[k - 1][1], edges[k][0]))
                NextContour();
            EmitVertex(edges[k][1]);
        }
        ChainRecordedSegments();
        for (size_t k = 0; k < fSegments.size(); ++k) {
            if (k > 0 && Apart(fSegments[k - 1].pts[3], fSegments[k].pts[0]))
                NextContour();
            AddRecorded(fSegments[k]);
        }
    }
    if (Tessellating()) {
        gluTessEndContour(fTessellator);
        gluTessEndPolygon(fTessellator);
    } else {
        glEnd();
    }
    fShape->Reset();
    glDisable(GL_POLYGON_STIPPLE);
    return true;
}

// --- Curves ---

void PF_Graphics_OpenGL_Fixed::_DrawBezier(PF_Vector2* p)
{
    if (!fUseOpenGL) {
        PF_Graphics::_DrawBezier(p);
        return;
    }
    float minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
    for (int i = 1; i < 4; ++i) {
        minX = std::min(minX, p[i].x);
        maxX = std::max(maxX, p[i].x);
        minY = std::min(minY, p[i].y);
        maxY = std::max(maxY, p[i].y);
    }
    auto lower = [](float v) { return int64_t{pf_saturate::SaturateToInt(v)} - (v < 0.0f ? 1 : 0); };
    auto upper = [](float v) { return int64_t{pf_saturate::SaturateToInt(v)} + (v >= 0.0f ? 1 : 0); };
    if (upper(maxX) < fClipRect.left || lower(minX) > fClipRect.right || upper(maxY) < fClipRect.top ||
        lower(minY) > fClipRect.bottom)
        return;
    const int n = FlattenCount(p);
    glBegin(GL_LINE_STRIP);
    for (int i = 0; i <= n; ++i)
        LineVertex(CubicPoint(p, static_cast<float>(i) / static_cast<float>(n)));
    glEnd();
}

void PF_Graphics_OpenGL_Fixed::DrawBezierThick(PF_Vector2* p, float startWidth, float endWidth, float rangeStart,
                                               float rangeEnd)
{
    const bool segmentsAllowed = fSegmentsAllowed;
    fSegmentsAllowed = false;
    if (fUseOpenGL) {
        if (startWidth < 1.5f && endWidth < 1.5f)
            startWidth = endWidth = 1.5f;
        if (!fExternalRaster && fSmoothing) {
            startWidth += 1.0f;
            endWidth += 1.0f;
        }
    }
    PF_Graphics::DrawBezierThick(p, startWidth, endWidth, rangeStart, rangeEnd);
    fSegmentsAllowed = segmentsAllowed;
}

void PF_Graphics_OpenGL_Fixed::_DrawBezierThick(PF_Vector2* p, float startWidth, float endWidth, float rangeStart,
                                                float rangeEnd)
{
    if (!fUseOpenGL) {
        PF_Graphics::_DrawBezierThick(p, startWidth, endWidth, rangeStart, rangeEnd);
        return;
    }
    float minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
    for (int i = 1; i < 4; ++i) {
        minX = std::min(minX, p[i].x);
        maxX = std::max(maxX, p[i].x);
        minY = std::min(minY, p[i].y);
        maxY = std::max(maxY, p[i].y);
    }
    if (minX > static_cast<float>(fImage.fWidth) || maxY < 0.0f || maxX < 0.0f ||
        minY > static_cast<float>(fImage.fHeight))
        return;
    BeginStipple();
    glBegin(GL_QUAD_STRIP);
    int n = FlattenCount(p);
    if (rangeStart > 1e-6f || rangeEnd < 0.999999f)
        n = 2 * std::min(fMaxBezierSegments, kMaxThickSteps / 2);
    if ((fThickJoinFlags[2] || fThickJoinFlags[3]) && n <= 9)
        n = 10;
    const float h0 = std::max(0.0f, startWidth) * 0.5f;
    const float h1 = std::max(0.0f, endWidth) * 0.5f;
    const PF_Vector2 startDirection = fThickJoinFlags[0] ? UnitOrUp((p[1] - p[0]) * 3.0f) : p[1] - p[0];
    const PF_Vector2 startNormal = Normal(startDirection) * h0;
    PF_Vector2 previousLeft = p[0] + startNormal, previousRight = p[0] - startNormal;
    bool started = false, ended = false;
    PF_Vector2 start[2], end[2];
    auto emit = [](PF_Vector2 l, PF_Vector2 r) {
        Vertex(l);
        Vertex(r);
    };
    if (rangeStart <= 1e-6f) {
        emit(previousLeft, previousRight);
        start[0] = previousLeft;
        start[1] = previousRight;
        started = true;
    }
    const float steps = static_cast<float>(n);
    for (int i = 1; i <= n; ++i) {
        const float t = static_cast<float>(i) / steps;
        const PF_Vector2 point = CubicPoint(p, t);
        PF_Vector2 direction;
        if (i == n)
            direction = fThickJoinFlags[1] ? UnitOrUp((p[3] - p[2]) * 3.0f) : p[3] - p[2];
        else
            direction = CubicPoint(p, static_cast<float>(i + 1) / steps) - point;
        const PF_Vector2 normal = Normal(direction) * (h0 + (h1 - h0) * Ease(t));
        const PF_Vector2 left = point + normal, right = point - normal;
        const float u = i == n ? 1.0f : static_cast<float>(i + 1) / steps;
        if (rangeStart <= u && u <= rangeEnd) {
            if (!started) {
                emit(previousLeft, previousRight);
                start[0] = previousLeft;
                start[1] = previousRight;
                started = true;
            }
            emit(left, right);
        } else if (u > rangeEnd && started && !ended) {
            end[0] = previousLeft;
            end[1] = previousRight;
            ended = true;
        }
        previousLeft = left;
        previousRight = right;
    }
    glEnd();
    if (started && !ended) {
        end[0] = previousLeft;
        end[1] = previousRight;
    }
    if (started && (fThickJoinFlags[2] || fThickJoinFlags[3])) {
        const bool noisy = fNoisy;
        fNoisy = false;
        if (fThickJoinFlags[2])
            FillPairDisc(start[0], start[1]);
        if (fThickJoinFlags[3])
            FillPairDisc(end[0], end[1]);
        fNoisy = noisy;
    }
    glDisable(GL_POLYGON_STIPPLE);
}

// The round end of a thick curve: the disc across the pair of strip points,
// four quarter arcs through the virtual shape operations.
void PF_Graphics_OpenGL_Fixed::FillPairDisc(PF_Vector2 left, PF_Vector2 right)
{
    const PF_Vector2 c = (left + right) * 0.5f;
    const float r = (left - right).Mag() * 0.5f, k = 0.5625f * r;
    PF_Vector2 arcs[4][4] = {
        {{c.x - r, c.y}, {c.x - r, c.y - k}, {c.x - k, c.y - r}, {c.x, c.y - r}},
        {{c.x, c.y - r}, {c.x + k, c.y - r}, {c.x + r, c.y - k}, {c.x + r, c.y}},
        {{c.x + r, c.y}, {c.x + r, c.y + k}, {c.x + k, c.y + r}, {c.x, c.y + r}},
        {{c.x, c.y + r}, {c.x - k, c.y + r}, {c.x - r, c.y + k}, {c.x - r, c.y}},
    };
    BeginShape();
    for (auto& arc : arcs)
        _AddBezier(arc);
    EndShape();
}
