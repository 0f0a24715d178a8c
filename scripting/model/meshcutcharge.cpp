/*
 * Prices a cut as 64 plus the mesh's elements, plus each curve's point count once for every run of
 * unselected points along it.
 */
#include "meshcutcharge.h"

#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"

MeshCutCharge::MeshCutCharge(const M_Mesh& mesh)
{
    fSteps = 64 + mesh.CountElements();
    for (int c = 0; c < mesh.CountCurves(); ++c) {
        const M_Curve& curve = *mesh.fCurves[c];
        long long stretches = 0;
        bool previousKept = false;
        for (int k = 0; k < curve.fNumPoints; ++k) {
            const int id = curve.fPointIDs[k];
            // An id outside the mesh counts as kept, and the range tests come first so that it
            // never indexes fPoints.
            const bool kept = id < 0 || id >= mesh.CountPoints() || !mesh.fPoints[id]->fSelected;
            // Kept, kept, selected, kept makes 2 runs, which adds 2 * 4 = 8 steps.
            stretches += kept && !previousKept ? 1 : 0;
            previousKept = kept;
        }
        fSteps += stretches * curve.fNumPoints;
    }
}
