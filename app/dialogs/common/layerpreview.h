#pragma once
#include "pf_baseimage.h"  // held by value
#include "pf_view.h"
#include "xgraphics.h"     // held by value

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class PF_Wnd;
class ZavoDoc;
class ZavoLayer;

// A dialog's look at one layer of a document, or at the whole document
// rendered. Owners set the fields after construction. The whole document
// renders from a copy on a worker, so that a heavy one never freezes the
// dialog: the view shows the last picture until the new one is done. A layer
// draws the same way when its owner asks for it (fLayerOnWorker).
class LayerPreview : public PF_View {
public:
    enum FitMode : int {
        kKeepView = 0,   // the context's zoom and offset as they are
        kFitLayer = 1,   // the layer's extent fills 0.9 of the view
        kActualSize = 2, // zoom 1 without offset
    };

    LayerPreview();
    ~LayerPreview() override;

    // Draws, then shows the view's area of its layer; nothing outside a layer.
    void Refresh() override;
    // Points the drawing context at the view's area, origin at its centre,
    // and draws.
    void InitBackground() override;
    // Draws only with a document, inside a layer, onto a target.
    void DrawMe();

    // The zoom that fits a box of half-widths hx and hy into a view of the
    // given proportions: 0.9 of it, never below 0.01; 0.9 for a flat box.
    static float FitZoom(float aspect, float hx, float hy);
    // True while a render or a layer drawing runs on the worker.
    bool Rendering() const { return fWorker.joinable(); }
    void DetachedFromWindow() override;

    // Called on the worker between the render's steps; tests hold a render
    // in progress with it. Empty by default.
    static std::function<void(const std::atomic<bool>& cancelled)> sBetweenRenderSteps;

    bool fRenderWholeDoc = false;
    // The layer is drawn from a copy of its document on the worker: the live
    // document may hold a layer too heavy to draw while the window waits.
    bool fLayerOnWorker = false;
    int fFitMode = kKeepView;
    bool fDrawOutline = true;
    ZavoDoc* fDoc = nullptr;      // not owned
    ZavoLayer* fLayer = nullptr;  // not owned
    bool fQuality = true;         // display quality bit 8 while the layer draws
    XGraphics fGraphics;          // targets the view's pixels
    PF_BaseImage fLayerImage;     // the layer's drawing buffer, the view's size

private:
    void ClearToBackground();
    void RenderWholeDocument();
    void StartWholeDocumentRender(int width, int height);
    void StopWorker();
    void RenderOnWorker();
    static void PollRender(PF_Handler* handler, unsigned int id);
    void TakeRenderedPicture();
    void DrawLayer();
    void DrawLayerFromWorker();
    void StartLayerDrawing();
    void DrawLayerOnWorker();
    void StartWorker(void (LayerPreview::*job)(), PF_Wnd* window);
    void ShowPicture();

    std::thread fWorker;
    std::atomic<bool> fCancel{false};
    std::atomic<bool> fRendered{false};   // the worker's picture is complete
    std::atomic<bool> fFinished{false};   // the worker's job has ended
    std::unique_ptr<ZavoDoc> fRenderDoc;  // the worker's copy of the document
    // What the worker draws the layer with: the copy's layer, the frame, the
    // look, and the view it reads and (fitted) hands back.
    ZavoLayer* fRenderLayer = nullptr;
    // The last layer handed to the worker from its document's tree; its
    // address only, never followed once the layer has left the tree.
    const ZavoLayer* fLayerDrawnFromTree = nullptr;
    int fRenderFrame = 0;
    int fRenderFitMode = kKeepView;
    int fRenderQuality = 0;
    int fRenderPixelScale = 1;
    int fRenderWidth = 1, fRenderHeight = 1;
    float fRenderZoom = 1;
    PF_Vector2 fRenderOffset;
    PF_BaseImage fRenderImage;            // the worker's until fRendered
    PF_BaseImage fPicture;                // the last finished picture
    bool fPictureCurrent = false;         // no change since it was started
    PF_Wnd* fPollWindow = nullptr;        // holds the timer that looks for the picture
    unsigned int fPollTimer = 0;
};
