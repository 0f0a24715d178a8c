#include "ss_vertexgradient.h"

M_ShapeStyle* SS_VertexGradient::Clone() const
{
    SS_VertexGradient* copy = new SS_VertexGradient();
    copy->fCoarseGrid = fCoarseGrid;
    return copy;
}
