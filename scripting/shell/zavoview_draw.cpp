// The canvas view's drawing pass: where the frame is drawn (through OpenGL,
// into an offscreen image blitted to the OpenGL surface, or into the view's
// own image), the layers in depth order with the draw mode that tells each
// where it stands against the current layer, the tracing image, the editing
// pass of the current layer with the tool's overlay, and the choice of
// OpenGL or software for the next frame.
#include "zavoview.h"

#include "grouplayer.h"  // a parent group is a layer
#include "imagelayer.h"
#include "pf_deletionwatch.h"
#include "pf_glviewstate.h"
#include "pf_graphics_opengl_fixed.h"
#include "pf_imageops.h"
#include "pf_layer.h"
#include "pf_wnd.h"
#include "scriptinterface.h"
#include "scriptmanager.h"
#include "switchlayer.h"
#include "toolscript.h"
#include "xgraphics.h"
#include "xgraphicsbands.h"
#include "zavoconsole.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavolayer.h"
#include "zavothreadedrendermgr.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstring>

bool (*ZavoView::sPlaying)(const ZavoView&) = nullptr;
bool (*ZavoView::sTimelineHeld)(const ZavoView&) = nullptr;
bool (*ZavoView::sDebugMode)() = nullptr;

namespace {

constexpr float kRedrawSeconds = 0.01f;
constexpr float kStereoThreshold = 1e-6f;
constexpr float kSegmentPixels = 10.0f;
constexpr float kPlaybackSegmentPixels = 40.0f;
// Without highlighting, wireframe gives way to fills, outlines, transparency,
// brushes and shape effects.
constexpr int kHighlightOffClear = 0x68E;
constexpr int kHighlightOffSet = 0x68C;

bool Ask(bool (*hook)(), bool unset)
{
    return hook ? hook() : unset;
}

bool Ask(bool (*hook)(const ZavoView&), const ZavoView& view, bool unset)
{
    return hook ? hook(view) : unset;
}

bool ToolNamed(const ZavoDoc* doc, const char* name)
{
    return std::strcmp(doc->fCurrentTool.Buffer(), name) == 0;
}

ZavoLayer* TopLevelAncestor(ZavoLayer* layer)
{
    while (layer->Parent())
        layer = layer->Parent();
    return layer;
}

// A red and cyan picture: red from the first eye, green and blue from the
// second, opaque.
void CombineEyes(const PF_image& first, const PF_image& second)
{
    for (int y = 0; y < first.fHeight; ++y) {
        uint8_t* a = first.fPixels + static_cast<ptrdiff_t>(y) * first.fRowBytes;
        const uint8_t* b = second.fPixels + static_cast<ptrdiff_t>(y) * second.fRowBytes;
        for (int x = 0; x < first.fWidth; ++x, a += 4, b += 4) {
            a[0] = 255;
            a[2] = b[2];
            a[3] = b[3];
        }
    }
}

// Inside the camera frame the canvas shows the document's background, as the
// rendered frames do; around the frame the working area keeps the canvas colour.
// Target pixels this far inside the frame's mapped edges are painted over by
// its opaque background whatever the rasteriser, smoothing included.
constexpr int kFrameEdgeMargin = 4;

// The target pixels the frame's background paints over completely: only
// known for an opaque background drawn in software, unrotated and unmasked.
bool FrameInterior(const XGraphics& g, const ZavoDoc& doc, PF_Rect* inner)
{
    if (doc.BackCol().a != 255 || g.OpenGLMode() || !g.fAxisAligned || g.fNoisy || g.fDrawMode != 1 ||
        g.fImage.fBytesPerPixel != 4 || !g.fImage.fPixels || g.fImage.IsByteReversed())
        return false;
    const float a = doc.AspectRatio();
    PF_Point topLeft, bottomRight;
    if (!g.WorldToScreen(PF_Vector2(-a, 1.0f), topLeft) || !g.WorldToScreen(PF_Vector2(a, -1.0f), bottomRight))
        return false;
    // In view points, each within a pixel scaling of the target pixel.
    const int64_t scaling = std::max(1, g.ViewPixelScaling()), margin = kFrameEdgeMargin * scaling;
    const int64_t left = std::min(topLeft.x, bottomRight.x) * scaling + margin;
    const int64_t right = std::max(topLeft.x, bottomRight.x) * scaling - margin;
    const int64_t top = std::min(topLeft.y, bottomRight.y) * scaling + margin;
    const int64_t bottom = std::max(topLeft.y, bottomRight.y) * scaling - margin;
    // Held to the target and its clip before narrowing: a frame far beyond
    // the view must neither wrap around nor send the clearing off the pixels.
    const PF_Rect& clip = g.fClipRect;
    const int64_t l = std::max<int64_t>({left, clip.left, 0}), t = std::max<int64_t>({top, clip.top, 0});
    const int64_t r = std::min<int64_t>({right, clip.right, g.fImage.fWidth - 1});
    const int64_t b = std::min<int64_t>({bottom, clip.bottom, g.fImage.fHeight - 1});
    if (l > r || t > b)
        return false;
    inner->Set(static_cast<int>(l), static_cast<int>(t), static_cast<int>(r), static_cast<int>(b));
    return true;
}

// Clears the target's pixels outside `inner` to the colour.
void ClearAround(PF_image& image, const PF_Rect& inner, const rgb_color& colour)
{
    auto clear = [&](int left, int top, int right, int bottom) {
        if (left > right || top > bottom)
            return;
        PF_image view = image;
        view.fPixels = image.fPixels + static_cast<int64_t>(top) * image.fRowBytes + static_cast<int64_t>(left) * 4;
        view.fWidth = right - left + 1;
        view.fHeight = bottom - top + 1;
        PF_ImageOps::Clear(&view, colour);
    };
    const int lastColumn = image.fWidth - 1, lastRow = image.fHeight - 1;
    clear(0, 0, lastColumn, inner.top - 1);
    clear(0, inner.bottom + 1, lastColumn, lastRow);
    clear(0, inner.top, inner.left - 1, inner.bottom);
    clear(inner.right + 1, inner.top, lastColumn, inner.bottom);
}

void FillFrameBackground(XGraphics& g, const ZavoDoc& doc)
{
    const float a = doc.AspectRatio();
    PF_Vector2 corners[5] = {{-a, 1.0f}, {a, 1.0f}, {a, -1.0f}, {-a, -1.0f}, {-a, 1.0f}};
    g.SetColor(doc.BackCol());
    g.BeginShape();
    for (int i = 0; i < 4; ++i)
        g.AddLine(&corners[i], 0.0f, 1.0f);
    g.EndShape();
}

}  // namespace

// --- Redraw requests ---

void ZavoView::DrawMe()
{
    if (!fDrawingEnabled)
        return;
    KeepSnapshotOfCurrentToolOnly();
    if (NativeView())
        RequestDisplay();
    else
        RequestPass();
}

void ZavoView::InitBackground()
{
    PrepGraphicsObject();
    if (fNeedsInitialReset) {
        fNeedsInitialReset = false;
        ResetView(2);
    }
    if (!NativeView()) {
        RequestPass();
    } else if (fDrawingEnabled) {
        KeepSnapshotOfCurrentToolOnly();
        RequestDisplay();
    }
    PF_GLView::InitBackground();
}

void ZavoView::KeepSnapshotOfCurrentToolOnly()
{
    if (fDoc && fSavedCanvasTool != fDoc->fCurrentTool) {
        DiscardSavedCanvas();
        fSavedCanvasTool = fDoc->fCurrentTool;
    }
}

// Software mirrors the native view's display request: the window repaints
// the view's area soon, and its paint draws the pass. Without a toolkit
// window nothing paints, so the pass is drawn at once. A request made while a
// pass runs is served by that pass.
void ZavoView::RequestPass()
{
    if (fDrawing)
        return;
    PF_Layer* layer = Layer();
    PF_Wnd* window = layer ? layer->Window() : nullptr;
    if (!window || !window->fSystemWindow) {
        DrawViewContents();
        return;
    }
    fPassPending = true;
    window->ShowLayerArea(layer, LayerFrame(), false);
}

// The layer copied its image to the window before its views' OnDraw: the
// fresh pass is copied over it.
void ZavoView::OnDraw()
{
    if (!fPassPending)
        return;
    const PF_DeletionWatch self(this);  // the tool may close the view during the pass
    DrawPendingPass();
    if (!self.Gone())
        Refresh();
}

void ZavoView::DrawPendingPass()
{
    if (fPassPending)
        DrawViewContents();
}

void ZavoView::OnGLDraw()
{
    if (!NativeView() || !IsContextCurrent())
        return;
    if (fQualityFlags & LDQ_ANTIALIASING)
        glEnable(GL_MULTISAMPLE);
    else
        glDisable(GL_MULTISAMPLE);
    glDisable(GL_LINE_SMOOTH);
    fInGLDraw = true;
    const PF_DeletionWatch self(this);  // the tool may close the view during the pass
    DrawViewContents();
    if (self.Gone())
        return;
    fInGLDraw = false;
    if (fLastTarget != Target::kOffscreen || !fOffscreenImage.fPixels)
        return;
    PF_Graphics_OpenGL_Fixed blitter;
    blitter.fUseOpenGL = true;
    blitter.BeginDraw();
    blitter.StretchBlit(&fOffscreenImage, 0.0f, 0.0f, static_cast<float>(Width()), static_cast<float>(Height()),
                        false);
}

// --- The pass ---

void ZavoView::DrawViewContents()
{
    if (fDrawing || !fDoc)
        return;
    fDrawing = true;
    fPassPending = false;
    fFrameRateActive = IsMouseButtonHeld() && Ask(sDebugMode, false);
    if (fFrameRateActive)
        BeginFrameRate();
    ZavoGlobals::OpenGLDrawingFailed = false;
    const Target target = ChooseTarget();
    BeginTarget(target);
    fGraphics->fBands = target == Target::kOpenGL ? nullptr : Bands();
    const bool dragging =
        fToolMouseDown || fPanDrag || fZoomDrag || fRotateDrag || fOrbitDrag || Ask(sTimelineHeld, *this, false);
    fInteraction = dragging ? 1 : (Ask(sPlaying, *this, false) ? 2 : 0);
    if (fScratchImage.Initialize(std::max(1, fGraphics->Width()), std::max(1, fGraphics->Height()), 32) !=
        PF_BaseImage::kOK)
        fScratchImage.Free();

    int entryFlags = ZavoGlobals::QualityFlags;
    fPassEntryFlags = &entryFlags;
    ZavoGlobals::QualityFlags = PassFlags();
    AdjustQualityFlags();
    // The tool's script runs twice in a pass and may close the document
    // window, and this view with it: the pass then stops where it is.
    const PF_DeletionWatch self(this);
    const auto closed = [&] {
        if (self.Gone())
            ZavoGlobals::QualityFlags = entryFlags;
        return self.Gone();
    };
    const bool stereo = !InOutsideView() && fStereoOn && fDoc->StereoSeparation() >= kStereoThreshold;
    const bool refuses = ToolRefusesGPU();
    if (closed())
        return;
    if (stereo || refuses)
        ZavoGlobals::OpenGLDrawingFailed = true;
    ClearBackground(stereo);
    TakeViewSlot();
    if (fDoc->fOnionsBehind)
        DrawOnionskins();
    if (stereo) {
        DrawStereo();
    } else {
        fDoc->fStereoEye = 0;
        InnerDraw();
    }
    if (fTracingOn && !fTracingImagePath.IsEmpty())
        DrawTracingImage();
    DrawGrid();
    const bool outside = InOutsideView();
    if (outside && fDoc->SelLayer())
        DrawCurrentLayerPass();
    if (closed())
        return;
    SetSmoothLines(false);
    if (!fDoc->fOnionsBehind)
        DrawOnionskins();
    Draw3DAxes();
    if (outside)
        DrawOutsideCamera();
    else
        DrawNormalViewGuides();
    if (!outside && fDoc->SelLayer()) {
        DrawCurrentLayerPass();
        if (closed())
            return;
        Draw3DAxes();
    }
    fGraphics->BeginDraw();  // the matrix stack back to its base
    if (fFrameRateActive)
        EndFrameRate();
    DrawPixelOverlays();
    if (fMultisampledPass)
        EndMultisampledPass();
    fMultisampledPass = false;

    fPassEntryFlags = nullptr;
    ZavoGlobals::QualityFlags = entryFlags;
    if (OverlappedByOtherLayer())
        ZavoGlobals::OpenGLDrawingFailed = true;
    fGraphics->SetDrawMode(1);
    fGraphics->fUseOpenGL = false;
    fGraphics->fBands = nullptr;
    fOverlay->fUseOpenGL = false;
    DecideGPUMode(target == Target::kOpenGL);
    fLastTarget = target;
    fPassDrawn = true;
    ++fPassesDrawn;
    fDrawing = false;
}

// The view's image without a usable OpenGL context; with one, OpenGL itself
// or, while OpenGL is off for this view, an offscreen image of its size.
ZavoView::Target ZavoView::ChooseTarget()
{
    if (!NativeView() || !IsContextCurrent())
        return Target::kViewImage;
    if (!fInGLDraw) {
        // A pass asked for outside the native view's own redraw draws into its
        // surface all the same, and has it shown.
        MakeCurrentContext();
        PF_GL_PrepareViewDrawing(Width(), Height(), (fQualityFlags & LDQ_ANTIALIASING) != 0);
        RequestDisplay();
    }
    return fGPUMode ? Target::kOpenGL : Target::kOffscreen;
}

void ZavoView::BeginTarget(Target target)
{
    if (target == Target::kOffscreen) {
        // In device pixels, as sharp as the OpenGL frames it stands in for.
        const int scale = std::max(1, PF_GL_PixelScaling);
        if (fOffscreenImage.Initialize(std::max(1, Width()) * scale, std::max(1, Height()) * scale, 32) ==
            PF_BaseImage::kOK)
            fGraphics->AttachToImage(&fOffscreenImage);
        fGraphics->SetViewMode(2);
        fGraphics->SetViewPixelScaling(scale);
    } else {
        PrepGraphicsObject();
        if (target == Target::kOpenGL)
            fGraphics->SetViewPixelScaling(PF_GL_PixelScaling);
    }
    fMultisampledPass =
        target == Target::kOpenGL && (fQualityFlags & LDQ_ANTIALIASING) != 0 && BeginMultisampledPass();
    const bool openGL = target == Target::kOpenGL;
    fGraphics->ResetState();
    fGraphics->fUseOpenGL = openGL;
    fGraphics->BeginDraw();
    if (!fOverlay)
        fOverlay = std::make_unique<PF_Graphics_OpenGL_Fixed>();
    fOverlay->AttachToImage(&fGraphics->fImage);
    fOverlay->SetViewMode(1);
    fOverlay->SetViewOffset(0.0f, 0.0f);
    fOverlay->SetViewZoom(1.0f);
    fOverlay->SetViewRotation(0.0f);
    fOverlay->SetViewPixelScaling(openGL ? 1 : fGraphics->ViewPixelScaling());
    fOverlay->ResetState();
    fOverlay->fUseOpenGL = openGL;
    fOverlay->BeginDraw();
}

void ZavoView::AdjustQualityFlags()
{
    int& flags = ZavoGlobals::QualityFlags;
    if (!ZavoGlobals::HighlightSelectedShapes)
        flags = (flags & ~kHighlightOffClear) | kHighlightOffSet;
    if (ToolNamed(fDoc, "PF_Eyedropper") || ToolNamed(fDoc, "PF_SelectShape"))
        flags &= ~LDQ_GRAY_UNSELECTED;
    // The main window layer asks a tool when it becomes current, the view on
    // each move of the tool: one answer, the latest, serves the drawing.
    if (ZavoGlobals::CurToolHidesCurves && ZavoGlobals::AutomaticCurveHiding)
        flags &= ~LDQ_WIREFRAME;
}

// A tool that answers false to "SupportsGPUMode" draws its frames in software.
bool ZavoView::ToolRefusesGPU()
{
    if (!fTool || !fTool->fManager || fTool->fTableName.IsEmpty())
        return false;
    ScriptInterface context(fDoc, this);
    bool supports = true;
    fTool->fManager->CallMethod(fTool->fTableName.Buffer(), "SupportsGPUMode", context, &supports);
    return !supports;
}

// As many bands as renders may use threads, no more than the processors.
XGraphicsBands* ZavoView::Bands()
{
    const int count = std::clamp(ZavoGlobals::MaxRenderThreads, 1, ZavoThreadedRenderMgr::ProcessorCount());
    if (count == 1) {
        fBands.reset();
        return nullptr;
    }
    if (!fBands || fBands->Count() != count)
        fBands = std::make_unique<XGraphicsBands>(count);
    return fBands.get();
}

// Under the frame's opaque background only the pixels around it are cleared;
// the background is a plain fill, drawn in the bands.
void ZavoView::ClearBackground(bool stereo)
{
    fGraphics->SetViewMode(2);
    fGraphics->BeginDraw();
    const bool frame = !stereo && !InOutsideView();
    PF_Rect inner;
    if (stereo)
        fGraphics->Clear(0, 0, 0, 0);
    else if (frame && FrameInterior(*fGraphics, *fDoc, &inner))
        ClearAround(fGraphics->fImage, inner, ZavoGlobals::BackCol);
    else
        fGraphics->Clear(ZavoGlobals::BackCol);
    if (!frame)
        return;
    if (XGraphicsBands* bands = fGraphics->fBands; bands && !fGraphics->fExternalRaster)
        bands->Draw(*fGraphics, [this](XGraphics& band) { FillFrameBackground(band, *fDoc); });
    else
        FillFrameBackground(*fGraphics, *fDoc);
}

ZavoLayer* ZavoView::LayerByDepth(int i) const
{
    if (i < 0 || i >= fDoc->CountSortedLayers()) {
        ZavoConsole::PrintError("ZavoDoc:LayerByDepth - out of range");
        return nullptr;
    }
    return fDoc->SortedLayer(i);
}

void ZavoView::InnerDraw()
{
    const bool fastPlayback = fGraphics->OpenGLMode() && Ask(sPlaying, *this, false);
    fGraphics->SetBezierTolerance(fastPlayback ? kPlaybackSegmentPixels : kSegmentPixels);
    ZavoLayer* current = fDoc->SelLayer();
    ZavoLayerDrawMode mode = 0;
    for (int i = 0; i < fDoc->CountLayers(); ++i) {
        ZavoLayer* layer = LayerByDepth(i);
        if (!layer)
            continue;
        if (layer == current && !layer->IsGroupType())
            mode = 1;
        if (layer->IsFullyVisible(fDoc, false, false, -1, false))
            layer->DrawOnCanvas(fDoc, fGraphics.get(), &fScratchImage, &mode, current, &fInteraction, nullptr);
        if (layer == current)
            mode = 3;
    }
}

// Both eyes into images of their own, combined into the target. Through
// OpenGL (the frame that finds stereo on) the first eye alone is drawn; the
// next frame is drawn in software.
void ZavoView::DrawStereo()
{
    fDoc->fStereoEye = 1;
    InnerDraw();
    const PF_image first = fGraphics->fImage;
    if (!fGraphics->OpenGLMode() && first.fPixels &&
        fStereoImage.Initialize(first.fWidth, first.fHeight, 32) == PF_BaseImage::kOK) {
        fGraphics->AttachToImage(&fStereoImage);
        fGraphics->Clear(0, 0, 0, 0);
        fGraphics->BeginDraw();
        fDoc->fStereoEye = 2;
        InnerDraw();
        CombineEyes(first, fStereoImage);
        fGraphics->AttachToImage(&first);
    }
    fDoc->fStereoEye = 0;
    fGraphics->SetViewMode(2);
    fGraphics->BeginDraw();
}

void ZavoView::DrawTracingImage()
{
    if (!IsTracingEnabled())
        return;
    const PF_BaseImage* picture = TracingPicture();
    const bool shown = picture && picture->fPixels;
    if ((!shown && fTracingReadPath != fTracingImagePath) ||
        (shown && picture->fBytesPerPixel != fGraphics->fImage.fBytesPerPixel)) {
        fTracingLayer = ReadTracingImage(fDoc, fTracingImagePath.Buffer());
        fTracingReadPath = fTracingImagePath;
    }
    if (InOutsideView())
        return;
    ZavoGlobals::QualityFlags |= LDQ_IMAGES | LDQ_IMAGES_HQ;
    const int interaction = fInteraction;
    fInteraction = 0;
    ZavoLayerDrawMode mode = 4;
    fTracingLayer->DrawMe(fDoc, fGraphics.get(), &fScratchImage, &mode, nullptr, &fInteraction, nullptr);
    fInteraction = interaction;
    ZavoGlobals::QualityFlags = PassFlags();
}

// An OpenGL pass draws transparency whatever the view's own flags say.
int ZavoView::PassFlags() const
{
    const unsigned int gpu = fInGLDraw && fGPUMode ? LDQ_TRANSPARENCY : 0u;
    return static_cast<int>(fQualityFlags | gpu);
}

// The top-level layer holding the current layer draws the current layer's
// editing marks; a switch layer drawn frame by frame does so for its active
// child as well. Then the tool's overlay.
void ZavoView::DrawCurrentLayerPass()
{
    ZavoLayer* current = fDoc->SelLayer();
    DrawLayerOf(current, current);
    ZavoLayer* drawing = current;
    if (auto* switchLayer = dynamic_cast<SwitchLayer*>(current); switchLayer && switchLayer->IsFBFLayer()) {
        if (ZavoLayer* child = switchLayer->ActiveChild(fDoc->CurrentFrame()))
            drawing = child;
    }
    if (drawing != current)
        DrawLayerOf(drawing, drawing);
    DrawToolOverlay();
}

// The first top-level layer that is `current` or holds it, in editing mode.
void ZavoView::DrawLayerOf(ZavoLayer* current, ZavoLayer* drawn)
{
    ZavoLayer* top = TopLevelAncestor(drawn);
    for (int i = 0; i < fDoc->CountLayers(); ++i) {
        ZavoLayer* layer = fDoc->Layer(i);
        if (layer != drawn && layer != top)
            continue;
        ZavoLayerDrawMode mode = 2;
        layer->DrawMe(fDoc, fGraphics.get(), &fScratchImage, &mode, current, &fInteraction, nullptr);
        return;
    }
}

void ZavoView::DrawToolOverlay()
{
    if (!fTool)
        return;
    const bool smoothing = fGraphics->fSmoothing;
    const bool openGL = fGraphics->OpenGLMode();
    const GLboolean lineSmooth = openGL ? glIsEnabled(GL_LINE_SMOOTH) : GL_FALSE;
    ScriptInterface context(fDoc, this);
    const PF_DeletionWatch self(this);
    fTool->DrawMe(&context, this);
    if (self.Gone())
        return;
    fGraphics->SetSmoothing(smoothing);
    if (openGL && lineSmooth)
        glEnable(GL_LINE_SMOOTH);
    else if (openGL)
        glDisable(GL_LINE_SMOOTH);
}

// --- After the pass ---

// OpenGL serves a single viewport that no other window layer covers; any
// cause of failure draws the next frames in software. A change of mode draws
// the next frame soon.
void ZavoView::DecideGPUMode(bool drewWithOpenGL)
{
    const bool single = Ask(sSingleViewport, *this, true);
    const bool allowed = !ZavoGlobals::OpenGLDrawingFailed && ZavoGlobals::OpenGLEnabled && single;
    if (!drewWithOpenGL) {
        if (!allowed || fGPUMode)
            return;
        fGPUMode = true;
        if (!NativeView())
            ZavoGlobals::OpenGLDrawingFailed = true;
        else
            StartRedrawTimer();
        return;
    }
    if (!allowed) {
        fGPUMode = false;
        StartRedrawTimer();
    }
}

void ZavoView::StartRedrawTimer()
{
    PF_Layer* layer = Layer();
    if (layer && layer->Window() && fRedrawTimer == 0)
        fRedrawTimer = layer->Window()->SetTimer(kRedrawSeconds, this, kRedrawMessage, nullptr);
}

bool ZavoView::OverlappedByOtherLayer() const
{
    PF_Layer* own = Layer();
    PF_Wnd* window = own ? own->Window() : nullptr;
    if (!window)
        return false;
    PF_Rect frame(0, 0, Width() - 1, Height() - 1);
    ViewToWnd(frame);
    for (int i = 0; i < window->LayerCount(); ++i) {
        PF_Layer* other = window->LayerAt(i);
        const PF_Rect& o = other->Frame();
        if (other != own && o.left <= frame.right && frame.left <= o.right && o.top <= frame.bottom &&
            frame.top <= o.bottom)
            return true;
    }
    return false;
}

// The view's own slot, not the one that took input last: the views of a
// split layout orbit or show the frame each by itself. A view without a slot
// takes one with the outside view off.
bool ZavoView::InOutsideView() const
{
    const auto& views = fDoc->fViewportViews;
    const auto own = std::find(views.begin(), views.end(), this);
    return own != views.end() && fDoc->fOutsideViewEnabled[static_cast<size_t>(own - views.begin())];
}
