/*
 * Keeps the global pixel scaling and sets the viewport and fixed-function state for drawing. Only
 * PF_GL_SetViewport updates them from the backing scale; PF_GL_PrepareViewDrawing leaves both
 * alone.
 */
#include "pf_glviewstate.h"

#include "pf_saturate_p.h"

#include <GL/gl.h>

int32_t PF_GL_PixelScaling = 1;

int32_t PF_GL_PixelScalingForBackingScale(double backingScale)
{
    // 1.5 gives 2; 0.4 rounds to 0 and so becomes 1.
    const int32_t scaling = pf_saturate::RoundHalfAway(backingScale);
    return scaling > 0 ? scaling : 1;
}

void PF_GL_SetViewport(int widthPoints, int heightPoints, double backingScale)
{
    PF_GL_PixelScaling = PF_GL_PixelScalingForBackingScale(backingScale);
    glViewport(0, 0, widthPoints * PF_GL_PixelScaling, heightPoints * PF_GL_PixelScaling);
}

void PF_GL_PrepareViewDrawing(int widthPoints, int heightPoints, bool multisample)
{
    if (multisample) {
        glEnable(GL_MULTISAMPLE);
        glDisable(GL_LINE_SMOOTH);
    } else {
        glEnable(GL_LINE_SMOOTH);
        glDisable(GL_MULTISAMPLE);
    }
    glDisable(GL_STENCIL_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Passing the height as bottom and 0 as top makes y run down.
    glOrtho(0.0, widthPoints, heightPoints, 0.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}
