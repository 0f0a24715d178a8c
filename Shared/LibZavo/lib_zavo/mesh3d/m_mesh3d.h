#pragma once

#include "pf_path.h"
#include "pf_rgbcolor.h"
#include "pf_string.h"
#include "pf_vector2.h"
#include "pf_vector3.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

class PF_SecureAccess;

// One face of a 3D mesh: a triangle or a quad of point, normal and texture-point
// indices (-1 where the face has no such corner or index).
struct M_Face3D {
    int numP = 3;
    int p1 = -1, p2 = -1, p3 = -1, p4 = -1;
    int n1 = -1, n2 = -1, n3 = -1, n4 = -1;
    int t1 = -1, t2 = -1, t3 = -1, t4 = -1;
    int matID = 0;
    PF_Vector3 normal;
    int groupTag = -1;
};

// The look of a group of faces.
struct M_Material3D {
    PF_String name;
    rgb_color color{200, 200, 200, 255};
    rgb_color edgeColor{0, 0, 0, 255};
    bool drawEdges = true;
    float edgeWidth = 0.004115226f;  // of the frame height
    PF_Path texturePath;
    void SetTexturePath(const char* path, PF_SecureAccess* access);  // access not kept
};

// A 3D mesh of points, normals, texture points, materials and faces, appended
// in order. Material 0 is the default material; a new mesh has it.
class M_Mesh3D {
public:
    M_Mesh3D();
    M_Mesh3D(const M_Mesh3D&) = delete;
    M_Mesh3D& operator=(const M_Mesh3D&) = delete;

    // Removes points, normals, texture points, faces and edges; unless
    // keepMaterials the materials too, leaving one fresh default material.
    void Empty(bool keepMaterials);
    // The index of a point within 1e-6 on each axis (the last such point),
    // else of the point appended. Points are found through a grid of cells
    // that takes in the points appended since the last call; points changed
    // after that must be changed through SetPoint.
    int AddUniquePoint(const PF_Vector3& p);
    // A material copying the default's colours and edge width; becomes current.
    M_Material3D* CreateNewMaterial(const char* name);
    M_Material3D* Material(int i) const;  // null and a console line out of range
    int CountMaterials() const { return static_cast<int>(fMaterials.size()); }
    void SetCurMaterial(int i);
    int CurMaterial() const { return fCurMaterial; }
    // A triangle of the current material; nothing without points.
    void AddFace(int p1, int p2, int p3);
    void SetPoint(int i, const PF_Vector3& p);
    // One smooth normal per point from the faces around it; nothing when the
    // mesh has normals and not force.
    void RebuildNormals(bool force);
    // The edges of the faces, each once.
    void RebuildEdgeList();

    std::vector<PF_Vector3> fPoints;
    std::vector<PF_Vector3> fNormals;
    std::vector<PF_Vector2> fTexturePoints;
    std::vector<std::unique_ptr<M_Material3D>> fMaterials;
    std::vector<M_Face3D> fFaces;
    std::vector<std::pair<int, int>> fEdges;  // point indices, smaller first

private:
    using CellKey = uint64_t;
    static bool CellOf(const PF_Vector3& p, int64_t* cell);
    static CellKey KeyOf(int64_t x, int64_t y, int64_t z);
    void IndexNewPoints();
    void ForgetIndex();

    int fCurMaterial = 0;
    std::unordered_map<CellKey, std::vector<int>> fCells;  // point indices by grid cell
    size_t fIndexed = 0;  // points [0, fIndexed) are in fCells
};
