#pragma once
#include "pf_baseimage.h"
#include "pf_glview.h"
#include "pf_path.h"
#include "pf_stopwatch.h"
#include "pf_string.h"
#include "pf_vector2.h"

#include <memory>

class ImageLayer;
class PF_Graphics_OpenGL_Fixed;
class PF_Matrix;
class PF_Message;
struct PF_Vector3;
class ToolScript;
class XGraphics;
class ZavoDoc;
class ZavoLayer;
struct MouseEvent;

// One canvas viewport of the main window: the document seen through its own
// pan, zoom and rotation, a tracing image behind it, the stereo and outside
// view switches, and the conversion of view points to layer coordinates that
// every tool relies on. The main layer makes one, two or four of them for the
// current document. Main thread only.
class ZavoView : public PF_GLView {
public:
    static constexpr float kInitialZoom = 0.9f;
    static constexpr int kRedrawMessage = -1004;

    // `rect` in its layer's coordinates, edges inclusive; `showFocusFrame` for
    // the views of a split layout. The document is not owned.
    ZavoView(PF_Rect rect, ZavoDoc* doc, unsigned int followFlags, bool showFocusFrame);
    ~ZavoView() override;

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;
    void HandleMessage(PF_Message* message) override;
    void SetShape(int width, int height) override;
    void SetShapeEventless(int width, int height) override;
    void AttachedToWindow() override;
    void DetachedFromWindow() override;
    void OnDraw() override {}  // drawing happens in OnGLDraw or InitBackground
    void InitBackground() override;
    bool AcceptsFocus() override { return true; }
    void OnGLDraw() override;

    // Fits the view: 2 the document frame, 0 the current layer, 1 the selected
    // points of the current vector layer.
    void ResetView(int mode);
    // The layer coordinates under a view point, through `m`, or through the
    // current layer's full transform when `m` is null (the identity without a
    // current layer).
    PF_Vector2 Point2Vec(PF_Point pt, const PF_Matrix* m);
    // A window layer came or went: redraws when another layer overlaps the view.
    void UILayerChange();
    // Turns the orbit view of the view's slot on; null keeps the document's value.
    void SetOutsideView(float angle1, float angle2, const float* distance, const PF_Vector3* target);
    void SetTracingImage(const char* path);
    bool IsTracingEnabled() const;
    void TurnStereoOn(bool on);

    // What the script bindings call.
    unsigned int QualityFlags() const { return fQualityFlags; }
    void SetQualityFlags(unsigned int flags);
    void TurnTracingOn(bool on);
    bool IsTracingOn() const { return fTracingOn; }
    bool IsStereoEnabled() const;
    bool IsStereoOn() const { return fStereoOn; }
    bool GPUMode() const;
    XGraphics* Graphics() const { return fGraphics.get(); }
    void RefreshView();
    // A redraw: nothing while drawing is disabled; else the native view is
    // marked for display, or the view is drawn and shown at once.
    void DrawMe();

    // The view transform of the drawing context.
    float Zoom() const;
    PF_Vector2 Pan() const;
    float Rotation() const;  // radians
    void SetViewTransform(float zoom, PF_Vector2 pan, float rotation);
    // Drops the snapshot of the canvas that the current tool keeps.
    void DiscardSavedCanvas();

    ZavoDoc* Document() const { return fDoc; }
    // Says whether the main window layer shows a single viewport; set by it.
    static bool (*sSingleViewport)();

    ZavoDoc* fDoc;
    ZavoLayer* fMouseDownLayer = nullptr;
    int fMouseDownFrame = 0;
    unsigned int fRedrawTimer = 0;
    ToolScript* fTool = nullptr;  // not owned
    bool fNeedsInitialReset = true;
    bool fDrawingEnabled = true;
    bool fGPUMode = false;
    bool fDrawing = false;
    bool fAtReset = true;
    std::unique_ptr<MouseEvent> fMouseEvent;
    unsigned int fQualityFlags = 0;
    bool fTracingOn = false;
    PF_Path fTracingImagePath;
    std::unique_ptr<ImageLayer> fTracingLayer;
    bool fStereoOn = false;
    bool fShowFocusFrame;
    int fInteraction = 0;
    PF_BaseImage fOffscreenImage;
    PF_BaseImage fSavedCanvas;
    ZavoLayer* fSavedCanvasLayer = nullptr;
    PF_String fSavedCanvasTool;
    unsigned int fHighlightEdges = 0;
    PF_Stopwatch fFrameRateWatch;
    PF_String fFrameRateText = "Computing FPS...";

    // --- The drawing pass, onion skins, pixel capture, guides and overlays ---
    // One complete drawing pass of the current frame into the view's target;
    // a call made while a pass runs returns at once.
    void DrawViewContents();
    // The visible top-level layers once, in depth order, with modes 0, 1 and 3.
    void InnerDraw();
    // Other frames of the animation, tinted, into the current target.
    void DrawOnionskins();
    // What the view drew last, cropped to the camera frame and made opaque;
    // 32 by 32 black before any drawing. The flag is not read.
    void CapturePixels(PF_BaseImage& image, bool unused);
    // A mouse-down in developer mode starts the frame-rate readout afresh.
    void RestartFrameRate();
    // The main window layer answers these; unset, the view stands alone (one
    // viewport, not playing, no timeline drag, no developer mode).
    static bool (*sPlaying)();
    static bool (*sTimelineHeld)();
    static bool (*sDebugMode)();

    // The touch state the input side keeps ("FingersTouching", "FingerCount",
    // "Mouse_<i>", "TouchState_<i>"), drawn as touch points; not owned.
    const PF_Message* fOverlayTouchState = nullptr;
    // Set by the pointer input while a tool or a navigation drag runs.
    bool fToolMouseDown = false;
    bool fPanDrag = false, fZoomDrag = false, fRotateDrag = false;
    int fGridLinesDrawn = 0;  // lines of the last pass's grid
    PF_BaseImage fScratchImage;
    PF_BaseImage fStereoImage;
    PF_BaseImage fCaptureImage;
    struct FrameRateStats {
        float windowStart = 0.0f;  // seconds on fFrameRateWatch
        float frameStart = 0.0f;
        float accumulator = 0.0f;
        int frameCount = 0;
        int rate = 0;
        int frameRate = 0;
        int minimum = 100000;
        int maximum = 0;
        bool perSecond = true;
    } fFrameRate;

private:
    // The slot of the document's four views that this view draws: its own, the
    // first empty one, or slot 0 after emptying all four.
    void TakeViewSlot();
    // The drawing context on an image of the view's size in device pixels.
    void PrepGraphicsObject();
    enum class Fit { kFrame, kBox, kWholeLayer };
    Fit FitBox(int mode, float box[4]);

    std::unique_ptr<XGraphics> fGraphics;  // exists for the whole life of the view

    // --- The drawing pass (zavoview_draw.cpp) ---
    enum class Target { kViewImage, kOffscreen, kOpenGL };
    Target ChooseTarget();
    void BeginTarget(Target target);
    void AdjustQualityFlags();
    bool ToolRefusesGPU();
    void ClearBackground(bool stereo);
    void DrawStereo();
    void DrawTracingImage();
    void DrawCurrentLayerPass();
    void DrawLayerOf(ZavoLayer* current, ZavoLayer* drawn);
    void DrawToolOverlay();
    void DecideGPUMode(bool drewWithOpenGL);
    void StartRedrawTimer();
    bool OverlappedByOtherLayer() const;
    ZavoLayer* LayerByDepth(int i) const;
    bool InOutsideView() const;
    // --- Guides and overlays (zavoview_guides.cpp) ---
    void DrawGrid();
    void Draw3DAxes();
    void DrawNormalViewGuides();
    void DrawOffscreenMask(float aspect);
    void DrawOutsideCamera();
    void DrawPixelOverlays();
    void DrawTouchPoints();
    void DrawFocusFrame();
    void DrawEdgeHighlights();
    void BeginFrameRate();
    void EndFrameRate();
    void SetSmoothLines(bool on);
    static void SetPen(PF_Graphics_OpenGL_Fixed& g, int width);

    // Plain context in view pixels over the same target, for the overlays.
    std::unique_ptr<PF_Graphics_OpenGL_Fixed> fOverlay;
    Target fLastTarget = Target::kViewImage;
    bool fInGLDraw = false;  // inside the native view's own redraw
    bool fFrameRateActive = false;
    bool fPassDrawn = false;  // a pass has drawn into the target
};
