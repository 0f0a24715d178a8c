#pragma once

#include "zavoscripthost.h"  // the mark, held by value
#include "animcolor.h"
#include "animval.h"
#include "animvec2.h"
#include "pf_vector2.h"

#include <vector>

class M_Curve;
class M_Mesh;
class PF_IoStream;
class ZavoDocReader;
class ZavoDocWriter;

// One point of a vector mesh: an animated position with width, bone binding,
// optional colour, editor flags and the list of (curve, position) pairs of the
// curves that pass through it. Created, owned and deleted by its mesh.
class M_Point {
public:
    explicit M_Point(int frame);  // each channel holds one key, at `frame`
    ~M_Point();
    M_Point(const M_Point&) = delete;
    M_Point& operator=(const M_Point&) = delete;

    // A copy for `mesh`, as the mesh copy makes it; owned by the caller.
    M_Point* CopyFor(M_Mesh* mesh) const;

    int CountCurves() const { return fNumCurves; }
    // The curve of entry i (wrapped into the list, -1 is the last), with this
    // point's position in it; null and a console line when the list is empty.
    M_Curve* Curve(int i, int* pointIndex) const;
    bool IsPointOnCurve(int curveID, int pointIndex = -1) const;

    void SetPos(PF_Vector2 pos, int frame);
    void SetCurvature(float value, int frame);
    void ResetControlHandles(int frame);
    void FlipControlHandles(int frame);

    // On exactly one open curve, as its first or last point.
    bool IsEndpoint() const;
    void GetEndpointEdge(int* curveID, int* edgeID) const;

    // Room for n more curve entries; the count stays.
    void ExpandCurveList(int n);
    void AppendCurve(int curveID, int pointIndex);
    void DeleteCurve(int i);
    void ClearCurveList() { fNumCurves = 0; }

    // The legacy text record; false on the first value that cannot be read.
    // Curve indices read get `curveOffset` added.
    [[nodiscard]] bool Load(PF_IoStream* stream, int curveOffset);
    // The JSON point object; "hidden" travels only in snapshots.
    void Load(const ZavoDocReader& reader, int curveOffset);
    void Save(ZavoDocWriter& writer);

    bool fSelected = false;
    bool fPrevSelected = false;  // also the removal mark of curve simplification
    bool fHidden = false;
    bool fDeadEnd = false;       // ends an open curve
    AnimVal fWidth;
    float fTempWidth = 0.0f;     // scratch of editing scripts; not stored
    AnimVec2 fAnimPos;
    // Right after the last members of the animated position, which a frame's
    // evaluation and binding read together with these.
    PF_Vector2 fPos;             // current, deformed position
    int fParent = -2;            // bone index; -2 never bound or reset
    PF_Vector2 fTempPos;         // position before an interactive move
    PF_Vector2 fPreDistortionPos;  // fPos before the distortion by another layer; not stored
    bool fColored = false;
    AnimColor fColor;
    AnimVal fColorStrength;
    M_Mesh* fMesh = nullptr;     // not owned
    int fNumCurves = 0;
    std::vector<int> fCurveIDs;           // at least fNumCurves entries
    std::vector<int> fCurvePointIndices;  // at least fNumCurves entries
    ZavoScriptMark fScriptMark;  // set once scripts were handed the object
};
