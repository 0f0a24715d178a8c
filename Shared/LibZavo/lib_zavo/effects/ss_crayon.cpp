/*
 * Fills a shape with many short random curves in the shape's own colours, optionally over a second
 * layer in the document's back colour. Process2 brings the channels to the layer's frame, works
 * out how many strokes to try and how far they reach, and calls DrawStrokes once or twice. The
 * context draws into shapeImage, which serves as a canvas: its alpha is copied onto saved colours
 * after each pass, so those colours must be taken before it is cleared. Stroke positions come from
 * the effect's own generator, whose first seed comes from a source shared by all threads.
 */
#include "ss_crayon.h"

#include "m_brush.h"
#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "meshlayer.h"
#include "pf_baseimage.h"
#include "pf_imageops.h"
#include "pf_iostream.h"
#include "shapeeffectpixels.h"
#include "shapestyleio.h"
#include "xgraphics.h"
#include "zavodiscfilter.h"
#include "zavodoc.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"
#include "zavoglobals.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace {

// Load expects the randomization flag in legacy streams from version 29 and the seed from version
// 31.
constexpr int kVersionReduceRandomization = 29;
constexpr int kVersionRandSeed = 31;

// The one source of the seeds of new effects: effects are made on the main
// thread and on render threads alike.
class SeedSource {
public:
    static SeedSource& Shared()
    {
        // Built on first use; the language guarantees a single construction even when several
        // threads arrive together.
        static SeedSource source;
        return source;
    }
    void Seed(uint32_t seed)
    {
        std::lock_guard<std::mutex> hold(fLock);
        fGenerator.Seed(seed);
    }
    uint32_t Next()
    {
        std::lock_guard<std::mutex> hold(fLock);
        return fGenerator.genrand_int32();
    }

private:
    // Held for each use of fGenerator, as drawing a number changes its state.
    std::mutex fLock;
    PF_RandomNumberGenerator fGenerator;  // clock-seeded until a test seeds it
};

}  // namespace

// Takes two numbers from the shared source: one, shifted to 31 bits, becomes the stored seed, the
// other starts the stroke generator. After SeedNewEffects the results therefore depend on the
// order in which effects are made, clones included.
SS_Crayon::SS_Crayon() : SS_Crayon(SeedSource::Shared().Next() >> 1)
{
    fRandom.Seed(SeedSource::Shared().Next());
}

SS_Crayon::SS_Crayon(uint32_t seed)
{
    // Line widths are fractions of the document height: this one is about 22.2 pixels at height
    // 1080.
    fLineWidth.SetValue(0, 0.020576132f);
    fDensity.SetValue(0, 0.9f);
    ShapeStyleIo::Evaluate(0, kMuteHonoured, {&fLineWidth, &fDensity});
    // Without the top bit the seed fits an int and is never negative.
    fRandSeed = static_cast<int>(seed & 0x7FFFFFFF);
    fRandom.Seed(static_cast<uint32_t>(fRandSeed));
}

void SS_Crayon::SeedNewEffects(uint32_t seed)
{
    SeedSource::Shared().Seed(seed);
}

// The copy gets the stored seed but not the state of fRandom, which the constructor seeds afresh.
// Original and copy thus start from the same sequence only with fReduceRandomization set.
M_ShapeStyle* SS_Crayon::Clone() const
{
    SS_Crayon* copy = new SS_Crayon();
    copy->fLineWidth = fLineWidth;
    copy->fDensity = fDensity;
    copy->fClearBackground = fClearBackground;
    copy->fReduceRandomization = fReduceRandomization;
    copy->fRandSeed = fRandSeed;
    copy->fHatched = fHatched;
    copy->fBrushStrokes = fBrushStrokes;
    copy->fStrokeOpacity = fStrokeOpacity;
    copy->fPenStrokes = fPenStrokes;
    return copy;
}

void SS_Crayon::SetCurFrame(int frame, handleMuted muted)
{
    // Process2 calls this on each draw with a layer, so a repeated frame costs nothing. Both
    // loaders set fLastFrame to -1 to make the next call evaluate the new keys.
    if (frame == fLastFrame)
        return;
    ShapeStyleIo::Evaluate(frame, muted, {&fLineWidth, &fDensity});
    fLastFrame = frame;
}

AnimChannel* SS_Crayon::GetChannel(int index)
{
    return ShapeStyleIo::ChannelAt(index, {&fLineWidth, &fDensity});
}

bool SS_Crayon::Save(PF_IoStream* stream, const char*, ZavoDoc*)
{
    // The stream has no keys, so Load must read these values in exactly this order.
    ShapeStyleIo::WriteChannel(stream, fLineWidth);
    ShapeStyleIo::WriteChannel(stream, fDensity);
    ShapeStyleIo::WriteBool(stream, fClearBackground);
    ShapeStyleIo::WriteBool(stream, fReduceRandomization);
    ShapeStyleIo::WriteInt(stream, fRandSeed);
    return true;
}

bool SS_Crayon::Load(PF_IoStream* stream, const char* action, const char*, ZavoDoc*)
{
    const int version = stream->fVersion;
    if (!ShapeStyleIo::ReadChannel(stream, fLineWidth) || !ShapeStyleIo::ReadChannel(stream, fDensity) ||
        !stream->ReadBool(&fClearBackground))
        return false;
    // A stream older than version 29 has no flag and gets false here; one older than 31 keeps the
    // seed the constructor chose.
    fReduceRandomization = false;
    if (version >= kVersionReduceRandomization && !stream->ReadBool(&fReduceRandomization))
        return false;
    if (version >= kVersionRandSeed && !stream->ReadInt(&fRandSeed))
        return false;
    ShapeStyleIo::MakeActive(action, {&fLineWidth, &fDensity});
    fLastFrame = -1;
    return true;
}

void SS_Crayon::Save(ZavoDocWriter& writer, const char*)
{
    writer.startObject();
    writer.writeValue("type", "SS_Crayon");
    ShapeStyleIo::WriteChannel(writer, "line_width", fLineWidth);
    ShapeStyleIo::WriteChannel(writer, "density", fDensity);
    writer.writeValue("clear_background", fClearBackground);
    writer.writeValue("reduce_randomization", fReduceRandomization);
    writer.writeValue("rand_seed", fRandSeed);
    writer.endObject();
}

// Values are found by key and none is required, so the result is true whatever the object holds.
bool SS_Crayon::Load(const ZavoDocReader& reader, const char* action, const char*, ZavoDoc*)
{
    ShapeStyleIo::ReadChannel(reader, "line_width", fLineWidth);
    ShapeStyleIo::ReadChannel(reader, "density", fDensity);
    reader.readValue("clear_background", fClearBackground, false);
    reader.readValue("reduce_randomization", fReduceRandomization, false);
    reader.readValue("rand_seed", fRandSeed, false);
    ShapeStyleIo::MakeActive(action, {&fLineWidth, &fDensity});
    fLastFrame = -1;
    return true;
}

namespace {

constexpr const char* kCrayonBrush = "Brush502.png";
// The single-precision cosine of 90 degrees, not quite 0. DrawStrokes uses it to turn a stroke's
// direction sideways.
constexpr float kQuarterTurnCosine = -4.371139e-08f;

// Searches the global list by exact name on each call. Without a match Process2 returns and leaves
// the image as it was.
M_Brush* CrayonBrush()
{
    for (int i = 0; i < ZavoGlobals::BrushList.Count(); ++i) {
        auto* brush = static_cast<M_Brush*>(ZavoGlobals::BrushList.ItemAt(i));
        if (brush && std::strcmp(brush->fName.Buffer(), kCrayonBrush) == 0)
            return brush;
    }
    return nullptr;
}

// The control points of the shape's visible segments; empty without any.
PF_BBox ShapeBounds(M_Shape* shape)
{
    PF_BBox box;
    // The box starts inverted, so the first point sets both corners. If no segment counts, the
    // width stays at -2000000 and Process2 draws nothing.
    box.fMin = PF_Vector3(1000000.0f, 1000000.0f, 0.0f);
    box.fMax = PF_Vector3(-1000000.0f, -1000000.0f, 0.0f);
    if (!shape->fMesh)
        return box;
    for (int i = 0; i < shape->CountEdges(); ++i) {
        // An edge with no entry in the flags counts as visible.
        if (i < static_cast<int>(shape->fEdgeFlags.size()) && (shape->fEdgeFlags[i] & 1))
            continue;
        int curveIndex = 0, segment = 0;
        shape->GetEdge(i, curveIndex, segment);
        M_Curve* curve = shape->fMesh->Curve(curveIndex);
        if (!curve || segment < 0 || segment >= curve->CountPoints())
            continue;
        const M_Point* a = curve->Point(segment);
        // The last segment of a closed curve runs back to the start: with 5 points, segment 4
        // joins points 4 and 0.
        const M_Point* b = curve->Point((segment + 1) % curve->CountPoints());
        if (!a || !b || a->fDeadEnd || b->fDeadEnd)
            continue;
        PF_Vector2 p[4];
        // A Bezier curve stays within the hull of its control points, so the box holds the whole
        // curve, though it may be somewhat larger.
        curve->GetControlPoints(segment, p, true, true);
        for (const PF_Vector2& q : p) {
            box.fMin.x = std::min(box.fMin.x, q.x);
            box.fMin.y = std::min(box.fMin.y, q.y);
            box.fMax.x = std::max(box.fMax.x, q.x);
            box.fMax.y = std::max(box.fMax.y, q.y);
        }
    }
    return box;
}

// The strokes laid over the background strokes: taken where the background is
// empty or the stroke opaque, mixed by the stroke's alpha between.
void LayOver(const PF_image& strokes, const PF_image& background)
{
    // The tables must be filled before gAlphaMask is read; its entry [a][v] serves as a x v / 255.
    PF_ImageOps::InitAlphaTables();
    const auto& mask = PF_ImageOps::gAlphaMask;
    for (int y = 0; y < background.fHeight && y < strokes.fHeight; ++y) {
        const uint8_t* s = strokes.PixelAddress(0, y);
        uint8_t* b = background.PixelAddress(0, y);
        for (int x = 0; x < background.fWidth && x < strokes.fWidth; ++x, s += 4, b += 4) {
            const int a = s[0];
            if (b[0] == 0 || a == 255) {
                std::copy(s, s + 4, b);
            } else if (a != 0) {
                // Stroke alpha 51 is a fifth: background 100 and stroke 200 mix to 80 + 40 = 120.
                // The limit catches two products that both round up.
                for (int c = 1; c < 4; ++c)
                    b[c] = static_cast<uint8_t>(std::min(255, mask[255 - a][b[c]] + mask[a][s[c]]));
                // The stroke covers its share of what is still open: background alpha 105 leaves
                // 150, of which alpha 51 takes 30, giving 135.
                b[0] = static_cast<uint8_t>(std::min(255, b[0] + mask[255 - b[0]][a]));
            }
        }
    }
}

// The drawing context set up for the strokes while it lives: fine curves, and
// dabs of the crayon brush as it is in the context's colour (no own-colour
// sampling, no mip-map of a brush that a stroke drew before). Afterwards the
// subdivision count and the mip-map come back and the colour is opaque white.
class StrokeSetUp {
public:
    StrokeSetUp(XGraphics& g, const PF_image& brush)
        : fG(g), fSegments(g.fMaxBezierSegments), fMipMap(g.fTextureMipMap)
    {
        g.fMaxBezierSegments = kStrokeSubdivisions;
        g.fTextureOwnColor = false;
        g.fTextureMipMap = nullptr;
        g.SetTexture(&brush);
    }
    ~StrokeSetUp()
    {
        // At least 2 subdivisions are put back, even if fewer were set before.
        fG.fMaxBezierSegments = std::max(2, fSegments);
        fG.fTextureMipMap = fMipMap;
        fG.SetColor(255, 255, 255, 255);
    }
    // A copy would restore the context a second time, possibly in the middle of the strokes.
    StrokeSetUp(const StrokeSetUp&) = delete;
    StrokeSetUp& operator=(const StrokeSetUp&) = delete;

private:
    static constexpr int kStrokeSubdivisions = 2048;
    XGraphics& fG;
    int fSegments;
    PF_MipMap* fMipMap;
};

}  // namespace

// What the DrawStrokes calls of one Process2 share. Positions and lengths are in the units the
// context's transform takes, the area is in pixels. Process2 fills the members by position, so
// their order matters; reach and attempts start at 0 and are set once the size is known.
struct SS_Crayon::Pass {
    XGraphics* g;
    const PF_image* shape;
    PF_Rect area;
    PF_Vector2 origin;  // the bounds' minimum
    float width, height, reach, lineWidth;
    int attempts;

    // 2^-32 steps in 0 .. 1 from the effect's generator.
    float Next(PF_RandomNumberGenerator& random) const
    {
        // Computed in double and rounded to float last: 2^31 gives 0.5, and the very largest draws
        // round up to exactly 1.
        return static_cast<float>(random.genrand_int32() * 2.3283064365386963e-10);
    }
    // Whether the point's pixel lies in the area, in the shape image and on the mask.
    bool Usable(PF_Vector2 p, const PF_image& mask) const
    {
        const PF_Matrix transform = g->CurrentTransform();
        const float* m = transform.m;
        const float w = m[3] * p.x + m[7] * p.y + m[15];
        // Written as a negation so that NaN is rejected along with points at or behind the eye,
        // before the divisions below.
        if (!(w > 0.0f))
            return false;
        // The transform yields view pixels, which may be finer than image pixels: at a scaling of
        // 2, position 301 falls in image column 150. The lower limit of 1 avoids a division by
        // zero.
        const int scaling = std::max(1, static_cast<int>(g->fViewPixelScaling));
        const int x = ShapeEffectPixels::Round((m[0] * p.x + m[4] * p.y + m[12]) / w) / scaling;
        const int y = ShapeEffectPixels::Round((m[1] * p.x + m[5] * p.y + m[13]) / w) / scaling;
        if (x < area.left || x > area.right || y < area.top || y > area.bottom)
            return false;
        // Pixel (0, 0) of the shape and the mask is the area's top left corner: with the area
        // starting at (100, 50), pixel (130, 60) is read at (30, 10).
        const int sx = x - area.left;
        const int sy = y - area.top;
        if (sx >= shape->fWidth || sy >= shape->fHeight || sx >= mask.fWidth || sy >= mask.fHeight)
            return false;
        // At least about half coverage is needed: 128 passes, 127 does not.
        return mask.PixelAddress(sx, sy)[0] >= 128;
    }
};

// Tries `count` random starts over the bounding box and drops those off the mask, so a shape
// filling half its box gets roughly half as many strokes at most. The numbers used up depend on
// the mask and on failed attempts; adding, removing or reordering a draw changes the later strokes
// of a given seed.
void SS_Crayon::DrawStrokes(Pass& pass, const PF_image& mask, int count, bool pen, bool brush)
{
    for (int i = 0; i < count; ++i) {
        // Drawn in separate statements because C++ leaves the order in which arguments are
        // evaluated open, and the order decides which number becomes x.
        const float u1 = pass.Next(fRandom);
        const float u2 = pass.Next(fRandom);
        const PF_Vector2 p0(pass.origin.x + u1 * pass.width, pass.origin.y + u2 * pass.height);
        if (!pass.Usable(p0, mask))
            continue;
        PF_Vector2 p1;
        bool found = false;
        for (int attempt = 0; attempt < pass.attempts && !found; ++attempt) {
            const float u3 = pass.Next(fRandom);
            const float u4 = pass.Next(fRandom);
            // Pen strokes run nearly level: with a reach of 75 the end lies up to 150 sideways and
            // 7.5 up or down, otherwise up to 75 on either axis.
            p1 = pen ? PF_Vector2(p0.x + 2.0f * (2.0f * u3 - 1.0f) * pass.reach, p0.y + 0.1f * (2.0f * u4 - 1.0f) * pass.reach)
                     : PF_Vector2(p0.x + (2.0f * u3 - 1.0f) * pass.reach, p0.y + (2.0f * u4 - 1.0f) * pass.reach);
            // Only the two ends are tested; the curve between them may cross a gap in the mask.
            found = pass.Usable(p1, mask);
        }
        if (!found)
            continue;
        const PF_Vector2 d(p1.x - p0.x, p1.y - p0.y);
        const float k = pen ? 0.05f : 0.25f;
        // The stroke's direction turned by 90 degrees and shortened: d = (40, 0) gives about (0,
        // 10), or (0, 2) for a pen.
        const PF_Vector2 n((d.x * kQuarterTurnCosine - d.y) * k, (d.y * kQuarterTurnCosine + d.x) * k);
        // Each inner control point gets its own sideways shift between -n and n, so a stroke can
        // bow to one side or bend like an S.
        const float u5 = 2.0f * pass.Next(fRandom) - 1.0f;
        const float u6 = 2.0f * pass.Next(fRandom) - 1.0f;
        PF_Vector2 points[4] = {p0,
                                PF_Vector2(p0.x + 0.333f * d.x + u5 * n.x, p0.y + 0.333f * d.y + u5 * n.y),
                                PF_Vector2(p0.x + 0.667f * d.x + u6 * n.x, p0.y + 0.667f * d.y + u6 * n.y), p1};
        if (brush)
            pass.g->BrushBezier(points, pass.lineWidth, pass.lineWidth, false, 6.2831855f, 0.0f, 0.5f, true, 0.0f, 1.0f,
                                -1.0f, 2.0f);
        else
            pass.g->DrawBezierThick(points, pass.lineWidth, pass.lineWidth, 0.0f, 1.0f);
    }
}

void SS_Crayon::Process2(XGraphics* g, const PF_image* shapeImage, PF_Rect area, PF_BBox bounds,
                         const PF_image* scratch, ZavoDoc* doc, MeshLayer* layer, float scale, M_Shape* shape, bool,
                         PF_BaseImage*)
{
    // The pixel loops below step four bytes at a time, hence the demand for 32-bit images.
    if (!g || !shapeImage || !shapeImage->HasPixels() || shapeImage->fDepth != 32 || !scratch ||
        !scratch->HasPixels() || scratch->fDepth != 32 || !doc || doc->Height() <= 0)
        return;
    // Without a layer the channels keep the values of their last evaluation.
    if (layer)
        SetCurFrame(layer->CurFrame(), kMuteHonoured);
    M_Brush* brush = CrayonBrush();
    if (!brush)
        return;
    const PF_BaseImage* mask = brush->MaskImage();
    if (!mask->HasPixels())
        return;
    const float frameHeight = static_cast<float>(doc->Height());
    const float lw = frameHeight * fLineWidth.value;
    // Both generators restart from the stored seed, so successive frames begin with the same
    // sequence. Otherwise fRandom runs on from one call to the next and the strokes change each
    // time.
    if (fReduceRandomization) {
        fRandom.Seed(static_cast<unsigned int>(fRandSeed));
        g->fRandom.Seed(static_cast<unsigned int>(fRandSeed));
    }
    if (layer && shape)
        bounds = ShapeBounds(shape);
    // Usable compares against left, right, top and bottom and needs them in order.
    area.Normalize();
    Pass pass{g, shapeImage, area, PF_Vector2(bounds.fMin.x, bounds.fMin.y), bounds.fMax.x - bounds.fMin.x,
              bounds.fMax.y - bounds.fMin.y, 0.0f, lw, 0};
    // Also catches NaN and the inverted box of a shape without usable segments, before the size is
    // used as a divisor.
    if (!(pass.width > 0.0f) || !(pass.height > 0.0f))
        return;
    // A quarter of the mean side: a box of 400 by 200 gives 75.
    pass.reach = (pass.width + pass.height) / 8.0f;
    // A stored width of 0 would ask for endless strokes: count with at least a pixel.
    const float countWidth = std::max(fLineWidth.value, 1.0f / frameHeight);
    // The count grows with the box's area and falls with line width and reach. A 400 by 200 box at
    // height 1080 with the default width, density 0.9 and scale 1 asks for about 139968 strokes,
    // before the limit.
    const double strokes =
        static_cast<double>(pass.width) * pass.height / (countWidth * pass.reach) * 3.0 * fDensity.value * scale;
    // Limited as a double, so the int conversion cannot overflow; a negative or NaN result means
    // no strokes.
    const int count = strokes > 0.0 ? static_cast<int>(std::min<double>(strokes, kMaxStrokes)) : 0;
    pass.attempts = std::min(count, kMaxEndPointAttempts);

    // The brush's mark is its mask (the picture's darkness as coverage): its
    // picture is opaque, and would stamp plain squares.
    const StrokeSetUp setUp(*g, *mask);

    // The shape's colours with its coverage eroded, so strokes start well inside.
    PF_BaseImage strokes32;
    // The destructor of setUp puts the context back on this return as well.
    if (strokes32.Initialize(shapeImage->fWidth, shapeImage->fHeight, 32) != 0)
        return;
    // The colours must be saved now, as shapeImage is cleared below to become the canvas. A line
    // of 22.2 pixels erodes the coverage by 3, and a thin one still by 1.
    PF_ImageOps::Blit(shapeImage, &strokes32, 0, 0);
    ZavoDiscFilter::AlphaMin(shapeImage, &strokes32, std::max(1, ShapeEffectPixels::Round(lw / 8.0f)));
    PF_image background = *scratch;
    // Cut to the size both images share, so that neither is read or written past its end.
    background.fWidth = std::min(scratch->fWidth, shapeImage->fWidth);
    background.fHeight = std::min(scratch->fHeight, shapeImage->fHeight);
    background.fHiRes = nullptr;
    if (fClearBackground) {
        PF_ImageOps::Clear(&background, doc->BackCol());
        // The erosion costs a few operations a pixel per radius, not the disc's
        // area: a wide line on a large frame stays quick.
        PF_image shapeUnderBackground = *shapeImage;
        shapeUnderBackground.fWidth = background.fWidth;
        shapeUnderBackground.fHeight = background.fHeight;
        shapeUnderBackground.fHiRes = nullptr;
        // Eroded by the full line width, 22 for a line of 22.2 pixels, so this layer starts much
        // further inside than the coloured strokes.
        ZavoDiscFilter::AlphaMin(&shapeUnderBackground, &background, static_cast<int>(lw));
        // When hatched, the eroded area stays a solid fill; otherwise it only guides brush strokes
        // whose coverage then replaces it. That alpha is the mask, so it may be overwritten only
        // after DrawStrokes is done.
        if (!fHatched) {
            PF_ImageOps::Clear(shapeImage, rgb_color{0, 0, 0, 0});
            DrawStrokes(pass, background, count, false, true);
            PF_ImageOps::CopyAlpha(shapeImage, &background, 0, 0);
        }
    }
    // Removes the background's strokes from the canvas, or the original shape if there were none.
    PF_ImageOps::Clear(shapeImage, rgb_color{0, 0, 0, 0});
    if (fStrokeOpacity < 255)
        g->SetColor(255, 255, 255, fStrokeOpacity);
    DrawStrokes(pass, strokes32, count, fPenStrokes, fBrushStrokes);
    if (fStrokeOpacity < 255) {
        for (int y = 0; y < shapeImage->fHeight; ++y) {
            uint8_t* p = shapeImage->PixelAddress(0, y);
            for (int x = 0; x < shapeImage->fWidth; ++x, p += 4) {
                // The strokes were drawn in translucent white over black, so a colour byte tells
                // how much white has built up; that becomes the coverage.
                p[0] = p[1];
                p[1] = p[2] = p[3] = 0;
            }
        }
    }
    // The strokes' coverage replaces the eroded one, while the shape's saved colours stay.
    PF_ImageOps::CopyAlpha(shapeImage, &strokes32, 0, 0);
    if (fClearBackground) {
        LayOver(strokes32, background);
        PF_ImageOps::Blit(&background, shapeImage, 0, 0);
    } else {
        // With no layer beneath, the gaps between the strokes stay transparent.
        PF_ImageOps::Blit(&strokes32, shapeImage, 0, 0);
    }
}
