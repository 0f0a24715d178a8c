#pragma once

#include "animstring.h"
#include "pf_vector2.h"

#include <map>
#include <unordered_set>
#include <vector>

class M_Curve;
class M_Point;
class M_PointGroup;
class M_Shape;
class PF_IoStream;
class ZavoDoc;
class ZavoDocReader;
class ZavoDocWriter;

// Tangent rules of a mesh's curves.
enum {
    CURVE_INTERP_LEGACY = 0,
    CURVE_INTERP_V7 = 1,
};

// The vector data of one vector layer: it owns its points, curves, shapes and
// point groups, which refer to each other by index into these arrays. Every
// object in the arrays points back to this mesh.
class M_Mesh {
public:
    M_Mesh();
    ~M_Mesh();
    M_Mesh(const M_Mesh&) = delete;
    M_Mesh& operator=(const M_Mesh&) = delete;

    // Deletes every point, curve, shape and group; capacities and settings stay.
    void Empty();
    // Deep copy of `src` into this new or emptied mesh (never `src` itself).
    void Copy(const M_Mesh& src);
    // Deep copy of the points, curves, shapes and groups of `src` after this
    // mesh's own, their references renumbered; this mesh's settings stay.
    void AppendCopyOf(const M_Mesh& src);

    // Appends an object the caller made with `new`; the mesh owns it from now on.
    // Nothing else changes: callers keep the cross references consistent (the
    // next repair scans the whole mesh, see ForgetEditTracking).
    void TakePoint(M_Point* point);
    void TakeCurve(M_Curve* curve);
    void TakeShape(M_Shape* shape);  // gives it the next shape id when it has none

    // Reads a legacy text mesh block, appending to the mesh; false with the
    // stream's error text on damaged data.
    [[nodiscard]] bool Load(PF_IoStream* stream, bool skipCleanup, const char* documentPath, ZavoDoc* document);

    // The JSON "Mesh" object. Load appends what it reads (renumbering the
    // references it reads past what the mesh held) and throws the reader's
    // exceptions on damaged data. Save leaves out, in a document file, shapes
    // that have neither fill nor outline; the open mesh keeps them.
    void Load(const ZavoDocReader& reader, bool skipCleanup, const char* documentPath, ZavoDoc* document);
    void Save(ZavoDocWriter& writer, const char* documentPath);

    int CountPoints() const { return fNumPoints; }
    int CountCurves() const { return fNumCurves; }
    int CountShapes() const { return fNumShapes; }
    int CountGroups() const { return fNumGroups; }
    // What a walk over the whole mesh visits: its points and curves, and its
    // shapes and groups with what they hold.
    long long CountElements() const
    {
        return static_cast<long long>(fNumPoints) + fNumCurves + CountShapesAndGroupsHeld();
    }
    // What the repair after every edit looks over, however little the edit
    // touched: each shape with its edges and each group with its point ids.
    long long CountShapesAndGroupsHeld() const;
    // Null and a console line for an index out of range.
    M_Point* Point(int i) const;
    M_Curve* Curve(int i) const;
    M_Shape* Shape(int i) const;
    M_PointGroup* Group(int i) const;
    int CountVisiblePoints() const;
    M_Point* VisiblePoint(int i) const;
    M_Shape* ShapeByName(const char* name) const;
    M_Shape* ShapeByID(int id) const;
    // Index of the object in its array by pointer search, -1 when absent.
    int PointID(const M_Point* point) const;
    int CurveID(const M_Curve* curve) const;
    int ShapeID(const M_Shape* shape) const;
    int GroupID(const M_PointGroup* group) const;

    int CurveInterpretation() const { return fCurveInterpretation; }
    void SetCurveInterpretation(int interpretation) { fCurveInterpretation = interpretation; }
    bool AnimatedShapeOrder() const { return fAnimatedShapeOrder; }
    bool ContinuousTriangulation() const { return fContinuousTriangulation; }

    // Point groups.
    void AddGroup(const char* name);  // of the selected points; replaces a namesake
    void SelectGroup(const char* name);
    void DeleteGroup(const char* name);

    // Rebuilds every point's curve list from the curves.
    void RelinkCurvesAndPoints();

    // ---- Editing ------------------------------------------------------------------
    // Every operation below leaves each point's curve list, each curve's point
    // list, the shape edges, the groups and the stacking order in agreement;
    // indices held by callers are stale afterwards. Out-of-range indices print a
    // console line and change nothing.

    // Growing the drawing (m_mesh_edit.cpp).
    void AddLonePoint(PF_Vector2& pos, int frame);
    // A new point at `pos` joined to point `connectTo` (-1: a new two-point
    // curve). `pos` receives the position of a connectTo point without curves.
    void AddPoint(PF_Vector2& pos, int connectTo, int frame);
    // A new point inserted into `segment` of `curve`; with keepShape the
    // segment keeps its drawn shape, with matchCorners a point between two
    // corners is a corner too.
    void AddPoint(PF_Vector2& pos, int curve, int segment, int frame, bool keepShape, bool matchCorners);
    M_Curve* AddCurve();  // an empty curve owned by the mesh
    void AppendPoint(PF_Vector2& pos, int frame);
    // Merges point `moving` into `target`, closing or joining curves when both
    // are curve ends; true when the mesh changed.
    bool WeldPoints(int moving, int target, int frame);
    // The segment running from a to b (or else from b to a); -1, -1 when none.
    void GetSegmentFromPointPair(int a, int b, int* curve, int* segment) const;
    // A two-point curve joining a and b, made when missing. The points' curve
    // lists are not updated: callers relink when done.
    int AddTriangleEdge(int a, int b, int frame);
    // The new curve of AddTriangleEdge alone, without the search: for callers
    // that know no such curve exists.
    int AddTwoPointCurve(int a, int b);
    void AddShape(M_Shape* shape);  // takes ownership
    void PrepMovePoints();
    void SelectNone();
    void SelectConnected();

    // Selection, lookups and moves of the selected points (m_mesh_select.cpp).
    // The last shape while it outlines a continuous triangulation; null otherwise.
    M_Shape* UserEdgeShape() const;
    void DeselectPoints();
    void SelectAll();
    void SelectInverse();
    // Deletes the selected points; the user edge shape's outline is bridged
    // around the outline points deleted.
    void DeleteSelectedPoints();
    // Keeps only the selected points and the segments between two of them, for
    // a copy of the selection; the point groups go.
    void TrimToSelection(int frame);
    // The nearest visible point to `pos`, -1 when none is nearer than 1000.
    int ClosestPoint(const PF_Vector2& pos, int skip, int last, bool endsOnly) const;
    PF_Vector2 SelectedCenter() const;
    void SelectedBounds(PF_Vector2* min, PF_Vector2* max) const;
    // Moves of the selected points from their fTempPos (see PrepMovePoints).
    // The vectors are copies: a script may pass a moved point's own position.
    void TranslatePoints(PF_Vector2 offset);
    void ScalePoints(float sx, float sy, PF_Vector2 centre, bool flipHandles);
    void RotatePoints(float angle, PF_Vector2 centre);
    void TransformPoints(PF_Vector2 offset, float sx, float sy, float angle, PF_Vector2 centre);
    // Handle positions kept across a move of the neighbouring points.
    void PrepFixedHandles();
    void PreserveHandlePositions();
    bool ArePointsAdjacent(int a, int b) const;
    void MakePointConsistentWithNeighbors(int id, int frame);
    int IsCurveValid(const M_Curve* curve) const { return CurveID(curve); }
    int IsShapeValid(const M_Shape* shape) const { return ShapeID(shape); }

    // Curve simplification (m_mesh_simplify.cpp).
    void SimplifyCurve(int curve, float angle);
    void AdvancedCurveSimplification(int curve, int frame, float reduceTolerance, float fitTolerance,
                                     float subdivideStep);

    // Taking it apart (m_mesh_delete.cpp).
    void DeleteEdge(int curve, int segment, int frame, bool keepHandles);
    void DeletePoint(int point, bool keepShape);
    void DeleteCurve(int curve);
    // DeleteCurve on each of the curves (ascending indices), renumbering the mesh once.
    void DeleteCurves(const std::vector<int>& curves);
    void DeleteShape(int shape);
    // The repair pass: merges repeated curve points, removes points without
    // curves, curves of fewer than two points, shapes without the edges they
    // need and groups naming missing points. Does nothing while
    // fCleanupEnabled is off.
    void CleanupStrays();
    // The repair after work done with cleanup off: the curve lists rebuilt,
    // the shapes that asked for it sorted, then CleanupStrays.
    void RepairDeferredCleanup();
    void EvaluateDeadEnds(bool unselectedAreDead);

    // ---- Edit tracking --------------------------------------------------------------
    // The editing operations above end with a repair that looks for strays only
    // where the edit worked: the curves it changed and the points it made or took
    // curves from, with the same results as CleanupStrays. That holds while the
    // mesh was clean and consistent before the edit. Objects handed over raw
    // (TakePoint, TakeCurve, AddTriangleEdge), a rebuild of the curve lists, a
    // read that skips its repairs and an edit while cleanup is off make the next
    // repair a full CleanupStrays pass; so must callers that change the fields
    // directly (ForgetEditTracking), unless they end with CleanupStrays themselves.
    void NoteTouchedCurve(int curve);
    void NoteTouchedPoint(int point);
    void ForgetEditTracking() { fEditsUntracked = true; }
    // Keeps the index of curves with a width-profile link up to date: called by
    // a curve of this mesh whenever its link may have changed.
    void NoteProfileLink(M_Curve* curve);
    bool EditsTracked() const { return !fEditsUntracked; }

    // Stacking order of the shapes (m_mesh_order.cpp).
    void SetAnimatedShapeOrder(bool on);
    void StoreShapeOrder();  // keys the present order when it is animated
    void SortShapes();       // applies the order text at the current frame
    void AddShapeToOrdering(int index);
    void CleanupShapeOrdering();
    void RaiseShape(int index, bool toTop);
    void LowerShape(int index, bool toBottom);
    void PlaceShapeAbove(int index, int target);
    void PlaceShapeBehind(int index, int target);
    void ExpandShapeList(int capacity);  // never below the shape count
    void IncrementShapeNames();
    std::vector<M_Shape*> fSortScratch;  // work array of SortShapes; owns nothing

    AnimString fShapeOrder;
    bool fCleanupEnabled = true;
    bool fLonePointPending = false;
    PF_Vector2 fLonePoint;
    int fCurveInterpretation;
    bool fAnimatedShapeOrder = false;
    int fNumPoints = 0;
    int fPointCapacity = 16;
    std::vector<M_Point*> fPoints;  // owned, fPointCapacity slots
    int fNumCurves = 0;
    int fCurveCapacity = 2;
    std::vector<M_Curve*> fCurves;  // owned
    int fNumShapes = 0;
    int fShapeCapacity = 2;
    int fNextShapeID = 0;
    std::vector<M_Shape*> fShapes;  // owned, in stored order
    int fNumGroups = 0;
    int fGroupCapacity = 2;
    std::vector<M_PointGroup*> fGroups;  // owned
    bool fContinuousTriangulation = false;

private:
    void RepairAfterEdit();  // the closing CleanupStrays of an edit
    // The trim of a long curve, a piece at a time (m_mesh_select.cpp).
    struct TrimPiece;
    void CutOffRest(int c, int frame, std::map<int, TrimPiece>& waiting);
    void TakeNextPiece(int c, int frame, std::map<int, TrimPiece>& waiting);
    int RepairFrame() const;
    void RemoveTouchedStrayPoints();
    bool DeleteShortTouchedCurves();
    void RepairShapesAndGroups();
    void FollowRemovedPoints(const std::vector<int>& removed);
    void RenumberCurveEntriesFrom(int curve);
    static void ForgetIndex(std::vector<int>& indices, int removed);
    void ForgetProfileLink(M_Curve* curve);
    void RenumberProfileLinks(int removed);
    // A batch deletion's steps: points and curves leave their curves and shapes
    // at once but keep their slots, so nothing renumbers until the one compaction.
    void DeleteShapesTurningAt(const M_Point& point);
    void DropCurveFromShapes(int c);
    void DetachPoint(int p, std::vector<int>& detachedCurves);
    void DetachCurve(int c, std::vector<int>& detachedCurves);
    void CompactDetached(const std::vector<int>& points, const std::vector<int>& curves);
    // Deleted now, or detached into fDeferredCurves while a batch of edits runs.
    void RemoveEmptiedCurve(int c);
    void CompactDeferred(const std::vector<int>& detachedCurves);

    std::vector<int> fTouchedCurves;  // curve indices an edit changed, kept renumbered
    std::vector<int> fTouchedPoints;  // point indices that may have lost their last curve
    bool fEditsUntracked = false;     // the next repair scans the whole mesh
    // While set, the edits' repairs leave strays and emptied curves in their
    // slots for one compaction at the end of the batch.
    std::vector<int>* fDeferredCurves = nullptr;
    // The first point the batch's earlier repairs left on a curve: the first
    // point an edit-by-edit repair would see, the strays before it removed.
    int fFirstKeptPoint = 0;
    std::unordered_set<M_Curve*> fProfileLinkedCurves;  // the curves whose ProfileCurveID is set

    bool LoadPoints(PF_IoStream* stream, int pointBase, int curveBase, int* added);
    bool LoadCurves(PF_IoStream* stream, int pointBase, int curveBase, int* added);
    bool LoadGroups(PF_IoStream* stream, int pointBase, int groupBase, int* added);
    bool LoadShapes(PF_IoStream* stream, int pointBase, int curveBase, int shapeBase, int* added,
                    const char* documentPath, ZavoDoc* document);
    void ReadJSONArrays(const ZavoDocReader& reader, int p0, int c0, int s0, int g0, const char* documentPath,
                        ZavoDoc* document);
    void DropMissingCurvePoints(int curveBase);
    void KeepNewShapeTemplate();
    bool CurvePointsExist(int curveBase, int curveCount, int pointCount) const;
    void MarkDeadEndsForShapes();
    void FinishLoad(bool skipCleanup, int shapeBase);
};
