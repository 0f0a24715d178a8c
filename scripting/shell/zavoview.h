#pragma once
#include "pf_baseimage.h"
#include "pf_glview.h"
#include "pf_path.h"
#include "pf_rgbcolor.h"
#include "pf_stopwatch.h"
#include "pf_string.h"
#include "pf_vector2.h"

#include <cmath>
#include <memory>
#include <vector>

class ImageLayer;
class M_Mesh;
class M_Shape;
class MeshLayer;
class ParticleLayer;
class PF_FiveFingerHoldGestureRecognizer;
class PF_Graphics_OpenGL_Fixed;
class PF_Matrix;
class PF_Menu;
class PF_Message;
class ScriptInterface;
class SwitchLayer;
struct PF_Vector3;
class ToolScript;
class ViewField;
class XGraphics;
class XGraphicsBands;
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
    // The window's paint: draws the software pass asked for since the last one.
    void OnDraw() override;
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
    // Where a world point on the screen lies on a layer's own plane; `layerMatrix`
    // is the layer's transform, camera included, whose projection leaves the
    // point no depth of its own: it takes the plane's depth under it.
    static PF_Vector2 OntoLayerPlane(const PF_Matrix& layerMatrix, PF_Vector2 s);
    // A window layer came or went: redraws when another layer overlaps the view.
    void UILayerChange();
    // Turns the orbit view of the view's slot on; null keeps the document's value.
    void SetOutsideView(float angle1, float angle2, const float* distance, const PF_Vector3* target);
    void SetTracingImage(const char* path);
    // The layer that shows the tracing picture at `path` for `doc`, read at
    // once; it touches no view, so a worker may read it while the window goes on.
    static std::unique_ptr<ImageLayer> ReadTracingImage(ZavoDoc* doc, const char* path);
    // Shows `read` (ReadTracingImage of `path`) as the tracing image.
    void TakeTracingImage(const char* path, std::unique_ptr<ImageLayer> read);
    // The tracing image as read, for a view that replaces this one; this one
    // keeps an empty one.
    std::unique_ptr<ImageLayer> HandOverTracingImage();
    // Told of each tracing picture as its read starts, on the thread that
    // reads it; returns the previous one.
    using TracingReadObserver = void (*)(const char* path);
    static TracingReadObserver SetTracingReadObserver(TracingReadObserver observer);
    const PF_BaseImage* TracingPicture() const;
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
    // marked for display, or a software pass is asked for at the window's next
    // paint, which draws once for all the requests made until then.
    void DrawMe();
    // Draws the software pass asked for and not drawn yet, at once: whatever
    // reads the view's pixels calls it first and sees every change made before.
    void DrawPendingPass();

    // The view transform of the drawing context.
    float Zoom() const;
    PF_Vector2 Pan() const;
    float Rotation() const;  // radians
    void SetViewTransform(float zoom, PF_Vector2 pan, float rotation);
    // The zoom a user's navigation reaches: limited to 0.01 to 10000 times; a
    // zoom that is not a number leaves the view as it is.
    void SetZoomWithin(float zoom);
    // Drops the snapshot of the canvas that the current tool keeps.
    void DiscardSavedCanvas();


    // --- Pointer, tablet and touch input for the current tool (zavoview_input.cpp) ---
    // A press is a navigation gesture (secondary button or space bar held) or
    // goes to the tool's "OnMouseDown"; moves and the release follow it.
    void OnMouseDown(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override;
    void OnMouseMove(PF_Point where, unsigned int modifiers, PF_Message* details) override;
    void OnMouseUp(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override;
    // The layer a tool draws into: the current layer, or the active child of a
    // current switch layer drawn frame by frame.
    ZavoLayer* DrawingLayer() const;
    // Says whether the main window layer of the view's window holds the space
    // bar down; set by it.
    static bool (*sSpaceBarHeld)(const ZavoView& view);
    // The tool that last took a press.
    static ToolScript* sLastUsedTool;
    static constexpr int kFirstSwitchChoice = 13000;

    // --- View navigation (zavoview_navigation.cpp) ---
    // Drag steps; the script operations of the same names call them too.
    void PanDown(PF_Point pt);
    void PanMoved(PF_Point pt);
    void PanUp(PF_Point) {}
    void ZoomDown(PF_Point pt);
    void ZoomMoved(PF_Point pt);
    void ZoomUp(PF_Point pt);
    void RotateDown(PF_Point pt);
    void RotateMoved(PF_Point pt);
    void RotateUp(PF_Point) {}
    // The orbit camera of the view's slot (the document's outside view). A
    // drag changes its distance instead of its angles when `distance` is
    // asked for or Option was held at the press.
    void OrbitDown(PF_Point pt, bool distance = false);
    void OrbitMoved(PF_Point pt);
    void OrbitUp(PF_Point) {}
    // Zooms by `factor` about a view point, which keeps its pixel.
    void ZoomAt(PF_Point pt, float factor);
    // The box with corners a and b (view points) fills the view's height.
    void ZoomToBox(PF_Point a, PF_Point b);
    void OnMouseWheel(float distance, PF_Point where, unsigned int modifiers, PF_Message* details) override;
    void OnGestureMagnification(float magnification, PF_Point where, unsigned int modifiers,
                                PF_Message* details) override;
    void OnGestureRotation(float degrees, PF_Point where, unsigned int modifiers, PF_Message* details) override;
    void OnGestureSmartMagnify(PF_Point where, unsigned int modifiers, PF_Message* details) override;

    // --- The preview of the current particle layer (zavoview_particles.cpp) ---
    // Start runs the particles of the current particle layer on, a frame per
    // tick at the document's frame rate, while the document's frame stays;
    // Stop holds them where they are; Reset puts them back as the document's
    // frame has them. View state only: nothing is keyed, changed or saved. A
    // change of the document's frame or of the current layer ends it too.
    void StartParticlePreview();
    void StopParticlePreview();
    void ResetParticlePreview();
    bool IsParticlePreviewRunning() const { return fParticleTimer != 0; }
    static constexpr int kParticleTick = -1018;

    // --- Picking (zavoview_picking.cpp) ---
    // What lies under a view point, found by drawing the candidates in white
    // into a scratch picture clipped to a square of half-width `size` pixels.
    ZavoLayer* PickGlobalLayer(PF_Point pt, int size);
    ZavoLayer* PickGlobalLayer(PF_Point pt, ZavoLayer* layer, int size);
    // On entry the ids name an edge to leave out; on return the edge found, or -1, -1.
    void PickEdge(PF_Point pt, ZavoLayer* layer, int* curveID, int* segID, int size, int firstSkipped,
                  int lastSkipped);
    ZavoLayer* PickGlobalEdge(PF_Point pt, ZavoLayer* layer, int* curveID, int* segID, int size);
    M_Shape* PickGlobalShape(PF_Point pt, ZavoLayer* layer, int lastShape, int size);
    // The operations tools call through their view.
    int PickPoint(PF_Point pt, int size);
    void ScriptPickEdge(PF_Point pt, int* curveID, int* segID, int size);
    PF_Point PickEdgeAlongLine(PF_Point start, PF_Point end, int* curveID, int* segID, int lo, int hi);
    PF_Point PickEdgeAlongCurve(PF_Point p0, PF_Point p1, PF_Point p2, PF_Point p3, int* curveID, int* segID,
                                int lo, int hi, bool skipNearStart, bool skipNearEnd);
    ZavoLayer* ScriptPickGlobalEdge(PF_Point pt, int* curveID, int* segID, int size);
    int PickShape(PF_Point pt, int maxID, int size);
    int PickBone(PF_Point pt, PF_Vector2 vec, ZavoLayer* layer, bool exact, int size, int excludeBone);
    void FloodSelect(PF_Point pt, int searchRadius, bool abortIfLeaking, int gapSize);
    M_Shape* ScriptPickGlobalShape(PF_Point pt, int maxID, int size);
    int PickFace(PF_Point pt, int size);
    // The colour the view last showed under the point, opaque; white outside.
    rgb_color SampleColor(PF_Point pt);
    // The selected segments of the drawing layer as the shape they would make,
    // drawn over the canvas in the selection colour (a tool's overlay).
    void DrawPreviewShape(bool fill, bool outline);

    ZavoDoc* Document() const { return fDoc; }
    // Says whether the main window layer of the view's window shows a single
    // viewport; set by it.
    static bool (*sSingleViewport)(const ZavoView& view);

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
    std::unique_ptr<ViewField> fMouseEventView;  // its view, while a script may point it elsewhere
    unsigned int fQualityFlags = 0;
    bool fTracingOn = false;
    PF_Path fTracingImagePath;
    // The path the view last read its tracing picture from: a file that gave
    // no picture is not read again at every draw, only once chosen again.
    PF_Path fTracingReadPath;
    std::unique_ptr<ImageLayer> fTracingLayer;
    bool fStereoOn = false;
    bool fShowFocusFrame;
    int fInteraction = 0;
    PF_BaseImage fOffscreenImage;
    PF_BaseImage fSavedCanvas;
    // Compared only, with its key: another layer may come to the same address.
    ZavoLayer* fSavedCanvasLayer = nullptr;
    PF_String fSavedCanvasLayerKey;
    PF_String fSavedCanvasTool;
    // Input and navigation state (the drag flags are with the drawing's).
    PF_Point fDragStartPt, fDragLastPt;  // view points
    PF_Vector2 fDragStartPan;
    float fDragStartValue = 0.0f;  // zoom or rotation at the drag's start; the running rotation total
    float fTurnShown = NAN;        // the rotation the running total last gave the view; none after a zoom drag
    float fTouchStartAngle = 0.0f, fTouchStartRotation = 0.0f, fTouchStartScale = 0.0f, fTouchStartZoom = 0.0f;
    float fOrbitStart[3] = {0.0f, 0.0f, 0.0f};  // elevation, azimuth, distance at the orbit's start
    bool fOrbitDistance = false;                // the orbit drag changes the distance
    unsigned int fModifiers = 0;  // of the latest pointer event: 1 Shift, 2 Command, 4 Option, 8 Control
    unsigned int fDownModifiers = 0;  // at the latest press
    bool fTouchRotating = false;
    float fLastPressure = 0.0f;
    std::unique_ptr<PF_Message> fTouchState;
    SwitchLayer* fSwitchMenuLayer = nullptr;
    // The children the open menu offers, by index; only compared, never read.
    std::vector<const ZavoLayer*> fSwitchMenuChildren;
    std::unique_ptr<PF_Menu> fSwitchMenu;
    std::unique_ptr<PF_FiveFingerHoldGestureRecognizer> fFiveFingerHold;
    unsigned int fHighlightEdges = 0;
    PF_Stopwatch fFrameRateWatch;
    PF_String fFrameRateText = "Computing FPS...";

    // --- The drawing pass, onion skins, pixel capture, guides and overlays ---
    // One complete drawing pass of the current frame into the view's target;
    // a call made while a pass runs returns at once.
    void DrawViewContents();
    // Passes drawn since the view was made; what measures redraws reads it.
    int PassesDrawn() const { return fPassesDrawn; }
    // The visible top-level layers once, in depth order, with modes 0, 1 and 3.
    void InnerDraw();
    // Other frames of the animation, tinted, into the current target.
    void DrawOnionskins();
    // What the view drew last, cropped to the camera frame and made opaque;
    // 32 by 32 black before any drawing. The flag is not read.
    void CapturePixels(PF_BaseImage& image, bool unused);
    // A mouse-down in developer mode starts the frame-rate readout afresh.
    void RestartFrameRate();
    // The main window layer of the view's window answers these; unset, the
    // view stands alone (one viewport, not playing, no timeline drag, no
    // developer mode).
    static bool (*sPlaying)(const ZavoView& view);
    static bool (*sTimelineHeld)(const ZavoView& view);
    static bool (*sDebugMode)();

    // The touch state the input side keeps ("FingersTouching", "FingerCount",
    // "Mouse_<i>", "TouchState_<i>"), drawn as touch points; not owned.
    const PF_Message* fOverlayTouchState = nullptr;
    // Set by the pointer input while a tool or a navigation drag runs.
    bool fToolMouseDown = false;
    bool fPanDrag = false, fZoomDrag = false, fRotateDrag = false, fOrbitDrag = false;
    // A zoom box under way that the OpenGL canvas's passes draw, from
    // fDragStartPt to fDragLastPt.
    bool fZoomBoxShown = false;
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
    // --- Input (zavoview_input.cpp) ---
    bool IsNavigationPress(int button) const;
    void StartNavigation(PF_Point pt, unsigned int modifiers);
    void PickAndSelectLayer(PF_Point pt, bool parentGroup);
    void UpdateWarpMeshOfDrawingLayer(ZavoLayer* layer);
    void OpenSwitchMenu(PF_Point pt);
    void ChooseSwitchChild(int index);
    // Fills the tool's record for a press (`press`), a move or a release.
    void FillMouseEvent(PF_Point pt, unsigned int modifiers, PF_Message* details, int kind);
    // Calls the tool's method with the interface and the record; false
    // without the method.
    bool CallTool(const char* method, ScriptInterface& context);
    void StampEditedLayers();
    // The switch-menu choices and the device notices.
    static bool IsInputMessage(int what);
    void HandleInputMessage(PF_Message* message);
    // The redraw tick waits while a tool drags or the animation plays.
    bool HoldsRedraw() const;
    void HandleDeviceNotice(PF_Message* message);
    void ReadTouches(PF_Message& state);
    // --- The particle preview ---
    ParticleLayer* CurrentParticleLayer() const;
    ParticleLayer* PreviewedParticleLayer() const;
    void StepParticlePreview();
    void KillParticleTimer();
    PF_String fPreviewedParticles;  // the UUID of the layer previewed; empty: none
    unsigned int fParticleTimer = 0;
    int fParticleSteps = 0;  // of the preview under way
    // --- Navigation ---
    // Keeps world point `world` under view pixel `anchor` after a zoom change.
    void HoldAnchor(PF_Point anchor, PF_Vector2 world);
    // The view transform a user's navigation reaches: a zoom between 0.01 and
    // 10000 times; a zoom, pan or turn that is not a finite number leaves it.
    void SetPanIfFinite(PF_Vector2 pan);
    void SetRotationIfFinite(float radians);
    void ApplyZoomBox();
    void NavigateTouches(const PF_Message& state);
    // The world point under a view pixel; asked during a pass, it leaves the
    // pass's drawing context as it is.
    PF_Vector2 World(PF_Point pt);
    // --- Picking ---
    class PickScope;
    // Draws the pass that waits, for a pick to see what the canvas shows. The
    // tool's script may close the view during the pass: false then, and the
    // pick gives nothing and touches the view no more. False as well while a
    // pass draws: the pick finds nothing.
    bool PassDrawnForPick();
    // `placed` gives the transform: the layer itself, or the text layer around it.
    bool PickVectorLayer(PF_Point pt, MeshLayer* layer, int size, ZavoLayer* placed);
    bool PickOtherLayer(PF_Point pt, ZavoLayer* layer, int size);
    // The top-most of shapes 0 to lastShape (all for -1 or beyond) under the square.
    int PickShapeIndex(PF_Point pt, MeshLayer* layer, int lastShape, int size, bool detachStyles);
    MeshLayer* DrawingVectorLayer() const;
    MeshLayer* VectorLayerToPick();
    bool DrawEdgesForWalk(MeshLayer* layer, int curveID, int segID, int lo, int hi);
    bool WalkHit(PF_Vector2 p, PF_Point* hit) const;
    bool ClipWalk(double ax, double ay, double dx, double dy, double* from, double* to) const;
    PF_Point WalkFound(PF_Point hit, MeshLayer* layer, int* curveID, int* segID, int lo, int hi);
    static PF_Point WalkMissed(PF_Point start, int* curveID, int* segID);
    void DrawBoneForPick(const PF_Matrix& placement, float length, float scale);
    static float BoneDistance(const PF_Matrix& placement, float length, PF_Vector2 vec);
    void DrawFloodOutlines(M_Mesh* mesh, float gap);
    bool FloodFromPoint(PF_Point pt, bool abortIfLeaking);
    void SelectEnclosingSegments(M_Mesh* mesh, int searchRadius);
    bool FilledNear(PF_Vector2 scaled, int radius) const;
    // The slot of the document's four views that this view draws: its own, the
    // first empty one, or slot 0 after emptying all four.
    void TakeViewSlot();
    void LeaveViewSlot();
    // The drawing context on an image of the view's size in device pixels.
    void PrepGraphicsObject();
    enum class Fit { kFrame, kBox, kWholeLayer };
    Fit FitBox(int mode, float box[4]);

    std::unique_ptr<XGraphics> fGraphics;  // exists for the whole life of the view
    // The software passes' bands, one per render thread allowed (none for one).
    XGraphicsBands* Bands();
    std::unique_ptr<XGraphicsBands> fBands;

    // --- The drawing pass (zavoview_draw.cpp) ---
    enum class Target { kViewImage, kOffscreen, kOpenGL };
    Target ChooseTarget();
    void BeginTarget(Target target);
    void AdjustQualityFlags();
    bool ToolRefusesGPU();
    void ClearBackground(bool stereo);
    void DrawStereo();
    void DrawTracingImage();
    int PassFlags() const;  // the view's flags as a pass draws with them
    void DrawCurrentLayerPass();
    void DrawLayerOf(ZavoLayer* current, ZavoLayer* drawn);
    void DrawToolOverlay();
    void DecideGPUMode(bool drewWithOpenGL);
    void RequestPass();
    // A snapshot the current tool kept survives the redraws it asks for; one
    // another tool kept goes.
    void KeepSnapshotOfCurrentToolOnly();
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
    int* fPassEntryFlags = nullptr;  // the application's flags a pass under way puts back at its end
    bool fMultisampledPass = false;  // an antialiased OpenGL pass, resolved at its end
    bool fFrameRateActive = false;
    bool fPassDrawn = false;  // a pass has drawn into the target
    int fPassesDrawn = 0;
    bool fPassPending = false;  // a software pass waits for the window's paint
};
