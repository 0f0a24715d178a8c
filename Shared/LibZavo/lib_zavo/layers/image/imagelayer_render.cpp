// The image layer's software render: the picture texture-mapped onto a grid of
// triangles in layer space (bent by bones, mirrored when unwrapped), drawn
// straight into the frame or, anti-aliased, into an enlarged scratch image that
// a box filter reduces before it is composited.
#include "imagelayer.h"

#include "imagelayer_render_p.h"
#include "meshlayer.h"

#include "pf_cachedimage.h"
#include "pf_imageops.h"
#include "pf_moviereader.h"
#include "xgraphics.h"
#include "zavodoc.h"
#include "zavorenderoptions.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr float kCellStep = 0.025f;         // 40 x 40 cells
constexpr float kElbowCellStep = 0.0125f;   // 80 x 80: a smooth joint bends within a few cells
constexpr int kMargin = 8;

// Mirror of pass k about the crop rectangle's edges: x and y factors and offsets.
struct Mirror {
    int sx, sy;  // -1 mirrors about the edge named by ex / ey
    int ex, ey;  // 0 none, 1 left / top, 2 right / bottom
};
constexpr Mirror kMirrors[9] = {
    {1, 1, 0, 0},   {-1, -1, 1, 1}, {1, -1, 0, 1}, {-1, -1, 2, 1}, {-1, 1, 1, 0},
    {-1, 1, 2, 0},  {-1, -1, 1, 2}, {1, -1, 0, 2}, {-1, -1, 2, 2},
};

// The view of `image` over the rectangle left, top, right, bottom (inclusive).
PF_image View(const PF_image& image, int left, int top, int right, int bottom)
{
    PF_image view = image;
    view.fPixels = image.fPixels + static_cast<size_t>(top) * image.fRowBytes + static_cast<size_t>(left) * 4;
    view.fWidth = right - left + 1;
    view.fHeight = bottom - top + 1;
    view.fHiRes = nullptr;
    return view;
}

#if defined(__SSE2__)
// The truncated mean of an f x f block (f 2 or 4) whose pixels all hold
// drawing, summed in 16-bit lanes (at most 16 x 255). Drawing over transparent
// black leaves no colour without alpha, so a wholly transparent row of the
// block adds nothing to the sums here either.
uint32_t BlockMean(const uint8_t* first, size_t rowBytes, int f)
{
    const __m128i zero = _mm_setzero_si128();
    __m128i sums = zero;
    for (int j = 0; j < f; ++j, first += rowBytes) {
        if (f == 4) {
            const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first));
            sums = _mm_add_epi16(sums, _mm_add_epi16(_mm_unpacklo_epi8(four, zero), _mm_unpackhi_epi8(four, zero)));
        } else {
            sums = _mm_add_epi16(sums, _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(first)), zero));
        }
    }
    sums = _mm_add_epi16(sums, _mm_unpackhi_epi64(sums, sums));
    sums = _mm_srl_epi16(sums, _mm_cvtsi32_si128(f == 4 ? 4 : 2));
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(sums, zero)));
}
#endif

// Every f x f block of the target's rectangle left, top, right, bottom
// (inclusive, aligned to f) becomes one pixel written over the start of the
// rectangle's rows: the truncated mean, rows of the block that are wholly
// transparent adding no colour. Pixels outside the filler's row extents count
// as transparent black, whatever the scratch image still holds there.
void Reduce(const PF_image& target, const int* rect, int f, const ImageTriangleFiller& filler, PF_image& reduced)
{
    const int left = rect[0], top = rect[1];
    reduced = View(target, left, top, rect[2], rect[3]);
    const int w = reduced.fWidth / f;
    const int h = reduced.fHeight / f;
    reduced.fWidth = w;
    reduced.fHeight = h;
    const uint32_t divisor = static_cast<uint32_t>(f * f);
    ImageTriangleFiller::Extent extents[4];  // the block rows' columns, relative to `left`
    for (int y = 0; y < h; ++y) {
        int first = w, last = -1;  // the blocks that any drawn pixel reaches
        // The columns drawn in every row of the blocks.
        [[maybe_unused]] int innerLeft = 0, innerRight = w * f - 1;
        for (int j = 0; j < f; ++j) {
            const ImageTriangleFiller::Extent e = filler.RowExtent(top + y * f + j);
            extents[j] = {std::max(e.left - left, 0), std::min(e.right - left, w * f - 1)};
            innerLeft = std::max(innerLeft, extents[j].left);
            innerRight = std::min(innerRight, extents[j].right);
            if (extents[j].left <= extents[j].right) {
                first = std::min(first, extents[j].left / f);
                last = std::max(last, extents[j].right / f);
            }
        }
        auto* out = reinterpret_cast<uint32_t*>(reduced.fPixels + static_cast<size_t>(y) * reduced.fRowBytes);
        std::fill(out, out + std::min(first, w), 0u);
#if defined(__SSE2__)
        const int wholeFirst = (innerLeft + f - 1) / f;  // blocks lying wholly in every row's extent
        const int wholeLast = (innerRight + 1) / f - 1;
#endif
        for (int x = first; x <= last; ++x) {
#if defined(__SSE2__)
            if (x >= wholeFirst && x <= wholeLast && (f == 2 || f == 4)) {
                out[x] = BlockMean(reduced.fPixels + static_cast<size_t>(y * f) * reduced.fRowBytes +
                                       static_cast<size_t>(x * f) * 4,
                                   reduced.fRowBytes, f);
                continue;
            }
#endif
            uint32_t a = 0, r = 0, g = 0, b = 0;
            for (int j = 0; j < f; ++j) {
                const int from = std::max(x * f, extents[j].left);
                const int to = std::min(x * f + f - 1, extents[j].right);
                const uint32_t* row = reinterpret_cast<const uint32_t*>(
                    reduced.fPixels + static_cast<size_t>(y * f + j) * reduced.fRowBytes);
                uint32_t rowAlpha = 0, rr = 0, rg = 0, rb = 0;
                for (int i = from; i <= to; ++i) {
                    const uint32_t p = row[i];
                    rowAlpha += p & 255;
                    rr += (p >> 8) & 255;
                    rg += (p >> 16) & 255;
                    rb += p >> 24;
                }
                if (rowAlpha == 0)
                    continue;
                a += rowAlpha;
                r += rr;
                g += rg;
                b += rb;
            }
            out[x] = a == 0 ? 0u
                            : (a / divisor) | ((r / divisor) << 8) | ((g / divisor) << 16) | ((b / divisor) << 24);
        }
        std::fill(out + std::max(last + 1, 0), out + w, 0u);
    }
}

void Unpremultiply(const PF_image& image)
{
    PF_ImageOps::InitAlphaTables();
    for (int y = 0; y < image.fHeight; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(image.fPixels + static_cast<size_t>(y) * image.fRowBytes);
        for (int x = 0; x < image.fWidth; ++x) {
            const uint32_t p = row[x];
            const uint32_t a = p & 255;
            if (a == 0 || a == 255)
                continue;
            const uint8_t* table = PF_ImageOps::gAlphaBlack[a];
            row[x] = a | (static_cast<uint32_t>(table[(p >> 8) & 255]) << 8) |
                     (static_cast<uint32_t>(table[(p >> 16) & 255]) << 16) |
                     (static_cast<uint32_t>(table[p >> 24]) << 24);
        }
    }
}

// The area that a reduction may read: the box of the corners widened by the
// margin and aligned to the factor, within the image.
void AlignedArea(const PF_image& image, const int* box, int f, int* out)
{
    out[0] = std::max(0, box[0] - kMargin) / f * f;
    out[1] = std::max(0, box[1] - kMargin) / f * f;
    out[2] = std::min(image.fWidth - 1, std::max(0, box[2] + kMargin) / f * f + f - 1);
    out[3] = std::min(image.fHeight - 1, std::max(0, box[3] + kMargin) / f * f + f - 1);
}

}  // namespace

void ImageLayer::RenderMe(ZavoDoc* doc, XGraphics* g, const PF_image* frame, const PF_image* work, int,
                          ZavoRenderOptions* options)
{
    UpdateReferencedLayer(nullptr);
    SetCurFrameFromDoc(doc);
    g->Push();
    const int current = doc ? doc->CurrentFrame() : 0;
    ApplyCameraImmuneParentTransform(current, g);
    const int layerFrame = LayerToDocFrame(fCurFrame);
    PF_Matrix transform;
    GetLayerTransform(layerFrame, &transform, doc);
    g->ApplyMatrix(transform);
    // The pixels stay while they are drawn, whoever unloads the picture.
    std::lock_guard<std::recursive_mutex> hold(fLock);
    // Before the picture is loaded and read: bringing the smart-warp layer to
    // the frame evaluates this layer once more, and its script may let the
    // picture go.
    MeshLayer* warp = SmartWarpLayer();
    if (warp) {
        warp->AddDistortedLayer(this);
        if (doc && warp->CurFrame() != warp->DocToLayerFrame(doc->CurrentFrame()))
            warp->SetCurFrameFromDoc(doc);
    }
    LoadImage(32, doc);
    const bool cropped = fImageCropped;
    const float cminx = cropped ? fCroppingBounds.fMin.x : 0.0f;
    const float cminy = cropped ? fCroppingBounds.fMin.y : 0.0f;
    const float cmaxx = cropped ? fCroppingBounds.fMax.x : 1.0f;
    const float cmaxy = cropped ? fCroppingBounds.fMax.y : 1.0f;

    ImageGridRun run;
    run.top = g->CurrentTransform();
    run.padding = frame->fWidth == g->Width() && frame->fHeight == g->Height() ? 0 : options->bufferPadding;
    run.pixelScale = std::max(1, g->fTargetPixelScaling);
    PF_image target = *frame;
    PF_BaseImage* scratch = options ? options->qualityImage : nullptr;
    if (options && options->antialiasing && frame->fDepth == 32 && scratch) {
        int q = options->extraImageQuality ? 4 : 2;
        bool ready = false;
        for (; q >= 2 && !ready; q -= 2) {
            if (scratch->fWidth == frame->fWidth * q && scratch->fHeight == frame->fHeight * q && scratch->fPixels &&
                scratch->fDepth == 32)
                ready = true;
            else if (scratch->Initialize(frame->fWidth * q, frame->fHeight * q, 32) == 0 && scratch->fPixels)
                ready = true;
            else
                scratch->Free();
            if (ready)
                break;
        }
        if (ready) {
            run.factor = fQualityLevel == 1 ? 2 : q;
            target = View(*scratch, 0, 0, frame->fWidth * run.factor - 1, frame->fHeight * run.factor - 1);
        }
    }

    if (fIsMovie) {
        const int index = CurMovieFrame();
        const int count = MovieFrameCount();
        if (index >= count || (index < 0 && (current != 0 || TotalTimingOffset() != 0)) || count < 1) {
            g->Pop();
            return;
        }
        if (index != fLoadedMovieFrame) {
            fLoadedMovieFrame = index;
            ReadMovieFrame(index, false);
        }
    }

    ImageTriangleFiller filler(target, *fImage, fSamplingMode != 0,
                               run.factor > 1 ? ImageTriangleFiller::Clearing::kClearAhead
                                              : ImageTriangleFiller::Clearing::kTargetIsReady);

    if (warp && doc && (doc->CurrentFrame() != 0 || IsBoneToolName(doc->fCurrentTool))) {
        // The crop is left out while the shapes pick the pieces, and kept for later.
        DrawSmartWarp(doc, *warp, run, filler);
    } else {
        const float crop[4] = {cminx, cminy, cmaxx, cmaxy};
        DrawGrid(doc, layerFrame, crop, run, filler);
    }
    g->Pop();
    if (run.factor == 1 || !run.drew)
        return;

    // Composite the drawn area, reduced by the factor, onto the frame.
    const int f = run.factor;
    int area[4];
    AlignedArea(target, run.box, f, area);
    const int left = area[0], top = area[1], right = area[2], bottom = area[3];
    if (right < left || bottom < top)
        return;
    PF_image reduced;
    Reduce(target, area, f, filler, reduced);
    if (reduced.fWidth < 1 || reduced.fHeight < 1)
        return;
    Unpremultiply(reduced);
    const int x = left / f;
    const int y = top / f;
    if (fSamplingMode != 0 && work && work->fPixels) {
        PF_ImageOps::Defringe(&reduced);
        auto kernel = std::make_unique<PF_filterKernel>();
        kernel->fRadius = 1;
        kernel->fTotal = 12;
        const int weights[9] = {0, -2, 0, -2, 20, -2, 0, -2, 0};
        for (int k = 0; k < 9; ++k)
            kernel->fWeights[k / 3][k % 3] = weights[k];
        const PF_image sharpened = View(*work, x, y, std::min(work->fWidth - 1, x + reduced.fWidth - 1),
                                        std::min(work->fHeight - 1, y + reduced.fHeight - 1));
        PF_ImageOps::FilterImage(&reduced, &sharpened, kernel.get(), true, true);
        PF_ImageOps::BlitAlpha(&sharpened, frame, x, y, true);
        return;
    }
    PF_ImageOps::BlitAlpha(&reduced, frame, x, y, true);
}

// The picture on a grid of 40 x 40 cells (nine copies when unwrapped), bent by bones.
void ImageLayer::DrawGrid(ZavoDoc* doc, int layerFrame, const float* crop, ImageGridRun& run,
                          ImageTriangleFiller& filler)
{
    const float cminx = crop[0], cminy = crop[1], cmaxx = crop[2], cmaxy = crop[3];
    const BoneBend bend = BeginBoneBend(doc, layerFrame);
    const float lx = fWidth * (cminx - 0.5f), rx = fWidth * (cmaxx - 0.5f);
    const float ty = fHeight * (0.5f - cminy), by = fHeight * (0.5f - cmaxy);
    const float edgesX[3] = {0.0f, lx, rx};
    const float edgesY[3] = {0.0f, ty, by};
    const int passes = fUnwrapped ? 9 : 1;
    const float step = bend.elbow ? kElbowCellStep : kCellStep;
    const int cells = static_cast<int>(std::lround(1.0f / step));
    const size_t side = static_cast<size_t>(cells + 1);
    // Every corner is placed once; the cells share them.
    std::vector<ImageTriangleFiller::Corner> corners(side * side * static_cast<size_t>(passes));
    std::vector<char> placed(corners.size());
    for (int pass = 0; pass < passes; ++pass) {
        const Mirror& mirror = kMirrors[pass];
        for (size_t j = 0; j < side; ++j) {
            for (size_t i = 0; i < side; ++i) {
                const float u = cminx + static_cast<float>(i) * step * (cmaxx - cminx);
                const float v = cminy + static_cast<float>(j) * step * (cmaxy - cminy);
                float x = fWidth * (u - 0.5f);
                float y = fHeight * (0.5f - v);
                if (mirror.sx < 0)
                    x = 2.0f * edgesX[mirror.ex] - x;
                if (mirror.sy < 0)
                    y = 2.0f * edgesY[mirror.ey] - y;
                const size_t k = (static_cast<size_t>(pass) * side + j) * side + i;
                placed[k] = run.Place(bend.Apply(x, y), u, v, corners[k]);
            }
        }
    }
    for (int pass = 0; pass < passes; ++pass) {
        const size_t base = static_cast<size_t>(pass) * side * side;
        for (size_t j = 0; j < side - 1; ++j) {
            for (size_t i = 0; i < side - 1; ++i) {
                const size_t k = base + j * side + i;
                if (!placed[k] || !placed[k + 1] || !placed[k + side] || !placed[k + side + 1])
                    continue;
                run.Triangle(filler, corners[k], corners[k + side + 1], corners[k + 1]);
                run.Triangle(filler, corners[k], corners[k + side + 1], corners[k + side]);
            }
        }
    }
    EndBoneBend(bend);
}
