#pragma once

#include "zavoscripthost.h"  // the mark, held by value
#include "pf_baseimage.h"  // the material's maps are held by value
#include "pf_path.h"
#include "pf_rgbcolor.h"
#include "pf_string.h"
#include "pf_vector2.h"
#include "pf_vector3.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

class PF_MovieReader;
class PF_SecureAccess;
class PF_TextureObject;

// One face of a 3D mesh: a triangle or a quad of point, normal and texture-point
// indices. An index not in use is negative; only the first numP corners count.
struct M_Face3D {
    int numP = 3;
    int p1 = -1, p2 = -1, p3 = -1, p4 = -1;
    int n1 = -1, n2 = -1, n3 = -1, n4 = -1;
    int t1 = -1, t2 = -1, t3 = -1, t4 = -1;
    int matID = -1;          // -1: the mesh's first material
    PF_Vector3 normal;       // unit normal in model space (RebuildNormals, drawing)
    PF_Vector3 viewNormal;   // unit normal in view space, rewritten by every draw
    int groupTag = -1;       // free for scripts and the vector layer's side faces

    int Point(int corner) const { return (&p1)[corner]; }
    int NormalIndex(int corner) const { return (&n1)[corner]; }
    int TextureIndex(int corner) const { return (&t1)[corner]; }
    void SetPoint(int corner, int index) { (&p1)[corner] = index; }
    void SetNormalIndex(int corner, int index) { (&n1)[corner] = index; }
    void SetTextureIndex(int corner, int index) { (&t1)[corner] = index; }
};

// An edge between two points: face1 made it first, face2 is the last other
// face that shares it (-1 on a border).
struct M_Edge3D {
    int p1 = 0;  // the lower point index
    int p2 = 0;  // the higher
    int face1 = -1;
    int face2 = -1;
};

// The look of a group of faces: colours, edges and optional texture and
// opacity maps, each a still picture or a movie.
class M_Material3D {
public:
    M_Material3D();  // opaque white, black edges of the new-shape line width
    M_Material3D(const M_Material3D&) = delete;
    M_Material3D& operator=(const M_Material3D&) = delete;
    virtual ~M_Material3D();

    // The copy a cloned layer gets: settings, paths and accesses, no pictures.
    std::unique_ptr<M_Material3D> CopySettings() const;
    // The memory such a copy takes: the object and the texts it holds.
    std::size_t CopyBytes() const;

    // A new path drops the access, the OpenGL texture and (unlike what callers
    // of older versions had to do themselves) the pictures loaded from the
    // old path, so the next UpdateTextures loads the new file. A movie map that
    // is open is closed too. The same path changes nothing.
    void SetTexturePath(const char* path, const PF_SecureAccess* access);
    void SetOpacityPath(const char* path, const PF_SecureAccess* access);
    void SetTexturePath(const char* path) { SetTexturePath(path, nullptr); }
    void SetOpacityPath(const char* path) { SetOpacityPath(path, nullptr); }
    // The path and its access (null when the material has none; owned by the material).
    std::pair<PF_Path, const PF_SecureAccess*> GetTexturePath() const { return {lua_texturePath, textureAccess.get()}; }
    std::pair<PF_Path, const PF_SecureAccess*> GetOpacityPath() const { return {lua_opacityPath, opacityAccess.get()}; }

    // Loads or advances both maps for a frame and a pixel depth (8, 15, 16 or
    // 32). An unreadable file leaves its map empty and is tried again next time.
    void UpdateTextures(int frame, int depth);
    // Gives the OpenGL texture back to the texture cache.
    void ReleaseTexture();
    // A map file edited on disk: the pictures and texture made from it go, so
    // the next UpdateTextures reads the file again. Other paths change nothing.
    void MapFileChanged(const char* path);
    // Forgets the pictures and movies; the paths stay.
    void ResetMaps();
    // Forgets the accesses of both maps; scripts holding one are cut loose.
    void DropAccesses();

    // True when a map path lies outside the folder dir, compared at folder
    // boundaries (/a/bc is not inside /a/b); a null dir puts every path outside.
    virtual bool ReferencesMediaOutsideDir(const char* dir) const;

    PF_String name;
    bool selected = false;
    rgb_color color{255, 255, 255, 255};
    bool drawEdges = true;
    rgb_color edgeColor{0, 0, 0, 255};
    float edgeWidth = 0.0f;  // of the document height
    PF_BaseImage textureImage;
    PF_BaseImage opacityImage;
    PF_TextureObject* textureObject = nullptr;  // made by the canvas drawing; given back to the cache
    PF_Path lua_texturePath;
    PF_Path lua_opacityPath;
    std::unique_ptr<PF_SecureAccess> textureAccess;
    std::unique_ptr<PF_SecureAccess> opacityAccess;
    ZavoScriptMark fScriptMark;  // set once scripts were handed the object
    bool textureIsMovie = false;
    int textureMovieFrame = -1;
    std::unique_ptr<PF_MovieReader> textureMovie;
    bool opacityIsMovie = false;
    int opacityMovieFrame = -1;
    std::unique_ptr<PF_MovieReader> opacityMovie;

private:
    // The paths the maps' pictures were read from: a script may assign a path
    // field without SetTexturePath, which must not leave the old pictures.
    PF_Path fTextureShownPath;
    PF_Path fOpacityShownPath;
    // The colour the texture picture was filled with for an opacity map alone;
    // none while the picture is not such a fill.
    std::optional<rgb_color> fColourFill;
    struct Map;
    Map TextureMap();
    Map OpacityMap();
    void SetMapPath(Map map, const char* path, const PF_SecureAccess* access);
    // Scripts may hold the access a map had: they are cut loose before it goes.
    void ReplaceAccess(std::unique_ptr<PF_SecureAccess>& access, const PF_SecureAccess* replacement);
    static void ForgetPictures(Map map);
    void ForgetPicturesOfChangedPaths();
    // True when the map's picture was read again (or let go).
    static bool UpdateMap(Map map, int frame, int depth);
    void DropStaleColourFill();
    void FillWithColour(int width, int height, int depth);
};

// A polygon mesh of points, normals, texture points, materials and faces of
// three or four corners, with the derived edge list. Material 0 is the default
// material. Faces read from files are validated on the way in, so every face
// of a mesh names existing points (see DropInvalidFaces).
//
// Not synchronised: one thread at a time.
class M_Mesh3D {
public:
    M_Mesh3D();  // one default material coloured by the new-shape properties
    M_Mesh3D(const M_Mesh3D&) = delete;
    M_Mesh3D& operator=(const M_Mesh3D&) = delete;
    ~M_Mesh3D();

    // Removes points, normals, texture points, faces and edges; unless
    // keepMaterials the materials too, leaving one fresh default material.
    void Empty(bool keepMaterials);
    // What scripts call Clear: everything goes, the materials too.
    void Clear() { Empty(false); }

    // ---- Points, normals, texture points ----
    int CountPoints() const { return static_cast<int>(fPoints.size()); }
    int CountNormals() const { return static_cast<int>(fNormals.size()); }
    int CountTexturePoints() const { return static_cast<int>(fTexturePoints.size()); }
    PF_Vector3 Point(int i) const;  // zero and a console line out of range
    PF_Vector3 Normal(int i) const;  // zero out of range
    PF_Vector2 TexturePoint(int i) const;
    int AddPoint(const PF_Vector3& p);
    // The index of a point within 1e-6 on each axis (the last such point),
    // else of the point appended. Points are found through a grid of cells
    // that takes in the points appended since the last call; points changed
    // after that must be changed through SetPoint.
    int AddUniquePoint(const PF_Vector3& p);
    // The points the next AddUniquePoint takes into its grid first.
    int CountUnindexedPoints() const { return fIndexed < fPoints.size() ? static_cast<int>(fPoints.size() - fIndexed) : 0; }
    // The points AddUniquePoint(p) may compare p with: those it takes into
    // its grid first and those of the cells near p.
    long long CountUniquePointCandidates(const PF_Vector3& p) const;
    void SetPoint(int i, const PF_Vector3& p);
    void SetNormal(int i, const PF_Vector3& n);  // not normalised
    void AddNormal(const PF_Vector3& n);          // normalised; a zero vector becomes 0, 0, 1
    void AddTexturePoint(const PF_Vector2& t);
    // Deletes the item and renumbers the faces' indices: the removed index
    // becomes -1, greater ones one less. Edges are not rebuilt.
    void RemovePoint(int i);
    void RemoveNormal(int i);
    void RemoveTexturePoint(int i);
    // Centres the points on the origin with their largest extent 2 * radius;
    // points that all coincide are left as they are.
    void ScaleToRadius(float radius);

    // ---- Faces ----
    int CountFaces() const { return static_cast<int>(fFaces.size()); }
    M_Face3D* Face(int i);  // null and a console line out of range
    // Faces of the current material, point indices clamped into range; nothing
    // without points. The texture variants use the point indices as texture indices.
    void AddFace(int a, int b, int c);
    void AddFace(int a, int b, int c, int d);
    void AddFaceWithTexture(int a, int b, int c);
    void AddFaceWithTexture(int a, int b, int c, int d);
    void RemoveFace(int i);
    // Makes the faces safe to draw: drops faces of fewer than three corners or
    // with a corner naming no point, sets normal and texture indices that name
    // nothing to -1 and material indices that name none to -1. Returns the
    // number of faces dropped.
    int DropInvalidFaces();

    // ---- Materials ----
    int CountMaterials() const { return static_cast<int>(fMaterials.size()); }
    // A negative index counts as 0; material 0 is returned with its edges off.
    // Null and a console line past the end.
    M_Material3D* Material(int i);
    // A material copying the default's colours and edge width, named i or the
    // given name; becomes current.
    M_Material3D* CreateNewMaterial(const char* name = nullptr);
    void AddMaterial(std::unique_ptr<M_Material3D> material);
    // Appends a copy of a material that has an owner already.
    void AddMaterial(const M_Material3D& material);
    void RemoveMaterial(int i);  // faces of it (and the current one) get -1, later ones one less
    void SetCurMaterial(int i);
    int CurMaterial() const { return fCurMaterial; }
    // The first material's settings; the plain defaults when there is none.
    rgb_color DefaultColor() const;
    rgb_color DefaultEdgeColor() const;
    float DefaultEdgeWidth() const;
    void SetDefaultColor(const rgb_color& c);
    void SetDefaultEdgeColor(const rgb_color& c);
    void SetDefaultEdgeWidth(float w);
    bool Clockwise() const { return fClockwise; }
    void SetClockwise(bool clockwise) { fClockwise = clockwise; }

    // ---- Derived data ----
    // The edges of the faces of three corners or more, each point pair once,
    // sorted by lower point and, within it, latest inserted first.
    void RebuildEdgeList();
    int CountEdges() const { return static_cast<int>(fEdges.size()); }
    M_Edge3D* Edge(int i);
    // One smooth normal per point from the faces around it, and each face's
    // own unit normal; nothing when the mesh has normals and not force.
    void RebuildNormals(bool force);

    // ---- Files ----
    // Replaces the mesh with an OBJ file's (and its MTL libraries'); false, the
    // mesh untouched, when the file cannot be opened. Bad records are skipped.
    // A cancel set meanwhile stops the reading, leaving what was read so far.
    bool ImportOBJ(const char* path, const std::atomic<bool>* cancel = nullptr);
    // The same for an OFF file; its points are stored as (x, z, -y).
    bool ImportOFF(const char* path, const std::atomic<bool>* cancel = nullptr);

    std::vector<PF_Vector3> fPoints;
    std::vector<PF_Vector3> fNormals;
    std::vector<PF_Vector2> fTexturePoints;  // v grows downwards
    std::vector<std::unique_ptr<M_Material3D>> fMaterials;
    // Scripts hold faces by address: once any face was handed to them, code
    // that moves or frees the face array cuts them loose first. A mesh whose
    // faces Face never gave out (one a worker reads for a new layer) has none
    // to cut loose, and so never waits for the scripts' lock, which a script
    // that started that worker holds.
    static ZavoScriptMark sFaceMark;
    void ReleaseFacesFromScripts() const;
    std::vector<M_Face3D> fFaces;
    std::vector<M_Edge3D> fEdges;
    int fCurMaterial = -1;
    bool fClockwise = false;

private:
    using CellKey = uint64_t;
    static bool CellOf(const PF_Vector3& p, int64_t* cell);
    // The cells, low to high on each axis, that may hold points near p; false
    // when p lies in none.
    static bool NearCells(const PF_Vector3& p, int64_t* low, int64_t* high);
    template <typename Visit>
    void ForEachNearCell(const PF_Vector3& p, Visit visit) const;
    static CellKey KeyOf(int64_t x, int64_t y, int64_t z);
    void IndexNewPoints();
    void ForgetIndex();
    void AppendFace(int count, const int* corners, bool withTexture);
    // Calls visit(lower point, higher point, face) for every side of every
    // face of three or four corners, in face order.
    template <typename Visit>
    void ForEachSide(Visit visit) const;
    // Point indices of the sides as dense keys 0 .. count - 1 in the same order.
    struct EdgeKeys {
        int count = 0;
        int base = 0;             // key = index - base, unless
        std::vector<int> ranked;  // the indices used, sorted: key = rank
        int Of(int index) const;
        int Value(int key) const;
    };
    EdgeKeys DenseEdgeKeys() const;

    std::unordered_map<CellKey, std::vector<int>> fCells;  // point indices by grid cell
    size_t fIndexed = 0;  // points [0, fIndexed) are in fCells
    bool fFacesGivenOut = false;  // Face has handed out a face of this mesh
};
