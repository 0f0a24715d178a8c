/*
 * Keeps a curve as an ordered list of references to mesh points, with animated curvature, handle
 * weights and handle offsets for each place. The per-point data lies in parallel arrays indexed by
 * slot: the first fNumPoints slots are in use, the rest up to fPointCapacity are spare. Inserting
 * and deleting swap whole slots, so a point's channels, segment flag and cached lengths travel
 * together. Positions and selection belong to the mesh's points and are reached through fPointIDs,
 * so most queries need fMesh; edits that change the point list also reset the cached curve length.
 */
#include "m_curve.h"

#include "m_mesh.h"
#include "m_point.h"
#include "meshlayer.h"
#include "pf_iostream.h"
#include "pf_math.h"
#include "zavoconsole.h"
#include "zavodoc.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <utility>

namespace {

constexpr int kInitialCapacity = 16;

// Makes a channel with a single key at frame 0 and leaves it standing on that frame.
std::unique_ptr<AnimVal> ChannelHolding(float value)
{
    auto channel = std::make_unique<AnimVal>();
    channel->SetValue(0, value);
    channel->SetCurFrame(0, kMuteHonoured);
    return channel;
}

// Sets the channel to `frame` and leaves one key there holding `value`.
void KeyOnlyAt(AnimVal* channel, int frame, float value)
{
    channel->SetCurFrame(frame, kMuteHonoured);
    channel->SetValue(frame, value);
    // At frame 0 the key just written is itself key 0, so deleting it would lose the value.
    if (frame != 0)
        channel->DeleteKey(0);
}

}  // namespace

M_Curve::M_Curve()
{
    fStartPercent.SetValue(0, -0.1f);
    fEndPercent.SetValue(0, 1.1f);
    ResizeSlots(kInitialCapacity);
}

// The spacing tables are raw pointers and must be freed by hand; the channels go with their
// unique_ptr.
M_Curve::~M_Curve()
{
    fScriptMark.Release(this, sizeof(*this));
    for (int s = 0; s < static_cast<int>(fSegmentSpacing.size()); ++s)
        FreeSpacing(s);
}

// Clears the pointer after freeing, so a second call on the same slot does nothing.
void M_Curve::FreeSpacing(int s)
{
    if (PF_CurveSpacing* table = fSegmentSpacing[s]) {
        delete[] table->fTValues;
        delete[] table->fLengths;
        delete table;
        fSegmentSpacing[s] = nullptr;
    }
}

// Grows or shrinks every parallel array together; weights and offsets have two entries per slot.
// Tables of dropped slots are freed first, because resize would only discard their pointers. New
// slots have null channels until ResetSlot or CopyFor fills them, and fNumPoints is left to the
// caller.
void M_Curve::ResizeSlots(int capacity)
{
    const int old = fPointCapacity;
    for (int s = capacity; s < old; ++s)
        FreeSpacing(s);
    fCurvature.resize(capacity);
    fWeights.resize(2 * capacity);
    fOffsets.resize(2 * capacity);
    fPointIDs.resize(capacity, -1);
    fSegmentOn.resize(capacity, true);
    fSegmentLengths.resize(capacity, 0.0f);
    fSegmentSpacing.resize(capacity, nullptr);
    fPointCapacity = capacity;
}

void M_Curve::ResetSlot(int slot, float smoothness, float weight, float offset)
{
    fCurvature[slot] = ChannelHolding(smoothness);
    for (int side = 0; side < 2; ++side) {
        fWeights[2 * slot + side] = ChannelHolding(weight);
        fOffsets[2 * slot + side] = ChannelHolding(offset);
    }
    fPointIDs[slot] = -1;
    fSegmentOn[slot] = true;
    fSegmentLengths[slot] = 0.0f;
    FreeSpacing(slot);
}

// Exchanges ownership without creating or freeing anything, so a channel object keeps its address
// while its point changes place.
void M_Curve::SwapSlots(int a, int b)
{
    std::swap(fCurvature[a], fCurvature[b]);
    for (int side = 0; side < 2; ++side) {
        std::swap(fWeights[2 * a + side], fWeights[2 * b + side]);
        std::swap(fOffsets[2 * a + side], fOffsets[2 * b + side]);
    }
    std::swap(fPointIDs[a], fPointIDs[b]);
    const bool on = fSegmentOn[a];
    fSegmentOn[a] = fSegmentOn[b];
    fSegmentOn[b] = on;
    std::swap(fSegmentLengths[a], fSegmentLengths[b]);
    std::swap(fSegmentSpacing[a], fSegmentSpacing[b]);
}

// A slot's five channels are created together, so testing the curvature alone tells whether the
// slot was ever filled.
void M_Curve::ClearSlotChannels(int slot)
{
    if (!fCurvature[slot])
        return;
    fCurvature[slot]->Clear(0);
    for (int side = 0; side < 2; ++side) {
        fWeights[2 * slot + side]->Clear(0);
        fOffsets[2 * slot + side]->Clear(0);
    }
}

// The caller owns the result. Channels are deep copies, made only for slots in use, and the cached
// lengths come along, but the spacing tables stay null because two curves must not free the same
// table.
M_Curve* M_Curve::CopyFor(M_Mesh* mesh) const
{
    M_Curve* copy = new M_Curve();
    const std::lock_guard<std::mutex> hold(fLengthLock);  // a render may be filling the caches
    copy->fClosed = fClosed;
    copy->fStartPercent = fStartPercent;
    copy->fEndPercent = fEndPercent;
    copy->fProfileRepeat = fProfileRepeat;
    copy->fCurveLength = fCurveLength;
    copy->ResizeSlots(fPointCapacity);
    copy->fNumPoints = fNumPoints;
    for (int k = 0; k < fNumPoints; ++k) {
        copy->fPointIDs[k] = fPointIDs[k];
        copy->fSegmentOn[k] = fSegmentOn[k];
        copy->fSegmentLengths[k] = fSegmentLengths[k];
        copy->fCurvature[k] = std::make_unique<AnimVal>(*fCurvature[k]);
        for (int side = 0; side < 2; ++side) {
            copy->fWeights[2 * k + side] = std::make_unique<AnimVal>(*fWeights[2 * k + side]);
            copy->fOffsets[2 * k + side] = std::make_unique<AnimVal>(*fOffsets[2 * k + side]);
        }
    }
    copy->fProfileLayerID = fProfileLayerID;
    copy->fProfileCurveID = fProfileCurveID;
    copy->fProfileLayerUUID = fProfileLayerUUID;
    // Must be set before NoteProfileLink, which does nothing without a mesh.
    copy->fMesh = mesh;
    copy->NoteProfileLink();
    return copy;
}

void M_Curve::SetProfileCurveID(int curve)
{
    fProfileCurveID = curve;
    NoteProfileLink();
}

// A null layer or profile removes the link. For a vector layer the profile is an index in that
// layer's mesh, with the layer kept by ID and UUID; for another kind of layer it is an index in
// this curve's own mesh. The layer fields are set before SetProfileCurveID, so the mesh is told of
// the link once it is complete.
void M_Curve::SetProfileCurve(const ZavoLayer* layer, const M_Curve* profile)
{
    if (!layer || !profile) {
        fProfileLayerID = -1;
        fProfileLayerUUID = PF_String();
        SetProfileCurveID(-1);
        return;
    }
    if (layer->LayerType() == LT_VECTOR) {
        const ZavoDoc* doc = layer->Doc();
        fProfileLayerID = doc ? doc->LayerAbsoluteID(layer) : -1;
        fProfileLayerUUID = PF_String(layer->UUID());
        auto* vector = const_cast<MeshLayer*>(static_cast<const MeshLayer*>(layer));
        SetProfileCurveID(vector->Mesh()->CurveID(profile));
        return;
    }
    fProfileLayerID = -1;
    fProfileLayerUUID = PF_String();
    SetProfileCurveID(fMesh ? fMesh->CurveID(profile) : -1);
}

void M_Curve::NoteProfileLink()
{
    if (fMesh)
        fMesh->NoteProfileLink(this);
}

void M_Curve::SetCurFrame(int frame, bool reuse, handleMuted muted)
{
    fStartPercent.SetCurFrame(frame, muted);
    fEndPercent.SetCurFrame(frame, muted);
    // Stops at fNumPoints because spare slots may have null channels.
    for (int k = 0; k < fNumPoints; ++k) {
        fCurvature[k]->SetCurFrame(frame, reuse, muted);
        for (int side = 0; side < 2; ++side) {
            fWeights[2 * k + side]->SetCurFrame(frame, reuse, muted);
            fOffsets[2 * k + side]->SetCurFrame(frame, reuse, muted);
        }
    }
}

// ---- Points -------------------------------------------------------------------

int M_Curve::WrapIndex(int i) const
{
    // The remainder keeps the sign of `i`: with 5 points, 7 gives 2, while -1 gives -1 and is
    // raised to 4. Callers make sure that there is at least one point, since a remainder by zero
    // is undefined.
    int k = i % fNumPoints;
    return k < 0 ? k + fNumPoints : k;
}

bool M_Curve::InRange(int i, const char* message) const
{
    if (i >= 0 && i < fNumPoints)
        return true;
    ZavoConsole::PrintError(message);
    return false;
}

int M_Curve::PointIndexAt(int i) const
{
    return fNumPoints > 0 ? fPointIDs[WrapIndex(i)] : -1;
}

M_Point* M_Curve::Point(int i) const
{
    if (fNumPoints <= 0) {
        ZavoConsole::PrintError("M_Curve:Point - out of range");
        return nullptr;
    }
    return fMesh ? fMesh->Point(fPointIDs[WrapIndex(i)]) : nullptr;
}

// Translates a mesh point into its position on this curve, the first one if it occurs more than
// once.
int M_Curve::PointID(const M_Point* point) const
{
    if (!point) {
        ZavoConsole::PrintError("M_Curve:GetPointID - NULL pointer");
        return -1;
    }
    const int meshIndex = fMesh ? fMesh->PointID(point) : -1;
    for (int k = 0; k < fNumPoints; ++k) {
        if (fPointIDs[k] == meshIndex)
            return k;
    }
    return -1;
}

// Here `k` is a plain slot index that is neither wrapped nor checked; only the mesh index found in
// it is, with a default vector as the answer when it does not fit.
PF_Vector2 M_Curve::PointPos(int k) const
{
    const int id = fPointIDs[k];
    if (!fMesh || id < 0 || id >= fMesh->fNumPoints)
        return PF_Vector2();
    return fMesh->fPoints[id]->fPos;
}

PF_Vector2 M_Curve::PointAnimPos(int k, int frame) const
{
    const int id = fPointIDs[k];
    if (!fMesh || id < 0 || id >= fMesh->fNumPoints)
        return PF_Vector2();
    AnimVec2& channel = fMesh->fPoints[id]->fAnimPos;
    // A channel already standing at `frame` gives its current value without being evaluated again.
    if (channel.EditedChannel()->fCurFrame == frame)
        return channel.value;
    return channel.GetValue(frame);
}

void M_Curve::ExpandPointList(int extra)
{
    if (extra >= 1)
        ResizeSlots(fPointCapacity + extra);
}

// Looks up the mesh indices of the point and of this curve, then leaves the insertion to
// AddPointAt, which a caller that already knows them can use directly. An index equal to
// fNumPoints appends.
void M_Curve::AddPoint(M_Point* point, int index, int frame)
{
    if (index < 0 || index > fNumPoints) {
        ZavoConsole::PrintError("M_Curve:AddPoint - out of range");
        return;
    }
    AddPointAt(point, index, frame, fMesh ? fMesh->PointID(point) : -1, fMesh ? fMesh->CurveID(this) : -1);
}

void M_Curve::AddPointAt(M_Point* point, int index, int frame, int pointID, int curveID)
{
    if (index < 0 || index > fNumPoints) {
        ZavoConsole::PrintError("M_Curve:AddPoint - out of range");
        return;
    }
    // Doubles the capacity when full, for example from 16 to 32; an empty array grows to 1.
    if (fNumPoints >= fPointCapacity)
        ExpandPointList(std::max(fNumPoints, 1));
    // Later points move up one place: their back references follow.
    for (int k = fNumPoints - 1; k >= index; --k) {
        M_Point* moved = fMesh ? fMesh->Point(fPointIDs[k]) : nullptr;
        if (!moved)
            continue;
        for (int e = 0; e < moved->fNumCurves; ++e) {
            // Matching the position as well as the curve picks the right reference when a point
            // occurs on the curve more than once.
            if (moved->fCurveIDs[e] == curveID && moved->fCurvePointIndices[e] == k) {
                ++moved->fCurvePointIndices[e];
                break;
            }
        }
    }
    // Carries the spare slot after the last point down to `index`. Inserting at 1 among 3 points
    // swaps 3 with 2, then 2 with 1, which leaves the old points in slots 0, 2 and 3.
    for (int k = fNumPoints; k > index; --k) {
        SwapSlots(k, k - 1);
        ClearSlotChannels(k - 1);
    }
    // A slot that held a point before still has its emptied channels and reuses them; only a never
    // filled one needs new ones.
    if (!fCurvature[index])
        ResetSlot(index, 0.0f, 0.0f, 0.0f);
    fPointIDs[index] = pointID;
    fSegmentOn[index] = true;
    FreeSpacing(index);
    // The new point starts with curvature 0.3, weights 1 and offsets 0, the same values the
    // getters fall back on. Each channel is keyed only at `frame`, so frame 0 has no key unless
    // that is the frame.
    KeyOnlyAt(fCurvature[index].get(), frame, 0.3f);
    for (int side = 0; side < 2; ++side) {
        KeyOnlyAt(fWeights[2 * index + side].get(), frame, 1.0f);
        KeyOnlyAt(fOffsets[2 * index + side].get(), frame, 0.0f);
    }
    if (point)
        point->AppendCurve(curveID, index);
    ++fNumPoints;
    fCurveLength = -1.0f;
    // A longer curve may show a repeated reference that a shorter one kept.
    if (fMesh && curveID >= 0)
        fMesh->NoteTouchedCurve(curveID);
}

// Removes the slot from this curve only; the points' own fCurveIDs and fCurvePointIndices are not
// touched here. With keepShape, the handles of both neighbours are read before the removal and set
// again afterwards.
void M_Curve::DeletePoint(int index, bool keepShape)
{
    if (index < 0 || index >= fNumPoints) {
        ZavoConsole::PrintError("M_Curve:DeletePoint - out of range");
        return;
    }
    struct Kept {
        int position;
        PF_Vector2 in, out;
    };
    std::vector<Kept> kept;
    // The range check has ensured that slot 0 is in use, so its channel can supply the frame.
    const int frame = fCurvature[0]->EditedChannel()->fCurFrame;
    if (keepShape) {
        const int n = fNumPoints;
        if (index > 0 || fClosed) {
            const int u = index > 0 ? index - 1 : n - 1;
            // In a closed curve of one point the neighbour is the point itself and is skipped, as
            // is a neighbour with practically no smoothness. The stored position is the one after
            // removal: deleting point 0 of a closed curve of 4 keeps neighbour 3 as 2 and
            // neighbour 1 as 0.
            if (u != index && std::abs(Smooth(u)) >= 1e-6f)
                kept.push_back({u > index ? u - 1 : u, GetControlHandle(u, frame, true), GetControlHandle(u, frame, false)});
        }
        if (index < n - 1 || fClosed) {
            const int w = (index + 1) % n;
            if (w != index && std::abs(Smooth(w)) >= 1e-6f)
                kept.push_back({index < w ? w - 1 : w, GetControlHandle(w, frame, true), GetControlHandle(w, frame, false)});
        }
    }
    ClearSlotChannels(index);
    // Moves the deleted slot behind the last point, where its cleared channels wait for the next
    // insertion.
    for (int k = index; k + 1 < fNumPoints; ++k)
        SwapSlots(k, k + 1);
    fPointIDs[fNumPoints - 1] = -1;
    FreeSpacing(fNumPoints - 1);
    --fNumPoints;
    fCurveLength = -1.0f;
    // Runs after the count has dropped, because the kept positions refer to the shortened curve.
    for (const Kept& k : kept) {
        SetControlHandle(k.position, k.in, frame, true, false);
        SetControlHandle(k.position, k.out, frame, false, false);
    }
}

// ---- Per-point channels ----------------------------------------------------------

AnimVal* M_Curve::Curvature(int i) const
{
    if (fNumPoints <= 0) {
        ZavoConsole::PrintError("M_Curve:Curvature - out of range");
        return nullptr;
    }
    // This accessor wraps its index, while the getters and setters by frame reject one outside the
    // curve. The channel stays owned by the slot.
    return fCurvature[WrapIndex(i)].get();
}

float M_Curve::GetCurvature(int i, int frame) const
{
    if (!InRange(i, "M_Curve:GetCurvature - out of range"))
        return 0.3f;
    return fCurvature[i]->GetValue(frame);
}

void M_Curve::SetCurvature(int i, float value, int frame)
{
    if (!InRange(i, "M_Curve:SetCurvature - out of range"))
        return;
    fCurvature[i]->SetValue(frame, value);
    // Keys the four handle channels at the same frame, so that the point's five channels share
    // their key frames; DeleteCurvatureKey removes a key from all five likewise.
    for (int side = 0; side < 2; ++side) {
        fWeights[2 * i + side]->AddKey(frame);
        fOffsets[2 * i + side]->AddKey(frame);
    }
}

void M_Curve::DeleteCurvatureKey(int i, int frame)
{
    if (fNumPoints <= 0) {
        ZavoConsole::PrintError("M_Curve:DeleteCurvatureKey - out of range");
        return;
    }
    const int k = WrapIndex(i);
    AnimVal* channels[] = {fCurvature[k].get(), fWeights[2 * k].get(), fWeights[2 * k + 1].get(),
                           fOffsets[2 * k].get(), fOffsets[2 * k + 1].get()};
    for (AnimVal* channel : channels) {
        // A point inserted at frame 24 has its only key there. Giving frame 0 a key first keeps
        // the channel from ending up without any when 24 is deleted.
        if (!channel->HasKey(0))
            channel->SetValue(0, channel->GetValueByID(0));
        channel->DeleteKey(frame);
    }
}

float M_Curve::GetWeight(int i, int frame, bool incoming) const
{
    if (!InRange(i, "M_Curve:GetWeight - out of range"))
        return 1.0f;
    // The incoming side comes first: point 3 uses entry 6 for incoming and 7 for outgoing, in the
    // weights and the offsets alike.
    return fWeights[2 * i + (incoming ? 0 : 1)]->GetValue(frame);
}

void M_Curve::SetWeight(int i, float value, int frame, bool incoming)
{
    if (InRange(i, "M_Curve:SetWeight - out of range"))
        fWeights[2 * i + (incoming ? 0 : 1)]->SetValue(frame, value);
}

float M_Curve::GetOffset(int i, int frame, bool incoming) const
{
    if (!InRange(i, "M_Curve:GetOffset - out of range"))
        return 0.0f;
    return fOffsets[2 * i + (incoming ? 0 : 1)]->GetValue(frame);
}

void M_Curve::SetOffset(int i, float value, int frame, bool incoming)
{
    if (!InRange(i, "M_Curve:SetOffset - out of range"))
        return;
    fOffsets[2 * i + (incoming ? 0 : 1)]->SetValue(frame, value);
    // Changing an offset turns a handle, so the angles are corrected at the same frame; SetWeight
    // has no such step.
    CorrectControlHandleAngles(i, frame, false);
}

bool M_Curve::IsSegmentOn(int i) const
{
    return InRange(i, "M_Curve:IsSegmentOn - out of range") && fSegmentOn[i];
}

void M_Curve::SetSegmentOn(int i, bool on)
{
    if (InRange(i, "M_Curve:SetSegmentOn - out of range"))
        fSegmentOn[i] = on;
}

// ---- Selection -----------------------------------------------------------------

bool M_Curve::IsSegmentSelected(int i) const
{
    if (fNumPoints <= 0)
        return false;
    // Wrapped first: the next position of the largest int is past any int.
    const int start = WrapIndex(i);
    const M_Point* a = Point(start);
    // Point wraps the index, so the last position is paired with the first point; fClosed is not
    // consulted.
    const M_Point* b = Point(start + 1);
    return a && b && a->fSelected && b->fSelected;
}

bool M_Curve::IsPointOnSegment(int pointID, int i) const
{
    if (i < 0 || i >= fNumPoints)
        return false;
    if (fPointIDs[i] == pointID)
        return true;
    const int next = (i + 1) % fNumPoints;
    // On an open curve of 4 points, position 3 has no segment back to point 0, so only its own
    // point counts.
    return (next != 0 || fClosed) && fPointIDs[next] == pointID;
}

bool M_Curve::IsSelected() const
{
    // A curve without points counts as selected, and a point missing from the mesh makes the
    // answer false.
    for (int k = 0; k < fNumPoints; ++k) {
        const M_Point* p = fMesh ? fMesh->Point(fPointIDs[k]) : nullptr;
        if (!p || !p->fSelected)
            return false;
    }
    return true;
}

bool M_Curve::IsPartiallySelected() const
{
    // One selected point is enough, so a fully selected curve qualifies too; an empty one does
    // not.
    for (int k = 0; k < fNumPoints; ++k) {
        const M_Point* p = fMesh ? fMesh->Point(fPointIDs[k]) : nullptr;
        if (p && p->fSelected)
            return true;
    }
    return false;
}

void M_Curve::SelectCurvePoints()
{
    // The flag belongs to the mesh point, so other curves that share the point see it selected as
    // well.
    for (int k = 0; k < fNumPoints; ++k) {
        if (M_Point* p = fMesh ? fMesh->Point(fPointIDs[k]) : nullptr)
            p->fSelected = true;
    }
}

void M_Curve::DeselectCurvePoints()
{
    for (int k = 0; k < fNumPoints; ++k) {
        if (M_Point* p = fMesh ? fMesh->Point(fPointIDs[k]) : nullptr)
            p->fSelected = false;
    }
}

// ---- Legacy text -----------------------------------------------------------------

bool M_Curve::Load(PF_IoStream* stream, int pointOffset)
{
    const int version = stream->fVersion;
    int count = 0;
    if (!stream->ReadInt(&count) || !stream->ReadBool(&fClosed))
        return false;
    // A point record takes at least two tokens of two bytes each: a count the
    // remaining data cannot hold is damage, not a reason to allocate.
    const int left = std::max(0, stream->FileSize() - stream->FilePos());
    // With 40 bytes left, at most 10 points are accepted.
    if (count < 0 || count > left / 4)
        return false;
    if (version >= 20) {
        // Before version 47 the profile's layer is stored as a number, from then on as a quoted
        // UUID.
        if (version < 47) {
            if (!stream->ReadInt(&fProfileLayerID))
                return false;
        } else if (!stream->ReadQuoteString(&fProfileLayerUUID)) {
            return false;
        }
        const bool read = stream->ReadInt(&fProfileCurveID);
        NoteProfileLink();
        if (!read || !stream->ReadInt(&fProfileRepeat))
            return false;
    }
    fNumPoints = 0;
    // Shrinking to nothing first discards all old channels and tables. The new capacity leaves
    // room to add points: 5 points get 10 slots, none get 2.
    ResizeSlots(0);
    ResizeSlots(2 * std::max(count, 1));
    fCurveLength = -1.0f;
    for (int k = 0; k < count; ++k) {
        int id = 0;
        bool on = true;
        // Given an offset of zero or more, the last test keeps the sum below from overflowing;
        // offset 100 turns id 7 into 107.
        if (!stream->ReadInt(&id) || !stream->ReadBool(&on) || id < 0 || id > INT32_MAX - pointOffset)
            return false;
        // Weight 1 and offset 0 remain in force for versions before 54, which store no handle
        // channels.
        ResetSlot(k, 0.0f, 1.0f, 0.0f);
        fPointIDs[k] = id + pointOffset;
        fSegmentOn[k] = on;
        if (!fCurvature[k]->Load(stream, true, false))
            return false;
        if (version >= 54) {
            AnimVal* handles[] = {fWeights[2 * k].get(), fWeights[2 * k + 1].get(), fOffsets[2 * k].get(),
                                  fOffsets[2 * k + 1].get()};
            for (AnimVal* channel : handles) {
                if (!channel->Load(stream, true, false))
                    return false;
            }
        }
        // Raised only once the point is completely read, so after a failure the count covers whole
        // points only.
        fNumPoints = k + 1;
    }
    if (version >= 20)
        return fStartPercent.Load(stream, true, false) && fEndPercent.Load(stream, true, false);
    return true;
}
