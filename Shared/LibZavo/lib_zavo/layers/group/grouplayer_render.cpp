// Frame evaluation of a group (with the physics stepping loop), its bounds and
// its render passes: one child per pass, masked by the group mask in an 8-bit
// image and composited with the child's blend mode.
#include "grouplayer.h"

#include "meshlayer.h"
#include "pf_imageops.h"
#include "saturatedframe.h"
#include "xgraphics.h"
#include "zavodoc.h"
#include "zavorenderoptions.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Upper limit for one physics substep, in seconds; PhysicsSubSteps halves the frame time until it
// is no longer than this.
constexpr float kPhysicsStep = 1.0f / 240.0f;
// The longest physics walk frame by frame: every frame the window can type is
// reached from a key at frame 0.
constexpr long long kMaxPhysicsCatchUpFrames = 1000000;
// Farther ahead the world starts over this many frames before the frame, long
// enough for the bodies to come to rest.
constexpr int kPhysicsStartOverFrames = 10000;

bool IsAddMode(int mode)
{
    // The invisible variants count as well, since they change the mask in the same way; RenderMe
    // decides separately whether the layer is shown.
    return mode == MM_ADD_MASK || mode == MM_ADD_MASK_INVIS || mode == MM_CLEAR_ADD_MASK ||
           mode == MM_CLEAR_ADD_MASK_INVIS;
}

bool IsSubtractMode(int mode)
{
    return mode == MM_SUB_MASK || mode == MM_SUB_MASK_INVIS;
}

// Whether a child shows: in a render, or in the editing view.
bool Shows(const ZavoLayer* child, bool render)
{
    if (!child->fVisible)
        return false;
    return render ? !child->fEditOnly : !child->fRenderOnly;
}

uint8_t* PixelAt(const PF_image* image, int x, int y)
{
    // Offsets are computed in size_t, so a large image doesn't overflow int. The image is const
    // but its pixels stay writable, which the mask code relies on. In 32-bit images byte 0 is
    // alpha and bytes 1 to 3 are colour; the 8-bit mask has the one byte.
    return image->fPixels + static_cast<size_t>(y) * image->fRowBytes + static_cast<size_t>(x) * image->fBytesPerPixel;
}

using Blit = void (*)(const PF_image*, const PF_image*, int, int, bool);

Blit BlitFor(int blendMode)
{
    // Indexed directly by the blend mode, so the entries must keep the order of the BM_ values up
    // to BM_COLOR_DODGE. A mode outside that range is drawn with BlitAlpha.
    static const Blit kBlits[] = {
        PF_ImageOps::BlitAlpha,      PF_ImageOps::BlitMultiply,   PF_ImageOps::BlitScreen,
        PF_ImageOps::BlitOverlay,    PF_ImageOps::BlitAdd,        PF_ImageOps::BlitDifference,
        PF_ImageOps::BlitHue,        PF_ImageOps::BlitSaturation, PF_ImageOps::BlitColor,
        PF_ImageOps::BlitLuminosity, PF_ImageOps::BlitSoftLight,  PF_ImageOps::BlitColorDodge,
    };
    return blendMode >= 0 && blendMode <= BM_COLOR_DODGE ? kBlits[blendMode] : kBlits[0];
}

// Premultiplies the pixels whose alpha is below 255 again.
void Repremultiply(const PF_image* image)
{
    for (int y = 0; y < image->fHeight; ++y)
        for (int x = 0; x < image->fWidth; ++x) {
            uint8_t* p = PixelAt(image, x, y);
            const int a = p[0];
            if (a == 255)
                continue;
            // Adding 127 rounds to the nearest value: colour 200 at alpha 128 gives 25727 / 255 =
            // 100. At alpha 0 the colour is cleared.
            for (int c = 1; c < 4; ++c)
                p[c] = a == 0 ? 0 : static_cast<uint8_t>((p[c] * a + 127) / 255);
        }
}

}  // namespace

void GroupLayer::BlitByBlendMode(int blendMode, const PF_image* layer, const PF_image* target, int x, int y,
                                 bool updateAlpha)
{
    BlitFor(blendMode)(layer, target, x, y, updateAlpha);
}

// --- Frame evaluation ---

int GroupLayer::PhysicsSubSteps(float fps, float* dt)
{
    // The comparison is negated so that NaN is caught as well as zero and negative rates.
    if (!(fps > 0.0f) || !std::isfinite(fps))
        fps = 24.0f;  // a damaged rate would make the halving below endless
    float step = 1.0f / fps;
    int n = 1;
    // At 24 fps the step goes from 1/24 through 1/48, 1/96 and 1/192 to 1/384, the first value not
    // above 1/240, so n is 16. Step times n stays one frame long.
    while (step > kPhysicsStep) {
        step *= 0.5f;
        n *= 2;
    }
    if (dt)
        *dt = step;
    return n;
}

// The result is on the group's local time line, with the timing offset included, because it is
// looked up with CurFrame(). StepPhysics calls it after the base class has moved to the new frame.
int GroupLayer::MostRecentPhysicsKeyframe()
{
    const AnimChannel* keys = fEnablePhysics.EditedChannel();
    if (keys->fNumKeys == 0)
        return fEnablePhysics.GetKeyWhen(0);  // reports the empty channel and answers 0
    return keys->fWhen[keys->FindKey(CurFrame())];
}

// Evaluates the group's own channels, then the base layer, then the order of the children, and
// last the children themselves, either through the physics loop or once. frame is document time;
// local adds the timing offset, which counts only while no action is current.
void GroupLayer::SetCurFrame(int frame, bool keepValues, handleMuted muted)
{
    const int sum = fCurrentAction.IsEmpty() ? TotalTimingOffset() : 0;
    const bool held = Doc() && Doc()->SimulationHeld();
    // Taken before the base call below moves the layer on, because StepPhysics needs the frame the
    // world was left at.
    const int prev = TakeSimulatedFrame(held);
    // The addition is done in long long so that a frame near the int limits can't overflow before
    // Saturated narrows it.
    const int local = Saturated(static_cast<long long>(frame) + sum);
    fLayerOrdering.SetCurFrame(local, muted);
    fEnablePhysics.SetCurFrame(local, muted);
    const bool physicsOn = fEnablePhysics.value;
    ZavoLayer::SetCurFrame(frame, keepValues, muted);
    // Has to follow the update of fLayerOrdering above, so that the children are sorted by this
    // frame's order.
    if (fLayerOrderingEnabled)
        DepthSort(nullptr);
    // With physics off or baked, the bodies are cleared while the world still exists, and then the
    // world is dropped. While the simulation is held, the branch below leaves the world alone and
    // the children are evaluated directly.
    if (!physicsOn || fUseBakedPhysics) {
        if (fPhysicsWorld)
            ClearPhysicsBodies();
        DropPhysicsWorld();
    }
    else if (!held && StepPhysics(frame, prev, sum, keepValues, muted))
        return;
    EvaluateChildren(frame, keepValues, muted);
}

int GroupLayer::TakeSimulatedFrame(bool held)
{
    // Read before fHeldAt is changed, so the caller gets the frame left by the previous
    // evaluation. During a hold that frame is kept in fHeldAt; a call without a hold clears it.
    const int simulated = SimulatedFrame();
    fHeldAt = held ? std::optional<int>(simulated) : std::nullopt;
    return simulated;
}

// Returns true when the loop has already evaluated the shown children up to frame; on false the
// caller evaluates them. frame, last and first are document time, while prev and key are local
// time, so sum is subtracted wherever the two meet.
bool GroupLayer::StepPhysics(int frame, int prev, int sum, bool keepValues, handleMuted muted)
{
    const int last = Saturated(static_cast<long long>(prev) - sum);  // the document frame evaluated last
    if (frame <= 0 || last == frame)
        return false;
    const int key = MostRecentPhysicsKeyframe();
    float dt = 0.0f;
    const int n = PhysicsSubSteps(Doc() ? Doc()->Fps() : 24.0f, &dt);
    // The world can't run backwards, so an earlier frame starts it over, as do a missing world, a
    // last frame of 0 and a physics key passed since prev. With sum 0 and a key at 10, going from
    // 9 to 10 rebuilds at 10, while going from 10 to 13 steps 11, 12 and 13.
    bool rebuild = last > frame || last == 0 || prev < key || !fHasPhysicsWorld;
    long long first = rebuild ? Saturated(static_cast<long long>(key) - sum) : static_cast<long long>(last) + 1;
    // Far ahead (a script, a key near the int range) the world starts over
    // shortly before the frame instead of stepping every frame on the way.
    if (frame - first > kMaxPhysicsCatchUpFrames) {
        first = static_cast<long long>(frame) - kPhysicsStartOverFrames;
        rebuild = true;
    }
    if (rebuild)
        InitializePhysics(static_cast<int>(first));
    // InitializePhysics may leave no world, and the start may lie after the frame; both fall back
    // to plain evaluation.
    if (!fHasPhysicsWorld || first > frame)
        return false;
    // The counter is long long because frame may be the largest int, where an int counter would
    // overflow on its last increment.
    for (long long f = first; f <= frame; ++f) {
        // The world moves first, so the children are evaluated against this frame's bodies. It
        // happens on each frame of the way, not just the last, so children that move with time
        // feed the simulation step by step.
        StepPhysicsWorld(n, dt);
        for (auto& child : fLayers)
            if (Shows(child.get(), false))
                child->SetCurFrame(static_cast<int>(f), keepValues, muted);
    }
    return true;
}

// A physics world moves its bodies on from the frame before, and a depth
// sort keeps the order of the frame before among children at one depth.
bool GroupLayer::DependsOnEarlierFrames() const
{
    // Asks whether physics can be on at some point, not whether it is on now. Baked physics has no
    // running world and doesn't count.
    if (ZavoLayer::DependsOnEarlierFrames() || fDepthSort || (!fUseBakedPhysics && fEnablePhysics.CanBeOn()))
        return true;
    return std::any_of(fLayers.begin(), fLayers.end(),
                       [](const std::unique_ptr<ZavoLayer>& child) { return child->DependsOnEarlierFrames(); });
}

bool GroupLayer::ChildEvaluates(ZavoLayer* child, int frame) const
{
    // A selected child is evaluated even when it is hidden, and so is a mesh used for distortion
    // below.
    if (child->fSecondarySelection || (Doc() && child == Doc()->SelLayer()))
        return true;
    if (child->LayerType() == LT_VECTOR && static_cast<MeshLayer*>(child)->fUsedAsDistortionMesh)
        return true;
    // Of a switch layer's children only the branch it shows (and, blending,
    // the incoming one) is evaluated; the others keep their old evaluation.
    return Shows(child, false) && child->PassesSwitches(Doc(), false, frame);
}

void GroupLayer::EvaluateChildren(int frame, bool keepValues, handleMuted muted)
{
    for (auto& child : fLayers)
        if (ChildEvaluates(child.get(), frame))
            child->SetCurFrame(frame, keepValues, muted);
}

PF_BBox GroupLayer::Bounds(int frame, bool flag)
{
    PF_BBox result;
    for (auto& child : fLayers) {
        PF_BBox box = child->Bounds(frame, flag);
        // An empty box is skipped, so a child without content doesn't stretch the result. Hidden
        // children are not left out.
        if (box.IsEmpty())
            continue;
        // Brings the child's box into the group's space before it is merged.
        PF_Matrix m;
        child->GetLayerTransform(frame, &m, nullptr);
        m.Transform(box);
        // Both corners go into the minimum and the maximum, because a transform can swap them:
        // mirrored in x, a box from 2 to 5 comes back as -2 to -5.
        result.fMin = PF_Vector3(std::min({result.fMin.x, box.fMin.x, box.fMax.x}),
                                 std::min({result.fMin.y, box.fMin.y, box.fMax.y}),
                                 std::min({result.fMin.z, box.fMin.z, box.fMax.z}));
        result.fMax = PF_Vector3(std::max({result.fMax.x, box.fMin.x, box.fMax.x}),
                                 std::max({result.fMax.y, box.fMin.y, box.fMax.y}),
                                 std::max({result.fMax.z, box.fMin.z, box.fMax.z}));
        result.fEmpty = false;
    }
    return result;
}

// --- Group mask ---

void GroupLayer::SetGroupMask(int mode)
{
    // The bottom child carries the starting state of the mask, so its own masking is overwritten
    // to suit the new mode. With an empty list just the mode is stored. FollowSourceGroup assigns
    // fGroupMask directly and so leaves the children's masking alone.
    if (!fDepthList.empty()) {
        if (mode == GROUP_MASK_NONE)
            fDepthList.front()->fMasking = MM_MASKED;
        else if (mode == GROUP_MASK_SHOW_ALL)
            fDepthList.front()->fMasking = MM_SUB_MASK_INVIS;
        else if (mode == GROUP_MASK_HIDE_ALL)
            fDepthList.front()->fMasking = MM_ADD_MASK;
    }
    fGroupMask = mode;
}

// Tells whether the mask can be applied by scaling colours and then writing the target's alpha
// from the mask in ReduceFringes. That rewrites coverage already drawn, so it fits only stacks in
// which a later child can't spoil an earlier one. A group without a mask answers false, an empty
// depth list true.
bool GroupLayer::AreReducedMaskFringesPossible() const
{
    const int n = static_cast<int>(fDepthList.size());
    if (n == 0)
        return true;
    const auto mode = [&](int i) { return fDepthList[static_cast<size_t>(i)]->fMasking; };
    const auto excludesLines = [&](int i) {
        const ZavoLayer* layer = fDepthList[static_cast<size_t>(i)];
        return layer->LayerType() == LT_VECTOR && static_cast<const MeshLayer*>(layer)->fExcludeLinesFromMask;
    };
    if (fGroupMask == GROUP_MASK_HIDE_ALL) {
        for (int i = 0; i < n; ++i) {
            // Lines kept out of the mask are accepted just on the bottom child, and then each
            // child above it must be plainly masked.
            if (excludesLines(i)) {
                if (i != 0)
                    return false;
                for (int k = 1; k < n; ++k)
                    if (mode(k) != MM_MASKED)
                        return false;
            }
            const int m = mode(i);
            if (m == MM_MASKED || m == MM_ADD_MASK || (m == MM_CLEAR_ADD_MASK && i == 0))
                continue;
            if (m != MM_NOTMASKED)
                return false;
            // Unmasked children are accepted as an unbroken run at the top. In add, masked,
            // unmasked, masked the last child would set the alpha from the mask again and cut the
            // unmasked one, so the answer is false.
            for (int k = i + 1; k < n; ++k)
                if (mode(k) != MM_NOTMASKED)
                    return false;
        }
        return true;
    }
    if (fGroupMask == GROUP_MASK_SHOW_ALL) {
        bool maskedSeen = false;
        for (int i = 0; i < n; ++i) {
            const int m = mode(i);
            const bool allowed = i == 0 ? (m == MM_MASKED || IsAddMode(m) || IsSubtractMode(m))
                                        : (m == MM_MASKED || IsSubtractMode(m));
            if (!allowed)
                return false;
            // Subtracting after a masked child has been drawn would shrink the mask under it:
            // subtract, masked, masked passes, but masked, subtract does not.
            if (IsSubtractMode(m) && maskedSeen)
                return false;
            maskedSeen |= m == MM_MASKED;
        }
        return true;
    }
    return false;
}

// --- Rendering ---

int GroupLayer::CountRenderPasses()
{
    // One pass per child, plus one that draws the bottom child's lines again when they were kept
    // out of the mask. With three children that extra pass has number 3, which RenderMe recognises
    // as equal to CountLayers().
    int passes = CountLayers();
    if (passes > 0 && !fDepthList.empty() && AreReducedMaskFringesPossible()) {
        const ZavoLayer* bottom = fDepthList.front();
        if (bottom->LayerType() == LT_VECTOR && static_cast<const MeshLayer*>(bottom)->fExcludeLinesFromMask)
            ++passes;
    }
    return passes;
}

// Passes must run in order from 0, since the mask in fRenderImage is set up on pass 0, changed by
// each masking child and freed after the last pass. A child is drawn straight onto the target, or
// into layerImage when it has effects or the group has a mask.
void GroupLayer::RenderMe(ZavoDoc* doc, XGraphics* g, const PF_image* target, const PF_image* aux, int pass,
                          ZavoRenderOptions* options)
{
    UpdateReferencedLayer(nullptr);
    if (doc)
        SetCurFrameFromDoc(doc);
    if (pass == 0 && fGroupMask != GROUP_MASK_NONE) {
        fRenderImage.Free();
        // A failed allocation is tried once more. If there are still no pixels, the mask steps
        // below are skipped, as they test fPixels first.
        if (fRenderImage.Initialize(target->fWidth, target->fHeight, 8) != 0 || !fRenderImage.fPixels)
            (void)fRenderImage.Initialize(target->fWidth, target->fHeight, 8);
        if (fRenderImage.fPixels)
            for (int y = 0; y < fRenderImage.fHeight; ++y)
                std::fill_n(PixelAt(&fRenderImage, 0, y), fRenderImage.fWidth,
                            fGroupMask == GROUP_MASK_SHOW_ALL ? 255 : 0);
    }
    const bool extraPass = pass == CountLayers();
    const int depthIndex = extraPass ? 0 : pass;
    // Passes are counted over the children but looked up in the depth list, so the index is
    // checked against the list itself.
    if (depthIndex < 0 || depthIndex >= static_cast<int>(fDepthList.size()))
        return;
    ZavoLayer* child = fDepthList[static_cast<size_t>(depthIndex)];
    // A child that isn't shown adds nothing to the mask either.
    if (!Shows(child, true))
        return;
    const bool reduced = AreReducedMaskFringesPossible();
    const int sum = fCurrentAction.IsEmpty() ? TotalTimingOffset() : 0;
    const int docFrame = doc ? doc->CurrentFrame() : CurFrame();
    PF_Matrix transform;
    // CurFrame() includes the timing offset, so it is taken off again before the transform is
    // asked for.
    GetLayerTransform(Saturated(static_cast<long long>(CurFrame()) - sum), &transform, doc);
    g->Push();
    ApplyCameraImmuneParentTransform(docFrame, g);
    g->ApplyMatrix(transform);

    PF_BaseImage layerImage;
    const bool effects = child->PreRender(doc, g, target, aux, &layerImage, options);
    // Masking needs the child's own alpha, so without effects a cleared 32-bit image of the
    // target's size is made for it here.
    if (!effects && fGroupMask != GROUP_MASK_NONE && layerImage.Initialize(target->fWidth, target->fHeight, 32) == 0 &&
        layerImage.fPixels)
        PF_ImageOps::Clear(&layerImage, rgb_color{0, 0, 0, 0});
    const PF_image* childTarget = layerImage.fPixels ? &layerImage : target;

    XGraphics* secondary = options->secondaryGraphics;
    // The secondary graphics are switched off while the child is drawn apart from the target.
    // Otherwise they get the same transforms as g, and the Pop after drawing is done just in that
    // case, to match this Push.
    if (effects || fGroupMask != GROUP_MASK_NONE) {
        options->secondaryGraphics = nullptr;
    } else if (secondary) {
        secondary->Push();
        ApplyCameraImmuneParentTransform(docFrame, secondary);
        secondary->ApplyMatrix(transform);
    }
    bool linesExcluded = false;
    // Lines kept out of an adding mask are left out of the first drawing, so the mask is built
    // from the fills alone. The extra pass does the reverse and draws the lines without the fills.
    if (fGroupMask != GROUP_MASK_NONE && child->LayerType() == LT_VECTOR) {
        if (extraPass)
            options->excludeFills = true;
        else if (static_cast<MeshLayer*>(child)->fExcludeLinesFromMask && IsAddMode(child->fMasking))
            options->excludeLines = linesExcluded = true;
    }
    RenderChildPasses(doc, g, child, childTarget, aux, options);
    if (secondary && options->secondaryGraphics)
        secondary->Pop();
    // The caller shares these options, so the pointer is put back whether or not it was cleared.
    options->secondaryGraphics = secondary;

    if (layerImage.fPixels) {
        const bool sameSize = layerImage.fWidth == target->fWidth && layerImage.fHeight == target->fHeight;
        // An image of another size than the target carries padding around it, so it is placed that
        // far up and to the left.
        const int offset = sameSize ? 0 : -options->bufferPadding;
        FinishLayerImage(doc, g, child, target, &layerImage, aux, effects, options);
        // Done before the visibility test, because an invisible mask layer must still change the
        // mask.
        if (fGroupMask != GROUP_MASK_NONE && fRenderImage.fPixels)
            ApplyGroupMask(&layerImage, child, depthIndex, extraPass, reduced);
        const int mode = child->fMasking;
        // An invisible adding layer goes on when its lines were excluded, since those lines still
        // have to be shown.
        const bool invisible = mode == MM_SUB_MASK_INVIS ||
                               ((mode == MM_ADD_MASK_INVIS || mode == MM_CLEAR_ADD_MASK_INVIS) && !linesExcluded);
        if (!invisible) {
            if (linesExcluded) {
                // The lines stayed out of the mask; now the layer shows with them
                // (an invisible mask layer with its lines only).
                options->excludeLines = false;
                // The image still holds the fills drawn for the mask, so it is cleared before the
                // child is drawn into it again.
                PF_ImageOps::Clear(&layerImage, rgb_color{0, 0, 0, 0});
                options->excludeFills = mode == MM_ADD_MASK_INVIS || mode == MM_CLEAR_ADD_MASK_INVIS;
                RenderChildPasses(doc, g, child, &layerImage, aux, options);
                FinishLayerImage(doc, g, child, target, &layerImage, aux, effects, options);
                options->excludeFills = false;
            }
            CompositeChild(&layerImage, target, offset, child);
            // Skipped for unmasked children, whose coverage may reach outside the mask, and for
            // the extra pass.
            if (reduced && child->fMasking != MM_NOTMASKED && !extraPass && fRenderImage.fPixels)
                ReduceFringes(target);
        }
    }
    // Reset here because the same options object serves the next passes and layers.
    options->excludeFills = false;
    options->excludeLines = false;
    g->Pop();
    if (pass == CountRenderPasses() - 1)
        fRenderImage.Free();
}

void GroupLayer::RenderChildPasses(ZavoDoc* doc, XGraphics* g, ZavoLayer* child, const PF_image* childTarget,
                                   const PF_image* aux, ZavoRenderOptions* options)
{
    // Sub-frame motion blur has drawn the child in PreRender already.
    if (child->MotionBlurDrawsTheFrame(options))
        return;
    for (int i = 0; i < child->CountRenderPasses(); ++i)
        child->RenderMe(doc, g, childTarget, aux, i, options);
}

void GroupLayer::FinishLayerImage(ZavoDoc* doc, XGraphics* g, ZavoLayer* child, const PF_image* target,
                                  PF_BaseImage* layerImage, const PF_image* aux, bool effects,
                                  ZavoRenderOptions* options)
{
    // Without effects the drawn colours are still multiplied by alpha. They are divided out here,
    // because the mask step and the blits that follow work on the two separately.
    if (effects)
        child->PostRender(doc, g, target, layerImage, aux, options);
    else
        UnpremultiplyImage(layerImage);
}

void GroupLayer::CompositeChild(const PF_image* layer, const PF_image* target, int offset, const ZavoLayer* child)
{
    const int blend = child->fBlendMode >= BM_NORMAL && child->fBlendMode <= BM_COLOR_DODGE ? child->fBlendMode
                                                                                             : BM_NORMAL;
    if (blend == BM_NORMAL) {
        PF_ImageOps::BlitAlpha(layer, target, offset, offset, true);
        return;
    }
    if (fGroupMask != GROUP_MASK_NONE && child->fMasking == MM_MASKED) {
        // A masked child must not change the coverage the mask gave the target.
        UnpremultiplyImage(target);
        // The last argument keeps the target's alpha unchanged, so Repremultiply multiplies by the
        // same alpha that was just divided out.
        BlitFor(blend)(layer, target, offset, offset, false);
        Repremultiply(target);
        return;
    }
    BlitFor(blend)(layer, target, offset, offset, true);
}

// Completes the reduced masking: ApplyGroupMask has scaled the colours and left alpha alone, and
// here the target's alpha is taken from the mask.
void GroupLayer::ReduceFringes(const PF_image* target)
{
    const int w = std::min(target->fWidth, fRenderImage.fWidth);
    const int h = std::min(target->fHeight, fRenderImage.fHeight);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = PixelAt(target, x, y);
            const uint8_t m = *PixelAt(&fRenderImage, x, y);
            // With target alpha 200 and mask 255, a hide-all group gives 255 and a show-all group
            // keeps 200; with mask 128 both give 128.
            p[0] = fGroupMask == GROUP_MASK_HIDE_ALL ? m : std::min(p[0], m);
        }
}

// Depending on the child's mode, changes the mask by the layer's alpha or the layer by the mask.
// An unmasked child changes neither. Both images are written despite the const pointers.
void GroupLayer::ApplyGroupMask(const PF_image* layer, const ZavoLayer* child, int depthIndex, bool extraPass,
                                bool reduced)
{
    const PF_image* mask = &fRenderImage;
    // The smaller image is centred in the larger. A layer 120 wide over a mask of 100 gives ox =
    // 10 and the full range 0 to 100; a layer of 80 gives ox = -10 and the range 10 to 90.
    const int ox = (layer->fWidth - mask->fWidth) / 2;
    const int oy = (layer->fHeight - mask->fHeight) / 2;
    const int x0 = std::max(0, -ox), y0 = std::max(0, -oy);
    const int x1 = std::min(mask->fWidth, layer->fWidth - ox), y1 = std::min(mask->fHeight, layer->fHeight - oy);
    const int mode = child->fMasking;
    const auto each = [&](auto&& visit) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                visit(*PixelAt(mask, x, y), PixelAt(layer, x + ox, y + oy));
    };
    if (IsAddMode(mode)) {
        if (extraPass)
            each([](uint8_t& m, uint8_t* p) {
                // Where the mask is nearly solid the redrawn lines lose that much alpha: 255 over
                // a mask of 252 leaves 3. This must come before the mask is cleared or added to
                // below.
                if (m > 250)
                    p[0] = static_cast<uint8_t>(std::max(p[0] - m, 0));
            });
        // Clears the whole mask, including the parts outside the overlap with the layer.
        if (mode == MM_CLEAR_ADD_MASK || mode == MM_CLEAR_ADD_MASK_INVIS)
            for (int y = 0; y < mask->fHeight; ++y)
                std::fill_n(PixelAt(mask, 0, y), mask->fWidth, 0);
        bool dilate = false;
        // The mask is widened just when some child above is masked and blended normally;
        // depthIndex + 1 starts the search above this child.
        if (child->fMaskExpansion && (mode == MM_ADD_MASK || mode == MM_CLEAR_ADD_MASK))
            for (size_t k = static_cast<size_t>(depthIndex) + 1; k < fDepthList.size(); ++k)
                dilate |= fDepthList[k]->fMasking == MM_MASKED && fDepthList[k]->fBlendMode == BM_NORMAL;
        if (dilate) {
            DilatedAdd(layer, ox, oy);
            return;
        }
        each([](uint8_t& m, uint8_t* p) { m = static_cast<uint8_t>(std::min(m + p[0], 255)); });
    } else if (IsSubtractMode(mode)) {
        // Held at 0: a mask of 100 less an alpha of 180 gives 0. Adding is held at 255 in the same
        // way.
        each([](uint8_t& m, uint8_t* p) { m = static_cast<uint8_t>(std::max(m - p[0], 0)); });
    } else if (mode == MM_MASKED) {
        each([reduced](uint8_t& m, uint8_t* p) {
            if (m == 255)
                return;
            // The reduced way changes the colours and keeps alpha, leaving the target's coverage
            // to ReduceFringes. The other way scales alpha: mask 128 and alpha 200 give 100.
            if (reduced) {
                for (int c = 1; c < 4; ++c)
                    p[c] = PF_ImageOps::gAlphaMask[m][p[c]];
            } else {
                p[0] = static_cast<uint8_t>(std::clamp(std::lround(m / 255.0 * (p[0] / 255.0) * 255.0), 0L, 255L));
            }
        });
    }
}

// Adds the largest alpha in each pixel's 3 by 3 neighbourhood, so the layer's shape grows by one
// pixel on each side. It reads from the layer and writes to the mask, so widened values don't
// spread further within the loop.
void GroupLayer::DilatedAdd(const PF_image* layer, int ox, int oy)
{
    const PF_image* mask = &fRenderImage;
    const int x0 = std::max(0, -ox), y0 = std::max(0, -oy);
    const int x1 = std::min(mask->fWidth, layer->fWidth - ox), y1 = std::min(mask->fHeight, layer->fHeight - oy);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            int v = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    // Neighbours outside the overlap are left out, as they may lie outside the
                    // layer's pixels.
                    if (nx >= x0 && nx < x1 && ny >= y0 && ny < y1)
                        v = std::max<int>(v, PixelAt(layer, nx + ox, ny + oy)[0]);
                }
            uint8_t& m = *PixelAt(mask, x, y);
            m = static_cast<uint8_t>(std::min(m + v, 255));
        }
}

// --- Channel table ---

namespace {

struct GroupEntry {
    int32_t id;
    const char* name;
    const char* group;
    const char* icon;
    bool showsOnOff;
};

// The order is fixed by GetChannelInfo, which reads entry index - 2: the first belongs to channel
// 2 and the second to channel 3, matching Channel().
const GroupEntry kGroupEntries[] = {
    {10114, "/Animation/Channels/LayerOrdering=Layer Ordering", "/Animation/Channels/GroupGroup=Group",
     "lib_zavo/channel_layer_ordering", false},
    {10115, "/Animation/Channels/EnablePhysics=Enable Physics", "/Animation/Channels/PhysicsGroup=Physics",
     "lib_zavo/channel_physics", true},
};

}  // namespace

int GroupLayer::NumChannels()
{
    // The 2 must agree with the entries in kGroupEntries and with the indices that Channel()
    // answers itself.
    return ZavoLayer::NumChannels() + 2;
}

void GroupLayer::GetChannelInfo(int index, ZavoLayerChannel* info, bool includeDetail)
{
    if (index < 2 || index >= kNumGroupChannels) {
        ZavoLayer::GetChannelInfo(index < 2 ? index : index - 2, info, includeDetail);
        return;
    }
    info->ResetOutputs();
    const GroupEntry& entry = kGroupEntries[index - 2];
    info->channelID = entry.id;
    info->showsOnOff = entry.showsOnOff;
    // Icon and texts are left out when the caller asks for the bare information; the ID and the
    // on/off flag are filled in either way.
    if (!info->infoOnly) {
        info->icon = entry.icon;
        info->name = ZavoLayerChannel::Text(entry.name);
        info->groupName = ZavoLayerChannel::Text(entry.group);
    }
}

// The group's two channels are slotted in after the first two of the base class. Base channels 0
// and 1 keep their index and later ones move up by two, so index 4 here asks the base for 2.
// GetChannelInfo must use the same mapping.
AnimChannel* GroupLayer::Channel(int index, int sub, ZavoDoc* doc, bool includeDetail)
{
    if (index == 2)
        return &fLayerOrdering;
    if (index == 3)
        return &fEnablePhysics;
    return ZavoLayer::Channel(index < 2 ? index : index - 2, sub, doc, includeDetail);
}
