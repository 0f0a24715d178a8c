/*
 * Keeps a mesh point's animated channels and its curve memberships, held as two parallel arrays in
 * which entry k pairs a curve index with the point's position on that curve. The first fNumCurves
 * entries count; the arrays may be longer. The handle edits walk those entries, find the curve
 * through fMesh and change data stored on the curve, so without a mesh they do nothing. Load reads
 * a text record whose field order is fixed and whose contents depend on the stream version.
 */
#include "m_point.h"

#include "m_curve.h"
#include "m_mesh.h"
#include "pf_iostream.h"
#include "zavoconsole.h"
#include "zavoglobals.h"

#include <cstdint>

M_Point::~M_Point()
{
    fScriptMark.Release(this, sizeof(*this));
}

M_Point::M_Point(int frame)
{
    fWidth.SetValue(0, 0.0f);
    fWidth.SetValue(frame, 1.0f);
    fColorStrength.SetValue(0, 0.0f);
    fColorStrength.SetValue(frame, 1.0f);
    fAnimPos.SetCurFrame(frame, kMuteHonoured);
    fAnimPos.SetValue(frame, PF_Vector2());
    fColor.SetValue(0, PF_ColorVector{0.0f, 0.0f, 0.0f, 1.0f});
    fColor.SetValue(frame, ZavoGlobals::FillCol);
    // For another frame the keys set at 0 above have to go again, which leaves the key at `frame`.
    // For frame 0 the second SetValue already replaced the first, and deleting would remove the
    // wanted key.
    if (frame != 0) {
        fAnimPos.DeleteKey(0);
        fWidth.DeleteKey(0);
        fColor.DeleteKey(0);
        fColorStrength.DeleteKey(0);
    }
}

M_Point* M_Point::CopyFor(M_Mesh* mesh) const
{
    M_Point* copy = new M_Point(0);
    copy->fAnimPos = fAnimPos;
    copy->fWidth = fWidth;
    copy->fColor = fColor;
    copy->fColorStrength = fColorStrength;
    copy->fPos = fPos;
    copy->fTempPos = fPos;
    copy->fParent = fParent;
    copy->fSelected = fSelected;
    copy->fHidden = fHidden;
    copy->fDeadEnd = fDeadEnd;
    copy->fColored = fColored;
    copy->fNumCurves = fNumCurves;
    // Copies the valid entries and leaves behind spare room from ExpandCurveList or DeleteCurve.
    copy->fCurveIDs.assign(fCurveIDs.begin(), fCurveIDs.begin() + fNumCurves);
    copy->fCurvePointIndices.assign(fCurvePointIndices.begin(), fCurvePointIndices.begin() + fNumCurves);
    copy->fMesh = mesh;
    return copy;
}

M_Curve* M_Point::Curve(int i, int* pointIndex) const
{
    if (fNumCurves <= 0) {
        ZavoConsole::PrintError("M_Point:Curve - out of range");
        return nullptr;
    }
    // The index wraps both ways: with 3 entries, 3 gives 0, and -1 gives -1 % 3 = -1, then -1 + 3
    // = 2.
    int k = i % fNumCurves;
    if (k < 0)
        k += fNumCurves;
    if (pointIndex)
        *pointIndex = fCurvePointIndices[k];
    return fMesh ? fMesh->Curve(fCurveIDs[k]) : nullptr;
}

// A pointIndex of -1 accepts the curve at whatever position the point has on it.
bool M_Point::IsPointOnCurve(int curveID, int pointIndex) const
{
    for (int k = 0; k < fNumCurves; ++k) {
        if (fCurveIDs[k] == curveID && (pointIndex == -1 || fCurvePointIndices[k] == pointIndex))
            return true;
    }
    return false;
}

void M_Point::SetPos(PF_Vector2 pos, int frame)
{
    fAnimPos.SetValue(frame, pos);
    const AnimChannel* edited = fAnimPos.EditedChannel();
    // fPos mirrors the channel at its current frame, so a key set on another frame must not move
    // the point now.
    if (frame == edited->fCurFrame)
        fPos = pos;
}

void M_Point::SetCurvature(float value, int frame)
{
    for (int k = 0; k < fNumCurves; ++k) {
        M_Curve* curve = fMesh ? fMesh->Curve(fCurveIDs[k]) : nullptr;
        if (!curve)
            continue;
        const int j = fCurvePointIndices[k];
        if (j < 0 || j >= curve->fNumPoints)
            continue;
        // Curvature is stored per point but weights and offsets per side, so point 3 owns entries
        // 6 and 7 of both lists. The two sides are keyed at the same frame as the curvature.
        curve->fCurvature[j]->SetValue(frame, value);
        for (int side = 0; side < 2; ++side) {
            curve->fWeights[2 * j + side]->AddKey(frame);
            curve->fOffsets[2 * j + side]->AddKey(frame);
        }
    }
}

void M_Point::ResetControlHandles(int frame)
{
    for (int k = 0; k < fNumCurves; ++k) {
        if (M_Curve* curve = fMesh ? fMesh->Curve(fCurveIDs[k]) : nullptr)
            curve->ResetControlHandles(fCurvePointIndices[k], frame);
    }
}

void M_Point::FlipControlHandles(int frame)
{
    for (int k = 0; k < fNumCurves; ++k) {
        M_Curve* curve = fMesh ? fMesh->Curve(fCurveIDs[k]) : nullptr;
        const int j = fCurvePointIndices[k];
        if (!curve || j < 0 || j >= curve->fNumPoints)
            continue;
        for (int side = 0; side < 2; ++side) {
            // Negating both side offsets flips the handles at this frame; the curve corrects the
            // angles afterwards, once both sides have their new values.
            AnimVal* offset = curve->fOffsets[2 * j + side].get();
            offset->SetValue(frame, -offset->GetValue(frame));
        }
        curve->CorrectControlHandleAngles(j, frame, true);
    }
}

bool M_Point::IsEndpoint() const
{
    if (fNumCurves != 1 || !fMesh)
        return false;
    const M_Curve* curve = fMesh->Curve(fCurveIDs[0]);
    if (!curve || curve->fClosed)
        return false;
    const int j = fCurvePointIndices[0];
    return j == 0 || j == curve->fNumPoints - 1;
}

void M_Point::GetEndpointEdge(int* curveID, int* edgeID) const
{
    *curveID = -1;
    *edgeID = -1;
    if (!IsEndpoint())
        return;
    // The id the point keeps is the curve's place in the mesh: looking the
    // curve up again would walk the mesh's curves on every call.
    *curveID = fCurveIDs[0];
    // Edge k starts at point k, so the last point of a 5-point open curve, j = 4, lies on edge 3,
    // while the first point lies on edge 0.
    const int j = fCurvePointIndices[0];
    *edgeID = j == 0 ? 0 : j - 1;
}

void M_Point::ExpandCurveList(int n)
{
    if (n < 1)
        return;
    // The new size counts from fNumCurves, not from the old vector size, so stale entries left by
    // DeleteCurve are reused as room.
    fCurveIDs.resize(fNumCurves + n);
    fCurvePointIndices.resize(fNumCurves + n);
}

void M_Point::AppendCurve(int curveID, int pointIndex)
{
    ExpandCurveList(1);
    fCurveIDs[fNumCurves] = curveID;
    fCurvePointIndices[fNumCurves] = pointIndex;
    ++fNumCurves;
}

void M_Point::DeleteCurve(int i)
{
    if (i < 0 || i >= fNumCurves) {
        ZavoConsole::PrintError("M_Point:DeleteCurve - out of range");
        return;
    }
    // Later entries move down one place and keep their order; the vectors are not shortened, so
    // their size can exceed the count.
    for (int k = i; k + 1 < fNumCurves; ++k) {
        fCurveIDs[k] = fCurveIDs[k + 1];
        fCurvePointIndices[k] = fCurvePointIndices[k + 1];
    }
    --fNumCurves;
}

namespace {

// Every entry of a record takes at least two bytes of text (a digit and a
// separator), so a count above this cannot be backed by the data.
int MaxEntriesLeft(PF_IoStream* stream, int bytesPerEntry)
{
    const int left = stream->FileSize() - stream->FilePos();
    return left > 0 ? left / bytesPerEntry : 0;
}

}  // namespace

// Fields are read in stream order, and a failure returns at once with the values read so far
// already stored.
bool M_Point::Load(PF_IoStream* stream, int curveOffset)
{
    const int version = stream->fVersion;
    if (!fAnimPos.Load(stream, true, false))
        return false;
    fPos = fAnimPos.GetValue(0);
    // Up to version 12 the width is a single number and becomes the value at frame 0; later
    // records hold a whole channel.
    if (version <= 12) {
        float width = 1.0f;
        if (!stream->ReadFloat(&width))
            return false;
        fWidth.SetValue(0, width);
    } else if (!fWidth.Load(stream, true, false)) {
        return false;
    }
    if (!stream->ReadInt(&fParent) || !stream->ReadBool(&fSelected))
        return false;
    // The hidden flag is part of the record only when the stream is not a disk file; reading it
    // from one would shift the fields that follow.
    if (!stream->IsDiskFile() && !stream->ReadBool(&fHidden))
        return false;
    if (version >= 47) {
        if (!stream->ReadBool(&fColored) || !fColor.Load(stream, true, false) ||
            !fColorStrength.Load(stream, true, false))
            return false;
    }
    int count = 0;
    // An entry is two integers of at least two bytes each, hence 4: with 40 bytes left, a count of
    // 11 is refused before the loop starts.
    if (!stream->ReadInt(&count) || count < 0 || count > MaxEntriesLeft(stream, 4))
        return false;
    fNumCurves = 0;
    for (int k = 0; k < count; ++k) {
        int curve = 0;
        int where = 0;
        // Comparing with INT32_MAX - curveOffset keeps the addition below from overflowing, given
        // an offset of zero or more.
        if (!stream->ReadInt(&curve) || !stream->ReadInt(&where) || curve < 0 || where < 0 ||
            curve > INT32_MAX - curveOffset)
            return false;
        AppendCurve(curve + curveOffset, where);
    }
    return true;
}
