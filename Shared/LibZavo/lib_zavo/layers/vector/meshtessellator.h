#pragma once

#include "pf_vector3.h"

#include <deque>
#include <functional>
#include <vector>

struct GLUtesselator;

// Cuts polygons of one or more contours into triangles by the odd winding rule,
// through the GLU tessellator, on any thread and without an OpenGL context.
// Contours are gathered first and handed over only when every point is
// finite, so damaged coordinates never reach GLU. The vertices GLU points to,
// those it makes where edges cross included, live in an arena of the polygon
// that is freed when the polygon ends. One thread at a time.
class MeshTessellator {
public:
    using TriangleSink = std::function<void(const PF_Vector3* corners)>;  // three corners

    MeshTessellator();
    ~MeshTessellator();
    MeshTessellator(const MeshTessellator&) = delete;
    MeshTessellator& operator=(const MeshTessellator&) = delete;

    void BeginPolygon();
    void BeginContour();
    void AddVertex(const PF_Vector3& p);
    // Tessellates the polygon and hands each triangle to `sink`. False, with no
    // triangle, when a point was not finite or GLU could not be made.
    bool EndPolygon(const TriangleSink& sink);

    // Vertices made by crossing edges in the last polygon (0 after it ended: the arena is freed).
    size_t ArenaSize() const { return fArena.size(); }
    size_t CombinedInLastPolygon() const { return fCombined; }

private:
    struct Vertex {
        double xyz[3];
    };
    static void Begin(unsigned int type, void* self);
    static void End(void* self);
    static void EdgeFlag(unsigned char flag, void* self);
    static void VertexData(void* vertex, void* self);
    static void Combine(const double coords[3], void* data[4], const float weight[4], void** out, void* self);

    GLUtesselator* fTess = nullptr;
    std::vector<std::vector<PF_Vector3>> fContours;
    std::deque<Vertex> fArena;  // stable addresses while GLU holds them
    bool fBadPoint = false;
    size_t fCombined = 0;
    PF_Vector3 fCorners[3];
    int fCornerCount = 0;
    const TriangleSink* fSink = nullptr;
};
