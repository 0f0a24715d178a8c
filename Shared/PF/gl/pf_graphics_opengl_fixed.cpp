// State, masks, lines, rectangles, markers, text, blits and polygons of the
// OpenGL backend. Shapes and curves are in pf_graphics_opengl_fixed_shape.cpp.
#include "pf_graphics_opengl_fixed.h"

#include "pf_font.h"
#include "pf_imageops.h"
#include "pf_raster.h"
#include "pf_saturate_p.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

using pf_saturate::RoundHalfAway;

// --- State ---

void PF_Graphics_OpenGL_Fixed::SetColor(const rgb_color& color)
{
    PF_Graphics::SetColor(color);
    if (fUseOpenGL)
        glColor4ub(color.r, color.g, color.b, color.a);
}

void PF_Graphics_OpenGL_Fixed::SetColor(int r, int g, int b, int a)
{
    // Each cast keeps the low 8 bits: 256 becomes 0 and -1 becomes 255.
    SetColor(rgb_color{static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b),
                       static_cast<uint8_t>(a)});
}

void PF_Graphics_OpenGL_Fixed::SetPenWidth(int width)
{
    fPenWidth = width;
    // The scaling is applied at the time of the call: width 3 at scaling 2 sets a line width of 6.
    // A later change of PF_GL_PixelScaling reaches the context only with the next SetPenWidth.
    if (fUseOpenGL)
        glLineWidth(static_cast<float>(PF_GL_PixelScaling) * static_cast<float>(width));
}

void PF_Graphics_OpenGL_Fixed::SetSmoothing(bool on)
{
    fSmoothing = on;
    if (!fUseOpenGL)
        return;
    if (on)
        glEnable(GL_LINE_SMOOTH);
    else
        glDisable(GL_LINE_SMOOTH);
}

// The mask lives in stencil bit 1: 4 paints where it is set, 8 sets it under
// what is drawn without painting, 12 paints and sets, 16 clears it without
// painting, 17 and 20 paint everywhere and clear it under what they paint.
void PF_Graphics_OpenGL_Fixed::SetDrawMode(unsigned int mode)
{
    // Comes first because everything below reads fDrawMode as the base class left it, not the
    // argument.
    PF_Graphics::SetDrawMode(mode);
    if (!fUseOpenGL)
        return;
    const GLboolean paint = fDrawMode == 8 || fDrawMode == 16 ? GL_FALSE : GL_TRUE;
    switch (fDrawMode) {
    case 4:
        glColorMask(paint, paint, paint, paint);
        glEnable(GL_STENCIL_TEST);
        // Reference 1 and mask 1 compare the lowest stencil bit alone. Keeping the value in all
        // three outcomes lets any number of shapes be painted through the same mask.
        glStencilFunc(GL_EQUAL, 1, 1);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        break;
    case 8:
    case 12:
        glColorMask(paint, paint, paint, paint);
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(GL_ALWAYS, 1, 1);
        // Replace writes the reference value 1 from the line above. GL_ALWAYS rules out a stencil
        // failure, and the other two outcomes act alike, so the depth test has no say in what
        // enters the mask.
        glStencilOp(GL_REPLACE, GL_REPLACE, GL_REPLACE);
        break;
    case 16:
    case 17:
    case 20:
        glColorMask(paint, paint, paint, paint);
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(GL_ALWAYS, 1, 1);
        glStencilOp(GL_ZERO, GL_ZERO, GL_ZERO);
        break;
    default:
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDisable(GL_STENCIL_TEST);
        break;
    }
}

void PF_Graphics_OpenGL_Fixed::BeginDraw()
{
    if (!fUseOpenGL) {
        PF_Graphics::BeginDraw();
        return;
    }
    // OpenGL takes view points; the view's own scaling does the rest.
    fViewPixelScaling = 1;
    // The base class runs with fViewPixelScaling already at 1.
    PF_Graphics::BeginDraw();
    // While this is false, StretchedPlacement takes the caller's width and height as they are
    // instead of measuring mapped corners.
    fAxisAligned = false;
}

// --- Masks: the levels are counted as in the image backend, but all of them
// share the one stencil bit, which is only touched at the outer level ---

void PF_Graphics_OpenGL_Fixed::PushMask(bool fill)
{
    if (!fUseOpenGL) {
        PF_Graphics::PushMask(fill);
        return;
    }
    // A push beyond the limit changes nothing, the depth included.
    if (fMaskDepth >= kMaxMaskLevels)
        return;
    // The product is formed in 64 bits so that large dimensions don't overflow an int; a negative
    // dimension counts as 0.
    const int64_t bytes = static_cast<int64_t>(std::max(fImage.fWidth, 0)) * std::max(fImage.fHeight, 0);
    // Allocated once and kept for later pushes. If the allocation fails fMask stays null, and the
    // level is still counted.
    if (!fMask && bytes > 0)
        fMask.reset(new (std::nothrow) uint8_t[static_cast<size_t>(bytes)]);
    const int level = fMaskDepth;
    fMaskDepth = level + 1;
    // The third push, level 2, gives bit 4, clear bits 0xFB and all bits 7.
    fMaskBit = static_cast<uint8_t>(1u << level);
    fMaskClearBits = static_cast<uint8_t>(~fMaskBit);
    fMaskAllBits = static_cast<uint8_t>((1u << (level + 1)) - 1);
    // Only the outermost push fills the stencil. A nested one must leave it alone, or it would
    // wipe the mask already drawn, since all levels share the one bit.
    if (level == 0) {
        glClearStencil(fill ? 1 : 0);
        glClear(GL_STENCIL_BUFFER_BIT);
    }
}

void PF_Graphics_OpenGL_Fixed::PopMask()
{
    if (!fUseOpenGL) {
        PF_Graphics::PopMask();
        return;
    }
    if (fMaskDepth > 0) {
        --fMaskDepth;
        if (fMaskDepth > 0) {
            // Brings back the values PushMask set for the level that is now innermost: going from
            // depth 3 to 2 gives bit 2, clear bits 0xFD and all bits 3.
            fMaskBit = static_cast<uint8_t>(1u << (fMaskDepth - 1));
            fMaskClearBits = static_cast<uint8_t>(~fMaskBit);
            fMaskAllBits = static_cast<uint8_t>((1u << fMaskDepth) - 1);
            return;
        }
        // The stencil test keeps the state of the last SetDrawMode until the
        // caller sets a mode again.
        const uint32_t mode = fDrawMode & 3;
        // Drops the mask part of the mode, as no mask is left: 17 becomes 1, while 4, 8, 12, 16
        // and 20 have no low bits and become 1 as well.
        fDrawMode = mode == 0 ? 1 : mode;
    }
    // Reached when the last level is popped and also when there was none to pop; a pop that leaves
    // an outer level has returned above, with the stencil kept.
    glClearStencil(0);
    glClear(GL_STENCIL_BUFFER_BIT);
}

void PF_Graphics_OpenGL_Fixed::ClearMask()
{
    if (!fUseOpenGL) {
        PF_Graphics::ClearMask();
        return;
    }
    if (fMaskDepth == 0)
        return;
    // Clears to 0 whatever fill value the mask was pushed with; the depth stays, so the mask can
    // be drawn anew.
    glClearStencil(0);
    glClear(GL_STENCIL_BUFFER_BIT);
}

void PF_Graphics_OpenGL_Fixed::Clear(const rgb_color& color)
{
    if (!fUseOpenGL) {
        PF_Graphics::Clear(color);
        return;
    }
    // The alpha written is 0 whatever color.a holds. glClear obeys the colour mask, so the colours
    // change only in draw modes that paint.
    glClearColor(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void PF_Graphics_OpenGL_Fixed::Clear(int r, int g, int b, int a)
{
    Clear(rgb_color{static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b),
                    static_cast<uint8_t>(a)});
}

// --- Lines, in target coordinates ---

namespace {

// A line through target coordinate x lights the pixel from x to x + 1, as
// the image backend's lines do: its vertices sit on pixel centres.
void LineVertex(float x, float y)
{
    glVertex2f(x + 0.5f, y + 0.5f);
}

}  // namespace

void PF_Graphics_OpenGL_Fixed::_LineTo(int x, int y)
{
    if (!fUseOpenGL) {
        PF_Graphics::_LineTo(x, y);
        return;
    }
    glBegin(GL_LINES);
    LineVertex(static_cast<float>(fPixelPen[0]), static_cast<float>(fPixelPen[1]));
    LineVertex(static_cast<float>(x), static_cast<float>(y));
    glEnd();
    // The pen moves to the end point, so a run of calls draws a connected line.
    fPixelPen[0] = x;
    fPixelPen[1] = y;
}

void PF_Graphics_OpenGL_Fixed::_DrawAALine(float x1, float y1, float x2, float y2)
{
    if (!fUseOpenGL) {
        PF_Graphics::_DrawAALine(x1, y1, x2, y2);
        return;
    }
    glBegin(GL_LINES);
    LineVertex(x1, y1);
    LineVertex(x2, y2);
    glEnd();
}

void PF_Graphics_OpenGL_Fixed::_HLine(int x1, int x2, int y)
{
    if (!fUseOpenGL) {
        PF_Graphics::_HLine(x1, x2, y);
        return;
    }
    if (y < fClipRect.top || y > fClipRect.bottom)
        return;
    // The ends may come in either order, so a line is dropped only when both lie beyond the same
    // side. A line that is partly inside is drawn at full length, not cut to fClipRect.
    if ((x1 < fClipRect.left && x2 < fClipRect.left) || (x1 > fClipRect.right && x2 > fClipRect.right))
        return;
    glBegin(GL_LINES);
    LineVertex(static_cast<float>(x1), static_cast<float>(y));
    LineVertex(static_cast<float>(x2), static_cast<float>(y));
    glEnd();
}

void PF_Graphics_OpenGL_Fixed::_VLine(int y1, int y2, int x)
{
    if (!fUseOpenGL) {
        PF_Graphics::_VLine(y1, y2, x);
        return;
    }
    if (x < fClipRect.left || x > fClipRect.right)
        return;
    if ((y1 < fClipRect.top && y2 < fClipRect.top) || (y1 > fClipRect.bottom && y2 > fClipRect.bottom))
        return;
    glBegin(GL_LINES);
    LineVertex(static_cast<float>(x), static_cast<float>(y1));
    LineVertex(static_cast<float>(x), static_cast<float>(y2));
    glEnd();
}

// --- Rectangles (left, top, right, bottom; right and bottom inclusive) ---

void PF_Graphics_OpenGL_Fixed::Quad(int left, int top, int right, int bottom) const
{
    // The arguments are edges, not pixels: right and bottom bound the area from outside, so
    // Quad(2, 2, 6, 6) covers 4 x 4 points. A caller with inclusive bounds adds 1 to both, as
    // DarkenRect does.
    glBegin(GL_QUADS);
    glVertex2i(left, top);
    glVertex2i(right, top);
    glVertex2i(right, bottom);
    glVertex2i(left, bottom);
    glEnd();
}

void PF_Graphics_OpenGL_Fixed::SelectionRect(PF_Rect r, bool fill)
{
    if (!fUseOpenGL) {
        PF_Graphics::SelectionRect(r, fill);
        return;
    }
    // Kept because the setters below overwrite both; they are put back at the end.
    const rgb_color color = fColor;
    const int pen = fPenWidth;
    SetColor(0, 0, 0, 128);
    SetPenWidth(1);
    const int s = fViewPixelScaling;
    // Right and bottom are inclusive, so they are scaled as outer edges and then reduced by 1.
    // With s 2, columns 3 to 5 become 6 to 11: six columns for three.
    if (s >= 2)
        r.Set(r.left * s, r.top * s, s * (r.right + 1) - 1, s * (r.bottom + 1) - 1);
    if (fill) {
        FillRect(r);
    } else {
        SetColor(0, 0, 0, 64);
        BeginShape();
        // The first corner is repeated at the end, so that edge i always runs from corner i to i +
        // 1 and the fourth edge closes the outline.
        const PF_Vector2 corners[5] = {{static_cast<float>(r.left), static_cast<float>(r.top)},
                                       {static_cast<float>(r.right), static_cast<float>(r.top)},
                                       {static_cast<float>(r.right), static_cast<float>(r.bottom)},
                                       {static_cast<float>(r.left), static_cast<float>(r.bottom)},
                                       {static_cast<float>(r.left), static_cast<float>(r.top)}};
        for (int i = 0; i < 4; ++i) {
            PF_Vector2 edge[2] = {corners[i], corners[i + 1]};
            _AddLine(edge, 0.0f, 1.0f);
        }
        EndShape();
        // The interior was filled at alpha 64; the border goes over it at 128 to stand out.
        SetColor(0, 0, 0, 128);
        _HLine(r.left, r.right, r.top);
        _HLine(r.left, r.right, r.bottom);
        _VLine(r.top, r.bottom, r.left);
        _VLine(r.top, r.bottom, r.right);
    }
    // Restored through the setters, not by assigning the fields, so that the OpenGL context gets
    // the old colour and line width back too.
    SetColor(color);
    SetPenWidth(pen);
}

void PF_Graphics_OpenGL_Fixed::DarkenRect(PF_Rect r)
{
    if (!fUseOpenGL) {
        PF_Graphics::DarkenRect(r);
        return;
    }
    // The bounds are inclusive and Quad's are not, hence the + 1. The quad takes the current
    // colour, so its alpha decides how strongly the area is covered.
    Quad(r.left, r.top, r.right + 1, r.bottom + 1);
}

// --- Markers ---

// A world point through the current matrix, rounded; false behind the viewer.
bool PF_Graphics_OpenGL_Fixed::ProjectRounded(float x, float y, float z, int* px, int* py) const
{
    const float* m = fMatrices[fMatrixIndex].m;
    // The matrix is stored by columns, so elements 3, 7, 11 and 15 form the row that yields the
    // perspective divisor.
    const float w = m[3] * x + m[7] * y + m[11] * z + m[15];
    // Written as a negation so that a NaN is refused as well as zero and negative values. The
    // outputs are left untouched then.
    if (!(w > 0.0f))
        return false;
    *px = RoundHalfAway((m[0] * x + m[4] * y + m[8] * z + m[12]) / w);
    *py = RoundHalfAway((m[1] * x + m[5] * y + m[9] * z + m[13]) / w);
    return true;
}

void PF_Graphics_OpenGL_Fixed::DrawMarker(float x, float y)
{
    // No mode test is needed here, since the overload with z makes it.
    DrawMarker(x, y, 0.0f);
}

void PF_Graphics_OpenGL_Fixed::DrawMarker(float x, float y, float z)
{
    if (!fUseOpenGL) {
        PF_Graphics::DrawMarker(x, y, z);
        return;
    }
    int px = 0, py = 0;
    if (!ProjectRounded(x, y, z, &px, &py))
        return;
    // The margin keeps markers centred just outside the clip rectangle. With left 0, a marker at
    // px -1 still covers column 0 and is drawn; one at -2 covers -4 to -1 and is dropped.
    if (!(px > fClipRect.left - 2 && px < fClipRect.right + 2 && py > fClipRect.top - 2 && py < fClipRect.bottom + 2))
        return;
    Quad(px - 2, py - 2, px + 2, py + 2);
}

void PF_Graphics_OpenGL_Fixed::DrawFatMarker(float x, float y, float size)
{
    if (!fUseOpenGL) {
        PF_Graphics::DrawFatMarker(x, y, size);
        return;
    }
    DrawFatMarker(x, y, 0.0f, size);
}

void PF_Graphics_OpenGL_Fixed::DrawFatMarker(float x, float y, float z, float size)
{
    if (!fUseOpenGL) {
        PF_Graphics::DrawFatMarker(x, y, z, size);
        return;
    }
    int px = 0, py = 0;
    if (!ProjectRounded(x, y, z, &px, &py))
        return;
    // Size 3 at px 10 gives a quad from 7 to 12, five points wide. There is no clip test as in
    // DrawMarker; OpenGL cuts what lies outside the view.
    const int n = RoundHalfAway(size);
    Quad(px - n, py - n, px + n - 1, py + n - 1);
}

// --- Text ---

void PF_Graphics_OpenGL_Fixed::DrawString(const char* text, PF_textAlignment h, PF_textAlignment v)
{
    if (!fUseOpenGL) {
        PF_Graphics::DrawString(text, h, v);
        return;
    }
    if (!fFont || !text)
        return;
    int x = 0, y = 0;
    if (!ProjectRounded(fPenPos.x, fPenPos.y, 0.0f, &x, &y))
        return;
    const int ascent = fFont->FontHeight(), line = fFont->LineToLineHeight();
    const int width = fFont->StringWidth(text, false);
    // From here y is the baseline. With an ascent of 16, TEXT_BOTTOM moves it down by 14 and
    // TEXT_CENTER by 6; other values take the pen position itself as the baseline.
    if (v == TEXT_BOTTOM)
        y += ascent - ascent / 8;
    else if (v == TEXT_CENTER)
        y += ascent / 2 - ascent / 8;
    if (y < -line || y > fImage.fHeight + line)
        return;
    // TEXT_LEFT puts the text to the left of the pen, ending there; an alignment not tested here
    // starts at the pen.
    if (h == TEXT_CENTER)
        x -= width / 2;
    else if (h == TEXT_LEFT)
        x -= width;
    if (width < 1 || line < 1)
        return;
    // Each dimension keeps the larger of old and new, so alternating wide and tall lines don't
    // reallocate each time: a 200 x 16 image asked for 100 x 20 becomes 200 x 20.
    if (!fTextImage.fPixels || fTextImage.fWidth < width || fTextImage.fHeight < line) {
        const int newWidth = std::max(width, fTextImage.fPixels ? fTextImage.fWidth : 0);
        const int newHeight = std::max(line, fTextImage.fPixels ? fTextImage.fHeight : 0);
        if (fTextImage.Initialize(newWidth, newHeight, 32) != PF_BaseImage::kOK)
            return;
    }
    // The whole scratch image is drawn below, not just the part this text covers, so remains of an
    // earlier, longer line must go. With source-alpha blending, pixels of alpha 0 leave the target
    // as it was.
    PF_ImageOps::Clear(&fTextImage, rgb_color{0, 0, 0, 0});
    fFont->DrawString(&fTextImage, text, 0, ascent, fColor);
    const float s = static_cast<float>(PF_GL_PixelScaling);
    // The text was drawn with its baseline at row ascent, so starting ascent rows higher brings
    // that row to y.
    DrawPixels(&fTextImage, x, y - ascent, s, -s);
}

void PF_Graphics_OpenGL_Fixed::DrawString(const char* text, const PF_Rect& r, PF_textAlignment h, PF_textAlignment v)
{
    PF_Graphics::DrawString(text, r, h, v);
}

// --- Blits ---

// OpenGL drops a whole image whose raster position lies outside the view, so
// an image or a line of text reaching past the left or top edge would vanish.
// Such a position is reached from the view's corner by a move in window
// pixels instead (the view maps one unit to PF_GL_PixelScaling pixels, y down).
void PF_Graphics_OpenGL_Fixed::PlaceRaster(int x, int y) const
{
    glRasterPos2i(x, y);
    GLboolean valid = GL_FALSE;
    glGetBooleanv(GL_CURRENT_RASTER_POSITION_VALID, &valid);
    if (valid)
        return;
    // The corner has to be a valid raster position itself, because glBitmap does nothing from an
    // invalid one.
    glRasterPos2i(0, 0);
    const float s = static_cast<float>(PF_GL_PixelScaling);
    // An empty bitmap draws nothing and only moves the raster position, with no check against the
    // view. For (-5, 10) at scaling 2 the move is (-10, -20); y is negated because window y runs
    // up.
    glBitmap(0, 0, 0.0f, 0.0f, static_cast<float>(x) * s, -static_cast<float>(y) * s, nullptr);
}

// The image's top-left corner at the raster position (x, y), rows going down.
// Rows are handed over with their own stride, so views of larger images are
// read correctly; images that are not plain 32-bit rows are not drawn.
void PF_Graphics_OpenGL_Fixed::DrawPixels(const PF_image* image, int x, int y, float zoomX, float zoomY) const
{
    // The stride must be a multiple of 4 because OpenGL is given the row length in pixels, not
    // bytes.
    if (!image || !image->fPixels || image->fDepth != 32 || image->fWidth < 1 || image->fHeight < 1 ||
        image->fRowBytes < image->fWidth * 4 || image->fRowBytes % 4 != 0)
        return;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // A view 100 pixels wide into an image 256 wide has 1024 bytes per row and passes 256 here, so
    // each row starts at the right place.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, image->fRowBytes / 4);
    glPixelZoom(zoomX, zoomY);
    PlaceRaster(x, y);
    glDrawPixels(image->fWidth, image->fHeight, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8, image->fPixels);
    // Zoom and row length are context state and would distort later pixel transfers, so both
    // return to OpenGL's defaults.
    glPixelZoom(1.0f, 1.0f);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

namespace {

// Opaque blits switch blending off for themselves and put it back as the view
// sets it.
class BlendingOff {
public:
    // The old state is read in the initialiser, before the body switches blending off.
    BlendingOff() : fWasOn(glIsEnabled(GL_BLEND) == GL_TRUE) { glDisable(GL_BLEND); }
    BlendingOff(const BlendingOff&) = delete;
    BlendingOff& operator=(const BlendingOff&) = delete;
    ~BlendingOff()
    {
        // If blending was off before, neither it nor the blend function is touched.
        if (!fWasOn)
            return;
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }

private:
    bool fWasOn;
};

}  // namespace

void PF_Graphics_OpenGL_Fixed::Blit(const PF_image* image, float x, float y)
{
    if (!fUseOpenGL) {
        PF_Graphics::Blit(image, x, y);
        return;
    }
    if (!image || !image->fPixels)
        return;
    int px = 0, py = 0;
    if (!ProjectRounded(x, y, 0.0f, &px, &py))
        return;
    // Lives to the end of the function, so blending is off during DrawPixels and returns after it.
    // It is made after the early returns, which thus leave the context alone.
    BlendingOff opaque;
    const float s = static_cast<float>(PF_GL_PixelScaling);
    // A zoom of s makes one image pixel cover one view point; the negative y zoom lays the rows
    // downwards.
    DrawPixels(image, px, py, s, -s);
}

void PF_Graphics_OpenGL_Fixed::BlitAlpha(const PF_image* image, float x, float y, bool updateAlpha)
{
    if (!fUseOpenGL) {
        PF_Graphics::BlitAlpha(image, x, y, updateAlpha);
        return;
    }
    int px = 0, py = 0;
    if (!image || !ProjectRounded(x, y, 0.0f, &px, &py))
        return;
    const float s = static_cast<float>(PF_GL_PixelScaling);
    // Blending stays as the view set it, so the image's alpha mixes it with what is already there.
    DrawPixels(image, px, py, s, -s);
}

// Anchor and size of a stretched blit: as given while the transform may
// rotate, from the mapped corners while it is axis-aligned.
void PF_Graphics_OpenGL_Fixed::StretchedPlacement(float x, float y, float w, float h, int* ax, int* ay, float* pw,
                                                  float* ph) const
{
    int left = 0, top = 0;
    // The result can be ignored: both callers have already projected this same point successfully.
    ProjectRounded(x, y, 0.0f, &left, &top);
    *ax = left;
    *ay = top;
    *pw = w;
    *ph = h;
    if (!fAxisAligned)
        return;
    int right = 0, bottom = 0;
    // Maps the last point covered, not the edge beyond it, hence the + 1 below. Under a plain
    // shift by 3, x 10 and w 5 map to 13 and 17, which gives a width of 5 again.
    ProjectRounded(x + w - 1.0f, y + h - 1.0f, 0.0f, &right, &bottom);
    *pw = static_cast<float>(right - left + 1);
    *ph = static_cast<float>(bottom - top + 1);
}

void PF_Graphics_OpenGL_Fixed::StretchBlit(const PF_image* image, float x, float y, float w, float h, bool smooth)
{
    if (!fUseOpenGL) {
        PF_Graphics::StretchBlit(image, x, y, w, h, smooth);
        return;
    }
    int px = 0, py = 0;
    // The image size must be at least 1 each way because the zoom factors below divide by it.
    if (!image || !image->fPixels || image->fWidth < 1 || image->fHeight < 1 || !ProjectRounded(x, y, 0.0f, &px, &py))
        return;
    float width = w, height = h;
    StretchedPlacement(x, y, w, h, &px, &py, &width, &height);
    BlendingOff opaque;
    const float s = static_cast<float>(PF_GL_PixelScaling);
    // The zoom is target pixels per image pixel: an image 50 wide stretched to 100 points at
    // scaling 2 gets a zoom of 4.
    DrawPixels(image, px, py, width * s / static_cast<float>(image->fWidth),
               -height * s / static_cast<float>(image->fHeight));
}

void PF_Graphics_OpenGL_Fixed::StretchBlitAlpha(const PF_image* image, float x, float y, float w, float h, bool smooth,
                                                bool updateAlpha)
{
    if (!fUseOpenGL) {
        PF_Graphics::StretchBlitAlpha(image, x, y, w, h, smooth, updateAlpha);
        return;
    }
    int px = 0, py = 0;
    if (!image || !image->fPixels || image->fWidth < 1 || image->fHeight < 1 || !ProjectRounded(x, y, 0.0f, &px, &py))
        return;
    float width = w, height = h;
    StretchedPlacement(x, y, w, h, &px, &py, &width, &height);
    const float s = static_cast<float>(PF_GL_PixelScaling);
    // Same zoom as in StretchBlit, but with blending left as it is.
    DrawPixels(image, px, py, width * s / static_cast<float>(image->fWidth),
               -height * s / static_cast<float>(image->fHeight));
}

// --- Polygons of the rasteriser's record ---

bool PF_Graphics_OpenGL_Fixed::DrawPoly(PF_poly* poly, bool normalised)
{
    if (!fUseOpenGL)
        return PF_Graphics::DrawPoly(poly, false);
    if (!poly)
        return false;
    const float width = static_cast<float>(fImage.fWidth), height = static_cast<float>(fImage.fHeight);
    // The vertices are converted in place, so after this the caller's record holds normalised ones
    // and must be passed as such if drawn again. Returning false at a vertex behind the viewer
    // leaves the earlier ones converted.
    if (!normalised) {
        // The clamp keeps the loop inside pts, as the count is not checked until after the
        // conversion.
        const int count = std::clamp(poly->count, 0, static_cast<int>(PF_poly::kMaxVertices));
        const float* m = fMatrices[fMatrixIndex].m;
        for (int i = 0; i < count; ++i) {
            PF_vertex& p = poly->pts[i];
            const float w = m[3] * p.x + m[7] * p.y + m[15];
            if (!(w > 0.0f))
                return false;
            const float X = m[0] * p.x + m[4] * p.y + m[12], Y = m[1] * p.x + m[5] * p.y + m[13];
            // Both axes are divided by half the height, so units are equal across and down. In a
            // 200 x 100 image, target point (150, 25) becomes (1, 0.5).
            p.x = (X / w - width * 0.5f) / (height * 0.5f);
            p.y = (height * 0.5f - Y / w) / (height * 0.5f);
        }
    }
    if (poly->count != 3 && poly->count != 4)
        return false;
    glBegin(poly->count == 3 ? GL_TRIANGLES : GL_QUADS);
    for (int i = 0; i < poly->count; ++i) {
        const PF_vertex& p = poly->pts[i];
        // The texture coordinate has to precede its vertex, since glVertex takes the values
        // current at that moment.
        if (poly->type >= 5)
            glTexCoord2f(p.u, p.v);
        // Undoes the mapping above when fCenter is half the image size: with (100, 50), the vertex
        // (1, 0.5) returns to (150, 25).
        glVertex2f(p.x * fCenter.y + fCenter.x, fCenter.y - p.y * fCenter.y);
    }
    glEnd();
    return true;
}
