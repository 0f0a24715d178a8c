#include "zavoview.h"

#include "imagelayer.h"
#include "m_mesh.h"
#include "m_point.h"
#include "meshlayer.h"
#include "mouseevent.h"
#include "pf_bbox.h"
#include "pf_fivefingerholdgesturerecognizer.h"
#include "pf_graphics.h"
#include "pf_layer.h"
#include "pf_lua.h"
#include "pf_matrix.h"
#include "pf_menu.h"
#include "pf_message.h"
#include "pf_regularfile.h"
#include "pf_vector3.h"
#include "pf_wnd.h"
#include "viewfield.h"
#include "xgraphics.h"
#include "xgraphicsbands.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavolayer.h"
#include "zavoscripthost.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <utility>

bool (*ZavoView::sSingleViewport)(const ZavoView&) = nullptr;

namespace {

std::atomic<ZavoView::TracingReadObserver> sTracingReadObserver{nullptr};

constexpr float kRedrawSeconds = 0.01f;
constexpr float kEmptyBox = 1e6f;
constexpr float kCoordinateLimit = 1e30f;
constexpr float kStereoThreshold = 1e-6f;

float Clamp(float v)
{
    return std::max(-kCoordinateLimit, std::min(kCoordinateLimit, v));
}

// A point through a column-major matrix, divided by its fourth coordinate.
PF_Vector3 Project(const PF_Matrix& m, PF_Vector3 p, float (*divisor)(float))
{
    const float* q = m.m;
    const float x = q[0] * p.x + q[4] * p.y + q[8] * p.z + q[12];
    const float y = q[1] * p.x + q[5] * p.y + q[9] * p.z + q[13];
    const float z = q[2] * p.x + q[6] * p.y + q[10] * p.z + q[14];
    const float k = divisor(q[3] * p.x + q[7] * p.y + q[11] * p.z + q[15]);
    return PF_Vector3(x * k, y * k, z * k);
}

// The fitting box takes points below the divide's floor as if at the floor.
float FloorDivisor(float w)
{
    return 1.0f / std::max(w, 1e-6f);
}

// A plane point seen almost edge-on scales by 10, as the layer transforms do.
float PlaneDivisor(float w)
{
    return std::fabs(w) < 1e-6f ? 10.0f : 1.0f / w;
}

// Behind the eye the inverse keeps a tiny positive divisor.
float InverseDivisor(float w)
{
    return 1.0f / (w < 0.0f ? 1e-6f : w);
}

// A frame without a usable size (a damaged document's, a script's) is fitted
// as a square: its own aspect would leave the view no pan or zoom to draw with.
float FrameAspect(const ZavoDoc& doc)
{
    const float aspect = doc.AspectRatio();
    return std::isfinite(aspect) && aspect > 0.0f ? aspect : 1.0f;
}

// A pipe or a device is no picture: reading one would wait or never end.
bool IsExistingFile(const PF_Path& path)
{
    return !path.IsEmpty() && PF_RegularFile::Exists(path.Buffer());
}

}  // namespace

ZavoView::ZavoView(PF_Rect rect, ZavoDoc* doc, unsigned int followFlags, bool showFocusFrame)
    : PF_GLView(rect, followFlags),
      fDoc(doc),
      fMouseEvent(std::make_unique<MouseEvent>()),
      fQualityFlags(static_cast<unsigned int>(ZavoGlobals::QualityFlags)),
      fTracingLayer(ReadTracingImage(doc, nullptr)),
      fShowFocusFrame(showFocusFrame),
      fGraphics(std::make_unique<XGraphics>())
{
    fGraphics->SetViewZoom(kInitialZoom);
    fFrameRateWatch.Start();
    OnFrameChange();
    SetShape(rect.right - rect.left + 1, rect.bottom - rect.top + 1);
    PrepGraphicsObject();
    fGPUMode = ZavoGlobals::OpenGLEnabled;
    SetUseOpenGL(!ZavoGlobals::DisableAllOpenGL);
    fMouseEvent->view = this;
    fMouseEventView = std::make_unique<ViewField>(&fMouseEvent->view, this);
}

// Tools get the view in their calls and may keep it, or its drawing context,
// in a variable; what they kept must not outlive it.
ZavoView::~ZavoView()
{
    LeaveViewSlot();
    // Tools may keep the mouse record's box, and boxes of its points, from
    // call to call, and point other records at this view.
    PF_Lua::ReleaseObjectInAllHosts(fMouseEvent.get(), sizeof(MouseEvent));
    ViewField::Forget(this);
    if (ZavoScriptHost* host = ZavoScriptHost::Installed()) {
        host->ReleaseObject(this, sizeof(ZavoView));
        host->ReleaseObject(fGraphics.get(), sizeof(XGraphics));
    }
}

const char* ZavoView::ClassName() const { return "ZavoView"; }

bool ZavoView::IsSubClassOf(const char* name) const
{
    return (name && strcmp(name, "ZavoView") == 0) || PF_GLView::IsSubClassOf(name);
}

// The redraw tick runs until the view may draw, draws once, and stops.
void ZavoView::HandleMessage(PF_Message* message)
{
    if (IsInputMessage(message->fWhat)) {
        HandleInputMessage(message);
        return;
    }
    if (message->fWhat == kParticleTick) {
        StepParticlePreview();
        return;
    }
    if (message->fWhat != kRedrawMessage) {
        PF_GLView::HandleMessage(message);
        return;
    }
    if (!fDrawingEnabled || HoldsRedraw())
        return;
    PF_Layer* layer = Layer();
    if (layer && layer->Window() && fRedrawTimer != 0)
        layer->Window()->KillTimer(fRedrawTimer);
    fRedrawTimer = 0;
    DrawMe();
}

void ZavoView::SetShape(int width, int height)
{
    PF_View::SetShape(width, height);
    PF_GLView::OnFrameChange();
}

void ZavoView::SetShapeEventless(int width, int height)
{
    PF_View::SetShapeEventless(width, height);
}

// The document's textures were made for the context the view had before;
// they are made again for the new one as the layers next draw.
void ZavoView::AttachedToWindow()
{
    PrepGraphicsObject();
    ResetView(2);
    fNeedsInitialReset = false;
    if (fDoc)
        fDoc->ReleaseGPUTextures();
    PF_GLView::AttachedToWindow();
    PF_Layer* layer = Layer();
    if (layer && layer->Window() && fRedrawTimer == 0)
        fRedrawTimer = layer->Window()->SetTimer(kRedrawSeconds, this, kRedrawMessage, nullptr);
}

void ZavoView::DetachedFromWindow()
{
    if (fDoc)
        fDoc->ReleaseGPUTextures();
    KillParticleTimer();
    PF_Layer* layer = Layer();
    if (layer && layer->Window() && fRedrawTimer != 0) {
        layer->Window()->KillTimer(fRedrawTimer);
        fRedrawTimer = 0;
    }
    PF_GLView::DetachedFromWindow();
}

// --- Drawing context and slots ---

// The view's own part of its layer's image; outside a layer, an image of the
// view's size, so that conversions and passes still have their geometry.
void ZavoView::PrepGraphicsObject()
{
    const int scale = std::max(1, PixelScale());
    const PF_image* target = ViewImage();
    if (!target || target->fDepth != 32) {
        const int width = std::max(1, Width()) * scale, height = std::max(1, Height()) * scale;
        if (fOffscreenImage.fWidth != width || fOffscreenImage.fHeight != height) {
            if (fOffscreenImage.Initialize(width, height, 32) != PF_BaseImage::kOK)
                return;
        }
        target = &fOffscreenImage;
    }
    fGraphics->AttachToImage(target);
    fGraphics->SetViewMode(2);
    fGraphics->SetViewPixelScaling(scale);
}

void ZavoView::TakeViewSlot()
{
    fDoc->fCurView = this;
    for (int i = 0; i < ZavoDoc::kViewports; ++i) {
        if (fDoc->fViewportViews[static_cast<size_t>(i)] == this) {
            fDoc->fCurViewport = i;
            return;
        }
    }
    for (int i = 0; i < ZavoDoc::kViewports; ++i) {
        auto slot = static_cast<size_t>(i);
        if (!fDoc->fViewportViews[slot]) {
            fDoc->fViewportViews[slot] = this;
            fDoc->fCurViewport = i;
            fDoc->fOutsideViewEnabled[slot] = false;
            return;
        }
    }
    fDoc->fViewportViews.fill(nullptr);
    fDoc->fViewportViews[0] = this;
    fDoc->fCurViewport = 0;
    fDoc->fOutsideViewEnabled[0] = false;
}

// The document outlives its views and stays open after they go (another tab
// shown, a new layout): it must not keep pointing at this one.
void ZavoView::LeaveViewSlot()
{
    if (!fDoc)
        return;
    if (fDoc->fCurView == this)
        fDoc->fCurView = nullptr;
    for (ZavoView*& held : fDoc->fViewportViews) {
        if (held == this)
            held = nullptr;
    }
}

// --- View transform ---

float ZavoView::Zoom() const { return fGraphics->ViewZoom(); }
PF_Vector2 ZavoView::Pan() const { return fGraphics->ViewOffset(); }
float ZavoView::Rotation() const { return fGraphics->ViewRotation(); }

void ZavoView::SetViewTransform(float zoom, PF_Vector2 pan, float rotation)
{
    fGraphics->SetViewZoom(zoom);
    fGraphics->SetViewOffset(pan.x, pan.y);
    fGraphics->SetViewRotation(rotation);
}

void ZavoView::DiscardSavedCanvas()
{
    fSavedCanvas.Free();
    fSavedCanvasLayer = nullptr;
    fSavedCanvasLayerKey = "";
    fSavedCanvasTool = "";
}

// The box of the current layer's points (mode 0) or selected points (mode 1),
// or of its bounds.
ZavoView::Fit ZavoView::FitBox(int mode, float box[4])
{
    ZavoLayer* layer = fDoc->SelLayer();
    if (!layer)
        return Fit::kFrame;
    const int frame = fDoc->CurrentFrame();
    PF_Matrix m;
    layer->GetFullTransform(frame, &m, fDoc);
    if (layer->LayerType() != LT_VECTOR) {
        // A layer with nothing to bound (an empty group) is fitted at its origin.
        PF_BBox bounds = layer->Bounds(frame, false);
        if (bounds.IsEmpty()) {
            bounds.Clear();
            bounds.AccumulatePoint(PF_Vector3(0.0f, 0.0f, 0.0f));
        }
        m.TransformHomo(bounds);
        box[0] = bounds.fMin.x, box[1] = bounds.fMin.y, box[2] = bounds.fMax.x, box[3] = bounds.fMax.y;
        // A transform a damaged file made endless leaves no box to show (its
        // points are not numbers, and the box takes none of them).
        const bool finite = std::all_of(box, box + 4, [](float v) { return std::isfinite(v); });
        return finite && box[0] <= box[2] && box[1] <= box[3] ? Fit::kBox : Fit::kFrame;
    }
    M_Mesh* mesh = static_cast<MeshLayer*>(layer)->Mesh();
    if (mesh->CountPoints() == 0)
        return Fit::kFrame;
    int taken = 0;
    box[0] = box[1] = kEmptyBox;
    box[2] = box[3] = -kEmptyBox;
    for (int i = 0; i < mesh->CountPoints(); ++i) {
        const M_Point* point = mesh->Point(i);
        if (mode == 1 && !point->fSelected)
            continue;
        const PF_Vector3 p = Project(m, PF_Vector3(point->fPos.x, point->fPos.y, 0.0f), FloorDivisor);
        if (std::isnan(p.x) || std::isnan(p.y))
            continue;  // a point a damaged file left without a place
        box[0] = std::min(box[0], Clamp(p.x)), box[1] = std::min(box[1], Clamp(p.y));
        box[2] = std::max(box[2], Clamp(p.x)), box[3] = std::max(box[3], Clamp(p.y));
        ++taken;
    }
    if (mode == 1 && taken < 2)
        return Fit::kWholeLayer;
    return taken == 0 ? Fit::kFrame : Fit::kBox;
}

void ZavoView::ResetView(int mode)
{
    fAtReset = mode == 2;
    TakeViewSlot();
    fDoc->fOutsideViewEnabled[static_cast<size_t>(fDoc->fCurViewport)] = false;
    fDoc->DepthSort();
    fGraphics->SetViewRotation(0.0f);
    const float aspect = FrameAspect(*fDoc);
    float box[4] = {-aspect, -1.0f, aspect, 1.0f};
    if (mode == 0 || mode == 1) {
        switch (FitBox(mode, box)) {
        case Fit::kWholeLayer:
            ResetView(0);
            return;
        case Fit::kFrame:
            box[0] = -aspect, box[1] = -1.0f, box[2] = aspect, box[3] = 1.0f;
            break;
        case Fit::kBox:
            break;
        }
    }
    const float hw = (box[2] - box[0]) / 2.0f, hh = (box[3] - box[1]) / 2.0f;
    fGraphics->SetViewOffset(-(box[0] + box[2]) / 2.0f, -(box[1] + box[3]) / 2.0f);
    float zoom = kInitialZoom;
    if (hw != 0.0f && hh != 0.0f) {
        // Fitted to the view's size now, not the one it had at its last pass
        // (a window or a layout that resized it since). A pass under way has
        // the context set up for its own target: it is only read then.
        if (!fDrawing)
            PrepGraphicsObject();
        const float w = static_cast<float>(fGraphics->Width()), h = static_cast<float>(fGraphics->Height());
        zoom = kInitialZoom * std::min((w / h) / hw, 1.0f / hh);
    }
    SetZoomWithin(zoom);
    DiscardSavedCanvas();
    DrawMe();
}

PF_Vector2 ZavoView::Point2Vec(PF_Point pt, const PF_Matrix* m)
{
    const PF_Vector2 s = World(pt);
    PF_Matrix layerMatrix;  // the identity without a current layer
    if (m)
        layerMatrix = *m;
    else if (ZavoLayer* layer = fDoc->SelLayer())
        layer->GetFullTransform(fDoc->CurrentFrame(), &layerMatrix, fDoc);
    return OntoLayerPlane(layerMatrix, s);
}

PF_Vector2 ZavoView::OntoLayerPlane(const PF_Matrix& layerMatrix, PF_Vector2 s)
{
    const PF_Vector3 o = Project(layerMatrix, PF_Vector3(0, 0, 0), PlaneDivisor);
    const PF_Vector3 a = Project(layerMatrix, PF_Vector3(0.01f, 0, 0), PlaneDivisor);
    const PF_Vector3 b = Project(layerMatrix, PF_Vector3(0, 0.01f, 0), PlaneDivisor);
    const PF_Vector3 u(a.x - o.x, a.y - o.y, a.z - o.z), v(b.x - o.x, b.y - o.y, b.z - o.z);
    PF_Vector3 n(u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x);
    const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (length < 1e-6f)
        n = PF_Vector3(0, 0, 1);
    else
        n = PF_Vector3(n.x / length, n.y / length, n.z / length);
    // A plane seen edge-on has no depth under the point: the plane's own depth.
    const float z = n.z == 0.0f ? o.z : (n.x * o.x + n.y * o.y + n.z * o.z - n.x * s.x - n.y * s.y) / n.z;
    PF_Matrix inverse = layerMatrix;
    inverse.Invert();
    const PF_Vector3 result = Project(inverse, PF_Vector3(s.x, s.y, z), InverseDivisor);
    // A layer scaled to nothing along an axis has no point under the pointer:
    // its origin, rather than a point of no number that a tool would draw with.
    if (!std::isfinite(result.x) || !std::isfinite(result.y))
        return PF_Vector2(0.0f, 0.0f);
    return PF_Vector2(result.x, result.y);
}

void ZavoView::UILayerChange()
{
    PF_Layer* own = Layer();
    PF_Wnd* window = own ? own->Window() : nullptr;
    if (!window)
        return;
    PF_Rect frame(0, 0, Width() - 1, Height() - 1);
    ViewToWnd(frame);
    for (int i = 0; i < window->LayerCount(); ++i) {
        PF_Layer* other = window->LayerAt(i);
        const PF_Rect& o = other->Frame();
        const bool overlaps = o.left <= frame.right && frame.left <= o.right && o.top <= frame.bottom &&
                              frame.top <= o.bottom;
        if (other != own && overlaps && fDrawingEnabled)
            DrawMe();
    }
}

void ZavoView::SetOutsideView(float angle1, float angle2, const float* distance, const PF_Vector3* target)
{
    TakeViewSlot();
    const auto slot = static_cast<size_t>(fDoc->fCurViewport);
    fDoc->fOutsideViewEnabled[slot] = false;
    fDoc->DepthSort();
    fDoc->EnableOutsideView(true);
    fGraphics->SetViewOffset(0.0f, 0.0f);
    fGraphics->SetViewZoom(1.0f);
    fDoc->fOutsideViewPitch[slot] = angle1;
    fDoc->fOutsideViewYaw[slot] = angle2;
    if (distance)
        fDoc->fOutsideViewRadius[slot] = *distance;
    if (target)
        fDoc->fOutsideViewTarget[slot] = *target;
    DiscardSavedCanvas();
    DrawMe();
}

// --- Tracing image and stereo ---

void ZavoView::SetTracingImage(const char* path)
{
    fTracingLayer->UnloadImage();
    fTracingOn = true;
    fTracingImagePath = PF_Path(path ? path : "");
    fTracingReadPath = PF_Path();
    DrawMe();
}

// Only an existing file is read: a missing one would show the placeholder.
std::unique_ptr<ImageLayer> ZavoView::ReadTracingImage(ZavoDoc* doc, const char* path)
{
    auto layer = std::make_unique<ImageLayer>();
    layer->SetImmuneToCamera(true);
    layer->fReadsFileDirectly = true;
    if (!path || !IsExistingFile(PF_Path(path)))
        return layer;
    if (const TracingReadObserver observer = sTracingReadObserver.load())
        observer(path);
    layer->SetDoc(doc);
    // One file, whatever its name holds: a bar would otherwise part it into a sequence.
    layer->SetSourceSequence({PF_String(path)});
    // As tall as the frame, in the picture's shape.
    const int width = layer->PixelWidth(), height = layer->PixelHeight();
    if (width > 0 && height > 0)
        layer->SetSize(2.0f * static_cast<float>(width) / static_cast<float>(height), 2.0f);
    return layer;
}

void ZavoView::TakeTracingImage(const char* path, std::unique_ptr<ImageLayer> read)
{
    fTracingLayer = std::move(read);
    fTracingOn = true;
    fTracingImagePath = PF_Path(path ? path : "");
    // A picture handed over unread is read at the next draw.
    const PF_BaseImage* picture = TracingPicture();
    fTracingReadPath = picture && picture->fPixels ? fTracingImagePath : PF_Path();
    DrawMe();
}

std::unique_ptr<ImageLayer> ZavoView::HandOverTracingImage()
{
    return std::exchange(fTracingLayer, ReadTracingImage(fDoc, nullptr));
}

ZavoView::TracingReadObserver ZavoView::SetTracingReadObserver(TracingReadObserver observer)
{
    return sTracingReadObserver.exchange(observer);
}

const PF_BaseImage* ZavoView::TracingPicture() const
{
    return fTracingLayer->Image();
}

bool ZavoView::IsTracingEnabled() const
{
    if (const PF_BaseImage* picture = TracingPicture(); picture && picture->fPixels)
        return true;
    return IsExistingFile(fTracingImagePath);
}

void ZavoView::TurnStereoOn(bool on)
{
    fStereoOn = on && IsStereoEnabled();
    DrawMe();
}

bool ZavoView::IsStereoEnabled() const
{
    return fDoc && fDoc->StereoSeparation() >= kStereoThreshold;
}

void ZavoView::SetQualityFlags(unsigned int flags)
{
    fQualityFlags = flags;
    if (!sSingleViewport || !sSingleViewport(*this))
        return;
    ZavoGlobals::QualityFlags = static_cast<int>(flags);
    // A pass under way (a tool setting them as it draws) puts back at its end
    // what the application had at its start: these, now.
    if (fPassEntryFlags)
        *fPassEntryFlags = static_cast<int>(flags);
}

void ZavoView::TurnTracingOn(bool on)
{
    fTracingOn = on;
    DrawMe();
}

bool ZavoView::GPUMode() const
{
    return NativeView() && IsContextCurrent() ? fGPUMode : false;
}

void ZavoView::RefreshView()
{
    if (!NativeView())
        RefreshNow();
}
