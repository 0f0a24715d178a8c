/*
 * Lays a picture or the current frame of a movie over a shape, placed by the shape's two effect
 * handles. PreparePicture opens the file on first use and keeps the decoded pixels in fMedia, then
 * refreshes them when a movie needs another frame. Process2 derives the picture's frame from the
 * handles, sends a deformed grid through the raster and merges the result with the context's
 * image. The final pass uses a finer grid and, where it can, double resolution; the editing view
 * is coarser and may be dimmed.
 */
#include "ss_texture2.h"

#include "griddeformation.h"
#include "m_shape.h"
#include "meshlayer.h"
#include "pf_imagecache.h"
#include "pf_imageops.h"
#include "pf_iostream.h"
#include "pf_raster.h"
#include "pf_secureaccess.h"
#include "shapeeffectpixels.h"
#include "shapestyleio.h"
#include "ss_texturefile_p.h"
#include "xgraphics.h"
#include "zavodoc.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"
#include "zavoglobals.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Stands in when a movie reports a rate that is zero, negative or NaN.
constexpr float kUnknownMovieRate = 30.0f;
// Handles closer than this give no frame to lay the picture in.
constexpr float kShortestFrame = 1e-6f;
constexpr uint8_t kPolyOpaqueTexels = 12;
constexpr uint8_t kPolyBlendedTexels = 14;
// How far a dimmed texture is mixed towards the background colour.
constexpr uint8_t kDimmedTint = 192;

// The picture's frame: centred on h1, L long from h2 towards h1, the
// picture's aspect kept across.
struct TextureFrame {
    // h1 maps to the picture's middle, (0.5, 0.5). u runs from h2 towards h1 and v is
    // perpendicular to it.
    PF_Vector2 h1, u, v;
    float length = 0.0f, across = 0.0f;
    PF_Vector2 At(PF_Vector2 p) const
    {
        const PF_Vector2 d(p.x - h1.x, p.y - h1.y);
        return PF_Vector2((d.x * v.x + d.y * v.y) / across + 0.5f, (d.x * u.x + d.y * u.y) / length + 0.5f);
    }
};

// Each 2 x 2 block of `big` averaged (truncated) into one pixel of `small`.
void HalveInto(const PF_image& big, const PF_image& small)
{
    // The loop limits skip an odd last row or column of the big image, so a block is read only
    // where all four of its pixels exist. Values 255, 255, 255 and 0 average to 191.
    for (int y = 0; y < small.fHeight && 2 * y + 1 < big.fHeight; ++y) {
        const uint8_t* a = big.PixelAddress(0, 2 * y);
        const uint8_t* b = big.PixelAddress(0, 2 * y + 1);
        uint8_t* d = small.PixelAddress(0, y);
        for (int x = 0; x < small.fWidth && 2 * x + 1 < big.fWidth; ++x, a += 8, b += 8, d += 4)
            for (int c = 0; c < 4; ++c)
                d[c] = static_cast<uint8_t>((a[c] + a[c + 4] + b[c] + b[c + 4]) / 4);
    }
}

void PremultiplyColour(const PF_image& image)
{
    // The table lookups below depend on this call. Alpha itself stays as it is: a colour value of
    // 200 at alpha 128 becomes about 100.
    PF_ImageOps::InitAlphaTables();
    for (int y = 0; y < image.fHeight; ++y) {
        uint8_t* p = image.PixelAddress(0, y);
        for (int x = 0; x < image.fWidth; ++x, p += 4)
            for (int c = 1; c < 4; ++c)
                p[c] = PF_ImageOps::gAlphaMask[p[0]][p[c]];
    }
}

// Every drawn pixel turned to grey and mixed with the tint's colour by its
// alpha, as the drawing context tints the texels of a faded layer.
void GreyTint(const PF_image& image, rgb_color tint)
{
    PF_ImageOps::InitAlphaTables();
    const auto& m = PF_ImageOps::gAlphaMask;
    const int keep = 255 - tint.a;
    const uint8_t colour[4] = {0, tint.r, tint.g, tint.b};
    for (int y = 0; y < image.fHeight; ++y) {
        uint8_t* p = image.PixelAddress(0, y);
        for (int x = 0; x < image.fWidth; ++x, p += 4) {
            if (p[0] == 0)
                continue;
            // With a tint alpha of 192, keep is 63, so about a quarter of the grey remains. A
            // pixel of 90, 120, 150 has grey 120; over a tint value of 200 it becomes roughly 180.
            const int grey = (p[1] + p[2] + p[3]) / 3;
            for (int c = 1; c < 4; ++c)
                p[c] = static_cast<uint8_t>(m[tint.a][colour[c]] + m[keep][grey]);
        }
    }
}

}  // namespace

void SS_Texture2::LoadFirstFrame(Media& m)
{
    // The movie is closed again at once and isMovie stays unset, so PreparePicture treats the
    // frame as a still picture from then on. If opening fails, the image has no pixels and
    // PreparePicture reports failure.
    if (!m.movie.Open(fTexturePath.Buffer()))
        return;
    if (m.image.Initialize(m.movie.FrameWidth(), m.movie.FrameHeight(), 32) == 0)
        m.movie.ReadFrame(0, &m.image, false);
    m.movie.Close();
}

int SS_Texture2::MovieFrameAt(float documentFrame, float movieRate, float documentRate, int frameCount)
{
    if (!(movieRate > 0.0f))
        movieRate = kUnknownMovieRate;
    // Document time converted to movie frames: frame 48 at 24 fps in a 30 fps movie is frame 60. A
    // movie of 50 frames holds its last one, 49, from there on.
    const float x = documentFrame * movieRate / documentRate;
    const int last = std::max(frameCount, 1) - 1;
    if (!(x > 0.0f))
        return 0;  // NaN too
    // Compared as floats before rounding, so that a huge or infinite position does not reach the
    // conversion to an integer.
    if (x >= static_cast<float>(last))
        return last;
    return std::min(ShapeEffectPixels::Round(x), last);
}

void SS_Texture2::DecodeMedia()
{
    // Decodes still pictures ahead of drawing. They need neither document nor layer, whereas a
    // movie's frame depends on the document's time and is left to Process2.
    if (!fTexturePath.IsEmpty() && fTexturePath.Supertype() != "video")
        (void)PreparePicture(nullptr, nullptr);
}

bool SS_Texture2::PreparePicture(ZavoDoc* doc, MeshLayer* layer)
{
    Media& m = *fMedia;
    if (!m.image.HasPixels()) {
        // File access is held until the end of this block, through opening and the first decoding.
        // The movie stays open afterwards, so later frames are read without opening it again.
        std::unique_ptr<PF_SecureAccess> use;
        if (fTextureAccess) {
            use = std::make_unique<PF_SecureAccess>(*fTextureAccess);
            use->AddUser();
        }
        m.movie.fHardwareAcceleration = ZavoGlobals::MediaHardwareAccelerationEnabled;
        // A GIF is a still picture here, however the open panel lists it: the
        // image files do not read GIFs, so its first frame comes from the movie
        // reader.
        if (fTexturePath.Supertype() != "video") {
            (void)PF_ImageCache::Instance()->LoadImage(fTexturePath.Buffer(), &m.image, 0, false, nullptr, true);
            if (!m.image.HasPixels() && fTexturePath.Type() == "image/gif")
                LoadFirstFrame(m);
        } else if (m.movie.Open(fTexturePath.Buffer())) {
            m.isMovie = true;
            // MovieFrameAt gives no negative frame, so -1 makes the comparison below read a frame
            // on first use.
            m.movieFrame = -1;
            m.image.Free();
            // The image is allocated once at the movie's size and reused for each frame. If that
            // fails it is emptied, so the check below reports that there is nothing to draw.
            if (m.image.Initialize(m.movie.FrameWidth(), m.movie.FrameHeight(), 32) != 0)
                m.image.Free();
        }
        if (!m.image.HasPixels())
            return false;
    }
    if (m.isMovie) {
        float time = 0.0f;
        float rate = 24.0f;
        if (doc) {
            // The layer's timing offset shifts the movie against the document's time. Without a
            // document, time 0 selects the first frame.
            time = static_cast<float>(doc->CurrentFrame()) + (layer ? static_cast<float>(layer->TotalTimingOffset()) : 0.0f);
            rate = doc->Fps() > 0.0f ? doc->Fps() : rate;
        }
        const int frame = MovieFrameAt(time, m.movie.FrameRate(), rate, m.movie.FrameCount());
        // A 12 fps movie in a 24 fps document keeps each frame for about two document frames, and
        // this test avoids decoding it twice. The number is stored before reading, so a failed
        // read is not repeated until the frame changes.
        if (frame != m.movieFrame) {
            m.movieFrame = frame;
            m.movie.ReadFrame(frame, &m.image, true);
        }
    }
    return true;
}

void SS_Texture2::Process2(XGraphics* g, const PF_image*, PF_Rect area, PF_BBox bounds, const PF_image* scratch,
                           ZavoDoc* doc, MeshLayer* layer, float, M_Shape* shape, bool finalPass,
                           PF_BaseImage* renderImage)
{
    if (fTexturePath.IsEmpty() || !g || !scratch || scratch->fDepth != 32 || !scratch->HasPixels())
        return;
    if (!PreparePicture(doc, layer))
        return;
    const PF_image& picture = fMedia->image;

    TextureFrame frame;
    PF_Vector2 h2;
    if (shape) {
        frame.h1 = shape->EffectHandle1();
        h2 = shape->EffectHandle2();
    } else {
        // Without a shape, the handles are taken as the centre and the middle of the top edge,
        // which sets the picture upright.
        const PF_Vector3 c = bounds.Center();
        frame.h1 = PF_Vector2(c.x, c.y);
        h2 = PF_Vector2(c.x, bounds.fMax.y);
    }
    const PF_Vector2 d(frame.h1.x - h2.x, frame.h1.y - h2.y);
    frame.length = 1.5f * std::sqrt(d.x * d.x + d.y * d.y);
    // Coinciding handles give no direction: no texture rather than NaN texels.
    if (!(frame.length >= kShortestFrame) || !std::isfinite(frame.length))
        return;
    // Divided by the enlarged length, u and v are 2/3 long, not 1. With handles 1 apart, length is
    // 1.5 and h2 falls at 0.5 - (2/3) / 1.5 = 0.056 along the picture, close to its edge.
    frame.u = PF_Vector2(d.x / frame.length, d.y / frame.length);
    frame.v = PF_Vector2(-frame.u.y, frame.u.x);
    // Keeps the picture's proportions: one of 400 x 200 is twice as wide across as it is long.
    frame.across = frame.length * static_cast<float>(picture.fWidth) / static_cast<float>(picture.fHeight);

    // Only the area is drawn: the context's image and the scratch image share its pixels' places.
    if (!ShapeEffectPixels::ClipArea(&area, *scratch) || !ShapeEffectPixels::ClipArea(&area, g->fImage))
        return;
    PF_image under, shapeView;
    if (!ShapeEffectPixels::View(*scratch, area, &under) || !ShapeEffectPixels::View(g->fImage, area, &shapeView))
        return;
    const int w = area.right - area.left + 1;
    const int h = area.bottom - area.top + 1;
    // Supersampled only in the final pass, and only over the area.
    const bool twice = finalPass && renderImage && renderImage->Initialize(2 * w, 2 * h, 32) == 0;
    const PF_image& dest = twice ? *static_cast<PF_image*>(renderImage) : under;
    // The plain final pass starts from the shape's own pixels, so that texels blend onto them. The
    // other cases start transparent, because their result is merged by its own alpha afterwards.
    if (twice || !finalPass || fThroughAlpha)
        PF_ImageOps::Clear(&dest, rgb_color{0, 0, 0, 0});
    else
        PF_ImageOps::Blit(&shapeView, &under, 0, 0);

    // The grid over the bounds enlarged by 1.15, one cell per 6 pixels (16 in the editing view).
    const PF_Vector3 centre = bounds.Center();
    const float gw = (bounds.fMax.x - bounds.fMin.x) * 1.15f;
    const float gh = (bounds.fMax.y - bounds.fMin.y) * 1.15f;
    const float x0 = centre.x - 0.5f * gw;
    const float y0 = centre.y + 0.5f * gh;
    auto cells = [&](int pixels) {
        // At least one cell, and at most 500 in the final pass or 100 in the editing view, which
        // bounds the number of corners on large areas.
        const float n = finalPass ? std::min(pixels / 6.0f, 500.0f) : std::min(pixels * 0.0625f, 100.0f);
        return n < 1.0f ? 1.0f : n;
    };
    const float columns = cells(w);
    const float rows = cells(h);
    // The factor keeps a tiny rounding excess from adding a cell: 12 pixels give 2 columns, 1.9998
    // after scaling, and so 2. For 100 pixels, 16.67 columns become 17 cells, the last reaching
    // slightly past the grid.
    const int ns = static_cast<int>(std::ceil(columns * 0.9999f));
    const int nt = static_cast<int>(std::ceil(rows * 0.9999f));

    const PF_Matrix transform = g->CurrentTransform();
    const float* m = transform.m;
    const float k = twice ? 2.0f : 1.0f;
    const float halfW = dest.fWidth * 0.5f;
    const float halfH = dest.fHeight * 0.5f;
    std::vector<TextureCorner> corners(static_cast<size_t>(ns + 1) * (nt + 1));
    {
        // Each corner keeps the texel of its place at rest and is drawn where the layer moves it.
        const GridDeformation deformation(layer, doc, shape, true);
        for (int j = 0; j <= nt; ++j)
            for (int i = 0; i <= ns; ++i) {
                PF_Vector2 p(x0 + i / columns * gw, y0 - j / rows * gh);
                TextureCorner& c = corners[static_cast<size_t>(j) * (ns + 1) + i];
                // Has to be taken before Apply, which changes p in place; otherwise the picture
                // would stay still while the shape moves under it.
                const PF_Vector2 uv = frame.At(p);
                deformation.Apply(p);
                // Corners with zero, negative or NaN w are left unmarked, since dividing by it
                // would give them a false place.
                const float cw = m[3] * p.x + m[7] * p.y + m[15];
                if (!(cw > 0.0f))
                    continue;
                // Made relative to the area first and then doubled for the larger image: 110 with
                // area.left = 100 becomes 20. Fractions of a pixel are kept, so the grid moves
                // smoothly.
                const float qx = ((m[0] * p.x + m[4] * p.y + m[12]) / cw - area.left) * k;
                const float qy = ((m[1] * p.x + m[5] * p.y + m[13]) / cw - area.top) * k;
                // Half the height divides both axes, so the units stay square; y is flipped to
                // point upwards.
                c.px = (qx - halfW) / halfH;
                c.py = (halfH - qy) / halfH;
                c.u = uv.x;
                c.v = uv.y;
                c.usable = true;
            }
    }

    PF_Raster raster;
    raster.SetDest(&dest, nullptr);
    raster.SetTexture(&picture);
    // kDontRepeat selects the raster's draw-once mode, and the other fill modes repeat the
    // picture.
    raster.fTextureWrap = fFillMode == kDontRepeat ? 2 : 1;
    DrawTextureCells(raster, corners, ns, nt, finalPass ? kPolyBlendedTexels : kPolyOpaqueTexels, false);

    if (!finalPass) {
        // Tinting the drawn texels equals tinting them as they are drawn, and
        // keeps the raster's repeat and draw-once modes.
        if (IsFadedInEditingView(doc, layer))
            GreyTint(under, rgb_color{ZavoGlobals::BackCol.r, ZavoGlobals::BackCol.g, ZavoGlobals::BackCol.b, kDimmedTint});
        // Supersampling needs the final pass, so the cells were drawn straight into the scratch
        // area here and can be merged without reduction.
        PF_ImageOps::BlitAlphaMask(&under, &shapeView, 0, 0);
        return;
    }
    // The large image is exactly twice the area in both directions, so this overwrites every
    // scratch pixel and the scratch area needs no clearing beforehand.
    if (twice)
        HalveInto(dest, under);
    if (fThroughAlpha) {
        // Colours are scaled by their alpha before the minimum blit, so that nearly transparent
        // texels do not enter it at full strength.
        PremultiplyColour(under);
        PF_ImageOps::BlitAlphaMin(&under, &shapeView, 0, 0);
    } else {
        PF_ImageOps::BlitAlpha(&under, &shapeView, 0, 0, false);
    }
}

M_ShapeStyle* SS_Texture2::Clone() const
{
    SS_Texture2* copy = new SS_Texture2();
    copy->CopyFileOf(*this);
    copy->fThroughAlpha = fThroughAlpha;
    return copy;
}

bool SS_Texture2::Save(PF_IoStream* stream, const char*, ZavoDoc*)
{
    SaveFile(stream);
    // Streams of older versions have no place for the flag, so saving to one drops it.
    if (stream->fVersion >= ShapeStyleIo::kVersionBookmark) {
        ShapeStyleIo::WriteBool(stream, fThroughAlpha);
        ShapeStyleIo::WriteEmptyBookmark(stream);
    }
    return true;
}

bool SS_Texture2::Load(PF_IoStream* stream, const char*, const char* path, ZavoDoc* doc)
{
    if (!LoadFile(stream))
        return false;
    // Reset first, so that an older stream, which lacks the flag, does not leave the object's
    // previous value in force.
    fThroughAlpha = false;
    if (stream->fVersion >= ShapeStyleIo::kVersionBookmark &&
        (!stream->ReadBool(&fThroughAlpha) || !ShapeStyleIo::SkipBookmark(stream)))
        return false;
    LocateFile(path, doc);
    return true;
}

void SS_Texture2::Save(ZavoDocWriter& writer, const char*)
{
    writer.startObject();
    writer.writeValue("type", "SS_Texture2");
    // The document Load looks the file reference up under this same key, so both must change
    // together.
    SaveFile(writer, "SS_Texture2FileRef");
    writer.writeValue("through_alpha", fThroughAlpha);
    writer.endObject();
}

bool SS_Texture2::Load(const ZavoDocReader& reader, const char*, const char* path, ZavoDoc* doc)
{
    LoadFile(reader, "SS_Texture2FileRef");
    reader.readValue("through_alpha", fThroughAlpha, false);
    LocateFile(path, doc);
    return true;
}
