#pragma once
#include "pf_baseimage.h"
#include "pf_glview.h"
#include "pf_path.h"
#include "pf_stopwatch.h"
#include "pf_string.h"
#include "pf_vector2.h"

#include <memory>

class ImageLayer;
class PF_Matrix;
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

private:
    // The slot of the document's four views that this view draws: its own, the
    // first empty one, or slot 0 after emptying all four.
    void TakeViewSlot();
    // The drawing context on an image of the view's size in device pixels.
    void PrepGraphicsObject();
    enum class Fit { kFrame, kBox, kWholeLayer };
    Fit FitBox(int mode, float box[4]);
    void DrawDocumentFrame();

    std::unique_ptr<XGraphics> fGraphics;  // exists for the whole life of the view
};
