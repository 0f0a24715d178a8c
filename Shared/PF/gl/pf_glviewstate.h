#pragma once
#include <cstdint>

// The drawing state an OpenGL view sets before its document draws, which the
// OpenGL drawing backend relies on. The windows layer's view calls these when it
// makes its context current and when it redraws; headless tests call them on
// their own context.

// Device pixels per view point of the OpenGL view whose context was made
// current last (at least 1); written by the view, read for line widths and
// pixel zoom.
extern int32_t PF_GL_PixelScaling;

// The pixel scaling of a window's backing scale factor: rounded half away from
// zero, 1 when that is not above 0 (or the window reports none: pass 0).
int32_t PF_GL_PixelScalingForBackingScale(double backingScale);

// With the view's context current: PF_GL_PixelScaling from the backing scale and
// the viewport over the view's frame, (0, 0, width x s, height x s); width and
// height in view points.
void PF_GL_SetViewport(int widthPoints, int heightPoints, double backingScale);

// The state of a redraw: multisampling or line smoothing as the view chooses,
// stencil test off, source-alpha blending, an orthographic projection of one
// unit per view point with the origin top left and y down, and an identity
// model-view matrix.
void PF_GL_PrepareViewDrawing(int widthPoints, int heightPoints, bool multisample);
