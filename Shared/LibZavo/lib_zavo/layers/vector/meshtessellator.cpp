/*
 * Collects a polygon's contours, then feeds them to one reused GLU tessellator whose static
 * callbacks group the vertices it returns into triangles for the caller's sink. Callers go through
 * BeginPolygon, then BeginContour and AddVertex for each contour, then EndPolygon, where all the
 * tessellation happens. The callbacks reach their object through the pointer given to
 * gluTessBeginPolygon and share its corner buffer, arena and sink, so the sink is only set while
 * EndPolygon runs.
 */
#include "meshtessellator.h"

#include <GL/glu.h>

#include <cmath>

MeshTessellator::MeshTessellator() : fTess(gluNewTess())
{
    if (!fTess)
        return;
    // Under the odd rule a contour inside another cuts a hole, whichever way either of them runs.
    gluTessProperty(fTess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
    gluTessCallback(fTess, GLU_TESS_BEGIN_DATA, reinterpret_cast<_GLUfuncptr>(&MeshTessellator::Begin));
    gluTessCallback(fTess, GLU_TESS_END_DATA, reinterpret_cast<_GLUfuncptr>(&MeshTessellator::End));
    gluTessCallback(fTess, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(&MeshTessellator::VertexData));
    gluTessCallback(fTess, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(&MeshTessellator::Combine));
    // With an edge-flag callback GLU emits separate triangles only (no fans or strips).
    gluTessCallback(fTess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<_GLUfuncptr>(&MeshTessellator::EdgeFlag));
}

MeshTessellator::~MeshTessellator()
{
    if (fTess)
        gluDeleteTess(fTess);
}

void MeshTessellator::BeginPolygon()
{
    fContours.clear();
    fBadPoint = false;
}

void MeshTessellator::BeginContour()
{
    fContours.emplace_back();
}

void MeshTessellator::AddVertex(const PF_Vector3& p)
{
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
        fBadPoint = true;
    // Points added without a BeginContour open the first contour themselves, so back() has
    // something to return.
    if (fContours.empty())
        fContours.emplace_back();
    fContours.back().push_back(p);
}

bool MeshTessellator::EndPolygon(const TriangleSink& sink)
{
    if (!fTess || fBadPoint) {
        fContours.clear();
        return false;
    }
    // Keeping only the address is enough, because the callbacks run inside this call and the
    // pointer is cleared before it returns.
    fSink = &sink;
    fCornerCount = 0;
    fCombined = 0;
    gluTessBeginPolygon(fTess, this);
    for (const std::vector<PF_Vector3>& contour : fContours) {
        if (contour.empty())
            continue;
        gluTessBeginContour(fTess);
        for (const PF_Vector3& p : contour) {
            fArena.push_back(Vertex{{p.x, p.y, p.z}});
            gluTessVertex(fTess, fArena.back().xyz, &fArena.back());
        }
        gluTessEndContour(fTess);
    }
    gluTessEndPolygon(fTess);
    // The arena may go only now: GLU hands vertex pointers back to the callbacks up to the end of
    // gluTessEndPolygon.
    fArena.clear();
    fContours.clear();
    fSink = nullptr;
    return true;
}

void MeshTessellator::Begin(unsigned int, void* self)
{
    static_cast<MeshTessellator*>(self)->fCornerCount = 0;
}

void MeshTessellator::End(void*) {}

void MeshTessellator::EdgeFlag(unsigned char, void*) {}

void MeshTessellator::VertexData(void* vertex, void* self)
{
    auto* t = static_cast<MeshTessellator*>(self);
    const double* xyz = static_cast<const Vertex*>(vertex)->xyz;
    // Triangles arrive as separate triples, so each third corner completes one and the count
    // starts over.
    t->fCorners[t->fCornerCount++] = PF_Vector3(static_cast<float>(xyz[0]), static_cast<float>(xyz[1]),
                                                 static_cast<float>(xyz[2]));
    if (t->fCornerCount < 3)
        return;
    t->fCornerCount = 0;
    (*t->fSink)(t->fCorners);
}

// Where edges cross: a new vertex at the crossing (the neighbours' weights are
// not needed), kept in the polygon's arena.
void MeshTessellator::Combine(const double coords[3], void*[4], const float[4], void** out, void* self)
{
    auto* t = static_cast<MeshTessellator*>(self);
    t->fArena.push_back(Vertex{{coords[0], coords[1], coords[2]}});
    ++t->fCombined;
    *out = &t->fArena.back();
}
