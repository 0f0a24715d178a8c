#pragma once
#include "pf_baseimage.h"    // the text scratch image is held by value
#include "pf_glviewstate.h"  // PF_GL_PixelScaling, read by the operations
#include "pf_graphics.h"

#include <cstdint>
#include <memory>

// GLU's tessellator object; only pointed to here.
struct GLUtesselator;

// The drawing interface's second backend. Every operation looks at fUseOpenGL:
// off, it draws into the target image exactly as PF_Graphics does; on, it draws
// with immediate-mode calls of the fixed-function pipeline into the OpenGL
// context that is current, which the OpenGL view has prepared (orthographic
// projection in view points with y down, identity model-view, source-alpha
// blending, stencil test off). It never loads an OpenGL matrix: world points go
// through the current matrix of PF_Graphics and OpenGL gets view points.
//
// In OpenGL mode the mask levels share one stencil bit, the hatch draw mode is
// a 4 x 4 polygon stipple, and shapes are one GL_POLYGON, or go through GLU's
// tessellator (odd winding) after EnableOpenGLTesselation(true), each closed
// loop of the outline as a contour of its own. While curves are recorded, a
// shape's straight edges wait until EndShape, which joins edges and curves in
// outline order. Colour, line width, line smoothing,
// colour mask and stencil state stay in the OpenGL context between operations.
//
// Pixel data goes to OpenGL as GL_BGRA / GL_UNSIGNED_INT_8_8_8_8, the bytes a,
// r, g, b of the system's 32-bit pixels: only 32-bit images are drawn in
// OpenGL mode, each row read at the image's own row stride.
//
// Threads: every OpenGL call is made on the thread whose context is current.
// One tessellation runs at a time in the process.
class PF_Graphics_OpenGL_Fixed : public PF_Graphics {
public:
    static constexpr int kTessVertexSlots = 16384;
    static constexpr int kStippleBytes = 128;

    PF_Graphics_OpenGL_Fixed();
    ~PF_Graphics_OpenGL_Fixed() override;

    bool OpenGLMode() const { return fUseOpenGL; }
    // OpenGL mode only: shapes go through the tessellator (for outlines that may
    // be concave or cross themselves) or are drawn as one convex GL_POLYGON.
    void EnableOpenGLTesselation(bool on);
    // OpenGL mode only: turns on the hatch stipple (a checkerboard of 4 x 4
    // window-pixel cells).
    void EnableGPUStipple();

    void SetColor(const rgb_color& color) override;
    void SetColor(int r, int g, int b, int a) override;
    void SetPenWidth(int width) override;  // OpenGL line width: width x PF_GL_PixelScaling
    void SetSmoothing(bool on) override;
    void SetDrawMode(unsigned int mode) override;
    void BeginDraw() override;
    void PushMask(bool fill) override;
    void PopMask() override;
    void ClearMask() override;
    void Clear(const rgb_color& color) override;  // OpenGL: colour (alpha 0) and depth buffers
    void Clear(int r, int g, int b, int a) override;
    void BeginShape() override;
    bool EndShape() override;
    void SelectionRect(PF_Rect rect, bool fill) override;
    void DarkenRect(PF_Rect rect) override;
    void DrawBezierThick(PF_Vector2* p, float startWidth, float endWidth, float rangeStart, float rangeEnd) override;
    void DrawString(const char* text, PF_textAlignment h, PF_textAlignment v) override;
    void DrawString(const char* text, const PF_Rect& r, PF_textAlignment h, PF_textAlignment v) override;
    void Blit(const PF_image* image, float x, float y) override;
    void StretchBlit(const PF_image* image, float x, float y, float w, float h, bool smooth) override;
    void BlitAlpha(const PF_image* image, float x, float y, bool updateAlpha) override;
    void StretchBlitAlpha(const PF_image* image, float x, float y, float w, float h, bool smooth,
                          bool updateAlpha) override;
    void DrawMarker(float x, float y) override;  // OpenGL: a solid 4 x 4 square
    void DrawMarker(float x, float y, float z) override;
    void DrawFatMarker(float x, float y, float size) override;
    void DrawFatMarker(float x, float y, float z, float size) override;
    // Image mode maps the vertices through the current transform whatever
    // `normalised` says. OpenGL mode draws 3 or 4 vertices as one triangle or
    // quad in the caller's colour and bound texture; false for other counts and
    // for vertices behind the viewer.
    bool DrawPoly(PF_poly* poly, bool normalised) override;
    void _LineTo(int x, int y) override;
    void _DrawAALine(float x1, float y1, float x2, float y2) override;
    void _HLine(int x1, int x2, int y) override;
    void _VLine(int y1, int y2, int x) override;
    void _AddLine(PF_Vector2* p, float t0, float t1) override;
    void _DrawBezier(PF_Vector2* p) override;
    void _DrawBezierThick(PF_Vector2* p, float startWidth, float endWidth, float rangeStart,
                          float rangeEnd) override;

    bool fUseOpenGL = false;    // set and cleared by the owner around each drawing pass
    bool fTessellate = false;
    PF_BaseImage fTextImage;    // 32-bit scratch line of text; only grows
    GLUtesselator* fTessellator = nullptr;  // owned; made on first use
    int32_t fTessVertexIndex = 0;           // next free slot, counted in doubles (steps of 3)
    // kTessVertexSlots slots of x, y, z (z 0) handed to GLU as coordinates and
    // vertex data; made with the tessellator and never moved while it lives.
    std::unique_ptr<double[]> fTessVertices;
    std::unique_ptr<uint8_t[]> fStipplePattern;  // kStippleBytes, made on first use

protected:
    bool Tessellating() const { return fTessellate && fTessellator; }
    // One outline vertex (target coordinates) into the open GL_POLYGON or
    // tessellator contour.
    void EmitVertex(PF_Vector2 p);

private:
    // The shape being built: its straight edges until EndShape puts them in
    // outline order with the recorded curves, and the vertices GLU still
    // refers to.
    struct PendingShape;
    std::unique_ptr<PendingShape> fShape;

    bool ProjectRounded(float x, float y, float z, int* px, int* py) const;
    void Quad(int left, int top, int right, int bottom) const;
    void PlaceRaster(int x, int y) const;
    void DrawPixels(const PF_image* image, int x, int y, float zoomX, float zoomY) const;
    void StretchedPlacement(float x, float y, float w, float h, int* ax, int* ay, float* pw, float* ph) const;
    void ChainRecordedSegments();
    bool EmitInOutlineOrder();
    void NextContour();
    void BeginStipple();
    void FillPairDisc(PF_Vector2 left, PF_Vector2 right);
};
