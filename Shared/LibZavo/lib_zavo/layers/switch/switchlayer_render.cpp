// The switch layer's bounds, its final render (one child, or two during a
// full-frame transition between keys) and its exports.
#include "switchlayer.h"

#include "channeltextio.h"
#include "knownvisiblelayer.h"
#include "pf_baseimage.h"
#include "pf_colorops.h"
#include "pf_graphics.h"
#include "pf_imageops.h"
#include "pendingseparatorstream.h"
#include "pf_iostream.h"
#include "svgtext.h"
#include "xgraphics.h"
#include "zavodoc.h"
#include "zavorenderoptions.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

enum TransitionMode {
    kDissolve = 100,
    kDipToDark = 101,
    kDipToBright = 102,
    kWipeLeft = 103,
    kWipeUp = 104,
    kIris = 105,
    kLuminanceDissolve = 106,
};

constexpr int kExportOBJ = 1;
constexpr int kExportPOVRay = 2;
constexpr int kExportHTML5 = 3;
constexpr int kExportSVG = 7;
constexpr float kArcHandle = 0.5625f;  // of the radius, for a quarter circle

uint8_t* PixelAt(const PF_image* image, int x, int y)
{
    return image->fPixels + static_cast<size_t>(y) * image->fRowBytes + static_cast<size_t>(x) * image->fBytesPerPixel;
}

template <typename Visit>
void ForEachPixel(const PF_image* image, Visit visit)
{
    for (int y = 0; y < image->fHeight; ++y)
        for (int x = 0; x < image->fWidth; ++x)
            visit(PixelAt(image, x, y), x, y);
}

void SetAlpha(const PF_image* image, uint8_t alpha)
{
    ForEachPixel(image, [alpha](uint8_t* p, int, int) { p[0] = alpha; });
}

// Darkens (or brightens) every covered pixel in HSV by `amount`.
void ShiftValue(const PF_image* image, int amount, bool brighten)
{
    ForEachPixel(image, [&](uint8_t* p, int, int) {
        if (p[0] == 0)
            return;
        uint8_t h = 0, s = 0, v = 0;
        PF_ColorOps::Rgb2Hsv(p[1], p[2], p[3], &h, &s, &v);
        v = static_cast<uint8_t>(brighten ? std::min(v + amount, 255) : std::max(v - amount, 0));
        PF_ColorOps::Hsv2Rgb(h, s, v, &p[1], &p[2], &p[3]);
    });
}

// The columns (or rows) from `first` on of `source`, laid over `target`.
void BlitTail(const PF_image* source, const PF_image* target, int first, bool columns)
{
    PF_image tail = *source;
    if (columns) {
        tail.fPixels += static_cast<size_t>(first) * source->fBytesPerPixel;
        tail.fWidth -= first;
        PF_ImageOps::BlitAlpha(&tail, target, first, 0, false);
    } else {
        tail.fPixels += static_cast<size_t>(first) * source->fRowBytes;
        tail.fHeight -= first;
        PF_ImageOps::BlitAlpha(&tail, target, 0, first, false);
    }
}

// Black over the frame but for a circle of `radius` (frame heights / 2) at its centre.
void DrawIris(const PF_image* target, float radius)
{
    PF_Graphics g;
    if (g.AttachToImage(target) != 0)
        return;
    g.SetViewMode(2);
    g.ResetTransformMatrix();
    g.SetColor(rgb_color{0, 0, 0, 255});
    const float aspect = static_cast<float>(target->fWidth) / static_cast<float>(std::max(target->fHeight, 1));
    const float x = 2.0f * aspect, y = 2.0f;
    PF_Vector2 box[5] = {{-x, -y}, {x, -y}, {x, y}, {-x, y}, {-x, -y}};
    g.BeginShape();
    for (int i = 0; i < 4; ++i)
        g.AddLine(&box[i], 0.0f, 1.0f);
    if (radius > 0.0f) {
        const float r = radius, h = kArcHandle * radius;
        PF_Vector2 arcs[4][4] = {
            {{r, 0}, {r, h}, {h, r}, {0, r}},
            {{0, r}, {-h, r}, {-r, h}, {-r, 0}},
            {{-r, 0}, {-r, -h}, {-h, -r}, {0, -r}},
            {{0, -r}, {h, -r}, {r, -h}, {r, 0}},
        };
        for (auto& arc : arcs)
            g.AddBezier(arc);
    }
    (void)g.EndShape();
}

// Counts a transition among those around the children rendered meanwhile.
class TransitionUnderWay {
public:
    TransitionUnderWay(ZavoRenderOptions* options, bool on) : fOptions(on ? options : nullptr)
    {
        if (fOptions)
            ++fOptions->transitionsAround;
    }
    ~TransitionUnderWay()
    {
        if (fOptions)
            --fOptions->transitionsAround;
    }
    TransitionUnderWay(const TransitionUnderWay&) = delete;
    TransitionUnderWay& operator=(const TransitionUnderWay&) = delete;

private:
    ZavoRenderOptions* fOptions;
};

void WriteText(PF_IoStream* stream, const std::string& text)
{
    ChannelTextIo::WriteText(stream, text.c_str());
}

}  // namespace

// The state of one render call's transition between two keys.
struct SwitchLayer::Transition {
    bool on = false;
    int mode = 0;
    float t = 0.0f;
    int nextKeyFrame = 0;  // layer frame
    int rememberedFrame = 0;
    PF_BaseImage image;  // the outgoing child over the background colour
};

PF_BBox SwitchLayer::Bounds(int frame, bool flag)
{
    PF_BBox result;
    ZavoLayer* child = ActiveChild(frame);
    if (!child)
        return result;
    PF_BBox box = child->Bounds(frame, flag);
    if (box.IsEmpty())
        return result;
    PF_Matrix m;
    child->GetLayerTransform(frame, &m, nullptr);
    m.Transform(box);
    result.AccumulatePoint(box.fMin);
    result.AccumulatePoint(box.fMax);
    return result;
}

bool SwitchLayer::Transitioning(Transition& transition)
{
    const AnimChannel* keys = fSwitchValues.EditedChannel();
    const int f = CurFrame();
    if (keys->fNumKeys < 2)
        return false;
    const int k = keys->FindKey(f);
    if (k >= keys->fNumKeys - 1)
        return false;
    const InterpSetting& s = keys->fInterp[k];
    const int next = keys->fWhen[k + 1];
    // Keys and holds may lie anywhere in the int range.
    const long long ahead = static_cast<long long>(next) - f;
    if (s.interpMode < kTransitionModeBase || s.hold <= 0 || ahead > s.hold)
        return false;
    transition.mode = s.interpMode;
    transition.t = 1.0f - static_cast<float>(ahead) / static_cast<float>(s.hold);
    transition.nextKeyFrame = next;
    return true;
}

void SwitchLayer::RenderMe(ZavoDoc* doc, XGraphics* g, const PF_image* target, const PF_image* scratch, int,
                           ZavoRenderOptions* options)
{
    RenderingScope rendering(*this);
    UpdateReferencedLayer(nullptr);
    if (doc)
        SetCurFrameFromDoc(doc);
    Transition transition;
    const bool roomForTransition = options->transitionsAround < ZavoRenderOptions::kMaxNestedTransitions;
    if (doc && roomForTransition && Transitioning(transition) &&
        transition.image.Initialize(target->fWidth, target->fHeight, 32) == 0 && transition.image.fPixels) {
        transition.on = true;
        transition.rememberedFrame = doc->CurrentFrame();
        PF_ImageOps::Clear(&transition.image, doc->BackCol());
    }
    const TransitionUnderWay underWay(options, transition.on);
    ZavoLayer* outgoing = ChildNamedOrLast(fSwitchValues.value.Buffer());
    if (outgoing && !outgoing->IsFullyVisible(doc, true, false, -1, false))
        outgoing = nullptr;
    {
        const KnownVisibleLayer shown(outgoing, doc);
        RenderTurn(doc, g, target, scratch, options, outgoing, transition.on ? &transition : nullptr, false);
    }
    if (!transition.on)
        return;
    // A child the render leaves out (hidden, or for editing only) shows
    // nothing of itself while the switch changes to it either.
    ZavoLayer* incoming = ChildNamedOrLast(fSwitchValues.GetValue(transition.nextKeyFrame));
    if (incoming && (!incoming->fVisible || incoming->fEditOnly))
        incoming = nullptr;
    int placedAt = 0;
    if (TimingAncestor(&placedAt)) {
        // A particle's template: the particle layer times it, not the document.
        const int back = EvaluatedDocFrame();
        SetCurFrame(LayerToDocFrame(transition.nextKeyFrame), false, kMuteHonoured);
        RenderTurn(doc, g, target, scratch, options, incoming, &transition, true);
        SetCurFrame(back, false, kMuteHonoured);
        return;
    }
    // Each render thread renders a document of its own, so moving its frame
    // disturbs no other render. The visit to the next key is unannounced, as
    // the frame is back before the call returns, and runs no simulation:
    // particles, bone dynamics and physics walked out to the key and back
    // would go on from other states than the frames without a transition.
    const bool held = doc->SimulationHeld();
    doc->HoldSimulation(true);
    doc->SetCurFrame(LayerToDocFrame(transition.nextKeyFrame), false, kMuteHonoured);
    // Nor does one that is invisible at the key, which the frames from the
    // key on leave out as well.
    if (incoming && !incoming->IsFullyVisible(doc, true, false, -1, false))
        incoming = nullptr;
    RenderTurn(doc, g, target, scratch, options, incoming, &transition, true);
    doc->SetCurFrame(transition.rememberedFrame, false, kMuteHonoured);
    doc->HoldSimulation(held);
}

void SwitchLayer::RenderTurn(ZavoDoc* doc, XGraphics* g, const PF_image* target, const PF_image* scratch,
                             ZavoRenderOptions* options, ZavoLayer* child, Transition* transition, bool incoming)
{
    if (!child) {
        if (transition && incoming)
            FinishTransition(doc, target, nullptr, 0, *transition);
        return;
    }
    // In a transition the turn's picture is its own: what the child lays
    // straight onto the picture it is given (its motion blur) would otherwise
    // go onto the frame that the transition then covers.
    PF_BaseImage turnImage;
    const PF_image* frame = target;
    if (transition && child->DrawsMotionBlur(options) &&
        turnImage.Initialize(target->fWidth, target->fHeight, 32) == 0 && turnImage.fPixels) {
        PF_ImageOps::Clear(&turnImage, rgb_color{0, 0, 0, 0});
        frame = &turnImage;
    }
    PF_BaseImage childImage;
    const bool effects = child->PreRender(doc, g, frame, scratch, &childImage, options);
    if (transition && !effects && !childImage.fPixels &&
        childImage.Initialize(g->fImage.fWidth, g->fImage.fHeight, 32) == 0 && childImage.fPixels)
        PF_ImageOps::Clear(&childImage, rgb_color{0, 0, 0, 0});
    const PF_image* childTarget = childImage.fPixels ? &childImage : frame;

    const int docFrame = doc ? doc->CurrentFrame() : CurFrame();
    PF_Matrix transform;
    GetLayerTransform(LayerToDocFrame(CurFrame()), &transform, doc);
    g->Push();
    ApplyCameraImmuneParentTransform(docFrame, g);
    g->ApplyMatrix(transform);
    XGraphics* secondary = options->secondaryGraphics;
    if (secondary) {
        secondary->Push();
        ApplyCameraImmuneParentTransform(docFrame, secondary);
        secondary->ApplyMatrix(transform);
        if (effects)
            options->secondaryGraphics = nullptr;
    }
    // Sub-frame motion blur has drawn the child in PreRender already.
    if (!child->MotionBlurDrawsTheFrame(options))
        for (int p = 0; p < child->CountRenderPasses(); ++p)
            child->RenderMe(doc, g, childTarget, scratch, p, options);
    options->secondaryGraphics = secondary;
    if (secondary)
        secondary->Pop();

    const PF_image* picture = nullptr;  // the child's own, placed at (offset, offset)
    int offset = 0;
    if (childImage.fPixels) {
        if (effects)
            child->PostRender(doc, g, frame, &childImage, scratch, options);
        else
            UnpremultiplyImage(&childImage);
        const bool sameSize = childImage.fWidth == target->fWidth && childImage.fHeight == target->fHeight;
        offset = sameSize ? 0 : -options->bufferPadding;
        picture = &childImage;
    }
    if (frame != target) {
        if (picture)
            PF_ImageOps::BlitAlpha(picture, &turnImage, offset, offset, true);
        picture = &turnImage;
        offset = 0;
    }
    if (!picture) {
        if (transition && incoming)
            FinishTransition(doc, target, nullptr, 0, *transition);
    } else if (!transition) {
        BlitByBlendMode(child->fBlendMode, picture, target, offset, offset, true);
    } else if (!incoming) {
        PF_ImageOps::BlitAlpha(picture, &transition->image, offset, offset, false);
        SetAlpha(&transition->image, 255);
    } else {
        FinishTransition(doc, target, picture, offset, *transition);
    }
    g->Pop();
}

void SwitchLayer::FinishTransition(ZavoDoc* doc, const PF_image* target, const PF_image* in, int offset,
                                   Transition& transition)
{
    const PF_image* out = &transition.image;
    const float t = transition.t;
    const float s = t < 0.5f ? t : 1.0f - t;
    // The transition image made over again: the incoming child over the background.
    const auto incomingOverBackground = [&] {
        PF_ImageOps::Clear(out, doc->BackCol());
        if (in)
            PF_ImageOps::BlitAlpha(in, out, offset, offset, false);
    };
    // From half way on the incoming child shows over the background, as the
    // outgoing one did before: the layers below stay covered for the whole
    // transition, not for its first half only.
    const auto outgoingOrIncoming = [&] {
        if (t >= 0.5f)
            incomingOverBackground();
        PF_ImageOps::Blit(out, target, 0, 0);
    };
    switch (transition.mode) {
    case kDissolve:
        PF_ImageOps::Blit(out, target, 0, 0);
        incomingOverBackground();
        SetAlpha(out, static_cast<uint8_t>(std::lround(t * 255.0f)));
        PF_ImageOps::BlitAlpha(out, target, 0, 0, true);
        break;
    case kDipToDark:
    case kDipToBright:
        outgoingOrIncoming();
        if (target->fBytesPerPixel == 4)
            ShiftValue(target, static_cast<int>(std::lround(4.0f * s * s * 255.0f)),
                       transition.mode == kDipToBright);
        break;
    case kWipeLeft:
    case kWipeUp: {
        PF_ImageOps::Blit(out, target, 0, 0);
        incomingOverBackground();
        const bool columns = transition.mode == kWipeLeft;
        const int extent = columns ? out->fWidth : out->fHeight;
        const int first = static_cast<int>(std::lround(static_cast<float>(extent - 1) * (1.0f - t)));
        if (first >= 0 && first < extent)
            BlitTail(out, target, first, columns);
        break;
    }
    case kIris:
        outgoingOrIncoming();
        DrawIris(target, 1.0f - 2.0f * s);
        break;
    case kLuminanceDissolve: {
        PF_ImageOps::Blit(out, target, 0, 0);
        incomingOverBackground();
        if (target->fBytesPerPixel != 4 || out->fBytesPerPixel != 4) {
            PF_ImageOps::Blit(out, target, 0, 0);
            break;
        }
        const long lo = std::lround(128.0f - 128.0f * t);
        const long hi = std::lround(127.0f * t + 128.0f);
        const int w = std::min(target->fWidth, out->fWidth), h = std::min(target->fHeight, out->fHeight);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t* p = PixelAt(target, x, y);
                const int brightness = (p[1] + p[2] + p[3]) / 3;
                if (brightness > lo && brightness < hi)
                    std::copy_n(PixelAt(out, x, y), 4, p);
            }
        break;
    }
    default:
        PF_ImageOps::Blit(out, target, 0, 0);
        break;
    }
}

// --- Export ---

// A particle's template shows the child of the particle's time, at which the
// particle layer evaluates it, not the document's.
int SwitchLayer::ShownDocFrame() const
{
    int placedAt = 0;
    if (TimingAncestor(&placedAt))
        return placedAt;
    return Doc() ? Doc()->CurrentFrame() : EvaluatedDocFrame();
}

void SwitchLayer::Export(PF_IoStream* stream, int type, PF_Message& message)
{
    if (fEditOnly)
        return;
    if (type == kExportHTML5) {
        ExportHTML5(stream, message);
        return;
    }
    if (type == kExportOBJ || type == kExportPOVRay) {
        ExportShownChild(stream, type, message);
        return;
    }
    if (type != kExportSVG || !Doc()) {
        BoneLayer::Export(stream, type, message);
        return;
    }
    WriteText(stream, "<g id=\"" + SVGText::Id(Name(), UUID()) + "\"" + SVGText::OpacityAttribute(fAlpha.value) + ">\n");
    ChannelTextIo::LevelUp(stream);
    // The active child is written whatever its kind: a vector, image or text
    // child is as much the switch's picture as a group is.
    ExportShownChild(stream, type, message);
    ChannelTextIo::LevelDown(stream);
    WriteText(stream, "</g>\n");
}

// What the render shows: the one child the switch shows, unless it is
// hidden, not every alternative laid over one another.
void SwitchLayer::ExportShownChild(PF_IoStream* stream, int type, PF_Message& message)
{
    ZavoLayer* child = ActiveChild(ShownDocFrame());
    if (child && child->SupportsExportType(type) && child->fVisible && !child->fEditOnly)
        child->Export(stream, type, message);
}

void SwitchLayer::ExportHTML5(PF_IoStream* stream, PF_Message& message)
{
    if (!fVisible)
        return;
    WriteText(stream, "{\"_pfType_\":");
    ChannelTextIo::WriteJSQuoteString(stream, ClassName());
    WriteText(stream, ",\\\n");
    ExportGenerics(stream, kExportHTML5, message);
    WriteText(stream, "\"switchValue\":");
    fSwitchValues.ExportHTML5(stream, message);
    WriteText(stream, ",\\\n\"layers\":[\\\n");
    // Every child that writes HTML5, as a group writes its children; one with
    // nothing to write leaves no empty element in the array.
    PendingSeparatorStream children(stream, ",\\\n");
    for (int i = 0; i < CountLayers(); ++i) {
        ZavoLayer* child = Layer(i);
        if (!child->SupportsExportType(kExportHTML5) || !child->fVisible || child->fEditOnly)
            continue;
        children.BeginPiece();
        child->Export(&children, kExportHTML5, message);
    }
    WriteText(stream, "\\\n]}");
}
