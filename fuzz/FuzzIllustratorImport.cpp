// Imports the input as Illustrator-era PostScript into a bare mesh, with and
// without the point limit, then reads back every drawn segment.
#include "m_curve.h"
#include "m_mesh.h"
#include "pf_alert.h"
#include "pf_memstream.h"
#include "textobj.h"

#include <cstdint>

namespace {

int Quiet(PF_AlertInfo&) { return 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    PF_SetAlertHook(Quiet);
    for (const bool noLimit : {false, true}) {
        M_Mesh mesh;
        PF_MemStream stream;
        stream.OpenRead(data, static_cast<int>(size));
        TextObj builder(&mesh, 0, 1.0f);
        builder.ImportIllustrator(stream, 480, {}, noLimit);
        for (int c = 0; c < mesh.CountCurves(); ++c)
            for (int s = 0; s < mesh.Curve(c)->CountSegments(); ++s) {
                PF_Vector2 controls[4];
                mesh.Curve(c)->GetControlPoints(s, controls, true, true);
            }
    }
    return 0;
}
