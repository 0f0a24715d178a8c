// Imports the input as an SVG document into a bare mesh, then reads back every
// drawn segment so that broken geometry shows under the sanitizers.
#include "m_curve.h"
#include "m_mesh.h"
#include "pf_memstream.h"
#include "textobj.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    M_Mesh mesh;
    PF_MemStream stream;
    stream.OpenRead(data, static_cast<int>(size));
    TextObj builder(&mesh, 0, 1.0f);
    (void)builder.ImportSVG(stream, 480, {});
    for (int c = 0; c < mesh.CountCurves(); ++c)
        for (int s = 0; s < mesh.Curve(c)->CountSegments(); ++s) {
            PF_Vector2 controls[4];
            mesh.Curve(c)->GetControlPoints(s, controls, true, true);
        }
    return 0;
}
