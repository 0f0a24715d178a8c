// Frame evaluation, the drawing order of the top-level layers, and the camera
// and outside-view matrices.
#include "zavodoc.h"

#include "grouplayer.h"
#include "m_style.h"
#include "meshlayer.h"
#include "particlelayer.h"
#include "pf_matrix.h"
#include "pf_message.h"
#include "pf_notificationcenter.h"
#include "zavolayer.h"
#include "zavomessageids.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

constexpr float kSortTolerance = 0.000001f;
constexpr float kMinFieldOfView = 0.004363323f;  // a quarter degree
constexpr float kMaxFieldOfView = 2.792527f;     // 160 degrees
constexpr float kOutsideViewFocal = 1.7320509f;  // a 60 degree view
constexpr float kOutsideViewPitch = -0.7853982f;
constexpr float kOutsideViewYaw = 0.7853982f;
constexpr float kBoundsStart = 1000000.0f;
constexpr float kOutsideViewMargin = 2.0f;

// Near plane 0.1 and far plane 10000, as the layer transform projects.
PF_Matrix Projection(float f)
{
    PF_Matrix m;
    for (float& v : m.m)
        v = 0.0f;
    m.m[0] = f;
    m.m[5] = f;
    m.m[10] = 1.0000199f;
    m.m[11] = -1.0f;
    m.m[14] = 0.20000198f;
    return m;
}

// m x (x, y, 0, 1), without perspective division.
PF_Vector3 Apply(const PF_Matrix& m, const PF_Vector2& p)
{
    return PF_Vector3(m.m[0] * p.x + m.m[4] * p.y + m.m[12], m.m[1] * p.x + m.m[5] * p.y + m.m[13],
                      m.m[2] * p.x + m.m[6] * p.y + m.m[14]);
}

PF_Vector3 OriginInWorld(ZavoLayer* layer, int frame)
{
    PF_Matrix m;
    layer->GetFullTransform(frame, &m, nullptr);
    return Apply(m, layer->fOrigin);
}

bool IsGroupLike(const ZavoLayer* layer)
{
    return layer->IsGroupType();
}

void Widen(PF_Vector3& low, PF_Vector3& high, const PF_Vector3& p)
{
    low.Set(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
    high.Set(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
}

// The offset of the orbiting eye from the point it looks at.
PF_Vector3 OrbitOffset(float pitch, float yaw, float radius)
{
    return PF_Vector3(radius * std::cos(pitch) * std::sin(yaw), -radius * std::sin(pitch),
                      radius * std::cos(pitch) * std::cos(yaw));
}

// A relative onion slot moved with the frame, held within the frames an int
// can name however far apart the frames are. A slot moved onto or past the
// unset mark is free again, so that a new mark can take it.
int ShiftedOnion(int onion, int64_t by)
{
    return static_cast<int>(std::clamp<int64_t>(onion + by, ZavoDoc::kOnionUnset, std::numeric_limits<int>::max()));
}

long long ParticlesUnder(const GroupLayer* group)
{
    long long count = 0;
    for (int i = 0; i < group->CountLayers(); ++i) {
        const ZavoLayer* layer = group->Layer(i);
        if (layer->LayerType() == LT_PARTICLE)
            count += static_cast<const ParticleLayer*>(layer)->SimulatedRecords();
        if (layer->IsGroupType())
            count += ParticlesUnder(static_cast<const GroupLayer*>(layer));
    }
    return count;
}

}  // namespace

void ZavoDoc::SetCurFrame(int frame, bool notify, handleMuted muted)
{
    const int old = fFrame;
    if (frame != old && fOnionsRelative)
        for (int& onion : fOnionFrames)
            if (onion > kOnionUnset)
                onion = ShiftedOnion(onion, frame - static_cast<int64_t>(old));
    fFrame = frame;
    fLayerIndex.Renumber(fRoot.get());
    fCameraTrack.SetCurFrame(frame, muted);
    fCameraZoom.SetCurFrame(frame, muted);
    fCameraRoll.SetCurFrame(frame, muted);
    fCameraPanTilt.SetCurFrame(frame, muted);
    EvaluateStyles(frame, muted);
    for (int i = 0; i < CountLayers(); ++i) {
        ZavoLayer* layer = fRoot->Layer(i);
        if (EvaluatesAtFrame(layer))
            layer->SetCurFrame(frame, false, muted);
    }
    DepthSort();
    if (frame != old && notify) {
        PF_Message message(ZavoMessageId::kCurrentFrameChanged);
        message.SetPtr("ZavoDoc", this);
        PF_NotificationCenter::DefaultCenter()->PostNotification(message);
    }
}

// The drawing-order sort keeps the order of the frame before among layers at one depth.
bool ZavoDoc::DependsOnEarlierFrames() const
{
    if (fDepthSort)
        return true;
    for (int i = 0; i < CountLayers(); ++i)
        if (fRoot->Layer(i)->DependsOnEarlierFrames())
            return true;
    return false;
}

long long ZavoDoc::SimulatedParticles() const
{
    return ParticlesUnder(fRoot.get());
}

void ZavoDoc::Refresh()
{
    SetCurFrame(fFrame, true, kMuteHonoured);
}

void ZavoDoc::ReevaluateRig(ZavoLayer* layer)
{
    ZavoLayer* rig = nullptr;
    for (ZavoLayer* l = layer; l; l = l->Parent()) {
        if (l->LayerType() == LT_BONE)
            rig = l;
    }
    if (rig && IsLayerValid(rig))
        rig->SetCurFrame(fFrame, false, kMuteHonoured);
}

void ZavoDoc::EvaluateStyles(int frame, handleMuted muted)
{
    // While playing, a colour found constant is not evaluated again (as the
    // shapes' own styles do); any call made while stopped looks again.
    for (const auto& style : fStyles)
        style->SetCurFrame(frame, fPlaying, muted);
}

// Hidden and render-only layers keep their last state unless the editor works
// on them or another layer draws through them.
bool ZavoDoc::EvaluatesAtFrame(ZavoLayer* layer) const
{
    if (layer->fVisible && !layer->fRenderOnly)
        return true;
    if (layer->fSecondarySelection || layer == fSelLayer)
        return true;
    return layer->LayerType() == LT_VECTOR && static_cast<MeshLayer*>(layer)->fUsedAsDistortionMesh;
}

void ZavoDoc::DepthEye(PF_Vector3* eye, PF_Vector3* direction) const
{
    PF_Vector3 target;
    if (IsOutsideViewEnabled()) {
        const int v = fCurViewport;
        *eye = OrbitOffset(fOutsideViewPitch[v], fOutsideViewYaw[v], fOutsideViewRadius[v]);
        target = fOutsideViewTarget[v];
        *direction = target - *eye;
    } else {
        *eye = fCameraTrack.value;
        const PF_Vector2 pt = fCameraPanTilt.value;
        *direction = PF_Vector3(-std::cos(pt.x) * std::sin(pt.y), std::sin(pt.x), -std::cos(pt.x) * std::cos(pt.y));
        target = *eye + *direction;
    }
    if ((*eye - target).Mag() < kSortTolerance)
        *direction = PF_Vector3(0.0f, 0.0f, 1.0f);
    else
        direction->NormMe();
}

void ZavoDoc::DepthSort()
{
    if (CountSortedLayers() != CountLayers()) {
        FullDepthSort();
        return;
    }
    for (ZavoLayer* layer : fSortedLayers)
        if (IsGroupLike(layer))
            static_cast<GroupLayer*>(layer)->DepthSort(this);
    // Only a sort needs the layers' places in the world.
    if (!fDepthSort || fSortedLayers.size() < 2)
        return;
    PF_Vector3 eye, direction;
    DepthEye(&eye, &direction);
    std::vector<float> keys(fSortedLayers.size());
    for (size_t i = 0; i < fSortedLayers.size(); ++i) {
        const PF_Vector3 v = OriginInWorld(fSortedLayers[i], fFrame) - eye;
        keys[i] = fDistanceSort ? v.Mag() : v.Dot(direction);
    }
    // Insertion sort towards descending keys; camera-immune layers keep their slots.
    const int count = CountSortedLayers();
    for (int i = 1; i < count; ++i) {
        if (fSortedLayers[i]->fCameraImmune)
            continue;
        int p = i;
        for (;;) {
            int q = p - 1;
            while (q >= 0 && fSortedLayers[q]->fCameraImmune)
                --q;
            if (q < 0 || !(keys[p] > keys[q] + kSortTolerance))
                break;
            std::swap(fSortedLayers[p], fSortedLayers[q]);
            std::swap(keys[p], keys[q]);
            p = q;
        }
    }
}

void ZavoDoc::FullDepthSort()
{
    fSortedLayers.clear();
    for (int i = 0; i < CountLayers(); ++i)
        fSortedLayers.push_back(fRoot->Layer(i));
    DepthSort();
}

void ZavoDoc::FullDepthSortAllGroups(GroupLayer* group)
{
    if (!group) {
        FullDepthSort();
        for (int i = 0; i < CountLayers(); ++i)
            if (IsGroupLike(fRoot->Layer(i)))
                FullDepthSortAllGroups(static_cast<GroupLayer*>(fRoot->Layer(i)));
        return;
    }
    // Rebuilt from the children: a child added or moved since the last sort
    // would otherwise be left out of the drawing.
    group->SetDepthSortDoc(this);
    group->FullDepthSort(this);
    for (int i = 0; i < group->CountLayers(); ++i)
        if (IsGroupLike(group->Layer(i)))
            FullDepthSortAllGroups(static_cast<GroupLayer*>(group->Layer(i)));
}

void ZavoDoc::GetCameraMatrix(int frame, PF_Matrix* m)
{
    const PF_Vector3 p = fCameraTrack.GetValue(frame);
    const float zoom = fCameraZoom.GetValue(frame);
    const float roll = fCameraRoll.GetValue(frame);
    const PF_Vector2 tilt = fCameraPanTilt.GetValue(frame);

    // A zoom of 0 makes an infinite field, which the clamp limits to 160 degrees.
    const float fov = std::clamp(1.0471976f / zoom, kMinFieldOfView, kMaxFieldOfView);
    m->Multiply(Projection(1.0f / std::tan(fov / 2.0f)));
    PF_Matrix r;
    r.m[0] = std::cos(roll);
    r.m[1] = std::sin(roll);
    r.m[4] = -std::sin(roll);
    r.m[5] = std::cos(roll);
    m->Multiply(r);
    PF_Matrix t;
    t.m[5] = std::cos(tilt.x);
    t.m[6] = -std::sin(tilt.x);
    t.m[9] = std::sin(tilt.x);
    t.m[10] = std::cos(tilt.x);
    m->Multiply(t);
    PF_Matrix pan;
    pan.m[0] = std::cos(tilt.y);
    pan.m[2] = std::sin(tilt.y);
    pan.m[8] = -std::sin(tilt.y);
    pan.m[10] = std::cos(tilt.y);
    m->Multiply(pan);
    m->Translate(-p.x, -p.y, -p.z);
}

void ZavoDoc::EnableOutsideView(bool on)
{
    const int v = fCurViewport;
    fOutsideViewEnabled[v] = on;
    if (on) {
        fOutsideViewPitch[v] = kOutsideViewPitch;
        fOutsideViewYaw[v] = kOutsideViewYaw;
        PF_Vector3 low(kBoundsStart, kBoundsStart, kBoundsStart);
        PF_Vector3 high(-kBoundsStart, -kBoundsStart, -kBoundsStart);
        for (int i = 0; i < CountLayers(); ++i) {
            ZavoLayer* layer = fRoot->Layer(i);
            if (layer->fVisible && !layer->fCameraImmune)
                Widen(low, high, OriginInWorld(layer, fFrame));
        }
        const PF_Vector3 camera = fCameraTrack.GetValue(fFrame);
        Widen(low, high, PF_Vector3());
        Widen(low, high, camera);
        Widen(low, high, camera * -1.0f);
        fOutsideViewTarget[v] = (low + high) * 0.5f;
        fOutsideViewRadius[v] = (high - low).Mag() + kOutsideViewMargin;
    }
    DepthSort();
}

void ZavoDoc::GetOutsideViewMatrix(PF_Matrix* m) const
{
    m->Identity();
    const int v = fCurViewport;
    if (!fOutsideViewEnabled[v])
        return;
    const PF_Vector3 target = fOutsideViewTarget[v];
    const PF_Vector3 eye = target + OrbitOffset(fOutsideViewPitch[v], fOutsideViewYaw[v], fOutsideViewRadius[v]);
    m->Multiply(Projection(kOutsideViewFocal));
    m->Lookat(eye, target);
}
