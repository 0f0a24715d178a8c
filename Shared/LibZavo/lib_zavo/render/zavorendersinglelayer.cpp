/*
 * Renders one layer alone into a caller's image, sized and framed by the layer's own extent. A
 * duplicate of the layer goes into a temporary document, loses its animated placement and opacity,
 * and is measured at the requested frame. The measured box is enlarged, then drives both the
 * camera position and the picture's proportions. The order matters: the image must have its final
 * size before the document takes that size and the render manager gets its options. A layer with
 * nothing measurable to show ends early with a small transparent image and result 0.
 */
#include "zavorendersinglelayer.h"

#include "pf_baseimage.h"
#include "pf_bbox.h"
#include "pf_imageops.h"
#include "pf_matrix.h"
#include "zavodoc.h"
#include "zavolayer.h"
#include "zavorenderdocument.h"
#include "zavorendermgr.h"
#include "zavorenderoptions.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Tangent of half a 60 degree vertical view: LookAt divides half the box height by it to get the
// camera distance.
constexpr float kTan30 = 0.57735026f;

// Every key but the first goes; the first takes the neutral value.
template <typename Channel, typename Value>
void Neutralise(Channel& channel, Value value)
{
    // Going down from the last key, a deletion cannot shift the ids still to be visited.
    for (int id = channel.CountKeys() - 1; id >= 1; --id)
        channel.DeleteKeyByID(id);
    channel.SetValue(0, value);
}

// Without this a layer faded out, scaled to nothing or moved away at the requested frame would
// give an empty or badly framed picture.
void NeutraliseTransform(ZavoLayer* layer)
{
    Neutralise(layer->fTranslation, PF_Vector3(0.0f, 0.0f, 0.0f));
    Neutralise(layer->fScale, PF_Vector3(1.0f, 1.0f, 1.0f));
    Neutralise(layer->fRotationX, 0.0f);
    Neutralise(layer->fRotationY, 0.0f);
    Neutralise(layer->fRotationZ, 0.0f);
    Neutralise(layer->fFlipH, false);
    Neutralise(layer->fFlipV, false);
    Neutralise(layer->fShear, PF_Vector3(0.0f, 0.0f, 0.0f));
    Neutralise(layer->fAlpha, 1.0f);
    // Sub-frame motion blur would draw the whole frame before the layer's passes.
    Neutralise(layer->fMotionBlur, false);
}

PF_Vector3 Transformed(const PF_Matrix& m, const PF_Vector3& p)
{
    return PF_Vector3(m.m[0] * p.x + m.m[4] * p.y + m.m[8] * p.z + m.m[12],
                      m.m[1] * p.x + m.m[5] * p.y + m.m[9] * p.z + m.m[13],
                      m.m[2] * p.x + m.m[6] * p.y + m.m[10] * p.z + m.m[14]);
}

// The layer's box with room around it, in its parent's space.
PF_BBox FramingBox(ZavoLayer* layer, int frame, const PF_BBox& bounds)
{
    const PF_BBox grown = SingleLayerFramingBox(bounds);
    PF_Matrix m;
    layer->GetLayerTransform(frame, &m, nullptr);
    PF_BBox placed;
    // The bits of i pick the corner: 5 is largest x, smallest y, largest z. All eight are needed
    // because a rotation can make any of them the outermost.
    for (int i = 0; i < 8; ++i)
        placed.AccumulatePoint(Transformed(m, PF_Vector3(i & 1 ? grown.fMax.x : grown.fMin.x,
                                                         i & 2 ? grown.fMax.y : grown.fMin.y,
                                                         i & 4 ? grown.fMax.z : grown.fMin.z)));
    return placed;
}

// Bounds past the float range, or NaN, frame nothing a camera can look at.
bool HasFiniteSize(const PF_BBox& box)
{
    const float width = box.fMax.x - box.fMin.x, height = box.fMax.y - box.fMin.y;
    // Infinity minus infinity gives NaN, so infinite corners fail here too; a box of zero width or
    // height passes.
    return std::isfinite(width) && std::isfinite(height) && width >= 0.0f && height >= 0.0f;
}

void LookAt(ZavoDoc* doc, const PF_BBox& box, int frame)
{
    const float height = box.fMax.y - box.fMin.y;
    const PF_Vector3 eye((box.fMin.x + box.fMax.x) / 2, (box.fMin.y + box.fMax.y) / 2, height / 2 / kTan30);
    // Both frames get the same camera, so it does not matter which of them is current when the
    // camera is read.
    for (int when : {doc->CurrentFrame(), frame}) {
        doc->fCameraTrack.SetValue(when, eye);
        doc->fCameraZoom.SetValue(when, 1.0f);
        doc->fCameraRoll.SetValue(when, 0.0f);
        doc->fCameraPanTilt.SetValue(when, PF_Vector2(0.0f, 0.0f));
    }
}

}  // namespace

PF_BBox SingleLayerFramingBox(const PF_BBox& bounds)
{
    PF_BBox box = bounds;
    box.fMax.y += 1.0f / 15.0f;
    // Taken after the top was raised, so the label room is scaled too: y from 0 to 1 becomes 0 to
    // 1.067, then about -0.133 to 1.2.
    const PF_Vector3 centre((box.fMin.x + box.fMax.x) / 2, (box.fMin.y + box.fMax.y) / 2,
                            (box.fMin.z + box.fMax.z) / 2);
    PF_BBox grown;
    for (const PF_Vector3& corner : {box.fMin, box.fMax})
        grown.AccumulatePoint(PF_Vector3(centre.x + (corner.x - centre.x) * 1.25f,
                                         centre.y + (corner.y - centre.y) * 1.25f,
                                         centre.z + (corner.z - centre.z) * 1.25f));
    return grown;
}

int RenderSingleLayerToImage(ZavoLayer* layer, int frame, PF_BaseImage* image, int size, bool keepBackground, bool,
                             float minSize, bool, float)
{
    ZavoRenderDocument& documents = ZavoRenderDocument::Get();
    // Declared before the options and the manager, so it is destroyed after them and outlives
    // their pointers to it and to the duplicate.
    ZavoDoc copy;
    if (ZavoDoc* source = layer->Doc()) {
        documents.SetFrameSize(&copy, documents.FrameWidth(source), documents.FrameHeight(source));
        copy.fBackCol = documents.BackColor(source);
        // Which movie frame shows, and how far simulations have run, follow it.
        copy.SetFps(documents.FrameRate(source));
    }
    if (!keepBackground)
        copy.fBackCol.a = 0;
    ZavoLayer* duplicate = layer->DuplicateLayer();
    NeutraliseTransform(duplicate);
    copy.AddLayer(duplicate);  // the copy owns it
    duplicate->SetCurFrame(copy.CurrentFrame(), false, kMuteHonoured);
    duplicate->SetCurFrame(frame, false, kMuteHonoured);
    duplicate->fCameraImmune = false;

    const PF_BBox bounds = duplicate->Bounds(frame, true);
    const PF_BBox box = bounds.IsEmpty() ? bounds : FramingBox(duplicate, frame, bounds);
    // The framed box is checked as well, since finite bounds can overflow when they are enlarged.
    if (bounds.IsEmpty() || !HasFiniteSize(bounds) || !HasFiniteSize(box)) {
        if (const int result = image->Initialize(8, 8, 32))
            return result;
        PF_ImageOps::Clear(image, rgb_color{0, 0, 0, 0});
        return 0;
    }
    LookAt(&copy, box, frame);
    const double aspect = (static_cast<double>(box.fMax.x) - box.fMin.x) / (static_cast<double>(box.fMax.y) - box.fMin.y);
    double w = aspect <= 1.0 ? aspect * size : size;
    double h = aspect <= 1.0 ? size : size / aspect;
    const double smaller = std::min(w, h);
    // Scaling both sides keeps the shape but can take the longer one past `size`: a 2:1 box at
    // size 200 gives 200 x 100, and a minSize of 150 makes it 300 x 150.
    if (smaller < minSize && smaller > 0.0 && std::isfinite(minSize)) {
        w *= minSize / smaller;
        h *= minSize / smaller;
    }
    // A layer far wider than high would ask for a picture of gigabytes, or of
    // more pixels than an int counts, to keep its smaller side: the longer side
    // stops at the limit, and the smaller one follows the shape.
    const double longer = std::max(w, h);
    if (longer > kSingleLayerMaxSide) {
        w *= kSingleLayerMaxSide / longer;
        h *= kSingleLayerMaxSide / longer;
    }
    // A very thin layer can round to 0 pixels, so each side is held to at least 1.
    const int width = std::max(1, static_cast<int>(std::lround(w)));
    const int height = std::max(1, static_cast<int>(std::lround(h)));
    if (const int result = image->Initialize(width, height, 32))
        return result;
    // Until here the copy had the source's frame size, for measuring the layer; now the frame must
    // match the target image.
    documents.SetFrameSize(&copy, width, height);

    ZavoRenderOptions options;
    ZavoRenderMgr::InitRenderOptions(&options);
    options.outputFormat = ZavoExportFormat::FromString("Image|JPEG");
    options.document = &copy;
    options.singleLayer = duplicate;
    options.targetImage = image;
    options.startFrame = options.endFrame = options.masterStartFrame = frame;
    options.extraImageQuality = !keepBackground;
    PF_BaseImage quality;
    if (keepBackground) {
        options.useDrawMode = true;
        options.antialiasing = true;
        options.dontPremultiply = false;
    } else {
        options.qualityImage = &quality;
    }
    ZavoRenderMgr manager;
    manager.SetOptions(&options);
    while (manager.Tick()) {
    }
    // The transparent render leaves colours multiplied by alpha; the caller gets straight alpha.
    if (!keepBackground)
        ZavoLayer::UnpremultiplyImage(image);
    return 0;
}
