#pragma once

#include "m_shapestyle.h"

// Colours a shape from the colours of its points. The vector layer makes one for
// each shape with coloured points; a style may also hold one. It stores nothing.
class SS_VertexGradient final : public M_ShapeStyle {
public:
    M_ShapeStyle* Clone() const override;
    int StyleID() const override { return kShapeStyleVertexGradient; }
    bool IsPositionDependent() const override { return true; }
    bool CanDisplayOnCanvas() const override { return true; }

    bool fCoarseGrid = false;  // the editing view's coarser grid; not stored
};
