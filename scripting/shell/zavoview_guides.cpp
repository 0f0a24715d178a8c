// The guides and indicators the canvas draws besides the layers: the grid in
// the current layer's plane, the 3D axes, safe zones, the mask outside the
// camera frame, the frame and its thirds, the camera in the outside view, and
// in view pixels the touch points, the frame-zero mark, the focus frame, the
// edges between viewports and the developer frame-rate readout.
#include "zavoview.h"

#include "pf_app.h"
#include "pf_colorops.h"
#include "pf_font.h"
#include "pf_glviewstate.h"
#include "pf_graphics_opengl_fixed.h"
#include "pf_imageops.h"
#include "pf_matrix.h"
#include "pf_message.h"
#include "pf_vector3.h"
#include "xgraphics.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavolayer.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

constexpr float kGridReach = 25.0f;  // document units each way from the layer's origin
constexpr int kMaxGridLines = 10000;
constexpr int kGridSpokes = 24;
// Twenty-four steps of this angle make a full turn. The spoke loop adds it up in floats, so
// kSpokeEnd sits about 0.001 short of the full turn: accumulated rounding can then not let a 25th
// spoke through on top of the first.
constexpr float kSpokeStep = 0.2617994f;
constexpr float kSpokeEnd = 6.2821856f;
// An isometric line runs 25 units each way from its middle at 30 degrees to the x axis, which
// gives these two half extents. kIsoCos and kIsoSin form the unit normal to such a line, so
// stepping along it by g keeps neighbouring lines exactly g apart.
constexpr float kIsoHalfWidth = 21.650635f;
constexpr float kIsoHalfHeight = 12.5f;
constexpr float kIsoCos = 0.50000006f;
constexpr float kIsoSin = 0.8660254f;
constexpr float kAxisLength = 0.5f;
constexpr float kQuarterTurn = 1.5707964f;
constexpr float kRotated = 1e-6f;
constexpr rgb_color kFrameColor{152, 152, 203, 255};
constexpr rgb_color kZeroMarkColor{220, 64, 64, 255};
constexpr rgb_color kReadoutColor{53, 104, 255, 255};
constexpr int kFingerRadius = 16;
constexpr int kShadowTile = 8;
constexpr int kShadowRadius = 4;
constexpr float kBehindEye = -10.0f;
constexpr int kAveragedPasses = 10;  // a rate is averaged once more passes than this are counted
constexpr int kReadoutCeiling = 60;

// Scales the colour channels and keeps alpha. The casts truncate, so 255 at 0.9 becomes 229. Keep
// f between 0 and 1, since a product beyond 255 does not fit the byte it is cast to.
rgb_color Shaded(rgb_color c, float f)
{
    return rgb_color{static_cast<uint8_t>(c.r * f), static_cast<uint8_t>(c.g * f), static_cast<uint8_t>(c.b * f), c.a};
}

// Lines a grid of spacing g draws in each style; spacings too small to draw
// (or not positive) count as too many.
long GridLineCount(float g, int style)
{
    // Written as a negated comparison so that a spacing that is not a number is rejected along
    // with zero and negative ones.
    if (!(g > 0.0f))
        return kMaxGridLines + 1L;
    // Follows the bounds of the loops in DrawGrid: g = 0.5 gives 2 * (50 + 1) = 102, the lines
    // from -25.5 up to but not including 25.5. The sum stays in double until it has been compared
    // with the limit, because a tiny g gives a value too large to convert to long.
    const double perDirection = 2.0 * (std::trunc(kGridReach / g) + 1.0);
    if (perDirection > kMaxGridLines)
        return kMaxGridLines + 1L;
    const long n = static_cast<long>(perDirection);
    // With 102 lines per direction, style 1 counts 51 circles and 24 spokes, style 2 counts three
    // sets (306) and the square grid two (204).
    switch (style) {
    case 1:
        return n / 2 + kGridSpokes;
    case 2:
        return 3 * n;
    default:
        return 2 * n;
    }
}

int Nearest(float v)
{
    return static_cast<int>(std::lround(v));
}

// A pixel coordinate held well inside the int range: a frame edge far off
// the view (a huge pan or zoom, an edge near the eye plane) still lies on its
// side of the view, and the mask's rectangles one pixel beyond it stay in range.
int FarPixel(float v)
{
    constexpr float kFar = 1.0e7f;
    // std::clamp passes a value that is not a number straight through, so callers must filter
    // those out first, as ProjectToPixels does.
    return Nearest(std::clamp(v, -kFar, kFar));
}

// A world point through the matrix to view pixels; kBehindEye behind the eye
// or where the matrix gives no number.
PF_Vector2 ProjectToPixels(const PF_Matrix& m, float x, float y, int scale)
{
    const float* q = m.m;
    // The point lies in the plane z = 0, so the matrix's third column plays no part. The test
    // below also turns away a w that is not a number.
    const float w = q[3] * x + q[7] * y + q[15];
    if (!(w > 0.0f))
        return PF_Vector2(kBehindEye, kBehindEye);
    const float px = (q[0] * x + q[4] * y + q[12]) / w, py = (q[1] * x + q[5] * y + q[13]) / w;
    if (std::isnan(px) || std::isnan(py))
        return PF_Vector2(kBehindEye, kBehindEye);
    // The division is between integers and drops the remainder towards zero: target pixel 301 at
    // scale 2 is view pixel 150. Values held to ten million are exact in a float, so the caller's
    // cast back to int loses nothing.
    return PF_Vector2(static_cast<float>(FarPixel(px) / scale), static_cast<float>(FarPixel(py) / scale));
}

// The outline of a rectangle of view pixels, one view pixel wide: through
// OpenGL as lines, in the image as whole rows and columns of target pixels.
void FrameRectLines(PF_Graphics_OpenGL_Fixed& g, int left, int top, int right, int bottom)
{
    if (g.OpenGLMode()) {
        g.DrawLine(left, top, right, top);
        g.DrawLine(right, top, right, bottom);
        g.DrawLine(right, bottom, left, bottom);
        g.DrawLine(left, bottom, left, top);
        return;
    }
    // Both ends of a run are included. With s = 2, left = 0 and right = 9, each row covers target
    // pixels 0 to 19, and the loop draws two rows or columns per side.
    const int s = std::max(1, g.ViewPixelScaling());
    for (int i = 0; i < s; ++i) {
        g._HLine(left * s, (right + 1) * s - 1, top * s + i);
        g._HLine(left * s, (right + 1) * s - 1, bottom * s + i);
        g._VLine(top * s, (bottom + 1) * s - 1, left * s + i);
        g._VLine(top * s, (bottom + 1) * s - 1, right * s + i);
    }
}

// --- The soft inner shadow of a focused viewport ---

void FlipRows(PF_BaseImage& tile)
{
    // Swaps row pairs from the outside in; with an odd height the middle row stays where it is.
    // Only the pixel bytes move, not any padding at the end of a row.
    for (int y = 0; y < tile.fHeight / 2; ++y)
        std::swap_ranges(tile.fPixels + y * tile.fRowBytes, tile.fPixels + y * tile.fRowBytes + 4 * tile.fWidth,
                         tile.fPixels + (tile.fHeight - 1 - y) * tile.fRowBytes);
}

// Reverses whole 32-bit pixels, so the channels inside each pixel keep their order. The tile must
// be 32 bits deep, as ShadowTile makes it.
void FlipColumns(PF_BaseImage& tile)
{
    for (int y = 0; y < tile.fHeight; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(tile.fPixels + y * tile.fRowBytes);
        std::reverse(row, row + tile.fWidth);
    }
}

// An 8 x 8 tile of shadow with the given part left clear, blurred.
bool ShadowTile(PF_BaseImage& tile, PF_Rect clear)
{
    if (tile.Initialize(kShadowTile, kShadowTile, 32) != PF_BaseImage::kOK)
        return false;
    PF_ImageOps::Clear(&tile, rgb_color{0, 0, 0, 64});
    // The rectangle includes its right and bottom edges and is cut to the tile, so (4, 4, 8, 8)
    // clears rows and columns 4 to 7. The blur must come after this, as it is what spreads the
    // shadow softly into the cleared part.
    for (int y = std::max(0, clear.top); y <= std::min(kShadowTile - 1, clear.bottom); ++y)
        for (int x = std::max(0, clear.left); x <= std::min(kShadowTile - 1, clear.right); ++x)
            std::fill_n(tile.fPixels + y * tile.fRowBytes + 4 * x, 4, uint8_t{0});
    PF_ImageOps::AlphaBlur(&tile, kShadowRadius);
    return true;
}

// Edge tiles along a run from `from` while at most `last` - 8, then the piece
// that is left.
void BlitRun(PF_Graphics& g, const PF_BaseImage& tile, bool horizontal, int from, int last, int fixed)
{
    // With from = 8 and last = 92, whole tiles go at 8, 16 and so on up to 80, and the piece
    // covers 88 to 92, five pixels. The piece is between one and eight pixels long; only a run
    // that starts beyond its end draws nothing at all.
    int at = from;
    for (; at <= last - kShadowTile; at += kShadowTile)
        g.BlitAlpha(&tile, static_cast<float>(horizontal ? at : fixed), static_cast<float>(horizontal ? fixed : at),
                    false);
    if (at > last)
        return;
    // The extent is shortened on a copy, because the caller goes on to flip the full tile and use
    // it for the opposite side.
    PF_image piece = tile;
    (horizontal ? piece.fWidth : piece.fHeight) = last - at + 1;
    g.BlitAlpha(&piece, static_cast<float>(horizontal ? at : fixed), static_cast<float>(horizontal ? fixed : at),
                false);
}

}  // namespace

// --- In the layer's plane and in document coordinates ---

// A pen of `width` view pixels: the OpenGL backend widens its lines by the
// pixel scaling itself; the image backend takes target pixels.
void ZavoView::SetPen(PF_Graphics_OpenGL_Fixed& g, int width)
{
    g.SetPenWidth(g.OpenGLMode() ? width : width * std::max(1, g.ViewPixelScaling()));
}

// The GL_LINE_SMOOTH switch belongs to the OpenGL context and stays as set until changed, so each
// guide that turns smoothing on has to turn it off again before later drawing.
void ZavoView::SetSmoothLines(bool on)
{
    fGraphics->SetSmoothing(on);
    if (fGraphics->OpenGLMode()) {
        if (on)
            glEnable(GL_LINE_SMOOTH);
        else
            glDisable(GL_LINE_SMOOTH);
    }
}

void ZavoView::DrawGrid()
{
    // Cleared ahead of the early returns, so the count reads zero whenever no grid is drawn.
    fGridLinesDrawn = 0;
    ZavoLayer* layer = fDoc->SelLayer();
    if (!ZavoGlobals::GridOn || !layer || (sPlaying && sPlaying(*this)))
        return;
    // The frame runs from -1 to 1 vertically, so half the document's height in pixels equals one
    // unit. With a height of 720, a GridSize of 36 gives a spacing of 0.1. A height below 2 gives
    // 0, which GridLineCount refuses.
    const int half = fDoc->Height() / 2;
    const float g = half > 0 ? static_cast<float>(ZavoGlobals::GridSize) / static_cast<float>(half) : 0.0f;
    const int style = ZavoGlobals::GridStyle;
    // A spacing of nothing, or so fine that the lines would never end, draws no grid.
    if (GridLineCount(g, style) > kMaxGridLines)
        return;
    PF_Matrix m;
    layer->GetFullTransform(fDoc->CurrentFrame(), &m, fDoc);
    XGraphics& gr = *fGraphics;
    gr.Push();
    gr.ApplyMatrix(m);
    // Remembered because the grid is drawn without smoothing and the earlier setting is put back
    // at the end.
    const bool smoothing = gr.fSmoothing;
    gr.SetColor(Shaded(ZavoGlobals::BackCol, 0.9f));
    SetPen(gr, 1);
    SetSmoothLines(false);
    // Both bounds are whole multiples of g, one step past the reach, so that the lines stay
    // aligned with the layer's origin. For g = 0.3 they are -25.2 and 25.2. GridLineCount relies
    // on these same formulas, so change them together.
    const float lo = (std::trunc(-kGridReach / g) - 1.0f) * g, hi = (std::trunc(kGridReach / g) + 1.0f) * g;
    auto line = [&](float x1, float y1, float x2, float y2) {
        gr.DrawLine(x1, y1, x2, y2);
        ++fGridLinesDrawn;
    };
    if (style == 1) {
        // Starts at one spacing, since a circle of radius zero shows nothing.
        for (float r = g; r < hi; r += g) {
            gr.FrameCircle(PF_Vector2(0.0f, 0.0f), r);
            ++fGridLinesDrawn;
        }
        for (float t = 0.0f; t < kSpokeEnd; t += kSpokeStep)
            line(0.0f, 0.0f, hi * std::cos(t), hi * std::sin(t));
    } else {
        for (float x = lo; x < hi; x += g)
            line(x, -kGridReach, x, kGridReach);
        if (style == 2) {
            // Each step draws one line rising to the right and one falling, both shifted by t
            // along their own normals. Together with the vertical lines drawn above they form the
            // triangular grid.
            for (float t = lo; t < hi; t += g) {
                const float px = -kIsoCos * t, py = kIsoSin * t;
                line(px - kIsoHalfWidth, py - kIsoHalfHeight, px + kIsoHalfWidth, py + kIsoHalfHeight);
                const float qx = -kIsoCos * t, qy = -kIsoSin * t;
                line(qx - kIsoHalfWidth, qy + kIsoHalfHeight, qx + kIsoHalfWidth, qy - kIsoHalfHeight);
            }
        } else {
            for (float y = lo; y < hi; y += g)
                line(-kGridReach, y, kGridReach, y);
        }
    }
    SetSmoothLines(smoothing);
    gr.Pop();
}

void ZavoView::Draw3DAxes()
{
    if (!ZavoGlobals::Show3DAxes)
        return;
    XGraphics& gr = *fGraphics;
    PF_Matrix m;
    if (InOutsideView())
        fDoc->GetOutsideViewMatrix(&m);
    else
        fDoc->GetCameraMatrix(fDoc->CurrentFrame(), &m);
    gr.Push();
    gr.ApplyMatrix(m);
    SetPen(gr, 2);
    SetSmoothLines(true);
    gr.SetColor(PF_ColorOps::Red);
    gr.DrawLine(0.0f, 0.0f, kAxisLength, 0.0f);
    gr.SetColor(PF_ColorOps::Green);
    gr.DrawLine(0.0f, 0.0f, 0.0f, kAxisLength);
    // DrawLine takes only x and y, so the third axis is made by turning the plane a quarter and
    // drawing the x segment again. The turn adds to the matrix already applied, which is why this
    // axis comes last; the Pop removes both.
    PF_Matrix turn;
    turn.Rotate(1, kQuarterTurn);
    gr.ApplyMatrix(turn);
    gr.SetColor(PF_ColorOps::Blue);
    gr.DrawLine(0.0f, 0.0f, kAxisLength, 0.0f);
    SetPen(gr, 1);
    SetSmoothLines(false);
    gr.Pop();
}

void ZavoView::DrawNormalViewGuides()
{
    XGraphics& gr = *fGraphics;
    const float a = fDoc->AspectRatio();
    // Unrotated guide lines run along pixel rows and columns and need no smoothing; at an angle
    // they would show steps.
    const bool rotated = std::fabs(gr.ViewRotation()) > kRotated;
    if (ZavoGlobals::NTSCSafe) {
        gr.SetColor(ZavoGlobals::InacCol);
        SetPen(gr, 1);
        SetSmoothLines(rotated);
        // The two safe zones are the frame scaled to 90 and 80 percent about its centre.
        for (const float f : {0.9f, 0.8f}) {
            gr.DrawLine(-f * a, f, f * a, f);
            gr.DrawLine(-f * a, -f, f * a, -f);
            gr.DrawLine(-f * a, f, -f * a, -f);
            gr.DrawLine(f * a, f, f * a, -f);
        }
        SetSmoothLines(false);
    }
    // The mask is built from upright rectangles, which cannot follow the edges of a turned frame,
    // so it is left out while the view is rotated.
    if (ZavoGlobals::HideOffscreen && !rotated)
        DrawOffscreenMask(a);
    gr.SetColor(kFrameColor);
    SetPen(gr, 3);
    SetSmoothLines(rotated);
    gr.DrawLine(-a, 1.0f, a, 1.0f);
    gr.DrawLine(-a, -1.0f, a, -1.0f);
    gr.DrawLine(-a, 1.0f, -a, -1.0f);
    gr.DrawLine(a, 1.0f, a, -1.0f);
    SetPen(gr, 1);
    if (ZavoGlobals::ShowRuleOfThirds) {
        // The vertical lines fall at -0.3334 and 0.3334 times the half width a, matching the
        // heights used for the horizontal ones.
        gr.DrawLine(0.6666f * a - a, 1.0f, 0.6666f * a - a, -1.0f);
        gr.DrawLine(a - 0.6666f * a, 1.0f, a - 0.6666f * a, -1.0f);
        gr.DrawLine(-a, 0.3334f, a, 0.3334f);
        gr.DrawLine(-a, -0.3334f, a, -0.3334f);
    }
    SetSmoothLines(false);
}

// Everything outside the camera frame, in the mask colour.
void ZavoView::DrawOffscreenMask(float a)
{
    // Relies on the frame's transform still being the current one in fGraphics, although the mask
    // itself is painted through fOverlay in view pixels.
    const PF_Matrix m = fGraphics->CurrentTransform();
    const int scale = fGraphics->OpenGLMode() ? 1 : std::max(1, fGraphics->ViewPixelScaling());
    // One point per edge is enough because the caller has ruled out rotation. An edge behind the
    // eye comes back as -10, which counts as left of or above the view.
    const int xL = static_cast<int>(ProjectToPixels(m, -a, 0.0f, scale).x);
    const int xR = static_cast<int>(ProjectToPixels(m, a, 0.0f, scale).x);
    const int yT = static_cast<int>(ProjectToPixels(m, 0.0f, 1.0f, scale).y);
    const int yB = static_cast<int>(ProjectToPixels(m, 0.0f, -1.0f, scale).y);
    const int w = Width(), h = Height();
    PF_Graphics_OpenGL_Fixed& o = *fOverlay;
    o.SetColor(ZavoGlobals::OutputMaskCol);
    // The side strips take the full height and the top and bottom strips only the columns between
    // them. In a view 100 wide with xL = 10 and xR = 89, those are columns 11 to 88. No pixel is
    // painted twice, which would show with a translucent mask colour.
    o.FillRect(PF_Rect(0, 0, xL, h - 1));
    o.FillRect(PF_Rect(xR, 0, w - 1, h - 1));
    o.FillRect(PF_Rect(xL + 1, 0, xR - 1, yT));
    o.FillRect(PF_Rect(xL + 1, yB, xR - 1, h - 1));
}

void ZavoView::DrawOutsideCamera()
{
    XGraphics& gr = *fGraphics;
    // The orbit values are kept per viewport, so fCurViewport must already name the viewport being
    // drawn.
    const auto slot = static_cast<size_t>(fDoc->fCurViewport);
    PF_Matrix projection;
    float* p = projection.m;
    std::fill(p, p + 16, 0.0f);
    // Equal entries here scale x and y alike. The -1 in p[11] makes w the negated depth, so points
    // ahead of the eye, at negative z, get a positive w.
    p[0] = p[5] = 1.7320509f;
    p[10] = 1.0408163f;
    p[11] = -1.0f;
    p[14] = 0.20408162f;
    const float a1 = fDoc->fOutsideViewPitch[slot], a2 = fDoc->fOutsideViewYaw[slot];
    const float d = fDoc->fOutsideViewRadius[slot];
    const PF_Vector3 target = fDoc->fOutsideViewTarget[slot];
    // Places the eye on a sphere of radius d around the target. With both angles zero it sits d
    // along +z; with d = 2 and a pitch of 30 degrees it drops 1 in y and stands about 1.73 away in
    // z.
    const PF_Vector3 eye(target.x + d * std::sin(a2) * std::cos(a1), target.y - d * std::sin(a1),
                         target.z + d * std::cos(a2) * std::cos(a1));
    projection.Lookat(eye, target);
    gr.Push();
    gr.ApplyMatrix(projection);
    const int frame = fDoc->CurrentFrame();
    PF_Matrix placement;
    const PF_Vector3 at = fDoc->fCameraTrack.GetValue(frame);
    const PF_Vector2 panTilt = fDoc->fCameraPanTilt.GetValue(frame);
    placement.Translate(at.x, at.y, at.z);
    // The symbol below points along its own +x, so a quarter turn is added to the pan to swing
    // that axis out of the picture plane and into depth. The translation comes first so that the
    // symbol turns about the camera's position and not about the document's origin.
    placement.Rotate(1, panTilt.y + kQuarterTurn);
    placement.Rotate(2, panTilt.x);
    gr.Push();
    gr.ApplyMatrix(placement);
    gr.SetColor(kFrameColor);
    SetPen(gr, 3);
    SetSmoothLines(true);
    gr.DrawLine(-0.1f, 0.0f, 0.1f, 0.1f);
    gr.DrawLine(-0.1f, 0.0f, 0.1f, -0.1f);
    gr.DrawLine(0.08f, 0.08f, 0.08f, -0.08f);
    gr.DrawLine(-0.1f, 0.0f, 0.3f, 0.0f);
    gr.DrawLine(0.3f, 0.0f, 0.25f, 0.05f);
    gr.DrawLine(0.3f, 0.0f, 0.25f, -0.05f);
    if (fDoc->fDepthOfField) {
        // The focus range is centred on the focus distance and measured along the symbol's x axis.
        // Distance 2 and range 0.5 give a box from 1.75 to 2.25 with a shorter mark at 2.
        const float f = fDoc->fFocusDistance, h = fDoc->fFocusRange / 2.0f;
        gr.DrawLine(f - h, 0.5f, f - h, -0.5f);
        gr.DrawLine(f + h, 0.5f, f + h, -0.5f);
        gr.DrawLine(f, 0.25f, f, -0.25f);
        gr.DrawLine(f - h, 0.5f, f + h, 0.5f);
        gr.DrawLine(f - h, -0.5f, f + h, -0.5f);
    }
    SetPen(gr, 1);
    SetSmoothLines(false);
    // The first Pop drops the camera's placement, the second the outside projection.
    gr.Pop();
    gr.Pop();
}

// --- In view pixels ---

void ZavoView::DrawPixelOverlays()
{
    // The pointer is borrowed from fTouchState, which HandleDeviceNotice replaces with each
    // multitouch notice it accepts and then points this at the new one.
    if (fOverlayTouchState)
        DrawTouchPoints();
    PF_Graphics_OpenGL_Fixed& o = *fOverlay;
    const int w = Width(), h = Height();
    o.SetSmoothing(false);
    SetPen(o, 1);
    if (ZavoGlobals::MarkZero && fDoc->CurrentFrame() == 0) {
        o.SetColor(kZeroMarkColor);
        // Two nested outlines of one pixel make a border two pixels wide.
        FrameRectLines(o, 0, 0, w - 1, h - 1);
        FrameRectLines(o, 1, 1, w - 2, h - 2);
    }
    // OnMouseDown and OnMouseUp clear fZoomBoxShown, so the box does not outlast its drag.
    if (fZoomBoxShown && NativeView())
        o.SelectionRect(PF_Rect(fDragStartPt.x, fDragStartPt.y, fDragLastPt.x, fDragLastPt.y), false);
    if (HasFocus() && fShowFocusFrame)
        DrawFocusFrame();
    if (fHighlightEdges)
        DrawEdgeHighlights();
    if (fFrameRateActive && PF_App::gBoldLargeFont) {
        o.fFont = PF_App::gBoldLargeFont;
        o.SetColor(kReadoutColor);
        o.DrawString(fFrameRateText.Buffer(), PF_Rect(8, 8, w - 8, h - 8), TEXT_LEFT, TEXT_TOP);
        // The font belongs to PF_App; the overlay lets go of it once the text is drawn.
        o.fFont = nullptr;
    }
}

void ZavoView::DrawTouchPoints()
{
    const PF_Message& touch = *fOverlayTouchState;
    const int touching = touch.GetInt("FingersTouching"), count = touch.GetInt("FingerCount");
    if (touching <= 0 || count <= 0)
        return;
    PF_Graphics_OpenGL_Fixed& o = *fOverlay;
    rgb_color color = ZavoGlobals::SelCol;
    color.a = 128;
    o.SetColor(color);
    o.SetSmoothing(true);
    o.SetBezierTolerance(2.0f);
    // A key that is missing leaves the value of the finger before.
    int x = 0, y = 0, state = 0;
    PF_String point;
    // Only the fingers the notice carries keys for, and only those whose
    // marks reach the view: a point at the end of the int range would wrap.
    const int fingers = std::min(count, touch.CountKeys());
    for (int i = 0; i < fingers; ++i) {
        const std::string index = std::to_string(i);
        touch.Get(("TouchState_" + index).c_str(), &state);
        // State 3 marks a finger that has lifted. It is skipped before its position is read, so x
        // and y still hold the last finger that was read.
        if (state == 3)
            continue;
        if (touch.Get(("Mouse_" + index).c_str(), &point))
            std::sscanf(point.Buffer(), "%d %d", &x, &y);
        // Lets through marks that only partly reach the view: in a view 800 wide, x = 816 is still
        // drawn and 817 is not.
        if (x < -kFingerRadius || y < -kFingerRadius || x > Width() + kFingerRadius || y > Height() + kFingerRadius)
            continue;
        o.FillOval(PF_Rect(x - kFingerRadius, y - kFingerRadius, x + kFingerRadius, y + kFingerRadius));
    }
    o.SetSmoothing(false);
}

void ZavoView::DrawFocusFrame()
{
    PF_Graphics_OpenGL_Fixed& o = *fOverlay;
    const int right = Width() - 1, bottom = Height() - 1;
    // Without 32-bit pixels the blended shadow is replaced by a solid frame two pixels wide in a
    // darker background colour.
    if (o.fImage.fDepth < 32) {
        o.SetColor(Shaded(ZavoGlobals::BackCol, 0.7f));
        FrameRectLines(o, 0, 0, right, bottom);
        FrameRectLines(o, 1, 1, right - 1, bottom - 1);
        return;
    }
    PF_BaseImage corner, edge;
    // The cleared quarter leaves an L of shadow along the top and left, which suits the top left
    // corner. Each flip works on the result of the one before, so the corners must be visited in
    // this order: bottom left, bottom right, top right.
    if (!ShadowTile(corner, PF_Rect(4, 4, 8, 8)))
        return;
    o.BlitAlpha(&corner, 0.0f, 0.0f, false);
    FlipRows(corner);
    o.BlitAlpha(&corner, 0.0f, static_cast<float>(bottom - 7), false);
    FlipColumns(corner);
    o.BlitAlpha(&corner, static_cast<float>(right - 7), static_cast<float>(bottom - 7), false);
    FlipRows(corner);
    o.BlitAlpha(&corner, static_cast<float>(right - 7), 0.0f, false);
    if (!ShadowTile(edge, PF_Rect(0, 4, 7, 7)))
        return;
    // The runs fill the gap between the corner tiles, which occupy pixels 0 to 7 and right - 7 to
    // right.
    BlitRun(o, edge, true, 8, right - 8, 0);
    FlipRows(edge);
    BlitRun(o, edge, true, 8, right - 8, bottom - 7);
    // The flips only mirror and cannot turn a top edge into a left one, so the tile is made afresh
    // with its right half clear.
    if (!ShadowTile(edge, PF_Rect(4, 0, 7, 7)))
        return;
    BlitRun(o, edge, false, 8, bottom - 8, 0);
    FlipColumns(edge);
    BlitRun(o, edge, false, 8, bottom - 8, right - 7);
}

void ZavoView::DrawEdgeHighlights()
{
    PF_Graphics_OpenGL_Fixed& o = *fOverlay;
    const int w = Width(), h = Height();
    o.SetColor(PF_ColorOps::HighlightColor);
    SetPen(o, 2);
    // The value is a set of bits: 1 top, 2 bottom, 4 left, 8 right. A value of 5 marks the top and
    // the left edge.
    if (fHighlightEdges & 1)
        o.DrawLine(1, 1, w - 1, 1);
    if (fHighlightEdges & 2)
        o.DrawLine(1, h - 1, w - 1, h - 1);
    if (fHighlightEdges & 4)
        o.DrawLine(1, 1, 1, h - 1);
    if (fHighlightEdges & 8)
        o.DrawLine(w - 1, 1, w - 1, h - 1);
    SetPen(o, 1);
}

// --- Frame-rate readout ---

void ZavoView::RestartFrameRate()
{
    // This text stays up until EndFrameRate has enough passes for a first rate.
    fFrameRateText = "Computing FPS...";
    fFrameRate = FrameRateStats{};
    fFrameRate.perSecond = false;
    fFrameRateWatch.Start();
}

void ZavoView::BeginFrameRate()
{
    // EndFrameRate subtracts this time, so the two calls must bracket each drawing pass and share
    // the watch that RestartFrameRate started.
    fFrameRate.frameStart = static_cast<float>(fFrameRateWatch.ElapsedTime());
}

void ZavoView::EndFrameRate()
{
    FrameRateStats& s = fFrameRate;
    const float t = static_cast<float>(fFrameRateWatch.ElapsedTime());
    ++s.frameCount;
    const float d = t - s.frameStart;
    // A pass too short to time counts as rate 0, which avoids dividing by zero. A pass of 0.02
    // seconds gives 50.
    s.frameRate = d > 1e-6f ? Nearest(1.0f / d) : 0;
    char text[64];
    if (s.perSecond) {
        // In this mode the rate is passes over real time, pauses between them included: 45 passes
        // in 1.5 seconds give 30. The divisor is always above one second here.
        if (t <= s.windowStart + 1.0f)
            return;
        s.rate = Nearest(static_cast<float>(s.frameCount) / (t - s.windowStart));
        s.minimum = std::min(s.minimum, s.rate);
        s.maximum = std::max(s.maximum, s.rate);
        std::snprintf(text, sizeof text, "%d FPS (%d-%d)", s.rate, s.minimum, s.maximum);
        fFrameRateText = text;
        s.windowStart = t;
        s.frameCount = 0;
        return;
    }
    // This mode averages the rates of single passes, so time between passes does not count. Passes
    // of 20 and 10 milliseconds give 50 and 100, an average of 75, not the 67 that two passes in
    // 30 milliseconds would give.
    s.accumulator += static_cast<float>(s.frameRate);
    if (s.frameCount <= kAveragedPasses)
        return;
    s.rate = Nearest(s.accumulator / static_cast<float>(s.frameCount));
    s.minimum = std::min(s.minimum, s.rate);
    // Above the ceiling only the fixed text is shown and the maximum is held at 60. The minimum
    // may take a higher rate for a while, but it is printed only after a rate of 60 or less has
    // lowered it.
    if (s.rate <= kReadoutCeiling) {
        s.maximum = std::max(s.maximum, s.rate);
        std::snprintf(text, sizeof text, "%d FPS (%d-%d)", s.rate, s.minimum, s.maximum);
        fFrameRateText = text;
    } else {
        s.maximum = std::max(s.maximum, kReadoutCeiling);
        fFrameRateText = ">60 FPS";
    }
    // Only the running average starts over; the minimum and maximum last until RestartFrameRate.
    s.accumulator = 0.0f;
    s.frameCount = 0;
}
