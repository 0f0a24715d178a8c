#pragma once

#include "zavoscripthost.h"  // the mark, held by value
#include "animval.h"
#include "animvec2.h"
#include "m_style.h"  // the own style, held by value
#include "pf_matrix.h"
#include "pf_string.h"
#include "pf_vector2.h"

#include <cstdint>
#include <vector>

class M_Mesh;
class M_Point;
class PF_IoStream;
class ZavoDoc;
class ZavoDocReader;
class ZavoDocWriter;

// One filled and/or outlined region of a vector mesh. It owns no geometry: its
// outline is a list of edges, each naming one segment of one curve of the mesh
// by curve index and segment index. Created, owned and deleted by its mesh.
class M_Shape {
public:
    explicit M_Shape(int frame);  // the effect channels hold one key, at `frame`
    M_Shape(const M_Shape&) = delete;
    // Clears the settings' template for new shapes when it is this shape.
    ~M_Shape();
    M_Shape& operator=(const M_Shape&) = delete;

    // A copy for `mesh`, as the mesh copy makes it; owned by the caller.
    M_Shape* CopyFor(M_Mesh* mesh) const;

    // ---- Edges ---------------------------------------------------------------
    int CountEdges() const { return fNumEdges; }
    void GetEdge(int i, int& curve, int& segment) const;
    void AddEdge(int curve, int segment);
    bool ContainsEdge(int curve, int segment) const;
    // How many times ContainsEdge has searched in this process, for tests of
    // how render and edit work grows.
    static long EdgeSearches();
    void DeleteEdge(int i);
    // Deletes every edge on the curve, sorting the rest once; false when none was.
    bool DeleteEdgesOfCurve(int curve);
    void ExpandEdgeList(int extra);
    // Orders the edges into connected outline loops.
    void SortEdges();

    // ---- Points of the shape -----------------------------------------------------
    int GetNumPoints();  // distinct mesh points of the edges, cached
    int GetPoint(int i) const;
    bool ContainsPoint(int pointID) const;
    bool HasPointColors();
    bool AllPointsSelected() const;
    bool HasVariableWidths();

    const char* Name() const { return fName.Buffer(); }
    void SetName(const char* text);  // double quotes are dropped
    int ShapeID() const { return fShapeID; }

    // Bounds of the outline as currently shaped, or from the untransformed
    // positions at a frame. A shape without edges answers (1e6, 1e6), (-1e6, -1e6).
    void ShapeBounds(PF_Vector2* min, PF_Vector2* max) const;
    void ShapeBounds(PF_Vector2* min, PF_Vector2* max, int frame) const;
    PF_Vector2 ShapeCenter() const;

    // Handles of the effect transform: its centre, and the scale-and-rotation handle.
    PF_Vector2 EffectHandle1() const;
    PF_Vector2 EffectHandle2() const;

    void SetCurFrame(int frame, bool reuse, handleMuted muted);

    // ---- Warping -----------------------------------------------------------------------
    // The four corners of a four-edge shape in walking order (entries stay
    // untouched for other shapes, null where no corner is found). A shape on one
    // curve takes them from the point cache, which GetNumPoints builds.
    void GetCornersForQuadWarp(M_Point** corners) const;
    // The projective map from the rest quad (positions at frame 0) to the current quad.
    void UpdateMeshWarpMatrix();

    // ---- Editing hooks of the mesh ---------------------------------------------------
    void InsertPoint(int curve, int where);  // before the curve gains the point
    void DeletePoint(int curve, int where);  // before the curve loses the point
    void CleanupStrays();
    void SaveEdgesAsPointList();

    // ---- Styles and stored forms ---------------------------------------------------------
    // Takes the source's own style (through a snapshot, leaving groups out on
    // request), its 3D thickness and its inherited styles.
    void CopyStyleProperties(M_Shape* from, bool omitFill, bool omitLine, const char* path, ZavoDoc* doc);
    // The same for scripts, which may hand in a shape of another document:
    // only styles of this shape's own document are pointed at.
    void TakeStyleProperties(M_Shape* from, bool omitFill, bool omitLine);
    // Drops the links to styles of documents other than this shape's (the
    // new-shape templates keep theirs: they follow the document at hand).
    void UnlinkStylesOfOtherDocuments();
    // Drops the links to the style, and their keys, as its removal asks.
    void ForgetInheritedStyle(const M_Style* style);
    bool ArePropertiesEqual(const M_Shape* other) const;
    void RemoveStyles();
    void MakePlain();  // no inherited styles, brush or effects
    bool HasPositionDependentStyles() const;
    // The shape's colour at a position: its base colour (fill or line, from the
    // own or the inherited styles) blended with the colours of its coloured points.
    rgb_color ColorAtPoint(PF_Vector2 where) { return ColorAtPoint(where, fHasFill); }
    // The same with the base colour taken from the fill when `filled`, else
    // from the line: a render that leaves fills out colours by the outline.
    rgb_color ColorAtPoint(PF_Vector2 where, bool filled);
    // The JSON shape object; curve indices read get `curveOffset` added. The
    // mesh must be set before a read: dead-end marks come from its points.
    void Load(const ZavoDocReader& reader, int curveOffset, const char* path, ZavoDoc* doc);
    void Save(ZavoDocWriter& writer, const char* path);
    // The legacy text record; false on the first value that cannot be read.
    [[nodiscard]] bool Load(PF_IoStream* stream, int curveOffset, const char* path, ZavoDoc* doc);

    // Scripts' assignments of the inherited style pointers: a style of the
    // shape's own document or null is taken; another shape's own style, which
    // dies with its shape, and a style of another document or of none, which
    // die without this shape, are refused with the reason.
    const char* InheritStyle(M_Style* style);
    const char* InheritStyle2(M_Style* style);

    bool fSelected = false;
    bool fHidden = false;
    PF_String fName;
    bool fHasFill = true;
    bool fHasOutline = false;
    bool fFillAllowed = true;
    AnimVal fEffectScale;
    AnimVal fEffectRotation;
    AnimVec2 fEffectOffset;
    AnimVal f3DThickness;
    M_Style fMyStyle;
    PF_String fInheritedStyleName;  // UUID (or, from legacy documents, name) of a document style
    M_Style* fInheritedStyle = nullptr;  // not owned: the document's
    PF_String fInheritedStyleName2;
    M_Style* fInheritedStyle2 = nullptr;  // not owned: the document's
    M_Mesh* fMesh = nullptr;  // not owned
    int fShapeID = -1;
    int fNumEdges = 0;
    int fEdgeCapacity = 8;
    std::vector<int> fEdgeCurveIDs;   // fEdgeCapacity entries
    std::vector<int> fEdgeSegments;   // fEdgeCapacity entries
    std::vector<uint8_t> fEdgeFlags;  // bit 0: the edge touches a dead end
    bool fSingleCurve = false;
    bool fEdgesNeedSort = false;
    int fNumPoints = -1;  // -1 (or 0): the point cache is invalid
    std::vector<int> fPointIDs;
    int fNumSavedEdgePoints = -1;
    std::vector<int> fSavedEdgePoints;
    bool fWarpCornerShared = false;
    bool fWarpMatrixValid = false;
    PF_Matrix fWarpMatrix;
    ZavoScriptMark fScriptMark;  // set once scripts were handed the object

private:
    void InvalidatePoints();
    void RemoveEdgeAt(int i);
    void SwapEdges(int a, int b);
    void FinishEdgeSort();
    void SampleBounds(const PF_Vector2* c, PF_Vector2* min, PF_Vector2* max) const;
    void ControlPointBox(PF_Vector2* min, PF_Vector2* max) const;
    bool EdgeEnds(int e, int* start, int* end) const;
    bool EdgeTouchesDeadEnd(int curve, int segment) const;
    void ReadEdges(const ZavoDocReader& reader, int curveOffset);
    PF_ColorVector BaseColor(bool filled) const;
    bool MayInherit(const M_Style* style) const;
    const char* TakeInherited(M_Style*& slot, M_Style* style) const;
};
