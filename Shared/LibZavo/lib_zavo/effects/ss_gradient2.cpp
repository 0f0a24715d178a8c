/*
 * Lays an animated multi-stop gradient over a shape in four forms. SetCurFrame evaluates the stops
 * and restores the order by location that ValueToColor's search relies on; Process2 calls it when
 * given a layer. Process2 then draws a grid whose corners get a parameter from Parameter and a
 * colour from ValueToColor before the layer's deformation moves them. Editing passes fill from
 * corner colours, final passes fetch colours through TextureCallback, and both go by way of
 * scratch into the context.
 */
#include "ss_gradient2.h"

#include "channeltextio.h"
#include "effectgrid.h"
#include "griddeformation.h"
#include "m_shape.h"
#include "meshlayer.h"
#include "pf_imageops.h"
#include "pf_iostream.h"
#include "pf_raster.h"
#include "shapestyleio.h"
#include "xgraphics.h"
#include "zavodoc.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"
#include "zavoglobals.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kVersionThroughAlpha = 28;
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
// Handles closer than this lay out no gradient: the first stop's colour fills the shape.
constexpr float kCoincident = 0.000001f;
// Spread of u within one triangle above which it is taken to cross the seam of the angle form,
// where the parameter jumps from 1 to 0.
constexpr float kSeamSpan = 0.85f;
// Fill types of the raster: vertex colours, callback colour written, callback colour blended.
constexpr int kVertexColours = 3;
constexpr int kCallbackWritten = 5;
constexpr int kCallbackBlended = 6;

// Reads the value of the last evaluation, so the stop has to be evaluated for the wanted frame
// first.
PF_ColorVector StopColour(const GradientStop& stop)
{
    const rgb_color c = stop.fColor.value;
    return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
}

std::unique_ptr<GradientStop> NewStop(float location, rgb_color color)
{
    auto stop = std::make_unique<GradientStop>();
    stop->fLocation.SetValue(0, location);
    stop->fColor.SetValue(0, color);
    // SortStops and StopColour read the current values, so the new keys are evaluated at once.
    ShapeStyleIo::Evaluate(0, kMuteHonoured, {&stop->fLocation, &stop->fColor});
    return stop;
}

}  // namespace

GradientStop::GradientStop()
{
    fColor.SetValue(0, rgb_color{0, 0, 0, 255});
    ShapeStyleIo::Evaluate(0, kMuteHonoured, {&fLocation, &fColor});
}

SS_Gradient2::SS_Gradient2()
{
    fStops.push_back(NewStop(0.0f, rgb_color{255, 255, 255, 255}));
    fStops.push_back(NewStop(1.0f, rgb_color{0, 0, 0, 255}));
}

M_ShapeStyle* SS_Gradient2::Clone() const
{
    SS_Gradient2* copy = new SS_Gradient2();
    copy->fGradientType = fGradientType;
    copy->fThroughAlpha = fThroughAlpha;
    // The constructor has put in two default stops, which must go before the copies come in.
    copy->fStops.clear();
    for (const auto& stop : fStops) {
        auto twin = std::make_unique<GradientStop>();
        twin->fSelected = stop->fSelected;
        twin->fLocation = stop->fLocation;
        twin->fColor = stop->fColor;
        copy->fStops.push_back(std::move(twin));
    }
    return copy;
}

void SS_Gradient2::SetCurFrame(int frame, handleMuted muted)
{
    // A repeated frame picks up no change, so code that replaces the stops, as both Loads do, sets
    // fLastFrame back to -1.
    if (frame == fLastFrame)
        return;
    for (const auto& stop : fStops)
        ShapeStyleIo::Evaluate(frame, muted, {&stop->fLocation, &stop->fColor});
    fLastFrame = frame;
    // Animated locations can cross from one frame to the next.
    SortStops();
}

// An insertion sort: stops at equal locations keep their order, and a location
// that compares with nothing (NaN) stays where it is.
void SS_Gradient2::SortStops()
{
    for (size_t j = 1; j < fStops.size(); ++j) {
        const float location = fStops[j]->fLocation.value;
        for (size_t k = 0; k < j; ++k) {
            // Strictly greater is what keeps equal stops in order. With 0, 1, 0.5 the third stop
            // meets 1 at k = 1 and is rotated in before it: 0, 0.5, 1.
            if (fStops[k]->fLocation.value > location) {
                std::rotate(fStops.begin() + static_cast<std::ptrdiff_t>(k),
                            fStops.begin() + static_cast<std::ptrdiff_t>(j),
                            fStops.begin() + static_cast<std::ptrdiff_t>(j + 1));
                break;
            }
        }
    }
}

void SS_Gradient2::AddStop(float location, rgb_color color)
{
    fStops.push_back(NewStop(location, color));
    SortStops();
}

int SS_Gradient2::Duration()
{
    int last = 0;
    for (const auto& stop : fStops)
        last = std::max(last, ShapeStyleIo::Duration({&stop->fLocation, &stop->fColor}));
    return last;
}

int SS_Gradient2::CountChannels()
{
    return 2 * CountStops();
}

// Even indexes give a stop's location, odd ones its colour: index 5 is the colour of the third
// stop. Stops count in their current order, so an index can mean another stop once a frame change
// has sorted them.
AnimChannel* SS_Gradient2::GetChannel(int index)
{
    if (index < 0 || index >= CountChannels())
        return nullptr;
    GradientStop& stop = *fStops[static_cast<size_t>(index / 2)];
    return index % 2 == 0 ? static_cast<AnimChannel*>(&stop.fLocation) : &stop.fColor;
}

bool SS_Gradient2::Save(PF_IoStream* stream, const char*, ZavoDoc*)
{
    ShapeStyleIo::WriteInt(stream, fGradientType);
    ShapeStyleIo::WriteBool(stream, fThroughAlpha);
    ChannelTextIo::WriteInt(stream, CountStops());
    ChannelTextIo::WriteText(stream, "\n");
    for (const auto& stop : fStops) {
        ShapeStyleIo::WriteChannel(stream, stop->fLocation);
        ShapeStyleIo::WriteChannel(stream, stop->fColor);
    }
    return true;
}

bool SS_Gradient2::Load(PF_IoStream* stream, const char* action, const char*, ZavoDoc*)
{
    // The former stops go first, so a failed load leaves just those read up to the failure.
    fStops.clear();
    if (!stream->ReadInt(&fGradientType))
        return false;
    fThroughAlpha = false;
    if (stream->fVersion >= kVersionThroughAlpha && !stream->ReadBool(&fThroughAlpha))
        return false;
    int count = 0;
    if (!stream->ReadInt(&count))
        return false;
    // Stops are made one by one as their channels are read: a count the data
    // cannot hold ends at the first channel missing.
    for (int i = 0; i < count; ++i) {
        fStops.push_back(std::make_unique<GradientStop>());
        GradientStop& stop = *fStops.back();
        if (!ShapeStyleIo::ReadChannel(stream, stop.fLocation) || !ShapeStyleIo::ReadChannel(stream, stop.fColor))
            return false;
        ShapeStyleIo::MakeActive(action, {&stop.fLocation, &stop.fColor});
    }
    // Nothing is sorted here; the reset lets the next SetCurFrame evaluate the stops and put them
    // in order.
    fLastFrame = -1;
    return true;
}

void SS_Gradient2::Save(ZavoDocWriter& writer, const char*)
{
    writer.startObject();
    writer.writeValue("type", "SS_Gradient2");
    writer.writeValue("gradient_type", fGradientType);
    writer.writeValue("through_alpha", fThroughAlpha);
    writer.writeKey("gradients");
    writer.startArray();
    for (const auto& stop : fStops) {
        writer.startObject();
        ShapeStyleIo::WriteChannel(writer, "location", stop->fLocation);
        ShapeStyleIo::WriteChannel(writer, "color", stop->fColor);
        writer.endObject();
    }
    writer.endArray();
    writer.endObject();
}

bool SS_Gradient2::Load(const ZavoDocReader& reader, const char* action, const char*, ZavoDoc*)
{
    fStops.clear();
    reader.readValue("gradient_type", fGradientType, false);
    reader.readValue("through_alpha", fThroughAlpha, false);
    reader.readArray("gradients", false, [&](unsigned int) {
        fStops.push_back(std::make_unique<GradientStop>());
        GradientStop& stop = *fStops.back();
        reader.readObject(true, [&] {
            ShapeStyleIo::ReadChannel(reader, "location", stop.fLocation);
            ShapeStyleIo::ReadChannel(reader, "color", stop.fColor);
        });
        ShapeStyleIo::MakeActive(action, {&stop.fLocation, &stop.fColor});
    });
    fLastFrame = -1;
    return true;
}

bool SS_Gradient2::FadesLayer() const
{
    return IsFadedInEditingView(fDoc, fLayer);
}

void SS_Gradient2::ValueToColor(float t, PF_ColorVector& colour) const
{
    if (fStops.empty())
        return;
    const size_t n = fStops.size();
    if (t < fStops[0]->fLocation.value) {
        colour = StopColour(*fStops[0]);
    } else {
        // Stands for t at or past the last stop, and for a NaN t, which fails each comparison.
        colour = StopColour(*fStops[n - 1]);
        // Stops at equal locations never pass this test: a hard edge, no division by 0.
        for (size_t i = 0; i + 1 < n; ++i) {
            const float from = fStops[i]->fLocation.value;
            const float to = fStops[i + 1]->fLocation.value;
            // The first stop beyond t ends the segment. With white at 0 and black at 1, t = 0.25
            // gives s = 0.25 and 0.75 in each colour component.
            if (t < to) {
                const float s = (t - from) / (to - from);
                const PF_ColorVector a = StopColour(*fStops[i]);
                const PF_ColorVector b = StopColour(*fStops[i + 1]);
                colour = {s * b.r + (1.0f - s) * a.r, s * b.g + (1.0f - s) * a.g, s * b.b + (1.0f - s) * a.b,
                          s * b.a + (1.0f - s) * a.a};
                break;
            }
        }
    }
    if (!FadesLayer())
        return;
    const rgb_color c = colour.AsColorStruct();
    // Fading drops the hue and mixes in a quarter of the background, leaving alpha alone. Red
    // (255, 0, 0) has grey 85; with a background component of 200 that makes 0.25 x 200 + 0.75 x
    // 85 = 113.75 before the conversion to a byte.
    const int grey = (c.r + c.g + c.b) / 3;
    const rgb_color back = ZavoGlobals::BackCol;
    auto faded = [grey](uint8_t backComponent) {
        const float value = 0.25f * backComponent / 255.0f + 0.75f * static_cast<float>(grey) / 255.0f;
        return PF_ColorVector::ChannelToByte(value * 255.0) / 255.0f;
    };
    colour = {faded(back.r), faded(back.g), faded(back.b), c.a / 255.0f};
}

rgb_color SS_Gradient2::TextureCallback(float u, float, void* user)
{
    const auto* self = static_cast<const SS_Gradient2*>(user);
    // Process2 pushes the low corners of a seam triangle past 1, and here 1.02 comes back as 0.02.
    // In the other forms a value above 1 really lies past the end handle and stays.
    const float t = self->fGradientType == kAngle && u > 1.0f ? u - 1.0f : u;
    // Opaque white is the result without stops, as ValueToColor then leaves the colour alone.
    PF_ColorVector colour{1.0f, 1.0f, 1.0f, 1.0f};
    self->ValueToColor(t, colour);
    return colour.AsColorStruct();
}

float SS_Gradient2::Parameter(PF_Vector2 p, PF_Vector2 s, PF_Vector2 e) const
{
    const PF_Vector2 d = e - s;
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    // Written as a negation so that a NaN length also ends here, before the divisions by length.
    if (!(length >= kCoincident)) {
        // Below every stop, and the same at every corner, so the fill stays flat.
        const float first = fStops.empty() ? 0.0f : fStops[0]->fLocation.value;
        return std::isfinite(first) ? first - 1.0f : 0.0f;
    }
    const PF_Vector2 dir(d.x / length, d.y / length);
    const PF_Vector2 perp(-d.y / length, d.x / length);
    const PF_Vector2 r = p - s;
    // With s at (0, 0) and e at (2, 0), point (1, 1) gives 0.5 in the linear form and 0.707 in the
    // radial one; (-1, 1) gives -0.5 linear but 0.5 reflected.
    switch (fGradientType) {
    case kRadial: return std::sqrt(r.x * r.x + r.y * r.y) / length;
    case kReflected: return std::abs(r.x * dir.x + r.y * dir.y) / length;
    case kAngle: {
        const float distance = std::sqrt(r.x * r.x + r.y * r.y);
        // The centre itself has no direction; a fixed one avoids dividing 0 by 0.
        const PF_Vector2 n = distance < kCoincident ? PF_Vector2(0.0f, 1.0f)
                                                    : PF_Vector2(r.x / distance, r.y / distance);
        // One turn maps to 0 to 1, starting on the line from s to e: a quarter turn towards perp
        // gives (atan2(-1, 0) + pi) / (2 pi) = 0.25. Negating both arguments puts the jump of
        // atan2, and so the seam, on that starting line.
        return (std::atan2(-(n.x * perp.x + n.y * perp.y), -(n.x * dir.x + n.y * dir.y)) + kPi) / kTwoPi;
    }
    default: return (r.x * dir.x + r.y * dir.y) / length;
    }
}

void SS_Gradient2::Process2(XGraphics* g, const PF_image* shapeImage, PF_Rect area, PF_BBox bounds,
                            const PF_image* scratch, ZavoDoc* doc, MeshLayer* layer, float, M_Shape* shape,
                            bool finalPass, PF_BaseImage*)
{
    if (!g || !shapeImage || !shapeImage->HasPixels() || !scratch || !scratch->HasPixels() || !doc)
        return;
    area.Normalize();
    PF_image work;
    if (!EffectGrid::WorkView(*scratch, area, &work))
        return;
    // Without a layer the stops keep the values of their last evaluation.
    if (layer)
        SetCurFrame(layer->CurFrame(), kMuteHonoured);

    // Three modes run through the rest: editing, final with transparency kept, and final blended
    // over the shape. The preparation of the work view, the fill type and the closing blend must
    // agree on the mode.
    const bool written = finalPass && fThroughAlpha;
    if (!finalPass || fThroughAlpha) {
        PF_ImageOps::Clear(&work, rgb_color{0, 0, 0, 0});
    } else {
        // The shape as drawn shows through translucent stops.
        PF_ImageOps::Blit(&g->fImage, &work, -std::max(area.left, 0), -std::max(area.top, 0));
    }
    PF_Raster raster;
    raster.SetDest(scratch, nullptr);
    raster.fTextureCallback = TextureCallback;
    raster.fCallbackData = this;
    // ValueToColor consults these through FadesLayer, for grid corners and in the raster's
    // callback, so they are set before drawing starts.
    fDoc = finalPass ? nullptr : doc;
    fLayer = finalPass ? nullptr : layer;

    const float w = static_cast<float>(area.right - area.left + 1);
    const float h = static_cast<float>(area.bottom - area.top + 1);
    // Cells are smaller while editing, where corner colours are merely interpolated across a
    // triangle. A width of 600 gives 100 in a final pass and 37.5 otherwise.
    const float cx = finalPass ? std::min(w / 6.0f, 500.0f) : std::min(w * 0.0625f, 100.0f);
    const float cy = finalPass ? std::min(h / 6.0f, 500.0f) : std::min(h * 0.0625f, 100.0f);

    PF_Vector2 start, end;
    if (shape) {
        start = shape->EffectHandle1();
        end = shape->EffectHandle2();
    } else {
        const PF_Vector2 c((bounds.fMin.x + bounds.fMax.x) / 2.0f, (bounds.fMin.y + bounds.fMax.y) / 2.0f);
        switch (fGradientType) {
        case kLinear: start = PF_Vector2(bounds.fMin.x, c.y), end = PF_Vector2(bounds.fMax.x, c.y); break;
        case kReflected: start = c, end = PF_Vector2(bounds.fMax.x, c.y); break;
        default: start = c, end = PF_Vector2(c.x, bounds.fMax.y); break;
        }
    }

    const GridDeformation deformation(layer, doc, shape, true);
    const EffectGrid grid(bounds, cx, cy);
    const int type = !finalPass ? kVertexColours : (written ? kCallbackWritten : kCallbackBlended);
    grid.Draw(
        *g, raster, type,
        [&](EffectGrid::Corner& c) {
            // Parameter and colour come from the point before the deformation moves it, so the
            // gradient bends with the layer; in the opposite order it would stay put while the
            // shape moved.
            c.u = Parameter(c.point, start, end);
            ValueToColor(c.u, c.colour);
            deformation.Apply(c.point);
        },
        [&](EffectGrid::Corner* tri) {
            if (fGradientType != kAngle)
                return;
            const auto [lo, hi] = std::minmax({tri[0].u, tri[1].u, tri[2].u});
            // Corners at 0.95, 0.02 and 0.05 spread over 0.93 and become 0.95, 1.02 and 1.05. Left
            // alone, interpolation would run backwards through nearly the whole gradient inside
            // one triangle.
            if (hi - lo <= kSeamSpan)
                return;
            // The triangle straddles the seam: its low corners continue past 1.
            for (int k = 0; k < 3; ++k)
                if (tri[k].u < 0.5f)
                    tri[k].u += 1.0f;
        });

    const EffectGrid::Blend blend =
        !finalPass ? EffectGrid::Blend::kMask : (written ? EffectGrid::Blend::kMin : EffectGrid::Blend::kOver);
    EffectGrid::Composite(*g, *scratch, area, blend);
}
