// Pan, zoom, rotate and orbit of a canvas view: drags, the zoom box, the
// wheel and trackpad, gestures and two-finger touches.
#include "zavoview.h"

#include "m_mesh.h"
#include "meshlayer.h"
#include "pf_graphics_opengl_fixed.h"
#include "pf_matrix.h"
#include "pf_message.h"
#include "pf_modifierkeys.h"
#include "xgraphics.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavolayer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kMinZoom = 0.01f;
constexpr float kMaxZoom = 10000.0f;  // past it the pixels of a frame outrun float precision
constexpr float kSnapAngle = 0.7853982f;     // 45 degrees
constexpr float kTouchTurnStart = 0.5235988f;  // 30 degrees
constexpr float kTouchTurnSnap = 0.17453294f;  // 10 degrees
constexpr float kOrbitLimit = 1.5607964f;      // 0.01 short of a right angle
constexpr float kWheelStepScale = 0.8f;  // one step of the wheel; the other way undoes it
constexpr float kTrackpadStep = 0.02f;

// Rounding half away from zero, as the view's snaps and pixels do.
float SnapToEighthTurns(float radians)
{
    return std::round(radians / kSnapAngle) * kSnapAngle;
}

// The distance between two pixel coordinates, which int cannot hold at its ends.
float Span(int from, int to)
{
    return static_cast<float>(static_cast<int64_t>(to) - static_cast<int64_t>(from));
}

// A projected pixel coordinate as an int, held within the range of int.
int PixelOf(float v)
{
    constexpr float kLimit = 2147483520.0f;  // the largest float below INT_MAX
    if (std::isnan(v))
        return 0;
    return static_cast<int>(std::round(std::clamp(v, -kLimit, kLimit)));
}

float FloatOf(const PF_Message* message, const char* key)
{
    float value = 0.0f;
    if (message)
        message->Get(key, &value);
    return value;
}

bool HasPoints(ZavoLayer* layer)
{
    return layer && layer->LayerType() == LT_VECTOR && static_cast<MeshLayer*>(layer)->Mesh()->CountPoints() > 0;
}

}  // namespace

// The world point under a view pixel, through the drawing context's base
// transform: on the view's own picture, whatever the last pass left it on.
// A pass under way (a tool's marks asking as they draw) has the context set
// up for its own target, with its transforms and masks pushed: it is only
// read then.
PF_Vector2 ZavoView::World(PF_Point pt)
{
    if (!fDrawing) {
        PrepGraphicsObject();
        fGraphics->BeginDraw();
    }
    const int32_t pushed = std::exchange(fGraphics->fMatrixIndex, 0);
    PF_Vector2 world;
    fGraphics->ScreenToWorld(pt, world);
    fGraphics->fMatrixIndex = pushed;
    return world;
}

// --- Drags ---

void ZavoView::PanDown(PF_Point pt)
{
    fDragStartPt = fDragLastPt = pt;
    fDragStartPan = Pan();
}

void ZavoView::PanMoved(PF_Point pt)
{
    fDragLastPt = pt;
    SetPanIfFinite(fDragStartPan + (World(pt) - World(fDragStartPt)));
    DiscardSavedCanvas();
    DrawMe();
}

// In the view's picture the box is drawn by inverting: drawing it again
// takes it away. An OpenGL canvas draws over that picture at every pass, so
// its passes draw the box instead, until the box is applied.
void ZavoView::ZoomDown(PF_Point pt)
{
    fDragStartPt = fDragLastPt = pt;
    fDragStartValue = Zoom();
    fTurnShown = NAN;
    if (!ZavoGlobals::ZoomBox)
        return;
    if (NativeView()) {
        fZoomBoxShown = true;
        DrawMe();
        return;
    }
    PrepGraphicsObject();
    fGraphics->SelectionRect(PF_Rect(pt.x, pt.y, pt.x, pt.y), false);
}

void ZavoView::ZoomMoved(PF_Point pt)
{
    if (ZavoGlobals::ZoomBox && NativeView()) {
        fDragLastPt = pt;
        DrawMe();
        return;
    }
    if (ZavoGlobals::ZoomBox) {
        PrepGraphicsObject();
        fGraphics->SelectionRect(PF_Rect(fDragStartPt.x, fDragStartPt.y, fDragLastPt.x, fDragLastPt.y), false);
        fDragLastPt = pt;
        fGraphics->SelectionRect(PF_Rect(fDragStartPt.x, fDragStartPt.y, pt.x, pt.y), false);
        RefreshNow();
        return;
    }
    const PF_Vector2 anchor = World(fDragStartPt);  // also puts the context on the view's picture
    fDragLastPt = pt;
    const float dx = Span(fDragStartPt.x, pt.x);
    const float k = dx > 0.0f ? 3.0f : 1.5f;
    const float width = static_cast<float>(std::max(1, fGraphics->Width()));
    SetZoomWithin(fDragStartValue * (dx * k / width + 1.0f));
    HoldAnchor(fDragStartPt, anchor);
    DiscardSavedCanvas();
    DrawMe();
}

// The canvas shows the box's zoom, and the box drawn over it goes, also
// when a script turned the box setting off since the press.
void ZavoView::ZoomUp(PF_Point)
{
    if (ZavoGlobals::ZoomBox)
        ApplyZoomBox();
    fZoomBoxShown = false;
    DrawMe();
}

// The box's diagonal (from the press to the last move) fills the view's height.
void ZavoView::ApplyZoomBox()
{
    fZoomBoxShown = false;
    const PF_Vector2 a = World(fDragStartPt), b = World(fDragLastPt);
    const PF_Vector2 centre = (a + b) * 0.5f;
    SetPanIfFinite(centre * -1.0f);
    const float diagonal = (b - a).Mag();
    SetZoomWithin(diagonal > 0.0f ? 2.0f / diagonal : kMaxZoom);
    DiscardSavedCanvas();
}

void ZavoView::RotateDown(PF_Point pt)
{
    fDragStartPt = fDragLastPt = pt;
    fDragStartValue = Rotation();
}

void ZavoView::RotateMoved(PF_Point pt)
{
    const PF_Vector2 centre = Pan() * -1.0f;
    const PF_Vector2 u = World(fDragLastPt) - centre, v = World(pt) - centre;
    fDragLastPt = pt;
    const float turn = -std::atan2(u.y, u.x);
    const float x = v.x * std::cos(turn) - v.y * std::sin(turn), y = v.x * std::sin(turn) + v.y * std::cos(turn);
    fDragStartValue += std::atan2(y, x);
    // Shift held at the press or now snaps, so a tool's drag keeps the snap of its press.
    const bool snap = (fModifiers | fDownModifiers) & 1u;
    SetRotationIfFinite(snap ? SnapToEighthTurns(fDragStartValue) : fDragStartValue);
    fTurnShown = Rotation();
    DiscardSavedCanvas();
    DrawMe();
}

void ZavoView::OrbitDown(PF_Point pt, bool distance)
{
    fDragStartPt = fDragLastPt = pt;
    fOrbitDistance = distance || (fDownModifiers & PF_ModifierKeys::kOption);
    if (!fDoc)
        return;
    TakeViewSlot();
    const auto slot = static_cast<size_t>(fDoc->fCurViewport);
    const bool turnsOn = !fDoc->fOutsideViewEnabled[slot];
    if (turnsOn) {
        fDoc->EnableOutsideView(true);
        fGraphics->SetViewOffset(0.0f, 0.0f);
        fGraphics->SetViewZoom(1.0f);
    }
    fOrbitStart[0] = fDoc->fOutsideViewPitch[slot];
    fOrbitStart[1] = fDoc->fOutsideViewYaw[slot];
    fOrbitStart[2] = fDoc->fOutsideViewRadius[slot];
    // Last: a tool may close the view while the pass draws it.
    if (turnsOn) {
        DiscardSavedCanvas();
        DrawMe();
    }
}

void ZavoView::OrbitMoved(PF_Point pt)
{
    fDragLastPt = pt;
    if (!fDoc)
        return;
    const auto slot = static_cast<size_t>(fDoc->fCurViewport);
    PrepGraphicsObject();
    const float width = static_cast<float>(std::max(1, fGraphics->Width()));
    const float height = static_cast<float>(std::max(1, fGraphics->Height()));
    if (fOrbitDistance) {
        const float distance = fOrbitStart[2] + Span(pt.y, fDragStartPt.y) * fOrbitStart[2] / height;
        fDoc->fOutsideViewRadius[slot] = std::max(kMinZoom, distance);
    } else {
        const float pitch = fOrbitStart[0] + Span(fDragStartPt.y, pt.y) * -kPi / height;
        fDoc->fOutsideViewPitch[slot] = std::clamp(pitch, -kOrbitLimit, kOrbitLimit);
        fDoc->fOutsideViewYaw[slot] = fOrbitStart[1] + Span(fDragStartPt.x, pt.x) * -2.0f * kPi / width;
    }
    fDoc->DepthSort();
    DiscardSavedCanvas();
    DrawMe();
}

// The world point keeps its pixel: the pan takes up what the zoom moved.
void ZavoView::HoldAnchor(PF_Point anchor, PF_Vector2 world)
{
    PrepGraphicsObject();
    fGraphics->BeginDraw();
    const PF_Matrix transform = fGraphics->CurrentTransform();
    const float* m = transform.m;
    const float w = m[3] * world.x + m[7] * world.y + m[15];
    PF_Point pixel(-10, -10);
    if (w > 0.0f) {
        const int scale = std::max(1, fGraphics->ViewPixelScaling());
        pixel.x = PixelOf((m[0] * world.x + m[4] * world.y + m[12]) / w) / scale;
        pixel.y = PixelOf((m[1] * world.x + m[5] * world.y + m[13]) / w) / scale;
    }
    SetPanIfFinite(Pan() + World(anchor) - World(pixel));
}

void ZavoView::SetZoomWithin(float zoom)
{
    if (!std::isnan(zoom))
        fGraphics->SetViewZoom(std::clamp(zoom, kMinZoom, kMaxZoom));
}

void ZavoView::SetPanIfFinite(PF_Vector2 pan)
{
    if (std::isfinite(pan.x) && std::isfinite(pan.y))
        fGraphics->SetViewOffset(pan.x, pan.y);
}

void ZavoView::SetRotationIfFinite(float radians)
{
    if (std::isfinite(radians))
        fGraphics->SetViewRotation(radians);
}

// --- Wheel, trackpad and gestures ---

void ZavoView::OnMouseWheel(float distance, PF_Point where, unsigned int, PF_Message* details)
{
    bool trackpad = false;
    if (details)
        details->Get("trackpadEvent", &trackpad);
    if (trackpad) {
        const float zoom = std::max(kMinZoom, Zoom());
        const float h = FloatOf(details, "wheelHorizontalDistance") * -kTrackpadStep / zoom;
        const float v = distance * kTrackpadStep / zoom;
        const float r = Rotation();
        const PF_Vector2 pan = Pan();
        SetPanIfFinite(PF_Vector2(pan.x + std::sin(r) * v + std::cos(r) * h, pan.y + std::cos(r) * v - std::sin(r) * h));
        DrawMe();
        return;
    }
    if (ZavoGlobals::InvertZoom)
        distance = -distance;
    ZoomAt(where, std::pow(kWheelStepScale, distance));
}

void ZavoView::ZoomAt(PF_Point pt, float factor)
{
    const PF_Vector2 anchor = World(pt);
    SetZoomWithin(factor * Zoom());
    HoldAnchor(pt, anchor);
    DiscardSavedCanvas();
    DrawMe();
}

void ZavoView::ZoomToBox(PF_Point a, PF_Point b)
{
    fDragStartPt = a;
    fDragLastPt = b;
    ApplyZoomBox();
    DrawMe();
}

void ZavoView::OnGestureMagnification(float magnification, PF_Point, unsigned int, PF_Message*)
{
    SetZoomWithin((0.5f * magnification + 1.0f) * Zoom());
    DiscardSavedCanvas();
    DrawMe();
}

// The running total goes on from where the last turn left the view; once a
// zoom drag took its place, or a reset, a touch or a tool turned the view
// since, it starts again from the view's angle.
void ZavoView::OnGestureRotation(float degrees, PF_Point, unsigned int, PF_Message*)
{
    const float total = Rotation() == fTurnShown ? fDragStartValue : Rotation();
    const float turned = total + degrees * kPi / 180.0f;
    if (!std::isfinite(turned))
        return;
    fDragStartValue = turned;
    SetRotationIfFinite(fModifiers & PF_ModifierKeys::kShift ? SnapToEighthTurns(turned) : turned);
    fTurnShown = Rotation();
    DiscardSavedCanvas();
    DrawMe();
}

// Double taps alternate between the whole frame and the current layer.
void ZavoView::OnGestureSmartMagnify(PF_Point, unsigned int, PF_Message*)
{
    ZavoLayer* layer = fDoc ? fDoc->SelLayer() : nullptr;
    const bool layerFits = layer && (layer->LayerType() == LT_IMAGE || HasPoints(layer));
    PF_Message command(layerFits && fAtReset ? MainCommand::kSmartMagnify : MainCommand::kViewReset);
    HandleMessage(&command);
}

void ZavoView::NavigateTouches(const PF_Message& state)
{
    PF_Point centre;
    state.Get("MultitouchCenterPoint", &centre);
    const float angle = FloatOf(&state, "MultitouchAngle"), spread = FloatOf(&state, "MultitouchScale");
    int touching = 0;
    state.Get("FingersTouching", &touching);
    bool fingerChange = false;
    state.Get("FingerChange", &fingerChange);
    if (fingerChange) {
        fDragStartPt = centre;
        fDragStartPan = Pan();
        fTouchStartAngle = angle;
        fTouchRotating = false;
        fTouchStartRotation = Rotation();
        fTouchStartScale = spread;
        fTouchStartZoom = Zoom();
        return;
    }
    if (touching < 1)
        return;
    fDragLastPt = centre;
    SetPanIfFinite(fDragStartPan + World(centre) - World(fDragStartPt));
    if (touching >= 2) {
        if (fTouchStartScale > 0.0f)
            SetZoomWithin(spread / fTouchStartScale * fTouchStartZoom);
        const float turn = angle - fTouchStartAngle;
        if (std::fabs(turn) > kTouchTurnStart ||
            (std::fabs(Rotation()) > kTouchTurnSnap && std::fabs(turn) > kTouchTurnSnap))
            fTouchRotating = true;
        if (fTouchRotating) {
            float rotation = turn + fTouchStartRotation;
            if (rotation > kPi)
                rotation -= 2.0f * kPi;
            else if (rotation < -kPi)
                rotation += 2.0f * kPi;
            SetRotationIfFinite(std::fabs(rotation) < kTouchTurnSnap ? 0.0f : rotation);
        }
    }
    DiscardSavedCanvas();
}
