#pragma once

#include "zavoscripthost.h"  // the mark, held by value
#include "animval.h"
#include "pf_curvepath.h"
#include "pf_string.h"
#include "pf_vector2.h"

#include <memory>
#include <mutex>
#include <vector>

class M_Mesh;
class M_Point;
class PF_IoStream;
class ZavoDocReader;
class ZavoLayer;
class ZavoDocWriter;
struct PF_CurveSpacing;

// One curve of a vector mesh: an ordered list of point indices of the owning
// mesh joined by cubic Bezier segments. The control points are not stored; they
// follow from the point positions and the per-point smoothness, handle weights
// and handle angle offsets (see GetControlPoints). Created, owned and deleted by
// its mesh. The drawing context lays profiles along it as a curve path.
class M_Curve final : public PF_CurvePath {
public:
    M_Curve();  // room for 16 points
    ~M_Curve() override;
    M_Curve(const M_Curve&) = delete;
    M_Curve& operator=(const M_Curve&) = delete;

    // A copy for `mesh` without arc-length tables; owned by the caller.
    M_Curve* CopyFor(M_Mesh* mesh) const;

    void SetCurFrame(int frame, bool reuse, handleMuted muted);

    // ---- Points --------------------------------------------------------------
    int CountPoints() const { return fNumPoints; }
    int CountSegments() const { return fNumPoints + (fClosed ? 1 : 0) - 1; }
    // Any index, wrapped into the curve (-1 is the last point).
    M_Point* Point(int i) const;
    int PointID(const M_Point* point) const;  // position in the curve, -1 when absent
    // The mesh point index at position i, wrapped as Point does; -1 on an empty curve.
    int PointIndexAt(int i) const;
    void ExpandPointList(int extra);
    void AddPoint(M_Point* point, int index, int frame);
    // AddPoint with the mesh indices of the point and of this curve known, as
    // the mesh's edits know them (AddPoint searches the mesh for both).
    void AddPointAt(M_Point* point, int index, int frame, int pointID, int curveID);
    void DeletePoint(int index, bool keepShape);

    // ---- Per-point channels ----------------------------------------------------
    AnimVal* Curvature(int i) const;
    float GetCurvature(int i, int frame) const;
    void SetCurvature(int i, float value, int frame);
    void DeleteCurvatureKey(int i, int frame);
    float GetWeight(int i, int frame, bool incoming = false) const;
    void SetWeight(int i, float value, int frame, bool incoming = false);
    float GetOffset(int i, int frame, bool incoming = false) const;
    void SetOffset(int i, float value, int frame, bool incoming = false);
    bool IsSegmentOn(int i) const;
    void SetSegmentOn(int i, bool on);

    // ---- Selection -------------------------------------------------------------
    bool IsSegmentSelected(int i) const;
    bool IsPointOnSegment(int pointID, int i) const;
    bool IsSelected() const;
    bool IsPartiallySelected() const;
    void SelectCurvePoints();
    void DeselectCurvePoints();

    // ---- Geometry ----------------------------------------------------------------
    // The four control points of segment i (0 <= i < CountPoints(), not checked).
    void GetControlPoints(int i, PF_Vector2* out, bool curved, bool handles) const;
    void GetControlPointsUntransformed(int i, PF_Vector2* out, int frame, bool curved, bool unused = false) const;
    // The ends of segment i and how far from them its handles can lie where
    // GetControlPoints(i, out, true, true) places them, found without working
    // out their tangents: the ends' box widened by this holds the segment.
    float HandleReach(int i, PF_Vector2* start, PF_Vector2* end) const;
    PF_Vector2 GetControlHandle(int i, int frame, bool incoming) const;
    void SetControlHandle(int i, PF_Vector2 position, int frame, bool incoming, bool keepAligned);
    void ResetControlHandles(int i, int frame);
    void CorrectControlHandleAngles(int i, int frame, bool allKeys);
    bool AreHandlesSharp(int i) const;
    void AimControlHandleAtNeighbor(int i, int frame, bool incoming);
    PF_Vector2 PointOnSegment(int i, float t, bool curved) const;
    PF_Vector2 ClosestPointOnSegment(int i, PF_Vector2 position, float step, bool curved) const;

    // ---- Simplification: removal marks in M_Point::fPrevSelected -----------------
    // Works on the current positions fPos. A range outside the curve does nothing.
    // Marks the interior points of first..last lying within `tolerance` of the
    // chord between the points that must stay; sharp points are never marked. A
    // negative first or last clears the marks of the whole curve and takes all of it.
    void DouglasPeucker(float tolerance, int first, int last);
    // Fits the run first..last (first < last) with cubic segments, splitting at
    // the worst point until every point's squared distance to its segment is
    // below `error`. Marks the interior points of each fitted segment and writes
    // the segment's handles into `handles`: two entries per curve point, 2i its
    // incoming and 2i + 1 its outgoing handle position. tHat1 is the unit tangent
    // leaving the first point into the run, tHat2 the one leaving the last point
    // back into it.
    void FitCubic(int first, int last, PF_Vector2 tHat1, PF_Vector2 tHat2, float error, PF_Vector2* handles);
    // The least-squares cubic through first..last for the end tangents and one
    // parameter per point (u[0] for `first`); writes its four control points.
    void GenerateBezier(int first, int last, const float* u, PF_Vector2 tHat1, PF_Vector2 tHat2,
                        PF_Vector2* bezier) const;
    // One Newton step towards the parameter of the point of `bezier` (four
    // control points) nearest to `point`, starting from u; not clamped to 0..1.
    static float NewtonRaphsonRootFind(const PF_Vector2* bezier, PF_Vector2 point, float u);

    // ---- Lengths (cached; InvalidateLength marks the cache stale) ----------------
    // Renders on several threads read one curve (a followed curve, a profile):
    // the caches are filled and read under the curve's own lock.
    float CurveLength();
    float SegmentLength(int s);
    PF_Vector2 GetPercentLocation(float fraction, bool curved);
    PF_Vector2 GetPercentTangent(float fraction, bool curved);
    void GetSegmentRange(int s, float* start, float* end);
    void InvalidateLength();

    // ---- As a curve path (the profile strokes read it so) ----------------------
    int PathPointCount() const override { return fNumPoints; }
    PF_Vector2 PathStart() const override;
    PF_Vector2 PathEnd() const override;
    float PathLength() override { return CurveLength(); }
    PF_Vector2 PathLocation(float fraction) override { return GetPercentLocation(fraction, false); }
    PF_Vector2 PathTangent(float fraction) override { return GetPercentTangent(fraction, false); }

    // The legacy text record; point indices read get `pointOffset` added.
    // Counts are checked against the data: false on an impossible count.
    [[nodiscard]] bool Load(PF_IoStream* stream, int pointOffset);
    // The JSON curve object. The points read are those of its "points" array,
    // whatever its stored count says.
    void Load(const ZavoDocReader& reader, int pointOffset);
    void Save(ZavoDocWriter& writer);

    bool fClosed = false;
    // Per-point channels. Slots at and beyond fNumPoints are spares: their
    // channels are made when a point first uses the slot (null until then), and
    // the channels of removed points are kept there for reuse.
    std::vector<std::unique_ptr<AnimVal>> fCurvature;  // fPointCapacity entries
    std::vector<std::unique_ptr<AnimVal>> fWeights;    // 2 per point: in, out
    std::vector<std::unique_ptr<AnimVal>> fOffsets;    // 2 per point: in, out (radians)
    AnimVal fStartPercent;
    AnimVal fEndPercent;
    int fProfileRepeat = 16;
    M_Mesh* fMesh = nullptr;  // not owned
    float fCurveLength = -1.0f;  // below 0: stale
    int fNumPoints = 0;
    int fPointCapacity = 0;
    std::vector<int> fPointIDs;
    std::vector<bool> fSegmentOn;
    std::vector<float> fSegmentLengths;
    std::vector<PF_CurveSpacing*> fSegmentSpacing;  // owned; null until made
    // The length before each segment, summed in segment order from
    // fSegmentLengths; empty until a segment's range is asked for after the
    // lengths were last measured.
    std::vector<float> fSegmentStarts;
    ZavoScriptMark fScriptMark;  // set once scripts were handed the object

    // The width profile: a curve of this mesh (no layer named) or of another
    // layer, by its index there; -1 for none. The mesh keeps an index of the
    // curves carrying a link, so a curve's removal renumbers only those.
    int ProfileLayerID() const { return fProfileLayerID; }
    void SetProfileLayerID(int layer) { fProfileLayerID = layer; }
    const PF_String& ProfileLayerUUID() const { return fProfileLayerUUID; }
    void SetProfileLayerUUID(const PF_String& uuid) { fProfileLayerUUID = uuid; }
    int ProfileCurveID() const { return fProfileCurveID; }
    void SetProfileCurveID(int curve);
    // Makes `profile`, a curve of `layer`, the width profile; a null layer or
    // profile clears the link.
    void SetProfileCurve(const ZavoLayer* layer, const M_Curve* profile);
    bool ProfileInSameMesh() const { return fProfileLayerID == -1 && fProfileLayerUUID.Length() == 0; }

private:
    void NoteProfileLink();  // tells the mesh whether this curve carries a link

    int fProfileLayerID = -1;
    int fProfileCurveID = -1;
    PF_String fProfileLayerUUID;

    void ResizeSlots(int capacity);  // new slots are spares without channels
    void ResetSlot(int slot, float smoothness, float weight, float offset);
    void SwapSlots(int a, int b);
    void ClearSlotChannels(int slot);
    int WrapIndex(int i) const;
    bool InRange(int i, const char* message) const;
    PF_Vector2 PointPos(int k) const;
    PF_Vector2 PointAnimPos(int k, int frame) const;
    float Smooth(int k) const { return fCurvature[k]->value; }
    float WeightIn(int k) const { return fWeights[2 * k]->value; }
    float WeightOut(int k) const { return fWeights[2 * k + 1]->value; }
    float OffsetIn(int k) const { return fOffsets[2 * k]->value; }
    float OffsetOut(int k) const { return fOffsets[2 * k + 1]->value; }
    void ComputeControlPoints(int i, PF_Vector2* out, const PF_Vector2* pos, bool curved, bool handles,
                              bool untransformed) const;
    void CorrectAngleAt(AnimVal* channel, int frame);
    void FreeSpacing(int s);
    // The length caches' work, with fLengthLock held.
    float SegmentLengthLocked(int s);
    void EnsureTotalLength();
    PF_CurveSpacing* SpacingLocked(int s, const PF_Vector2* controls);

    // Guards the caches (fCurveLength, fSegmentLengths, fSegmentSpacing, fSegmentStarts) while
    // readers fill them; edits that change the points run alone and need not take it.
    mutable std::mutex fLengthLock;
};
