// Placing a layer in front of the view and turning it to face the viewer.
#include "zavolayer.h"

#include <algorithm>
#include <cmath>

#include "grouplayer.h"
#include "pf_bbox.h"
#include "zavodoc.h"

namespace {

constexpr float kTiny = 0.000001f;
constexpr float kFacing = 0.999999f;
// The searches step through [0, 2pi) in float additions, as the stored angles were found.
constexpr float kSearchStep = 0.0031415927f;
constexpr float kSearchEnd = 6.2831855f;

// The distance at which the camera's projection shows one unit as half the frame height.
float ViewingDistance(float zoom)
{
    const float fov = 1.0471976f / zoom;
    if (fov < 0.004363323f)
        return 1.0f / std::tan(0.0021816615f);
    return 1.0f / std::tan(std::min(fov, 2.792527f) * 0.5f);
}

PF_Vector3 Apply(const PF_Matrix& m, const PF_Vector3& p)
{
    PF_Vector3 out = p;
    m.Transform(out);
    return out;
}

// Directions in view coordinates of offsets from the layer's new position.
class ViewDirections {
public:
    ViewDirections(const PF_Matrix& toView, const PF_Vector3& position)
        : fToView(toView), fPosition(position), fOrigin(Apply(toView, position))
    {
    }

    PF_Vector3 Dir(const PF_Vector3& offset) const { return Apply(fToView, fPosition + offset) - fOrigin; }

    // z over length; `fallback` for a direction too short to tell.
    float Facing(const PF_Vector3& offset, float fallback) const
    {
        const PF_Vector3 d = Dir(offset);
        const float length = d.Mag();
        return length < kTiny ? fallback : d.z / length;
    }
    float Upright(const PF_Vector3& offset) const
    {
        const PF_Vector3 d = Dir(offset);
        const float length = d.Mag();
        return length < kTiny ? 0.0f : d.y / length;
    }

private:
    const PF_Matrix& fToView;
    PF_Vector3 fPosition;
    PF_Vector3 fOrigin;
};

struct SearchResult {
    float best = 0.0f;
    float lastScore = 0.0f;  // the score of the last candidate, just below 2pi
};

// The first candidate angle of the highest score.
template <typename Score>
SearchResult SearchAngle(Score score)
{
    SearchResult result;
    float bestScore = -1000000.0f;
    for (float t = 0.0f; t < kSearchEnd; t += kSearchStep) {
        const float s = score(t);
        if (s > bestScore) {
            bestScore = s;
            result.best = t;
        }
        result.lastScore = s;
    }
    return result;
}

// From view coordinates (looking along -z) into the parent's coordinates.
void MultiplyViewPlacement(PF_Matrix& m, ZavoDoc* doc)
{
    const int v = doc->fCurViewport;
    if (doc->fOutsideViewEnabled[v]) {
        const float p = doc->fOutsideViewPitch[v], y = doc->fOutsideViewYaw[v];
        const PF_Vector3 target = doc->fOutsideViewTarget[v];
        const PF_Vector3 eye = target + PF_Vector3(std::cos(p) * std::sin(y), -std::sin(p), std::cos(p) * std::cos(y)) *
                                            doc->fOutsideViewRadius[v];
        PF_Matrix look;
        look.Lookat(eye, target);
        look.Invert();
        m.Multiply(look);
        return;
    }
    const PF_Vector3 track = doc->fCameraTrack.value;
    const float tilt = doc->fCameraPanTilt.value.x, pan = doc->fCameraPanTilt.value.y;
    PF_Matrix translation;
    translation.m[12] = track.x;
    translation.m[13] = track.y;
    translation.m[14] = track.z;
    PF_Matrix panning;
    panning.m[0] = std::cos(pan);
    panning.m[2] = -std::sin(pan);
    panning.m[8] = std::sin(pan);
    panning.m[10] = std::cos(pan);
    PF_Matrix tilting;
    tilting.m[5] = std::cos(tilt);
    tilting.m[6] = std::sin(tilt);
    tilting.m[9] = -std::sin(tilt);
    tilting.m[10] = std::cos(tilt);
    m.Multiply(translation);
    m.Multiply(panning);
    m.Multiply(tilting);
}

}  // namespace

void ZavoLayer::AlignWithCamera(int frame, ZavoDoc* doc, bool center)
{
    if (!doc)
        return;  // no camera and no view to face
    const int key = DocToLayerFrame(frame);
    const float distance = ViewingDistance(doc->fCameraZoom.value);
    float cx = 0.0f, cy = 0.0f;
    if (center) {
        const PF_BBox box = Bounds(frame, false);
        cx = -(box.fMin.x + box.fMax.x) * 0.5f;
        cy = -(box.fMin.y + box.fMax.y) * 0.5f;
    }

    PF_Matrix toParent;
    if (fParent) {
        fParent->GetFullTransform(frame, &toParent, nullptr);
        toParent.Invert();
    }
    MultiplyViewPlacement(toParent, doc);
    PF_Matrix toView = toParent;
    toView.Invert();

    const PF_Vector3 position = Apply(toParent, PF_Vector3(cx, cy, -distance));
    if ((position - fTranslation.GetValue(key)).Mag() > kTiny)
        fTranslation.SetValue(key, position);

    const ViewDirections view(toView, position);
    const PF_Vector3 axis = view.Dir(PF_Vector3(0, 0, 1));
    const float axisLength = axis.Mag();
    if (axisLength < kTiny || axis.z / axisLength >= kFacing)
        return;  // already facing the viewer

    const float pan = SearchAngle([&](float t) {
        return view.Facing(PF_Vector3(std::sin(t), 0, std::cos(t)), 1.0f);
    }).best;
    fRotationY.SetValue(key, pan);
    const SearchResult tiltSearch = SearchAngle([&](float t) {
        return view.Facing(PF_Vector3(std::sin(pan) * std::cos(t), -std::sin(t), std::cos(pan) * std::cos(t)), 1.0f);
    });
    const float tilt = tiltSearch.best;
    fRotationX.SetValue(key, tilt);
    if (tiltSearch.lastScore >= kFacing)
        return;
    const float roll = SearchAngle([&](float t) {
        return view.Upright(PF_Vector3(-std::cos(pan) * std::sin(t) + std::sin(pan) * std::sin(tilt) * std::cos(t),
                                       std::cos(tilt) * std::cos(t),
                                       std::sin(pan) * std::sin(t) + std::cos(pan) * std::sin(tilt) * std::cos(t)));
    }).best;
    fRotationZ.SetValue(key, roll);
}
