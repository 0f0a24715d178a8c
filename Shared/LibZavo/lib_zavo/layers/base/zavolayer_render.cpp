// The render passes of a layer: PreRender draws the layer's motion blur and
// decides whether the layer needs an offscreen image for its layer effects.
#include "zavolayer.h"

#include "bonelayer.h"
#include "grouplayer.h"
#include "meshlayer.h"
#include "pf_imageio.h"
#include "pf_imageops.h"
#include "pf_secureaccess.h"
#include "xgraphics.h"
#include "zavodoc.h"
#include "zavorenderoptions.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// std::lround rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3.
int RoundHalfAway(double v)
{
    return static_cast<int>(std::lround(v));
}

// The layer window's bound on motion blur's frames, skip and extended frames:
// a document's larger count would draw the layer billions of times.
constexpr double kMostMotionBlurFrames = 1024.0;

// Zero, negative and NaN values fail the comparison and give 0. The bound is applied before
// rounding, so the conversion to int can't overflow: 0.4 gives 0, 0.5 gives 1 and 5000 gives 1024.
int MotionBlurCount(float value)
{
    return value > 0.0f ? RoundHalfAway(std::min(static_cast<double>(value), kMostMotionBlurFrames)) : 0;
}

// Each motion blur run multiplies timesDrawn by its own number of moments, so the quotient is what
// nested layers may still spend. The division rounds down and reaches 0 once timesDrawn passes the
// limit; timesDrawn must not be 0.
int MotionBlurMomentsLeft(const ZavoRenderOptions* options)
{
    return ZavoRenderOptions::kMaxNestedMotionBlurMoments / options->timesDrawn;
}

// Bone dynamics see every frame when they are stepped from `from` up to the
// frame before `end`; farther than a bone layer itself walks, they start over
// near the frame by themselves, and the steps are left out.
constexpr int64_t kMostDynamicsSteps = 1000000;

void StepDynamics(ZavoDoc* doc, int64_t from, int64_t end)
{
    if (end - from > kMostDynamicsSteps)
        return;
    // The range is half open: the document ends at end - 1, and the caller must set frame `end`
    // itself. An empty or reversed range leaves the document where it was.
    for (int64_t j = from; j < end; ++j)
        doc->SetCurFrame(static_cast<int>(j), false, kMuteHonoured);
}

// The drawing context of the layer's own extra passes, prepared as the
// renderer prepares its own for a frame.
std::unique_ptr<XGraphics> PrivateContext(XGraphics* g, ZavoRenderOptions* options)
{
    auto context = std::make_unique<XGraphics>();
    (void)context->AttachToImage(&g->fImage);
    context->SetViewMode(g->ViewMode());
    context->SetViewZoom(g->ViewZoom());
    context->SetViewOffset(g->ViewOffset().x, g->ViewOffset().y);
    context->SetViewPixelScaling(g->ViewPixelScaling());
    context->SetSmoothing(options->antialiasing);
    context->SetBezierTolerance(options->useDrawMode ? 5.0f : 2.0f);
    context->EnableExternalRaster(options->antialiasing && !options->useDrawMode);
    context->ResetTransformMatrix();
    return context;
}

// The offset at which an offscreen larger than the target is composited.
int PaddingOffset(const PF_image* target, const PF_image* offscreen, const ZavoRenderOptions* options)
{
    // One larger dimension is enough, and callers use the result for both x and y. With a padding
    // of 16 the offset is -16, which puts the offscreen's pixel (16, 16) on the target's (0, 0).
    return target->fWidth < offscreen->fWidth || target->fHeight < offscreen->fHeight ? -options->bufferPadding : 0;
}

void ClearImage(const PF_image* image)
{
    PF_ImageOps::Clear(image, rgb_color{0, 0, 0, 0});
}

// Takes a value out of its place for a scope and puts it back after.
template <typename T>
class TakenOut {
public:
    // Moving a raw pointer only copies it, so the explicit T() is what really empties the place.
    explicit TakenOut(T& place) : fPlace(place), fSaved(std::move(place)) { fPlace = T(); }
    ~TakenOut() { fPlace = std::move(fSaved); }
    // A copy would put the value back a second time, so copying is ruled out.
    TakenOut(const TakenOut&) = delete;
    TakenOut& operator=(const TakenOut&) = delete;

private:
    T& fPlace;
    T fSaved;
};

}  // namespace

void ZavoLayer::BlendInto(int blendMode, const PF_image* src, const PF_image* dst, int x, int y)
{
    using Blit = void (*)(const PF_image*, const PF_image*, int, int, bool);
    // Indexed by blend mode, so the order here must match the numeric order of the BM_ constants
    // up to BM_COLOR_DODGE. Values outside that range fall back to the plain alpha blit.
    static const Blit kBlits[] = {
        PF_ImageOps::BlitAlpha,      PF_ImageOps::BlitMultiply,   PF_ImageOps::BlitScreen,
        PF_ImageOps::BlitOverlay,    PF_ImageOps::BlitAdd,        PF_ImageOps::BlitDifference,
        PF_ImageOps::BlitHue,        PF_ImageOps::BlitSaturation, PF_ImageOps::BlitColor,
        PF_ImageOps::BlitLuminosity, PF_ImageOps::BlitSoftLight,  PF_ImageOps::BlitColorDodge,
    };
    const Blit blit = blendMode >= 0 && blendMode <= BM_COLOR_DODGE ? kBlits[blendMode] : kBlits[0];
    blit(src, dst, x, y, true);
}

void ZavoLayer::RenderMe(ZavoDoc*, XGraphics*, const PF_image*, const PF_image*, int, ZavoRenderOptions*) {}

void ZavoLayer::DrawMe(ZavoDoc*, XGraphics*, const PF_image*, ZavoLayerDrawMode*, ZavoLayer*, ZavoDrawStatus*,
                       ZavoRenderOptions*)
{
}

// Works in place on four-byte pixels with alpha first, looking up each colour byte by alpha and
// premultiplied value. It must run once only per image: a second pass would divide colours that
// are already straight.
void ZavoLayer::UnpremultiplyImage(const PF_image* image)
{
    for (int y = 0; y < image->fHeight; ++y) {
        // Rows are stepped by fRowBytes, since a row may be longer than its pixels.
        uint8_t* p = image->fPixels + static_cast<size_t>(y) * image->fRowBytes;
        for (int x = 0; x < image->fWidth; ++x, p += 4)
            for (int c = 1; c < 4; ++c)
                p[c] = PF_ImageOps::gAlphaBlack[p[0]][p[c]];
    }
}

bool ZavoLayer::IsRenderStyleSubject() const
{
    // Comes before the group test, so a bone layer counts whatever IsGroupType says of it. Its
    // descendants are turned down by the parent walk below, so the style goes around the whole
    // bone layer and not around each part.
    if (LayerType() == LT_BONE)
        return true;
    if (IsGroupType())
        return false;
    for (const GroupLayer* a = fParent; a; a = a->Parent())
        if (a->LayerType() == LT_BONE)
            return false;
    return true;
}

// The blur is 0 inside the focus range and grows linearly outside it, by distance from the camera.
// With focus distance 4 and range 2 the edges are 3 and 5: a distance of 1.5 gives half the focus
// blur, 15 gives (15 - 5) / 20, also half, and 25 or more gives all of it.
float ZavoLayer::DepthOfFieldBlur(ZavoDoc* doc)
{
    const int type = LayerType();
    const bool candidate = type == LT_VECTOR || type == LT_IMAGE || type == LT_3D || type == LT_PATCH;
    if (!doc || !doc->fDepthOfField || !candidate || fCameraImmune || fDofImmune)
        return 0.0f;
    const float fd = doc->fFocusDistance;
    const float fr = doc->fFocusRange;
    const float fb = doc->fFocusBlur;
    PF_Vector3 p(fOrigin.x, fOrigin.y, 0.0f);
    // A patch layer is measured at its origin; the other types use the centre of their bounds and
    // fall back to the origin when those are empty.
    if (type != LT_PATCH) {
        const PF_BBox box = Bounds(doc->CurrentFrame(), false);
        if (!box.IsEmpty())
            p = box.Center();
    }
    PF_Matrix m;
    GetFullTransform(LayerToDocFrame(fCurFrame), &m, nullptr);
    const PF_Vector3 q(m.m[0] * p.x + m.m[4] * p.y + m.m[8] * p.z + m.m[12],
                       m.m[1] * p.x + m.m[5] * p.y + m.m[9] * p.z + m.m[13],
                       m.m[2] * p.x + m.m[6] * p.y + m.m[10] * p.z + m.m[14]);
    const PF_Vector3 camera = doc->fCameraTrack.value;
    const float dx = q.x - camera.x, dy = q.y - camera.y, dz = q.z - camera.z;
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    const float nearEdge = fd - fr / 2.0f;
    const float farEdge = fd + fr / 2.0f;
    // A distance is never negative, so this branch is taken only with a near edge above 0 and the
    // division is by a positive number.
    if (d < nearEdge)
        return fb * (1.0f - d / nearEdge);
    if (d > farEdge) {
        // With focus distance and range both 0 the far edge is 0 and so is the
        // ramp's length: its limit is the full focus blur.
        const float ramp = 5.0f * farEdge - farEdge;
        if (ramp <= 0.0f)
            return fb;
        return fb * (std::min(d, 5.0f * farEdge) - farEdge) / ramp;
    }
    return 0.0f;
}

// Reads the layer's animated values, so the layer must already be set to the frame, as PreRender
// does first. One effect that is on is enough.
bool ZavoLayer::NeedsOffscreen(ZavoDoc* doc, ZavoRenderOptions* options)
{
    bool outline = fLayerOutline.value;
    bool shadow = fLayerShadow.value;
    if (options->renderStyle && IsRenderStyleSubject()) {
        const int style = options->renderStyle->fLayerStyle;
        outline |= style == ZavoRenderStyle::RS_LAYER_HEAVY_OUTLINE || style == ZavoRenderStyle::RS_LAYER_CUTOUT;
        shadow |= style == ZavoRenderStyle::RS_LAYER_CUTOUT;
    }
    const float blur = fBlur.value + DepthOfFieldBlur(doc);
    // Opacity counts as full when it would round to 255: 0.999 gives 254.7 and needs no offscreen
    // for it, while 0.99 gives 252.5 and does.
    const float opacity = std::clamp(fAlpha.value * 255.0f, 0.0f, 255.0f);
    bool clippedChildShadow = false;
    bool groupMask = false;
    if (IsGroupType()) {
        auto* group = static_cast<GroupLayer*>(this);
        for (int i = 0; i < group->CountLayers(); ++i)
            clippedChildShadow |= group->Layer(i)->fLayerShadow.value && group->Layer(i)->fShadowClipToGroup;
        groupMask = (LayerType() == LT_GROUP || LayerType() == LT_BONE) &&
                    group->fGroupMask != GroupLayer::GROUP_MASK_NONE;
    }
    const bool vector3D = LayerType() == LT_VECTOR && static_cast<MeshLayer*>(this)->f3DMode != 0;
    return outline || fPixelation.value >= 1.5f || fNoise.value > 0.5f || fThreshold.value * 255.0f > 1e-6f ||
           fAmbientOcclusionRadius.value >= 1e-6f || blur >= 1e-6f || opacity < 254.5f || fPerspectiveShadow.value ||
           fLayerShading.value || shadow || fLayerColorOn.value || fHsvImage.fPixels || fBlendMode != BM_NORMAL ||
           LayerType() == LT_3D || clippedChildShadow || groupMask || options->psdWriter || vector3D;
}

// Loads on first use; later calls return early while the pixels are there. A load that leaves no
// pixels is tried again at the next PreRender.
void ZavoLayer::LoadHsvImage()
{
    if (fHsvImagePath.IsEmpty() || fHsvImage.fPixels)
        return;
    // Declared outside the branch so that the access object lives until the load below has
    // finished.
    std::unique_ptr<PF_SecureAccess> use;
    if (fHsvImageBookmark) {
        use = std::make_unique<PF_SecureAccess>(*fHsvImageBookmark);
        use->AddUser();
    }
    (void)PF_ImageIo::LoadImage(fHsvImagePath.Buffer(), &fHsvImage, 0, false, nullptr, true);
}

// Returns true when `offscreen` is cleared and ready to take the layer for its effects, and false
// when no such image is needed or could be had. DrawMoment calls this again for every moment, and
// fInMotionBlurRender keeps that inner call from starting another blur.
bool ZavoLayer::PreRender(ZavoDoc* doc, XGraphics* g, const PF_image* target, const PF_image* scratch,
                          PF_BaseImage* offscreen, ZavoRenderOptions* options)
{
    SetCurFrameFromDoc(doc);
    if (DrawsMotionBlur(options) && !fInMotionBlurRender)
        DrawMotionBlur(doc, g, target, scratch, offscreen, options);
    // Has to precede NeedsOffscreen, which takes loaded HSV pixels as a reason for an offscreen.
    LoadHsvImage();
    if (!options->layerEffects || !NeedsOffscreen(doc, options))
        return false;
    if (!offscreen->fPixels && offscreen->Initialize(g->fImage.fWidth, g->fImage.fHeight, 32) != 0)
        return false;
    if (!offscreen->fPixels)
        return false;
    // The image may be left from earlier drawing, whose pixels would otherwise show through.
    ClearImage(offscreen);
    return true;
}

// Where the moments around the layer leave room for one of its own only, that
// one would show what the layer drawn plainly shows.
bool ZavoLayer::DrawsMotionBlur(const ZavoRenderOptions* options) const
{
    return options->layerEffects && fMotionBlur.value && MotionBlurMomentsLeft(options) > 1;
}

// With sub-frames the last sample of the average is the current frame itself. Frame copies stop
// before the current frame, so there the layer still has to be drawn.
bool ZavoLayer::MotionBlurDrawsTheFrame(const ZavoRenderOptions* options) const
{
    return DrawsMotionBlur(options) && fMotionBlurSubframes.value;
}

// Draws the layer as the document now stands, so the caller sets the frame first. The pixels end
// up in run.offscreen, and run.postRendered tells whether they went through the effects. If no
// offscreen can be allocated the drawing goes to the target, and callers skip their own
// compositing.
void ZavoLayer::DrawMoment(int frame, MotionBlurRun& run)
{
    const bool needs = PreRender(run.doc, run.context.get(), run.target, run.scratch, run.offscreen, run.options);
    // A moment needs an image of its own even without effects, because the callers average or fade
    // it before it reaches the target.
    if (!needs)
        (void)run.offscreen->Initialize(run.g->fImage.fWidth, run.g->fImage.fHeight, 32);
    run.drawing = *run.target;
    if (run.offscreen->fPixels) {
        ClearImage(run.offscreen);
        run.drawing = *run.offscreen;
    }
    XGraphics* context = run.context.get();
    context->BeginDraw();
    context->Push();
    PF_Matrix ancestors;
    // The walk runs from the parent outward, combining each outer transform with the product
    // gathered so far. Matrix order matters, so the operands can't be swapped.
    for (GroupLayer* a = fParent; a; a = a->Parent()) {
        PF_Matrix layer;
        a->GetLayerTransform(frame, &layer, run.doc);
        layer.Multiply(ancestors);
        ancestors = layer;
    }
    ApplyCameraImmuneParentTransform(frame, context);
    context->ApplyMatrix(ancestors);
    context->ApplyMatrix(fPlacementMatrix);
    {
        // The passes below find no secondary graphics; the pointer is put back when this scope
        // ends.
        TakenOut<XGraphics*> secondary(run.options->secondaryGraphics);
        for (int pass = 0; pass < CountRenderPasses(); ++pass)
            RenderMe(run.doc, context, &run.drawing, run.scratch, pass, run.options);
    }
    context->Pop();
    context->EndDraw();
    // Reset for every moment, since an earlier one may have left it true and the callers choose
    // their colour conversion by it.
    run.postRendered = false;
    // In a Photoshop frame a layer's moments go into its own pixels, as its
    // drawing at the frame does, and the layer's record holds the opacity.
    if (run.offscreen->fPixels && needs) {
        PostRender(run.doc, context, run.target, run.offscreen, run.scratch, run.options);
        run.postRendered = true;
    }
}

void ZavoLayer::DrawMotionBlur(ZavoDoc* doc, XGraphics* g, const PF_image* target, const PF_image* scratch,
                               PF_BaseImage* offscreen, ZavoRenderOptions* options)
{
    MotionBlurRun run{doc, g, target, scratch, offscreen, options, PrivateContext(g, options)};
    // Set aside so that the moments neither use nor change the frame's own auxiliary data; it is
    // handed back at the end.
    std::unique_ptr<ZavoRenderOptions::Auxiliary> auxiliary = std::move(options->auxiliary);
    fInMotionBlurRender = true;
    run.samples = MotionBlurCount(fMotionBlurFrames.value);
    run.skip = MotionBlurCount(fMotionBlurSkip.value);
    // The radius is a fraction of the document's height: 0.01 at a height of 1080 gives 10.8,
    // rounded to 11 pixels.
    run.radius = RoundHalfAway(static_cast<double>(doc->Height()) * fMotionBlurRadius.value);
    const int enclosing = options->timesDrawn;
    // Read before either drawing method multiplies timesDrawn by this layer's own moments.
    run.allowedMoments = MotionBlurMomentsLeft(options);
    if (fMotionBlurSubframes.value)
        AccumulateSubFrames(run);
    else
        DrawFrameCopies(run);
    options->timesDrawn = enclosing;
    // Drops the last moment's pixels, so that PreRender allocates a fresh offscreen if the layer
    // itself needs one.
    offscreen->Free();
    fInMotionBlurRender = false;
    options->auxiliary = std::move(auxiliary);
}

// Holds the samples of all frames together to 256, which lets AddMoment sum in 16 bits: 256 x 255
// is 65280. For example, 64 samples with 7 extended frames would make 512, so each frame gets 256
// / 8 = 32.
int ZavoLayer::SubFrameSamplesPerFrame(int samples, int extendedFrames)
{
    const int extra = std::max(extendedFrames, 0);
    if ((extra + 1) * samples > 256)
        return 256 / (extra + 1);
    return samples;
}

namespace {

// Adds a moment's premultiplied pixels to the sums. A moment drawn through the
// layer's effects is in straight colour and is premultiplied first: the
// average is made premultiplied and turned straight once.
void AddMoment(const PF_image* moment, bool straight, uint16_t* sums)
{
    for (int y = 0; y < moment->fHeight; ++y) {
        const uint8_t* p = moment->fPixels + static_cast<size_t>(y) * moment->fRowBytes;
        // The sums are packed without row padding, unlike the image's rows.
        uint16_t* s = sums + static_cast<size_t>(y) * moment->fWidth * 4;
        for (int x = 0; x < moment->fWidth; ++x, p += 4, s += 4) {
            s[0] = static_cast<uint16_t>(s[0] + p[0]);
            for (int c = 1; c < 4; ++c)
                s[c] = static_cast<uint16_t>(s[c] + (straight ? PF_ImageOps::gAlphaMask[p[0]][p[c]] : p[c]));
        }
    }
}

}  // namespace

void ZavoLayer::AccumulateSubFrames(MotionBlurRun& run)
{
    ZavoDoc* doc = run.doc;
    const int current = doc->CurrentFrame();
    const bool dynamics = doc->DependsOnEarlierFrames();
    const int extended = MotionBlurCount(fMotionBlurExtendedFrames.value);
    const int frames = std::min(extended + 1, run.allowedMoments);
    // Keeps frames x n within the allowance. With 10 moments allowed, 3 extended frames and 8
    // samples, there are 4 frames of min(8, 10 / 4) = 2 samples, 8 moments in all.
    const int n = std::min(SubFrameSamplesPerFrame(run.samples, extended), std::max(1, run.allowedMoments / frames));
    run.options->timesDrawn *= frames * std::max(n, 1);
    std::vector<uint16_t> sums;
    int total = 0;
    // The extended frames follow one another: the document is stepped up to
    // the first once, and each goes on from the one before.
    if (extended > 0 && dynamics)
        StepDynamics(doc, 0, int64_t{current} - frames);
    for (int k = frames - 1; k >= 0; --k) {
        const int fk = current - k;
        // The layer is prepared once at the frame before and once at the frame itself, so the
        // document must stand at fk - 1 first. After the first turn it already does, and setting
        // it again would disturb dynamics that go on from frame to frame.
        if (doc->CurrentFrame() != fk - 1)
            doc->SetCurFrame(fk - 1, false, kMuteHonoured);
        PrepSubFrameValues(true);
        doc->SetCurFrame(fk, false, kMuteHonoured);
        if (!dynamics)
            SetCurFrame(fk, false, kMuteHonoured);
        PrepSubFrameValues(false);
        // Without extended frames only the last part of the frame is sampled: a percentage of 0.5
        // with 4 samples gives 0.625, 0.75, 0.875 and 1. Extended frames are covered whole, so
        // that they join without gaps.
        const float start = extended > 0 ? 0.0f : 1.0f - fMotionBlurFramePercentage.value;
        if (n <= 0)
            continue;
        total += n;
        for (int i = 1; i <= n; ++i) {
            SetSubFrame(static_cast<float>(i) / n * (1.0f - start) + start);
            DrawMoment(fk, run);
            const PF_image* o = run.offscreen;
            if (!o->fPixels)
                continue;
            const size_t count = static_cast<size_t>(o->fWidth) * o->fHeight * 4;
            if (sums.size() != count)
                sums.assign(count, 0);
            AddMoment(o, run.postRendered, sums.data());
        }
    }
    const PF_image* o = run.offscreen;
    if (!o->fPixels)
        return;
    // The last moment's image is reused to hold the average. With nothing summed it becomes fully
    // transparent.
    for (int y = 0; y < o->fHeight; ++y) {
        uint8_t* p = o->fPixels + static_cast<size_t>(y) * o->fRowBytes;
        const uint16_t* s = sums.empty() ? nullptr : sums.data() + static_cast<size_t>(y) * o->fWidth * 4;
        for (int x = 0; x < o->fWidth * 4; ++x)
            p[x] = total > 0 && s ? static_cast<uint8_t>(std::min(255L, std::lround(static_cast<double>(s[x]) / total)))
                                  : 0;
    }
    // The average is premultiplied, and the blend below takes straight colour.
    UnpremultiplyImage(o);
    const int at = PaddingOffset(run.target, o, run.options);
    BlendInto(fBlendMode, o, run.target, at, at);
}

// Draws faded copies of earlier frames, oldest first. At layer frame 10 with 3 samples and a skip
// of 2 the span is 6 and the copies are frames 4, 6 and 8.
void ZavoLayer::DrawFrameCopies(MotionBlurRun& run)
{
    ZavoDoc* doc = run.doc;
    const int current = doc->CurrentFrame();
    const int layerFrame = fCurFrame;
    const bool dynamics = doc->DependsOnEarlierFrames();
    run.samples = std::min(run.samples, run.allowedMoments);
    run.options->timesDrawn *= std::max(run.samples, 1);
    const int span = run.skip * run.samples;
    if (dynamics)
        StepDynamics(doc, 0, std::max<int64_t>(1, int64_t{layerFrame} - span));
    const float alphaStart = fMotionBlurAlphaStart.value;
    const float alphaEnd = fMotionBlurAlphaEnd.value;
    // A skip of 0 makes the span 0 as well, which also keeps out a loop that would never advance.
    if (span > 0) {
        int i = 0;
        // In 64 bits: a layer frame may sit at either end of the int range.
        for (int64_t copy = int64_t{layerFrame} - span; copy < layerFrame; copy += run.skip, ++i) {
            // Copies at frame 0 or earlier are left out, but `i` still counts them, so the
            // remaining copies keep their opacity.
            if (copy <= 0)
                continue;
            const int c = static_cast<int>(copy);
            // Steps through the frames skipped since the last copy, up to the one before c; the
            // call below then sets c itself.
            if (dynamics)
                StepDynamics(doc, int64_t{doc->CurrentFrame()} + 1, c);
            doc->SetCurFrame(c, false, kMuteHonoured);
            DrawMoment(c, run);
            if (!run.offscreen->fPixels)
                continue;
            // A moment that went through PostRender is already in straight colour.
            if (!run.postRendered)
                UnpremultiplyImage(run.offscreen);
            if (run.radius > 0)
                PF_ImageOps::BlurQuick(run.offscreen, run.radius);
            // The oldest copy gets alphaEnd and the one nearest the frame alphaStart: with 0.8 as
            // start, 0.2 as end and 3 samples, the copies get 0.2, 0.5 and 0.8. A single copy
            // takes alphaStart, which avoids dividing by 0.
            const float a = run.samples <= 1 ? alphaStart
                                             : alphaEnd + (alphaStart - alphaEnd) * i / (run.samples - 1);
            const int h = std::clamp(RoundHalfAway(a * 255.0), 0, 255);
            ScaleAlpha(run.offscreen, h);
            const int at = PaddingOffset(run.target, run.offscreen, run.options);
            BlendInto(fBlendMode, run.offscreen, run.target, at, at);
            ++run.copiesDrawn;
        }
    }
    // The copies left the document at an earlier frame; the layer is still to be drawn at the
    // current one.
    doc->SetCurFrame(current, false, kMuteHonoured);
    if (!dynamics)
        SetCurFrame(current, false, kMuteHonoured);
}

// Alpha a becomes clamp(round(a / 255 x level), 0, level); colour kept.
void ZavoLayer::ScaleAlpha(const PF_image* image, int level)
{
    // One entry per alpha value spares the rounding for each pixel. At level 128, alpha 255
    // becomes 128 and 100 becomes 50. The level must not be negative, or the clamp's bounds would
    // cross.
    uint8_t table[256];
    for (int a = 0; a < 256; ++a)
        table[a] = static_cast<uint8_t>(std::clamp(RoundHalfAway(a / 255.0 * level), 0, level));
    for (int y = 0; y < image->fHeight; ++y) {
        uint8_t* p = image->fPixels + static_cast<size_t>(y) * image->fRowBytes;
        for (int x = 0; x < image->fWidth; ++x, p += 4)
            p[0] = table[p[0]];
    }
}
